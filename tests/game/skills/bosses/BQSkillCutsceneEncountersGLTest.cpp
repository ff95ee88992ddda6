// The encounters' cutscenes on the skill bench: the cave boss's introduction and ending (lines, cave cracks,
// the new boss coming out and walking from node 27), the tavern's drinking loop and walk-out with its two
// scenes and the defeat hand-off, the hidden character's two scenes, and the ice queen's two scenes with the
// clear-field watch.
#include "engine/foundation/Director.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/EventListenerCustom.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQLayerEntities.h"
#include "game/gameplay/BQPath.h"
#include "game/objects/BQCOYeti.h"
#include "game/objects/BQCommonObjectFactory.h"
#include "game/gui/BQGameHud.h"
#include "game/gui/BQLayerGUI.h"
#include "game/skills/BQSkillUnitTaunt.h"
#include "game/skills/bosses/BQSkillBossGreatTCutsceneEnd.h"
#include "game/skills/bosses/BQSkillLightseekerController.h"
#include "game/skills/bosses/BQSkillWinterQueenCutsceneEnd.h"
#include "tests/game/support/LevelFiles.h"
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

using bqtest::at;

// Keeps the keys in the order given. The tests rely on that order, since they expect "say
// HIDDEN_1" before "say HIDDEN_2".
ValueVector texts(std::initializer_list<const char*> keys)
{
    ValueVector list;
    for (const char* key : keys) list.emplace_back(key);
    return list;
}

// Settings for a taunt skill whose id the caller picks, because the cutscenes work with taunts
// under different ids ("taunt", "taunt_cutscene", "taunt_intro", "taunt_end", "taunt_outro"). The
// trace is read back by the same id. Type 2 is the default here; the cave ending's test changes it
// to 1 for a battle taunt.
ValueMap taunt(const std::string& id, std::initializer_list<const char*> keys)
{
    return ValueMap{{"key", Value("taunt")}, {"id", Value(id)}, {"type", Value(2)}, {"text", Value(texts(keys))}};
}

using bqtest::skill;

// One list serves both sides: SetUp registers these names as 4-frame animations, and owner() and
// figure() hand the same names to what they build. A scene that plays a further animation needs
// its name here. The length matters too: 4 frames last 0.133 s, or 8 steps, and that figure is
// part of the hidden character's expected times.
const std::vector<std::string> kAnimations = {
    "idle", "walk", "death", "idle2", "idle3", "idle4", "idle5", "shake1", "shake2", "spawn", "grieta1", "grieta2",
    "grieta3", "break", "drink", "idleEmptyGlass", "standUp", "idleOut", "in", "serve", "out", "walkDown",
    "climbDown", "cutscene", "tauntIn", "taunt", "tauntOut", "idleBreak", "loop", "run"};

// Fixture for scenes that run on timers. A test places an owner with its skills, clears the trace,
// restarts the clock, starts a skill and steps frames. It then asks framesOf(skill id, event) at
// which frames an event was traced. Sixty frames make a second, so 1.2 s reads as 72.
class BQSkillCutsceneEncountersGLTest : public bqtest::SkillBench {
protected:
    // The scenes bring in new units by key, so those keys must stand in the units file:
    // "boss_great_t" for the cave, "bench_lightseeker" for the tavern, "lightseeker_defeat" for
    // the hand-off and "bench_queen" for the ice queen. Renaming one here means renaming it in the
    // skill settings or the expected trace as well.
    void writeLevelFiles() override
    {
        const ValueMap fighter{{"health", Value(500)}, {"walk_type", Value(1)}, {"speed", Value(30)}};
        // The defeated figure stands still with speed 0 and carries its own ending plus two lines.
        // The defeat test finds it by the skill "lightseeker_cutscene_end" and expects exactly two
        // "say" events from its taunt.
        ValueMap defeated{{"health", Value(100)}, {"walk_type", Value(2)}, {"speed", Value(0)}};
        defeated["skills"] = Value(ValueVector{Value(ValueMap{{"key", Value("spawn")}}),
                                               Value(skill("lightseeker_cutscene_end", "lightseeker_cutscene_end")),
                                               Value(taunt("taunt", {"LAST_1", "LAST_2"}))});
        writeAssetPlist("units_settings.plist",
                        {{"bosses", Value(ValueMap{{"boss_great_t", Value(fighter)}, {"bench_queen", Value(fighter)},
                                                   {"bench_lightseeker", Value(fighter)},
                                                   {"lightseeker_defeat", Value(defeated)}})}});
    }

