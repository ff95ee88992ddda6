/*
 * Takes the owner out of play, moves it along its path underground and brings it back up. start
 * plays the way in and disables the owner, updateCustom counts the walk down once dugIn has
 * cleared _animating, and then plays the way out, whose end calls endBurial. _underground marks a
 * burial whose changes to the owner are still to be undone; restoreOwner clears it, whether the
 * burial ends by animation, watchdog or cancel.
 */
#include "game/skills/BQSkillUnitBuried.h"

#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQGameSettings.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQHealthBar.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/objects/BQCommonObject.h"
#include "game/objects/BQCommonObjectFactory.h"
#include "game/skills/BQSkillTrace.h"

#include <string>

using engine::Value;
using engine::ValueMap;

bool BQSkillUnitBuried::init(BQGameObject* owner, engine::ValueMap settings)
{
    if (!BQSkill::init(owner, std::move(settings))) return false;
    // The walk underground goes on while the owner is out of play.
    _runsWhileOwnerDisabled = true;
    _duration = BQUtils::getFloat(_settings, "duration", 0.0f);
    const float factor = BQUtils::getFloat(_settings, "speed_factor", 1.0f);
    // The factor is divided out again in restoreOwner, so zero must not get through; zero and
    // negative values count as 1.
    _speedFactor = factor > 0.0f ? factor : 1.0f;
    _castBlocked = BQUtils::getBool(_settings, "cast_blocked", false);
    _remaining = _duration;
    return true;
}

bool BQSkillUnitBuried::canExecute()
{
    if (_ownerUnit == nullptr || !_owner->isEnabled() || !BQSkill::canExecute()) return false;
    return _castBlocked || !_ownerUnit->isInMelee();
}

void BQSkillUnitBuried::start()
{
    if (_ownerUnit == nullptr) return;
    BQSkill::start();
    _owner->runAction(engine::Sequence::create(createOwnerAnimate("buriedIn"),
                                               engine::CallFunc::create(bindCallback([this] { dugIn(); })), nullptr));
    placeDecal("decal_in");
    _ownerUnit->stopFighting();
    _owner->setEnabled(false);
    _owner->removeAllModifiers();
    _ownerUnit->setWalkAnimationPrefix(BQUtils::getValue(_settings, "animation_prefix").asString());
    if (BQHealthBar* bar = _ownerUnit->getLifeBar()) bar->hide();
    // Multiplied in and later divided out, instead of saving the old value, so a change made to
    // the factor meanwhile is kept: 1.0 becomes 2.0 with a factor of 2, and 1.0 again at the end.
    _owner->setSpeedFactor(_owner->getSpeedFactor() * _speedFactor);
    _animating = true;
    _elapsed = 0.0f;
    _underground = true;
    // Where it goes in, so a run can tell how far on it comes up.
    BQSkillTrace::record(this, ("dig " + std::to_string(_ownerUnit->getNodeIndex())).c_str());
}

void BQSkillUnitBuried::placeDecal(const char* key)
{
    const Value& config = BQUtils::getValue(_settings, key);
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (config.getType() != Value::Type::MAP || scene == nullptr) return;
    ValueMap copy = config.asValueMap();
    const ValueMap resolved = BQGameSettings::getInstance()->resolveCommonSettings(copy, _level);
    BQCommonObject* decal = BQCommonObjectFactory::getInstance()->create(resolved, _owner->getPosition(), nullptr, nullptr);
    if (decal == nullptr) return;
    decal->setAnchorPoint(_owner->getAnchorPoint());
    if (_owner->isFlippedX()) decal->flipX(true);
    scene->addToDecals(decal);
}

void BQSkillUnitBuried::dugIn()
{
    // Lets updateCustom start the walk; until then the time of the digging animation is not taken
    // from _remaining.
    _animating = false;
    resetCooldown();
    _ownerUnit->returnToPath(25, 0, true, 50, false, false);
}

void BQSkillUnitBuried::updateCustom()
{
    if (_ownerUnit == nullptr || !_underground) return;
    // Counts from the start through both animations and the walk, unlike _remaining, which counts
    // the walk alone.
    _elapsed += _deltaTime;
    if (!_animating) {
        _remaining -= _deltaTime;
        if (_remaining > 0.0f) {
            _ownerUnit->updateMovement();
            return;
        }
        // Nothing of the walk may run on beside the surfacing animation.
        _owner->stopAllActions();
        _owner->runAction(engine::Sequence::create(createOwnerAnimate("buriedOut"),
                                                   engine::CallFunc::create(bindCallback([this] { endBurial(); })),
                                                   nullptr));
        const Value& sound = BQUtils::getValue(_settings, "buried_out_sound");
        if (sound.getType() == Value::Type::MAP) playSounds(sound.asValueMap());
        placeDecal("decal_out");
        // Keeps the next updates out of this branch, so the surfacing is started once.
        _animating = true;
        BQSkillTrace::record(this, ("surface " + std::to_string(_ownerUnit->getNodeIndex())).c_str());
        return;
    }
    // Reached only while an animation plays, since the walking branch returns before it. It covers
    // an animation whose closing callback does not come, which would leave the owner disabled.
    if (_elapsed > kWatchdogSeconds) {
        BQUtils::recordError("Error: buried was hang", 3);
        BQSkillTrace::record(this, "watchdog");
        endBurial();
    }
}

void BQSkillUnitBuried::restoreOwner()
{
    _underground = false;
    // Refilled here for the next burial, as start does not set it.
    _remaining = _duration;
    _owner->setSpeedFactor(_owner->getSpeedFactor() / _speedFactor);
    _ownerUnit->setWalkAnimationPrefix("");
    // A dead owner gets its speed and animation prefix back but is neither enabled nor shown with
    // a life bar.
    if (_ownerUnit->isDead()) return;
    _owner->setEnabled(true);
    if (BQHealthBar* bar = _ownerUnit->getLifeBar()) bar->show();
}

void BQSkillUnitBuried::endBurial()
{
    // The watchdog and the animation's own end may both come here.
    if (!_underground || _ownerUnit == nullptr) return;
    // Comes first because it clears _underground, which turns a second caller away at the test
    // above.
    restoreOwner();
    // Serves the way out as well: it clears _animating, restarts the cooldown and sends the owner
    // back to its path.
    dugIn();
    BQSkill::finish();
}

void BQSkillUnitBuried::onCanceled()
{
    _animating = false;
    _elapsed = 0.0f;
    // Above ground there is nothing to undo, and dividing the speed factor again would leave it
    // wrong.
    if (_underground && _ownerUnit != nullptr) restoreOwner();
}
