// BQGameHeroes::applySkillLevels: what a hero learnt in the hero room, written into its skills' settings.
#include "game/app/BQGameHeroes.h"

#include "engine/foundation/Log.h"
#include "game/app/BQUtils.h"
#include "game/progress/BQGameSave.h"

#include <initializer_list>
#include <string>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;

namespace {

// Reads one entry of the per-level tables inside a skill's settings. A missing map or a table without the
// entry is a data error: logged, and the setting it would feed is left as the settings give it.
class LevelTable {
public:
    LevelTable(ValueMap& settings, int entryIndex, int hero, const char* skill)
        : _settings(settings), _entry(entryIndex), _hero(hero), _skill(skill)
    {
    }

    ValueMap& settings() { return _settings; }

    // The map at that path below root; null when a step is missing or not a map.
    ValueMap* map(ValueMap& root, std::initializer_list<const char*> path)
    {
        ValueMap* current = &root;
        for (const char* key : path) {
            const auto it = current->find(key);
            if (it == current->end() || it->second.getType() != Value::Type::MAP) {
                engine::log("ERROR: BQGameHeroes::applySkillLevels: hero %d skill \"%s\": no map \"%s\"; left "
                            "unchanged",
                            _hero, _skill, key);
                return nullptr;
            }
            current = &it->second.asValueMap();
        }
        return current;
    }

