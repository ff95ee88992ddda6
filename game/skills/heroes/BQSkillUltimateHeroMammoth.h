// BQSkillUltimateHeroMammoth ("ultimate_hero_mammoth"): a stampede along the whole path nearest the touched
// point, from its exit back to its entrance, every "step_distance" nodes a shake, dust and area damage.
#pragma once

#include "engine/foundation/Vec2.h"
#include "game/skills/heroes/BQSkillUltimate.h"

class BQSkillUltimateHeroMammoth : public BQSkillUltimate {
public:
    // The sound plays again only this many nodes on, and never this near the entrance.
    static constexpr int kSoundSpacing = 50;
    static constexpr int kSoundLowestNode = 85;

    // The base init, then the step distance and delays; a damage delay longer than a step is cut to it.
    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    void startUltimate() override;

    // One step: the screen shakes for a step; the stampede moves to its node; the damage falls there.
    void shakeStep();
    void moveStep();
    void damageStep();

    int getStepCount() const { return _stepCount; }
    int getCurrentNode() const { return _currentNode; }
    float getDamageDelay() const { return _damageDelay; }
    const engine::Vec2& getStepPosition() const { return _stepPosition; }

private:
    int _pathIndex = -1;
    int _subPathIndex = 0;
    int _currentNode = 0;
    int _firstNode = 0;
    int _stepCount = 0;
    int _stepDistance = 0;
    int _lastSoundNode = 0;
    float _stepDelay = 0.0f;
    float _damageDelay = 0.0f;
    engine::Vec2 _stepPosition;
};
