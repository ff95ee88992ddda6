// The map's roads on a running map: the dot-by-dot drawing that opens a level (its timing by section, the
// decorations it wakes, what it skips), and the roads of completed levels drawn whole at rest.
#include "game/map/BQUIMapRoad.h"

#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrameCache.h"
#include "game/app/BQUtils.h"
#include "game/map/BQMapDeco.h"
#include "game/map/BQMapFlagsLayer.h"
#include "game/progress/BQGameCampaign.h"
#include "tests/game/map/MapGLTest.h"
#include "tests/game/progress/ProgressTestData.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using bqtest::ints;
using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using Campaign = BQGameCampaign;

// Points lie 20 apart on a level line, so a dot's x tells its index: point 2 is at 140 and point
// 11 at 320.
Value points(int count)
{
    ValueVector list;
    for (int i = 0; i < count; ++i) list.emplace_back(ValueMap{{"position", bqtest::point(100 + 20 * i, 300)}});
    return Value(list);
}

// Both indices are inclusive: 0 to 2 means three dots. The wake list is left out when empty, so
// that such a section has no "trigger_deco_anim" key at all.
ValueMap section(float delay, int first, int last, ValueVector wake = {})
{
    ValueMap entry{{"delay", Value(delay)}, {"startPointIndex", Value(first)}, {"endPointIndex", Value(last)}};
    if (!wake.empty()) entry["trigger_deco_anim"] = Value(wake);
    return entry;
}

// The object is the name the map finds the decoration by. The animation is the short name: "lower"
// on the bridge plays "bridge_lower" from its file.
Value wakeEntry(const char* object, const char* animation)
{
    return Value(ValueMap{{"object", Value(object)}, {"animation", Value(animation)}});
}

// Levels 0 and 1 on the map, the dot animations in the cache and a bridge decoration whose "lower" takes four
// frames; the road under test is road 0 of the map's list.
class BQUIMapRoadGLTest : public bqtest::MapGLTest {
protected:
    void SetUp() override
    {
        bqtest::MapGLTest::SetUp();
        std::vector<bqtest::SheetFrame> frames;
        for (int frame = 1; frame <= 4; ++frame) {
            frames.push_back({"dotRun_000" + std::to_string(frame) + ".png", 10, 10});
            frames.push_back({"bridge_000" + std::to_string(frame) + ".png", 30, 20});
        }
        frames.push_back({"dotIdle_0001.png", 10, 10});
        frames.push_back({"dotIdle_0002.png", 10, 10});
        writeSheet("roads.plist", "roads.png", frames);
        engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("roads.plist");
        // The idle loop and the run use frames of different names, so shows() can tell a dot at
        // rest from one that was just drawn.
        writeAssetPlist("dots.plist", {{"animations", Value(ValueMap{{"mapDot_idle", Value(bqtest::frameSequence("dotIdle", 1, 2))},
                                                                      {"mapDot_run", Value(bqtest::frameSequence("dotRun", 1, 4))}})}});
        writeAssetPlist("bridge.plist", {{"animations", Value(ValueMap{{"bridge_idle", Value(bqtest::frameSequence("bridge", 1, 1))},
                                                                        {"bridge_lower", Value(bqtest::frameSequence("bridge", 1, 4))}})}});
        BQUtils::loadAnimationFile("dots.plist");
        BQUtils::loadAnimationFile("bridge.plist");
    }

    // The map's settings with the roads; level 0 completed unlocks road 0.
    void writeMap(const ValueVector& roads, int levelZeroStatus = Campaign::kInactive)
    {
        const ValueVector flags{bqtest::flag(0, {{"unlock_level", ints({1})}, {"unlock_road", ints({0})},
                                                 {"position", bqtest::point(80, 300)}}),
                                bqtest::flag(1, {{"position", bqtest::point(400, 300)}})};
        const ValueVector decos{Value(ValueMap{{"type", Value("bridge")},
                                               {"position", bqtest::point(200, 350)},
                                               {"animations", Value(ValueMap{{"animations_file", Value("bridge.plist")}})}})};
        writeAssetPlist("metagame_settings.plist",
                        {{"map", Value(ValueMap{{"flags", Value(flags)}, {"roads", Value(roads)}, {"decos", Value(decos)}})}});
        // The default leaves the campaign untouched. Any other status is stored here, before the
        // map is created, because the map decides from it which roads to draw.
        if (levelZeroStatus != Campaign::kInactive) Campaign::getInstance()->setLevelStatus(0, levelZeroStatus);
    }

