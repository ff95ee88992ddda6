// Every level of the sample's level list played through the level runner with a seeded random script of what a player
// does: taps on the field, towers built on every holder and upgraded, waves called early, pause and resume, the game
// sent to the background and back, the modifiers the level's kinds use put on random units, area damage and power casts
// on its roads, then every wave called. Each run must end as scripted (exit 0) without an error line, come to victory
// or defeat instead of running on long after its last wave came, and account for every enemy that came: killed, escaped
// or removed by a cutscene (all of them once the field is won; no more than came when it is lost). Before the sweep no
// enemy may stand in one place with the same health for 600 frames, whenever that is (1,800 when it fights there,
// unless a defender standing by is worn down meanwhile); the sweep only then clears the field. The seeds are fixed,
// a few more on the levels where they met faults; $BQ7_RANDOM_PLAY_SEED adds a pass of its own. Every hero of the
// hero room is taken into every level once, with the fixed seed's scripts, and every tower kind of the tower room
// and every shop item in kits from a save where the campaign is won.
#include "engine/foundation/FileUtils.h"
#include "engine/foundation/Value.h"
#include "tests/shell/RunGame.h"
#include "tests/shell/SampleData.h"
#include "tests/support/TempDir.h"
#include "tests/support/ValueTexts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;

constexpr std::uint64_t kFixedSeed = 145;
// Frames of random play before every wave is called, and the gap between those calls.
constexpr int kRandomFrames = 1500;
constexpr int kCallGap = 40;
// Once every wave is called: a while of play with the towers and now and then some area damage, long enough for
// the last wave to walk any sample road (the field noted at its end); then a sweep of area damage
// along the roads (an area damage every kSweepGap frames, every kSweepStep-th node), so that most levels come to
// their end and every enemy is accounted for; then the field is noted twice more before the frame limit.
constexpr int kPlayFrames = 2400;
constexpr int kSweepFrames = 3600;
constexpr int kSweepGap = 15;
constexpr std::size_t kSweepStep = 6;
// An enemy in the same place with the same health this long is stuck; before the sweep the field is noted
// every kNoteGap frames too. One that fights meanwhile (a gryphon halted over the soldiers its rider bombs, out of
// every tower's reach) is stuck only when it stays so kFightingStuckFrames long: its fight may take a while, but
// one that never ends would hold the level for ever.
constexpr int kStuckFrames = 600;
constexpr int kFightingStuckFrames = 1800;
constexpr int kNoteGap = 300;
// A tap on the pause menu's close button, in the field where no menu is up.
constexpr const char* kPauseMenuClose = "tap 698 470";
// Runs at once: the machine the suite is timed on has two cores.
constexpr unsigned kParallelRuns = 2;

// Cases the test knows to fail for faults mended elsewhere, by level number: what fails and why. They are
// played and reported, not failed; the list empties as the mends land.
const std::map<int, std::string> kKnownFaults = {};

// Seeds that once met a fault on a level, played on that level alone: the elf archer's selection left dangling
// when it climbed back (156); a pause menu opened by the back key where coming back from the background during a
// cutscene opened none (144, 188); gryphon bombardiers hovering unhurt over the box gunner, out of every shooter's
// reach (137); gryphons halted for 650 frames over the reinforcements cast at the lower road's start, bombing them,
// which this test once took for stuck (124).
const std::map<std::uint64_t, std::set<int>> kSeedsOfLevels = {
    {3, {144}}, {6, {156}}, {7, {188}}, {10, {156}}, {3002, {137}}, {3005, {137}}, {3006, {137}}, {424242, {124}}};

// Levels that end with a long scene once their last enemy falls, and the frames it may take on top of the script's.
const std::map<int, int> kLongEndings = {
    // castle gate ground: the demon walks to the castle, breaks its door and is teleported (some 4,500 frames).
    {153, 1800},
};

// Levels whose end needs play a random player does not make: their enemies may stand unhurt for long.
const std::map<int, std::string> kAimedPlay = {
    {144, "dragon ground: only the cannons' shots, each a tap on a charged cannon, hurt the ice dragon"},
};

using bqtest::listAt;
using bqtest::Point;
using bqtest::sample;

// What a script for one level is made of.
struct Level {
    int number = 0;
    std::string name;
    int holders = 0;
    int waves = 0;
    // Centre nodes of its roads, and the places of its level objects, in level points.
    std::vector<Point> nodes;
    std::vector<Point> objects;
    // The commons modifiers its kinds name, and two every level knows; those of a tower's kind go on towers.
    std::vector<std::string> modifiers;
    std::set<std::string> towerModifiers;
};

