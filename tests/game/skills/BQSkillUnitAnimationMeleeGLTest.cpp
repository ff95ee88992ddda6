/*
 * Exercises the melee strike and the skills around it (idle and looped animations, dodges with
 * counter-attacks, spikes) in small fights on a gameplay scene. The fixture writes the settings
 * files and registers the animations, and the tests place units from settings maps built by its
 * helpers. From there a test either steps frames and reads the skill trace, or calls execAction
 * directly to land blows without waiting for animation or cooldown. Results are read from health,
 * modifiers, played sounds and marked objects in the layers. The rows of one test share a scene,
 * so they remove their units at the end and compare object counts with a count made before the
 * blows.
 */
#include "game/skills/BQSkillUnitAnimationMelee.h"

#include "engine/foundation/FileUtils.h"
#include "engine/scene/Animation.h"
#include "engine/scene/AnimationCache.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQCreateBasicInstance.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQLayerEntities.h"
#include "game/modifiers/BQModifier.h"
#include "game/modifiers/BQModifierFactory.h"
#include "game/objects/BQCommonObject.h"
#include "game/skills/BQSkillUnitAnimationDodge.h"
#include "game/skills/BQSkillUnitSpikedArmor.h"
#include "tests/game/support/SkillBench.h"
#include "tests/game/support/TestEntities.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

namespace {

using Names = std::vector<std::string>;

// Both stand on the same ground line, 30 apart. The free fighter's "rts_melee_range" of 60 spans
// this gap, and the height and mirroring checks calculate from these coordinates.
const Vec2 kSoldierAt(500.0f, 300.0f);
const Vec2 kGruntAt(530.0f, 300.0f);

// The melee family on the bench: a soldier (army 1, block type 0) that blocks a grunt (army 0, block type 1),
// both standing, each with the skills a row gives. Animations: "attack" 4 x 0.15 s, "attackEnd" 2 x 0.1 s,
// "dodge" and "counter" 3 x 0.1 s, "fidget" 3 x 0.1 s. The commons hold the pops, a hit effect and a crack,
// each marked so the test can count them.
class BQSkillUnitAnimationMeleeGLTest : public bqtest::SkillBench {
protected:
    // The mark goes into the settings of each common object, where countMarked finds it again on
    // the objects in the layers. That way a test can tell which common an object came from without
    // knowing its class or animation.
    void writeLevelFiles() override
    {
        auto marked = [](const char* mark) { return Value(ValueMap{{"bench_mark", Value(mark)}}); };
        // The numbers matter to the height test: the offset's y of 20 and the adjust of 4 add up
        // to the expected height of 24, and the offset's x of 10 is the distance mirrored with the
        // striker.
        ValueMap hit{{"bench_mark", Value("hit")}, {"offset", Value(ValueMap{{"x", Value(10)}, {"y", Value(20)}})},
                     {"y_position_adjust", Value(4)}};
        // The crack asks for the "decals" layer, which is why countMarked has to search that layer
        // too.
        ValueMap crack{{"bench_mark", Value("crack")}, {"layer", Value("decals")}};
        writeAssetPlist("commons_settings.plist", {{"pop_melee", marked("pop")},
                                                   {"pop_melee_large", marked("pop_large")},
                                                   {"bench_pop", marked("pop_own")},
                                                   {"bench_hit", Value(hit)},
                                                   {"bench_hit_big", marked("hit_big")},
                                                   {"sample_crack", Value(crack)}});
        // This is the unit that "spawn_on_death" raises in the killing-blow test; without an entry
        // here its name would lead to no settings.
        writeAssetPlist("units_settings.plist",
                        {{"units", Value(ValueMap{{"sample_raised", Value(ValueMap{{"health", Value(40)},
                                                                                    {"walk_type", Value(0)}})}})}});
        // Heroes need 1000 experience for their second level, so every grant shows.
        const std::string metagame = assetRoot() + "metagame_settings.plist";
        // The existing file is read first and written back whole, so only the "heroes" entry
        // changes and the other metagame settings stay as the bench provides them.
        ValueMap settings = engine::FileUtils::getInstance()->getValueMapFromFile(metagame);
        settings["heroes"] = Value(ValueMap{{"level_xp", Value(ValueVector{Value(0), Value(1000), Value(2000)})}});
        writeAssetPlist("metagame_settings.plist", settings);
    }

    void SetUp() override
    {
        // Animations and the modifier creator have to be registered before a test places its first
        // unit, because the units' settings refer to them by name.
        SkillBench::SetUp();
        timed("idle", 1, 0.1f);
        // At 60 steps a second, 4 x 0.15 s makes a strike of 36 frames. The frame windows of the
        // tests are built on this, on the blow 18 frames in, and on the cooldown of 60 frames.
        timed("attack", 4, 0.15f);
        timed("attackEnd", 2, 0.1f);
        timed("dodge", 3, 0.1f);
        timed("counter", 3, 0.1f);
        timed("fidget", 3, 0.1f);
        timed("idleBlock", 1, 0.1f);
        // This "bench_mark" is a modifier key, apart from the setting of the same name on common
        // objects. Both the "mark" and the "heal" modifiers of the strike test are created through
        // it and are told apart by their ids.
        BQModifierFactory::getInstance()->registerCreator("bench_mark", &createBasicInstance<bqtest::TestModifier>);
    }

    // The delay is set on the animation found in the cache, so addAnimation has to come first; the
    // lookup would otherwise have nothing of that name to change.
    void timed(const std::string& name, int frames, float delay)
    {
        addAnimation(name, frames);
        engine::AnimationCache::getInstance()->getAnimation(name)->setDelayPerUnit(delay);
    }

    // Entries of extra win over the defaults, so a test can pass its own "health". Animations and
    // skills are added after that merge. "idleBlock" is left out of the animation list on purpose
    // of the idle-block test, which adds it for one row.
    static ValueMap unitSettings(const char* type, int army, int blockType, ValueVector skills, ValueMap extra = {})
    {
        ValueMap settings{{"type", Value(type)},      {"army_type", Value(army)}, {"health", Value(1000)},
                          {"walk_type", Value(2)},    {"block_type", Value(blockType)}};
        for (const auto& entry : extra) settings[entry.first] = entry.second;
        return withSkills(withAnimations(settings, {"idle", "attack", "attackEnd", "dodge", "counter", "fidget"}),
                          skills);
    }

