/*
 * Builds, loads, unloads, clones and looks up frame animations through BQUtils, and checks its
 * action helpers, using real sprite frames under a GL fixture. The fixture writes one sheet and
 * registers its frames before a test runs; the tests then hand entry maps or plist files to the
 * loaders and look for the results by name in the animation cache, or in the skeleton cache for
 * skeletal files. Frames are compared by their rectangle in the sheet, because clones carry copied
 * sprite frames. Error paths show in captured stdout, so a capture has to start before the call
 * whose message it checks.
 */
#include "game/app/BQUtils.h"

#include "engine/foundation/AutoreleasePool.h"
#include "engine/scene/ActionManager.h"
#include "engine/scene/Animate.h"
#include "engine/scene/Animation.h"
#include "engine/scene/AnimationCache.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/DrawNode.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrame.h"
#include "engine/scene/SpriteFrameCache.h"
#include "game/app/BQGameSettings.h"
#include "game/app/BQRandom.h"
#include "game/gameplay/BQExoSkeletonCache.h"
#include "tests/game/support/GameGLTest.h"
#include "tests/support/CaptureStdout.h"

#include <gtest/gtest.h>

#include <cstdio>

using engine::Animation;
using engine::AnimationCache;
using engine::Value;
using engine::ValueMap;
using engine::ValueVector;

namespace {

// The number is padded with zeros to four digits, so ("hero_walk", 7) gives hero_walk_0007.png.
// snprintf cuts a name longer than 127 characters instead of running past the buffer.
std::string frameName(const std::string& prefix, int n)
{
    char name[128];
    std::snprintf(name, sizeof(name), "%s_%04d.png", prefix.c_str(), n);
    return name;
}

// Both indexes are part of the sequence. With both at 0 the entry means the single frame named by
// the prefix itself, without a number or .png, as the "stand" and "door_open" entries show.
Value entry(const char* prefix, int from, int to)
{
    return Value(ValueMap{{"prefix", Value(prefix)}, {"fromIndex", Value(from)}, {"toIndex", Value(to)}});
}

// The frame number counts from 0 within the built animation and is not the number in the
// sprite-frame name. The config map is what later turns up as that frame's user info.
Value soundEvent(int frame, const char* id)
{
    return Value(ValueMap{{"frame", Value(frame)}, {"config", Value(ValueMap{{"id", Value(id)}})}});
}

// The file names are the keys of the map, so a file listed twice ends up as one include.
Value includes(std::initializer_list<const char*> files)
{
    ValueMap map;
    for (const char* file : files) map[file] = Value(true);
    return Value(map);
}

// The sprite-frame names an animation shows, in order, told apart by their place in the sheet (clones
// copy the sprite frames).
std::vector<std::string> frameNames(Animation* animation)
{
    // The list has to cover the names in the sheet written by SetUp; a frame outside it is
    // reported as "?". It may also hold names the sheet lacks, such as P1_0013.png, which the null
    // check below passes over.
    std::vector<std::string> candidates = {"idle", "door"};
    for (const char* prefix : {"hero_walk", "P1", "P2", "P3"}) {
        for (int n = 1; n <= 13; ++n) candidates.push_back(frameName(prefix, n));
    }
    std::vector<std::string> names;
    engine::SpriteFrameCache* cache = engine::SpriteFrameCache::getInstance();
    for (engine::AnimationFrame* frame : animation->getFrames()) {
        std::string found = "?";
        for (const std::string& candidate : candidates) {
            const engine::SpriteFrame* known = cache->getSpriteFrameByName(candidate);
            // There is no break, so the last matching candidate wins. That is harmless while the
            // names in the sheet have rectangles of their own; two names sharing one rectangle
            // could not be told apart.
            if (known != nullptr && known->getRect().equals(frame->getSpriteFrame()->getRect())) found = candidate;
        }
        names.push_back(found);
    }
    return names;
}

// Both ends are included: ("hero_walk", 12, 13) gives two names. A start above the end gives an
// empty list, so the expected values spell out the upward order themselves.
std::vector<std::string> sequence(const std::string& prefix, int from, int to)
{
    std::vector<std::string> names;
    for (int n = from; n <= to; ++n) names.push_back(frameName(prefix, n));
    return names;
}

// Gives the tests a known set of registered sprite frames and a short way into the animation
// cache.
class BQUtilsAnimationGLTest : public bqtest::GameGLTest {
protected:
    void SetUp() override
    {
        bqtest::GameGLTest::SetUp();
        // The frames are all 2 x 2, so their origin in the sheet is what tells them apart. The
        // counts matter to the tests: the walk stops at 13, which leaves 14 and 15 missing, and
        // the layers P1 to P3 have four frames each.
        std::vector<bqtest::SheetFrame> frames = {{"idle", 2, 2}, {"door", 2, 2}};
        for (int n = 1; n <= 13; ++n) frames.push_back({frameName("hero_walk", n), 2, 2});
        for (const char* layer : {"P1", "P2", "P3"}) {
            for (int n = 1; n <= 4; ++n) frames.push_back({frameName(layer, n), 2, 2});
        }
        writeSheet("heroes.plist", "heroes.png", frames);
        // The animation builders find frames by name in this cache, so the sheet must be
        // registered before a test body builds anything.
        engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("heroes.plist");
    }

