/*
 * Calls an enemy from further along the path to the owner's side and blocks it there. canExecute
 * stores how many path nodes the owner has left, and the target search it starts runs
 * isValidTarget, which reads that number. execAction attaches a teleport to the chosen unit,
 * raises _waiting and listens for the teleport's end event; onTeleportEnd then starts the block,
 * applies the modifiers and finishes. While _waiting is set, finish does nothing, so each way out
 * of the wait must clear the flag before calling it.
 */
#include "game/skills/BQSkillUnitDarkCall.h"

#include "engine/foundation/EventCustom.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/EventListenerCustom.h"
#include "engine/scene/Node.h"
#include "game/app/BQArmy.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/entities/BQUnitTeleport.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQPath.h"
#include "game/gameplay/BQTarget.h"
#include "game/modifiers/BQModifierFactory.h"
#include "game/skills/BQSkillTrace.h"

#include <climits>

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

// Nodes of the sub-path from the node to its end; -1 when the path has no such sub-path.
int nodesToEnd(const bqDataPath& node)
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    const std::shared_ptr<BQPath> path = scene != nullptr ? scene->getPath(node.pathIndex) : nullptr;
    const auto nodes = path != nullptr ? path->getSubpath(node.subPathIndex) : nullptr;
    // A smaller result means further along: on a sub-path of 40 nodes, index 30 gives 10 and index
    // 35 gives 5.
    return nodes != nullptr ? static_cast<int>(nodes->size()) - node.nodeIndex : -1;
}

} // namespace

BQSkillUnitDarkCall::~BQSkillUnitDarkCall()
{
    // Gives up the reference taken by setListenerNode.
    setListenerNode(nullptr);
}

bool BQSkillUnitDarkCall::init(BQGameObject* owner, engine::ValueMap settings)
{
    if (!BQSkillUnitAnimation::init(owner, std::move(settings))) return false;
    engine::Node* node = engine::Node::create();
    // The owner carries the node as a child while this skill keeps its own reference, so the
    // pointer stays valid even if the owner drops its children first.
    if (node != nullptr) _owner->addChild(node);
    setListenerNode(node);
    _ownerRemainingNodes = 0;
    return true;
}

void BQSkillUnitDarkCall::setListenerNode(engine::Node* node)
{
    // Setting the same node again must not touch its count; otherwise the new node is retained
    // before the old one is released.
    if (node == _listenerNode) return;
    if (node != nullptr) node->retain();
    if (_listenerNode != nullptr) _listenerNode->release();
    _listenerNode = node;
}

bool BQSkillUnitDarkCall::canExecute()
{
    if (!BQSkill::canExecute() || _ownerUnit == nullptr || _ownerUnit->isFighting(false)) return false;
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene == nullptr) return false;
    const bqDataPath nearest = scene->findNearestPathNode(_owner->getPosition(), 25.0f, true, 50, false, true);
    const int remaining = BQUtils::isValidPathNode(nearest) ? nodesToEnd(nearest) : -1;
    if (remaining < 0) {
        // No usable path node near the owner means its progress is unknown, so the skill refuses
        // to run. A stored 0 would instead read as standing at the very end.
        _ownerRemainingNodes = INT_MAX;
        return false;
    }
    _ownerRemainingNodes = remaining;
    // The count must be stored before this search, because isValidTarget compares candidates with
    // it.
    return findTargets();
}

bool BQSkillUnitDarkCall::isValidTarget(BQUnit* unit)
{
    if (!BQSkill::isValidTarget(unit) || !unit->canBeBlocked()) return false;
    // With 10 nodes left for the owner, a unit with 12 left is still behind and is refused, while
    // one with 10 or 8 left passes.
    if (unit->getRemainingNodes() > _ownerRemainingNodes) return false;
    const Vec2 here = _owner->getEffectivePosition();
    const float minRange = static_cast<float>(BQUtils::getInt(_settings, "range_min", 0));
    // Both bands start at 0: the unit must be outside the "range_min" one and inside the
    // getRange() one, which cuts a hole around the owner.
    return !BQUtils::isInRangeBand(unit->getFloorPosition(), here, 0.0f, minRange) &&
           BQUtils::isInRangeBand(unit->getFloorPosition(), here, 0.0f, static_cast<float>(getRange()));
}

