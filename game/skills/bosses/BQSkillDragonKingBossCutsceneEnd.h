// BQSkillDragonKingBossCutsceneEnd ("dragon_king_boss_cutscene_end"): once the wave "trigger_wave" has been
// cleared the sea dragon speaks once more and the fight begins: the next wave at once, the dive awake, the
// battle taunt asleep, and the boss a targetable, selectable enemy with its life bar.
#pragma once

#include "game/skills/bosses/BQSkillCutscene.h"

class BQSkillDragonKingBossCutsceneEnd : public BQSkillCutscene {
public:
    static constexpr const char* kTauntId = "taunt_outro";
    static constexpr const char* kBattleTauntId = "taunt_battle";
    static constexpr const char* kMoveKey = "dragon_king_boss_move";
    static constexpr const char* kTalkAnimation = "talkLoop";
    static constexpr float kLineShown = 3.0f;
    static constexpr float kAfterLine = 0.5f;

    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    void start() override;
    void startBattle();

private:
    BQSkillUnitTaunt* _taunt = nullptr;
};
