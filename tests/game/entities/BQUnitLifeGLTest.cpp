/*
 * Runs units through a real level, from spawning to removal, and checks how they walk, take
 * damage, die and leave. The fixture writes settings files, starts the level from them and adds
 * two straight paths; a test then spawns units, steps frames of fixed length and reads the units,
 * the level's lives and gold, the posted events and a journal kept by test skills. Gold, lives and
 * the journal build up during a test, so many checks compare with a value read earlier or clear
 * the journal first. A unit that is read after its removal is retained first, because the level
 * lets go of it.
 */
#include "game/entities/BQUnit.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/EventCustom.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/EventListenerCustom.h"
#include "engine/scene/ActionManager.h"
#include "engine/scene/SpriteFrameCache.h"
#include "game/app/BQUtils.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQLayerDecals.h"
#include "game/gui/BQLayerTop.h"
#include "game/gameplay/BQLayerEntities.h"
#include "game/gameplay/BQPathSegmentController.h"
#include "game/gameplay/BQTouchTarget.h"
#include "game/gameplay/BQAStar.h"
#include "game/gameplay/BQAStarGrid.h"
#include "game/gui/BQLayerGUI.h"
#include "game/modifiers/BQModifierShield.h"
#include "game/objects/BQCommonObject.h"
#include "game/progress/BQGameAchievements.h"
#include "tests/game/support/LevelGLTest.h"
#include "tests/game/support/TestEntities.h"
#include "tests/support/Frames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

namespace {

// Path 0 runs from x = 0 to x = 203, since node k is at 7 * k and the last index is 29. With
// margins of 10, indices 10 to 20 are the ones outside them.
constexpr int kNodes = 30;
// Path 1: 40 nodes 7 points apart along y = 300.
constexpr int kLongNodes = 40;
// A frame that runs about one fixed step.
constexpr float kFrame = 0.02f;

// Units on a straight test path of 30 nodes 7 points apart along y = 100, with the default margins of 10
// nodes: "grunt" (1 skull, 5 gold, 60 points per second), "brute" (3 skulls), "boss", "mortal" (with a
// two-frame "death" animation and a fade time of 5 s), "armored" (30 armour), "warded" (50 magic armour),
// "leaker" (15 gold), "runner" (70 points per second), "ironclad" (150 armour), the rally walkers "guard"
// and "delayed" (with a "rally_delay" skill), the free walker "hero" and the standing "post".
class BQUnitLifeGLTest : public bqtest::LevelGLTest {
protected:
    // The order matters: the settings are written before the scene that reads them is started, and
    // the paths are added once the entities layer exists.
    void SetUp() override
    {
        LevelGLTest::SetUp();
        // The journal is shared between tests, so entries from an earlier one are dropped here.
        bqtest::journal().clear();
        // These keys have to be registered before the units below, which name them in their
        // "skills", are spawned.
        bqtest::registerTestSkill({"test", "rally_delay"});
        writeSheet("death.plist", "death.png", {{"die_0001.png", 8, 8}, {"die_0002.png", 8, 8}});
        // Prefix "die" with indices 1 to 2 names die_0001.png and die_0002.png, the two frames of
        // the sheet written above.
        writeAssetPlist("unit_animations.plist",
                        {{"animations", Value(ValueMap{{"mortal_death", Value(ValueMap{{"prefix", Value("die")},
                                                                                       {"fromIndex", Value(1)},
                                                                                       {"toIndex", Value(2)}})}})}});
        // The base for most enemies. Each variant starts as a copy of this map, so what it changes
        // stays its own while health 100 and speed 60 carry over unless replaced.
        const ValueMap grunt{{"health", Value(100)}, {"speed", Value(60)}, {"skulls", Value(1)},
                             {"gold", Value(5)},     {"walk_type", Value(1)}};
        ValueMap brute = grunt;
        brute["skulls"] = Value(3);
        ValueMap boss = grunt;
        // 20 skulls, so that one leaking boss takes 50 lives to 30 and not to zero; a game over
        // then cannot be put down to the lives.
        boss["skulls"] = Value(20);
        boss["is_boss"] = Value(true);
        ValueMap mortal = grunt;
        mortal["animations"] = Value(ValueMap{{"animations_file", Value("unit_animations.plist")}});
        ValueMap armored = grunt;
        armored["armor"] = Value(30);
        ValueMap warded = grunt;
        warded["armor"] = Value(50);
        // Armour type 1 turns the 50 into magic armour, leaving this unit with no physical armour.
        warded["armor_type"] = Value(1);
        // A bystander whose "watch" skill writes to the journal, which lets tests see when and how
        // often the removal of another unit is announced.
        ValueMap watcher{{"health", Value(10)}, {"walk_type", Value(2)},
                         {"skills", Value(ValueVector{Value(ValueMap{{"key", Value("test")}, {"id", Value("watch")}})})}};
        ValueMap clinging = grunt;
        // This skill refuses to be cancelled, so it is still running when the unit is removed.
        clinging["skills"] = Value(ValueVector{
            Value(ValueMap{{"key", Value("test")}, {"id", Value("cling")}, {"test_refuse_cancel", Value(true)}})});
        ValueMap stubborn = grunt;
        // This skill refuses the death of its unit, so that the rest of the dying is left to the
        // skill.
        stubborn["skills"] = Value(ValueVector{
            Value(ValueMap{{"key", Value("test")}, {"id", Value("undying")}, {"test_refuse_death", Value(true)}})});
        ValueMap rich = grunt;
        // The head is 20 points above the unit's position; the gem feedback is expected there.
        rich["head_position"] = Value(ValueMap{{"x", Value(0)}, {"y", Value(20)}});
        ValueMap gentle = grunt;
        // With this flag the unit opts out of the explosion and dies with its own death animation.
        gentle["fx_unit_explode"] = Value(ValueMap{{"use_default_death", Value(true)}});
        ValueMap leaker = grunt;
        leaker["gold"] = Value(15);
        ValueMap runner = grunt;
        runner["speed"] = Value(70);
        ValueMap ironclad = grunt;
        // Above 100 on purpose, to show that the value is limited before it is used.
        ironclad["armor"] = Value(150);
        const ValueMap guard{{"health", Value(50)}, {"speed", Value(100)}, {"walk_type", Value(0)},
                             {"can_be_moved", Value(true)}};
        ValueMap delayed = guard;
        delayed["skills"] = Value(ValueVector{Value(ValueMap{{"key", Value("rally_delay")}, {"id", Value("wait")}})});
        const ValueMap hero{{"health", Value(200)}, {"speed", Value(150)}, {"walk_type", Value(3)},
                            {"can_be_moved", Value(true)}, {"can_change_idle_position_out_path", Value(true)}};
        const ValueMap post{{"health", Value(20)}, {"walk_type", Value(2)}};
        // Explosions: the units' default effect on the decals, laid over its commons template.
        const ValueMap fx{{"fx_unit_explode", Value(ValueMap{{"type", Value("blast")}, {"layer", Value("decals")},
                                                              {"use_position_floor", Value(true)}})}};
        // The tints tell the templates apart in the tests: 7 is the explosion, 1 the confirmed
        // order and 2 the refused one.
        writeAssetPlist("commons_settings.plist",
                        {{"blast", Value(ValueMap{{"key", Value("plain")}, {"tint", Value(7)}})},
                         {"gems_feedback", Value(ValueMap{{"key", Value("plain")}, {"layer", Value("top")}})},
                         {"confirm_feedback", Value(ValueMap{{"key", Value("plain")}, {"tint", Value(1)}})},
                         {"error_feedback", Value(ValueMap{{"key", Value("plain")}, {"tint", Value(2)}})}});
        writeAssetPlist("units_settings.plist",
                        {{"default_config", Value(ValueMap{{"fx", Value(fx)}})},
                         {"units", Value(ValueMap{{"rich", Value(rich)}, {"gentle", Value(gentle)},
                                                  {"grunt", Value(grunt)}, {"brute", Value(brute)},
                                                  {"boss", Value(boss)}, {"mortal", Value(mortal)},
                                                  {"armored", Value(armored)}, {"warded", Value(warded)},
                                                  {"watcher", Value(watcher)}, {"stubborn", Value(stubborn)},
                                                  {"clinging", Value(clinging)}, {"leaker", Value(leaker)},
                                                  {"runner", Value(runner)}, {"ironclad", Value(ironclad)},
                                                  {"guard", Value(guard)}, {"delayed", Value(delayed)},
                                                  {"hero", Value(hero)}, {"post", Value(post)}})}});
        ValueVector achievements;
        // The tower achievement is listed next to the three kill ones as a control that must stay
        // at zero when enemies die.
        for (const char* id : {"BQ7_ACHIEVEMENT_SELL_TOWERS", "BQ7_ACHIEVEMENT_KILL_ENEMIES_EASY",
                               "BQ7_ACHIEVEMENT_KILL_ENEMIES_MEDIUM", "BQ7_ACHIEVEMENT_KILL_ENEMIES_HARD"}) {
            achievements.emplace_back(ValueMap{{"id", Value(id)}, {"quantity_needed", Value(100)}});
        }
        writeAssetPlist("metagame_settings.plist",
                        {{"achievements", Value(ValueMap{{"data", Value(achievements)}})}});
        scene = runGameplayScene(1);
        ASSERT_NE(scene, nullptr);
        // The frames go into the cache before the animation file that refers to them is loaded.
        engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("death.plist");
        BQUtils::loadAnimationFile("unit_animations.plist");
        layer = scene->getEntitiesLayer();
        BQPath::Subpaths subpaths;
        // Sub-path 0 is the middle line at y = 100, 1 lies at 115 and 2 at 85. Path 1 below uses
        // the same offsets around y = 300.
        for (float offset : {0.0f, 15.0f, -15.0f}) {
            auto list = std::make_shared<BQPath::Nodes>();
            for (int k = 0; k < kNodes; ++k) list->push_back(Vec2(7.0f * static_cast<float>(k), 100.0f + offset));
            subpaths.push_back(list);
        }
        layer->addPath(BQPath::create(subpaths));
        BQPath::Subpaths longSubpaths;
        for (float offset : {0.0f, 15.0f, -15.0f}) {
            auto list = std::make_shared<BQPath::Nodes>();
            for (int k = 0; k < kLongNodes; ++k) list->push_back(Vec2(7.0f * static_cast<float>(k), 300.0f + offset));
            longSubpaths.push_back(list);
        }
        // Added second, so its path index is 1; the tests rely on that number.
        layer->addPath(BQPath::create(longSubpaths));
    }

