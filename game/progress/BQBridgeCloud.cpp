/*
 * Reconciles the save downloaded from the cloud with the one on the device. A downloaded map is
 * first cleaned, so that later steps can read its entries without checking their kind. The
 * progress of both sides is then measured, one side becomes the base, and the better values of the
 * other are folded into it section by section. The result goes to BQGameSave, through the save
 * file when the cloud copy was adopted and straight to the stores otherwise. Merging and the
 * upload check share the synced flag: a finished merge sets it, a refused upload clears it so that
 * the next load merges again.
 */
#include "game/progress/BQBridgeCloud.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/Log.h"
#include "game/app/BQJson.h"
#include "game/app/BQScene.h"
#include "game/app/BQUtils.h"
#include "game/map/BQMainScreen.h"
#include "game/progress/BQBridgeGameServicesMobile.h"
#include "game/progress/BQGameCampaign.h"
#include "game/progress/BQGameSave.h"

#include <algorithm>
#include <set>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;

namespace {

BQBridgeCloud* s_instance = nullptr;

// Level indices from here on never move the last completed level. Their stars count in
// saveProgress but not in remoteProgress.
constexpr int kFirstExtraLevel = 100;
constexpr int kMaxStars = 3;
// The device's own answers: never taken from another device's copy.
const char* const kDeviceKeys[] = {"accepted_privacy_policy", "user_age_consent"};
// Flags that only ever turn on in a merge: true on either side gives true.
const char* const kOredFlags[] = {"tutorial_viewed",       "showed_tip_special_weapons", "showed_tip_upgrades",
                                  "showed_tip_tower_room", "showed_tip_hero_room",       "has_rated_game"};
// Sections a store reads as a map: one of another kind counts as absent.
const char* const kMapSections[] = {"campaign", "dizezu", "heroes", "towers", "upgrades", "power_ups",
                                    "achievements", "notifications", "difficulty"};

bool isMap(const Value& value)
{
    return value.getType() == Value::Type::MAP;
}

const Value& at(const ValueMap& map, const char* key)
{
    return BQUtils::getValue(map, key);
}

// Compares in both directions, so the answer does not rest on map equality being symmetric: a test
// that only looked up a's keys in b would miss a key that b alone has.
bool sameMap(const ValueMap& a, const ValueMap& b)
{
    return Value(a) == Value(b) && Value(b) == Value(a);
}

void setCrumb(const char* value)
{
    BQUtils::setCrashReportValue("game_save_load", value);
}

// Locked < new < pending < completed (whichever completed status).
int statusRank(int status)
{
    // Capping makes all completed statuses equal: 3 and 7 both rank 3, so neither replaces the
    // other in mergeLevels, while 5 (rank 3) beats 2.
    return std::min(status, static_cast<int>(BQGameCampaign::kCompleted));
}

// Starts from a copy, so keys not handled here pass through unchanged. A status out of range falls
// back to kInactive instead of being clamped: a 9 must not turn into a win, whereas 9 stars simply
// become 3.
ValueMap cleanLevel(const ValueMap& saved)
{
    ValueMap level = saved;
    int status = at(saved, "status").asInt();
    if (status < BQGameCampaign::kInactive || status > BQGameCampaign::kIronWin) status = BQGameCampaign::kInactive;
    level["level_index"] = Value(at(saved, "level_index").asInt());
    level["status"] = Value(status);
    level["stars"] = Value(std::clamp(at(saved, "stars").asInt(), 0, kMaxStars));
    level["heroic"] = Value(at(saved, "heroic").asBool());
    level["iron"] = Value(at(saved, "iron").asBool());
    level["seen_mode_notification"] = Value(at(saved, "seen_mode_notification").asBool());
    return level;
}

// Entries of another kind are dropped from a map of maps.
void keepMapEntries(ValueMap& map)
{
    for (auto it = map.begin(); it != map.end();) {
        // The iterator must come from erase's result when an entry goes, because the erased one is
        // no longer valid.
        it = isMap(it->second) ? std::next(it) : map.erase(it);
    }
}

// Afterwards "skills" is either missing or a list holding only maps. mergeHeroes relies on that
// when it takes over the list of a remote hero.
void cleanHero(ValueMap& hero)
{
    hero["xp"] = Value(at(hero, "xp").asInt());
    hero["level"] = Value(at(hero, "level").asInt());
    const Value& skills = at(hero, "skills");
    if (skills.getType() != Value::Type::VECTOR) {
        hero.erase("skills");
        return;
    }
    ValueVector kept;
    for (const Value& skill : skills.asValueVector()) {
        if (isMap(skill)) kept.push_back(skill);
    }
    hero["skills"] = Value(std::move(kept));
}

// The result refers into the save passed in, so that map must outlive it and its level list must
// not be replaced while it is in use.
const ValueVector& levelsOf(const ValueMap& save)
{
    return at(at(save, "campaign").asValueMap(), "levels").asValueVector();
}

// The first entry with the index wins. The pointer refers into the given list and is null when no
// entry matches.
const ValueMap* findLevel(const ValueVector& levels, int index)
{
    for (const Value& level : levels) {
        if (isMap(level) && at(level.asValueMap(), "level_index").asInt() == index) return &level.asValueMap();
    }
    return nullptr;
}

// Statuses by rank, stars the most, the mode and notice flags of either; levels only one side has are added.
ValueVector mergeLevels(const ValueVector& base, const ValueVector& other)
{
    ValueVector merged;
    std::set<int> indices;
    for (const Value& entry : base) {
        if (!isMap(entry)) continue;
        ValueMap level = entry.asValueMap();
        const int index = at(level, "level_index").asInt();
        indices.insert(index);
        if (const ValueMap* theirs = findLevel(other, index)) {
            // When the remote copy was adopted, the other side is the local save, which
            // cleanRemote has not seen, so its numbers are limited here.
            const int status = std::clamp(at(*theirs, "status").asInt(), 0, static_cast<int>(BQGameCampaign::kIronWin));
            // Only a higher rank replaces the status. Base 2 with 1 star against 5 with 3 stars
            // gives 5 with 3 stars; base 3 against 7 stays 3, and the iron win then survives only
            // through the "iron" flag below.
            if (statusRank(status) > statusRank(at(level, "status").asInt())) level["status"] = Value(status);
            level["stars"] = Value(std::max(at(level, "stars").asInt(), std::clamp(at(*theirs, "stars").asInt(), 0, kMaxStars)));
            for (const char* flag : {"heroic", "iron", "seen_mode_notification"}) {
                level[flag] = Value(at(level, flag).asBool() || at(*theirs, flag).asBool());
            }
        }
        merged.emplace_back(std::move(level));
    }
    for (const Value& entry : other) {
        // insert reports true only for an index not met before, so levels the base already has are
        // skipped here. Added levels go to the end, which means the merged list need not be sorted
        // by index.
        if (isMap(entry) && indices.insert(at(entry.asValueMap(), "level_index").asInt()).second) merged.push_back(entry);
    }
    return merged;
}

// Keeps the base's order and appends what it lacks: {a, b} joined with {b, c} gives {a, b, c}.
// Each entry is searched for linearly, which suits short lists.
ValueVector joinLists(const ValueVector& base, const ValueVector& other)
{
    ValueVector joined = base;
    for (const Value& entry : other) {
        if (std::find(joined.begin(), joined.end(), entry) == joined.end()) joined.push_back(entry);
    }
    return joined;
}

// A record only the other side has is taken whole; a shared one is merged field by field. No field
// can get worse: flags are combined with "or" and the conditions of both sides are joined.
ValueMap mergeAchievements(const ValueMap& base, const ValueMap& other)
{
    ValueMap merged = base;
    for (const auto& [id, entry] : other) {
        auto found = merged.find(id);
        if (found == merged.end() || !isMap(found->second)) {
            merged[id] = entry;
            continue;
        }
        ValueMap& mine = found->second.asValueMap();
        const ValueMap& theirs = entry.asValueMap();
        for (const char* flag : {"earned", "award_collected"}) {
            mine[flag] = Value(at(mine, flag).asBool() || at(theirs, flag).asBool());
        }
        // The larger count, not the sum, since both copies may have counted the same events: 4 and
        // 7 give 7.
        mine["quantity_current"] = Value(std::max(at(mine, "quantity_current").asInt(), at(theirs, "quantity_current").asInt()));
        const Value& conditions = at(theirs, "conditions");
        if (conditions.getType() == Value::Type::VECTOR) {
            mine["conditions"] = Value(joinLists(at(mine, "conditions").asValueVector(), conditions.asValueVector()));
        }
    }
    return merged;
}

ValueMap mergeHeroes(const ValueMap& base, const ValueMap& other)
{
    ValueMap merged = base;
    for (const auto& [key, entry] : other) {
        auto found = merged.find(key);
        if (found == merged.end() || !isMap(found->second)) {
            merged[key] = entry;
            continue;
        }
        ValueMap& mine = found->second.asValueMap();
        const ValueMap& theirs = entry.asValueMap();
        // A tie keeps the base's hero untouched. With 900 xp against 1200, level and skill levels
        // all follow the 1200 side, even where one of them is lower, so that the hero stays
        // consistent with itself.
        if (at(theirs, "xp").asInt() <= at(mine, "xp").asInt()) continue;
        // The hero with more experience is the better one: its level and skills come with it.
        mine["xp"] = Value(at(theirs, "xp").asInt());
        mine["level"] = Value(at(theirs, "level").asInt());
        const ValueVector& theirSkills = at(theirs, "skills").asValueVector();
        // Without a list of its own the base has nothing to match against, so the other side's
        // skills are taken as they are.
        if (at(mine, "skills").getType() != Value::Type::VECTOR) {
            mine["skills"] = Value(theirSkills);
            continue;
        }
        // Skills are matched by their "key", and only the level is taken over. The base's list
        // keeps its entries, their order and their other fields.
        for (Value& skill : mine["skills"].asValueVector()) {
            if (!isMap(skill)) continue;
            ValueMap& current = skill.asValueMap();
            for (const Value& their : theirSkills) {
                if (isMap(their) && at(their.asValueMap(), "key").asString() == at(current, "key").asString()) {
                    current["level"] = Value(at(their.asValueMap(), "level").asInt());
                    break;
                }
            }
        }
    }
    return merged;
}

// Item amounts the most; which items sit in which slot stays the base's.
ValueMap mergeItems(const ValueMap& base, const ValueMap& other)
{
    ValueMap merged = base;
    for (const auto& [key, entry] : other) {
        const int amount = at(entry.asValueMap(), "amount").asInt();
        auto found = merged.find(key);
        if (found == merged.end() || !isMap(found->second)) {
            // An item new to the base arrives unselected at position 0, so it cannot claim a slot
            // that the base has already filled.
            merged[key] = Value(ValueMap{{"amount", Value(amount)}, {"selected", Value(false)}, {"position", Value(0)}});
            continue;
        }
        ValueMap& mine = found->second.asValueMap();
        mine["amount"] = Value(std::max(at(mine, "amount").asInt(), amount));
    }
    return merged;
}

// Every name seen on either side.
ValueMap joinNotifications(const ValueMap& base, const ValueMap& other)
{
    ValueMap joined = base;
    for (const auto& [group, names] : other) {
        // Indexing creates the group when the base lacks it; the next line then turns it into a
        // map, which the loop over the names needs.
        Value& mine = joined[group];
        if (!isMap(mine)) mine = Value(ValueMap());
        for (const auto& [name, seen] : names.asValueMap()) {
            Value& flag = mine.asValueMap()[name];
            flag = Value(flag.asBool() || seen.asBool());
        }
    }
    return joined;
}

// Gives a section that can be written to, creating it when it is missing and replacing a value of
// another kind with an empty map. The reference stays usable only while that section remains in
// the save.
ValueMap& section(ValueMap& save, const char* key)
{
    Value& value = save[key];
    if (!isMap(value)) value = Value(ValueMap());
    return value.asValueMap();
}

} // namespace

