// The stage briefing on a running map: what the level's number chooses, the stars and marks, the mode buttons and
// their locks, the iron towers' row, the difficulty chosen from it, a play that acts once, and the closing.
#include "game/map/BQUIMapStageBriefing.h"

#include "engine/foundation/EventListenerCustom.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "engine/ui/Scale9Sprite.h"
#include "game/app/BQGameDifficulty.h"
#include "game/app/BQTowerMetagameData.h"
#include "game/app/BQUtils.h"
#include "game/gui/BQUITooltip.h"
#include "game/map/BQLoadingLayer.h"
#include "game/map/BQMapUILayer.h"
#include "game/map/BQUIDifficulty.h"
#include "game/map/BQUIMapStageBriefingModeButton.h"
#include "game/progress/BQGameCampaign.h"
#include "game/progress/BQGameProgress.h"
#include "tests/game/map/MapGLTest.h"
#include "tests/game/progress/ProgressTestData.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using engine::RGBByteColor;
using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;
using Campaign = BQGameCampaign;

// Whether the node (a sprite) shows that frame.
bool shows(engine::Node* node, const std::string& frame)
{
    // The cast yields null for a null node and for a node that is no sprite, so a missing picture
    // makes the check false rather than crashing the test.
    auto* sprite = dynamic_cast<engine::Sprite*>(node);
    return sprite != nullptr &&
           sprite->getSpriteFrame() == engine::SpriteFrameCache::getInstance()->getSpriteFrameByName(frame);
}

