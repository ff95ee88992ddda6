// Every level of the sample's level list played through the level runner in seven styles of play, at two seeds, with
// nothing a player could not do (no modifier, no area damage, no sweep): waves called every 200 frames ("early") or
// every 600 ("late-early"), the first called and one more 1,000 frames later ("last-early"), a long pause with a trip
// to the background ("pause"), nothing but the first wave's call, which every level waits for ("idle"), towers on every
// build site upgraded as the gold allows ("towers"; once more with each of two kits of the tower room's kinds a new
// game does not choose, from a save where the campaign is won), and the hero sent to each wave's road without a tower
// ("hero").
// Each run must come to victory or defeat within its level's frame budget (a level that waits for the player may run on
// in the styles that do not play it, but must end with towers and with the hero; a kit's kinds alone may hold a level
// without winning it), log no error line, account for every
// enemy, show a boss level's encounter in the trace unless lost before it, and have no enemy standing in one place with
// the same health for 600 frames. A table of level x style x seed gives outcome, frame and errors.
#include "engine/foundation/FileUtils.h"
#include "engine/foundation/Value.h"
#include "tests/shell/RunGame.h"
#include "tests/shell/SampleData.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;

const std::uint64_t kSeeds[] = {7, 23};

enum Style { kEarly, kLateEarly, kLastEarly, kPause, kIdle, kTowers, kHero, kStyles };
const char* const kStyleNames[kStyles] = {"early", "late-early", "last-early", "pause", "idle", "towers", "hero"};

// The frames a level may take to end in any style, the pause style's pause on top: a fifth more than the
// slowest style took, and 600 frames. A run that has not ended by then fails. Every run lasts its budget, the
// field noted to its end (the runner plays on while script lines are left), so the budgets are the test's cost.
constexpr int kDefaultBudget = 9000;
const std::map<int, int> kBudgets = {
    {0, 10500},   {1, 12000},   {2, 9500},    {101, 6000},  {102, 6000},  {103, 3500},  {110, 4500},  {111, 5000},
    {112, 6000},  {113, 5000},  {114, 6000},  {122, 6500},  {123, 8500},  {124, 6000},  {125, 6500},  {131, 6000},
    {132, 11500}, {133, 6500},  {134, 6500},  {135, 5000},  {136, 7500},  {137, 4500},  {138, 8500},  {139, 11500},
    {140, 6000},  {141, 8000},  {142, 5000},  {143, 5000},  {144, 11000}, {145, 16500}, {146, 6000},  {150, 14000},
    {151, 9500},  {153, 16000}, {154, 5000},  {155, 9000},  {156, 5000},  {157, 9000},  {160, 3500},  {163, 3500},
    {166, 4000},  {170, 5000},  {172, 5000},  {173, 5500},  {175, 6000},  {176, 6000},  {177, 8000},  {180, 5500},
    {184, 3500},  {187, 6500},  {188, 5500},  {189, 8500},  {191, 4000},  {195, 11000}, {196, 4500},  {199, 17000},
};

// The first wave waits for its call in every level; an intro cutscene shows its flag only once it is over. The
// frame the flag shows by, per level with such a scene (the others show it by frame 60).
constexpr int kFirstCall = 60;
const std::map<int, int> kFirstCalls = {{144, 710}, {150, 570}, {151, 580}, {155, 650}, {157, 510},
                                        {187, 620}, {188, 570}, {189, 510}, {195, 510}, {199, 1080}};

// The pause style: the level paused this long after the first call for kPauseFrames, then sent to the
// background and back.
constexpr int kPauseAfterCall = 900;
constexpr int kPauseFrames = 3000;
// A tap on the pause menu's close button: coming back from the background opens the menu.
constexpr const char* kPauseMenuClose = "tap 698 470";
// The hero portrait in the bottom-left corner (design points, y up): a tap selects the hero.
constexpr const char* kHeroPortrait = "tap 55 53";
constexpr int kHeroGap = 400;

// An enemy in one place with the same health this long, while the level runs, is stuck; the field is noted
// every kNoteGap frames, and a frame later (one that walks moves within a frame).
constexpr int kStuckFrames = 600;
constexpr int kNoteGap = 600;

// Runs at once: the machine the suite is timed on has two cores. $BQ7_PLAY_STYLES_JOBS changes it.
constexpr unsigned kParallelRuns = 2;

