// The debug console's command table and the commands themselves.
#include "engine/foundation/Console.h"

#include "engine/foundation/Base64.h"
#include "engine/foundation/Configuration.h"
#include "engine/foundation/Director.h"
#include "engine/foundation/EngineVersion.h"
#include "engine/foundation/FileUtils.h"
#include "engine/foundation/Log.h"
#include "engine/foundation/Scheduler.h"
#include "engine/foundation/StringUtils.h"
#include "engine/platform/GLView.h"
#include "engine/renderer/TextureCache.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace engine {

namespace {

// Coordinates of simulated touches beyond this are refused: a swipe posts one job per point of its
// longer distance, so outside input must not be able to ask for an unbounded number of them.
constexpr float kMaxTouchCoordinate = 65536.0f;
// Includes the terminating zero, so a name holds at most 511 characters.
constexpr size_t kUploadNameSize = 512;
// Uploads land in a folder of their own, so they can never replace the game's own files (saves, settings).
constexpr const char* kUploadFolder = "uploads/";
// Counts decoded bytes, not the base64 characters that carry them: 16777216 bytes.
constexpr int64_t kMaxUploadBytes = 16 * 1024 * 1024;
// Design resolutions past the largest texture side make no sense and are refused.
constexpr int kMaxDesignSide = 16384;

// Hands a job to the scheduler to run on the main thread. The job may run after the command has
// returned, so it must capture its values by copy and not refer to the argument text. Without a
// director or scheduler the job is dropped, and any answer it would have sent is dropped with it.
void post(std::function<void()> job)
{
    Director* director = Director::getInstance();
    if (director == nullptr || director->getScheduler() == nullptr) return;
    director->getScheduler()->performFunctionInMainThread(std::move(job));
}

bool isForbiddenNameCharacter(char c)
{
    // strchr also finds the terminating zero of the list, so '\0' needs the second test to count
    // as not forbidden; commandUpload refuses it separately. The two slashes are listed so that a
    // name stays a single path component.
    return std::strchr(":/\\?%*<>\"|\r\n\t", c) != nullptr && c != '\0';
}

// Reads one line of the connection in blocks, never past its newline (the block is peeked first), so what
// follows the line stays for the console's command loop.
class LineReader {
public:
    explicit LineReader(int fd) : _fd(fd) {}
    // The line's next byte; false at its end.
    bool next(char& c)
    {
        // Once the line has ended, further calls return false without touching the connection, so
        // skip can be called at any point.
        if (_ended) return false;
        // The connection is read only when the buffer is used up. A failed fill ends the line with
        // _newline still false, which is how an upload that was cut off is told from a complete
        // one.
        if (_pos == _size && !fill()) {
            _ended = true;
            return false;
        }
        c = _buffer[_pos++];
        // The newline is consumed but not handed out. It is the last byte in the buffer, because
        // fill takes nothing beyond it.
        if (c == '\n') {
            _ended = _newline = true;
            return false;
        }
        return true;
    }
    // Reads and drops the rest of the line.
    void skip()
    {
        char c = 0;
        while (next(c)) {
        }
    }
    // Whether a newline ended the line (rather than the end of input or an error).
    bool endedByNewline() const { return _newline; }

private:
    // Peeks at a block, looks for a newline, then really receives only up to and including it.
    // With "QUJD\nhelp\n" waiting, the newline is at index 4, so 5 bytes are taken and "help\n"
    // stays on the connection. Without a newline the whole peeked block is taken, and the next
    // call goes on from there.
    bool fill()
    {
        ssize_t peeked = 0;
        do {
            peeked = recv(_fd, _buffer, sizeof(_buffer), MSG_PEEK);
        } while (peeked < 0 && errno == EINTR);
        // Zero means that the peer has closed the connection; a negative value is an error other
        // than an interruption. Both end the line.
        if (peeked <= 0) return false;
        const void* newline = std::memchr(_buffer, '\n', static_cast<size_t>(peeked));
        const size_t take =
            newline != nullptr ? static_cast<size_t>(static_cast<const char*>(newline) - _buffer) + 1 : size_t(peeked);
        ssize_t got = 0;
        do {
            got = recv(_fd, _buffer, take, 0);
        } while (got < 0 && errno == EINTR);
        if (got <= 0) return false;
        _size = static_cast<size_t>(got);
        _pos = 0;
        return true;
    }

