/*
 * Drives a node that stacks one sprite per animation layer, and the action that plays an animation
 * set on it, using a small generated sprite sheet. The fixture writes the sheet and animation file
 * and loads both. Each test then builds a node from cached or hand-made sets, and either calls it
 * directly or runs the action on it. Frames are compared by their x in the sheet, and the last
 * test also reads drawn pixels. The random draws come from a shared generator, so tests that
 * depend on them seed it again just before the call they measure.
 */
#include "game/gameplay/BQAnimateByLayers.h"
#include "game/gameplay/BQNodeAnimatedByLayers.h"

#include "engine/foundation/AutoreleasePool.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/Animation.h"
#include "engine/scene/SpriteFrame.h"
#include "engine/scene/SpriteFrameCache.h"
#include "game/app/BQRandom.h"
#include "game/app/BQUtils.h"
#include "tests/game/support/GameGLTest.h"
#include "tests/support/CaptureStdout.h"
#include "tests/support/GLTest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using engine::Animation;
using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

using namespace bqtest;

constexpr std::uint32_t kBlue = rgba(0, 0, 255);
constexpr std::uint32_t kClear = rgba(0, 0, 0, 0);
// The top layer's four frames.
const std::vector<std::uint32_t> kTopColours = {rgba(255, 0, 0), rgba(0, 255, 0), rgba(255, 255, 0), rgba(0, 255, 255)};

// Where a frame sits in the sheet: frames are told apart by their place.
float sheetX(const engine::SpriteFrame* frame)
{
    return frame->getRect().origin.x;
}

// Gives each test a loaded sheet and two cached animations that share its frames: "idle" plays 1
// to 4 and "shake" only 3 and 4. Frame index 1 of "shake" is therefore the fourth image of a
// layer, not the second.
class BQNodeAnimatedByLayersGLTest : public GameGLTest {
protected:
    void SetUp() override
    {
        // The base set-up runs first because the steps below use its file helpers and the engine's
        // caches.
        GameGLTest::SetUp();
        // Layer 1 (bottom) is a blue 40 x 40 square, layer 2 a 20 x 20 square of a colour per frame, layer 3
        // a 4 x 4 one; four frames each.
        std::vector<SheetFrame> frames;
        for (int f = 1; f <= 4; ++f) {
            // The fixed "_000" prefix gives a four-digit number only while f has one digit, as it
            // does for 1 to 4.
            const std::string number = "_000" + std::to_string(f) + ".png";
            frames.push_back({"deco1" + number, 40, 40, 0x0000FFFF});
            // Image numbers start at 1 and the colour list at 0, hence f - 1: deco2_0003.png takes
            // kTopColours[2].
            frames.push_back({"deco2" + number, 20, 20, kTopColours[f - 1]});
            frames.push_back({"deco3" + number, 4, 4, 0xFFFFFFFF});
        }
        writeSheet("deco.plist", "deco.png", frames);
        // The sheet has to be on disk before this line reads it, and the same order holds for the
        // animation file below.
        engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("deco.plist");
        // Builds one animation entry; only the frame range differs, so "idle" and "shake" have the
        // same three layers but four and two frames.
        const auto layered = [](int from, int to) {
            return Value(ValueMap{{"prefix", Value("deco")},
                                  {"fromIndex", Value(from)},
                                  {"toIndex", Value(to)},
                                  {"layerStart", Value(1)},
                                  {"layerEnd", Value(3)}});
        };
        writeAssetPlist("deco_animations.plist",
                        {{"animations", Value(ValueMap{{"idle", layered(1, 4)}, {"shake", layered(3, 4)}})}});
        BQUtils::loadAnimationFile("deco_animations.plist");
    }

    // The sets a game object reads from the animation cache: "idle" then "shake", three layers each.
    static BQNodeAnimatedByLayers::AnimationSets cachedSets()
    {
        // The order fixes the set indices used throughout: 0 is "idle" and 1 is "shake". Within a
        // set, index 0 is layer 1, the bottom one.
        return {BQUtils::getAnimations("idle", 1, 3), BQUtils::getAnimations("shake", 1, 3)};
    }

