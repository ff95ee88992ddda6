/*
 * Runs the campaign map screen: it builds the picture, decorations, particles, weather and
 * interface, moves the view, and decides what the player sees first. init builds everything except
 * the flags; these come in triggerMapStart, called when the entering transition has ended and no
 * notice takes the screen instead. From there the campaign's statuses choose the view and when the
 * interface and touch return. Views go through centerMapOn, which shortly afterwards may shift
 * them so that flags do not lie under buttons. The back key, the popups and the alerts share
 * _currentMenu and _currentAlert, which record what a key press should close.
 */
#include "game/map/BQMapScene.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/EventKeyboard.h"
#include "engine/foundation/EventListenerKeyboard.h"
#include "engine/foundation/Log.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "engine/platform/GLView.h"
#include "engine/scene/Layer.h"
#include "engine/scene/ParticleSystemQuad.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Button.h"
#include "game/app/BQUtils.h"
#include "game/gameplay/BQGameObject.h"
#include "game/gameplay/PanZoomLayer.h"
#include "game/gui/BQGameConfirm.h"
#include "game/map/BQCloudsTransition.h"
#include "game/map/BQLoadingLayer.h"
#include "game/map/BQLoadingScene.h"
#include "game/map/BQMapCloudLayer.h"
#include "game/map/BQMapDeco.h"
#include "game/map/BQMapFlagsLayer.h"
#include "game/map/BQMapLayout.h"
#include "game/map/BQMapUILayer.h"
#include "game/map/BQUIMapAlert.h"
#include "game/map/BQUIMapCloudLoad.h"
#include "game/map/BQUIMapFlag.h"
#include "game/map/BQUIMapHUD.h"
#include "game/map/BQUIMapMenu.h"
#include "game/map/BQUIMapStageBriefing.h"
#include "game/map/BQUIUtils.h"
#include "game/map/BQUIVersionAlert.h"
#include "game/map/SWCoverLayer.h"
#include "game/app/BQGameHeroes.h"
#include "game/app/BQGameSoundEngine.h"
#include "game/app/BQTowerMetagameData.h"
#include "game/progress/BQGameAchievements.h"
#include "game/progress/BQGameCampaign.h"
#include "game/progress/BQGameProgress.h"
#include "game/progress/BQGameSave.h"
#include "game/progress/BQPlatformBridge.h"
#include "game/rooms/options/BQUIMapOptions.h"
#include "game/rooms/options/BQUIMapOptionsCredits.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <string>
#include <vector>

namespace {

// Order among the scene's own children: above the map and its shadows at 0 and the interface and
// touch cover at 1.
constexpr int kDoorZ = 10;
constexpr int kInterfaceZ = 1;
// This and the next two are orders inside the map layer, a scale separate from the scene's: flags,
// then particles, then clouds, all over the picture at 0.
constexpr int kFlagsZ = 1;
constexpr int kParticlesZ = 2;
constexpr int kCloudsZ = 3;
// The map picture's size and the map layer's place: the picture's middle on the camera's origin.
constexpr float kMapWidth = 2001.0f;
constexpr float kMapHeight = 1637.0f;
// Minus half of the size above: 2001 / 2 = 1000.5 and 1637 / 2 = 818.5. A picture of another size
// needs all three values changed.
const engine::Vec2 kMapOrigin(-1000.5f, -818.5f);
constexpr float kStartScale = 0.7f;
constexpr float kMinScale = 0.7f;
constexpr float kMaxScale = 1.0f;
// Orders inside the interface layer, used through addChildToUILayer.
constexpr int kQuitQuestionZ = 4;
constexpr int kBriefingZ = 4;
// The rating question's text size (the confirm dialog's kind 18).
constexpr float kRatingDialogFontSize = 18.0f;
// The name by which addVersionAlert finds a notice that is already up.
const char* const kVersionAlertName = "dialog_version_alert";
// How far in from the screen's edges the point a view centres on stays when the view moves to keep the flags
// clear of the buttons, and the grid and reach of those moves.
constexpr float kFocusMargin = 100.0f;
// Together these give the reach: 40 steps of 8 points, so up to 320 points from the view's
// starting place.
constexpr float kShiftStep = 8.0f;
constexpr int kShiftSteps = 40;
constexpr float kKeepFlagsClearDelay = 0.05f;
// Marks the waiting check, so that a newer view can cancel the one left by an older view.
constexpr int kKeepFlagsClearTag = 0x6d6170;

} // namespace

BQMapScene* BQMapScene::create(bool loadClouds)
{
    auto* scene = new (std::nothrow) BQMapScene();
    if (scene == nullptr) return nullptr;
    if (!scene->init(loadClouds)) {
        delete scene;
        return nullptr;
    }
    scene->autorelease();
    return scene;
}

// Null whenever the running scene is of another type, so callers have to test the result.
BQMapScene* BQMapScene::getRunning()
{
    return dynamic_cast<BQMapScene*>(engine::Director::getInstance()->getRunningScene());
}