    // The footman's blow as the sample content gives it, main so it is ready at once.
    static ValueMap footmanMelee(ValueMap over = {})
    {
        // The range of 2 to 4 stays in the map when a test adds "damage", and the fixed value then
        // decides: with "damage" 10 a single blow costs exactly 10. The blow falls at 0.3 s,
        // halfway through the 0.6 s of "attack".
        ValueMap melee{{"key", Value("melee")},          {"id", Value("melee")},          {"main", Value(true)},
                       {"damage_min", Value(2)},         {"damage_max", Value(4)},        {"cooldown", Value(1)},
                       {"animation_start", Value("attack")}, {"action_time", Value(0.3f)},
                       {"animation_end", Value("attackEnd")}};
        for (const auto& entry : over) melee[entry.first] = entry.second;
        return melee;
    }

    static ValueMap shieldbearerDodge(ValueMap over = {})
    {
        // No "id" is set, and the tests find the skill's events in the trace under its key,
        // "dodge". "dodge_percent" is the share of damage taken away, so 0.5 halves a blow and 1
        // leaves nothing. Tests set the two chances to 0 or 1 to take the dice out of the result.
        ValueMap dodge{{"key", Value("dodge")},          {"type", Value(2)},          {"chance", Value(0.3f)},
                       {"dodge_percent", Value(0.5f)},   {"chance_attack", Value(0.2f)}, {"min_damage", Value(2)},
                       {"max_damage", Value(3)},         {"animation", Value("dodge")},
                       {"animation_attack", Value("counter")}, {"actions_time_attack", Value(0.2f)}};
        for (const auto& entry : over) dodge[entry.first] = entry.second;
        return dodge;
    }

    // The soldier blocks the grunt at once.
    void engage(BQUnit* soldier, BQUnit* grunt) { soldier->startBlocking(grunt); }

    // Objects of the bench commons with the mark, in every layer of the level.
    int countMarked(const std::string& mark) const
    {
        // This counts what is in the layers now, not what was ever created. Objects of earlier
        // rows may still be there, so callers subtract a count taken before the blows.
        int count = 0;
        for (const char* layer : {"entities", "top", "decals"}) {
            for (engine::Node* child : BQUtils::getGameplayLayer(layer)->getChildren()) {
                // The layers can hold children of other classes; for those the cast gives null and
                // they are skipped.
                auto* object = dynamic_cast<BQCommonObject*>(child);
                if (object != nullptr && BQUtils::getValue(object->getSettings(), "bench_mark").asString() == mark) ++count;
            }
        }
        return count;
    }

    // Counts since the last clearTrace, and only events recorded under exactly this skill id. Two
    // units whose skills share an id would be counted together.
    int count(const std::string& id, const std::string& event) const
    {
        const Names events = traceEvents(id);
        return static_cast<int>(std::count(events.begin(), events.end(), event));
    }

