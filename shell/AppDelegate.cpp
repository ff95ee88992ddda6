#include "shell/AppDelegate.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/EventListenerCustom.h"
#include "engine/foundation/FileUtils.h"
#include "engine/foundation/Log.h"
#include "engine/foundation/Scheduler.h"
#include "engine/foundation/TimingTrace.h"
#include "engine/platform/AudioEngine.h"
#include "engine/platform/GLView.h"
#include "engine/platform/linux/ENDirectorCaller.h"
#include "engine/platform/linux/GLViewImpl.h"
#include "engine/scene/Sprite.h"
#include "game/app/BQGameAssets.h"
#include "game/app/BQGameHeroes.h"
#include "game/app/BQGameResources.h"
#include "game/app/BQRandom.h"
#include "game/app/BQScene.h"
#include "game/app/BQUtils.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/map/BQLoadingScene.h"
#include "game/map/BQMainScreen.h"
#include "game/map/BQMapScene.h"
#include "game/progress/BQBridgeCloud.h"
#include "game/progress/BQBridgeGameServices.h"
#include "game/progress/BQGameAchievements.h"
#include "game/progress/BQGameAnalytics.h"
#include "game/progress/BQGameProgress.h"
#include "game/progress/BQGameRemoteConfig.h"
#include "game/progress/BQGameSave.h"
#include "game/progress/BQNewsChecker.h"
#include "game/progress/UserAgeConsent.h"
#include "shell/BQUtilsLinux.h"

#include <cstdlib>
#include <utility>

namespace {

constexpr float kDesignWidth = 1024.0f;
constexpr float kDesignHeight = 768.0f;
// Frames narrower than this show the whole design area.
constexpr float kNarrowRatio = 1.1f;
const char* const kViewName = "marrowgate-x";
const char* const kLoadingScreensKey = "load_loading_screens";

} // namespace

AppDelegate::AppDelegate(Options options, BQUtilsLinux& platform)
    : _options(std::move(options)), _platform(platform)
{
}

AppDelegate::~AppDelegate()
{
    BQGameSave::finishPendingWrites();
}

bool AppDelegate::applicationDidFinishLaunching()
{
    // Before anything may draw a number.
    if (_options.hasSeed) {
        BQRandom::getInstanceSeeded(_options.seed);
        engine::log("Random seed: %llu (--seed)", static_cast<unsigned long long>(_options.seed));
    }
    // The engine's own files (the user defaults) go where the game's save goes.
    if (const char* writable = std::getenv("BQ7_WRITABLE_DIR"); writable != nullptr && *writable != '\0') {
        engine::FileUtils::getInstance()->setWritablePath(BQUtils::getWritablePath());
    }

    engine::Director* director = engine::Director::getInstance();
    engine::TimingTrace::mark("launch_director");
    if (director->getOpenGLView() == nullptr) {
        initGLContextAttrs();
        engine::GLViewImpl* view = createView();
        if (view == nullptr) return false;
        engine::TimingTrace::mark("launch_gl_view");
        director->setOpenGLView(view);
    }
    engine::TimingTrace::mark("launch_director_view");
    director->setDisplayStats(false);
    director->setAnimationInterval(1.0f / 60.0f);
    setDesignResolution(director->getOpenGLView());
    configureDriver();
    watchForScreenshot();

    engine::TimingTrace::mark("launch_services");
    startOutsideServices();
    BQGameAnalytics::getInstance();
    BQGameRemoteConfig::getInstance();
    BQGameResources* resources = BQGameResources::getInstance();
    resources->chooseSpriteFolder();
    resources->addSearchPaths();
    resources->loadShaders();
    engine::TimingTrace::mark("launch_resources");
    // The loading screens' own pictures stay loaded for the whole run. A start on the title draws its first
    // frame, the logo, with the logo's assets only: the rest comes after.
    if (_options.start != Options::Start::Title) {
        loadGameAssetsFromFile(kLoadingScreensList, kLoadingScreensGroup);
    } else {
        loadLoadingScreensAfterFirstFrame();
    }
    engine::TimingTrace::mark("launch_loading_assets");

    engine::Scene* scene = createFirstScene(_options);
    engine::TimingTrace::mark("launch_first_scene");
    if (scene == nullptr) {
        engine::log("AppDelegate: the first scene could not be made");
        return false;
    }
    // Drawn above every scene; the director enters it.
    director->setNotificationNode(engine::Sprite::create());
    director->runWithScene(scene);

    // Otherwise the title does this once it has read the save, after its first frame.
    if (!readsSaveAfterFirstFrame(_options)) startSaveServices();
    _launched = true;
    return true;
}

