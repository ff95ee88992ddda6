#include "game/entities/BQUnit.h"

#include "engine/scene/ActionManager.h"
#include "engine/scene/SpriteFrameCache.h"
#include "game/app/BQUtils.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQLayerDecals.h"
#include "game/gui/BQLayerTop.h"
#include "game/gameplay/BQLayerEntities.h"
#include "game/gameplay/BQPathSegmentController.h"
#include "game/gameplay/BQTouchTarget.h"
#include "game/gui/BQLayerGUI.h"
#include "game/progress/BQGameAchievements.h"
#include "tests/game/support/LevelGLTest.h"
#include "tests/game/support/TestEntities.h"
#include "tests/support/Frames.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

namespace {

constexpr int kNodes = 30;
// A frame that runs about one fixed step.
constexpr float kFrame = 0.02f;

// Units on a straight test path of 30 nodes 7 points apart along y = 100, with the default margins of 10
// nodes: "grunt" (1 skull, 5 gold, 60 points per second), "brute" (3 skulls), "boss", "mortal" (with a
// two-frame "death" animation and a fade time of 5 s), "armored" (30 armour), "warded" (50 magic armour).
class BQUnitLifeGLTest : public bqtest::LevelGLTest {
protected:
    void SetUp() override
    {
        LevelGLTest::SetUp();
        bqtest::journal().clear();
        bqtest::registerTestSkill({"test"});
        writeSheet("death.plist", "death.png", {{"die_0001.png", 8, 8}, {"die_0002.png", 8, 8}});
        writeAssetPlist("unit_animations.plist",
                        {{"animations", Value(ValueMap{{"mortal_death", Value(ValueMap{{"prefix", Value("die")},
                                                                                       {"fromIndex", Value(1)},
                                                                                       {"toIndex", Value(2)}})}})}});
        const ValueMap grunt{{"health", Value(100)}, {"speed", Value(60)}, {"skulls", Value(1)},
                             {"gold", Value(5)},     {"walk_type", Value(1)}};
        ValueMap brute = grunt;
        brute["skulls"] = Value(3);
        ValueMap boss = grunt;
        boss["skulls"] = Value(20);
        boss["is_boss"] = Value(true);
        ValueMap mortal = grunt;
        mortal["animations"] = Value(ValueMap{{"animations_file", Value("unit_animations.plist")}});
        ValueMap armored = grunt;
        armored["armor"] = Value(30);
        ValueMap warded = grunt;
        warded["armor"] = Value(50);
        warded["armor_type"] = Value(1);
        ValueMap watcher{{"health", Value(10)}, {"walk_type", Value(2)},
                         {"skills", Value(ValueVector{Value(ValueMap{{"key", Value("test")}, {"id", Value("watch")}})})}};
        ValueMap clinging = grunt;
        clinging["skills"] = Value(ValueVector{
            Value(ValueMap{{"key", Value("test")}, {"id", Value("cling")}, {"test_refuse_cancel", Value(true)}})});
        ValueMap stubborn = grunt;
        stubborn["skills"] = Value(ValueVector{
            Value(ValueMap{{"key", Value("test")}, {"id", Value("undying")}, {"test_refuse_death", Value(true)}})});
        ValueMap rich = grunt;
        rich["head_position"] = Value(ValueMap{{"x", Value(0)}, {"y", Value(20)}});
        ValueMap gentle = grunt;
        gentle["fx_unit_explode"] = Value(ValueMap{{"use_default_death", Value(true)}});
        // Explosions: the units' default effect on the decals, laid over its commons template.
        const ValueMap fx{{"fx_unit_explode", Value(ValueMap{{"type", Value("blast")}, {"layer", Value("decals")},
                                                              {"use_position_floor", Value(true)}})}};
        writeAssetPlist("commons_settings.plist",
                        {{"blast", Value(ValueMap{{"key", Value("plain")}, {"tint", Value(7)}})},
                         {"gems_feedback", Value(ValueMap{{"key", Value("plain")}, {"layer", Value("top")}})}});
        writeAssetPlist("units_settings.plist",
                        {{"default_config", Value(ValueMap{{"fx", Value(fx)}})},
                         {"units", Value(ValueMap{{"rich", Value(rich)}, {"gentle", Value(gentle)},
                                                  {"grunt", Value(grunt)}, {"brute", Value(brute)},
                                                  {"boss", Value(boss)}, {"mortal", Value(mortal)},
                                                  {"armored", Value(armored)}, {"warded", Value(warded)},
                                                  {"watcher", Value(watcher)}, {"stubborn", Value(stubborn)},
                                                  {"clinging", Value(clinging)}})}});
        ValueVector achievements;
        for (const char* id : {"BQ7_ACHIEVEMENT_SELL_TOWERS", "BQ7_ACHIEVEMENT_KILL_ENEMIES_EASY",
                               "BQ7_ACHIEVEMENT_KILL_ENEMIES_MEDIUM", "BQ7_ACHIEVEMENT_KILL_ENEMIES_HARD"}) {
            achievements.emplace_back(ValueMap{{"id", Value(id)}, {"quantity_needed", Value(100)}});
        }
        writeAssetPlist("metagame_settings.plist",
                        {{"achievements", Value(ValueMap{{"data", Value(achievements)}})}});
        scene = runGameplayScene(1);
        ASSERT_NE(scene, nullptr);
        engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("death.plist");
        BQUtils::loadAnimationFile("unit_animations.plist");
        layer = scene->getEntitiesLayer();
        BQPath::Subpaths subpaths;
        for (float offset : {0.0f, 15.0f, -15.0f}) {
            auto list = std::make_shared<BQPath::Nodes>();
            for (int k = 0; k < kNodes; ++k) list->push_back(Vec2(7.0f * static_cast<float>(k), 100.0f + offset));
            subpaths.push_back(list);
        }
        layer->addPath(BQPath::create(subpaths));
    }

