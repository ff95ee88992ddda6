/*
 * Tests a wave flag from its showing to the launch of its wave, on a bench level with taps,
 * stepped frames and settings files. The fixture writes the settings, texts, font and sheet, and
 * each test then adds flags and loads waves as it needs. Once a flag is shown, the first tap
 * selects it, opening its tooltip and running its path's arrows, and the second launches the wave
 * and pays gold for what is left of a countdown. Wave intervals count 30 frames to the second,
 * whereas a stepped frame lasts a sixtieth of a second.
 */
#include "game/gameplay/BQWaveFlag.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/EventListenerTouch.h"
#include "engine/platform/GLView.h"
#include "engine/scene/ProgressTimer.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/ui/FontAtlas.h"
#include "engine/ui/FontAtlasCache.h"
#include "engine/ui/Label.h"
#include "game/app/BQLocalization.h"
#include "game/app/BQUtils.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQLayerEntities.h"
#include "game/gameplay/BQPath.h"
#include "game/gameplay/BQWaveManager.h"
#include "game/gui/BQLayerGUI.h"
#include "game/gui/BQLayerIngameGUI.h"
#include "game/gui/BQLayerTop.h"
#include "game/gui/BQUITooltip.h"
#include "game/objects/BQCOPathArrow.h"
#include "game/objects/BQCommonObject.h"
#include "game/progress/BQGameProgress.h"
#include "tests/game/support/ObjectBench.h"
#include "tests/support/CaptureStdout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

namespace {

// A wave whose flags show at once after the wave before it, counting down the frames, with the spawns on their
// paths ((enemy, count) on a path each), one unit every spawnFrames.
Value wave(int intervalFrames, const std::vector<std::pair<int, std::pair<std::string, int>>>& spawns,
           int spawnFrames = 0)
{
    // Each listed spawn becomes a subwave of its own with a single entry, so a path listed twice
    // would give two subwaves. For example, path 1 with two grunts gives one subwave with
    // path_index 1 and a count of 2.
    ValueVector subwaves;
    for (const auto& [path, spawn] : spawns) {
        const Value entry(ValueMap{{"enemy", Value(spawn.first)}, {"cant", Value(spawn.second)},
                                  {"interval", Value(spawnFrames)}});
        subwaves.emplace_back(ValueMap{{"path_index", Value(path)}, {"spawns", Value(ValueVector{entry})}});
    }
    // An interval of 96 gives a countdown of 96 / 30 = 3.2 s, which takes 192 stepped frames to
    // run out.
    return Value(ValueMap{{"interval", Value(intervalFrames)}, {"flagDelay", Value(0)}, {"subwaves", Value(subwaves)}});
}

// The level bench with the flags' frames, the wave tooltip's settings and texts in the interface font, a
// walking and a flying enemy with display names, and the early call's gold numbers.
class BQWaveFlagGLTest : public bqtest::ObjectBench {
protected:
    void writeLevelFiles() override
    {
        // The display names are keys into the Localized_en file written below. The enemy ghost of
        // the tooltip test has no unit entry here, so the tooltip lists it under its bare key.
        const ValueMap gruntInfo{{"display_name", Value("UNIT_GRUNT_NAME")}};
        const ValueMap grunt{{"health", Value(10)}, {"speed", Value(1.0f)}, {"info", Value(gruntInfo)}};
        const ValueMap batInfo{{"display_name", Value("UNIT_BAT_NAME")}};
        // The bat alone has the flying setting, on which the flag's flying mark depends.
        const ValueMap bat{{"health", Value(10)}, {"speed", Value(1.0f)}, {"flying", Value(true)}, {"info", Value(batInfo)}};
        writeAssetPlist("units_settings.plist", {{"units", Value(ValueMap{{"grunt", Value(grunt)}, {"bat", Value(bat)}})}});
        // This key is what goldNumbers() looks for in the top layer, so the two have to stay the
        // same.
        const ValueMap gold{{"key", Value("numbers")}, {"layer", Value("top")}};
        writeAssetPlist("commons_settings.plist", {{"wave_gold_feedback", Value(gold)}});
        // Builds one text entry of the tooltip settings. The sizes given below are used again in
        // the test of the font atlases, which looks up the title's font at 16 and the main text's
        // at 14.
        const auto text = [](const char* key, int size, int alignment) {
            const ValueMap font{{"name", Value("Comic_Book.ttf")}, {"size", Value(size)},
                                {"color", Value(ValueMap{{"r", Value(60)}, {"g", Value(40)}, {"b", Value(25)}})}};
            return Value(ValueMap{{"text", Value(key)}, {"horizontal_alignment", Value(alignment)}, {"font", Value(font)}});
        };
        const ValueMap waveTooltip{{"title_text", text("WAVE_TOOLTIP_TITLE", 16, 1)},
                                   {"main_text", text("", 14, 0)},
                                   {"bottom_text", text("WAVE_TOOLTIP_BOTTOM", 11, 1)}};
        writeAssetPlist("tooltip_settings.plist", {{"tooltip_wave", Value(waveTooltip)}});
        writeAsset("Localized_en", "\"UNIT_GRUNT_NAME\" = \"Grunt\";\n\"UNIT_BAT_NAME\" = \"Bat\";\n"
                                   "\"WAVE_FLAG_QUESTION_MARK\" = \"x ?\";\n\"WAVE_TOOLTIP_TITLE\" = \"Next wave\";\n");
        // The system's DejaVu Sans is copied to the file name that the settings ask for, so labels
        // are made from real glyphs. The machine needs the font at this path: if it cannot be
        // opened, the asset is written empty.
        std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        writeAsset("fonts/Comic_Book.ttf", bytes.str());
        writeSheet("wave_flags.plist", "wave_flags.png",
                   {{"waveFlag_0001.png", 50, 50, 0x805030FF}, {"waveFlag_0002.png", 30, 22, 0xB0C0E0FF},
                    {"waveFlag_0003.png", 56, 56, 0xF0C030FF}, {"waveFlag_0004.png", 20, 16, 0xF0C030FF},
                    {"waveFlag_glow.png", 84, 84, 0xFFF09680}, {"wavealert.png", 52, 52, 0x3C281CFF},
                    {"wavealert_arrow.png", 20, 16, 0xF0C030FF}, {"waveflag_path_arrow.png", 14, 10, 0xFFFFFFFF},
                    {"waveflag_tooltip.png", 64, 48, 0xECDAB0FF}, {"waveflag_tooltip_arrow.png", 20, 12, 0xECDAB0FF}});
        // Has to follow the writing of the sheet, as the frames are read from that file.
        engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("wave_flags.plist");
    }

