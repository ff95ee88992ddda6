#include "game/progress/BQGameAchievements.h"

#include "engine/foundation/FileUtils.h"
#include "engine/foundation/Log.h"
#include "game/app/BQUtils.h"

#include <algorithm>

using engine::Value;

namespace {

BQGameAchievements* s_instance = nullptr;

// The fixed identifiers, by index.
const char* const kIdentifiers[] = {
    "BQ7_ACHIEVEMENT_VERUK_MAX", "BQ7_ACHIEVEMENT_ASRA_MAX", "BQ7_ACHIEVEMENT_OLOCH_MAX",
    "BQ7_ACHIEVEMENT_BUILD_TOWERS_EASY", "BQ7_ACHIEVEMENT_CALL_EARLY_WAVES",
    "BQ7_ACHIEVEMENT_KILL_ENEMIES_WITH_DIZEZU_POWERS", "BQ7_ACHIEVEMENT_SPAWN_REINFORCEMENTS",
    "BQ7_ACHIEVEMENT_SELL_TOWERS", "BQ7_ACHIEVEMENT_KILL_ENEMIES_EASY", "BQ7_ACHIEVEMENT_KILL_ENEMIES_MEDIUM",
    "BQ7_ACHIEVEMENT_KILL_ENEMIES_HARD", "BQ7_ACHIEVEMENT_HEROIC", "BQ7_ACHIEVEMENT_IRON",
    "BQ7_ACHIEVEMENT_ORCSDEN", "BQ7_ACHIEVEMENT_BONEFLINGERS", "BQ7_ACHIEVEMENT_ROCKETRIDERS",
    "BQ7_ACHIEVEMENT_SPIRITMAUSOLEUM", "BQ7_ACHIEVEMENT_DARKKNIGHTS", "BQ7_ACHIEVEMENT_MELTINGFURNACE",
    "BQ7_ACHIEVEMENT_GOBLIRANGS", "BQ7_ACHIEVEMENT_ELITEHARASSERS", "BQ7_ACHIEVEMENT_ORCSHAMAN",
    "BQ7_ACHIEVEMENT_INFERNALDEN", "BQ7_ACHIEVEMENT_SHADOWARCHERS", "BQ7_ACHIEVEMENT_BILBO_DOOR",
    "BQ7_ACHIEVEMENT_FEELS_GOOD_TO_BE_BACK", "BQ7_ACHIEVEMENT_MINE_CART_CARNAGE", "BQ7_ACHIEVEMENT_MOLE",
    "BQ7_ACHIEVEMENT_CURSE_ME_KILTS", "BQ7_ACHIEVEMENT_T800", "BQ7_ACHIEVEMENT_GOLLUM", "BQ7_ACHIEVEMENT_BARNY",
    "BQ7_ACHIEVEMENT_DESTROY_MINE_CARTS", "BQ7_ACHIEVEMENT_MOUSETHON", "BQ7_ACHIEVEMENT_KILL_DWARF_ENGINEERS",
    "BQ7_ACHIEVEMENT_DWARVES_KINGDOM_FULL", "BQ7_ACHIEVEMENT_DEFEAT_DWARF_KING", "BQ7_ACHIEVEMENT_GLYPTODON",
    "BQ7_ACHIEVEMENT_OLAF", "BQ7_ACHIEVEMENT_MADAGASCAR", "BQ7_ACHIEVEMENT_HODOR", "BQ7_ACHIEVEMENT_BONEHART",
    "BQ7_ACHIEVEMENT_BLACKBROTHER", "BQ7_ACHIEVEMENT_TROLL", "BQ7_ACHIEVEMENT_WINTERLORD",
    "BQ7_ACHIEVEMENT_JOKULL", "BQ7_ACHIEVEMENT_ICESCULPTOR", "BQ7_ACHIEVEMENT_HORN", "BQ7_ACHIEVEMENT_SPIDERS",
    "BQ7_ACHIEVEMENT_PUMPKIN", "BQ7_ACHIEVEMENT_GROOT", "BQ7_ACHIEVEMENT_GUMMY_BEARS",
    "BQ7_ACHIEVEMENT_DARK_SIDE", "BQ7_ACHIEVEMENT_ZIDADEZ", "BQ7_ACHIEVEMENT_KING",
    "BQ7_ACHIEVEMENT_MERCENARIES", "BQ7_ACHIEVEMENT_FARMER_JOE", "BQ7_ACHIEVEMENT_KERMIT",
    "BQ7_ACHIEVEMENT_HYPNOTOAD", "BQ7_ACHIEVEMENT_FROGGER", "BQ7_ACHIEVEMENT_POLYX",
    "BQ7_ACHIEVEMENT_FIND_THE_CAPT", "BQ7_ACHIEVEMENT_THE_THING", "BQ7_ACHIEVEMENT_WINTER_QUEEN",
    "BQ7_ACHIEVEMENT_SKIYETI", "BQ7_ACHIEVEMENT_SLENDERMAN", "BQ7_ACHIEVEMENT_THE_GILLMAN",
    "BQ7_ACHIEVEMENT_BLACKBURN_RETURNS", "BQ7_ACHIEVEMENT_SHAOLIN_MASTER", "BQ7_ACHIEVEMENT_SON_OF_FIRE",
    "BQ7_ACHIEVEMENT_HAPPY_NEW_YEAR", "BQ7_ACHIEVEMENT_INCREDIBLES", "BQ7_ACHIEVEMENT_DEMOGORGON",
    "BQ7_ACHIEVEMENT_GOOD_DINOSAUR", "BQ7_ACHIEVEMENT_APEX_PREDATOR",
};
constexpr int kAchievementCount = static_cast<int>(sizeof(kIdentifiers) / sizeof(kIdentifiers[0]));
static_assert(kAchievementCount == 75, "the game has 75 achievements");

// A single identifier, or each identifier of a list.
template <typename Action>
void forEachId(const Value& ids, Action action)
{
    if (ids.getType() == Value::Type::VECTOR) {
        for (const Value& id : ids.asValueVector()) action(id.asString());
    } else {
        action(ids.asString());
    }
}

} // namespace

