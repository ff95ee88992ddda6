/*
 * Turns named events from the settings into spawn batches for registered controllers. An event's
 * entries each wait out a delay as an action on this node, then look up a group, whose names lead
 * to controllers in the registry. The batch goes to those controllers directly, or through spawner
 * skills that call back with the spawns. Controllers must therefore be registered under the names
 * the groups use before an entry comes due. The fixed step drives the controllers, and stopping
 * clears both the waiting actions and the controllers' queues.
 */
#include "game/gameplay/BQMegaGenericSpawnerController.h"

#include "engine/foundation/Log.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQGameSettings.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQSpawnerSkillProtocol.h"
#include "game/objects/BQCommonObject.h"
#include "game/objects/BQCommonObjectFactory.h"
#include "game/skills/BQSkill.h"

#include <memory>
#include <new>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;

namespace {

// Keeps the controller alive for a hand-over that runs later, even if its name is registered anew meanwhile.
std::shared_ptr<BQGenericSpawnerProtocol> hold(BQGenericSpawnerProtocol* controller)
{
    // This retain is paired with the release in the deleter. All copies of the pointer share the
    // one retain, which ends when the last callback holding a copy is destroyed, whether it ran or
    // was cancelled.
    controller->retain();
    return std::shared_ptr<BQGenericSpawnerProtocol>(controller, [](BQGenericSpawnerProtocol* held) { held->release(); });
}

const ValueMap& mapOf(const ValueMap& map, const std::string& key)
{
    // Static because the function returns a reference: a missing key or a value of another type
    // must still yield a map that outlives the call.
    static const ValueMap empty;
    const Value& value = BQUtils::getValue(map, key);
    return value.getType() == Value::Type::MAP ? value.asValueMap() : empty;
}

} // namespace

BQMegaGenericSpawnerController* BQMegaGenericSpawnerController::create(const ValueMap& customSpawners)
{
    auto* controller = new (std::nothrow) BQMegaGenericSpawnerController();
    if (controller == nullptr) return nullptr;
    if (!controller->init(customSpawners)) {
        delete controller;
        return nullptr;
    }
    // The caller gets no reference of its own, so it must add the controller to a parent or retain
    // it to keep it.
    controller->autorelease();
    return controller;
}

BQMegaGenericSpawnerController::BQMegaGenericSpawnerController()
{
    _joinsFixedUpdate = true;
}

// Gives back the references taken in registerController() and loadObjects(). Slots without an
// object are null and hold none.
BQMegaGenericSpawnerController::~BQMegaGenericSpawnerController()
{
    for (auto& entry : _registry) entry.second->release();
    for (BQCommonObject* object : _objects) {
        if (object != nullptr) object->release();
    }
}

bool BQMegaGenericSpawnerController::init(ValueMap settings)
{
    if (!BQGameObject::init(std::move(settings), engine::Vec2())) return false;
    loadObjects();
    return true;
}

// Each list element adds exactly one slot, filled or null, because events refer to objects by
// index. If element 0 is not a map, element 1 is still found at index 1.
void BQMegaGenericSpawnerController::loadObjects()
{
    const Value& list = BQUtils::getValue(_settings, "objects");
    if (list.getType() != Value::Type::VECTOR) return;
    for (const Value& element : list.asValueVector()) {
        BQCommonObject* object = nullptr;
        if (element.getType() == Value::Type::MAP) {
            ValueMap copy = element.asValueMap();
            const ValueMap settings = BQGameSettings::getInstance()->resolveCommonSettings(copy, 0);
            const Value& point = BQUtils::getValue(settings, "position");
            const engine::Vec2 position = point.getType() == Value::Type::MAP ? BQUtils::getVec2(point.asValueMap()) : engine::Vec2();
            object = BQCommonObjectFactory::getInstance()->create(settings, position, nullptr, nullptr);
            engine::Node* layer = BQUtils::getGameplayLayer(BQUtils::getValue(settings, "layer").asString());
            // When placing fails the pointer is cleared, so the object is not retained below and
            // its slot stays null.
            if (!BQCommonObject::placeOrDiscard(object, layer, 0, "BQMegaGenericSpawnerController")) object = nullptr;
        }
        if (object != nullptr) object->retain();
        _objects.push_back(object);
    }
}

void BQMegaGenericSpawnerController::fixedUpdate(float dt)
{
    _deltaTime = dt;
    // A retained copy: a spawn may register or replace a controller. Plain retains rather than a shared
    // pointer each, which cost an allocation per controller and step.
    std::vector<BQGenericSpawnerProtocol*> controllers;
    controllers.reserve(_registry.size());
    for (const auto& entry : _registry) {
        entry.second->retain();
        controllers.push_back(entry.second);
    }
    // Every controller was retained before the first update and is released only after the last.
    // One replaced during this step still gets its update, and one registered during it starts
    // with the next step.
    for (BQGenericSpawnerProtocol* controller : controllers) controller->update(dt);
    for (BQGenericSpawnerProtocol* controller : controllers) controller->release();
}

void BQMegaGenericSpawnerController::registerController(const std::string& name, BQGenericSpawnerProtocol* controller)
{
    if (controller == nullptr) {
        engine::log("ERROR: BQMegaGenericSpawnerController: no controller to register as %s", name.c_str());
        return;
    }
    // Retained before the old entry is released, so registering the same controller again under
    // its name cannot drop its last reference.
    controller->retain();
    for (auto entry = _registry.begin(); entry != _registry.end(); ++entry) {
        if (entry->first != name) continue;
        entry->second->release();
        _registry.erase(entry);
        // Names are unique in the registry, so one match is enough. The loop must also stop here
        // because erase() has invalidated its iterator.
        break;
    }
    _registry.emplace_back(name, controller);
}

