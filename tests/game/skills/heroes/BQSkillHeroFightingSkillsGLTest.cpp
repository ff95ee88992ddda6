// The tank's cannon volley, the earthshake stomp and the geyser hero's two skills on the skill bench: when
// and where the decals fall, which loop plays with which action time, who is seized and who dies.
#include "engine/scene/Node.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQBullet.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQCreateBasicInstance.h"
#include "game/modifiers/BQModifier.h"
#include "game/objects/BQCommonObject.h"
#include "game/skills/BQSkillFactory.h"
#include "game/skills/BQSkillUnitRespawn.h"
#include "game/skills/heroes/BQSkillHeroJigouEarthshake.h"
#include "game/skills/heroes/BQSkillHeroMammothDecalOnDeath.h"
#include "game/skills/heroes/BQSkillHeroMammothMelee.h"
#include "game/skills/heroes/BQSkillHeroMurglunGeyser.h"
#include "game/skills/heroes/BQSkillHeroMurglunPassive.h"
#include "game/skills/heroes/BQSkillUnitAnimationHeroTankCannon.h"
#include "tests/game/support/KeyTable.h"
#include "tests/game/support/SkillBench.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

namespace {

// Bench tests for hero skills: small builder functions return settings maps, the fixture turns
// them into units with animations, and the test bodies step the scene frame by frame. Results are
// read back through the skill trace, the recorded sounds, the objects marked in a layer, and the
// units' health and modifiers. Trace and sounds build up over a test, so tests that loop over rows
// or runs clear what they compare before going on. Times convert at 60 frames a second, so 0.2 s
// is 12 frames. A parameterised suite at the end checks that the factory builds the expected class
// for a key.
constexpr int kTrueDamage = 3;
// Default place of the hero; enemies are placed relative to it, so an offset's length can be
// compared directly with a skill's range.
const Vec2 kHero(400.0f, 300.0f);

using bqtest::at;

// The layer and mark given here are the two arguments the tests pass to markedObjects, so changing
// either one makes the decals impossible to find.
ValueMap decal()
{
    return ValueMap{{"layer", Value("decals")}, {"bench_mark", Value("decal")}};
}

// The two position lists mirror each other, so the sign of a decal's x offset tells which list was
// used. The action comes at 0.02 s, just over one frame after the animation begins, while the
// decals are spread over 0.4 s: they outlast the action that lays them.
ValueMap cannon(int loops)
{
    return ValueMap{{"key", Value("hero_tank_cannon")}, {"id", Value("cannon")}, {"cooldown", Value(1)},
                    {"range", Value(200)}, {"loop_time", Value(loops)}, {"animation_loop", Value("fire")},
                    {"action_time", Value(0.02f)}, {"decal", Value(decal())}, {"delay_decals", Value(0.2f)},
                    {"decals_positions", Value(ValueVector{Value(at(40, 0)), Value(at(80, 0)), Value(at(120, 0))})},
                    {"decals_positions_flipped", Value(ValueVector{Value(at(-40, 0)), Value(at(-80, 0)), Value(at(-120, 0))})},
                    {"sound_loop", Value(ValueMap{{"id", Value("cannon_loop")}})},
                    {"sound_end", Value(ValueMap{{"id", Value("cannon_end")}, {"delay", Value(0.5f)}})}};
}

// It heals 0 points, so it serves purely as a visible marker: hasModifier can see it, but it never
// disturbs the health figures the earthshake test compares.
ValueMap quakeModifier()
{
    return ValueMap{{"key", Value("heal")}, {"id", Value("quake")}, {"healing_points", Value(0)},
                    {"tick_time", Value(1.0f)}, {"duration", Value(5)}};
}

// Three loops over two animations force the list to wrap round, and the unequal times, 3 and 9
// frames, show which entry a loop used. There is no "range" here; the range test adds it.
ValueMap earthshake()
{
    return ValueMap{{"key", Value("jigou_earthshake")}, {"id", Value("earthshake")}, {"cooldown", Value(1)},
                    {"loops", Value(3)}, {"max_units", Value(10)},
                    {"animation_loop", Value(ValueVector{Value("stompA"), Value("stompB")})},
                    {"action_time", Value(ValueVector{Value(0.05f), Value(0.15f)})},
                    {"modifier", Value(quakeModifier())},
                    {"area_damage", Value(ValueMap{{"damage", Value(7)}, {"damage_type", Value(kTrueDamage)}})}};
}

// The stun has a different duration for levels 1, 2 and 3, so the level at which it is applied
// matters. Range 150 takes in both enemies of the seizing test, at 50 and 60.
ValueMap geyser()
{
    return ValueMap{{"key", Value("murglun_geyser")}, {"id", Value("geyser")}, {"cooldown", Value(1)},
                    {"range", Value(150)}, {"animation_start", Value("cast")}, {"action_time", Value(0.02f)},
                    {"modifier_stun", Value(ValueMap{{"key", Value("stun")}, {"id", Value("geyser_stun")},
                                                     {"duration", Value(ValueVector{Value(1), Value(2), Value(3)})}})},
                    {"object", Value(ValueMap{{"layer", Value("decals")}, {"bench_mark", Value("geyser")}})},
                    {"fx_instakill", Value("")}};
}

// "width" and "height_offset" are half extents: the drawn offsets run from -60 to 60 and from -20
// to 20. The drop does no damage, so only its place, opacity and cooldown are of interest.
ValueMap dropper()
{
    const ValueMap drop{{"type", Value("parabole")}, {"t1", Value(30)}, {"step", Value(30)}, {"g", Value(-1.0f)},
                        {"damage_min", Value(0)}, {"damage_max", Value(0)}};
    return ValueMap{{"key", Value("murglun_passive")}, {"id", Value("rain")}, {"cooldown", Value(2)},
                    {"width", Value(60)}, {"height_offset", Value(20)}, {"height", Value(300)},
                    {"proyectile", Value(drop)}};
}

// The range 8 to 12 is also what the whirlwind test expects of its hits, and ancestral() builds on
// this map, so a change here reaches both.
ValueMap mammothMelee()
{
    return ValueMap{{"key", Value("mammoth_melee")}, {"id", Value("melee")}, {"cooldown", Value(1)},
                    {"damage_min", Value(8)}, {"damage_max", Value(12)}, {"animation_start", Value("fire")},
                    {"action_time", Value(0.02f)}};
}

// The area damage names a range and a type but no amount, because the amount comes from the
// owner's melee skill. Passing false leaves the trigger key out altogether, which tests the
// default rather than an explicit 0.
ValueMap whirlwind(bool withTrigger = true)
{
    ValueMap settings{{"key", Value("mammoth_whirlwind")}, {"id", Value("whirlwind")}, {"type", Value(2)},
                      {"cooldown", Value(1)}, {"animation_start", Value("fire")}, {"action_time", Value(0.02f)},
                      {"area_damage", Value(ValueMap{{"range", Value(70)}, {"damage_type", Value(kTrueDamage)}})}};
    if (withTrigger) settings["attack_count_trigger"] = Value(3);
    return settings;
}

// Starts from the melee settings and replaces key and id, keeping damage and animation. The
// caller's map holds only the range and target limit under test; an empty map exercises the
// skill's own defaults.
ValueMap ancestral(const ValueMap& fear)
{
    ValueMap settings = mammothMelee();
    settings["key"] = Value("ancestral_force");
    settings["id"] = Value("ancestral");
    ValueMap withModifier = fear;
    // Again a modifier healing 0 points, used as a marker for who was reached.
    withModifier["fear_modifier"] = Value(ValueMap{{"key", Value("heal")}, {"id", Value("afraid")},
                                                   {"healing_points", Value(0)}, {"tick_time", Value(1.0f)},
                                                   {"duration", Value(2)}});
    settings["fear"] = Value(withModifier);
    return settings;
}

// Range 100 lies between the two enemies of its test, at 60 and 300, so one blocks the help and
// the other does not.
ValueMap mammothPassive()
{
    return ValueMap{{"key", Value("hero_mammoth_passive")}, {"id", Value("passive")}, {"cooldown", Value(1)},
                    {"range", Value(100)},
                    {"modifier", Value(ValueMap{{"key", Value("heal")}, {"id", Value("calm")}, {"healing_points", Value(0)},
                                                {"tick_time", Value(1.0f)}, {"duration", Value(5)}})}};
}

// The fx entry carries no "duration" on purpose for the test: the skill has to work it out and
// write it in, and the test reads it from there.
ValueMap deathDecal()
{
    return ValueMap{{"key", Value("mammoth_decal_on_death")}, {"id", Value("decal")}, {"action_time", Value(0.1f)},
                    {"fade_animation", Value("fade")},
                    {"fx", Value(ValueVector{Value(ValueMap{{"key", Value("fx_loop_floor")}, {"layer", Value("decals")},
                                                            {"bench_mark", Value("dust")}})})}};
}

// A respawn whose second wind always succeeds.
class InstantRespawn : public BQSkillUnitRespawn {
public:
    void start() override
    {
        BQSkillUnitRespawn::start();
        // Set after the base start has run, so that it overrides whatever value the base left in
        // the flag.
        _instantRespawn = true;
    }
};

// The row methods are public because the key table at the end takes their addresses from outside
// the class. The helpers can stay protected, since the test bodies are members of derived classes.
class BQSkillHeroFightingSkillsGLTest : public bqtest::SkillBench {
public:
    // Rows of the key table: the key builds its own kind.
    template <typename Kind>
    void builds(const ValueMap& settings)
    {
        // The owner carries an unrelated skill, so the one under test comes solely from the direct
        // factory call below.
        BQUnit* owner = hero(ValueMap{{"key", Value("spawn")}});
        ASSERT_NE(owner, nullptr);
        ValueMap copy = settings;
        BQSkill* made = BQSkillFactory::getInstance()->create(owner, copy);
        ASSERT_NE(made, nullptr);
        // The cast accepts the expected class or one derived from it; a factory that fell back to
        // a common base class would fail here.
        EXPECT_NE(dynamic_cast<Kind*>(made), nullptr);
    }
    void cannonRow() { builds<BQSkillUnitAnimationHeroTankCannon>(cannon(2)); }
    void earthshakeRow() { builds<BQSkillHeroJigouEarthshake>(earthshake()); }
    void geyserRow() { builds<BQSkillHeroMurglunGeyser>(geyser()); }
    void passiveRow() { builds<BQSkillHeroMurglunPassive>(dropper()); }
    void mammothMeleeRow() { builds<BQSkillHeroMammothMelee>(mammothMelee()); }
    void whirlwindRow() { builds<BQSkillHeroMammothWhirlwind>(whirlwind()); }
    void ancestralRow() { builds<BQSkillHeroMammothAncestralForce>(ancestral(ValueMap())); }
    void mammothPassiveRow() { builds<BQSkillHeroMammothPassive>(mammothPassive()); }
    void deathDecalRow() { builds<BQSkillHeroMammothDecalOnDeath>(deathDecal()); }

protected:
    void SetUp() override
    {
        // The base bench must be set up before animations can be added, and the animations must
        // exist before a test builds units that name them. The frame counts matter: the six-frame
        // ones set how long a loop or a fade lasts, and the waits in the tests are sized to that.
        SkillBench::SetUp();
        for (const char* name : {"idle", "walk"}) addAnimation(name, 1);
        addAnimation("fire", 6);
        addAnimation("stompA", 6);
        addAnimation("stompB", 6);
        addAnimation("cast", 3);
        addAnimation("fade", 6);
    }

