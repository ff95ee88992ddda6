// The level runner in the test's own process on the committed sample content, with enemies the test puts on
// level 1's first road at frame 0: the state hash under pause, drawing and the back key, area damage,
// leaks, defeat, heroic mode, victory and the trace; what the save the game starts from puts in level 1
// (its hero, its load queue, the holders' build menu); level 1's units and decorations as they animate.
// Each run starts the game once in its process, as the executable does: a second run forks first.
#include "shell/LevelRunner.h"

#include "engine/foundation/FileUtils.h"
#include "engine/platform/AudioEngine.h"
#include "engine/platform/linux/FileUtilsLinux.h"
#include "engine/scene/Animation.h"
#include "engine/scene/AnimationCache.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrame.h"
#include "engine/ui/Scale9Sprite.h"
#include "game/app/BQGameHeroes.h"
#include "game/app/BQGamePowerUps.h"
#include "game/app/BQGameResources.h"
#include "game/app/BQRandom.h"
#include "game/app/BQTowerMetagameData.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQTower.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQExoSkeletonData.h"
#include "game/gameplay/BQExoSkeletonNode.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQLayerDecals.h"
#include "game/gameplay/BQLayerEntities.h"
#include "game/gameplay/BQNodeAnimatedByLayers.h"
#include "game/gameplay/BQVisiblePathController.h"
#include "game/objects/BQCOPathArrow.h"
#include "game/gameplay/BQWaveFlag.h"
#include "game/gui/BQGamePause.h"
#include "game/gui/BQLayerGUI.h"
#include "game/gui/BQLayerIngameGUI.h"
#include "game/gui/BQQuickMenu.h"
#include "game/gui/BQQuickMenuItem.h"
#include "engine/ui/Label.h"
#include "game/entities/BQTower.h"
#include "game/gui/BQUITooltip.h"
#include "game/progress/BQSaveFile.h"
#include "tests/shell/AssetRootWith.h"
#include "tests/shell/RunGame.h"
#include "tests/shell/Pictures.h"
#include "tests/support/CaptureStdout.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <set>
#include <string>

namespace {

using engine::Size;
using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

// Node of the centre line of level 1's path 0, from the level's data file.
Vec2 roadNode(int index)
{
    // The level file is parsed anew on each call and found through the resource root, so SetUp
    // must have run first. No game has to be running, which lets a test build its script text
    // beforehand.
    const ValueMap data = engine::FileUtils::getInstance()->getValueMapFromFile("BQ7/Level/level1_data.plist");
    // A reference into data, good only while that local map lives; the point therefore leaves the
    // function by value.
    const ValueVector& centre =
        data.at("paths").asValueVector()[0].asValueMap().at("subpaths").asValueVector()[0].asValueVector();
    const ValueMap& point = centre.at(static_cast<size_t>(index)).asValueMap();
    return Vec2(point.at("x").asFloat(), point.at("y").asFloat());
}

// "area_damage" at the node with the range and damage.
std::string strikeAt(int frame, int node, int range, int damage)
{
    // The strike is aimed at the node's own coordinates, so a script follows the road if the
    // level's data moves it. The line ends in a newline, so that calls can be joined:
    // strikeAt(100, 35, 100, 30) + strikeAt(400, 63, 120, 40) is a script of two lines.
    const Vec2 at = roadNode(node);
    return std::to_string(frame) + " area_damage " + std::to_string(at.x) + " " + std::to_string(at.y) + " " +
           std::to_string(range) + " " + std::to_string(damage) + "\n";
}

// Nodes run from 0 to 173, so kRoadNodes - 2 is node 172, one short of the last. The tests put
// grunts there that must leak within a short run, and this count has to follow the level's data
// when the road changes.
constexpr int kRoadNodes = 174;

// Drives the runner from a script text, a list of road nodes and optional hooks, then answers
// questions from the report the run left behind. number(), text() and hashes() read _report, so
// they speak of the latest run until a test puts another report there.
class LevelRunnerGLTest : public ::testing::Test {
protected:
    // Needed before anything else in a test: roadNode and the report's reader use the shared
    // FileUtils, and the game takes its content from this root.
    void SetUp() override { engine::FileUtilsLinux::setResourceRoot(BQ_SOURCE_ASSETS); }

    // A grunt on path 0 heading for the exit from each of the nodes.
    static void putEnemies(BQGameplayScene* scene, const std::vector<int>& nodes)
    {
        // The function returns void because ASSERT_NE leaves it with a plain return; a failure
        // here ends the placing of enemies but not the run that called it.
        BQLayerEntities* layer = scene->getEntitiesLayer();
        ASSERT_NE(layer, nullptr);
        for (int index : nodes) {
            // An expectation rather than an assertion, so one node that yields no unit is reported
            // and the remaining nodes still get theirs. The order of the nodes is the order of
            // spawning, which a test may rely on when it picks units out of the layer.
            EXPECT_NE(layer->spawnUnitOnPath(BQPathSpawn("grunt", 0, 0, index).withoutSpawnSkill()), nullptr);
        }
    }

    // A run of level 1 with the script; frame hooks add to the enemies at frame 0 from the given nodes.
    int run(const std::string& scriptText, const std::vector<int>& enemyNodes,
            const std::function<void(int, BQGameplayScene*)>& hook = nullptr,
            const std::function<void(LevelRunner::Options&)>& adjust = nullptr)
    {
        // The defaults come first and adjust afterwards, so a test can override any of them, the
        // report's path included.
        LevelRunner::Options options;
        // A fixed seed is what lets two runs of the same script be compared hash by hash.
        options.seed = 11;
        options.scriptPath = _dir.write("script.txt", scriptText);
        options.reportPath = _dir.file("report.plist");
        // Frames are counted at 60 a second, so a run that nothing ends earlier covers 20 seconds
        // of game time.
        options.maxFrames = 1200;
        if (adjust) adjust(options);
        LevelRunner runner(options);
        if (_launchHook) runner.setLaunchHook(_launchHook);
        // The enemies are placed before the test's own hook is called, so at frame 0 that hook
        // already sees them. The hook sees a frame before its script lines have acted: with a tap
        // at frame 61, its effect is looked for at 62.
        runner.setFrameHook([&](int frame, BQGameplayScene* scene) {
            if (frame == 0) putEnemies(scene, enemyNodes);
            if (hook) hook(frame, scene);
        });
        const int status = runner.run();
        // Read from options.reportPath and not from a fixed name, since adjust may have sent the
        // report elsewhere. The map replaces that of an earlier run.
        _report = engine::FileUtils::getInstance()->getValueMapFromFile(options.reportPath);
        return status;
    }

    // run in a child process, its report kept under the name. Forked before this process starts anything: a case
    // that calls it runs in a process of its own (tests/shell/CMakeLists.txt), since a child forked after an
    // earlier case's level would inherit that level's threads' locks and waits without the threads.
    void runInChild(const std::string& reportName, const std::string& scriptText, const std::vector<int>& enemyNodes,
                    const std::function<void(LevelRunner::Options&)>& adjust)
    {
        // The child gets a copy of the fixture, with the same folder path in _dir, so the files it
        // writes there are found by the parent. Its _report and other members stay its own, and
        // the report file is the only result handed back besides the exit status.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The report's path is set after the caller's adjust, so the name given to runInChild
            // wins and the parent's later run, which writes report.plist, leaves the child's
            // report alone.
            const int status = run(scriptText, enemyNodes, nullptr, [&](LevelRunner::Options& options) {
                adjust(options);
                options.reportPath = _dir.file(reportName);
            });
            // Unlike a return or exit(), _exit runs no destructors and no exit handlers. The child
            // would otherwise go on through the rest of the test and tear down a fixture whose
            // folder the parent still uses.
            _exit(status);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // WEXITSTATUS means something only for a child that ended by exiting, so this check comes
        // first; a child killed by a signal fails here.
        ASSERT_TRUE(WIFEXITED(status));
        ASSERT_EQ(WEXITSTATUS(status), 0);
    }

    // A key missing from the report gives -1, a value that no count expected here has, so the
    // check fails with a readable number instead of an exception.
    int number(const char* key) const
    {
        const auto found = _report.find(key);
        return found == _report.end() ? -1 : found->second.asInt();
    }
    // A missing key gives the empty string, which matches none of the outcomes the tests ask for.
    std::string text(const char* key) const
    {
        const auto found = _report.find(key);
        return found == _report.end() ? std::string() : found->second.asString();
    }
    // The report holds one hash per 60 frames, starting with frame 0 and including the last frame
    // if it is a multiple of 60. Entry i thus belongs to frame i * 60: a run of 800 frames gives
    // 14 entries, up to frame 780, and one of 300 gives 6.
    std::vector<std::string> hashes() const
    {
        std::vector<std::string> list;
        const auto found = _report.find("state_hashes");
        if (found == _report.end()) return list;
        for (const Value& hash : found->second.asValueVector()) list.push_back(hash.asString());
        return list;
    }

