// Runs the game executable as a separate process, as a player or a level designer does.
#pragma once

#include "engine/foundation/Value.h"

#include <sys/types.h>

#include <sstream>
#include <string>
#include <vector>

namespace bqtest {

// Starts the executable in the background with the arguments, its output going to outputPath; its process id,
// or -1.
pid_t startGame(const std::vector<std::string>& args, const std::string& outputPath);

// Runs the executable with the arguments, its output going to outputPath; the exit status, or -1.
int runGame(const std::vector<std::string>& args, const std::string& outputPath);

// A player's save where the campaign is won, made in folder's "save" by winning level 2 (its win unlocks the
// special towers); its path, or empty (the run's output in folder's "won.txt") when the run failed or lost.
std::string campaignWonSave(const std::string& folder);

// A runner's report as text without its "load_ms" entry, the one that follows the wall clock: what two runs
// of one seed and script must give byte for byte.
std::string readReport(const std::string& path);

// A unit of a runner's unit report as its type, health and place: "grunt (health 30) at 412.5,300".
inline std::string unitText(const engine::ValueMap& fields)
{
    std::ostringstream text;
    text << fields.at("type").asString();
    // An enemy's spawn index tells it from another of its type that comes to the same place.
    if (const auto index = fields.find("spawn_index"); index != fields.end()) text << " #" << index->second.asInt();
    text << " (health " << fields.at("health").asInt() << ") at " << fields.at("x").asFloat() << ","
         << fields.at("y").asFloat();
    return text.str();
}

// The fixture script that plays level 1 with its towers to a win: how the screen tests reach the map.
inline const std::string kLevelOneDefended = BQ_SOURCE_DIR "/tests/fixtures/levels/level1_defended.txt";

} // namespace bqtest
