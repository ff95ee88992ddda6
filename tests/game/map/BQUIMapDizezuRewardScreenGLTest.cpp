// The level reward screen on a running map: the cards of a reward entry, their dealing, turning and places, the
// events of the rewards, the taps that close it, the frame drawn in the reward's colours, and the entries that
// deal no card or skip one.
#include "game/map/BQUIMapDizezuRewardScreen.h"

#include "engine/foundation/EventListenerCustom.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Label.h"
#include "game/app/BQGameResources.h"
#include "game/app/BQLocalization.h"
#include "game/app/BQTowerMetagameData.h"
#include "game/app/BQGameHeroes.h"
#include "game/map/BQUIMapDizezuReward.h"
#include "game/map/SWCoverLayer.h"
#include "tests/game/map/MapGLTest.h"
#include "tests/game/progress/ProgressTestData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

// Channels are whole numbers from 0 to 255, as in the settings file. The cards hold fractions
// instead: 128 becomes 128 / 255, about 0.502.
Value colour(int r, int g, int b)
{
    return Value(ValueMap{{"r", Value(r)}, {"g", Value(g)}, {"b", Value(b)}});
}

// A tower or hero config with what a card needs, minus the keys named.
ValueMap unlockConfig(const char* type, const char* nameKey, const char* portrait, std::vector<std::string> without = {})
{
    // The display name's key is the type plus "_NAME". The field holding it differs by kind,
    // "text_name" for towers and "name_text" for heroes, which is why the caller passes it.
    ValueMap config{{"type", Value(type)},
                    {nameKey, Value(std::string(type) + "_NAME")},
                    {"room_portrait_large", Value(portrait)},
                    {"frame_color_light", colour(255, 128, 0)},
                    {"frame_color_dark", colour(0, 51, 255)}};
    // Erasing a key that is not in the map does nothing, so a mistyped name in "without" would
    // leave the config complete.
    for (const std::string& key : without) config.erase(key);
    return config;
}

class BQUIMapDizezuRewardScreenGLTest : public bqtest::MapGLTest {
protected:
    void SetUp() override
    {
        // An override replaces the base version, so the base set-up has to be called by name, and
        // before anything here that builds on it.
        bqtest::MapGLTest::SetUp();
        // The frame's red is full: drawn in the light colour; "dark.png" has none.
        writeSheet("rewards.plist", "rewards.png",
                   {{"map_reward_cover.png", 40, 60},
                    {"map_reward_frame.png", 40, 60, 0xFF0000FF},
                    {"dark.png", 40, 60, 0x000000FF},
                    {"map_reward_glow.png", 30, 30},
                    {"map_reward_lights.png", 30, 30},
                    {"map_reward_soul.png", 30, 30},
                    {"map_reward_tower_lvl_0001.png", 30, 30},
                    {"map_reward_tower_lvl_0002.png", 30, 30},
                    {"map_reward_tower_lvl_0003.png", 30, 30},
                    {"portrait.png", 30, 40}});
        // Registers the frames under their own names, which is how the configs' "portrait.png" and
        // the screen's "map_reward_..." pictures are found.
        engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("rewards.plist");
        BQGameResources::getInstance()->loadShaders();
    }

    // The towers (dark knights complete, rocket riders without its dark colour's blue) and heroes (Asra
    // complete, Veruk without a portrait), and the reward entries.
    void writeRewards(const ValueVector& rewards)
    {
        ValueMap rockets = unlockConfig("BQ7_TOWER_ROCKET_RIDERS", "text_name", "portrait.png");
        // Without "b" the dark colour is incomplete, and the last test expects this tower's card
        // to be skipped for it.
        rockets["frame_color_dark"] = Value(ValueMap{{"r", Value(1)}, {"g", Value(2)}});
        const ValueVector groups{Value(unlockConfig("BQ7_TOWER_DARK_KNIGHTS", "text_name", "portrait.png")),
                                 Value(unlockConfig("BQ7_TOWER_SHADOW_ARCHERS", "text_name", "portrait.png")),
                                 Value(rockets)};
        const ValueVector characters{
            Value(unlockConfig("BQ7_HERO_ASRA", "name_text", "portrait.png")),
            Value(unlockConfig("BQ7_HERO_VERUK", "name_text", "portrait.png", {"room_portrait_large"}))};
        writeAssetPlist("metagame_settings.plist",
                        {{"towers", Value(ValueMap{{"tower_groups", Value(groups)}})},
                         {"heroes", Value(ValueMap{{"characters", Value(characters)}})},
                         {"level_rewards", Value(ValueMap{{"rewards", Value(rewards)}})}});
    }

