/*
 * Places a row of houses at init and uses them up in order, one for each summoning. Starting the
 * skill plays the boss's animation and the effect for the house that is next, and a delayed
 * callback then plays that house and spawns its golem. The settings list and the vector of houses
 * share one index, _nextHouse, which moves on only when the golem is due, so effect and golem
 * belong to the same entry. After each run the skill puts itself to sleep.
 */
#include "game/skills/bosses/BQSkillUnitVovazaGolemSpawner.h"

#include "engine/foundation/Log.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameObject.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/objects/BQCOGolemHouse.h"
#include "game/objects/BQCommonObjectFactory.h"
#include "game/skills/BQSkillTrace.h"

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

Vec2 pointOf(const ValueMap& map, const char* key)
{
    return BQUtils::getVec2(BQUtils::getValue(map, key).asValueMap());
}

} // namespace

BQSkillUnitVovazaGolemSpawner::~BQSkillUnitVovazaGolemSpawner()
{
    // Entries may be null; the others hold the reference taken in createHouses().
    for (BQCOGolemHouse* house : _houses) {
        if (house != nullptr) house->release();
    }
}

bool BQSkillUnitVovazaGolemSpawner::init(BQGameObject* owner, ValueMap settings)
{
    if (!BQSkillUnitAnimation::init(owner, std::move(settings))) return false;
    _nextHouse = 0;
    createHouses();
    _hiddenLayers = engine::ValueVector{Value(20), Value(21), Value(22), Value(23)};
    return true;
}

void BQSkillUnitVovazaGolemSpawner::createHouses()
{
    for (const Value& entry : BQUtils::getValue(_settings, "houses").asValueVector()) {
        // The conditional yields a temporary map, so "deco" is copied out of it before the
        // statement ends; a reference into it would dangle.
        const ValueMap deco = BQUtils::getValue(entry.getType() == Value::Type::MAP ? entry.asValueMap() : ValueMap(),
                                                "deco").asValueMap();
        BQCommonObject* object = BQCommonObjectFactory::getInstance()->create(deco, pointOf(deco, "position"), nullptr,
                                                                              nullptr);
        engine::Node* layer = BQUtils::getGameplayLayer(BQUtils::getValue(deco, "layer").asString());
        if (object != nullptr && layer != nullptr) layer->addChild(object, 0);
        auto* house = dynamic_cast<BQCOGolemHouse*>(object);
        if (house != nullptr) house->retain();
        // Pushed even when null, so that _houses[i] still belongs to entry i of "houses". Skipping
        // a failed entry would make later golems come out of the wrong house.
        _houses.push_back(house);
    }
}

void BQSkillUnitVovazaGolemSpawner::start()
{
    if (_owner != nullptr) _owner->setLayersVisible(_hiddenLayers, false);
    BQSkillUnitAnimation::start();
    if (_owner == nullptr) return;
    const engine::ValueVector& houses = BQUtils::getValue(_settings, "houses").asValueVector();
    // Checked after the animation has started: with three houses, a fourth summoning still shows
    // the boss's gesture but brings neither effect nor golem.
    if (_nextHouse >= static_cast<int>(houses.size())) {
        engine::log("ERROR: skill %s: all %zu golem houses are used up; no golem comes", getId().c_str(), houses.size());
        return;
    }
    const ValueMap& spawn = BQUtils::getValue(houses[static_cast<std::size_t>(_nextHouse)].asValueMap(), "spawn").asValueMap();
    const ValueMap& fx = BQUtils::getValue(_settings, "fx").asValueMap();
    if (!fx.empty()) {
        // The effect is set relative to the golem, not to the house: a golem at (300, 200) with an
        // "offset" of (0, 20) gives an effect at (300, 220).
        BQCommonObject* effect = BQCommonObjectFactory::getInstance()->create(
            fx, pointOf(spawn, "position") + pointOf(fx, "offset"), nullptr, nullptr);
        engine::Node* top = BQUtils::getGameplayLayer("top");
        if (effect != nullptr && top != nullptr) top->addChild(effect);
    }
    // On the boss's own node: the golem comes even when the summoning ends first.
    if (engine::Node* node = _owner->getScheduleNode()) {
        node->runAction(BQUtils::delayedCallback(bindCallback([this] { spawnGolem(); }), kGolemDelay));
    }
}

void BQSkillUnitVovazaGolemSpawner::spawnGolem()
{
    const engine::ValueVector& houses = BQUtils::getValue(_settings, "houses").asValueVector();
    // Tested again because the index may have moved on in the 3.5 s since start().
    if (_nextHouse >= static_cast<int>(houses.size())) return;
    const std::size_t index = static_cast<std::size_t>(_nextHouse);
    // Advanced before the checks below, so an entry without "type" or "position" is used up as
    // well and the next summoning goes on to the following house.
    ++_nextHouse;
    // A null house only loses its own animation; the golem still comes from the settings.
    if (index < _houses.size() && _houses[index] != nullptr) _houses[index]->playOnce(ValueMap());
    const ValueMap& spawn = BQUtils::getValue(houses[index].asValueMap(), "spawn").asValueMap();
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (!BQUtils::hasValue(spawn, "type") || !BQUtils::hasValue(spawn, "position")) {
        engine::log("ERROR: skill %s: golem house %zu has no golem \"type\" or \"position\"", getId().c_str(), index);
        return;
    }
    if (scene == nullptr) return;
    BQUnit* golem = scene->spawnUnitAtPosition(
        spawn.at("type").asString(), BQUtils::getValue(spawn, "path").asInt(), BQUtils::getValue(spawn, "subpath").asInt(),
        BQUtils::getValue(spawn, "node").asInt(), BQUtils::getValue(spawn, "army_type").asInt(), pointOf(spawn, "position"),
        BQUtils::getValue(spawn, "walk_direction").asInt());
    if (golem == nullptr) return;
    if (BQUtils::getValue(spawn, "flip_x").asBool()) golem->flipX(true);
    BQSkillTrace::recordOn(this, "golem", golem);
}

void BQSkillUnitVovazaGolemSpawner::finish()
{
    // The base finish goes first, then the skill is put to sleep, so one waking gives one
    // summoning.
    BQSkillUnitAnimation::finish();
    setDummy(true);
}
