/*
 * Turns a script's text into a list of frame-stamped commands, or into one error message that
 * names the bad line. Loading checks the file and reads its bytes, then hands them to the parser,
 * which splits each line into words, matches the second word against a table of command forms and
 * converts the rest by that form. Parsing stops at the first bad line. The same table turns a kind
 * back into its script name and lists the names, so a new command starts with a row there.
 */
#include "shell/LevelRunnerScript.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

using Kind = LevelRunnerCommand::Kind;

struct CommandForm {
    const char* name;
    Kind kind;
    // Numbers after the name (a screenshot takes one path instead, a modifier a target and a key, a tower a
    // holder index, an action type and an action key).
    int numbers;
};

// The forms whose arguments aren't plain numbers (screenshot, modifier, tower, cast) carry a 0
// that is never compared: parseLine handles them and returns before it checks the count. Their
// real argument counts stand in those branches.
constexpr CommandForm kForms[] = {
    {"tap", Kind::Tap, 2},          {"call_wave", Kind::CallWave, 0},     {"area_damage", Kind::AreaDamage, 4},
    {"pause", Kind::Pause, 0},      {"resume", Kind::Resume, 0},          {"back", Kind::Back, 0},
    {"background", Kind::Background, 0}, {"foreground", Kind::Foreground, 0}, {"screenshot", Kind::Screenshot, 0},
    {"end", Kind::End, 0},          {"modifier", Kind::Modifier, 0},      {"report", Kind::Report, 0},
    {"tower", Kind::Tower, 0},      {"down", Kind::Down, 2},              {"move", Kind::Move, 2},
    {"up", Kind::Up, 2},            {"cancel", Kind::Cancel, 2},          {"tap_map", Kind::TapMap, 2},
    {"cast", Kind::Cast, 0},
};

// Below the largest 32-bit int (2147483647), so the narrowing cast in parseFrame keeps the value.
constexpr long long kLastFrame = 1000000000;

// Takes the whole word or nothing: "12x" fails because the conversion stops at the x, and an empty
// text because no digit was read. On failure the output keeps its old value.
bool parseFrame(const std::string& text, int& frame)
{
    char* end = nullptr;
    // strtoll sets errno on overflow but doesn't clear it on success, so a value left by an
    // earlier call would refuse a good number.
    errno = 0;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    if (end == text.c_str() || *end != '\0' || errno != 0 || value < 0 || value > kLastFrame) return false;
    frame = static_cast<int>(value);
    return true;
}

bool parseFloat(const std::string& text, float& number)
{
    char* end = nullptr;
    errno = 0;
    const float value = std::strtof(text.c_str(), &end);
    // strtof also reads "inf" and "nan" as numbers; the finite check keeps them out of the
    // coordinates.
    if (end == text.c_str() || *end != '\0' || errno != 0 || !std::isfinite(value)) return false;
    number = value;
    return true;
}

// Range and damage are whole and not negative, as the area damage takes them.
bool parseWhole(const std::string& text, float& number)
{
    // Going through parseFrame brings its upper limit of 1000000000 along. A float holds each
    // whole number exactly only up to 16777216; 16777217 comes out as 16777216.
    int value = 0;
    if (!parseFrame(text, value)) return false;
    number = static_cast<float>(value);
    return true;
}

// "hero", "figure:TYPE" with a unit type, or "enemy:N", "ally:N", "tower:N" or "soldier:N" with N a whole
// number from 1.
bool isModifierTarget(const std::string& text)
{
    if (text == "hero") return true;
    // 7 is the length of "figure:", so at least one character must follow it. Whether the type
    // exists isn't checked here.
    if (text.compare(0, 7, "figure:") == 0) return text.size() > 7;
    for (const char* kind : {"enemy:", "ally:", "tower:", "soldier:"}) {
        const std::string prefix = kind;
        if (text.compare(0, prefix.size(), prefix) != 0) continue;
        int index = 0;
        // The first matching prefix settles the answer: "enemy:0" and "enemy:" are refused here
        // without trying the other kinds.
        return parseFrame(text.substr(prefix.size()), index) && index >= 1;
    }
    return false;
}

// The line's words, up to a word starting with "#".
std::vector<std::string> wordsOf(const std::string& line)
{
    std::vector<std::string> words;
    // Words split at any whitespace, so a path with a space can't be written, and the carriage
    // return of a Windows line ending drops out. A "#" inside a word stays part of it.
    std::istringstream in(line);
    std::string word;
    while (in >> word && word[0] != '#') words.push_back(word);
    return words;
}

