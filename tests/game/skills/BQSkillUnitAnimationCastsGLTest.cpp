/*
 * Tests unit skills that act at a set moment of a cast animation: shots, modifiers on a target, on
 * the caster or on a controlled unit, area damage and objects placed on targets. The static
 * helpers hold sample settings per skill, which the tests alter key by key before caster() places
 * a unit with them. Enemies are then put at known offsets, frames are stepped, and the outcome is
 * read from health, modifiers, marked objects and the trace of events. Tables of rows share one
 * level, so each row ends with clearLevel. The usual timing is an action 0.2 s into a cast of 0.4
 * s, which the frame counts rely on.
 */
#include "engine/scene/Animation.h"
#include "engine/scene/AnimationCache.h"
#include "game/app/BQArmy.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQBullet.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQCreateBasicInstance.h"
#include "game/gameplay/BQTarget.h"
#include "game/modifiers/BQModifierFactory.h"
#include "game/objects/BQCommonObject.h"
#include "game/skills/BQSkillUnitAnimationControlUnit.h"
#include "game/skills/BQSkillUnitAnimationModifierOnSelf.h"
#include "game/skills/BQSkillUnitAnimationModifierOnTarget.h"
#include "game/skills/BQSkillUnitAnimationMultipleTargetOnArea.h"
#include "game/skills/BQSkillUnitAnimationSpawnObjectOnTarget.h"
#include "tests/game/support/BulletBench.h"
#include "tests/game/support/TestEntities.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

namespace {

using Names = std::vector<std::string>;

// Offsets of enemies and effects are measured from here. Ranges are full widths, so a range of 80
// reaches 40 points to either side.
const Vec2 kCasterAt(500.0f, 384.0f);

// A bench modifier of the id; it stays until removed.
Value mark(const char* id)
{
    // The tests ask for the modifier by this id through hasModifier. The key leads to the creator
    // registered in SetUp.
    return Value(ValueMap{{"key", Value("bench_mark")}, {"id", Value(id)}});
}

// The casting units of the sample content on the bench: a caster of army 1 whose "cast" lasts 4 x 0.1 s,
// and enemies of army 0 beside it.
class BQSkillUnitAnimationCastsGLTest : public bqtest::BulletBench {
protected:
    // The commons: a crack on the decals, a spark on the top layer and a pool on the decals, each marked.
    void writeLevelFiles() override
    {
        BulletBench::writeLevelFiles();
        // Inside this function the name stands for this lambda, which builds a commons entry, and
        // hides the method that searches for marked objects.
        auto marked = [](const char* mark, const char* layer) {
            return Value(ValueMap{{"bench_mark", Value(mark)}, {"layer", Value(layer)}});
        };
        writeAssetPlist("commons_settings.plist", {{"sample_crack", marked("crack", "decals")},
                                                   {"sample_spark", marked("spark", "top")},
                                                   {"sample_pool", marked("pool", "decals")}});
    }

    // The marked level objects in the level's layers.
    std::vector<BQCommonObject*> marked(const std::string& mark) const
    {
        // The search covers both the layers named in the commons and the entities layer, and the
        // result is a list of its own.
        std::vector<BQCommonObject*> found;
        for (const char* layer : {"entities", "top", "decals"}) {
            for (engine::Node* child : BQUtils::getGameplayLayer(layer)->getChildren()) {
                auto* object = dynamic_cast<BQCommonObject*>(child);
                if (object != nullptr && BQUtils::getValue(object->getSettings(), "bench_mark").asString() == mark) {
                    found.push_back(object);
                }
            }
        }
        return found;
    }
    int countMarked(const std::string& mark) const { return static_cast<int>(marked(mark).size()); }
    void removeMarked()
    {
        for (const char* mark : {"crack", "spark", "pool"}) {
            // marked() hands back a separate list, so taking objects off their parents does not
            // disturb the loop.
            for (BQCommonObject* object : marked(mark)) object->removeFromParent();
        }
    }

    void SetUp() override
    {
        BulletBench::SetUp();
        addAnimation("idle", 1);
        addAnimation("cast", 4);
        // Four frames of 0.1 s make a cast of 0.4 s, with the default action time of 0.2 s at its
        // middle.
        engine::AnimationCache::getInstance()->getAnimation("cast")->setDelayPerUnit(0.1f);
        BQModifierFactory::getInstance()->registerCreator("bench_mark", &createBasicInstance<bqtest::TestModifier>);
    }

