/*
 * Runs one path's flag through its life: built hidden, filled with the coming enemies, shown with
 * a countdown, tapped, and faded out. setWaveData stores the enemies and the path, which the
 * tooltip, the flying mark and the path arrows draw on afterwards, so it belongs before show. A
 * first tap selects the flag and a second goes through callWave to the scene, while the end of the
 * countdown only dismisses the flag. _active gates both taps and the off-screen alert, so clearing
 * it shuts the flag off at once although its fade still plays. Tooltip and alert sit in the
 * interface layer instead of under the flag, hence the retained pointers and the conversions
 * between spaces.
 */
#include "game/gameplay/BQWaveFlag.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/EventListenerTouch.h"
#include "engine/foundation/Touch.h"
#include "engine/platform/GLView.h"
#include "engine/scene/ActionEase.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/ActionProgressTimer.h"
#include "engine/scene/ProgressTimer.h"
#include "engine/scene/Sprite.h"
#include "game/app/BQGameSettings.h"
#include "game/app/BQGameSoundEngine.h"
#include "game/app/BQLocalization.h"
#include "game/app/BQUtils.h"
#include "game/gameplay/BQCreateBasicInstance.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQLayerEntities.h"
#include "game/gui/BQGameTutorial.h"
#include "game/gui/BQLayerGUI.h"
#include "game/gui/BQUITooltip.h"
#include "game/progress/BQGameProgress.h"

#include <algorithm>
#include <cmath>

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

constexpr int kIronMode = 2;
constexpr float kDegreesPerRadian = 57.29578f;
constexpr float kTooltipWidth = 215.0f;
constexpr float kTooltipShiftX = 145.0f;
constexpr float kTooltipShiftY = 82.0f;

// A sprite of the frame; a missing frame leaves it empty (the cache logs it) rather than failing the flag.
engine::Sprite* frameSprite(const std::string& frame)
{
    // The sprite itself is null only when it could not be created, which is what init tests for.
    engine::Sprite* sprite = engine::Sprite::create();
    if (sprite != nullptr) sprite->setSpriteFrame(frame);
    return sprite;
}

BQGameObject* frameObject(const std::string& frame)
{
    BQGameObject* object = BQGameObject::create();
    if (object != nullptr) object->setSpriteFrame(frame);
    return object;
}

// Null when no gameplay scene is there, so each caller tests the result before using it.
BQLayerEntities* levelEntities()
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    return scene != nullptr ? scene->getEntitiesLayer() : nullptr;
}

// The change starts fast and slows towards its end; dismiss uses it for growing and fading alike.
engine::ActionInterval* easedOut(engine::ActionInterval* action)
{
    return engine::EaseOut::create(action, 2.0f);
}

} // namespace

BQWaveFlag* BQWaveFlag::create()
{
    // Construction and init are separate steps, so a flag whose init fails half-way is deleted
    // here; the destructor copes with the pointers that are still null. A finished flag is
    // autoreleased, so the caller has to retain it or add it to a parent to keep it.
    auto* flag = new (std::nothrow) BQWaveFlag();
    if (flag == nullptr) return nullptr;
    if (!flag->init()) {
        delete flag;
        return nullptr;
    }
    flag->autorelease();
    return flag;
}

BQWaveFlag::BQWaveFlag()
{
    _joinsLateUpdate = true;
}

BQWaveFlag::~BQWaveFlag()
{
    // Both live in the interface layer, which outlives no flag it does not hold.
    if (_alert != nullptr && _alert->getParent() != nullptr) _alert->removeFromParentAndCleanup(true);
    // Gives up the reference taken by setAlert. The alert's arrow needs no release of its own,
    // being a child that the alert holds. Called from a destructor, this runs this class's
    // setAlert even if a subclass overrides it.
    setAlert(nullptr);
    if (_tooltip != nullptr) {
        if (_tooltip->getParent() != nullptr) _tooltip->removeFromParentAndCleanup(true);
        _tooltip->release();
    }
    if (_preparedTooltip != nullptr) _preparedTooltip->release();
}