BQBridgeCloud* BQBridgeCloud::getInstance()
{
    if (s_instance == nullptr) s_instance = new BQBridgeCloud();
    return s_instance;
}

void BQBridgeCloud::destroyInstance()
{
    delete s_instance;
    s_instance = nullptr;
}

ValueMap BQBridgeCloud::cleanRemote(const ValueMap& remote)
{
    // Works on a copy in a fixed order: sections first, then their entries, then the fields
    // inside. Each step calls asValueMap on what the step before has shown to be a map.
    ValueMap clean = remote;
    for (const char* key : kMapSections) {
        auto found = clean.find(key);
        if (found != clean.end() && !isMap(found->second)) clean.erase(found);
    }
    if (clean.count("campaign") != 0) {
        ValueMap& campaign = clean["campaign"].asValueMap();
        const Value& levels = at(campaign, "levels");
        if (levels.getType() != Value::Type::VECTOR) {
            // A campaign without a level list is removed altogether, because callers take a
            // missing "campaign" as the sign that there is nothing to merge or protect.
            clean.erase("campaign");
        } else {
            ValueVector kept;
            std::set<int> indices;
            for (const Value& entry : levels.asValueVector()) {
                if (!isMap(entry)) continue;
                // Cleaned before the duplicate check, so that indices are compared in the integer
                // form in which they are stored.
                ValueMap level = cleanLevel(entry.asValueMap());
                // Only a level's first entry is ever read.
                if (indices.insert(at(level, "level_index").asInt()).second) kept.emplace_back(std::move(level));
            }
            // "levels" still refers to the old list inside the campaign, so the list may only be
            // replaced once the loop has finished reading it.
            campaign["levels"] = Value(std::move(kept));
        }
    }
    for (const char* key : {"heroes", "achievements", "power_ups", "notifications"}) {
        // Must come before the hero and achievement passes below, which treat every remaining
        // entry as a map.
        if (clean.count(key) != 0) keepMapEntries(clean[key].asValueMap());
    }
    if (clean.count("heroes") != 0) {
        for (auto& hero : clean["heroes"].asValueMap()) cleanHero(hero.second.asValueMap());
    }
    if (clean.count("achievements") != 0) {
        for (auto& entry : clean["achievements"].asValueMap()) {
            ValueMap& record = entry.second.asValueMap();
            if (record.count("conditions") != 0 && record["conditions"].getType() != Value::Type::VECTOR) {
                record.erase("conditions");
            }
        }
    }
    return clean;
}

