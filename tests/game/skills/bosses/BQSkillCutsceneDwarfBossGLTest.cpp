// The cutscene base and the dwarf boss on the skill bench: what a cutscene hides and covers and when it gives
// it back (also when two overlap or the speaker leaves), the camera's move, the introduction's timeline, the
// splash's pop-ups, the throne's hand-over to the fighting boss, and the gold theft with its knock-off.
#include "engine/foundation/Director.h"
#include "engine/scene/ProgressTimer.h"
#include "engine/ui/Label.h"
#include "game/app/BQArmy.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQCreateBasicInstance.h"
#include "game/gameplay/BQLayerEntities.h"
#include "game/gameplay/BQWaveFlag.h"
#include "game/gameplay/PanZoomLayer.h"
#include "game/gui/BQLayerIngameGUI.h"
#include "game/gui/BQGameHud.h"
#include "game/gui/BQLayerGUI.h"
#include "game/map/SWCoverLayer.h"
#include "game/modifiers/BQModifierFactory.h"
#include "game/skills/BQSkillFactory.h"
#include "game/gui/BQUITooltip.h"
#include "game/skills/BQSkillUnitTaunt.h"
#include "game/skills/bosses/BQSkillBossDwarfSplash.h"
#include "game/skills/bosses/BQSkillBossDwarfThrone.h"
#include "game/skills/bosses/BQSkillBossStealGold.h"
#include "game/skills/bosses/BQSkillCutscene.h"
#include "tests/game/support/LevelFiles.h"
#include "tests/game/support/SkillBench.h"
#include "tests/game/support/Taps.h"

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

// Compares whole strings, so "start" does not match a longer event that merely begins with it. The
// comparison's bool adds 0 or 1, and an empty list gives 0.
int countIn(const std::vector<std::string>& events, const std::string& event)
{
    int count = 0;
    for (const std::string& seen : events) count += seen == event;
    return count;
}

// What the interface looked like when the owner heard its skill start or finish.
std::vector<std::string> g_notes;

// Reads the cover and the hidden state separately, so a half-done change would show up as "covered
// shown" or "open hidden". It needs a running gameplay scene with its interface, because none of
// the pointers is checked.
void noteInterface(const std::string& when)
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    const bool covered = scene->getCoverLayer() != nullptr;
    const bool hidden = scene->getGUILayer()->getHud()->isHiding();
    g_notes.push_back(when + (covered ? " covered" : " open") + (hidden ? " hidden" : " shown"));
}

// A unit that notes the interface's state inside its two skill callbacks. Each override takes the
// note before calling the base, so nothing the base does in response can colour what is recorded.
class RecordingUnit : public BQUnit {
public:
    void onSkillStarted() override
    {
        noteInterface("started");
        BQUnit::onSkillStarted();
    }
    void onSkillFinished() override
    {
        noteInterface("finished");
        BQUnit::onSkillFinished();
    }
};

// A cutscene that reads its "intro_taunts" as a timed line list, 2 s of pause after it, then finishes.
class LinesCutscene : public BQSkillCutscene {
public:
    // The base start runs first, so the cutscene is already under way when the lines are
    // scheduled. The closing callback holds a plain this and calls finish(), so this skill ends by
    // its own timeline, while "bench_cutscene" waits for the test to finish it.
    void start() override
    {
        BQSkillCutscene::start();
        scheduleLines(BQUtils::getValue(_settings, "intro_taunts").asValueVector(), findTaunt(""), 2.0f,
                      [this] { finish(); });
    }
};

// One list serves both sides: SetUp registers an animation under each name, and thief() and the
// splash test hand the same names to their units. A name added here therefore reaches both.
const std::vector<std::string> kStealAnimations = {"up", "jump", "jumpOn", "steal", "down", "downOut", "down2",
                                                   "downOut2", "fall", "back", "idle"};

// The tests start a skill on a placed unit, advance the bench by fixed steps, then check the scene
// and the skill's trace. Expected times are step counts at 60 to the second, so 0.5 s is 30 steps,
// mostly with one step of tolerance.
class BQSkillCutsceneDwarfBossGLTest : public bqtest::SkillBench {
protected:
    // Defines the unit type that the throne's "spawn_unit" names; the throne test later finds the
    // spawned boss by this same "bench_boss" name.
    void writeLevelFiles() override
    {
        const ValueMap boss{{"health", Value(500)}, {"walk_type", Value(2)}, {"speed", Value(0)}};
        writeAssetPlist("units_settings.plist", {{"bosses", Value(ValueMap{{"bench_boss", Value(boss)}})}});
    }