    BQUnit* spawnAt(const std::string& key, const Vec2& position, int army = 1)
    {
        // Places a unit freely in the level, by default in army 1, the player's side in these
        // tests.
        BQUnit* unit = layer->spawnUnit(key, army, position, false, 0, "", 1);
        EXPECT_NE(unit, nullptr) << key;
        return unit;
    }

    // The last object a layer holds, as a level object.
    static BQCommonObject* lastObject(engine::Node* layerNode)
    {
        // Gives nullptr both for an empty layer and when the last child is not a BQCommonObject.
        return layerNode->getChildren().empty() ? nullptr
                                                : dynamic_cast<BQCommonObject*>(layerNode->getChildren().back());
    }

    BQUnit* spawn(const std::string& key, int node, int army = 0)
    {
        // Puts a unit on sub-path 0 of path 0, by default in army 0, the enemies. The spawn skill
        // is left out so that the unit can start walking at once.
        BQUnit* unit = layer->spawnUnitOnPath(BQPathSpawn(key, 0, 0, node).inArmy(army).withoutSpawnSkill());
        EXPECT_NE(unit, nullptr) << key;
        return unit;
    }

    // Frames of the running level until the condition holds; false after the limit.
    static bool stepUntil(const std::function<bool()>& done, int maxFrames)
    {
        for (int frame = 0; frame < maxFrames; ++frame) {
            // The condition is tested before each step, so one that already holds costs no frame.
            if (done()) return true;
            bqtest::runFrames(1, kFrame);
        }
        // Tested once more here, because the last step may be the one that fulfils it.
        return done();
    }

    int lives() const { return scene->getGUILayer()->getLives(); }