    // Holds the script, the reports, the traces and the pictures of one test. Script and report
    // have fixed names, so a second run in the same test overwrites those of the first unless it
    // is given other paths.
    bqtest::TempDir _dir;
    ValueMap _report;
    // Runs before the game launches, in the run's fresh writable folder.
    std::function<void()> _launchHook;
};

// The pause spans ten hash intervals, long enough for anything that still ran under it to show.
TEST_F(LevelRunnerGLTest, PausedFramesLeaveTheHashAndResumeGoesOn)
{
    // Frames 60 to 660 are paused, and 800 frames leave two hashes after the resume, those of 720
    // and 780.
    ASSERT_EQ(run("60 pause\n660 resume\n", {0, 10, 20}, nullptr, [](LevelRunner::Options& o) { o.maxFrames = 800; }), 0);
    const std::vector<std::string> list = hashes();
    ASSERT_EQ(list.size(), 14u);
    EXPECT_NE(list[0], list[1]) << "the enemies walk before the pause";
    // Entries 2 to 11 are frames 120 to 660. Frame 660 still equals frame 60, because the resume
    // given at 660 shows only in the steps that follow it.
    for (size_t i = 2; i <= 11; ++i) EXPECT_EQ(list[i], list[1]) << "frame " << i * 60;
    EXPECT_NE(list[12], list[11]) << "and walk on after resuming";
    EXPECT_EQ(number("enemies_spawned"), 3);
    // Running is the outcome of a run that reached its frame limit with the level neither won nor
    // lost.
    EXPECT_EQ(text("outcome"), "running");
}

// The same script is run twice, once drawn and once only stepped, in two processes. Drawing that
// changed game state or took from a random stream would make the hashes part.
TEST_F(LevelRunnerGLTest, DrawingEveryFrameGivesTheSameHashes)
{
    // Taps, kills and a pause are all in the script, so that the comparison covers more than
    // walking enemies.
    const std::string script = "30 tap 300 384\n" + strikeAt(100, 35, 100, 30) + strikeAt(400, 63, 120, 40) +
                               "500 pause\n560 resume\n";
    const std::vector<int> enemies = {15, 20, 25, 30, 35};
    // A tiny frame keeps the software renderer quick; the design area is the same.
    const auto small = [](LevelRunner::Options& o) {
        o.width = 64;
        o.height = 48;
    };
    // The drawn run goes first, because the fork must come before this process has started a game
    // of its own.
    runInChild("drawn.plist", script, enemies, [&](LevelRunner::Options& o) {
        small(o);
        o.drawEveryFrame = true;
    });
    const ValueMap drawn = engine::FileUtils::getInstance()->getValueMapFromFile(_dir.file("drawn.plist"));

    ASSERT_EQ(run(script, enemies, nullptr, small), 0);
    // Copied out before _report is replaced below, since hashes() reads that member.
    const std::vector<std::string> stepped = hashes();
    // Frames 0 to 1200 in steps of 60 make 21 hashes; a shorter list would mean a run that ended
    // early and compared less than intended.
    ASSERT_EQ(stepped.size(), 21u);
    // Without a kill the strikes would have missed, and the equal hashes would say nothing of
    // damage and death.
    EXPECT_GT(number("enemies_killed"), 0);
    // The helpers know only _report, so the child's report is put in its place to be read by the
    // same code.
    _report = drawn;
    EXPECT_EQ(hashes(), stepped);
}

// Two runs differ only in the level's snow entry and must give equal reports. Both also spawn a
// grunt at a random node, so a single extra draw from the gameplay stream moves a unit and with it
// the hashes.
TEST_F(LevelRunnerGLTest, LevelOnesSnowLeavesTheRunAsItWas)
{
    // The same content without the level's snow, in a folder of its own.
    ValueMap data = bqtest::sampleFile("Level/level1_data.plist");
    // The count of 1 proves the entry was there to remove; otherwise both runs would use the same
    // content and agree for no reason.
    ASSERT_EQ(data.erase("snow"), 1u);
    const std::string withoutSnow = bqtest::assetRootWith(_dir, {{"Level/level1_data.plist", data}});

    const std::string script = strikeAt(100, 35, 100, 30) + strikeAt(400, 63, 120, 40);
    // The grunts between nodes 15 and 35 are there for the strikes, and the one at node 172 is
    // there to leak, so that both ways of losing an enemy enter the comparison.
    const std::vector<int> enemies = {15, 20, 25, 30, 35, kRoadNodes - 2};
    // A grunt where the gameplay stream puts it, standing in for the game's own draws: snow that took from
    // that stream would move it.
    const auto gameplayDraw = [](int frame, BQGameplayScene* scene) {
        if (frame != 0) return;
        // The remainder lies between 0 and 99, so the node lies between 40 and 139, within the
        // road's 174 and clear of the grunts placed by number.
        const int node = 40 + static_cast<int>(BQRandom::getInstance()->next(BQRandom::Stream::Gameplay) % 100);
        scene->getEntitiesLayer()->spawnUnitOnPath(BQPathSpawn("grunt", 0, 0, node).withoutSpawnSkill());
    };
    // Forked by hand instead of through runInChild, because the child needs another resource root
    // and a frame hook. As there, the fork has to come before the parent's own run.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Changes the root in the child only; the parent goes on with the one from SetUp.
        engine::FileUtilsLinux::setResourceRoot(withoutSnow);
        // Starts as true, the failing value, so a run whose hook was not reached at frame 0 cannot
        // pass for one without snow.
        bool snow = true;
        const int status = run(script, enemies, [&](int frame, BQGameplayScene* scene) {
            if (frame == 0) snow = scene->getSnowParticles() != nullptr;
            gameplayDraw(frame, scene);
        }, [&](LevelRunner::Options& o) { o.reportPath = _dir.file("no_snow.plist"); });
        // Status 3 tells the parent that the copied content still snows; any other status is the
        // runner's own, with 0 for success.
        _exit(snow ? 3 : status);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0) << "3: the copy still snows";

    // Here the failing value is false: the parent has to find the snow, or the two runs would not
    // differ in the one thing under test.
    bool snow = false;
    ASSERT_EQ(run(script, enemies, [&](int frame, BQGameplayScene* scene) {
        if (frame == 0) snow = scene->getSnowParticles() != nullptr;
        gameplayDraw(frame, scene);
    }), 0);
    EXPECT_TRUE(snow);
    EXPECT_GT(number("enemies_killed"), 0);
    EXPECT_GT(number("enemies_escaped"), 0);
    // The comparison takes in what readReport gives for both files, so lives, gold and counts are
    // held equal as well as the hashes.
    EXPECT_EQ(bqtest::readReport(_dir.file("report.plist")), bqtest::readReport(_dir.file("no_snow.plist")));
}

// Three inputs are tried in one run: going to the background opens the pause menu, coming back one
// frame later leaves it open, and the back key closes it and lets the level go on.
TEST_F(LevelRunnerGLTest, TheBackgroundOpensThePauseMenuAndTheBackKeyResumes)
{
    // Both flags start at the opposite of what is expected, so a hook that missed its frame fails
    // the test.
    bool menuAtFrame100 = false;
    bool menuAtFrame260 = true;
    const auto look = [&](int frame, BQGameplayScene* scene) {
        if (frame == 100) menuAtFrame100 = scene->getPauseMenu() != nullptr;
        if (frame == 260) menuAtFrame260 = scene->getPauseMenu() != nullptr;
    };
    ASSERT_EQ(run("60 background\n61 foreground\n200 back\n", {0, 10}, look,
                  [](LevelRunner::Options& o) { o.maxFrames = 300; }),
              0);
    EXPECT_TRUE(menuAtFrame100);
    EXPECT_FALSE(menuAtFrame260);
    const std::vector<std::string> list = hashes();
    ASSERT_EQ(list.size(), 6u);
    // Entries 1, 2 and 3 are frames 60, 120 and 180, all within the pause; entry 4 is frame 240,
    // 40 frames after the back key.
    EXPECT_EQ(list[2], list[1]);
    EXPECT_EQ(list[3], list[1]);
    EXPECT_NE(list[4], list[3]) << "resumed by the back key at frame 200";
}

