// The kinds a player of the campaign is given, played from the player's save: the dark knights, level 1's
// reward, equipped in the tower room and built on level 2, load their guards' pictures and win the level, their
// guards striking what they hold.
#include "engine/foundation/Value.h"
#include "tests/shell/GroundRunTest.h"
#include "tests/shell/TraceLines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

namespace {

using bqtest::at;
using bqtest::countLines;
using bqtest::framesOf;
using bqtest::point;
using bqtest::TraceLine;
using engine::Value;
using engine::ValueMap;
using engine::ValueVector;

const char* const kTowersButton = "455 68";
const char* const kKnights = "BQ7_TOWER_DARK_KNIGHTS";
// Level 2's third holder, (292, 520), beside the road the grunts walk up.
const char* const kGatehouseHolder = "2";

// A player's save carried from run to run, and level runs with their traces, all with seed 11.
class CampaignKindsRunTest : public bqtest::RoomRunTest {
protected:
    int play(const std::string& name, std::vector<std::string> options, const std::string& script)
    {
        std::vector<std::string> args = {"--headless", "--seed", "11", "--script", _dir.write(name + "_script.txt", script),
                                         "--report", _dir.file(name + ".plist"), "--trace", _dir.file(name + "_trace.txt"),
                                         "--tutorial-viewed"};
        args.insert(args.end(), options.begin(), options.end());
        return bqtest::runGame(args, _dir.file(name + ".txt"));
    }
    std::vector<TraceLine> trace(const std::string& name) const
    {
        return bqtest::traceLines(bqtest::TempDir::read(_dir.file(name + "_trace.txt")));
    }
    // Level 1 won, its reward cards closed, and the knights put into the fifth slot in the tower room.
    void winTheKnights()
    {
        ASSERT_EQ(run("one", {"--level", "1"}, bqtest::kLevelOneDefended), 0) << output("one");
        ASSERT_EQ(at(report("one"), "outcome").asString(), "victory");
        ASSERT_EQ(closeLevelRewards(), 0) << output("rewards");
        ASSERT_EQ(run("open", {"--start", "map"},
                      _dir.write("open_script.txt", std::string("480 tap ") + kTowersButton + "\n560 end\n")),
                  0)
            << output("open");
        const ValueMap opened = room("open");
        std::string knights;
        for (const Value& portrait : at(opened, "portraits").asValueVector()) {
            if (at(portrait.asValueMap(), "tower").asString() == kKnights) knights = point(portrait);
        }
        std::string fifth;
        for (const Value& slot : at(opened, "slots").asValueVector()) {
            if (at(slot.asValueMap(), "position").asInt() == 4) fifth = point(slot);
        }
        ASSERT_FALSE(knights.empty() || fifth.empty()) << output("open");
        const std::string script = std::string("480 tap ") + kTowersButton + "\n840 tap " + knights + "\n860 tap " +
                                   point(at(opened, "action")) + "\n880 tap " + fifth + "\n920 tap " +
                                   point(at(opened, "done")) + "\n980 end\n";
        ASSERT_EQ(run("equip", {"--start", "map"}, _dir.write("equip_script.txt", script)), 0) << output("equip");
        const ValueMap saved = plist(_dir.file("save") + "/save_data.plist");
        ASSERT_EQ(at(at(at(saved, "towers").asValueMap(), kKnights).asValueMap(), "position").asInt(), 4);
    }
    std::vector<std::string> withSave() const { return {"--level", "2", "--save-dir", _dir.file("save")}; }
};

TEST_F(CampaignKindsRunTest, TheDarkKnightsWonOnLevelOneShowTheirGuardsStrikeAndWinLevelTwo)
{
    ASSERT_NO_FATAL_FAILURE(winTheKnights());

    // Level 2 held by two arrow towers and the knights' gatehouse by the road.
    const std::string defended = std::string("1 tower 0 upgrade_tower arrow_tower_1\n1 tower 1 upgrade_tower "
                                             "arrow_tower_1\n1 tower ") +
                                 kGatehouseHolder + " upgrade_tower sample_gatehouse\n60 call_wave\n";
    ASSERT_EQ(play("two", withSave(), defended), 0) << output("two");
    const ValueMap two = report("two");
    EXPECT_EQ(at(two, "errors").asInt(), 0) << output("two");
    EXPECT_EQ(output("two").find("is not loaded"), std::string::npos) << output("two");
    EXPECT_EQ(output("two").find("refused"), std::string::npos) << output("two");
    EXPECT_EQ(at(two, "outcome").asString(), "victory");
    EXPECT_EQ(at(two, "enemies_killed").asInt(), at(two, "enemies_spawned").asInt());
    const std::vector<TraceLine> lines = trace("two");
    EXPECT_GT(countLines(lines, {"sample_guard#-1", "melee", "action"}), 10) << "the guards fight what they hold";
}

} // namespace