    static BQNodeAnimatedByLayers* layered(const BQNodeAnimatedByLayers::AnimationSets& sets,
                                           const Vec2& anchor = Vec2(0.5f, 0.5f))
    {
        BQNodeAnimatedByLayers* node = BQNodeAnimatedByLayers::create();
        node->initWithAnimationSets(sets, anchor);
        return node;
    }

    // Where each layer's first frame sits, relative to its animation's frame 0 in set 0.
    static std::vector<int> startFrames(BQNodeAnimatedByLayers* node, int setIndex)
    {
        // Takes the first frame of each layer in the given set and looks for the same sheet x
        // among that layer's frames in set 0. A result of {1, 1, 1} means all three layers begin
        // at the original's second frame.
        std::vector<int> starts;
        const auto& sets = node->getAnimationSets();
        for (std::size_t l = 0; l < sets[setIndex].size(); ++l) {
            const float x = sheetX(sets[setIndex][l]->getFrames().at(0)->getSpriteFrame());
            const auto& original = sets[0][l]->getFrames();
            // Stays -1 when no frame of set 0 matches, so a copy made from foreign frames fails
            // the comparison instead of passing as start 0.
            int found = -1;
            for (ssize_t f = 0; f < original.size(); ++f) {
                if (sheetX(original.at(f)->getSpriteFrame()) == x) found = static_cast<int>(f);
            }
            starts.push_back(found);
        }
        return starts;
    }
};

TEST_F(BQNodeAnimatedByLayersGLTest, OneLayerSpritePerAnimationOfTheFirstSetShowingOneFrameTogether)
{
    const BQNodeAnimatedByLayers::AnimationSets sets = cachedSets();
    ASSERT_EQ(sets[0].size(), 3u);
    // Emptying the pool drops references still waiting for autorelease, so the count read next
    // changes only through what the node does.
    engine::PoolManager::getInstance()->getCurrentPool()->clear();
    const unsigned int before = sets[0][1]->getReferenceCount();
    BQNodeAnimatedByLayers* node = layered(sets, Vec2(0.5f, 0.0f));
    // The explicit reference keeps the node alive when the pool is cleared on the next line, and
    // it is the one given up by release() at the end.
    node->retain();
    engine::PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(sets[0][1]->getReferenceCount(), before + 1) << "the node holds every animation of every set";
    ASSERT_EQ(node->getLayers().size(), 3);
    ASSERT_EQ(node->getChildrenCount(), 3);
    for (ssize_t l = 0; l < 3; ++l) {
        EXPECT_EQ(node->getChildren().at(l), node->getLayers().at(l)) << "bottom layer first";
        EXPECT_EQ(node->getLayers().at(l)->getAnchorPoint(), Vec2(0.5f, 0.0f));
    }
    EXPECT_FALSE(node->isFlippedX());

    // The arguments are the frame index and then the set index. All three layers must move to
    // their own frame 2 in a single call.
    node->showFrame(2, 0);
    for (ssize_t l = 0; l < 3; ++l) {
        EXPECT_EQ(sheetX(node->getLayers().at(l)->getSpriteFrame()), sheetX(sets[0][l]->getFrames().at(2)->getSpriteFrame()))
            << "layer " << l;
    }
    // Frame 1 of set 1 is the last image of "shake", so this fails if the node ignores the set
    // index and shows frame 1 of "idle".
    node->showFrame(1, 1);
    EXPECT_EQ(sheetX(node->getLayers().at(1)->getSpriteFrame()), sheetX(sets[1][1]->getFrames().at(1)->getSpriteFrame()));

    node->setLayersAnchorPoint(Vec2(0.0f, 1.0f));
    for (engine::Sprite* layer : node->getLayers()) EXPECT_EQ(layer->getAnchorPoint(), Vec2(0.0f, 1.0f));
    node->setFlippedX(true);
    EXPECT_TRUE(node->isFlippedX());
    for (engine::Sprite* layer : node->getLayers()) EXPECT_TRUE(layer->isFlippedX());
    node->setFlippedX(false);
    for (engine::Sprite* layer : node->getLayers()) EXPECT_FALSE(layer->isFlippedX());

    // This gives up the test's own reference, which destroys the node. The count falling back to
    // its starting value shows that the node let go of the animation.
    node->release();
    EXPECT_EQ(sets[0][1]->getReferenceCount(), before) << "released with the node";
}

