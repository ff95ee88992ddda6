/*
 * Drives a connection object by hand through the callbacks that a transfer would make, with no
 * server or socket involved, and checks what it reports afterwards. Response, data and finish
 * calls build up the status, headers, body and response error, while a failure call fills a
 * separate connection error. Each case makes a fresh connection, so nothing carries over between
 * cases.
 */
#include "engine/platform/network/HttpAsynConnection.h"

#include <gtest/gtest.h>

using engine::network::HttpAsynConnection;
using engine::network::HttpError;

namespace {

TEST(HttpAsynConnectionTest, StatusOutsideTheSuccessRangeIsAResponseError)
{
    struct Case {
        long code;
        const char* reason;
        const char* status;
        bool error;
    };
    // The 200 row passes the reason "Fine" and expects "OK", so the status text must come from the
    // code and not from the reason sent. In the other rows both texts are the same.
    const Case cases[] = {{200, "Fine", "OK", false}, {204, "No Content", "No Content", false},
                          {500, "Internal Server Error", "Internal Server Error", true}, {404, "Not Found", "Not Found", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        HttpAsynConnection connection;
        connection.didReceiveResponse(c.code, c.reason, {{"Content-Type", "text/plain"}});
        connection.didReceiveData("body", 4);
        connection.connectionDidFinishLoading();
        EXPECT_TRUE(connection.isFinish());
        EXPECT_EQ(connection.getResponseCode(), c.code);
        EXPECT_EQ(connection.getStatusString(), c.status);
        EXPECT_EQ(std::string(connection.getResponseData().begin(), connection.getResponseData().end()), "body");
        // An error status is still a completed exchange: 404 and 500 fill the response error and
        // leave the connection error empty.
        EXPECT_FALSE(connection.getConnError());
        ASSERT_EQ(connection.getResponseError().has_value(), c.error);
        if (c.error) {
            EXPECT_EQ(connection.getResponseError()->domain, "ENBackendDomain");
            EXPECT_EQ(connection.getResponseError()->code, c.code);
            EXPECT_EQ(connection.getResponseError()->localizedDescription, "Bad HTTP Response Code");
        }
    }
}

TEST(HttpAsynConnectionTest, ASecondResponseDropsTheFirstBodyAndStatus)
{
    HttpAsynConnection connection;
    connection.didReceiveResponse(302, "Found", {{"Location", "/b"}});
    connection.didReceiveData("moved", 5);
    connection.didReceiveResponse(200, "OK", {{"X-Final", "1"}});
    connection.didReceiveData("ab", 2);
    connection.didReceiveData("cd", 2);
    EXPECT_EQ(connection.getResponseCode(), 200);
    EXPECT_EQ(connection.getStatusString(), "OK");
    EXPECT_FALSE(connection.getResponseError());
    EXPECT_EQ(std::string(connection.getResponseData().begin(), connection.getResponseData().end()), "abcd");
    // This count runs on across responses: "moved", "ab" and "cd" make 3, although the body keeps
    // just the last two.
    EXPECT_EQ(connection.getDataTime(), 3);
    ASSERT_EQ(connection.getResponseHeader().size(), 1u);
    EXPECT_EQ(connection.getResponseHeader()[0].first, "X-Final");
}

TEST(HttpAsynConnectionTest, FailureSetsTheConnectionErrorAndFinishes)
{
    HttpAsynConnection connection;
    EXPECT_FALSE(connection.isFinish());
    connection.didFailWithError(HttpError{"HttpConnectionDomain", 7, "Could not connect"});
    EXPECT_TRUE(connection.isFinish());
    ASSERT_TRUE(connection.getConnError());
    EXPECT_EQ(connection.getConnError()->localizedDescription, "Could not connect");
}

} // namespace