    // Binds the two bench keys to their classes, so that settings carrying "bench_cutscene" or
    // "bench_lines" create them like any other skill.
    void SetUp() override
    {
        SkillBench::SetUp();
        BQSkillFactory::getInstance()->registerCreator("bench_cutscene", &createBasicInstance<BQSkillCutscene>);
        BQSkillFactory::getInstance()->registerCreator("bench_lines", &createBasicInstance<LinesCutscene>);
        // "steal" gets 9 where the others get 3. The theft tests count 18 steps for one play of
        // it, so changing this number shifts their expected times.
        for (const std::string& name : kStealAnimations) addAnimation(name, name == "steal" ? 9 : 3);
        // The notes are a global and outlive a fixture, so without this a test would also see
        // those of an earlier test in the same process.
        g_notes.clear();
    }

    std::vector<std::string> eventsOf(const std::string& skillId) const { return traceEvents(skillId); }

    // Type 2 keeps the unit's own loop from starting the skill, so a scene begins exactly when a
    // test calls startOrQueueSkill.
    static ValueMap cutscene(const std::string& id)
    {
        return ValueMap{{"key", Value("bench_cutscene")}, {"id", Value(id)}, {"type", Value(2)}};
    }
    // The default place suits a single speaker. Tests with two units pass a second place, so that
    // they do not stand on top of each other.
    BQUnit* speaker(const ValueVector& skills, const Vec2& place = Vec2(600.0f, 500.0f))
    {
        return placeUnit(withAnimations(withSkills(ValueMap{{"health", Value(100)}, {"walk_type", Value(2)}}, skills),
                                        {"idle"}),
                         place);
    }
    // Creates the recording class directly and then does the placing itself: the unit joins the
    // entity layer and is registered with the scene. A failed creation returns null, which the
    // caller has to check.
    BQUnit* recordingSpeaker(const ValueVector& skills)
    {
        const ValueMap settings =
            withAnimations(withSkills(ValueMap{{"health", Value(100)}, {"walk_type", Value(2)}}, skills), {"idle"});
        BQUnit* unit = createBasicInstance<RecordingUnit>(settings, Vec2(650.0f, 520.0f), static_cast<BQTower*>(nullptr), 1);
        if (unit == nullptr) return nullptr;
        entities()->addChild(unit);
        scene()->registerEntity(unit);
        return unit;
    }
    // Gives access to what the plain skill type lacks, such as moveCamera. The result is null when
    // the unit has no such skill or the skill is no cutscene.
    static BQSkillCutscene* cutsceneOf(BQUnit* unit, const std::string& id)
    {
        return dynamic_cast<BQSkillCutscene*>(unit->getSkill(id));
    }
    // Counts the cover nodes among the interface's children instead of asking for the scene's
    // current cover: that is one pointer and could not reveal a second cover stacked on the first.
    int covers() const
    {
        int count = 0;
        for (engine::Node* child : scene()->getGUILayer()->getChildren()) {
            if (dynamic_cast<SWCoverLayer*>(child) != nullptr) ++count;
        }
        return count;
    }
    bool interfaceHidden() const { return scene()->getGUILayer()->getHud()->isHiding(); }

    // Builds a theft of a number of loops, each taking up to goldSteal, which enough taps can cut
    // short. For example steal(2, 5, 10) run undisturbed from 500 gold leaves 480.
    static ValueMap steal(int loops, int taps, int goldSteal, int minGold = 0)
    {
        return ValueMap{{"key", Value("boss_dwarf_steal")}, {"id", Value("steal")}, {"type", Value(2)},
                        {"loops", Value(loops)}, {"touchs", Value(taps)}, {"gold_steal", Value(goldSteal)},
                        {"min_gold", Value(minGold)},
                        {"object", Value(ValueMap{{"key", Value("fx_with_animation")}, {"bench_mark", Value("theft")},
                                                  {"position", Value(at(150, 40))}})}};
    }
    // Places the boss at (500, 300), the position the theft tests expect it to return to, so the
    // two must change together.
    BQUnit* thief(const ValueMap& skill)
    {
        return placeUnit(withAnimations(withSkills(ValueMap{{"health", Value(100)}, {"walk_type", Value(2)}},
                                                   ValueVector{Value(skill)}),
                                        kStealAnimations),
                         Vec2(500.0f, 300.0f));
    }
    // The scene offers a change of gold rather than a set, so the difference is added: going from
    // 500 to 20 adds -480.
    void setGold(int gold) { scene()->addGold(gold - scene()->getGold()); }

};

