// The title's start-up asks the consent service configured in the environment once, while the title loads,
// and the runner's report shows the age it answered; the title's birth-date decision after its logo uses it.
#include "engine/foundation/FileUtils.h"
#include "engine/foundation/Value.h"
#include "tests/engine/platform/network/TestHttpServer.h"
#include "tests/shell/RunGame.h"
#include "tests/shell/TitleAnswers.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

using bqtest::RecordedRequest;
using bqtest::TestHttpServer;

// The service's answer takes this long in real time: a headless run steps far faster, and still has the answer
// by the same frame (during the logo) however late it comes.
class ConsentRunTest : public ::testing::TestWithParam<int> {};

TEST_P(ConsentRunTest, TheTitleAsksTheConfiguredServiceOnceAndReportsItsAge)
{
    const int delayMillis = GetParam();
    TestHttpServer server([delayMillis](const RecordedRequest&) {
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMillis));
        return TestHttpServer::response(200, "OK", "{\"age\": 13}", "Content-Type: application/json\r\n");
    });
    bqtest::TempDir dir;
    setenv("BQ_ASSET_ROOT", BQ_SOURCE_ASSETS, 1);
    setenv("BQ7_CONSENT_URL", server.url("").c_str(), 1);
    setenv("BQ7_CONSENT_KEY", "a2V5LW9mLXRoZS10ZXN0LXNlcnZpY2Utd2l0aC1maWZ0eS1zaXgtY2hhcnM=", 1);
    // A player born in April 2009 who has not accepted the policy: 14 in the runner's November 2023, under the
    // default age of 16 but over the service's 13.
    const engine::ValueMap birth{{"user_month", engine::Value(4)}, {"user_year", engine::Value(2009)}};
    ASSERT_TRUE(engine::FileUtils::getInstance()->writeToFile({{"campaign", engine::Value(engine::ValueMap{})},
                                                               {"user_age_consent", engine::Value(birth)},
                                                               {"accepted_privacy_policy", engine::Value(false)}},
                                                              dir.file("save/save_data.plist")));
    const std::string report = dir.file("report.plist");
    const std::string script = std::to_string(bqtest::kAnswered) + " end\n";
    const int status = bqtest::runGame({"--headless", "--start", "title", "--seed", "7", "--script",
                                        dir.write("script.txt", script), "--report", report, "--save-dir",
                                        dir.file("save")},
                                       dir.file("out.txt"));
    unsetenv("BQ7_CONSENT_URL");
    unsetenv("BQ7_CONSENT_KEY");
    const std::string output = bqtest::TempDir::read(dir.file("out.txt"));
    ASSERT_EQ(status, 0) << output;

    const std::vector<RecordedRequest> seen = server.requests();
    ASSERT_EQ(seen.size(), 1u) << output;
    EXPECT_EQ(seen[0].path, "/api/v1/privacy/consent");
    EXPECT_EQ(seen[0].header("sw-bundleId").value_or(""), "bq7.sample");
    EXPECT_EQ(seen[0].header("sw-deviceId").value_or(""), "none");
    const engine::ValueMap values = engine::FileUtils::getInstance()->getValueMapFromFile(report);
    ASSERT_EQ(values.count("consent_age"), 1u) << output;
    EXPECT_EQ(values.at("consent_age").asInt(), 13);
    EXPECT_EQ(values.at("errors").asInt(), 0) << output;
    EXPECT_EQ(output.find("a2V5LW9m"), std::string::npos) << "the key stays out of the output";
    // The answer came during the logo: the menu comes under the birth-date dialog again.
    const engine::ValueVector& alerts = values.at("interface").asValueMap().at("alerts").asValueVector();
    ASSERT_EQ(alerts.size(), 1u) << output;
    EXPECT_EQ(alerts[0].asValueMap().at("kind").asString(), "privacy");
    // It shows the stored birth date: the save was read, the age decided.
    EXPECT_EQ(alerts[0].asValueMap().at("year").asValueMap().at("title").asString(), "2009");
    EXPECT_EQ(alerts[0].asValueMap().at("month").asValueMap().at("title").asString(), "04");
}

INSTANTIATE_TEST_SUITE_P(AnswerDelays, ConsentRunTest, ::testing::Values(0, 400),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "AnswerAfter" + std::to_string(info.param) + "ms";
                         });

} // namespace