// The pause button's middle on a 1024 x 768 frame: 33 and 36 points in from the top-right corner.
TEST_F(LevelRunnerGLTest, TouchesOnThePauseButtonOpenThePauseMenuAndTheLevelHolds)
{
    // Filled from the live button at frame 119, so the check below shows that the script's
    // coordinates still hit it.
    Vec2 button;
    bool menuBefore = true;
    const auto look = [&](int frame, BQGameplayScene* scene) {
        if (frame != 119) return;
        button = scene->getGUILayer()->getPauseButton()->getPosition();
        menuBefore = scene->getPauseMenu() != nullptr;
    };
    // The touch is spread over three frames and drifts by a point or two, as a finger does, and it
    // still has to count as a tap on the button.
    ASSERT_EQ(run("119 down 991 732\n120 move 990 730\n121 up 990 730\n", {0, 10, 20}, look,
                  [](LevelRunner::Options& o) { o.maxFrames = 800; }),
              0);
    EXPECT_EQ(button, Vec2(991, 732)) << "shown by then";
    EXPECT_FALSE(menuBefore);
    const std::vector<std::string> list = hashes();
    ASSERT_EQ(list.size(), 14u);
    // The touch ends at frame 121, after the hash of frame 120. Entry 2 therefore still belongs to
    // the moving level, and entry 3, frame 180, is the first one under the pause and the one the
    // later hashes are held against.
    EXPECT_NE(list[1], list[2]) << "the enemies walk before the tap";
    for (size_t i = 4; i < list.size(); ++i) EXPECT_EQ(list[i], list[3]) << "frame " << i * 60;
    const ValueMap& interface = _report.at("interface").asValueMap();
    EXPECT_TRUE(interface.at("pause_menu").asBool());
    // The lives are compared as text because this is what the display shows, not the level's own
    // counter.
    EXPECT_EQ(interface.at("hud").asValueMap().at("lives").asString(), "20");
}

// One run covers both ways an enemy leaves the level: a strike strong enough to kill three grunts,
// and two grunts near the exit that cost a life apiece, 20 - 2 = 18.
TEST_F(LevelRunnerGLTest, StrikesKillAndLeaksCostLivesAndPay)
{
    int startingGold = -1;
    const auto readGold = [&](int frame, BQGameplayScene* scene) {
        // The gold is read at frame 0, ahead of any kill or leak, so the sum below is independent
        // of what the level starts with.
        if (frame == 0) startingGold = scene->getGold();
    };
    // Three grunts past the entrance's margin under the strike, two a step from the exit.
    ASSERT_EQ(run(strikeAt(10, 20, 100, 1000), {15, 20, 25, kRoadNodes - 3, kRoadNodes - 2}, readGold), 0);
    EXPECT_EQ(text("outcome"), "running");
    EXPECT_EQ(number("enemies_spawned"), 5);
    EXPECT_EQ(number("enemies_killed"), 3);
    EXPECT_EQ(number("enemies_escaped"), 2);
    EXPECT_EQ(number("lives"), 18);
    // Six gold a grunt, for a kill as for a leak.
    EXPECT_EQ(number("gold"), startingGold + 30);
    EXPECT_EQ(number("errors"), 0);
}

// Twenty grunts just before the exit use up the twenty lives, after which the run has to go on for
// a fixed number of frames before it ends.
TEST_F(LevelRunnerGLTest, DefeatEndsTheRunFiveSecondsAfterItsStep)
{
    int overSeenAt = -1;
    const auto look = [&](int frame, BQGameplayScene* scene) {
        // Keeps the first frame at which the level is over; the condition on -1 stops later frames
        // from overwriting it.
        if (overSeenAt < 0 && scene->isGameOver()) overSeenAt = frame;
    };
    std::vector<int> exitNodes;
    // The remainder spreads the grunts over nodes 172, 171, 170 and 169, five on each, so they
    // leave in groups and not all in one step.
    for (int k = 0; k < 20; ++k) exitNodes.push_back(kRoadNodes - 2 - k % 4);
    ASSERT_EQ(run("", exitNodes, look), 0);
    // Above 0 because the grunts have some way to walk; a value of -1 would mean that the hook saw
    // no end at all and would spoil the sum below.
    ASSERT_GT(overSeenAt, 0);
    EXPECT_EQ(text("outcome"), "defeat");
    EXPECT_EQ(number("lives"), 0);
    EXPECT_EQ(number("stars"), 0);
    EXPECT_EQ(number("enemies_escaped"), 20);
    // Time for the end menu to come in, to its last star.
    EXPECT_EQ(LevelRunner::kFramesAfterEnd, 300);
    EXPECT_EQ(number("end_frame"), overSeenAt + LevelRunner::kFramesAfterEnd);
}

// One grunt near the exit and two far behind it: a single escape has to take the lives to 0, where
// the standard mode would still have 19.
TEST_F(LevelRunnerGLTest, HeroicModeEndsInDefeatAtTheFirstEscape)
{
    ASSERT_EQ(run("", {0, 10, kRoadNodes - 2}, nullptr, [](LevelRunner::Options& o) { o.gameMode = 1; }), 0);
    EXPECT_EQ(text("outcome"), "defeat");
    EXPECT_EQ(number("lives"), 0);
    EXPECT_EQ(number("enemies_escaped"), 1);
    // The bound is 200 + 300 - 60 = 440, so with the 300 frames after the end taken off, the
    // defeat must have come before frame 140, long before the other two grunts could reach the
    // exit.
    EXPECT_LT(number("end_frame"), 200 + LevelRunner::kFramesAfterEnd - 60);
}

// The level is won without a fight: it has no enemies, and the hook declares the last wave
// launched.
TEST_F(LevelRunnerGLTest, VictoryReportsTheStarsForTheLivesLeft)
{
    const auto endLevel = [](int frame, BQGameplayScene* scene) {
        // Five lives are taken in the frame before the win, so the stars are reckoned for 20 - 5 =
        // 15 lives, which makes two and not the full number.
        if (frame == 0) scene->updateLives(-5, 0.0f, false);
        if (frame == 1) scene->setLastWaveLaunched();
    };
    ASSERT_EQ(run("", {}, endLevel), 0);
    EXPECT_EQ(text("outcome"), "victory");
    EXPECT_EQ(number("lives"), 15);
    EXPECT_EQ(number("stars"), 2);
    // Won in frame 1's step, ended five seconds after it.
    EXPECT_EQ(number("end_frame"), 2 + LevelRunner::kFramesAfterEnd);
}

// An object is made at a known frame and place, and the trace has to name it with that frame, both
// when it appears and when it removes itself.
TEST_F(LevelRunnerGLTest, TheTraceNamesObjectsWithTheRunsFrames)
{
    const std::string trace = _dir.file("trace.txt");
    const auto addObject = [](int frame, BQGameplayScene* scene) {
        if (frame == 30) scene->addCommonObjectToTop(Vec2(300, 300), "wave_gold_feedback");
    };
    ASSERT_EQ(run("100 end\n", {}, addObject, [&](LevelRunner::Options& o) { o.tracePath = trace; }), 0);
    // The removal is expected at frame 84, since 0.9 seconds are 54 frames and 30 + 54 = 84. The
    // whole trace is printed on failure, as a shifted frame or position is quickest seen there.
    const std::string lines = bqtest::TempDir::read(trace);
    // The template of that name makes a "numbers" object.
    EXPECT_NE(lines.find("30 object numbers BQCONumbers - 300.00,300.00 top created"), std::string::npos) << lines;
    // Numbers remove themselves 0.9 s after they appear, 8 points higher.
    EXPECT_NE(lines.find("84 object numbers BQCONumbers - 300.00,308.00 top removed"), std::string::npos) << lines;
}

// The three starts use the same profile: the second comes too soon after the first and is refused,
// the third is far enough away. If real time were used, a run faster than the clock would have the
// third refused too.
TEST_F(LevelRunnerGLTest, SoundsAreSpacedByTheRunsGameTime)
{
    // A profile that spaces its starts by 0.1 s: 3 frames are 0.05 s of game time, 12 frames 0.2 s, however
    // fast the run goes.
    const engine::experimental::AudioProfile spaced{"spaced", 0, 0.1};
    std::vector<int> ids;
    const auto play = [&](int frame, BQGameplayScene*) {
        // The spacing of 0.1 seconds is 6 frames, which lies between the 3 and the 12 used here.
        if (frame == 0 || frame == 3 || frame == 12) {
            ids.push_back(engine::experimental::AudioEngine::play2d("BQ7/Sounds/Fx/Levels/cave_open_sound.caf", false,
                                                                    0.0f, &spaced));
        }
    };
    ASSERT_EQ(run("", {}, play, [](LevelRunner::Options& o) { o.maxFrames = 20; }), 0);
    // Refused starts are recorded as well, so the three ids stand in the order of frames 0, 3 and
    // 12.
    ASSERT_EQ(ids.size(), 3u);
    EXPECT_GE(ids[0], 0);
    EXPECT_EQ(ids[1], engine::experimental::AudioEngine::INVALID_AUDIO_ID);
    EXPECT_GE(ids[2], 0);
}

