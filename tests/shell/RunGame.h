// Runs the game executable as a separate process, as a player or a level designer does.
#pragma once

#include <string>
#include <vector>

namespace bqtest {

// Runs the executable with the arguments, its output going to outputPath; the exit status, or -1.
int runGame(const std::vector<std::string>& args, const std::string& outputPath);

} // namespace bqtest
