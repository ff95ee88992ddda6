// BQSkillUnitVovazaSpoonController ("spoon_controller"): the colour-phase boss picks a target standing still and
// sends the level's ladle after it, its own looping animation ("spoon_loop_end") kept up for the ladle's trip.
#pragma once

#include "game/skills/BQSkillUnitAnimation.h"
#include "game/skills/bosses/BQSkillCutscene.h"

class BQSkillUnitSpoon;
class BQUnit;

class BQSkillUnitVovazaSpoonController : public BQSkillUnitAnimation {
public:
    static constexpr const char* kLadleName = "ladle";
    static constexpr const char* kLoopEndId = "spoon_loop_end";

    // The animation base's init; the ladle of the entities layer and its spoon looked up.
    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    // The base conditions and a target found, which becomes the fixed target; never without the ladle's spoon.
    bool canExecute() override;
    // The fixed target handed to the ladle's spoon, which sets out; the loop-end skill loops the whole
    // seconds of the trip, rounded up, plus one.
    void execAction() override;
    // The base conditions and a unit that is not moving.
    bool isValidTarget(BQUnit* unit) override;

    // The ladle's spoon skill while the ladle is in the level; null otherwise.
    BQSkillUnitSpoon* getLadleSpoon();
    // ceil(travel time) + 1.
    static int loopsForTravel(float seconds);

private:
    void findLadle();

    BQHeldObject<BQUnit> _ladle;
    bool _missingLogged = false;
};
