// The castle's wall scene on the skill bench: it waits for its wave to be fought off and for both actors to be
// idle, polling every 0.5 s; the gold is set twice; the wall and its archers go; the camera moves a half to the
// left; the right half's towers go; the fight taunts and the spell are re-armed for the left half; the hero
// walks up after the teleporter, at once when it is slow.
#include "engine/foundation/Director.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/platform/GLView.h"
#include "engine/scene/Layer.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQTower.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQLayerEntities.h"
#include "game/gameplay/BQWaveFlag.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/PanZoomLayer.h"
#include "game/gui/BQGameHud.h"
#include "game/gui/BQLayerGUI.h"
#include "game/gui/BQLayerIngameGUI.h"
#include "game/gui/BQLayerTop.h"
#include "game/skills/BQSkillUnitTaunt.h"
#include "game/skills/bosses/BQSkillBossDarurCutscene.h"
#include "game/skills/bosses/BQSkillDizezuShoot.h"
#include "tests/game/support/LevelFiles.h"
#include "tests/game/support/SkillBench.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <typeinfo>
#include <vector>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

namespace {

// Simulated frames in a second, used to write step budgets as seconds: 60 * kFps is 3600 frames.
// Expectations given as bare frame numbers below, such as 315 or 1215, assume the same 60 and
// would not follow a change here.
constexpr int kFps = 60;

ValueMap point(float x, float y)
{
    return ValueMap{{"x", Value(x)}, {"y", Value(y)}};
}

// Builds one taunt skill's settings with a 30 s cooldown. The id tells apart the several taunts
// one unit carries, and extra holds the keys that just some of them need, such as the second text
// list.
ValueMap taunt(const char* id, std::vector<std::string> lines, ValueMap extra = {})
{
    ValueVector texts;
    for (const std::string& line : lines) texts.emplace_back(line);
    ValueMap entry{{"key", Value("taunt")}, {"id", Value(id)}, {"type", Value(2)}, {"cooldown", Value(30.0f)},
                   {"text", Value(texts)}};
    // Extra is merged after the defaults, so a key found in both takes the value from extra; new
    // keys are simply added.
    for (const auto& item : extra) entry[item.first] = item.second;
    return entry;
}

// Bench for the scene. king() places the boss and fills _scene, so it has to run before a test
// touches that pointer; ally() and wall() register their objects by id, and a test leaves one out
// by not calling it. framesOf() then reads what the scene traced, counted from _start, which most
// tests reset just before the start so that frame 60 means one second into the scene.
class BQSkillBossDarurCutsceneGLTest : public bqtest::SkillBench {
protected:
    void writeLevelFiles() override
    {
        const ValueMap grunt{{"health", Value(10)}, {"walk_type", Value(1)}, {"speed", Value(30)}};
        const ValueMap archer{{"health", Value(60)}, {"walk_type", Value(2)}};
        // The two heroes differ in speed alone, 60 against 40. The scene treats them differently:
        // the fast one waits 2 s after the teleporter, the slow one sets off at once.
        const ValueMap fast{{"health", Value(300)}, {"walk_type", Value(3)}, {"speed", Value(60)}};
        const ValueMap slow{{"health", Value(300)}, {"walk_type", Value(3)}, {"speed", Value(40)}};
        writeAssetPlist("units_settings.plist",
                        {{"castle", Value(ValueMap{{"grunt", Value(grunt)}, {"darur_archer", Value(archer)},
                                                   {"hero_fast", Value(fast)}, {"hero_slow", Value(slow)}})}});
    }

    void SetUp() override
    {
        SkillBench::SetUp();
        // These names are the union of what king() and ally() pass to withAnimations. A name added
        // there needs an entry here as well.
        for (const char* name : {"idle", "taunt", "walk", "drink", "loopIn", "loop", "loopEnd", "charge1InGreenWall",
                                 "readyLoopGreen", "outShot", "charingGreenIdle"}) {
            addAnimation(name, 3);
        }
        // As on the castle level: the camera held on the right half.
        PanZoomLayer* camera = scene()->getCamera();
        // The bounds run from x -1536 to -512 and the camera is then put at -512, their upper end.
        // The move the scene makes later, 1024 points, brings it to 512. The bounds are set first
        // because the position is clamped.
        camera->setPanBounds(engine::Rect(-1536.0f, -384.0f, 1024.0f, 768.0f));
        camera->setPositionClamped(Vec2(-512.0f, camera->getPositionY()));
        _start = frameNow();
    }

