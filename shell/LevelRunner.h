// LevelRunner: plays the game headless from a level (or from the title or the map) through its own start-up
// road, one fixed step per frame, across scene changes; applies a script's commands on their frames and
// writes a report of how the levels went and which scenes came.
#pragma once

#include "engine/foundation/Value.h"
#include "shell/AppDelegate.h"
#include "shell/LevelRunnerScript.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class BQGameObject;
class BQUtilsLinux;
class BQGameplayScene;
class LevelWatch;

class LevelRunner {
public:
    // The time every frame hands the director: the gameplay scene's fixed step.
    static constexpr float kFrameStep = 0.016667f;
    static constexpr int kDefaultMaxFrames = 60000;
    // A state hash is reported for every frame that is a multiple of this, from frame 0.
    static constexpr int kHashInterval = 60;
    // After victory or defeat the run goes on this long, so the end menu has come in to its last star; script
    // lines after that are still applied.
    static constexpr int kFramesAfterEnd = 300;
    // The road into the level may take this many frames before the level counts as not loaded.
    static constexpr int kLoadingFrameLimit = 600;

    // Exit statuses.
    static constexpr int kRanAsScripted = 0;
    static constexpr int kNotLoaded = 1;
    static constexpr int kBadInput = 2;
    static constexpr int kSaveNotWritten = 3;
    // Every status a run ends with.
    static constexpr int kExitStatuses[] = {kRanAsScripted, kNotLoaded, kBadInput, kSaveNotWritten};

    struct Options {
        // The title, the map, or the level (a number, or a name from the sample's level list).
        AppDelegate::Options::Start start = AppDelegate::Options::Start::Level;
        std::string level = "1";
        // 0 campaign, 1 heroic, 2 iron.
        int gameMode = 0;
        // The unit key of the hero the run takes into battle; empty keeps the save's.
        std::string hero;
        std::uint64_t seed = 0;
        std::string scriptPath;
        std::string reportPath;
        // Skill and level-object events, one line each, when not empty.
        std::string tracePath;
        int maxFrames = kDefaultMaxFrames;
        int width = 1024;
        int height = 768;
        // Draws every frame instead of only those with a scene change, an input command or a screenshot.
        bool drawEveryFrame = false;
        // The run's writable folder, kept after the run: the game starts from a save there and leaves its own.
        // Empty: a fresh folder, removed after the run.
        std::string saveFolder;
        // Logs the runner's own progress too (its start, each scene change, its speed); without it the runner
        // logs only its warnings and its summary line.
        bool verbose = true;
        // Progress the run starts with, over the save's: upgrades bought (by index), power-up amounts (by id),
        // the power-ups equipped in the item slots (by id, in slot order), the levels learnt in the hero room by
        // the hero taken into battle (by skill key), the tower kinds chosen for build-menu slots (by type, such as
        // BQ7_TOWER_WICKED_SISTERS, and slot) and the tutorial taken already.
        std::vector<int> upgrades;
        std::vector<std::pair<std::string, int>> items;
        std::vector<std::string> equipped;
        std::vector<std::pair<std::string, int>> skills;
        std::vector<std::pair<std::string, int>> towers;
        bool tutorialViewed = false;
    };

    explicit LevelRunner(Options options);
    ~LevelRunner();
    LevelRunner(const LevelRunner&) = delete;
    LevelRunner& operator=(const LevelRunner&) = delete;

    // The whole run; the exit status: 0 when it ended as scripted, 1 when the level it starts on did not load,
    // 2 for a bad option or script line (logged with its line number; an upgrade or power-up the game lacks
    // too), 3 when the run ended but a write to its save folder failed on the way. The report is written unless
    // the status is 2.
    int run();

    // Called at the start of every frame from 0, before the frame's commands (tests set levels up with it); the
    // scene is the running level, null while none runs.
    void setFrameHook(std::function<void(int frame, BQGameplayScene* scene)> hook) { _frameHook = std::move(hook); }
    // Called once the run's writable folder is there (BQ7_WRITABLE_DIR names it), before the game launches
    // (tests put a save there).
    void setLaunchHook(std::function<void()> hook) { _launchHook = std::move(hook); }

