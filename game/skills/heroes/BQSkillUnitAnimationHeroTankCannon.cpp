/*
 * Runs a looping volley: the animation and its sounds follow the base's loop counter, and a row of
 * decals is laid once per execution. init copies the nested settings into fields, canExecute
 * counts units through _isValidTargetFunction, and the two action methods then read those fields.
 * Both action methods branch on _loopCount, which this code only reads. Work that must outlast the
 * volley runs on the owner's schedule node, or on the owner itself when there is none.
 */
#include "game/skills/heroes/BQSkillUnitAnimationHeroTankCannon.h"

#include "game/app/BQActionSoundFadeOut.h"
#include "game/app/BQGameSettings.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/skills/BQSkillTrace.h"

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

namespace {

// A missing key or a value of another type gives an empty map, so callers need no type check.
ValueMap mapOf(const ValueMap& settings, const char* key)
{
    const Value& value = BQUtils::getValue(settings, key);
    return value.getType() == Value::Type::MAP ? value.asValueMap() : ValueMap();
}

ValueVector listOf(const ValueMap& settings, const char* key)
{
    const Value& value = BQUtils::getValue(settings, key);
    return value.getType() == Value::Type::VECTOR ? value.asValueVector() : ValueVector();
}

} // namespace

bool BQSkillUnitAnimationHeroTankCannon::init(BQGameObject* owner, ValueMap settings)
{
    // The base goes first: the settings are moved into it, and the reads below use _settings.
    if (!BQSkillUnitAnimation::init(owner, std::move(settings))) return false;
    _minUnits = BQUtils::hasValue(_settings, "min_units") ? BQUtils::getValue(_settings, "min_units").asInt() : 1;
    _decal = mapOf(_settings, "decal");
    _decalPositions = listOf(_settings, "decals_positions");
    _decalPositionsFlipped = listOf(_settings, "decals_positions_flipped");
    _decalDelay = BQUtils::getValue(_settings, "delay_decals").asFloat();
    _loopSound = mapOf(_settings, "sound_loop");
    _endSound = mapOf(_settings, "sound_end");
    return true;
}

bool BQSkillUnitAnimationHeroTankCannon::canExecute()
{
    // Calls BQSkill's test directly, passing over the animation base, and adds its own unit count.
    if (!BQSkill::canExecute()) return false;
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene == nullptr || _owner == nullptr) return false;
    const int army = BQGameplayScene::getTargetArmy(_owner->getArmyType(), _targetArmy);
    return scene->hasUnits(army, _minUnits, _isValidTargetFunction);
}

bool BQSkillUnitAnimationHeroTankCannon::isValidTarget(BQUnit* unit)
{
    if (!BQSkillUnitAnimation::isValidTarget(unit)) return false;
    if (!BQUtils::hasValue(_settings, "range")) return true;
    const float range = BQUtils::getFloatForLevel(_level, BQUtils::getValue(_settings, "range"));
    // The limit is inclusive: with a range of 200, a unit exactly 200 away still qualifies.
    return unit->getFloorPosition().distance(_owner->getFloorPosition()) <= range;
}

void BQSkillUnitAnimationHeroTankCannon::playActionAnimation()
{
    BQSkillUnitAnimation::playActionAnimation();
    if (_owner == nullptr) return;
    if (_loopCount == 1) {
        playSound(_loopSound);
        return;
    }
    if (_loopCount != _loopTime) return;
    const float fade = BQUtils::getValue(_endSound, "delay").asFloat();
    // On the schedule node: the owner's own actions stop with the skill, and the loop sound must still end.
    engine::Node* node = _owner->getScheduleNode() != nullptr ? _owner->getScheduleNode() : _owner;
    if (BQActionSoundFadeOut* fadeOut = BQActionSoundFadeOut::create(getSoundId(), fade)) {
        node->runAction(BQUtils::sequenceWithCallback(fadeOut, bindCallback([this] { stopLoopingSound(); })));
    }
    playSounds(_endSound);
}

void BQSkillUnitAnimationHeroTankCannon::execAction()
{
    // Later loops stop here, so experience and decals come once however many loops are played.
    if (_owner == nullptr || _loopCount > 1) return;
    grantExperience();
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene == nullptr) return;
    ValueMap decal = _decal;
    decal["level"] = Value(_level);
    decal = BQGameSettings::getInstance()->resolveCommonSettings(decal, _level);
    // Flipped owners use a separate list, not mirrored offsets, so a change to one row usually
    // needs the other changed too.
    const ValueVector& offsets = _owner->isFlippedX() ? _decalPositionsFlipped : _decalPositions;
    const Vec2 floor = _owner->getFloorPosition();
    BQSkillTrace::recordOn(this, "volley", nullptr);
    // The row goes on after a short volley has finished and the owner's actions were stopped.
    engine::Node* node = _owner->getScheduleNode() != nullptr ? _owner->getScheduleNode() : _owner;
    for (size_t k = 0; k < offsets.size(); ++k) {
        const ValueMap& offset = offsets[k].asValueMap();
        // With the floor at (100, 50) and an offset of (40, 10), the decal lands at (140, 65),
        // lift included.
        const Vec2 position = floor + Vec2(BQUtils::getValue(offset, "x").asFloat(),
                                           BQUtils::getValue(offset, "y").asFloat() + kDecalLift);
        // Settings and position are captured by value because the delayed calls outlive this
        // method; the scene is fetched again for the same reason.
        auto lay = bindCallback([decal, position] {
            if (BQGameplayScene* current = BQUtils::getGameplayScene()) current->addCommonObject(decal, position);
        });
        if (k == 0) {
            lay();
        } else {
            // Delays count from the first decal: at 0.2 s apart, the third (k = 2) waits 0.4 s.
            node->runAction(BQUtils::delayedCallback(lay, static_cast<float>(k) * _decalDelay));
        }
    }
}