    static unsigned int frameNow() { return engine::Director::getInstance()->getTotalFrames(); }
    // Places the king with the scene skill and his two taunts. The wave number is the one the
    // scene waits for; tests that call startCutscene themselves skip that wait and can leave the
    // default.
    BQUnit* king(int wave = 2)
    {
        // Two archer points give the two archers the first test counts. The ray carries a
        // bench_mark so that markedObjects can find it, and it is not destroyed after its
        // animation, so the number of rays only adds up while a test counts them.
        const ValueMap scene{{"key", Value("boss_darur_cutscene")}, {"id", Value("wall")}, {"type", Value(2)},
                             {"wave", Value(wave)}, {"update_gold", Value(1500)},
                             {"archers", Value(ValueVector{Value(point(1090, 640)), Value(point(1090, 470))})},
                             {"ray", Value(ValueMap{{"key", Value("fx_with_animation")}, {"bench_mark", Value("ray")},
                                                    {"destroy_after_anim", Value(false)}})}};
        // The keys ending in 2 hold what the taunt should use once the fight is on the left half.
        // They differ from the first set, KING_FIGHT_1 and (50, 50), so a test can tell which set
        // is in force.
        const ValueMap fight = taunt("taunt_fight", {"KING_FIGHT_1"},
                                     {{"text2", Value(ValueVector{Value("KING_FIGHT_2")})},
                                      {"position_unit_offset", Value(point(50, 50))},
                                      {"position_unit_offset2", Value(point(-60, 60))},
                                      {"tooltip_arrow_offset2", Value(point(30, 0))}});
        BQUnit* unit = placeUnit(withAnimations(withSkills(ValueMap{{"health", Value(500)}, {"walk_type", Value(2)}, {"army_type", Value(1)}},
                                                           {Value(scene), Value(taunt("taunt_end", {"KING_1", "KING_2"})),
                                                            Value(fight)}),
                                                {"idle", "taunt", "walk", "drink"}),
                                 Vec2(1800.0f, 500.0f));
        // The cast gives null when the skill is absent or of another class, which the first test
        // asserts against before using the pointer.
        _scene = dynamic_cast<BQSkillBossDarurCutscene*>(unit->getSkill("wall"));
        return unit;
    }
    // Places the ally with his spell and two taunts. His fight taunt has a second text but no
    // second offset, unlike the king's, and his taunt_end shares its id with the king's, so both
    // actors' lines appear under one id in the trace.
    BQUnit* ally()
    {
        const ValueMap spell{{"key", Value("dizezu_shoot")}, {"id", Value("dizezu_shoot")}, {"cooldown", Value(20.0f)}};
        const ValueMap fight = taunt("taunt_fight", {"ALLY_FIGHT_1"}, {{"text2", Value(ValueVector{Value("ALLY_FIGHT_2")})}});
        BQUnit* unit = placeUnit(withAnimations(withSkills(ValueMap{{"health", Value(500)}, {"walk_type", Value(2)}, {"army_type", Value(1)}},
                                                           {Value(spell), Value(fight),
                                                            Value(taunt("taunt_end", {"ALLY_1", "ALLY_2"}))}),
                                                {"idle", "loopIn", "loop", "loopEnd", "charge1InGreenWall",
                                                 "readyLoopGreen", "outShot", "charingGreenIdle"}),
                                 Vec2(1200.0f, 500.0f));
        entities()->registerObjectId("dizezu", unit);
        return unit;
    }
    // A bare object with empty settings stands in for the stones. Its object id "wall" is separate
    // from the scene skill's id, which is also "wall" and is what framesOf() filters on.
    engine::Node* wall()
    {
        BQCommonObject* object = placeObject(ValueMap{}, Vec2(1060.0f, 760.0f));
        entities()->registerObjectId("wall", object);
        return object;
    }
    // Collects the frames at which the scene skill traced exactly this event, relative to _start.
    // Events traced before _start are not dropped, so a test that cares about times resets _start
    // before it starts the scene.
    std::vector<int> framesOf(const std::string& event) const
    {
        std::vector<int> frames;
        for (const BQSkillTraceEntry& entry : trace()) {
            if (entry.skillId == "wall" && entry.event == event) frames.push_back(static_cast<int>(entry.frame - _start));
        }
        return frames;
    }
    // The scene offers a change of gold, not a set, so the difference is added: from 1200 to 900
    // it adds -300.
    void setGold(int gold) { scene()->addGold(gold - scene()->getGold()); }
    // Until the scene gives the interface back; false when it never does.
    bool playToTheEnd() { return stepUntil([this] { return !framesOf("interface back").empty(); }, 60 * kFps) != -1; }

