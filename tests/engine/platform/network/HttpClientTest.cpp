/*
 * Runs the HTTP client against a local test server and checks both ends: the requests as the
 * server recorded them and the answers as the callbacks saw them. A test sends a request, then
 * steps the scheduler until the callback has run, because callbacks are delivered from inside a
 * scheduler update. The callbacks copy what they need out of the response into objects the test
 * owns. The client is one shared instance, so the fixture destroys it after each test, and queued
 * requests, time-outs and cookie settings do not leak into the next one.
 */
#include "engine/platform/network/HttpClient.h"
#include "tests/support/Frames.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/FileUtils.h"
#include "engine/foundation/Scheduler.h"
#include "engine/platform/network/HttpRequest.h"
#include "engine/platform/network/HttpResponse.h"
#include "tests/engine/platform/network/TestHttpServer.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace engine;
using namespace engine::network;
using bqtest::RecordedRequest;
using bqtest::TestHttpServer;
using Clock = std::chrono::steady_clock;

namespace {

using bqtest::updateSchedulerUntil;

// A request that reports its own destruction, to prove the client lets go of it.
class TrackedRequest : public HttpRequest {
public:
    explicit TrackedRequest(bool* destroyed) : _destroyed(destroyed) {}
    ~TrackedRequest() override { *_destroyed = true; }

private:
    // Not owned. The flag has to outlive the request, whose last release may come from the client
    // well after the sender has let go.
    bool* _destroyed;
};

// What a callback saw, copied out while the response was alive.
struct Delivery {
    // A count and not a flag, so that a response delivered twice shows up as 2.
    int calls = 0;
    bool onMainThread = false;
    bool insideUpdate = false;
    bool succeed = false;
    long code = 0;
    std::string body;
    std::string header;
    std::string error;
    std::string tag;
};

// Call this on the main thread: it notes the calling thread's id here and compares it with the
// callback's thread later. The returned lambda holds the Delivery by reference, so that object
// must stay at the same address until the callback has run or the client has been destroyed.
ccHttpRequestCallback recordInto(Delivery& delivery)
{
    const std::thread::id mainThread = std::this_thread::get_id();
    return [&delivery, mainThread](HttpClient*, HttpResponse* response) {
        ++delivery.calls;
        delivery.onMainThread = std::this_thread::get_id() == mainThread;
        delivery.insideUpdate = bqtest::isInsideSchedulerUpdate();
        delivery.succeed = response->isSucceed();
        delivery.code = response->getResponseCode();
        delivery.body.assign(response->getResponseData()->begin(), response->getResponseData()->end());
        delivery.header.assign(response->getResponseHeader()->begin(), response->getResponseHeader()->end());
        delivery.error = response->getErrorBuffer();
        // Read through the response, which shows that the request can still be reached after the
        // sender has released it.
        delivery.tag = response->getHttpRequest()->getTag();
    };
}

// Builds, sends and releases a request the way the game does.
void sendRequest(HttpRequest* request, HttpRequest::Type type, const std::string& url, Delivery& delivery,
                 const std::vector<std::string>& headers = {}, const std::string& data = "", bool immediate = false)
{
    request->setRequestType(type);
    request->setUrl(url);
    request->setHeaders(headers);
    // Set for every type, even those that send no body, so that tests can check that the data is
    // left out.
    request->setRequestData(data.data(), data.size());
    request->setResponseCallback(recordInto(delivery));
    if (immediate) {
        HttpClient::getInstance()->sendImmediate(request);
    } else {
        HttpClient::getInstance()->send(request);
    }
    // Gives up the reference that came with new. From here on the client's own hold keeps the
    // request alive, so the caller must not touch the pointer again.
    request->release();
}

void sendRequest(HttpRequest::Type type, const std::string& url, Delivery& delivery,
                 const std::vector<std::string>& headers = {}, const std::string& data = "")
{
    sendRequest(new HttpRequest(), type, url, delivery, headers, data);
}

class HttpClientTest : public ::testing::Test {
protected:
    // By now the test's locals are gone, including any Delivery a callback refers to. Destroying
    // the client drops the responses not yet delivered, so a test that stopped early at a failed
    // ASSERT leaves no callback behind to write into them.
    void TearDown() override { HttpClient::destroyInstance(); }
};

TEST_F(HttpClientTest, GetDeliversCodeBodyAndHeadersOnTheMainThreadInsideAnUpdate)
{
    TestHttpServer server([](const RecordedRequest&) {
        return TestHttpServer::response(200, "OK", "{\"news\":1}", "X-Test: yes\r\n");
    });
    Delivery delivery;
    bool destroyed = false;
    auto* request = new TrackedRequest(&destroyed);
    request->setTag("news");
    // The body is handed to a GET on purpose: further down the server must have seen neither a
    // body nor a Content-Length.
    sendRequest(request, HttpRequest::Type::GET, server.url("/feed"), delivery, {}, "ignored body");

    ASSERT_TRUE(updateSchedulerUntil([&] { return delivery.calls > 0; }));
    EXPECT_EQ(delivery.calls, 1);
    EXPECT_TRUE(delivery.onMainThread);
    EXPECT_TRUE(delivery.insideUpdate);
    EXPECT_TRUE(delivery.succeed);
    EXPECT_EQ(delivery.code, 200);
    EXPECT_EQ(delivery.body, "{\"news\":1}");
    EXPECT_EQ(delivery.error, "");
    EXPECT_EQ(delivery.tag, "news");
    // The header text begins with the status line and separates its lines with a bare \n, where
    // the server sent \r\n. The last line has no line end after it, as the check on back() shows.
    EXPECT_EQ(delivery.header.rfind("HTTP/1.1 200 OK\n", 0), 0u) << delivery.header;
    EXPECT_NE(delivery.header.find("\nX-Test: yes"), std::string::npos) << delivery.header;
    EXPECT_NE(delivery.header.back(), '\n');
    // Released by the caller at once, alive for the callback, freed after it.
    EXPECT_TRUE(destroyed);

    const std::vector<RecordedRequest> seen = server.requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "GET");
    EXPECT_EQ(seen[0].path, "/feed");
    EXPECT_EQ(seen[0].body, "");
    EXPECT_FALSE(seen[0].header("Content-Length"));
}

