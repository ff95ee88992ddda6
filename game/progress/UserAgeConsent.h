// UserAgeConsent: whether the player counts as a minor for privacy purposes: the birth month and year the
// player enters, and the age of digital consent that the maker's consent service answers (else a default the
// remote configuration may replace). The service's address and access key are our configuration:
// $BQ7_CONSENT_URL and $BQ7_CONSENT_KEY, else "consent_url" and "consent_key" of "bridge_metadata.plist";
// without an address no request is sent.
#pragma once

#include "engine/foundation/Value.h"

#include <memory>
#include <string>

namespace engine::network {
class HttpClient;
class HttpResponse;
}

class UserAgeConsent {
public:
    static constexpr int kDefaultConsentAge = 16;
    // The code of every rejected answer recorded with the crash reporter.
    static constexpr int kRejectedAnswerCode = 10;
    static constexpr const char* kPath = "/api/v1/privacy/consent";

    static UserAgeConsent* getInstance();
    // Drops the singleton; an answer still on its way is ignored.
    static void destroyInstance();

    // The birth month as the privacy alert passes it and the four-digit year.
    void setUserBirth(int month, int year);
    int getUserMonth() const { return _userMonth; }
    int getUserYear() const { return _userYear; }
    // The player's age on the clock's local date is at most the consent age; false while no birth year is known.
    bool isUnderConsentAge() const;
    // The service's answer, -1 until a valid one arrives.
    int getServerConsentAge() const { return _serverConsentAge; }
    int getDefaultConsentAge() const { return _defaultConsentAge; }
    void setDefaultConsentAge(int age) { _defaultConsentAge = age; }

    // Sends the GET of the consent age; the answer comes on a later main-thread turn.
    void requestConsentAge();
    // The answer's steps: a failed transfer is logged, an answer that is not 2xx ignored, a rejected body
    // recorded with code 10; a valid "age" is kept.
    void onConsentAgeResponse(engine::network::HttpClient* client, engine::network::HttpResponse* response);

    // {"user_month", "user_year"}.
    engine::ValueMap getSaveData() const;
    // Each present key read as an integer; an absent one leaves its field.
    void loadSaveData(const engine::ValueMap& save);

private:
    UserAgeConsent() = default;
    bool isResponseSucceeded(engine::network::HttpResponse* response) const;
    void reject(const char* reason, const std::string& body) const;

    int _userMonth = -1;
    int _userYear = -1;
    int _serverConsentAge = -1;
    int _defaultConsentAge = kDefaultConsentAge;
    // Answers of requests sent by a dropped instance find it expired.
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};
