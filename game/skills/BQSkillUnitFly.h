// BQSkillUnitFly ("fly"): the owner takes off and walks its path as a flying unit that cannot be blocked for
// "duration" seconds, with its own animations, speed and points, then lands.
#pragma once

#include "game/skills/BQSkill.h"

class BQSkillUnitFly : public BQSkill {
public:
    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    // Walks the owner while flying; at the end of the time, the landing.
    void updateCustom() override;
    // Not in melee unless "cast_blocked"; at least "safe_nodes_to_exit" nodes left.
    bool canExecute() override;
    // The take-off animation by the walk facing.
    void start() override;
    // The owner fully restored.
    void onCanceled() override;

    float getRemaining() const { return _remaining; }
    bool isBusy() const { return _busy; }

private:
    void takeOff();
    void resume();
    void restore();
    void landed();
    static std::string byFacing(const std::string& base, int facing);

    float _duration = 0.0f;
    float _speedFactor = 1.0f;
    bool _castBlocked = false;
    int _safeNodes = 30;
    float _remaining = 0.0f;
    bool _busy = false;
    bool _flying = false;
    engine::Vec2 _savedHit;
    engine::Vec2 _savedHead;
    engine::Vec2 _savedModifier;
    engine::Vec2 _savedLifeBar;
    engine::Vec2 _savedFoot;
};
