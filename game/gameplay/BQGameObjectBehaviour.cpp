// BQGameObject's behaviour: update lists, skills, level events, owned units, decorations, modifiers,
// spawned objects, removal and the interface hooks.
#include "game/gameplay/BQGameObject.h"

#include "engine/foundation/Log.h"

#include <algorithm>
#include "game/app/BQGameSettings.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQBullet.h"
#include "game/entities/BQTower.h"
#include "game/entities/BQUnit.h"
#include "game/entities/BQUnitFactory.h"
#include "game/progress/BQGameAchievements.h"
#include "game/gameplay/BQSceneServices.h"
#include "game/modifiers/BQModifier.h"
#include "game/objects/BQCommonObject.h"
#include "game/objects/BQCommonObjectFactory.h"
#include "game/skills/BQSkill.h"
#include "game/skills/BQSkillFactory.h"
#include "game/skills/BQSkillUnitFollowParent.h"
#include "game/skills/BQSkillUnitExtraGold.h"

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

namespace {

// Runs an entity's working life: it joins the scene's update lists, steps its skills, hands
// commands down to the units it owns and tidies up when it leaves. The time step stored in
// _deltaTime is what both the skill walk and the modifier walk read. Whether a skill starts now or
// waits depends on _currentSkill and _skillQueue together. Many walks that call into skills,
// modifiers or units go over a retained copy, so that a callback may change the live list.
// createUnits builds the owned units that alternate skills are later passed between.
const char* const kUltimateId = "ultimate";

} // namespace

// --- Update lists ---

void BQGameObject::onEnter()
{
    engine::Sprite::onEnter();
    _inScene = true;
    BQSceneServices* scene = BQSceneServices::getFor(this);
    // Without level services the object still counts as in the scene but joins no update list.
    if (scene == nullptr) return;
    if (_joinsFrameUpdate) scene->addFrameUpdateObject(this);
    if (_joinsFixedUpdate) scene->addFixedUpdateObject(this);
    if (_joinsLateUpdate) scene->addLateUpdateObject(this);
}

void BQGameObject::onExit()
{
    engine::Sprite::onExit();
    _inScene = false;
    BQSceneServices* scene = BQSceneServices::getFor(this);
    if (scene == nullptr) return;
    // The same three flags are read on entering and on leaving, so they must not change in
    // between, or an entry would stay behind in a list.
    if (_joinsFrameUpdate) scene->removeFrameUpdateObject(this);
    if (_joinsFixedUpdate) scene->removeFixedUpdateObject(this);
    if (_joinsLateUpdate) scene->removeLateUpdateObject(this);
}

// --- Skills ---

void BQGameObject::fixedUpdate(float dt)
{
    // Stored first because updateSkills takes its time step from this field. Modifiers are not
    // stepped here; whoever wants that calls updateModifiers.
    _deltaTime = dt;
    updateSkills();
}

void BQGameObject::updateSkills()
{
    // A skill that removes its owner ends the walk; the skills as they stood are held until then. Most objects
    // have a few: they are held on the stack rather than in a copy of the list, taken at every step.
    constexpr std::size_t kFew = 8;
    // Fixed before any skill runs, so a skill added during the walk waits for the next step. Eight
    // skills just fill the stack array; nine take the copied list.
    const std::size_t count = _skills.size();
    if (count > kFew) {
        const engine::Vector<BQSkill*> skills = _skills;
        for (BQSkill* skill : skills) {
            skill->update(_deltaTime);
            if (_removed) break;
        }
        return;
    }
    BQSkill* skills[kFew];
    for (std::size_t i = 0; i < count; ++i) {
        skills[i] = _skills.at(static_cast<ssize_t>(i));
        // Each skill is retained before the first update, because one skill's update may drop
        // another from _skills and with it the last reference.
        skills[i]->retain();
    }
    for (std::size_t i = 0; i < count; ++i) {
        skills[i]->update(_deltaTime);
        // Reads a member after the skill has run, so the object itself must stay alive until the
        // walk ends, even when the skill removes it.
        if (_removed) break;
    }
    // Goes over the full count even after an early break, since every entry was retained above.
    for (std::size_t i = 0; i < count; ++i) skills[i]->release();
}

