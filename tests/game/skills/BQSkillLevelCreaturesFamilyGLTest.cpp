// The level creatures' skills: the house toad, the ladle, the farmer and his sheep, the forge's fire, the gold
// dropper, the devourer, the mine and the tappable props. One table row per key, each owner built from the
// settings the sample proving ground gives it and its situation played on the bench; then the edge cases.
#include "engine/foundation/Director.h"
#include "engine/foundation/EventCustom.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/EventListenerCustom.h"
#include "game/app/BQArmy.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQTower.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQTarget.h"
#include "game/modifiers/BQModifierFactory.h"
#include "game/objects/BQCommonObject.h"
#include "game/skills/BQSkillBlacksmithFire.h"
#include "game/skills/BQSkillFarmerJoe.h"
#include "game/skills/BQSkillUnitDestroyOnTouch.h"
#include "game/skills/BQSkillUnitDevour.h"
#include "game/skills/BQSkillUnitExplodeOnProximity.h"
#include "game/skills/BQSkillUnitHouseToadController.h"
#include "game/skills/BQSkillUnitHouseToadEat.h"
#include "game/skills/BQSkillUnitSpoon.h"
#include "game/skills/BQSkillUnitStealGold.h"
#include "tests/game/support/KeyTable.h"
#include "tests/game/support/SkillBench.h"
#include "tests/game/support/Taps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

namespace {

// Turns seconds into bench frames wherever a wait or a tolerance is written, so 0.5 s becomes 30
// frames. The timing checks compare frame numbers and never clock time.
constexpr int kStepsPerSecond = 60;
// The spot most owners stand on. Victims are placed at offsets from it, so the distances that
// decide a case can be read straight off the call.
const Vec2 kHere(300.0f, 250.0f);

using bqtest::skill;

// Positions reach the skills as a nested map of two floats. The toad's reach offset and the
// flame's place on the forge both use this shape.
ValueMap spotAt(float x, float y)
{
    return ValueMap{{"x", Value(x)}, {"y", Value(y)}};
}

// Wave 2 is the default so that wave 1 can serve as the case that must leave the toad asleep.
ValueMap toadController(int wave = 2)
{
    return skill("house_toad_controller", {{"enable_on_wave", Value(wave)}});
}

// Starts as a dummy, so by default the toad needs its controller to wake it; rows without a
// controller pass "dummy" false. The offset (0, -20) puts the reach centre at (300, 230) for a
// toad at kHere.
ValueMap toadEat(ValueMap extra = {})
{
    ValueMap settings = skill("house_toad_eat", {{"dummy", Value(true)},
                                                 {"cooldown", Value(4)},
                                                 {"range", Value(70)},
                                                 {"range_center_offset", Value(spotAt(0, -20))},
                                                 {"min_units", Value(1)},
                                                 {"max_units", Value(2)},
                                                 {"animation_start", Value("gulp")},
                                                 {"action_time", Value(0.5f)}});
    // Assigning by key lets an extra replace a default. An insert would keep the old value, and
    // "max_units" 3 would silently stay 2.
    for (const auto& entry : extra) settings[entry.first] = entry.second;
    return settings;
}

// The trace lists this skill under its id, not under "unit_animation", so the controller row
// counts "anim_wake_up".
ValueMap wakeUp()
{
    return skill("unit_animation", {{"id", Value("anim_wake_up")}, {"type", Value(2)}, {"animation_start", Value("wake")}});
}

// The distance of 150 takes in the whole flock, whose third sheep is about 122 points away, and
// leaves out the stray at 160. The path and subpath numbers are checked later on the angry farmer.
ValueMap farmer(int sheep = 3)
{
    return skill("farmer_joe", {{"cant_sheeps", Value(sheep)},
                                {"sheep_distance", Value(150)},
                                {"unit", Value("sample_angry_farmer")},
                                {"datapath", Value(ValueMap{{"path", Value(0)}, {"subpath", Value(1)}, {"node", Value(30)}})}});
}

// With equal bounds the number of taps is fixed, as in flock(), where 1 and 1 mean a kill on the
// first tap. With 2 and 4 it is drawn, and a row has to ask the skill for the result.
ValueMap sheepSkill(int least, int most, bool event = true)
{
    ValueMap settings = skill("destroy_on_touch", {{"touches_min", Value(least)}, {"touches_max", Value(most)},
                                                   {"scale_on_touch", Value(true)}});
    if (event) settings["event_on_destroy"] = Value("bq_event_sheep_death");
    return settings;
}

// Gold taken is loops times 5: three passes give 15 and zero passes give nothing.
ValueMap stealGold(int loops)
{
    return skill("steal_gold", {{"cooldown", Value(1)},
                                {"loop_times", Value(loops)},
                                {"gold_per_loop", Value(5)},
                                {"coin_sound", Value(ValueMap{{"id", Value("sample_coin")}})}});
}

// The healing of 30 is larger than the 10 health the ghoul lacks in its row, which is what makes
// the cap at full health visible.
ValueMap devour()
{
    return skill("devour", {{"cooldown", Value(5)},
                            {"range", Value(120)},
                            {"action_time", Value(0.4f)},
                            {"healing_points", Value(30)},
                            {"animation_start", Value("eat")}});
}

// The damage keys are a parameter of their own because passing one replaces the default map as a
// whole. With {"damage", 20} the settings hold no "damage_min" or "damage_max" at all, so exact
// damage is tried without a range beside it.
ValueMap mine(ValueMap damage = {{"damage_min", Value(10)}, {"damage_max", Value(30)}})
{
    ValueMap settings = skill("explode_on_proximity", {{"range", Value(30)},
                                                       {"range_damage", Value(60)},
                                                       {"damage_type", Value(3)},
                                                       {"fx", Value(ValueMap{{"type", Value("sample_mine_blast")}, {"layer", Value("decals")}})},
                                                       {"sound_explode", Value(ValueMap{{"id", Value("sample_boom")}})}});
    for (const auto& entry : damage) settings[entry.first] = entry.second;
    return settings;
}

// The id is what removeModifiersWithId() takes when a case thaws the victim halfway through.
ValueMap freeze()
{
    return ValueMap{{"key", Value("freeze")}, {"id", Value("freeze")}, {"duration", Value(30)}};
}

// The helpers are protected, since the single cases derive from this class. The rows are public,
// since the table at the end takes their member pointers from outside it. A row builds its owners
// with unit(), plays frames through the bench and then reads the trace, the gold, the sounds and
// the marked objects.
class BQSkillLevelCreaturesFamilyGLTest : public bqtest::SkillBench {
protected:
    // Supplies the entries that the skills' settings refer to by name: the unit the farmer turns
    // into, and the objects dropped by the ladle and the mine. The "bench_mark" values are the
    // words the rows later hand to markedObjects(), so the two must stay in step.
    void writeLevelFiles() override
    {
        const ValueMap angry{{"health", Value(120)}, {"walk_type", Value(1)}, {"speed", Value(30)}};
        writeAssetPlist("units_settings.plist", {{"units", Value(ValueMap{{"sample_angry_farmer", Value(angry)}})}});
        writeAssetPlist("commons_settings.plist",
                        {{"sample_stew_puddle", Value(ValueMap{{"bench_mark", Value("stew")}, {"layer", Value("decals")}})},
                         {"sample_mine_blast", Value(ValueMap{{"bench_mark", Value("blast")}, {"layer", Value("decals")}})}});
    }