    BQGameplayScene* scene = nullptr;
    BQLayerEntities* layer = nullptr;
};

TEST_F(BQUnitLifeGLTest, APathWalkerStepsNodeByNodeUpdatingItsMarginAndSegments)
{
    layer->getPathSegmentController().addSegment(ValueMap{
        {"path", Value(0)}, {"start", Value(12)}, {"end", Value(14)}, {"modifier", Value(ValueMap{{"key", Value("slow")}})}});
    // The node index names the node the unit is heading for, so a spawn at node 8 reads 9 straight
    // away.
    BQUnit* unit = spawn("grunt", 8);
    unit->retain();
    EXPECT_EQ(unit->getNodeIndex(), 9);
    EXPECT_TRUE(unit->isInPathMargin());
    // At 60 points per second a frame of 0.02 s covers 1.2 points, so a gap of 7 points takes
    // about six frames.
    ASSERT_TRUE(stepUntil([unit] { return unit->getNodeIndex() == 10; }, 30));
    EXPECT_FALSE(unit->isInPathMargin());
    EXPECT_EQ(unit->getDestination(), Vec2(70, 100));
    // The segment starts at node 12, so at index 10 the unit is not in it yet; it is listed once
    // its index reads 12.
    EXPECT_TRUE(layer->getPathSegmentController().getSegments()[0].getUnits().empty());
    ASSERT_TRUE(stepUntil([unit] { return unit->getNodeIndex() == 12; }, 40));
    EXPECT_TRUE(layer->getPathSegmentController().getSegments()[0].getUnits().contains(unit));
    // Facing right, as it walks along +x.
    EXPECT_EQ(unit->getFacing(), BQUnit::kFacingRight);
    ASSERT_TRUE(stepUntil([unit] { return unit->getNodeIndex() == 20; }, 200));
    EXPECT_FALSE(unit->isInPathMargin());
    // The margin at the far end starts at index 21, where 20 is still outside it.
    ASSERT_TRUE(stepUntil([unit] { return unit->getNodeIndex() == 21; }, 20));
    EXPECT_TRUE(unit->isInPathMargin());
    unit->release();
}

TEST_F(BQUnitLifeGLTest, AnEnemyAtTheExitTakesItsSkullsPaysItsGoldAndLeaves)
{
    const int before = lives();
    BQUnit* brute = spawn("brute", kNodes - 3);
    // Retained because the layer drops the unit on removal and the checks below still read it.
    brute->retain();
    ASSERT_TRUE(stepUntil([brute] { return brute->isRemoved(); }, 120));
    EXPECT_EQ(lives(), before - 3);
    // Leaking pays the full gold of the unit, just as killing it would.
    EXPECT_EQ(scene->getGold(), 5);
    EXPECT_TRUE(layer->getUnits(0).empty());
    EXPECT_EQ(brute->getParent(), nullptr);
    EXPECT_FALSE(scene->isGameOver());
    brute->release();
}

TEST_F(BQUnitLifeGLTest, ABossAtTheExitEndsTheLevelWhateverTheLives)
{
    BQUnit* boss = spawn("boss", kNodes - 2);
    boss->retain();
    ASSERT_TRUE(stepUntil([boss] { return boss->isRemoved(); }, 60));
    EXPECT_TRUE(scene->isGameOver());
    boss->release();
}

TEST_F(BQUnitLifeGLTest, ConvertedUnitsAndTheWayBack)
{
    // A player's walker going forwards never leaves; one going back with no lives to take stops at node 0.
    BQUnit* ally = spawn("grunt", kNodes - 2, 1);
    // Walking direction 1 leads towards node 0. The next line takes away its right to cost lives,
    // and then it waits at the first node instead of leaving.
    BQUnit* back = layer->spawnUnitOnPath(BQPathSpawn("grunt", 0, 0, 2).walking(1).withoutSpawnSkill());
    back->setTakesLivesAtExit(false);
    const int before = lives();
    // 120 frames are 2.4 s, or 144 points at this speed, far more than either unit has left to
    // walk.
    for (int frame = 0; frame < 120; ++frame) bqtest::runFrames(1, kFrame);
    EXPECT_FALSE(ally->isRemoved());
    EXPECT_EQ(ally->getNodeIndex(), kNodes - 1);
    EXPECT_FALSE(back->isRemoved());
    EXPECT_EQ(back->getNodeIndex(), 0);
    EXPECT_EQ(lives(), before);
}

TEST_F(BQUnitLifeGLTest, EveryPlayerArmyWalkingBackLeavesAtTheFirstNode)
{
    // Both armies are tried, so that the rule is seen to hold for more than army 1. The trace adds
    // the army number to a failure message.
    for (const int army : {1, 2}) {
        SCOPED_TRACE(army);
        BQUnit* back =
            layer->spawnUnitOnPath(BQPathSpawn("grunt", 0, 0, 2).inArmy(army).walking(1).withoutSpawnSkill());
        ASSERT_NE(back, nullptr);
        back->retain();
        // Read anew in each round, as the unit of the round before has already taken a life.
        const int before = lives();
        EXPECT_TRUE(stepUntil([back] { return back->isRemoved(); }, 120)) << "it walks out at node 0";
        EXPECT_EQ(lives(), before - 1) << "taking its skull";
        back->release();
    }
}

TEST_F(BQUnitLifeGLTest, ArmourByDamageType)
{
    BQUnit* armored = spawn("armored", 15);
    BQUnit* warded = spawn("warded", 15);
    struct Case {
        BQUnit* unit;
        int damage;
        int type;
        int penetration;
        int expected;
    };
    // Type 0 meets physical armour: 30 leaves 70 of 100. Penetration is subtracted from the
    // armour, so 10 leaves 20 percent and a result of 80, while 40 brings it to zero and not
    // below. Type 2 counts half the armour, 15 percent. Type 1 meets only magic armour, and types
    // 3 and 7 ignore armour. Halves round up: 33 at 50 percent is 16.5 and becomes 17.
    const Case cases[] = {
        {armored, 100, 0, 0, 70}, {armored, 100, 0, 10, 80}, {armored, 100, 0, 40, 100}, {armored, 100, 2, 0, 85},
        {armored, 100, 3, 0, 100}, {armored, 100, 7, 0, 100}, {armored, 100, 1, 0, 100}, {warded, 10, 1, 0, 5},
        {warded, 11, 1, 0, 6},    {warded, 33, 1, 0, 17},   {warded, 100, 0, 0, 100},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.unit->computeDamageAfterArmor(c.damage, c.type, c.penetration), c.expected)
            << c.damage << " type " << c.type << " pen " << c.penetration;
    }
    std::vector<int> reported;
    // The callback receives the damage after armour, 70, and not the 100 dealt.
    EXPECT_TRUE(armored->receiveDamage(100, 0, 0, [&reported](BQUnit*, int amount) { reported.push_back(amount); }));
    EXPECT_EQ(armored->getHealth(), 30);
    EXPECT_EQ(reported, std::vector<int>{70});
    // A hit of zero returns false, the sign that no health was lost.
    EXPECT_FALSE(armored->receiveDamage(0, 0, 0, nullptr));
}

TEST_F(BQUnitLifeGLTest, DamageForwardedToTheHostLosesItsPenetration)
{
    BQUnit* host = spawn("armored", 15);
    BQUnit* rider = spawn("grunt", 15);
    rider->setForwardsDamageToParent(true);
    rider->setHost(host);
    EXPECT_TRUE(rider->receiveDamage(100, 0, 30, nullptr));
    EXPECT_EQ(rider->getHealth(), 100);
    // The host's armour of 30 counts in full, so 70 of the 100 get through. Had the penetration of
    // 30 come along, the armour would be zero and the host dead.
    EXPECT_EQ(host->getHealth(), 30);
}

TEST_F(BQUnitLifeGLTest, AKilledEnemyPaysAnnouncesItselfAndLeavesAfterItsCorpseTime)
{
    BQUnit* watcher = layer->spawnUnit("watcher", 1, Vec2(300, 300), false, 0, "", 1);
    BQUnit* mortal = spawn("mortal", 15);
    mortal->retain();
    // The touch target, the selection and the offscreen indicator all refer to the unit now. Its
    // death clears the last two at once; the touch target stays until the removal.
    BQTouchTarget::getInstance()->set(BQTouchTarget::kPoint, mortal, {});
    scene->selectObject(mortal);
    mortal->showOffscreenIndicator();
    ASSERT_NE(mortal->getOffscreenIndicator()->getParent(), nullptr);
    // Cleared after the spawns, so that only what the death causes is read below.
    bqtest::journal().clear();
    bqtest::EventLog events({"bq_event_unit_death"});

    // 150 damage against 100 health; the health stops at 0 and does not go negative.
    EXPECT_TRUE(mortal->receiveDamage(150, 0, 0, nullptr));
    EXPECT_TRUE(mortal->isDead());
    EXPECT_EQ(mortal->getHealth(), 0);
    EXPECT_EQ(events.posted(), std::vector<std::string>{"bq_event_unit_death"});
    EXPECT_EQ(scene->getGold(), 5);
    EXPECT_FALSE(mortal->isActive());
    EXPECT_EQ(scene->getGUILayer()->getSelectedObject(), nullptr);
    EXPECT_EQ(mortal->getOffscreenIndicator()->getParent(), nullptr);
    // The corpse no longer counts as living although the list still holds it, so the list alone
    // does not tell whether enemies are left.
    EXPECT_FALSE(layer->hasLivingEnemies());
    // The corpse is still listed while it lies there.
    EXPECT_TRUE(layer->getUnits(0).contains(mortal));
    EXPECT_EQ(BQTouchTarget::getInstance()->getObject(), mortal);

    // Three seconds: long enough for the two-frame animation and the wait before a corpse can be
    // raised, but short of the 5 s fade time.
    bqtest::runFrames(30, 0.1f);
    EXPECT_TRUE(mortal->isDeathAnimationDone());
    EXPECT_TRUE(mortal->canBeRaised());
    EXPECT_FALSE(mortal->isRemoved());
    EXPECT_TRUE(bqtest::journalEntries(".object_removed").empty());
    // Three more seconds pass the fade time, and only now do the watcher's skill and the touch
    // target learn of the removal.
    bqtest::runFrames(30, 0.1f);
    EXPECT_TRUE(mortal->isRemoved());
    EXPECT_EQ(mortal->getParent(), nullptr);
    EXPECT_FALSE(layer->getUnits(0).contains(mortal));
    EXPECT_EQ(bqtest::journalEntries(".object_removed"), std::vector<std::string>{"watch.object_removed"});
    EXPECT_EQ(BQTouchTarget::getInstance()->getObject(), nullptr);
    // The reward was paid at the death; the removal adds nothing to it.
    EXPECT_EQ(scene->getGold(), 5);
    mortal->release();
    (void)watcher;
}