void BQGameObject::createSkills()
{
    for (const Value& entry : BQUtils::getValue(_settings, "skills").asValueVector()) {
        // The factory works on a copy, so nothing it does to the map reaches _settings.
        ValueMap settings = entry.asValueMap();
        if (BQSkill* skill = BQSkillFactory::getInstance()->create(this, settings)) _skills.pushBack(skill);
    }
}

// With duplicate ids the first in creation order wins, and the others cannot be reached by id.
BQSkill* BQGameObject::getSkill(const std::string& id) const
{
    for (BQSkill* skill : _skills) {
        if (skill->getId() == id) return skill;
    }
    return nullptr;
}

BQSkill* BQGameObject::getSkillByKey(const std::string& key) const
{
    for (BQSkill* skill : _skills) {
        if (skill->getKey() == key) return skill;
    }
    return nullptr;
}

engine::Vector<BQSkill*> BQGameObject::getSkillsByKey(const std::string& key) const
{
    engine::Vector<BQSkill*> found;
    for (BQSkill* skill : _skills) {
        if (skill->getKey() == key) found.pushBack(skill);
    }
    return found;
}

void BQGameObject::setMainSkill(BQSkill* skill)
{
    _mainSkill = skill;
    // The new skill is stored before posting, so listeners that read the main skill get the new
    // one.
    if (_selected) postInfoChanged();
}

bool BQGameObject::startOrQueueSkill(BQSkill* skill)
{
    // Checked before the queue, so a level-0 skill is not left waiting either. False therefore has
    // two meanings, refused or queued.
    if (skill->getLevel() == 0 && skill->getId() != kUltimateId) return false;
    if (_currentSkill != nullptr) {
        // Nothing filters duplicates: a skill asked for twice while another runs is queued twice
        // and starts twice.
        _skillQueue.pushBack(skill);
        return false;
    }
    skill->start();
    return true;
}

bool BQGameObject::startNextQueuedSkill()
{
    if (_skillQueue.empty()) return false;
    BQSkill* next = _skillQueue.front();
    // The queue's reference goes with the erase, so this one keeps the skill alive through start.
    // Erasing first means that start already sees the queue without it.
    next->retain();
    _skillQueue.erase(0);
    // Neither the level nor the current skill is checked here, so the caller should come only once
    // the running skill is over.
    next->start();
    next->release();
    return true;
}

void BQGameObject::levelUpSkill(const std::string& id)
{
    if (BQSkill* skill = getSkill(id)) skill->levelUp();
    const engine::Vector<BQUnit*> units = getUnits();
    // The call is virtual and each unit passes it on to its own units unless its class overrides
    // it, so one id can level up skills down the whole tree.
    for (BQUnit* unit : units) unit->levelUpSkill(id);
}

int BQGameObject::getSkillUpgradeCount(const std::string& id)
{
    BQSkill* skill = getSkill(id);
    // A skill that began at level 1 and now stands at 3 gives 2.
    return skill != nullptr ? skill->getLevel() - skill->getInitialLevel() : 0;
}

void BQGameObject::upgradeSkillsToLevel(int level)
{
    const engine::Vector<BQSkill*> skills = _skills;
    for (BQSkill* skill : skills) skill->upgradeToLevel(level);
}

bool BQGameObject::cancelAllSkills(bool force)
{
    const engine::Vector<BQSkill*> skills = _skills;
    for (BQSkill* skill : skills) {
        // Skills before the refusing one stay cancelled. With three skills of which the second
        // refuses, the first is cancelled and the third is not asked.
        if (!skill->cancel(force)) return false;
    }
    const engine::Vector<BQUnit*> units = getUnits();
    // The units' answers are dropped: the result is true even when one of them refuses.
    for (BQUnit* unit : units) unit->cancelAllSkills(force);
    return true;
}