    void SetUp() override
    {
        // The bench has to be set up before animations can be added to it.
        SkillBench::SetUp();
        // The number is the animation's length in frames. Rows watch for 30 steps and expect short
        // ones such as "curse" and "tap" to have ended by then, so lengthening one can break the
        // expected sequences.
        for (const auto& [name, frames] : std::vector<std::pair<const char*, int>>{
                 {"idle", 1}, {"walk", 2}, {"inactive", 2}, {"wake", 4}, {"gulp", 20}, {"curse", 6},
                 {"idleStanding", 2}, {"toSayayin", 6}, {"gold", 6}, {"spawn", 6}, {"eat", 15}, {"run", 2},
                 {"tap", 4}, {"out", 4}, {"in", 4}, {"action", 6}, {"emptyWalk", 4}}) {
            addAnimation(name, frames);
        }
    }

    // The set given to each unit that unit() builds. The flame's "run", "tap", "out" and "in" are
    // left out because fireRow() gives them to the flame itself.
    static const std::vector<std::string>& animationNames()
    {
        static const std::vector<std::string> names{"idle", "walk", "inactive", "wake", "gulp", "curse",
                                                    "idleStanding", "toSayayin", "gold", "spawn", "eat"};
        return names;
    }

    // A unit of the army with the skills; extra settings over the plain ones.
    BQUnit* unit(const char* type, int army, const ValueVector& skills, const Vec2& at, ValueMap extra = {})
    {
        // Rows count on these defaults: health 100 is the base for the damage checks, and gold 7
        // is the reward for each kill, so three eaten grunts pay 21.
        ValueMap settings{{"type", Value(type)},   {"army_type", Value(army)}, {"health", Value(100)},
                          {"walk_type", Value(2)}, {"speed", Value(60)},       {"gold", Value(7)},
                          {"fade_time", Value(0)}};
        // Extras go in after the defaults and win over them; the ladle's speed 50, for one,
        // replaces 60.
        for (const auto& entry : extra) settings[entry.first] = entry.second;
        return placeUnit(withAnimations(withSkills(settings, skills), animationNames()), at);
    }

    // A plain victim of army 0 with no skills, so it adds nothing of its own to the trace. The
    // toads, the ghoul and the mines that prey on it belong to army 1.
    BQUnit* enemy(const Vec2& at, ValueMap extra = {}) { return unit("grunt", 0, {}, at, std::move(extra)); }

    // The wave number travels as text behind an untyped pointer, hence the const_cast. Callers
    // pass string literals, so a listener may read the text but must not write to it.
    static void nextWave(const char* number)
    {
        engine::Director::getInstance()->getEventDispatcher()->dispatchCustomEvent("bq_event_next_wave",
                                                                                   const_cast<char*>(number));
    }

    // A fatal assertion only leaves the function it stands in, which must return void. Callers
    // therefore wrap this in ASSERT_NO_FATAL_FAILURE, or they would play on with an unfrozen
    // victim.
    static void freezeUnit(BQUnit* victim)
    {
        BQModifierFactory::getInstance()->applyModifiers(victim, Value(freeze()), 1, true, BQArmy::kNoSource);
        ASSERT_TRUE(victim->hasModifier("freeze"));
    }

    // Finds units that a skill created and the row holds no pointer to, such as the angry farmer.
    // Dead and removed ones are skipped, so a node still waiting in the layer is not counted. The
    // pointers are not retained.
    static std::vector<BQUnit*> unitsNamed(const std::string& name)
    {
        std::vector<BQUnit*> found;
        for (engine::Node* child : BQUtils::getGameplayLayer("entities")->getChildren()) {
            auto* each = dynamic_cast<BQUnit*>(child);
            if (each != nullptr && each->getName() == name && !each->isRemoved() && !each->isDead()) found.push_back(each);
        }
        return found;
    }

    // Compares by pointer, and reads the army from the unit itself, so the unit must still be
    // alive. A caller asking about a removed unit has to have retained it first.
    bool inArmyList(BQUnit* unit) const
    {
        for (BQUnit* each : scene()->getUnits(unit->getArmyType())) {
            if (each == unit) return true;
        }
        return false;
    }