TEST_F(BQUnitLifeGLTest, WithoutADeathAnimationTheUnitGoesAfterOneSecond)
{
    BQUnit* grunt = spawn("grunt", 15);
    grunt->retain();
    grunt->die(true, true, true, true);
    EXPECT_FALSE(grunt->isVisible());
    bqtest::runFrames(9, 0.1f);
    // The removed flag may be set while the unit still hangs in the scene, so it counts as gone
    // only when both parts hold. The unit has to last through 0.9 s and be gone by 1.2 s.
    EXPECT_FALSE(grunt->isRemoved() && grunt->getParent() == nullptr);
    bqtest::runFrames(3, 0.1f);
    EXPECT_EQ(grunt->getParent(), nullptr);
    grunt->release();
}

TEST_F(BQUnitLifeGLTest, ASkillTakingTheDeathOverWithholdsTheRewards)
{
    BQUnit* stubborn = spawn("stubborn", 15);
    bqtest::EventLog events({"bq_event_unit_death"});
    bqtest::journal().clear();
    stubborn->receiveDamage(500, 3, 0, nullptr);
    // The event is still posted, but the skill's refusal stops what follows it, namely the gold
    // and the removal.
    EXPECT_EQ(events.posted().size(), 1u);
    EXPECT_EQ(bqtest::journal(), std::vector<std::string>{"undying.death"});
    EXPECT_EQ(scene->getGold(), 0);
    EXPECT_FALSE(stubborn->isRemoved());
    // Two seconds, twice the time after which a unit without a death animation would be gone.
    bqtest::runFrames(20, 0.1f);
    EXPECT_FALSE(stubborn->isRemoved());
}

TEST_F(BQUnitLifeGLTest, EnemyDeathsCountTowardsTheKillAchievements)
{
    BQUnit* enemy = spawn("grunt", 15);
    BQUnit* ally = spawn("grunt", 16, 1);
    BQGameAchievements* achievements = BQGameAchievements::getInstance();
    // One death from each side: a count of 1 below shows that the enemy was counted and the ally
    // was not.
    enemy->die(false, false, false, true);
    ally->die(false, false, false, true);
    for (const char* id : {"BQ7_ACHIEVEMENT_KILL_ENEMIES_EASY", "BQ7_ACHIEVEMENT_KILL_ENEMIES_MEDIUM",
                           "BQ7_ACHIEVEMENT_KILL_ENEMIES_HARD"}) {
        EXPECT_EQ(achievements->getQuantityCurrent(achievements->getAchievementIndex(id)), 1) << id;
    }
    EXPECT_EQ(achievements->getQuantityCurrent(achievements->getAchievementIndex("BQ7_ACHIEVEMENT_SELL_TOWERS")), 0);
}

TEST_F(BQUnitLifeGLTest, TheOffscreenIndicatorPulsesInTheInterfaceUntilHidden)
{
    BQUnit* grunt = spawn("grunt", 15);
    BQGameObject* indicator = grunt->getOffscreenIndicator();
    ASSERT_NE(indicator, nullptr);
    EXPECT_EQ(grunt->getOffscreenIndicatorArrow()->getParent(), indicator);
    grunt->showOffscreenIndicator();
    EXPECT_EQ(indicator->getParent(), scene->getGUILayer());
    EXPECT_EQ(indicator->getLocalZOrder(), -1);
    EXPECT_GT(indicator->getActionManager()->getNumberOfRunningActionsInTarget(indicator), 0);
    // Showing twice must not need hiding twice: the single hide that follows takes the indicator
    // out.
    grunt->showOffscreenIndicator();
    grunt->hideOffscreenIndicator();
    EXPECT_EQ(indicator->getParent(), nullptr);
    grunt->showOffscreenIndicator();
    // Removing the unit has to hide the indicator too, because it hangs in the interface and not
    // under the unit.
    grunt->removeUnit(false);
    EXPECT_EQ(indicator->getParent(), nullptr);
}

TEST_F(BQUnitLifeGLTest, PredictionsOfAPathWalker)
{
    BQUnit* grunt = spawn("grunt", 5);
    // A unit starts moving with its first frame, so before that there is nothing to predict.
    EXPECT_EQ(grunt->getNodesAhead(7, 0.5f), 0) << "standing still";
    bqtest::runFrames(1, kFrame);
    ASSERT_TRUE(grunt->isMoving());
    // 60 points per second: 4 nodes of 7 points in half a second.
    EXPECT_EQ(grunt->getNodesAhead(7, 0.5f), 4);
    // 60 points per second over 0.5 s is 30 points, four whole nodes of 7. From index 6 that leads
    // to node 10, at x = 70.
    EXPECT_EQ(grunt->getFuturePosition(7, 0.5f), Vec2(70, 100));
    EXPECT_EQ(grunt->getPathPositionAhead(true, 0.5f), Vec2(70, 100));
    // Ten seconds would reach 85 nodes ahead, so the count is cut to those left before index 29.
    EXPECT_EQ(grunt->getNodesAhead(7, 10.0f), kNodes - 1 - grunt->getNodeIndex());
    const bqDataPath ahead = grunt->getDataPath(true, 2);
    EXPECT_EQ(ahead.pathIndex, 0);
    EXPECT_EQ(ahead.subPathIndex, 0);
    EXPECT_EQ(ahead.nodeIndex, 8);
}

TEST_F(BQUnitLifeGLTest, ARemovedUnitForgetsTheSkillsItReleased)
{
    BQUnit* unit = spawn("clinging", 15);
    BQSkill* skill = unit->getSkill("cling");
    ASSERT_NE(skill, nullptr);
    skill->start();
    // The same skill is now both the current and the spawn entry skill. It refuses the cancel, yet
    // both pointers must be cleared, since the unit gives up its skills on removal.
    unit->setSpawnEntrySkill(skill);
    ASSERT_EQ(unit->getCurrentSkill(), skill);
    unit->retain();
    unit->removeUnit(true);
    EXPECT_EQ(unit->getCurrentSkill(), nullptr);
    EXPECT_EQ(unit->getSpawnEntrySkill(), nullptr);
    EXPECT_TRUE(unit->getSkills().empty());
    // removeUnit(true) only starts a delay, so the unit leaves the scene some frames later.
    bqtest::runFrames(20, 0.1f);
    EXPECT_EQ(unit->getParent(), nullptr);
    unit->release();
}

TEST_F(BQUnitLifeGLTest, LethalAreaDamageBlowsUpAllButBosses)
{
    BQUnit* grunt = spawn("grunt", 15);
    BQUnit* boss = spawn("boss", 15);
    BQUnit* gentle = spawn("gentle", 15);
    grunt->retain();
    // Counted beforehand so that a single new effect can be told from what already lies there.
    const ssize_t decals = scene->getDecalsLayer()->getChildrenCount();
    std::vector<std::pair<BQUnit*, int>> damaged;
    // The three units share a node, and 150 damage of type 3 ignores armour, so the hit is lethal
    // for them all.
    layer->doAreaDamage(grunt->getPosition(), 60, 150, 150, 3, 0, true, Value(), -1, 0, nullptr, false,
                        [&damaged](BQUnit* unit, int amount) { damaged.emplace_back(unit, amount); }, 1);
    // The grunt is blown up: an effect where it stood, no death animation, gone after a second.
    EXPECT_TRUE(grunt->isDead());
    EXPECT_TRUE(grunt->isKilled());
    ASSERT_EQ(scene->getDecalsLayer()->getChildrenCount(), decals + 1);
    auto* blast = dynamic_cast<BQGameObject*>(scene->getDecalsLayer()->getChildren().back());
    ASSERT_NE(blast, nullptr);
    // The unit settings name only the type "blast"; a tint of 7 shows that the commons template
    // was merged in.
    EXPECT_EQ(BQUtils::getValue(blast->getSettings(), "tint").asInt(), 7);
    EXPECT_EQ(blast->getPosition(), grunt->getFloorPosition());
    // A boss takes plain damage; a unit that dies its normal death is killed with its death animation.
    EXPECT_TRUE(boss->isDead());
    // Dead but not killed: the boss lost its health to ordinary damage, so the callback below
    // reports 150 for it and 0 for the two that were killed outright.
    EXPECT_FALSE(boss->isKilled());
    EXPECT_TRUE(gentle->isKilled());
    EXPECT_EQ(damaged, (std::vector<std::pair<BQUnit*, int>>{{grunt, 0}, {boss, 150}, {gentle, 0}}));
    bqtest::runFrames(12, 0.1f);
    EXPECT_EQ(grunt->getParent(), nullptr);
    grunt->release();
}