// createMap has to succeed first, because it makes the interface layer that is hidden right after
// it. The flags are not made here, so nothing in init depends on them.
bool BQMapScene::init(bool loadClouds)
{
    if (!engine::Scene::init()) return false;
    setName("map_scene");
    BQUtils::setCrashReportValue("scene", "map");
    BQUtils::setCrashReportValue("language", std::to_string(BQGameSave::getInstance()->getLanguage()));
    _loadClouds = loadClouds;
    const engine::Value settings = BQUtils::getMetagameSettings("map");
    // With no usable settings an empty map stands in: every lookup in it finds nothing, and the
    // scene comes up without decorations, particles or zoom areas.
    const engine::ValueMap mapSettings =
        settings.getType() == engine::Value::Type::MAP ? settings.asValueMap() : engine::ValueMap();
    const engine::Value& zoomAreas = BQUtils::getValue(mapSettings, "zoom_areas");
    // Without it the view keeps its place where a region was wanted (logged there).
    if (zoomAreas.getType() == engine::Value::Type::MAP) _zoomAreas = zoomAreas.asValueMap();
    if (!createMap(mapSettings)) return false;
    // The rows and the plate come in when the map hands the player control.
    _uiLayer->hideButtonsInstantly();
    _uiLayer->hideHudInstantly();
    // The doors the loading scene shut open over the map.
    if (BQLoadingLayer* door = BQLoadingLayer::create(BQLoadingScene::kNone, BQLoadingScene::kNone, {}, false, true)) {
        addChild(door, kDoorZ);
    }
    // From the title a bank of clouds bursts open over the map as the doors part.
    if (_loadClouds) {
        if (BQCloudsTransition* clouds = BQCloudsTransition::create()) addChild(clouds);
    }
    auto* keys = engine::EventListenerKeyboard::create();
    keys->onKeyReleased = [this](engine::EventKeyboard::KeyCode code, engine::Event*) {
        if (code == engine::EventKeyboard::KeyCode::KEY_BACK) onBackKey();
    };
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(keys, this);
    checkCampaignAchievements();
    return true;
}

// One press closes one thing: an alert first, then the current menu, and only with neither open
// does it ask whether to quit.
void BQMapScene::onBackKey()
{
    if (_currentAlert != nullptr) {
        _currentAlert->close();
        // Cleared at once, so that the next press goes to the menu below and not to the alert just
        // closed.
        _currentAlert = nullptr;
        return;
    }
    // The casts also serve as null tests: with no current menu each fails and control falls
    // through to the quit question. The general BQUIMapMenu comes last, so that the special cases,
    // such as the credits' return to the options, are met first.
    if (auto* options = dynamic_cast<BQUIMapOptions*>(_currentMenu)) {
        options->hide();
        return;
    }
    if (auto* briefing = dynamic_cast<BQUIMapStageBriefing*>(_currentMenu)) {
        briefing->hide();
        return;
    }
    if (auto* credits = dynamic_cast<BQUIMapOptionsCredits*>(_currentMenu)) {
        credits->hide();
        // The options popup is still open under the credits.
        if (auto* options = dynamic_cast<BQUIMapOptions*>(_uiLayer->getChildByName(BQUIMapOptions::kName))) {
            // Makes the options current again, so the next press closes them instead of asking to
            // quit.
            setCurrentMenu(options);
        }
        return;
    }
    if (auto* menu = dynamic_cast<BQUIMapMenu*>(_currentMenu)) {
        menu->hide();
        return;
    }
    BQUIMapAlert* alert = BQUIMapAlert::create(
        "ALERT_WANT_QUIT", [] { BQPlatformBridge::getInstance()->quitGame(); }, [this] { setCurrentAlert(nullptr); });
    if (alert == nullptr) return;
    addChildToUILayer(alert, kQuitQuestionZ);
    // Recorded so that another back press closes the question. Its second callback clears the
    // record when the question is answered with no.
    setCurrentAlert(alert);
}

// A null node is ignored, so the result of a failed creation can be passed straight in.
void BQMapScene::addChildToUILayer(engine::Node* node, int zOrder)
{
    if (node != nullptr) _uiLayer->addChild(node, zOrder);
}

// Fails only without the map layer, the pan layer or the interface layer, which the other methods
// use without testing. A missing picture, decoration, cloud layer or particle system is left out
// and the map still opens.
bool BQMapScene::createMap(const engine::ValueMap& settings)
{
    _map = engine::Layer::create();
    if (_map == nullptr) return false;
    _map->setName("map");
    _map->setAnchorPoint(engine::Vec2(0.0f, 0.0f));
    _map->setPosition(kMapOrigin);
    if (engine::Sprite* picture = engine::Sprite::createWithSpriteFrameName("map.png")) {
        picture->setAnchorPoint(engine::Vec2(0.0f, 0.0f));
        _map->addChild(picture, 0);
    }
    createDecos(settings);
    // The weather builds itself once the map has arrived.
    if (BQMapCloudLayer* clouds = BQMapCloudLayer::create()) _map->addChild(clouds, kCloudsZ);
    createParticles(settings);
    _panZoom = PanZoomLayer::create();
    if (_panZoom == nullptr) return false;
    addChild(_panZoom, 0);
    _panZoom->setScale(kStartScale);
    _panZoom->setMaxScale(kMaxScale);
    _panZoom->setMinScale(kMinScale);
    // The map's rectangle in the pan layer's space, from (-1000.5, -818.5) to (1000.5, 818.5).
    // Scale, limits and bounds are all set before the first clamped position.
    _panZoom->setPanBounds(engine::Rect(kMapOrigin.x, kMapOrigin.y, kMapWidth, kMapHeight));
    _panZoom->addChild(_map, 0);
    _panZoom->setPositionClamped(engine::Vec2(0.0f, 0.0f));
    _uiLayer = BQMapUILayer::create();
    if (_uiLayer == nullptr) return false;
    addChild(_uiLayer, kInterfaceZ);
    createShadowBorders();
    return true;
}