// Levels that wait for the player: in the styles that neither build nor send the hero they may still be
// running at their budget. With towers and with the hero they must end all the same.
const std::map<int, std::string> kWaitsForPlayer = {
    {144, "dragon ground: only the cannons' shots, each a tap on a charged cannon, hurt the ice dragon"},
};
// What the player taps on those levels in the towers and hero styles, in level points, from a frame on, every
// kAimedGap frames in turn.
struct AimedTaps {
    int from;
    std::vector<std::pair<float, float>> points;
};
const std::map<int, AimedTaps> kAimedTaps = {{144, {4500, {{620.0f, 110.0f}, {760.0f, 110.0f}}}}};
constexpr int kAimedGap = 150;

// Boss levels: the words a trace line of the encounter's scene starting holds, and those of the fighting boss
// spawned. Either line may come with any frame and owner before it.
struct Encounter {
    std::string sceneStart;
    std::string bossSpawned;
};
const std::map<int, Encounter> kEncounters = {
    {144, {"viking_boss_dragon_rider#-1 out_controller start", "unit mega_boss_dragon path"}},
    {150, {"sample_dwarf_on_throne#-1 throne start", "unit boss_dwarf path"}},
    {151, {"unit lord_of_afterlife path", "unit lord_of_afterlife_2 path"}},
    {153, {"castle_gate_dizezu#-1 dizezu_demon_spawn start", "demon_dizezu#-1 spawn start"}},
    {157, {"anurian_boss#-1 end start", "unit anurian_boss_fight path"}},
    {187, {"sample_cave_boss#-1 call_end start", "unit boss_great_t path"}},
    {188, {"sample_tavern_owner#-1 mid start", "unit lightseeker path"}},
    {189, {"sample_sleeping_queen#-1 end start", "unit winter_queen path"}},
    {195, {"boss_dragon_king#-1 end start", "unit boss_dragon_king path"}},
};

// KNOWN CASES: runs that fail for faults being mended on other branches: played and printed, not failed. The
// list empties as those mends land.
struct KnownCase {
    int level;
    const char* style;
    std::uint64_t seed;
    const char* fault;
};
const std::vector<KnownCase> kKnownCases = {};

using bqtest::listAt;
using bqtest::Point;
using bqtest::sample;

struct Level {
    int number = 0;
    int waves = 0;
    // Per build site, the keys its menus offer to build or upgrade, in the order tried (a site's first build
    // varies with its index, so a level gets a mix of towers).
    std::vector<std::vector<std::string>> siteKeys;
    // A point on the road of each wave, in wave order, in level points.
    std::vector<Point> waveRoads;
};

// Every tower kind's entry, across the towers file's groups.
std::map<std::string, ValueMap> towerKinds()
{
    std::map<std::string, ValueMap> kinds;
    const ValueMap towers = sample("Settings/towers_settings.plist");
    for (const auto& [group, members] : towers) {
        if (members.getType() != Value::Type::MAP) continue;
        // The plain holder is an entry of its own at the top; the others sit in groups.
        if (members.asValueMap().count("quickmenu") != 0) kinds.emplace(group, members.asValueMap());
        for (const auto& [key, entry] : members.asValueMap()) {
            if (entry.getType() == Value::Type::MAP) kinds.emplace(key, entry.asValueMap());
        }
    }
    return kinds;
}

// The keys of the kind's menu items that build or upgrade.
std::vector<std::string> upgradesOf(const std::map<std::string, ValueMap>& kinds, const std::string& kind)
{
    std::vector<std::string> keys;
    const auto found = kinds.find(kind);
    if (found == kinds.end()) return keys;
    const auto menu = found->second.find("quickmenu");
    if (menu == found->second.end() || menu->second.getType() != Value::Type::MAP) return keys;
    for (const Value& item : listAt(menu->second.asValueMap(), "items")) {
        const ValueMap& fields = item.asValueMap();
        const auto type = fields.find("action_type");
        const auto key = fields.find("action_key");
        if (type != fields.end() && key != fields.end() && type->second.asString() == "upgrade_tower" &&
            !key->second.asString().empty()) {
            keys.push_back(key->second.asString());
        }
    }
    return keys;
}

