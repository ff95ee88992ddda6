/*
 * Runs a dive in which the owner is hidden, moved along its path and shown again, while a separate
 * body object loops at the place it left. start makes the owner untargetable, playEndAnimation
 * hides it and starts two timers, execAction chooses the new node, and playFinalAnimation brings
 * the owner back. One timer leads to endBodyLoop, the other to playFinalAnimation. _submerged is
 * true from the hiding until endBodyLoop and tells onDeath whether the body has to be dealt with.
 */
#include "game/skills/bosses/BQSkillDragonKingBossMove.h"

#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQActionSoundFadeOut.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameObject.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQLayerEntities.h"
#include "game/skills/BQSkillTrace.h"

#include <string>

using engine::Value;
using engine::ValueMap;

namespace {

const engine::Vec2 kBodyAnchor(0.5f, 0.34f);

ValueMap soundEntry(const char* id)
{
    return ValueMap{{"id", Value(id)}};
}

} // namespace

BQSkillDragonKingBossMove::~BQSkillDragonKingBossMove()
{
    // Gives back the reference that init took with retain, whether or not the body is still in the
    // layer.
    if (_body != nullptr) _body->release();
}

bool BQSkillDragonKingBossMove::init(BQGameObject* owner, ValueMap settings)
{
    if (!BQSkillUnitAnimation::init(owner, std::move(settings))) return false;
    setDummy(true);
    _nodesMove = BQUtils::getValue(_settings, "nodes_move").asInt();
    _nodeLimit = BQUtils::getValue(_settings, "node_limit").asInt();
    _bodyLoopDuration = BQUtils::getValue(_settings, "body_loop_duration").asFloat();
    _pathData = bqDataPath{kPath, 2, 0};
    if (_ownerUnit != nullptr) _ownerUnit->setPositionwithData(_pathData);
    _submerged = false;
    // A repeated init keeps the body it already has; a second one would leave the first in the
    // layer with its reference lost.
    if (_body != nullptr) return true;
    _body = BQGameObject::create();
    if (_body == nullptr) return true;
    _body->retain();
    _body->loadAnimations(kBodyAnimations);
    _body->setAnchorPoint(kBodyAnchor);
    _body->setVisible(false);
    if (BQGameplayScene* scene = BQUtils::getGameplayScene()) scene->getEntitiesLayer()->addChild(_body, 0);
    return true;
}

// _body stays non-null after the layer drops the object, so the missing parent is the sign that it
// is gone. The other methods ask here before they touch the body.
BQGameObject* BQSkillDragonKingBossMove::getBody() const
{
    return _body != nullptr && _body->getParent() != nullptr ? _body : nullptr;
}

void BQSkillDragonKingBossMove::start()
{
    BQSkillUnitAnimation::start();
    if (_owner == nullptr) return;
    if (_ownerUnit != nullptr) _ownerUnit->setCanBeTargeted(false);
    _owner->removeAllModifiers();
    playSounds(ValueMap{{"id", Value("level25_dragonking_movement_dive")}, {"delay", Value(kDiveSoundDelay)}});
}

void BQSkillDragonKingBossMove::execAction()
{
    if (_owner == nullptr) return;
    // The index advances before the test, and the limit itself is still allowed: with "nodes_move"
    // 20 and "node_limit" 100, a dive from 80 lands on 100, and the next one reaches 120 and costs
    // the lives. In that case the owner stays where it is.
    _pathData.nodeIndex += _nodesMove;
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (_pathData.nodeIndex > _nodeLimit) {
        BQSkillTrace::record(this, ("past the limit at node " + std::to_string(_pathData.nodeIndex)).c_str());
        if (scene != nullptr) scene->updateLives(-kLivesLost, 0.0f, true);
        return;
    }
    // One or two sub-paths on: never the one it dived from.
    _pathData.subPathIndex = (_pathData.subPathIndex + BQUtils::randomInt(1, 2)) % kSubPaths;
    // The unit's path data and the owner's position are both set from the same node, so that the
    // walk along the path and the place on screen agree.
    if (_ownerUnit != nullptr) _ownerUnit->setPositionwithData(_pathData);
    if (scene != nullptr) {
        _owner->setPosition(scene->getPathNodePosition(_pathData.pathIndex, _pathData.subPathIndex, _pathData.nodeIndex));
    }
    BQSkillTrace::record(this, ("moved to " + std::to_string(_pathData.subPathIndex) + "," +
                                std::to_string(_pathData.nodeIndex))
                                   .c_str());
}