    BQUnit* hero(const ValueMap& skill, const Vec2& place = kHero) { return heroWith(ValueVector{Value(skill)}, place); }

    // Army type 1 here against 0 in enemy() is what puts the two on opposing sides. The unit gets
    // the animations of all the skills tested here, so one helper serves them all; a skill with a
    // new animation needs its name added both here and in SetUp.
    BQUnit* heroWith(const ValueVector& skills, const Vec2& place = kHero)
    {
        const ValueMap settings{{"type", Value("bench_hero")}, {"army_type", Value(1)}, {"health", Value(500)},
                                {"walk_type", Value(2)}, {"is_hero", Value(true)}};
        return placeUnit(withAnimations(withSkills(settings, skills), {"idle", "walk", "fire", "stompA", "stompB", "cast",
                                                                       "fade"}),
                         place);
    }

    // Enemies have no skills, so they never act on the hero. Pass a larger health where a target
    // has to outlast repeated hits.
    BQUnit* enemy(const Vec2& place, int health = 100)
    {
        const ValueMap settings{{"type", Value("grunt")}, {"army_type", Value(0)}, {"health", Value(health)},
                                {"walk_type", Value(2)}};
        return placeUnit(withAnimations(settings, {"idle", "walk"}), place);
    }

    // Steps until the skill starts on its own (at most four seconds).
    void stepUntilStarted(const std::string& id)
    {
        // The count covers the whole trace, so a start recorded earlier satisfies this at once
        // without a step; call clearTrace before waiting for a second run. A failure here returns
        // from this helper only, not from the calling test.
        ASSERT_GE(stepUntil([&] { return traceCount(id, "start") > 0; }, 240), 0) << id << " never started";
    }

