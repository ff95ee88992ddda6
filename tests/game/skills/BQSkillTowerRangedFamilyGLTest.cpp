// The towers' ranged variants, the warmonger's special, the furnace's burn and the passive range skills: one
// table row per key, each tower built from the settings the sample proving ground gives it on the bench, the
// situation played and the result observed; then the edge rows.
#include "game/app/BQUtils.h"
#include "game/entities/BQTower.h"
#include "game/entities/BQTowerUnit.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQPath.h"
#include "game/gameplay/BQTarget.h"
#include "game/skills/BQSkillIgnisAltarSingleExtinction.h"
#include "game/skills/BQSkillTowerMeltingFurnaceBurningFuel.h"
#include "game/skills/BQSkillTowerRangeModifier.h"
#include "game/skills/BQSkillTowerRangeModifierWithShooter.h"
#include "game/skills/BQSkillTowerRangeObject.h"
#include "game/skills/BQSkillTowerSimpleAnimationRangeModifier.h"
#include "game/skills/BQSkillTowerSimpleAnimationRangeUpgradeable.h"
#include "game/skills/BQSkillTowerWarmongerArcherSpecialRange.h"
#include "tests/game/support/BulletBench.h"
#include "tests/game/support/KeyTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

namespace {

// Turns the seconds in the settings into counts of bench steps: an action time of 0.4 s is 24
// steps, a burn of 6 s is 360. The timing expectations below are written in these steps, with a
// tolerance of 2 where a start or an end may fall a step to either side.
constexpr int kFramesPerSecond = 60;
// The bench's holder 0 stands at (300, 450), above the path on y = 384.
const Vec2 kNearHolder0(300.0f, 400.0f);

ValueMap point(float x, float y)
{
    return ValueMap{{"x", Value(x)}, {"y", Value(y)}};
}

// Without a warn argument the "warn_skill" key is left out altogether, not set to an empty string.
// The warmonger's special depends on it: with its own id there, the hit ends the special, and
// without it the special has to wait for its watchdog. Both ends of the damage are 1, so there is
// no spread.
ValueMap arrow(const char* warn = nullptr)
{
    ValueMap settings{{"type", Value("parabole")}, {"t1", Value(10)}, {"step", Value(30)}, {"g", Value(-1.5f)},
                      {"towards_unit", Value(true)}, {"damage_min", Value(1)}, {"damage_max", Value(1)}};
    if (warn != nullptr) settings["warn_skill"] = Value(warn);
    return settings;
}

// --- the sample towers' skills ---

ValueMap frostCast()
{
    // The modifier's "type" has to match the entry that writeLevelFiles() puts in
    // commons_settings.plist, while its "id" is what hasModifier() and an enemy's
    // "modifiers_excludes" are checked against. Both happen to read "modifier_poison" here.
    return ValueMap{{"key", Value("range_modifier")}, {"id", Value("frost_cast")}, {"main", Value(true)},
                    {"range", Value(180)}, {"cooldown", Value(2)},
                    {"modifier", Value(ValueMap{{"type", Value("modifier_poison")}, {"id", Value("modifier_poison")}})},
                    {"animation_start", Value("cast")}, {"action_time", Value(0.3f)}};
}

ValueMap basicShot()
{
    return ValueMap{{"key", Value("range")}, {"id", Value("range_basic")}, {"main", Value(true)}, {"range", Value(300)},
                    {"cooldown", Value(1.0f)}, {"action_time", Value(0.3f)}, {"animation_start", Value("shoot")},
                    {"proyectile", Value(arrow())}};
}

ValueMap fireShot()
{
    // The skill starts at level 0 and is not marked main, so the basic shot does the work until
    // the first upgrade. "cost" is read by the current level: at level 1 getCost() gives the entry
    // at index 1, 120, which is the price of level 2.
    return ValueMap{{"key", Value("range_upgraded")}, {"id", Value("range_upgraded")}, {"level", Value(0)},
                    {"cost", Value(ValueVector{Value(0), Value(120)})}, {"range", Value(300)}, {"cooldown", Value(1.0f)},
                    {"action_time", Value(0.3f)}, {"animation_start", Value("shoot")}, {"proyectile", Value(arrow())}};
}

ValueMap extinction()
{
    // With a range of 1000 the two walkers near the exit are told apart by
    // "target_minimum_nodes_to_exit" and not by distance: 15 nodes left is refused, 25 is
    // accepted.
    return ValueMap{{"key", Value("single_extinction")}, {"id", Value("extinction")}, {"main", Value(true)},
                    {"range", Value(1000)}, {"cooldown", Value(1.2f)}, {"target_minimum_nodes_to_exit", Value(20)},
                    {"action_time", Value(0.2f)}, {"animation_start", Value("shoot")}, {"proyectile", Value(arrow())}};
}

ValueMap warmongerSpecial(const ValueMap& projectile)
{
    ValueMap directions;
    // Builds three animation names per direction, so "down" gives aim_down, hold_down and
    // release_down. The skill adds a digit for the archer when it plays one, which is why the rows
    // look for aim_down1 and aim_down2 in the trace.
    for (const char* key : {"up", "down", "lateral", "upLeft"}) {
        const std::string name(key);
        directions[name] = Value(ValueMap{{"animation_start", Value("aim_" + name)}, {"animation_loop", Value("hold_" + name)},
                                          {"animation_end", Value("release_" + name)}});
    }
    // The two action times differ, so the step of the shot shows which one was taken: 0.5 s is 30
    // steps for an upward key, 0.4 s is 24 for a downward one. The projectile comes from the
    // caller because its "warn_skill" decides how the special ends.
    return ValueMap{{"key", Value("warmonger_archer_special")}, {"id", Value("warmonger_special")},
                    {"cooldown", Value(12)}, {"range", Value(400)},
                    {"angle_animation", Value(ValueMap{{"up", Value(ValueMap{})}})},
                    {"angle_unit_animation", Value(directions)},
                    {"action_time_up", Value(0.5f)}, {"action_time_down", Value(0.4f)},
                    {"shoot_position", Value(ValueMap{{"up", Value(point(0, 80))}, {"down", Value(point(0, 50))},
                                                      {"lateral", Value(point(14, 64))}})},
                    {"proyectile", Value(projectile)}};
}

ValueMap furnaceStrike()
{
    // A strike without a projectile, for 4 damage where the burn does 3. The health sum in
    // furnaceRow() leans on that: one ordinary strike during the burn would take 4 more and break
    // the expected total.
    return ValueMap{{"key", Value("range_damage")}, {"id", Value("range_damage")}, {"main", Value(true)},
                    {"range", Value(180)}, {"cooldown", Value(2.5f)}, {"damage", Value(4)}, {"damage_type", Value(3)},
                    {"action_time", Value(0.2f)}, {"animation_start", Value("shoot")}};
}

ValueMap burningFuel()
{
    // A strike every 1.5 s over 6 s gives four: at 0, 1.5, 3 and 4.5 s, with the burn over at the
    // point where a fifth would fall. The flames list their own three animations here, apart from
    // the tower's, because they are an object with its own settings.
    return ValueMap{{"key", Value("melting_furnace_burning_fuel")}, {"id", Value("burning_fuel")}, {"range", Value(180)},
                    {"cooldown", Value(15)}, {"duration", Value(6)}, {"cooldown_shoot", Value(1.5f)}, {"damage", Value(3)},
                    {"damage_type", Value(3)},
                    {"flames", Value(ValueMap{{"animations", Value(ValueMap{{"items", Value(ValueVector{
                        Value(ValueMap{{"key", Value("fadein")}, {"name", Value("fadein")}}),
                        Value(ValueMap{{"key", Value("loop")}, {"name", Value("loop")}}),
                        Value(ValueMap{{"key", Value("fadeout")}, {"name", Value("fadeout")}})})}})}})},
                    {"animation_intro", Value("ignite")}, {"animation_loop", Value("burn")},
                    {"animation_hit", Value("blast")}, {"action_time", Value(0.2f)}};
}

ValueMap totemCurse()
{
    // No id is given for the modifier, and neither does its entry in the commons settings have
    // one, so the unit carries it under the entry's key, "damage_armor_over_time". That is the
    // name the passive row asks for.
    return ValueMap{{"key", Value("range_modifier_passive")}, {"id", Value("totem_curse")}, {"range", Value(200)},
                    {"cooldown", Value(3)}, {"max_targets", Value(3)},
                    {"modifier", Value(ValueMap{{"type", Value("modifier_sample_damage_armor_over_time")}})}};
}

ValueMap marking()
{
    // Uses the same commons entry as the totem's curse but gives it the id "marked", so the rows
    // here must ask for "marked" and not for the entry's key. The 0.2 s action time is the delay
    // between the start and the modifier when the tower has shooters.
    return ValueMap{{"key", Value("range_modifier_passive_with_shooter")}, {"id", Value("marking")},
                    {"range", Value(250)}, {"cooldown", Value(5)},
                    {"modifier", Value(ValueMap{{"type", Value("modifier_sample_damage_armor_over_time")},
                                                {"id", Value("marked")}, {"duration", Value(2)}})},
                    {"animation_shooter", Value("shootDown")}, {"action_time", Value(0.2f)}};
}

ValueMap totemTrap()
{
    // "sample_trap" names an entry of the commons settings, and that entry's "layer" decides where
    // the placed object goes: the rows look for it in "decals".
    return ValueMap{{"key", Value("passive_range_object")}, {"id", Value("totem_trap")}, {"range", Value(200)},
                    {"cooldown", Value(4)}, {"object", Value(ValueMap{{"type", Value("sample_trap")}})}};
}

ValueMap figure(float x)
{
    return ValueMap{{"position", Value(point(x, 50))}, {"anchor", Value(point(0.5f, 0.0f))}};
}

// The row methods are public because the table takes their addresses from outside the class. The
// helpers can stay protected, since each TEST_F body belongs to a class derived from this one.
// Every row and test gets a fresh fixture from gtest, so towers, enemies and the trace do not
// carry over.
class BQSkillTowerRangedFamilyGLTest : public bqtest::BulletBench {
protected:
    void writeLevelFiles() override
    {
        // The walker's speed of 40 is tied to the look-ahead test at the end: 0.7 s at 40 points a
        // second is 28 points, or 4 nodes of 7. Changing it moves the node at which the frost cast
        // begins to refuse a walker.
        const ValueMap walker{{"health", Value(100)}, {"speed", Value(40)}, {"walk_type", Value(1)},
                              {"hit_position", Value(point(0, 10))}};
        const ValueMap archer{{"health", Value(0)}, {"walk_type", Value(2)}};
        writeAssetPlist("units_settings.plist",
                        {{"units", Value(ValueMap{{"walker", Value(walker)}, {"bench_archer", Value(archer)}})}});
        const ValueMap poison{{"key", Value("damage_over_time")}, {"id", Value("modifier_poison")}, {"damage", Value(1)},
                              {"damage_type", Value(3)}, {"tick_time", Value(0.5f)}, {"duration", Value(2)}};
        const ValueMap armour{{"key", Value("damage_armor_over_time")}, {"armor_damage", Value(5)}, {"armor_type", Value(0)},
                              {"tick_time", Value(1.0f)}, {"duration", Value(3)}};
        // "bench_mark" is there for the rows, which pick the trap out of its layer by this value.
        // The deco has a different mark, so a search for "trap" passes over it.
        const ValueMap trap{{"layer", Value("decals")}, {"bench_mark", Value("trap")}};
        const ValueMap deco{{"key", Value("fx_with_animation")}, {"bench_mark", Value("deco")}};
        writeAssetPlist("commons_settings.plist", {{"modifier_poison", Value(poison)},
                                                   {"modifier_sample_damage_armor_over_time", Value(armour)},
                                                   {"sample_trap", Value(trap)}, {"bench_deco", Value(deco)}});
    }