// Servers compress when asked, and some without asking: the callback must get the bytes decoded.
TEST_F(HttpClientTest, CompressedAnswersReachTheCallbackDecoded)
{
    // The long run of one letter compresses well, and the distinct tail makes a body that was cut
    // short or left compressed fail the comparison.
    const std::string body = std::string(4000, 'a') + "{\"news\":2}";
    TestHttpServer server([&body](const RecordedRequest&) {
        return TestHttpServer::response(200, "OK", TestHttpServer::gzipped(body), "Content-Encoding: gzip\r\n");
    });
    Delivery delivery;
    sendRequest(HttpRequest::Type::GET, server.url("/feed"), delivery);
    ASSERT_TRUE(updateSchedulerUntil([&] { return delivery.calls > 0; }));
    EXPECT_TRUE(delivery.succeed);
    EXPECT_EQ(delivery.body, body);
    const std::vector<RecordedRequest> seen = server.requests();
    ASSERT_EQ(seen.size(), 1u);
    // The test passed no headers, so this one was added by the client itself. It is asserted first
    // because the next line dereferences the optional.
    ASSERT_TRUE(seen[0].header("Accept-Encoding"));
    EXPECT_NE(seen[0].header("Accept-Encoding")->find("gzip"), std::string::npos);
}

// Every request has a bound on what it receives: a 32 MiB answer that travels as a few kilobytes of gzip once
// cost all its inflated bytes. Past the bound the transfer fails with the request's error, keeping nothing; an
// answer at the bound arrives whole.
TEST_F(HttpClientTest, AnAnswerPastTheRequestsBoundFailsAndKeepsNothing)
{
    // Inflated, this is 32 times the default bound of 1 MiB, while its compressed form stays far
    // below it. The case therefore fails as it should only if the limit counts decoded bytes.
    const std::string bomb = TestHttpServer::gzipped(std::string(32 * 1024 * 1024, '\0'));
    std::string padding;
    // Each line takes 111 to 113 bytes, so the loop ends after about 620 lines, just past 70000
    // bytes. That is over the 65536 set for /headers, whose body is only two bytes, so the headers
    // alone have to trip the limit.
    for (int i = 0; padding.size() < 70000; ++i) {
        padding += "X-Pad-" + std::to_string(i) + ": " + std::string(100, 'p') + "\r\n";
    }
    TestHttpServer server([&](const RecordedRequest& request) -> std::optional<std::string> {
        if (request.path == "/bomb") return TestHttpServer::response(200, "OK", bomb, "Content-Encoding: gzip\r\n");
        if (request.path == "/plain") return TestHttpServer::response(200, "OK", std::string(65537, 'x'));
        if (request.path == "/headers") return TestHttpServer::response(200, "OK", "{}", padding);
        return TestHttpServer::response(200, "OK", std::string(65536, 'y'));
    });
    struct Case {
        const char* path;
        // 0: the default bound.
        size_t bound;
        bool delivered;
    };
    // /plain sends 65537 bytes against a bound of 65536, one too many, and /fits sends exactly
    // 65536. As /fits fills the bound with its body alone and still arrives, its headers cannot be
    // counted into the same total.
    const Case cases[] = {
        {"/bomb", 0, false}, {"/plain", 65536, false}, {"/headers", 65536, false}, {"/fits", 65536, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        Delivery delivery;
        auto* request = new HttpRequest();
        if (c.bound != 0) request->setMaxResponseSize(c.bound);
        // Read back from the request so that the row with 0 also knows its limit: the error text
        // must then name 1048576 bytes.
        const size_t bound = request->getMaxResponseSize();
        sendRequest(request, HttpRequest::Type::GET, server.url(c.path), delivery);
        ASSERT_TRUE(updateSchedulerUntil([&] { return delivery.calls > 0; }));
        EXPECT_EQ(delivery.succeed, c.delivered);
        if (c.delivered) {
            EXPECT_EQ(delivery.body, std::string(65536, 'y'));
            continue;
        }
        // The server did answer 200, but a failed transfer reports -1 in place of the status it
        // received.
        EXPECT_EQ(delivery.code, -1);
        EXPECT_EQ(delivery.error, "the answer is larger than " + std::to_string(bound) + " bytes");
        EXPECT_TRUE(delivery.body.empty());
    }
    EXPECT_EQ(HttpRequest::kDefaultMaxResponseSize, 1024u * 1024u);
}

TEST_F(HttpClientTest, MethodsSendTheirBodiesAndHeaders)
{
    struct Case {
        HttpRequest::Type type;
        std::string data;
        std::string method;
        std::string body;
    };
    // DELETE and UNKNOWN are given data that must not be sent, and UNKNOWN has to go out as a GET.
    const Case cases[] = {
        {HttpRequest::Type::POST, "a=1&b=2", "POST", "a=1&b=2"},
        {HttpRequest::Type::PUT, "{\"x\":true}", "PUT", "{\"x\":true}"},
        {HttpRequest::Type::DELETE, "dropped", "DELETE", ""},
        {HttpRequest::Type::UNKNOWN, "dropped", "GET", ""},
    };
    TestHttpServer server([](const RecordedRequest&) { return TestHttpServer::response(200, "OK", "done"); });
    // The last three are edge cases. A header with no colon is sent with its whole text as both
    // name and value, and "X-Empty:" is sent with an empty value and not left out. The one with a
    // line break inside is dropped whole, because the part after the break would otherwise reach
    // the server as a header of its own.
    const std::vector<std::string> headers = {"Accept: application/json", "X-Access-Key: secret-value",
                                              "X-HTTP-Method-Override", "X-Empty:", "X-Bad: a\r\nX-Injected: 1"};
    // Sized before the first send because the callbacks keep references to the elements; growing
    // the vector later would move them.
    std::vector<Delivery> deliveries(std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        sendRequest(cases[i].type, server.url("/m"), deliveries[i], headers, cases[i].data);
    }
    // Waiting for the last one is enough, since queued requests are answered in the order they
    // were sent.
    ASSERT_TRUE(updateSchedulerUntil([&] { return deliveries.back().calls > 0; }));

    const std::vector<RecordedRequest> seen = server.requests();
    ASSERT_EQ(seen.size(), std::size(cases));
    // All requests use the same path, so seen[i] belongs to cases[i] only because the queue keeps
    // the sending order.
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].method);
        EXPECT_TRUE(deliveries[i].succeed);
        EXPECT_EQ(seen[i].method, cases[i].method);
        EXPECT_EQ(seen[i].body, cases[i].body);
        EXPECT_EQ(seen[i].header("Accept").value_or("?"), "application/json");
        EXPECT_EQ(seen[i].header("X-Access-Key").value_or("?"), "secret-value");
        EXPECT_EQ(seen[i].header("X-HTTP-Method-Override").value_or("?"), "X-HTTP-Method-Override");
        // The "?" fallback tells a missing header apart from one that arrived with an empty value.
        EXPECT_EQ(seen[i].header("X-Empty").value_or("?"), "");
        EXPECT_FALSE(seen[i].header("X-Bad"));
        EXPECT_FALSE(seen[i].header("X-Injected"));
        // With an Expect header the client would ask for a 100 Continue before sending a body, so
        // none may appear, not even for POST and PUT.
        EXPECT_FALSE(seen[i].header("Expect"));
    }
}

