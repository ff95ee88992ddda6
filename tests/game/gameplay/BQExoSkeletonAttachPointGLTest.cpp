/*
 * Checks attach points that follow a named point of a skeleton's current frame, first as a bare
 * object and then as one carrying a text label. The fixture writes a one-part sprite sheet, and
 * `figure()` builds a three-frame skeleton from it. The tests pick a frame with `showFrame` and
 * then call `lateUpdate` by hand, since the follower takes over position, opacity and scale in
 * that call. One test instead adds the nodes to a running level scene to see which update list the
 * object joins.
 */
#include "game/gameplay/BQExoSkeletonAttachPoint.h"
#include "game/gameplay/BQExoSkeletonAttachPointLabel.h"
#include "game/gameplay/BQExoSkeletonNode.h"

#include "engine/scene/SpriteFrameCache.h"
#include "engine/ui/Label.h"
#include "tests/game/gameplay/SkeletonFiles.h"
#include "tests/game/support/LevelGLTest.h"
#include "tests/support/CaptureStdout.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

using namespace bqtest;

// Works on a copy of the point's map, so the value handed in stays as it was. Points that skip
// this helper carry no alpha of their own and come out at 255.
Value withAlpha(Value point, float alpha)
{
    ValueMap map = point.asValueMap();
    map["alpha"] = Value(alpha);
    return Value(map);
}

class BQExoSkeletonAttachPointGLTest : public LevelGLTest {
protected:
    void SetUp() override
    {
        LevelGLTest::SetUp();
        // The sheet has to be written before the cache can read it, and its frames have to be in
        // the cache before `figure()` runs, because a skeleton whose part has no loaded sprite
        // frame is refused.
        writeSheet("boss.plist", "boss.png", {{"torso.png", 20, 20}});
        engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("boss.plist");
    }

    // Frame 0 has no "title" point; frame 1 has "hand" twice (index 2 last) and "title" scaled 2 x 3;
    // frame 2 has neither.
    static BQExoSkeletonNode* figure()
    {
        return skeletonNode(skeleton(
            {part("torso")},
            {animation("idle",
                       {frame(0.1f, {drawn("torso")},
                              {withAlpha(attachPoint("hand", 0, matrix({1, 0, 0, 1, 10, 20})), 0.5f)}),
                        frame(0.1f, {drawn("torso")},
                              {attachPoint("hand", 2, matrix({1, 0, 0, 1, 30, 0})), attachPoint("foot", 1, matrix({1, 0, 0, 1, 99, 99})),
                               attachPoint("hand", 0, matrix({1, 0, 0, 1, 20, 0})),
                               attachPoint("title", 3, matrix({2, 0, 0, 3, 5, 5}))}),
                        frame(0.1f, {drawn("torso")})})}));
    }

    // A copy of a DejaVu font where the label's font name leads.
    void installFont(const std::string& name) const
    {
        // The folder must exist before the copy. `copy_file` without options throws if the target
        // is already there, so a name can be installed only once per asset root.
        std::filesystem::create_directories(assetRoot() + "fonts");
        std::filesystem::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", assetRoot() + "fonts/" + name);
    }
};

TEST_F(BQExoSkeletonAttachPointGLTest, FollowsTheImageOfPointOneOneAndTheAlphaOfItsPoint)
{
    BQExoSkeletonNode* skeleton = figure();
    ASSERT_NE(skeleton, nullptr);
    BQExoSkeletonAttachPoint* hand = BQExoSkeletonAttachPoint::create(skeleton, "hand");
    ASSERT_NE(hand, nullptr);
    EXPECT_TRUE(hand->joinsLateUpdate());
    EXPECT_TRUE(hand->isCascadeOpacityEnabled());
    hand->lateUpdate(0.016f);
    // Frame 0 is current without any `showFrame`. Its point lies at (10, 20) with y down, which is
    // (10, -20) with y up, so (1, 1) lands on (11, -19).
    EXPECT_EQ(hand->getPosition(), Vec2(11, -19));
    // 0.5 * 255 is 127.5, cut down to 127.
    EXPECT_EQ(hand->getOpacity(), 127);

    // The last point of the name in pose order (index 2) wins; other names are not followed.
    skeleton->showFrame(1, 0);
    hand->lateUpdate(0.016f);
    // Index 2 comes first in the file but last once sorted, so (30, 0) plus (1, 1) gives (31, 1).
    // Taking the last one in file order would give (21, 1).
    EXPECT_EQ(hand->getPosition(), Vec2(31, 1));
    EXPECT_EQ(hand->getOpacity(), 255);

    // A frame without the point leaves the object where it was.
    hand->setOpacity(40);
    // 40 differs from the 255 set by the previous frame, so a reset to full opacity would show.
    skeleton->showFrame(2, 0);
    hand->lateUpdate(0.016f);
    EXPECT_EQ(hand->getPosition(), Vec2(31, 1));
    EXPECT_EQ(hand->getOpacity(), 40);

    // Without a skeleton there is nothing to follow.
    BQExoSkeletonAttachPoint* loose = BQExoSkeletonAttachPoint::create(nullptr, "hand");
    ASSERT_NE(loose, nullptr);
    loose->setPosition(3, 4);
    loose->lateUpdate(0.016f);
    EXPECT_EQ(loose->getPosition(), Vec2(3, 4));
}