TEST_F(BQSkillCutsceneDwarfBossGLTest, AStartCoversTheInterfaceAfterTheSkillStartAndTheFinishGivesItBackAfterTheSkillFinish)
{
    BQUnit* other = speaker({});
    BQUnit* owner = recordingSpeaker({Value(cutscene("scene"))});
    ASSERT_NE(owner, nullptr);
    // Another unit is selected beforehand, so the empty selection after the start proves that
    // something was dropped.
    scene()->selectObject(other);
    ASSERT_EQ(scene()->getGUILayer()->getSelectedObject(), other);

    owner->startOrQueueSkill(owner->getSkill("scene"));
    EXPECT_TRUE(interfaceHidden());
    EXPECT_EQ(covers(), 1);
    EXPECT_EQ(scene()->getGUILayer()->getSelectedObject(), nullptr) << "the selection is dropped";
    EXPECT_EQ(scene()->getCoverLayer()->getOpacity(), 0) << "the cover does not darken the field";

    owner->getSkill("scene")->finish();
    EXPECT_FALSE(interfaceHidden());
    EXPECT_EQ(covers(), 0);
    // The two notes pin the order. At "started" the interface was still open and shown, so
    // covering comes after the owner's callback; at "finished" it was still covered and hidden, so
    // giving it back comes after that callback too.
    EXPECT_EQ(g_notes, (std::vector<std::string>{"started open shown", "finished covered hidden"}));
}

// Both scenes run at once over a single shared cover. The first finish must leave the cover and
// the hidden interface alone, and the second must release both.
TEST_F(BQSkillCutsceneDwarfBossGLTest, TwoOverlappingCutscenesKeepOneCoverAndTheInterfaceComesBackWithTheLast)
{
    BQUnit* first = speaker({Value(cutscene("first"))});
    BQUnit* second = speaker({Value(cutscene("second"))}, Vec2(700.0f, 500.0f));
    first->startOrQueueSkill(first->getSkill("first"));
    second->startOrQueueSkill(second->getSkill("second"));
    EXPECT_EQ(covers(), 1);

    first->getSkill("first")->finish();
    EXPECT_EQ(covers(), 1) << "the second still plays";
    EXPECT_TRUE(interfaceHidden());
    // The taps stay swallowed: the cover is still the scene's.
    EXPECT_NE(scene()->getCoverLayer(), nullptr);

    second->getSkill("second")->finish();
    EXPECT_EQ(covers(), 0);
    EXPECT_FALSE(interfaceHidden());
}

TEST_F(BQSkillCutsceneDwarfBossGLTest, ATapAnywhereDuringACutsceneReachesNothing)
{
    BQUnit* grunt = speaker({}, Vec2(400.0f, 450.0f));
    BQUnit* owner = speaker({Value(cutscene("scene"))});
    stepFrames(1);
    // Half the content size is the middle of the unit, converted to world space for the tap. It is
    // worked out once, so both taps below land on the same point.
    const Vec2 point = grunt->convertToWorldSpace(Vec2(grunt->getContentSize().width, grunt->getContentSize().height) * 0.5f);
    owner->startOrQueueSkill(owner->getSkill("scene"));
    tapScreen(point);
    stepFrames(1);
    EXPECT_EQ(scene()->getGUILayer()->getSelectedObject(), nullptr);

    owner->getSkill("scene")->finish();
    // Repeating the tap is the control: it shows that the point really hits the unit, so the empty
    // selection above came from the cover and not from a miss.
    tapScreen(point);
    stepFrames(1);
    EXPECT_EQ(scene()->getGUILayer()->getSelectedObject(), grunt) << "the same tap selects once the cutscene is over";
}

TEST_F(BQSkillCutsceneDwarfBossGLTest, ACutsceneWhoseSpeakerLeavesFinishesUnlessTheLevelIsOver)
{
    struct Case {
        const char* name;
        bool gameOver;
        bool interfaceBack;
    };
    // Removing the speaker finishes the scene while the level goes on. Once the level is over the
    // removal gives nothing back, so the cover and the hidden interface stay.
    for (const Case& test : {Case{"level on", false, true}, Case{"level over", true, false}}) {
        SCOPED_TRACE(test.name);
        BQUnit* owner = speaker({Value(cutscene("scene"))});
        owner->startOrQueueSkill(owner->getSkill("scene"));
        scene()->setGameOver(test.gameOver);
        owner->removeUnit(false);
        // Comparing two bools lets one line check both cases: with false expected, a cover must
        // still be there.
        EXPECT_EQ(covers() == 0, test.interfaceBack);
        EXPECT_EQ(!interfaceHidden(), test.interfaceBack);
        scene()->setGameOver(false);
        // What the level-over case leaves up goes with the next start's count.
        scene()->removeCoverLayer();
        // Each call takes one running cutscene off the count and returns a number, so the empty
        // loop goes on until none is left. Otherwise the count would stay above zero for whatever
        // starts next.
        while (scene()->getGUILayer()->removeRunningCutscene() > 0) {}
    }
}