TEST_F(HttpClientTest, HttpErrorStatusesStillSucceedWithTheirCodeAndBody)
{
    struct Case {
        int code;
        std::string reason;
        std::string body;
    };
    const Case cases[] = {{404, "Not Found", "missing"}, {500, "Internal Server Error", "boom"}, {204, "No Content", ""}};
    TestHttpServer server([&](const RecordedRequest& request) {
        // The path carries the index of the case: "/1" becomes 1 and selects the 500 row.
        const Case& c = cases[std::stoi(request.path.substr(1))];
        return TestHttpServer::response(c.code, c.reason, c.body);
    });
    std::vector<Delivery> deliveries(std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        sendRequest(HttpRequest::Type::GET, server.url("/" + std::to_string(i)), deliveries[i]);
    }
    ASSERT_TRUE(updateSchedulerUntil([&] { return deliveries.back().calls > 0; }));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].code);
        // Success means that the exchange was completed, whatever the status says. Callers have to
        // look at the code to notice a 404 or a 500.
        EXPECT_TRUE(deliveries[i].succeed);
        EXPECT_EQ(deliveries[i].code, cases[i].code);
        EXPECT_EQ(deliveries[i].body, cases[i].body);
        EXPECT_EQ(deliveries[i].error, "");
        EXPECT_EQ(deliveries[i].header.rfind("HTTP/1.1 " + std::to_string(cases[i].code) + " " + cases[i].reason, 0),
                  0u);
    }
}

