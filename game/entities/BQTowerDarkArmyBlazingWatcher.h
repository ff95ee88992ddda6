// BQTowerDarkArmyBlazingWatcher: a gem floating over a group of mages, which its locked beam ("range_locked")
// animates; it also sells "inner_volatily": each level bought makes the beam's victims leave that level's
// object.
#pragma once

#include "engine/foundation/Vector.h"
#include "game/entities/BQTower.h"

#include <string>

class BQTowerDarkArmyBlazingWatcher : public BQTower {
public:
    // Lets go of the mages.
    ~BQTowerDarkArmyBlazingWatcher() override;

    // n bought for "inner_volatily", the base count otherwise.
    int getSkillUpgradeCount(const std::string& id) override;
    // The tower's init, then the mages and the gem.
    bool init(engine::ValueMap settings, bqTerrainType terrain, engine::Vec2 position,
              engine::Vec2 rallyPoint) override;
    // The tower's content, then the gem and the mages show.
    void createContent() override;
    // "inner_volatily" from the "range_locked" skill's "cost_inner_volatily", "max_level_inner_volatily" and
    // "upgrade_inner_volatily_sound"; the base data otherwise.
    engine::ValueMap readLevelData(const std::string& skillId) override;
    // "inner_volatily": the beam's "object_on_death" becomes the entry of "object_on_death_disabled" for the
    // new level; the base upgrade otherwise.
    void upgradeSkill(const std::string& skillId) override;

    const engine::Vector<BQGameObject*>& getMages() const { return _mages; }
    void setMages(const engine::Vector<BQGameObject*>& mages) { _mages = mages; }
    BQGameObject* getGem() const { return _gem; }
    void setGem(BQGameObject* gem) { _gem = gem; }
    int getInnerVolatilityLevel() const { return _innerVolatilityLevel; }

    // One figure per map of "mages" at its "position", idling; hidden while the tower is being built.
    void createMages();
    // The gem of "gem" at its "position", idling, in front of the mages; hidden while the tower is being built.
    void createGem();

private:
    engine::Vector<BQGameObject*> _mages;
    // A child of the tower.
    BQGameObject* _gem = nullptr;
    int _innerVolatilityLevel = 0;
};
