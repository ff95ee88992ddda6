#include "game/modifiers/BQModifierStunDemonDizezu.h"

#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQUnitDemonDizezu.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/skills/BQSkill.h"
#include "game/skills/BQSkillTrace.h"

namespace {

// The dust rises from a point up to this far above or below the demon's feet.
constexpr int kDustSpread = 5;
const engine::Vec2 kDustAnchor(0.5f, 0.0f);

} // namespace

bool BQModifierStunDemonDizezu::init(BQGameObject* target, engine::ValueMap settings)
{
    if (!BQModifierStun::init(target, std::move(settings))) return false;
    setDemonStunned(true);
    return true;
}

void BQModifierStunDemonDizezu::applyStun()
{
    if (_stunApplied) return;
    _stunApplied = true;
    // The retreat replaces the wobble and the frozen pose, and the release must not undo either.
    _rotateUnit = false;
    _pauseUnit = false;
    const int stuns = _unit->getStunCount();
    _unit->setStunCount(stuns + 1);
    if (stuns > 0) return;
    stopUnit();
    _unit->stopAnimations();
    BQUnit* unit = _unit;
    engine::ActionInterval* in = BQUtils::createAnimateStep(_unit, "retreatIn", getKey());
    _unit->runAction(engine::Sequence::createWithTwoActions(in, engine::CallFunc::create([unit] {
        if (engine::ActionInterval* loop = unit->createAnimate("retreat")) {
            unit->runAction(engine::RepeatForever::create(loop));
        }
    })));
    if (BQSkillTrace::isOn()) BQSkillTrace::recordObject(_unit, getKey(), "retreat");
}

void BQModifierStunDemonDizezu::update()
{
    BQModifierStun::update();
    if (isRemoved() || _unit == nullptr) return;
    puffDust();
}

void BQModifierStunDemonDizezu::puffDust()
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene == nullptr) return;
    BQGameObject* dust = BQGameObject::create();
    if (dust == nullptr) return;
    dust->loadAnimations(kDustFile);
    // Where a puff lands is looks only: it draws from the presentation stream and leaves the game's draws be.
    const int shift = BQUtils::randomInt(0, kDustSpread, BQRandom::Stream::Presentation) *
                      BQUtils::randomSign(BQRandom::Stream::Presentation);
    dust->setPosition(_unit->getPosition() + engine::Vec2(0.0f, static_cast<float>(shift)));
    dust->setAnchorPoint(kDustAnchor);
    scene->addToEntities(dust, 0);
    engine::ActionInterval* run = dust->createAnimate("run");
    if (run != nullptr) {
        dust->runAction(engine::Sequence::createWithTwoActions(run, engine::RemoveSelf::create(true)));
    } else {
        dust->removeFromParentAndCleanup(true);
    }
}

void BQModifierStunDemonDizezu::customRemove()
{
    if (isRemoved() || hasEndBegun()) return;
    BQUnit* unit = _unit;
    // The modifier may go inside the base call; it lives on to the end of the frame.
    retain();
    BQModifierStun::customRemove();
    setDemonStunned(false);
    if (unit != nullptr && !unit->isDead()) {
        if (BQSkill* out = unit->getSkill(kRetreatOutId)) unit->startOrQueueSkill(out);
    }
    release();
}

void BQModifierStunDemonDizezu::remove()
{
    if (isRemoved()) return;
    BQModifierStun::remove();
    setDemonStunned(false);
}

void BQModifierStunDemonDizezu::setDemonStunned(bool stunned)
{
    if (auto* demon = dynamic_cast<BQUnitDemonDizezu*>(_unit)) demon->setStunned(stunned);
}
