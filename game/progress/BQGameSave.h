// BQGameSave: the store of the player's preferences and flags, and the one place that saves progress.
// So far everything lives in memory and a requested save is only logged; the global configuration
// is written to its own file.
#pragma once

#include "engine/foundation/Value.h"

#include <string>

class BQGameSave {
public:
    static BQGameSave* getInstance();
    static void destroyInstance();

    // Stores set it after every saved change; save() then writes and clears it.
    bool isSaveRequested() const { return _saveRequested; }
    void setSaveRequested(bool requested) { _saveRequested = requested; }
    // Saves when a save was requested; nothing otherwise.
    void save();

    // Language index: 0 en, 1 sp, 2 de, 3 fr, 4 it, 5 pt, 6 ru, 7 ko, 8 ja, 9 zh-tw, 10 zh-cn.
    int getLanguage() const { return _language; }
    // A change empties the loaded string tables, so the next lookup reads the new language.
    void setLanguage(int language);

    bool isMusicMuted() const { return _musicMuted; }
    void setMusicMuted(bool muted) { _musicMuted = muted; }
    bool isFxMuted() const { return _fxMuted; }
    void setFxMuted(bool muted) { _fxMuted = muted; }

    bool isTutorialViewed() const { return _tutorialViewed; }
    void setTutorialViewed(bool viewed) { _tutorialViewed = viewed; }
    bool getUnlockTowerShowed() const { return _unlockTowerShowed; }
    void setUnlockTowerShowed(bool showed) { _unlockTowerShowed = showed; }

    // The global configuration's value, or the null value when absent.
    engine::Value getGlobalConfigurationValue(const std::string& key) const;
    // Stores the value and writes the whole configuration to "globalConfiguration.plist".
    void setGlobalConfigurationValue(const std::string& key, const engine::Value& value);
    // The graphics quality: 0 low, 1 medium, 2 high (a new configuration holds 2).
    int getProfile() const;

private:
    BQGameSave();

    bool _saveRequested = false;
    bool _tutorialViewed = false;
    engine::ValueMap _globalConfiguration;
    int _language = 0;
    bool _musicMuted = false;
    bool _fxMuted = false;
    bool _unlockTowerShowed = false;
};
