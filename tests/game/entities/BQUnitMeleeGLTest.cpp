// Blocking and melee: melee spots of main and extra blockers, the scan that engages enemies on the path, what
// breaks a pair, enemies that cannot be blocked, self-managed fighters, and squads round their rally point.
#include "game/entities/BQUnit.h"

#include "game/app/BQRandom.h"
#include "game/entities/BQSquad.h"
#include "game/entities/BQTower.h"
#include "game/gameplay/BQLayerEntities.h"
#include "tests/game/support/SkillBench.h"

#include <gtest/gtest.h>

#include <cmath>

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

// Builds both sides of a melee from settings maps. The soldiers belong to army 1 and the grunts to
// army 0, and a test changes single keys of a map before it places the unit. The frame limits
// given to stepUntil bound each wait, so a fight that does not come about fails the test instead
// of hanging it.
class BQUnitMeleeGLTest : public bqtest::SkillBench {
protected:
    // A player's blocker that walks to rally points.
    static ValueMap soldier(int blockRange = 40)
    {
        // With a block_x_position of 10 here and 10 in the grunt's map, the tests expect a main
        // blocker 20 points from its enemy. Changing either value shifts the melee spots written
        // out below.
        return ValueMap{{"army_type", Value(1)},         {"walk_type", Value(0)},      {"block_type", Value(0)},
                        {"block_range", Value(blockRange)}, {"block_x_position", Value(10)}, {"speed", Value(60)},
                        {"health", Value(100)}};
    }
    // An enemy that walks the path and can be blocked.
    static ValueMap grunt(bool blockable = true)
    {
        // Tests that need an enemy with a fixed position overwrite walk_type with 2, since the
        // value 1 makes it follow the path.
        return ValueMap{{"army_type", Value(0)},          {"walk_type", Value(1)},          {"block_type", Value(1)},
                        {"block_x_position", Value(10)},  {"speed", Value(30)},             {"health", Value(100)},
                        {"can_be_blocked", Value(blockable)}};
    }
    // An enemy on sub-path 0 heading for the node after the one it stands on.
    BQUnit* walker(int node, bool blockable = true)
    {
        // The unit is placed on the node itself but told to head for the one after it, so
        // walker(20) stands on node 20 and walks towards node 21. The node given therefore needs a
        // successor on the path.
        BQUnit* unit = placeUnit(grunt(blockable), pathNode(0, node));
        bqDataPath data;
        data.pathIndex = 0;
        data.subPathIndex = 0;
        data.nodeIndex = node + 1;
        unit->setPositionwithData(data);
        return unit;
    }
};

