// Level 1 of the sample content in the level runner, in the test's own process: two calls of the wave flag bring
// the gameplay tip of wave 2 and the bat's new-enemy button to the top left; a tap on the bat's button opens its
// parchment over the darkened, paused level, which the back key closes without a pause menu; a tap on the tip's
// button opens the tip, whose OK button resumes the level after the parchment has hidden.
#include "shell/LevelRunner.h"

#include "engine/foundation/FileUtils.h"
#include "engine/platform/linux/FileUtilsLinux.h"
#include "engine/ui/Button.h"
#include "engine/ui/Scale9Sprite.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gui/BQNotificationButton.h"
#include "game/gui/BQNotificationController.h"
#include "game/gui/BQNotificationTooltip.h"
#include "game/gui/BQUITooltip.h"
#include "tests/game/support/ScreenTouches.h"
#include "tests/shell/Pictures.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

const std::string kSheet = std::string(BQ_SOURCE_ASSETS) + "BQ7/Sprites/SD/Gameplay/Gui/notifications";

// A button's own colour, at its left end: its middle holds the picture of what it announces.
uint32_t frameColour(const std::string& frame)
{
    return bqtest::sheetFramePoint(kSheet + ".plist", kSheet + ".png", frame, 0.15f, 0.5f);
}
// Where that colour shows, 24 points left of a button's middle (the buttons are drawn 68 points wide).
constexpr float kButtonEnd = -24.0f;

uint32_t pixelAtScreen(const bqtest::Picture& picture, const Vec2& point)
{
    return bqtest::pixelAt(picture, static_cast<int>(point.x), picture.height - 1 - static_cast<int>(point.y));
}

// Points round the screen point (a cross 6 points wide) that show the colour: a snowflake may cover one.
int pointsOfColour(const bqtest::Picture& picture, const Vec2& point, uint32_t colour)
{
    int count = 0;
    for (const Vec2& step : {Vec2(0, 0), Vec2(6, 0), Vec2(-6, 0), Vec2(0, 6), Vec2(0, -6)}) {
        count += pixelAtScreen(picture, point + step) == colour ? 1 : 0;
    }
    return count;
}

int channelSum(uint32_t rgba)
{
    return static_cast<int>(((rgba >> 24) & 0xff) + ((rgba >> 16) & 0xff) + ((rgba >> 8) & 0xff));
}

const Value& at(const ValueMap& map, const char* key)
{
    const auto found = map.find(key);
    return found == map.end() ? Value::Null : found->second;
}

// Frames of the script.
constexpr int kSecondCall = 960;
constexpr int kButtonsShot = 1300;
constexpr int kBatTap = 1310;
constexpr int kOpenShot = 1400;
constexpr int kBack = 1700;
constexpr int kTipTap = 1780;
constexpr int kOkTap = 1840;
constexpr int kEnd = 1980;

class NotificationsRunGLTest : public ::testing::Test {
protected:
    void SetUp() override { engine::FileUtilsLinux::setResourceRoot(BQ_SOURCE_ASSETS); }

    bqtest::TempDir _dir;
};