bool BQWaveFlag::init()
{
    if (!BQGameObject::initEmpty()) return false;
    // Screens of more than 7 inches get the tooltip at nine tenths of its size; updateTooltip
    // applies the factor.
    _tooltipScale = BQUtils::getScreenDiagonalInches() > 7.0f ? 0.9f : 1.0f;
    setSpriteFrame("waveFlag_0001.png");
    _active = false;
    _animationKind = kSpriteAnimations;
    setVisible(false);

    _directionArrow = frameSprite("waveFlag_0004.png");
    _flyingMark = frameSprite("waveFlag_0002.png");
    engine::Sprite* ringSprite = frameSprite("waveFlag_0003.png");
    _ring = ringSprite != nullptr ? engine::ProgressTimer::create(ringSprite) : nullptr;
    _glow = frameSprite("waveFlag_glow.png");
    // Tested together before the first use, since everything below dereferences these four.
    if (_directionArrow == nullptr || _flyingMark == nullptr || _ring == nullptr || _glow == nullptr) return false;

    // An anchor of -1 lies one sprite width to the left of the image, so the arrow stands away
    // from its position and swings round it when setup turns it. An arrow 20 wide at x 25 covers
    // 45 to 65 while unrotated.
    _directionArrow->setAnchorPoint(Vec2(-1.0f, 0.5f));
    _directionArrow->setPosition(Vec2(25.0f, 25.0f));
    addChild(_directionArrow);
    _flyingMark->setAnchorPoint(Vec2(0.0f, 0.0f));
    _flyingMark->setVisible(false);
    addChild(_flyingMark);
    _ring->setType(engine::ProgressTimer::Type::RADIAL);
    _ring->setPercentage(100.0f);
    _ring->setAnchorPoint(Vec2(0.0f, 0.0f));
    // The negative order draws the ring behind the flag's own image; the glow below is placed the
    // same way.
    addChild(_ring, -1);
    runPulse();

    _touchListener = engine::EventListenerTouchOneByOne::create();
    // A touch that onTouchBegan accepts goes no further, so a tap on the flag does not also reach
    // what lies under it.
    _touchListener->setSwallowTouches(true);
    _touchListener->onTouchBegan = [this](engine::Touch* touch, engine::Event* event) {
        return onTouchBegan(touch, event);
    };
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(_touchListener, this);

    // The size comes from the frame set at the top of init, so that frame has to be in place
    // before the glow is centred.
    const engine::Size& size = getContentSize();
    _glow->setPosition(Vec2(size.width * 0.5f, size.height * 0.5f));
    addChild(_glow, -1);
    _glow->setVisible(false);

    BQGameObject* alert = frameObject("wavealert.png");
    BQGameObject* alertArrow = frameObject("wavealert_arrow.png");
    if (alert == nullptr || alertArrow == nullptr) return false;
    // The alert has no parent while the flag is on the screen, so the reference taken here is what
    // keeps it alive between its appearances.
    setAlert(alert);
    setAlertArrow(alertArrow);
    const engine::Size& alertSize = alert->getContentSize();
    alertArrow->setPosition(Vec2(alertSize.width * 0.5f, alertSize.height * 0.5f));
    alert->addChild(alertArrow);
    return true;
}

void BQWaveFlag::setAlert(BQGameObject* alert)
{
    // Retaining first matters when the alert passed in is the one already held: released first, it
    // could be destroyed before it is stored again.
    if (alert != nullptr) alert->retain();
    if (_alert != nullptr) _alert->release();
    _alert = alert;
}

void BQWaveFlag::setup(const engine::ValueVector& hiddenWaves, const Vec2& position, const Vec2& directionPoint)
{
    // The waves are added to those already stored, so a second setup would keep the earlier ones
    // too.
    for (const Value& wave : hiddenWaves) _hiddenWaves.push_back(wave.asInt());
    setPosition(position);
    // A direction point straight above the flag gives atan2 a quarter turn, so the rotation is -90
    // and the arrow swings counter-clockwise from the right side to the top.
    const Vec2 towards = directionPoint - position;
    // Positive angles turn the node clockwise.
    _directionArrow->setRotation(-kDegreesPerRadian * std::atan2(towards.y, towards.x));
}

void BQWaveFlag::setWaveData(const std::map<std::string, int>& enemies, int pathIndex)
{
    _enemies = enemies;
    _pathIndex = pathIndex;
    // Reads _enemies, so it has to follow the assignment above.
    updateTooltip();
    if (BQLayerEntities* entities = levelEntities()) entities->createPathArrows(pathIndex);
}

