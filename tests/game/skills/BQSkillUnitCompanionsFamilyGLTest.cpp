// The necromancy, duplication, pet, patrol, follow, charge and latching-attack skills: one table row per key,
// each owner built from the settings the sample proving ground gives it, the situation played and the result
// observed; then the edge rows of each.
#include "game/app/BQUtils.h"
#include "game/app/BQArmy.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQTarget.h"
#include "game/modifiers/BQModifierFactory.h"
#include "game/objects/BQCommonObject.h"
#include "game/skills/BQSkillUnitAnimationNecromancer.h"
#include "game/skills/BQSkillUnitAttack.h"
#include "game/skills/BQSkillUnitCharge.h"
#include "game/skills/BQSkillUnitFollowParent.h"
#include "game/skills/BQSkillUnitMogwaiDuplication.h"
#include "game/skills/BQSkillUnitPet.h"
#include "game/skills/BQSkillUnitRTSPatrol.h"
#include "game/skills/BQSkillUnitUndeadServitude.h"
#include "tests/game/support/KeyTable.h"
#include "tests/game/support/SkillBench.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

namespace {

// Limits and waits below are written as seconds times this number, because stepFrames() and
// stepUntil() count frames.
constexpr int kStepsPerSecond = 60;
const Vec2 kHere(300.0f, 300.0f);

using bqtest::skill;

ValueMap spotAt(float x, float y)
{
    return ValueMap{{"x", Value(x)}, {"y", Value(y)}};
}

// A modifier whose only use is to be found again: hasModifier() is asked for the id given here.
// Its type refers to the entry "modifier_mark" that writeLevelFiles() puts into the commons
// settings.
ValueMap mark(const char* id)
{
    return ValueMap{{"type", Value("modifier_mark")}, {"id", Value(id)}};
}

// Cooldown 3 s, at most two raised units alive, and corpses marked as "grave_mark". servitudeRow()
// takes its timings and its count of zombies from these numbers.
ValueMap servitude()
{
    return skill("undead_servitude", {{"cooldown", Value(3)},
                                      {"range", Value(150)},
                                      {"max_units", Value(2)},
                                      {"unit", Value("sample_zombie")},
                                      {"targets_dead_units", Value(true)},
                                      {"modifier", Value(mark("grave_mark"))}});
}

// The caller decides what a corpse becomes: with "is_unit" the spawn is a unit, without it a
// common object. A "max_targets" of 0 does not hold the cast to one corpse; two are taken together
// in the tests below.
ValueMap areaSpawn(ValueMap spawn)
{
    return skill("area_spawn", {{"cooldown", Value(8)},
                                {"range", Value(120)},
                                {"max_targets", Value(0)},
                                {"animation_start", Value("raise")},
                                {"action_time", Value(0.2f)},
                                {"targets_dead_units", Value(true)},
                                {"modifier", Value(mark("claimed"))},
                                {"spawn", Value(spawn)}});
}

// With the default target army 0 a cultist of army 0 raises the dead of army 1 and leaves its own;
// with 2 it raises the dead of both.
ValueMap necromancer(int targetArmy = 0)
{
    return skill("unit_necromancer", {{"range", Value(100)}, {"unit", Value("sample_zombie")}, {"target_army", Value(targetArmy)}, {"targets_dead_units", Value(true)}});
}

// The "offset" of 15 is the radius of the wandering around the place beside the leader.
// followRow() uses the same number as its bound, so change the two together.
ValueMap follow()
{
    return skill("follow", {{"position", Value(spotAt(-20, 30))},
                            {"offset", Value(15)},
                            {"move_type_returning", Value(ValueMap{{"key", Value("in_line")}})}});
}

// Two distances matter here: "range" decides which targets are found and kept, "range_to_attack"
// how near the unit must come before it strikes. Each blow costs 4 health. Entries in extra
// replace the ones listed.
ValueMap latch(ValueMap extra = {})
{
    ValueMap settings = skill("unit_attack", {{"cooldown", Value(3)},
                                              {"range", Value(140)},
                                              {"range_to_attack", Value(10)},
                                              {"damage", Value(4)},
                                              {"max_targets", Value(3)},
                                              {"animation_attack", Value("peck")},
                                              {"action_time", Value(0.2f)},
                                              {"move_type", Value(ValueMap{{"key", Value("in_line")}})},
                                              {"hit", Value(ValueMap{{"type", Value("sample_peck_hit")},
                                                                     {"position", Value(spotAt(6, 4))},
                                                                     {"position_flipped", Value(spotAt(-6, 4))}})}});
    for (const auto& entry : extra) settings[entry.first] = entry.second;
    return settings;
}

// The damage is left to the caller, as one exact "damage" or as a "damage_min" and "damage_max"
// pair. The charge lasts 3 s and strikes every 0.5 s, at most two units a tick.
ValueMap charge(ValueMap damage)
{
    ValueMap settings = skill("charge", {{"cooldown", Value(10)},
                                         {"duration", Value(3)},
                                         {"tick_time", Value(0.5f)},
                                         {"max_units", Value(2)},
                                         {"range", Value(40)},
                                         {"speed_multiplier", Value(2)}});
    for (const auto& entry : damage) settings[entry.first] = entry.second;
    return settings;
}

ValueMap boar(const ValueMap& damage)
{
    return ValueMap{{"health", Value(60)}, {"walk_type", Value(1)}, {"speed", Value(20)}, {"block_type", Value(1)},
                    {"skills", Value(ValueVector{Value(charge(damage))})}};
}

// A boar whose charge names no "speed_multiplier".
ValueMap steadyBoar()
{
    ValueMap dash = charge({{"damage", Value(5)}});
    // charge() always sets the multiplier, so it has to be taken out again to get settings that do
    // not name it at all.
    dash.erase("speed_multiplier");
    ValueMap settings = boar({});
    settings["skills"] = Value(ValueVector{Value(dash)});
    return settings;
}

// Fixture and table in one: the public ...Row() methods each play one skill key and are run
// through the key table at the end, while the edge tests use the same builders through the alias
// Family. The rows have to be public because pointers to them are taken outside the class.
class BQSkillUnitCompanionsFamilyGLTest : public bqtest::SkillBench {
protected:
    // Units that a skill or a path spawns by name are looked up in these files, so each such name
    // used below needs an entry here. Units built with unit() bring their settings along instead.
    void writeLevelFiles() override
    {
        const ValueMap zombie{{"health", Value(30)}, {"walk_type", Value(2)}, {"block_type", Value(2)}, {"speed", Value(20)}};
        const ValueMap gremlin = withAnimations(ValueMap{{"health", Value(20)}, {"walk_type", Value(1)}, {"speed", Value(20)}, {"gold", Value(5)},
                               {"skills", Value(ValueVector{Value(skill("mogwai_duplication", {{"cooldown", Value(2)},
                                                                                               {"unit", Value("sample_gremlin_copy")},
                                                                                               {"animation_start", Value("split")},
                                                                                               {"action_time", Value(0.2f)},
                                                                                               {"number_of_duplications", Value(2)}}))})}}, {"idle", "walk", "split"});
        // The copy has 5 gold in its own settings on purpose: a copy that ends up with 0 shows
        // that the skill took the gold away.
        const ValueMap copy{{"health", Value(20)}, {"walk_type", Value(1)}, {"speed", Value(20)}, {"gold", Value(5)}};
        // The hawk has both a follow and an attack skill, so it can be led and its level-ups can
        // be checked on more than one skill. The stone pet below has no follow skill and therefore
        // stays where it was put.
        const ValueMap hawk{{"walk_type", Value(2)}, {"block_type", Value(2)},
                            {"speed", Value(90)},         {"move_type", Value(ValueMap{{"key", Value("in_line")}})},
                            {"skills", Value(ValueVector{Value(follow()), Value(latch())})}};
        const ValueMap stone{{"walk_type", Value(2)}, {"block_type", Value(2)},
                             {"skills", Value(ValueVector{Value(latch())})}};
        writeAssetPlist("units_settings.plist",
                        {{"units", Value(ValueMap{{"sample_zombie", Value(zombie)},
                                                  {"sample_gremlin", Value(gremlin)},
                                                  {"sample_gremlin_copy", Value(copy)},
                                                  {"sample_hawk", Value(hawk)},
                                                  {"sample_stone_pet", Value(stone)},
                                                  {"sample_boar", Value(boar({{"damage", Value(5)}}))},
                                                  {"sample_boar_20", Value(boar({{"damage", Value(20)}}))},
                                                  {"sample_boar_wide", Value(boar({{"damage_min", Value(10)},
                                                                                   {"damage_max", Value(30)}}))},
                                                  {"sample_boar_steady", Value(steadyBoar())}})}});
        // No damage and a duration of 60 s: the mark neither hurts its bearer nor runs out while a
        // test is still asking for it.
        const ValueMap markModifier{{"key", Value("damage_over_time")}, {"damage", Value(0)}, {"tick_time", Value(1)},
                                    {"duration", Value(60)}};
        // The "bench_mark" values are the labels by which markedObjects() finds bones and decals
        // in a layer.
        writeAssetPlist("commons_settings.plist", {{"modifier_mark", Value(markModifier)},
                                                   {"sample_bones", Value(ValueMap{{"bench_mark", Value("bones")}})},
                                                   {"sample_grave_decal", Value(ValueMap{{"bench_mark", Value("grave")}})},
                                                   {"sample_peck_hit", Value(ValueMap{{"bench_mark", Value("peck")}})}});
    }

