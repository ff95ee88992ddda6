// The save file as a damaged or edited file: loaded at start, written back, and loaded again.
#include "tests/fuzz/FuzzGame.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/FuzzTargets.h"

#include "engine/foundation/Data.h"
#include "engine/foundation/FileUtils.h"
#include "engine/foundation/PropertyList.h"
#include "game/progress/BQGameSave.h"
#include "game/progress/BQSaveFile.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace bqfuzz {

int fuzzSave(const uint8_t* data, size_t size)
{
    setUpGame();
    const std::string folder = gameFolder() + "save/";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    writeScratch("game/save/" + std::string(BQSaveFile::kMainName), data, size);
    BQGameSave* store = BQGameSave::getInstance();
    store->load();
    // What the game writes from it must load again.
    store->setSaveRequested(true);
    store->save();
    store->finishWrites();
    const engine::Data written = engine::FileUtils::getInstance()->getDataFromFile(folder + BQSaveFile::kMainName);
    const engine::ValueMap reread = engine::PropertyList::readValueMap(
        reinterpret_cast<const char*>(written.getBytes()), static_cast<std::size_t>(written.getSize()));
    if (!BQSaveFile::isLoadable(reread)) {
        std::fprintf(stderr, "fuzz: the save the game wrote does not load\n");
        std::abort();
    }
    store->load();
    drainPool();
    return 0;
}

} // namespace bqfuzz