TEST_F(HttpClientTest, RefusedConnectionFailsWithCodeMinusOneAndAnErrorText)
{
    Delivery delivery;
    // No server runs in this test. The connection fails before there is any HTTP status, so the
    // code is -1 and the reason is found in the error text alone.
    sendRequest(HttpRequest::Type::GET, "http://127.0.0.1:" + std::to_string(TestHttpServer::closedPort()) + "/",
                delivery);
    ASSERT_TRUE(updateSchedulerUntil([&] { return delivery.calls > 0; }));
    EXPECT_FALSE(delivery.succeed);
    EXPECT_EQ(delivery.code, -1);
    EXPECT_FALSE(delivery.error.empty());
    EXPECT_TRUE(delivery.body.empty());
}

TEST_F(HttpClientTest, SilentServerFailsAfterTheTimeout)
{
    // Returning nullopt in place of a response leaves the request unanswered.
    TestHttpServer server([](const RecordedRequest&) { return std::nullopt; });
    // The value is in seconds. The server does take the request, so this limit has to cover the
    // wait for an answer as well as the connecting.
    HttpClient::getInstance()->setTimeoutForConnect(1);
    Delivery delivery;
    const auto start = Clock::now();
    sendRequest(HttpRequest::Type::GET, server.url("/never"), delivery);
    // Ten times the time-out set, a third of the client's defaults (30 s and more): only the one set ends it.
    ASSERT_TRUE(updateSchedulerUntil([&] { return delivery.calls > 0; }, 10.0)) << "the time-out set was not kept";
    // The lower bound shows that the request was not simply refused at once; 0.9 leaves a little
    // slack below the full second.
    EXPECT_GE(std::chrono::duration<double>(Clock::now() - start).count(), 0.9);
    EXPECT_FALSE(delivery.succeed);
    EXPECT_EQ(delivery.code, -1);
    EXPECT_FALSE(delivery.error.empty());
}