    // Gives null when no animation has this name, which the tests use to prove that something was
    // not cached or was unloaded.
    static Animation* cached(const std::string& name) { return AnimationCache::getInstance()->getAnimation(name); }
};

// Checks which frames a pair of indexes selects, and the defaults a new sequence gets: 0.033 s per
// frame, one loop, and the last frame left showing.
TEST_F(BQUtilsAnimationGLTest, FrameSequencesCountFromTheFirstIndexUpward)
{
    struct Case {
        int from;
        int to;
        std::vector<std::string> frames;
    };
    // In the middle row the end lies below the start. The distance from 10 to 7 is 3, so four
    // frames are expected, counted upward from 10: 10, 11, 12 and 13. Equal indexes give one
    // frame.
    const std::vector<Case> cases = {
        {1, 12, sequence("hero_walk", 1, 12)},
        {10, 7, sequence("hero_walk", 10, 13)},
        {5, 5, sequence("hero_walk", 5, 5)},
    };
    for (const Case& c : cases) {
        Animation* animation = BQUtils::createFrameSequenceAnimation("hero_walk", c.from, c.to);
        EXPECT_EQ(frameNames(animation), c.frames) << c.from << " to " << c.to;
        EXPECT_FLOAT_EQ(animation->getDelayPerUnit(), 0.033f);
        EXPECT_EQ(animation->getLoops(), 1u);
        EXPECT_FALSE(animation->getRestoreOriginalFrame());
    }
    // Twelve frames of 0.033 s make 0.396 s; the tolerance allows for float rounding in the
    // product.
    EXPECT_NEAR(BQUtils::createFrameSequenceAnimation("hero_walk", 1, 12)->getDuration(), 0.396f, 1e-6);
}

TEST_F(BQUtilsAnimationGLTest, MissingFramesAreLeftOutAndAnAnimationWithoutFramesIsNotCached)
{
    bqtest::CaptureStdout capture;
    // The walk asks for 12 to 15 while the sheet ends at 13, so it loses two frames and is cached
    // with the other two. The ghost finds none of its three frames and must not reach the cache at
    // all.
    BQUtils::loadFrameAnimations({{"walk", entry("hero_walk", 12, 15)}, {"ghost", entry("ghost", 1, 3)}});
    const std::string log = capture.finish();
    // A fatal check, because frameNames on the next line would dereference a null animation.
    ASSERT_NE(cached("walk"), nullptr);
    EXPECT_EQ(frameNames(cached("walk")), sequence("hero_walk", 12, 13));
    EXPECT_EQ(cached("ghost"), nullptr);
    EXPECT_NE(log.find("ERROR: sprite frame hero_walk_0014.png not found"), std::string::npos) << log;
    EXPECT_NE(log.find("ERROR: animation ghost has no frames, not cached"), std::string::npos) << log;
}

TEST_F(BQUtilsAnimationGLTest, EntriesBuildSingleFrameSequenceAndLayeredAnimationsWithSoundEvents)
{
    ValueMap walk = entry("hero_walk", 1, 12).asValueMap();
    // The walk has twelve frames, so 0 and 11 are its first and last valid positions and 12 is one
    // past the end. The event at 12 has to be reported and dropped without costing the animation
    // its other events.
    walk["sounds"] = Value(ValueVector{soundEvent(0, "step"), soundEvent(11, "step_last"), soundEvent(12, "beyond")});
    // For a layered entry the layer number goes between prefix and frame number: P with layer 2
    // and frame 3 reads P2_0003.png. The animations are cached under the entry's key plus the
    // layer number, here K1 to K3.
    ValueMap layered = entry("P", 1, 4).asValueMap();
    layered["layerStart"] = Value(1);
    layered["layerEnd"] = Value(3);
    layered["sounds"] = Value(ValueVector{soundEvent(2, "swing")});
    bqtest::CaptureStdout capture;
    BQUtils::loadFrameAnimations({{"walk", Value(walk)}, {"stand", entry("idle", 0, 0)}, {"K", Value(layered)}});
    const std::string log = capture.finish();

    ASSERT_NE(cached("walk"), nullptr);
    const auto& walkFrames = cached("walk")->getFrames();
    EXPECT_EQ(walkFrames.at(0)->getUserInfo().at("id").asString(), "step");
    EXPECT_EQ(walkFrames.at(11)->getUserInfo().at("id").asString(), "step_last");
    // A frame without an event keeps an empty user info, which is also how the layer check further
    // down recognises silence.
    EXPECT_TRUE(walkFrames.at(1)->getUserInfo().empty());
    EXPECT_NE(log.find("ERROR: animation walk: sound event at frame 12 outside its 12 frames"), std::string::npos)
        << log;

    ASSERT_NE(cached("stand"), nullptr);
    EXPECT_EQ(frameNames(cached("stand")), std::vector<std::string>{"idle"});

    // The bare key of a layered entry names no animation; K exists only with a layer number behind
    // it.
    EXPECT_EQ(cached("K"), nullptr);
    for (int layer = 1; layer <= 3; ++layer) {
        Animation* animation = cached("K" + std::to_string(layer));
        ASSERT_NE(animation, nullptr) << layer;
        EXPECT_EQ(frameNames(animation), sequence("P" + std::to_string(layer), 1, 4));
        // Frame 2 exists in all three layers, so what decides here is the layer and not the frame
        // count. Layers play together, and an event on each of them would sound three times.
        const bool hasSound = !animation->getFrames().at(2)->getUserInfo().empty();
        EXPECT_EQ(hasSound, layer == 1) << "sound events belong to the first layer only, layer " << layer;
    }
}

TEST_F(BQUtilsAnimationGLTest, FilesAreRecordedLoadTheirIncludesAndUnloadWhatTheyCreated)
{
    ValueMap layered = entry("P", 1, 2).asValueMap();
    layered["layerStart"] = Value(1);
    layered["layerEnd"] = Value(2);
    // The file mixes a plain entry, a layered one and an include. The "extra" key builds no
    // animation; reading it back as 7 below shows that the file's whole map is recorded, not just
    // its animations.
    writeAssetPlist("hero_animations.plist", {{"animations", Value(ValueMap{{"hero_walk", entry("hero_walk", 1, 3)},
                                                                            {"hero_layers", Value(layered)}})},
                                              {"includes", includes({"door_animations.plist"})},
                                              {"extra", Value(7)}});
    // Nothing loads this file by name, so door_open can reach the cache only through the include.
    writeAssetPlist("door_animations.plist", {{"animations", Value(ValueMap{{"door_open", entry("door", 0, 0)}})}});

    BQUtils::loadAnimationFile("hero_animations.plist");
    for (const char* name : {"hero_walk", "hero_layers1", "hero_layers2", "door_open"}) {
        EXPECT_NE(cached(name), nullptr) << name;
    }
    // A reference to the map in the settings, not a copy, so the last check of the test sees its
    // state after the unload.
    ValueMap& files = BQGameSettings::getInstance()->animationFiles;
    // Fatal because the operator[] on the next line would quietly insert a missing key and make a
    // later count pass.
    ASSERT_EQ(files.count("hero_animations.plist"), 1u);
    EXPECT_EQ(files["hero_animations.plist"].asValueMap().at("extra").asInt(), 7);
    EXPECT_EQ(files.count("door_animations.plist"), 1u);

    // The unload has to find the same names as the load did: it adds the layer numbers to
    // hero_layers and follows the include to door_open.
    BQUtils::unloadAnimationFile("hero_animations.plist");
    for (const char* name : {"hero_walk", "hero_layers1", "hero_layers2", "door_open"}) {
        EXPECT_EQ(cached(name), nullptr) << name;
    }
    EXPECT_EQ(files.count("hero_animations.plist"), 1u) << "the table keeps its entry";
}

// The title loads its logo's animation before its first frame: that must not read the game's settings files.
TEST_F(BQUtilsAnimationGLTest, LoadingAFileReadsNoSettingsAndDestroyingTheSettingsForgetsTheFiles)
{
    // Leaves no settings instance behind, so the load below has to record its file without one.
    BQGameSettings::destroyInstance();
    writeAssetPlist("logo_animations.plist", {{"animations", Value(ValueMap{{"logo", entry("idle", 0, 0)}})}});
    BQUtils::loadAnimationFile("logo_animations.plist");
    EXPECT_NE(cached("logo"), nullptr);
    // Written after the load: a settings store made during the load would not hold it.
    writeAssetPlist("units_settings.plist", {{"soldiers", Value(ValueMap{{"late", Value(ValueMap{})}})}});
    // This call makes the settings store, after the load. The new store must read the unit
    // settings now and still show the file that was recorded before it existed.
    BQGameSettings* settings = BQGameSettings::getInstance();
    EXPECT_EQ(settings->unitsSettings.count("late"), 1u);
    EXPECT_EQ(settings->animationFiles.count("logo_animations.plist"), 1u);

    // Destroying the store also drops the record of loaded files; otherwise the next instance
    // would still list the logo's file.
    BQGameSettings::destroyInstance();
    EXPECT_TRUE(BQGameSettings::getInstance()->animationFiles.empty());
}

// The includes form a diamond with a way back: a includes b and c, both include d, and d includes
// a. Loading a walks a, b, d and then a, c, d. Only a file already on the current path is cut, so
// d is loaded twice and its include of a is cut twice.
TEST_F(BQUtilsAnimationGLTest, IncludeLoopsAreCutButRepeatedIncludesLoadAgain)
{
    writeAssetPlist("a.plist", {{"animations", Value(ValueMap{{"a", entry("idle", 0, 0)}})},
                                {"includes", includes({"b.plist", "c.plist"})}});
    writeAssetPlist("b.plist", {{"animations", Value(ValueMap{{"b", entry("idle", 0, 0)}})},
                                {"includes", includes({"d.plist"})}});
    writeAssetPlist("c.plist", {{"animations", Value(ValueMap{{"c", entry("idle", 0, 0)}})},
                                {"includes", includes({"d.plist"})}});
    writeAssetPlist("d.plist", {{"animations", Value(ValueMap{{"d", entry("door", 0, 0)}})},
                                {"includes", includes({"a.plist"})}});
    bqtest::CaptureStdout capture;
    BQUtils::loadAnimationFile("a.plist");
    const std::string log = capture.finish();
    for (const char* name : {"a", "b", "c", "d"}) EXPECT_NE(cached(name), nullptr) << name;
    // d is reached through b and through c, and its include of a is cut each time.
    const std::string cut = "ERROR: animation file a.plist includes itself (through d.plist), include cut";
    const std::size_t first = log.find(cut);
    ASSERT_NE(first, std::string::npos) << log;
    // Searching from one character past the first hit demands a second cut message, which proves
    // that d was visited again through c.
    EXPECT_NE(log.find(cut, first + 1), std::string::npos) << log;

    // Holds back whatever the unload prints; its text is not examined. The unload walks the same
    // looped includes, so it has to stop at the loop as well.
    bqtest::CaptureStdout quiet;
    BQUtils::unloadAnimationFile("a.plist");
    for (const char* name : {"a", "b", "c", "d"}) EXPECT_EQ(cached(name), nullptr) << name;
}

TEST_F(BQUtilsAnimationGLTest, SkeletalFilesGoToTheSkeletalCacheUnderTheirName)
{
    // The skeleton's name is the file name without "_animations.plist". A name lacking that ending
    // stays whole, .plist included, and a doubled ending disappears completely, leaving "a".
    EXPECT_EQ(BQUtils::getSkeletalAnimationName("boss_animations.plist"), "boss");
    EXPECT_EQ(BQUtils::getSkeletalAnimationName("boss.plist"), "boss.plist");
    EXPECT_EQ(BQUtils::getSkeletalAnimationName("a_animations.plist_animations.plist"), "a");

    const Value part = Value(ValueMap{{"name", Value("hero_walk_0001")}});
    // The matrix 1, 0, 0, 1, 0, 0 is the identity without an offset, so the part is placed
    // unchanged.
    const Value drawn = Value(ValueMap{{"name", Value("hero_walk_0001")},
                                       {"matrix", Value(ValueVector{Value(1), Value(0), Value(0), Value(1), Value(0),
                                                                    Value(0)})}});
    const Value frame = Value(ValueMap{{"duration", Value(0.1f)},
                                       {"parts", Value(ValueVector{drawn})},
                                       {"events", Value(ValueVector{})},
                                       {"attachPoints", Value(ValueVector{})}});
    // In a skeletal file "animations" is a list of named maps beside a list of parts, whereas the
    // frame files above use a map keyed by animation name.
    writeAssetPlist("boss_animations.plist",
                    {{"parts", Value(ValueVector{part})},
                     {"partScaleCompensation", Value(1)},
                     {"animations", Value(ValueVector{Value(ValueMap{{"name", Value("walk")},
                                                                     {"frames", Value(ValueVector{frame})}})})}});
    BQUtils::loadAnimationFile("boss_animations.plist");
    ASSERT_NE(BQExoSkeletonCache::getInstance()->getAsset("boss"), nullptr);
    EXPECT_EQ(cached("walk"), nullptr) << "a skeletal file's animations are not frame animations";
    BQUtils::unloadAnimationFile("boss_animations.plist");
    EXPECT_EQ(BQExoSkeletonCache::getInstance()->getAsset("boss"), nullptr);

    // A refused skeleton is not cached.
    writeAssetPlist("broken_animations.plist", {{"parts", Value(ValueVector{part})}, {"partScaleCompensation", Value(0)}});
    // This file has a scale compensation of 0 and no animations. The refusal must be logged under
    // the skeleton's name, and a lookup must then find nothing instead of a half-built asset.
    bqtest::CaptureStdout capture;
    BQUtils::loadAnimationFile("broken_animations.plist");
    EXPECT_NE(capture.finish().find("ERROR: skeletal animation broken not loaded"), std::string::npos);
    EXPECT_EQ(BQExoSkeletonCache::getInstance()->getAsset("broken"), nullptr);
}

TEST_F(BQUtilsAnimationGLTest, ClonesRotateTheirFramesToTheStart)
{
    Animation* four = BQUtils::createFrameSequenceAnimation("hero_walk", 1, 4);
    // The start is taken modulo the frame count: 5 on four frames becomes index 1, so the clone
    // begins with frame 2 and wraps round to frame 1 at its end.
    EXPECT_EQ(frameNames(BQUtils::cloneAnimationFromFrame(four, 5)),
              (std::vector<std::string>{frameName("hero_walk", 2), frameName("hero_walk", 3), frameName("hero_walk", 4),
                                        frameName("hero_walk", 1)}));
    EXPECT_EQ(frameNames(BQUtils::cloneAnimationFromFrame(four, 2)).front(), frameName("hero_walk", 3));
    // With start 1 the copy's frame 0 comes from the original's frame 1, which is why those two
    // are compared. The pointers must differ, so that changing a clone's frame leaves the original
    // alone, while the total duration stays the same.
    Animation* copy = BQUtils::cloneAnimationFromFrame(four, 1);
    EXPECT_NE(copy->getFrames().at(0), four->getFrames().at(1)) << "the frames are copies";
    EXPECT_FLOAT_EQ(copy->getDuration(), four->getDuration());

    Animation* one = BQUtils::createFrameSequenceAnimation("hero_walk", 1, 1);
    EXPECT_EQ(frameNames(BQUtils::cloneAnimationFromFrame(one, 0)), frameNames(one));

    // Start 0 picks a phase from the presentation stream, leaving the gameplay stream alone.
    BQRandom::getInstance()->setSeed(kSeed);
    const Animation* phased = BQUtils::cloneAnimationFromFrame(four, 0);
    const std::uint32_t gameplayAfter = BQRandom::getInstance()->next(BQRandom::Stream::Gameplay);
    BQRandom::getInstance()->setSeed(kSeed);
    const std::uint32_t presentationDraw = BQRandom::getInstance()->next(BQRandom::Stream::Presentation);
    EXPECT_EQ(gameplayAfter, BQRandom::getInstance()->next(BQRandom::Stream::Gameplay));
    // The phase is an index from 0 while the sheet counts from 1, hence the added 1: a draw of 6
    // gives 6 % 4 = 2 and so frame 3 in front.
    EXPECT_EQ(frameNames(const_cast<Animation*>(phased)).front(),
              frameName("hero_walk", 1 + static_cast<int>(presentationDraw % 4)));

    bqtest::CaptureStdout capture;
    // An empty animation has no frame count to take a start modulo of, so it needs its own path:
    // an error message and an empty animation, not null.
    Animation* empty = BQUtils::cloneAnimationFromFrame(Animation::create(), 0);
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->getFrames().empty());
    EXPECT_NE(capture.finish().find("ERROR: "), std::string::npos);
}

