// The viking dragon fight on the skill bench: the rider's introduction (the dragon's flight in, the timed lines,
// the taunt given back), its flying attack (stand-off side, mirroring, one projectile, the perch split, a level
// about to be won), the stairs and horn scenes, and the switch to the ice dragon (the jump at 6 s, the dragon's
// flight away by its mirroring, the second stage's skills awake and its figure targetable; each missing piece
// logged and its step left out).
#include "engine/foundation/Director.h"
#include "engine/scene/AnimationCache.h"
#include "engine/scene/Animation.h"
#include "game/entities/BQUnitBossViking.h"
#include "game/entities/BQUnitBossVikingRider.h"
#include "game/entities/BQUnitFactory.h"
#include "game/gameplay/BQLayerEntities.h"
#include "game/gui/BQGameHud.h"
#include "game/gui/BQLayerGUI.h"
#include "game/skills/BQSkillUnitTaunt.h"
#include "game/skills/bosses/BQSkillBossVikingDragonController.h"
#include "game/skills/bosses/BQSkillBossVikingDragonFlyAttack.h"
#include "game/skills/bosses/BQSkillBossVikingDragonOutController.h"
#include "game/app/BQGameSettings.h"
#include "game/entities/BQUnitMegaBossDragon.h"
#include "tests/game/support/SkillBench.h"
#include "tests/support/CaptureStdout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

namespace {

// One list of animation names for all the units here. SetUp registers an animation for each, and
// the same list is handed to the units' settings, so a new name needs to be added in this one
// place.
const std::vector<std::string> kParts = {"idle",     "walk",     "toFly",    "outFly", "death", "attackIn",
                                         "attackLoop", "attackOut", "climb", "run",    "in",    "lookLoop",
                                         "warn",     "toPlay",   "playLoop", "outPlay"};

// One introduction line. A negative delay leaves the key out altogether, which gives a line
// without a delay; zero would still write one.
Value line(float delay, const char* text)
{
    ValueMap entry{{"text", Value(text)}};
    if (delay >= 0.0f) entry["delay"] = Value(delay);
    return Value(entry);
}

using bqtest::skill;

// A rider with its taunt, three introductions (lines at delays 1, 2 and 0.5; none; one without a delay) and
// its flying attack, started by the tests.
ValueMap riderSettings()
{
    // Two texts of its own, so that their return after an introduction can be told from the single
    // lines said meanwhile.
    ValueMap taunt = skill("taunt", "taunt",
                           {{"text", Value(ValueVector{Value("OWN_1"), Value("OWN_2")})},
                            {"animation_start", Value("idle")}});
    ValueMap intro = skill("boss_viking_dragon_controller", "intro",
                           {{"intro_taunts", Value(ValueVector{line(1, "LINE_1"), line(2, "LINE_2"), line(0.5, "LINE_3")})}});
    ValueMap quiet = skill("boss_viking_dragon_controller", "quiet", {{"intro_taunts", Value(ValueVector{})}});
    ValueMap undelayed = skill("boss_viking_dragon_controller", "undelayed",
                               {{"intro_taunts", Value(ValueVector{line(-1, "LINE_1")})}});
    // Minimum and maximum damage are both 1, against prey with 100 health, so the shot does not
    // kill its target and end a test early.
    const ValueMap shot{{"type", Value("parabole")}, {"t1", Value(20)},       {"step", Value(30)},
                        {"g", Value(-1.5f)},         {"damage_min", Value(1)}, {"damage_max", Value(1)}};
    // A range of 2000 covers the farthest prey used, at x 1300 with the dragon at 465.
    ValueMap attack = skill("boss_viking_dragon_fly_attack", "fly",
                            {{"cooldown", Value(10)},
                             {"range", Value(2000)},
                             {"animation_in", Value("attackIn")},
                             {"animation_loop", Value("attackLoop")},
                             {"animation_out", Value("attackOut")},
                             {"proyectile", Value(shot)},
                             {"shoot_position", bqtest::point(30, 20)},
                             {"shoot_position_flipped", bqtest::point(-30, 20)}});
    // The stage switch with no lines, and the rider's own waves asleep until it ends.
    ValueMap out = skill("boss_viking_dragon_out_controller", "out",
                         {{"out_taunts", Value(ValueVector{})}, {"taunt_position", bqtest::point(300, 600)},
                          {"unit_position", bqtest::point(340, 560)}, {"show_dragon_taunt", Value("ICE_LINE")}});
    // The switch with all it reads, and without the ice dragon line's places.
    ValueMap full = out;
    // The variants are copies under ids of their own, so one rider can carry them all and a test
    // picks one by id. The plain "out" has no cannon controller, which makes it the case for that
    // error.
    full["id"] = Value("out_full");
    full["cannon_controller"] = Value(ValueMap{{"key", Value("cannon_controller")}, {"delay_shoot", Value(1)}});
    ValueMap unplaced = full;
    // Taken from the full variant, so the two places are the one thing it lacks.
    unplaced["id"] = Value("out_unplaced");
    unplaced.erase("taunt_position");
    unplaced.erase("unit_position");
    ValueMap waves = skill("launch_waves", "rider_waves", {{"dummy", Value(true)}, {"spawns", Value(ValueVector{})}});
    ValueMap settings{{"walk_type", Value(2)}};
    // Several entries share a key but no two share an id. Tests look skills up by id; the last
    // test filters the list by key to build a rider without a taunt.
    settings["skills"] = Value(ValueVector{Value(taunt), Value(intro), Value(quiet), Value(undelayed), Value(attack),
                                           Value(out), Value(full), Value(unplaced), Value(waves)});
    return settings;
}

// The ice dragon the stage switch brings, its attacks asleep.
ValueMap iceDragonSettings()
{
    ValueVector skills;
    // Asleep at first, so that a skill found awake after the switch was woken by it. The id equals
    // the key here.
    for (const char* key : {"mega_boss_dragon_horn", "mega_boss_dragon_freeze", "launch_waves"}) {
        skills.emplace_back(skill(key, key, {{"dummy", Value(true)}, {"cooldown", Value(100)}}));
    }
    ValueMap settings{{"walk_type", Value(2)}, {"health", Value(100)}, {"level_cooldown", Value(ValueVector{Value(600), Value(600)})}};
    settings["skills"] = Value(skills);
    // The figure the towers aim at once the second stage begins.
    settings["units"] = Value(ValueMap{{"units", Value(ValueVector{Value(ValueMap{
                            {"key", Value("mega_boss_dragon_dummy")}, {"position", bqtest::point(0, 40)}})})}});
    return settings;
}

// Bench for the whole fight. dragon() builds the mount with its rider as a sub-unit, and rider()
// and attack() reach through it to the skill under test. Each test clears the trace or restarts
// the clock, starts the skill by hand, steps frames and reads the events with framesOf(). Tests
// that loop over cases remove their dragon at the end of each pass, so the next one begins with an
// empty field.
class BQSkillBossVikingGLTest : public bqtest::SkillBench {
protected:
    void writeLevelFiles() override
    {
        // The factory finds the rider, the ice dragon and its figure by these keys. The figure
        // starts as not targetable, so the switch test can see it change.
        writeAssetPlist("units_settings.plist",
                        {{"units", Value(ValueMap{{"viking_boss_dragon_rider",
                                                   Value(withAnimations(riderSettings(), kParts))},
                                                  {"mega_boss_dragon", Value(withAnimations(iceDragonSettings(), kParts))},
                                                  {"mega_boss_dragon_dummy",
                                                   Value(ValueMap{{"walk_type", Value(2)}, {"can_be_targeted", Value(false)}})}})}});
    }