TEST_F(HttpClientTest, QueuedRequestsRunOneAtATimeAndCallBackInSendingOrder)
{
    TestHttpServer server([](const RecordedRequest& request) {
        // The first answers last if requests overlapped.
        if (request.path == "/0") std::this_thread::sleep_for(std::chrono::milliseconds(150));
        return TestHttpServer::response(200, "OK", request.path);
    });
    std::vector<std::string> order;
    for (int i = 0; i < 3; ++i) {
        auto* request = new HttpRequest();
        request->setRequestType(HttpRequest::Type::GET);
        request->setUrl(server.url("/" + std::to_string(i)));
        request->setResponseCallback([&order](HttpClient*, HttpResponse* response) {
            // The server echoes the path as the body, so the list of bodies is the order of
            // delivery.
            order.emplace_back(response->getResponseData()->begin(), response->getResponseData()->end());
        });
        HttpClient::getInstance()->send(request);
        request->release();
    }
    ASSERT_TRUE(updateSchedulerUntil([&] { return order.size() == 3; }));
    EXPECT_EQ(order, (std::vector<std::string>{"/0", "/1", "/2"}));
    // The order alone could also come from sorting the answers before delivery. A peak of one
    // request at the server shows that the transfers themselves did not overlap.
    EXPECT_EQ(server.maxConcurrent(), 1);
}

TEST_F(HttpClientTest, SendImmediateRunsBesideAQueuedRequest)
{
    // The slow answer waits until the fast one has been delivered: only a request that does not queue behind
    // it can get there first. The bound only turns a hang into a failure.
    std::mutex mutex;
    // The mutex and this condition guard fastDelivered, which the server's handler reads and the
    // callback on the main thread writes. The order list needs no lock, as only the main thread
    // touches it.
    std::condition_variable fastArrived;
    bool fastDelivered = false;
    TestHttpServer server([&](const RecordedRequest& request) {
        if (request.path == "/slow") {
            std::unique_lock<std::mutex> lock(mutex);
            // The predicate covers the case where the fast answer was delivered before this wait
            // began, when the notification would already have passed.
            fastArrived.wait_for(lock, std::chrono::seconds(20), [&] { return fastDelivered; });
        }
        return TestHttpServer::response(200, "OK", request.path);
    });
    std::vector<std::string> order;
    auto record = [&](HttpClient*, HttpResponse* response) {
        order.emplace_back(response->getResponseData()->begin(), response->getResponseData()->end());
        if (order.back() != "/fast") return;
        {
            // The flag changes under the lock so that the handler cannot test it, find it false
            // and then miss the notification before it starts to wait.
            std::lock_guard<std::mutex> lock(mutex);
            fastDelivered = true;
        }
        fastArrived.notify_all();
    };
    auto* slow = new HttpRequest();
    slow->setRequestType(HttpRequest::Type::GET);
    slow->setUrl(server.url("/slow"));
    slow->setResponseCallback(record);
    HttpClient::getInstance()->send(slow);
    slow->release();
    // The slow request must have reached the server before the fast one is sent. Otherwise the
    // fast one could finish alone, and the test would not show that it passes a request in
    // progress.
    ASSERT_TRUE(updateSchedulerUntil([&] { return !server.requests().empty(); }));
    auto* fast = new HttpRequest();
    fast->setRequestType(HttpRequest::Type::GET);
    fast->setUrl(server.url("/fast"));
    fast->setResponseCallback(record);
    HttpClient::getInstance()->sendImmediate(fast);
    fast->release();
    ASSERT_TRUE(updateSchedulerUntil([&] { return order.size() == 2; }));
    EXPECT_EQ(order, (std::vector<std::string>{"/fast", "/slow"}));
    // Both were at the server together, so the fast request ran beside the slow one and did not
    // interrupt it.
    EXPECT_EQ(server.maxConcurrent(), 2);
}

