/*
 * Keeps the player's standing on the campaign map: the status, stars and finished modes of each
 * level. The map flags from the settings say which levels exist and what they unlock or award, and
 * the records hold what the player did; both are searched by level index. A win changes the
 * level's record first, then tells listeners, achievements and the difficulty settings. The win
 * statuses stay in the record so that the map can find what to animate. Loading replaces all
 * records with the saved ones and fills the gaps from the flags.
 */
#include "game/progress/BQGameCampaign.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/Log.h"
#include "game/app/BQGameDifficulty.h"
#include "game/app/BQUtils.h"
#include "game/progress/BQGameAchievements.h"

#include <algorithm>
#include <set>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;

namespace {

BQGameCampaign* s_instance = nullptr;

// Levels from this index on are not campaign levels of the "last completed" queries.
constexpr int kFirstExtraLevel = 100;
// The level whose unlocks are replayed after loading, so a save from before it existed still opens them.
constexpr int kUnlockCheckLevel = 16;

bool hasStatus(int status, std::initializer_list<int> statuses)
{
    return std::find(statuses.begin(), statuses.end(), status) != statuses.end();
}

// kHeroicWin and kIronWin are not among these: a record with one of them is finished in that mode,
// but does not count as a campaign win here.
bool isWon(int status)
{
    return status == BQGameCampaign::kCompleted || status == BQGameCampaign::kFirstWin ||
           status == BQGameCampaign::kMoreStars;
}

// loadSaveData reads these same keys; a key renamed on one side only would lose its value on the
// next load.
ValueMap recordMap(const BQGameCampaign::Record& record)
{
    return ValueMap{{"level_index", Value(record.levelIndex)}, {"status", Value(record.status)},
                    {"stars", Value(record.stars)},            {"heroic", Value(record.heroic)},
                    {"iron", Value(record.iron)},              {"seen_mode_notification", Value(record.seenModeNotification)}};
}

BQGameCampaign::Record freshRecord(int level, int status)
{
    BQGameCampaign::Record record;
    record.levelIndex = level;
    record.status = status;
    return record;
}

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

// Gives every flag an inactive record and then opens level 0. The levels are also kept in
// _levelIndices, from which loadSaveData later fills in whatever a save does not mention.
BQGameCampaign::BQGameCampaign()
{
    readFlags();
    for (const Value& flag : _flags) {
        const int level = BQUtils::getValue(flag.asValueMap(), "level_index").asInt();
        _records.push_back(freshRecord(level, kInactive));
        _levelIndices.push_back(level);
    }
    markFirstLevelNew();
}

void BQGameCampaign::readFlags()
{
    // Held in a local value because the map below is a reference into it and is used until the
    // loop ends.
    const Value settings = BQUtils::getMetagameSettings("map");
    const ValueMap& map = settings.asValueMap();
    _flags.clear();
    for (const Value& flag : BQUtils::getValue(map, "flags").asValueVector()) {
        // A flag without its level cannot be told from level 0.
        if (flag.getType() != Value::Type::MAP ||
            BQUtils::getValue(flag.asValueMap(), "level_index").getType() == Value::Type::NONE) {
            engine::log("ERROR: BQGameCampaign: a map flag without \"level_index\" is skipped");
            continue;
        }
        _flags.push_back(flag);
    }
}

// Without this a new campaign would have no open level. It does nothing when the map has no level
// 0.
void BQGameCampaign::markFirstLevelNew()
{
    Record* first = find(0);
    if (first != nullptr) first->status = kNew;
}

// The pointer leads into _records, so it is good only until a record is added or the list is
// cleared. unlockLevel and loadSaveData do both kinds of change between them.
BQGameCampaign::Record* BQGameCampaign::find(int level)
{
    for (Record& record : _records) {
        if (record.levelIndex == level) return &record;
    }
    return nullptr;
}

const BQGameCampaign::Record* BQGameCampaign::find(int level) const
{
    // The search itself changes nothing, so casting the const away here writes to no record.
    return const_cast<BQGameCampaign*>(this)->find(level);
}

// The pointer leads into _flags and is lost when readFlags runs again.
const ValueMap* BQGameCampaign::findFlag(int level) const
{
    for (const Value& flag : _flags) {
        if (BQUtils::getValue(flag.asValueMap(), "level_index").asInt() == level) return &flag.asValueMap();
    }
    return nullptr;
}

int BQGameCampaign::getLevelStatus(int level) const
{
    const Record* record = find(level);
    // A level without a record reads the same as one that is still closed. The setter passes over
    // such a level and makes no record for it.
    return record != nullptr ? record->status : kInactive;
}

void BQGameCampaign::setLevelStatus(int level, int status)
{
    if (Record* record = find(level)) record->status = status;
}

int BQGameCampaign::getLevelStars(int level) const
{
    const Record* record = find(level);
    return record != nullptr ? record->stars : 0;
}

void BQGameCampaign::setLevelStars(int level, int stars)
{
    if (Record* record = find(level)) record->stars = stars;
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

bool BQGameCampaign::isModeNotificationSeen(int level) const
{
    const Record* record = find(level);
    return record != nullptr && record->seenModeNotification;
}

void BQGameCampaign::setModeNotificationSeen(int level, bool seen)
{
    if (Record* record = find(level)) record->seenModeNotification = seen;
}

bool BQGameCampaign::isLevelCompleted(int level) const
{
    return isWon(getLevelStatus(level));
}

// Reached when level 0 is won although its status says it was not being played. If no campaign
// level is finished, it goes back to kPending and the win then counts as its first. Otherwise it
// becomes kCompleted, with 3 stars if it had none, and the win is treated as a repeat.
void BQGameCampaign::repairLevelZero(Record& record)
{
    const std::string text =
        "ERROR: setLevelCompleted level:  0 status: " + std::to_string(record.status) + " corrupted.";
    engine::log("%s", text.c_str());
    BQUtils::recordError(text, 7);
    // The search includes level 0 itself: a status of kHeroicWin or kIronWin there is enough to
    // make it completed. kFirstWin does not count, nor do levels from 100 on.
    const bool anyFinished = std::any_of(_records.begin(), _records.end(), [](const Record& other) {
        return other.levelIndex < kFirstExtraLevel && hasStatus(other.status, {kCompleted, kMoreStars, kHeroicWin, kIronWin});
    });
    if (!anyFinished) {
        record.status = kPending;
        return;
    }
    record.status = kCompleted;
    if (record.stars <= 0) record.stars = 3;
}

// A pending level becomes a first win. A completed level changes only when the new result is
// better: with 2 stars stored, a win with 3 stores 3 and kMoreStars, while a win with 1 leaves the
// record as it was. Any other status is taken as a first win with the new stars.
void BQGameCampaign::setLevelCompleted(int level, int stars)
{
    Record* record = find(level);
    if (record == nullptr) return;
    if (record->status == kPending) {
        record->status = kFirstWin;
        record->stars = stars;
    } else {
        // A win the map has not moved on yet (a level won twice in a row) is sound, not damage.
        if (level == 0 && record->status != kNew && !isWon(record->status)) repairLevelZero(*record);
        // The status is read after the repair, which may just have turned it into kPending or
        // kCompleted.
        if (record->status != kCompleted) {
            record->status = kFirstWin;
            record->stars = stars;
        } else if (record->stars < stars) {
            record->status = kMoreStars;
            record->stars = stars;
        }
    }
    // Sent after the record is written, so that a listener asking for the stars gets the new ones.
    // It is sent for a win that changed nothing, too.
    engine::Director::getInstance()->getEventDispatcher()->dispatchCustomEvent("on_stars_change");
    // A completed level won again with three stars keeps kCompleted when it already had them, and
    // so adds nothing to the achievements.
    if (stars == 3 && (record->status == kFirstWin || record->status == kMoreStars)) {
        addAchievementProgress(level, "achievements_three_stars");
    }
    BQGameDifficulty::getInstance()->checkImpossibleUnlock();
}

void BQGameCampaign::addAchievementProgress(int level, const char* key) const
{
    const ValueMap* flag = findFlag(level);
    if (flag == nullptr) return;
    const Value& achievements = BQUtils::getValue(*flag, key);
    // The flag may name one achievement or a list of them; addProgress takes either. A flag
    // without the key awards nothing.
    if (achievements.getType() != Value::Type::NONE) BQGameAchievements::getInstance()->addProgress(achievements, 1);
}

void BQGameCampaign::setHeroicCompleted(int level, bool markStatus)
{
    Record* record = find(level);
    // Once the mode is recorded a second win stops here, so the achievement moves on by 1 per
    // level at most until the records are reset.
    if (record == nullptr || record->heroic) return;
    record->heroic = true;
    // This overwrites the campaign status and lets getLevelToAnimate pick the level up. Without
    // markStatus only the heroic flag and the achievement change.
    if (markStatus) record->status = kHeroicWin;
    addAchievementProgress(level, "achievements_on_heroic");
}

void BQGameCampaign::setIronCompleted(int level, bool markStatus)
{
    Record* record = find(level);
    if (record == nullptr || record->iron) return;
    record->iron = true;
    if (markStatus) record->status = kIronWin;
    addAchievementProgress(level, "achievements_on_iron");
}

// Last means last in the order of the records, not the highest number: if levels 3, 5 and 4 stand
// in that order and all match, the answer is 4. Without a match it is -1.
int BQGameCampaign::lastLevelWithStatus(std::initializer_list<int> statuses) const
{
    int last = -1;
    for (const Record& record : _records) {
        if (record.levelIndex < kFirstExtraLevel && hasStatus(record.status, statuses)) last = record.levelIndex;
    }
    return last;
}

int BQGameCampaign::getLastCompletedLevel() const
{
    return lastLevelWithStatus({kCompleted, kFirstWin, kMoreStars, kHeroicWin, kIronWin});
}

int BQGameCampaign::getLastCompletedCampaignLevel() const
{
    // Unlike getLastCompletedLevel, this leaves out levels whose latest status comes from the
    // heroic or iron mode.
    return lastLevelWithStatus({kCompleted, kFirstWin, kMoreStars});
}

int BQGameCampaign::getLastFinishedLevel() const
{
    // kFirstWin is missing on purpose of the query: a level that has just been won for the first
    // time is completed but not yet finished.
    return lastLevelWithStatus({kCompleted, kMoreStars, kHeroicWin, kIronWin});
}

int BQGameCampaign::getLevelToAnimate() const
{
    for (const Record& record : _records) {
        // kMoreStars is not looked for, so a better result on a completed level gives nothing
        // here. With several candidates the first in record order is returned.
        if (hasStatus(record.status, {kFirstWin, kHeroicWin, kIronWin})) return record.levelIndex;
    }
    return -1;
}

std::vector<int> BQGameCampaign::getPendingLevels() const
{
    std::vector<int> pending;
    for (const Record& record : _records) {
        if (record.status == kPending) pending.push_back(record.levelIndex);
    }
    return pending;
}

// Both ends belong to the range. A level without a record fails it, and a range whose first is
// above its last is true without looking at anything.
bool BQGameCampaign::areLevelsCompleted(int first, int last, bool threeStars) const
{
    for (int level = first; level <= last; ++level) {
        const Record* record = find(level);
        if (record == nullptr || !isWon(record->status) || (threeStars && record->stars != 3)) return false;
    }
    return true;
}

bool BQGameCampaign::areLevelsHeroicCompleted(int first, int last) const
{
    for (int level = first; level <= last; ++level) {
        if (!isHeroicCompleted(level)) return false;
    }
    return true;
}

bool BQGameCampaign::areLevelsIronCompleted(int first, int last) const
{
    for (int level = first; level <= last; ++level) {
        if (!isIronCompleted(level)) return false;
    }
    return true;
}

int BQGameCampaign::getTotalStars() const
{
    // Extra levels from 100 on are added like the others, as every record counts.
    int total = 0;
    for (const Record& record : _records) total += record.stars;
    return total;
}

// Counted from the flags, not the records, so it does not depend on the save. With 20 flags of
// which 2 are dummies it is 3 * 18 = 54.
int BQGameCampaign::getMaxStars() const
{
    int levels = 0;
    for (const Value& flag : _flags) {
        if (!BQUtils::getValue(flag.asValueMap(), "dummy").asBool()) ++levels;
    }
    return 3 * levels;
}

bool BQGameCampaign::isDummyLevel(int level) const
{
    const ValueMap* flag = findFlag(level);
    // A level that is not on the map is treated as a dummy, so a caller needs no separate check
    // for it.
    return flag == nullptr || BQUtils::getValue(*flag, "dummy").asBool();
}

ValueMap BQGameCampaign::getLevelFlagConfig(int level) const
{
    const ValueMap* flag = findFlag(level);
    return flag != nullptr ? *flag : ValueMap();
}

std::string BQGameCampaign::getLevelTitleKey(int level) const
{
    const ValueMap* flag = findFlag(level);
    return flag != nullptr ? BQUtils::getValue(*flag, "text_title").asString() : "";
}

std::string BQGameCampaign::getLevelDescriptionKey(int level) const
{
    const ValueMap* flag = findFlag(level);
    return flag != nullptr ? BQUtils::getValue(*flag, "text_description").asString() : "";
}

ValueMap BQGameCampaign::getSaveData() const
{
    return getSaveDataLater()();
}

std::function<ValueMap()> BQGameCampaign::getSaveDataLater() const
{
    // The function keeps its own copy of the records, so later wins do not show up in it and it
    // needs nothing from the campaign when it is called.
    return [records = _records] {
        ValueVector levels;
        levels.reserve(records.size());
        for (const Record& record : records) levels.emplace_back(recordMap(record));
        return ValueMap{{"levels", Value(std::move(levels))}};
    };
}

// The new list holds the saved levels in the order of the save, then the levels the save lacks. A
// save without a usable "levels" list therefore leaves every level inactive.
void BQGameCampaign::loadSaveData(const ValueMap& data)
{
    const Value& levels = BQUtils::getValue(data, "levels");
    _records.clear();
    std::set<int> supplied;
    // The conditional makes a temporary list, a copy or an empty one, which the loop keeps alive
    // to its end.
    for (const Value& entry : levels.getType() == Value::Type::VECTOR ? levels.asValueVector() : ValueVector()) {
        if (entry.getType() != Value::Type::MAP) {
            engine::log("ERROR: BQGameCampaign::loadSaveData: a level entry that is not a map is skipped");
            continue;
        }
        const ValueMap& saved = entry.asValueMap();
        const int level = BQUtils::getValue(saved, "level_index").asInt();
        // A level that has left the map is dropped; its stars would otherwise still count in the
        // total.
        if (findFlag(level) == nullptr) continue;
        // Only the first entry of a level is ever read; another would count its stars twice.
        if (!supplied.insert(level).second) {
            engine::log("ERROR: BQGameCampaign::loadSaveData: level %d is saved twice; the second is skipped", level);
            continue;
        }
        Record record = freshRecord(level, BQUtils::getValue(saved, "status").asInt());
        // Relies on kInactive being the lowest and kIronWin the highest status. A new status
        // beyond them has to move these bounds, or it would be lost on loading.
        if (record.status < kInactive || record.status > kIronWin) {
            engine::log("ERROR: BQGameCampaign::loadSaveData: level %d has the unknown status %d; read as 0", level,
                        record.status);
            record.status = kInactive;
        }
        // getTotalStars adds these up unchecked, so the limit is applied here: a saved 7 counts as
        // 3 and a saved -1 as 0.
        record.stars = std::clamp(BQUtils::getValue(saved, "stars").asInt(), 0, 3);
        record.heroic = BQUtils::getValue(saved, "heroic").asBool();
        record.iron = BQUtils::getValue(saved, "iron").asBool();
        const Value& seen = BQUtils::getValue(saved, "seen_mode_notification");
        // A save without this key is taken to have shown the notification if both modes are
        // already finished.
        record.seenModeNotification = seen.getType() != Value::Type::NONE ? seen.asBool() : record.heroic && record.iron;
        _records.push_back(record);
    }
    for (int level : _levelIndices) {
        if (supplied.count(level) == 0) _records.push_back(freshRecord(level, kInactive));
    }
    unlockLevel(kUnlockCheckLevel);
}

// Each record is overwritten where it stands, so the order that lastLevelWithStatus and
// getLevelToAnimate depend on stays the same.
void BQGameCampaign::resetSaveData()
{
    readFlags();
    for (const Value& flag : _flags) {
        const int level = BQUtils::getValue(flag.asValueMap(), "level_index").asInt();
        for (Record& record : _records) {
            if (record.levelIndex == level) record = freshRecord(level, kInactive);
        }
    }
    markFirstLevelNew();
}

// Adds records for the levels this one unlocks, open if it is completed and inactive if not, and
// goes on with what those unlock in turn. Only the first step can give kNew: a record added here
// is never completed, so the levels behind it start inactive.
void BQGameCampaign::unlockLevel(int level)
{
    const ValueMap* flag = findFlag(level);
    if (flag == nullptr) return;
    const Value& unlocks = BQUtils::getValue(*flag, "unlock_level");
    if (unlocks.getType() != Value::Type::VECTOR) return;
    const int status = getLevelStatus(level);
    const int newStatus = status == kCompleted || status == kMoreStars ? kNew : kInactive;
    for (const Value& unlocked : unlocks.asValueVector()) {
        const int index = unlocked.asInt();
        // A level that already has a record keeps it. This also ends the recursion when two levels
        // unlock each other, since the record is added before the next call.
        if (find(index) != nullptr) continue;
        _records.push_back(freshRecord(index, newStatus));
        unlockLevel(index);
    }
}
