#include "shell/BQUtilsLinux.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/Log.h"
#include "engine/platform/Application.h"
#include "game/app/BQUtils.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr const char* kStorePage = "https://store.example/app/bq7";
constexpr const char* kCrashKeysFile = "crash_keys.txt";

} // namespace

BQUtilsLinux::BQUtilsLinux(bool openURLs) : _openURLs(openURLs) {}

BQUtilsLinux::~BQUtilsLinux() { closeCrashKeys(); }

void BQUtilsLinux::keep(const std::string& call)
{
    // The oldest half goes once the record holds twice what it keeps: a cost spread over many calls.
    if (_calls.size() >= 2 * kKeptCalls) _calls.erase(_calls.begin(), _calls.begin() + static_cast<long>(kKeptCalls));
    _calls.push_back(call);
}

void BQUtilsLinux::record(const std::string& call)
{
    keep(call);
    engine::log("Platform: %s", call.c_str());
}

std::string BQUtilsLinux::getDeviceModel()
{
    const char* name = std::getenv("BQ_DEVICE_NAME");
    return name != nullptr && *name != '\0' ? name : "Linux";
}

void BQUtilsLinux::recordError(const std::string& message, int code)
{
    // No application bundle holds localised "Reason." and "Suggestion" texts here: the keys stand in.
    _errors.push_back(ErrorRecord{"BQ7 error", code, message, "Reason.", "Suggestion"});
    record("error " + std::to_string(code) + " (BQ7 error): " + message);
}

void BQUtilsLinux::setCrashReportValue(const std::string& key, const std::string& value)
{
    _crashValues[key] = value;
    keep("crash value " + key + " = " + value);
    appendCrashKey(key + " = " + value);
}

void BQUtilsLinux::appendCrashKey(const std::string& line)
{
    // The file stays open, so a key costs one write instead of an open, a write and a close (a level sets
    // hundreds, the title a few before its first frame). Each key is in the system's hands when the set returns,
    // so a crash right after it still leaves the key in the file.
    const std::string path = BQUtils::getWritablePath() + kCrashKeysFile;
    if (_crashKeysFd < 0 || path != _crashKeysPath) {
        closeCrashKeys();
        const int start = _crashKeysStarted ? 0 : O_TRUNC;
        _crashKeysFd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | start, 0666);
        _crashKeysPath = path;
        _crashKeysStarted = true;
        if (_crashKeysFd < 0) return;
    }
    const std::string text = line + '\n';
    size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = ::write(_crashKeysFd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        written += static_cast<size_t>(n);
    }
}

void BQUtilsLinux::closeCrashKeys()
{
    if (_crashKeysFd >= 0) ::close(_crashKeysFd);
    _crashKeysFd = -1;
}

void BQUtilsLinux::enableCrashCollection()
{
    _crashCollection = true;
    record("crash collection on");
}

void BQUtilsLinux::requestStoreReview()
{
    record("store review requested");
}

void BQUtilsLinux::openStorePage()
{
    openURL(kStorePage);
}

void BQUtilsLinux::openURL(const std::string& url)
{
    record("open " + url);
    if (_openURLs && engine::Application::getInstance() != nullptr) engine::Application::getInstance()->openURL(url);
}

void BQUtilsLinux::quitGame()
{
    record("quit");
    _quitRequested = true;
    engine::Director::getInstance()->end();
}

void BQUtilsLinux::createServicesApp()
{
    record("services app created");
}

void BQUtilsLinux::initAnalytics()
{
    record("analytics started");
}

void BQUtilsLinux::initDynamicLinks()
{
    record("dynamic links started");
}

void BQUtilsLinux::setAnalyticsUserProperty(const std::string& name, const std::string& value)
{
    _userProperties[name] = value;
    record("user property " + name + " = " + value);
}

std::uint64_t BQUtilsLinux::getPhysicalMemory()
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0) return 0;
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
}

void BQUtilsLinux::initMessaging()
{
    record("messaging started");
}

void BQUtilsLinux::requestMessagingPermission()
{
    record("messaging permission requested");
}

std::string BQUtilsLinux::deleteInstallation()
{
    record(_deletionFails ? "installation deletion failed" : "installation deleted");
    return _deletionFails ? "The installation could not be deleted." : "";
}
