/*
 * Checks how BQGameResources picks the HD or SD sprite folder from the device's figures, which
 * search paths follow from that choice, and how environment variables override the figures. The
 * helper choose rebuilds the manager and the file search list for an invented device, and the
 * tests then read the outcome from the manager, FileUtils, the Director and the recorded crash
 * values. Because the choice also changes process-wide state, TearDown puts the environment and
 * the content scale back. The last test covers the load queue and load index, which stand apart
 * from the folder choice.
 */
#include "game/app/BQGameResources.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/FileUtils.h"
#include "engine/platform/Device.h"
#include "game/app/BQUtils.h"
#include "tests/game/support/GameTest.h"
#include "tests/support/CaptureStdout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace {

class BQGameResourcesTest : public bqtest::GameTest {
protected:
    void TearDown() override
    {
        // Environment variables outlive the test, and a leftover BQ_DPI would change what
        // readDeviceCapabilities returns in later tests of this process.
        for (const char* variable : {"BQ_DPI", "BQ_MEMORY_MB", "BQ_MAX_TEXTURE_SIZE"}) unsetenv(variable);
        // Choosing HD sets the scale to 2 on the Director, so it is put back to 1 for the tests
        // that follow.
        engine::Director::getInstance()->setContentScaleFactor(1.0f);
        bqtest::GameTest::TearDown();
    }

    // A fresh manager and search list, choosing for the given device.
    BQGameResources* choose(int dpi, unsigned int memoryMB, int maxTextureSize)
    {
        // Both singletons go. A FileUtils that survived would still carry the folder chosen for
        // the previous device, and front() would then no longer be the default root.
        BQGameResources::destroyInstance();
        engine::FileUtils::destroyInstance();
        // Has to be read before chooseSpriteFolder, which puts the sprite folder in front of it.
        defaultRoot = searchPaths().front();
        BQGameResources* resources = BQGameResources::getInstance();
        // Captures by value, since the manager keeps the provider beyond this call and the
        // parameters would be gone by then.
        resources->setCapabilitiesProvider([=] {
            BQDeviceCapabilities device;
            device.dpi = dpi;
            device.memoryMB = memoryMB;
            device.maxTextureSize = maxTextureSize;
            return device;
        });
        resources->chooseSpriteFolder();
        return resources;
    }

    // The reference belongs to the current FileUtils instance, so one taken before a call to
    // choose must not be used after it.
    static const std::vector<std::string>& searchPaths() { return engine::FileUtils::getInstance()->getSearchPaths(); }

    // The engine's own entry, with which a fresh search list starts; relative folders go under it.
    std::string defaultRoot;
};

TEST_F(BQGameResourcesTest, SpriteFolderNeedsDensityMemoryAndTextureSize)
{
    struct Case {
        int dpi;
        unsigned int memoryMB;
        int maxTextureSize;
        bool hd;
    };
    // Each limit is tried from both sides while the other two figures pass: density needs at least
    // 240, memory more than 512 and texture size more than 2048. So 240 is enough but 239 isn't,
    // 513 is enough but 512 isn't, and 2049 is enough but 2048 isn't. The last device misses all
    // three.
    const std::vector<Case> cases = {
        {240, 1024, 4096, true}, {239, 1024, 4096, false}, {480, 4096, 2048, false}, {480, 4096, 2049, true},
        {300, 512, 4096, false}, {300, 513, 4096, true},   {163, 512, 2048, false},
    };
    for (const Case& c : cases) {
        const std::string label = std::to_string(c.dpi) + " dpi, " + std::to_string(c.memoryMB) + " MiB, " +
                                  std::to_string(c.maxTextureSize);
        BQGameResources* resources = choose(c.dpi, c.memoryMB, c.maxTextureSize);
        const std::string folder = c.hd ? "BQ7/Sprites/HD/" : "BQ7/Sprites/SD/";
        EXPECT_EQ(resources->isHD(), c.hd) << label;
        EXPECT_EQ(resources->getSpriteFolder(), folder) << label;
        EXPECT_EQ(searchPaths().front(), defaultRoot + folder) << label;
        EXPECT_FLOAT_EQ(engine::Director::getInstance()->getContentScaleFactor(), c.hd ? 2.0f : 1.0f) << label;
        EXPECT_EQ(platform().getCrashValues().at("hd"), c.hd ? "true" : "false") << label;
    }
}

