// The level runner on skill ground 12 (level 136) of the committed sample content: the saboteurs' modifier
// reaches the towers nearest to them, the banner tower's aura its neighbours, the footmen's post upgraded into
// the knights' post keeps two mega knights, who knock the demon back (retreating in its own stun) while its punch
// holds and frees them, fight after fight, the executioner kills outright, the medic heals and the swamp monster
// feeds on its kills; the saboteurs' and the troll's stuns block the towers they reach while they last. The
// knights never hurt the demon: the arrow tower built late across the upper road brings it down and the level is
// won. One seed gives one trace and one report.
#include "engine/foundation/Value.h"
#include "tests/shell/GroundRunTest.h"
#include "tests/shell/TraceLines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using bqtest::countLines;
using bqtest::framesOf;
using bqtest::TraceLine;

class SkillGround12RunTest : public bqtest::GroundRunTest {
protected:
    SkillGround12RunTest() : GroundRunTest("136", "skill_ground_12.txt") {}

    // "type holder" of each tower the report of the frame lists with the stun on it.
    static std::vector<std::string> stunnedTowers(const engine::ValueMap& report, int frame)
    {
        std::vector<std::string> found;
        for (const engine::Value& entry : report.at("unit_reports").asValueVector()) {
            if (entry.asValueMap().at("frame").asInt() != frame) continue;
            for (const engine::Value& tower : entry.asValueMap().at("towers").asValueVector()) {
                const engine::ValueMap& fields = tower.asValueMap();
                for (const engine::Value& id : fields.at("modifiers").asValueVector()) {
                    if (id.asString() == "tower_stun") {
                        found.push_back(fields.at("type").asString() + " " + std::to_string(fields.at("holder").asInt()));
                    }
                }
            }
        }
        return found;
    }
};

