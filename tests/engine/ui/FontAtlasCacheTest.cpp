#include "engine/ui/FontAtlasCache.h"

#include "engine/foundation/EventCustom.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/EventListenerCustom.h"
#include "engine/ui/FontAtlas.h"
#include "tests/engine/ui/FontTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using engine::FontAtlas;
using engine::FontAtlasCache;
using engine::TTFConfig;

class FontAtlasCacheTest : public bqtest::FontFixture {
protected:
    FontAtlas* get(float size, int outline = 0, bool distanceField = false, const std::string& name = bqtest::kFontName)
    {
        const TTFConfig config(name, size, engine::GlyphCollection::DYNAMIC, nullptr, distanceField, outline);
        return FontAtlasCache::getFontAtlasTTF(config);
    }

    // Holds the atlas's font so the test can see when the atlas is destroyed (it drops its font then).
    engine::Font* watch(FontAtlas* atlas)
    {
        engine::Font* font = atlas->getFont();
        // Retained before the pool is cleared, so the font lives on whatever else lets go.
        // Clearing takes away references still waiting in the autorelease pool; after that, a
        // count lower by one means the atlas has let go.
        font->retain();
        engine::PoolManager::getInstance()->getCurrentPool()->clear();
        watched.push_back(font);
        return font;
    }

    void TearDown() override
    {
        // Atlases go first, while the watched fonts are still held, then the test's own
        // references, and the base fixture last.
        FontAtlasCache::purgeCachedData();
        for (engine::Font* font : watched) font->release();
        bqtest::FontFixture::TearDown();
    }

    std::vector<engine::Font*> watched;
};

// One look-up to compare with the plain 12 point atlas; shared tells whether it must return that
// same atlas.
struct KeyCase {
    const char* what;
    float size;
    int outline;
    bool distanceField;
    bool shared;
};

TEST_F(FontAtlasCacheTest, AtlasesAreSharedByFontSizeAndStyle)
{
    FontAtlas* base = get(12.0f);
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(base->getReferenceCount(), 1u) << "a look-up takes no reference for the caller";
    FontAtlas* outline1 = get(12.0f, 1);
    FontAtlas* distance = get(12.0f, 0, true);
    // The key keeps the size to two decimals: 12.004 and 12.0 both come to 12.00 and meet in one
    // atlas, while 13.0 gets its own.
    const KeyCase cases[] = {
        {"same configuration", 12.0f, 0, false, true},
        {"size equal to two decimals", 12.004f, 0, false, true},
        {"another size", 13.0f, 0, false, false},
        {"an outline", 12.0f, 2, false, false},
        {"distance field", 12.0f, 0, true, false},
    };
    for (const KeyCase& c : cases) {
        FontAtlas* atlas = get(c.size, c.outline, c.distanceField);
        ASSERT_NE(atlas, nullptr) << c.what;
        EXPECT_EQ(atlas == base, c.shared) << c.what;
    }
    EXPECT_NE(outline1, get(12.0f, 2));
    EXPECT_EQ(outline1, get(12.0f, 1));
    EXPECT_EQ(distance, get(12.0f, 0, true));
    EXPECT_TRUE(static_cast<engine::FontFreeType*>(distance->getFont())->isDistanceFieldEnabled());
    // With an outline the distance field is off, so the key is that of the plain outlined font.
    EXPECT_EQ(get(12.0f, 1, true), outline1);
    EXPECT_FALSE(static_cast<engine::FontFreeType*>(outline1->getFont())->isDistanceFieldEnabled());
}

TEST_F(FontAtlasCacheTest, LongPathsThatDifferAtTheEndKeepTheirOwnAtlases)
{
    // The folder alone is 6 + 121 + 121 = 248 characters, and the two paths first differ after it;
    // a key cut off within the folder would give both the same atlas. The files hold the same
    // bytes, so the path is all that tells them apart.
    const std::string folder = "fonts/" + std::string(120, 'd') + "/" + std::string(120, 'e') + "/";
    asset(folder + "first.ttf", fontBytes);
    asset(folder + "second.ttf", fontBytes);
    FontAtlas* first = get(12.0f, 0, false, folder + "first.ttf");
    FontAtlas* second = get(12.0f, 0, false, folder + "second.ttf");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(get(12.0f, 0, false, folder + "second.ttf"), second);
}

TEST_F(FontAtlasCacheTest, MissingOrBrokenFontGivesNull)
{
    asset("fonts/broken.ttf", "not a font");
    EXPECT_EQ(get(12.0f, 0, false, "fonts/missing.ttf"), nullptr);
    EXPECT_EQ(get(12.0f, 0, false, "fonts/broken.ttf"), nullptr);
    // Nothing was cached for them: the broken one is looked at again once repaired.
    asset("fonts/broken.ttf", fontBytes);
    EXPECT_NE(get(12.0f, 0, false, "fonts/broken.ttf"), nullptr);
}