    // Frames come back in the order of the trace, so index 0 is the first such event. They are
    // cast to int, so callers subtract signed numbers when they measure the time between two
    // events.
    std::vector<int> framesOf(const std::string& id, const std::string& event) const
    {
        std::vector<int> frames;
        for (const BQSkillTraceEntry& entry : trace()) {
            if (entry.skillId == id && entry.event == event) frames.push_back(static_cast<int>(entry.frame));
        }
        return frames;
    }
};

// Each row gives the two units their skills, runs a fixed number of frames and compares events,
// losses, shown animations and timing. The windows are cut to hold a single run: a strike takes 36
// of its 40 frames, and the next could not start before frame 60.
TEST_F(BQSkillUnitAnimationMeleeGLTest, EachKeyOfTheFamilyActsFromItsSampleSettings)
{
    struct Row {
        const char* key;
        ValueVector soldierSkills;
        ValueVector gruntSkills;
        int frames;
        Names soldierEvents;   // of the skill with the id of the row's key
        // Besides -1 there is -2, which stands for a loss of 1 or 2: a blow of 2 to 4 halved by
        // the dodge and truncated, as 3 x 0.5 = 1.5 becomes 1.
        int gruntLoss;        // health, -1: any of 2..4 (one footman blow)
        int soldierLoss;
        // An empty list, here or in soldierShown, means that the shown animations are not compared
        // for that unit.
        Names gruntShown;
        Names soldierShown = {};
        int actionAfter = -1;    // frames from the start, -1: not checked
        int finishAfter = -1;
    };
    // The window of 300 frames holds the start near 240 and the end 18 frames later, and closes
    // before a further 4 s of cooldown could bring a second start.
    const ValueMap fidget{{"key", Value("unit_animation")}, {"id", Value("unit_animation")}, {"cooldown", Value(4)},
                          {"animation_start", Value("fidget")}};
    // A second after placing, the soldier starts an animation of its own.
    auto own = [](const char* id, ValueMap over) {
        // The cooldown of 1 s puts the start near frame 60, and "action_time" 0.1 s puts the
        // action 6 frames after it. In the 110-frame rows the skill ends by about frame 90 at the
        // latest, and no second start fits before 120.
        ValueMap skill{{"key", Value("unit_animation")}, {"id", Value(id)}, {"cooldown", Value(1)},
                       {"action_time", Value(0.1f)}};
        for (const auto& entry : over) skill[entry.first] = entry.second;
        return ValueVector{Value(skill)};
    };
    const Row rows[] = {
        // The fidget starts after its cooldown of 4 s (240 steps), acts as its first frame shows, ends 0.3 s on.
        {"unit_animation", {Value(fidget)}, {}, 300, {"start", "action", "finish"}, 0, 0, {}},
        // One strike in 0.6 s: the blow 0.3 s in; the grunt lives, so no closing animation.
        {"melee", {Value(footmanMelee())}, {}, 40, {"start", "action", "finish"}, -1, 0, {}},
        // The grunt dodges every blow (chance 1) without striking back: half of 2..4, 1 or 2.
        {"dodge", {Value(footmanMelee())}, {Value(shieldbearerDodge({{"chance", Value(1)}, {"chance_attack", Value(0)}}))},
         40, {"start", "action", "finish"}, -2, 0, {"idle", "dodge", "idle"}},
        // Each blow costs the striker the spikes' 2.
        {"spiked_armor", {Value(footmanMelee())}, {Value(ValueMap{{"key", Value("spiked_armor")}, {"damage", Value(2)}})},
         40, {"start", "action", "finish"}, -1, 2, {}},
        // The idle animation goes on instead of the start animation; the action at 0.1 s, the end at 0.5 s.
        {"use_idle_animation", own("idle_wait", {{"use_idle_animation", Value(true)}, {"animation_start", Value("fidget")},
                                                 {"loop_duration", Value(0.5f)}}),
         {}, 110, {"start", "action", "finish"}, 0, 0, {}, {"idle"}, 6, 30},
        // After the start animation the loop plays on and the skill waits.
        {"on_loop_waiting", own("waiting", {{"animation_start", Value("fidget")}, {"animation_loop", Value("attack")},
                                            {"on_loop_waiting", Value(true)}}),
         {}, 200, {"start", "action"}, 0, 0, {}, {"idle", "fidget", "attack"}, 6},
        // Without it, no loop cycle ("loop_time" 0): the skill ends with its start animation, acting nowhere.
        {"no on_loop_waiting", own("no_waiting", {{"animation_start", Value("fidget")}, {"animation_loop", Value("attack")}}),
         {}, 110, {"start", "finish"}, 0, 0, {}, {}, -1, 18},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.key);
        BQUnit* soldier = placeUnit(unitSettings("footman", 1, 0, row.soldierSkills), kSoldierAt);
        BQUnit* grunt = placeUnit(unitSettings("grunt", 0, 1, row.gruntSkills), kGruntAt);
        ASSERT_NE(soldier, nullptr);
        ASSERT_NE(grunt, nullptr);
        // The trace is read under the id of the soldier's first skill. For the "dodge" and
        // "spiked_armor" rows that is still "melee"; what the grunt's skill does shows through the
        // losses and the grunt's animations.
        const std::string skillId = BQUtils::getValue(row.soldierSkills[0].asValueMap(), "id").asString();
        // Only the melee rows need an opponent held in a block. In the others the soldier's own
        // animation skill runs on its cooldown with no fight going on.
        if (skillId == "melee") engage(soldier, grunt);
        clearTrace();
        Names gruntShown;
        Names soldierShown;
        for (int frame = 0; frame < row.frames; ++frame) {
            stepFrames(1);
            // Both units are sampled after every single frame, and a name is stored only when it
            // differs from the last one. A dodge of 18 frames therefore appears once, as "idle",
            // "dodge", "idle". Stepping several frames at a time could miss a short animation.
            for (auto shown : {std::make_pair(grunt, &gruntShown), std::make_pair(soldier, &soldierShown)}) {
                const std::string name = shownAnimation(shown.first);
                if (!name.empty() && (shown.second->empty() || shown.second->back() != name)) shown.second->push_back(name);
            }
        }
        EXPECT_EQ(traceEvents(skillId), row.soldierEvents);
        const int gruntLoss = 1000 - grunt->getHealth();
        if (row.gruntLoss == -1) {
            EXPECT_GE(gruntLoss, 2);
            EXPECT_LE(gruntLoss, 4);
        } else if (row.gruntLoss == -2) {
            EXPECT_GE(gruntLoss, 1);
            EXPECT_LE(gruntLoss, 2);
        } else {
            EXPECT_EQ(gruntLoss, row.gruntLoss);
        }
        EXPECT_EQ(1000 - soldier->getHealth(), row.soldierLoss);
        if (!row.gruntShown.empty()) {
            EXPECT_EQ(gruntShown, row.gruntShown);
        }
        if (!row.soldierShown.empty()) {
            EXPECT_EQ(soldierShown, row.soldierShown);
        }
        // Times are measured from the start event, because the start itself moves with the
        // cooldown of the row's skill.
        const std::vector<int> start = framesOf(skillId, "start");
        if (row.actionAfter >= 0) {
            const std::vector<int> action = framesOf(skillId, "action");
            // The asserts stop the test before index 0 of an empty list is read.
            ASSERT_FALSE(start.empty());
            ASSERT_FALSE(action.empty());
            // One frame either way is allowed, so an action due 6 frames in may come at 5, 6 or 7.
            EXPECT_NEAR(action[0] - start[0], row.actionAfter, 1);
        }
        if (row.finishAfter >= 0) {
            const std::vector<int> finish = framesOf(skillId, "finish");
            ASSERT_FALSE(start.empty());
            ASSERT_FALSE(finish.empty());
            EXPECT_NEAR(finish[0] - start[0], row.finishAfter, 1);
        }
        // This covers the melee, dodge and spiked armour rows, which all strike with the same
        // footman's blow. The action is due at 0.3 s, or 18 frames, and the finish at 0.6 s, or 36
        // frames; a dodge or spikes on the other side must not shift either.
        if (skillId == "melee") {
            const std::vector<int> start = framesOf("melee", "start");
            const std::vector<int> action = framesOf("melee", "action");
            const std::vector<int> finish = framesOf("melee", "finish");
            ASSERT_EQ(action.size(), 1u);
            EXPECT_NEAR(action[0] - start[0], 18, 1);
            EXPECT_NEAR(finish[0] - start[0], 36, 1);
        }
        // The next row places its units on the same two spots, so these leave first and the scene
        // gets one frame before it goes on.
        soldier->removeUnit(false);
        grunt->removeUnit(false);
        stepFrames(1);
    }
}

