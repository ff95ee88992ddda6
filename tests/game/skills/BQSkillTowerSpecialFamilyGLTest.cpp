/*
 * Tests the skills of three towers on a bench level: a temple that sends out monks, a spider nest
 * with three eggs and a necromancer that raises corpses. The fixture stores the unit settings and
 * registers the animations, then its place helpers build a tower around one skill on a fixed
 * holder, and other helpers add enemies or corpses nearby. A test steps frames, by a count or
 * until a condition holds, and then compares unit state, health, logs and traced skill events. The
 * nest and necromancer helpers also store their tower in the fixture, so they must run before a
 * test reads nestTower or necroTower.
 */
#include "game/skills/BQSkillShaolinTempleAddUnits.h"
#include "game/skills/BQSkillShaolinTempleMoveToTarget.h"
#include "game/skills/BQSkillTowerNecromancer.h"
#include "game/skills/BQSkillTowerSpiderNest.h"

#include "game/app/BQGameSettings.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQHolderCache.h"
#include "game/entities/BQTower.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQLayerEntities.h"
#include "tests/game/support/SkillBench.h"
#include "tests/support/LogRecorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

namespace {

// Builds the x/y map in which the settings below carry positions, offsets and anchors.
ValueMap point(float x, float y)
{
    return ValueMap{{"x", Value(x)}, {"y", Value(y)}};
}

// Sprite animations of the unit, each short name shown by the cached animation "<prefix>_<name>".
ValueMap animated(ValueMap settings, const std::string& prefix, const std::vector<std::string>& names)
{
    ValueVector items;
    for (const std::string& name : names) {
        // With prefix "monk", the name "kickIn" gives an item with key "kickIn" and name
        // "monk_kickIn". SetUp registers animations under the joined names, so a name added to a
        // unit needs an entry there too.
        items.emplace_back(ValueMap{{"key", Value(name)}, {"name", Value(prefix + "_" + name)}});
    }
    settings["create_animations_on_init"] = Value(true);
    settings["animations"] = Value(ValueMap{{"items", Value(items)}});
    return settings;
}

// The attack names that the tests expect, "kick" and "dragonPunch", are the stems of these: the
// kick has an In and an Out part, the punch an Up, a Down and an Out part.
const std::vector<std::string> kMonkAnimations = {"idle", "kickIn", "kickOut", "dragonPunchUp", "dragonPunchDown",
                                                  "dragonPunchOut"};

// Several checks rest on these numbers. The offset of 20 plus the enemy's block_x_position of 10
// gives the landing distance of 30, and damage of 8 to 12 leaves an enemy of 1000 health standing
// for many blows. The bench_mark entry is the label under which markedObjects finds the hit
// object.
ValueMap monkAttack()
{
    return ValueMap{{"key", Value("shaolin_move_to_target")},
                    {"id", Value("monk_attack")},
                    {"cooldown", Value(0.25f)},
                    {"range", Value(300)},
                    {"animation_appear", Value(ValueVector{Value("kick")})},
                    {"jump_shadow", Value("bench_0001.png")},
                    {"offset", Value(20)},
                    {"offset_jump", Value(10)},
                    {"attack_time", Value(0.3f)},
                    {"damage_min", Value(8)},
                    {"damage_max", Value(12)},
                    {"jump_hit", Value(ValueMap{{"layer", Value("top")}, {"bench_mark", Value("jump_hit")}})}};
}

// Serves both for the stored skeleton types and for guards that a test places directly, then with
// an empty skill list. The armor of 10 and the display name are read back through the
// necromancer's getInfo.
ValueMap soldier(int health, const ValueVector& skills)
{
    return ValueMap{{"health", Value(health)},
                    {"walk_type", Value(0)},
                    {"block_type", Value(0)},
                    {"block_range", Value(40)},
                    {"info", Value(ValueMap{{"display_name", Value("BENCH_SKELETON")}})},
                    {"armor", Value(10)},
                    {"skills", Value(skills)}};
}

// The temple with its monks on holder 0 (300, 450), the nest on holder 1 (500, 450), the necromancer on
// holder 3 (500, 320); the units of the family in the settings store.
class BQSkillTowerSpecialFamilyGLTest : public bqtest::SkillBench {
protected:
    void writeLevelFiles() override
    {
        // The range 3 to 6 is what getInfo is expected to report as the skeleton's damage.
        const ValueMap melee{{"key", Value("melee")}, {"damage_min", Value(3)}, {"damage_max", Value(6)}};
        // Starts at level 0, so that a level given by the tower's forwarding skill shows up as 1
        // on a raised skeleton.
        const ValueMap boneArmor{{"key", Value("dummy")}, {"id", Value("bone_armor")}, {"level", Value(0)}};
        const ValueVector skeletonSkills{Value(melee), Value(boneArmor)};
        const ValueMap monk{{"health", Value(50)},
                            {"walk_type", Value(2)},
                            {"can_be_targeted", Value(false)},
                            {"skills", Value(ValueVector{Value(monkAttack())})}};
        const ValueMap spider{{"health", Value(20)}, {"walk_type", Value(0)}, {"block_type", Value(0)}};
        // The skeleton types differ in health (100, 150, 300). The second one is the spawn type
        // after a level-up, the big one is the default spawn_type_big of the necromancer helper.
        writeAssetPlist("units_settings.plist",
                        {{"units", Value(ValueMap{{"bench_monk", Value(animated(monk, "monk", kMonkAnimations))},
                                                  {"babyspider", Value(spider)},
                                                  {"bench_skeleton", Value(soldier(100, skeletonSkills))},
                                                  {"bench_skeleton_2", Value(soldier(150, skeletonSkills))},
                                                  {"bench_big_skeleton", Value(soldier(300, skeletonSkills))}})}});
    }

