// The map's decorations: the animation each chooses from its settings (by a level's status, a cooldown loop with
// random pauses, a loop from a random frame, a plain loop), what they do with settings that do not fit, and the
// map scene placing one per entry of its "decos".
#include "game/map/BQMapDeco.h"

#include "engine/scene/SpriteFrameCache.h"
#include "game/app/BQUtils.h"
#include "game/progress/BQGameCampaign.h"
#include "tests/game/map/MapGLTest.h"
#include "tests/game/progress/ProgressTestData.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using Campaign = BQGameCampaign;

// A decoration kind "deco" with the animations "idle" (2 frames), "lit" (2), "act" (3) and "long" (8), each frame
// 1/30 s; level 5 is a level of the campaign.
class BQMapDecoGLTest : public bqtest::MapGLTest {
protected:
    // The order matters: the sheet's frames are in the cache before "deco.plist", whose sequences
    // name them, is loaded, and the settings with levels 0 and 5 are written before a test asks
    // the campaign for a status.
    void SetUp() override
    {
        bqtest::MapGLTest::SetUp();
        std::vector<bqtest::SheetFrame> frames;
        const std::pair<const char*, int> kinds[] = {{"idle", 2}, {"lit", 2}, {"act", 3}, {"long", 8}};
        for (const auto& [name, count] : kinds) {
            for (int frame = 1; frame <= count; ++frame) {
                // The fixed "_000" makes four-digit names, up to "long_0008.png" here, so it suits
                // counts of at most 9.
                frames.push_back({std::string(name) + "_000" + std::to_string(frame) + ".png", 20, 20});
            }
        }
        writeSheet("decos.plist", "decos.png", frames);
        engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("decos.plist");
        ValueMap animations;
        // The keys carry the prefix, as in "deco_act", while the tests' settings name the
        // animation alone, as in "act".
        for (const auto& [name, count] : kinds) animations[std::string("deco_") + name] = Value(bqtest::frameSequence(name, 1, count));
        writeAssetPlist("deco.plist", {{"animations", Value(animations)}});
        BQUtils::loadAnimationFile("deco.plist");
        const ValueVector flags{bqtest::flag(0), bqtest::flag(5)};
        writeAssetPlist("metagame_settings.plist", {{"map", Value(ValueMap{{"flags", Value(flags)}})}});
        bqtest::runStage();
    }

    // A decoration of the kind with the extra settings, added to the running scene.
    static BQMapDeco* deco(ValueMap settings)
    {
        // The map is taken by value, so the caller's settings stay as they were and can serve a
        // second decoration. A "type" or "animations" given by the caller is overwritten.
        settings["type"] = Value("deco");
        settings["animations"] = Value(ValueMap{{"animations_file", Value("deco.plist")}});
        BQMapDeco* made = BQMapDeco::create(settings, engine::Vec2(100, 100));
        // A null result is passed on rather than added, so that a test can assert on it.
        if (made != nullptr) bqtest::runStage()->addChild(made);
        return made;
    }
    static engine::SpriteFrame* frame(const std::string& name)
    {
        return engine::SpriteFrameCache::getInstance()->getSpriteFrameByName(name);
    }
    // Compares the frame object itself with the cache's entry for the name, not the pictures.
    static bool shows(BQMapDeco* deco, const std::string& name) { return deco->getSpriteFrame() == frame(name); }
    // Adds to the given settings a status animation that lists status 3 alone. Which other
    // statuses count as a match is left to the decoration, and the first test spells that out.
    static ValueMap levelStatus(ValueMap extra = {})
    {
        extra["level_status_anim"] = Value(ValueMap{{"level_index", Value(5)}, {"level_status", bqtest::ints({3})},
                                                    {"animation", Value("lit")}});
        return extra;
    }
    // The times (s) at which the decoration showed the first frame of "act" after another one, over the seconds.
    static std::vector<float> actStarts(BQMapDeco* deco, float seconds)
    {
        std::vector<float> starts;
        // Starting from the frame already shown means that an "act" under way at the call is not
        // counted as a start; the first one counted is its next return to the first frame.
        engine::SpriteFrame* previous = deco->getSpriteFrame();
        // Steps of 1 ms fix the precision of the times: a start is recorded up to one step late,
        // which is why the tests allow 2 or 3 ms on a gap.
        for (int ms = 1; ms <= static_cast<int>(seconds * 1000); ++ms) {
            bqtest::stepSeconds(0.001f);
            engine::SpriteFrame* now = deco->getSpriteFrame();
            if (now != previous && now == frame("act_0001.png")) starts.push_back(ms / 1000.0f);
            previous = now;
        }
        return starts;
    }
};