TEST_F(BQSkillCutsceneDwarfBossGLTest, AWaveFlagsDelayOfNothingShowsTheFlagsWithFullRingsOnTheNextTick)
{
    entities()->loadWaves(bqtest::levelWaves(1), ValueMap());
    scene()->addWaveFlags(ValueVector{Value(ValueMap{{"position", Value(at(60, 440))}, {"pointPosition", Value(at(0, 384))}})});
    ASSERT_EQ(scene()->getIngameGUILayer()->getWaveFlags().size(), 1u);
    BQWaveFlag* flag = scene()->getIngameGUILayer()->getWaveFlags().at(0);
    ValueMap settings = cutscene("scene");
    // A delay of 0 still differs from an immediate call: the flags appear on the tick after the
    // finish, which the checks on either side of the single step below tell apart.
    settings["show_wave_flags_delay"] = Value(0.0f);
    BQUnit* owner = speaker({Value(settings)});
    owner->startOrQueueSkill(owner->getSkill("scene"));
    // The flag is inactive while the scene runs, so its turning active later can be put down to
    // the finish.
    EXPECT_FALSE(flag->isActive());

    owner->getSkill("scene")->finish();
    EXPECT_FALSE(flag->isActive()) << "not within the finish itself";
    stepFrames(1);
    EXPECT_TRUE(flag->isActive());
    EXPECT_TRUE(flag->isVisible());
    ASSERT_NE(flag->getCountdownRing(), nullptr);
    EXPECT_FLOAT_EQ(flag->getCountdownRing()->getPercentage(), 100.0f);
    // 120 steps are 2 s, in which a ring that counted down would have had time to move.
    stepFrames(120);
    EXPECT_TRUE(flag->isActive()) << "a full ring never runs out";
}

TEST_F(BQSkillCutsceneDwarfBossGLTest, TheCameraPansAndZoomsBackOnlyWhenTheViewDoesNotShowTheWholeMap)
{
    struct Case {
        float scale;
        int callbackFrame;
        bool moves;
    };
    // At scale 1 the camera stays put and the callback comes after 72 steps, or 1.2 s. At 1.25 the
    // pan and the zoom run first and the callback comes after 240 steps, or 4 s.
    for (const Case& test : {Case{1.0f, 72, false}, Case{1.25f, 240, true}}) {
        SCOPED_TRACE(test.scale);
        PanZoomLayer* camera = scene()->getCamera();
        // Both cases share the scene's camera, so an action left over from the first would work
        // against the scale and position set here.
        camera->stopAllActions();
        camera->setScale(test.scale);
        // Where the camera may stand at this scale: the pan's end and its start differ.
        camera->setPositionClamped(Vec2(-400.0f, -300.0f));
        const Vec2 target = camera->getPosition();
        camera->setPositionClamped(Vec2(400.0f, 300.0f));
        const Vec2 start = camera->getPosition();
        if (test.moves) {
            // If clamping put both places close together, the pan checks would pass without any
            // movement.
            ASSERT_GT(target.distance(start), 10.0f);
        }
        BQUnit* owner = speaker({Value(cutscene("camera"))});
        // It stays -1 if the callback never comes, which fails the check below. The lambda holds
        // frame by reference and so stores the step that is running when it is called.
        int called = -1;
        int frame = 0;
        cutsceneOf(owner, "camera")->moveCamera(target, [&] { called = frame; });
        float scaleAtZoomStart = 0.0f;
        Vec2 placeBeforePan;
        Vec2 placeAtPanEnd;
        for (frame = 1; frame <= 260; ++frame) {
            stepFrames(1);
            // The samples sit just beside the limits: step 89 is 1.48 s, before the pan's start at
            // 1.5 s; 151 is 2.52 s, after its end at 2.5 s; 164 is 2.73 s, before the zoom's start
            // at 2.75 s.
            if (frame == 89) placeBeforePan = camera->getPosition();
            if (frame == 151) placeAtPanEnd = camera->getPosition();
            if (frame == 164) scaleAtZoomStart = camera->getScale();
        }
        EXPECT_NEAR(called, test.callbackFrame, 1);
        if (test.moves) {
            EXPECT_EQ(placeBeforePan, start) << "the pan waits 1.5 s";
            EXPECT_NEAR(placeAtPanEnd.x, target.x, 0.5f) << "the pan ends at 2.5 s";
            EXPECT_NEAR(placeAtPanEnd.y, target.y, 0.5f);
            EXPECT_FLOAT_EQ(scaleAtZoomStart, test.scale) << "the zoom waits until 2.75 s";
            EXPECT_FLOAT_EQ(camera->getScale(), 1.0f);
        } else {
            EXPECT_EQ(camera->getPosition(), start) << "nothing moves";
            EXPECT_FLOAT_EQ(camera->getScale(), 1.0f);
        }
    }
}

