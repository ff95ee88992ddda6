#include "tests/support/CaptureStdout.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace {

TEST(CaptureStdoutTest, APassingTestKeepsTheCapturedTextOffTheDescriptor)
{
    EXPECT_EXIT(
        {
            bqtest::CaptureStdout err(2);
            std::fputs("kept quiet\n", stderr);
            if (err.finish() != "kept quiet\n") std::_Exit(3);
            std::fputs("after\n", stderr);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "^after\n$");
}

// A failure reported while the descriptor is captured (an assertion in a loop that returns early) must reach it.
TEST(CaptureStdoutTest, AFailedTestGetsTheCapturedTextBack)
{
    EXPECT_EXIT(
        {
            {
                bqtest::CaptureStdout err(2);
                std::fputs("the engine's line\n", stderr);
                ADD_FAILURE() << "the failure's message";
            }
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "the engine's line");
}

} // namespace
