// engine::Director: the singleton that owns the frame, its services, the GL view and the matrix stacks.
#pragma once

#include "engine/foundation/Geometry.h"
#include "engine/foundation/Mat4.h"
#include "engine/foundation/Ref.h"
#include "engine/foundation/Vec2.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <stack>
#include <string>
#include <vector>

namespace engine {

class ActionManager;
class Console;
class EventCustom;
class EventDispatcher;
class GLView;
class LabelAtlas;
class Node;
class Renderer;
class Scene;
class Scheduler;
class Texture2D;
class TextureCache;

namespace experimental {
class FrameBuffer;
}

// Which matrix stack an operation works on.
enum class MatrixStackType : int {
    MODELVIEW = 0,
    PROJECTION = 1, // the first projection stack
    TEXTURE = 2,
};

class Director : public Ref {
public:
    // 0 orthographic, 1 perspective, 2 left to whoever loads the matrices.
    enum class Projection : int {
        TWO_D = 0,
        THREE_D = 1,
        CUSTOM = 2,
    };

    // Why an animation interval changes; handed on to the application object, which ignores it.
    enum class SetIntervalReason : int {
        BY_GAME = 0,
        BY_ENGINE = 1,
        BY_DIRECTOR_PAUSE = 4,
    };

    // The names of the custom events the director posts, each with the director as user data.
    static const char* const EVENT_BEFORE_SET_NEXT_SCENE;
    static const char* const EVENT_AFTER_SET_NEXT_SCENE;
    static const char* const EVENT_AFTER_DRAW;
    static const char* const EVENT_BEFORE_DRAW;
    static const char* const EVENT_AFTER_VISIT;
    static const char* const EVENT_BEFORE_UPDATE;
    static const char* const EVENT_AFTER_UPDATE;
    static const char* const EVENT_PROJECTION_CHANGED;
    static const char* const EVENT_RESET;

    // The one director, created and initialised on first use.
    static Director* getInstance();

    ~Director() override;
    Director(const Director&) = delete;
    Director& operator=(const Director&) = delete;

    // Services, owned by the director; the debug console answers commands but is never connected.
    Scheduler* getScheduler() const { return _scheduler; }
    ActionManager* getActionManager() const { return _actionManager; }
    EventDispatcher* getEventDispatcher() const { return _eventDispatcher; }
    Renderer* getRenderer() const { return _renderer; }
    TextureCache* getTextureCache() const { return _textureCache; }
    Console* getConsole() const { return _console; }

    // The GL view; retained while attached. The window size follows its design resolution.
    GLView* getOpenGLView() const { return _openGLView; }
    void setOpenGLView(GLView* view);

    // One frame with the time since the previous call; from then on a frame drawn directly reuses it.
    void mainLoop(float dt);
    // One frame: a pending end or restart is served instead; nothing while the animation is stopped.
    void mainLoop();
    // The drawing part of a frame: scheduler step, scene switch, visit and render, swap.
    void drawScene();
    // One frame as mainLoop(dt) runs it, but drawing nothing: timers and updates, a pending scene switch, the
    // navigation step and the frame count. Headless runs step the frames nobody looks at this way.
    void stepWithoutDrawing(float dt);
    // Whether a scene waits to replace the running one at the next frame.
    bool hasPendingScene() const { return _nextScene != nullptr; }

    // The first scene; it is entered at the next frame.
    void runWithScene(Scene* scene);
    // The scene replaces the current one at the next frame; the last request before then wins.
    void replaceScene(Scene* scene);
    Scene* getRunningScene() const { return _runningScene; }

    // A node drawn above every scene; retained and entered here.
    void setNotificationNode(Node* node);
    Node* getNotificationNode() const { return _notificationNode; }

