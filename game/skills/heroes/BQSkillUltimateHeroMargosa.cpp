/*
 * Switches a hero between a normal and a beast form by swapping its main skill, info, health,
 * speed and animation prefixes, and by choosing which skills rest. startUltimate prolongs a
 * running beast form or leads to start, at once or through the hero's queue. start plays
 * "toBeast", whose end calls enterBeastForm; revertForm plays "toMargosa", whose end calls
 * restoreForm. _beast turns true in enterBeastForm, not in start, and false again in restoreForm.
 * Both forms take their health through takeHealth.
 */
#include "game/skills/heroes/BQSkillUltimateHeroMargosa.h"

#include "engine/foundation/Log.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQGameUpgrades.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/skills/BQSkillTrace.h"
#include "game/skills/BQSkillUnitAnimationMelee.h"

#include <cmath>

using engine::Value;
using engine::ValueMap;

namespace {

// The upgrade that scales the normal form's health in restoreForm; the beast's health does not use
// it.
const char* const kIronWill = "BQ7_UPGRADE_HEROES_IRON_WILL";

} // namespace

bool BQSkillUltimateHeroMargosa::init(BQGameObject* owner, ValueMap settings)
{
    if (!BQSkillUltimate::init(owner, std::move(settings))) return false;
    BQSkill* lifetime = skillOf(kBeastLifetime);
    BQSkillUnitAnimationMelee* melee = beastMelee();
    // Checked before anything on the hero is changed, so a failed init leaves both skills as they
    // were.
    if (_ownerUnit == nullptr || lifetime == nullptr || melee == nullptr) {
        engine::log("ERROR: ultimate %s: the hero has no \"%s\" or \"%s\" skill", getId().c_str(), kBeastLifetime,
                    kBeastMelee);
        return false;
    }
    // Both infos are kept from the start, so each change of form can put its own on the unit.
    _info = BQUtils::getValue(_ownerUnit->getSettings(), "info");
    _beastInfo = BQUtils::getValue(_ownerUnit->getSettings(), "info_beast");
    _beast = false;
    melee->setDummy(true);
    lifetime->setDummy(true);
    // The lifetime skill's cooldown is how long the beast lasts. It is taken at the ultimate's
    // list level, and the reset after it makes the count start from the new value.
    lifetime->setCooldown(BQUtils::getFloatForLevel(listLevel(), BQUtils::getValue(lifetime->getSettings(), "cooldown")));
    lifetime->resetCooldown();
    melee->setDamageMin(BQUtils::getIntForLevel(listLevel(), BQUtils::getValue(melee->getSettings(), "damage_min")));
    melee->setDamageMax(BQUtils::getIntForLevel(listLevel(), BQUtils::getValue(melee->getSettings(), "damage_max")));
    return true;
}

BQSkill* BQSkillUltimateHeroMargosa::skillOf(const char* id) const
{
    return _owner != nullptr ? _owner->getSkill(id) : nullptr;
}

BQSkillUnitAnimationMelee* BQSkillUltimateHeroMargosa::beastMelee() const
{
    // The cast gives null both for a missing skill and for one of another type, so init turns down
    // either case.
    return dynamic_cast<BQSkillUnitAnimationMelee*>(skillOf(kBeastMelee));
}

void BQSkillUltimateHeroMargosa::setResting(const char* id, bool resting) const
{
    BQSkill* skill = skillOf(id);
    if (skill == nullptr) return;
    skill->setDummy(resting);
    // Because waking restarts the cooldown, the beast's lifetime counts from the moment it is
    // woken, not from init.
    if (!resting) skill->resetCooldown();
}

void BQSkillUltimateHeroMargosa::takeHealth(int health) const
{
    // The maximum goes first, so a rise in health does not stand above the old maximum in between.
    // A change of form also heals: a hero at 30 of 200 that takes 500 ends at 500 of 500.
    _ownerUnit->setMaxHealth(health);
    // A dead hero gets the new maximum but no health, so changing form does not revive it.
    if (!_ownerUnit->isDead()) _ownerUnit->setHealth(health);
    _ownerUnit->onMaxHealthChanged();
    _ownerUnit->onHealthChanged();
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    // Only a hero that is already selected is selected again, so the change does not take the
    // selection from something else.
    if (scene != nullptr && _ownerUnit->isSelected()) scene->selectObject(_ownerUnit);
    // Undoes the disabling done in start, which lasts through the "toBeast" animation.
    _ownerUnit->setEnabled(true);
    _ownerUnit->setCanBeTargeted(true);
}

void BQSkillUltimateHeroMargosa::startUltimate()
{
    if (_ownerUnit == nullptr) return;
    if (_beast) {
        // A full lifetime from now, nothing else.
        if (BQSkill* lifetime = skillOf(kBeastLifetime)) lifetime->resetCooldown();
        BQSkillTrace::record(this, "prolong");
        return;
    }
    // A standing hero changes at once. A walking one gets the skill queued, and the check keeps
    // repeated uses from queueing it again.
    if (!_ownerUnit->isMoving()) {
        start();
    } else if (!_ownerUnit->isSkillQueued(this)) {
        _ownerUnit->startOrQueueSkill(this);
    }
}