    // The map running with level 0 new, and road 0 started towards level 1.
    BQUIMapRoad* startRoad(const ValueMap& road)
    {
        // The settings have to be on disk before the map is created from them. unlockMapRoad()
        // then takes the road's index and the level that the road opens.
        writeMap({Value(road)});
        _map = BQMapScene::create(false);
        runScene(_map);
        _map->getFlagsLayer()->unlockMapRoad(0, 1);
        // Null when no road was started, so callers assert on the result before they use it.
        return roads().empty() ? nullptr : roads().back();
    }

    std::vector<BQUIMapRoad*> roads() const
    {
        std::vector<BQUIMapRoad*> found;
        // The layer holds flags as well as roads, so the cast picks out the roads and keeps the
        // order of the children.
        for (engine::Node* child : _map->getFlagsLayer()->getChildren()) {
            if (auto* road = dynamic_cast<BQUIMapRoad*>(child)) found.push_back(road);
        }
        return found;
    }
    // Level 1 opened: new, or already pending once its flag came down.
    static bool unlocked() { return Campaign::getInstance()->getLevelStatus(1) != Campaign::kInactive; }
    int played(const std::string& sound) const
    {
        return static_cast<int>(std::count(sounds->played.begin(), sounds->played.end(), sound));
    }
    static bool shows(engine::Sprite* sprite, const char* frame)
    {
        // Compares pointers, not pictures: it relies on the cache returning the same frame object
        // for a name as the animation uses.
        return sprite->getSpriteFrame() == engine::SpriteFrameCache::getInstance()->getSpriteFrameByName(frame);
    }

    BQMapScene* _map = nullptr;
};

TEST_F(BQUIMapRoadGLTest, ASectionOfDelayOneDrawsADotEveryThirdOfASecondAndOpensTheLevelRightAfterTheLast)
{
    BQUIMapRoad* road = startRoad({{"points", points(5)}, {"sections", Value(ValueVector{Value(section(1.0f, 0, 2))})}});
    ASSERT_NE(road, nullptr);
    // The delay of 1.0 s is followed by 0.3 s before each dot, the first one included: 1.0 + 0.3 =
    // 1.3, then 1.6 and 1.9.
    const float dots[] = {1.3f, 1.6f, 1.9f};
    float now = 0.0f;
    // Level 0's new flag sounded "map_dots" too, as it dropped in.
    int before = 0;
    for (int i = 0; i < 3; ++i) {
        // Stops 5 ms before the dot is due, and the next step ends 5 ms after it, so each dot is
        // pinned to a window of 10 ms. From one dot to the next that is a step of 0.29 s, then
        // 0.01 s.
        bqtest::stepSeconds(dots[i] - 0.005f - now);
        // Taken just before the first dot, when the flag's own sound has been played, so that only
        // the dots count from here on.
        if (i == 0) before = played("map_dots");
        EXPECT_EQ(road->getChildrenCount(), i) << "before " << dots[i] << " s";
        EXPECT_FALSE(unlocked());
        bqtest::stepSeconds(0.01f);
        now = dots[i] + 0.005f;
        ASSERT_EQ(road->getChildrenCount(), i + 1) << "at " << dots[i] << " s";
        EXPECT_EQ(played("map_dots"), before + i + 1);
    }
    // The dot at its point, running "mapDot_run" once and kept on its last frame.
    auto* last = dynamic_cast<engine::Sprite*>(road->getChildren().back());
    ASSERT_NE(last, nullptr);
    // The third dot stands on point 2: 100 + 20 * 2 = 140.
    EXPECT_EQ(last->getPosition(), engine::Vec2(140, 300));
    EXPECT_TRUE(unlocked()) << "with the third dot";
    EXPECT_EQ(Campaign::getInstance()->getLevelStatus(1), Campaign::kNew);
    // Long enough for the four frames of the run to end. No action may be left then, which tells
    // this dot from the looping ones of a road at rest.
    bqtest::stepSeconds(0.5f);
    EXPECT_TRUE(shows(last, "dotRun_0004.png"));
    EXPECT_EQ(bqtest::runningActions(last), 0);
}