bool BQGameObject::canCancelSkills(bool force) const
{
    // Force answers without asking any skill. Otherwise only the object's own skills are asked,
    // not those of owned units.
    if (force) return true;
    for (BQSkill* skill : _skills) {
        if (!skill->canBeCanceled()) return false;
    }
    return true;
}

void BQGameObject::removeSkill(BQSkill* skill)
{
    // Keeps the skill alive until detachFromOwner has run, as the lists below may hold the last
    // references to it.
    skill->retain();
    // Cancelled while it is still listed and attached, so that its own ending can still reach the
    // owner.
    skill->cancel(true);
    _skills.eraseObject(skill);
    // An untyped cancel leaves the current skill set, and nothing else drops the main skill: neither may
    // outlive the skill. Nor may a queue or a level event start it again once it is no longer stepped.
    if (_currentSkill == skill) _currentSkill = nullptr;
    // Goes through the setter so that a selected object also posts the change.
    if (_mainSkill == skill) setMainSkill(nullptr);
    if (_extraGoldSkill == skill) _extraGoldSkill = nullptr;
    // The flag takes out every occurrence, which matters because the same skill may be queued more
    // than once.
    _skillQueue.eraseObject(skill, true);
    for (auto& event : _levelEventSkills) event.second.eraseObject(skill, true);
    // Actions elsewhere may still hold the skill: their late calls must find it out of play.
    skill->detachFromOwner();
    skill->release();
}

void BQGameObject::silenceSkills()
{
    // Walks the live list, so silence must not add or remove skills of this object; the same holds
    // for unsilence below.
    for (BQSkill* skill : _skills) skill->silence();
}

void BQGameObject::unsilenceSkills()
{
    for (BQSkill* skill : _skills) skill->unsilence();
}

bool BQGameObject::hasSilenceableSkill() const
{
    for (BQSkill* skill : _skills) {
        if (skill->canBeSilenced()) return true;
    }
    return false;
}

void BQGameObject::triggerSkill(const std::string& id)
{
    BQSkill* skill = getSkill(id);
    // Calls act directly, past start and the queue, so it works even while another skill is
    // current. The "ultimate" exception of startOrQueueSkill does not apply here.
    if (skill != nullptr && skill->getLevel() > 0) skill->act();
}

void BQGameObject::notifySkillsPlaced()
{
    const engine::Vector<BQSkill*> skills = _skills;
    for (BQSkill* skill : skills) skill->onOwnerReady();
}

// --- Level events ---

void BQGameObject::addLevelEventSkill(BQSkill* skill, const std::string& eventName)
{
    _levelEventSkills[eventName].pushBack(skill);
}

void BQGameObject::runLevelEvent(const std::string& eventName)
{
    // An unknown event name adds an empty entry to the map and starts nothing. The copy holds the
    // skills in case starting one removes another.
    const engine::Vector<BQSkill*> skills = _levelEventSkills[eventName];
    // Skills run in the order they were added: once one of them becomes the current skill, those
    // after it are queued.
    for (BQSkill* skill : skills) startOrQueueSkill(skill);
    const engine::Vector<BQUnit*> units = getUnits();
    for (BQUnit* unit : units) unit->runLevelEvent(eventName);
}

// --- Owned units ---

engine::Vector<BQUnit*> BQGameObject::getUnits() const
{
    engine::Vector<BQUnit*> units;
    for (BQUnit* unit : _units) units.pushBack(unit);
    return units;
}

void BQGameObject::addFollowingUnit(BQUnit* unit)
{
    // A null unit or one already in the list is ignored, so a unit is retained once and a single
    // removeOwnedUnit balances it.
    if (unit == nullptr || std::find(_units.begin(), _units.end(), unit) != _units.end()) return;
    unit->retain();
    _units.push_back(unit);
}