TEST_F(BQMapDecoGLTest, ALevelStatusDecorationLoopsItsAnimationForACompletedLevelAndItsPlainLoopOtherwise)
{
    for (int status = 0; status <= 7; ++status) {
        SCOPED_TRACE(status);
        Campaign::getInstance()->setLevelStatus(5, status);
        // The settings list status 3 only, yet 5, 6 and 7 must match it too, while 4 plays the
        // plain loop just as 0, 1 and 2 do.
        const bool completed = status == 3 || status == 5 || status == 6 || status == 7;
        BQMapDeco* plain = deco(levelStatus());
        BQMapDeco* named = deco(levelStatus({{"animation_name", Value("act")}}));
        ASSERT_NE(plain, nullptr);
        ASSERT_NE(named, nullptr);
        EXPECT_TRUE(shows(plain, completed ? "lit_0001.png" : "idle_0001.png"));
        EXPECT_TRUE(shows(named, completed ? "lit_0001.png" : "act_0001.png"));
        // A frame lasts 0.033 s, so 0.05 s falls within the second one, which ends at 0.067 s.
        bqtest::stepSeconds(0.05f);
        EXPECT_TRUE(shows(plain, completed ? "lit_0002.png" : "idle_0002.png")) << "looping";
        // At 0.09 s in all the first round of 0.067 s is over and the second is 0.023 s old, back
        // on the first frame.
        bqtest::stepSeconds(0.04f);
        EXPECT_TRUE(shows(plain, completed ? "lit_0001.png" : "idle_0001.png")) << "again";
        EXPECT_EQ(bqtest::runningActions(plain), 1);
    }
}

TEST_F(BQMapDecoGLTest, ACooldownLoopPlaysBackToBackWithoutPausesAndWithinItsBoundsWithThem)
{
    // "cooldown" alone: "act" (0.1 s) again and again.
    BQMapDeco* busy = deco({{"cooldown", Value(true)}, {"animation_name", Value("act")}});
    ASSERT_NE(busy, nullptr);
    EXPECT_TRUE(busy->hasCooldown());
    const std::vector<float> back = actStarts(busy, 1.05f);
    // Ten rounds of 0.1 s fit in 1.05 s. The bound of nine leaves room for a last one that falls
    // just outside.
    ASSERT_GE(back.size(), 9u);
    for (size_t i = 1; i < back.size(); ++i) EXPECT_NEAR(back[i] - back[i - 1], 0.1f, 0.003f);

    // Pauses of 2 to 6 s, the bounds given either way round: each start 2.1 to 6.1 s after the one before, and
    // not always the same.
    for (const auto& [low, high] : {std::pair<float, float>{2.0f, 6.0f}, std::pair<float, float>{6.0f, 2.0f}}) {
        SCOPED_TRACE(low);
        BQMapDeco* resting =
            deco({{"cooldown_min", Value(low)}, {"cooldown_max", Value(high)}, {"animation_name", Value("act")}});
        ASSERT_TRUE(resting->hasCooldown());
        // Even if each gap were the longest, 6.1 s, 50 s would hold eight starts, so asking for
        // six leaves a margin.
        const std::vector<float> starts = actStarts(resting, 50.0f);
        ASSERT_GE(starts.size(), 6u);
        // The pause comes before the first play: no start is seen sooner than the lower bound.
        EXPECT_GE(starts[0], 2.0f);
        std::set<int> gaps;
        for (size_t i = 1; i < starts.size(); ++i) {
            const float gap = starts[i] - starts[i - 1];
            // A gap is the 0.1 s of "act" plus the pause, hence 2.1 to 6.1 s for pauses of 2 to 6
            // s.
            EXPECT_GE(gap, 2.1f - 0.002f);
            EXPECT_LT(gap, 6.1f + 0.002f);
            // Gaps are sorted into tenths of a second, so 3.47 s counts as 34.
            gaps.insert(static_cast<int>(gap * 10));
        }
        // One pause drawn once and repeated could still fall into two neighbouring tenths through
        // the 1 ms steps, for example 3.499 and 3.500 s. Three different values prove new draws.
        EXPECT_GT(gaps.size(), 2u) << "a new pause each time";
        resting->removeFromParent();
    }
    EXPECT_FALSE(deco({{"cooldown_min", Value(2.0f)}})->hasCooldown()) << "one bound alone";
}

