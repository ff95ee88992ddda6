// BQGamePowerUps: the consumable items bought with gems: how many the player owns, which three are equipped
// and in which item slot, their prices and textures, and the exchange with the save.
#pragma once

#include "engine/foundation/Value.h"

#include <map>
#include <string>
#include <vector>

class BQGamePowerUps {
public:
    static constexpr int kSlotCount = 3;

    // Created on first use from "metagame_settings.plist" "power_ups".
    static BQGamePowerUps* getInstance();
    static void destroyInstance();

    // The fixed index of a power-up id; 0 (no power-up) for an id not in the table.
    int getPowerUpIndex(const std::string& id) const;
    // "" for an index no id has.
    std::string getPowerUpKey(int index) const;
    // The power-up's entry of "powers"; an empty map for an index without one (nothing is added).
    const engine::ValueMap& getPowerUpConfig(int index) const;
    const std::map<int, engine::ValueMap>& getPowerUpConfigs() const { return _configs; }
    // The special-weapons room's layout; its "positions" lists the ids in "powers" order.
    const engine::ValueMap& getUiConfig() const;

    int getPowerUpAmount(int index) const;
    // Adds delta to the amount owned and requests a save; a change that would leave less than none, or a
    // power-up the settings do not list, is refused (false).
    bool addPowerUpAmount(int index, int delta);
    // Equips (in slot position 0-2) or unequips the power-up, and requests a save.
    void setPowerUpSelected(int index, bool selected, int position);
    // The lowest-index power-up equipped in that slot; 0 when none.
    int getPowerUpAtPosition(int slot) const;
    // The key of the power the item casts in a level.
    std::string getPowerName(int index) const;
    // "" for an empty slot.
    std::string getPowerAtPosition(int slot) const;
    // Price in gems: the remote price when it names the id with a usable number, else the settings' "cost".
    int getPowerUpCost(int index) const;
    std::string getPowerUpTexture(int index) const;
    // The textures of the equipped power-ups in index order; a texture two of them share comes twice.
    std::vector<std::string> getSelectedTextures() const;
    // "power_selected_1" to "power_selected_3": the id in each slot, "" for an empty one.
    void setCrashReportValues() const;

    // Power-up id to its state {"amount", "selected", "position"}.
    engine::ValueMap getSaveData() const;
    // A save that leaves a slot empty gets the default equipment back, amounts kept.
    void loadSaveData(const engine::ValueMap& data);
    // Equips BOMB, VALYRIAN_FIRE and FREEZE_MINION in slots 0 to 2 and unequips the others but RING_OF_CONTROL
    // and SOUL_SIPHON; amounts stay.
    void resetSaveData();

private:
    BQGamePowerUps();
    const engine::ValueMap& configOf(int index) const;
    const engine::ValueMap& stateOf(int index) const;

    engine::ValueMap _settings;
    std::map<std::string, int> _powerUpIndices;
    std::map<int, engine::ValueMap> _configs;
    std::map<int, engine::ValueMap> _states;
};