    // A copy of the table's entry for the level; false when the table lacks it.
    bool read(const ValueMap& owner, const char* table, Value& out) const
    {
        const Value& list = BQUtils::getValue(owner, table);
        const ValueVector& entries = list.asValueVector();
        if (list.getType() != Value::Type::VECTOR || _entry < 0 || _entry >= static_cast<int>(entries.size())) {
            engine::log("ERROR: BQGameHeroes::applySkillLevels: hero %d skill \"%s\": \"%s\" has no entry %d; "
                        "left unchanged",
                        _hero, _skill, table, _entry);
            return false;
        }
        out = entries[static_cast<std::size_t>(_entry)];
        return true;
    }

private:
    ValueMap& _settings;
    int _entry;
    int _hero;
    const char* _skill;
};

// One hero-specific change: applies to the hero's skill settings whose "key" (or "id") is the name; the
// entry read is L - 1 once the level skill is learned, or L at every level for an ultimate.
struct SkillLevelRow {
    // The hero's type, as the heroes' settings name it.
    const char* hero;
    const char* nameField;
    const char* name;
    const char* levelSkill;
    bool ultimate;
    void (*apply)(LevelTable& table);
};


const SkillLevelRow kRows[] = {
    {"BQ7_HERO_ASRA", "key", "range_unit", "quiver_of_sorrow", false,
     [](LevelTable& t) {
         ValueMap* shot = t.map(t.settings(), {"proyectile"});
         Value armor;
         if (shot != nullptr && t.read(*shot, "skill_damage_armor", armor)) {
             (*shot)["damage_armor"] = Value(armor.asInt());
         }
     }},
    {"BQ7_HERO_ASRA", "key", "ultimate_hero_asra", "ultimate", true,
     [](LevelTable& t) {
         ValueMap* modifier = t.map(t.settings(), {"object", "proyectile", "modifier"});
         Value damage;
         if (modifier != nullptr && t.read(t.settings(), "damage", damage)) (*modifier)["damage"] = damage;
     }},
    {"BQ7_HERO_OLOCH", "key", "ultimate_hero_oloch", "ultimate", true,
     [](LevelTable& t) {
         ValueMap* teleport = t.map(t.settings(), {"object", "teleport_config"});
         Value nodes;
         if (teleport != nullptr && t.read(*teleport, "nodes", nodes)) (*teleport)["nodes"] = Value(nodes.asInt());
     }},
    {"BQ7_HERO_MARGOSA", "id", "normal_melee", "vampiric_touch", false,
     [](LevelTable& t) {
         ValueMap* healing = t.map(t.settings(), {"modifier_healing_self_disabled"});
         Value percent;
         if (healing == nullptr || !t.read(*healing, "skill_healing_custom_points_percent", percent)) return;
         (*healing)["healing_custom_points_percent"] = Value(percent.asFloat());
         // The copy under the live key turns the self-healing on.
         const Value active(*healing);
         t.settings()["modifier_healing_self"] = active;
     }},
    {"BQ7_HERO_TANK", "key", "ultimate_hero_tank", "ultimate", true,
     [](LevelTable& t) {
         ValueMap* hit = t.map(t.settings(), {"proyectile", "hit"});
         if (hit == nullptr) return;
         Value value;
         if (t.read(*hit, "max_objects", value)) (*hit)["max_objects"] = Value(value.asInt());
         ValueMap* tick = t.map(*hit, {"object", "modifier_tick"});
         if (tick != nullptr && t.read(*tick, "damage", value)) (*tick)["damage"] = Value(value.asInt());
     }},
    {"BQ7_HERO_EISKALT", "id", "range_unit_distances_eiskalt", "fierce_breath", false,
     [](LevelTable& t) {
         ValueMap* shot = t.map(t.settings(), {"proyectile"});
         if (shot == nullptr) return;
         Value value;
         if (t.read(t.settings(), "damage_area_fierce_breath", value)) {
             (*shot)["damage_area"] = Value(value.asFloat());
         }
         if (t.read(t.settings(), "hit_effect_fierce_breath", value)) (*shot)["hit"] = value;
         if (t.read(t.settings(), "hit_air_effect_fierce_breath", value)) (*shot)["hit_air"] = value;
     }},
    {"BQ7_HERO_MURGLUN", "id", "range_unit_distances_murglun", "magma_pool", false,
     [](LevelTable& t) {
         ValueMap* shot = t.map(t.settings(), {"proyectile"});
         Value decal;
         if (shot != nullptr && t.read(*shot, "decal_magma_pool", decal)) (*shot)["decal"] = decal;
     }},
    {"BQ7_HERO_JACK_O_LANTERN", "key", "hero_jacko_melee", "spirit_cinderfall", false,
     [](LevelTable& t) {
         Value factor;
         if (t.read(t.settings(), "accumulated_damage_factor_level", factor)) {
             t.settings()["accumulated_damage_factor"] = Value(factor.asFloat());
         }
     }},
    {"BQ7_HERO_DIANYUN", "id", "range_dinayun_main", "lord_storm", false,
     [](LevelTable& t) {
         Value targets;
         if (t.read(t.settings(), "max_targets_lord_storm", targets)) {
             t.settings()["max_targets"] = Value(targets.asInt());
         }
     }},
};

// The skill's own name: its "id" when it has one, else its "key".
std::string skillName(const ValueMap& settings)
{
    const Value& id = BQUtils::getValue(settings, "id");
    return id.getType() != Value::Type::NONE ? id.asString() : BQUtils::getValue(settings, "key").asString();
}

} // namespace

void BQGameHeroes::applySkillLevels(int index, ValueMap& skillSettings)
{
    if (index == -1) return;
    const std::string hero = getHeroKey(index);
    for (const SkillLevelRow& row : kRows) {
        if (hero != row.hero) continue;
        const Value& name = BQUtils::getValue(skillSettings, row.nameField);
        if (name.getType() == Value::Type::NONE || name.asString() != row.name) continue;
        const int learned = getSkillLevel(index, row.levelSkill);
        if (row.ultimate && learned < 0) {
            engine::log("ERROR: BQGameHeroes::applySkillLevels: hero %d has no \"%s\" skill; \"%s\" left unchanged",
                        index, row.levelSkill, row.name);
            continue;
        }
        if (!row.ultimate && learned < 1) continue;
        LevelTable table(skillSettings, row.ultimate ? learned : learned - 1, index, row.name);
        row.apply(table);
    }

    const int level = getSkillLevel(index, skillName(skillSettings));
    if (level == -1) return;
    skillSettings["level"] = Value(level);
    BQGameSave::getInstance()->setSaveRequested(true);
}