TEST_F(BQSkillCutsceneDwarfBossGLTest, TheIntroductionSaysItsTwoLinesOnItsTimelineAndGivesTheInterfaceBackAt9Seconds)
{
    const ValueMap intro{{"key", Value("boss_dwarf_cutscene_intro")}, {"id", Value("intro")}, {"type", Value(2)}};
    // Listed after the introduction: found when the scene starts.
    const ValueMap taunt{{"key", Value("taunt")}, {"id", Value("taunt_intro")}, {"type", Value(2)},
                         {"text", Value(ValueVector{Value("LINE_1"), Value("LINE_2")})}};
    BQUnit* owner = speaker({Value(intro), Value(taunt)});
    owner->startOrQueueSkill(owner->getSkill("intro"));
    ASSERT_TRUE(interfaceHidden());
    stepFrames(600);

    // The number of events must match too, so a line said once too often fails even when the
    // expected times are all present. One step either way is allowed for rounding.
    auto near = [](const std::vector<int>& frames, const std::vector<int>& expected) {
        if (frames.size() != expected.size()) return false;
        for (std::size_t i = 0; i < frames.size(); ++i) {
            if (std::abs(frames[i] - expected[i]) > 1) return false;
        }
        return true;
    };
    // In seconds the lines come at 0.75 and 4.75 and are hidden at 3.75 and 7.75, so each shows
    // for 3 s. The interface returns at step 555, which is 9.25 s, and the 600 steps above run
    // past it.
    EXPECT_TRUE(near(framesOf("intro", "next line"), {45, 285}));
    EXPECT_TRUE(near(framesOf("intro", "hide line"), {225, 465}));
    EXPECT_TRUE(near(framesOf("intro", "interface back"), {555}));
    EXPECT_EQ(eventsOf("taunt_intro"), (std::vector<std::string>{"say LINE_1", "say LINE_2"}));
    EXPECT_FALSE(interfaceHidden());
    EXPECT_EQ(covers(), 0);
}

TEST_F(BQSkillCutsceneDwarfBossGLTest, ATimedLineListAddsItsDelaysUpAndTheTauntGetsItsOwnLinesBack)
{
    // A delay of 0 leaves the key out altogether, so "SAY_D" tests an entry without "delay" and
    // not one that holds a zero.
    auto line = [](float delay, const char* text) {
        ValueMap entry{{"text", Value(text)}};
        if (delay > 0.0f) entry["delay"] = Value(delay);
        return Value(entry);
    };
    // The delays add up to due times of 0.5, 1, 2 and 2 s. With the 2 s pause of LinesCutscene the
    // scene ends at 4 s, which is step 240.
    const ValueMap lines{{"key", Value("bench_lines")}, {"id", Value("lines")}, {"type", Value(2)},
                         {"intro_taunts", Value(ValueVector{line(0.5f, "SAY_A"), line(0.5f, "SAY_B"), line(1.0f, "SAY_C"), line(0.0f, "SAY_D")})}};
    const ValueMap taunt{{"key", Value("taunt")}, {"id", Value("mouth")}, {"type", Value(2)},
                         {"animation_start", Value("idle")}, {"action_time", Value(0.02f)},
                         {"text", Value(ValueVector{Value("OWN_1"), Value("OWN_2")})}};
    BQUnit* owner = speaker({Value(taunt), Value(lines)});
    auto* mouth = dynamic_cast<BQSkillUnitTaunt*>(owner->getSkill("mouth"));
    ASSERT_NE(mouth, nullptr);
    const ValueVector own = mouth->getTexts();
    // The taunt speaks once by itself beforehand, and its index is read only afterwards. What must
    // come back is therefore its position in use and not simply that of a fresh skill.
    mouth->execAction();
    const int ownIndex = mouth->getTextIndex();

    owner->startOrQueueSkill(owner->getSkill("lines"));
    // What the bubble shows just after each moment a line is due.
    std::vector<std::string> shown;
    for (int frame = 1; frame <= 300; ++frame) {
        stepFrames(1);
        // Each sample is 4 steps after a due time of 30, 60 or 120, leaving the taunt time to put
        // up its bubble. A missing bubble is recorded as empty text, so it fails the comparison
        // instead of crashing.
        if (frame == 34 || frame == 64 || frame == 124) {
            engine::Label* label = mouth->getBubble() != nullptr ? mouth->getBubble()->getMainLabel() : nullptr;
            shown.push_back(label != nullptr ? label->getString() : "");
        }
    }

    const std::vector<int> said = framesOf("lines", "say");
    ASSERT_EQ(said.size(), 4u);
    EXPECT_NEAR(said[0], 30, 1);
    EXPECT_NEAR(said[1], 60, 1);
    EXPECT_NEAR(said[2], 120, 1);
    EXPECT_NEAR(said[3], 120, 1) << "no delay: with the one before";
    // Through the taunt's own start; a line said in the same step as another replaces it.
    EXPECT_EQ(shown, (std::vector<std::string>{"SAY_A", "SAY_B", "SAY_D"}));
    // Four lines mean four starts, also for the two that fall on the same step: "SAY_C" is
    // replaced in the bubble but was still said.
    EXPECT_EQ(countIn(eventsOf("mouth"), "start"), 4);
    const std::vector<int> back = framesOf("lines", "interface back");
    ASSERT_EQ(back.size(), 1u);
    EXPECT_NEAR(back[0], 240, 1) << "the sum of the delays and the pause";
    // Wrapping both lists in Value compares them by content through Value's own equality.
    EXPECT_TRUE(engine::Value(mouth->getTexts()) == engine::Value(own));
    EXPECT_EQ(mouth->getTextIndex(), ownIndex);
    EXPECT_EQ(mouth->getTextCount(), 2);
}