// One non-empty line; false with the reason.
bool parseLine(const std::vector<std::string>& words, LevelRunnerCommand& command, std::string& reason)
{
    // The caller skips lines without words, so the first word exists.
    if (!parseFrame(words[0], command.frame)) {
        reason = "\"" + words[0] + "\" is not a frame number (0 to 1000000000)";
        return false;
    }
    if (words.size() < 2) {
        reason = "a command must follow the frame";
        return false;
    }
    const CommandForm* form = nullptr;
    for (const CommandForm& candidate : kForms) {
        if (words[1] == candidate.name) form = &candidate;
    }
    if (form == nullptr) {
        reason = "unknown command \"" + words[1] + "\"";
        return false;
    }
    command.kind = form->kind;
    // Words after the frame and the name: "120 tap 300 200" gives 2. Each branch below tests this
    // count before it reads an argument, which keeps the indexing inside the list.
    const size_t given = words.size() - 2;
    if (form->kind == Kind::Screenshot) {
        if (given != 1) {
            reason = "screenshot takes one file path";
            return false;
        }
        command.path = words[2];
        return true;
    }
    if (form->kind == Kind::Modifier) {
        if (given != 2 || !isModifierTarget(words[2])) {
            reason = "modifier takes a target (enemy:N, ally:N, tower:N, soldier:N from 1, figure:TYPE or hero) and a commons key";
            return false;
        }
        command.target = words[2];
        command.path = words[3];
        return true;
    }
    if (form->kind == Kind::Tower) {
        if (given != 3 || !parseWhole(words[2], command.args[0])) {
            reason = "tower takes a holder index (a whole number of at least 0), an action type and an action key";
            return false;
        }
        command.target = words[3];
        // An action without a key (a rally move) is written as "".
        command.path = words[4] == "\"\"" ? std::string() : words[4];
        return true;
    }
    if (form->kind == Kind::Cast) {
        if (given != 3 || !parseFloat(words[3], command.args[0]) || !parseFloat(words[4], command.args[1])) {
            reason = "cast takes a power key and a level point (two numbers)";
            return false;
        }
        command.target = words[2];
        return true;
    }
    if (given != static_cast<size_t>(form->numbers)) {
        reason = std::string(form->name) + " takes " + std::to_string(form->numbers) + " numbers, not " +
                 std::to_string(given);
        return false;
    }
    for (int i = 0; i < form->numbers; ++i) {
        const std::string& word = words[static_cast<size_t>(i) + 2];
        // For area_damage, arguments 0 and 1 are the point and may be negative or fractional; 2
        // and 3 are range and damage. So "10 area_damage -5.5 20 80 100" passes, while a range of
        // 80.5 is refused.
        const bool whole = form->kind == Kind::AreaDamage && i >= 2;
        if (!(whole ? parseWhole(word, command.args[i]) : parseFloat(word, command.args[i]))) {
            reason = "\"" + word + "\" is not " + (whole ? "a whole number of at least 0" : "a number");
            return false;
        }
    }
    return true;
}

} // namespace

bool LevelRunnerScript::parse(const std::string& text, std::vector<LevelRunnerCommand>& commands, std::string& error)
{
    // After a failure the list holds the commands of the lines before the bad one, so callers must
    // go by the return value.
    commands.clear();
    std::istringstream in(text);
    std::string line;
    int number = 0;
    int previousFrame = 0;
    while (std::getline(in, line)) {
        // Blank and comment lines count too, so the number matches what a text editor shows.
        ++number;
        const std::vector<std::string> words = wordsOf(line);
        if (words.empty()) continue;
        LevelRunnerCommand command;
        command.line = number;
        std::string reason;
        // The number readers stop at a NUL byte: "1", NUL, "0" would read as frame 1. Comments may hold anything.
        const bool nul = std::any_of(words.begin(), words.end(),
                                     [](const std::string& word) { return word.find('\0') != std::string::npos; });
        if (nul) {
            error = "line " + std::to_string(number) + ": a NUL byte in a command";
            return false;
        }
        if (!parseLine(words, command, reason)) {
            error = "line " + std::to_string(number) + ": " + reason;
            return false;
        }
        // Equal frames pass and keep their script order; only a step back is refused. This leaves
        // the list sorted by frame, so it can be played front to back.
        if (command.frame < previousFrame) {
            error = "line " + std::to_string(number) + ": frame " + std::to_string(command.frame) +
                    " comes before the previous line's frame " + std::to_string(previousFrame);
            return false;
        }
        previousFrame = command.frame;
        commands.push_back(command);
    }
    return true;
}

bool LevelRunnerScript::load(const std::string& path, std::vector<LevelRunnerCommand>& commands, std::string& error)
{
    // Only a regular file, and not a large one: a folder would read as an empty script, a device without end.
    struct stat info;
    if (::stat(path.c_str(), &info) != 0) {
        error = "cannot read " + path + " (" + std::strerror(errno) + ")";
        return false;
    }
    // Tested before the file is opened, since opening a named pipe for reading could wait for a
    // writer.
    if (!S_ISREG(info.st_mode)) {
        error = path + " is not a regular file";
        return false;
    }
    if (info.st_size > kMaxBytes) {
        error = path + " is larger than " + std::to_string(kMaxBytes) + " bytes";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read " + path;
        return false;
    }
    // No further than the size seen, should the file grow meanwhile.
    std::string text(static_cast<std::size_t>(info.st_size), '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    // Cuts the text to the bytes really read. If the file shrank after the size was taken, the
    // zero bytes left at the end would otherwise reach the parser as part of the script.
    text.resize(static_cast<std::size_t>(in.gcount()));
    if (!parse(text, commands, error)) {
        // The parser's message starts with "line N: ", so the path goes in front of it.
        error = path + " " + error;
        return false;
    }
    return true;
}

const char* LevelRunnerScript::name(LevelRunnerCommand::Kind kind)
{
    for (const CommandForm& form : kForms) {
        if (form.kind == kind) return form.name;
    }
    // Reached only for a value that has no row in the table.
    return "?";
}

std::vector<std::string> LevelRunnerScript::commandNames()
{
    std::vector<std::string> names;
    for (const CommandForm& form : kForms) names.emplace_back(form.name);
    return names;
}