    void SetUp() override
    {
        // The base set-up comes first: the paths below are added after the bench's own path, which
        // keeps index 0, the one the tavern and queen settings name.
        SkillBench::SetUp();
        for (const std::string& name : kAnimations) addAnimation(name, 4);
        // Paths 1 to 6 beside the bench's own, for the cave boss's path 6.
        for (int path = 1; path <= 6; ++path) {
            BQPath::Subpaths subpaths;
            // Three subpaths per path: the centre at y 400, then 412 and 388.
            for (float offset : {0.0f, 12.0f, -12.0f}) {
                auto nodes = std::make_shared<std::vector<Vec2>>();
                // The x falls as the node index rises, so a unit walking its path moves left. The
                // cave test uses this when it expects the new boss below x 930.
                for (int n = 0; n < kPathNodes; ++n) nodes->push_back(Vec2(1100.0f - n * kNodeSpacing, 400.0f + offset));
                subpaths.push_back(nodes);
            }
            entities()->addPath(BQPath::create(subpaths));
        }
    }

    // Places the unit that owns the skills under test. Entries of "extra" are written over the
    // defaults, so they win over health and walk type, while the skills are added last from their
    // own argument. The side is not set by default: a test that depends on it passes "army_type",
    // 0 for an enemy and 1 for the player's side.
    BQUnit* owner(const ValueVector& skills, const Vec2& place = Vec2(600.0f, 500.0f), ValueMap extra = {})
    {
        ValueMap settings{{"health", Value(100)}, {"walk_type", Value(2)}};
        for (const auto& entry : extra) settings[entry.first] = entry.second;
        return placeUnit(withAnimations(withSkills(settings, skills), kAnimations), place);
    }
    bool interfaceHidden() const { return scene()->getGUILayer()->getHud()->isHiding(); }
    // A plain game object, not a unit, for scenery such as the cave. The layer has it as a child,
    // and the test just uses the returned pointer.
    BQGameObject* figure(const Vec2& place)
    {
        BQGameObject* object = BQGameObject::create(withAnimations(ValueMap(), kAnimations), place);
        entities()->addChild(object);
        return object;
    }

};

// --- the cave boss ---