    void SetUp() override
    {
        // The names added from here on must match the ones in the settings above. The tower's own
        // are listed again in tower(), which hands them to withAnimations(); fadein, loop and
        // fadeout are not, because the flames' settings list those themselves.
        BulletBench::SetUp();
        addAnimation("idle", 2);
        for (const char* name : {"ignite", "burn", "blast"}) addAnimation(name, 6);
        for (const char* name : {"fadein", "loop", "fadeout"}) addAnimation(name, 3);
        // Longer than the 0.3 s to their action, as the sample towers' are.
        addAnimation("cast", 10);
        addAnimation("shoot", 10);
    }

    // Entries in extra are written last and replace a default of the same key, so passing "skills"
    // or "type" there would undo what was built before. Holder 0 is the default; a second tower in
    // the same test needs another holder. Callers check the result for null before using it.
    BQTower* tower(const ValueVector& skills, ValueMap extra = {}, int holder = 0)
    {
        ValueMap settings = withAnimations(withSkills({{"type", Value("sample_tower")}}, skills),
                                           {"idle", "cast", "shoot", "ignite", "burn", "blast"});
        for (const auto& entry : extra) settings[entry.first] = entry.second;
        return placeTower(settings, holder);
    }

    // Whether the unit carries a modifier of the id.
    static bool has(BQUnit* unit, const std::string& id) { return unit->hasModifier(id); }

public:
    // --- One row per key, from the sample settings ---