    BQUnit* spawn(const std::string& key, int node, int army = 0)
    {
        BQUnit* unit = layer->spawnUnitOnPath(key, 0, 0, node, army, 0, false, Vec2(), 0, false, "");
        EXPECT_NE(unit, nullptr) << key;
        return unit;
    }

    // Frames of the running level until the condition holds; false after the limit.
    static bool stepUntil(const std::function<bool()>& done, int maxFrames)
    {
        for (int frame = 0; frame < maxFrames; ++frame) {
            if (done()) return true;
            bqtest::runFrames(1, kFrame);
        }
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
    BQUnit* unit = spawn("grunt", 8);
    unit->retain();
    EXPECT_EQ(unit->getNodeIndex(), 9);
    EXPECT_TRUE(unit->isInPathMargin());
    ASSERT_TRUE(stepUntil([unit] { return unit->getNodeIndex() == 10; }, 30));
    EXPECT_FALSE(unit->isInPathMargin());
    EXPECT_EQ(unit->getDestination(), Vec2(70, 100));
    EXPECT_TRUE(layer->getPathSegmentController().getSegments()[0].getUnits().empty());
    ASSERT_TRUE(stepUntil([unit] { return unit->getNodeIndex() == 12; }, 40));
    EXPECT_TRUE(layer->getPathSegmentController().getSegments()[0].getUnits().contains(unit));
    // Facing right, as it walks along +x.
    EXPECT_EQ(unit->getFacing(), BQUnit::kFacingRight);
    ASSERT_TRUE(stepUntil([unit] { return unit->getNodeIndex() == 20; }, 200));
    EXPECT_FALSE(unit->isInPathMargin());
    ASSERT_TRUE(stepUntil([unit] { return unit->getNodeIndex() == 21; }, 20));
    EXPECT_TRUE(unit->isInPathMargin());
    unit->release();
}

TEST_F(BQUnitLifeGLTest, AnEnemyAtTheExitTakesItsSkullsPaysItsGoldAndLeaves)
{
    const int before = lives();
    BQUnit* brute = spawn("brute", kNodes - 3);
    brute->retain();
    ASSERT_TRUE(stepUntil([brute] { return brute->isRemoved(); }, 120));
    EXPECT_EQ(lives(), before - 3);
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
    BQUnit* back = layer->spawnUnitOnPath("grunt", 0, 0, 2, 0, 1, false, Vec2(), 0, false, "");
    back->setTakesLivesAtExit(false);
    const int before = lives();
    for (int frame = 0; frame < 120; ++frame) bqtest::runFrames(1, kFrame);
    EXPECT_FALSE(ally->isRemoved());
    EXPECT_EQ(ally->getNodeIndex(), kNodes - 1);
    EXPECT_FALSE(back->isRemoved());
    EXPECT_EQ(back->getNodeIndex(), 0);
    EXPECT_EQ(lives(), before);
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
    EXPECT_TRUE(armored->receiveDamage(100, 0, 0, [&reported](BQUnit*, int amount) { reported.push_back(amount); }));
    EXPECT_EQ(armored->getHealth(), 30);
    EXPECT_EQ(reported, std::vector<int>{70});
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
    EXPECT_EQ(host->getHealth(), 30);
}

TEST_F(BQUnitLifeGLTest, AKilledEnemyPaysAnnouncesItselfAndLeavesAfterItsCorpseTime)
{
    BQUnit* watcher = layer->spawnUnit("watcher", 1, Vec2(300, 300), false, 0, "", 1);
    BQUnit* mortal = spawn("mortal", 15);
    mortal->retain();
    BQTouchTarget::getInstance()->set(BQTouchTarget::kPoint, mortal, {});
    scene->selectObject(mortal);
    mortal->showOffscreenIndicator();
    ASSERT_NE(mortal->getOffscreenIndicator()->getParent(), nullptr);
    bqtest::journal().clear();
    bqtest::EventLog events({"bq_event_unit_death"});

    EXPECT_TRUE(mortal->receiveDamage(150, 0, 0, nullptr));
    EXPECT_TRUE(mortal->isDead());
    EXPECT_EQ(mortal->getHealth(), 0);
    EXPECT_EQ(events.posted(), std::vector<std::string>{"bq_event_unit_death"});
    EXPECT_EQ(scene->getGold(), 5);
    EXPECT_FALSE(mortal->isActive());
    EXPECT_EQ(scene->getGUILayer()->getSelectedObject(), nullptr);
    EXPECT_EQ(mortal->getOffscreenIndicator()->getParent(), nullptr);
    EXPECT_FALSE(layer->hasLivingEnemies());
    // The corpse is still listed while it lies there.
    EXPECT_TRUE(layer->getUnits(0).contains(mortal));
    EXPECT_EQ(BQTouchTarget::getInstance()->getObject(), mortal);

    bqtest::runFrames(30, 0.1f);
    EXPECT_TRUE(mortal->isDeathAnimationDone());
    EXPECT_TRUE(mortal->canBeRaised());
    EXPECT_FALSE(mortal->isRemoved());
    EXPECT_TRUE(bqtest::journalEntries(".object_removed").empty());
    bqtest::runFrames(30, 0.1f);
    EXPECT_TRUE(mortal->isRemoved());
    EXPECT_EQ(mortal->getParent(), nullptr);
    EXPECT_FALSE(layer->getUnits(0).contains(mortal));
    EXPECT_EQ(bqtest::journalEntries(".object_removed"), std::vector<std::string>{"watch.object_removed"});
    EXPECT_EQ(BQTouchTarget::getInstance()->getObject(), nullptr);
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
    EXPECT_EQ(events.posted().size(), 1u);
    EXPECT_EQ(bqtest::journal(), std::vector<std::string>{"undying.death"});
    EXPECT_EQ(scene->getGold(), 0);
    EXPECT_FALSE(stubborn->isRemoved());
    bqtest::runFrames(20, 0.1f);
    EXPECT_FALSE(stubborn->isRemoved());
}

TEST_F(BQUnitLifeGLTest, EnemyDeathsCountTowardsTheKillAchievements)
{
    BQUnit* enemy = spawn("grunt", 15);
    BQUnit* ally = spawn("grunt", 16, 1);
    BQGameAchievements* achievements = BQGameAchievements::getInstance();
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
    grunt->showOffscreenIndicator();
    grunt->hideOffscreenIndicator();
    EXPECT_EQ(indicator->getParent(), nullptr);
    grunt->showOffscreenIndicator();
    grunt->removeUnit(false);
    EXPECT_EQ(indicator->getParent(), nullptr);
}

TEST_F(BQUnitLifeGLTest, PredictionsOfAPathWalker)
{
    BQUnit* grunt = spawn("grunt", 5);
    EXPECT_EQ(grunt->getNodesAhead(7, 0.5f), 0) << "standing still";
    bqtest::runFrames(1, kFrame);
    ASSERT_TRUE(grunt->isMoving());
    // 60 points per second: 4 nodes of 7 points in half a second.
    EXPECT_EQ(grunt->getNodesAhead(7, 0.5f), 4);
    EXPECT_EQ(grunt->getFuturePosition(7, 0.5f), Vec2(70, 100));
    EXPECT_EQ(grunt->getPathPositionAhead(true, 0.5f), Vec2(70, 100));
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
    unit->setSpawnEntrySkill(skill);
    ASSERT_EQ(unit->getCurrentSkill(), skill);
    unit->retain();
    unit->removeUnit(true);
    EXPECT_EQ(unit->getCurrentSkill(), nullptr);
    EXPECT_EQ(unit->getSpawnEntrySkill(), nullptr);
    EXPECT_TRUE(unit->getSkills().empty());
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
    const ssize_t decals = scene->getDecalsLayer()->getChildrenCount();
    std::vector<std::pair<BQUnit*, int>> damaged;
    layer->doAreaDamage(grunt->getPosition(), 60, 150, 150, 3, 0, true, Value(), -1, 0, nullptr, false,
                        [&damaged](BQUnit* unit, int amount) { damaged.emplace_back(unit, amount); }, 1);
    // The grunt is blown up: an effect where it stood, no death animation, gone after a second.
    EXPECT_TRUE(grunt->isDead());
    EXPECT_TRUE(grunt->isKilled());
    ASSERT_EQ(scene->getDecalsLayer()->getChildrenCount(), decals + 1);
    auto* blast = dynamic_cast<BQGameObject*>(scene->getDecalsLayer()->getChildren().back());
    ASSERT_NE(blast, nullptr);
    EXPECT_EQ(BQUtils::getValue(blast->getSettings(), "tint").asInt(), 7);
    EXPECT_EQ(blast->getPosition(), grunt->getFloorPosition());
    // A boss takes plain damage; a unit that dies its normal death is killed with its death animation.
    EXPECT_TRUE(boss->isDead());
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
    BQUnit* rich = layer->spawnUnitOnPath("rich", 0, 0, 15, 0, 0, false, Vec2(), 3, false, "");
    const ssize_t top = scene->getTopLayer()->getChildrenCount();
    rich->receiveDamage(1000, 3, 0, nullptr);
    EXPECT_EQ(scene->getLevelGems(), 3);
    ASSERT_EQ(scene->getTopLayer()->getChildrenCount(), top + 1);
    auto* feedback = dynamic_cast<BQGameObject*>(scene->getTopLayer()->getChildren().back());
    ASSERT_NE(feedback, nullptr);
    EXPECT_EQ(BQUtils::getValue(feedback->getSettings(), "number").asString(), "3");
    EXPECT_EQ(feedback->getPosition(), rich->getPosition() + Vec2(0, 20));
}

} // namespace