TEST_F(BQSkillCutsceneEncountersGLTest, TheCaveIntroSaysItsTimedLinesFromOneSecondAndHandsTheTauntItsSecondVoice)
{
    // The delays add up, each counted from the line before, with one second ahead of the first.
    // Delays 0, 2 and 3 give 60, then 60 + 120 = 180, then 180 + 180 = 360, the frames expected
    // below.
    auto line = [](float delay, const char* text) { return Value(ValueMap{{"delay", Value(delay)}, {"text", Value(text)}}); };
    ValueMap intro = skill("boss_great_t_cutscene_intro", "intro",
                           {{"intro_taunts", Value(ValueVector{line(0, "CAVE_1"), line(2, "CAVE_2"), line(3, "CAVE_3")})}});
    ValueMap voice = taunt("taunt", {"OWN_1", "OWN_2", "OWN_3"});
    // Set to a value that differs from the one expected at the end, so that "speak2_start" can
    // only have come from the intro.
    voice["animation_start"] = Value("idle");
    BQUnit* boss = owner({Value(voice), Value(intro)});
    auto* mouth = dynamic_cast<BQSkillUnitTaunt*>(boss->getSkill("taunt"));
    ASSERT_NE(mouth, nullptr);
    // The taunt runs once by itself before the intro, so the index noted next is that of a taunt
    // already in use, and the intro has to leave it there.
    mouth->execAction();
    const int ownIndex = mouth->getTextIndex();
    // A copy, not a reference: the intro speaks through this same skill, and a reference would
    // follow any change to its list and make the later comparison empty.
    const ValueVector own = mouth->getTexts();
    // Drops whatever the taunt's own run has traced, which would otherwise count among the intro's
    // lines.
    clearTrace();
    restartClock();

    boss->startOrQueueSkill(boss->getSkill("intro"));
    // Checked before a single frame is stepped, so the interface must go within the start call
    // itself.
    EXPECT_TRUE(interfaceHidden());
    stepFrames(620);
    EXPECT_TRUE(bqtest::nearFrames(framesOf("taunt", "say"), {60, 180, 360})) << bqtest::showFrames(framesOf("taunt", "say"));
    EXPECT_TRUE(bqtest::nearFrames(framesOf("intro", "interface back"), {600})) << bqtest::showFrames(framesOf("intro", "interface back"));
    EXPECT_FALSE(interfaceHidden());

    EXPECT_EQ(mouth->getTextIndex(), ownIndex) << "its own lines go on from where they were";
    EXPECT_TRUE(Value(mouth->getTexts()) == Value(own));
    const ValueMap& settings = mouth->getSettings();
    EXPECT_EQ(settings.at("animation_start").asString(), "speak2_start");
    EXPECT_EQ(settings.at("animation_loop").asString(), "speak2_loop");
    EXPECT_EQ(settings.at("animation_end").asString(), "speak2_end");
}

