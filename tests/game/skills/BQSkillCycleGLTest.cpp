/*
 * Steps real skills on real owners through a rendered scene and checks when they start, finish,
 * act, cancel and cost, along with the sounds, events and achievements they cause. The tests build
 * settings maps, let the skill factory turn them into skills on a bench object, unit or tower,
 * advance the scene in fixed frames and then read the bench's trace, sound and achievement
 * records. Times in the settings are seconds while the tests count frames, 60 to the second, so
 * most step counts sit a little past a multiple of 60 times a delay. Trace, upgrade switches and
 * random generator are shared state, which is why tests clear, set or seed them before they
 * measure.
 */
#include "game/skills/BQSkill.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/EventCustom.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/EventListenerCustom.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/ActionManager.h"
#include "game/app/BQRandom.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQTower.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQCreateBasicInstance.h"
#include "game/skills/BQSkillFactory.h"
#include "tests/game/support/SkillBench.h"
#include "tests/game/support/TestEntities.h"
#include "tests/support/CaptureStdout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

namespace {

using Names = std::vector<std::string>;

// Both numbers are upgrade ids for setUpgradeActive, used by the price and range rows.
constexpr int kTargetingSystem = 1;
constexpr int kMerchant = 7;

// Wraps the values in one list Value, the form in which settings hold per-level numbers, skill
// names and nested maps.
Value list(std::initializer_list<Value> values)
{
    return Value(ValueVector(values));
}

// A simple-animation skill of the id playing "blink" (2 frames) unless the extra settings say otherwise.
Value animated(const char* id, ValueMap extra)
{
    // The map is a copy, so callers can reuse theirs. Key and id are overwritten whatever the
    // caller passed, while the animation is filled in only when absent.
    extra["key"] = Value("simple_animation");
    extra["id"] = Value(id);
    if (extra.count("animation") == 0) extra["animation"] = Value("blink");
    return Value(extra);
}

// A skill that lets the test drive the parts of the base its subclasses use.
class ProbeSkill : public BQSkill {
public:
    // Sets the base's flag directly, so getRange can be checked in its retargeting state without a
    // target or a running skill.
    void setRetargeting(bool retargeting) { _isRetargeting = retargeting; }
    // An action on another node that calls back into the skill after the delay.
    void callLater(engine::Node* node, float delay, std::function<void()> call)
    {
        // The callback goes through bindCallback instead of straight into the action. That binding
        // is what the removal tests rely on: the action sits on a foreign node and may still be
        // pending when the skill's owner has gone.
        node->runAction(BQUtils::delayedCallback(bindCallback(std::move(call)), delay));
    }
    // Ties the listener to the owner's place in the scene graph and also hands it to the skill, so
    // two parties refer to it: the dispatcher and the skill.
    void listen(const std::string& eventName, std::function<void()> heard)
    {
        auto* listener = engine::EventListenerCustom::create(eventName, [heard](engine::EventCustom*) { heard(); });
        engine::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, _owner);
        setEventListener(listener);
    }
    // Opens the base's getter to the tests, which compare the listener's life with that of the
    // skill.
    engine::EventListener* listener() const { return getEventListener(); }
};

// Each test gets owners that know two animations, a short and a long one, and a factory that can
// build the probe skill.
class BQSkillCycleGLTest : public bqtest::SkillBench {
protected:
    void SetUp() override
    {
        SkillBench::SetUp();
        addAnimation("blink", 2);
        // With 30 frames against the 2 of "blink", a skill playing "hold" is still the current one
        // several steps later, which the cancel and queue tests need.
        addAnimation("hold", 30);
        // Must be registered before an owner with a "probe" skill is built, since the factory
        // finds the class by this key. The static casts to ProbeSkill depend on it too.
        BQSkillFactory::getInstance()->registerCreator("probe", &createBasicInstance<ProbeSkill>);
    }

    // Type and tag are set last and replace whatever the caller gave, because the trace test
    // expects exactly "bench_owner" and 7 in each entry.
    ValueMap ownerSettings(const ValueVector& skills, ValueMap settings = {}) const
    {
        settings["type"] = Value("bench_owner");
        settings["tag"] = Value(7);
        return withSkills(withAnimations(settings, {"blink", "hold"}), skills);
    }

    BQGameObject* owner(const ValueVector& skills)
    {
        BQGameObject* object = placeObject(ownerSettings(skills), Vec2(400.0f, 500.0f));
        // Only records the failure and goes on, so a null object is still returned to the caller.
        EXPECT_NE(object, nullptr);
        return object;
    }

    // Asks the factory directly instead of listing the skill in the owner's settings. The forced
    // key guarantees that the cast below meets a ProbeSkill.
    ProbeSkill* probe(BQGameObject* object, ValueMap settings)
    {
        settings["key"] = Value("probe");
        BQSkill* skill = BQSkillFactory::getInstance()->create(object, settings);
        EXPECT_NE(skill, nullptr);
        return static_cast<ProbeSkill*>(skill);
    }

    // "<id> <event>" of the trace, in order.
    Names events() const
    {
        // Leaves out frame and owner, so expectations do not depend on how many frames earlier
        // tests or rows have used.
        Names found;
        for (const BQSkillTraceEntry& entry : trace()) found.push_back(entry.skillId + " " + entry.event);
        return found;
    }
};

// --- The cycle ---