TEST_F(BQSkillCutsceneDwarfBossGLTest, TheSplashPopsUpItsCountOfTimesAtLeastOnceThenShowsItselfAtHome)
{
    struct Case {
        const char* name;
        int spawns;
        ValueVector points;
        int popUps;
        const char* onlyPoint;
    };
    const ValueVector three{Value(at(-40, 0)), Value(at(40, 0)), Value(at(0, 20))};
    // A count of 0 is raised to one pop-up, and a single point is used again for every pop-up.
    // Without points there are none whatever the count, yet the boss still comes home and the
    // skill finishes.
    const std::vector<Case> cases = {
        {"one", 1, three, 1, nullptr},
        {"none still pops up once", 0, three, 1, nullptr},
        {"one point", 3, ValueVector{Value(at(30, 0))}, 3, "pop up 30,0"},
        {"no points", 2, ValueVector(), 0, nullptr},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // The cases use the same skill id, so without this the pop-ups of earlier cases would be
        // counted again.
        clearTrace();
        const ValueMap splash{{"key", Value("boss_dwarf_splash")}, {"id", Value("splash")}, {"type", Value(2)},
                              {"spawns", Value(test.spawns)}, {"delay_spawn", Value(0.1f)},
                              {"points", Value(test.points)}, {"animation_start", Value(ValueVector{Value("up"), Value("jump")})},
                              {"animation_spawn", Value("fall")}, {"animation_end", Value("back")}};
        const Vec2 home(520.0f, 300.0f);
        BQUnit* boss = placeUnit(withAnimations(withSkills(ValueMap{{"health", Value(100)}, {"walk_type", Value(2)}},
                                                           ValueVector{Value(splash)}),
                                                kStealAnimations),
                                 home);
        boss->startOrQueueSkill(boss->getSkill("splash"));
        stepFrames(200);
        const std::vector<std::string> events = eventsOf("splash");
        int popUps = 0;
        for (const std::string& event : events) {
            // Compares just the first 6 characters, since the event goes on with the point, as in
            // "pop up 30,0".
            if (event.compare(0, 6, "pop up") != 0) continue;
            ++popUps;
            if (test.onlyPoint != nullptr) {
                EXPECT_EQ(event, test.onlyPoint);
            }
        }
        EXPECT_EQ(popUps, test.popUps);
        // Must stay fatal: the next line indexes two from the end, which would run out of bounds
        // on a shorter list.
        ASSERT_GE(events.size(), 3u);
        EXPECT_EQ(events[events.size() - 2], "home");
        EXPECT_EQ(events.back(), "finish");
        EXPECT_EQ(boss->getPosition(), home);
        EXPECT_FALSE(boss->isFlippedX());
        EXPECT_TRUE(boss->isVisible());
        boss->removeUnit(false);
    }
}

