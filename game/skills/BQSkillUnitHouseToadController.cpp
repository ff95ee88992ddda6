/*
 * Holds its owner in a sleeping loop and waits for a wave event, which starts the waking skill and
 * enables the eating skill. It works through those two skills of the same owner and does nothing
 * per frame itself.
 */
#include "game/skills/BQSkillUnitHouseToadController.h"

#include "engine/foundation/EventCustom.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/EventListenerCustom.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQUtils.h"
#include "game/gameplay/BQGameObject.h"
#include "game/skills/BQSkillTrace.h"

#include <cstdlib>

bool BQSkillUnitHouseToadController::init(BQGameObject* owner, engine::ValueMap settings)
{
    if (!BQSkill::init(owner, std::move(settings))) return false;
    if (_owner == nullptr) return true;
    listenToNextWave([this](int wave) { onNextWave(wave); });
    // Clears whatever the owner was playing, so that the sleeping loop does not run alongside it.
    _owner->stopAllActions();
    if (engine::ActionInterval* asleep = _owner->createAnimate("inactive")) {
        _owner->runAction(engine::RepeatForever::create(asleep));
    }
    return true;
}

void BQSkillUnitHouseToadController::onNextWave(int wave)
{
    // The wave must match exactly; earlier and later ones are ignored, so the waking happens only
    // on that number.
    if (_owner == nullptr || wave != BQUtils::getValue(_settings, "enable_on_wave").asInt()) return;
    BQSkillTrace::record(this, "wake");
    if (BQSkill* wakeUp = _owner->getSkill("anim_wake_up")) _owner->startOrQueueSkill(wakeUp);
    // Done in the same call as the waking, without waiting for its animation to end.
    if (BQSkill* eat = _owner->getSkill("house_toad_eat")) eat->setDummy(false);
}
