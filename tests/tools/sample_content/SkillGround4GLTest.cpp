// Skill ground 4 (level 113) of the committed sample content, loaded and played: the gatehouse keeps its three
// guards behind its door until the door's first opening lets them all out, the crew tower shows its two
// empty seats and fills them one purchase at a time, and the fallen hero's portrait counts its 10 s down;
// no error.
#include "game/entities/BQTower.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQLayerEntities.h"
#include "engine/scene/ProgressTimer.h"
#include "engine/scene/Sprite.h"
#include "game/gui/BQHeroPortrait.h"
#include "game/skills/BQSkillTowerAttachUnit.h"
#include "game/skills/BQSkillTowerDoor.h"
#include "tests/tools/sample_content/ProvingGroundGLTest.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr int kSecond = 60;

class SkillGround4GLTest : public bqtest::ProvingGroundGLTest {
protected:
    SkillGround4GLTest() : ProvingGroundGLTest(113) {}

    BQTower* towerOn(int holder) const { return scene->getEntitiesLayer()->getTowerOnHolder(holder); }
};

TEST_F(SkillGround4GLTest, TheGatehouseLetsItsGuardsOutTogetherAndTheCrewTowerSeatsItsGunners)
{
    std::string log;
    start(&log);
    EXPECT_EQ(log.find("ERROR: "), std::string::npos) << log;
    BQTower* gatehouse = towerOn(0);
    ASSERT_NE(gatehouse, nullptr);
    auto* door = dynamic_cast<BQSkillTowerDoor*>(gatehouse->getSkillByKey("door"));
    ASSERT_NE(door, nullptr);
    ASSERT_EQ(gatehouse->getSoldiersCount(), 3);
    EXPECT_EQ(door->getWaitingUnits().size(), 3u) << "the guards wait behind the door";
    bqtest::CaptureStdout capture;
    step(2 * kSecond);
    for (BQUnit* guard : gatehouse->getSoldiers()) {
        EXPECT_FALSE(guard->isInsideTower());
        EXPECT_TRUE(guard->isVisible());
    }

    BQTower* crew = towerOn(1);
    ASSERT_NE(crew, nullptr);
    auto* attach = dynamic_cast<BQSkillTowerAttachUnit*>(crew->getSkill("unit_attach"));
    ASSERT_NE(attach, nullptr);
    const auto children = crew->getChildrenCount();
    crew->levelUpSkill("unit_attach");
    EXPECT_EQ(crew->getChildrenCount(), children - 1) << "a placeholder seat goes as a gunner takes it";
    crew->levelUpSkill("unit_attach");
    EXPECT_EQ(crew->getSoldiersCount(), 2);
    EXPECT_FALSE(attach->isQuickMenuConditionMet());
    step(kSecond);
    const std::string played = capture.finish();
    EXPECT_EQ(played.find("ERROR: "), std::string::npos) << played;
}

TEST_F(SkillGround4GLTest, TheFallenHerosPortraitCountsItsTenSecondsDown)
{
    start();
    BQUnit* hero = scene->getHero();
    ASSERT_NE(hero, nullptr);
    BQHeroPortrait* portrait = hero->getHeroPortrait();
    ASSERT_NE(portrait, nullptr);
    ASSERT_NE(portrait->getRespawnCover(), nullptr);
    EXPECT_FALSE(portrait->getRespawnCover()->isVisible());
    hero->die(false, false, false, true);
    EXPECT_TRUE(portrait->getRespawnCover()->isVisible()) << "covered from the fall";
    step(5 * kSecond);
    EXPECT_TRUE(hero->isDead());
    EXPECT_NEAR(portrait->getRespawnProgress()->getPercentage(), 50.0f, 2.0f);
    // The wait and the rise, with the rise rounded to steps.
    step(5 * kSecond + 5);
    EXPECT_FALSE(hero->isDead()) << "up again after 10 s";
    EXPECT_FALSE(portrait->getRespawnCover()->isVisible());
}

} // namespace
