// BQTowerMetagameData: the tower kinds the player takes into a level: which are chosen and in which
// build-menu slot, the holder's build menu written from that choice, the towers a challenge level
// imposes, the textures a level needs, and the exchange of the choice with the save.
#pragma once

#include "engine/foundation/Value.h"

#include <map>
#include <string>
#include <vector>

class BQTowerMetagameData {
public:
    // Created on first use from "metagame_settings.plist" "towers".
    static BQTowerMetagameData* getInstance();
    static void destroyInstance();

    // The fixed index of a tower key; -1 for a key not in the table.
    int getTowerIndex(const std::string& key) const;
    // "" for an index not in the table.
    std::string getTowerKey(int index) const;
    // The tower kind's entry of "tower_groups"; an empty map for an index without one (nothing is added).
    const engine::ValueMap& getTowerConfig(int index) const;
    const engine::ValueMap& getUiConfig() const;
    bool isTowerUnlocked(int index) const;
    bool isTowerLevelUnlocked(const std::string& towerLevelKey) const;

    bool isTowerSelected(int index) const;
    // Sets the choice and its build-menu slot (-1 none), and requests a save.
    void setTowerSelected(int index, bool selected, int position);
    // The chosen tower in that slot; -1 when none.
    int getTowerAtPosition(int slot) const;
    // Slot 4 stays locked until the quick-menu-bottom unlock.
    bool isSlotLocked(int slot) const;
    void clearSelection();

    bool isTowerNew(int index) const;
    void setTowerNew(int index);
    void clearTowerNew(int index);
    bool hasNewTower() const;

    // The kind's texture (of a special tower when no kind has the index); "" when neither.
    std::string getTowerTexture(int index) const;
    std::string getLevelSelectImage(int index) const;
    // The texture of the kind (or special tower) whose "towers" list a tower type such as "arrow_tower_1"; ""
    // when no kind lists it (a holder).
    std::string getTextureOfTowerType(const std::string& type) const;

    // Writes each chosen tower's build-menu entry into "holder"."quickmenu"."items" at its slot.
    void applySelectionToHolder(engine::ValueMap& towersSettings);
    // A challenge level's "rules" with a "towers" list: the player's choice is kept aside and those towers
    // are chosen, in their order.
    void applyLevelTowers(const engine::ValueMap& rules);
    // Brings back the choice kept aside by applyLevelTowers.
    void restoreSelection();
    // A challenge's towers are imposed and the player's own choice is kept aside.
    bool isKeepingSelection() const { return !_keptStates.empty(); }
    // Gathers the textures of the towers a level's mode file lists.
    void collectLevelTowerTextures(const engine::ValueVector& levelTowers);
    // The chosen towers' and the gathered textures, sorted and once each; empties the gathered ones.
    std::vector<std::string> getTexturesToLoad();
    // "tower_selected_1" to "tower_selected_5": the tower key in each slot, "" for an empty one.
    void setCrashReportValues();

    // Tower key to its state {"key", "selected", "position", "new"}; a choice of other than four or five
    // towers is repaired to the default one, in the save map and in the live choice.
    engine::ValueMap getSaveData();
    // Repairs the map in place: chosen towers without a slot are dropped, and a choice of other than four
    // or five towers becomes the default one (reported). True when it held four or five.
    bool checkIntegrityOnSave(engine::ValueMap& data);
    void loadSaveData(const engine::ValueMap& data);
    // A new game: nothing new, the four default towers in slots 0 to 3.
    void resetSaveData();

private:
    BQTowerMetagameData();
    void selectDefaultTowers(bool withFifth);
    std::string stateKey(int index) const;

    engine::ValueMap _settings;
    std::map<std::string, int> _towerIndices;
    std::map<int, engine::ValueMap> _groups;
    std::map<int, engine::ValueMap> _specials;
    std::map<int, engine::ValueMap> _states;
    std::map<int, engine::ValueMap> _keptStates;
    std::vector<std::string> _extraTextures;
};
