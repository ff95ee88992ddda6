// The chase, the strike from the shadows, the transformations and swaps, the swap into a house and the change of
// idle pose: one table row per key, each owner built from the settings the sample proving ground gives it, the
// situation played and the result observed; then the edge rows of each.
#include "game/app/BQUtils.h"
#include "game/entities/BQHealthBar.h"
#include "game/entities/BQTower.h"
#include "game/entities/BQTowerFactory.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQLayerEntities.h"
#include "game/gameplay/BQTarget.h"
#include "game/skills/BQSkillUnitAnimationMelee.h"
#include "game/skills/BQSkillUnitAnimationSwapUnit.h"
#include "game/skills/BQSkillUnitAnimationSwapUnitByHealth.h"
#include "game/skills/BQSkillUnitChangeIdleAnim.h"
#include "game/skills/BQSkillUnitFindSwapTower.h"
#include "game/skills/BQSkillUnitMoveToTargetAndDeath.h"
#include "game/skills/BQSkillUnitMoveToTargetAndInstakill.h"
#include "game/skills/BQSkillUnitPassiveMeleeSkillSwapByHealth.h"
#include "game/skills/BQSkillUnitTransformOnMelee.h"
#include "tests/game/support/KeyTable.h"
#include "tests/game/support/SkillBench.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

namespace {

// Waits and durations are counted in steps, with 60 of them to a second. A "kill_time" of 0.4 is
// therefore expected after about 0.4 x 60 = 24 steps, and 3 * kStepsPerSecond is a limit of 180
// steps.
constexpr int kStepsPerSecond = 60;
// The owner of the skill under test stands here in most rows, and the others are placed at kHere
// plus an offset, so the distance between them can be read off that offset.
const Vec2 kHere(300.0f, 300.0f);
// The house stands 36 points above the path, near its node 29.
const Vec2 kHousePlace(300.0f, 420.0f);

// References held for the length of a test: a unit that dies leaves the level (and frees its skills) a second
// later.
class Retained {
public:
    // Takes one reference on each pointer in the list. The pointers are dereferenced without a
    // check, so a null must not be passed.
    Retained(std::initializer_list<engine::Ref*> refs) : _refs(refs)
    {
        for (engine::Ref* ref : _refs) ref->retain();
    }
    ~Retained()
    {
        // Gives back exactly what the constructor took. As a destructor it also runs when a failed
        // ASSERT returns early from the test body.
        for (engine::Ref* ref : _refs) ref->release();
    }
    // A copy would hold the same pointers without having retained them, and its destructor would
    // release them a second time.
    Retained(const Retained&) = delete;
    Retained& operator=(const Retained&) = delete;

private:
    std::vector<engine::Ref*> _refs;
};

using bqtest::skill;

// Works on its own copy of the settings, so the caller's map stays as it was. Where a key is in
// both maps the value from extra wins. The merge is one level deep: a nested map such as
// "modifier" would be replaced whole, not merged.
ValueMap with(ValueMap settings, const ValueMap& extra)
{
    for (const auto& entry : extra) settings[entry.first] = entry.second;
    return settings;
}

ValueMap spotAt(float x, float y)
{
    return ValueMap{{"x", Value(x)}, {"y", Value(y)}};
}

// --- The sample settings of skill ground 14 ---

ValueMap chase()
{
    // A target within "range" is chased until the chaser comes closer than "range_to_death", and
    // then the chaser dies. "duration" is its remaining life from the start: it dies when that has
    // run out, even without having reached anyone.
    return skill("move_to_target_and_death", {{"cooldown", Value(0.1f)}, {"duration", Value(12)}, {"range", Value(150)},
                                              {"range_to_death", Value(15)}});
}

ValueMap strike()
{
    // The "offset" of 20 is added to the owner's "block_x_position" of 10 set by unit(), so the
    // strike is expected 30 points beside its target. "kill_time" is counted from the appearance,
    // not from the start of the skill.
    return skill("move_to_kill", {{"cooldown", Value(9)}, {"range", Value(160)}, {"animation_appear", Value("strike")},
                                  {"kill_time", Value(0.4f)}, {"offset", Value(20)},
                                  {"modifier", Value(ValueMap{{"id", Value("stun")}, {"key", Value("stun")},
                                                              {"duration", Value(1)}})}});
}

ValueMap transform()
{
    // With minimum and maximum both at 2, the cast waits for two grunts and replaces no more than
    // two, however many stand in range.
    return skill("transform_unit", {{"cooldown", Value(4)}, {"min_units", Value(2)}, {"max_units", Value(2)},
                                    {"unit_to_swap", Value("grunt")}, {"range", Value(120)},
                                    {"new_unit", Value("sample_frog")}, {"animation_start", Value("cast")},
                                    {"action_time", Value(0.2f)}});
}

ValueMap breakApart()
{
    // The limit is a share of the maximum health. For a unit of 100 health, 30 triggers the swap
    // and 31 does not.
    return skill("swap_unit_by_health", {{"life_limit", Value(0.3f)}, {"unit", Value("sample_golem_shards")},
                                         {"cooldown", Value(0.5f)}, {"animation_start", Value("crumble")},
                                         {"action_time", Value(0.2f)}});
}

// "life_factor" multiplies both current and maximum health while the owner fights, so 30/50
// becomes 60/100 at the default of 2. The factor is a parameter because one test passes zero and a
// negative value.
ValueMap berserk(float lifeFactor = 2.0f)
{
    return skill("transform_on_melee", {{"life_factor", Value(lifeFactor)}, {"gain_armor", Value(20)}});
}

// A melee built as a dummy is switched off: the swap by health turns one on and the others into
// dummies. The id is what the bands of that swap refer to, and "main" marks the skill the owner
// begins with as its main one.
ValueMap melee(const char* id, bool dummy, bool main = false)
{
    return skill("melee", {{"id", Value(id)}, {"damage_min", Value(2)}, {"damage_max", Value(4)}, {"cooldown", Value(1)},
                           {"animation_start", Value("attack")}, {"action_time", Value(0.2f)}, {"dummy", Value(dummy)},
                           {"main", Value(main)}});
}

// One health band: the melee to use while the share of health lies under this limit and above the
// next lower one.
ValueMap limit(float share, const char* id)
{
    return ValueMap{{"limit", Value(share)}, {"melee_id", Value(id)}};
}

// Two bands are given, 0.5 and 0.2, and the skill itself adds a third at 1.0 for the normal melee.
// At 40 of 100 health the share 0.4 lies between 0.2 and 0.5 and selects the fury. Passing an id
// that no skill has gives the case of a missing melee.
ValueMap meleeSwap(const char* fury = "melee_fury")
{
    return skill("melee_swap_by_health",
                 {{"cooldown", Value(0.5f)},
                  {"life_limits", Value(ValueVector{Value(limit(0.5f, fury)), Value(limit(0.2f, "melee_last"))})}});
}

ValueMap findHouse()
{
    // "swap_type" is a list, so the type that comes out is drawn at random. Checks on the result
    // must accept either one, which is why they go through swappedIn().
    return skill("find_swap_tower", {{"cooldown", Value(0.5f)}, {"range", Value(200)},
                                     {"swap_type", Value(ValueVector{Value("sample_bandit"), Value("sample_thug")})}});
}

ValueMap changeHouse()
{
    // This skill sits on the house, while the walker's find_swap_tower uses its values. The three
    // positions are relative to the house: the door in at (-22, -18) is the point (278, 402) for a
    // house at (300, 420). "swap_path" is looked up by the walker's old path index, written as a
    // string, and gives the path and node where the new unit goes on. "bench_mark" is there for
    // countMarkedChildren() to recognise the effect.
    return skill("dummy", {{"id", Value("change_house")}, {"dummy", Value(true)},
                           {"door_in_position", Value(spotAt(-22, -18))}, {"in_position", Value(spotAt(0, -4))},
                           {"door_out_position", Value(spotAt(22, -18))}, {"change_delay", Value(2)},
                           {"tower_anim", Value("shake")},
                           {"fx", Value(ValueMap{{"bench_mark", Value("smoke")}, {"offset", Value(spotAt(0, 60))},
                                                 {"z", Value(2)}})},
                           {"swap_path", Value(ValueMap{{"0", Value(ValueMap{{"path", Value(0)}, {"node", Value(50)}})}})}});
}

ValueMap stretch()
{
    // "animation_start" is the transition played first and "animation" is the idle that stays
    // afterwards. The long cooldown is shortened by the tests that need no wait.
    return skill("change_idle_anim", {{"cooldown", Value(20)}, {"animation_start", Value("stretch")},
                                      {"animation", Value("idleSitting")}});
}

// Settings of a unit that is created by its key from the units file, in contrast to unit(), which
// hands its settings over directly.
ValueMap walker(int health, ValueVector skills = {})
{
    return ValueMap{{"health", Value(health)}, {"walk_type", Value(1)}, {"speed", Value(40)}, {"gold", Value(5)},
                    {"skills", Value(skills)}};
}

// The bench on which each skill is played. A test builds owners with unit(), house() or peasant(),
// brings about the situation by setting health, melee state or position, advances the level with
// stepFrames() or stepUntil(), and then reads the unit's state, the shown animation and the count
// of trace lines. stepUntil() yields the number of steps it took, or -1 if the condition did not
// come true within its limit, which is why its result is compared with -1 throughout.
class BQSkillUnitTransformationsFamilyGLTest : public bqtest::SkillBench {
protected:
    void writeLevelFiles() override
    {
        // The skills create their replacements by key, and peasant() spawns by key too, so these
        // types need entries here. The health values are part of the expectations: 25 for the frog
        // gives the 9 and 13 of the transform row, and 40 shows that the shards arrive with full
        // health.
        writeAssetPlist("units_settings.plist",
                        {{"units", Value(ValueMap{{"sample_frog", Value(walker(25))},
                                                  {"sample_golem_shards", Value(walker(40))},
                                                  {"sample_bandit", Value(walker(30))},
                                                  {"sample_thug", Value(walker(40))},
                                                  {"sample_peasant", Value(walker(30, {Value(findHouse())}))},
                                                  {"sample_lost_peasant", Value(walker(30, {Value(findHouse())}))}})}});
    }