TEST_F(BQUtilsAnimationGLTest, LookupsAndFrameHelpers)
{
    // There is no run2, so the lookup of 1 to 3 must hold null at index 1. Keeping the gap means
    // an animation's index stays its number minus the first number.
    BQUtils::loadFrameAnimations({{"run1", entry("hero_walk", 1, 2)}, {"run3", entry("hero_walk", 3, 4)}});
    const std::vector<Animation*> runs = BQUtils::getAnimations("run", 1, 3);
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0], cached("run1"));
    EXPECT_EQ(runs[1], nullptr);
    EXPECT_EQ(runs[2], cached("run3"));
    // Reversed bounds give an empty list here and for the layers below, unlike a frame sequence,
    // which counts upward from its first index.
    EXPECT_TRUE(BQUtils::getAnimations("run", 3, 1).empty());
    EXPECT_TRUE(BQUtils::createLayeredAnimations("P", 3, 1, 1, 4).empty());

    // An unknown name gives null, so a caller has to check the result before running it.
    EXPECT_EQ(BQUtils::createAnimate("nothing"), nullptr);
    engine::Animate* animate = BQUtils::createAnimate("run3");
    ASSERT_NE(animate, nullptr);
    EXPECT_EQ(animate->getAnimation(), cached("run3"));

    engine::Sprite* sprite = engine::Sprite::create();
    // run3 shows walk frames 3 and 4, so index 1 is frame 4 and index 2, used below, lies one past
    // the end.
    BQUtils::setSpriteFrameFromAnimation(sprite, cached("run3"), 1);
    EXPECT_EQ(sprite->getSpriteFrame(), engine::SpriteFrameCache::getInstance()->getSpriteFrameByName(frameName("hero_walk", 4)));
    bqtest::CaptureStdout capture;
    BQUtils::setSpriteFrameFromAnimation(sprite, cached("run3"), 2);
    EXPECT_NE(capture.finish().find("ERROR: "), std::string::npos);

    // The null stands for a gap such as getAnimations leaves; retaining and releasing both have to
    // step over it.
    const std::vector<std::vector<Animation*>> lists = {{cached("run1"), nullptr}, {cached("run3")}};
    // Counts are compared with the value read here, because the cache and others may already hold
    // references. The release must get the same lists as the retain for the count to come back.
    const unsigned int before = cached("run1")->getReferenceCount();
    BQUtils::retainFrameLists(lists);
    EXPECT_EQ(cached("run1")->getReferenceCount(), before + 1);
    BQUtils::releaseFrameLists(lists);
    EXPECT_EQ(cached("run1")->getReferenceCount(), before);
}

