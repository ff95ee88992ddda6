// A level's data and mode files with their numbers damaged, played headless through the level runner. The
// input is a list of edits of level 1's own files: each picks a number (or flag) of either file and puts a
// value in its place that no level means (not a number, infinities, huge, negative, gone, text).
#include "tests/fuzz/FuzzEdits.h"
#include "tests/fuzz/FuzzGame.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/FuzzTargets.h"

#include "engine/foundation/Value.h"
#include "game/gameplay/BQLayerEntities.h"
#include "shell/LevelRunner.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace bqfuzz {

namespace {

using engine::Value;
using engine::ValueMap;

constexpr int kLevel = 1;
constexpr std::size_t kMaxEdits = 8;
// Long enough for the first wave to come, short enough for many inputs a minute.
constexpr int kFrames = 1800;
const char* const kScript = "240 call_wave\n900 call_wave\n";

struct Base {
    ValueMap data;
    ValueMap mode;
    // Every number and flag of both files, the data file's first (a route starting at index 0) then the mode
    // file's (index 1).
    std::vector<Route> leaves;
};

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
            collectLeaves(Value(file == 0 ? made.data : made.mode), route, made.leaves);
        }
        return made;
    }();
    return loaded;
}

} // namespace

int fuzzLevel(const uint8_t* data, size_t size)
{
    setUpGame();
    const Base& level = base();
    ValueMap levelData = level.data;
    ValueMap mode = level.mode;
    applyEdits(data, size, kMaxEdits, level.leaves, {&levelData, &mode});
    // Otherwise every input would play the sample's own level.
    writeInFront("level", BQLayerEntities::getLevelDataFileName(kLevel), levelData);
    writeInFront("level", BQLayerEntities::getLevelModeFileName(kLevel, 0), mode);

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
