/*
 * Drives a cart along timed curves until it departs, crashes or is tapped away. init starts two
 * parallel actions on the trolley, one that changes the cart's animation and one that moves it;
 * without "delay_change_lane" the move ends in leave, otherwise in startSecondRun, whose curve
 * ends in crash. onTouch counts taps meanwhile and can call leave earlier, until crash turns
 * touches off. _rollingSound holds the handle of the loop started last, for whichever step has to
 * stop it. Movement belongs to the trolley and animation to _cart, so one can be replaced without
 * halting the other.
 */
#include "game/objects/BQCOTrolley.h"

#include "engine/foundation/Log.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQActionSoundFadeOut.h"
#include "game/app/BQGameSoundEngine.h"
#include "game/app/BQUtils.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQNodeAnimatedByLayers.h"
#include "game/objects/BQCommonObjectFactory.h"

#include <algorithm>

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

const char* const kRollingSound = "level3_trolley_loop";
const char* const kCrashStartSound = "level3_trolley_loopend";
const char* const kCrashSound = "level3_trolley_crash";
const Vec2 kCrashAnchor(0.5f, 0.105f);
// Equals the size of _spawnPoints, which spawnCrashUnits indexes up to this count; raising it
// alone would read past the array.
constexpr int kMaxCrashUnits = 3;

engine::BezierConfig curve(const Vec2& end, const Vec2& control1, const Vec2& control2)
{
    engine::BezierConfig config;
    config.endPosition = end;
    config.controlPoint1 = control1;
    config.controlPoint2 = control2;
    return config;
}

} // namespace

BQCOTrolley::~BQCOTrolley() = default;

bool BQCOTrolley::init(ValueMap settings, Vec2 position, BQTarget* target, BQUnit* owner)
{
    if (!BQCOTouch::init(std::move(settings), position, target, owner)) return false;
    _effectShown = false;
    _rollingSound = BQGameSoundEngine::getInstance()->playSound(kRollingSound);
    setPosition(Vec2(350.0f, 691.0f));
    // A missing "is_exploitable" leaves taps on; only a present value that reads false turns them
    // off.
    setTouchEnabled(!BQUtils::hasValue(_settings, "is_exploitable") || _settings.at("is_exploitable").asBool());
    _touchesLeft = BQUtils::hasValue(_settings, "touches") ? _settings.at("touches").asInt() : 4;
    const std::string cart = BQUtils::getValue(_settings, "cart").asString();
    _upName = "up" + cart;
    _downName = "down" + cart;
    _sideName = "side" + cart;
    _fallName = "fall" + cart;
    _spawnPoints[0] = Vec2(511.0f, 110.0f);
    _spawnPoints[1] = Vec2(525.0f, 110.0f);
    _spawnPoints[2] = Vec2(518.0f, 100.0f);

    _cart = BQGameObject::create();
    if (_cart == nullptr) return false;
    const Value& animations = BQUtils::getValue(_settings, "animations");
    if (animations.getType() == Value::Type::MAP) _cart->initAnimations(animations.asValueMap());
    addChild(_cart);
    playCartLoop(_downName);

    // Timed against the 4 s curve below: "down" until 1.6 s, "side" until 2.5 s, then "up" to the
    // end of the curve.
    runAction(engine::Sequence::create(engine::DelayTime::create(1.6f),
                                       engine::CallFunc::create([this] { playCartLoop(_sideName); }),
                                       engine::DelayTime::create(0.9f),
                                       engine::CallFunc::create([this] { playCartLoop(_upName); }), nullptr));
    engine::Vector<engine::FiniteTimeAction*> run;
    run.pushBack(engine::BezierTo::create(4.0f, curve(Vec2(735.0f, 715.0f), Vec2(386.0f, 591.0f), Vec2(708.0f, 562.0f))));
    run.pushBack(BQActionSoundFadeOut::create(_rollingSound, 0.3f));
    run.pushBack(engine::CallFunc::create([this] { BQGameSoundEngine::getInstance()->stopSound(_rollingSound); }));
    if (!BQUtils::hasValue(_settings, "delay_change_lane")) {
        run.pushBack(engine::CallFunc::create([this] { leave(); }));
    } else {
        // The wait counts from the end of the curve, so the 0.3 s already spent on the fade comes
        // off: 2 s gives 1.7 s here, and the second run starts 6 s after init. Values under 0.3
        // give no wait instead of a negative one.
        run.pushBack(engine::DelayTime::create(std::max(0.0f, _settings.at("delay_change_lane").asFloat() - 0.3f)));
        run.pushBack(engine::CallFunc::create([this] { startSecondRun(); }));
    }
    runAction(engine::Sequence::create(run));
    return true;
}

