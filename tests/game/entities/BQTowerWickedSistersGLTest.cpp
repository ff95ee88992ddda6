// The witch-sisters tower on the skill bench: its power item switches every sister between her two attacks and
// offers the other power; a power set from outside does the same at once; its decorations and its sale.
#include "game/entities/BQTowerWickedSisters.h"

#include "engine/foundation/AutoreleasePool.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/objects/BQCOWickedSistersCauldron.h"
#include "game/objects/BQCOWickedSistersWitch.h"
#include "game/objects/BQCommonObject.h"
#include "game/skills/BQSkill.h"
#include "tests/game/support/SkillBench.h"

#include <gtest/gtest.h>

#include <string>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;

namespace {

// The fixture places a tower with two sisters, a quick menu and both decorations. Its helpers read
// back the three things a power change touches: the sisters' skills, the item's picture and the
// tooltip.
class BQTowerWickedSistersGLTest : public bqtest::SkillBench {
protected:
    void SetUp() override
    {
        SkillBench::SetUp();
        addAnimation("idle", 2);
    }
    // Sisters with both attacks, the violet one marked main in the data.
    void writeLevelFiles() override
    {
        ValueVector skills;
        for (const char* id : {"range_unit_violet", "range_unit_green"}) {
            // Both attacks share the key "range_unit" and differ by id, so the tests look them up
            // by id. Violet being main in the data means that a switch to green has to move the
            // main mark and can't just leave it as configured.
            skills.emplace_back(ValueMap{{"key", Value("range_unit")}, {"id", Value(id)}, {"range", Value(200)},
                                         {"cooldown", Value(1)},
                                         {"main", Value(std::string(id) == "range_unit_violet")}});
        }
        writeAssetPlist("units_settings.plist",
                        {{"units", Value(ValueMap{{"bench_sister", Value(ValueMap{{"health", Value(50)},
                                                                                  {"skills", Value(skills)}})}})}});
    }

    // Builds the tower from settings written here. The unit type "bench_sister" has to match the
    // one in the units file, or there would be no sisters to switch.
    BQTowerWickedSisters* sisters()
    {
        // Three different pictures let a test tell the configured one from the two that a switch
        // puts in its place.
        const ValueMap power{{"action_type", Value("change_power")}, {"image", Value("power.png")},
                             {"image_green", Value("to_green.png")}, {"image_violet", Value("to_violet.png")},
                             {"tooltip_key", Value("SISTERS_POWER")}};
        const ValueMap sell{{"action_type", Value("sell_tower")}, {"action_key", Value("holder")}};
        ValueMap settings = withAnimations({{"type", Value("wicked_sisters_level1")}}, {"idle"});
        settings["soldiers"] = Value(ValueMap{{"type", Value("bench_sister")}, {"max", Value(2)}});
        // The power item has to stay first in the list, because itemImage() reads index 0.
        settings["quickmenu"] = Value(ValueMap{{"items", Value(ValueVector{Value(power), Value(sell)})}});
        settings["decos_special"] = Value(ValueMap{
            {"cauldron", Value(ValueMap{{"key", Value("cauldron")}, {"position", bqtest::point(-12, 6)}})},
            {"witch", Value(ValueMap{{"key", Value("witch")}, {"position", bqtest::point(14, 8)}})}});
        auto* tower = dynamic_cast<BQTowerWickedSisters*>(placeTower(settings, 0));
        EXPECT_NE(tower, nullptr);
        return tower;
    }

