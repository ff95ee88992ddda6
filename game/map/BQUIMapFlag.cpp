/*
 * Puts one level's flag on the map and turns the level's campaign status into animation, sound,
 * stars and map unlocks. init() builds the parts and hands over to playStateAnimation(), which
 * picks a starting sequence by status; the win sequences write kCompleted once they have played,
 * and a new flag writes kPending when it lands. Most sequences are chains of actions on the flag
 * itself, so restart() or stopAllActions() cuts off whatever is still waiting there, and the order
 * of calls matters. The touch handlers swap the idle for a glow and open the stage briefing on a
 * tap.
 */
#include "game/map/BQUIMapFlag.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/EventListenerCustom.h"
#include "engine/foundation/EventListenerTouch.h"
#include "engine/foundation/Log.h"
#include "engine/foundation/Scheduler.h"
#include "engine/foundation/Touch.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/Animate.h"
#include "engine/scene/Sprite.h"
#include "game/app/BQGameDifficulty.h"
#include "game/app/BQGameSoundEngine.h"
#include "game/app/BQUtils.h"
#include "game/map/BQMapScene.h"
#include "game/map/BQUIDifficulty.h"
#include "game/map/BQUIMapDizezuRewardScreen.h"
#include "game/map/BQUIUtils.h"
#include "game/progress/BQGameCampaign.h"
#include "game/progress/BQGameProgress.h"
#include "game/progress/BQGameRemoteConfig.h"
#include "game/progress/BQGameSave.h"

#include <new>

namespace {

using Campaign = BQGameCampaign;

constexpr float kFallSound = 0.4f;
constexpr float kNewlyCompletedWait = 0.55f;
constexpr float kWingsWait = 0.75f;
constexpr float kAfterWings = 0.5f;
constexpr float kTouchBack = 0.5f;
// Bounds of the random wait before an idle flag waves; a fresh draw each round keeps flags from
// waving in step.
constexpr float kWaveMin = 5.0f;
constexpr float kWaveMax = 20.0f;
// A touch that ends this far or farther from its start counts as a drag: 30 units of travel opens
// nothing, 29 opens the briefing.
constexpr float kDragLimit = 30.0f;
constexpr int kDifficultyZ = 4;
const engine::Vec2 kStarPlace(0.0f, 67.0f);
const engine::Vec2 kNotificationPlace(18.0f, 8.0f);

Campaign* campaign()
{
    return Campaign::getInstance();
}

BQMapScene* map()
{
    return BQMapScene::getRunning();
}

} // namespace

BQUIMapFlag* BQUIMapFlag::create(const engine::ValueMap& settings, const engine::Vec2& position)
{
    auto* flag = new (std::nothrow) BQUIMapFlag();
    if (flag == nullptr) return nullptr;
    if (!flag->init(settings, position)) {
        delete flag;
        return nullptr;
    }
    flag->autorelease();
    return flag;
}

BQUIMapFlag::~BQUIMapFlag() = default;

bool BQUIMapFlag::init(engine::ValueMap settings, engine::Vec2 position)
{
    if (!BQGameObject::init(settings, position)) return false;
    initAnimations(BQUtils::getValue(settings, "animations").asValueMap());
    _wings = BQGameObject::create();
    if (_wings != nullptr) {
        _wings->loadAnimations("mapFlag_wings_animations.plist");
        _wings->setAnchorPoint(getAnchorPoint());
        _wings->setVisible(false);
        addChild(_wings, -1);
    }
    _levelIndex = BQUtils::getValue(settings, "level_index").asInt();
    // Stays hidden until a sequence calls restart(), so a new flag does not show before its
    // drop-in; touches are refused while it is hidden.
    setVisible(false);
    auto* touches = engine::EventListenerTouchOneByOne::create();
    touches->setSwallowTouches(false);
    touches->onTouchBegan = [this](engine::Touch* touch, engine::Event* event) { return onTouchBegan(touch, event); };
    touches->onTouchMoved = [this](engine::Touch* touch, engine::Event* event) { onTouchMoved(touch, event); };
    touches->onTouchEnded = [this](engine::Touch* touch, engine::Event* event) { onTouchEnded(touch, event); };
    engine::EventDispatcher* events = engine::Director::getInstance()->getEventDispatcher();
    events->addEventListenerWithSceneGraphPriority(touches, this);
    // Every flag listens for this event, so the status check picks out the one whose win is
    // waiting: playNewlyCompletedAnimation() leaves kFirstWin in place while the rewards screen is
    // open.
    auto* rewards = engine::EventListenerCustom::create("on_rewards_closed", [this](engine::EventCustom*) {
        if (campaign()->getLevelStatus(_levelIndex) == Campaign::kFirstWin) playPendingToCompletedAnimation();
    });
    events->addEventListenerWithSceneGraphPriority(rewards, this);
    // Last, because the sequences need the animations, the wings and _levelIndex set above.
    playStateAnimation();
    return true;
}