void BQWaveFlag::show(float duration)
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    // The flag announces the wave after the current one, and hidden waves count from 1: with
    // current number 2, a hidden list holding 3 leaves the flag as it was. Without a scene the
    // number is taken as 0 and wave 1 is looked up.
    const int announced = (scene != nullptr ? scene->getCurrentWaveNumber() : 0) + 1;
    if (std::find(_hiddenWaves.begin(), _hiddenWaves.end(), announced) != _hiddenWaves.end()) return;

    // Ends whatever an earlier showing left behind. A dismissal lasts 0.3 seconds, and its
    // remaining fade and Hide would otherwise make a flag shown again within that time disappear;
    // an old countdown would dismiss it early.
    _ring->stopAllActions();
    stopAllActions();
    // The low end of the pulse, replacing the 1.3 a dismissal grows to.
    setScale(0.9f);
    // A dismissal faded the flag out: it comes back whole.
    setOpacity(255);
    _active = true;
    setVisible(true);
    runPulse();
    _flyingMark->setVisible(hasFlyingEnemies());
    if (duration == 0.0f) {
        _ring->setPercentage(100.0f);
    } else {
        // The countdown runs on the ring and not on the flag, so stopping the flag's actions does
        // not end it. At 100 percent it only dismisses the flag; BQWaveManager measures the same
        // duration itself and asks the scene for the wave.
        _ring->runAction(engine::Sequence::create(engine::ProgressFromTo::create(duration, 0.0f, 100.0f),
                                                  engine::CallFunc::create([this] { dismiss(); }), nullptr));
    }
    // Reset apart from the flag's opacity because dismiss fades the ring with an action of its
    // own.
    _ring->setOpacity(255);
    BQGameSoundEngine::getInstance()->playSound("next_wave_ready_sound");
}

bool BQWaveFlag::hasFlyingEnemies() const
{
    // An enemy whose key has no settings map counts as not flying.
    const ValueMap& units = BQGameSettings::getInstance()->unitsSettings;
    for (const auto& entry : _enemies) {
        const Value& unit = BQUtils::getValue(units, entry.first);
        if (unit.getType() == Value::Type::MAP && BQUtils::getValue(unit.asValueMap(), "flying").asBool()) return true;
    }
    return false;
}

bool BQWaveFlag::onTouchBegan(engine::Touch* touch, engine::Event* event)
{
    // A dismissed flag is still visible while it fades, so _active is tested as well; returning
    // false leaves the touch to others.
    if (!_active || !isVisible() || !isTouchInside(touch, event, false, false, 0.0f)) return false;
    if (_flagSelected) {
        // Handed on in the parent's space, the same one the flag's position is given in.
        const Vec2 location = getParent() != nullptr ? getParent()->convertToNodeSpace(touch->getLocation())
                                                     : touch->getLocation();
        callWave(location);
        return true;
    }
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    // Comes before anything is selected: a deselect reaching this flag later would clear
    // _flagSelected and hide the tooltip and arrows again.
    if (scene != nullptr) scene->deselectAll();
    _flagSelected = true;
    if (_tooltip != nullptr) {
        // Worked out afresh at each selection, since the flag's place in the interface layer
        // depends on where its parent stands at that moment.
        _tooltip->setPosition(getTooltipPosition());
        _tooltip->placeArrowTowards(getPositionInInterface(), 0.0f);
        _tooltip->show(true);
    }
    BQLayerEntities* entities = levelEntities();
    // The index is -1 until setWaveData has run, and then there is no path to show.
    if (_pathIndex >= 0 && entities != nullptr) entities->showPathArrows(_pathIndex);
    BQGameSoundEngine::getInstance()->playSound("quickmenu_selection");
    setGlowVisible(true);
    return true;
}

void BQWaveFlag::callWave(const Vec2& feedbackPosition)
{
    // The calls below dismiss this flag and may drop the last reference the level held.
    retain();
    if (BQGameplayScene* scene = BQUtils::getGameplayScene()) {
        // Asked for before the wave starts, because BQWaveManager::launchWave zeroes the elapsed
        // countdown and the early moment could not be measured afterwards.
        const int reward = scene->rewardEarlyCall();
        scene->startNextWave();
        scene->resetWaveFlagTimers();
        if (reward >= 1) {
            // A local copy, so writing the number does not change the shared settings. A reward of
            // 0 shows nothing.
            ValueMap feedback = BQGameSettings::getInstance()->getCommonSettings("wave_gold_feedback", 1);
            feedback["number"] = Value(BQUtils::toString(reward));
            scene->addCommonObject(feedback, feedbackPosition);
        }
    }
    BQGameTutorial::getInstance()->onWaveFlagCalled();
    if (_glow->isVisible()) setGlowVisible(false);
    // May destroy the flag, so no member may be touched after this line.
    release();
}

