/*
 * Runs the hero's portrait button: it mirrors the hero's experience, level and health, covers
 * itself during a respawn and can be shut behind a door. Setup works out one resting position; the
 * portrait starts below it and slides between it and a lower hidden point, together with a
 * separate background node that is not its child. The hero is held as a plain pointer that is
 * emptied when the scene reports its removal, so the code checks it before use. A lock flag shared
 * by the door and touch code refuses touches until the door is opened.
 */
#include "game/gui/BQHeroPortrait.h"

#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/EventListenerTouch.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/ActionProgressTimer.h"
#include "engine/scene/ProgressTimer.h"
#include "engine/ui/Label.h"
#include "game/app/BQGameHeroes.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQSceneServices.h"
#include "game/gameplay/BQTouchTarget.h"
#include "game/gui/BQUISprites.h"
#include "game/map/BQUIUtils.h"

#include <new>

using engine::Vec2;

namespace {

const char* const kCaller = "BQHeroPortrait";
const char* const kDoorAnimations = "portraits_hero_doors_animations.plist";
constexpr int kLeftBottom = 5;
constexpr int kTopLevel = 10;
// The faded parts come back 0.433 s after unlocking: 0.2 s of waiting, then 0.233 s of fading.
constexpr float kFadeDelay = 0.2f;
constexpr float kFadeSeconds = 0.233f;

} // namespace

BQHeroPortrait* BQHeroPortrait::create(BQUnit* hero)
{
    auto* portrait = new (std::nothrow) BQHeroPortrait();
    if (portrait == nullptr) return nullptr;
    if (!portrait->init(hero)) {
        delete portrait;
        return nullptr;
    }
    portrait->autorelease();
    return portrait;
}

BQHeroPortrait::~BQHeroPortrait()
{
    // Balances the retain in createDoorBackground.
    if (_doorBackground != nullptr) _doorBackground->release();
}

bool BQHeroPortrait::init(BQUnit* hero)
{
    if (!BQGameObject::initEmpty()) return false;
    const bool notched = BQUtils::isIPhoneWithSafeArea();
    // The scale also shrinks the offset from the corner. On a screen over 7 inches with a
    // safe-area scale of 1 it is 0.9, so the offset (55, 53) becomes (49.5, 47.7).
    _scale = (BQUtils::getScreenDiagonalInches() > 7.0f ? 0.9f : 1.0f) * BQUtils::getIPhoneSafeAreaScale();
    _movingIn = false;
    _movingOut = false;
    const Vec2 offset = notched ? Vec2(47.0f, 27.0f) * _scale : Vec2(55.0f, 53.0f) * _scale;
    _shownPosition = BQUtils::getSafeAreaPosition(offset, kLeftBottom);
    // This shift to the left is applied after scaling, so it is 25 points whatever the scale.
    if (notched) _shownPosition.x -= 25.0f;

    // The portrait waits below its resting place until show() slides it up.
    setPosition(_shownPosition + Vec2(0.0f, -kStartDrop));
    BQUISprites::setFrame(this, "hero_frame_0001.png", kCaller);
    setScale(_scale);
    createDoorBackground();
    // Must be set before createNodes, which reads the face from the hero's settings, and before
    // the bar and level updates below.
    _hero = hero;
    // Registers for onTargetRemoved, which empties _hero; cleanup takes the registration back.
    if (BQSceneServices* scene = BQSceneServices::getRunning()) scene->addTargetListener(this);
    createNodes();
    createTouchListener();
    updateXpBar();
    updateLevel();
    // Setup ends unlocked, so lockHero has to be called after create to have an effect.
    _locked = false;
    return true;
}

void BQHeroPortrait::createDoorBackground()
{
    // The background goes into the scene's interface layer, not under the portrait, so it does not
    // follow the portrait by itself: it gets the same scale and start position here, and slideTo
    // moves it. The retain keeps the pointer valid for those slides even if the layer lets the
    // node go.
    _doorBackground = BQGameObject::create();
    if (_doorBackground == nullptr) return;
    _doorBackground->retain();
    BQUISprites::setFrame(_doorBackground, "hero_frame_0003.png", kCaller);
    _doorBackground->setScale(_scale);
    _doorBackground->setPosition(_shownPosition + Vec2(0.0f, -kStartDrop));
    if (BQGameplayScene* scene = BQUtils::getGameplayScene()) scene->addToGUI(_doorBackground, -1);
    if (BQUtils::isIPhoneWithSafeArea()) _doorBackground->setVisible(false);
}