    int _fd;
    char _buffer[4096];
    // The bytes from _pos up to _size are received but not yet handed out; fill is called only
    // when the two are equal.
    size_t _size = 0;
    size_t _pos = 0;
    bool _ended = false;
    bool _newline = false;
};

// Sends one touch to the view. The handler is a member pointer, so begin, move and end share this
// code; the view takes arrays, so the single touch is wrapped in arrays of length 1. Without a
// view the event is dropped.
void touchEvent(void (GLView::*handler)(int, const intptr_t[], const float[], const float[]), intptr_t id, float x,
                float y)
{
    GLView* view = Director::getInstance()->getOpenGLView();
    if (view == nullptr) return;
    const intptr_t ids[1] = {id};
    const float xs[1] = {x};
    const float ys[1] = {y};
    (view->*handler)(1, ids, xs, ys);
}

bool readTouchNumbers(const std::vector<std::string>& pieces, size_t count, float* values)
{
    // The first piece is the sub-command's own name, because runCommand passes the whole argument
    // text: "tap 10 20" gives three pieces for a count of 2. A doubled blank adds an empty piece
    // and so is refused.
    if (pieces.size() != count + 1) return false;
    for (size_t i = 0; i < count; ++i) {
        if (!Console::isFloat(pieces[i + 1])) return false;
        values[i] = static_cast<float>(utils::atof(pieces[i + 1].c_str()));
        // The finite test is needed as well as the limit, since a NaN compares false with
        // everything and would pass the second test alone.
        if (!std::isfinite(values[i]) || std::fabs(values[i]) > kMaxTouchCoordinate) return false;
    }
    return true;
}

} // namespace