TEST_F(BQUnitLifeGLTest, GemsAreDroppedWithTheirFeedback)
{
    // The spawn decides the gems, whatever the settings say.
    BQUnit* rich = layer->spawnUnitOnPath(BQPathSpawn("rich", 0, 0, 15).carryingGems(3).withoutSpawnSkill());
    const ssize_t top = scene->getTopLayer()->getChildrenCount();
    rich->receiveDamage(1000, 3, 0, nullptr);
    EXPECT_EQ(scene->getLevelGems(), 3);
    ASSERT_EQ(scene->getTopLayer()->getChildrenCount(), top + 1);
    auto* feedback = dynamic_cast<BQGameObject*>(scene->getTopLayer()->getChildren().back());
    ASSERT_NE(feedback, nullptr);
    // The count is handed to the feedback as its "number" setting, which is how the effect can
    // show it.
    EXPECT_EQ(BQUtils::getValue(feedback->getSettings(), "number").asString(), "3");
    EXPECT_EQ(feedback->getPosition(), rich->getPosition() + Vec2(0, 20));
}

} // namespace

namespace {

// --- Walking ---

TEST_F(BQUnitLifeGLTest, AFortyNodeWalkerLeavesAtIndexFortyAndOnlyDirectionOneWalksBack)
{
    // Tops the lives up to exactly 50, whatever number the level started with.
    scene->getGUILayer()->addLives(50 - lives());
    BQUnit* forward = layer->spawnUnitOnPath(BQPathSpawn("grunt", 1, 0, 36).withoutSpawnSkill());
    // Any direction but 1 walks forwards.
    BQUnit* two = layer->spawnUnitOnPath(BQPathSpawn("grunt", 1, 0, 36).walking(2).withoutSpawnSkill());
    BQUnit* back = layer->spawnUnitOnPath(BQPathSpawn("grunt", 1, 0, 3).walking(1).withoutSpawnSkill());
    for (BQUnit* unit : {forward, two, back}) unit->retain();
    // Remembers the last index seen before the removal. It ends at 39 while the index after
    // leaving is 40, so a walker leaves by stepping one past its last node.
    int lastIndex = -1;
    ASSERT_TRUE(stepUntil([&] {
        if (!forward->isRemoved()) lastIndex = forward->getNodeIndex();
        return forward->isRemoved();
    }, 200));
    EXPECT_EQ(lastIndex, kLongNodes - 1);
    EXPECT_EQ(forward->getNodeIndex(), kLongNodes);
    ASSERT_TRUE(stepUntil([two] { return two->isRemoved(); }, 50));
    // Two seconds let the unit walking back cover 120 points, though it has at most 21 to go. It
    // then waits at node 0.
    bqtest::runFrames(100, kFrame);
    EXPECT_FALSE(back->isRemoved());
    EXPECT_EQ(back->getNodeIndex(), 0);
    // The two that walked forwards took one life each; the one walking back took none.
    EXPECT_EQ(lives(), 48);
    for (BQUnit* unit : {forward, two, back}) unit->release();
}

TEST_F(BQUnitLifeGLTest, ALeakPaysItsGoldWithoutADeathAndABossLeavingEndsTheLevelWithFiftyLives)
{
    scene->getGUILayer()->addLives(50 - lives());
    bqtest::EventLog events({"bq_event_unit_death"});
    BQUnit* leaker = spawn("leaker", kNodes - 2);
    leaker->retain();
    const int gold = scene->getGold();
    ASSERT_TRUE(stepUntil([leaker] { return leaker->isRemoved(); }, 60));
    // The 15 gold are paid although no death event is posted, so a listener for deaths does not
    // hear of a leak.
    EXPECT_EQ(scene->getGold(), gold + 15);
    EXPECT_EQ(lives(), 49);
    EXPECT_FALSE(scene->isGameOver());
    EXPECT_TRUE(events.posted().empty());
    leaker->release();

    BQUnit* boss = spawn("boss", kNodes - 2);
    boss->retain();
    ASSERT_TRUE(stepUntil([boss] { return boss->isRemoved(); }, 60));
    // 49 lives less the boss's 20 skulls leave 29, so the level ends because of the boss and not
    // for lack of lives.
    EXPECT_EQ(lives(), 29);
    EXPECT_TRUE(scene->isGameOver());
    boss->release();
}

TEST_F(BQUnitLifeGLTest, FacingByTheAngleWindows)
{
    BQUnit* post = spawnAt("post", Vec2(300, 300));
    struct Case {
        float degrees;
        int facing;
    };
    // The windows differ in width: 55 degrees still faces right and 240 still faces left, while
    // 250 already faces down. The edges 135 and 315 belong to left and right.
    const Case cases[] = {{90, BQUnit::kFacingUp},    {135, BQUnit::kFacingLeft},  {315, BQUnit::kFacingRight},
                          {300, BQUnit::kFacingDown}, {55, BQUnit::kFacingRight},  {240, BQUnit::kFacingLeft},
                          {0, BQUnit::kFacingRight},  {180, BQUnit::kFacingLeft},  {270, BQUnit::kFacingDown},
                          {136, BQUnit::kFacingLeft}, {100, BQUnit::kFacingUp},    {250, BQUnit::kFacingDown}};
    for (const Case& c : cases) {
        // Stopping between rows makes each one start afresh, so that no row depends on the facing
        // before it.
        post->stopMovement();
        const float radians = c.degrees * 3.14159265f / 180.0f;
        // Turns the angle into a point 100 away from the unit, as faceTowards takes a place and
        // not an angle.
        post->faceTowards(post->getPosition() + Vec2(100.0f * std::cos(radians), 100.0f * std::sin(radians)), false);
        EXPECT_EQ(post->getFacing(), c.facing) << c.degrees;
    }
    // Facing left again neither flips nor replays anything.
    post->stopMovement();
    post->faceTowards(Vec2(100, 300), false);
    EXPECT_TRUE(post->isFlippedX());
    // The flip is undone by hand here. If the next call handled the unchanged facing again, it
    // would flip the unit back.
    post->flipX(false);
    post->faceTowards(Vec2(100, 310), false);
    EXPECT_EQ(post->getFacing(), BQUnit::kFacingLeft);
    EXPECT_FALSE(post->isFlippedX());
    // Up and down mirror on every call.
    post->faceTowards(Vec2(290, 500), false);
    EXPECT_TRUE(post->isFlippedX());
    post->faceTowards(Vec2(310, 500), false);
    EXPECT_FALSE(post->isFlippedX());
}

TEST_F(BQUnitLifeGLTest, NodesAheadAreCountedToTheEndsOfThePath)
{
    BQUnit* forward = layer->spawnUnitOnPath(BQPathSpawn("runner", 1, 0, 10).withoutSpawnSkill());
    BQUnit* back = layer->spawnUnitOnPath(BQPathSpawn("runner", 1, 0, 20).walking(1).withoutSpawnSkill());
    BQUnit* two = layer->spawnUnitOnPath(BQPathSpawn("runner", 1, 0, 10).walking(2).withoutSpawnSkill());
    // One frame gets the three walking; a standing unit would report 0 nodes ahead.
    bqtest::runFrames(1, kFrame);
    for (BQUnit* unit : {forward, back, two}) ASSERT_TRUE(unit->isMoving());
    struct Case {
        BQUnit* unit;
        int node;
        int expected;
    };
    // 70 points per second over half a second: 5 nodes of 7 points.
    const Case cases[] = {{forward, 10, 5}, {forward, 37, 2}, {forward, 34, 5}, {back, 20, -5},
                          {back, 3, 0},     {back, 5, -5},    {two, 10, 5},     {two, 38, 1}};
    for (const Case& c : cases) {
        // Moves the same walker to the node of the row, on path 1 and sub-path 0, while it keeps
        // its speed and direction.
        c.unit->setPositionwithData(bqDataPath{1, 0, c.node});
        EXPECT_EQ(c.unit->getNodesAhead(7, 0.5f), c.expected) << c.node;
    }
    forward->setPositionwithData(bqDataPath{1, 0, 10});
    // Five nodes on from node 10 is node 15, at 15 * 7 = 105.
    EXPECT_EQ(forward->getFuturePosition(7, 0.5f), Vec2(105, 300));
    EXPECT_EQ(forward->getDataPathAfter(true, 0.5f).nodeIndex, 15);
}

TEST_F(BQUnitLifeGLTest, RallyMovesAndTheirRefusals)
{
    BQUnit* guard = spawnAt("guard", Vec2(100, 500));
    EXPECT_TRUE(guard->moveToRallyPoint(Vec2(200, 500), false, false));
    EXPECT_EQ(guard->getRallyPoint(), Vec2(200, 500));
    EXPECT_EQ(guard->getDestination(), Vec2(200, 500));
    // Blocking is off while the unit walks to its point and comes back on when it arrives, so it
    // cannot hold up enemies on the way.
    EXPECT_FALSE(guard->isBlockingEnabled());
    ASSERT_TRUE(stepUntil([guard] { return !guard->isMoving(); }, 100));
    EXPECT_EQ(guard->getPosition(), Vec2(200, 500));
    EXPECT_TRUE(guard->isBlockingEnabled());
    EXPECT_FALSE(guard->moveToRallyPoint(Vec2(200, 500), false, false)) << "already there";

    // A standing unit neither takes the point nor ever walks.
    BQUnit* post = spawnAt("post", Vec2(300, 500));
    // Even with both flags set the order is refused, and the rally point stays where the unit was
    // spawned.
    EXPECT_FALSE(post->moveToRallyPoint(Vec2(50, 50), true, true));
    EXPECT_EQ(post->getRallyPoint(), Vec2(300, 500));
    post->setMoveTarget(Vec2(50, 50));
    bqtest::runFrames(5, kFrame);
    EXPECT_FALSE(post->isMoving());
    EXPECT_EQ(post->getPosition(), Vec2(300, 500));

    // A "rally_delay" skill takes an order that neither engages nor forces; engaging goes through it.
    BQUnit* delayed = spawnAt("delayed", Vec2(100, 600));
    bqtest::journal().clear();
    // The return value is false because the skill took the order over, but the new rally point is
    // already stored.
    EXPECT_FALSE(delayed->moveToRallyPoint(Vec2(300, 600), false, false));
    EXPECT_EQ(bqtest::journalEntries(".start"), std::vector<std::string>{"wait.start"});
    EXPECT_EQ(delayed->getRallyPoint(), Vec2(300, 600));
    EXPECT_TRUE(delayed->moveToRallyPoint(Vec2(300, 600), true, false));
    EXPECT_TRUE(delayed->isBlockingEnabled());

    // A refused plan leaves no destination: the unit stays rather than heading for the origin.
    BQUnit* hidden = spawnAt("guard", Vec2(400, 650));
    // This state makes the unit refuse to plan a move, which is the case the check needs.
    hidden->setEffectsHidden(true);
    hidden->setMoveTarget(Vec2(450, 650));
    bqtest::runFrames(5, kFrame);
    EXPECT_FALSE(hidden->isMoving());
    EXPECT_EQ(hidden->getPosition(), Vec2(400, 650));

    // A dead unit keeps the point but does not walk.
    BQUnit* fallen = spawnAt("guard", Vec2(100, 650));
    fallen->kill(false, false, nullptr);
    // False does not mean that nothing changed: the point is stored before the dead unit declines
    // to walk.
    EXPECT_FALSE(fallen->moveToRallyPoint(Vec2(150, 650), true, true));
    EXPECT_EQ(fallen->getRallyPoint(), Vec2(150, 650));
    EXPECT_FALSE(fallen->isMoving());
}

TEST_F(BQUnitLifeGLTest, AFreeWalkerFollowsItsRouteAndTapOrdersAreChecked)
{
    // Open ground with a wall of water (terrain 2) along column 30, open only at row 10.
    ValueVector cells;
    for (int column = 0; column < 60; ++column) {
        for (int row = 0; row < BQAStarGrid::kRowCount; ++row) {
            // Terrain 2 fills column 30 except at row 10. The cells still count as walkable, so it
            // is the terrain that the hero has to avoid and not a blocked cell.
            const int terrain = column == 30 && row != 10 ? 2 : 1;
            cells.emplace_back(ValueMap{{"column", Value(column)}, {"row", Value(row)}, {"walkable", Value(true)},
                                        {"terrainType", Value(terrain)}});
        }
    }
    layer->setAStar(BQAStar::create(cells));
    // Start and goal share row 25 on opposite sides of the wall, so the straight line is closed
    // and the route must bend through row 10.
    BQUnit* hero = spawnAt("hero", BQAStarGrid::getCellCentre(25, 25));
    const Vec2 goal = BQAStarGrid::getCellCentre(35, 25);
    const Vec2 gap = BQAStarGrid::getCellCentre(30, 10);
    ASSERT_TRUE(hero->moveToRallyPoint(goal, false, false));
    EXPECT_FALSE(hero->getWaypoints().empty());
    float closest = 1e9f;
    ASSERT_TRUE(stepUntil([&] {
        // Keeps the smallest distance to the gap over the whole walk; the end position alone would
        // not show which way the hero went.
        closest = std::min(closest, hero->getPosition().distance(gap));
        return !hero->isMoving();
    }, 600));
    EXPECT_LT(closest, 1.0f) << "through the gap";
    EXPECT_EQ(hero->getPosition(), goal);
    EXPECT_EQ(hero->getRallyPoint(), goal);
    EXPECT_TRUE(hero->getWaypoints().empty());

    // A tap on the water is refused with "error_feedback"; one on the ground moves the hero.
    const ssize_t top = scene->getTopLayer()->getChildrenCount();
    // Cell (30, 30) belongs to the wall, so the order is turned down before any move begins.
    EXPECT_FALSE(hero->onTouchTargetPosition(1, BQAStarGrid::getCellCentre(30, 30), {}));
    ASSERT_EQ(scene->getTopLayer()->getChildrenCount(), top + 1);
    EXPECT_EQ(BQUtils::getValue(lastObject(scene->getTopLayer())->getSettings(), "tint").asInt(), 2);
    EXPECT_FALSE(hero->isMoving());
    const Vec2 ground = BQAStarGrid::getCellCentre(38, 25);
    EXPECT_TRUE(hero->onTouchTargetPosition(1, ground, {}));
    BQCommonObject* confirm = lastObject(scene->getDecalsLayer());
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(BQUtils::getValue(confirm->getSettings(), "tint").asInt(), 1);
    EXPECT_EQ(confirm->getPosition(), ground);
    EXPECT_TRUE(hero->isMoving());

    // A rally walker may only be sent onto the path.
    BQUnit* guard = spawnAt("guard", Vec2(70, 130));
    // Path 0 spans y = 85 to 115 and path 1 spans 285 to 315, so y = 400 is off both. (77, 100) is
    // node 11 of path 0 and is accepted.
    EXPECT_FALSE(guard->onTouchTargetPosition(1, Vec2(70, 400), {}));
    EXPECT_TRUE(guard->onTouchTargetPosition(1, Vec2(77, 100), {}));
    EXPECT_EQ(guard->getDestination(), Vec2(77, 100));
}

TEST_F(BQUnitLifeGLTest, AWalkerWithNoPathToReturnToWaitsAndRetries)
{
    BQUnit* lost = spawn("grunt", 15);
    bqtest::runFrames(1, kFrame);
    const int node = lost->getNodeIndex();
    // With both paths inactive there is no node to go back to, so the return has to stay pending.
    layer->getPath(0)->setActive(false);
    layer->getPath(1)->setActive(false);
    lost->setPosition(Vec2(150, 600));
    lost->stopMovement();
    lost->setReturnToPathPending(true);
    bqtest::runFrames(5, kFrame);
    EXPECT_TRUE(lost->isReturnToPathPending());
    EXPECT_EQ(lost->getNodeIndex(), node);
    EXPECT_EQ(lost->getPosition(), Vec2(150, 600)) << "it waits where it is";
    layer->getPath(0)->setActive(true);
    // A single frame is enough, so the unit must be trying again on its own and not waiting for a
    // new order.
    bqtest::runFrames(1, kFrame);
    EXPECT_FALSE(lost->isReturnToPathPending());
    EXPECT_EQ(lost->getPathIndex(), 0);
    // Node 21, at x = 147, would be the nearest to x = 150, but it lies in the margin. The unit is
    // expected to rejoin between 10 and 20, outside both margins.
    EXPECT_GE(lost->getNodeIndex(), 10);
    EXPECT_LE(lost->getNodeIndex(), 20);
    EXPECT_TRUE(lost->isMoving());
}

// --- Damage and death ---

TEST_F(BQUnitLifeGLTest, ArmourIsTakenAsZeroToAHundredAndTheFactorScalesTheHit)
{
    BQUnit* ironclad = spawn("ironclad", 15);
    EXPECT_EQ(ironclad->computeDamageAfterArmor(100, 0, 0), 0);
    // Half of the limited 100 is 50 percent. Half of the raw 150 would have left only 25.
    EXPECT_EQ(ironclad->computeDamageAfterArmor(100, 2, 0), 50);
    // Taken as 100 before the penetration.
    EXPECT_EQ(ironclad->computeDamageAfterArmor(100, 0, 70), 70);
    std::vector<int> reported;
    // A hit that is fully absorbed returns false but still calls back, with 0.
    EXPECT_FALSE(ironclad->receiveDamage(100, 0, 0, [&reported](BQUnit*, int amount) { reported.push_back(amount); }));
    EXPECT_EQ(ironclad->getHealth(), 100) << "no hit heals";
    EXPECT_EQ(reported, std::vector<int>{0});

    BQUnit* grunt = spawn("grunt", 15);
    grunt->setDamageReceivedFactor(2.0f);
    EXPECT_EQ(grunt->computeDamageAfterArmor(10, 0, 0), 20);
    grunt->setDamageReceivedFactor(1.5f);
    // 15 * 1.5 is 22.5 and rounds up to 23. Negative damage, below, is taken as 0 and does not
    // heal.
    EXPECT_EQ(grunt->computeDamageAfterArmor(15, 0, 0), 23);
    EXPECT_EQ(grunt->computeDamageAfterArmor(-10, 0, 0), 0);
}

TEST_F(BQUnitLifeGLTest, ArmourChangesBySetAndAddMode)
{
    BQUnit* armored = spawn("armored", 15);
    BQUnit* warded = spawn("warded", 15);
    struct Case {
        BQUnit* unit;
        int value;
        int kind;
        bool setMode;
        int change;
        int armor;
        int magicArmor;
    };
    // The rows build on each other, so their order matters. Setting kind 0 or 1 only raises: 40
    // over 60 changes nothing. Adding stops at 0 and 100, so 30 on top of 90 changes 10. Kind 2
    // sets the magic armour exactly, even downwards from 10 to 5. A negative value in set mode is
    // subtracted, so -1 turns 5 into 4. The result is the change that took place, not the one
    // asked for.
    const Case cases[] = {
        {armored, 60, 0, true, 30, 60, 0},   {armored, 40, 0, true, 0, 60, 0},   {armored, 30, 0, false, 30, 90, 0},
        {armored, 30, 0, false, 10, 100, 0}, {armored, -150, 0, false, -100, 0, 0},
        {warded, -70, 1, false, -50, 0, 0},  {warded, 10, 2, true, 10, 0, 10},   {warded, 5, 2, true, -5, 0, 5},
        {warded, 5, 1, true, 0, 0, 5},       {warded, -1, 1, true, -1, 0, 4},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.unit->addArmor(c.value, c.kind, c.setMode), c.change) << c.value << " kind " << c.kind;
        EXPECT_EQ(c.unit->getArmor(), c.armor);
        EXPECT_EQ(c.unit->getMagicArmor(), c.magicArmor);
    }
    // Once locked, the armour ignores the call and the change reported is 0.
    armored->setCanBeModifiedArmor(false);
    EXPECT_EQ(armored->addArmor(50, 0, false), 0);
    EXPECT_EQ(armored->getArmor(), 0);
}