TEST_F(BQSkillCycleGLTest, WhenSkillsStartOnTheirOwners)
{
    // One row is one fresh owner, stepped for a fixed number of frames and judged by its whole
    // trace.
    struct Row {
        const char* name;
        ValueVector skills;
        bool unitOwner;
        // Runs after the owner is placed and before the first step, for states that settings
        // cannot express, such as silenced or disabled.
        std::function<void(BQGameObject*)> prepare;
        // For rows that expect no start this must outlast the cooldown, or the row would pass
        // merely for want of time: 60 steps are 1 s, ten times the 0.1 s cooldown used there.
        int steps;
        // The step on which skill "a" first starts; -1 when it must not start.
        int firstStart;
        // Compared as a whole and in order, so an extra event of any skill fails the row as well.
        Names events;
    };
    const auto none = [](BQGameObject*) {};
    // Steps count from 1. A cooldown of 0.5 s ends on step 30 (0.5 x 60). The list [4, 3, 2] at
    // level 2 gives its second entry, 3 s, hence step 180, where the first entry would give 240
    // and no start within the 190 steps. A main skill skips this first wait. In the enqueue row
    // "nobody" does not exist and "c" has level 0, so of the three names only "b" runs, although
    // its type 2 keeps it from starting by itself.
    const Row rows[] = {
        {"a main skill is ready on the first step", {animated("a", {{"main", Value(true)}, {"cooldown", Value(10)}})},
         false, none, 30, 1, {"a start", "a finish"}},
        {"any other skill waits its full cooldown", {animated("a", {{"cooldown", Value(0.5f)}})}, false, none, 40, 30,
         {"a start", "a finish"}},
        {"cooldown [4, 3, 2] at level 2 is 3 s", {animated("a", {{"cooldown", list({Value(4), Value(3), Value(2)})}, {"level", Value(2)}})},
         false, none, 190, 180, {"a start", "a finish"}},
        {"wave_start 3 waits for wave 3", {animated("a", {{"main", Value(true)}, {"cooldown", Value(1)}, {"wave_start", Value(3)}})},
         false, none, 120, -1, {}},
        {"a second ready skill waits for the first to finish",
         {animated("a", {{"main", Value(true)}, {"cooldown", Value(10)}, {"animation", Value("hold")}}),
          animated("b", {{"main", Value(true)}, {"cooldown", Value(10)}})},
         false, none, 90, 1, {"a start", "a finish", "b start", "b finish"}},
        {"override_other_skill takes the owner over",
         {animated("a", {{"main", Value(true)}, {"cooldown", Value(10)}, {"animation", Value("hold")}}),
          animated("b", {{"main", Value(true)}, {"cooldown", Value(10)}, {"override_other_skill", Value(true)}})},
         false, none, 90, 1, {"a start", "b start", "b finish"}},
        {"type 2 never starts by itself", {animated("a", {{"main", Value(true)}, {"cooldown", Value(0.1f)}, {"type", Value(2)}})},
         false, none, 60, -1, {}},
        {"a silenced skill neither ticks nor starts",
         {animated("a", {{"main", Value(true)}, {"cooldown", Value(0.1f)}, {"can_be_silenced", Value(true)}})}, false,
         [](BQGameObject* object) { object->silenceSkills(); }, 60, -1, {}},
        {"a disabled owner holds its skills", {animated("a", {{"main", Value(true)}, {"cooldown", Value(0.1f)}})}, false,
         [](BQGameObject* object) { object->setEnabled(false); }, 60, -1, {}},
        {"cooldown 0 never gets ready", {animated("a", {})}, false, none, 60, -1, {}},
        {"cooldown 0 with cooldown_override starts whenever the owner is free",
         {animated("a", {{"cooldown_override", Value(true)}})}, false, none, 14, 1,
         {"a start", "a finish", "a start", "a finish", "a start"}},
        {"enqueue_skills queues the learnt skills named",
         {animated("a", {{"main", Value(true)}, {"cooldown", Value(10)},
                         {"enqueue_skills", list({Value(ValueMap{{"skillId", Value("nobody")}}),
                                                  Value(ValueMap{{"skillId", Value("c")}}),
                                                  Value(ValueMap{{"skillId", Value("b")}})})}}),
          animated("b", {{"type", Value(2)}}), animated("c", {{"type", Value(2)}, {"level", Value(0)}})},
         false, none, 30, 1, {"a start", "a finish", "b start", "b finish"}},
        // Unit owners: the start conditions that concern the owner unit.
        {"a standing unit is not fighting", {animated("a", {{"main", Value(true)}, {"cooldown", Value(10)}, {"cast_while_fighting", Value(true)}})},
         true, none, 30, -1, {}},
        {"dont_cast_while_fighting lets a standing unit act",
         {animated("a", {{"main", Value(true)}, {"cooldown", Value(10)}, {"dont_cast_while_fighting", Value(true)}})}, true,
         none, 30, 1, {"a start", "a finish"}},
        {"cast_only_moving holds a unit that stands",
         {animated("a", {{"main", Value(true)}, {"cooldown", Value(10)}, {"cast_only_moving", Value(true)}})}, true, none, 30, -1, {}},
        {"run_only_if_walk_type 0 holds a standing unit",
         {animated("a", {{"main", Value(true)}, {"cooldown", Value(10)}, {"run_only_if_walk_type", Value(0)}})}, true, none, 30, -1, {}},
        {"a blocking modifier holds the unit",
         {animated("a", {{"main", Value(true)}, {"cooldown", Value(10)}, {"dont_cast_while_have_modifiers_id", list({Value("frozen")})}})},
         true, [](BQGameObject* object) { bqtest::attachTestModifier(object, {{"id", Value("frozen")}}); }, 30, -1, {}},
        {"safe_nodes_start holds a path walker near its entrance",
         {animated("a", {{"main", Value(true)}, {"cooldown", Value(10)}, {"safe_nodes_start", Value(5)}})}, true, none, 30, -1, {}},
    };
    for (const Row& row : rows) {
        // Adds the row's name to each failure below, as all rows share the same assertion lines.
        SCOPED_TRACE(row.name);
        BQGameObject* object = nullptr;
        // Units need walk, block and health settings that plain objects do without, so the two
        // kinds are placed by different helpers.
        if (row.unitOwner) {
            // Standing unless the row is about path walkers.
            const int walkType = std::string(row.name).find("path walker") != std::string::npos ? 1 : 2;
            // The walk type comes from the row's name: only a name containing "path walker" gives
            // 1, every other unit row gets 2. Renaming a row can therefore change what it tests.
            ValueMap settings = ownerSettings(row.skills, {{"walk_type", Value(walkType)}, {"block_type", Value(3)}, {"health", Value(100)}});
            object = placeUnit(settings, pathNode(0, 50));
        } else {
            object = owner(row.skills);
        }
        ASSERT_NE(object, nullptr);
        row.prepare(object);
        // Drops the entries of earlier rows and anything the preparation has traced, so the
        // comparison covers just the steps below.
        clearTrace();
        int firstStart = -1;
        for (int step = 1; step <= row.steps; ++step) {
            stepFrames(1);
            // Looks after each single step and keeps the first hit, so the number is the exact
            // frame of the start and later starts do not move it.
            if (firstStart < 0 && traceCount("a", "start") > 0) firstStart = step;
        }
        EXPECT_EQ(firstStart, row.firstStart);
        EXPECT_EQ(events(), row.events);
        // Without this the old owner would stay in the scene, and its skills would go on writing
        // "a" events into the next row's trace.
        object->removeFromParentAndCleanup(true);
    }
}

