/*
 * Runs a monk's sortie as a chain of timed actions. canExecute fixes a target, start takes the
 * monk out of play, and attack brings it out of the temple and picks the leap or the ground
 * strike. Both strikes schedule hit for the blow and endAttack for the way out, which ends in
 * returnToTemple and then finish. _attackName ties the steps together: it is the prefix of the
 * animation names and tells hit which kind of blow it was. _wasAttached and _leftTemple decide
 * whether the monk has to be mounted again.
 */
#include "game/skills/BQSkillShaolinTempleMoveToTarget.h"

#include "engine/scene/ActionEase.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQArmy.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQTowerShaolinTemple.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQTarget.h"
#include "game/modifiers/BQModifierFactory.h"
#include "game/skills/BQSkillTrace.h"

#include <cmath>

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

// Length of the way up and of the way down each, so a leap takes 0.3 s with the blow in the
// middle.
constexpr float kJumpSeconds = 0.15f;
// Ease rates: the rise starts fast and slows towards the top, the fall starts slowly and speeds
// up.
constexpr float kJumpUpRate = 5.0f;
constexpr float kJumpDownRate = 2.0f;
constexpr float kJumpHeightExtra = 3.0f;
// Both an animation prefix, giving "dragonPunchOut" in endAttack, and the mark by which hit knows
// a leap.
const char* const kJumpAttack = "dragonPunch";
// The key under which the other monks' copies of this skill are looked up when targets are
// compared.
const char* const kKey = "shaolin_move_to_target";

} // namespace

int BQSkillShaolinTempleMoveToTarget::levelInt(const char* key) const
{
    // Resolved from _settings at each call, so a new level counts from the next read without any
    // cached number to refresh.
    return BQUtils::getIntForLevel(_level, BQUtils::getValue(_settings, key));
}

float BQSkillShaolinTempleMoveToTarget::levelFloat(const char* key) const
{
    return BQUtils::getFloatForLevel(_level, BQUtils::getValue(_settings, key));
}

BQSkillShaolinTempleMoveToTarget::~BQSkillShaolinTempleMoveToTarget()
{
    // Balances the retain in init.
    if (_jumpShadow != nullptr) _jumpShadow->release();
}

bool BQSkillShaolinTempleMoveToTarget::init(BQGameObject* owner, ValueMap settings)
{
    if (!BQSkill::init(owner, std::move(settings))) return false;
    _owner->setVisible(false);
    for (const Value& name : BQUtils::getValue(_settings, "animation_appear").asValueVector()) {
        _appearAnimations.push_back(name.asString());
    }
    _jumpShadow = BQGameObject::create();
    if (_jumpShadow != nullptr) {
        // The skill's own reference keeps the pointer valid after onOwnerRemoved has taken the
        // shadow off the decals.
        _jumpShadow->retain();
        const std::string frame = BQUtils::getValue(_settings, "jump_shadow").asString();
        if (!frame.empty()) _jumpShadow->setSpriteFrame(frame);
        _jumpShadow->setAnchorPoint(_owner->getAnchorPoint());
        if (BQGameplayScene* scene = BQUtils::getGameplayScene()) scene->addToDecals(_jumpShadow);
        _jumpShadow->setVisible(false);
    }
    return true;
}

// --- Targets ---

bool BQSkillShaolinTempleMoveToTarget::isValidTarget(BQUnit* unit)
{
    if (!BQSkill::isValidTarget(unit)) return false;
    BQGameObject* temple = _owner->getHost();
    // Measured from the temple because an attack moves the monk beside its enemy; its own position
    // serves only when it has no host.
    const Vec2 centre = temple != nullptr ? temple->getPosition() : _owner->getPosition();
    if (!BQTarget::isAimInRangeBand(unit, centre, 0.0f, static_cast<float>(getRange()))) {
        return false;
    }
    if (temple == nullptr) return true;
    for (BQUnit* monk : temple->getUnits()) {
        // The monk skips itself, otherwise its present target would count as taken and canExecute
        // could never keep it.
        if (monk == _owner) continue;
        BQSkill* other = monk->getSkillByKey(kKey);
        BQTarget* held = other != nullptr ? other->getTarget() : nullptr;
        if (held != nullptr && held->getUnit() == unit) return false;
    }
    return true;
}

bool BQSkillShaolinTempleMoveToTarget::canExecute()
{
    if (!BQSkill::canExecute()) return false;
    BQTarget* current = getTarget();
    if (current != nullptr && current->isAlive() && isValidTarget(current->getUnit())) {
        // start reads the fixed target, so a kept target has to be fixed again here.
        setFixedTarget(current);
        return true;
    }
    return findTargets();
}

