#include "tests/fuzz/FuzzGame.h"

#include "tests/fuzz/FuzzSupport.h"

#include "engine/foundation/FileUtils.h"
#include "engine/platform/linux/FileUtilsLinux.h"
#include "game/app/BQGameResources.h"

#include <cstdlib>
#include <filesystem>

namespace bqfuzz {

std::string gameFolder()
{
    return scratchFolder() + "game/";
}

void setUpGame()
{
    static bool ready = false;
    if (ready) return;
    ready = true;
    setUpEngine(false);
    // The file store takes its root when it is made: made again over the sample content.
    engine::FileUtilsLinux::setResourceRoot(BQ_FUZZ_ASSETS);
    engine::FileUtils::destroyInstance();
    std::filesystem::create_directories(gameFolder() + "save");
    engine::FileUtils::getInstance()->setWritablePath(gameFolder() + "writable/");
    setenv("BQ7_WRITABLE_DIR", (gameFolder() + "save").c_str(), 1);
    BQGameResources::getInstance()->addSearchPaths();
}

} // namespace bqfuzz