    // Null until king() has run; owned by the king, not by the fixture.
    BQSkillBossDarurCutscene* _scene = nullptr;
    unsigned int _start = 0;
};

TEST_F(BQSkillBossDarurCutsceneGLTest, TheWallFallsTheFightMovesLeftAndTheRightHalfsTowersGo)
{
    BQUnit* dizezu = ally();
    BQUnit* darur = king();
    ASSERT_NE(_scene, nullptr);
    engine::Node* stones = wall();
    BQTower* beyond = placeTower(ValueMap{}, 0);
    BQTower* onTheLine = placeTower(ValueMap{}, 1);
    // The two towers stand one point apart on either side of the rule: 1025 counts as the right
    // half and goes, 1024 still belongs to the left half and stays.
    beyond->setPosition(Vec2(1025.0f, 450.0f));
    onTheLine->setPosition(Vec2(1024.0f, 450.0f));
    // The fast hero is needed for the 2 s wait checked at the end.
    ASSERT_NE(entities()->spawnHero("hero_fast", 1), nullptr);
    stepFrames(1);
    ASSERT_EQ(_scene->getArchers().size(), 2u);
    for (BQUnit* archer : _scene->getArchers()) {
        EXPECT_EQ(archer->getParent(), static_cast<engine::Node*>(scene()->getTopLayer())) << "on the top layer";
        EXPECT_FALSE(entities()->getEnemyUnits().contains(archer)) << "not an enemy that keeps the field busy";
    }
    // A copy, because the scene has emptied its own list by the end and the loop below still has
    // to look at each archer's parent.
    const engine::Vector<BQUnit*> archers = _scene->getArchers();
    setGold(900);
    const float cameraX = scene()->getCamera()->getPositionX();

    _start = frameNow();
    // Started by hand, so neither the wave nor the actors' idleness is waited for. The interface
    // is hidden and the ally's spell put to sleep within this call, before a frame is stepped.
    _scene->startCutscene(true);
    EXPECT_TRUE(scene()->getGUILayer()->getHud()->isHiding());
    EXPECT_TRUE(dizezu->getSkill("dizezu_shoot")->isDummy());
    // The steps bracket frame 60 with one frame to spare: after 59 the gold is untouched, after 59
    // + 2 = 61 it has changed.
    stepFrames(59);
    EXPECT_EQ(scene()->getGold(), 900);
    stepFrames(2);
    EXPECT_EQ(scene()->getGold(), 1500) << "1 s in";
    ASSERT_TRUE(playToTheEnd());

    EXPECT_EQ(stones->getParent(), nullptr) << "the wall is gone";
    for (BQUnit* archer : archers) EXPECT_EQ(archer->getParent(), nullptr);
    EXPECT_TRUE(_scene->getArchers().empty());
    const engine::Vector<BQTower*> towers = scene()->getTowers();
    EXPECT_FALSE(towers.contains(beyond)) << "x 1025 is on the right half";
    EXPECT_TRUE(towers.contains(onTheLine)) << "x 1024 is not";
    // The movement is compared, not the end position, so the check holds wherever the clamp first
    // put the camera.
    EXPECT_NEAR(scene()->getCamera()->getPositionX() - cameraX, 1024.0f, 0.5f);
    EXPECT_EQ(scene()->getCamera()->getPanBounds().size.width, 1024.0f) << "the left half only";
    EXPECT_FALSE(scene()->getGUILayer()->getHud()->isHiding());

    auto* spell = dynamic_cast<BQSkillDizezuShoot*>(dizezu->getSkill("dizezu_shoot"));
    EXPECT_FALSE(spell->isDummy());
    EXPECT_FALSE(spell->isAimRight()) << "its random shots now fall on the left half";
    EXPECT_FALSE(spell->isCharged());
    // The spell's cooldown is 20 s, so more than 19 s left means it was re-armed less than a
    // second before the scene ended.
    EXPECT_GT(spell->getRemainingCooldown(), 19.0f);
    EXPECT_EQ(dizezu->getIdleAnimation(), "charingGreenIdle");
    EXPECT_EQ(dizezu->getPosition(), Vec2(948.0f, 403.0f)) << "come out of the teleporter";
    EXPECT_EQ(darur->getPosition(), Vec2(127.0f, 503.0f)) << "walked in on the left half";
    EXPECT_FALSE(darur->isFlippedX());
    auto* allyFight = dynamic_cast<BQSkillUnitTaunt*>(dizezu->getSkill("taunt_fight"));
    auto* kingFight = dynamic_cast<BQSkillUnitTaunt*>(darur->getSkill("taunt_fight"));
    ASSERT_NE(allyFight, nullptr);
    ASSERT_NE(kingFight, nullptr);
    EXPECT_FALSE(allyFight->isDummy());
    // The second list has replaced the first rather than being appended to it: one text, not two.
    EXPECT_EQ(allyFight->getTexts().size(), 1u);
    EXPECT_EQ(allyFight->getTexts().front().asString(), "ALLY_FIGHT_2");
    EXPECT_EQ(kingFight->getTexts().front().asString(), "KING_FIGHT_2");
    // The king stands at (127, 503), so the tooltip belongs at (67, 563); his first offset would
    // have given (177, 553).
    EXPECT_EQ(kingFight->getTooltipPosition(), darur->getPosition() + Vec2(-60.0f, 60.0f)) << "its second offset";

    const std::vector<int> teleporter = framesOf("teleporter");
    const std::vector<int> walks = framesOf("hero walks");
    ASSERT_EQ(teleporter.size(), 1u);
    ASSERT_EQ(walks.size(), 1u);
    // Two seconds are 120 frames, give or take one.
    EXPECT_NEAR(walks[0] - teleporter[0], 2 * kFps, 1) << "a hero of speed 60 waits 2 s";
    EXPECT_EQ(framesOf("gold").size(), 2u);
}

// Follows the scene's timeline step by step. Later expectations are written relative to the frame
// of an earlier event, so a shift early on does not make every later check fail as well.
TEST_F(BQSkillBossDarurCutsceneGLTest, TheDialogueAlternatesThenTheWallBreaksInSmokeAndRaysAndTheCameraCrossesBothHalves)
{
    ally();
    king();
    wall();
    // A wave to come: its flag is put away while the scene plays.
    entities()->loadWaves(bqtest::levelWaves(3), ValueMap());
    scene()->addWaveFlags(ValueVector{Value(ValueMap{{"position", Value(point(60, 440))}, {"pointPosition", Value(point(0, 384))}})});
    ASSERT_EQ(scene()->getIngameGUILayer()->getWaveFlags().size(), 1u);
    BQWaveFlag* flag = scene()->getIngameGUILayer()->getWaveFlags().at(0);
    stepFrames(1);
    _start = frameNow();
    // The scene's place before the shake, against which each frame's displacement is measured and
    // to which it has to return exactly.
    const Vec2 rest = scene()->getPosition();
    _scene->startCutscene(true);
    EXPECT_FALSE(flag->isActive());
    // The lines from 4.5 s on: Dizezu at 0.75 s and 6.75 s, the king at 3.75 s and 9.75 s, then the walk at 12.75 s.
    // The scene shakes from 1 s after the walk, by less than 2 points across and 1 up and down.
    Vec2 shake;
    // The condition is evaluated as the frames pass, so it also serves to record the largest
    // displacement on each axis. Looking just at the end would miss a shake that happened to be
    // near its middle. The budget is 1800 frames and the break is due at 1215.
    ASSERT_NE(stepUntil([&] {
                  shake.x = std::max(shake.x, std::abs(scene()->getPositionX() - rest.x));
                  shake.y = std::max(shake.y, std::abs(scene()->getPositionY() - rest.y));
                  return !framesOf("wall breaks").empty();
              }, 30 * kFps), -1);
    EXPECT_GT(shake.x, 0.0f);
    EXPECT_LE(shake.x, 2.0f);
    EXPECT_GT(shake.y, 0.0f);
    EXPECT_LE(shake.y, 1.0f);
    std::vector<std::string> lines;
    std::vector<int> frames;
    for (const BQSkillTraceEntry& entry : trace()) {
        // Both actors' taunts have the id "taunt_end", so one pass over the trace gives the
        // dialogue in the order it was spoken. The frames are stored in step with the lines.
        if (entry.skillId == "taunt_end" && entry.event.compare(0, 4, "say ") == 0) {
            lines.push_back(entry.event);
            frames.push_back(static_cast<int>(entry.frame - _start));
        }
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"say ALLY_1", "say KING_1", "say ALLY_2", "say KING_2"}));
    // The dialogue clock starts 4.5 s in, so Dizezu's first line is due at 5.25 s, which is frame
    // 315. The others follow 180 frames apart: 495, 675 and 855.
    EXPECT_TRUE(bqtest::nearFrames(frames, {315, 495, 675, 855})) << bqtest::showFrames(frames);
    // 4.5 s + 12.75 s = 17.25 s, which is frame 1035.
    EXPECT_TRUE(bqtest::nearFrames(framesOf("walk away"), {1035})) << bqtest::showFrames(framesOf("walk away"));
    // 1.5 s of walking and 1.5 s more.
    const int breaks = framesOf("wall breaks")[0];
    // 1035 + 90 + 90 = 1215.
    EXPECT_NEAR(breaks, 1215, 1);

    // Counts smoke puffs by exact class: typeid of the dereferenced child gives its dynamic type,
    // so objects of a derived class on the same layer are not counted. The x range narrows it to
    // the place where the wall stands.
    const auto smokes = [this] {
        int count = 0;
        for (engine::Node* child : scene()->getTopLayer()->getChildren()) {
            const bool bare = typeid(*child) == typeid(BQGameObject);
            count += bare && child->getPositionX() >= 1030.0f && child->getPositionX() <= 1136.0f ? 1 : 0;
        }
        return count;
    };
    // Counts the colour layers of the interface. The cover is among them, so the number means
    // nothing alone; the test compares it with a later count and expects one fewer.
    const auto flashes = [this] {
        int count = 0;
        for (engine::Node* child : scene()->getGUILayer()->getChildren()) {
            count += dynamic_cast<engine::LayerColor*>(child) != nullptr ? 1 : 0;
        }
        return count;
    };
    // Colour layers in the interface while the flash is up (the cutscene's cover is one too).
    const int withFlash = flashes();
    EXPECT_EQ(smokes(), 24);
    EXPECT_EQ(markedObjects("top", "ray").size(), 2u) << "two rays at once";
    // Steps up to a frame counted from the break, whatever has been stepped since: with the break
    // at 1215, stepTo(150) runs to frame 1365. The targets have to ascend, since time cannot be
    // stepped backwards.
    const auto stepTo = [this, breaks](int frame) { stepFrames(breaks + frame - static_cast<int>(frameNow() - _start)); };
    stepTo(150);
    // 2.432 s is frame 146, so by 150 those rays are out and the next six, due at frame 154, are
    // not.
    EXPECT_EQ(markedObjects("top", "ray").size(), 9u) << "up to 2.432 s";
    stepTo(158);
    // 9 + 6 = 15; the check falls between frame 154 and the last ray's frame 162.
    EXPECT_EQ(markedObjects("top", "ray").size(), 15u) << "six at 2.565 s";
    stepTo(163);
    EXPECT_EQ(markedObjects("top", "ray").size(), 16u) << "the last at 2.698 s";

    // The flash: 2.27 s, three blinks of 0.197 s, 0.1 s white, then the wall goes; 2.063 s later the camera.
    stepTo(180);
    // 2.27 + 3 x 0.197 + 0.1 = 2.961 s after the break, which rounds to 178 frames.
    EXPECT_TRUE(bqtest::nearFrames(framesOf("wall gone"), {breaks + 178})) << bqtest::showFrames(framesOf("wall gone"));
    ASSERT_NE(stepUntil([this] { return !framesOf("camera moves").empty(); }, 3 * kFps), -1);
    const int moves = framesOf("camera moves")[0];
    // 2.063 s are 124 frames.
    EXPECT_NEAR(moves - framesOf("wall gone")[0], 124, 1);
    stepFrames(1);
    EXPECT_EQ(flashes(), withFlash - 1) << "the faded flash is taken away";
    EXPECT_EQ(scene()->getPosition(), rest) << "the shake is over";
    stepFrames(2 * kFps);
    // The bounds have to span both halves during the move, or the clamp would hold the camera on
    // one of them. They are narrowed again to 1024 by the time the scene ends.
    EXPECT_EQ(scene()->getCamera()->getPanBounds().size.width, 2048.0f) << "both halves while the camera crosses";
    ASSERT_TRUE(playToTheEnd());
    // The rest of the scene takes 17 s, 1020 frames, counted from the camera's start. No hero is
    // on the field in this test.
    EXPECT_NEAR(framesOf("interface back")[0] - moves, 17 * kFps, 1);
    EXPECT_EQ(scene()->getCamera()->getPanBounds().size.width, 1024.0f);
    stepFrames(1);
    EXPECT_TRUE(flag->isActive()) << "the next wave's flag is back with the interface";
    EXPECT_TRUE(flag->isVisible());
}