BQGameAchievements* BQGameAchievements::getInstance()
{
    if (s_instance == nullptr) s_instance = new BQGameAchievements();
    return s_instance;
}

void BQGameAchievements::destroyInstance()
{
    delete s_instance;
    s_instance = nullptr;
}

BQGameAchievements::BQGameAchievements()
{
    for (int index = 0; index < kAchievementCount; ++index) _indexById[kIdentifiers[index]] = index;
    const engine::ValueMap settings = engine::FileUtils::getInstance()->getValueMapFromFile("metagame_settings.plist");
    const Value& definitions = BQUtils::getValue(BQUtils::getValue(settings, "achievements").asValueMap(), "data");
    for (const Value& definition : definitions.asValueVector()) {
        const engine::ValueMap& fields = definition.asValueMap();
        // A definition without a known id is not tracked; one without a goal is earned at once.
        const int index = getAchievementIndex(BQUtils::getValue(fields, "id").asString());
        if (index >= 0) _goals[index] = BQUtils::getValue(fields, "quantity_needed").asInt();
    }
}

int BQGameAchievements::getAchievementIndex(const std::string& id) const
{
    const auto it = _indexById.find(id);
    return it == _indexById.end() ? -1 : it->second;
}

void BQGameAchievements::addProgress(int index, int amount)
{
    if (index < 0 || index >= kAchievementCount) {
        engine::log("ERROR: BQGameAchievements::addProgress: no achievement %d", index);
        return;
    }
    Progress& progress = _progress[index];
    if (progress.earned) return;
    const auto goal = _goals.find(index);
    progress.quantity += amount;
    if (goal != _goals.end()) progress.quantity = std::min(progress.quantity, goal->second);
    if (goal != _goals.end() && progress.quantity >= goal->second) progress.earned = true;
    engine::log("Achievement %s: progress %d%s", kIdentifiers[index], progress.quantity,
                progress.earned ? ", earned" : "");
}

void BQGameAchievements::addProgress(const std::string& id, int amount)
{
    const int index = getAchievementIndex(id);
    if (index < 0) {
        engine::log("ERROR: BQGameAchievements::addProgress: unknown achievement \"%s\"", id.c_str());
        return;
    }
    addProgress(index, amount);
}

void BQGameAchievements::addProgress(const Value& ids, int amount)
{
    forEachId(ids, [this, amount](const std::string& id) { addProgress(id, amount); });
}

void BQGameAchievements::resetOne(const std::string& id)
{
    const int index = getAchievementIndex(id);
    if (index >= 0) _progress.erase(index);
}

void BQGameAchievements::resetProgress(const Value& ids)
{
    forEachId(ids, [this](const std::string& id) { resetOne(id); });
}

int BQGameAchievements::getProgress(int index) const
{
    const auto it = _progress.find(index);
    return it == _progress.end() ? 0 : it->second.quantity;
}

bool BQGameAchievements::isEarned(int index) const
{
    const auto it = _progress.find(index);
    return it != _progress.end() && it->second.earned;
}
