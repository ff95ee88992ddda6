/*
 * Drives single skills by hand, a sixtieth of a second per step, to pin down when they start, how
 * level and cooldown behave and what may interrupt them. Skills come from the factory under the
 * key "test", which SetUp registers before anything is created. A test then calls update() itself
 * or asks the owner to start the skill, and reads the owner's current skill and the journal for
 * the outcome. The journal is reached through a free function and outlives a single test, so SetUp
 * empties it.
 */
#include "game/skills/BQSkill.h"

#include "game/gameplay/BQGameObject.h"
#include "game/skills/BQSkillFactory.h"
#include "tests/game/support/LevelGLTest.h"
#include "tests/game/support/TestEntities.h"

#include <gtest/gtest.h>

using bqtest::journal;
using bqtest::Journal;
using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

namespace {

constexpr float kStep = 1.0f / 60;

class BQSkillGLTest : public bqtest::LevelGLTest {
protected:
    void SetUp() override
    {
        LevelGLTest::SetUp();
        bqtest::registerTestSkill({"test"});
        _owner = BQGameObject::create({}, Vec2());
        journal().clear();
    }

    // Takes the map by value: the default key and the id that the factory adds stay out of the
    // caller's map. A null skill is reported with EXPECT, because ASSERT cannot be used in a
    // function that returns a value; the test therefore runs on with the null.
    BQSkill* make(ValueMap settings)
    {
        if (settings.count("key") == 0) settings["key"] = Value("test");
        BQSkill* skill = BQSkillFactory::getInstance()->create(_owner, settings);
        EXPECT_NE(skill, nullptr);
        return skill;
    }

    // Steps the skill until it starts; the number of steps, or -1 after `limit` steps.
    int stepsUntilStarted(BQSkill* skill, int limit)
    {
        // The check follows the update, so a skill that starts at once gives 1. The owner must not
        // already be running this skill, or the first step would count as a start.
        for (int step = 1; step <= limit; ++step) {
            skill->update(kStep);
            if (_owner->getCurrentSkill() == skill) return step;
        }
        return -1;
    }