    void rangeModifierRow()
    {
        BQTower* frost = tower({Value(frostCast())});
        ASSERT_NE(frost, nullptr);
        auto* cast = dynamic_cast<BQSkillTowerSimpleAnimationRangeModifier*>(frost->getSkill("frost_cast"));
        ASSERT_NE(cast, nullptr);
        BQUnit* warded = enemy(kNearHolder0, {{"modifiers_excludes", Value(ValueVector{Value("modifier_poison")})}});
        EXPECT_FALSE(cast->isValidTarget(warded)) << "an excluded modifier id is never targeted";
        // The warded unit stands alone in range for a full second. No start in that time shows
        // that the exclusion holds in the tower's own search for targets and not just in the
        // direct call to isValidTarget().
        stepFrames(kFramesPerSecond);
        EXPECT_EQ(traceCount("frost_cast", "start"), 0);
        BQUnit* grunt = enemy(kNearHolder0 + Vec2(20, 0));
        EXPECT_TRUE(cast->isValidTarget(grunt));
        // stepUntil() gives the number of steps it took, or -1 if the condition did not come true
        // within the limit. The rows assert against -1 first, so that a timeout is reported as
        // such and not as a wrong count.
        ASSERT_NE(stepUntil([this] { return traceCount("frost_cast", "action") == 1; }, kFramesPerSecond), -1);
        EXPECT_TRUE(has(grunt, "modifier_poison"));
        EXPECT_FALSE(has(warded, "modifier_poison"));
        EXPECT_EQ(traceCount("frost_cast", "modifier grunt"), 1);
        EXPECT_TRUE(bulletsInTop().empty()) << "no projectile";
        ASSERT_NE(stepUntil([this] { return traceCount("frost_cast", "finish") == 1; }, kFramesPerSecond), -1);
    }

    void rangeUpgradedRow()
    {
        BQTower* archers = tower({Value(basicShot()), Value(fireShot())});
        ASSERT_NE(archers, nullptr);
        BQSkill* basic = archers->getSkill("range_basic");
        auto* fire = dynamic_cast<BQSkillTowerSimpleAnimationRangeUpgradeable*>(archers->getSkill("range_upgraded"));
        ASSERT_NE(fire, nullptr);
        EXPECT_EQ(archers->getMainSkill(), basic);
        enemy(kNearHolder0);
        // Waiting for the basic shot's action proves that there is an enemy in range and the tower
        // is firing, so the missing start of the upgraded skill below means something.
        ASSERT_NE(stepUntil([this] { return traceCount("range_basic", "action") > 0; }, kFramesPerSecond), -1);
        EXPECT_EQ(traceCount("range_upgraded", "start"), 0) << "not bought yet";
        archers->upgradeSkill("range_upgraded");
        EXPECT_EQ(fire->getLevel(), 1);
        EXPECT_EQ(fire->getCost(), 120) << "the second entry prices level 2";
        EXPECT_TRUE(basic->isDummy());
        EXPECT_EQ(archers->getMainSkill(), fire);
        // The basic shot has already left starts in the trace. They have to go before the next
        // three seconds, or the expected count of 0 would fail on shots fired before the upgrade.
        clearTrace();
        stepFrames(3 * kFramesPerSecond);
        EXPECT_EQ(traceCount("range_basic", "start"), 0) << "the basic shot stopped";
        EXPECT_GT(traceCount("range_upgraded", "action"), 0);
        // Level 2 leaves the basic shot as it is and keeps the skill main.
        basic->setDummy(false);
        // The flag was true after the first upgrade, so it is set to false by hand first;
        // otherwise a second upgrade that silenced the basic shot again would go unnoticed.
        archers->upgradeSkill("range_upgraded");
        EXPECT_EQ(fire->getLevel(), 2);
        EXPECT_FALSE(basic->isDummy());
        EXPECT_EQ(archers->getMainSkill(), fire);
    }

