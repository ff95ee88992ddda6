// BQCOFireworks: a fireworks launcher: a tap fires it once, five rockets fly up, an explosion plays over the
// stage, and when every launcher of the level has been fired its achievement counts the level, once per level.
#pragma once

#include "game/objects/BQCOTouch.h"

#include <string>

class BQCOFireworks : public BQCOTouch {
public:
    ~BQCOFireworks() override;
    bool init(engine::ValueMap settings, engine::Vec2 position, BQTarget* target, BQUnit* owner) override;
    void onTouch() override;
    // When the launch ends: the explosion, the achievement check and its sound.
    void appear() override;
    virtual bool isFired() const { return _fired; }
    virtual void setFired(bool fired) { _fired = fired; }

    // One rocket from the launcher's position plus the offset, flying the travel at 400 points a second.
    void launchProyectile(engine::Vec2 offset, engine::Vec2 travel, std::string colour);
    // Launchers "fireworks_1" on, up to 8, until a number is missing.
    void checkAllFired();

private:
    bool _fired = false;
};