TEST_F(BQUnitMeleeGLTest, MainAndExtraBlockersStandBesideTheEnemyByTheirBlockPositions)
{
    // The enemy must stay at (100, 50), because the expected melee spots are written as fixed
    // points worked out from that position.
    ValueMap standing = grunt();
    standing["walk_type"] = Value(2);
    BQUnit* enemy = placeUnit(standing, Vec2(100, 50));
    BQUnit* first = placeUnit(soldier(), Vec2(200, 50));
    BQUnit* second = placeUnit(soldier(), Vec2(200, 50));
    BQUnit* third = placeUnit(soldier(), Vec2(200, 50));
    BQUnit* fourth = placeUnit(soldier(), Vec2(200, 50));

    // The first to engage becomes the main blocker and is linked both ways. Its spot is the
    // enemy's x plus both block positions, 100 + 10 + 10 = 120, at the same height.
    first->engageOpponent(enemy);
    EXPECT_EQ(enemy->getOpponent(), first);
    EXPECT_TRUE(enemy->isInMelee());
    EXPECT_EQ(first->getMeleeSpot(), Vec2(120, 50));
    EXPECT_EQ(first->getDestination(), Vec2(120, 50));

    // An extra blocker stands 3 points nearer and 6 points off the main spot's line: side 1 gives
    // (117, 56) and side 2 gives (117, 44).
    second->engageOpponent(enemy);
    EXPECT_EQ(enemy->getOpponent(), first) << "an extra blocker does not take the enemy over";
    EXPECT_EQ(second->getMeleeSide(), 1);
    EXPECT_EQ(second->getMeleeSpot(), Vec2(117, 56));
    third->engageOpponent(enemy);
    EXPECT_EQ(third->getMeleeSide(), 2);
    EXPECT_EQ(third->getMeleeSpot(), Vec2(117, 44));

    // Both sides hold one blocker by now, so the fourth may join either, and the expected height
    // follows from the side it got. The assertion comes first because the next check makes sense
    // for sides 1 and 2 alone. The main blocker is not in the side counts, which leaves three:
    // second, third and fourth.
    fourth->engageOpponent(enemy);
    const int side = fourth->getMeleeSide();
    ASSERT_TRUE(side == 1 || side == 2);
    EXPECT_EQ(fourth->getMeleeSpot(), Vec2(117, side == 1 ? 56.0f : 44.0f));
    EXPECT_EQ(enemy->getMeleeSideCount(1) + enemy->getMeleeSideCount(2), 3);

    // An extra blocker leaving gives its side back; the main one clears the enemy's link.
    fourth->stopFighting();
    EXPECT_EQ(enemy->getMeleeSideCount(1) + enemy->getMeleeSideCount(2), 2);
    first->stopFighting();
    EXPECT_EQ(enemy->getOpponent(), nullptr);
}

TEST_F(BQUnitMeleeGLTest, AMirroredEnemyIsBlockedOnItsLeft)
{
    ValueMap standing = grunt();
    standing["walk_type"] = Value(2);
    BQUnit* enemy = placeUnit(standing, Vec2(100, 50));
    // The flip has to come before the blockers engage, as their spots are compared right after.
    // Mirrored, the main spot is 100 - 20 = 80 and the extra one 83, while the height offset of 6
    // keeps its sign.
    enemy->flipX(true);
    BQUnit* first = placeUnit(soldier(), Vec2(0, 50));
    BQUnit* second = placeUnit(soldier(), Vec2(0, 50));
    first->engageOpponent(enemy);
    second->engageOpponent(enemy);
    EXPECT_EQ(first->getMeleeSpot(), Vec2(80, 50));
    EXPECT_EQ(second->getMeleeSpot(), Vec2(83, 56));
}

TEST_F(BQUnitMeleeGLTest, ABlockerStopsAnEnemyOnThePathAndBothEngageAtTheMeleeSpot)
{
    const Vec2 rally = pathNode(0, 40);
    BQUnit* blocker = placeUnit(soldier(), rally + Vec2(0, 5));
    BQUnit* enemy = walker(20);
    // A negative result means the condition did not come true within the limit. Asserting here
    // ends the test before the opponents and positions of a pair that never formed are compared.
    ASSERT_GE(stepUntil([&] { return enemy->isInMelee(); }, 600), 0);
    EXPECT_EQ(enemy->getOpponent(), blocker);
    EXPECT_EQ(blocker->getOpponent(), enemy);
    // Taken when the pair is bound, while the blocker may still be walking to its spot. The later
    // comparison shows that the enemy has not moved since then.
    const Vec2 held = enemy->getPosition();
    // The enemy was caught inside the blocker's range ellipse round its rally point (40 x 28).
    EXPECT_LE(std::fabs(held.x - rally.x), 20.0f);
    // Being in melee and being engaged are separate stages. The pair is bound first, and it counts
    // as engaged once the blocker has reached its melee spot, which the position check below
    // confirms.
    ASSERT_GE(stepUntil([&] { return blocker->isEngaged(); }, 300), 0);
    EXPECT_TRUE(enemy->isEngaged());
    EXPECT_TRUE(blocker->isFighting(true));
    EXPECT_TRUE(enemy->isFighting(false));
    EXPECT_EQ(blocker->getPosition(), blocker->getMeleeSpot());
    stepFrames(120);
    EXPECT_EQ(enemy->getPosition(), held) << "a bound enemy waits";
    EXPECT_TRUE(blocker->isEngaged());
}

