// Sprite sheets: the frame lists of every format, nine-patch frames included, over a real texture.
#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/FuzzTargets.h"

#include "engine/foundation/Image.h"
#include "engine/scene/SpriteFrame.h"
#include "engine/scene/SpriteFrameCache.h"
#include "tests/fuzz/SeedCorpus.h"

#include <cstdio>

namespace bqfuzz {

int fuzzSpriteSheet(const uint8_t* data, size_t size)
{
    setUpEngine(true);
    static const bool textureWritten = [] {
        const std::vector<uint8_t> png = sheetTexturePng();
        writeScratch("assets/sheet.png", png.data(), png.size());
        return true;
    }();
    (void)textureWritten;
    writeScratch("assets/sheet.plist", data, size);
    engine::SpriteFrameCache* cache = engine::SpriteFrameCache::getInstance();
    cache->addSpriteFramesWithFile("sheet.plist");
    // What a sprite does with a frame: take its rectangles and offsets.
    for (const char* name : {"a.png", "b.9.png", "c.png"}) {
        if (engine::SpriteFrame* frame = cache->getSpriteFrameByName(name)) {
            (void)frame->getRectInPixels();
            (void)frame->getOffsetInPixels();
        }
    }
    engine::SpriteFrameCache::destroyInstance();
    drainPool();
    return 0;
}

} // namespace bqfuzz