TEST_F(BQSkillCycleGLTest, ASkillWaitingForItsWaveKeepsItsCooldown)
{
    BQGameObject* object = owner({animated("a", {{"cooldown", Value(2)}, {"wave_start", Value(3)}})});
    stepFrames(60);
    // 60 steps are 1 s, so a running cooldown would show about 1 here. The untouched 2 means that
    // a skill held back by its wave does not tick at all.
    EXPECT_FLOAT_EQ(object->getSkill("a")->getRemainingCooldown(), 2.0f);
}

// canExecute is more than a query: it makes the chance roll, and a failed roll puts the full
// cooldown back. The test therefore clears the cooldown before each roll and reads it afterwards
// to see both outcomes.
TEST_F(BQSkillCycleGLTest, AChanceOf30PercentPassesAboutThreeRollsInTenAndEveryMissCostsAFullCooldown)
{
    BQGameObject* object = owner({animated("a", {{"cooldown", Value(4)}, {"chance", Value(0.3f)}, {"cooldown_override", Value(true)}})});
    BQSkill* skill = object->getSkill("a");
    // A fixed seed makes the 1000 rolls repeatable, so the count below cannot change from run to
    // run by luck.
    BQRandom::getInstance()->setSeed(kSeed);
    int passed = 0;
    for (int roll = 0; roll < 1000; ++roll) {
        // Undoes the 4 s that a miss on the previous roll has cost; otherwise the skill would not
        // be ready and the chance would not be what decides.
        skill->clearCooldown();
        if (skill->canExecute()) {
            ++passed;
            EXPECT_FLOAT_EQ(skill->getRemainingCooldown(), 0.0f);
        } else {
            EXPECT_FLOAT_EQ(skill->getRemainingCooldown(), 4.0f);
        }
    }
    // 1000 rolls at 0.3 give 300 on average with a standard deviation of about 14.5, so the limits
    // lie more than three deviations away on either side.
    EXPECT_GT(passed, 250);
    EXPECT_LT(passed, 350);
}

TEST_F(BQSkillCycleGLTest, AnUnforcedCancelOfALockedSkillIsRefused)
{
    BQGameObject* object = owner({animated("a", {{"main", Value(true)}, {"cooldown", Value(3)}, {"animation", Value("hold")},
                                                 {"can_be_canceled", Value(false)}})});
    BQSkill* skill = object->getSkill("a");
    stepFrames(1);
    ASSERT_EQ(object->getCurrentSkill(), skill);
    // The refusal holds on both routes, the skill's own cancel and the owner's cancel of all its
    // skills.
    EXPECT_FALSE(skill->cancel(false));
    EXPECT_FALSE(object->cancelAllSkills(false));
    stepFrames(5);
    EXPECT_EQ(object->getCurrentSkill(), skill) << "the skill goes on";
    EXPECT_TRUE(skill->forceCancel());
    EXPECT_EQ(object->getCurrentSkill(), nullptr);
    // A cancelled skill pays its whole cooldown again, counted from the cancel.
    EXPECT_FLOAT_EQ(skill->getRemainingCooldown(), 3.0f);
    // One second is shorter than the 3 s cooldown, so no second start can slip into the expected
    // trace.
    stepFrames(60);
    EXPECT_EQ(events(), (Names{"a start", "a cancel"})) << "the dropped animation never finishes";
}

TEST_F(BQSkillCycleGLTest, FinishingAndStartingRunTheirListsAndLayers)
{
    // Some lists are given as a single value and some as a list; achievements_on_start and
    // achievements_on_finish show that both forms are accepted.
    ValueMap a{{"main", Value(true)}, {"cooldown", Value(10)}, {"achievements_on_start", Value(kAchievementA)},
               {"achievements_on_finish", list({Value(kAchievementA), Value(kAchievementB)})},
               {"reset_skills_on_start", list({Value("b")})}, {"upgrade_on_finish", Value(true)},
               {"disable_skills_on_end", Value(true)}, {"exec_action_on_finish", Value(true)},
               {"music_finish", Value(ValueMap{{"id", Value("victory_theme")}})}};
    // b ticks first in each step; a's start then restarts b's cooldown.
    BQGameObject* object = owner({animated("b", {{"cooldown", Value(6)}}), animated("a", a)});
    stepFrames(1);
    // Without the restart the value would be one frame below 6, since the skill has already ticked
    // in this step.
    EXPECT_EQ(object->getSkill("b")->getRemainingCooldown(), 6.0f);
    // Brings the total to 20 steps, enough for the two-frame animation to finish and far short of
    // the 10 s cooldown, so everything below stems from one run.
    stepFrames(19);
    EXPECT_EQ(events(), (Names{"a start", "a finish", "a action"}));
    // A is named by the start and by the finish and so counts 1 + 1 = 2; B is named by the finish
    // alone.
    EXPECT_EQ(achievementProgress(kAchievementA), 2);
    EXPECT_EQ(achievementProgress(kAchievementB), 1);
    EXPECT_EQ(object->getSkill("a")->getLevel(), 2);
    // Disabling the skills on the end shows up on the owner as a whole, not just on the skill that
    // asked for it.
    EXPECT_FALSE(object->isEnabled());
    // The finish music first shows as a stop of the current music, and its id is then recorded
    // among the played sounds.
    EXPECT_EQ(sounds().musicStops, 1);
    EXPECT_EQ(sounds().played, Names{"victory_theme"});
}