    // The screen of level 1 on a running map, as the flag adds it; the events it posts are recorded.
    BQUIMapDizezuRewardScreen* open(const ValueMap& reward)
    {
        // The reward is put at index 1, behind an empty entry for level 0, because the screen is
        // created for level 1. The settings are written before the map runs, so the map starts
        // with them.
        writeRewards({Value(ValueMap{}), Value(reward)});
        BQMapScene* map = runMap();
        for (const char* name : {"on_upgrade_points_change", "refresh_upgrade_points_alert", "on_new_tower_unlocked",
                                 "on_new_hero_unlocked", "on_reward_shown", "on_rewards_closed"}) {
            // The listeners must be in place before create(): the points' and towers' events are
            // posted while the screen is being built and would be missed afterwards. "name" is
            // captured by value and points to a string literal, so it outlives the loop.
            auto* listener = engine::EventListenerCustom::create(name, [this, name](engine::EventCustom*) {
                events.emplace_back(name);
            });
            engine::Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);
        }
        BQUIMapDizezuRewardScreen* screen = BQUIMapDizezuRewardScreen::create(1);
        // A null screen is handed back without being added, so each test's ASSERT_NE reports the
        // failure.
        if (screen != nullptr) map->addChildToUILayer(screen, 0);
        return screen;
    }

    int count(const std::string& event) const
    {
        return static_cast<int>(std::count(events.begin(), events.end(), event));
    }

    // Names in the order they arrived, so a test can compare the whole sequence as well as count
    // one name.
    std::vector<std::string> events;
};