    void SetUp() override
    {
        ObjectBench::SetUp();
        // Past the start's half second, in which the level shows the flags it has (none yet).
        stepFrames(40);
        // Drops the sounds of the level's start, so that played() counts only what the test itself
        // causes.
        sounds().played.clear();
    }

    BQLayerIngameGUI* gui() const { return scene()->getIngameGUILayer(); }

    // A flag at the point (in the map), turned left.
    BQWaveFlag* addFlag(const Vec2& position, const ValueVector& hiddenWaves = {})
    {
        // Flags serve the paths in the order they are added: the first goes with path 0, the
        // second with path 1. The hidden waves are wave numbers counted from 1.
        BQWaveFlag* flag = gui()->addWaveFlag(position, position - Vec2(60.0f, 0.0f), hiddenWaves);
        EXPECT_NE(flag, nullptr);
        return flag;
    }

    void loadWaves(const ValueVector& waves)
    {
        entities()->loadWaves(waves, ValueMap{{"events", Value(ValueMap{})}});
    }

    // A second path of the bench's length, 150 points above the first.
    void addSecondPath()
    {
        // This becomes path 1, as the bench's own is path 0. All three subpaths are moved up
        // together, so the lanes keep their distance from each other.
        BQPath::Subpaths subpaths;
        for (int s = 0; s < 3; ++s) {
            auto nodes = std::make_shared<BQPath::Nodes>();
            for (int n = 0; n < kPathNodes; ++n) nodes->push_back(pathNode(s, n) + Vec2(0.0f, 150.0f));
            subpaths.push_back(nodes);
        }
        entities()->addPath(BQPath::create(subpaths));
    }

    int played(const std::string& sound) const
    {
        return static_cast<int>(std::count(sounds().played.begin(), sounds().played.end(), sound));
    }

