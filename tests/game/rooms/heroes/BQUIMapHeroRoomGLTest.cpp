// The hero room: its first visit's help and dimmed texts, the shown hero's stats, experience, passive skills
// and locked title, the skill icons' purchase with its points, grey badge and reset, the list's drag rule,
// the selection, and icons that do not match the hero's skills.
#include "game/rooms/heroes/BQUIMapHeroRoom.h"

#include "engine/foundation/FileUtils.h"
#include "engine/scene/ProgressTimer.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "engine/ui/ListView.h"
#include "game/app/BQGameHeroes.h"
#include "game/app/BQLocalization.h"
#include "game/progress/BQGameAnalytics.h"
#include "game/progress/BQGameProgress.h"
#include "game/progress/BQGameSave.h"
#include "game/rooms/heroes/BQUIMapHeroRoomScrollPortrait.h"
#include "game/rooms/heroes/BQUIMapHeroRoomSkillItem.h"
#include "game/rooms/heroes/BQUIMapInfoItemHeroRoomPassiveSkill.h"
#include "game/rooms/BQUIHelp.h"
#include "game/rooms/BQUIProgressBar.h"
#include "tests/game/rooms/RoomsGLTest.h"

#include <gtest/gtest.h>

namespace {

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

// Runs the hero room against a small world of its own: SetUp supplies the sprite frames and texts,
// writeHeroes the heroes, skills, level tables and unlocks, and open puts the room on a new map.
// That order matters, since the room is built from what is already in place, so a test that needs
// a level, experience or a bought skill sets it between writeHeroes and open. Tests then tap
// icons, portraits and buttons through tapItem and compare the room's widgets with BQGameHeroes
// and BQGameSave, the state that room and tests share.
constexpr int kVeruk = 0;
constexpr int kAsra = 1;
// These are the numbers getHeroIndex returns, not places in the characters list: DIANYUN is third
// in writeHeroes but has index 13.
constexpr int kDianyun = 13;
// Packed as red, green, blue, alpha. The three colours differ, so a badge drawn in grey, where
// they are equal, cannot be mistaken for this one.
constexpr std::uint32_t kBadgeColour = 0xE07820FF;

ValueVector ints(std::initializer_list<int> values)
{
    ValueVector list;
    for (int value : values) list.emplace_back(value);
    return list;
}

// cost is passed through as it is because a skill may have a single number or a list with one per
// level: shield costs 2, fury 1, then 2, then 3. The three texts are numbered from 1, so a skill
// at level 0 shows the one ending in _NAME_1.
ValueMap skill(const std::string& key, const Value& cost)
{
    ValueVector texts;
    for (int level = 1; level <= 3; ++level) {
        texts.emplace_back(ValueMap{{"name", Value(key + "_NAME_" + std::to_string(level))},
                                    {"description", Value(key + "_TEXT_" + std::to_string(level))}});
    }
    return ValueMap{{"key", Value(key)}, {"cost", cost}, {"icon", Value("skill_icon.png")}, {"texts", Value(texts)}};
}

ValueVector passives(int count)
{
    ValueVector list;
    for (int i = 0; i < count; ++i) {
        list.emplace_back(ValueMap{{"icon", Value("info_icon_a.png")},
                                   {"icon_selected", Value("info_icon_selected.png")},
                                   {"texts", Value(ValueMap{{"name", Value("PASSIVE")}, {"description", Value("P")}})}});
    }
    return list;
}

ValueMap hero(const std::string& id, const ValueVector& skills, int passiveCount)
{
    return ValueMap{{"type", Value(id)},
                    {"unit", Value(id + "_unit")},
                    {"name_text", Value(id + "_NAME")},
                    {"description_text", Value(id + "_DESCRIPTION")},
                    {"class_text", Value(id + "_CLASS")},
                    {"room_portrait_small", Value("portrait_small.png")},
                    {"room_portrait_large", Value("portrait_large.png")},
                    {"sound", Value(id + "_sound")},
                    {"damage_icon", Value("damage_icon.png")},
                    {"stats", Value(ValueMap{{"stat_health", Value(7.9f)}, {"stat_armor", Value(5)},
                                             {"stat_damage", Value(2)}, {"stat_speed", Value(10)}})},
                    {"passive_skills", Value(passives(passiveCount))},
                    {"upgradable_skills", Value(skills)}};
}

// The order is relied on: tests reach the icons by place, with fury at 0, shield at 1, charge at 3
// and ultimate at 4.
ValueVector fiveSkills()
{
    return {Value(skill("fury", Value(ints({1, 2, 3})))), Value(skill("shield", Value(2))),
            Value(skill("rally", Value(ints({1, 1, 1})))), Value(skill("charge", Value(3))),
            Value(skill("ultimate", Value(ints({2, 3, 4}))))};
}

ValueVector positions(int count)
{
    ValueVector list;
    for (int i = 0; i < count; ++i) {
        // Places lie 90 apart, x 590, 680, 770 and so on, so that icons 84 wide do not overlap and
        // a tap reaches one.
        list.emplace_back(ValueMap{{"x", Value(590 + 90 * i)}, {"y", Value(240)}});
    }
    return list;
}

class BQUIMapHeroRoomGLTest : public bqtest::RoomsGLTest {
protected:
    void SetUp() override
    {
        bqtest::RoomsGLTest::SetUp();
        std::vector<bqtest::SheetFrame> frames = {
            {"heroroom_info_window.png", 64, 48, 0x463028FF},
            {"heroroom_heropoints.png", 110, 40},
            {"heroroom_portraits_big_0001.png", 248, 360},
            {"heroroom_portraits_big_frame.png", 262, 384},
            {"map_ui_common_portraits_big_button_0001.png", 220, 58},
            {"map_ui_common_portraits_big_button_0002.png", 220, 58},
            {"map_ui_common_portraits_big_button_0003.png", 220, 58},
            {"heroroom_stats_passivepowers_frame.png", 210, 340},
            {"heroroom_level_container.png", 250, 70},
            {"heroroom_level_container_xp.png", 140, 12},
            {"heroroom_stats_container.png", 120, 22},
            {"heroroom_stats_container_fill.png", 100, 10},
            {"heroroom_stats_icons_0001.png", 32, 32},
            {"heroroom_stats_icons_0002.png", 32, 32},
            {"heroroom_stats_icons_0003.png", 32, 32},
            {"heroroom_stats_icons_0004.png", 32, 32},
            {"damage_icon.png", 32, 32},
            {"map_ui_common_scroll_background.png", 64, 64},
            {"heroroom_portraits_small_wood.png", 40, 78},
            {"portraits_small_states_0001.png", 88, 78},
            {"portraits_small_states_0002.png", 88, 78},
            {"portraits_small_states_0003.png", 88, 78},
            {"portraits_small_states_0004.png", 88, 78},
            {"portraits_small_new.png", 60, 24},
            {"portrait_small.png", 88, 78},
            {"portrait_large.png", 248, 360},
            {"heroroom_powers_icons_0001.png", 84, 104},
            {"skill_icon.png", 84, 104},
        };
        for (const char* prefix : {"heroroom_powers_frame_", "heroroom_powers_hero_frame_"}) {
            for (const char* suffix : {"0001.png", "0002.png", "0003.png", "0004.png", "0005.png", "level_0001.png",
                                       "level_0002.png", "level_0003.png"}) {
                frames.push_back({std::string(prefix) + suffix, 16, 10});
            }
            // 56 by 30 leaves the point (20, 20), which a test reads back, inside the badge.
            frames.push_back({std::string(prefix) + "heropoints.png", 56, 30, kBadgeColour});
        }
        writeSheet("heroroom.plist", "heroroom.png", frames);
        engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("heroroom.plist");
        // Of the button's titles only HERO_LOCKED is given here. SELECTED has no entry, and the
        // tests expect the key itself as the title.
        writeAsset("Localized_en", "\"HERO_LOCKED\" = \"Stage %i\";\n");
        BQLocalization::loadStrings("Localized_en");
    }

