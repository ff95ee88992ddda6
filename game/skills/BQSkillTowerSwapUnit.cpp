#include "game/skills/BQSkillTowerSwapUnit.h"

#include "game/app/BQUtils.h"
#include "game/entities/BQTower.h"

bool BQSkillTowerSwapUnit::init(BQGameObject* owner, engine::ValueMap settings)
{
    if (!BQSkill::init(owner, std::move(settings))) return false;
    _swapCount = 0;
    return true;
}

void BQSkillTowerSwapUnit::levelUp()
{
    BQSkill::levelUp();
    if (_swapCount < BQUtils::getValue(_levelSettings, "unit_max").asInt()) {
        // The first soldier not yet of "unit_type" is converted once soldiers can change their kind; a level-up
        // counts even when every soldier already has it.
        ++_swapCount;
        return;
    }
    const engine::Value& unitSkill = BQUtils::getValue(_levelSettings, "unit_skill");
    if (unitSkill.getType() != engine::Value::Type::NONE && _ownerTower != nullptr) {
        _ownerTower->soldiersFindSkill(unitSkill.asString());
    }
}