// What a player took into a level beyond the save's own: tower kinds chosen for the build menu's slots and items
// equipped on the power bar (the runner's options), a save that has them unlocked, and what the script does with
// them: the kinds' first levels built, the actions their quick menus offer, the items cast.
struct Kit {
    std::string name;
    std::vector<std::string> options;
    std::string save;
    std::vector<std::string> builds;
    std::vector<std::string> actions;
    std::vector<std::string> casts;
};

// The units file groups its kinds one level down; so does the towers file.
std::map<std::string, const Value*> unitKinds(const ValueMap& units)
{
    std::map<std::string, const Value*> kinds;
    for (const auto& [group, members] : units) {
        if (members.getType() != Value::Type::MAP) continue;
        for (const auto& member : members.asValueMap()) kinds.emplace(member.first, &member.second);
    }
    return kinds;
}

std::vector<Level> sampleLevels()
{
    const ValueMap commons = sample("Settings/commons_settings.plist");
    const ValueMap unitsFile = sample("Settings/units_settings.plist");
    const std::map<std::string, const Value*> units = unitKinds(unitsFile);
    std::vector<Level> levels;
    const ValueMap list = sample("Level/levels.plist");
    for (const Value& entry : listAt(list, "levels")) {
        Level level;
        level.number = entry.asValueMap().at("number").asInt();
        level.name = entry.asValueMap().at("name").asString();
        const std::string number = std::to_string(level.number);
        const ValueMap data = sample("Level/level" + number + "_data.plist");
        const ValueMap mode = sample("LevelModes/Campaign/level" + number + "_campaign.plist");
        const auto holderKey = mode.find("key_towers_data");
        const std::string holders = holderKey != mode.end() ? holderKey->second.asString() : "towers";
        level.holders = static_cast<int>(std::max(listAt(data, holders).size(), listAt(mode, holders).size()));
        level.waves = static_cast<int>(listAt(mode, "waves").size());
        for (const Value& path : listAt(data, "paths")) {
            const std::vector<Point> nodes = bqtest::roadNodes(path);
            level.nodes.insert(level.nodes.end(), nodes.begin(), nodes.end());
        }
        for (const ValueMap* file : {&data, &mode}) {
            for (const Value& object : listAt(*file, "objects")) {
                const auto position = object.asValueMap().find("position");
                if (position == object.asValueMap().end() || position->second.getType() != Value::Type::MAP) continue;
                const ValueMap& point = position->second.asValueMap();
                const Point place{point.at("x").asFloat(), point.at("y").asFloat()};
                // Those by the edges may lie under the interface's buttons (a pause no one would take back).
                if (place.x >= 120.0f && place.x <= 900.0f && place.y >= 120.0f && place.y <= 640.0f) {
                    level.objects.push_back(place);
                }
            }
        }
        // The kinds the level names, and those they name in turn: the modifiers among them.
        std::set<std::string> texts;
        bqtest::collectTexts(Value(data), texts);
        bqtest::collectTexts(Value(mode), texts);
        std::set<std::string> seen;
        std::set<std::string> modifiers{"modifier_poison", "modifier_sample_stun"};
        while (!texts.empty()) {
            const std::string text = *texts.begin();
            texts.erase(texts.begin());
            if (!seen.insert(text).second) continue;
            if (commons.count(text) != 0) {
                if (text.rfind("modifier", 0) == 0) {
                    modifiers.insert(text);
                    // Known by the kind they make ("tower_block_halloween_roots"), whatever the entry is called.
                    const Value& entry = commons.at(text);
                    const bool map = entry.getType() == Value::Type::MAP && entry.asValueMap().count("key") != 0;
                    if (map && entry.asValueMap().at("key").asString().find("tower") != std::string::npos) {
                        level.towerModifiers.insert(text);
                    }
                }
                bqtest::collectTexts(commons.at(text), texts);
            } else if (units.count(text) != 0) {
                bqtest::collectTexts(*units.at(text), texts);
            }
        }
        level.modifiers.assign(modifiers.begin(), modifiers.end());
        levels.push_back(level);
    }
    return levels;
}