    void SetUp() override
    {
        SkillBench::SetUp();
        for (const std::string& name : kParts) addAnimation(name, 3);
        // The level's own opening shows the interface within its first second.
        stepFrames(60);
        _start = frameNow();
    }

    static unsigned int frameNow() { return engine::Director::getInstance()->getTotalFrames(); }
    // Later framesOf() results count from here; the trace itself is kept, which is why most tests
    // clear it as well.
    void restartClock() { _start = frameNow(); }
    // The frames since the clock started at which the skill traced the event.
    std::vector<int> framesOf(const std::string& skillId, const std::string& event) const
    {
        std::vector<int> frames;
        for (const BQSkillTraceEntry& entry : trace()) {
            // Matches by prefix: "say" finds all spoken lines, "say ICE_LINE" just that one. An
            // event whose text merely begins with the wanted word is counted too.
            if (entry.skillId == skillId && entry.event.compare(0, event.size(), event) == 0) {
                frames.push_back(static_cast<int>(entry.frame - _start));
            }
        }
        return frames;
    }
    bool interfaceHidden() const { return scene()->getGUILayer()->getHud()->isHiding(); }

    // A dragon of the enemy side carrying the bench's rider; not listed as an enemy, as the level's own.
    BQUnitBossViking* dragon(const Vec2& position)
    {
        ValueMap settings = withAnimations({{"walk_type", Value(2)}, {"health", Value(500)}, {"height", Value(60)}},
                                           kParts);
        // withAnimations returns whole settings; only the map under "animations" is wanted, stored
        // under the key for the front view.
        settings["animations_front"] = withAnimations({}, kParts).at("animations");
        // The rider is a sub-unit of the dragon, 45 points below its origin, so the dragon's
        // position and the rider's floor position differ. Tests that need exact distances ask the
        // rider.
        settings["units"] = Value(ValueMap{{"units", Value(ValueVector{Value(ValueMap{
                                {"key", Value("viking_boss_dragon_rider")}, {"position", bqtest::point(0, -45)}})})}});
        BQUnit* unit = BQUnitFactory::getInstance()->create("viking_boss_dragon", settings, position, nullptr, 0, 0, 0, 1);
        EXPECT_NE(unit, nullptr);
        // The expectation above records the failure without leaving the function, since a fatal
        // assertion cannot be used where a value is returned. The tests then stop on the null.
        if (unit == nullptr) return nullptr;
        entities()->addChild(unit);
        return dynamic_cast<BQUnitBossViking*>(unit);
    }
    // Needs a dragon that was really created. The result is null when the rider is of another
    // class.
    static BQUnitBossVikingRider* rider(BQUnitBossViking* mount)
    {
        return dynamic_cast<BQUnitBossVikingRider*>(mount->getRider());
    }
    // A standing unit of the player's side, the dragon's prey.
    BQUnit* prey(const Vec2& position)
    {
        return placeUnit(withAnimations({{"army_type", Value(1)}, {"walk_type", Value(2)}, {"health", Value(100)}},
                                        kParts),
                         position);
    }
    BQSkillBossVikingDragonFlyAttack* attack(BQUnitBossViking* mount)
    {
        return dynamic_cast<BQSkillBossVikingDragonFlyAttack*>(rider(mount)->getSkill("fly"));
    }
    // Starts the attack and steps until the flight out has begun.
    void takeOff(BQSkillBossVikingDragonFlyAttack* fly)
    {
        // Clears the cooldown and lets one frame pass, then starts the attack. The wait has to be
        // on right after the start and end within 2 s. A failed assertion leaves just this helper,
        // hence the ASSERT_NO_FATAL_FAILURE around its calls.
        fly->clearCooldown();
        stepFrames(1);
        ASSERT_TRUE(fly->tryExecute());
        ASSERT_TRUE(fly->isWaitingForFlight());
        ASSERT_GT(stepUntil([fly] { return !fly->isWaitingForFlight(); }, 120), 0) << "the take-off is heard";
    }