// Entries that are not maps are skipped. A decoration without a position lands on (0, 0), the
// picture's lower left corner.
void BQMapScene::createDecos(const engine::ValueMap& settings)
{
    const engine::Value& decos = BQUtils::getValue(settings, "decos");
    if (decos.getType() != engine::Value::Type::VECTOR) return;
    for (const engine::Value& entry : decos.asValueVector()) {
        if (entry.getType() != engine::Value::Type::MAP) continue;
        const engine::Value& position = BQUtils::getValue(entry.asValueMap(), "position");
        const engine::Vec2 point =
            position.getType() == engine::Value::Type::MAP ? BQUtils::getVec2(position.asValueMap()) : engine::Vec2();
        if (BQMapDeco* deco = BQMapDeco::create(entry.asValueMap(), point)) _map->addChild(deco);
    }
}

void BQMapScene::createParticles(const engine::ValueMap& settings)
{
    const engine::Value& particles = BQUtils::getValue(settings, "particles");
    if (particles.getType() != engine::Value::Type::VECTOR) return;
    for (const engine::Value& entry : particles.asValueVector()) {
        if (entry.getType() != engine::Value::Type::MAP) continue;
        engine::ParticleSystemQuad* system = engine::ParticleSystemQuad::create(entry.asValueMap());
        if (system == nullptr) continue;
        system->setPositionType(engine::ParticleSystem::PositionType::RELATIVE);
        // Added to the map and not to the scene, so the effects pan and zoom with the picture.
        _map->addChild(system, kParticlesZ);
    }
}

void BQMapScene::createShadowBorders()
{
    const engine::Size window = engine::Director::getInstance()->getWinSize();
    const float w = window.width;
    const float h = window.height;
    // Fixed on the screen: above the map, below the interface.
    const auto add = [this](const char* frame, const engine::Vec2& position, const engine::Vec2& anchor, float rotation,
                            bool flipped) -> engine::Sprite* {
        engine::Sprite* sprite = engine::Sprite::createWithSpriteFrameName(frame);
        // A missing frame gives null, and the callers below then leave out that piece's stretching
        // too.
        if (sprite == nullptr) return nullptr;
        sprite->setAnchorPoint(anchor);
        sprite->setPosition(position);
        sprite->setRotation(rotation);
        sprite->setFlippedX(flipped);
        addChild(sprite, 0);
        return sprite;
    };
    const engine::Vec2 middle(0.5f, 0.5f);
    // One corner picture serves all four corners, turned for each. Its centre lies 45 points in
    // from both edges, and the lines between the corners start at 90.
    add("map_shadow_border.png", engine::Vec2(45.0f, h - 45.0f), middle, 0.0f, false);
    add("map_shadow_border.png", engine::Vec2(45.0f, 45.0f), middle, -90.0f, false);
    add("map_shadow_border.png", engine::Vec2(w - 45.0f, 45.0f), middle, -180.0f, false);
    add("map_shadow_border.png", engine::Vec2(w - 45.0f, h - 45.0f), middle, 90.0f, false);
    // The line frame is four points long: a quarter of the edge it covers.
    const float down = (h - 180.0f) * 0.25f;
    const float across = (w - 180.0f) * 0.25f;
    const engine::Vec2 top(0.5f, 1.0f);
    const engine::Vec2 bottom(0.5f, 0.0f);
    // Hung by its top end at h - 90, the left line stretches down to 90, where the lower corner
    // begins. The right line is the same, mirrored.
    if (auto* line = add("map_shadow_line.png", engine::Vec2(45.0f, h - 90.0f), top, 0.0f, false)) line->setScaleY(down);
    if (auto* line = add("map_shadow_line.png", engine::Vec2(w - 45.0f, h - 90.0f), top, 0.0f, true)) line->setScaleY(down);
    // Turned by 90 degrees, the line's length runs across the screen: fixed by its bottom end at x
    // = 90, it stretches right to w - 90. The Y scale is still the one that lengthens it, as it
    // applies before the turn.
    if (auto* line = add("map_shadow_line.png", engine::Vec2(90.0f, h - 45.0f), bottom, 90.0f, false)) line->setScaleY(across);
    if (auto* line = add("map_shadow_line.png", engine::Vec2(90.0f, 45.0f), bottom, 90.0f, true)) line->setScaleY(across);
    if (auto* shade = add("map_shadow_bottom.png", engine::Vec2(w * 0.5f, 0.0f), bottom, 0.0f, false)) {
        const float width = shade->getContentSize().width;
        // Stretches the shade to the full screen width. The test keeps an empty frame from causing
        // a division by zero.
        if (width > 0.0f) shade->setScaleX(w / width);
    }
}