TEST_F(BQUtilsAnimationGLTest, ActionHelpersCallBackInOrderAndTheDebugRectRemovesItself)
{
    engine::Node* parent = engine::Node::create();
    // The parent is entered by hand before the children are added, since no scene does it here;
    // under a running parent the actions are not left paused.
    parent->onEnter();
    std::vector<std::string> calls;
    engine::Node* node = engine::Node::create();
    parent->addChild(node);
    // A follows the 0.5 s action and B comes 0.2 s after the start, so B is called first although
    // it is passed second.
    node->runAction(BQUtils::spawnWithDelayedCallback(
        engine::DelayTime::create(0.5f), [&calls] { calls.push_back("A"); }, [&calls] { calls.push_back("B"); }, 0.2f));
    node->runAction(BQUtils::delayedCallback([&calls] { calls.push_back("late"); }, 1.0f));
    engine::DrawNode* rect = BQUtils::showDebugRect(engine::Vec2(3, 4), engine::Vec2(10, 20),
                                                    engine::RGBAFloatColor(1, 0, 0, 1), 0.35f);
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->getPosition(), engine::Vec2(3, 4));
    EXPECT_FLOAT_EQ(rect->getLineWidth(), 2.0f);
    EXPECT_TRUE(rect->isCascadeOpacityEnabled());
    parent->addChild(rect);

    engine::ActionManager* actions = node->getActionManager();
    // A tick of 0 starts the actions without using up time, so the steps below add up to the time
    // since the start.
    actions->update(0.0f);
    // This reaches 0.3 s: past B at 0.2, before the rect's end at 0.35 and before A at 0.5.
    for (int i = 0; i < 3; ++i) actions->update(0.1f);
    EXPECT_EQ(calls, std::vector<std::string>{"B"});
    EXPECT_EQ(rect->getParent(), parent) << "still shown at 0.3 s";
    // Now at 0.4 s, past the rect's 0.35, so it must have left its parent. The next steps reach
    // 0.55 s for A and 1.05 s for "late".
    actions->update(0.1f);
    EXPECT_EQ(rect->getParent(), nullptr);
    actions->update(0.15f);
    EXPECT_EQ(calls, (std::vector<std::string>{"B", "A"}));
    actions->update(0.5f);
    EXPECT_EQ(calls, (std::vector<std::string>{"B", "A", "late"}));
    // Balances the onEnter made by hand at the start.
    parent->onExit();
}

} // namespace