    // VERUK (five skills, three passives) unlocked by the first reward, ASRA by the 25th, DIANYUN by the fifth.
    void writeHeroes(const ValueVector& verukSkills = fiveSkills(), int iconCount = 5)
    {
        // 25 entries, empty except for those that unlock fills. unlock counts from 1, so entry 25
        // lands at index 24, the last one.
        ValueVector rewards(25, Value(ValueMap{}));
        auto unlock = [&rewards](int entry, const char* id) {
            rewards[static_cast<std::size_t>(entry - 1)] =
                Value(ValueMap{{"heroes_unlocks", Value(ValueVector{Value(id)})}});
        };
        unlock(1, "BQ7_HERO_VERUK");
        unlock(25, "BQ7_HERO_ASRA");
        unlock(5, "BQ7_HERO_DIANYUN");
        const ValueMap heroes{
            {"characters", Value(ValueVector{Value(hero("BQ7_HERO_VERUK", verukSkills, 3)),
                                             Value(hero("BQ7_HERO_ASRA", fiveSkills(), 1)),
                                             Value(hero("BQ7_HERO_DIANYUN", fiveSkills(), 2))})},
            {"level_xp", Value(ints({0, 100, 250, 450, 700, 1000, 1400, 1900, 2500, 3200}))},
            {"level_reward", Value(ints({1, 1, 2, 2, 2, 2, 3, 3, 3, 3}))},
            {"ui", Value(ValueMap{{"icon_positions", Value(positions(iconCount))},
                                  {"stats", Value(ValueMap{{"scale_max", Value(10)}})},
                                  {"fx_buy_skill", Value(ValueMap{{"type", Value("fx_buy_skill")}})}})}};
        writeAssetPlist("metagame_settings.plist",
                        {{"heroes", Value(heroes)}, {"level_rewards", Value(ValueMap{{"rewards", Value(rewards)}})}});
        // Comes after the settings are written, as the unlocks are to be taken from them. The
        // argument counts from 0: 0 grants the first entry and so VERUK, while a test that needs
        // DIANYUN, entry 5, passes 4.
        BQGameProgress::getInstance()->refreshLevelRewards(0);
    }