TEST_F(BQSkillCutsceneEncountersGLTest, TheCaveEndCracksTheCaveBringsTheNewBossOutAndLetsItWalkFromNode27AfterTheInterface)
{
    BQGameObject* cave = figure(Vec2(150.0f, 500.0f));
    // The ending finds the cave by this id, so it is registered before the skill starts. The next
    // test leaves it out and expects no "cave" event.
    entities()->registerObjectId("breakable_cave", cave);
    auto line = [](float delay, const char* text) { return Value(ValueMap{{"delay", Value(delay)}, {"text", Value(text)}}); };
    const ValueMap sound{{"id", Value("hit")}};
    ValueMap end = skill("boss_great_t_cutscene_end", "end",
                         {{"out_taunts", Value(ValueVector{line(1, "LAST")})},
                          {"sfx", Value(ValueMap{{"sound_hit1", Value(sound)}, {"sound_hit2", Value(sound)},
                                                 {"sound_hit3", Value(sound)}, {"sound_break", Value(sound)}})}});
    ValueMap battle = taunt("taunt", {"OWN_1"});
    battle["type"] = Value(1);
    // Army type 0 puts the old boss among the enemies, which gives the later check that he has
    // left that list its meaning.
    BQUnit* boss = owner({Value(battle), Value(end)}, Vec2(300.0f, 500.0f), {{"army_type", Value(0)}});
    auto* scene_ = scene();
    int cinematic = 0;
    auto* listener = engine::EventListenerCustom::create("bq_event_boss_fight_cinematic_start",
                                                         [&cinematic](engine::EventCustom*) { ++cinematic; });
    // The dispatcher is shared and the callback writes to a local of this test, so the listener is
    // taken off again once the scene has been stepped through.
    engine::Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);
    clearTrace();
    restartClock();

    auto* ending = dynamic_cast<BQSkillBossGreatTCutsceneEnd*>(boss->getSkill("end"));
    ASSERT_NE(ending, nullptr);
    boss->startOrQueueSkill(ending);
    // The event goes out inside the start call, once, with no frame stepped yet.
    EXPECT_EQ(cinematic, 1);
    EXPECT_TRUE(boss->getSkill("taunt")->isDummy()) << "its battle taunt is silenced for good";
    EXPECT_EQ(boss->getSkill("taunt")->getSettings().at("animation_start").asString(), "speak_start");

    // S = 1: second hit at 5.5 s, the new boss at T = 7.533 s.
    const int t = 452;
    bool inactiveAtInterface = false;
    // Stepped singly because the new boss's state matters at the moment the interface returns. One
    // long step would show just the end, when he is already active. The loop stops at t + 420, 22
    // frames after he sets off at t + 398.
    for (int frame = 0; frame < t + 420; ++frame) {
        stepFrames(1);
        if (!framesOf("end", "interface back").empty() && !inactiveAtInterface && ending->getNewBoss() != nullptr) {
            inactiveAtInterface = ending->getNewBoss()->isInactive();
        }
    }
    engine::Director::getInstance()->getEventDispatcher()->removeEventListener(listener);
    EXPECT_TRUE(bqtest::nearFrames(framesOf("end", "hit sound_hit1"), {120})) << bqtest::showFrames(framesOf("end", "hit"));
    EXPECT_TRUE(bqtest::nearFrames(framesOf("end", "cave grieta1"), {120}));
    EXPECT_TRUE(bqtest::nearFrames(framesOf("end", "cave idle2"), {132}));
    // Frame 180 is the first hit at 120 plus the line's delay of one second.
    EXPECT_TRUE(bqtest::nearFrames(framesOf("end", "say LAST"), {180}));
    EXPECT_TRUE(bqtest::nearFrames(framesOf("end", "cave grieta2"), {330})) << bqtest::showFrames(framesOf("end", "cave"));
    EXPECT_TRUE(bqtest::nearFrames(framesOf("end", "spawned boss_great_t"), {t}));
    EXPECT_TRUE(bqtest::nearFrames(framesOf("end", "cave grieta3"), {t + 66}));
    EXPECT_TRUE(bqtest::nearFrames(framesOf("end", "cave idle4"), {t + 78}));
    // The step is at t + 246 and the break 33 frames on, at 452 + 279 = 731. The interface is due
    // at 452 + 278 = 730, so the two nearly coincide.
    EXPECT_TRUE(bqtest::nearFrames(framesOf("end", "cave break"), {t + 246 + 33})) << "0.55 s after its step";
    EXPECT_TRUE(bqtest::nearFrames(framesOf("end", "cave idle5"), {t + 246 + 33 + 90}));
    EXPECT_TRUE(bqtest::nearFrames(framesOf("end", "interface back"), {t + 278})) << bqtest::showFrames(framesOf("end", "interface back"));
    // Two seconds after the interface: 398 - 278 = 120 frames.
    EXPECT_TRUE(bqtest::nearFrames(framesOf("end", "new boss walks"), {t + 398}));
    EXPECT_TRUE(inactiveAtInterface) << "the interface comes back before the new boss fights";

    BQUnit* fighter = ending->getNewBoss();
    ASSERT_NE(fighter, nullptr);
    EXPECT_FALSE(fighter->isInactive());
    // At least 27, not exactly 27, because he has been walking for some frames when the loop ends.
    EXPECT_GE(fighter->getNodeIndex(), 27) << "it takes up its path from node 27";
    EXPECT_LT(fighter->getPositionX(), 930.0f);
    EXPECT_FALSE(boss->isVisible());
    EXPECT_FALSE(entities()->getEnemyUnits().contains(boss)) << "hidden for good, it no longer keeps the level on";
    EXPECT_TRUE(entities()->getEnemyUnits().contains(fighter));
    EXPECT_FALSE(scene_->isGameOver());

    // Taken out of the level as the level's end does: the ending does not hold its own owner, which would keep
    // both, the new boss and the cave alive for good.
    boss->retain();
    // The retain above keeps the pointer readable after the parent lets go. A count of 1 is then
    // the test's own hold and nothing else.
    boss->removeFromParent();
    // One more frame, so that references dropped at the end of a frame are gone before the count
    // is read.
    stepFrames(1);
    EXPECT_EQ(boss->getReferenceCount(), 1u);
    boss->release();
}

