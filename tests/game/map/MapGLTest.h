// Fixture of the map's interface tests: a level GL test with the menus' shared frames and the doors' frames in
// the sprite-frame cache, the two interface fonts, a recording sound engine, and a map scene to run.
#pragma once

#include "engine/foundation/Director.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/EventListenerTouch.h"
#include "engine/foundation/Value.h"
#include "engine/scene/ActionManager.h"
#include "engine/scene/SpriteFrameCache.h"
#include "game/map/BQMapScene.h"
#include "game/map/BQMapUILayer.h"
#include "tests/game/gui/GuiTestViews.h"
#include "tests/game/support/LevelGLTest.h"
#include "tests/game/support/ScreenTouches.h"
#include "tests/game/support/SkillBench.h"
#include "tests/support/CaptureStdout.h"
#include "tests/support/Frames.h"
#include "tests/support/TempDir.h"

#include <cmath>

namespace bqtest {

// An animation file's entry: the frames prefix_0001.png (first) to prefix_000N.png (last).
inline engine::ValueMap frameSequence(const std::string& prefix, int first, int last)
{
    return {{"prefix", engine::Value(prefix)}, {"fromIndex", engine::Value(first)}, {"toIndex", engine::Value(last)}};
}

// The actions running on the node.
inline int runningActions(engine::Node* node)
{
    return static_cast<int>(node->getActionManager()->getNumberOfRunningActionsInTarget(node));
}

// The panel's solid colour in the test sheet (0xRRGGBBAA).
constexpr std::uint32_t kPanelColour = 0x402C20FF;

class MapGLTest : public LevelGLTest {
protected:
    void SetUp() override
    {
        LevelGLTest::SetUp();
        sounds = RecordingSoundEngine::install();
        for (const char* font : {"fonts/ObelixPro.ttf", "fonts/Comic_Book.ttf"}) {
            writeAsset(font, TempDir::read(BQ_TEST_FONT));
        }
        writeSheet("menus.plist", "menus.png",
                   {{"ui_common_background.png", 96, 96, kPanelColour},
                    {"option_menu_ingame_confirm_header.png", 300, 44},
                    {"option_menu_ingame_confirmdialog_buttons_0001.png", 170, 70},
                    {"general_options_closebutton.png", 52, 52},
                    {"general_options_buttons_0001.png", 200, 45},
                    {"map_ui_common_button.png", 140, 60},
                    {"background_tile.png", 2, 768},
                    {"background_cloud1.png", 100, 40},
                    {"background_cloud2.png", 90, 30},
                    {"background_cloud3.png", 120, 40},
                    {"background_army_back.png", 200, 60},
                    {"background_army_front.png", 220, 70}});
        writeSheet("doors.plist", "doors.png",
                   {{"loading_door.png", 1100, 384, 0x5C3A22FF},
                    {"loading_door_detail1.png", 300, 20},
                    {"loading_door_detail2.png", 300, 20},
                    {"loading_door_tip_container.png", 60, 30},
                    {"loading_door_skull.png", 60, 60},
                    {"loading_door_skull_eyes_mask.png", 30, 10},
                    {"loading_door_skull_eyes_front.png", 30, 10}});
        engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("menus.plist");
        engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("doors.plist");
    }

    // A map scene running on a window of the frame size, its doors already open and touch given back (a new
    // level's flag holds it until the flag is down).
    BQMapScene* runMap(const engine::Size& frame = engine::Size(1024, 768))
    {
        // The interface layer places itself on the view's safe area as the scene is made.
        if (engine::Director::getInstance()->getOpenGLView() == nullptr) useView(new RecordingGLView(frame));
        BQMapScene* map = BQMapScene::create(false);
        runScene(map, frame);
        stepSeconds(0.5f);
        for (int step = 0; step < 180 && map->getTouchCover() != nullptr; ++step) stepSeconds(1.0f / 60.0f);
        return map;
    }

    // Counts the touches that reach a listener behind everything on the screen.
    void listenBehind()
    {
        auto* behind = engine::EventListenerTouchOneByOne::create();
        behind->onTouchBegan = [this](engine::Touch*, engine::Event*) {
            ++touchesBehind;
            return false;
        };
        engine::Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(behind, 1000);
    }

    // The screen point at the middle of a node.
    static engine::Vec2 middleOf(engine::Node* node)
    {
        const engine::Size& size = node->getContentSize();
        return node->convertToWorldSpace(engine::Vec2(size.width / 2.0f, size.height / 2.0f));
    }

    RecordingSoundEngine* sounds = nullptr;
    int touchesBehind = 0;
};

} // namespace bqtest