BQGenericSpawnerProtocol* BQMegaGenericSpawnerController::getController(const std::string& name) const
{
    for (const auto& entry : _registry) {
        if (entry.first == name) return entry.second;
    }
    return nullptr;
}

void BQMegaGenericSpawnerController::addSkill(BQSkill* skill)
{
    // The cast gives null for a null skill as well, which is why the log line tests the pointer.
    // Later code relies on this check when it casts the stored skills without testing the result.
    if (dynamic_cast<BQSpawnerSkillProtocol*>(skill) == nullptr) {
        engine::log("ERROR: BQMegaGenericSpawnerController: skill %s is no spawner skill",
                    skill != nullptr ? skill->getKey().c_str() : "(none)");
        return;
    }
    _skills.pushBack(skill);
}

void BQMegaGenericSpawnerController::onNextWave()
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    const int wave = scene != nullptr ? scene->getCurrentWaveNumber() : 0;
    // Wave 3 triggers "wave3"; without a scene the name is "wave0".
    triggerEvent("wave" + BQUtils::toString(wave), true);
}

void BQMegaGenericSpawnerController::triggerEvent(const std::string& name, bool stopFirst)
{
    const Value& events = BQUtils::getValue(_settings, "events");
    if (events.getType() != Value::Type::MAP) {
        engine::log("ERROR: BQMegaGenericSpawnerController: no events for %s", name.c_str());
        return;
    }
    const Value& event = BQUtils::getValue(events.asValueMap(), name);
    // This return comes before stopAll(), so a name without an event list leaves earlier entries
    // and queued spawns running even when stopFirst is set.
    if (event.getType() != Value::Type::VECTOR) return;
    const ValueVector entries = event.asValueVector();
    if (stopFirst) stopAll();
    for (const Value& element : entries) {
        if (element.getType() != Value::Type::MAP) continue;
        const ValueMap entry = element.asValueMap();
        // The entry is captured by value because the callback runs after this loop has ended. As
        // an action of this node, it can be cancelled by stopAll() during its delay.
        runAction(BQUtils::delayedCallback([this, entry] { handleEventEntry(entry); },
                                           BQUtils::getValue(entry, "delay").asFloat()));
    }
}

void BQMegaGenericSpawnerController::handleEventEntry(const ValueMap& entry)
{
    const std::string group = BQUtils::getValue(entry, "group").asString();
    const Value& names = BQUtils::getValue(mapOf(_settings, "groups"), group);
    if (names.getType() != Value::Type::VECTOR) {
        engine::log("ERROR: BQMegaGenericSpawnerController: no group %s", group.c_str());
        return;
    }
    BQCommonObject* object = nullptr;
    if (BQUtils::hasValue(entry, "object")) {
        const int index = entry.at("object").asInt();
        // An index out of range and an empty slot both leave the object null, and the entry is
        // then given up. An entry that names no object goes on without one.
        if (index >= 0 && index < static_cast<int>(_objects.size())) object = _objects[index];
        if (object == nullptr) {
            engine::log("ERROR: BQMegaGenericSpawnerController: no object %d for group %s", index, group.c_str());
            return;
        }
    }
    const ValueMap batch = mapOf(entry, "config");
    const std::string skillKey = BQUtils::getValue(entry, "key_skill").asString();
    const bool toSkills = BQUtils::hasValue(entry, "key_skill");
    for (const Value& element : names.asValueVector()) {
        BQGenericSpawnerProtocol* controller = getController(element.asString());
        if (controller == nullptr) continue;
        // Played once for each registered controller of the group. The returned time delays that
        // controller's batch, and is 0 when there is no object.
        const float actionTime = object != nullptr ? object->playOnce(mapOf(entry, "object_config")) : 0.0f;
        if (toSkills) {
            const auto held = hold(controller);
            // The loop runs over a copy because it erases from _skills on the way.
            const engine::Vector<BQSkill*> skills = _skills;
            for (BQSkill* skill : skills) {
                // The skill of a unit that left the level has no owner to act: it is let go.
                if (!skill->isInPlay()) {
                    _skills.eraseObject(skill);
                    continue;
                }
                // Nor has a dead one, whose corpse would stand up to perform the spawn: it is passed over (and let
                // go once its body leaves; one brought back to life performs again).
                const auto* owner = dynamic_cast<const BQUnit*>(skill->getOwner());
                if (owner != nullptr && owner->isDead()) continue;
                auto* spawnerSkill = dynamic_cast<BQSpawnerSkillProtocol*>(skill);
                if (spawnerSkill->getSpawnerKey() != skillKey) continue;
                spawnerSkill->setSpawnTrigger([held](ValueMap spawns) { held->addSpawns(std::move(spawns)); }, batch);
            }
            // Skills are served once per entry, with the first name in the group that has a
            // controller. For a group of "a" and "b" where only "b" is registered, the spawns go
            // to "b".
            return;
        }
        // An entry without a "config" can still play its object, since that happened above; there
        // is just nothing to hand over.
        if (batch.empty()) continue;
        const auto held = hold(controller);
        runAction(BQUtils::delayedCallback([held, batch] { held->addSpawns(batch); }, actionTime));
    }
}

void BQMegaGenericSpawnerController::stopAll()
{
    // Cancels entries still in their delay and batches still waiting for an object's opening.
    // Clearing the queues alone would let those add spawns afterwards.
    stopAllActions();
    for (const auto& entry : _registry) entry.second->clearSpawns();
}