    // The skill (main, so ready at once; "cast" with its action at 0.2 s unless the settings say otherwise).
    BQUnit* caster(ValueMap skill, const ValueMap& extra = {})
    {
        // The id is the key, so tests can fetch the skill with getSkill by its key.
        skill["id"] = skill["key"];
        for (const auto& entry : ValueMap{{"main", Value(true)},
                                          {"cooldown", Value(2)},
                                          {"animation_start", Value("cast")},
                                          {"action_time", Value(0.2f)}}) {
            // Defaults fill gaps only; a value the test has set is kept.
            if (!BQUtils::hasValue(skill, entry.first)) skill[entry.first] = entry.second;
        }
        ValueMap settings{{"type", Value("caster")}, {"army_type", Value(1)}, {"health", Value(100)}, {"walk_type", Value(2)}};
        // These go on last, so a test can replace the caster's own settings, such as its health or
        // head position.
        for (const auto& entry : extra) settings[entry.first] = entry.second;
        BQUnit* unit = placeUnit(withSkills(withAnimations(settings, {"idle", "cast"}), {Value(skill)}), kCasterAt);
        // An EXPECT, since the ASSERT macros of GoogleTest return without a value and cannot stand
        // in a function that returns one.
        EXPECT_NE(unit, nullptr);
        return unit;
    }

    static ValueMap witchDoctorSlow()
    {
        return {{"key", Value("modifier_on_target")}, {"range", Value(150)}, {"modifiers", mark("slow")}};
    }
    static ValueMap witchDoctorRegen()
    {
        // Casts only while the caster's health is below this share, so tests about something else
        // erase the key.
        return {{"key", Value("modifier_on_self")},
                {"health_percentage", Value(0.5f)},
                {"modifier", mark("regen")},
                {"y_adjust_on_action", Value(10)}};
    }
    static ValueMap ogreShamanStomp()
    {
        return {{"key", Value("multiple_targets_on_area")},
                {"min_units", Value(2)},
                {"max_units", Value(3)},
                {"range", Value(80)},
                {"area_damage", Value(ValueMap{{"damage", Value(10)}, {"damage_type", Value(3)}})},
                {"decal", Value(ValueMap{{"type", Value("sample_crack")}})},
                {"hit_fx", Value(ValueMap{{"type", Value("sample_spark")}})}};
    }
    static ValueMap warlockPools()
    {
        // The first pool comes with the action and the others follow 0.2 s apart, so they can
        // outlast the cast itself.
        return {{"key", Value("object_on_target")}, {"range", Value(180)},       {"max_targets", Value(3)},
                {"has_retarget", Value(true)},      {"range_retarget", Value(80)}, {"delay", Value(0.2f)},
                {"object", Value(ValueMap{{"type", Value("sample_pool")}})}};
    }
    static ValueMap warlockControl()
    {
        return {{"key", Value("control_unit")}, {"range", Value(200)}, {"modifier", mark("stun")}};
    }

    // Empties the level between rows: bullets, marked objects, the caster and its enemies.
    // Whatever is left would be counted in the next row, whose caster stands on the same point.
    void clearLevel(BQUnit* owner, const std::vector<BQUnit*>& units)
    {
        for (BQBullet* bullet : bulletsInTop()) bullet->removeBullet();
        removeMarked();
        owner->removeUnit(false);
        for (BQUnit* unit : units) unit->removeUnit(false);
        // One step lets the removals take effect before anything new is placed.
        stepFrames(1);
    }

