// The colour-phase boss on the skill bench: the controller's colour changes as a table of wave sequences, the
// golem houses and the golem's timing, the ladle sent with the loop count of its trip, and the two cutscenes'
// timelines (the first line after the opening, the climax, the explosions, the white screen and the exit).
#include "engine/foundation/Director.h"
#include "engine/scene/Layer.h"
#include "game/entities/BQUnit.h"
#include "game/app/BQUtils.h"
#include "game/gameplay/BQNodeAnimatedByLayers.h"
#include "game/gameplay/BQTarget.h"
#include "game/gameplay/BQLayerEntities.h"
#include "game/gameplay/PanZoomLayer.h"
#include "game/gui/BQGameHud.h"
#include "game/gui/BQLayerGUI.h"
#include "game/objects/BQCOGolemHouse.h"
#include "game/skills/BQSkillUnitAnimation.h"
#include "game/skills/BQSkillUnitSpoon.h"
#include "game/skills/bosses/BQSkillUnitVovazaController.h"
#include "game/skills/bosses/BQSkillUnitVovazaCutsceneEnd.h"
#include "game/skills/bosses/BQSkillUnitVovazaGolemSpawner.h"
#include "game/skills/bosses/BQSkillUnitVovazaSpoonController.h"
#include "tests/game/support/LevelFiles.h"
#include "tests/game/support/SkillBench.h"
#include "tests/support/LogRecorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

namespace {

using bqtest::at;

// Takes the extra settings by value and then sets "key" and "id", so those two win over any the
// caller put in. "key" selects the kind of skill, "id" is the name by which getSkill and the trace
// refer to it.
ValueMap skill(const std::string& key, const std::string& id, ValueMap extra = {})
{
    extra["key"] = Value(key);
    extra["id"] = Value(id);
    return extra;
}

// An animation skill that only scripts start.
Value anim(const std::string& id)
{
    return Value(skill("unit_animation", id, {{"type", Value(2)}, {"animation_start", Value("cast")}}));
}

// An attack skill that sleeps until a wave wakes it, with a cooldown too long to start on its own here.
Value attack(const std::string& id)
{
    return Value(skill("unit_animation", id, {{"dummy", Value(true)}, {"cooldown", Value(1000)},
                                              {"animation_start", Value("cast")}}));
}

// One entry of a wave's list. Its "key" is the id of a skill the boss has, not a kind of skill as
// in skill(), and the cooldown replaces the one the skill was built with.
Value wake(const std::string& id, float cooldown)
{
    return Value(ValueMap{{"key", Value(id)}, {"cooldown", Value(cooldown)}});
}

// The animations registered in SetUp and given to each boss; a skill that names another one needs
// it added here.
const std::vector<std::string> kAnimations = {"idle", "idleClosed", "open", "cast", "summon", "loop", "talk", "in"};

// The fixture for the boss's skills. boss() places a unit with just the skills a test lists,
// restartClock() sets the zero for times and trace, and framesOf() and started() read back what
// happened since.
class BQSkillVovazaGLTest : public bqtest::SkillBench {
protected:
    // The boss drawn in layers, as the colour-phase boss is: the summoning hides its top four.
    static constexpr const char* kLayeredFile = "vovaza_bench_layers.plist";
    // With the top four hidden, layers 0 to 19 stay visible; the golem test counts on that limit
    // of 20.
    static constexpr int kLayers = 24;

    void writeLevelFiles() override
    {
        // The unit type the houses send out; the "type" in their spawn settings has to match this
        // name.
        const ValueMap golem{{"health", Value(50)}, {"speed", Value(10)}, {"walk_type", Value(1)}};
        writeAssetPlist("units_settings.plist", {{"units", Value(ValueMap{{"bench_golem", Value(golem)}})}});
        // Describes one animation, "summon", as two frames for each of the layers 1 to 24.
        const ValueMap summon{{"prefix", Value("bench_vovaza")}, {"fromIndex", Value(1)}, {"toIndex", Value(2)},
                              {"layerStart", Value(1)}, {"layerEnd", Value(kLayers)}};
        writeAssetPlist(kLayeredFile, {{"animations", Value(ValueMap{{"summon", Value(summon)}})}});
    }
    void SetUp() override
    {
        SkillBench::SetUp();
        // Three animation frames last 0.1 s, or 6 game frames, which is what the times in the
        // intro test are built from.
        for (const std::string& name : kAnimations) addAnimation(name, 3);
        BQUtils::loadAnimationFile(kLayeredFile);
        // Each layer plays an animation of its own, named by the base name and the layer's number:
        // "summon1" to "summon24".
        for (int layer = 1; layer <= kLayers; ++layer) addAnimation("summon" + std::to_string(layer), 2);
        _start = engine::Director::getInstance()->getTotalFrames();
    }

