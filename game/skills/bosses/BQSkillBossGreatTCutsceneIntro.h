// BQSkillBossGreatTCutsceneIntro ("boss_great_t_cutscene_intro"): the cave boss introduces itself with its
// "intro_taunts"; afterwards its own taunts speak with the "speak2_*" animations.
#pragma once

#include "game/skills/bosses/BQSkillCutscene.h"

class BQSkillBossGreatTCutsceneIntro : public BQSkillCutscene {
public:
    static constexpr float kFirstLineDelay = 1.0f;
    static constexpr float kAfterLines = 4.0f;

    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    // The base start, the taunt's state saved, the lines from 1 s on.
    void start() override;
    // The taunt's own state back, its tooltip down and its second set of speaking animations; the base finish.
    void finish() override;

    int getSavedTextIndex() const { return _savedIndex; }
    void setSavedTextIndex(int index) { _savedIndex = index; }
    int getSavedTextCount() const { return _savedCount; }
    void setSavedTextCount(int count) { _savedCount = count; }
    const engine::ValueVector& getSavedTexts() const { return _savedTexts; }
    void setSavedTexts(const engine::ValueVector& texts) { _savedTexts = texts; }

private:
    void sayIntroTaunts();

    BQSkillUnitTaunt* _taunt = nullptr;
    int _savedIndex = -1;
    int _savedCount = 0;
    engine::ValueVector _savedTexts;
};