void BQCOTrolley::playCartLoop(std::string name)
{
    // Clears the cart's actions only; the trolley's own move and timers go on. Without an
    // animation of that name the cart keeps a still picture.
    _cart->stopAllActions();
    if (engine::ActionInterval* loop = _cart->createAnimate(name)) _cart->runAction(engine::RepeatForever::create(loop));
}

void BQCOTrolley::startSecondRun()
{
    _rollingSound = BQGameSoundEngine::getInstance()->playSound(kRollingSound);
    setPosition(Vec2(1050.0f, 48.0f));
    // This run goes from x 1050 to 617, against the direction of the first, so the cart is
    // mirrored.
    _cart->flipX(true);
    playCartLoop(_sideName);
    runAction(engine::Sequence::create(engine::DelayTime::create(0.5f),
                                       engine::CallFunc::create([this] { playCartLoop(_upName); }),
                                       engine::DelayTime::create(1.8f),
                                       engine::CallFunc::create([this] { playCartLoop(_sideName); }), nullptr));
    runAction(engine::Sequence::create(
        engine::BezierTo::create(3.0f, curve(Vec2(617.0f, 201.0f), Vec2(735.0f, 72.0f), Vec2(855.0f, 225.0f))),
        engine::CallFunc::create([this] { crash(); }), nullptr));
}

void BQCOTrolley::crash()
{
    setTouchEnabled(false);
    for (engine::Node* child : getChildren()) child->setVisible(false);
    _cart->setVisible(true);
    _cart->stopAllActions();
    _cart->flipX(false);
    if (BQNodeAnimatedByLayers* layers = _cart->getLayeredNode()) layers->setLayersAnchorPoint(kCrashAnchor);
    // The curve ended at (617, 201), so the fall plays at (561, 97); addCrashDecal reads this
    // shifted position and must run after it.
    setPosition(getPosition() + Vec2(-56.0f, -104.0f));
    BQGameSoundEngine::getInstance()->stopSound(_rollingSound);
    BQGameSoundEngine::getInstance()->playSound(kCrashStartSound);
    // Both flags are cleared before either action starts, as each action sets one and then asks
    // leaveWhenCrashIsOver.
    _fallEnded = false;
    _unitsReleased = false;
    engine::Vector<engine::FiniteTimeAction*> fall;
    // Without a fall animation the sequence holds the callback alone, so _fallEnded is still set
    // and the trolley can leave.
    if (engine::ActionInterval* animate = _cart->createAnimate(_fallName)) fall.pushBack(animate);
    fall.pushBack(engine::CallFunc::create([this] {
        _fallEnded = true;
        leaveWhenCrashIsOver();
    }));
    _cart->runAction(engine::Sequence::create(fall));
    addCrashDecal();
    runAction(engine::Sequence::create(engine::DelayTime::create(0.55f), engine::CallFunc::create([this] {
                                           spawnCrashUnits();
                                           _unitsReleased = true;
                                           leaveWhenCrashIsOver();
                                       }),
                                       nullptr));
}

void BQCOTrolley::leaveWhenCrashIsOver()
{
    // With a fall of 1.2 s it leaves then; with one of 0.4 s it waits for the units at 0.55 s.
    // Leaving at the first of the two would remove the trolley with the other step pending.
    if (_fallEnded && _unitsReleased) leave();
}

