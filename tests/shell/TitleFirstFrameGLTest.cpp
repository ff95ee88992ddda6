// The title's first frames, launched headless in the test's process on the sample content: the logo's opaque
// square hides the figure on the first frame, so that frame draws the square alone (one program for the driver to
// prepare before anything shows) and the figure is drawn from the next frame on, never while the square lets
// anything through; the pictures are those of a figure drawn from the start. And the game run as a process: before
// its first frame it reads and decodes the logo's sheet alone, reads no save and preloads no sound, the save, the
// logo's sound and the menu's sheets coming after. The launch's title reads the save after its first frame and the
// start's hero and game mode go over it then.
#include "engine/foundation/Director.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/EventListenerCustom.h"
#include "engine/platform/linux/GLViewImpl.h"
#include "engine/renderer/Renderer.h"
#include "engine/scene/Layer.h"
#include "game/gameplay/BQExoSkeletonNode.h"
#include "game/gameplay/BQGameObject.h"
#include "game/app/BQGameHeroes.h"
#include "game/map/BQMainScreen.h"
#include "game/progress/BQGameProgress.h"
#include "shell/AppDelegate.h"
#include "tests/shell/RunGame.h"
#include "tests/shell/SourceAssetsGameTest.h"
#include "tests/support/CaptureStdout.h"
#include "tests/support/Frames.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;

struct Frame {
    int64_t batches = -1;
    bool figureShown = false;
    int squareOpacity = -1;
    // Pixels with any colour, and the centre's red, green and blue.
    int lit = -1;
    uint32_t centre = 0;
};

class TitleFirstFrameGLTest : public bqtest::SourceAssetsGameTest {};

TEST_F(TitleFirstFrameGLTest, TheFirstFrameDrawsTheOpaqueSquareAloneAndTheFigureFollowsUnderIt)
{
    AppDelegate::Options options;
    options.headless = true;
    options.start = AppDelegate::Options::Start::Title;
    options.width = kWidth;
    options.height = kHeight;
    AppDelegate app(options, platform());
    ASSERT_TRUE(app.applicationDidFinishLaunching());

    engine::Director* director = engine::Director::getInstance();
    std::vector<Frame> frames;
    auto* listener = engine::EventListenerCustom::create(engine::Director::EVENT_AFTER_DRAW, [&](engine::EventCustom*) {
        Frame frame;
        frame.batches = director->getRenderer()->getDrawnBatches();
        auto* title = dynamic_cast<BQMainScreen*>(director->getRunningScene());
        auto* logo = title != nullptr && title->getSplashNode()->getChildrenCount() == 1
                         ? dynamic_cast<BQGameObject*>(title->getSplashNode()->getChildren().at(0))
                         : nullptr;
        if (logo != nullptr && logo->getExoSkeletonNode() != nullptr) {
            frame.figureShown = logo->getExoSkeletonNode()->isVisible();
            for (engine::Node* child : logo->getChildren()) {
                if (auto* square = dynamic_cast<engine::LayerColor*>(child)) frame.squareOpacity = square->getOpacity();
            }
        }
        // The pictures of the first frames, and one after the square has faded.
        const size_t index = frames.size() + 1;
        if (index <= 3 || index == 45) {
            const std::vector<uint8_t> pixels = dynamic_cast<engine::GLViewImpl*>(director->getOpenGLView())->readPixels();
            if (pixels.size() == static_cast<size_t>(kWidth) * kHeight * 4) {
                frame.lit = 0;
                for (size_t at = 0; at < pixels.size(); at += 4) {
                    frame.lit += (pixels[at] | pixels[at + 1] | pixels[at + 2]) != 0 ? 1 : 0;
                }
                const size_t centre = (static_cast<size_t>(kHeight / 2) * kWidth + kWidth / 2) * 4;
                frame.centre = (uint32_t(pixels[centre]) << 16) | (uint32_t(pixels[centre + 1]) << 8) | pixels[centre + 2];
            }
        }
        frames.push_back(frame);
    });
    director->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);
    bqtest::runFrames(45, 1.0f / 60);
    director->getEventDispatcher()->removeEventListener(listener);

    ASSERT_EQ(frames.size(), 45u);
    const Frame& first = frames[0];
    ASSERT_NE(first.squareOpacity, -1) << "the title's logo has its figure and its square";
    EXPECT_EQ(first.batches, 1) << "the first frame draws the square alone";
    EXPECT_FALSE(first.figureShown);
    EXPECT_EQ(first.squareOpacity, 255);
    EXPECT_EQ(first.lit, 0) << "the first frame is black";
    // The second frame draws the figure; the square's fade has not started, so the figure is wholly under it.
    EXPECT_TRUE(frames[1].figureShown);
    EXPECT_EQ(frames[1].squareOpacity, 255);
    EXPECT_EQ(frames[1].batches, 2);
    EXPECT_EQ(frames[1].lit, 0) << "a figure outside its square would show on its first frame";
    for (size_t i = 0; i < frames.size(); ++i) {
        if (!frames[i].figureShown) {
            EXPECT_EQ(frames[i].squareOpacity, 255) << "frame " << i + 1;
        }
        if (i > 0) {
            EXPECT_TRUE(frames[i].figureShown) << "frame " << i + 1;
        }
    }
    EXPECT_GT(frames[2].lit, 0) << "the fade has begun";
    EXPECT_EQ(frames[44].squareOpacity, 0);
    EXPECT_NE(frames[44].centre, 0u) << "the figure shows at the centre once its square has faded";
}

