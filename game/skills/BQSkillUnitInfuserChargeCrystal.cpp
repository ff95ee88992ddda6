/*
 * Charges a tower crystal through a looping animation. canExecute() picks and retains a crystal,
 * start() marks it as taken, and the animation passes then drive the charge: the first starts the
 * ray, the last reports the crystal charged and ends the ray. The "charging" flag lives in the
 * crystal's own settings, so other users of this skill see it and pass that crystal over. However
 * the skill ends, the flag must be cleared while _crystal is still set, because the helpers reach
 * the crystal through that pointer.
 */
#include "game/skills/BQSkillUnitInfuserChargeCrystal.h"

#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQActionSoundFadeOut.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQBullet.h"
#include "game/entities/BQBulletFactory.h"
#include "game/entities/BQTower.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameObject.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQTarget.h"
#include "game/skills/BQSkillTowerOverchargeCrystal.h"
#include "game/skills/BQSkillTrace.h"

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

constexpr float kLoopSoundFade = 0.2f;

// A missing offset counts as zero, so the point falls on the object's own position.
Vec2 offsetOf(const ValueMap& settings, const char* key)
{
    const Value& offset = BQUtils::getValue(settings, key);
    return offset.getType() == Value::Type::MAP ? BQUtils::getVec2(offset.asValueMap()) : Vec2();
}

} // namespace

BQSkillUnitInfuserChargeCrystal::~BQSkillUnitInfuserChargeCrystal()
{
    setCrystal(nullptr);
    if (_ray != nullptr) _ray->release();
}

bool BQSkillUnitInfuserChargeCrystal::init(BQGameObject* owner, ValueMap settings)
{
    if (!BQSkillUnitAnimation::init(owner, std::move(settings))) return false;
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    const bool anyCrystal = scene != nullptr && _owner != nullptr &&
                            !scene->findTowers(_owner->getArmyType(), 1, false, [this](BQTower* tower) {
                                   // Names the base test on purpose: a crystal out of range or
                                   // being charged at this moment can become valid later, and must
                                   // not turn the skill into a dummy for good.
                                   return BQSkill::isValidTargetObject(tower);
                               }).empty();
    if (!anyCrystal) setDummy(true);
    _loopSound = BQUtils::getValue(_settings, "sound_loop").asValueMap();
    _endSound = BQUtils::getValue(_settings, "sound_end").asValueMap();
    return true;
}

BQSkillTowerOverchargeCrystal* BQSkillUnitInfuserChargeCrystal::crystalSkill() const
{
    return _crystal != nullptr ? dynamic_cast<BQSkillTowerOverchargeCrystal*>(_crystal->getSkillByKey("overcharge_crystal"))
                               : nullptr;
}

void BQSkillUnitInfuserChargeCrystal::setCrystal(BQGameObject* crystal)
{
    // Retained before the old one is released, so that setting the same crystal again cannot
    // destroy it in between. canExecute() may well do that when it is called repeatedly.
    if (crystal != nullptr) crystal->retain();
    if (_crystal != nullptr) _crystal->release();
    _crystal = crystal;
}

void BQSkillUnitInfuserChargeCrystal::setCrystalCharging(bool charging)
{
    if (_crystal != nullptr) _crystal->editSettings()["charging"] = Value(charging);
}

bool BQSkillUnitInfuserChargeCrystal::isValidTargetObject(BQGameObject* object)
{
    if (!BQSkill::isValidTargetObject(object) || _owner == nullptr) return false;
    const ValueMap& flags = object->getSettings();
    // Turns down a crystal that is already being charged, which keeps two chargers off the same
    // one, and one without "can_be_targeted" set.
    if (BQUtils::getValue(flags, "charging").asBool() || !BQUtils::getValue(flags, "can_be_targeted").asBool()) return false;
    // Only a crystal of the right kind can take the charge and be given it back.
    if (dynamic_cast<BQSkillTowerOverchargeCrystal*>(object->getSkillByKey("overcharge_crystal")) == nullptr) return false;
    // No "range" setting means no limit on distance.
    if (!BQUtils::hasValue(_settings, "range")) return true;
    const float range = static_cast<float>(BQUtils::getValue(_settings, "range").asInt());
    return BQUtils::isInRangeBand(object->getPosition(), _owner->getEffectivePosition(), 0.0f, range);
}

bool BQSkillUnitInfuserChargeCrystal::canExecute()
{
    // Checked before the search, so an owner in melee leaves the crystal chosen earlier as it is.
    if (_ownerUnit != nullptr && _ownerUnit->isInMelee()) return false;
    if (!BQSkillUnitAnimation::canExecute()) return false;
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene == nullptr || _owner == nullptr) return false;
    auto valid = [this](BQTower* tower) { return isValidTargetObject(tower); };
    if (!scene->hasTowers(_owner->getArmyType(), 1, valid)) return false;
    const engine::Vector<BQTower*> found = scene->findTowers(_owner->getArmyType(), 1, false, valid);
    // The choice is kept as a side effect for start(). It does not reserve the crystal yet, as the
    // flag is set only when the skill starts.
    setCrystal(found.empty() ? nullptr : found.front());
    return _crystal != nullptr;
}