// Fills the table. Each command must be added before its sub-commands, because addSubCommand
// ignores a name that is not yet there. The callbacks hold a plain pointer to this console, so a
// copy of a command must not be run after the console is gone.
void Console::createCommands()
{
    using namespace std::placeholders;
    // Turns a member function into a Callback by fixing this console as its object and passing on
    // the descriptor and the argument text.
    auto bind = [this](void (Console::*handler)(int, const std::string&)) {
        return Command::Callback(std::bind(handler, this, _1, _2));
    };

    addCommand({"allocator", "Display allocator diagnostics for all allocators. Args: [-h | help | ]",
                bind(&Console::commandAllocator)});
    addCommand({"config", "Print the Configuration object. Args: [-h | help | ]", bind(&Console::commandConfig)});
    addCommand({"debugmsg",
                "Whether or not to forward the debug messages on the console. Args: [-h | help | on | off | ]",
                bind(&Console::commandDebugMsg)});
    addSubCommand("debugmsg", {"on", "enable debug logging", bind(&Console::commandDebugMsgSubCommandOnOff)});
    addSubCommand("debugmsg", {"off", "disable debug logging", bind(&Console::commandDebugMsgSubCommandOnOff)});
    // Has no callback of its own, so a line that names none of its sub-commands does nothing, yet
    // runCommand still returns true.
    addCommand({"director", "director commands, type -h or [director help] to list supported directives"});
    addSubCommand("director", {"pause",
                               "pause all scheduled timers, the draw rate will be 4 FPS to reduce CPU consumption",
                               bind(&Console::commandDirectorSubCommandPause)});
    addSubCommand("director",
                  {"resume", "resume all scheduled timers", bind(&Console::commandDirectorSubCommandResume)});
    addSubCommand("director", {"stop", "Stops the animation. Nothing will be drawn.",
                               bind(&Console::commandDirectorSubCommandStop)});
    addSubCommand("director",
                  {"start", "Restart the animation again, Call this function only if [director stop] was called earlier",
                   bind(&Console::commandDirectorSubCommandStart)});
    addSubCommand("director", {"end", "exit this app.", bind(&Console::commandDirectorSubCommandEnd)});
    addCommand({"exit", "Close connection to the console. Args: [-h | help | ]", bind(&Console::commandExit)});
    addCommand({"fileutils", "Flush or print the FileUtils info. Args: [-h | help | flush | ]",
                bind(&Console::commandFileUtils)});
    addSubCommand("fileutils",
                  {"flush", "Purges the file searching cache.", bind(&Console::commandFileUtilsSubCommandFlush)});
    addCommand({"fps", "Turn on / off the FPS. Args: [-h | help | on | off | ]", bind(&Console::commandFps)});
    addSubCommand("fps", {"on", "Display the FPS on the bottom-left corner.", bind(&Console::commandFpsSubCommandOnOff)});
    addSubCommand("fps", {"off", "Hide the FPS on the bottom-left corner.", bind(&Console::commandFpsSubCommandOnOff)});
    addCommand({"help", "Print this message. Args: [ ]", bind(&Console::commandHelp)});
    addCommand({"projection", "Change or print the current projection. Args: [-h | help | 2d | 3d | ]",
                bind(&Console::commandProjection)});
    addSubCommand("projection", {"2d", "sets a 2D projection (orthogonal projection).",
                                 bind(&Console::commandProjectionSubCommand2d)});
    addSubCommand("projection", {"3d", "sets a 3D projection with a fovy=60, znear=0.5f and zfar=1500.",
                                 bind(&Console::commandProjectionSubCommand3d)});
    addCommand({"resolution",
                "Change or print the window resolution. Args: [-h | help | width height resolution_policy | ]",
                bind(&Console::commandResolution)});
    addSubCommand("resolution", {"", "", bind(&Console::commandResolutionSubCommandEmpty)});
    addCommand({"scenegraph", "Print the scene graph", bind(&Console::commandSceneGraph)});
    addCommand({"texture", "Flush or print the TextureCache info. Args: [-h | help | flush | ] ",
                bind(&Console::commandTextures)});
    addSubCommand("texture",
                  {"flush", "Purges the dictionary of loaded textures.", bind(&Console::commandTexturesSubCommandFlush)});
    addCommand({"touch", "simulate touch event via console, type -h or [touch help] to list supported directives"});
    addSubCommand("touch", {"tap", "touch tap x y: simulate touch tap at (x,y).",
                            bind(&Console::commandTouchSubCommandTap)});
    addSubCommand("touch", {"swipe", "touch swipe x1 y1 x2 y2: simulate touch swipe from (x1,y1) to (x2,y2).",
                            bind(&Console::commandTouchSubCommandSwipe)});
    // The argument text is ignored: commandUpload reads the name and data from the connection
    // itself. The rest of the line must therefore still be unread when this command runs.
    addCommand({"upload", "upload file. Args: [filename base64_encoded_data]",
                [this](int fd, const std::string&) { commandUpload(fd); }});
    addCommand({"version", "print version string ", bind(&Console::commandVersion)});
}

// ---- listings

void Console::printHelp(int fd, const std::unordered_map<std::string, Command*>& commands, const char* title)
{
    sendToConsole(fd, title, std::strlen(title));
    // The table is an unordered_map, so the listing comes in no fixed order.
    for (const auto& entry : commands) {
        const Command* command = entry.second;
        // An empty help text keeps an entry out of the listing.
        if (command->help.empty()) continue;
        printToConsole(fd, "\t%s", command->name.c_str());
        const size_t length = command->name.length();
        // Pads with tabs so that the help texts line up at 8-column tab stops: "fps" (3
        // characters) gets 3 tabs, "allocator" (9) gets 2. From 24 characters on no padding is
        // needed, and the limit also keeps the unsigned subtraction from wrapping for very long
        // names.
        if (length <= 23) {
            for (size_t i = 0; i < 3 - length / 8; ++i) printToConsole(fd, "\t");
        }
        printToConsole(fd, "%s\n", command->help.c_str());
    }
}

void Console::printFileUtils(int fd)
{
    FileUtils* fileUtils = FileUtils::getInstance();
    if (fileUtils != nullptr) {
        printToConsole(fd, "\nSearch Paths:\n");
        for (const std::string& path : fileUtils->getSearchPaths()) printToConsole(fd, "%s\n", path.c_str());
        printToConsole(fd, "\nResolution Order:\n");
        for (const std::string& entry : fileUtils->getSearchResolutionsOrder())
            printToConsole(fd, "%s\n", entry.c_str());
        printToConsole(fd, "\nWritable Path:\n");
        printToConsole(fd, "%s\n", fileUtils->getWritablePath().c_str());
        printToConsole(fd, "\nFull Path Cache:\n");
        for (const auto& entry : fileUtils->getFullPathCache())
            printToConsole(fd, "%s -> %s\n", entry.first.c_str(), entry.second.c_str());
    }
    // Sent last and from within the posted job, so that the prompt follows the listing although
    // the command itself has already returned. It is sent even when there is no FileUtils.
    sendPrompt(fd);
}