// The save is read after the first frame, in the first update after it, and the start's hero and game mode then go
// over the save's; the achievements, the news check and the consent request follow the read.
TEST_F(TitleFirstFrameGLTest, TheLaunchsTitleReadsTheSaveAfterItsFirstFrameAndTheStartsHeroAndModeGoOverIt)
{
    // The hero taken into battle is another than a fresh save's (the first).
    const std::string unit = "hero_ranger";
    AppDelegate::Options options;
    options.headless = true;
    options.start = AppDelegate::Options::Start::Title;
    options.hero = unit;
    options.gameMode = 2;
    AppDelegate app(options, platform());
    bqtest::CaptureStdout out;
    ASSERT_TRUE(app.applicationDidFinishLaunching());

    const auto saveRead = [this] { return platform().getCrashValues().count("game_save") != 0; };
    EXPECT_FALSE(saveRead()) << "read before the first frame";
    std::vector<bool> readByFrame;
    engine::Director* director = engine::Director::getInstance();
    auto* listener = engine::EventListenerCustom::create(engine::Director::EVENT_AFTER_DRAW, [&](engine::EventCustom*) {
        readByFrame.push_back(saveRead());
    });
    director->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);
    bqtest::runFrames(2, 1.0f / 60);
    director->getEventDispatcher()->removeEventListener(listener);
    const std::string log = out.finish();

    EXPECT_EQ(readByFrame, (std::vector<bool>{false, true})) << "read in the update after the first frame";
    EXPECT_EQ(platform().getCrashValues().at("game_save"), "finish");
    const int hero = BQGameHeroes::getInstance()->getHeroIndexByUnit(unit);
    EXPECT_GT(hero, 0);
    EXPECT_EQ(BQGameHeroes::getInstance()->getSelectedHero(), hero);
    EXPECT_EQ(BQGameProgress::getInstance()->getGameMode(), 2);
    // The news check and the consent request ran, after the read.
    const size_t news = log.find("BQNewsChecker: no news service configured");
    const size_t consent = log.find("UserAgeConsent: no consent service configured");
    ASSERT_NE(consent, std::string::npos) << log;
    EXPECT_LT(news, consent) << log;
}

