/*
 * Runs the age consent code against a small local HTTP server and checks which headers it sends,
 * which answers it keeps as an age, what it logs or records as a platform error, and how birth
 * data is judged and saved. Tests name the service through environment variables or a settings
 * file, send the consent request, then wait for a second, marker request to be answered. An age of
 * -1 stands for no accepted answer. The consent object, the HTTP client and the environment are
 * shared by the process, so tests reset them where leftover state would change a result.
 */
#include "game/progress/UserAgeConsent.h"

#include "engine/foundation/FileUtils.h"
#include "engine/platform/network/HttpClient.h"
#include "engine/platform/network/HttpRequest.h"
#include "engine/platform/network/HttpResponse.h"
#include "game/progress/BQGameRemoteConfig.h"
#include "game/progress/BQGameSave.h"
#include "tests/engine/platform/network/TestHttpServer.h"
#include "tests/game/support/GameTest.h"
#include "tests/support/CaptureStdout.h"
#include "tests/support/Frames.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

using bqtest::RecordedRequest;
using bqtest::TestHttpServer;
using engine::Value;
using engine::ValueMap;
using engine::network::HttpClient;
using engine::network::HttpRequest;
using engine::network::HttpResponse;

namespace {

// 56 Base64 characters, as the service's keys are.
const std::string kKey = "c2VjcmV0LWtleS1vZi10aGUtY29uc2VudC1zZXJ2aWNlLWZvci10ZXN0cw==";

// Each test starts with neither service variable set, so one that needs a service has to configure
// it first, through useService or by writing the settings file.
class UserAgeConsentTest : public bqtest::GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        // The bundle id written here is the one the header test expects back in sw-bundleId.
        writeAssetPlist("bridge_metadata.plist", {{"ios", Value(ValueMap{{"bundle_id", Value("bq7.test")}})},
                                                  {"consent_url", Value("")},
                                                  {"consent_key", Value("")}});
        // Variables inherited from the shell that starts the tests would otherwise reach the test
        // that expects no request to be sent.
        unsetenv("BQ7_CONSENT_URL");
        unsetenv("BQ7_CONSENT_KEY");
    }

    void TearDown() override
    {
        unsetenv("BQ7_CONSENT_URL");
        unsetenv("BQ7_CONSENT_KEY");
        // The client is a singleton, so it is dropped here instead of being handed on to the next
        // test.
        HttpClient::destroyInstance();
        GameTest::TearDown();
    }

    void useService(const std::string& address)
    {
        // The last argument makes setenv overwrite, which the table test needs: it starts a new
        // server, with a new address, for each case.
        setenv("BQ7_CONSENT_URL", address.c_str(), 1);
        setenv("BQ7_CONSENT_KEY", kKey.c_str(), 1);
    }

    // Sends the consent request and waits for its answer to be handled: the client answers in sending order,
    // so a second request's answer comes after it.
    void requestAndWait(const std::string& address)
    {
        UserAgeConsent::getInstance()->requestConsentAge();
        bool done = false;
        auto* after = new HttpRequest();
        after->setRequestType(HttpRequest::Type::GET);
        after->setUrl(address + "/after");
        // The callback looks at neither status nor body, so a failed marker request ends the wait
        // too; the refused connection test relies on that. It writes to a local by reference, so
        // it has to run before this function returns.
        after->setResponseCallback([&done](HttpClient*, HttpResponse*) { done = true; });
        HttpClient::getInstance()->send(after);
        // Gives up the reference that new created; the client needs its own from send on, as the
        // answer is still to come.
        after->release();
        // A fatal failure here leaves only this helper, and the calling test still goes on to its
        // own checks.
        ASSERT_TRUE(bqtest::updateSchedulerUntil([&done] { return done; }));
    }

    // Now on the fixture's clock, in local time.
    std::tm localNow() const
    {
        // The fixture's clock counts milliseconds and time_t seconds: 1781784000000 becomes
        // 1781784000.
        const std::time_t now = static_cast<std::time_t>(_wallMillis / 1000);
        std::tm local{};
        localtime_r(&now, &local);
        return local;
    }
};