    // Three sheep round the farmer's spot and one that grazes far away; each dies on its first tap.
    std::vector<BQUnit*> flock(const Vec2& around, int count)
    {
        // Sheep stand in a row to the right of the spot at (40, 20), (80, 20) and (120, 20). They
        // belong to army 1 and cannot be targeted, so only taps kill them.
        std::vector<BQUnit*> sheep;
        for (int index = 0; index < count; ++index) {
            sheep.push_back(unit("sample_sheep", 1, {Value(sheepSkill(1, 1))}, around + Vec2(40.0f * (index + 1), 20.0f),
                                 {{"can_be_targeted", Value(false)}}));
        }
        return sheep;
    }

public:
    // --- One row per key, from the sample settings ---

    void toadControllerRow()
    {
        // The grunt goes 30 points to the side of the reach centre, inside the 35 the toad
        // reaches, so from the first frame only sleep keeps it from being eaten.
        BQUnit* toad = unit("sample_toad", 1, {Value(toadController()), Value(toadEat()), Value(wakeUp())}, kHere);
        auto* eat = dynamic_cast<BQSkillUnitHouseToadEat*>(toad->getSkill("house_toad_eat"));
        ASSERT_NE(eat, nullptr);
        BQUnit* grunt = enemy(kHere + Vec2(30, -20));
        stepFrames(10);
        EXPECT_EQ(shownAnimation(toad), "inactive") << "asleep from the start";
        nextWave("1");
        // Five seconds outlast the cooldown of 4. A toad that was awake would have eaten by now,
        // so the living grunt proves it slept.
        stepFrames(5 * kStepsPerSecond);
        EXPECT_TRUE(eat->isDummy()) << "wave 1 leaves it asleep";
        EXPECT_FALSE(grunt->isDead());
        EXPECT_EQ(shownAnimation(toad), "inactive");
        nextWave("2");
        // Checked with no step in between: the controller acts during the dispatch, not on the
        // next frame.
        EXPECT_FALSE(eat->isDummy()) << "wave 2 wakes it";
        EXPECT_EQ(traceCount("anim_wake_up", "start"), 1);
        // stepUntil() gives -1 when the time runs out before the condition holds, here as in the
        // other rows.
        ASSERT_NE(stepUntil([grunt] { return grunt->isDead(); }, 8 * kStepsPerSecond), -1) << "then it eats";
        EXPECT_EQ(traceCount("house_toad_eat", "start"), 1);
        // A later wave changes nothing: it stays awake and wakes no more.
        nextWave("3");
        EXPECT_FALSE(eat->isDummy());
        // Counted over all three waves, so a wake on wave 1 or a second one on wave 3 would show
        // here.
        EXPECT_EQ(traceCount("house_toad_controller", "wake"), 1);
    }

    void toadEatRow()
    {
        // With no controller the skill has to be active from the start. The limit of 3 is below
        // the five grunts in reach, so the limit and not the supply decides how many die.
        BQUnit* toad = unit("sample_toad", 1, {Value(toadEat({{"dummy", Value(false)}, {"max_units", Value(3)}}))}, kHere);
        auto* eat = dynamic_cast<BQSkillUnitHouseToadEat*>(toad->getSkill("house_toad_eat"));
        ASSERT_NE(eat, nullptr);
        EXPECT_EQ(eat->getReachCenter(), kHere + Vec2(0, -20));
        BQUnit* hero = enemy(kHere + Vec2(0, -20), {{"is_hero", Value(true)}});
        BQUnit* ghost = enemy(kHere + Vec2(5, -20), {{"can_be_targeted", Value(false)}});
        std::vector<BQUnit*> grunts;
        // Reaches are ellipses as wide as the range: 35 points each side here.
        for (int index = 0; index < 5; ++index) grunts.push_back(enemy(kHere + Vec2(-24.0f + 12.0f * index, -20.0f)));
        // At 40 points it lies outside the 35 on each side but well inside 70, so it would be
        // eaten if the range were taken as a radius.
        BQUnit* far = enemy(kHere + Vec2(40, -20));
        // Read before the gulp, because the rewards are measured as a difference.
        const int gold = scene()->getGold();
        ASSERT_NE(stepUntil([this] { return traceCount("house_toad_eat", "action") == 1; }, 6 * kStepsPerSecond), -1);
        // The first entry is the start and the last is the action, so the difference should be 30
        // frames, give or take 2. This holds only while nothing else in the row writes to the
        // trace.
        EXPECT_NEAR(trace().back().frame - trace().front().frame, 0.5f * kStepsPerSecond, 2) << "the gulp lands at 0.5 s";
        // Only the number eaten is checked, not which ones, so the row does not depend on the
        // order in which the toad picks.
        int eaten = 0;
        for (BQUnit* each : grunts) {
            if (!each->isDead()) continue;
            ++eaten;
            EXPECT_TRUE(each->isKilled());
        }
        EXPECT_EQ(eaten, 3) << "\"max_units\" 3 of 5";
        EXPECT_EQ(scene()->getGold(), gold + 3 * 7) << "the eaten give their rewards";
        EXPECT_FALSE(hero->isDead()) << "a hero is never eaten";
        EXPECT_FALSE(ghost->isDead()) << "nor an untargetable unit";
        EXPECT_FALSE(far->isDead()) << "out of reach of the offset centre";
    }