void AppDelegate::startSaveServices()
{
    BQGameAchievements::getInstance();
    BQNewsChecker::getInstance()->checkNews();
    UserAgeConsent::getInstance()->requestConsentAge();
}

BQLoadingScene* AppDelegate::createLevelRoad(int level, int gameMode, const std::string& hero,
                                             const std::function<void()>& overSave)
{
    BQGameSave::getInstance()->load();
    // Chosen over the save's hero before the loading scene queues the hero's assets.
    if (!selectHero(hero)) return nullptr;
    BQGameProgress::getInstance()->setGameMode(gameMode);
    if (overSave) overSave();
    return BQLoadingScene::create(BQLoadingScene::kNone, BQLoadingScene::kLevel,
                                  {{"level", engine::Value(level)}, {"openDoor", engine::Value(false)}});
}

bool AppDelegate::selectHero(const std::string& unitKey)
{
    if (unitKey.empty()) return true;
    BQGameHeroes* heroes = BQGameHeroes::getInstance();
    const int index = heroes->getHeroIndexByUnit(unitKey);
    if (index < 0) {
        engine::log("ERROR: AppDelegate: no hero has the unit \"%s\"", unitKey.c_str());
        return false;
    }
    heroes->setSelectedHero(index);
    return true;
}

bool AppDelegate::readsSaveAfterFirstFrame(const Options& options)
{
    return options.start == Options::Start::Title && !options.readSaveAtLaunch;
}

engine::Scene* AppDelegate::createFirstScene(const Options& options)
{
    if (readsSaveAfterFirstFrame(options)) {
        // The title signs in and reads the save itself, after its first frame; the hero and mode chosen here then
        // go over the save's. An unknown hero still ends the start at once.
        if (!selectHero(options.hero)) return nullptr;
        const std::string hero = options.hero;
        const int gameMode = options.gameMode;
        return BQMainScreen::createReadingTheSaveAfterFirstFrame([hero, gameMode] {
            selectHero(hero);
            BQGameProgress::getInstance()->setGameMode(gameMode);
            startSaveServices();
        });
    }
    if (options.start == Options::Start::Title) {
        // The title signs in and reads the save itself; the hero and mode chosen here go over the save's.
        BQMainScreen* title = BQMainScreen::create();
        if (title == nullptr || !selectHero(options.hero)) return nullptr;
        BQGameProgress::getInstance()->setGameMode(options.gameMode);
        return title;
    }
    // The quiet sign-in starts before the save is read; its answer comes on a later turn.
    BQBridgeGameServices::getInstance()->authenticate();
    if (options.start == Options::Start::Level) {
        return createLevelRoad(options.level, options.gameMode, options.hero, options.overSave);
    }
    BQGameSave::getInstance()->load();
    if (!selectHero(options.hero)) return nullptr;
    BQGameProgress::getInstance()->setGameMode(options.gameMode);
    return BQLoadingScene::create(BQLoadingScene::kNone, BQLoadingScene::kMap, {{"load_clouds", engine::Value(false)}});
}