// Moves the view so that a point given in the map picture's coordinates comes to the middle of the
// screen, as far as the bounds allow. The zoom is set first, so that the clamping works with the
// new scale.
void BQMapScene::centerMapOn(const engine::Vec2& point, float zoom)
{
    _panZoom->setScale(zoom);
    engine::GLView* view = engine::Director::getInstance()->getOpenGLView();
    const engine::Size design =
        view != nullptr ? view->getDesignResolutionSize() : engine::Director::getInstance()->getWinSize();
    const int width = static_cast<int>(design.width);
    const int height = static_cast<int>(design.height);
    // Halves are cut to whole points. On a 1024 by 768 design, the point (1000, 800) gives x =
    // trunc(512 + 1000.5) - 1000 = 512 and y = trunc(384 + 818.5) - 800 = 402.
    const float x = std::trunc(static_cast<float>(width / 2) - _map->getPositionX()) - point.x;
    const float y = std::trunc(static_cast<float>(height / 2) - _map->getPositionY()) - point.y;
    _panZoom->setPositionClamped(engine::Vec2(x, y));
    if (_flagsLayer == nullptr) return;
    // A few frames on, once the flags' animations have given them their frames and so their sizes.
    stopActionByTag(kKeepFlagsClearTag);
    // The callback takes its own copy of the point, since the caller's vector may be gone when the
    // delay ends. An earlier waiting check was stopped above because it would have moved the new
    // view for the old point.
    engine::Action* keep = engine::Sequence::createWithTwoActions(
        engine::DelayTime::create(kKeepFlagsClearDelay),
        engine::CallFunc::create([this, point] { keepFlagsClearOfInterface(point); }));
    keep->setTag(kKeepFlagsClearTag);
    runAction(keep);
}

// Uses the same size and the same fallback as centerMapOn, so that the centring and the checks
// agree on what the screen is.
engine::Rect BQMapScene::getScreenRect() const
{
    engine::GLView* view = engine::Director::getInstance()->getOpenGLView();
    const engine::Size design =
        view != nullptr ? view->getDesignResolutionSize() : engine::Director::getInstance()->getWinSize();
    return engine::Rect(0.0f, 0.0f, design.width, design.height);
}

// True with no flags layer. A flag wholly off the screen does not count, one cut by the screen's
// edge fails, and so does one that shares an area with a button. Flags are measured with their
// visible children.
bool BQMapScene::areFlagsClearOfInterface() const
{
    if (_flagsLayer == nullptr) return true;
    const engine::Rect screen = getScreenRect();
    const std::vector<engine::Rect> buttons = _uiLayer->getInterfaceBoxes();
    for (const BQUIMapFlag* flag : _flagsLayer->getFlags()) {
        const engine::Rect box = BQMapLayout::screenBox(flag, true);
        if (!BQMapLayout::overlap(box, screen)) continue;
        if (!BQMapLayout::contains(screen, box)) return false;
        for (const engine::Rect& button : buttons) {
            if (BQMapLayout::overlap(box, button)) return false;
        }
    }
    return true;
}

// The distance from a map point to the nearest screen edge, negative when the point is off the
// screen. On a 1024 by 768 screen, a point shown at (200, 700) gives 68, its distance to the top.
float BQMapScene::getInsetOnScreen(const engine::Vec2& point) const
{
    const engine::Rect screen = getScreenRect();
    const engine::Vec2 at = _map->convertToWorldSpace(point);
    return std::min(std::min(at.x - screen.getMinX(), screen.getMaxX() - at.x),
                    std::min(at.y - screen.getMinY(), screen.getMaxY() - at.y));
}