TEST_F(BQSkillCutsceneEncountersGLTest, TheCaveEndWithoutCaveOrSoundsLogsAndStillBringsTheInterfaceBack)
{
    ValueMap end = skill("boss_great_t_cutscene_end", "end", {{"out_taunts", Value(ValueVector())}});
    BQUnit* boss = owner({Value(taunt("taunt", {"OWN_1"})), Value(end)}, Vec2(300.0f, 500.0f));
    restartClock();
    boss->startOrQueueSkill(boss->getSkill("end"));
    // With a one-second line the interface came back at frame 730; here there is no line to wait
    // for, so 900 frames leave room.
    stepFrames(900);
    EXPECT_EQ(framesOf("end", "cave").size(), 0u);
    EXPECT_EQ(framesOf("end", "interface back").size(), 1u);
    EXPECT_FALSE(interfaceHidden());
}

// --- the tavern ---

ValueMap controller(int drinkTimes)
{
    const ValueMap figureSettings{};
    // The fighter's "delay" of 0.5 s is the 30 frames measured between climb-down and spawn, and
    // its path 0 is checked on the spawned unit. "drink_times" sets how many drinks come before a
    // waiter.
    return skill("lightseeker_controller", "lightseeker_controller",
                 {{"type", Value(1)}, {"cooldown", Value(1.0f)}, {"drink_times", Value(drinkTimes)},
                  {"lightseeker_chair", Value(figureSettings)}, {"lightseeker_waiter", Value(figureSettings)},
                  {"lightseeker_dummy", Value(figureSettings)},
                  {"lightseeker", Value(ValueMap{{"key", Value("bench_lightseeker")},
                                                 {"path", Value(ValueMap{{"path", Value(0)}, {"subpath", Value(0)}, {"node", Value(5)}})},
                                                 {"position", Value(at(58, 406))}, {"delay", Value(0.5f)}})}});
}

TEST_F(BQSkillCutsceneEncountersGLTest, TheTavernDrinksTwiceBeforeEachWaiterAndStopsForGoodAtTheWalkOut)
{
    BQUnit* tavern = owner({Value(controller(2)), Value(taunt("taunt_cutscene", {"GOODBYE"}))}, Vec2(140.0f, 420.0f),
                           {{"army_type", Value(0)}});
    auto* control = dynamic_cast<BQSkillLightseekerController*>(tavern->getSkill("lightseeker_controller"));
    ASSERT_NE(control, nullptr);
    ASSERT_NE(control->getWalker(), nullptr);
    EXPECT_FALSE(control->getWalker()->isVisible()) << "the walking figure waits hidden";
    stepFrames(60 * 12);
    std::vector<std::string> runs;
    // The controller traces other events too, so the drinks and waiters are picked out first.
    // Cutting the list to six then compares two full rounds, however many more fitted into the 12
    // seconds.
    for (const std::string& event : traceEvents("lightseeker_controller")) {
        if (event == "drink" || event == "waiter") runs.push_back(event);
    }
    ASSERT_GE(runs.size(), 6u);
    runs.resize(6);
    EXPECT_EQ(runs, (std::vector<std::string>{"drink", "drink", "waiter", "drink", "drink", "waiter"}));

    clearTrace();
    restartClock();
    // Called directly, so no camera time comes first; the mid-game scene reaches the same walk-out
    // after 72 frames.
    control->startLightseekerIntroAnim();
    // Twenty seconds against a cooldown of one: a loop still running would show up many times
    // over.
    stepFrames(60 * 20);
    EXPECT_EQ(traceCount("lightseeker_controller", "drink") + traceCount("lightseeker_controller", "waiter"), 0)
        << "no run after the walk-out";
    EXPECT_EQ(traceCount("taunt_cutscene", "say GOODBYE"), 1);
    EXPECT_TRUE(bqtest::nearFrames(framesOf("lightseeker_controller", "stand up"), {225}));
    const std::vector<int> climbed = framesOf("lightseeker_controller", "climbed down");
    const std::vector<int> spawned = framesOf("lightseeker_controller", "spawned bench_lightseeker");
    ASSERT_EQ(climbed.size(), 1u);
    ASSERT_EQ(spawned.size(), 1u);
    EXPECT_NEAR(spawned[0] - climbed[0], 30, 1) << "the unit comes \"delay\" after the climb-down";
    EXPECT_TRUE(control->getWalker()->isVisible());
    BQUnit* fighter = nullptr;
    for (BQUnit* unit : entities()->getEnemyUnits()) {
        // The tavern is itself an enemy here, so it has to be skipped to find the fighter it
        // spawned.
        if (unit != tavern) fighter = unit;
    }
    ASSERT_NE(fighter, nullptr);
    EXPECT_EQ(fighter->getPathIndex(), 0);
}

