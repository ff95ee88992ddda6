/*
 * Turns unit names into unit objects. A static table is copied once into a name-to-creator map,
 * which creation consults after stamping the call's parameters into the settings; a name not in
 * the map falls back to the plain unit class. Preparation for a level walks the same settings
 * without building units, following owned units from entry to entry, so that fonts are made ahead
 * of time.
 */
#include "game/entities/BQUnitFactory.h"

#include <set>

#include "engine/foundation/Log.h"
#include "game/app/BQGameSettings.h"
#include "game/app/BQUtils.h"
#include "game/skills/BQSkillUnitTaunt.h"
#include "game/entities/BQUnit.h"
#include "game/entities/BQUnitBossViking.h"
#include "game/entities/BQUnitBossVikingRider.h"
#include "game/entities/BQUnitCorrosiveSoul.h"
#include "game/entities/BQUnitDemonDizezu.h"
#include "game/entities/BQUnitFlying.h"
#include "game/entities/BQUnitGryphon.h"
#include "game/entities/BQUnitGryphonRider.h"
#include "game/entities/BQUnitHeroDinayun.h"
#include "game/entities/BQUnitHeroEiskaltFrosty.h"
#include "game/entities/BQUnitHeroJackoHorse.h"
#include "game/entities/BQUnitHeroTank.h"
#include "game/entities/BQUnitLordOfAfterlife.h"
#include "game/entities/BQUnitMegaBossDragon.h"
#include "game/entities/BQUnitWarWagon.h"
#include "game/entities/BQUnitYeti.h"
#include "game/gameplay/BQCreateBasicInstance.h"

#include <iterator>

using engine::Value;
using engine::ValueMap;

namespace {

// Created by the first getInstance call and reset to null on destruction, so a later call builds a
// fresh factory.
BQUnitFactory* s_instance = nullptr;

// Gives every unit class a function of one shared signature, so that a plain function pointer in
// the table can stand for any of them.
template <typename T>
BQUnit* make(ValueMap settings, engine::Vec2 position, BQTower* tower, int level)
{
    return createBasicInstance<T>(std::move(settings), position, tower, level);
}

// One row of the table: the name looked up at creation and the function that builds it. Several
// keys may share a class, as "yeti" and "yeti_ski" do.
struct UnitEntry {
    const char* key;
    BQUnitFactory::Creator creator;
};

// The unit kinds with code of their own, in filling order, with the class that serves each; until its
// class exists a key makes a plain unit like every other name.
const UnitEntry kUnitTable[] = {
    {"griffin_bombardier", &make<BQUnitGryphon>},
    {"griffin_bombardier_rider", &make<BQUnitGryphonRider>},
    {"viking_boss_dragon", &make<BQUnitBossViking>},
    {"viking_boss_dragon_rider", &make<BQUnitBossVikingRider>},
    {"mega_boss_dragon", &make<BQUnitMegaBossDragon>},
    {"hero_beresad", &make<BQUnitFlying>},
    {"hero_tank", &make<BQUnitHeroTank>},
    {"demon_dizezu", &make<BQUnitDemonDizezu>},
    {"war_wagon", &make<BQUnitWarWagon>},
    {"hero_eiskalt", &make<BQUnitFlying>},
    {"hero_murglun", &make<BQUnitFlying>},
    {"hero_eiskalt_frosty", &make<BQUnitHeroEiskaltFrosty>},
    {"yeti", &make<BQUnitYeti>},
    {"yeti_ski", &make<BQUnitYeti>},
    {"corrosive_soul", &make<BQUnitCorrosiveSoul>},
    {"hero_jacko_horse", &make<BQUnitHeroJackoHorse>},
    {"lord_of_afterlife", &make<BQUnitLordOfAfterlife>},
    {"lord_of_afterlife_2", &make<BQUnitLordOfAfterlife>},
    {"hero_dianyun", &make<BQUnitHeroDinayun>},
};

// Stops the build when a row is added or dropped without changing this number, so both must be
// edited together.
static_assert(std::size(kUnitTable) == 19, "nineteen unit kinds have classes of their own");

} // namespace

BQUnitFactory* BQUnitFactory::getInstance()
{
    if (s_instance == nullptr) s_instance = new BQUnitFactory();
    return s_instance;
}