void BQWaveFlag::dismiss()
{
    // Cleared first, so that taps are refused and the next lateUpdate takes the alert away while
    // the fade is still playing.
    _active = false;
    deselect();
    // The endless pulse would otherwise go on setting the scale against the growth started next.
    stopAllActions();
    runAction(engine::Sequence::create(easedOut(engine::ScaleTo::create(0.3f, 1.3f)), engine::Hide::create(),
                                       nullptr));
    runAction(easedOut(engine::FadeOut::create(0.3f)));
    _ring->runAction(easedOut(engine::FadeOut::create(0.3f)));
}

void BQWaveFlag::deselect()
{
    // Also reached through dismiss for a flag that was never selected, so each step here has to be
    // harmless then.
    _flagSelected = false;
    if (_tooltip != nullptr) _tooltip->hide(false);
    BQLayerEntities* entities = levelEntities();
    if (_pathIndex >= 0 && entities != nullptr) entities->hidePathArrows();
    setGlowVisible(false);
}

void BQWaveFlag::setGlowVisible(bool visible)
{
    _glow->setVisible(visible);
    if (!visible) return;
    // A fade left from an earlier selection would compete with the new one, which starts from
    // opacity 0.
    _glow->stopAllActions();
    _glow->setOpacity(0);
    _glow->runAction(engine::FadeIn::create(0.2f));
}

void BQWaveFlag::runPulse()
{
    // One beat takes 0.8 seconds. Each call adds another endless action, so the flag's actions
    // have to be stopped before calling it again, as show does.
    runAction(engine::RepeatForever::create(engine::Sequence::create(
        engine::ScaleTo::create(0.4f, 1.1f), engine::ScaleTo::create(0.4f, 0.9f), nullptr)));
}

void BQWaveFlag::lateUpdate(float dt)
{
    BQGameObject::lateUpdate(dt);
    if (!_active) {
        if (_alert->getParent() != nullptr) _alert->removeFromParentAndCleanup(true);
        return;
    }
    engine::GLView* view = engine::Director::getInstance()->getOpenGLView();
    if (view == nullptr) return;
    const Vec2 screen = getParent() != nullptr ? getParent()->convertToWorldSpace(getPosition()) : getPosition();
    const engine::Size& design = view->getDesignResolutionSize();
    // Tests the flag's position and not its outline; a point exactly on the edge still counts as
    // on the screen.
    if (screen.x >= 0.0f && screen.x <= design.width && screen.y >= 0.0f && screen.y <= design.height) {
        if (_alert->getParent() != nullptr) _alert->removeFromParentAndCleanup(true);
        return;
    }
    if (_alert->getParent() == nullptr) {
        BQGameplayScene* scene = BQUtils::getGameplayScene();
        // Without an interface layer the alert stays off, and the next lateUpdate tries again.
        if (scene == nullptr || scene->getGUILayer() == nullptr) return;
        scene->addToGUI(_alert, -1);
        // Removal with cleanup ended the alert's earlier pulse, so it is started anew at each
        // appearance.
        _alert->stopAllActions();
        _alert->runAction(engine::RepeatForever::create(engine::Sequence::create(
            engine::ScaleTo::create(0.4f, 0.95f), engine::ScaleTo::create(0.4f, 1.05f), nullptr)));
    }
    // The nearest point inside the safe area. With that area starting at x 0, a flag at x -50 puts
    // the alert at 0; the difference is (-50, 0), atan2 gives half a turn, and the arrow is
    // rotated by -180.
    _alert->setPosition(BQUtils::clampInsideRect(screen, view->getSafeAreaRect()));
    const Vec2 towards = screen - _alert->getPosition();
    _alertArrow->setRotation(-kDegreesPerRadian * std::atan2(towards.y, towards.x));
}

ValueMap BQWaveFlag::buildTooltipTexts() const
{
    return buildTooltipTexts(_enemies);
}