// Tries nearby views until no flag is cut or covered, and leaves the view at the first that fits.
// A point 300 points in must stay at least 100 in, while one only 40 in must stay at least 40, so
// the subject of the view is not pushed off the screen.
void BQMapScene::keepFlagsClearOfInterface(const engine::Vec2& point)
{
    if (_flagsLayer == nullptr || areFlagsClearOfInterface()) return;
    // The point centred on stays as far in as it was, up to kFocusMargin.
    const float inset = std::min(getInsetOnScreen(point), kFocusMargin);
    // The nearest shifts first, on a grid of kShiftStep points.
    static const std::vector<engine::Vec2> shifts = [] {
        // Built once and reused by later calls. The zero shift is left out because the present
        // view has already failed, and steps outside the circle of radius 40 are dropped.
        std::vector<engine::Vec2> found;
        for (int dy = -kShiftSteps; dy <= kShiftSteps; ++dy) {
            for (int dx = -kShiftSteps; dx <= kShiftSteps; ++dx) {
                if ((dx != 0 || dy != 0) && dx * dx + dy * dy <= kShiftSteps * kShiftSteps) {
                    found.emplace_back(static_cast<float>(dx) * kShiftStep, static_cast<float>(dy) * kShiftStep);
                }
            }
        }
        // Squared lengths are enough for ordering. Being stable, the sort keeps equally long
        // shifts in the order they were built, so the same situation always tries the same views.
        std::stable_sort(found.begin(), found.end(), [](const engine::Vec2& a, const engine::Vec2& b) {
            return a.x * a.x + a.y * a.y < b.x * b.x + b.y * b.y;
        });
        return found;
    }();
    const engine::Vec2 start = _panZoom->getPosition();
    for (const engine::Vec2& shift : shifts) {
        // Each trial starts from the original place, so shifts do not add up. Clamping may cut a
        // shift short, which is why the inset is measured again after the move and not worked out
        // from the shift.
        _panZoom->setPositionClamped(start + shift);
        if (getInsetOnScreen(point) >= inset && areFlagsClearOfInterface()) return;
    }
    // No shift fitted: undo the last trial and keep the view that was asked for.
    _panZoom->setPositionClamped(start);
    engine::log("BQMapScene: no view near the map point (%.0f, %.0f) keeps every flag clear of the buttons", point.x,
                point.y);
}

// The names are keys in "zoom_areas". Each test gives the last level of a region, so the order
// matters: level 17 fails "level <= 16" and falls to "sapos". Everything from 29 up is "dinos",
// and 0 or less is "tower".
const char* BQMapScene::getZoomRegion(int level)
{
    if (level <= 0) return "tower";
    if (level <= 6) return "dwarves";
    if (level <= 11) return "barbarians";
    if (level <= 16) return "zidadez";
    if (level <= 19) return "sapos";
    if (level <= 22) return "hielo";
    if (level <= 25) return "chino";
    if (level <= 28) return "halloween";
    return "dinos";
}

// The zoom is one value shared by all regions, stored beside them under "zoom". Both entries are
// checked before anything moves, so false means that the view is unchanged.
bool BQMapScene::centerMapOnRegion(int level)
{
    const char* region = getZoomRegion(level);
    const engine::Value& area = BQUtils::getValue(_zoomAreas, region);
    const engine::Value& zoom = BQUtils::getValue(_zoomAreas, "zoom");
    if (area.getType() != engine::Value::Type::MAP || zoom.getType() == engine::Value::Type::NONE) {
        engine::log("ERROR: BQMapScene: \"zoom_areas\" lacks the region \"%s\" or the \"zoom\"; the view stays "
                    "where it is",
                    region);
        return false;
    }
    const engine::ValueMap& point = area.asValueMap();
    centerMapOn(engine::Vec2(BQUtils::getValue(point, "x").asFloat(), BQUtils::getValue(point, "y").asFloat()),
                zoom.asFloat());
    return true;
}

// Gives the place in map picture coordinates. The output is written only on success, so after
// false the caller's point still holds its old value.
bool BQMapScene::getFlagPosition(int level, engine::Vec2& point) const
{
    const engine::ValueMap flag = BQGameCampaign::getInstance()->getLevelFlagConfig(level);
    const engine::Value& position = BQUtils::getValue(flag, "position");
    if (position.getType() != engine::Value::Type::MAP) {
        engine::log("ERROR: BQMapScene: level %d's flag has no \"position\"", level);
        return false;
    }
    point = engine::Vec2(BQUtils::getValue(position.asValueMap(), "x").asFloat(),
                         BQUtils::getValue(position.asValueMap(), "y").asFloat());
    return true;
}

engine::Vec2 BQMapScene::getFlagPositionOrMiddle(int level) const
{
    engine::Vec2 point;
    if (getFlagPosition(level, point)) return point;
    engine::log("BQMapScene: the view centres on the map's middle instead");
    // Half of the picture's size, (1000.5, 818.5), counted from its lower left corner like the
    // flags' positions.
    return engine::Vec2(kMapWidth / 2.0f, kMapHeight / 2.0f);
}

// Null when no child of the map has the name, and also when the one that has it is not a
// BQGameObject.
BQGameObject* BQMapScene::getMapObjectByName(const std::string& name) const
{
    return dynamic_cast<BQGameObject*>(_map->getChildByName(name));
}

// Does nothing before triggerMapStart has made the flags layer.
void BQMapScene::addFlagForLevel(int level)
{
    if (_flagsLayer != nullptr) _flagsLayer->addFlag(BQGameCampaign::getInstance()->getLevelFlagConfig(level));
}

void BQMapScene::unlockMapRoad(int roadIndex, int level)
{
    if (_flagsLayer != nullptr) _flagsLayer->unlockMapRoad(roadIndex, level);
}

// At most one cover exists at a time: a second call while one is up does nothing.
void BQMapScene::addTouchCover()
{
    if (_touchCover != nullptr) return;
    _touchCover = SWCoverLayer::create(nullptr);
    if (_touchCover == nullptr) return;
    _touchCover->setPosition(engine::Vec2(0.0f, 0.0f));
    _touchCover->setAnchorPoint(engine::Vec2(0.0f, 0.0f));
    // Fully transparent, so the cover does not dim the map.
    _touchCover->setOpacity(0);
    // The same order as the interface, but added later, which places it above the buttons.
    addChild(_touchCover, 1);
}