    void SetUp() override
    {
        SkillBench::SetUp();
        addAnimation("idle", 1);
        addAnimation("walk", 2);
        addAnimation("peck", 6);
        addAnimation("raise", 9);
        addAnimation("split", 9);
    }

    // A standing unit of the army with the skills; extra settings over the plain ones.
    BQUnit* unit(const char* type, int army, const ValueVector& skills, const Vec2& at, ValueMap extra = {})
    {
        ValueMap settings{{"type", Value(type)},   {"army_type", Value(army)}, {"health", Value(100)},
                          {"walk_type", Value(2)}, {"speed", Value(60)},       {"fade_time", Value(60)}};
        // Extras replace plain settings of the same key; the falconer, for example, gets walk type
        // 0 in place of 2.
        for (const auto& entry : extra) settings[entry.first] = entry.second;
        return placeUnit(withAnimations(withSkills(settings, skills), {"idle", "walk", "peck", "raise"}), at);
    }

    // A corpse that can be raised at once.
    static void kill(BQUnit* victim)
    {
        // A necromancer reacts within this helper: necromancerRow() counts the raised units
        // straight after its calls, without stepping a frame.
        victim->die(false, false, false, true);
        victim->setCanBeRaised(true);
    }

    // Corpses and units on their way out can still be children of the layer, so both are filtered
    // out and the result counts the living. Children that are not units are dropped by the cast.
    static std::vector<BQUnit*> unitsNamed(const std::string& name)
    {
        std::vector<BQUnit*> found;
        for (engine::Node* child : BQUtils::getGameplayLayer("entities")->getChildren()) {
            auto* each = dynamic_cast<BQUnit*>(child);
            if (each != nullptr && each->getName() == name && !each->isRemoved() && !each->isDead()) found.push_back(each);
        }
        return found;
    }

public:
    // --- One row per key, from the sample settings ---

