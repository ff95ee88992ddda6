/*
 * Spawns the game with its stdout and stderr sent to one file, and turns what it leaves behind
 * into values the tests can compare. The background start leaves the child for its caller to reap;
 * the blocking run builds on it and waits itself, and the campaign save comes from one such run,
 * judged by its report.
 */
#include "tests/shell/RunGame.h"

#include "engine/foundation/FileUtils.h"
#include "tests/support/TempDir.h"

#include <spawn.h>
#include <sys/wait.h>

#include <fcntl.h>

extern char** environ;

namespace bqtest {

std::string readReport(const std::string& path)
{
    std::string text = TempDir::read(path);
    const size_t key = text.find("<key>load_ms</key>");
    if (key == std::string::npos) return text;
    // With no newline before the key, rfind gives npos and the +1 wraps it to 0, the start of the
    // text.
    const size_t lineStart = text.rfind('\n', key) + 1;
    // The key's line and its value's line.
    size_t end = text.find('\n', key);
    if (end != std::string::npos) end = text.find('\n', end + 1);
    text.erase(lineStart, end == std::string::npos ? std::string::npos : end + 1 - lineStart);
    return text;
}

pid_t startGame(const std::vector<std::string>& args, const std::string& outputPath)
{
    // These pointers borrow from program and args, so both must outlive the spawn call.
    std::vector<char*> argv;
    const std::string program = BQ7_EXECUTABLE;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Must follow the open: stderr then shares stdout's file offset, so neither stream overwrites
    // the other.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    const int error = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return error == 0 ? pid : -1;
}

int runGame(const std::vector<std::string>& args, const std::string& outputPath)
{
    const pid_t pid = startGame(args, outputPath);
    if (pid < 0) return -1;
    int status = 0;
    // A child killed by a signal has no exit status, so a crash gives -1 too.
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

std::string campaignWonSave(const std::string& folder)
{
    const std::string base = !folder.empty() && folder.back() == '/' ? folder : folder + "/";
    const std::string save = base + "save";
    const std::string report = base + "won.plist";
    const int status = runGame({"--headless", "--level", "2", "--seed", "7", "--script", kLevelOneDefended, "--report",
                                report, "--save-dir", save, "--tutorial-viewed"},
                               base + "won.txt");
    const engine::ValueMap won = engine::FileUtils::getInstance()->getValueMapFromFile(report);
    const auto outcome = won.find("outcome");
    const bool victory = outcome != won.end() && outcome->second.asString() == "victory";
    // Exit status 0 doesn't prove a win, so the report's outcome must say victory as well.
    return status == 0 && victory ? save : std::string();
}

} // namespace bqtest