TEST_F(BQUIMapRoadGLTest, OddSectionsDrawWhatTheyCanAndTheLevelAlwaysOpens)
{
    struct Case {
        const char* what;
        ValueVector sections;
        int dots;
        float opensBy;
        bool logged;
    };
    // The key is removed, not set to 0: a delay of 0 would be a valid section, a missing one is
    // logged and the section skipped.
    ValueMap noDelay = section(0.0f, 0, 1);
    noDelay.erase("delay");
    // The times add up from the delay, 0.3 s for each dot drawn and 0.33 s for a wake entry.
    // Points 3 to 6 of a list of five give two dots, 0.2 + 0.3 + 0.3 = 0.8 s, as the missing
    // points take no time. The unknown decoration still costs its wait: 0.2 + 0.3 + 0.33 = 0.83 s.
    const std::vector<Case> cases = {
        {"start equals end", {Value(section(0.5f, 3, 3))}, 1, 0.8f, false},
        {"end below start", {Value(section(0.5f, 3, 1))}, 0, 0.5f, false},
        {"no sections", {}, 0, 0.0f, false},
        {"a point past the list", {Value(section(0.2f, 3, 6))}, 2, 0.8f, true},
        {"a section without its delay", {Value(noDelay), Value(section(0.2f, 0, 0))}, 1, 0.5f, true},
        {"a decoration that is not on the map", {Value(section(0.2f, 0, 0, {wakeEntry("nothing", "lower")}))}, 1,
         0.83f, true},
    };
    // No roads in the settings: each case builds its own, and the one map serves them all.
    writeMap({});
    _map = BQMapScene::create(false);
    runScene(_map);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The case before has opened level 1, so it is closed again, or unlocked() would be true
        // from the start.
        Campaign::getInstance()->setLevelStatus(1, Campaign::kInactive);
        bqtest::CaptureStdout out;
        // As the flags layer opens a road.
        BQUIMapRoad* road = BQUIMapRoad::create({{"points", points(5)}, {"sections", Value(c.sections)}});
        ASSERT_NE(road, nullptr);
        road->drawRoadWithAnimationAndUnlockLevel(1);
        _map->getFlagsLayer()->addChild(road);
        if (c.opensBy > 0.0f) {
            // The level has to open within 10 ms on either side of the expected time. A road
            // without sections opens at once, so it has no moment before to check.
            bqtest::stepSeconds(c.opensBy - 0.01f);
            EXPECT_FALSE(unlocked()) << "before " << c.opensBy << " s";
        }
        // The sequence's first step runs with the next frame.
        bqtest::stepSeconds(0.02f);
        EXPECT_TRUE(unlocked()) << "by " << c.opensBy << " s";
        // Waits past the opening, so that a dot drawn too late or too many would show in the
        // count.
        bqtest::stepSeconds(0.5f);
        EXPECT_EQ(road->getChildrenCount(), c.dots);
        const std::string log = out.finish();
        // Tests both ways: the faulty settings must be logged, and the merely empty or reversed
        // ones must not.
        EXPECT_EQ(log.find("ERROR: BQUIMapRoad") != std::string::npos, c.logged) << log;
    }
}

