// Test fixture: the director running an empty scene on a 320 x 240 headless frame that shows a 160 x 120 design
// area, two pixels per design point; views over the GL view are tested against it.
#pragma once

#include "engine/foundation/Director.h"
#include "engine/platform/linux/GLViewImpl.h"
#include "engine/scene/Scene.h"

#include <gtest/gtest.h>

namespace bqtest {

class HeadlessSceneTest : public testing::Test {
protected:
    void SetUp() override;
    // The director ends with its view: the next case of the process starts as in a fresh one.
    void TearDown() override;

    // A tap at frame pixels (y down from the top), as the platform reports it.
    void tap(float x, float yFromTop);

    engine::Director* director = nullptr;
    engine::GLViewImpl* view = nullptr;
    engine::Scene* scene = nullptr;
};

} // namespace bqtest
