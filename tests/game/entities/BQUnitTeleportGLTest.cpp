// The teleport on the skill bench: its timing, its end event, where it puts standing units and path walkers,
// and its effects at both ends.
#include "game/entities/BQUnitTeleport.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/EventCustom.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/EventListenerCustom.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQLayerEntities.h"
#include "game/objects/BQCommonObject.h"
#include "tests/game/support/SkillBench.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

// Listens for the teleport's end event and records the unit's state at that moment, since a path
// walker moves on afterwards. Tests attach a teleport with send, step the bench with framesToEnd
// and then compare the records.
class BQUnitTeleportGLTest : public bqtest::SkillBench {
protected:
    void writeLevelFiles() override
    {
        // The bench_mark entry is what effects() searches for, so objects made from this common
        // entry can be told from others in the entities layer.
        writeAssetPlist("commons_settings.plist",
                        {{"bench_teleport_fx", Value(ValueMap{{"bench_mark", Value("teleport_fx")}})}});
        const ValueMap walker{{"health", Value(100)}, {"speed", Value(40)}, {"walk_type", Value(1)}};
        writeAssetPlist("units_settings.plist", {{"units", Value(ValueMap{{"walker", Value(walker)}})}});
    }

    void SetUp() override
    {
        SkillBench::SetUp();
        // The event carries the unit as its user data. Position and node are copied inside the
        // callback, because reading them after the frame could show a walker that has already left
        // its landing point.
        _listener = engine::Director::getInstance()->getEventDispatcher()->addCustomEventListener(
            BQUnitTeleport::kEndEvent, [this](engine::EventCustom* event) {
                auto* unit = static_cast<BQUnit*>(event->getUserData());
                _ended.push_back(unit);
                _endFrames.push_back(_frame);
                _endPositions.push_back(unit->getPosition());
                _endNodes.push_back(unit->getNodeIndex());
            });
    }

    void TearDown() override
    {
        // The callback captures this fixture, so it has to be removed before the fixture is
        // destroyed, and before the base class takes the bench down.
        engine::Director::getInstance()->getEventDispatcher()->removeEventListener(_listener);
        SkillBench::TearDown();
    }

    BQUnit* walker(int node) { return scene()->spawnUnitOnPath(BQPathSpawn("walker", 0, 0, node).withoutSpawnSkill()); }
    // A standing unit whose feet lie 6 points below its position.
    BQUnit* grunt(const Vec2& at)
    {
        return placeUnit(ValueMap{{"health", Value(100)}, {"walk_type", Value(0)},
                                  {"foot_position", Value(ValueMap{{"x", Value(0)}, {"y", Value(-6)}})}},
                         at);
    }

    // The teleport runs as a child of the unit it moves. It detaches itself at the end, so a test
    // that wants to look at it after that has to retain it first.
    BQUnitTeleport* send(BQUnit* unit, const ValueMap& config)
    {
        BQUnitTeleport* teleport = BQUnitTeleport::create(unit, config);
        EXPECT_NE(teleport, nullptr);
        if (teleport != nullptr) unit->addChild(teleport);
        return teleport;
    }

    // Frames until the end event, counted from now; -1 past the limit.
    int framesToEnd(int limit = 120)
    {
        const std::size_t before = _ended.size();
        for (int frame = 1; frame <= limit; ++frame) {
            // Raised before the step so that the callback stores the number of the frame in which
            // the event came. Frames stepped directly with stepFrames are not counted, so these
            // numbers serve to compare events and not to measure total time.
            ++_frame;
            stepFrames(1);
            if (_ended.size() > before) return frame;
        }
        return -1;
    }

    static std::vector<BQCommonObject*> effects() { return markedObjects("entities", "teleport_fx"); }

    // These vectors grow together: the same index in each of them belongs to the same event.
    std::vector<BQUnit*> _ended;
    std::vector<int> _endFrames;
    // Where the unit stood and the node it headed for when the event came.
    std::vector<Vec2> _endPositions;
    std::vector<int> _endNodes;
    int _frame = 0;
    engine::EventListenerCustom* _listener = nullptr;
};