void Console::printSceneGraphBoot(int fd)
{
    printToConsole(fd, "\n");
    Scene* scene = Director::getInstance()->getRunningScene();
    // Between scenes there may be no running scene; the answer is then a total of 0, still
    // followed by the prompt.
    const int total = scene != nullptr ? printSceneGraph(fd, scene, 0) : 0;
    printToConsole(fd, "Total Nodes: %d\n", total);
    sendPrompt(fd);
}

// Prints the node before its children, with one dash per level, and returns the number of nodes in
// the subtree including this one: a scene with two children, one of which has a child, gives 4.
// The node must not be null, and the recursion goes as deep as the tree.
int Console::printSceneGraph(int fd, Node* node, int level)
{
    for (int i = 0; i < level; ++i) printToConsole(fd, "-");
    printToConsole(fd, " %s\n", node->getDescription().c_str());
    int total = 1;
    for (Node* child : node->getChildren()) total += printSceneGraph(fd, child, level + 1);
    return total;
}

// ---- commands

void Console::commandAllocator(int fd, const std::string&)
{
    printToConsole(fd, "allocator diagnostics not available. EN_ENABLE_ALLOCATOR_DIAGNOSTICS must be set to 1 in "
                       "engineConfig.h\n");
}

void Console::commandConfig(int fd, const std::string&)
{
    post([fd]() {
        // The text goes through "%s" and not as the format itself, so percent signs in it are
        // printed as they are. Anything beyond printToConsole's buffer is cut.
        printToConsole(fd, "%s", Configuration::getInstance()->getInfo().c_str());
        sendPrompt(fd);
    });
}

void Console::commandDebugMsg(int fd, const std::string&)
{
    printToConsole(fd, "Debug message is: %s\n", _sendDebugStrings ? "on" : "off");
}

// Serves both "on" and "off", told apart by the argument text. Lines already kept by log stay in
// the list when forwarding is switched off.
void Console::commandDebugMsgSubCommandOnOff(int, const std::string& args) { _sendDebugStrings = (args == "on"); }

void Console::commandDirectorSubCommandPause(int, const std::string&)
{
    post([]() { Director::getInstance()->pause(); });
}

void Console::commandDirectorSubCommandResume(int, const std::string&) { Director::getInstance()->resume(); }

void Console::commandDirectorSubCommandStop(int, const std::string&)
{
    post([]() { Director::getInstance()->stopAnimation(); });
}

void Console::commandDirectorSubCommandStart(int, const std::string&) { Director::getInstance()->startAnimation(); }

void Console::commandDirectorSubCommandEnd(int, const std::string&) { Director::getInstance()->end(); }

void Console::commandExit(int fd, const std::string&)
{
    // FD_CLR on a number outside the set would write past its end, hence the range test.
    if (fd >= 0 && fd < FD_SETSIZE) FD_CLR(fd, &_read);
    _fds.erase(std::remove(_fds.begin(), _fds.end(), fd), _fds.end());
    // Closed last: once closed, the number can be given to a new connection, and the entries for
    // the old one must be gone by then.
    close(fd);
}

void Console::commandFileUtils(int fd, const std::string&)
{
    post([fd]() { printFileUtils(fd); });
}

void Console::commandFileUtilsSubCommandFlush(int, const std::string&)
{
    FileUtils* fileUtils = FileUtils::getInstance();
    if (fileUtils != nullptr) fileUtils->purgeCachedEntries();
}

void Console::commandFps(int fd, const std::string&)
{
    printToConsole(fd, "FPS is: %s\n", Director::getInstance()->isDisplayStats() ? "on" : "off");
}

