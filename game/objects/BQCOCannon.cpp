/*
 * Drives a cannon through its fall, charge, ready state and shot, partly by action sequences and
 * partly by timers in fixedUpdate. Landing starts the first charge by itself; after a shot the
 * cannon stays in its smoke loop until its controller calls recharge. Most steps begin with
 * stopAllActions, so an action left on the cannon does not outlive a change of state. The balloon
 * is a separate sprite with its own actions, which those stops do not touch.
 */
#include "game/objects/BQCOCannon.h"

#include "engine/foundation/Log.h"
#include "engine/scene/ActionEase.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/Sprite.h"
#include "game/app/BQUtils.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQShake.h"
#include "game/objects/BQCOCannonController.h"
#include "game/objects/BQCommonObjectFactory.h"
#include "game/objects/BQCommonObjectTrace.h"

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

constexpr const char* kBalloonFrame = "Stage_11_cannon_balloon.png";
constexpr const char* kSnowFrame = "Stage_11_cannon_snow_cloud.png";

void shake()
{
    if (BQGameplayScene* scene = BQUtils::getGameplayScene()) {
        if (BQShake* action = BQShake::create(0.3f, 2.0f, 0.0f)) scene->runAction(action);
    }
}

} // namespace

bool BQCOCannon::init(ValueMap settings, Vec2 position, BQTarget* target, BQUnit* owner)
{
    if (!BQCOTouch::init(std::move(settings), position, target, owner)) return false;
    if (hasAnimation("startcharge")) setAnimationFrame("startcharge", 0);
    const bool flipped = BQUtils::getValue(_settings, "flipped_x_cannon").asBool();
    flipX(flipped);
    setTouchEnabled(false);
    _falling = true;
    _charging = 0;
    _chargeCooldown = BQUtils::getValue(_settings, "cooldown").asFloat();
    // The timer starts full, and fixedUpdate fills it again whenever it runs out, so each charge
    // begins with the whole cooldown.
    _chargeTimer = _chargeCooldown;
    _actionTime = BQUtils::getValue(_settings, "action_time").asFloat();
    _changesBossStage = BQUtils::getValue(_settings, "change_dragon").asBool();
    const ValueMap& particle = BQUtils::getMap(_settings, "particle");
    _trailCooldown = BQUtils::getValue(particle, "cooldown").asFloat();
    _trailTimer = _trailCooldown;
    _trailSprite = BQUtils::getValue(particle, "sprite").asString();
    _trailFade = BQUtils::getValue(particle, "fadeout").asFloat();
    _shotsBeforeBreak = BQUtils::getValue(_settings, "broken_on_shoot").asInt();
    _shotCount = 0;
    _broken = false;
    _firstCharge = true;
    _tip = engine::Sprite::createWithSpriteFrameName(kBalloonFrame);
    if (_tip == nullptr) {
        engine::log("ERROR: BQCOCannon: no frame %s", kBalloonFrame);
        // An empty sprite stands in for the missing frame, because showTip and hideTip use _tip
        // without a null check.
        _tip = engine::Sprite::create();
    }
    _tip->setPosition(pointSetting("tip_position"));
    // The balloon is mirrored the opposite way to the cannon: a cannon that is not flipped gets a
    // flipped balloon.
    _tip->setFlippedX(!flipped);
    _tip->setOpacity(0);
    addChild(_tip);
    // "fall_position" is an offset from the starting place, not a destination, and easing in makes
    // the fall gather speed.
    runAction(BQUtils::sequenceWithCallback(
        engine::EaseIn::create(engine::MoveBy::create(BQUtils::getValue(_settings, "fall_time").asFloat(),
                                                      pointSetting("fall_position")),
                               2.0f),
        [this] { onLanded(); }));
    return true;
}

engine::FiniteTimeAction* BQCOCannon::once(const std::string& name)
{
    return animateStep(name);
}