TEST_F(BQSkillCutsceneDwarfBossGLTest, TheThroneHandsOverToTheFightingBossAndLeavesWithItsOwnerInOneStep)
{
    // Takes the place from the same path 0 and node 20 that "datapath" names below, so the spawn
    // position and the path agree.
    const Vec2 bossPlace = pathNode(0, 20);
    const ValueMap throne{
        {"key", Value("boss_dwarf_throne")}, {"id", Value("throne")}, {"type", Value(2)},
        {"object", Value(ValueMap{{"key", Value("fx_with_animation")}, {"bench_mark", Value("throne")},
                                  {"destroy_after_anim", Value(false)}, {"position", Value(at(600, 470))}})},
        {"spawn_unit", Value(ValueMap{{"type", Value("bench_boss")},
                                      {"datapath", Value(ValueMap{{"path", Value(0)}, {"subpath", Value(0)}, {"node", Value(20)}})},
                                      {"position", Value(at(bossPlace.x, bossPlace.y))}})}};
    BQUnit* owner = placeUnit(withSkills(ValueMap{{"health", Value(100)}, {"walk_type", Value(2)}},
                                         ValueVector{Value(throne)}),
                              Vec2(600.0f, 450.0f));
    // The skill removes its owner within the start call, and the test still reads the owner
    // afterwards. The extra reference keeps the object alive until the release at the end.
    owner->retain();
    ASSERT_EQ(markedObjects("decals", "throne").size(), 1u) << "the throne stands from the start";

    // No step follows this call, so the checks below hold only if the throne's removal, the
    // owner's removal and the boss's spawn all happen inside it.
    owner->startOrQueueSkill(owner->getSkill("throne"));

    EXPECT_TRUE(markedObjects("decals", "throne").empty());
    EXPECT_TRUE(owner->isRemoved());
    BQUnit* boss = nullptr;
    // Both armies are searched, so a boss on the wrong side is found and then fails the army
    // check, rather than looking as if it had not been spawned.
    for (int army : {0, 1}) {
        for (BQUnit* unit : scene()->getUnits(army)) {
            if (unit->getName() == "bench_boss") boss = unit;
        }
    }
    ASSERT_NE(boss, nullptr);
    EXPECT_EQ(boss->getPosition(), bossPlace);
    EXPECT_EQ(boss->getArmyType(), owner->getArmyType());
    owner->release();
}

TEST_F(BQSkillCutsceneDwarfBossGLTest, ATheftNeverTakesMoreThanThePlayerHasAndShowsTheLoss)
{
    // One loop asks for 30 while the player holds 20, so 20 is taken and the label reads "-20",
    // the real loss and not the configured amount.
    BQUnit* boss = thief(steal(1, 4, 30));
    setGold(20);
    boss->startOrQueueSkill(boss->getSkill("steal"));
    BQGameHud* hud = scene()->getGUILayer()->getHud();
    ASSERT_GE(stepUntil([&] { return scene()->getGold() == 0; }, 200), 0);
    // During the theft the boss is a child of the display instead of the entity layer; the
    // knock-off test checks that it is handed back.
    EXPECT_EQ(boss->getParent(), hud) << "it steals from the display";
    auto* loss = dynamic_cast<engine::Label*>(hud->getChildByName("stolen_gold"));
    ASSERT_NE(loss, nullptr);
    EXPECT_EQ(loss->getString(), "-20");
    stepFrames(200);
    EXPECT_EQ(scene()->getGold(), 0) << "never below 0";
    EXPECT_EQ(framesOf("steal", "take").size(), 1u);
}

TEST_F(BQSkillCutsceneDwarfBossGLTest, TapsThatKnockTheBossOffEndTheRunningLoopAtOnceAndStillCountNextTime)
{
    // Three loops are set and two taps are needed, so tapping during the second loop leaves a
    // third that must not run.
    BQUnit* boss = thief(steal(3, 2, 10));
    setGold(500);
    scene()->showHud();
    stepFrames(30);
    boss->startOrQueueSkill(boss->getSkill("steal"));
    ASSERT_GE(stepUntil([&] { return !framesOf("steal", "loop 2").empty(); }, 300), 0);
    // Moves a little into the second loop, so the taps arrive while its animation is playing and
    // before its end.
    stepFrames(2);
    bqtest::tapAnchor(boss);
    bqtest::tapAnchor(boss);
    ASSERT_GE(stepUntil([&] { return !framesOf("steal", "finish").empty(); }, 300), 0);

    EXPECT_EQ(framesOf("steal", "take").size(), 2u) << "the second loop's theft still happens";
    EXPECT_TRUE(framesOf("steal", "loop 3").empty());
    // "steal" is 18 steps: the knock-off follows the end of the second loop without the pause.
    const int down = framesOf("steal", "knocked off").at(0) - framesOf("steal", "loop 2").at(0);
    EXPECT_NEAR(down, 18, 1);
    EXPECT_EQ(boss->getPosition(), Vec2(500.0f, 300.0f));
    EXPECT_EQ(boss->getParent(), entities());

    // The taps of that theft still count: the first tap of the next one knocks the boss off.
    clearTrace();
    boss->startOrQueueSkill(boss->getSkill("steal"));
    ASSERT_GE(stepUntil([&] { return !framesOf("steal", "loop 1").empty(); }, 300), 0);
    bqtest::tapAnchor(boss);
    ASSERT_GE(stepUntil([&] { return !framesOf("steal", "finish").empty(); }, 300), 0);
    EXPECT_EQ(framesOf("steal", "knocked off").size(), 1u);
    EXPECT_TRUE(framesOf("steal", "loop 2").empty());
}