// Lays out the assets a briefing needs before each test: one sprite sheet, a notification
// animation, the tower, flag and reward settings, and the iron rules of levels 1 and 2. Progress
// and difficulty are set last. The tests then run a map, open a briefing on it with open(), and
// read back its nodes or touch them through the screen.
class BQUIMapStageBriefingGLTest : public bqtest::MapGLTest {
protected:
    void SetUp() override
    {
        // The base fixture comes first, because the asset writers and the sprite frame cache used
        // below belong to the environment it prepares.
        bqtest::MapGLTest::SetUp();
        // Each entry is a frame name with its width and height. The sizes of the button frames
        // matter to the tests that tap, since they aim at the middle of the node as laid out.
        std::vector<bqtest::SheetFrame> frames{
            {"map_levelselect_totalframe_base.png", 128, 128}, {"map_levelselect_base_stage_mode.png", 230, 440},
            {"map_levelselect_title_base.png", 120, 36}, {"map_levelselect_close_0001.png", 70, 70},
            {"map_levelselect_close_0002.png", 52, 52}, {"map_levelselect_botton_base.png", 250, 80},
            {"map_levelselect_playbutton.png", 200, 60}, {"map_levelselect_difficulty_button.png", 220, 56},
            {"towerselect_powers_text_container.png", 64, 48}, {"towerselect_powers_text_container_arrow.png", 20, 16},
            {"difficulty_portraits_background.png", 266, 300}, {"difficulty_portraits_background_selected.png", 266, 300},
            {"difficulty_portraits_info_icon.png", 30, 30}};
        // The "000" prefix gives a four-digit number just for a one-digit k, which holds for the
        // loops here, as the highest k is 6.
        for (int k = 1; k <= 3; ++k) frames.push_back({"map_levelselect_button_000" + std::to_string(k) + ".png", 64, 64});
        for (int k = 1; k <= 4; ++k) frames.push_back({"map_levelselect_button_icons_000" + std::to_string(k) + ".png", 64, 64});
        for (int k = 1; k <= 2; ++k) frames.push_back({"map_levelselect_rules_icon_000" + std::to_string(k) + ".png", 28, 28});
        for (int k = 1; k <= 6; ++k) {
            frames.push_back({"map_levelselect_star_modes_icons_000" + std::to_string(k) + ".png", 28, 28});
            frames.push_back({"map_levelselect_backimages_stage_000" + std::to_string(k) + ".png", 62, 44});
        }
        for (int k = 1; k <= 5; ++k) frames.push_back({"difficulty_portraits_000" + std::to_string(k) + ".png", 266, 300});
        // 0106 and 0028 are the pictures chosen for levels 0 and 40; the others carry their own
        // level's number. Levels 12, 18, 24 and 30 are merely asked for their codes in the first
        // test and are not opened, so they need no picture here.
        for (const char* number : {"0106", "0001", "0009", "0010", "0028"}) {
            frames.push_back({std::string("map_levelselect_images_") + number + ".png", 200, 150});
        }
        for (const char* tower : {"a", "b", "c"}) frames.push_back({std::string("select_") + tower + ".png", 64, 64});
        // The one frame of the notification animation described below: prefix "mark" with index 1
        // gives mark_0001.png. Renaming it here means changing the prefix there too.
        frames.push_back({"mark_0001.png", 20, 20});
        writeSheet("briefing.plist", "briefing.png", frames);
        engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("briefing.plist");
        // An animation running from index 1 to index 1 has a single frame, enough for a briefing
        // to show the notification on a challenge button that is open but not yet won.
        writeAssetPlist("map_levelselect_button_notification_animations.plist",
                        {{"animations", Value(ValueMap{{"map_levelselect_button_notification_in",
                                                        Value(ValueMap{{"prefix", Value("mark")},
                                                                       {"fromIndex", Value(1)},
                                                                       {"toIndex", Value(1)}})}})}});
        BQUtils::loadAnimationFile("map_levelselect_button_notification_animations.plist");
        ValueVector groups;
        // The last two towers share an image. That is harmless here, because the iron lists below
        // leave out the fourth tower and the icons are checked by count, place and scale, not by
        // picture.
        for (const auto& [key, image] : {std::make_pair("BQ7_TOWER_SHADOW_ARCHERS", "select_a.png"),
                                         std::make_pair("BQ7_TOWER_ORC_DENTS", "select_b.png"),
                                         std::make_pair("BQ7_TOWER_ROCKET_RIDERS", "select_c.png"),
                                         std::make_pair("BQ7_TOWER_INFERNAL_ACOLYTE", "select_c.png")}) {
            // The helper's group is copied into a map of its own so that the image of the level
            // selection can be added before it is stored.
            ValueMap group = bqtest::towerGroup(key, 3).asValueMap();
            group["level_select_image"] = Value(image);
            groups.emplace_back(group);
        }
        ValueVector flags;
        // The levels that the tests open are 0, 1, 2 and 40, and each has its flag here. The texts
        // are keys without a translation, so a label shows the key itself, as the check for
        // LEVEL_DESCRIPTION expects.
        for (int level : {0, 1, 2, 9, 10, 40}) {
            flags.push_back(bqtest::flag(level, {{"text_title", Value("LEVEL_TITLE")},
                                                 {"text_description", Value("LEVEL_DESCRIPTION")}}));
        }
        // A single reward opens all four towers up to level 3. The play test depends on this: it
        // needs a third-level key that is open beforehand, so that the iron limit of 2 has
        // something to take away.
        const ValueMap reward{{"max_tower_unlock", Value(3)},
                              {"tower_unlocks", bqtest::strings({"BQ7_TOWER_SHADOW_ARCHERS", "BQ7_TOWER_ORC_DENTS",
                                                                 "BQ7_TOWER_ROCKET_RIDERS", "BQ7_TOWER_INFERNAL_ACOLYTE"})}};
        writeAssetPlist("metagame_settings.plist",
                        {{"towers", Value(ValueMap{{"tower_groups", Value(groups)}})},
                         {"map", Value(ValueMap{{"flags", Value(flags)}})},
                         {"level_rewards", Value(ValueMap{{"rewards", Value(ValueVector{Value(reward)})}})}});
        // Level 1's iron challenge: three towers, two levels each.
        writeAssetPlist("level1_iron.plist",
                        {{"rules", Value(ValueMap{{"towers", bqtest::strings({"BQ7_TOWER_SHADOW_ARCHERS",
                                                                               "BQ7_TOWER_ORC_DENTS",
                                                                               "BQ7_TOWER_ROCKET_RIDERS"})},
                                                  {"max_tower_level", Value(2)}})}});
        // One tower and no level limit: this file serves the check that a lone icon sits on the
        // middle of the row.
        writeAssetPlist("level2_iron.plist", {{"rules", Value(ValueMap{{"towers", bqtest::strings({"BQ7_TOWER_ORC_DENTS"})}})}});
        // Difficulty is kept in a singleton, so it is set explicitly instead of relying on what an
        // earlier test chose. Value 1 is the one whose button reads DIFFICULTY_NORMAL; the
        // difficulty test moves it to 2, DIFFICULTY_HARD.
        BQGameDifficulty::getInstance()->setDifficulty(1);
        BQGameDifficulty::getInstance()->setShowDifficultySettings(false);
        // Every level of the four towers open.
        BQGameProgress::getInstance()->resetSaveData();
    }