// The levels, a plain site's menu offering plainFirst first (a fresh save's first three kinds by default).
std::vector<Level> sampleLevels(const std::vector<std::string>& plainFirst = {"arrow_tower_1", "barracks_1",
                                                                              "bomb_tower_1"})
{
    const std::map<std::string, ValueMap> kinds = towerKinds();
    std::vector<Level> levels;
    const ValueMap list = sample("Level/levels.plist");
    for (const Value& entry : listAt(list, "levels")) {
        Level level;
        level.number = entry.asValueMap().at("number").asInt();
        const std::string number = std::to_string(level.number);
        const ValueMap data = sample("Level/level" + number + "_data.plist");
        const ValueMap mode = sample("LevelModes/Campaign/level" + number + "_campaign.plist");
        const auto holderKey = mode.find("key_towers_data");
        const std::string holders = holderKey != mode.end() ? holderKey->second.asString() : "towers";
        const ValueVector& sites = listAt(data, holders).empty() ? listAt(mode, holders) : listAt(data, holders);
        for (std::size_t index = 0; index < sites.size(); ++index) {
            const auto type = sites[index].asValueMap().find("type");
            std::vector<std::string> first = type != sites[index].asValueMap().end()
                                                 ? upgradesOf(kinds, type->second.asString())
                                                 : std::vector<std::string>{};
            // A plain site's menu offers the towers the save has equipped.
            if (first.empty()) first = plainFirst;
            if (!first.empty()) std::rotate(first.begin(), first.begin() + index % first.size(), first.end());
            // Then what each of those leads to, breadth first.
            std::vector<std::string> keys;
            std::set<std::string> seen;
            for (const std::string& key : first) {
                if (seen.insert(key).second) keys.push_back(key);
            }
            for (std::size_t next = 0; next < keys.size(); ++next) {
                for (const std::string& key : upgradesOf(kinds, keys[next])) {
                    if (seen.insert(key).second) keys.push_back(key);
                }
            }
            level.siteKeys.push_back(keys);
        }
        // The roads: each path's first subpath; a wave's road is its first subwave's path, 40% along.
        std::vector<std::vector<Point>> roads;
        for (const Value& path : listAt(data, "paths")) roads.push_back(bqtest::roadNodes(path));
        const ValueVector& waves = listAt(mode, "waves");
        level.waves = static_cast<int>(waves.size());
        for (const Value& wave : waves) {
            const ValueVector& subwaves = listAt(wave.asValueMap(), "subwaves");
            std::size_t road = 0;
            if (!subwaves.empty()) {
                const auto index = subwaves[0].asValueMap().find("path_index");
                if (index != subwaves[0].asValueMap().end()) road = static_cast<std::size_t>(index->second.asInt());
            }
            if (road < roads.size() && !roads[road].empty()) {
                level.waveRoads.push_back(roads[road][roads[road].size() * 2 / 5]);
            }
        }
        levels.push_back(level);
    }
    return levels;
}

int budgetOf(int level, Style style)
{
    const auto found = kBudgets.find(level);
    return (found != kBudgets.end() ? found->second : kDefaultBudget) + (style == kPause ? kPauseFrames : 0);
}

int firstCallOf(int level)
{
    const auto found = kFirstCalls.find(level);
    return found != kFirstCalls.end() ? found->second : kFirstCall;
}