TEST_F(HttpClientTest, CookiesAreSentBackAndWrittenToTheWritableFolder)
{
    bqtest::TempDir dir;
    // Has to come before enableCookies, which places the file name under the writable path.
    FileUtils::getInstance()->setWritablePath(dir.path());
    HttpClient* client = HttpClient::getInstance();
    // Names that lead out of the writable folder, through ".." or as an absolute path, are refused
    // and leave cookies switched off, so getCookie still returns null.
    EXPECT_FALSE(client->enableCookies("../outside.txt"));
    EXPECT_FALSE(client->enableCookies("/tmp/outside.txt"));
    EXPECT_EQ(client->getCookie(), nullptr);
    ASSERT_TRUE(client->enableCookies("cookies.txt"));
    EXPECT_EQ(client->getCookieFilename(), dir.path() + "cookies.txt");

    TestHttpServer server([](const RecordedRequest& request) {
        // The admin cookie is limited to /admin. It does not cover /next, so the second request
        // must go without it.
        if (request.path == "/login") {
            return TestHttpServer::response(200, "OK", "in",
                                            "Set-Cookie: session=abc123; Path=/\r\n"
                                            "Set-Cookie: lang=en; Path=/\r\n"
                                            "Set-Cookie: admin=1; Path=/admin\r\n");
        }
        return TestHttpServer::response(200, "OK", "again");
    });
    Delivery first;
    Delivery second;
    sendRequest(HttpRequest::Type::GET, server.url("/login"), first);
    ASSERT_TRUE(updateSchedulerUntil([&] { return first.calls > 0; }));
    sendRequest(HttpRequest::Type::GET, server.url("/next"), second);
    ASSERT_TRUE(updateSchedulerUntil([&] { return second.calls > 0; }));

    const std::vector<RecordedRequest> seen = server.requests();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_FALSE(seen[0].header("Cookie"));
    // Every cookie of the host whose path covers the request goes with it.
    const std::string sent = seen[1].header("Cookie").value_or("");
    // Both cookies have the same path, and the test accepts them in either order.
    EXPECT_TRUE(sent == "session=abc123; lang=en" || sent == "lang=en; session=abc123") << sent;

    // With the client gone, no transfer can be writing the file while it is read. TearDown will
    // call destroyInstance again, which therefore has to cope with there being no instance.
    HttpClient::destroyInstance();
    const std::string file = bqtest::TempDir::read(dir.path() + "cookies.txt");
    EXPECT_EQ(file.rfind("# Netscape HTTP Cookie File\n", 0), 0u) << file;
    // The tab-separated fields are host, subdomain flag, path, secure flag, expiry, name and
    // value. The expiry is 0 because the server set neither Expires nor Max-Age, which makes this
    // a session cookie. The blank line in front ends the comment block at the top of the file.
    EXPECT_NE(file.find("\n\n127.0.0.1\tTRUE\t/\tFALSE\t0\tsession\tabc123\n"), std::string::npos) << file;
}

