// The start-up benchmark: the game's first frame against a raw EGL program's, with the shader cache off and warm.
#pragma once

#include <string>

namespace bench {

struct StartupOptions {
    std::string game;
    // Another build of the game, run in turns with the first, compared run by run.
    std::string against;
    int runs = 7;
};

// Prints the runs' medians, their ratios and where the game's time goes; 1 when a run failed.
int benchStartup(const StartupOptions& options);

} // namespace bench