    unsigned int _start = 0;
};

// --- the introduction ---

TEST_F(BQSkillBossVikingGLTest, TheIntroSaysItsLinesOnTheRunningSumFromFiveSecondsAndFinishesThreeSecondsAfter)
{
    // One row for each introduction the rider carries, with the frames expected for its lines and
    // for its end.
    struct Case {
        const char* id;
        std::vector<int> lines;
        int finish;
    };
    // At 60 frames a second: 5 s + the sums 1, 3, 3.5; no line; one line without a delay at 5 s.
    for (const Case& row : {Case{"intro", {360, 480, 510}, 690}, Case{"quiet", {}, 480}, Case{"undelayed", {300}, 480}}) {
        // The end is 180 frames after the last line: 510 + 180 = 690 and 300 + 180 = 480. With no
        // line at all it counts from the 5 s mark, again 480.
        SCOPED_TRACE(row.id);
        BQUnitBossViking* mount = dragon(Vec2(100.0f, 300.0f));
        ASSERT_NE(mount, nullptr);
        BQSkillBossVikingDragonController* intro =
            dynamic_cast<BQSkillBossVikingDragonController*>(rider(mount)->getSkill(row.id));
        ASSERT_NE(intro, nullptr);
        // Trace and clock start afresh for each row, as the frames are compared exactly, without
        // tolerance.
        clearTrace();
        restartClock();
        rider(mount)->startOrQueueSkill(intro);
        EXPECT_TRUE(interfaceHidden());
        // Stops one frame short of the end to see the interface still hidden; the three frames
        // that follow go two past it.
        stepFrames(row.finish - 1);
        EXPECT_TRUE(interfaceHidden()) << "still playing one frame before its end";
        stepFrames(3);
        EXPECT_EQ(framesOf(row.id, "say"), row.lines);
        EXPECT_EQ(framesOf(row.id, "finish"), std::vector<int>{row.finish});
        EXPECT_FALSE(interfaceHidden());
        mount->removeUnit(false);
        stepFrames(1);
    }
}

TEST_F(BQSkillBossVikingGLTest, TheDragonLandsOnThePerchThreeSecondsInFromAnyStartEvenOnThePerchItself)
{
    // The second start has no distance to cover. It must still take the full 3 s, or the landing
    // would come out of step with the lines.
    for (const Vec2& from : {Vec2(-100.0f, 600.0f), BQSkillBossVikingDragonController::kPerch}) {
        SCOPED_TRACE(from.x);
        BQUnitBossViking* mount = dragon(from);
        ASSERT_NE(mount, nullptr);
        rider(mount)->startOrQueueSkill(rider(mount)->getSkill("quiet"));
        stepFrames(1);
        EXPECT_EQ(shownAnimation(mount), "walk") << "flying in";
        // 1 + 178 = 179 frames, one short of 3 s; two more make 181 and the landing has begun.
        stepFrames(178);
        EXPECT_EQ(shownAnimation(mount), "walk") << "the flight takes 3 s";
        stepFrames(2);
        EXPECT_EQ(shownAnimation(mount), "outFly") << "landing";
        EXPECT_NEAR(mount->getPositionX(), 465.0f, 1.0f);
        EXPECT_NEAR(mount->getPositionY(), 470.0f, 0.01f);
        // Carries the scene past its end at frame 480 before the dragon is taken away.
        stepFrames(400);
        mount->removeUnit(false);
        stepFrames(1);
    }
}

TEST_F(BQSkillBossVikingGLTest, AfterTheIntroTheRidersTauntHasItsOwnTextsIndexAndCountAgain)
{
    BQUnitBossViking* mount = dragon(Vec2(100.0f, 300.0f));
    ASSERT_NE(mount, nullptr);
    auto* taunt = dynamic_cast<BQSkillUnitTaunt*>(rider(mount)->getSkill("taunt"));
    ASSERT_NE(taunt, nullptr);
    // The taunt acts once before its state is read, and the index and count it has then are what
    // must be found again after the introduction.
    taunt->execAction();
    const int ownIndex = taunt->getTextIndex();
    const int ownCount = taunt->getTextCount();
    const ValueVector own = taunt->getTexts();
    auto* intro = dynamic_cast<BQSkillBossVikingDragonController*>(rider(mount)->getSkill("intro"));
    ASSERT_NE(intro, nullptr);

    rider(mount)->startOrQueueSkill(intro);
    // Frame 400 lies between the first line at 360 and the second at 480, while the rider's own
    // texts are put aside.
    stepFrames(400);
    EXPECT_EQ(taunt->getTextCount(), 1) << "a line of the list is said alone";
    EXPECT_TRUE(Value(intro->getKeptTauntTexts()) == Value(own));
    // Frame 700, just past the end at 690.
    stepFrames(300);
    EXPECT_EQ(taunt->getTextIndex(), ownIndex);
    EXPECT_EQ(taunt->getTextCount(), ownCount);
    EXPECT_TRUE(Value(taunt->getTexts()) == Value(own));
}

// --- the flying attack ---

TEST_F(BQSkillBossVikingGLTest, TheDragonStopsShortOfItsTargetOnTheSideItComesFromAndFacesIt)
{
    struct Case {
        const char* name;
        float offset;      // the target's x from the rider's floor x
        float standOff;    // where the dragon stops beside the target
        bool outMirrored;  // on the way
        bool atMirrored;   // on arrival
    };
    // The dragon stops 100 points short on the side it comes from. At the same x it counts as
    // coming from the right: not mirrored on the way, but stopping at +100 and mirrored on
    // arrival, like the approach from the right.
    for (const Case& row : {Case{"right", 250.0f, -100.0f, false, false}, Case{"same x", 0.0f, 100.0f, false, true},
                            Case{"left", -250.0f, 100.0f, true, true}}) {
        SCOPED_TRACE(row.name);
        BQUnitBossViking* mount = dragon(Vec2(465.0f, 300.0f));
        ASSERT_NE(mount, nullptr);
        BQSkillBossVikingDragonFlyAttack* fly = attack(mount);
        ASSERT_NE(fly, nullptr);
        // Offsets are measured from the rider's floor position, not from the dragon, so that "same
        // x" is an exact tie.
        const float riderX = rider(mount)->getFloorPosition().x;
        BQUnit* target = prey(Vec2(riderX + row.offset, 300.0f));
        clearTrace();
        ASSERT_NO_FATAL_FAILURE(takeOff(fly));
        EXPECT_FLOAT_EQ(fly->getTargetPoint().x, target->getPositionX());
        EXPECT_EQ(mount->isFlippedX(), row.outMirrored);
        // The position is read as soon as the arrival is traced, before the flight back can move
        // the dragon.
        ASSERT_GT(stepUntil([this] { return !framesOf("fly", "arrival").empty(); }, 300), 0);
        EXPECT_NEAR(mount->getPositionX(), target->getPositionX() + row.standOff, 0.01f);
        EXPECT_EQ(mount->isFlippedX(), row.atMirrored);
        mount->removeUnit(false);
        // The prey goes too, otherwise the next row would have two targets to choose from.
        target->removeUnit(false);
        stepFrames(1);
    }
}

TEST_F(BQSkillBossVikingGLTest, TheOutwardFlightTakesTheDistanceToTheTargetAtTwoHundredPointsASecond)
{
    BQUnitBossViking* mount = dragon(Vec2(465.0f, 300.0f));
    ASSERT_NE(mount, nullptr);
    BQSkillBossVikingDragonFlyAttack* fly = attack(mount);
    const Vec2 riderFloor = rider(mount)->getFloorPosition();
    // Placed 400 points away on the rider's own floor height. The distance used below is measured
    // again once the flight has begun, and comes out longer because the dragon has moved by then.
    BQUnit* target = prey(Vec2(riderFloor.x + 400.0f, riderFloor.y));
    clearTrace();
    restartClock();
    ASSERT_NO_FATAL_FAILURE(takeOff(fly));
    const int flight = framesOf("fly", "flight").at(0);
    // The distance to the target itself at 200 points a second, though the dragon stops 100 points short.
    const float distance = rider(mount)->getFloorPosition().distance(target->getPosition());
    ASSERT_GT(distance, 400.0f);
    ASSERT_GT(stepUntil([this] { return !framesOf("fly", "arrival").empty(); }, 300), 0);
    // At 200 points a second, 400 points would take 120 frames. Dividing by the shorter path to
    // the stopping point would come out 30 frames too early.
    EXPECT_NEAR(framesOf("fly", "arrival").at(0) - flight, distance / 200.0f * 60.0f, 2.0f);
}

TEST_F(BQSkillBossVikingGLTest, AnAttackPlaysInFourLoopsAndOutWithOneProjectileAndTheNextAttackFiresAgain)
{
    BQUnitBossViking* mount = dragon(Vec2(465.0f, 300.0f));
    ASSERT_NE(mount, nullptr);
    BQSkillBossVikingDragonFlyAttack* fly = attack(mount);
    BQUnit* target = prey(Vec2(700.0f, 300.0f));
    (void)target;
    clearTrace();
    ASSERT_NO_FATAL_FAILURE(takeOff(fly));
    ASSERT_GT(stepUntil([this] { return !framesOf("fly", "arrival").empty(); }, 300), 0);
    // Each animation's three frames last 0.1 s: "attackIn" once, "attackLoop" four times, then "attackOut".
    std::map<std::string, int> framesShown;
    std::vector<std::string> order;
    // One second covers the 6 + 24 + 6 = 36 frames of the attack and the start of the flight back.
    for (int frame = 0; frame < 60; ++frame) {
        stepFrames(1);
        const std::string name = shownAnimation(mount);
        ++framesShown[name];
        // A name is added only when it changes, so the four loops appear once in the order; the
        // frame count shows how many there were.
        if (order.empty() || order.back() != name) order.push_back(name);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"attackIn", "attackLoop", "attackOut", "walk"}));
    EXPECT_NEAR(framesShown["attackIn"], 6, 1);
    // Four loops of 6 frames each.
    EXPECT_NEAR(framesShown["attackLoop"], 24, 2);
    EXPECT_NEAR(framesShown["attackOut"], 6, 1);
    EXPECT_EQ(framesOf("fly", "shot").size(), 1u);
    EXPECT_EQ(fly->getLoopsLeft(), 0);
    ASSERT_GT(stepUntil([this] { return !framesOf("fly", "finish").empty(); }, 400), 0);
    // The counter and the fired flag are set back when the attack finishes. Without that the
    // second attack would have no loops left and no shot.
    EXPECT_EQ(fly->getLoopsLeft(), BQSkillBossVikingDragonFlyAttack::kLoops);
    EXPECT_FALSE(fly->isProjectileFired());

    stepFrames(120);
    ASSERT_NO_FATAL_FAILURE(takeOff(fly));
    // The trace has not been cleared, so the first attack's finish is still in it and the second
    // makes two.
    ASSERT_GT(stepUntil([this] { return framesOf("fly", "finish").size() == 2; }, 800), 0);
    EXPECT_EQ(framesOf("fly", "shot").size(), 2u) << "one projectile for each attack";
}