TEST_F(BQSkillCycleGLTest, AStartRestartsTheNamedSkillsOfTheOtherSoldiersOfItsTower)
{
    BQTower* tower = placeTower({}, 0);
    ASSERT_NE(tower, nullptr);
    // Type 2 keeps a ready "strike" from starting by itself, so during the step its cooldown
    // changes only through ticking or through the restart under test.
    const Value strike = animated("strike", {{"cooldown", Value(6)}, {"type", Value(2)}});
    const Value cry = animated("cry", {{"main", Value(true)}, {"cooldown", Value(10)},
                                       {"reset_tower_soldiers_skills_on_start", list({Value("strike")})}});
    // The caller carries "strike" as well, which makes it possible to see that a start leaves the
    // caller's own skill out.
    BQUnit* caller = placeUnit(withSkills({}, {cry, strike}), tower->getRallyPoint(), 1, tower);
    BQUnit* mate = placeUnit(withSkills({}, {strike}), tower->getRallyPoint(), 1, tower);
    BQUnit* stranger = placeUnit(withSkills({}, {strike}), tower->getRallyPoint());
    ASSERT_NE(caller, nullptr);
    ASSERT_NE(mate, nullptr);
    ASSERT_NE(stranger, nullptr);
    // Passing the tower when placing the unit is not the same as enlisting it; both soldiers are
    // also added to the tower's list.
    tower->addSoldier(caller);
    tower->addSoldier(mate);
    // Everyone begins at 0. The cooldown keeps falling below zero once it has run out, so after a
    // step an unrestarted skill is negative and a restarted one is close to 6.
    for (BQUnit* unit : {caller, mate, stranger}) unit->getSkill("strike")->clearCooldown();

    stepFrames(1);
    ASSERT_EQ(caller->getCurrentSkill(), caller->getSkill("cry"));
    // The mate may tick once more in the same step after the restart.
    EXPECT_GE(mate->getSkill("strike")->getRemainingCooldown(), 6.0f - kFrame) << "a soldier of the same tower";
    EXPECT_LT(caller->getSkill("strike")->getRemainingCooldown(), 0.0f) << "not the caller itself";
    EXPECT_LT(stranger->getSkill("strike")->getRemainingCooldown(), 0.0f) << "not a unit of no tower";
}

TEST_F(BQSkillCycleGLTest, ABlowsDamageFeedsItsAchievement)
{
    BQGameObject* object = owner({animated("a", {{"achievement_on_damage_received", Value(kAchievementB)}}), animated("b", {})});
    object->getSkill("a")->onOwnerDamaged(nullptr, 25);
    object->getSkill("a")->onOwnerDamaged(nullptr, 17);
    object->getSkill("b")->onOwnerDamaged(nullptr, 40);
    // 25 + 17 = 42. The 40 taken by "b" does not count, as that skill names no achievement.
    EXPECT_EQ(achievementProgress(kAchievementB), 42);
}

TEST_F(BQSkillCycleGLTest, TriggeredSkillsActAfterTheirTimesWithoutStarting)
{
    // The entries are out of time order on purpose: each delay counts from the call, not from the
    // entry before it. "y" is also far from ready with its 50 s cooldown, which does not hold back
    // a triggered action.
    BQGameObject* object = owner({Value(ValueMap{{"key", Value("probe")}, {"id", Value("spawner")},
                                                 {"triggered_skills", list({Value(ValueMap{{"skillId", Value("x")}, {"action_time", Value(0.5f)}}),
                                                                            Value(ValueMap{{"skillId", Value("y")}, {"action_time", Value(0.2f)}}),
                                                                            Value(ValueMap{{"skillId", Value("z")}, {"action_time", Value(0.1f)}})})}}),
                                  animated("x", {{"type", Value(2)}}), animated("y", {{"type", Value(2)}, {"cooldown", Value(50)}}),
                                  animated("z", {{"type", Value(2)}, {"level", Value(0)}})});
    object->getSkill("spawner")->runTriggeredSkills();
    // 15 steps are 0.25 s: past the 0.1 s of "z" and the 0.2 s of "y", short of the 0.5 s of "x".
    // "z" stays silent because its level is 0.
    stepFrames(15);
    EXPECT_EQ(events(), (Names{"y action"}));
    // At 45 steps, 0.75 s, the last delay has passed too.
    stepFrames(30);
    EXPECT_EQ(events(), (Names{"y action", "x action"})) << "an unlearnt skill is not triggered; nothing starts";
}

// --- Levels, costs and ranges ---

