/*
 * Plays the notification feature on a running level: a new enemy or a wave tip puts a button in a
 * column at the left, a tap on it opens a tooltip that pauses the level, and closing the tooltip
 * resumes it. The fixture writes its own settings, strings and fonts before the level starts, so
 * names, images and texts in the assertions come from there. The controller is a singleton that
 * outlives a scene: its buttons go with their level, while its records of seen names stay and
 * travel through the game save. Time moves only when a test steps it, so assertions placed between
 * steps pin down delays and animations.
 */
#include "game/gui/BQNotificationController.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/EventListenerTouch.h"
#include "engine/foundation/FileUtils.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "game/app/BQGameSettings.h"
#include "game/app/BQUtils.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gui/BQGameTutorial.h"
#include "game/gui/BQLayerGUI.h"
#include "game/gui/BQNotificationButton.h"
#include "game/gui/BQNotificationTooltip.h"
#include "game/gui/BQUITooltip.h"
#include "game/map/SWCoverLayer.h"
#include "game/modifiers/BQPowerController.h"
#include "game/progress/BQGameSave.h"
#include "tests/game/gui/GuiTestViews.h"
#include "tests/game/gui/GuiWidgetGLTest.h"
#include "tests/game/support/ScreenTouches.h"
#include "tests/game/support/SkillBench.h"
#include "tests/support/CaptureStdout.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

using bqtest::TouchPhase;
using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

namespace {

constexpr int kEnemy = BQNotificationController::kNewEnemy;
constexpr int kTip = BQNotificationController::kTip;

// An enemy entry with a notification map. All enemies share the NOTE_BAT text key and the portrait
// name, so they differ only in the button image passed in.
Value enemy(const std::string& image)
{
    return Value(ValueMap{{"health", Value(10)},
                          {"walk_type", Value(2)},
                          {"notification", Value(ValueMap{{"button_image", Value(image)},
                                                          {"tooltip_text", Value("NOTE_BAT")},
                                                          {"tooltip_image", Value("bat_portrait.png")}})}});
}

// A tooltip entry whose title can be told apart by its text. Both fonts name Comic_Book.ttf, the
// face that the fixture puts among the assets.
Value texts(const std::string& title)
{
    const Value font(ValueMap{{"name", Value("Comic_Book.ttf")}, {"size", Value(16)}});
    return Value(ValueMap{{"title_text", Value(ValueMap{{"text", Value(title)}, {"font", font}})},
                          {"main_text", Value(ValueMap{{"text", Value("MAIN")}, {"font", font}})},
                          {"button_image", Value("tip_button.png")}});
}

// Shared set-up for the tests below: assets first, then a level on level 1 with its frames loaded.
// The controller pointer is taken anew at each start() and dangles if a test destroys the
// singleton.
class BQNotificationGLTest : public bqtest::GuiWidgetGLTest {
protected:
    void SetUp() override
    {
        GuiWidgetGLTest::SetUp();
        sounds = bqtest::RecordingSoundEngine::install();
        writeFont();
        writeFont("fonts/ObelixPro.ttf");
        // There is deliberately a title for NOTE_BAT but no NOTE_BAT_DESCRIPTION, so a tooltip's
        // main label shows the bare key, which the tooltip tests compare against.
        writeStrings("\"NOTE_BAT_TITLE\" = \"Cave Bat\";\n\"NEW_ENEMY\" = \"New enemy\";\n");
        // The four entries cover the cases: bat and wolf have button frames that start() loads,
        // ghost names a frame that is never loaded, and plain has no notification map at all.
        writeAssetPlist("units_settings.plist",
                        {{"enemies", Value(ValueMap{{"bat", enemy("bat_button.png")},
                                                    {"ghost", enemy("no_such_frame.png")},
                                                    {"wolf", enemy("wolf_button.png")},
                                                    {"plain", Value(ValueMap{{"health", Value(10)}})}})}});
        ValueMap tooltips;
        // The last key, tooltip_other_tip, has settings and a button image like the rest, but no
        // tooltip belongs to it, so its button can appear and then open nothing.
        for (const char* key : {"tooltip_notification_enemy", "tooltip_notification_special",
                                "tooltip_notification_tip_1", "tooltip_notification_tip_2",
                                "tooltip_notification_tip_3", "tooltip_notification_hero", "tooltip_other_tip"}) {
            tooltips[key] = texts(std::string(key) + "_TITLE");
        }
        writeAssetPlist("tooltip_settings.plist", tooltips);
        // The level decides whether opening a power also opens its notification. The fixture runs
        // level 1, so an entry with 1 matches and one with 2 does not.
        const auto power = [](int level) {
            return Value(ValueMap{{"notification", Value(ValueMap{{"tooltip_text", Value("NOTE_POWER")},
                                                                  {"tooltip_image", Value("none.png")},
                                                                  {"show_level", Value(level)}})}});
        };
        // The bar's own powers, shut until the level opens them.
        const auto closed = [&power](int level) {
            ValueMap map = power(level).asValueMap();
            map["init_closed"] = Value(true);
            return Value(map);
        };
        writeAssetPlist("power_settings.plist", {{"power_one", power(1)}, {"power_two", power(2)},
                                                 {"reinforcement_melee", closed(1)}, {"power_soul_impact", closed(2)}});
        // Listed under level "5" and wave "3", so checkTips(5, 3) gives exactly these two, in this
        // order. Tip 2 is left out, and a test that needs its button calls showNotification
        // itself.
        const ValueVector waveThree{Value("tooltip_notification_tip_1"), Value("tooltip_notification_tip_3")};
        writeAssetPlist("gui_ingame_settings.plist",
                        {{"notification_tips",
                          Value(ValueMap{{"5", Value(ValueMap{{"3", Value(waveThree)}})}})}});
        start();
    }

