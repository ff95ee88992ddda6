/*
 * Runs a timed flight as a chain of steps tied together by animation callbacks. start() disables
 * the owner and plays the take-off, whose callback takeOff() saves the owner's points, swaps in
 * the flying ones and hands over to resume(). From then on updateCustom() counts the time down and
 * moves the owner, until it plays the landing, whose callback landed() restores and finishes.
 * _busy marks the two animations, when the owner is disabled, and _flying marks that there are
 * saved values to put back. onCanceled() relies on the two flags to undo just what has been done
 * so far.
 */
#include "game/skills/BQSkillUnitFly.h"

#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQHealthBar.h"
#include "game/entities/BQUnit.h"
#include "game/skills/BQSkillTrace.h"

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

// Leaves point untouched when the key holds no map, so callers must test the result before using
// it.
bool pointOf(const ValueMap& settings, const char* key, Vec2& point)
{
    const Value& value = BQUtils::getValue(settings, key);
    if (value.getType() != Value::Type::MAP) return false;
    point = BQUtils::getVec2(value.asValueMap());
    return true;
}

} // namespace

bool BQSkillUnitFly::init(BQGameObject* owner, engine::ValueMap settings)
{
    if (!BQSkill::init(owner, std::move(settings))) return false;
    _duration = BQUtils::getFloat(_settings, "duration", 0.0f);
    const float factor = BQUtils::getFloat(_settings, "speed_factor", 1.0f);
    // The factor must stay above zero because restore() divides by it; zero or a negative setting
    // falls back to 1, which leaves the speed alone.
    _speedFactor = factor > 0.0f ? factor : 1.0f;
    _castBlocked = BQUtils::getBool(_settings, "cast_blocked", false);
    _safeNodes = BQUtils::getInt(_settings, "safe_nodes_to_exit", 30);
    _remaining = _duration;
    return true;
}

// Only up and down have a suffix: "flyInit" becomes "flyInitUp" or "flyInitDown", and any other
// facing keeps the plain name.
std::string BQSkillUnitFly::byFacing(const std::string& base, int facing)
{
    if (facing == BQUnit::kFacingUp) return base + "Up";
    if (facing == BQUnit::kFacingDown) return base + "Down";
    return base;
}

bool BQSkillUnitFly::canExecute()
{
    if (_ownerUnit == nullptr || !BQSkill::canExecute()) return false;
    if (!_castBlocked && _ownerUnit->isInMelee()) return false;
    // The limit is inclusive: with the default of 30, an owner with 30 nodes left may take off and
    // one with 29 may not.
    return _ownerUnit->getRemainingNodes() >= _safeNodes;
}

void BQSkillUnitFly::start()
{
    if (_ownerUnit == nullptr) return;
    // Read before the base start, so nothing done there can change which take-off animation is
    // picked.
    const int facing = _ownerUnit->getFacing();
    BQSkill::start();
    _owner->hideModifierEffects();
    if (BQHealthBar* bar = _ownerUnit->getLifeBar()) bar->hide();
    _owner->setEnabled(false);
    // Keeps updateCustom() from spending flight time or moving the owner until resume() clears it.
    _busy = true;
    _owner->runAction(engine::Sequence::create(createOwnerAnimate(byFacing("flyInit", facing)),
                                               engine::CallFunc::create(bindCallback([this] { takeOff(); })), nullptr));
}

