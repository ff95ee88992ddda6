// The Linux side of engine::Application: the frame driver, the locale environment, the desktop's URL opener.
#include "engine/platform/linux/ApplicationLinux.h"

#include "engine/foundation/Log.h"
#include "engine/platform/Application.h"
#include "engine/platform/linux/AudioSession.h"
#include "engine/platform/linux/ENDirectorCaller.h"

#include <malloc.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <utility>

// Handed to posix_spawnp so that the opener inherits this process's environment.
extern char** environ;

namespace engine {

namespace {

// 32 MiB is glibc's documented upper limit for this threshold on 64-bit systems. Requests below it
// are served from the heap instead of getting a mapping of their own.
constexpr int kMmapThreshold = 32 * 1024 * 1024;
// Free memory at the top of the heap goes back to the system only once it exceeds 256 MiB.
constexpr int kTrimThreshold = 256 * 1024 * 1024;

ApplicationLinux::DeviceIdiom s_deviceIdiom = ApplicationLinux::DeviceIdiom::PAD;
// Empty means that the real spawner, spawnDetached, is used.
ApplicationLinux::Spawner s_spawner;

// The components of a locale name such as "zh_TW.UTF-8", "zh_Hant_HK" or "pt-BR".
struct Locale {
    // All three parts are stored in lower case; an empty one was absent from the name.
    std::string language;
    std::string script;
    std::string region;
};

std::string lower(std::string text)
{
    // The cast matters: tolower is undefined for negative char values, which bytes above 0x7F can
    // be.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool isAlpha(const std::string& text)
{
    for (char c : text) {
        if (!std::isalpha(static_cast<unsigned char>(c))) return false;
    }
    // Empty text is not alphabetic, which makes parseLocale reject a name without a language.
    return !text.empty();
}

// The first non-empty entry of LANGUAGE (a colon-separated priority list), else LC_ALL, else LANG.
std::string firstPreferredLocale()
{
    for (const char* name : {"LANGUAGE", "LC_ALL", "LANG"}) {
        const char* value = std::getenv(name);
        if (value == nullptr) continue;
        const std::string list(value);
        size_t start = 0;
        while (start <= list.size()) {
            const size_t end = std::min(list.find(':', start), list.size());
            // Empty entries are skipped: ":de:en" gives "de". A variable that is set but holds no
            // entry falls through to the next one.
            if (end > start) return list.substr(start, end - start);
            start = end + 1;
        }
    }
    return {};
}

// "C" and "POSIX" name no language; codeset and modifier are dropped.
Locale parseLocale(const std::string& name)
{
    Locale locale;
    // Cutting first makes "C.UTF-8" compare equal to "C". Without a dot or at sign, find_first_of
    // gives npos and the whole name is kept.
    const std::string base = name.substr(0, name.find_first_of(".@"));
    if (base == "C" || base == "POSIX") return locale;
    size_t start = 0;
    bool first = true;
    while (start <= base.size()) {
        const size_t end = std::min(base.find_first_of("_-", start), base.size());
        const std::string part = base.substr(start, end - start);
        // Parts are told apart by position and length. "zh_Hant_HK" gives language "zh", then
        // "hant" as script because it has four letters, then region "hk". The first part that is
        // neither language nor script becomes the region and later ones are ignored.
        if (first) {
            if (!isAlpha(part)) return {};
            locale.language = lower(part);
            first = false;
        } else if (part.size() == 4 && isAlpha(part)) {
            locale.script = lower(part);
        } else if (!part.empty() && locale.region.empty()) {
            locale.region = lower(part);
        }
        start = end + 1;
    }
    return locale;
}

// An explicit script decides; without one, the regions that write Chinese in traditional script do.
bool isTraditionalChinese(const Locale& locale)
{
    // "zh_Hans_HK" is therefore simplified despite its region, "zh_TW" is traditional, and plain
    // "zh" falls to simplified.
    if (!locale.script.empty()) return locale.script == "hant";
    return locale.region == "tw" || locale.region == "hk" || locale.region == "mo";
}

std::string schemeOf(const std::string& url)
{
    // A scheme starts with a letter and goes on with letters, digits, plus, minus or dot up to the
    // first colon. Lowering it lets openURL match "HTTP:" too, while "a/b:c" gives no scheme
    // because of the slash.
    const size_t colon = url.find(':');
    if (colon == std::string::npos || colon == 0) return {};
    if (!std::isalpha(static_cast<unsigned char>(url[0]))) return {};
    for (size_t i = 1; i < colon; ++i) {
        const unsigned char c = static_cast<unsigned char>(url[i]);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return {};
    }
    return lower(url.substr(0, colon));
}

// No spaces or control characters; web addresses need a host after "//".
bool isWellFormed(const std::string& url, const std::string& scheme)
{
    for (char c : url) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u == 0x7F) return false;
    }
    if (scheme == "mailto") return true;
    const std::string rest = url.substr(scheme.size() + 1);
    return rest.size() > 2 && rest.compare(0, 2, "//") == 0 && std::strchr("/?#", rest[2]) == nullptr;
}

bool spawnDetached(const std::vector<std::string>& args)
{
    if (args.empty()) return false;
    std::vector<char*> argv;
    // The pointers borrow from args, which outlives the spawn call; argv must end with a null
    // pointer.
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    // Looks the program up in PATH and returns the error number itself, so strerror is given that
    // value rather than errno.
    const int error = posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ);
    if (error != 0) {
        log("Application: could not start %s: %s", argv[0], std::strerror(error));
        return false;
    }
    // The opener is reaped in the background so it leaves no zombie.
    std::thread([pid] {
        int status = 0;
        waitpid(pid, &status, 0);
    }).detach();
    // True means that the program started, not that it managed to open anything.
    return true;
}

} // namespace

