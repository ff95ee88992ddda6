// BQGameCampaign: the player's progress through the campaign, one record per level with its status,
// stars and challenge-mode wins. So far records live in memory and a level gets its record when it
// is first won.
#pragma once

#include <map>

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

    static BQGameCampaign* getInstance();
    static void destroyInstance();

    // Status 3, 4 or 5; false without a record.
    bool isLevelCompleted(int level) const;
    int getLevelStatus(int level) const;
    int getLevelStars(int level) const;
    bool isHeroicCompleted(int level) const;
    bool isIronCompleted(int level) const;

    // A campaign win with 1 to 3 stars: a first win gives status 4, more stars than before status 5;
    // posts "on_stars_change".
    void setLevelCompleted(int level, int stars);
    // A challenge win; with markStatus the status becomes 6 (heroic) or 7 (iron). Only the first counts.
    void setHeroicCompleted(int level, bool markStatus = true);
    void setIronCompleted(int level, bool markStatus = true);

private:
    struct Record {
        int status = kPending;
        int stars = 0;
        bool heroic = false;
        bool iron = false;
    };

    BQGameCampaign() = default;
    const Record* find(int level) const;

    std::map<int, Record> _records;
};
