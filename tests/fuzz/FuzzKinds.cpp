// The kinds' settings a level's objects and units carry, their numbers damaged, played headless through the
// level runner. The input's first byte picks one of the levels below; then come edits (FuzzEdits.h) of the
// numbers of the entries of "commons_settings.plist" and "units_settings.plist" that the level names, and of
// the entries those name in turn.
#include "tests/fuzz/FuzzEdits.h"
#include "tests/fuzz/FuzzGame.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/FuzzTargets.h"

#include "engine/foundation/Value.h"
#include "game/app/BQGameSettings.h"
#include "game/gameplay/BQLayerEntities.h"
#include "shell/LevelRunner.h"
#include "tests/support/ValueTexts.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace bqfuzz {

namespace {

using engine::Value;
using engine::ValueMap;

// The area, spawner, touch and strike grounds: rains, clusters, mines, nests, sarcophagi, moles, storms.
const int kLevels[] = {170, 173, 196, 143};
constexpr std::size_t kMaxEdits = 8;
constexpr int kFrames = 1800;
const char* const kScript = "120 call_wave\n600 call_wave\n1100 call_wave\n";
const char* const kCommons = "commons_settings.plist";
const char* const kUnits = "units_settings.plist";

struct Base {
    ValueMap commons;
    ValueMap units;
    // Routes from the commons file (root 0) and the units file (root 1).
    std::vector<Route> leaves;
};

// The routes to the kinds the texts name, and to the kinds those name, to the end. A units file groups its
// kinds one level down.
std::vector<Route> kindsNamed(std::set<std::string> texts, const ValueMap& commons, const ValueMap& units)
{
    std::map<std::string, Route> unitRoutes;
    for (const auto& [group, members] : units) {
        if (members.getType() != Value::Type::MAP) continue;
        for (const auto& member : members.asValueMap()) {
            unitRoutes.emplace(member.first, Route{std::size_t{1}, group, member.first});
        }
    }
    std::vector<Route> found;
    std::set<std::string> seen;
    while (!texts.empty()) {
        const std::string text = *texts.begin();
        texts.erase(texts.begin());
        if (!seen.insert(text).second) continue;
        const Value* kind = nullptr;
        if (commons.count(text) != 0) {
            found.push_back(Route{std::size_t{0}, text});
            kind = &commons.at(text);
        } else if (unitRoutes.count(text) != 0) {
            const Route& route = unitRoutes.at(text);
            found.push_back(route);
            kind = &units.at(std::get<std::string>(route[1])).asValueMap().at(text);
        }
        if (kind != nullptr) bqtest::collectTexts(*kind, texts);
    }
    return found;
}

const Base& base(int level)
{
    static std::map<int, Base> loaded;
    const auto known = loaded.find(level);
    if (known != loaded.end()) return known->second;
    Base made;
    made.commons = readSample("Settings/" + std::string(kCommons));
    made.units = readSample("Settings/" + std::string(kUnits));
    const ValueMap data = readSample("Level/" + BQLayerEntities::getLevelDataFileName(level));
    const ValueMap mode = readSample("LevelModes/Campaign/" + BQLayerEntities::getLevelModeFileName(level, 0));
    if (made.commons.empty() || made.units.empty() || data.empty() || mode.empty()) {
        std::fprintf(stderr, "fuzz: no settings or level %d files in the sample content\n", level);
        std::abort();
    }
    std::set<std::string> texts;
    bqtest::collectTexts(Value(data), texts);
    bqtest::collectTexts(Value(mode), texts);
    std::vector<ValueMap*> roots{&made.commons, &made.units};
    for (const Route& kind : kindsNamed(texts, made.commons, made.units)) {
        Route route = kind;
        collectLeaves(*follow(roots, kind), route, made.leaves);
    }
    return loaded.emplace(level, std::move(made)).first->second;
}

} // namespace

int fuzzKinds(const uint8_t* data, size_t size)
{
    setUpGame();
    const int level = kLevels[size > 0 ? data[0] % (sizeof kLevels / sizeof kLevels[0]) : 0];
    const Base& kinds = base(level);
    ValueMap commons = kinds.commons;
    ValueMap units = kinds.units;
    if (size > 0) applyEdits(data + 1, size - 1, kMaxEdits, kinds.leaves, {&commons, &units});
    writeInFront("kinds", kCommons, commons);
    writeInFront("kinds", kUnits, units);
    // The settings are read once per process otherwise.
    BQGameSettings::destroyInstance();

    LevelRunner::Options options;
    options.level = std::to_string(level);
    options.seed = 1;
    options.scriptPath = writeScratch("game/kinds.txt", reinterpret_cast<const uint8_t*>(kScript), std::strlen(kScript));
    options.reportPath = scratchFolder() + "game/report.plist";
    options.maxFrames = kFrames;
    (void)LevelRunner(options).run();
    // The next harness reads the sample's own settings.
    BQGameSettings::destroyInstance();
    drainPool();
    return 0;
}

} // namespace bqfuzz
