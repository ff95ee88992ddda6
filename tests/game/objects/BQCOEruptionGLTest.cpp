/*
 * Checks three objects: an eruption that spawns another object during its life, an iceberg that
 * opens a path, and a geyser that kills units around it. The first two are stepped at 60 frames a
 * second and timed by what appears, leaves or changes state. The geyser acts at its creation, so
 * its units stand ready beforehand and are read before a frame is stepped. Spawned objects are
 * found by their layer together with a mark or a z order.
 */
#include "game/objects/BQCOEruption.h"

#include "game/entities/BQUnit.h"
#include "game/gameplay/BQLayerDecals.h"
#include "game/gameplay/BQLayerEntities.h"
#include "game/gameplay/BQPath.h"
#include "game/objects/BQCOIceberg.h"
#include "game/objects/BQCOMurglunGeyser.h"
#include "tests/game/support/ObjectBench.h"
#include "tests/support/CaptureStdout.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

namespace {

const Vec2 kHere(400, 300);

// "run" lasts 1 s, then a 0.5 s fade.
class BQCOEruptionGLTest : public bqtest::ObjectBench {
protected:
    BQCommonObject* eruption(const ValueMap& extra)
    {
        ValueMap settings{{"key", Value("eruption")}, {"animations", runAnimation()}, {"fadeout", Value(0.5f)}};
        for (const auto& entry : extra) settings[entry.first] = entry.second;
        BQCommonObject* object = place(settings, kHere);
        EXPECT_NE(dynamic_cast<BQCOEruption*>(object), nullptr);
        return object;
    }
    // bench_mark is what markedObjects() searches for. The object outlives its animation, so it
    // can still be counted after the last frame.
    static ValueMap erupted(int level)
    {
        return {{"key", Value("fx_with_animation")}, {"animations", animations({{"run", "bench_run"}})},
                {"destroy_after_anim", Value(false)}, {"layer", Value("decals")}, {"bench_mark", Value("erupted")},
                {"level", Value(level)}};
    }
};

TEST_F(BQCOEruptionGLTest, ItEruptsAtItsOwnPlaceAndLevelOnlyWhileItIsStillThere)
{
    struct Case {
        float delay;
        bool erupts;
    };
    // The object lives for 60 frames of "run" and 30 of fade. Delays of 30 and 87 frames fall
    // inside that, the second during the fade; 120 falls after it.
    for (const Case& c : {Case{0.5f, true}, Case{1.45f, true}, Case{2.0f, false}}) {
        SCOPED_TRACE(c.delay);
        BQCommonObject* object = eruption({{"delay_eruption", Value(c.delay)}, {"level", Value(3)},
                                           {"eruption", Value(erupted(1))}});
        // Keeps the object readable after its removal, when getParent() is asked.
        object->retain();
        int removedAt = -1;
        int eruptedAt = -1;
        for (int frame = 1; frame <= 180; ++frame) {
            stepFrames(1);
            if (removedAt < 0 && object->getParent() == nullptr) removedAt = frame;
            if (eruptedAt < 0 && !markedObjects("decals", "erupted").empty()) eruptedAt = frame;
        }
        object->release();
        EXPECT_NEAR(removedAt, 90, 1) << "\"run\" and the fade";
        if (!c.erupts) {
            EXPECT_EQ(eruptedAt, -1);
            continue;
        }
        EXPECT_NEAR(eruptedAt, static_cast<int>(c.delay * 60.0f), 1);
        const std::vector<BQCommonObject*> made = markedObjects("decals", "erupted");
        ASSERT_EQ(made.size(), 1u);
        EXPECT_EQ(made[0]->getLevel(), 3) << "the eruption's level, not its own";
        EXPECT_EQ(made[0]->getPosition(), kHere);
        // Left in place, it would be found on frame 1 of the next case.
        made[0]->removeFromParentAndCleanup(true);
    }
}

TEST_F(BQCOEruptionGLTest, WithoutAnEruptionItOnlyPlaysAndSaysSo)
{
    // Capturing starts before the object is made, so a message logged during creation is caught as
    // well.
    bqtest::CaptureStdout capture;
    BQCommonObject* object = eruption({{"delay_eruption", Value(0.5f)}});
    EXPECT_NEAR(framesUntilRemoved(object, 200), 90, 1);
    EXPECT_NE(capture.finish().find("ERROR: BQCOEruption: no \"eruption\""), std::string::npos);
}

class BQCOIcebergGLTest : public bqtest::ObjectBench {
protected:
    // Paths 1 and 2 beside the bench's own; path 2 closed, as the level's data would have it.
    void addPaths()
    {
        for (int path = 1; path <= 2; ++path) {
            BQPath::Subpaths subpaths;
            for (int sub = 0; sub < 3; ++sub) {
                auto nodes = std::make_shared<BQPath::Nodes>();
                for (int node = 0; node < 40; ++node) {
                    // Nodes run from x 100 to 373 in steps of 7, with the three subpaths one point
                    // apart: path 2 lies at y 200, 201 and 202.
                    nodes->push_back(Vec2(100.0f + 7.0f * static_cast<float>(node), 100.0f * static_cast<float>(path) + sub));
                }
                subpaths.push_back(nodes);
            }
            entities()->addPath(BQPath::create(subpaths));
        }
        // Path numbers follow the order of adding, after the bench's own, so closing 2 has to come
        // after the loop.
        entities()->deactivatePaths(ValueVector{Value(2)});
    }
    std::vector<BQGameObject*> groundEffects() const
    {
        std::vector<BQGameObject*> found;
        for (engine::Node* child : scene()->getDecalsLayer()->getChildren()) {
            // Child order is kept, and the test relies on it: splash first, crack second.
            if (child->getLocalZOrder() == -10) found.push_back(dynamic_cast<BQGameObject*>(child));
        }
        return found;
    }
};

TEST_F(BQCOIcebergGLTest, ItDriftsInStrikesAtThreeSecondsAndOpensPathTwoAtThreePointFour)
{
    addPaths();
    ASSERT_FALSE(entities()->getPath(2)->isActive());
    const ValueMap settings{{"key", Value("iceberg")},
                            {"animations", animations({{"splash", "bench_short"}, {"terrainCrack", "bench_run"}})}};
    BQCommonObject* object = place(settings, Vec2(1100, -100));
    ASSERT_NE(dynamic_cast<BQCOIceberg*>(object), nullptr);
    // Both effects are there before a frame is stepped, while the iceberg has its whole drift
    // ahead.
    const std::vector<BQGameObject*> effects = groundEffects();
    ASSERT_EQ(effects.size(), 2u);
    EXPECT_EQ(effects[0]->getPosition(), Vec2(701, 108)) << "the splash";
    EXPECT_EQ(effects[1]->getPosition(), Vec2(679, 134)) << "the crack";
    const int opens = stepUntil([&] { return entities()->getPath(2)->isActive(); }, 300);
    // 3.4 s are 204 frames, 24 after the strike at 3 s.
    EXPECT_NEAR(opens, 204, 2);
    EXPECT_EQ(object->getPosition(), Vec2(757, 30));
    EXPECT_TRUE(entities()->getPath(1)->isActive());
    // The splash goes after its 0.5 s; the crack stays.
    stepFrames(30);
    const std::vector<BQGameObject*> left = groundEffects();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0]->getPosition(), Vec2(679, 134));
    EXPECT_EQ(shownAnimation(left[0]), "bench_run");
    EXPECT_EQ(object->getParent(), scene()->getEntitiesLayer()) << "it stays";
}