    // Enemies at the x offsets from the caster, of 100 health unless given.
    std::vector<BQUnit*> enemiesAt(const std::vector<float>& offsets, const std::vector<int>& health = {})
    {
        std::vector<BQUnit*> units;
        for (size_t k = 0; k < offsets.size(); ++k) {
            // A health list shorter than the offsets is filled up with 100.
            const int h = k < health.size() ? health[k] : 100;
            units.push_back(enemy(kCasterAt + Vec2(offsets[k], 0.0f), {{"health", Value(h)}}));
        }
        return units;
    }
};

// One row per key of the family: each from its sample settings on the bench, beside a group of enemies.
TEST_F(BQSkillUnitAnimationCastsGLTest, EachKeyOfTheFamilyActsFromItsSampleSettings)
{
    // What goes in comes first: the settings, the caster's health and the enemies' health. The
    // rest is what must be seen after 45 frames.
    struct Row {
        const char* key;
        ValueMap skill;
        int ownerHealth;
        std::vector<int> enemyHealth;   // enemies 8 points apart from 10 right of the caster
        Names events;
        int bullets;                    // projectiles at the first enemy
        std::vector<const char*> enemyModifiers;  // per enemy: the id it carries, "" for none
        const char* ownerModifier;
        int damaged;                    // enemies that lost health
        int cracks, sparks, pools;
    };
    ValueMap spear{{"type", Value("parabole")}, {"t1", Value(20)},           {"step", Value(30)},      {"g", Value(-1.5f)},
                   {"towards_unit", Value(true)}, {"damage_min", Value(3)},   {"damage_max", Value(5)}, {"damage_type", Value(3)}};
    // The one entry in "extra_proyectiles" adds a second action with its own shot, so the trace
    // shows the pair twice and two bullets are counted.
    const ValueMap spearman{{"key", Value("range_unit")},          {"range", Value(160)},
                            {"cooldown", Value(1.5f)},             {"proyectile", Value(spear)},
                            {"extra_proyectiles", Value(ValueVector{Value(0.1f)})}};
    const Row rows[] = {
        {"range_unit", spearman, 100, {100}, {"start", "action", "shot grunt", "action", "shot grunt", "finish"}, 2, {""}, "", 0, 0, 0, 0},
        {"modifier_on_target", witchDoctorSlow(), 100, {100}, {"start", "action", "modifier grunt", "finish"}, 0, {"slow"}, "", 0, 0, 0, 0},
        {"modifier_on_self", witchDoctorRegen(), 40, {100}, {"start", "action", "modifier caster", "finish"}, 0, {""}, "regen", 0, 0, 0, 0},
        {"control_unit", warlockControl(), 100, {500, 800, 300}, {"start", "action", "control grunt", "finish"}, 0, {"", "stun", ""}, "", 0, 0, 0, 0},
        // All four within the range: "max_units" 3 are struck, each with its spark; one crack.
        {"multiple_targets_on_area", ogreShamanStomp(), 100, {100, 100, 100, 100},
         {"start", "action", "hit grunt", "hit grunt", "hit grunt", "finish"}, 0,
         {"", "", "", ""}, "", 3, 1, 3, 0},
        // Three pools, 0.2 s apart: the later two after the finish.
        {"object_on_target", warlockPools(), 100, {100, 100, 100},
         {"start", "action", "place grunt", "finish", "place grunt", "place grunt"}, 0, {"", "", ""}, "", 0, 0, 0, 3},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.key);
        BQUnit* owner = caster(row.skill);
        // Set after placing, so the maximum stays 100: at 40 the caster is below the 0.5 share
        // that the self modifier asks for.
        owner->setHealth(row.ownerHealth);
        std::vector<BQUnit*> units;
        for (size_t k = 0; k < row.enemyHealth.size(); ++k) {
            // Four enemies stand at 10, 18, 26 and 34, all within the 40 points that the area
            // skill reaches.
            units.push_back(enemy(kCasterAt + Vec2(10.0f + 8.0f * static_cast<float>(k), 0.0f), {{"health", Value(row.enemyHealth[k])}}));
        }
        // Cleared right before stepping, so the events compared below belong to this row alone.
        clearTrace();
        // 45 frames are 0.75 s: past the cast's end at 0.4 s and the third pool at 0.6 s, but
        // short of the cooldowns of 1.5 and 2 s, so there is one cast per row.
        stepFrames(45);
        EXPECT_EQ(traceEvents(row.key), row.events);
        int bullets = 0;
        for (BQBullet* bullet : bulletsInTop()) {
            // Bullets are still in the air at this point, which is why the spear row counts two of
            // them and no damaged enemy.
            if (bullet->getTarget() != nullptr && bullet->getTarget()->getUnit() == units[0]) ++bullets;
        }
        EXPECT_EQ(bullets, row.bullets);
        int damaged = 0;
        for (size_t k = 0; k < units.size(); ++k) {
            SCOPED_TRACE(k);
            for (const char* id : {"slow", "stun", "regen"}) {
                // Every id is tried on every enemy, so the check fails for a missing modifier and
                // for one that went to the wrong unit. An empty string in the row matches none of
                // them.
                EXPECT_EQ(units[k]->hasModifier(id), std::string(row.enemyModifiers[k]) == id) << id;
            }
            if (units[k]->getHealth() < row.enemyHealth[k]) ++damaged;
        }
        EXPECT_EQ(damaged, row.damaged);
        EXPECT_EQ(owner->hasModifier("regen"), std::string(row.ownerModifier) == "regen");
        // A raise lasts from the action to the finish only.
        EXPECT_FLOAT_EQ(owner->getHeight(), 0.0f);
        EXPECT_EQ(countMarked("crack"), row.cracks);
        EXPECT_EQ(countMarked("spark"), row.sparks);
        EXPECT_EQ(countMarked("pool"), row.pools);
        clearLevel(owner, units);
    }
}

