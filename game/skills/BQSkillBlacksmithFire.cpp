/*
 * Runs a small tap-driven state machine over one child object. Setup creates the object, starts
 * its endless "run" loop and draws a tap threshold. Touches then advance a counter that picks
 * between a brief reaction and a toggle of the out flag, and each toggle starts a new round with a
 * fresh threshold.
 */
#include "game/skills/BQSkillBlacksmithFire.h"

#include "engine/scene/ActionInterval.h"
#include "game/app/BQUtils.h"
#include "game/gameplay/BQGameObject.h"
#include "game/skills/BQSkillTrace.h"

using engine::Value;

namespace {

constexpr int kFireZOrder = 1;

} // namespace

BQSkillBlacksmithFire::~BQSkillBlacksmithFire()
{
    // Balances the retain in init; the pointer stays null when no fire was made.
    if (_fire != nullptr) _fire->release();
}

bool BQSkillBlacksmithFire::init(BQGameObject* owner, engine::ValueMap settings)
{
    if (!BQSkill::init(owner, std::move(settings))) return false;
    // Read after the base init, which fills _settings.
    const Value& config = BQUtils::getValue(_settings, "fire");
    const engine::ValueMap fire = config.getType() == Value::Type::MAP ? config.asValueMap() : engine::ValueMap();
    const Value& position = BQUtils::getValue(fire, "position");
    const engine::Vec2 at = position.getType() == Value::Type::MAP ? BQUtils::getVec2(position.asValueMap()) : engine::Vec2();
    if (_owner != nullptr) _fire = BQGameObject::create(fire, at);
    // A fire exists only if the owner was non-null, so this check covers _owner too.
    if (_fire != nullptr) {
        _fire->retain();
        _owner->addChild(_fire, kFireZOrder);
        _fire->runAction(engine::RepeatForever::create(BQUtils::createAnimateStep(_fire, "run", getKey())));
    }
    _tapsNeeded = drawTaps();
    _taps = 0;
    _out = false;
    return true;
}

int BQSkillBlacksmithFire::drawTaps() const
{
    return BQUtils::randomInt(BQUtils::getValue(_settings, "tap_min").asInt(),
                              BQUtils::getValue(_settings, "tap_max").asInt());
}

void BQSkillBlacksmithFire::onOwnerTouched()
{
    BQSkill::onOwnerTouched();
    ++_taps;
    if (_fire == nullptr) return;
    // With 3 needed, taps 1 and 2 flicker and tap 3 toggles; a draw of 1 or less toggles on every
    // tap.
    if (_taps < _tapsNeeded) {
        BQSkillTrace::record(this, "flicker");
        _fire->stopAllActions();
        playAnimationAndLoop("tap");
        return;
    }
    _tapsNeeded = drawTaps();
    _taps = 0;
    // Ends the endless "run" loop, which would otherwise keep playing beside the new animation.
    _fire->stopAllActions();
    if (!_out) {
        BQSkillTrace::record(this, "out");
        _fire->runAction(BQUtils::createAnimateStep(_fire, "out", getKey()));
        _out = true;
    } else {
        BQSkillTrace::record(this, "in");
        _out = false;
        playAnimationAndLoop("in");
    }
}

void BQSkillBlacksmithFire::playAnimationAndLoop(const std::string& name)
{
    if (_fire == nullptr) return;
    BQGameObject* fire = _fire;
    const std::string key = getKey();
    // The callback captures the fire and a copy of the key, not the skill, so it reads no skill
    // fields when it runs.
    _fire->runAction(BQUtils::sequenceWithCallback(BQUtils::createAnimateStep(fire, name, key), [fire, key] {
        fire->runAction(engine::RepeatForever::create(BQUtils::createAnimateStep(fire, "run", key)));
    }));
}