TEST_F(BQGameResourcesTest, SearchPathsRunFromTheSpriteFolderToItsCommonFolder)
{
    BQGameResources* resources = choose(300, 2048, 4096);
    resources->addSearchPaths();
    const std::vector<std::string>& paths = searchPaths();
    // Two entries exist before addSearchPaths: the chosen sprite folder and the default root. The
    // 164 added ones are 136 fixed folders at indices 2 to 137, then 28 sprite folders at 138 to
    // 165.
    ASSERT_EQ(paths.size(), 2u + 164u);
    EXPECT_EQ(paths[0], defaultRoot + "BQ7/Sprites/HD/");
    EXPECT_EQ(paths[1], defaultRoot);
    EXPECT_EQ(paths[2], defaultRoot + "BQ7/");
    EXPECT_EQ(paths[2 + 135], defaultRoot + "BQ7/Sounds/Packs/Powers/") << "the last of the fixed folders";
    EXPECT_EQ(paths[2 + 136], defaultRoot + "BQ7/Sprites/HD/Splash/") << "the first sprite folder";
    EXPECT_EQ(paths.back(), defaultRoot + "BQ7/Sprites/HD/Common/");
    for (const char* folder : {"BQ7/Animations/Races/Warmongers/Towers/Rocket/Extras/", "BQ7/Animations/Heroes/Mammoth/",
                               "BQ7/LevelModes/Iron/", "BQ7/Sounds/Fx/VoiceOver/Reinforcements/",
                               "BQ7/Sounds/Fx/Towers/IgnisAltar/", "BQ7/Sprites/HD/Gameplay/Races/MercenaryTroll/"}) {
        // A count of exactly 1 catches a folder listed twice as well as a missing one.
        EXPECT_EQ(std::count(paths.begin(), paths.end(), defaultRoot + folder), 1) << folder;
    }

    // Files are found by name in those folders; the sprite folder comes first.
    writeAsset("BQ7/Settings/towers_settings.plist", "settings");
    writeAsset("BQ7/Sprites/HD/Gameplay/Gui/gui_common.plist", "sheet");
    // The same name lies in two searched folders. The sprite folder is at index 0 and Settings
    // comes later, so the sprite copy has to win.
    writeAsset("BQ7/Sprites/HD/clash.txt", "sprites");
    writeAsset("BQ7/Settings/clash.txt", "settings");
    engine::FileUtils* files = engine::FileUtils::getInstance();
    EXPECT_EQ(files->fullPathForFilename("towers_settings.plist"), assetRoot() + "BQ7/Settings/towers_settings.plist");
    EXPECT_EQ(files->fullPathForFilename("gui_common.plist"), assetRoot() + "BQ7/Sprites/HD/Gameplay/Gui/gui_common.plist");
    EXPECT_EQ(files->getStringFromFile("clash.txt"), "sprites");
}

TEST_F(BQGameResourcesTest, DeviceFiguresComeFromTheDeviceUnlessTheEnvironmentSetsThem)
{
    const BQDeviceCapabilities device = BQGameResources::readDeviceCapabilities();
    EXPECT_EQ(device.dpi, engine::Device::getDPI());
    EXPECT_EQ(device.memoryMB, BQUtils::getPhysicalMemoryMB());

    setenv("BQ_DPI", "300", 1);
    setenv("BQ_MEMORY_MB", "513", 1);
    setenv("BQ_MAX_TEXTURE_SIZE", "4096", 1);
    const BQDeviceCapabilities set = BQGameResources::readDeviceCapabilities();
    EXPECT_EQ(set.dpi, 300);
    EXPECT_EQ(set.memoryMB, 513u);
    EXPECT_EQ(set.maxTextureSize, 4096);
    // No provider is set here, so the figures just put in the environment decide: 300, 513 and
    // 4096 pass all three limits.
    BQGameResources::getInstance()->chooseSpriteFolder();
    EXPECT_TRUE(BQGameResources::getInstance()->isHD()) << "the default provider reads the environment";

    // Text that isn't a number is logged and the device's own density is used, rather than 0 or
    // the earlier 300.
    setenv("BQ_DPI", "lots", 1);
    bqtest::CaptureStdout capture;
    EXPECT_EQ(BQGameResources::readDeviceCapabilities().dpi, engine::Device::getDPI());
    EXPECT_NE(capture.finish().find("ERROR: BQ_DPI=lots is not a number, ignored"), std::string::npos);
}

TEST_F(BQGameResourcesTest, LoadQueueAndIndex)
{
    BQGameResources* resources = BQGameResources::getInstance();
    EXPECT_TRUE(resources->getLoadQueue().empty());
    // getLoadQueue hands out the queue itself, so an entry pushed through it is there when the
    // manager is asked again.
    resources->getLoadQueue().push_back(engine::Value(engine::ValueMap{{"plist", engine::Value("a.plist")}}));
    EXPECT_EQ(BQGameResources::getInstance()->getLoadQueue().size(), 1u);
    resources->incrementLoadIndex();
    resources->incrementLoadIndex();
    EXPECT_EQ(resources->getLoadIndex(), 2);
    resources->resetLoadIndex();
    EXPECT_EQ(resources->getLoadIndex(), 0);
}

} // namespace