    BQGameObject* _owner = nullptr;
};

TEST_F(BQSkillGLTest, TheFactoryGivesEverySkillAnIdAndSkipsUnknownKeys)
{
    ValueMap plain{{"key", Value("test")}};
    BQSkill* skill = BQSkillFactory::getInstance()->create(_owner, plain);
    ASSERT_NE(skill, nullptr);
    EXPECT_EQ(skill->getId(), "test");
    EXPECT_EQ(plain.at("id").asString(), "test") << "the caller's map gets the id";
    EXPECT_EQ(skill->getOwner(), _owner);

    ValueMap named{{"key", Value("test")}, {"id", Value("volley")}};
    EXPECT_EQ(BQSkillFactory::getInstance()->create(_owner, named)->getId(), "volley");

    for (const char* key : {"Test", "test ", ""}) {
        ValueMap unknown{{"key", Value(key)}};
        EXPECT_EQ(BQSkillFactory::getInstance()->create(_owner, unknown), nullptr) << '"' << key << '"';
    }
    ValueMap keyless;
    EXPECT_EQ(BQSkillFactory::getInstance()->create(_owner, keyless), nullptr);
}

TEST_F(BQSkillGLTest, LevelsAndTheirCooldowns)
{
    // The list has one cooldown per level, counted from 1, so level 2 loads the second entry, 3 s.
    BQSkill* skill = make({{"cooldown", Value(ValueVector{Value(4), Value(3), Value(2)})}, {"level", Value(2)}});
    EXPECT_EQ(skill->getLevel(), 2);
    EXPECT_EQ(skill->getInitialLevel(), 2);
    EXPECT_FLOAT_EQ(skill->getCooldown(), 3.0f);
    EXPECT_FLOAT_EQ(skill->getRemainingCooldown(), 3.0f);
    // Level 5 lies past the three entries and takes the last one, 2 s. The list's length does not
    // cap the level either: levelUp() goes on to 6, while the initial level stays 2.
    skill->upgradeToLevel(5);
    EXPECT_FLOAT_EQ(skill->getCooldown(), 2.0f);
    skill->levelUp();
    EXPECT_EQ(skill->getLevel(), 6);
    EXPECT_EQ(skill->getInitialLevel(), 2);

    // No level is given, so the skill begins at 1 and the refused levelUp() leaves it there.
    BQSkill* capped = make({{"can_level_up", Value(false)}});
    capped->levelUp();
    EXPECT_EQ(capped->getLevel(), 1);

    BQSkill* unlearnt = make({{"level", Value(0)}, {"cooldown", Value(5)}});
    EXPECT_FLOAT_EQ(unlearnt->getCooldown(), 0.0f) << "a level-0 skill loads nothing";
}

TEST_F(BQSkillGLTest, AMainSkillIsReadyOnItsFirstStepOthersWaitTheirCooldown)
{
    BQSkill* main = make({{"cooldown", Value(1)}, {"main", Value(true)}, {"id", Value("main")}});
    EXPECT_EQ(_owner->getMainSkill(), main);
    EXPECT_EQ(stepsUntilStarted(main, 5), 1);
    // Frees the owner; a skill still running would hold the next one back however long it is
    // stepped.
    main->finish();

    // 0.51 s is 30.6 steps: after 30 steps about 0.01 s is left, and the 31st takes it below zero.
    // A whole number of steps would make the result hang on float rounding.
    BQSkill* other = make({{"cooldown", Value(0.51f)}, {"id", Value("other")}});
    EXPECT_EQ(stepsUntilStarted(other, 60), 31) << "0.51 s runs out during the 31st step";
}

TEST_F(BQSkillGLTest, AStartedSkillRestartsItsCooldownAndHoldsBackTheOthers)
{
    // All three are main skills and so ready on their first step, which leaves the order of the
    // updates below to decide who gets the owner.
    BQSkill* first = make({{"cooldown", Value(0.1f)}, {"main", Value(true)}, {"id", Value("first")}});
    BQSkill* second = make({{"cooldown", Value(0.1f)}, {"main", Value(true)}, {"id", Value("second")}});
    BQSkill* eager = make({{"cooldown", Value(0.1f)}, {"main", Value(true)}, {"id", Value("eager")},
                           {"override_other_skill", Value(true)}});
    first->update(kStep);
    second->update(kStep);
    EXPECT_EQ(_owner->getCurrentSkill(), first);
    EXPECT_FLOAT_EQ(first->getRemainingCooldown(), 0.1f);
    EXPECT_LT(second->getRemainingCooldown(), 0.0f) << "it keeps counting while it waits";
    // "override_other_skill" lets this one take the owner from a running skill. The journal below
    // has an update but no start for "second", and no cancel entry for "first", which was
    // displaced.
    eager->update(kStep);
    EXPECT_EQ(_owner->getCurrentSkill(), eager);
    EXPECT_EQ(journal(), (Journal{"first.update", "first.start", "second.update", "eager.update", "eager.start"}));
}

TEST_F(BQSkillGLTest, ManualSilencedDummyAndUnlearntSkillsNeverStartByThemselves)
{
    const ValueMap cases[] = {
        {{"type", Value(2)}},
        {{"can_be_silenced", Value(true)}},
        {{"dummy", Value(true)}},
        {{"level", Value(0)}},
    };
    for (const ValueMap& extra : cases) {
        ValueMap settings = extra;
        // 0.05 s is three steps, and a main skill does not even wait for those, so ten steps
        // without a start are down to the case's own entry. As none of them starts, the owner
        // stays free for the next case.
        settings["cooldown"] = Value(0.05f);
        settings["main"] = Value(true);
        BQSkill* skill = make(settings);
        skill->silence();
        EXPECT_EQ(stepsUntilStarted(skill, 10), -1) << Value(extra).getDescription();
    }
    // Not a main skill, so it begins with its full second. The silenced step leaves exactly 1.0;
    // the step after unsilence() brings it to about 0.983.
    BQSkill* silenced = make({{"cooldown", Value(1)}, {"can_be_silenced", Value(true)}});
    silenced->silence();
    silenced->update(kStep);
    EXPECT_FLOAT_EQ(silenced->getRemainingCooldown(), 1.0f) << "no tick while silenced";
    silenced->unsilence();
    silenced->update(kStep);
    EXPECT_LT(silenced->getRemainingCooldown(), 1.0f);
}

TEST_F(BQSkillGLTest, ADisabledOwnerStopsItsSkills)
{
    // A main skill would start on step 1. Five steps with the owner disabled neither start it nor
    // cost it its readiness: it starts on the first step after the owner is enabled.
    BQSkill* skill = make({{"cooldown", Value(1)}, {"main", Value(true)}});
    _owner->setEnabled(false);
    EXPECT_EQ(stepsUntilStarted(skill, 5), -1);
    _owner->setEnabled(true);
    EXPECT_EQ(stepsUntilStarted(skill, 5), 1);
}

TEST_F(BQSkillGLTest, CancellingOnlyTouchesTheRunningSkill)
{
    BQSkill* locked = make({{"can_be_canceled", Value(false)}, {"cooldown", Value(2)}, {"id", Value("locked")}});
    EXPECT_TRUE(locked->cancel(false)) << "not running: nothing to cancel";
    // The owner is idle, so the skill starts right away instead of being queued.
    _owner->startOrQueueSkill(locked);
    // With the cooldown cleared, the 2 s read at the end can only come from the forced cancel,
    // which loads it again. The two plain cancel() calls leave no trace in the journal.
    locked->clearCooldown();
    EXPECT_FALSE(locked->cancel(false));
    EXPECT_EQ(_owner->getCurrentSkill(), locked);
    EXPECT_TRUE(locked->forceCancel());
    EXPECT_EQ(_owner->getCurrentSkill(), nullptr);
    EXPECT_FLOAT_EQ(locked->getRemainingCooldown(), 2.0f);
    EXPECT_EQ(journal(), (Journal{"locked.start", "locked.canceled"}));
}

TEST_F(BQSkillGLTest, RunOnEventsRegistersTheSkillWithItsOwner)
{
    BQSkill* skill = make({{"run_on_events", Value(ValueVector{Value("on_wave"), Value("boss_arrives")})}});
    EXPECT_TRUE(_owner->getLevelEventSkills().at("on_wave").contains(skill));
    EXPECT_TRUE(_owner->getLevelEventSkills().at("boss_arrives").contains(skill));
    // The owner has an entry for this event though the skill did not name it, so at() finds an
    // empty list.
    EXPECT_TRUE(_owner->getLevelEventSkills().at("on_level_start").empty());
}

} // namespace