TEST_F(BQSkillBossDarurCutsceneGLTest, GoldEarnedInTheFirstSecondStaysAndASlowHeroWalksAtOnce)
{
    ally();
    king();
    wall();
    ASSERT_NE(entities()->spawnHero("hero_slow", 1), nullptr);
    setGold(900);
    _start = frameNow();
    _scene->startCutscene(true);
    stepFrames(30);
    // Earned at half a second, between the start of the scene and the moment the gold changes.
    scene()->addGold(50);
    stepFrames(31);
    // The 50 points survive on top of the 1500. Setting the gold flatly to 1500 at one second
    // would have lost them.
    EXPECT_EQ(scene()->getGold(), 1550);
    ASSERT_NE(stepUntil([this] { return !framesOf("hero walks").empty(); }, 60 * kFps), -1);
    const std::vector<int> teleporter = framesOf("teleporter");
    const std::vector<int> walks = framesOf("hero walks");
    ASSERT_EQ(teleporter.size(), 1u);
    EXPECT_LE(std::abs(walks[0] - teleporter[0]), 1) << "speed 40: at once";
    // Read as soon as the walk is traced, while the hero is still near the place it was put.
    EXPECT_GT(scene()->getHero()->getPositionX(), 1005.0f) << "placed 50 points and its width right of the spot";
    // Arrival is accepted within 2 points instead of exactly, and has 600 frames to happen.
    EXPECT_NE(stepUntil([this] { return scene()->getHero()->getPosition().distance(Vec2(963.0f, 540.0f)) < 2.0f; },
                        10 * kFps),
              -1)
        << "walked to the castle";
}