// Each row plays one strike and checks everything that a blow can cause: damage, modifier, sound,
// hit effect and healing of the striker. A window of 30 frames takes in the blow at 18 but not the
// end at 36; 50 frames also take in the extra blows at 24 and 30.
TEST_F(BQSkillUnitAnimationMeleeGLTest, TheBlowsOfAStrike)
{
    struct Row {
        const char* name;
        ValueMap melee;
        ValueVector gruntSkills;
        int frames;
        int actions;
        int gruntLoss;
        int modifiers;
        int sounds;
        int hitFx;
        std::vector<int> healed;   // "healing_custom_points" of each healing the soldier got, in order
    };
    // Duplicates are allowed for both modifiers, so repeated applications show as separate
    // entries. In the row with extra hits the healing then reaches three entries while the mark
    // stays at one, which proves that the mark goes with the first blow only.
    const Value modifier(ValueMap{{"key", Value("bench_mark")}, {"id", Value("mark")}, {"allow_duplicates", Value(true)}});
    const Value healing(ValueMap{{"key", Value("bench_mark")}, {"id", Value("heal")}, {"allow_duplicates", Value(true)}});
    const ValueMap fx{{"type", Value("bench_hit")}};
    // The damage is split in whole numbers: 10 over three blows gives 3 each and 9 in total, and
    // the remaining 1 is dropped.
    const Row rows[] = {
        // 10 over three blows: 3 each, 0.1 s apart inside the 0.6 s animation; the modifier with the first only.
        {"two extra hits", footmanMelee({{"damage", Value(10)}, {"extra_hits", Value(ValueVector{Value(0.1f), Value(0.1f)})},
                                         {"modifier", modifier}, {"hit_fx", Value(fx)},
                                         {"modifier_healing_self", healing}}),
         {}, 50, 3, 9, 1, 3, 3, {3, 3, 3}},
        // A dodge with factor 0: no damage, no modifier, no sound, no healing; the hit effect still shows.
        {"dodged with factor 0", footmanMelee({{"damage", Value(10)}, {"modifier", modifier}, {"hit_fx", Value(fx)},
                                               {"modifier_healing_self", healing}}),
         {Value(shieldbearerDodge({{"chance", Value(1)}, {"dodge_percent", Value(1)}, {"chance_attack", Value(0)}}))}, 30, 1,
         0, 0, 0, 1, {}},
        {"a missed blow still shows its effect", footmanMelee({{"damage", Value(10)}, {"hit_fx", Value(fx)},
                                                               {"modifier_healing_self", healing}}),
         {}, 30, 1, 0, 0, 1, 1, {}},
        // The healing carries the damage the blow dealt.
        {"healing by the damage dealt", footmanMelee({{"damage", Value(10)}, {"modifier_healing_self", healing}}), {}, 30, 1,
         10, 0, 1, 0, {10}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        BQUnit* soldier = placeUnit(unitSettings("footman", 1, 0, {Value(row.melee)}), kSoldierAt);
        BQUnit* grunt = placeUnit(unitSettings("grunt", 0, 1, row.gruntSkills), kGruntAt);
        auto* melee = dynamic_cast<BQSkillUnitAnimationMelee*>(soldier->getSkill("melee"));
        ASSERT_NE(melee, nullptr);
        // The miss chance has to be set before the fight begins, so that the first blow already
        // misses. A miss keeps its sound and its effect, while a blow dodged completely keeps only
        // the effect.
        if (std::string(row.name) == "a missed blow still shows its effect") melee->addMissChance(1.0f);
        engage(soldier, grunt);
        clearTrace();
        // The sound log is emptied after placing and engaging, so that only sounds from the frames
        // stepped below are counted.
        sounds().played.clear();
        const int fxBefore = countMarked("hit");
        stepFrames(row.frames);
        EXPECT_EQ(count("melee", "action"), row.actions);
        EXPECT_EQ(1000 - grunt->getHealth(), row.gruntLoss);
        // Here only the grunt is looked at; modifiers that the strike puts on its owner are
        // checked further down.
        EXPECT_EQ(static_cast<int>(grunt->getModifiers().size()), row.modifiers);
        EXPECT_EQ(static_cast<int>(std::count(sounds().played.begin(), sounds().played.end(), "group_generic_combat")),
                  row.sounds);
        EXPECT_EQ(countMarked("hit") - fxBefore, row.hitFx);
        std::vector<int> healed;
        // The soldier may carry healing entries and nothing else, so a "mark" that landed on the
        // striker would fail here. The points are collected in order, which lets {3, 3, 3} check
        // each blow and not just the sum of 9.
        for (BQModifier* modifier : soldier->getModifiers()) {
            EXPECT_EQ(modifier->getId(), "heal");
            healed.push_back(BQUtils::getValue(modifier->getSettings(), "healing_custom_points").asInt());
        }
        EXPECT_EQ(healed, row.healed);
        soldier->removeUnit(false);
        grunt->removeUnit(false);
        stepFrames(1);
    }
}

TEST_F(BQSkillUnitAnimationMeleeGLTest, ExtraBlowsComeOnTheirDelaysAndGrantExperienceOnce)
{
    BQUnit* hero = placeUnit(unitSettings("hero", 1, 0,
                                          {Value(footmanMelee({{"damage", Value(10)},
                                                               {"extra_hits", Value(ValueVector{Value(0.1f), Value(0.1f)})},
                                                               {"xp_multiplier", Value(5)}}))},
                                          {{"is_hero", Value(true)}}),
                             kSoldierAt);
    BQUnit* grunt = placeUnit(unitSettings("grunt", 0, 1, {}), kGruntAt);
    engage(hero, grunt);
    clearTrace();
    // The baseline is taken after engaging, so the difference holds just what the strikes bring.
    const int experience = hero->getExperience();
    stepFrames(50);
    const std::vector<int> actions = framesOf("melee", "action");
    ASSERT_EQ(actions.size(), 3u);
    // The extra delays of 0.1 s are counted from blow to blow, 6 frames each, which puts the three
    // blows near frames 18, 24 and 30.
    EXPECT_NEAR(actions[1] - actions[0], 6, 1);
    EXPECT_NEAR(actions[2] - actions[1], 6, 1);
    // A gain above zero is needed here; the doubled comparison at the end would also hold for a
    // hero who gains nothing.
    EXPECT_GT(hero->getExperience(), experience);
    const int afterOne = hero->getExperience() - experience;
    // This makes 110 frames in all. The second strike starts 60 frames after the first and lands
    // its blows near 78, 84 and 90, while a third would not land before 138.
    stepFrames(60);
    ASSERT_EQ(framesOf("melee", "action").size(), 6u) << "a second strike of three blows";
    EXPECT_EQ(hero->getExperience() - experience, 2 * afterOne) << "one grant per strike";
}

// Rolls of 5 to 8 times 1.5 give 7.5, 9, 10.5 and 12, truncated to 7, 9, 10 and 12. Losses of 8 or
// 11 would mean that the multiplier was applied to the range before the roll and not to the rolled
// damage.
TEST_F(BQSkillUnitAnimationMeleeGLTest, TheOwnersMultiplierScalesEachBlowBeforeTruncation)
{
    BQUnit* soldier = placeUnit(unitSettings("footman", 1, 0, {Value(footmanMelee({{"damage_min", Value(5)},
                                                                                   {"damage_max", Value(8)}}))}),
                                kSoldierAt);
    // Sixty blows take at most 720, so with this health the grunt stays alive and no loss is cut
    // short by its death.
    BQUnit* grunt = placeUnit(unitSettings("grunt", 0, 1, {}, {{"health", Value(100000)}}), kGruntAt);
    soldier->setDamageMultiplier(1.5f);
    engage(soldier, grunt);
    auto* melee = dynamic_cast<BQSkillUnitAnimationMelee*>(soldier->getSkill("melee"));
    std::set<int> seen;
    // Each execAction lands a blow at once, with no frame stepped in between. With even rolls, 60
    // blows leave almost no chance of missing the lowest or highest damage, which the two checks
    // below rely on.
    for (int blow = 0; blow < 60; ++blow) {
        const int before = grunt->getHealth();
        melee->execAction();
        seen.insert(before - grunt->getHealth());
    }
    // The set is sorted, so its first element is the smallest loss seen and its last the largest.
    EXPECT_EQ(*seen.begin(), 7);
    EXPECT_EQ(*seen.rbegin(), 12);
    for (int damage : seen) EXPECT_TRUE(damage == 7 || damage == 9 || damage == 10 || damage == 12) << damage;
}

// The brute stands at (500, 300). With range 50 the grunts at 505 to 515 are inside and the one at
// 600 is outside, so it is spared although "max_units" is 3. In the flipped row the centre moves
// from 520 to 480, and with range 10 only the grunt at 480 is reached.
TEST_F(BQSkillUnitAnimationMeleeGLTest, AreaBlowsHitByTheirLimitAroundTheMirroredCentre)
{
    struct Row {
        const char* name;
        ValueMap area;
        bool flipped;
        std::vector<Vec2> grunts;
        // Runs parallel to grunts: entry i tells whether grunt i loses health.
        std::vector<bool> hit;
    };
    const Row rows[] = {
        {"no max_units: the first unit only", {{"range", Value(50)}}, false,
         {Vec2(505, 300), Vec2(510, 300), Vec2(515, 300)}, {true, false, false}},
        {"max_units 3", {{"range", Value(50)}, {"max_units", Value(3)}}, false,
         {Vec2(505, 300), Vec2(510, 300), Vec2(515, 300), Vec2(600, 300)}, {true, true, true, false}},
        {"flipped: the centre 20 to the left", {{"range", Value(10)}, {"max_units", Value(-1)},
                                                {"centerOffset", Value(ValueMap{{"x", Value(20)}, {"y", Value(0)}})}},
         true, {Vec2(480, 300), Vec2(520, 300)}, {true, false}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ValueMap area = row.area;
        // Every row gets the decal, which is expected once per blow however many units the blow
        // hits.
        area["decal"] = Value(ValueMap{{"type", Value("sample_crack")}});
        BQUnit* brute = placeUnit(unitSettings("brute", 1, 0, {Value(footmanMelee({{"damage", Value(5)}, {"area", Value(area)}}))}),
                                  kSoldierAt);
        std::vector<BQUnit*> grunts;
        for (const Vec2& at : row.grunts) grunts.push_back(placeUnit(unitSettings("grunt", 0, 1, {}), at));
        // The flip has to come before the blow, since the centre offset is mirrored by the way the
        // striker faces when it lands.
        brute->flipX(row.flipped);
        const int cracks = countMarked("crack");
        // Nobody is engaged here: the blow picks its targets by the area, not by a block.
        dynamic_cast<BQSkillUnitAnimationMelee*>(brute->getSkill("melee"))->execAction();
        for (std::size_t i = 0; i < grunts.size(); ++i) EXPECT_EQ(grunts[i]->getHealth() < 1000, row.hit[i]) << "grunt " << i << " health " << grunts[i]->getHealth();
        EXPECT_EQ(countMarked("crack") - cracks, 1);
        brute->removeUnit(false);
        for (BQUnit* grunt : grunts) grunt->removeUnit(false);
        stepFrames(1);
    }
}

// The fighter is not engaged by the test and has to take up the fight by itself. The case guards
// against a fighter giving up, or staying harmless, after blows that dealt nothing.
TEST_F(BQSkillUnitAnimationMeleeGLTest, AFreeFighterDealsDamageAgainAfterTwoDodgesWithoutDamage)
{
    BQUnit* fighter = placeUnit(unitSettings("fighter", 1, 3, {Value(footmanMelee({{"damage", Value(6)}}))},
                                             {{"rts_melee_range", Value(60)}}),
                                kSoldierAt);
    BQUnit* grunt = placeUnit(unitSettings("grunt", 0, 1,
                                           {Value(shieldbearerDodge({{"chance", Value(1)}, {"dodge_percent", Value(1)},
                                                                     {"chance_attack", Value(0)}}))}),
                              kGruntAt);
    ASSERT_NE(fighter, nullptr);
    auto* dodge = dynamic_cast<BQSkillUnitAnimationDodge*>(grunt->getDodgeSkill());
    ASSERT_NE(dodge, nullptr);
    clearTrace();
    // Stepping stops as soon as the second action is in the trace, so health is read before a
    // third strike can land. The limit of 200 frames leaves ample room for two strikes that start
    // 60 frames apart.
    stepUntil([&] { return count("melee", "action") == 2; }, 200);
    EXPECT_EQ(grunt->getHealth(), 1000) << "both blows dodged";
    // Two dodge starts show that the lost damage comes from dodging and not from blows that
    // missed.
    EXPECT_EQ(count("dodge", "start"), 2);
    // The settings are changed first and loadLevelData is called after that, so that the skill
    // takes the new chance over. From then on the dodge roll fails, and 1000 - 6 leaves 994.
    dodge->getLevelSettings()["chance"] = Value(0);
    dodge->loadLevelData();
    stepUntil([&] { return count("melee", "action") == 3; }, 200);
    EXPECT_EQ(grunt->getHealth(), 994) << "the third strike is not dodged and deals its 6";
}

TEST_F(BQSkillUnitAnimationMeleeGLTest, TheClosingAnimationComesOnlyOnceTheFightIsOver)
{
    // With damage 5 against health 8 the fight takes two strikes. The second blow falls near frame
    // 78, its strike ends near 96, and "attackEnd" adds 12 frames, so 150 frames also show the
    // return to "idle".
    BQUnit* soldier = placeUnit(unitSettings("footman", 1, 0, {Value(footmanMelee({{"damage", Value(5)}}))}), kSoldierAt);
    BQUnit* grunt = placeUnit(unitSettings("grunt", 0, 1, {}, {{"health", Value(8)}}), kGruntAt);
    engage(soldier, grunt);
    clearTrace();
    // The level frees the grunt once its death is over; held so that it can still be asked.
    grunt->retain();
    const Names shown = stepWatchingAnimations(soldier, 150);
    // First strike: the grunt lives on 3; second strike kills it, so "attackEnd" closes the second.
    const bool dead = grunt->isDead();
    // The reference is given back before the asserts. A failing ASSERT leaves the test at once,
    // and a release placed after it would be skipped.
    grunt->release();
    ASSERT_TRUE(dead);
    EXPECT_EQ(count("melee", "action"), 2);
    EXPECT_EQ(std::count(shown.begin(), shown.end(), "attackEnd"), 1);
    EXPECT_EQ(shown.back(), "idle");
}

TEST_F(BQSkillUnitAnimationMeleeGLTest, DodgesAndSpikes)
{
    // A counter-attack (chance_attack 1) strikes the soldier back 0.2 s after the dodge starts.
    BQUnit* soldier = placeUnit(unitSettings("footman", 1, 0, {Value(footmanMelee({{"damage", Value(10)}}))}), kSoldierAt);
    BQUnit* grunt = placeUnit(unitSettings("grunt", 0, 1,
                                           {Value(shieldbearerDodge({{"chance", Value(1)}, {"chance_attack", Value(1)},
                                                                     {"dodge_percent", Value(0.75f)}}))}),
                              kGruntAt);
    engage(soldier, grunt);
    clearTrace();
    // 18 frames bring the blow and with it the dodge. The counter-attack follows 12 frames later
    // and the 18 frames of its animation are over within the 25, while the soldier's next strike
    // is not due before frame 60.
    stepFrames(18 + 25);
    // "dodge_percent" 0.75 leaves 10 x 0.25 = 2.5, which becomes 2.
    EXPECT_EQ(1000 - grunt->getHealth(), 2) << "a quarter of 10, truncated";
    EXPECT_GE(1000 - soldier->getHealth(), 2);
    EXPECT_LE(1000 - soldier->getHealth(), 3);
    // The counter-attack adds no "action" event to the trace; the soldier's loss of 2 or 3 is what
    // shows it.
    EXPECT_EQ(traceEvents("dodge"), (Names{"start", "finish"}));

    // Spikes at level 0 return nothing.
    BQUnit* striker = placeUnit(unitSettings("footman", 1, 0, {}), Vec2(300, 300));
    BQUnit* spiky = placeUnit(unitSettings("grunt", 0, 1, {Value(ValueMap{{"key", Value("spiked_armor")}, {"damage", Value(5)},
                                                                           {"level", Value(0)}})}),
                              Vec2(330, 300));
    auto* spikes = dynamic_cast<BQSkillUnitSpikedArmor*>(spiky->getSpikedArmorSkill());
    ASSERT_NE(spikes, nullptr);
    EXPECT_TRUE(spikes->isDummy());
    spikes->reflectDamage(striker);
    EXPECT_EQ(striker->getHealth(), 1000);
    // The same skill object is raised to level 1 and then returns its 5, so level 0 is what kept
    // it silent before.
    spikes->upgradeToLevel(1);
    spikes->reflectDamage(striker);
    EXPECT_EQ(striker->getHealth(), 995);
}

TEST_F(BQSkillUnitAnimationMeleeGLTest, ADodgeNeverStartsByItselfNorWhileASkillRefusesCancelling)
{
    BQUnit* grunt = placeUnit(unitSettings("grunt", 0, 1,
                                           {Value(shieldbearerDodge({{"type", Value(1)}, {"chance", Value(1)}})),
                                            Value(ValueMap{{"key", Value("unit_animation")}, {"id", Value("stubborn")},
                                                           {"type", Value(2)}, {"can_be_canceled", Value(false)},
                                                           {"animation_start", Value("fidget")}})}),
                              kGruntAt);
    // The dodge has a chance of 1, so a refusal cannot come from the dice. What stands against it
    // is the "stubborn" skill on the same unit, which has "can_be_canceled" false.
    auto* dodge = dynamic_cast<BQSkillUnitAnimationDodge*>(grunt->getDodgeSkill());
    ASSERT_NE(dodge, nullptr);
    // kManualOnly goes together with the empty trace below: 60 frames pass without a blow, and the
    // dodge does not begin on its own.
    EXPECT_EQ(dodge->getType(), BQSkill::kManualOnly);
    stepFrames(60);
    EXPECT_TRUE(traceEvents("dodge").empty());
    EXPECT_FALSE(dodge->tryDodge());
}

// Every row lands 40 blows and sorts the objects that appear by their marks. Pops come by chance
// and are checked against bounds; hit effects come with each blow and are counted exactly.
TEST_F(BQSkillUnitAnimationMeleeGLTest, PopsAndHitEffectsOfSingleBlows)
{
    struct Row {
        const char* name;
        ValueMap melee;          // over the footman's blow
        ValueMap soldierExtra;
        ValueMap gruntExtra;
        ValueVector gruntSkills;
        const char* pop;         // the mark of the pops that show now and then, "" for none
        const char* hit;         // the mark of the effect every blow shows
        bool damaged;
    };
    // A dodge that succeeds each time, takes all the damage and does not strike back, so the blow
    // has nothing left but its pop and its effect.
    const ValueMap dodgeAll{{"chance", Value(1)}, {"dodge_percent", Value(1)}, {"chance_attack", Value(0)}};
    const Value big(1);
    const Row rows[] = {
        {"plain blows", {}, {}, {}, {}, "pop", "hit", true},
        // The pop roll still happens on a blow dodged with factor 0.
        {"dodged with factor 0", {}, {}, {}, {Value(shieldbearerDodge(dodgeAll))}, "pop", "hit", false},
        {"has_pop false", {{"has_pop", Value(false)}}, {}, {}, {}, "", "hit", true},
        {"the skill's own pop", {{"pop", Value(ValueMap{{"type", Value("bench_pop")}})}}, {}, {}, {}, "pop_own", "hit", true},
        // The large pop follows the striker's size, the big effect the target's.
        {"a big striker", {}, {{"modifier_size", big}}, {}, {}, "pop_large", "hit", true},
        {"a big target", {}, {}, {{"modifier_size", big}}, {}, "pop", "hit_big", true},
    };
    const char* popMarks[] = {"pop", "pop_large", "pop_own"};
    // At one pop in five, 40 blows give about 8. The checks accept 1 to 19, which leaves room for
    // chance and still rules out a pop on each blow.
    constexpr int kBlows = 40;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Both effects are configured in every row, so the choice between them rests on the
        // target's size alone.
        ValueMap melee = footmanMelee({{"hit_fx", Value(ValueMap{{"type", Value("bench_hit")}})},
                                       {"hit_fx_big_target", Value(ValueMap{{"type", Value("bench_hit_big")}})}});
        for (const auto& entry : row.melee) melee[entry.first] = entry.second;
        BQUnit* soldier = placeUnit(unitSettings("footman", 1, 0, {Value(melee)}, row.soldierExtra), kSoldierAt);
        ValueMap gruntExtra = row.gruntExtra;
        // The health is set after the row's extras are copied, so it holds for every row. The
        // grunt survives all 40 blows, and the damage check at the end can compare with this same
        // number.
        gruntExtra["health"] = Value(100000);
        BQUnit* grunt = placeUnit(unitSettings("grunt", 0, 1, row.gruntSkills, gruntExtra), kGruntAt);
        auto* strike = dynamic_cast<BQSkillUnitAnimationMelee*>(soldier->getSkill("melee"));
        ASSERT_NE(strike, nullptr);
        engage(soldier, grunt);
        // One starting count per mark, as objects from earlier rows may still be in the layers.
        std::map<std::string, int> before;
        for (const char* mark : {"pop", "pop_large", "pop_own", "hit", "hit_big"}) before[mark] = countMarked(mark);
        // No frame is stepped between the blows or before the counting, so no effect has time to
        // play out and disappear, and the count of 40 can be exact.
        for (int blow = 0; blow < kBlows; ++blow) strike->execAction();
        for (const char* mark : popMarks) {
            const int pops = countMarked(mark) - before[mark];
            // The string wrapper makes this compare the text; two const char pointers would be
            // compared by address. The empty pop of the "has_pop" row equals no mark, so all three
            // kinds of pop must then stay at zero.
            if (std::string(mark) == row.pop) {
                // One blow in five on average: some, never all.
                EXPECT_GT(pops, 0) << mark;
                EXPECT_LT(pops, kBlows / 2) << mark;
            } else {
                EXPECT_EQ(pops, 0) << mark;
            }
        }
        for (const char* mark : {"hit", "hit_big"}) {
            // Every row is checked for both effects: the expected one 40 times, also when the
            // blows are dodged, and the other not at all.
            EXPECT_EQ(countMarked(mark) - before[mark], std::string(mark) == row.hit ? kBlows : 0) << mark;
        }
        EXPECT_EQ(grunt->getHealth() < 100000, row.damaged);
        soldier->removeUnit(false);
        grunt->removeUnit(false);
        stepFrames(1);
    }
}

TEST_F(BQSkillUnitAnimationMeleeGLTest, AHitEffectWithAHeightAdjustSortsWithTheFighters)
{
    // "bench_hit": offset (10, 20), "y_position_adjust" 4; drawn 20 above the fighters' ground line.
    struct Row {
        const char* name;
        ValueMap fx;
        float height;
    };
    // In the entities layer the height is the offset's 20 plus the adjust of 4, so 24. In "top"
    // only the adjust of 4 remains.
    const Row rows[] = {
        {"in the entities layer", {{"type", Value("bench_hit")}}, 24.0f},
        // Elsewhere the object keeps the height its own settings give it.
        {"in another layer", {{"type", Value("bench_hit")}, {"layer", Value("top")}}, 4.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        BQUnit* soldier = placeUnit(unitSettings("footman", 1, 0, {Value(footmanMelee({{"hit_fx", Value(row.fx)}}))}),
                                    kSoldierAt);
        BQUnit* grunt = placeUnit(unitSettings("grunt", 0, 1, {}), kGruntAt);
        engage(soldier, grunt);
        dynamic_cast<BQSkillUnitAnimationMelee*>(soldier->getSkill("melee"))->execAction();
        std::vector<BQCommonObject*> found;
        for (const char* layer : {"entities", "top"}) {
            for (engine::Node* child : BQUtils::getGameplayLayer(layer)->getChildren()) {
                auto* object = dynamic_cast<BQCommonObject*>(child);
                if (object != nullptr && BQUtils::getValue(object->getSettings(), "bench_mark").asString() == "hit") {
                    found.push_back(object);
                }
            }
        }
        // Exactly one object across both layers, which also keeps index 0 valid for the checks
        // below.
        ASSERT_EQ(found.size(), 1u);
        EXPECT_FLOAT_EQ(found[0]->getHeight(), row.height);
        // The offset is mirrored with the striker.
        EXPECT_FLOAT_EQ(found[0]->getPositionX(), kSoldierAt.x + (soldier->isFlippedX() ? -10.0f : 10.0f));
        // The effect is taken out by hand, because the next row again expects to find a single one
        // and counts without a baseline.
        found[0]->removeFromParent();
        soldier->removeUnit(false);
        grunt->removeUnit(false);
        stepFrames(1);
    }
}

// The blow deals 10, so a grunt with 5 health dies and one with 50 lives. A kill alone raises a
// unit when no condition is set; the other rows add one condition each and show whether it lets
// the unit through.
TEST_F(BQSkillUnitAnimationMeleeGLTest, AKillingBlowRaisesAUnitForTheStrikersArmy)
{
    struct Row {
        const char* name;
        ValueMap raise;          // over {"unit": "sample_raised"}
        ValueMap gruntExtra;
        int gruntHealth;
        bool gruntFlagged;       // the grunt carries the custom fill "sample_flag"
        bool raised;
    };
    const Value flagged(ValueMap{{"sample_flag", Value(true)}});
    const Row rows[] = {
        {"a kill", {}, {}, 5, false, true},
        {"the grunt lives", {}, {}, 50, false, false},
        {"chance 0", {{"chance", Value(0)}}, {}, 5, false, false},
        {"chance 1", {{"chance", Value(1)}}, {}, 5, false, true},
        {"custom fills not matched", {{"custom_fills", flagged}}, {}, 5, false, false},
        {"custom fills matched", {{"custom_fills", flagged}}, {}, 5, true, true},
        {"too few nodes left to the exit", {{"safe_nodes_to_exit", Value(1)}}, {}, 5, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ValueMap raise = row.raise;
        raise["unit"] = Value("sample_raised");
        BQUnit* soldier = placeUnit(unitSettings("footman", 1, 0, {Value(footmanMelee({{"damage", Value(10)},
                                                                                      {"spawn_on_death", Value(raise)}}))}),
                                    kSoldierAt);
        ValueMap gruntExtra = row.gruntExtra;
        gruntExtra["health"] = Value(row.gruntHealth);
        BQUnit* grunt = placeUnit(unitSettings("grunt", 0, 1, {}, gruntExtra), kGruntAt);
        // The fill has to be on the grunt before the blow, since the conditions are tested when it
        // dies.
        if (row.gruntFlagged) grunt->setCustomFill("sample_flag", 1);
        engage(soldier, grunt);
        // Read before the blow, so the spot does not depend on what dying does to the grunt.
        const Vec2 fallenAt = grunt->getEffectivePosition();
        // A snapshot of the striker's army, with the soldier in it. Whoever is in the army after
        // the blow but not in the snapshot has been raised by it.
        const auto armyBefore = scene()->getUnits(1);
        dynamic_cast<BQSkillUnitAnimationMelee*>(soldier->getSkill("melee"))->execAction();
        EXPECT_EQ(grunt->isDead(), row.gruntHealth <= 10);
        std::vector<BQUnit*> raised;
        for (BQUnit* unit : scene()->getUnits(1)) {
            if (!armyBefore.contains(unit)) raised.push_back(unit);
        }
        ASSERT_EQ(raised.size(), row.raised ? 1u : 0u);
        // Raising a unit leaves "canSpawnOnDeath" at 0 on the fallen grunt. Where nothing was
        // raised the fill does not match 0, even when the grunt was killed.
        EXPECT_EQ(grunt->matchesCustomFill("canSpawnOnDeath", 0), row.raised) << "a raised unit is raised once";
        if (row.raised) {
            EXPECT_EQ(raised[0]->getEffectivePosition(), fallenAt);
            EXPECT_EQ(raised[0]->getArmyType(), 1);
        }
        // Raised units belong to army 1 and would stay on the field, so they leave along with the
        // fighters.
        for (BQUnit* unit : raised) unit->removeUnit(false);
        soldier->removeUnit(false);
        grunt->removeUnit(false);
        stepFrames(1);
    }
}

// The setting ties the strike to the idle-block animation: a unit that lacks it does not strike at
// all, while a unit without the setting strikes whether it has the animation or not.
TEST_F(BQSkillUnitAnimationMeleeGLTest, OnIdleBlockStrikesOnlyWhileTheIdleBlockCanPlay)
{
    struct Row {
        const char* name;
        bool onIdleBlock;
        bool hasIdleBlock;
        int actions;
    };
    const Row rows[] = {
        {"on_idle_block with an idle-block animation", true, true, 1},
        {"on_idle_block without one", true, false, 0},
        {"no on_idle_block", false, false, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ValueMap settings = unitSettings("footman", 1, 0, {Value(footmanMelee({{"on_idle_block", Value(row.onIdleBlock)}}))});
        // unitSettings does not list "idleBlock", so withAnimations is applied again with that
        // name for the one row that needs it.
        if (row.hasIdleBlock) settings = withAnimations(settings, {"idle", "attack", "attackEnd", "idleBlock"});
        BQUnit* soldier = placeUnit(settings, kSoldierAt);
        BQUnit* grunt = placeUnit(unitSettings("grunt", 0, 1, {}), kGruntAt);
        engage(soldier, grunt);
        clearTrace();
        // The blow is due at frame 18 and the second strike not before 60, so 30 frames show one
        // action or none.
        stepFrames(30);
        EXPECT_EQ(count("melee", "action"), row.actions);
        soldier->removeUnit(false);
        grunt->removeUnit(false);
        stepFrames(1);
    }
}

TEST_F(BQSkillUnitAnimationMeleeGLTest, ATimedLoopPlaysItsLoopOrHoldsItsFirstFrame)
{
    struct Row {
        const char* name;
        bool singleFrame;
        int framesSeen;          // distinct frames of the loop animation shown
    };
    const Row rows[] = {
        {"single_frame_loop", true, 1},
        {"a played loop", false, 4},
    };
    // The frames of the cached "attack" animation serve as the reference; the soldier has no melee
    // skill here, so they can only appear through the loop.
    const auto& loopFrames = engine::AnimationCache::getInstance()->getAnimation("attack")->getFrames();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The loop's 1 s is longer than one pass of "attack" at 0.6 s, so a loop that really plays
        // shows all four frames. "single_frame_loop" changes the picture only; the events are the
        // same in both rows.
        const ValueMap skill{{"key", Value("unit_animation")}, {"id", Value("timed")}, {"cooldown", Value(1)},
                             {"action_time", Value(0.1f)}, {"animation_start", Value("fidget")},
                             {"animation_loop", Value("attack")}, {"loop_duration", Value(1)},
                             {"single_frame_loop", Value(row.singleFrame)}};
        BQUnit* soldier = placeUnit(unitSettings("footman", 1, 0, {Value(skill)}), kSoldierAt);
        clearTrace();
        std::set<int> seen;
        // The condition does two jobs: on each check it records which loop frame the soldier
        // shows, and it ends the stepping once the skill has finished. Sampling only afterwards
        // would miss the loop.
        stepUntil([&] {
            for (int i = 0; i < static_cast<int>(loopFrames.size()); ++i) {
                if (soldier->isFrameDisplayed(loopFrames.at(i)->getSpriteFrame())) seen.insert(i);
            }
            return count("timed", "finish") == 1;
        }, 300);
        const Names events = traceEvents("timed");
        // At least three events are needed, or begin() + 3 in the next check would run past the
        // end of the list.
        ASSERT_GE(events.size(), 3u);
        EXPECT_EQ(Names(events.begin(), events.begin() + 3), (Names{"start", "action", "finish"}));
        EXPECT_EQ(static_cast<int>(seen.size()), row.framesSeen);
        // With a single frame seen, this makes sure that the one being held is the first and not
        // some later frame.
        EXPECT_EQ(seen.count(0), 1u);
        soldier->removeUnit(false);
        stepFrames(1);
    }
}

} // namespace
