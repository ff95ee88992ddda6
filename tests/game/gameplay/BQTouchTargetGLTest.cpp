#include "game/gameplay/BQTouchTarget.h"

#include "engine/foundation/Director.h"
#include "engine/platform/GLView.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQLayerBackground.h"
#include "game/gameplay/BQLayerEntities.h"
#include "game/gameplay/PanZoomLayer.h"
#include "game/gui/BQLayerIngameGUI.h"
#include "game/gui/BQRange.h"
#include "tests/game/support/LevelGLTest.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

// An object that waits for a map point: it records what it is offered and when its wait ends.
class WaitingObject : public BQGameObject {
public:
    static WaitingObject* create()
    {
        auto* object = new WaitingObject();
        object->initEmpty();
        object->autorelease();
        return object;
    }

    bool onTouchTargetPosition(int kind, const Vec2& point, const ValueMap& parameters) override
    {
        offered.emplace_back(kind, point);
        lastParameters = parameters;
        return accepts;
    }
    void onTouchTargetEnded() override { ++ended; }

    bool accepts = true;
    int ended = 0;
    std::vector<std::pair<int, Vec2>> offered;
    ValueMap lastParameters;
};

class BQTouchTargetGLTest : public bqtest::LevelGLTest {
protected:
    void SetUp() override
    {
        bqtest::LevelGLTest::SetUp();
        scene = runGameplayScene(1);
        target = BQTouchTarget::getInstance();
        first = WaitingObject::create();
        second = WaitingObject::create();
        scene->getEntitiesLayer()->addChild(first);
        scene->getEntitiesLayer()->addChild(second);
    }

    // A finger down and up at a view point (y grows downwards), held for the given milliseconds and moved
    // by some points to the right on the way (a hand moves a little even in a tap).
    void tap(const Vec2& viewPoint, int heldMillis = 50, float moved = 2)
    {
        engine::GLView* view = engine::Director::getInstance()->getOpenGLView();
        const intptr_t id = 1;
        float x = viewPoint.x;
        float y = viewPoint.y;
        view->handleTouchesBegin(1, &id, &x, &y);
        _wallMillis += heldMillis;
        x += moved;
        view->handleTouchesMove(1, &id, &x, &y);
        view->handleTouchesEnd(1, &id, &x, &y);
    }

    bool rangeShown() const { return scene->getIngameGUILayer()->getRange()->getParent() != nullptr; }

    BQGameplayScene* scene = nullptr;
    BQTouchTarget* target = nullptr;
    WaitingObject* first = nullptr;
    WaitingObject* second = nullptr;
};

TEST_F(BQTouchTargetGLTest, ANewRequestEndsTheOldOneOnceAndTheNextTapGoesToTheNewObject)
{
    target->set(BQTouchTarget::kPoint, first, {});
    EXPECT_TRUE(target->isTarget(first));
    EXPECT_FALSE(first->canBeTouched()) << "no selection while a point is awaited";
    target->set(BQTouchTarget::kSpot, second, {{"power", Value("rain")}});
    EXPECT_EQ(first->ended, 1);
    EXPECT_EQ(second->ended, 0);
    EXPECT_TRUE(target->handleTap(Vec2(10, 20)));
    EXPECT_TRUE(first->offered.empty());
    ASSERT_EQ(second->offered.size(), 1u);
    EXPECT_EQ(second->offered[0], std::make_pair(2, Vec2(10, 20)));
    EXPECT_EQ(second->lastParameters.at("power").asString(), "rain");
    EXPECT_EQ(second->ended, 1);
    EXPECT_EQ(first->ended, 1);
    EXPECT_EQ(target->getKind(), BQTouchTarget::kNone);
    EXPECT_TRUE(first->canBeTouched());
}

TEST_F(BQTouchTargetGLTest, ARefusedTapKeepsTheRequestWaiting)
{
    first->accepts = false;
    target->set(BQTouchTarget::kPoint, first, {});
    EXPECT_FALSE(target->handleTap(Vec2(1, 2)));
    EXPECT_FALSE(target->handleTap(Vec2(3, 4)));
    EXPECT_EQ(first->offered.size(), 2u);
    EXPECT_EQ(first->ended, 0);
    EXPECT_TRUE(target->isTarget(first));
    first->accepts = true;
    EXPECT_TRUE(target->handleTap(Vec2(5, 6)));
    EXPECT_EQ(first->ended, 1);
    EXPECT_FALSE(target->handleTap(Vec2(7, 8))) << "nothing waits any more";
    EXPECT_EQ(first->offered.size(), 3u);
}