// A random script of plausible play, with the kit's towers and items when there is one; the frame limit it needs
// goes to *frames.
std::string randomScript(const Level& level, std::uint64_t seed, int* frames, const Kit* kit)
{
    std::mt19937_64 random(seed * 1000003u + static_cast<std::uint64_t>(level.number));
    const auto pick = [&random](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    const auto one = [&](const std::vector<Point>& points) -> Point {
        if (points.empty()) return {512.0f, 384.0f};
        return points[static_cast<std::size_t>(pick(0, static_cast<int>(points.size()) - 1))];
    };
    const auto node = [&] { return one(level.nodes); };
    // A tap on a level object, where the camera shows it: touchable figures, cannons, eggs.
    const auto objectTap = [&] {
        const Point point = one(level.objects.empty() ? level.nodes : level.objects);
        return "tap_map " + std::to_string(point.x) + " " + std::to_string(point.y);
    };
    static const char* const kTowers[] = {"arrow_tower_1", "barracks_1", "bomb_tower_1", "arrow_tower_2"};
    std::multimap<int, std::string> lines;
    const auto at = [&lines](int frame, const std::string& line) { lines.emplace(frame, line); };
    // The field noted kStuckFrames before the frame and twice just before it, one frame apart: an enemy at one
    // place all three times stands still (one that walks moves in a frame; others of a steady stream may pass
    // the same place at the first two).
    const auto noteField = [&at](int frame) {
        at(frame - kStuckFrames - 30, "report");
        at(frame - 30, "report");
        at(frame - 29, "report");
    };
    const auto oneOf = [&pick](const std::vector<std::string>& lines) {
        return lines[static_cast<std::size_t>(pick(0, static_cast<int>(lines.size()) - 1))];
    };
    // A tower on every holder first, as far as the gold goes.
    for (int holder = 0; holder < level.holders; ++holder) {
        at(5 + holder, "tower " + std::to_string(holder) + " " +
                           (kit != nullptr ? oneOf(kit->builds) : std::string("upgrade_tower ") + kTowers[pick(0, 2)]));
    }
    at(60, "call_wave");
    for (int frame = 60 + pick(10, 40); frame < kRandomFrames; frame += pick(15, 60)) {
        std::ostringstream line;
        const Point point = node();
        switch (pick(0, 9)) {
        case 0:
            // On the field, clear of the interface along the edges.
            line << "tap " << pick(200, 820) << " " << pick(170, 600);
            break;
        case 1:
            line << objectTap();
            break;
        case 2:
            if (level.holders == 0) continue;
            line << "tower " << pick(0, level.holders - 1);
            if (kit != nullptr) {
                line << " " << oneOf(pick(0, 2) == 0 ? kit->builds : kit->actions);
            } else {
                line << " upgrade_tower " << kTowers[pick(0, 3)];
            }
            break;
        case 3:
            line << "call_wave";
            break;
        case 4: {
            // One at a time: the next thing happens once the game runs again.
            const bool pause = pick(0, 1) == 0;
            at(frame, pause ? "pause" : "background");
            frame += pick(5, 90);
            at(frame, pause ? "resume" : "foreground");
            // Back from the background the player closes the pause menu it opened with the menu's close button,
            // once the menu has dropped into place. A back key would open one instead where the background opened
            // none (a cutscene's cover was up), and leave the level paused for good; with no menu the tap falls on
            // the field.
            if (!pause) at(frame += pick(20, 45), kPauseMenuClose);
            continue;
        }
        case 5:
        case 6: {
            const std::string& key =
                level.modifiers[static_cast<std::size_t>(pick(0, static_cast<int>(level.modifiers.size()) - 1))];
            // The towers' own modifiers go on towers.
            line << "modifier " << (level.towerModifiers.count(key) != 0 ? "tower:" : "enemy:") << pick(1, 6) << " "
                 << key;
            break;
        }
        case 8:
            // A kit's items are cast as often as the area damage comes.
            if (kit != nullptr) {
                line << "cast " << oneOf(kit->casts) << " " << point.x << " " << point.y;
                break;
            }
            [[fallthrough]];
        case 7:
            line << "area_damage " << point.x << " " << point.y << " " << pick(40, 160) << " " << pick(20, 400);
            break;
        default:
            line << "cast " << (kit != nullptr ? oneOf(kit->casts) : pick(0, 1) == 0 ? "reinforcement_melee" : "power_soul_impact")
                 << " " << point.x << " " << point.y;
            break;
        }
        at(frame, line.str());
    }
    // Then every wave, a call per flag shown; the field is helped clear meanwhile.
    int frame = kRandomFrames;
    for (int call = 0; call < 2 * level.waves + 2; ++call, frame += kCallGap) {
        at(frame, "call_wave");
        const Point point = node();
        at(frame + kCallGap / 2, "area_damage " + std::to_string(point.x) + " " + std::to_string(point.y) + " 150 300");
    }
    // No taps from here on: once the level is over they would reach its end menu, and a restart or the map would
    // follow.
    for (int later = frame + pick(30, 90); later < frame + kPlayFrames; later += pick(60, 180)) {
        const Point point = node();
        at(later, "area_damage " + std::to_string(point.x) + " " + std::to_string(point.y) + " " +
                      std::to_string(pick(40, 160)) + " " + std::to_string(pick(20, 400)));
        // A wave a cutscene holds back shows its flag only once the scene is over.
        at(later + 20, "call_wave");
    }
    frame += kPlayFrames;
    noteField(frame);
    // And every kNoteGap frames before the sweep, a frame apart: no enemy may stand still kStuckFrames long
    // there, whenever it is.
    for (int note = kNoteGap; note + 1 < frame - kStuckFrames - 30; note += kNoteGap) {
        at(note, "report");
        at(note + 1, "report");
    }
    std::size_t swept = 0;
    for (int later = frame; later < frame + kSweepFrames && !level.nodes.empty(); later += kSweepGap) {
        const Point point = level.nodes[swept % level.nodes.size()];
        swept += kSweepStep;
        at(later, "area_damage " + std::to_string(point.x) + " " + std::to_string(point.y) + " 150 300");
    }
    frame += kSweepFrames + kStuckFrames + 60;
    if (const auto longEnding = kLongEndings.find(level.number); longEnding != kLongEndings.end()) {
        frame += longEnding->second;
    }
    noteField(frame);
    *frames = frame;
    std::string script;
    for (const auto& [when, line] : lines) script += std::to_string(when) + " " + line + "\n";
    return script;
}

struct Outcome {
    int level = 0;
    std::uint64_t seed = 0;
    // The hero taken into battle by its unit key; empty for the save's own.
    std::string hero;
    std::string kit;
    std::string mode;
    int status = -1;
    int frames = 0;
    ValueMap report;
    std::string output;
};

int number(const ValueMap& report, const char* key)
{
    const auto found = report.find(key);
    return found == report.end() ? 0 : found->second.asInt();
}

// Whether a note, or a unit of one, holds the flag set.
bool flagAt(const Value& note, const char* key)
{
    const auto found = note.asValueMap().find(key);
    return found != note.asValueMap().end() && found->second.asBool();
}

// The enemies of a unit report (only those in a fight when asked), each as its type, health and place.
std::multiset<std::string> enemiesOf(const Value& unitReport, bool fightingOnly = false)
{
    std::multiset<std::string> enemies;
    for (const Value& unit : listAt(unitReport.asValueMap(), "units")) {
        const ValueMap& fields = unit.asValueMap();
        if (fields.at("army").asInt() != 0 || (fightingOnly && !flagAt(unit, "fighting"))) continue;
        enemies.insert(bqtest::unitText(fields));
    }
    return enemies;
}

// Enemies in the same place with the same health in the three unit reports from the first'th on, while the level
// still runs, and in no fight in any of them; empty when there are none (or no such reports).
std::string stuckEnemies(const ValueVector& reports, std::size_t first)
{
    if (reports.size() < first + 3) return "";
    // Over, or under a cutscene's cover (a defeated boss's figure saying its last lines), a level holds its field
    // still; a scene that never ends keeps the level from its outcome, which fails it all the same.
    if (flagAt(reports[first + 2], "game_over") || flagAt(reports[first + 2], "cover")) return "";
    const std::multiset<std::string> before = enemiesOf(reports[first]);
    const std::multiset<std::string> then = enemiesOf(reports[first + 1]);
    std::multiset<std::string> fighting;
    for (std::size_t i = first; i < first + 3; ++i) {
        for (const std::string& enemy : enemiesOf(reports[i], true)) fighting.insert(enemy);
    }
    std::string stuck;
    for (const std::string& enemy : enemiesOf(reports[first + 2])) {
        if (before.count(enemy) != 0 && then.count(enemy) != 0 && fighting.count(enemy) == 0) {
            stuck += (stuck.empty() ? "" : ", ") + enemy;
        }
    }
    return stuck;
}

// Whether a unit of the player's side that stood about one place (within kStoodBy) from the first note to the later
// one lost health meanwhile: a fight that wears a defender down (gryphons halted over a juggernaut, bombing it out
// of every tower's reach) goes on, and ends.
constexpr float kStoodBy = 40.0f;
bool wornDown(const Value& first, const Value& later)
{
    for (const Value& unit : listAt(first.asValueMap(), "units")) {
        const ValueMap& before = unit.asValueMap();
        if (before.at("army").asInt() == 0) continue;
        for (const Value& other : listAt(later.asValueMap(), "units")) {
            const ValueMap& after = other.asValueMap();
            if (after.at("army").asInt() == 0 || after.at("type").asString() != before.at("type").asString()) continue;
            const bool stood = std::hypot(after.at("x").asFloat() - before.at("x").asFloat(),
                                          after.at("y").asFloat() - before.at("y").asFloat()) < kStoodBy;
            if (stood && after.at("health").asInt() < before.at("health").asInt()) return true;
        }
    }
    return false;
}

// The periodic notes before the sweep: an enemy noted in one place with the same health kStuckFrames apart and a
// frame after (kFightingStuckFrames when it fought at one of those notes), while the level runs and no cutscene's
// cover is up; empty when none is.
std::string stuckBeforeTheSweep(const ValueVector& reports)
{
    std::map<int, const Value*> notes;
    for (const Value& note : reports) notes[note.asValueMap().at("frame").asInt()] = &note;
    // Of the given enemies, those in the notes of every later frame given, unless one of those notes is missing or
    // taken while the level is over or a cover is up; those that fought at the frame or a later one go to fighting.
    const auto keptThrough = [&notes](int frame, std::multiset<std::string> still, std::initializer_list<int> later,
                                      std::multiset<std::string>& fighting) {
        fighting = enemiesOf(*notes.at(frame), true);
        for (int at : later) {
            const auto then = notes.find(frame + at);
            if (then == notes.end() || flagAt(*then->second, "game_over") || flagAt(*then->second, "cover")) {
                return std::multiset<std::string>();
            }
            std::multiset<std::string> kept;
            for (const std::string& enemy : enemiesOf(*then->second)) {
                if (still.count(enemy) != 0) kept.insert(enemy);
            }
            still = kept;
            for (const std::string& enemy : enemiesOf(*then->second, true)) fighting.insert(enemy);
        }
        return still;
    };
    for (const auto& [frame, note] : notes) {
        if (frame % kNoteGap != 0) continue;
        std::multiset<std::string> fighting;
        const std::multiset<std::string> still =
            keptThrough(frame, enemiesOf(*note), {kNoteGap, kStuckFrames, kStuckFrames + 1}, fighting);
        std::multiset<std::string> fighters;
        for (const std::string& enemy : still) {
            if (fighting.count(enemy) == 0) return enemy + " from frame " + std::to_string(frame);
            fighters.insert(enemy);
        }
        const std::multiset<std::string> fought =
            keptThrough(frame, fighters, {kFightingStuckFrames, kFightingStuckFrames + 1}, fighting);
        if (!fought.empty() && !wornDown(*note, *notes.at(frame + kFightingStuckFrames))) {
            return *fought.begin() + " from frame " + std::to_string(frame) + ", in a fight that kept it there " +
                   std::to_string(kFightingStuckFrames) + " frames";
        }
    }
    return "";
}

// What went wrong in one run, empty when nothing did. A level whose end needs aimed play skips the checks of
// stuck enemies.
std::vector<std::string> faultsOf(const Outcome& run, bool aimedPlay)
{
    std::vector<std::string> faults;
    if (run.status != 0) faults.push_back("exit status " + std::to_string(run.status));
    if (run.report.empty()) {
        faults.push_back("no report");
        return faults;
    }
    if (number(run.report, "errors") != 0 || run.output.find("ERROR: ") != std::string::npos) {
        const size_t line = run.output.find("ERROR: ");
        faults.push_back(std::to_string(number(run.report, "errors")) + " error lines, the first: " +
                         (line == std::string::npos ? "" : run.output.substr(line, run.output.find('\n', line) - line)));
    }
    // Before the sweep: enemies that neither walk nor fight would hold the level for ever. The last six notes
    // are those at the end of the play and at the end of the run.
    const ValueVector& notes = listAt(run.report, "unit_reports");
    const std::size_t last = notes.size() >= 6 ? notes.size() - 6 : 0;
    std::string stuck = aimedPlay ? "" : stuckEnemies(notes, last);
    if (stuck.empty() && !aimedPlay) stuck = stuckBeforeTheSweep(notes);
    if (!stuck.empty()) faults.push_back("stuck for " + std::to_string(kStuckFrames) + " frames: " + stuck);
    const auto found = run.report.find("outcome");
    const std::string outcome = found != run.report.end() ? found->second.asString() : "";
    if (outcome != "victory" && outcome != "defeat") {
        const ValueVector& reports = listAt(run.report, "unit_reports");
        const std::string still = "still " + outcome + " at frame " + std::to_string(number(run.report, "end_frame")) +
                                  " with " + std::to_string(number(run.report, "waves_launched")) + " of " +
                                  std::to_string(number(run.report, "waves_total")) + " waves out";
        if (reports.size() >= 6 && enemiesOf(reports.back()).empty()) {
            faults.push_back(still + " and no enemy on the field");
        } else if (!aimedPlay && !stuckEnemies(reports, last + 3).empty()) {
            faults.push_back(still + ", its enemies stuck: " + stuckEnemies(reports, last + 3));
        }
    }
    const int spawned = number(run.report, "enemies_spawned");
    // "enemies_removed" is missing from reports that count no removals.
    const int accounted = number(run.report, "enemies_killed") + number(run.report, "enemies_escaped") +
                          number(run.report, "enemies_removed");
    if ((outcome == "victory" && accounted != spawned) || accounted > spawned) {
        faults.push_back(std::to_string(spawned) + " enemies came, " + std::to_string(accounted) +
                         " were killed, escaped or removed at " + outcome);
    }
    return faults;
}

std::vector<std::uint64_t> seeds()
{
    std::vector<std::uint64_t> all{kFixedSeed};
    if (const char* extra = std::getenv("BQ7_RANDOM_PLAY_SEED"); extra != nullptr && *extra != '\0') {
        all.push_back(std::strtoull(extra, nullptr, 10));
    }
    return all;
}

// One level played with the random script of a seed, the hero taken into battle (the save's own when empty) and
// a kit, if any.
struct Job {
    const Level* level;
    std::uint64_t seed;
    std::string hero;
    const Kit* kit = nullptr;
    // The game mode, campaign when empty.
    std::string mode;
};

// The levels $BQ7_RANDOM_PLAY_LEVELS ("1,170") names, or none for all of them.
std::set<int> onlyLevels()
{
    std::set<int> only;
    if (const char* list = std::getenv("BQ7_RANDOM_PLAY_LEVELS"); list != nullptr) {
        std::stringstream in(list);
        for (std::string item; std::getline(in, item, ',');) only.insert(std::atoi(item.c_str()));
    }
    return only;
}

// Plays the jobs, kParallelRuns at a time, and fails the test for each run with a fault.
void playAndJudge(const std::vector<Job>& jobs)
{
    bqtest::TempDir temporary;
    // $BQ7_RANDOM_PLAY_DIR keeps each run's script, report and output for a look afterwards.
    const char* kept = std::getenv("BQ7_RANDOM_PLAY_DIR");
    const std::string folder = kept != nullptr && *kept != '\0' ? std::string(kept) + "/" : temporary.path();
    std::vector<Outcome> outcomes(jobs.size());
    std::atomic<std::size_t> next{0};
    const auto worker = [&] {
        for (std::size_t index = next++; index < jobs.size(); index = next++) {
            const Job& job = jobs[index];
            Outcome& run = outcomes[index];
            run.level = job.level->number;
            run.seed = job.seed;
            run.hero = job.hero;
            run.kit = job.kit != nullptr ? job.kit->name : "";
            run.mode = job.mode;
            const std::string name = std::to_string(job.level->number) + "-" + std::to_string(job.seed) +
                                     (job.hero.empty() ? "" : "-" + job.hero) + (run.kit.empty() ? "" : "-" + run.kit) +
                                     (job.mode.empty() ? "" : "-" + job.mode);
            const std::string path = folder + name;
            {
                std::ofstream script(path + ".txt", std::ios::trunc);
                script << randomScript(*job.level, job.seed, &run.frames, job.kit);
            }
            std::vector<std::string> arguments = {"--headless", "--level", std::to_string(job.level->number), "--seed",
                                                  std::to_string(job.seed), "--script", path + ".txt", "--report",
                                                  path + ".plist", "--trace", path + ".trace", "--frames",
                                                  std::to_string(run.frames), "--tutorial-viewed"};
            if (!job.hero.empty()) arguments.insert(arguments.end(), {"--hero", job.hero});
            if (!job.mode.empty()) arguments.insert(arguments.end(), {"--mode", job.mode});
            if (job.kit != nullptr) {
                // A copy of the kit's save for each run: one game plays on a save folder at a time.
                const std::filesystem::path save = path + ".save";
                std::filesystem::remove_all(save);
                std::filesystem::copy(job.kit->save, save, std::filesystem::copy_options::recursive);
                arguments.insert(arguments.end(), {"--save-dir", save.string()});
                arguments.insert(arguments.end(), job.kit->options.begin(), job.kit->options.end());
            }
            run.status = bqtest::runGame(arguments, path + ".out");
            run.report = engine::FileUtils::getInstance()->getValueMapFromFile(path + ".plist");
            run.output = bqtest::TempDir::read(path + ".out");
        }
    };
    std::vector<std::thread> threads;
    for (unsigned i = 0; i < kParallelRuns; ++i) threads.emplace_back(worker);
    for (std::thread& thread : threads) thread.join();

    for (const Outcome& run : outcomes) {
        const std::vector<std::string> faults = faultsOf(run, kAimedPlay.count(run.level) != 0);
        const auto known = kKnownFaults.find(run.level);
        std::ostringstream summary;
        const auto outcome = run.report.find("outcome");
        summary << "level " << run.level << ", seed " << run.seed << (run.hero.empty() ? "" : ", " + run.hero)
                << (run.kit.empty() ? "" : ", kit " + run.kit) << (run.mode.empty() ? "" : ", " + run.mode)
                << ": " << (outcome != run.report.end() ? outcome->second.asString() : "no report") << " at frame "
                << number(run.report, "end_frame");
        for (const std::string& fault : faults) summary << "; " << fault;
        if (faults.empty() && outcome != run.report.end() && outcome->second.asString() == "running") {
            summary << "; its enemies still fight";
        }
        if (known != kKnownFaults.end()) {
            std::printf("%s (known: %s)\n", summary.str().c_str(), known->second.c_str());
            continue;
        }
        std::printf("%s\n", summary.str().c_str());
        EXPECT_TRUE(faults.empty()) << run.output.substr(0, 4000);
    }
}

TEST(RandomPlayRunTest, EveryLevelEndsCleanlyAndAccountsForEveryEnemy)
{
    setenv("BQ_ASSET_ROOT", BQ_SOURCE_ASSETS, 1);
    const std::vector<Level> levels = sampleLevels();
    ASSERT_GE(levels.size(), 50u);
    const std::set<int> only = onlyLevels();
    std::vector<Job> jobs;
    for (std::uint64_t seed : seeds()) {
        for (const Level& level : levels) {
            if (only.empty() || only.count(level.number) != 0) jobs.push_back({&level, seed, "", nullptr, ""});
        }
    }
    for (const auto& [seed, numbers] : kSeedsOfLevels) {
        for (const Level& level : levels) {
            if (numbers.count(level.number) != 0 && (only.empty() || only.count(level.number) != 0)) {
                jobs.push_back({&level, seed, "", nullptr, ""});
            }
        }
    }
    playAndJudge(jobs);
}

// Every hero of the hero room taken into every level, each played with the fixed seed's random script: the hero
// stands where the level puts it and fights what comes by.
TEST(RandomPlayRunTest, EveryHeroInEveryLevelEndsCleanly)
{
    setenv("BQ_ASSET_ROOT", BQ_SOURCE_ASSETS, 1);
    const std::vector<Level> levels = sampleLevels();
    ASSERT_GE(levels.size(), 50u);
    std::vector<std::string> heroes;
    const ValueMap metagame = sample("Settings/metagame_settings.plist");
    const auto heroSettings = metagame.find("heroes");
    ASSERT_NE(heroSettings, metagame.end());
    for (const Value& character : listAt(heroSettings->second.asValueMap(), "characters")) {
        heroes.push_back(character.asValueMap().at("unit").asString());
    }
    ASSERT_GE(heroes.size(), 15u);
    const std::set<int> only = onlyLevels();
    std::vector<Job> jobs;
    for (const std::string& hero : heroes) {
        for (const Level& level : levels) {
            if (only.empty() || only.count(level.number) != 0) jobs.push_back({&level, kFixedSeed, hero, nullptr, ""});
        }
    }
    playAndJudge(jobs);
}

// A save where the campaign is won, made once for the tests of this process (runs play on copies of it); a failed
// run fails the test that asks.
std::string campaignWonSave()
{
    static const bqtest::TempDir folder;
    static const std::string save = bqtest::campaignWonSave(folder.path());
    EXPECT_FALSE(save.empty()) << bqtest::TempDir::read(folder.file("won.txt"));
    return save;
}

// Every tower kind of the tower room chosen for the build menu and every shop item equipped, in four kits of five
// kinds and three items, two of them with every upgrade bought, from the save: the random script builds the kit's
// kinds, takes the actions their menus offer but the rally, and casts its items and the hero's ultimate as it casts
// the powers.
std::vector<Kit> towerAndItemKits(const std::string& save)
{
    const ValueMap metagame = sample("Settings/metagame_settings.plist");
    const ValueMap& towerRoom = metagame.at("towers").asValueMap();
    const ValueVector& kinds = towerRoom.at("tower_groups").asValueVector();
    const ValueVector& items = metagame.at("power_ups").asValueMap().at("powers").asValueVector();
    const ValueMap towersFile = sample("Settings/towers_settings.plist");
    const std::map<std::string, const Value*> towers = unitKinds(towersFile);
    constexpr int kKits = 4;
    constexpr int kSlots = 5;
    constexpr int kItemSlots = 3;
    EXPECT_LE(kinds.size(), static_cast<std::size_t>(kKits * kSlots));
    EXPECT_LE(items.size(), static_cast<std::size_t>(kKits * kItemSlots));
    std::vector<Kit> kits(kKits);
    for (int k = 0; k < kKits; ++k) {
        Kit& kit = kits[static_cast<std::size_t>(k)];
        kit.name = std::to_string(k);
        kit.save = save;
        std::set<std::string> actions;
        for (int slot = 0; slot < kSlots; ++slot) {
            const ValueMap& kind = kinds[static_cast<std::size_t>(k * kSlots + slot) % kinds.size()].asValueMap();
            kit.options.insert(kit.options.end(), {"--tower", kind.at("type").asString() + "=" + std::to_string(slot)});
            kit.builds.push_back("upgrade_tower " + kind.at("quickmenu").asValueMap().at("main_level").asString());
            for (const Value& levelKey : listAt(kind, "towers")) {
                const auto tower = towers.find(levelKey.asString());
                EXPECT_NE(tower, towers.end()) << levelKey.asString();
                if (tower == towers.end()) continue;
                const auto menu = tower->second->asValueMap().find("quickmenu");
                if (menu == tower->second->asValueMap().end()) continue;
                for (const Value& item : listAt(menu->second.asValueMap(), "items")) {
                    const std::string type = item.asValueMap().at("action_type").asString();
                    const std::string key = item.asValueMap().at("action_key").asString();
                    // A rally waits for a tap on the field, which the script may never give.
                    if (type != "move_rally") actions.insert(type + " " + (key.empty() ? "\"\"" : key));
                }
            }
        }
        kit.actions.assign(actions.begin(), actions.end());
        kit.casts = {"reinforcement_melee", "power_soul_impact", "power_hero_ultimate"};
        for (int slot = 0; slot < kItemSlots; ++slot) {
            const std::size_t index = static_cast<std::size_t>(k * kItemSlots + slot);
            if (index >= items.size()) break;
            const ValueMap& item = items[index].asValueMap();
            const std::string type = item.at("type").asString();
            kit.options.insert(kit.options.end(), {"--item", type + "=50", "--equip", type});
            // The power bar knows an item by its type.
            kit.casts.push_back(type);
        }
        // Every other kit is a player who bought every upgrade: the tactician's and the reinforcements' (store
        // indices 0 to 14), the powers' and the heroes' (22 to 36).
        if (k % 2 == 1) {
            for (int upgrade = 0; upgrade <= 36; ++upgrade) {
                if (upgrade <= 14 || upgrade >= 22) kit.options.insert(kit.options.end(), {"--upgrade", std::to_string(upgrade)});
            }
        }
    }
    return kits;
}

// Every tower kind and shop item, in their kits, taken into every level.
TEST(RandomPlayRunTest, EveryTowerKindAndShopItemInEveryLevelEndsCleanly)
{
    setenv("BQ_ASSET_ROOT", BQ_SOURCE_ASSETS, 1);
    const std::vector<Level> levels = sampleLevels();
    ASSERT_GE(levels.size(), 50u);
    const std::vector<Kit> kits = towerAndItemKits(campaignWonSave());
    ASSERT_FALSE(::testing::Test::HasFailure());
    const std::set<int> only = onlyLevels();
    std::vector<Job> jobs;
    for (std::uint64_t seed : seeds()) {
        for (const Kit& kit : kits) {
            for (const Level& level : levels) {
                if (only.empty() || only.count(level.number) != 0) jobs.push_back({&level, seed, "", &kit, ""});
            }
        }
    }
    playAndJudge(jobs);
}

// The campaign's challenges, heroic and iron, of each campaign level, played from a save where the campaign is won
// with the save's own towers and items and with each kit (the iron mode imposes its towers over the kit's).
TEST(RandomPlayRunTest, EveryChallengeOfTheCampaignEndsCleanlyWithEveryKit)
{
    setenv("BQ_ASSET_ROOT", BQ_SOURCE_ASSETS, 1);
    const std::vector<Level> levels = sampleLevels();
    const std::string save = campaignWonSave();
    const std::vector<Kit> kits = towerAndItemKits(save);
    ASSERT_FALSE(::testing::Test::HasFailure());
    // The save alone: a kit with no options.
    Kit own;
    own.name = "own";
    own.save = save;
    own.builds = {"upgrade_tower arrow_tower_1", "upgrade_tower barracks_1", "upgrade_tower bomb_tower_1"};
    own.actions = {"upgrade_tower arrow_tower_2", "upgrade_tower barracks_2"};
    own.casts = {"reinforcement_melee", "power_soul_impact", "power_hero_ultimate"};
    const std::set<int> only = onlyLevels();
    std::vector<Job> jobs;
    int challenges = 0;
    for (const Level& level : levels) {
        // The campaign's levels come before the proving grounds, numbered from 101.
        if (level.number > 100) continue;
        for (const char* mode : {"heroic", "iron"}) {
            ++challenges;
            if (!only.empty() && only.count(level.number) == 0) continue;
            for (std::uint64_t seed : seeds()) {
                jobs.push_back({&level, seed, "", &own, mode});
                for (const Kit& kit : kits) jobs.push_back({&level, seed, "", &kit, mode});
            }
        }
    }
    EXPECT_EQ(challenges, 6) << "levels 0 to 2, each heroic and iron";
    playAndJudge(jobs);
}

} // namespace
