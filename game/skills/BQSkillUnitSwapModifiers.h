// BQSkillUnitSwapModifiers: at each cooldown the owner's modifier from this skill is replaced by the next one of
// its "modifiers" list, round and round.
#pragma once

#include "game/skills/BQSkill.h"

#include <string>

class BQSkillUnitSwapModifiers : public BQSkill {
public:
    // The base init, the list, untyped, and ready at the first chance.
    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    // The cooldown restarts; the previous entry's modifier comes off, then the next entry goes on at level 1.
    void start() override;

    const std::string& getCurrentModifierId() const { return _currentModifierId; }
    int getNextIndex() const { return _nextIndex; }

private:
    engine::ValueVector _modifierList;
    int _nextIndex = 0;
    std::string _currentModifierId;
};