TEST_F(BQSkillBossVikingGLTest, TheReturnLandsOnThePerchOnTheDragonsSideOfXFourNinety)
{
    struct Case {
        float stop;  // the dragon's x when it turns back
        Vec2 perch;
        bool mirrored;
    };
    // The split is strict: a dragon at exactly 490 returns to the left perch at 465, and half a
    // point further sends it to the right one at 515, mirrored.
    for (const Case& row : {Case{490.0f, Vec2(465.0f, 470.0f), false}, Case{490.5f, Vec2(515.0f, 470.0f), true},
                            Case{300.0f, Vec2(465.0f, 470.0f), false}}) {
        SCOPED_TRACE(row.stop);
        BQUnitBossViking* mount = dragon(Vec2(200.0f, 300.0f));
        ASSERT_NE(mount, nullptr);
        BQSkillBossVikingDragonFlyAttack* fly = attack(mount);
        // The target right of the rider: the dragon stops 100 points left of it.
        BQUnit* target = prey(Vec2(row.stop + 100.0f, 300.0f));
        clearTrace();
        ASSERT_NO_FATAL_FAILURE(takeOff(fly));
        ASSERT_GT(stepUntil([this] { return !framesOf("fly", "return").empty(); }, 600), 0);
        EXPECT_EQ(mount->isFlippedX(), row.mirrored);
        ASSERT_GT(stepUntil([this, mount] { return shownAnimation(mount) == "outFly"; }, 600), 0);
        EXPECT_NEAR(mount->getPositionX(), row.perch.x, 1.0f);
        EXPECT_NEAR(mount->getPositionY(), row.perch.y, 0.01f);
        mount->removeUnit(false);
        target->removeUnit(false);
        stepFrames(1);
    }
}