    // Opened the way a flag opens it, its intro played.
    BQUIMapStageBriefing* open(BQMapScene* map, int level)
    {
        // The map makes the briefing its current menu, which is where the pointer is taken from
        // afterwards. Should something else be current, the cast returns null, so callers assert
        // on the result before using it.
        map->openStageBriefing(level);
        bqtest::stepSeconds(0.3f);
        return dynamic_cast<BQUIMapStageBriefing*>(map->getCurrentMenu());
    }

    // Counts the loading layers that are direct children of the map. The comparison adds 1 for a
    // child that is one and 0 otherwise, so a play that acted twice would give 2.
    static int doors(BQMapScene* map)
    {
        int count = 0;
        for (engine::Node* child : map->getChildren()) count += dynamic_cast<BQLoadingLayer*>(child) != nullptr;
        return count;
    }
};

// The first part asks the static choosers directly, so it needs no map. The second part opens
// level 40 to prove that a real briefing uses what they return.
TEST_F(BQUIMapStageBriefingGLTest, TheLevelsNumberChoosesItsPictureBackgroundAndColours)
{
    // One row of the table: a level with its expected picture number, background code, title
    // colour and section title colour.
    struct Case {
        int level;
        const char* picture;
        const char* background;
        RGBByteColor title;
        RGBByteColor section;
    };
    const RGBByteColor purple(166, 63, 221);
    // Pictures follow the level padded to four digits, so 12 gives 0012, except for level 0 (0106)
    // and level 40 (0028). Levels 9 and 10 share a background and colours. Level 40 mixes two
    // looks: the background of levels 1 and 30 with the purple of levels 0 and 24, so background
    // and colours cannot be derived from each other.
    for (const Case& c : {Case{0, "0106", "0004", purple, {199, 157, 254}},
                          Case{1, "0001", "0003", {220, 118, 29}, {255, 204, 51}},
                          Case{9, "0009", "0002", {28, 165, 186}, {98, 232, 252}},
                          Case{10, "0010", "0002", {28, 165, 186}, {98, 232, 252}},
                          Case{12, "0012", "0001", {85, 173, 49}, {186, 212, 96}},
                          Case{18, "0018", "0005", {38, 146, 131}, {84, 240, 201}},
                          Case{24, "0024", "0006", purple, {199, 157, 254}},
                          Case{30, "0030", "0003", {220, 118, 29}, {255, 204, 51}},
                          Case{40, "0028", "0003", purple, {199, 157, 254}}}) {
        // The level is streamed into each message because the rows share these lines; without it a
        // failure would not tell which row broke.
        EXPECT_EQ(BQUIMapStageBriefing::getPictureNumber(c.level), c.picture) << c.level;
        EXPECT_EQ(BQUIMapStageBriefing::getBackgroundCode(c.level), c.background) << c.level;
        EXPECT_EQ(BQUIMapStageBriefing::getTitleColor(c.level), c.title) << c.level;
        EXPECT_EQ(BQUIMapStageBriefing::getSectionTitleColor(c.level), c.section) << c.level;
    }
    EXPECT_EQ(BQUIMapStageBriefing::getTitleOutlineColor(40), engine::RGBAByteColor(39, 12, 54, 255));
    EXPECT_EQ(BQUIMapStageBriefing::getTitleShadeColor(40), RGBByteColor(215, 152, 255));

    BQMapScene* map = runMap();
    // Level 40 is the most telling one to open, since its picture number differs from its level
    // and its background does not go with its colours.
    BQUIMapStageBriefing* briefing = open(map, 40);
    ASSERT_NE(briefing, nullptr);
    EXPECT_TRUE(shows(briefing->getLevelPicture(), "map_levelselect_images_0028.png"));
    EXPECT_TRUE(shows(briefing->getBackgroundPicture(), "map_levelselect_backimages_stage_0003.png"));
    // The label reports its colour with alpha, so the opaque 255 is added to the purple of the
    // table.
    EXPECT_EQ(briefing->getTitleLabel()->getTextColor(), engine::RGBAByteColor(166, 63, 221, 255));
}