void BQCOCannon::fixedUpdate(float dt)
{
    BQGameObject::fixedUpdate(dt);
    if (_falling) {
        _trailTimer -= dt;
        // This leaves before the charge timer as well, which is at rest here: the cannon starts
        // its first charge only after landing.
        if (_trailTimer > 0.0f) return;
        // The timer is refilled, not carried over, so a step makes at most one puff. With a
        // cooldown of 0.05 and steps of 0.02 the puff comes on the third step, at 0.06, and the
        // extra 0.01 is dropped.
        _trailTimer = _trailCooldown;
        BQGameplayScene* scene = BQUtils::getGameplayScene();
        engine::Sprite* puff = engine::Sprite::createWithSpriteFrameName(_trailSprite);
        if (scene != nullptr && puff != nullptr) {
            puff->setAnchorPoint(getAnchorPoint());
            puff->setOpacity(150);
            puff->setPosition(getPosition());
            puff->setFlippedX(isFlippedX());
            puff->runAction(engine::Sequence::create(engine::FadeOut::create(_trailFade), engine::RemoveSelf::create(true),
                                                     nullptr));
            scene->addToTop(puff, 0);
        }
    }
    if (_charging != 0) {
        _chargeTimer -= dt;
        if (_chargeTimer <= 0.0f) {
            // The timer and the flag are reset before onReady, so one charge makes the cannon
            // ready once.
            _chargeTimer = _chargeCooldown;
            _charging = 0;
            onReady();
        }
    }
}

void BQCOCannon::onLanded()
{
    BQCommonObjectTrace::record(this, "landed");
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene != nullptr) {
        // Kept alive over the move; leaving without clean-up keeps its steps and listeners.
        retain();
        removeFromParentAndCleanup(false);
        scene->addToEntities(this, 0);
        release();
    }
    const Value& drop = BQUtils::getValue(_settings, "sound_drop");
    if (drop.getType() == Value::Type::MAP) playSounds(drop.asValueMap());
    if (scene != nullptr) {
        if (engine::Sprite* cloud = engine::Sprite::createWithSpriteFrameName(kSnowFrame)) {
            cloud->setAnchorPoint(Vec2(0.5f, 0.358f));
            cloud->setScale(0.839f);
            cloud->setPosition(getPosition());
            scene->addToTop(cloud, 0);
            // The fades take 0.3 + 0.533 = 0.833 s, as long as the scaling below, so the cloud
            // reaches its full size just as it vanishes and is removed.
            cloud->runAction(engine::Sequence::create(engine::FadeTo::create(0.3f, 237), engine::FadeOut::create(0.533f),
                                                      engine::RemoveSelf::create(true), nullptr));
            cloud->runAction(engine::ScaleTo::create(0.833f, 1.126f));
        } else {
            engine::log("ERROR: BQCOCannon: no frame %s", kSnowFrame);
        }
    }
    shake();
    _falling = false;
    runAction(BQUtils::sequenceWithCallback(once("shock"), [this] { recharge(); }));
}

// Also called by the controller on the other cannon after a shot; the stop then ends the
// "shockSmoke" loop.
void BQCOCannon::recharge()
{
    stopAllActions();
    engine::Vector<engine::FiniteTimeAction*> steps;
    if (!_firstCharge) steps.pushBack(once("smokeOut"));
    steps.pushBack(once("startcharge"));
    // The charge timer starts only here, after the animations: with a "cooldown" of 10 the cannon
    // is ready 10 s after "startcharge" ends, not 10 s after the call.
    steps.pushBack(engine::CallFunc::create([this] {
        stopAllActions();
        loopStep("loopcharge");
        _charging = 1;
    }));
    runAction(engine::Sequence::create(steps));
    _firstCharge = false;
}

void BQCOCannon::onReady()
{
    BQCommonObjectTrace::record(this, "ready");
    showTip();
    stopAllActions();
    // The balloon is already showing, but taps count only once "endcharge" has played.
    runAction(engine::Sequence::create(once("endcharge"), engine::CallFunc::create([this] { setTouchEnabled(true); }),
                                       engine::CallFunc::create([this] {
                                           stopAllActions();
                                           loopStep("loopready");
                                       }),
                                       nullptr));
}

