/*
 * Runs a boss that rises in level by two routes, a timer in fixedUpdate and the stages of
 * advanceDamageStage. Both go through raiseLevel, and both check the level first so that the same
 * step is not taken twice. The first two stages also stun the boss, set its health to a share of
 * the maximum and hang a pair of spikes on an attach point; the third kills it. The breath objects
 * around it are children that stay invisible until the idle animation fades them in, and they fade
 * out at death.
 */
#include "game/entities/BQUnitMegaBossDragon.h"

#include "engine/foundation/Log.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQUtils.h"
#include "game/gameplay/BQExoSkeletonAttachPoint.h"
#include "game/gameplay/BQFadeIn.h"
#include "game/gameplay/BQFadeOut.h"

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

constexpr float kBreathFadeSeconds = 0.5f;

struct BreathPlace {
    const char* file;
    Vec2 position;
    bool flipped;
};

// The last three rows mirror the first three: the x values of a pair add up to 287 (237 + 50, 212
// + 75, 182 + 105), so moving one breath sideways means moving its twin by the opposite amount.
const BreathPlace kBreaths[BQUnitMegaBossDragon::kBreathCount] = {
    {"mega_boss_dragon_breath_1_animations.plist", Vec2(237, -150), false},
    {"mega_boss_dragon_breath_2_animations.plist", Vec2(212, -155), false},
    {"mega_boss_dragon_breath_3_animations.plist", Vec2(182, -225), false},
    {"mega_boss_dragon_breath_1_animations.plist", Vec2(50, -150), true},
    {"mega_boss_dragon_breath_2_animations.plist", Vec2(75, -155), true},
    {"mega_boss_dragon_breath_3_animations.plist", Vec2(105, -225), true},
};

} // namespace

// Numbers start at 1 while the array starts at 0; a number out of range gives null.
BQGameObject* BQUnitMegaBossDragon::getBreath(int number) const
{
    return number >= 1 && number <= kBreathCount ? _breaths[number - 1] : nullptr;
}

void BQUnitMegaBossDragon::setBreath(int number, BQGameObject* breath)
{
    if (number >= 1 && number <= kBreathCount) _breaths[number - 1] = breath;
}

bool BQUnitMegaBossDragon::init(ValueMap settings, Vec2 position, int level)
{
    if (!BQUnit::init(std::move(settings), position, level)) return false;
    _damageStage = 0;
    _fadeTime = 0.0f;
    _bossAttachPoint = BQExoSkeletonAttachPoint::create(getExoSkeletonNode(), "boss");
    if (_bossAttachPoint != nullptr) addChild(_bossAttachPoint);
    _cooldownIndex = 0;
    const engine::ValueVector& cooldowns = BQUtils::getValue(_settings, "level_cooldown").asValueVector();
    // Without cooldowns the timer does not run, and the level rises only through the damage
    // stages.
    _levelTimerStopped = cooldowns.empty();
    if (_levelTimerStopped) engine::log("ERROR: BQUnitMegaBossDragon: \"%s\" has no level_cooldown", getName().c_str());
    _levelTimer = cooldowns.empty() ? 0.0f : cooldowns.front().asFloat();
    _spikeRight = nullptr;
    _spikeLeft = nullptr;
    _healthFifths = 5;
    return true;
}

void BQUnitMegaBossDragon::createAnimations()
{
    for (int i = 0; i < kBreathCount; ++i) {
        BQGameObject* breath = BQGameObject::create();
        // Stored even when null, so the other breaths keep their numbers.
        _breaths[i] = breath;
        if (breath == nullptr) continue;
        breath->loadAnimations(kBreaths[i].file);
        addChild(breath, 1);
        breath->setOpacity(0);
        breath->setPosition(kBreaths[i].position);
        if (kBreaths[i].flipped) breath->flipX(true);
    }
    BQUnit::createAnimations();
}

void BQUnitMegaBossDragon::playIdleAnimation()
{
    BQUnit::playIdleAnimation();
    for (int number = 1; number <= kBreathCount; ++number) {
        BQGameObject* breath = getBreath(number);
        if (breath == nullptr) continue;
        // Idle comes back after a stun; without this the old run loop would go on beside the new
        // one.
        breath->stopAllActions();
        if (BQFadeIn* fade = BQFadeIn::create({}, kBreathFadeSeconds)) breath->runAction(fade);
        if (engine::ActionInterval* run = breath->createAnimate("run")) breath->runAction(engine::RepeatForever::create(run));
    }
}

void BQUnitMegaBossDragon::playDeathAnimation()
{
    BQUnit::playDeathAnimation();
    fadeOutParts();
}

void BQUnitMegaBossDragon::fadeOutParts()
{
    for (int number = 1; number <= kBreathCount; ++number) {
        BQGameObject* breath = getBreath(number);
        if (breath == nullptr) continue;
        if (BQFadeOut* fade = BQFadeOut::create(kBreathFadeSeconds)) breath->runAction(fade);
    }
}

