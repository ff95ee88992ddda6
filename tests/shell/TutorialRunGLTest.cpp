// The first level's tutorial in the level runner, in the test's own process, on the sample content: level 0
// from a fresh save walks through the first tower, the wave flag, the first and the second kill, and opens the
// hero's door at the third wave; the runner's frame hook watches the tutorial and the level between the lines.
#include "shell/LevelRunner.h"

#include "engine/foundation/EventCustom.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/EventListenerCustom.h"
#include "engine/foundation/FileUtils.h"
#include "engine/platform/linux/FileUtilsLinux.h"
#include "engine/scene/Sprite.h"
#include "game/gameplay/BQExoSkeletonData.h"
#include "game/gameplay/BQExoSkeletonNode.h"
#include "game/gameplay/BQGameObject.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/ShadowLayer.h"
#include "game/gui/BQGameTutorial.h"
#include "game/gui/BQHeroPortrait.h"
#include "game/gui/BQLayerGUI.h"
#include "game/gui/BQUITooltip.h"
#include "game/map/BQComic.h"
#include "game/progress/BQGameSave.h"
#include "tests/shell/Pictures.h"
#include "tests/shell/TitleAnswers.h"
#include "tests/support/CaptureStdout.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using Start = AppDelegate::Options::Start;

// The first item of the first holder's menu while the camera is zoomed in on it (the runner's quick-menu report).
const char* const kFirstItem = "475.5 493.7";

// The states the hook saw, one line per change from the first frame given: for failure messages.
std::string changes(const std::map<int, struct Seen>& seen, int from);

class TutorialRunGLTest : public ::testing::Test {
protected:
    void SetUp() override { engine::FileUtilsLinux::setResourceRoot(BQ_SOURCE_ASSETS); }

    int run(const std::string& script, const std::function<void(int, BQGameplayScene*)>& hook,
            const std::string& saveFolder = "", Start start = Start::Level)
    {
        LevelRunner::Options options;
        options.start = start;
        options.level = "0";
        options.seed = 3;
        options.saveFolder = saveFolder;
        options.scriptPath = _dir.write("script.txt", script);
        options.reportPath = _dir.file("report.plist");
        LevelRunner runner(options);
        runner.setFrameHook(hook);
        bqtest::CaptureStdout out;
        const int status = runner.run();
        _log = out.finish();
        _report = engine::FileUtils::getInstance()->getValueMapFromFile(options.reportPath);
        return status;
    }

    const engine::ValueMap& interface() const { return _report.at("interface").asValueMap(); }

    bqtest::TempDir _dir;
    engine::ValueMap _report;
    std::string _log;
};

// What the hook saw of the tutorial on one frame.
struct Seen {
    int step = -2;
    bool running = false;
    bool pauseAllowed = true;
    bool spotlight = false;
    int kills = 0;
    bool menuOpen = false;
    int handOpacity = -1;
    BQUITooltip* tooltips[4] = {nullptr, nullptr, nullptr, nullptr};
    int tooltip1Opacity = -1;
    int heard = 0;
};

std::string changes(const std::map<int, Seen>& seen, int from)
{
    std::string trace;
    std::string last;
    for (const auto& [frame, state] : seen) {
        if (frame < from) continue;
        const std::string line = "step " + std::to_string(state.step) + " kills " + std::to_string(state.kills) +
                                 (state.running ? " running" : " paused") + (state.pauseAllowed ? "" : " held") +
                                 (state.tooltips[2] ? " t3" : "") +
                                 (state.tooltips[3] ? " t4" : "") + (state.spotlight ? " spot" : "");
        if (line == last) continue;
        last = line;
        trace += std::to_string(frame) + ": " + line + "\n";
    }
    return trace;
}

