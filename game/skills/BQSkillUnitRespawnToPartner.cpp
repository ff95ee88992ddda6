/*
 * Replaces a dead soldier with a substitute and later swaps the two back. start hides the soldier,
 * puts the partner on the tower's list and waits the respawn time. startRespawn then halts the
 * partner and asks the door to open, walkOutOfTower sends a figure to it, onWalkerArrived shows
 * the soldier there and removes the partner, and completeRespawn puts the soldier back on the
 * tower's list. _partnerUnit and _partnerPosition carry the meeting place through these steps; the
 * position stands in whenever the partner is gone.
 */
#include "game/skills/BQSkillUnitRespawnToPartner.h"

#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/SpriteFrameCache.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQTower.h"
#include "game/entities/BQUnit.h"
#include "game/entities/BQUnitFactory.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/skills/BQSkillTowerDoor.h"
#include "game/skills/BQSkillTrace.h"

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

void BQSkillUnitRespawnToPartner::start()
{
    if (_owner == nullptr) return;
    // The base class's start is passed over on purpose of this sequence: there is no animation
    // lead, second wind, effect object or "notify_skills" here, and the wait is the full
    // _respawnTime.
    BQSkill::start();
    if (BQUtils::getValue(_settings, "body").getType() == Value::Type::MAP) leaveBody();
    bringInPartner();
    _owner->runAction(BQUtils::delayedCallback(bindCallback([this] { startRespawn(); }), _respawnTime));
}

void BQSkillUnitRespawnToPartner::leaveBody()
{
    const ValueMap& body = BQUtils::getValue(_settings, "body").asValueMap();
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene == nullptr) return;
    BQGameObject* corpse = BQGameObject::create();
    engine::SpriteFrame* frame =
        engine::SpriteFrameCache::getInstance()->getSpriteFrameByName(BQUtils::getValue(body, "fixed_frame").asString());
    // Without the frame the object is still made and placed, just without a picture from the
    // cache. It fades and removes itself through its own action, independent of the soldier's
    // return.
    if (frame != nullptr) corpse->setSpriteFrame(frame);
    corpse->setAnchorPoint(_owner->getAnchorPoint());
    corpse->setPosition(_owner->getPosition());
    corpse->flipX(_owner->isFlippedX());
    scene->addToEntities(corpse, 0);
    corpse->runAction(engine::Sequence::create(engine::FadeOut::create(BQUtils::getValue(body, "fadeout").asFloat()),
                                               engine::RemoveSelf::create(true), nullptr));
}

void BQSkillUnitRespawnToPartner::bringInPartner()
{
    BQUnit* unit = _ownerUnit;
    if (unit == nullptr) return;
    BQTower* tower = unit->getTower();
    // Stored before the partner is made, so there is a place to return to, the place of death,
    // even when no partner can be created.
    _partnerPosition = unit->getPosition();
    BQUnit* partner = BQUnitFactory::getInstance()->createUnit(BQUtils::getValue(_settings, "unit").asString(),
                                                              unit->getPosition(), tower, unit->getArmyType(), 0, 0, 1);
    if (partner != nullptr) {
        if (BQGameplayScene* scene = BQUtils::getGameplayScene()) scene->addEntity(partner, nullptr);
        if (tower != nullptr) tower->addSoldier(partner);
        partner->flipX(unit->isFlippedX());
        _partnerUnit = partner;
    }
    if (tower != nullptr) {
        // The tower keeps the soldier while it is off its list.
        tower->addSpawnedObject(unit);
        tower->removeSoldier(unit);
    }
    // The soldier is only hidden, not removed: it still runs the timer and the later steps of its
    // own return.
    unit->setVisible(false);
    if (unit->getSelector() != nullptr) unit->getSelector()->setVisible(false);
}

bool BQSkillUnitRespawnToPartner::isLeftOfTower(const Vec2& point) const
{
    BQTower* tower = _ownerUnit != nullptr ? _ownerUnit->getTower() : nullptr;
    return tower != nullptr && point.x < tower->getPosition().x;
}

void BQSkillUnitRespawnToPartner::startRespawn()
{
    if (_owner == nullptr) return;
    if (BQUnit* partner = _partnerUnit) {
        _partnerPosition = partner->getPosition();
        // The partner's own position is given as its rally point, so it has nowhere to walk while
        // the figure approaches.
        partner->moveToRallyPoint(partner->getPosition(), false, false);
        if (!partner->isFighting(false)) partner->stopFighting();
        partner->setEnabled(false);
        partner->cancelAllSkills(true);
        partner->stopMovement();
        partner->flipX(isLeftOfTower(partner->getPosition()));
        partner->playIdleAnimation();
    }
    // The door is asked to open right away below, while the figure waits for "delay_spawn_door".
    // The soldier itself stays hidden until onWalkerArrived, as the base startRespawn is not
    // called.
    _owner->runAction(engine::Sequence::create(
        engine::DelayTime::create(BQUtils::getValue(_settings, "delay_spawn_door").asFloat()),
        engine::CallFunc::create(bindCallback([this] { walkOutOfTower(); })), nullptr));
    BQTower* tower = _ownerUnit != nullptr ? _ownerUnit->getTower() : nullptr;
    if (tower != nullptr) {
        if (auto* door = dynamic_cast<BQSkillTowerDoor*>(tower->getSkillByKey("door"))) door->setOpenRequested(true);
    }
}