    // Whether a line of the game's log is one a run prints by default: errors and warnings, and the runner's own
    // lines (which, without verbose, are its warnings and its summary). The executable filters its output by it.
    static bool printsByDefault(const char* line);

    // A level number as given, or the number of a name in the level list ("Level/levels.plist"); false
    // (logged) for anything else.
    static bool resolveLevel(const std::string& text, int& level);

    // A save folder the run can use: made when missing, a folder, written to; false with the reason.
    static bool usableSaveFolder(const std::string& folder, std::string& reason);

private:
    struct Result;

    bool prepare();
    // Frames until the first scene runs (for a level start: until the gameplay scene has entered); false when
    // it did not come, or the level did not load.
    bool enterFirstScene();
    // Scene changes: the level left hands over its result and its watch goes before the director lets the
    // scene go; each scene that comes is listed, and a level that comes gets a watch.
    void beforeSceneChange();
    void afterSceneChange();
    void watchLevel(BQGameplayScene* scene);
    void play(Result& result);
    // The frame's commands; false at "end".
    bool applyCommands(int frame, bool& draw);
    void apply(const LevelRunnerCommand& command);
    void tap(float x, float y);
    // The upgrades, items, hero skills and tutorial of the options, once the save is loaded.
    // False (logged) when an upgrade or power-up the options name does not exist.
    bool applyProgress() const;
    // Taps the power's button, then the level point (a power that casts on its touch takes the first only).
    void cast(BQGameplayScene* scene, const LevelRunnerCommand& command);
    // One finger through the view at a design point: down, moved, up or cancelled.
    void touch(LevelRunnerCommand::Kind phase, float x, float y);
    // The HUD's texts, the open tooltips' texts and places, and whether the pause menu is open.
    engine::ValueMap interfaceReport() const;
    bool callWave();
    // The commons entry of the key applied to the target at level 1, from no source army.
    void applyModifier(const std::string& target, const std::string& key);
    // The living enemy or the tower of that place in the level's lists (from 1), or the hero; null, logged,
    // when there is none.
    BQGameObject* findTarget(const std::string& target) const;
    // Every living unit now (player's side first): its type, army, health, armours and modifier ids.
    void recordUnits(int frame);
    void stepFrame(bool draw);
    void finishResult(Result& result) const;
    // A command that acts on a level, given while none runs: logged, and false.
    bool needsLevel(const LevelRunnerCommand& command) const;
    bool writeReport(const Result& result) const;

    Options _options;
    int _level = 0;
    std::vector<LevelRunnerCommand> _commands;
    size_t _nextCommand = 0;
    AppDelegate* _app = nullptr;
    // The run's platform side, which tells when the game quit.
    BQUtilsLinux* _platform = nullptr;
    LevelWatch* _watch = nullptr;
    std::vector<std::string> _pendingScreenshots;
    // What each "report" line saw, in order.
    engine::ValueVector _unitReports;
    // Each scene that came: "frame", "kind" ("title", "loading", "map", "level" or "other"), "level" (-1 but
    // for a level) and, for a level, its "state_hash" as it entered.
    engine::ValueVector _sceneChanges;
    // The stage briefing open on the map when the map was left (the run may end in the level it led to).
    engine::ValueMap _briefing;
    // The result of the last level left, until another level comes.
    std::unique_ptr<Result> _leftLevel;
    // Levels that came so far: the run's own level, then restarts and levels entered from the map.
    int _levelsEntered = 0;
    int _frame = 0;
    int _framesDrawn = 0;
    int _victoriesBefore = 0;
    // Whether a loading scene entered in the frame being stepped; when the last one's first frame ended; and
    // the milliseconds from then to the first level entering (negative until a level came that way).
    bool _loadingEntered = false;
    std::chrono::steady_clock::time_point _loadingSince;
    double _loadMillis = -1.0;
    std::function<void(int, BQGameplayScene*)> _frameHook;
    std::function<void()> _launchHook;
    // The open trace file, or null.
    std::ofstream* _trace = nullptr;
};