void BQUnitFactory::destroyInstance()
{
    delete s_instance;
    s_instance = nullptr;
}

BQUnitFactory::BQUnitFactory()
{
    for (const UnitEntry& entry : kUnitTable) {
        // A row with a null creator is left out, so its name takes the plain unit path in create.
        // With a repeated key emplace keeps the first row.
        if (entry.creator != nullptr) _creators.emplace(entry.key, entry.creator);
    }
}

void BQUnitFactory::prepareForLevel(const std::vector<std::string>& unitKeys, BQLevelFonts& fonts) const
{
    const ValueMap& units = BQGameSettings::getInstance()->unitsSettings;
    std::set<std::string> seen;
    // Filled in reverse because keys are taken from the back: for a, b the stack holds b, a and a
    // comes out first. Units owned by a are pushed on top, so they are handled before b, the last
    // one pushed first.
    std::vector<std::string> waiting(unitKeys.rbegin(), unitKeys.rend());
    while (!waiting.empty()) {
        const std::string key = std::move(waiting.back());
        waiting.pop_back();
        // Handles each key once. Without this, two units that list each other would keep the loop
        // running forever.
        if (!seen.insert(key).second) continue;
        const auto entry = units.find(key);
        // A key with no settings map is skipped quietly here; createUnit is where it gets logged.
        if (entry == units.end() || entry->second.getType() != Value::Type::MAP) continue;
        const ValueMap& settings = entry->second.asValueMap();
        const Value& skills = BQUtils::getValue(settings, "skills");
        if (skills.getType() == Value::Type::VECTOR) {
            for (const Value& skill : skills.asValueVector()) {
                if (skill.getType() != Value::Type::MAP) continue;
                if (BQUtils::getValue(skill.asValueMap(), "key").asString() == "taunt") {
                    // Reached once per taunt skill, so a unit with two of them prepares fonts for
                    // both.
                    BQSkillUnitTaunt::prepareFonts(skill.asValueMap(), fonts);
                }
            }
        }
        const Value& owned = BQUtils::getValue(settings, "units");
        // Leaves only this unit: the loop goes on with the keys still waiting. The owned units sit
        // two levels deep, in a "units" list inside a "units" map.
        if (owned.getType() != Value::Type::MAP) continue;
        const Value& list = BQUtils::getValue(owned.asValueMap(), "units");
        if (list.getType() != Value::Type::VECTOR) continue;
        for (const Value& unit : list.asValueVector()) {
            // Only queued here; the key is checked for repeats and for an entry when it is popped.
            if (unit.getType() == Value::Type::MAP) waiting.push_back(BQUtils::getValue(unit.asValueMap(), "key").asString());
        }
    }
}

BQUnit* BQUnitFactory::createUnit(const std::string& name, const engine::Vec2& position, BQTower* tower,
                                  int armyType, int gems, int walkDirection, int level) const
{
    // Found without the map's subscript, which would add an empty entry to the shared settings.
    const ValueMap& units = BQGameSettings::getInstance()->unitsSettings;
    const auto entry = units.find(name);
    if (entry == units.end() || entry->second.getType() != Value::Type::MAP) {
        // An empty map would make an invisible, immortal unit that keeps the level from ever being won.
        engine::log("ERROR: createUnit unknown unit: %s", name.c_str());
        return nullptr;
    }
    return create(name, entry->second.asValueMap(), position, tower, armyType, gems, walkDirection, level);
}

BQUnit* BQUnitFactory::create(const std::string& name, ValueMap settings, const engine::Vec2& position,
                              BQTower* tower, int armyType, int gems, int walkDirection, int level) const
{
    // The settings arrive by value, so these writes stay in this unit's copy. They must come
    // before the creator call, which moves the map away.
    settings["type"] = Value(name);
    settings["army_type"] = Value(armyType);
    settings["gems"] = Value(gems);
    settings["walk_direction"] = Value(walkDirection);
    const auto creator = _creators.find(name);
    // The name picks the class by exact match, and both paths pass the same settings, position,
    // tower and level.
    if (creator != _creators.end()) return creator->second(std::move(settings), position, tower, level);
    return createBasicInstance<BQUnit>(std::move(settings), position, tower, level);
}
