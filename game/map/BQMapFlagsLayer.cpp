/*
 * Builds the flags and roads of the campaign map from the saved level statuses. On entry the
 * statuses are first checked and repaired, then copied, and the copy is walked to place a flag for
 * each level that is not inactive and a finished road for each level seen completed. A road that
 * is still to be drawn comes later through unlockMapRoad, which leads to the next level's flag.
 * The check works on shared state, the BQGameCampaign and BQGameSave singletons, so its repairs
 * reach beyond this layer and are marked for saving.
 */
#include "game/map/BQMapFlagsLayer.h"

#include "engine/foundation/Log.h"
#include "game/app/BQUtils.h"
#include "game/map/BQMapScene.h"
#include "game/map/BQUIMapFlag.h"
#include "game/map/BQUIMapRoad.h"
#include "game/progress/BQGameCampaign.h"
#include "game/progress/BQGameSave.h"

#include <new>
#include <string>

namespace {

using Campaign = BQGameCampaign;

// Reported to the crash reporter under this code.
constexpr int kIntegrityErrorCode = 8;
// Below this level every earlier level must have been completed; later runs were added by updates.
constexpr int kFirstUpdateLevel = 17;
// Gates checkUpdateStages: the update runs are checked only when the last completed level is at
// least this one.
constexpr int kLastOriginalLevel = 16;

// kFirstWin is left out on purpose: such a level is won, but its flag has yet to play the win and
// open what follows. Callers rely on this to leave its roads undrawn and its followers locked.
bool seenCompleted(int status)
{
    return status == Campaign::kCompleted || status == Campaign::kMoreStars || status == Campaign::kHeroicWin ||
           status == Campaign::kIronWin;
}

void report(const std::string& message)
{
    BQUtils::recordError(message, kIntegrityErrorCode);
}

void reportCorrupted(int level, int status, int lastCompleted)
{
    report("ERROR: checkLevelsIntegrityData level:  " + std::to_string(level) + " status: " + std::to_string(status) +
           " with last completed: " + std::to_string(lastCompleted) + " corrupted.");
}

// A level that should have been completed: completed now, with three stars when it had none.
void repairCompleted(int level, int status, int lastCompleted, bool& changedStars)
{
    Campaign* campaign = Campaign::getInstance();
    reportCorrupted(level, status, lastCompleted);
    campaign->setLevelStatus(level, Campaign::kCompleted);
    // Stars already earned are kept: a level with 2 stars stays at 2, one with 0 gets 3. Only the
    // second case sets changedStars.
    if (campaign->getLevelStars(level) <= 0) {
        campaign->setLevelStars(level, 3);
        changedStars = true;
    }
    BQGameSave::getInstance()->setSaveRequested(true);
}

// Puts a level back to newStatus. A count of 2 or more stars falls to 0, while 0 or 1 is left as
// it is and does not set changedStars.
void resetLevel(int level, int status, int lastCompleted, int newStatus, bool& changedStars)
{
    Campaign* campaign = Campaign::getInstance();
    reportCorrupted(level, status, lastCompleted);
    campaign->setLevelStatus(level, newStatus);
    if (campaign->getLevelStars(level) >= 2) {
        campaign->setLevelStars(level, 0);
        changedStars = true;
    }
    BQGameSave::getInstance()->setSaveRequested(true);
}

// A setting that is not a list gives an empty vector, so the callers' loops simply do nothing.
engine::ValueVector updateStages()
{
    const engine::Value stages = BQUtils::getMetagameSettings("updates_stages");
    return stages.getType() == engine::Value::Type::VECTOR ? stages.asValueVector() : engine::ValueVector();
}

// Each run of levels added by an update reads: completed levels, at most one open one, then locked ones.
void checkUpdateStages(bool& changedStars)
{
    Campaign* campaign = Campaign::getInstance();
    for (const engine::Value& stage : updateStages()) {
        if (stage.getType() != engine::Value::Type::MAP) continue;
        const int from = BQUtils::getValue(stage.asValueMap(), "from").asInt();
        const int to = BQUtils::getValue(stage.asValueMap(), "to").asInt();
        // True while every level so far in this run has been seen completed. It starts true, so
        // the first level of a run may not stay inactive.
        bool expectMore = true;
        for (int level = from; level <= to; ++level) {
            const int status = campaign->getLevelStatus(level);
            const std::string prefix = "ERROR: checkLevelsIntegrityData level:  " + std::to_string(level);
            // With a run 17 to 19 reading completed, inactive, new: 17 keeps expectMore true, 18
            // becomes kPending and turns it false, and 19 is then set to kInactive.
            if (status == Campaign::kInactive && expectMore) {
                report(prefix + " status inactive but should be pending or new. fixing.");
                campaign->setLevelStatus(level, Campaign::kPending);
                campaign->setLevelStars(level, 0);
                BQGameSave::getInstance()->setSaveRequested(true);
                changedStars = true;
                expectMore = false;
            } else if (status != Campaign::kInactive && !expectMore) {
                report(prefix + " status should be inactive for proper flag progression. fixing.");
                campaign->setLevelStatus(level, Campaign::kInactive);
                campaign->setLevelStars(level, 0);
                BQGameSave::getInstance()->setSaveRequested(true);
                changedStars = true;
            } else {
                // Once false it stays false for the rest of the run. A level in kFirstWin also
                // turns it false, so the levels behind it must still be inactive.
                expectMore = expectMore && seenCompleted(status);
            }
        }
    }
}

} // namespace

