// BQSkillUnitExtraGold: extra gold each time a bullet shot by its owner kills its target. Never run by the skill
// loop.
#pragma once

#include "game/skills/BQSkill.h"

class BQSkillUnitExtraGold : public BQSkill {
public:
    // The base init, manual only; the owner's extra-gold skill.
    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    // The base load and "gold_reward" of the level (0 when absent).
    void loadLevelData() override;
    // The reward, only inside a running level.
    void giveGoldReward();

    int getGoldReward() const { return _goldReward; }

private:
    int _goldReward = 0;
};
