/*
 * Runs the skills that play an animation on the bench's fixed 1/60 s steps and compares the trace
 * and the owner's visible animation with what the settings ask for. An owner is built with
 * animations of known length and its skills; stepping then lets automatic skills start by
 * themselves, while manual ones need a call. The trace keeps start, finish and cancel events under
 * the skill's id, or its key when it has no id. Its counts add up until it is cleared, so tests
 * either clear it or compare with an earlier count.
 */
#include "game/skills/BQSkillSimpleAnimation.h"

#include "game/app/BQUtils.h"
#include "game/entities/BQTower.h"
#include "game/skills/BQSkillFactory.h"
#include "game/skills/BQSkillTowerIgnisAltarCharge.h"
#include "tests/game/support/SkillBench.h"
#include "tests/support/CaptureStdout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <typeindex>
#include <typeinfo>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

namespace {

using Names = std::vector<std::string>;

Value list(std::initializer_list<Value> values)
{
    return Value(ValueVector(values));
}

class BQSkillSimpleAnimationGLTest : public bqtest::SkillBench {
protected:
    void SetUp() override
    {
        SkillBench::SetUp();
        // Each animation has its own length: 3, 5, 7, 4, 6 frames of 0.033 s.
        addAnimation("flutter", 3);
        addAnimation("fold", 5);
        addAnimation("unfold", 7);
        addAnimation("levelUp", 4);
        addAnimation("charge", 6);
        addAnimation("idle", 2);
    }