void BQSkillUltimateHeroMargosa::start()
{
    if (_ownerUnit == nullptr) return;
    BQSkillTrace::record(this, "start");
    _ownerUnit->setInactive(true);
    _ownerUnit->cancelAllSkills(true);
    _ownerUnit->setEnabled(false);
    _ownerUnit->setCanBeTargeted(false);
    _ownerUnit->removeAllModifiers();
    // Set after the cancel above, and held until enterBeastForm clears it at the end of the
    // animation.
    _ownerUnit->setCurrentSkill(this);
    // The same three skills are woken in restoreForm. The two lists must match, or a skill would
    // stay at rest after the way back.
    for (const char* id : {kNormalMelee, kDarkCall, kMystForm}) setResting(id, true);
    _ownerUnit->setWalkAnimationPrefix("beast");
    _ownerUnit->setDeathAnimationPrefix("beast");
    _ownerUnit->setBaseIdleAnimation("beastWalk");
    _ownerUnit->stopAnimations();
    _ownerUnit->runAction(engine::Sequence::createWithTwoActions(
        createOwnerAnimate("toBeast"), engine::CallFunc::create(bindCallback([this] { enterBeastForm(); }))));
}

void BQSkillUltimateHeroMargosa::enterBeastForm()
{
    if (_ownerUnit == nullptr) return;
    BQSkillTrace::record(this, "beast");
    _ownerUnit->setCurrentSkill(nullptr);
    _ownerUnit->setInactive(false);
    _beast = true;
    _ownerUnit->resumeWalking(true);
    _ownerUnit->setMainSkill(beastMelee());
    _ownerUnit->setInfo(_beastInfo);
    // Read as one plain number, the same at every level, unlike the normal health in restoreForm.
    takeHealth(BQUtils::getValue(_ownerUnit->getSettings(), "health_beast").asInt());
    // The beast has no movement skill; restoreForm gives "special_walk" back.
    _ownerUnit->setMovementSkill(nullptr);
    // Woken here and not in start, so the time spent on "toBeast" does not count against the
    // beast's lifetime.
    for (const char* id : {kBeastMelee, kBeastLifetime}) setResting(id, false);
    _ownerUnit->setSpeed(BQUtils::getValue(_ownerUnit->getSettings(), "speed_beast").asFloat());
}

void BQSkillUltimateHeroMargosa::revertForm()
{
    if (_ownerUnit == nullptr) return;
    BQSkillTrace::record(this, "revert");
    _ownerUnit->stopAnimations();
    // The normal form is complete before the current skill is cleared. A direct call of
    // restoreForm leaves the current skill alone.
    auto restore = bindCallback([this] {
        restoreForm();
        if (_ownerUnit != nullptr) _ownerUnit->setCurrentSkill(nullptr);
    });
    _ownerUnit->runAction(
        engine::Sequence::createWithTwoActions(createOwnerAnimate("toMargosa"), engine::CallFunc::create(restore)));
}

void BQSkillUltimateHeroMargosa::restoreForm()
{
    if (_ownerUnit == nullptr) return;
    BQSkillTrace::record(this, "restore");
    _beast = false;
    _ownerUnit->setMainSkill(skillOf(kNormalMelee));
    _ownerUnit->setInfo(_info);
    BQGameUpgrades* upgrades = BQGameUpgrades::getInstance();
    const float multiplier = upgrades->isUpgradeActive(upgrades->getUpgradeIndex(kIronWill))
                                 ? upgrades->getIronWillMultiplier()
                                 : 1.0f;
    const ValueMap& settings = _ownerUnit->getSettings();
    // Uses the hero's own level, not the ultimate's list level. The product is rounded: 250 times
    // 1.25 is 312.5 and gives 313, where a bare cast would give 312.
    const int health = static_cast<int>(std::lround(
        multiplier * static_cast<float>(BQUtils::getIntForLevel(_ownerUnit->getLevel(), BQUtils::getValue(settings, "health")))));
    takeHealth(health);
    _ownerUnit->setWalkAnimationPrefix("");
    _ownerUnit->setDeathAnimationPrefix("");
    _ownerUnit->setBaseIdleAnimation("idle");
    _ownerUnit->setSpeed(BQUtils::getValue(settings, "speed").asFloat());
    _ownerUnit->setMovementSkill(skillOf(kSpecialWalk));
    for (const char* id : {kNormalMelee, kDarkCall, kMystForm}) setResting(id, false);
    // The lifetime rests again until the next enterBeastForm wakes it with a fresh count.
    for (const char* id : {kBeastMelee, kBeastLifetime}) setResting(id, true);
}
