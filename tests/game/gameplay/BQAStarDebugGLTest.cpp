/*
 * Checks the debug drawing of found routes against a real running scene. A route is searched first
 * with the flag off and then with it on, and the scene's child count before the searches is the
 * baseline for both the added rectangles and their disappearance after three seconds.
 */
#include "game/gameplay/BQAStar.h"

#include "engine/foundation/Director.h"
#include "engine/scene/DrawNode.h"
#include "engine/scene/Scene.h"
#include "tests/game/support/GameGLTest.h"
#include "tests/support/Frames.h"

#include <gtest/gtest.h>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;

namespace {

class BQAStarDebugGLTest : public bqtest::GameGLTest {};

TEST_F(BQAStarDebugGLTest, RouteCellsShowInTheRunningSceneForThreeSeconds)
{
    engine::Director* director = engine::Director::getInstance();
    // The test gives up its own reference after handing the view over, so the director has to hold
    // one of its own.
    auto* view = new bqtest::RecordingGLView(engine::Size(1024, 768));
    director->setOpenGLView(view);
    view->release();
    engine::Scene* scene = engine::Scene::create();
    director->runWithScene(scene);
    bqtest::runFrames(1, 1.0f / 60);
    ASSERT_EQ(director->getRunningScene(), scene);

    ValueVector cells;
    for (int column = 0; column < 8; ++column) {
        for (int row = 0; row < 50; ++row) {
            cells.push_back(Value(ValueMap{{"column", Value(column)}, {"row", Value(row)}, {"walkable", Value(true)}}));
        }
    }
    BQAStar* search = BQAStar::create(cells);
    ASSERT_NE(search, nullptr);
    const auto before = scene->getChildrenCount();
    // The route leaves out the start cell, so going from column 1 to column 4 gives three cells,
    // not four.
    ASSERT_EQ(search->findPath(BQAStarGrid::getCellCentre(1, 1), BQAStarGrid::getCellCentre(4, 1), 1).size(), 3);
    EXPECT_EQ(scene->getChildrenCount(), before) << "no rectangles without the debug flag";

    search->setDebugDraw(true);
    ASSERT_EQ(search->findPath(BQAStarGrid::getCellCentre(1, 1), BQAStarGrid::getCellCentre(4, 1), 1).size(), 3);
    ASSERT_EQ(scene->getChildrenCount(), before + 3);
    const engine::Vec2 half(BQAStarGrid::kHalfCell, BQAStarGrid::kHalfCell);
    // Goal first: cells 4, 3 and 2 of row 1, each rectangle covering its cell.
    for (int i = 0; i < 3; ++i) {
        // New rectangles are appended behind the existing children, so the first one is at index
        // before.
        auto* rect = dynamic_cast<engine::DrawNode*>(scene->getChildren().at(static_cast<ssize_t>(before) + i));
        ASSERT_NE(rect, nullptr);
        EXPECT_EQ(rect->getPosition(), BQAStarGrid::getCellCentre(4 - i, 1) - half);
    }

    // 170 frames are about 2.83 s and the 20 after them bring the total to about 3.17 s, which
    // brackets the 3 s limit without depending on an exact frame.
    bqtest::runFrames(170, 1.0f / 60);
    EXPECT_EQ(scene->getChildrenCount(), before + 3) << "still shown before 3 s";
    bqtest::runFrames(20, 1.0f / 60);
    EXPECT_EQ(scene->getChildrenCount(), before);
}

} // namespace