void BQUIMapFlag::playStateAnimation()
{
    switch (campaign()->getLevelStatus(_levelIndex)) {
    case Campaign::kNew:
        playNewAnimation();
        break;
    case Campaign::kPending:
        playPendingAnimation();
        break;
    case Campaign::kCompleted:
        playCompletedAnimation();
        createStars();
        updateStars();
        showWings();
        addModeNotification();
        break;
    // The stars stay off here: updateStars() runs once the flag has turned, in the callback of
    // playPendingToCompletedAnimation(). kMoreStars waits for its own callback in the same way.
    case Campaign::kFirstWin:
        playNewlyCompletedAnimation();
        createStars();
        break;
    case Campaign::kMoreStars:
        playCompletedBetterAnimation();
        createStars();
        addModeNotification();
        break;
    case Campaign::kHeroicWin:
        playCompletedHeroicAnimation();
        createStars();
        updateStars();
        break;
    case Campaign::kIronWin:
        playToIronAnimation();
        createStars();
        updateStars();
        showWings();
        break;
    default:
        break;
    }
}

// Clears the ground for a new sequence: waits, callbacks and idle loops on the flag all stop, so
// anything that must still run afterwards has to be started after this call.
void BQUIMapFlag::restart()
{
    setVisible(true);
    stopAllActions();
}

engine::FiniteTimeAction* BQUIMapFlag::playOnce(const std::string& name)
{
    return BQUtils::createAnimateStep(this, name, "map_flag");
}

void BQUIMapFlag::setStatusAndSave(int status)
{
    campaign()->setLevelStatus(_levelIndex, status);
    BQGameSave::getInstance()->setSaveRequested(true);
    BQGameSave::getInstance()->save();
}

// Plays the scenery animations the level lists under "unlock_animations": "new" when its flag is
// about to drop in, "completed" after its first win. A missing map or list, or an entry that is
// not a map, is passed over without a log, while a name that matches no map object is logged and
// the rest still play.
void BQUIMapFlag::playUnlockAnimations(const char* list, float delay)
{
    const engine::Value& unlocks = BQUtils::getValue(_settings, "unlock_animations");
    if (unlocks.getType() != engine::Value::Type::MAP) return;
    const engine::Value& entries = BQUtils::getValue(unlocks.asValueMap(), list);
    if (entries.getType() != engine::Value::Type::VECTOR) return;
    for (const engine::Value& entry : entries.asValueVector()) {
        if (entry.getType() != engine::Value::Type::MAP) continue;
        const std::string object = BQUtils::getValue(entry.asValueMap(), "object").asString();
        const std::string animation = BQUtils::getValue(entry.asValueMap(), "animation").asString();
        BQGameObject* decoration = map() != nullptr ? map()->getMapObjectByName(object) : nullptr;
        if (decoration == nullptr) {
            engine::log("ERROR: BQUIMapFlag: level %d: no map object \"%s\" to animate", _levelIndex, object.c_str());
            continue;
        }
        decoration->stopAllActions();
        if (delay > 0.0f) {
            decoration->runAction(engine::Sequence::createWithTwoActions(
                engine::DelayTime::create(delay), BQUtils::createAnimateStep(decoration, animation, object)));
        } else {
            decoration->runAction(BQUtils::createAnimateStep(decoration, animation, object));
        }
    }
}