    void singleExtinctionRow()
    {
        BQTower* altar = tower({Value(extinction())});
        ASSERT_NE(altar, nullptr);
        auto* skill = dynamic_cast<BQSkillIgnisAltarSingleExtinction*>(altar->getSkill("extinction"));
        ASSERT_NE(skill, nullptr);
        // With a minimum of 20 nodes to the exit, this unit has 15 left and the next one 25, one
        // on each side of the limit. No steps are run in this row, so both are judged exactly
        // where they were put.
        BQUnit* leaving = walker(kPathNodes - 15);
        BQUnit* staying = walker(kPathNodes - 25);
        // A unit beside the path reads its place from the nearest node.
        BQUnit* standingEarly = enemy(pathNode(0, kPathNodes / 2) + Vec2(0, 4));
        ASSERT_NE(leaving, nullptr);
        ASSERT_NE(staying, nullptr);
        EXPECT_FALSE(skill->isValidTarget(leaving)) << "15 nodes to the exit";
        EXPECT_TRUE(skill->isValidTarget(staying)) << "25 nodes to the exit";
        EXPECT_TRUE(skill->isValidTarget(standingEarly));
        // Two of the three units are valid now, the one 25 nodes from the exit and the one halfway
        // along. The search settles on the first, the farther along the path, with the unit beyond
        // it already ruled out.
        ASSERT_TRUE(skill->findTargets());
        EXPECT_EQ(skill->getFixedTarget()->getUnit(), staying);
    }

    void warmongerRow()
    {
        // The arrow carries the special's own id as "warn_skill". That link lets the hit end the
        // special; with a plain arrow() the finish below would not come within the two seconds
        // allowed.
        BQTower* warmonger = warmongerTower(arrow("warmonger_special"));
        ASSERT_NE(warmonger, nullptr);
        auto* special = dynamic_cast<BQSkillTowerWarmongerArcherSpecialRange*>(warmonger->getSkill("warmonger_special"));
        ASSERT_NE(special, nullptr);
        const engine::Vector<BQUnit*> archers = warmonger->getUnits();
        ASSERT_EQ(archers.size(), 2);
        // Straight below the tower: down.
        BQUnit* target = enemy(warmonger->getFloorPosition() + Vec2(0, -60));
        // The special has a cooldown of 12 s, and clearing it lets it start within the two steps
        // that follow. The enemy is placed first, so there is a target when the tower looks.
        special->clearCooldown();
        stepFrames(2);
        ASSERT_EQ(traceCount("warmonger_special", "start"), 1);
        EXPECT_EQ(special->getAngleKey(), "down");
        for (BQUnit* archer : archers) {
            EXPECT_FALSE(archer->isEnabled()) << "held back";
            EXPECT_TRUE(archer->isInactive());
        }
        // The digit is the archer's place in the list plus one: shooter 0 plays aim_down1 and
        // shooter 1 aim_down2. A mirrored direction swaps the two, which has a test of its own
        // below.
        EXPECT_EQ(traceCount("warmonger_special", "shooter 0 aim_down1"), 1);
        EXPECT_EQ(traceCount("warmonger_special", "shooter 1 aim_down2"), 1);
        // The shot after "action_time_down", the hit ends the special and frees the archers.
        const int shot = stepUntil([this] { return traceCount("warmonger_special", "action") == 1; }, kFramesPerSecond);
        // The count begins two steps after the cooldown was cleared, so 0.4 s is 24 steps less 2,
        // and a shot between 20 and 24 passes. The upward time of 0.5 s would come out near 28 and
        // fail.
        EXPECT_NEAR(shot, 0.4f * kFramesPerSecond - 2, 2);
        ASSERT_NE(stepUntil([this] { return traceCount("warmonger_special", "finish") == 1; }, 2 * kFramesPerSecond), -1);
        EXPECT_LT(target->getHealth(), 100);
        EXPECT_EQ(traceCount("warmonger_special", "shooter 0 release_down1"), 1);
        for (BQUnit* archer : archers) {
            EXPECT_TRUE(archer->isEnabled());
            EXPECT_FALSE(archer->isInactive());
        }
        EXPECT_EQ(special->getReservedUnit(), nullptr);
    }

    BQTower* warmongerTower(const ValueMap& projectile, const ValueMap& extraSettings = {})
    {
        ValueMap special = warmongerSpecial(projectile);
        // These entries go into the special's settings, not the tower's, and replace those of the
        // same key. The mirror test uses this to add "angles".
        for (const auto& entry : extraSettings) special[entry.first] = entry.second;
        // Two archers either side of the middle, in a fixed order: the first listed is shooter 0
        // in the trace and front() in the busy-archer test. The special needs both of them free
        // before it starts.
        const ValueMap units{{"units", Value(ValueVector{
            Value(ValueMap{{"key", Value("bench_archer")}, {"position", Value(point(-10, 52))}}),
            Value(ValueMap{{"key", Value("bench_archer")}, {"position", Value(point(10, 52))}})})}};
        const ValueMap decos{{"banner", Value(ValueMap{{"type", Value("bench_deco")}, {"position", Value(point(-18, 40))},
                                                       {"z", Value(0)}})},
                             {"drum", Value(ValueMap{{"type", Value("bench_deco")}, {"position", Value(point(18, 16))},
                                                     {"z", Value(2)}})}};
        return tower({Value(special)}, {{"units", Value(units)}, {"decos", Value(decos)}}, 1);
    }

