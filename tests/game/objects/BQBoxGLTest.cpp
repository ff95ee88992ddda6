/*
 * Checks that a box plays its idle animation once by itself and its opening once for each call to
 * open(). The tests tell playing from resting by the sprite frame, which changes during an
 * animation and then stays on the last picture.
 */
#include "game/objects/BQBox.h"

#include "engine/foundation/Director.h"
#include "engine/scene/ActionManager.h"
#include "game/gameplay/BQLayerEntities.h"
#include "tests/game/support/ObjectBench.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

// "idle" plays "bench_short" (0.5 s), "open" "bench_run" (1 s).
class BQBoxGLTest : public bqtest::ObjectBench {
protected:
    BQBox* box()
    {
        BQBox* made = BQBox::create({{"animations", animations({{"idle", "bench_short"}, {"open", "bench_run"}})}},
                                    Vec2(300, 300));
        EXPECT_NE(made, nullptr);
        // The box joins the level so that stepping runs its animations.
        if (made != nullptr) entities()->addChild(made);
        return made;
    }
};

TEST_F(BQBoxGLTest, ItIdlesOnceThenOpensOncePerCall)
{
    BQBox* made = box();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->getPosition(), Vec2(300, 300));
    std::vector<std::string> shown = stepWatchingAnimations(made, 120);
    EXPECT_EQ(shown, std::vector<std::string>{"bench_short"});
    engine::SpriteFrame* last = made->getSpriteFrame();
    stepFrames(30);
    EXPECT_EQ(made->getSpriteFrame(), last) << "idle plays once";
    // A second round shows that open() starts the animation afresh after it has come to rest.
    for (int shot = 0; shot < 2; ++shot) {
        made->open();
        std::set<engine::SpriteFrame*> frames;
        for (int step = 0; step < 60; ++step) {
            stepFrames(1);
            ASSERT_EQ(shownAnimation(made), "bench_run") << "shot " << shot;
            frames.insert(made->getSpriteFrame());
        }
        // One second of animation has 30 pictures, each shown for two steps; one may be missed at
        // the edges.
        EXPECT_GE(frames.size(), 29u) << "the whole opening";
        last = made->getSpriteFrame();
        stepFrames(30);
        EXPECT_EQ(made->getSpriteFrame(), last) << "it opens once";
    }
}

TEST_F(BQBoxGLTest, ABoxWithoutItsAnimationsStillMakesAndOpensQuietly)
{
    BQBox* made = BQBox::create({}, Vec2(10, 20));
    ASSERT_NE(made, nullptr);
    made->open();
    // This box has no parent and is never stepped, so the running actions are counted instead.
    EXPECT_EQ(engine::Director::getInstance()->getActionManager()->getNumberOfRunningActionsInTarget(made), 0);
}

} // namespace