    void SetUp() override
    {
        SkillBench::SetUp();
        // The base set-up has to come first. The names registered from here on are the ones that
        // unit() and house() list for their owners, so an animation added to a skill's settings
        // needs an entry both here and there.
        addAnimation("idle", 1);
        addAnimation("walk", 2);
        addAnimation("strike", 15);
        addAnimation("cast", 9);
        addAnimation("crumble", 9);
        addAnimation("attack", 6);
        addAnimation("grow", 6);
        addAnimation("shrink", 6);
        addAnimation("stretch", 60);
        addAnimation("idleSitting", 4);
        addAnimation("shake", 4);
    }

    // A standing unit of the army with the skills; extra settings over the plain ones.
    BQUnit* unit(const char* type, int army, const ValueVector& skills, const Vec2& at, ValueMap extra = {})
    {
        // With a health of 100, the number passed to setHealth() is also the percentage. A
        // "walk_type" of 2 keeps the unit in place, and rows whose owner has to run override it
        // with 0.
        ValueMap settings{{"type", Value(type)},   {"army_type", Value(army)}, {"health", Value(100)},
                          {"walk_type", Value(2)}, {"speed", Value(60)},       {"fade_time", Value(60)},
                          {"block_x_position", Value(10)}};
        // Merged after the defaults so that a row can replace any of them, for example "health"
        // with 50 for the berserk.
        settings = with(settings, extra);
        return placeUnit(withAnimations(withSkills(settings, skills),
                                        {"idle", "walk", "strike", "cast", "crumble", "attack", "grow", "shrink",
                                         "stretch", "idleSitting"}),
                         at);
    }

    // An enemy house at the place with the check_path entries and skills given.
    BQTower* house(const Value& checkPath, const ValueVector& skills = {Value(changeHouse())})
    {
        ValueMap settings = withAnimations(ValueMap{{"type", Value("sample_house")}, {"skills", Value(skills)}},
                                           {"idle", "shake"});
        // An empty Value leaves the key out altogether, which is a case of its own: a house
        // without "check_path" serves nobody.
        if (checkPath.getType() != Value::Type::NONE) settings["check_path"] = checkPath;
        BQTower* made = BQTowerFactory::getInstance()->create("sample_house", settings, 0, kHousePlace,
                                                              kHousePlace + Vec2(0.0f, -60.0f), 0);
        // A failed creation is returned as null and is not added to the level, so the caller can
        // assert on it.
        if (made != nullptr) entities()->addTower(made);
        return made;
    }

    // Builds a list with a single entry. The default of -1 leaves "node_limit" out, meaning no
    // limit, whereas 0 would be written as a real limit at the first node.
    static Value pathCheck(int path, int nodeLimit = -1)
    {
        ValueMap entry{{"path", Value(path)}};
        if (nodeLimit >= 0) entry["node_limit"] = Value(nodeLimit);
        return Value(ValueVector{Value(entry)});
    }

    // Spawns a walker on path 0 at the given node. Its settings, including the find_swap_tower
    // skill, come from the units file, so writeLevelFiles() must know the key.
    BQUnit* peasant(int node, const char* key = "sample_peasant")
    {
        return scene()->spawnUnitOnPath(BQPathSpawn(key, 0, 0, node).withoutSpawnSkill());
    }

    // Searches the children of the entities layer by name. Dead and removed units are filtered out
    // because they can still be found there for a while, and a test that counts replacements must
    // not count them. The pointers returned are not retained.
    static std::vector<BQUnit*> unitsNamed(const std::string& name)
    {
        std::vector<BQUnit*> found;
        for (engine::Node* child : BQUtils::getGameplayLayer("entities")->getChildren()) {
            auto* each = dynamic_cast<BQUnit*>(child);
            if (each != nullptr && each->getName() == name && !each->isRemoved() && !each->isDead()) found.push_back(each);
        }
        return found;
    }

    // Joins both possible results of the random draw, bandits first, so that a test can wait for a
    // new unit without knowing its type.
    static std::vector<BQUnit*> swappedIn()
    {
        std::vector<BQUnit*> found = unitsNamed("sample_bandit");
        const std::vector<BQUnit*> thugs = unitsNamed("sample_thug");
        found.insert(found.end(), thugs.begin(), thugs.end());
        return found;
    }

    template <typename Skill>
    static Skill* skillOf(BQGameObject* owner, const char* key)
    {
        // Gives null both when the owner has no skill with this key and when the skill is of
        // another class. The lookup is by key, unlike getSkill(), which the tests call with an id
        // such as "melee_fury".
        return dynamic_cast<Skill*>(owner->getSkillByKey(key));
    }

public:
    // --- One row per key, from the sample settings ---

    void chaseRow()
    {
        // The chaser has to be able to walk, hence "walk_type" 0. The prey is 60 points away, so
        // it has to cover a little over 45 to get closer than 15, long before its 12 seconds of
        // life are over.
        BQUnit* chaser = unit("sample_chaser", 1, {Value(chase())}, kHere, {{"walk_type", Value(0)}, {"speed", Value(70)}});
        BQUnit* prey = unit("grunt", 0, {}, kHere + Vec2(60, 0));
        auto* run = skillOf<BQSkillUnitMoveToTargetAndDeath>(chaser, "move_to_target_and_death");
        // Must come before the Retained below, which dereferences the pointer.
        ASSERT_NE(run, nullptr);
        // Held across its death: a dead unit leaves the level a second later.
        Retained hold{chaser, run};
        EXPECT_FLOAT_EQ(run->getLifeLeft(), 12.0f);
        ASSERT_NE(stepUntil([run] { return run->isChasing(); }, kStepsPerSecond), -1);
        ASSERT_NE(run->getFixedTarget(), nullptr);
        EXPECT_EQ(run->getFixedTarget()->getUnit(), prey);
        // Taken as the chase begins, so that the later comparison shows real movement and not
        // merely a starting place near the prey.
        const float startDistance = chaser->getPosition().distance(prey->getPosition());
        ASSERT_NE(stepUntil([chaser] { return chaser->isDead(); }, 3 * kStepsPerSecond), -1);
        EXPECT_LT(chaser->getPosition().distance(prey->getPosition()), 15.0f);
        EXPECT_LT(chaser->getPosition().distance(prey->getPosition()), startDistance) << "it ran at its target";
        // One "reached" and no "expired" tell the two ways to die apart, since isDead() is the
        // same for both.
        EXPECT_EQ(traceCount("move_to_target_and_death", "reached grunt"), 1);
        EXPECT_EQ(traceCount("move_to_target_and_death", "expired"), 0);
        EXPECT_FALSE(prey->isDead()) << "the chaser dies, not its target";
    }

