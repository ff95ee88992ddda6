/*
 * Checks how skeleton descriptions held in value maps become drawable assets, and how poses and
 * the cache share those assets. Most tests build a map with the helpers, pass it through `load`,
 * and compare the resulting parts, animations and frames with hand-worked numbers. Broken input is
 * covered at two levels: faults that refuse the whole file, and faults that drop one element and
 * keep the rest. The last two tests count references, so they drain the autorelease pool first to
 * leave just the owners under test.
 */
#include "game/gameplay/BQExoSkeletonCache.h"
#include "game/gameplay/BQExoSkeletonData.h"
#include "game/gameplay/BQExoSkeletonDataAsset.h"

#include "engine/foundation/AutoreleasePool.h"
#include "engine/scene/SpriteFrameCache.h"
#include "tests/game/gameplay/SkeletonFiles.h"
#include "tests/game/support/GameGLTest.h"
#include "tests/support/CaptureStdout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using engine::Mat4;
using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec3;

namespace {

using namespace bqtest;

// The fourth argument, w = 1, makes the vector a point, so the matrix's translation is applied as
// well as its rotation and scale.
Vec3 apply(const Mat4& m, float x, float y)
{
    Vec3 out;
    m.transformVector(x, y, 0.0f, 1.0f, &out);
    return out;
}

class BQExoSkeletonGLTest : public bqtest::GameGLTest {
protected:
    void SetUp() override
    {
        bqtest::GameGLTest::SetUp();
        // Parts look up their images by frame name, so the sheet is loaded before any asset is
        // read. The widths add up to 100 + 20 + 30 = 150, the figure behind the texture
        // coordinates checked further down.
        writeSheet("boss.plist", "boss.png", {{"torso.png", 100, 60}, {"arm.png", 20, 40}, {"head.png", 30, 30}});
        engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("boss.plist");
    }

