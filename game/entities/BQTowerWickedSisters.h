// BQTowerWickedSisters: a tower of witch sisters whose attack has a green and a violet power; a cauldron and a
// witch stand on it, and its "change_power" item switches the power of every sister. The power starts green.
#pragma once

#include "game/entities/BQTower.h"

#include <string>

class BQCommonObject;

class BQTowerWickedSisters : public BQTower {
public:
    // The base action first; "change_power" switches the power, a rally upgrade shows the rally range again.
    void onQuickMenuAction(const std::string& actionType, const std::string& actionKey, int cost) override;
    // The base tooltip; a "change_power" item names the power it leads to ("_TO_VIOLET" or "_TO_GREEN").
    void fillQuickMenuTooltip(const std::string& actionType, const std::string& actionKey, BQQuickMenu* menu,
                              engine::ValueMap& tooltip) override;
    // The plain decorations, then the cauldron and the witch of "decos_special" on the tower.
    void createDecos() override;
    // The tower's init; green.
    bool init(engine::ValueMap settings, bqTerrainType terrain, engine::Vec2 position,
              engine::Vec2 rallyPoint) override;

    virtual bool isGreenPower() const { return _greenPower; }
    // The flag alone.
    virtual void setGreenPowerFlag(bool green) { _greenPower = green; }

    // The whole power without animations: the flag, the cauldron and the witch, the sisters and the item.
    void setGreenPower(bool green);
    // Each sister's "range_unit_green" or "range_unit_violet" becomes her main skill, the other a dummy.
    void applyPowerToSisters();
    // The power item offers the other power.
    void refreshPowerButton();

    BQCommonObject* getCauldron() const { return _cauldron; }
    BQCommonObject* getWitch() const { return _witch; }

private:
    // One decoration of "decos_special" as a child of the tower; null when it cannot be made.
    BQCommonObject* createSpecialDeco(const std::string& key);

    // Children of the tower.
    BQCommonObject* _witch = nullptr;
    BQCommonObject* _cauldron = nullptr;
    bool _greenPower = true;
};