TEST_F(BQSkillBossDarurCutsceneGLTest, OnANarrowFrameTheCameraMovesByItsScaleTimesAHalf)
{
    // Held in a local for the whole test, so that the frame stays narrow until the last check.
    const bqtest::NarrowFrame narrow;
    ASSERT_TRUE(narrow.isNarrow());
    // A narrow screen's camera never zooms out below its fill scale.
    PanZoomLayer* camera = scene()->getCamera();
    // The limits are moved before the scale, so that 1.25 lies within the allowed range when it is
    // set.
    camera->setMaxScale(2.0f);
    camera->setMinScale(1.25f);
    camera->setScale(1.25f);
    ally();
    king();
    wall();
    _scene->startCutscene(true);
    ASSERT_NE(stepUntil([this] { return !framesOf("camera moves").empty(); }, 60 * kFps), -1);
    // Measured when the move begins, not at the start of the test: on a narrow frame the camera
    // has already turned to a speaker by then.
    const float before = camera->getPositionX();
    EXPECT_NEAR(before, camera->getPosShowing("s16-a-left", "middle").x, 0.5f) << "turned to the last speaker";
    ASSERT_TRUE(playToTheEnd());
    EXPECT_NEAR(camera->getPositionX() - before, 1280.0f, 0.5f) << "1.25 x 1024";
}

