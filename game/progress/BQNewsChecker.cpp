/*
 * Asks a news service whether there is something new and reads the answer from its response
 * headers alone. A check builds an address from the configured base, the device and the game's
 * language, sends one GET request and returns; the callback does the rest. It compares the
 * answered time and refresh id with those kept in UserDefault, raises the instance's flags, then
 * stores the new values for the next check. Without a base address no request is made.
 */
#include "game/progress/BQNewsChecker.h"

#include "engine/foundation/FileUtils.h"
#include "engine/foundation/Log.h"
#include "engine/foundation/UserDefault.h"
#include "engine/platform/Application.h"
#include "engine/platform/network/HttpClient.h"
#include "engine/platform/network/HttpRequest.h"
#include "engine/platform/network/HttpResponse.h"
#include "game/app/BQClock.h"
#include "game/app/BQUtils.h"
#include "game/progress/BQGameSave.h"
#include "game/progress/BQPlatformBridge.h"

#include <cstddef>
#include <cstdlib>
#include <ctime>
#include <sstream>

using engine::Value;
using engine::ValueMap;
using engine::network::HttpClient;
using engine::network::HttpRequest;
using engine::network::HttpResponse;

namespace {

BQNewsChecker* s_instance = nullptr;

constexpr const char* kMetadata = "bridge_metadata.plist";
constexpr const char* kLastModified = "lastModifiedDateTimestamp";
constexpr const char* kLastRefreshId = "newsLastRefreshId";
// Raised here by each answer that asks to be forced, not by a launch of the game.
constexpr const char* kSessionsCount = "sessionsCount";
constexpr int kForcedAfterSessions = 3;
// Only the answer's headers are read; its page is for the news view.
constexpr std::size_t kMaxAnswerBytes = 64 * 1024;

// The table follows the index order of BQGameSave::getLanguage, so a language added there needs
// its entry at the same position here; an index outside the table falls back to English.
const char* culture(int language)
{
    static const char* const kCultures[] = {"en", "es", "de", "fr", "it", "pt-br", "ru", "ko", "ja", "zh-HK", "zh-Hans"};
    if (language < 0 || language >= static_cast<int>(sizeof(kCultures) / sizeof(kCultures[0]))) return "en";
    return kCultures[language];
}

// Text of nothing but blanks gives an empty string. Header lines are split at the newline, so this
// also removes the carriage return left at their end.
std::string trim(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return "";
    const size_t last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// The value of a line "name: value", when the line starts with that name and its colon.
bool headerValue(const std::string& line, const std::string& name, std::string& value)
{
    // The comparison is case-sensitive and the colon must follow the name directly:
    // "SW_force_show: True" gives "True", while a longer name with the same beginning is refused.
    if (line.compare(0, name.size(), name) != 0 || line.size() <= name.size() || line[name.size()] != ':') {
        return false;
    }
    value = trim(line.substr(name.size() + 1));
    return true;
}

// The leading decimal number of the text, 0 without one.
long long leadingNumber(const std::string& text)
{
    return std::strtoll(text.c_str(), nullptr, 10);
}

} // namespace

BQNewsChecker* BQNewsChecker::getInstance()
{
    if (s_instance == nullptr) s_instance = new BQNewsChecker();
    return s_instance;
}

void BQNewsChecker::destroyInstance()
{
    if (s_instance != nullptr) *s_instance->_alive = false;
    delete s_instance;
    s_instance = nullptr;
}

// The first source that is not empty wins: the stored setting, then the environment variable, then
// the metadata file.
std::string BQNewsChecker::getBaseUrl() const
{
    const std::string stored = engine::UserDefault::getInstance()->getStringForKey("urlNews", "");
    if (!stored.empty()) return stored;
    const char* variable = std::getenv("BQ7_NEWS_URL");
    if (variable != nullptr && variable[0] != '\0') return variable;
    const ValueMap metadata = engine::FileUtils::getInstance()->getValueMapFromFile(kMetadata);
    return BQUtils::getValue(metadata, "news_url").asString();
}

std::string BQNewsChecker::getNewsUrl() const
{
    const std::string model = BQPlatformBridge::getInstance()->getDeviceModel();
    const ValueMap metadata = engine::FileUtils::getInstance()->getValueMapFromFile(kMetadata);
    const Value& ios = BQUtils::getValue(metadata, "ios");
    const std::string bundleId =
        ios.getType() == Value::Type::MAP ? BQUtils::getValue(ios.asValueMap(), "bundle_id").asString() : "";
    engine::Application* application = engine::Application::getInstance();
    const std::time_t now = static_cast<std::time_t>(BQClock::getInstance()->getWallMillis() / 1000);
    std::tm local{};
    localtime_r(&now, &local);
    char localTime[100] = {};
    std::strftime(localTime, sizeof(localTime), "%Y-%m-%dT%H:%M:%S%z", &local);

    std::ostringstream url;
    // The page name is appended directly to the base, so the base must bring its own trailing
    // slash. Only a model that begins with "iPad" gets the tablet page; every other one gets the
    // phone page.
    url << getBaseUrl() << (model.rfind("iPad", 0) == 0 ? "bqz-appstore-ipad" : "bqz-appstore-iphone")
        << "?sw_store=appstore&sw_platform=ios&sw_bundle=" << bundleId << "&debug=false"
        << "&now=false&sw_appversion=" << (application != nullptr ? application->getVersion() : std::string())
        << "&culture=" << culture(BQGameSave::getInstance()->getLanguage()) << "&sw_localtime=" << localTime;
    return url.str();
}

void BQNewsChecker::checkNews()
{
    if (getBaseUrl().empty()) {
        engine::log("BQNewsChecker: no news service configured; no news request");
        return;
    }
    auto* request = new HttpRequest();
    request->setRequestType(HttpRequest::Type::GET);
    request->setUrl(getNewsUrl());
    request->setMaxResponseSize(kMaxAnswerBytes);
    request->setHeaders({"X-HTTP-Method-Override"});
    // The request can outlive this object. The weak pointer expires together with the instance's
    // _alive, so a late answer returns before it touches a member.
    const std::weak_ptr<bool> alive = _alive;
    request->setResponseCallback([this, alive](HttpClient* client, HttpResponse* response) {
        if (alive.expired()) return;
        onNewsResponse(client, response);
    });
    HttpClient::getInstance()->send(request);
    request->release();
}

void BQNewsChecker::onNewsResponse(HttpClient* /*client*/, HttpResponse* response)
{
    if (response == nullptr) return;
    engine::log("response code: %ld", response->getResponseCode());
    // A failed request leaves the stored time and id as they were, so the next successful answer
    // is still compared with the last good one.
    if (!response->isSucceed()) {
        engine::log("response failed");
        engine::log("error buffer: %s", response->getErrorBuffer());
        return;
    }
    const std::vector<char>& header = *response->getResponseHeader();
    std::istringstream lines(std::string(header.begin(), header.end()));
    std::string line;
    std::string updated;
    std::string force;
    std::string refreshId;
    // A name must open its line: one that merely contains it is another header.
    while (std::getline(lines, line)) {
        if (headerValue(line, "SW_last_updated_unixtime", updated)) continue;
        if (headerValue(line, "SW_force_show", force)) continue;
        headerValue(line, "SW_refresh_id", refreshId);
    }
    engine::UserDefault* defaults = engine::UserDefault::getInstance();
    const long long responseTime = leadingNumber(updated);
    const long long storedTime = leadingNumber(defaults->getStringForKey(kLastModified, ""));
    // Must run before the stores below, which would make both sides equal. With 100 stored, an
    // answer of 150 is news; the same 150 next time is not, unless the id has changed. With no
    // stored time, 0 is the value to beat.
    if (refreshId != defaults->getStringForKey(kLastRefreshId, "") || responseTime > storedTime) _hasNewNews = true;
    // A header that is absent or empty keeps the earlier stored value.
    if (!updated.empty()) defaults->setStringForKey(kLastModified, updated);
    if (!refreshId.empty()) defaults->setStringForKey(kLastRefreshId, refreshId);
    if (force == "True") {
        // The count is tested before it is raised: starting from 0, the first three forcing
        // answers see 0, 1 and 2 and only count, and the fourth sees 3 and sets the flag. Nothing
        // here resets it, so later ones set it too.
        const int sessions = defaults->getIntegerForKey(kSessionsCount, 0);
        if (sessions >= kForcedAfterSessions) _forceShowNews = true;
        defaults->setIntegerForKey(kSessionsCount, sessions + 1);
    }
    defaults->flush();
    HttpRequest* request = response->getHttpRequest();
    // Purely diagnostic: an unexpected count is logged and changes nothing.
    if (request != nullptr && request->getReferenceCount() != 2) {
        engine::log("request ref count not 2, is %d", static_cast<int>(request->getReferenceCount()));
    }
}