TEST_F(BQTouchTargetGLTest, TheWaitingObjectLeavingTheLevelEndsTheWaitButResetTellsNobody)
{
    target->set(BQTouchTarget::kPoint, first, {});
    scene->notifyTargetRemoved(second);
    EXPECT_TRUE(target->isTarget(first));
    scene->notifyTargetRemoved(first);
    EXPECT_EQ(first->ended, 1);
    EXPECT_EQ(target->getKind(), BQTouchTarget::kNone);

    target->set(BQTouchTarget::kSpot, second, {});
    target->reset();
    EXPECT_EQ(second->ended, 0);
    EXPECT_EQ(target->getObject(), nullptr);
}

TEST_F(BQTouchTargetGLTest, EndingAWaitHidesTheRangeCircles)
{
    scene->getIngameGUILayer()->showRange(Vec2(100, 200), 200);
    ASSERT_TRUE(rangeShown());
    target->set(BQTouchTarget::kPoint, first, {});
    EXPECT_TRUE(rangeShown());
    target->clear();
    EXPECT_FALSE(rangeShown());
}

// The tap reaches the object in map space, through the camera's zoom and position.
TEST_F(BQTouchTargetGLTest, ATapOnTheMapHandsTheMapPointToTheWaitingObject)
{
    PanZoomLayer* camera = scene->getCamera();
    camera->setScale(1.3f);
    camera->setPositionClamped(Vec2(0, 0));
    target->set(BQTouchTarget::kPoint, first, {});
    tap(Vec2(98, 768 - 100));
    ASSERT_EQ(first->offered.size(), 1u);
    EXPECT_NEAR(first->offered[0].second.x, (100 - 358.4f) / 1.3f + 512, 1e-2f);
    EXPECT_NEAR(first->offered[0].second.y, (100 - 268.8f) / 1.3f + 384, 1e-2f);
    EXPECT_EQ(target->getKind(), BQTouchTarget::kNone);
}

TEST_F(BQTouchTargetGLTest, ATapNobodyWaitsForDeselectsAndARefusedOneChangesNothing)
{
    scene->getIngameGUILayer()->showRange(Vec2(100, 200), 200);
    first->accepts = false;
    target->set(BQTouchTarget::kPoint, first, {});
    tap(Vec2(300, 300));
    EXPECT_TRUE(target->isTarget(first));
    EXPECT_TRUE(rangeShown()) << "the refused tap deselects nothing";
    target->reset();
    tap(Vec2(300, 300));
    EXPECT_FALSE(rangeShown());
}

// A finger that moved past the dead zone after more than 0.15 s pans the map: lifting it is no tap; the next
// tap is one again, and so are a long press that never left the dead zone and a quick flick.
TEST_F(BQTouchTargetGLTest, ALongDragIsNoTapButTheNextTapIs)
{
    BQLayerBackground* background = scene->getBackgroundLayer();
    BQLayerIngameGUI* circles = scene->getIngameGUILayer();
    circles->showRange(Vec2(100, 200), 200);
    tap(Vec2(300, 300), 2000, 40);
    EXPECT_TRUE(rangeShown());
    EXPECT_FALSE(background->isDragged()) << "the lift clears the drag";
    tap(Vec2(300, 300));
    EXPECT_FALSE(rangeShown());
    for (const std::pair<int, float>& touch : {std::make_pair(2000, 20.0f), std::make_pair(150, 40.0f)}) {
        circles->showRange(Vec2(100, 200), 200);
        tap(Vec2(300, 300), touch.first, touch.second);
        EXPECT_FALSE(rangeShown()) << touch.first << " ms, " << touch.second << " points";
    }
}

// Leaving the level drops the request without telling the object, which may be going away with the level.
TEST_F(BQTouchTargetGLTest, LeavingTheLevelResetsTheRequestSilently)
{
    first->retain();
    target->set(BQTouchTarget::kPoint, first, {});
    runGameplayScene(2);
    EXPECT_EQ(target->getKind(), BQTouchTarget::kNone);
    EXPECT_EQ(target->getObject(), nullptr);
    EXPECT_EQ(first->ended, 0);
    first->release();
}

} // namespace