    void SetUp() override
    {
        SkillBench::SetUp();
        // These joined names must cover the monk's animation list above and both animation files
        // below.
        for (const auto& entry : std::vector<std::pair<std::string, int>>{
                 {"monk_idle", 1}, {"monk_kickIn", 15}, {"monk_kickOut", 3}, {"monk_dragonPunchUp", 2},
                 {"monk_dragonPunchDown", 2}, {"monk_dragonPunchOut", 3}, {"mother_spawn", 3},
                 {"mother_layFrontLeft", 6}, {"mother_layFrontRight", 6}, {"mother_layBackLeft", 6},
                 {"mother_out", 3}, {"egg_idleClosed", 1}, {"egg_eggIn", 4}, {"egg_spawn", 4}}) {
            addAnimation(entry.first, entry.second);
        }
        // Builds the content of an animation file in memory: prefix "egg" and name "spawn" give an
        // entry "egg_spawn" whose prefix value is "egg_spawn" as well.
        auto file = [](const std::string& prefix, const std::vector<std::string>& names) {
            ValueMap animations;
            for (const std::string& name : names) {
                animations[prefix + "_" + name] = Value(ValueMap{{"prefix", Value(prefix + "_" + name)}});
            }
            return Value(ValueMap{{"animations", Value(animations)}});
        };
        BQGameSettings* settings = BQGameSettings::getInstance();
        settings->animationFiles["special_spider_tower_motherspider_animations.plist"] =
            file("mother", {"spawn", "layFrontLeft", "layFrontRight", "layBackLeft", "out"});
        // The same file name stands in each egg map built by eggs(), which is how an egg finds
        // these animations.
        settings->animationFiles["bench_egg.plist"] = file("egg", {"idleClosed", "eggIn", "spawn"});
    }

    void TearDown() override
    {
        // The war rations test switches this upgrade on, and a failed ASSERT there returns before
        // its own switch-off. Doing it here as well keeps the upgrade from staying on after such a
        // test.
        setUpgradeActive(2, false);
        SkillBench::TearDown();
    }

    // --- Temple ---

    BQTower* placeTemple(const ValueMap& unit = ValueMap{{"key", Value("bench_monk")}, {"position", Value(point(0, 30))}})
    {
        // The skill starts at level 0 and the temple then has no monks; a test calls levelUp once
        // for each monk it wants. The unit map can be replaced to try an incomplete entry.
        const ValueMap monks{{"key", Value("shaolin_monks")}, {"id", Value("monks")}, {"level", Value(0)},
                             {"unit", Value(unit)}};
        return placeTower(withSkills({{"type", Value("shaolin_temple_level1")}}, {Value(monks)}), 0);
    }

    static BQSkillShaolinTempleMoveToTarget* attackOf(BQUnit* monk)
    {
        // The cast gives null for a skill of another class, and the tests use the result
        // unchecked, so pass units of the type bench_monk.
        return dynamic_cast<BQSkillShaolinTempleMoveToTarget*>(monk->getSkill("monk_attack"));
    }

    // A standing enemy that the monks may strike many times.
    BQUnit* enemy(const Vec2& at, ValueMap extra = {})
    {
        // Tests subtract from or compare with this default health of 1000, so changing it means
        // changing them. The hit position lies 20 above the unit's own position, which keeps it
        // apart from the floor position in the shadow check.
        ValueMap settings{{"type", Value("grunt")}, {"army_type", Value(0)}, {"health", Value(1000)},
                          {"walk_type", Value(2)}, {"block_x_position", Value(10)}, {"hit_position", Value(point(0, 20))}};
        // An entry of extra replaces a default of the same key or is added: {"health", 100000}
        // overrides the 1000, while {"flying", true} is new.
        for (const auto& entry : extra) settings[entry.first] = entry.second;
        return placeUnit(settings, at);
    }

    // --- Nest ---

    static ValueVector eggs(int count)
    {
        ValueVector configs;
        for (int i = 0; i < count; ++i) {
            // For i = 0, 1, 2 the x offsets are -30, 0 and 30, so the eggs lie in a row. Each
            // spider's spawn point shares its egg's x and differs by 10 in y.
            configs.emplace_back(ValueMap{{"animations", Value(ValueMap{{"animations_file", Value("bench_egg.plist")}})},
                                          {"anchor", Value(point(0.5f, 0.5f))},
                                          {"position_offset", Value(point(-30.0f + 30.0f * i, -20))},
                                          {"spawn_position_offset", Value(point(-30.0f + 30.0f * i, -30))},
                                          {"respawn_delay", Value(0.3f)}});
        }
        return configs;
    }

    BQSkillTowerSpiderNest* placeNest(int eggCount = 3)
    {
        // The refresh cooldown of 8 is the time that the refresh test measures from the hatching.
        const ValueMap nest{{"key", Value("spider_nest")}, {"id", Value("nest")}, {"range", Value(300)},
                            {"egg_refresh_cooldown", Value(8)}, {"egg_config", Value(eggs(eggCount))}};
        // Each call overwrites nestTower, also with null when no tower was made. The helper then
        // returns null, as it does when the tower has no skill of the nest class; the test of bad
        // egg lists counts on that.
        nestTower = placeTower(withSkills({}, {Value(nest)}), 1);
        return nestTower != nullptr ? dynamic_cast<BQSkillTowerSpiderNest*>(nestTower->getSkill("nest")) : nullptr;
    }

    // Frames until every egg of the list is ready.
    int untilReady(BQSkillTowerSpiderNest* nest, const std::vector<int>& which, int limit)
    {
        // All the listed eggs must be ready in the same frame, so this suits a moment when no
        // enemy makes one hatch while another is still being laid. Tests take a result above 0 as
        // the number of frames waited.
        return stepUntil([&] {
            for (int egg : which) {
                if (nest->getEggStatus(egg) != BQSkillTowerSpiderNest::kEggReady) return false;
            }
            return true;
        }, limit);
    }

    std::vector<BQUnit*> spiders() const
    {
        std::vector<BQUnit*> found;
        // Searches the whole scene by unit name and not by nest, so spiders left from an earlier
        // nest would be counted too.
        for (BQUnit* unit : scene()->getUnits(1)) {
            if (unit->getName() == "babyspider") found.push_back(unit);
        }
        return found;
    }

    // --- Necromancer ---