void BQSkillDragonKingBossMove::playEndAnimation()
{
    if (_owner == nullptr) return;
    _owner->setVisible(false);
    _submerged = true;
    if (BQGameObject* body = getBody()) {
        body->stopAllActions();
        body->setVisible(true);
        body->setAnchorPoint(kBodyAnchor);
        // Copies the owner's position at this moment. The body hangs on the entities layer, not on
        // the owner, so it stays behind when execAction moves the owner; called after that move,
        // it would mark the new place instead.
        body->setPosition(_owner->getPosition());
        if (engine::ActionInterval* idle = body->createAnimate("idle")) body->runAction(engine::RepeatForever::create(idle));
        // This timer belongs to the body and the emerging one below to the owner, so they run
        // independently. With 2 s for the body and 3 s for the owner, the body sinks one second
        // before the boss comes up.
        body->runAction(BQUtils::delayedCallback(bindCallback([this] { endBodyLoop(); }), _bodyLoopDuration));
    }
    const std::string endName = BQUtils::getValue(_settings, "animation_end").asString();
    _owner->runAction(BQUtils::delayedCallback(bindCallback([this, endName] { playFinalAnimation(endName); }),
                                               _loopDuration));
    playSound(soundEntry("level25_dragonking_movement_loop"));
}

void BQSkillDragonKingBossMove::endBodyLoop()
{
    // From here on onDeath leaves the body alone, as it is already on its way out.
    _submerged = false;
    BQSkillTrace::record(this, "body sinks");
    if (BQGameObject* body = getBody()) {
        // The idle loop repeats forever and would go on under the "outTail" animation.
        body->stopAllActions();
        engine::Vector<engine::FiniteTimeAction*> steps;
        if (engine::ActionInterval* out = body->createAnimate("outTail")) steps.pushBack(out);
        steps.pushBack(engine::Hide::create());
        body->runAction(engine::Sequence::create(steps));
    }
    if (_owner == nullptr) return;
    engine::Vector<engine::FiniteTimeAction*> steps;
    // The fade comes first in the sequence and the stop after it; the other way round the sound
    // would break off. Without a fade action the sound stops at once.
    if (BQActionSoundFadeOut* fade = BQActionSoundFadeOut::create(getSoundId(), kSoundFade)) steps.pushBack(fade);
    steps.pushBack(engine::CallFunc::create(bindCallback([this] { stopLoopingSound(); })));
    _owner->runAction(engine::Sequence::create(steps));
}

void BQSkillDragonKingBossMove::playFinalAnimation(std::string name)
{
    if (_owner == nullptr) return;
    _owner->setVisible(true);
    // Sets the first frame straight away, so the owner does not reappear with the frame it had
    // when it was hidden.
    _owner->setAnimationFrame(name, 0);
    BQSkillTrace::record(this, "emerge");
    BQSkillUnitAnimation::playFinalAnimation(name);
    playSounds(soundEntry("level25_dragonking_movement_emerge"));
}

void BQSkillDragonKingBossMove::finish()
{
    if (_ownerUnit != nullptr) _ownerUnit->setCanBeTargeted(true);
    BQSkillUnitAnimation::finish();
}

bool BQSkillDragonKingBossMove::onDeath(bool byAttack)
{
    if (_submerged) {
        _submerged = false;
        if (BQGameObject* body = getBody()) {
            // This also drops the pending endBodyLoop callback, which is why the looping sound has
            // to be stopped here as well.
            body->stopAllActions();
            engine::Vector<engine::FiniteTimeAction*> steps;
            if (engine::ActionInterval* death = body->createAnimate("death")) steps.pushBack(death);
            steps.pushBack(engine::Hide::create());
            body->runAction(engine::Sequence::create(steps));
        }
        stopLoopingSound();
    }
    BQSkillUnitAnimation::onDeath(byAttack);
    // The answer is true whatever the base returned.
    return true;
}