    // By default the tip counts as already shown, so no help lies over the room to take the first
    // tap. The room's new map goes into the map member, which tests may use from then on.
    BQUIMapHeroRoom* open(bool tipShown = true)
    {
        BQGameSave::getInstance()->setShowedTipHeroRoom(tipShown);
        return openRoom<BQUIMapHeroRoom>(map);
    }

    BQUIMapHeroRoomScrollPortrait* portraitOf(BQUIMapHeroRoom* room, int hero) const
    {
        for (engine::ui::Widget* item : room->getHeroList()->getItems()) {
            auto* portrait = dynamic_cast<BQUIMapHeroRoomScrollPortrait*>(item);
            if (portrait != nullptr && portrait->getHeroIndex() == hero) return portrait;
        }
        return nullptr;
    }

    void tapItem(engine::Node* node)
    {
        bqtest::tapScreenPoint(middleOf(node));
        bqtest::stepSeconds(0.2f);
    }

    BQMapScene* map = nullptr;
};

TEST_F(BQUIMapHeroRoomGLTest, TheFirstVisitDimsTheTextsUnderTheHelpAndClosingItBringsThemBack)
{
    writeHeroes();
    BQUIMapHeroRoom* room = open(false);
    ASSERT_NE(room, nullptr);
    EXPECT_EQ(BQGameAnalytics::getInstance()->getEvents(), std::vector<std::string>{"open_hero_room"});
    EXPECT_TRUE(BQGameSave::getInstance()->getShowedTipHeroRoom());
    EXPECT_TRUE(BQGameSave::getInstance()->isSaveRequested());
    BQUIHelp* help = nullptr;
    // The help is a sibling of the room in the interface layer, so it is looked for there and not
    // among the room's children.
    for (engine::Node* child : map->getUILayer()->getChildren()) {
        if (auto* found = dynamic_cast<BQUIHelp*>(child)) help = found;
    }
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->getType(), 1);
    EXPECT_EQ(help->getLocalZOrder(), 10);
    EXPECT_EQ(room->getNameLabel()->getOpacity(), 40);
    EXPECT_EQ(room->getDescriptionLabel()->getOpacity(), 40);
    bqtest::tapScreenPoint(Vec2(20, 20));
    bqtest::stepSeconds(0.15f);
    EXPECT_EQ(room->getNameLabel()->getOpacity(), 255);
    EXPECT_EQ(room->getDescriptionLabel()->getOpacity(), 255);
}

