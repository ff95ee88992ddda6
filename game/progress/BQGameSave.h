// BQGameSave: the one store of the player's progress and preferences: it gathers every owner's save map
// and its own flags into "save_data.plist" in the writable folder, hands them back at start, and keeps
// the global configuration and the rating reminder.
#pragma once

#include "engine/foundation/Value.h"
#include "game/progress/BQSaveFile.h"

#include <string>
#include <vector>

namespace engine {
class Node;
}

class BQGameSave {
public:
    static constexpr int kSaveVersion = 4;

    static BQGameSave* getInstance();
    static void destroyInstance();
    virtual ~BQGameSave();

    // Owners set it after every saved change; save() then writes and clears it.
    virtual bool isSaveRequested() const { return _saveRequested; }
    virtual void setSaveRequested(bool requested) { _saveRequested = requested; }
    virtual bool isTutorialViewed() const { return _tutorialViewed; }
    virtual void setTutorialViewed(bool viewed) { _tutorialViewed = viewed; }
    virtual bool isCloudSaveEnabled() const { return _cloudSaveEnabled; }
    virtual void setCloudSaveEnabled(bool enabled) { _cloudSaveEnabled = enabled; }

    // Writes the save map when a save was requested; nothing otherwise. The file is written on the save
    // file's writer thread; a write that fails is reported when it has finished and leaves the request
    // pending, so the next checkpoint tries again.
    void save();
    // Writes the map as the save file and waits for it, then offers it to the cloud copy; false when the file
    // was not written.
    [[nodiscard]] bool writeSaveFile(const engine::ValueMap& save);
    // Waits for the writes on their way and reports their outcomes (before the game goes to the background or
    // quits; a read waits too).
    void finishWrites();
    // finishWrites() of the store, when there is one.
    static void finishPendingWrites();
    // The map as JSON text to the cloud copy, unless the copy is further on than the map (then the next cloud
    // load merges it first). Offered only saves written once the copy was merged in this run.
    void uploadToCloud(const engine::ValueMap& save);
    // Takes the save folder's lock (one game per folder), reads the save (the main file, else its backup) and
    // hands each entry to its owner; resets all progress only when no readable copy exists. When another game
    // holds the folder this one plays without saving (logged once per load): it reads the save but writes
    // nothing there.
    void load();
    // Whether this game writes its save: false while another game holds the save folder.
    bool isSaving() const { return _saving; }
    // Every owner back to a new game, then saved; the language, mutes, rating, privacy flag and the
    // global configuration stay.
    void resetSaveData();
    // Merges the cloud copy unless it was merged in this run already.
    void requestCloudLoad();
    // Every owner's save map and the store's own flags, as a save writes them.
    engine::ValueMap buildSaveMap();
    // Hands each entry of a save map to its owner.
    void handOver(const engine::ValueMap& save);

    // Language index: 0 en, 1 sp, 2 de, 3 fr, 4 it, 5 pt, 6 ru, 7 ko, 8 ja, 9 zh-tw, 10 zh-cn.
    int getLanguage() const { return _language; }
    // A change empties the loaded string tables, so the next lookup reads the new language.
    void setLanguage(int language);
    bool isMusicMuted() const { return _musicMuted; }
    // The sound engine's music mute follows.
    void setMusicMuted(bool muted);
    bool isFxMuted() const { return _fxMuted; }
    // The sound engine's effects mute follows.
    void setFxMuted(bool muted);
    bool getUnlockTowerShowed() const { return _unlockTowerShowed; }
    void setUnlockTowerShowed(bool showed) { _unlockTowerShowed = showed; }
    bool getShowedTipHeroRoom() const { return _showedTipHeroRoom; }
    void setShowedTipHeroRoom(bool showed) { _showedTipHeroRoom = showed; }
    bool getShowedTipTowerRoom() const { return _showedTipTowerRoom; }
    void setShowedTipTowerRoom(bool showed) { _showedTipTowerRoom = showed; }
    bool getShowedTipUpgrades() const { return _showedTipUpgrades; }
    void setShowedTipUpgrades(bool showed) { _showedTipUpgrades = showed; }
    bool getShowedTipSpecialWeapons() const { return _showedTipSpecialWeapons; }
    void setShowedTipSpecialWeapons(bool showed) { _showedTipSpecialWeapons = showed; }
    bool getHasRatedGame() const { return _hasRatedGame; }
    // Also requests a save.
    void setHasRatedGame(bool rated);
    bool isAskForRatingPending() const { return _askForRatingPending; }
    void setAskForRatingPending(bool pending) { _askForRatingPending = pending; }
    bool getAcceptedPrivacyPolicy() const { return _acceptedPrivacyPolicy; }
    void setAcceptedPrivacyPolicy(bool accepted) { _acceptedPrivacyPolicy = accepted; }

    // Once campaign level 6 is completed (status exactly 3), the tower-slot unlock counts as shown.
    void markUnlockTowerShowed(engine::ValueMap& save);

    // The graphics quality: "profile" of the global configuration (0 low, 1 medium, other values high).
    int getProfile() const;
    // The stored value, or the null value when absent.
    engine::Value getGlobalConfigurationValue(const std::string& key) const;
    // Stores the value and hands "globalConfiguration.plist" to the save's writer (written in order with the save;
    // reads through BQUtils::readValueMapFromWritablePath wait for it).
    void setGlobalConfigurationValue(const std::string& key, const engine::Value& value);
    void writeGlobalConfiguration();
    // Adds one to a counter of this run ("victory_count", "defeat_count"; absent counts as 0) and
    // rewrites the configuration; answers the new count.
    int incrementGlobalCounter(const std::string& key);

    // Sets the rating-due flag once, after the remote rating interval.
    void scheduleAskForRating();
    // The system language's index; Italian and every language without a table give English.
    static int getSystemLanguageIndex();

private:
    BQGameSave();

    // Reports each finished write; a failed one asks for the save again, a written one goes to the cloud copy.
    // Answers whether the last of them was written.
    bool takeOutcomes(std::vector<BQSaveFile::Outcome> outcomes);
    // buildSaveMap() but for the sections whose owners hand over a snapshot: *finishers add them to the map
    // later, on any thread.
    engine::ValueMap buildSaveMap(std::vector<BQSaveFile::Finisher>* finishers);
    // Takes each write's outcome on the main thread once it has finished, frame by frame.
    void watchWrites();

    bool _saveRequested = false;
    bool _tutorialViewed = false;
    bool _cloudSaveEnabled = true;
    engine::ValueMap _globalConfiguration;
    int _language = 0;
    bool _musicMuted = false;
    bool _fxMuted = false;
    bool _unlockTowerShowed = false;
    bool _showedTipHeroRoom = false;
    bool _showedTipTowerRoom = false;
    bool _showedTipUpgrades = false;
    bool _showedTipSpecialWeapons = false;
    bool _hasRatedGame = false;
    bool _askForRatingPending = false;
    engine::Node* _ratingTimerTarget = nullptr;
    bool _acceptedPrivacyPolicy = false;
    bool _watchingWrites = false;
    bool _saving = true;
    BQSaveFile _file;
};