void BQCOCannon::showTip()
{
    _tip->stopAllActions();
    _tip->setScale(0.8f);
    _tip->runAction(engine::Sequence::create(
        engine::ScaleTo::create(0.3f, 1.15f),
        engine::CallFunc::create([tip = _tip] {
            // An endless action cannot be a step of a sequence, so the pulsing between 1.15 and
            // 1.27 is started as an action of its own once the balloon has popped up.
            tip->runAction(engine::RepeatForever::create(engine::Sequence::create(
                engine::ScaleTo::create(0.5f, 1.27f), engine::ScaleTo::create(0.43f, 1.15f), nullptr)));
        }),
        nullptr));
    _tip->runAction(engine::FadeIn::create(0.3f));
}

void BQCOCannon::hideTip()
{
    // Without this stop the endless pulsing would go on setting the scale against the shrinking.
    _tip->stopAllActions();
    _tip->runAction(engine::ScaleTo::create(0.2f, 0.7f));
    _tip->runAction(engine::FadeOut::create(0.2f));
}

void BQCOCannon::onTouch()
{
    ++_shotCount;
    setTouchEnabled(false);
    // The shot is already counted, so with "broken_on_shoot" 3 the first two taps fire and the
    // third blows the cannon up. A value of 0 or less never breaks it.
    if (_shotsBeforeBreak >= 1 && _shotsBeforeBreak == _shotCount) {
        explode();
    } else {
        shoot();
    }
}

void BQCOCannon::shoot()
{
    BQCommonObjectTrace::record(this, "shoot");
    hideTip();
    stopAllActions();
    const Value& fire = BQUtils::getValue(_settings, "sound_fire");
    if (fire.getType() == Value::Type::MAP) playSounds(fire.asValueMap());
    // "action_time" has to be shorter than "shoot": the end callback stops all the cannon's
    // actions, and a report to the controller that was still waiting would be lost with them.
    runAction(BQUtils::spawnWithDelayedCallback(
        once("shoot"),
        [this] {
            stopAllActions();
            runAction(BQUtils::sequenceWithCallback(once("smokeIn"), [this] {
                stopAllActions();
                loopStep("shockSmoke");
            }));
        },
        [this] {
            if (_controller == nullptr) return;
            _controller->shootCannon(this);
            _controller->flash();
        },
        _actionTime));
}

void BQCOCannon::explode()
{
    BQCommonObjectTrace::record(this, "explode");
    hideTip();
    stopAllActions();
    // Set before the controller hears of the shot, since shootCannon reads it to choose the effect
    // on the boss and to leave a broken cannon uncharged.
    _broken = true;
    if (_controller != nullptr) _controller->launchWaves();
    const Value& sound = BQUtils::getValue(_settings, "sound_explode");
    if (sound.getType() == Value::Type::MAP) playSounds(sound.asValueMap());
    loopStep("dead");
    // The explosion appears after 0.333 s, and the controller gets the shot at 0.333 + 0.233 =
    // 0.566 s.
    runAction(engine::Sequence::create(
        engine::DelayTime::create(0.333f), engine::CallFunc::create([this] {
            const ValueMap& explosion = BQUtils::getMap(_settings, "dead_explosion");
            if (explosion.empty()) return;
            BQCommonObject* made = BQCommonObjectFactory::getInstance()->create(
                explosion, BQUtils::getVec2(explosion, "position"), nullptr, nullptr);
            // As a child of the cannon, the explosion takes its "position" relative to the cannon.
            if (made != nullptr) addChild(made);
        }),
        engine::DelayTime::create(0.233f), engine::CallFunc::create([this] {
            stopAllActions();
            loopStep("loopdead");
            if (_controller != nullptr) _controller->shootCannon(this);
        }),
        nullptr));
}
