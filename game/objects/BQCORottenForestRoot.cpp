/*
 * Runs a root sprite, a child of the animated hole, through hidden, out and withdrawing states.
 * fixedUpdate gathers time and once per tick has the scene look for valid units; onEndSearch
 * receives their count and chooses between burstOut, the grace countdown and withdraw. _busy is
 * set while a transition animation plays and cleared by the callback at its end, so no new search
 * starts in between.
 */
#include "game/objects/BQCORottenForestRoot.h"

#include "engine/foundation/Log.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQActionSoundFadeOut.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/objects/BQCommonObjectTrace.h"

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

// Compared only when a search reports, so the real wait is rounded up to the next tick.
constexpr float kGraceSeconds = 1.0f;
// playLoopOnce merely starts an animation, so these two waits set the beat: the first start comes
// after 0.5 s, the following ones 1.166 s apart.
constexpr float kLoopWait = 0.5f;
constexpr float kLoopRest = 0.666f;
// The sound plays on about one burst in five.
constexpr float kSoundChance = 0.8f;

bool hasMap(const ValueMap& settings, const char* key)
{
    return BQUtils::getValue(settings, key).getType() == Value::Type::MAP;
}

// The object's animation, then the call, then the idle animation for ever.
engine::Sequence* animationThen(BQGameObject* object, const std::string& animation, const std::string& key,
                                const std::function<void()>& call)
{
    // The callback holds a bare pointer to the object, which works because both callers run the
    // sequence on that same object.
    return BQUtils::sequenceWithCallback(BQUtils::createAnimateStep(object, animation, key), [object, key, call] {
        call();
        object->runAction(engine::RepeatForever::create(BQUtils::createAnimateStep(object, "idle", key)));
    });
}

} // namespace

bool BQCORottenForestRoot::init(ValueMap settings, Vec2 position, BQTarget* target, BQUnit* owner)
{
    if (!BQCommonObject::init(std::move(settings), position, target, owner)) return false;
    // Checked ahead of the at() calls below, which need both keys to be there.
    if (!hasMap(_settings, "animations") || !hasMap(_settings, "animations_root")) {
        engine::log("ERROR: BQCORottenForestRoot: \"animations\" and \"animations_root\" are both needed");
        return false;
    }
    _loopSound = BQUtils::getValue(_settings, "loop_sound").asValueMap();
    initAnimations(_settings.at("animations").asValueMap());
    setCascadeOpacityEnabled(true);
    setAnimationFrame("intro", 0);
    // The hole goes from intro to idle by itself; only the end of the root's own intro turns the
    // watch on.
    runAction(BQUtils::sequenceWithCallback(
        animateStep("intro"), [this] { runAction(engine::RepeatForever::create(animateStep("idle"))); }));
    _range = BQUtils::getValue(_settings, "range").asInt();
    _tickTime = BQUtils::getFloat(_settings, "tick_time", 0.2f);
    _active = false;
    _retracted = true;
    _busy = true;
    _tickAccumulator = 0.0f;
    _graceRunning = false;
    _graceTime = 0.0f;

    _root = BQGameObject::create();
    if (_root == nullptr) return false;
    _root->setCascadeOpacityEnabled(true);
    _root->initAnimations(_settings.at("animations_root").asValueMap());
    addChild(_root);
    _root->setAnimationFrame("intro", 0);
    _root->runAction(animationThen(_root, "intro", getKey(), [this] {
        setActive(true);
        setBusy(false);
    }));
    return true;
}

void BQCORottenForestRoot::fixedUpdate(float dt)
{
    // Time spent busy is not gathered, so the tick count resumes where it stood once the
    // transition is over.
    if (!isActive() || isBusy()) return;
    _tickAccumulator += dt;
    if (_graceRunning) _graceTime += dt;
    if (_tickAccumulator < _tickTime) return;
    // Starts again from zero and drops the excess: with steps of 0.15 s and a tick of 0.2 s the
    // searches come every 0.3 s.
    _tickAccumulator = 0.0f;
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene == nullptr) return;
    scene->findUnitsAndRunMethod(BQGameplayScene::getTargetArmy(getArmyType(), 0), 1,
                                 [this](BQUnit* unit) { return isValidTarget(unit); },
                                 [this](int count) { onEndSearch(count); });
}

bool BQCORottenForestRoot::isValidTarget(BQUnit* unit)
{
    if (unit->isFlying() || unit->isDead()) return false;
    return BQUtils::isInRangeBand(unit->getFloorPosition(), getPosition(), 0.0f, static_cast<float>(_range));
}

void BQCORottenForestRoot::onEndSearch(int count)
{
    // While hidden, an empty search changes nothing and the grace clock is not touched.
    if (isRetracted()) {
        if (count != 0) burstOut();
        return;
    }
    if (count != 0) {
        // A unit that comes back during the grace time cancels it, and the next empty search
        // starts a full second again.
        _graceRunning = false;
    } else if (!_graceRunning) {
        // The first empty search only starts the clock; a later one does the withdrawing.
        _graceRunning = true;
        _graceTime = 0.0f;
    } else if (_graceTime >= kGraceSeconds) {
        withdraw();
    }
}

void BQCORottenForestRoot::burstOut()
{
    // Ends the endless idle, which would otherwise go on changing the frames under the burst
    // animation.
    _root->stopAllActions();
    setRetracted(false);
    setBusy(true);
    BQCommonObjectTrace::record(this, "burst");
    if (BQUtils::random01(BQRandom::Stream::Presentation) > kSoundChance) playSounds(_loopSound);
    _root->runAction(BQUtils::sequenceWithCallback(BQUtils::createAnimateStep(_root, "introLoop", getKey()), [this] {
        setBusy(false);
        _root->runAction(engine::RepeatForever::create(engine::Sequence::create(
            engine::DelayTime::create(kLoopWait), engine::CallFunc::create([this] { playLoopOnce(); }),
            engine::DelayTime::create(kLoopRest), nullptr)));
    }));
}

void BQCORottenForestRoot::withdraw()
{
    _graceRunning = false;
    // Ends the repeating loop as well, so no further playLoopOnce call can come during the
    // withdrawal.
    _root->stopAllActions();
    setRetracted(true);
    setBusy(true);
    BQCommonObjectTrace::record(this, "withdraw");
    // This step is only measured, not run: animationThen makes its own "out" below, and the
    // duration read here lets the sound fade over exactly the same time.
    engine::ActionInterval* out = BQUtils::createAnimateStep(_root, "out", getKey());
    if (BQActionSoundFadeOut* fade = BQActionSoundFadeOut::create(getLoopSoundId(), out->getDuration())) {
        _root->runAction(BQUtils::sequenceWithCallback(fade, [this] { stopLoopSound(); }));
    }
    // Runs beside the fade. Units that walk near meanwhile are noticed only by a search after this
    // callback has cleared the busy flag.
    _root->runAction(animationThen(_root, "out", getKey(), [this] { setBusy(false); }));
}

void BQCORottenForestRoot::playLoopOnce()
{
    if (_graceRunning) return;
    _root->runAction(BQUtils::createAnimateStep(_root, "loop", getKey()));
}
