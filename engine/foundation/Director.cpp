/*
 * Drives the program frame by frame: mainLoop first carries out a pending purge or restart, then
 * steps time and the scheduler, switches to a requested scene, draws, and empties the current
 * autorelease pool. Scene requests are merely recorded in _nextScene, which borrows the scene
 * stack's reference; setNextScene does the switch and takes a second one for the running scene.
 * init builds the services, reset takes most of the state down, and restartDirector rebuilds what
 * reset removed. The matrix stacks must hold at least one entry each, which initMatrixStack sets
 * up.
 */
#include "engine/foundation/Director.h"

#include "engine/foundation/AsyncTaskPool.h"
#include "engine/foundation/AutoreleasePool.h"
#include "engine/foundation/Configuration.h"
#include "engine/foundation/Console.h"
#include "engine/foundation/EventCustom.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/FileUtils.h"
#include "engine/foundation/FpsImage.h"
#include "engine/foundation/Image.h"
#include "engine/foundation/Log.h"
#include "engine/foundation/ObjectFactory.h"
#include "engine/foundation/Scheduler.h"
#include "engine/foundation/StringUtils.h"
#include "engine/foundation/TimingTrace.h"
#include "engine/foundation/UserDefault.h"
#include "engine/foundation/Value.h"
#include "engine/foundation/Vec3.h"
#include "engine/foundation/Vec4.h"
#include "engine/platform/Application.h"
#include "engine/platform/GLView.h"
#include "engine/renderer/FrameBuffer.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/renderer/GLProgramStateCache.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/RenderState.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureCache.h"
#include "engine/scene/ActionManager.h"
#include "engine/scene/AnimationCache.h"
#include "engine/ui/FontAtlasCache.h"
#include "engine/ui/FontFNT.h"
#include "engine/ui/FontFreeType.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/ui/LabelAtlas.h"

#include <algorithm>
#include <climits>
#include <new>