    void spoonRow()
    {
        // The speed of 50 over the 200 points to the target gives the 4 seconds checked further
        // down.
        BQUnit* ladle = unit("ladle", 1, {Value(skill("spoon", {{"objects", Value(ValueMap{{"type", Value("sample_stew_puddle")}})}}))},
                             kHere, {{"speed", Value(50)}, {"can_be_targeted", Value(false)},
                                     {"move_type", Value(ValueMap{{"key", Value("in_line")}})}});
        auto* spoon = dynamic_cast<BQSkillUnitSpoon*>(ladle->getSkillByKey("spoon"));
        ASSERT_NE(spoon, nullptr);
        EXPECT_FALSE(ladle->isVisible()) << "inside the cauldron";
        EXPECT_TRUE(ladle->isFlippedX());
        ASSERT_NE(spoon->getCauldron(), nullptr);
        EXPECT_EQ(spoon->getCauldron()->getParent(), BQUtils::getGameplayLayer("top"));
        EXPECT_EQ(spoon->getCauldron()->getPosition(), Vec2(110, 428));
        stepFrames(kStepsPerSecond);
        EXPECT_EQ(ladle->getCurrentSkill(), nullptr) << "only its controller starts it";

        const Vec2 target = kHere + Vec2(200, 0);
        // The target is set before start(), which takes its move target from it. By the end of the
        // trip it is null again.
        spoon->setFixedTarget(BQTarget::create(target, false));
        spoon->start();
        EXPECT_EQ(spoon->getMoveTarget(), target);
        // Doubled only for the reading: if the factor counted, the time would be 200 / 100 = 2. It
        // goes back to 1 before any frame is played, so the walk itself runs at plain speed.
        ladle->setSpeedFactor(2.0f);
        EXPECT_FLOAT_EQ(spoon->getTravelTime(), 4.0f) << "200 / 50 whatever the speed factor";
        ladle->setSpeedFactor(1.0f);
        stepFrames(2);
        EXPECT_TRUE(ladle->isVisible());
        EXPECT_TRUE(spoon->isWalking());
        // Six seconds leave room over the 4 the walk takes.
        ASSERT_NE(stepUntil([this] { return traceCount("spoon", "arrived") == 1; }, 6 * kStepsPerSecond), -1);
        // stepUntil() stops on the frame the arrival is written, so the last trace entry is the
        // arrival.
        const int arrived = static_cast<int>(trace().back().frame);
        // The walk ends near its target rather than exactly on it, hence a distance here, while
        // the puddle below must match the target point.
        EXPECT_LT(ladle->getPosition().distance(target), 17.4f);
        EXPECT_TRUE(markedObjects("decals", "stew").empty()) << "nothing before 0.4 s";
        ASSERT_NE(stepUntil([] { return !markedObjects("decals", "stew").empty(); }, kStepsPerSecond), -1);
        // Works because the drop writes a trace entry of its own. If the arrival were still the
        // last one, the difference would be 0 instead of 24.
        EXPECT_NEAR(static_cast<int>(trace().back().frame) - arrived, 0.4f * kStepsPerSecond, 2);
        ASSERT_EQ(markedObjects("decals", "stew").size(), 1u);
        EXPECT_EQ(markedObjects("decals", "stew").front()->getPosition(), target) << "at the move target";
        EXPECT_TRUE(spoon->isReturning());
        // The puddle came 0.4 s after arrival, and 30 more frames make about 0.9 s, just short of
        // the moment the ladle sets off home.
        stepFrames(static_cast<int>(0.5f * kStepsPerSecond));
        EXPECT_FALSE(spoon->isWalking()) << "home from 1.0 s after arrival";
        ASSERT_NE(stepUntil([this] { return traceCount("spoon", "home") == 1; }, 6 * kStepsPerSecond), -1);
        EXPECT_LT(ladle->getPosition().distance(kHere), 17.4f);
        EXPECT_FALSE(ladle->isVisible());
        EXPECT_EQ(ladle->getCurrentSkill(), nullptr);
        EXPECT_EQ(spoon->getFixedTarget(), nullptr);
        EXPECT_EQ(markedObjects("decals", "stew").size(), 1u) << "one drop per trip";
    }

    void farmerRow()
    {
        // The farmer is of army 0 and the sheep of army 1, and the angry farmer must later turn up
        // in army 0.
        BQUnit* joe = unit("sample_farmer", 0, {Value(farmer())}, kHere, {{"can_be_targeted", Value(false)}});
        auto* skillOf = dynamic_cast<BQSkillFarmerJoe*>(joe->getSkillByKey("farmer_joe"));
        ASSERT_NE(skillOf, nullptr);
        const std::vector<BQUnit*> sheep = flock(kHere, 3);
        // Ten points beyond the farmer's 150. It posts the same event as his own sheep when it
        // dies, so only the distance can rule it out.
        BQUnit* stray = unit("sample_sheep", 1, {Value(sheepSkill(1, 1))}, kHere + Vec2(0, 160), {{"can_be_targeted", Value(false)}});
        stepFrames(2);
        EXPECT_EQ(shownAnimation(joe), "idleStanding");
        bqtest::tapAnchor(stray);
        EXPECT_TRUE(stray->isDead());
        EXPECT_EQ(skillOf->getDeadSheep(), 0) << "a sheep 160 points away is not his";
        std::vector<std::string> shown;
        // Stops one short of the three sheep, since the third death leads to the transformation.
        // The 30 frames let each curse run out, so the next one is seen from its beginning.
        for (int index = 0; index < 2; ++index) {
            bqtest::tapAnchor(sheep[index]);
            EXPECT_EQ(skillOf->getDeadSheep(), index + 1);
            shown = stepWatchingAnimations(joe, 30);
            EXPECT_EQ(shown, (std::vector<std::string>{"curse", "idleStanding"})) << index;
        }
        EXPECT_EQ(traceCount("farmer_joe", "curse"), 2);
        // Taken before the last tap, because the farmer leaves the scene when his angry form
        // replaces him and isRemoved() is still read afterwards.
        joe->retain();
        bqtest::tapAnchor(sheep[2]);
        // The tap disables him at once, whereas the new animation needs one frame to show.
        EXPECT_FALSE(joe->isEnabled()) << "transforming";
        stepFrames(1);
        EXPECT_EQ(shownAnimation(joe), "toSayayin");
        ASSERT_NE(stepUntil([] { return !unitsNamed("sample_angry_farmer").empty(); }, kStepsPerSecond), -1);
        BQUnit* angry = unitsNamed("sample_angry_farmer").front();
        EXPECT_EQ(angry->getArmyType(), 0) << "the farmer's army";
        // Path 0 and subpath 1 come from "datapath" in the farmer's settings.
        EXPECT_EQ(angry->getPathIndex(), 0);
        EXPECT_EQ(angry->getSubPathIndex(), 1);
        EXPECT_TRUE(joe->isRemoved());
        joe->release();
        EXPECT_EQ(traceCount("farmer_joe", "curse"), 2) << "the last sheep brings no curse";
    }