TEST_F(TitleFirstFrameGLTest, AnUnknownHeroStillEndsTheLaunchAtOnce)
{
    AppDelegate::Options options;
    options.headless = true;
    options.start = AppDelegate::Options::Start::Title;
    options.hero = "no_such_unit";
    AppDelegate app(options, platform());
    bqtest::CaptureStdout out;
    EXPECT_FALSE(app.applicationDidFinishLaunching());
    EXPECT_NE(out.finish().find("no hero has the unit \"no_such_unit\""), std::string::npos);
}

// The files a run's timing trace says were read ("plist") and decoded ("decode") before its first frame was drawn.
struct BeforeFirstFrame {
    std::vector<std::string> plists;
    std::vector<std::string> decoded;
    // Sound lists preloaded ("sounds").
    std::vector<std::string> sounds;
    bool drawn = false;
};

BeforeFirstFrame readTrace(const std::string& path)
{
    BeforeFirstFrame result;
    std::istringstream in(bqtest::TempDir::read(path));
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string name;
        double clocks[4];
        std::string detail;
        words >> name >> clocks[0] >> clocks[1] >> clocks[2] >> clocks[3] >> detail;
        if (name == "first_frame_drawn") {
            result.drawn = true;
            break;
        }
        const std::string file = detail.substr(detail.rfind('/') + 1);
        if (name == "plist") result.plists.push_back(file);
        if (name == "decode") result.decoded.push_back(file);
        if (name == "sounds") result.sounds.push_back(file);
    }
    return result;
}

TEST_F(TitleFirstFrameGLTest, BeforeItsFirstFrameTheGameReadsAndDecodesTheLogosSheetAloneAndStartsNoSound)
{
    bqtest::TempDir dir;
    const std::string trace = dir.file("trace.txt");
    const char* root = std::getenv("BQ_ASSET_ROOT");
    const std::string oldRoot = root != nullptr ? root : "";
    setenv("BQ_ASSET_ROOT", BQ_SOURCE_ASSETS, 1);
    setenv("BQ_TIMING_TRACE", trace.c_str(), 1);
    const int status = bqtest::runGame({"--headless", "--frames", "3", "--screenshot", dir.file("shot.png")},
                                       dir.file("output.txt"));
    unsetenv("BQ_TIMING_TRACE");
    if (root != nullptr) {
        setenv("BQ_ASSET_ROOT", oldRoot.c_str(), 1);
    } else {
        unsetenv("BQ_ASSET_ROOT");
    }
    ASSERT_EQ(status, 0) << bqtest::TempDir::read(dir.file("output.txt"));

    const BeforeFirstFrame before = readTrace(trace);
    ASSERT_TRUE(before.drawn) << "no first frame in the trace";
    EXPECT_EQ(before.decoded, std::vector<std::string>{"splash.png"});
    EXPECT_EQ(before.sounds, std::vector<std::string>{}) << "the audio starts after the first frame";
    EXPECT_EQ(std::count(before.plists.begin(), before.plists.end(), "metagame_settings.plist"), 0)
        << "the save is read after the first frame";
    std::vector<std::string> sheets;
    for (const std::string& plist : before.plists) {
        for (const char* menu : {"privacy.plist", "main_screen.plist", "map_levelselect.plist", "ingame_options.plist",
                                 "ui_common.plist", "loading_doors.plist"}) {
            if (plist == menu) sheets.push_back(plist);
        }
    }
    EXPECT_TRUE(sheets.empty()) << "read before the first frame: " << sheets.front();
    // The same run goes on to the menu's sheets after it.
    const std::string all = bqtest::TempDir::read(trace);
    EXPECT_NE(all.find("main_screen.png"), std::string::npos);
    EXPECT_NE(all.find("\nsounds "), std::string::npos);
    EXPECT_NE(all.find("sounds_splash.plist"), std::string::npos);
    // The screenshot's frame is marked when it has been read back (the start-up bench's mark for its first frame).
    const size_t read = all.find("\nscreenshot_read ");
    ASSERT_NE(read, std::string::npos);
    EXPECT_LT(all.find("\nfirst_frame_drawn "), read);
}

} // namespace
