/*
 * Builds small skeletons in code and compares their mesh, pose, pixels and callback order with
 * numbers worked out by hand. The fixture writes a sprite sheet and loads it before a test makes
 * its node. From there showFrame() or an animate action picks a frame, the node's pose takes that
 * frame's part indices and matrices, and the mesh is made from the pose as one quad per part. The
 * action tests read the pose back inside the frame callbacks, which also pins down that the pose
 * changes before the callback runs. Refused input is recognised by an "ERROR: " line on stdout.
 */
#include "game/gameplay/BQExoSkeletonAnimate.h"
#include "game/gameplay/BQExoSkeletonData.h"
#include "game/gameplay/BQExoSkeletonDataAsset.h"
#include "game/gameplay/BQExoSkeletonNode.h"

#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/SpriteFrameCache.h"
#include "tests/game/gameplay/SkeletonFiles.h"
#include "tests/game/support/GameGLTest.h"
#include "tests/support/CaptureStdout.h"
#include "tests/support/GLTest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec3;

namespace {

using namespace bqtest;

constexpr std::uint32_t kRed = rgba(255, 0, 0);
constexpr std::uint32_t kBlue = rgba(0, 0, 255);
constexpr std::uint32_t kClear = rgba(0, 0, 0, 0);

// The file's matrix moving a part by (x, y) in the engine's y-up terms.
Value moveBy(float x, float y)
{
    // The file's y axis points down, so the sign of y is turned: moveBy(0, 30) writes -30 and the
    // part ends up 30 higher on screen.
    return matrix({1, 0, 0, 1, x, -y});
}

Value withAlpha(Value part, float alpha)
{
    // The map is copied, changed and wrapped again, so an alpha already present is replaced and
    // the other entries of the part stay as they were.
    ValueMap map = part.asValueMap();
    map["alpha"] = Value(alpha);
    return Value(map);
}

::testing::AssertionResult atOrigin(const Vec3& v)
{
    // Exact comparison is intended: unused vertices are expected to be set to zero, not computed
    // to something near it.
    if (v.x == 0.0f && v.y == 0.0f && v.z == 0.0f) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << v.x << ", " << v.y << ", " << v.z << ")";
}

::testing::AssertionResult sameRect(const engine::Rect& actual, const engine::Rect& expected)
{
    if (actual.equals(expected)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << actual.origin.x << ", " << actual.origin.y << ", "
                                         << actual.size.width << ", " << actual.size.height << ")";
}

// Records which frame the node showed at each callback.
struct Shown {
    // The index handed to the callback, kept beside the pose so that a mismatch between the two
    // shows up in the comparison.
    int frame;
    std::vector<int> partIndices;
    bool operator==(const Shown& other) const { return frame == other.frame && partIndices == other.partIndices; }
};

// Gives the tests the same three sprites and a stock node whose frames can be told apart by the
// single part they draw.
class BQExoSkeletonNodeGLTest : public GameGLTest {
protected:
    void SetUp() override
    {
        GameGLTest::SetUp();
        // The sizes and colours are what later numbers rest on: the 20 x 20 torso and arm reach 10
        // from their centre, the 10 x 10 head reaches 5, and the last two hex digits make the
        // sprites opaque.
        writeSheet("boss.plist", "boss.png",
                   {{"torso.png", 20, 20, 0xFF0000FF},
                    {"arm.png", 20, 20, 0x0000FFFF},
                    {"head.png", 10, 10, 0x00FF00FF}});
        engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("boss.plist");
    }

    // Frames of 0.1, 0.3 and 0.1 s drawing the torso, the arm and the head, one each.
    BQExoSkeletonNode* threeFrameNode()
    {
        // "idle" is animation 0 and "attack" is animation 1. In "attack" the frame index equals
        // the index of the part drawn, so part indices of {2} mean that frame 2 is showing.
        return skeletonNode(skeleton({part("torso"), part("arm"), part("head")},
                             {animation("idle", {frame(0.1f, {drawn("torso")})}),
                              animation("attack", {frame(0.1f, {drawn("torso")}), frame(0.3f, {drawn("arm")}),
                                                   frame(0.1f, {drawn("head")})})}));
    }

    // Callbacks for every frame that record what the node showed when each ran.
    BQExoSkeletonAnimate::FrameCallbacks recorders(BQExoSkeletonNode* skeleton, std::vector<Shown>* shown,
                                                   std::vector<engine::Node*>* targets = nullptr)
    {
        BQExoSkeletonAnimate::FrameCallbacks callbacks;
        for (int f = 0; f < 3; ++f) {
            // The lambda keeps plain pointers, so the node and both vectors must outlive the
            // action that holds the callbacks. It reads the pose when called, not when it is made.
            callbacks[f] = [skeleton, shown, targets](engine::Node* target, int index) {
                shown->push_back({index, skeleton->getData()->getPartIndices()});
                if (targets != nullptr) targets->push_back(target);
            };
        }
        return callbacks;
    }
};

TEST_F(BQExoSkeletonNodeGLTest, MeshHasFourVerticesAndSixIndicesPerPartAndNeverShrinks)
{
    // The first frame draws three parts and the second two, so switching between them leaves one
    // quad without a part.
    BQExoSkeletonNode* skeleton = skeletonNode(bqtest::skeleton(
        {part("torso"), part("arm"), part("head")},
        {animation("idle", {frame(0.1f, {drawn("torso"), drawn("arm", moveBy(30, 0)), drawn("head", moveBy(0, 30))}),
                            frame(0.1f, {drawn("head"), drawn("torso", moveBy(5, 5))})})}));
    ASSERT_NE(skeleton, nullptr);
    engine::TrianglesCommand::Triangles mesh = skeleton->getTriangles();
    // Three parts give 3 x 4 = 12 vertices and 3 x 6 = 18 indices.
    ASSERT_EQ(mesh.vertCount, 12);
    ASSERT_EQ(mesh.indexCount, 18);
    const std::vector<unsigned short> quad = {mesh.indices[0], mesh.indices[1], mesh.indices[2],
                                              mesh.indices[3], mesh.indices[4], mesh.indices[5]};
    for (int i = 0; i < 3; ++i) {
        // A part's indices repeat the first quad's pattern, moved on by four vertices per part:
        // for the third part, quad[k] + 8.
        for (int k = 0; k < 6; ++k) EXPECT_EQ(mesh.indices[6 * i + k], quad[k] + 4 * i) << i << "," << k;
    }
    // The arm's quad (20 x 20 around the origin) moved 30 to the right; its colour is opaque white.
    float minX = 1e9f;
    float maxX = -1e9f;
    // Vertices 4 to 7 belong to the part drawn second. Its x range of -10..10 moved by 30 becomes
    // 20..40.
    for (int v = 4; v < 8; ++v) {
        minX = std::min(minX, mesh.verts[v].vertices.x);
        maxX = std::max(maxX, mesh.verts[v].vertices.x);
        EXPECT_EQ(mesh.verts[v].colors.r, 255);
        EXPECT_EQ(mesh.verts[v].colors.a, 255);
    }
    EXPECT_FLOAT_EQ(minX, 20.0f);
    EXPECT_FLOAT_EQ(maxX, 40.0f);
    // Copied out before the update, because the comparison below would prove nothing if it read
    // the same memory twice.
    const std::vector<unsigned short> oldTail(mesh.indices + 12, mesh.indices + 18);

    // The frame comes first and the animation second: this is frame 1 of "idle", which needs 8 of
    // the 12 vertices.
    skeleton->showFrame(1, 0);
    skeleton->updateMesh();
    mesh = skeleton->getTriangles();
    // The counts stay at the largest size reached, so the leftover quad has to be made harmless
    // instead of being cut off.
    EXPECT_EQ(mesh.vertCount, 12);
    EXPECT_EQ(mesh.indexCount, 18);
    for (int v = 8; v < 12; ++v) {
        const engine::V3F_C4B_T2F& vertex = mesh.verts[v];
        EXPECT_TRUE(atOrigin(vertex.vertices)) << v;
        // The channels are unsigned bytes, so a sum of zero means that all four are zero.
        EXPECT_EQ(vertex.colors.r + vertex.colors.g + vertex.colors.b + vertex.colors.a, 0) << v;
        EXPECT_EQ(vertex.texCoords.u + vertex.texCoords.v, 0.0f) << v;
    }
    // The third quad's old indices stay, now spanning only the zeroed vertices.
    EXPECT_EQ(std::vector<unsigned short>(mesh.indices + 12, mesh.indices + 18), oldTail);
    // The head now comes first: its 10 x 10 quad around the origin.
    EXPECT_FLOAT_EQ(mesh.verts[0].vertices.x * mesh.verts[0].vertices.x, 25.0f);
}

TEST_F(BQExoSkeletonNodeGLTest, VertexColourIsPremultipliedFromOpacityFactorTimesAlpha)
{
    struct Case {
        float fileAlpha;
        float factor;
        int colour;
    };
    // The product is cut down, not rounded, and held at 255: 255 x 0.5 = 127.5 gives 127, 255 x
    // 0.25 = 63.75 gives 63, and a factor of 1.2 would give 306 but stays at 255.
    const std::vector<Case> cases = {{1.0f, 0.5f, 127}, {1.0f, 1.0f, 255}, {0.5f, 1.0f, 127},
                                     {0.5f, 0.5f, 63},  {1.0f, 0.0f, 0},   {1.0f, 1.2f, 255}};
    for (const Case& c : cases) {
        BQExoSkeletonNode* skeleton =
            skeletonNode(bqtest::skeleton({part("torso")}, {animation("idle", {frame(0.1f, {withAlpha(drawn("torso"), c.fileAlpha)})})}));
        ASSERT_NE(skeleton, nullptr);
        skeleton->setOpacityFactor(c.factor);
        // The node's own opacity does not reach the mesh.
        skeleton->setOpacity(10);
        // The vertices hold the colour themselves, so a new factor has to be worked into the mesh
        // before it can be read there.
        skeleton->updateMesh();
        const engine::V3F_C4B_T2F* verts = skeleton->getTriangles().verts;
        for (int v = 0; v < 4; ++v) {
            // The parts are white, so after premultiplying, red, green and blue equal the alpha.
            EXPECT_EQ(verts[v].colors, engine::RGBAByteColor(c.colour, c.colour, c.colour, c.colour))
                << c.fileAlpha << " x " << c.factor;
        }
    }
}

TEST_F(BQExoSkeletonNodeGLTest, MeshBoxAlwaysHoldsTheOrigin)
{
    // The head (10 x 10) centred on (15, 10): x 10..20, y 5..15.
    BQExoSkeletonNode* skeleton =
        skeletonNode(bqtest::skeleton({part("head", 15, -10)}, {animation("idle", {frame(0.1f, {drawn("head")})})}));
    ASSERT_NE(skeleton, nullptr);
    // The head covers 10..20 by 5..15, but the box starts at the origin, which makes it 20 wide
    // and 15 high.
    EXPECT_TRUE(sameRect(skeleton->getMeshBox(), engine::Rect(0, 0, 20, 15)));
    // Wholly below and left of the origin.
    BQExoSkeletonNode* moved = skeletonNode(
        bqtest::skeleton({part("head", 15, -10)}, {animation("idle", {frame(0.1f, {drawn("head", moveBy(-40, -30))})})}));
    ASSERT_NE(moved, nullptr);
    // Moving by (-40, -30) puts the centre at (-25, -20), so the head covers -30..-20 by -25..-15.
    // Stretched up to the origin, the box is 30 wide and 25 high.
    EXPECT_TRUE(sameRect(moved->getMeshBox(), engine::Rect(-30, -25, 30, 25)));
}

TEST_F(BQExoSkeletonNodeGLTest, PosePartsOutsideTheAssetAreSkippedAndLoggedOnce)
{
    BQExoSkeletonNode* skeleton =
        skeletonNode(bqtest::skeleton({part("torso")}, {animation("idle", {frame(0.1f, {drawn("torso", moveBy(30, 30))})})}));
    ASSERT_NE(skeleton, nullptr);
    BQExoSkeletonData* pose = skeleton->getData();
    // Taken by value, since setPose() on the next line replaces the matrices it comes from.
    const engine::Mat4 shifted = pose->getMatrices()[0];
    // The asset has one part, so 0 is valid while -1 and 7 fall off either end. The valid one sits
    // in the middle to show that a bad entry does not shift its neighbours.
    pose->setPose({-1, 0, 7}, {shifted, shifted, shifted}, {}, {255, 255, 255});
    CaptureStdout capture;
    // Two updates with two bad entries make four chances to log, and a single line is expected
    // from all of them.
    skeleton->updateMesh();
    skeleton->updateMesh();
    const std::string log = capture.finish();
    const engine::TrianglesCommand::Triangles mesh = skeleton->getTriangles();
    // Skipped entries keep their place in the mesh: three entries still take 12 vertices.
    ASSERT_EQ(mesh.vertCount, 12);
    for (int v : {0, 1, 2, 3, 8, 9, 10, 11}) {
        EXPECT_TRUE(atOrigin(mesh.verts[v].vertices)) << v;
        EXPECT_EQ(mesh.verts[v].colors.a, 0) << v;
    }
    // The six indices of a skipped quad all point at its own first vertex, 0 here and 8 for the
    // third, so its triangles have no area.
    for (int k : {0, 1, 2, 3, 4, 5}) EXPECT_EQ(mesh.indices[k], 0) << k;
    for (int k : {12, 13, 14, 15, 16, 17}) EXPECT_EQ(mesh.indices[k], 8) << k;
    // The torso between them is drawn where its matrix puts it.
    EXPECT_GT(mesh.verts[4].vertices.x, 10.0f);
    EXPECT_EQ(mesh.verts[4].colors.a, 255);
    std::size_t lines = 0;
    // Searching on from at + 1 counts each occurrence once and ends when find() reports npos.
    for (std::size_t at = log.find("ERROR: "); at != std::string::npos; at = log.find("ERROR: ", at + 1)) ++lines;
    EXPECT_EQ(lines, 1u) << log;
}

TEST_F(BQExoSkeletonNodeGLTest, ShowFrameRefusesIndicesTheAssetLacks)
{
    BQExoSkeletonNode* skeleton = threeFrameNode();
    ASSERT_NE(skeleton, nullptr);
    // Starts from a frame other than the first, so that a refused call falling back to frame 0
    // would be noticed.
    skeleton->showFrame(2, 1);
    EXPECT_EQ(skeleton->getData()->getPartIndices(), (std::vector<int>{2}));
    // "attack" has frames 0 to 2 and the asset has animations 0 and 1, so these pairs step just
    // past each end, one index at a time.
    for (const auto& [frameIndex, animationIndex] : std::vector<std::pair<int, int>>{{3, 1}, {-1, 1}, {0, 2}, {0, -1}}) {
        CaptureStdout capture;
        skeleton->showFrame(frameIndex, animationIndex);
        EXPECT_NE(capture.finish().find("ERROR: "), std::string::npos) << frameIndex << "," << animationIndex;
        EXPECT_EQ(skeleton->getData()->getPartIndices(), (std::vector<int>{2}));
    }
}

TEST_F(BQExoSkeletonNodeGLTest, FlippingSetsScaleXOnlyWhenTheFlagChanges)
{
    BQExoSkeletonNode* skeleton = threeFrameNode();
    ASSERT_NE(skeleton, nullptr);
    skeleton->setFlippedX(true);
    EXPECT_EQ(skeleton->getScaleX(), -1.0f);
    // The scale is changed behind the flag's back, which makes a second write by setFlippedX()
    // visible.
    skeleton->setScaleX(-2.0f);
    skeleton->setFlippedX(true);
    EXPECT_EQ(skeleton->getScaleX(), -2.0f) << "the same flag again sets nothing";
    EXPECT_TRUE(skeleton->isFlippedX());
    skeleton->setFlippedX(false);
    // A real change of the flag writes plain 1 or -1, so the earlier size of 2 is lost. Code that
    // scales a node must set the scale after flipping it.
    EXPECT_EQ(skeleton->getScaleX(), 1.0f);
    skeleton->setScaleX(2.0f);
    skeleton->setFlippedX(false);
    EXPECT_EQ(skeleton->getScaleX(), 2.0f);
    EXPECT_FALSE(skeleton->isFlippedX());
}

TEST_F(BQExoSkeletonNodeGLTest, NodeUsesTheSharedNoMVPProgramAndNeedsAPose)
{
    BQExoSkeletonNode* skeleton = threeFrameNode();
    ASSERT_NE(skeleton, nullptr);
    // The two pointers are compared, so the node must use the very state object that the shared
    // lookup returns, not an equal one of its own.
    EXPECT_EQ(skeleton->getGLProgramState(), engine::GLProgramState::getOrCreateWithGLProgramName(
                                                  engine::GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP));
    CaptureStdout capture;
    // Without an asset there is no node at all, so callers get null and have to check for it.
    EXPECT_EQ(BQExoSkeletonNode::create(nullptr), nullptr);
    EXPECT_NE(capture.finish().find("ERROR: "), std::string::npos);
}

TEST_F(BQExoSkeletonNodeGLTest, PartsShowTheirColoursWhereThePoseDrawsThemLaterOnTop)
{
    // Torso (red) around the node's origin, arm (blue) 10 up and right; the second frame swaps the order.
    BQExoSkeletonNode* skeleton = skeletonNode(bqtest::skeleton(
        {part("torso"), part("arm")},
        {animation("idle", {frame(0.1f, {drawn("torso"), drawn("arm", moveBy(10, 10))}),
                            frame(0.1f, {drawn("arm", moveBy(10, 10)), drawn("torso")})})}));
    ASSERT_NE(skeleton, nullptr);
    // With the node at (20, 20) the torso covers 10..30 and the arm 20..40 on both axes. They
    // overlap in 20..30, so the pixel at (25, 25) tells which was drawn last.
    skeleton->setPosition(20, 20);
    struct Probe {
        int x;
        int y;
        std::uint32_t colour;
    };
    const auto check = [this](const std::vector<Probe>& probes, const char* label) {
        for (const Probe& p : probes) EXPECT_EQ(pixel(p.x, p.y), p.colour) << label << " at " << p.x << "," << p.y;
    };
    drawNode(skeleton);
    // The points (15, 35) and (35, 15) lie inside the square around both parts but in neither of
    // them, so they catch quads that are too large.
    check({{15, 15, kRed}, {35, 35, kBlue}, {25, 25, kBlue}, {15, 35, kClear}, {35, 15, kClear}, {5, 5, kClear},
           {45, 45, kClear}},
          "arm drawn last");

    skeleton->showFrame(1, 0);
    drawNode(skeleton);
    check({{15, 15, kRed}, {35, 35, kBlue}, {25, 25, kRed}}, "torso drawn last");

    // Premultiplied half opacity blends with one-minus-source-alpha over the clear view.
    skeleton->setOpacityFactor(0.5f);
    drawNode(skeleton);
    // 255 x 0.5 is cut to 127 in colour and alpha alike, and the empty view beneath adds nothing.
    check({{15, 15, rgba(127, 0, 0, 127)}, {35, 35, rgba(0, 0, 127, 127)}}, "half opacity");

    // Mirrored about the node's x: the arm moves to the left of the torso.
    skeleton->setOpacityFactor(1.0f);
    // Opacity is back at 1 first, so the colours can be compared with the full ones again.
    skeleton->setFlippedX(true);
    drawNode(skeleton);
    // Mirrored about x = 20, the arm's 20..40 becomes 0..20 while its y stays 20..40. The torso
    // lies evenly around the node and does not move.
    check({{10, 35, kBlue}, {35, 35, kClear}, {25, 15, kRed}}, "flipped");
}

TEST_F(BQExoSkeletonNodeGLTest, AnimateStartsFramesByDurationAndShowsEverySpannedFrameInOneTick)
{
    BQExoSkeletonNode* skeleton = threeFrameNode();
    ASSERT_NE(skeleton, nullptr);
    std::vector<Shown> shown;
    std::vector<engine::Node*> targets;
    BQExoSkeletonAnimate* animate = BQExoSkeletonAnimate::create()->initWithAnimationAndCallbacks(
        "attack", skeleton, recorders(skeleton, &shown, &targets), 0);
    ASSERT_NE(animate, nullptr);
    // The name is looked up in the asset, where "attack" is the second animation.
    EXPECT_EQ(animate->getAnimationIndex(), 1);
    EXPECT_FLOAT_EQ(animate->getDuration(), 0.5f);
    ASSERT_EQ(animate->getFrameStarts().size(), 3u);
    // Starts are fractions of the whole length of 0.5 s: the second frame begins after 0.1 s,
    // which is 0.2, and the third after 0.4 s, which is 0.8.
    EXPECT_FLOAT_EQ(animate->getFrameStarts()[0], 0.0f);
    EXPECT_FLOAT_EQ(animate->getFrameStarts()[1], 0.2f);
    EXPECT_FLOAT_EQ(animate->getFrameStarts()[2], 0.8f);

    // A node other than the skeleton is the target, to tell the action's target from the node it
    // animates.
    engine::Node* holder = engine::Node::create();
    animate->startWithTarget(holder);
    // update() takes progress from 0 to 1, not seconds. At 0.1 the second frame's start of 0.2 is
    // not yet reached.
    animate->update(0.1f);
    EXPECT_EQ(shown, (std::vector<Shown>{{0, {0}}}));
    // The jump to 0.85 passes both 0.2 and 0.8. Frame 1 is still shown and reported before frame
    // 2, so a slow tick loses no callback.
    animate->update(0.85f);
    EXPECT_EQ(shown, (std::vector<Shown>{{0, {0}}, {1, {1}}, {2, {2}}}));
    EXPECT_EQ(targets, (std::vector<engine::Node*>{holder, holder, holder})) << "callbacks get the action's target";
    animate->update(1.0f);
    EXPECT_EQ(shown.size(), 3u) << "each frame shows once per run";

    // A restart (as a repeat does) plays every frame again, through the interval's own stepping.
    shown.clear();
    engine::Repeat* twice = engine::Repeat::create(animate, 2);
    twice->startWithTarget(holder);
    // Two runs of 0.5 s take about ten steps of 0.1 s. The limit of 12 leaves a little room and
    // keeps a stuck action from looping forever.
    for (int i = 0; i < 12 && !twice->isDone(); ++i) twice->step(0.1f);
    EXPECT_TRUE(twice->isDone());
    ASSERT_EQ(shown.size(), 6u);
    // Entries 3 to 5 belong to the second run, so entry 3 must be frame 0 again.
    EXPECT_EQ(shown[3].frame, 0);
    EXPECT_EQ(shown[5].frame, 2);
}

TEST_F(BQExoSkeletonNodeGLTest, ReverseShowsTheFramesBackwardsOnTheForwardTiming)
{
    BQExoSkeletonNode* skeleton = threeFrameNode();
    ASSERT_NE(skeleton, nullptr);
    std::vector<Shown> shown;
    BQExoSkeletonAnimate::FrameCallbacks onFrame1;
    // Only frame 1 gets a callback, which also covers frames that have none.
    onFrame1[1] = [&shown, skeleton](engine::Node*, int index) {
        shown.push_back({index, skeleton->getData()->getPartIndices()});
    };
    BQExoSkeletonAnimate* forward =
        BQExoSkeletonAnimate::create()->initWithAnimationAndCallbacks("attack", skeleton, onFrame1, 4);
    ASSERT_NE(forward, nullptr);
    BQExoSkeletonAnimate* reversed = forward->reverse();
    ASSERT_NE(reversed, nullptr);
    EXPECT_TRUE(reversed->isReversed());
    EXPECT_FALSE(forward->isReversed());
    EXPECT_EQ(reversed->getShift(), 4);
    EXPECT_EQ(reversed->getAnimatedNode(), skeleton);
    EXPECT_TRUE(reversed->reverse()->isReversed()) << "the reverse of a reverse is still reversed";
    // This action cannot be copied, so code that clones actions must expect null here.
    EXPECT_EQ(forward->clone(), nullptr);

    reversed->startWithTarget(skeleton);
    // In reverse, the slot starting at 0 shows the last frame, 2, then slot 1 shows frame 1 and
    // slot 2 shows frame 0.
    reversed->update(0.0f);
    EXPECT_EQ(skeleton->getData()->getPartIndices(), (std::vector<int>{2}));
    EXPECT_TRUE(shown.empty());
    reversed->update(0.19f);
    EXPECT_EQ(skeleton->getData()->getPartIndices(), (std::vector<int>{2}));
    // A start counts as reached when progress equals it: 0.19 still shows frame 2, and 0.2 already
    // shows frame 1.
    reversed->update(0.2f);
    EXPECT_EQ(skeleton->getData()->getPartIndices(), (std::vector<int>{1}));
    EXPECT_EQ(shown, (std::vector<Shown>{{1, {1}}})) << "the callback of frame 1 runs when frame 1 shows";
    reversed->update(0.79f);
    EXPECT_EQ(skeleton->getData()->getPartIndices(), (std::vector<int>{1}));
    reversed->update(0.8f);
    EXPECT_EQ(skeleton->getData()->getPartIndices(), (std::vector<int>{0}));
    // The callback of frame 1 has run once, and moving on to frame 0 does not call it again.
    EXPECT_EQ(shown.size(), 1u);
}

TEST_F(BQExoSkeletonNodeGLTest, ShiftIsKeptButPlaybackStartsAtTheFirstFrame)
{
    BQExoSkeletonNode* skeleton = threeFrameNode();
    ASSERT_NE(skeleton, nullptr);
    // Puts the last frame on show first, so that seeing part 0 later can only be the action's
    // doing.
    skeleton->showFrame(2, 1);
    BQExoSkeletonAnimate* animate = BQExoSkeletonAnimate::create()->initWithAnimation("attack", skeleton, 2);
    ASSERT_NE(animate, nullptr);
    EXPECT_EQ(animate->getShift(), 2);
    animate->startWithTarget(skeleton);
    animate->update(0.0f);
    EXPECT_EQ(skeleton->getData()->getPartIndices(), (std::vector<int>{0}));
}

TEST_F(BQExoSkeletonNodeGLTest, ZeroLengthAnimationShowsItsLastFrameAtOnceWithCallbacksInOrder)
{
    BQExoSkeletonNode* skeleton = skeletonNode(bqtest::skeleton(
        {part("torso"), part("arm"), part("head")},
        {animation("blink", {frame(0.0f, {drawn("torso")}), frame(0.0f, {drawn("arm")}), frame(0.0f, {drawn("head")})})}));
    ASSERT_NE(skeleton, nullptr);
    std::vector<Shown> shown;
    BQExoSkeletonAnimate* animate =
        BQExoSkeletonAnimate::create()->initWithAnimationAndCallbacks("blink", skeleton, recorders(skeleton, &shown), 0);
    ASSERT_NE(animate, nullptr);
    // With a total length of zero there is nothing to divide by, so the starts are expected to be
    // plain zeros.
    EXPECT_EQ(animate->getFrameStarts(), (std::vector<float>{0, 0, 0}));
    animate->startWithTarget(skeleton);
    // A single step both shows all three frames and finishes the action, leaving the last one on
    // screen.
    animate->step(0.016f);
    EXPECT_TRUE(animate->isDone());
    EXPECT_EQ(shown, (std::vector<Shown>{{0, {0}}, {1, {1}}, {2, {2}}}));
    EXPECT_EQ(skeleton->getData()->getPartIndices(), (std::vector<int>{2}));
}

TEST_F(BQExoSkeletonNodeGLTest, AnimateForANameTheAssetLacksIsNotCreated)
{
    BQExoSkeletonNode* skeleton = threeFrameNode();
    ASSERT_NE(skeleton, nullptr);
    CaptureStdout capture;
    // The init call, not create(), gives the null, so the result to keep and check is the one it
    // returns.
    EXPECT_EQ(BQExoSkeletonAnimate::create()->initWithAnimation("walk", skeleton, 0), nullptr);
    EXPECT_EQ(BQExoSkeletonAnimate::create()->initWithAnimation("attack", nullptr, 0), nullptr);
    const std::string log = capture.finish();
    EXPECT_NE(log.find("ERROR: BQExoSkeletonAnimate: no skeletal animation walk"), std::string::npos) << log;
}

} // namespace