// ---- layer settings

void ApplicationLinux::setDeviceIdiom(DeviceIdiom idiom)
{
    s_deviceIdiom = idiom;
}

ApplicationLinux::DeviceIdiom ApplicationLinux::getDeviceIdiom()
{
    return s_deviceIdiom;
}

void ApplicationLinux::setSpawner(Spawner spawner)
{
    s_spawner = std::move(spawner);
}

bool ApplicationLinux::spawn(const std::vector<std::string>& args)
{
    return s_spawner ? s_spawner(args) : spawnDetached(args);
}

void ApplicationLinux::applicationDidHide()
{
    experimental::AudioSession::postWillResignActive();
    // The application may be absent; the audio session is told either way.
    if (Application* application = Application::getInstance()) application->applicationDidEnterBackground();
}

void ApplicationLinux::applicationDidShow()
{
    if (Application* application = Application::getInstance()) application->applicationWillEnterForeground();
    experimental::AudioSession::postDidBecomeActive();
}

void ApplicationLinux::applicationWillTerminate()
{
    experimental::AudioSession::postWillTerminate();
}

void ApplicationLinux::applyMallocThresholds()
{
    // mallopt returns 0 on failure. That costs only speed, so it is logged and start-up goes on.
    if (mallopt(M_MMAP_THRESHOLD, kMmapThreshold) == 0) log("Application: the mmap threshold was not set");
    if (mallopt(M_TRIM_THRESHOLD, kTrimThreshold) == 0) log("Application: the trim threshold was not set");
}

// ---- application

Application::Application()
{
    // The newest application becomes the shared instance.
    s_instance = this;
    ApplicationLinux::applyMallocThresholds();
}

Application::~Application()
{
    // An older application destroyed later must not clear a newer one's registration.
    if (s_instance == this) s_instance = nullptr;
}

int Application::run()
{
    // A refused launch also returns 0, without entering the loop or announcing termination.
    if (!applicationDidFinishLaunching()) return 0;
    ENDirectorCaller* caller = ENDirectorCaller::sharedDirectorCaller();
    caller->startMainLoop();
    caller->runLoop();
    // Reached once runLoop returns, so the audio session hears of termination after the last
    // frame.
    ApplicationLinux::applicationWillTerminate();
    return 0;
}

void Application::setAnimationInterval(float interval)
{
    ENDirectorCaller::sharedDirectorCaller()->setAnimationInterval(static_cast<double>(interval));
}

LanguageType Application::getCurrentLanguage()
{
    const Locale locale = parseLocale(firstPreferredLocale());
    // Traditional and simplified Chinese share the code "zh", so script and region must settle it
    // before the lookup by two-letter code.
    if (locale.language == "zh") {
        return isTraditionalChinese(locale) ? LanguageType::CHINESE_TRADITIONAL : LanguageType::CHINESE_SIMPLIFIED;
    }
    return utils::getLanguageTypeByISO2(locale.language.c_str());
}

const char* Application::getCurrentLanguageCode()
{
    // One static buffer serves all calls: the next call overwrites the text, so a caller that
    // keeps it must copy it. "de_DE.UTF-8" gives "de"; a "C" locale gives an empty string.
    static char code[3];
    const std::string language = parseLocale(firstPreferredLocale()).language;
    const size_t length = std::min<size_t>(language.size(), 2);
    language.copy(code, length);
    code[length] = '\0';
    code[2] = '\0';
    return code;
}

Application::Platform Application::getTargetPlatform()
{
    return ApplicationLinux::getDeviceIdiom() == ApplicationLinux::DeviceIdiom::PAD ? Platform::PAD : Platform::PHONE;
}

std::string Application::getVersion()
{
    return BQ_APP_VERSION;
}

// Only web and mail links reach the desktop's opener, as one argument and never through a shell.
bool Application::openURL(const std::string& url)
{
    const std::string scheme = schemeOf(url);
    if (scheme != "http" && scheme != "https" && scheme != "mailto") {
        log("Application: refused to open a URL with scheme \"%s\": only http, https and mailto are opened",
            scheme.c_str());
        return false;
    }
    // Runs after the scheme check, as it relies on the URL starting with that scheme and a colon.
    // The refusal logs the scheme but not the address.
    if (!isWellFormed(url, scheme)) {
        log("Application: refused to open a malformed %s URL", scheme.c_str());
        return false;
    }
    // The argument begins with an accepted scheme, so xdg-open cannot mistake it for an option.
    return ApplicationLinux::spawn({"xdg-open", url});
}

} // namespace engine