void Console::commandFpsSubCommandOnOff(int, const std::string& args)
{
    // Worked out before posting, because the argument text may no longer exist when the job runs.
    const bool on = (args == "on");
    post([on]() { Director::getInstance()->setDisplayStats(on); });
}

void Console::commandHelp(int fd, const std::string&) { printHelp(fd, _commands, "\nAvailable commands:\n"); }

void Console::commandProjection(int fd, const std::string&)
{
    const char* name = "unknown";
    // A value outside the three known ones keeps the name "unknown".
    switch (static_cast<int>(Director::getInstance()->getProjection())) {
    case 0: name = "2d"; break;
    case 1: name = "3d"; break;
    case 2: name = "custom"; break;
    default: break;
    }
    printToConsole(fd, "Current projection: %s\n", name);
}

void Console::commandProjectionSubCommand2d(int, const std::string&)
{
    post([]() { Director::getInstance()->setProjection(Director::Projection::TWO_D); });
}

void Console::commandProjectionSubCommand3d(int, const std::string&)
{
    post([]() { Director::getInstance()->setProjection(Director::Projection::THREE_D); });
}

// Reached when the first word names no sub-command, as in "960 640 1". A refusal is written to the
// engine log and not to the connection.
void Console::commandResolution(int, const std::string& args)
{
    std::istringstream stream(args);
    int width = 0;
    int height = 0;
    int policy = 0;
    // A missing or unreadable number becomes 0. The stream stays failed after the first such
    // number, so the later ones become 0 too: "960 x 2" gives 960, 0 and 0.
    if (!(stream >> width)) width = 0;
    if (!(stream >> height)) height = 0;
    if (!(stream >> policy)) policy = 0;
    // A policy outside the known ones would be stored unchecked; it is refused here.
    if (policy < static_cast<int>(ResolutionPolicy::STRETCH) || policy > static_cast<int>(ResolutionPolicy::UNSET)) {
        engine::log("Console: resolution policy %d is not known", policy);
        return;
    }
    if (width < 0 || height < 0 || width > kMaxDesignSide || height > kMaxDesignSide) {
        engine::log("Console: resolution %d x %d is out of range (0 to %d)", width, height, kMaxDesignSide);
        return;
    }
    post([width, height, policy]() {
        // The view is looked up when the job runs, not when the command is given, so a view that
        // has gone in between is noticed.
        GLView* view = Director::getInstance()->getOpenGLView();
        if (view == nullptr) return;
        view->setDesignResolutionSize(static_cast<float>(width), static_cast<float>(height),
                                      static_cast<ResolutionPolicy>(policy));
    });
}

void Console::commandResolutionSubCommandEmpty(int fd, const std::string&)
{
    Director* director = Director::getInstance();
    const Size points = director->getWinSize();
    const Size pixels = director->getWinSizeInPixels();
    GLView* view = director->getOpenGLView();
    // Without a view the design size, the policy and the visible rectangle are reported as zeros;
    // the window sizes come from the director either way.
    const Size design = view != nullptr ? view->getDesignResolutionSize() : Size::ZERO;
    const int policy = view != nullptr ? static_cast<int>(view->getResolutionPolicy()) : 0;
    const Rect visible = view != nullptr ? view->getVisibleRect() : Rect::ZERO;
    // The casts are required: %d expects an int, and a float passed here would arrive as a double.
    // Fractions are cut off, so 1136.5 is shown as 1136.
    printToConsole(fd,
                   "Window Size:\n\t%d x %d (points)\n\t%d x %d (pixels)\n\t%d x %d (design resolution)\n"
                   "Resolution Policy: %d\nVisible Rect:\n\torigin: %d x %d\n\tsize: %d x %d\n",
                   static_cast<int>(points.width), static_cast<int>(points.height), static_cast<int>(pixels.width),
                   static_cast<int>(pixels.height), static_cast<int>(design.width), static_cast<int>(design.height),
                   policy, static_cast<int>(visible.origin.x), static_cast<int>(visible.origin.y),
                   static_cast<int>(visible.size.width), static_cast<int>(visible.size.height));
}

void Console::commandSceneGraph(int fd, const std::string&)
{
    // The tree is walked in a posted job, on the main thread, and not on the thread that handles
    // the connection.
    post([fd]() { printSceneGraphBoot(fd); });
}

