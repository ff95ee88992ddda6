#include "engine/platform/network/CurlLibrary.h"
#include "tests/support/ProcessMaps.h"

#include <gtest/gtest.h>

#include <string>

namespace curl = engine::network::curl;

namespace {

// Start-up must not pay for libcurl and its TLS libraries: the first transfer opens it. The suite runs in a
// process of its own (tests are registered per suite), in which nothing has made a request before.
TEST(CurlLibraryTest, LibcurlIsLoadedByTheFirstTransferAndNotBefore)
{
    EXPECT_FALSE(bqtest::isMapped("libcurl.so"));
    CURL* easy = curl::easyInit();
    ASSERT_NE(easy, nullptr);
    EXPECT_TRUE(bqtest::isMapped("libcurl.so"));
    // The calls reach libcurl's own functions, variadic ones included.
    EXPECT_EQ(curl::easySetopt(easy, CURLOPT_URL, "http://127.0.0.1:1/"), CURLE_OK);
    EXPECT_EQ(curl::easySetopt(easy, CURLOPT_MAXREDIRS, 3L), CURLE_OK);
    long code = -1;
    EXPECT_EQ(curl::easyGetinfo(easy, CURLINFO_RESPONSE_CODE, &code), CURLE_OK);
    EXPECT_EQ(code, 0);
    EXPECT_STREQ(curl::easyStrerror(CURLE_COULDNT_CONNECT), "Couldn't connect to server");
    curl::easyCleanup(easy);
}

} // namespace