const ValueMap& BQGameObject::getUnitsSettings() const
{
    return BQUtils::getValue(_settings, "units").asValueMap();
}

void BQGameObject::createUnits()
{
    const Value& units = BQUtils::getValue(_settings, "units");
    if (units.getType() == Value::Type::NONE) return;
    for (const Value& value : BQUtils::getValue(units.asValueMap(), "units").asValueVector()) {
        const ValueMap& entry = value.asValueMap();
        const Value& key = BQUtils::getValue(entry, "key");
        const Value& position = BQUtils::getValue(entry, "position");
        // A faulty entry costs only that unit; the rest of the list is still built.
        if (key.getType() == Value::Type::NONE || position.getType() == Value::Type::NONE) {
            engine::log("ERROR: BQGameObject::createUnits: a unit entry of \"%s\" has no key or position",
                        getName().c_str());
            continue;
        }
        // Units take the army type the object has at this moment, so setArmyType has to come
        // before createUnits to reach them.
        BQUnit* unit = BQUnitFactory::getInstance()->createUnit(
            key.asString(), BQUtils::getVec2(position.asValueMap()), nullptr, _armyType, 0, 0, 1);
        if (unit == nullptr) continue;
        // Comes before the parent change below: the reference held by _units keeps the unit alive
        // while it has no parent.
        addOwnedUnit(unit);
        // Makes getFloorPosition work out the unit's place through its host instead of taking its
        // position as a point in the level.
        unit->setFreeStanding(false);
        // A node can have only one parent, so it leaves any it already has before joining the
        // animation node. False keeps its actions and schedules.
        unit->removeFromParentAndCleanup(false);
        addChildToAnimation(unit);
        if (BQUtils::getValue(entry, "add_to_army").asBool()) {
            if (BQSceneServices* scene = BQSceneServices::getRunning()) scene->registerEntity(unit);
        }
    }
    // Each alternate skill begins with the first unit. With three units, unit 0 gets it as
    // automatic while units 1 and 2 are set to manual only.
    _alternateIndex = 0;
    for (const Value& skillKey : BQUtils::getValue(units.asValueMap(), "skills_alternate").asValueVector()) {
        activateAlternateSkill(skillKey.asString());
    }
}

void BQGameObject::addOwnedUnit(BQUnit* unit)
{
    if (unit == nullptr) return;
    unit->retain();
    // Duplicates are not checked here, unlike in addFollowingUnit: add a unit once, because
    // removeOwnedUnit takes off one entry per call.
    _units.push_back(unit);
    unit->setHost(this);
}

void BQGameObject::disableSkillOnUnits(const std::string& key)
{
    for (BQUnit* unit : _units) {
        if (BQSkill* skill = unit->getSkillByKey(key)) skill->setManualOnly();
    }
}

void BQGameObject::activateAlternateSkill(const std::string& key)
{
    // With fewer than two units there is nobody to alternate with, so the skill keeps the mode it
    // has.
    if (_units.size() < 2) return;
    // Owned units that left the level may have taken the index's unit with them.
    if (_alternateIndex < 0 || _alternateIndex >= static_cast<int>(_units.size())) _alternateIndex = 0;
    // All are set to manual first, so at most one unit ends up automatic. If the unit at the index
    // lacks the skill, none does.
    disableSkillOnUnits(key);
    if (BQSkill* skill = _units[static_cast<std::size_t>(_alternateIndex)]->getSkillByKey(key)) skill->setAutomatic();
}

void BQGameObject::advanceAlternateIndex(const std::string& key)
{
    const int count = static_cast<int>(_units.size());
    // One pass at most: with no owned unit holding the key the index comes back where it was.
    for (int tries = 0; tries < count; ++tries) {
        // With three units and index 2 the next is (2 + 1) % 3 = 0; if unit 0 lacks the key, the
        // next try gives 1. With no units the loop never runs, so there is no division by zero.
        _alternateIndex = (_alternateIndex + 1) % count;
        if (_units[static_cast<std::size_t>(_alternateIndex)]->hasSkillWithKey(key)) return;
    }
}