TEST_F(BQSkillCutsceneEncountersGLTest, TheMidGameSceneGivesTheInterfaceBack32AndAHalfSecondsAfterTheWalkOutBegan)
{
    BQUnit* tavern = owner({Value(controller(2)), Value(taunt("taunt_cutscene", {"GOODBYE"})),
                            Value(skill("lightseeker_cutscene_mid_game", "mid"))},
                           Vec2(140.0f, 420.0f), {{"army_type", Value(0)}});
    clearTrace();
    restartClock();
    tavern->getSkill("mid")->start();
    // 36 s are 2160 frames, past the expected 72 + 1950 = 2022.
    stepFrames(60 * 36);
    const std::vector<int> walkOut = framesOf("lightseeker_controller", "walk out");
    ASSERT_EQ(walkOut.size(), 1u);
    EXPECT_NEAR(walkOut[0], 72, 1) << "after the camera's 1.2 s on a full view";
    EXPECT_TRUE(bqtest::nearFrames(framesOf("mid", "interface back"), {72 + 1950}));
    EXPECT_FALSE(interfaceHidden());
}

TEST_F(BQSkillCutsceneEncountersGLTest, TheDefeatHandsOffToAVisibleDefeatedFigureWhoseEndingWinsTheLevel)
{
    BQUnit* fighter = owner({Value(skill("lightseeker_defeat", "lightseeker_defeat", {{"type", Value(1)}}))},
                            Vec2(500.0f, 400.0f), {{"army_type", Value(0)}});
    clearTrace();
    restartClock();
    fighter->kill(true, false, nullptr);
    // Stepping 99 frames and then 3 brackets the hand-off: nothing by frame 99, the figure there
    // by frame 102.
    stepFrames(99);
    EXPECT_EQ(framesOf("lightseeker_defeat", "defeated figure").size(), 0u);
    stepFrames(3);
    ASSERT_EQ(framesOf("lightseeker_defeat", "defeated figure").size(), 1u);
    BQUnit* defeated = nullptr;
    for (BQUnit* unit : entities()->getEnemyUnits()) {
        if (unit->getSkill("lightseeker_cutscene_end") != nullptr) defeated = unit;
    }
    ASSERT_NE(defeated, nullptr);
    EXPECT_TRUE(defeated->isVisible()) << "shown again although its ending hid it";
    EXPECT_TRUE(interfaceHidden());
    // The hand-off frame is the zero point for the remaining times, so a frame's drift in it does
    // not spread to them.
    const int handOff = framesOf("lightseeker_defeat", "defeated figure")[0];
    stepFrames(700);
    const std::vector<int> lines = framesOf("taunt", "say");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NEAR(lines[0] - handOff, 72, 1) << "1.2 s on a full view";
    EXPECT_NEAR(lines[1] - handOff, 72 + 180, 1);
    const std::vector<int> victory = framesOf("lightseeker_cutscene_end", "victory");
    ASSERT_EQ(victory.size(), 1u);
    EXPECT_NEAR(victory[0] - handOff, 612, 1) << "10.2 s";
    EXPECT_TRUE(scene()->isGameOver());
    EXPECT_TRUE(interfaceHidden()) << "the victory takes over with the interface away";
}

// --- the hidden character ---