TEST_F(BQUIMapHeroRoomGLTest, TheSelectedHeroShowsItsStatsExperienceAndPassiveSkills)
{
    writeHeroes();
    BQGameHeroes* heroes = BQGameHeroes::getInstance();
    // Level 3 starts at 250, the third entry of level_xp, and level 4 at 450, so (350 - 250) /
    // (450 - 250) gives the bar its 50 percent.
    heroes->setLevel(kVeruk, 3);
    heroes->setXp(kVeruk, 350);
    BQUIMapHeroRoom* room = open();
    ASSERT_NE(room, nullptr);
    EXPECT_EQ(room->getShownHero(), kVeruk);
    EXPECT_EQ(room->getNameLabel()->getString(), "BQ7_HERO_VERUK_NAME");
    EXPECT_EQ(room->getNameLabel()->getOpacity(), 255) << "no help on later visits";
    EXPECT_EQ(room->getLevelLabel()->getString(), "3");
    EXPECT_FLOAT_EQ(room->getXpBar()->getPercentage(), 50.0f) << "350 between 250 and 450";
    const float stats[4] = {0.7f, 0.5f, 0.2f, 1.0f};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(room->getStatBar(i)->getFill()->getScaleX(), stats[i], 1e-4f) << i;
    }
    ASSERT_EQ(room->getPassiveItems().size(), 3);
    // The row is centred on 102 in steps of 80: three items take 22, 102 and 182, two take 62 and
    // 142.
    const float xs[3] = {22.0f, 102.0f, 182.0f};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(room->getPassiveItems().at(i)->getPosition(), Vec2(xs[i], 37.0f));
        EXPECT_EQ(room->getPassiveItems().at(i)->getParent(), room->getPassiveFrame());
    }
    // The rewards of levels 1 to 3 add up, 1 + 1 + 2 = 4, with nothing spent.
    EXPECT_EQ(room->getSkillPointsLabel()->getString(), "4");
    EXPECT_EQ(room->getSelectButton()->getTitleText(), "SELECTED");
    EXPECT_FALSE(room->getSelectButton()->isEnabled());
    EXPECT_FALSE(room->getResetButton()->isEnabled());
    EXPECT_EQ(room->getResetButton()->getOpacity(), 140);

    // Two passive skills sit at 62 and 142; a new hero's list replaces the old items.
    tapItem(portraitOf(room, kDianyun));
    ASSERT_EQ(room->getPassiveItems().size(), 2);
    EXPECT_EQ(room->getPassiveItems().at(0)->getPositionX(), 62.0f);
    EXPECT_EQ(room->getPassiveItems().at(1)->getPositionX(), 142.0f);
    // Eleven children; three items left over from the hero before would make it 14.
    EXPECT_EQ(room->getPassiveFrame()->getChildrenCount(), 4u + 4u + 1u + 2u) << "bars, icons, level, two items";
}

TEST_F(BQUIMapHeroRoomGLTest, TheExperienceBarIsFullAtTheHighestLevelAndBetweenEqualThresholds)
{
    // At level 10, the highest, thresholds and experience no longer count, even where the
    // experience or the next threshold is 0. Level 4 with equal thresholds has no span to divide
    // by and is full as well. The last call is the plain case, 25 on the way from 0 to 100.
    EXPECT_FLOAT_EQ(BQUIMapHeroRoom::xpPercent(10, 0, 3200, 3200), 100.0f);
    EXPECT_FLOAT_EQ(BQUIMapHeroRoom::xpPercent(10, 99999, 3200, 0), 100.0f);
    EXPECT_FLOAT_EQ(BQUIMapHeroRoom::xpPercent(4, 700, 700, 700), 100.0f) << "no 0 / 0";
    EXPECT_FLOAT_EQ(BQUIMapHeroRoom::xpPercent(1, 25, 0, 100), 25.0f);
    writeHeroes();
    BQGameHeroes::getInstance()->setLevel(kVeruk, 10);
    BQGameHeroes::getInstance()->setXp(kVeruk, 0);
    BQUIMapHeroRoom* room = open();
    ASSERT_NE(room, nullptr);
    EXPECT_FLOAT_EQ(room->getXpBar()->getPercentage(), 100.0f);
}