// Expects a map that went through cleanRemote: entries are read as maps unchecked, and stars are
// added without limiting them.
BQBridgeCloud::Progress BQBridgeCloud::remoteProgress(const ValueMap& remote)
{
    Progress progress;
    const BQGameCampaign* campaign = BQGameCampaign::getInstance();
    for (const Value& entry : levelsOf(remote)) {
        const ValueMap& level = entry.asValueMap();
        const int index = at(level, "level_index").asInt();
        // A level this game's map lacks is one the player cannot keep here.
        if (index >= kFirstExtraLevel || campaign->isDummyLevel(index)) continue;
        progress.stars += at(level, "stars").asInt();
        const int status = at(level, "status").asInt();
        if (status == BQGameCampaign::kCompleted || status == BQGameCampaign::kFirstWin) progress.lastLevel = index;
    }
    return progress;
}

// Measures a save that may not have been cleaned, so it checks the kind of each entry and limits
// the stars itself.
BQBridgeCloud::Progress BQBridgeCloud::saveProgress(const ValueMap& save)
{
    Progress progress;
    for (const Value& entry : levelsOf(save)) {
        if (!isMap(entry)) continue;
        const ValueMap& level = entry.asValueMap();
        const int index = at(level, "level_index").asInt();
        // Added before the index is tested, so levels from 100 on contribute their stars although
        // they cannot become the last level.
        progress.stars += std::clamp(at(level, "stars").asInt(), 0, kMaxStars);
        const int status = at(level, "status").asInt();
        if (index < kFirstExtraLevel && status >= BQGameCampaign::kCompleted && status <= BQGameCampaign::kIronWin) {
            // The highest index wins whatever the list order: completed levels 3, 7 and 5 give 7.
            // With none completed the value stays -1.
            progress.lastLevel = std::max(progress.lastLevel, index);
        }
    }
    return progress;
}