    // While paused frames still draw, every 0.25 s, but timers and updates stand still.
    void pause();
    // Back to the kept interval; the next frame has a zero time step.
    void resume();
    void setAnimationInterval(float interval) { setAnimationInterval(interval, SetIntervalReason::BY_GAME); }
    virtual void setAnimationInterval(float interval, SetIntervalReason reason);
    // Frames are drawn again; the next one has a zero time step.
    void startAnimation() { startAnimation(SetIntervalReason::BY_ENGINE); }
    virtual void startAnimation(SetIntervalReason reason);
    void stopAnimation() { _isStopped = true; }
    // The next main-loop turn resets and destroys the director.
    void end() { _purgeDirectorInNextLoop = true; }
    bool isPaused() const { return _paused; }
    // Seconds per frame.
    float getAnimationInterval() const { return _animationInterval; }
    // Frames run so far, drawn or only stepped; shader time uniforms derive from it.
    unsigned int getTotalFrames() const { return _totalFrames; }
    // Counts one frame; the main loop calls it once per frame, before the buffer swap.
    void addTotalFrame() { ++_totalFrames; }
    // False while the animation is stopped.
    bool isValid() const { return !_isStopped; }

    // Matrix stacks: unknown types are ignored, and getMatrix answers the model-view top for them.
    void pushMatrix(MatrixStackType type);
    void popMatrix(MatrixStackType type);
    void loadIdentityMatrix(MatrixStackType type);
    void loadMatrix(MatrixStackType type, const Mat4& mat);
    const Mat4& getMatrix(MatrixStackType type) const;
    // Empties the three stacks, then leaves the identity alone in each (with a single projection stack).
    void initMatrixStack();

    // One projection stack per view; there is only ever one. Out-of-range indexes are ignored.
    size_t getProjectionMatrixStackSize() const { return _projectionMatrixStackList.size(); }
    void pushProjectionMatrix(size_t index);
    void popProjectionMatrix(size_t index);
    void loadProjectionMatrix(const Mat4& mat, size_t index);
    const Mat4& getProjectionMatrix(size_t index) const;

    Projection getProjection() const { return _projection; }
    // Loads the 2D or 3D matrices for the window and posts EVENT_PROJECTION_CHANGED; nothing for an empty window.
    void setProjection(Projection projection);
    // Blending, depth test and projection as every frame expects them; run when a GL view is attached.
    void setGLDefaultValues();
    // The distance at which a 60 degree vertical field of view spans the window height.
    float getZEye() const;

    // Window size in points (the design resolution).
    const Size& getWinSize() const { return _winSizeInPoints; }
    // The GL view's design resolution changed: the window follows it and the statistics labels are rebuilt.
    void setWinSizeFromView(const Size& designSize);
    Size getWinSizeInPixels() const;
    // The GL view's visible area and safe area; zero without a GL view.
    Size getVisibleSize() const;
    Vec2 getVisibleOrigin() const;
    Rect getSafeAreaRect() const;

    // A view point (origin top left, y down) as a scene point (y up); the zero point without a GL view.
    Vec2 convertToGL(const Vec2& uiPoint) const;
    // Projection top times model-view top; nothing is written to a null out-argument.
    void getGLToClipTransform(Mat4* transformOut) const;

    // Pixels per point; a change rebuilds the statistics labels.
    float getContentScaleFactor() const { return _contentScaleFactor; }
    void setContentScaleFactor(float scaleFactor);

    // The statistics overlay (frame rate, draw calls, vertices) drawn above everything.
    void setDisplayStats(bool displayStats) { _displayStats = displayStats; }
    bool isDisplayStats() const { return _displayStats; }

private:
    // The tests read the stack depths, the statistics state and the stats texts.
    friend class DirectorTest;
    friend class DirectorMainLoopTest;
    friend class DirectorStatsTest;

    Director();
    // Runs once, right after the instance pointer is stored.
    bool init();
    void setDefaultValues();

    // The nine frame events, in creation order.
    std::vector<EventCustom**> frameEvents();
    bool createFrameEvents();

    // A pending end or restart is served; false when no frame runs (served, or the animation is stopped).
    bool beginMainLoop();
    void calculateDeltaTime();
    // The time step, the window's events, then timers and updates unless paused.
    void stepTime();
    void setNextScene();
    void postEvent(EventCustom* event);