TEST_F(HttpClientTest, DestroyingWithPendingRequestsDeliversNothingAndFreesThem)
{
    TestHttpServer server([](const RecordedRequest&) {
        // Long enough for the first request to be still in flight when the client is destroyed.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        return TestHttpServer::response(200, "OK", "late");
    });
    bool destroyed[3] = {false, false, false};
    Delivery deliveries[3];
    for (int i = 0; i < 3; ++i) {
        sendRequest(new TrackedRequest(&destroyed[i]), HttpRequest::Type::GET, server.url("/p"), deliveries[i]);
    }
    // Without this wait the client might be destroyed before the first request left, and the
    // server would have seen none instead of one.
    ASSERT_TRUE(updateSchedulerUntil([&] { return !server.requests().empty(); }));
    HttpClient::destroyInstance();
    // The one in flight was waited for; the queued ones never reached the server.
    EXPECT_EQ(server.requests().size(), 1u);
    // Thirty steps make half a second of engine time, in which a callback left in the scheduler
    // would show itself.
    for (int step = 0; step < 30; ++step) Director::getInstance()->getScheduler()->update(1.0f / 60.0f);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(deliveries[i].calls, 0);
        EXPECT_TRUE(destroyed[i]);
    }
}

TEST_F(HttpClientTest, ClearedQueuesDeliverNothing)
{
    TestHttpServer server([](const RecordedRequest&) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        return TestHttpServer::response(200, "OK", "x");
    });
    Delivery deliveries[3];
    bool destroyed[3] = {false, false, false};
    for (int i = 0; i < 3; ++i) {
        sendRequest(new TrackedRequest(&destroyed[i]), HttpRequest::Type::GET, server.url("/c"), deliveries[i]);
    }
    // Pins down the state to be cleared: the first request is at the server and the other two are
    // still in the queue behind it.
    ASSERT_TRUE(updateSchedulerUntil([&] { return !server.requests().empty(); }));
    HttpClient::getInstance()->clearResponseAndRequestQueue();
    // The dropped two count as settled: only the one in flight is waited for.
    EXPECT_TRUE(HttpClient::awaitNewRequests(std::chrono::seconds(5)));
    // The one in flight still arrives; the two still queued never run.
    ASSERT_TRUE(updateSchedulerUntil([&] { return deliveries[0].calls > 0; }));
    // The predicate stays false, so this steps the scheduler for the full 0.3 s and its result
    // means nothing. A queued request that had survived the clearing would need about 0.1 s at the
    // server and would be seen by then.
    updateSchedulerUntil([] { return false; }, 0.3);
    EXPECT_EQ(deliveries[1].calls + deliveries[2].calls, 0);
    EXPECT_TRUE(destroyed[1] && destroyed[2]);
    EXPECT_EQ(server.requests().size(), 1u);
}