TEST_F(FontAtlasCacheTest, ReleaseDropsTheEntryWhenOnlyTheCacheIsLeft)
{
    FontAtlas* atlas = get(20);
    ASSERT_NE(atlas, nullptr);
    engine::Font* font = watch(atlas);
    // Two references now, the cache's and this one. The first release below goes back to 1 and
    // leaves the entry; the second finds the cache as the last holder and drops the entry with the
    // atlas.
    atlas->retain(); // a label
    EXPECT_TRUE(FontAtlasCache::releaseFontAtlas(atlas));
    EXPECT_EQ(atlas->getReferenceCount(), 1u);
    EXPECT_EQ(get(20), atlas) << "still cached";

    const unsigned int fontHolders = font->getReferenceCount();
    EXPECT_TRUE(FontAtlasCache::releaseFontAtlas(atlas));
    EXPECT_EQ(font->getReferenceCount(), fontHolders - 1) << "the atlas is gone";
    FontAtlas* fresh = get(20);
    ASSERT_NE(fresh, nullptr);
    // Fonts are compared rather than atlases: the old font is still held by the test, so no new
    // font can have its address, whereas a new atlas could land where the old one was.
    EXPECT_NE(fresh->getFont(), font);
}

TEST_F(FontAtlasCacheTest, ReleaseRefusesAtlasesItDoesNotHold)
{
    EXPECT_FALSE(FontAtlasCache::releaseFontAtlas(nullptr));
    engine::FontFreeType* font =
        engine::FontFreeType::create(bqtest::kFontName, 20, engine::GlyphCollection::DYNAMIC, nullptr);
    ASSERT_NE(font, nullptr);
    // Made by the font directly, so the cache has no entry for it. A refused release must leave
    // the count at 1, as the test gives that reference back itself.
    FontAtlas* stranger = font->createFontAtlas();
    EXPECT_FALSE(FontAtlasCache::releaseFontAtlas(stranger));
    EXPECT_EQ(stranger->getReferenceCount(), 1u);
    stranger->release();
}

TEST_F(FontAtlasCacheTest, PurgeEmptiesTheCache)
{
    FontAtlas* small = get(10);
    FontAtlas* large = get(30, 1);
    ASSERT_NE(small, nullptr);
    ASSERT_NE(large, nullptr);
    engine::Font* smallFont = watch(small);
    engine::Font* largeFont = watch(large);
    const unsigned int smallHolders = smallFont->getReferenceCount();
    const unsigned int largeHolders = largeFont->getReferenceCount();
    FontAtlasCache::purgeCachedData();
    EXPECT_EQ(smallFont->getReferenceCount(), smallHolders - 1);
    EXPECT_EQ(largeFont->getReferenceCount(), largeHolders - 1);
    FontAtlas* again = get(10);
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again->getFont(), smallFont);
}

// Behaves as a label does on the purge and reset events: gives its atlas back, then takes a fresh one.
struct FakeLabel {
    FontAtlas* atlas = nullptr;
    std::vector<std::string> heard;

    // Lets go of nothing held before, so the old atlas must have been given back, as onPurge does,
    // by the time this runs again.
    void take(FontAtlas* newAtlas)
    {
        atlas = newAtlas;
        atlas->retain();
    }
    void onPurge(engine::EventCustom* event)
    {
        heard.push_back(event->getEventName());
        if (event->getUserData() == atlas) FontAtlasCache::releaseFontAtlas(atlas);
    }
    void onReset(engine::EventCustom* event)
    {
        heard.push_back(event->getEventName());
        if (event->getUserData() != atlas) return;
        const TTFConfig config(bqtest::kFontName, 16);
        take(FontAtlasCache::getFontAtlasTTF(config));
    }
};

TEST_F(FontAtlasCacheTest, PurgeRebuildsAtlasesThatLabelsStillUse)
{
    FakeLabel label;
    const TTFConfig config(bqtest::kFontName, 16);
    label.take(FontAtlasCache::getFontAtlasTTF(config));
    ASSERT_NE(label.atlas, nullptr);
    engine::Font* oldFont = watch(label.atlas);
    const unsigned int oldFontHolders = oldFont->getReferenceCount();
    auto* dispatcher = engine::Director::getInstance()->getEventDispatcher();
    auto* purge = dispatcher->addCustomEventListener(FontAtlas::CMD_PURGE_FONTATLAS,
                                                     [&](engine::EventCustom* e) { label.onPurge(e); });
    auto* reset = dispatcher->addCustomEventListener(FontAtlas::CMD_RESET_FONTATLAS,
                                                     [&](engine::EventCustom* e) { label.onReset(e); });

    FontAtlasCache::purgeCachedData();
    // One event of each kind: if the atlas made during the reset were purged in the same pass, a
    // second pair would be heard.
    const std::vector<std::string> expected = {"__cc_PURGE_FONTATLAS", "__cc_RESET_FONTATLAS"};
    EXPECT_EQ(label.heard, expected);
    EXPECT_EQ(oldFont->getReferenceCount(), oldFontHolders - 1) << "the old atlas is gone";
    ASSERT_NE(label.atlas, nullptr);
    EXPECT_NE(label.atlas->getFont(), oldFont);
    EXPECT_EQ(label.atlas->getReferenceCount(), 2u) << "the cache's and the label's";
    // The atlas made during the reset stays cached, so the label can give it back.
    EXPECT_EQ(FontAtlasCache::getFontAtlasTTF(config), label.atlas);
    engine::Font* newFont = watch(label.atlas);
    const unsigned int newFontHolders = newFont->getReferenceCount();
    EXPECT_TRUE(FontAtlasCache::releaseFontAtlas(label.atlas));
    EXPECT_TRUE(FontAtlasCache::releaseFontAtlas(label.atlas));
    EXPECT_EQ(newFont->getReferenceCount(), newFontHolders - 1);
    // Both closures refer to the local label, and TearDown purges the cache once more after it has
    // gone.
    dispatcher->removeEventListener(purge);
    dispatcher->removeEventListener(reset);
}

} // namespace