    void servitudeRow()
    {
        // Three corpses in range compete for two places, one lies out of range and one is of the
        // lich's own army. The row follows the cooldown through two raises, checks that the limit
        // holds, then frees a place and sees the last corpse rise.
        BQUnit* lich = unit("sample_lich", 0, {Value(servitude())}, kHere);
        auto* raise = dynamic_cast<BQSkillUnitUndeadServitude*>(lich->getSkillByKey("undead_servitude"));
        ASSERT_NE(raise, nullptr);
        std::vector<BQUnit*> corpses;
        for (float dx : {-50.0f, 30.0f, 60.0f}) corpses.push_back(unit("footman", 1, {}, kHere + Vec2(dx, 0)));
        BQUnit* far = unit("footman", 1, {}, kHere + Vec2(200, 0));
        BQUnit* kin = unit("grunt", 0, {}, kHere + Vec2(10, 0));
        // A raised corpse is removed from the scene, yet isRemoved() is asked of it later, so the
        // test holds a reference of its own until the end. The far corpse and the kin are expected
        // to stay and need none.
        for (BQUnit* each : corpses) each->retain();
        for (BQUnit* each : {corpses[0], corpses[1], corpses[2], far, kin}) kill(each);
        EXPECT_TRUE(corpses[0]->hasModifier("grave_mark")) << "a corpse of the target army is marked";
        EXPECT_TRUE(far->hasModifier("grave_mark")) << "marked wherever it falls";
        EXPECT_FALSE(kin->hasModifier("grave_mark")) << "its own army's corpse is never marked";
        // The cooldown runs from the start of the level: the first raise waits it, the next one waits it again.
        const int first = stepUntil([] { return unitsNamed("sample_zombie").size() == 1; }, 4 * kStepsPerSecond);
        // stepUntil() gives the number of frames it took, or -1 when the limit ran out. The first
        // raise should come after 180 of them; two frames either way are allowed.
        EXPECT_NEAR(first, 3 * kStepsPerSecond, 2);
        stepFrames(kStepsPerSecond);
        EXPECT_EQ(unitsNamed("sample_zombie").size(), 1u) << "one raise per cast, the cooldown re-armed";
        const int second = stepUntil([] { return unitsNamed("sample_zombie").size() == 2; }, 3 * kStepsPerSecond);
        // Adds up all frames since the start: about 180 to the first raise, the 60 stepped in
        // between and about 120 more make 360, which is two full cooldowns.
        EXPECT_NEAR(first + kStepsPerSecond + second, 6 * kStepsPerSecond, 2);
        int removed = 0;
        for (BQUnit* each : corpses) removed += each->isRemoved() ? 1 : 0;
        EXPECT_EQ(removed, 2) << "each raised corpse goes";
        // More than two further cooldowns, with the third corpse still lying in range. A skill
        // that ignored its limit would have raised it by now.
        stepFrames(7 * kStepsPerSecond);
        std::vector<BQUnit*> zombies = unitsNamed("sample_zombie");
        ASSERT_EQ(zombies.size(), 2u) << "no more than \"max_units\" alive";
        // A set, so two zombies sharing a tag would leave one entry and fail the size check below.
        std::set<int> tags;
        for (BQUnit* zombie : zombies) {
            EXPECT_EQ(zombie->getArmyType(), 0);
            EXPECT_GE(zombie->getTag(), BQSkillUnitUndeadServitude::kFirstTag);
            EXPECT_LE(zombie->getTag(), BQSkillUnitUndeadServitude::kLastTag);
            tags.insert(zombie->getTag());
        }
        EXPECT_EQ(tags.size(), 2u);
        EXPECT_FALSE(kin->isRemoved()) << "never raised";
        EXPECT_FALSE(far->isRemoved()) << "out of range";
        // One of them dies: its place is free and the third corpse rises.
        kill(zombies.front());
        // Read without stepping a frame: the dead zombie's tag is given back at its death, which
        // is what frees the place.
        EXPECT_EQ(raise->getRaisedTags().size(), 1u);
        // The limit is 4 s because the raise may still have to wait for the cooldown of 3 s.
        ASSERT_NE(stepUntil([] { return unitsNamed("sample_zombie").size() == 2; }, 4 * kStepsPerSecond), -1);
        int left = 0;
        for (BQUnit* each : corpses) left += each->isRemoved() ? 0 : 1;
        EXPECT_EQ(left, 0);
        for (BQUnit* each : corpses) each->release();
    }

    void necromancerRow()
    {
        BQUnit* cultist = unit("sample_cultist", 0, {Value(necromancer())}, kHere);
        BQUnit* a = unit("footman", 1, {}, kHere + Vec2(30, 0));
        BQUnit* b = unit("footman", 1, {}, kHere + Vec2(-40, 10));
        BQUnit* far = unit("footman", 1, {}, kHere + Vec2(150, 0));
        BQUnit* kin = unit("grunt", 0, {}, kHere + Vec2(10, 0));
        // Two deaths in one frame raise two units, each where its body fell.
        kill(a);
        kill(b);
        kill(far);
        kill(kin);
        // No frame has been stepped since the deaths, so both raises happened during them. Of the
        // four dead, one is out of range and one is of the cultist's own army, which leaves two.
        std::vector<BQUnit*> zombies = unitsNamed("sample_zombie");
        ASSERT_EQ(zombies.size(), 2u);
        // The order of the zombies in the layer is not relied on; each death position is searched
        // among both places.
        std::vector<Vec2> at{zombies[0]->getPosition(), zombies[1]->getPosition()};
        EXPECT_NE(std::find(at.begin(), at.end(), a->getDeathPosition()), at.end());
        EXPECT_NE(std::find(at.begin(), at.end(), b->getDeathPosition()), at.end());
        EXPECT_EQ(zombies[0]->getArmyType(), cultist->getArmyType());
        // Only bodies the necromancer may use carry this fill. The far one and the kin lack it, so
        // the count of two above is no accident of timing.
        EXPECT_TRUE(a->matchesCustomFill("canSpawnOnDeath", 0));
        EXPECT_FALSE(far->matchesCustomFill("canSpawnOnDeath", 0));
        EXPECT_FALSE(kin->matchesCustomFill("canSpawnOnDeath", 0));
        // Five idle seconds show that the skill never starts a cast by itself; its raises come
        // from the deaths.
        stepFrames(5 * kStepsPerSecond);
        EXPECT_EQ(traceCount("unit_necromancer", "start"), 0) << "manual only";
    }

    void areaSpawnRow()
    {
        BQUnit* lich = unit("sample_lich", 0,
                            {Value(areaSpawn(ValueMap{{"is_unit", Value(true)}, {"type", Value("sample_zombie")}}))}, kHere);
        (void)lich;
        std::vector<BQUnit*> corpses;
        for (float dx : {-40.0f, 45.0f}) corpses.push_back(unit("footman", 1, {}, kHere + Vec2(dx, 0)));
        BQUnit* far = unit("footman", 1, {}, kHere + Vec2(200, 0));
        for (BQUnit* each : corpses) each->retain();
        for (BQUnit* each : {corpses[0], corpses[1], far}) kill(each);
        // The cooldown of 8 s and the action at 0.2 s fit into the limit of 9 s. Both corpses are
        // raised by one cast, as a second would need another 8 s.
        ASSERT_NE(stepUntil([] { return unitsNamed("sample_zombie").size() == 2; }, 9 * kStepsPerSecond), -1);
        EXPECT_TRUE(corpses[0]->isRemoved() && corpses[1]->isRemoved());
        EXPECT_FALSE(far->isRemoved());
        EXPECT_FALSE(far->hasModifier("claimed")) << "only corpses in range are claimed";
        for (BQUnit* zombie : unitsNamed("sample_zombie")) EXPECT_EQ(zombie->getGold(), 0) << "no gold by default";
        for (BQUnit* each : corpses) each->release();
    }

