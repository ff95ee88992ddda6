/*
 * Checks three tower skills that bring units into a level: one that spawns beside an enemy or at a
 * holder point, one that gives the tower soldiers next to its targets, and one that hands a
 * placement object to the next tap. The fixture writes the unit types to the settings plist, and
 * its helpers build a tower carrying a single skill. Some tests call the skill's action directly
 * to look at one spawn without waiting, while others step the scene so that cooldown and animation
 * drive it. Spawn ends are sent by hand as events, so a test decides what happens between a spawn
 * and its engagement. Tests that loop over rows remove their tower and units after each pass,
 * because holder 0 and the unit counts are shared between passes.
 */
#include "game/skills/BQSkillTowerSpawnOnLocation.h"
#include "game/skills/BQSkillTowerSpawnUnitOnTarget.h"
#include "game/skills/BQSkillTowerUnitSpawner.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/EventDispatcher.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQHolderCache.h"
#include "game/entities/BQTower.h"
#include "game/entities/BQTowerFactory.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQLayerEntities.h"
#include "game/gameplay/BQTouchTarget.h"
#include "game/objects/BQCommonObject.h"
#include "tests/game/support/SkillBench.h"
#include "tests/support/CaptureStdout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

namespace {

// Units the skills spawn: "summon" (a blocker) and "caller" (the unit on a spawn-on-location tower, with a
// manual "call_anim" skill). Enemies stand still at army 0 with a "block_x_position" of 10.
class BQSkillTowerSpawnersGLTest : public bqtest::SkillBench {
protected:
    // The skills name their units by type alone, so "summon" and "caller" have to be in the units
    // plist for a spawn to find their settings.
    void writeLevelFiles() override
    {
        const ValueMap summon{{"health", Value(50)}, {"walk_type", Value(0)}, {"block_type", Value(0)},
                              {"block_range", Value(40)}, {"block_x_position", Value(10)}};
        const ValueMap caller{{"health", Value(10)},
                              {"walk_type", Value(2)},
                              {"skills", Value(ValueVector{Value(ValueMap{{"key", Value("dummy")},
                                                                          {"id", Value("call_anim")},
                                                                          {"type", Value(2)}})})}};
        writeAssetPlist("units_settings.plist",
                        {{"units", Value(ValueMap{{"summon", Value(summon)}, {"caller", Value(caller)}})}});
    }

    // Extra keys replace the defaults, so a test can make an enemy that cannot be blocked without
    // repeating the rest.
    BQUnit* enemy(const Vec2& position, const ValueMap& extra = {})
    {
        ValueMap settings{{"type", Value("grunt")}, {"army_type", Value(0)}, {"health", Value(100)},
                          {"walk_type", Value(2)}, {"block_x_position", Value(10)}};
        for (const auto& entry : extra) settings[entry.first] = entry.second;
        return placeUnit(settings, position);
    }

    // A tower on holder 0 (300, 450) with the one skill (id "spawner", cooldown 10, range 200 unless given).
    BQTower* towerWith(ValueMap skill)
    {
        // The id is always overwritten, since the tests look the skill up as "spawner". Cooldown
        // and range are filled in only when absent. The skill comes by value, so the caller's map
        // stays as it was.
        skill["id"] = Value("spawner");
        for (const auto& entry : ValueMap{{"cooldown", Value(10)}, {"range", Value(200)}}) {
            if (!BQUtils::hasValue(skill, entry.first)) skill[entry.first] = entry.second;
        }
        BQTower* tower = placeTower(withSkills({{"type", Value("spawner_tower")}}, {Value(skill)}), 0);
        EXPECT_NE(tower, nullptr);
        return tower;
    }

    // Holder 0's cache gets the three points of one path node, as a level's loading finds them.
    void giveHolderZeroPoints()
    {
        // A failed ASSERT leaves just this helper, not the test that called it. The points come
        // from node 40 on each of the three sub paths.
        BQHolderCache* cache = entities()->getHolderCacheAt(holders().at(0));
        ASSERT_NE(cache, nullptr);
        for (int subPath = 0; subPath < 3; ++subPath) cache->addNode(pathNode(subPath, 40));
    }

    // Looks through army 1, the towers' side, so the enemies of army 0 are never counted even if
    // they had the same name.
    std::vector<BQUnit*> unitsNamed(const std::string& name) const
    {
        std::vector<BQUnit*> found;
        for (BQUnit* unit : scene()->getUnits(1)) {
            if (unit->getName() == name) found.push_back(unit);
        }
        return found;
    }

