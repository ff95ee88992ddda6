/*
 * Drives a chain of animations on the owner in which each callback starts the next stage: start,
 * playLoop as often as needed, endLoops, finish. Beside each loop animation a delayed call runs
 * execAction, which does the actual work on the units. Settings are read in two places: init takes
 * what does not depend on the level, loadLevelData what does. The loop counter and the animation
 * index are shared by the stages and reset in start, so every run begins with the first loop
 * animation.
 */
#include "game/skills/heroes/BQSkillHeroJigouEarthshake.h"

#include "engine/foundation/Log.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "engine/foundation/Vector.h"
#include "game/app/BQArmy.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQShake.h"
#include "game/gameplay/BQTarget.h"
#include "game/modifiers/BQModifierFactory.h"
#include "game/skills/BQSkillTrace.h"

#include <algorithm>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;

bool BQSkillHeroJigouEarthshake::init(BQGameObject* owner, ValueMap settings)
{
    if (!BQSkill::init(owner, std::move(settings))) return false;
    const Value& sound = BQUtils::getValue(_settings, "sound_loop");
    // Anything but a map leaves an empty sound map, so playLoop can pass it on without a check of
    // its own.
    _loopSound = sound.getType() == Value::Type::MAP ? sound.asValueMap() : ValueMap();
    const Value& area = BQUtils::getValue(_settings, "area_damage");
    if (area.getType() == Value::Type::MAP) {
        _damageType = BQUtils::getValue(area.asValueMap(), "damage_type").asInt();
        _armorPenetration = BQUtils::getValue(area.asValueMap(), "ignore_armor_points").asInt();
    }
    return true;
}

void BQSkillHeroJigouEarthshake::loadLevelData()
{
    BQSkill::loadLevelData();
    _loops = BQUtils::getIntForLevel(_level, BQUtils::getValue(_settings, "loops"));
    const Value& area = BQUtils::getValue(_settings, "area_damage");
    if (area.getType() != Value::Type::MAP) return;
    const ValueMap& damage = area.asValueMap();
    // A single "damage" wins over the pair and makes both ends equal: 40 gives 40 to 40, and
    // "damage_min" and "damage_max" are then not read.
    if (BQUtils::hasValue(damage, "damage")) {
        _damageMin = _damageMax = BQUtils::getIntForLevel(_level, BQUtils::getValue(damage, "damage"));
    } else {
        _damageMin = BQUtils::getIntForLevel(_level, BQUtils::getValue(damage, "damage_min"));
        _damageMax = BQUtils::getIntForLevel(_level, BQUtils::getValue(damage, "damage_max"));
    }
}

bool BQSkillHeroJigouEarthshake::acceptsModifier(BQUnit* unit) const
{
    const Value& modifier = BQUtils::getValue(_settings, "modifier");
    if (modifier.getType() == Value::Type::MAP) {
        return unit->acceptsModifier(BQUtils::getValue(modifier.asValueMap(), "id").asString());
    }
    if (modifier.getType() != Value::Type::VECTOR) return false;
    // One accepted id is enough for a list; entries that are not maps are skipped, and an empty
    // list accepts no unit.
    for (const Value& entry : modifier.asValueVector()) {
        if (entry.getType() != Value::Type::MAP) continue;
        if (unit->acceptsModifier(BQUtils::getValue(entry.asValueMap(), "id").asString())) return true;
    }
    return false;
}

bool BQSkillHeroJigouEarthshake::isValidTarget(BQUnit* unit)
{
    if (!BQSkill::isValidTarget(unit) || !acceptsModifier(unit)) return false;
    // Without a "range" setting distance does not matter, and any unit that passed the checks
    // above is valid.
    if (!BQUtils::hasValue(_settings, "range")) return true;
    return unit->getFloorPosition().distance(_owner->getFloorPosition()) <= static_cast<float>(getRange());
}

bool BQSkillHeroJigouEarthshake::canExecute()
{
    return BQSkill::canExecute() && findTargets();
}

void BQSkillHeroJigouEarthshake::faceFirstTarget()
{
    if (!_flipTowardTarget || _owner == nullptr) return;
    // A fixed target goes before the found ones; with neither, the owner keeps its facing.
    BQTarget* target = _fixedTarget != nullptr ? _fixedTarget : (_targets.empty() ? nullptr : _targets.front());
    if (target == nullptr) return;
    // A target at the very same x counts as being on the left and flips the owner.
    _owner->flipX(target->getHitPosition().x <= _owner->getEffectivePosition().x);
}

void BQSkillHeroJigouEarthshake::start()
{
    BQSkill::start();
    if (_owner == nullptr) return;
    _loopCounter = 0;
    _animationIndex = 0;
    faceFirstTarget();
    const std::string startName = BQUtils::getValue(_settings, "animation_start").asString();
    if (startName.empty()) {
        playLoop();
        return;
    }
    // The first loop waits for the end of the start animation; with no name set, playLoop was
    // called directly above.
    _owner->runAction(BQUtils::sequenceWithCallback(createOwnerAnimate(startName), bindCallback([this] { playLoop(); })));
}