    // Takes a copy of the body font under another name, so the base version runs first to make
    // sure the source file is there. This overload would hide the base one without arguments; the
    // using declaration after it keeps both callable.
    void writeFont(const std::string& name)
    {
        GuiWidgetGLTest::writeFont();
        // The title font is the body font's face under its own name.
        writeAsset(name, readAsset("fonts/Comic_Book.ttf"));
    }
    using GuiWidgetGLTest::writeFont;

    std::string readAsset(const std::string& relative) const
    {
        // Opened as binary so the font's bytes are copied unchanged. A file that cannot be opened
        // gives an empty string, not a failure here.
        std::ifstream in(assetRoot() + relative, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }

    // A level running on the window, the frames loaded, at rest.
    void start(const engine::Size& frame = engine::Size(1024, 768))
    {
        // Can be called again within a test to begin another level: it replaces the scene pointer,
        // while the controller's records carry over. The 0.8 s step at the end lets opening
        // animations finish, so that later timings start from a still screen.
        scene = runGameplayScene(1, 0, frame);
        loadFrames({{"bat_button.png", 60, 50, 0xC040E0FF},
                    {"wolf_button.png", 60, 50, 0x40C0E0FF},
                    {"tip_button.png", 60, 50, 0x40E040FF},
                    {"notification_parchment.png", 400, 300, 0xE0C890FF},
                    {"notification_tooltip.png", 60, 40, 0xF0E0C0FF},
                    {"notification_button.png", 160, 60, 0x6040A0FF},
                    {"notification_title.png", 300, 60, 0xA03020FF},
                    {"notification_title_blue.png", 300, 60, 0x3050A0FF}});
        controller = BQNotificationController::getInstance();
        bqtest::stepSeconds(0.8f);
    }

    // Gives nullptr past the end, so tests that dereference the result first assert the size of
    // the list.
    BQNotificationButton* button(size_t index) const
    {
        const auto& buttons = controller->getButtons();
        return index < buttons.size() ? buttons[index] : nullptr;
    }

    // The screen point of a node's middle.
    static Vec2 middleOf(engine::Node* node)
    {
        // Node space starts at the lower left corner of the content, so half the size is the
        // middle whatever the anchor point, and the conversion takes in any scaling of the node or
        // its parents.
        const engine::Size& size = node->getContentSize();
        return node->convertToWorldSpace(Vec2(size.width / 2.0f, size.height / 2.0f));
    }

    // Looks at direct children only; a tooltip nested deeper would not be counted.
    static int tooltipsIn(engine::Node* parent)
    {
        int count = 0;
        for (engine::Node* child : parent->getChildren()) {
            count += dynamic_cast<BQNotificationTooltipBase*>(child) != nullptr ? 1 : 0;
        }
        return count;
    }

    std::string savePath() const { return writablePath() + "save_data.plist"; }

    // The cast of a null pointer is null, so nullptr here means that the scene holds no tooltip,
    // or one of another type.
    BQNotificationTooltipBase* openTooltip() const
    {
        return dynamic_cast<BQNotificationTooltipBase*>(scene->getNotificationTooltip());
    }

    bqtest::RecordingSoundEngine* sounds = nullptr;
    BQNotificationController* controller = nullptr;
};

// --- Records and saving ---

TEST_F(BQNotificationGLTest, TheFirstEnemyOfATypeGivesOneButtonAndOneSaveAndLaterOnesNone)
{
    BQGameSave* save = BQGameSave::getInstance();
    // Clears the ground for the file check: a save is requested, writes in progress are finished
    // and the file is removed. A file found after the spawn can then only come from recording the
    // bat.
    save->setSaveRequested(true);
    BQGameSave::getInstance()->finishWrites();
    std::remove(savePath().c_str());
    spawn("bat", Vec2(300, 300), 0);
    ASSERT_EQ(controller->getButtons().size(), 1u);
    EXPECT_EQ(button(0)->getNotificationName(), "bat");
    EXPECT_EQ(button(0)->getParent(), scene->getGUILayer());
    EXPECT_TRUE(controller->isSeen("bat"));
    BQGameSave::getInstance()->finishWrites();
    const ValueMap written = engine::FileUtils::getInstance()->getValueMapFromFile(savePath());
    const ValueMap& notifications = BQUtils::getValue(written, "notifications").asValueMap();
    EXPECT_TRUE(BQUtils::getValue(BQUtils::getValue(notifications, "enemies").asValueMap(), "bat").asBool())
        << "the pending save was written with the record";

    // The same preparation again, this time to prove the opposite. The write is drained before the
    // file is deleted, since one still running could put the file back and look like a second
    // save.
    BQGameSave::getInstance()->finishWrites();
    std::remove(savePath().c_str());
    save->setSaveRequested(true);
    spawn("bat", Vec2(320, 300), 0);
    spawn("bat", Vec2(340, 300), 0);
    EXPECT_EQ(controller->getButtons().size(), 1u);
    BQGameSave::getInstance()->finishWrites();
    EXPECT_FALSE(engine::FileUtils::getInstance()->isFileExist(savePath())) << "no second save";
    // The last argument is the side: 0 is the enemy side and 1 is not. The wolf is still unseen
    // here, so it is the side alone that keeps its button away, and the later level can still
    // announce it.
    spawn("wolf", Vec2(340, 300), 1);
    EXPECT_EQ(controller->getButtons().size(), 1u) << "only the enemy side notifies";
    spawn("plain", Vec2(340, 300), 0);
    EXPECT_EQ(controller->getButtons().size(), 1u) << "no notification map, no button";

    // A later level: its scene forgets the old buttons, and the bat stays seen.
    start();
    // The list is empty though the controller is the same object, and the bat gives no button
    // because its record survived. The wolf then gets one, which shows that notifications still
    // work on the new level.
    EXPECT_TRUE(controller->getButtons().empty());
    spawn("bat", Vec2(300, 300), 0);
    EXPECT_TRUE(controller->getButtons().empty());
    spawn("wolf", Vec2(300, 300), 0);
    EXPECT_EQ(controller->getButtons().size(), 1u);
}

TEST_F(BQNotificationGLTest, ATipShowsOnceOnItsLevelAndWave)
{
    // Each call matches only half of the key: the right level with wave 2, then the right wave on
    // level 4. Neither may leave a trace in the records.
    controller->checkTips(5, 2);
    controller->checkTips(4, 3);
    EXPECT_TRUE(controller->getButtons().empty());
    EXPECT_TRUE(controller->getSaveData().empty()) << "no tips, no records";
    controller->checkTips(5, 3);
    ASSERT_EQ(controller->getButtons().size(), 2u);
    EXPECT_EQ(button(0)->getNotificationName(), "tooltip_notification_tip_1");
    EXPECT_EQ(button(1)->getNotificationName(), "tooltip_notification_tip_3");
    EXPECT_EQ(button(0)->getKind(), kTip);
    controller->checkTips(5, 3);
    EXPECT_EQ(controller->getButtons().size(), 2u);
    const ValueMap records = controller->getSaveData();
    const ValueMap& tips = BQUtils::getValue(records, "tips").asValueMap();
    EXPECT_EQ(tips.size(), 2u);
    EXPECT_TRUE(BQUtils::getValue(tips, "tooltip_notification_tip_3").asBool());
    // A group comes into being with its first name, so a player who has seen only tips has no
    // enemies group.
    EXPECT_FALSE(BQUtils::hasValue(records, "enemies"));
}

TEST_F(BQNotificationGLTest, ResetGivesEveryNotificationAgainAndLookupsNeverInsert)
{
    controller->onNewEnemy("bat");
    controller->checkTips(5, 3);
    const ValueMap before = controller->getSaveData();
    // "tips" is the name of a group in the records, not of a notification, so it must not read as
    // seen. Comparing the whole map afterwards catches a lookup that adds an empty entry.
    for (const char* name : {"never_given", "", "tips"}) EXPECT_FALSE(controller->isSeen(name));
    EXPECT_TRUE(bqtest::sameMap(controller->getSaveData(), before));
    EXPECT_EQ(BQUtils::getValue(before, "enemies").asValueMap().size(), 1u);

    BQGameSave::getInstance()->resetSaveData();
    EXPECT_TRUE(controller->getSaveData().empty());
    controller->onNewEnemy("bat");
    controller->checkTips(5, 3);
    // The reset clears the records and leaves the buttons on screen: one bat and two tips before
    // it, the same three again after it, six in all.
    EXPECT_EQ(controller->getButtons().size(), 6u);
}

TEST_F(BQNotificationGLTest, ANameInEitherGroupCountsAsSeenWhenItReadsTrue)
{
    // The flags are read by value, not by presence: the string "false" is false and the number 1
    // is true. The bat is true under enemies and false under tips, and one true is enough.
    controller->loadSaveData({{"enemies", Value(ValueMap{{"bat", Value(true)}, {"wolf", Value("false")}})},
                              {"tips", Value(ValueMap{{"tooltip_notification_tip_1", Value(1)},
                                                      {"bat", Value(false)}})}});
    EXPECT_TRUE(controller->isSeen("bat"));
    EXPECT_FALSE(controller->isSeen("wolf"));
    EXPECT_TRUE(controller->isSeen("tooltip_notification_tip_1")) << "a tip key counts in both groups";
    controller->checkTips(5, 3);
    // checkTips offers tips 1 and 3, but the loaded record already marks tip 1 as seen, so just
    // tip 3 is left.
    ASSERT_EQ(controller->getButtons().size(), 1u);
    EXPECT_EQ(button(0)->getNotificationName(), "tooltip_notification_tip_3");
}

// A damaged save whose groups are not maps: read as empty, replaced by a map when a name is recorded.
TEST_F(BQNotificationGLTest, GroupsThatAreNotMapsCountAsEmptyAndAreReplacedWhenWritten)
{
    controller->loadSaveData({{"enemies", Value(3)}, {"tips", Value("oops")}});
    EXPECT_FALSE(controller->isSeen("bat"));
    controller->checkTips(5, 3);
    controller->onNewEnemy("bat");
    // Two tips and the bat. Broken groups must neither stop a button from being given nor lose the
    // new records, so the type of both groups is checked next.
    EXPECT_EQ(controller->getButtons().size(), 3u);
    const ValueMap records = controller->getSaveData();
    ASSERT_EQ(BQUtils::getValue(records, "tips").getType(), Value::Type::MAP);
    ASSERT_EQ(BQUtils::getValue(records, "enemies").getType(), Value::Type::MAP);
    EXPECT_TRUE(controller->isSeen("bat"));
    EXPECT_TRUE(controller->isSeen("tooltip_notification_tip_1"));
}

TEST_F(BQNotificationGLTest, TheSaveCarriesTheRecordsUnderNotificationsAndHandsThemBack)
{
    controller->onNewEnemy("bat");
    BQGameSave* save = BQGameSave::getInstance();
    save->setSaveRequested(true);
    save->save();
    // Throws the records in memory away, so what load() brings back must have come through the
    // save. The fixture's controller pointer is dead from here on, which is why the test asks
    // getInstance() each time.
    BQNotificationController::destroyInstance();
    EXPECT_FALSE(BQNotificationController::getInstance()->isSeen("bat"));
    save->load();
    EXPECT_TRUE(BQNotificationController::getInstance()->isSeen("bat"));
}

TEST_F(BQNotificationGLTest, AButtonWithoutItsImageIsGreyAndDroppedButTheRecordStays)
{
    bqtest::CaptureStdout out;
    controller->onNewEnemy("ghost");
    // Made directly, without the controller, to reach the other failure: no settings entry at all,
    // as opposed to an entry whose frame cannot be found. Both end in the same grey block, logged
    // with different messages.
    BQNotificationButton* grey = BQNotificationButton::create("missing_entry", kTip);
    const std::string log = out.finish();
    EXPECT_TRUE(controller->getButtons().empty());
    EXPECT_TRUE(controller->isSeen("ghost"));
    // One sound is from the ghost's button, which the controller then drops, and one from the
    // button made by hand.
    EXPECT_EQ(sounds->played, (std::vector<std::string>{"show_notification", "show_notification"}))
        << "each button sounds as it appears, placed or not";
    EXPECT_NE(log.find("ERROR: BQNotificationButton: no frame no_such_frame.png"), std::string::npos);
    ASSERT_NE(grey, nullptr);
    EXPECT_FALSE(grey->hasImage());
    EXPECT_TRUE(grey->getContentSize().equals(engine::Size(74, 64)));
    EXPECT_EQ(grey->getColor(), engine::RGBByteColor(166, 166, 166));
    EXPECT_NE(log.find("ERROR: BQNotificationButton: no settings for missing_entry"), std::string::npos);
}

// --- The column ---

TEST_F(BQNotificationGLTest, ButtonsStackDownTheLeftAndCloseTheGapWhenOneIsTapped)
{
    // The column is bat, wolf, tip 1, tip 3. Slot i lies at 768 - 114 - 63 * i, so the first three
    // stand at 654, 591 and 528.
    controller->onNewEnemy("bat");
    controller->onNewEnemy("wolf");
    controller->checkTips(5, 3);
    ASSERT_EQ(controller->getButtons().size(), 4u);
    const float top = 768.0f;
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(button(i)->getPosition(), Vec2(50.0f, top - 114.0f - 63.0f * static_cast<float>(i))) << i;
    }
    BQNotificationButton* middle = button(1);
    BQNotificationButton* third = button(2);
    bqtest::stepSeconds(0.5f);
    bqtest::tapScreenPoint(middle->getPosition());
    ASSERT_NE(openTooltip(), nullptr);
    EXPECT_TRUE(controller->isTooltipOpen());
    // Timeline after the tap: at 0.19 s the wolf is still listed, at 0.21 s it is gone and tip 1
    // has index 1. At 0.29 s tip 1 still stands at 768 - 240 = 528, at 0.54 s it is on its way,
    // and at 0.84 s it rests in slot 1 at 768 - 177 = 591. The open tooltip has paused the level,
    // yet the column keeps moving.
    bqtest::stepSeconds(0.19f);
    EXPECT_EQ(controller->getButtons().size(), 4u) << "listed for 0.2 s";
    bqtest::stepSeconds(0.02f);
    EXPECT_EQ(controller->getButtons().size(), 3u);
    EXPECT_EQ(button(1), third);
    bqtest::stepSeconds(0.08f);
    EXPECT_FLOAT_EQ(third->getPositionY(), top - 240.0f) << "still until 0.3 s";
    bqtest::stepSeconds(0.25f);
    EXPECT_GT(third->getPositionY(), top - 240.0f);
    EXPECT_LT(third->getPositionY(), top - 177.0f);
    bqtest::stepSeconds(0.3f);
    EXPECT_FLOAT_EQ(third->getPositionY(), top - 177.0f);
}

TEST_F(BQNotificationGLTest, LeavingTheLevelForgetsItsButtons)
{
    controller->onNewEnemy("bat");
    ASSERT_EQ(controller->getButtons().size(), 1u);
    runScene(engine::Scene::create());
    // Gives the director frames in which to swap the scenes, so that the level has been left
    // before the list is checked.
    bqtest::runFrames(2, 1.0f / 60);
    EXPECT_TRUE(controller->getButtons().empty());
    EXPECT_TRUE(controller->isSeen("bat")) << "the records stay";
}

TEST_F(BQNotificationGLTest, HidingAndShowingTheGUISlidesTheColumnOutAndBack)
{
    controller->onNewEnemy("bat");
    BQNotificationButton* bat = button(0);
    scene->getGUILayer()->hideAll();
    EXPECT_TRUE(bat->isHiding());
    // The second hide arrives 0.1 s into the first. At 0.16 s the button must already rest off the
    // left edge at x -70, so a repeated hide may not push the end back.
    bqtest::stepSeconds(0.1f);
    scene->getGUILayer()->hideAll();
    bqtest::stepSeconds(0.06f);
    EXPECT_FALSE(bat->isHiding());
    EXPECT_EQ(bat->getPosition(), Vec2(-70.0f, 654.0f));
    scene->getGUILayer()->showAll();
    // Stops the show partway, so the button is between -70 and 50 when the next hide begins.
    bqtest::stepSeconds(0.05f);
    // A hide during a show stops it and slides out from where the button is.
    bat->hideOut(Vec2(-70.0f, 654.0f));
    EXPECT_FALSE(bat->isShowing());
    bqtest::stepSeconds(0.16f);
    EXPECT_EQ(bat->getPosition(), Vec2(-70.0f, 654.0f));
    scene->getGUILayer()->showAll();
    bqtest::stepSeconds(0.16f);
    EXPECT_EQ(bat->getPosition(), Vec2(50.0f, 654.0f));
}

// --- The button ---

TEST_F(BQNotificationGLTest, OnALargeScreenTheButtonGrowsSettlesAndPulses)
{
    bqtest::ScopedDevice device("iPad6,4", 264);
    bqtest::useView(new bqtest::DeviceView({2048, 1536}, {1024, 768}, {0, 0, 1024, 768}));
    // The view is 2048 by 1536 pixels, 2560 along the diagonal; at 264 pixels per inch that is
    // about 9.7 inches, well past the 7 checked here.
    ASSERT_GT(BQUtils::getScreenDiagonalInches(), 7.0f);
    BQNotificationButton* made = BQNotificationButton::create("bat", kEnemy);
    ASSERT_NE(made, nullptr);
    scene->addChild(made);
    // On this screen every scale is a multiple of the base 0.9: the button starts at 0.8 * 0.9 =
    // 0.72, overshoots to 1.05 * 0.9 = 0.945 and settles at 0.9 after about 0.2 s. The pulse then
    // climbs to 0.945 in half a second and returns in another half.
    EXPECT_FLOAT_EQ(made->getBaseScale(), 0.9f);
    EXPECT_NEAR(made->getScale(), 0.72f, 1e-4f);
    EXPECT_EQ(made->getOpacity(), 0);
    bqtest::stepSeconds(0.115f);
    EXPECT_NEAR(made->getScale(), 0.945f, 1e-3f);
    EXPECT_GE(made->getOpacity(), 250);
    bqtest::stepSeconds(0.084f);
    EXPECT_NEAR(made->getScale(), 0.9f, 1e-3f);
    bqtest::stepSeconds(0.5f);
    EXPECT_NEAR(made->getScale(), 0.945f, 2e-3f);
    bqtest::stepSeconds(0.5f);
    EXPECT_NEAR(made->getScale(), 0.9f, 2e-3f);
}

TEST_F(BQNotificationGLTest, SlidingOffReturnsTheButtonToOneAndEndsThePulse)
{
    controller->onNewEnemy("bat");
    BQNotificationButton* bat = button(0);
    bqtest::stepSeconds(0.3f);
    // Down, Move and Up are sent apart to hold the press. The button shrinks to 0.95 under the
    // finger and grows back once the finger is 200 points away, so the release out there counts as
    // no tap.
    bqtest::touchScreen(TouchPhase::Down, bat->getPosition());
    bqtest::stepSeconds(0.03f);
    EXPECT_NEAR(bat->getScale(), 0.95f, 1e-3f);
    bqtest::touchScreen(TouchPhase::Move, bat->getPosition() + Vec2(200, 0));
    bqtest::stepSeconds(0.06f);
    EXPECT_NEAR(bat->getScale(), 1.0f, 1e-3f);
    bqtest::touchScreen(TouchPhase::Up, bat->getPosition() + Vec2(200, 0));
    // A pulse takes about a second, so after 1.3 s a running one would be away from its resting
    // scale. A step of a whole second could land on 1.0 by chance.
    bqtest::stepSeconds(1.3f);
    EXPECT_NEAR(bat->getScale(), 1.0f, 1e-3f) << "no pulse any more";
    EXPECT_EQ(openTooltip(), nullptr);
    EXPECT_EQ(controller->getButtons().size(), 1u);
}

TEST_F(BQNotificationGLTest, TouchesPassWhileTheTutorialBlocksInputOrMissTheButton)
{
    int behind = 0;
    auto* listener = engine::EventListenerTouchOneByOne::create();
    // Counts the touches that the button lets through. Returning false claims none of them, so the
    // listener does not disturb what it measures.
    listener->onTouchBegan = [&behind](engine::Touch*, engine::Event*) {
        ++behind;
        return false;
    };
    engine::Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1000);
    controller->onNewEnemy("bat");
    BQNotificationButton* bat = button(0);
    bqtest::stepSeconds(0.3f);
    BQGameTutorial::getInstance()->setInputEnabled(false);
    bqtest::tapScreenPoint(bat->getPosition());
    EXPECT_EQ(behind, 1);
    EXPECT_EQ(openTooltip(), nullptr);
    BQGameTutorial::getInstance()->setInputEnabled(true);
    // 40 points above the middle is beyond the edge of a button frame 50 points high, so the touch
    // misses with input enabled.
    bqtest::tapScreenPoint(bat->getPosition() + Vec2(0, 40));
    EXPECT_EQ(behind, 2);
    EXPECT_EQ(openTooltip(), nullptr);
    bqtest::tapScreenPoint(bat->getPosition());
    EXPECT_EQ(behind, 2) << "claimed and swallowed";
    EXPECT_NE(openTooltip(), nullptr);
    // A listener with a fixed priority hangs on no node and would outlive the scene, while its
    // callback refers to a local variable of this test.
    engine::Director::getInstance()->getEventDispatcher()->removeEventListener(listener);
}