    // The unit travels as the event's user data, and the skill compares it with the one it waits
    // for. Sending the event by hand avoids depending on how long a spawn animation takes.
    static void spawnEnds(BQUnit* unit)
    {
        engine::Director::getInstance()->getEventDispatcher()->dispatchCustomEvent("bq_event_on_spawn_end", unit);
    }

    // "unit_type_block" is read by level: 5 at level 1 and 8 at level 2. The modifier's id "mark"
    // is what the tests look for on the enemy to tell whether it was chosen as the target.
    static ValueMap spawner(const ValueMap& extra = {})
    {
        ValueMap settings{{"key", Value("unit_spawner")},
                          {"unit_type", Value("summon")},
                          {"spawn_on_target", Value(true)},
                          {"unit_type_block", Value(ValueVector{Value(5), Value(8)})},
                          {"modifier", Value(ValueMap{{"key", Value("heal")}, {"id", Value("mark")},
                                                      {"duration", Value(5)}})}};
        for (const auto& entry : extra) settings[entry.first] = entry.second;
        return settings;
    }
};

TEST_F(BQSkillTowerSpawnersGLTest, TheUnitSpawnerPutsItsUnitOnTheSideTheEnemyFacesAndItEngagesWhenItsSpawnEnds)
{
    // The distance is the level's block plus 10, with the sign turned for a mirrored enemy: 5 + 10
    // = 15, or -15 when mirrored, and 8 + 10 = 18 at level 2.
    const struct {
        const char* name;
        bool mirrored;
        int level;
        float dx;
    } rows[] = {{"facing right, level 1: block 5 + 10", false, 1, 15.0f},
                {"mirrored: on its left", true, 1, -15.0f},
                {"level 2's block 8", false, 2, 18.0f}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        BQUnit* grunt = enemy(Vec2(320, 384));
        // The enemy must be turned before the action runs, because the side is chosen at the
        // spawn.
        grunt->flipX(row.mirrored);
        BQTower* tower = towerWith(spawner({{"level", Value(row.level)}}));
        auto* skill = dynamic_cast<BQSkillTowerUnitSpawner*>(tower->getSkill("spawner"));
        ASSERT_NE(skill, nullptr) << "the registry makes \"unit_spawner\"";
        // Called directly, the action runs without waiting for the cooldown or an animation, and
        // no frame passes before the checks.
        skill->execAction();
        const std::vector<BQUnit*> spawned = unitsNamed("summon");
        ASSERT_EQ(spawned.size(), 1u);
        BQUnit* summon = spawned.front();
        EXPECT_EQ(summon->getPosition(), grunt->getFloorPosition() + Vec2(row.dx, 0.0f));
        EXPECT_EQ(summon->getArmyType(), tower->getArmyType());
        EXPECT_EQ(skill->getSpawnedUnit(), summon);
        EXPECT_TRUE(grunt->hasModifier("mark"));
        // No frame has been stepped since the spawn, so a restarted cooldown still has its full
        // length.
        EXPECT_FLOAT_EQ(skill->getRemainingCooldown(), skill->getEffectiveCooldown()) << "counted from the spawn";
        EXPECT_EQ(summon->getOpponent(), nullptr) << "not before its spawn ends";

        // The event reaches the skill for units it did not spawn too. Reacting to this one would
        // start the melee too early or forget the waiting unit.
        spawnEnds(grunt);
        EXPECT_EQ(skill->getSpawnedUnit(), summon) << "another unit's spawn end";
        spawnEnds(summon);
        // The engagement goes both ways. Once it is made the skill forgets the unit, so a later
        // spawn end has nothing left to act on.
        EXPECT_EQ(summon->getOpponent(), grunt);
        EXPECT_EQ(grunt->getOpponent(), summon);
        EXPECT_EQ(skill->getSpawnedUnit(), nullptr);

        // The next row needs holder 0 free and expects exactly one "summon", so tower, summon and
        // enemy all go before it starts.
        tower->removeFromGame();
        summon->removeUnit(false);
        grunt->removeUnit(false);
        stepFrames(1);
    }
}

TEST_F(BQSkillTowerSpawnersGLTest, AUnitSpawnedBesideAnEnemyThatDiesFirstEngagesNoOne)
{
    BQUnit* grunt = enemy(Vec2(320, 384));
    BQTower* tower = towerWith(spawner());
    auto* skill = static_cast<BQSkillTowerUnitSpawner*>(tower->getSkill("spawner"));
    skill->execAction();
    BQUnit* summon = skill->getSpawnedUnit();
    ASSERT_NE(summon, nullptr);
    // The enemy dies between the spawn and its end, the time in which the skill remembers both
    // units. The summon must then stay without an opponent instead of engaging a dead one.
    grunt->kill(false, false, nullptr);
    spawnEnds(summon);
    EXPECT_EQ(summon->getOpponent(), nullptr);
    EXPECT_FALSE(summon->isInMelee());
    EXPECT_EQ(skill->getSpawnedUnit(), nullptr);

    // The target leaving the game forgets the waiting unit too.
    BQUnit* other = enemy(Vec2(330, 384));
    // The direct call spawns again although the cooldown from the first spawn has not run out.
    skill->execAction();
    ASSERT_NE(skill->getSpawnedUnit(), nullptr);
    // No spawn end is sent here: the target's removal alone must clear the remembered unit.
    other->removeUnit(false);
    EXPECT_EQ(skill->getSpawnedUnit(), nullptr);
}

TEST_F(BQSkillTowerSpawnersGLTest, WithoutAFitEnemyTheUnitComesAtAHolderPointAndTheCooldownRestarts)
{
    // Each row rules the enemy out for a different reason. The first and second stand within
    // reach, while the third is 400 to the right of the tower, whose range is 200.
    const struct {
        const char* name;
        ValueMap extra;
        Vec2 position;
    } rows[] = {
        {"in melee", {}, Vec2(320, 384)},
        {"cannot be blocked", {{"can_be_blocked", Value(false)}}, Vec2(320, 384)},
        {"out of range", {}, Vec2(700, 384)},
    };
    // The fallback takes its place from these points. They belong to the holder, not to a tower,
    // so one call serves the towers of all three rows.
    giveHolderZeroPoints();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        BQUnit* grunt = enemy(row.position, row.extra);
        BQUnit* blocker = nullptr;
        if (std::string(row.name) == "in melee") {
            blocker = placeUnit({{"type", Value("blocker")}, {"army_type", Value(1)}, {"health", Value(10)},
                                 {"walk_type", Value(0)}},
                                Vec2(330, 384));
            // Blocking is what puts the enemy in melee. The blocker is of army 1 but has another
            // name, so unitsNamed("summon") does not count it.
            blocker->startBlocking(grunt);
            ASSERT_TRUE(grunt->isInMelee());
        }
        BQTower* tower = towerWith(spawner());
        auto* skill = static_cast<BQSkillTowerUnitSpawner*>(tower->getSkill("spawner"));
        skill->execAction();
        const std::vector<BQUnit*> spawned = unitsNamed("summon");
        ASSERT_EQ(spawned.size(), 1u);
        // Which of the points is taken is left open, so the check accepts any of them within 0.01.
        EXPECT_TRUE(tower->isNearAnyHolderPoint(spawned.front()->getPosition(), 0.01f)) << "at a holder point";
        // With no enemy chosen there is nothing to engage later, so the skill keeps no unit and
        // leaves no "mark".
        EXPECT_EQ(skill->getSpawnedUnit(), nullptr) << "not remembered";
        EXPECT_FALSE(grunt->hasModifier("mark"));
        EXPECT_FLOAT_EQ(skill->getRemainingCooldown(), skill->getEffectiveCooldown());
        tower->removeFromGame();
        spawned.front()->removeUnit(false);
        grunt->removeUnit(false);
        if (blocker != nullptr) blocker->removeUnit(false);
        stepFrames(1);
    }
}

