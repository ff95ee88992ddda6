// Shared set-up for the scroll, list and page view tests: a running scene on a 1024 x 768 view at scale 1,
// scripted touches, and a test-driven input clock so that drag velocities are exact.
#pragma once

#include "engine/foundation/Director.h"
#include "engine/foundation/InputClock.h"
#include "engine/platform/GLView.h"
#include "engine/scene/Scene.h"
#include "tests/support/Frames.h"
#include "tests/support/GLTest.h"
#include "tests/support/TouchScene.h"

#include <cstdint>
#include <string>
#include <vector>

namespace bqtest {

class ScrollFixture : public GLTest, protected TouchScene {
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        engine::InputClock::set([this] { return clockMs; });
        startScene();
    }

    void TearDown() override
    {
        engine::InputClock::set(nullptr);
        GLTest::TearDown();
    }

    // A drag from (x, y0) through evenly spaced moves to (x, y1), msPerMove apart on the input clock.
    void dragY(float x, float y0, float y1, int moves, long long msPerMove, bool release = true)
    {
        down(x, y0);
        for (int i = 1; i <= moves; ++i) {
            clockMs += msPerMove;
            move(x, y0 + (y1 - y0) * float(i) / float(moves));
        }
        if (release) {
            clockMs += msPerMove;
            up(x, y1);
        }
    }
    void dragX(float y, float x0, float x1, int moves, long long msPerMove)
    {
        down(x0, y);
        for (int i = 1; i <= moves; ++i) {
            clockMs += msPerMove;
            move(x0 + (x1 - x0) * float(i) / float(moves), y);
        }
        clockMs += msPerMove;
        up(x1, y);
    }

    // Frames of 1/60 s covering the seconds; the input clock follows.
    void frames(float seconds)
    {
        const int n = int(seconds * 60.0f + 0.5f);
        for (int i = 0; i < n; ++i) {
            clockMs += 17;
            runFrames(1, 1.0f / 60);
        }
    }

    long long clockMs = 100000;
};

} // namespace bqtest