TEST_F(BQUnitMeleeGLTest, TheMainBlockersDeathFreesTheEnemyAndTheExtraBlockerTakesItOver)
{
    const Vec2 rally = pathNode(0, 40);
    BQUnit* main = placeUnit(soldier(), rally);
    BQUnit* extra = placeUnit(soldier(), rally);
    BQUnit* enemy = walker(25);
    ASSERT_GE(stepUntil([&] { return main->isInMelee() && extra->isInMelee(); }, 600), 0);
    BQUnit* mainBlocker = enemy->getOpponent();
    // Both soldiers start on the same point, so the test does not assume which of them becomes the
    // main blocker and reads it from the enemy's link instead.
    BQUnit* extraBlocker = mainBlocker == main ? extra : main;
    EXPECT_EQ(extraBlocker->getOpponent(), enemy) << "with no free enemy the second blocker joins the fight";
    // One and not two, because the main blocker takes up no side.
    EXPECT_EQ(enemy->getMeleeSideCount(1), 1);
    stepFrames(60);

    // The link has to be gone when kill returns, before a frame has passed. What the enemy does in
    // the next frame is left open, since the remaining blocker may already have taken it.
    mainBlocker->kill(false, false, nullptr);
    EXPECT_EQ(enemy->getOpponent(), nullptr) << "the link is cleared at once";
    stepFrames(1);
    EXPECT_TRUE(enemy->getOpponent() == nullptr || enemy->getOpponent() == extraBlocker)
        << "free, or taken at once by the blocker left";
    // The extra blocker gives the pair up and, scanning again, becomes the enemy's main blocker.
    ASSERT_GE(stepUntil([&] { return enemy->getOpponent() == extraBlocker; }, 60), 0);
    EXPECT_TRUE(extraBlocker->isInMelee());
    ASSERT_GE(stepUntil([&] { return extraBlocker->isEngaged(); }, 300), 0);
    // The full 20 points without the 3 and 6 point shifts of an extra blocker show that the
    // survivor now holds the main role and has not merely kept its old place.
    EXPECT_EQ(extraBlocker->getMeleeSpot(), enemy->getPosition() + Vec2(20, 0));
}

TEST_F(BQUnitMeleeGLTest, AnEnemyThatCannotBeBlockedWalksPast)
{
    const Vec2 rally = pathNode(0, 40);
    BQUnit* blocker = placeUnit(soldier(), rally);
    BQUnit* enemy = walker(30, false);
    // Waiting until the enemy is 40 points beyond the rally point makes it cross the whole width
    // of the block range, so the blocker had every chance to stop it before the checks run.
    ASSERT_GE(stepUntil([&] { return enemy->getPosition().x > rally.x + 40.0f; }, 600), 0);
    EXPECT_FALSE(blocker->isInMelee());
    EXPECT_FALSE(enemy->isInMelee());
}

TEST_F(BQUnitMeleeGLTest, ASquadMemberBlocksRoundTheSquadsRallyPointAndATowerSoldierRoundItsTowers)
{
    // Placed far from the squad on purpose: the anchor must come from the squad's rally point and
    // not from where the member stands.
    BQUnit* member = placeUnit(soldier(), Vec2(100, 100));
    BQSquad* squad = BQSquad::create(Vec2(400, 400), ValueMap());
    squad->addChildToAnimation(member);
    EXPECT_EQ(member->getBlockAnchor(), Vec2(400, 400));

    // The rally action sits inside the tower's quick menu items. With it a soldier takes the
    // tower's rally point as anchor; the second tower has empty settings, and its soldier keeps
    // the point it was placed on.
    ValueMap withRally{{"quickmenu", Value(ValueMap{{"items", Value(engine::ValueVector{Value(
                                                              ValueMap{{"action_type", Value("move_rally")}})})}})}};
    BQTower* tower = placeTower(withRally, 0);
    BQUnit* guard = placeUnit(soldier(), Vec2(10, 10), 1, tower);
    EXPECT_EQ(guard->getBlockAnchor(), tower->getRallyPoint());
    BQTower* plain = placeTower(ValueMap(), 1);
    BQUnit* walkerOfPlain = placeUnit(soldier(), Vec2(10, 10), 1, plain);
    EXPECT_EQ(walkerOfPlain->getBlockAnchor(), Vec2(10, 10)) << "a rally walker of a tower without a rally action";
}

