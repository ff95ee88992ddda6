// A tower's soldiers: where they appear and stand, rally moves by tap, conversion on upgrade, hand-over,
// and their removal with the tower.
#include "game/entities/BQTower.h"

#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQLayerEntities.h"
#include "game/gameplay/BQTarget.h"
#include "tests/game/support/SkillBench.h"

#include <gtest/gtest.h>

#include <algorithm>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

namespace {

// Wraps the given entries under the "soldiers" key, the shape used both for a tower placed
// directly and for the entries of the towers file.
ValueMap soldiers(ValueMap map)
{
    return ValueMap{{"soldiers", Value(std::move(map))}};
}

// Places footman barracks from settings in memory and upgrades them into towers read from the
// files written here, so both ends of a conversion are under the tests' control.
class BQTowerSoldiersGLTest : public bqtest::SkillBench {
protected:
    // Writes the unit kinds and the upgrade targets. Each target differs in how it treats the
    // soldiers it receives: "swap" converts them, "transfer" takes them over as they are, and
    // "max" sets the new number, with -1 for no maximum.
    void writeLevelFiles() override
    {
        const ValueMap footman{{"walk_type", Value(0)},       {"block_type", Value(0)}, {"block_range", Value(40)},
                               {"block_x_position", Value(10)}, {"speed", Value(60)},    {"health", Value(95)},
                               {"swap_type", Value("footman")}};
        // Copied before the health is changed, so footman_2 keeps the swap_type "footman" and the
        // two kinds differ in health alone.
        ValueMap footman2 = footman;
        footman2["health"] = Value(120);
        // A kind that walks the roads when it comes as an enemy.
        ValueMap knight = footman;
        // Differs from the footman in walk_type and has no swap_type, which makes it a conversion
        // target whose own settings contradict the way a tower's soldiers move.
        knight["walk_type"] = Value(1);
        knight.erase("swap_type");
        writeAssetPlist("units_settings.plist",
                        {{"units", Value(ValueMap{{"footman", Value(footman)}, {"footman_2", Value(footman2)},
                                                  {"knight", Value(knight)}})}});
        // The swap entries have no "type" of their own; they map "footman" to the new kind. The
        // empty "holder" entry is what a sold tower turns into.
        const ValueMap towers{
            {"holder", Value(ValueMap{})},
            {"barracks_2", Value(soldiers({{"swap", Value(true)}, {"max", Value(4)}, {"footman", Value("footman_2")}}))},
            {"barracks_kept", Value(soldiers({{"swap", Value(true)}, {"max", Value(-1)}, {"footman", Value("footman_2")},
                                              {"distribute_width", Value(100)}}))},
            {"barracks_hall", Value(soldiers({{"transfer", Value(true)}}))},
            {"knights_post", Value(soldiers({{"swap", Value(true)}, {"max", Value(3)}, {"footman", Value("knight")}}))}};
        writeAssetPlist("towers_settings.plist", {{"towers", Value(towers)}});
    }

    // Places a tower with count footmen. The holder matters when a test needs several towers at
    // once, because standingAt() tells them apart by their base position.
    BQTower* barracks(int count, int holder = 0)
    {
        return placeTower(soldiers({{"type", Value("footman")}, {"max", Value(count)}}), holder);
    }

