// The map scene's view: the map layer inside the camera with its particles and the nine edge shadows, centring
// on a point, and where each start puts the view (a result to show, the levels waiting with and without the
// clouds, a first play) and what it does when the settings lack a region or a flag's place.
#include "game/map/BQMapScene.h"

#include "engine/scene/ParticleSystemQuad.h"
#include "engine/scene/Sprite.h"
#include "game/gameplay/PanZoomLayer.h"
#include "game/map/SWCoverLayer.h"
#include "game/progress/BQGameCampaign.h"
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
using Campaign = BQGameCampaign;

// Where the flags stand on the map: far enough from the edges that the view can centre on each of them.
Vec2 flagPoint(int level)
{
    // From (600, 500) for flag 0 to (1400, 900) for flag 20. At zoom 1 the 1024 x 768 view can
    // centre on x from 512 to 1489 and y from 384 to 1253 of the 2001 x 1637 map, so none of them
    // is held back by an edge.
    return Vec2(600.0f + 40.0f * static_cast<float>(level), 500.0f + 20.0f * static_cast<float>(level));
}

// Close enough to the right side that the view at the region's zoom is stopped by the map's edge,
// which the tests of this region count on.
const Vec2 kZidadez(1500.0f, 900.0f);
const Vec2 kTower(700.0f, 600.0f);
// Between the camera's limits of 0.7 and 1, so a view at this zoom can be told from both the first
// view and one centred on a flag.
constexpr float kRegionZoom = 0.85f;
// A map point centred at zoom 1 lands half a point below and left of the design size's middle (the map layer
// sits at half points).
const Vec2 kCentre(511.5f, 383.5f);

// Has only three of the regions that getZoomRegion can name; the tests that go to a region use
// level 12 and so "zidadez". Each call builds a new map, from which a test may erase entries.
ValueMap zoomAreas()
{
    return ValueMap{{"tower", bqtest::point(kTower.x, kTower.y)},
                    {"dwarves", bqtest::point(900, 500)},
                    {"zidadez", bqtest::point(kZidadez.x, kZidadez.y)},
                    {"zoom", Value(kRegionZoom)}};
}

class BQMapSceneViewGLTest : public bqtest::MapGLTest {
protected:
    // The pictures and the settings must exist before a test creates its scene. First play is
    // switched off, since it would decide the view's place, and the one test about it switches it
    // on again.
    void SetUp() override
    {
        bqtest::MapGLTest::SetUp();
        writeSheet("shadows.plist", "shadows.png",
                   {{"map.png", 200, 160, 0x3C6E3CFF},
                    {"map_shadow_border.png", 90, 90},
                    {"map_shadow_line.png", 90, 4},
                    {"map_shadow_bottom.png", 64, 60}});
        engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("shadows.plist");
        writeSheet("spark.plist", "spark.png", {{"spark_frame.png", 8, 8}});
        writeSettings(zoomAreas());
        Campaign::getInstance()->setFirstPlay(false);
        // A view is set only if the director has none, so an existing one is kept.
        if (engine::Director::getInstance()->getOpenGLView() == nullptr) {
            useView(new bqtest::RecordingGLView(engine::Size(1024, 768)));
        }
    }

    // Flags 0 to 20 at flagPoint (or as given), the dummies as given, the regions as given, one particle system.
    void writeSettings(const ValueMap& areas, const std::vector<int>& withoutPosition = {},
                       const std::vector<int>& dummies = {})
    {
        ValueVector flags;
        for (int level = 0; level <= 20; ++level) {
            // Levels in withoutPosition get a flag without the "position" key, not one at the
            // origin, which is the lack that the last test looks for.
            const bool placed = std::find(withoutPosition.begin(), withoutPosition.end(), level) == withoutPosition.end();
            Value flag = placed ? bqtest::flag(level, {{"position", bqtest::point(flagPoint(level).x,
                                                                                 flagPoint(level).y)}})
                                : bqtest::flag(level);
            if (std::find(dummies.begin(), dummies.end(), level) != dummies.end()) flag.asValueMap()["dummy"] = Value(true);
            flags.push_back(flag);
        }
        const ValueMap spark{{"maxParticles", Value(10)}, {"duration", Value(-1.0f)},
                             {"textureFileName", Value("spark.png")}, {"particleLifespan", Value(2.0f)},
                             {"sourcePositionx", Value(700.0f)}, {"sourcePositiony", Value(600.0f)}};
        ValueMap map{{"flags", Value(flags)}, {"particles", Value(ValueVector{Value(spark)})},
                     {"decos", Value(ValueVector())}};
        // Empty areas leave the "zoom_areas" key out altogether, which is a different case from a
        // map that lacks one entry.
        if (!areas.empty()) map["zoom_areas"] = Value(areas);
        writeAssetPlist("metagame_settings.plist", {{"map", Value(map)}});
    }