    void duplicationRow()
    {
        BQUnit* gremlin = scene()->spawnUnitOnPath(BQPathSpawn("sample_gremlin", 0, 0, 5).withoutSpawnSkill());
        ASSERT_NE(gremlin, nullptr);
        // Longer than the cooldown of 2 s, so a missing cast is due to the missing modifier and
        // not to the wait.
        stepFrames(3 * kStepsPerSecond);
        EXPECT_TRUE(unitsNamed("sample_gremlin_copy").empty()) << "no cast without the modifier";
        BQModifierFactory::getInstance()->applyModifiers(gremlin, Value(mark(BQSkillUnitMogwaiDuplication::kModifierId)), 1,
                                                         true, BQArmy::kNoSource);
        // Three cooldowns long, though the settings allow two duplications. A third copy would
        // have had its time to appear.
        stepFrames(6 * kStepsPerSecond);
        const std::vector<BQUnit*> copies = unitsNamed("sample_gremlin_copy");
        ASSERT_EQ(copies.size(), 2u) << "\"number_of_duplications\" copies, then it rests";
        for (BQUnit* copy : copies) {
            // The gremlin walks on sub-path 0, the middle one, and its copies go to the sides, 1
            // or 2. The opposite case, from a side back to the middle, has its own test below.
            EXPECT_TRUE(copy->getSubPathIndex() == 1 || copy->getSubPathIndex() == 2) << copy->getSubPathIndex();
            EXPECT_EQ(copy->getPathIndex(), 0);
            EXPECT_EQ(copy->getGold(), 0) << "copies give no gold";
            EXPECT_EQ(copy->getArmyType(), 0);
        }
        // With its duplications used up the skill turns into a dummy and so casts no more.
        EXPECT_TRUE(gremlin->getSkillByKey("mogwai_duplication")->isDummy());
    }

    void petRow()
    {
        const ValueMap pet = skill("pet", {{"create_on_init", Value(true)},
                                           {"pets", Value(ValueVector{Value(ValueMap{{"key", Value("sample_hawk")},
                                                                                     {"position", Value(spotAt(-20, 30))}})})}});
        BQUnit* falconer = unit("sample_falconer", 1, {Value(pet)}, kHere, {{"walk_type", Value(0)}});
        auto* skill = dynamic_cast<BQSkillUnitPet*>(falconer->getSkillByKey("pet"));
        ASSERT_NE(skill, nullptr);
        ASSERT_EQ(skill->getPets().size(), 1u) << "made at init";
        BQUnit* hawk = skill->getPets().at(0);
        EXPECT_EQ(hawk->getPosition(), kHere + Vec2(-20, 30));
        EXPECT_EQ(hawk->getArmyType(), 1);
        // The pet is entered with its owner twice, among its units and among its spawned objects.
        EXPECT_EQ(falconer->getUnits().size(), 1u);
        EXPECT_EQ(falconer->getSpawnedObjects().size(), 1u);
        ASSERT_NE(hawk->getFollowParentSkill(), nullptr);
        // The link works both ways: the pet skill lists the hawk, and the hawk's follow skill
        // knows the pet skill as its leader and the falconer as its parent.
        EXPECT_EQ(hawk->getFollowParentSkill()->getLeaderSkill(), skill);
        EXPECT_EQ(hawk->getFollowParentSkill()->getParentUnit(), falconer);
        stepFrames(2 * kStepsPerSecond);
        EXPECT_EQ(unitsNamed("sample_hawk").size(), 1u) << "made once";
        EXPECT_EQ(traceCount("pet", "start"), 0) << "never casts";
        // Level 1 -> 3: every skill of the pet follows.
        skill->levelUp();
        skill->levelUp();
        EXPECT_EQ(skill->getLevel(), 3);
        // Covers the follow and the attack skill from the hawk's settings; both start at 1 and
        // must have taken both level-ups.
        for (BQSkill* each : hawk->getSkills()) EXPECT_EQ(each->getLevel(), 3) << each->getKey();
        EXPECT_EQ(unitsNamed("sample_hawk").size(), 1u) << "a level-up makes no new pet";
    }

    void patrolRow()
    {
        const ValueMap settings{{"block_type", Value(3)}, {"walk_type", Value(0)}, {"rts_melee_range", Value(20)}};
        BQUnit* guard = unit("sample_outrider", 1, {Value(skill("rts_patrol", {{"range_patrol", Value(120)}, {"cooldown", Value(0.5f)}}))}, kHere, settings);
        auto* patrol = dynamic_cast<BQSkillUnitRTSPatrol*>(guard->getSkillByKey("rts_patrol"));
        ASSERT_NE(patrol, nullptr);
        const ValueMap walker{{"block_type", Value(1)}, {"can_be_blocked", Value(true)}};
        BQUnit* outside = unit("grunt", 0, {}, kHere + Vec2(0, 150), walker);
        // One frame more than the cooldown of 0.5 s, so the refusal below cannot be blamed on the
        // cooldown.
        stepFrames(kStepsPerSecond / 2 + 1);
        EXPECT_EQ(guard->getCurrentSkill(), nullptr);
        ASSERT_FALSE(patrol->canExecute()) << "no enemy in the area";
        // The distances are 50, 30 and about 45 for the offset (40, 20). The nearest is made
        // second, so a search that took the first one found would pick the enemy at 50 and fail.
        BQUnit* farther = unit("grunt", 0, {}, kHere + Vec2(50, 0), walker);
        BQUnit* nearest = unit("grunt", 0, {}, kHere + Vec2(-30, 0), walker);
        unit("grunt", 0, {}, kHere + Vec2(40, 20), walker);
        (void)outside;
        (void)farther;
        // The call does more than answer: the target it found is kept as the fixed target, which
        // is read next without any frame in between.
        ASSERT_TRUE(patrol->canExecute());
        ASSERT_NE(patrol->getFixedTarget(), nullptr);
        EXPECT_EQ(patrol->getFixedTarget()->getUnit(), nearest) << "the nearest, not the first found";
        // The guard walks to the meeting point and is then in the fight.
        ASSERT_NE(stepUntil([guard] { return guard->isInMelee(); }, 3 * kStepsPerSecond), -1);
        EXPECT_TRUE(guard->isFighting(false));
        EXPECT_LT(guard->getPosition().distance(nearest->getPosition()), 60.0f);
        // The skill's part is to bring the guard into the fight. Once there it must no longer be
        // current.
        EXPECT_EQ(guard->getCurrentSkill(), nullptr) << "finished there";
    }

