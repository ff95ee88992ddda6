// BQModifier: settings and level, stepping, ending and removal, the death effects and the icy tint.
#include "game/modifiers/BQModifier.h"

#include "engine/foundation/Log.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/renderer/GLProgramState.h"
#include "game/app/BQGameAssets.h"
#include "game/app/BQGameSettings.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQTower.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameObject.h"
#include "game/gameplay/BQGameplayScene.h"

#include <algorithm>

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

const char* const kFreezeShader = "bqShaderFreeze";
const char* const kFreezeUniform = "freezeMixAmount";
constexpr float kMaxIcyTintMix = 0.65f;
constexpr float kIcyTintMixPerSecond = 1.5f;

// "damage" or, without it, "damage_min" and "damage_max", each the int for the level.
void resolveDamageForLevel(ValueMap& damage, int level)
{
    // A plain "damage" wins: the min and max keys are then left unresolved, which fits
    // runDeathEffects, since it reads "damage" for both ends in that case.
    if (BQUtils::hasValue(damage, "damage")) {
        damage["damage"] = Value(BQUtils::getIntForLevel(level, damage["damage"]));
        return;
    }
    for (const char* key : {"damage_min", "damage_max"}) {
        if (BQUtils::hasValue(damage, key)) damage[key] = Value(BQUtils::getIntForLevel(level, damage[key]));
    }
}

} // namespace

BQModifier::~BQModifier() = default;

bool BQModifier::init(BQGameObject* target, ValueMap settings)
{
    // Copied before the move below. loadLevelData takes its level values from this untouched copy,
    // so a later setLevel can resolve them again although _settings by then holds only the numbers
    // of one level.
    _pristineSettings = settings;
    _settings = std::move(settings);
    _target = target;
    // For any other kind of target the casts give null, and the rest of the class tests _unit and
    // _tower to learn what it stands on.
    _unit = dynamic_cast<BQUnit*>(target);
    _tower = dynamic_cast<BQTower*>(target);
    _halted = BQUtils::getValue(_settings, "dummy").asBool();
    // Needs both copies of the settings in place, because it resolves from the pristine one into
    // the working one.
    setLevel(BQUtils::getInt(_settings, "level", 1));
    // Its own pictures (a polymorph's new figure) come with it on a level whose groups lack them.
    const std::string assets = BQUtils::getValue(_settings, "assets_group").asString();
    if (!assets.empty()) loadLevelAssetGroupInPlay(assets);
    createEffects();
    if (_unit != nullptr && _unit->isEffectsHidden()) {
        for (engine::Node* node : _effectNodes) node->setVisible(false);
    }
    return true;
}

void BQModifier::setLevel(int level)
{
    _level = level;
    // Must come before resetDuration, which reads the duration this call writes into _settings.
    loadLevelData(level);
    resetDuration();
}

void BQModifier::loadLevelData(int level)
{
    const Value& duration = BQUtils::getValue(_pristineSettings, "duration");
    // The 0 stored for a missing duration works as "no limit" because step counts down only from a
    // time other than 0.
    _settings["duration"] = Value(duration.getType() == Value::Type::NONE ? 0.0f : BQUtils::getFloatForLevel(level, duration));
    const Value& onDeath = BQUtils::getValue(_pristineSettings, "on_unit_death");
    if (onDeath.getType() != Value::Type::MAP) return;
    const Value& areaDamage = BQUtils::getValue(onDeath.asValueMap(), "area_damage");
    if (areaDamage.getType() != Value::Type::MAP) return;
    ValueMap damage = areaDamage.asValueMap();
    resolveDamageForLevel(damage, level);
    // Starts from the working map so that the other death actions stay; just its "area_damage" is
    // replaced by the freshly resolved one.
    ValueMap working = BQUtils::getValue(_settings, "on_unit_death").asValueMap();
    working["area_damage"] = Value(damage);
    _settings["on_unit_death"] = Value(working);
}

void BQModifier::resetDuration()
{
    _remainingTime = BQUtils::getValue(_settings, "duration").asFloat();
}

void BQModifier::step(float dt)
{
    // The walk over the target's list runs on a copy: a modifier removed earlier in it is passed over.
    if (_removed) return;
    // Stands before the halted test, so the effects still follow a moving target while an end
    // sequence plays.
    if (_tower == nullptr) moveEffects();
    if (_halted) return;
    _lastStepTime = dt;
    // With 0.05 s left, a step of 0.1 s gives -0.05 and the modifier ends on this step. A time
    // that lands exactly on 0 must end here too, since the next step would take 0 for no limit.
    if (_remainingTime != 0.0f && _countsDown) {
        _remainingTime -= dt;
        if (_remainingTime <= 0.0f) {
            customRemove();
            return;
        }
    }
    update();
}