void BQGameObject::rotateAlternateSkill(const std::string& key)
{
    // The index must move first, since activateAlternateSkill gives the skill to whichever unit it
    // points at.
    advanceAlternateIndex(key);
    activateAlternateSkill(key);
}

void BQGameObject::swapSkills(const std::string& key)
{
    if (_units.size() < 2) return;
    for (const Value& listed : BQUtils::getValue(getUnitsSettings(), "skills_alternate").asValueVector()) {
        if (listed.asString() == key) {
            rotateAlternateSkill(key);
            // Stops at the first match, so a key listed twice still rotates only once.
            return;
        }
    }
}

Vec2 BQGameObject::getFloorPosition()
{
    BQGameObject* current = this;
    // Each step leads to a followed unit; a chain longer than every object of the level would be a loop.
    for (int steps = 0; current->isFreeStanding(); ++steps) {
        BQSkillUnitFollowParent* follow = current->getFollowParentSkill();
        BQUnit* parent = follow != nullptr ? follow->getParentUnit() : nullptr;
        // A free-standing object that follows nobody is on the ground itself, so its own position
        // is the answer.
        if (parent == nullptr || steps > 1000) return current->getPosition();
        current = parent;
    }
    BQGameObject* host = current->getHost();
    if (host == nullptr) return current->getPosition();
    // The rider's position counts from the host's lower left corner, hence the anchor is taken
    // off. Host at (100, 50) with anchor (20, 10) and height 15, rider at (25, 30): the result is
    // (105, 85).
    return host->getPosition() + current->getPosition() - BQUtils::getAnchorPointInPoints(host) +
           Vec2(0.0f, host->getHeight());
}

// --- Decorations ---

void BQGameObject::createDecos()
{
    const Value& decos = BQUtils::getValue(_settings, "decos");
    if (decos.getType() == Value::Type::NONE) return;
    for (const auto& deco : decos.asValueMap()) {
        ValueMap entry = deco.second.asValueMap();
        // The position is read from the entry itself, while the anchor and z below come from the
        // resolved settings.
        const Vec2 position = BQUtils::getVec2(BQUtils::getValue(entry, "position").asValueMap());
        const ValueMap settings = BQGameSettings::getInstance()->resolveCommonSettings(entry, 1);
        BQCommonObject* object = BQCommonObjectFactory::getInstance()->create(settings, position, nullptr, nullptr);
        if (object == nullptr) continue;
        const Value& anchor = BQUtils::getValue(settings, "anchor");
        if (anchor.getType() != Value::Type::NONE) object->setAnchorPoint(BQUtils::getVec2(anchor.asValueMap()));
        // The default z and the parent node both depend on the animation kind, so the visual must
        // exist before decorations are made.
        const int z = BQUtils::getInt(settings, "z", _animationKind == kLayered ? 10 : 1);
        getAnimationNode()->addChild(object, z);
    }
}

// --- Modifiers ---

void BQGameObject::addModifier(BQModifier* modifier)
{
    // Only lists and retains the modifier.
    _modifiers.pushBack(modifier);
}

void BQGameObject::removeModifier(BQModifier* modifier)
{
    // Only takes the modifier off the list. To end one, call its remove, as removeAllModifiers
    // does.
    _modifiers.eraseObject(modifier);
}

void BQGameObject::updateModifiers()
{
    const engine::Vector<BQModifier*> modifiers = _modifiers;
    // Uses the last stored time step, so an update must have set _deltaTime first. A modifier
    // dropped by an earlier one is still stepped in this pass, held by the copy.
    for (BQModifier* modifier : modifiers) modifier->step(_deltaTime);
}