// At frame 30 the level's first flags are not up yet. The call has to leave a line in the log and
// change nothing, and the run itself still ends with status 0.
TEST_F(LevelRunnerGLTest, CallingAWaveWithoutAShownFlagIsRefusedAndLogged)
{
    bqtest::CaptureStdout out;
    const int status = run("30 call_wave\n", {}, nullptr, [](LevelRunner::Options& o) { o.maxFrames = 60; });
    // The capture is finished before the first assertion, so that the log can be part of a
    // failure's message.
    const std::string log = out.finish();
    ASSERT_EQ(status, 0) << log;
    EXPECT_NE(log.find("LevelRunner: frame 30: call_wave refused: no wave flag is active"), std::string::npos) << log;
    EXPECT_EQ(number("waves_launched"), 0);
    EXPECT_EQ(text("outcome"), "running");
}

// The command is given twice: the first wave is free of any countdown and pays nothing, while the
// second is called during its countdown and pays a piece of gold for each second left, rounded.
TEST_F(LevelRunnerGLTest, CallingAWaveIsTheShownFlagsSecondTapAndPaysTheCountdownsSecondsLeft)
{
    const std::string trace = _dir.file("trace.txt");
    std::vector<int> wavesAt;
    std::vector<int> goldAt;
    float secondsLeft = -1.0f;
    const auto look = [&](int frame, BQGameplayScene* scene) {
        // One frame after either call, when its effect can first be seen.
        if (frame == 61 || frame == 961) {
            wavesAt.push_back(scene->getCurrentWaveNumber());
            goldAt.push_back(scene->getGold());
            EXPECT_EQ(scene->getIngameGUILayer()->getActiveWaveFlag(), nullptr) << frame << ": every flag dismissed";
        }
        // Together with the reading above, goldAt fills in the order of frames 60, 61, 960 and
        // 961, so entries 0 and 1 enclose the first call and entries 2 and 3 the second.
        if (frame == 60 || frame == 960) goldAt.push_back(scene->getGold());
        // Read at the frame of the call, while the countdown is still running; one frame later the
        // wave has been launched.
        if (frame == 960) secondsLeft = scene->getEntitiesLayer()->getTimeToNextWave().first;
    };
    bqtest::CaptureStdout out;
    const int status = run("60 call_wave\n960 call_wave\n1000 end\n", {}, look,
                           [&](LevelRunner::Options& o) { o.tracePath = trace; });
    const std::string log = out.finish();
    ASSERT_EQ(status, 0) << log;
    EXPECT_EQ(log.find("call_wave refused"), std::string::npos) << log;
    EXPECT_EQ(wavesAt, (std::vector<int>{1, 2}));
    EXPECT_EQ(number("waves_launched"), 2);
    ASSERT_EQ(goldAt.size(), 4u);
    EXPECT_EQ(goldAt[1], goldAt[0]) << "the first wave had no countdown to pay for";
    // Level 1's second flags count 20 s down from 3 s after the first wave's last grunt.
    ASSERT_GT(secondsLeft, 10.0f);
    // The upper bound shows that the countdown had begun to run, the lower one that enough is left
    // for a payment which could not be mistaken for a rounding slip.
    ASSERT_LT(secondsLeft, 20.0f);
    // Rounded to the nearest whole second: 12.4 seconds left would pay 12 and 12.6 would pay 13.
    const int paid = static_cast<int>(std::lround(secondsLeft));
    EXPECT_EQ(goldAt[3], goldAt[2] + paid);
    // The gold shows where the flag stands, at the entrance of path 0.
    const std::string lines = bqtest::TempDir::read(trace);
    EXPECT_NE(lines.find("960 object numbers BQCONumbers - 50.99,591.76 top created"), std::string::npos) << lines;
    // The newline put in front lets the search match the trace's first line too, and it keeps "60
    // object" from being found inside "960 object", which is there by design.
    EXPECT_EQ(("\n" + lines).find("\n60 object numbers"), std::string::npos) << "no gold for the first call";
}

// Objects carry rising serial numbers, so a node made at frame 0 marks the border between the
// level's load and its steps. Arrows with a smaller number existed before the first step, and
// showing the flags only put them on the decals layer.
TEST_F(LevelRunnerGLTest, LevelOnesPathArrowsAreMadeAtItsLoadAndTheStepThatShowsItsFlagsOnlyPlacesThem)
{
    unsigned int madeBefore = 0;
    int placedAt = -1;
    std::vector<unsigned int> arrows;
    const auto look = [&](int frame, BQGameplayScene* scene) {
        BQVisiblePathController& paths = scene->getEntitiesLayer()->getVisiblePathController();
        if (frame == 0) {
            // Every object made from now on, in the level's steps, has a later serial number.
            madeBefore = engine::Node::create()->getObjectId();
            // At frame 0 the arrows of path 0 exist but have not been placed, which are the two
            // states the rest of the test tells apart.
            EXPECT_TRUE(paths.hasPreparedArrows(0));
            EXPECT_FALSE(paths.hasArrows(0));
        }
        // Only the first frame with placed arrows counts; the later ones are skipped, so the list
        // holds one set of arrows.
        if (placedAt >= 0 || !paths.hasArrows(0)) return;
        placedAt = frame;
        for (BQCOPathArrow* arrow : paths.getArrows(0)) {
            EXPECT_EQ(arrow->getParent(), static_cast<engine::Node*>(scene->getDecalsLayer()));
            arrows.push_back(arrow->getObjectId());
        }
    };
    ASSERT_EQ(run("", {}, look, [](LevelRunner::Options& o) { o.maxFrames = 90; }), 0);
    ASSERT_GT(placedAt, 0) << "the first flags show in play";
    // Ten arrows at the least, so that the loop below has something to check.
    ASSERT_GE(arrows.size(), 10u);
    for (unsigned int id : arrows) EXPECT_LT(id, madeBefore) << "an arrow made in a step";
}

// The same calls as with call_wave, but made by taps: the first tap on a flag selects it, the
// second launches the wave. Gold and wave number are kept per frame, and the checks compare the
// frames on both sides of a tap.
TEST_F(LevelRunnerGLTest, TwoTapsOnLevelOnesFlagStartTheFirstWaveAndTwoOnALaterFlagCallItEarlyForGold)
{
    // Where the camera first shows it, path 0's flag stands at this screen point.
    const Vec2 flagPoint(51, 592);
    std::map<int, int> waveAt;
    std::map<int, int> goldAt;
    float secondsLeft = -1.0f;
    const auto look = [&](int frame, BQGameplayScene* scene) {
        BQLayerIngameGUI* gui = scene->getIngameGUILayer();
        BQWaveFlag* flag = gui->getWaveFlag(0);
        ASSERT_NE(flag, nullptr);
        if (frame == 0) {
            // The corner is taken from the layer's space to the screen while the size is kept as
            // it is, which holds as long as the layer is shown at its own scale.
            const engine::Rect onScreen(gui->convertToWorldSpace(flag->getBoundingBox().origin),
                                        flag->getBoundingBox().size);
            EXPECT_TRUE(onScreen.containsPoint(flagPoint)) << "the script taps beside the flag";
        }
        if (frame == 61 || frame == 961) {
            EXPECT_TRUE(flag->isFlagSelected()) << frame << ": the first tap selects";
        }
        // Taken at the frame of the second tap, before that tap acts, so it is the countdown the
        // payment is worked out from.
        if (frame == 961) secondsLeft = scene->getEntitiesLayer()->getTimeToNextWave().first;
        waveAt[frame] = scene->getCurrentWaveNumber();
        goldAt[frame] = scene->getGold();
    };
    const std::string tap = " tap " + std::to_string(flagPoint.x) + " " + std::to_string(flagPoint.y) + "\n";
    // Taps at 60 and 61 start wave 1, taps at 960 and 961 call wave 2. The wave number therefore
    // still reads 0 at frame 61 and turns to 1 at 62, and the later pair does the same at 961 and
    // 962.
    ASSERT_EQ(run("60" + tap + "61" + tap + "960" + tap + "961" + tap + "1000 end\n", {}, look), 0);
    EXPECT_EQ(waveAt[60], 0) << "the first wave waited for its flag";
    EXPECT_EQ(waveAt[61], 0);
    EXPECT_EQ(waveAt[62], 1);
    EXPECT_EQ(goldAt[62], goldAt[60]) << "the first wave had no countdown to pay for";
    EXPECT_EQ(waveAt[961], 1);
    EXPECT_EQ(waveAt[962], 2);
    ASSERT_GT(secondsLeft, 10.0f) << "the second flags count down 20 s";
    EXPECT_EQ(goldAt[962], goldAt[961] + static_cast<int>(std::lround(secondsLeft)));
    EXPECT_EQ(number("waves_launched"), 2);
    EXPECT_EQ(number("errors"), 0);
}