ValueMap BQWaveFlag::buildTooltipTexts(const std::map<std::string, int>& enemies) const
{
    const Value& entry = BQUtils::getValue(BQGameSettings::getInstance()->tooltipSettings, "tooltip_wave");
    const ValueMap settings = entry.getType() == Value::Type::MAP ? entry.asValueMap() : ValueMap();
    // A missing or malformed section becomes an empty map. It is returned by value, so the list
    // can be written into main without touching the settings.
    const auto section = [&settings](const char* key) {
        const Value& value = BQUtils::getValue(settings, key);
        return value.getType() == Value::Type::MAP ? value.asValueMap() : ValueMap();
    };
    ValueMap main = section("main_text");
    const ValueMap& units = BQGameSettings::getInstance()->unitsSettings;
    const bool iron = BQGameProgress::getInstance()->getGameMode() == kIronMode;
    std::string list;
    // The map's order is the ascending key order.
    for (const auto& [key, count] : enemies) {
        // The raw key stands in as the name when the unit has no info map.
        std::string name = key;
        const Value& unit = BQUtils::getValue(units, key);
        if (unit.getType() == Value::Type::MAP && BQUtils::hasValue(unit.asValueMap(), "info")) {
            const Value& info = unit.asValueMap().at("info");
            if (info.getType() == Value::Type::MAP) name = BQUtils::getValue(info.asValueMap(), "display_name").asString();
        }
        list += BQLocalization::translate(name);
        // Three of a unit read as its name followed by " x 3"; in the iron mode the count is
        // withheld and the translated question mark takes its place.
        list += iron ? " " + BQLocalization::translate("WAVE_FLAG_QUESTION_MARK") + "\n"
                     : " x " + BQUtils::toString(count) + "\n";
    }
    main["text"] = Value(list);
    return ValueMap{{"title_text", Value(section("title_text"))},
                    {"main_text", Value(main)},
                    {"bottom_text", Value(section("bottom_text"))}};
}

Vec2 BQWaveFlag::getPositionInInterface() const
{
    // Goes through world space, because the flag's parent and the interface layer share no
    // coordinates; without that layer the world point itself is returned.
    const Vec2 world = getParent() != nullptr ? getParent()->convertToWorldSpace(getPosition()) : getPosition();
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    BQLayerGUI* gui = scene != nullptr ? scene->getGUILayer() : nullptr;
    return gui != nullptr ? gui->convertToNodeSpace(world) : world;
}

Vec2 BQWaveFlag::getTooltipPosition() const
{
    Vec2 position = getPositionInInterface();
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    BQLayerGUI* gui = scene != nullptr ? scene->getGUILayer() : nullptr;
    const engine::Rect box = gui != nullptr ? gui->getBoundingBox()
                                            : engine::Rect(Vec2(), engine::Director::getInstance()->getWinSize());
    // Each axis is shifted towards the middle on its own. In a box with its middle at (512, 384),
    // a flag at (900, 100) gives (755, 182).
    position.x += position.x > box.getMidX() ? -kTooltipShiftX : kTooltipShiftX;
    position.y += position.y > box.getMidY() ? -kTooltipShiftY : kTooltipShiftY;
    return position;
}

// The result is not retained here; prepareTooltip and updateTooltip each take a reference to what
// they keep.
BQUITooltip* BQWaveFlag::makeTooltip(const ValueMap& texts, const Vec2& position, const Vec2& arrowTarget) const
{
    return BQUITooltip::create(position, "waveflag_tooltip", engine::Size(kTooltipWidth, 0.0f), Vec2(0.5f, 0.5f),
                               texts, arrowTarget, BQUITooltip::kIntroPop, nullptr, 13.0f, 13.0f, 2.0f, 4.0f, false);
}

void BQWaveFlag::prepareTooltip(const std::map<std::string, int>& enemies)
{
    // Once the flag has its own tooltip there is nothing left to prepare.
    if (_tooltip != nullptr) return;
    // Both points are zero because this tooltip is never put on the screen.
    BQUITooltip* prepared = makeTooltip(buildTooltipTexts(enemies), Vec2(), Vec2());
    if (prepared != nullptr) prepared->retain();
    if (_preparedTooltip != nullptr) _preparedTooltip->release();
    _preparedTooltip = prepared;
}

void BQWaveFlag::updateTooltip()
{
    const ValueMap texts = buildTooltipTexts();
    if (_tooltip == nullptr) {
        _tooltip = makeTooltip(texts, getTooltipPosition(), getPositionInInterface());
        // The prepared tooltip is kept in this case, and the next call tries again.
        if (_tooltip == nullptr) return;
        _tooltip->retain();
        if (BQGameplayScene* scene = BQUtils::getGameplayScene()) scene->addToGUI(_tooltip, 0);
        // Its labels hold the fonts now.
        if (_preparedTooltip != nullptr) _preparedTooltip->release();
        _preparedTooltip = nullptr;
    } else {
        // Later waves change only the texts; the place is set again when the flag is selected.
        _tooltip->setTexts(engine::Size(kTooltipWidth, 0.0f), texts, 2.0f, 4.0f);
    }
    _tooltip->setScale(_tooltipScale);
}