    // Frames of the trace's events of the skill whose text starts with the prefix.
    std::vector<int> framesOf(const std::string& id, const std::string& prefix) const
    {
        std::vector<int> frames;
        for (const BQSkillTraceEntry& entry : trace()) {
            // Searching backwards from position 0 can match only at the very beginning, so this is
            // a starts-with test: "loop " matches "loop stompA". Frames come out in trace order,
            // which lets callers pair the k-th loop with the k-th hit.
            if (entry.skillId == id && entry.event.rfind(prefix, 0) == 0) frames.push_back(static_cast<int>(entry.frame));
        }
        return frames;
    }
};

// --- The cannon ---

// Three offsets 0.2 s apart: one decal at the first action, one 12 frames later, one 24 frames later, at the
// floor position + offset + (0, 5) in list order.
TEST_F(BQSkillHeroFightingSkillsGLTest, TheCannonLaysItsDecalsInOrderDelayDecalsApart)
{
    BQUnit* tank = hero(cannon(3));
    ASSERT_NE(tank, nullptr);
    ASSERT_NE(enemy(kHero + Vec2(100, 0)), nullptr);
    stepUntilStarted("cannon");
    // The frame on which the first decal appears is the zero point for the counts below, so the
    // test does not depend on the exact frame of the action.
    const int volley = stepUntil([] { return !markedObjects("decals", "decal").empty(); }, 60);
    ASSERT_GE(volley, 0);
    const Vec2 floor = tank->getFloorPosition();
    ASSERT_EQ(markedObjects("decals", "decal").size(), 1u);
    std::vector<int> counts;
    for (int frame = 0; frame < 30; ++frame) {
        // Stepping comes before counting, so counts[i] is the state i + 1 frames after the first
        // decal. The second is due at frame 12: counts[10] is frame 11 and still 1, counts[12] is
        // frame 13 and already 2. counts[11], the due frame itself, is left unchecked to allow for
        // rounding; the third decal is bracketed in the same way by counts[22] and counts[24].
        stepFrames(1);
        counts.push_back(static_cast<int>(markedObjects("decals", "decal").size()));
    }
    EXPECT_EQ(counts[10], 1);
    EXPECT_EQ(counts[12], 2) << "the second decal 0.2 s after the first";
    EXPECT_EQ(counts[22], 2);
    EXPECT_EQ(counts[24], 3) << "the third 0.4 s after the first";
    const std::vector<BQCommonObject*> decals = markedObjects("decals", "decal");
    ASSERT_EQ(decals.size(), 3u);
    for (size_t k = 0; k < 3; ++k) {
        // For k = 0, 1, 2 this gives 40, 80 and 120, the offsets of the unmirrored list. Comparing
        // by index also checks the order in which the decals were laid.
        EXPECT_NEAR(decals[k]->getPositionX(), floor.x + 40.0f * static_cast<float>(k + 1), 0.01f);
        EXPECT_NEAR(decals[k]->getPositionY(), floor.y + 5.0f, 0.01f);
    }
}

// A mirrored tank lays its decals from the mirrored list only.
TEST_F(BQSkillHeroFightingSkillsGLTest, AMirroredCannonUsesTheMirroredListOnly)
{
    BQUnit* tank = hero(cannon(3));
    ASSERT_NE(tank, nullptr);
    ASSERT_NE(enemy(kHero + Vec2(-100, 0)), nullptr);
    stepUntilStarted("cannon");
    // Mirrored by hand after the start but before the action lays anything, so the result does not
    // depend on whether the tank turns towards its target by itself.
    tank->flipX(true);
    // Covers the wait for the first action and the 24 frames until the third decal.
    stepFrames(40);
    const Vec2 floor = tank->getFloorPosition();
    const std::vector<BQCommonObject*> decals = markedObjects("decals", "decal");
    ASSERT_EQ(decals.size(), 3u);
    for (size_t k = 0; k < 3; ++k) {
        EXPECT_NEAR(decals[k]->getPositionX(), floor.x - 40.0f * static_cast<float>(k + 1), 0.01f);
    }
}

// The loop sound starts at the first action loop; with three loops the last fades it and plays the end sound,
// and the later loops lay no more decals. With one loop the end handling never runs.
TEST_F(BQSkillHeroFightingSkillsGLTest, TheCannonSoundsFollowItsLoops)
{
    struct Row {
        int loops;
        bool endHandled;
    };
    for (const Row& row : {Row{3, true}, Row{1, false}}) {
        SCOPED_TRACE(row.loops);
        // The recorded sounds are shared by both rows; without clearing them the "cannon_end" of
        // the first row would be found again in the second, where none is expected.
        sounds().played.clear();
        sounds().volumes.clear();
        sounds().stopped.clear();
        ValueMap settings = cannon(row.loops);
        // 80 frames are stepped below, about 1.3 s. With the builder's cooldown of 1 s a second
        // volley could begin within them and add decals and sounds; 3 s keeps it out.
        settings["cooldown"] = Value(3);
        BQUnit* tank = hero(settings);
        ASSERT_NE(tank, nullptr);
        BQUnit* target = enemy(kHero + Vec2(100, 0), 10000);
        ASSERT_NE(target, nullptr);
        stepUntilStarted("cannon");
        // Has to be long enough for three loops of the six-frame animation and then the end sound,
        // which is delayed by 0.5 s, or 30 frames.
        stepFrames(80);
        const std::vector<std::string>& played = sounds().played;
        ASSERT_FALSE(played.empty());
        EXPECT_EQ(played.front(), "cannon_loop");
        const bool ended = std::find(played.begin(), played.end(), "cannon_end") != played.end();
        EXPECT_EQ(ended, row.endHandled);
        EXPECT_EQ(!sounds().stopped.empty(), row.endHandled) << "the loop sound stops after its fade only at the end";
        // With three loops, a decal list laid at each action would give 9 here.
        EXPECT_EQ(markedObjects("decals", "decal").size(), 3u) << "only the first action lays decals";
        // Tank, target and decals go before the next row, or its counts would include them. The
        // trace is cleared too, as stepUntilStarted would otherwise return on the old start.
        tank->removeFromParent();
        target->removeFromParent();
        for (BQCommonObject* object : markedObjects("decals", "decal")) object->removeFromParent();
        clearTrace();
    }
}

// "min_units" 2: one enemy is not enough; the range is the plain "range" whatever the range factor.
TEST_F(BQSkillHeroFightingSkillsGLTest, TheCannonWaitsForMinUnitsInThePlainRange)
{
    ValueMap settings = cannon(1);
    settings["min_units"] = Value(2);
    BQUnit* tank = hero(settings);
    ASSERT_NE(tank, nullptr);
    auto* skill = dynamic_cast<BQSkillUnitAnimationHeroTankCannon*>(tank->getSkill("cannon"));
    ASSERT_NE(skill, nullptr);
    ASSERT_NE(enemy(kHero + Vec2(100, 0)), nullptr);
    // Just past the cooldown of 1 s, so it is the lack of a second unit, and not the cooldown,
    // that holds the skill back.
    stepFrames(62);
    EXPECT_EQ(traceCount("cannon", "start"), 0);
    EXPECT_FALSE(skill->canExecute());
    BQUnit* far = enemy(kHero + Vec2(250, 0));
    // Doubled, the range would be 400 and would take in the unit at 250; the rejection below shows
    // that the factor is ignored.
    skill->multiplyRangeFactor(2.0f);
    EXPECT_FALSE(skill->canExecute()) << "250 is beyond the plain range 200";
    EXPECT_FALSE(skill->isValidTarget(far));
    // The second unit within 200, beside the one at 100, which meets "min_units" while the one at
    // 250 still does not count.
    ASSERT_NE(enemy(kHero + Vec2(0, 150)), nullptr);
    EXPECT_TRUE(skill->canExecute());
}

// --- The earthshake ---

// Three loops of a two-entry list play A, B, A with their own action times; the next run starts at A again.
TEST_F(BQSkillHeroFightingSkillsGLTest, TheEarthshakeLoopsThroughItsListWithTheMatchingActionTimes)
{
    BQUnit* jigou = hero(earthshake());
    ASSERT_NE(jigou, nullptr);
    ASSERT_NE(enemy(kHero + Vec2(60, 0), 10000), nullptr);
    auto* skill = dynamic_cast<BQSkillHeroJigouEarthshake*>(jigou->getSkill("earthshake"));
    ASSERT_NE(skill, nullptr);
    // The second run proves the restart: an index carried on from A, B, A would make it play B, A,
    // B.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        clearTrace();
        stepUntilStarted("earthshake");
        // Enough for three loops, yet shorter than the 60-frame cooldown, so the trace holds one
        // run and the sizes can be compared exactly.
        stepFrames(50);
        const std::vector<std::string> events = traceEvents("earthshake");
        std::vector<std::string> loops;
        for (const std::string& event : events) {
            if (event.rfind("loop ", 0) == 0) loops.push_back(event);
        }
        EXPECT_EQ(loops, (std::vector<std::string>{"loop stompA", "loop stompB", "loop stompA"}));
        const std::vector<int> starts = framesOf("earthshake", "loop ");
        const std::vector<int> hits = framesOf("earthshake", "shake");
        ASSERT_EQ(starts.size(), 3u);
        ASSERT_EQ(hits.size(), 3u);
        // 0.05 s is 3 frames and 0.15 s is 9. One frame of tolerance absorbs rounding and still
        // keeps the two apart.
        EXPECT_NEAR(hits[0] - starts[0], 3, 1) << "0.05 s";
        EXPECT_NEAR(hits[1] - starts[1], 9, 1) << "0.15 s";
        EXPECT_NEAR(hits[2] - starts[2], 3, 1);
        // The counter keeps its final value after the run ends; it is not set back until the skill
        // runs again.
        EXPECT_EQ(skill->getLoopCounter(), 3);
    }
}