std::string scriptOf(const Level& level, Style style, int budget)
{
    const int first = firstCallOf(level.number);
    const int pauseAt = first + kPauseAfterCall;
    std::multimap<int, std::string> lines;
    const auto at = [&lines](int frame, const std::string& line) { lines.emplace(frame, line); };
    switch (style) {
    case kEarly:
    case kLateEarly:
        for (int frame = 60; frame < budget; frame += style == kEarly ? 200 : 600) at(frame, "call_wave");
        break;
    case kLastEarly:
        at(first, "call_wave");
        at(first + 1000, "call_wave");
        break;
    case kPause:
        at(first, "call_wave");
        at(pauseAt, "pause");
        at(pauseAt + kPauseFrames, "resume");
        at(pauseAt + kPauseFrames + 100, "background");
        at(pauseAt + kPauseFrames + 130, "foreground");
        at(pauseAt + kPauseFrames + 170, kPauseMenuClose);
        break;
    case kIdle:
        at(first, "call_wave");
        break;
    case kTowers:
        at(first, "call_wave");
        // A tower on every site at once, as far as the gold goes, then every build and upgrade its menu offers
        // now and then: a line the menu does not offer or the gold does not pay for is refused.
        for (int frame = 1; frame < budget; frame = frame == 1 ? 300 : frame + 300) {
            for (std::size_t site = 0; site < level.siteKeys.size(); ++site) {
                for (const std::string& key : level.siteKeys[site]) {
                    at(frame, "tower " + std::to_string(site) + " upgrade_tower " + key);
                }
            }
        }
        break;
    case kHero:
        at(first, "call_wave");
        // The hero sent to each wave's road in turn, round and round.
        for (int frame = 100, wave = 0; frame < budget && !level.waveRoads.empty(); frame += kHeroGap, ++wave) {
            const Point road = level.waveRoads[static_cast<std::size_t>(wave) % level.waveRoads.size()];
            at(frame, kHeroPortrait);
            at(frame + 10, "tap_map " + std::to_string(road.x) + " " + std::to_string(road.y));
        }
        break;
    default:
        break;
    }
    const auto aimed = kAimedTaps.find(level.number);
    if (aimed != kAimedTaps.end() && (style == kTowers || style == kHero)) {
        const std::vector<std::pair<float, float>>& points = aimed->second.points;
        for (int frame = aimed->second.from, tap = 0; frame < budget; frame += kAimedGap, ++tap) {
            const auto& [x, y] = points[static_cast<std::size_t>(tap) % points.size()];
            // Clear of the hero style's own taps.
            at(frame + 25, "tap_map " + std::to_string(x) + " " + std::to_string(y));
        }
    }
    // The field noted for the stuck check, but while the pause holds it still.
    for (int frame = kNoteGap; frame < budget; frame += kNoteGap) {
        if (style == kPause && frame > pauseAt - kStuckFrames && frame < pauseAt + kPauseFrames + 300) continue;
        at(frame, "report");
        at(frame + 1, "report");
    }
    std::string script;
    for (const auto& [when, line] : lines) script += std::to_string(when) + " " + line + "\n";
    return script;
}

// Tower kinds a player chose in the tower room, from a save that has them: the runner's options and the first
// levels a plain site's menu then offers.
struct Kit {
    std::string name;
    std::string save;
    std::vector<std::string> options;
    std::vector<std::string> builds;
};

struct StyleRun {
    const Level* level = nullptr;
    // The towers style with a kit's towers; none for the save's own.
    const Kit* kit = nullptr;
    Style style = kEarly;
    std::uint64_t seed = 0;
    int budget = 0;
    int status = -1;
    ValueMap report;
    std::string output;
    std::string trace;
};

int number(const ValueMap& report, const char* key)
{
    const auto found = report.find(key);
    return found == report.end() ? 0 : found->second.asInt();
}

std::string text(const ValueMap& report, const char* key)
{
    const auto found = report.find(key);
    return found == report.end() ? "" : found->second.asString();
}

// The enemies of a unit report, each as its type, health and place.
std::multiset<std::string> enemiesOf(const Value& unitReport)
{
    std::multiset<std::string> enemies;
    for (const Value& unit : listAt(unitReport.asValueMap(), "units")) {
        const ValueMap& fields = unit.asValueMap();
        // A rider the mount carries has no health of its own; the mount is followed.
        if (fields.at("army").asInt() != 0 || fields.at("health").asInt() <= 0) continue;
        enemies.insert(bqtest::unitText(fields));
    }
    return enemies;
}

bool flagAt(const Value& unitReport, const char* key)
{
    const auto found = unitReport.asValueMap().find(key);
    return found != unitReport.asValueMap().end() && found->second.asBool();
}

bool overAt(const Value& unitReport)
{
    return flagAt(unitReport, "game_over");
}

// The first enemy that stands with the same health kStuckFrames long while the level runs and no cutscene
// plays, with the frame it was first seen there; empty when none does. The field is noted every kNoteGap frames
// and a frame after.
std::string stuckEnemy(const ValueMap& report)
{
    std::map<int, const Value*> notes;
    for (const Value& note : listAt(report, "unit_reports")) notes[note.asValueMap().at("frame").asInt()] = &note;
    for (const auto& [frame, note] : notes) {
        const auto last = notes.find(frame + kStuckFrames + 1);
        if (last == notes.end() || overAt(*last->second)) continue;
        std::multiset<std::string> still = enemiesOf(*note);
        for (int later = frame + kNoteGap; later <= frame + kStuckFrames + 1 && !still.empty();
             later = later == frame + kStuckFrames ? later + 1 : later + kNoteGap) {
            const auto then = notes.find(later);
            if (then == notes.end()) {
                still.clear();
                break;
            }
            // A cutscene's cover up: a scene plays, its figures stand and speak.
            if (flagAt(*then->second, "cover")) {
                still.clear();
                break;
            }
            const std::multiset<std::string> there = enemiesOf(*then->second);
            std::multiset<std::string> kept;
            for (const std::string& enemy : still) {
                if (there.count(enemy) != 0) kept.insert(enemy);
            }
            still = kept;
        }
        if (!still.empty()) return *still.begin() + " from frame " + std::to_string(frame);
    }
    return "";
}