    // Picks the gold feedback by its settings key, so other objects in the top layer do not
    // disturb the count.
    std::vector<BQCommonObject*> goldNumbers() const
    {
        std::vector<BQCommonObject*> numbers;
        for (BQCommonObject* object : objectsIn(scene()->getTopLayer())) {
            if (object->getKey() == "numbers") numbers.push_back(object);
        }
        return numbers;
    }

    // The number is 0 until the first launch and then that of the wave last launched, counted from
    // 1.
    int currentWave() const { return scene()->getCurrentWaveNumber(); }

    // The map point that shows at the screen point.
    Vec2 mapPointAt(const Vec2& screen) const { return gui()->convertToNodeSpace(screen); }
};

TEST_F(BQWaveFlagGLTest, TwoTapsOnTheShownFlagLaunchTheFirstWave)
{
    // What the level hands the scene: one flag, one path, waves that wait for the flag.
    scene()->addWaveFlags(ValueVector{Value(ValueMap{{"position", bqtest::point(300, 420)},
                                                     {"pointPosition", bqtest::point(240, 384)}})});
    // The waves are loaded before the level starts over, because which flags show depends on the
    // paths of the coming wave.
    loadWaves({wave(90, {{0, {"grunt", 3}}}, 30), wave(90, {{0, {"grunt", 1}}})});
    // The level starts over again: its flags show half a second in, with no countdown.
    scene()->startLevel();
    stepFrames(40);
    BQWaveFlag* flag = gui()->getWaveFlag(0);
    ASSERT_NE(flag, nullptr);
    ASSERT_TRUE(flag->isActive());
    ASSERT_TRUE(flag->isVisible());
    // Without a countdown the ring is full from the start instead of filling up.
    EXPECT_FLOAT_EQ(flag->getCountdownRing()->getPercentage(), 100.0f);
    EXPECT_EQ(played("next_wave_ready_sound"), 1);
    // 600 stepped frames are 10 s, far more than the 3 s of an interval of 90, so a countdown
    // started for the first wave would have launched it by now.
    stepFrames(600);
    EXPECT_EQ(currentWave(), 0) << "the first wave waits for its flag";
    EXPECT_TRUE(flag->isActive());

    // The first tap only selects. It opens the tooltip, lights the glow, shows the arrows of path
    // 0 and plays a sound, while the wave number stays at 0.
    tap(flag->getPosition());
    EXPECT_TRUE(flag->isFlagSelected());
    EXPECT_EQ(currentWave(), 0);
    EXPECT_TRUE(flag->getTooltip()->isVisible());
    EXPECT_TRUE(flag->getGlow()->isVisible());
    EXPECT_EQ(entities()->getVisiblePathController().getShownPath(), 0);
    EXPECT_EQ(played("quickmenu_selection"), 1);

    // The second tap launches the wave and also undoes the selection: the tooltip closes and no
    // path is shown any more.
    tap(flag->getPosition());
    EXPECT_EQ(currentWave(), 1);
    EXPECT_FALSE(flag->isActive());
    EXPECT_FALSE(flag->isFlagSelected());
    EXPECT_FALSE(flag->getTooltip()->isVisible());
    EXPECT_EQ(entities()->getVisiblePathController().getShownPath(), -1);
    EXPECT_TRUE(goldNumbers().empty()) << "nothing was left of a countdown: no gold";
    // The flag is inactive from the tap on but stays on the screen while it grows and fades. Half
    // a second is enough for that to end.
    stepFrames(30);
    EXPECT_FALSE(flag->isVisible()) << "grown and faded out";
    EXPECT_EQ(flag->getOpacity(), 0);

    // A third tap where the flag stood reaches the level.
    tap(flag->getPosition());
    EXPECT_EQ(currentWave(), 1);
}

TEST_F(BQWaveFlagGLTest, ACalledCountdownPaysItsSecondsAndShowsTheGold)
{
    addFlag(Vec2(300, 420));
    // The countdown after the first wave takes the second wave's interval: 96 / 30 = 3.2 s.
    loadWaves({wave(90, {{0, {"grunt", 1}}}), wave(96, {{0, {"grunt", 1}}}), wave(90, {{0, {"grunt", 1}}})});
    BQWaveManager* waves = entities()->getWaveManager();
    // Launched through the manager and not by tapping, so the flag is still unselected and needs
    // both taps later.
    waves->launchWave();
    // A result below 0 would mean that the countdown did not begin within the 10 frames allowed.
    ASSERT_GE(stepUntil([waves] { return waves->isCountdownActive(); }, 10), 0);
    BQWaveFlag* flag = gui()->getWaveFlag(0);
    ASSERT_TRUE(flag->isActive()) << "the wave manager shows the flags for the countdown";
    stepFrames(10);
    // Ten stepped frames are about 0.17 s of the 3.2 s, so the ring stands near 5 percent.
    EXPECT_GT(flag->getCountdownRing()->getPercentage(), 0.0f);
    EXPECT_LT(flag->getCountdownRing()->getPercentage(), 10.0f);

    const int gold = scene()->getGold();
    tap(flag->getPosition());
    // Off the flag's centre but still on the flag. The offset is what tells the finger's position
    // from the flag's when the gold number is checked below.
    tap(flag->getPosition() + Vec2(5, -5));
    // 3.2 s less 10 frames is about 3 s left.
    EXPECT_EQ(scene()->getGold(), gold + 3);
    EXPECT_EQ(currentWave(), 2);
    const std::vector<BQCommonObject*> numbers = goldNumbers();
    ASSERT_EQ(numbers.size(), 1u);
    EXPECT_EQ(BQUtils::getValue(numbers[0]->getSettings(), "number").asString(), "3");
    EXPECT_LT(numbers[0]->getPosition().distance(flag->getPosition() + Vec2(5, -5)), 0.01f) << "where the finger was";
    EXPECT_FALSE(flag->isActive());
}

TEST_F(BQWaveFlagGLTest, TheRunnersCallIsTheSecondTapAndIsRefusedWithoutAnActiveFlag)
{
    BQWaveFlag* flag = addFlag(Vec2(300, 420));
    loadWaves({wave(90, {{0, {"grunt", 1}}}), wave(90, {{0, {"grunt", 1}}})});
    {
        bqtest::CaptureStdout capture;
        // The flag exists but nothing has shown it yet, so the call is refused for the flag's
        // state and not for want of a flag.
        EXPECT_FALSE(scene()->callWaveEarly());
        EXPECT_NE(capture.finish().find("refused, no wave flag is active"), std::string::npos);
    }
    EXPECT_EQ(currentWave(), 0);
    scene()->showWaveFlags(0.0f);
    ASSERT_TRUE(flag->isActive());
    // No tap came before this: the call launches the wave directly, without a selection first.
    EXPECT_TRUE(scene()->callWaveEarly());
    EXPECT_EQ(currentWave(), 1);
    EXPECT_FALSE(flag->isActive());
    EXPECT_FALSE(scene()->callWaveEarly()) << "the flags went with the call";
}

TEST_F(BQWaveFlagGLTest, ADurationOfZeroKeepsTheRingFullAndNeverEnds)
{
    BQWaveFlag* flag = addFlag(Vec2(300, 420));
    // A duration of 0 means no countdown. In the 10 s stepped here the ring must not move and the
    // flag must not be dismissed.
    flag->show(0.0f);
    stepFrames(600);
    EXPECT_TRUE(flag->isActive());
    EXPECT_TRUE(flag->isVisible());
    EXPECT_FLOAT_EQ(flag->getCountdownRing()->getPercentage(), 100.0f);

    // A countdown of 2 s fills the ring and then dismisses the flag.
    flag->show(2.0f);
    // 60 stepped frames are 1 s of the 2 s, hence 50 percent. The 62 that follow make 122, just
    // past the 120 at which the countdown ends.
    stepFrames(60);
    EXPECT_NEAR(flag->getCountdownRing()->getPercentage(), 50.0f, 2.0f);
    EXPECT_TRUE(flag->isActive());
    stepFrames(62);
    EXPECT_FALSE(flag->isActive());
    // The dismissal makes the flag inactive first and fades it over some frames, so its visibility
    // is looked at later than its activity.
    stepFrames(20);
    EXPECT_FALSE(flag->isVisible());

    // Shown again after its dismissal, it is whole: neither grown nor faded.
    flag->show(0.0f);
    EXPECT_TRUE(flag->isVisible());
    EXPECT_EQ(flag->getOpacity(), 255);
    EXPECT_EQ(flag->getCountdownRing()->getOpacity(), 255);
    // The flag's normal scale is 0.9, not 1. The dismissal grew it beyond that, so showing it
    // again has to set the scale back.
    EXPECT_FLOAT_EQ(flag->getScale(), 0.9f);
}

TEST_F(BQWaveFlagGLTest, HiddenWavesAreCountedFromTheCurrentWavePlusOne)
{
    // The 3 is a wave number: the flag stays away while the current wave is 2 and wave 3 comes
    // next.
    BQWaveFlag* flag = addFlag(Vec2(300, 420), ValueVector{Value(3)});
    ValueVector waves;
    // Five waves leave a next wave to announce at each check, up to the last one, where wave 3 is
    // current and wave 4 comes next.
    for (int w = 0; w < 5; ++w) waves.push_back(wave(90, {{0, {"grunt", 1}}}));
    loadWaves(waves);
    BQWaveManager* manager = entities()->getWaveManager();
    for (int current = 0; current <= 3; ++current) {
        SCOPED_TRACE(current);
        ASSERT_EQ(currentWave(), current);
        // Clears what the last launch may have shown, so that the state checked below comes from
        // the show call alone. The 20 frames let the fade end and are only a third of a second,
        // well short of the 3 s after which the next wave would start on its own.
        flag->dismiss();
        stepFrames(20);
        flag->show(0.0f);
        EXPECT_EQ(flag->isActive(), current != 2) << "wave " << current + 1 << " comes next";
        EXPECT_EQ(flag->isVisible(), current != 2);
        manager->launchWave();
    }
}

TEST_F(BQWaveFlagGLTest, TheTooltipListsTheEnemiesByKeyWithCountsOrQuestionMarksInIronMode)
{
    struct Case {
        int mode;
        const char* list;
    };
    BQWaveFlag* flag = addFlag(Vec2(300, 420));
    // The list follows the unit keys, bat, ghost, grunt, and not the order of the data or of the
    // shown names: sorted by bytes, Grunt would stand before ghost. Mode 2 puts the question mark
    // text in place of the counts. Mode 1 comes after it and shows that the counts return.
    for (const Case& c : {Case{0, "Bat x 2\nghost x 1\nGrunt x 3\n"}, Case{2, "Bat x ?\nghost x ?\nGrunt x ?\n"},
                          Case{1, "Bat x 2\nghost x 1\nGrunt x 3\n"}}) {
        SCOPED_TRACE(c.mode);
        BQGameProgress::getInstance()->setGameMode(c.mode);
        flag->setWaveData({{"grunt", 3}, {"bat", 2}, {"ghost", 1}}, 0);
        const ValueMap texts = flag->buildTooltipTexts();
        EXPECT_EQ(texts.at("main_text").asValueMap().at("text").asString(), c.list);
        // The built texts still hold the title's key, while the label below shows its translation,
        // so the lookup happens between the two.
        EXPECT_EQ(texts.at("title_text").asValueMap().at("text").asString(), "WAVE_TOOLTIP_TITLE");
        ASSERT_NE(flag->getTooltip(), nullptr);
        EXPECT_EQ(flag->getTooltip()->getMainLabel()->getString(), c.list);
        EXPECT_EQ(flag->getTooltip()->getTitleLabel()->getString(), "Next wave");
        EXPECT_EQ(flag->getTooltip()->getParent(), scene()->getGUILayer());
        EXPECT_FALSE(flag->getTooltip()->isVisible()) << "until the flag is selected";
    }
    // The flag still has the data of the last case, which includes a bat.
    EXPECT_TRUE(flag->hasFlyingEnemies());
    flag->setWaveData({{"grunt", 3}, {"ghost", 1}}, 0);
    EXPECT_FALSE(flag->hasFlyingEnemies());
    // The flag is shown first, so that a hidden mark is due to the enemies and not to a flag that
    // has yet to appear.
    flag->show(0.0f);
    EXPECT_FALSE(flag->getFlyingMark()->isVisible());
    flag->setWaveData({{"bat", 1}}, 0);
    flag->show(0.0f);
    EXPECT_TRUE(flag->getFlyingMark()->isVisible());
}

TEST_F(BQWaveFlagGLTest, TheAlertShowsOnlyForAFlagBeyondTheScreen)
{
    const engine::Size design = engine::Director::getInstance()->getOpenGLView()->getDesignResolutionSize();
    const engine::Rect safe = engine::Director::getInstance()->getOpenGLView()->getSafeAreaRect();
    struct Case {
        Vec2 screen;
        bool alert;
        float arrowRotation;
    };
    // A point exactly on the screen's edge counts as inside, and one point further is beyond it.
    // The arrow's rotation is 0 towards the right, -90 upwards and 180 towards the left.
    const Case cases[] = {
        {Vec2(design.width, 300), false, 0}, {Vec2(0, 300), false, 0},  {Vec2(500, design.height), false, 0},
        {Vec2(design.width + 1, 300), true, 0}, {Vec2(500, design.height + 30), true, -90},
        {Vec2(-20, 300), true, 180},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.screen.x << "," << c.screen.y);
        BQWaveFlag* flag = addFlag(mapPointAt(c.screen));
        // The match has to be exact, because the cases at the right edge differ by a single point
        // and a small error could move the flag across it.
        ASSERT_EQ(gui()->convertToWorldSpace(flag->getPosition()), c.screen) << "the point stands exactly there";
        flag->show(0.0f);
        // Gives the flag a frame to compare its place with the screen before its alert is looked
        // at.
        stepFrames(1);
        BQGameObject* alert = flag->getAlert();
        // The alert hangs in the GUI layer only while it is needed, so its parent tells whether it
        // is up.
        EXPECT_EQ(alert->getParent() == scene()->getGUILayer(), c.alert);
        if (c.alert) {
            // The alert is held inside the safe area: a flag at x = -20 has its alert on the
            // area's left border, at the flag's own height if that lies within the area.
            EXPECT_EQ(alert->getPosition(), BQUtils::clampInsideRect(c.screen, safe));
            EXPECT_EQ(alert->getLocalZOrder(), -1);
            // Compares directions rather than numbers. The remainder folds the difference into
            // -180 to 180, so a rotation of -180 passes where 180 is expected.
            const float rotation = std::remainder(flag->getAlertArrow()->getRotation() - c.arrowRotation, 360.0f);
            EXPECT_NEAR(rotation, 0.0f, 1e-3f) << flag->getAlertArrow()->getRotation();
        }
        // Inactive, the flag takes its alert away.
        flag->setActive(false);
        stepFrames(1);
        EXPECT_EQ(alert->getParent(), nullptr);
        // Each case adds a flag of its own, so this one has to go before the next.
        flag->removeFromParentAndCleanup(true);
    }
}