    // Where a map point shows on the screen.
    static Vec2 onScreen(BQMapScene* map, const Vec2& point) { return map->getMapNode()->convertToWorldSpace(point); }

    static void expectNear(const Vec2& actual, const Vec2& expected, const std::string& what)
    {
        EXPECT_NEAR(actual.x, expected.x, 0.01f) << what;
        EXPECT_NEAR(actual.y, expected.y, 0.01f) << what;
    }
};

TEST_F(BQMapSceneViewGLTest, TheMapLayerSitsInTheCameraUnderTheInterfaceWithItsParticlesAndNineShadows)
{
    BQMapScene* map = BQMapScene::create(false);
    ASSERT_NE(map, nullptr);
    PanZoomLayer* camera = map->getPanZoomLayer();
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->getParent(), map);
    EXPECT_EQ(camera->getLocalZOrder(), 0);
    EXPECT_EQ(map->getMapNode()->getParent(), camera);
    // Half of 2001 x 1637, negative: the map's middle lies at the camera's origin, and the pan
    // bounds below are the same rectangle.
    EXPECT_EQ(map->getMapNode()->getPosition(), Vec2(-1000.5f, -818.5f));
    EXPECT_FLOAT_EQ(camera->getScaleX(), 0.7f);
    EXPECT_FLOAT_EQ(camera->getMinScale(), 0.7f);
    EXPECT_FLOAT_EQ(camera->getMaxScale(), 1.0f);
    EXPECT_TRUE(camera->getPanBounds().equals(engine::Rect(-1000.5f, -818.5f, 2001.0f, 1637.0f)));
    // Placed at (0, 0) and kept inside the map: at 0.7 the map's lower-left corner is as far left and down as
    // the screen allows.
    EXPECT_NEAR(camera->getPositionX(), 1024.0f - 1000.5f * 0.7f, 0.01f);
    // 768 - 572.95 = 195.05, with the map's top edge at the top of the screen.
    EXPECT_NEAR(camera->getPositionY(), 768.0f - 818.5f * 0.7f, 0.01f);
    EXPECT_EQ(map->getUILayer()->getParent(), map);
    EXPECT_EQ(map->getUILayer()->getLocalZOrder(), 1);

    // Sorts the map node's direct children by class. A second plain sprite among them would raise
    // the count and fail the test.
    int pictures = 0;
    std::vector<engine::ParticleSystemQuad*> particles;
    for (engine::Node* child : map->getMapNode()->getChildren()) {
        if (auto* system = dynamic_cast<engine::ParticleSystemQuad*>(child)) {
            particles.push_back(system);
        } else if (dynamic_cast<engine::Sprite*>(child) != nullptr) {
            ++pictures;
            EXPECT_EQ(child->getAnchorPoint(), Vec2(0.0f, 0.0f));
            EXPECT_TRUE(child->getContentSize().equals(engine::Size(200, 160)));
        }
    }
    EXPECT_EQ(pictures, 1) << "the map picture";
    ASSERT_EQ(particles.size(), 1u);
    EXPECT_EQ(particles[0]->getLocalZOrder(), 2);
    EXPECT_EQ(particles[0]->getPositionType(), engine::ParticleSystem::PositionType::RELATIVE);

    // The nine shadows in the scene, in their order, above the camera and below the interface.
    struct Shadow {
        Vec2 position;
        Vec2 anchor;
        float rotation;
        float scaleX;
        float scaleY;
        bool flipped;
    };
    // The line picture is 4 high and is stretched between two corners of 90 each: (1024 - 180) / 4
    // = 211 times across and (768 - 180) / 4 = 147 times down.
    const float across = (1024.0f - 180.0f) * 0.25f;
    const float down = (768.0f - 180.0f) * 0.25f;
    // First the four corners, centred 45 from the edges, then the two sides hanging from y 678
    // down to 90, the top and bottom lines turned by 90 degrees, and last the bottom picture, 64
    // wide and stretched 16 times to 1024.
    const Shadow expected[] = {
        {{45, 723}, {0.5f, 0.5f}, 0.0f, 1.0f, 1.0f, false},      {{45, 45}, {0.5f, 0.5f}, -90.0f, 1.0f, 1.0f, false},
        {{979, 45}, {0.5f, 0.5f}, -180.0f, 1.0f, 1.0f, false},   {{979, 723}, {0.5f, 0.5f}, 90.0f, 1.0f, 1.0f, false},
        {{45, 678}, {0.5f, 1.0f}, 0.0f, 1.0f, down, false},      {{979, 678}, {0.5f, 1.0f}, 0.0f, 1.0f, down, true},
        {{90, 723}, {0.5f, 0.0f}, 90.0f, 1.0f, across, false},   {{90, 45}, {0.5f, 0.0f}, 90.0f, 1.0f, across, true},
        {{512, 0}, {0.5f, 0.0f}, 0.0f, 1024.0f / 64.0f, 1.0f, false},
    };
    std::vector<engine::Sprite*> shadows;
    const engine::Vector<engine::Node*>& children = map->getChildren();
    // A child's place in the scene's list. Camera and shadows share z order 0, so this place
    // decides which is drawn on top.
    const auto index = [&children](engine::Node* node) {
        return std::find(children.begin(), children.end(), node) - children.begin();
    };
    for (engine::Node* child : children) {
        if (auto* sprite = dynamic_cast<engine::Sprite*>(child)) shadows.push_back(sprite);
    }
    // Stops the test here on another count, because the loop below indexes the nine expected
    // entries.
    ASSERT_EQ(shadows.size(), 9u);
    for (size_t i = 0; i < shadows.size(); ++i) {
        const Shadow& want = expected[i];
        engine::Sprite* shadow = shadows[i];
        EXPECT_EQ(shadow->getPosition(), want.position) << i;
        EXPECT_EQ(shadow->getAnchorPoint(), want.anchor) << i;
        EXPECT_FLOAT_EQ(shadow->getRotation(), want.rotation) << i;
        EXPECT_FLOAT_EQ(shadow->getScaleX(), want.scaleX) << i;
        EXPECT_FLOAT_EQ(shadow->getScaleY(), want.scaleY) << i;
        EXPECT_EQ(shadow->isFlippedX(), want.flipped) << i;
        EXPECT_EQ(shadow->getLocalZOrder(), 0) << i;
        EXPECT_GT(index(shadow), index(camera)) << i;
    }
}