void BQUIMapFlag::playNewAnimation()
{
    playUnlockAnimations("new", 0.0f);
    setAnimationFrame("inPending", 0);
    const engine::Value& delayIn = BQUtils::getValue(_settings, "delay_in");
    // Only an absent setting takes the default; an explicit 0 is kept and means no wait.
    const float delay = delayIn.getType() == engine::Value::Type::NONE ? kDefaultDelayIn : delayIn.asFloat();
    runAction(BQUtils::delayedCallback(
        [this] {
            restart();
            // A timer, not an action: the pending idle that follows a short drop-in restarts the flag's actions.
            getScheduler()->schedule([](float) { BQGameSoundEngine::getInstance()->playSound("flag_fall"); }, this,
                                     0.0f, 0, kFallSound, !isRunning(), "flag_fall");
            BQGameSoundEngine::getInstance()->playSound("map_dots");
            runAction(engine::Sequence::createWithTwoActions(playOnce("inPending"),
                                                             engine::CallFunc::create([this] { onNewFlagDown(); })));
        },
        delay));
}

void BQUIMapFlag::onNewFlagDown()
{
    // The new status is saved before the idle starts, so a level whose flag has landed once comes
    // back as pending and does not drop in again.
    setStatusAndSave(Campaign::kPending);
    playPendingAnimation();
    if (BQMapScene* scene = map()) {
        scene->enableTouchWithDelay(kTouchBack);
        scene->showMapInterface();
    }
    BQGameSave* save = BQGameSave::getInstance();
    if (_levelIndex >= 4 && save->getAcceptedPrivacyPolicy()) BQUtils::requestMessagingPermission();
    // Compares with the setting plus one: with a setting of 5, the question comes when the flag of
    // index 6 lands. A pending request raises it at any level, but both cases need the accepted
    // policy and no rating yet.
    const bool ratingLevel = _levelIndex == BQGameRemoteConfig::getInstance()->getAskForRatingAfterLevel() + 1;
    if (save->getAcceptedPrivacyPolicy() && !save->getHasRatedGame() && (ratingLevel || save->isAskForRatingPending())) {
        if (BQMapScene* scene = map()) scene->askForUserRating();
    }
}

// Loops the idle until a random wait runs out, plays the wave once, then calls the method passed
// as again, which leads back here for the next round. The loop runs beside the wait, so the
// callback must stop all actions before the wave, or both would drive the flag's frames together.
void BQUIMapFlag::playIdleWithWaves(const std::string& idle, const std::string& wave, void (BQUIMapFlag::*again)())
{
    restart();
    if (engine::ActionInterval* loop = createAnimate(idle)) runAction(engine::RepeatForever::create(loop));
    const float wait = BQUtils::randomFloat(kWaveMin, kWaveMax, BQRandom::Stream::Presentation);
    runAction(BQUtils::delayedCallback(
        [this, wave, again] {
            stopAllActions();
            runAction(engine::Sequence::createWithTwoActions(playOnce(wave),
                                                             engine::CallFunc::create([this, again] { (this->*again)(); })));
        },
        wait));
}

void BQUIMapFlag::playPendingAnimation()
{
    playIdleWithWaves("idlePending", "wavePending", &BQUIMapFlag::playPendingAnimation);
}

void BQUIMapFlag::playCompletedAnimation()
{
    if (campaign()->isIronCompleted(_levelIndex)) {
        playCompletedIronAnimation();
    } else {
        playCompletedNoIronAnimation();
    }
}

// Comes back through playCompletedAnimation() and not through itself, so each round checks the
// iron status anew; the iron variant repeats itself, as it has nothing further to switch to.
void BQUIMapFlag::playCompletedNoIronAnimation()
{
    playIdleWithWaves("idleCompleted", "waveCompleted", &BQUIMapFlag::playCompletedAnimation);
}

void BQUIMapFlag::playCompletedIronAnimation()
{
    playIdleWithWaves("idleIron", "ironShine", &BQUIMapFlag::playCompletedIronAnimation);
}

void BQUIMapFlag::playNewlyCompletedAnimation()
{
    restart();
    setAnimationFrame("idlePending", 0);
    BQGameProgress* progress = BQGameProgress::getInstance();
    BQMapScene* scene = map();
    // Level 0 does not open the screen; it only has its rewards refreshed below. With no reward,
    // no scene or a screen that cannot be made, the flag goes on by timer.
    if (_levelIndex != 0 && progress->hasLevelReward(_levelIndex) && scene != nullptr) {
        // The completion goes on when the screen posts "on_rewards_closed".
        if (BQUIMapDizezuRewardScreen* rewards = BQUIMapDizezuRewardScreen::create(_levelIndex)) {
            scene->addChildToUILayer(rewards, 0);
            return;
        }
    }
    if (_levelIndex == 0) progress->refreshLevelRewards(0);
    runAction(BQUtils::delayedCallback([this] { playPendingToCompletedAnimation(); }, kNewlyCompletedWait));
}