TEST_F(BQUnitTeleportGLTest, AnEmptyConfigurationHidesAStandingUnitAndBringsItBackWhereItWas)
{
    BQUnit* unit = grunt(Vec2(400, 300));
    ASSERT_NE(unit, nullptr);
    BQUnitTeleport* teleport = send(unit, {});
    ASSERT_NE(teleport, nullptr);
    // Keeps the object alive past its own removal, so that getParent can still be called on it.
    // The release further down balances this.
    teleport->retain();
    EXPECT_TRUE(unit->isInactive()) << "out of play at once";
    stepFrames(3);
    EXPECT_FALSE(unit->isVisible()) << "faded out and hidden";
    // Counts from after the three frames stepped above, hence the + 3 in the limits. A timeout
    // gives -1 + 3 = 2 and fails the lower one.
    const int frames = framesToEnd();
    // 0.033 + 0.033 + 0.033 s: six frames of 1/60 s, give or take the step the sequence started in.
    EXPECT_GE(frames + 3, 5);
    EXPECT_LE(frames + 3, 8);
    ASSERT_EQ(_ended.size(), 1u);
    EXPECT_EQ(_ended.front(), unit);
    EXPECT_TRUE(unit->isVisible());
    EXPECT_FALSE(unit->isInactive());
    EXPECT_EQ(unit->getPosition(), Vec2(400, 300));
    stepFrames(1);
    EXPECT_EQ(teleport->getParent(), nullptr) << "removed itself";
    teleport->release();
    EXPECT_TRUE(effects().empty()) << "no effect without one configured";
}

TEST_F(BQUnitTeleportGLTest, AZeroDelayInComesAFrameOrTwoSoonerThanTheDefault)
{
    BQUnit* first = grunt(Vec2(400, 300));
    BQUnit* second = grunt(Vec2(500, 300));
    ASSERT_TRUE(first && second);
    send(first, {});
    send(second, {{"delay_in", Value(0)}});
    // Each call waits for one further event. If both units came back in the same frame, the second
    // call would time out and the difference of 0 would fail the lower limit below.
    framesToEnd();
    framesToEnd();
    ASSERT_EQ(_ended.size(), 2u);
    EXPECT_EQ(_ended[0], second);
    EXPECT_EQ(_ended[1], first);
    EXPECT_GE(_endFrames[1] - _endFrames[0], 1);
    EXPECT_LE(_endFrames[1] - _endFrames[0], 3);
}

TEST_F(BQUnitTeleportGLTest, APathWalkerSentFiveNodesOnStandsOnThatNodeAndWalksOn)
{
    BQUnit* unit = walker(20);
    ASSERT_NE(unit, nullptr);
    stepFrames(2);
    // Read right before sending, because the jump counts from the node the walker is heading for.
    // If that is 21, five nodes on is 26, and it must head for 27 when the event comes.
    const int from = unit->getNodeIndex();
    send(unit, {{"nodes", Value(5)}, {"duration", Value(0.1f)}});
    ASSERT_NE(framesToEnd(), -1);
    const int landed = from + 5;
    ASSERT_EQ(_endPositions.size(), 1u);
    EXPECT_EQ(_endPositions.front(), pathNode(0, landed)) << "exactly on the node";
    EXPECT_EQ(_endNodes.front(), landed + 1) << "heading for the next one";
    stepFrames(10);
    EXPECT_GT(unit->getPositionX(), pathNode(0, landed).x) << "walks on";
}

TEST_F(BQUnitTeleportGLTest, PastThePathsEndAWalkerLandsOnTheLastUsableNode)
{
    BQUnit* unit = walker(kPathNodes / 2);
    ASSERT_NE(unit, nullptr);
    stepFrames(2);
    // Asks for as many nodes as the whole path has while already half way along, so the target
    // lies well past the end and has to be cut back.
    send(unit, {{"nodes", Value(kPathNodes)}});
    ASSERT_NE(framesToEnd(), -1);
    // Here the recorded node is the one the unit stands on. In the test above it was one further,
    // but no usable node follows this one.
    const int landed = _endNodes.front();
    EXPECT_LT(landed, kPathNodes - 1);
    EXPECT_FALSE(scene()->isPathNodeIllegal(0, landed, true));
    EXPECT_TRUE(scene()->isPathNodeIllegal(0, landed + 1, true)) << "the last usable node";
    // Makes sure the walker was really carried forward and not just left near its start.
    EXPECT_GT(landed, kPathNodes / 2 + 20);
    EXPECT_EQ(_endPositions.front(), pathNode(0, landed)) << "stays on it: the next cannot be used";
}