// Runs on the scene and not on the map layer, which showAlert pauses, so the countdown goes on
// under an alert.
void BQMapScene::enableTouchWithDelay(float seconds)
{
    runAction(BQUtils::delayedCallback(
        [this] {
            // Tested when the delay ends, not when it starts: showAlert or an earlier delayed call
            // may have removed the cover in between.
            if (_touchCover == nullptr) return;
            _touchCover->removeFromParentAndCleanup(true);
            _touchCover = nullptr;
        },
        seconds));
}

BQUIMapHUD* BQMapScene::getHud() const
{
    return _uiLayer->getHud();
}

void BQMapScene::showMapInterface()
{
    _uiLayer->showButtons();
    _uiLayer->showHud();
}

void BQMapScene::hideMapInterface()
{
    _uiLayer->hideButtons();
    _uiLayer->hideHud();
}

void BQMapScene::refreshHudStars()
{
    _uiLayer->refreshHudStars();
}

void BQMapScene::hideUpgradesButtonAlert()
{
    _uiLayer->hideUpgradesAlert();
}

void BQMapScene::hideHeroButtonAlert()
{
    _uiLayer->hideHeroesAlert();
}

// Creation is checked before anything else changes, so a failed briefing leaves the interface in
// place. On success it becomes the current menu, which lets the back key close it.
void BQMapScene::openStageBriefing(int level)
{
    BQUIMapStageBriefing* briefing = BQUIMapStageBriefing::create(level);
    if (briefing == nullptr) {
        engine::log("ERROR: BQMapScene: no briefing for level %d", level);
        return;
    }
    setCurrentMenu(briefing);
    addChildToUILayer(briefing, kBriefingZ);
    setMenuOpen(true);
    hideMapInterface();
}

void BQMapScene::askForUserRating()
{
    BQGameSave* save = BQGameSave::getInstance();
    // Cleared before asking, so this request is used up whatever the player answers.
    save->setAskForRatingPending(false);
    if (!BQUtils::isOSOlderThan10_3()) {
        BQUtils::requestStoreReview();
        // No answer comes back here from the request, so the next one is scheduled regardless.
        save->scheduleAskForRating();
        return;
    }
    BQGameConfirm* confirm = BQGameConfirm::create(
        this, "ASK_FOR_USER_RATING", kRatingDialogFontSize,
        [] {
            // Agreeing is recorded and saved at once. The later answer only schedules another
            // request.
            BQUtils::requestStoreReview();
            BQGameSave::getInstance()->setHasRatedGame(true);
            BQGameSave::getInstance()->save();
        },
        [] { BQGameSave::getInstance()->scheduleAskForRating(); }, "INGAME_OPTIONS_YES", "LATER");
    if (confirm != nullptr) _uiLayer->addChild(confirm);
}