void BQCOTrolley::addCrashDecal()
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    BQGameObject* decal = BQGameObject::create();
    if (scene == nullptr || decal == nullptr) return;
    decal->setPosition(getPosition() + _cart->getPosition());
    decal->setAnchorPoint(kCrashAnchor);
    decal->flipX(_cart->isFlippedX());
    // Added to the scene and not to the trolley, so the decal outlives it and removes itself after
    // the fade.
    scene->addToDecals(decal, 0);
    decal->loadAnimations("cart_explotion_decal_animations.plist");
    engine::Vector<engine::FiniteTimeAction*> steps;
    if (engine::ActionInterval* animate = decal->createAnimate("explotionDecal")) steps.pushBack(animate);
    steps.pushBack(engine::FadeOut::create(0.25f));
    steps.pushBack(engine::RemoveSelf::create(true));
    decal->runAction(engine::Sequence::create(steps));
}

void BQCOTrolley::spawnCrashUnits()
{
    BQGameSoundEngine::getInstance()->playSound(kCrashSound);
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene == nullptr) return;
    const engine::ValueVector spawns = BQUtils::getValue(_settings, "spawns").asValueVector();
    const int count = std::min(static_cast<int>(spawns.size()), kMaxCrashUnits);
    for (int i = 0; i < count; ++i) {
        const ValueMap entry = spawns[static_cast<std::size_t>(i)].asValueMap();
        const std::string type = BQUtils::getValue(entry, "type").asString();
        const Value& datapath = BQUtils::getValue(entry, "datapath");
        // One bad entry costs its unit only.
        if (datapath.getType() != Value::Type::MAP) {
            engine::log("BQCOTrolley: crash unit %d (%s) has no \"datapath\": skipped", i, type.c_str());
            continue;
        }
        const bqDataPath at = BQUtils::getPathNode(datapath.asValueMap());
        // The point goes by list index: when the second entry is skipped, the third still uses
        // _spawnPoints[2].
        if (scene->spawnUnitAtPosition(type, at.pathIndex, at.subPathIndex, at.nodeIndex, getArmyType(),
                                       _spawnPoints[i], 0) == nullptr) {
            engine::log("BQCOTrolley: crash unit %d (%s) could not be made: skipped", i, type.c_str());
        }
    }
}

void BQCOTrolley::onTouch()
{
    if (!_effectShown) {
        const Value& fx = BQUtils::getValue(_settings, "fx");
        if (fx.getType() == Value::Type::MAP) {
            if (BQCommonObject* effect = BQCommonObjectFactory::getInstance()->create(fx.asValueMap(), Vec2(), nullptr, nullptr)) {
                addChild(effect);
            }
        }
        // Set even without an "fx" map. Until "fx_cooldown" is over further taps show no effect,
        // though they still count below.
        _effectShown = true;
        runAction(engine::Sequence::create(
            engine::DelayTime::create(BQUtils::getValue(_settings, "fx_cooldown").asFloat()),
            engine::CallFunc::create([this] { _effectShown = false; }), nullptr));
    }
    // The value before the decrement decides: with 4, the taps see 4, 3 and 2 and return, and the
    // fourth sees 1 and blows the cart up. A start of 0 or less does so at the first tap.
    const int before = _touchesLeft--;
    if (before > 1) return;

    addAchievementProgressFromSettings("achievements_on_touch");
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    BQGameObject* explosion = BQGameObject::create();
    if (scene != nullptr && explosion != nullptr) {
        explosion->setPosition(getPosition() + _cart->getPosition());
        scene->addToEntities(explosion, 0);
    }
    BQGameSoundEngine::getInstance()->stopSound(_rollingSound);
    BQGameSoundEngine::getInstance()->playSound(kCrashSound);
    if (explosion != nullptr && explosion->getParent() != nullptr) {
        explosion->loadAnimations("cart_explotion_touch_animations.plist");
        engine::Vector<engine::FiniteTimeAction*> steps;
        if (engine::ActionInterval* animate = explosion->createAnimate("explotion")) steps.pushBack(animate);
        steps.pushBack(engine::RemoveSelf::create(true));
        explosion->runAction(engine::Sequence::create(steps));
    }
    // Otherwise another tap before the removal would add the achievement progress again.
    setTouchEnabled(false);
    leave();
}

void BQCOTrolley::leave()
{
    // The removal runs as an action because leave is called from the trolley's own callbacks and
    // from onTouch, which are still executing on it.
    runAction(engine::Sequence::create(engine::CallFunc::create([this] { removeAllChildrenWithCleanup(true); }),
                                       engine::RemoveSelf::create(true), nullptr));
}
