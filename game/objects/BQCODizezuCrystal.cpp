/*
 * Runs a cycle of timed states: startCooldown blocks taps and waits, onReady lets taps in, and
 * onTouch shoots and sets the timer that leads back to startCooldown. onTouch has the scene hand
 * units to shootAt, which makes the bullet, sets the target and turns _beamOn on. While _beamOn is
 * set, fixedUpdate watches that target and starts the cooldown early if it is lost. Each state
 * change stops the object's running actions before it starts its own loop.
 */
#include "game/objects/BQCODizezuCrystal.h"

#include "engine/foundation/Log.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQBullet.h"
#include "game/entities/BQBulletFactory.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQTarget.h"
#include "game/objects/BQCommonObjectTrace.h"

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

constexpr const char* kRangeFrame = "dizezu_crystal_range.png";
const Vec2 kMuzzle(0.0f, 36.0f);

} // namespace

bool BQCODizezuCrystal::init(ValueMap settings, Vec2 position, BQTarget* target, BQUnit* owner)
{
    if (!BQCOTouch::init(std::move(settings), position, target, owner)) return false;
    const Value& sparkles = BQUtils::getValue(_settings, "sparkles");
    _sparkles = BQGameObject::create(sparkles.getType() == Value::Type::MAP ? sparkles.asValueMap() : ValueMap{},
                                     position + kMuzzle);
    // A plain object stands in when creation fails, so the code below and later beams can use
    // _sparkles without a check.
    if (_sparkles == nullptr) _sparkles = BQGameObject::create();
    _sparkles->setPosition(position + kMuzzle);
    _sparkles->setOpacity(0);
    if (BQGameplayScene* scene = BQUtils::getGameplayScene()) scene->addToTop(_sparkles, 0);
    // Off before the first cooldown, so that startCooldown skips its beam-off branch.
    _beamOn = false;
    setTouchEnabled(false);
    startCooldown();
    return true;
}

void BQCODizezuCrystal::startCooldown()
{
    if (_beamOn) {
        _beamOn = false;
        setTarget(nullptr);
        BQCommonObjectTrace::record(this, "beam off");
        _sparkles->runAction(engine::Sequence::create(
            engine::FadeOut::create(0.2f), engine::CallFunc::create([sparkles = _sparkles] { sparkles->stopAllActions(); }),
            nullptr));
    }
    setTouchEnabled(false);
    // Drops the beam timer when the target died early; left running, it would start the cooldown a
    // second time. It has to come before the new loop and timer, which it would stop as well.
    stopAllActions();
    loopStep("cooldown");
    runAction(BQUtils::delayedCallback([this] { onReady(); },
                                       static_cast<float>(BQUtils::getValue(_settings, "cooldown").asInt())));
}

void BQCODizezuCrystal::onReady()
{
    setTouchEnabled(true);
    stopAllActions();
    loopStep("ready");
    BQCommonObjectTrace::record(this, "ready");
}

void BQCODizezuCrystal::onTouch()
{
    showRange();
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    // With nobody in range the tap costs nothing: the crystal stays ready and only the range has
    // been shown.
    if (scene == nullptr || !scene->hasUnits(0, 1, [this](BQUnit* unit) { return isInRange(unit); })) return;
    setTouchEnabled(false);
    stopAllActions();
    const float duration = BQUtils::getValue(BQUtils::getValue(_settings, "proyectile").asValueMap(), "duration").asFloat();
    runAction(BQUtils::delayedCallback([this] { startCooldown(); }, duration));
    loopStep("shoot");
    scene->findUnitsAndRunMethod(0, BQUtils::getValue(_settings, "max_targets").asInt(),
                                 [this](BQUnit* unit) { return shootAt(unit); }, nullptr);
}

bool BQCODizezuCrystal::isInRange(BQUnit* unit) const
{
    if (unit == nullptr || unit->isDead()) return false;
    const float range = static_cast<float>(BQUtils::getValue(_settings, "range").asInt());
    return BQUtils::isInRangeBand(unit->getEffectivePosition(), const_cast<BQCODizezuCrystal*>(this)->getPosition(),
                                  0.0f, range);
}

bool BQCODizezuCrystal::shootAt(BQUnit* unit)
{
    if (!isInRange(unit)) return false;
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    const Value& description = BQUtils::getValue(_settings, "proyectile");
    if (scene != nullptr && description.getType() == Value::Type::MAP) {
        BQBullet* beam = BQBulletFactory::getInstance()->create(description.asValueMap(), getPosition() + kMuzzle,
                                                                BQTarget::create(unit), this, _level);
        if (beam != nullptr) {
            scene->addToTop(beam, 0);
        } else {
            engine::log("ERROR: BQCODizezuCrystal: no bullet from its \"proyectile\"");
        }
    }
    BQCommonObjectTrace::recordAt(this, "shot", unit->getPosition());
    // Each shot replaces the target, so after shooting A, B and C only C is watched: its death
    // ends the beam, that of A does not.
    setTarget(BQTarget::create(unit));
    _beamOn = true;
    // Also cancels a fade-out left from the last beam, whose closing callback would otherwise stop
    // the new loop.
    _sparkles->stopAllActions();
    _sparkles->runAction(engine::FadeIn::create(0.1f));
    if (engine::ActionInterval* run = _sparkles->createAnimate("run"); run != nullptr && run->getDuration() > 0.0f) {
        _sparkles->runAction(engine::RepeatForever::create(run));
    }
    return true;
}

void BQCODizezuCrystal::fixedUpdate(float dt)
{
    BQGameObject::fixedUpdate(dt);
    // With a beam "duration" of 3 and the target dead after 1 second, the cooldown starts at 1.
    // startCooldown clears _beamOn, so this happens once per beam.
    if (_beamOn && (getTarget() == nullptr || !getTarget()->isAlive())) startCooldown();
}

void BQCODizezuCrystal::showRange()
{
    flashRange(kRangeFrame);
}
