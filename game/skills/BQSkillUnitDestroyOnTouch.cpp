/*
 * Counts taps on the owner and kills it when the count reaches a number drawn at init. Everything
 * happens inside onOwnerTouched, which holds the skill and its owner until the tap has been
 * handled.
 */
#include "game/skills/BQSkillUnitDestroyOnTouch.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/skills/BQSkillTrace.h"

namespace {

constexpr float kWobbleScale = 1.15f;
constexpr float kWobbleTime = 0.05f;

} // namespace

bool BQSkillUnitDestroyOnTouch::init(BQGameObject* owner, engine::ValueMap settings)
{
    if (!BQSkill::init(owner, std::move(settings))) return false;
    // Drawn once per skill, so with bounds 3 and 5 one owner may need 3 taps and another 5.
    _touchesNeeded = BQUtils::randomInt(BQUtils::getInt(_settings, "touches_min", 1), BQUtils::getInt(_settings, "touches_max", 1));
    _touches = 0;
    _destroyEvent = BQUtils::getValue(_settings, "event_on_destroy").asString();
    return true;
}

void BQSkillUnitDestroyOnTouch::onOwnerTouched()
{
    BQSkill::onOwnerTouched();
    if (_owner == nullptr) return;
    ++_touches;
    // The owner's death may let go of this skill: both stay until the tap is through.
    retain();
    BQGameObject* owner = _owner;
    owner->retain();
    BQSkillTrace::record(this, ("touch " + std::to_string(_touches)).c_str());
    // Equality, not "at least": taps landing after the fatal one still count and wobble but cannot
    // kill or post the event twice.
    if (_touches == _touchesNeeded) {
        if (auto* unit = dynamic_cast<BQUnit*>(owner)) unit->die(true, true, true, true);
        BQSkillTrace::record(this, "destroyed");
        if (!_destroyEvent.empty()) {
            engine::Director::getInstance()->getEventDispatcher()->dispatchCustomEvent(_destroyEvent, owner);
        }
    }
    if (BQUtils::getValue(_settings, "scale_on_touch").asBool()) {
        // Two steps of 0.05 s, 0.1 s in all. The second goes to an absolute scale of 1, whatever
        // the scale was before.
        owner->runAction(engine::Sequence::createWithTwoActions(engine::ScaleTo::create(kWobbleTime, kWobbleScale),
                                                                engine::ScaleTo::create(kWobbleTime, 1.0f)));
    }
    owner->release();
    release();
}