void BQSkillUnitFly::takeOff()
{
    _ownerUnit->stopFighting();
    _ownerUnit->setWalkAnimationPrefix("fly");
    _ownerUnit->setDeathAnimationPrefix("fly");
    // Multiplied into the current factor, not assigned, so that restore() can divide it out again
    // and keep changes made in flight: 1.5 with a factor of 2 flies at 3, and if something halves
    // that to 1.5, landing leaves 0.75.
    _owner->setSpeedFactor(_owner->getSpeedFactor() * _speedFactor);
    _ownerUnit->setFlying(true);
    _ownerUnit->setCanBeBlocked(false);
    _flying = true;
    // The saving has to come before the overrides below, or restore() would put the flying points
    // back instead of the walking ones.
    _savedHit = _ownerUnit->getHitOffset();
    _savedHead = _ownerUnit->getHeadOffset();
    _savedModifier = _owner->getModifierPosition();
    BQHealthBar* bar = _ownerUnit->getLifeBar();
    if (bar != nullptr) _savedLifeBar = bar->getPosition();
    _savedFoot = _ownerUnit->getFootPosition();
    // One variable serves all the points: a setter runs only when its own key has just filled it,
    // and a missing key keeps the owner's present value.
    Vec2 point;
    if (pointOf(_settings, "hit_position", point)) _ownerUnit->setHitOffset(point);
    if (pointOf(_settings, "head_position", point)) _ownerUnit->setHeadOffset(point);
    if (pointOf(_settings, "modifier_position", point)) _owner->setModifierPosition(point);
    const Value& lifeBar = BQUtils::getValue(_settings, "life_bar");
    if (bar != nullptr && lifeBar.getType() == Value::Type::MAP) {
        // Only "y" is taken from the settings; the horizontal offset is fixed at 0.
        const float y = BQUtils::getFloat(lifeBar.asValueMap(), "y", 0.0f);
        bar->setPosition(BQUtils::getOffsetFromAnchor(_owner, Vec2(0.0f, y)));
    }
    if (pointOf(_settings, "foot_position", point)) _ownerUnit->setFootPosition(point);
    BQSkillTrace::record(this, "take_off");
    resume();
}

// Shared by take-off, landing and cancel: it ends the disabled spell that start() or
// updateCustom() began. The effects are moved before they are shown, since the modifier position
// may just have changed.
void BQSkillUnitFly::resume()
{
    _owner->moveModifierEffects();
    _owner->showModifierEffects();
    if (BQHealthBar* bar = _ownerUnit->getLifeBar()) bar->show();
    _owner->setEnabled(true);
    _busy = false;
    _ownerUnit->returnToPath(25, 0, true, 50, false, false);
}

void BQSkillUnitFly::updateCustom()
{
    // The animations do not count towards the duration, which runs only between the end of
    // take-off and the start of landing.
    if (_busy || _ownerUnit == nullptr) return;
    _remaining -= _deltaTime;
    if (_remaining > 0.0f) {
        _ownerUnit->updateMovement();
        return;
    }
    const std::string landing = byFacing("flyEnd", _ownerUnit->getFacing());
    // Must come before the landing is run below, as it would otherwise stop that sequence too and
    // landed() would not be called.
    _owner->stopAllActions();
    _owner->hideModifierEffects();
    if (BQHealthBar* bar = _ownerUnit->getLifeBar()) bar->hide();
    _owner->setEnabled(false);
    _owner->runAction(engine::Sequence::create(createOwnerAnimate(landing),
                                               engine::CallFunc::create(bindCallback([this] { landed(); })), nullptr));
    _busy = true;
}

void BQSkillUnitFly::landed()
{
    restore();
    resume();
    BQSkillTrace::record(this, "land");
    BQSkill::finish();
}

// Undoes takeOff() and must run once for each take-off, since a second run would divide the speed
// again. It also refills the time for the next flight.
void BQSkillUnitFly::restore()
{
    _ownerUnit->setWalkAnimationPrefix("");
    // An owner that died in the air keeps the "fly" prefix for its death animation.
    if (!_ownerUnit->isDead()) _ownerUnit->setDeathAnimationPrefix("");
    _remaining = _duration;
    _owner->setSpeedFactor(_owner->getSpeedFactor() / _speedFactor);
    _ownerUnit->setFlying(false);
    _ownerUnit->setCanBeBlocked(true);
    _flying = false;
    _ownerUnit->setHitOffset(_savedHit);
    _ownerUnit->setHeadOffset(_savedHead);
    _owner->setModifierPosition(_savedModifier);
    if (BQHealthBar* bar = _ownerUnit->getLifeBar()) bar->setPosition(_savedLifeBar);
    _ownerUnit->setFootPosition(_savedFoot);
}

void BQSkillUnitFly::onCanceled()
{
    if (_ownerUnit == nullptr) return;
    // A cancel during take-off finds only _busy set, in mid-flight only _flying, and during the
    // landing both. The points are restored first so that resume() places the effects by the
    // walking values.
    if (_flying) restore();
    if (_busy) resume();
}