TEST_F(BQWaveFlagGLTest, ATapOnAnInactiveOrInvisibleFlagReachesTheLevelBelow)
{
    // The level below: a listener after every node, as the map's own.
    int reached = 0;
    auto* below = engine::EventListenerTouchAllAtOnce::create();
    // The counter is captured by reference, so the listener has to be removed before the test
    // returns, which its last line does.
    below->onTouchesEnded = [&reached](const std::vector<engine::Touch*>&, engine::Event*) { ++reached; };
    engine::Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(below, 1);

    BQWaveFlag* flag = addFlag(Vec2(300, 420));
    loadWaves({wave(90, {{0, {"grunt", 1}}}), wave(90, {{0, {"grunt", 1}}})});
    struct Case {
        bool visible;
        bool active;
        bool claimed;
    };
    // The tap is claimed only when the flag is both visible and active. That case comes last
    // because it leaves the flag selected, which the tap beside the flag below relies on.
    for (const Case& c : {Case{true, false, false}, Case{false, true, false}, Case{false, false, false},
                          Case{true, true, true}}) {
        SCOPED_TRACE(testing::Message() << "visible " << c.visible << " active " << c.active);
        flag->setVisible(c.visible);
        flag->setActive(c.active);
        const int before = reached;
        tap(flag->getPosition());
        EXPECT_EQ(reached - before, c.claimed ? 0 : 1);
        EXPECT_EQ(flag->isFlagSelected(), c.claimed);
    }
    // Beside the flag, a tap reaches the level and deselects the flag; its countdown goes on.
    const int before = reached;
    tap(flag->getPosition() + Vec2(80, 0));
    EXPECT_EQ(reached - before, 1);
    EXPECT_FALSE(flag->isFlagSelected());
    EXPECT_TRUE(flag->isActive());
    engine::Director::getInstance()->getEventDispatcher()->removeEventListener(below);
}

