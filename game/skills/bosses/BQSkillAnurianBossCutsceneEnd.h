// BQSkillAnurianBossCutsceneEnd ("anurian_boss_cutscene_end"): once the wave "trigger_wave" has been cleared the
// swamp boss speaks once more, its water fades, it rises and vanishes, and the unit of "spawn" comes out on its
// path in the same burst of effects while the next wave starts at once; the old boss then leaves the level.
#pragma once

#include "game/skills/bosses/BQSkillCutscene.h"

class BQUnit;

class BQSkillAnurianBossCutsceneEnd : public BQSkillCutscene {
public:
    static constexpr const char* kTauntId = "taunt_outro";
    static constexpr const char* kWaterId = "water_anurian";
    static constexpr const char* kTalkAnimation = "talk";
    static constexpr const char* kOutAnimation = "out";
    static constexpr float kLineShown = 3.0f;
    static constexpr float kAfterLine = 0.5f;
    static constexpr float kWaterFade = 1.0f;
    static constexpr float kRiseTime = 2.0f;
    static constexpr float kAfterRise = 0.25f;
    // The new unit's effects show 0.3 s before it does; it joins the fight 0.55 s after that.
    static constexpr float kShowDelay = 0.3f;
    static constexpr float kJoinDelay = 0.55f;

    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    void start() override;
    // A boss that leaves before its successor joins the fight lets the successor go at once: hidden and out of
    // play it would hold the level for ever.
    void onOwnerRemoved() override;
    // A boss gone before its scene: its fighting self comes out at once with the next wave.
    void playWithoutOwner() override;
    // The water fades, the boss rises and vanishes in the teleport's effects.
    void moveAndTeleport();
    // The unit of "spawn" on its path and node, hidden and out of play, the next wave at once; then the unit
    // shown and let go, the scene finished and the old boss gone.
    void teleportEnd();

    // The unit that took the boss's place, while it is in the level.
    BQUnit* getSpawnedUnit() { return _spawned.get(); }

private:
    void spawnSuccessor();

    BQSkillUnitTaunt* _taunt = nullptr;
    BQHeldObject<BQUnit> _spawned;
};