TEST_F(BQUIMapHeroRoomGLTest, TheLockedTitleCountsThreeLessAbove22AndNeverFormatsTheTable)
{
    struct Case {
        const char* format;
        int level;
        const char* shown;
    };
    // Above 22 the level drops by 3, so 25 shows 22 and 23 shows 20, while 22 itself stays. Only
    // the first number mark is filled in; a %s or a second %i comes through as plain text, since a
    // translation may hold marks for which there is no value.
    const Case cases[] = {{"Stage %i", 25, "Stage 22"}, {"Stage %i", 22, "Stage 22"}, {"Stage %i", 5, "Stage 5"},
                          {"%d!", 23, "20!"}, {"%s at %i %i", 5, "%s at 5 %i"}, {"No number", 5, "No number"}};
    for (const Case& c : cases) EXPECT_EQ(BQUIMapHeroRoom::lockedTitle(c.format, c.level), c.shown) << c.format;

    writeHeroes();
    BQUIMapHeroRoom* room = open();
    ASSERT_NE(room, nullptr);
    // refreshLevelRewards(0) left ASRA locked; its entry 25 gives the title 25 - 3 = 22.
    tapItem(portraitOf(room, kAsra));
    EXPECT_EQ(room->getShownHero(), kAsra);
    EXPECT_EQ(room->getSelectButton()->getTitleText(), "Stage 22");
    EXPECT_FALSE(room->getSelectButton()->isEnabled());
    EXPECT_NE(portraitOf(room, kAsra)->getLock(), nullptr);
    tapItem(portraitOf(room, kDianyun));
    EXPECT_EQ(room->getSelectButton()->getTitleText(), "Stage 5");
}

TEST_F(BQUIMapHeroRoomGLTest, ALongSelectTitleDrawsEveryTitleOfTheButtonAt08)
{
    writeHeroes();
    {
        BQUIMapHeroRoom* room = open();
        ASSERT_NE(room, nullptr);
        EXPECT_FLOAT_EQ(room->getTitleScale(), 1.0f);
        EXPECT_FLOAT_EQ(room->getSelectButton()->getTitleRenderer()->getScale(), 1.0f);
        // The first room leaves before the next is added, so that taps and lookups meet a single
        // room.
        room->removeFromParentAndCleanup(true);
    }
    writeAsset("Localized_en", "\"HERO_LOCKED\" = \"Stage %i\";\n\"SELECTED\" = \"Selected for the coming battle\";\n");
    BQLocalization::loadStrings("Localized_en");
    // Made by hand on the map already running, because open would run a new one. The texts are
    // reloaded before create, as the room picks its title scale from them.
    BQUIMapHeroRoom* room = BQUIMapHeroRoom::create();
    ASSERT_NE(room, nullptr);
    map->getUILayer()->addChild(room, 4);
    EXPECT_FLOAT_EQ(room->getTitleScale(), 0.8f);
    EXPECT_FLOAT_EQ(room->getSelectButton()->getTitleRenderer()->getScale(), 0.8f) << "the selected hero's title";
    tapItem(portraitOf(room, kAsra));
    // Stage 22 is short, yet it keeps 0.8: one scale serves every title of the button.
    EXPECT_FLOAT_EQ(room->getSelectButton()->getTitleRenderer()->getScale(), 0.8f) << "the locked title";
}