namespace engine {

namespace {

// Set by getInstance and cleared by the destructor, so a later getInstance builds a new director.
Director* s_sharedDirector = nullptr;

// tan(30 degrees) * 2: a 60 degree vertical field of view spans the window height at height / this.
constexpr float kZEyeDivisor = 1.1547005f;

// While paused the frames come this far apart.
constexpr float kPausedAnimationInterval = 0.25f;
// Room kept in the scene stack from the start.
constexpr size_t kSceneStackCapacity = 15;

// The statistics glyph texture's cache key.
const char* const kStatsGlyphTextureKey = "/en_fps_images";

// Shared by every director: the smoothing of the seconds-per-frame figure carries over, and so do the
// counts the statistics labels last showed.
float s_prevSecondsPerFrame = 0.0f;
// Kept so that a label's text is formatted and set again only when its count has changed.
uint64_t s_prevDrawCalls = 0;
uint64_t s_prevVertices = 0;

// The statistics glyph image: 12 x 32 pixel cells in one row from '.' on.
constexpr int kStatsItemWidth = 12;
constexpr int kStatsItemHeight = 32;
constexpr int kStatsFirstChar = '.';
// Points between the label rows at content scale 1.
constexpr float kStatsSpacing = 22.0f;

// Takes the pointer by reference so the member itself becomes null; a repeated call then does
// nothing.
template <typename T>
void releaseAndClear(T*& object)
{
    if (object == nullptr) return;
    object->release();
    object = nullptr;
}

// An unmatched pop would leave nothing to read; the bottom entry stays and the caller's fault is logged.
void popAboveBase(std::stack<Mat4>& stack)
{
    if (stack.size() > 1) {
        stack.pop();
        return;
    }
    log("Director: pop of the last entry of a matrix stack ignored");
}

} // namespace

const char* const Director::EVENT_BEFORE_SET_NEXT_SCENE = "director_before_set_next_scene";
const char* const Director::EVENT_AFTER_SET_NEXT_SCENE = "director_after_set_next_scene";
const char* const Director::EVENT_AFTER_DRAW = "director_after_draw";
const char* const Director::EVENT_BEFORE_DRAW = "director_before_draw";
const char* const Director::EVENT_AFTER_VISIT = "director_after_visit";
const char* const Director::EVENT_BEFORE_UPDATE = "director_before_update";
const char* const Director::EVENT_AFTER_UPDATE = "director_after_update";
const char* const Director::EVENT_PROJECTION_CHANGED = "director_projection_changed";
const char* const Director::EVENT_RESET = "director_reset";

namespace {

// Every logged line goes to the singleton's console while it has one.
void forwardLogToConsole(const char* line)
{
    // Looked up for each line, so a line logged while there is no director or console is simply
    // not forwarded.
    if (s_sharedDirector != nullptr) {
        if (Console* console = s_sharedDirector->getConsole()) console->log(line);
    }
}

} // namespace

// The result is null only when the allocation fails. A failed init is logged, but the director is
// kept and init is not run again.
Director* Director::getInstance()
{
    if (s_sharedDirector == nullptr) {
        s_sharedDirector = new (std::nothrow) Director();
        // Stored before init, so anything init reaches that asks for the director gets this one.
        if (s_sharedDirector != nullptr && !s_sharedDirector->init()) log("Director: initialisation failed");
    }
    return s_sharedDirector;
}

Director::Director() = default;

// Reached through purgeDirector (after reset) or by releasing a director that never became the singleton.
Director::~Director()
{
    // The node leaves first, while the scheduler, action manager and dispatcher it may use still
    // exist.
    if (_notificationNode != nullptr) _notificationNode->onExit();
    releaseStatsLabels();
    releaseAndClear(_runningScene);
    releaseAndClear(_notificationNode);
    releaseAndClear(_scheduler);
    releaseAndClear(_actionManager);
    releaseAndClear(_defaultFBO);
    for (EventCustom** event : frameEvents()) releaseAndClear(*event);
    delete _renderer;
    _renderer = nullptr;
    // Only its own: a forwarder put in its place since (a counter wrapping it) stays.
    if (_console != nullptr && s_sharedDirector == this && getLogForwarder() == &forwardLogToConsole) {
        setLogForwarder(nullptr);
    }
    releaseAndClear(_console);
    releaseAndClear(_eventDispatcher);

    // The process-wide services belong to the singleton only.
    if (s_sharedDirector == this) {
        Configuration::destroyInstance();
        ObjectFactory::destroyInstance();
        s_sharedDirector = nullptr;
    }
    // After reset the stack is already empty; this loop matters for a director destroyed without
    // one.
    for (Scene* scene : _scenesStack) scene->release();
    _scenesStack.clear();
}

bool Director::init()
{
    // Sets the frame interval, statistics switch and projection mode that later steps rely on.
    // setOpenGLView applies the projection once there is a size.
    setDefaultValues();

    _notificationNode = nullptr;
    _runningScene = nullptr;
    _nextScene = nullptr;
    _scenesStack.reserve(kSceneStackCapacity);

    _accumDt = 0.0f;
    _frames = 0;
    _secondsPerFrame = 1.0f;
    _totalFrames = 0;
    _lastUpdate = std::chrono::steady_clock::now();
    _paused = false;
    _purgeDirectorInNextLoop = false;
    _restartDirectorInNextLoop = false;
    _isStopped = false;
    _winSizeInPoints = Size::ZERO;
    _openGLView = nullptr;
    _defaultFBO = nullptr;
    _contentScaleFactor = 1.0f;

    _console = new (std::nothrow) Console();
    if (_console == nullptr) return false;
    // Holds for the singleton even this early, because getInstance stores the pointer before
    // calling init. Another director leaves the process-wide forwarder alone.
    if (s_sharedDirector == this) setLogForwarder(&forwardLogToConsole);
    _scheduler = new (std::nothrow) Scheduler();
    _actionManager = new (std::nothrow) ActionManager();
    if (_scheduler == nullptr || _actionManager == nullptr) return false;
    // reset unschedules this along with everything else, so restartDirector has to schedule it
    // again with the same arguments.
    _scheduler->scheduleUpdate(_actionManager, INT_MIN, false);

    _eventDispatcher = new (std::nothrow) EventDispatcher();
    if (_eventDispatcher == nullptr) return false;
    if (!createFrameEvents()) return false;

    // Returns nothing; a failed allocation shows up in the check at the end of init.
    initTextureCache();
    initMatrixStack();

    _renderer = new (std::nothrow) Renderer();
    RenderState::initialize();
    return _textureCache != nullptr && _renderer != nullptr;
}

// The nine frame events, in the order they are created.
std::vector<EventCustom**> Director::frameEvents()
{
    return {&_eventBeforeSetNextScene, &_eventAfterSetNextScene, &_eventAfterDraw,
            &_eventBeforeDraw,         &_eventAfterVisit,        &_eventBeforeUpdate,
            &_eventAfterUpdate,        &_eventProjectionChanged, &_eventResetDirector};
}

bool Director::createFrameEvents()
{
    // Must stay in the order of frameEvents(), because slot i is given name i. A new event needs
    // an entry in both lists.
    const char* const names[] = {EVENT_BEFORE_SET_NEXT_SCENE, EVENT_AFTER_SET_NEXT_SCENE, EVENT_AFTER_DRAW,
                                 EVENT_BEFORE_DRAW,           EVENT_AFTER_VISIT,          EVENT_BEFORE_UPDATE,
                                 EVENT_AFTER_UPDATE,          EVENT_PROJECTION_CHANGED,   EVENT_RESET};
    const std::vector<EventCustom**> slots = frameEvents();
    for (size_t i = 0; i < slots.size(); ++i) {
        auto* event = new (std::nothrow) EventCustom(names[i]);
        if (event == nullptr) return false;
        // Listeners can reach the director through the event. It is a plain pointer that adds no
        // reference.
        event->setUserData(this);
        *slots[i] = event;
    }
    return true;
}

// The engine's settings with their defaults; nothing stores other values, so the defaults hold.
void Director::setDefaultValues()
{
    Configuration* conf = Configuration::getInstance();

    const double fps = conf->getValue("engine.fps", Value(60)).asDouble();
    // Turns frames per second into seconds per frame: 60 gives about 0.0167.
    _animationInterval = static_cast<float>(1.0 / fps);
    _oldAnimationInterval = _animationInterval;

    _displayStats = conf->getValue("engine.display_fps", Value(false)).asBool();

    const std::string projection = conf->getValue("engine.gl.projection", Value("3d")).asString();
    // A name that matches none of the three leaves _projection as it was.
    if (projection == "3d") {
        _projection = Projection::THREE_D;
    } else if (projection == "2d") {
        _projection = Projection::TWO_D;
    } else if (projection == "custom") {
        _projection = Projection::CUSTOM;
    }

    const std::string pixelFormat = conf->getValue("engine.texture.pixel_format_for_png", Value("rgba8888")).asString();
    if (pixelFormat == "rgba8888") {
        Texture2D::setDefaultAlphaPixelFormat(Texture2D::PixelFormat::RGBA8888);
    } else if (pixelFormat == "rgba4444") {
        Texture2D::setDefaultAlphaPixelFormat(Texture2D::PixelFormat::RGBA4444);
    } else if (pixelFormat == "rgba5551") {
        Texture2D::setDefaultAlphaPixelFormat(Texture2D::PixelFormat::RGB5A1);
    }

    const bool pvrPremultiplied =
        conf->getValue("engine.texture.pvrv2_has_alpha_premultiplied", Value(false)).asBool();
    Image::setPVRImagesHavePremultipliedAlpha(pvrPremultiplied);
}

// ---- the frame

void Director::mainLoop(float dt)
{
    _deltaTime = dt;
    // Makes calculateDeltaTime keep this dt instead of reading the clock. A pending zero step
    // still overrides it.
    _deltaTimePassedByCaller = true;
    mainLoop();
}

void Director::mainLoop()
{
    if (!beginMainLoop()) return;
    drawScene();
    // Comes after drawing, so objects autoreleased during the frame last until it is finished.
    PoolManager::getInstance()->getCurrentPool()->clear();
}

// Runs the time step, scene switch and physics of a frame in the same order as drawScene, but
// without rendering, the draw events or the buffer swap. The frame still counts towards the total.
void Director::stepWithoutDrawing(float dt)
{
    _deltaTime = dt;
    _deltaTimePassedByCaller = true;
    if (!beginMainLoop()) return;
    stepTime();
    if (_nextScene != nullptr) setNextScene();
    if (_runningScene != nullptr) _runningScene->stepPhysicsAndNavigation(_deltaTime);
    addTotalFrame();
    PoolManager::getInstance()->getCurrentPool()->clear();
}

bool Director::beginMainLoop()
{
    if (_purgeDirectorInNextLoop) {
        // Cleared before the call because purgeDirector may destroy this object. For the same
        // reason false is returned at once and the callers touch no member afterwards.
        _purgeDirectorInNextLoop = false;
        purgeDirector();
        return false;
    }
    if (_restartDirectorInNextLoop) {
        _restartDirectorInNextLoop = false;
        restartDirector();
        // The restart uses up this turn; the next one runs a normal frame.
        return false;
    }
    return !_isStopped;
}

void Director::calculateDeltaTime()
{
    // Requested by startAnimation and resume, so that time spent stopped or paused does not reach
    // the game as one huge step.
    if (_nextDeltaTimeZero) {
        _deltaTime = 0.0f;
        _nextDeltaTimeZero = false;
    } else if (!_deltaTimePassedByCaller) {
        const auto now = std::chrono::steady_clock::now();
        const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(now - _lastUpdate).count();
        // Microseconds to seconds: 16667 becomes 0.016667.
        _deltaTime = static_cast<float>(micros) / 1000000.0f;
        _lastUpdate = now;
    }
    // steady_clock does not run backwards, so a negative step can only come from a caller's dt; it
    // becomes 0.
    _deltaTime = std::max(0.0f, _deltaTime);
}

void Director::stepTime()
{
    calculateDeltaTime();
    // Comes before the pause check, so the view is still polled while paused.
    if (_openGLView != nullptr) _openGLView->pollEvents();
    // Pausing skips the scheduler and both update events, but drawScene goes on and draws the
    // frame.
    if (_paused) return;
    postEvent(_eventBeforeUpdate);
    _scheduler->update(_deltaTime);
    postEvent(_eventAfterUpdate);
}

void Director::postEvent(EventCustom* event)
{
    // Frame events may be missing, for instance after an init that failed half way, so a null one
    // is skipped.
    if (_eventDispatcher != nullptr && event != nullptr) _eventDispatcher->dispatchEvent(event);
}

// A scene switch requested before the switch step (timers, updates, the first frame events) is drawn in
// this frame; one requested later waits for the next.
void Director::drawScene()
{
    stepTime();

    // Starts from an empty renderer and cleared frame buffers before any listener of the
    // before-draw event can add to the frame.
    _renderer->clear();
    experimental::FrameBuffer::clearAllFBOs();
    postEvent(_eventBeforeDraw);

    // Comes after the before-draw event, so a scene requested by one of its listeners still
    // appears in this frame.
    if (_nextScene != nullptr) setNextScene();
    // Where the first frame's time goes: its update and scene switch, then its drawing.
    if (_totalFrames == 0) TimingTrace::mark("first_frame_scene");

    // Works on a copy of the top matrix; the pop below drops whatever the drawing code left in it.
    pushMatrix(MatrixStackType::MODELVIEW);
    if (_runningScene != nullptr) {
        _runningScene->stepPhysicsAndNavigation(_deltaTime);
        _renderer->clearDrawStats();
        if (_openGLView != nullptr) _openGLView->renderScene(_runningScene, _renderer);
        postEvent(_eventAfterVisit);
    }
    // Visited after the scene and outside the running-scene check, so it shows even when no scene
    // is running.
    if (_notificationNode != nullptr) _notificationNode->visit(_renderer, Mat4::IDENTITY, 0);
    if (_displayStats) showStats();
    // Has to follow the notification node and the statistics, since it draws what their visits
    // queued.
    _renderer->render();
    if (_totalFrames == 0) TimingTrace::mark("first_frame_drawn");
    postEvent(_eventAfterDraw);

    popMatrix(MatrixStackType::MODELVIEW);
    addTotalFrame();

    if (_openGLView != nullptr) _openGLView->swapBuffers();
    // addTotalFrame has run by now, so the first frame is recognised by 1 here and by 0 further
    // up.
    if (_totalFrames == 1) TimingTrace::mark("first_frame");
    if (_displayStats) calculateMPF();
}

// ---- scenes

void Director::setNextScene()
{
    // Needs a non-null _nextScene; both callers check for it. The old scene leaves completely
    // before the new one enters, so the two are not active together.
    postEvent(_eventBeforeSetNextScene);
    if (_runningScene != nullptr) {
        _runningScene->onExitTransitionDidStart();
        _runningScene->onExit();
        // False after runWithScene, where the outgoing scene stays in the stack and has to remain
        // usable; true after replaceScene.
        if (_sendCleanupToScene) _runningScene->cleanup();
        // Gives up only the running reference. If the next scene is this same one, the stack's
        // reference keeps it alive until the retain below.
        _runningScene->release();
    }
    _runningScene = _nextScene;
    _runningScene->retain();
    // Cleared before the new scene enters, so that a scene requested from within its onEnter is
    // not wiped out.
    _nextScene = nullptr;

    _runningScene->onEnter();
    _runningScene->onEnterTransitionDidFinish();
    postEvent(_eventAfterSetNextScene);
}

void Director::runWithScene(Scene* scene)
{
    if (scene == nullptr) {
        log("Director: runWithScene without a scene ignored");
        return;
    }
    // The previous scene stays in the stack below this one, so it must not be cleaned up when it
    // leaves.
    _sendCleanupToScene = false;
    scene->retain();
    // This entry owns the reference just taken, and _nextScene relies on it until the switch.
    _scenesStack.push_back(scene);
    _nextScene = scene;
    // Also gets a stopped director going again, for example after reset.
    startAnimation(SetIntervalReason::BY_ENGINE);
}

void Director::replaceScene(Scene* scene)
{
    if (scene == nullptr) {
        log("Director: replaceScene without a scene ignored");
        return;
    }
    // With nothing running there is nothing to replace, so the scene is pushed and the animation
    // started instead.
    if (_runningScene == nullptr) {
        runWithScene(scene);
        return;
    }
    // Asking again for the scene already pending would otherwise clean up the very scene about to
    // be shown.
    if (scene == _nextScene) return;

    // An earlier request of this frame loses: it never ran, or it ran and is leaving.
    if (_nextScene != nullptr) {
        if (_nextScene->isRunning()) _nextScene->onExit();
        _nextScene->cleanup();
        _nextScene = nullptr;
    }

    _sendCleanupToScene = true;
    // Retained before the stack's top is released, since both may be the same scene, as when the
    // running scene is replaced by itself.
    scene->retain();
    if (_scenesStack.empty()) {
        _scenesStack.push_back(scene);
    } else {
        // For an overridden request this drops the reference that kept the scene alive, which is
        // why its cleanup comes earlier.
        _scenesStack.back()->release();
        _scenesStack.back() = scene;
    }
    _nextScene = scene;
}

void Director::setNotificationNode(Node* node)
{
    if (_notificationNode != nullptr) {
        _notificationNode->onExitTransitionDidStart();
        _notificationNode->onExit();
        _notificationNode->cleanup();
    }
    // Comes before the release so that passing the current node works: it exits, is cleaned up and
    // then enters again.
    if (node != nullptr) node->retain();
    releaseAndClear(_notificationNode);
    _notificationNode = node;
    if (node == nullptr) return;
    node->onEnter();
    node->onEnterTransitionDidFinish();
}

// ---- animation

void Director::setAnimationInterval(float interval, SetIntervalReason reason)
{
    _animationInterval = interval;
    // A stopped director just stores the interval; startAnimation passes it on when things start
    // again.
    if (_isStopped) return;
    // startAnimation sets this back to false. Going through it also requests a zero step, so a
    // change of interval costs one frame without elapsed time.
    _isStopped = true;
    startAnimation(reason);
}

void Director::startAnimation(SetIntervalReason reason)
{
    // Measuring restarts here, so the time before the start is left out of the next measured step.
    _lastUpdate = std::chrono::steady_clock::now();
    _isStopped = false;
    // The application paces the frame driver; there is none until the game's application object exists.
    if (Application* application = Application::getInstance()) {
        application->setAnimationInterval(_animationInterval, static_cast<int>(reason));
    }
    _nextDeltaTimeZero = true;
}

void Director::pause()
{
    // A second pause would save the slow interval as the one to return to: with 1/60 running,
    // _oldAnimationInterval would become 0.25 and resume would stay at four frames a second.
    if (_paused) return;
    _oldAnimationInterval = _animationInterval;
    setAnimationInterval(kPausedAnimationInterval, SetIntervalReason::BY_DIRECTOR_PAUSE);
    _paused = true;
}

void Director::resume()
{
    if (!_paused) return;
    setAnimationInterval(_oldAnimationInterval, SetIntervalReason::BY_ENGINE);
    _paused = false;
    _deltaTime = 0.0f;
    // Asked for here as well, because setAnimationInterval returns early on a stopped director and
    // then startAnimation does not set it.
    _nextDeltaTimeZero = true;
}

// ---- GL view

void Director::setOpenGLView(GLView* view)
{
    if (view == _openGLView) return;
    if (view == nullptr) {
        releaseAndClear(_openGLView);
        return;
    }
    Configuration::getInstance()->gatherGPUInfo();

    view->retain();
    releaseAndClear(_openGLView);
    _openGLView = view;

    // Must precede setGLDefaultValues: setProjection returns without doing anything while the size
    // is zero.
    _winSizeInPoints = view->getDesignResolutionSize();
    _statsLabelsNeedCreating = true;
    setGLDefaultValues();
    _renderer->initGLView();
    _eventDispatcher->setEnabled(true);

    // There is one default frame buffer per process; a second view gets the same one.
    experimental::FrameBuffer* fbo = experimental::FrameBuffer::getOrCreateDefaultFBO(view);
    // The director holds one reference to the frame buffer; getting the same one again must not
    // add a second.
    if (fbo != _defaultFBO) {
        if (fbo != nullptr) fbo->retain();
        releaseAndClear(_defaultFBO);
        _defaultFBO = fbo;
    }
}

// ---- ending and resetting

void Director::purgeDirector()
{
    // Runs while the view still exists, so scenes, labels and textures are gone before the view
    // ends.
    reset();
    if (_openGLView != nullptr) {
        // The view drops its own reference (the director's) as it ends.
        _openGLView->end();
        _openGLView = nullptr;
    }
    // Drops the reference from creation. If it was the last one the destructor runs inside this
    // call, so nothing may use the object after it.
    release();
}

// Safe in any state: a director that never ran a scene or set a notification node resets too.
void Director::reset()
{
    if (_runningScene != nullptr) {
        _runningScene->onExit();
        _runningScene->cleanup();
        releaseAndClear(_runningScene);
    }
    // Not released, because the reference belongs to the stack, which is emptied further down.
    _nextScene = nullptr;

    // Must go out before the listeners are removed, or nobody would hear it.
    postEvent(_eventResetDirector);
    _scheduler->unscheduleAll();
    _eventDispatcher->removeAllEventListeners();

    if (_notificationNode != nullptr) {
        _notificationNode->onExit();
        _notificationNode->cleanup();
        releaseAndClear(_notificationNode);
    }

    for (Scene* scene : _scenesStack) scene->release();
    _scenesStack.clear();
    // beginMainLoop now refuses frames until startAnimation is called, as restartDirector and
    // runWithScene do.
    _isStopped = true;

    // The labels draw with a texture from the texture cache, so they go before it.
    releaseStatsLabels();
    purgeCaches();
    initMatrixStack();
    RenderState::finalize();
    destroyTextureCache();
}

// The texture loader and the task pool's workers read files and decode images: both are stopped and joined
// before the file utilities and the caches they use go away.
void Director::purgeCaches()
{
    // Only stops the loading here; the cache object itself is released at the end of reset by
    // destroyTextureCache.
    if (_textureCache != nullptr) _textureCache->waitForQuit();
    AsyncTaskPool::destroyInstance();

    // Bitmap-font configurations and the primitive drawing state come with their classes.
    FontFNT::purgeCachedData();
    FontAtlasCache::purgeCachedData();
    FontFreeType::shutdownFreeType();
    AnimationCache::destroyInstance();
    SpriteFrameCache::destroyInstance();
    GLProgramCache::destroyInstance();
    GLProgramStateCache::destroyInstance();
    FileUtils::destroyInstance();
    UserDefault::destroyInstance();
}

void Director::restartDirector()
{
    // The scheduler, action manager, dispatcher, console and renderer survive reset, so only the
    // render state, texture cache and action update are set up again. No scene is left afterwards,
    // and frames run without one until a new scene is given.
    reset();
    RenderState::initialize();
    initTextureCache();
    _scheduler->scheduleUpdate(_actionManager, INT_MIN, false);
    // beginMainLoop returns false after a restart, so mainLoop does not reach its own clearing of
    // the pool.
    PoolManager::getInstance()->getCurrentPool()->clear();
    startAnimation(SetIntervalReason::BY_ENGINE);
    // A script engine would hear of the restart here; none is ever installed.
}

void Director::initTextureCache()
{
    // Overwrites the pointer without releasing it, so any earlier cache must have gone through
    // destroyTextureCache first.
    _textureCache = new (std::nothrow) TextureCache();
}

void Director::destroyTextureCache()
{
    if (_textureCache == nullptr) return;
    // Loading must have ended before the reference is dropped, since the loader works for this
    // object.
    _textureCache->waitForQuit();
    releaseAndClear(_textureCache);
}

void Director::setWinSizeFromView(const Size& designSize)
{
    // The projection matrix is not rebuilt here; setProjection picks up the new size when it is
    // next called.
    _winSizeInPoints = designSize;
    _statsLabelsNeedCreating = true;
}

std::stack<Mat4>* Director::findMatrixStack(MatrixStackType type)
{
    switch (type) {
    case MatrixStackType::MODELVIEW:
        return &_modelViewMatrixStack;
    case MatrixStackType::PROJECTION:
        // The type-based calls and the indexed ones with index 0 share this stack, so a push
        // through one must not be popped twice through both.
        return &_projectionMatrixStackList[0];
    case MatrixStackType::TEXTURE:
        return &_textureMatrixStack;
    }
    return nullptr;
}

void Director::pushMatrix(MatrixStackType type)
{
    std::stack<Mat4>* stack = findMatrixStack(type);
    // Copies the top, so later loads change the copy and a pop brings the earlier matrix back.
    if (stack != nullptr) stack->push(stack->top());
}

void Director::popMatrix(MatrixStackType type)
{
    std::stack<Mat4>* stack = findMatrixStack(type);
    if (stack != nullptr) popAboveBase(*stack);
}

void Director::loadIdentityMatrix(MatrixStackType type)
{
    std::stack<Mat4>* stack = findMatrixStack(type);
    // Replaces just the top entry; matrices saved below it by pushMatrix are untouched.
    if (stack != nullptr) stack->top() = Mat4::IDENTITY;
}

void Director::loadMatrix(MatrixStackType type, const Mat4& mat)
{
    std::stack<Mat4>* stack = findMatrixStack(type);
    if (stack != nullptr) stack->top() = mat;
}

// The reference points into the stack, so a load changes what it shows and a pop or reset ends it.
// Copy the matrix to keep it longer.
const Mat4& Director::getMatrix(MatrixStackType type) const
{
    switch (type) {
    case MatrixStackType::PROJECTION:
        return _projectionMatrixStackList[0].top();
    case MatrixStackType::TEXTURE:
        return _textureMatrixStack.top();
    default:
        return _modelViewMatrixStack.top();
    }
}

void Director::initMatrixStack()
{
    // Whole new stacks also drop entries left by unmatched pushes.
    _modelViewMatrixStack = std::stack<Mat4>();
    _projectionMatrixStackList.clear();
    _textureMatrixStack = std::stack<Mat4>();

    _modelViewMatrixStack.push(Mat4::IDENTITY);
    // Only projection stack 0 is created here. The type-based functions use it without a bounds
    // check, so the list must not stay empty.
    _projectionMatrixStackList.emplace_back();
    _projectionMatrixStackList[0].push(Mat4::IDENTITY);
    _textureMatrixStack.push(Mat4::IDENTITY);
}

// A bad index is logged and gives null, which the push, pop and load functions below treat as
// nothing to do.
std::stack<Mat4>* Director::findProjectionStack(size_t index)
{
    if (index < _projectionMatrixStackList.size()) return &_projectionMatrixStackList[index];
    log("Director: no projection stack %zu", index);
    return nullptr;
}

void Director::pushProjectionMatrix(size_t index)
{
    std::stack<Mat4>* stack = findProjectionStack(index);
    if (stack != nullptr) stack->push(stack->top());
}

void Director::popProjectionMatrix(size_t index)
{
    std::stack<Mat4>* stack = findProjectionStack(index);
    if (stack != nullptr) popAboveBase(*stack);
}

void Director::loadProjectionMatrix(const Mat4& mat, size_t index)
{
    std::stack<Mat4>* stack = findProjectionStack(index);
    if (stack != nullptr) stack->top() = mat;
}

const Mat4& Director::getProjectionMatrix(size_t index) const
{
    if (index < _projectionMatrixStackList.size()) return _projectionMatrixStackList[index].top();
    log("Director: no projection stack %zu", index);
    // A shared constant rather than a temporary, so the returned reference stays valid.
    return Mat4::IDENTITY;
}

float Director::getZEye() const
{
    // For a height of 640 this is about 554.26, the distance at which a 60 degree view is exactly
    // 640 high.
    return _winSizeInPoints.height / kZEyeDivisor;
}

Size Director::getWinSizeInPixels() const
{
    // A 960 x 640 window at scale 2 gives 1920 x 1280.
    return _winSizeInPoints * _contentScaleFactor;
}

Size Director::getVisibleSize() const
{
    return _openGLView != nullptr ? _openGLView->getVisibleSize() : Size::ZERO;
}

Vec2 Director::getVisibleOrigin() const
{
    return _openGLView != nullptr ? _openGLView->getVisibleOrigin() : Vec2(0.0f, 0.0f);
}

Rect Director::getSafeAreaRect() const
{
    return _openGLView != nullptr ? _openGLView->getSafeAreaRect() : Rect::ZERO;
}

void Director::getGLToClipTransform(Mat4* transformOut) const
{
    if (transformOut == nullptr) return;
    // Projection times model-view: points pass through the model-view matrix first. The result
    // goes straight into the caller's matrix.
    Mat4::multiply(_projectionMatrixStackList[0].top(), _modelViewMatrixStack.top(), transformOut);
}

// Unprojects the view point onto the scene plane z = 0 through the current projection and model-view.
Vec2 Director::convertToGL(const Vec2& uiPoint) const
{
    if (_openGLView == nullptr) return Vec2(0.0f, 0.0f);
    Mat4 transform;
    getGLToClipTransform(&transform);
    const Mat4 transformInv = transform.getInversed();

    // The clip-space depth of the plane z = 0, so the unprojected point lands on it.
    const float zClip = transform.m[14] / transform.m[15];
    const Size& glSize = _openGLView->getDesignResolutionSize();
    // Maps the view to -1..1 and flips y, since view points count downwards: in a 960 x 640 view
    // (0, 0) becomes (-1, 1) and (480, 320) becomes (0, 0).
    const Vec4 clipCoord(2.0f * uiPoint.x / glSize.width - 1.0f, 1.0f - 2.0f * uiPoint.y / glSize.height, zClip, 1.0f);

    Vec4 glCoord;
    transformInv.transformVector(clipCoord, &glCoord);
    // The inverse of a perspective matrix generally yields w other than 1, so x and y have to be
    // divided by it.
    const float factor = 1.0f / glCoord.w;
    return Vec2(glCoord.x * factor, glCoord.y * factor);
}

void Director::setContentScaleFactor(float scaleFactor)
{
    if (scaleFactor == _contentScaleFactor) return;
    _contentScaleFactor = scaleFactor;
    // The labels' scale and row spacing are worked out from this factor when they are made, so
    // they have to be made again.
    _statsLabelsNeedCreating = true;
}

// ---- projection

void Director::setGLDefaultValues()
{
    // This blending suits colours already multiplied by their alpha.
    GL::blendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    _renderer->setDepthTest(false);
    // Applies the current mode again so that the matrices and viewport follow the new view's size.
    setProjection(_projection);
}

void Director::setProjection(Projection projection)
{
    const Size size = _winSizeInPoints;
    // Without a size the aspect ratio could not be worked out. Nothing changes in this case: the
    // mode is not stored and no event is sent.
    if (size.width == 0.0f || size.height == 0.0f) return;
    if (_openGLView != nullptr) _openGLView->setViewPortInPoints(0, 0, size.width, size.height);

    switch (projection) {
    case Projection::THREE_D: {
        const float zEye = getZEye();
        Mat4 perspective;
        // Near plane 10, far plane half a window height behind z = 0. For 640 high, the eye is at
        // 554.26 and the far plane at 874.26, so content is visible back to z = -320.
        Mat4::createPerspective(60, size.width / size.height, 10, zEye + size.height / 2, &perspective);
        Mat4 lookAt;
        // The eye sits over the window's centre, looking straight at it, so at z = 0 one unit is
        // one point and (0, 0) is the lower left corner.
        const Vec3 eye(size.width / 2, size.height / 2, zEye);
        const Vec3 centre(size.width / 2, size.height / 2, 0.0f);
        Mat4::createLookAt(eye, centre, Vec3(0.0f, 1.0f, 0.0f), &lookAt);
        Mat4 projectionMatrix;
        Mat4::multiply(perspective, lookAt, &projectionMatrix);
        loadMatrix(MatrixStackType::PROJECTION, projectionMatrix);
        // The camera is already part of the projection matrix, so the model-view matrix starts
        // from identity.
        loadIdentityMatrix(MatrixStackType::MODELVIEW);
        break;
    }
    case Projection::TWO_D: {
        Mat4 orthographic;
        // One unit is one point with the origin at the lower left, as on the z = 0 plane of the 3D
        // mode, but without perspective.
        Mat4::createOrthographicOffCenter(0, size.width, 0, size.height, -1024, 1024, &orthographic);
        loadMatrix(MatrixStackType::PROJECTION, orthographic);
        loadIdentityMatrix(MatrixStackType::MODELVIEW);
        break;
    }
    default:
        // A custom projection is loaded by whoever asked for it.
        break;
    }

    // Reached for the custom mode too, so its listeners are told even though no matrix was loaded
    // here.
    _projection = projection;
    postEvent(_eventProjectionChanged);
}

// ---- statistics

// Runs after the visit while the overlay is on; the labels are drawn in this frame's render.
void Director::showStats()
{
    if (_statsLabelsNeedCreating) {
        createStatsLabel();
        // Cleared after the call because releaseStatsLabels inside it sets the flag again. It is
        // cleared even if no label could be made, so a failure is not retried on each frame.
        _statsLabelsNeedCreating = false;
    }
    ++_frames;
    _accumDt += _deltaTime;
    // All three labels are needed; if one is missing, none is updated or drawn.
    if (!_displayStats || _FPSLabel == nullptr || _drawnBatchesLabel == nullptr || _drawnVerticesLabel == nullptr) {
        return;
    }
    // Averages over a little more than half a second to keep the figure readable: 31 frames in
    // 0.517 s show as 60.0.
    if (_accumDt > 0.5f) {
        _FPSLabel->setString(statsFPSText(_frames, _accumDt, _secondsPerFrame));
        _accumDt = 0.0f;
        _frames = 0;
    }
    // Counted since the scene render of this frame cleared them.
    const auto calls = static_cast<uint64_t>(_renderer->getDrawnBatches());
    const auto vertices = static_cast<uint64_t>(_renderer->getDrawnVertices());
    if (calls != s_prevDrawCalls) {
        _drawnBatchesLabel->setString(statsDrawCallsText(calls));
        s_prevDrawCalls = calls;
    }
    if (vertices != s_prevVertices) {
        _drawnVerticesLabel->setString(statsVerticesText(vertices));
        s_prevVertices = vertices;
    }
    _drawnVerticesLabel->visit(_renderer, Mat4::IDENTITY, 0);
    _drawnBatchesLabel->visit(_renderer, Mat4::IDENTITY, 0);
    _FPSLabel->visit(_renderer, Mat4::IDENTITY, 0);
}

void Director::calculateMPF()
{
    // A moving average with one tenth weight for the new frame: 0.020 before and 0.010 now give
    // 0.001 + 0.018 = 0.019. It starts at 0, so the first values are too low and climb.
    _secondsPerFrame = _deltaTime * 0.1f + s_prevSecondsPerFrame * 0.9f;
    s_prevSecondsPerFrame = _secondsPerFrame;
}

// Re-creation (after a view, design resolution or content scale change) keeps the texts shown so far.
void Director::createStatsLabel()
{
    std::string fpsText = "00.0";
    std::string drawCallsText = "000";
    std::string verticesText = "00000";
    if (_FPSLabel != nullptr) {
        fpsText = _FPSLabel->getString();
        if (_drawnBatchesLabel != nullptr) drawCallsText = _drawnBatchesLabel->getString();
        if (_drawnVerticesLabel != nullptr) verticesText = _drawnVerticesLabel->getString();
        releaseStatsLabels();
        // Done after the labels let go of the texture, so the glyphs are loaded afresh below.
        if (_textureCache != nullptr) _textureCache->removeTextureForKey(kStatsGlyphTextureKey);
        FileUtils::getInstance()->purgeCachedEntries();
    }

    // This default applies to the whole process, so it is saved here and put back below whether or
    // not the glyphs load, leaving other textures unaffected.
    const Texture2D::PixelFormat previous = Texture2D::getDefaultAlphaPixelFormat();
    Texture2D::setDefaultAlphaPixelFormat(Texture2D::PixelFormat::RGBA4444);
    // An image that cannot be decoded leaves the overlay without labels; the frame still draws.
    Texture2D* glyphs = loadStatsGlyphTexture();
    if (glyphs != nullptr) {
        _FPSLabel = makeStatsLabel(fpsText, glyphs);
        _drawnBatchesLabel = makeStatsLabel(drawCallsText, glyphs);
        _drawnVerticesLabel = makeStatsLabel(verticesText, glyphs);
    }
    Texture2D::setDefaultAlphaPixelFormat(previous);
    // Also fine without labels, since each one is checked for null.
    positionStatsLabels();
}

LabelAtlas* Director::makeStatsLabel(const std::string& text, Texture2D* glyphs) const
{
    LabelAtlas* label = LabelAtlas::create();
    if (label == nullptr) return nullptr;
    // This reference goes to the caller, whose member is released in releaseStatsLabels; the
    // failure path below gives it back itself.
    label->retain();
    // The glyph cells are measured in the image's pixels whatever the content scale.
    label->setIgnoreContentScaleFactor(true);
    if (!label->initWithString(text, glyphs, kStatsItemWidth, kStatsItemHeight, kStatsFirstChar)) {
        log("Director: cannot set up a statistics label");
        label->release();
        return nullptr;
    }
    // Undoes the content scale: at factor 2 a 12 x 32 cell is drawn 6 x 16 points large, which is
    // again 12 x 32 pixels.
    label->setScale(1.0f / _contentScaleFactor);
    return label;
}

// Vertices on top, draw calls in the middle, frame rate at the visible origin.
void Director::positionStatsLabels()
{
    // Cut down to whole points: factor 1 gives rows at 0, 22 and 44, while factor 4 turns 5.5 into
    // 5 and gives 0, 5 and 10.
    const auto spacing = static_cast<float>(static_cast<int>(kStatsSpacing / _contentScaleFactor));
    const Vec2 origin = getVisibleOrigin();
    if (_drawnVerticesLabel != nullptr) _drawnVerticesLabel->setPosition(origin + Vec2(0.0f, 2.0f * spacing));
    if (_drawnBatchesLabel != nullptr) _drawnBatchesLabel->setPosition(origin + Vec2(0.0f, spacing));
    if (_FPSLabel != nullptr) _FPSLabel->setPosition(origin);
}

// Released labels are made again by the next statistics frame.
void Director::releaseStatsLabels()
{
    releaseAndClear(_FPSLabel);
    releaseAndClear(_drawnBatchesLabel);
    releaseAndClear(_drawnVerticesLabel);
    _statsLabelsNeedCreating = true;
}

Texture2D* Director::loadStatsGlyphTexture()
{
    auto* image = new (std::nothrow) Image();
    if (image == nullptr) return nullptr;
    Texture2D* texture = nullptr;
    if (image->initWithImageData(getFpsImagesData(), getFpsImagesLength()) && _textureCache != nullptr) {
        texture = _textureCache->addImage(image, kStatsGlyphTextureKey);
    }
    // Released on every path once it exists, decoded or not. The returned texture carries no extra
    // reference for the caller.
    image->release();
    return texture;
}

std::string Director::statsFPSText(unsigned int frames, float accumDt, float secondsPerFrame)
{
    // accumDt must not be zero; showStats calls this only above 0.5.
    return StringUtils::format("%.1f / %.3f", frames / accumDt, secondsPerFrame);
}

std::string Director::statsDrawCallsText(uint64_t drawCalls)
{
    // Pads the number to six places, so 42 takes as much room as 123456. The cast matches %lu, as
    // uint64_t is not unsigned long on each platform.
    return StringUtils::format("GL calls:%6lu", static_cast<unsigned long>(drawCalls));
}

std::string Director::statsVerticesText(uint64_t vertices)
{
    return StringUtils::format("GL verts:%6lu", static_cast<unsigned long>(vertices));
}

} // namespace engine
