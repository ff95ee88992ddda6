// BQSkillUnitMogwaiDuplication ("mogwai_duplication"): while its owner carries the modifier of that id, each
// cast puts a copy unit on another sub-path of the owner's path; after "number_of_duplications" it rests.
#pragma once

#include "game/skills/BQSkillUnitAnimation.h"

class BQSkillUnitMogwaiDuplication : public BQSkillUnitAnimation {
public:
    static constexpr const char* kModifierId = "mogwai_duplication";

    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    // The base test while the owner carries the modifier.
    bool canExecute() override;
    // One copy, no gold; dormant once the count is reached.
    void execAction() override;

    int getDuplicationCount() const { return _duplicationCount; }

private:
    int _duplicationCount = 0;
};