    void strikeRow()
    {
        BQUnit* assassin = unit("sample_assassin", 1, {Value(strike())}, kHere);
        BQUnit* prey = unit("grunt", 0, {}, kHere + Vec2(80, 0));
        auto* shadow = skillOf<BQSkillUnitMoveToTargetAndInstakill>(assassin, "move_to_kill");
        ASSERT_NE(shadow, nullptr);
        Retained hold{prey};
        // The cooldown is 9 seconds, so a limit of 10 leaves a second to spare.
        ASSERT_NE(stepUntil([this] { return traceCount("move_to_kill", "start") == 1; }, 10 * kStepsPerSecond), -1);
        EXPECT_TRUE(assassin->isInactive()) << "out of play from the start";
        ASSERT_NE(stepUntil([shadow] { return shadow->hasAppeared(); }, kStepsPerSecond), -1);
        // Beside the target on the side it faces: left of an unflipped one, by the offset and its block x.
        EXPECT_EQ(assassin->getPosition(), prey->getPosition() - Vec2(20 + 10, 0));
        EXPECT_FALSE(assassin->isFlippedX());
        EXPECT_TRUE(assassin->isVisible());
        EXPECT_TRUE(prey->hasModifier("stun"));
        // Counted from the step at which it appeared: 0.4 x 60 = 24 steps, with one step of
        // tolerance for rounding.
        const int appeared = stepUntil([prey] { return prey->isDead(); }, kStepsPerSecond);
        ASSERT_NE(appeared, -1);
        EXPECT_NEAR(appeared, 24, 1) << "\"kill_time\" after it appeared";
        EXPECT_EQ(shownAnimation(assassin), "strike") << "the kill lands while the appear animation plays";
        EXPECT_TRUE(shadow->hasAppeared()) << "the return waits for the animation's end";
        // The owner's current skill becomes null when the strike is over, and only then are its
        // place, visibility and state checked.
        ASSERT_NE(stepUntil([assassin] { return assassin->getCurrentSkill() == nullptr; }, kStepsPerSecond), -1);
        EXPECT_EQ(assassin->getPosition(), kHere) << "back at its origin";
        EXPECT_TRUE(assassin->isVisible());
        EXPECT_FALSE(assassin->isInactive());
        EXPECT_EQ(traceCount("move_to_kill", "kill grunt"), 1);
    }

    void transformUnitRow()
    {
        unit("sample_alchemist", 1, {Value(transform())}, kHere);
        BQUnit* half = unit("grunt", 0, {}, kHere + Vec2(20, 0));
        BQUnit* third = unit("grunt", 0, {}, kHere + Vec2(-20, 5));
        BQUnit* whole = unit("grunt", 0, {}, kHere + Vec2(0, -10));
        BQUnit* far = unit("grunt", 0, {}, kHere + Vec2(200, 0));
        // Two of these units are replaced and leave the level, yet they are still asked
        // isRemoved() afterwards, so a reference to each is needed until the end.
        for (BQUnit* each : {half, third, whole, far}) each->retain();
        half->setHealth(50);
        third->setHealth(33);
        // Remembered before the cast, because the frog must later be found at exactly this place.
        const Vec2 halfAt = half->getPosition();
        ASSERT_NE(stepUntil([this] { return traceCount("transform_unit", "finish") == 1; }, 6 * kStepsPerSecond), -1);
        const std::vector<BQUnit*> frogs = unitsNamed("sample_frog");
        ASSERT_EQ(frogs.size(), 2u) << "\"max_units\" a cast";
        EXPECT_TRUE(half->isRemoved() && third->isRemoved()) << "the first two found are replaced";
        EXPECT_FALSE(whole->isRemoved());
        EXPECT_FALSE(far->isRemoved());
        std::vector<int> healths{frogs[0]->getHealth(), frogs[1]->getHealth()};
        // The order in which the two frogs are found says nothing about which grunt each replaced,
        // so the values are sorted before they are compared.
        std::sort(healths.begin(), healths.end());
        // ceil(0.33 x 25) = 9 and ceil(0.5 x 25) = 13: the share of health, rounded up.
        EXPECT_EQ(healths, (std::vector<int>{9, 13}));
        for (BQUnit* frog : frogs) {
            EXPECT_EQ(frog->getMaxHealth(), 25);
            EXPECT_EQ(frog->getArmyType(), 0);
            // The frog with 13 health is the one that replaced the grunt with 50 of 100, so its
            // health serves to identify it.
            if (frog->getHealth() == 13) {
                EXPECT_EQ(frog->getPosition(), halfAt) << "in the replaced unit's place";
            }
        }
        for (BQUnit* each : {half, third, whole, far}) each->release();
    }

    // The rows are called through pointers to methods without arguments, so this wraps the
    // unflipped case. The flipped one has a test of its own.
    void swapByHealthRow() { swapByHealthCase(false); }

    void transformOnMeleeRow()
    {
        // The health of 50 makes factor 2 visible in both numbers, since current and maximum
        // health differ from the start.
        BQUnit* owner = unit("sample_berserk", 0, transformSkills(berserk()), kHere,
                             {{"health", Value(50)}, {"block_type", Value(3)}});
        auto* grow = skillOf<BQSkillUnitTransformOnMelee>(owner, "transform_on_melee");
        ASSERT_NE(grow, nullptr);
        owner->setHealth(30);
        stepFrames(5);
        EXPECT_FALSE(grow->isTransformed());
        EXPECT_EQ(grow->getPhase(), 0);
        EXPECT_EQ(traceCount("transform_out", "start"), 0) << "no turn back for a unit that never transformed";
        // 30/50 -> 60/100 with the armour while it fights.
        owner->setInMelee(true);
        // A single step is enough, because the skill notices the melee state at its next update.
        stepFrames(1);
        EXPECT_TRUE(grow->isTransformed());
        EXPECT_EQ(owner->getHealth(), 60);
        EXPECT_EQ(owner->getMaxHealth(), 100);
        EXPECT_EQ(owner->getArmor(), 20);
        EXPECT_EQ(traceCount("transform_in", "start"), 1);
        // The transformation's own animation plays out while the fight goes on.
        stepFrames(15);
        EXPECT_EQ(owner->getMaxHealth(), 100) << "transformed once";
        // The fight is over: 0.2 s later 60/100 -> 30/50 and the armour is gone.
        owner->setInMelee(false);
        // Phase 1 is the wait between the end of the fight and the turn back. The unit is still in
        // its transformed state during it.
        stepFrames(2);
        EXPECT_EQ(grow->getPhase(), 1);
        EXPECT_TRUE(grow->isTransformed());
        // A wait of 0.2 seconds is 12 steps. The cast to int may cut off a fraction, and the extra
        // step makes sure the wait is over.
        stepFrames(static_cast<int>(BQSkillUnitTransformOnMelee::kRevertSeconds * kStepsPerSecond) + 1);
        EXPECT_FALSE(grow->isTransformed());
        EXPECT_EQ(owner->getHealth(), 30);
        EXPECT_EQ(owner->getMaxHealth(), 50);
        EXPECT_EQ(owner->getArmor(), 0);
        EXPECT_EQ(traceCount("transform_out", "start"), 1);
    }