TEST_F(UserAgeConsentTest, TheRequestCarriesItsFourHeadersInOrderAndAnIntegerAgeIsKept)
{
    TestHttpServer server([](const RecordedRequest&) {
        return TestHttpServer::response(200, "OK", "{\"age\": 13}", "Content-Type: application/json\r\n");
    });
    // The address ends in a slash here, yet the path expected below starts with a single one, so
    // this also covers how address and path are joined.
    useService(server.url("/"));
    // Capturing starts before the request is sent, so the key would be caught in any line printed
    // from then on.
    bqtest::CaptureStdout out;
    requestAndWait(server.url(""));
    const std::string log = out.finish();
    EXPECT_EQ(UserAgeConsent::getInstance()->getServerConsentAge(), 13);
    EXPECT_EQ(log.find(kKey), std::string::npos) << "the key stays out of the log";
    EXPECT_NE(log.find("response code: 200"), std::string::npos) << log;

    const std::vector<RecordedRequest> seen = server.requests();
    // The marker request is recorded as well, hence at least one; the consent request was sent
    // first and is seen[0].
    ASSERT_GE(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "GET");
    EXPECT_EQ(seen[0].path, "/api/v1/privacy/consent");
    std::vector<std::string> ours;
    // The HTTP library may add headers of its own, so only these four names are picked out, in the
    // order in which they arrived.
    for (const auto& [name, value] : seen[0].headers) {
        if (name == "Accept" || name == "x-functions-key" || name == "sw-bundleId" || name == "sw-deviceId") {
            ours.push_back(name + ": " + value);
        }
    }
    EXPECT_EQ(ours, (std::vector<std::string>{"Accept: application/json", "x-functions-key: " + kKey,
                                              "sw-bundleId: bq7.test", "sw-deviceId: none"}));
}

TEST_F(UserAgeConsentTest, OnlyAValidAnswerIsKeptAndARejectedBodyIsRecordedWithCode10)
{
    struct Case {
        int status;
        const char* body;
        const char* error;
        int age;
    };
    // There are three outcomes: an age kept, a silent -1, and a -1 with a recorded error. A status
    // outside the 2xx range is dropped without an error even when its body holds a valid age, as
    // with 500. A 201 or 204 has its body read like a 200. A missing age key is silent, while an
    // age of the wrong type or outside the range is recorded; 99 is still accepted and 100 is not.
    const Case cases[] = {
        {200, "{\"age\": \"13\"}", "Error: !isInt str = {\"age\": \"13\"}", -1},
        {200, "{\"age\": 13.5}", "Error: !isInt str = {\"age\": 13.5}", -1},
        {200, "[13]", "Error: !isObject str = [13]", -1},
        {200, "oops", "Error: HasParseError str = oops", -1},
        {200, "{\"age\": -5}", "Error: age out of range str = {\"age\": -5}", -1},
        {200, "{\"age\": 100}", "Error: age out of range str = {\"age\": 100}", -1},
        {200, "{\"minimum\": 13}", nullptr, -1},
        {500, "{\"age\": 13}", nullptr, -1},
        {404, "<html>missing</html>", nullptr, -1},
        {204, "", "Error: HasParseError str = ", -1},
        {201, "{\"age\": 99}", nullptr, 99},
    };
    for (const Case& c : cases) {
        // A new consent object for each case, so an expected -1 cannot hide an age left by an
        // earlier one.
        UserAgeConsent::destroyInstance();
        TestHttpServer server([&c](const RecordedRequest& request) -> std::optional<std::string> {
            // The marker request gets a plain 200, so only the consent request meets the status
            // and body of the case.
            if (request.path != UserAgeConsent::kPath) return TestHttpServer::response(200, "OK", "");
            return TestHttpServer::response(c.status, "Answer", c.body);
        });
        useService(server.url(""));
        // Recorded errors pile up over the loop, so each case is compared with the count just
        // before it.
        const size_t errorsBefore = platform().getErrors().size();
        requestAndWait(server.url(""));
        EXPECT_EQ(UserAgeConsent::getInstance()->getServerConsentAge(), c.age) << c.body;
        const auto& errors = platform().getErrors();
        if (c.error == nullptr) {
            EXPECT_EQ(errors.size(), errorsBefore) << c.status << " " << c.body;
            continue;
        }
        // Fatal, because back() below must not be called on an empty list.
        ASSERT_EQ(errors.size(), errorsBefore + 1) << c.body;
        EXPECT_EQ(errors.back().description, c.error);
        EXPECT_EQ(errors.back().code, 10);
        EXPECT_EQ(errors.back().domain, "BQ7 error");
    }
}