// Gives the time allowed for the stars before roads start to open; a count of 0 is treated as one
// star, and anything above 3 as three.
float BQUIMapFlag::getStarShowTime() const
{
    const int stars = campaign()->getLevelStars(_levelIndex);
    return stars >= 3 ? kStarShowThree : stars == 2 ? kStarShowTwo : kStarShowOne;
}

void BQUIMapFlag::playPendingToCompletedAnimation()
{
    BQGameSoundEngine::getInstance()->playSound("flag_glow");
    runAction(engine::Sequence::createWithTwoActions(playOnce("pendingToCompleted"), engine::CallFunc::create([this] {
        // Must come before the status change: in kFirstWin with 2 stars getStarState() gives 2, 2,
        // 0 and the stars fly in, but under kCompleted it would give 1, 1, 0 and they would simply
        // be lit.
        updateStars();
        campaign()->setLevelStatus(_levelIndex, Campaign::kCompleted);
        // Restarts the flag's actions, so the two delayed callbacks below are queued after it;
        // queued earlier, they would be cancelled.
        playCompletedAnimation();
        const float show = getStarShowTime();
        playUnlockAnimations("completed", show);
        // The road delay counts from the end of the star time: a star time of 2 and a setting of
        // 0.5 open the roads at 2.5.
        const float roads = show + BQUtils::getValue(_settings, "unlock_road_delay").asFloat();
        runAction(BQUtils::delayedCallback([this] { unlockNextLevels(); }, roads));
        runAction(BQUtils::delayedCallback([this] { addModeNotification(); }, show));
    })));
}

// Takes one of three paths: roads paired with levels, levels alone, or nothing to unlock. Only the
// last gives touch back and saves here; in the second, the added flags start from kNew, and
// onNewFlagDown() does both once they land.
void BQUIMapFlag::unlockNextLevels()
{
    const engine::Value& roadsValue = BQUtils::getValue(_settings, "unlock_road");
    const engine::Value& levelsValue = BQUtils::getValue(_settings, "unlock_level");
    const engine::ValueVector roads =
        roadsValue.getType() == engine::Value::Type::VECTOR ? roadsValue.asValueVector() : engine::ValueVector();
    const engine::ValueVector levels =
        levelsValue.getType() == engine::Value::Type::VECTOR ? levelsValue.asValueVector() : engine::ValueVector();
    BQMapScene* scene = map();
    if (!roads.empty()) {
        if (roads.size() > levels.size()) {
            engine::log("ERROR: BQUIMapFlag: level %d lists %d roads for %d levels: the extra roads are skipped",
                        _levelIndex, static_cast<int>(roads.size()), static_cast<int>(levels.size()));
        }
        // Roads and levels pair by index, so the shorter list sets the count: roads 3 and 4 with
        // the single level 7 unlock just road 3 with level 7.
        const size_t count = std::min(roads.size(), levels.size());
        for (size_t i = 0; i < count && scene != nullptr; ++i) scene->unlockMapRoad(roads[i].asInt(), levels[i].asInt());
        return;
    }
    if (!levels.empty()) {
        for (const engine::Value& level : levels) {
            // Set before the flag is added, because init() reads the status to choose its first
            // sequence.
            campaign()->setLevelStatus(level.asInt(), Campaign::kNew);
            if (scene != nullptr) scene->addFlagForLevel(level.asInt());
        }
        return;
    }
    if (scene != nullptr) {
        scene->showMapInterface();
        scene->enableTouchWithDelay(kTouchBack);
    }
    BQGameSave::getInstance()->setSaveRequested(true);
    BQGameSave::getInstance()->save();
}

// Replays the win for a level that gained stars. An iron flag keeps its iron look and plays its
// own completion; others start again from the pending look. As after a first win, the stars are
// updated before the status changes, so that they fly in.
void BQUIMapFlag::playCompletedBetterAnimation()
{
    restart();
    const bool iron = campaign()->isIronCompleted(_levelIndex);
    setAnimationFrame(iron ? "idleIron" : "idlePending", 0);
    showWings();
    runAction(engine::Sequence::createWithTwoActions(
        playOnce(iron ? "ironCompleted" : "pendingToCompleted"), engine::CallFunc::create([this] {
            updateStars();
            campaign()->setLevelStatus(_levelIndex, Campaign::kCompleted);
            playCompletedAnimation();
        })));
}