void Console::commandTextures(int fd, const std::string&)
{
    post([fd]() {
        TextureCache* cache = Director::getInstance()->getTextureCache();
        printToConsole(fd, "%s", cache != nullptr ? cache->getCachedTextureInfo().c_str() : "");
        sendPrompt(fd);
    });
}

void Console::commandTexturesSubCommandFlush(int, const std::string&)
{
    post([]() {
        TextureCache* cache = Director::getInstance()->getTextureCache();
        if (cache != nullptr) cache->removeAllTextures();
    });
}

void Console::commandTouchSubCommandTap(int fd, const std::string& args)
{
    float values[2] = {};
    // The arguments are checked before a new touch id is drawn, so a refused line leaves the
    // current id unchanged.
    if (!readTouchNumbers(splitString(args, ' '), 2, values)) {
        printToConsole(fd, "touch: invalid arguments.\n");
        return;
    }
    _touchId = nextTouchId();
    const float x = values[0];
    const float y = values[1];
    // Begin and end share one job, so no other posted job can run between them.
    post([this, x, y]() {
        touchEvent(&GLView::handleTouchesBegin, _touchId, x, y);
        touchEvent(&GLView::handleTouchesEnd, _touchId, x, y);
    });
}

// Posts a begin, one move per unit of the longer distance, and an end at the exact target. It
// relies on the scheduler running jobs in the order they were posted. From (0,0) to (4,2) the
// moves are (1,0.5), (2,1) and (3,1.5), followed by the end at (4,2).
void Console::commandTouchSubCommandSwipe(int fd, const std::string& args)
{
    float values[4] = {};
    if (!readTouchNumbers(splitString(args, ' '), 4, values)) {
        printToConsole(fd, "touch: invalid arguments.\n");
        return;
    }
    const float x1 = values[0];
    const float y1 = values[1];
    const float x2 = values[2];
    const float y2 = values[3];
    _touchId = nextTouchId();

    post([this, x1, y1]() { touchEvent(&GLView::handleTouchesBegin, _touchId, x1, y1); });

    // The longer coordinate moves by 1 per step; the shorter one by its remaining distance over the remaining
    // longer distance, so it never passes its end value.
    const bool alongX = std::fabs(x1 - x2) > std::fabs(y1 - y2);
    // From here on the code works with a longer and a shorter coordinate, so one loop serves both
    // directions; they are turned back into x and y just before posting. Equal distances count as
    // along y.
    float longPos = alongX ? x1 : y1;
    const float longEnd = alongX ? x2 : y2;
    float shortPos = alongX ? y1 : x1;
    const float shortEnd = alongX ? y2 : x2;
    float remaining = std::fabs(longEnd - longPos);
    const float longStep = longEnd > longPos ? 1.0f : -1.0f;
    // Stops with at most one unit left, which the end event covers. This also keeps the divisor
    // above 1, so a swipe of zero length posts no moves and never divides by zero. With
    // coordinates limited to 65536 either way, the longer distance is at most 131072, which gives
    // at most 131071 moves.
    while (remaining > 1.0f) {
        longPos += longStep;
        shortPos += (shortEnd - shortPos) / remaining;
        remaining -= 1.0f;
        const float x = alongX ? longPos : shortPos;
        const float y = alongX ? shortPos : longPos;
        post([this, x, y]() { touchEvent(&GLView::handleTouchesMove, _touchId, x, y); });
    }

    post([this, x2, y2]() { touchEvent(&GLView::handleTouchesEnd, _touchId, x2, y2); });
}

intptr_t Console::nextTouchId()
{
    // Both bounds are included, so an id is never negative. Ids are drawn at random, so a repeat
    // is possible.
    return std::uniform_int_distribution<intptr_t>(0, RAND_MAX)(_touchIds);
}