TEST_F(BQExoSkeletonAttachPointGLTest, JoinsTheLateUpdateListOfTheRunningLevel)
{
    // The scene must already be running when the nodes are added, as the object enters the late
    // list on joining it. A size of 1 also shows that the skeleton itself does not join that list.
    TestLevelScene* scene = runLevelScene();
    BQExoSkeletonNode* skeleton = figure();
    ASSERT_NE(skeleton, nullptr);
    scene->addChild(skeleton);
    BQExoSkeletonAttachPoint* hand = BQExoSkeletonAttachPoint::create(skeleton, "hand");
    skeleton->addChild(hand);
    ASSERT_EQ(scene->lateList.size(), 1);
    EXPECT_EQ(scene->lateList.at(0), hand);
    EXPECT_TRUE(scene->fixedList.empty());
    EXPECT_TRUE(scene->frameList.empty());
    hand->removeFromParent();
    EXPECT_TRUE(scene->lateList.empty());
}

TEST_F(BQExoSkeletonAttachPointGLTest, LabelStaysHiddenUntilAFrameHoldsItsPointThenTakesItsScale)
{
    // Needed before `create`, which returns null when the font file is missing.
    installFont("Title.ttf");
    BQExoSkeletonNode* skeleton = figure();
    ASSERT_NE(skeleton, nullptr);
    BQExoSkeletonAttachPointLabel* title = BQExoSkeletonAttachPointLabel::create(
        "Victory", engine::RGBByteColor(250, 200, 10), "Title.ttf", 18, Vec2(0.5f, 0.0f), skeleton, "title",
        engine::Size(120, 30));
    ASSERT_NE(title, nullptr);
    engine::Label* label = title->getLabel();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getParent(), title);
    EXPECT_EQ(label->getString(), "Victory");
    EXPECT_EQ(label->getTTFConfig().fontFilePath, "fonts/Title.ttf");
    EXPECT_EQ(label->getColor(), engine::RGBByteColor(250, 200, 10));
    EXPECT_EQ(label->getAnchorPoint(), Vec2(0.5f, 0.0f));
    EXPECT_EQ(label->getOverflow(), engine::Label::Overflow::SHRINK);
    EXPECT_EQ(label->getHorizontalAlignment(), engine::TextHAlignment::CENTER);
    EXPECT_EQ(label->getVerticalAlignment(), engine::TextVAlignment::CENTER);
    EXPECT_EQ(label->getLineSpacing(), -2.0f);
    EXPECT_EQ(label->getDimensions().width, 120.0f);

    // Frame 0 has no "title" point, so the label stays hidden and the scale keeps its default of
    // 1.
    title->lateUpdate(0.016f);
    EXPECT_FALSE(label->isVisible());
    EXPECT_EQ(title->getScaleX(), 1.0f);

    skeleton->showFrame(1, 0);
    title->lateUpdate(0.016f);
    EXPECT_TRUE(label->isVisible());
    EXPECT_FLOAT_EQ(title->getScaleX(), 2.0f);
    EXPECT_FLOAT_EQ(title->getScaleY(), 3.0f);
    // Scaling (1, 1) by 2 x 3 gives (2, 3); adding the y-up offset (5, -5) gives (7, -2).
    EXPECT_EQ(title->getPosition(), Vec2(7, -2));

    // Once shown it stays shown, and fades with the point.
    skeleton->showFrame(2, 0);
    title->lateUpdate(0.016f);
    EXPECT_TRUE(label->isVisible());
    // Set on the parent and read from the label, which shows that opacity cascades down to the
    // text.
    title->setOpacity(100);
    EXPECT_EQ(label->getDisplayedOpacity(), 100);
}

TEST_F(BQExoSkeletonAttachPointGLTest, LabelWithoutItsFontIsNotCreatedAndAnEmptyOneHasAnEmptyLabel)
{
    BQExoSkeletonNode* skeleton = figure();
    ASSERT_NE(skeleton, nullptr);
    CaptureStdout capture;
    EXPECT_EQ(BQExoSkeletonAttachPointLabel::create("Victory", engine::RGBByteColor(), "Missing.ttf", 18, Vec2(),
                                                    skeleton, "title", engine::Size(120, 30)),
              nullptr);
    EXPECT_NE(capture.finish().find("ERROR: attach point title"), std::string::npos);

    // Made with `new` and not through `create`, so the test owns the single reference and gives it
    // back with `release()` at the end.
    auto* empty = new BQExoSkeletonAttachPointLabel();
    ASSERT_TRUE(empty->initEmpty());
    ASSERT_NE(empty->getLabel(), nullptr);
    EXPECT_EQ(empty->getLabel()->getParent(), empty);
    EXPECT_EQ(empty->getLabel()->getString(), "");
    // With no skeleton, showing the label is all it can do.
    empty->applyPointTransform();
    EXPECT_TRUE(empty->getLabel()->isVisible());
    empty->release();
}

} // namespace