    void followRow()
    {
        BQUnit* leader = unit("sample_falconer", 1,
                              {Value(skill("pet", {{"create_on_init", Value(true)},
                                                   {"pets", Value(ValueVector{Value(ValueMap{{"key", Value("sample_hawk")},
                                                                                             {"position", Value(spotAt(0, 0))}})})}}))},
                              kHere, {{"walk_type", Value(0)}});
        BQUnit* hawk = dynamic_cast<BQSkillUnitPet*>(leader->getSkillByKey("pet"))->getPets().at(0);
        BQSkillUnitFollowParent* follow = hawk->getFollowParentSkill();
        // The leader walks off: the hawk catches up with its returning movement.
        leader->moveToRallyPoint(kHere + Vec2(200, 0), false, true);
        // Ten frames are enough for the leader to have left the hawk behind and for the hawk to
        // switch to its returning movement.
        stepFrames(10);
        EXPECT_TRUE(follow->isReturning());
        // 200 points at the leader's speed of 60 take about 3.3 s, so 5 s leave a margin. The
        // extra second afterwards lets the hawk arrive.
        ASSERT_NE(stepUntil([leader] { return !leader->isMoving(); }, 5 * kStepsPerSecond), -1);
        stepFrames(kStepsPerSecond);
        EXPECT_FALSE(follow->isReturning()) << "back to its own movement once there";
        // Where the hawk belongs: the leader's final position plus the pet's offset. It is taken
        // once, as the leader no longer moves.
        const Vec2 place = leader->getPosition() + follow->getPositionOffset();
        // Standing by a standing leader it keeps wandering, never farther than the radius and a step.
        std::set<float> xs;
        for (int frame = 0; frame < 2 * kStepsPerSecond; ++frame) {
            stepFrames(1);
            // The bound is the radius of 15, the distance at which a move counts as arrived, and 2
            // points for the step. At speed 90 and 60 frames a second one step is 1.5 points.
            EXPECT_LE(hawk->getPosition().distance(place), 15.0f + BQSkillUnitFollowParent::kArrivalDistance + 2.0f);
            xs.insert(hawk->getPositionX());
        }
        // A hawk standing still on its place would satisfy the distance check in each frame; the
        // different x values rule that out.
        EXPECT_GT(xs.size(), 5u) << "it keeps moving";
    }

    void chargeRow() { chargeWith("sample_boar", 5, 5); }

    void latchRow()
    {
        BQUnit* hawk = unit("sample_hawk", 1, {Value(latch())}, kHere, {{"speed", Value(90)}, {"block_type", Value(2)}});
        BQUnit* prey = unit("grunt", 0, {}, kHere + Vec2(60, 0), {{"blood_type", Value("green")},
                                                                   {"head_position", Value(spotAt(0, 20))}});
        ASSERT_NE(stepUntil([this] { return traceCount("unit_attack", "start") == 1; }, 4 * kStepsPerSecond), -1);
        auto* attack = dynamic_cast<BQSkillUnitAttack*>(hawk->getSkillByKey("unit_attack"));
        ASSERT_NE(stepUntil([attack] { return attack->isAttacking(); }, 3 * kStepsPerSecond), -1);
        // The distance is measured to the prey's head, since that is where the hawk lands. It is
        // the "range_to_attack" of 10 plus one point of tolerance.
        EXPECT_LE(hawk->getPosition().distance(prey->getHeadPosition()), 10.0f + 1.0f) << "struck within its reach";
        // The blow lands after the action time, with the prey's blood on the effect.
        ASSERT_NE(stepUntil([prey] { return prey->getHealth() < 100; }, kStepsPerSecond), -1);
        // One blow of 4 from a health of 100.
        EXPECT_EQ(prey->getHealth(), 96);
        ASSERT_NE(attack->getHitObject(), nullptr);
        // The prey's "blood_type" has been handed to the hit effect as its "subtype".
        EXPECT_EQ(BQUtils::getValue(attack->getHitObject()->getSettings(), "subtype").asString(), "green");
        // Clinging: the hawk sits on the head as the prey walks.
        prey->setPosition(prey->getPosition() + Vec2(5, 0));
        stepFrames(1);
        EXPECT_EQ(hawk->getPosition(), prey->getHeadPosition());
        stepFrames(kStepsPerSecond);
        // At or below 92 means at least two blows of 4 have landed without the hawk letting go.
        EXPECT_LE(prey->getHealth(), 92) << "the next attack follows while it stays in range";
    }