TEST_F(BQMapSceneViewGLTest, CentringPutsThePointInTheMiddleAtTheZoomAndKeepsTheViewOnTheMap)
{
    BQMapScene* map = BQMapScene::create(false);
    ASSERT_NE(map, nullptr);
    PanZoomLayer* camera = map->getPanZoomLayer();
    // Map point, requested zoom and the camera position expected after the view has been kept on
    // the map.
    struct Case {
        Vec2 point;
        float zoom;
        Vec2 position;
    };
    const Case cases[] = {
        // (1512 - x, 1202 - y) inside the bounds.
        {{1000, 800}, 1.0f, {512, 402}},
        {{600, 500}, 1.0f, {912, 702}},
        // Near the lower-left corner the view stops at the map's edges: left at 1000.5, bottom at 818.5.
        {{10, 10}, 1.0f, {1000.5f, 818.5f}},
        // Near the upper-right corner: 1024 - 1000.5 and 768 - 818.5.
        {{1990, 1630}, 1.0f, {23.5f, -50.5f}},
        // The region's zoom: (12, 302) is left of what 0.85 allows.
        {{1500, 900}, 0.85f, {1024.0f - 1000.5f * 0.85f, 302}},
        // Below the smallest zoom: 0.7 is kept.
        {{1000, 800}, 0.5f, {512, 402}},
    };
    // One scene serves all the cases: each call sets the position and zoom outright, so nothing
    // carries over from the case before.
    for (const Case& c : cases) {
        map->centerMapOn(c.point, c.zoom);
        const std::string what = std::to_string(c.point.x) + "," + std::to_string(c.point.y) + " at " +
                                 std::to_string(c.zoom);
        // The requested 0.5 is raised to the camera's minimum of 0.7, while the other zooms are
        // taken as given.
        EXPECT_FLOAT_EQ(camera->getScaleX(), std::max(c.zoom, 0.7f)) << what;
        expectNear(camera->getPosition(), c.position, what);
    }
    map->centerMapOn(Vec2(1000, 800), 1.0f);
    // The camera at (512, 402) plus the point's distance from the map's middle, (1000 - 1000.5,
    // 800 - 818.5), gives (511.5, 383.5).
    expectNear(onScreen(map, Vec2(1000, 800)), kCentre, "the point in the middle of the screen");
}