    void meleeSwapRow()
    {
        // The duelist has 100 health, so the values in the table below are percentages.
        BQUnit* duelist = duelistWith(meleeSwap());
        auto* swap = skillOf<BQSkillUnitPassiveMeleeSkillSwapByHealth>(duelist, "melee_swap_by_health");
        ASSERT_NE(swap, nullptr);
        ASSERT_EQ(swap->getLifeLimits().size(), 3u) << "the normal melee at 1.0 is appended";
        // Longer than the cooldown of 0.5 seconds, so that the skill is ready before the first
        // change of health.
        stepFrames(kStepsPerSecond);
        // 60 % keeps the normal melee; 40 % the fury; 10 % the last stand; healed to 45 % the fury again.
        const struct {
            // The order of the rows matters: the first three go down through the bands, and the
            // last goes up again, which shows that the swap works in both directions.
            int health;
            const char* active;
        } steps[] = {{60, "melee_normal"}, {40, "melee_fury"}, {10, "melee_last"}, {45, "melee_fury"}};
        for (const auto& step : steps) {
            SCOPED_TRACE(step.health);
            duelist->setHealth(step.health);
            stepFrames(2);
            EXPECT_EQ(swap->getCurrentMeleeId(), step.active);
            // Comparing the whole list also proves that the melee used before has been switched
            // off, not just that the new one is on.
            EXPECT_EQ(activeMelees(duelist), std::vector<std::string>{step.active});
            EXPECT_EQ(duelist->getMainSkill(), duelist->getSkill(step.active)) << "the main skill follows";
        }
        EXPECT_EQ(traceCount("melee_swap_by_health", "start"), 0) << "never starts";
    }

    void findSwapTowerRow()
    {
        // The house is made before the walker, because find_swap_tower is a dummy while there is
        // no house for it. The limit of node 60 lies beyond the walker's start at node 20.
        BQTower* home = house(pathCheck(0, 60));
        ASSERT_NE(home, nullptr);
        BQUnit* walker = peasant(20);
        ASSERT_NE(walker, nullptr);
        auto* swap = skillOf<BQSkillUnitFindSwapTower>(walker, "find_swap_tower");
        ASSERT_NE(swap, nullptr);
        EXPECT_FALSE(swap->isDummy());
        // The walker is removed once the new unit comes out, and it is still asked isRemoved()
        // after that.
        walker->retain();
        ASSERT_NE(stepUntil([swap] { return swap->getState() == BQSkillUnitFindSwapTower::kToDoor; }, 2 * kStepsPerSecond), -1);
        // "has_unit" in the settings of the house is its reservation. It is set as soon as the
        // walker sets off for the door, so that no second walker chooses the same house, and it
        // has to be cleared again however the swap ends.
        EXPECT_TRUE(BQUtils::getValue(home->getSettings(), "has_unit").asBool());
        EXPECT_TRUE(walker->isModifierImmune());
        EXPECT_EQ(swap->getDoorInPoint(), kHousePlace + Vec2(-22, -18));
        ASSERT_NE(stepUntil([swap] { return swap->getState() == BQSkillUnitFindSwapTower::kInside; }, 5 * kStepsPerSecond), -1);
        // Movement goes in steps, so the walker may stop slightly short of the point. Two points
        // of tolerance allow for that.
        EXPECT_LE(walker->getPosition().distance(kHousePlace + Vec2(0, -4)), 2.0f);
        EXPECT_FALSE(walker->isEnabled()) << "out of play inside";
        EXPECT_EQ(countMarkedChildren(home, "smoke"), 1u) << "the house's \"fx\" while the walker is inside";
        stepFrames(2);
        EXPECT_EQ(shownAnimation(home), "shake");
        // The wait begins two steps after the walker went in, because of the stepFrames(2) above.
        // Of the 120 steps of "change_delay" about 118 are left, which the tolerance of 3 covers.
        const int waited = stepUntil([] { return !swappedIn().empty(); }, 3 * kStepsPerSecond);
        ASSERT_NE(waited, -1);
        EXPECT_NEAR(waited, 2 * kStepsPerSecond, 3) << "\"change_delay\"";
        BQUnit* out = swappedIn().front();
        EXPECT_LE(out->getPosition().distance(kHousePlace + Vec2(22, -18)), 2.0f) << "out of the other door";
        EXPECT_EQ(out->getPathIndex(), 0);
        // The node comes from the house's "swap_path" and not from the walker, which set out from
        // node 20 and would be nowhere near 50.
        EXPECT_EQ(out->getNodeIndex(), 50) << "\"swap_path\" of the old path";
        // The setting gives no sub-path, so any index from 0 to 2 is accepted.
        EXPECT_GE(out->getSubPathIndex(), 0);
        EXPECT_LE(out->getSubPathIndex(), 2);
        EXPECT_TRUE(out->isEnabled());
        EXPECT_TRUE(walker->isRemoved());
        EXPECT_FALSE(BQUtils::getValue(home->getSettings(), "has_unit").asBool());
        EXPECT_EQ(shownAnimation(home), "idle") << "the house idles again";
        walker->release();
    }

    void changeIdleRow()
    {
        BQUnit* sitter = unit("sample_sitter", 1, {Value(stretch())}, kHere);
        // The cooldown of the sample settings is 20 seconds, hence a limit of 21.
        ASSERT_NE(stepUntil([this] { return traceCount("change_idle_anim", "start") == 1; }, 21 * kStepsPerSecond), -1);
        stepFrames(1);
        EXPECT_EQ(shownAnimation(sitter), "stretch");
        // The 1 s transition is cut at 0.5 s.
        stepFrames(kStepsPerSecond / 2 - 3);
        EXPECT_EQ(shownAnimation(sitter), "stretch");
        stepFrames(3);
        EXPECT_EQ(shownAnimation(sitter), "idleSitting");
        EXPECT_EQ(sitter->getIdleAnimation(), "idleSitting");
        EXPECT_EQ(sitter->getCurrentSkill(), nullptr);
        EXPECT_EQ(traceCount("change_idle_anim", "finish"), 1);
        // Any later return to idle sits.
        sitter->playIdleAnimation();
        stepFrames(1);
        EXPECT_EQ(shownAnimation(sitter), "idleSitting");
    }

    // --- Helpers of the rows ---

    static ValueVector transformSkills(const ValueMap& transformation)
    {
        return {Value(transformation),
                Value(skill("simple_animation", {{"id", Value("transform_in")}, {"type", Value(2)}, {"animation", Value("grow")}})),
                Value(skill("simple_animation", {{"id", Value("transform_out")}, {"type", Value(2)}, {"animation", Value("shrink")}}))};
    }

    // Starts with the normal melee as the main and sole active one. The other two are dummies
    // until the swap skill passed in selects them.
    BQUnit* duelistWith(const ValueMap& swap)
    {
        return unit("sample_duelist", 0,
                    {Value(melee("melee_normal", false, true)), Value(melee("melee_fury", true)),
                     Value(melee("melee_last", true)), Value(swap)},
                    kHere);
    }

    // Lists the ids of the melees that are switched on, in the order of the owner's skills. The
    // class check leaves out the swap skill itself, which is not a dummy but no melee either.
    static std::vector<std::string> activeMelees(BQUnit* owner)
    {
        std::vector<std::string> active;
        for (BQSkill* each : owner->getSkills()) {
            if (dynamic_cast<BQSkillUnitAnimationMelee*>(each) != nullptr && !each->isDummy()) active.push_back(each->getId());
        }
        return active;
    }

    // An effect has no name to search by, so it is recognised by the "bench_mark" in its own
    // settings. Children that are not game objects are passed over.
    static std::size_t countMarkedChildren(engine::Node* parent, const std::string& mark)
    {
        std::size_t count = 0;
        for (engine::Node* child : parent->getChildren()) {
            auto* object = dynamic_cast<BQGameObject*>(child);
            if (object != nullptr && BQUtils::getValue(object->getSettings(), "bench_mark").asString() == mark) ++count;
        }
        return count;
    }