void BQUIMapFlag::playCompletedHeroicAnimation()
{
    restart();
    // The flag idles as completed while the wings play on their own node, so the flag's later
    // restarts do not cut the wing sequence short.
    playCompletedAnimation();
    if (_wings == nullptr) return;
    _wings->setAnimationFrame("intro", 0);
    _wings->runAction(engine::Sequence::create(
        engine::DelayTime::create(kWingsWait), engine::Show::create(), BQUtils::createAnimateStep(_wings, "intro", "map_flag_wings"),
        engine::CallFunc::create([this] { setStatusAndSave(Campaign::kCompleted); }), engine::DelayTime::create(kAfterWings),
        engine::CallFunc::create([] {
            if (BQMapScene* scene = map()) {
                scene->enableTouchWithDelay(kTouchBack);
                scene->showMapInterface();
            }
        }),
        nullptr));
}

void BQUIMapFlag::playToIronAnimation()
{
    restart();
    setAnimationFrame("ironCompleted", 0);
    runAction(engine::Sequence::create(
        engine::DelayTime::create(kWingsWait), playOnce("ironCompleted"),
        engine::CallFunc::create([this] { setStatusAndSave(Campaign::kCompleted); }), engine::DelayTime::create(kAfterWings),
        engine::CallFunc::create([this] {
            if (BQMapScene* scene = map()) {
                scene->enableTouchWithDelay(kTouchBack);
                scene->showMapInterface();
            }
            // Comes last because it restarts the flag and so ends the sequence it is called from.
            playCompletedIronAnimation();
        }),
        nullptr));
}

void BQUIMapFlag::showWings()
{
    if (_wings == nullptr || !campaign()->isHeroicCompleted(_levelIndex)) return;
    _wings->setVisible(true);
    _wings->runAction(BQUtils::createAnimateStep(_wings, "idle", "map_flag_wings"));
}

void BQUIMapFlag::createStars()
{
    for (int n = 1; n <= 3; ++n) {
        engine::Sprite* star = engine::Sprite::create();
        if (star == nullptr) continue;
        const std::string name = "mapFlag_star" + std::to_string(n);
        star->setSpriteFrame(name + "_0001.png");
        star->setPosition(kStarPlace);
        if (engine::Animate* off = BQUtils::createAnimate(name + "_off")) star->runAction(off);
        _stars.pushBack(star);
        addChild(star);
    }
}

// Returns 0 for off, 1 for lit and 2 for flying in. Star 1 follows the status alone, while stars 2
// and 3 also need the star count. A completed level with 2 stars gives 1, 1, 0.
int BQUIMapFlag::getStarState(int star) const
{
    const int status = campaign()->getLevelStatus(_levelIndex);
    const int stars = campaign()->getLevelStars(_levelIndex);
    const bool shown = status == Campaign::kCompleted || status == Campaign::kHeroicWin || status == Campaign::kIronWin;
    if (star == 1) {
        if (shown) return 1;
        return status == Campaign::kFirstWin || status == Campaign::kMoreStars ? 2 : 0;
    }
    if (stars < star) return 0;
    return shown ? 1 : 2;
}

void BQUIMapFlag::updateStars()
{
    for (ssize_t index = 0; index < _stars.size(); ++index) {
        const int n = static_cast<int>(index) + 1;
        engine::Sprite* star = _stars.at(index);
        const std::string name = "mapFlag_star" + std::to_string(n);
        star->stopAllActions();
        switch (getStarState(n)) {
        case 0:
            if (engine::Animate* off = BQUtils::createAnimate(name + "_off")) star->runAction(off);
            break;
        case 1:
            if (engine::Animate* on = BQUtils::createAnimate(name + "_on")) star->runAction(on);
            break;
        default: {
            engine::Vector<engine::FiniteTimeAction*> steps;
            // Staggers the flights: star 1 leaves at once, star 2 after kStarDelay and star 3
            // after twice that, each with its sound even when its animation is missing.
            steps.pushBack(engine::DelayTime::create(kStarDelay * static_cast<float>(n - 1)));
            steps.pushBack(engine::CallFunc::create([] { BQGameSoundEngine::getInstance()->playSound("map_star"); }));
            if (engine::Animate* fly = BQUtils::createAnimate(name + "_anim")) steps.pushBack(fly);
            star->runAction(engine::Sequence::create(steps));
            break;
        }
        }
    }
}