TEST_F(BQSkillBossVikingGLTest, TheAttackEndsFiveSecondsAfterTheReturnBeginsWhetherOrNotTheDragonHasLanded)
{
    BQUnitBossViking* mount = dragon(Vec2(465.0f, 300.0f));
    ASSERT_NE(mount, nullptr);
    BQSkillBossVikingDragonFlyAttack* fly = attack(mount);
    // The dragon stops at 1200 and returns to the right perch at 515, 685 points away, so it
    // cannot have landed when the attack's time is up.
    BQUnit* target = prey(Vec2(1300.0f, 300.0f));
    (void)target;
    clearTrace();
    restartClock();
    ASSERT_NO_FATAL_FAILURE(takeOff(fly));
    ASSERT_GT(stepUntil([this] { return !framesOf("fly", "finish").empty(); }, 1200), 0);
    // Counted from the start of the return: 5 s are 300 frames.
    EXPECT_NEAR(framesOf("fly", "finish").at(0) - framesOf("fly", "return").at(0), 300, 1);
    EXPECT_EQ(shownAnimation(mount), "walk") << "a return of over 650 points is still under way";
    // The rider is free for its next skill even though the dragon is still in the air.
    EXPECT_EQ(rider(mount)->getCurrentSkill(), nullptr);
}

TEST_F(BQSkillBossVikingGLTest, WithTheLastWaveOutAndNoEnemyLeftTheAttackOnlyStartsItsCooldownAgain)
{
    BQUnitBossViking* mount = dragon(Vec2(465.0f, 300.0f));
    ASSERT_NE(mount, nullptr);
    BQSkillBossVikingDragonFlyAttack* fly = attack(mount);
    BQUnit* target = prey(Vec2(700.0f, 300.0f));
    (void)target;
    fly->clearCooldown();
    stepFrames(1);
    // With the last wave out and no living enemy the level is about to be won. The dragon itself
    // does not keep the fight on, as it is not listed among the enemies.
    scene()->setLastWaveLaunched();
    clearTrace();
    // The call reports success although nothing takes off: the attempt is used up and the full
    // cooldown starts again, so the rider does not try anew on the next frame.
    EXPECT_TRUE(fly->tryExecute());
    EXPECT_FALSE(fly->isWaitingForFlight());
    EXPECT_EQ(framesOf("fly", "stays").size(), 1u);
    EXPECT_FLOAT_EQ(fly->getRemainingCooldown(), fly->getEffectiveCooldown());
    EXPECT_EQ(rider(mount)->getCurrentSkill(), nullptr);

    // A living enemy keeps the fight on.
    placeUnit(withAnimations({{"army_type", Value(0)}, {"walk_type", Value(2)}, {"health", Value(50)}}, kParts),
              Vec2(100.0f, 100.0f));
    // The helper clears the cooldown just restarted, so the one thing changed since the refusal is
    // the enemy on the field.
    ASSERT_NO_FATAL_FAILURE(takeOff(fly));
}

TEST_F(BQSkillBossVikingGLTest, ATargetGoneBeforeTheTakeOffIsHeardStillGivesTheFlightItsPointAndTheShot)
{
    BQUnitBossViking* mount = dragon(Vec2(465.0f, 300.0f));
    ASSERT_NE(mount, nullptr);
    BQSkillBossVikingDragonFlyAttack* fly = attack(mount);
    BQUnit* target = prey(Vec2(800.0f, 300.0f));
    // Kept before the removal, since the unit is not to be asked afterwards.
    const Vec2 where = target->getPosition();
    fly->clearCooldown();
    stepFrames(1);
    clearTrace();
    ASSERT_TRUE(fly->tryExecute());
    // Removed in the frame of the start, while the take-off has not been heard yet. The flight
    // therefore has to use a point stored by the attack, not the unit.
    target->removeUnit(false);
    ASSERT_GT(stepUntil([fly] { return !fly->isWaitingForFlight(); }, 120), 0);
    EXPECT_EQ(fly->getTargetPoint(), where);
    ASSERT_GT(stepUntil([this] { return !framesOf("fly", "arrival").empty(); }, 300), 0);
    // 800 - 100 = 700, as if the target were still there.
    EXPECT_NEAR(mount->getPositionX(), where.x - 100.0f, 0.01f);
    ASSERT_GT(stepUntil([this] { return !framesOf("fly", "finish").empty(); }, 900), 0);
    EXPECT_EQ(framesOf("fly", "shot").size(), 1u) << "at the point the target had";
}

TEST_F(BQSkillBossVikingGLTest, AnotherTakeOffChangesNothingAndADragonGoneBeforeItsOwnEndsTheWait)
{
    BQUnitBossViking* mount = dragon(Vec2(465.0f, 300.0f));
    ASSERT_NE(mount, nullptr);
    BQSkillBossVikingDragonFlyAttack* fly = attack(mount);
    BQUnit* target = prey(Vec2(700.0f, 300.0f));
    (void)target;
    clearTrace();
    // The dragon takes off on its own, without the attack having asked for it. The attack must not
    // mistake this for the signal it waits for.
    mount->takeOff();
    stepFrames(90);
    EXPECT_TRUE(framesOf("fly", "flight").empty()) << "not its own take-off";

    fly->clearCooldown();
    stepFrames(1);
    ASSERT_TRUE(fly->tryExecute());
    stepFrames(1);
    BQUnitBossVikingRider* seat = rider(mount);
    // Retained because the rider is about to lose its host and is still read below; the release at
    // the end balances it.
    seat->retain();
    // Cutting the rider from its host, one frame after the start and before the take-off is heard,
    // is how the test makes the dragon disappear for the attack.
    mount->getRider()->setHost(nullptr);
    stepFrames(2);
    EXPECT_FALSE(fly->isWaitingForFlight());
    EXPECT_EQ(framesOf("fly", "dragon gone").size(), 1u);
    EXPECT_EQ(seat->getCurrentSkill(), nullptr);
    seat->release();
}