// Level 0 is the special case of the layout: without mode buttons there are no challenge marks
// either, and the star slots take up the room.
TEST_F(BQUIMapStageBriefingGLTest, LevelZeroHasNoModesItsSlotsMoveRightAndTheMapGivesWayToIt)
{
    // Status and stars are stored before the briefing opens, as it builds its slots from them.
    // Three stars are given so that each slot must end up filled.
    Campaign::getInstance()->setLevelStatus(0, Campaign::kCompleted);
    Campaign::getInstance()->setLevelStars(0, 3);
    BQMapScene* map = runMap();
    BQUIMapStageBriefing* briefing = open(map, 0);
    ASSERT_NE(briefing, nullptr);
    EXPECT_TRUE(map->isMenuOpen());
    EXPECT_EQ(briefing->getParent(), map->getUILayer());
    EXPECT_EQ(briefing->getLocalZOrder(), 4);
    // On the 1024 x 768 screen the middle is (512, 384), so the panel stands 9 points above it.
    EXPECT_EQ(briefing->getPosition(), Vec2(512.0f, 393.0f));
    EXPECT_EQ(briefing->getFrame()->getPosition(), Vec2(0.0f, 0.0f)) << "settled after its drop";
    // Absent buttons are null here, not hidden, so code that loops over the modes has to check the
    // pointer for level 0.
    for (int mode = 0; mode < 3; ++mode) EXPECT_EQ(briefing->getModeButton(mode), nullptr);
    EXPECT_TRUE(shows(briefing->getLevelPicture(), "map_levelselect_images_0106.png"));
    EXPECT_TRUE(shows(briefing->getBackgroundPicture(), "map_levelselect_backimages_stage_0004.png"));
    ASSERT_EQ(briefing->getStarSlots().size(), 3u);
    for (int k = 0; k < 3; ++k) {
        // The slots stand at x = 78, 110 and 142. The next test finds the first slot of level 1 at
        // 46, so level 0 shifts the row by 32, exactly one slot's spacing.
        EXPECT_EQ(briefing->getStarSlots()[k]->getPosition(), Vec2(78.0f + 32.0f * k, 210.0f)) << k;
        // An earned star is a child added to its slot, so counting children tells a filled slot
        // from an empty one.
        EXPECT_EQ(briefing->getStarSlots()[k]->getChildrenCount(), 1u) << "three stars earned";
    }
    EXPECT_EQ(briefing->getHeroicMark(), nullptr);
    EXPECT_EQ(briefing->getIronMark(), nullptr);
    // Sections are numbered like the game modes, so 0 is the campaign text and 2 the iron text.
    // The one of the current mode is visible.
    EXPECT_TRUE(briefing->getSection(0)->isVisible());
    EXPECT_FALSE(briefing->getSection(2)->isVisible());
    EXPECT_EQ(briefing->getDescriptionLabel()->getString(), "LEVEL_DESCRIPTION");
    EXPECT_EQ(map->getUILayer()->getBottomRow()->getPositionY(), -185.0f) << "the interface slid out";
}

// A pending level has no stars, so modes 1 and 2 must come up locked while mode 0 stays open. A
// locked button answers a touch with its tooltip alone: shown from finger down to finger up, with
// no change of mode.
TEST_F(BQUIMapStageBriefingGLTest, NoStarLocksTheChallengesWhoseButtonOnlyExplainsWhileHeld)
{
    Campaign::getInstance()->setLevelStatus(1, Campaign::kPending);
    BQMapScene* map = runMap();
    BQUIMapStageBriefing* briefing = open(map, 1);
    ASSERT_NE(briefing, nullptr);
    BQUIMapStageBriefingModeButton* iron = briefing->getModeButton(2);
    ASSERT_NE(iron, nullptr);
    EXPECT_FALSE(briefing->getModeButton(0)->isLocked());
    EXPECT_TRUE(briefing->getModeButton(1)->isLocked());
    EXPECT_TRUE(iron->isLocked());
    // An open button has no tooltip at all, so the pointer must be checked before use, as is done
    // for the iron button further down.
    EXPECT_EQ(briefing->getModeButton(0)->getLockedTooltip(), nullptr);
    EXPECT_TRUE(briefing->getModeButton(0)->getMarker()->isVisible()) << "campaign starts selected";
    for (engine::Sprite* slot : briefing->getStarSlots()) EXPECT_EQ(slot->getChildrenCount(), 0u);
    EXPECT_EQ(briefing->getStarSlots()[0]->getPosition(), Vec2(46.0f, 210.0f));
    ASSERT_NE(iron->getLockedTooltip(), nullptr);
    // The tooltip hangs on the briefing and not on its button, so the place checked next is in the
    // briefing's coordinates.
    EXPECT_EQ(iron->getLockedTooltip()->getParent(), briefing);
    EXPECT_EQ(iron->getLockedTooltip()->getPosition(), Vec2(-245.0f, -10.0f));

    using bqtest::TouchPhase;
    // The same point serves for down and up. The release therefore lands on the button, where an
    // open mode would have been chosen, which makes the unchanged game mode below meaningful.
    const Vec2 at = middleOf(iron);
    bqtest::touchScreen(TouchPhase::Down, at);
    EXPECT_TRUE(iron->getLockedTooltip()->isVisible());
    bqtest::touchScreen(TouchPhase::Up, at);
    EXPECT_FALSE(iron->getLockedTooltip()->isVisible());
    EXPECT_EQ(BQGameProgress::getInstance()->getGameMode(), 0) << "a locked mode is not chosen";
    EXPECT_FALSE(iron->getMarker()->isVisible());
}