// Without "modifier" nothing qualifies and the skill never runs; without "range" a far unit counts; "damage"
// deals exactly damage x the hero's multiplier at every hit.
TEST_F(BQSkillHeroFightingSkillsGLTest, TheEarthshakeTargetsAndDamage)
{
    ValueMap bare = earthshake();
    // The same skill without its modifier, under its own id so that the traces of the two heroes
    // do not mix. It faces the same enemy as the complete one, so the missing modifier is the one
    // difference that can stop it.
    bare.erase("modifier");
    bare["id"] = Value("bare");
    BQUnit* idle = hero(bare, kHero + Vec2(0, -200));
    ASSERT_NE(idle, nullptr);
    BQUnit* jigou = hero(earthshake());
    ASSERT_NE(jigou, nullptr);
    jigou->setDamageMultiplier(2.0f);
    BQUnit* far = enemy(kHero + Vec2(600, 0), 1000);
    ASSERT_NE(far, nullptr);
    EXPECT_FALSE(idle->getSkill("bare")->canExecute());
    stepUntilStarted("earthshake");
    // Records health on change only, starting with the full value. The exact list 1000, 986, 972,
    // 958 therefore also rules out a fourth hit or damage from another source.
    std::vector<int> healths{far->getHealth()};
    for (int frame = 0; frame < 50; ++frame) {
        stepFrames(1);
        if (far->getHealth() != healths.back()) healths.push_back(far->getHealth());
    }
    EXPECT_EQ(healths, (std::vector<int>{1000, 986, 972, 958})) << "three hits of 7 x 2";
    EXPECT_TRUE(far->hasModifier("quake"));
    EXPECT_EQ(traceCount("bare", "start"), 0);
}

