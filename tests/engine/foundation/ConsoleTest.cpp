/*
 * Drives the director's console through a socket pair: a command goes in through parseCommand with
 * one end as its connection, and the answer is read back from the other end. Some commands answer
 * inside parseCommand, while others only post a job, so their tests call runPosted, which runs one
 * scheduler update, before they look at the effect. Each fixture test works on the director's own
 * console and a fresh connection, and the upload fixture adds a temporary writable folder. The
 * helper tests need no director and call the console's static functions or a Console of their own.
 * The last two tests end the director and check what becomes of the log forwarder.
 */
#include "engine/foundation/Console.h"

#include "engine/foundation/Base64.h"
#include "engine/foundation/Director.h"
#include "engine/foundation/FileUtils.h"
#include "engine/foundation/Log.h"
#include "engine/foundation/Scheduler.h"
#include "engine/platform/GLView.h"
#include "tests/support/CaptureStdout.h"
#include "tests/support/GLTest.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <string>
#include <vector>

namespace engine {

namespace {

// One end of a socket pair is handed to the console, the test reads the other.
class Connection {
public:
    Connection()
    {
        // Both ends start at -1, so if socketpair fails the destructor finds nothing to close. The
        // check is an EXPECT because gtest's fatal assertions cannot be used in a constructor.
        int fds[2] = {-1, -1};
        EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
        console = fds[0];
        peer = fds[1];
    }
    ~Connection()
    {
        // A test that closes an end itself has to set the member to -1. Otherwise the number would
        // be closed again here, when it may already belong to another descriptor.
        if (console >= 0) close(console);
        if (peer >= 0) close(peer);
    }
    // Everything sent so far.
    std::string reply() const
    {
        std::string text;
        char buffer[4096];
        for (;;) {
            // MSG_DONTWAIT turns an empty socket into an error instead of a wait, which ends the
            // loop; a closed other end gives 0 and ends it too. The bytes are consumed, so a
            // second call returns only what arrived in between.
            const ssize_t n = recv(peer, buffer, sizeof(buffer), MSG_DONTWAIT);
            if (n <= 0) break;
            text.append(buffer, static_cast<size_t>(n));
        }
        return text;
    }
    // The send blocks while the socket buffer is full, so text larger than the buffer needs
    // someone reading the console end at the same time. A failed ASSERT leaves only this function,
    // and the calling test goes on.
    void write(const std::string& bytes) const
    {
        ASSERT_EQ(send(peer, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
    }
    int console = -1;
    int peer = -1;
};

// One touch call as the view received it. The kind is 'b' for begin, 'm' for move and 'e' for end.
struct TouchRecord {
    char kind;
    intptr_t id;
    float x;
    float y;
};

// A view without a window that keeps the touches it is given, in order of arrival. It implements
// end and swapBuffers so that the director can use it like a real one.
class RecordingGLView : public GLView {
public:
    // The resolution tests rely on these numbers: 480 x 320 is the size they expect in the report
    // and before a change is applied.
    RecordingGLView() { _designResolutionSize = Size(480, 320); }
    // As a real view: ending drops the reference the director handed over.
    void end() override { release(); }
    void swapBuffers() override {}
    void handleTouchesBegin(int num, const intptr_t ids[], const float xs[], const float ys[]) override
    {
        // Only calls with a single touch are recorded. Touches bundled into one call would
        // therefore show up as missing events in the tests that count them.
        if (num == 1) events.push_back({'b', ids[0], xs[0], ys[0]});
    }
    void handleTouchesMove(int num, const intptr_t ids[], const float xs[], const float ys[]) override
    {
        if (num == 1) events.push_back({'m', ids[0], xs[0], ys[0]});
    }
    void handleTouchesEnd(int num, const intptr_t ids[], const float xs[], const float ys[]) override
    {
        if (num == 1) events.push_back({'e', ids[0], xs[0], ys[0]});
    }
    std::vector<TouchRecord> events;
};

} // namespace

class ConsoleTest : public bqtest::GLTest {
protected:
    // A failed ASSERT in SetUp makes gtest skip the test body, so the tests can use both pointers
    // without checking them.
    void SetUp() override
    {
        bqtest::GLTest::SetUp();
        director = Director::getInstance();
        ASSERT_NE(director, nullptr);
        console = director->getConsole();
        ASSERT_NE(console, nullptr);
    }
    // Runs the jobs posted to the main thread.
    void runPosted() { director->getScheduler()->update(0.0f); }
    // The new view starts with the caller's reference. Releasing it after setOpenGLView leaves the
    // view to the director, so the returned pointer is borrowed and is good only while the
    // director keeps the view.
    RecordingGLView* attachView()
    {
        auto* view = new RecordingGLView();
        director->setOpenGLView(view);
        view->release();
        return view;
    }