TEST_F(BQSkillCycleGLTest, PricesAndRangesFollowTheLevelAndTheUpgrades)
{
    // A row combines settings, two upgrades and the retargeting state, and expects both numbers;
    // the one it is not about is 0.
    struct Row {
        const char* name;
        ValueMap settings;
        bool targetingSystem;
        bool merchant;
        bool retargeting;
        int cost;
        int range;
    };
    const Value costs = list({Value(100), Value(150), Value(200)});
    // The cost is that of the next level: at level 1 the list gives its second entry, 150, and the
    // merchant takes 10 % off, leaving 135. For ranges the extra reach is added before the
    // targeting system's 10 %: (200 + 40) x 1.1 = 264, while the other order would give 260.
    // Without retargeting the extra 40 is ignored, as the last row shows with 130.
    const Row rows[] = {
        {"the next level's price", {{"cost", costs}}, false, false, false, 150, 0},
        {"past the list the last price", {{"cost", costs}, {"level", Value(3)}}, false, false, false, 200, 0},
        {"no cost", {}, false, true, false, 0, 0},
        {"the merchant's 10 %", {{"cost", costs}}, false, true, false, 135, 0},
        {"merchant_sale false", {{"cost", costs}, {"merchant_sale", Value(false)}}, false, true, false, 150, 0},
        {"a plain range", {{"range", Value(200)}, {"targeting_system", Value(true)}}, false, false, false, 0, 200},
        {"the targeting system", {{"range", Value(200)}, {"targeting_system", Value(true)}}, true, false, false, 0, 220},
        {"not a targeting skill", {{"range", Value(200)}}, true, false, false, 0, 200},
        {"retargeting reaches further", {{"range", Value(200)}, {"targeting_system", Value(true)}, {"retarget_extra_range", Value(40)}},
         true, false, true, 0, 264},
        {"the range of the level", {{"range", list({Value(100), Value(130)})}, {"level", Value(2)}, {"retarget_extra_range", Value(40)}},
         false, false, false, 0, 130},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Both switches are written for every row, including to false, because an upgrade left on
        // by one row would change the prices and ranges of the next.
        setUpgradeActive(kTargetingSystem, row.targetingSystem);
        setUpgradeActive(kMerchant, row.merchant);
        BQGameObject* object = owner({});
        ProbeSkill* skill = probe(object, row.settings);
        skill->setRetargeting(row.retargeting);
        EXPECT_EQ(skill->getCost(), row.cost);
        EXPECT_EQ(skill->getRange(), row.range);
        object->removeFromParentAndCleanup(true);
    }
}

// The skill's level is the number of leading entries the owner's level has reached. With {1, 4, 7}
// an owner at level 6 has passed 1 and 4, which gives level 2.
TEST_F(BQSkillCycleGLTest, SkillsUnlockWithTheirOwnersLevel)
{
    struct Row {
        ValueVector levels;
        int startLevel;
        int ownerLevel;
        int skillLevel;
    };
    const ValueVector steps{Value(1), Value(4), Value(7)};
    // The {3} row with start level 1 shows that a skill already learnt is not lowered when its
    // owner is still below the entry. In {2, 9, 3} at level 5 the 9 stops the count, so the 3
    // behind it does not add a level.
    const Row rows[] = {
        {steps, 0, 0, 0}, {steps, 0, 1, 1}, {steps, 0, 3, 1}, {steps, 0, 4, 2}, {steps, 0, 6, 2},
        {steps, 0, 7, 3}, {steps, 0, 9, 3}, {{Value(3)}, 0, 2, 0}, {{Value(3)}, 1, 2, 1},
        // Only the leading entries count.
        {{Value(2), Value(9), Value(3)}, 0, 5, 1},
    };
    BQGameObject* object = owner({});
    for (const Row& row : rows) {
        // A new skill for each row, since activation raises the level and would carry over into
        // the next one.
        ProbeSkill* skill = probe(object, {{"activate_on_level", Value(row.levels)}, {"level", Value(row.startLevel)}});
        skill->activateForOwnerLevel(row.ownerLevel);
        EXPECT_EQ(skill->getLevel(), row.skillLevel) << Value(row.levels).getDescription() << " at " << row.ownerLevel;
    }
}

TEST_F(BQSkillCycleGLTest, UpgradesChainAndMayClearTheCooldown)
{
    // The chain names an unknown skill first, to show that it is passed over and does not stop the
    // upgrade of "b" after it.
    BQGameObject* object = owner({animated("a", {{"cooldown", list({Value(5), Value(4)})}, {"clean_cooldown_on_upgrade", Value(true)},
                                                 {"skills_to_upgrade", list({Value("nobody"), Value("b")})}}),
                                  animated("b", {{"cooldown", Value(8)}}),
                                  animated("c", {{"can_level_up", Value(false)}})});
    BQSkill* a = object->getSkill("a");
    a->levelUp();
    EXPECT_EQ(a->getLevel(), 2);
    // The second entry of the list applies as soon as the level has changed, without waiting for a
    // new cycle.
    EXPECT_FLOAT_EQ(a->getCooldown(), 4.0f);
    EXPECT_EQ(object->getSkill("b")->getLevel(), 2);
    // Clearing the cooldown follows each skill's own setting. It is not handed down the chain, so
    // "b" keeps its 8 s.
    EXPECT_FLOAT_EQ(object->getSkill("b")->getRemainingCooldown(), 8.0f);
    EXPECT_EQ(object->getSkillUpgradeCount("b"), 1);
    stepFrames(1);
    EXPECT_EQ(traceCount("a", "start"), 1) << "a bought level makes the skill ready at once";
    object->getSkill("c")->levelUp();
    EXPECT_EQ(object->getSkill("c")->getLevel(), 1);
}