TEST_F(BQMapSceneViewGLTest, TheRegionFollowsTheFirstLevelWaiting)
{
    // Takes the first and last level of each region, since a shifted limit shows there. The last
    // region is probed at 40, well past its start at 29 and beyond the levels that have flags
    // here.
    const std::vector<std::pair<int, std::string>> table = {
        {0, "tower"},     {1, "dwarves"},    {6, "dwarves"},    {7, "barbarians"}, {11, "barbarians"},
        {12, "zidadez"},  {16, "zidadez"},   {17, "sapos"},     {19, "sapos"},     {20, "hielo"},
        {22, "hielo"},    {23, "chino"},     {25, "chino"},     {26, "halloween"}, {28, "halloween"},
        {29, "dinos"},    {40, "dinos"},
    };
    for (const auto& [level, region] : table) EXPECT_EQ(BQMapScene::getZoomRegion(level), region) << level;
}

TEST_F(BQMapSceneViewGLTest, AFirstWinCentresOnTheMidpointToTheNextFlagButNotBehindTheClouds)
{
    Campaign* campaign = Campaign::getInstance();
    campaign->setLevelStatus(0, Campaign::kFirstWin);
    campaign->setLevelStars(0, 3);
    BQMapScene* map = BQMapScene::create(false);
    runScene(map);
    EXPECT_FLOAT_EQ(map->getPanZoomLayer()->getScaleX(), 1.0f);
    // Flags 0 and 1 stand at (600, 500) and (640, 520), so the point is (620, 510).
    expectNear(onScreen(map, (flagPoint(0) + flagPoint(1)) * 0.5f), kCentre, "midpoint of flags 0 and 1");

    // From the title the clouds cover the map: the view keeps its first place.
    campaign->setLevelStatus(0, Campaign::kFirstWin);
    // Both statuses are set again, so that the second start meets the same fresh win whatever the
    // first map did with them.
    campaign->setLevelStatus(1, Campaign::kInactive);
    BQMapScene* clouded = BQMapScene::create(true);
    // Taken between creation and entry: the comparison below shows that entering does not move the
    // view.
    const Vec2 before = clouded->getPanZoomLayer()->getPosition();
    runScene(clouded);
    EXPECT_FLOAT_EQ(clouded->getPanZoomLayer()->getScaleX(), 0.7f);
    EXPECT_EQ(clouded->getPanZoomLayer()->getPosition(), before);
}

TEST_F(BQMapSceneViewGLTest, AFirstWinOfALevelWithoutANextFlagCentresOnItsOwn)
{
    Campaign* campaign = Campaign::getInstance();
    campaign->setLevelStatus(19, Campaign::kCompleted);
    // Level 20 has the last flag in the settings, so there is no next one to form a midpoint with,
    // and the view goes to (1400, 900).
    campaign->setLevelStatus(20, Campaign::kFirstWin);
    BQMapScene* map = BQMapScene::create(false);
    runScene(map);
    expectNear(onScreen(map, flagPoint(20)), kCentre, "flag 20, no flag 21");
}

