/*
 * Drives game objects through their skills, owned units, decorations, modifiers and removal, and
 * checks the outcome mostly through a shared journal. Test skills and modifiers append lines such
 * as "a.start" to it, so comparing the whole journal checks both what ran and in which order. The
 * fixture registers the skill keys and empties the journal. makeTower() then writes unit settings,
 * creates the host and its archers, and empties the journal again, so a test sees just what its
 * own calls cause. Tests that need a level start a scene before creating objects and read what the
 * objects reported to it.
 */
#include "game/gameplay/BQGameObject.h"

#include "engine/foundation/AutoreleasePool.h"
#include "game/entities/BQUnit.h"
#include "game/entities/BQUnitFactory.h"
#include "game/objects/BQCommonObject.h"
#include "game/skills/BQSkillUnitFollowParent.h"
#include "tests/game/support/LevelGLTest.h"
#include "tests/game/support/TestEntities.h"
#include "tests/support/CaptureStdout.h"

#include <gtest/gtest.h>

using bqtest::journal;
using bqtest::Journal;
using bqtest::point;
using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

namespace {

// The id is what appears in front of the dot in the journal, so a test picks ids that tell its
// skills apart.
Value skill(const char* id, ValueMap extra = {})
{
    // Written after the extras are taken over, so key and id win over entries of the same name in
    // them.
    extra["key"] = Value("test");
    extra["id"] = Value(id);
    return Value(extra);
}

Value skills(std::initializer_list<Value> entries)
{
    return Value(ValueVector(entries));
}

// The owner's hooks, in the journal.
class HookedObject : public BQGameObject {
public:
    // Shows where the owner's own hook falls between the lines its skills write.
    void onSkillFinished() override { journal().push_back("owner.finished"); }
};

class BQGameObjectBehaviourGLTest : public bqtest::LevelGLTest {
protected:
    void SetUp() override
    {
        LevelGLTest::SetUp();
        // An entry whose key is not registered gives no skill, which is why "shoot" is listed
        // beside "test".
        bqtest::registerTestSkill({"test", "shoot"});
        // The journal is shared by all tests, so lines left by an earlier one would otherwise be
        // compared here.
        journal().clear();
    }

    static BQGameObject* make(const ValueMap& settings, const Vec2& position = Vec2())
    {
        BQGameObject* object = BQGameObject::create(settings, position);
        // An EXPECT is used because the ASSERT macros return without a value and cannot stand in a
        // function that returns one.
        EXPECT_NE(object, nullptr);
        return object;
    }

    static HookedObject* makeHooked(const ValueMap& settings)
    {
        // The usual create() would build the plain base class, so the same steps are done by hand:
        // construct, init, then hand the reference to the pool.
        auto* object = new HookedObject();
        EXPECT_TRUE(object->init(settings, Vec2()));
        object->autorelease();
        return object;
    }

    // Archers with a "shoot" skill and an untyped "guard" skill that runs at the level start, and a tower
    // with those settings that owns `count` of them alternating "shoot".
    BQGameObject* makeTower(int count, ValueMap tower = {}, const ValueVector& alternate = {Value("shoot")})
    {
        const ValueMap guard{{"type", Value(0)}, {"run_on_events", Value(ValueVector{Value("on_level_start")})}};
        // The "shoot" entry has no id and is found by its key. "guard" carries an id, so its
        // journal lines start with that name.
        ValueMap archer{{"skills", skills({Value(ValueMap{{"key", Value("shoot")}}), skill("guard", guard)})},
                        {"health", Value(10)}};
        // Must be on disk before createUnits() below looks up "archer".
        writeAssetPlist("units_settings.plist", {{"soldiers", Value(ValueMap{{"archer", Value(archer)}})}});
        ValueVector entries;
        for (int i = 0; i < count; ++i) {
            // Places run to the right in steps of 20: x is -10, 10 and 30 for the first three
            // archers. The flipped place has the same x with the sign turned.
            entries.push_back(Value(ValueMap{{"key", Value("archer")},
                                             {"position", point(-10.0f + 20.0f * i, 30)},
                                             {"position_flipped", point(10.0f - 20.0f * i, 30)}}));
        }
        // Set on the function's own copy of the settings, replacing any "units" entry a test
        // passed in.
        tower["units"] = Value(ValueMap{{"units", Value(entries)}, {"skills_alternate", Value(alternate)}});
        BQGameObject* object = make(tower, Vec2(200, 100));
        // Units do not come with the object itself. This separate call makes them from the "units"
        // settings.
        object->createUnits();
        // The archers' skills heard that their owners were placed.
        journal().clear();
        return object;
    }