// The first tap on level 1's flag opens its panel beside and below it, the arrow in the panel's top-left
// corner turned to the flag; the picture shows both in their own colours there.
TEST_F(LevelRunnerGLTest, AFirstTapOnAFlagShowsItsPanelAndArrowWhereTheRulePutsThem)
{
    const Vec2 flagPoint(51, 592);
    const std::string shot = _dir.file("flag.png");
    Vec2 flagInInterface;
    Vec2 panelPosition;
    Vec2 arrowPlace;
    float arrowRotation = -1.0f;
    Size panel;
    Vec2 panelInside;
    Vec2 arrowBody;
    // The hook reads places at the same frame 80 at which the script takes the picture, so the
    // points worked out here are valid for that picture. The tap was 20 frames earlier, which
    // leaves the panel time to open.
    const auto look = [&](int frame, BQGameplayScene* scene) {
        if (frame != 80) return;
        BQWaveFlag* flag = scene->getIngameGUILayer()->getWaveFlag(0);
        BQUITooltip* tip = flag->getTooltip();
        ASSERT_NE(tip, nullptr);
        ASSERT_TRUE(tip->isVisible());
        ASSERT_NE(tip->getArrow(), nullptr);
        // The flag and the panel live on different layers. The flag's position goes through the
        // screen's space into the interface layer's, where it can be compared with the panel's
        // position.
        flagInInterface = scene->getGUILayer()->convertToNodeSpace(
            flag->getParent()->convertToWorldSpace(flag->getPosition()));
        panelPosition = tip->getPosition();
        panel = tip->getBackgroundSize();
        arrowPlace = tip->getArrow()->getPosition();
        arrowRotation = tip->getArrow()->getRotation();
        // 6 points in from the panel's bottom-right corner, below and beside every text.
        panelInside = tip->getBackground()->convertToWorldSpace(Vec2(panel.width - 6.0f, 6.0f));
        // The arrow is drawn pointing down from its anchor: 5 points along it, turned as it is.
        engine::Sprite* arrow = tip->getArrow();
        arrowBody = arrow->convertToWorldSpace(Vec2(arrow->getContentSize().width / 2.0f,
                                                    arrow->getContentSize().height - 5.0f));
    };
    const std::string tap = " tap " + std::to_string(flagPoint.x) + " " + std::to_string(flagPoint.y) + "\n";
    ASSERT_EQ(run("60" + tap + "80 screenshot " + shot + "\n81 end\n", {}, look), 0);

    // Left of the middle and above it: 145 points right and 82 down.
    EXPECT_EQ(panelPosition, flagInInterface + Vec2(145, -82));
    // The flag lies above and left of the panel's inner box: the corner 9 points in, at 135 degrees.
    EXPECT_EQ(arrowPlace, Vec2(9, panel.height - 9));
    // The artwork points down and turns clockwise: 90 degrees would point left and 180 up, so 135
    // points up and to the left, where the flag is.
    EXPECT_FLOAT_EQ(arrowRotation, 135.0f);

    bqtest::Picture picture;
    ASSERT_TRUE(bqtest::readPng(shot, picture));
    // Points count upwards from the bottom and picture rows downwards from the top, so the row is
    // turned over: in a picture 768 high, y = 592 is row 768 - 1 - 592 = 175.
    const auto at = [&picture](const Vec2& point) {
        return bqtest::pixelAt(picture, static_cast<int>(point.x), picture.height - 1 - static_cast<int>(point.y));
    };
    const std::string sheet = std::string(BQ_SOURCE_ASSETS) + "BQ7/Sprites/SD/Gameplay/Gui/gui_ingame";
    // The expected colours are taken from the sprite sheet itself, so new artwork needs no change
    // here. A panel that is missing, covered or tinted shows another colour.
    EXPECT_EQ(at(panelInside), bqtest::sheetFrameMiddle(sheet + ".plist", sheet + ".png", "waveflag_tooltip.png"));
    EXPECT_EQ(at(arrowBody), bqtest::sheetFrameMiddle(sheet + ".plist", sheet + ".png", "waveflag_tooltip_arrow.png"));

    const ValueVector& tooltips = _report.at("interface").asValueMap().at("tooltips").asValueVector();
    // Exactly one panel may be open; a second one would mean that the tap had reached more than
    // the flag.
    ASSERT_EQ(tooltips.size(), 1u);
    EXPECT_EQ(tooltips[0].asValueMap().at("title").asString(), "Next wave");
    EXPECT_TRUE(tooltips[0].asValueMap().at("arrow").asBool());
}

// One holder goes through build, upgrade and sale, followed by two orders that have to be refused:
// a tower that does not exist and one that costs more than the gold at hand.
TEST_F(LevelRunnerGLTest, TowersAreBuiltUpgradedAndSoldOnTheirHolderAndAShortBuildChangesNothing)
{
    int startingGold = -1;
    int goldAfterSale = -1;
    std::string onHolder;
    std::string readyMade;
    const auto look = [&](int frame, BQGameplayScene* scene) {
        BQLayerEntities* layer = scene->getEntitiesLayer();
        if (frame == 0) {
            startingGold = scene->getGold();
            readyMade = layer->getTowerOnHolder(3)->getName();
        }
        // Read after the sale and before frame 250, where the gold is set to 60 for the last part.
        if (frame == 240) goldAfterSale = scene->getGold();
        // Too little gold for an arrow tower.
        if (frame == 250) scene->addGold(60 - scene->getGold());
        // Ten frames after the build that could not be paid, when the holder must still be empty.
        if (frame == 270) onHolder = layer->getTowerOnHolder(0)->getName();
    };
    bqtest::CaptureStdout out;
    const int status = run("0 tower 0 upgrade_tower arrow_tower_1\n"
                           "100 tower 0 upgrade_tower arrow_tower_2\n"
                           "200 tower 0 sell_tower holder\n"
                           "210 tower 0 upgrade_tower no_such_tower\n"
                           "260 tower 0 upgrade_tower arrow_tower_1\n"
                           "300 end\n",
                           {}, look);
    const std::string log = out.finish();
    ASSERT_EQ(status, 0) << log;
    EXPECT_EQ(readyMade, "arrow_tower_1") << "level 1 places one ready-made";
    EXPECT_EQ(onHolder, "holder");
    // Still the 60 set at frame 250: the refused build took nothing, and no wave is running that
    // could bring gold in.
    EXPECT_EQ(number("gold"), 60);
    EXPECT_NE(log.find("LevelRunner: frame 210: tower 0 upgrade_tower \"no_such_tower\" refused"), std::string::npos)
        << log;
    EXPECT_NE(log.find("LevelRunner: frame 260: tower 0 upgrade_tower \"arrow_tower_1\" refused"), std::string::npos)
        << log;
    // Refused orders are logged but do not count as errors of the run.
    EXPECT_EQ(number("errors"), 0) << log;
    // The build costs 70 and the upgrade 110; the sale returns 126, which is 70 percent of the 180
    // spent.
    EXPECT_EQ(goldAfterSale, startingGold - 70 - 110 + 126);
}

// Level 1's holder 0, where the camera first shows it, and the middle of its quick menu's first item (the
// archers, at ring position 0) once the ring has opened at 0.9 of its size above it.
const Vec2 kHolderZero(201.77f, 565.04f);
// About 44 points left of the holder and 100 above it. The test that builds the archers checks the
// live icon against this point, so a moved ring is reported there as a wrong tap position.
const Vec2 kFirstItem(157.67f, 665.44f);

// The colour of a frame of the quick menu's sheet at a point given as fractions of the frame from its top
// left.
uint32_t quickMenuSheetPixel(const std::string& frame, float fx, float fy)
{
    const std::string sheet = std::string(BQ_SOURCE_ASSETS) + "BQ7/Sprites/SD/Gameplay/Gui/quickmenu";
    return bqtest::sheetFramePoint(sheet + ".plist", sheet + ".png", frame, fx, fy);
}

std::string tapAt(int frame, const Vec2& point)
{
    return std::to_string(frame) + " tap " + std::to_string(point.x) + " " + std::to_string(point.y) + "\n";
}