std::string BQSkillHeroJigouEarthshake::loopAnimation(float& actionTime)
{
    const Value& names = BQUtils::getValue(_settings, "animation_loop");
    const Value& times = BQUtils::getValue(_settings, "action_time");
    if (names.getType() != Value::Type::VECTOR) {
        // A single animation name has no index to pick a time with, so a list of times gives 0 and
        // the hit comes at the start of the loop.
        actionTime = times.getType() == Value::Type::VECTOR ? 0.0f : times.asFloat();
        return names.asString();
    }
    const ValueVector& list = names.asValueVector();
    if (list.empty()) return std::string();
    // The index wraps round the list: with three names the loops use 0, 1, 2, 0 and so on, and the
    // next index is stored before this one is used.
    const int index = _animationIndex % static_cast<int>(list.size());
    _animationIndex = (index + 1) % static_cast<int>(list.size());
    if (times.getType() != Value::Type::VECTOR) {
        actionTime = times.asFloat();
    } else if (times.asValueVector().empty()) {
        actionTime = 0.0f;
    } else {
        const ValueVector& timeList = times.asValueVector();
        if (index >= static_cast<int>(timeList.size())) {
            engine::log("ERROR: %s: no action time for loop animation %d, the last one serves", getId().c_str(), index);
        }
        // Clamped to the last time: with three names and two times, indexes 0, 1 and 2 take times
        // 0, 1 and 1, the last with a log line. The list is known not to be empty here, so size
        // minus one cannot wrap.
        actionTime = timeList[std::min<size_t>(static_cast<size_t>(index), timeList.size() - 1)].asFloat();
    }
    return list[static_cast<size_t>(index)].asString();
}

void BQSkillHeroJigouEarthshake::playLoop()
{
    if (_owner == nullptr) return;
    float actionTime = 0.0f;
    const std::string name = loopAnimation(actionTime);
    BQSkillTrace::record(this, ("loop " + name).c_str());
    playSounds(_loopSound);
    engine::Vector<engine::FiniteTimeAction*> steps;
    steps.pushBack(createOwnerAnimate(name));
    // The pause follows every loop, the last one included, so it also holds back the end
    // animation.
    if (BQUtils::hasValue(_settings, "delay_between_loops")) {
        steps.pushBack(engine::DelayTime::create(BQUtils::getValue(_settings, "delay_between_loops").asFloat()));
    }
    // Counted before the comparison: with 3 loops the counter reads 1 and 2 and plays on, then 3
    // and ends. A loop count of 0 or less still plays one loop.
    ++_loopCounter;
    if (_loopCounter < _loops) {
        steps.pushBack(engine::CallFunc::create(bindCallback([this] { playLoop(); })));
    } else {
        steps.pushBack(engine::CallFunc::create(bindCallback([this] { endLoops(); })));
    }
    // The hit runs beside the animation, not after it, so the action time is measured from the
    // start of this loop.
    _owner->runAction(engine::Spawn::createWithTwoActions(
        engine::Sequence::create(steps), BQUtils::delayedCallback(bindCallback([this] { execAction(); }), actionTime)));
}

void BQSkillHeroJigouEarthshake::endLoops()
{
    if (_owner == nullptr) return;
    const std::string endName = BQUtils::getValue(_settings, "animation_end").asString();
    if (endName.empty()) {
        finish();
        return;
    }
    _owner->runAction(BQUtils::sequenceWithCallback(createOwnerAnimate(endName), bindCallback([this] { finish(); })));
}

void BQSkillHeroJigouEarthshake::execAction()
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene == nullptr || _owner == nullptr) return;
    const Value& modifier = BQUtils::getValue(_settings, "modifier");
    const bool hasDamage = BQUtils::hasValue(_settings, "area_damage");
    const float multiplier = _owner->getDamageMultiplier();
    const int army = BQGameplayScene::getTargetArmy(_owner->getArmyType(), _targetArmy);
    const int maxUnits = BQUtils::getValue(_settings, "max_units").asInt();
    scene->findUnitsAndRunMethod(
        army, maxUnits,
        [this, &modifier, hasDamage, multiplier](BQUnit* unit) {
            // Checked again for each hit, because units may have moved or changed since the skill
            // was started.
            if (!isValidTarget(unit)) return false;
            // The skill and the unit are both held while the modifier and the damage are applied,
            // as either call may lead to a death that drops other references. The two releases
            // below must stay paired with these, with no return between them.
            retain();
            unit->retain();
            if (modifier.getType() != Value::Type::NONE) {
                BQModifierFactory::getInstance()->applyModifiers(unit, modifier, _level, false, BQArmy::kNoSource);
            }
            if (hasDamage) {
                // Rolled anew for each unit, while the multiplier was read once for the whole hit.
                // The cast drops the fraction: a roll of 10 at 1.25 gives 12.
                const int damage = static_cast<int>(
                    static_cast<float>(BQUtils::randomInt(_damageMin, _damageMax)) * multiplier);
                unit->receiveDamage(damage, _damageType, _armorPenetration, nullptr);
            }
            BQSkillTrace::recordOn(this, "shake", unit);
            unit->release();
            release();
            return true;
        },
        nullptr);
    // Shake and objects do not depend on the units: they come even when the hit reached nobody.
    if (BQUtils::getValue(_settings, "shake").asBool()) {
        if (BQShake* shake = BQShake::create(kShakeDuration, kShakeStrength, 0.0f)) scene->runAction(shake);
    }
    BQUtils::spawnCommonObjects(BQUtils::getValue(_settings, "objects"), _level, _owner->getPosition(),
                                _owner->isFlippedX());
}