    BQSkillTowerNecromancer* placeNecromancer(ValueMap extra = {}, ValueVector more = {})
    {
        // max_targets is the cap on soldiers that the tests check, here 3, and the cooldown of 3
        // is the wait between two starts of raising.
        ValueMap skill{{"key", Value("necromancer_tower")}, {"id", Value("necro")}, {"main", Value(true)}, {"cooldown", Value(3)},
                       {"max_targets", Value(3)}, {"range", Value(200)}, {"targets_dead_units", Value(true)},
                       {"cooldown_spawner", Value(0)}, {"spawn_type", Value("bench_skeleton")},
                       {"spawn_type_big", Value("bench_big_skeleton")}, {"unit_big_health", Value(500)}};
        // Replaces defaults as in enemy(). An empty Value can blank one out, which is how a test
        // takes away the big spawn type.
        for (const auto& entry : extra) skill[entry.first] = entry.second;
        ValueVector skills{Value(skill)};
        // Further skills go on the same tower behind the necromancer skill, such as the one that
        // forwards a level to the skeletons.
        for (const Value& entry : more) skills.push_back(entry);
        necroTower = placeTower(withSkills({}, skills), 3);
        return necroTower != nullptr ? dynamic_cast<BQSkillTowerNecromancer*>(necroTower->getSkill("necro")) : nullptr;
    }

    // A dead enemy left by the tower at 3 (500, 320), raisable at once (it has no death animation).
    BQUnit* corpse(float dx, int maxHealth = 40)
    {
        // At y = 330 the corpse is 10 from the tower's height, so a small dx keeps it well inside
        // the range of 200. The default health of 40 is far below unit_big_health (500), so it
        // counts as a normal corpse.
        BQUnit* unit = placeUnit({{"type", Value("grunt")}, {"army_type", Value(0)}, {"health", Value(maxHealth)},
                                  {"walk_type", Value(2)}},
                                 Vec2(500.0f + dx, 330.0f));
        unit->kill(false, false, nullptr);
        return unit;
    }

    int raised() const { return traceCountPrefix("necro", "raise"); }
    int traceCountPrefix(const std::string& id, const std::string& prefix) const
    {
        int count = 0;
        // rfind with start position 0 can match nowhere but at the beginning, so this is a "starts
        // with" test: "hatch" counts both "hatch 0" and "hatch 2". Events are looked up by skill
        // id, so two monks with the same attack id share one count.
        for (const std::string& event : traceEvents(id)) count += event.rfind(prefix, 0) == 0 ? 1 : 0;
        return count;
    }