TEST_F(BQUnitLifeGLTest, ShieldModifiersTakeTheHitBeforeTheArmour)
{
    const auto attachShield = [](BQUnit* unit, const ValueMap& settings) {
        auto* shield = static_cast<BQModifierShield*>(createBasicInstance<BQModifierShield>(unit, settings));
        unit->addModifier(shield);
        return shield;
    };
    BQUnit* first = spawn("armored", 15);
    BQModifierShield* pool = attachShield(first, {{"shield_type", Value(1)}, {"block_damage_total", Value(50)}});
    EXPECT_EQ(first->getShieldModifier(), pool);
    // 30 of the 80 get through, then the armour takes its 30 percent.
    EXPECT_TRUE(first->receiveDamage(80, 0, 0, nullptr));
    // The pool takes 50 of 80, then 30 percent of the remaining 30 is held off, which leaves 21.
    // Armour first would give 56 and only 6 damage, so the order shows in the health.
    EXPECT_EQ(first->getHealth(), 100 - 21);
    EXPECT_EQ(first->getShieldModifier(), nullptr);
    EXPECT_TRUE(first->getModifiers().empty());

    BQUnit* second = spawn("grunt", 15);
    BQModifierShield* soak = attachShield(second, {{"shield_type", Value(1)}, {"block_damage_total", Value(50)}});
    // A hit that the pool covers returns false and leaves 50 - 40 = 10 in it, so the shield stays
    // on.
    EXPECT_FALSE(second->receiveDamage(40, 0, 0, nullptr));
    EXPECT_EQ(second->getHealth(), 100);
    EXPECT_EQ(soak->getDamagePool(), 10);
    EXPECT_EQ(second->getShieldModifier(), soak);

    BQUnit* third = spawn("grunt", 15);
    attachShield(third, {{"shield_type", Value(0)}, {"block_hits_amount", Value(3)}});
    // Type 0 counts hits and not damage: three are stopped whatever their size, and the fourth
    // lands in full.
    for (int hit = 0; hit < 3; ++hit) EXPECT_FALSE(third->receiveDamage(10, 0, 0, nullptr)) << hit;
    EXPECT_EQ(third->getHealth(), 100);
    EXPECT_TRUE(third->receiveDamage(10, 0, 0, nullptr));
    EXPECT_EQ(third->getHealth(), 90);

    BQUnit* fourth = spawn("grunt", 15);
    // Type 2 does not stop the hit: all 10 points reach the unit.
    attachShield(fourth, {{"shield_type", Value(2)}});
    EXPECT_TRUE(fourth->receiveDamage(10, 0, 0, nullptr));
    EXPECT_EQ(fourth->getHealth(), 90);
}