BQMapFlagsLayer* BQMapFlagsLayer::create()
{
    auto* layer = new (std::nothrow) BQMapFlagsLayer();
    if (layer == nullptr) return nullptr;
    if (!layer->init()) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

// Copies the road list out of the settings, since the local map it is read from ends with this
// call. Without a list _roads stays empty and createRoad answers null for every index.
bool BQMapFlagsLayer::init()
{
    if (!engine::Layer::init()) return false;
    const engine::Value map = BQUtils::getMetagameSettings("map");
    if (map.getType() == engine::Value::Type::MAP) {
        const engine::Value& roads = BQUtils::getValue(map.asValueMap(), "roads");
        if (roads.getType() == engine::Value::Type::VECTOR) _roads = roads.asValueVector();
    }
    return true;
}

// The flags are made here and not in init, so creating the layer alone changes no saved status.
void BQMapFlagsLayer::onEnterTransitionDidFinish()
{
    engine::Layer::onEnterTransitionDidFinish();
    createFlags();
}

void BQMapFlagsLayer::createFlags()
{
    // Must come before the records are copied, or the walk would place flags and roads by statuses
    // the check has just replaced.
    checkLevelsIntegrityData();
    // A copy: the new flags change statuses while the walk runs.
    const std::vector<BQGameCampaign::Record> records = BQGameCampaign::getInstance()->getLevels();
    for (const BQGameCampaign::Record& record : records) {
        if (record.status == BQGameCampaign::kInactive) continue;
        // Held in a local because the roads reference below points into it for the whole inner
        // loop.
        const engine::ValueMap settings = BQGameCampaign::getInstance()->getLevelFlagConfig(record.levelIndex);
        addFlag(settings);
        // A level just won for the first time gets its roads from its flag's completion, drawn dot by dot.
        if (!seenCompleted(record.status)) continue;
        const engine::Value& roads = BQUtils::getValue(settings, "unlock_road");
        if (roads.getType() != engine::Value::Type::VECTOR) continue;
        for (const engine::Value& index : roads.asValueVector()) {
            if (BQUIMapRoad* road = createRoad(index.asInt())) {
                road->drawRoad();
                addChild(road);
            }
        }
    }
}

// The index comes from the level settings, so it is checked against the list, and the entry's type
// too, before it is used.
BQUIMapRoad* BQMapFlagsLayer::createRoad(int index) const
{
    if (index < 0 || index >= static_cast<int>(_roads.size()) ||
        _roads[index].getType() != engine::Value::Type::MAP) {
        engine::log("ERROR: BQMapFlagsLayer: no road %d among %d", index, static_cast<int>(_roads.size()));
        return nullptr;
    }
    return BQUIMapRoad::create(_roads[index].asValueMap());
}

BQUIMapFlag* BQMapFlagsLayer::addFlag(const engine::ValueMap& settings)
{
    const engine::ValueMap& position = BQUtils::getValue(settings, "position").asValueMap();
    BQUIMapFlag* flag = BQUIMapFlag::create(
        settings, engine::Vec2(BQUtils::getValue(position, "x").asFloat(), BQUtils::getValue(position, "y").asFloat()));
    if (flag == nullptr) {
        engine::log("ERROR: BQMapFlagsLayer: no flag for level %d",
                    BQUtils::getValue(settings, "level_index").asInt());
        return nullptr;
    }
    // Kept in _flags as well as among the children, so that getFlag and the scene's layout check
    // can walk the flags alone, without the roads.
    _flags.pushBack(flag);
    addChild(flag, 1);
    return flag;
}

BQUIMapFlag* BQMapFlagsLayer::getFlag(int level) const
{
    for (BQUIMapFlag* flag : _flags) {
        if (flag->getLevelIndex() == level) return flag;
    }
    return nullptr;
}

void BQMapFlagsLayer::unlockMapRoad(int roadIndex, int level)
{
    if (BQUIMapRoad* road = createRoad(roadIndex)) {
        road->drawRoadWithAnimationAndUnlockLevel(level);
        addChild(road);
        return;
    }
    // Without its road the level still opens, at once, as at a road's end.
    BQGameCampaign::getInstance()->setLevelStatus(level, BQGameCampaign::kNew);
    // The level has to be kNew by now, because a flag starts on the status it finds. When the map
    // is not the running scene, only the status changes.
    if (BQMapScene* map = BQMapScene::getRunning()) map->addFlagForLevel(level);
}

bool BQMapFlagsLayer::isLaterLevelOfUpdateCompleted(int level)
{
    for (const engine::Value& stage : updateStages()) {
        if (stage.getType() != engine::Value::Type::MAP) continue;
        const int from = BQUtils::getValue(stage.asValueMap(), "from").asInt();
        const int to = BQUtils::getValue(stage.asValueMap(), "to").asInt();
        // The run's last level is skipped, as nothing in the run follows it. In a run 17 to 19,
        // level 17 looks at 18 and 19, level 18 at 19 only.
        if (level < from || level >= to) continue;
        for (int later = level + 1; later <= to; ++later) {
            if (BQGameCampaign::getInstance()->isLevelCompleted(later)) return true;
        }
    }
    return false;
}

// Works in a fixed order: the levels before the last completed one, that level itself, the levels
// it unlocks, then the update runs. Each step reads what the earlier ones have put right.
void BQMapFlagsLayer::checkLevelsIntegrityData()
{
    Campaign* campaign = Campaign::getInstance();
    const int last = campaign->getLastCompletedLevel();
    // A negative answer means there is nothing to compare against, so no status is touched.
    if (last < 0) return;
    bool changedStars = false;
    for (int level = 0; level < last; ++level) {
        const int status = campaign->getLevelStatus(level);
        if (seenCompleted(status)) continue;
        // With level 20 the last completed, an open level 5 is always repaired, but an open level
        // 17 only if a later level of its own run is completed. Update runs can be played without
        // finishing the ones before.
        if (level < kFirstUpdateLevel || isLaterLevelOfUpdateCompleted(level)) {
            repairCompleted(level, status, last, changedStars);
        }
    }
    const int status = campaign->getLevelStatus(last);
    // The test relies on the numeric order of the statuses. Level 0's range ends at kMoreStars,
    // that of other levels reaches to kIronWin.
    const bool lastWrong = last != 0 ? (status < Campaign::kCompleted || status > Campaign::kIronWin)
                                     : (status < Campaign::kCompleted || status > Campaign::kMoreStars);
    if (lastWrong) repairCompleted(last, status, last, changedStars);
    const engine::ValueMap settings = campaign->getLevelFlagConfig(last);
    const engine::Value& unlocks = BQUtils::getValue(settings, "unlock_level");
    if (unlocks.getType() == engine::Value::Type::VECTOR) {
        for (const engine::Value& entry : unlocks.asValueVector()) {
            const int unlocked = entry.asInt();
            const int other = campaign->getLevelStatus(unlocked);
            // Once the last win has been seen, what it unlocks must be kNew or kPending, and
            // anything else goes to kPending. While it is still kFirstWin those levels must be
            // kInactive, because its flag is yet to open them.
            if (seenCompleted(status) && other != Campaign::kNew && other != Campaign::kPending) {
                resetLevel(unlocked, other, last, Campaign::kPending, changedStars);
            } else if (status == Campaign::kFirstWin && other != Campaign::kInactive) {
                resetLevel(unlocked, other, last, Campaign::kInactive, changedStars);
            }
        }
    }
    // While level 16 is in kFirstWin the runs are left alone: checkUpdateStages would turn their
    // inactive first levels to kPending before that win has been shown.
    if (last >= kLastOriginalLevel && campaign->getLevelStatus(kLastOriginalLevel) != Campaign::kFirstWin) {
        checkUpdateStages(changedStars);
    }
    // The star display is refreshed once, after all repairs, and only if a count changed.
    if (changedStars) {
        if (BQMapScene* map = BQMapScene::getRunning()) map->refreshHudStars();
    }
}
