// The start-up benchmark: the game's first frame against a raw EGL program's, with the shader cache off and warm.
#pragma once

#include <string>

namespace bench {

// Prints the runs' medians, their ratios and where the game's time goes; 1 when a run failed.
int benchStartup(const std::string& game);

} // namespace bench