TEST_F(BQWaveFlagGLTest, SelectingOpensTheTooltipBesideTheFlagAndRunsItsPathsArrows)
{
    // Placed by its screen point, because the tooltip hangs in the GUI layer and its position is
    // checked against that point.
    BQWaveFlag* flag = addFlag(mapPointAt(Vec2(700, 500)));
    loadWaves({wave(90, {{0, {"grunt", 1}}}), wave(90, {{0, {"grunt", 1}}})});
    scene()->showWaveFlags(0.0f);
    ASSERT_TRUE(flag->isActive());
    // Showing the flags has created the arrows of the coming wave's path, but they wait for the
    // selection. Starts 0, 4 and so on up to 96 make 25 of them.
    const engine::Vector<BQCOPathArrow*> arrows = entities()->getVisiblePathController().getArrows(0);
    ASSERT_EQ(arrows.size(), 25u) << "every fourth of the 100 nodes";
    for (BQCOPathArrow* arrow : arrows) EXPECT_FALSE(arrow->isMoving());

    tap(flag->getPosition());
    BQUITooltip* tooltip = flag->getTooltip();
    ASSERT_NE(tooltip, nullptr);
    // Right of and above the middle: left and down.
    EXPECT_EQ(tooltip->getPosition(), Vec2(700 - 145, 500 - 82));
    EXPECT_FLOAT_EQ(tooltip->getScaleX(), 0.77f) << "its intro pop starts";
    stepFrames(20);
    EXPECT_FLOAT_EQ(tooltip->getScaleX(), 1.0f) << "and ends whole";
    for (BQCOPathArrow* arrow : arrows) EXPECT_TRUE(arrow->isMoving());

    // Tapping elsewhere deselects: the tooltip and the arrows go, the flag stays.
    tap(flag->getPosition() - Vec2(200, 200));
    EXPECT_FALSE(tooltip->isVisible());
    EXPECT_FALSE(flag->getGlow()->isVisible());
    stepFrames(10);
    for (BQCOPathArrow* arrow : arrows) EXPECT_FALSE(arrow->isMoving());
    EXPECT_TRUE(flag->isActive());
}