// Starts the map once its transition is over. It goes one of three ways: a level result to play,
// levels waiting to be played, or neither, which includes the very first visit. Each way picks the
// view, and outside the first visit each leads to the interface and touch coming back, either from
// here or from the flags' animations.
void BQMapScene::triggerMapStart()
{
    // Comes first, so that the player cannot touch flags or buttons while the start is being
    // arranged.
    addTouchCover();
    _uiLayer->hideButtonsInstantly();
    _uiLayer->hideHudInstantly();
    _flagsLayer = BQMapFlagsLayer::create();
    if (_flagsLayer == nullptr) return;
    // The map is running: the layer's entry, with the integrity check and every flag, runs in this call.
    _map->addChild(_flagsLayer, kFlagsZ);
    BQGameCampaign* campaign = BQGameCampaign::getInstance();
    // Read after the flags layer has entered, because its check and the new flags can change
    // statuses. A result of -1 means there is nothing to play.
    const int result = campaign->getLevelToAnimate();
    const std::vector<int> pending = campaign->getPendingLevels();
    // A completed level 0 ends the first play before the branches below test for it.
    if (campaign->isLevelCompleted(0)) campaign->setFirstPlay(false);
    if (result != -1 && !campaign->isFirstPlay()) {
        // From the title the clouds cover the map; the flags' animations give touch back either way.
        if (_loadClouds) return;
        engine::Vec2 point = getFlagPositionOrMiddle(result);
        engine::Vec2 next;
        // When a first win opens the next level, the view goes midway between the two flags: (600,
        // 400) and (700, 500) give (650, 450). The empty test comes before getFlagPosition, which
        // would log an error for a level that has no settings.
        if (campaign->getLevelStatus(result) == BQGameCampaign::kFirstWin &&
            !campaign->getLevelFlagConfig(result + 1).empty() && getFlagPosition(result + 1, next)) {
            point = (point + next) * 0.5f;
        }
        centerMapOn(point, 1.0f);
        return;
    }
    if (!pending.empty() && !campaign->isFirstPlay()) {
        // The view goes to the next level the player can play: a dummy flag (the levels to come) only when no
        // real level waits.
        const auto playable = std::find_if(pending.begin(), pending.end(),
                                           [campaign](int level) { return !campaign->isDummyLevel(level); });
        // A real level is preferred even when a dummy stands before it in the list. The list is
        // not empty here, so front is valid.
        const int next = playable != pending.end() ? *playable : pending.front();
        // Only the levels to come wait: their region may hold no flag of the player's yet, so the view goes to the
        // dummy's own flag, or to the last level won when the dummy has no place.
        engine::Vec2 waiting;
        const bool onlyDummies = playable == pending.end();
        if (onlyDummies) {
            // Looked up directly, because getFlagPositionOrMiddle would answer a missing place
            // with the map's middle. The last completed level is used instead, raised to 0 if it
            // is negative.
            const bool placed =
                BQUtils::getValue(campaign->getLevelFlagConfig(next), "position").getType() == engine::Value::Type::MAP;
            waiting = getFlagPositionOrMiddle(placed ? next : std::max(campaign->getLastCompletedLevel(), 0));
        }
        if (_loadClouds) {
            if (onlyDummies) {
                centerMapOn(waiting, 1.0f);
            } else {
                // Under the clouds the view takes in the level's whole region. Without them,
                // below, it goes to the level's own flag.
                centerMapOnRegion(next);
            }
            // After 1 second the interface comes in and the half-second countdown starts, so touch
            // returns at about 1.5 seconds. Both callbacks run in turn after the one delay.
            runAction(engine::Sequence::create(
                engine::DelayTime::create(1.0f), engine::CallFunc::create([this] { enableTouchWithDelay(0.5f); }),
                engine::CallFunc::create([this] { showMapInterface(); }), nullptr));
        } else {
            centerMapOn(onlyDummies ? waiting : getFlagPositionOrMiddle(next), 1.0f);
            showMapInterface();
            enableTouchWithDelay(0.5f);
        }
        return;
    }
    engine::Vec2 point = getFlagPositionOrMiddle(0);
    engine::Vec2 second;
    // With a win to play on the first visit, the view sits midway between flag 0 and flag 1, so
    // both the win and the level it opens are near the middle.
    if (result != -1 && getFlagPosition(1, second)) point = (point + second) * 0.5f;
    centerMapOn(point, 1.0f);
    if (campaign->isFirstPlay()) {
        // Cleared now, so the next visit takes one of the ordinary ways above.
        campaign->setFirstPlay(false);
        // The hand points at the first flag, or at the next one once the first's win has played.
        const int target = result != -1 ? 1 : 0;
        // The hand waits 1.65 seconds for a plain start and 10 seconds more when the first level's
        // win plays before it.
        runAction(BQUtils::delayedCallback([this, target] { showStartHand(target); }, result != -1 ? 11.65f : 1.65f));
        return;
    }
    // Reached when it is not the first play, no result is to be shown and no level waits.
    enableTouchWithDelay(0.5f);
    if (_loadClouds) {
        runAction(BQUtils::delayedCallback([this] { showMapInterface(); }, 1.0f));
    } else {
        showMapInterface();
    }
}

// The mark is set straight away and not in the queued function, so that onEnterTransitionDidFinish
// can see it before the notice itself is up.
void BQMapScene::addCloudAlert()
{
    _cloudAlertComing = true;
    // The cloud bridge may call from its own thread: the notice is shown on the main loop.
    retain();
    // The retain above keeps the scene alive until this function has run, and the release at its
    // end balances it. The two must stay paired.
    engine::Director::getInstance()->getScheduler()->performFunctionInMainThread([this] {
        showAlert(BQUIMapCloudLoad::create());
        release();
    });
}

void BQMapScene::addVersionAlert()
{
    // Asked from outside the frame (the cloud merge): shown on the main loop, once.
    retain();
    engine::Director::getInstance()->getScheduler()->performFunctionInMainThread([this] {
        // Looked up inside the queued function: two requests made before the first has run would
        // both pass a test made outside it.
        if (_uiLayer->getChildByName(kVersionAlertName) == nullptr) {
            if (BQUIVersionAlert* alert = BQUIVersionAlert::create()) {
                alert->setName(kVersionAlertName);
                showAlert(alert);
            }
        }
        release();
    });
}

// Stops the map and clears the interface for a notice. A null alert returns before anything is
// changed, so a failed creation does not leave the map paused.
void BQMapScene::showAlert(engine::Node* alert)
{
    if (alert == nullptr) return;
    _map->pause();
    // The alert is modal: the start's touch cover, which the paused map would never lift, gives way to it.
    if (_touchCover != nullptr) {
        _touchCover->removeFromParentAndCleanup(true);
        _touchCover = nullptr;
    }
    setMenuOpen(true);
    _uiLayer->hideButtonsInstantly();
    _uiLayer->hideHudInstantly();
    _uiLayer->addChild(alert, 0);
}

