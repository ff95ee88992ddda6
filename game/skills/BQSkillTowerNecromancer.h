// BQSkillTowerNecromancer ("necromancer_tower"): raises the corpses in the tower's range as skeleton soldiers
// of the tower, or calls a fresh skeleton to a point of its holder every "cooldown_spawner" seconds, while the
// tower has fewer soldiers than "max_targets". It acts at once and never becomes the tower's running skill.
#pragma once

#include "game/skills/BQSkill.h"

#include <map>
#include <string>
#include <utility>

namespace engine {
class EventCustom;
}

class BQSkillTowerNecromancer : public BQSkill {
public:
    // The base init and a "bq_event_unit_death" listener bound to the tower.
    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    // The base cooldown, every forward cooldown and the spawner timer.
    void tickCooldown() override;
    // The base check, room under the cap, and a corpse in range or a fresh skeleton due.
    bool canExecute() override;
    // Raises the listed corpses while there is room (a fresh skeleton when none is listed); both timers
    // restart.
    void start() override;
    // The base filter, a raisable unit, in the range round the tower's base position.
    bool isValidTarget(BQUnit* unit) override;
    // With "targets_dead_units" the corpses of the army's list (the scene's searches take only units in the
    // fight), in list order, at most "max_targets" of them; else the base search.
    bool findTargets() override;
    // The base level data, the spawner's time and the skeleton types of the level; with "swap_soldiers" the
    // tower's soldiers become the new type.
    void loadLevelData() override;
    // The skeleton's info: "basic_info", "healthString", "armor_0", "armor_1" and "damage".
    engine::ValueMap getInfo() override;

    const std::string& getSpawnType() const { return _spawnType; }
    const std::string& getSpawnTypeBig() const { return _spawnTypeBig; }
    float getSpawnerTimer() const { return _spawnerTimer; }
    // Whether the corpse gives a big skeleton.
    bool isBigCorpse(BQUnit* corpse) const;

private:
    using ForwardTable = std::map<std::string, std::pair<int, float>>;

    ForwardTable forwardTable() const;
    void raise(BQUnit* corpse, const ForwardTable& forward);
    void callFreshSkeleton();
    // A skeleton of the type at the position, war rations on its health, added to the tower's soldiers.
    BQUnit* createSkeleton(const std::string& type, const engine::Vec2& position);
    bool mayForward(const std::string& key, float cooldown);
    bool warRationsApply() const;
    void onUnitDeath(engine::EventCustom* event);

    std::string _spawnType;
    std::string _spawnTypeBig;
    std::map<std::string, float> _forwardCooldowns;
    float _cooldownSpawner = 0.0f;
    float _spawnerTimer = 0.0f;
};