void BQGameObject::removeAllModifiers()
{
    const engine::Vector<BQModifier*> modifiers = _modifiers;
    // remove may take the modifier off _modifiers, which would upset a walk over the live list.
    for (BQModifier* modifier : modifiers) modifier->remove();
}

BQModifier* BQGameObject::getModifier(const std::string& id) const
{
    for (BQModifier* modifier : _modifiers) {
        if (modifier->getId() == id) return modifier;
    }
    return nullptr;
}

bool BQGameObject::hasModifierWithKey(const std::string& key) const
{
    for (BQModifier* modifier : _modifiers) {
        if (modifier->getKey() == key) return true;
    }
    return false;
}

bool BQGameObject::hasAnyModifier(const ValueVector& ids) const
{
    for (const Value& id : ids) {
        if (hasModifier(id.asString())) return true;
    }
    return false;
}

void BQGameObject::removeModifiersWithId(const std::string& id)
{
    const engine::Vector<BQModifier*> modifiers = _modifiers;
    for (BQModifier* modifier : modifiers) {
        // Several modifiers may share an id, so the walk goes on after a match.
        if (modifier->getId() == id) modifier->remove();
    }
}

void BQGameObject::removeModifiersFromValue(const Value& value)
{
    if (value.getType() == Value::Type::VECTOR) {
        for (const Value& entry : value.asValueVector()) {
            removeModifiersWithId(BQUtils::getValue(entry.asValueMap(), "id").asString());
        }
        return;
    }
    removeModifiersWithId(BQUtils::getValue(value.asValueMap(), "id").asString());
}

void BQGameObject::removeModifiersExcept(const ValueVector& ids, BQModifier* keep)
{
    const engine::Vector<BQModifier*> modifiers = _modifiers;
    for (BQModifier* modifier : modifiers) {
        // Spared even when its id is not listed. A null keep spares nothing.
        if (modifier == keep) continue;
        bool listed = false;
        for (const Value& id : ids) listed = listed || id.asString() == modifier->getId();
        if (!listed) modifier->remove();
    }
}

bool BQGameObject::acceptsModifier(const std::string& id) const
{
    for (const Value& excluded : _modifiersExcludes) {
        if (excluded.asString() == id) return false;
    }
    return true;
}

bool BQGameObject::acceptsModifiers(const Value& description) const
{
    if (description.getType() == Value::Type::VECTOR) {
        for (const Value& entry : description.asValueVector()) {
            // One refused id refuses the whole set.
            if (!acceptsModifier(BQUtils::getValue(entry.asValueMap(), "id").asString())) return false;
        }
        return true;
    }
    return acceptsModifier(BQUtils::getValue(description.asValueMap(), "id").asString());
}

bool BQGameObject::modifiersAllowTouch() const
{
    // A copy: a tap may end a modifier, which then leaves the list.
    const engine::Vector<BQModifier*> modifiers = _modifiers;
    for (BQModifier* modifier : modifiers) {
        // Stops at the first refusal, so modifiers later in the list are not asked about this
        // touch.
        if (!modifier->canBeApplied()) return false;
    }
    return true;
}

void BQGameObject::showModifierEffects()
{
    // This walk and the two below use the live list, so the effect calls must not add or remove
    // modifiers.
    for (BQModifier* modifier : _modifiers) modifier->showEffects();
}

void BQGameObject::hideModifierEffects()
{
    for (BQModifier* modifier : _modifiers) modifier->hideEffects();
}

void BQGameObject::moveModifierEffects()
{
    for (BQModifier* modifier : _modifiers) modifier->placeEffects();
}

// --- Spawned objects and removal ---

namespace {

// Out of the level already: nothing left to take along.
bool hasLeft(const engine::Node* node)
{
    const auto* object = dynamic_cast<const BQGameObject*>(node);
    // A game object marked as removed counts as gone even while it still has a parent; for any
    // other node only the parent counts.
    return node->getParent() == nullptr || (object != nullptr && object->isRemoved());
}

} // namespace

