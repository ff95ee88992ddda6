#include "game/progress/BQGameCampaign.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/EventDispatcher.h"
#include "game/app/BQGameDifficulty.h"

namespace {

BQGameCampaign* s_instance = nullptr;

} // namespace

BQGameCampaign* BQGameCampaign::getInstance()
{
    if (s_instance == nullptr) s_instance = new BQGameCampaign();
    return s_instance;
}

void BQGameCampaign::destroyInstance()
{
    delete s_instance;
    s_instance = nullptr;
}

const BQGameCampaign::Record* BQGameCampaign::find(int level) const
{
    const auto it = _records.find(level);
    return it == _records.end() ? nullptr : &it->second;
}

bool BQGameCampaign::isLevelCompleted(int level) const
{
    const int status = getLevelStatus(level);
    return status == kCompleted || status == kFirstWin || status == kMoreStars;
}

int BQGameCampaign::getLevelStatus(int level) const
{
    const Record* record = find(level);
    return record != nullptr ? record->status : kInactive;
}

int BQGameCampaign::getLevelStars(int level) const
{
    const Record* record = find(level);
    return record != nullptr ? record->stars : 0;
}

bool BQGameCampaign::isHeroicCompleted(int level) const
{
    const Record* record = find(level);
    return record != nullptr && record->heroic;
}

bool BQGameCampaign::isIronCompleted(int level) const
{
    const Record* record = find(level);
    return record != nullptr && record->iron;
}

void BQGameCampaign::setLevelCompleted(int level, int stars)
{
    Record& record = _records[level];
    if (record.status != kCompleted) {
        record.status = kFirstWin;
        record.stars = stars;
    } else if (record.stars < stars) {
        record.status = kMoreStars;
        record.stars = stars;
    }
    engine::Director::getInstance()->getEventDispatcher()->dispatchCustomEvent("on_stars_change");
    BQGameDifficulty::getInstance()->checkImpossibleUnlock();
}

void BQGameCampaign::setHeroicCompleted(int level, bool markStatus)
{
    Record& record = _records[level];
    if (record.heroic) return;
    record.heroic = true;
    if (markStatus) record.status = kHeroicWin;
}

void BQGameCampaign::setIronCompleted(int level, bool markStatus)
{
    Record& record = _records[level];
    if (record.iron) return;
    record.iron = true;
    if (markStatus) record.status = kIronWin;
}