    // The tower standing on the spot that has not left the level.
    BQTower* standingAt(const Vec2& base) const
    {
        // After an upgrade the old and the new tower can both be listed with the same base
        // position; the isRemoved() test picks the new one. The result is nullptr if no such tower
        // stands there, so callers assert it.
        for (BQTower* tower : scene()->getTowers()) {
            if (tower->getBasePosition() == base && !tower->isRemoved()) return tower;
        }
        return nullptr;
    }
};

TEST_F(BQTowerSoldiersGLTest, SoldiersAppearAtTheTowerAndAreSpreadRoundTheRallyPoint)
{
    // Pairs a number of soldiers with their angles in degrees. One soldier has no angle because it
    // stands on the rally point itself. Two are spaced 120 degrees apart, as three are, and not
    // 180; four are spaced 90 degrees apart.
    const std::vector<std::pair<int, std::vector<int>>> cases{{1, {}}, {2, {0, 120}}, {3, {0, 120, 240}}, {4, {0, 90, 180, 270}}};
    int holder = 0;
    for (const auto& c : cases) {
        // Each case takes the next holder, so the tower with four soldiers ends up on holder 3,
        // where it is looked up again below.
        BQTower* tower = barracks(c.first, holder++);
        ASSERT_EQ(tower->getSoldiersCount(), c.first);
        EXPECT_EQ(tower->getDistributeWidth(), 50);
        for (int i = 0; i < c.first; ++i) {
            BQUnit* soldier = tower->getSoldiers().at(static_cast<std::size_t>(i));
            EXPECT_EQ(soldier->getPosition(), tower->getPosition() + Vec2(0, 1));
            EXPECT_EQ(soldier->getTower(), tower);
            EXPECT_EQ(soldier->getArmyType(), 1);
            EXPECT_FALSE(soldier->isInsideTower());
            EXPECT_TRUE(soldier->isVisible());
            // The conditional also protects the index: the angle list is empty for a single
            // soldier and must not be read in that case.
            const Vec2 expected = c.first == 1 ? tower->getRallyPoint()
                                               : BQUtils::getPointOnRangeEllipse(c.second[static_cast<std::size_t>(i)],
                                                                                 50, tower->getRallyPoint());
            EXPECT_EQ(soldier->getRallyPoint(), expected) << c.first << " soldiers, soldier " << i;
        }
    }
    // At creation only the rally points are spread, while the soldiers share one spot just above
    // the tower's position. These 120 frames give them time to walk, after which position and
    // rally point must match exactly.
    stepFrames(120);
    BQTower* four = standingAt(holders()[3]);
    ASSERT_NE(four, nullptr);
    for (BQUnit* soldier : four->getSoldiers()) EXPECT_EQ(soldier->getPosition(), soldier->getRallyPoint());
}

// Three footmen go into a tower with a maximum of 4: three are converted and one is added. As
// barracks_2 names no type, the added one must follow the converted kind and come out as footman_2
// too.
TEST_F(BQTowerSoldiersGLTest, AnUpgradeConvertsTheSoldiersAndMakesTheMissingOneOfTheTypeInForce)
{
    BQTower* tower = barracks(3);
    // Taken by value before the upgrade, so the list still holds the three old soldiers when their
    // removal is checked.
    const engine::Vector<BQUnit*> old = tower->getSoldiers();
    stepFrames(30);
    tower->onQuickMenuAction("upgrade_tower", "barracks_2", 0);
    BQTower* next = standingAt(holders()[0]);
    ASSERT_NE(next, nullptr);
    ASSERT_NE(next, tower);
    ASSERT_EQ(next->getSoldiersCount(), 4);
    for (BQUnit* soldier : next->getSoldiers()) {
        EXPECT_EQ(soldier->getName(), "footman_2");
        EXPECT_EQ(soldier->getTower(), next);
        EXPECT_FALSE(soldier->isRemoved());
    }
    for (BQUnit* soldier : old) EXPECT_TRUE(soldier->isRemoved());
    // With four soldiers the step is 90 degrees, giving 0, 90, 180 and 270 around the new tower's
    // rally point. The width stays 50 because barracks_2 sets no distribute_width.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(next->getSoldiers().at(static_cast<std::size_t>(i))->getRallyPoint(),
                  BQUtils::getPointOnRangeEllipse(90 * i, 50, next->getRallyPoint()));
    }
}

TEST_F(BQTowerSoldiersGLTest, ConvertedSoldiersStayRallyWalkersThatTheEnemiesFind)
{
    // Converted into a kind that walks the roads by its own settings, the soldiers must not keep that kind's
    // start on a road's margin, or nothing ever finds, blocks or fights them.
    const struct {
        std::string tower;
        std::string kind;
        int count;
    } cases[] = {{"barracks_2", "footman_2", 4}, {"knights_post", "knight", 3}};
    // Raised only when the replacement is looked up, so barracks() and standingAt() use the same
    // holder within one round.
    int holder = 0;
    for (const auto& c : cases) {
        BQTower* tower = barracks(3, holder);
        tower->onQuickMenuAction("upgrade_tower", c.tower, 0);
        BQTower* next = standingAt(holders()[static_cast<std::size_t>(holder++)]);
        ASSERT_NE(next, nullptr) << c.tower;
        ASSERT_EQ(next->getSoldiersCount(), c.count) << c.tower;
        stepFrames(120);
        // The predicate accepts each unit it is given, so a soldier absent from the result was
        // left out by the search itself.
        const engine::Vector<BQTarget*> found = entities()->findUnits(1, 0, 0, [](BQUnit*) { return true; });
        for (BQUnit* soldier : next->getSoldiers()) {
            EXPECT_EQ(soldier->getName(), c.kind);
            // For the knight this differs from the walk_type 1 in its settings: belonging to a
            // tower decides how the unit moves.
            EXPECT_EQ(soldier->getWalkType(), BQUnit::kRallyWalker) << c.kind;
            EXPECT_EQ(soldier->getPosition(), soldier->getRallyPoint()) << c.kind;
            EXPECT_FALSE(soldier->isInPathMargin()) << c.kind;
            EXPECT_TRUE(std::any_of(found.begin(), found.end(),
                                    [soldier](BQTarget* target) { return target->getUnit() == soldier; }))
                << c.kind << " is not found by the enemies' searches";
        }
    }
}

