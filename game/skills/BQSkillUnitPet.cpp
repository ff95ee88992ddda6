/*
 * Spawns a group of pets once and keeps a list of them for as long as they and the owner are in
 * play. createPets can be reached from init, from the cast or from a level-up, and _petsCreated
 * lets only the first successful pass spawn. Each following pet points back at this skill as its
 * leader, so that link is cut whenever a pet, the owner or the skill goes.
 */
#include "game/skills/BQSkillUnitPet.h"

#include "engine/scene/ActionInterval.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/skills/BQSkillTrace.h"
#include "game/skills/BQSkillUnitFollowParent.h"

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

BQSkillUnitPet::~BQSkillUnitPet()
{
    releasePets();
}

bool BQSkillUnitPet::init(BQGameObject* owner, ValueMap settings)
{
    if (!BQSkill::init(owner, std::move(settings))) return false;
    _petsCreated = false;
    if (BQUtils::getValue(_settings, "create_on_init").asBool()) createPets();
    return true;
}

bool BQSkillUnitPet::canExecute()
{
    return BQSkill::canExecute() && !_petsCreated && BQUtils::hasValue(_settings, "animation_start");
}

void BQSkillUnitPet::start()
{
    BQSkill::start();
    if (_owner == nullptr) return;
    const std::string animation = BQUtils::getValue(_settings, "animation_start").asString();
    _owner->runAction(BQUtils::spawnWithDelayedCallback(createOwnerAnimate(animation), bindCallback([this] { finish(); }),
                                                        bindCallback([this] { createPets(); }),
                                                        BQUtils::getValue(_settings, "action_time").asFloat()));
}

void BQSkillUnitPet::levelUp()
{
    BQSkill::levelUp();
    // The base level-up has already run, so pets made here take the new level at once.
    if (!_petsCreated) {
        createPets();
        return;
    }
    // Works on a copy, so the loop stays valid if an upgrade changes _pets.
    const engine::Vector<BQUnit*> pets = _pets;
    for (BQUnit* pet : pets) {
        for (BQSkill* skill : pet->getSkills()) skill->upgradeToLevel(_level);
    }
}

void BQSkillUnitPet::onObjectRemoved(BQGameObject* object)
{
    BQSkill::onObjectRemoved(object);
    auto* unit = dynamic_cast<BQUnit*>(object);
    if (unit != nullptr && _pets.contains(unit)) {
        if (BQSkillUnitFollowParent* follow = unit->getFollowParentSkill()) {
            // A pet that has since been given another leader keeps it.
            if (follow->getLeaderSkill() == this) follow->setLeaderSkill(nullptr);
        }
        _pets.eraseObject(unit);
    }
}

void BQSkillUnitPet::onOwnerRemoved()
{
    releasePets();
}

// Clears the list after cutting the links, so a second call, such as the destructor after
// onOwnerRemoved, finds nothing to do.
void BQSkillUnitPet::releasePets()
{
    for (BQUnit* pet : _pets) {
        BQSkillUnitFollowParent* follow = pet->getFollowParentSkill();
        if (follow != nullptr && follow->getLeaderSkill() == this) follow->setLeaderSkill(nullptr);
    }
    _pets.clear();
}

void BQSkillUnitPet::createPets()
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    // Leaving here without a scene or owner keeps _petsCreated false, so a later level-up can
    // still make the pets.
    if (scene == nullptr || _owner == nullptr || _petsCreated) return;
    for (const Value& value : BQUtils::getValue(_settings, "pets").asValueVector()) {
        if (value.getType() != Value::Type::MAP) continue;
        const ValueMap& entry = value.asValueMap();
        const Value& offset = BQUtils::getValue(entry, "position");
        // An owner at (100, 50) with "position" (20, -10) puts the pet at (120, 40); without a map
        // the pet starts on the owner's own position.
        const Vec2 position = _owner->getPosition() +
                              (offset.getType() == Value::Type::MAP ? BQUtils::getVec2(offset.asValueMap()) : Vec2());
        BQUnit* pet = scene->spawnUnit(BQUtils::getValue(entry, "key").asString(), _owner->getArmyType(), position, true,
                                       0, "spawn", 1);
        if (pet == nullptr) continue;
        _owner->addFollowingUnit(pet);
        for (BQSkill* skill : pet->getSkills()) skill->upgradeToLevel(_level);
        // A pet without a follow skill stands where it came.
        if (auto* follow = dynamic_cast<BQSkillUnitFollowParent*>(pet->getSkillByKey("follow"))) {
            follow->setLeaderSkill(this);
        }
        _owner->addSpawnedObject(pet);
        _pets.pushBack(pet);
        BQSkillTrace::recordOn(this, "pet", pet);
    }
    // Set even if some entries were skipped or failed to spawn, and not cleared when pets die, so
    // lost pets are not replaced.
    _petsCreated = true;
}

bool BQSkillUnitPet::isOwnerMoving() const
{
    return _ownerUnit != nullptr && _ownerUnit->isMoving();
}