TEST_F(BQUnitLifeGLTest, ADeadUnitDiesOnceAndARespawnArmsItsDeathAgain)
{
    bqtest::EventLog events({"bq_event_unit_death"});
    BQUnit* grunt = spawn("grunt", 15);
    grunt->retain();
    const int gold = scene->getGold();
    EXPECT_TRUE(grunt->receiveDamage(150, 3, 0, nullptr));
    bool called = false;
    // For a dead unit the call returns false without calling back, so a caller must not count on
    // its callback running.
    EXPECT_FALSE(grunt->receiveDamage(150, 3, 0, [&called](BQUnit*, int) { called = true; }));
    EXPECT_FALSE(called);
    // The other ways to die are tried in turn; none may post a second event, pay again or call
    // back.
    grunt->kill(false, true, [&called](BQUnit*, int) { called = true; });
    grunt->explode("fx_unit_explode", nullptr);
    grunt->explodeWithDefaultFx(500, 3, 0, nullptr);
    grunt->die(true, true, true, true);
    EXPECT_FALSE(called);
    EXPECT_EQ(events.posted().size(), 1u);
    EXPECT_EQ(scene->getGold(), gold + 5);
    BQGameAchievements* achievements = BQGameAchievements::getInstance();
    EXPECT_EQ(achievements->getQuantityCurrent(achievements->getAchievementIndex("BQ7_ACHIEVEMENT_KILL_ENEMIES_EASY")), 1);
    grunt->release();

    // Killed while awaiting a respawn it is hidden, not removed; after the respawn it can die again.
    BQUnit* phoenix = spawn("grunt", 16);
    // With this set, a kill hides the unit but leaves it in the level, where respawn can bring it
    // back.
    phoenix->setAwaitingRespawn(true);
    phoenix->kill(false, true, nullptr);
    EXPECT_FALSE(phoenix->isVisible());
    EXPECT_FALSE(phoenix->isRemoved());
    phoenix->respawn();
    EXPECT_TRUE(phoenix->isVisible());
    EXPECT_EQ(phoenix->getHealth(), 100);
    EXPECT_TRUE(phoenix->isActive());
    EXPECT_FALSE(phoenix->isDead());
    EXPECT_TRUE(phoenix->receiveDamage(30, 3, 0, nullptr));
    phoenix->kill(false, true, nullptr);
    // One event for the first unit and two for the one that respawned. All three deaths paid 5
    // gold, which makes 15.
    EXPECT_EQ(events.posted().size(), 3u);
    EXPECT_EQ(scene->getGold(), gold + 15);
}