bool BQBridgeCloud::adopts(const Progress& local, const Progress& remote)
{
    // The level decides first and stars only break a tie: local 13 with 20 stars keeps its place
    // against remote 12 with 36, while 12 with 30 yields to 12 with 31. Full equality gives false,
    // so the local save stays the base and an equal cloud copy may be overwritten.
    if (local.lastLevel != remote.lastLevel) return local.lastLevel < remote.lastLevel;
    return local.stars < remote.stars;
}

ValueMap BQBridgeCloud::mergeSaves(const ValueMap& local, const ValueMap& remote, bool adopted)
{
    // From here on "merged" is the base and "other" supplies only the values that are better.
    // Fields with no rule below stay the base's.
    const ValueMap& other = adopted ? local : remote;
    ValueMap merged = adopted ? remote : local;
    // What the adopted copy lacks (or holds in another kind) the local save still has.
    if (adopted) {
        for (const auto& [key, value] : local) {
            if (merged.count(key) == 0) merged[key] = value;
        }
    }
    // Runs after the fill-in above and in both cases. If the device has not answered yet, an
    // answer from the other copy is erased, so it cannot stand in for one given here.
    for (const char* key : kDeviceKeys) {
        const auto found = local.find(key);
        if (found != local.end()) {
            merged[key] = found->second;
        } else {
            merged.erase(key);
        }
    }

    // Each crumb names the step about to run, so a crash report shows how far the merge got.
    setCrumb("modes");
    // mergeLevels builds a new list, so the old one has been read in full before it is replaced.
    // The sections below follow the same pattern.
    section(merged, "campaign")["levels"] = Value(mergeLevels(levelsOf(merged), levelsOf(other)));
    setCrumb("heroes");
    section(merged, "heroes") = mergeHeroes(at(merged, "heroes").asValueMap(), at(other, "heroes").asValueMap());
    // Towers, upgrades, the item slots and the chosen difficulty are the kept side's.
    setCrumb("towers");
    setCrumb("power_ups");
    section(merged, "power_ups") = mergeItems(at(merged, "power_ups").asValueMap(), at(other, "power_ups").asValueMap());
    // This crumb covers everything up to the return: achievements, gems, difficulty, the tip flags
    // and notifications.
    setCrumb("metagame_tutorial");
    section(merged, "achievements") =
        mergeAchievements(at(merged, "achievements").asValueMap(), at(other, "achievements").asValueMap());
    ValueMap& gems = section(merged, "dizezu");
    // Gems are not added up, or merging the same copy repeatedly would multiply them: 40 and 25
    // give 40.
    gems["gems"] = Value(std::max(at(gems, "gems").asInt(), at(at(other, "dizezu").asValueMap(), "gems").asInt()));
    ValueMap& difficulty = section(merged, "difficulty");
    difficulty["impossible_difficulty_enabled"] =
        Value(at(difficulty, "impossible_difficulty_enabled").asBool() ||
              at(at(other, "difficulty").asValueMap(), "impossible_difficulty_enabled").asBool());
    for (const char* flag : kOredFlags) merged[flag] = Value(at(merged, flag).asBool() || at(other, flag).asBool());
    section(merged, "notifications") =
        joinNotifications(at(merged, "notifications").asValueMap(), at(other, "notifications").asValueMap());
    return merged;
}