TEST_F(BQNotificationGLTest, TwoFastTapsOnTwoButtonsOpenOneTooltipAndAPausedLevelNone)
{
    controller->onNewEnemy("bat");
    controller->onNewEnemy("wolf");
    bqtest::stepSeconds(0.3f);
    const Vec2 first = button(0)->getPosition();
    const Vec2 second = button(1)->getPosition();
    // A tap on a paused level must not use the button up either: both stay listed and the same one
    // works after the resume.
    scene->pauseGame(true, true);
    bqtest::tapScreenPoint(first);
    EXPECT_EQ(openTooltip(), nullptr) << "the level is paused";
    EXPECT_EQ(controller->getButtons().size(), 2u);
    scene->resumeGame(true);

    // The cover of the first tooltip would swallow the second tap: take it away to reach the button.
    bqtest::tapScreenPoint(first);
    BQNotificationTooltipBase* tooltip = openTooltip();
    ASSERT_NE(tooltip, nullptr);
    tooltip->getCover()->setTouchThrough(true);
    // Opening the tooltip paused the level, and a paused level refuses taps anyway. Resuming it
    // leaves the open tooltip as the only reason for the second tap to do nothing.
    scene->resumeGame(true);
    bqtest::touchScreen(TouchPhase::Down, second);
    bqtest::touchScreen(TouchPhase::Up, second);
    EXPECT_EQ(openTooltip(), tooltip);
    EXPECT_EQ(tooltipsIn(scene->getGUILayer()), 1);
    // Longer than the 0.2 s for which a tapped button stays listed, so the first has gone and only
    // the refused one remains.
    bqtest::stepSeconds(0.3f);
    EXPECT_EQ(controller->getButtons().size(), 1u) << "the second button stays";
}