TEST_F(BQUnitTeleportGLTest, ADestinyPlacesAWalkerThereAndSendsItBackToItsPath)
{
    BQUnit* unit = walker(30);
    ASSERT_NE(unit, nullptr);
    stepFrames(2);
    const Vec2 destiny(420, 520);
    // A point off the path, 520 - 384 = 136 above its middle lane. At 40 points a second the way
    // back takes about 3.4 s, within the 5 s allowed below.
    send(unit, {{"destiny", Value(ValueMap{{"x", Value(destiny.x)}, {"y", Value(destiny.y)}})}});
    ASSERT_NE(framesToEnd(), -1);
    EXPECT_EQ(_endPositions.front(), destiny);
    // Back on one of its path's three lanes by itself (136 points at 40 a second), then along it.
    ASSERT_NE(stepUntil([unit] { return std::abs(unit->getPositionY() - 384.0f) <= 12.5f; }, 5 * 60), -1);
    // A few frames to finish reaching the lane, whose distance from the middle may be up to the
    // tolerance. The next 30 frames are half a second, about 20 points of walking, so more than 15
    // forward with a steady height means it follows the path again.
    stepFrames(5);
    const Vec2 onPath = unit->getPosition();
    stepFrames(30);
    EXPECT_NEAR(unit->getPositionY(), onPath.y, 0.5f);
    EXPECT_GT(unit->getPositionX(), onPath.x + 15.0f);
}

TEST_F(BQUnitTeleportGLTest, TheEffectsShowWhereTheUnitVanishesAndWhereItComesBack)
{
    BQUnit* unit = walker(20);
    ASSERT_NE(unit, nullptr);
    stepFrames(2);
    const Vec2 before = unit->getPosition();
    send(unit, {{"nodes", Value(10)}, {"effect", Value(ValueMap{{"type", Value("bench_teleport_fx")}})}});
    stepFrames(1);
    // One effect so far, made at the feet of the spot the unit is leaving and tagged "out".
    ASSERT_EQ(effects().size(), 1u);
    EXPECT_EQ(effects().front()->getPosition(), before + unit->getFootPosition());
    EXPECT_EQ(BQUtils::getValue(effects().front()->getSettings(), "subtype").asString(), "out");
    ASSERT_NE(framesToEnd(), -1);
    const std::vector<BQCommonObject*> shown = effects();
    // The first effect is still there, so the newer one is the last in the list. It has to be
    // tagged "in" and lie at the landing point; made before the move, it would have the same
    // position as the first.
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(BQUtils::getValue(shown.back()->getSettings(), "subtype").asString(), "in");
    EXPECT_EQ(shown.back()->getPosition(), _endPositions.front() + unit->getFootPosition()) << "made after the move";
    EXPECT_NE(shown.back()->getPosition(), shown.front()->getPosition());
}

TEST_F(BQUnitTeleportGLTest, AUnitThatLeavesTheSceneMidwayIsNeitherActivatedNorAnnounced)
{
    BQUnit* unit = grunt(Vec2(400, 300));
    ASSERT_NE(unit, nullptr);
    send(unit, {{"duration", Value(0.5f)}});
    // Five frames are well inside the half second of the teleport, so the unit is removed while it
    // is away.
    stepFrames(5);
    unit->removeUnit(false);
    // Sixty frames, a full second, outlast what was left of the sequence. The expected result is
    // therefore the timeout value.
    EXPECT_EQ(framesToEnd(60), -1);
    EXPECT_TRUE(_ended.empty());
}

} // namespace
