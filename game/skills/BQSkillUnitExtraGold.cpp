/*
 * Holds a gold amount for the current level and pays it into the scene on request; init registers
 * the skill with its owner so that other code can reach it.
 */
#include "game/skills/BQSkillUnitExtraGold.h"

#include "game/app/BQUtils.h"
#include "game/gameplay/BQGameObject.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/skills/BQSkillTrace.h"

#include <string>

bool BQSkillUnitExtraGold::init(BQGameObject* owner, engine::ValueMap settings)
{
    if (!BQSkill::init(owner, std::move(settings))) return false;
    setManualOnly();
    _owner->setExtraGoldSkill(this);
    return true;
}

void BQSkillUnitExtraGold::loadLevelData()
{
    BQSkill::loadLevelData();
    _goldReward = BQUtils::getIntForLevel(_level, BQUtils::getValue(_levelSettings, "gold_reward"));
}

void BQSkillUnitExtraGold::giveGoldReward()
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene == nullptr) return;
    // The trace text is built only when tracing is on, sparing a string for each reward.
    if (BQSkillTrace::isOn()) BQSkillTrace::record(this, ("gold " + std::to_string(_goldReward)).c_str());
    scene->addGold(_goldReward);
}
