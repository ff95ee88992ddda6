/*
 * Hands modifiers to units on a repeating tick until a timer ends the aura. init books the end
 * first and then runs the first tick at once; applyTick walks the units of the chosen side,
 * applyToUnit filters them through qualifies, and the tick books its successor. onDurationEnd
 * optionally strips the modifiers and removes the object. reachesAnyUnit shares qualifies with the
 * tick, so a change to the filter affects both the real aura and the check made before placing
 * one.
 */
#include "game/objects/BQCOAddModifier.h"

#include "engine/foundation/Log.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQArmy.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/modifiers/BQModifier.h"
#include "game/modifiers/BQModifierFactory.h"

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

namespace {

constexpr int kTickChain = 0;
// Both sides for the removal at the end.
constexpr int kBothSides = 2;

// What the tick asks of a unit besides its side: on the field, within the ellipse, standing when asked.
bool qualifies(const ValueMap& settings, BQUnit* unit, const Vec2& centre)
{
    if (unit->isInPathMargin() || !unit->canBeTargeted()) return false;
    // The two settings work in opposite senses: "ignore_moving_targets" shuts units out when set,
    // while "flying" lets flyers in when set, so by default flyers are left out and moving units
    // are accepted.
    if (BQUtils::getValue(settings, "ignore_moving_targets").asBool() && unit->isMoving()) return false;
    if (!BQUtils::getValue(settings, "flying").asBool() && unit->isFlying()) return false;
    // No "range" at all means no distance limit, which differs from a range of 0.
    const Value& range = BQUtils::getValue(settings, "range");
    return range.getType() == Value::Type::NONE ||
           BQUtils::isInRangeBand(unit->getFloorPosition(), centre, 0.0f, static_cast<float>(range.asInt()));
}

} // namespace

bool BQCOAddModifier::reachesAnyUnit(const ValueMap& settings, const Vec2& point)
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene == nullptr) return false;
    // The side as the object's init reads it.
    const int army = BQUtils::getInt(settings, "army_type", 1);
    const int targets = BQGameplayScene::getTargetArmy(army, BQUtils::getValue(settings, "target_army").asInt());
    for (BQUnit* unit : scene->getUnits(targets)) {
        if (!unit->isDead() && qualifies(settings, unit, point)) return true;
    }
    return false;
}

void BQCOAddModifier::loadLevelSettings()
{
    BQCommonObject::loadLevelSettings();
    // Replaces the entry by the plain number for the level; init reads it with at(), so the entry
    // has to exist by then.
    _settings["duration"] = Value(BQUtils::getFloatForLevel(_level, BQUtils::getValue(_settings, "duration")));
}

bool BQCOAddModifier::init(ValueMap settings, Vec2 position, BQTarget* target, BQUnit* owner)
{
    if (!BQCommonObject::init(std::move(settings), position, target, owner)) return false;
    _targetArmy = BQUtils::getValue(_settings, "target_army").asInt();
    const Value& modifiers = BQUtils::getValue(_settings, "modifiers");
    if (modifiers.getType() == Value::Type::MAP) {
        // The removal at the end reads a list; one map is a list of one.
        _settings["modifiers"] = Value(ValueVector{modifiers});
    } else if (modifiers.getType() != Value::Type::VECTOR) {
        engine::log("ERROR: BQCOAddModifier \"%s\": no \"modifiers\" to hand out", getKey().c_str());
    }
    // With a duration of 5 and a tick time of 2, ticks come at about 0, 2 and 4 seconds and the
    // end at 5.
    runAction(BQUtils::delayedCallback([this] { onDurationEnd(); }, _settings.at("duration").asFloat()));
    applyTick();
    return true;
}

void BQCOAddModifier::applyTick()
{
    if (BQGameplayScene* scene = BQUtils::getGameplayScene()) {
        for (BQUnit* unit : scene->getUnits(BQGameplayScene::getTargetArmy(getArmyType(), _targetArmy))) {
            applyToUnit(unit);
        }
    }
    // A tick of no time comes once a frame, not for ever within one.
    runAction(BQUtils::delayedCallback([this] { restartChain(kTickChain, [this] { applyTick(); }); },
                                       BQUtils::getValue(_settings, "tick_time").asFloat()));
}

void BQCOAddModifier::applyToUnit(BQUnit* unit)
{
    if (!qualifies(_settings, unit, getPosition())) return;
    const Value& modifiers = BQUtils::getValue(_settings, "modifiers");
    // An aura without modifiers was only logged in init; it still ticks and ends on time, but
    // gives nothing out.
    if (modifiers.getType() == Value::Type::NONE) return;
    BQModifierFactory::getInstance()->applyModifiers(unit, Value(modifiers), _level, false, BQArmy::kNoSource);
}

void BQCOAddModifier::onDurationEnd()
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    const Value& modifiers = BQUtils::getValue(_settings, "modifiers");
    if (scene != nullptr && BQUtils::getValue(_settings, "modifiers_removed_by_object").asBool() &&
        modifiers.getType() == Value::Type::VECTOR) {
        const ValueVector list = modifiers.asValueVector();
        // Neither the aura's side nor qualifies is asked here, so a unit that has since left the
        // ellipse or begun to move loses the modifiers as well.
        for (BQUnit* unit : scene->getUnits(BQGameplayScene::getTargetArmy(getArmyType(), kBothSides))) {
            for (const Value& entry : list) {
                if (entry.getType() != Value::Type::MAP) continue;
                const ValueMap& description = entry.asValueMap();
                // A modifier is looked up by its "id", or by its "key" when the description gives
                // no id. The lookup does not ask who applied it.
                const std::string id = BQUtils::hasValue(description, "id") ? description.at("id").asString()
                                                                            : BQUtils::getValue(description, "key").asString();
                if (BQModifier* modifier = unit->getModifier(id)) modifier->customRemove();
            }
        }
    }
    removeFromParentAndCleanup(true);
}