TEST_F(BQMapDecoGLTest, ALevelStatusMatchOnACooldownDecorationPlaysItsCooldownAnimation)
{
    Campaign::getInstance()->setLevelStatus(5, Campaign::kCompleted);
    // The level's status matches and would choose "lit" on a decoration without a cooldown. Here
    // the cooldown takes precedence, with the animation from "animation_name".
    BQMapDeco* match = deco(levelStatus({{"cooldown", Value(true)}, {"animation_name", Value("act")}}));
    std::set<engine::SpriteFrame*> seen;
    // Three rounds of "act" fit in 300 ms, so each of its frames is seen, and a single step
    // showing "lit" or "idle" would add a fourth frame to the set.
    for (int ms = 0; ms < 300; ++ms) {
        bqtest::stepSeconds(0.001f);
        seen.insert(match->getSpriteFrame());
    }
    EXPECT_EQ(seen, (std::set<engine::SpriteFrame*>{frame("act_0001.png"), frame("act_0002.png"), frame("act_0003.png")}));
}

TEST_F(BQMapDecoGLTest, TwoShiftedDecorationsStartOnDifferentFramesAndAPlainOneOnItsFirst)
{
    // The eight frames of "long" give the shift room. The two must differ on each run, which two
    // independent draws would miss about one time in eight.
    BQMapDeco* first = deco({{"animation_name", Value("long")}, {"randomly_shifted_animation", Value(true)}});
    BQMapDeco* second = deco({{"animation_name", Value("long")}, {"randomly_shifted_animation", Value(true)}});
    BQMapDeco* plain = deco({{"animation_name", Value("long")}});
    // One step of 1 ms lets the loops begin but is far shorter than a frame's 33 ms, so each
    // decoration still shows the frame it started on.
    bqtest::stepSeconds(0.001f);
    EXPECT_NE(first->getSpriteFrame(), second->getSpriteFrame());
    EXPECT_TRUE(shows(plain, "long_0001.png"));
    EXPECT_EQ(bqtest::runningActions(first), 1);
}

TEST_F(BQMapDecoGLTest, RotationAndMirrorComeFromTheSettings)
{
    BQMapDeco* turned = deco({{"rotation", Value(30.0f)}, {"flip_x", Value(true)}});
    EXPECT_FLOAT_EQ(turned->getRotation(), 30.0f);
    EXPECT_TRUE(turned->isFlippedX());
    EXPECT_EQ(turned->getName(), "deco") << "found by its type";
    BQMapDeco* plain = deco({});
    EXPECT_FLOAT_EQ(plain->getRotation(), 0.0f);
    EXPECT_FALSE(plain->isFlippedX());
}

