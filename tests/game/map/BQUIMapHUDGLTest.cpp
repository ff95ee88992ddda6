// The map's heads-up plate and the buttons' badge: stars earned against the stars the campaign can give, gems
// that follow every change, and the badge's pulse.
#include "game/map/BQUIMapHUD.h"

#include "engine/ui/Label.h"
#include "game/map/BQUIMapButtonAlert.h"
#include "game/progress/BQGameCampaign.h"
#include "game/progress/BQGameProgress.h"
#include "tests/game/map/MapGLTest.h"
#include "tests/game/progress/ProgressTestData.h"

#include <gtest/gtest.h>

namespace {

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;

// Sixteen level flags, levels 7 and 9 dummies.
class BQUIMapHUDGLTest : public bqtest::MapGLTest {
protected:
    void SetUp() override
    {
        bqtest::MapGLTest::SetUp();
        // The sheet must be written before the cache loads it, and its two names are the ones the
        // plate and the badge look up. The plate's frame is 50 high, which puts the labels' y of
        // 25 at its middle.
        writeSheet("hud.plist", "hud.png", {{"map_dizezuHUD.png", 260, 50}, {"map_mainbuttons_alert.png", 24, 24}});
        engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("hud.plist");
        ValueVector flags;
        for (int level = 0; level < 16; ++level) {
            flags.push_back(bqtest::flag(level, level == 7 || level == 9 ? ValueMap{{"dummy", Value(true)}} : ValueMap{}));
        }
        // Written before a test starts its map, since the highest number of stars is counted from
        // these flags.
        writeAssetPlist("metagame_settings.plist", {{"map", Value(ValueMap{{"flags", Value(flags)}})}});
    }
};

TEST_F(BQUIMapHUDGLTest, TheStarsAreReadOnceAndTheGemsFollowEveryChange)
{
    BQGameCampaign* campaign = BQGameCampaign::getInstance();
    campaign->setLevelStatus(0, BQGameCampaign::kCompleted);
    campaign->setLevelStars(0, 3);
    campaign->setLevelStatus(1, BQGameCampaign::kCompleted);
    campaign->setLevelStars(1, 2);
    // Levels 0 and 1 get their stars before the map starts, because a plate reads them as it is
    // created: 3 + 2 = 5.
    BQMapScene* map = runMap();
    ASSERT_NE(map->getHud(), nullptr);
    EXPECT_EQ(map->getHud()->getStarsLabel()->getString(), "5/42") << "the map's own plate";
    BQUIMapHUD* hud = BQUIMapHUD::create();
    ASSERT_NE(hud, nullptr);
    map->getUILayer()->addChild(hud);
    EXPECT_EQ(hud->getStarsLabel()->getString(), "5/42") << "three stars for each of the 14 flags that are no dummy";
    EXPECT_EQ(hud->getGemsLabel()->getString(), "0") << "no gems, not the placeholder";
    EXPECT_EQ(hud->getAnchorPoint(), engine::Vec2(0.0f, 0.5f));
    EXPECT_EQ(hud->getStarsLabel()->getPosition(), engine::Vec2(51.0f, 25.0f));
    EXPECT_EQ(hud->getGemsLabel()->getPosition(), engine::Vec2(191.0f, 25.0f));

    BQGameProgress::getInstance()->addGems(120);
    EXPECT_EQ(hud->getGemsLabel()->getString(), "120") << "at once";
    BQGameProgress::getInstance()->addGems(-45);
    EXPECT_EQ(hud->getGemsLabel()->getString(), "75");
    // The campaign now holds 3 + 3 = 6 stars, but the label keeps the old sum until
    // refreshStars(); the gems label needed no such call.
    campaign->setLevelStars(1, 3);
    EXPECT_EQ(hud->getStarsLabel()->getString(), "5/42") << "only a refresh reads the stars again";
    hud->refreshStars();
    EXPECT_EQ(hud->getStarsLabel()->getString(), "6/42");

    // The test holds no reference of its own, so hud must not be used past this line. The gems
    // added next make 120 - 45 + 5 = 80.
    hud->removeFromParent();
    BQGameProgress::getInstance()->addGems(5);
    EXPECT_EQ(BQGameProgress::getInstance()->getGems(), 80) << "a removed plate hears nothing and breaks nothing";
}

TEST_F(BQUIMapHUDGLTest, WithoutItsFramePlateAndBadgeAreNullAndLogged)
{
    // Undoes the loading in SetUp(), so both create() calls miss their frame and have to return
    // null. Capturing starts before them, or their log lines would be lost.
    engine::SpriteFrameCache::getInstance()->removeSpriteFramesFromFile("hud.plist");
    bqtest::CaptureStdout out;
    EXPECT_EQ(BQUIMapHUD::create(), nullptr);
    EXPECT_EQ(BQUIMapButtonAlert::create(engine::Vec2(0, 0)), nullptr);
    const std::string log = out.finish();
    EXPECT_NE(log.find("ERROR: BQUIMapHUD: no frame map_dizezuHUD.png"), std::string::npos) << log;
    EXPECT_NE(log.find("ERROR: BQUIMapButtonAlert: no frame map_mainbuttons_alert.png"), std::string::npos) << log;
}

TEST_F(BQUIMapHUDGLTest, TheBadgePulsesEveryTwoThirdsOfASecondAlsoWhileHidden)
{
    BQMapScene* map = runMap();
    BQUIMapButtonAlert* badge = BQUIMapButtonAlert::create(engine::Vec2(40.0f, 30.0f));
    ASSERT_NE(badge, nullptr);
    EXPECT_EQ(badge->getPosition(), engine::Vec2(40.0f, 30.0f));
    // Hidden before it joins the layer, so the pulse has to run from its start without the badge
    // being drawn.
    badge->setVisible(false);
    map->getUILayer()->addChild(badge);
    // Half a pulse lasts 0.33 s: the scale is 1.05 after 0.33 s, 1.0 after 0.66 s and 1.05 again
    // after 0.99 s. The third check tells a repeating pulse from one that ran a single time.
    bqtest::stepSeconds(0.33f);
    EXPECT_NEAR(badge->getScale(), 1.05f, 0.003f);
    bqtest::stepSeconds(0.33f);
    EXPECT_NEAR(badge->getScale(), 1.0f, 0.003f);
    bqtest::stepSeconds(0.33f);
    EXPECT_NEAR(badge->getScale(), 1.05f, 0.003f) << "again";
}

} // namespace
