/*
 * Brings a dead unit back after a wait. Once the owner is dead and its death animation is done,
 * start sets a delayed callback on the owner. That callback runs startRespawn, which shows the
 * owner and plays the optional animation, and its end leads to completeRespawn, which returns the
 * unit to play or sends it through its tower's door. tryExecute enters the same chain at
 * startRespawn. The wait, the portrait countdown and getInfo all share _respawnTime, which init
 * works out once.
 */
#include "game/skills/BQSkillUnitRespawn.h"

#include "engine/scene/ActionInterval.h"
#include "engine/scene/Animation.h"
#include "game/app/BQGameUpgrades.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQTower.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gui/BQHeroPortrait.h"
#include "game/objects/BQCommonObject.h"
#include "game/skills/BQSkillTrace.h"

using engine::Value;
using engine::ValueMap;

namespace {

constexpr int kBackToBattleUpgrade = 30;
constexpr int kSecondWindUpgrade = 36;

} // namespace

bool BQSkillUnitRespawn::init(BQGameObject* owner, ValueMap settings)
{
    if (!BQSkill::init(owner, std::move(settings))) return false;
    _runsWhileOwnerDisabled = true;
    // The unit is told at init, long before any death, that it has a respawn to wait for.
    // completeRespawn takes both settings back when the last allowed return is used up.
    if (_ownerUnit != nullptr) {
        _ownerUnit->setRespawnSkill(this);
        _ownerUnit->setAwaitingRespawn(true);
    }
    _respawnTime = static_cast<float>(BQUtils::getValue(_settings, "time").asInt());
    BQGameUpgrades* upgrades = BQGameUpgrades::getInstance();
    // Scaled here once, so later readers must not apply the multiplier again: a time of 20 with a
    // multiplier of 0.8 is kept as 16.
    if (_ownerUnit != nullptr && _ownerUnit->isHero() && upgrades->isUpgradeActive(kBackToBattleUpgrade)) {
        _respawnTime *= upgrades->getBackToBattleMultiplier();
    }
    const Value& sound = BQUtils::getValue(_settings, "respawn_sound");
    _respawnSound = sound.getType() == Value::Type::MAP ? sound.asValueMap() : ValueMap();
    _respawnCount = 0;
    return true;
}

bool BQSkillUnitRespawn::canExecute()
{
    return _ownerUnit != nullptr && _ownerUnit->isDead() && _ownerUnit->isDeathAnimationDone();
}

void BQSkillUnitRespawn::start()
{
    if (_owner == nullptr) return;
    BQSkill::start();
    _instantRespawn = false;
    float lead = 0.0f;
    const Value& animation = BQUtils::getValue(_settings, "animation");
    // Only sprite animations give a lead. For other kinds it stays 0, so the animation begins
    // after the full wait instead of ending with it.
    if (animation.getType() != Value::Type::NONE && _owner->getAnimationKind() == BQGameObject::kSpriteAnimations) {
        if (engine::Animation* respawn = _owner->getAnimation(animation.asString())) lead = respawn->getDuration();
    }
    BQGameUpgrades* upgrades = BQGameUpgrades::getInstance();
    // Second wind is rolled anew at each start. Making the lead equal to the whole time leaves a
    // wait of 0 for both the effect and the callback below.
    if (_ownerUnit != nullptr && _ownerUnit->isHero() && upgrades->isUpgradeActive(kSecondWindUpgrade) &&
        BQUtils::random01() <= upgrades->getSecondWindChance()) {
        lead = _respawnTime;
        _instantRespawn = true;
    }
    const Value& object = BQUtils::getValue(_settings, "object");
    if (object.getType() == Value::Type::MAP) {
        // The duration is written into a copy, because it depends on this start's lead and the
        // settings serve the next start too.
        ValueMap copy = object.asValueMap();
        copy["duration"] = Value(_respawnTime - lead);
        const engine::Vec2 offset = optionalPoint(copy, "offset");
        BQGameplayScene* scene = BQUtils::getGameplayScene();
        const bool ownLayer = BQUtils::hasValue(copy, "layer");
        BQCommonObject* effect = scene != nullptr ? scene->addCommonObject(copy, BQUtils::getOffsetFromAnchor(_owner, offset),
                                                                           nullptr, nullptr)
                                                  : nullptr;
        // Without a layer of its own the effect stays with the body.
        if (effect != nullptr && !ownLayer) _owner->addChild(effect);
    }
    // The lead is taken off so that the animation ends when the time is up: with a time of 10 and
    // an animation of 1.5 seconds, startRespawn runs at 8.5 and the unit is back at 10.
    _owner->runAction(BQUtils::delayedCallback(bindCallback([this] { startRespawn(); }), _respawnTime - lead));
    // The listed skills hear of the respawn when the wait begins, not when the unit is back; ids
    // the owner has no skill for are passed over.
    for (const Value& id : BQUtils::getValue(_settings, "notify_skills").asValueVector()) {
        if (BQSkill* skill = _owner->getSkill(id.asString())) skill->onOwnerRespawning();
    }
}

