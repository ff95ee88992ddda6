// BQSkillBossGreatTCutsceneEnd ("boss_great_t_cutscene_end"): the cave boss speaks its last lines before the
// cave, strikes it twice and vanishes; a new "boss_great_t" bursts out of the cave, breaks it open and, once
// the interface is back, walks its path from node 27.
#pragma once

#include "game/skills/bosses/BQSkillCutscene.h"

class BQGameObject;
class BQUnit;

class BQSkillBossGreatTCutsceneEnd : public BQSkillCutscene {
public:
    static constexpr const char* kCaveId = "breakable_cave";
    static constexpr const char* kNewBossKey = "boss_great_t";
    static constexpr int kPath = 6;
    static constexpr int kFightNode = 27;

    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    void start() override;

    BQUnit* getNewBoss() { return _newBoss.get(); }

private:
    BQGameObject* cave();
    void panToCave();
    void hitWithShake(float duration, float strengthX, float strengthY, const std::string& sound);
    void playCaveAnimations(const std::string& first, const std::string& loop, float pause);
    void sayOutTaunts();
    void endTaunts();
    void secondHit();
    void spawnBoss();
    // The owner, from the start on, while it is in the game. Not held: a skill that held its own owner would
    // keep both, and all they hold, alive after the level.
    BQUnit* boss() const;

    BQUnit* _boss = nullptr;
    BQHeldObject<BQUnit> _newBoss;
    BQHeldObject<BQGameObject> _cave;
    BQSkillUnitTaunt* _taunt = nullptr;
};