class BQCOMurglunGeyserGLTest : public bqtest::ObjectBench {
protected:
    BQUnit* unitAt(const Vec2& position, const ValueMap& extra = {})
    {
        return placeStandingUnit(position, 30, extra);
    }
};

TEST_F(BQCOMurglunGeyserGLTest, GroundEnemiesInRangeExplodeAndEveryoneElseIsLeftAlone)
{
    struct Case {
        const char* name;
        Vec2 offset;
        ValueMap unit;
        bool explodes;
    };
    // A range of 120 is the full width: 60 to the side is the border and still counts, 70 is out.
    // Upwards 50 is already out, so the height is less than the width. The last three stand at the
    // very centre, where their kind alone can spare them.
    const std::vector<Case> cases = {
        {"beside", Vec2(50, 0), {}, true},
        {"at the border", Vec2(60, 0), {}, true},
        {"outside", Vec2(70, 0), {}, false},
        {"above, outside the flat ellipse", Vec2(0, 50), {}, false},
        {"flying", Vec2(0, 0), {{"flying", Value(true)}}, false},
        {"a boss", Vec2(0, 0), {{"is_boss", Value(true)}}, false},
        {"the player's", Vec2(0, 0), {{"army_type", Value(1)}}, false},
    };
    std::vector<BQUnit*> units;
    // The units are placed before the geyser, which meets them together at its creation; one case
    // therefore must not change the outcome of another.
    for (const Case& c : cases) units.push_back(unitAt(kHere + c.offset, c.unit));
    BQUnit* dead = unitAt(kHere);
    dead->setHealth(0);
    BQCommonObject* geyser = place({{"key", Value("murglun_geyser")}, {"animations", runAnimation()}, {"range", Value(120)}},
                                   kHere);
    ASSERT_NE(dynamic_cast<BQCOMurglunGeyser*>(geyser), nullptr);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(units[i]->isDead(), cases[i].explodes);
    }
    EXPECT_FALSE(dead->isRemoved()) << "no second death";
    EXPECT_NEAR(framesUntilRemoved(geyser, 120), 60, 1) << "its animation plays on";
}

} // namespace