    // The asset read from the map, or null when refused; the log of the read goes to *log.
    BQExoSkeletonDataAsset* load(const ValueMap& map, std::string* log = nullptr)
    {
        // Capture starts before the read and finishes before either return, so the log is filled
        // for refused maps too. The asset handed back is held by the autorelease pool alone; a
        // test that drains the pool must first give it another owner.
        bqtest::CaptureStdout capture;
        BQExoSkeletonDataAsset* asset = BQExoSkeletonDataAsset::create();
        const bool loaded = asset->loadFromValueMap(map);
        const std::string text = capture.finish();
        if (log != nullptr) *log = text;
        return loaded ? asset : nullptr;
    }
};

TEST_F(BQExoSkeletonGLTest, AlphaIsScaledTo255AndClamped)
{
    struct Case {
        Value value;
        int alpha;
    };
    // A missing value and NaN both count as fully opaque. NaN needs care of its own, since
    // comparisons with it are false and converting it to an integer is undefined. The others are
    // multiplied by 255 and cut down: 0.5 gives 127.5 and so 127, while 1.2 and -0.3 are held to
    // 255 and 0.
    const std::vector<Case> cases = {{Value(), 255},           {Value(0.5f), 127}, {Value(1.2f), 255},
                                     {Value(-0.3f), 0},        {Value(0.0f), 0},   {Value(1.0f), 255},
                                     {Value(std::nanf("")), 255}};
    for (const Case& c : cases) {
        EXPECT_EQ(BQExoSkeletonDataAsset::alphaFromFile(c.value), c.alpha) << c.value.getDescription();
    }
    // The same conversion through a file, absent and present.
    ValueMap withAlpha = drawn("torso").asValueMap();
    withAlpha["alpha"] = Value(0.5f);
    // The same part is drawn twice in one frame, first without an alpha and then with 0.5, so the
    // list holds one entry per drawn element and not one per part.
    BQExoSkeletonDataAsset* asset =
        load(skeleton({part("torso")}, {animation("idle", {frame(0.1f, {drawn("torso"), Value(withAlpha)})})}));
    ASSERT_NE(asset, nullptr);
    EXPECT_EQ(asset->getAnimations().at(0)->frames.at(0)->alphas, (std::vector<int>{255, 127}));
}

TEST_F(BQExoSkeletonGLTest, FileMatricesAreYDownAndBecomeYUp)
{
    const Mat4 moved = BQExoSkeletonDataAsset::matrixFromFile(matrix({1, 0, 0, 1, 10, 20}).asValueVector());
    const Vec3 origin = apply(moved, 0, 0);
    EXPECT_FLOAT_EQ(origin.x, 10.0f);
    EXPECT_FLOAT_EQ(origin.y, -20.0f);
    // The first two numbers are the image of the x axis: (1, 0) goes to (0, 1), which points down
    // in the file and becomes (0, -1) with y up.
    const Mat4 turned = BQExoSkeletonDataAsset::matrixFromFile(matrix({0, 1, -1, 0, 0, 0}).asValueVector());
    const Vec3 unitX = apply(turned, 1, 0);
    // `EXPECT_FLOAT_EQ` allows only a few representable steps, which is next to nothing around
    // zero, so this check uses a fixed tolerance.
    EXPECT_NEAR(unitX.x, 0.0f, 1e-6);
    EXPECT_FLOAT_EQ(unitX.y, -1.0f);
    // Only the first six numbers count.
    const Mat4 longer = BQExoSkeletonDataAsset::matrixFromFile(matrix({1, 0, 0, 1, 10, 20, 99, 99}).asValueVector());
    // Compares all the matrix elements exactly, so the trailing 99s may not leak into any of them.
    EXPECT_TRUE(std::equal(std::begin(longer.m), std::end(longer.m), std::begin(moved.m)));
}

TEST_F(BQExoSkeletonGLTest, PartQuadsAreScaledByTheCompensationAndCentredOnTheOffset)
{
    // The compensation of 2 divides the image size but not the offset. The 100 x 60 torso becomes
    // 50 x 30, centred on (10, 5) with y down, which is (10, -5) with y up. Its corners therefore
    // span x from -15 to 35 and y from -20 to 10.
    BQExoSkeletonDataAsset* asset =
        load(skeleton({part("torso", 10, 5), part("arm")}, {animation("idle", {frame(0.1f, {drawn("torso")})})}, 2.0f));
    ASSERT_NE(asset, nullptr);
    ASSERT_EQ(asset->getParts().size(), 2u);
    const BQExoSkeletonPart& torso = asset->getParts()[0];
    EXPECT_EQ(torso.name, "torso.png");
    ASSERT_EQ(torso.vertices.size(), 4u);
    ASSERT_EQ(torso.texCoords.size(), 4u);
    EXPECT_EQ(torso.indices.size(), 6u);
    // The bounds start far outside the quad, so the first vertex replaces them all. Working from
    // the extremes keeps the test independent of the order of the corners.
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    for (const Vec3& v : torso.vertices) {
        minX = std::min(minX, v.x);
        maxX = std::max(maxX, v.x);
        minY = std::min(minY, v.y);
        maxY = std::max(maxY, v.y);
    }
    EXPECT_FLOAT_EQ(maxX - minX, 50.0f);
    EXPECT_FLOAT_EQ(maxY - minY, 30.0f);
    EXPECT_FLOAT_EQ((minX + maxX) / 2, 10.0f);
    EXPECT_FLOAT_EQ((minY + maxY) / 2, -5.0f);
    // The arm's texture coordinates are those of its own place in the sheet (the second frame).
    const BQExoSkeletonPart& arm = asset->getParts()[1];
    // The arm starts after the 100 pixels of the torso and is 20 wide, so u runs from 100/150 to
    // 120/150. The braces pick the `minmax` overload that returns values; the two-argument form
    // returns references.
    const auto [uMin, uMax] = std::minmax({arm.texCoords[0].u, arm.texCoords[1].u, arm.texCoords[2].u, arm.texCoords[3].u});
    EXPECT_NEAR(uMin, 100.0f / 150.0f, 1e-4);
    EXPECT_NEAR(uMax, 120.0f / 150.0f, 1e-4);
    EXPECT_NE(asset->getTexture(), nullptr);
}

TEST_F(BQExoSkeletonGLTest, FramesKeepPartOrderEventsSortedAttachPointsAndDurations)
{
    // The attach points are listed out of order (3, 1, 2) on purpose, and one event is a number,
    // to show that points are sorted by index and events are turned into text.
    BQExoSkeletonDataAsset* asset = load(skeleton(
        {part("torso"), part("arm"), part("head")},
        {animation("attack",
                   {frame(0.1f, {drawn("head"), drawn("torso")},
                          {attachPoint("c", 3), attachPoint("a", 1), attachPoint("b", 2)}, {Value("hit"), Value(7)}),
                    frame(0.2f, {}), frame(0.1f, {drawn("arm")})}),
         animation("idle", {frame(0.5f, {drawn("torso")})})}));
    ASSERT_NE(asset, nullptr);
    ASSERT_EQ(asset->getAnimations().size(), 2);
    const BQExoSkeletonAnimation* attack = asset->getAnimations().at(0);
    EXPECT_EQ(attack->name, "attack");
    // 0.1 + 0.2 + 0.1: the middle frame draws nothing but is kept and still takes its time.
    EXPECT_FLOAT_EQ(attack->duration, 0.4f);
    EXPECT_FLOAT_EQ(asset->getAnimations().at(1)->duration, 0.5f);
    const BQExoSkeletonAnimationFrame* first = attack->frames.at(0);
    // Parts are numbered by their place in the part list (torso 0, arm 1, head 2), while the frame
    // keeps its own drawing order, head before torso.
    EXPECT_EQ(first->partIndices, (std::vector<int>{2, 0}));
    EXPECT_EQ(first->matrices.size(), 2u);
    EXPECT_EQ(first->events, (std::vector<std::string>{"hit", "7"}));
    ASSERT_EQ(first->attachPoints.size(), 3u);
    EXPECT_EQ(first->attachPoints[0].index, 1);
    EXPECT_EQ(first->attachPoints[0].name, "a");
    EXPECT_EQ(first->attachPoints[1].index, 2);
    EXPECT_EQ(first->attachPoints[2].index, 3);
    EXPECT_EQ(first->attachPoints[2].name, "c");
    EXPECT_EQ(attack->frames.at(2)->partIndices, (std::vector<int>{1}));
    EXPECT_EQ(asset->findAnimationIndex("idle"), 1);
    EXPECT_EQ(asset->findAnimationIndex("walk"), -1);
}

TEST_F(BQExoSkeletonGLTest, FilesItCannotDrawAreRefusedWithAnError)
{
    struct Case {
        const char* label;
        ValueMap map;
    };
    // Each case below departs in one respect from a file that would load, so a refusal can be
    // traced to that one fault.
    const ValueVector oneAnimation = {animation("idle", {frame(0.1f, {drawn("torso")})})};
    ValueMap noScale = skeleton({part("torso")}, oneAnimation);
    noScale.erase("partScaleCompensation");
    ValueMap noParts = skeleton({}, oneAnimation);
    noParts["parts"] = Value("torso");
    // A part without a loaded image refuses the whole file, unlike a frame element that names an
    // unknown part, which is only skipped. An animation without frames is dropped, so a file
    // holding nothing else ends up with no animation and is refused as well.
    const std::vector<Case> cases = {
        {"partScaleCompensation 0", skeleton({part("torso")}, oneAnimation, 0.0f)},
        {"no partScaleCompensation", noScale},
        {"parts not a list", noParts},
        {"a part frame that is not loaded", skeleton({part("torso"), part("leg")}, oneAnimation)},
        {"no animation", skeleton({part("torso")}, {})},
        {"only animations without frames", skeleton({part("torso")}, {animation("idle", {})})},
    };
    for (const Case& c : cases) {
        std::string log;
        EXPECT_EQ(load(c.map, &log), nullptr) << c.label;
        EXPECT_NE(log.find("ERROR: "), std::string::npos) << c.label << ": " << log;
    }
}

TEST_F(BQExoSkeletonGLTest, ElementsItCannotDrawAreSkippedWithAnError)
{
    std::string log;
    // One good element sits among the bad ones at each level: "torso" after an unknown part and a
    // five-number matrix, "q" after a two-number one, and "idle" after an animation without
    // frames.
    BQExoSkeletonDataAsset* asset = load(
        skeleton({part("torso"), part("arm")},
                 {animation("empty", {}),
                  animation("idle", {frame(0.1f,
                                           {drawn("leg"), drawn("arm", matrix({1, 0, 0, 1, 5})), drawn("torso")},
                                           {Value(ValueMap{{"name", Value("p")}, {"matrix", matrix({1, 2})}}),
                                            attachPoint("q", 0)})})}),
        &log);
    ASSERT_NE(asset, nullptr);
    ASSERT_EQ(asset->getAnimations().size(), 1);
    EXPECT_EQ(asset->findAnimationIndex("empty"), -1);
    const BQExoSkeletonAnimationFrame* first = asset->getAnimations().at(0)->frames.at(0);
    // Indices, matrices and alphas are parallel lists, so a skipped element must leave no entry in
    // any of them. A stray one would pair a part with another part's matrix or alpha.
    EXPECT_EQ(first->partIndices, (std::vector<int>{0}));
    EXPECT_EQ(first->matrices.size(), 1u);
    EXPECT_EQ(first->alphas.size(), 1u);
    ASSERT_EQ(first->attachPoints.size(), 1u);
    EXPECT_EQ(first->attachPoints[0].name, "q");
    for (const char* expected : {"leg.png names no part", "arm.png has no six-number matrix",
                                 "attach point p has no six-number matrix", "animation empty has no frames"}) {
        EXPECT_NE(log.find(expected), std::string::npos) << expected << " in " << log;
    }
}

TEST_F(BQExoSkeletonGLTest, PoseStartsAtTheFirstFrameAndKeepsItsAsset)
{
    BQExoSkeletonDataAsset* asset = load(skeleton(
        {part("torso"), part("arm")},
        {animation("walk", {frame(0.1f, {drawn("arm"), drawn("torso")}, {attachPoint("hand", 0)}), frame(0.1f, {drawn("torso")})}),
         animation("walk", {frame(0.1f, {})})}));
    ASSERT_NE(asset, nullptr);
    // Gives the asset an owner besides the autorelease pool, which is drained further down.
    BQExoSkeletonCache::getInstance()->addAsset(asset, "boss");
    BQExoSkeletonData* pose = BQExoSkeletonData::create();
    ASSERT_TRUE(pose->initWithAsset(BQExoSkeletonCache::getInstance()->getAsset("boss")));
    // Keeps the pose alive when the pool is cleared; the `release()` below balances it.
    pose->retain();
    EXPECT_EQ(pose->getPartIndices(), (std::vector<int>{1, 0}));
    EXPECT_EQ(pose->getAlphas(), (std::vector<int>{255, 255}));
    EXPECT_EQ(pose->getAttachPoints().size(), 1u);
    EXPECT_EQ(pose->getParts().size(), 2u);
    EXPECT_EQ(pose->findAnimationIndex("walk"), 0) << "the first of two animations of one name";
    EXPECT_EQ(pose->findAnimationIndex("run"), -1);
    // A new pose replaces the old one completely: the second frame has no attach point, so "hand"
    // must not linger from the first.
    pose->setPose(*asset->getAnimations().at(0)->frames.at(1));
    EXPECT_EQ(pose->getPartIndices(), (std::vector<int>{0}));
    EXPECT_TRUE(pose->getAttachPoints().empty());

    // Removed from the cache, the asset lives on in the pose.
    engine::PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_TRUE(BQExoSkeletonCache::getInstance()->removeAsset("boss"));
    // The pool and the cache have both let go by now, so the one remaining reference is the pose's
    // own.
    EXPECT_EQ(pose->getAsset()->getReferenceCount(), 1u);
    EXPECT_EQ(pose->getAsset()->findAnimationIndex("walk"), 0);
    pose->release();

    BQExoSkeletonData* empty = BQExoSkeletonData::create();
    bqtest::CaptureStdout capture;
    // A null asset and one into which nothing was loaded are both turned down, so a pose cannot
    // start without a first frame.
    EXPECT_FALSE(empty->initWithAsset(nullptr));
    EXPECT_FALSE(empty->initWithAsset(BQExoSkeletonDataAsset::create()));
    EXPECT_NE(capture.finish().find("ERROR: "), std::string::npos);
}

TEST_F(BQExoSkeletonGLTest, CacheRetainsBeforeReleasingTheOldAsset)
{
    BQExoSkeletonCache* cache = BQExoSkeletonCache::getInstance();
    BQExoSkeletonDataAsset* first = BQExoSkeletonDataAsset::create();
    BQExoSkeletonDataAsset* second = BQExoSkeletonDataAsset::create();
    // `create` leaves a reference with the pool. Retaining and then clearing the pool leaves the
    // test as sole owner with a count of 1, so each change after this comes from the cache.
    first->retain();
    second->retain();
    engine::PoolManager::getInstance()->getCurrentPool()->clear();
    cache->addAsset(first, "boss");
    EXPECT_EQ(first->getReferenceCount(), 2u);
    // The same asset again under its own name must survive the replacement.
    cache->addAsset(first, "boss");
    // One retain and one release cancel out, so the count stays 2. Releasing first would destroy
    // an asset that the cache alone owned before it could be retained again.
    EXPECT_EQ(first->getReferenceCount(), 2u);
    EXPECT_EQ(cache->getAsset("boss"), first);
    cache->addAsset(second, "boss");
    // Replacing the entry gives back the cache's reference to the old asset, leaving only the
    // test's.
    EXPECT_EQ(first->getReferenceCount(), 1u);
    EXPECT_EQ(cache->getAsset("boss"), second);
    EXPECT_TRUE(cache->removeAsset("boss"));
    EXPECT_EQ(second->getReferenceCount(), 1u);
    // Removing a name that is no longer there reports false and changes nothing.
    EXPECT_FALSE(cache->removeAsset("boss"));
    EXPECT_EQ(cache->getAsset("boss"), nullptr);
    // Hands back the references taken at the start; the cache holds neither asset by now, so these
    // are the last ones.
    first->release();
    second->release();
}

} // namespace
