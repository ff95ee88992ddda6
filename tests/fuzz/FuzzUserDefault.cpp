// The user-defaults store and the old XML store it carries entries over from, as a damaged or edited file.
#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/FuzzTargets.h"

#include "engine/foundation/FileUtils.h"
#include "engine/foundation/UserDefault.h"

#include <filesystem>

namespace bqfuzz {

int fuzzUserDefault(const uint8_t* data, size_t size)
{
    setUpEngine(false);
    if (size == 0) return 0;
    // The first byte picks the file: even, the store; odd, the old XML file.
    const bool legacy = (data[0] & 1) != 0;
    const std::string writable = engine::FileUtils::getInstance()->getWritablePath();
    const std::string caches = scratchFolder() + "cache/bq7/";
    std::filesystem::remove_all(writable);
    std::filesystem::remove_all(caches);
    std::filesystem::create_directories(writable);
    std::filesystem::create_directories(caches);
    if (legacy) {
        writeScratch("cache/bq7/UserDefault.xml", data + 1, size - 1);
    } else {
        writeScratch("writable/UserDefault.plist", data + 1, size - 1);
    }
    engine::UserDefault* store = engine::UserDefault::getInstance();
    (void)store->getBoolForKey("a", false);
    (void)store->getIntegerForKey("b", 1);
    (void)store->getFloatForKey("c", 2.0f);
    (void)store->getDoubleForKey("d", 3.0);
    (void)store->getStringForKey("e", "x");
    (void)store->getDataForKey("f", engine::Data());
    store->setIntegerForKey("b", 7);
    engine::UserDefault::destroyInstance();
    return 0;
}

} // namespace bqfuzz