    // Teardown: reset, end the GL view, release the director.
    void purgeDirector();
    void restartDirector();
    // Back to no scene and no listeners, the engine's caches destroyed, stopped.
    void reset();
    void purgeCaches();
    void initTextureCache();
    void destroyTextureCache();

    // Statistics steps of the frame.
    void showStats();
    void createStatsLabel();
    void calculateMPF();
    // The glyph image of the statistics labels as a cached texture; null when it cannot be decoded.
    Texture2D* loadStatsGlyphTexture();
    // One retained statistics label over the glyph texture; null when it cannot be set up.
    LabelAtlas* makeStatsLabel(const std::string& text, Texture2D* glyphs) const;
    void positionStatsLabels();
    void releaseStatsLabels();
    // The texts the statistics labels show.
    static std::string statsFPSText(unsigned int frames, float accumDt, float secondsPerFrame);
    static std::string statsDrawCallsText(uint64_t drawCalls);
    static std::string statsVerticesText(uint64_t vertices);
    // Null for an unknown type or index.
    std::stack<Mat4>* findMatrixStack(MatrixStackType type);
    std::stack<Mat4>* findProjectionStack(size_t index);

    // Teardown and restart requests, served by the next main-loop turn.
    bool _purgeDirectorInNextLoop = false;
    bool _restartDirectorInNextLoop = false;

    std::stack<Mat4> _modelViewMatrixStack;
    std::vector<std::stack<Mat4>> _projectionMatrixStackList;
    std::stack<Mat4> _textureMatrixStack;

    // Owned services.
    Scheduler* _scheduler = nullptr;
    ActionManager* _actionManager = nullptr;
    EventDispatcher* _eventDispatcher = nullptr;

    // Posted around the steps of every frame; created once, with the director as user data.
    EventCustom* _eventBeforeSetNextScene = nullptr;
    EventCustom* _eventAfterSetNextScene = nullptr;
    EventCustom* _eventAfterDraw = nullptr;
    EventCustom* _eventBeforeDraw = nullptr;
    EventCustom* _eventAfterVisit = nullptr;
    EventCustom* _eventBeforeUpdate = nullptr;
    EventCustom* _eventAfterUpdate = nullptr;
    EventCustom* _eventProjectionChanged = nullptr;
    EventCustom* _eventResetDirector = nullptr;

    float _deltaTime = 0.0f;
    bool _deltaTimePassedByCaller = false;

    GLView* _openGLView = nullptr;
    TextureCache* _textureCache = nullptr;

    float _animationInterval = 0.0f;
    // The interval to return to after a pause.
    float _oldAnimationInterval = 0.0f;

    // Statistics overlay.
    bool _displayStats = false;
    bool _statsLabelsNeedCreating = true;
    float _accumDt = 0.0f;
    unsigned int _frames = 0;
    float _secondsPerFrame = 1.0f;
    LabelAtlas* _FPSLabel = nullptr;
    LabelAtlas* _drawnBatchesLabel = nullptr;
    LabelAtlas* _drawnVerticesLabel = nullptr;

    bool _paused = false;

    Scene* _runningScene = nullptr;
    // The scene to switch to at the next frame; the scene stack holds its reference.
    Scene* _nextScene = nullptr;
    bool _sendCleanupToScene = false;
    // Retained scenes; the last is the current or the next one.
    std::vector<Scene*> _scenesStack;

    std::chrono::steady_clock::time_point _lastUpdate;
    bool _nextDeltaTimeZero = false;

    unsigned int _totalFrames = 0;

    Projection _projection = Projection::THREE_D;
    Size _winSizeInPoints;
    float _contentScaleFactor = 1.0f;

    // Drawn above every scene; retained.
    Node* _notificationNode = nullptr;

    Renderer* _renderer = nullptr;
    experimental::FrameBuffer* _defaultFBO = nullptr;
    Console* _console = nullptr;

    bool _isStopped = true;
};

} // namespace engine