TEST_F(NotificationsRunGLTest, TheBatAndTheTipOfWaveTwoGiveButtonsWhoseParchmentsPauseTheLevel)
{
    const std::string buttonsShot = _dir.file("buttons.png");
    const std::string openShot = _dir.file("open.png");
    const std::string script = "60 call_wave\n" + std::to_string(kSecondCall) + " call_wave\n" +
                               std::to_string(kButtonsShot) + " screenshot " + buttonsShot + "\n" +
                               std::to_string(kBatTap) + " tap 50 591\n" + std::to_string(kOpenShot) + " screenshot " +
                               openShot + "\n" + std::to_string(kBack) + " back\n" + std::to_string(kTipTap) +
                               " tap 50 654\n" + std::to_string(kEnd) + " end\n";
    LevelRunner::Options options;
    options.seed = 7;
    options.scriptPath = _dir.write("script.txt", script);
    options.reportPath = _dir.file("report.plist");
    options.maxFrames = kEnd + 10;

    std::string openAfterBatTap;
    bool pausedUnderParchment = false;
    Vec2 parchmentPoint;
    bool pauseMenuAfterBack = true;
    bool closingAfterBack = false;
    bool runningAfterBack = false;
    std::string openAfterTipTap;
    bool pausedAtOk = false;
    bool runningJustAfterOk = true;
    bool runningAfterHide = false;
    bool flagAfterHide = true;
    const auto hook = [&](int frame, BQGameplayScene* scene) {
        auto* tooltip = dynamic_cast<BQNotificationTooltipBase*>(scene->getNotificationTooltip());
        const auto kind = [tooltip]() -> std::string {
            if (dynamic_cast<BQNotificationTooltip*>(tooltip) != nullptr) return "enemy";
            if (dynamic_cast<BQNotificationTooltipTip1*>(tooltip) != nullptr) return "tip_1";
            return tooltip == nullptr ? "none" : "other";
        };
        if (frame == kBatTap + 1) openAfterBatTap = kind();
        if (frame == kOpenShot && tooltip != nullptr) {
            pausedUnderParchment = !scene->isGameRunning();
            const engine::Rect box = tooltip->getPanel()->getBackground()->getBoundingBox();
            engine::Node* panel = tooltip->getPanel();
            parchmentPoint = panel->convertToWorldSpace(Vec2(box.getMaxX() - 30.0f, box.getMidY()));
        }
        if (frame == kBack + 1) {
            pauseMenuAfterBack = scene->getPauseMenu() != nullptr;
            closingAfterBack = tooltip == nullptr && !scene->isGameRunning();
        }
        if (frame == kBack + 40) runningAfterBack = scene->isGameRunning();
        if (frame == kTipTap + 1) openAfterTipTap = kind();
        if (frame == kOkTap && tooltip != nullptr) {
            pausedAtOk = !scene->isGameRunning();
            engine::Node* ok = tooltip->getOkButton();
            const engine::Size& size = ok->getContentSize();
            bqtest::tapScreenPoint(ok->convertToWorldSpace(Vec2(size.width / 2.0f, size.height / 2.0f)));
        }
        if (frame == kOkTap + 1) runningJustAfterOk = scene->isGameRunning();
        if (frame == kOkTap + 40) {
            runningAfterHide = scene->isGameRunning();
            flagAfterHide = BQNotificationController::getInstance()->isTooltipOpen();
        }
    };
    LevelRunner runner(options);
    runner.setFrameHook(hook);
    ASSERT_EQ(runner.run(), 0);
    const ValueMap report = engine::FileUtils::getInstance()->getValueMapFromFile(options.reportPath);

    EXPECT_EQ(openAfterBatTap, "enemy");
    EXPECT_TRUE(pausedUnderParchment);
    EXPECT_FALSE(pauseMenuAfterBack) << "the back key closes the parchment instead";
    EXPECT_TRUE(closingAfterBack) << "closing, the level still paused";
    EXPECT_TRUE(runningAfterBack);
    EXPECT_EQ(openAfterTipTap, "tip_1");
    EXPECT_TRUE(pausedAtOk);
    EXPECT_FALSE(runningJustAfterOk) << "the level resumes after the hide, not at the tap";
    EXPECT_TRUE(runningAfterHide);
    EXPECT_FALSE(flagAfterHide);

    // The state hashes, one every 60 frames, stand still for 300 frames while the bat's parchment is open (from
    // the second after the pause: the level's pause takes a few frames to settle, as the pause command's does).
    const ValueVector& hashes = at(report, "state_hashes").asValueVector();
    ASSERT_GE(hashes.size(), static_cast<size_t>(kEnd / 60));
    const int first = (kBatTap + 59) / 60 + 1;
    const int last = kBack / 60;
    ASSERT_GE((last - first) * 60, 300);
    for (int i = first; i <= last; ++i) EXPECT_EQ(hashes[i - 1].asString(), hashes[first - 1].asString()) << i * 60;
    EXPECT_NE(hashes[kEnd / 60 - 1].asString(), hashes[last - 1].asString()) << "the level went on";

    // At the end both buttons were tapped and no parchment is open.
    const ValueMap& interface = at(report, "interface").asValueMap();
    EXPECT_TRUE(at(interface, "notification_buttons").asValueVector().empty());
    EXPECT_EQ(at(at(interface, "notification_tooltip").asValueMap(), "kind").asString(), "none");
    EXPECT_FALSE(at(interface, "pause_menu").asBool());
    EXPECT_EQ(at(report, "errors").asInt(), 0);

    bqtest::Picture buttons;
    bqtest::Picture open;
    ASSERT_TRUE(bqtest::readPng(buttonsShot, buttons));
    ASSERT_TRUE(bqtest::readPng(openShot, open));
    // The tip came at the start of wave 2, at the top of the column; the bat later, below it.
    EXPECT_GE(pointsOfColour(buttons, Vec2(50 + kButtonEnd, 654), frameColour("notification_tip_1.png")), 4);
    EXPECT_GE(pointsOfColour(buttons, Vec2(50 + kButtonEnd, 591), frameColour("notification_enemy_bat.png")), 4);
    EXPECT_EQ(pointsOfColour(buttons, Vec2(50 + kButtonEnd, 528), frameColour("notification_enemy_bat.png")), 0);
    // The parchment over a level darkened by its cover; the buttons slid out with the GUI.
    const std::string gui = std::string(BQ_SOURCE_ASSETS) + "BQ7/Sprites/SD/Gameplay/Gui/gui_ingame";
    const uint32_t parchment =
        bqtest::sheetFrameMiddle(gui + ".plist", gui + ".png", "notification_parchment.png");
    EXPECT_EQ(pixelAtScreen(open, parchmentPoint), parchment);
    for (const Vec2& corner : {Vec2(20, 20), Vec2(1000, 20), Vec2(1000, 740)}) {
        EXPECT_LT(channelSum(pixelAtScreen(open, corner)) * 2, channelSum(pixelAtScreen(buttons, corner))) << corner.x;
    }
    EXPECT_EQ(pointsOfColour(open, Vec2(50 + kButtonEnd, 654), frameColour("notification_tip_1.png")), 0);
}