// A caller that steps time itself waits for what was sent, so the answers come on the next step every time.
TEST_F(HttpClientTest, AwaitNewRequestsBlocksUntilEverySentRequestIsAnsweredThenTheNextUpdateDeliversThem)
{
    EXPECT_TRUE(HttpClient::awaitNewRequests(std::chrono::milliseconds(0))) << "no client, nothing to wait for";
    TestHttpServer server([](const RecordedRequest&) {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        return TestHttpServer::response(200, "OK", "late");
    });
    Delivery deliveries[3];
    sendRequest(HttpRequest::Type::GET, server.url("/a"), deliveries[0]);
    sendRequest(HttpRequest::Type::GET, server.url("/b"), deliveries[1]);
    // Sent last, but the final argument makes it skip the queue. It runs beside the queued ones
    // and does not add its own 150 ms to their sum.
    sendRequest(new HttpRequest(), HttpRequest::Type::GET, server.url("/c"), deliveries[2], {}, "", true);
    const auto start = Clock::now();
    EXPECT_TRUE(HttpClient::awaitNewRequests(std::chrono::seconds(10)));
    // The two queued run one after the other.
    EXPECT_GE(std::chrono::duration<double>(Clock::now() - start).count(), 0.28);
    EXPECT_EQ(server.requests().size(), 3u);
    for (const Delivery& delivery : deliveries) EXPECT_EQ(delivery.calls, 0) << "callbacks wait for the main loop";
    // A single update has to deliver all three answers, the immediate one included.
    Director::getInstance()->getScheduler()->update(0.016f);
    for (const Delivery& delivery : deliveries) {
        EXPECT_EQ(delivery.calls, 1);
        EXPECT_EQ(delivery.body, "late");
    }
    // Nothing left to wait for: it returns at once (one that slept its limit would end the case by its time-out).
    EXPECT_TRUE(HttpClient::awaitNewRequests(std::chrono::hours(1)));
}

// A request that has used up one wait is not waited for again, so a silent server holds up a
// caller that steps time itself only once. The request itself goes on until it is answered or
// times out.
TEST_F(HttpClientTest, AwaitNewRequestsGivesUpOnASilentServerOnceAndDoesNotWaitForItAgain)
{
    TestHttpServer server([](const RecordedRequest&) { return std::nullopt; });
    HttpClient::getInstance()->setTimeoutForConnect(2);
    Delivery delivery;
    sendRequest(HttpRequest::Type::GET, server.url("/never"), delivery);
    // A tenth of the client's time-out: a wait that outlasted its limit would see the failure and say answered.
    const auto start = Clock::now();
    EXPECT_FALSE(HttpClient::awaitNewRequests(std::chrono::milliseconds(200)));
    EXPECT_GE(std::chrono::duration<double>(Clock::now() - start).count(), 0.19);
    // Still unanswered, but already waited for: the next step is not held up again. Held up, it would see the
    // client's time-out end the request long before its limit, and say answered.
    EXPECT_FALSE(HttpClient::awaitNewRequests(std::chrono::hours(1)));
    // The client's own time-out still ends it with a failure for its owner.
    ASSERT_TRUE(updateSchedulerUntil([&] { return delivery.calls > 0; }));
    EXPECT_FALSE(delivery.succeed);
}

// Target for the callback form that takes an object and a member function. It is reference
// counted, so the test can read from its count whether the request holds it.
class Listener : public Ref {
public:
    void onResponse(HttpClient*, HttpResponse* response) { codes.push_back(response->getResponseCode()); }
    std::vector<long> codes;
};

TEST_F(HttpClientTest, LegacyTargetIsCalledAndRetainedWhileSet)
{
    TestHttpServer server([](const RecordedRequest&) { return TestHttpServer::response(201, "Created", ""); });
    auto* listener = new Listener();
    auto* request = new HttpRequest();
    request->setRequestType(HttpRequest::Type::GET);
    request->setUrl(server.url("/legacy"));
    // The cast turns a pointer to a Listener member into the general selector type. Calling
    // through it is valid only because the target passed with it really is a Listener.
    request->setResponseCallback(listener, static_cast<SEL_HttpResponse>(&Listener::onResponse));
    // One reference comes from new and one is held by the request for as long as the target is
    // set.
    EXPECT_EQ(listener->getReferenceCount(), 2u);
    HttpClient::getInstance()->send(request);
    request->release();
    ASSERT_TRUE(updateSchedulerUntil([&] { return !listener->codes.empty(); }));
    EXPECT_EQ(listener->codes, std::vector<long>{201});
    // The request was freed after its callback and gave its reference back, which leaves the
    // test's own. That one keeps the listener alive while codes is read.
    EXPECT_EQ(listener->getReferenceCount(), 1u);
    listener->release();
}

} // namespace