TEST_F(BQNotificationGLTest, ATipWithoutATooltipOpensNothingAndTheButtonGoes)
{
    bqtest::CaptureStdout out;
    // Goes past the tip list, which does not hold this name. The button appears normally, and the
    // failure shows only at the tap: an error is logged, the level keeps running and the button
    // leaves as usual.
    controller->showNotification("tooltip_other_tip", kTip);
    ASSERT_EQ(controller->getButtons().size(), 1u);
    bqtest::stepSeconds(0.3f);
    bqtest::tapScreenPoint(button(0)->getPosition());
    EXPECT_EQ(openTooltip(), nullptr);
    EXPECT_FALSE(controller->isTooltipOpen());
    EXPECT_TRUE(scene->isGameRunning());
    bqtest::stepSeconds(0.25f);
    EXPECT_TRUE(controller->getButtons().empty());
    const std::string log = out.finish();
    EXPECT_NE(log.find("ERROR: BQNotificationButton: no tooltip for the tip tooltip_other_tip"),
              std::string::npos);
}

// --- The tooltips ---

TEST_F(BQNotificationGLTest, TheSecondTipWithoutItsSettingsOpensNothingAndLeavesTheLevelRunning)
{
    controller->showNotification("tooltip_notification_tip_2", kTip);
    ASSERT_EQ(controller->getButtons().size(), 1u);
    // The settings lose the tip's entry while its button is up.
    ValueMap tooltips;
    tooltips["tooltip_notification_tip_1"] = texts("tooltip_notification_tip_1_TITLE");
    writeAssetPlist("tooltip_settings.plist", tooltips);
    // Drops the settings already in memory, so the next lookup reads the rewritten file, which has
    // an entry for tip 1 only.
    BQGameSettings::destroyInstance();
    bqtest::stepSeconds(0.3f);
    bqtest::CaptureStdout out;
    bqtest::tapScreenPoint(button(0)->getPosition());
    const std::string log = out.finish();
    EXPECT_NE(log.find("ERROR: BQNotificationTooltip: no tooltip settings tooltip_notification_tip_2"),
              std::string::npos) << log;
    EXPECT_EQ(openTooltip(), nullptr);
    // A flag left set by the failed opening would block the tooltips of the other buttons, as an
    // open tooltip does.
    EXPECT_FALSE(controller->isTooltipOpen()) << "another tooltip may still open";
    EXPECT_TRUE(scene->isGameRunning());
    EXPECT_EQ(BQNotificationTooltipTip2::create(), nullptr);
}

