/*
 * Holds what the widget tests share: a view with a chosen safe area, a sheet of frames, a font, a
 * string table and a way to put units on the level. The set-up comes first; a test then writes the
 * assets it needs before it creates the widgets that read them. The device name in the environment
 * is cleared before and after each test, so none depends on another's device.
 */
#include "tests/game/gui/GuiWidgetGLTest.h"

#include "engine/foundation/Director.h"
#include "engine/scene/SpriteFrameCache.h"
#include "game/gameplay/BQLayerEntities.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace bqtest {

void SafeAreaGLView::attach(const engine::Size& frame, const engine::Rect& safeArea)
{
    auto* view = new SafeAreaGLView(frame, safeArea);
    engine::Director::getInstance()->setOpenGLView(view);
    view->release();
}

void GuiWidgetGLTest::SetUp()
{
    LevelGLTest::SetUp();
    // A device name set in the shell that starts the tests would otherwise count as well.
    unsetenv("BQ_DEVICE_NAME");
}

void GuiWidgetGLTest::TearDown()
{
    unsetenv("BQ_DEVICE_NAME");
    LevelGLTest::TearDown();
}

// The extra frames go into the same sheet as the common ones, so a test gets all of them with one
// call.
void GuiWidgetGLTest::loadFrames(const std::vector<SheetFrame>& extra)
{
    std::vector<SheetFrame> frames = {
        {"hero_frame_0001.png", 90, 60, 0x3050A0FF},
        {"hero_frame_0002.png", 90, 60, 0xF0D040FF},
        {"hero_frame_0003.png", 110, 80, 0x604020FF},
        {"hero_portrait_0001.png", 90, 60, 0x202020FF},
        {"hero_frame_bar_0001.png", 40, 4, 0xD02020FF},
        {"hero_frame_bar_0002.png", 40, 3, 0x20A0F0FF},
        {"hero_face.png", 90, 60, 0xA08060FF},
        {"door_0001.png", 90, 60, 0x505050FF},
        {"door_0002.png", 90, 60, 0x606060FF},
        {"gui_bottom_info.png", 600, 60, 0x403020FF},
        {"gui_bottom_info_image.png", 50, 50, 0x605040FF},
        {"gui_bottom_info_health_bar.png", 100, 8, 0x30C030FF},
        {"gui_bottom_info_health_bar_background.png", 100, 8, 0x801010FF},
        {"gui_bottom_info_armor_0003.png", 8, 8, 0x808080FF},
        {"gui_bottom_info_icon_infinite.png", 16, 10, 0xFFFFFFFF},
        {"boss_health_bar_box.png", 400, 50, 0x302820FF},
        {"boss_health_bar_0001.png", 200, 10, 0xE03020FF},
        {"boss_health_bar_0002.png", 200, 10, 0x401010FF},
        {"boss_health_bar_0003.png", 210, 14, 0x101010FF},
        {"boss_icon.png", 24, 24, 0xC0A030FF},
    };
    frames.insert(frames.end(), extra.begin(), extra.end());
    writeSheet("widgets.plist", "widgets.png", frames);
    engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("widgets.plist");
}

void GuiWidgetGLTest::writeFont()
{
    std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    // This ends only the helper, not the test that called it; the failure is still recorded.
    ASSERT_FALSE(bytes.str().empty());
    writeAsset("fonts/Comic_Book.ttf", bytes.str());
}

// The text is passed on unchanged, so the caller has to supply lines in the table's own format.
void GuiWidgetGLTest::writeStrings(const std::string& lines)
{
    writeAsset("Localized_en", lines);
}

// A failed spawn is reported with its key but does not stop the test, so the result can be null.
BQUnit* GuiWidgetGLTest::spawn(const std::string& key, const engine::Vec2& position, int army)
{
    BQUnit* unit = scene->getEntitiesLayer()->spawnUnit(key, army, position, false, 0, "", 1);
    EXPECT_NE(unit, nullptr) << key;
    return unit;
}

} // namespace bqtest