void AppDelegate::loadLoadingScreensAfterFirstFrame()
{
    // Counted in frames, not time, so a scripted run meets the same frame whatever the machine: a scene
    // becomes the running one after the frame's update and is drawn in that frame, so the first update that
    // finds the title running comes after its first frame. A door made before then loads the group itself.
    engine::Director* director = engine::Director::getInstance();
    director->getScheduler()->schedule(
        [director](float) {
            if (dynamic_cast<BQMainScreen*>(director->getRunningScene()) == nullptr) return;
            director->getScheduler()->unschedule(kLoadingScreensKey, director);
            loadLoadingScreenAssets();
        },
        director, 0.0f, false, kLoadingScreensKey);
}

void AppDelegate::applicationDidEnterBackground()
{
    engine::Director* director = engine::Director::getInstance();
    director->stopAnimation();
    engine::experimental::AudioEngine::pauseAll();
    // The menu refuses itself while an end menu, comic, tooltip or cover is up.
    if (auto* level = dynamic_cast<BQGameplayScene*>(director->getRunningScene())) level->showPauseMenu();
    // Back on the map, the cloud copy is compared again: another device may have moved on meanwhile. A room
    // open over the map keeps it, so coming back does not pull a copy in under the room.
    if (auto* map = dynamic_cast<BQMapScene*>(director->getRunningScene()); map != nullptr && !map->getRoomWasOpened()) {
        BQBridgeCloud::getInstance()->setCloudSynced(false);
    }
    // The system may end a game in the background without a word.
    BQGameSave::finishPendingWrites();
}

void AppDelegate::applicationWillEnterForeground()
{
    BQBridgeGameServices::getInstance()->synchronizeCloud();
    engine::Director* director = engine::Director::getInstance();
    if (auto* scene = dynamic_cast<BQScene*>(director->getRunningScene())) scene->onEnterForeground();
    director->startAnimation();
    engine::experimental::AudioEngine::resumeAll();
}

void AppDelegate::initGLContextAttrs()
{
    engine::GLView::setGLContextAttrs({8, 8, 8, 8, 24, 8, 0});
}

void AppDelegate::setDesignResolution(engine::GLView* view)
{
    const engine::Size& frame = view->getFrameSize();
    const bool narrow = frame.width / frame.height < kNarrowRatio;
    view->setDesignResolutionSize(kDesignWidth, kDesignHeight,
                                  narrow ? engine::ResolutionPolicy::FIT_ALL : engine::ResolutionPolicy::MATCH_WIDTH);
}

engine::GLViewImpl* AppDelegate::createView() const
{
    engine::GLViewImpl* view = _options.headless
                                   ? engine::GLViewImpl::createHeadless(_options.width, _options.height)
                                   : engine::GLViewImpl::createWithSDLWindow(kViewName, _options.width, _options.height);
    if (view == nullptr) engine::log("AppDelegate: no %s GL view", _options.headless ? "headless" : "window");
    return view;
}

void AppDelegate::configureDriver() const
{
    engine::ENDirectorCaller* caller = engine::ENDirectorCaller::sharedDirectorCaller();
    caller->setFixedTimeStep(_options.headless);
    caller->setTickLimit(_options.frames);
}

// The frame is read before the swap, while it is certainly still in the buffer being drawn.
void AppDelegate::watchForScreenshot()
{
    auto* view = dynamic_cast<engine::GLViewImpl*>(engine::Director::getInstance()->getOpenGLView());
    if (view == nullptr || _options.screenshotPath.empty() || _options.frames <= 0) return;
    auto* listener = engine::EventListenerCustom::create(engine::Director::EVENT_AFTER_DRAW, [this, view](engine::EventCustom*) {
        if (++_framesDrawn != _options.frames) return;
        _screenshot = view->saveScreenshotInBackground(_options.screenshotPath);
    });
    engine::Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);
}

bool AppDelegate::screenshotWritten() const
{
    if (_screenshot.valid()) _screenshotWritten = _screenshot.get();
    return _screenshotWritten;
}

void AppDelegate::startOutsideServices()
{
    _platform.createServicesApp();
    _platform.initAnalytics();
    _platform.initDynamicLinks();
    _platform.setAnalyticsUserProperty("bqz_environment", "production");
}
