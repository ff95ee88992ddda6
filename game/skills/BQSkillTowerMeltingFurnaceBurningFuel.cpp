/*
 * Drives a burn through an intro, a phase of repeated strikes and a fade. start() plays the intro,
 * and its callback clears _isBurnOver, which lets updateCustom() begin counting burn time and
 * strike time. strike() and endStrike() alternate with the burning loop on the tower. finish() and
 * onCanceled() both go through stopBurning(), so the main mark returns to the ordinary attack
 * either way.
 */
#include "game/skills/BQSkillTowerMeltingFurnaceBurningFuel.h"

#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQUtils.h"
#include "game/gameplay/BQGameObject.h"
#include "game/gameplay/BQTarget.h"

using engine::Value;
using engine::ValueMap;

namespace {

const char* const kRangeDamageKey = "range_damage";
const engine::Vec2 kFlamesPosition(0.0f, 9.0f);

} // namespace

BQSkillTowerMeltingFurnaceBurningFuel::~BQSkillTowerMeltingFurnaceBurningFuel()
{
    // Gives back the reference taken by retain() in init(); the tower holds its own as the parent.
    if (_flames != nullptr) _flames->release();
}

bool BQSkillTowerMeltingFurnaceBurningFuel::init(BQGameObject* owner, ValueMap settings)
{
    if (!BQSkillTowerSimpleAnimationRangeDamage::init(owner, std::move(settings))) return false;
    _isStriking = false;
    _isBurnOver = true;
    _isRetargeting = true;
    const ValueMap& flames = BQUtils::getValue(_settings, "flames").asValueMap();
    _flames = BQGameObject::create(flames, kFlamesPosition);
    if (_flames != nullptr) {
        _flames->retain();
        _flames->initAnimations(BQUtils::getValue(flames, "animations").asValueMap());
        _flames->setVisible(false);
        _owner->addChild(_flames);
    }
    return true;
}

void BQSkillTowerMeltingFurnaceBurningFuel::loadLevelData()
{
    BQSkillTowerSimpleAnimation::loadLevelData();
    _strikeInterval = BQUtils::getFloatForLevel(_level, BQUtils::getValue(_levelSettings, "cooldown_shoot"));
    _burnDuration = BQUtils::getFloatForLevel(_level, BQUtils::getValue(_levelSettings, "duration"));
}

void BQSkillTowerMeltingFurnaceBurningFuel::setBurningMain(bool burning)
{
    // Without an ordinary attack neither mark changes, so the tower is not left with this skill
    // alone switched on or off.
    BQSkill* ordinary = _owner != nullptr ? _owner->getSkillByKey(kRangeDamageKey) : nullptr;
    if (ordinary == nullptr) return;
    setMain(burning);
    ordinary->setMain(!burning);
}

void BQSkillTowerMeltingFurnaceBurningFuel::start()
{
    BQSkill::start();
    if (_owner == nullptr) return;
    setBurningMain(true);
    _burnElapsed = 0.0f;
    // A full timer makes the first strike due on the first step after the intro, if a target is in
    // reach, instead of one interval later.
    _strikeTimer = _strikeInterval;
    // A strike cut short by a cancel must not keep the next burn from ending.
    _isStriking = false;
    _owner->stopAllActions();
    // _isBurnOver stays true until this callback, so the intro uses up none of the burn time and
    // no strike can interrupt it.
    _owner->runAction(engine::Sequence::create(
        createOwnerAnimate(BQUtils::getValue(_settings, "animation_intro").asString()),
        engine::CallFunc::create(bindCallback([this] {
            showFlames();
            _isBurnOver = false;
            loopBurning();
        })),
        nullptr));
    playSounds(_soundStart);
}

void BQSkillTowerMeltingFurnaceBurningFuel::showFlames()
{
    if (_flames == nullptr) return;
    _flames->setVisible(true);
    // A fade-out left from the previous burn ends in Hide; stopping it keeps it from hiding the
    // flames of this one.
    _flames->stopAllActions();
    BQGameObject* flames = _flames;
    _flames->runAction(engine::Sequence::createWithTwoActions(
        BQUtils::createAnimateStep(flames, "fadein", getId()), engine::CallFunc::create([flames] {
            if (engine::ActionInterval* loop = flames->createAnimate("loop")) flames->runAction(engine::RepeatForever::create(loop));
        })));
}

void BQSkillTowerMeltingFurnaceBurningFuel::loopBurning()
{
    const std::string name = BQUtils::getValue(_settings, "animation_loop").asString();
    if (engine::ActionInterval* loop = _owner->createAnimate(name)) _owner->runAction(engine::RepeatForever::create(loop));
}

void BQSkillTowerMeltingFurnaceBurningFuel::updateCustom()
{
    if (_isBurnOver || _owner == nullptr) return;
    _burnElapsed += _deltaTime;
    // A strike in progress holds the end back. With a duration of 5 seconds and a strike from 4.9
    // to 5.4, the burn finishes on the first step after endStrike(), not at 5.
    if (_burnElapsed >= _burnDuration && !_isStriking) {
        finish();
        return;
    }
    _strikeTimer += _deltaTime;
    if (_strikeTimer < _strikeInterval) return;
    const bool aimed = _fixedTarget != nullptr && _fixedTarget->isAlive();
    // The timer is not reset when nobody is found, so the strike stays due and falls on the first
    // step with a target.
    if (!aimed && !findTargets()) return;
    strike();
}

void BQSkillTowerMeltingFurnaceBurningFuel::strike()
{
    // Restarts from zero, so time past the interval is not carried over to the next strike.
    _strikeTimer = 0.0f;
    _isStriking = true;
    _owner->stopAllActions();
    // act() deals the damage at _actionTime within the hit animation, and endStrike() follows when
    // the animation is over.
    _owner->runAction(BQUtils::spawnWithDelayedCallback(
        createOwnerAnimate(BQUtils::getValue(_settings, "animation_hit").asString()),
        bindCallback([this] { endStrike(); }), bindCallback([this] { act(); }), _actionTime));
}

void BQSkillTowerMeltingFurnaceBurningFuel::endStrike()
{
    _isStriking = false;
    // Dropping the fixed target makes the next strike search again instead of holding on to the
    // old one.
    setFixedTarget(nullptr);
    // If another skill has become current or the burn has ended, the loop must not start over the
    // tower's new animation.
    if (_owner->getCurrentSkill() == this && !_isBurnOver) loopBurning();
}

void BQSkillTowerMeltingFurnaceBurningFuel::stopBurning()
{
    setBurningMain(false);
    // Makes updateCustom() return at once, so no further strike starts while the flames fade.
    _isBurnOver = true;
    if (_flames == nullptr) return;
    _flames->stopAllActions();
    _flames->runAction(engine::Sequence::createWithTwoActions(BQUtils::createAnimateStep(_flames, "fadeout", getId()),
                                                              engine::Hide::create()));
}

void BQSkillTowerMeltingFurnaceBurningFuel::finish()
{
    if (_owner == nullptr) return;
    // The ordinary attack gets its main mark back before the base finish ends this skill's turn.
    stopBurning();
    BQSkillTowerSimpleAnimationRangeDamage::finish();
}

void BQSkillTowerMeltingFurnaceBurningFuel::onCanceled()
{
    stopBurning();
}
