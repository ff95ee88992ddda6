// BQSkillBossVikingDragonController ("boss_viking_dragon_controller"): the viking dragon flies in with its rider
// and lands on its perch while the rider says its "intro_taunts".
#pragma once

#include "engine/foundation/Vec2.h"
#include "game/skills/bosses/BQSkillCutscene.h"

#include <string>

class BQSkillUnitTaunt;
class BQUnitBossViking;

class BQSkillBossVikingDragonController : public BQSkillCutscene {
public:
    // The flight to the perch, the first moment of the lines and the pause after the last, from the start.
    static constexpr float kFlightSeconds = 3.0f;
    static constexpr float kFirstLineDelay = 5.0f;
    static constexpr float kAfterLines = 3.0f;
    static const engine::Vec2 kPerch;

    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    // The base start, the dragon's flight and landing, the taunt's state saved, the lines from 5 s on.
    void start() override;
    // The taunt's own state back, then the base finish.
    void finish() override;

    // The text key said alone by the rider's taunt, with its speaking animation.
    void sayTaunt(const std::string& text);

private:
    // The rider's host, when it is the flying dragon.
    BQUnitBossViking* dragon() const;

    BQSkillUnitTaunt* _taunt = nullptr;
};