TEST_F(BQNotificationGLTest, TheSecondTipsNamePlateAndCommentShrinkIntoTheirBoxesOnItsPicture)
{
    BQNotificationTooltipTip2* tip = BQNotificationTooltipTip2::create();
    ASSERT_NE(tip, nullptr);
    scene->addToGUI(tip, 0);
    EXPECT_EQ(tip->getPictureMain()->getPosition(), Vec2(0, -40));
    EXPECT_EQ(tip->getPictureSide()->getPosition(), Vec2(-193, 145));
    EXPECT_EQ(tip->getBottomLabel()->getPosition(), Vec2(0, -130));
    EXPECT_EQ(tip->getBottomLabel()->getOverflow(), engine::Label::Overflow::SHRINK);
    // The labels are matched to the expected boxes by their order among the picture's children, so
    // adding them in another order fails here. The count is asserted first because it also bounds
    // the index into the table of two.
    std::vector<engine::Label*> labels;
    for (engine::Node* child : tip->getPictureMain()->getChildren()) {
        if (auto* label = dynamic_cast<engine::Label*>(child)) labels.push_back(label);
    }
    ASSERT_EQ(labels.size(), 2u);
    const struct {
        Vec2 position;
        engine::Size box;
        Vec2 anchor;
    } expected[] = {{Vec2(83, 63), engine::Size(200, 25), Vec2(0, 0.5f)},
                    {Vec2(178, 142), engine::Size(160, 40), Vec2(0.5f, 0)}};
    for (size_t i = 0; i < labels.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(labels[i]->getPosition(), expected[i].position);
        EXPECT_TRUE(labels[i]->getDimensions().equals(expected[i].box));
        EXPECT_EQ(labels[i]->getAnchorPoint(), expected[i].anchor);
        EXPECT_EQ(labels[i]->getOverflow(), engine::Label::Overflow::SHRINK);
    }
    EXPECT_EQ(labels[0]->getOpacity(), 158);
}


