// The level runner on the stun ground (level 180): a grunt stunned or frozen and then intimidated while the
// first hold lasts is set free when the last of them ends, so it walks on and the level ends; by the runner's
// modifier lines, and as a player brings it about with the mammoth hero's stomps under a frost tower.
#include "engine/foundation/FileUtils.h"
#include "engine/foundation/Value.h"
#include "tests/shell/RunGame.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using engine::Value;
using engine::ValueMap;

constexpr int kFrames = 8000;
constexpr int kNoteGap = 300;

class DisabledUnitsRunTest : public ::testing::Test {
protected:
    void SetUp() override { setenv("BQ_ASSET_ROOT", BQ_SOURCE_ASSETS, 1); }

    // The stun ground played with the script and a note of the field every kNoteGap frames and a frame later;
    // the report.
    ValueMap play(const std::string& name, int seed, std::string script, const std::vector<std::string>& more = {})
    {
        for (int frame = kNoteGap; frame < kFrames; frame += kNoteGap) {
            script += std::to_string(frame) + " report\n" + std::to_string(frame + 1) + " report\n";
        }
        std::vector<std::string> args{"--headless",  "--level", "180", "--seed", std::to_string(seed), "--script",
                                      _dir.write(name + ".txt", sorted(script)), "--report",
                                      _dir.file(name + ".plist"), "--frames", std::to_string(kFrames)};
        args.insert(args.end(), more.begin(), more.end());
        EXPECT_EQ(bqtest::runGame(args, _dir.file(name + ".out")), 0);
        return engine::FileUtils::getInstance()->getValueMapFromFile(_dir.file(name + ".plist"));
    }

    // Script lines in frame order.
    static std::string sorted(const std::string& script)
    {
        std::multimap<int, std::string> lines;
        std::istringstream in(script);
        for (std::string line; std::getline(in, line);) lines.emplace(std::atoi(line.c_str()), line);
        std::string out;
        for (const auto& entry : lines) out += entry.second + "\n";
        return out;
    }

    // The enemies noted at the frame, as type, health and place.
    static std::multiset<std::string> enemiesAt(const ValueMap& report, int frame)
    {
        std::multiset<std::string> enemies;
        for (const Value& note : report.at("unit_reports").asValueVector()) {
            if (note.asValueMap().at("frame").asInt() != frame) continue;
            for (const Value& unit : note.asValueMap().at("units").asValueVector()) {
                const ValueMap& fields = unit.asValueMap();
                if (fields.at("army").asInt() != 0) continue;
                enemies.insert(bqtest::unitText(fields));
            }
        }
        return enemies;
    }

    // An enemy noted in one place with the same health over 600 frames and a frame more; "" when none is.
    static std::string standing(const ValueMap& report)
    {
        for (int frame = kNoteGap; frame + 601 < kFrames; frame += kNoteGap) {
            for (const std::string& enemy : enemiesAt(report, frame)) {
                if (enemiesAt(report, frame + 300).count(enemy) != 0 &&
                    enemiesAt(report, frame + 600).count(enemy) != 0 &&
                    enemiesAt(report, frame + 601).count(enemy) != 0) {
                    return enemy + " from frame " + std::to_string(frame);
                }
            }
        }
        return "";
    }

    bqtest::TempDir _dir;
};

TEST_F(DisabledUnitsRunTest, AGruntStunnedOrFrozenThenIntimidatedWalksOnWhenBothEnd)
{
    for (const char* first : {"modifier_sample_stun", "modifier_sample_freeze"}) {
        SCOPED_TRACE(first);
        const ValueMap report = play(first, 7,
                                     "60 call_wave\n400 modifier enemy:1 " + std::string(first) +
                                         "\n450 modifier enemy:1 modifier_sample_intimidation\n");
        const std::string outcome = report.at("outcome").asString();
        EXPECT_TRUE(outcome == "victory" || outcome == "defeat") << outcome;
        EXPECT_EQ(standing(report), "");
    }
}

TEST_F(DisabledUnitsRunTest, GruntsStompedByTheMammothUnderTheFrostTowerWalkOn)
{
    for (int seed : {7, 11}) {
        SCOPED_TRACE(seed);
        const ValueMap report = play("mammoth_" + std::to_string(seed), seed,
                                     "1 tower 1 upgrade_tower tower_frost\n60 call_wave\n100 tap_map 120 294\n"
                                     "110 tap_map 440 384\n700 call_wave\n",
                                     {"--hero", "hero_mammoth"});
        const std::string outcome = report.at("outcome").asString();
        EXPECT_TRUE(outcome == "victory" || outcome == "defeat") << outcome;
        EXPECT_EQ(standing(report), "");
    }
}

} // namespace
