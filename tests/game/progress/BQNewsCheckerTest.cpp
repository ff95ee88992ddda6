/*
 * Runs the news checker against a loopback HTTP server and checks the address it builds, the
 * request it sends and what it makes of the reply's headers. A server helper puts its own address
 * into the environment, so it has to exist before a check begins. One check builds a new checker,
 * sends its request and waits until the reply has been handled. Between checks only the values in
 * UserDefault carry over, and several tests build on them step by step.
 */
#include "game/progress/BQNewsChecker.h"

#include "engine/foundation/FileUtils.h"
#include "engine/foundation/UserDefault.h"
#include "engine/platform/network/HttpClient.h"
#include "engine/platform/network/HttpRequest.h"
#include "engine/platform/network/HttpResponse.h"
#include "game/app/BQUtils.h"
#include "game/progress/BQGameRemoteConfig.h"
#include "game/progress/BQGameSave.h"
#include "tests/engine/platform/network/TestHttpServer.h"
#include "tests/game/support/GameTest.h"
#include "tests/support/CaptureStdout.h"
#include "tests/support/Frames.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

using bqtest::RecordedRequest;
using bqtest::TestHttpServer;
using engine::Value;
using engine::ValueMap;
using engine::network::HttpClient;
using engine::network::HttpRequest;
using engine::network::HttpResponse;