// Reads a name up to the first blank, then base64 text up to the newline, and stores the decoded
// bytes under that name in the upload folder. "a.txt QUJD\n" stores the three bytes "ABC" in
// a.txt. The data goes to a temporary file first and takes its final name only when complete, so
// an existing file stays as it was if the upload fails.
void Console::commandUpload(int fd)
{
    LineReader line(fd);
    // Filled with zeros and never written in its last place, so the name is always terminated.
    char name[kUploadNameSize] = {};
    size_t length = 0;
    char c = 0;
    while (length < kUploadNameSize - 1 && line.next(c) && c != ' ') {
        // A leading dot would name the folder itself, its parent, or a hidden or temporary file.
        if (c == '\0' || isForbiddenNameCharacter(c) || (length == 0 && c == '.')) {
            printToConsole(fd, "upload: invalid file name!\n");
            // The rest of the line is dropped, or the command loop would read the file data as
            // commands.
            line.skip();
            return;
        }
        name[length++] = c;
    }

    if (_writablePath.empty()) _writablePath = FileUtils::getInstance()->getWritablePath();
    // The result of mkdir below is not tested: the folder normally exists already, and if it could
    // not be made, mkostemp fails and reports it. Mode 0700 opens the folder to its owner only.
    const std::string folder = _writablePath + kUploadFolder;
    ::mkdir(folder.c_str(), 0700);
    // Lies in the same folder as the final file, so that rename stays within one file system and
    // replaces the target in one step. Its leading dot keeps it apart from uploaded names, which
    // cannot begin with one.
    std::string tempPath = FileUtils::getInstance()->getSuitableFOpen(folder + ".upload-XXXXXX");
    // mkostemp writes the chosen name over the X's, so the string must be writable, and tempPath
    // is the real file name afterwards. An empty upload name skips the creation and ends in the
    // error branch below.
    const int fileFd = length == 0 ? -1 : ::mkostemp(&tempPath[0], O_CLOEXEC);
    FILE* file = fileFd >= 0 ? fdopen(fileFd, "wb") : nullptr;
    if (file == nullptr) {
        // If fdopen fails, the descriptor still belongs to this method, and the empty temporary
        // file already exists; both have to be cleaned up here.
        if (fileFd >= 0) {
            close(fileFd);
            ::unlink(tempPath.c_str());
        }
        printToConsole(fd, "can't create file!\n");
        line.skip();
        return;
    }

    // Groups of 4 base64 characters; a trailing shorter group is dropped.
    int64_t total = 0;
    bool ok = true;
    char group[4];
    size_t filled = 0;
    // ok is tested first, so no further byte is taken from the connection after a failure.
    while (ok && line.next(c)) {
        group[filled++] = c;
        if (filled < sizeof(group)) continue;
        filled = 0;
        unsigned char* decoded = nullptr;
        // Each group is decoded by itself and gives at most 3 bytes. The result buffer is released
        // in every round; it starts as null, which free accepts.
        const int decodedLength = base64Decode(reinterpret_cast<const unsigned char*>(group), sizeof(group), &decoded);
        if (decodedLength >= 1) {
            total += decodedLength;
            // The limit is tested before the write, so the file never grows past it. total keeps
            // the value that went over, which later tells a file that is too large from a failed
            // write.
            ok = total <= kMaxUploadBytes &&
                 std::fwrite(decoded, 1, static_cast<size_t>(decodedLength), file) == static_cast<size_t>(decodedLength);
        }
        std::free(decoded);
    }
    // fflush moves the stdio buffer to the system and fsync moves it to the disk. Both come before
    // the rename, so the final name does not point to data that a crash could still lose.
    ok = ok && std::fflush(file) == 0 && ::fsync(fileno(file)) == 0;
    // fclose stands on the left so that it runs even after an earlier failure; the other way
    // round, the stream and its descriptor would stay open.
    ok = std::fclose(file) == 0 && ok;
    // Only a whole upload replaces the file: one cut off by the end of the connection is dropped.
    const std::string path = FileUtils::getInstance()->getSuitableFOpen(folder + name);
    if (ok && line.endedByNewline() && std::rename(tempPath.c_str(), path.c_str()) == 0) return;
    ::unlink(tempPath.c_str());
    // The limit was passed in the middle of the line, so the remaining data has to be dropped
    // before the next command can be read.
    if (total > kMaxUploadBytes) {
        printToConsole(fd, "upload: file too large!\n");
        line.skip();
    } else if (line.endedByNewline()) {
        printToConsole(fd, "can't create file!\n");
    }
}

void Console::commandVersion(int fd, const std::string&) { printToConsole(fd, "%s\n", engineVersion()); }

} // namespace engine
