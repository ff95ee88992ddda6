/*
 * Carries a melee blow through three stages: canStrike() gates it, playFinalAnimation() commits to
 * it, and execAction() moves the demon along its path and starts the slide. Two flags steer this.
 * interrupt() stops nothing by itself; it raises _interrupted, which playFinalAnimation() reads
 * and clears later. _interruptible drops once the blow is committed and rises again in finish() or
 * onCanceled().
 */
#include "game/skills/BQSkillDarurGuardMelee.h"

#include "engine/scene/ActionEase.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQArmy.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/entities/BQUnitDemonDizezu.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/modifiers/BQModifierFactory.h"
#include "game/skills/BQSkillTrace.h"

using engine::Value;
using engine::ValueMap;

namespace {

// An interrupted guard stands this long before its skill ends.
constexpr float kInterruptedWait = 2.0f;

} // namespace

bool BQSkillDarurGuardMelee::init(BQGameObject* owner, ValueMap settings)
{
    // Copied before settings is moved into the base init; the modifier is read from this copy, the
    // two node values from _settings.
    const ValueMap config = settings;
    if (!BQSkillUnitAnimationMelee::init(owner, std::move(settings))) return false;
    _interruptible = true;
    _nodesMove = BQUtils::getValue(_settings, "nodes_move").asInt();
    _nodeLimit = BQUtils::getValue(_settings, "node_limit").asInt();
    _knockbackModifier = BQUtils::getValue(config, "modifier");
    _interrupted = false;
    return true;
}

bool BQSkillDarurGuardMelee::canStrike()
{
    if (_ownerUnit == nullptr || !_ownerUnit->isFighting(false)) return false;
    BQUnit* opponent = getOpponent();
    if (_hasTargetNameLists && opponent != nullptr &&
        BQUtils::isExcludedByName(_excludesTargets, _includesTargets, opponent->getName())) {
        return false;
    }
    // The comparison is strict: with a limit of 50, an owner at node 49 may strike and one at node
    // 50 may not.
    return _ownerUnit->getNodeIndex() < _nodeLimit;
}

void BQSkillDarurGuardMelee::execAction()
{
    BQUnit* opponent = getOpponent();
    auto* demon = dynamic_cast<BQUnitDemonDizezu*>(opponent);
    if (demon == nullptr || !demon->isActive() || demon->isDead() || _interrupted) return;
    demon->stopFighting();
    const bqDataPath at = demon->getDataPath(true, 0);
    // The sign of "nodes_move" gives the direction: from node 40, a value of -5 leads to node 35.
    const int node = at.nodeIndex + _nodesMove;
    demon->setPositionwithData(bqDataPath{at.pathIndex, at.subPathIndex, node});
    demon->setNodeIndex(demon->getNodeIndex() - 1);
    BQModifierFactory::getInstance()->applyModifiers(demon, _knockbackModifier, _level, false, BQArmy::kNoSource);
    if (BQSkillTrace::isOn()) BQSkillTrace::recordOn(this, "knockback", demon);

    BQGameplayScene* scene = BQUtils::getGameplayScene();
    engine::Node* schedule = demon->getScheduleNode();
    // The new path data and the modifier are already applied by now, so returning here skips the
    // slide alone.
    if (scene == nullptr || schedule == nullptr) return;
    const engine::Vec2 position = scene->getPathNodePosition(at.pathIndex, at.subPathIndex, node);
    const float duration = BQUtils::getValue(_knockbackModifier.asValueMap(), "duration").asFloat();
    auto* slide = engine::EaseCubicActionOut::create(engine::MoveTo::create(duration, position));
    schedule->runAction(engine::Sequence::create(engine::TargetedAction::create(demon, slide), nullptr));
}

void BQSkillDarurGuardMelee::playFinalAnimation(std::string name)
{
    if (_owner == nullptr) return;
    auto finishCall = engine::CallFunc::create(bindCallback([this] { finish(); }));
    if (_interrupted) {
        // Cleared here so that one interruption costs one blow and not the next one as well.
        _interrupted = false;
        _owner->runAction(engine::Sequence::create(engine::DelayTime::create(kInterruptedWait), finishCall, nullptr));
        return;
    }
    // Dropped before execAction() so that a punch starting from here on finds the guard no longer
    // interruptible.
    _interruptible = false;
    // Has to come before the new sequence is started; the other way round it would stop that
    // sequence too, and its finish() call would be lost.
    _owner->stopAllActions();
    const float delayToEnd = BQUtils::getValue(_settings, "delay_to_end").asFloat();
    _owner->runAction(engine::Sequence::create(createOwnerAnimate(name), engine::DelayTime::create(delayToEnd),
                                               finishCall, nullptr));
    execAction();
    playSounds(BQUtils::getValue(_settings, "sound_hit").asValueMap());
}

void BQSkillDarurGuardMelee::finish()
{
    _interruptible = true;
    BQSkillUnitAnimation::finish();
}

void BQSkillDarurGuardMelee::onCanceled()
{
    _interrupted = false;
    _interruptible = true;
}

void BQSkillDarurGuardMelee::interrupt()
{
    _interrupted = true;
    _interruptible = true;
}