// Records the tutorial and the level every frame, and how many deaths an object of the level's own hears
// (as skills and powers listen); the tests may add their own doings per frame.
class Watcher {
public:
    std::function<void(int, BQGameplayScene*)> hook(const std::function<void(int, BQGameplayScene*)>& extra = nullptr)
    {
        return [this, extra](int frame, BQGameplayScene* scene) {
            if (scene == nullptr) return;
            if (extra) extra(frame, scene);
            record(frame, scene);
        };
    }

    std::map<int, Seen> seen;
    std::vector<BQUITooltip*> tooltip1s;

private:
    void record(int frame, BQGameplayScene* scene)
    {
        if (_ear == nullptr) {
            _ear = engine::EventListenerCustom::create("bq_event_unit_death",
                                                       [this](engine::EventCustom*) { ++_heard; });
            scene->getEventDispatcher()->addEventListenerWithSceneGraphPriority(_ear, scene);
        }
        BQGameTutorial* tutorial = BQGameTutorial::getInstance();
        Seen now;
        now.step = tutorial->getStep();
        now.running = scene->isGameRunning();
        now.pauseAllowed = tutorial->isPauseAllowed();
        now.spotlight = tutorial->getSpotlight() != nullptr;
        now.kills = tutorial->getKillCount();
        now.menuOpen = scene->getQuickMenuOwner() != nullptr;
        now.handOpacity = tutorial->getHand() != nullptr ? tutorial->getHand()->getOpacity() : -1;
        for (int i = 0; i < 4; ++i) now.tooltips[i] = tutorial->getTooltip(i + 1);
        now.tooltip1Opacity = now.tooltips[0] != nullptr ? now.tooltips[0]->getOpacity() : -1;
        now.heard = _heard;
        seen[frame] = now;
        if (now.tooltips[0] != nullptr && (tooltip1s.empty() || tooltip1s.back() != now.tooltips[0])) {
            tooltip1s.push_back(now.tooltips[0]);
        }
    }

    engine::EventListenerCustom* _ear = nullptr;
    int _heard = 0;
};

} // namespace

