/*
 * Holds the unit for a random time by adding up frame time until the drawn wait is reached.
 */
#include "game/skills/BQSkillUnitRallyDelay.h"

#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"

using engine::ValueMap;

bool BQSkillUnitRallyDelay::init(BQGameObject* owner, ValueMap settings)
{
    if (!BQSkill::init(owner, std::move(settings))) return false;
    _delayMax = BQUtils::getFloat(_settings, "delay_max", 0.25f);
    _elapsedTime = 0.0f;
    return true;
}

void BQSkillUnitRallyDelay::start()
{
    if (_owner == nullptr) return;
    BQSkill::start();
    if (_ownerUnit != nullptr) _ownerUnit->playIdleAnimation();
    _rallyWait = BQUtils::randomUniform(0.0f, _delayMax);
}

void BQSkillUnitRallyDelay::updateCustom()
{
    // With a wait of 0.1 and steps of 0.04 the sum runs 0.04, 0.08, 0.12, so the third step
    // finishes.
    _elapsedTime += _deltaTime;
    if (_elapsedTime < _rallyWait) return;
    _elapsedTime = 0.0f;
    finish();
}