void BQModifier::customRemove()
{
    // Both flags count: while an end sequence plays the modifier is not removed yet, and a second
    // call would start the end effects over again.
    if (_removed || _ending) return;
    _ending = true;
    if (_effectNodes.empty()) {
        remove();
        return;
    }
    // This sets _halted when it finds a node with an end sequence, whose last action then calls
    // remove. If the flag is still false afterwards, no node had one and the removal follows at
    // once.
    playEndEffects();
    // Halted, it goes at the end of its first end sequence, or stays when it was halted before (a dummy).
    if (!_halted) remove();
}

void BQModifier::remove()
{
    if (_removed) return;
    // Set before any other work, so a call that comes back here during the removal returns at
    // once.
    _removed = true;
    // The target's list may hold the last reference, and kinds go on after calling this: the modifier
    // lives on to the end of the frame.
    retain();
    autorelease();
    // Depends on the unit being dead at this moment: a modifier that merely runs out on a living
    // unit triggers none of the death actions.
    if (_unit != nullptr && _unit->isDead()) runDeathEffects();
    removeEffects();
    stopLoopSound();
    if (_target != nullptr) _target->removeModifier(this);
}

// --- Death effects ---

void BQModifier::runDeathEffects()
{
    const Value& onDeath = BQUtils::getValue(_settings, "on_unit_death");
    if (_unit == nullptr || onDeath.getType() != Value::Type::MAP) return;
    const ValueMap& actions = onDeath.asValueMap();
    // Works both ways: an absent or false "unit_hide" shows the unit.
    _unit->setVisible(!BQUtils::getValue(actions, "unit_hide").asBool());
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    // The explosion and the damage effect are drawn at the feet, while the area damage below is
    // centred on the unit's position.
    const Vec2 feet = _unit->getPosition() + _unit->getFootPosition();
    if (BQUtils::getValue(actions, "unit_explode").asBool() && scene != nullptr) {
        const ValueMap effect = _unit->getFxConfig("fx_unit_explode");
        if (!effect.empty()) scene->addCommonObject(effect, feet);
    }
    const Value& area = BQUtils::getValue(actions, "area_damage");
    if (area.getType() == Value::Type::MAP && scene != nullptr) {
        const ValueMap& damage = area.asValueMap();
        // loadLevelData has already turned these into plain ints. A single "damage" of 30 gives
        // the range 30 to 30; without it the range runs from "damage_min" to "damage_max".
        const bool single = BQUtils::hasValue(damage, "damage");
        const int damageMin = BQUtils::getValue(damage, single ? "damage" : "damage_min").asInt();
        const int damageMax = BQUtils::getValue(damage, single ? "damage" : "damage_max").asInt();
        scene->doAreaDamage(_unit->getPosition(), BQUtils::getValue(damage, "range").asInt(), damageMin, damageMax,
                            BQUtils::getValue(damage, "damage_type").asInt(),
                            BQUtils::getValue(damage, "army_type").asInt(), false, Value(),
                            BQUtils::getValue(damage, "max_units").asInt(), 0, nullptr, true, nullptr, _level);
        const Value& fx = BQUtils::getValue(damage, "fx");
        if (fx.getType() == Value::Type::MAP) {
            ValueMap config = fx.asValueMap();
            scene->addCommonObject(BQGameSettings::getInstance()->resolveCommonSettings(config, _level), feet);
        }
    }
    const Value& spawn = BQUtils::getValue(actions, "spawn");
    if (spawn.getType() == Value::Type::MAP) spawnOnDeath(spawn.asValueMap());
}