// The recursive parser once took a body nested 150,000 deep past the stack, at every start of the game. Read
// iteratively to a bounded depth, it is refused as not JSON, and recorded by its first 200 bytes only.
TEST_F(UserAgeConsentTest, ADeeplyNestedBodyIsRefusedAndRecordedByItsStart)
{
    const std::string deep(200000, '[');
    auto* request = new HttpRequest();
    auto* response = new HttpResponse(request);
    // The response has to hold the request from here on, since the test gives up its own
    // reference.
    request->release();
    response->setSucceed(true);
    response->setResponseCode(200);
    response->setResponseData(std::vector<char>(deep.begin(), deep.end()));
    const size_t errorsBefore = platform().getErrors().size();
    bqtest::CaptureStdout out;
    // Calling the handler directly bypasses the transfer and its 16384 byte limit, which would
    // stop these 200000 bytes before they reached the parser.
    UserAgeConsent::getInstance()->onConsentAgeResponse(nullptr, response);
    const std::string log = out.finish();
    response->release();
    EXPECT_EQ(UserAgeConsent::getInstance()->getServerConsentAge(), -1);
    const auto& errors = platform().getErrors();
    ASSERT_EQ(errors.size(), errorsBefore + 1);
    EXPECT_EQ(errors.back().description, "Error: HasParseError str = " + std::string(200, '[') + "... (200000 bytes)");
    EXPECT_EQ(errors.back().code, 10);
    EXPECT_LT(log.size(), 1000u) << "the body stays out of the log";
}

// The answer is a few bytes: a larger one (here a small compressed body that inflates to 1 MiB) ends the
// transfer at 16 KiB as a failed one, nothing of it kept or recorded.
TEST_F(UserAgeConsentTest, AnAnswerPastItsBoundFailsAsATransferAndKeepsNothing)
{
    // The age itself is valid, so if any of this body were used the result would be 13 and not -1.
    const std::string large = "{\"age\": 13, \"pad\": \"" + std::string(1024 * 1024, 'x') + "\"}";
    TestHttpServer server([&large](const RecordedRequest& request) -> std::optional<std::string> {
        if (request.path != UserAgeConsent::kPath) return TestHttpServer::response(200, "OK", "");
        // A million equal characters compress to far less than 16 KiB, so the limit can only be
        // hit by counting the inflated bytes.
        return TestHttpServer::response(200, "OK", TestHttpServer::gzipped(large), "Content-Encoding: gzip\r\n");
    });
    useService(server.url(""));
    const size_t errorsBefore = platform().getErrors().size();
    bqtest::CaptureStdout out;
    requestAndWait(server.url(""));
    const std::string log = out.finish();
    EXPECT_EQ(UserAgeConsent::getInstance()->getServerConsentAge(), -1);
    EXPECT_NE(log.find("response failed\nerror buffer: the answer is larger than 16384 bytes"), std::string::npos)
        << log.substr(0, 2000);
    // A failed transfer is only logged; unlike a rejected body it adds no platform error.
    EXPECT_EQ(platform().getErrors().size(), errorsBefore);
    EXPECT_LT(log.size(), 2000u);
}

TEST_F(UserAgeConsentTest, ARefusedConnectionLogsTwoLinesAndStoresNothing)
{
    // Nothing listens on this port, so both the consent request and the marker request fail to
    // connect.
    const std::string address = "http://127.0.0.1:" + std::to_string(TestHttpServer::closedPort());
    useService(address);
    bqtest::CaptureStdout out;
    requestAndWait(address);
    const std::string log = out.finish();
    EXPECT_EQ(UserAgeConsent::getInstance()->getServerConsentAge(), -1);
    EXPECT_NE(log.find("response code: -1"), std::string::npos) << log;
    EXPECT_NE(log.find("response failed\n"), std::string::npos) << log;
    EXPECT_NE(log.find("error buffer: "), std::string::npos) << log;
    EXPECT_TRUE(platform().getErrors().empty());
}

TEST_F(UserAgeConsentTest, WithoutAnAddressNoRequestIsSentAndOneLineSaysSo)
{
    TestHttpServer server([](const RecordedRequest&) { return TestHttpServer::response(200, "OK", "{\"age\":13}"); });
    // The key alone is no service.
    setenv("BQ7_CONSENT_KEY", kKey.c_str(), 1);
    bqtest::CaptureStdout out;
    UserAgeConsent::getInstance()->requestConsentAge();
    const std::string log = out.finish();
    EXPECT_EQ(log, "UserAgeConsent: no consent service configured; the default consent age 16 applies\n");

    // The settings file's address serves when the environment has none.
    writeAssetPlist("bridge_metadata.plist", {{"consent_url", Value(server.url(""))}, {"consent_key", Value(kKey)}});
    // Files already looked up may be remembered, so the cache is purged for the rewritten plist to
    // be found.
    engine::FileUtils::getInstance()->purgeCachedEntries();
    // With both variables unset, the key checked in the header below can only have come from the
    // file.
    unsetenv("BQ7_CONSENT_KEY");
    requestAndWait(server.url(""));
    EXPECT_EQ(UserAgeConsent::getInstance()->getServerConsentAge(), 13);
    const std::vector<RecordedRequest> seen = server.requests();
    ASSERT_GE(seen.size(), 1u);
    EXPECT_EQ(seen[0].header("x-functions-key").value_or(""), kKey);
    EXPECT_EQ(seen[0].header("sw-bundleId").value_or(""), "") << "no bundle id in that file";
}