    // A boss of army 0, the side opposite to the soldiers of army 1 that the ladle tests put up as
    // targets.
    BQUnit* boss(const ValueVector& skills)
    {
        return placeUnit(withAnimations(withSkills(ValueMap{{"health", Value(100)}, {"walk_type", Value(2)},
                                                            {"army_type", Value(0)}},
                                                   skills),
                                        kAnimations),
                         Vec2(480.0f, 395.0f));
    }
    // The trace and the zero frame are reset together: an entry older than _start would give a
    // meaningless frame, because the subtraction is unsigned.
    void restartClock()
    {
        clearTrace();
        _start = engine::Director::getInstance()->getTotalFrames();
    }
    std::vector<int> framesOf(const std::string& skillId, const std::string& event) const
    {
        std::vector<int> frames;
        for (const BQSkillTraceEntry& entry : trace()) {
            // Both the skill and the whole event text must match, so "say A" and "say B" of one
            // taunt are told apart.
            if (entry.skillId == skillId && entry.event == event) frames.push_back(static_cast<int>(entry.frame - _start));
        }
        return frames;
    }
    // The ids of the skills that started, in order, since the clock restarted.
    std::vector<std::string> started() const
    {
        std::vector<std::string> ids;
        for (const BQSkillTraceEntry& entry : trace()) {
            if (entry.event == "start") ids.push_back(entry.skillId);
        }
        return ids;
    }
    bool interfaceHidden() const { return scene()->getGUILayer()->getHud()->isHiding(); }