// Marks a level's flag with a moving hand and a pulsing circle. Without a place for the flag
// neither is made. The two are independent, so either can be missing and the other still shows.
void BQMapScene::showStartHand(int level)
{
    engine::Vec2 point;
    if (!getFlagPosition(level, point)) {
        engine::log("BQMapScene: no start hand for level %d", level);
        return;
    }
    _hand = BQGameObject::create();
    if (_hand != nullptr) {
        _hand->loadAnimations("mapFlag_hand_animations.plist");
        _hand->setPosition(point + engine::Vec2(0.0f, 100.0f));
        _hand->setOpacity(0);
        // Gives the hand its first picture while it is still invisible, so the fade shows a still
        // hand, and the looping starts only when the 0.3 seconds are over.
        _hand->setAnimationFrame("run", 0);
        _map->addChild(_hand);
        auto* loop = engine::CallFunc::create([this] {
            engine::ActionInterval* run = _hand->createAnimate("run");
            if (run != nullptr) _hand->runAction(engine::RepeatForever::create(run));
        });
        _hand->runAction(engine::Sequence::createWithTwoActions(engine::FadeIn::create(0.3f), loop));
    }
    _startCircle = engine::Sprite::createWithSpriteFrameName("map_starthere_circle.png");
    if (_startCircle != nullptr) {
        _startCircle->setPosition(point);
        _map->addChild(_startCircle);
        // Grows to 1.09 and back, 0.33 seconds each way, so one beat lasts 0.66 seconds.
        _startCircle->runAction(engine::RepeatForever::create(engine::Sequence::createWithTwoActions(
            engine::ScaleTo::create(0.33f, 1.09f), engine::ScaleTo::create(0.33f, 1.0f))));
    }
}

// Every condition is worked out again each time a map scene is made, and each one that holds is
// passed to earn, including those that held on earlier visits.
void BQMapScene::checkCampaignAchievements()
{
    BQGameCampaign* campaign = BQGameCampaign::getInstance();
    BQGameHeroes* heroes = BQGameHeroes::getInstance();
    // Each pair is a condition and the number handed to earn. The conditions do not exclude one
    // another, so several can hold in the same pass.
    const std::pair<bool, int> hits[] = {
        {campaign->isLevelCompleted(1), 25},
        {campaign->isLevelCompleted(6), 36},
        {campaign->isLevelCompleted(11), 45},
        {campaign->isLevelCompleted(16), 54},
        {campaign->isLevelCompleted(31), 74},
        {campaign->areLevelsCompleted(1, 6, true), 35},
        {campaign->areLevelsCompleted(2, 11, true), 44},
        {campaign->areLevelsCompleted(12, 16, true), 53},
        {campaign->areLevelsHeroicCompleted(1, 16), 11},
        {campaign->areLevelsIronCompleted(1, 16), 12},
        {heroes->getLevel(2) >= 10, 2},
        {heroes->getLevel(1) >= 10, 1},
        {heroes->getLevel(0) >= 10, 0},
    };
    // Earned before this map was made (a level won, a hero grown): caught up without banners.
    for (const auto& [hit, index] : hits) {
        if (hit) BQGameAchievements::getInstance()->earn(index, false);
    }
}

// Picks between a notice and the normal start. A version notice comes before a cloud notice, and
// either one returns early, without music, cloud request or flags.
void BQMapScene::onEnterTransitionDidFinish()
{
    BQScene::onEnterTransitionDidFinish();
    if (showVersionAlertOnEnter) {
        // Both requests are dropped here, so the cloud notice does not turn up on a later entry
        // after the version notice has been shown.
        showVersionAlertOnEnter = false;
        showCloudLoadOnEnter = false;
        addVersionAlert();
        return;
    }
    if (showCloudLoadOnEnter) {
        showCloudLoadOnEnter = false;
        addCloudAlert();
        return;
    }
    // Back from a heroic or iron level: the player's own towers and tower levels return.
    BQGameProgress* progress = BQGameProgress::getInstance();
    // The mode goes back to 0 last, after both restores, so the next entry finds nothing to undo.
    if (progress->getGameMode() != 0) {
        progress->restoreTowerLevels();
        BQTowerMetagameData::getInstance()->restoreSelection();
        progress->setGameMode(0);
    }
    // Asked before the start, so that an answer given during this call has already set
    // _cloudAlertComing when it is tested below. An answer that comes later finds the map started,
    // and showAlert then pauses it and lifts the touch cover.
    BQGameSave::getInstance()->requestCloudLoad();
    BQGameSoundEngine::getInstance()->playSound("map_scene_music");
    // An adopted cloud copy shows its notice, whose OK reloads the game: the flags would otherwise play the
    // copy's results (and deal its rewards) under it. Any other visit builds the flags and gives the map its
    // interface, whatever the statuses.
    if (!_cloudAlertComing) triggerMapStart();
    // Every badge of the interface recomputes itself.
    engine::EventDispatcher* events = getEventDispatcher();
    // Sent whether or not the flags were started, and after them, so the badges count what the
    // integrity check changed.
    for (const char* event : {"on_hero_skill_points_change", "on_upgrade_points_change", "refresh_upgrade_points_alert",
                              "on_gems_change", "refresh_shop_alert"}) {
        events->dispatchCustomEvent(event);
    }
}
