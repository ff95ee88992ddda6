// The level runner on the scenery ground (level 101) of the committed sample content, as a level designer
// runs it: found by its name, it places its scenery without an error, and one seed gives one trace.
#include "engine/foundation/FileUtils.h"
#include "engine/foundation/Value.h"
#include "tests/shell/RunGame.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// BQ_SOURCE_DIR is joined to the path at compile time, so it has to be defined as a string
// literal.
const std::string kScript = BQ_SOURCE_DIR "/tests/fixtures/levels/scenery_ground.txt";

class SceneryGroundRunTest : public ::testing::Test {
protected:
    // The last argument 1 replaces a value already set in the caller's shell, so each run reads
    // the sample assets.
    void SetUp() override { setenv("BQ_ASSET_ROOT", BQ_SOURCE_ASSETS, 1); }

    // The ground by name with the seed; the exit status.
    int run(const std::string& seed, const std::string& name)
    {
        // The name only picks the report and trace files, so runs under different names can be
        // compared afterwards. output.txt is shared by every run: read output() before starting
        // the next one.
        return bqtest::runGame({"--headless", "--level", "scenery ground", "--seed", seed, "--script", kScript,
                                "--report", _dir.file(name + ".plist"), "--trace", _dir.file(name + ".txt"),
                                "--frames", "1200"},
                               _dir.file("output.txt"));
    }
    std::string trace(const std::string& name) const { return bqtest::TempDir::read(_dir.file(name + ".txt")); }
    engine::ValueMap report(const std::string& name) const
    {
        return engine::FileUtils::getInstance()->getValueMapFromFile(_dir.file(name + ".plist"));
    }
    std::string output() const { return bqtest::TempDir::read(_dir.file("output.txt")); }

    bqtest::TempDir _dir;
};

TEST_F(SceneryGroundRunTest, TheGroundPlacesItsSceneryWithoutAnErrorAndOneSeedGivesOneTrace)
{
    // A failed run stops the test here, since the checks below read the files it writes.
    ASSERT_EQ(run("5", "first"), 0) << output();
    const engine::ValueMap first = report("first");
    EXPECT_EQ(first.at("errors").asInt(), 0) << output();
    // Every other outcome passes: the level has to load, not to be won.
    EXPECT_NE(first.at("outcome").asString(), "not_loaded");
    const std::string lines = trace("first");
    // Each entry is looked for anywhere in the trace, so neither order nor repeats matter.
    for (const char* placed : {"0 object path_segment_deco_glow BQCOPathSegmentDecoGlow",
                               "0 object path_segment_deco_anim BQCOPathSegmentDecoAnim",
                               "0 object tutorial_holder_glow BQCOTutorialHolderGlow",
                               "0 object miner BQCOWithMultipleLoopAnimations",
                               "0 object multiple_loop BQCOWithMultipleLoopAnimations",
                               "0 object fx_repeat_forever BQCOWithForeverAnimation",
                               "0 object fade_loop BQCOFadeLoop"}) {
        EXPECT_NE(lines.find(placed), std::string::npos) << placed << "\n" << lines;
    }
    // Same seed, other name: the first run's files stay in place for the comparison.
    ASSERT_EQ(run("5", "second"), 0) << output();
    EXPECT_EQ(trace("second"), lines);
    // The reports are compared as raw text, so key order and number formatting must match too, not
    // just the parsed values.
    EXPECT_EQ(bqtest::TempDir::read(_dir.file("second.plist")), bqtest::TempDir::read(_dir.file("first.plist")));
}

} // namespace