// With "range" a unit beyond it is not a target; a unit excluding the modifier's id is not either.
TEST_F(BQSkillHeroFightingSkillsGLTest, TheEarthshakeRangeAndExcludedModifier)
{
    ValueMap settings = earthshake();
    // Places the limit between the two units at 80 and 120.
    settings["range"] = Value(100);
    BQUnit* jigou = hero(settings);
    ASSERT_NE(jigou, nullptr);
    auto* skill = dynamic_cast<BQSkillHeroJigouEarthshake*>(jigou->getSkill("earthshake"));
    ASSERT_NE(skill, nullptr);
    BQUnit* near = enemy(kHero + Vec2(80, 0));
    BQUnit* far = enemy(kHero + Vec2(120, 0));
    const ValueMap immune{{"type", Value("grunt")}, {"army_type", Value(0)}, {"health", Value(100)}, {"walk_type", Value(2)},
                          {"modifiers_excludes", Value(ValueVector{Value("quake")})}};
    // Stands closer than the accepted unit, so range cannot be the reason for its rejection; only
    // the excluded id "quake" can.
    BQUnit* excluding = placeUnit(withAnimations(immune, {"idle", "walk"}), kHero + Vec2(20, 0));
    EXPECT_TRUE(skill->isValidTarget(near));
    EXPECT_FALSE(skill->isValidTarget(far));
    EXPECT_FALSE(skill->isValidTarget(excluding));
}

// A list of action times shorter than the animation list: the last time serves the missing entries.
TEST_F(BQSkillHeroFightingSkillsGLTest, AShortActionTimeListLendsItsLastEntry)
{
    ValueMap settings = earthshake();
    // One time for two animations. The second loop has no entry of its own and borrows 0.05 s.
    settings["action_time"] = Value(ValueVector{Value(0.05f)});
    BQUnit* jigou = hero(settings);
    ASSERT_NE(jigou, nullptr);
    ASSERT_NE(enemy(kHero + Vec2(60, 0), 10000), nullptr);
    stepUntilStarted("earthshake");
    stepFrames(50);
    const std::vector<int> starts = framesOf("earthshake", "loop ");
    const std::vector<int> hits = framesOf("earthshake", "shake");
    ASSERT_EQ(hits.size(), 3u);
    // 3 frames, where the full list would have given 9 for this loop.
    EXPECT_NEAR(hits[1] - starts[1], 3, 1);
}

// --- The geyser ---

// One unit per execution, stunned at level 1 whatever the skill's level, the geyser object under it, and the
// unit dead 0.266 s later.
TEST_F(BQSkillHeroFightingSkillsGLTest, TheGeyserSeizesOneUnitAndKillsIt)
{
    BQUnit* murglun = placeUnit(withAnimations(withSkills({{"type", Value("bench_hero")}, {"army_type", Value(1)},
                                                           {"health", Value(500)}, {"walk_type", Value(2)}},
                                                          ValueVector{Value(geyser())}),
                                               {"idle", "walk", "cast"}),
                                kHero, 3);
    ASSERT_NE(murglun, nullptr);
    BQSkill* skill = murglun->getSkill("geyser");
    ASSERT_NE(skill, nullptr);
    // At level 3 a stun that followed the skill would have level 3 and last 3 s; the check below
    // expects level 1 regardless.
    skill->setLevel(3);
    BQUnit* first = enemy(kHero + Vec2(50, 0));
    BQUnit* second = enemy(kHero + Vec2(60, 0));
    stepUntilStarted("geyser");
    ASSERT_GE(stepUntil([&] { return !framesOf("geyser", "geyser").empty(); }, 30), 0);
    // Adds two booleans, so 1 means exactly one of them. Which unit is taken is left open; the
    // pointers below sort out the seized and the spared one.
    const int stunned = first->hasModifier("geyser_stun") + second->hasModifier("geyser_stun");
    EXPECT_EQ(stunned, 1) << "exactly one unit seized";
    BQUnit* seized = first->hasModifier("geyser_stun") ? first : second;
    BQUnit* spared = seized == first ? second : first;
    EXPECT_EQ(seized->getModifier("geyser_stun")->getLevel(), 1);
    EXPECT_EQ(markedObjects("decals", "geyser").size(), 1u);
    // 0.266 s is about 16 frames. After 14 the unit must still live; after 4 more, 18 in all, it
    // must be dead.
    stepFrames(14);
    EXPECT_FALSE(seized->isDead()) << "not before 0.266 s";
    stepFrames(4);
    EXPECT_TRUE(seized->isDead());
    EXPECT_FALSE(spared->isDead());
}