bool BQSkillUnitRespawn::tryExecute()
{
    if (_owner == nullptr) return false;
    // Only the base start is called, so there is no timer, effect object, second wind roll or
    // notice to other skills. startRespawn is virtual, so a variant runs its own version.
    BQSkill::start();
    startRespawn();
    return true;
}

void BQSkillUnitRespawn::startRespawn()
{
    if (_owner == nullptr) return;
    _owner->setVisible(true);
    _owner->setCustomFill("canSpawnOnDeath", 1);
    const Value& animation = BQUtils::getValue(_settings, "animation");
    if (animation.getType() != Value::Type::NONE) {
        // With an animation, the return is completed by the callback at its end; without one, it
        // happens within this call.
        _owner->runAction(BQUtils::sequenceWithCallback(createOwnerAnimate(animation.asString()),
                                                        bindCallback([this] { completeRespawn(); })));
    } else {
        completeRespawn();
    }
    playSounds(_respawnSound);
    if (_ownerUnit != nullptr && _ownerUnit->getHeroPortrait() != nullptr) _ownerUnit->getHeroPortrait()->hideRespawn();
}

void BQSkillUnitRespawn::completeRespawn()
{
    BQUnit* unit = _ownerUnit;
    if (_owner == nullptr || unit == nullptr) return;
    // Taking the skill off its owner must not free it before this step is through.
    retain();
    unit->retain();
    BQSkillTrace::record(this, "back");
    const Value& maxRespawns = BQUtils::getValue(_settings, "max_respawns");
    if (maxRespawns.getType() != Value::Type::NONE) {
        ++_respawnCount;
        // The count goes up before the test, so the return that reaches the limit still takes
        // place. With a limit of 2, the first return leaves the count at 1 and the skill in place,
        // and the second takes the skill off and then brings the unit back. Without the setting
        // nothing is counted and the returns are unlimited.
        if (_respawnCount == maxRespawns.asInt()) {
            unit->setRespawnSkill(nullptr);
            unit->setAwaitingRespawn(false);
            unit->removeSkill(this);
        }
    }
    unit->setCurrentSkill(nullptr);
    BQTower* tower = unit->getTower();
    // A unit without a tower, or whose tower has no door skill, comes back where it is.
    if (tower != nullptr && tower->hasSkillWithKey("door")) {
        unit->enterTower();
    } else {
        unit->respawn();
    }
    unit->release();
    release();
}

bool BQSkillUnitRespawn::onDeath(bool /*byAttack*/)
{
    showRespawnCountdown();
    return true;
}

void BQSkillUnitRespawn::showRespawnCountdown()
{
    if (_ownerUnit != nullptr && _ownerUnit->getHeroPortrait() != nullptr) {
        _ownerUnit->getHeroPortrait()->showRespawn(_respawnTime);
    }
}

engine::Vec2 BQSkillUnitRespawn::optionalPoint(const ValueMap& map, const std::string& key)
{
    const Value& point = BQUtils::getValue(map, key);
    return point.getType() == Value::Type::MAP ? BQUtils::getVec2(point.asValueMap()) : engine::Vec2();
}

ValueMap BQSkillUnitRespawn::getInfo()
{
    return ValueMap{{"respawn", Value(_respawnTime)}};
}
