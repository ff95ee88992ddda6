// A level's data and mode files with their numbers damaged, played headless through the level runner. The
// input is a list of edits of level 1's own files: each picks a number (or flag) of either file and puts a
// value in its place that no level means (not a number, infinities, huge, negative, gone, text).
#include "tests/fuzz/FuzzGame.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/FuzzTargets.h"

#include "engine/foundation/FileUtils.h"
#include "engine/foundation/PropertyList.h"
#include "engine/foundation/Value.h"
#include "game/gameplay/BQLayerEntities.h"
#include "shell/LevelRunner.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <variant>
#include <vector>

namespace bqfuzz {

namespace {

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;

constexpr int kLevel = 1;
constexpr int kEditBytes = 3;
constexpr std::size_t kMaxEdits = 8;
// Long enough for the first wave to come, short enough for many inputs a minute.
constexpr int kFrames = 1800;
const char* const kScript = "240 call_wave\n900 call_wave\n";

// One step from a map (by key) or a list (by index) down to a value.
using Step = std::variant<std::string, std::size_t>;
using Route = std::vector<Step>;

struct Base {
    ValueMap data;
    ValueMap mode;
    // Every number and flag of both files, the data file's first (a route starting at index 0) then the mode
    // file's (index 1), keys in sorted order so an input means the same edits in every process.
    std::vector<Route> leaves;
};

bool isLeaf(const Value& value)
{
    switch (value.getType()) {
    case Value::Type::INTEGER:
    case Value::Type::UNSIGNED:
    case Value::Type::FLOAT:
    case Value::Type::DOUBLE:
    case Value::Type::BOOLEAN: return true;
    default: return false;
    }
}

void collect(const Value& value, Route& route, std::vector<Route>& leaves)
{
    if (isLeaf(value)) {
        leaves.push_back(route);
        return;
    }
    if (value.getType() == Value::Type::VECTOR) {
        const ValueVector& list = value.asValueVector();
        for (std::size_t i = 0; i < list.size(); ++i) {
            route.emplace_back(i);
            collect(list[i], route, leaves);
            route.pop_back();
        }
        return;
    }
    if (value.getType() != Value::Type::MAP) return;
    std::vector<std::string> keys;
    for (const auto& entry : value.asValueMap()) keys.push_back(entry.first);
    std::sort(keys.begin(), keys.end());
    for (const std::string& key : keys) {
        route.emplace_back(key);
        collect(value.asValueMap().at(key), route, leaves);
        route.pop_back();
    }
}

// Read by full path: a lookup by name would remember the sample's file in place of the harness's.
ValueMap readSample(const std::string& relative)
{
    return engine::FileUtils::getInstance()->getValueMapFromFile(std::string(BQ_FUZZ_ASSETS) + "BQ7/" + relative);
}

const Base& base()
{
    static const Base loaded = [] {
        Base made;
        made.data = readSample("Level/" + BQLayerEntities::getLevelDataFileName(kLevel));
        made.mode = readSample("LevelModes/Campaign/" + BQLayerEntities::getLevelModeFileName(kLevel, 0));
        if (made.data.empty() || made.mode.empty()) {
            std::fprintf(stderr, "fuzz: no level %d files in the sample content\n", kLevel);
            std::abort();
        }
        for (std::size_t file = 0; file < 2; ++file) {
            Route route{file};
            collect(Value(file == 0 ? made.data : made.mode), route, made.leaves);
        }
        return made;
    }();
    return loaded;
}

Value* follow(ValueMap& data, ValueMap& mode, const Route& route)
{
    Value* at = nullptr;
    ValueMap* map = std::get<std::size_t>(route.front()) == 0 ? &data : &mode;
    for (std::size_t i = 1; i < route.size(); ++i) {
        if (const std::string* key = std::get_if<std::string>(&route[i])) {
            if (map == nullptr) return nullptr;
            at = &(*map)[*key];
        } else {
            if (at == nullptr || at->getType() != Value::Type::VECTOR) return nullptr;
            ValueVector& list = at->asValueVector();
            const std::size_t index = std::get<std::size_t>(route[i]);
            if (index >= list.size()) return nullptr;
            at = &list[index];
        }
        map = at->getType() == Value::Type::MAP ? &at->asValueMap() : nullptr;
    }
    return at;
}

Value replacement(uint8_t kind, const uint8_t* more, std::size_t moreSize)
{
    switch (kind % 12) {
    case 0: return Value(std::numeric_limits<double>::quiet_NaN());
    case 1: return Value(std::numeric_limits<double>::infinity());
    case 2: return Value(-std::numeric_limits<double>::infinity());
    case 3: return Value(1.0e30);
    case 4: return Value(-1.0e30);
    case 5: return Value(-1);
    case 6: return Value(0);
    case 7: return Value(2147483648.0);
    case 8: return Value(-2147483649.0);
    case 9: return Value();
    case 10: return Value("x");
    default: {
        double number = 0.0;
        std::memcpy(&number, more, std::min(moreSize, sizeof number));
        return Value(number);
    }
    }
}

void writeLevelFile(const std::string& name, const ValueMap& map)
{
    std::string xml;
    if (!engine::PropertyList::toXml(map, &xml)) return;
    const std::string path = writeScratch("game/level/" + name, reinterpret_cast<const uint8_t*>(xml.data()), xml.size());
    // Otherwise every input would play the sample's own level. A run's end makes the file store anew, without
    // this folder in front.
    engine::FileUtils* files = engine::FileUtils::getInstance();
    const std::string folder = gameFolder() + "level/";
    if (files->getSearchPaths().empty() || files->getSearchPaths().front() != folder) files->addSearchPath(folder, true);
    files->purgeCachedEntries();
    if (files->fullPathForFilename(name) != path) {
        std::fprintf(stderr, "fuzz: the game reads %s, not %s\n", files->fullPathForFilename(name).c_str(), path.c_str());
        std::abort();
    }
}

} // namespace

int fuzzLevel(const uint8_t* data, size_t size)
{
    setUpGame();
    std::filesystem::create_directories(gameFolder() + "level");
    const Base& level = base();
    ValueMap levelData = level.data;
    ValueMap mode = level.mode;
    for (std::size_t at = 0; at + kEditBytes <= size && at / kEditBytes < kMaxEdits; at += kEditBytes) {
        const std::size_t leaf = (static_cast<std::size_t>(data[at]) << 8 | data[at + 1]) % level.leaves.size();
        const std::size_t rest = size - at - kEditBytes;
        if (Value* value = follow(levelData, mode, level.leaves[leaf])) {
            *value = replacement(data[at + 2], data + at + kEditBytes, rest);
        }
    }
    writeLevelFile(BQLayerEntities::getLevelDataFileName(kLevel), levelData);
    writeLevelFile(BQLayerEntities::getLevelModeFileName(kLevel, 0), mode);

    LevelRunner::Options options;
    options.level = std::to_string(kLevel);
    options.seed = 1;
    options.scriptPath = writeScratch("game/level.txt", reinterpret_cast<const uint8_t*>(kScript), std::strlen(kScript));
    options.reportPath = scratchFolder() + "game/report.plist";
    options.maxFrames = kFrames;
    (void)LevelRunner(options).run();
    drainPool();
    return 0;
}

} // namespace bqfuzz