void BQSkillUnitInfuserChargeCrystal::start()
{
    // Facing first: without a start animation the first pass, and its ray, come inside the animation start.
    if (_owner != nullptr && _crystal != nullptr) {
        // Flipped when the crystal lies to the left; startRay() reads this flip to mirror the
        // ray's origin.
        _owner->flipX(_crystal->getPosition().x < _owner->getPosition().x);
        setCrystalCharging(true);
        BQSkillTrace::recordOn(this, "infuse", _crystal);
    }
    BQSkillUnitAnimation::start();
}

void BQSkillUnitInfuserChargeCrystal::startRay()
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene == nullptr || _crystal == nullptr) return;
    // The ray aims at a fixed point worked out once, not at the crystal as an object.
    const Vec2 top = _crystal->getPosition() + offsetOf(_crystal->getSettings(), "hit_position");
    Vec2 offset = offsetOf(_settings, "ray_offset");
    // The offset is written for an owner that is not flipped: (30, 40) becomes (-30, 40) when it
    // is.
    if (_owner->isFlippedX()) offset.x = -offset.x;
    BQBullet* ray = BQBulletFactory::getInstance()->create(BQUtils::getValue(_settings, "ray").asValueMap(),
                                                           _owner->getPosition() + offset, BQTarget::create(top, false),
                                                           _owner, _level);
    if (ray != nullptr) {
        // Keeps the ray valid for endRay(), even if it has left the scene by then.
        ray->retain();
        if (_ray != nullptr) _ray->release();
        _ray = ray;
        scene->addToTop(ray, 0);
    }
    // The charge does not depend on the ray: it starts even when no bullet could be created.
    if (BQSkillTowerOverchargeCrystal* crystal = crystalSkill()) crystal->startCharging();
    playSound(_loopSound);
}

void BQSkillUnitInfuserChargeCrystal::endRay()
{
    if (_ray == nullptr) return;
    BQBullet* ray = _ray;
    // Cleared before the ray is touched, so a further call finds nothing to end; several of the
    // ways out call this.
    _ray = nullptr;
    // Only a ray still in the scene plays its ending; one already removed is just released.
    if (ray->getParent() != nullptr) ray->playOutAnimation();
    ray->release();
}

void BQSkillUnitInfuserChargeCrystal::playActionAnimation()
{
    if (_owner == nullptr) return;
    if (_loopCount == 0) startRay();
    // With a _loopTime of 3, the pass that finds _loopCount at 0 starts the ray and the one that
    // finds it at 3 completes the charge. Passes between them only play the animation.
    if (_loopCount == _loopTime) {
        if (BQActionSoundFadeOut* fade = BQActionSoundFadeOut::create(getSoundId(), kLoopSoundFade)) {
            _owner->runAction(engine::Sequence::create(fade, engine::CallFunc::create(bindCallback([this] { stopLoopingSound(); })),
                                                       nullptr));
        } else {
            // Without a fade action there is no callback to stop the loop, so it is stopped at
            // once.
            stopLoopingSound();
        }
        playSounds(_endSound);
        BQSkillTrace::recordOn(this, "charged", _crystal);
        // Reported here and not in finish(), so a skill cut short before this pass does not count
        // as a charge.
        if (BQSkillTowerOverchargeCrystal* crystal = crystalSkill()) crystal->onCharged();
        endRay();
    }
    BQSkillUnitAnimation::playActionAnimation();
}

void BQSkillUnitInfuserChargeCrystal::finish()
{
    // The order matters: once the crystal is let go, the flag could no longer be cleared and the
    // crystal would stay barred to this skill.
    setCrystalCharging(false);
    setCrystal(nullptr);
    stopLoopingSound();
    BQSkillUnitAnimation::finish();
}

void BQSkillUnitInfuserChargeCrystal::giveUpCharge()
{
    BQSkillTowerOverchargeCrystal* crystal = crystalSkill();
    // A crystal that is already charged keeps its charge; only an unfinished one is taken back.
    if (crystal != nullptr && !crystal->isCharged()) crystal->cancelCharging();
}

void BQSkillUnitInfuserChargeCrystal::onCanceled()
{
    setCrystalCharging(false);
    // Has to come before the crystal is let go, as crystalSkill() finds nothing without it.
    giveUpCharge();
    setCrystal(nullptr);
    stopLoopingSound();
    endRay();
    BQSkillUnitAnimation::onCanceled();
}

bool BQSkillUnitInfuserChargeCrystal::tryAbort()
{
    // Runs ahead of finish(), which drops the crystal. The ray is ended here as well, because
    // finish() does not do it.
    giveUpCharge();
    endRay();
    finish();
    return true;
}
