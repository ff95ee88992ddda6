#include "game/progress/UserAgeConsent.h"

#include "engine/foundation/FileUtils.h"
#include "engine/foundation/Log.h"
#include "engine/platform/network/HttpClient.h"
#include "engine/platform/network/HttpRequest.h"
#include "engine/platform/network/HttpResponse.h"
#include "game/app/BQClock.h"
#include "game/app/BQJson.h"
#include "game/app/BQUtils.h"

#include <cstddef>
#include <cstdlib>
#include <ctime>
#include <string>

using engine::Value;
using engine::ValueMap;
using engine::network::HttpClient;
using engine::network::HttpRequest;
using engine::network::HttpResponse;

namespace {

UserAgeConsent* s_instance = nullptr;

constexpr const char* kMetadata = "bridge_metadata.plist";
constexpr int kMinAge = 1;
constexpr int kMaxAge = 99;
// The answer is a few bytes of JSON; anything far larger is no answer of the service.
constexpr std::size_t kMaxAnswerBytes = 16 * 1024;
// A refused body is recorded by its start only: it may be as large as the answer may be.
constexpr std::size_t kRecordedBodyBytes = 200;

std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// The environment's value when set, else the metadata's.
std::string setting(const char* variable, const ValueMap& metadata, const char* key)
{
    const std::string value = environment(variable);
    return !value.empty() ? value : BQUtils::getValue(metadata, key).asString();
}

} // namespace

UserAgeConsent* UserAgeConsent::getInstance()
{
    if (s_instance == nullptr) s_instance = new UserAgeConsent();
    return s_instance;
}

void UserAgeConsent::destroyInstance()
{
    if (s_instance != nullptr) *s_instance->_alive = false;
    delete s_instance;
    s_instance = nullptr;
}

void UserAgeConsent::setUserBirth(int month, int year)
{
    _userMonth = month;
    _userYear = year;
}

bool UserAgeConsent::isUnderConsentAge() const
{
    const std::time_t now = static_cast<std::time_t>(BQClock::getInstance()->getWallMillis() / 1000);
    std::tm local{};
    localtime_r(&now, &local);
    const long long year = 1900LL + local.tm_year;
    // The month index counts from 0 while the stored month is the alert's: the Part's comparison as it stands.
    const long long age = year - _userYear - (local.tm_mon < _userMonth ? 1 : 0);
    const int consentAge = _serverConsentAge != -1 ? _serverConsentAge : _defaultConsentAge;
    return age <= consentAge;
}

void UserAgeConsent::requestConsentAge()
{
    const ValueMap metadata = engine::FileUtils::getInstance()->getValueMapFromFile(kMetadata);
    std::string address = setting("BQ7_CONSENT_URL", metadata, "consent_url");
    if (address.empty()) {
        engine::log("UserAgeConsent: no consent service configured; the default consent age %d applies",
                    _defaultConsentAge);
        return;
    }
    while (!address.empty() && address.back() == '/') address.pop_back();
    const std::string key = setting("BQ7_CONSENT_KEY", metadata, "consent_key");
    const Value& ios = BQUtils::getValue(metadata, "ios");
    const std::string bundleId =
        ios.getType() == Value::Type::MAP ? BQUtils::getValue(ios.asValueMap(), "bundle_id").asString() : "";

    auto* request = new HttpRequest();
    request->setRequestType(HttpRequest::Type::GET);
    request->setUrl(address + kPath);
    request->setMaxResponseSize(kMaxAnswerBytes);
    // The device is never identified; the key is never logged.
    request->setHeaders({"Accept: application/json", "x-functions-key: " + key, "sw-bundleId: " + bundleId,
                         "sw-deviceId: none"});
    const std::weak_ptr<bool> alive = _alive;
    request->setResponseCallback([this, alive](HttpClient* client, HttpResponse* response) {
        if (alive.expired()) return;
        onConsentAgeResponse(client, response);
    });
    HttpClient::getInstance()->send(request);
    request->release();
    engine::log("UserAgeConsent: consent age requested from %s%s", address.c_str(), kPath);
}

bool UserAgeConsent::isResponseSucceeded(HttpResponse* response) const
{
    if (response == nullptr) return false;
    engine::log("response code: %ld", response->getResponseCode());
    if (!response->isSucceed()) {
        engine::log("response failed");
        engine::log("error buffer: %s", response->getErrorBuffer());
        return false;
    }
    return true;
}

void UserAgeConsent::reject(const char* reason, const std::string& body) const
{
    std::string shown = body.substr(0, kRecordedBodyBytes);
    if (body.size() > kRecordedBodyBytes) shown += "... (" + std::to_string(body.size()) + " bytes)";
    BQUtils::recordError(std::string("Error: ") + reason + " str = " + shown, kRejectedAnswerCode);
}

void UserAgeConsent::onConsentAgeResponse(HttpClient* /*client*/, HttpResponse* response)
{
    if (!isResponseSucceeded(response)) return;
    // An error page is no answer, whatever its body says.
    const long code = response->getResponseCode();
    if (code < 200 || code > 299) {
        engine::log("UserAgeConsent: answer with status %ld ignored", code);
        return;
    }
    const std::vector<char>& data = *response->getResponseData();
    const std::string body(data.begin(), data.end());
    // Read without recursion and to a bounded depth: the answer comes from outside.
    Value document;
    if (BQJson::parse(body, document) != BQJson::Reading::Read) return reject("HasParseError", body);
    if (document.getType() != Value::Type::MAP) return reject("!isObject", body);
    const ValueMap& members = document.asValueMap();
    const auto age = members.find("age");
    if (age == members.end()) return;
    // Integers that fit 32 bits are the only ones read as INTEGER.
    if (age->second.getType() != Value::Type::INTEGER) return reject("!isInt", body);
    // An age outside this would make everybody, or nobody, a minor.
    const int answered = age->second.asInt();
    if (answered < kMinAge || answered > kMaxAge) return reject("age out of range", body);
    _serverConsentAge = answered;
    engine::log("UserAgeConsent: consent age %d", answered);
}

ValueMap UserAgeConsent::getSaveData() const
{
    return ValueMap{{"user_month", Value(_userMonth)}, {"user_year", Value(_userYear)}};
}

void UserAgeConsent::loadSaveData(const ValueMap& save)
{
    const Value& month = BQUtils::getValue(save, "user_month");
    if (month.getType() != Value::Type::NONE) _userMonth = month.asInt();
    const Value& year = BQUtils::getValue(save, "user_year");
    if (year.getType() != Value::Type::NONE) _userYear = year.asInt();
}