    // A stepped level object with the bench animations and the one skill.
    BQGameObject* ownerWith(ValueMap skill)
    {
        // The skill is wrapped in a list of one, so tests can take it from getSkills().at(0).
        const ValueMap settings = withSkills(withAnimations({{"type", Value("bench_owner")}, {"tag", Value(7)}},
                                                            {"flutter", "fold", "unfold", "levelUp", "charge"}),
                                             {Value(std::move(skill))});
        BQGameObject* owner = placeObject(settings, Vec2(400.0f, 500.0f));
        EXPECT_NE(owner, nullptr);
        return owner;
    }
};

// One row per key of the family: made through the factory from an entity's "skills", stepped on the bench.
TEST_F(BQSkillSimpleAnimationGLTest, EveryKeyOfTheFamilyMakesItsClassAndRunsAsItsSettingsSay)
{
    // One case: the settings beyond the key, the exact class expected and what 150 steps, or 2.5
    // s, should show. A name seen again directly after itself is not added, so two runs of
    // "flutter" still give one entry.
    struct Row {
        const char* key;
        ValueMap extra;
        std::type_index type;
        int firstStart;  // fixed step of the first start, -1 for none within the run
        Names animations;
        int finishes;
    };
    const std::type_index plain(typeid(BQSkill));
    // The first five rows and "level_up", manual by its type 2, do not start at all. A main skill
    // with a cooldown is ready on step 1 instead of after its wait. At 3 s the sequence cannot run
    // twice in 2.5 s; the altar's 1 s would allow it, but the altar turns manual only after its
    // first charge.
    const Row rows[] = {
        {"dummy", {{"dummy", Value(true)}, {"main", Value(true)}, {"cooldown", Value(0.5f)}}, plain, -1, {}, 0},
        {"rally", {{"range", Value(80)}}, plain, -1, {}, 0},
        {"forward", {{"forward_key", Value("shoot")}}, plain, -1, {}, 0},
        {"forward_necromancer", {}, plain, -1, {}, 0},
        {"range_on_unit", {{"range", Value(120)}}, plain, -1, {}, 0},
        // 1 s: ready when the 60th step takes it below 0; again 1 s after each start.
        {"simple_animation", {{"cooldown", Value(1)}, {"animation", Value("flutter")}},
         std::type_index(typeid(BQSkillSimpleAnimation)), 60, {"flutter"}, 2},
        {"simple_animation", {{"cooldown", Value(3)}, {"main", Value(true)}, {"animation", list({list({Value("fold"), Value("unfold")})})}},
         std::type_index(typeid(BQSkillSimpleAnimation)), 1, {"fold", "unfold"}, 1},
        {"level_up", {{"type", Value(2)}, {"animation", Value("levelUp")}},
         std::type_index(typeid(BQSkillSimpleAnimation)), -1, {}, 0},
        {"ignis_altar_charge", {{"main", Value(true)}, {"cooldown", Value(1)}, {"animation", Value("charge")}},
         std::type_index(typeid(BQSkillTowerIgnisAltarCharge)), 1, {"charge"}, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.key);
        ValueMap settings = row.extra;
        settings["key"] = Value(row.key);
        BQGameObject* owner = ownerWith(settings);
        ASSERT_EQ(owner->getSkills().size(), 1u);
        BQSkill* skill = owner->getSkills().at(0);
        // typeid of the object compares the exact class; a dynamic_cast would also accept a class
        // derived from it.
        EXPECT_EQ(std::type_index(typeid(*skill)), row.type);

        // Two rows share the key "simple_animation", so events left by the earlier one would be
        // counted for the later.
        clearTrace();
        int firstStart = -1;
        Names shown;
        for (int step = 1; step <= 150; ++step) {
            stepFrames(1);
            if (firstStart < 0 && traceCount(row.key, "start") > 0) firstStart = step;
            const std::string name = shownAnimation(owner);
            if (!name.empty() && (shown.empty() || shown.back() != name)) shown.push_back(name);
        }
        EXPECT_EQ(firstStart, row.firstStart);
        EXPECT_EQ(shown, row.animations);
        EXPECT_EQ(traceCount(row.key, "finish"), row.finishes);
        // The owner leaves before the next row, or its skill would go on stepping and could add
        // events under the same key.
        owner->removeFromParentAndCleanup(true);
    }
}

TEST_F(BQSkillSimpleAnimationGLTest, TheAltarChargesOnceByItselfThenOnlyWhenStarted)
{
    BQGameObject* altar = ownerWith({{"key", Value("ignis_altar_charge")}, {"main", Value(true)}, {"cooldown", Value(0.5f)},
                                     {"animation", Value("charge")}});
    BQSkill* charge = altar->getSkills().at(0);
    // 120 steps are 2 s, four cooldowns of 0.5 s, so a skill still automatic would have started
    // again.
    stepFrames(120);
    EXPECT_EQ(traceCount("ignis_altar_charge", "start"), 1);
    EXPECT_EQ(charge->getType(), BQSkill::kManualOnly);

    EXPECT_TRUE(altar->startOrQueueSkill(charge));
    // The 6 frames last 0.198 s, about 12 steps, so 30 steps hold the whole charge and its finish.
    EXPECT_EQ(stepWatchingAnimations(altar, 30), Names{"charge"});
    EXPECT_EQ(traceCount("ignis_altar_charge", "finish"), 2);
    stepFrames(120);
    EXPECT_EQ(traceCount("ignis_altar_charge", "start"), 2);
}

TEST_F(BQSkillSimpleAnimationGLTest, TheAltarTowerChargesOnceAndPricesItsLevels)
{
    // A cooldown of 0 never ticks: the altar needs one to be ready on its first step.
    const ValueMap charge{{"key", Value("ignis_altar_charge")}, {"main", Value(true)}, {"animation", Value("charge")},
                          {"cooldown", Value(1)}, {"cost", list({Value(0), Value(100), Value(150)})}, {"max_level", Value(3)}};
    BQTower* altar = placeTower(withSkills(withAnimations({{"type", Value("sample_altar")}}, {"charge", "idle"}), {Value(charge)}), 1);
    ASSERT_NE(altar, nullptr);
    BQSkill* skill = altar->getSkill("ignis_altar_charge");
    EXPECT_EQ(altar->getMainSkill(), skill);
    // Counted from 0, entry 1 of the cost list is the price read first: 100. After levelUp it is
    // entry 2, 150, and the upgrade takes a tenth off: 150 * 0.9 = 135.
    EXPECT_EQ(skill->getCost(), 100);
    EXPECT_EQ(skill->getMaxLevel(), 3);
    EXPECT_EQ(stepWatchingAnimations(altar, 120), (Names{"idle", "charge", "idle"}))
        << "idle as built, then one charge, then idle again as the tower hears the skill finished";
    EXPECT_EQ(traceEvents("ignis_altar_charge"), (Names{"start", "finish"}));
    skill->levelUp();
    EXPECT_EQ(skill->getCost(), 150);
    setUpgradeActive(7, true);
    EXPECT_EQ(skill->getCost(), 135);
}

TEST_F(BQSkillSimpleAnimationGLTest, ASequenceFinishesWhenItsLastAnimationEnds)
{
    BQGameObject* owner = ownerWith({{"key", Value("simple_animation")}, {"main", Value(true)}, {"cooldown", Value(10)},
                                     {"animation", list({list({Value("fold"), Value("unfold")})})}});
    stepFrames(1);
    ASSERT_EQ(traceCount("simple_animation", "start"), 1);
    // 5 + 7 frames of 0.033 s = 0.396 s: the finish comes with the 24th step after the start.
    const int finished = stepUntil([&] { return traceCount("simple_animation", "finish") == 1; }, 60);
    // One step of slack on either side absorbs rounding in the summed frame times.
    EXPECT_GE(finished, 23);
    EXPECT_LE(finished, 25);
    EXPECT_EQ(owner->getCurrentSkill(), nullptr);
}

TEST_F(BQSkillSimpleAnimationGLTest, EachRunPlaysOneOfTheAlternativesDrawnAtRandom)
{
    BQGameObject* owner = ownerWith({{"key", Value("simple_animation")}, {"cooldown", Value(0.5f)}, {"main", Value(true)},
                                     {"animation", list({Value("flutter"), Value("charge")})}});
    std::map<std::string, int> runs;
    for (int run = 0; run < 20; ++run) {
        // The trace is not cleared between runs, so this is the number of runs so far. They have
        // finished by now, which is why the loop below can wait for as long as the finish count
        // still equals it.
        const int starts = traceCount("simple_animation", "start");
        ASSERT_GT(stepUntil([&] { return traceCount("simple_animation", "start") > starts; }, 60), 0);
        // Sample the run: exactly one alternative shows until it finishes.
        Names shown;
        for (stepFrames(1); traceCount("simple_animation", "finish") == starts; stepFrames(1)) {
            const std::string name = shownAnimation(owner);
            // Searching the whole list, not just its last entry, keeps one entry per name: a run
            // that mixed both animations gives size 2 and fails.
            if (!name.empty() && std::find(shown.begin(), shown.end(), name) == shown.end()) shown.push_back(name);
        }
        ASSERT_EQ(shown.size(), 1u) << "run " << run;
        ++runs[shown.front()];
    }
    // If both are equally likely, twenty runs miss one of them about once in 520,000 tests (2 *
    // 0.5^20).
    EXPECT_GT(runs["flutter"], 0);
    EXPECT_GT(runs["charge"], 0);
}

TEST_F(BQSkillSimpleAnimationGLTest, ATouchStartsATouchableSkillOnlyWhenTheOwnerIsFree)
{
    // The 100 s cooldown keeps "wave" from starting by itself within this test, and the other two
    // are manual, so a running skill here comes from a touch or a direct start.
    ValueMap touchable{{"key", Value("simple_animation")}, {"id", Value("wave")}, {"cooldown", Value(100)},
                       {"animation", Value("flutter")}, {"touchable", Value(true)}};
    ValueMap busy{{"key", Value("simple_animation")}, {"id", Value("busy")}, {"type", Value(2)}, {"animation", Value("unfold")}};
    ValueMap deaf{{"key", Value("simple_animation")}, {"id", Value("deaf")}, {"type", Value(2)}, {"animation", Value("fold")}};
    BQGameObject* owner = placeObject(withSkills(withAnimations({}, {"flutter", "fold", "unfold"}),
                                                 {Value(touchable), Value(busy), Value(deaf)}),
                                      Vec2(200.0f, 200.0f));
    BQSkill* wave = owner->getSkill("wave");

    owner->setEnabled(false);
    wave->onOwnerTouched();
    EXPECT_EQ(owner->getCurrentSkill(), nullptr) << "a disabled owner ignores touches";
    owner->setEnabled(true);

    owner->startOrQueueSkill(owner->getSkill("busy"));
    wave->onOwnerTouched();
    EXPECT_EQ(owner->getCurrentSkill(), owner->getSkill("busy")) << "a running skill keeps the owner";

    // The 7 frames of "unfold" take 0.231 s, about 14 steps, so the owner is free again well
    // within the limit of 60.
    stepUntil([&] { return owner->getCurrentSkill() == nullptr; }, 60);
    owner->getSkill("deaf")->onOwnerTouched();
    EXPECT_EQ(owner->getCurrentSkill(), nullptr) << "not touchable";
    wave->onOwnerTouched();
    EXPECT_EQ(owner->getCurrentSkill(), wave) << "the cooldown is not asked on a touch";
    EXPECT_EQ(stepWatchingAnimations(owner, 20), Names{"flutter"});
    EXPECT_EQ(traceCount("wave", "finish"), 1);
}

TEST_F(BQSkillSimpleAnimationGLTest, ACancelDropsTheAnimationAndItsFinish)
{
    BQGameObject* owner = ownerWith({{"key", Value("simple_animation")}, {"main", Value(true)}, {"cooldown", Value(10)},
                                     {"animation", Value("unfold")}});
    BQSkill* skill = owner->getSkills().at(0);
    // The first step starts the skill and the second leaves it well inside its 14 steps of
    // animation, so the cancel meets a running skill.
    stepFrames(2);
    ASSERT_EQ(owner->getCurrentSkill(), skill);
    EXPECT_TRUE(skill->cancel(false));
    // Thirty steps outlast the dropped animation, so a finish still pending would show in the
    // trace; the 10 s cooldown rules out a second start.
    stepFrames(30);
    EXPECT_EQ(traceEvents("simple_animation"), (Names{"start", "cancel"}));
    EXPECT_EQ(owner->getCurrentSkill(), nullptr);
}

TEST_F(BQSkillSimpleAnimationGLTest, AnAnimationTheOwnerLacksTakesNoTimeAndIsLoggedOnce)
{
    ownerWith({{"key", Value("simple_animation")}, {"main", Value(true)}, {"cooldown", Value(0.1f)},
               {"animation", list({list({Value("flutter"), Value("missing_pose")})})}});
    // Capturing begins after the owner is built, so the log holds what the running skill prints,
    // not messages from its creation.
    bqtest::CaptureStdout out;
    stepFrames(30);
    const std::string log = out.finish();
    EXPECT_GE(traceCount("simple_animation", "finish"), 2) << "the sequence still reaches its finish";
    std::size_t lines = 0;
    // Searching again from at + 1 moves past the hit just found; otherwise the loop would find it
    // for ever. At least two runs met the missing pose, yet one line is expected.
    for (std::size_t at = log.find("ERROR: "); at != std::string::npos; at = log.find("ERROR: ", at + 1)) {
        EXPECT_NE(log.find("missing_pose", at), std::string::npos);
        ++lines;
    }
    EXPECT_EQ(lines, 1u) << log;
}

TEST_F(BQSkillSimpleAnimationGLTest, NothingToPlayFinishesAtOnceWithAnError)
{
    // A missing "animation" and an empty list are the two cases of nothing to play. In both the
    // skill starts, reports the error and finishes within the one step taken.
    const ValueMap cases[] = {
        {},
        {{"animation", Value(ValueVector())}},
    };
    for (const ValueMap& extra : cases) {
        ValueMap settings = extra;
        settings["key"] = Value("simple_animation");
        settings["main"] = Value(true);
        settings["cooldown"] = Value(10);
        BQGameObject* owner = ownerWith(settings);
        clearTrace();
        bqtest::CaptureStdout out;
        stepFrames(1);
        EXPECT_NE(out.finish().find("ERROR: "), std::string::npos);
        EXPECT_EQ(traceEvents("simple_animation"), (Names{"start", "finish"}));
        EXPECT_EQ(owner->getCurrentSkill(), nullptr);
        owner->removeFromParentAndCleanup(true);
    }
}

} // namespace