// With "max" at -1 no soldier is added, and the three converted ones inherit the rally points of
// those they replace. The new tower's width of 100 is read but must not move them; spreading them
// afresh would put them on a wider ellipse than the saved places.
TEST_F(BQTowerSoldiersGLTest, AConversionWithoutAMaximumKeepsThePlaces)
{
    BQTower* tower = barracks(3);
    std::vector<Vec2> places;
    for (BQUnit* soldier : tower->getSoldiers()) places.push_back(soldier->getRallyPoint());
    tower->onQuickMenuAction("upgrade_tower", "barracks_kept", 0);
    BQTower* next = standingAt(holders()[0]);
    ASSERT_NE(next, nullptr);
    ASSERT_EQ(next->getSoldiersCount(), 3);
    EXPECT_EQ(next->getDistributeWidth(), 100);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(next->getSoldiers().at(static_cast<std::size_t>(i))->getRallyPoint(), places[static_cast<std::size_t>(i)]);
    }
}

// No frame is stepped after either order, so removal and hand-over have to be complete when the
// menu action returns. With "transfer" the same unit objects live on and just their tower changes,
// whereas "swap" replaces them.
TEST_F(BQTowerSoldiersGLTest, ASaleRemovesTheSoldiersAtOnceAndAHandOverKeepsThem)
{
    BQTower* sold = barracks(2, 0);
    const engine::Vector<BQUnit*> gone = sold->getSoldiers();
    sold->onQuickMenuAction("sell_tower", "holder", 0);
    for (BQUnit* soldier : gone) EXPECT_TRUE(soldier->isRemoved());

    BQTower* handing = barracks(2, 1);
    const engine::Vector<BQUnit*> kept = handing->getSoldiers();
    handing->onQuickMenuAction("upgrade_tower", "barracks_hall", 0);
    BQTower* hall = standingAt(holders()[1]);
    ASSERT_NE(hall, nullptr);
    ASSERT_EQ(hall->getSoldiersCount(), 2);
    for (BQUnit* soldier : kept) {
        EXPECT_FALSE(soldier->isRemoved()) << "handed over, not taken away with the old tower";
        EXPECT_EQ(soldier->getTower(), hall);
    }
}

// A tap needs both conditions: within the range of 200 and on the path. A refusal returns false
// and leaves the rally point as it was; an accepted tap becomes the new rally point and spreads
// the two soldiers round it at 0 and 120 degrees.
TEST_F(BQTowerSoldiersGLTest, ARallyTapInsideTheRangeOnThePathMovesTheSoldiersAndOneOutsideIsRefused)
{
    BQTower* tower = barracks(2, 2);
    const Vec2 before = tower->getRallyPoint();
    const ValueMap range{{"range", Value(200)}};
    EXPECT_FALSE(tower->onTouchTargetPosition(1, pathNode(0, 80), range));
    EXPECT_FALSE(tower->onTouchTargetPosition(1, Vec2(310, 330), range)) << "off the path";
    EXPECT_EQ(tower->getRallyPoint(), before);

    const Vec2 point = pathNode(0, 30);
    EXPECT_TRUE(tower->onTouchTargetPosition(1, point, range));
    EXPECT_EQ(tower->getRallyPoint(), point);
    EXPECT_EQ(tower->getSoldiers().at(0)->getRallyPoint(), BQUtils::getPointOnRangeEllipse(0, 50, point));
    EXPECT_EQ(tower->getSoldiers().at(1)->getRallyPoint(), BQUtils::getPointOnRangeEllipse(120, 50, point));
}

// The tower's list must shrink during removeUnit() itself, since no frame passes before the count
// drops from 3 to 2.
TEST_F(BQTowerSoldiersGLTest, ASoldierTakenOutOfTheGameLeavesTheList)
{
    BQTower* tower = barracks(3);
    BQUnit* first = tower->getSoldiers().at(0);
    first->removeUnit(false);
    EXPECT_EQ(tower->getSoldiersCount(), 2);
    EXPECT_FALSE(tower->getSoldiers().contains(first));
}

} // namespace
