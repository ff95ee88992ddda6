// The level runner on skill ground 1 (level 110) of the committed sample content: found by its name, its
// trace shows the altar's one charge and the banner's flourishes every 5 s and on a scripted tap, without an
// error, and one seed gives one trace and one report.
#include "engine/foundation/FileUtils.h"
#include "engine/foundation/Value.h"
#include "tests/shell/RunGame.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string kScript = BQ_SOURCE_DIR "/tests/fixtures/levels/skill_ground_1.txt";

class SkillGroundRunTest : public ::testing::Test {
protected:
    void SetUp() override { setenv("BQ_ASSET_ROOT", BQ_SOURCE_ASSETS, 1); }

    int run(const std::string& seed, const std::string& name)
    {
        return bqtest::runGame({"--headless", "--level", "skill ground 1", "--seed", seed, "--script", kScript,
                                "--report", _dir.file(name + ".plist"), "--trace", _dir.file(name + ".txt"),
                                "--frames", "1200"},
                               _dir.file("output.txt"));
    }
    std::string trace(const std::string& name) const { return bqtest::TempDir::read(_dir.file(name + ".txt")); }
    std::string output() const { return bqtest::TempDir::read(_dir.file("output.txt")); }

    // The trace's skill lines (level objects have lines of their own).
    std::vector<std::string> skillLines(const std::string& name) const
    {
        std::vector<std::string> lines;
        std::istringstream in(trace(name));
        for (std::string line; std::getline(in, line);) {
            if (line.find(" object ") == std::string::npos) lines.push_back(line);
        }
        return lines;
    }

    bqtest::TempDir _dir;
};

TEST_F(SkillGroundRunTest, TheAltarChargesOnceAndTheBannerFlourishesEveryFiveSecondsAndWhenTapped)
{
    ASSERT_EQ(run("5", "first"), 0) << output();
    const engine::ValueMap report = engine::FileUtils::getInstance()->getValueMapFromFile(_dir.file("first.plist"));
    EXPECT_EQ(report.at("errors").asInt(), 0) << output();
    std::vector<std::string> starts;
    int finishes = 0;
    for (const std::string& line : skillLines("first")) {
        if (line.find(" start") != std::string::npos) starts.push_back(line);
        if (line.find(" finish") != std::string::npos) ++finishes;
    }
    EXPECT_EQ(starts, (std::vector<std::string>{"1 sample_altar#1 ignis_altar_charge start",
                                                "300 sample_banner#-1 simple_animation start",
                                                "420 sample_banner#-1 simple_animation start",
                                                "719 sample_banner#-1 simple_animation start"}))
        << "the tap starts it before frame 420's step, which already counts down its new cooldown\n" << trace("first");
    EXPECT_EQ(finishes, 4) << trace("first");

    ASSERT_EQ(run("5", "second"), 0) << output();
    EXPECT_EQ(trace("second"), trace("first"));
    EXPECT_EQ(bqtest::TempDir::read(_dir.file("second.plist")), bqtest::TempDir::read(_dir.file("first.plist")));
}

} // namespace
