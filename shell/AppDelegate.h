// AppDelegate: the game's application: it opens the GL view (a window or a headless surface), starts the
// game's services and runs the road into a level, and handles going to the background and coming back.
#pragma once

#include "engine/platform/Application.h"

#include <cstdint>
#include <functional>
#include <future>
#include <string>

namespace engine {
class GLView;
class GLViewImpl;
class Scene;
}

class BQLoadingScene;
class BQUtilsLinux;

class AppDelegate : public engine::Application {
public:
    static constexpr int kDefaultWidth = 1024;
    static constexpr int kDefaultHeight = 768;

    struct Options {
        bool headless = false;
        // Frames to run before returning; 0 runs until the window is closed.
        int frames = 0;
        // Written from the last of `frames` frames when not empty.
        std::string screenshotPath;
        // The frame size in pixels (a window's size in window units).
        int width = kDefaultWidth;
        int height = kDefaultHeight;
        // The first scene: the title (the game's own start), the map, or straight into `level`.
        enum class Start { Title, Map, Level };
        Start start = Start::Level;
        // The level the game starts on, and its game mode (0 campaign, 1 heroic, 2 iron).
        int level = 1;
        int gameMode = 0;
        // Seeds the game's random source when set, as BQ_SEED does.
        bool hasSeed = false;
        std::uint64_t seed = 0;
        // The unit key of the hero taken into battle; empty keeps the save's choice.
        std::string hero;
        // The title reads the save after its first frame, which needs nothing of it; a scripted run has it read
        // at launch, so that what the run sets up over the save from its first frame on stays.
        bool readSaveAtLaunch = false;
        // On a start straight into the level: what a scripted run sets over the save (upgrades, items, hero
        // skills), called once the save is read and before the loading scene queues the level's groups, which
        // follow the equipped items and the upgrades.
        std::function<void()> overSave;
    };

    // The platform layer records the outside services' calls; it must outlive the application.
    AppDelegate(Options options, BQUtilsLinux& platform);
    // The game quits: the save's writes still on their way reach the disk first.
    ~AppDelegate() override;

    // The view (made here when the director has none), the design resolution, the outside services, the
    // game's singletons and assets, then the first scene; false (logged) when there is no GL view.
    bool applicationDidFinishLaunching() override;
    // Stops the animation, pauses every sound and opens a running level's pause menu.
    void applicationDidEnterBackground() override;
    // Synchronises the game services, tells a running game scene, starts the animation, resumes the sounds.
    void applicationWillEnterForeground() override;
    // RGBA 8/8/8/8, depth 24, stencil 8, no multisampling.
    void initGLContextAttrs() override;

    // 1024 x 768 design points: a frame whose width / height is below 1.1 shows all of it (FIT_ALL), a wider
    // one fills the width and the design height follows the frame's shape (MATCH_WIDTH).
    static void setDesignResolution(engine::GLView* view);
    // The road into a level: the save loaded, the game mode set, overSave called (when given), and the loading
    // scene (run or replace with it) that loads the level's asset groups and then opens the level. Null when it
    // cannot be made or when a hero is named (by its unit key) that no hero has.
    static BQLoadingScene* createLevelRoad(int level, int gameMode, const std::string& hero = {},
                                           const std::function<void()>& overSave = {});
    // The hero whose unit is that key becomes the one taken into battle (for this run, the save keeps its
    // own); an empty key changes nothing; false (logged) when no hero has that unit.
    static bool selectHero(const std::string& unitKey);
    // The save loaded (the title loads it itself, after its first frame), the game mode set, and the scene the
    // options start on: the title, the loading scene towards the map, or the road into the level. Null when it
    // cannot be made.
    static engine::Scene* createFirstScene(const Options& options);
    // Achievements, the news check and the consent age's request, which read the save.
    static void startSaveServices();
    // The title of a start that does not read the save at launch.
    static bool readsSaveAfterFirstFrame(const Options& options);

    // Whether launching succeeded.
    bool launched() const { return _launched; }
    // Whether the requested screenshot was written; waits for the writing to end.
    bool screenshotWritten() const;

private:
    engine::GLViewImpl* createView() const;
    void configureDriver() const;
    void watchForScreenshot();
    void startOutsideServices();
    // The loading screens' group, loaded from the frame after the first one on.
    static void loadLoadingScreensAfterFirstFrame();

    Options _options;
    BQUtilsLinux& _platform;
    bool _launched = false;
    int _framesDrawn = 0;
    // The last frame's file, written while the application ends.
    mutable std::future<bool> _screenshot;
    mutable bool _screenshotWritten = false;
};