TEST_F(BQSkillCycleGLTest, AnUpgradeChainThatComesBackIsCut)
{
    // Two shapes of loop: a pair that name each other, and a skill that names itself. Unchecked,
    // either would recurse without end.
    BQGameObject* object = owner({animated("a", {{"skills_to_upgrade", list({Value("b")})}}),
                                  animated("b", {{"skills_to_upgrade", list({Value("a")})}}),
                                  animated("self", {{"skills_to_upgrade", list({Value("self")})}})});
    bqtest::CaptureStdout out;
    object->getSkill("a")->levelUp();
    object->getSkill("self")->levelUp();
    // Ends the capture before the expectations. The text covers both upgrades together, so it does
    // not tell which of them reported the error.
    const std::string log = out.finish();
    // Level 2 everywhere means that each skill of a loop rises exactly once, the one that began
    // the chain included.
    EXPECT_EQ(object->getSkill("a")->getLevel(), 2);
    EXPECT_EQ(object->getSkill("b")->getLevel(), 2);
    EXPECT_EQ(object->getSkill("self")->getLevel(), 2);
    EXPECT_NE(log.find("ERROR: "), std::string::npos) << log;
}

TEST_F(BQSkillCycleGLTest, ForwardingWithoutAKeyIsReportedAndSkipped)
{
    // Asks for forwarding but leaves out "forward_key", so there is no skill to forward to.
    BQGameObject* object = owner({animated("a", {{"forward_units", Value(true)}, {"cooldown", list({Value(3), Value(2)})}})});
    bqtest::CaptureStdout out;
    object->getSkill("a")->upgradeToLevel(2);
    EXPECT_NE(out.finish().find("ERROR: "), std::string::npos);
    EXPECT_EQ(object->getSkill("a")->getLevel(), 2);
    EXPECT_FLOAT_EQ(object->getSkill("a")->getCooldown(), 2.0f) << "the rest of the upgrade goes on";
}

TEST_F(BQSkillCycleGLTest, ForwardedUpgradesReachTheSkillOfTheTowerTheSkillWorksFor)
{
    const ValueMap forward{{"key", Value("forward")}, {"id", Value("upgrade")}, {"forward_units", Value(true)},
                           {"forward_key", Value("shoot")}};
    // Starts at level 1 and is raised by others only, so its level counts the forwarded upgrades.
    const ValueMap shoot{{"key", Value("rally")}, {"id", Value("shoot")}};
    BQTower* tower = placeTower(withSkills({}, {Value(forward), Value(shoot)}), 0);
    ASSERT_NE(tower, nullptr);
    BQSkill* upgrade = tower->getSkill("upgrade");
    // For a tower's own skill the tower it works for is its owner itself.
    EXPECT_EQ(upgrade->getOwnerTower(), tower);
    upgrade->levelUp();
    EXPECT_EQ(upgrade->getLevel(), 2);
    EXPECT_EQ(tower->getSkill("shoot")->getLevel(), 2);

    // A soldier's skill works for the tower that made it; a rider's for its mount's tower.
    BQUnit* soldier = placeUnit(withSkills({}, {Value(forward)}), tower->getRallyPoint(), 1, tower);
    BQUnit* rider = placeUnit({}, tower->getRallyPoint());
    // The rider was placed without a tower, so the one found below can only come through its host.
    rider->setHost(soldier);
    ValueMap riderSettings = forward;
    BQSkill* riderSkill = BQSkillFactory::getInstance()->create(rider, riderSettings);
    EXPECT_EQ(soldier->getSkill("upgrade")->getOwnerTower(), tower);
    EXPECT_EQ(riderSkill->getOwnerTower(), tower);
    soldier->getSkill("upgrade")->levelUp();
    // The tower's skill goes from 2 to 3 while the soldier's goes from 1 to 2: forwarding adds a
    // level and does not copy the sender's.
    EXPECT_EQ(tower->getSkill("shoot")->getLevel(), 3);
    // Takes the link to the soldier off again before the units are torn down.
    rider->setHost(nullptr);
    EXPECT_EQ(probe(placeObject({}, Vec2()), {})->getOwnerTower(), nullptr);
}

TEST_F(BQSkillCycleGLTest, AMainSkillTellsOfItsChangesOnlyWhenItMayChange)
{
    BQGameObject* object = owner({animated("a", {{"main", Value(true)}, {"cooldown", Value(10)}}),
                                  animated("locked", {{"main", Value(true)}, {"can_level_up", Value(false)}}),
                                  animated("side", {})});
    // Created after the owner, so it counts only what the calls below post.
    bqtest::EventLog posted({"on_info_changed"});
    object->getSkill("a")->levelUp();
    object->getSkill("a")->multiplyRangeFactor(2.0f);
    object->getSkill("a")->divideCooldownFactor(2.0f);
    object->getSkill("locked")->levelUp();
    object->getSkill("side")->levelUp();
    // One event each for the level, the range factor and the cooldown factor of "a". The locked
    // main skill and the one that is not main add none.
    EXPECT_EQ(posted.posted().size(), 3u);
    EXPECT_FLOAT_EQ(object->getSkill("a")->getRangeFactor(), 2.0f);
    // The factor divides: 10 s / 2 = 5 s.
    EXPECT_FLOAT_EQ(object->getSkill("a")->getEffectiveCooldown(), 5.0f);
}

// --- Sounds ---