TEST_F(BQWaveFlagGLTest, ATwoPathLevelShowsAFlagOnlyWhereTheNextWaveWalks)
{
    addSecondPath();
    BQWaveFlag* first = addFlag(Vec2(300, 420));
    BQWaveFlag* second = addFlag(Vec2(300, 570));
    // The first wave walks only path 1, the second both paths and the third only path 0, so each
    // flag has a wave that it sits out.
    loadWaves({wave(90, {{1, {"grunt", 2}}}), wave(30, {{0, {"bat", 1}}, {1, {"grunt", 1}}}),
               wave(30, {{0, {"grunt", 4}}})});
    scene()->startLevel();
    stepFrames(40);
    EXPECT_FALSE(first->isActive());
    EXPECT_FALSE(first->isVisible());
    EXPECT_TRUE(second->isActive());
    EXPECT_EQ(second->getPathIndex(), 1);
    EXPECT_EQ(second->getEnemies(), (std::map<std::string, int>{{"grunt", 2}}));
    // Arrows are created for the paths of the announced wave, not for all paths of the level.
    EXPECT_FALSE(entities()->getVisiblePathController().hasArrows(0));
    EXPECT_TRUE(entities()->getVisiblePathController().hasArrows(1));

    tap(second->getPosition());
    tap(second->getPosition());
    ASSERT_EQ(currentWave(), 1);
    // The second wave walks both paths: both flags count it down, and it starts on its own.
    BQWaveManager* waves = entities()->getWaveManager();
    ASSERT_GE(stepUntil([waves] { return waves->isCountdownActive(); }, 20), 0);
    EXPECT_TRUE(first->isActive());
    EXPECT_TRUE(second->isActive());
    // The second wave's enemies are split by path: this flag gets the bat alone, and with it the
    // flying mark, while the grunt belongs to path 1.
    EXPECT_EQ(first->getEnemies(), (std::map<std::string, int>{{"bat", 1}}));
    EXPECT_TRUE(first->getFlyingMark()->isVisible());
    // An interval of 30 is 1 s or 60 stepped frames, so 80 leave some room. Nothing is tapped
    // here, so it is the countdown that launches the wave.
    ASSERT_GE(stepUntil([this] { return currentWave() == 2; }, 80), 0);
    // A single frame, because the third wave also has no flag delay: its countdown would soon make
    // the first flag active again.
    stepFrames(1);
    EXPECT_FALSE(first->isActive()) << "a launched wave disables the flags";
    EXPECT_FALSE(second->isActive());
}

