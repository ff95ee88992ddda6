/*
 * Keeps one fixed table of options that the lookup and the refusal text both draw on. A caller
 * finds an option by name, then passes the entry on to get the wording for a refused value.
 */
#include "shell/CommandLineOptions.h"

const std::vector<CommandLineOption>& commandLineOptions()
{
    // Built on the first call and kept until exit, so references and pointers into it stay valid.
    // The bounds are only wording: a limit changed here must also change where the value is
    // checked.
    static const std::vector<CommandLineOption> options = {
        {"--headless", "", "", true, true},
        {"--frames", "N", "1 to 1,000,000", true, true},
        {"--screenshot", "PATH", "", true, false},
        {"--start", "title|map", "title or map", true, true},
        {"--level", "N|NAME", "", true, true},
        {"--mode", "campaign|heroic|iron", "campaign, heroic or iron", true, true},
        {"--hero", "UNIT", "", true, true},
        {"--seed", "S", "0 to 18,446,744,073,709,551,615", true, true},
        {"--size", "WxH", "each side 1 to 16,384 pixels", true, true},
        {"--script", "FILE", "", false, true},
        {"--report", "FILE", "", false, true},
        {"--trace", "FILE", "", false, true},
        {"--save-dir", "DIR", "", false, true},
        {"--draw-all", "", "", false, true},
        {"--verbose", "", "", false, true},
        {"--upgrade", "N", "0 to 1,000", false, true},
        {"--item", "ID=AMOUNT", "AMOUNT 0 to 1,000,000", false, true},
        {"--equip", "ID", "at most three", false, true},
        {"--skill", "KEY=LEVEL", "LEVEL 0 to 10", false, true},
        {"--tower", "TYPE=SLOT", "SLOT 0 to 4", false, true},
        {"--tutorial-viewed", "", "", false, true},
    };
    return options;
}

const CommandLineOption* findCommandLineOption(const std::string& name)
{
    for (const CommandLineOption& option : commandLineOptions()) {
        // Compares the whole text, case included, so "--frames=5" does not find "--frames".
        if (name == option.name) return &option;
    }
    return nullptr;
}

std::string commandLineBounds(const CommandLineOption& option)
{
    std::string text = std::string(option.name) + " takes " + option.value;
    // Bounds must never be null, as its first character is read; with empty bounds "--hero" gives
    // just "--hero takes UNIT".
    if (*option.bounds != '\0') text += std::string(", ") + option.bounds;
    return text;
}
