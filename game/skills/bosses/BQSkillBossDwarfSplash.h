// BQSkillBossDwarfSplash ("boss_dwarf_splash"): the dwarf boss pops up at random points round its home a
// number of times, each time after a wait, then shows itself at home again.
#pragma once

#include "engine/foundation/Value.h"
#include "engine/foundation/Vec2.h"
#include "game/skills/BQSkill.h"

#include <memory>
#include <vector>

class BQSkillBossDwarfSplash : public BQSkill {
public:
    // The base init; "delay_spawn", "spawns", the "points" and the owner's place as home.
    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    // The base start, then the start animation and the pop-ups.
    void start() override;
    // One animation name or a list of them, then the first pop-up.
    virtual void playStartAnimation(const engine::Value& animation);

    // One pop-up at home plus a random point, randomly flipped; the next one, or home after the last.
    void popUpAtRandomPoint();
    // Home, unflipped, the end animation, then the finish; the count is full again.
    void returnHome();

    const engine::Vec2& getHome() const { return _home; }
    int getRemainingPopUps() const { return _remaining; }

private:
    float _delaySpawn = 0.0f;
    int _remaining = 0;
    int _popUps = 0;
    std::shared_ptr<std::vector<engine::Vec2>> _points = std::make_shared<std::vector<engine::Vec2>>();
    engine::Vec2 _home;
};