TEST_F(UserAgeConsentTest, UnderTheConsentAgeByYearAndMonthOnTheClocksLocalDate)
{
    // The middle of a month, so that no time zone moves the local date into another month.
    _wallMillis = 1781784000000; // 2026-06-18 12:00 UTC
    // For the time set above this gives June 2026 in any time zone: tm_mon is 5, as it counts from
    // 0, and the year is 1900 + 126.
    const std::tm now = localNow();
    const int year = 1900 + now.tm_year;
    UserAgeConsent* consent = UserAgeConsent::getInstance();
    EXPECT_FALSE(consent->isUnderConsentAge()) << "no birth data";

    struct Case {
        int month;
        int yearsAgo;
        bool under;
    };
    // In June 2026 the second row is month 6 of 2009: 17 years apart, less one because 6 is above
    // 5, gives 16, which still counts as under. The third row, month 5 of 2009, loses nothing and
    // gives 17.
    const Case cases[] = {
        {now.tm_mon, 16, true},       // 16 <= 16
        {now.tm_mon + 1, 17, true},   // a month later than the month index: still 16
        {now.tm_mon, 17, false},      // not later: 17
        {now.tm_mon - 1, 17, false},
        {1, 40, false},
        {12, 1, true},
    };
    for (const Case& c : cases) {
        consent->setUserBirth(c.month, year - c.yearsAgo);
        EXPECT_EQ(consent->isUnderConsentAge(), c.under) << c.month << " " << c.yearsAgo;
    }

    // The remote default moves the line while the service has not answered.
    consent->setUserBirth(now.tm_mon, year - 15);
    writeAssetPlist("BQ7/Bridge/remote_config.plist", {{"default_user_age_consent", Value("14")}});
    // The config is created once its plist is written, and the main thread queue is run before the
    // values are applied, so work posted there by the creation is done by then.
    BQGameRemoteConfig::getInstance();
    bqtest::runMainThreadQueue();
    BQGameRemoteConfig::getInstance()->applyFetchedValues();
    // The same birth date would be under the built-in limit of 16, so this passes only if the
    // remote 14 is in use.
    EXPECT_FALSE(consent->isUnderConsentAge()) << "15 is above 14";
    consent->setUserBirth(now.tm_mon, year - 14);
    // An age equal to the limit is still under it, as with 16 above.
    EXPECT_TRUE(consent->isUnderConsentAge());
}

TEST_F(UserAgeConsentTest, BirthDataTravelsInTheSave)
{
    UserAgeConsent* consent = UserAgeConsent::getInstance();
    // Both fields read -1 until a birth date is set.
    EXPECT_TRUE(bqtest::sameMap(consent->getSaveData(), {{"user_month", Value(-1)}, {"user_year", Value(-1)}}));
    consent->setUserBirth(3, 2011);
    BQGameSave::getInstance()->setSaveRequested(true);
    BQGameSave::getInstance()->save();
    const ValueMap saved = BQGameSave::getInstance()->buildSaveMap();
    EXPECT_TRUE(bqtest::sameMap(saved.at("user_age_consent").asValueMap(),
                                {{"user_month", Value(3)}, {"user_year", Value(2011)}}));

    // The restart discards the running game's objects, so the values below must come from the
    // loaded save. The consent pointer taken above is not used after it.
    restartGame();
    BQGameSave::getInstance()->load();
    EXPECT_EQ(UserAgeConsent::getInstance()->getUserMonth(), 3);
    EXPECT_EQ(UserAgeConsent::getInstance()->getUserYear(), 2011);
    // An absent key leaves its field.
    UserAgeConsent::getInstance()->loadSaveData({{"user_year", Value(2009)}});
    EXPECT_EQ(UserAgeConsent::getInstance()->getUserMonth(), 3);
    EXPECT_EQ(UserAgeConsent::getInstance()->getUserYear(), 2009);
}

} // namespace