    void fireRow()
    {
        // The flame is an object with its own settings nested inside the skill's, so its four
        // animations and its position go here and not on the tower.
        ValueMap fire = withAnimations({{"position", Value(spotAt(4, 30))}}, {"run", "tap", "out", "in"});
        // Equal bounds fix the draw at 3 taps, without which the sequence below could not be
        // written down in advance.
        BQTower* forge = placeTower(withSkills(withAnimations({}, {"idle"}),
                                               {Value(skill("blacksmith_fire", {{"fire", Value(fire)}, {"tap_min", Value(3)}, {"tap_max", Value(3)}}))}),
                                    0);
        ASSERT_NE(forge, nullptr);
        auto* skillOf = dynamic_cast<BQSkillBlacksmithFire*>(forge->getSkillByKey("blacksmith_fire"));
        ASSERT_NE(skillOf, nullptr);
        BQGameObject* flame = skillOf->getFire();
        ASSERT_NE(flame, nullptr);
        // As a child of the forge the flame is placed relative to it, so (4, 30) is compared as it
        // stands in the settings.
        EXPECT_EQ(flame->getParent(), forge);
        EXPECT_EQ(flame->getLocalZOrder(), 1);
        EXPECT_EQ(flame->getPosition(), Vec2(4, 30));
        stepFrames(2);
        EXPECT_EQ(shownAnimation(flame), "run");
        // Taps 1-2 flicker, 3 out (held), 4-5 flicker and burn, 6 in and burning again.
        const std::vector<std::vector<std::string>> expected{
            {"tap", "run"}, {"tap", "run"}, {"out"}, {"tap", "run"}, {"tap", "run"}, {"in", "run"}};
        for (size_t tap = 0; tap < expected.size(); ++tap) {
            bqtest::tapAnchor(forge);
            // The count starts over on the tap that completes a round. The six taps read 1, 2, 0,
            // 1, 2, 0.
            EXPECT_EQ(skillOf->getTaps(), tap == 2 || tap == 5 ? 0 : static_cast<int>(tap % 3) + 1) << tap;
            const std::vector<std::string> shown = stepWatchingAnimations(flame, 30);
            EXPECT_EQ(shown, expected[tap]) << "tap " << tap + 1;
            // The third tap puts the fire out, the fourth and fifth leave that unchanged, and the
            // sixth lights it again, so it is out for indexes 2 to 4.
            EXPECT_EQ(skillOf->isOut(), tap == 2 || tap == 3 || tap == 4) << tap;
        }
        EXPECT_EQ(skillOf->getTapsNeeded(), 3);
    }

    void stealGoldRow()
    {
        BQUnit* thief = unit("sample_goblin_thief", 0, {Value(stealGold(3))}, kHere);
        // Keeps the thief readable after it has left the level; the loop and the checks below both
        // ask it whether it is removed.
        thief->retain();
        const int gold = scene()->getGold();
        std::vector<int> steps;
        int last = gold;
        // Goes one frame at a time and notes every change, so three payments of 5 can be told from
        // a single one of 15. The frame limit ends the loop if the thief never leaves.
        for (int frame = 0; frame < 4 * kStepsPerSecond && !thief->isRemoved(); ++frame) {
            stepFrames(1);
            if (scene()->getGold() != last) {
                steps.push_back(scene()->getGold() - last);
                last = scene()->getGold();
                // Gold may only change while the thief is still there, the last pass included.
                EXPECT_FALSE(thief->isRemoved());
            }
        }
        EXPECT_EQ(steps, (std::vector<int>{5, 5, 5})) << "three passes of 5";
        EXPECT_EQ(std::count(sounds().played.begin(), sounds().played.end(), "sample_coin"), 3);
        EXPECT_TRUE(thief->isRemoved()) << "gone after the reversed entrance";
        EXPECT_FALSE(inArmyList(thief)) << "and out of the level's lists";
        EXPECT_EQ(scene()->getGold(), gold + 15);
        thief->release();
    }