TEST_F(BQSkillCycleGLTest, SoundConfigurationsPlayWhatTheySay)
{
    // The expected list is compared in order, so it also fixes the sequence in which several
    // entries play.
    struct Row {
        const char* name;
        ValueMap config;
        Names played;
    };
    const Value three = list({Value(ValueMap{{"id", Value("s1")}}), Value(ValueMap{{"id", Value("s2")}}),
                              Value(ValueMap{{"id", Value("group_s3")}})});
    const Row rows[] = {
        {"nothing", {}, {}},
        {"one entry", {{"id", Value("banner_flap")}}, {"banner_flap"}},
        {"every entry in order", {{"sounds", three}}, {"s1", "s2", "group_s3"}},
        {"chance 0", {{"sounds", three}, {"chance", Value(0)}}, {}},
        {"chance 1", {{"id", Value("s1")}, {"chance", Value(1)}}, {"s1"}},
        {"an empty list", {{"sounds", Value(ValueVector())}, {"random", Value(true)}}, {}},
    };
    // One skill that has not been started serves all rows: playSounds, unlike playSound further
    // down, does not ask whether the skill is running.
    BQSkill* skill = probe(owner({}), {});
    for (const Row& row : rows) {
        sounds().played.clear();
        skill->playSounds(row.config);
        EXPECT_EQ(sounds().played, row.played) << row.name;
    }
    // Which entry is drawn is left open; ten draws check that it is exactly one each time.
    for (int draw = 0; draw < 10; ++draw) {
        sounds().played.clear();
        skill->playSounds({{"sounds", three}, {"random", Value(true)}});
        ASSERT_EQ(sounds().played.size(), 1u);
    }
}

TEST_F(BQSkillCycleGLTest, StartSoundsAndDelayedEntries)
{
    BQGameObject* object =
        owner({animated("a", {{"main", Value(true)}, {"cooldown", Value(10)},
                              {"sound_start", Value(ValueMap{{"sounds", list({Value(ValueMap{{"id", Value("banner_flap")}}),
                                                                              Value(ValueMap{{"id", Value("echo")}, {"delay", Value(0.5f)}})})}})}})});
    stepFrames(1);
    EXPECT_EQ(sounds().played, Names{"banner_flap"});
    // 29 steps in total, just short of the 0.5 s (30 steps) that the second entry waits.
    stepFrames(28);
    EXPECT_EQ(sounds().played, Names{"banner_flap"});
    // Three steps instead of one leave room for the delay to begin a frame after the start.
    stepFrames(3);
    EXPECT_EQ(sounds().played, (Names{"banner_flap", "echo"})) << "the delayed entry plays from the schedule node";
    engine::Node* schedule = object->getScheduleNode();
    // A finished delay must not stay on the node, or running actions would pile up with every
    // start.
    EXPECT_EQ(schedule->getActionManager()->getNumberOfRunningActionsInTarget(schedule), 0);
}

TEST_F(BQSkillCycleGLTest, AKeptSoundBelongsToTheRunningSkill)
{
    // Type 2 leaves the start to the test, so the skill can first be tried while it is idle.
    BQGameObject* object = owner({animated("a", {{"type", Value(2)}, {"cooldown", Value(3)}, {"animation", Value("hold")}})});
    BQSkill* skill = object->getSkill("a");
    skill->playSound({{"id", Value("idle_loop")}});
    EXPECT_TRUE(sounds().played.empty()) << "not running: nothing plays";

    // The owner is free, so the skill starts at once instead of being queued.
    object->startOrQueueSkill(skill);
    skill->playSound({{"id", Value("charge_loop")}});
    ASSERT_EQ(sounds().played, Names{"charge_loop"});
    const int kept = skill->getSoundId();
    EXPECT_GT(kept, 0);
    // Asked for while the skill still runs; its 12 steps of delay end only after the cancel below.
    skill->playSound({{"id", Value("late_loop")}, {"delay", Value(0.2f)}});
    skill->forceCancel();
    // The cancel stops the one sound the skill has kept and sets its id back to -1, meaning that
    // none is held.
    EXPECT_EQ(sounds().stopped, std::vector<int>{kept});
    EXPECT_EQ(skill->getSoundId(), -1);
    stepFrames(30);
    EXPECT_EQ(sounds().played, Names{"charge_loop"}) << "the delayed play asks again and finds the skill stopped";
}

// --- Removal, late calls and listeners ---

TEST_F(BQSkillCycleGLTest, ARemovedSkillGetsNoLateCall)
{
    BQGameObject* object = owner({animated("a", {{"main", Value(true)}, {"cooldown", Value(10)}, {"animation", Value("hold")},
                                                 {"sound_start", Value(ValueMap{{"id", Value("late")}, {"delay", Value(0.3f)}})}})});
    ProbeSkill* watcher = probe(object, {{"id", Value("watcher")}});
    bool called = false;
    // Serves as a clock with the same 0.3 s delay as the sound: once it has fired, the silence
    // cannot be put down to too few steps.
    watcher->callLater(scene(), 0.3f, [&] { called = true; });
    stepFrames(1);
    ASSERT_EQ(traceCount("a", "start"), 1);
    // The start sound is still 17 steps away here, so the removal has to reach a play that is
    // already scheduled.
    object->removeSkill(object->getSkill("a"));
    // The watcher is held by nothing but the scene's action now.
    stepFrames(30);
    EXPECT_TRUE(called) << "the watcher's owner still holds it: it is in play";
    EXPECT_TRUE(sounds().played.empty());
}

TEST_F(BQSkillCycleGLTest, AnActionOnAnotherNodeOutlivingTheOwnerCallsNothing)
{
    BQGameObject* object = owner({Value(ValueMap{{"key", Value("probe")}, {"id", Value("watcher")}})});
    auto* watcher = static_cast<ProbeSkill*>(object->getSkill("watcher"));
    int calls = 0;
    // Two delays on the scene, 12 and 24 steps, so that one ends before the owner is removed and
    // the other after it.
    watcher->callLater(scene(), 0.2f, [&] { ++calls; });
    watcher->callLater(scene(), 0.4f, [&] { ++calls; });
    stepFrames(15);
    EXPECT_EQ(calls, 1);
    // The owner leaves and is freed; the skill lives on in the scene's pending action.
    object->removeFromParentAndCleanup(true);
    // 35 steps in total take the second action past its 24, so it has run out, without calling,
    // before the local counter it refers to goes away.
    stepFrames(20);
    EXPECT_EQ(calls, 1);
}

