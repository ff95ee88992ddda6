/*
 * Captures standard output around calls to the engine's log and compares the text; a forwarder
 * collects lines in g_forwarded. The forwarder and the filter outlive a single test, so each test
 * that sets one puts null back before it ends. The last test builds on that when it expects no
 * forwarder.
 */
#include "engine/foundation/Log.h"
#include "engine/foundation/LogFilter.h"
#include "tests/support/CaptureStdout.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

// Shared by two tests: the forwarding test expects exactly one entry, and the filter test clears
// the list both before and after its own lines.
std::vector<std::string> g_forwarded;
void recordLine(const char* line) { g_forwarded.emplace_back(line); }

TEST(Log, WritesTheFormattedTextAndOneNewline) {
    bqtest::CaptureStdout out;
    engine::log("value %d of %s", 3, "three");
    EXPECT_EQ(out.finish(), "value 3 of three\n");
}

TEST(Log, EmptyFormatWritesOnlyANewline) {
    bqtest::CaptureStdout out;
    engine::log("%s", "");
    const char* empty = "";  // a literal "" would trip the zero-length format warning
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-security"
    engine::log(empty);
#pragma GCC diagnostic pop
    EXPECT_EQ(out.finish(), "\n\n");
}

TEST(Log, LongMessagesAreWrittenWhole) {
    // Three neighbouring lengths, then two far longer ones. The whole text is compared, so one
    // lost or doubled character fails.
    for (size_t length : {size_t(16380), size_t(16381), size_t(16382), size_t(20000), size_t(100000)}) {
        const std::string text(length, 'x');
        bqtest::CaptureStdout out;
        engine::log("%s", text.c_str());
        EXPECT_EQ(out.finish(), text + "\n") << "length " << length;
    }
}

TEST(Log, ForwardsEachLineWithItsNewlineWhileAForwarderIsSet) {
    bqtest::CaptureStdout out;
    engine::log("before");
    engine::setLogForwarder(&recordLine);
    engine::log("during %d", 1);
    engine::setLogForwarder(nullptr);
    engine::log("after");
    EXPECT_EQ(out.finish(), "before\nduring 1\nafter\n");
    ASSERT_EQ(g_forwarded.size(), 1u);
    EXPECT_EQ(g_forwarded[0], "during 1\n");
}

bool keepShouting(const char* line) { return line[0] == '!'; }

TEST(Log, AFilterKeepsLinesFromTheOutputButTheForwarderHearsThemAll) {
    g_forwarded.clear();
    bqtest::CaptureStdout out;
    engine::setLogForwarder(&recordLine);
    engine::setLogFilter(&keepShouting);
    EXPECT_EQ(engine::getLogFilter(), &keepShouting);
    // Goes to the forwarder but not to the output, because its first character is not '!'.
    engine::log("quiet %d", 1);
    engine::log("!loud %d", 2);
    engine::setLogFilter(nullptr);
    engine::log("quiet again");
    engine::setLogForwarder(nullptr);
    EXPECT_EQ(out.finish(), "!loud 2\nquiet again\n");
    EXPECT_EQ(g_forwarded, (std::vector<std::string>{"quiet 1\n", "!loud 2\n", "quiet again\n"}));
    g_forwarded.clear();
}

TEST(Log, WorkerThreadsLogWholeLinesWithoutADirector) {
    bqtest::CaptureStdout out;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 50; ++i) engine::log("thread %d line %d", t, i);
        });
    // Joining before finish() makes sure that the capture holds all 4 * 50 = 200 lines.
    for (auto& th : threads) th.join();
    const std::string text = out.finish();
    size_t lines = 0;
    for (char c : text) lines += c == '\n';
    EXPECT_EQ(lines, 200u);
    EXPECT_NE(text.find("thread 3 line 49\n"), std::string::npos);
    EXPECT_EQ(engine::getLogForwarder(), nullptr);
}

} // namespace
