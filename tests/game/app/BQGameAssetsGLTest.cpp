/*
 * Checks how asset groups named in a property list are loaded and unloaded, with small sheets
 * written for the test. The fixture writes two sheets, an animation file and a list with the
 * groups common and hero; the tests then load groups by name and look into the frame, texture and
 * animation caches. Those caches and the default pixel format are shared engine state, so the
 * order of the loads matters and the format is put back afterwards.
 */
#include "game/app/BQGameAssets.h"

#include "engine/foundation/AutoreleasePool.h"
#include "engine/foundation/Director.h"
#include "engine/renderer/TextureCache.h"
#include "engine/scene/AnimationCache.h"
#include "engine/scene/SpriteFrame.h"
#include "engine/scene/SpriteFrameCache.h"
#include "tests/game/support/GameGLTest.h"

#include <gtest/gtest.h>

#include <algorithm>

using engine::Texture2D;
using engine::Value;
using engine::ValueMap;

namespace {

Value dict(ValueMap map)
{
    return Value(std::move(map));
}

// Without a format the entry is an empty dictionary, which stands for a sheet that names no
// pixelFormat.
Value texture(const char* pixelFormat = nullptr)
{
    return pixelFormat == nullptr ? dict({}) : dict({{"pixelFormat", Value(pixelFormat)}});
}

class BQGameAssetsGLTest : public bqtest::GameGLTest {
protected:
    void SetUp() override
    {
        bqtest::GameGLTest::SetUp();
        // Loading a sheet changes this engine-wide default, so it is remembered before any load
        // and restored in TearDown.
        _savedFormat = Texture2D::getDefaultAlphaPixelFormat();
        writeSheet("gui.plist", "gui.png", {{"button.png", 4, 4}});
        writeSheet("hero.sheet.plist", "hero.png", {{"hero_0001.png", 4, 4}, {"hero_0002.png", 4, 4}});
        // The prefix and the indexes 1 to 2 stand for hero_0001.png and hero_0002.png, the frames
        // of the sheet written above.
        writeAssetPlist("hero_animations.plist",
                        {{"animations", dict({{"hero_run", dict({{"prefix", Value("hero")},
                                                                 {"fromIndex", Value(1)},
                                                                 {"toIndex", Value(2)}})}})}});
        // The animation belongs to the group common, but its frames come from the hero sheet. A
        // test that wants hero_run complete has to load hero first.
        writeAssetPlist("gameScene.common.assets.plist",
                        {{"common", dict({{"textures", dict({{"gui.plist", texture("RGBA4444")}})},
                                          {"animations", dict({{"hero_animations.plist", Value(true)}})}})},
                         {"hero", dict({{"textures", dict({{"hero.sheet.plist", texture()}})}})}});
    }

    void TearDown() override
    {
        Texture2D::setDefaultAlphaPixelFormat(_savedFormat);
        bqtest::GameGLTest::TearDown();
    }

    // Null when the frame isn't cached, which the tests use to prove an unload.
    static engine::SpriteFrame* frame(const char* name)
    {
        return engine::SpriteFrameCache::getInstance()->getSpriteFrameByName(name);
    }
    static Texture2D* cachedTexture(const char* name)
    {
        return engine::Director::getInstance()->getTextureCache()->getTextureForKey(name);
    }

    Texture2D::PixelFormat _savedFormat = Texture2D::PixelFormat::RGBA8888;
};

TEST_F(BQGameAssetsGLTest, GroupsLoadSheetsInTheirFormatThenAnimations)
{
    // Loaded first for two reasons: hero_run in the next group needs these frames, and the
    // RGBA4444 sheet has not yet changed the default format.
    loadGameAssetsFromFile("gameScene.common.assets.plist", "hero");
    ASSERT_NE(frame("hero_0001.png"), nullptr);
    EXPECT_EQ(frame("hero_0001.png")->getTexture()->getPixelFormat(), Texture2D::PixelFormat::RGBA8888)
        << "no pixelFormat loads as RGBA8888";

    loadGameAssetsFromFile("gameScene.common.assets.plist", "common");
    ASSERT_NE(frame("button.png"), nullptr);
    EXPECT_EQ(frame("button.png")->getTexture()->getPixelFormat(), Texture2D::PixelFormat::RGBA4444);
    EXPECT_EQ(Texture2D::getDefaultAlphaPixelFormat(), Texture2D::PixelFormat::RGBA4444)
        << "the last sheet's format stays the default";
    ASSERT_NE(engine::AnimationCache::getInstance()->getAnimation("hero_run"), nullptr)
        << "animation files load after the sheets whose frames they name";
    // Two frames show that both indexes of the range were found.
    EXPECT_EQ(engine::AnimationCache::getInstance()->getAnimation("hero_run")->getFrames().size(), 2);
    // The value map keeps the last value, so the steps in between are looked up in the list of
    // recorded calls.
    const auto& crash = platform().getCrashValues();
    EXPECT_EQ(crash.at("game_load_assets"), "finish");
    const auto& calls = platform().getCalls();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "crash value game_load_assets = texture: gui.plist"), calls.end());
    EXPECT_NE(std::find(calls.begin(), calls.end(), "crash value game_load_assets = animation: hero_animations.plist"),
              calls.end());
}

TEST_F(BQGameAssetsGLTest, UnloadingRemovesFramesTexturesAndAnimations)
{
    loadGameAssetsFromFile("gameScene.common.assets.plist", "common");
    loadGameAssetsFromFile("gameScene.common.assets.plist", "hero");
    // Both textures must be present now, or the null checks below would prove nothing.
    ASSERT_NE(cachedTexture("gui.png"), nullptr);
    ASSERT_NE(cachedTexture("hero.png"), nullptr);

    unloadGameAssetsFromFile("gameScene.common.assets.plist", "common");
    // Releases what the autorelease pool still holds before the caches are examined.
    engine::PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(frame("button.png"), nullptr);
    EXPECT_EQ(cachedTexture("gui.png"), nullptr);
    EXPECT_EQ(engine::AnimationCache::getInstance()->getAnimation("hero_run"), nullptr);
    EXPECT_NE(frame("hero_0001.png"), nullptr) << "another group's sheet stays";

    // A sheet named a.b.plist names its texture a.png.
    unloadSpriteSheet("hero.sheet.plist");
    // This sheet was removed by its own file name, not through its group.
    EXPECT_EQ(frame("hero_0001.png"), nullptr);
    EXPECT_EQ(cachedTexture("hero.png"), nullptr);

    // Loaded again after the unload, the sheet comes back.
    loadGameAssetsFromFile("gameScene.common.assets.plist", "common");
    EXPECT_NE(frame("button.png"), nullptr);
}

} // namespace
