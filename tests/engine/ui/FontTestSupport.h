// Shared set-up for the font tests: GL, a private asset root holding the DejaVu font, and font-file patchers.
#pragma once

#include "engine/foundation/AutoreleasePool.h"
#include "engine/foundation/Configuration.h"
#include "engine/foundation/Director.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/FileUtils.h"
#include "engine/platform/linux/FileUtilsLinux.h"
#include "engine/ui/FontAtlasCache.h"
#include "engine/ui/FontFreeType.h"
#include "tests/support/GLTest.h"
#include "tests/support/TempDir.h"

#include <cstdint>
#include <string>

namespace bqtest {

inline const char* kFontName = "fonts/DejaVuSans.ttf";

inline uint16_t readU16(const std::string& bytes, size_t at)
{
    return uint16_t(uint8_t(bytes[at]) << 8 | uint8_t(bytes[at + 1]));
}

inline uint32_t readU32(const std::string& bytes, size_t at)
{
    return uint32_t(readU16(bytes, at)) << 16 | readU16(bytes, at + 2);
}

inline void writeU16(std::string& bytes, size_t at, uint16_t value)
{
    bytes[at] = char(value >> 8);
    bytes[at + 1] = char(value & 0xFF);
}

// Offset of the record of a table in a TrueType file's table directory; 0 when absent.
inline size_t tableRecord(const std::string& font, const char* tag)
{
    const uint16_t tables = readU16(font, 4);
    for (uint16_t i = 0; i < tables; ++i) {
        const size_t record = 12 + 16 * size_t(i);
        if (font.compare(record, 4, tag) == 0) return record;
    }
    return 0;
}

// The font with every character map re-labelled as (platform, encoding), or with no map at all when removeAll
// is set. The glyph-name table is hidden too, or FreeType would build a Unicode map from the glyph names.
inline std::string relabelCharMaps(std::string font, uint16_t platform, uint16_t encoding, bool removeAll = false)
{
    font.replace(tableRecord(font, "post"), 4, "xost");
    const size_t cmap = readU32(font, tableRecord(font, "cmap") + 8);
    if (removeAll) {
        writeU16(font, cmap + 2, 0);
        return font;
    }
    const uint16_t maps = readU16(font, cmap + 2);
    for (uint16_t i = 0; i < maps; ++i) {
        writeU16(font, cmap + 4 + 8 * size_t(i), platform);
        writeU16(font, cmap + 6 + 8 * size_t(i), encoding);
    }
    return font;
}

class FontFixture : public GLTest {
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        engine::Configuration::getInstance()->gatherGPUInfo();
        engine::FileUtilsLinux::setResourceRoot(base.path() + "root/");
        fontBytes = TempDir::read(BQ_TEST_FONT);
        ASSERT_FALSE(fontBytes.empty());
        asset(kFontName, fontBytes);
        // The atlas posts its purge events through the director's dispatcher, which starts disabled.
        engine::Director::getInstance()->getEventDispatcher()->setEnabled(true);
    }

    void TearDown() override
    {
        engine::FontAtlasCache::purgeCachedData();
        engine::PoolManager::getInstance()->getCurrentPool()->clear();
        engine::FontFreeType::shutdownFreeType();
        engine::FileUtils::destroyInstance();
        engine::FileUtilsLinux::setResourceRoot("");
        GLTest::TearDown();
    }

    // Writes a file under the asset root; answers its absolute path.
    std::string asset(const std::string& relative, const std::string& bytes) const
    {
        return base.write("root/" + relative, bytes);
    }

    ScopedHome home;
    TempDir base;
    std::string fontBytes;
};

} // namespace bqtest
