// The level runner on skill ground 9 (level 133) of the committed sample content: units that bring others into
// play. The hive drops mites and pools beside itself, the bloaters burst into mites and poison the footmen, the
// mortar bugs throw acid as they die, the herald's horn at road node 12 launches the ambush and has the herald
// call up more, the eggs hatch, the thief waits with its call and the pterodactyl drops its rider and flies on
// to the exit, so the level is won. Without an error, and one seed gives one trace and one report.
#include "tests/shell/GroundRunTest.h"
#include "tests/shell/TraceLines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using bqtest::framesOf;
using Line = bqtest::TraceLine;

class SkillGround9RunTest : public bqtest::GroundRunTest {
protected:
    SkillGround9RunTest() : GroundRunTest("skill ground 9", "skill_ground_9.txt") {}
};

TEST_F(SkillGround9RunTest, HivesDeathSpawnsTheAmbushAndEggsShowInOneRun)
{
    engine::ValueMap first;
    ASSERT_NO_FATAL_FAILURE(playClean("first", first));
    EXPECT_EQ(first.at("outcome").asString(), "victory") << output();
    EXPECT_EQ(output().find("ERROR: BQSkill"), std::string::npos) << output();
    const std::string text = read("first.txt");
    const std::vector<Line> lines = bqtest::traceLines(text);

    // The hive casts every 6 s; each cast makes two things 0.5 s apart, mites walking the road or pools.
    {
        SCOPED_TRACE("hive");
        const std::vector<int> casts = framesOf(lines, {"sample_hive#-1", "spawner", "action"});
        ASSERT_GE(casts.size(), 3u) << text;
        for (size_t i = 1; i < casts.size(); ++i) EXPECT_EQ(casts[i] - casts[i - 1], 360) << i;
        std::vector<int> made = framesOf(lines, {"sample_hive#-1", "spawner", "spawn", "sample_mite"});
        const std::vector<int> pools = framesOf(lines, {"sample_hive#-1", "spawner", "place", "sample_pool"});
        made.insert(made.end(), pools.begin(), pools.end());
        EXPECT_EQ(made.size(), 2 * casts.size());
        for (int cast : casts) {
            EXPECT_EQ(bqtest::countWithin(made, cast, cast), 1) << cast;
            EXPECT_EQ(bqtest::countWithin(made, cast + 30, cast + 30), 1) << cast;
        }
    }

    // Each bloater's death brings three mites 0.25 s apart and poisons footmen round it; each mortar bug's
    // throws four blobs 0.3 s apart.
    {
        SCOPED_TRACE("deaths");
        const std::vector<int> bloaters = framesOf(lines, {"unit", "sample_bloater", "", "killed"});
        ASSERT_EQ(bloaters.size(), 2u) << text;
        const std::vector<int> mites = framesOf(lines, {"sample_bloater#-1", "spawn_unit_on_death", "spawn", "sample_mite"});
        ASSERT_EQ(mites.size(), 6u);
        for (size_t i = 0; i < bloaters.size(); ++i) {
            EXPECT_EQ(bqtest::countWithin(mites, bloaters[i], bloaters[i] + 31), 3) << i;
        }
        EXPECT_FALSE(framesOf(lines, {"sample_bloater#-1", "area_modifier_death", "affect", "footman"}).empty());
        const std::vector<int> bugs = framesOf(lines, {"unit", "sample_mortar_bug", "", "killed"});
        ASSERT_EQ(bugs.size(), 2u);
        const std::vector<int> throws = framesOf(lines, {"sample_mortar_bug#-1", "spawn_on_death", "throw"});
        ASSERT_EQ(throws.size(), 8u);
        for (int bug : bugs) EXPECT_EQ(bqtest::countWithin(throws, bug, bug + 55), 4) << bug;
    }

    // The herald's horn launches the ambush once; its entry for the herald is performed at its cast 1 s later.
    {
        SCOPED_TRACE("herald");
        const std::vector<int> launches = framesOf(lines, {"sample_herald#-1", "launch_waves", "launch", "ambush"});
        ASSERT_EQ(launches.size(), 1u) << text;
        const std::vector<int> performed = framesOf(lines, {"sample_herald#-1", "run_spawner", "perform"});
        ASSERT_EQ(performed.size(), 1u);
        EXPECT_NEAR(performed[0] - launches[0], 60 + 24, 2);
    }

    // Both eggs hatch 5 s after they come, each into a velociraptor with its entrance.
    {
        SCOPED_TRACE("eggs");
        const std::vector<int> eggs = framesOf(lines, {"unit", "sample_egg", "path"});
        const std::vector<int> hatched = framesOf(lines, {"sample_egg#-1", "spawn_velociraptor", "hatch", "velociraptor"});
        ASSERT_EQ(eggs.size(), 2u) << text;
        ASSERT_EQ(hatched.size(), 2u);
        for (size_t i = 0; i < eggs.size(); ++i) EXPECT_EQ(hatched[i] - eggs[i], 300) << i;
        EXPECT_EQ(framesOf(lines, {"velociraptor#-1", "egg_spawn", "start"}), hatched);
    }

    // The thief waits with its call; the pterodactyl drops its one rider and flies on to the exit without it,
    // so the level ends.
    EXPECT_EQ(framesOf(lines, {"sample_thief#-1", "call_anim", "start"}).size(), 1u);
    const std::vector<int> drops =
        framesOf(lines, {"sample_pterodactyl#-1", "pterodactyl_dwarf_spawn", "spawn", "sample_rider"});
    ASSERT_EQ(drops.size(), 1u) << text;
    const std::vector<int> escaped = framesOf(lines, {"unit", "sample_pterodactyl", "escaped"});
    ASSERT_EQ(escaped.size(), 1u) << text;
    EXPECT_GT(escaped[0], drops[0]);

    ASSERT_EQ(run("second"), 0) << output();
    EXPECT_EQ(read("second.txt"), text);
    EXPECT_EQ(report("second"), first);
}

class SkillGround9HeraldRunTest : public bqtest::GroundRunTest {
protected:
    SkillGround9HeraldRunTest() : GroundRunTest("skill ground 9", "skill_ground_9_herald.txt") {}
};

TEST_F(SkillGround9HeraldRunTest, AHeraldFelledBeforeItsCallPerformsNoSpawn)
{
    // Seed 5: the spawner asks the herald to call up more 40 frames after the blast has felled it.
    ASSERT_EQ(run("felled", {"--seed", "5"}), 0) << output();
    const engine::ValueMap report = GroundRunTest::report("felled");
    EXPECT_EQ(report.at("errors").asInt(), 0) << output();
    const std::string text = read("felled.txt");
    const std::vector<Line> lines = bqtest::traceLines(text);
    const std::vector<int> killed = framesOf(lines, {"unit", "sample_herald", "", "killed"});
    ASSERT_EQ(killed, std::vector<int>{1075}) << text;
    EXPECT_FALSE(framesOf(lines, {"sample_herald#-1", "launch_waves", "launch"}).empty()) << "its horn blew first";
    for (const char* event : {"start", "action", "perform"}) {
        EXPECT_TRUE(framesOf(lines, {"sample_herald#-1", "run_spawner", event}).empty()) << event << "\n" << text;
    }
}

} // namespace
