/*
 * Casts a rain of strikes once and may follow it with a storm of single strikes. init runs the
 * common init, builds the rain with applyUpgrades and hands it to createEffect at the cast point.
 * With the storm upgrade active and a positive strike count, the same description cut to one
 * strike is stored, and stormTick repeats it on a timer. The flag _soulStormActive decides what
 * takes the controller off the level: the short removal timer when it is clear, the last storm
 * tick when it is set.
 */
#include "game/modifiers/powers/BQPowerControllerSoulImpact.h"

#include "engine/foundation/Log.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQGameUpgrades.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQTarget.h"
#include "game/objects/BQCommonObjectFactory.h"

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

// Gives an empty map for a missing or non-map entry, so nested lookups need no tests of their own.
// The reference points into the settings passed in or to the static map, so those settings must
// outlive it.
const ValueMap& mapOf(const ValueMap& settings, const char* key)
{
    static const ValueMap none;
    const Value& value = BQUtils::getValue(settings, key);
    return value.getType() == Value::Type::MAP ? value.asValueMap() : none;
}

bool active(int index)
{
    return BQGameUpgrades::getInstance()->isUpgradeActive(index);
}

} // namespace

ValueMap BQPowerControllerSoulImpact::applyUpgrades(const ValueMap& settings)
{
    ValueMap rain = mapOf(settings, "object");
    // Each change edits copies, so the maps of the settings stay as they were.
    if (active(kExtraImpacts)) {
        rain["max_effects"] = Value(BQUtils::getValue(mapOf(settings, "extra_impacts"), "max_effects").asInt());
    }
    if (active(kSoulShockwave)) {
        // Nested maps come out as copies, so an edit is written back from the inside out:
        // explosion into effect, then effect into rain. Without both steps the change is lost.
        ValueMap effect = mapOf(rain, "effect");
        ValueMap explosion = mapOf(effect, "explosion");
        explosion["modifiers"] = BQUtils::getValue(mapOf(settings, "soul_shockwaves"), "modifiers");
        effect["explosion"] = Value(explosion);
        rain["effect"] = Value(effect);
    }
    if (active(kCallOfTheDamned)) {
        const ValueMap& call = mapOf(settings, "call_damned");
        ValueMap effect = mapOf(rain, "effect");
        effect["proyectile"] = BQUtils::getValue(call, "proyectile");
        effect["max_spectres"] = Value(BQUtils::getValue(call, "max_spectres").asInt());
        effect["range"] = Value(BQUtils::getValue(call, "range").asInt());
        rain["effect"] = Value(effect);
    }
    // Must come after the call of the damned, which also writes max_spectres: with 3 there and 5
    // here, the rain ends up with 5.
    if (active(kExtraSpectres)) {
        ValueMap effect = mapOf(rain, "effect");
        effect["max_spectres"] = Value(BQUtils::getValue(mapOf(settings, "extra_spectres"), "max_spectres").asInt());
        rain["effect"] = Value(effect);
    }
    if (active(kFearOfTheDamned)) {
        // Must also follow the call of the damned, which replaces the whole projectile; a modifier
        // put in earlier would go with the old one.
        ValueMap effect = mapOf(rain, "effect");
        ValueMap projectile = mapOf(effect, "proyectile");
        projectile["modifier"] = BQUtils::getValue(mapOf(settings, "fear_damned"), "modifier");
        effect["proyectile"] = Value(projectile);
        rain["effect"] = Value(effect);
    }
    if (active(kSoulEchoes)) {
        const ValueMap& echoes = mapOf(settings, "soul_echoes");
        rain["chance_repeat"] = Value(BQUtils::getValue(echoes, "chance").asFloat());
        rain["chance_repeat_delay"] = Value(BQUtils::getValue(echoes, "delay").asFloat());
    }
    if (active(kFeastOfTheDamned)) {
        ValueMap effect = mapOf(rain, "effect");
        effect["cooldown_reduce"] = Value(BQUtils::getValue(mapOf(settings, "feast_damned"), "cooldown_reduce").asFloat());
        rain["effect"] = Value(effect);
    }
    return rain;
}

bool BQPowerControllerSoulImpact::init(ValueMap settings, Vec2 position, BQTarget* target, BQUnit* owner)
{
    if (!BQCommonObject::init(std::move(settings), position, target, owner)) return false;
    _soulStormActive = false;
    const ValueMap rain = applyUpgrades(_settings);
    if (active(kSoulStorm)) {
        const ValueMap& storm = mapOf(_settings, "soul_storm");
        _stormEffectsLeft = BQUtils::getValue(storm, "extra_effects").asInt();
        _stormDelay = BQUtils::getValue(storm, "delay").asFloat();
        // Without a strike to count down to, the storm would never end and the controller never leave.
        if (_stormEffectsLeft > 0) {
            // Copied after the upgrades, so each storm strike carries them too; max_effects alone
            // is forced to 1, even when the extra impacts had set it higher.
            _stormEffect = rain;
            _stormEffect["max_effects"] = Value(1);
            _soulStormActive = true;
            runAction(BQUtils::delayedCallback([this] { stormTick(); },
                                               BQUtils::getValue(storm, "init_delay").asFloat()));
        } else {
            engine::log("ERROR: BQPowerControllerSoulImpact: a soul storm of %d strikes: no storm", _stormEffectsLeft);
        }
    }
    createEffect(rain, getPosition());
    const Value& sound = BQUtils::getValue(_settings, "sound_release");
    if (sound.getType() == Value::Type::MAP) playSounds(sound.asValueMap());
    // The flag is tested when the delay is over, not now: a storm still counting keeps the
    // controller, whose own actions drive the later ticks.
    runAction(BQUtils::delayedCallback(
        [this] {
            if (!_soulStormActive) removeFromParentAndCleanup(true);
        },
        kRemovalDelay));
    return true;
}

void BQPowerControllerSoulImpact::createEffect(const ValueMap& description, const Vec2& position)
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    BQCommonObject* object = BQCommonObjectFactory::getInstance()->create(description, position, nullptr, nullptr);
    if (object == nullptr || scene == nullptr) {
        engine::log("ERROR: BQPowerControllerSoulImpact: no effect made");
        return;
    }
    scene->addToEntities(object, 0);
}

void BQPowerControllerSoulImpact::stormTick()
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene == nullptr) return;
    const engine::Vector<BQTarget*> units = scene->findUnits(BQGameplayScene::getTargetArmy(getArmyType(), 0),
                                                             kStormCandidates, 0,
                                                             [](BQUnit* unit) { return !unit->isDead(); });
    // The index runs from 0 to size - 1, so 4 candidates give 0 to 3; an empty list has no valid
    // index and is split off first.
    const Vec2 position =
        units.empty() ? scene->getRandomPathPosition()
                      : units.at(static_cast<std::size_t>(BQUtils::randomInt(0, static_cast<int>(units.size()) - 1)))
                            ->getFloorPosition();
    createEffect(_stormEffect, position);
    // With 3 strikes the count goes 2, 1, 0, and the third tick clears the flag and removes the
    // controller instead of booking another.
    if (--_stormEffectsLeft <= 0) {
        setSoulStormActive(false);
        removeFromParentAndCleanup(true);
        return;
    }
    runAction(BQUtils::delayedCallback([this] { stormTick(); }, _stormDelay));
}