void BQSkillUnitRespawnToPartner::walkOutOfTower()
{
    BQUnit* unit = _ownerUnit;
    BQTower* tower = unit != nullptr ? unit->getTower() : nullptr;
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    // Without a tower to leave or a scene to walk in, the walk is skipped and the return goes on
    // at the last known place.
    if (unit == nullptr || tower == nullptr || scene == nullptr) {
        onWalkerArrived(_partnerPosition);
        return;
    }
    // Taken again because time has passed since startRespawn; if the partner left meanwhile, the
    // position stored by onObjectRemoved is used.
    if (_partnerUnit != nullptr) _partnerPosition = _partnerUnit->getPosition();
    BQGameObject* walker = BQGameObject::create();
    const Value& animations = BQUtils::getValue(_settings, "animations");
    if (animations.getType() == Value::Type::MAP) walker->initAnimations(animations.asValueMap());
    if (walker->hasAnimation("walk")) walker->runAction(engine::RepeatForever::create(walker->createAnimate("walk")));
    walker->setPosition(tower->getPosition() + Vec2(0.0f, 1.0f));
    walker->flipX(isLeftOfTower(_partnerPosition));
    Vec2 offset = optionalPoint(_settings, "offset");
    // The offset is written for the unflipped figure, so its x is mirrored with it: (12, 0)
    // becomes (-12, 0) for a partner to the left of the tower.
    if (walker->isFlippedX()) offset.x = -offset.x;
    const Vec2 goal = _partnerPosition + offset;
    walker->setAnchorPoint(optionalPoint(_settings, "anchor"));
    const float speed = BQUtils::getValue(_settings, "speed").asFloat();
    // No speed: the figure is there at once rather than never.
    const float seconds = speed > 0.0f ? walker->getPosition().distance(goal) / speed : 0.0f;
    // The arrival is a step of the figure's own sequence, set before its removal, so the soldier
    // is shown before the figure goes.
    walker->runAction(engine::Sequence::create(
        engine::MoveTo::create(seconds, goal),
        engine::CallFunc::create(bindCallback([this, goal] { onWalkerArrived(goal); })),
        engine::RemoveSelf::create(true), nullptr));
    scene->addToEntities(walker, 0);
    // The figure is the soldier on its way: it goes with the soldier, and stays when the soldier moves over to
    // another tower.
    unit->addSpawnedObject(walker);
}

void BQSkillUnitRespawnToPartner::onWalkerArrived(const Vec2& goal)
{
    BQUnit* unit = _ownerUnit;
    if (unit == nullptr) return;
    // The partner's present position wins over the goal, which includes the offset. With the
    // partner at (100, 50) and an offset of (10, 0) the figure stops at (110, 50), but the soldier
    // appears at (100, 50).
    const Vec2 place = _partnerUnit != nullptr ? _partnerUnit->getPosition() : goal;
    unit->setPosition(place);
    unit->flipX(isLeftOfTower(place));
    unit->setVisible(true);
    if (unit->getSelector() != nullptr) unit->getSelector()->setVisible(true);
    unit->runAction(BQUtils::sequenceWithCallback(createOwnerAnimate("respawn"),
                                                  bindCallback([this] { completeRespawn(); })));
    if (BQUnit* partner = _partnerUnit) {
        // Cleared before the removal, so that onObjectRemoved, if told of this partner, no longer
        // matches it and leaves the stored position alone.
        _partnerUnit = nullptr;
        if (BQTower* tower = unit->getTower()) tower->removeSoldier(partner);
        partner->removeUnit(false);
    }
}

void BQSkillUnitRespawnToPartner::completeRespawn()
{
    // This version neither counts against "max_respawns" nor goes through the door; respawnOwner
    // calls the base version, which does both.
    BQUnit* unit = _ownerUnit;
    if (unit == nullptr) return;
    BQSkillTrace::record(this, "back");
    // Left current, the finished return would keep the soldier from every other skill.
    unit->setCurrentSkill(nullptr);
    unit->respawn();
    BQTower* tower = unit->getTower();
    if (tower == nullptr) return;
    // bringInPartner took the soldier off this list, so it has to be added again before it is sent
    // to the rally point.
    tower->addSoldier(unit);
    unit->moveToPosition(tower->getRallyPoint());
    unit->moveToRallyPoint(tower->getRallyPoint(), false, false);
}

void BQSkillUnitRespawnToPartner::onObjectRemoved(BQGameObject* object)
{
    BQSkill::onObjectRemoved(object);
    if (object == nullptr || object != _partnerUnit) return;
    // The position must be read before the pointer is dropped: it is where the figure will walk if
    // the partner is already gone.
    _partnerPosition = _partnerUnit->getPosition();
    _partnerUnit = nullptr;
}