TEST_F(BQSkillTowerSpawnersGLTest, ATowerWithoutHolderPointsSpawnsNothingAndWaitsAFullCooldown)
{
    // This tower is not built by towerWith(), so the id, cooldown and range it would have filled
    // in are given here.
    ValueMap skill = spawner({{"spawn_on_target", Value(false)}, {"id", Value("spawner")}, {"cooldown", Value(10)},
                              {"range", Value(200)}});
    // The factory is used directly to place the tower at (700, 200) instead of on a holder that
    // has been given path points.
    BQTower* tower = BQTowerFactory::getInstance()->create(
        "spawner_tower", withSkills({{"type", Value("spawner_tower")}}, {Value(skill)}), 0, Vec2(700, 200),
        Vec2(700, 140), 1);
    ASSERT_NE(tower, nullptr);
    entities()->addTower(tower);
    auto* spawnerSkill = static_cast<BQSkillTowerUnitSpawner*>(tower->getSkill("spawner"));
    ASSERT_NE(spawnerSkill, nullptr);
    // With the cooldown cleared first, the full one found at the end can only have been set by the
    // action, even though nothing was spawned.
    spawnerSkill->clearCooldown();
    bqtest::CaptureStdout capture;
    spawnerSkill->execAction();
    EXPECT_NE(capture.finish().find("no holder point"), std::string::npos);
    EXPECT_TRUE(unitsNamed("summon").empty());
    EXPECT_FLOAT_EQ(spawnerSkill->getRemainingCooldown(), spawnerSkill->getEffectiveCooldown());
}