TEST_F(BQUIMapDizezuRewardScreenGLTest, PointsAndTwoTowersDealThreeCardsAroundTheMiddleAndTurnThemOneAfterTheOther)
{
    // The points give the first card, and the towers follow in the order listed. The two towers
    // share a single "on_new_tower_unlocked" event.
    BQUIMapDizezuRewardScreen* screen =
        open({{"upgrade_points", Value(2)},
              {"tower_unlocks", bqtest::strings({"BQ7_TOWER_DARK_KNIGHTS", "BQ7_TOWER_SHADOW_ARCHERS"})}});
    ASSERT_NE(screen, nullptr);
    // The points' events come while the screen is built, before any card shows.
    EXPECT_EQ(events, (std::vector<std::string>{"on_upgrade_points_change", "refresh_upgrade_points_alert",
                                                "on_new_tower_unlocked"}));
    // Getting a tower as a reward also marks it as new in the metagame data, so this has to hold
    // as soon as the screen is built.
    BQTowerMetagameData* towers = BQTowerMetagameData::getInstance();
    EXPECT_TRUE(towers->isTowerNew(towers->getTowerIndex("BQ7_TOWER_DARK_KNIGHTS")));
    EXPECT_TRUE(towers->isTowerNew(towers->getTowerIndex("BQ7_TOWER_SHADOW_ARCHERS")));
    const auto& cards = screen->getRewards();
    ASSERT_EQ(cards.size(), 3u);
    EXPECT_EQ(cards.at(0)->getInfo().image, "map_reward_soul.png");
    EXPECT_EQ(cards.at(0)->getInfo().subtitle.text, "x 2");
    EXPECT_EQ(cards.at(1)->getInfo().subtitle.text, BQLocalization::translate("BQ7_TOWER_DARK_KNIGHTS_NAME"));
    EXPECT_FLOAT_EQ(cards.at(1)->getInfo().scale, 0.65f);
    EXPECT_NEAR(cards.at(1)->getInfo().lightColor.g, 128.0f / 255.0f, 0.001f);
    EXPECT_NEAR(cards.at(1)->getInfo().darkColor.b, 1.0f, 0.001f);
    // Cards stand 270 apart, centred on x = 512: here 242, 512 and 782. Two cards start at 512 -
    // 135 = 377, as the tower level test checks.
    EXPECT_EQ(cards.at(0)->getPosition(), Vec2(512 - 270, 384));
    EXPECT_EQ(cards.at(1)->getPosition(), Vec2(512, 384));
    EXPECT_EQ(cards.at(2)->getPosition(), Vec2(512 + 270, 384));
    EXPECT_EQ(screen->getRewardCover()->getParent(), screen->getParent()) << "beside the screen, under it";
    EXPECT_EQ(screen->getRewardCover()->getOpacity(), 217);

    // Dealt at 0.7, 0.86 and 1.18 s.
    const float dealt[] = {0.7f, 0.86f, 1.18f};
    // "now" is the time reached since the screen came. Stepping by the difference to it keeps each
    // check on the absolute schedule, so the small margins do not add up over the loop.
    float now = 0.0f;
    for (int i = 0; i < 3; ++i) {
        // Each card is checked 5 ms before and 5 ms after its time. For the second card the step
        // is 0.855 - 0.705 = 0.15 s.
        bqtest::stepSeconds(dealt[i] - 0.005f - now);
        EXPECT_FALSE(cards.at(i)->isVisible()) << "card " << i;
        bqtest::stepSeconds(0.01f);
        EXPECT_TRUE(cards.at(i)->isVisible()) << "card " << i;
        now = dealt[i] + 0.005f;
    }
    // Revealed 0.47, 0.77 and 1.07 s after the dealing: each turns into its reward 1.234 s later.
    for (int i = 0; i < 3; ++i) {
        // Counted from the last dealing at 1.18 s: the cards turn at 2.884, 3.184 and 3.484 s,
        // each checked 10 ms to either side.
        const float turned = 1.18f + 0.47f + 0.3f * i + 1.234f;
        bqtest::stepSeconds(turned - 0.01f - now);
        // The reward picture is made only when the card turns, so a null here means the back is
        // still showing.
        EXPECT_EQ(cards.at(i)->getRewardImage(), nullptr) << "card " << i;
        EXPECT_TRUE(cards.at(i)->isVisible()) << "card " << i;
        bqtest::stepSeconds(0.02f);
        ASSERT_NE(cards.at(i)->getRewardImage(), nullptr) << "card " << i;
        EXPECT_FALSE(cards.at(i)->isVisible()) << "the back hides";
        EXPECT_EQ(cards.at(i)->getRewardImage()->getPosition(), cards.at(i)->getPosition());
        now = turned + 0.01f;
    }
    EXPECT_EQ(std::count(sounds->played.begin(), sounds->played.end(), "rewardcards_reveal_single"), 3);
    ASSERT_NE(cards.at(1)->getTitleLabel(), nullptr);
    // The title sits 145 above the card's middle and the subtitle 140 below it. Both are screen
    // positions, not offsets inside the card.
    EXPECT_EQ(cards.at(1)->getTitleLabel()->getPosition(), Vec2(512, 384 + 145));
    EXPECT_EQ(cards.at(1)->getSubtitleLabel()->getPosition(), Vec2(512, 384 - 140));
}