// --- The attack ---

void BQSkillShaolinTempleMoveToTarget::start()
{
    if (_ownerUnit == nullptr) return;
    _ownerUnit->deactivate(BQUtils::getValue(_settings, "do_zeroing").asBool());
    BQSkill::start();
    setTarget(getFixedTarget());
    _leftTemple = false;
    // True when the monk stood free before the attack; returnToTemple then leaves it outside. It
    // must be read before attack releases the monk from its host.
    _wasAttached = _ownerUnit->isFreeStanding();
    attack();
}

void BQSkillShaolinTempleMoveToTarget::attack()
{
    // The target can be gone by now. The monk is already deactivated, so this ends through finish,
    // which activates it again, and not through a bare return.
    BQTarget* target = getTarget();
    if (target == nullptr || !target->isAlive()) {
        finish();
        return;
    }
    BQUnit* enemy = target->getUnit();
    if (auto* temple = dynamic_cast<BQTowerShaolinTemple*>(_owner->getHost())) temple->playShaolinAnimation();
    const Value& sound = BQUtils::getValue(_settings, "sound_attack");
    if (sound.getType() == Value::Type::MAP) playSounds(sound.asValueMap());
    // An enemy that is already fighting doesn't get the modifier, only the blow.
    if (!enemy->isFighting(false)) {
        BQModifierFactory::getInstance()->applyModifiers(enemy, BQUtils::getValue(_levelSettings, "modifier"), 1, false,
                                                         BQArmy::kNoSource);
    }
    if (!_ownerUnit->isFreeStanding()) {
        _ownerUnit->releaseFromHost();
        BQSkillTrace::record(this, "leave");
    }
    _leftTemple = true;
    _owner->setVisible(true);
    BQSkillTrace::recordOn(this, "attack", enemy);
    // Flying enemies and bosses are struck from below; the others from the side.
    if (target->isFlying() || enemy->isBoss()) {
        jumpAttack();
    } else {
        groundAttack();
    }
}

void BQSkillShaolinTempleMoveToTarget::jumpAttack()
{
    BQTarget* target = getTarget();
    // Brings the target up to date before its hit and floor points are read, as the whole leap is
    // laid out from them.
    target->refresh();
    const Vec2 hitPoint = target->getHitPosition();
    const Vec2 floor = target->getFloorPosition();
    const Vec2 under(hitPoint.x, floor.y);
    // With a hit point at y 180, a floor at 100 and an "offset_jump" of 20, the rise is 60: the
    // monk starts at y 100, strikes at 160 and lands at 100 again, with its height set to 63.
    const float rise = hitPoint.y - floor.y - levelFloat("offset_jump");
    if (_jumpShadow != nullptr) {
        _jumpShadow->setPosition(under);
        _jumpShadow->setVisible(true);
    }
    _owner->setAnimationFrame("dragonPunchUp", 0);
    _owner->runAction(createOwnerAnimate("dragonPunchUp"));
    _owner->setPosition(under);
    _owner->setHeight(rise + kJumpHeightExtra);
    // The order matters: the blow falls at the top, between rise and fall, and endAttack waits for
    // the landing. The fall is the exact negative of the rise, so the monk ends where it began.
    _owner->runAction(engine::Sequence::create(
        engine::EaseOut::create(engine::MoveBy::create(kJumpSeconds, Vec2(0.0f, rise)), kJumpUpRate),
        engine::CallFunc::create(bindCallback([this] { _owner->setAnimationFrame("dragonPunchDown", 0); })),
        engine::CallFunc::create(bindCallback([this] { hit(); })),
        engine::EaseIn::create(engine::MoveBy::create(kJumpSeconds, Vec2(0.0f, -rise)), kJumpDownRate),
        engine::CallFunc::create(bindCallback([this] { endAttack(); })), nullptr));
    _attackName = kJumpAttack;
    _owner->flipX(BQUtils::randomInt(0, 1) == 1);
}