TEST_F(BQSkillUnitAnimationCastsGLTest, TheAreaSkillStartsOnlyWithItsMinimumOfUnits)
{
    ValueMap skill = ogreShamanStomp();
    skill["min_units"] = Value(3);
    BQUnit* owner = caster(skill);
    std::vector<BQUnit*> units = enemiesAt({10.0f, 20.0f});
    // Two enemies stand in reach where three are asked for, so these 30 frames must leave the
    // trace empty.
    clearTrace();
    stepFrames(30);
    EXPECT_TRUE(traceEvents("multiple_targets_on_area").empty());
    // Added to the list as well, so that clearLevel removes the third enemy with the others.
    units.push_back(enemiesAt({30.0f}).front());
    // The skill has been ready all along, so the third unit lets it start at once, and 0.5 s cover
    // the whole cast.
    stepFrames(30);
    EXPECT_EQ(traceEvents("multiple_targets_on_area"), (Names{"start", "action", "hit grunt", "hit grunt", "hit grunt", "finish"}));
    clearLevel(owner, units);
}

TEST_F(BQSkillUnitAnimationCastsGLTest, TheAreaSkillsDamageAndReach)
{
    struct Row {
        const char* name;
        ValueMap over;            // keys laid over the shaman's stomp
        std::vector<float> at;
        std::vector<int> health;
        std::vector<const char*> premarked;  // a "curse" already on the enemy
        std::vector<int> loss;    // -1: one of the held ones, see below
    };
    const Value curse = mark("curse");
    const Row rows[] = {
        {"hp_damage_factor 0.1 of 250: 25",
         {{"area_damage", Value(ValueMap{{"hp_damage_factor", Value(0.1f)}, {"damage_type", Value(3)}})}, {"min_units", Value(1)}},
         {20.0f}, {250}, {""}, {25}},
        // Range 80 reaches 40; with 20 more while it acts, the unit at 45 is struck once the one at 20 started it.
        {"extra_range 20", {{"extra_range", Value(20)}, {"min_units", Value(1)}}, {20.0f, 45.0f}, {100, 100}, {"", ""}, {10, 10}},
        // Max 2 of three, the first two of which carry the curse: the fresh last one, then the first held one;
        // the second is left alone.
        {"prefer better targets", {{"prefer_better_targets", Value(true)}, {"max_units", Value(2)}, {"modifier", curse}},
         {10.0f, 20.0f, 30.0f}, {100, 100, 100}, {"curse", "curse", ""}, {10, 0, 10}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ValueMap skill = ogreShamanStomp();
        // Replaces whole keys: the first row's "area_damage" takes the place of the stomp's map,
        // so the fixed damage of 10 is gone and the loss is 0.1 x 250 = 25.
        for (const auto& entry : row.over) skill[entry.first] = entry.second;
        BQUnit* owner = caster(skill);
        const std::vector<BQUnit*> units = enemiesAt(row.at, row.health);
        for (size_t k = 0; k < units.size(); ++k) {
            if (std::string(row.premarked[k]) == "curse") {
                // Put on before any frame is stepped, so the skill already finds these units
                // cursed when it picks its targets. The id is the same as that of the modifier it
                // would give.
                BQModifierFactory::getInstance()->applyModifiers(units[k], curse, 1, false, BQArmy::kNoSource);
            }
        }
        stepFrames(30);
        // In the last row the unit at 30 is fresh and goes first, the one at 10 fills the second
        // place, and the one at 20 keeps its health: losses 10, 0, 10.
        for (size_t k = 0; k < units.size(); ++k) EXPECT_EQ(row.health[k] - units[k]->getHealth(), row.loss[k]) << k;
        clearLevel(owner, units);
    }
    // The unit beyond the range alone does not let the skill start, whatever its extra range.
    ValueMap skill = ogreShamanStomp();
    skill["extra_range"] = Value(20);
    skill["min_units"] = Value(1);
    BQUnit* owner = caster(skill);
    // At 45 the enemy is past the 40 points that decide the start, even though the same distance
    // was struck above once another unit had started the skill.
    const std::vector<BQUnit*> units = enemiesAt({45.0f});
    clearTrace();
    stepFrames(30);
    EXPECT_TRUE(traceEvents("multiple_targets_on_area").empty());
    EXPECT_EQ(units[0]->getHealth(), 100);
    clearLevel(owner, units);
}

TEST_F(BQSkillUnitAnimationCastsGLTest, ADamageFreeAreaNeedsUnitsThatTakeItsModifier)
{
    struct Row {
        const char* name;
        bool excluded;
        Names events;
    };
    const Row rows[] = {
        {"every unit excludes the curse: it never starts", true, {}},
        {"the units take it", false, {"start", "action", "hit grunt", "hit grunt", "finish"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ValueMap skill = ogreShamanStomp();
        // Without damage the modifier is all the area has to give, so units that exclude it are no
        // reason to cast.
        skill.erase("area_damage");
        skill["modifier"] = mark("curse");
        BQUnit* owner = caster(skill);
        ValueMap extra;
        // The exclusion is part of the enemy's own settings and names the modifier by its id.
        if (row.excluded) extra["modifiers_excludes"] = Value(ValueVector{Value("curse")});
        const std::vector<BQUnit*> units{enemy(kCasterAt + Vec2(10.0f, 0.0f), extra),
                                         enemy(kCasterAt + Vec2(20.0f, 0.0f), extra)};
        clearTrace();
        stepFrames(30);
        EXPECT_EQ(traceEvents("multiple_targets_on_area"), row.events);
        // In the excluded row this also shows that the curse did not slip through without a cast.
        for (BQUnit* unit : units) EXPECT_EQ(unit->hasModifier("curse"), !row.excluded);
        clearLevel(owner, units);
    }
}

TEST_F(BQSkillUnitAnimationCastsGLTest, AnOffsetAreaTriesTheMinusSideFirstThenThePlusSide)
{
    // The side is 1 for the minus side and 2 for the plus side; crackX is where the centre of the
    // struck area must lie relative to the caster.
    struct Row {
        const char* name;
        float enemyX;
        int side;
        bool flipped;
        float crackX;
    };
    // Range 80 reaches 40 round a centre 40 to one side.
    const Row rows[] = {{"enemies on the plus side only", 60.0f, 2, false, 40.0f},
                        {"enemies on the minus side", -60.0f, 1, true, -40.0f}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ValueMap skill = ogreShamanStomp();
        // The centres lie at -40 and 40, so the sides cover -80 to 0 and 0 to 80. Enemies at 60
        // and 65 are out of the minus side, which leaves the plus side.
        skill["center_offset"] = bqtest::point(40, 0);
        skill["flip_toward_target"] = Value(true);
        BQUnit* owner = caster(skill);
        const std::vector<BQUnit*> units = enemiesAt({row.enemyX, row.enemyX + 5.0f});
        stepFrames(30);
        auto* area = dynamic_cast<BQSkillUnitAnimationMultipleTargetOnArea*>(owner->getSkill("multiple_targets_on_area"));
        ASSERT_NE(area, nullptr);
        EXPECT_EQ(area->getSide(), row.side);
        EXPECT_EQ(owner->isFlippedX(), row.flipped);
        // Both enemies lose the stomp's 10 of their 100, so the damage is dealt round the moved
        // centre and not round the caster.
        for (BQUnit* unit : units) EXPECT_EQ(unit->getHealth(), 90);
        const std::vector<BQCommonObject*> cracks = marked("crack");
        ASSERT_EQ(cracks.size(), 1u);
        // The crack is laid at the centre of the area, on the side that was chosen.
        EXPECT_EQ(cracks[0]->getPosition(), owner->getPosition() + Vec2(row.crackX, 0.0f));
        clearLevel(owner, units);
    }
}

TEST_F(BQSkillUnitAnimationCastsGLTest, LookingForwardTheAreaSparesWalkersThatPassedTheCaster)
{
    // The caster stands on the road (node 57 of sub-path 0); walkers come from the left at 40 points a second.
    ValueMap skill = ogreShamanStomp();
    skill["look_forward"] = Value(true);
    skill["min_units"] = Value(1);
    // Widened to reach 150 points, so that the walker still 17 nodes short of the caster is within
    // it.
    skill["range"] = Value(300);
    BQUnit* owner = caster(skill);
    // With the caster at node 57, node 40 is still ahead of it on the way and node 62 is already
    // past.
    const std::vector<BQUnit*> units{walker(40), walker(62)};
    stepFrames(30);
    // The one still coming loses 10; the one that has passed is spared, and since "min_units" is 1
    // the first is enough to start the skill.
    EXPECT_EQ(units[0]->getHealth(), 90);
    EXPECT_EQ(units[1]->getHealth(), 100);
    clearLevel(owner, units);
}

TEST_F(BQSkillUnitAnimationCastsGLTest, ObjectsOnTargetsComeDelayByDelayAfterTheAction)
{
    BQUnit* owner = caster(warlockPools());
    const std::vector<BQUnit*> units = enemiesAt({10.0f, 30.0f, 50.0f});
    // The loop below tells the action by the number of events, so the trace has to start empty.
    clearTrace();
    std::vector<int> poolsAt;  // frames since the action at which a pool appeared
    int actionFrame = -1;
    int pools = 0;
    for (int frame = 1; frame <= 45; ++frame) {
        stepFrames(1);
        // The first two events are "start" and "action", so two entries mean that the action has
        // happened. This is settled before the pools are counted, so a pool that comes in the same
        // frame gets 0.
        if (actionFrame < 0 && traceEvents("object_on_target").size() >= 2) actionFrame = frame;
        const int now = countMarked("pool");
        // Enters one number for each pool that is new since the last frame.
        for (; pools < now; ++pools) poolsAt.push_back(frame - actionFrame);
    }
    ASSERT_EQ(poolsAt.size(), 3u);
    EXPECT_EQ(poolsAt[0], 0);
    // A delay of 0.2 s is 12 frames, so the pools come at about 0, 12 and 24, give or take one
    // frame.
    EXPECT_NEAR(poolsAt[1], 12, 1);
    EXPECT_NEAR(poolsAt[2], 24, 1);
    std::vector<BQCommonObject*> placed = marked("pool");
    for (BQCommonObject* pool : placed) {
        // The objects carry the army of their caster, which is 1.
        EXPECT_EQ(BQUtils::getValue(pool->getSettings(), "army_type").asInt(), 1);
    }
    clearLevel(owner, units);
}

TEST_F(BQSkillUnitAnimationCastsGLTest, TheTopUpTakesUnitsInTheRetargetBandAroundTheFirstTarget)
{
    // Enemies stand at 40, 70 and 150. Only the first is within the skill's own reach of 50; the
    // others can join through the band round it.
    struct Row {
        const char* name;
        int maxTargets;
        int pools;
    };
    // The band covers 0 to 80, so 70 joins and 150 does not. Two pools are expected both with a
    // limit that leaves room and without a limit.
    const Row rows[] = {{"max 3: the one in the band joins, the far one not", 3, 2},
                        {"max 0: no limit, still only the band", 0, 2}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ValueMap skill = warlockPools();
        // Range 100 reaches 50; the retarget band 80 reaches 40 round the first target.
        skill["range"] = Value(100);
        skill["max_targets"] = Value(row.maxTargets);
        // With "fx_on_unit" off the effect is placed from a target and not from the caster.
        skill["fx"] = Value(ValueMap{{"type", Value("sample_spark")}, {"fx_on_unit", Value(false)}, {"offset", bqtest::point(0, 5)}});
        BQUnit* owner = caster(skill);
        const std::vector<BQUnit*> units = enemiesAt({40.0f, 70.0f, 150.0f});
        stepFrames(45);
        const std::vector<BQCommonObject*> pools = marked("pool");
        ASSERT_EQ(static_cast<int>(pools.size()), row.pools);
        std::vector<Vec2> at;
        for (BQCommonObject* pool : pools) at.push_back(pool->getPosition());
        // Looked up by value, so the check does not depend on the order in which the pools were
        // placed.
        EXPECT_NE(std::find(at.begin(), at.end(), units[0]->getFloorPosition()), at.end());
        EXPECT_NE(std::find(at.begin(), at.end(), units[1]->getFloorPosition()), at.end());
        // The effect goes to the first listed target when there is no fixed one.
        const std::vector<BQCommonObject*> sparks = marked("spark");
        ASSERT_EQ(sparks.size(), 1u);
        EXPECT_EQ(sparks[0]->getPosition(), units[0]->getFloorPosition() + Vec2(0.0f, 5.0f));
        clearLevel(owner, units);
    }
}

TEST_F(BQSkillUnitAnimationCastsGLTest, TheCastOnATargetTakesModifiersOverModifierAndChecksTheTargetAgainAtTheAction)
{
    ValueMap skill = witchDoctorSlow();
    // Both keys are given; "modifiers" wins and the curse is not applied.
    skill["modifier"] = mark("curse");
    BQUnit* owner = caster(skill);
    BQUnit* near = enemy(kCasterAt + Vec2(40.0f, 0.0f));
    // 20 frames are 0.33 s, past the action at 0.2 s.
    stepFrames(20);
    EXPECT_TRUE(near->hasModifier("slow"));
    EXPECT_FALSE(near->hasModifier("curse"));

    // A target that left the band before the action is spared.
    auto* cast = dynamic_cast<BQSkillUnitAnimationModifierOnTarget*>(owner->getSkill("modifier_on_target"));
    ASSERT_NE(cast, nullptr);
    // Used for a direct call with no frames stepped after it, so the skill's own cast plays no
    // part in what this unit gets.
    BQUnit* other = enemy(kCasterAt + Vec2(0.0f, 30.0f));
    EXPECT_TRUE(cast->isValidTarget(other));
    other->setPosition(kCasterAt + Vec2(200.0f, 0.0f));
    // The unit was valid a moment ago; the call checks again, finds it too far away, returns false
    // and applies nothing.
    EXPECT_FALSE(cast->applyModifiersToUnit(other));
    EXPECT_FALSE(other->hasModifier("slow"));
    clearLevel(owner, {near, other});
}

TEST_F(BQSkillUnitAnimationCastsGLTest, TheSelfModifierCastsOnlyBelowItsShareOfHealth)
{
    struct Row {
        int health;
        bool casts;
    };
    // The share is 0.3 of 100. Exactly 30 is not below it, so 29 is the first health that casts.
    const Row rows[] = {{30, false}, {29, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.health);
        ValueMap skill = witchDoctorRegen();
        skill["health_percentage"] = Value(0.3f);
        BQUnit* owner = caster(skill);
        owner->setHealth(row.health);
        // The enemy is there in both rows, so the health is the only thing that differs.
        BQUnit* near = enemy(kCasterAt + Vec2(40.0f, 0.0f));
        clearTrace();
        stepFrames(30);
        EXPECT_EQ(owner->hasModifier("regen"), row.casts);
        EXPECT_EQ(traceEvents("modifier_on_self").empty(), !row.casts);
        clearLevel(owner, {near});
    }
}

TEST_F(BQSkillUnitAnimationCastsGLTest, TheSelfModifierNeedsItsUnitsInItsArea)
{
    ValueMap skill = witchDoctorRegen();
    // Without the health condition the number of units in the area alone decides.
    skill.erase("health_percentage");
    skill["min_units"] = Value(3);
    skill["area"] = Value(100);
    BQUnit* owner = caster(skill);
    // Area 100: half-width 50.
    std::vector<BQUnit*> units{enemy(kCasterAt + Vec2(20.0f, 0.0f)), enemy(kCasterAt + Vec2(-20.0f, 0.0f)),
                               enemy(kCasterAt + Vec2(80.0f, 0.0f))};
    clearTrace();
    stepFrames(30);
    EXPECT_TRUE(traceEvents("modifier_on_self").empty());
    // The enemies at 20 and -20 were inside and the one at 80 outside, so this one makes three.
    units.push_back(enemy(kCasterAt + Vec2(0.0f, 10.0f)));
    stepFrames(30);
    EXPECT_EQ(traceEvents("modifier_on_self"), (Names{"start", "action", "modifier caster", "finish"}));
    clearLevel(owner, units);
}

TEST_F(BQSkillUnitAnimationCastsGLTest, TheSelfModifierBringsHeightAndHeadBackAndDropsItsFinishModifiers)
{
    // The frame counts fall on either side of the action: 16 frames are 0.27 s, after the action
    // at 0.2 s and before the end at 0.4 s, while 4 frames are 0.07 s.
    struct Row {
        const char* name;
        int frames;      // stepped before the cancel
        bool acted;
    };
    const Row rows[] = {
        {"cancelled after its action", 16, true},
        {"cancelled before its action: the owner stays as it was", 4, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ValueMap skill = witchDoctorRegen();
        skill.erase("health_percentage");
        skill["head_position_on_action"] = bqtest::point(5, 50);
        // Names modifiers by id that have to go when the skill ends, which here includes the one
        // it gave itself.
        skill["modifier_to_finish"] = Value(ValueVector{Value("regen")});
        BQUnit* owner = caster(skill, {{"head_position", bqtest::point(0, 30)}});
        // A height other than 0 shows whether the skill goes back to where its owner was or just
        // to the ground.
        owner->setHeight(4.0f);
        BQUnit* near = enemy(kCasterAt + Vec2(40.0f, 0.0f));
        stepFrames(row.frames);
        EXPECT_EQ(owner->hasModifier("regen"), row.acted);
        if (row.acted) {
            // The starting height of 4 plus the raise of 10.
            EXPECT_FLOAT_EQ(owner->getHeight(), 14.0f);
            EXPECT_EQ(owner->getHeadOffset(), Vec2(5.0f, 50.0f));
        }
        owner->cancelAllSkills(true);
        // In both rows the height is 4 again. In the second nothing had been raised, so a cancel
        // that simply took off 10 would leave -6.
        EXPECT_FLOAT_EQ(owner->getHeight(), 4.0f);
        EXPECT_EQ(owner->getHeadOffset(), Vec2(0.0f, 30.0f));
        EXPECT_FALSE(owner->hasModifier("regen"));
        clearLevel(owner, {near});
    }
}

// Each action raises the owner from where it stood before the skill: two loop cycles raise it once, and the
// finish brings it back down.
TEST_F(BQSkillUnitAnimationCastsGLTest, ALoopingSelfModifierRaisesItsOwnerOnceAndBringsItBack)
{
    ValueMap skill = witchDoctorRegen();
    skill.erase("health_percentage");
    skill["animation_loop"] = Value("cast");
    // Counts cycles: the loop plays twice.
    skill["loop_time"] = Value(2);
    BQUnit* owner = caster(skill);
    owner->setHeight(4.0f);
    BQUnit* near = enemy(kCasterAt + Vec2(40.0f, 0.0f));
    clearTrace();
    // The start animation (0.4 s), then two cycles of 0.4 s with their actions 0.2 s in.
    stepFrames(66);
    EXPECT_EQ(traceEvents("modifier_on_self"), (Names{"start", "action", "modifier caster", "action", "modifier caster"}));
    // One raise above the starting 4. Adding 10 at both actions would have given 24.
    EXPECT_FLOAT_EQ(owner->getHeight(), 14.0f);
    // The two cycles end at 1.2 s, which is frame 72. The first 66 frames stop between the second
    // action and that end, and 80 in all are past it.
    stepFrames(14);
    EXPECT_EQ(traceEvents("modifier_on_self").back(), "finish");
    EXPECT_FLOAT_EQ(owner->getHeight(), 4.0f);
    clearLevel(owner, {near});
}

TEST_F(BQSkillUnitAnimationCastsGLTest, TheSelfModifierWithoutAnOpponentHasNoBossToKeepAwayFrom)
{
    ValueMap skill = witchDoctorRegen();
    skill.erase("health_percentage");
    skill["on_fighting_exclude_boss"] = Value(true);
    BQUnit* owner = caster(skill);
    BQUnit* near = enemy(kCasterAt + Vec2(40.0f, 0.0f));
    // The case needs a caster that is not fighting; the enemy 40 points away must not have become
    // its opponent.
    ASSERT_EQ(owner->getOpponent(), nullptr);
    stepFrames(20);
    // With no opponent the boss condition holds nothing back, and the cast goes through.
    EXPECT_TRUE(owner->hasModifier("regen"));
    clearLevel(owner, {near});
}

TEST_F(BQSkillUnitAnimationCastsGLTest, ControlGoesToTheStrongestUnitThatIsStillValid)
{
    BQUnit* owner = caster(warlockControl());
    auto* control = dynamic_cast<BQSkillUnitAnimationControlUnit*>(owner->getSkill("control_unit"));
    ASSERT_NE(control, nullptr);
    const std::vector<BQUnit*> units{enemy(kCasterAt + Vec2(30.0f, 0.0f), {{"health", Value(500)}}),
                                     enemy(kCasterAt + Vec2(50.0f, 0.0f), {{"health", Value(800)}}),
                                     enemy(kCasterAt + Vec2(70.0f, 0.0f), {{"health", Value(300)}})};
    // The strongest stops being valid: nobody takes the modifier.
    units[1]->setPosition(kCasterAt + Vec2(300.0f, 0.0f));
    // Called directly and before any frame, so the skill has not cast yet. The target is 300
    // points away and is refused at this late check.
    control->applyControl(units[1]);
    EXPECT_FALSE(units[1]->hasModifier("stun"));
    units[1]->setPosition(kCasterAt + Vec2(50.0f, 0.0f));
    // Now the skill casts by itself. It takes the unit with 800 health over the nearer one with
    // 500.
    stepFrames(20);
    EXPECT_FALSE(units[0]->hasModifier("stun"));
    EXPECT_TRUE(units[1]->hasModifier("stun"));
    EXPECT_FALSE(units[2]->hasModifier("stun"));
    clearLevel(owner, units);
}

// "flip": a mirrored caster mirrors the x of its effect's offset.
TEST_F(BQSkillUnitAnimationCastsGLTest, AMirroredCasterMirrorsItsEffectsOffset)
{
    struct Row {
        const char* name;
        float enemyX;
        Vec2 offset;
    };
    const Row rows[] = {{"the enemy to the right", 40.0f, Vec2(20.0f, 5.0f)}, {"the enemy to the left", -40.0f, Vec2(-20.0f, 5.0f)}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ValueMap skill = warlockPools();
        // Makes the caster turn to its target, so an enemy on the left gives the mirrored state
        // that the offset depends on.
        skill["flip_toward_target"] = Value(true);
        // The effect has no "fx_on_unit" here, and its place is measured from the caster.
        skill["fx"] = Value(ValueMap{{"type", Value("sample_spark")}, {"offset", bqtest::point(20, 5)}, {"flip", Value(true)}});
        BQUnit* owner = caster(skill);
        const std::vector<BQUnit*> units = enemiesAt({row.enemyX});
        stepFrames(20);
        EXPECT_EQ(owner->isFlippedX(), row.enemyX < 0.0f);
        const std::vector<BQCommonObject*> sparks = marked("spark");
        ASSERT_EQ(sparks.size(), 1u);
        // Only x changes its sign: (20, 5) becomes (-20, 5) for the mirrored caster.
        EXPECT_EQ(sparks[0]->getPosition(), owner->getPosition() + row.offset);
        clearLevel(owner, units);
    }
}

} // namespace