    void furnaceRow()
    {
        BQTower* furnace = tower({Value(furnaceStrike()), Value(burningFuel())});
        ASSERT_NE(furnace, nullptr);
        BQSkill* ordinary = furnace->getSkill("range_damage");
        auto* burn = dynamic_cast<BQSkillTowerMeltingFurnaceBurningFuel*>(furnace->getSkill("burning_fuel"));
        ASSERT_NE(burn, nullptr);
        ASSERT_NE(burn->getFlames(), nullptr);
        EXPECT_FALSE(burn->getFlames()->isVisible());
        // Health far above the total damage keeps the target alive through the whole burn, so what
        // is missing at the end is the sum of the strikes and nothing is cut off at zero.
        BQUnit* target = enemy(kNearHolder0, {{"health", Value(10000)}});
        // The row starts the burn itself instead of waiting for the tower, so it has to do the
        // search for targets first. No step has run yet, so the ordinary strike has not started
        // either.
        ASSERT_TRUE(burn->findTargets());
        burn->start();
        EXPECT_EQ(furnace->getMainSkill(), burn);
        EXPECT_FALSE(ordinary->isMain());
        // The intro, then a strike at once and one every 1.5 s, the burn over at 6 s.
        const int intro = stepUntil([burn] { return burn->isBurning(); }, kFramesPerSecond);
        ASSERT_NE(intro, -1);
        EXPECT_TRUE(burn->getFlames()->isVisible());
        const int ended = stepUntil([this] { return traceCount("burning_fuel", "finish") == 1; }, 8 * kFramesPerSecond);
        // Counted from the end of the intro, since stepUntil() starts again at 0: 6 s is 360
        // steps, and 358 to 362 passes.
        EXPECT_NEAR(ended, 6 * kFramesPerSecond, 2);
        EXPECT_EQ(traceCount("burning_fuel", "action"), 4);
        EXPECT_EQ(traceCount("range_damage", "start"), 0) << "the ordinary strike waits while it burns";
        // Four strikes of 3 leave 9988. A single ordinary strike of 4 landing meanwhile would show
        // here even if its start were missing from the trace.
        EXPECT_EQ(target->getHealth(), 10000 - 4 * 3);
        EXPECT_EQ(furnace->getMainSkill(), ordinary) << "main again after the fade";
        EXPECT_TRUE(ordinary->isMain());
        EXPECT_FALSE(burn->isMain());
        // The finish comes while the flames may still be in view, so another second is run before
        // they are expected to be hidden. The same second gives the ordinary strike time to start
        // again.
        stepFrames(kFramesPerSecond);
        EXPECT_FALSE(burn->getFlames()->isVisible());
        EXPECT_GT(traceCount("range_damage", "start"), 0);
    }

    void rangeModifierPassiveRow()
    {
        BQTower* totem = tower({Value(totemCurse())});
        ASSERT_NE(totem, nullptr);
        BQSkill* curse = totem->getSkill("totem_curse");
        std::vector<BQUnit*> units;
        // The five stand at x = 260, 280, 300, 320 and 340 on y = 400. The outermost are about 64
        // points from the holder at (300, 450), well inside the range of 200, so "max_targets" is
        // what leaves two of them out.
        for (int i = 0; i < 5; ++i) units.push_back(enemy(kNearHolder0 + Vec2(-40.0f + 20.0f * static_cast<float>(i), 0)));
        curse->clearCooldown();
        stepFrames(2);
        EXPECT_EQ(traceCount("totem_curse", "action"), 1);
        int cursed = 0;
        for (BQUnit* unit : units) cursed += has(unit, "damage_armor_over_time") ? 1 : 0;
        EXPECT_EQ(cursed, 3) << "\"max_targets\" 3 of five";
        EXPECT_EQ(totem->getCurrentSkill(), nullptr) << "never the tower's current skill";
        EXPECT_EQ(traceCount("totem_curse", "finish"), 0);
        // The passive goes back on cooldown with its action, with no finish to wait for. Acting in
        // the first of the two steps leaves the 3 s shorter by one fixed step.
        EXPECT_NEAR(curse->getRemainingCooldown(), 3.0f - BQGameplayScene::kFixedStep, 0.02f);
    }

    void withShooterRow()
    {
        BQTower* archers = tower({Value(marking())}, {{"shooters", Value(ValueVector{Value(figure(-9)), Value(figure(9))})}});
        ASSERT_NE(archers, nullptr);
        ASSERT_TRUE(archers->hasShooters());
        auto* mark = dynamic_cast<BQSkillTowerRangeModifierWithShooter*>(archers->getSkill("marking"));
        ASSERT_NE(mark, nullptr);
        BQUnit* grunt = enemy(kNearHolder0);
        BQTowerUnit* shooter = archers->getCurrentShooter();
        // The shooter is made busy before the cooldown is cleared. With an enemy in range and no
        // cooldown left, the shooter is then the one thing that can keep the skill from starting
        // during the next second.
        shooter->setIdle(false);
        mark->clearCooldown();
        stepFrames(kFramesPerSecond);
        EXPECT_EQ(traceCount("marking", "start"), 0) << "waits for its shooter";
        shooter->setIdle(true);
        ASSERT_NE(stepUntil([this] { return traceCount("marking", "start") == 1; }, 2), -1);
        EXPECT_FALSE(has(grunt, "marked")) << "the modifier follows the shooter's animation";
        // Counted from the step of the start: 0.2 s is 12 steps, and 10 to 14 passes. The check
        // just before it shows that the modifier was not already there at the start.
        const int applied = stepUntil([grunt] { return grunt->hasModifier("marked"); }, kFramesPerSecond);
        EXPECT_NEAR(applied, 0.2f * kFramesPerSecond, 2);
        EXPECT_EQ(mark->getShooter(), shooter);
    }