// Follows one tooltip from tap to removal. Its closing has two stages: at the OK tap the scene
// lets go of the tooltip, and only when the hide has ended do the level resume and the open flag
// clear.
TEST_F(BQNotificationGLTest, TheEnemyTooltipPausesUnderACoverAndResumesOnlyAfterItsHide)
{
    controller->onNewEnemy("bat");
    bqtest::stepSeconds(0.3f);
    bqtest::tapScreenPoint(button(0)->getPosition());
    auto* tooltip = dynamic_cast<BQNotificationTooltip*>(openTooltip());
    ASSERT_NE(tooltip, nullptr);
    EXPECT_FALSE(scene->isGameRunning());
    EXPECT_EQ(tooltip->getPosition(), Vec2(512, 384));
    BQUITooltip* panel = tooltip->getPanel();
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(panel->getTitleLabel(), nullptr);
    EXPECT_EQ(panel->getTitleLabel()->getString(), "Cave Bat");
    EXPECT_EQ(panel->getMainLabel()->getString(), "NOTE_BAT_DESCRIPTION");
    auto* title = dynamic_cast<engine::Label*>(tooltip->getTitleSprite()->getChildByName("title"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->getString(), "New enemy");
    EXPECT_EQ(tooltip->getPortrait()->getPosition(), Vec2(-257, -10));
    EXPECT_TRUE(tooltip->getPortrait()->getContentSize().equals(engine::Size(248, 238))) << "the grey stand-in";
    EXPECT_EQ(tooltip->getPortrait()->getColor(), engine::RGBByteColor(166, 166, 166));
    const float height = panel->getBackgroundSize().height;
    // The button hangs on the lower edge of the panel, whose height follows from its content. With
    // a height of 300 it would be at -150 + 20 = -130.
    EXPECT_EQ(tooltip->getOkButton()->getPosition(), Vec2(185.0f, -height / 2.0f + 20.0f));
    EXPECT_EQ(tooltip->getCover()->getLocalZOrder(), -1);
    bqtest::stepSeconds(0.6f);
    EXPECT_EQ(tooltip->getCover()->getOpacity(), 180);

    // Closing removes the tooltip from its parent, which could free it. The extra reference keeps
    // the pointer valid for the checks after the hide and is given back at the end.
    tooltip->retain();
    sounds->played.clear();
    bqtest::tapScreenPoint(middleOf(tooltip->getOkButton()));
    EXPECT_TRUE(tooltip->isClosing());
    EXPECT_EQ(scene->getNotificationTooltip(), nullptr);
    EXPECT_FALSE(scene->isGameRunning()) << "not at the tap";
    bqtest::tapScreenPoint(middleOf(tooltip->getOkButton()));
    // The hide ends between the two steps: at 0.3 s the level is still paused and the flag set, at
    // 0.4 s both have changed.
    bqtest::stepSeconds(0.3f);
    EXPECT_FALSE(scene->isGameRunning());
    EXPECT_TRUE(controller->isTooltipOpen());
    bqtest::stepSeconds(0.1f);
    EXPECT_TRUE(scene->isGameRunning()) << "after the hide";
    EXPECT_FALSE(controller->isTooltipOpen());
    EXPECT_EQ(tooltip->getParent(), nullptr);
    EXPECT_EQ(sounds->played, std::vector<std::string>{"generic_button"}) << "the second tap did nothing";
    tooltip->release();
}

// Every kind ignores a second OK tap while it closes, and the special and hero ones never set the open flag.
TEST_F(BQNotificationGLTest, EveryKindClosesOnceOnItsOkButton)
{
    // Functions rather than finished tooltips, so each one is created only when its turn comes and
    // the previous one has closed.
    const std::vector<std::function<BQNotificationTooltipBase*()>> makers = {
        [] { return BQNotificationTooltip::create("bat"); },
        [] { return BQNotificationTooltipSpecial::create("power_one"); },
        [] { return BQNotificationTooltipTip1::create(); },
        [] { return BQNotificationTooltipTip2::create(); },
        [] { return BQNotificationTooltipTip3::create(); },
        [] { return BQNotificationTooltipHero::create(); },
    };
    for (size_t i = 0; i < makers.size(); ++i) {
        SCOPED_TRACE(i);
        BQNotificationTooltipBase* tooltip = makers[i]();
        ASSERT_NE(tooltip, nullptr);
        scene->addToGUI(tooltip, 0);
        scene->setNotificationTooltip(tooltip);
        EXPECT_FALSE(scene->isGameRunning());
        bqtest::stepSeconds(0.6f);
        tooltip->retain();
        sounds->played.clear();
        // Taken once before the first tap, so both taps hit the same screen point even if the hide
        // is already moving or scaling the button.
        const Vec2 ok = middleOf(tooltip->getOkButton());
        bqtest::tapScreenPoint(ok);
        bqtest::stepSeconds(0.05f);
        bqtest::tapScreenPoint(ok);
        bqtest::stepSeconds(0.5f);
        EXPECT_EQ(sounds->played, std::vector<std::string>{"generic_button"});
        EXPECT_EQ(tooltip->getParent(), nullptr);
        EXPECT_TRUE(scene->isGameRunning());
        EXPECT_FALSE(controller->isTooltipOpen());
        tooltip->release();
    }
}

TEST_F(BQNotificationGLTest, SpecialAndHeroHintsOpenAtOnceEveryTimeWithoutRecords)
{
    controller->showNotification("power_one", BQNotificationController::kSpecial);
    auto* special = dynamic_cast<BQNotificationTooltipSpecial*>(openTooltip());
    ASSERT_NE(special, nullptr);
    EXPECT_FALSE(controller->isTooltipOpen());
    EXPECT_EQ(special->getPanel()->getMainLabel()->getString(), "NOTE_POWER_DESCRIPTION");
    special->close();
    // The first tooltip has to finish its hide before the next one opens; the enemy tooltip above
    // needs less than 0.4 s for that.
    bqtest::stepSeconds(0.5f);
    controller->showNotification("", BQNotificationController::kHeroHint);
    EXPECT_NE(dynamic_cast<BQNotificationTooltipHero*>(openTooltip()), nullptr);
    EXPECT_TRUE(controller->getSaveData().empty());
    EXPECT_TRUE(controller->getButtons().empty());
}

TEST_F(BQNotificationGLTest, APowerOpeningOnItsShowLevelOpensItsSpecialNotification)
{
    BQPowerController* powers = scene->getGUILayer()->getPowerController();
    ASSERT_NE(powers, nullptr);
    // The two calls that must open nothing come first, while a null tooltip still proves
    // something. Afterwards the power with show level 1 opens its notification on the running
    // level 1.
    powers->openPower("power_soul_impact");
    powers->openPower("power_unknown");
    EXPECT_EQ(openTooltip(), nullptr) << "level 1 is not its show level, and no power has the other key";
    powers->openPower("reinforcement_melee");
    auto* special = dynamic_cast<BQNotificationTooltipSpecial*>(openTooltip());
    ASSERT_NE(special, nullptr);
    EXPECT_FALSE(scene->isGameRunning());
}

// One phone: its model name, the safe area in design points, and the height y at which a shrunken
// panel is expected. Panels at full scale are expected at 0 on either phone.
struct ShortScreen {
    const char* model;
    engine::Rect safe;
    float y;
};

class BQNotificationShortScreenGLTest : public BQNotificationGLTest,
                                        public ::testing::WithParamInterface<ShortScreen> {};

// On a 473-point design the tips and the hero hint shrink to 0.85 (8 points up on a notched phone).
TEST_P(BQNotificationShortScreenGLTest, TipsAndTheHeroHintShrinkOnShortDesigns)
{
    bqtest::ScopedDevice device(GetParam().model, 458);
    // 2436 by 1125 pixels on a design 1024 wide is a factor of about 2.38, which gives the height
    // of 473. Device and view must be set before the table below, since its initialisers already
    // create the tooltips.
    bqtest::useView(new bqtest::DeviceView({2436, 1125}, {1024, 473}, GetParam().safe));
    const struct {
        BQNotificationTooltipBase* tooltip;
        float scale;
    } cases[] = {{BQNotificationTooltip::create("bat"), 1.0f},
                 {BQNotificationTooltipSpecial::create("power_one"), 1.0f},
                 {BQNotificationTooltipTip1::create(), 0.85f},
                 {BQNotificationTooltipTip2::create(), 0.85f},
                 {BQNotificationTooltipTip3::create(), 0.85f},
                 {BQNotificationTooltipHero::create(), 0.85f}};
    // Nothing is added to the scene here, so the scale and position of a panel have to be settled
    // by create() itself.
    for (const auto& c : cases) {
        ASSERT_NE(c.tooltip, nullptr);
        EXPECT_FLOAT_EQ(c.tooltip->getPanel()->getScale(), c.scale);
        EXPECT_EQ(c.tooltip->getPanel()->getPosition(), Vec2(0.0f, c.scale < 1.0f ? GetParam().y : 0.0f));
    }
}

// Both phones use the same view and differ in model and safe area. The first leaves 55.5 points
// free at each side (55.5 + 913 + 55.5 = 1024) and 26.5 at the bottom, and its panels move up by
// 8. The second may use the whole design, so its panels stay centred.
INSTANTIATE_TEST_SUITE_P(Phones, BQNotificationShortScreenGLTest,
                         ::testing::Values(ShortScreen{"iPhone10,3", {55.5f, 26.5f, 913, 446.5f}, 8.0f},
                                           ShortScreen{"iPhone8,1", {0, 0, 1024, 473}, 0.0f}));

} // namespace