// Red, green and blue of the pixel within two of each other.
bool isGrey(uint32_t pixel)
{
    // The pixel is packed with red in the top byte, then green and blue; the lowest byte is left
    // out, so transparency plays no part.
    const int r = int(pixel >> 24 & 0xFF), g = int(pixel >> 16 & 0xFF), b = int(pixel >> 8 & 0xFF);
    // All three pairs are compared, since two small differences can add up: 90, 92, 94 passes the
    // first two checks and fails the last with 4.
    return std::abs(r - g) <= 2 && std::abs(g - b) <= 2 && std::abs(r - b) <= 2;
}

// The first tap on an item only chooses it, with a panel, and with a ghost in place of the holder;
// the second one builds and pays. The steps are 40 frames apart, so the ring and the panel have
// come to rest before they are tapped or pictured.
TEST_F(LevelRunnerGLTest, ATapOnAHolderOpensItsRingAndTwoTapsOnTheArchersBuildThemForTheirPrice)
{
    const std::string ringShot = _dir.file("ring.png");
    const std::string choiceShot = _dir.file("choice.png");
    int startingGold = -1;
    int goldAfter = -1;
    Vec2 ringBand;
    Vec2 panelInside;
    std::string built;
    const auto look = [&](int frame, BQGameplayScene* scene) {
        BQLayerIngameGUI* gui = scene->getIngameGUILayer();
        BQQuickMenu* menu = gui->getQuickMenu();
        ASSERT_NE(menu, nullptr);
        BQTower* holder = scene->getEntitiesLayer()->getTowerOnHolder(0);
        if (frame == 0) {
            startingGold = scene->getGold();
            const engine::Rect box(holder->getParent()->convertToWorldSpace(holder->getBoundingBox().origin),
                                   holder->getBoundingBox().size);
            EXPECT_TRUE(box.containsPoint(kHolderZero)) << "the script taps the holder";
        }
        // The ring is measured one frame before the tap at 100 and at the frame of its picture, so
        // both the tap's target and the point looked up in the picture are checked as they then
        // stand.
        if (frame == 99) {
            ASSERT_EQ(gui->getQuickMenuOwner(), holder);
            BQQuickMenuItem* first = menu->getItems().at(0);
            const Size icon = first->getIcon()->getContentSize();
            const Vec2 middle = first->getIcon()->convertToWorldSpace(Vec2(icon.width, icon.height) * 0.5f);
            EXPECT_LT(middle.distance(kFirstItem), 1.0f) << "the script taps the first item";
            EXPECT_EQ(first->getSettings().at("action_key").asString(), "arrow_tower_1");
            // A point near the ring's top edge: 170 up from the bottom is 10 below the top of a
            // ring 180 high, which is the fraction 10 / 180 asked of the sheet below.
            ringBand = menu->convertToWorldSpace(Vec2(88, 170));
        }
        if (frame == 130) {
            EXPECT_TRUE(menu->getItems().at(0)->isConfirming());
            ASSERT_TRUE(menu->isTooltipShown());
            EXPECT_EQ(menu->getTooltip()->getTitleLabel()->getString(), "Shadow Archers");
            ASSERT_NE(menu->getGhost(), nullptr);
            EXPECT_FALSE(holder->isVisible()) << "the ghost stands in for the holder";
            EXPECT_EQ(scene->getGold(), startingGold) << "the first tap only chooses";
            const Size panel = menu->getTooltip()->getBackgroundSize();
            panelInside = menu->getTooltip()->getBackground()->convertToWorldSpace(Vec2(panel.width - 4, 4));
        }
        // One frame after the second tap, which is soon enough that the price of 70 is the only
        // change to the gold.
        if (frame == 141) {
            goldAfter = scene->getGold();
            built = scene->getEntitiesLayer()->getTowerOnHolder(0)->getName();
            EXPECT_FALSE(menu->isOpen());
        }
    };
    ASSERT_EQ(run(tapAt(60, kHolderZero) + "99 screenshot " + ringShot + "\n" + tapAt(100, kFirstItem) + "130 screenshot " +
                      choiceShot + "\n" + tapAt(140, kFirstItem) + "200 end\n",
                  {}, look),
              0);
    EXPECT_EQ(built, "arrow_tower_1");
    EXPECT_EQ(goldAfter, startingGold - 70);
    EXPECT_EQ(number("errors"), 0);
    // The report is written at the end of the run, so this also shows that the menu stayed closed
    // after the tower was built.
    EXPECT_FALSE(_report.at("interface").asValueMap().at("quick_menu").asValueMap().at("open").asBool());

    bqtest::Picture ring;
    ASSERT_TRUE(bqtest::readPng(ringShot, ring));
    const auto at = [](const bqtest::Picture& picture, const Vec2& point) {
        return bqtest::pixelAt(picture, static_cast<int>(point.x), picture.height - 1 - static_cast<int>(point.y));
    };
    EXPECT_EQ(at(ring, ringBand), quickMenuSheetPixel("gui_ring.png", 0.5f, 10.0f / 180.0f)) << "the ring's colour";
    bqtest::Picture choice;
    ASSERT_TRUE(bqtest::readPng(choiceShot, choice));
    const std::string gui = std::string(BQ_SOURCE_ASSETS) + "BQ7/Sprites/SD/Gameplay/Gui/gui_ingame";
    EXPECT_EQ(at(choice, panelInside), bqtest::sheetFrameMiddle(gui + ".plist", gui + ".png", "quickmenu_tooltip.png"));
}

// Gold is set below the archers' price of 70 before the ring is opened and raised again while it
// is still open, so the same icon is seen both grey and in colour.
TEST_F(LevelRunnerGLTest, WithTooLittleGoldTheRingsIconsAreGreyAndTheirTapsBuildNothing)
{
    const std::string greyShot = _dir.file("grey.png");
    const std::string paidShot = _dir.file("paid.png");
    Vec2 iconFill;
    std::string onHolder;
    const auto look = [&](int frame, BQGameplayScene* scene) {
        // Adds the difference to the wanted amount, which may be negative, so the level starts
        // with 50 whatever its data gives.
        if (frame == 0) scene->addGold(50 - scene->getGold());
        BQQuickMenu* menu = scene->getIngameGUILayer()->getQuickMenu();
        BQQuickMenuItem* first = menu->getItems().at(0);
        if (frame == 99) {
            EXPECT_FALSE(first->isItemEnabled());
            // Inside the icon's disc, above its letter.
            iconFill = first->getIcon()->convertToWorldSpace(Vec2(24, 41));
        }
        // Enough gold again: the look comes back in the next frame.
        if (frame == 150) scene->addGold(100);
        // Two frames after the gold is added, which leaves the item the one frame it needs to
        // change its look.
        if (frame == 152) {
            EXPECT_TRUE(first->isItemEnabled());
        }
        if (frame == 159) onHolder = scene->getEntitiesLayer()->getTowerOnHolder(0)->getName();
    };
    // Both taps fall before frame 150, while the gold is still 50; no tap follows once the tower
    // could be paid for.
    ASSERT_EQ(run(tapAt(60, kHolderZero) + "99 screenshot " + greyShot + "\n" + tapAt(100, kFirstItem) +
                      tapAt(140, kFirstItem) + "160 screenshot " + paidShot + "\n161 end\n",
                  {}, look),
              0);
    EXPECT_EQ(onHolder, "holder");
    // The sum is 50 + 100 with nothing taken off; had a tap built the archers, 80 would be left.
    EXPECT_EQ(number("gold"), 150) << "the taps paid nothing";
    const ValueMap& quickMenu = _report.at("interface").asValueMap().at("quick_menu").asValueMap();
    ASSERT_TRUE(quickMenu.at("open").asBool());
    const ValueMap& first = quickMenu.at("items").asValueVector().at(0).asValueMap();
    EXPECT_EQ(first.at("state").asString(), "enabled");
    EXPECT_TRUE(first.at("confirming").asBool()) << "the first tap chose it, the second could not pay";
    EXPECT_EQ(first.at("price").asInt(), 70);

    bqtest::Picture grey;
    bqtest::Picture paid;
    ASSERT_TRUE(bqtest::readPng(greyShot, grey));
    ASSERT_TRUE(bqtest::readPng(paidShot, paid));
    // The same pixel is read from both pictures, as the ring does not move between frames 99 and
    // 160. Only the gold differs, so a change of colour comes from the item's state.
    const int x = static_cast<int>(iconFill.x);
    const int y = grey.height - 1 - static_cast<int>(iconFill.y);
    EXPECT_TRUE(isGrey(bqtest::pixelAt(grey, x, y))) << std::hex << bqtest::pixelAt(grey, x, y);
    EXPECT_FALSE(isGrey(bqtest::pixelAt(paid, x, y))) << std::hex << bqtest::pixelAt(paid, x, y);
}

} // namespace