void BQModifier::spawnOnDeath(const ValueMap& spawn)
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene == nullptr) return;
    const bqDataPath place = _unit->getDataPath(false, 0);
    // Both branches below need a real path node, so one negative index is enough to give up.
    if (place.pathIndex < 0 || place.subPathIndex < 0 || place.nodeIndex < 0) {
        engine::log("ERROR: BQModifier %s: the dead unit stands on no path, nothing spawned", getId().c_str());
        return;
    }
    // A unit starts at the dead unit's path node, in its army and with its walking direction;
    // anything else becomes a common object at that node's position.
    if (BQUtils::getValue(spawn, "is_unit").asBool()) {
        scene->spawnUnitOnPath(BQPathSpawn(BQUtils::getValue(spawn, "type").asString(), place.pathIndex,
                place.subPathIndex, place.nodeIndex).inArmy(_unit->getArmyType()).walking(_unit->getWalkDirection()));
        return;
    }
    ValueMap config = spawn;
    scene->addCommonObject(BQGameSettings::getInstance()->resolveCommonSettings(config, _level),
                           scene->getPathNodePosition(place.pathIndex, place.subPathIndex, place.nodeIndex));
}

// --- Icy tint ---

void BQModifier::applyIcyTint()
{
    // Keeps one modifier from counting twice, which would leave the object tinted after its single
    // release.
    if (_tinted || _target == nullptr) return;
    _tinted = true;
    // The count is shared by the tints on one object. Two modifiers take it from 0 to 1 to 2 and
    // only the first changes the program; the releases take it back to 1 and then 0, and only the
    // last restores the default.
    const int count = _target->getIcyTintCount();
    _target->setIcyTintCount(count + 1);
    // The object already draws with the freeze program of an earlier tint.
    if (count > 0) return;
    engine::GLProgram* program = engine::GLProgramCache::getInstance()->getGLProgram(kFreezeShader);
    if (program == nullptr) {
        // A state over no program would draw nothing at all.
        engine::log("ERROR: BQModifier %s: shader %s is not registered, no icy tint", getId().c_str(), kFreezeShader);
        return;
    }
    _target->setAnimationProgramState(engine::GLProgramState::create(program));
}

void BQModifier::setIcyTintMix(float mix)
{
    // A modifier that holds no tint leaves the uniform alone, as the program on the object may
    // belong to another modifier's tint.
    if (_tinted && _target != nullptr) _target->setAnimationUniformFloat(kFreezeUniform, mix);
}

float BQModifier::stepIcyTintMix(float mix)
{
    // A mix of 0.6 and a step of 0.1 s would give 0.75 and is held at 0.65. The caller keeps the
    // answer and passes it in again next time, since the mix is not stored here.
    const float stepped = std::min(kMaxIcyTintMix, mix + kIcyTintMixPerSecond * _lastStepTime);
    setIcyTintMix(stepped);
    return stepped;
}

void BQModifier::releaseIcyTint()
{
    if (!_tinted || _target == nullptr) return;
    _tinted = false;
    const int count = _target->getIcyTintCount() - 1;
    _target->setIcyTintCount(count);
    if (count > 0) return;
    _target->setAnimationProgramState(engine::GLProgramState::getOrCreateWithGLProgramName(
        engine::GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP));
}

bool BQModifier::leaveInfoPanel()
{
    if (_unit == nullptr || !_unit->isSelected()) return false;
    // Outside a level there is no selection to clear, but the unit is still told below.
    if (BQGameplayScene* scene = BQUtils::getGameplayScene()) scene->selectObject(nullptr);
    _unit->onDeselected();
    return true;
}

void BQModifier::removeOtherModifiers()
{
    if (_target == nullptr) return;
    const Value& spared = BQUtils::getValue(_settings, "modifiers_not_remove");
    engine::ValueVector ids = spared.getType() == Value::Type::VECTOR ? spared.asValueVector() : engine::ValueVector();
    // A polymorph on the unit is its way back to what it was: taken off, the change would last for ever.
    for (BQModifier* other : _target->getModifiers()) {
        // A polymorph is recognised by its key but spared by its id, because the list handed to
        // removeModifiersExcept holds ids.
        if (other != this && other->getKey() == "polymorph") ids.emplace_back(other->getId());
    }
    _target->removeModifiersExcept(ids, this);
}

bool BQModifier::acceptsUnitTarget(BQGameObject* target, const ValueMap& settings, const char* kind)
{
    // A null target fails the cast as well and is refused in the same way.
    if (dynamic_cast<BQUnit*>(target) != nullptr) return true;
    engine::log("ERROR: %s: %s works on units only, not applied", kind, BQUtils::getValue(settings, "key").asString().c_str());
    return false;
}

std::string BQModifier::getId() const
{
    return BQUtils::getValue(_settings, "id").asString();
}

std::string BQModifier::getKey() const
{
    return BQUtils::getValue(_settings, "key").asString();
}