    // The director's total frame count at the last restart; framesOf() returns frames relative to
    // it.
    unsigned int _start = 0;
};

// --- the controller ---

struct WaveCase {
    const char* name;
    // The entries of the waves, played one after the other.
    std::vector<ValueVector> waves;
    // What the last wave started, in order.
    std::vector<std::string> lastStarts;
    // 0 is closed, 1 blue, 2 orange and 3 violet, as the cases pair the numbers with the
    // animations and idles.
    int colour;
    std::string idle;
    std::vector<std::string> awake;
};

TEST_F(BQSkillVovazaGLTest, EachWaveClosesTheColourAwakeAndWakesItsEntryWithTheAnimationsAndIdleOfTheNewColour)
{
    // A change plays the old colour's "out" and then the new one's "in", even when both are the
    // same colour. The golems have no colour of their own: alone they only play "anim_idle_out"
    // and leave the colour at 0, and beside the ladle the ladle's violet decides. An empty entry
    // leads back to closed, and does nothing if the boss is closed already.
    const std::vector<WaveCase> cases = {
        {"an empty entry while closed", {{}}, {}, 0, "idle", {}},
        {"only the golems while closed", {{wake("golem_spawner", 5)}}, {"anim_idle_out"}, 0, "idle", {"golem_spawner"}},
        {"the shield after the tower block", {{wake("block_tower", 5)}, {wake("shield", 5)}},
         {"anim_blue_out", "anim_orange_in"}, 2, "orangeIdle", {"shield"}},
        {"the same colour again", {{wake("block_tower", 5)}, {wake("block_tower", 9)}},
         {"anim_blue_out", "anim_blue_in"}, 1, "blueIdle", {"block_tower"}},
        {"the ladle with the golems", {{wake("spoon", 5), wake("golem_spawner", 5)}},
         {"anim_idle_out", "anim_violet_in"}, 3, "violetIdle", {"spoon", "golem_spawner"}},
        {"closed again after a colour", {{wake("shield", 5)}, {}}, {"anim_orange_out", "anim_idle_in"}, 0, "idle", {}},
    };
    for (const WaveCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The table holds one list per wave, and wave n reads the n-th, which is why the loop
        // below counts from 1.
        ValueVector table;
        for (const ValueVector& wave : c.waves) table.emplace_back(wave);
        ValueVector skills{Value(skill("vovaza_controller", "controller", {{"enable_skill_on_wave", Value(table)}}))};
        // All the attacks and animations are present in every case, so a wrong choice by the
        // controller shows up as a wrong start and not as a missing skill.
        for (const char* id : {"block_tower", "shield", "spoon", "golem_spawner"}) skills.push_back(attack(id));
        for (const char* id : {"anim_idle_out", "anim_idle_in", "anim_blue_in", "anim_blue_out", "anim_orange_in",
                               "anim_orange_out", "anim_violet_in", "anim_violet_out"}) {
            skills.push_back(anim(id));
        }
        BQUnit* unit = boss(skills);
        // The idle the boss must be back on whenever the colour is 0; the coloured idles replace
        // it only while their colour is awake.
        unit->setBaseIdleAnimation("idle");
        auto* controller = dynamic_cast<BQSkillUnitVovazaController*>(unit->getSkill("controller"));
        ASSERT_NE(controller, nullptr);
        for (std::size_t wave = 1; wave <= c.waves.size(); ++wave) {
            // A second for the previous wave's animations to end before the next one begins. The
            // restart that follows drops their starts, so only those of the last wave are left to
            // compare.
            stepFrames(60);
            restartClock();
            controller->onNextWave(static_cast<int>(wave));
        }
        stepFrames(60);
        // The woken attacks do not appear here, since their wave cooldowns of 5 and 9 s are far
        // longer than the second that is stepped; only the animations of the change do.
        EXPECT_EQ(started(), c.lastStarts);
        EXPECT_EQ(controller->getCurrentColour(), c.colour);
        EXPECT_EQ(unit->getIdleAnimation(), c.idle);
        for (const char* id : {"block_tower", "shield", "spoon", "golem_spawner"}) {
            const bool awake = std::find(c.awake.begin(), c.awake.end(), id) != c.awake.end();
            // Checks the sleepers as well as the woken: a skill from an earlier wave has to be a
            // dummy again unless the last wave names it.
            EXPECT_EQ(!unit->getSkill(id)->isDummy(), awake) << id;
        }
        unit->removeUnit(false);
    }
}

TEST_F(BQSkillVovazaGLTest, AWokenSkillTakesItsWaveCooldownAndBadEntriesAreLeftOut)
{
    // The first wave is sound. The second mixes an entry without "cooldown", a skill the boss does
    // not have, and a valid one placed last, to show that the bad ones do not stop the reading of
    // the list.
    ValueVector table{Value(ValueVector{wake("block_tower", 7.5f)}),
                      Value(ValueVector{Value(ValueMap{{"key", Value("shield")}}), wake("nothing_here", 3),
                                        wake("block_tower", 12)})};
    ValueVector skills{Value(skill("vovaza_controller", "controller", {{"enable_skill_on_wave", Value(table)}})),
                       attack("block_tower"), attack("shield"), anim("anim_idle_out"), anim("anim_blue_in"),
                       anim("anim_blue_out")};
    BQUnit* unit = boss(skills);
    auto* controller = dynamic_cast<BQSkillUnitVovazaController*>(unit->getSkill("controller"));
    ASSERT_NE(controller, nullptr);
    BQSkill* block = unit->getSkill("block_tower");

    controller->onNextWave(1);
    EXPECT_FALSE(block->isDummy());
    // 7.5 s from the wave in place of the 1000 s the skill was built with.
    EXPECT_FLOAT_EQ(block->getCooldown(), 7.5f);
    EXPECT_FLOAT_EQ(block->getRemainingCooldown(), 7.5f) << "the countdown starts again";

    // No "cooldown" and an unknown skill: both left out; the rest of the entry still counts.
    bqtest::LogRecorder log;
    controller->onNextWave(2);
    EXPECT_TRUE(log.contains("ERROR: skill controller: an entry of wave 2 lacks \"key\" or \"cooldown\""));
    EXPECT_TRUE(log.contains("ERROR: skill controller: the boss has no skill \"nothing_here\""));
    // The incomplete entry must not wake its skill with the old cooldown.
    EXPECT_TRUE(unit->getSkill("shield")->isDummy());
    EXPECT_FALSE(block->isDummy());
    EXPECT_FLOAT_EQ(block->getCooldown(), 12.0f);
    // The colour comes from the valid entry; had the shield counted, it would be 2.
    EXPECT_EQ(controller->getCurrentColour(), 1);

    // A wave past the table changes nothing.
    controller->onNextWave(3);
    EXPECT_TRUE(log.contains("ERROR: skill controller: no \"enable_skill_on_wave\" entry for wave 3"));
    EXPECT_FALSE(block->isDummy());
    EXPECT_EQ(controller->getCurrentColour(), 1);
    // 7 is none of the colours 0 to 3 that the cases use, and the name given for it is "orange".
    EXPECT_EQ(BQSkillUnitVovazaController::colourName(7), "orange");
}

// --- the golems ---

TEST_F(BQSkillVovazaGLTest, EachWakingBringsOneGolemOutOfTheNextHouseAfterThreeAndAHalfSeconds)
{
    // A house is two things in one entry: the decoration standing on the decals layer, and the
    // unit that comes out at the same spot. "node" says where on the road that unit joins.
    auto house = [](float x, int node) {
        return Value(ValueMap{{"deco", Value(ValueMap{{"key", Value("golem_house")}, {"position", Value(at(x, 450))},
                                                      {"layer", Value("decals")}})},
                              {"spawn", Value(ValueMap{{"type", Value("bench_golem")}, {"path", Value(0)},
                                                       {"subpath", Value(0)}, {"node", Value(node)},
                                                       {"army_type", Value(0)}, {"position", Value(at(x, 450))},
                                                       {"walk_direction", Value(0)}, {"flip_x", Value(x > 300)}})}});
    };
    // Asleep and with a cooldown of 1000 s, so the only casts are those the test starts after
    // waking it by hand.
    BQUnit* unit = boss({Value(skill("vovaza_golem_spawner", "golem_spawner",
                                     {{"dummy", Value(true)}, {"cooldown", Value(1000)}, {"animation_start", Value("summon")},
                                      {"houses", Value(ValueVector{house(200, 20), house(400, 50)})}}))});
    auto* spawner = dynamic_cast<BQSkillUnitVovazaGolemSpawner*>(unit->getSkill("golem_spawner"));
    ASSERT_NE(spawner, nullptr);
    // The layered file is loaded onto the unit here, which gives it the layered node whose sprites
    // are checked below.
    unit->loadAnimations(kLayeredFile);
    ASSERT_NE(unit->getLayeredNode(), nullptr);
    const engine::Vector<engine::Sprite*>& layers = unit->getLayeredNode()->getLayers();
    ASSERT_EQ(layers.size(), static_cast<std::size_t>(kLayers));
    ASSERT_EQ(spawner->getHouses().size(), 2u);
    ASSERT_NE(spawner->getHouses()[0], nullptr);
    EXPECT_TRUE(spawner->getHouses()[0]->isVisible());

    auto golems = [this] {
        int count = 0;
        // The boss belongs to army 0 too, so the golems are picked out by name.
        for (BQUnit* enemy : scene()->getUnits(0)) count += enemy->getName() == "bench_golem" ? 1 : 0;
        return count;
    };
    for (int house = 0; house < 2; ++house) {
        SCOPED_TRACE(house);
        restartClock();
        spawner->setDummy(false);
        unit->startOrQueueSkill(spawner);
        // Checked before any frame is stepped: the top four layers are hidden by the start itself.
        // The second round shows that the next cast hides them as well.
        for (int layer = 0; layer < kLayers; ++layer) EXPECT_EQ(layers.at(layer)->isVisible(), layer < 20) << layer;
        // 3.5 s are 210 frames. The count is taken at 209 and again at 211, once just before the
        // golem is due and once just after.
        stepFrames(209);
        EXPECT_EQ(framesOf("golem_spawner", "finish").size(), 1u) << "the summoning is over long before";
        // The skill has put itself back to sleep, so a further golem needs another waking; each
        // round of the loop does that with setDummy(false).
        EXPECT_TRUE(spawner->isDummy()) << "asleep until woken again";
        EXPECT_EQ(golems(), house);
        stepFrames(2);
        EXPECT_EQ(golems(), house + 1);
        EXPECT_EQ(spawner->getNextHouse(), house + 1);
        EXPECT_FALSE(spawner->getHouses()[house]->isVisible()) << "the house falls into its decal";
    }
    BQUnit* second = nullptr;
    for (BQUnit* enemy : scene()->getUnits(0)) {
        // The houses stand at x = 200 and 400. At a speed of 10 the first golem covers no more
        // than about 35 points in the second round, so only the second one can be beyond 300.
        if (enemy->getName() == "bench_golem" && enemy->getPosition().x > 300.0f) second = enemy;
    }
    ASSERT_NE(second, nullptr);
    // The golem may already have gone on to the next node in the frames since it came out, hence
    // 50 or 51.
    EXPECT_GE(second->getNodeIndex(), 50) << "on its house's node of the road";
    EXPECT_LE(second->getNodeIndex(), 51);

    // No house left: the summoning plays, no golem comes.
    bqtest::LogRecorder log;
    restartClock();
    spawner->setDummy(false);
    unit->startOrQueueSkill(spawner);
    // Past the 210 frames after which a golem would have come out.
    stepFrames(240);
    EXPECT_EQ(golems(), 2);
    EXPECT_EQ(framesOf("golem_spawner", "start").size(), 1u);
    EXPECT_TRUE(log.contains("ERROR: skill golem_spawner: all 2 golem houses are used up"));
    EXPECT_TRUE(spawner->isDummy());
}

// --- the ladle ---

TEST_F(BQSkillVovazaGLTest, TheLadleGoesAfterAStillTargetAndTheLoopEndLoopsTheTripsWholeSecondsPlusOne)
{
    // The ladle is a unit of its own with its own "spoon" skill. The boss's controller, whose id
    // is "spoon" as well, finds it by the name set below and directs that skill.
    BQUnit* ladle = placeUnit(withSkills(ValueMap{{"health", Value(10)}, {"speed", Value(10)}, {"walk_type", Value(2)},
                                                  {"army_type", Value(0)}},
                                         {Value(skill("spoon", "spoon", {{"type", Value(2)}}))}),
                              Vec2(100.0f, 300.0f));
    ladle->setName(BQSkillUnitVovazaSpoonController::kLadleName);
    // 23 points from the ladle's home at a speed of 10: a trip of 2.3 s.
    BQUnit* soldier = placeUnit(ValueMap{{"health", Value(10)}, {"walk_type", Value(2)}, {"army_type", Value(1)}},
                                Vec2(123.0f, 300.0f));
    // The cooldown of 0.01 s is over within the two frames stepped before the cast, and the action
    // at 0.05 s falls on about the third frame after it, inside the ten stepped below.
    BQUnit* unit = boss({Value(skill("spoon_controller", "spoon", {{"type", Value(2)}, {"range", Value(2000)},
                                                                   {"cooldown", Value(0.01f)},
                                                                   {"animation_start", Value("cast")},
                                                                   {"action_time", Value(0.05f)}})),
                         Value(skill("unit_animation", "spoon_loop_end", {{"type", Value(2)},
                                                                          {"animation_loop", Value("loop")},
                                                                          {"loop_time", Value(1)}}))});
    auto* controller = dynamic_cast<BQSkillUnitVovazaSpoonController*>(unit->getSkill("spoon"));
    ASSERT_NE(controller, nullptr);
    // The name was given to the ladle before the boss was placed, and the controller already has
    // its skill here.
    ASSERT_NE(controller->getLadleSpoon(), nullptr);
    stepFrames(2);
    restartClock();

    ASSERT_TRUE(controller->tryExecute());
    ASSERT_NE(controller->getFixedTarget(), nullptr);
    EXPECT_EQ(controller->getFixedTarget()->getUnit(), soldier);
    stepFrames(10);
    ASSERT_EQ(framesOf("spoon", "action").size(), 1u);
    // The controller picks the target, and the action hands it on: both skills must hold the same
    // soldier.
    BQSkillUnitSpoon* spoon = controller->getLadleSpoon();
    ASSERT_NE(spoon->getFixedTarget(), nullptr);
    EXPECT_EQ(spoon->getFixedTarget()->getUnit(), soldier);
    // Sent off, the ladle is either still on its way or already playing the skill; both count as
    // having obeyed.
    EXPECT_TRUE(spoon->isWalking() || ladle->getCurrentSkill() == spoon);
    EXPECT_NEAR(spoon->getTravelTime(), 2.3f, 0.01f);
    // The trip of 2.3 s gives 4, written over the "loop_time" of 1 in the settings.
    EXPECT_EQ(dynamic_cast<BQSkillUnitAnimation*>(unit->getSkill("spoon_loop_end"))->getLoopTime(), 4);

    // The ladle gone: nothing is sent and nothing is held.
    stepFrames(2);
    // With the ladle gone the controller must give up its pointer to the skill, which the next
    // line checks before anything is asked of it.
    ladle->removeUnit(false);
    EXPECT_EQ(controller->getLadleSpoon(), nullptr);
    bqtest::LogRecorder log;
    // Asked twice on purpose: both answers are no, but the message may be written only the first
    // time.
    EXPECT_FALSE(controller->canExecute());
    EXPECT_FALSE(controller->canExecute());
    EXPECT_EQ(std::count_if(log.lines().begin(), log.lines().end(),
                            [](const std::string& line) { return line.find("ERROR: skill spoon: no \"ladle\"") == 0; }),
              1)
        << "logged once";
}

TEST_F(BQSkillVovazaGLTest, OnlyATargetThatIsNotMovingIsTakenAndWithoutOneTheLadleStaysHome)
{
    BQUnit* ladle = placeUnit(withSkills(ValueMap{{"health", Value(10)}, {"speed", Value(10)}, {"walk_type", Value(2)},
                                                  {"army_type", Value(0)}},
                                         {Value(skill("spoon", "spoon", {{"type", Value(2)}}))}),
                              Vec2(100.0f, 300.0f));
    ladle->setName(BQSkillUnitVovazaSpoonController::kLadleName);
    // Given a speed, unlike the soldier of the test before, so that it can be set walking.
    BQUnit* walker = placeUnit(ValueMap{{"health", Value(10)}, {"walk_type", Value(2)}, {"army_type", Value(1)},
                                        {"speed", Value(20)}},
                               Vec2(200.0f, 300.0f));
    BQUnit* unit = boss({Value(skill("spoon_controller", "spoon", {{"type", Value(2)}, {"range", Value(2000)},
                                                                   {"cooldown", Value(0.01f)},
                                                                   {"animation_start", Value("cast")}}))});
    auto* controller = dynamic_cast<BQSkillUnitVovazaSpoonController*>(unit->getSkill("spoon"));
    ASSERT_NE(controller, nullptr);
    stepFrames(2);
    // A destination 200 points away at a speed of 20 keeps the walker moving for far longer than
    // the test runs.
    walker->setDestination(Vec2(400.0f, 300.0f));
    ASSERT_TRUE(walker->isMoving());
    EXPECT_FALSE(controller->isValidTarget(walker));
    // This refusal is also the failed search that starts the short wait checked at the end.
    EXPECT_FALSE(controller->canExecute());
    // A zero destination halts the walker, which makes the same unit a valid target at once.
    walker->setDestination(Vec2());
    EXPECT_TRUE(controller->isValidTarget(walker));
    // A failed search waits a moment before the next.
    stepFrames(12);
    EXPECT_TRUE(controller->canExecute());
}

// --- the cutscenes ---

TEST_F(BQSkillVovazaGLTest, TheIntroOpensTheBossAndSaysItsFirstLineThreeQuartersOfASecondAfterTheIdle)
{
    // Two lines, because the gap between them is measured too. The cutscene finds the taunt on the
    // boss by the id "taunt_intro".
    ValueMap taunt = skill("taunt", "taunt_intro", {{"type", Value(2)}, {"text", Value(ValueVector{Value("A"), Value("B")})}});
    BQUnit* unit = boss({Value(skill("vovaza_cutscene_intro", "intro", {{"type", Value(2)}})), Value(taunt)});
    restartClock();
    unit->startOrQueueSkill(unit->getSkill("intro"));
    EXPECT_TRUE(interfaceHidden());
    // The last event expected comes at frame 123 + 510 = 633, so 700 frames hold the whole scene.
    stepFrames(700);
    // "idleClosed", "open" and "idle" are 0.1 s each here: the first line at 0.3 + 1 + 0.75 s.
    const std::vector<int> lines = framesOf("taunt_intro", "say A");
    ASSERT_EQ(lines.size(), 1u);
    // 0.3 + 1 + 0.75 = 2.05 s, and 2.05 * 60 = 123.
    EXPECT_NEAR(lines[0], 123, 1);
    ASSERT_EQ(framesOf("taunt_intro", "say B").size(), 1u);
    // The second line follows 240 frames, or 4 s, after the first, and the interface comes back
    // 510 frames, or 8.5 s, after the first.
    EXPECT_NEAR(framesOf("taunt_intro", "say B")[0], 123 + 240, 1);
    ASSERT_EQ(framesOf("intro", "interface back").size(), 1u);
    EXPECT_NEAR(framesOf("intro", "interface back")[0], 123 + 510, 1);
    EXPECT_FALSE(interfaceHidden());
}

TEST_F(BQSkillVovazaGLTest, TheEndExplodesUnderAWhiteScreenPutsTheTowerDownWhileItIsWhiteAndGivesTheInterfaceBack)
{
    // Explosions and smokes share this one mark and are told apart by layer: the explosions are
    // counted on "top", the smoke on "decals".
    ValueMap mark{{"key", Value("fx_with_animation")}, {"bench_mark", Value("boom")}, {"destroy_after_anim", Value(false)}};
    // The third explosion has no position. It must be left out with a message while the other two,
    // at 0 s and 1 s, still go off.
    ValueMap end = skill("vovaza_cutscene_end", "end",
                         {{"type", Value(2)},
                          {"explosions", Value(ValueVector{Value(ValueMap{{"position", Value(at(400, 400))}, {"delay", Value(0)}}),
                                                           Value(ValueMap{{"position", Value(at(500, 400))}, {"delay", Value(1)}}),
                                                           Value(ValueMap{{"delay", Value(0)}})})},
                          {"explosion_config", Value(mark)},
                          {"smokes", Value(ValueVector{Value(ValueMap{{"position", Value(at(450, 420))}})})},
                          {"smoke_config", Value(mark)}});
    ValueMap taunt = skill("taunt", "taunt_end", {{"type", Value(2)}, {"animation_start", Value("talk")},
                                                  {"text", Value(ValueVector{Value("C"), Value("D")})}});
    BQUnit* unit = boss({Value(end), Value(taunt)});
    auto* ending = dynamic_cast<BQSkillUnitVovazaCutsceneEnd*>(unit->getSkill("end"));
    ASSERT_NE(ending, nullptr);
    // The cutscene ends by removing the boss. These references keep the boss and its skill
    // readable for the checks that follow, and are released on the last lines.
    ending->retain();
    unit->retain();
    restartClock();
    bqtest::LogRecorder log;
    // The scene's place before the shake, against which the movement is measured and to which it
    // has to return exactly.
    const Vec2 rest = scene()->getPosition();
    unit->startOrQueueSkill(ending);
    EXPECT_TRUE(interfaceHidden());
    EXPECT_FALSE(unit->isEnabled());

    // The bench shows the whole map at scale 1: the climax 1.2 s after the start.
    stepFrames(73);
    // The times that follow, up to the tower's fall, are counted from this frame and not from the
    // start of the cast.
    const std::vector<int> climax = framesOf("end", "climax");
    ASSERT_EQ(climax.size(), 1u);
    EXPECT_NEAR(climax[0], 72, 1);
    EXPECT_EQ(framesOf("end", "explosion"), std::vector<int>{climax[0]}) << "the explosion of delay 0 at once";
    EXPECT_EQ(markedObjects("top", "boom").size(), 1u);
    EXPECT_TRUE(log.contains("ERROR: skill end: an explosion without \"position\"; left out"));
    engine::LayerColor* white = ending->getWhiteLayer();
    ASSERT_NE(white, nullptr);

    // Frames from the climax: between 2.561 s and 3.991 s all white, in a flicker's gap clear.
    const int c = climax[0] + static_cast<int>(_start);
    // Steps to an absolute moment, so rounding does not add up over several calls. The moments
    // have to be asked for in rising order, as there is no way back.
    auto stepTo = [&](float seconds) {
        const int target = c + static_cast<int>(seconds * 60.0f);
        stepFrames(target - static_cast<int>(engine::Director::getInstance()->getTotalFrames()));
    };
    // The scene shakes up and down only, by less than 1.5 points, for 2.3 s.
    float shakeX = 0.0f;
    float shakeY = 0.0f;
    // Steps one frame at a time and keeps the largest offset seen on each axis; a single look at
    // the end could fall on a frame where the scene happens to be at rest.
    const auto watchShake = [&](float until) {
        while (static_cast<int>(engine::Director::getInstance()->getTotalFrames()) < c + static_cast<int>(until * 60.0f)) {
            stepFrames(1);
            shakeX = std::max(shakeX, std::abs(scene()->getPositionX() - rest.x));
            shakeY = std::max(shakeY, std::abs(scene()->getPositionY() - rest.y));
        }
    };
    // Just past 1 s, when the second explosion, with its delay of 1, has joined the first.
    watchShake(1.05f);
    EXPECT_EQ(markedObjects("top", "boom").size(), 2u);
    watchShake(2.28f);
    EXPECT_EQ(shakeX, 0.0f);
    EXPECT_GT(shakeY, 0.0f);
    EXPECT_LE(shakeY, 1.5f);
    // Between the end of the shake at 2.3 s and the white from 2.561 s on, so the scene must be
    // still and the screen clear.
    stepTo(2.33f);
    EXPECT_EQ(scene()->getPosition(), rest) << "still again";
    EXPECT_EQ(white->getOpacity(), 0);
    // Near the start, in the middle and near the end of the white stretch. The boss has to stay
    // visible through it, so that it vanishes only when the tower goes down.
    for (float seconds : {2.6f, 3.2f, 3.95f}) {
        stepTo(seconds);
        EXPECT_EQ(white->getOpacity(), 255) << seconds;
        EXPECT_TRUE(unit->isVisible()) << seconds;
    }
    stepTo(4.02f);
    ASSERT_EQ(framesOf("end", "tower destroyed").size(), 1u);
    // 239 frames are 3.98 s, just inside the white that lasts until 3.991 s, so the change from
    // boss to smoke is covered.
    EXPECT_NEAR(framesOf("end", "tower destroyed")[0] - climax[0], 239, 1);
    EXPECT_FALSE(unit->isVisible());
    EXPECT_EQ(markedObjects("decals", "boom").size(), 1u) << "one smoke";

    // The lines at 1.7 s and 4.3 s, the cage at 5.8 s, the boss out 4 s after the cage has landed.
    stepTo(4.0f + 5.8f + 4.5f);
    const int tower = framesOf("end", "tower destroyed")[0];
    const std::vector<int> taunts = framesOf("taunt_end", "start");
    // The taunt is started once for each of its two lines: 1.7 * 60 = 102 and 4.3 * 60 = 258
    // frames after the tower. The cage at 5.8 s is frame 348.
    ASSERT_EQ(taunts.size(), 2u);
    EXPECT_NEAR(taunts[0] - tower, 102, 1);
    EXPECT_NEAR(taunts[1] - tower, 258, 1);
    ASSERT_EQ(framesOf("end", "cage").size(), 1u);
    EXPECT_NEAR(framesOf("end", "cage")[0] - tower, 348, 1);
    EXPECT_EQ(framesOf("end", "interface back").size(), 1u);
    EXPECT_TRUE(unit->isRemoved());
    EXPECT_FALSE(interfaceHidden());
    EXPECT_EQ(white->getOpacity(), 0) << "faded, left in the interface";
    unit->release();
    ending->release();
}

TEST_F(BQSkillVovazaGLTest, WhenTheViewDoesNotShowTheWholeMapTheEndsClimaxWaitsFourSecondsForTheCamera)
{
    PanZoomLayer* camera = scene()->getCamera();
    // At a scale of 1.25 the view covers less than the map, so the cutscene has to zoom out first,
    // where the test before began at scale 1 and had its climax after 1.2 s.
    camera->setScale(1.25f);
    // No explosions, smokes or taunt are given: the climax must come without them.
    BQUnit* unit = boss({Value(skill("vovaza_cutscene_end", "end", {{"type", Value(2)}}))});
    restartClock();
    unit->startOrQueueSkill(unit->getSkill("end"));
    stepFrames(260);
    // 4 s are frame 240, and the 260 frames stepped leave a little room after it.
    EXPECT_TRUE(bqtest::nearFrames(framesOf("end", "climax"), {240})) << bqtest::showFrames(framesOf("end", "climax"));
    EXPECT_FLOAT_EQ(camera->getScale(), 1.0f) << "zoomed back out before the climax";
}

} // namespace