namespace {

// The tower choice of a save: each key chosen in its slot, or not chosen for a slot below 0.
Value towerChoice(const std::vector<std::pair<const char*, int>>& choice)
{
    // Builds the map from key to entry that the save keeps for its towers. A slot of 2 gives
    // selected = true and position = 2; a slot of -1 gives selected = false and keeps the -1 as
    // its position.
    ValueMap towers;
    for (const auto& [key, slot] : choice) {
        towers[key] = Value(ValueMap{{"key", Value(key)}, {"selected", Value(slot >= 0)}, {"position", Value(slot)},
                                     {"new", Value(false)}});
    }
    return Value(towers);
}

// A save holding the owners' maps, where the run's game will read it; a new game's tower choice and items
// unless given.
void writeSave(ValueMap owners)
{
    // emplace adds an entry only where the key is missing, so the maps a test passes in win over
    // these defaults.
    owners.emplace("campaign", Value(ValueMap()));
    owners.emplace("towers", towerChoice({{"BQ7_TOWER_SHADOW_ARCHERS", 0}, {"BQ7_TOWER_ORC_DENTS", 1},
                                          {"BQ7_TOWER_INFERNAL_ACOLYTE", 2}, {"BQ7_TOWER_ROCKET_RIDERS", 3}}));
    // Items with every slot empty: the default equipment comes back.
    owners.emplace("power_ups", Value(ValueMap()));
    // Read when the launch hook runs, at which point the variable names the folder of this run; a
    // save written earlier would not be where the game looks.
    const char* folder = std::getenv("BQ7_WRITABLE_DIR");
    ASSERT_NE(folder, nullptr);
    BQSaveFile file;
    ASSERT_TRUE(file.write(std::string(folder) + "/", owners));
}

// The game object of the level's map standing at the point.
BQGameObject* objectAt(BQGameplayScene* scene, const Vec2& point)
{
    // Looks through the layer's direct children and returns the first game object within half a
    // point, which allows for rounding in the stored positions. Objects are found by where they
    // stand, so a test that moves one must search at its new place.
    for (engine::Node* child : scene->getEntitiesLayer()->getChildren()) {
        auto* object = dynamic_cast<BQGameObject*>(child);
        if (object != nullptr && object->getPosition().distance(point) < 0.5f) return object;
    }
    return nullptr;
}

// What a layered node's layers show, by the frames' places in their sheets.
std::string layersShown(const BQNodeAnimatedByLayers* node)
{
    // A text that can be put in a set: two layouts are equal if their layers, taken in order, show
    // frames with the same origins. The number of different texts then tells how many pictures the
    // node went through.
    std::string shown;
    for (const engine::Sprite* layer : node->getLayers()) {
        const engine::Rect& rect = layer->getSpriteFrame()->getRect();
        shown += std::to_string(rect.origin.x) + "," + std::to_string(rect.origin.y) + ";";
    }
    return shown;
}

// A skeleton's pose: every part's matrix.
std::string poseShown(const BQExoSkeletonNode* skeleton)
{
    // The numbers are written with six decimals, so a movement smaller than that does not count as
    // another pose.
    std::string shown;
    for (const engine::Mat4& matrix : skeleton->getData()->getMatrices()) {
        for (float value : matrix.m) shown += std::to_string(value) + ",";
    }
    return shown;
}

// The index of the animation's frame the sprite shows; -1 for none of them.
int shownFrameOf(const engine::Sprite* sprite, const std::string& animationName)
{
    // An animation that is not in the cache gives -1 just like a sprite showing something else, so
    // a test that expects a frame also fails when the animation was not loaded.
    engine::Animation* animation = engine::AnimationCache::getInstance()->getAnimation(animationName);
    if (animation == nullptr) return -1;
    const auto& frames = animation->getFrames();
    // The first match wins: if an animation used the same picture as its frames 0 and 2, both
    // would be reported as 0.
    for (ssize_t index = 0; index < frames.size(); ++index) {
        if (sprite->isFrameDisplayed(frames.at(index)->getSpriteFrame())) return static_cast<int>(index);
    }
    return -1;
}

} // namespace

// With the level paused, a hash can differ from the one before it only through the change made in
// between. The changes come at frames 90, 150, 210 and 270, halfway between two hashes, so each
// has its own pair to show in.
TEST_F(LevelRunnerGLTest, TheHashFollowsLevelOnesHoldersAndDecorationsNotOnlyItsUnits)
{
    // Paused from frame 1, nothing of the level moves by itself; each change made here shows in the next hash.
    const auto change = [](int frame, BQGameplayScene* scene) {
        BQLayerEntities* layer = scene->getEntitiesLayer();
        // Moves the windmill from x 880 to 881, which is why the step at frame 270 looks for it at
        // 881.
        if (frame == 90) objectAt(scene, Vec2(880, 190))->setPositionX(881);
        if (frame == 150) layer->getTowerOnHolder(0)->setOpacity(100);
        if (frame == 210) {
            BQGameObject* banner = objectAt(scene, Vec2(560, 200));
            ASSERT_NE(banner->getExoSkeletonNode(), nullptr);
            banner->getExoSkeletonNode()->showFrame(1, 0);
        }
        if (frame == 270) {
            BQGameObject* windmill = objectAt(scene, Vec2(881, 190));
            ASSERT_NE(windmill->getLayeredNode(), nullptr);
            windmill->getLayeredNode()->showFrame(2, 0);
        }
    };
    ASSERT_EQ(run("1 pause\n", {}, change, [](LevelRunner::Options& o) { o.maxFrames = 360; }), 0);
    const std::vector<std::string> list = hashes();
    // The seven hashes belong to frames 0 to 360. Entry 1, frame 60, is the first one under the
    // pause; the last two enclose no change and show that the hash stands still by itself.
    ASSERT_EQ(list.size(), 7u);
    EXPECT_NE(list[2], list[1]) << "a decoration moved";
    EXPECT_NE(list[3], list[2]) << "a holder faded";
    EXPECT_NE(list[4], list[3]) << "the skeletal decoration took another pose";
    EXPECT_NE(list[5], list[4]) << "the layered decoration showed another frame";
    EXPECT_EQ(list[6], list[5]) << "and nothing else changed under the pause";
    EXPECT_EQ(number("errors"), 0);
}

// The save is written before the launch with the second hero selected, and the choice is followed
// through to the unit in the level, the queue of groups to load and the animations in the cache.
TEST_F(LevelRunnerGLTest, LevelOnesHeroIsTheUnitOfTheHeroTheSaveSelectsAndItsGroupIsLoaded)
{
    // The second hero of the settings, selected in the save the game starts from.
    _launchHook = [] {
        // Both heroes are in the save and only one is marked as selected, so the choice rests on
        // that mark and not on which heroes are present.
        writeSave({{"heroes", Value(ValueMap{{"BQ7_HERO_VERUK", Value(ValueMap{{"level", Value(1)}})},
                                             {"BQ7_HERO_ASRA", Value(ValueMap{{"level", Value(1)},
                                                                              {"selected", Value(true)}})}})}});
    };
    std::string heroUnit;
    std::string selectedUnit;
    std::vector<std::string> races;
    std::vector<std::string> items;
    std::vector<std::string> itemTextures;
    bool walkLoaded = false;
    const auto look = [&](int frame, BQGameplayScene* scene) {
        if (frame != 0) return;
        ASSERT_NE(scene->getHero(), nullptr);
        heroUnit = scene->getHero()->getName();
        selectedUnit = BQGameHeroes::getInstance()->getSelectedHeroUnitName();
        itemTextures = BQGamePowerUps::getInstance()->getSelectedTextures();
        // The queue mixes groups of several kinds. Only races and items are kept, in the order
        // they were queued, because the items are later compared as a list.
        for (const Value& entry : BQGameResources::getInstance()->getLoadQueue()) {
            const ValueMap& fields = entry.asValueMap();
            const std::string group = BQUtils::getValue(fields, "group").asString();
            const std::string name = BQUtils::getValue(fields, "group_key").asString();
            if (group == "races") races.push_back(name);
            if (group == "items") items.push_back(name);
        }
        walkLoaded = engine::AnimationCache::getInstance()->getAnimation(heroUnit + "_walk") != nullptr;
    };
    ASSERT_EQ(run("", {}, look, [](LevelRunner::Options& o) { o.maxFrames = 10; }), 0);
    EXPECT_EQ(selectedUnit, "hero_ranger");
    EXPECT_EQ(heroUnit, "hero_ranger") << "not the first hero's hero_knight";
    // Counted rather than searched for, so a group queued twice is noticed as well as one that is
    // missing.
    EXPECT_EQ(std::count(races.begin(), races.end(), "hero_ranger"), 1) << "queued once, for the hero";
    EXPECT_EQ(std::count(races.begin(), races.end(), "hero_knight"), 0);
    EXPECT_TRUE(walkLoaded);
    // The three items a new game equips, each one's group queued.
    EXPECT_EQ(itemTextures, (std::vector<std::string>{"item_bomb", "item_valyrian_fire", "item_freeze_minion"}));
    EXPECT_EQ(items, itemTextures);
    EXPECT_EQ(number("errors"), 0);
}

