// BQSkillUnitSpoon: the ladle that leaves its cauldron, walks to a fixed target, drops level objects there and
// walks back in; the skill also makes and animates the cauldron.
#pragma once

#include "engine/foundation/Vec2.h"
#include "game/skills/BQSkill.h"

class BQSkillUnitSpoon : public BQSkill {
public:
    ~BQSkillUnitSpoon() override;
    // The base init; home is the ladle's place; the ladle mirrored and hidden; the cauldron made on the top layer.
    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    // Walks towards the move target while walking; arrival drops the objects or, coming home, ends the skill.
    void updateCustom() override;
    // The move target is the fixed target's average position; the cauldron lets the ladle out.
    void start() override;
    // No walk, no return, no fixed target.
    void finish() override;

    // Seconds from home to the move target at the ladle's speed before its factor; 0 for a speed of 0.
    float getTravelTime() const;

    bool isWalking() const { return _walking; }
    bool isReturning() const { return _returning; }
    const engine::Vec2& getMoveTarget() const { return _moveTarget; }
    const engine::Vec2& getHome() const { return _home; }
    BQGameObject* getCauldron() const { return _cauldron; }

    static const engine::Vec2 kCauldronPosition;

private:
    void arrive();
    void dropObjects();

    bool _walking = false;
    bool _returning = false;
    engine::Vec2 _moveTarget;
    engine::Vec2 _home;
    BQGameObject* _cauldron = nullptr;
};