TEST_F(BQUIMapHeroRoomGLTest, BuyingWithExactlyTheCostLeavesNothingAndGreysTheRestUntilTheReset)
{
    writeHeroes();
    BQGameHeroes* heroes = BQGameHeroes::getInstance();
    heroes->setLevel(kVeruk, 1); // one point
    BQUIMapHeroRoom* room = open();
    ASSERT_NE(room, nullptr);
    BQUIMapHeroRoomSkillItem* fury = room->getSkillItems().at(0);
    BQUIMapHeroRoomSkillItem* shield = room->getSkillItems().at(1);
    EXPECT_EQ(fury->getCost(), 1);
    EXPECT_FALSE(shield->canBuyNextLevel()) << "costs 2";

    sounds->played.clear();
    // The first tap selects the icon, shows its tooltip and arms it; the second one buys.
    tapItem(fury);
    EXPECT_EQ(room->getSelectedSkillItem(), fury);
    EXPECT_TRUE(fury->isConfirmArmed());
    ASSERT_NE(room->getSkillTooltip(), nullptr);
    EXPECT_EQ(dynamic_cast<BQUITooltip*>(room->getSkillTooltip())->getTitleLabel()->getString(), "fury_NAME_1");
    tapItem(fury);
    EXPECT_EQ(heroes->getSkillLevel(kVeruk, "fury"), 1);
    EXPECT_EQ(heroes->getAvailableSkillPoints(kVeruk), 0);
    EXPECT_EQ(room->getSkillPointsLabel()->getString(), "0");
    EXPECT_EQ(room->getSelectedSkillItem(), nullptr);
    EXPECT_EQ(room->getSkillTooltip(), nullptr);
    EXPECT_EQ(sounds->played, (std::vector<std::string>{"hero_skill_select", "hero_skill_confirm"}));
    EXPECT_EQ(fury->getPips().at(0)->getSpriteFrame(),
              engine::SpriteFrameCache::getInstance()->getSpriteFrameByName("heroroom_powers_frame_level_0003.png"));
    // With 0 points left no next level can be paid for: even rally asks for 1, and fury now for 2.
    // Every cost therefore turns grey.
    for (BQUIMapHeroRoomSkillItem* item : room->getSkillItems()) {
        EXPECT_FALSE(item->canBuyNextLevel()) << item->getKey();
        EXPECT_EQ(item->getCostLabel()->getTextColor(), engine::RGBAByteColor(155, 145, 130, 255)) << item->getKey();
    }
    EXPECT_TRUE(room->getResetButton()->isEnabled());
    EXPECT_EQ(room->getResetButton()->getOpacity(), 255);
    EXPECT_TRUE(BQGameSave::getInstance()->isSaveRequested());

    // The reset gives the spent point back and updates the same icon objects, so fury is still the
    // right pointer.
    tapItem(room->getResetButton());
    EXPECT_EQ(heroes->getSkillLevel(kVeruk, "fury"), 0);
    EXPECT_EQ(room->getSkillPointsLabel()->getString(), "1");
    EXPECT_TRUE(fury->canBuyNextLevel());
    EXPECT_EQ(fury->getCostLabel()->getTextColor(), engine::RGBAByteColor(255, 248, 2, 255));
    EXPECT_FALSE(room->getResetButton()->isEnabled());
}

TEST_F(BQUIMapHeroRoomGLTest, OnePointShortGreysTheBadgeAndTwoTapsOnlyShowTheTooltip)
{
    writeHeroes();
    BQGameHeroes::getInstance()->setLevel(kVeruk, 1);
    BQUIMapHeroRoom* room = open();
    ASSERT_NE(room, nullptr);
    BQUIMapHeroRoomSkillItem* shield = room->getSkillItems().at(1);
    // shield costs 2 and one point is there, so the second tap finds nothing armed and buys
    // nothing.
    tapItem(shield);
    tapItem(shield);
    EXPECT_EQ(room->getSelectedSkillItem(), shield);
    EXPECT_NE(room->getSkillTooltip(), nullptr);
    EXPECT_FALSE(shield->isConfirmArmed());
    EXPECT_TRUE(shield->getStateOverlay()->isVisible());
    EXPECT_EQ(BQGameHeroes::getInstance()->getSkillLevel(kVeruk, "shield"), 0);
    EXPECT_EQ(room->getNameLabel()->getOpacity(), 40) << "dimmed under the tooltip";

    engine::Sprite* badge = shield->getBadge();
    // The badge is drawn by itself and one pixel is read, red in the highest byte. Equal red,
    // green and blue mean grey, which kBadgeColour is not; a value above 0 rules out an undrawn
    // badge.
    drawNode(badge);
    const std::uint32_t grey = pixel(20, 20);
    const int r = static_cast<int>(grey >> 24), g = static_cast<int>((grey >> 16) & 0xFF),
              b = static_cast<int>((grey >> 8) & 0xFF);
    EXPECT_EQ(r, g);
    EXPECT_EQ(g, b);
    EXPECT_GT(r, 0) << "the badge is drawn, in grey";
    drawNode(room->getSkillItems().at(0)->getBadge());
    EXPECT_EQ(pixel(20, 20), kBadgeColour) << "an affordable badge keeps its colour";

    // The cover closes the tooltip and brings the texts back.
    bqtest::tapScreenPoint(Vec2(20, 20));
    bqtest::stepSeconds(0.15f);
    EXPECT_EQ(room->getSelectedSkillItem(), nullptr);
    EXPECT_EQ(room->getSkillTooltip(), nullptr);
    EXPECT_EQ(room->getNameLabel()->getOpacity(), 255);
}