// Follows one clock from the opening: the cards are shown at about 3.15, 3.45 and 3.75 s, the tap
// text is in at about 4.25 s, and only a tap after that closes the screen. The taps before and
// after the right moment must have no effect.
TEST_F(BQUIMapDizezuRewardScreenGLTest, ATapClosesTheScreenOnlyOnceEveryCardIsShownAndOnlyOnce)
{
    BQUIMapDizezuRewardScreen* screen =
        open({{"upgrade_points", Value(2)}, {"max_tower_unlock", Value(4)}, {"unlock_quickmenu_bottom", Value(true)}});
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(screen->getRewards().size(), 3u);
    // The screen removes itself when it has closed, and the test still asks for its parent then;
    // the reference is given back at the end.
    screen->retain();
    // The last card is shown (its picture settled) 1.18 + 1.07 + 1.234 + 0.267 s after the screen came.
    bqtest::stepSeconds(3.7f);
    // At 3.7 s the third card is still about 0.05 s short of being shown, so the tap that follows
    // comes too early.
    EXPECT_EQ(count("on_reward_shown"), 2);
    tapScreen(Vec2(512, 100));
    bqtest::stepSeconds(0.1f);
    EXPECT_EQ(count("on_reward_shown"), 3);
    tapScreen(Vec2(512, 100));
    // This reaches 4.1 s, still before the tap text is in at about 4.25 s. The 0.2 s step below
    // reaches 4.3 s, just past it.
    bqtest::stepSeconds(0.3f);
    EXPECT_FALSE(screen->isReadyToClose()) << "the tap text fades in for 0.5 s first";
    tapScreen(Vec2(512, 100));
    bqtest::stepSeconds(0.2f);
    ASSERT_TRUE(screen->isReadyToClose());
    EXPECT_EQ(count("on_rewards_closed"), 0) << "the early taps did nothing";
    tapScreen(Vec2(512, 100));
    // The readiness ends inside the tap, so a further tap cannot start a second closing.
    EXPECT_FALSE(screen->isReadyToClose());
    // The cards go 0.1 s apart, then the cover fades for 0.63 s.
    bqtest::stepSeconds(0.3f + 0.62f);
    // Three cards at 0.1 s and the fade of 0.63 s make 0.93 s. This check is at 0.92 s, and the
    // one after the next step at 0.94 s.
    EXPECT_EQ(count("on_rewards_closed"), 0);
    EXPECT_NE(screen->getParent(), nullptr);
    tapScreen(Vec2(512, 100));
    bqtest::stepSeconds(0.02f);
    EXPECT_EQ(count("on_rewards_closed"), 1);
    EXPECT_EQ(screen->getParent(), nullptr) << "gone";
    // Longer than a whole closing, so a second one started by the later tap would have posted its
    // event by now.
    bqtest::stepSeconds(1.0f);
    EXPECT_EQ(count("on_rewards_closed"), 1) << "the later tap did nothing";
    screen->release();
}

TEST_F(BQUIMapDizezuRewardScreenGLTest, TheTowerLevelCardAndTheSlotCardShowTheirPicturesColoursAndTexts)
{
    BQUIMapDizezuRewardScreen* screen = open({{"max_tower_unlock", Value(4)}, {"unlock_quickmenu_bottom", Value(true)}});
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(screen->getRewards().size(), 2u);
    const BQRewardInfo& level = screen->getRewards().at(0)->getInfo();
    // The picture's number is one below the level: level 4 shows "0003", while the subtitle names
    // the level itself.
    EXPECT_EQ(level.image, "map_reward_tower_lvl_0003.png");
    // These shades are no whole 255ths (0.99 x 255 = 252.45), so they cannot come from a config's
    // byte channels as a tower's colours do.
    EXPECT_NEAR(level.lightColor.r, 0.99f, 1e-6f);
    EXPECT_NEAR(level.lightColor.g, 0.84f, 1e-6f);
    EXPECT_NEAR(level.darkColor.g, 0.57f, 1e-6f);
    EXPECT_EQ(level.title.text, BQLocalization::translate("REWARD_TOWER_MAX_UNLOCKED"));
    EXPECT_EQ(level.subtitle.text, BQLocalization::translate("HERO_ROOM_LVL") + " 4");
    const BQRewardInfo& slot = screen->getRewards().at(1)->getInfo();
    EXPECT_EQ(slot.image, "map_reward_tower_lvl_0001.png");
    EXPECT_EQ(slot.title.text, BQLocalization::translate("REWARD_TOWER_SLOT_UNLOCKED"));
    EXPECT_TRUE(slot.subtitle.text.empty());
    EXPECT_EQ(screen->getRewards().at(0)->getPosition(), Vec2(512 - 135, 384));
}