void BQBridgeCloud::mergeCloudSave(ValueMap remote)
{
    // One merge is enough until mayUpload or setCloudSynced clears the flag.
    if (_synced) return;
    if (remote.empty()) {
        // With nothing to merge there is nothing an upload could lose, so this counts as synced. A
        // copy without a usable campaign is treated the same way below.
        _synced = true;
        return;
    }
    remote = cleanRemote(remote);
    if (remote.count("campaign") == 0) {
        _synced = true;
        return;
    }
    engine::Scene* running = engine::Director::getInstance()->getRunningScene();
    // Null when no scene runs or when it is of another kind; the merge then goes on without
    // showing an alert.
    auto* scene = dynamic_cast<BQScene*>(running);
    if (at(remote, "save_version").asInt() >= kNewerSaveVersion) {
        engine::log("BQBridgeCloud: the cloud copy comes from a newer version of the game; not merged");
        if (scene != nullptr) scene->addVersionAlert();
        // The flag stays false, so a later load comes back to this check instead of treating the
        // copy as merged.
        return;
    }

    BQGameSave* save = BQGameSave::getInstance();
    const BQGameCampaign* campaign = BQGameCampaign::getInstance();
    // Both this and the snapshot below must be taken before the stores receive anything, since
    // afterwards they would describe the merged state.
    const Progress local{campaign->getLastCompletedLevel(), campaign->getTotalStars()};
    setCrumb("init");
    const Progress further = remoteProgress(remote);
    setCrumb("init");
    const bool adopted = adopts(local, further);
    const ValueMap current = save->buildSaveMap();
    const ValueMap merged = mergeSaves(current, remote, adopted);

    if (adopted) {
        engine::log("BQBridgeCloud: the cloud copy (level %d, %d stars) is further on than this one (level %d, %d "
                    "stars): adopted",
                    further.lastLevel, further.stars, local.lastLevel, local.stars);
        _synced = true;
        if (save->writeSaveFile(merged)) {
            // Reloading brings the running stores in line with the file just written.
            save->load();
        } else {
            // Not on disk yet: the stores take it and the next checkpoint writes it.
            save->handOver(merged);
            save->setSaveRequested(true);
        }
        if (scene != nullptr && scene->cloudAlertAllowed) scene->addCloudAlert();
    } else {
        // The stores read what they know of the merged copy; a change shows in what they would save.
        save->handOver(merged);
        // "current" was built before the hand-over, so a difference means the copy really
        // contributed something. Without one, neither a save nor an alert follows.
        if (!sameMap(save->buildSaveMap(), current)) {
            engine::log("BQBridgeCloud: the cloud copy adds progress to this one");
            save->setSaveRequested(true);
            save->save();
            if (scene != nullptr && dynamic_cast<BQMainScreen*>(running) == nullptr) scene->addCloudAlert();
        }
        // Set only after the save above has been called, whereas the adopted branch sets the flag
        // before it writes.
        _synced = true;
    }
    // All early returns lie before "init", so another value left here points to a merge that broke
    // off midway.
    setCrumb("finish");
}

bool BQBridgeCloud::mayUpload(const ValueMap& save)
{
    BQBridgeGameServicesMobile* services = BQBridgeGameServicesMobile::getInstance();
    // Synchronised before reading, so that the decision rests on the newest copy the store can
    // give.
    services->synchronizeCloud();
    const ValueMap remote = cleanRemote(BQJson::parseValueMap(services->readCloudText()));
    if (remote.count("campaign") == 0) return true;
    const bool newer = at(remote, "save_version").asInt() >= kNewerSaveVersion;
    // Uses the same test as the merge, so an upload is held back exactly when a merge would adopt
    // the copy. Equal progress lets the save through.
    if (!newer && !adopts(saveProgress(save), remoteProgress(remote))) return true;
    engine::log("BQBridgeCloud: the cloud copy is %s; not overwritten, merged at the next cloud load",
                newer ? "from a newer version of the game" : "further on than this save");
    _synced = false;
    return false;
}