    // A boar of the key on the path, three soldiers beside its road.
    void chargeWith(const char* key, int low, int high)
    {
        // The method can run twice in one test. Old "struck footman" entries would end the wait
        // for the first blow at once in the second run.
        clearTrace();
        BQUnit* boar = scene()->spawnUnitOnPath(BQPathSpawn(key, 0, 0, 10).withoutSpawnSkill());
        ASSERT_NE(boar, nullptr);
        BQSkill* made = boar->getSkillByKey("charge");
        auto* dash = dynamic_cast<BQSkillUnitCharge*>(made);
        ASSERT_NE(dash, nullptr);
        // Taken before the charge, as it is the reference both for the doubled speed during it and
        // for the restored speed after it.
        const float speed = boar->getSpeed();
        ASSERT_NE(stepUntil([dash] { return dash->isCharging(); }, 11 * kStepsPerSecond), -1);
        EXPECT_FLOAT_EQ(boar->getSpeed(), 2 * speed);
        EXPECT_FALSE(boar->canBeBlocked());
        // Three soldiers where the boar will be at its first tick.
        std::vector<BQUnit*> soldiers;
        for (int i = 0; i < 3; ++i) {
            // At the doubled speed of 40 the boar covers 20 points in the 0.5 s up to its first
            // tick. The soldiers stand 20, 24 and 28 points ahead, so by then all three are close
            // by and the limit of two decides.
            soldiers.push_back(unit("footman", 1, {}, boar->getPosition() + Vec2(20.0f + 4.0f * i, 5), {{"block_type", Value(2)}}));
        }
        std::vector<int> before;
        for (BQUnit* each : soldiers) before.push_back(each->getHealth());
        ASSERT_NE(stepUntil([this] { return traceCount("charge", "struck footman") > 0; }, kStepsPerSecond), -1);
        int hit = 0;
        for (std::size_t i = 0; i < soldiers.size(); ++i) {
            const int dealt = before[i] - soldiers[i]->getHealth();
            // A soldier without damage is the one the limit spared, so the bounds are not applied
            // to it.
            if (dealt == 0) continue;
            ++hit;
            EXPECT_GE(dealt, low);
            EXPECT_LE(dealt, high);
        }
        EXPECT_EQ(hit, 2) << "at most \"max_units\" a tick";
        // The charge lasts 3 s; the limit gives one second more.
        ASSERT_NE(stepUntil([dash] { return !dash->isCharging(); }, 4 * kStepsPerSecond), -1);
        EXPECT_FLOAT_EQ(boar->getSpeed(), speed) << "its speed back at the end";
        EXPECT_TRUE(boar->canBeBlocked());
        EXPECT_EQ(boar->getCurrentSkill(), nullptr);
        // Out of the way of a next boar's bench.
        boar->removeUnit(false);
        for (BQUnit* each : soldiers) each->removeUnit(false);
    }
};

using Family = BQSkillUnitCompanionsFamilyGLTest;

// --- Edge rows ---

TEST_F(Family, ServitudeTagsRunOutWithoutEndlessDraws)
{
    BQUnit* lich = unit("sample_lich", 0, {Value(servitude())}, kHere);
    auto* raise = dynamic_cast<BQSkillUnitUndeadServitude*>(lich->getSkillByKey("undead_servitude"));
    ASSERT_NE(raise, nullptr);
    std::set<int> drawn;
    // Both ends are included, which makes 111 draws. A set of 111 different tags after them proves
    // that no tag came twice and none was left out.
    for (int i = 0; i <= BQSkillUnitUndeadServitude::kLastTag - BQSkillUnitUndeadServitude::kFirstTag; ++i) {
        drawn.insert(raise->newRaisedTag());
    }
    EXPECT_EQ(drawn.size(), 111u) << "every tag once";
    EXPECT_EQ(*drawn.begin(), BQSkillUnitUndeadServitude::kFirstTag);
    EXPECT_EQ(*drawn.rbegin(), BQSkillUnitUndeadServitude::kLastTag);
    // The draw after the last tag has to end and report -1; a search for a free tag by repeated
    // draws would never return here.
    EXPECT_EQ(raise->newRaisedTag(), -1) << "all taken: no tag, no endless draw";
}

TEST_F(Family, NecromancerOfBothArmiesRaisesEitherSide)
{
    BQUnit* cultist = unit("sample_cultist", 0, {Value(necromancer(2))}, kHere);
    kill(unit("footman", 1, {}, kHere + Vec2(30, 0)));
    kill(unit("grunt", 0, {}, kHere + Vec2(-30, 0)));
    // 130 points away and so out of the range of 100. It shows that serving both armies does not
    // lift the range.
    kill(unit("grunt", 0, {}, kHere + Vec2(0, 130)));
    const std::vector<BQUnit*> zombies = unitsNamed("sample_zombie");
    ASSERT_EQ(zombies.size(), 2u) << "one for each death in range, of either army";
    for (BQUnit* zombie : zombies) EXPECT_EQ(zombie->getArmyType(), cultist->getArmyType());
}

TEST_F(Family, AreaSpawnClaimsEachCorpseForOneCastOnly)
{
    BQUnit* lich = unit("sample_lich", 0,
                        {Value(areaSpawn(ValueMap{{"is_unit", Value(true)}, {"type", Value("sample_zombie")}}))}, kHere);
    auto* cast = dynamic_cast<BQSkillUnitAnimationNecromancer*>(lich->getSkillByKey("area_spawn"));
    ASSERT_NE(cast, nullptr);
    BQUnit* a = unit("footman", 1, {}, kHere + Vec2(20, 0));
    BQUnit* b = unit("footman", 1, {}, kHere + Vec2(-20, 0));
    a->retain();
    b->retain();
    kill(a);
    kill(b);
    // The search and the action are called directly, with no frame between them, so the test can
    // change the corpses in the time a cast would leave. The search itself puts the "claimed" mark
    // on what it finds.
    ASSERT_TRUE(cast->findCorpses());
    EXPECT_EQ(cast->getTargets().size(), 2u);
    EXPECT_TRUE(a->hasModifier("claimed"));
    EXPECT_FALSE(cast->isValidTarget(b)) << "a claimed corpse is refused by the next search";
    // One claimed corpse leaves before the action: it is skipped, the other rises.
    a->removeUnit(false);
    // Read before the action, which removes the body.
    const Vec2 fell = b->getDeathPosition();
    cast->execAction();
    const std::vector<BQUnit*> zombies = unitsNamed("sample_zombie");
    ASSERT_EQ(zombies.size(), 1u);
    EXPECT_EQ(zombies.front()->getPosition(), fell);
    EXPECT_TRUE(b->isRemoved());
    EXPECT_TRUE(cast->getTargets().empty()) << "the list is emptied";
    a->release();
    b->release();
}

TEST_F(Family, AreaSpawnTurnsCorpsesIntoObjectsOnTheirNodes)
{
    BQUnit* lich = unit("sample_lich", 0, {Value(areaSpawn(ValueMap{{"type", Value("sample_bones")}}))}, kHere);
    // The decal is added to the skill's level settings after the unit was made, in good time
    // before the first cast at 8 s.
    lich->getSkillByKey("area_spawn")->getLevelSettings()["decal"] =
        Value(ValueMap{{"type", Value("sample_grave_decal")}, {"center_offset", Value(spotAt(10, 0))}});
    // The body lies 3 points beside its node, so an object placed on the body and one placed on
    // the node can be told apart.
    BQUnit* a = unit("footman", 1, {}, pathNode(0, 40) + Vec2(0, 3));
    a->retain();
    BQUnit* lichOnRoad = lich;
    // Moves the lich beside the road, since its first place was not chosen with the corpse in mind
    // and the cast needs the body in range.
    lichOnRoad->setPosition(pathNode(0, 45));
    kill(a);
    ASSERT_NE(stepUntil([] { return !markedObjects("entities", "bones").empty(); }, 9 * kStepsPerSecond), -1);
    EXPECT_TRUE(a->isRemoved());
    EXPECT_TRUE(unitsNamed("sample_zombie").empty());
    // The corpse is already removed here; the reference taken above is what allows asking for its
    // path data.
    const bqDataPath path = a->getDataPath(false, 0);
    EXPECT_EQ(markedObjects("entities", "bones").front()->getPosition(),
              scene()->getPathNodePosition(path.pathIndex, path.subPathIndex, path.nodeIndex));
    EXPECT_EQ(markedObjects("decals", "grave").size(), 1u);
    a->release();
}

TEST_F(Family, CopiesOfAGremlinOffTheMiddleGoToTheMiddle)
{
    BQUnit* gremlin = scene()->spawnUnitOnPath(BQPathSpawn("sample_gremlin", 0, 2, 5).withoutSpawnSkill());
    ASSERT_NE(gremlin, nullptr);
    BQModifierFactory::getInstance()->applyModifiers(gremlin, Value(mark(BQSkillUnitMogwaiDuplication::kModifierId)), 1,
                                                     true, BQArmy::kNoSource);
    // Room for three cooldowns of 2 s, of which two are used.
    stepFrames(7 * kStepsPerSecond);
    const std::vector<BQUnit*> copies = unitsNamed("sample_gremlin_copy");
    ASSERT_EQ(copies.size(), 2u);
    // The gremlin was set on sub-path 2, so its copies take the middle, 0, and not the other side.
    for (BQUnit* copy : copies) EXPECT_EQ(copy->getSubPathIndex(), 0);
}

TEST_F(Family, PetWithoutFollowStandsAndPetsForgetARemovedLeader)
{
    const ValueVector pets{Value(ValueMap{{"key", Value("sample_hawk")}, {"position", Value(spotAt(-20, 30))}}),
                           Value(ValueMap{{"key", Value("sample_stone_pet")}, {"position", Value(spotAt(20, 30))}})};
    BQUnit* falconer = unit("sample_falconer", 1, {Value(skill("pet", {{"create_on_init", Value(true)}, {"pets", Value(pets)}}))},
                            kHere, {{"walk_type", Value(0)}});
    auto* pet = dynamic_cast<BQSkillUnitPet*>(falconer->getSkillByKey("pet"));
    ASSERT_EQ(pet->getPets().size(), 2u);
    BQUnit* stone = pet->getPets().at(1);
    EXPECT_EQ(stone->getFollowParentSkill(), nullptr);
    falconer->moveToRallyPoint(kHere + Vec2(100, 0), false, true);
    stepFrames(kStepsPerSecond);
    // The leader has walked off meanwhile, but the stone pet has no follow skill and must not have
    // moved by a single point.
    EXPECT_EQ(stone->getPosition(), kHere + Vec2(20, 30)) << "no leader: it stands";
    BQSkillUnitFollowParent* follow = pet->getPets().at(0)->getFollowParentSkill();
    // Keeps the follow skill usable after its leader is removed, so that the next lines can still
    // ask it.
    follow->retain();
    falconer->removeUnit(false);
    EXPECT_EQ(follow->getLeaderSkill(), nullptr) << "the leader skill is gone with its owner";
    // An update without a leader must simply go through; the check is that this call returns.
    follow->update(kFrame);
    follow->release();
}

TEST_F(Family, PetsComeWithTheFirstLevelUpWithoutACast)
{
    const ValueVector pets{Value(ValueMap{{"key", Value("sample_hawk")}, {"position", Value(spotAt(0, 20))}})};
    BQUnit* falconer = unit("sample_falconer", 1, {Value(skill("pet", {{"pets", Value(pets)}}))}, kHere);
    auto* pet = dynamic_cast<BQSkillUnitPet*>(falconer->getSkillByKey("pet"));
    stepFrames(kStepsPerSecond);
    EXPECT_TRUE(pet->getPets().empty());
    // A whole second has gone by without pets, because "create_on_init" is not set either. That
    // leaves the level-up as the one way to get them.
    EXPECT_FALSE(pet->canExecute()) << "no cast without \"animation_start\"";
    pet->levelUp();
    ASSERT_EQ(pet->getPets().size(), 1u);
    // The pet is made during the level-up from 1 to 2 and gets the new level, not the old one.
    for (BQSkill* each : pet->getPets().at(0)->getSkills()) EXPECT_EQ(each->getLevel(), 2);
    // A removed pet leaves the list and a later level-up does not bring it back.
    pet->getPets().at(0)->removeUnit(false);
    EXPECT_TRUE(pet->getPets().empty());
    pet->levelUp();
    EXPECT_TRUE(pet->getPets().empty());
}

TEST_F(Family, PatrolGivesUpATargetBeyondItsArea)
{
    const ValueMap settings{{"block_type", Value(3)}, {"walk_type", Value(0)}, {"speed", Value(20)}, {"rts_melee_range", Value(10)}};
    BQUnit* guard = unit("sample_outrider", 1, {Value(skill("rts_patrol", {{"range_patrol", Value(120)}, {"cooldown", Value(0.5f)}}))}, kHere, settings);
    // 55 points away lies inside the area, whose width of 120 reaches 60 to each side. The guard's
    // speed of 20 is low so that it does not arrive before the runner is moved.
    BQUnit* runner = unit("grunt", 0, {}, kHere + Vec2(55, 0), {{"block_type", Value(1)}});
    ASSERT_NE(stepUntil([guard] { return guard->getCurrentSkill() != nullptr; }, kStepsPerSecond), -1);
    // Still inside 1.5 x the range: it goes on.
    runner->setPosition(kHere + Vec2(70, 0));
    stepFrames(2);
    EXPECT_NE(guard->getCurrentSkill(), nullptr);
    runner->setPosition(kHere + Vec2(150, 0));
    stepFrames(2);
    // Giving up starts at 1.5 times the half-width, 90 points. The runner at 70 was outside the
    // area itself but still pursued; at 150 it is dropped.
    EXPECT_EQ(guard->getCurrentSkill(), nullptr) << "beyond 1.5 x \"range_patrol\" from its rally point";
    EXPECT_FALSE(guard->isInMelee());
}

TEST_F(Family, ChargeDamageIsExactOrWithinItsBounds)
{
    chargeWith("sample_boar_20", 20, 20);
    // An ASSERT in the helper leaves just the helper. Without this line the second charge would
    // run in a scene where the first boar and its soldiers may still stand.
    if (HasFatalFailure()) return;
    chargeWith("sample_boar_wide", 10, 30);
}

TEST_F(Family, AChargeWithoutASpeedMultiplierKeepsItsUnitsPaceAndItsUnitWalksOn)
{
    BQUnit* boar = scene()->spawnUnitOnPath(BQPathSpawn("sample_boar_steady", 0, 0, 10).withoutSpawnSkill());
    ASSERT_NE(boar, nullptr);
    auto* dash = dynamic_cast<BQSkillUnitCharge*>(boar->getSkillByKey("charge"));
    ASSERT_NE(dash, nullptr);
    const float speed = boar->getSpeed();
    // With a speed of zero the comparisons of speed below would pass without saying anything.
    ASSERT_GT(speed, 0.0f);
    ASSERT_NE(stepUntil([dash] { return dash->isCharging(); }, 11 * kStepsPerSecond), -1);
    EXPECT_FLOAT_EQ(boar->getSpeed(), speed) << "an absent multiplier is 1";
    const float charging = boar->getPositionX();
    // Ten frames stay within the first tick, well inside the 3 s of the charge.
    stepFrames(10);
    EXPECT_GT(boar->getPositionX(), charging) << "it charges on";
    ASSERT_NE(stepUntil([dash] { return !dash->isCharging(); }, 4 * kStepsPerSecond), -1);
    EXPECT_FLOAT_EQ(boar->getSpeed(), speed);
    const float after = boar->getPositionX();
    stepFrames(30);
    EXPECT_GT(boar->getPositionX(), after) << "and walks on after it";
}

TEST_F(Family, LatchTakesTheNearerOfTwoTargets)
{
    BQUnit* hawk = unit("sample_hawk", 1, {Value(latch())}, kHere, {{"block_type", Value(2)}});
    // The farther target is made first, at 30 points against 20, so taking the first one found
    // would give the wrong unit.
    BQUnit* thirty = unit("grunt", 0, {}, kHere + Vec2(30, 0));
    BQUnit* twenty = unit("grunt", 0, {}, kHere + Vec2(0, -20));
    (void)thirty;
    auto* attack = dynamic_cast<BQSkillUnitAttack*>(hawk->getSkillByKey("unit_attack"));
    ASSERT_NE(stepUntil([this] { return traceCount("unit_attack", "start") == 1; }, 4 * kStepsPerSecond), -1);
    ASSERT_NE(attack->getFixedTarget(), nullptr);
    EXPECT_EQ(attack->getFixedTarget()->getUnit(), twenty);
}

TEST_F(Family, LatchLetsGoOfATargetLeavingRangeAndLateCallsDoNothing)
{
    BQUnit* hawk = unit("sample_hawk", 1, {Value(latch())}, kHere,
                        {{"block_type", Value(2)}, {"move_type", Value(ValueMap{{"key", Value("in_line")}})}});
    BQUnit* prey = unit("grunt", 0, {}, kHere + Vec2(40, 0));
    auto* attack = dynamic_cast<BQSkillUnitAttack*>(hawk->getSkillByKey("unit_attack"));
    ASSERT_NE(stepUntil([attack] { return attack->isAttacking(); }, 5 * kStepsPerSecond), -1);
    // Remembers the movement the attack put on the hawk. After the release the hawk must have
    // another one.
    BQMovement* during = hawk->getMovement();
    prey->setPosition(kHere + Vec2(300, 0));
    stepFrames(1);
    EXPECT_EQ(hawk->getCurrentSkill(), nullptr) << "out of range: released";
    // Letting go has to clear all of this within one frame: the current skill, the attacking
    // state, the hit effect and the movement.
    EXPECT_FALSE(attack->isAttacking());
    EXPECT_EQ(attack->getHitObject(), nullptr);
    EXPECT_NE(hawk->getMovement(), during) << "its own movement back";
    const int health = prey->getHealth();
    // Calls the two animation callbacks by hand, as if they came after the release. With no target
    // held they must neither cost health nor make the skill current again.
    attack->onAttackHit();
    attack->onAttackAnimationEnd();
    EXPECT_EQ(prey->getHealth(), health) << "a late blow after the release lands nowhere";
    EXPECT_EQ(hawk->getCurrentSkill(), nullptr);
}

using FamilyRow = bqtest::KeyRow<BQSkillUnitCompanionsFamilyGLTest>;
// Gives the parameterised run a suite name of its own, apart from the edge tests.
class BQSkillUnitCompanionsKeysGLTest : public bqtest::KeyTable<BQSkillUnitCompanionsFamilyGLTest> {};

// Plays the one row method that belongs to the current table entry, in a fresh fixture per key, so
// rows cannot disturb each other.
TEST_P(BQSkillUnitCompanionsKeysGLTest, SampleSettingsPlayTheirPart)
{
    runRow();
}

// A further skill key needs a public row method in the fixture and an entry here; a method without
// an entry is never run unless a test calls it. The keys also serve to name the single cases.
INSTANTIATE_TEST_SUITE_P(Keys, BQSkillUnitCompanionsKeysGLTest,
                         testing::Values(FamilyRow{"undead_servitude", &BQSkillUnitCompanionsFamilyGLTest::servitudeRow},
                                         FamilyRow{"unit_necromancer", &BQSkillUnitCompanionsFamilyGLTest::necromancerRow},
                                         FamilyRow{"area_spawn", &BQSkillUnitCompanionsFamilyGLTest::areaSpawnRow},
                                         FamilyRow{"mogwai_duplication", &BQSkillUnitCompanionsFamilyGLTest::duplicationRow},
                                         FamilyRow{"pet", &BQSkillUnitCompanionsFamilyGLTest::petRow},
                                         FamilyRow{"rts_patrol", &BQSkillUnitCompanionsFamilyGLTest::patrolRow},
                                         FamilyRow{"follow", &BQSkillUnitCompanionsFamilyGLTest::followRow},
                                         FamilyRow{"charge", &BQSkillUnitCompanionsFamilyGLTest::chargeRow},
                                         FamilyRow{"unit_attack", &BQSkillUnitCompanionsFamilyGLTest::latchRow}),
                         bqtest::KeyRowName());

} // namespace