TEST_F(BQSkillTowerSpawnersGLTest, TheUnitSpawnerRunsOnItsCooldownInTheLevel)
{
    giveHolderZeroPoints();
    // The tower's "call" animation (6 frames) carries the spawn and ends the run.
    addAnimation("call", 6);
    // The action comes 0.1 s into "call", so the first spawn falls within the 10 frames stepped
    // below. "main" lets the skill start at once instead of waiting out its first cooldown.
    ValueMap skill = spawner({{"spawn_on_target", Value(false)}, {"main", Value(true)}, {"id", Value("spawner")},
                              {"cooldown", Value(1)}, {"action_time", Value(0.1f)}, {"animation_start", Value("call")},
                              {"range", Value(200)}});
    BQTower* tower = placeTower(withSkills(withAnimations({{"type", Value("spawner_tower")}}, {"call"}), {Value(skill)}), 0);
    ASSERT_NE(tower, nullptr);
    stepFrames(10);
    EXPECT_EQ(unitsNamed("summon").size(), 1u) << "main: at once";
    // The cast drops any fraction of a frame, and the 2 extra frames make up for it.
    stepFrames(static_cast<int>(1.0f / kFrame) + 2);
    EXPECT_EQ(unitsNamed("summon").size(), 2u) << "again a cooldown later";
    EXPECT_EQ(tower->getSoldiersCount(), 0) << "spawned units are not the tower's soldiers";
}

// No "max_targets" is given, so the skill's default applies unless a test adds one. The cooldown
// of 1 is kept by towerWith(), which adds just the id and the range.
ValueMap onTarget(const ValueMap& extra = {})
{
    ValueMap settings{{"key", Value("spawn_unit_on_target")}, {"unit_type", Value("summon")}, {"offset", Value(6)},
                      {"cooldown", Value(1)},
                      {"modifier", Value(ValueMap{{"key", Value("heal")}, {"id", Value("mark")},
                                                  {"duration", Value(5)}})}};
    for (const auto& entry : extra) settings[entry.first] = entry.second;
    return settings;
}

TEST_F(BQSkillTowerSpawnersGLTest, SpawnOnTargetWithOneTargetSpawnsOneSoldierFacingTheFixedTarget)
{
    BQUnit* grunt = enemy(Vec2(320, 384));
    BQTower* tower = towerWith(onTarget());
    auto* skill = dynamic_cast<BQSkillTowerSpawnUnitOnTarget*>(tower->getSkill("spawner"));
    ASSERT_NE(skill, nullptr) << "the registry makes \"spawn_unit_on_target\"";
    EXPECT_EQ(skill->getMaxTargets(), 1) << "the default";
    // The wait is up to 2 s, twice the cooldown, and ends as soon as a soldier is there.
    stepUntil([&] { return tower->getSoldiersCount() > 0; }, static_cast<int>(2.0f / kFrame));
    ASSERT_EQ(tower->getSoldiersCount(), 1);
    BQUnit* soldier = tower->getSoldiers().at(0);
    EXPECT_EQ(soldier->getName(), "summon");
    EXPECT_EQ(soldier->getPosition(), grunt->getPosition() + Vec2(16, 0)) << "offset 6 + block 10";
    EXPECT_TRUE(soldier->isFlippedX()) << "turned towards the enemy";
    EXPECT_TRUE(grunt->hasModifier("mark"));
    EXPECT_EQ(tower->getCurrentSkill(), nullptr) << "the tower is not kept busy";

    // At the cap nothing more comes; a death frees the place at once.
    stepFrames(static_cast<int>(2.5f / kFrame));
    // The 2.5 s just stepped are longer than two cooldowns, so the single "summon" is due to the
    // cap and not to a skill still waiting.
    EXPECT_EQ(unitsNamed("summon").size(), 1u);
    soldier->kill(false, false, nullptr);
    // No step lies between the death and this check, so the tower must drop the soldier during
    // kill() itself.
    EXPECT_EQ(tower->getSoldiersCount(), 0);
    stepUntil([&] { return tower->getSoldiersCount() > 0; }, static_cast<int>(2.0f / kFrame));
    EXPECT_EQ(tower->getSoldiersCount(), 1);
}