void BQHeroPortrait::createNodes()
{
    // The frame name comes from the "background" entry of the hero's "portrait" settings; without
    // a hero it is empty. Each part made here is optional: one that is null is not added, and the
    // methods that use it later check for that.
    const std::string face =
        _hero != nullptr ? BQUtils::getValue(BQUtils::getValue(_hero->getSettings(), "portrait").asValueMap(),
                                             "background")
                               .asString()
                         : std::string();
    _background = BQUISprites::create(face, kCaller);
    if (_background != nullptr) {
        _background->setAnchorPoint(Vec2(0.0f, 0.0f));
        // A negative order draws the face behind the portrait's own frame.
        addChild(_background, -1);
    }
    _selectedFrame = BQUISprites::create("hero_frame_0002.png", kCaller);
    if (_selectedFrame != nullptr) {
        _selectedFrame->setAnchorPoint(Vec2(0.0f, 0.0f));
        _selectedFrame->setVisible(false);
        addChild(_selectedFrame, 0);
    }
    engine::Sprite* respawn = BQUISprites::create("hero_portrait_0001.png", kCaller);
    if (respawn != nullptr) _respawnProgress = engine::ProgressTimer::create(respawn);
    if (_respawnProgress != nullptr) {
        _respawnProgress->setType(engine::ProgressTimer::Type::BAR);
        // The bar keeps its full width and changes only in height, fixed at the bottom edge, so a
        // falling percentage lowers its top.
        _respawnProgress->setMidpoint(Vec2(0.5f, 0.0f));
        _respawnProgress->setBarChangeRate(Vec2(0.0f, 1.0f));
        _respawnProgress->setAnchorPoint(Vec2(0.0f, 0.0f));
        _respawnProgress->setVisible(false);
        addChild(_respawnProgress, 0);
    }
    _respawnCover = BQUISprites::create("hero_portrait_0001.png", kCaller);
    if (_respawnCover != nullptr) {
        _respawnCover->setAnchorPoint(Vec2(0.0f, 0.0f));
        _respawnCover->setVisible(false);
        addChild(_respawnCover, 0);
    }
    _healthBar = BQUISprites::create("hero_frame_bar_0001.png", kCaller);
    if (_healthBar != nullptr) {
        // Anchored at the left, so the horizontal scale set in updateHealthBar shortens the bar
        // from its right end. The experience bar below works the same way.
        _healthBar->setAnchorPoint(Vec2(0.0f, 0.0f));
        _healthBar->setPosition(Vec2(38.0f, 21.0f));
        addChild(_healthBar, 0);
    }
    _xpBar = BQUISprites::create("hero_frame_bar_0002.png", kCaller);
    if (_xpBar != nullptr) {
        _xpBar->setAnchorPoint(Vec2(0.0f, 0.0f));
        _xpBar->setPosition(Vec2(38.0f, 14.0f));
        addChild(_xpBar, 0);
    }
    _levelLabel = BQUIUtils::createAlignedLabel("1", "fonts/Comic_Book.ttf", 14.0f, engine::RGBByteColor(255, 255, 255),
                                                Vec2(25.0f, 20.0f), engine::Size::ZERO, Vec2(0.5f, 0.5f),
                                                engine::TextHAlignment::CENTER, engine::TextVAlignment::TOP);
    if (_levelLabel != nullptr) addChild(_levelLabel, 0);
    _door = BQGameObject::create();
    if (_door != nullptr) {
        _door->loadAnimations(kDoorAnimations);
        // The door rests on its first frame and stays hidden until lockHero shows it. Added last
        // among the parts of order 0, it is drawn over them.
        _door->setAnimationFrame("run", 0);
        _door->setAnchorPoint(Vec2(0.0f, 0.0f));
        _door->setVisible(false);
        addChild(_door, 0);
    }
}

void BQHeroPortrait::createTouchListener()
{
    auto* listener = engine::EventListenerTouchOneByOne::create();
    // A touch that onTouchBegan accepts goes no further, so what lies behind the portrait does not
    // react to the same tap. A refused one passes on.
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [this](engine::Touch* touch, engine::Event* event) { return onTouchBegan(touch, event); };
    listener->onTouchMoved = [this](engine::Touch* touch, engine::Event* event) { onTouchMoved(touch, event); };
    listener->onTouchEnded = [this](engine::Touch* touch, engine::Event* event) { onTouchEnded(touch, event); };
    listener->onTouchCancelled = [this](engine::Touch* touch, engine::Event* event) { onTouchEnded(touch, event); };
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, this);
}