TEST_F(BQSkillCutsceneEncountersGLTest, TheHiddenCharacterAppearsSpeaksTwiceAndVanishes)
{
    const ValueMap fx{{"key", Value("fx_with_animation")}, {"destroy_with_duration", Value(0.5f)}};
    BQUnit* hidden = owner({Value(skill("dezezez_cutscene_intro", "intro", {{"fx", Value(fx)}})),
                            Value(taunt("taunt_intro", {"HIDDEN_1", "HIDDEN_2"}))});
    // Hidden from placement on, before the scene has started.
    EXPECT_FALSE(hidden->isVisible());
    clearTrace();
    restartClock();
    hidden->startOrQueueSkill(hidden->getSkill("intro"));
    stepFrames(60 * 16);
    // "in" and "death" of 4 frames: A = D = 0.133 s.
    EXPECT_TRUE(bqtest::nearFrames(framesOf("intro", "appear"), {330}));
    // With 8 frames for "in", the lines fall at 383 and 593, which is 3.5 s apart.
    EXPECT_TRUE(bqtest::nearFrames(framesOf("taunt_intro", "say"), {330 + 8 + 45, 330 + 8 + 255}))
        << bqtest::showFrames(framesOf("taunt_intro", "say"));
    EXPECT_EQ(traceEvents("taunt_intro"), (std::vector<std::string>{"say HIDDEN_1", "say HIDDEN_2"}));
    // The last 8 frames are the "death" animation she vanishes with: 330 + 8 + 420 + 8 = 766.
    EXPECT_TRUE(bqtest::nearFrames(framesOf("intro", "interface back"), {330 + 8 + 420 + 8}));
    EXPECT_FALSE(hidden->isVisible());
}

TEST_F(BQSkillCutsceneEncountersGLTest, TheHiddenCharacterEndingCagesHerAndWinsFiveSecondsLater)
{
    const ValueMap fx{{"key", Value("fx_with_animation")}, {"destroy_with_duration", Value(0.5f)}};
    BQUnit* hidden = owner({Value(skill("dezezez_cutscene_end", "end", {{"fx", Value(fx)}})),
                            Value(taunt("taunt_end", {"CAUGHT"}))});
    clearTrace();
    restartClock();
    hidden->startOrQueueSkill(hidden->getSkill("end"));
    // Brackets the appearance at 72 + 90 = 162: still hidden at frame 161, visible by 163.
    stepFrames(72 + 89);
    EXPECT_FALSE(hidden->isVisible());
    stepFrames(2);
    EXPECT_TRUE(hidden->isVisible()) << "1.2 s and 1.5 s in";
    stepFrames(60 * 12);
    const std::vector<int> cage = framesOf("end", "cage");
    const std::vector<int> victory = framesOf("end", "victory");
    ASSERT_EQ(cage.size(), 1u);
    ASSERT_EQ(victory.size(), 1u);
    EXPECT_NEAR(victory[0] - cage[0], 300, 1);
    EXPECT_TRUE(scene()->isGameOver());
    EXPECT_TRUE(hidden->isVisible());
}

// --- the ice queen ---

TEST_F(BQSkillCutsceneEncountersGLTest, TheQueenIntroSpeaksTwiceThreeSecondsEachAndEndsAt8Point25)
{
    BQUnit* queen = owner({Value(skill("winter_queen_cutscene_intro", "intro")),
                           Value(taunt("taunt_intro", {"QUEEN_1", "QUEEN_2"}))});
    restartClock();
    queen->startOrQueueSkill(queen->getSkill("intro"));
    stepFrames(520);
    // Each line stays for 180 frames and the next follows 60 later: 45 to 225, then 285 to 465.
    // The interface returns 30 frames after that, at 495, or 8.25 s.
    EXPECT_TRUE(bqtest::nearFrames(framesOf("intro", "next line"), {45, 285}));
    EXPECT_TRUE(bqtest::nearFrames(framesOf("intro", "hide line"), {225, 465}));
    EXPECT_TRUE(bqtest::nearFrames(framesOf("intro", "interface back"), {495}));
}