// The level's flags come with its load; the first wave's tooltip texts are drawn into the fonts' atlases then, so
// the wave's arrival draws no letter, and the flag's own tooltip, made with the wave, uses those atlases.
TEST_F(BQWaveFlagGLTest, TheFirstWavesTooltipLettersAreDrawnWhileTheLevelLoads)
{
    // The waves go in before the flags, so that the first wave's enemies are known by the time the
    // flags arrive.
    loadWaves({wave(90, {{0, {"grunt", 3}}}), wave(90, {{0, {"bat", 1}}})});
    const ValueMap point{{"x", Value(300)}, {"y", Value(420)}};
    scene()->addWaveFlags({Value(ValueMap{{"position", Value(point)}, {"pointPosition", Value(point)}})});
    ASSERT_EQ(gui()->getWaveFlags().size(), 1u);
    BQWaveFlag* flag = gui()->getWaveFlags().at(0);
    EXPECT_EQ(flag->getTooltip(), nullptr) << "the flag's own tooltip comes with the wave";

    const std::string font = BQLocalization::getFontPath("Comic_Book.ttf");
    struct Case {
        float size;
        std::u32string text;
    };
    // Kept for the comparison at the end, where equal pointers show that the tooltip's labels use
    // the very atlases checked here.
    engine::FontAtlas* atlases[2] = {};
    int index = 0;
    // The sizes are those of the title and the main text in the tooltip settings. The letters are
    // those of "Next wave" and "Grunt x 3" without the spaces.
    for (const Case& c : {Case{16.0f, U"Nextwave"}, Case{14.0f, U"Gruntx3"}}) {
        engine::FontAtlas* atlas = engine::FontAtlasCache::getFontAtlasTTF(engine::TTFConfig(font, c.size));
        ASSERT_NE(atlas, nullptr);
        atlases[index++] = atlas;
        for (const char32_t letter : c.text) {
            engine::FontLetterDefinition definition;
            // Getting an atlas proves little, as the cache may make one on request. What counts is
            // that each letter is already in it.
            EXPECT_TRUE(atlas->getLetterDefinitionForChar(letter, definition))
                << "size " << c.size << ": " << static_cast<char>(letter);
        }
    }

    scene()->showWaveFlags(0.0f);
    ASSERT_NE(flag->getTooltip(), nullptr);
    EXPECT_EQ(flag->getTooltip()->getMainLabel()->getString(), "Grunt x 3\n");
    EXPECT_EQ(flag->getTooltip()->getTitleLabel()->getFontAtlas(), atlases[0]);
    EXPECT_EQ(flag->getTooltip()->getMainLabel()->getFontAtlas(), atlases[1]);
}

TEST_F(BQWaveFlagGLTest, APathWithoutAFlagIsSkippedAndReportedOnce)
{
    addSecondPath();
    BQWaveFlag* only = addFlag(Vec2(300, 420));
    // The first wave walks paths 0 and 1 but only path 0 has a flag. That flag must still come up,
    // whatever happens with the other path.
    loadWaves({wave(90, {{0, {"grunt", 1}}, {1, {"grunt", 1}}}), wave(90, {{1, {"grunt", 1}}})});
    bqtest::CaptureStdout capture;
    scene()->showWaveFlags(0.0f);
    // Shown a second time to give the message a chance to repeat.
    scene()->showWaveFlags(0.0f);
    const std::string log = capture.finish();
    EXPECT_TRUE(only->isActive());
    const std::string line = "path 1 has no wave flag (1 flags)";
    const std::size_t at = log.find(line);
    EXPECT_NE(at, std::string::npos) << log;
    // The search goes on from just past the first hit, so it finds only a second copy of the line.
    // A line that never came is caught by the check above.
    EXPECT_EQ(log.find(line, at + 1), std::string::npos) << log;
}

} // namespace