// --- the stairs and the horn ---

TEST_F(BQSkillBossVikingGLTest, TheStairsComeThreeQuartersOfASecondAfterTheWalkAndTheClimbOneSecondLater)
{
    // The staircase is marked so that it can be found among the decals, and it is kept after its
    // animation so that it can still be counted.
    ValueMap stairs = skill("boss_viking_stairs_anim", "stairs",
                            {{"stairs_object", Value(ValueMap{{"key", Value("fx_with_animation")},
                                                              {"single_frame", Value("bench_0001.png")},
                                                              {"destroy_after_anim", Value(false)},
                                                              {"bench_mark", Value("stairs")}})}});
    BQUnit* walker = placeUnit(withSkills(withAnimations({{"walk_type", Value(2)}, {"health", Value(100)}}, kParts),
                                          ValueVector{Value(stairs)}),
                               Vec2(200.0f, 500.0f));
    // The walker leaves the level at the end of the scene and its state is read after that, so the
    // test holds a reference until its last line.
    walker->retain();
    clearTrace();
    restartClock();
    walker->startOrQueueSkill(walker->getSkill("stairs"));
    EXPECT_TRUE(interfaceHidden());
    stepFrames(73);
    // The bench's view shows the whole map: the camera stays and the walk begins 1.2 s in.
    ASSERT_EQ(framesOf("stairs", "walk").size(), 1u);
    const int walk = framesOf("stairs", "walk")[0];
    EXPECT_NEAR(walk, 72, 1);
    // Moves to one frame past the end of the 240-frame walk, taking off the 73 frames already
    // stepped.
    stepFrames(walk + 241 - 73);
    EXPECT_NEAR(walker->getPositionX(), 405.0f, 0.01f);
    EXPECT_NEAR(walker->getPositionY(), 692.0f, 0.01f);
    // The walker has arrived, and the staircase still has 45 frames to wait.
    EXPECT_TRUE(markedObjects("decals", "stairs").empty());
    stepFrames(46);
    ASSERT_EQ(framesOf("stairs", "stairs").size(), 1u);
    // 240 + 45 = 285 frames after the walk began.
    EXPECT_NEAR(framesOf("stairs", "stairs")[0] - walk, 285, 1) << "0.75 s after the 4 s walk";
    const std::vector<BQCommonObject*> placed = markedObjects("decals", "stairs");
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_EQ(placed[0]->getPosition(), Vec2(405.0f, 780.0f));
    stepFrames(61);
    ASSERT_EQ(framesOf("stairs", "climb").size(), 1u);
    EXPECT_NEAR(framesOf("stairs", "climb")[0] - framesOf("stairs", "stairs")[0], 60, 1) << "1 s after the staircase";
    EXPECT_EQ(shownAnimation(walker), "climb");
    EXPECT_TRUE(interfaceHidden());
    const int climb = framesOf("stairs", "climb")[0];
    // Goes to two frames before the end of the climb, whatever was stepped before; the next four
    // frames reach two past it.
    stepFrames(climb + 238 - static_cast<int>(frameNow() - _start));
    EXPECT_FALSE(walker->isRemoved());
    stepFrames(4);
    EXPECT_TRUE(walker->isRemoved()) << "it climbs 4 s and leaves";
    // From 692 to 817: the climb raises it by 125 points.
    EXPECT_NEAR(walker->getPositionY(), 817.0f, 0.01f);
    EXPECT_FALSE(interfaceHidden()) << "its leaving ends the scene";
    walker->release();
}

TEST_F(BQSkillBossVikingGLTest, TheHornSoundsFourSecondsInWhereverItsChainIs)
{
    struct Case {
        float frameSeconds;  // of each of the seven animations' three frames
        int finish;          // 21 frames + 2 s
    };
    // The horn's time does not depend on the animations. With 0.1 s a frame the chain takes 21 x
    // 0.1 + 2 = 4.1 s and the horn sounds just before its end; with 0.02 s it ends after 2.42 s,
    // at frame 145, and the horn still comes at 240.
    for (const Case& row : {Case{0.1f, 246}, Case{0.02f, 145}}) {
        SCOPED_TRACE(row.finish);
        for (const char* name : {"run", "in", "lookLoop", "warn", "toPlay", "playLoop", "outPlay"}) {
            // Changes the shared animation in the cache, which is why each row sets the delay
            // before it places its unit.
            engine::AnimationCache::getInstance()->getAnimation(name)->setDelayPerUnit(row.frameSeconds);
        }
        ValueMap horn = skill("horn", "horn", {{"horn_sound", Value(ValueMap{{"id", Value("horn_blown")}})}});
        BQUnit* blower = placeUnit(withSkills(withAnimations({{"walk_type", Value(2)}, {"health", Value(100)}}, kParts),
                                              ValueVector{Value(horn)}),
                                   Vec2(300.0f, 300.0f));
        // Cleared for each row, so that the count of one below belongs to this row's horn.
        sounds().played.clear();
        clearTrace();
        restartClock();
        blower->startOrQueueSkill(blower->getSkill("horn"));
        EXPECT_TRUE(interfaceHidden());
        // 300 frames cover the horn at 240 and both possible ends.
        stepFrames(300);
        ASSERT_EQ(framesOf("horn", "finish").size(), 1u);
        EXPECT_NEAR(framesOf("horn", "finish")[0], row.finish, 2);
        ASSERT_EQ(framesOf("horn", "horn sound").size(), 1u);
        EXPECT_NEAR(framesOf("horn", "horn sound")[0], 240, 1);
        EXPECT_EQ(std::count(sounds().played.begin(), sounds().played.end(), "horn_blown"), 1);
        EXPECT_FALSE(interfaceHidden());
        blower->removeUnit(false);
        stepFrames(1);
    }
}