TEST_F(BQNodeAnimatedByLayersGLTest, FrameStartsFollowTheFirstLayersDelayUnits)
{
    const BQNodeAnimatedByLayers::AnimationSets cached = cachedSets();
    // The first layer's frames last 1, 2 and 1 units; the other layers' timing does not count.
    engine::Vector<engine::AnimationFrame*> frames;
    // The same image serves for all three frames because only the delay units matter here.
    for (float units : {1.0f, 2.0f, 1.0f}) {
        frames.pushBack(engine::AnimationFrame::create(cached[0][0]->getFrames().at(0)->getSpriteFrame(), units, {}));
    }
    Animation* uneven = Animation::create(frames, 0.1f);
    // The first layer has three frames and the other two have four, so starts taken from another
    // layer would give a list of a different length.
    BQNodeAnimatedByLayers* node = layered({{uneven, cached[0][1], cached[0][2]}});
    BQAnimateByLayers* animate = BQAnimateByLayers::create();
    ASSERT_TRUE(animate->initWithAnimationSet(0, node));
    // The units add up to 1 + 2 + 1 = 4, and 4 x 0.1 s is 0.4 s.
    EXPECT_FLOAT_EQ(animate->getDuration(), 0.4f);
    // Starts are fractions of the whole run, not seconds: 0/4, then 1/4, then (1 + 2)/4.
    EXPECT_EQ(animate->getFrameStarts(), (std::vector<float>{0.0f, 0.25f, 0.75f}));
    EXPECT_EQ(animate->getAnimatedNode(), node);
    EXPECT_EQ(animate->clone(), nullptr);
    EXPECT_EQ(animate->reverse(), nullptr);
}

TEST_F(BQNodeAnimatedByLayersGLTest, ShiftedSetStartsEveryLayerAtTheShiftModuloItsFrames)
{
    BQNodeAnimatedByLayers* node = layered(cachedSets());
    struct Case {
        int shift;
        int start;
    };
    // With four frames per layer, 5 wraps to 1, 2 stays 2 and 4 wraps to 0. The last case shows
    // that a non-zero shift may still start at the first frame.
    for (const Case& c : std::vector<Case>{{5, 1}, {2, 2}, {4, 0}}) {
        // Records the first number that seed 7 gives. The generator is then seeded alike, and the
        // draw made after the call must equal this one; a number taken inside the call would push
        // the stream on by one.
        const std::uint32_t nextDraw = [] {
            BQRandom::getInstance()->setSeed(7);
            return BQRandom::getInstance()->next(BQRandom::Stream::Presentation);
        }();
        BQRandom::getInstance()->setSeed(7);
        const int index = node->addShiftedAnimationSet(0, c.shift);
        // New sets go at the end and the node is reused, so the three cases return 2, 3 and 4.
        EXPECT_EQ(index, static_cast<int>(node->getAnimationSets().size()) - 1);
        EXPECT_EQ(startFrames(node, index), (std::vector<int>{c.start, c.start, c.start})) << c.shift;
        EXPECT_EQ(BQRandom::getInstance()->next(BQRandom::Stream::Presentation), nextDraw)
            << "a given shift draws nothing";
        // The copies keep their timing.
        EXPECT_FLOAT_EQ(node->getAnimationSets()[index][0]->getDuration(), node->getAnimationSets()[0][0]->getDuration());
    }
    CaptureStdout capture;
    // Five sets exist by now, so 9 is out of range: the call returns -1 and logs an error.
    EXPECT_EQ(node->addShiftedAnimationSet(9, 1), -1);
    EXPECT_NE(capture.finish().find("ERROR: "), std::string::npos);
}