// Level 1's third wave brings the second tip's button; its parchment pauses the level (the state hashes hold)
// until its OK button, after which the level goes on.
TEST_F(NotificationsRunGLTest, TheSecondTipOfWaveThreeGivesAButtonWhoseParchmentPausesTheLevel)
{
    constexpr int kThirdCall = 1860;
    constexpr int kLast = 4200;
    LevelRunner::Options options;
    options.seed = 7;
    options.scriptPath = _dir.write("script.txt", "60 call_wave\n" + std::to_string(kSecondCall) + " call_wave\n" +
                                                       std::to_string(kThirdCall) + " call_wave\n" +
                                                       std::to_string(kLast) + " end\n");
    options.reportPath = _dir.file("report.plist");
    options.maxFrames = kLast + 10;

    int buttonFrame = -1;
    int tapFrame = -1;
    bool tipOpen = false;
    bool pausedUnderTip = false;
    int okFrame = -1;
    bool runningAfterOk = false;
    std::vector<std::string> buttonsAtTap;
    const auto hook = [&](int frame, BQGameplayScene* scene) {
        BQNotificationController* controller = BQNotificationController::getInstance();
        if (tapFrame < 0) {
            for (BQNotificationButton* button : controller->getButtons()) {
                if (button->getNotificationName() != "tooltip_notification_tip_2") continue;
                if (buttonFrame < 0) buttonFrame = frame;
                // A second after it came, when it has slid in.
                if (frame < buttonFrame + 60) break;
                for (BQNotificationButton* any : controller->getButtons()) buttonsAtTap.push_back(any->getNotificationName());
                tapFrame = frame;
                bqtest::tapScreenPoint(button->getParent()->convertToWorldSpace(button->getPosition()));
                break;
            }
            return;
        }
        auto* tip = dynamic_cast<BQNotificationTooltipTip2*>(scene->getNotificationTooltip());
        if (frame == tapFrame + 1) tipOpen = tip != nullptr;
        if (frame == tapFrame + 400 && tip != nullptr) {
            pausedUnderTip = !scene->isGameRunning();
            okFrame = frame;
            engine::Node* ok = tip->getOkButton();
            const engine::Size& size = ok->getContentSize();
            bqtest::tapScreenPoint(ok->convertToWorldSpace(Vec2(size.width / 2.0f, size.height / 2.0f)));
        }
        if (okFrame > 0 && frame == okFrame + 40) runningAfterOk = scene->isGameRunning();
    };
    LevelRunner runner(options);
    runner.setFrameHook(hook);
    ASSERT_EQ(runner.run(), 0);
    const ValueMap report = engine::FileUtils::getInstance()->getValueMapFromFile(options.reportPath);

    ASSERT_GT(buttonFrame, kThirdCall) << "the tip's button comes with the third wave";
    EXPECT_NE(std::find(buttonsAtTap.begin(), buttonsAtTap.end(), "tooltip_notification_tip_2"), buttonsAtTap.end());
    EXPECT_TRUE(tipOpen) << "its tap opens the second tip";
    EXPECT_TRUE(pausedUnderTip);
    ASSERT_GT(okFrame, 0);
    EXPECT_TRUE(runningAfterOk);
    const ValueVector& hashes = at(report, "state_hashes").asValueVector();
    const int first = (tapFrame + 59) / 60 + 1;
    const int last = okFrame / 60;
    ASSERT_GE((last - first) * 60, 240);
    ASSERT_GE(hashes.size(), static_cast<size_t>(kLast / 60));
    for (int i = first; i <= last; ++i) EXPECT_EQ(hashes[i - 1].asString(), hashes[first - 1].asString()) << i * 60;
    EXPECT_NE(hashes[kLast / 60 - 1].asString(), hashes[last - 1].asString()) << "the level went on";
    EXPECT_EQ(at(report, "errors").asInt(), 0);
}

} // namespace