// The frame the level was first noted over at (the run goes on through the script's notes), else the run's end.
int overFrame(const ValueMap& report)
{
    for (const Value& note : listAt(report, "unit_reports")) {
        if (overAt(note)) return note.asValueMap().at("frame").asInt();
    }
    return number(report, "end_frame");
}

// The frame a second level scene came at (a tap of the hero style that fell on the end menu's restart after
// the level ended), or -1.
int restartFrame(const ValueMap& report)
{
    int levels = 0;
    for (const Value& change : listAt(report, "scene_changes")) {
        if (change.asValueMap().at("kind").asString() == "level" && ++levels == 2) {
            return change.asValueMap().at("frame").asInt();
        }
    }
    return -1;
}

// What went wrong in one run, empty when nothing did.
std::vector<std::string> faultsOf(const StyleRun& run)
{
    std::vector<std::string> faults;
    if (run.status != 0) faults.push_back("exit status " + std::to_string(run.status));
    if (run.report.empty()) {
        faults.push_back("no report");
        return faults;
    }
    const int errors = number(run.report, "errors");
    const std::size_t errorLine = run.output.find("ERROR: ");
    if (errors != 0 || errorLine != std::string::npos) {
        faults.push_back(std::to_string(errors) + " error lines, the first: " +
                         (errorLine == std::string::npos
                              ? ""
                              : run.output.substr(errorLine, run.output.find('\n', errorLine) - errorLine)));
    }
    // Restarted, the level had ended; the report then follows the new one, so only the errors count.
    if (restartFrame(run.report) >= 0) return faults;
    const std::string outcome = text(run.report, "outcome");
    const bool ended = outcome == "victory" || outcome == "defeat";
    // A kit's kinds alone may hold a level for long without winning it (babyspiders hatched again and again block a
    // healer that cannot strike back): such a run may still be running at its budget, its enemies walking or in a
    // fight, never stuck.
    const bool mayWait =
        (kWaitsForPlayer.count(run.level->number) != 0 && run.style != kTowers && run.style != kHero) || run.kit != nullptr;
    if (!ended && !mayWait) {
        faults.push_back("still " + outcome + " at its budget of " + std::to_string(run.budget) + " frames with " +
                         std::to_string(number(run.report, "waves_launched")) + " of " +
                         std::to_string(number(run.report, "waves_total")) + " waves out");
    }
    // A level that waits for aimed play leaves its enemies standing until it comes, in every style.
    if (kWaitsForPlayer.count(run.level->number) == 0) {
        const std::string stuck = stuckEnemy(run.report);
        if (!stuck.empty()) faults.push_back("stuck for " + std::to_string(kStuckFrames) + " frames: " + stuck);
    }
    const int spawned = number(run.report, "enemies_spawned");
    const int accounted = number(run.report, "enemies_killed") + number(run.report, "enemies_escaped") +
                          number(run.report, "enemies_removed");
    if ((ended && accounted != spawned) || accounted > spawned) {
        faults.push_back(std::to_string(spawned) + " enemies came, " + std::to_string(accounted) +
                         " were killed, escaped or removed at " + outcome);
    }
    const auto encounter = kEncounters.find(run.level->number);
    if (encounter != kEncounters.end() && outcome != "defeat" && !(mayWait && !ended)) {
        if (run.trace.find(encounter->second.sceneStart) == std::string::npos) {
            faults.push_back("no \"" + encounter->second.sceneStart + "\" in the trace");
        }
        if (run.trace.find(encounter->second.bossSpawned) == std::string::npos) {
            faults.push_back("no \"" + encounter->second.bossSpawned + "\" in the trace");
        }
    }
    return faults;
}