// A shift of 0 means a random start, not an unshifted copy. One number is shared by all layers,
// since separate draws would put them out of step with one another.
TEST_F(BQNodeAnimatedByLayersGLTest, ShiftZeroDrawsOneStartForAllLayers)
{
    bool sawZero = false;
    bool sawOther = false;
    for (std::uint64_t seed = 1; seed <= 40; ++seed) {
        BQRandom::getInstance()->setSeed(seed);
        // Predicts the start by making the same draw from the same seed, then notes the number
        // that follows it in the stream.
        const int expected = BQUtils::randomInt(0, 3, BQRandom::Stream::Presentation);
        const std::uint32_t after = BQRandom::getInstance()->next(BQRandom::Stream::Presentation);
        BQRandom::getInstance()->setSeed(seed);
        // The node is built after seeding, so the stream check below would also catch a draw made
        // while creating it.
        BQNodeAnimatedByLayers* node = layered(cachedSets());
        const int index = node->addShiftedAnimationSet(0, 0);
        // The node starts with sets 0 and 1, so the added one is 2.
        ASSERT_EQ(index, 2);
        EXPECT_EQ(startFrames(node, index), (std::vector<int>{expected, expected, expected})) << "seed " << seed;
        EXPECT_EQ(BQRandom::getInstance()->next(BQRandom::Stream::Presentation), after)
            << "one draw from the presentation stream, seed " << seed;
        (expected == 0 ? sawZero : sawOther) = true;
    }
    EXPECT_TRUE(sawZero && sawOther) << "the seeds cover a draw of 0 and one of another start";
}

TEST_F(BQNodeAnimatedByLayersGLTest, CallbackRunsOncePerRunRightAfterItsFrameShows)
{
    BQNodeAnimatedByLayers* node = layered(cachedSets());
    // The action's target is deliberately a different node from the layered one, so the callbacks
    // can tell which of the two they are given.
    engine::Node* owner = engine::Node::create();
    std::vector<std::pair<int, float>> calls;
    BQAnimateByLayers::FrameCallbacks callbacks;
    for (int f : {0, 2}) {
        callbacks[f] = [&calls, node, owner](engine::Node* target, int index) {
            EXPECT_EQ(target, owner);
            // The sheet x is read while the callback runs, which proves that the frame was already
            // on the layers at that moment.
            calls.emplace_back(index, sheetX(node->getLayers().at(1)->getSpriteFrame()));
        };
    }
    BQAnimateByLayers* animate = BQAnimateByLayers::create();
    ASSERT_TRUE(animate->initWithAnimationSetAndCallbacks(0, node, callbacks));
    const float frame2 = sheetX(node->getAnimationSets()[0][1]->getFrames().at(2)->getSpriteFrame());

    // One tick spanning every frame shows them all, each callback after its own frame.
    animate->startWithTarget(owner);
    // Progress 1.0 passes all four frames in one call. The layers end on frame 3, yet the second
    // callback must have seen frame 2, so frames are shown one after another and not skipped to
    // the last.
    animate->update(1.0f);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1], std::make_pair(2, frame2));
    EXPECT_EQ(sheetX(node->getLayers().at(0)->getSpriteFrame()),
              sheetX(node->getAnimationSets()[0][0]->getFrames().at(3)->getSpriteFrame()));

    // Twice through a repeat at the game's step: frame 2's callback runs once per run.
    calls.clear();
    engine::Repeat* twice = engine::Repeat::create(animate, 2);
    twice->startWithTarget(owner);
    // The limit of 100 steps turns a repeat that never finishes into a failed check instead of an
    // endless loop.
    for (int i = 0; i < 100 && !twice->isDone(); ++i) twice->step(0.016667f);
    EXPECT_TRUE(twice->isDone());
    int frame2Calls = 0;
    for (const auto& call : calls) {
        // Frame 0's callback is recorded as well, but only frame 2's calls are counted.
        if (call.first == 2) {
            ++frame2Calls;
            EXPECT_EQ(call.second, frame2);
        }
    }
    EXPECT_EQ(frame2Calls, 2);
}