TEST_F(BQSkillCutsceneDwarfBossGLTest, ATheftRunsItsLoopsWithPausesAndEndsWhereTheBossWasWhenTheSkillBegan)
{
    // Two loops with five taps needed, and no tap is made, so the theft runs to its natural end
    // and takes 2 x 10 from 500.
    BQUnit* boss = thief(steal(2, 5, 10));
    setGold(500);
    // It jumped from somewhere else: it still comes back to its first place.
    boss->setPosition(Vec2(560.0f, 320.0f));
    boss->startOrQueueSkill(boss->getSkill("steal"));
    ASSERT_GE(stepUntil([&] { return !framesOf("steal", "finish").empty(); }, 400), 0);
    EXPECT_EQ(scene()->getGold(), 480);
    const int down = framesOf("steal", "jump down").at(0) - framesOf("steal", "loop 2").at(0);
    // 0.266 s at 60 steps a second is about 16, which with the 18 steps of "steal" gives 34 from
    // the start of loop 2. The pause thus follows the last loop too, unlike after a knock-off.
    EXPECT_NEAR(down, 18 + 16, 1) << "the last loop, then the 0.266 s pause";
    EXPECT_EQ(boss->getPosition(), Vec2(500.0f, 300.0f));
}

TEST_F(BQSkillCutsceneDwarfBossGLTest, ATheftStartsOnlyWhileThePlayerHasTheLeastGold)
{
    ValueMap settings = steal(1, 4, 10, 50);
    settings["cooldown"] = Value(0.05f);
    BQUnit* boss = thief(settings);
    BQSkill* skill = boss->getSkill("steal");
    setGold(0);
    // Its cooldown runs out; a skill of type 2 is never started by the loop.
    stepFrames(6);
    // The limit is inclusive: with a least amount of 50, 49 refuses and 50 allows. The query does
    // not start the skill, so one skill serves all three cases.
    for (const auto& [gold, starts] : {std::pair<int, bool>{49, false}, {50, true}, {500, true}}) {
        SCOPED_TRACE(gold);
        setGold(gold);
        EXPECT_EQ(skill->canExecute(), starts);
    }
}

// A stun cancels its unit's skills: while a scene or a theft runs, its owner takes none, and after it ends the
// owner takes them as before (keeping an immunity of its own).
TEST_F(BQSkillCutsceneDwarfBossGLTest, AnOwnerTakesNoModifierWhileItsSceneOrTheftRunsAndTakesThemAgainAfter)
{
    const ValueMap stun{{"key", Value("stun")}, {"id", Value("stun")}, {"duration", Value(0.1f)}};
    // This is more than a query: it applies the stun and then looks whether it stuck, so a call
    // that returns true leaves the unit stunned.
    const auto stunnedBy = [&](BQUnit* unit) {
        BQModifierFactory::getInstance()->applyModifiers(unit, Value(stun), 1, false, BQArmy::kNoSource);
        return unit->getModifier("stun") != nullptr;
    };
    struct Case {
        const char* name;
        bool theft;
        bool ownImmunity;
    };
    // The immune owner guards the way back: the skill has to restore the value it found. Simply
    // switching the immunity off at the end would pass the other two cases and fail this one.
    for (const Case& test : {Case{"scene", false, false}, Case{"scene of an immune owner", false, true},
                             Case{"theft", true, false}}) {
        SCOPED_TRACE(test.name);
        clearTrace();
        setGold(500);
        BQUnit* owner = test.theft ? thief(steal(2, 5, 10)) : speaker({Value(cutscene("scene"))});
        ASSERT_NE(owner, nullptr);
        // Set before the start, because this is the value the skill must find and later put back.
        owner->setModifierImmune(test.ownImmunity);
        BQSkill* skill = owner->getSkill(test.theft ? "steal" : "scene");
        owner->startOrQueueSkill(skill);
        if (test.theft) {
            ASSERT_GE(stepUntil([&] { return !framesOf("steal", "loop 1").empty(); }, 300), 0);
        }
        EXPECT_FALSE(stunnedBy(owner));
        // A stun that got through would have cancelled the skill, so the current skill is checked
        // as well as the missing modifier.
        EXPECT_EQ(owner->getCurrentSkill(), skill) << "still playing";
        if (test.theft) {
            ASSERT_GE(stepUntil([&] { return !framesOf("steal", "finish").empty(); }, 400), 0);
            EXPECT_EQ(framesOf("steal", "take").size(), 2u) << "both loops took their gold";
            EXPECT_EQ(owner->getParent(), entities());
        } else {
            EXPECT_TRUE(interfaceHidden());
            skill->finish();
            EXPECT_FALSE(interfaceHidden());
        }
        EXPECT_EQ(owner->isModifierImmune(), test.ownImmunity);
        // An owner without its own immunity can be stunned again, while the immune one still
        // refuses. This shows the restored flag at work and not just its value.
        EXPECT_EQ(stunnedBy(owner), !test.ownImmunity);
        owner->removeUnit(false);
        stepFrames(1);
    }
}

} // namespace