TEST_F(BQMapDecoGLTest, SettingsThatDoNotFitFallBackToWhatCanPlayAndNeverHang)
{
    // With level 5 completed the status condition itself holds, so a fallback below comes from the
    // settings and not from the level.
    Campaign::getInstance()->setLevelStatus(5, Campaign::kCompleted);
    ValueMap noStatuses = levelStatus();
    noStatuses["level_status_anim"] = Value(ValueMap{{"level_index", Value(5)}, {"animation", Value("lit")}});
    ValueMap missingLit = levelStatus();
    missingLit["level_status_anim"] = Value(ValueMap{{"level_index", Value(5)}, {"level_status", bqtest::ints({3})},
                                                     {"animation", Value("gone")}});
    // Copied from the case before, so the status animation and the plain one are both absent from
    // "deco.plist".
    ValueMap bothMissing = missingLit;
    bothMissing["animation_name"] = Value("gone");
    struct Case {
        const char* what;
        ValueMap settings;
        // Looping its plain "idle"; else showing none of its frames, as it was made.
        bool idle;
        // One action is the running loop; zero means that nothing was started.
        int actions;
    };
    const std::vector<Case> cases = {
        {"a status map without statuses", noStatuses, true, 1},
        {"a status animation it lacks", missingLit, true, 1},
        {"neither animation", bothMissing, false, 0},
        {"a cooldown of an animation it lacks", {{"cooldown", Value(true)}, {"animation_name", Value("gone")}}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The capture begins before the decoration is made, so that errors logged during its
        // creation are caught as well as those from the steps.
        bqtest::CaptureStdout out;
        BQMapDeco* odd = deco(c.settings);
        ASSERT_NE(odd, nullptr);
        // A loop that called itself within the frame would never come back from these steps.
        bqtest::stepSeconds(0.2f);
        EXPECT_EQ(bqtest::runningActions(odd), c.actions);
        // Either frame will do: 0.2 s is exactly three rounds of "idle", and rounding decides on
        // which side of the change the loop stands.
        const bool idle = shows(odd, "idle_0001.png") || shows(odd, "idle_0002.png");
        EXPECT_EQ(idle, c.idle);
        EXPECT_FALSE(shows(odd, "act_0001.png") || shows(odd, "lit_0001.png"));
        const std::string log = out.finish();
        // Each case must report its fault, including the two that recover by playing "idle".
        EXPECT_NE(log.find("ERROR: BQMapDeco"), std::string::npos) << log;
    }
}

TEST_F(BQMapDecoGLTest, TheMapPlacesOneDecorationPerEntryOnItsMapByName)
{
    // Both kinds share "deco.plist" although neither is called "deco": the type names the object
    // on the map, and the file provides the animations.
    const ValueVector decos{
        Value(ValueMap{{"type", Value("mill")}, {"position", bqtest::point(300, 200)},
                       {"animations", Value(ValueMap{{"animations_file", Value("deco.plist")}})}}),
        Value(ValueMap{{"type", Value("smoke")}, {"position", bqtest::point(500, 250)},
                       {"animations", Value(ValueMap{{"animations_file", Value("deco.plist")}})},
                       {"randomly_shifted_animation", Value(true)}})};
    // Replaces the settings from SetUp, and so has to come before the scene is created.
    writeAssetPlist("metagame_settings.plist",
                    {{"map", Value(ValueMap{{"flags", Value(ValueVector{bqtest::flag(0)})}, {"decos", Value(decos)}})}});
    BQMapScene* map = BQMapScene::create(false);
    runScene(map);
    // The cast gives null for a missing object and for one of another class alike, so the
    // assertions below cover both.
    auto* mill = dynamic_cast<BQMapDeco*>(map->getMapObjectByName("mill"));
    auto* smoke = dynamic_cast<BQMapDeco*>(map->getMapObjectByName("smoke"));
    ASSERT_NE(mill, nullptr);
    ASSERT_NE(smoke, nullptr);
    // As a child of the map node the decoration moves and scales with the map.
    EXPECT_EQ(mill->getParent(), map->getMapNode());
    EXPECT_EQ(mill->getPosition(), engine::Vec2(300, 200));
    EXPECT_EQ(smoke->getPosition(), engine::Vec2(500, 250));
    EXPECT_EQ(bqtest::runningActions(mill), 1);
}

} // namespace