TEST_F(BQUnitMeleeGLTest, ASelfManagedFighterFightsWithoutAnOpponentAndARemovedOpponentIsForgotten)
{
    ValueMap selfManaged = soldier();
    selfManaged["block_type"] = Value(3);
    BQUnit* fighter = placeUnit(selfManaged, Vec2(200, 200));
    ValueMap standing = grunt();
    standing["walk_type"] = Value(2);
    BQUnit* enemy = placeUnit(standing, Vec2(210, 200));
    // The fighter counts as engaged straight after this call, with no frames stepped and no walk
    // to a melee spot.
    fighter->startBlocking(enemy);
    EXPECT_EQ(enemy->getOpponent(), fighter);
    EXPECT_TRUE(fighter->isEngaged());
    enemy->removeUnit(false);
    EXPECT_EQ(fighter->getOpponent(), nullptr);
    // Gives the per-frame checks a chance to run. A fighter with block_type 3 must stay in melee
    // although its opponent is now null.
    stepFrames(2);
    EXPECT_TRUE(fighter->isInMelee()) << "the checks that dissolve a pair leave it alone";
    EXPECT_TRUE(fighter->isFighting(false));
}

TEST_F(BQUnitMeleeGLTest, ASquadSpreadsItsLivingMembersRoundItsRallyPointAndGoesWhenEmpty)
{
    BQUnit* a = placeUnit(soldier(), Vec2(10, 10));
    BQUnit* b = placeUnit(soldier(), Vec2(20, 10));
    BQUnit* c = placeUnit(soldier(), Vec2(30, 10));
    BQSquad* squad = BQSquad::create(Vec2(200, 200), ValueMap());
    squad->setRallyPoint(Vec2(1, 1), 120, Vec2(), false, true);
    EXPECT_EQ(squad->getRallyPoint(), Vec2(200, 200)) << "an empty squad does not move";
    for (BQUnit* unit : {a, b, c}) squad->addChildToAnimation(unit);
    // Killed after joining, so the squad still has three members when it is given its new rally
    // point but only two that need a place.
    b->kill(false, false, nullptr);
    const Vec2 centre(300, 300);
    squad->setRallyPoint(centre, 120, Vec2(), true, true);
    // The places lie on an ellipse of 25 by 17.5 points round the centre. The first is straight
    // below it, 300 - 17.5 = 282.5, and the next is 120 degrees further: x = 300 + 25 * 0.866 =
    // 321.65 and y = 300 + 17.5 * 0.5 = 308.75. Had the dead member used up a step, the third unit
    // would be on the left at x = 278.35.
    EXPECT_EQ(a->getPosition(), Vec2(300, 282.5f));
    EXPECT_NEAR(c->getPosition().x, 321.65f, 0.01f) << "the dead member uses up no angle";
    EXPECT_NEAR(c->getPosition().y, 308.75f, 0.01f);
    EXPECT_EQ(c->getRallyPoint(), c->getPosition());
    EXPECT_EQ(b->getPosition(), Vec2(20, 10));
    EXPECT_EQ(squad->getPosition(), centre);

    // Removal takes each unit out of the squad's list, the dead one included, and clears the
    // unit's own link to the squad.
    for (BQUnit* unit : {a, b, c}) unit->removeUnit(false);
    EXPECT_TRUE(squad->getMembers().empty());
    EXPECT_EQ(a->getSquad(), nullptr);
}

} // namespace
