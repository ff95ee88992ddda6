// BQSkillTowerOverchargeCrystal: an enemy crystal that opens for charging after each cooldown and, once an
// infuser has charged it, brings rays down on random player towers with a modifier and an explosion.
#pragma once

#include "engine/foundation/Vec2.h"
#include "game/skills/BQSkill.h"

#include <string>

class BQSkillTowerOverchargeCrystal : public BQSkill {
public:
    // The base init, then the crystal closed, uncharged, and its ray point above it ("hit_position").
    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    // Refuses while open or charged; else the base conditions.
    bool canExecute() override;
    // Opens the crystal for charging and nothing more: it never becomes the owner's current skill.
    void start() override;

    // An infuser's ray reached it: "charging" looped.
    void startCharging();
    // The charge was given up: idle, closed, full cooldown.
    void cancelCharging();
    // The charge is done: charged, then the shot after "charged_to_shoot_delay".
    void onCharged();
    // A beam and a glow column standing on the point for 0.3 s.
    void createRayAtPosition(const engine::Vec2& point);
    // Up to "max_targets" player towers, in random order, each valid one struck.
    void disableRandomTower();

    bool isCharged() const { return _charged; }
    // Open for charging (the crystal's own "can_be_targeted").
    bool isOpen() const;
    const engine::Vec2& getRayPosition() const { return _rayPosition; }

private:
    void loopOwnerAnimation(const std::string& name, bool stopOthers);
    void setOpen(bool open);
    void shoot();
    void strike();
    void endShot();

    bool _charged = false;
    engine::Vec2 _rayPosition;
};