void BQUnitMegaBossDragon::raiseLevel()
{
    ++_level;
    upgradeSkillsToLevel(_level);
}

void BQUnitMegaBossDragon::fixedUpdate(float dt)
{
    BQUnit::fixedUpdate(dt);
    if (_levelTimerStopped || isRemoved()) return;
    _levelTimer -= dt;
    if (_levelTimer > 0.0f || _level > 2) return;
    // From level 1 the first cooldown leads to level 2 and the second to level 3, where the timer
    // has no more to do. If a damage stage has already raised the boss to 2 during the first
    // cooldown, 2 < 0 + 2 fails: nothing is raised, the second cooldown still runs in full and
    // then gives level 3.
    if (_level < _cooldownIndex + 2) {
        raiseLevel();
        if (_level > 2) return;
    }
    ++_cooldownIndex;
    const engine::ValueVector& cooldowns = BQUtils::getValue(_settings, "level_cooldown").asValueVector();
    if (_cooldownIndex >= static_cast<int>(cooldowns.size())) {
        // A short list would be read past its end: the timer stops instead.
        engine::log("ERROR: BQUnitMegaBossDragon: \"%s\" level_cooldown has no entry %d", getName().c_str(),
                    _cooldownIndex);
        _levelTimerStopped = true;
        return;
    }
    _levelTimer = cooldowns[static_cast<std::size_t>(_cooldownIndex)].asFloat();
}

void BQUnitMegaBossDragon::advanceDamageStage()
{
    switch (_damageStage) {
    case 0:
    case 1: {
        const bool first = _damageStage == 0;
        setAnimationSuffix(first ? "Damage1" : "Damage2");
        attachSpikes(first ? "asset_spikes_over_boss_damage1.png" : "asset_spikes_over_boss_damage2.png", 0.0f);
        stun();
        _damageStage = first ? 1 : 2;
        // Rises only if the timer has not done it already: stage 0 lifts level 1 to 2, and stage 1
        // lifts level 2 to 3.
        if (_level == (first ? 1 : 2)) raiseLevel();
        break;
    }
    case 2:
        setAnimationSuffix("");
        die(true, true, true, true);
        break;
    default:
        setAnimationSuffix("");
        break;
    }
}

void BQUnitMegaBossDragon::stun()
{
    // The cannons stun it five times before their last shot: at no fifth left it would count as dead while it
    // still fights, so the last fifth goes only with the third stage advance that kills it.
    if (_healthFifths > 1) _healthFifths -= 1;
    // Set from the maximum, not subtracted, so damage taken in between is overwritten. With a
    // maximum of 1000 the stuns leave 800, 600, 400, 200 and then 200 again.
    setHealth(_maxHealth / 5 * _healthFifths);
    onHealthChanged();
    cancelAllSkills(true);
    setInactive(true);
    stopAnimations();
    engine::Vector<engine::FiniteTimeAction*> steps;
    // A missing animation is left out, and the callback after them still ends the stun. It has to
    // come last, as the boss stays inactive while they play.
    for (const char* name : {"toStunned", "stunned", "toIdle"}) {
        if (engine::ActionInterval* animate = createAnimate(name)) steps.pushBack(animate);
    }
    steps.pushBack(engine::CallFunc::create([this] {
        playIdleAnimation();
        setInactive(false);
    }));
    runAction(engine::Sequence::create(steps));
}

void BQUnitMegaBossDragon::attachSpikes(const std::string& spriteFrame, float fadeInSeconds)
{
    // The old pair goes first, so the spikes of a later stage replace those of the one before.
    if (_spikeRight != nullptr) _spikeRight->removeFromParentAndCleanup(true);
    if (_spikeLeft != nullptr) _spikeLeft->removeFromParentAndCleanup(true);
    _spikeRight = nullptr;
    _spikeLeft = nullptr;
    if (_bossAttachPoint == nullptr) return;
    for (bool left : {false, true}) {
        engine::Sprite* spike = engine::Sprite::createWithSpriteFrameName(spriteFrame);
        if (spike == nullptr) continue;
        // The right spike hangs by its top right corner at x = 1 and the left one by its top left
        // corner at x = -1, so the two overlap by two units and leave no gap in the middle.
        spike->setAnchorPoint(left ? Vec2(0.0f, 1.0f) : Vec2(1.0f, 1.0f));
        spike->setPosition(left ? Vec2(-1.0f, -14.0f) : Vec2(1.0f, -14.0f));
        spike->setFlippedX(left);
        spike->setScale(1.23f);
        _bossAttachPoint->addChild(spike, 1);
        // A time of 0, as the damage stages pass, skips the fade and shows the spikes at once.
        if (fadeInSeconds > 0.0f) {
            spike->setOpacity(0);
            spike->runAction(engine::FadeIn::create(fadeInSeconds));
        }
        (left ? _spikeLeft : _spikeRight) = spike;
    }
}
