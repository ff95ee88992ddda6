// BQGameDifficulty: the chosen difficulty, whether the choice is still to be offered and whether the
// impossible difficulty is unlocked; gives the enemies' health factor and exchanges its state with the save.
#pragma once

#include "engine/foundation/Value.h"

#include <string>

class BQGameDifficulty {
public:
    enum Difficulty : int { kEasy = 0, kNormal = 1, kHard = 2, kImpossible = 3 };

    // Created on first use from "metagame_settings.plist" "difficulty".
    static BQGameDifficulty* getInstance();
    static void destroyInstance();

    int getDifficulty() const { return _difficulty; }
    void setDifficulty(int difficulty) { _difficulty = difficulty; }
    // "EASY", "NORMAL", "HARD" or "IMPOSSIBLE"; "NORMAL" for a number outside 0..3.
    std::string getDifficultyName() const;
    // The exact, case-sensitive name's number; 1 for any other text.
    static int difficultyFromName(const std::string& name);

    bool isShowDifficultySettings() const { return _showDifficultySettings; }
    void setShowDifficultySettings(bool show) { _showDifficultySettings = show; }

    // The current difficulty's "health_modifier" times the remote factor of its name (1 without one, and
    // for a remote factor that is not a finite number above 0).
    float getHealthModifier() const;
    // Unlocks the impossible difficulty once the configured campaign level is completed; requests a save.
    void checkImpossibleUnlock();
    bool isImpossibleEnabled();

    // {"difficulty", "show_difficulty_settings", "impossible_difficulty_enabled"}.
    engine::ValueMap getSaveData() const;
    // A saved difficulty outside 0..3 becomes NORMAL; a missing impossible flag reads false.
    void loadSaveData(const engine::ValueMap& data);
    // NORMAL, choice offered again; the impossible flag stays.
    void resetSaveData();

private:
    BQGameDifficulty();

    int _difficulty = kNormal;
    bool _showDifficultySettings = true;
    bool _impossibleEnabled = false;
    engine::ValueVector _levels;
};