TEST_F(BQMapSceneViewGLTest, LevelsWaitingFromTheTitleTakeTheViewToTheirRegionThenTouchAndInterfaceComeBack)
{
    Campaign* campaign = Campaign::getInstance();
    // Level 0 won and seen: no flag of its own drops in and gives touch back.
    campaign->setLevelStatus(0, Campaign::kCompleted);
    campaign->setLevelStars(0, 3);
    // Two levels wait. The view must follow the first: 12 belongs to "zidadez", 20 to "hielo".
    campaign->setLevelStatus(12, Campaign::kPending);
    campaign->setLevelStatus(20, Campaign::kPending);
    BQMapScene* map = BQMapScene::create(true);
    runScene(map);
    EXPECT_FLOAT_EQ(map->getPanZoomLayer()->getScaleX(), kRegionZoom);
    // "zidadez" at 0.85: (1512 - 1500, 1202 - 900), x kept inside the map.
    expectNear(map->getPanZoomLayer()->getPosition(), Vec2(1024.0f - 1000.5f * kRegionZoom, 302.0f), "zidadez");
    ASSERT_NE(map->getTouchCover(), nullptr);
    // Still before the interface's 1 s; the next step brings the time to 1.05 s, just past it.
    bqtest::stepSeconds(0.95f);
    EXPECT_FALSE(map->getUILayer()->isHudShown());
    EXPECT_NE(map->getTouchCover(), nullptr);
    bqtest::stepSeconds(0.1f);
    EXPECT_TRUE(map->getUILayer()->isHudShown()) << "the interface slides in after 1 s";
    // 1.45 s in all: the interface is back but touch is still covered, so the two return
    // separately.
    bqtest::stepSeconds(0.4f);
    EXPECT_NE(map->getTouchCover(), nullptr);
    // 1.55 s in all, past the 1.5 s after which the cover goes.
    bqtest::stepSeconds(0.1f);
    EXPECT_EQ(map->getTouchCover(), nullptr) << "touch back 1.5 s after the start";
}

TEST_F(BQMapSceneViewGLTest, LevelsWaitingBackFromALevelCentreOnTheFirstOnesFlag)
{
    Campaign* campaign = Campaign::getInstance();
    campaign->setLevelStatus(12, Campaign::kPending);
    campaign->setLevelStatus(20, Campaign::kPending);
    BQMapScene* map = BQMapScene::create(false);
    runScene(map);
    EXPECT_FLOAT_EQ(map->getPanZoomLayer()->getScaleX(), 1.0f);
    // Level 12's flag is at (1080, 740). The view uses the flag itself at zoom 1 here, not the
    // region that a start from the title would show.
    expectNear(onScreen(map, flagPoint(12)), kCentre, "flag 12");
    // Without the clouds there is no wait: the interface is shown as soon as the scene runs.
    EXPECT_TRUE(map->getUILayer()->isHudShown());
}

// A dummy flag (the levels to come) waits before a real level in the campaign's order: the view goes to the real
// one, and to the dummy only when no real level waits.
TEST_F(BQMapSceneViewGLTest, LevelsWaitingCentreOnTheFirstRealOneBeforeADummy)
{
    // The settings are rewritten before the campaign instance is destroyed and made anew, since
    // the old instance would still hold level 12 as a real level.
    writeSettings(zoomAreas(), {}, {12});
    // The campaign reads its flags again.
    Campaign::destroyInstance();
    Campaign* campaign = Campaign::getInstance();
    campaign->setFirstPlay(false);
    campaign->setLevelStatus(12, Campaign::kPending);
    campaign->setLevelStatus(14, Campaign::kPending);
    BQMapScene* map = BQMapScene::create(false);
    runScene(map);
    expectNear(onScreen(map, flagPoint(14)), kCentre, "flag 14, past the dummy 12");

    // Locking level 14 leaves the dummy as the only level waiting, so the view falls back to it.
    campaign->setLevelStatus(14, Campaign::kInactive);
    BQMapScene* again = BQMapScene::create(false);
    runScene(again);
    expectNear(onScreen(again, flagPoint(12)), kCentre, "the dummy, with nothing else waiting");
}