// A seized unit that dies or leaves the level within the 0.266 s is not exploded.
TEST_F(BQSkillHeroFightingSkillsGLTest, AGeyserTargetGoneInTheMeantimeIsLeftAlone)
{
    for (bool removed : {false, true}) {
        SCOPED_TRACE(removed ? "removed" : "killed");
        clearTrace();
        BQUnit* murglun = hero(geyser(), kHero + Vec2(0, removed ? 100 : 0));
        ASSERT_NE(murglun, nullptr);
        BQUnit* victim = enemy(murglun->getPosition() + Vec2(50, 0));
        stepUntilStarted("geyser");
        ASSERT_GE(stepUntil([&] { return !framesOf("geyser", "geyser").empty(); }, 30), 0);
        // Both ways a target can vanish while the geyser waits: taken out of the level, or still
        // known but dead. The 1000 points are ten times the victim's health, so it dies at once.
        if (removed) {
            victim->removeUnit(false);
        } else {
            victim->receiveDamage(1000, kTrueDamage, 0, BQUnit::DamageCallback());
        }
        // Well past the 16 frames of the delay, so a pending explosion would have come by now. The
        // trace is what is checked, because a removed unit can no longer be asked about its state.
        stepFrames(30);
        EXPECT_TRUE(framesOf("geyser", "instakill").empty());
        murglun->removeFromParent();
    }
}

// The passive's impact points stay inside ±"width" and ±"height_offset" over 1000 seeded draws and reach both
// sides; one drop starts "height" above the impact line, invisible, and is fully shown after 0.3 s.
TEST_F(BQSkillHeroFightingSkillsGLTest, ThePassiveDropsInsideItsRectangle)
{
    BQUnit* murglun = hero(dropper());
    ASSERT_NE(murglun, nullptr);
    auto* skill = dynamic_cast<BQSkillHeroMurglunPassive*>(murglun->getSkill("rain"));
    ASSERT_NE(skill, nullptr);
    // Each flag needs a draw beyond half the extent on its side, for instance x below -30 out of
    // -60. Draws confined to one side or bunched round the centre would leave a flag unset.
    bool left = false, right = false, up = false, down = false;
    for (int draw = 0; draw < 1000; ++draw) {
        const Vec2 offset = skill->drawImpactOffset();
        ASSERT_LE(std::abs(offset.x), 60.0f);
        ASSERT_LE(std::abs(offset.y), 20.0f);
        left |= offset.x < -30.0f;
        right |= offset.x > 30.0f;
        down |= offset.y < -10.0f;
        up |= offset.y > 10.0f;
    }
    EXPECT_TRUE(left && right && up && down);

    // Started by hand, so the test need not wait out the cooldown and knows the frame on which the
    // drop appears.
    skill->start();
    BQBullet* drop = nullptr;
    for (engine::Node* child : BQUtils::getGameplayLayer("top")->getChildren()) {
        if (auto* bullet = dynamic_cast<BQBullet*>(child)) drop = bullet;
    }
    ASSERT_NE(drop, nullptr);
    // Exactly 300 above the hero's own y: the drawn y offset of up to 20 does not enter the
    // starting height, while the x offset does shift the drop, as the next check allows.
    EXPECT_NEAR(drop->getPositionY(), kHero.y + 300.0f, 0.01f);
    EXPECT_LE(std::abs(drop->getPositionX() - kHero.x), 60.0f);
    EXPECT_EQ(drop->getOpacity(), 0);
    // 19 frames are about 0.317 s, just past the 0.3 s fade-in. The cooldown has run since the
    // start, so about 1.68 s of the 2 s remain.
    stepFrames(19);
    EXPECT_EQ(drop->getOpacity(), 255);
    EXPECT_NEAR(skill->getRemainingCooldown(), 2.0f - 19 * kFrame, 0.05f);
}

// --- The mammoth ---

// Trigger 3: starts 1 and 2 only count, 3 arms the skill for the loop, 4 performs and goes back to counting;
// a death resets the count.
TEST_F(BQSkillHeroFightingSkillsGLTest, TheWhirlwindCountsArmsPerformsAndResets)
{
    BQUnit* mammoth = placeUnit(withAnimations(withSkills({{"type", Value("bench_hero")}, {"army_type", Value(1)},
                                                           {"health", Value(500)}, {"walk_type", Value(2)}},
                                                          ValueVector{Value(mammothMelee()), Value(whirlwind())}),
                                               {"idle", "walk", "fire"}),
                                kHero);
    ASSERT_NE(mammoth, nullptr);
    auto* skill = dynamic_cast<BQSkillHeroMammothWhirlwind*>(mammoth->getSkill("whirlwind"));
    ASSERT_NE(skill, nullptr);
    ASSERT_EQ(skill->getTrigger(), 3);
    // The expected state after each successive start. The switch to automatic at 3 is what lets
    // the skill loop launch the fourth start by itself; after that one the skill must be manual
    // again.
    const struct {
        int counter;
        int type;
        bool performed;
    } steps[] = {{1, BQSkill::kManualOnly, false}, {2, BQSkill::kManualOnly, false}, {3, BQSkill::kAutomatic, false},
                 {0, BQSkill::kManualOnly, true}};
    for (const auto& step : steps) {
        // No frame is stepped in this test, so these calls are the only thing that moves the
        // counter. The trace is not cleared between them, which works because the one performing
        // step comes last.
        skill->start();
        EXPECT_EQ(skill->getCounter(), step.counter);
        EXPECT_EQ(skill->getType(), step.type);
        EXPECT_EQ(traceCount("whirlwind", "start") > 0, step.performed);
    }
    skill->start();
    skill->start();
    skill->start();
    ASSERT_EQ(skill->getType(), BQSkill::kAutomatic);
    // Dies while armed, the state in which a reset matters most: both the count and the type have
    // to go back, or the whirlwind would still be ready after a respawn.
    skill->onDeath(true);
    EXPECT_EQ(skill->getCounter(), 0);
    EXPECT_EQ(skill->getType(), BQSkill::kManualOnly);
}