TEST_F(BQUIMapHeroRoomGLTest, ASkillAtItsLastLevelHasNoBadgeAndShowsItsLastTexts)
{
    writeHeroes();
    BQGameHeroes* heroes = BQGameHeroes::getInstance();
    // Level 10 brings 1 + 1 + 2 + 2 + 2 + 2 + 3 + 3 + 3 + 3 = 22 points, well over fury's 1 + 2 +
    // 3 = 6, so the badge is hidden because of the last level and not for lack of points.
    heroes->setLevel(kVeruk, 10);
    heroes->setSkillLevel(kVeruk, "fury", 3);
    BQUIMapHeroRoom* room = open();
    ASSERT_NE(room, nullptr);
    BQUIMapHeroRoomSkillItem* fury = room->getSkillItems().at(0);
    EXPECT_EQ(fury->getLevel(), 3);
    EXPECT_FALSE(fury->getBadge()->isVisible());
    tapItem(fury);
    EXPECT_FALSE(fury->getStateOverlay()->isVisible());
    ASSERT_NE(room->getSkillTooltip(), nullptr);
    auto* tooltip = dynamic_cast<BQUITooltip*>(room->getSkillTooltip());
    // At level 0 the tooltip shows the texts of level 1, the next one; after level 3 there is no
    // next one and the third stays.
    EXPECT_EQ(tooltip->getTitleLabel()->getString(), "fury_NAME_3");
    EXPECT_EQ(tooltip->getMainLabel()->getString(), "fury_TEXT_3");
    tapItem(fury);
    EXPECT_EQ(heroes->getSkillLevel(kVeruk, "fury"), 3);
    EXPECT_TRUE(room->getSkillItems().at(4)->isUltimate());
    EXPECT_EQ(room->getSkillItems().at(4)->getFramePrefix(), "heroroom_powers_hero_frame_");
    EXPECT_EQ(room->getSkillItems().at(4)->getPips().at(0)->getPosition(), Vec2(32.5f, 94.0f));
}

TEST_F(BQUIMapHeroRoomGLTest, ADragOfTheListShowsNoHeroAndASelectionMovesTheMark)
{
    writeHeroes();
    // Unlocks DIANYUN before the room is made, so that the select button can be pressed later on.
    BQGameProgress::getInstance()->refreshLevelRewards(4);
    BQUIMapHeroRoom* room = open();
    ASSERT_NE(room, nullptr);
    engine::ui::ListView* list = room->getHeroList();
    BQUIMapHeroRoomScrollPortrait* dianyun = portraitOf(room, kDianyun);
    ASSERT_NE(dianyun, nullptr);
    // A move of more than 30 is a drag and shows no hero; exactly 30 is still a tap. 31 has to
    // come first: after the tap DIANYUN is shown already, and the drag would leave no change to
    // see.
    for (float moved : {31.0f, 30.0f}) {
        const Vec2 point = middleOf(dianyun);
        bqtest::touchScreen(bqtest::TouchPhase::Down, point);
        // The container is moved by hand between down and up, which sets the distance exactly.
        list->getInnerContainer()->setPosition(list->getInnerContainerPosition() + Vec2(moved, 0.0f));
        bqtest::touchScreen(bqtest::TouchPhase::Up, point + Vec2(moved, 0.0f));
        bqtest::stepSeconds(1.0f);
        EXPECT_EQ(room->getShownHero(), moved > 30.0f ? kVeruk : kDianyun) << moved;
    }
    sounds->played.clear();
    tapItem(room->getSelectButton());
    EXPECT_EQ(BQGameHeroes::getInstance()->getSelectedHero(), kDianyun);
    EXPECT_TRUE(dianyun->getSelectedMark()->isVisible());
    EXPECT_FALSE(portraitOf(room, kVeruk)->getSelectedMark()->isVisible());
    EXPECT_EQ(room->getSelectButton()->getTitleText(), "SELECTED");
    EXPECT_EQ(sounds->played, (std::vector<std::string>{"hero_select", "BQ7_HERO_DIANYUN_sound"}));
    EXPECT_TRUE(BQGameSave::getInstance()->isSaveRequested());
}

