/*
 * Sends a stampede along a path from its last node down to its first, striking an area at each
 * step. startUltimate finds the path, counts the steps and queues them as one sequence. The steps
 * share state: moveStep takes _currentNode, writes _stepPosition and sets the node for the next
 * step, and damageStep later strikes at that position. moveStep therefore has to run before
 * damageStep in each round.
 */
#include "game/skills/heroes/BQSkillUltimateHeroMammoth.h"

#include "engine/foundation/Log.h"
#include "engine/foundation/Vector.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQGameSoundEngine.h"
#include "game/app/BQUtils.h"
#include "game/gameplay/BQGameObject.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQPath.h"
#include "game/gameplay/BQShake.h"
#include "game/skills/BQSkillTrace.h"

#include <algorithm>
#include <string>

using engine::Value;
using engine::ValueMap;

bool BQSkillUltimateHeroMammoth::init(BQGameObject* owner, ValueMap settings)
{
    if (!BQSkillUltimate::init(owner, std::move(settings))) return false;
    _stepDistance = BQUtils::getValue(_settings, "step_distance").asInt();
    _stepDelay = BQUtils::getValue(_settings, "step_delay").asFloat();
    // Capped at the step delay so that the rest of the step, _stepDelay - _damageDelay, never
    // falls below zero: 0.8 with a step delay of 0.5 becomes 0.5 and leaves a rest of 0.
    _damageDelay = std::min(BQUtils::getValue(_settings, "damage_delay").asFloat(), _stepDelay);
    return true;
}

void BQSkillUltimateHeroMammoth::startUltimate()
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene == nullptr || _owner == nullptr) return;
    // A step that does not move on would count steps for ever.
    if (_stepDistance <= 0) {
        engine::log("ERROR: ultimate %s: \"step_distance\" %d moves no stampede", getId().c_str(), _stepDistance);
        return;
    }
    const bqDataPath found = scene->findNearestPathNode(_targetPoint, 25.0f, false, 25, false, false);
    const std::shared_ptr<BQPath> path = found.pathIndex >= 0 ? scene->getPath(found.pathIndex) : nullptr;
    // Sub-path 0 supplies just the node count; the positions come from the sub-path that was
    // found.
    const std::shared_ptr<BQPath::Nodes> nodes = path != nullptr ? path->getSubpath(0) : nullptr;
    if (found.nodeIndex < 0 || nodes == nullptr || nodes->empty()) {
        engine::log("ERROR: ultimate %s: no path near (%.1f, %.1f)", getId().c_str(), _targetPoint.x, _targetPoint.y);
        return;
    }
    _lastSoundNode = 0;
    _pathIndex = found.pathIndex;
    _subPathIndex = found.subPathIndex;
    _currentNode = static_cast<int>(nodes->size()) - 1;
    _firstNode = 0;
    // One more than the legal steps: the last falls on the first node.
    _stepCount = 1;
    // Walks the nodes as moveStep will, passing over illegal ones without counting them. With 10
    // legal nodes and a distance of 4 it counts 9, 5 and 1, then stops at -3; with the extra one
    // that makes 4 steps, on nodes 9, 5, 1 and 0.
    for (int node = _currentNode; node > _firstNode;) {
        if (scene->isPathNodeIllegal(_pathIndex, node, false)) {
            --node;
        } else {
            ++_stepCount;
            node -= _stepDistance;
        }
    }

    engine::Vector<engine::FiniteTimeAction*> steps;
    // The two waits add up to _stepDelay, so 4 steps at 0.5 seconds take 2 seconds. The blow lands
    // _damageDelay after the step's effects appear.
    for (int k = 0; k < _stepCount; ++k) {
        steps.pushBack(engine::CallFunc::create(bindCallback([this] { shakeStep(); })));
        steps.pushBack(engine::CallFunc::create(bindCallback([this] { moveStep(); })));
        steps.pushBack(engine::DelayTime::create(_damageDelay));
        steps.pushBack(engine::CallFunc::create(bindCallback([this] { damageStep(); })));
        steps.pushBack(engine::DelayTime::create(_stepDelay - _damageDelay));
    }
    engine::Node* node = _owner->getScheduleNode() != nullptr ? _owner->getScheduleNode() : _owner;
    node->runAction(engine::Sequence::create(steps));
}

void BQSkillUltimateHeroMammoth::shakeStep()
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene == nullptr) return;
    // Lasts one step delay, so the next step's shake begins as this one ends.
    if (BQShake* shake = BQShake::create(_stepDelay, 0.5f, 0.0f)) scene->runAction(shake);
}

void BQSkillUltimateHeroMammoth::moveStep()
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene == nullptr) return;
    int node = _currentNode;
    // The previous step may have gone past the first node, for example from 1 to -3, and is
    // brought back to it here.
    if (_currentNode < _firstNode) {
        node = _firstNode;
    } else {
        int search = _currentNode;
        while (search > _firstNode && scene->isPathNodeIllegal(_pathIndex, search, false)) --search;
        // No legal node left above the first: the step stays where it is.
        if (search > _firstNode) node = search;
    }
    _stepPosition = scene->getPathNodePosition(_pathIndex, _subPathIndex, node);
    BQSkillTrace::record(this, ("step " + std::to_string(node)).c_str());
    // Zero means that no sound has played yet in this stampede. Node numbers fall as it advances,
    // so the next sound waits until the node is more than kSoundSpacing below the last one that
    // sounded, and none plays within kSoundLowestNode of the first node.
    if ((_lastSoundNode == 0 || _lastSoundNode > node + kSoundSpacing) && node - _firstNode > kSoundLowestNode) {
        BQSkillTrace::record(this, "sound");
        BQGameSoundEngine::getInstance()->playSound(BQUtils::getValue(_settings, "ulti_sound").asString());
        _lastSoundNode = node;
    }
    BQUtils::spawnCommonObjects(BQUtils::getValue(_settings, "fx"), _level, _stepPosition,
                                BQUtils::randomInt(0, 1) == 0);
    // Counted from the node actually used, so illegal nodes that were passed over shift the later
    // steps too. The result may be negative, which the next moveStep handles.
    _currentNode = node - _stepDistance;
}

void BQSkillUltimateHeroMammoth::damageStep()
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene == nullptr || _owner == nullptr) return;
    const Value& config = BQUtils::getValue(_settings, "area");
    const ValueMap area = config.getType() == Value::Type::MAP ? config.asValueMap() : ValueMap();
    // The range is one value for all levels, while the two damage bounds are read per level. The
    // centre is the position moveStep stored, and the army struck is the one opposite the owner's.
    BQSkillTrace::record(this, "damage");
    // Read at level + 1 like every per-level value of an ultimate, so an upgrade strikes harder.
    scene->doAreaDamage(_stepPosition, BQUtils::getValue(area, "range").asInt(),
                        BQUtils::getIntForLevel(listLevel(), BQUtils::getValue(area, "damage_min")),
                        BQUtils::getIntForLevel(listLevel(), BQUtils::getValue(area, "damage_max")),
                        BQUtils::getValue(area, "damage_type").asInt(),
                        BQGameplayScene::getOppositeArmy(_owner->getArmyType()), false,
                        BQUtils::getValue(area, "modifiers"), -1,
                        BQUtils::getValue(area, "ignore_armor_points").asInt(), nullptr, false, nullptr, _level);
}