void BQSkillShaolinTempleMoveToTarget::groundAttack()
{
    BQUnit* enemy = getTarget()->getUnit();
    // With an "offset" of 10 and a block position of 15 the gap is 25: an enemy at x 200 is struck
    // from 225 with the sprite flipped, or from 175 unflipped.
    const float gap = levelFloat("offset") + static_cast<float>(enemy->getBlockXPosition());
    const Vec2 at = enemy->getPosition();
    const bool right = BQUtils::randomInt(0, 1) == 1;
    _owner->setPosition(Vec2(right ? at.x + gap : at.x - gap, at.y));
    _owner->flipX(right);
    // The test for an empty list keeps randomInt from being asked for a number between 0 and -1.
    _attackName = _appearAnimations.empty()
                      ? std::string()
                      : _appearAnimations[static_cast<std::size_t>(
                            BQUtils::randomInt(0, static_cast<int>(_appearAnimations.size()) - 1))];
    _owner->setAnimationFrame(_attackName + "In", 0);
    // Both branches start together: "attack_time" counts from the start of the "In" animation, not
    // from its end, and endAttack follows that animation whether or not the blow landed.
    _owner->runAction(engine::Spawn::create(
        engine::Sequence::create(createOwnerAnimate(_attackName + "In"),
                                 engine::CallFunc::create(bindCallback([this] { endAttack(); })), nullptr),
        engine::Sequence::create(engine::DelayTime::create(levelFloat("attack_time")),
                                 engine::CallFunc::create(bindCallback([this] { hit(); })), nullptr),
        nullptr));
}

void BQSkillShaolinTempleMoveToTarget::hit()
{
    BQTarget* target = getTarget();
    // The enemy may have died while the monk was on its way; the blow is then dropped, but the
    // animation goes on to endAttack.
    if (target == nullptr || !target->isAlive()) return;
    BQUnit* enemy = target->getUnit();
    const int rolled = BQUtils::randomInt(levelInt("damage_min"),
                                          levelInt("damage_max"));
    // Rounded up after scaling: a roll of 7 with a multiplier of 1.25 gives 8.75 and deals 9.
    const int damage = static_cast<int>(std::ceil(static_cast<float>(rolled) * getOwnerDamageMultiplier()));
    BQSkillTrace::recordOn(this, "hit", enemy);
    // Taken before the damage, which may kill the enemy, so the effect appears where the blow
    // landed.
    const Vec2 hitPoint = enemy->getHitPosition();
    enemy->receiveDamage(damage, levelInt("damage_type"), 0,
                         [this](BQUnit* damaged, int dealt) { onOwnerDamaged(damaged, dealt); });
    if (_attackName != kJumpAttack) return;
    const Value& effect = BQUtils::getValue(_levelSettings, "jump_hit");
    if (effect.getType() == Value::Type::MAP) BQUtils::spawnCommonObject(effect.asValueMap(), _level, hitPoint, false);
}

void BQSkillShaolinTempleMoveToTarget::endAttack()
{
    playSounds(_soundStart);
    hideShadow();
    // The monk is hidden before it mounts, so the move back isn't seen. returnToTemple has to come
    // before finish, because finish clears the _leftTemple flag it tests.
    _owner->runAction(engine::Sequence::create(createOwnerAnimate(_attackName + "Out"), engine::Hide::create(),
                                               engine::CallFunc::create(bindCallback([this] {
                                                   returnToTemple();
                                                   finish();
                                               })),
                                               nullptr));
}

void BQSkillShaolinTempleMoveToTarget::returnToTemple()
{
    // Does nothing for a monk that stood free before the attack or that hasn't left yet, so a
    // cancel at any stage may call it.
    if (_wasAttached || !_leftTemple || _ownerUnit == nullptr) return;
    _ownerUnit->mountOnHost();
    BQSkillTrace::record(this, "return");
}

void BQSkillShaolinTempleMoveToTarget::finish()
{
    if (_owner == nullptr) return;
    _owner->setHeight(0.0f);
    // Undoes the deactivate in start; without it the monk would stay out of play after the attack.
    if (_ownerUnit != nullptr) _ownerUnit->activate();
    _leftTemple = false;
    hideShadow();
    BQSkill::finish();
}

void BQSkillShaolinTempleMoveToTarget::onCanceled()
{
    // Goes first for the same reason as in endAttack: _leftTemple is cleared further down.
    returnToTemple();
    if (_ownerUnit != nullptr) _ownerUnit->activate();
    _owner->setHeight(0.0f);
    _leftTemple = false;
    hideShadow();
}

void BQSkillShaolinTempleMoveToTarget::hideShadow()
{
    if (_jumpShadow != nullptr) _jumpShadow->setVisible(false);
}

void BQSkillShaolinTempleMoveToTarget::onOwnerRemoved()
{
    // Only leaves the node tree; the reference taken in init lasts until the destructor.
    if (_jumpShadow != nullptr) _jumpShadow->removeFromParent();
}

ValueMap BQSkillShaolinTempleMoveToTarget::getInfo()
{
    // The bounds as configured for the level, before the owner's damage multiplier that hit
    // applies.
    const ValueMap damage{{"min", Value(levelInt("damage_min"))},
                          {"max", Value(levelInt("damage_max"))}};
    return ValueMap{{"damage", Value(damage)},
                    {"cooldown", Value(getEffectiveCooldown())},
                    {"range", Value(getRange())}};
}