// Follows one briefing from the choice of a mode to the end of its exit. Completing the level with
// two stars opens both challenges, and the iron rules of level 1 supply the three icons.
TEST_F(BQUIMapStageBriefingGLTest, TheIronTowersAreCentredAndChoosingIronThenClosingLeavesCampaignMode)
{
    Campaign* campaign = Campaign::getInstance();
    campaign->setLevelStatus(1, Campaign::kCompleted);
    campaign->setLevelStars(1, 2);
    BQMapScene* map = runMap();
    // Counts the event that announces the closing. It is compared right after the back key, before
    // any time is stepped, so the event must go out as the exit starts, not when it ends.
    int hidden = 0;
    auto* heard = engine::EventListenerCustom::create("bq_briefing_hide", [&hidden](engine::EventCustom*) { ++hidden; });
    engine::Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(heard, 1);
    BQUIMapStageBriefing* briefing = open(map, 1);
    ASSERT_NE(briefing, nullptr);
    EXPECT_EQ(briefing->getStarSlots()[0]->getChildrenCount(), 1u);
    EXPECT_EQ(briefing->getStarSlots()[1]->getChildrenCount(), 1u);
    EXPECT_EQ(briefing->getStarSlots()[2]->getChildrenCount(), 0u) << "two stars fill two slots";
    EXPECT_FALSE(briefing->getModeButton(2)->isLocked());
    // A won level with no challenge done: both challenge buttons carry the notification.
    EXPECT_EQ(briefing->getModeButton(1)->getChildrenCount(), briefing->getModeButton(0)->getChildrenCount() + 1);
    ASSERT_EQ(briefing->getIronTowerIcons().size(), 3u);
    for (int i = 0; i < 3; ++i) {
        // The row is centred on x = 695 with 70 points between icons. For three towers the first
        // stands at 695 - 70 * 2 / 2 = 625, and the others at 695 and 765.
        EXPECT_EQ(briefing->getIronTowerIcons()[i]->getPosition(), Vec2(625.0f + 70.0f * i, 123.0f)) << i;
        EXPECT_EQ(briefing->getIronTowerIcons()[i]->getScale(), 0.85f);
    }

    // Mode 1 is tapped before mode 2 so that two markers have to go out: the campaign's initial
    // one and the one just set.
    bqtest::tapScreenPoint(middleOf(briefing->getModeButton(1)));
    bqtest::tapScreenPoint(middleOf(briefing->getModeButton(2)));
    EXPECT_EQ(BQGameProgress::getInstance()->getGameMode(), 2);
    EXPECT_FALSE(briefing->getModeButton(0)->getMarker()->isVisible());
    EXPECT_FALSE(briefing->getModeButton(1)->getMarker()->isVisible());
    EXPECT_TRUE(briefing->getModeButton(2)->getMarker()->isVisible()) << "only the last chosen";
    EXPECT_TRUE(briefing->getSection(2)->isVisible());
    EXPECT_FALSE(briefing->getSection(0)->isVisible());

    // The exit takes the briefing off its parent, which could free it. This hold keeps the pointer
    // valid for the getParent() check after that, and the release at the end balances it.
    briefing->retain();
    // The map lets go of its menu at once, but the game mode falls back to campaign when the exit
    // animation is over. Both moments are checked, with 0.15 seconds stepped between them.
    map->onBackKey();
    EXPECT_EQ(hidden, 1);
    EXPECT_FALSE(map->isMenuOpen());
    EXPECT_EQ(map->getCurrentMenu(), nullptr);
    EXPECT_EQ(BQGameProgress::getInstance()->getGameMode(), 2) << "until the exit ends";
    bqtest::stepSeconds(0.15f);
    EXPECT_EQ(BQGameProgress::getInstance()->getGameMode(), 0);
    EXPECT_EQ(briefing->getParent(), nullptr);
    briefing->release();
}