// Neither "dizezu" nor "wall" is registered here. The scene has to skip their steps and still
// reach its end, with the king's own steps done.
TEST_F(BQSkillBossDarurCutsceneGLTest, WithoutTheAllyAndTheWallTheKingsPartStillPlaysAndTheSceneEnds)
{
    BQUnit* darur = king();
    setGold(900);
    _start = frameNow();
    _scene->startCutscene(true);
    ASSERT_TRUE(playToTheEnd());
    std::vector<std::string> said;
    for (const std::string& event : traceEvents("taunt_end")) {
        if (event.compare(0, 4, "say ") == 0) said.push_back(event);
    }
    EXPECT_EQ(said, (std::vector<std::string>{"say KING_1", "say KING_2"})) << "the king's two lines";
    // Two gold events, yet the total stays 1500. Were the second one to add the 600 points again,
    // it would be 2100.
    EXPECT_EQ(framesOf("gold").size(), 2u);
    EXPECT_EQ(scene()->getGold(), 1500);
    EXPECT_FALSE(scene()->getGUILayer()->getHud()->isHiding());
    EXPECT_TRUE(_scene->getArchers().empty()) << "gone with the flash all the same";
    EXPECT_FALSE(darur->getSkill("taunt_fight")->isDummy());
}

TEST_F(BQSkillBossDarurCutsceneGLTest, ItWaitsForItsWaveToBeClearedAndBothActorsIdlePollingEveryHalfSecond)
{
    // A third wave keeps the level from being won when the second is cleared.
    entities()->loadWaves(bqtest::levelWaves(3), ValueMap());
    BQUnit* dizezu = ally();
    // The scene is tied to wave 2, so wave 1 below serves as the case that must not start it.
    BQUnit* darur = king(2);
    wall();
    scene()->startNextWave();
    // A wave counts as finished while its enemies may still be alive; the second wave below
    // asserts just that. This is why the test kills them itself.
    ASSERT_NE(stepUntil([this] { return scene()->isCurrentWaveFinished(); }, 30 * kFps), -1);
    stepFrames(kFps);
    EXPECT_TRUE(framesOf("wave cleared").empty()) << "wave 1 is not its wave";
    // Runs over a copy, so a kill that changes the layer's own list cannot disturb the loop.
    for (BQUnit* enemy : engine::Vector<BQUnit*>(entities()->getEnemyUnits())) enemy->kill(false, false, nullptr);
    stepFrames(kFps);
    EXPECT_TRUE(framesOf("wave cleared").empty());

    // The clock starts together with the wave because the polls are counted from there; the last
    // check depends on it.
    _start = frameNow();
    scene()->startNextWave();
    ASSERT_EQ(scene()->getCurrentWaveNumber(), 2);
    ASSERT_NE(stepUntil([this] { return scene()->isCurrentWaveFinished(); }, 30 * kFps), -1);
    ASSERT_TRUE(scene()->hasLivingEnemies());
    stepFrames(kFps);
    EXPECT_TRUE(framesOf("wave cleared").empty()) << "a grunt of the wave still walks";
    // Makes Dizezu busy by setting his current skill directly, without playing it, so he stays
    // busy until the test frees him.
    dizezu->setCurrentSkill(dizezu->getSkill("taunt_fight"));
    for (BQUnit* enemy : engine::Vector<BQUnit*>(entities()->getEnemyUnits())) enemy->kill(false, false, nullptr);
    stepFrames(2 * kFps);
    EXPECT_TRUE(framesOf("wave cleared").empty()) << "Dizezu is busy";
    // The king becomes busy and Dizezu free with no frame stepped between, so no poll can find
    // both idle.
    darur->setCurrentSkill(darur->getSkill("taunt_fight"));
    dizezu->setCurrentSkill(nullptr);
    stepFrames(kFps);
    EXPECT_TRUE(framesOf("wave cleared").empty()) << "the king is busy";
    const int freed = static_cast<int>(frameNow() - _start);
    darur->setCurrentSkill(nullptr);
    stepFrames(kFps);
    const std::vector<int> cleared = framesOf("wave cleared");
    ASSERT_EQ(cleared.size(), 1u);
    EXPECT_GT(cleared[0], freed);
    // The wait for the next poll is at most 30 frames, plus one of tolerance.
    EXPECT_LE(cleared[0], freed + 31) << "the next poll";
    // Polls fall on multiples of 30 or one frame after: 330 and 331 pass, 329 leaves 29 and fails.
    // Together with the bounds above this shows a fixed rhythm, not a reaction to the king's
    // release.
    EXPECT_LE(std::abs(cleared[0] % 30), 1) << "polls every 0.5 s from the wave's start";
}

} // namespace