void BQGameObject::addSpawnedObject(engine::Node* node)
{
    // The list lets go of what has left since, so that a long life (a shooter charging shot after shot, a
    // soldier dying again and again) does not keep every one of them.
    for (auto it = _spawnedObjects.begin(); it != _spawnedObjects.end();) {
        // erase returns the next element, so the iterator is advanced only when the entry stays.
        it = hasLeft(*it) ? _spawnedObjects.erase(it) : it + 1;
    }
    // The new node is not tested itself, so it may still be without a parent now. It needs one
    // before the next call, or that call drops it.
    if (node != nullptr && !_spawnedObjects.contains(node)) _spawnedObjects.pushBack(node);
}

void BQGameObject::removeSpawnedObjects()
{
    const engine::Vector<engine::Node*> spawned = _spawnedObjects;
    for (engine::Node* node : spawned) {
        // A charged shot that was let go flies on to its target.
        if (auto* bullet = dynamic_cast<BQBullet*>(node); bullet != nullptr && bullet->getTarget() != nullptr) continue;
        if (auto* unit = dynamic_cast<BQUnit*>(node)) {
            // A soldier moved over to another tower serves that one now.
            const BQGameObject* tower = unit->getTower();
            // Units of no tower or of this object go; one that names another tower is left in the
            // level.
            if (tower == nullptr || tower == this) unit->removeUnit(false);
        } else if (node->getParent() != nullptr) {
            node->removeFromParentAndCleanup(true);
        }
    }
    // Also lets go of the nodes skipped above: they stay in the level but no longer belong to this
    // object.
    _spawnedObjects.clear();
}

void BQGameObject::cleanUpBeforeRemoval()
{
    if (_scheduleNode != nullptr) {
        _scheduleNode->removeFromParentAndCleanup(true);
        // The pointer is not retained and the removal may have destroyed the node. Clearing it
        // also makes a second call skip this step.
        _scheduleNode = nullptr;
    }
    const engine::Vector<BQSkill*> skills = _skills;
    for (BQSkill* skill : skills) {
        skill->releaseHandOver();
        skill->onOwnerRemoved();
    }
    const engine::Vector<BQUnit*> units = getUnits();
    // Covers following units too, as they share the list. The copy is needed because a unit on its
    // way out may be taken off _units. Spawned objects are not touched here; removeSpawnedObjects
    // handles them.
    for (BQUnit* unit : units) unit->removeUnit(false);
}

void BQGameObject::onTargetRemoved(BQGameObject* object)
{
    const engine::Vector<BQSkill*> skills = _skills;
    for (BQSkill* skill : skills) skill->onObjectRemoved(object);
    // The skills hear first, while the list still holds its reference to the unit. For anything
    // but a unit the cast gives null, which removeOwnedUnit ignores.
    removeOwnedUnit(dynamic_cast<BQUnit*>(object));
}

void BQGameObject::removeOwnedUnit(BQUnit* unit)
{
    const auto owned = std::find(_units.begin(), _units.end(), unit);
    if (unit == nullptr || owned == _units.end()) return;
    // Erased before the release, which may destroy the unit, so the list never holds a dangling
    // pointer.
    _units.erase(owned);
    unit->release();
}

// --- Interface ---

void BQGameObject::openQuickMenu()
{
    BQSceneServices* scene = BQSceneServices::getRunning();
    if (scene == nullptr) return;
    // A copy, so the items stay valid even if the settings change while the menu is being opened.
    const ValueMap items = BQUtils::getValue(_settings, "quickmenu").asValueMap();
    scene->showQuickMenu(this, getQuickMenuPlace(), items);
}

void BQGameObject::addAchievementProgressFromSettings(const std::string& key)
{
    const engine::Value& ids = BQUtils::getValue(_settings, key);
    // The value is handed on as it is, a single id or a list, and addProgress tells them apart.
    if (ids.getType() != engine::Value::Type::NONE) BQGameAchievements::getInstance()->addProgress(ids, 1);
}