    void rangeObjectRow()
    {
        BQTower* totem = tower({Value(totemTrap())});
        ASSERT_NE(totem, nullptr);
        BQSkill* trap = totem->getSkill("totem_trap");
        BQUnit* grunt = enemy(kNearHolder0);
        trap->clearCooldown();
        stepFrames(2);
        ASSERT_EQ(traceCount("totem_trap", "placed sample_trap"), 1);
        BQCommonObject* placed = nullptr;
        // The layer can hold other nodes, so the trap is known by its type and its "bench_mark"
        // together. The cast gives null for other kinds of node, and those are skipped before
        // their settings are read.
        for (engine::Node* child : BQUtils::getGameplayLayer("decals")->getChildren()) {
            auto* object = dynamic_cast<BQCommonObject*>(child);
            if (object != nullptr && BQUtils::getValue(object->getSettings(), "bench_mark").asString() == "trap") placed = object;
        }
        ASSERT_NE(placed, nullptr) << "in the layer its settings name";
        // A target made for the same grunt works out the floor position in the way the skill's own
        // target does, so the comparison can be exact.
        BQTarget* aimed = BQTarget::create(grunt);
        EXPECT_EQ(placed->getPosition(), aimed->getNodeFloorCenterPosition());
        // Neither the skill's settings nor the trap's entry has a "level", so this value was added
        // when the object was placed.
        EXPECT_EQ(placed->getSettings().at("level").asInt(), 1);
        EXPECT_EQ(totem->getCurrentSkill(), nullptr);
    }
};

using Row = bqtest::KeyRow<BQSkillTowerRangedFamilyGLTest>;

using BQSkillTowerRangedFamilyTableGLTest = bqtest::KeyTable<BQSkillTowerRangedFamilyGLTest>;

TEST_P(BQSkillTowerRangedFamilyTableGLTest, TowerSituationAndResult)
{
    runRow();
}

using F = BQSkillTowerRangedFamilyGLTest;
// A new key needs a row method in the fixture and a line here. The key also goes into the test's
// name through KeyRowName(), and gtest refuses two cases of the same name, so keys must be unique.
INSTANTIATE_TEST_SUITE_P(
    Keys, BQSkillTowerRangedFamilyTableGLTest,
    testing::Values(Row{"range_modifier", &F::rangeModifierRow}, Row{"range_upgraded", &F::rangeUpgradedRow},
                    Row{"single_extinction", &F::singleExtinctionRow}, Row{"warmonger_archer_special", &F::warmongerRow},
                    Row{"melting_furnace_burning_fuel", &F::furnaceRow},
                    Row{"range_modifier_passive", &F::rangeModifierPassiveRow},
                    Row{"range_modifier_passive_with_shooter", &F::withShooterRow},
                    Row{"passive_range_object", &F::rangeObjectRow}),
    bqtest::KeyRowName());

// --- Edge rows ---


TEST_F(BQSkillTowerRangedFamilyGLTest, TheSpecialsDirectionFollowsTheAngleToItsTarget)
{
    BQTower* warmonger = warmongerTower(arrow("warmonger_special"));
    ASSERT_NE(warmonger, nullptr);
    auto* special = dynamic_cast<BQSkillTowerWarmongerArcherSpecialRange*>(warmonger->getSkill("warmonger_special"));
    ASSERT_NE(special, nullptr);
    struct Case {
        int degrees;
        const char* key;
    };
    for (const Case& row : {Case{90, "up"}, Case{300, "down"}, Case{340, "lateral"}}) {
        SCOPED_TRACE(row.degrees);
        const float radians = static_cast<float>(row.degrees) / 57.29578f;
        const Vec2 from = warmonger->getFloorPosition();
        // Puts the target on a circle of 90 points round the tower, with angles counted
        // anticlockwise from the right: 90 degrees is (0, 90) straight up, 300 is about (45, -78),
        // 340 about (85, -31). The whole circle lies inside the special's range of 400.
        BQUnit* target = enemy(from + Vec2(std::cos(radians), std::sin(radians)) * 90.0f);
        EXPECT_EQ(BQSkillTowerWarmongerArcherSpecialRange::angleBetween(from, target->getFloorPosition()), row.degrees);
        // The order matters: updateAngleKey() works from the target that findTargets() has just
        // found. No steps are run, so the special itself does not start between the cases.
        ASSERT_TRUE(special->findTargets());
        special->updateAngleKey();
        EXPECT_EQ(special->getAngleKey(), row.key);
        // Removed before the next case, or the next search could settle on this unit and give the
        // old direction.
        target->removeUnit(false);
    }
}

TEST_F(BQSkillTowerRangedFamilyGLTest, ALeftKeyMirrorsBothArchersAndSwapsTheirDigits)
{
    // One band from 0 to 359 makes the key "upLeft" whatever the angle. The target below stands
    // straight to the right, at 0 degrees, so the mirroring comes from the key and not from the
    // side the enemy is on.
    const ValueVector angles{Value(ValueMap{{"from", Value(0)}, {"to", Value(359)}, {"animation", Value("upLeft")}})};
    BQTower* warmonger = warmongerTower(arrow("warmonger_special"), {{"angles", Value(angles)}});
    ASSERT_NE(warmonger, nullptr);
    BQSkill* special = warmonger->getSkill("warmonger_special");
    enemy(warmonger->getFloorPosition() + Vec2(60, 0));
    special->clearCooldown();
    stepFrames(2);
    ASSERT_EQ(traceCount("warmonger_special", "start"), 1);
    for (BQUnit* archer : warmonger->getUnits()) EXPECT_TRUE(archer->isFlippedX());
    EXPECT_EQ(traceCount("warmonger_special", "shooter 0 aim_upLeft2"), 1);
    EXPECT_EQ(traceCount("warmonger_special", "shooter 1 aim_upLeft1"), 1);
    // An upward key: the shot after "action_time_up".
    const int shot = stepUntil([this] { return traceCount("warmonger_special", "action") == 1; }, kFramesPerSecond);
    // 30 steps less the 2 already run is 28, and 26 to 30 passes. The downward time would give
    // about 22, so this also shows that "upLeft" counts as upward.
    EXPECT_NEAR(shot, 0.5f * kFramesPerSecond - 2, 2);
}

TEST_F(BQSkillTowerRangedFamilyGLTest, OneBusyArcherHoldsTheSpecialBack)
{
    BQTower* warmonger = warmongerTower(arrow("warmonger_special"));
    ASSERT_NE(warmonger, nullptr);
    auto* special = dynamic_cast<BQSkillTowerWarmongerArcherSpecialRange*>(warmonger->getSkill("warmonger_special"));
    const engine::Vector<BQUnit*> archers = warmonger->getUnits();
    ASSERT_EQ(archers.size(), 2u);
    enemy(warmonger->getFloorPosition() + Vec2(0, -60));
    // The second archer is still busy with a shot of its own.
    archers.back()->setCurrentSkill(special);
    // With the cooldown gone and an enemy below the tower, the busy archer is all that holds the
    // special back for the second that follows.
    special->clearCooldown();
    stepFrames(kFramesPerSecond);
    EXPECT_EQ(traceCount("warmonger_special", "start"), 0);
    EXPECT_EQ(special->getReservedUnit(), archers.front()) << "the free one waits, reserved";
    for (BQUnit* archer : archers) EXPECT_FALSE(archer->isEnabled()) << "both held back meanwhile";
    archers.back()->setCurrentSkill(nullptr);
    // The cooldown ran out long before, so freeing the archer is enough and three steps suffice.
    // The reserved archer did not have to be found again.
    EXPECT_NE(stepUntil([this] { return traceCount("warmonger_special", "start") == 1; }, 3), -1);
}

TEST_F(BQSkillTowerRangedFamilyGLTest, ASpecialWhoseProjectileNeverWarnsEndsByTheWatchdog)
{
    BQTower* warmonger = warmongerTower(arrow());
    // This arrow has no "warn_skill", so its hit tells the special nothing and the finish has to
    // come from the watchdog.
    ASSERT_NE(warmonger, nullptr);
    BQSkill* special = warmonger->getSkill("warmonger_special");
    enemy(warmonger->getFloorPosition() + Vec2(0, -60));
    special->clearCooldown();
    stepFrames(2);
    ASSERT_EQ(traceCount("warmonger_special", "start"), 1);
    // The down shot comes 0.4 s in; the watchdog plays the out part 3 s after it.
    const int ended = stepUntil([this] { return traceCount("warmonger_special", "finish") == 1; }, 5 * kFramesPerSecond);
    ASSERT_NE(ended, -1);
    // The count starts about 2 steps in. The shot takes some 22 more and the watchdog 180 after
    // that, so the end falls near 202: above the 180 asked for here and below the limit of 300.
    EXPECT_GE(ended, 3 * kFramesPerSecond);
    EXPECT_EQ(warmonger->getCurrentSkill(), nullptr);
    for (BQUnit* archer : warmonger->getUnits()) {
        EXPECT_TRUE(archer->isEnabled());
        EXPECT_FALSE(archer->isInactive());
    }
}

TEST_F(BQSkillTowerRangedFamilyGLTest, TheBurnStrikesNothingOnceItsEnemiesAreGone)
{
    BQTower* furnace = tower({Value(furnaceStrike()), Value(burningFuel())});
    ASSERT_NE(furnace, nullptr);
    auto* burn = dynamic_cast<BQSkillTowerMeltingFurnaceBurningFuel*>(furnace->getSkill("burning_fuel"));
    ASSERT_NE(burn, nullptr);
    BQUnit* target = enemy(kNearHolder0, {{"health", Value(10000)}});
    ASSERT_TRUE(burn->findTargets());
    burn->start();
    ASSERT_NE(stepUntil([this] { return traceCount("burning_fuel", "action") == 1; }, kFramesPerSecond), -1);
    // The first strike has landed and the target goes before the second is due, 1.5 s later. The
    // burn still runs its full time and hands the main place back, although three of its four
    // strikes find no one.
    target->removeUnit(false);
    ASSERT_NE(stepUntil([this] { return traceCount("burning_fuel", "finish") == 1; }, 8 * kFramesPerSecond), -1);
    EXPECT_EQ(traceCount("burning_fuel", "action"), 1) << "no strike without an enemy";
    EXPECT_EQ(furnace->getMainSkill(), furnace->getSkill("range_damage"));
}

TEST_F(BQSkillTowerRangedFamilyGLTest, TheMarkingSkipsAUnitGoneBeforeItsDelayAndActsAtOnceWithoutShooters)
{
    BQTower* archers = tower({Value(marking())}, {{"shooters", Value(ValueVector{Value(figure(-9)), Value(figure(9))})}});
    ASSERT_NE(archers, nullptr);
    BQSkill* mark = archers->getSkill("marking");
    BQUnit* leaving = enemy(kNearHolder0);
    archers->getCurrentShooter()->setIdle(true);
    mark->clearCooldown();
    ASSERT_NE(stepUntil([this] { return traceCount("marking", "start") == 1; }, 3), -1);
    // The modifier is due 12 steps after the start, and the unit is taken away right at the start.
    // The second that follows covers that moment, so the skill has to cope with a target that has
    // left.
    leaving->removeUnit(false);
    stepFrames(kFramesPerSecond);
    EXPECT_EQ(traceCount("marking", "modifier"), 0) << "the unit left before the modifier came";

    // A tower without shooters: the modifier in the start's own step.
    BQTower* plain = tower({Value(marking())}, {}, 1);
    ASSERT_NE(plain, nullptr);
    ASSERT_FALSE(plain->hasShooters());
    BQUnit* grunt = enemy(holders()[1] + Vec2(0, -50));
    // Both towers use the skill id "marking", so the first one's start is still in the trace. Left
    // there, it would satisfy the wait below before the second tower had done anything.
    clearTrace();
    plain->getSkill("marking")->clearCooldown();
    ASSERT_NE(stepUntil([this] { return traceCount("marking", "start") == 1; }, 3), -1);
    // No step is run between the start and this check, so the modifier must have come in the same
    // step. With shooters it would have been about 12 steps late.
    EXPECT_TRUE(grunt->hasModifier("marked"));
    EXPECT_EQ(traceCount("marking", "modifier grunt"), 1);
}

TEST_F(BQSkillTowerRangedFamilyGLTest, ThePlacingPassiveWithSeveralTargetsPlacesAtTheFirstListed)
{
    ValueMap settings = totemTrap();
    // With more than one target allowed, the skill keeps a list and leaves the fixed target null,
    // as the checks below show. Code that places the object has to read the first of the list in
    // that case.
    settings["max_targets"] = Value(3);
    BQTower* totem = tower({Value(settings)});
    ASSERT_NE(totem, nullptr);
    BQSkill* trap = totem->getSkill("totem_trap");
    for (int i = 0; i < 5; ++i) enemy(kNearHolder0 + Vec2(-40.0f + 20.0f * static_cast<float>(i), 0));
    trap->clearCooldown();
    stepFrames(2);
    ASSERT_EQ(traceCount("totem_trap", "placed sample_trap"), 1) << "one object, not one per target";
    ASSERT_EQ(trap->getTargets().size(), 3u);
    EXPECT_EQ(trap->getFixedTarget(), nullptr);
    std::vector<BQCommonObject*> placed;
    for (engine::Node* child : BQUtils::getGameplayLayer("decals")->getChildren()) {
        auto* object = dynamic_cast<BQCommonObject*>(child);
        if (object != nullptr && BQUtils::getValue(object->getSettings(), "bench_mark").asString() == "trap") placed.push_back(object);
    }
    ASSERT_EQ(placed.size(), 1u);
    // The position is compared with the first target's, so it depends on the order of the list as
    // well as on its contents. The other two targets get no object of their own.
    EXPECT_EQ(placed.front()->getPosition(), trap->getTargets().front()->getNodeFloorCenterPosition());
}

TEST_F(BQSkillTowerRangedFamilyGLTest, TheFrostCastRefusesAWalkerThatLeavesItsBandWithinItsLookAhead)
{
    // Walkers go left to right at 40 points a second: 0.7 s ahead is 4 nodes of 7 points. The last node
    // inside the band round holder 0 whose fourth node on lies outside it:
    const Vec2 centre = holders().front();
    // The radius of 400 must stay equal to the "range" set on the cast further down, since the
    // edge found here is meant to be the edge of that skill's reach.
    const auto inside = [&](int node) { return BQUtils::isInRangeBand(pathNode(0, node), centre, 0.0f, 400.0f); };
    int edge = -1;
    // Starts a third of the way along and stops at the first node that fits, which leads to the
    // right-hand edge and not the left. The bound on node + 4 keeps the look-up on the path; if
    // nothing fits, edge stays -1 and the assertion below reports it.
    for (int node = kPathNodes / 3; node + 4 < kPathNodes && edge < 0; ++node) {
        if (inside(node) && !inside(node + 4)) edge = node;
    }
    ASSERT_GT(edge, 0) << "the band's right edge crosses the bench path";
    // The second walker starts 12 nodes back. Four nodes of look-ahead bring it to 8 short of the
    // edge, so it stays in reach.
    ASSERT_TRUE(inside(edge - 12));
    BQUnit* leaving = walker(edge - 1);
    BQUnit* staying = walker(edge - 12);
    ASSERT_NE(leaving, nullptr);
    ASSERT_NE(staying, nullptr);
    // Under way before the tower looks for them: a unit standing still is judged where it stands.
    stepFrames(1);
    ValueMap settings = frostCast();
    settings["range"] = Value(400);
    BQTower* frost = tower({Value(settings)});
    ASSERT_NE(frost, nullptr);
    // The edge was worked out round the holder before any tower stood there. This ties the two
    // together: a tower with its base elsewhere would have another band, and the walkers' places
    // would mean nothing.
    ASSERT_EQ(frost->getBasePosition(), centre);
    auto* cast = dynamic_cast<BQSkillTowerSimpleAnimationRangeModifier*>(frost->getSkill("frost_cast"));
    ASSERT_NE(cast, nullptr);
    // Shows that the refusal below comes from where the walker will be and not from where it is
    // now.
    ASSERT_TRUE(BQUtils::isInRangeBand(leaving->getFloorPosition(), centre, 0.0f, 400.0f)) << "still inside now";
    EXPECT_FALSE(cast->isValidTarget(leaving));
    EXPECT_TRUE(cast->isValidTarget(staying));
    cast->clearCooldown();
    ASSERT_NE(stepUntil([this] { return traceCount("frost_cast", "action") == 1; }, kFramesPerSecond), -1);
    ASSERT_NE(cast->getFixedTarget(), nullptr);
    EXPECT_EQ(cast->getFixedTarget()->getUnit(), staying) << "the one still in reach, though the other is nearer the exit";
    EXPECT_TRUE(has(staying, "modifier_poison"));
    EXPECT_FALSE(has(leaving, "modifier_poison"));
}

TEST_F(BQSkillTowerRangedFamilyGLTest, TheExtinctionRefusesAUnitWithNoPlaceOnAnActivePath)
{
    BQTower* altar = tower({Value(extinction())});
    ASSERT_NE(altar, nullptr);
    auto* skill = dynamic_cast<BQSkillIgnisAltarSingleExtinction*>(altar->getSkill("extinction"));
    ASSERT_NE(skill, nullptr);
    BQUnit* standing = enemy(pathNode(0, kPathNodes / 2) + Vec2(0, 4));
    ASSERT_TRUE(skill->isValidTarget(standing)) << "placed by its nearest node";
    const std::shared_ptr<BQPath> path = scene()->getPath(0);
    ASSERT_NE(path, nullptr);
    // Nothing but the path's flag changes between the checks: the unit stays where it is and no
    // step is run. Switching the path back on at the end and finding the unit valid again confirms
    // that the flag alone made the difference.
    path->setActive(false);
    EXPECT_FALSE(skill->isValidTarget(standing)) << "no node of an inactive path gives it a place";
    EXPECT_FALSE(skill->findTargets());
    path->setActive(true);
    EXPECT_TRUE(skill->isValidTarget(standing));
}

} // namespace
