// BQGameAchievements: the achievements' progress, added by identifier or index from everywhere in the
// game. So far progress is recorded (clamped to the goal of its definition in "metagame_settings.plist"
// "achievements") and an achievement is marked earned when it reaches the goal; nothing is shown or reported.
#pragma once

#include "engine/foundation/Value.h"

#include <map>
#include <string>

class BQGameAchievements {
public:
    static BQGameAchievements* getInstance();
    static void destroyInstance();

    // The index of an identifier; -1 for an unknown one.
    int getAchievementIndex(const std::string& id) const;

    void addProgress(int index, int amount);
    void addProgress(const std::string& id, int amount);
    // One identifier or a list of identifiers.
    void addProgress(const engine::Value& ids, int amount);
    // Back to no progress and not earned; one identifier or a list of identifiers.
    void resetProgress(const engine::Value& ids);

    int getProgress(int index) const;
    bool isEarned(int index) const;

private:
    struct Progress {
        int quantity = 0;
        bool earned = false;
    };

    BQGameAchievements();
    void resetOne(const std::string& id);

    std::map<int, int> _goals;
    std::map<int, Progress> _progress;
    std::map<std::string, int> _indexById;
};
