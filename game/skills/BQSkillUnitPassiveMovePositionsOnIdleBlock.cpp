/*
 * Uses the canExecute check as a regular poll and moves the life bar only when the unit's ability
 * to show the idle block changes. _lifeBarRaised holds the last state seen, so steps without a
 * change leave the bar alone.
 */
#include "game/skills/BQSkillUnitPassiveMovePositionsOnIdleBlock.h"

#include "game/app/BQUtils.h"
#include "game/entities/BQHealthBar.h"
#include "game/entities/BQUnit.h"

using engine::ValueMap;
using engine::Vec2;

bool BQSkillUnitPassiveMovePositionsOnIdleBlock::init(BQGameObject* owner, ValueMap settings)
{
    if (!BQSkill::init(owner, std::move(settings))) return false;
    _lifeBarRaised = false;
    _runsWhileOwnerDisabled = true;
    return true;
}

bool BQSkillUnitPassiveMovePositionsOnIdleBlock::canExecute()
{
    if (_ownerUnit == nullptr) return false;
    // With "life_bar_y" 60 and the unit's own y 40, the bar goes to 60 once when the block becomes
    // possible and back to 40 once when it ends. Without "life_bar_y" only the flag changes.
    const bool hasY = BQUtils::hasValue(_settings, "life_bar_y");
    if (_ownerUnit->canPlayIdleBlock()) {
        if (!_lifeBarRaised) {
            if (hasY) placeLifeBar(BQUtils::getValue(_settings, "life_bar_y").asInt());
            _lifeBarRaised = true;
        }
    } else if (_lifeBarRaised) {
        if (hasY) {
            const ValueMap& bar = BQUtils::getValue(_ownerUnit->getSettings(), "life_bar").asValueMap();
            placeLifeBar(BQUtils::getValue(bar, "y").asInt());
        }
        _lifeBarRaised = false;
    }
    return false;
}

void BQSkillUnitPassiveMovePositionsOnIdleBlock::placeLifeBar(int y)
{
    if (BQHealthBar* bar = _ownerUnit->getLifeBar()) {
        bar->setPosition(BQUtils::getOffsetFromAnchor(_owner, Vec2(0.0f, static_cast<float>(y))));
    }
}