// --- the stage switch ---

TEST_F(BQSkillBossVikingGLTest, TheSwitchJumpsOffAtSixSecondsSendsTheDragonAwayByItsMirroringAndWakesTheIceDragon)
{
    BQGameObject* camouflage = nullptr;
    // Two passes over the same level, differing in the dragon's mirroring alone, which decides
    // whether it flies off to the right or to the left.
    for (const bool mirrored : {false, true}) {
        SCOPED_TRACE(mirrored);
        BQUnitBossViking* mount = dragon(Vec2(465.0f, 300.0f));
        mount->flipX(mirrored);
        BQUnitBossVikingRider* viking = rider(mount);
        ASSERT_NE(viking, nullptr);
        auto* out = dynamic_cast<BQSkillBossVikingDragonOutController*>(viking->getSkill("out"));
        ASSERT_NE(out, nullptr);
        // Runs in the first pass only. Until an object with this id exists the switch refuses to
        // start; once registered it serves the second pass as well.
        if (camouflage == nullptr) {
            EXPECT_FALSE(out->canExecute()) << "no camouflage in the level yet";
            camouflage = BQGameObject::create();
            entities()->addChild(camouflage);
            entities()->registerObjectId("dragon_camouflage", camouflage);
        }
        auto* taunt = dynamic_cast<BQSkillUnitTaunt*>(viking->getSkill("taunt"));
        // Kept from before the start, since the switch makes the taunt say other lines in between
        // and has to give these back.
        const engine::ValueVector texts = taunt->getTexts();
        clearTrace();
        restartClock();
        ASSERT_TRUE(out->tryExecute());
        EXPECT_TRUE(interfaceHidden());
        ASSERT_GE(stepUntil([&] { return !framesOf("out", "jump off").empty(); }, 600), 0);
        EXPECT_NEAR(framesOf("out", "jump off").at(0), 360, 1) << "6 s with an empty list";
        // Held across the flight: the dragon is removed when it ends, and its position and removal
        // are read afterwards.
        mount->retain();
        // Both conditions are awaited, so that the starting position is taken once the flight away
        // is really under way.
        ASSERT_GE(stepUntil([&] { return out->isDragonGone() && !framesOf("out", "dragon away").empty(); }, 600), 0);
        const Vec2 from = mount->getPosition();
        // Long enough for the flight to finish, as the removal below shows; after that the
        // position no longer changes.
        stepFrames(152);
        const Vec2 moved = mount->getPosition() - from;
        EXPECT_NEAR(moved.x, mirrored ? -400.0f : 400.0f, 1.0f);
        EXPECT_NEAR(moved.y, 300.0f, 1.0f);
        EXPECT_TRUE(mount->isRemoved()) << "it leaves the level at the end of its flight";
        mount->release();

        // The budget is 40 s, well beyond the jump at 6 s, as the rest of the scene is not timed
        // here.
        ASSERT_GE(stepUntil([&] { return !framesOf("out", "finish").empty(); }, 2400), 0) << "the scene ends";
        EXPECT_FALSE(interfaceHidden());
        BQUnitMegaBossDragon* ice = out->getIceDragon();
        ASSERT_NE(ice, nullptr);
        for (const char* key : {"mega_boss_dragon_horn", "mega_boss_dragon_freeze", "launch_waves"}) {
            EXPECT_FALSE(ice->getSkillByKey(key)->isDummy()) << key << " awake";
        }
        EXPECT_TRUE(viking->getSkill("fly")->isDummy()) << "the flying attack asleep";
        EXPECT_FALSE(viking->getSkill("rider_waves")->isDummy());
        EXPECT_TRUE(taunt->isDummy());
        EXPECT_EQ(Value(taunt->getTexts()), Value(texts)) << "its own lines back";
        EXPECT_TRUE(out->isDummy()) << "the switch plays once";
        // The rider has changed mounts: its host is now the ice dragon.
        EXPECT_EQ(viking->getHost(), ice);
        ASSERT_EQ(ice->getUnits().size(), 2u) << "its figure and the rider";
        // The figure comes first and the rider, who joined later, second.
        EXPECT_EQ(ice->getUnits().at(0)->getName(), "mega_boss_dragon_dummy");
        EXPECT_TRUE(ice->getUnits().at(0)->canBeTargeted()) << "the towers' aim from now on";
        // The second pass brings an ice dragon of its own.
        ice->removeUnit(false);
    }
}