// The expected menu is worked out from the towers' own data, slot by slot, and then compared with
// what the level's empty holders really offer.
TEST_F(LevelRunnerGLTest, LevelOnesHoldersOfferTheTowersTheSaveChoseInTheirBuildMenuSlots)
{
    // A choice other than a new game's: the dark knights first, the archers third.
    _launchHook = [] {
        // The infernal acolyte is listed with -1 to mark it as not chosen; the other four fill
        // slots 0 to 3 in an order unlike that of a new game.
        writeSave({{"towers", towerChoice({{"BQ7_TOWER_DARK_KNIGHTS", 0},
                                           {"BQ7_TOWER_ROCKET_RIDERS", 1},
                                           {"BQ7_TOWER_SHADOW_ARCHERS", 2},
                                           {"BQ7_TOWER_ORC_DENTS", 3},
                                           {"BQ7_TOWER_INFERNAL_ACOLYTE", -1}})}});
    };
    std::vector<std::string> expected;
    std::vector<std::vector<std::string>> holderMenus;
    const auto look = [&](int frame, BQGameplayScene* scene) {
        if (frame != 0) return;
        BQTowerMetagameData* towers = BQTowerMetagameData::getInstance();
        // For each slot the tower's first level and its icon are joined into one text, the same
        // form in which the holders' items are collected below, so the two lists can be compared
        // directly.
        for (int slot = 0; slot < 4; ++slot) {
            const ValueMap& menuEntry =
                BQUtils::getValue(towers->getTowerConfig(towers->getTowerAtPosition(slot)), "quickmenu").asValueMap();
            expected.push_back(BQUtils::getValue(menuEntry, "main_level").asString() + " " +
                               BQUtils::getValue(menuEntry, "main_icon").asString());
        }
        for (BQTower* tower : scene->getEntitiesLayer()->getTowers()) {
            // Skips the tower the level places ready-made, whose menu is not a build menu.
            if (tower->getName() != "holder") continue;
            const ValueMap& quickMenu = BQUtils::getValue(tower->getSettings(), "quickmenu").asValueMap();
            std::vector<std::string> menu;
            for (const Value& item : BQUtils::getValue(quickMenu, "items").asValueVector()) {
                // Entries of the list that are not maps hold no item and would have no fields to
                // read.
                if (item.getType() != Value::Type::MAP) continue;
                const ValueMap& fields = item.asValueMap();
                if (BQUtils::getValue(fields, "is_blocked").asBool()) continue;
                menu.push_back(BQUtils::getValue(fields, "action_key").asString() + " " +
                               BQUtils::getValue(fields, "image").asString());
            }
            holderMenus.push_back(menu);
        }
    };
    ASSERT_EQ(run("", {}, look, [](LevelRunner::Options& o) { o.maxFrames = 10; }), 0);
    ASSERT_EQ(expected.size(), 4u);
    // Fixed names next to the derived ones: the expected list comes from the same data as the
    // menus, so without these two checks a save that was ignored would go unnoticed.
    EXPECT_EQ(expected[0], "sample_gatehouse quickmenu_dark_knights.png") << "the save's choice, not a new game's";
    EXPECT_EQ(expected[2], "arrow_tower_1 quickmenu_shadow_archers.png");
    ASSERT_EQ(holderMenus.size(), 3u) << "level 1's empty holders";
    for (const std::vector<std::string>& menu : holderMenus) {
        // Checked before begin() + 4 is formed, which needs four items to be there. Further items
        // may follow them and are not compared.
        ASSERT_GE(menu.size(), 4u);
        EXPECT_EQ(std::vector<std::string>(menu.begin(), menu.begin() + 4), expected);
    }
    EXPECT_EQ(number("errors"), 0);
}

// What the sprites show is gathered frame by frame and judged after the run: the decorations must
// change, the walking grunt must keep to its walk, and the struck one must go through its whole
// death.
TEST_F(LevelRunnerGLTest, LevelOnesDecorationsAnimateAndItsGruntsWalkAndDieWithTheirAnimations)
{
    std::set<std::string> windmillShown;
    std::set<std::string> bannerShown;
    std::set<int> walkFramesShown;
    std::set<int> deathFramesShown;
    size_t deathFrames = 0;
    int walkerOffItsWalk = 0;
    int corpseOffItsDeath = 0;
    // Retained from frame 1, so that they outlive the level.
    BQUnit* walker = nullptr;
    BQUnit* victim = nullptr;
    const auto look = [&](int frame, BQGameplayScene* scene) {
        BQGameObject* windmill = objectAt(scene, Vec2(880, 190));
        BQGameObject* banner = objectAt(scene, Vec2(560, 200));
        ASSERT_NE(windmill, nullptr);
        ASSERT_NE(banner, nullptr);
        ASSERT_NE(windmill->getLayeredNode(), nullptr) << "the layered decoration";
        ASSERT_NE(banner->getExoSkeletonNode(), nullptr) << "the skeletal decoration";
        // The sets grow only when something new is shown, so a size of 2 or more means the
        // decoration moved at least once.
        windmillShown.insert(layersShown(windmill->getLayeredNode()));
        bannerShown.insert(poseShown(banner->getExoSkeletonNode()));

        const engine::Vector<BQUnit*>& enemies = scene->getEntitiesLayer()->getEnemyUnits();
        if (frame == 1) {
            engine::Animation* death = engine::AnimationCache::getInstance()->getAnimation("grunt_death");
            ASSERT_NE(death, nullptr);
            deathFrames = static_cast<size_t>(death->getFrames().size());
            ASSERT_EQ(enemies.size(), 2u);
            // The one from node 0 walks on; the one further along dies under the strike of frame 30.
            walker = enemies.at(0);
            victim = enemies.at(1);
            // The two pointers are used after run() has returned and the level is gone; without
            // this count of their own the units would be destroyed with it. The releases at the
            // end of the test pay it back.
            walker->retain();
            victim->retain();
        }
        // Once on its way: a unit put on the road stands its first two frames.
        if (frame >= 3 && frame < 120) {
            const int shown = shownFrameOf(walker, "grunt_walk");
            // Counts the frames at which the walker showed none of its walk's pictures. The -1
            // also goes into the set below, so the set's size is a fair count of walk frames only
            // because this counter is required to be 0.
            if (shown < 0) ++walkerOffItsWalk;
            walkFramesShown.insert(shown);
        }
        // Starts after the strike's frame and waits for the victim to be dead, so the pictures
        // from before its death are not held against the death animation.
        if (frame > 30 && frame < 120 && victim->isDead()) {
            const int shown = shownFrameOf(victim, "grunt_death");
            if (shown < 0) ++corpseOffItsDeath;
            deathFramesShown.insert(shown);
        }
    };
    // The strike at node 40 reaches 60 points, enough for the grunt that has walked on from there
    // for half a second, while the one from node 0 stays well out of range.
    ASSERT_EQ(run(strikeAt(30, 40, 60, 1000), {0, 40}, look, [](LevelRunner::Options& o) { o.maxFrames = 120; }), 0);
    EXPECT_GE(windmillShown.size(), 2u) << "the windmill's layers turn";
    EXPECT_GE(bannerShown.size(), 2u) << "the banner's skeleton moves";
    ASSERT_NE(walker, nullptr);
    ASSERT_NE(victim, nullptr);
    EXPECT_FALSE(walker->isDead());
    EXPECT_EQ(walkerOffItsWalk, 0) << "a walking grunt shows its walk";
    EXPECT_GE(walkFramesShown.size(), 3u) << "frame after frame";
    EXPECT_TRUE(victim->isDead());
    EXPECT_EQ(corpseOffItsDeath, 0) << "a dead grunt shows its death";
    EXPECT_GT(deathFrames, 1u);
    // Equal sizes mean that the corpse showed all the animation's frames, none skipped. This
    // relies on the frames having different pictures, as repeated ones would share an index.
    EXPECT_EQ(deathFramesShown.size(), deathFrames) << "every frame of it, to the last";
    EXPECT_EQ(number("enemies_killed"), 1);
    // Balances the retain of frame 1 and comes after the last use of both pointers, since the
    // units may be destroyed here.
    walker->release();
    victim->release();
}