TEST_F(TutorialRunGLTest, AFreshSaveWalksTheFirstTowerTheWaveFlagAndBothKillsThenFreesTheLevel)
{
    // Other holders and open ground while the hand points; the first holder's menu opened, closed (by the
    // hook) and opened again; its first item twice; the flag's wave and a second call; every enemy on the map
    // struck down half a second into the first kill's pause; a player's pause and resume during that step.
    const std::string script = std::string("300 tap_map 250 362\n305 tap_map 292 520\n310 tap_map 700 620\n") +
                               "320 tap_map 528 368\n380 tap_map 528 368\n400 tap " + kFirstItem + "\n410 tap " +
                               kFirstItem + "\n700 call_wave\n701 call_wave\n1525 area_damage 500 500 700 1000\n" +
                               "1570 pause\n1630 resume\n4500 end\n";
    Watcher watcher;
    ASSERT_EQ(run(script, watcher.hook([](int frame, BQGameplayScene* scene) {
                  if (frame == 350) scene->hideQuickMenu();
              })),
              0)
        << _log;
    std::map<int, Seen>& seen = watcher.seen;
    ASSERT_FALSE(seen.empty());
    const std::string trace = changes(seen, 300);

    // Taps elsewhere while the hand points open nothing.
    for (int frame : {302, 307, 312}) {
        EXPECT_EQ(seen[frame].step, 1) << frame;
        EXPECT_FALSE(seen[frame].menuOpen) << frame;
    }
    EXPECT_TRUE(seen[312].spotlight);
    EXPECT_EQ(seen[312].handOpacity, 255);
    // The first holder's menu: step 2, the hand faded out in 0.1 s, tooltip 1 in; closing it brings step 1,
    // the hand back in 0.3 s and tooltip 1 out (kept); opening again reuses that tooltip.
    EXPECT_EQ(seen[322].step, 2);
    EXPECT_TRUE(seen[322].menuOpen);
    EXPECT_EQ(seen[330].handOpacity, 0);
    ASSERT_NE(seen[330].tooltips[0], nullptr);
    EXPECT_EQ(seen[352].step, 1);
    EXPECT_FALSE(seen[352].menuOpen);
    EXPECT_EQ(seen[375].handOpacity, 255);
    EXPECT_EQ(seen[375].tooltip1Opacity, 0);
    EXPECT_EQ(seen[375].tooltips[0], seen[330].tooltips[0]) << "kept for the next opening";
    EXPECT_EQ(seen[382].step, 2);
    EXPECT_EQ(seen[399].tooltip1Opacity, 255);
    EXPECT_EQ(watcher.tooltip1s.size(), 1u);
    // Built: step 3, tooltip 1 and the marks gone, the spotlight closing.
    EXPECT_EQ(seen[412].step, 3);
    EXPECT_EQ(seen[412].tooltips[0], nullptr);
    EXPECT_EQ(seen[412].handOpacity, -1);
    EXPECT_FALSE(seen[412].spotlight);
    // 1.3 s later the camera moves; 2.7 s after that tooltip 2 shows with the flag.
    EXPECT_EQ(seen[650].tooltips[1], nullptr);
    EXPECT_NE(seen[699].tooltips[1], nullptr);
    EXPECT_TRUE(seen[699].spotlight);
    // The call drops it and the spotlight; a second call changes nothing.
    EXPECT_EQ(seen[702].tooltips[1], nullptr);
    EXPECT_FALSE(seen[702].spotlight);
    EXPECT_EQ(seen[702].step, 3);

    // The first kill: the level paused and held, the spotlight on the dead grunt, then tooltip 3.
    int firstKill = -1;
    for (const auto& [frame, state] : seen) {
        if (state.kills >= 1) {
            firstKill = frame;
            break;
        }
    }
    ASSERT_GT(firstKill, 702) << trace;
    ASSERT_LT(firstKill, 1525) << "the strike comes during the first kill's step\n" << trace;
    EXPECT_FALSE(seen[firstKill].running);
    EXPECT_FALSE(seen[firstKill].pauseAllowed);
    EXPECT_TRUE(seen[firstKill].spotlight);
    EXPECT_NE(seen[firstKill + 61].tooltips[2], nullptr) << trace;
    // The strike's deaths count once: the second kill waits for the end of the first kill's step.
    EXPECT_EQ(seen[1527].kills, 2);
    EXPECT_GT(seen[1527].heard, seen[1524].heard + 1) << "several deaths";
    // The player's pause holds only the tutorial's timers; the level stays paused; the resume lets the
    // timers go on, the level still held: the step ends a second later than without the pause.
    EXPECT_FALSE(seen[1575].running);
    EXPECT_FALSE(seen[1632].running) << "the resume does not free the held level";
    const int firstEnd = firstKill + 60 + 180 + 60;
    EXPECT_FALSE(seen[firstEnd - 2].running) << trace;
    EXPECT_NE(seen[firstEnd - 2].tooltips[2], nullptr);
    EXPECT_TRUE(seen[firstEnd + 1].running) << trace;
    EXPECT_EQ(seen[firstEnd + 1].tooltips[2], nullptr);
    EXPECT_TRUE(seen[firstEnd + 1].pauseAllowed);
    // The second kill's step 1 s after that end, once: paused and held again, tooltip 4 after 2.5 s.
    const int secondKill = firstEnd + 60;
    EXPECT_TRUE(seen[secondKill - 2].running) << trace;
    EXPECT_FALSE(seen[secondKill + 1].running) << trace;
    EXPECT_FALSE(seen[secondKill + 1].pauseAllowed);
    EXPECT_NE(seen[secondKill + 152].tooltips[3], nullptr) << trace;
    int tooltip4Shown = 0;
    int pausedSpans = 0;
    bool wasRunning = true;
    for (const auto& [frame, state] : seen) {
        if (frame < firstKill) continue;
        if (state.tooltips[3] != nullptr && (seen.count(frame - 1) == 0 || seen[frame - 1].tooltips[3] == nullptr)) {
            ++tooltip4Shown;
        }
        if (wasRunning && !state.running) ++pausedSpans;
        wasRunning = state.running;
    }
    EXPECT_EQ(tooltip4Shown, 1) << trace;
    EXPECT_EQ(pausedSpans, 2) << trace;
    // The end of the steps: the level runs, the step is -1, tooltip 4 and the spotlight gone.
    const int stepsEnd = secondKill + 150 + 180;
    EXPECT_EQ(seen[stepsEnd - 2].step, 3) << trace;
    EXPECT_EQ(seen[stepsEnd + 1].step, -1) << trace;
    EXPECT_TRUE(seen[stepsEnd + 1].running);
    EXPECT_EQ(seen[stepsEnd + 1].tooltips[3], nullptr);
    EXPECT_FALSE(seen[stepsEnd + 1].spotlight);
    // The level's own listener still hears the deaths of the later waves.
    EXPECT_GT(seen.rbegin()->second.heard, seen[stepsEnd].heard) << trace;
    EXPECT_EQ(seen.rbegin()->second.kills, 2);
    EXPECT_EQ(interface().at("tutorial_step").asInt(), -1);
    EXPECT_EQ(_report.at("errors").asInt(), 0) << _log;
}