    void devourRow()
    {
        // It gets a move type because it has to walk up to its prey before eating.
        BQUnit* ghoul = unit("sample_ghoul_eater", 1, {Value(devour())}, kHere,
                             {{"walk_type", Value(0)}, {"move_type", Value(ValueMap{{"key", Value("in_line")}})}});
        // Health 90 plus the healing of 30 would make 120, so ending at exactly 100 shows the cap.
        ghoul->setHealth(ghoul->getMaxHealth() - 10);
        BQUnit* victim = enemy(kHere + Vec2(50, 0));
        // Stands closer than the victim, about 41 points against 50, and differs from it in being
        // unfrozen. A ghoul that simply took the nearest unit would go for this one.
        BQUnit* thawed = enemy(kHere + Vec2(-40, 10));
        ASSERT_NO_FATAL_FAILURE(freezeUnit(victim));
        // Its death is read after the bite, so the row holds on to it until then.
        victim->retain();
        ASSERT_NE(stepUntil([ghoul] { return ghoul->getCurrentSkill() != nullptr; }, 6 * kStepsPerSecond), -1);
        auto* eater = dynamic_cast<BQSkillUnitDevour*>(ghoul->getSkillByKey("devour"));
        // The victim is at (350, 250) and the ghoul comes from the left, so it stops at (330,
        // 250), 20 points short.
        EXPECT_EQ(eater->getApproachPoint(), victim->getPosition() - Vec2(20, 0)) << "on its facing side";
        EXPECT_FALSE(thawed->isDead());
        ASSERT_NE(stepUntil([this] { return traceCount("devour", "action") == 1; }, 6 * kStepsPerSecond), -1);
        EXPECT_TRUE(victim->isDead());
        EXPECT_TRUE(victim->isKilled());
        EXPECT_EQ(ghoul->getHealth(), ghoul->getMaxHealth()) << "healed up to its full health only";
        EXPECT_EQ(ghoul->getCurrentSkill(), nullptr);
        EXPECT_FALSE(thawed->isDead()) << "an unfrozen unit is no prey";
        victim->release();
    }

    void mineRow()
    {
        // The trigger reaches 15 points each side, the blast 30.
        BQUnit* walker = enemy(kHere + Vec2(10, 0));
        // At 25 points it is outside the trigger's 15 but inside the blast's 30, so it can be hit
        // only because the walker at 10 sets the mine off.
        BQUnit* flyer = enemy(kHere + Vec2(-25, 0), {{"flying", Value(true)}});
        BQUnit* far = enemy(kHere + Vec2(100, 0));
        // Placed after its victims, so a walker is already in the trigger while the mine is still
        // arming.
        BQUnit* landmine = unit("sample_mine", 1, {Value(mine())}, kHere, {{"can_be_targeted", Value(false)}});
        landmine->retain();
        auto* blast = dynamic_cast<BQSkillUnitExplodeOnProximity*>(landmine->getSkillByKey("explode_on_proximity"));
        ASSERT_NE(blast, nullptr);
        // Held separately from the mine, since hasExploded() is asked on the very frame the mine
        // goes away.
        blast->retain();
        EXPECT_EQ(blast->getDamageMin(), 10);
        EXPECT_EQ(blast->getDamageMax(), 30);
        // Keeps the number of frames played. Arming takes 30 and the first check up to 20 more, so
        // it should fall between 29 and 50.
        const int frames = stepUntil([blast] { return blast->hasExploded(); }, 2 * kStepsPerSecond);
        EXPECT_GE(frames, 0.5f * kStepsPerSecond - 1) << "armed after 0.5 s";
        EXPECT_LE(frames, 0.83f * kStepsPerSecond + 1) << "first check within 0.33 s";
        EXPECT_TRUE(landmine->isRemoved());
        // Damage is drawn between 10 and 30, so health ends somewhere from 70 to 90. Whether both
        // units share one draw is left open.
        for (BQUnit* hit : {walker, flyer}) {
            EXPECT_GE(hit->getHealth(), 100 - 30);
            EXPECT_LE(hit->getHealth(), 100 - 10);
        }
        EXPECT_EQ(far->getHealth(), 100) << "beyond \"range_damage\"";
        const std::vector<BQCommonObject*> fx = markedObjects("decals", "blast");
        ASSERT_EQ(fx.size(), 1u);
        EXPECT_EQ(fx.front()->getPosition(), kHere) << "where the mine lay";
        EXPECT_EQ(std::count(sounds().played.begin(), sounds().played.end(), "sample_boom"), 1);
        // One more second gives a second blast time to show up in the trace.
        stepFrames(kStepsPerSecond);
        EXPECT_EQ(traceCount("explode_on_proximity", "exploded"), 1) << "once";
        blast->release();
        landmine->release();
    }

    void destroyRow()
    {
        // Collects what each event carries as its user data, so both the number of events and the
        // sender can be checked.
        std::vector<engine::Node*> posted;
        auto* listener = engine::EventListenerCustom::create(
            "bq_event_sheep_death", [&posted](engine::EventCustom* event) { posted.push_back(static_cast<engine::Node*>(event->getUserData())); });
        // This listener belongs to no node, so nothing else takes it off. It holds a reference to
        // the local list and must be removed before the row ends.
        engine::Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);
        // A least count of 2 guarantees at least one tap that does not kill, whatever is drawn.
        BQUnit* sheep = unit("sample_sheep", 1, {Value(sheepSkill(2, 4))}, kHere, {{"can_be_targeted", Value(false)}});
        sheep->retain();
        auto* taps = dynamic_cast<BQSkillUnitDestroyOnTouch*>(sheep->getSkillByKey("destroy_on_touch"));
        ASSERT_NE(taps, nullptr);
        // Read once and reused for the loop. With 3 drawn, the loop makes taps 1 and 2 and the one
        // after it kills.
        const int needed = taps->getTouchesNeeded();
        EXPECT_GE(needed, 2);
        EXPECT_LE(needed, 4);
        const int gold = scene()->getGold();
        for (int tap = 1; tap < needed; ++tap) {
            bqtest::tapAnchor(sheep);
            EXPECT_FALSE(sheep->isDead()) << tap;
            // The wobble is over within 10 frames: two frames in, the sheep is visibly larger, and
            // eight later it is back at scale 1. Letting it finish means each tap starts from the
            // plain size.
            stepFrames(2);
            EXPECT_GT(sheep->getScale(), 1.05f) << "wobbles";
            stepFrames(8);
            EXPECT_FLOAT_EQ(sheep->getScale(), 1.0f);
            EXPECT_EQ(taps->getTouchesNeeded(), needed) << "drawn once";
        }
        EXPECT_TRUE(posted.empty());
        bqtest::tapAnchor(sheep);
        EXPECT_TRUE(sheep->isDead()) << "the drawn tap kills it";
        // Exactly one event, carrying the sheep itself, and already delivered when the tap
        // returns.
        EXPECT_EQ(posted, (std::vector<engine::Node*>{sheep}));
        EXPECT_EQ(scene()->getGold(), gold + 7) << "with its rewards";
        stepFrames(2);
        // Read from a dead sheep, which is why the row retained it.
        EXPECT_GT(sheep->getScale(), 1.05f) << "the killing tap wobbles too";
        engine::Director::getInstance()->getEventDispatcher()->removeEventListener(listener);
        sheep->release();
    }
};