TEST_F(BQNodeAnimatedByLayersGLTest, LayersASetCannotServeAreSkippedAndLogged)
{
    const BQNodeAnimatedByLayers::AnimationSets cached = cachedSets();
    // A second set with one layer missing and one too short for frame 3.
    BQNodeAnimatedByLayers* node = layered({cached[0], {cached[1][0]}, {cached[0][0], cached[1][1], nullptr}});
    node->showFrame(0, 0);
    const float top = sheetX(node->getLayers().at(2)->getSpriteFrame());
    CaptureStdout capture;
    // The three calls cover different gaps: layers beyond the end of a set, a frame index past a
    // layer's last frame or a null animation, and a set index that does not exist.
    node->showFrame(1, 1);
    node->showFrame(3, 2);
    node->showFrame(0, 5);
    const std::string log = capture.finish();
    // The bottom layer could be served by set 2, so it shows frame 3 even though the two layers
    // above it were skipped.
    EXPECT_EQ(sheetX(node->getLayers().at(0)->getSpriteFrame()), sheetX(cached[0][0]->getFrames().at(3)->getSpriteFrame()));
    EXPECT_EQ(sheetX(node->getLayers().at(2)->getSpriteFrame()), top) << "the missing layer keeps its frame";
    EXPECT_NE(log.find("layer skipped"), std::string::npos) << log;
    EXPECT_NE(log.find("no animation set 5"), std::string::npos) << log;

    CaptureStdout refused;
    BQAnimateByLayers* animate = BQAnimateByLayers::create();
    // The node has sets 0 to 2, so 3 is just past the end. Initialising reports failure by
    // returning false, for a bad index as for a null node.
    EXPECT_FALSE(animate->initWithAnimationSet(3, node));
    EXPECT_FALSE(animate->initWithAnimationSet(0, nullptr));
    EXPECT_NE(refused.finish().find("ERROR: "), std::string::npos);
}

// With all units 0 the total is 0 as well, so start fractions cannot come from a plain division.
// All starts are 0 and one step plays the whole run, still calling back in frame order.
TEST_F(BQNodeAnimatedByLayersGLTest, ZeroDelayUnitsShowTheLastFrameAtOnce)
{
    const BQNodeAnimatedByLayers::AnimationSets cached = cachedSets();
    engine::Vector<engine::AnimationFrame*> frames;
    for (ssize_t f = 0; f < 3; ++f) {
        frames.pushBack(engine::AnimationFrame::create(cached[0][1]->getFrames().at(f)->getSpriteFrame(), 0.0f, {}));
    }
    BQNodeAnimatedByLayers* node = layered({{Animation::create(frames, 0.1f)}});
    std::vector<int> calls;
    BQAnimateByLayers::FrameCallbacks callbacks;
    for (int f = 0; f < 3; ++f) callbacks[f] = [&calls](engine::Node*, int index) { calls.push_back(index); };
    BQAnimateByLayers* animate = BQAnimateByLayers::create();
    ASSERT_TRUE(animate->initWithAnimationSetAndCallbacks(0, node, callbacks));
    EXPECT_EQ(animate->getFrameStarts(), (std::vector<float>{0.0f, 0.0f, 0.0f}));
    animate->startWithTarget(node);
    animate->step(0.016667f);
    EXPECT_TRUE(animate->isDone());
    EXPECT_EQ(calls, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(sheetX(node->getLayers().at(0)->getSpriteFrame()), sheetX(frames.at(2)->getSpriteFrame()));
}

TEST_F(BQNodeAnimatedByLayersGLTest, TopLayerIsDrawnOverTheBottomOne)
{
    BQNodeAnimatedByLayers* node = layered(cachedSets());
    node->setPosition(32, 32);
    BQAnimateByLayers* animate = BQAnimateByLayers::create();
    ASSERT_TRUE(animate->initWithAnimationSet(0, node));
    animate->startWithTarget(node);
    for (int f = 0; f < 4; ++f) {
        // The four frames last equally long, so frame f begins exactly at f/4 of the run: 0, 0.25,
        // 0.5 and 0.75.
        animate->update(static_cast<float>(f) / 4.0f);
        drawNode(node);
        // Blue 12..52 under the frame's colour 22..42 under white 30..34.
        EXPECT_EQ(pixel(16, 16), kBlue) << f;
        EXPECT_EQ(pixel(47, 40), kBlue) << f;
        EXPECT_EQ(pixel(25, 38), kTopColours[f]) << f;
        EXPECT_EQ(pixel(32, 32), rgba(255, 255, 255)) << f;
        EXPECT_EQ(pixel(8, 32), kClear) << f;
        EXPECT_EQ(pixel(56, 56), kClear) << f;
    }
}

} // namespace