void BQSkillUnitDarkCall::execAction()
{
    // Leaving here keeps _waiting false, so a later finish goes through normally.
    if (_fixedTarget == nullptr || !_fixedTarget->isAlive() || _ownerUnit == nullptr) return;
    BQUnit* called = _fixedTarget->getUnit();
    if (called == nullptr) return;
    // Raised before the teleport exists, so that a finish arriving from the animation cannot end
    // the skill while the unit is travelling.
    _waiting = true;
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    const bqDataPath nearest = scene != nullptr ? scene->findNearestPathNode(_owner->getPosition(), 25.0f, false, 0, false, true)
                                                : bqDataPath();
    // A path node to the left of the owner flips it. This must come before the offset below, whose
    // sign follows the flip.
    if (BQUtils::isValidPathNode(nearest) &&
        _owner->getPositionX() > scene->getPathNodePosition(nearest.pathIndex, nearest.subPathIndex, nearest.nodeIndex).x) {
        _owner->flipX(true);
    }
    grantExperience();
    // Block distances of 15 and 12 put the called unit 27 to the right of the owner, or 27 to the
    // left when the owner is flipped.
    float offset = static_cast<float>(_ownerUnit->getBlockXPosition() + called->getBlockXPosition());
    if (_owner->isFlippedX()) offset = -offset;
    const Value& configValue = BQUtils::getValue(_settings, "teleport_config");
    ValueMap config = configValue.getType() == Value::Type::MAP ? configValue.asValueMap() : ValueMap();
    // Written into a copy of "teleport_config", so the skill's own settings stay as loaded and
    // each call gets a fresh destination.
    config["destiny"] = Value(ValueMap{{"x", Value(_owner->getPositionX() + offset)}, {"y", Value(_owner->getPositionY())}});
    BQUnitTeleport* teleport = BQUnitTeleport::create(called, config);
    if (teleport != nullptr) called->addChild(teleport);
    // The end event and a removal are both matched against the fixed target's unit, so it is set
    // again after the teleport has been attached.
    _fixedTarget->setUnit(called);
    BQSkillTrace::recordOn(this, "call", called);
    // One listener at a time: a new call replaces the last one's.
    auto* listener = engine::EventListenerCustom::create(
        BQUnitTeleport::kEndEvent, [this](engine::EventCustom* event) { onTeleportEnd(event); });
    if (_listenerNode != nullptr) {
        _owner->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, _listenerNode);
    }
    setEventListener(listener);
}

void BQSkillUnitDarkCall::onTeleportEnd(engine::EventCustom* event)
{
    if (!_waiting || _fixedTarget == nullptr || _ownerUnit == nullptr) return;
    auto* unit = static_cast<BQUnit*>(event->getUserData());
    // The event name is shared by all teleports, so the end of another unit's teleport arrives
    // here too and is ignored.
    if (unit == nullptr || unit != _fixedTarget->getUnit()) return;
    // Has to be cleared before the finish below, which would otherwise return at once.
    _waiting = false;
    _ownerUnit->startBlocking(unit);
    const Value& modifier = BQUtils::getValue(_levelSettings, "modifier");
    if (modifier.getType() != Value::Type::NONE) {
        BQModifierFactory::getInstance()->applyModifiers(unit, modifier, _level, false, BQArmy::kNoSource);
    }
    BQSkillTrace::recordOn(this, "engage", unit);
    finish();
}

void BQSkillUnitDarkCall::finish()
{
    if (_waiting) return;
    BQSkillUnitAnimation::finish();
}

void BQSkillUnitDarkCall::onCanceled()
{
    // Drops the listener first, so a teleport still running can no longer engage the unit for a
    // cancelled skill.
    setEventListener(nullptr);
    _waiting = false;
    setFixedTarget(nullptr);
    BQSkillUnitAnimation::onCanceled();
}

void BQSkillUnitDarkCall::onObjectRemoved(BQGameObject* object)
{
    // Taking the unit out of play for its teleport tells the aimers too; only a removal from the level counts.
    const bool calledLeft = _waiting && _fixedTarget != nullptr && _fixedTarget->getUnit() == object &&
                            object != nullptr && object->isRemoved();
    // calledLeft is worked out before this call because the base handling may change the fixed
    // target it depends on.
    BQSkillUnitAnimation::onObjectRemoved(object);
    if (!calledLeft) return;
    setEventListener(nullptr);
    _waiting = false;
    BQSkillTrace::record(this, "lost");
    // Ends the skill only if the owner is still running it; otherwise clearing the wait is enough.
    if (_owner != nullptr && _owner->getCurrentSkill() == this) finish();
}
