// BQGameCampaign: the player's progress through the campaign, one record per level of the world map
// ("metagame_settings.plist" "map" "flags") with its status, stars and challenge-mode wins.
#pragma once

#include "engine/foundation/Value.h"

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

class BQGameCampaign {
public:
    // Record statuses.
    enum Status : int {
        kInactive = 0,
        kNew = 1,
        kPending = 2,
        kCompleted = 3,
        kFirstWin = 4,
        kMoreStars = 5,
        kHeroicWin = 6,
        kIronWin = 7,
    };

    struct Record {
        int levelIndex = 0;
        int status = kInactive;
        int stars = 0;
        bool heroic = false;
        bool iron = false;
        bool seenModeNotification = false;
    };

    static BQGameCampaign* getInstance();
    static void destroyInstance();
    virtual ~BQGameCampaign() = default;

    // The loading doors' tip number ("TIP_%i"), set by the door overlay when it closes.
    virtual int getLoadingTipIndex() const { return _loadingTipIndex; }
    virtual void setLoadingTipIndex(int index) { _loadingTipIndex = index; }
    // Set while the game goes straight into level 0, cleared once it is completed.
    virtual bool isFirstPlay() const { return _firstPlay; }
    virtual void setFirstPlay(bool firstPlay) { _firstPlay = firstPlay; }

    // Queries answer 0 or false for a level without a record; setters do nothing then.
    int getLevelStatus(int level) const;
    void setLevelStatus(int level, int status);
    int getLevelStars(int level) const;
    void setLevelStars(int level, int stars);
    bool isHeroicCompleted(int level) const;
    bool isIronCompleted(int level) const;
    bool isModeNotificationSeen(int level) const;
    void setModeNotificationSeen(int level, bool seen);
    // Status 3, 4 or 5 (a challenge win waiting for its map animation does not count).
    bool isLevelCompleted(int level) const;

    // A campaign win with 1 to 3 stars: first win status 4, more stars than before status 5; posts
    // "on_stars_change", adds the three-star achievement and checks the impossible-difficulty unlock.
    void setLevelCompleted(int level, int stars);
    // A challenge win; only the first counts. With markStatus the status becomes 6 (heroic) or 7 (iron).
    void setHeroicCompleted(int level, bool markStatus = true);
    void setIronCompleted(int level, bool markStatus = true);

    // The level index of the last record below index 100 with status 3 to 7 (3, 4, 5 for the campaign
    // form; 3, 5, 6, 7 for the finished form); -1 when none.
    int getLastCompletedLevel() const;
    int getLastCompletedCampaignLevel() const;
    int getLastFinishedLevel() const;
    // The first level whose map animation is due (status 4, 6 or 7); -1 when none.
    int getLevelToAnimate() const;
    // Levels of status 2, in record order.
    std::vector<int> getPendingLevels() const;
    // Every level first..last has a record of status 3 to 5 (and exactly 3 stars when asked); true for
    // an empty range.
    bool areLevelsCompleted(int first, int last, bool threeStars) const;
    bool areLevelsHeroicCompleted(int first, int last) const;
    bool areLevelsIronCompleted(int first, int last) const;
    int getTotalStars() const;
    // 3 per flag that is not a dummy.
    int getMaxStars() const;
    // True for a decorative flag and for a level without a flag.
    bool isDummyLevel(int level) const;
    // A copy of the level's flag settings; empty when none.
    engine::ValueMap getLevelFlagConfig(int level) const;
    std::string getLevelTitleKey(int level) const;
    std::string getLevelDescriptionKey(int level) const;
    const std::vector<Record>& getLevels() const { return _records; }

    // {"levels": one map per record}.
    engine::ValueMap getSaveData() const;
    // getSaveData() built later, on any thread, from a copy of the records as they are now.
    std::function<engine::ValueMap()> getSaveDataLater() const;
    // Records for the map's levels from the saved ones; entries of other levels or of another kind are
    // dropped, stars clamped to 0..3, unknown statuses read as 0.
    void loadSaveData(const engine::ValueMap& data);
    // Every level of the map back to locked, level 0 new.
    void resetSaveData();
    // Adds records (status 1 when this level is completed) for the levels its "unlock_level" names
    // that have none yet, and unlocks theirs in turn.
    void unlockLevel(int level);

private:
    BQGameCampaign();
    void readFlags();
    Record* find(int level);
    const Record* find(int level) const;
    const engine::ValueMap* findFlag(int level) const;
    void markFirstLevelNew();
    void repairLevelZero(Record& record);
    void addAchievementProgress(int level, const char* key) const;
    int lastLevelWithStatus(std::initializer_list<int> statuses) const;

    int _loadingTipIndex = 1;
    bool _firstPlay = false;
    std::vector<Record> _records;
    engine::ValueVector _flags;
    std::vector<int> _levelIndices;
};
