// What a level shows late is made at its load: level 0 from a fresh save, played by its fixture script to a win
// (the tutorial's spotlight, the hero's hint, the new power's tooltip, an achievement's banner, the end menu with
// its title, gem counter and flashing gem), in the game's own process with its timing trace on. The trace says what was made (font atlases, letters drawn into
// them, programs built) before the level entered and what after, in play and once the level was over.
#include "engine/foundation/FileUtils.h"
#include "engine/foundation/Value.h"
#include "tests/shell/RunGame.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string kScript = BQ_SOURCE_DIR "/tests/fixtures/levels/level0_first_try.txt";

struct Made {
    std::string what;
    std::string detail;
};

// The trace's font atlases, glyph runs and program builds in three parts: before the level entered (the start-up
// and the level's load), until it was over, and after (the end menu).
struct Phases {
    std::vector<Made> load;
    std::vector<Made> play;
    std::vector<Made> end;
    // The achievements whose banners showed while the level ran.
    std::vector<std::string> banners;
    bool entered = false;
    bool over = false;
};

Phases readPhases(const std::string& path)
{
    Phases phases;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string name;
        double clocks[4] = {};
        words >> name >> clocks[0] >> clocks[1] >> clocks[2] >> clocks[3];
        std::string detail;
        std::getline(words >> std::ws, detail);
        if (name == "scene_entered" && detail == "level") phases.entered = true;
        if (name == "level_over") phases.over = true;
        if (name == "achievement_banner" && phases.entered && !phases.over) phases.banners.push_back(detail);
        if (name != "font_atlas" && name != "glyphs" && name != "program") continue;
        (phases.over ? phases.end : phases.entered ? phases.play : phases.load).push_back({name, detail});
    }
    return phases;
}

std::string listed(const std::vector<Made>& made)
{
    std::string text;
    for (const Made& entry : made) text += "  " + entry.what + " " + entry.detail + "\n";
    return text;
}

bool contains(const std::vector<Made>& made, const std::string& what, const std::string& part)
{
    for (const Made& entry : made) {
        if (entry.what == what && entry.detail.find(part) != std::string::npos) return true;
    }
    return false;
}

// One run for every case: the game starts once.
class FirstUseRunTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_dir = new bqtest::TempDir();
        const std::string trace = s_dir->file("timing.txt");
        setenv("BQ_ASSET_ROOT", BQ_SOURCE_ASSETS, 1);
        setenv("BQ_TIMING_TRACE", trace.c_str(), 1);
        s_status = bqtest::runGame({"--headless", "--level", "0", "--seed", "7", "--script", kScript, "--report",
                                    s_dir->file("report.plist")},
                                   s_dir->file("output.txt"));
        unsetenv("BQ_TIMING_TRACE");
        s_phases = readPhases(trace);
    }
    static void TearDownTestSuite()
    {
        delete s_dir;
        s_dir = nullptr;
    }

    void SetUp() override
    {
        ASSERT_EQ(s_status, 0) << bqtest::TempDir::read(s_dir->file("output.txt"));
        const engine::ValueMap report =
            engine::FileUtils::getInstance()->getValueMapFromFile(s_dir->file("report.plist"));
        ASSERT_EQ(report.at("outcome").asString(), "victory") << "the end menu comes with the win";
        ASSERT_TRUE(s_phases.entered && s_phases.over) << "the trace marks the level's entering and its end";
    }

    static bqtest::TempDir* s_dir;
    static int s_status;
    static Phases s_phases;
};

bqtest::TempDir* FirstUseRunTest::s_dir = nullptr;
int FirstUseRunTest::s_status = -1;
Phases FirstUseRunTest::s_phases;

TEST_F(FirstUseRunTest, TheEndMenusFontsAndTheSpotlightAreMadeAtTheLevelsLoad)
{
    const std::vector<Made>& load = s_phases.load;
    // The title, outlined and plain, in the title font at 70; the gem counter's digits at 28.
    EXPECT_TRUE(contains(load, "font_atlas", "70.00 4 ")) << listed(load);
    EXPECT_TRUE(contains(load, "font_atlas", "70.00 0 ")) << listed(load);
    EXPECT_TRUE(contains(load, "font_atlas", "28.00 0 ")) << listed(load);
    // The spotlight's program, built from its shader files, and the gem's flash program.
    EXPECT_TRUE(contains(load, "program", "fragmentShader.frag")) << listed(load);
    EXPECT_TRUE(contains(load, "program", "bqShaderColorMix")) << listed(load);
    // The hero's hint: its bubbles and comment at 18.
    EXPECT_TRUE(contains(load, "font_atlas", "18.00 0 ")) << listed(load);
}

TEST_F(FirstUseRunTest, TheSpotlightAndTheHintBuildNothingInPlay)
{
    const std::vector<Made>& play = s_phases.play;
    EXPECT_FALSE(contains(play, "program", "fragmentShader.frag")) << listed(play);
    for (const char* size : {"18.00 0 ", "34.00 0 ", "34.00 3 "}) {
        EXPECT_FALSE(contains(play, "font_atlas", size)) << size << "\n" << listed(play);
    }
}

// Its banner's name and description, in sizes of their own, and the new power's tooltip come in play.
TEST_F(FirstUseRunTest, NoFontIsMadeInPlay)
{
    ASSERT_FALSE(s_phases.banners.empty()) << "an achievement's banner shows in play";
    std::vector<Made> atlases;
    for (const Made& entry : s_phases.play) {
        if (entry.what == "font_atlas") atlases.push_back(entry);
    }
    EXPECT_TRUE(atlases.empty()) << "made in play:\n" << listed(atlases);
}

TEST_F(FirstUseRunTest, NothingIsMadeWhenTheEndMenuShows)
{
    EXPECT_TRUE(s_phases.end.empty()) << "made after the level was over:\n" << listed(s_phases.end);
}

} // namespace
