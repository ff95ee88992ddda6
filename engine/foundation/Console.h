// engine::Console: the debug console. A table of named text commands that inspect and steer the running
// engine, answering on a connection descriptor handed to them, and a list that keeps copies of the log
// lines while debug forwarding is on. Nothing here opens, listens on or accepts a connection.
#pragma once

#include "engine/foundation/Ref.h"

#include <sys/select.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace engine {

class Node;

class Console : public Ref {
public:
    // One named command: help text, callback (descriptor, argument text) and owned sub-commands.
    struct Command {
        using Callback = std::function<void(int fd, const std::string& args)>;

        Command() = default;
        Command(const std::string& name, const std::string& help);
        Command(const std::string& name, const std::string& help, const Callback& callback);
        // Deep: every sub-command is copied into a new record.
        Command(const Command& other);
        Command& operator=(const Command& other);
        ~Command();

        // Replaces a sub-command of the same name with a deep copy of the given one.
        void addSubCommand(const Command& subCommand);

        std::string name;
        std::string help;
        Callback callback;
        std::unordered_map<std::string, Command*> subCommands;

    private:
        void copySubCommandsFrom(const Command& other);
        void deleteSubCommands();
    };

    Console();
    ~Console() override;
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    virtual char getCommandSeparator() const { return _commandSeparator; }
    virtual void setCommandSeparator(char separator) { _commandSeparator = separator; }

    // Stores a deep copy, replacing a command of the same name.
    void addCommand(const Command& command);
    // Adds the sub-command to the named command; nothing when there is no such command.
    void addSubCommand(const std::string& commandName, const Command& subCommand);
    // The command of that name, or null.
    const Command* getCommand(const std::string& name) const;
    const std::unordered_map<std::string, Command*>& getCommands() const { return _commands; }

    // Runs a command with its argument text: a sub-command is chosen by the argument's first word (an empty
    // argument picks the sub-command with the empty name); otherwise the command's own callback runs.
    // A name not in the table answers "unknown command: <name>\n"; false then.
    bool runCommand(int fd, const std::string& name, const std::string& args);
    // One command line (a trailing newline and carriage return dropped): the command name up to the first
    // blank, the argument text after it.
    bool parseCommand(int fd, const std::string& line);

    // Keeps a copy of the line while debug forwarding is on; any thread.
    void log(const char* text);
    bool isDebugForwarding() const { return _sendDebugStrings; }
    // A copy of the kept log lines, oldest first.
    std::vector<std::string> getDebugStrings() const;

    // Output to a connection. The prompt text is refused (it is sent by the commands with send directly).
    static ssize_t sendToConsole(int fd, const void* buffer, size_t length, int flags = 0);
    static ssize_t printToConsole(int fd, const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Sends the prompt "> ".
    static void sendPrompt(int fd);
    static const char* prompt();

    // Input helpers.
    static ssize_t readBytes(int fd, char* buffer, size_t maxLength, bool* more);
    static std::vector<std::string> splitString(const std::string& text, char delimiter);
    static bool isFloat(const std::string& text);

    // The listings behind help, fileutils and scenegraph.
    static void printHelp(int fd, const std::unordered_map<std::string, Command*>& commands, const char* title);
    static void printFileUtils(int fd);
    static void printSceneGraphBoot(int fd);
    static int printSceneGraph(int fd, Node* node, int level);

    // The id of the simulated touch of the touch commands.
    intptr_t getTouchId() const { return _touchId; }

    // The commands.
    void commandAllocator(int fd, const std::string& args);
    void commandConfig(int fd, const std::string& args);
    void commandDebugMsg(int fd, const std::string& args);
    void commandDebugMsgSubCommandOnOff(int fd, const std::string& args);
    void commandDirectorSubCommandPause(int fd, const std::string& args);
    void commandDirectorSubCommandResume(int fd, const std::string& args);
    void commandDirectorSubCommandStop(int fd, const std::string& args);
    void commandDirectorSubCommandStart(int fd, const std::string& args);
    void commandDirectorSubCommandEnd(int fd, const std::string& args);
    void commandExit(int fd, const std::string& args);
    void commandFileUtils(int fd, const std::string& args);
    void commandFileUtilsSubCommandFlush(int fd, const std::string& args);
    void commandFps(int fd, const std::string& args);
    void commandFpsSubCommandOnOff(int fd, const std::string& args);
    void commandHelp(int fd, const std::string& args);
    void commandProjection(int fd, const std::string& args);
    void commandProjectionSubCommand2d(int fd, const std::string& args);
    void commandProjectionSubCommand3d(int fd, const std::string& args);
    void commandResolution(int fd, const std::string& args);
    void commandResolutionSubCommandEmpty(int fd, const std::string& args);
    void commandSceneGraph(int fd, const std::string& args);
    void commandTextures(int fd, const std::string& args);
    void commandTexturesSubCommandFlush(int fd, const std::string& args);
    void commandTouchSubCommandTap(int fd, const std::string& args);
    void commandTouchSubCommandSwipe(int fd, const std::string& args);
    void commandUpload(int fd);
    // The next touch id, from the console's own generator.
    intptr_t nextTouchId();
    void commandVersion(int fd, const std::string& args);

private:
    void createCommands();

    char _commandSeparator = '|';
    int _listenfd = -1;
    std::vector<int> _fds;
    std::thread _thread;
    fd_set _read;
    bool _running = false;
    bool _endThread = false;
    std::unordered_map<std::string, Command*> _commands;
    bool _sendDebugStrings = false;
    mutable std::mutex _debugStringsMutex;
    std::vector<std::string> _debugStrings;
    intptr_t _touchId = 0;
    // Touch ids come from a generator of the console's own: the process-wide rand() is not reseeded.
    std::minstd_rand _touchIds{std::random_device{}()};
    // The writable folder, taken at this console's first upload; uploads go to its upload folder.
    std::string _writablePath;
};

} // namespace engine