void BQHeroPortrait::cleanup()
{
    BQGameObject::cleanup();
    if (BQSceneServices* scene = BQSceneServices::getFor(this)) scene->removeTargetListener(this);
}

void BQHeroPortrait::onTargetRemoved(BQGameObject* object)
{
    BQGameObject::onTargetRemoved(object);
    // Only the pointer is dropped; the bars and the label keep their last values, since the
    // updates return early without a hero.
    if (object != nullptr && object == _hero) _hero = nullptr;
}

// --- Slides ---

void BQHeroPortrait::slideTo(const Vec2& position, bool easeOut)
{
    engine::ActionInterval* move = easeOut ? BQUIUtils::moveToEaseOut(position, kSlideSeconds)
                                           : BQUIUtils::moveToEaseIn(position, kSlideSeconds);
    // Stopping the old slide also discards its closing callback. Otherwise, when hide() interrupts
    // show(), the end of the first slide would clear the flags while the second is still running.
    stopAllActions();
    runAction(engine::Sequence::create(move, engine::CallFunc::create([this] {
                                           _movingIn = false;
                                           _movingOut = false;
                                       }),
                                       nullptr));
    // An action drives a single node, so the background needs a move of its own with the same
    // target, time and easing to stay aligned.
    if (_doorBackground != nullptr) {
        _doorBackground->stopAllActions();
        _doorBackground->runAction(easeOut ? BQUIUtils::moveToEaseOut(position, kSlideSeconds)
                                           : BQUIUtils::moveToEaseIn(position, kSlideSeconds));
    }
}

void BQHeroPortrait::show()
{
    // Repeated calls during the slide are ignored, so it does not restart. A call during the
    // opposite slide turns the portrait round from where it is.
    if (_movingIn) return;
    _movingIn = true;
    _movingOut = false;
    slideTo(_shownPosition, true);
}

void BQHeroPortrait::hide()
{
    if (_movingOut) return;
    _movingIn = false;
    _movingOut = true;
    slideTo(_shownPosition + Vec2(0.0f, -kHiddenDrop), false);
}

// --- What the hero shows ---

void BQHeroPortrait::updateHealthBar()
{
    if (_hero == nullptr || _healthBar == nullptr) return;
    // A hero with 50 of 200 health points gets a scale of 0.25.
    _healthBar->setScaleX(BQUtils::getFillRatio(static_cast<float>(_hero->getHealth()),
                                                static_cast<float>(_hero->getMaxHealth())));
}

void BQHeroPortrait::updateXpBar()
{
    if (_hero == nullptr || !_hero->isHero() || _xpBar == nullptr) return;
    const int level = _hero->getLevel();
    // From the top level on there is no next threshold to measure against, so the bar is simply
    // full.
    if (level >= kTopLevel) {
        _xpBar->setScaleX(1.0f);
        return;
    }
    BQGameHeroes* heroes = BQGameHeroes::getInstance();
    const int levelXp = heroes->getLevelXp(level);
    const int nextXp = heroes->getNextLevelXp(level);
    // Measures progress within the current level, not total experience. If the level starts at 300
    // and the next at 500, a hero with 350 gives 50 of 200, a scale of 0.25.
    _xpBar->setScaleX(
        BQUtils::getFillRatio(static_cast<float>(_hero->getExperience() - levelXp), static_cast<float>(nextXp - levelXp)));
}

void BQHeroPortrait::updateLevel()
{
    if (_hero == nullptr || _levelLabel == nullptr) return;
    _levelLabel->setString(BQUtils::toString(_hero->getLevel()));
}

void BQHeroPortrait::showSelectedFrame()
{
    if (_selectedFrame != nullptr) _selectedFrame->setVisible(true);
}

void BQHeroPortrait::hideSelectedFrame()
{
    if (_selectedFrame != nullptr) _selectedFrame->setVisible(false);
}

void BQHeroPortrait::showRespawn(float seconds)
{
    hideSelectedFrame();
    if (_respawnCover != nullptr) _respawnCover->setVisible(true);
    if (_respawnProgress != nullptr) {
        _respawnProgress->setVisible(true);
        // A new respawn restarts the countdown instead of running two on the same timer.
        _respawnProgress->stopAllActions();
        // Reaching 0 does not lift the cover; that takes a call to hideRespawn.
        _respawnProgress->runAction(engine::ProgressFromTo::create(seconds, 100.0f, 0.0f));
    }
}

void BQHeroPortrait::hideRespawn()
{
    if (_respawnProgress != nullptr) {
        _respawnProgress->stopAllActions();
        _respawnProgress->setVisible(false);
    }
    if (_respawnCover != nullptr) _respawnCover->setVisible(false);
}

