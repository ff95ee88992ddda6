// LevelRunnerScript: the commands of a scripted level run, read from "FRAME COMMAND ARGS" lines, refusing a
// bad line with its number.
#pragma once

#include <string>
#include <vector>

struct LevelRunnerCommand {
    enum class Kind {
        Tap, CallWave, AreaDamage, Pause, Resume, Back, Background, Foreground, Screenshot, End, Modifier, Report,
        Tower, Down, Move, Up, Cancel, TapMap, Cast
    };

    int frame = 0;
    Kind kind = Kind::End;
    // tap, down, move, up, cancel: x, y; area_damage: x, y, range, damage; tower: the holder's index; cast: x, y.
    // Design points, level points for area damage and casts.
    float args[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    // screenshot: the file; modifier: the commons key; tower: the action key ("" in the script for an empty one).
    std::string path;
    // modifier: "enemy:N" or "tower:N" (N from 1) or "hero"; tower: the action type; cast: the power's key.
    std::string target;
    // Where it stands in the script, from 1.
    int line = 0;
};

class LevelRunnerScript {
public:
    // The largest script file read: far more lines than any run plays.
    static constexpr long long kMaxBytes = 16LL * 1024 * 1024;

    // The commands of the text in order; false with error set to "line N: what is wrong" for the first bad
    // line (an unknown command, wrong arguments, a frame out of range or before the previous line's).
    static bool parse(const std::string& text, std::vector<LevelRunnerCommand>& commands, std::string& error);
    // parse of the file's text; false with error naming the file when it cannot be read, is not a regular file
    // or is larger than kMaxBytes.
    static bool load(const std::string& path, std::vector<LevelRunnerCommand>& commands, std::string& error);
    // The command's name as scripts write it.
    static const char* name(LevelRunnerCommand::Kind kind);
    // Every command name a script may use, in the order the runner knows them.
    static std::vector<std::string> commandNames();
};
