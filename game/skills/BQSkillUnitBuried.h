// BQSkillUnitBuried ("buried"): the owner digs in and walks its path underground for "duration" seconds, hidden
// and out of play, leaving decals where it goes in and comes out; a watchdog ends a burial that hangs.
#pragma once

#include "game/skills/BQSkill.h"

class BQSkillUnitBuried : public BQSkill {
public:
    // A burial that has not ended this long after its start is ended by force.
    static constexpr float kWatchdogSeconds = 15.0f;

    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    // Walks the owner underground; at the end of the time "buriedOut"; the watchdog.
    void updateCustom() override;
    // Active and, unless "cast_blocked", not in melee.
    bool canExecute() override;
    // "buriedIn", the decal, and the owner out of play underground.
    void start() override;
    // The owner is restored as at the end of a burial, without finishing.
    void onCanceled() override;

    float getRemaining() const { return _remaining; }
    float getElapsed() const { return _elapsed; }
    bool isAnimating() const { return _animating; }
    bool isUnderground() const { return _underground; }

private:
    void dugIn();
    void endBurial();
    // The owner's way back to normal; once per burial.
    void restoreOwner();
    void placeDecal(const char* key);

    float _duration = 0.0f;
    float _speedFactor = 1.0f;
    bool _castBlocked = false;
    float _remaining = 0.0f;
    bool _animating = false;
    float _elapsed = 0.0f;
    // Set from the start until the owner is restored, so the end runs once.
    bool _underground = false;
};
