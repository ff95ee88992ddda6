/*
 * Sets up units and a tower whose numbers are known beforehand and turns their present state into
 * text. The set-up registers the "test" skill kind and the walk animations that the level files
 * and fixtures name, so it has to run before anything is placed. A test places a fixture, takes
 * its state as a string, applies a change and takes the string again. Comparing whole strings
 * shows the expected change and also any other number that moved with it.
 */
#include "tests/game/modifiers/ChangeBench.h"

#include "game/entities/BQTower.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/skills/BQSkill.h"
#include "tests/game/support/TestEntities.h"

#include <sstream>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;

namespace bqtest {

namespace {

// Every fixture skill uses the kind "test", which SetUp registers; the id is what tells them apart
// in the text.
Value skill(const char* id, bool main, int range, float cooldown)
{
    return Value(ValueMap{{"key", Value("test")}, {"id", Value(id)}, {"main", Value(main)}, {"range", Value(range)},
                          {"cooldown", Value(cooldown)}});
}

void describe(std::ostringstream& out, BQGameObject* object)
{
    // The first line holds what units and towers share. Health, armour and the rest are added only
    // when the object is a unit, so a tower's line ends after its speed.
    out << object->getName() << ": damage x" << object->getDamageMultiplier() << " speed x" << object->getSpeedFactor();
    if (auto* unit = dynamic_cast<BQUnit*>(object)) {
        // Flags print as 0 or 1, and the shield only as present or not, so exchanging one shield
        // for another does not alter the text.
        out << " health " << unit->getHealth() << "/" << unit->getMaxHealth() << " received x"
            << unit->getDamageReceivedFactor() << " armour " << unit->getArmor() << "/" << unit->getMagicArmor()
            << " walk '" << unit->getWalkAnimationPrefix() << "' immortal " << unit->isImmortal() << " shield "
            << (unit->getShieldModifier() != nullptr);
    }
    out << "\n";
    for (BQSkill* skill : object->getSkills()) {
        out << "  " << skill->getId() << " level " << skill->getLevel() << " range x" << skill->getRangeFactor()
            << " cooldown x" << skill->getCooldownFactor() << " miss " << skill->getMissChance() << "\n";
    }
}

} // namespace

void ChangeBench::SetUp()
{
    ModifierBench::SetUp();
    registerTestSkill({"test"});
    addAnimation("walk", 2);
    addAnimation("mudWalk", 2);
}

BQUnit* ChangeBench::spawnWader()
{
    // "wader" has to match a type written by writeLevelFiles.
    return scene()->spawnUnitOnPath(BQPathSpawn("wader", 0, 0, 7).withoutSpawnSkill());
}

void ChangeBench::writeLevelFiles()
{
    ModifierBench::writeLevelFiles();
    const ValueMap grunt{{"health", Value(10)}, {"speed", Value(1.0f)}};
    const ValueMap walker{{"health", Value(10)}, {"speed", Value(60)}, {"walk_type", Value(1)}};
    const ValueMap aide{{"health", Value(40)}, {"walk_type", Value(0)}, {"speed", Value(60)},
                        {"skills", Value(ValueVector{skill("aide_aim", true, 80, 1.0f)})}};
    // The wader's two animation names are those SetUp adds, so a modifier can switch its walk from
    // "walk" to "mudWalk".
    ValueMap wader = withAnimations({{"health", Value(100)}, {"speed", Value(60)}, {"walk_type", Value(1)},
                                     {"skills", Value(ValueVector{skill("spell", false, 120, 3.0f)})}},
                                    {"walk", "mudWalk"});
    writeAssetPlist("units_settings.plist", {{"units", Value(ValueMap{{"grunt", Value(grunt)},
                                                                      {"walker", Value(walker)},
                                                                      {"aide", Value(aide)},
                                                                      {"wader", Value(wader)}})}});
}

BQUnit* ChangeBench::placeFixtureUnit(const ValueMap& extra)
{
    ValueMap settings{{"skills", Value(ValueVector{skill("blade", true, 100, 2.0f), skill("whirlwind", false, 60, 4.0f),
                                                   skill("spell", false, 120, 3.0f)})},
                      {"speed", Value(60)},
                      {"life_bar", Value(ValueMap{{"x", Value(0)}, {"y", Value(30)}, {"size", Value(1)}})}};
    // An extra entry replaces the whole value under its key: extra "skills" take the place of all
    // three skills and do not join them.
    for (const auto& item : extra) settings[item.first] = item.second;
    BQUnit* unit = placeStandingUnit(100, settings);
    // The unit is placed with 100 health and lowered afterwards, which leaves the maximum at 100.
    // At 50/100 both healing and harm have room to show.
    unit->setHealth(50);
    return unit;
}

BQTower* ChangeBench::placeFixtureTower(int holder, bool affectSoldiers)
{
    // The owned unit and the soldiers are of the same type, "aide", so their lines in the text
    // differ by position in the list and not by name.
    const ValueMap owned{{"key", Value("aide")}, {"position", Value(ValueMap{{"x", Value(0)}, {"y", Value(20)}})}};
    return placeTower({{"skills", Value(ValueVector{skill("tower_aim", true, 200, 1.5f)})},
                       {"units", Value(ValueMap{{"units", Value(ValueVector{Value(owned)})}})},
                       {"soldiers", Value(ValueMap{{"type", Value("aide")}, {"max", Value(2)}})},
                       {"modifier_affect_soldiers", Value(affectSoldiers)}},
                      holder);
}

std::string ChangeBench::state(BQGameObject* object)
{
    std::ostringstream out;
    describe(out, object);
    // The order is fixed, the object first, then its owned units, then a tower's soldiers, so two
    // strings can be compared line by line.
    for (BQUnit* unit : object->getUnits()) describe(out, unit);
    if (auto* tower = dynamic_cast<BQTower*>(object)) {
        for (BQUnit* soldier : tower->getSoldiers()) describe(out, soldier);
    }
    return out.str();
}

} // namespace bqtest