const KnownCase* knownCase(const StyleRun& run)
{
    for (const KnownCase& known : kKnownCases) {
        if (known.level == run.level->number && kStyleNames[run.style] == std::string(known.style) &&
            known.seed == run.seed) {
            return &known;
        }
    }
    return nullptr;
}

std::set<std::string> listFromEnvironment(const char* name)
{
    std::set<std::string> items;
    if (const char* list = std::getenv(name); list != nullptr) {
        std::stringstream in(list);
        for (std::string item; std::getline(in, item, ',');) {
            if (!item.empty()) items.insert(item);
        }
    }
    return items;
}

double childSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

TEST(PlayStylesRunTest, EveryLevelEndsInEveryStyleWithEveryEnemyAccountedFor)
{
    setenv("BQ_ASSET_ROOT", BQ_SOURCE_ASSETS, 1);
    const std::vector<Level> levels = sampleLevels();
    ASSERT_GE(levels.size(), 50u);
    // $BQ7_PLAY_STYLES_LEVELS ("1,157") and $BQ7_PLAY_STYLES_STYLES ("early,hero") narrow the runs down.
    const std::set<std::string> onlyLevels = listFromEnvironment("BQ7_PLAY_STYLES_LEVELS");
    const std::set<std::string> onlyStyles = listFromEnvironment("BQ7_PLAY_STYLES_STYLES");
    std::vector<StyleRun> runs;
    for (const Level& level : levels) {
        if (!onlyLevels.empty() && onlyLevels.count(std::to_string(level.number)) == 0) continue;
        for (int style = 0; style < kStyles; ++style) {
            if (!onlyStyles.empty() && onlyStyles.count(kStyleNames[style]) == 0) continue;
            for (std::uint64_t seed : kSeeds) {
                StyleRun run;
                run.level = &level;
                run.style = static_cast<Style>(style);
                run.seed = seed;
                run.budget = budgetOf(level.number, run.style);
                runs.push_back(run);
            }
        }
    }
    // The towers style once more with the tower room's other kinds, those a new game does not choose (the first
    // four are its own), five at a time, from a save where the campaign is won: a plain site's menu offers them,
    // and a tower a level builds or a special site's menu offers may be of a kind none of them is.
    bqtest::TempDir saves;
    std::vector<Kit> kits;
    std::vector<std::vector<Level>> kitLevels;
    if (onlyStyles.empty() || onlyStyles.count(kStyleNames[kTowers]) != 0) {
        const std::string save = bqtest::campaignWonSave(saves.path());
        ASSERT_FALSE(save.empty()) << bqtest::TempDir::read(saves.file("won.txt"));
        const ValueMap metagame = sample("Settings/metagame_settings.plist");
        const ValueVector& kinds = metagame.at("towers").asValueMap().at("tower_groups").asValueVector();
        constexpr std::size_t kNewGameKinds = 4;
        constexpr std::size_t kSlots = 5;
        ASSERT_EQ(kinds.size(), kNewGameKinds + 2 * kSlots);
        for (std::size_t first = kNewGameKinds; first < kinds.size(); first += kSlots) {
            Kit kit;
            kit.name = "kit" + std::to_string(kits.size());
            kit.save = save;
            for (std::size_t slot = 0; slot < kSlots; ++slot) {
                const ValueMap& kind = kinds[first + slot].asValueMap();
                kit.options.insert(kit.options.end(),
                                   {"--tower", kind.at("type").asString() + "=" + std::to_string(slot)});
                kit.builds.push_back(kind.at("quickmenu").asValueMap().at("main_level").asString());
            }
            kits.push_back(kit);
        }
        for (const Kit& kit : kits) kitLevels.push_back(sampleLevels(kit.builds));
        for (std::size_t k = 0; k < kits.size(); ++k) {
            for (const Level& level : kitLevels[k]) {
                if (!onlyLevels.empty() && onlyLevels.count(std::to_string(level.number)) == 0) continue;
                for (std::uint64_t seed : kSeeds) {
                    StyleRun run;
                    run.level = &level;
                    run.kit = &kits[k];
                    run.style = kTowers;
                    run.seed = seed;
                    run.budget = budgetOf(level.number, kTowers);
                    runs.push_back(run);
                }
            }
        }
    }
    // The longest first, so that the two workers finish together.
    std::stable_sort(runs.begin(), runs.end(),
                     [](const StyleRun& a, const StyleRun& b) { return a.budget > b.budget; });
    bqtest::TempDir temporary;
    // $BQ7_PLAY_STYLES_DIR keeps each run's script, report, trace and output.
    const char* kept = std::getenv("BQ7_PLAY_STYLES_DIR");
    const std::string folder = kept != nullptr && *kept != '\0' ? std::string(kept) + "/" : temporary.path();
    unsigned parallel = kParallelRuns;
    if (const char* jobs = std::getenv("BQ7_PLAY_STYLES_JOBS"); jobs != nullptr && std::atoi(jobs) > 0) {
        parallel = static_cast<unsigned>(std::atoi(jobs));
    }
    const double cpuBefore = childSeconds();
    std::atomic<std::size_t> next{0};
    const auto worker = [&] {
        for (std::size_t index = next++; index < runs.size(); index = next++) {
            StyleRun& run = runs[index];
            const std::string path = folder + std::to_string(run.level->number) + "-" + kStyleNames[run.style] + "-" +
                                     std::to_string(run.seed) + (run.kit != nullptr ? "-" + run.kit->name : "");
            {
                std::ofstream script(path + ".txt", std::ios::trunc);
                script << scriptOf(*run.level, run.style, run.budget);
            }
            std::vector<std::string> arguments = {"--headless", "--level", std::to_string(run.level->number),
                                                  "--seed", std::to_string(run.seed), "--script", path + ".txt",
                                                  "--report", path + ".plist", "--trace", path + ".trace", "--frames",
                                                  std::to_string(run.budget), "--tutorial-viewed"};
            if (run.kit != nullptr) {
                // A copy of the kit's save for each run: one game plays on a save folder at a time.
                std::filesystem::remove_all(path + ".save");
                std::filesystem::copy(run.kit->save, path + ".save", std::filesystem::copy_options::recursive);
                arguments.insert(arguments.end(), {"--save-dir", path + ".save"});
                arguments.insert(arguments.end(), run.kit->options.begin(), run.kit->options.end());
            }
            run.status = bqtest::runGame(arguments, path + ".out");
            run.report = engine::FileUtils::getInstance()->getValueMapFromFile(path + ".plist");
            run.output = bqtest::TempDir::read(path + ".out");
            run.trace = bqtest::TempDir::read(path + ".trace");
        }
    };
    std::vector<std::thread> threads;
    for (unsigned i = 0; i < parallel; ++i) threads.emplace_back(worker);
    for (std::thread& thread : threads) thread.join();
    const double cpu = childSeconds() - cpuBefore;

    std::stable_sort(runs.begin(), runs.end(), [](const StyleRun& a, const StyleRun& b) {
        if (a.level->number != b.level->number) return a.level->number < b.level->number;
        if ((a.kit != nullptr) != (b.kit != nullptr)) return a.kit == nullptr;
        if (a.kit != b.kit) return a.kit->name < b.kit->name;
        if (a.style != b.style) return a.style < b.style;
        return a.seed < b.seed;
    });
    std::printf("%-6s %-11s %-5s %-8s %-6s %s\n", "level", "style", "seed", "outcome", "over", "errors");
    int frames = 0;
    for (const StyleRun& run : runs) {
        const std::vector<std::string> faults = faultsOf(run);
        const KnownCase* known = knownCase(run);
        frames += number(run.report, "end_frame");
        const int restart = restartFrame(run.report);
        const int over = restart >= 0 ? restart : overFrame(run.report);
        std::string notes;
        for (const std::string& fault : faults) notes += "; " + fault;
        if (known != nullptr) notes += " (KNOWN: " + std::string(known->fault) + ")";
        const std::string style = std::string(kStyleNames[run.style]) + (run.kit != nullptr ? "-" + run.kit->name : "");
        std::printf("%-6d %-11s %-5llu %-8s %-6d %-6d%s%s\n", run.level->number, style.c_str(),
                    static_cast<unsigned long long>(run.seed),
                    restart >= 0 ? "restart" : text(run.report, "outcome").c_str(),
                    over, number(run.report, "errors"), faults.empty() ? "" : " FAILS",
                    notes.c_str());
        if (known != nullptr) continue;
        EXPECT_TRUE(faults.empty()) << "level " << run.level->number << ", " << style << ", seed " << run.seed << notes;
    }
    std::printf("%zu runs, %d frames, %.1f s of processor time in the runs\n", runs.size(), frames, cpu);
}

} // namespace