    // Plays the whole swap for either direction: above the limit, at the limit, immortal while it
    // crumbles, then replaced. The flag decides the sign of the x offset and the direction that
    // the shards must face.
    void swapByHealthCase(bool flipped)
    {
        ValueMap settings = breakApart();
        settings["offset"] = Value(spotAt(10, 4));
        // The life bar is given explicitly because its fading is checked further down.
        BQUnit* golem = unit("sample_golem", 0, {Value(settings)}, kHere,
                             {{"life_bar", Value(ValueMap{{"x", Value(0)}, {"y", Value(30)}, {"size", Value(1)}})}});
        golem->flipX(flipped);
        // The golem is removed by its own skill, and isRemoved() is read after that.
        golem->retain();
        golem->setHealth(31);
        // A second is twice the cooldown, so it is the limit that holds the skill back here and
        // not a cooldown still running.
        stepFrames(kStepsPerSecond);
        EXPECT_EQ(traceCount("swap_unit_by_health", "start"), 0) << "31 % is above the limit";
        golem->setHealth(30);
        // The cooldown has already run down, so the start is expected within two steps of the drop
        // to 30.
        ASSERT_NE(stepUntil([this] { return traceCount("swap_unit_by_health", "start") == 1; }, 2), -1);
        EXPECT_TRUE(golem->isImmortal());
        ASSERT_NE(golem->getLifeBar(), nullptr);
        stepFrames(3);
        EXPECT_LT(golem->getLifeBar()->getOpacity(), 255) << "the bar fades out";
        // It cannot die between the trigger and its replacement.
        golem->receiveDamage(1000, 3, 0, BQUnit::DamageCallback());
        golem->kill(true, true, BQUnit::DamageCallback());
        EXPECT_FALSE(golem->isDead());
        const Vec2 at = golem->getPosition();
        ASSERT_NE(stepUntil([] { return !unitsNamed("sample_golem_shards").empty(); }, kStepsPerSecond), -1);
        const std::vector<BQUnit*> shards = unitsNamed("sample_golem_shards");
        ASSERT_EQ(shards.size(), 1u);
        // For a golem at (300, 300) the shards stand at (310, 304), or at (290, 304) when it is
        // flipped. Only x is mirrored.
        EXPECT_EQ(shards[0]->getPosition(), at + Vec2(flipped ? -10.0f : 10.0f, 4.0f)) << "the offset, mirrored";
        EXPECT_EQ(shards[0]->isFlippedX(), flipped);
        // Unlike the transformation into a frog, this swap does not carry over the share of
        // health: 30 % of 40 would be 12.
        EXPECT_EQ(shards[0]->getHealth(), 40) << "a fresh unit";
        EXPECT_TRUE(golem->isRemoved());
        golem->release();
    }
};

using Transformations = BQSkillUnitTransformationsFamilyGLTest;
using State = BQSkillUnitFindSwapTower;

// --- Chase to death ---

TEST_F(Transformations, ChaserWhoseTimeRunsOutMidChaseDiesWhereItStands)
{
    // The chaser is slow and its life short: it has over 55 points to run at a speed of 20 in half
    // a second, so its time is up long before it arrives.
    BQUnit* chaser = unit("sample_chaser", 1, {Value(with(chase(), {{"duration", Value(0.5f)}}))}, kHere,
                          {{"walk_type", Value(0)}, {"speed", Value(20)}});
    unit("grunt", 0, {}, kHere + Vec2(70, 0));
    auto* run = skillOf<BQSkillUnitMoveToTargetAndDeath>(chaser, "move_to_target_and_death");
    Retained hold{chaser, run};
    ASSERT_NE(stepUntil([run] { return run->isChasing(); }, kStepsPerSecond), -1);
    ASSERT_NE(stepUntil([chaser] { return chaser->isDead(); }, kStepsPerSecond), -1);
    // The chase flag is not reset by the death, which tells this case from a chaser that expired
    // without having found anyone.
    EXPECT_TRUE(run->isChasing()) << "still chasing when its time ran out";
    EXPECT_EQ(traceCount("move_to_target_and_death", "expired"), 1);
    EXPECT_EQ(traceCount("move_to_target_and_death", "reached grunt"), 0);
    const Vec2 fell = chaser->getPosition();
    EXPECT_GT(fell.x, kHere.x) << "it had run some way";
    // A further second shows that the corpse does not move on and that the expiry is not reported
    // again at each update.
    stepFrames(kStepsPerSecond);
    EXPECT_EQ(chaser->getPosition(), fell);
    EXPECT_EQ(traceCount("move_to_target_and_death", "expired"), 1) << "killed once";
}

// The search is called directly and the cooldown of 60 seconds keeps the skill from starting by
// itself. With "max_targets" at 3 both candidates are in the list, and on a tie the front one must
// be kept, so the comparison of distances has to be strict.
TEST_F(Transformations, ChaserTakesTheFirstFoundOfTwoAtEqualDistance)
{
    BQUnit* chaser = unit("sample_chaser", 1, {Value(with(chase(), {{"max_targets", Value(3)}, {"cooldown", Value(60)}}))},
                          kHere, {{"walk_type", Value(0)}});
    unit("grunt", 0, {}, kHere + Vec2(50, 0));
    unit("grunt", 0, {}, kHere + Vec2(-50, 0));
    auto* run = skillOf<BQSkillUnitMoveToTargetAndDeath>(chaser, "move_to_target_and_death");
    ASSERT_TRUE(run->searchTarget());
    ASSERT_EQ(run->getTargets().size(), 2u);
    EXPECT_NE(run->getTargets().front()->getUnit(), run->getTargets().back()->getUnit());
    EXPECT_EQ(run->getFixedTarget()->getUnit(), run->getTargets().front()->getUnit());
    // A nearer one wins over the first found.
    BQUnit* nearer = unit("grunt", 0, {}, kHere + Vec2(0, 20));
    ASSERT_TRUE(run->searchTarget());
    EXPECT_EQ(run->getFixedTarget()->getUnit(), nearer);
}

TEST_F(Transformations, ChaserWithNobodyInRangeTurnsAboutOnlyWhenItsTimerIsDrawnAgain)
{
    // The life of 60 seconds is longer than the 20 seconds observed, so that the chaser cannot
    // expire during the test. The grunt at 400 points is out of its range of 150.
    BQUnit* chaser = unit("sample_chaser", 1, {Value(with(chase(), {{"duration", Value(60)}}))}, kHere,
                          {{"walk_type", Value(0)}});
    unit("grunt", 0, {}, kHere + Vec2(400, 0));
    auto* run = skillOf<BQSkillUnitMoveToTargetAndDeath>(chaser, "move_to_target_and_death");
    int draws = 0;
    float before = run->getTurnTimer();
    bool flipped = chaser->isFlippedX();
    for (int frame = 0; frame < 20 * kStepsPerSecond; ++frame) {
        stepFrames(1);
        const float now = run->getTurnTimer();
        // The timer counts down, so a value higher than in the step before means that it ran out
        // and was drawn again. In the other steps the chaser must face as it did before.
        if (now > before) {
            ++draws;
            EXPECT_GE(now, 5.0f);
            EXPECT_LT(now, 8.0f);
        } else {
            EXPECT_EQ(chaser->isFlippedX(), flipped) << "a turn only when the timer runs out, frame " << frame;
        }
        flipped = chaser->isFlippedX();
        before = now;
    }
    // With draws between 5 and 8 seconds, 20 seconds hold at least 20 / 8 = 2.5 and at most 20 / 5
    // = 4 of them, hence 2 to 4.
    EXPECT_GE(draws, 2);
    EXPECT_LE(draws, 4);
    EXPECT_FALSE(run->isChasing());
    EXPECT_FALSE(chaser->isDead());
}

// --- Strike from the shadows ---

TEST_F(Transformations, StrikeOnAFlippedTargetStandsOnItsRight)
{
    BQUnit* assassin = unit("sample_assassin", 1, {Value(with(strike(), {{"cooldown", Value(0.1f)}}))}, kHere);
    BQUnit* prey = unit("grunt", 0, {}, kHere + Vec2(80, 0));
    prey->flipX(true);
    auto* shadow = skillOf<BQSkillUnitMoveToTargetAndInstakill>(assassin, "move_to_kill");
    ASSERT_NE(stepUntil([shadow] { return shadow->hasAppeared(); }, kStepsPerSecond), -1);
    // The mirror image of the unflipped case: 30 points to the right instead of to the left, and
    // the assassin is flipped as well.
    EXPECT_EQ(assassin->getPosition(), prey->getPosition() + Vec2(20 + 10, 0));
    EXPECT_TRUE(assassin->isFlippedX());
}

TEST_F(Transformations, StrikeWhoseTargetDiedWhileHiddenComesBackAtOnce)
{
    // "delay_to_appear" stretches the hidden phase to half a second, or 30 steps. The prey is
    // killed after about 5 of them, well before the appearance.
    BQUnit* assassin = unit("sample_assassin", 1,
                            {Value(with(strike(), {{"cooldown", Value(0.1f)}, {"delay_to_appear", Value(0.5f)}}))}, kHere);
    BQUnit* prey = unit("grunt", 0, {}, kHere + Vec2(80, 0));
    Retained hold{prey};
    auto* shadow = skillOf<BQSkillUnitMoveToTargetAndInstakill>(assassin, "move_to_kill");
    ASSERT_NE(stepUntil([this] { return traceCount("move_to_kill", "start") == 1; }, kStepsPerSecond), -1);
    stepFrames(5);
    EXPECT_FALSE(assassin->isVisible()) << "hidden until it appears";
    prey->kill(false, false, BQUnit::DamageCallback());
    // With its target gone the skill must end by itself. If it kept waiting, the assassin would
    // stay invisible and out of play.
    ASSERT_NE(stepUntil([assassin] { return assassin->getCurrentSkill() == nullptr; }, kStepsPerSecond), -1);
    EXPECT_FALSE(shadow->hasAppeared());
    EXPECT_EQ(traceCount("move_to_kill", "appear grunt"), 0);
    EXPECT_EQ(assassin->getPosition(), kHere);
    EXPECT_TRUE(assassin->isVisible());
    EXPECT_FALSE(assassin->isInactive());
}

// Cancelling must undo everything the start did: the move to the target, the invisibility and the
// inactive state. The checks follow without a step in between, so this happens inside cancel()
// itself.
TEST_F(Transformations, StrikeCancelledWhileAwayIsBackInPlayAtItsOrigin)
{
    BQUnit* assassin = unit("sample_assassin", 1, {Value(with(strike(), {{"cooldown", Value(0.1f)}}))}, kHere);
    unit("grunt", 0, {}, kHere + Vec2(80, 0));
    auto* shadow = skillOf<BQSkillUnitMoveToTargetAndInstakill>(assassin, "move_to_kill");
    ASSERT_NE(stepUntil([shadow] { return shadow->hasAppeared(); }, kStepsPerSecond), -1);
    ASSERT_TRUE(shadow->cancel(true));
    EXPECT_EQ(assassin->getPosition(), kHere);
    EXPECT_TRUE(assassin->isVisible());
    EXPECT_FALSE(assassin->isInactive());
    EXPECT_FALSE(shadow->hasAppeared());
}

// --- Transform unit ---

TEST_F(Transformations, TransformNeedsItsMinimumAndSkipsSharesOfNoMaximum)
{
    unit("sample_alchemist", 1, {Value(with(transform(), {{"min_units", Value(3)}}))}, kHere);
    unit("grunt", 0, {}, kHere + Vec2(20, 0));
    unit("grunt", 0, {}, kHere + Vec2(-20, 0));
    // Six seconds are more than the cooldown of 4, so the missing third grunt is the reason that
    // nothing starts.
    stepFrames(6 * kStepsPerSecond);
    EXPECT_EQ(traceCount("transform_unit", "start"), 0) << "two of three";
    // A third without a maximum health: the cast comes, and its frog keeps its own full health.
    BQUnit* deathless = placeUnit(ValueMap{{"type", Value("grunt")}, {"army_type", Value(0)}, {"walk_type", Value(2)}},
                                  kHere + Vec2(0, 10));
    ASSERT_EQ(deathless->getMaxHealth(), 0);
    ASSERT_NE(stepUntil([this] { return traceCount("transform_unit", "finish") == 1; }, 6 * kStepsPerSecond), -1);
    const std::vector<BQUnit*> frogs = unitsNamed("sample_frog");
    ASSERT_EQ(frogs.size(), 2u);
    // It is not fixed which two of the three are replaced, so the check is one that holds for any
    // pair.
    for (BQUnit* frog : frogs) EXPECT_GT(frog->getHealth(), 0);
}

// --- Swap by health ---

TEST_F(Transformations, SwapByHealthMirrorsItsOffsetWithTheReplacement)
{
    swapByHealthCase(true);
}

TEST_F(Transformations, SwapByHealthWithoutAMaximumNeverCasts)
{
    // Built without "health", so the maximum is 0 and a share of it has no meaning. Such a unit
    // must not be taken for one at 0 %, which would be under the limit.
    BQUnit* golem = placeUnit(withSkills(ValueMap{{"type", Value("sample_golem")}, {"army_type", Value(0)},
                                                  {"walk_type", Value(2)}},
                                         {Value(breakApart())}),
                              kHere);
    // Four times the cooldown, which gives the skill several chances to start wrongly.
    stepFrames(2 * kStepsPerSecond);
    EXPECT_EQ(traceCount("swap_unit_by_health", "start"), 0);
    EXPECT_EQ(golem->getMaxHealth(), 0);
    EXPECT_FALSE(golem->isRemoved());
    EXPECT_TRUE(unitsNamed("sample_golem_shards").empty());
}

// --- Transform on melee ---

TEST_F(Transformations, TransformedUnitHurtInTheFightTurnsBackToItsShareRoundedUp)
{
    BQUnit* owner = unit("sample_berserk", 0, transformSkills(berserk()), kHere, {{"health", Value(50)}, {"block_type", Value(3)}});
    owner->setHealth(30);
    owner->setInMelee(true);
    stepFrames(1);
    ASSERT_EQ(owner->getHealth(), 60);
    // It is hurt while doubled, to 25 of 100. Halving gives 12.5, and rounding up makes it 13, so
    // that turning back cannot bring a living unit down to 0.
    owner->setHealth(25);
    owner->setInMelee(false);
    stepFrames(kStepsPerSecond / 2);
    EXPECT_EQ(owner->getHealth(), 13) << "ceil(25 / 2)";
    EXPECT_EQ(owner->getMaxHealth(), 50);
}

// The wait before turning back lasts 12 steps, and the fight resumes after 3. The wait must be
// dropped and not just paused, or the unit would turn back in the middle of the new fight.
TEST_F(Transformations, AFightWithinTheWaitKeepsItTransformed)
{
    BQUnit* owner = unit("sample_berserk", 0, transformSkills(berserk()), kHere, {{"health", Value(50)}, {"block_type", Value(3)}});
    auto* grow = skillOf<BQSkillUnitTransformOnMelee>(owner, "transform_on_melee");
    owner->setInMelee(true);
    stepFrames(15);
    owner->setInMelee(false);
    stepFrames(3);
    ASSERT_EQ(grow->getPhase(), 1);
    owner->setInMelee(true);
    // Far longer than the wait, so a countdown that was still running would have ended by now.
    stepFrames(kStepsPerSecond);
    EXPECT_TRUE(grow->isTransformed());
    EXPECT_EQ(grow->getPhase(), 0);
    EXPECT_EQ(owner->getMaxHealth(), 100) << "still doubled";
    EXPECT_EQ(traceCount("transform_out", "start"), 0);
}

// A factor of 0 would leave the unit without health, and the way back would divide by it. Both
// values are therefore read as 1: the health stays at 30/50, while the armour still comes and
// goes.
TEST_F(Transformations, LifeFactorOfZeroOrBelowCountsAsOne)
{
    for (float factor : {0.0f, -2.0f}) {
        SCOPED_TRACE(factor);
        clearTrace();
        BQUnit* owner = unit("sample_berserk", 0, transformSkills(berserk(factor)), kHere,
                             {{"health", Value(50)}, {"block_type", Value(3)}});
        auto* grow = skillOf<BQSkillUnitTransformOnMelee>(owner, "transform_on_melee");
        EXPECT_FLOAT_EQ(grow->getLifeFactor(), 1.0f);
        owner->setHealth(30);
        owner->setInMelee(true);
        stepFrames(1);
        EXPECT_EQ(owner->getHealth(), 30);
        EXPECT_EQ(owner->getArmor(), 20);
        owner->setInMelee(false);
        stepFrames(kStepsPerSecond / 2);
        EXPECT_EQ(owner->getHealth(), 30);
        EXPECT_EQ(owner->getMaxHealth(), 50);
        EXPECT_EQ(owner->getArmor(), 0);
        // Takes the unit out of the level before the next factor places another one on the same
        // spot.
        owner->removeUnit(false);
    }
}

TEST_F(Transformations, CancelTurnsATransformedUnitBackWithoutTheOutSkill)
{
    BQUnit* owner = unit("sample_berserk", 0, transformSkills(berserk()), kHere, {{"health", Value(50)}, {"block_type", Value(3)}});
    auto* grow = skillOf<BQSkillUnitTransformOnMelee>(owner, "transform_on_melee");
    owner->setInMelee(true);
    stepFrames(kStepsPerSecond / 2);
    ASSERT_TRUE(grow->isTransformed());
    BQSkill* other = owner->getSkill("transform_in");
    // Makes a different skill the current one by hand, to show that cancel() clears the current
    // skill only if it is its own.
    owner->setCurrentSkill(other);
    ASSERT_TRUE(grow->cancel(false));
    EXPECT_EQ(owner->getCurrentSkill(), other) << "another skill's turn is left alone";
    EXPECT_FALSE(grow->isTransformed());
    EXPECT_EQ(owner->getMaxHealth(), 50);
    EXPECT_EQ(owner->getArmor(), 0);
    EXPECT_EQ(traceCount("transform_out", "start"), 0);
    // Takes back the current skill that was set by hand above.
    owner->setCurrentSkill(nullptr);
}

// --- Melee swap by health ---

TEST_F(Transformations, MeleeSwapMovesTheCurrentSkillAlong)
{
    // The current skill is set by hand and the update is called directly, so no step runs in
    // between that could change it. A unit that is in the middle of its normal melee must go over
    // to the fury, because the old one becomes a dummy.
    BQUnit* duelist = duelistWith(meleeSwap());
    auto* swap = skillOf<BQSkillUnitPassiveMeleeSkillSwapByHealth>(duelist, "melee_swap_by_health");
    duelist->setCurrentSkill(duelist->getSkill("melee_normal"));
    duelist->setHealth(40);
    swap->updateMeleeSkill();
    EXPECT_EQ(duelist->getCurrentSkill(), duelist->getSkill("melee_fury"));
    EXPECT_TRUE(duelist->getSkill("melee_normal")->isDummy());
    duelist->setCurrentSkill(nullptr);
}

TEST_F(Transformations, MeleeSwapToAMissingSkillChangesNothingAndSkipsNoMaximum)
{
    // The middle band names a melee that does not exist. Switching the old one off first and then
    // failing to find the new one would leave the duelist without any, so at 40 % the normal melee
    // must stay active.
    BQUnit* duelist = duelistWith(meleeSwap("melee_missing"));
    auto* swap = skillOf<BQSkillUnitPassiveMeleeSkillSwapByHealth>(duelist, "melee_swap_by_health");
    duelist->setHealth(40);
    swap->updateMeleeSkill();
    EXPECT_EQ(swap->getCurrentMeleeId(), "melee_normal") << "tried again at the next check";
    EXPECT_EQ(activeMelees(duelist), std::vector<std::string>{"melee_normal"});
    duelist->setHealth(10);
    swap->updateMeleeSkill();
    EXPECT_EQ(swap->getCurrentMeleeId(), "melee_last") << "a band whose skills exist still changes";

    // Placed without health, so its maximum is 0. No share can be formed, and the melee it began
    // with must remain current.
    BQUnit* empty = placeUnit(withSkills(ValueMap{{"type", Value("sample_duelist")}, {"army_type", Value(0)}},
                                         {Value(melee("melee_normal", false)), Value(melee("melee_fury", true)),
                                          Value(meleeSwap())}),
                              kHere + Vec2(50, 0));
    ASSERT_EQ(empty->getMaxHealth(), 0);
    auto* none = skillOf<BQSkillUnitPassiveMeleeSkillSwapByHealth>(empty, "melee_swap_by_health");
    none->updateMeleeSkill();
    EXPECT_EQ(none->getCurrentMeleeId(), "melee_normal");
}

// --- Swap into a house ---

TEST_F(Transformations, AHouseWithAUnitOnItsWayIsNeverChosenByAnother)
{
    BQTower* home = house(pathCheck(0, 60));
    BQUnit* first = peasant(20);
    // Once the first walker has left the idle state the house is reserved, and only then is the
    // second one spawned.
    ASSERT_NE(stepUntil([first] { return skillOf<State>(first, "find_swap_tower")->getState() != State::kIdle; },
                        2 * kStepsPerSecond), -1);
    BQUnit* second = peasant(22);
    auto* other = skillOf<State>(second, "find_swap_tower");
    EXPECT_FALSE(other->isValidTargetObject(home));
    stepFrames(kStepsPerSecond);
    EXPECT_EQ(other->getState(), State::kIdle);
    // The trace is shared by both walkers, so a count of 1 means that the start belongs to the
    // first.
    EXPECT_EQ(traceCount("find_swap_tower", "start"), 1);
}

TEST_F(Transformations, NodeLimitAndPathDecideWhichWalkersAHouseServes)
{
    BQUnit* walker = peasant(20);
    auto* swap = skillOf<State>(walker, "find_swap_tower");
    // The limit itself is included: node 40 is served with a limit of 40, and node 41 is not.
    // Without a limit even node 90 is served. The last two rows are a house for another path and
    // one without any "check_path".
    const struct {
        Value check;
        int node;
        bool served;
    } cases[] = {{pathCheck(0, 40), 0, true},   {pathCheck(0, 40), 40, true}, {pathCheck(0, 40), 41, false},
                 {pathCheck(0), 90, true},       {pathCheck(1), 20, false},     {Value(), 20, false}};
    for (const auto& each : cases) {
        SCOPED_TRACE(each.node);
        BQTower* home = house(each.check);
        walker->setNodeIndex(each.node);
        EXPECT_EQ(swap->isValidTargetObject(home), each.served);
        // Each row gets a house of its own, so the one before has to go first.
        entities()->removeTower(home);
    }
    // Out of "range" it is served by no house.
    BQTower* home = house(pathCheck(0));
    walker->setPosition(kHousePlace + Vec2(150, 0));
    EXPECT_FALSE(swap->isValidTargetObject(home));
}

TEST_F(Transformations, AWalkerKilledOnItsWayFreesTheHouse)
{
    BQTower* home = house(pathCheck(0, 60));
    BQUnit* walker = peasant(20);
    auto* swap = skillOf<State>(walker, "find_swap_tower");
    // The skill is retained as well as its owner, since the lambda below reads it and the walker
    // is about to die.
    Retained hold{walker, swap};
    ASSERT_NE(stepUntil([swap] { return swap->getState() == State::kToDoor; }, 2 * kStepsPerSecond), -1);
    ASSERT_TRUE(BQUtils::getValue(home->getSettings(), "has_unit").asBool());
    walker->kill(false, false, BQUnit::DamageCallback());
    // Checked with no step after the kill: the death itself gives the reservation back. Otherwise
    // the house would stay taken for good by a walker that cannot arrive.
    EXPECT_FALSE(BQUtils::getValue(home->getSettings(), "has_unit").asBool());
    BQUnit* next = peasant(18);
    ASSERT_NE(stepUntil([next] { return skillOf<State>(next, "find_swap_tower")->getState() != State::kIdle; },
                        2 * kStepsPerSecond), -1)
        << "the house takes the next walker";
}

TEST_F(Transformations, AHouseThatLeavesTheLevelEndsTheSwapAtAnyStep)
{
    // The two states differ in what has to be undone. On the way to the door the walker is immune
    // to modifiers, and inside it is out of play too, so both are checked after the house has
    // gone.
    for (int state : {State::kToDoor, State::kInside}) {
        SCOPED_TRACE(state);
        BQTower* home = house(pathCheck(0, 60));
        BQUnit* walker = peasant(20);
        walker->retain();
        auto* swap = skillOf<State>(walker, "find_swap_tower");
        ASSERT_NE(stepUntil([swap, state] { return swap->getState() == state; }, 6 * kStepsPerSecond), -1);
        EXPECT_EQ(swap->getTower(), home);
        entities()->removeTower(home);
        // One step is enough for the skill to notice that its house has left and to let go of it.
        stepFrames(1);
        EXPECT_EQ(swap->getState(), State::kIdle);
        EXPECT_EQ(swap->getTower(), nullptr);
        EXPECT_TRUE(walker->isEnabled()) << "back in play";
        EXPECT_FALSE(walker->isModifierImmune());
        EXPECT_EQ(walker->getCurrentSkill(), nullptr);
        // Longer than the "change_delay" of 2 seconds, so a swap that was still pending would have
        // shown itself.
        stepFrames(3 * kStepsPerSecond);
        EXPECT_TRUE(swappedIn().empty()) << "no swap without its house";
        EXPECT_FALSE(walker->isRemoved());
        EXPECT_GT(walker->getNodeIndex(), 20) << "it walks on";
        // Clears the walker away so that it cannot claim the house of the next pass.
        walker->removeUnit(false);
        walker->release();
    }
}

TEST_F(Transformations, AHouseWithoutItsDoorsLetsTheWalkerWalkOn)
{
    // The empty list leaves out the change_house skill and with it the door positions. The path
    // check alone would let this walker in, so the missing doors are what turns it away.
    house(pathCheck(0, 60), {});
    BQUnit* walker = peasant(20);
    auto* swap = skillOf<State>(walker, "find_swap_tower");
    EXPECT_FALSE(swap->isDummy()) << "a house of its army is there";
    stepFrames(2 * kStepsPerSecond);
    EXPECT_EQ(traceCount("find_swap_tower", "start"), 0);
    EXPECT_GT(walker->getNodeIndex(), 25);
}

TEST_F(Transformations, ATypeListYieldsEitherTypeAboutHalfTheTime)
{
    house(pathCheck(0, 60));
    auto* swap = skillOf<State>(peasant(20), "find_swap_tower");
    int bandits = 0;
    constexpr int kDraws = 400;
    for (int draw = 0; draw < kDraws; ++draw) {
        const std::string type = swap->drawSwapType();
        ASSERT_TRUE(type == "sample_bandit" || type == "sample_thug") << type;
        bandits += type == "sample_bandit" ? 1 : 0;
    }
    // Out of 400 draws 200 are expected for each type. The bounds of 160 and 240 are four standard
    // deviations of 10 away, so a fair draw fails here extremely rarely.
    EXPECT_GT(bandits, kDraws * 2 / 5);
    EXPECT_LT(bandits, kDraws * 3 / 5);
}

TEST_F(Transformations, WithoutAnyHouseTheSkillIsADummy)
{
    BQUnit* walker = peasant(20);
    EXPECT_TRUE(skillOf<State>(walker, "find_swap_tower")->isDummy());
}

// --- Change idle animation ---

TEST_F(Transformations, IdleChangeWithoutATransitionFinishesAtOnce)
{
    ValueMap settings = stretch();
    // Without a transition there is nothing to wait for, so start and finish fall into the same
    // step. The new idle is taken up at the end of a transition, and here the unit therefore keeps
    // its old one.
    settings.erase("animation_start");
    settings["cooldown"] = Value(0.1f);
    BQUnit* sitter = unit("sample_sitter", 1, {Value(settings)}, kHere);
    ASSERT_NE(stepUntil([this] { return traceCount("change_idle_anim", "start") == 1; }, kStepsPerSecond), -1);
    EXPECT_EQ(traceCount("change_idle_anim", "finish"), 1) << "the owner is free again";
    EXPECT_EQ(sitter->getCurrentSkill(), nullptr);
    EXPECT_EQ(sitter->getIdleAnimation(), "idle");
}

TEST_F(Transformations, IdleChangeOfAUnitWithoutAnimationsStillTakesTheNewIdle)
{
    ValueMap settings = stretch();
    settings["cooldown"] = Value(1);
    // Placed without unit(), which would attach the animations. No animation can report its end
    // here, so the change must not depend on one: the skill still finishes within a second and
    // sets the new idle.
    BQUnit* sitter = placeUnit(ValueMap{{"type", Value("sample_sitter")}, {"army_type", Value(1)}, {"walk_type", Value(2)},
                                        {"create_animations_on_init", Value(true)},
                                        {"animations", Value(ValueMap{{"without_animation", Value(true)}})},
                                        {"skills", Value(ValueVector{Value(settings)})}},
                               kHere);
    ASSERT_EQ(sitter->getAnimationKind(), BQGameObject::kWithoutAnimation);
    ASSERT_NE(stepUntil([this] { return traceCount("change_idle_anim", "start") == 1; }, 2 * kStepsPerSecond), -1);
    EXPECT_EQ(shownAnimation(sitter), "") << "nothing runs";
    ASSERT_NE(stepUntil([this] { return traceCount("change_idle_anim", "finish") == 1; }, kStepsPerSecond), -1);
    EXPECT_EQ(sitter->getIdleAnimation(), "idleSitting");
    EXPECT_EQ(sitter->getCurrentSkill(), nullptr);
}

using FamilyRow = bqtest::KeyRow<BQSkillUnitTransformationsFamilyGLTest>;
// Ties the table of keys to the fixture above, so that each row is run as a test with a fresh
// level of its own.
class BQSkillUnitTransformationsKeysGLTest : public bqtest::KeyTable<BQSkillUnitTransformationsFamilyGLTest> {};

TEST_P(BQSkillUnitTransformationsKeysGLTest, SampleSettingsPlayTheirPart)
{
    runRow();
}

// A further key needs a row here and a method that takes no arguments and returns nothing. The
// method has to be public, because its address is taken outside the class.
INSTANTIATE_TEST_SUITE_P(
    Keys, BQSkillUnitTransformationsKeysGLTest,
    testing::Values(FamilyRow{"move_to_target_and_death", &BQSkillUnitTransformationsFamilyGLTest::chaseRow},
                    FamilyRow{"move_to_kill", &BQSkillUnitTransformationsFamilyGLTest::strikeRow},
                    FamilyRow{"transform_unit", &BQSkillUnitTransformationsFamilyGLTest::transformUnitRow},
                    FamilyRow{"swap_unit_by_health", &BQSkillUnitTransformationsFamilyGLTest::swapByHealthRow},
                    FamilyRow{"transform_on_melee", &BQSkillUnitTransformationsFamilyGLTest::transformOnMeleeRow},
                    FamilyRow{"melee_swap_by_health", &BQSkillUnitTransformationsFamilyGLTest::meleeSwapRow},
                    FamilyRow{"find_swap_tower", &BQSkillUnitTransformationsFamilyGLTest::findSwapTowerRow},
                    FamilyRow{"change_idle_anim", &BQSkillUnitTransformationsFamilyGLTest::changeIdleRow}),
    bqtest::KeyRowName());

} // namespace