// Without "attack_count_trigger" the trigger stays 0: the first counted start performs.
TEST_F(BQSkillHeroFightingSkillsGLTest, AWhirlwindWithoutTriggerPerformsAtTheFirstStart)
{
    // With the trigger at 0 there is no arming phase: a single start both performs and sets the
    // counter back to 0.
    BQUnit* mammoth = hero(whirlwind(false));
    ASSERT_NE(mammoth, nullptr);
    auto* skill = dynamic_cast<BQSkillHeroMammothWhirlwind*>(mammoth->getSkill("whirlwind"));
    ASSERT_NE(skill, nullptr);
    skill->start();
    EXPECT_EQ(traceCount("whirlwind", "start"), 1);
    EXPECT_EQ(skill->getCounter(), 0);
}

// Each unit the whirlwind hits takes the melee skill's damage, as it stands now, times the multiplier.
TEST_F(BQSkillHeroFightingSkillsGLTest, TheWhirlwindDamageFollowsTheMeleeRange)
{
    BQUnit* mammoth = placeUnit(withAnimations(withSkills({{"type", Value("bench_hero")}, {"army_type", Value(1)},
                                                           {"health", Value(500)}, {"walk_type", Value(2)}},
                                                          ValueVector{Value(mammothMelee()), Value(whirlwind())}),
                                               {"idle", "walk", "fire"}),
                                kHero);
    ASSERT_NE(mammoth, nullptr);
    auto* skill = dynamic_cast<BQSkillHeroMammothWhirlwind*>(mammoth->getSkill("whirlwind"));
    auto* melee = dynamic_cast<BQSkillUnitAnimationMelee*>(mammoth->getSkill("melee"));
    ASSERT_NE(skill, nullptr);
    ASSERT_NE(melee, nullptr);
    // Twenty hits of at most 12 take no more than 240 of the 1000 points, so the victim is alive
    // for the last hit, and a difference in health always equals the damage dealt.
    BQUnit* victim = enemy(kHero + Vec2(30, 0), 1000);
    for (int k = 0; k < 20; ++k) {
        const int before = victim->getHealth();
        skill->applyToTarget(victim);
        EXPECT_GE(before - victim->getHealth(), 8);
        EXPECT_LE(before - victim->getHealth(), 12);
    }
    // Changed after both skills were built: a range copied at creation would still give 8 to 12.
    // Equal bounds remove the randomness, so the hit is exactly 30 x 1.5 = 45.
    melee->setDamageMin(30);
    melee->setDamageMax(30);
    mammoth->setDamageMultiplier(1.5f);
    const int before = victim->getHealth();
    skill->applyToTarget(victim);
    EXPECT_EQ(before - victim->getHealth(), 45);
}

// The passive gives nothing while an enemy stands in range, and its modifier at the next cooldown once none
// does.
TEST_F(BQSkillHeroFightingSkillsGLTest, TheMammothPassiveHelpsOnlyWithNoEnemyNear)
{
    BQUnit* mammoth = hero(mammothPassive());
    ASSERT_NE(mammoth, nullptr);
    BQUnit* near = enemy(kHero + Vec2(60, 0));
    ASSERT_NE(enemy(kHero + Vec2(300, 0)), nullptr);
    // 2.5 s, more than two cooldowns, so the skill has had its chances and it is the near enemy
    // that stops it. The one at 300 stays to the end and must not stop it.
    stepFrames(150);
    EXPECT_FALSE(mammoth->hasModifier("calm"));
    EXPECT_EQ(traceCount("passive", "helps"), 0);
    near->removeUnit(false);
    // One cooldown of 60 frames and a few to spare.
    EXPECT_GE(stepUntil([&] { return mammoth->hasModifier("calm"); }, 65), 0) << "at the next cooldown";
}

// The fear reaches others round the struck unit, never the struck unit: without "fear_range" and
// "fear_max_targets" range 1 and one unit; with 80 and 2, two of three near ones and none far.
TEST_F(BQSkillHeroFightingSkillsGLTest, AncestralForceFrightensOthersRoundTheStruckUnit)
{
    struct Row {
        ValueMap fear;
        int reached;
    };
    const Row rows[] = {{ValueMap(), 1},
                        {ValueMap{{"fear_range", Value(80)}, {"fear_max_targets", Value(2)}}, 2}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.reached);
        BQUnit* mammoth = hero(ancestral(row.fear));
        ASSERT_NE(mammoth, nullptr);
        auto* skill = dynamic_cast<BQSkillHeroMammothAncestralForce*>(mammoth->getSkill("ancestral"));
        ASSERT_NE(skill, nullptr);
        const Vec2 point = kHero + Vec2(30, 0);
        BQUnit* struck = enemy(point);
        // Another unit on the very spot (within range 1), two within 80 and one beyond.
        BQUnit* same = enemy(point);
        std::vector<BQUnit*> near{enemy(point + Vec2(40, 0)), enemy(point + Vec2(0, 60))};
        BQUnit* far = enemy(point + Vec2(200, 0));
        // Called directly with the point, so no melee swing is needed. In the second row three
        // units lie within 80, at 0, 40 and 60, so the result 2 comes from the target limit; which
        // two are chosen is left open.
        EXPECT_EQ(skill->frighten(struck, point), row.reached);
        EXPECT_FALSE(struck->hasModifier("afraid"));
        EXPECT_FALSE(far->hasModifier("afraid"));
        int afraid = same->hasModifier("afraid");
        for (BQUnit* unit : near) afraid += unit->hasModifier("afraid");
        EXPECT_EQ(afraid, row.reached);
        if (row.reached == 1) {
            EXPECT_TRUE(same->hasModifier("afraid")) << "only the unit within range 1";
        }
        // Units left over from the first row would stand on the same spots and be candidates in
        // the second.
        for (BQUnit* unit : {mammoth, struck, same, far, near[0], near[1]}) unit->removeUnit(false);
    }
}

// --- The death decal ---