TEST_F(TutorialRunGLTest, TheThirdWaveBeforeTheStepsEndMarksTheTutorialViewedSavesAndOpensTheDoorWhileTheStepsGoOn)
{
    // Wave 1 from its flag, waves 2 and 3 sent at once by the hook, before any grunt falls.
    const std::string script = std::string("320 tap_map 528 368\n400 tap ") + kFirstItem + "\n410 tap " + kFirstItem +
                               "\n700 call_wave\n1100 tap 697 191\n3400 end\n";
    const std::string save = _dir.file("save") + "/";
    std::map<int, bool> viewed;
    std::map<int, bool> doorOpen;
    bool heroTooltip = false;
    Watcher watcher;
    ASSERT_EQ(run(script, watcher.hook([&](int frame, BQGameplayScene* scene) {
                      if (frame == 900 || frame == 1000) scene->startNextWave();
                      viewed[frame] = BQGameSave::getInstance()->isTutorialViewed();
                      BQHeroPortrait* portrait = scene->getGUILayer()->getHeroPortrait();
                      doorOpen[frame] = portrait != nullptr && !portrait->isLocked();
                      if (frame == 1090) heroTooltip = scene->getNotificationTooltip() != nullptr;
                  }),
                  save),
              0)
        << _log;
    const std::string trace = changes(watcher.seen, 690);
    int viewedAt = -1;
    for (const auto& [frame, value] : viewed) {
        if (value) {
            viewedAt = frame;
            break;
        }
    }
    ASSERT_EQ(viewedAt, 1000) << trace << _log;
    EXPECT_EQ(watcher.seen[viewedAt].kills, 0) << "before the steps of the kills";
    EXPECT_EQ(watcher.seen[viewedAt].step, 3);
    EXPECT_FALSE(doorOpen[viewedAt - 1]);
    EXPECT_TRUE(doorOpen[viewedAt]);
    EXPECT_TRUE(heroTooltip) << "the hero's notification";
    // Written at once: the save file says so.
    const engine::ValueMap saved = engine::FileUtils::getInstance()->getValueMapFromFile(save + "save_data.plist");
    ASSERT_NE(saved.find("tutorial_viewed"), saved.end());
    EXPECT_TRUE(saved.at("tutorial_viewed").asBool());
    // The steps went on to their end.
    EXPECT_EQ(watcher.seen.rbegin()->second.kills, 2) << trace;
    EXPECT_EQ(interface().at("tutorial_step").asInt(), -1) << trace;
    EXPECT_TRUE(interface().at("hero_door_open").asBool());
    EXPECT_NE(_log.find("Wave 3"), std::string::npos) << _log;
    EXPECT_EQ(_report.at("errors").asInt(), 0) << _log;
}