void BQUIMapFlag::addModeNotification()
{
    if (!BQGameRemoteConfig::getInstance()->isShowGameModesAlert()) return;
    // Level 0 gets no notification, nor does a level whose notification was seen; the pointer
    // check keeps a flag from getting a second one.
    if (_levelIndex == 0 || campaign()->isModeNotificationSeen(_levelIndex) || _modeNotification != nullptr) return;
    _modeNotification = BQGameObject::create();
    if (_modeNotification == nullptr) return;
    _modeNotification->loadAnimations("map_flag_notification_animations.plist");
    _modeNotification->setPosition(kNotificationPlace);
    addChild(_modeNotification);
    _modeNotification->runAction(BQUtils::createAnimateStep(_modeNotification, "in", "map_flag_notification"));
}

void BQUIMapFlag::showTouchGlow()
{
    const int status = campaign()->getLevelStatus(_levelIndex);
    std::string glow;
    if (status == Campaign::kCompleted) glow = campaign()->isIronCompleted(_levelIndex) ? "glowIron" : "glowCompleted";
    if (status == Campaign::kPending) glow = "glowPending";
    if (glow.empty()) return;
    if (engine::ActionInterval* loop = createAnimate(glow)) runAction(engine::RepeatForever::create(loop));
}

// Needs no separate stop for the glow: the idle methods call restart(), which ends its loop.
void BQUIMapFlag::hideTouchGlow()
{
    const int status = campaign()->getLevelStatus(_levelIndex);
    if (status == Campaign::kCompleted) playCompletedAnimation();
    if (status == Campaign::kPending) playPendingAnimation();
}

bool BQUIMapFlag::touchInside(engine::Touch* touch)
{
    return isTouchInside(touch, nullptr, false, false, 0.0f);
}

bool BQUIMapFlag::onTouchBegan(engine::Touch* touch, engine::Event*)
{
    if (!isVisible() || !touchInside(touch)) return false;
    // A dummy level with an index of 99 or below ignores touches; from 100 up it takes them like
    // any other.
    if (campaign()->isDummyLevel(_levelIndex) && _levelIndex <= 99) return false;
    stopAllActions();
    BQUIUtils::pressScale(this, false, 1.0f);
    showTouchGlow();
    return true;
}

void BQUIMapFlag::onTouchMoved(engine::Touch* touch, engine::Event*)
{
    // Moves arrive many times in one touch; without this stop each one inside the flag would add
    // another glow loop.
    stopAllActions();
    const engine::Vec2 point = convertTouchToNodeSpace(touch);
    if (BQUtils::getTouchRect(this, 0.0f, 0.0f, 0.0f, 0.0f).containsPoint(point)) {
        showTouchGlow();
        BQUIUtils::pressScale(this, false, 1.0f);
    } else {
        hideTouchGlow();
        BQUIUtils::releaseScale(this, false, 1.0f);
    }
}

void BQUIMapFlag::onTouchEnded(engine::Touch* touch, engine::Event*)
{
    if (!isVisible() || !touchInside(touch)) return;
    hideTouchGlow();
    BQUIUtils::playPressAnimation(this, "quickmenu_selection");
    if (touch->getLocation().distance(touch->getStartLocation()) >= kDragLimit) return;
    BQMapScene* scene = map();
    if (scene == nullptr || scene->isMenuOpen()) return;
    scene->openStageBriefing(_levelIndex);
    // Opening the briefing marks the notification as seen, so addModeNotification() does not bring
    // it back on a later visit.
    if (_modeNotification != nullptr) {
        _modeNotification->setVisible(false);
        campaign()->setModeNotificationSeen(_levelIndex, true);
        BQGameSave::getInstance()->setSaveRequested(true);
    }
    // The first tap of a game asks for the difficulty over the briefing.
    BQGameDifficulty* difficulty = BQGameDifficulty::getInstance();
    if (difficulty->isShowDifficultySettings()) {
        if (BQUIDifficulty* dialog = BQUIDifficulty::create(true)) {
            scene->addChildToUILayer(dialog, kDifficultyZ);
            scene->setMenuOpen(true);
            scene->hideMapInterface();
            // Cleared only when the dialog exists, so a failed create leaves the question for the
            // next tap.
            difficulty->setShowDifficultySettings(false);
            BQGameSave::getInstance()->setSaveRequested(true);
        }
    }
}