// --- The door ---

void BQHeroPortrait::lockHero()
{
    if (_door != nullptr) _door->setVisible(true);
    // Makes onTouchBegan refuse touches, while the call below stops the hero itself from being
    // selected.
    _locked = true;
    if (_hero != nullptr) _hero->setCanBeSelected(false);
    for (engine::Node* node : {static_cast<engine::Node*>(_healthBar), static_cast<engine::Node*>(_xpBar),
                               static_cast<engine::Node*>(_levelLabel)}) {
        // The parts are made transparent rather than invisible, so that the fade in unlockHero can
        // bring them back.
        if (node != nullptr) node->setOpacity(0);
    }
}

void BQHeroPortrait::unlockHero(const Vec2& movePoint)
{
    // Without a lock nothing happens, so a second call cannot send the hero off or play the door
    // again.
    if (!_locked) return;
    // A zero point means the hero stays where it is.
    if (_hero != nullptr && !(movePoint == Vec2())) _hero->moveToRallyPoint(movePoint, false, false);
    for (engine::Node* node : {static_cast<engine::Node*>(_healthBar), static_cast<engine::Node*>(_xpBar),
                               static_cast<engine::Node*>(_levelLabel)}) {
        if (node != nullptr) {
            node->runAction(engine::Sequence::create(engine::DelayTime::create(kFadeDelay),
                                                     engine::FadeIn::create(kFadeSeconds), nullptr));
        }
    }
    // Cleared before the animation starts, so another unlockHero call while the door is opening
    // returns at once.
    _locked = false;
    if (_door == nullptr) return;
    engine::Vector<engine::FiniteTimeAction*> steps;
    // The animation may be missing; the steps after it still run, so the hero becomes selectable
    // and the door goes away either way.
    if (engine::ActionInterval* run = _door->createAnimate("run")) steps.pushBack(run);
    steps.pushBack(engine::Hide::create());
    steps.pushBack(engine::CallFunc::create([this] { onDoorOpened(); }));
    // Removal comes last because the callback before it must run while the door's action is still
    // alive.
    steps.pushBack(engine::RemoveSelf::create(true));
    _door->runAction(engine::Sequence::create(steps));
}

void BQHeroPortrait::onDoorOpened()
{
    // Selection of the hero returns only now, once the opening animation has played, not when
    // unlockHero is called.
    if (_hero != nullptr) _hero->setCanBeSelected(true);
    _locked = false;
    // The door removes itself next.
    _door = nullptr;
}

// --- Touches ---

bool BQHeroPortrait::onTouchBegan(engine::Touch* touch, engine::Event* event)
{
    // Refusing the touch here means that no move or end of it reaches the portrait.
    if (_locked || !isTouchInside(touch, event, false, false, 0.0f)) return false;
    BQUIUtils::pressScale(this, true, _scale);
    return true;
}

void BQHeroPortrait::onTouchMoved(engine::Touch* touch, engine::Event* event)
{
    // The pressed look follows the finger: it goes when the finger slides off and returns when it
    // slides back on.
    if (isTouchInside(touch, event, false, false, 0.0f)) {
        BQUIUtils::pressScale(this, true, _scale);
    } else {
        BQUIUtils::releaseScale(this, true, _scale);
    }
}

void BQHeroPortrait::onTouchEnded(engine::Touch* touch, engine::Event* event)
{
    // A finger lifted outside cancels the tap. The scale needs no reset here, because onTouchMoved
    // released it when the finger left.
    if (!isTouchInside(touch, event, false, false, 0.0f)) return;
    if (_hero != nullptr && !_hero->isDead()) {
        BQGameplayScene* scene = BQUtils::getGameplayScene();
        BQTouchTarget* target = BQTouchTarget::getInstance();
        // The tap works as a toggle: a hero that is already the touch target is deselected in the
        // scene and cleared as the target, any other living hero is selected.
        if (target->isTarget(_hero)) {
            if (scene != nullptr) scene->selectObject(nullptr);
            target->clear();
        } else {
            _hero->select();
            if (scene != nullptr) {
                // Selecting the hero closes the wave flags and the quick menu, so they do not stay
                // open beside the new selection.
                scene->hideWaveFlags();
                scene->hideQuickMenu();
            }
        }
    }
    // Played for every tap that ends inside, even when the hero is dead or gone and nothing was
    // selected.
    BQUIUtils::playPressAnimation(this, "selection_sound", _scale);
}