namespace {

// What the hook saw of the intro comic on one frame.
struct ComicSeen {
    bool shown = false;
    int page = -1;
    bool playing = false;
    bool changing = false;
    int framesPlayed = 0;
    bool sign = false;
    engine::Vec2 signAt;
    int signOpacity = -1;
    // The skeleton's parts shown, by number.
    std::string parts;
    int overlayOpacity = -1;
};

std::string comicChanges(const std::map<int, ComicSeen>& seen)
{
    std::string trace;
    std::string last;
    for (const auto& [frame, state] : seen) {
        const std::string line = !state.shown ? "none"
                                              : "page " + std::to_string(state.page) +
                                                    (state.playing ? " playing" : "") +
                                                    (state.changing ? " changing" : "") + " frames " +
                                                    std::to_string(state.framesPlayed) + (state.sign ? " sign" : "") +
                                                    " parts " + state.parts;
        if (line == last) continue;
        last = line;
        trace += std::to_string(frame) + ": " + line + "\n";
    }
    return trace;
}

} // namespace

TEST_F(TutorialRunGLTest, TheTitlesStartPlaysTheIntroComicThenTheTutorialToItsEndAndSavesItViewed)
{
    // After the birth date (frames counted from its answer), Start where it rests; a tap while page 1's frames
    // play, one to turn it, one during the change; page 2 played out and a tap to end; then the tutorial as the
    // player goes through it, with strikes for the kills and every flag called as it shows.
    std::string script = std::string("10 tap 522 165\n200 tap 512 384\n230 tap 512 384\n240 tap 512 384\n") +
                         "460 tap 512 384\n780 screenshot " + _dir.file("spot.png") + "\n800 tap_map 528 368\n" +
                         "830 tap " + kFirstItem + "\n840 tap " + kFirstItem + "\n1100 call_wave\n" +
                         "1500 area_damage 400 600 400 1000\n1800 area_damage 400 600 400 1000\n";
    for (int frame = 2400; frame <= 4400; frame += 100) script += std::to_string(frame) + " call_wave\n";
    script += "5000 end\n";
    std::map<int, ComicSeen> comics;
    const std::string save = _dir.file("save") + "/";
    Watcher watcher;
    // The frames as the title's after the birth date's answer.
    ASSERT_EQ(run(bqtest::answeredFirst(script), bqtest::framesBeforeAnswer(watcher.hook([&](int frame, BQGameplayScene* scene) {
                      ComicSeen now;
                      auto* comic = dynamic_cast<BQComic*>(scene->getComic());
                      if (comic != nullptr) {
                          now.shown = true;
                          now.page = comic->getPageIndex() + 1;
                          now.playing = comic->isFramesPlaying();
                          now.changing = comic->isPageChanging();
                          now.framesPlayed = comic->getFramesPlayed();
                          if (engine::Sprite* sign = comic->getContinueSprite()) {
                              now.sign = true;
                              now.signAt = sign->getPosition();
                              now.signOpacity = sign->getOpacity();
                          }
                          BQGameObject* page = comic->getComicObject();
                          if (page != nullptr && page->getExoSkeletonNode() != nullptr) {
                              for (int part : page->getExoSkeletonNode()->getData()->getPartIndices()) {
                                  now.parts += std::to_string(part + 1);
                              }
                          }
                          now.overlayOpacity = comic->getFadeOverlay()->getOpacity();
                      }
                      comics[frame] = now;
                  })),
                  save, Start::Title),
              0)
        << _log;
    const std::string trace = comicChanges(comics);
    // The comic came with the level; its first page a second later, revealing its frames.
    int entered = comics.begin()->first;
    EXPECT_TRUE(comics[entered].shown);
    EXPECT_EQ(comics[entered + 59].framesPlayed, 0) << trace;
    EXPECT_TRUE(comics[entered + 62].playing) << trace;
    EXPECT_EQ(comics[entered + 62].framesPlayed, 3);
    // The tap during the frames: the whole page and the sign at once, at its place and opaque.
    EXPECT_FALSE(comics[201].playing) << trace;
    EXPECT_EQ(comics[201].parts, "123") << trace;
    EXPECT_TRUE(comics[201].sign);
    EXPECT_EQ(comics[201].signAt, engine::Vec2(360.0f, -255.0f));
    EXPECT_EQ(comics[201].signOpacity, 255);
    // The next tap turns the page: half a second to black; the tap meanwhile does nothing.
    EXPECT_TRUE(comics[231].changing) << trace;
    EXPECT_EQ(comics[231].page, 1);
    EXPECT_GT(comics[245].overlayOpacity, 0);
    EXPECT_EQ(comics[262].page, 2) << trace;
    EXPECT_FALSE(comics[262].changing);
    EXPECT_TRUE(comics[262].playing);
    EXPECT_EQ(comics[262].framesPlayed, 5);
    EXPECT_EQ(comics[262].overlayOpacity, 0);
    // Page 2 plays out by itself: its frames are 4 and 5; the sign rises in, then taps count again.
    EXPECT_FALSE(comics[455].playing) << trace;
    EXPECT_EQ(comics[455].parts, "45") << trace;
    EXPECT_EQ(comics[455].signAt, engine::Vec2(360.0f, -255.0f));
    // The last page's tap ends the comic; the level starts when it has faded.
    EXPECT_FALSE(comics[461].shown) << trace;
    EXPECT_EQ(watcher.seen[461].step, -1);
    EXPECT_EQ(watcher.seen[552].step, 0) << changes(watcher.seen, 440);
    EXPECT_EQ(watcher.seen[775].step, 1) << changes(watcher.seen, 440);

    // The spotlight on the first holder darkens the screen outside its circle.
    bqtest::Picture picture;
    ASSERT_TRUE(bqtest::readPng(_dir.file("spot.png"), picture));
    const auto brightness = [&picture](int x, int y) {
        const uint32_t p = bqtest::pixelAt(picture, x, picture.height - 1 - y);
        return static_cast<int>((p >> 24) & 0xFF) + static_cast<int>((p >> 16) & 0xFF) + static_cast<int>((p >> 8) & 0xFF);
    };
    // The holder sits at the screen's (533, 405) with the camera zoomed in; the grass beside it in the light
    // against the grass far outside.
    const int lit = brightness(590, 430);
    for (const auto& [x, y] : {std::make_pair(60, 60), std::make_pair(980, 100), std::make_pair(100, 450)}) {
        EXPECT_LT(brightness(x, y) * 2, lit) << x << "," << y;
        EXPECT_GT(brightness(x, y), 0) << "darkened, not black";
    }

    // The tutorial to its end, the hero's door open, the tutorial saved as viewed.
    EXPECT_EQ(interface().at("tutorial_step").asInt(), -1) << changes(watcher.seen, 440);
    EXPECT_TRUE(interface().at("hero_door_open").asBool());
    EXPECT_EQ(interface().at("comic_page").asInt(), 0);
    EXPECT_EQ(watcher.seen.rbegin()->second.kills, 2);
    const engine::ValueMap saved = engine::FileUtils::getInstance()->getValueMapFromFile(save + "save_data.plist");
    ASSERT_NE(saved.find("tutorial_viewed"), saved.end());
    EXPECT_TRUE(saved.at("tutorial_viewed").asBool());
    EXPECT_EQ(_report.at("errors").asInt(), 0) << _log;
}
