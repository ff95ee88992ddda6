/*
 * Turns a machine's death into an overheated state that ends in an explosion, a repair or a
 * cancel. onDeath starts the skill, start plays the optional opening, and beginOverheat sets the
 * overheated flag, the looped animation and the tagged explosion timer. That flag lives on the
 * machine and guards the endings: explode and onCanceled do nothing without it, and explode clears
 * it before it plays the death. The timer and the check in updateCustom both lead to explode,
 * while onRepaired stops the timer and reopens the death for the next time.
 */
#include "game/skills/BQSkillUnitOverheat.h"

#include "engine/scene/ActionInterval.h"
#include "game/app/BQGameSettings.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQHealthBar.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/objects/BQCommonObject.h"
#include "game/objects/BQCommonObjectFactory.h"
#include "game/skills/BQSkillTrace.h"

using engine::Value;
using engine::ValueMap;

namespace {

// Seconds of summed step time between two checks for living enemies. With steps of 0.016 s the
// check runs on every second step, at 0.032 s, and the surplus is dropped as the timer goes back
// to zero.
constexpr float kCheckInterval = 0.03f;

} // namespace

bool BQSkillUnitOverheat::init(BQGameObject* owner, ValueMap settings)
{
    if (!BQSkill::init(owner, std::move(settings))) return false;
    // Only a death starts it: an automatic overheat would start at the machine's first free step.
    setManualOnly();
    _runsWhileOwnerDisabled = true;
    _checkTimer = 0.0f;
    _loopSound = BQUtils::getValue(_settings, "sound_loop").asValueMap();
    _deathSound = BQUtils::getValue(_settings, "sound_death").asValueMap();
    return true;
}

// True lets the ordinary death go on; false withholds it, because explode later plays the death
// animation and gives the rewards itself.
bool BQSkillUnitOverheat::onDeath(bool /*byAttack*/)
{
    if (machine() == nullptr || machine()->isKilled()) return true;
    tryExecute();
    return false;
}

void BQSkillUnitOverheat::start()
{
    BQSkill::start();
    _checkTimer = 0.0f;
    if (_owner == nullptr) return;
    const Value& fx = BQUtils::getValue(_settings, "fx");
    if (fx.getType() == Value::Type::MAP) {
        // The settings, the level and the position are read when the delay ends, so the effect
        // appears where the machine is at that moment.
        auto spawnFx = bindCallback([this] {
            ValueMap config = BQUtils::getValue(_settings, "fx").asValueMap();
            const ValueMap resolved = BQGameSettings::getInstance()->resolveCommonSettings(config, _level);
            BQCommonObject* object = BQCommonObjectFactory::getInstance()->create(resolved, _owner->getPosition(), nullptr, nullptr);
            engine::Node* layer = BQUtils::getGameplayLayer(BQUtils::getValue(_settings, "layer").asString());
            if (object != nullptr && layer != nullptr) layer->addChild(object);
        });
        _owner->runAction(BQUtils::delayedCallback(spawnFx, BQUtils::getValue(fx.asValueMap(), "delay").asFloat()));
    }
    const std::string opening = BQUtils::getValue(_settings, "animation_start").asString();
    // Without an opening the overheat begins within this call. With one, the flag is set only when
    // the animation ends, so an explode call during the opening does nothing.
    if (opening.empty()) {
        beginOverheat();
        return;
    }
    _owner->runAction(BQUtils::sequenceWithCallback(createOwnerAnimate(opening), bindCallback([this] { beginOverheat(); })));
}

void BQSkillUnitOverheat::beginOverheat()
{
    if (machine() == nullptr) return;
    machine()->setOverheated(true);
    BQSkillTrace::record(this, "overheated");
    if (engine::ActionInterval* loop = _owner->createAnimate(BQUtils::getValue(_settings, "animation_loop").asString())) {
        _owner->runAction(engine::RepeatForever::create(loop));
    }
    engine::Action* timer = BQUtils::delayedCallback(bindCallback([this] { explode(); }),
                                                     BQUtils::getValue(_settings, "duration").asFloat());
    // The tag lets stopExplosionTimer remove this one action and leave the endless animation
    // running.
    timer->setTag(kExplosionTag);
    _owner->runAction(timer);
    playSound(_loopSound);
}

void BQSkillUnitOverheat::updateCustom()
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene == nullptr || machine() == nullptr || !scene->isLastWaveLaunched() || !machine()->isOverheated()) return;
    _checkTimer += _deltaTime;
    if (_checkTimer < kCheckInterval) return;
    _checkTimer = 0.0f;
    // The level can only end once the machines that no one will repair are gone.
    if (!scene->hasLivingEnemies()) explode();
}

void BQSkillUnitOverheat::explode()
{
    // The timer, the last-enemy check and an interrupted repair may all come in one step: one explosion.
    if (machine() == nullptr || !machine()->isOverheated()) return;
    stopLoopingSound();
    // Cleared before the death is played, so that a second call reaching explode from there or
    // from the timer returns at the guard above.
    machine()->setOverheated(false);
    BQSkillTrace::record(this, "exploded");
    // The death calls below may drop other references to this skill; its own reference keeps
    // _deathSound valid until the sounds are started.
    retain();
    machine()->playDeathAnimation();
    machine()->giveDeathRewards();
    playSounds(_deathSound);
    release();
}

// Only the timer goes. The overheated flag stays set, so the last-enemy check in updateCustom can
// still explode the machine.
void BQSkillUnitOverheat::stopExplosionTimer()
{
    if (_owner != nullptr) _owner->stopActionByTag(kExplosionTag);
}

int BQSkillUnitOverheat::getRepairLoopTimes() const
{
    return BQUtils::getValue(_settings, "repair_loop_times").asInt();
}

void BQSkillUnitOverheat::onRepaired()
{
    BQUnit* unit = machine();
    if (unit == nullptr) return;
    // Ends the endless animation and the explosion timer together, so the timer cannot call
    // explode on a repaired machine.
    unit->stopAllActions();
    stopLoopingSound();
    unit->setInactive(false);
    // The setting is a share, not a number out of 100: 0.5 with a maximum of 125 gives 62.5, which
    // the cast cuts to 62.
    unit->setHealth(static_cast<int>(BQUtils::getValue(_settings, "health_percentage").asFloat() *
                                     static_cast<float>(unit->getMaxHealth())));
    unit->onHealthChanged();
    if (unit->getLifeBar() != nullptr) unit->getLifeBar()->show();
    unit->setOverheated(false);
    unit->setFacing(BQUnit::kFacingNone);
    // Back from its death: the next one must run in full.
    unit->reopenDeath();
    unit->playIdleAnimation();
    unit->setEnabled(true);
    BQSkillTrace::record(this, "repaired");
    finish();
}

void BQSkillUnitOverheat::onCanceled()
{
    // After an explosion or a repair the flag is already cleared, so a later cancel changes
    // nothing. A timer still running after a cancel finds the flag cleared too, and explode
    // returns at once.
    if (machine() == nullptr || !machine()->isOverheated()) return;
    stopLoopingSound();
    machine()->setOverheated(false);
}