TEST_F(BQSkillCutsceneEncountersGLTest, TheQueenWakesTwoSecondsAfterTheFieldIsClearAndHerFighterTakesHerFloorPlace)
{
    // The fight's wave waits a minute on its timer: the awakening brings it.
    ValueVector waves = bqtest::levelWaves(3);
    waves[1].asValueMap()["interval"] = Value(3600);
    entities()->loadWaves(waves, ValueMap());
    // The long cooldown keeps the yeti from acting by itself during the test. The ending reaches
    // it through the id registered below.
    auto* yeti = dynamic_cast<BQCOYeti*>(BQCommonObjectFactory::getInstance()->create(
        ValueMap{{"key", Value("yeti")}, {"cooldown", Value(999)}}, Vec2(), nullptr, nullptr));
    ASSERT_NE(yeti, nullptr);
    entities()->addChild(yeti);
    entities()->registerObjectId("yeti", yeti);
    ValueMap end = skill("winter_queen_cutscene_end", "end",
                         {{"trigger_wave", Value(1)}, {"unit", Value("bench_queen")}, {"path", Value(0)},
                          {"path_node", Value(10)}});
    // On the player's side: asleep, she is no enemy that keeps the field from clearing.
    BQUnit* queen = owner({Value(end), Value(taunt("taunt_outro", {"AWAKE"})),
                           Value(skill("simple_animation", "taunt_battle", {{"type", Value(1)}}))},
                          Vec2(600.0f, 550.0f), {{"army_type", Value(1)}});
    auto* ending = dynamic_cast<BQSkillWinterQueenCutsceneEnd*>(queen->getSkill("end"));
    ASSERT_NE(ending, nullptr);
    // Noted while she still sleeps, as the place her fighter has to appear at.
    const Vec2 floor = queen->getFloorPosition();
    scene()->startNextWave();
    ASSERT_EQ(scene()->getCurrentWaveNumber(), 1);
    // The watch is tied to wave 1 by "trigger_wave", so that wave must be current and finished
    // before the enemy below can be what holds it back. A negative result means the condition was
    // not met in time.
    ASSERT_GE(stepUntil([&] { return scene()->isCurrentWaveFinished(); }, 60 * 30), 0);
    // An enemy alive keeps the count at its start.
    BQUnit* enemy = owner({}, Vec2(300.0f, 384.0f), {{"army_type", Value(0)}});
    // Three seconds are longer than the whole two-check countdown, so a watch that ignored the
    // enemy would already have moved on.
    stepFrames(60 * 3);
    EXPECT_EQ(framesOf("end", "speak").size(), 0u);
    EXPECT_EQ(ending->getClearCountdown(), 2);
    restartClock();
    enemy->kill(false, false, nullptr);
    stepFrames(60 * 5);
    const std::vector<int> speak = framesOf("end", "speak");
    ASSERT_EQ(speak.size(), 1u);
    // Clear at the next check (within 1 s), then two more checks a second apart, then the camera's 1.2 s.
    EXPECT_GE(speak[0], 120 + 72);
    EXPECT_LE(speak[0], 180 + 73);
    EXPECT_TRUE(queen->getSkill("taunt_battle")->isDummy());
    EXPECT_TRUE(yeti->isDone()) << "the yeti does nothing more";

    int waveBefore = scene()->getCurrentWaveNumber();
    const int spawned = stepUntil([&] {
        if (ending->getFightingQueen() != nullptr) return true;
        // Refreshed on each call until the fighter exists, so it ends up with the wave number from
        // just before she appeared. That lets the check below catch a wave that starts together
        // with her.
        waveBefore = scene()->getCurrentWaveNumber();
        return false;
    }, 60 * 10);
    ASSERT_GE(spawned, 0);
    BQUnit* fighter = ending->getFightingQueen();
    // The sleeping queen was on side 1; her fighter is an enemy.
    EXPECT_EQ(fighter->getArmyType(), 0);
    EXPECT_NEAR(fighter->getPositionX(), floor.x, 1.0f) << "at her feet";
    EXPECT_NEAR(fighter->getPositionY(), floor.y, 1.0f);
    EXPECT_FALSE(queen->isVisible());
    // Still wave 1, as the long interval kept the timer out of it, so the step to 2 comes from the
    // awakening.
    EXPECT_EQ(waveBefore, 1) << "the fight's wave had not come";
    EXPECT_EQ(scene()->getCurrentWaveNumber(), waveBefore + 1) << "the next wave at once";
    EXPECT_FALSE(interfaceHidden());
}

} // namespace
