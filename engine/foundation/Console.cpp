/*
 * Keeps the console's table of named commands, runs text lines against it, and does the socket
 * reading and writing around them. A line goes from parseCommand, which splits off the name, to
 * runCommand, which calls a matching sub-command's callback or else the command's own. Answers
 * pass through printToConsole and sendToConsole to send. The tables hold raw pointers to heap
 * records that they own, so records are copied deep on the way in and deleted on replacement and
 * destruction. A sub-command can be added only once its command is in the table.
 */
#include "engine/foundation/Console.h"

#include "engine/foundation/Log.h"

#include <sys/socket.h>
#include <sys/types.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>
#include <sstream>

namespace engine {

namespace {

const char kPrompt[] = "> ";
constexpr size_t kPromptLength = 2;
constexpr size_t kSendPiece = 512;
// Includes the terminating zero, so one printToConsole call sends at most 16385 characters and
// cuts the rest.
constexpr size_t kPrintBufferSize = 16386;

} // namespace

// ---- Command

Console::Command::Command(const std::string& name_, const std::string& help_) : name(name_), help(help_) {}

Console::Command::Command(const std::string& name_, const std::string& help_, const Callback& callback_)
    : name(name_), help(help_), callback(callback_)
{
}

Console::Command::Command(const Command& other) : name(other.name), help(other.help), callback(other.callback)
{
    copySubCommandsFrom(other);
}

Console::Command& Console::Command::operator=(const Command& other)
{
    // Without this test, self-assignment would delete the very sub-commands that are about to be
    // copied.
    if (this == &other) return *this;
    deleteSubCommands();
    name = other.name;
    help = other.help;
    callback = other.callback;
    copySubCommandsFrom(other);
    return *this;
}

Console::Command::~Command() { deleteSubCommands(); }

void Console::Command::addSubCommand(const Command& subCommand)
{
    auto found = subCommands.find(subCommand.name);
    if (found != subCommands.end()) {
        delete found->second;
        subCommands.erase(found);
    }
    auto* copy = new (std::nothrow) Command(subCommand);
    // A failed allocation stores nothing, so lookups can use a found pointer without testing it
    // for null.
    if (copy != nullptr) subCommands[subCommand.name] = copy;
}

void Console::Command::copySubCommandsFrom(const Command& other)
{
    for (const auto& entry : other.subCommands) {
        auto* copy = new (std::nothrow) Command(*entry.second);
        if (copy != nullptr) subCommands[entry.first] = copy;
    }
}

void Console::Command::deleteSubCommands()
{
    for (auto& entry : subCommands) delete entry.second;
    subCommands.clear();
}

// ---- Console

Console::Console()
{
    // An fd_set has no defined content until it is cleared, and commandExit modifies this one.
    FD_ZERO(&_read);
    createCommands();
}

Console::~Console()
{
    if (_running) {
        _endThread = true;
        if (_thread.joinable()) _thread.join();
    }
    for (auto& entry : _commands) delete entry.second;
    _commands.clear();
}

void Console::addCommand(const Command& command)
{
    // The copy is made before the old record is touched, so a failed allocation leaves the
    // existing command in place.
    auto* copy = new (std::nothrow) Command(command);
    if (copy == nullptr) return;
    auto found = _commands.find(command.name);
    if (found != _commands.end()) {
        delete found->second;
        _commands.erase(found);
    }
    _commands[command.name] = copy;
}

void Console::addSubCommand(const std::string& commandName, const Command& subCommand)
{
    auto found = _commands.find(commandName);
    if (found != _commands.end()) found->second->addSubCommand(subCommand);
}

const Console::Command* Console::getCommand(const std::string& name) const
{
    auto found = _commands.find(name);
    return found == _commands.end() ? nullptr : found->second;
}

bool Console::runCommand(int fd, const std::string& name, const std::string& args)
{
    const Command* command = getCommand(name);
    if (command == nullptr) {
        printToConsole(fd, "unknown command: %s\n", name.c_str());
        return false;
    }
    // The sub-command named by the argument's first word receives the whole argument text.
    const std::string firstWord = args.substr(0, args.find(' '));
    // For "touch tap 10 20" the first word is "tap", and its callback gets "tap 10 20", its own
    // name included. A match without a callback still counts as handled.
    auto sub = command->subCommands.find(firstWord);
    if (sub != command->subCommands.end()) {
        if (sub->second->callback) sub->second->callback(fd, args);
        return true;
    }
    if (command->callback) command->callback(fd, args);
    return true;
}

bool Console::parseCommand(int fd, const std::string& line)
{
    std::string text = line;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    const size_t blank = text.find(' ');
    if (blank == std::string::npos) return runCommand(fd, text, "");
    return runCommand(fd, text.substr(0, blank), text.substr(blank + 1));
}

void Console::log(const char* text)
{
    if (!_sendDebugStrings || text == nullptr) return;
    std::lock_guard<std::mutex> lock(_debugStringsMutex);
    _debugStrings.emplace_back(text);
}

std::vector<std::string> Console::getDebugStrings() const
{
    // The lock is held until the returned copy is complete, so a log call on another thread cannot
    // change the list meanwhile.
    std::lock_guard<std::mutex> lock(_debugStringsMutex);
    return _debugStrings;
}

// ---- output

const char* Console::prompt() { return kPrompt; }

void Console::sendPrompt(int fd)
{
    // A connection that has gone away must not end the process with SIGPIPE.
    (void)send(fd, kPrompt, kPromptLength, MSG_NOSIGNAL);
}

ssize_t Console::sendToConsole(int fd, const void* buffer, size_t length, int flags)
{
    if (length == kPromptLength && std::memcmp(buffer, kPrompt, kPromptLength) == 0) {
        std::fputs("bad parameter error: a buffer is the prompt string.\n", stderr);
        return 0;
    }
    if (length == 0) return 0;
    const char* bytes = static_cast<const char*>(buffer);
    ssize_t total = 0;
    // Sends in pieces of at most 512 bytes: 1300 bytes go out as 512, 512 and 276.
    for (size_t offset = 0; offset < length; offset += kSendPiece) {
        const size_t piece = std::min(kSendPiece, length - offset);
        // A piece is finished when send takes only part of it; an error moves on to the next piece.
        size_t sent = 0;
        while (sent < piece) {
            const ssize_t n = send(fd, bytes + offset + sent, piece - sent, flags | MSG_NOSIGNAL);
            total += n;
            if (n <= 0) break;
            sent += static_cast<size_t>(n);
        }
    }
    return total;
}

ssize_t Console::printToConsole(int fd, const char* format, ...)
{
    char buffer[kPrintBufferSize];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    if (n < 0) return 0;
    // On truncation vsnprintf returns the length the full text would have had, so the stored text
    // is measured instead.
    return sendToConsole(fd, buffer, std::strlen(buffer), 0);
}

// ---- input

ssize_t Console::readBytes(int fd, char* buffer, size_t maxLength, bool* more)
{
    *more = false;
    // Receiving one byte at a time leaves everything after the newline on the connection. The
    // newline is consumed but not stored, and no terminating zero is written. With maxLength 4,
    // "abcdef\n" gives 4 with *more set, then 2 on the next call.
    size_t stored = 0;
    while (stored < maxLength) {
        char c = 0;
        const ssize_t n = recv(fd, &c, 1, 0);
        if (n == 1) {
            buffer[stored] = c;
            if (c == '\n') return static_cast<ssize_t>(stored);
            ++stored;
        } else if (n == 0) {
            return 0;
        } else if (errno != EINTR) {
            return -1;
        }
        // An interrupted receive is tried again, so a full buffer never holds an unwritten byte.
    }
    *more = true;
    return static_cast<ssize_t>(maxLength);
}

// Empty pieces between delimiters are kept, but a trailing delimiter adds none: "a,,b," gives "a",
// "" and "b". Empty text gives no pieces.
std::vector<std::string> Console::splitString(const std::string& text, char delimiter)
{
    std::vector<std::string> pieces;
    std::istringstream stream(text);
    std::string piece;
    while (std::getline(stream, piece, delimiter)) pieces.push_back(piece);
    return pieces;
}

bool Console::isFloat(const std::string& text)
{
    std::istringstream stream(text);
    float value = 0.0f;
    // With noskipws a leading blank fails, and the eof test refuses leftovers: "1.5" passes, while
    // " 1.5" and "1.5x" do not.
    stream >> std::noskipws >> value;
    return !stream.fail() && stream.eof();
}

} // namespace engine
