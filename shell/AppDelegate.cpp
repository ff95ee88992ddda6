#include "shell/AppDelegate.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/EventListenerCustom.h"
#include "engine/foundation/FileUtils.h"
#include "engine/foundation/Log.h"
#include "engine/foundation/Scheduler.h"
#include "engine/platform/GLView.h"
#include "engine/platform/linux/ENDirectorCaller.h"
#include "engine/platform/linux/GLViewImpl.h"
#include "engine/renderer/Texture2D.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrameCache.h"

#include <cstdint>
#include <new>
#include <utility>
#include <vector>

namespace {

constexpr int kWindowWidth = 1024;
constexpr int kWindowHeight = 768;
constexpr float kDesignWidth = 1024.0f;
constexpr float kDesignHeight = 768.0f;
const char* const kSheet = "BQ7/sprites/shapes.plist";
const char* const kSheetFrames[] = {"red_square.png", "green_disc.png", "blue_bar.png", "panel.png"};

// A texture of width x height RGBA pixels; null when the upload fails.
engine::Texture2D* createTexture(const std::vector<uint8_t>& rgba, int width, int height)
{
    auto* texture = new (std::nothrow) engine::Texture2D();
    if (texture == nullptr) return nullptr;
    if (!texture->initWithData(rgba.data(), static_cast<int64_t>(rgba.size()), engine::Texture2D::PixelFormat::RGBA8888,
                               width, height, engine::Size(float(width), float(height)))) {
        texture->release();
        return nullptr;
    }
    texture->autorelease();
    return texture;
}

// Four corner colours, stretched over the design area by linear filtering.
engine::Sprite* createBackground()
{
    const std::vector<uint8_t> corners = {20, 30, 70, 255, 20, 90, 110, 255, 60, 20, 80, 255, 10, 10, 30, 255};
    engine::Texture2D* texture = createTexture(corners, 2, 2);
    if (texture == nullptr) return nullptr;
    engine::Sprite* sprite = engine::Sprite::createWithTexture(texture);
    if (sprite == nullptr) return nullptr;
    sprite->setScale(kDesignWidth / 2.0f, kDesignHeight / 2.0f);
    sprite->setPosition(kDesignWidth / 2.0f, kDesignHeight / 2.0f);
    return sprite;
}

// The sample sheet's frames when the assets are there, else checkerboards made here.
std::vector<engine::Sprite*> createShapes()
{
    std::vector<engine::Sprite*> sprites;
    if (engine::FileUtils::getInstance()->isFileExist(kSheet)) {
        engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(kSheet);
        for (const char* name : kSheetFrames) {
            if (engine::Sprite* sprite = engine::Sprite::createWithSpriteFrameName(name)) sprites.push_back(sprite);
        }
    }
    if (!sprites.empty()) return sprites;

    engine::log("AppDelegate: %s not found, drawing checkerboards", kSheet);
    std::vector<uint8_t> checker;
    for (int i = 0; i < 16; ++i) {
        const bool light = ((i % 4) + (i / 4)) % 2 == 0;
        checker.insert(checker.end(), {uint8_t(light ? 240 : 200), uint8_t(light ? 200 : 60), 40, 255});
    }
    engine::Texture2D* texture = createTexture(checker, 4, 4);
    if (texture == nullptr) return sprites;
    for (int i = 0; i < 3; ++i) {
        if (engine::Sprite* sprite = engine::Sprite::createWithTexture(texture)) sprites.push_back(sprite);
    }
    return sprites;
}

// A background and a slowly turning row of shapes.
engine::Scene* createFirstScene()
{
    engine::Scene* scene = engine::Scene::create();
    if (scene == nullptr) return nullptr;
    if (engine::Sprite* background = createBackground()) scene->addChild(background, -1);

    engine::Node* row = engine::Node::create();
    if (row == nullptr) return scene;
    row->setPosition(kDesignWidth / 2.0f, kDesignHeight / 2.0f);
    scene->addChild(row);
    const std::vector<engine::Sprite*> shapes = createShapes();
    const float spacing = 160.0f;
    float x = -spacing * float(shapes.size() - 1) / 2.0f;
    for (engine::Sprite* shape : shapes) {
        if (shape->getTexture() != nullptr) shape->getTexture()->setAliasTexParameters();
        shape->setScale(6.0f);
        shape->setPosition(x, 0.0f);
        row->addChild(shape);
        x += spacing;
    }
    engine::Director::getInstance()->getScheduler()->schedule(
        [row](float dt) { row->setRotation(row->getRotation() + 20.0f * dt); }, row, 0.0f, false, "turn");
    return scene;
}

} // namespace

AppDelegate::AppDelegate(Options options)
    : _options(std::move(options))
{
}

bool AppDelegate::applicationDidFinishLaunching()
{
    initGLContextAttrs();
    engine::GLViewImpl* view = createView();
    if (view == nullptr) return false;
    engine::Director* director = engine::Director::getInstance();
    director->setOpenGLView(view);
    director->setDisplayStats(false);
    director->setAnimationInterval(1.0f / 60.0f);
    setDesignResolution(view);
    configureDriver();
    watchForScreenshot(view);

    engine::Scene* scene = createFirstScene();
    if (scene == nullptr) {
        engine::log("AppDelegate: the first scene could not be made");
        return false;
    }
    director->runWithScene(scene);
    _launched = true;
    return true;
}

void AppDelegate::applicationDidEnterBackground()
{
    engine::Director::getInstance()->stopAnimation();
}

void AppDelegate::applicationWillEnterForeground()
{
    engine::Director::getInstance()->startAnimation();
}

void AppDelegate::initGLContextAttrs()
{
    engine::GLView::setGLContextAttrs({8, 8, 8, 8, 24, 8, 0});
}

engine::GLViewImpl* AppDelegate::createView() const
{
    engine::GLViewImpl* view = _options.headless
                                   ? engine::GLViewImpl::createHeadless(kWindowWidth, kWindowHeight)
                                   : engine::GLViewImpl::createWithSDLWindow("BQ7", kWindowWidth, kWindowHeight);
    if (view == nullptr) engine::log("AppDelegate: no %s GL view", _options.headless ? "headless" : "window");
    return view;
}

// Narrow frames show the whole design area; wider ones fill the width and grow or shrink the height.
void AppDelegate::setDesignResolution(engine::GLViewImpl* view) const
{
    const engine::Size& frame = view->getFrameSize();
    const bool narrow = frame.width / frame.height < 1.1f;
    view->setDesignResolutionSize(kDesignWidth, kDesignHeight,
                                  narrow ? engine::ResolutionPolicy::FIT_ALL : engine::ResolutionPolicy::MATCH_WIDTH);
}

void AppDelegate::configureDriver() const
{
    engine::ENDirectorCaller* caller = engine::ENDirectorCaller::sharedDirectorCaller();
    caller->setFixedTimeStep(_options.headless);
    caller->setTickLimit(_options.frames);
}

// The frame is read before the swap, while it is certainly still in the buffer being drawn.
void AppDelegate::watchForScreenshot(engine::GLViewImpl* view)
{
    if (_options.screenshotPath.empty() || _options.frames <= 0) return;
    auto* listener = engine::EventListenerCustom::create(engine::Director::EVENT_AFTER_DRAW, [this, view](engine::EventCustom*) {
        if (++_framesDrawn != _options.frames) return;
        _screenshotWritten = view->saveScreenshot(_options.screenshotPath);
    });
    engine::Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);
}
