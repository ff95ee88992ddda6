// BQSkillUnitRespawn ("respawn"): keeps a dead hero's or soldier's body in the level, waits the respawn time
// and brings the unit back, in place or through its tower's door, a limited number of times when asked.
#pragma once

#include "game/skills/BQSkill.h"

class BQSkillUnitRespawn : public BQSkill {
public:
    // Runs while its owner is dead; the owner keeps its body and knows its respawn skill. "time" counts in
    // whole seconds, scaled once for a hero by the back-to-battle upgrade.
    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    // The owner is dead and its death has run to the end.
    bool canExecute() override;
    // The wait: lead time of the respawn animation, second wind, the effect object and "notify_skills".
    void start() override;
    // Started at once, without the wait.
    bool tryExecute() override;
    // The hero portrait counts the respawn time down.
    bool onDeath(bool byAttack) override;
    engine::ValueMap getInfo() override;

    // The owner shows again, "animation" plays, then completeRespawn.
    virtual void startRespawn();
    // "max_respawns" may take the skill off; the owner enters its door tower, or is back in place.
    virtual void completeRespawn();
    // The owner comes back now, by the core's road whatever the variant: a soldier made in place of a dead
    // one (a tower upgrade's swap) is handed back through its door and counted against "max_respawns".
    void respawnOwner() { BQSkillUnitRespawn::completeRespawn(); }
    virtual void showRespawnCountdown();
    virtual float getRespawnTime() const { return _respawnTime; }

    bool isInstantRespawn() const { return _instantRespawn; }
    int getRespawnCount() const { return _respawnCount; }

protected:
    // The map's point under the key; (0, 0) when the key is absent.
    static engine::Vec2 optionalPoint(const engine::ValueMap& map, const std::string& key);

    float _respawnTime = 0.0f;
    bool _instantRespawn = false;
    int _respawnCount = 0;
    engine::ValueMap _respawnSound;
};