TEST_F(BQUIMapRoadGLTest, SectionsRunInOrderAndADecorationWakesAThirdOfASecondAfterItsSectionsLastDot)
{
    // Dots at 0.8 and 1.1 s, the bridge at 1.43 s, then 0.4 s of delay: dots at 2.13 and 2.43 s, the level then.
    BQUIMapRoad* road = startRoad(
        {{"points", points(4)},
         {"sections", Value(ValueVector{Value(section(0.5f, 0, 1, {wakeEntry("bridge", "lower")})),
                                        Value(section(0.4f, 2, 3))})}});
    ASSERT_NE(road, nullptr);
    BQGameObject* bridge = _map->getMapObjectByName("bridge");
    ASSERT_NE(dynamic_cast<BQMapDeco*>(bridge), nullptr);
    // The clock is at 1.42 s, 10 ms before the bridge is due, and at 1.44 s after the next check's
    // step.
    bqtest::stepSeconds(1.42f);
    EXPECT_EQ(road->getChildrenCount(), 2);
    EXPECT_TRUE(shows(bridge, "bridge_0001.png")) << "still idle";
    EXPECT_EQ(bqtest::runningActions(bridge), 1) << "its idle loop";
    bqtest::stepSeconds(0.02f);
    EXPECT_EQ(road->getChildrenCount(), 2) << "the next section waits for its delay";
    // "lower" plays once from frame 0 and leaves the bridge on its last frame.
    bqtest::stepSeconds(0.3f);
    EXPECT_TRUE(shows(bridge, "bridge_0004.png"));
    EXPECT_EQ(bqtest::runningActions(bridge), 0);
    // The clock stood at 1.42 + 0.02 + 0.3 = 1.74 s, so this brings it to 2.12 s, just before the
    // third dot. The steps after it reach 2.14, 2.42 and 2.44 s, around the third and the fourth
    // dot.
    bqtest::stepSeconds(2.12f - 1.74f);
    EXPECT_EQ(road->getChildrenCount(), 2);
    bqtest::stepSeconds(0.02f);
    EXPECT_EQ(road->getChildrenCount(), 3);
    bqtest::stepSeconds(0.28f);
    EXPECT_FALSE(unlocked());
    bqtest::stepSeconds(0.02f);
    EXPECT_EQ(road->getChildrenCount(), 4);
    EXPECT_TRUE(unlocked());
}

TEST_F(BQUIMapRoadGLTest, ASeenCompletedLevelsRoadsAreDrawnWholeAtRestAndAJustWonLevelsAreNot)
{
    // Drawn dot by dot, this road would take 1.0 + 12 * 0.3 = 4.6 s. The loop below lets no such
    // time pass, so twelve dots there can only come from drawing it whole.
    writeMap({Value(ValueMap{{"points", points(12)}, {"sections", Value(ValueVector{Value(section(1.0f, 0, 11))})}})});
    for (int status : {Campaign::kCompleted, Campaign::kMoreStars, Campaign::kHeroicWin, Campaign::kIronWin,
                       Campaign::kFirstWin}) {
        SCOPED_TRACE(status);
        Campaign::getInstance()->setLevelStatus(0, status);
        // Level 1 is still closed after a first win, as the road has yet to open it; with the
        // other statuses it is already open.
        Campaign::getInstance()->setLevelStatus(1, status == Campaign::kFirstWin ? Campaign::kInactive : Campaign::kPending);
        _map = BQMapScene::create(false);
        runScene(_map);
        if (status == Campaign::kFirstWin) {
            // Its flag's completion will draw the road dot by dot.
            EXPECT_TRUE(roads().empty());
            continue;
        }
        ASSERT_EQ(roads().size(), 1u);
        BQUIMapRoad* road = roads().front();
        ASSERT_EQ(road->getChildrenCount(), 12) << "every point at once";
        EXPECT_LT(road->getLocalZOrder(), _map->getFlagsLayer()->getFlag(0)->getLocalZOrder()) << "under the flags";
        EXPECT_EQ(road->getChildren().at(11)->getPosition(), engine::Vec2(320, 300));
    }
    // Covers the maps of all five rounds: a road at rest is drawn without the sound of the dots.
    EXPECT_EQ(played("map_dots"), 0);
    // The last round left level 0 at its first win, which draws no road at rest, so it is set back
    // to completed before a new map is made.
    Campaign::getInstance()->setLevelStatus(0, Campaign::kCompleted);
    _map = BQMapScene::create(false);
    runScene(_map);
    bqtest::stepSeconds(1.0f);
    ASSERT_EQ(roads().size(), 1u);
    for (engine::Node* child : roads().front()->getChildren()) {
        auto* dot = dynamic_cast<engine::Sprite*>(child);
        ASSERT_NE(dot, nullptr);
        // Still one action after a second, so the idle animation repeats. Which of its two frames
        // shows depends on the moment, so either will do.
        EXPECT_EQ(bqtest::runningActions(dot), 1) << "looping";
        EXPECT_TRUE(shows(dot, "dotIdle_0001.png") || shows(dot, "dotIdle_0002.png"));
    }
}

} // namespace