    // Tower of the latest placeNest call. A test that sells the nest and goes on sets it back to
    // null.
    BQTower* nestTower = nullptr;
    // Tower of the latest placeNecromancer call, through which the tests add, remove and read
    // soldiers.
    BQTower* necroTower = nullptr;
};

// --- One row per key of the family ---

TEST_F(BQSkillTowerSpecialFamilyGLTest, EachKeyOfTheFamilyDoesItsWorkOnTheBench)
{
    // play runs one skill and returns a count, which the loop compares with expected; key and what
    // appear in the failure message.
    struct Row {
        const char* key;
        std::function<int()> play;
        int expected;
        const char* what;
    };
    const Row rows[] = {
        {"shaolin_monks",
         [&] {
             BQTower* temple = placeTemple();
             BQSkill* monks = temple->getSkill("monks");
             // EXPECT and not ASSERT, because a fatal gtest assertion returns without a value and
             // so does not compile in a lambda that returns int.
             EXPECT_NE(dynamic_cast<BQSkillShaolinTempleAddUnits*>(monks), nullptr);
             monks->levelUp();
             monks->levelUp();
             for (BQUnit* monk : temple->getUnits()) {
                 EXPECT_EQ(monk->getHost(), temple);
                 EXPECT_FALSE(monk->isFreeStanding()) << "under the temple's animation node";
                 EXPECT_FALSE(monk->isVisible());
             }
             // Counted while the temple still stands; after that it is removed, because the next
             // row places its own temple on the same holder.
             const int monkCount = static_cast<int>(temple->getUnits().size());
             temple->removeFromGame();
             return monkCount;
         },
         2, "monks added by two level-ups"},
        {"shaolin_move_to_target",
         [&] {
             BQTower* temple = placeTemple();
             temple->getSkill("monks")->levelUp();
             BQUnit* grunt = enemy(Vec2(300, 400));
             stepFrames(45);
             // A traced hit counts here if the enemy has really lost health. Without damage the
             // row returns -1, which cannot equal the expected 1.
             const int hits = 1000 - grunt->getHealth() > 0 ? traceCountPrefix("monk_attack", "hit") : -1;
             temple->removeFromGame();
             grunt->removeUnit(false);
             return hits;
         },
         1, "one attack that strikes within a second"},
        {"spider_nest",
         [&] {
             BQSkillTowerSpiderNest* nest = placeNest();
             // The enemy comes after this wait, so the 90 frames that follow cover the hatching
             // and not the first laying.
             EXPECT_GT(untilReady(nest, {2}, 180), 0) << "the first egg";
             BQUnit* grunt = enemy(Vec2(500, 400));
             stepFrames(90);
             const int made = static_cast<int>(spiders().size());
             nestTower->removeFromGame();
             grunt->removeUnit(false);
             return made;
         },
         1, "the first egg laid and hatched into one spider"},
        {"necromancer_tower",
         [&] {
             placeNecromancer();
             corpse(-20);
             corpse(20);
             // Two frames are enough for both corpses, since one start can raise more than one.
             stepFrames(2);
             return necroTower->getSoldiersCount();
         },
         2, "two skeletons raised"},
    };
    // Each row leaves the level as it found it.
    for (const Row& row : rows) {
        // EXPECT lets the remaining rows run after one has failed.
        EXPECT_EQ(row.play(), row.expected) << row.key << ": " << row.what;
        stepFrames(1);
    }
}

// --- Monks ---

TEST_F(BQSkillTowerSpecialFamilyGLTest, TwoMonksAndOneEnemyMakeOneAttack)
{
    BQTower* temple = placeTemple();
    temple->getSkill("monks")->levelUp();
    temple->getSkill("monks")->levelUp();
    ASSERT_EQ(temple->getUnits().size(), 2u);
    BQUnit* grunt = enemy(Vec2(320, 400));
    // By now one monk must have left and landed but not yet returned; the checks on the striker
    // below need that moment.
    stepFrames(25);
    int holding = 0;
    for (BQUnit* monk : temple->getUnits()) {
        // The idle monk may have no target at all, hence the null check before its unit is read.
        BQTarget* target = attackOf(monk)->getTarget();
        holding += target != nullptr && target->getUnit() == grunt ? 1 : 0;
    }
    EXPECT_EQ(holding, 1) << "the second monk finds no target";
    EXPECT_EQ(traceCountPrefix("monk_attack", "attack"), 1);
    EXPECT_EQ(traceCountPrefix("monk_attack", "leave"), 1);

    // The monk lands beside the enemy (20 + its block offset of 10 away), then goes back in hidden.
    BQUnit* striker = nullptr;
    for (BQUnit* monk : temple->getUnits()) {
        // hasLeftTemple tells the monk that is outside from the one still waiting, whichever of
        // the two took the target.
        if (attackOf(monk)->hasLeftTemple()) striker = monk;
    }
    ASSERT_NE(striker, nullptr);
    EXPECT_TRUE(striker->isVisible());
    EXPECT_TRUE(striker->isFreeStanding());
    // The monk may land on either side of the enemy at x = 320, that is at 290 or at 350, so the
    // distance is compared without its sign. The next check expects the flip at 350 and none at
    // 290.
    EXPECT_FLOAT_EQ(std::fabs(striker->getPosition().x - 320.0f), 30.0f);
    EXPECT_EQ(striker->isFlippedX(), striker->getPosition().x > 320.0f) << "flipped on the enemy's right";
    EXPECT_EQ(attackOf(striker)->getAttackName(), "kick");
    // Waits for the traced return, since the visibility and parent checked next change with it.
    ASSERT_GT(stepUntil([&] { return traceCountPrefix("monk_attack", "return") == 1; }, 60), 0);
    EXPECT_FALSE(striker->isVisible());
    EXPECT_FALSE(striker->isFreeStanding());
    // Neither loose nor in the entity layer: the monk hangs under a node of the temple again.
    EXPECT_EQ(striker->getParent() != nullptr && striker->getParent() != entities(), true);
    EXPECT_FALSE(striker->isInactive()) << "back in play";
    EXPECT_TRUE(markedObjects("top", "jump_hit").empty()) << "no effect for a ground attack";
}

TEST_F(BQSkillTowerSpecialFamilyGLTest, FlyersAndBossesGetTheJumpAttackWithShadowAndHitObject)
{
    struct Case {
        ValueMap extra;
        const char* what;
    };
    const Case cases[] = {{{{"flying", Value(true)}}, "a flyer"}, {{{"is_boss", Value(true)}}, "a boss"}};
    for (const Case& c : cases) {
        BQTower* temple = placeTemple();
        temple->getSkill("monks")->levelUp();
        BQUnit* monk = temple->getUnits().at(0);
        BQSkillShaolinTempleMoveToTarget* attack = attackOf(monk);
        BQUnit* target = enemy(Vec2(300, 400), c.extra);
        // Hit objects of the previous case may still be in the layer, so the check below asks for
        // one more than before and takes the last as the new one.
        const size_t hitsBefore = markedObjects("top", "jump_hit").size();
        ASSERT_GT(stepUntil([&] { return attack->hasLeftTemple(); }, 30), 0) << c.what;
        EXPECT_EQ(attack->getAttackName(), "dragonPunch") << c.what;
        ASSERT_NE(attack->getJumpShadow(), nullptr);
        EXPECT_TRUE(attack->getJumpShadow()->isVisible()) << c.what;
        // The shadow takes its x from the hit position but its y from the floor position, so under
        // a flyer it stays on the ground.
        EXPECT_FLOAT_EQ(attack->getJumpShadow()->getPositionX(), target->getHitPosition().x) << c.what;
        EXPECT_FLOAT_EQ(attack->getJumpShadow()->getPositionY(), target->getFloorPosition().y) << c.what;
        // The hit object is expected in the frame in which the health first drops, so no further
        // frame is stepped before looking for it.
        ASSERT_GT(stepUntil([&] { return target->getHealth() < 1000; }, 30), 0) << c.what;
        const std::vector<BQCommonObject*> hits = markedObjects("top", "jump_hit");
        ASSERT_EQ(hits.size(), hitsBefore + 1) << c.what;
        EXPECT_EQ(hits.back()->getPosition(), target->getHitPosition()) << c.what;
        ASSERT_GT(stepUntil([&] { return !attack->hasLeftTemple(); }, 60), 0) << c.what;
        // The shadow object outlives the attack and is merely hidden, so the pointer can still be
        // asked after the return.
        EXPECT_FALSE(attack->getJumpShadow()->isVisible()) << c.what;
        EXPECT_FLOAT_EQ(monk->getHeight(), 0.0f) << c.what;
        // Target and temple both go before the next case, which needs holder 0 free and its own
        // target as the one enemy there.
        target->removeUnit(false);
        temple->removeFromGame();
        stepFrames(1);
    }
}

TEST_F(BQSkillTowerSpecialFamilyGLTest, DamageIsScaledByTheMultiplierAndRoundedUp)
{
    BQTower* temple = placeTemple();
    temple->getSkill("monks")->levelUp();
    BQUnit* monk = temple->getUnits().at(0);
    BQSkill* attack = attackOf(monk);
    // The monk's skill already exists with a range of 8 to 12, so the new range is written into
    // its level settings and handed over again with setSettings.
    attack->getLevelSettings()["damage_min"] = Value(10);
    attack->getLevelSettings()["damage_max"] = Value(20);
    attack->setSettings(attack->getLevelSettings());
    monk->setDamageMultiplier(1.5f);
    // About twenty blows of at most 30 take some 600 health, so the enemy outlives the whole run.
    BQUnit* grunt = enemy(Vec2(300, 400), {{"health", Value(100000)}});
    std::set<int> allowed;
    // The allowed values are 15, 17, 18, 20, 21, 23, 24, 26, 27, 29 and 30. Rounding down would
    // give 16, 19, 22, 25 or 28 for the odd rolls, and none of these is in the set.
    for (int rolled = 10; rolled <= 20; ++rolled) allowed.insert(static_cast<int>(std::ceil(rolled * 1.5)));
    std::set<int> dealt;
    int health = grunt->getHealth();
    for (int frame = 0; frame < 60 * 40; ++frame) {
        stepFrames(1);
        // A frame without a change in health holds no blow. With a single monk, each drop is taken
        // as one blow and its size as the damage dealt.
        if (grunt->getHealth() == health) continue;
        const int damage = health - grunt->getHealth();
        EXPECT_EQ(allowed.count(damage), 1u) << damage << " is not ceil(r x 1.5) for r in 10..20";
        dealt.insert(damage);
        health = grunt->getHealth();
    }
    // The rolls are random, so just 5 of the 11 possible values are required; a fixed damage would
    // still fail.
    EXPECT_GE(dealt.size(), 5u) << "about twenty blows";
    EXPECT_GE(*dealt.begin(), 15);
    EXPECT_LE(*dealt.rbegin(), 30);
    bool roundedUp = false;
    // Even rolls give multiples of 3 (10 to 15, 12 to 18), odd rolls rounded up leave remainder 2
    // (17, 20, 23, 26, 29). One such value therefore shows that rounding up took place.
    for (int damage : dealt) roundedUp = roundedUp || damage % 3 == 2;
    EXPECT_TRUE(roundedUp) << "an odd roll (11 x 1.5 = 16.5) deals 17";
}

TEST_F(BQSkillTowerSpecialFamilyGLTest, ACancelledMonkGoesBackIntoTheTemple)
{
    BQTower* temple = placeTemple();
    temple->getSkill("monks")->levelUp();
    BQUnit* monk = temple->getUnits().at(0);
    BQSkillShaolinTempleMoveToTarget* attack = attackOf(monk);
    // A flyer brings on the jump attack, so there is a shadow to hide and a height to reset when
    // the cancel comes.
    enemy(Vec2(300, 400), {{"flying", Value(true)}});
    ASSERT_GT(stepUntil([&] { return attack->hasLeftTemple(); }, 30), 0);
    ASSERT_TRUE(monk->isFreeStanding());
    // No frame is stepped after the cancel, so cancel itself must put the monk back, hide the
    // shadow and reset the height.
    EXPECT_TRUE(attack->cancel(true));
    EXPECT_FALSE(monk->isFreeStanding());
    EXPECT_EQ(monk->getHost(), temple);
    EXPECT_FALSE(attack->hasLeftTemple());
    EXPECT_FALSE(attack->getJumpShadow()->isVisible());
    EXPECT_FLOAT_EQ(monk->getHeight(), 0.0f);
    EXPECT_FALSE(monk->isInactive());
}

TEST_F(BQSkillTowerSpecialFamilyGLTest, AMonkEntryWithoutKeyOrPositionAddsNoMonk)
{
    // The first entry lacks the key, the second the position.
    const ValueMap entries[] = {{{"position", Value(point(0, 30))}}, {{"key", Value("bench_monk")}}};
    for (const ValueMap& entry : entries) {
        // A new recorder in each pass, so the message of the first entry cannot satisfy the check
        // for the second.
        bqtest::LogRecorder log;
        BQTower* temple = placeTemple(entry);
        temple->getSkill("monks")->levelUp();
        EXPECT_TRUE(temple->getUnits().empty());
        EXPECT_EQ(temple->getSkill("monks")->getLevel(), 1) << "the level is bought all the same";
        EXPECT_TRUE(log.contains("ERROR: skill monks")) << "a monk entry without one of its keys is reported";
    }
}

// --- Nest ---

TEST_F(BQSkillTowerSpecialFamilyGLTest, TheNestLaysEggTwoFirstAndTheLevelUpsEggsZeroAndOne)
{
    BQSkillTowerSpiderNest* nest = placeNest();
    ASSERT_NE(nest, nullptr);
    // The eggs belong to the entity layer and not to the tower's node.
    EXPECT_EQ(nest->getEgg(0)->getParent(), entities());
    EXPECT_FALSE(nest->getEgg(2)->isVisible());
    // Egg 2 needs no level-up. Its wait must come to at least 1.667 s, whereas the eggs bought
    // below have to be ready within 30 frames.
    const int frames = untilReady(nest, {2}, 180);
    ASSERT_GT(frames, 0);
    EXPECT_GE(frames * kFrame, 1.0f + 0.667f) << "a second's wait, then the laying";
    EXPECT_EQ(nest->getEggStatus(0), BQSkillTowerSpiderNest::kEggEmpty);
    EXPECT_EQ(nest->getEggStatus(1), BQSkillTowerSpiderNest::kEggEmpty);
    EXPECT_EQ(nestTower->getCurrentSkill(), nest) << "the nest holds its tower";
    // Remembers how many sounds were played so far, so the count at the end leaves out the first
    // egg and finds one sound for each of the two level-ups.
    const size_t egged = sounds().played.size();
    nest->levelUp();
    EXPECT_GT(untilReady(nest, {0}, 30), 0) << "level 2 lays egg 0 at once";
    EXPECT_EQ(nest->getEggStatus(1), BQSkillTowerSpiderNest::kEggEmpty);
    nest->levelUp();
    EXPECT_GT(untilReady(nest, {1}, 30), 0) << "level 3 lays egg 1";
    EXPECT_EQ(std::count(sounds().played.begin() + static_cast<long>(egged), sounds().played.end(), "level13_spideregg"), 2);
}

TEST_F(BQSkillTowerSpecialFamilyGLTest, TwoReadyEggsHatchAtOneEnemyAndTheMotherRelaysOnlyAfterTheRefreshTime)
{
    BQSkillTowerSpiderNest* nest = placeNest();
    // One level-up adds egg 0 to egg 2, so two eggs are ready and egg 1 stays empty throughout the
    // test.
    nest->levelUp();
    ASSERT_GT(untilReady(nest, {0, 2}, 240), 0);
    BQUnit* grunt = enemy(Vec2(500, 400));
    // A single frame must be enough for both eggs to take the same enemy.
    stepFrames(1);
    EXPECT_TRUE(nest->isHatching());
    for (int egg : {0, 2}) {
        EXPECT_EQ(nest->getEggStatus(egg), BQSkillTowerSpiderNest::kEggHatched);
        EXPECT_EQ(nest->getEggTarget(egg)->getUnit(), grunt);
    }
    EXPECT_EQ(nest->getEggStatus(1), BQSkillTowerSpiderNest::kEggEmpty);
    // The division gives the whole frames in 1.6 s (a second plus 0.6 s); two more absorb the
    // rounding.
    stepFrames(static_cast<int>((1.0f + 0.6f) / kFrame) + 2);
    const std::vector<BQUnit*> made = spiders();
    ASSERT_EQ(made.size(), 2u) << "each egg its own spider, within a second and 0.6 s";
    for (BQUnit* spider : made) {
        EXPECT_EQ(spider->getTower(), nestTower);
        EXPECT_EQ(spider->getOpponent(), grunt) << "sent at the enemy";
    }
    EXPECT_EQ(traceCountPrefix("nest", "spider"), 2);

    // The lock ends after 3 s; the refresh waits its 8 s from the hatching, empty shells or not.
    const int refresh = stepUntil([&] { return nest->isRefreshing(); }, 600);
    ASSERT_GT(refresh, 0);
    // Adds the frames stepped since the enemy came: 1 for the hatching, the whole frames of 1.6 s
    // and the 2 extra ones, hence the 3. The sum must lie between one frame under 8 s and three
    // frames over.
    const float sinceHatch = (refresh + static_cast<int>((1.0f + 0.6f) / kFrame) + 3) * kFrame;
    EXPECT_GE(sinceHatch, 8.0f - kFrame);
    EXPECT_LE(sinceHatch, 8.0f + 3 * kFrame);
    // The mother lays into the open shells in egg order, egg 2 (the grunt is gone) never touched before egg 0.
    grunt->removeUnit(false);
    // With the enemy gone a laid egg stays ready instead of hatching, so both can be found ready
    // in one frame.
    ASSERT_GT(untilReady(nest, {0, 2}, 240), 0);
    // One copy is kept, because the iterators found below are compared with each other and must
    // point into the same vector.
    const std::vector<std::string> events = traceEvents("nest");
    const auto lay0 = std::find(events.begin(), events.end(), "lay 0");
    const auto lay2 = std::find(events.begin(), events.end(), "lay 2");
    ASSERT_NE(lay0, events.end());
    ASSERT_NE(lay2, events.end());
    EXPECT_LT(lay0, lay2);
    EXPECT_EQ(std::count(events.begin(), events.end(), "lay 1"), 0) << "only hatched shells are laid into";
    EXPECT_GT(stepUntil([&] { return !nest->isRefreshing(); }, 120), 0) << "she goes back in";
}

// A spider names the nest that made it without being one of its soldiers: the nest sold while the spiders fight,
// they let go of it and fight on, and a spider tapped then is selected without asking the nest that left.
TEST_F(BQSkillTowerSpecialFamilyGLTest, SpidersOfANestSoldWhileTheyFightLetGoOfIt)
{
    BQSkillTowerSpiderNest* nest = placeNest();
    nest->levelUp();
    ASSERT_GT(untilReady(nest, {0, 2}, 240), 0);
    // The huge health keeps the enemy alive, so the spiders are still fighting when the nest is
    // sold.
    enemy(Vec2(500, 400), {{"health", Value(1000000)}});
    stepFrames(static_cast<int>((1.0f + 0.6f) / kFrame) + 3);
    const std::vector<BQUnit*> made = spiders();
    ASSERT_EQ(made.size(), 2u);
    nestTower->removeFromGame();
    // The sold tower must not be used through the fixture any more; the spiders are reached
    // through the list taken before the sale.
    nestTower = nullptr;
    for (BQUnit* spider : made) {
        EXPECT_EQ(spider->getTower(), nullptr) << "the sold nest is let go";
        EXPECT_FALSE(spider->isRemoved()) << "a spider fights on";
    }
    // The spiders live on for some frames without their nest before one is selected, so a stale
    // link to it would have time to show.
    stepFrames(30);
    made.front()->select();
    EXPECT_TRUE(made.front()->isSelected());
    scene()->selectObject(nullptr);
}

TEST_F(BQSkillTowerSpecialFamilyGLTest, EveryHatchingNeedsALayingEvenWithAnEnemyStandingByTheNest)
{
    BQSkillTowerSpiderNest* nest = placeNest();
    nest->levelUp();
    ASSERT_GT(untilReady(nest, {0, 2}, 240), 0);
    enemy(Vec2(500, 400), {{"health", Value(1000000)}});
    // The mother lays into shells while the enemy stands there: an egg may hatch while it is still being laid.
    stepFrames(static_cast<int>(30.0f / kFrame));
    const std::vector<std::string> events = traceEvents("nest");
    for (const std::string egg : {"0", "2"}) {
        const long hatches = std::count(events.begin(), events.end(), "hatch " + egg);
        const long layings = std::count(events.begin(), events.end(), "egg " + egg + " eggIn");
        EXPECT_GE(hatches, 3) << egg;
        // An egg may be laid and not yet hatched when the time is up, so the layings may be ahead
        // of the hatchings but not behind.
        EXPECT_LE(hatches, layings) << "egg " << egg << " hatched more often than it was laid";
    }
    // Each hatching must end in one spider, neither lost nor doubled.
    EXPECT_EQ(traceCountPrefix("nest", "spider"), traceCountPrefix("nest", "hatch"));
}

TEST_F(BQSkillTowerSpecialFamilyGLTest, AnEggConfigWithoutThreeMapsMakesNoNest)
{
    for (int count : {0, 2}) {
        bqtest::LogRecorder log;
        EXPECT_EQ(placeNest(count), nullptr) << count << " maps";
        EXPECT_TRUE(log.contains("ERROR: ")) << count << " maps";
    }
    // The same helper with three maps gives a nest, which shows that the nulls above come from the
    // number of maps.
    EXPECT_NE(placeNest(3), nullptr);
}

// --- Necromancer ---

TEST_F(BQSkillTowerSpecialFamilyGLTest, TheCapHoldsAndTwoCorpsesAreRaisedInOneStart)
{
    BQSkillTowerNecromancer* necro = placeNecromancer();
    ASSERT_NE(necro, nullptr);
    // Unlike the nest, this skill does not occupy the tower as its current skill.
    EXPECT_EQ(necroTower->getCurrentSkill(), nullptr);
    std::vector<BQUnit*> guards;
    for (int i = 0; i < 3; ++i) {
        // The guards are placed for this tower and then added to its soldiers by hand, so the cap
        // of 3 is reached without any raising.
        guards.push_back(placeUnit(soldier(50, {}), Vec2(480.0f + 10 * i, 300), 1, necroTower));
        necroTower->addSoldier(guards.back());
    }
    corpse(-10);
    corpse(10);
    stepFrames(10);
    EXPECT_EQ(raised(), 0) << "cap 3 with 3 soldiers";
    EXPECT_EQ(necroTower->getSoldiersCount(), 3);

    // Two of three places become free, so the two waiting corpses fill the list to 3 again.
    necroTower->removeSoldier(guards[0]);
    necroTower->removeSoldier(guards[1]);
    stepFrames(1);
    EXPECT_EQ(raised(), 2) << "both corpses in one start";
    EXPECT_EQ(necroTower->getSoldiersCount(), 3);
    for (BQUnit* soldier : necroTower->getSoldiers()) {
        // The remaining guard was placed by the test and is no raised skeleton, so its name is not
        // checked.
        if (soldier == guards[2]) continue;
        EXPECT_EQ(soldier->getName(), "bench_skeleton");
        EXPECT_EQ(soldier->getArmyType(), 1);
    }
    // Still the full 3 s, as the check falls in the same frame as the start.
    EXPECT_FLOAT_EQ(necro->getRemainingCooldown(), 3.0f) << "restarted by the start";

    // The next corpse waits for the cooldown (a bench corpse lies only a second: it comes late).
    necroTower->removeSoldier(guards[2]);
    stepFrames(150);
    corpse(0);
    stepFrames(25);
    EXPECT_EQ(raised(), 2);
    const int waited = stepUntil([&] { return raised() == 3; }, 30);
    ASSERT_GT(waited, 0);
    // The 150 and 25 frames already stepped plus the wait must come to the cooldown of 3 s, give
    // or take two frames.
    EXPECT_NEAR((150 + 25 + waited) * kFrame, 3.0f, 2 * kFrame);
}

TEST_F(BQSkillTowerSpecialFamilyGLTest, BigCorpsesByListHealthAndModifierSize)
{
    BQSkillTowerNecromancer* necro = placeNecromancer({{"units_big", Value(ValueVector{Value("ogre")})},
                                                      {"units_normal", Value(ValueVector{Value("giant")})}});
    struct Case {
        const char* type;
        int maxHealth;
        int modifierSize;
        bool big;
    };
    // A health of 500 reaches unit_big_health and 499 misses it. The ogre is big through its list
    // despite 10 health, the giant stays normal through its list despite 900 health and modifier
    // size 1, and the last grunt is big by modifier size alone.
    const Case cases[] = {{"grunt", 500, 0, true},  {"grunt", 499, 0, false}, {"ogre", 10, 0, true},
                          {"giant", 900, 1, false}, {"grunt", 10, 1, true}};
    for (const Case& c : cases) {
        BQUnit* unit = placeUnit({{"type", Value(c.type)}, {"army_type", Value(0)}, {"health", Value(c.maxHealth)},
                                  {"walk_type", Value(2)}},
                                 Vec2(900, 700));
        unit->setModifierSize(c.modifierSize);
        EXPECT_EQ(necro->isBigCorpse(unit), c.big) << c.type << " " << c.maxHealth << " size " << c.modifierSize;
    }
    // The empty value replaces the default big type. The ogre asked about next has 900 health,
    // above the limit of 500, and is still not big.
    BQSkillTowerNecromancer* plain = placeNecromancer({{"spawn_type_big", Value()}});
    BQUnit* huge = placeUnit({{"type", Value("ogre")}, {"army_type", Value(0)}, {"health", Value(900)}, {"walk_type", Value(2)}},
                             Vec2(900, 700));
    EXPECT_FALSE(plain->isBigCorpse(huge)) << "no big type, no big corpse";
}

TEST_F(BQSkillTowerSpecialFamilyGLTest, AForwardCooldownGivesTheLevelToTheFirstOfTwoSkeletons)
{
    // forward_key names the skeleton's own skill by its id, bone_armor, and the level of this
    // entry, 1, is what the skeleton's skill is expected to get.
    const ValueMap forward{{"key", Value("forward_necromancer")}, {"id", Value("bones")}, {"level", Value(1)},
                           {"forward_necromancer_units", Value(true)}, {"forward_key", Value("bone_armor")},
                           {"forward_necromancer_cooldown", Value(20)}};
    placeNecromancer({}, {Value(forward)});
    corpse(-10);
    corpse(10);
    stepFrames(1);
    ASSERT_EQ(necroTower->getSoldiersCount(), 2);
    std::vector<int> levels;
    for (BQUnit* skeleton : necroTower->getSoldiers()) levels.push_back(skeleton->getSkill("bone_armor")->getLevel());
    // In soldier order the first skeleton has the level and the second keeps its 0, as both were
    // raised in one frame and the cooldown had just begun.
    EXPECT_EQ(levels, (std::vector<int>{1, 0})) << "within 20 s only the first";
    // Empties the soldier list, so that a count of 1 below can mean nothing but the new skeleton.
    for (BQUnit* skeleton : necroTower->getSoldiers()) skeleton->kill(false, false, nullptr);
    stepFrames(static_cast<int>(20.0f / kFrame));
    // Laid after the 20 s and not before, since a bench corpse lies for just a second.
    corpse(0);
    ASSERT_GT(stepUntil([&] { return necroTower->getSoldiersCount() == 1; }, 60), 0);
    EXPECT_EQ(necroTower->getSoldiers().at(0)->getSkill("bone_armor")->getLevel(), 1) << "20 s later again";
}

TEST_F(BQSkillTowerSpecialFamilyGLTest, WarRationsRaiseTheSkeletonsHealthAndTheInfo)
{
    // Switched on before the skeleton is raised, because its health is expected to be 120 from the
    // start: the 100 of bench_skeleton and a fifth more.
    setUpgradeActive(2, true);
    BQSkillTowerNecromancer* necro = placeNecromancer({{"apply_tactician_war_rations", Value(true)}});
    corpse(0);
    stepFrames(1);
    ASSERT_EQ(necroTower->getSoldiersCount(), 1);
    BQUnit* skeleton = necroTower->getSoldiers().at(0);
    EXPECT_EQ(skeleton->getMaxHealth(), 120);
    EXPECT_EQ(skeleton->getHealth(), 120);
    const ValueMap info = necro->getInfo();
    EXPECT_FLOAT_EQ(info.at("healthString").asFloat(), 120.0f);
    EXPECT_EQ(info.at("armor_0").asInt(), 10);
    EXPECT_EQ(info.at("armor_1").asInt(), 0);
    EXPECT_EQ(info.at("damage").asValueMap().at("min").asInt(), 3);
    EXPECT_EQ(info.at("damage").asValueMap().at("max").asInt(), 6);
    EXPECT_EQ(info.at("basic_info").asValueMap().count("display_name"), 1u);

    setUpgradeActive(2, false);
    // The same skill object now reports 100, so getInfo has to look at the upgrade on each call
    // and not keep an earlier result.
    EXPECT_EQ(necro->getInfo().at("healthString").asInt(), 100) << "without the upgrade the plain health";
}

TEST_F(BQSkillTowerSpecialFamilyGLTest, FreshSkeletonsComeEverySpawnerCooldownAtAHolderPointUnderTheCap)
{
    // The bench's holders have no path points until the test gives holder 3 one node's three.
    const std::vector<Vec2> points{Vec2(480, 384), Vec2(480, 396), Vec2(480, 372)};
    BQHolderCache* cache = entities()->getHolderCacheAt(holders()[3]);
    ASSERT_NE(cache, nullptr);
    BQSkillTowerNecromancer* bare = placeNecromancer({{"cooldown_spawner", Value(10)}});
    // 11 s is past the spawner cooldown of 10 s, so the missing points and not the timer explain
    // the empty list.
    stepFrames(static_cast<int>(11.0f / kFrame));
    EXPECT_EQ(necroTower->getSoldiersCount(), 0) << "a holder without points calls none";
    // Frees holder 3 for the second necromancer, which is placed once the holder has its points.
    necroTower->removeFromGame();
    ASSERT_NE(bare, nullptr);

    for (const Vec2& node : points) cache->addNode(node);
    BQSkillTowerNecromancer* necro = placeNecromancer({{"cooldown_spawner", Value(10)}, {"max_targets", Value(2)}});
    // Five frames short of the 10 s nothing may have come; the first skeleton must then appear
    // within the next 20 frames.
    stepFrames(static_cast<int>(10.0f / kFrame) - 5);
    EXPECT_EQ(necroTower->getSoldiersCount(), 0);
    ASSERT_GT(stepUntil([&] { return necroTower->getSoldiersCount() == 1; }, 20), 0);
    EXPECT_EQ(traceCountPrefix("necro", "summon"), 1);
    const Vec2 at = necroTower->getSoldiers().at(0)->getPosition();
    EXPECT_NE(std::find(points.begin(), points.end(), at), points.end()) << at.x << "," << at.y;
    // The timer is back at its full 10 s in the frame of the summoning.
    EXPECT_FLOAT_EQ(necro->getSpawnerTimer(), 10.0f);
    // 25 s hold two more spawner cooldowns, which would make three skeletons; max_targets is 2
    // here.
    stepFrames(static_cast<int>(25.0f / kFrame));
    EXPECT_EQ(necroTower->getSoldiersCount(), 2) << "the cap stops the third";
}

TEST_F(BQSkillTowerSpecialFamilyGLTest, ADeadSoldierOfTheOldTypeLeavesTheListAfterAnUpgrade)
{
    BQSkillTowerNecromancer* necro =
        placeNecromancer({{"spawn_type", Value(ValueVector{Value("bench_skeleton"), Value("bench_skeleton_2")})}});
    corpse(0);
    stepFrames(1);
    ASSERT_EQ(necroTower->getSoldiersCount(), 1);
    BQUnit* old = necroTower->getSoldiers().at(0);
    necro->levelUp();
    EXPECT_EQ(necro->getSpawnType(), "bench_skeleton_2");
    EXPECT_EQ(necroTower->getSoldiersCount(), 1) << "no swap: the old skeleton stays";
    // The count is read right after the kill with no frame between, so the death itself must take
    // the soldier off the list.
    old->kill(false, false, nullptr);
    EXPECT_EQ(necroTower->getSoldiersCount(), 0) << "its death frees its place";
    BQUnit* stranger = placeUnit(soldier(50, {}), Vec2(480, 300), 1);
    // Takes the name of the current spawn type but is placed without a tower, so a match by name
    // alone would wrongly treat it as a soldier.
    stranger->setName("bench_skeleton_2");
    // Gives the tower one real soldier, so a wrong removal at the stranger's death would show as a
    // count of 0.
    necroTower->addSoldier(placeUnit(soldier(50, {}), Vec2(470, 300), 1, necroTower));
    stranger->kill(false, false, nullptr);
    EXPECT_EQ(necroTower->getSoldiersCount(), 1) << "a unit of the type that is not its soldier changes nothing";
}

} // namespace