TEST_F(BQUnitLifeGLTest, ACorpseIsRaisableForItsLastFourSecondsThenFadesAndGoes)
{
    BQUnit* mortal = spawn("mortal", 15);
    mortal->retain();
    mortal->receiveDamage(500, 3, 0, nullptr);
    ASSERT_TRUE(stepUntil([mortal] { return mortal->isDeathAnimationDone(); }, 100));
    // Adding 0.5 rounds to whole frames, so a quotient just below 18 still gives 18 frames for 0.9
    // s.
    const auto advance = [](float seconds) { bqtest::runFrames(static_cast<int>(seconds / 0.05f + 0.5f), 0.05f); };
    advance(0.9f);
    EXPECT_FALSE(mortal->canBeRaised());
    advance(0.2f);
    EXPECT_TRUE(mortal->canBeRaised()) << "raisable 1 s after the animation";
    // This brings the time to 4.9 s after the animation, just before the fade; the next steps end
    // at 5.15 s and 5.4 s.
    advance(3.8f);
    EXPECT_EQ(mortal->getOpacity(), 255);
    EXPECT_FALSE(mortal->isRemoved());
    advance(0.25f);
    EXPECT_LT(mortal->getOpacity(), 255) << "fading from 5 s";
    EXPECT_TRUE(layer->getUnits(0).contains(mortal));
    advance(0.25f);
    EXPECT_TRUE(mortal->isRemoved());
    EXPECT_FALSE(layer->getUnits(0).contains(mortal));
    EXPECT_EQ(mortal->getParent(), nullptr);
    mortal->release();
}

TEST_F(BQUnitLifeGLTest, TheDeferredRemovalHappensOnceWhateverStopsTheUnitsActions)
{
    layer->spawnUnit("watcher", 1, Vec2(300, 300), false, 0, "", 1);
    BQUnit* grunt = spawn("grunt", 15);
    grunt->retain();
    bqtest::journal().clear();
    grunt->removeUnit(true);
    // Stopping the actions must not cancel the pending removal, or the unit would stay in the
    // level for good.
    grunt->stopAllActions();
    grunt->playIdleAnimation();
    grunt->removeUnit(true);
    // Asking for an immediate removal while the delayed one is pending does not cut the wait
    // short; the unit is still listed afterwards.
    grunt->removeUnit(false);
    EXPECT_TRUE(layer->getUnits(0).contains(grunt)) << "still listed for its second";
    EXPECT_TRUE(bqtest::journalEntries(".object_removed").empty());
    bqtest::runFrames(12, 0.1f);
    EXPECT_FALSE(layer->getUnits(0).contains(grunt));
    EXPECT_EQ(grunt->getParent(), nullptr);
    // Called once more after the unit has gone: the journal must still hold a single entry.
    grunt->removeUnit(false);
    EXPECT_EQ(bqtest::journalEntries(".object_removed"), std::vector<std::string>{"watch.object_removed"});
    EXPECT_FALSE(layer->hasLivingEnemies());
    grunt->release();
}

TEST_F(BQUnitLifeGLTest, ADeathListenerMayRemoveTheUnitWhileItDies)
{
    BQUnit* grunt = spawn("grunt", 15);
    // Only the level holds the unit now.
    bqtest::runFrames(1, kFrame);
    // The listener removes the unit at once, in the middle of its own receiveDamage call. No
    // retain protects it in this test, so the unit has to stay valid until that call is over.
    auto* listener = engine::EventListenerCustom::create("bq_event_unit_death", [](engine::EventCustom* event) {
        static_cast<BQUnit*>(event->getUserData())->removeUnit(false);
    });
    engine::EventDispatcher* dispatcher = engine::Director::getInstance()->getEventDispatcher();
    dispatcher->addEventListenerWithFixedPriority(listener, 1);
    const int gold = scene->getGold();
    std::vector<int> reported;
    grunt->receiveDamage(500, 3, 0, [&reported](BQUnit* unit, int amount) {
        // The callback comes after the event: the unit is already removed here but must still be
        // readable.
        EXPECT_TRUE(unit->isRemoved());
        reported.push_back(amount);
    });
    // A listener with a fixed priority is not tied to a node, so it has to be taken out by hand or
    // it would remove units in later tests.
    dispatcher->removeEventListener(listener);
    EXPECT_EQ(reported, std::vector<int>{500});
    // The gold is paid even though the unit was removed while it was dying.
    EXPECT_EQ(scene->getGold(), gold + 5);
    EXPECT_TRUE(layer->getUnits(0).empty());
}

} // namespace