TEST_F(BQUIMapHeroRoomGLTest, SkillIconsWithoutASkillAreHiddenAndExtraSkillsAreLeftOut)
{
    ValueVector three = fiveSkills();
    // Keeps fury, shield and rally, against the five icons of writeHeroes.
    three.resize(3);
    writeHeroes(three);
    // Capturing starts before open, as the message is printed while the room is being made.
    bqtest::CaptureStdout out;
    BQUIMapHeroRoom* room = open();
    ASSERT_NE(room, nullptr);
    EXPECT_NE(out.finish().find("ERROR: BQUIMapHeroRoomScrollPortrait: hero 0 has 3 upgradable skills for 5"),
              std::string::npos);
    EXPECT_TRUE(room->getSkillItems().at(2)->isVisible());
    EXPECT_FALSE(room->getSkillItems().at(3)->isVisible());
    EXPECT_FALSE(room->getSkillItems().at(4)->isVisible());
    // A hidden icon takes no tap.
    tapItem(room->getSkillItems().at(3));
    EXPECT_EQ(room->getSelectedSkillItem(), nullptr);
    // A hero with all five skills shows every icon again.
    tapItem(portraitOf(room, kDianyun));
    // The icons are hidden, not removed, and are set up anew for the next hero.
    EXPECT_TRUE(room->getSkillItems().at(4)->isVisible());
    EXPECT_EQ(room->getSkillItems().at(4)->getKey(), "ultimate");
}

TEST_F(BQUIMapHeroRoomGLTest, MoreSkillsThanIconsConfigureOnlyTheIcons)
{
    writeHeroes(fiveSkills(), 4);
    bqtest::CaptureStdout out;
    BQUIMapHeroRoom* room = open();
    ASSERT_NE(room, nullptr);
    EXPECT_NE(out.finish().find("has 5 upgradable skills for 4"), std::string::npos);
    ASSERT_EQ(room->getSkillItems().size(), 4);
    // Four icons take the first four skills; ultimate, the fifth, has none.
    EXPECT_EQ(room->getSkillItems().at(3)->getKey(), "charge");
}

TEST_F(BQUIMapHeroRoomGLTest, ClosingWritesTheSaveHidesTheBadgeAndLeavesWithTheBackdrop)
{
    writeHeroes();
    BQUIMapHeroRoom* room = open();
    ASSERT_NE(room, nullptr);
    // The room leaves the map below, and this hold keeps it readable until the release at the end.
    room->retain();
    EXPECT_TRUE(map->getRoomWasOpened());
    BQGameSave::getInstance()->setSaveRequested(true);
    // An earlier file is removed, so that one found after closing was written by it.
    engine::FileUtils::getInstance()->removeFile(writablePath() + "save_data.plist");
    bqtest::EventLog events({"bq_menu_hide"});
    tapItem(room->getDoneButton());
    EXPECT_EQ(events.posted(), std::vector<std::string>{"bq_menu_hide"});
    // Waits for the writing to end before the file is looked for.
    BQGameSave::getInstance()->finishWrites();
    EXPECT_TRUE(engine::FileUtils::getInstance()->isFileExist(writablePath() + "save_data.plist")) << "written";
    // The map forgets the room at once, while the room itself still has its leaving to play; the
    // 1.5 s below let that finish before its parent and getRoomWasOpened are checked.
    EXPECT_FALSE(map->isMenuOpen());
    EXPECT_EQ(map->getCurrentMenu(), nullptr);
    EXPECT_TRUE(room->isClosing());
    bqtest::stepSeconds(1.5f);
    EXPECT_EQ(room->getParent(), nullptr);
    EXPECT_FALSE(map->getRoomWasOpened());
    room->release();
}

} // namespace