    static int shootType(BQGameObject* tower, int unit)
    {
        return tower->getUnits().at(unit)->getSkillByKey("shoot")->getType();
    }
};

TEST_F(BQGameObjectBehaviourGLTest, SkillsComeFromTheirEntriesAndUnknownKeysAreSkipped)
{
    BQGameObject* object = make({{"skills", skills({skill("first"), Value(ValueMap{{"key", Value("unknown")}}),
                                                    Value(ValueMap{{"key", Value("test")}})})}});
    // Three entries give two skills: the unknown key is dropped without stopping the one after it.
    ASSERT_EQ(object->getSkills().size(), 2);
    EXPECT_EQ(object->getSkills().at(0)->getId(), "first");
    // Without an "id" the skill's id is its key.
    EXPECT_EQ(object->getSkills().at(1)->getId(), "test");
    // getSkill() looks at ids and getSkillByKey() at keys, where the first match wins. So the same
    // word "test" finds the second skill one way and the first skill the other way.
    EXPECT_EQ(object->getSkill("test"), object->getSkills().at(1));
    EXPECT_EQ(object->getSkillByKey("test"), object->getSkills().at(0));
    EXPECT_EQ(object->getSkillsByKey("test").size(), 2);
    EXPECT_EQ(object->getSkill("unknown"), nullptr);
    // The owner's settings keep their entries as given.
    EXPECT_EQ(object->getSettings().at("skills").asValueVector()[2].asValueMap().count("id"), 0u);
}

TEST_F(BQGameObjectBehaviourGLTest, SkillsStartedWhileOneRunsStartInTheOrderTheyCame)
{
    HookedObject* object = makeHooked({{"skills", skills({skill("a"), skill("b"), skill("c"), skill("d")})}});
    const engine::Vector<BQSkill*> list = object->getSkills();
    // True means the skill started at once, false that it did not. Here the three that get false
    // are waiting in the queue.
    EXPECT_TRUE(object->startOrQueueSkill(list.at(0)));
    // Queued as c, b, d, which differs from the order in the settings, so the test can tell the
    // two orders apart.
    EXPECT_FALSE(object->startOrQueueSkill(list.at(2)));
    EXPECT_FALSE(object->startOrQueueSkill(list.at(1)));
    EXPECT_FALSE(object->startOrQueueSkill(list.at(3)));
    EXPECT_TRUE(object->isSkillQueued(list.at(2)));
    for (BQSkill* skill : {list.at(0), list.at(2), list.at(1), list.at(3)}) {
        EXPECT_EQ(object->getCurrentSkill(), skill);
        // Finishing the current skill is what starts the next one in the queue, so the loop needs
        // no further start calls.
        skill->finish();
    }
    // The owner's hook runs once, after the last skill, and not between two queued ones.
    EXPECT_EQ(journal(), (Journal{"a.start", "a.finish", "c.start", "c.finish", "b.start", "b.finish", "d.start",
                                  "d.finish", "owner.finished"}));
    EXPECT_FALSE(object->isExecutingSkill());
}

TEST_F(BQGameObjectBehaviourGLTest, ALevelZeroSkillStartsOnlyAsTheUltimate)
{
    // Both skills get the same settings, so the id "ultimate" is the one thing that can make a
    // difference.
    const ValueMap onWave{{"level", Value(0)}, {"run_on_events", Value(ValueVector{Value("on_wave")})}};
    BQGameObject* object = make({{"skills", skills({skill("fireball", onWave), skill("ultimate", onWave)})}});
    // False covers a refusal as well as a queued start. The check with isSkillQueued() at the end
    // is what tells them apart.
    EXPECT_FALSE(object->startOrQueueSkill(object->getSkill("fireball")));
    EXPECT_EQ(object->getCurrentSkill(), nullptr);

    object->runLevelEvent("on_wave");
    EXPECT_EQ(journal(), Journal{"ultimate.start"});
    EXPECT_EQ(object->getCurrentSkill(), object->getSkill("ultimate"));
    EXPECT_FALSE(object->isSkillQueued(object->getSkill("fireball")));
}

TEST_F(BQGameObjectBehaviourGLTest, LevelEventsStartTheirSkillsThenReachTheOwnedUnits)
{
    const ValueMap onStart{{"run_on_events", Value(ValueVector{Value("on_level_start")})}};
    BQGameObject* tower = makeTower(1, {{"skills", skills({skill("banner", onStart)})}});
    tower->runLevelEvent("on_level_start");
    // The tower's own skill comes first, and the archer's "guard" follows once the event is passed
    // down.
    EXPECT_EQ(journal(), (Journal{"banner.start", "guard.start"}));
    tower->runLevelEvent("nobody_listens");
    // The event's name has an entry afterwards although no skill asked for it, so finding an entry
    // does not mean that something listens.
    EXPECT_EQ(tower->getLevelEventSkills().count("nobody_listens"), 1u);
    EXPECT_EQ(journal().size(), 2u);
}

TEST_F(BQGameObjectBehaviourGLTest, CancellingStopsAtTheFirstRefusalAndThenSparesTheOwnedUnits)
{
    const ValueMap untyped{{"type", Value(0)}};
    const ValueMap refusing{{"type", Value(0)}, {"test_refuse_cancel", Value(true)}};
    BQGameObject* stubborn = makeTower(1, {{"skills", skills({skill("stubborn", refusing), skill("after", untyped)})}});
    EXPECT_FALSE(stubborn->cancelAllSkills(false));
    // Neither "after" nor the archer's "guard" was asked: one refusal ends the whole call, and
    // skills cancelled before it would stay cancelled.
    EXPECT_EQ(journal(), Journal{"stubborn.cancel"});

    journal().clear();
    BQGameObject* willing = makeTower(1, {{"skills", skills({skill("after", untyped)})}});
    EXPECT_TRUE(willing->cancelAllSkills(false));
    // With no refusal the call goes on from the tower's skills to those of its archer.
    EXPECT_EQ(journal(), (Journal{"after.cancel", "guard.cancel"}));
}

TEST_F(BQGameObjectBehaviourGLTest, CancelAnswersOfTypedSkills)
{
    BQGameObject* object =
        make({{"skills", skills({skill("locked", {{"can_be_canceled", Value(false)}}), skill("free")})}});
    BQSkill* locked = object->getSkill("locked");
    EXPECT_TRUE(object->cancelAllSkills(false)) << "nothing runs, nothing to refuse";
    // This asks whether the skills permit cancelling, running or not, so it can say no while
    // cancelAllSkills() above says yes.
    EXPECT_FALSE(object->canCancelSkills(false));
    EXPECT_TRUE(object->canCancelSkills(true));
    object->startOrQueueSkill(locked);
    EXPECT_FALSE(object->cancelAllSkills(false));
    EXPECT_EQ(object->getCurrentSkill(), locked);
    // Force overrides can_be_canceled, and the skill then stops being the current one.
    EXPECT_TRUE(object->cancelAllSkills(true));
    EXPECT_EQ(object->getCurrentSkill(), nullptr);
    // The refused attempt leaves no line. Only the forced one is recorded.
    EXPECT_EQ(journal(), (Journal{"locked.start", "locked.canceled"}));
}

TEST_F(BQGameObjectBehaviourGLTest, ASkillThatRemovesItsOwnerEndsTheStep)
{
    // A few skills, and more than the step holds without a copy of the list.
    for (int leading : {1, 9}) {
        journal().clear();
        ValueVector entries;
        // Built alongside the settings, so the expected lines match the order of the skills for
        // either length.
        Journal expected;
        for (int i = 0; i < leading; ++i) {
            const std::string id = "lead" + std::to_string(i);
            entries.push_back(skill(id.c_str()));
            expected.push_back(id + ".update");
        }
        entries.push_back(skill("remover", {{"test_remove_owner", Value(true)}}));
        expected.push_back("remover.update");
        // Stands behind the remover and must not be stepped, so it is left out of the expected
        // lines.
        entries.push_back(skill("last"));
        BQGameObject* object = make({{"skills", Value(entries)}});
        object->fixedUpdate(1.0f / 60);
        EXPECT_EQ(journal(), expected) << leading;
        // The step time is kept on the object even though the step was cut short.
        EXPECT_FLOAT_EQ(object->getDeltaTime(), 1.0f / 60);
        // Marked removed already: the first skill is still stepped once.
        journal().clear();
        object->fixedUpdate(1.0f / 60);
        // The check for removal comes after a skill's update, not before the first one, so one
        // skill still gets its turn.
        EXPECT_EQ(journal(), Journal{"lead0.update"}) << leading;
    }
}

TEST_F(BQGameObjectBehaviourGLTest, RemovingASkillCancelsItWithForceFirst)
{
    BQGameObject* object = make({{"skills", skills({skill("locked", {{"can_be_canceled", Value(false)}})})}});
    BQSkill* locked = object->getSkill("locked");
    object->startOrQueueSkill(locked);
    // The skill does not allow cancelling, yet it must not remain current once the object has let
    // it go, hence the force.
    object->removeSkill(locked);
    EXPECT_TRUE(object->getSkills().empty());
    EXPECT_EQ(object->getCurrentSkill(), nullptr);
}

TEST_F(BQGameObjectBehaviourGLTest, ARemovedSkillIsForgottenAsCurrentMainQueuedAndEventSkill)
{
    // One skill is current, main and event skill at once, so a single removal has to clear three
    // places.
    const ValueMap guard{{"type", Value(0)}, {"main", Value(true)}, {"run_on_events", Value(ValueVector{Value("on_wave")})}};
    BQGameObject* object = make({{"skills", skills({skill("guard", guard), skill("spark")})}});
    BQSkill* running = object->getSkill("guard");
    BQSkill* queued = object->getSkill("spark");
    // Keeps the skill alive past its removal, because its pointer is passed to isSkillQueued()
    // afterwards.
    queued->retain();
    ASSERT_EQ(object->getMainSkill(), running);
    ASSERT_TRUE(object->startOrQueueSkill(running));
    ASSERT_FALSE(object->startOrQueueSkill(queued));

    // An untyped skill's cancel leaves the owner's current skill alone.
    object->removeSkill(running);
    EXPECT_EQ(object->getCurrentSkill(), nullptr);
    EXPECT_EQ(object->getMainSkill(), nullptr);
    // The event keeps its list, now empty. at() would throw if the whole entry had gone.
    EXPECT_TRUE(object->getLevelEventSkills().at("on_wave").empty());
    object->removeSkill(queued);
    EXPECT_FALSE(object->isSkillQueued(queued));
    EXPECT_TRUE(object->getSkills().empty());

    journal().clear();
    object->runLevelEvent("on_wave");
    // With an empty queue there is nothing to start and the answer is false.
    EXPECT_FALSE(object->startNextQueuedSkill());
    EXPECT_TRUE(journal().empty()) << "a removed skill never starts again";
    // Gives back the reference taken above.
    queued->release();
}

TEST_F(BQGameObjectBehaviourGLTest, SilenceMarksOnlySilenceableSkills)
{
    BQGameObject* object =
        make({{"skills", skills({skill("spell", {{"can_be_silenced", Value(true)}}), skill("blade")})}});
    EXPECT_TRUE(object->hasSilenceableSkill());
    object->silenceSkills();
    EXPECT_TRUE(object->getSkill("spell")->isSilenced());
    // "blade" has no can_be_silenced entry, so a skill is left alone unless its settings ask for
    // it.
    EXPECT_FALSE(object->getSkill("blade")->isSilenced());
    object->unsilenceSkills();
    EXPECT_FALSE(object->getSkill("spell")->isSilenced());
    EXPECT_FALSE(make({{"skills", skills({skill("blade")})}})->hasSilenceableSkill());
}

TEST_F(BQGameObjectBehaviourGLTest, LevelsTriggersAndPlacement)
{
    // Tower and archer both have a skill with the id "guard", which lets the test see which calls
    // reach the archer and which do not.
    BQGameObject* tower = makeTower(1, {{"skills", skills({skill("guard"), skill("asleep", {{"level", Value(0)}})})}});
    tower->levelUpSkill("guard");
    // Skills without a level entry start at 1, so one level up gives 2.
    EXPECT_EQ(tower->getSkill("guard")->getLevel(), 2);
    EXPECT_EQ(tower->getSkillUpgradeCount("guard"), 1);
    EXPECT_EQ(tower->getUnits().at(0)->getSkill("guard")->getLevel(), 2) << "owned units level up too";
    EXPECT_EQ(tower->getSkillUpgradeCount("missing"), 0);
    tower->triggerSkill("asleep");
    tower->triggerSkill("guard");
    // "asleep" is at level 0 and does not act. The single "guard.act" also shows that the archer's
    // skill of that name was not triggered.
    EXPECT_EQ(journal(), Journal{"guard.act"});
    // Sets the level directly, which lifts even a skill from level 0.
    tower->upgradeSkillsToLevel(4);
    EXPECT_EQ(tower->getSkill("asleep")->getLevel(), 4);
    journal().clear();
    tower->notifySkillsPlaced();
    // The tower's skills are told in list order, and the archer's "guard" adds no second line.
    EXPECT_EQ(journal(), (Journal{"guard.ready", "asleep.ready"}));
}

TEST_F(BQGameObjectBehaviourGLTest, TwoArchersTakeTurnsWithTheirAlternateSkill)
{
    BQGameObject* tower = makeTower(2);
    ASSERT_EQ(tower->getUnits().size(), 2);
    // The first archer begins with the turn: its skill runs by itself, while the second archer's
    // waits to be started by hand.
    EXPECT_EQ(shootType(tower, 0), BQSkill::kAutomatic);
    EXPECT_EQ(shootType(tower, 1), BQSkill::kManualOnly);
    // Three turns go to archers 0, 1 and 0, so the step from the last back to the first is covered
    // too.
    for (int turn = 0; turn < 3; ++turn) {
        BQUnit* shooter = tower->getUnits().at(turn % 2);
        BQSkill* shoot = shooter->getSkillByKey("shoot");
        ASSERT_TRUE(shooter->startOrQueueSkill(shoot));
        // Finishing the shot passes the turn on. Nothing else in the loop changes the types.
        shoot->finish();
        EXPECT_EQ(shootType(tower, turn % 2), BQSkill::kManualOnly) << turn;
        EXPECT_EQ(shootType(tower, (turn + 1) % 2), BQSkill::kAutomatic) << turn;
    }
}

TEST_F(BQGameObjectBehaviourGLTest, ASingleOwnedUnitKeepsItsAlternateSkill)
{
    BQGameObject* tower = makeTower(1);
    EXPECT_EQ(shootType(tower, 0), BQSkill::kAutomatic);
    BQSkill* shoot = tower->getUnits().at(0)->getSkillByKey("shoot");
    tower->getUnits().at(0)->startOrQueueSkill(shoot);
    shoot->finish();
    // With one archer the turn comes straight back to it. Were it made manual, nobody would be
    // left to shoot.
    EXPECT_EQ(shootType(tower, 0), BQSkill::kAutomatic);
}

TEST_F(BQGameObjectBehaviourGLTest, TheAlternateSearchEndsWhenNoUnitHasTheKey)
{
    // "volley" is listed as alternating but no archer has it, so a search that waits for a match
    // would never end.
    BQGameObject* tower = makeTower(3, {}, {Value("shoot"), Value("volley")});
    tower->advanceAlternateIndex("volley");
    EXPECT_EQ(tower->getAlternateIndex(), 0);
    tower->swapSkills("volley");
    // A search that went round without a match leaves the index where it was, so the turn for
    // "shoot" is not disturbed.
    EXPECT_EQ(tower->getAlternateIndex(), 0);
    tower->swapSkills("guard");
    EXPECT_EQ(tower->getAlternateIndex(), 0) << "a key not listed changes nothing";
    // "shoot" is both listed and present, so the index moves from 0 to 1.
    tower->swapSkills("shoot");
    EXPECT_EQ(tower->getAlternateIndex(), 1);
}

TEST_F(BQGameObjectBehaviourGLTest, TheTurnPassesOnWhenTheUnitHoldingItLeaves)
{
    BQGameObject* tower = makeTower(3);
    // Two swaps move the turn from archer 0 to 1 and then to 2, the last one.
    tower->swapSkills("shoot");
    tower->swapSkills("shoot");
    ASSERT_EQ(tower->getAlternateIndex(), 2);
    // Two archers remain with indices 0 and 1, so the stored index of 2 would point past the end.
    tower->onTargetRemoved(tower->getUnits().at(2));
    ASSERT_EQ(tower->getUnits().size(), 2);
    tower->activateAlternateSkill("shoot");
    // The turn starts over at the first archer, and its skill is made automatic so that the tower
    // keeps shooting.
    EXPECT_EQ(tower->getAlternateIndex(), 0);
    EXPECT_EQ(shootType(tower, 0), BQSkill::kAutomatic);
    EXPECT_EQ(shootType(tower, 1), BQSkill::kManualOnly);
}

TEST_F(BQGameObjectBehaviourGLTest, AnOwnedUnitThatOutlivesItsHostForgetsIt)
{
    BQGameObject* tower = makeTower(2);
    BQUnit* archer = tower->getUnits().at(0);
    // Keeps the archer alive when its host goes, which is the situation under test.
    archer->retain();
    ASSERT_EQ(archer->getHost(), tower);
    // The pool holds the tower's last reference.
    engine::PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(archer->getHost(), nullptr);
    // One reference is left, the test's own, so the host gave up its share. The release below then
    // frees the archer.
    EXPECT_EQ(archer->getReferenceCount(), 1u);
    archer->release();
}

TEST_F(BQGameObjectBehaviourGLTest, OwnedUnitsAreCarriedByTheirHost)
{
    bqtest::TestLevelScene* scene = runLevelScene();
    writeAssetPlist("units_settings.plist", {{"soldiers", Value(ValueMap{{"monk", Value(ValueMap{})}})}});
    // The first entry is complete, the second has no position and the third names a unit that the
    // settings do not have.
    const ValueVector entries{
        Value(ValueMap{{"key", Value("monk")}, {"position", point(10, 0)}, {"add_to_army", Value(true)}}),
        Value(ValueMap{{"key", Value("monk")}}),
        Value(ValueMap{{"key", Value("nobody")}, {"position", point(0, 0)}}),
    };
    BQGameObject* temple = make({{"army_type", Value(0)}, {"units", Value(ValueMap{{"units", Value(entries)}})}});
    bqtest::CaptureStdout out;
    temple->createUnits();
    const std::string log = out.finish();
    EXPECT_NE(log.find("ERROR: BQGameObject::createUnits"), std::string::npos);
    EXPECT_NE(log.find("ERROR: createUnit unknown unit: nobody"), std::string::npos);
    // Of three entries one unit remains. Each bad entry is logged and passed over, and the loop
    // goes on to the next.
    ASSERT_EQ(temple->getUnits().size(), 1);
    BQUnit* monk = temple->getUnits().at(0);
    EXPECT_EQ(monk->getParent(), temple);
    EXPECT_EQ(monk->getHost(), temple);
    EXPECT_FALSE(monk->isFreeStanding());
    EXPECT_EQ(monk->getArmyType(), 0);
    // The entry asks for add_to_army, and the scene then knows the monk even though it hangs below
    // the temple and not directly in the scene.
    EXPECT_TRUE(scene->entities.contains(monk));
}

TEST_F(BQGameObjectBehaviourGLTest, FloorPositionOfACarriedUnitIsOnItsHost)
{
    BQGameObject* tower = makeTower(1, {{"y_position_adjust", Value(5)}});
    // The size matters because a child's position counts from its host's lower left corner: half
    // of 40 x 20 is the anchor offset of (20, 10).
    tower->setContentSize(engine::Size(40, 20));
    BQUnit* archer = tower->getUnits().at(0);
    EXPECT_EQ(archer->getPosition(), Vec2(-10, 30));
    // Host position + unit position - host anchor in points + host height.
    EXPECT_EQ(archer->getFloorPosition(), Vec2(200 - 10 - 20, 100 + 30 - 10 + 5));
    // The tower's own floor position is simply where it stands. Its y_position_adjust counts for
    // the units on it, not for itself.
    EXPECT_EQ(tower->getFloorPosition(), Vec2(200, 100));
}

TEST_F(BQGameObjectBehaviourGLTest, FloorPositionOfAFollowerIsThatOfTheUnitItFollows)
{
    BQGameObject* tower = makeTower(1);
    BQUnit* archer = tower->getUnits().at(0);
    // Placed far from the tower, so its own position cannot be mistaken for the archer's.
    BQGameObject* pet = make({}, Vec2(500, 500));
    BQSkillUnitFollowParent follow;
    follow.setLeaderSkill(archer->getSkillByKey("shoot"));
    pet->setFollowParentSkill(&follow);
    EXPECT_EQ(pet->getFloorPosition(), archer->getFloorPosition());
    // Without a leader the pet falls back to its own position, although the follow skill is still
    // set.
    follow.setLeaderSkill(nullptr);
    EXPECT_EQ(pet->getFloorPosition(), Vec2(500, 500));
    // The skill is a local variable and the pet lives on in the pool, so the pointer is taken away
    // before it would dangle.
    pet->setFollowParentSkill(nullptr);
}

TEST_F(BQGameObjectBehaviourGLTest, MirroringMovesOwnedUnitsToTheirFlippedPlacesOnce)
{
    BQGameObject* tower = makeTower(2);
    tower->flipX(true);
    EXPECT_TRUE(tower->isFlippedX());
    // The first archer goes from x = -10 to its position_flipped at x = 10.
    EXPECT_EQ(tower->getUnits().at(0)->getPosition(), Vec2(10, 30));
    EXPECT_TRUE(tower->getUnits().at(0)->isFlippedX());
    // Already mirrored: the units are left alone.
    tower->flipX(true);
    EXPECT_TRUE(tower->getUnits().at(1)->isFlippedX());
    tower->flipX(false);
    // The second archer's normal place is (10, 30), the same spot as the first one's flipped
    // place.
    EXPECT_EQ(tower->getUnits().at(1)->getPosition(), Vec2(10, 30));
    EXPECT_FALSE(tower->getUnits().at(1)->isFlippedX());
}

TEST_F(BQGameObjectBehaviourGLTest, DecorationsAreChildrenOfASpriteObjectAtZOne)
{
    writeAssetPlist("commons_settings.plist", {{"flag_deco", Value(ValueMap{{"scale", Value(2.0f)}, {"opacity", Value(100)}})}});
    // "flag" refers to a template and leaves out z, while "stone" has no type and sets its own z,
    // so both ways of describing a decoration are covered.
    const ValueMap decos{
        {"flag", Value(ValueMap{{"type", Value("flag_deco")}, {"position", point(4, 8)}, {"anchor", point(0, 1)}})},
        {"stone", Value(ValueMap{{"position", point(-4, 0)}, {"z", Value(-2)}, {"opacity", Value(50)}})},
    };
    BQGameObject* object = make({{"decos", Value(decos)}});
    object->createDecos();
    ASSERT_EQ(object->getChildrenCount(), 3) << "the schedule node and two decorations";
    int found = 0;
    for (engine::Node* child : object->getChildren()) {
        auto* deco = dynamic_cast<BQCommonObject*>(child);
        // The schedule node is a child as well but not a common object, so it is passed over.
        if (deco == nullptr) continue;
        ++found;
        // Told apart by position, so the test does not depend on the order in which the
        // decorations are created.
        if (deco->getPosition() == Vec2(4, 8)) {
            // Without a z entry a decoration goes to 1, in front of children at 0.
            EXPECT_EQ(deco->getLocalZOrder(), 1);
            EXPECT_FLOAT_EQ(deco->getScale(), 2.0f) << "laid over its commons template";
            EXPECT_EQ(deco->getOpacity(), 100);
            EXPECT_EQ(deco->getAnchorPoint(), Vec2(0, 1));
            EXPECT_EQ(deco->getLevel(), 1);
        } else {
            EXPECT_EQ(deco->getLocalZOrder(), -2);
            EXPECT_EQ(deco->getOpacity(), 50);
        }
    }
    // Guards the checks above, which would pass unnoticed if the loop met no decoration.
    EXPECT_EQ(found, 2);
}

TEST_F(BQGameObjectBehaviourGLTest, ModifierQueriesByIdKeyAndList)
{
    BQGameObject* unit = make({});
    bqtest::attachTestModifier(unit, {{"id", Value("burn")}, {"key", Value("damage_over_time")}});
    bqtest::attachTestModifier(unit, {{"id", Value("slow")}, {"key", Value("unit_extra_data")}});
    EXPECT_TRUE(unit->hasModifier("burn"));
    // Modifiers stay in the order they were attached, so "slow" is at index 1.
    EXPECT_EQ(unit->getModifier("slow"), unit->getModifiers().at(1));
    EXPECT_EQ(unit->getModifier("stun"), nullptr);
    EXPECT_TRUE(unit->hasModifierWithKey("unit_extra_data"));
    // "slow" is an id, and the search by key does not look at ids.
    EXPECT_FALSE(unit->hasModifierWithKey("slow"));
    EXPECT_TRUE(unit->hasAnyModifier({Value("stun"), Value("slow")}));
    EXPECT_FALSE(unit->hasAnyModifier({Value("stun")}));
    // An empty list matches nothing, so callers need not check for one beforehand.
    EXPECT_FALSE(unit->hasAnyModifier({}));
    EXPECT_TRUE(unit->modifiersAllowTouch());
    bqtest::attachTestModifier(unit, {{"id", Value("net")}, {"test_refuse_touch", Value(true)}});
    // One modifier that refuses is enough, however many others allow the touch.
    EXPECT_FALSE(unit->modifiersAllowTouch());
}

TEST_F(BQGameObjectBehaviourGLTest, ModifiersRemovedByIdByValueAndAllButOne)
{
    BQGameObject* unit = make({});
    // "burn" is attached twice, since an id need not be unique on an object.
    for (const char* id : {"burn", "slow", "burn", "stun", "net"}) bqtest::attachTestModifier(unit, {{"id", Value(id)}});
    unit->removeModifiersWithId("burn");
    EXPECT_EQ(journal(), (Journal{"burn.remove", "burn.remove"}));
    // Both modifiers called "burn" are gone, which leaves three of the five.
    EXPECT_EQ(unit->getModifiers().size(), 3);

    // A list removes one id per entry. The order in the list differs from the order on the unit
    // and does not matter.
    unit->removeModifiersFromValue(Value(ValueVector{Value(ValueMap{{"id", Value("net")}}),
                                                     Value(ValueMap{{"id", Value("slow")}})}));
    EXPECT_EQ(unit->getModifiers().size(), 1);
    // A single map works as well as a list, so settings can name one modifier without wrapping it.
    unit->removeModifiersFromValue(Value(ValueMap{{"id", Value("stun")}}));
    EXPECT_TRUE(unit->getModifiers().empty());

    BQModifier* keep = bqtest::attachTestModifier(unit, {{"id", Value("shield")}});
    for (const char* id : {"burn", "slow", "stun"}) bqtest::attachTestModifier(unit, {{"id", Value(id)}});
    // "slow" stays because of its id and "shield" because it is the modifier passed in, though its
    // id is not listed.
    unit->removeModifiersExcept({Value("slow")}, keep);
    ASSERT_EQ(unit->getModifiers().size(), 2);
    EXPECT_EQ(unit->getModifiers().at(0), keep);
    EXPECT_EQ(unit->getModifiers().at(1)->getId(), "slow");
    // With nothing listed, the modifier passed in is the sole survivor.
    unit->removeModifiersExcept({}, keep);
    ASSERT_EQ(unit->getModifiers().size(), 1);
    EXPECT_EQ(unit->getModifiers().at(0), keep);
    unit->removeAllModifiers();
    EXPECT_TRUE(unit->getModifiers().empty());
}

TEST_F(BQGameObjectBehaviourGLTest, ExcludedModifiersAreNotAccepted)
{
    BQGameObject* unit = make({{"modifiers_excludes", Value(ValueVector{Value("stun"), Value("freeze")})}});
    EXPECT_FALSE(unit->acceptsModifier("freeze"));
    EXPECT_TRUE(unit->acceptsModifier("burn"));
    EXPECT_TRUE(unit->acceptsModifiers(Value(ValueMap{{"id", Value("burn")}})));
    EXPECT_FALSE(unit->acceptsModifiers(Value(ValueMap{{"id", Value("stun")}})));
    // One excluded id refuses the whole list, even though "burn" alone would be accepted.
    EXPECT_FALSE(unit->acceptsModifiers(
        Value(ValueVector{Value(ValueMap{{"id", Value("burn")}}), Value(ValueMap{{"id", Value("stun")}})})));
    // With no modifiers to object to, the answer is yes.
    EXPECT_TRUE(unit->acceptsModifiers(Value(ValueVector{})));
}

TEST_F(BQGameObjectBehaviourGLTest, ModifiersStepWithTheObjectsStepTime)
{
    BQGameObject* unit = make({});
    bqtest::attachTestModifier(unit, {{"id", Value("short")}, {"duration", Value(0.02f)}});
    bqtest::attachTestModifier(unit, {{"id", Value("forever")}});
    // updateModifiers() takes no time itself and reads the object's step time, so that has to be
    // set first.
    unit->setDeltaTime(0.015f);
    unit->updateModifiers();
    unit->updateModifiers();
    // The short one ran out on the second step without an update there.
    EXPECT_EQ(journal(), (Journal{"short.update", "forever.update", "short.remove", "forever.update"}));
    EXPECT_EQ(unit->getModifiers().size(), 1);
}

TEST_F(BQGameObjectBehaviourGLTest, SpawnedObjectsLeaveWithTheirSpawner)
{
    bqtest::TestLevelScene* scene = runLevelScene();
    writeAssetPlist("units_settings.plist", {{"pets", Value(ValueMap{{"wolf", Value(ValueMap{})}})}});
    BQGameObject* hero = make({});
    BQUnit* wolf = BQUnitFactory::getInstance()->createUnit("wolf", Vec2(), nullptr, 1, 0, 0, 1);
    engine::Node* arrow = engine::Node::create();
    // Has no parent, so the removal must cope with an object that is in no scene.
    engine::Node* loose = engine::Node::create();
    scene->addChild(wolf);
    scene->addChild(arrow);
    hero->addSpawnedObject(wolf);
    hero->addSpawnedObject(arrow);
    hero->addSpawnedObject(loose);
    hero->removeSpawnedObjects();
    EXPECT_TRUE(hero->getSpawnedObjects().empty());
    EXPECT_EQ(wolf->getParent(), nullptr);
    EXPECT_TRUE(wolf->isRemoved());
    EXPECT_EQ(arrow->getParent(), nullptr);
    // The wolf is reported to the scene as a removed game object. The arrow and the loose node are
    // plain nodes and are not.
    EXPECT_EQ(scene->removed, std::vector<BQGameObject*>{wolf});
}

TEST_F(BQGameObjectBehaviourGLTest, CleanUpBeforeRemovalTellsSkillsAndRemovesOwnedUnits)
{
    BQGameObject* tower = makeTower(2, {{"skills", skills({skill("aura")})}});
    BQUnit* first = tower->getUnits().at(0);
    // Without this reference the archer could be destroyed by the clean-up and the checks on it
    // would read freed memory.
    first->retain();
    tower->cleanUpBeforeRemoval();
    EXPECT_EQ(tower->getScheduleNode(), nullptr);
    // The schedule node and both archers were children, and none is left.
    EXPECT_EQ(tower->getChildrenCount(), 0);
    EXPECT_EQ(first->getParent(), nullptr);
    EXPECT_TRUE(first->isRemoved());
    // The skills are told first, before anything else reaches the journal, so they can still react
    // while the owner is whole.
    EXPECT_EQ(journal().front(), "aura.owner_removed");
    first->release();
}

TEST_F(BQGameObjectBehaviourGLTest, ARemovedTargetReachesTheSkillsAndLeavesTheOwnedUnits)
{
    BQGameObject* tower = makeTower(2, {{"skills", skills({skill("aura")})}});
    BQGameObject* rock = make({});
    tower->onTargetRemoved(rock);
    // The tower's own skill hears of it. The archers' test skills write no line, so the news is
    // not passed down to them.
    EXPECT_EQ(journal(), Journal{"aura.object_removed"});
    EXPECT_EQ(tower->getUnits().size(), 2);
    // The same call with an owned unit also drops it from the tower's list.
    tower->onTargetRemoved(tower->getUnits().at(1));
    EXPECT_EQ(tower->getUnits().size(), 1);
}

TEST_F(BQGameObjectBehaviourGLTest, RemovingAnOwnedUnitInALevelTakesItFromItsHost)
{
    bqtest::TestLevelScene* scene = runLevelScene();
    BQGameObject* tower = makeTower(2);
    // The tower learns of removals as a listener, so it has to be registered before its archer
    // goes.
    scene->addTargetListener(tower);
    scene->addChild(tower);
    BQUnit* first = tower->getUnits().at(0);
    // Called on the archer and not on the tower, so the host's list can change only by the news
    // reaching it.
    first->removeUnit(false);
    ASSERT_EQ(tower->getUnits().size(), 1);
    EXPECT_NE(tower->getUnits().at(0), first);
}

TEST_F(BQGameObjectBehaviourGLTest, TheQuickMenuOpensAboveTheObjectWithItsItems)
{
    bqtest::TestLevelScene* scene = runLevelScene();
    const ValueMap items{{"upgrade", Value(ValueMap{{"cost", Value(100)}})}};
    BQGameObject* tower = make({{"quickmenu", Value(items)}}, Vec2(300, 200));
    // Set before opening, because the position is handed to the scene during openQuickMenu().
    tower->setQuickMenuOffset(Vec2(0, 8));
    tower->openQuickMenu();
    EXPECT_EQ(scene->quickMenuOwner, tower);
    EXPECT_EQ(scene->quickMenuPosition, Vec2(300, 230));
    // The items reach the scene just as they stand in the object's settings.
    EXPECT_TRUE(bqtest::sameMap(scene->quickMenuItems, items));
}

} // namespace
