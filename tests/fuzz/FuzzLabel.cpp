// Label text: any bytes as the string of a TrueType label, laid out with the options the first byte picks.
#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/FuzzTargets.h"

#include "engine/ui/FontAtlasCache.h"
#include "engine/ui/Label.h"

#include <cstdlib>
#include <string>

namespace bqfuzz {

const char* const kLabelFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

namespace {

// The atlas cache is a static map: at exit, atlases only it holds would be orphaned when the map is destroyed
// and the leak checker would report them. They are given back first, as when the game ends.
void purgeFontAtlases()
{
    engine::FontAtlasCache::purgeCachedData();
}

} // namespace

int fuzzLabel(const uint8_t* data, size_t size)
{
    setUpEngine(true);
    if (size == 0) return 0;
    const uint8_t options = data[0];
    // Long texts only repeat what short ones reach, at the cost of speed.
    const std::string text(reinterpret_cast<const char*>(data + 1), std::min<size_t>(size - 1, 2048));
    engine::Label* label = engine::Label::createWithTTF("", kLabelFont, 8.0f + (options & 7));
    if (label != nullptr) {
        // Registered once a label exists, so it runs before the singletons that label brought up go away.
        static const bool purgeAtExit = std::atexit(purgeFontAtlases) == 0;
        (void)purgeAtExit;
        if (options & 0x08) label->setMaxLineWidth(40.0f);
        if (options & 0x10) label->setDimensions(60.0f, 30.0f);
        if (options & 0x20) label->setLineBreakWithoutSpace(true);
        label->setOverflow(static_cast<engine::Label::Overflow>((options >> 6) & 3));
        label->setString(text);
        (void)label->getStringNumLines();
        (void)label->getContentSize();
    }
    drainPool();
    return 0;
}

} // namespace bqfuzz