using Family = BQSkillLevelCreaturesFamilyGLTest;

TEST_F(BQSkillLevelCreaturesFamilyGLTest, ATwoUnitToadWaitsForTheSecondAndNeverCountsTheHero)
{
    BQUnit* toad = unit("sample_toad", 1, {Value(toadEat({{"dummy", Value(false)}, {"min_units", Value(2)}}))}, kHere);
    (void)toad;
    // Stands right on the reach centre, so only its being a hero keeps it out of the count.
    BQUnit* hero = enemy(kHere + Vec2(0, -20), {{"is_hero", Value(true)}});
    BQUnit* first = enemy(kHere + Vec2(10, -20));
    // Longer than the cooldown of 4, so the toad is held back by the missing second unit alone.
    // Once that unit arrives, 2 seconds are enough.
    stepFrames(5 * kStepsPerSecond);
    EXPECT_EQ(traceCount("house_toad_eat", "start"), 0) << "one unit besides the hero is not enough";
    BQUnit* second = enemy(kHere + Vec2(-10, -20));
    ASSERT_NE(stepUntil([second] { return second->isDead(); }, 2 * kStepsPerSecond), -1);
    // Both die in the same gulp, as "max_units" is 2 by default.
    EXPECT_TRUE(first->isDead());
    EXPECT_FALSE(hero->isDead());
}

TEST_F(BQSkillLevelCreaturesFamilyGLTest, AToadWithoutMinUnitsNeverStarts)
{
    ValueMap eat = toadEat({{"dummy", Value(false)}});
    // Takes the key out altogether, because toadEat() would otherwise supply 1. The grunt stands
    // on the reach centre and the wait is longer than the cooldown, so nothing else explains its
    // survival.
    eat.erase("min_units");
    unit("sample_toad", 1, {Value(eat)}, kHere);
    BQUnit* grunt = enemy(kHere + Vec2(0, -20));
    stepFrames(6 * kStepsPerSecond);
    EXPECT_EQ(traceCount("house_toad_eat", "start"), 0);
    EXPECT_FALSE(grunt->isDead());
}

TEST_F(BQSkillLevelCreaturesFamilyGLTest, ALadleThatCannotMoveTakesNoTime)
{
    BQUnit* ladle = unit("ladle", 1, {Value(skill("spoon"))}, kHere, {{"speed", Value(0)}});
    auto* spoon = dynamic_cast<BQSkillUnitSpoon*>(ladle->getSkillByKey("spoon"));
    spoon->setFixedTarget(BQTarget::create(kHere + Vec2(200, 0), false));
    spoon->start();
    // Distance over speed would be 200 / 0, so the skill has to answer 0 for a speed of 0.
    EXPECT_EQ(spoon->getTravelTime(), 0.0f);
}

TEST_F(BQSkillLevelCreaturesFamilyGLTest, TwoFarmersCountTheirOwnFlocks)
{
    const Vec2 west = kHere;
    // At 380 points apart the flocks cannot mix: the nearest western sheep is still about 300 from
    // the eastern farmer, twice his 150. All the sheep post the same event, so each farmer has to
    // sort out his own.
    const Vec2 east = kHere + Vec2(380, 0);
    BQUnit* a = unit("sample_farmer", 0, {Value(farmer(2))}, west, {{"can_be_targeted", Value(false)}});
    BQUnit* b = unit("sample_farmer", 0, {Value(farmer(2))}, east, {{"can_be_targeted", Value(false)}});
    auto* joeA = dynamic_cast<BQSkillFarmerJoe*>(a->getSkillByKey("farmer_joe"));
    auto* joeB = dynamic_cast<BQSkillFarmerJoe*>(b->getSkillByKey("farmer_joe"));
    const std::vector<BQUnit*> flockA = flock(west, 2);
    const std::vector<BQUnit*> flockB = flock(east, 2);
    bqtest::tapAnchor(flockA[0]);
    bqtest::tapAnchor(flockB[0]);
    EXPECT_EQ(joeA->getDeadSheep(), 1);
    EXPECT_EQ(joeB->getDeadSheep(), 1);
    bqtest::tapAnchor(flockA[1]);
    // Only the western farmer has lost both his sheep, so exactly one angry farmer may appear.
    ASSERT_NE(stepUntil([] { return unitsNamed("sample_angry_farmer").size() == 1; }, kStepsPerSecond), -1);
    EXPECT_FALSE(b->isRemoved()) << "the other farmer still has a sheep";
    EXPECT_EQ(joeB->getDeadSheep(), 1);
}

TEST_F(BQSkillLevelCreaturesFamilyGLTest, ACurseRestartsOnTheNextDeath)
{
    BQUnit* joe = unit("sample_farmer", 0, {Value(farmer())}, kHere, {{"can_be_targeted", Value(false)}});
    const std::vector<BQUnit*> sheep = flock(kHere, 3);
    bqtest::tapAnchor(sheep[0]);
    // Six frames land in the middle of the first curse, so the second death comes before the
    // farmer is idle again.
    stepFrames(6);
    bqtest::tapAnchor(sheep[1]);
    // A fresh curse from its first frame: more curse than the first one had left.
    const std::vector<std::string> shown = stepWatchingAnimations(joe, 30);
    EXPECT_EQ(shown, (std::vector<std::string>{"curse", "idleStanding"}));
    // Two deaths give two curses, even though the second cut the first short.
    EXPECT_EQ(traceCount("farmer_joe", "curse"), 2);
    // Two of three sheep are dead, so he has not begun to transform.
    EXPECT_TRUE(joe->isEnabled());
}