    // Reads the picture from the tower's own settings, so it shows what a power change has written
    // there and not what the test passed in.
    static std::string itemImage(BQTower* tower)
    {
        const ValueMap& menu = BQUtils::getValue(tower->getSettings(), "quickmenu").asValueMap();
        return BQUtils::getValue(BQUtils::getValue(menu, "items").asValueVector().at(0).asValueMap(), "image").asString();
    }
    // Starts from a fresh item that holds only the tooltip key. The title that comes back is
    // therefore built in this call: the key, then the direction on offer, then "_TITLE".
    static std::string tooltipTitle(BQTower* tower)
    {
        ValueMap item{{"tooltip_key", Value("SISTERS_POWER")}};
        tower->fillQuickMenuTooltip("change_power", "", nullptr, item);
        return BQUtils::getValue(BQUtils::getValue(item, "title_text").asValueMap(), "text").asString();
    }

    // Every sister attacks with the power's skill: main and stepped; the other one rests.
    static void expectSistersUse(BQTowerWickedSisters* tower, bool green)
    {
        // The count comes first, since the loop below would pass without checking anything if the
        // tower had no sisters.
        ASSERT_EQ(tower->getSoldiersCount(), 2);
        for (BQUnit* sister : tower->getSoldiers()) {
            BQSkill* active = sister->getSkill(green ? "range_unit_green" : "range_unit_violet");
            BQSkill* resting = sister->getSkill(green ? "range_unit_violet" : "range_unit_green");
            ASSERT_NE(active, nullptr);
            ASSERT_NE(resting, nullptr);
            // The sister's main skill and the marks on the skills are checked apart, because a
            // switch has to keep them in step: one skill main and active, the other neither main
            // nor stepped.
            EXPECT_EQ(sister->getMainSkill(), active);
            EXPECT_TRUE(active->isMain());
            EXPECT_FALSE(active->isDummy());
            EXPECT_FALSE(resting->isMain());
            EXPECT_TRUE(resting->isDummy());
        }
    }
};

// Goes from green to violet and back through the quick menu. At each stop the flag, the
// decorations, the sisters, the picture and the tooltip must agree.
TEST_F(BQTowerWickedSistersGLTest, TwoPowerChangesLeadBackToGreenTheItemAlwaysOfferingTheOtherPower)
{
    BQTowerWickedSisters* tower = sisters();
    ASSERT_NE(tower, nullptr);
    EXPECT_TRUE(tower->isGreenPower());
    EXPECT_EQ(itemImage(tower), "power.png") << "the configured picture until the first switch";
    EXPECT_EQ(tooltipTitle(tower), "SISTERS_POWER_TO_VIOLET_TITLE");
    // Noted before the first switch and compared after the second, so a price taken by either of
    // them would show.
    const int gold = scene()->getGold();

    auto* cauldron = dynamic_cast<BQCOWickedSistersCauldron*>(tower->getCauldron());
    auto* witch = dynamic_cast<BQCOWickedSistersWitch*>(tower->getWitch());
    ASSERT_NE(cauldron, nullptr) << "the \"cauldron\" kind";
    ASSERT_NE(witch, nullptr) << "the \"witch\" kind";
    // The starting state is asserted, because the checks after the switch would mean nothing if
    // the decorations were violet from the beginning.
    ASSERT_TRUE(cauldron->isGreen());
    ASSERT_TRUE(witch->isPoison());

    tower->onQuickMenuAction("change_power", "", 0);
    EXPECT_FALSE(tower->isGreenPower());
    EXPECT_FALSE(cauldron->isGreen()) << "the cauldron turns with the power";
    EXPECT_FALSE(witch->isPoison());
    expectSistersUse(tower, false);
    // With violet in use the item offers green, so picture and title name the power that a click
    // would bring and not the current one.
    EXPECT_EQ(itemImage(tower), "to_green.png");
    EXPECT_EQ(tooltipTitle(tower), "SISTERS_POWER_TO_GREEN_TITLE");

    tower->onQuickMenuAction("change_power", "", 0);
    EXPECT_TRUE(tower->isGreenPower());
    EXPECT_TRUE(cauldron->isGreen());
    EXPECT_TRUE(witch->isPoison());
    expectSistersUse(tower, true);
    // Back on green the picture is "to_violet.png". The configured "power.png" doesn't return
    // after the first switch.
    EXPECT_EQ(itemImage(tower), "to_violet.png");
    EXPECT_EQ(scene()->getGold(), gold) << "switching is free";

    ValueMap item{{"tooltip_key", Value("SISTERS_POWER")}};
    tower->fillQuickMenuTooltip("change_power", "", nullptr, item);
    EXPECT_EQ(BQUtils::getValue(BQUtils::getValue(item, "main_text").asValueMap(), "text").asString(),
              "SISTERS_POWER_TO_VIOLET_DESCRIPTION");
}

// Compares the two setters. setGreenPower() changes the flag and everything that depends on it,
// while setGreenPowerFlag() changes the flag and leaves the sisters and the item as they were.
TEST_F(BQTowerWickedSistersGLTest, APowerSetFromOutsideTakesTheSistersAndTheItemAtOnce)
{
    // What the upgrade's swap skill does on the new tower with a violet old one.
    BQTowerWickedSisters* tower = sisters();
    ASSERT_NE(tower, nullptr);
    tower->setGreenPower(false);
    EXPECT_FALSE(tower->isGreenPower());
    auto* cauldron = dynamic_cast<BQCOWickedSistersCauldron*>(tower->getCauldron());
    auto* witch = dynamic_cast<BQCOWickedSistersWitch*>(tower->getWitch());
    ASSERT_TRUE(cauldron != nullptr && witch != nullptr);
    EXPECT_FALSE(cauldron->isGreen()) << "shown violet at once";
    EXPECT_FALSE(witch->isPoison());
    expectSistersUse(tower, false);
    EXPECT_EQ(itemImage(tower), "to_green.png") << "the item offers green";
    // Back to green first, so that the violet flag set below differs from what the sisters and the
    // item show.
    tower->setGreenPower(true);
    expectSistersUse(tower, true);

    // The flag alone changes nothing else.
    tower->setGreenPowerFlag(false);
    EXPECT_FALSE(tower->isGreenPower());
    // The flag now says violet while the sisters still attack with green and the item still offers
    // violet. A caller that sets only the flag has to bring the rest in line by other means.
    expectSistersUse(tower, true);
    EXPECT_EQ(itemImage(tower), "to_violet.png");
}

// Checks where the two decorations hang and where they stand, then sells the tower and goes on
// using it, as the tower's own action does after the base action returns.
TEST_F(BQTowerWickedSistersGLTest, TheCauldronAndTheWitchStandOnTheTowerAndASaleLetsItGoOnlyAfterTheAction)
{
    BQTowerWickedSisters* tower = sisters();
    ASSERT_NE(tower, nullptr);
    ASSERT_NE(tower->getCauldron(), nullptr);
    ASSERT_NE(tower->getWitch(), nullptr);
    EXPECT_EQ(tower->getCauldron()->getParent(), tower);
    EXPECT_EQ(tower->getWitch()->getParent(), tower);
    EXPECT_EQ(tower->getCauldron()->getLocalZOrder(), 1);
    // The positions are the ones from decos_special, measured from the tower, since both objects
    // are its children.
    EXPECT_EQ(tower->getCauldron()->getPosition(), engine::Vec2(-12, 6));
    EXPECT_EQ(tower->getWitch()->getPosition(), engine::Vec2(14, 8));

    // The sale replaces the tower inside the base action; the override goes on with the tower alive.
    tower->onQuickMenuAction("sell_tower", "holder", 0);
    EXPECT_TRUE(tower->isRemoved());
    EXPECT_FALSE(scene()->getTowers().contains(tower));
    // Reads the tower's state after it has left the scene, which works only as long as the object
    // still exists.
    EXPECT_TRUE(tower->isGreenPower());
    // Clearing the pool lets go of whatever the sale left in it. The tower pointer must not be
    // used after this line.
    engine::PoolManager::getInstance()->getCurrentPool()->clear();
}

} // namespace