// Each piece the switch reads, missing: its own ERROR line, its step left out, and the scene still ends with the
// interface back. The first case has every piece and logs none of the cases' lines.
TEST_F(BQSkillBossVikingGLTest, EachMissingPieceOfTheSwitchLogsItsErrorLeavesItsStepOutAndTheSceneStillEnds)
{
    // The settings belong to a singleton shared by the cases. The full set is kept in units,
    // restored before each case and again after the last, so one case's gap does not reach the
    // next.
    BQGameSettings* settings = BQGameSettings::getInstance();
    const ValueMap units = settings->unitsSettings;
    // A copy of the rider's settings with every skill except those of the key "taunt"; the ice
    // dragon below loses its freeze skill in the same way.
    ValueMap untaunted = units.at("viking_boss_dragon_rider").asValueMap();
    ValueVector riderSkills;
    for (const Value& entry : untaunted.at("skills").asValueVector()) {
        if (entry.asValueMap().at("key").asString() != "taunt") riderSkills.push_back(entry);
    }
    untaunted["skills"] = Value(riderSkills);
    ValueMap unfrozen = units.at("mega_boss_dragon").asValueMap();
    ValueVector dragonSkills;
    for (const Value& entry : unfrozen.at("skills").asValueVector()) {
        if (entry.asValueMap().at("key").asString() != "mega_boss_dragon_freeze") dragonSkills.push_back(entry);
    }
    unfrozen["skills"] = Value(dragonSkills);

    BQGameObject* camouflage = BQGameObject::create();
    entities()->addChild(camouflage);
    // A plain node that is in the level but is not a game object. Registered as the camouflage, it
    // tests the case where the id is found and the object is of the wrong kind.
    engine::Node* notAFigure = engine::Node::create();
    entities()->addChild(notAFigure);

    struct Case {
        const char* name;
        const char* outId;
        // The settings the case plays with; the bench's own when empty.
        ValueMap rider;
        ValueMap iceDragon;
        bool iceDragonKnown;
        engine::Node* camouflage;
        const char* error;
        // The trace event of the step left out; empty when the step leaves no line.
        std::string skipped;
    };
    // The complete case has to stay first: the checks below take the front of this list, and of
    // the logs, as the control.
    const std::vector<Case> cases = {
        {"every piece", "out_full", {}, {}, true, camouflage, "", ""},
        {"no taunt", "out_full", untaunted, {}, true, camouflage, "has no taunt", "say ICE_LINE"},
        {"camouflage no figure", "out_full", {}, {}, true, notAFigure, "no object \"dragon_camouflage\"", ""},
        {"no ice dragon", "out_full", {}, {}, false, camouflage, "no ice dragon \"mega_boss_dragon\"", "cannons"},
        {"no cannon controller", "out", {}, {}, true, camouflage, "no cannon controller", "cannons"},
        {"no line places", "out_unplaced", {}, {}, true, camouflage, "no \"taunt_position\" or \"unit_position\"",
         "say ICE_LINE"},
        {"ice dragon without freeze", "out_full", {}, unfrozen, true, camouflage,
         "has no skill \"mega_boss_dragon_freeze\"", ""},
    };
    std::vector<std::string> logs;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settings->unitsSettings = units;
        // An empty map means the case keeps the bench's settings; a filled one replaces the unit's
        // whole entry.
        if (!c.rider.empty()) settings->unitsSettings["viking_boss_dragon_rider"] = Value(c.rider);
        if (!c.iceDragon.empty()) settings->unitsSettings["mega_boss_dragon"] = Value(c.iceDragon);
        if (!c.iceDragonKnown) settings->unitsSettings.erase("mega_boss_dragon");
        // Registered anew for each case, since the third one puts the plain node under this id.
        entities()->registerObjectId("dragon_camouflage", c.camouflage);

        BQUnitBossViking* mount = dragon(Vec2(465.0f, 300.0f));
        ASSERT_NE(mount, nullptr);
        BQUnit* viking = mount->getRider();
        ASSERT_NE(viking, nullptr);
        auto* out = dynamic_cast<BQSkillBossVikingDragonOutController*>(viking->getSkill(c.outId));
        ASSERT_NE(out, nullptr);
        clearTrace();
        restartClock();
        // Cracks from earlier cases are still on the camouflage, so growth during this case is
        // checked, not an absolute number.
        const auto pieces = camouflage->getChildrenCount();
        bqtest::CaptureStdout log;
        ASSERT_TRUE(out->tryExecute());
        // The result is kept and judged after the capture has ended, so that the log is stored and
        // the output given back before an assertion can leave the test.
        const int frames = stepUntil([&] { return !framesOf(c.outId, "finish").empty(); }, 2400);
        logs.push_back(log.finish());
        ASSERT_GE(frames, 0) << "the scene ends";
        EXPECT_FALSE(interfaceHidden()) << "the interface back";
        EXPECT_TRUE(out->isDummy());
        // An empty string marks the control. For the others the log must name both the skill by
        // its id and the piece that is not there.
        if (*c.error != '\0') {
            EXPECT_NE(logs.back().find(std::string("ERROR: skill ") + c.outId), std::string::npos) << logs.back();
            EXPECT_NE(logs.back().find(c.error), std::string::npos) << logs.back();
        }
        if (!c.skipped.empty()) {
            EXPECT_TRUE(framesOf(c.outId, c.skipped).empty()) << c.skipped << " left out";
        }
        // Recognised by address, which works because the loop takes the cases by reference.
        if (&c == &cases.front()) {
            for (const Case& other : cases) {
                if (other.skipped.empty()) continue;
                // The control must trace what the other cases lack. Otherwise a misspelt event
                // name would pass as a step left out.
                EXPECT_FALSE(framesOf(c.outId, other.skipped).empty()) << other.skipped;
            }
        }
        // The cracks stay on the camouflage that broke; what is no figure breaks nowhere.
        EXPECT_EQ(camouflage->getChildrenCount() > pieces, c.camouflage == camouflage);
        // An ice dragon appears exactly when its settings were known; the other gaps do not
        // prevent it.
        EXPECT_EQ(out->getIceDragon() != nullptr, c.iceDragonKnown);
        if (BQUnitMegaBossDragon* ice = out->getIceDragon()) {
            // With an ice dragon the rider ends up on it, and removing the dragon clears the
            // field. Without one the rider is removed by itself in the other branch.
            EXPECT_EQ(viking->getHost(), ice);
            EXPECT_FALSE(ice->getSkillByKey("mega_boss_dragon_horn")->isDummy()) << "what is there wakes";
            ice->removeUnit(false);
        } else {
            viking->removeUnit(false);
        }
        stepFrames(1);
    }
    settings->unitsSettings = units;
    // The control logs none of the cases' lines.
    for (const Case& c : cases) {
        // Done after the loop, because the control ran first and its log is compared with the
        // error texts of all the cases. A text that also turned up in a complete run would prove
        // nothing.
        if (*c.error != '\0') {
            EXPECT_EQ(logs.front().find(c.error), std::string::npos) << c.error;
        }
    }
}

} // namespace