TEST_F(BQSkillLevelCreaturesFamilyGLTest, NoPassesMeansTheThiefLeavesAtOnceWithNoGold)
{
    BQUnit* thief = unit("sample_goblin_thief", 0, {Value(stealGold(0))}, kHere);
    thief->retain();
    const int gold = scene()->getGold();
    // With no passes to play, 2 seconds cover the whole stay. The thief is retained so that its
    // removal can be read.
    ASSERT_NE(stepUntil([thief] { return thief->isRemoved(); }, 2 * kStepsPerSecond), -1);
    EXPECT_EQ(scene()->getGold(), gold);
    EXPECT_TRUE(sounds().played.empty());
    thief->release();
}

TEST_F(BQSkillLevelCreaturesFamilyGLTest, AThawedVictimIsNotEatenAndADevourerInMeleeDoesNotStart)
{
    BQUnit* ghoul = unit("sample_ghoul_eater", 1, {Value(devour())}, kHere,
                         {{"walk_type", Value(0)}, {"move_type", Value(ValueMap{{"key", Value("in_line")}})}});
    BQUnit* victim = enemy(kHere + Vec2(50, 0));
    ASSERT_NO_FATAL_FAILURE(freezeUnit(victim));
    auto* eater = dynamic_cast<BQSkillUnitDevour*>(ghoul->getSkillByKey("devour"));
    stepFrames(1);
    // Off its cooldown: only the melee holds it back.
    eater->clearCooldown();
    // No frame is played between the two canExecute() checks, so the melee flag is the only thing
    // that differs.
    eater->tickCooldown();
    ghoul->setInMelee(true);
    EXPECT_FALSE(eater->canExecute()) << "busy in melee";
    ghoul->setInMelee(false);
    EXPECT_TRUE(eater->canExecute());
    ASSERT_NE(stepUntil([ghoul] { return ghoul->getCurrentSkill() != nullptr; }, kStepsPerSecond), -1);
    // At speed 60 the ghoul has covered roughly 10 of the 30 points to its approach point, so the
    // thaw catches it before the bite.
    stepFrames(10);
    victim->removeModifiersWithId("freeze");
    // It has to give up within 10 frames, which rules out finishing the walk first.
    ASSERT_NE(stepUntil([ghoul] { return ghoul->getCurrentSkill() == nullptr; }, 10), -1);
    EXPECT_EQ(traceCount("devour", "lost"), 1);
    // Leaves time for a late bite, which must not come.
    stepFrames(kStepsPerSecond);
    EXPECT_FALSE(victim->isDead());
    EXPECT_EQ(traceCount("devour", "action"), 0);
}

TEST_F(BQSkillLevelCreaturesFamilyGLTest, AFlyerAloneNeverSetsTheMineOffAndExactDamageIsExact)
{
    // Well inside the trigger's 15 points, so only its flying keeps the mine from going off.
    BQUnit* flyer = enemy(kHere + Vec2(5, 0), {{"flying", Value(true)}});
    BQUnit* landmine = unit("sample_mine", 1, {Value(mine({{"damage", Value(20)}}))}, kHere, {{"can_be_targeted", Value(false)}});
    auto* blast = dynamic_cast<BQSkillUnitExplodeOnProximity*>(landmine->getSkillByKey("explode_on_proximity"));
    // Far more than the 0.83 s within which a mine with a walker on it explodes.
    stepFrames(2 * kStepsPerSecond);
    EXPECT_TRUE(blast->isArmed());
    EXPECT_FALSE(blast->hasExploded()) << "flyers pass over it";
    BQUnit* walker = enemy(kHere + Vec2(-10, 0));
    ASSERT_NE(stepUntil([walker] { return walker->getHealth() < 100; }, kStepsPerSecond), -1);
    // 100 less the exact 20. The flyer, spared by the trigger, loses the same amount in the blast.
    EXPECT_EQ(walker->getHealth(), 80);
    EXPECT_EQ(flyer->getHealth(), 80) << "a flyer in the blast is hit";
}

using FamilyRow = bqtest::KeyRow<BQSkillLevelCreaturesFamilyGLTest>;
// Joins the fixture to the key table, so each key runs as a test of its own on a fresh bench and
// no row sees another's trace, gold or units.
class BQSkillLevelCreaturesKeysGLTest : public bqtest::KeyTable<BQSkillLevelCreaturesFamilyGLTest> {};

TEST_P(BQSkillLevelCreaturesKeysGLTest, SampleSettingsPlayTheirPart)
{
    runRow();
}

// A new skill key needs a public row method in the fixture and an entry here; without the entry
// the method is never run. The key in each entry serves to name its test.
INSTANTIATE_TEST_SUITE_P(Keys, BQSkillLevelCreaturesKeysGLTest,
                         testing::Values(FamilyRow{"house_toad_controller", &Family::toadControllerRow},
                                         FamilyRow{"house_toad_eat", &Family::toadEatRow},
                                         FamilyRow{"spoon", &Family::spoonRow},
                                         FamilyRow{"farmer_joe", &Family::farmerRow},
                                         FamilyRow{"blacksmith_fire", &Family::fireRow},
                                         FamilyRow{"steal_gold", &Family::stealGoldRow},
                                         FamilyRow{"devour", &Family::devourRow},
                                         FamilyRow{"explode_on_proximity", &Family::mineRow},
                                         FamilyRow{"destroy_on_touch", &Family::destroyRow}),
                         bqtest::KeyRowName());

} // namespace