TEST_F(BQSkillTowerSpawnersGLTest, SpawnOnTargetStopsAtTheCapAndPutsSoldiersOnTheSideEachEnemyFaces)
{
    // Three enemies are in range for a cap of two, so the cap and not a lack of targets ends the
    // spawning.
    enemy(Vec2(280, 400));
    BQUnit* second = enemy(Vec2(310, 400));
    enemy(Vec2(340, 400));
    second->flipX(true);
    BQTower* tower = towerWith(onTarget({{"max_targets", Value(2)}}));
    auto* skill = static_cast<BQSkillTowerSpawnUnitOnTarget*>(tower->getSkill("spawner"));
    stepUntil([&] { return tower->getSoldiersCount() > 0; }, static_cast<int>(2.0f / kFrame));
    ASSERT_EQ(tower->getSoldiersCount(), 2) << "both in one go";
    std::vector<Vec2> places;
    for (BQUnit* soldier : tower->getSoldiers()) places.push_back(soldier->getPosition());
    std::vector<Vec2> expected;
    // The expected places follow the skill's own target order, so the test does not fix which two
    // enemies are picked. It does require that the soldiers come in that same order.
    for (BQTarget* target : skill->getTargets()) {
        BQUnit* unit = target->getUnit();
        expected.push_back(unit->getPosition() + Vec2(unit->isFlippedX() ? -16.0f : 16.0f, 0.0f));
        if (expected.size() == 2) break;
    }
    EXPECT_EQ(places, expected);
    // Only the soldier beside an unmirrored enemy turns.
    for (BQUnit* soldier : tower->getSoldiers()) {
        // The enemy at 310 is mirrored, so its soldier stands at 294 and already looks its way.
        // The others would stand at 296 or 356, so the place tells which enemy a soldier belongs
        // to.
        EXPECT_EQ(soldier->isFlippedX(), soldier->getPosition() != second->getPosition() + Vec2(-16, 0));
    }
    EXPECT_FALSE(skill->canExecute()) << "at the cap";
}

TEST_F(BQSkillTowerSpawnersGLTest, APackRequestPutsThePlacementObjectUnderTheNextTapAndCallsTheCaller)
{
    const ValueMap skill{{"key", Value("tower_spawn_on_location")},
                         {"unit", Value("caller")},
                         {"unit_position", bqtest::point(4, 30)},
                         {"object_confirm", Value(ValueMap{{"key", Value("plain")}, {"layer", Value("top")}})},
                         {"spawn_packs", Value(ValueMap{{"small", Value(ValueMap{{"summon", Value(2)}})}})}};
    BQTower* tower = towerWith(skill);
    auto* location = dynamic_cast<BQSkillTowerSpawnOnLocation*>(tower->getSkill("spawner"));
    ASSERT_NE(location, nullptr) << "the registry makes \"tower_spawn_on_location\"";
    // The caller exists as soon as the tower does, before any request. It is a child of the tower,
    // so its position (4, 30) is relative to it.
    BQUnit* caller = location->getCallerUnit();
    ASSERT_NE(caller, nullptr);
    EXPECT_EQ(caller->getParent(), tower);
    EXPECT_EQ(caller->getPosition(), Vec2(4, 30));
    EXPECT_EQ(caller->getTower(), tower);

    // An unknown pack name is not refused: an object is still placed and the caller still called,
    // but its "pack" reads as a null Value.
    const struct {
        const char* pack;
        Value expected;
    } rows[] = {{"small", Value(ValueMap{{"summon", Value(2)}})}, {"missing", Value()}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.pack);
        // The caller's skill is cleared so that the one found below comes from this pass's request
        // and not from the pass before.
        caller->setCurrentSkill(nullptr);
        location->requestSpawnPack(row.pack, 45);
        auto* object = dynamic_cast<BQCommonObject*>(BQTouchTarget::getInstance()->getObject());
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(BQTouchTarget::getInstance()->getKind(), BQTouchTarget::kSpot);
        EXPECT_EQ(BQUtils::getValue(object->getSettings(), "pack"), row.expected);
        EXPECT_EQ(BQUtils::getValue(object->getSettings(), "cost").asInt(), 45);
        // The object is owned by the caller unit, not by the tower that carries the skill.
        EXPECT_EQ(object->getOwner(), caller);
        ASSERT_NE(caller->getCurrentSkill(), nullptr);
        EXPECT_EQ(caller->getCurrentSkill()->getId(), "call_anim");
    }
}

} // namespace