TEST_F(BQMapSceneViewGLTest, AFirstPlayCentresOnTheFirstFlag)
{
    Campaign::getInstance()->setFirstPlay(true);
    Campaign::getInstance()->setLevelStatus(0, Campaign::kPending);
    BQMapScene* map = BQMapScene::create(false);
    runScene(map);
    EXPECT_FLOAT_EQ(map->getPanZoomLayer()->getScaleX(), 1.0f);
    // Flag 0 is at (600, 500), far enough from the edges to reach the middle of the screen.
    expectNear(onScreen(map, flagPoint(0)), kCentre, "flag 0");
}

TEST_F(BQMapSceneViewGLTest, WithoutTheRegionOrTheZoomTheViewStaysAndTheLackIsLogged)
{
    ValueMap withoutZoom = zoomAreas();
    withoutZoom.erase("zoom");
    ValueMap withoutRegion = zoomAreas();
    withoutRegion.erase("zidadez");
    // Three lacks in turn: no "zoom_areas" at all, areas without the zoom, and areas without the
    // region of level 12. All must give the same message and leave the view alone.
    for (const ValueMap& areas : {ValueMap(), withoutZoom, withoutRegion}) {
        writeSettings(areas);
        Campaign::destroyInstance();
        Campaign::getInstance()->setFirstPlay(false);
        Campaign::getInstance()->setLevelStatus(12, Campaign::kPending);
        // Covers both creation and entry, so the message is found whichever of the two logs it.
        bqtest::CaptureStdout out;
        BQMapScene* map = BQMapScene::create(true);
        const Vec2 before = map->getPanZoomLayer()->getPosition();
        runScene(map);
        const std::string log = out.finish();
        // 0.7 is the zoom the scene was created with; a move to the region would have made it
        // 0.85.
        EXPECT_FLOAT_EQ(map->getPanZoomLayer()->getScaleX(), 0.7f) << log;
        EXPECT_EQ(map->getPanZoomLayer()->getPosition(), before);
        EXPECT_NE(log.find("ERROR: BQMapScene: \"zoom_areas\" lacks the region \"zidadez\" or the \"zoom\""),
                  std::string::npos)
            << log;
        // The touch and the interface come back as usual.
        bqtest::stepSeconds(1.6f);
        EXPECT_EQ(map->getTouchCover(), nullptr);
    }
}

TEST_F(BQMapSceneViewGLTest, AFirstFlagWithoutItsPlaceCentresOnTheMapsMiddleAndIsLogged)
{
    writeSettings(zoomAreas(), {0});
    Campaign::destroyInstance();
    Campaign::getInstance()->setFirstPlay(false);
    // Levels 0 and 1 are completed and already seen, and first play is off, so there is no new win
    // and no waiting level set here to draw the view elsewhere. It turns to flag 0, which has no
    // place.
    Campaign::getInstance()->setLevelStatus(0, Campaign::kCompleted);
    Campaign::getInstance()->setLevelStars(0, 3);
    Campaign::getInstance()->setLevelStatus(1, Campaign::kCompleted);
    Campaign::getInstance()->setLevelStars(1, 3);
    bqtest::CaptureStdout out;
    BQMapScene* map = BQMapScene::create(false);
    runScene(map);
    const std::string log = out.finish();
    EXPECT_NE(log.find("ERROR: BQMapScene: level 0's flag has no \"position\""), std::string::npos) << log;
    EXPECT_FLOAT_EQ(map->getPanZoomLayer()->getScaleX(), 1.0f);
    // Half of the map's 2001 x 1637. The view centres there at zoom 1, rather than on the origin
    // in the map's corner.
    expectNear(onScreen(map, Vec2(1000.5f, 818.5f)), kCentre, "the map's middle");
}

} // namespace