TEST_F(BQUIMapDizezuRewardScreenGLTest, TheFrameIsTheLightColourWhereItsRedIsFullAndTheDarkWhereThereIsNone)
{
    BQUIMapDizezuRewardScreen* screen = open({{"tower_unlocks", bqtest::strings({"BQ7_TOWER_DARK_KNIGHTS"})}});
    ASSERT_NE(screen, nullptr);
    // 2.47 s in all. A single card turns at 0.7 + 0.47 + 1.234 = 2.404 s, and the frame is
    // examined after that.
    bqtest::stepSeconds(0.7f + 0.47f + 1.3f);
    BQUIMapDizezuReward* card = screen->getRewards().at(0);
    engine::Sprite* frame = card->getFrameSprite();
    ASSERT_NE(frame, nullptr);
    // A running action could still change the frame's size or opacity while it is being drawn and
    // measured.
    frame->stopAllActions();
    // Has to come before removeFromParent(), because the parent may hold the only reference to the
    // sprite.
    frame->retain();
    frame->removeFromParent();
    frame->setScale(1.0f);
    // The sprite is 40 x 60, so around this point it covers the pixel read below.
    frame->setPosition(Vec2(32, 32));
    // Compares red, green and blue of two colours packed as RRGGBBAA, each within 2 of 255 to
    // allow for rounding on the GPU. The alpha in the lowest byte is left out. The shift binds
    // tighter than the mask, so each side picks out one channel.
    const auto near = [](std::uint32_t got, std::uint32_t want) {
        for (int shift : {24, 16, 8}) {
            if (std::abs(static_cast<int>(got >> shift & 255) - static_cast<int>(want >> shift & 255)) > 2) return false;
        }
        return true;
    };
    drawNode(frame);
    EXPECT_PRED2(near, pixel(32, 32), 0xFF8000FFu) << std::hex << pixel(32, 32);
    // Same sprite and same colours, only the picture differs: with no red in it the result must be
    // the dark (0, 51, 255), where the full red before gave the light (255, 128, 0).
    frame->setSpriteFrame("dark.png");
    drawNode(frame);
    EXPECT_PRED2(near, pixel(32, 32), 0x0033FFFFu) << std::hex << pixel(32, 32);
    frame->release();
}

TEST_F(BQUIMapDizezuRewardScreenGLTest, AnEntryWithoutCardsClosesByItselfAndIncompleteConfigsSkipTheirCards)
{
    // The messages are written while the screen is being built, so the capture starts before
    // open() and ends right after it.
    bqtest::CaptureStdout capture;
    // Three ways to lose a card: a tower missing from the settings, one whose dark colour has no
    // blue, and a hero without a portrait. The last key is of no known kind and deals nothing
    // either.
    BQUIMapDizezuRewardScreen* screen =
        open({{"tower_unlocks", bqtest::strings({"BQ7_TOWER_UNKNOWN", "BQ7_TOWER_ROCKET_RIDERS"})},
              {"heroes_unlocks", bqtest::strings({"BQ7_HERO_VERUK"})},
              {"something_else", Value(1)}});
    const std::string log = capture.finish();
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(screen->getRewards().empty());
    for (const char* key : {"BQ7_TOWER_UNKNOWN", "BQ7_TOWER_ROCKET_RIDERS", "BQ7_HERO_VERUK"}) {
        // The keys start with "BQ7_", so the character at index 4 is the T of a tower or the H of
        // a hero and picks the word expected in the message.
        EXPECT_NE(log.find(std::string("ERROR: BQUIMapDizezuRewardScreen: no card for the ") +
                           (key[4] == 'T' ? "tower" : "hero") + " \"" + key + "\""),
                  std::string::npos)
            << key << ": " << log;
    }
    BQGameHeroes* heroes = BQGameHeroes::getInstance();
    EXPECT_FALSE(heroes->isHeroNew(heroes->getHeroIndex("BQ7_HERO_VERUK"))) << "a skipped card's hero is not new";
    screen->retain();
    bqtest::stepSeconds(0.69f);
    EXPECT_EQ(count("on_rewards_closed"), 0);
    // After its 0.7 s the screen goes by itself, its cover fading 0.63 s.
    bqtest::stepSeconds(0.65f);
    // 1.34 s after the opening, just past 0.7 + 0.63 = 1.33 s. Nobody has tapped: with no card to
    // show, the screen does not wait for one.
    EXPECT_EQ(count("on_rewards_closed"), 1);
    EXPECT_EQ(screen->getParent(), nullptr);
    screen->release();
}

} // namespace