// The dust lies on the road where the mammoth fell once its fade has played, for the respawn time less 2.4 s or
// "override_duration"; an instant respawn leaves none, and with neither a respawn nor an override there is none.
TEST_F(BQSkillHeroFightingSkillsGLTest, TheDeathDecalLastsUntilShortlyBeforeTheRespawn)
{
    struct Row {
        const char* name;
        bool respawn;
        bool instant;
        float override;
        float duration;  // 0: no decal
    };
    // 10 s of respawn less 2.4 s gives 7.6 s. In the second row the override of 5 s wins over that
    // figure, and in the third it is enough on its own.
    const Row rows[] = {{"respawn 10", true, false, 0.0f, 7.6f},
                        {"override", true, false, 5.0f, 5.0f},
                        {"override without respawn", false, false, 3.0f, 3.0f},
                        {"instant respawn", true, true, 0.0f, 0.0f},
                        {"neither", false, false, 0.0f, 0.0f}};
    // Deliberately off the road's nodes, by 3 across and 10 up, so that an unsnapped decal would
    // fail the position checks.
    const Vec2 fall = pathNode(0, 40) + Vec2(3, 10);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ValueMap decal = deathDecal();
        if (row.override > 0.0f) decal["override_duration"] = Value(row.override);
        ValueVector skills{Value(decal)};
        // The instant row gets no respawn from the settings, as its special respawn skill is
        // attached by hand further down.
        if (row.respawn && !row.instant) skills.push_back(Value(ValueMap{{"key", Value("respawn")}, {"time", Value(10)}}));
        BQUnit* mammoth = heroWith(skills, fall);
        ASSERT_NE(mammoth, nullptr);
        // The test reads the unit after its death and removes it itself, so it holds its own
        // reference until the release at the end of the row.
        mammoth->retain();
        if (row.instant) {
            ValueMap respawn{{"key", Value("respawn")}, {"time", Value(10)}};
            BQSkill* instant = createBasicInstance<InstantRespawn>(static_cast<BQGameObject*>(mammoth), respawn);
            ASSERT_NE(instant, nullptr);
            // Confirms that the unit has taken this object as its respawn skill; otherwise the
            // hand-made start below would go to another one. The retain that follows is paired
            // with the release near the end of the row.
            ASSERT_EQ(mammoth->getRespawnSkill(), instant);
            instant->retain();
        }
        clearTrace();
        mammoth->die(false, false, false, true);
        if (row.instant) {
            stepFrames(1);
            // Sets off the second wind before the decal's action at 0.1 s, so the skill has to
            // notice that the mammoth is back.
            mammoth->getRespawnSkill()->start();
        }
        // 0.1 s to the action (6 frames), then the fade (12).
        stepFrames(6 + 10);
        EXPECT_TRUE(markedObjects("decals", "dust").empty()) << "not before the fade has played";
        // The wait so far was 16 frames, two short of the 18 needed; these bring it to 22, past
        // the end of the fade.
        stepFrames(6);
        const std::vector<BQCommonObject*> dust = markedObjects("decals", "dust");
        if (row.duration == 0.0f) {
            EXPECT_TRUE(dust.empty());
            EXPECT_EQ(traceCount("decal", "decal"), 0);
        } else {
            ASSERT_EQ(dust.size(), 1u);
            EXPECT_NEAR(BQUtils::getValue(dust[0]->getSettings(), "duration").asFloat(), row.duration, 1e-4f);
            const ValueVector& fx = mammoth->getSkill("decal")->getSettings().at("fx").asValueVector();
            EXPECT_NEAR(BQUtils::getValue(fx[0].asValueMap(), "duration").asFloat(), row.duration, 1e-4f)
                << "set in the skill's own settings";
            // Snapped onto a node of the road's middle lane, within 25 points of the fall.
            EXPECT_NEAR(dust[0]->getPositionY(), pathNode(0, 0).y, 1e-3f);
            // Distance from the first node in units of the node spacing. A whole number means that
            // the decal sits on a node and not between two.
            const float steps = (dust[0]->getPositionX() - pathNode(0, 0).x) / kNodeSpacing;
            EXPECT_NEAR(steps, std::round(steps), 1e-3f);
            EXPECT_LE(dust[0]->getPosition().distance(mammoth->getEffectivePosition()), 25.0f + 1e-3f);
            // The next row begins by expecting no dust at all.
            dust[0]->removeFromParent();
        }
        if (row.instant) mammoth->getRespawnSkill()->release();
        mammoth->removeUnit(false);
        mammoth->release();
    }
}

// --- The keys ---

using Row = bqtest::KeyRow<BQSkillHeroFightingSkillsGLTest>;

// Runs the fixture's public row methods as parameters. A further key needs a settings builder, a
// row method calling builds with the expected class, and an entry in the list below.
class BQSkillHeroFightingSkillsKeysGLTest : public bqtest::KeyTable<BQSkillHeroFightingSkillsGLTest> {};

TEST_P(BQSkillHeroFightingSkillsKeysGLTest, EachKeyBuildsItsKind)
{
    runRow();
}

// The string of a row is the factory key and the pointer is the method that tests it. The two are
// paired only here, so the key has to match the "key" in the builder that the method uses.
INSTANTIATE_TEST_SUITE_P(Keys, BQSkillHeroFightingSkillsKeysGLTest,
                         testing::Values(Row{"hero_tank_cannon", &BQSkillHeroFightingSkillsGLTest::cannonRow},
                                         Row{"jigou_earthshake", &BQSkillHeroFightingSkillsGLTest::earthshakeRow},
                                         Row{"murglun_geyser", &BQSkillHeroFightingSkillsGLTest::geyserRow},
                                         Row{"murglun_passive", &BQSkillHeroFightingSkillsGLTest::passiveRow},
                                         Row{"mammoth_melee", &BQSkillHeroFightingSkillsGLTest::mammothMeleeRow},
                                         Row{"mammoth_whirlwind", &BQSkillHeroFightingSkillsGLTest::whirlwindRow},
                                         Row{"ancestral_force", &BQSkillHeroFightingSkillsGLTest::ancestralRow},
                                         Row{"hero_mammoth_passive", &BQSkillHeroFightingSkillsGLTest::mammothPassiveRow},
                                         Row{"mammoth_decal_on_death", &BQSkillHeroFightingSkillsGLTest::deathDecalRow}),
                         bqtest::KeyRowName());

} // namespace
