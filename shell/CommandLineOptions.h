// The executable's command-line options: each one's name, the value it takes and the bounds that value must keep,
// for the game and for the level runner. The executable reads its options by this table and names the bounds when
// it refuses a value; the documentation's option tables list the same options.
#pragma once

#include <string>
#include <vector>

struct CommandLineOption {
    const char* name;
    // The value's placeholder, such as "N" or "WxH"; empty for an option without a value.
    const char* value;
    // What the value must be, said when it is refused; empty when any non-empty text is taken here (it is checked
    // later, as a level's name or a file is).
    const char* bounds;
    // Whether the game outside the runner takes it, and whether the level runner does.
    bool game;
    bool runner;
};

// Every option, in the order the usage line lists them.
const std::vector<CommandLineOption>& commandLineOptions();
// The option of that name; null for an unknown one.
const CommandLineOption* findCommandLineOption(const std::string& name);
// Why the option's value was refused: "--frames takes N, 1 to 1,000,000" (the option name and its value form,
// with its bounds when it has any).
std::string commandLineBounds(const CommandLineOption& option);