    Director* director = nullptr;
    Console* console = nullptr;
    Connection conn;
};

// ---- the table and its texts

TEST_F(ConsoleTest, HoldsTheFifteenCommandsAndTheirSubCommands)
{
    // The size check below catches a command too many, and the loop names the one that is missing.
    const std::vector<std::string> names = {"allocator", "config",     "debugmsg",   "director", "exit",
                                            "fileutils", "fps",        "help",       "projection", "resolution",
                                            "scenegraph", "texture",   "touch",      "upload",   "version"};
    EXPECT_EQ(console->getCommands().size(), names.size());
    for (const std::string& name : names) EXPECT_NE(console->getCommand(name), nullptr) << name;
    // These two have no handler of their own and act only through their sub commands.
    EXPECT_FALSE(console->getCommand("director")->callback);
    EXPECT_FALSE(console->getCommand("touch")->callback);
    EXPECT_EQ(console->getCommand("director")->subCommands.size(), 5u);
    EXPECT_EQ(console->getCommand("resolution")->subCommands.count(""), 1u);
}

// A line to send and the exact text expected back. An empty reply means that the command must stay
// silent.
struct ReplyCase {
    const char* line;
    const char* reply;
};

TEST_F(ConsoleTest, AtOnceCommandsAnswerTheirTexts)
{
    // No scheduler update runs in this test, so the replies must be written inside parseCommand.
    // The touch cases cover too few and too many coordinates, a word in place of a number, a
    // number with trailing text ("2y"), and 1e30, which is a valid number but is still refused.
    const ReplyCase cases[] = {
        {"allocator", "allocator diagnostics not available. EN_ENABLE_ALLOCATOR_DIAGNOSTICS must be set to 1 in "
                      "engineConfig.h\n"},
        {"debugmsg", "Debug message is: off\n"},
        {"fps", "FPS is: off\n"},
        {"projection", "Current projection: 3d\n"},
        {"version", "engine-3.17\n"},
        {"touch tap 1", "touch: invalid arguments.\n"},
        {"touch tap 1 2 3", "touch: invalid arguments.\n"},
        {"touch tap x 2", "touch: invalid arguments.\n"},
        {"touch tap 1 2y", "touch: invalid arguments.\n"},
        {"touch swipe 1 2 3", "touch: invalid arguments.\n"},
        {"touch swipe 0 0 1e30 0", "touch: invalid arguments.\n"},
        {"nosuch", "unknown command: nosuch\n"},
        {"fileutils flush", ""},
        {"director resume", ""},
    };
    // One connection serves all the cases, because reply() drains it and each comparison sees only
    // its own answer.
    for (const ReplyCase& c : cases) {
        console->parseCommand(conn.console, c.line);
        EXPECT_EQ(conn.reply(), c.reply) << c.line;
    }
}

TEST_F(ConsoleTest, UnknownCommandIsReportedAsFailure)
{
    // runCommand takes the name and the arguments apart from each other and returns whether the
    // name was found. The message goes to the connection as well.
    EXPECT_FALSE(console->runCommand(conn.console, "nosuch", ""));
    EXPECT_EQ(conn.reply(), "unknown command: nosuch\n");
    EXPECT_TRUE(console->runCommand(conn.console, "version", ""));
}

TEST_F(ConsoleTest, PostedCommandsAnswerAtTheNextUpdateFollowedByThePrompt)
{
    console->parseCommand(conn.console, "scenegraph");
    // Nothing is written yet: parseCommand has only posted the job, and the answer comes with the
    // update below.
    EXPECT_EQ(conn.reply(), "");
    runPosted();
    // No scene has been started, so the count is 0. The prompt follows the output because a posted
    // answer arrives after parseCommand has returned.
    EXPECT_EQ(conn.reply(), "\nTotal Nodes: 0\n> ");

    console->parseCommand(conn.console, "config");
    runPosted();
    const std::string config = conn.reply();
    // Guards the subtraction below, which would wrap around for a reply shorter than two
    // characters.
    ASSERT_GE(config.size(), 2u);
    EXPECT_EQ(config.substr(config.size() - 2), "> ");

    console->parseCommand(conn.console, "fileutils");
    runPosted();
    const std::string files = conn.reply();
    // rfind with position 0 can match only at the very start, so this tests for a prefix without
    // searching the whole text.
    EXPECT_EQ(files.rfind("\nSearch Paths:\n", 0), 0u);
    EXPECT_NE(files.find("\nResolution Order:\n"), std::string::npos);
    EXPECT_NE(files.find("\nWritable Path:\n" + FileUtils::getInstance()->getWritablePath() + "\n"), std::string::npos);
    EXPECT_NE(files.find("\nFull Path Cache:\n"), std::string::npos);
    EXPECT_EQ(files.substr(files.size() - 2), "> ");
}

TEST_F(ConsoleTest, ProjectionAndFpsFollowTheDirector)
{
    attachView();
    console->parseCommand(conn.console, "projection 2d");
    console->parseCommand(conn.console, "fps on");
    EXPECT_EQ(conn.reply(), "");
    // One update runs both jobs posted above.
    runPosted();
    EXPECT_EQ(director->getProjection(), Director::Projection::TWO_D);
    EXPECT_TRUE(director->isDisplayStats());
    console->parseCommand(conn.console, "projection");
    console->parseCommand(conn.console, "fps");
    EXPECT_EQ(conn.reply(), "Current projection: 2d\nFPS is: on\n");
    // The trailing space belongs to the case: "fps off " still switches the display off, whereas
    // "debugmsg on " is not taken as "on".
    console->parseCommand(conn.console, "fps off ");
    runPosted();
    EXPECT_FALSE(director->isDisplayStats());
}

TEST_F(ConsoleTest, ResolutionReportAndChange)
{
    attachView();
    console->parseCommand(conn.console, "resolution");
    const std::string report = conn.reply();
    // Only the beginning of the report is compared, so more lines may follow. The sizes come from
    // RecordingGLView.
    EXPECT_EQ(report.rfind("Window Size:\n\t480 x 320 (points)\n\t480 x 320 (pixels)\n\t480 x 320 (design resolution)\n", 0),
              0u)
        << report;
    console->parseCommand(conn.console, "resolution 800 600 2");
    EXPECT_EQ(conn.reply(), "");
    // The old width still holds here, which shows that the change is made by the posted job and
    // not while the line is parsed.
    EXPECT_EQ(director->getOpenGLView()->getDesignResolutionSize().width, 480.0f);
    runPosted();
    EXPECT_EQ(director->getOpenGLView()->getDesignResolutionSize().width, 800.0f);
    EXPECT_EQ(director->getOpenGLView()->getDesignResolutionSize().height, 600.0f);
    // An unknown policy is refused.
    console->parseCommand(conn.console, "resolution 100 100 99");
    runPosted();
    EXPECT_EQ(director->getOpenGLView()->getDesignResolutionSize().width, 800.0f);
    // Negative and huge sizes are refused with a log line.
    for (const char* line : {"resolution -800 600 2", "resolution 800 -1 2", "resolution 100000 600 2",
                             "resolution 800 16385 2"}) {
        // The capture spans the parse and the update, so the log line is caught whichever of the
        // two writes it. Each line has one bad dimension next to a valid one, so width and height
        // are each shown to be checked, 16385 being the smallest height tried that is too large.
        bqtest::CaptureStdout capture;
        console->parseCommand(conn.console, line);
        runPosted();
        EXPECT_NE(capture.finish().find("out of range"), std::string::npos) << line;
        EXPECT_EQ(director->getOpenGLView()->getDesignResolutionSize().width, 800.0f) << line;
        EXPECT_EQ(director->getOpenGLView()->getDesignResolutionSize().height, 600.0f) << line;
    }
}

TEST_F(ConsoleTest, HelpListsEveryCommandWithAlignedTabs)
{
    console->parseCommand(conn.console, "help");
    const std::string help = conn.reply();
    ASSERT_EQ(help.rfind("\nAvailable commands:\n", 0), 0u);
    // The heading is 21 characters long with its two newlines. splitString adds no empty piece
    // after the last newline, so the number of pieces equals the number of commands.
    const std::vector<std::string> lines = Console::splitString(help.substr(21), '\n');
    EXPECT_EQ(lines.size(), 15u);
    for (const std::string& line : lines) EXPECT_EQ(line[0], '\t') << line;
    EXPECT_NE(help.find("\tscenegraph\t\tPrint the scene graph\n"), std::string::npos);
    // The number of tabs depends on the length of the name. With tab stops every 8 columns, "fps"
    // ends at column 11 and three tabs lead to 32, while "scenegraph" ends at 18 and needs only
    // two to get there.
    EXPECT_NE(help.find("\tfps\t\t\tTurn on / off the FPS. Args: [-h | help | on | off | ]\n"), std::string::npos);
    EXPECT_NE(help.find("\tversion\t\t\tprint version string \n"), std::string::npos);
    // Sub commands get no line of their own; "on" may appear only inside the argument list of its
    // parent.
    EXPECT_EQ(help.find("\ton\t"), std::string::npos);
}

// ---- log forwarding

TEST_F(ConsoleTest, DirectorRegistersItsConsoleForTheLog)
{
    // SetUp has already fetched the director, and nothing else in this test installs a forwarder.
    EXPECT_NE(getLogForwarder(), nullptr);
}

// Lines logged before "debugmsg on" must be dropped, not saved up for a later start of forwarding.
TEST_F(ConsoleTest, NothingIsKeptWhileForwardingIsOff)
{
    bqtest::CaptureStdout out;
    for (int i = 0; i < 5; ++i) log("line %d", i);
    out.finish();
    EXPECT_FALSE(console->isDebugForwarding());
    EXPECT_TRUE(console->getDebugStrings().empty());
}

TEST_F(ConsoleTest, EveryLineIsKeptWithItsNewlineWhileForwardingIsOn)
{
    console->parseCommand(conn.console, "debugmsg on");
    EXPECT_TRUE(console->isDebugForwarding());
    bqtest::CaptureStdout out;
    log("first %d", 1);
    log("second");
    out.finish();
    // The lines are kept after formatting, each with one newline added. They have not gone to the
    // connection, since the reply below holds only the answer to debugmsg.
    EXPECT_EQ(console->getDebugStrings(), (std::vector<std::string>{"first 1\n", "second\n"}));
    console->parseCommand(conn.console, "debugmsg");
    EXPECT_EQ(conn.reply(), "Debug message is: on\n");

    // "on " is not "on": forwarding goes off.
    console->parseCommand(conn.console, "debugmsg on ");
    EXPECT_FALSE(console->isDebugForwarding());
    bqtest::CaptureStdout out2;
    log("third");
    out2.finish();
    // The third line is not added, and switching off does not discard the two lines already kept.
    EXPECT_EQ(console->getDebugStrings().size(), 2u);
}

// ---- touches

TEST_F(ConsoleTest, TapBeginsAndEndsOneTouch)
{
    RecordingGLView* view = attachView();
    console->parseCommand(conn.console, "touch tap 100 200");
    EXPECT_EQ(conn.reply(), "");
    // The touch is posted, not delivered by the parser, so the view sees nothing until the update.
    EXPECT_TRUE(view->events.empty());
    runPosted();
    ASSERT_EQ(view->events.size(), 2u);
    EXPECT_EQ(view->events[0].kind, 'b');
    EXPECT_EQ(view->events[1].kind, 'e');
    // Begin and end must carry the same id, or the end would not belong to the touch that began.
    // The coordinates reach the view unchanged.
    for (const TouchRecord& e : view->events) {
        EXPECT_EQ(e.id, console->getTouchId());
        EXPECT_FLOAT_EQ(e.x, 100.0f);
        EXPECT_FLOAT_EQ(e.y, 200.0f);
    }
}

// The game's own random draws go through rand(): a tap or swipe must not reseed it.
TEST_F(ConsoleTest, TouchesLeaveTheProcessRandomSequenceAlone)
{
    attachView();
    std::srand(7);
    // Seed 7 is played twice. The first run records two draws; the second repeats one draw, parses
    // the two commands and draws again. If a command called srand() or rand(), the last draw would
    // no longer equal the second one recorded.
    const int first = std::rand();
    const int second = std::rand();
    std::srand(7);
    EXPECT_EQ(std::rand(), first);
    console->parseCommand(conn.console, "touch tap 1 2");
    console->parseCommand(conn.console, "touch swipe 0 0 3 0");
    EXPECT_EQ(std::rand(), second);
    const intptr_t id = console->getTouchId();
    // The id stays within the range that rand() itself would give, although it is drawn without
    // calling it.
    EXPECT_GE(id, 0);
    EXPECT_LE(id, RAND_MAX);
}

TEST_F(ConsoleTest, SwipeMovesOnePointPerStep)
{
    RecordingGLView* view = attachView();
    console->parseCommand(conn.console, "touch swipe 0 0 10 0");
    runPosted();
    // A distance of 10 gives one begin at 0, nine moves at 1 to 9 and one end at 10, so 11 events.
    ASSERT_EQ(view->events.size(), 11u);
    EXPECT_EQ(view->events.front().kind, 'b');
    EXPECT_EQ(view->events.back().kind, 'e');
    EXPECT_FLOAT_EQ(view->events.back().x, 10.0f);
    for (int i = 1; i <= 9; ++i) {
        EXPECT_EQ(view->events[i].kind, 'm');
        EXPECT_FLOAT_EQ(view->events[i].x, static_cast<float>(i));
        EXPECT_FLOAT_EQ(view->events[i].y, 0.0f);
    }

    view->events.clear();
    console->parseCommand(conn.console, "touch swipe 0 0 0.5 0");
    runPosted();
    // Half a unit is shorter than one step, which leaves just the begin and the end.
    ASSERT_EQ(view->events.size(), 2u);

    // The shorter coordinate never passes its end value.
    view->events.clear();
    console->parseCommand(conn.console, "touch swipe 0 0 10 5");
    runPosted();
    // The longer distance, 10 along x, sets the number of steps, so the count is 11 again although
    // y covers only 5.
    ASSERT_EQ(view->events.size(), 11u);
    for (const TouchRecord& e : view->events) EXPECT_LE(e.y, 5.0f);
    EXPECT_FLOAT_EQ(view->events.back().y, 5.0f);
}

// ---- exit

TEST_F(ConsoleTest, ExitClosesTheConnection)
{
    console->parseCommand(conn.console, "exit");
    // F_GETFD fails with -1 on a number that is no longer an open descriptor.
    EXPECT_EQ(fcntl(conn.console, F_GETFD), -1);
    // The console has closed this end, so the destructor must not close the number again.
    conn.console = -1;
    char c = 0;
    // A result of 0 is the end of the stream, as the other side sees a closed connection. The call
    // can wait for data, but it returns at once here because the console end is gone.
    EXPECT_EQ(recv(conn.peer, &c, 1, 0), 0);
}

// ---- upload

class ConsoleUploadTest : public ConsoleTest {
protected:
    void SetUp() override
    {
        // The base comes first because it brings up the director and the console the upload runs
        // through.
        ConsoleTest::SetUp();
        std::filesystem::create_directories(writable());
        FileUtils::getInstance()->setWritablePath(writable());
    }
    // These paths end in a slash because the tests append file names to them directly.
    std::string writable() const { return dir.path() + "writable/"; }
    std::string uploads() const { return writable() + "uploads/"; }
    // File names in a folder, sorted; empty when it does not exist.
    static std::vector<std::string> filesIn(const std::string& folder)
    {
        std::vector<std::string> names;
        // directory_iterator throws on a missing folder, and a test whose uploads are all refused
        // may never have created one.
        if (!std::filesystem::exists(folder)) return names;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            names.push_back(entry.path().filename().string());
        }
        // The file system gives the entries in no fixed order, so they are sorted to make
        // comparisons stable.
        std::sort(names.begin(), names.end());
        return names;
    }
    bqtest::TempDir dir;
};

TEST_F(ConsoleUploadTest, WritesTheDecodedBytesIntoTheUploadFolder)
{
    // An upload is one line: the file name, a space, the Base64 text and a newline. The line can
    // be written first because it fits into the socket buffer, where the command then finds it.
    // The eight characters "aGVsbG8h" decode to the six bytes "hello!".
    conn.write("hello.bin aGVsbG8h\n");
    console->parseCommand(conn.console, "upload");
    EXPECT_EQ(conn.reply(), "");
    EXPECT_EQ(bqtest::TempDir::read(uploads() + "hello.bin"), "hello!");
    // The exact list also shows that no temporary file stays behind.
    EXPECT_EQ(filesIn(uploads()), std::vector<std::string>{"hello.bin"});
}

// The game's own files in the writable folder (the user-defaults store, saves) cannot be replaced.
TEST_F(ConsoleUploadTest, CannotReplaceTheGamesFiles)
{
    // The store has the same name as the upload. Since uploads go into their own sub folder, the
    // two files end up side by side, with "YWJj" decoded to "abc" in the new one.
    const std::string store = dir.write("writable/UserDefault.plist", "<plist><dict/></plist>");
    conn.write("UserDefault.plist YWJj\n");
    console->parseCommand(conn.console, "upload");
    EXPECT_EQ(bqtest::TempDir::read(store), "<plist><dict/></plist>");
    EXPECT_EQ(bqtest::TempDir::read(uploads() + "UserDefault.plist"), "abc");
}

TEST_F(ConsoleUploadTest, RefusedNamesConsumeTheWholeLine)
{
    const ReplyCase cases[] = {
        {"../escape.bin aGVsbG8h\n", "upload: invalid file name!\n"},
        {"sub\\x aGVsbG8h\n", "upload: invalid file name!\n"},
        {"sub/x aGVsbG8h\n", "upload: invalid file name!\n"},
        {".. aGVsbG8h\n", "upload: invalid file name!\n"},
        {". aGVsbG8h\n", "upload: invalid file name!\n"},
        {".hidden aGVsbG8h\n", "upload: invalid file name!\n"},
        {" aGVsbG8h\n", "can't create file!\n"},
    };
    // Each case gets its own connection, so bytes left over from one case cannot disturb the next.
    for (const ReplyCase& c : cases) {
        Connection fresh;
        // The command behind the refused line shows whether the upload read exactly up to the
        // newline. Reading less would leave Base64 text to be taken for a command, and reading
        // more would swallow the next one.
        fresh.write(std::string(c.line) + "version\n");
        console->parseCommand(fresh.console, "upload");
        EXPECT_EQ(fresh.reply(), c.reply) << c.line;
        // The rest of the refused line is gone; the next command is still there.
        char rest[64] = {};
        // Reads from the console end, where the upload read as well. The 8 bytes are "version\n",
        // and the zeroed buffer keeps the text terminated for the comparison below.
        EXPECT_EQ(recv(fresh.console, rest, sizeof(rest) - 1, MSG_DONTWAIT), 8) << c.line;
        EXPECT_STREQ(rest, "version\n") << c.line;
    }
    EXPECT_FALSE(std::filesystem::exists(dir.path() + "escape.bin"));
    EXPECT_TRUE(filesIn(uploads()).empty());
}

// Renaming a finished file onto the name replaces the link itself, whereas opening the name for
// writing would follow the link and change the file outside the folder.
TEST_F(ConsoleUploadTest, ReplacesALinkInsteadOfWritingThroughIt)
{
    const std::string outside = dir.write("outside.txt", "keep");
    std::filesystem::create_directories(uploads());
    std::filesystem::create_symlink(outside, uploads() + "link");
    conn.write("link aGVsbG8h\n");
    console->parseCommand(conn.console, "upload");
    EXPECT_EQ(conn.reply(), "");
    EXPECT_EQ(bqtest::TempDir::read(outside), "keep");
    EXPECT_FALSE(std::filesystem::is_symlink(uploads() + "link"));
    EXPECT_EQ(bqtest::TempDir::read(uploads() + "link"), "hello!");
}

// Written to a temporary file and renamed: a cut-off upload leaves the old file as it was and no debris.
TEST_F(ConsoleUploadTest, AnUploadCutOffByTheConnectionLeavesTheOldFile)
{
    dir.write("writable/uploads/level.plist", "old");
    conn.write("level.plist aGVsbG8h");
    // Ends the stream towards the console, so its read returns instead of waiting for more. The
    // Base64 text is complete, so only the missing newline tells that the upload was cut off.
    shutdown(conn.peer, SHUT_WR);
    console->parseCommand(conn.console, "upload");
    EXPECT_EQ(bqtest::TempDir::read(uploads() + "level.plist"), "old");
    // The old file must be the only entry, so the temporary one has been removed.
    EXPECT_EQ(filesIn(uploads()), std::vector<std::string>{"level.plist"});
}

TEST_F(ConsoleUploadTest, UploadsPastTheSizeCapAreRefused)
{
    // 16 MiB and 3 bytes: one group past the cap.
    const std::string text = std::string((16 * 1024 * 1024 / 3 + 1) * 4, 'A');
    // This text is far larger than a socket buffer, so the send would block forever if it ran
    // before parseCommand on the same thread. The upload also has to read the refused line to its
    // end, or the writer could stay stuck and the join would not return.
    std::thread writer([this, &text] {
        conn.write("big.bin " + text + "\nversion\n");
    });
    console->parseCommand(conn.console, "upload");
    writer.join();
    EXPECT_EQ(conn.reply(), "upload: file too large!\n");
    EXPECT_TRUE(filesIn(uploads()).empty());
    char rest[64] = {};
    EXPECT_EQ(recv(conn.console, rest, sizeof(rest) - 1, MSG_DONTWAIT), 8);
    // Without the extra group, 5592405 groups decode to 16777215 bytes, the largest multiple of 3
    // that fits under the cap.
    const std::string exact = std::string(16 * 1024 * 1024 / 3 * 4, 'A');
    Connection fits;
    std::thread fitsWriter([&fits, &exact] { fits.write("fits.bin " + exact + "\n"); });
    console->parseCommand(fits.console, "upload");
    fitsWriter.join();
    EXPECT_EQ(fits.reply(), "");
    // Evaluated from left to right, the division drops the remainder before the multiplication,
    // which gives the same 16777215.
    EXPECT_EQ(std::filesystem::file_size(uploads() + "fits.bin"), 16u * 1024 * 1024 / 3 * 3);
}

// ---- helpers

TEST(ConsoleHelpers, SendRefusesThePromptAndSendsInPieces)
{
    Connection conn;
    // The prompt text alone is refused: the call reports 0 bytes and nothing reaches the other
    // end.
    EXPECT_EQ(Console::sendToConsole(conn.console, "> ", 2, 0), 0);
    EXPECT_EQ(conn.reply(), "");
    const std::string text(1300, 'a');
    // The return value is the total over the pieces, and the reader sees them as one unbroken
    // text.
    EXPECT_EQ(Console::sendToConsole(conn.console, text.data(), text.size(), 0), 1300);
    EXPECT_EQ(conn.reply(), text);
    const std::string longText(20000, 'b');
    Console::printToConsole(conn.console, "%s", longText.c_str());
    const std::string cut = conn.reply();
    // The 20000 characters are cut to 16385. The check below shows that the cut adds no other
    // character, such as a mark or a newline.
    EXPECT_EQ(cut.size(), 16385u);
    EXPECT_EQ(cut.find_first_not_of('b'), std::string::npos);
}

TEST(ConsoleHelpers, SendToAClosedConnectionFailsWithoutEndingTheProcess)
{
    Connection conn;
    close(conn.peer);
    conn.peer = -1;
    // Sending on a connection whose other end is closed raises SIGPIPE by default, which would end
    // the whole test program. Getting a negative result here shows that the signal was held back.
    EXPECT_LT(Console::sendToConsole(conn.console, "abc", 3, 0), 0);
}

TEST(ConsoleHelpers, ReadBytesStopsAtNewlineOrLimit)
{
    Connection conn;
    conn.write("ab\n");
    char buffer[4] = {};
    bool more = true;
    // The newline is stored in the buffer but not counted, so "ab\n" gives 2. The flag starts as
    // true, so finding it false proves that the call set it.
    EXPECT_EQ(Console::readBytes(conn.console, buffer, 4, &more), 2);
    EXPECT_FALSE(more);
    EXPECT_EQ(std::string(buffer, 3), "ab\n");
    conn.write("abcde");
    // The limit of 4 is reached before a newline, so the flag says that more of the line follows.
    // The fifth byte stays in the socket for the next read.
    EXPECT_EQ(Console::readBytes(conn.console, buffer, 4, &more), 4);
    EXPECT_TRUE(more);
    char rest = 0;
    EXPECT_EQ(recv(conn.console, &rest, 1, 0), 1);
    EXPECT_EQ(rest, 'e');
}

TEST(ConsoleHelpers, SplitStringAndIsFloat)
{
    EXPECT_EQ(Console::splitString("a b c", ' '), (std::vector<std::string>{"a", "b", "c"}));
    // Two separators in a row give an empty piece, but a separator at the end does not, and an
    // empty text gives no pieces.
    EXPECT_EQ(Console::splitString("a  b", ' '), (std::vector<std::string>{"a", "", "b"}));
    EXPECT_EQ(Console::splitString("a ", ' '), (std::vector<std::string>{"a"}));
    EXPECT_TRUE(Console::splitString("", ' ').empty());
    EXPECT_TRUE(Console::isFloat("1.5"));
    // The whole text must be the number: leading blanks and trailing characters are both refused.
    EXPECT_FALSE(Console::isFloat(" 1.5"));
    EXPECT_FALSE(Console::isFloat("1.5x"));
    EXPECT_FALSE(Console::isFloat(""));
}

TEST(ConsoleHelpers, CommandsCopyDeeplyAndReplaceByName)
{
    auto* source = new Console::Command("top", "help");
    source->addSubCommand({"one", "h1", [](int, const std::string&) {}});
    source->addSubCommand({"two", "h2"});
    Console::Command copy(*source);
    EXPECT_NE(copy.subCommands.at("one"), source->subCommands.at("one"));
    // The source goes before the copy is read, so a copy that shared its sub commands would now
    // point to deleted ones.
    delete source;
    EXPECT_EQ(copy.subCommands.at("one")->help, "h1");
    EXPECT_TRUE(copy.subCommands.at("one")->callback);
    Console::Command& same = copy;
    // Self-assignment through an alias. An assignment that cleared its sub commands before copying
    // would lose both here.
    copy = same;
    EXPECT_EQ(copy.subCommands.size(), 2u);

    Console console;
    const size_t before = console.getCommands().size();
    // Adding a command under an existing name replaces the old entry, so the count stays the same
    // while the help text changes.
    console.addCommand({"version", "other"});
    EXPECT_EQ(console.getCommands().size(), before);
    EXPECT_EQ(console.getCommand("version")->help, "other");
    console.addSubCommand("nosuch", {"x", "y"});
    // A sub command for an unknown parent is dropped, and no parent is created for it.
    EXPECT_EQ(console.getCommands().size(), before);
}

} // namespace engine

namespace engine {

TEST_F(ConsoleTest, EndingTheDirectorUnregistersItsConsole)
{
    director->end();
    // The forwarder is checked only after one pass of the main loop has followed end().
    director->mainLoop();
    EXPECT_EQ(getLogForwarder(), nullptr);
    bqtest::CaptureStdout out;
    log("after the end");
    // Logging must still reach the standard output when no forwarder is set.
    EXPECT_EQ(out.finish(), "after the end\n");
}

namespace {
int g_countedLines = 0;
// A forwarder is a plain function pointer and carries no state, so the counter and the wrapped
// forwarder live in globals.
LogForwarder g_wrapped = nullptr;
void countAndForward(const char* line)
{
    ++g_countedLines;
    if (g_wrapped != nullptr) g_wrapped(line);
}
} // namespace

// A counter that wraps the console keeps counting the lines logged after the director is gone.
TEST_F(ConsoleTest, EndingTheDirectorLeavesAForwarderThatWrapsItsConsole)
{
    // SetUp has created the director, so this is the console's forwarder. From here on it is
    // reached only through countAndForward.
    g_wrapped = getLogForwarder();
    g_countedLines = 0;
    setLogForwarder(&countAndForward);
    director->end();
    director->mainLoop();
    // The director takes back only its own forwarder and leaves one that was installed by someone
    // else.
    EXPECT_EQ(getLogForwarder(), &countAndForward);
    // Starts again from 0 so that lines logged while the director was ending do not count.
    g_countedLines = 0;
    {
        bqtest::CaptureStdout out;
        // The line still passes through the wrapped forwarder, which therefore has to cope with
        // the console being gone.
        log("after the end");
    }
    EXPECT_EQ(g_countedLines, 1);
    // Both are process-wide, so they are reset to keep the counter out of the tests that follow.
    setLogForwarder(nullptr);
    g_wrapped = nullptr;
}

} // namespace engine
