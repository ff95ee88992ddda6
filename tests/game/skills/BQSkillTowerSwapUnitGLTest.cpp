/*
 * Checks how a level-up of the swap skill is spent: first on counted swaps up to "unit_max", then
 * on the soldiers' skill named by "unit_skill". The helper placeWith builds a tower with the skill
 * and two soldiers and keeps that tower in the fixture, and strikeLevels reads the outcome back
 * from its soldiers. So placeWith has to run before strikeLevels, and a second placeWith moves the
 * readings to the new tower.
 */
#include "game/skills/BQSkillTowerSwapUnit.h"

#include "game/entities/BQTower.h"
#include "game/entities/BQUnit.h"
#include "tests/game/support/SkillBench.h"
#include "tests/game/support/TestEntities.h"

#include <gtest/gtest.h>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

namespace {

// A tower on holder 0 with two soldiers, each with a skill "strike" at level 1.
class BQSkillTowerSwapUnitGLTest : public bqtest::SkillBench {
protected:
    void SetUp() override
    {
        SkillBench::SetUp();
        bqtest::registerTestSkill({"test"});
    }

    BQSkillTowerSwapUnit* placeWith(ValueMap swap)
    {
        swap["key"] = Value("unit_swap");
        swap["id"] = Value("swap");
        tower = placeTower(withSkills({}, {Value(swap)}), 0);
        const ValueMap strike{{"key", Value("test")}, {"id", Value("strike")}, {"max_level", Value(5)}};
        for (float x : {280.0f, 320.0f}) {
            BQUnit* soldier = placeUnit(withSkills({{"walk_type", Value(0)}}, {Value(strike)}), Vec2(x, 400), 1, tower);
            tower->addSoldier(soldier);
        }
        // Gives null when the tower holds no such skill or one of another class.
        return dynamic_cast<BQSkillTowerSwapUnit*>(tower->getSkill("swap"));
    }

    std::vector<int> strikeLevels() const
    {
        std::vector<int> levels;
        for (BQUnit* soldier : tower->getSoldiers()) levels.push_back(soldier->getSkill("strike")->getLevel());
        return levels;
    }

    BQTower* tower = nullptr;
};

TEST_F(BQSkillTowerSwapUnitGLTest, LevelUpsCountSwapsUpToTheMaximumThenLevelTheSoldiersSkill)
{
    BQSkillTowerSwapUnit* skill = placeWith({{"unit_max", Value(2)}, {"unit_type", Value("elite")},
                                             {"unit_skill", Value("strike")}});
    ASSERT_NE(skill, nullptr);
    EXPECT_EQ(skill->getSwapCount(), 0);
    skill->levelUp();
    skill->levelUp();
    EXPECT_EQ(skill->getSwapCount(), 2);
    EXPECT_EQ(skill->getLevel(), 3);
    EXPECT_EQ(strikeLevels(), (std::vector<int>{1, 1})) << "swap level-ups leave the soldiers' skill";
    // With "unit_max" 2 both swaps are used up, so this third call leaves the count at 2 and takes
    // "strike" from 1 to 2.
    skill->levelUp();
    EXPECT_EQ(skill->getSwapCount(), 2);
    EXPECT_EQ(strikeLevels(), (std::vector<int>{2, 2}));
}

TEST_F(BQSkillTowerSwapUnitGLTest, ASkillThatCannotLevelUpStillCountsItsSwaps)
{
    BQSkillTowerSwapUnit* skill = placeWith({{"unit_max", Value(1)}, {"can_level_up", Value(false)},
                                             {"unit_skill", Value("strike")}});
    skill->levelUp();
    EXPECT_EQ(skill->getLevel(), 1);
    EXPECT_EQ(skill->getSwapCount(), 1);
    // The single swap is spent, so this call reaches the soldiers although the skill itself cannot
    // level up.
    skill->levelUp();
    EXPECT_EQ(strikeLevels(), (std::vector<int>{2, 2}));
}

TEST_F(BQSkillTowerSwapUnitGLTest, WithoutSwapsEveryLevelUpGoesToTheSoldiersAndWithoutASkillToNothing)
{
    BQSkillTowerSwapUnit* skill = placeWith({{"unit_max", Value(0)}, {"unit_skill", Value("strike")}});
    skill->levelUp();
    EXPECT_EQ(skill->getSwapCount(), 0);
    EXPECT_EQ(strikeLevels(), (std::vector<int>{2, 2}));

    // The fixture's tower is now a new one with fresh soldiers, so the levels read below are
    // theirs: 1, not the 2 reached above.
    BQSkillTowerSwapUnit* quiet = placeWith({});
    quiet->levelUp();
    EXPECT_EQ(quiet->getSwapCount(), 0);
    EXPECT_EQ(strikeLevels(), (std::vector<int>{1, 1}));
}

} // namespace
