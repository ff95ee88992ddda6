/*
 * Checks when and where a rain controller drops its effects or projectiles, and when it removes
 * itself. Each test builds settings with rain(), places the controller with start() and steps the
 * bench. Meanwhile a sink on the object trace collects the landing points and frames of the shots,
 * and a creator registered with the bullet factory records what projectiles were asked for. Both
 * recorders are reached through global hooks, so the fixture empties or detaches them around each
 * test.
 */
#include "game/objects/BQCOWithRainController.h"

#include "engine/foundation/Director.h"
#include "game/app/BQRandom.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQBulletFactory.h"
#include "game/entities/BQBulletParabole.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQCreateBasicInstance.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQTarget.h"
#include "game/objects/BQCommonObjectTrace.h"
#include "tests/game/support/ObjectBench.h"
#include "tests/support/CaptureStdout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

namespace {

const Vec2 kController(400, 600);

// What the bullet factory was asked for the bench's projectile type, and the parabola it made.
struct Shot {
    // Holds the map as the factory passed it on, so values the controller wrote into nested
    // effects can be read back.
    ValueMap settings;
    Vec2 start;
    Vec2 destination;
    int army;
    // The record takes no reference, so the pointer may be read only while the bullet is still
    // alive.
    BQBullet* bullet;
};
// The creator is registered as a plain function and has no fixture to write to, so the list is a
// static one. It outlives a single test, which is why SetUp empties it.
std::vector<Shot>& shots()
{
    static std::vector<Shot> list;
    return list;
}
BQBullet* recordShot(ValueMap settings, Vec2 position, BQTarget* target, BQGameObject* source, int level)
{
    // A real parabola is made and returned, so the controller goes on with a working bullet while
    // the request is noted.
    BQBullet* bullet = createBasicInstance<BQBulletParabole, ValueMap, Vec2, BQTarget*, BQGameObject*, int>(
        settings, position, target, source, level);
    shots().push_back({settings, position, target->getFloorPosition(), target->getArmyType(), bullet});
    return bullet;
}

class BQCOWithRainControllerGLTest : public bqtest::ObjectBench {
protected:
    void SetUp() override
    {
        ObjectBench::SetUp();
        shots().clear();
        BQBulletFactory::getInstance()->registerCreator("bench_rain", &recordShot);
        // "shot x,y": where each shot lands, in the order they come.
        BQCommonObjectTrace::setSink([this](const BQCommonObjectTraceEntry& entry) {
            // rfind with position 0 matches only at the start of the text, which makes this a
            // prefix test; other trace events are skipped.
            if (entry.event.rfind("shot ", 0) != 0) return;
            // Frames are counted from the one in which start() ran, so the first shot reads about
            // 0 or 1 whatever the bench stepped before.
            shotFrames.push_back(static_cast<int>(entry.frame - _startFrame));
            float x = 0.0f;
            float y = 0.0f;
            std::sscanf(entry.event.c_str(), "shot %f,%f", &x, &y);
            shotPoints.emplace_back(x, y);
        });
    }
    void TearDown() override
    {
        // The sink captures this fixture, so it is detached before the base takes the scene down;
        // an object traced later would otherwise write into a fixture that is going away.
        BQCommonObjectTrace::setSink(nullptr);
        ObjectBench::TearDown();
    }
    BQUnit* enemyAt(const Vec2& position)
    {
        // With speed 0 the unit keeps its place, so a test can compare landing points with its
        // position exactly.
        BQUnit* unit = placeUnit({{"army_type", Value(0)}, {"health", Value(100)}, {"walk_type", Value(2)},
                                  {"speed", Value(0)}},
                                 position);
        EXPECT_NE(unit, nullptr);
        return unit;
    }
    // A rain of marked effects that stay where they land.
    static ValueMap rain(const ValueMap& extra)
    {
        // Keeping the effect after its animation lets markedObjects() count the drops at the end
        // of a test, however early they fell.
        const ValueMap effect{{"key", Value("fx_with_animation")}, {"animations", runAnimation()},
                              {"destroy_after_anim", Value(false)}, {"bench_mark", Value("drop")}};
        ValueMap settings{{"key", Value("rain_controller")}, {"effect", Value(effect)}, {"max_effects", Value(3)},
                          {"delay", Value(0.5f)}};
        for (const auto& entry : extra) settings[entry.first] = entry.second;
        return settings;
    }
    BQCOWithRainController* start(const ValueMap& settings, int level = 1)
    {
        ValueMap withLevel = settings;
        withLevel["level"] = Value(level);
        // Taken before the controller is placed, so that a shot fired in the first frame already
        // has the right origin to be counted from.
        _startFrame = engine::Director::getInstance()->getTotalFrames();
        auto* controller = dynamic_cast<BQCOWithRainController*>(place(withLevel, kController));
        EXPECT_NE(controller, nullptr);
        return controller;
    }
    // Entry i here and entry i of shotPoints belong to the same shot, as the sink appends to both.
    // A test that clears one alone breaks that pairing.
    std::vector<int> shotFrames;
    std::vector<Vec2> shotPoints;
    unsigned int _startFrame = 0;
};

TEST_F(BQCOWithRainControllerGLTest, ShotsForTheLevelComeADelayApartAndTheControllerLeavesAfterTheLast)
{
    BQCOWithRainController* controller =
        start(rain({{"max_effects", Value(ValueVector{Value(3), Value(5), Value(8)})}}), 2);
    // A list gives one value per level, and level 2 picks the second: 5 of 3, 5 and 8.
    EXPECT_EQ(controller->getPending(), 5);
    const int left = framesUntilRemoved(controller, 300);
    ASSERT_EQ(shotFrames.size(), 5u);
    const std::vector<int> expected{0, 30, 60, 90, 120};
    // The delay of 0.5 s is 30 frames. Around expected + 1 the slack of 1 accepts 0 to 2 frames
    // for the first shot and 120 to 122 for the fifth.
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(shotFrames[i], expected[i] + 1, 1) << i;
    EXPECT_NEAR(left, 121, 1) << "with its last shot";
    EXPECT_EQ(markedObjects("", "drop").size(), 5u);
}

TEST_F(BQCOWithRainControllerGLTest, AShotRepeatsWhenItsDrawnHundredthIsBelowTheChanceAtTheSamePlace)
{
    // The same draws again: the shots that repeat are those whose hundredth falls below 0.3.
    const std::uint64_t seed = 99;
    // The seed is set twice: once to count here how many of 100 draws fall below 0.3, and again so
    // the controller meets the same numbers. The match depends on its making those 100 draws first
    // and in the same way.
    BQRandom::getInstance()->setSeed(seed);
    int below = 0;
    for (int i = 0; i < 100; ++i) below += BQUtils::random01() < 0.3f ? 1 : 0;
    BQRandom::getInstance()->setSeed(seed);
    BQCOWithRainController* controller = start(rain({{"max_effects", Value(100)}, {"delay", Value(0.0f)},
                                                     {"chance_repeat", Value(0.3f)},
                                                     {"chance_repeat_delay", Value(0.2f)}, {"width", Value(0.0f)}}));
    // The controller leaves the scene with its last shot, and its parent is read after that, so
    // the test holds a reference until the release below.
    controller->retain();
    EXPECT_EQ(controller->getPending(), 100 + below);
    // About 30 of 100 draws should fall below 0.3. The bounds make sure the seed yields a mix of
    // repeating and single shots, without which the counts would prove little.
    EXPECT_GT(below, 15);
    EXPECT_LT(below, 45);
    stepFrames(2);
    EXPECT_EQ(static_cast<int>(shotFrames.size()), 100) << "no delay: all at once";
    // Together with the two frames above this makes 14, just past the 12 frames of the 0.2 s
    // repeat delay that follow the first frame.
    stepFrames(12);
    EXPECT_EQ(static_cast<int>(shotFrames.size()), 100 + below) << "each repeat 0.2 s after its shot";
    EXPECT_EQ(controller->getParent(), nullptr);
    controller->release();
}

TEST_F(BQCOWithRainControllerGLTest, AroundTheControllerTheShotsWalkTheBorderOfTheEllipseSeventyDegreesApart)
{
    start(rain({{"max_effects", Value(3)}, {"delay", Value(0.1f)}}));
    stepFrames(20);
    const std::vector<Vec2>& drops = shotPoints;
    ASSERT_EQ(drops.size(), 3u);
    EXPECT_EQ(markedObjects("", "drop").size(), 3u);
    // Width 0: a 15 x 10 ellipse; angle 0 straight below, then 70 and 140 degrees on.
    EXPECT_NEAR(drops[0].x, kController.x, 0.01f);
    EXPECT_NEAR(drops[0].y, kController.y - 5.0f, 0.01f);
    const float pi = 3.14159265f;
    for (int i = 1; i < 3; ++i) {
        // The shift of 90 degrees puts angle 0 below the centre. Shot 1 is at -20 degrees, about
        // (407.05, 598.29); shot 2 is at 50 degrees, about (404.82, 603.83).
        const float theta = (70.0f * static_cast<float>(i) - 90.0f) * pi / 180.0f;
        EXPECT_NEAR(drops[i].x, kController.x + std::cos(theta) * 7.5f, 0.01f) << i;
        EXPECT_NEAR(drops[i].y, kController.y + std::sin(theta) * 5.0f, 0.01f) << i;
    }
}

TEST_F(BQCOWithRainControllerGLTest, OnTargetsTheFirstShotFallsOnTheControllerThenOnEnemiesNearTheLastShot)
{
    enemyAt(kController + Vec2(20, 0));
    BQUnit* far = enemyAt(kController + Vec2(300, 0));
    BQCOWithRainController* controller =
        start(rain({{"destination_type", Value(1)}, {"width", Value(100)}, {"max_effects", Value(4)}}));
    // Its last destination is read once all four shots have fallen, when the controller has
    // already left the scene.
    controller->retain();
    // Four shots at the default delay of 30 frames fall at about 0, 30, 60 and 90, so 100 frames
    // cover them.
    stepFrames(100);
    const std::vector<Vec2>& drops = shotPoints;
    ASSERT_EQ(drops.size(), 4u);
    EXPECT_EQ(drops[0], kController) << "the first shot, enemies or not";
    for (std::size_t i = 1; i < drops.size(); ++i) EXPECT_EQ(drops[i], kController + Vec2(20, 0)) << i;
    EXPECT_EQ(controller->getLastDestination(), kController + Vec2(20, 0));
    EXPECT_EQ(far->getHealth(), 100);
    controller->release();
}

TEST_F(BQCOWithRainControllerGLTest, OnTargetsWithNobodyNearItFallsOnThePathByTheLastShotOrOnItself)
{
    // The bench path runs at y 384, far below the controller: no node within 30 points of it.
    start(rain({{"destination_type", Value(1)}, {"max_effects", Value(3)}, {"delay", Value(0.1f)}}));
    stepFrames(20);
    ASSERT_EQ(shotPoints.size(), 3u);
    for (const Vec2& drop : shotPoints) EXPECT_EQ(drop, kController);
    // The three shots of the first rain are done by now, so from here the list holds those of the
    // second.
    shotPoints.clear();

    const Vec2 onPath = pathNode(0, 50);
    ValueMap settings = rain({{"destination_type", Value(1)}, {"max_effects", Value(4)}, {"delay", Value(0.1f)},
                              {"width", Value(70)}});
    // The effects of the first rain are still lying in the scene under "drop"; a mark of its own
    // keeps them out of the second count.
    settings["effect"].asValueMap()["bench_mark"] = Value("path_drop");
    place(settings, onPath);
    stepFrames(30);
    const std::vector<Vec2>& drops = shotPoints;
    ASSERT_EQ(drops.size(), 4u);
    EXPECT_EQ(markedObjects("", "path_drop").size(), 4u);
    EXPECT_EQ(drops[0], onPath);
    for (std::size_t i = 1; i < drops.size(); ++i) {
        // A node within 30 points of the last shot, then width 70: up to 5 nodes either way, on any sub-path.
        const Vec2 at = drops[i];
        EXPECT_LE(std::abs(at.x - onPath.x), 30.0f + 5 * kNodeSpacing + 0.01f) << i;
        EXPECT_LE(std::abs(at.y - onPath.y), 12.01f) << i;
    }
}

TEST_F(BQCOWithRainControllerGLTest, OnCrowdsNoNewCrowdIsCentredNearAnEarlierShot)
{
    // The three units stand at x 300, 310 and 320 and the two at 600 and 610, so the centres are
    // 310 and 605. They are 295 apart, well over the 80 kept between shots, and both groups reach
    // the minimum of 2.
    for (int i = 0; i < 3; ++i) enemyAt(Vec2(300.0f + static_cast<float>(i) * 10.0f, 600));
    for (int i = 0; i < 2; ++i) enemyAt(Vec2(600.0f + static_cast<float>(i) * 10.0f, 600));
    const ValueMap crowd{{"min_targets", Value(2)}, {"range", Value(100)}, {"range_between_shoots", Value(80)}};
    start(rain({{"destination_type", Value(2)}, {"crowds_target", Value(crowd)}, {"max_effects", Value(3)},
                {"delay", Value(0.1f)}}));
    stepFrames(20);
    const std::vector<Vec2>& shotsMade = shotPoints;
    ASSERT_EQ(shotsMade.size(), 3u);
    EXPECT_EQ(shotsMade[0], Vec2(310, 600)) << "the larger crowd first";
    EXPECT_EQ(shotsMade[1], Vec2(605, 600)) << "then the other, away from the first";
    // No crowd left away from both: a random legal node of the path.
    EXPECT_LE(std::abs(shotsMade[2].y - pathNode(0, 0).y), 12.01f);
}

TEST_F(BQCOWithRainControllerGLTest, ProjectilesStartFromTheirOriginAndShareOneRandomScaleWithTheirEffects)
{
    const ValueMap effect{{"key", Value("fx_with_animation")}};
    // Five effects are nested here, in four different places: the hit, two decals, the object and
    // its swap. None of them has a scale, so one found later was written in for the shot.
    const ValueMap projectile{
        {"type", Value("bench_rain")}, {"t1", Value(20)}, {"step", Value(30)}, {"g", Value(-1.5f)},
        {"hit", Value(effect)},        {"decal", Value(ValueVector{Value(effect), Value(effect)})},
        {"particle", Value(ValueMap{{"object", Value(effect)}, {"object_swap", Value(effect)}})}};
    const auto at = [](float x, float y) { return Value(ValueMap{{"x", Value(x)}, {"y", Value(y)}}); };
    ValueMap settings = rain({{"proyectile", Value(projectile)}, {"origin", Value(ValueVector{at(-100, 300), at(100, 300)})},
                              {"random_scale", Value(0.5f)}, {"max_effects", Value(4)}, {"delay", Value(0.1f)}});
    // With the effect gone the projectile is the only thing left to shoot.
    settings.erase("effect");
    start(settings);
    stepFrames(20);
    ASSERT_EQ(shots().size(), 4u);
    for (const Shot& shot : shots()) {
        // Taking the landing point from the start leaves the origin's offset, which must be one of
        // the two offered.
        const Vec2 offset = shot.start - shot.destination;
        EXPECT_TRUE(offset == Vec2(-100, 300) || offset == Vec2(100, 300)) << offset.x << "," << offset.y;
        EXPECT_EQ(shot.army, 0) << "the side it rains on";
        ASSERT_NE(shot.bullet, nullptr);
        const float scale = shot.bullet->getScale();
        // A random scale of 0.5 gives values from 0.5 up to, but not including, 1.
        EXPECT_GE(scale, 0.5f);
        EXPECT_LT(scale, 1.0f);
        EXPECT_FLOAT_EQ(shot.settings.at("hit").asValueMap().at("scale").asFloat(), scale);
        for (const Value& decal : shot.settings.at("decal").asValueVector()) {
            EXPECT_FLOAT_EQ(decal.asValueMap().at("scale").asFloat(), scale);
        }
        const ValueMap& particle = shot.settings.at("particle").asValueMap();
        EXPECT_FLOAT_EQ(particle.at("object").asValueMap().at("scale").asFloat(), scale);
        EXPECT_FLOAT_EQ(particle.at("object_swap").asValueMap().at("scale").asFloat(), scale);
    }
    EXPECT_NE(shots()[0].bullet->getScale(), shots()[1].bullet->getScale()) << "drawn per shot";
}

TEST_F(BQCOWithRainControllerGLTest, TheShadowLivesOnItsOwnAndARainWithoutWhatItShootsIsRefused)
{
    BQCOWithRainController* controller =
        start(rain({{"shadow_sprite", Value("bench_crater.png")}, {"width", Value(64)}, {"shadow_opacity", Value(200)},
                    {"shadow_fade_in_time", Value(0.5f)}, {"shadow_duration", Value(1.0f)},
                    {"shadow_fadeout_time", Value(0.5f)}, {"controller_delay", Value(2.0f)}, {"max_effects", Value(1)}}));
    // The shadow's duration counts from its start and includes the fade-in: full at frame 30,
    // fading from 60, gone at 90. The samples at 31, 71 and 101 fall after each of those points,
    // and the controller's first shot waits until frame 120.
    engine::Node* decals = BQUtils::getGameplayLayer("decals");
    ASSERT_EQ(decals->getChildrenCount(), 1);
    engine::Node* shadow = decals->getChildren().front();
    EXPECT_FLOAT_EQ(shadow->getScale(), 4.0f) << "64 wide over a 16-point frame";
    EXPECT_EQ(shadow->getOpacity(), 0);
    stepFrames(31);
    EXPECT_EQ(shadow->getOpacity(), 200);
    stepFrames(40);
    EXPECT_LT(shadow->getOpacity(), 200) << "fading before the first shot";
    EXPECT_TRUE(shotFrames.empty());
    stepFrames(30);
    EXPECT_EQ(decals->getChildrenCount(), 0);
    // 101 frames have passed, so about 20 remain of the 2 s delay; the single shot is also the
    // last, and the controller goes with it.
    EXPECT_NEAR(framesUntilRemoved(controller, 60), 20, 2);
    EXPECT_EQ(shotFrames.size(), 1u);

    // The first case has a projectile but nowhere to start it from; the second has neither a
    // projectile nor an effect.
    for (const char* missing : {"origin", "effect"}) {
        SCOPED_TRACE(missing);
        ValueMap settings = rain({});
        if (std::string(missing) == "origin") settings["proyectile"] = Value(ValueMap{{"type", Value("bench_rain")}});
        else settings.erase("effect");
        bqtest::CaptureStdout capture;
        // A refused controller must leave nothing registered behind, so the number of listeners is
        // compared before and after.
        const std::size_t listeners = listenerCount();
        EXPECT_EQ(make(settings, kController), nullptr);
        EXPECT_NE(capture.finish().find("ERROR: BQCOWithRainController"), std::string::npos);
        EXPECT_EQ(listenerCount(), listeners);
    }

    bqtest::CaptureStdout capture;
    BQCOWithRainController* empty = start(rain({{"max_effects", Value(0)}}));
    EXPECT_EQ(framesUntilRemoved(empty, 5), 1) << "no shots: it leaves";
    EXPECT_NE(capture.finish().find("no shots"), std::string::npos);
}

} // namespace