namespace {

class BQNewsCheckerTest : public bqtest::GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        // The bundle id reappears as sw_bundle in the address. The empty news_url means that a
        // test has no news address until it sets one itself.
        writeAssetPlist("bridge_metadata.plist", {{"ios", Value(ValueMap{{"bundle_id", Value("bq7.test")}})},
                                                  {"news_url", Value("")}});
        unsetenv("BQ7_NEWS_URL");
        unsetenv("BQ_DEVICE_NAME");
        const char* tz = std::getenv("TZ");
        // An unset TZ and an empty one mean different things to the C library, so the flag records
        // which it was. The text is copied because later setenv calls may invalidate the pointer
        // from getenv.
        _hadTz = tz != nullptr;
        if (_hadTz) _tz = tz;
    }

    void TearDown() override
    {
        unsetenv("BQ7_NEWS_URL");
        unsetenv("BQ_DEVICE_NAME");
        if (_hadTz) {
            setenv("TZ", _tz.c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        // The C library keeps the zone it last read, so the restored TZ has to be read again or
        // the next test could still run two hours east.
        tzset();
        HttpClient::destroyInstance();
        GameTest::TearDown();
    }

    // A new checker asks the server and its answer is handled: the client answers in sending order.
    BQNewsChecker* check(const TestHttpServer& server)
    {
        // Dropping the old checker clears the answers it held in memory, while the stored id, time
        // and count stay. Pointers returned by an earlier call are dead from here on.
        BQNewsChecker::destroyInstance();
        BQNewsChecker* checker = BQNewsChecker::getInstance();
        checker->checkNews();
        bool done = false;
        // This second request is a marker: once its callback has run, the news reply sent for
        // before it has been handled too, even if that one failed.
        auto* after = new HttpRequest();
        after->setRequestType(HttpRequest::Type::GET);
        after->setUrl(server.url("/after"));
        after->setResponseCallback([&done](HttpClient*, HttpResponse*) { done = true; });
        HttpClient::getInstance()->send(after);
        // Gives up the creator's reference; the request has to live on in the client until its
        // callback runs.
        after->release();
        // EXPECT rather than ASSERT, because ASSERT returns without a value and this method
        // returns a pointer.
        EXPECT_TRUE(bqtest::updateSchedulerUntil([&done] { return done; }));
        return checker;
    }

    // A missing key and a stored empty string both come back as "".
    static std::string stored(const char* key)
    {
        return engine::UserDefault::getInstance()->getStringForKey(key, "");
    }

    bool _hadTz = false;
    std::string _tz;
};

// Answers every news request with the headers of `headers`.
class NewsServer {
public:
    NewsServer()
        : server([this](const RecordedRequest& request) -> std::optional<std::string> {
              // rfind with position 0 is a prefix test. Other paths, such as the marker's /after,
              // get a plain 200 without the news headers.
              if (request.path.rfind("/promonews/news/", 0) != 0) return TestHttpServer::response(200, "OK", "");
              return TestHttpServer::response(200, "OK", "<html>news</html>", headers);
          })
    {
        setenv("BQ7_NEWS_URL", base().c_str(), 1);
    }

    // Ends in a slash because the store name is appended directly to it.
    std::string base() const { return server.url("/promonews/news/"); }

    // Raw header lines, each ending in \r\n. The handler reads them at every request, so a test
    // can change them between checks. Declared before the server, so they are built before it and
    // outlive it.
    std::string headers;
    TestHttpServer server;
};

TEST_F(BQNewsCheckerTest, TheAddressNamesTheStoreBundleCultureAndLocalTime)
{
    setenv("BQ7_NEWS_URL", "http://127.0.0.1:9/promonews/news/", 1);
    // Two hours east of UTC: 2023-11-14 22:13:20 UTC is past midnight there.
    setenv("TZ", "XYZ-2", 1);
    // POSIX counts zone offsets westward, so the -2 in "XYZ-2" gives +0200 in the address.
    tzset();
    struct Case {
        const char* model;
        int language;
        const char* store;
        const char* culture;
    };
    // Only a model that begins with "iPad" gets the iPad store: "xiPad" merely contains it and
    // falls to the iPhone one, as "Linux" does.
    const Case cases[] = {
        {"iPad8,1", 9, "bqz-appstore-ipad", "zh-HK"},
        {"iPhone12,1", 0, "bqz-appstore-iphone", "en"},
        {"xiPad", 10, "bqz-appstore-iphone", "zh-Hans"},
        {"Linux", 5, "bqz-appstore-iphone", "pt-br"},
        {"iPad", 1, "bqz-appstore-ipad", "es"},
    };
    for (const Case& c : cases) {
        setenv("BQ_DEVICE_NAME", c.model, 1);
        BQGameSave::getInstance()->setLanguage(c.language);
        // The same checker serves all the cases, so the model and language have to be read at each
        // call and not once at construction.
        const std::string url = BQNewsChecker::getInstance()->getNewsUrl();
        const std::string expected = std::string("http://127.0.0.1:9/promonews/news/") + c.store +
                                     "?sw_store=appstore&sw_platform=ios&sw_bundle=bq7.test&debug=false"
                                     "&now=false&sw_appversion=";
        ASSERT_EQ(url.substr(0, expected.size()), expected) << c.model;
        const std::string tail = std::string("&culture=") + c.culture + "&sw_localtime=2023-11-15T00:13:20+0200";
        // Keeps the unsigned subtraction below from wrapping on a short address. The version
        // between the two compared ends is left unchecked.
        ASSERT_GE(url.size(), tail.size());
        EXPECT_EQ(url.substr(url.size() - tail.size()), tail) << c.model;
    }
}

TEST_F(BQNewsCheckerTest, TheStoredAddressWinsOverTheConfiguredOneUnlessEmpty)
{
    setenv("BQ7_NEWS_URL", "http://configured.invalid/promonews/news/", 1);
    engine::UserDefault::getInstance()->setStringForKey("urlNews", "");
    EXPECT_EQ(BQNewsChecker::getInstance()->getNewsUrl().rfind("http://configured.invalid/promonews/news/bqz-", 0), 0u);

    // The remote value of one run is the next run's base.
    ASSERT_TRUE(BQUtils::writeValueMapToWritablePath("remote_config", {{"url_news", Value("http://remote.invalid/n/")}}));
    BQGameRemoteConfig::getInstance();
    bqtest::runMainThreadQueue();
    // The remote key url_news ends up in UserDefault as urlNews, the key cleared at the start of
    // this test.
    BQGameRemoteConfig::getInstance()->applyFetchedValues();
    // Flushing and then destroying the instance imitates the end of a run: the next getInstance
    // has to find the address on disk.
    engine::UserDefault::getInstance()->flush();
    engine::UserDefault::destroyInstance();
    EXPECT_EQ(BQNewsChecker::getInstance()->getNewsUrl().rfind("http://remote.invalid/n/bqz-appstore-iphone?", 0), 0u);

    // Without the environment the settings file's address serves.
    engine::UserDefault::getInstance()->setStringForKey("urlNews", "");
    unsetenv("BQ7_NEWS_URL");
    writeAssetPlist("bridge_metadata.plist", {{"news_url", Value("http://file.invalid/promonews/news/")}});
    engine::FileUtils::getInstance()->purgeCachedEntries();
    EXPECT_EQ(BQNewsChecker::getInstance()->getNewsUrl().rfind("http://file.invalid/promonews/news/bqz-", 0), 0u);
}

TEST_F(BQNewsCheckerTest, WithoutAnAddressNoRequestIsSentAndOneLineSaysSo)
{
    // Capturing starts before the checker exists, and the whole output is compared, so one extra
    // line from its construction would fail the test too.
    bqtest::CaptureStdout out;
    BQNewsChecker::getInstance()->checkNews();
    EXPECT_EQ(out.finish(), "BQNewsChecker: no news service configured; no news request\n");
}

TEST_F(BQNewsCheckerTest, TheRequestCarriesTheBareOverrideHeaderToTheNewsAddress)
{
    NewsServer news;
    bqtest::CaptureStdout out;
    check(news.server);
    const std::string log = out.finish();
    EXPECT_NE(log.find("response code: 200"), std::string::npos) << log;
    EXPECT_EQ(log.find("request ref count not 2"), std::string::npos) << log;
    const std::vector<RecordedRequest> seen = news.server.requests();
    // Guards seen[0], which is the news request because the marker is sent after it.
    ASSERT_GE(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "GET");
    // The recorded path includes the query, so this compares the entire address. It contains the
    // local time to the second and matches only while the clock gives the same second for both.
    EXPECT_EQ("http://127.0.0.1:" + std::to_string(news.server.port()) + seen[0].path,
              BQNewsChecker::getInstance()->getNewsUrl());
    EXPECT_EQ(seen[0].header("X-HTTP-Method-Override").value_or("absent"), "X-HTTP-Method-Override");
}

TEST_F(BQNewsCheckerTest, ANewRefreshIdOrALaterTimeMeansNewNews)
{
    NewsServer news;
    news.headers = "SW_refresh_id: 7\r\n";
    // Nothing is stored yet, so id 7 differs from none and counts as new.
    EXPECT_TRUE(check(news.server)->hasNewNews());
    EXPECT_EQ(stored("newsLastRefreshId"), "7");

    news.headers = "SW_refresh_id: 7\r\nSW_last_updated_unixtime: 1700000000\r\n";
    EXPECT_TRUE(check(news.server)->hasNewNews()) << "a time after none";
    EXPECT_EQ(stored("lastModifiedDateTimestamp"), "1700000000");
    EXPECT_FALSE(check(news.server)->hasNewNews()) << "same id and time";
    news.headers = "SW_refresh_id: 7\r\nSW_last_updated_unixtime: 1700000001\r\n";
    EXPECT_TRUE(check(news.server)->hasNewNews());
    // The id alone decides here. The earlier time still replaces 1700000001, so later times are
    // compared with 1600000000.
    news.headers = "SW_refresh_id: 8\r\nSW_last_updated_unixtime: 1600000000\r\n";
    EXPECT_TRUE(check(news.server)->hasNewNews()) << "another id, whatever the time";
    EXPECT_EQ(stored("newsLastRefreshId"), "8");
    EXPECT_EQ(stored("lastModifiedDateTimestamp"), "1600000000");
    news.headers = "";
    EXPECT_TRUE(check(news.server)->hasNewNews()) << "no id differs from the stored 8";
    EXPECT_EQ(stored("newsLastRefreshId"), "8") << "an empty id is not stored";
}

TEST_F(BQNewsCheckerTest, ForcedNewsOpensFromTheFourthTrueAnswerOn)
{
    NewsServer news;
    news.headers = "SW_force_show: true\r\n";
    // The value is case-sensitive: five answers of "true" neither open the news nor move the
    // count, though four of "True" would be enough.
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(check(news.server)->forceShowNews());
    EXPECT_EQ(engine::UserDefault::getInstance()->getIntegerForKey("sessionsCount", 0), 0);
    news.headers = "X-SW_force_show: True\r\nSW_force_show_later: True\r\n";
    EXPECT_FALSE(check(news.server)->forceShowNews()) << "only a header of that name counts";
    news.headers = "SW_force_show: True\r\n";
    // The count rises before it is judged: answers 1 to 3 stay closed, 4 opens, and 5 opens as
    // well because the count is not reset.
    for (int start = 1; start <= 5; ++start) {
        EXPECT_EQ(check(news.server)->forceShowNews(), start >= 4) << start;
        EXPECT_EQ(engine::UserDefault::getInstance()->getIntegerForKey("sessionsCount", 0), start);
    }
}

TEST_F(BQNewsCheckerTest, AShortOrForeignHeaderLineYieldsNoValue)
{
    NewsServer news;
    // Stores 3 first, so that junk taken from a similar name, or an empty id written over it,
    // would show.
    news.headers = "SW_refresh_id: 3\r\n";
    check(news.server);
    // Names inside or before other names leave the values alone; an empty value stores nothing.
    news.headers = "X-SW_refresh_id: junk-value-here\r\nSW_refresh_id:\r\nSW_last_updated_unixtime_ms: 99\r\n";
    const BQNewsChecker* checker = check(news.server);
    EXPECT_EQ(stored("newsLastRefreshId"), "3");
    EXPECT_EQ(stored("lastModifiedDateTimestamp"), "");
    EXPECT_TRUE(checker->hasNewNews()) << "an empty id differs from the stored 3";
}

TEST_F(BQNewsCheckerTest, ARefusedConnectionLogsTwoLinesAndChangesNothing)
{
    engine::UserDefault::getInstance()->setStringForKey("newsLastRefreshId", "5");
    // A count of 4 is already enough to open forced news, so the false below shows that a failed
    // reply is not judged by the count alone.
    engine::UserDefault::getInstance()->setIntegerForKey("sessionsCount", 4);
    const std::string address = "http://127.0.0.1:" + std::to_string(TestHttpServer::closedPort()) + "/promonews/news/";
    setenv("BQ7_NEWS_URL", address.c_str(), 1);
    // The news address points at a closed port, so this server only answers the marker request.
    TestHttpServer after([](const RecordedRequest&) { return TestHttpServer::response(200, "OK", ""); });
    bqtest::CaptureStdout out;
    const BQNewsChecker* checker = check(after);
    const std::string log = out.finish();
    EXPECT_NE(log.find("response failed\nerror buffer: "), std::string::npos) << log;
    // A successful reply without an id would differ from the stored 5 and count as new; a failed
    // one is not compared at all.
    EXPECT_FALSE(checker->hasNewNews());
    EXPECT_FALSE(checker->forceShowNews());
    EXPECT_EQ(stored("newsLastRefreshId"), "5");
    EXPECT_EQ(engine::UserDefault::getInstance()->getIntegerForKey("sessionsCount", 0), 4);
}

} // namespace