// Reads the tower list from four kinds of input. An absent file, rules without a towers entry and
// rules that are a string instead of a map all give an empty list; the well-formed file of level 2
// shows that the reader does find towers when they are there.
TEST_F(BQUIMapStageBriefingGLTest, AMissingIronFileOrTowersListGivesAnEmptyRow)
{
    EXPECT_TRUE(BQUIMapStageBriefing::getIronTowers(5).empty()) << "no file";
    writeAssetPlist("level6_iron.plist", {{"rules", Value(ValueMap{{"max_tower_level", Value(1)}})}});
    EXPECT_TRUE(BQUIMapStageBriefing::getIronTowers(6).empty()) << "no towers";
    // A string in place of the map checks the type of the entry, not just its presence.
    writeAssetPlist("level7_iron.plist", {{"rules", Value("towers")}});
    EXPECT_TRUE(BQUIMapStageBriefing::getIronTowers(7).empty()) << "rules not a map";
    EXPECT_EQ(BQUIMapStageBriefing::getIronTowers(2), std::vector<std::string>{"BQ7_TOWER_ORC_DENTS"});
    BQMapScene* map = runMap();
    BQUIMapStageBriefing* briefing = open(map, 2);
    ASSERT_NE(briefing, nullptr);
    ASSERT_EQ(briefing->getIronTowerIcons().size(), 1u);
    // With one tower the offset is 70 * 0 / 2 = 0, so the icon stays on 695, the same middle as
    // for three.
    EXPECT_EQ(briefing->getIronTowerIcons()[0]->getPositionX(), 695.0f) << "one tower sits on the middle";
}

// Control goes from the briefing to the difficulty dialog and back. While the dialog is up it is
// the map's current menu; once it has closed, the briefing must be current again and the menu
// still count as open.
TEST_F(BQUIMapStageBriefingGLTest, TheDifficultyChosenFromItRenamesItsButtonAndGivesItBackItsPlace)
{
    BQMapScene* map = runMap();
    BQUIMapStageBriefing* briefing = open(map, 1);
    ASSERT_NE(briefing, nullptr);
    EXPECT_EQ(briefing->getDifficultyButton()->getTitleRenderer()->getString(), "DIFFICULTY_NORMAL");
    bqtest::tapScreenPoint(middleOf(briefing->getDifficultyButton()));
    auto* dialog = dynamic_cast<BQUIDifficulty*>(map->getCurrentMenu());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->getInfoLabel(), nullptr) << "not the first-time prompt";
    // The dialog gets time to settle before its item is located, since middleOf() reads where the
    // node is at that moment.
    bqtest::stepSeconds(0.6f);
    // Items are counted from 0 and their index is the difficulty they set, so at(2) chooses 2. The
    // briefing's button changes its text at once, before the dialog has gone.
    bqtest::tapScreenPoint(middleOf(dialog->getItems().at(2)->getFrame()));
    EXPECT_EQ(BQGameDifficulty::getInstance()->getDifficulty(), 2);
    EXPECT_EQ(briefing->getDifficultyButton()->getTitleRenderer()->getString(), "DIFFICULTY_HARD");
    bqtest::stepSeconds(0.5f);
    EXPECT_EQ(map->getCurrentMenu(), briefing);
    EXPECT_TRUE(map->isMenuOpen());

    // Closing the briefing closes a dialog opened from it.
    bqtest::tapScreenPoint(middleOf(briefing->getDifficultyButton()));
    dialog = dynamic_cast<BQUIDifficulty*>(map->getCurrentMenu());
    ASSERT_NE(dialog, nullptr);
    // No time is stepped after hide(), so the dialog is still there to be asked whether it is
    // closing.
    briefing->hide();
    EXPECT_TRUE(dialog->isClosing());
}