TEST_F(BQSkillCycleGLTest, AnUntypedSkillRemovedMidRunLeavesTheNextSkillAlone)
{
    // Type 0 is the untyped case, and the long "hold" keeps "b" current for longer than the finish
    // of "a" needs to come due.
    BQGameObject* object = owner({animated("a", {{"type", Value(0)}, {"main", Value(true)}, {"cooldown", Value(10)}}),
                                  animated("b", {{"type", Value(2)}, {"animation", Value("hold")}})});
    stepFrames(1);
    ASSERT_EQ(traceCount("a", "start"), 1);
    // An untyped cancel keeps the owner's actions: a's pending finish outlives its removal.
    object->removeSkill(object->getSkill("a"));
    BQSkill* b = object->getSkill("b");
    // "b" takes the place of "a" at once, so a late finish that merely ended the owner's current
    // skill would end the wrong one.
    object->startOrQueueSkill(b);
    // Long enough for the pending finish: the cooldown_override row above fits two complete runs
    // of the same animation into 14 steps.
    stepFrames(10);
    EXPECT_EQ(object->getCurrentSkill(), b);
    EXPECT_EQ(traceCount("a", "finish"), 0);
}

TEST_F(BQSkillCycleGLTest, ASkillRemovedWhileQueuedNeverStarts)
{
    BQGameObject* object = owner({animated("a", {{"main", Value(true)}, {"cooldown", Value(10)}, {"animation", Value("hold")}}),
                                  animated("b", {{"type", Value(2)}}), animated("c", {{"type", Value(2)}})});
    stepFrames(1);
    // False here means queued and not started, since "a" still holds the owner.
    EXPECT_FALSE(object->startOrQueueSkill(object->getSkill("b")));
    EXPECT_FALSE(object->startOrQueueSkill(object->getSkill("c")));
    object->removeSkill(object->getSkill("b"));
    // The 90 steps cover the rest of "hold" and then the queue. "c" stood behind "b" and must move
    // up when "b" leaves.
    stepFrames(90);
    EXPECT_EQ(events(), (Names{"a start", "a finish", "c start", "c finish"}));
}

TEST_F(BQSkillCycleGLTest, TheSkillsListenerStaysItsOwnUntilTheSkillGoes)
{
    BQGameObject* object = owner({Value(ValueMap{{"key", Value("probe")}, {"id", Value("ear")}})});
    auto* ear = static_cast<ProbeSkill*>(object->getSkill("ear"));
    int heard = 0;
    ear->listen("bench_ping", [&] { ++heard; });
    // The local name hides the fixture's events() for the rest of this test.
    engine::EventDispatcher* events = engine::Director::getInstance()->getEventDispatcher();
    events->dispatchCustomEvent("bench_ping");
    EXPECT_EQ(heard, 1);

    // Keeps the skill alive past its owner, which separates the owner's clean-up from the end of
    // the skill. It is paired with the release below.
    ear->retain();
    engine::EventListener* kept = ear->listener();
    // The owner's clean-up takes its listeners off the dispatcher; the skill still holds its own.
    object->removeFromParentAndCleanup(true);
    EXPECT_GE(kept->getReferenceCount(), 1u);
    int other = 0;
    auto* newcomer = engine::EventListenerCustom::create("bench_ping", [&](engine::EventCustom*) { ++other; });
    // Listens to the same event and is added before the skill goes, so a removal that hit more
    // than the skill's own listener would show. Its fixed priority ties it to no node, so the test
    // has to take it off itself.
    events->addEventListenerWithFixedPriority(newcomer, 1);
    // Gives back the reference taken above; the pointer to the skill's listener must not be used
    // after this.
    ear->release();
    events->dispatchCustomEvent("bench_ping");
    EXPECT_EQ(other, 1) << "the skill's going takes no other listener with it";
    // Still 1: the second ping no longer reaches the removed owner's skill.
    EXPECT_EQ(heard, 1);
    events->removeEventListener(newcomer);
}

// --- The trace ---

TEST_F(BQSkillCycleGLTest, TheTraceNamesTheOwnerAndIsTheSameForTheSameSeed)
{
    // With a chance of 0.5 the course of the trace depends on the random generator, so equal
    // traces show that the seed governs it.
    const Value flourish = animated("flourish", {{"cooldown", Value(0.4f)}, {"main", Value(true)}, {"chance", Value(0.5f)},
                                                 {"animation", list({Value("blink"), Value("hold")})}});
    std::vector<Names> runs;
    for (int run = 0; run < 2; ++run) {
        // Set again for each run, before the owner is built, so that both runs draw the same
        // numbers from the beginning.
        BQRandom::getInstance()->setSeed(kSeed + 1);
        BQGameObject* object = owner({flourish});
        // The director's frame count goes on from one run to the next. Subtracting the first value
        // makes the frames of both runs comparable.
        const unsigned int first = engine::Director::getInstance()->getTotalFrames();
        clearTrace();
        stepFrames(300);
        Names lines;
        for (const BQSkillTraceEntry& entry : trace()) {
            EXPECT_EQ(entry.ownerType, "bench_owner");
            EXPECT_EQ(entry.ownerTag, 7);
            lines.push_back(std::to_string(entry.frame - first) + " " + entry.skillId + " " + entry.event);
        }
        runs.push_back(lines);
        object->removeFromParentAndCleanup(true);
    }
    // Guards the comparison below, which two empty or nearly empty traces would pass as well.
    EXPECT_GT(runs[0].size(), 6u);
    EXPECT_EQ(runs[0], runs[1]);
    const std::string line = traceLines().back();
    // The printed form joins owner type and tag with "#" and sets the skill id after it, between
    // spaces.
    EXPECT_NE(line.find(" bench_owner#7 flourish "), std::string::npos) << line;
}

} // namespace
