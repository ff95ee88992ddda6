// BQGameSettings: the game's static settings, read once from the eight settings files, with the lookups
// that lay an entity's configuration over the common template of its type.
#pragma once

#include "engine/foundation/Value.h"

#include <string>

class BQGameSettings {
public:
    // The first call reads every settings file.
    static BQGameSettings* getInstance();
    static void destroyInstance();
    // The store behind animationFiles, there before (and without) the settings.
    static engine::ValueMap& animationFileMaps();

    // Sets config's "level" (the caller's map changes); with a "type", the result is that type's common
    // template with config written over it, otherwise a copy of config.
    engine::ValueMap resolveCommonSettings(engine::ValueMap& config, int level);
    // A copy of the common template of key with "level" set.
    engine::ValueMap getCommonSettings(const std::string& key, int level);
    // The walk and block types of units of that army without their own ("tower_defense" "army_settings"
    // under the army's side name); 0 when the settings lack them.
    int getArmyWalkType(int army) const;
    int getArmyBlockType(int army) const;
    // The campaign level whose completion unlocks the impossible difficulty.
    int getImpossibleUnblockLevel() const;
    // Back to the shipped tower settings, then the player's tower choice and upgrades applied.
    void resetTowerSettings();

    // Read (and animationFiles written) directly by the game.
    engine::ValueMap unitsSettings;
    engine::ValueMap towersSettings;
    engine::ValueMap powerSettings;
    engine::ValueMap debugSettings;
    engine::ValueMap tooltipSettings;
    // Animation file name to its map; filled by the animation loader, emptied by the loading scene. Kept apart
    // from the settings files, so loading an animation (the title's logo) reads none of them.
    engine::ValueMap& animationFiles = animationFileMaps();
    engine::ValueMap gameModesSettings;
    engine::ValueMap guiIngameSettings;
    engine::ValueMap commonsSettings;
    // The shipped tower settings, never changed after loading.
    engine::ValueMap towersSettingsPristine;

private:
    BQGameSettings();
    const engine::Value& armySetting(int army, const char* key) const;
};
