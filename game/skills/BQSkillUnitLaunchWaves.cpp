/*
 * Launches named spawner events, with the type of "spawns" choosing the form: a map is keyed by
 * path node, a list gives a random pick, and no value at all means time tiers. canExecute decides
 * when a launch is due, and execAction decides which names go out. The node map is used up as it
 * fires, so _spawnPlan is changing state and not just a setting, while _elapsedTime selects the
 * tier.
 */
#include "game/skills/BQSkillUnitLaunchWaves.h"

#include "engine/foundation/Log.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameObject.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/skills/BQSkillTrace.h"

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;

bool BQSkillUnitLaunchWaves::init(BQGameObject* owner, ValueMap settings)
{
    if (!BQSkill::init(owner, std::move(settings))) return false;
    _spawnPlan = BQUtils::getValue(_settings, "spawns");
    _elapsedTime = 0.0f;
    _stopOldCycles = BQUtils::getValue(_settings, "stop_old_cycles").asBool();
    // Without "level_tiers" the list is read once here. With it the list belongs to loadLevelData,
    // which the base init may already have run, so it must not be overwritten.
    if (!BQUtils::getValue(_settings, "level_tiers").asBool()) {
        _tierList = BQUtils::getValue(_settings, "tiers").asValueVector();
    }
    return true;
}

void BQSkillUnitLaunchWaves::loadLevelData()
{
    BQSkill::loadLevelData();
    if (BQUtils::getValue(_settings, "level_tiers").asBool()) {
        _tierList = BQUtils::getVectorForLevel(_level, BQUtils::getValue(_settings, "tiers"));
    }
}

void BQSkillUnitLaunchWaves::update(float dt)
{
    _elapsedTime += dt;
    BQSkill::update(dt);
}

std::string BQSkillUnitLaunchWaves::nextNodeKey() const
{
    return _ownerUnit != nullptr ? BQUtils::toString(_ownerUnit->getNodeIndex()) : std::string();
}

// This check can itself launch: a node map without "animation" runs execAction here and returns
// false, so start is not needed. Node maps ignore the cooldown, which only the other two forms
// wait for.
bool BQSkillUnitLaunchWaves::canExecute()
{
    if (_spawnPlan.getType() == Value::Type::MAP) {
        if (!BQUtils::hasValue(_spawnPlan.asValueMap(), nextNodeKey())) return false;
        if (BQUtils::hasValue(_settings, "animation")) return true;
        execAction();
        return false;
    }
    return _remainingCooldown < 0.0f || _cooldownOverride;
}

void BQSkillUnitLaunchWaves::start()
{
    if (_owner == nullptr) return;
    BQSkill::start();
    if (!BQUtils::hasValue(_settings, "animation")) {
        act();
        finish();
        return;
    }
    _owner->runAction(BQUtils::spawnWithDelayedCallback(
        createOwnerAnimate(BQUtils::getValue(_settings, "animation").asString()), bindCallback([this] { finish(); }),
        bindCallback([this] { act(); }), BQUtils::getValue(_settings, "action_time").asFloat()));
}

void BQSkillUnitLaunchWaves::execAction()
{
    if (_spawnPlan.getType() == Value::Type::NONE) {
        launchFromTiers();
        return;
    }
    if (_spawnPlan.getType() == Value::Type::MAP) {
        ValueMap plan = _spawnPlan.asValueMap();
        const std::string key = nextNodeKey();
        const Value& wave = BQUtils::getValue(BQUtils::getValue(plan, key).asValueMap(), "wave");
        if (wave.getType() == Value::Type::VECTOR) {
            for (const Value& name : wave.asValueVector()) launch(name.asString());
        } else if (wave.getType() == Value::Type::STRING) {
            launch(wave.asString());
        } else {
            engine::log("ERROR: BQSkillUnitLaunchWaves %s: nothing to launch at node %s", getId().c_str(), key.c_str());
        }
        // The entry is removed even when it held nothing to launch, so a node fires, or logs its
        // error, once. The erase must stay after the last use of wave, which is read from plan.
        plan.erase(key);
        _spawnPlan = Value(plan);
        return;
    }
    const ValueVector names = _spawnPlan.asValueVector();
    // An empty list would ask for a random index between 0 and -1.
    if (names.empty()) {
        engine::log("ERROR: BQSkillUnitLaunchWaves %s: an empty \"spawns\" list", getId().c_str());
        return;
    }
    launch(names[static_cast<std::size_t>(BQUtils::randomInt(0, static_cast<int>(names.size()) - 1))].asString());
}

// The first tier whose window holds the elapsed time wins, and a missing bound leaves that side
// open. The start is inclusive and the end exclusive: with windows 0 to 30 and 30 to 60, a time of
// exactly 30 takes the second. A matching tier without names ends the search, and no match
// launches nothing.
void BQSkillUnitLaunchWaves::launchFromTiers()
{
    for (const Value& element : _tierList) {
        const ValueMap& tier = element.asValueMap();
        const Value& from = BQUtils::getValue(tier, "time_init");
        const Value& to = BQUtils::getValue(tier, "time_end");
        if (from.getType() != Value::Type::NONE && from.asFloat() > _elapsedTime) continue;
        if (to.getType() != Value::Type::NONE && !(_elapsedTime < to.asFloat())) continue;
        const ValueVector names = BQUtils::getValue(tier, "spawns").asValueVector();
        if (names.empty()) {
            engine::log("ERROR: BQSkillUnitLaunchWaves %s: a tier with no \"spawns\"", getId().c_str());
            return;
        }
        launch(names[static_cast<std::size_t>(BQUtils::randomInt(0, static_cast<int>(names.size()) - 1))].asString());
        return;
    }
}

void BQSkillUnitLaunchWaves::launch(const std::string& name)
{
    BQSkillTrace::record(this, ("launch " + name).c_str());
    if (BQGameplayScene* scene = BQUtils::getGameplayScene()) scene->triggerSpawnerEvent(name, _stopOldCycles);
}