// Covers the iron rules through their whole life: full tower levels and a normal selection, the
// limits imposed by play, a second imposition, and the restore that must bring back the first
// state.
TEST_F(BQUIMapStageBriefingGLTest, PlayActsOnceAndImposesTheIronRulesOnlyWhenNoneAreInForce)
{
    Campaign::getInstance()->setLevelStatus(1, Campaign::kCompleted);
    Campaign::getInstance()->setLevelStars(1, 1);
    BQGameProgress* progress = BQGameProgress::getInstance();
    BQTowerMetagameData* towers = BQTowerMetagameData::getInstance();
    // A precondition of the test: without this key open now, finding it locked after play would
    // prove nothing.
    EXPECT_TRUE(progress->isTowerKeyUnlocked("BQ7_TOWER_SHADOW_ARCHERS_3"));
    // The five selected towers are recorded before play replaces them, for comparison after the
    // restore.
    std::vector<int> before;
    for (int slot = 0; slot < 5; ++slot) before.push_back(towers->getTowerAtPosition(slot));
    BQMapScene* map = runMap();
    BQUIMapStageBriefing* briefing = open(map, 1);
    ASSERT_NE(briefing, nullptr);
    bqtest::tapScreenPoint(middleOf(briefing->getModeButton(2)));
    // The point is taken once, before the first tap, so that both taps land on the same spot
    // whatever the button does in between.
    const Vec2 play = middleOf(briefing->getPlayButton());
    bqtest::tapScreenPoint(play);
    bqtest::tapScreenPoint(play);
    EXPECT_EQ(doors(map), 1) << "a second tap adds no second door";
    EXPECT_TRUE(briefing->isPlaying());
    EXPECT_EQ(progress->getGameMode(), 2) << "kept for the level";
    // The selection follows the order of the challenge's list: slots 0 and 2 hold its first and
    // third tower. With three towers, slot 3 is the first empty one and reads -1.
    EXPECT_EQ(towers->getTowerAtPosition(0), towers->getTowerIndex("BQ7_TOWER_SHADOW_ARCHERS"));
    EXPECT_EQ(towers->getTowerAtPosition(2), towers->getTowerIndex("BQ7_TOWER_ROCKET_RIDERS"));
    EXPECT_EQ(towers->getTowerAtPosition(3), -1) << "only the challenge's towers";
    EXPECT_TRUE(progress->isTowerKeyUnlocked("BQ7_TOWER_SHADOW_ARCHERS_2"));
    EXPECT_FALSE(progress->isTowerKeyUnlocked("BQ7_TOWER_SHADOW_ARCHERS_3")) << "two levels only";

    // Imposed again before the map's restore, the rules keep the full keys aside.
    progress->applyModeRules({{"max_tower_level", Value(1)}});
    // Had the second imposition saved the keys already cut to two levels, level 3 would stay
    // locked after this. Keys and selection are restored by separate calls on separate objects, so
    // both are needed.
    progress->restoreTowerLevels();
    towers->restoreSelection();
    EXPECT_TRUE(progress->isTowerKeyUnlocked("BQ7_TOWER_SHADOW_ARCHERS_3")) << "every level back";
    for (int slot = 0; slot < 5; ++slot) EXPECT_EQ(towers->getTowerAtPosition(slot), before[slot]) << slot;
}

// The panel's place in a settled briefing is (0, 0) in the level 0 test; here the device and its
// safe area raise it to (0, 13).
TEST_F(BQUIMapStageBriefingGLTest, OnAnIPhoneWithASafeAreaThePanelSettles13PointsHigher)
{
    // Device and view are both set up before the map runs, because the briefing settles into the
    // place that depends on them as soon as it opens.
    bqtest::ScopedDevice device("iPhone10,3", 458);
    // The safe area leaves out 44 points on the left and right (44 + 936 = 980 of 1024) and 21 at
    // the bottom and top (21 + 726 = 747 of 768).
    bqtest::useView(new bqtest::DeviceView(engine::Size(1024, 768), engine::Size(1024, 768),
                                           engine::Rect(44.0f, 21.0f, 936.0f, 726.0f)));
    BQMapScene* map = runMap();
    BQUIMapStageBriefing* briefing = open(map, 1);
    ASSERT_NE(briefing, nullptr);
    EXPECT_EQ(briefing->getFrame()->getPosition(), Vec2(0.0f, 13.0f));
}

} // namespace
