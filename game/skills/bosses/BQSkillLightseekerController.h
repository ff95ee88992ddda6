// BQSkillLightseekerController ("lightseeker_controller"): the tavern at the map's edge. The seated figure
// drinks, the waiter comes every "drink_times" drinks (one run per start, so the cooldown sets the pace), and
// at the scene's call the figure says a line, stands up, walks down the stairs and enters the battle as the
// "lightseeker" unit.
#pragma once

#include "game/skills/BQSkill.h"
#include "game/skills/bosses/BQSkillCutscene.h"

class BQSkillUnitTaunt;

class BQSkillLightseekerController : public BQSkill {
public:
    static constexpr const char* kTauntId = "taunt_cutscene";

    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    // One run of the tavern: a drink, or the waiter's visit after "drink_times" drinks.
    void start() override;

    // The walk-out: the owner is disabled for good, a line, the stand-up and the walk.
    void startLightseekerIntroAnim();
    void walkFromChair();
    void walkDownToStairs();
    void startLightseekerStairAnim();

    BQGameObject* getChair() { return _chair.get(); }
    BQGameObject* getWaiter() { return _waiter.get(); }
    BQGameObject* getWalker() { return _walker.get(); }
    int getState() const { return _state; }

private:
    BQGameObject* makeFigure(const char* key, const engine::Vec2& position);

    int _drinkTimes = 0;
    int _drinkCount = 0;
    int _state = 0;
    BQHeldObject<BQGameObject> _chair;
    BQHeldObject<BQGameObject> _walker;
    BQHeldObject<BQGameObject> _waiter;
    BQSkillUnitTaunt* _taunt = nullptr;
};