TEST_F(SkillGround12RunTest, TowersTakeTheSkillsModifiersTheKnightsHoldTheDemonAndTheMonsterFeeds)
{
    engine::ValueMap first;
    ASSERT_NO_FATAL_FAILURE(playClean("first", first));
    const std::string text = read("first.txt");
    const std::vector<TraceLine> lines = bqtest::traceLines(text);

    // The saboteurs' modifier reaches towers, at most two at a time; the banner's aura never its own tower.
    EXPECT_GT(countLines(lines, {"sample_saboteur#-1", "tower_modifier", "tower"}), 0) << text;
    for (const TraceLine& line : lines) {
        if (line.is({"sample_saboteur#-1", "tower_modifier", "towers"})) {
            EXPECT_LE(std::stoi(line.words.back()), 2);
        }
    }
    EXPECT_GT(countLines(lines, {"sample_banner_tower#2", "aura_with_towers", "aura", "arrow_tower_1"}), 0) << text;
    EXPECT_EQ(countLines(lines, {"sample_banner_tower#2", "aura_with_towers", "aura", "sample_banner_tower"}), 0);

    // The footmen's post, upgraded, keeps two mega knights of the player's side and no footman.
    const engine::ValueMap& early = first.at("unit_reports").asValueVector().at(0).asValueMap();
    ASSERT_EQ(early.at("frame").asInt(), 680);
    std::vector<std::string> posts;
    for (const engine::Value& tower : early.at("towers").asValueVector()) {
        if (tower.asValueMap().at("holder").asInt() == 5) posts.push_back(tower.asValueMap().at("type").asString());
    }
    EXPECT_EQ(posts, std::vector<std::string>{"sample_knight_post"});
    std::vector<std::string> soldiers;
    for (const engine::Value& unit : early.at("units").asValueVector()) {
        const engine::ValueMap& fields = unit.asValueMap();
        const std::string& type = fields.at("type").asString();
        if (type != "mega_knight" && type != "footman") continue;
        soldiers.push_back(type + " " + std::to_string(fields.at("army").asInt()));
    }
    EXPECT_EQ(soldiers, (std::vector<std::string>{"mega_knight 1", "mega_knight 1"}));

    // A knight knocks the demon back; the demon's punch holds a knight and frees it as it lands.
    EXPECT_GT(countLines(lines, {"mega_knight#-1", "megaknight_knockback", "knockback", "demon_dizezu"}), 0) << text;
    const std::vector<int> holds = framesOf(lines, {"demon_dizezu#-1", "demon_dizezu_punch", "hold", "mega_knight"});
    const std::vector<int> releases = framesOf(lines, {"demon_dizezu#-1", "demon_dizezu_punch", "release", "mega_knight"});
    const std::vector<int> punches = framesOf(lines, {"demon_dizezu#-1", "demon_dizezu_punch", "action"});
    // A knight whose knockback has not struck yet is interrupted instead of held; the punch lets him go as well.
    const std::vector<int> interrupts = framesOf(lines, {"demon_dizezu#-1", "demon_dizezu_punch", "interrupt", "mega_knight"});
    ASSERT_FALSE(holds.empty()) << text;
    ASSERT_EQ(releases.size(), holds.size() + interrupts.size());
    for (int hold : holds) EXPECT_EQ(bqtest::countWithin(releases, hold + 1, hold + 30), 1) << "held until " << hold;
    for (int release : releases) {
        EXPECT_NE(std::find(punches.begin(), punches.end(), release), punches.end()) << "freed by the punch";
    }

    // Each knockback frees both sides, and they pair again: the punch that comes while the demon walks back to
    // its melee spot holds the knight, the demon reaches the spot and the knights strike on, every few seconds,
    // until the demon falls; with the knight it fought dead, the demon takes on the other instead of walking by.
    const std::vector<int> knockbacks =
        framesOf(lines, {"mega_knight#-1", "megaknight_knockback", "knockback", "demon_dizezu"});
    ASSERT_GE(knockbacks.size(), 20u) << text;
    for (std::size_t i = 1; i < knockbacks.size(); ++i) {
        EXPECT_LT(knockbacks[i] - knockbacks[i - 1], 600) << "knockback " << i;
    }
    EXPECT_GT(knockbacks.back(), 8000);
    EXPECT_GT(bqtest::countWithin(holds, knockbacks.front() + 1, 9000), 3) << "holds after the first knockback";
    EXPECT_TRUE(framesOf(lines, {"unit", "demon_dizezu", "escaped"}).empty()) << text;

    // The knights' blows do no harm: nothing hurts the demon until the arrow tower across the upper road is up,
    // whose arrows bring it down; the level is then won with every enemy accounted for.
    const std::vector<int> built = framesOf(lines, {"arrow_tower_1#9", "build", "finish"});
    const std::vector<int> hits = framesOf(lines, {"bullet", "parabole", "hit", "demon_dizezu"});
    const std::vector<int> killed = framesOf(lines, {"unit", "demon_dizezu", "", "killed"});
    ASSERT_EQ(built.size(), 1u) << text;
    ASSERT_FALSE(hits.empty()) << text;
    EXPECT_GT(hits.front(), built[0]) << "no hit before the tower";
    ASSERT_EQ(killed.size(), 1u) << text;
    EXPECT_GT(killed[0], built[0]);
    EXPECT_EQ(first.at("outcome").asString(), "victory");
    EXPECT_EQ(first.at("enemies_spawned").asInt(), first.at("enemies_killed").asInt() +
                                                       first.at("enemies_escaped").asInt() +
                                                       first.at("enemies_removed").asInt());

    // Each knockback sends the demon back in its own stun, retreating, and out of the retreat when its 0.5 s end.
    const std::vector<int> retreats = framesOf(lines, {"demon_dizezu#-1", "stun_demon_dizezu", "retreat"});
    const std::vector<int> outs = framesOf(lines, {"demon_dizezu#-1", "demon_dizezu_retreat_out", "start"});
    EXPECT_EQ(retreats, knockbacks);
    for (int knockback : knockbacks) {
        EXPECT_EQ(bqtest::countWithin(outs, knockback + 25, knockback + 35), 1) << knockback;
    }

    // The swamp monster heals a tenth of its 260 for each kill; the executioner kills outright.
    const int feeds = countLines(lines, {"sample_swamp_monster#-1", "swamp_monster_carnivore", "heal"});
    EXPECT_GT(feeds, 0) << text;
    EXPECT_EQ(countLines(lines, {"sample_swamp_monster#-1", "swamp_monster_carnivore", "heal", "26"}), feeds);
    EXPECT_GT(countLines(lines, {"sample_executioner#-1", "melee_instakill", "instakill"}), 0) << text;

    // The medic by the knights heals them once the demon has worn them below half their health, and no one else.
    const std::vector<int> heals = framesOf(lines, {"sample_medic#-1", "heal", "action"});
    ASSERT_FALSE(heals.empty()) << text;
    EXPECT_EQ(framesOf(lines, {"sample_medic#-1", "heal", "hit", "mega_knight"}), heals);
    EXPECT_EQ(countLines(lines, {"sample_medic#-1", "heal", "hit"}), static_cast<int>(heals.size()));

    // The troll's two blows on the plants, each followed by the shaking skill.
    const std::vector<int> firstPlant = framesOf(lines, {"sample_grand_troll#-1", "melee_plant_or_nest_kill", "phase", "1"});
    const std::vector<int> secondPlant = framesOf(lines, {"sample_grand_troll#-1", "melee_plant_or_nest_kill", "phase", "2"});
    const std::vector<int> shakes = framesOf(lines, {"sample_grand_troll#-1", "tower_modifier_with_shake", "start"});
    ASSERT_EQ(firstPlant.size(), 1u) << text;
    ASSERT_EQ(secondPlant.size(), 1u);
    ASSERT_EQ(shakes.size(), 2u);
    EXPECT_LT(firstPlant[0], shakes[0]);
    EXPECT_LT(shakes[0], secondPlant[0]);
    EXPECT_LT(secondPlant[0], shakes[1]);

    // The saboteurs' and the troll's stuns block the towers they reach for their time: the reports list them
    // while they last, and a blocked arrow tower shoots no more until its stun has run out.
    const std::vector<int> stuns = framesOf(lines, {"sample_saboteur#-1", "tower_modifier", "tower", "arrow_tower_1"});
    ASSERT_GE(stuns.size(), 2u) << text;
    EXPECT_EQ(stunnedTowers(first, 680), std::vector<std::string>{"arrow_tower_1 0"});
    EXPECT_TRUE(stunnedTowers(first, 1060).empty());
    EXPECT_EQ(stunnedTowers(first, 1280).size(), 2u);
    EXPECT_EQ(stunnedTowers(first, 4925).size(), 3u) << "the troll's shake reaches three towers";
    EXPECT_TRUE(stunnedTowers(first, 5050).empty());
    const std::vector<int> shots = framesOf(lines, {"arrow_tower_1#0", "range", "start"});
    const int freed = stuns[1] + 180;
    EXPECT_GT(bqtest::countWithin(shots, stuns[0] - 100, stuns[0]), 0) << "it shot before";
    EXPECT_EQ(bqtest::countWithin(shots, stuns[0] + 1, freed), 0) << "blocked for 3 s, twice";
    EXPECT_GT(bqtest::countWithin(shots, freed + 1, freed + 150), 0) << "shooting again";

    ASSERT_EQ(run("second"), 0) << output();
    EXPECT_EQ(read("second.txt"), text);
    EXPECT_EQ(report("second"), first);
}

} // namespace
