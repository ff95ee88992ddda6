// BQSkillUnitAnimationHeroTankSoldiers ("hero_tank_soldiers", the tank's "expendables"): deploys the tank's
// soldiers one per animation loop onto path nodes behind it, sub-path after sub-path, and sends replacements
// after its cooldown when they die.
#pragma once

#include "engine/foundation/Value.h"
#include "engine/foundation/Vec2.h"
#include "game/skills/BQSkillUnitAnimation.h"

class BQUnit;

class BQSkillUnitAnimationHeroTankSoldiers : public BQSkillUnitAnimation {
public:
    // Manual only; waits "cooldown_appear" before the first deployment and hears every unit death.
    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    // The level's "units" become the keys to deploy.
    void loadLevelData() override;
    // Nothing to deploy: the skill does not start at all.
    void start() override;
    // A tank moved meanwhile takes its soldiers along.
    void finish() override;
    // The first loop finds the tank's nearest node; every loop deploys the next soldier.
    void execAction() override;

    // Queues the skill on the tank again: once for the first deployment (when "cooldown_appear" has run out,
    // until then once at its end), else once per key left.
    void queueDeployment();

    const engine::ValueVector& getUnitsToDeploy() const { return _toDeploy; }
    bool isFirstDeploymentPending() const { return _firstDeploymentPending; }
    // Nodes tried: down from four behind the start node, then forward from the one after it.
    static constexpr int kFirstNodeBack = 4;
    static constexpr int kLastNodeBack = 18;
    static constexpr int kLastNodeForward = 18;
    // A node that close to a soldier of the tank is taken.
    static constexpr float kTakenDistance = 20.0f;

private:
    void deployNext();
    bool advance();
    void scheduleRedeploy();
    void endLoops() { _loopCount = _loopTime; }
    void onUnitDeath(BQUnit* dead);

    engine::Vec2 _spawnPoint;
    engine::ValueVector _toDeploy;
    engine::ValueVector _soldierKeys;
    int _pathIndex = -1;
    int _subPathIndex = -1;
    int _startNode = -1;
    int _currentNode = -1;
    int _previousNode = -1;
    int _nodeStep = -1;
    engine::Vec2 _startMoveTarget;
    bool _ownerWasMoving = false;
    bool _firstDeploymentPending = true;
    // The first deployment waits for the end of "cooldown_appear".
    bool _firstDeploymentDeferred = false;
};
