// The end-of-level menus over level 1 of the committed sample content: title scale, music, gem counter,
// buttons and their taps, positions on each screen, the campaign stars, the heroic and iron kinds, the defeat
// title and its demon; and the animated menu button on its own.
#include "engine/foundation/Director.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/EventListenerTouch.h"
#include "engine/ui/Label.h"
#include "game/app/BQGameResources.h"
#include "game/app/BQGameSoundEngine.h"
#include "game/gameplay/BQExoSkeletonData.h"
#include "game/gameplay/BQExoSkeletonNode.h"
#include "game/gui/BQLayerGUI.h"
#include "game/gui/BQMenuButton.h"
#include "game/gui/BQMenuDefeat.h"
#include "game/gui/BQMenuEndGameVictory.h"
#include "game/map/BQLoadingLayer.h"
#include "game/progress/BQGameProgress.h"
#include "game/progress/BQGameSave.h"
#include "game/progress/BQPlatformBridge.h"
#include "tests/game/gui/GuiTestViews.h"
#include "tests/game/support/ScreenTouches.h"
#include "tests/game/support/SkillBench.h"
#include "tests/support/CaptureStdout.h"
#include "tests/tools/sample_content/ProvingGroundGLTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

using bqtest::tapScreenPoint;
using bqtest::touchScreen;
using bqtest::TouchPhase;
using engine::Vec2;

// One step of the level's clock. The tests allow a few multiples of it as tolerance, because an
// event can only be seen on a whole step.
constexpr float kFrame = BQGameplayScene::kFixedStep;

// Counts the gameplay scenes made: each sets the crash key "scene" to "level".
class SceneCounter : public BQPlatformBridge {
public:
    // Installs itself on construction and puts the earlier bridge back on destruction, so it
    // counts only what is made during its own scope. Create it after the test's own level has
    // started, or that scene is counted too.
    SceneCounter() : _previous(BQPlatformBridge::getInstance()) { BQPlatformBridge::setInstance(this); }
    ~SceneCounter() override { BQPlatformBridge::setInstance(_previous); }
    // Reports other than the "scene" key with the value "level" are dropped here, not passed on to
    // the previous bridge.
    void setCrashReportValue(const std::string& key, const std::string& value) override
    {
        if (key == "scene" && value == "level") ++levels;
    }
    int levels = 0;

private:
    BQPlatformBridge* _previous;
};

// A menu's timeline in frames of the level's fixed step.
int framesFor(float seconds)
{
    // Adding 0.5 before the cast rounds to the nearest step: a time worth 1.6 steps gives 2 and
    // one worth 1.4 gives 1. This holds for times of zero or more, since the cast cuts towards
    // zero.
    return static_cast<int>(seconds / BQGameplayScene::kFixedStep + 0.5f);
}

// The victory kinds the gameplay scene chooses from, with a title the test sets.
template <typename Kind>
class TitledMenu : public Kind {
public:
    // Builds in two phases. The title is stored before initEmpty runs, so it is already there if
    // the set-up asks for the banner text. A failed set-up deletes the menu and returns null;
    // otherwise it is autoreleased and the caller does not own it, so it has to be added to the
    // scene soon.
    static TitledMenu* create(const std::string& title)
    {
        auto* menu = new TitledMenu();
        menu->_title = title;
        if (!menu->initEmpty()) {
            delete menu;
            return nullptr;
        }
        menu->autorelease();
        return menu;
    }
    // An empty title falls back to the kind's own banner text.
    std::string getBannerText() override { return _title.empty() ? Kind::getBannerText() : _title; }

private:
    std::string _title;
};

// A campaign menu whose flag is a skeleton without star points.
class StarlessCampaign : public BQMenuEndGameCampaign {
public:
    static StarlessCampaign* create() { return createEmptyInstance<StarlessCampaign>(); }
    // The name is replaced after the base set-up has succeeded, so nothing the base assigns there
    // can overwrite it. With this skeleton each of the three star points is missing, which the
    // skipped-star test counts on.
    bool initEmpty() override
    {
        if (!BQMenuEndGameCampaign::initEmpty()) return false;
        _skeletonName = "victory_screen_heroic";
        return true;
    }
};

// Walks the tree depth first: a child comes before its own descendants, siblings keep their child
// order, and the starting node is left out. Tests that read the result by index, such as stars[0]
// for the first star, depend on that order. The dynamic_cast also lets classes derived from T
// through, so asking for a base class counts its subclasses as well.
template <typename T>
std::vector<T*> descendantsOfKind(engine::Node* node)
{
    std::vector<T*> found;
    for (engine::Node* child : node->getChildren()) {
        if (auto* kind = dynamic_cast<T*>(child)) found.push_back(kind);
        for (T* deeper : descendantsOfKind<T>(child)) found.push_back(deeper);
    }
    return found;
}

// Runs the menus against a clock of its own. A test calls startLevel, adds a menu with showMenu,
// then moves on with stepTo or stepUntil, which both keep _frames in line with the steps made. A
// bare step() advances the scene but not that clock, so times read from now() afterwards lag by
// those frames.
class EndMenuGLTest : public bqtest::ProvingGroundGLTest {
protected:
    // The level number is what the restart test expects from the fresh scene and the exit test
    // from the door's "level" parameter.
    EndMenuGLTest() : ProvingGroundGLTest(1) {}

    void SetUp() override
    {
        ProvingGroundGLTest::SetUp();
        // All three groups are loaded for every test because the menus are mixed freely: the
        // starless campaign menu, for one, is shown on a campaign level but uses the heroic
        // skeleton.
        for (const char* group : {"end_game_campaign", "end_game_campaign_heroic", "end_game_campaign_iron"}) {
            loadGameAssetsFromFile("gameScene.common.assets.plist", group);
        }
        sounds = bqtest::RecordingSoundEngine::install();
        // The gem icon's flash needs the game's shaders, which the start-up registers.
        BQGameResources::getInstance()->loadShaders();
    }

    // Level 1 in a new scene with the lives given, then the menu added as the scene adds it.
    template <typename Menu>
    Menu* showMenu(Menu* menu)
    {
        // A gtest ASSERT cannot be used in a function that returns a value, so a null menu is
        // recorded as a failure, not added, and handed back as null.
        EXPECT_NE(menu, nullptr);
        if (menu != nullptr) scene->addToGUI(menu, 0);
        return menu;
    }

    void startLevel(int lives = 20, int mode = 0)
    {
        // The mode is set before start() so that the scene is built with it already in place.
        BQGameProgress::getInstance()->setGameMode(mode);
        start();
        // updateLives takes a difference, not a total, and the sum counts from 20: asking for 5
        // lives passes 5 - 20 = -15, and asking for 20 changes nothing.
        if (lives != 20) scene->updateLives(lives - 20, 0.0f, false);
        // The level must not end on its own meanwhile.
        scene->setGameOver(true);
        // The clock and the sound list are cleared last, so times and counts begin with the menu
        // and leave out what the level's start played. A test can therefore call startLevel
        // several times and compare each round from zero.
        resetClock();
        sounds->played.clear();
    }

    void stepTo(float seconds)
    {
        // The target is an absolute time on the menu's clock, and only the difference from _frames
        // is stepped, so rounding does not add up over several calls. The time must not lie before
        // now(), or the difference turns negative.
        const int target = framesFor(seconds);
        step(target - _frames);
        _frames = target;
    }

    // Steps frame by frame until done holds (at most 10 s); the menu's time then, or -1.
    float stepUntil(const std::function<bool()>& done)
    {
        // The condition is tested before each step, so one that already holds costs no frame and
        // returns the current time. On a timeout the -1 makes a following EXPECT_NEAR on the time
        // fail; callers that ignore the result rely on their next check.
        for (int frame = 0; frame < framesFor(10.0f); ++frame) {
            if (done()) return now();
            step(1);
            ++_frames;
        }
        return -1.0f;
    }

    float now() const { return _frames * kFrame; }
    // The next menu's time starts at 0.
    void resetClock() { _frames = 0; }

    int played(const std::string& name) const
    {
        // Counts whole-name matches since the list was last cleared, so "victory" does not include
        // "victory_flag" or "victory_stars".
        return static_cast<int>(std::count(sounds->played.begin(), sounds->played.end(), name));
    }

    // The middle of a node on the screen.
    static Vec2 middleOf(engine::Node* node)
    {
        // Half the content size is a point in the node's own space; converting it takes in the
        // node's scale and its parents' transforms, so a tap there still hits when the menu is
        // moved or scaled down.
        const engine::Size& size = node->getContentSize();
        return node->convertToWorldSpace(Vec2(size.width, size.height) * 0.5f);
    }

    bqtest::RecordingSoundEngine* sounds = nullptr;

private:
    int _frames = 0;
};

// --- Title, music, counter ---

TEST_F(EndMenuGLTest, TitlesWiderThan290AndAllPortugueseTitlesShowAtFourFifths)
{
    struct Case {
        const char* title;
        int language;
        float scale;
    };
    // The cases separate the two causes of the smaller scale: "Won" shrinks by language alone, the
    // long title in language 0 by width alone. With both causes the scale is still 0.8, not 0.8 x
    // 0.8 = 0.64, and language 3 shows that a number other than 0 is not enough to shrink a title.
    const Case cases[] = {
        {"Won", 0, 1.0f},
        {"Won", 5, 0.8f},
        {"A victory far too long to fit", 0, 0.8f},
        {"A victory far too long to fit", 5, 0.8f},
        {"Won", 3, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.title) + " in language " + std::to_string(c.language));
        // Set before the level and the menu are made, so the title is built with this language in
        // effect.
        BQGameSave::getInstance()->setLanguage(c.language);
        startLevel();
        auto* menu = showMenu(TitledMenu<BQMenuEndGameIron>::create(c.title));
        const float shown = stepUntil([&] { return menu->getTitleLabel() != nullptr; });
        EXPECT_NEAR(shown, 0.95f, 3 * kFrame) << "the banner comes once the cover has faded";
        ASSERT_NE(menu->getTitleLabel(), nullptr);
        const float width = menu->getTitleLabel()->getContentSize().width;
        // Confirms that the font really puts each title on the intended side of 290: "Won" has 3
        // characters and must be narrower, the other has 29 and must be wider. Without this a
        // change of font could let a case pass for the wrong reason.
        EXPECT_EQ(width > 290.0f, std::string(c.title).size() > 10) << width;
        EXPECT_FALSE(menu->getTitleLabel()->isVisible()) << "the victory title pops in a little later";
        stepTo(shown + 0.5f);
        EXPECT_TRUE(menu->getTitleLabel()->isVisible());
        EXPECT_FLOAT_EQ(menu->getTitleLabel()->getScale(), c.scale) << "the pop-in ends on the title's scale";
    }
}

TEST_F(EndMenuGLTest, TheMusicDropsToAFifthAtOnceUnlessItIsMuted)
{
    startLevel();
    BQGameSoundEngine* engine = BQGameSoundEngine::getInstance();
    engine->setMusicVolume(0.6f);
    showMenu(BQMenuEndGameCampaign::create());
    // 0.6 / 5 = 0.12, read without a step in between, so a gradual fade would fail here.
    EXPECT_FLOAT_EQ(engine->getMusicVolume(), 0.12f);
    EXPECT_FALSE(scene->isGameRunning()) << "the level is paused";

    // The volume goes back to 0.6 before muting, so the second menu starts from the same value as
    // the first, and an unchanged 0.6 means that it left the volume alone.
    engine->setMusicVolume(0.6f);
    engine->toggleMusicMute();
    showMenu(BQMenuDefeat::create());
    EXPECT_FLOAT_EQ(engine->getMusicVolume(), 0.6f);
}

TEST_F(EndMenuGLTest, TheCounterEndsExactlyOnTheLevelsGemsWhateverTheWalletHolds)
{
    // The level without gems is the edge case: its counter must still appear, run for the full
    // time, play the closing sound and rest on "0".
    for (const int gems : {37, 0}) {
        SCOPED_TRACE(gems);
        startLevel();
        // The wallet gets gems that are not the level's, so a counter that read the wallet's total
        // would not end on 37 or 0.
        BQGameProgress::getInstance()->addGems(500);
        scene->addLevelGems(gems);
        auto* menu = showMenu(BQMenuEndGameHeroic::create());
        const float start = stepUntil([&] { return menu->getGemCounter() != nullptr; });
        EXPECT_NEAR(start, 1.71f, 4 * kFrame);
        EXPECT_FALSE(menu->getGemCounter()->isVisible());
        const float shown = stepUntil([&] { return menu->getGemCounter()->isVisible(); });
        EXPECT_NEAR(shown - start, 0.433f, 2 * kFrame);
        EXPECT_EQ(played("gems_loop"), 1);
        // Half of the 0.75 s count. With 37 gems the bounds are 37 * 4 / 10 = 14 and 37 * 6 / 10 =
        // 22 in whole numbers, around the expected 18 or so; with 0 gems both bounds are 0.
        stepTo(shown + 0.375f);
        const int halfway = std::stoi(menu->getGemCounter()->getString());
        EXPECT_GE(halfway, gems * 4 / 10);
        EXPECT_LE(halfway, gems * 6 / 10);
        const float done = stepUntil([&] { return played("gems_loop_end") > 0; });
        EXPECT_NEAR(done - shown, 0.75f, 2 * kFrame) << "the count takes its whole 0.75 s";
        EXPECT_EQ(menu->getGemCounter()->getString(), std::to_string(gems));
        EXPECT_FLOAT_EQ(menu->getGemIcon()->getScale(), 1.0f) << "the pulse stops";
        // Runs on past the end to show that the number no longer changes. These steps bypass the
        // menu's clock, which does no harm because the next round resets it.
        step(30);
        EXPECT_EQ(menu->getGemCounter()->getString(), std::to_string(gems));
    }
}

// --- Buttons ---

TEST_F(EndMenuGLTest, TheButtonsExist1283MsAfterTheCounterStartsAndOneTapOnRestartLeaves)
{
    startLevel();
    auto* menu = showMenu(BQMenuEndGameCampaign::create());
    engine::Director* director = engine::Director::getInstance();
    const float start = stepUntil([&] { return menu->getGemCounter() != nullptr; });
    // Taps where the buttons will be and in the middle: nothing can leave yet.
    stepTo(start + 1.2f);
    for (const Vec2& point : {Vec2(402, 189), Vec2(622, 189), Vec2(512, 384)}) tapScreenPoint(point);
    EXPECT_FALSE(director->hasPendingScene()) << "nothing leaves before the buttons";
    const float buttons = stepUntil([&] { return menu->getRestartButton() != nullptr; });
    EXPECT_NEAR(buttons - start, 1.283f, 3 * kFrame);
    ASSERT_NE(menu->getExitButton(), nullptr);
    EXPECT_TRUE(menu->getRestartButton()->isVisible()) << "the victory shows them at once";
    EXPECT_EQ(menu->getRestartButton()->getPointName(), "ButtonRestart");
    EXPECT_EQ(menu->getExitButton()->getPointName(), "ButtonExit");
    EXPECT_EQ(menu->getRestartButton()->getOverlay(), nullptr);
    stepTo(buttons + 0.5f);

    // Made only now, so the level under the menu is not counted and the one scene expected below
    // is the one the restart tap makes.
    SceneCounter counter;
    tapScreenPoint(middleOf(menu->getRestartButton()));
    ASSERT_TRUE(director->hasPendingScene());
    EXPECT_EQ(counter.levels, 1);
    // A second tap, on restart or exit, in the same frame or the next.
    tapScreenPoint(middleOf(menu->getRestartButton()));
    tapScreenPoint(middleOf(menu->getExitButton()));
    EXPECT_TRUE(descendantsOfKind<BQLoadingLayer>(scene).empty()) << "no door after a restart";
    EXPECT_FALSE(menu->getRestartButton()->isEnabled());
    EXPECT_FALSE(menu->getExitButton()->isEnabled());
    // The menu and its buttons belong to this scene, which the director lets go when it swaps in
    // the new one. The extra reference keeps them alive for the tap after the swap and is given
    // back at the end of the test.
    BQGameplayScene* old = scene;
    old->retain();
    bqtest::runFrames(1, kFrame);
    tapScreenPoint(middleOf(menu->getRestartButton()));
    EXPECT_EQ(counter.levels, 1) << "a double tap on restart makes one scene";
    auto* fresh = dynamic_cast<BQGameplayScene*>(director->getRunningScene());
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh, old);
    EXPECT_EQ(fresh->getLevel(), 1);
    EXPECT_FALSE(fresh->isGameOver());
    old->release();
}

TEST_F(EndMenuGLTest, ExitStopsTheMusicAndClosesTheDoorTowardsTheMap)
{
    startLevel(20, 2);
    auto* menu = showMenu(BQMenuDefeat::create());
    const float made = stepUntil([&] { return menu->getExitButton() != nullptr; });
    EXPECT_NEAR(made, 2.893f, 5 * kFrame);
    EXPECT_FALSE(menu->getExitButton()->isVisible());
    const float shown = stepUntil([&] { return menu->getExitButton()->isVisible(); });
    EXPECT_NEAR(shown - made, 0.1f, 2 * kFrame) << "the defeat shows its buttons 0.1 s later";
    EXPECT_TRUE(menu->getRestartButton()->isVisible());
    stepTo(shown + 0.3f);
    // The point is worked out once, so both exit taps land on the same spot whatever the first one
    // does to the button. No step runs between the three taps, so they all fall within one frame.
    const Vec2 exit = middleOf(menu->getExitButton());
    tapScreenPoint(exit);
    tapScreenPoint(exit);
    tapScreenPoint(middleOf(menu->getRestartButton()));
    EXPECT_GE(sounds->musicStops, 1);
    const std::vector<BQLoadingLayer*> doors = descendantsOfKind<BQLoadingLayer>(scene);
    ASSERT_EQ(doors.size(), 1u) << "one door for three taps";
    EXPECT_EQ(doors[0]->getParent(), scene);
    EXPECT_EQ(doors[0]->getLocalZOrder(), 10);
    EXPECT_EQ(doors[0]->getOrigin(), 3);
    EXPECT_EQ(doors[0]->getTarget(), 2);
    EXPECT_EQ(doors[0]->getParams().at("level").asInt(), 1);
    EXPECT_FALSE(engine::Director::getInstance()->hasPendingScene()) << "the door replaces the scene once shut";
}

// --- Positions ---

TEST_F(EndMenuGLTest, EachKindSitsAtItsPlaceOnEveryScreen)
{
    struct Case {
        const char* device;
        engine::Size frame;
        engine::Size design;
        engine::Rect safeArea;
        float campaign, heroic, iron, defeat;
    };
    // The iPhone's 2436 x 1125 screen is wider than 16:9: s = 1.7777778 / (2436 / 1125).
    const float s = 1.7777778f / (2436.0f / 1125.0f);
    // Half the 473 high design is 236.5, and s is about 0.821. For the victory kinds only the
    // offset is scaled: the first campaign position is 236.5 + 50 * 0.821, about 277.6. The defeat
    // scales the whole sum, 0.821 * 286.5, about 235.2. A safe area that starts above 0 raises the
    // campaign by a further 10, the heroic by 5 and the defeat by 50 before scaling, and leaves
    // the iron kind in the middle. On the iPad the scale is 1, so the campaign is at 384 + 40 =
    // 424.
    const Case cases[] = {
        {"iPhone10,3", {2436, 1125}, {1024, 473}, {55.5f, 26.5f, 913, 446.5f}, 236.5f + 50 * s, 236.5f + 5 * s,
         236.5f, s * (236.5f + 50)},
        {"iPhone10,3", {2436, 1125}, {1024, 473}, {0, 0, 1024, 473}, 236.5f + 40 * s, 236.5f, 236.5f, s * 236.5f},
        {"iPad7,3", {2048, 1536}, {1024, 768}, {0, 0, 1024, 768}, 424.0f, 384.0f, 384.0f, 384.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.device) + " safe area from " + std::to_string(c.safeArea.origin.y));
        bqtest::ScopedDevice device(c.device, 300);
        bqtest::useView(new bqtest::DeviceView(c.frame, c.design, c.safeArea));
        // The ASSERT returns from this lambda only, so a kind that could not be made does not stop
        // the checks of the others.
        const auto check = [&](BQMenuEndGame* menu, float y, float scale) {
            ASSERT_NE(menu, nullptr);
            EXPECT_FLOAT_EQ(menu->getPositionX(), 512.0f);
            EXPECT_NEAR(menu->getPositionY(), y, 1e-3f);
            EXPECT_FLOAT_EQ(menu->getScale(), scale);
        };
        // 2436 / 1125 is about 2.17 and takes s; 2048 / 1536 is about 1.33 and keeps full size.
        const float scale = c.frame.width / c.frame.height > 1.78f ? s : 1.0f;
        check(BQMenuEndGameCampaign::create(), c.campaign, scale);
        check(BQMenuEndGameHeroic::create(), c.heroic, scale);
        check(BQMenuEndGameIron::create(), c.iron, scale);
        check(BQMenuDefeat::create(), c.defeat, scale);
    }
}

// --- Victory kinds ---

TEST_F(EndMenuGLTest, CampaignStarsFollowTheLivesLeftAndTheThirdHasItsOwnSound)
{
    struct Case {
        int lives;
        int stars;
    };
    // 5 and 6 lives stand on either side of the second star's limit, 17 and 18 on either side of
    // the third's; 20 is a level without losses.
    for (const Case& c : {Case{5, 1}, Case{6, 2}, Case{17, 2}, Case{18, 3}, Case{20, 3}}) {
        SCOPED_TRACE(c.lives);
        startLevel(c.lives);
        sounds->played.clear();
        auto* menu = showMenu(BQMenuEndGameCampaign::create());
        const float buttons = stepUntil([&] { return menu->getRestartButton() != nullptr; });
        ASSERT_NE(menu->getFlag(), nullptr);
        EXPECT_TRUE(menu->getFlag()->isVisible()) << "the flag unrolled when the count was done";
        EXPECT_EQ(played("victory_flag"), 1);
        EXPECT_TRUE(descendantsOfKind<BQMenuVictoryStar>(menu).empty()) << "the buttons come before the stars";
        const float first = stepUntil([&] { return !descendantsOfKind<BQMenuVictoryStar>(menu).empty(); });
        EXPECT_NEAR(first - buttons, 0.7f, 3 * kFrame) << "star 1 at 3.693 s, the buttons at 2.993 s";
        stepTo(first + 1.5f);
        // Searches below the flag, not the whole menu, so stars attached anywhere else would be
        // missed and fail the count. The 1.5 s wait gives the later stars time to appear.
        const std::vector<BQMenuVictoryStar*> stars = descendantsOfKind<BQMenuVictoryStar>(menu->getFlag());
        ASSERT_EQ(static_cast<int>(stars.size()), c.stars);
        for (int i = 0; i < c.stars; ++i) EXPECT_EQ(stars[i]->getPointName(), "star" + std::to_string(i + 1));
        // The first two stars share a sound. Three stars give min(3, 2) = 2 of it and one of the
        // third's own; a single star gives 1 and 0.
        EXPECT_EQ(played("victory_stars"), std::min(c.stars, 2));
        EXPECT_EQ(played("victory_stars_3"), c.stars == 3 ? 1 : 0);
        EXPECT_EQ(played("victory"), 1);
    }
}

TEST_F(EndMenuGLTest, StarsLandOnTheirFlagPointsAndLeaveParticlesInTheGUILayer)
{
    startLevel();
    auto* menu = showMenu(BQMenuEndGameCampaign::create());
    stepUntil([&] { return !descendantsOfKind<BQMenuVictoryStar>(menu).empty(); });
    // Enough frames for the first star to give off its particles, but few enough that the second
    // has not come, which the size check below confirms.
    step(3);
    const std::vector<BQMenuVictoryStar*> stars = descendantsOfKind<BQMenuVictoryStar>(menu);
    ASSERT_EQ(stars.size(), 1u);
    // The star's particles are the GUI layer's own child, where the star is on the screen.
    engine::Node* particles = nullptr;
    // Nothing names the particles, so they are told apart by their z order of 1 and their "run"
    // animation; showMenu adds the menu itself at 0. If several children match, the last one is
    // taken.
    for (engine::Node* child : scene->getGUILayer()->getChildren()) {
        auto* object = dynamic_cast<BQGameObject*>(child);
        if (object != nullptr && object->getLocalZOrder() == 1 && object->hasAnimation("run")) particles = object;
    }
    ASSERT_NE(particles, nullptr);
    // They take themselves out of the layer later, which could free them; the reference keeps the
    // pointer valid for the getParent check.
    particles->retain();
    const Vec2 star = stars[0]->getParent()->convertToWorldSpace(stars[0]->getPosition());
    EXPECT_NEAR(particles->getPositionX(), star.x, 1.0f);
    EXPECT_NEAR(particles->getPositionY(), star.y, 1.0f);
    // Star 1 lands where its glow shines.
    EXPECT_NEAR(star.x, menu->convertToWorldSpace(Vec2(-62, -148)).x, 2.0f);
    EXPECT_NEAR(star.y, menu->convertToWorldSpace(Vec2(-62, -148)).y, 2.0f);
    step(framesFor(1.5f));
    EXPECT_EQ(particles->getParent(), nullptr) << "the particles remove themselves";
    particles->release();
}

TEST_F(EndMenuGLTest, AStarTheFlagHasNoPointForIsSkippedAndTheRestGoesOn)
{
    startLevel();
    auto* menu = showMenu(StarlessCampaign::create());
    bqtest::CaptureStdout capture;
    // The first star is due at 3.693 s, so 5 s covers the star sequence while the output is
    // captured.
    stepTo(5.0f);
    const std::string logged = capture.finish();
    EXPECT_TRUE(descendantsOfKind<BQMenuVictoryStar>(menu).empty());
    size_t errors = 0;
    // Searching again from at + 1 finds the next message without matching the same one twice. With
    // 20 lives three stars are earned, so one message is expected for each.
    for (size_t at = logged.find("ERROR: BQMenuEndGameCampaign"); at != std::string::npos;
         at = logged.find("ERROR: BQMenuEndGameCampaign", at + 1)) {
        ++errors;
    }
    EXPECT_EQ(errors, 3u) << logged;
    EXPECT_EQ(played("victory_stars") + played("victory_stars_3"), 0);
    EXPECT_NE(menu->getRestartButton(), nullptr);
}

TEST_F(EndMenuGLTest, HeroicAndIronShowNoFlagButTheirFistAndRibbons)
{
    for (const int mode : {1, 2}) {
        SCOPED_TRACE(mode);
        startLevel(20, mode);
        sounds->played.clear();
        // The two showMenu calls return unrelated pointer types, so both are cast to the common
        // base for the conditional expression to compile.
        BQMenuEndGame* menu = mode == 1 ? static_cast<BQMenuEndGame*>(showMenu(BQMenuEndGameHeroic::create()))
                                        : static_cast<BQMenuEndGame*>(showMenu(BQMenuEndGameIron::create()));
        bqtest::CaptureStdout capture;
        stepTo(5.0f);
        const std::string logged = capture.finish();
        EXPECT_EQ(logged.find("ERROR"), std::string::npos) << logged;
        EXPECT_EQ(menu->getSkeletonName(), mode == 1 ? "victory_screen_heroic" : "victory_screen_iron");
        EXPECT_TRUE(descendantsOfKind<BQMenuVictoryStar>(menu).empty());
        EXPECT_EQ(played("victory_flag"), 0);
        EXPECT_EQ(played("victory"), 1);
        EXPECT_NE(menu->getRestartButton(), nullptr);
        // Banner, lead, ribbon, two minions and the gems banner's object, chains and buttons.
        EXPECT_GE(descendantsOfKind<BQGameObject>(menu).size(), 7u);
    }
}

// --- Defeat ---

TEST_F(EndMenuGLTest, TheDefeatTitleShowsAt140AndReachesFullOpacityIn016s)
{
    startLevel();
    auto* defeat = showMenu(BQMenuDefeat::create());
    const float made = stepUntil([&] { return defeat->getTitleLabel() != nullptr; });
    EXPECT_FALSE(defeat->getTitleLabel()->isVisible());
    const float shown = stepUntil([&] { return defeat->getTitleLabel()->isVisible(); });
    EXPECT_NEAR(shown - made, 0.133f, 2 * kFrame);
    // The fade covers 255 - 140 = 115 steps of opacity in 0.16 s. The label may already have faded
    // for about one frame when it is first seen visible, so the upper bound allows 1.1 frames of
    // that rate above 140.
    EXPECT_GE(defeat->getTitleLabel()->getOpacity(), 140);
    EXPECT_LE(defeat->getTitleLabel()->getOpacity(), 140 + 115 * 1.1f * kFrame / 0.16f);
    // Half of the fade: 140 + 115 / 2 is about 197, well inside the bounds of 170 and 230 even if
    // it is a frame off.
    stepTo(shown + 0.08f);
    EXPECT_GT(defeat->getTitleLabel()->getOpacity(), 170);
    EXPECT_LT(defeat->getTitleLabel()->getOpacity(), 230);
    stepTo(shown + 0.16f + kFrame);
    EXPECT_EQ(defeat->getTitleLabel()->getOpacity(), 255);
    EXPECT_EQ(played("defeat"), 1);

    startLevel();
    auto* victory = showMenu(BQMenuEndGameCampaign::create());
    stepUntil([&] { return victory->getTitleLabel() != nullptr && victory->getTitleLabel()->isVisible(); });
    EXPECT_EQ(victory->getTitleLabel()->getOpacity(), 255) << "the victory title shows at full opacity";
}

TEST_F(EndMenuGLTest, TheDemonTremblesThreeToFiveWholeSecondsBetweenBlinks)
{
    startLevel();
    auto* menu = showMenu(BQMenuDefeat::create());
    stepUntil([&] { return menu->getDemon() != nullptr; });
    BQGameObject* demon = menu->getDemon();
    ASSERT_NE(demon->getExoSkeletonNode(), nullptr);
    BQExoSkeletonData* pose = demon->getExoSkeletonNode()->getData();
    // The blink is recognised by the closed-eyes part: its index in the skeleton's list of parts
    // is looked up once by name, and a frame counts as blinking when the current pose uses that
    // index. The ASSERT below stops the test if the part is missing, as no blink could then be
    // seen.
    int eyesClosed = -1;
    for (size_t i = 0; i < pose->getParts().size(); ++i) {
        if (pose->getParts()[i].name == "defeat_demon_eyes_closed.png") eyesClosed = static_cast<int>(i);
    }
    ASSERT_GE(eyesClosed, 0);
    const auto blinking = [&] {
        const std::vector<int>& parts = pose->getPartIndices();
        return std::find(parts.begin(), parts.end(), eyesClosed) != parts.end();
    };
    // A tremble runs from the end of one blink to the start of the next.
    std::vector<float> trembles;
    // Negative until a first blink has ended, so the stretch before the first blink, whose start
    // is not known, is not measured.
    float blinkEnded = -1.0f;
    bool was = false;
    for (int frame = 0; frame < framesFor(40.0f); ++frame) {
        step(1);
        const bool is = blinking();
        // Counts from the frame where the eyes opened to the one where they close again: opened at
        // frame 100 and closed at 190 gives 90 steps, times kFrame in seconds.
        if (is && !was && blinkEnded >= 0.0f) trembles.push_back((frame - blinkEnded) * kFrame);
        if (!is && was) blinkEnded = static_cast<float>(frame);
        was = is;
    }
    // Even with the longest tremble of 5 s, six take 30 s, which leaves 10 s of the run for the
    // blinks and the unmeasured start.
    ASSERT_GE(trembles.size(), 6u);
    for (float seconds : trembles) {
        SCOPED_TRACE(seconds);
        EXPECT_GE(seconds, 3.0f - 2 * kFrame) << "never a blink before 3 s";
        EXPECT_LE(seconds, 5.0f + 2 * kFrame) << "never a tremble past 5 s";
        EXPECT_NEAR(seconds, std::round(seconds), 2 * kFrame) << "a whole number of seconds";
    }
}

// --- The button on its own ---

class EndMenuButtonGLTest : public EndMenuGLTest {
protected:
    // Only the level is started, without an end menu, so the button under test is the one that
    // makeButton adds.
    void SetUp() override
    {
        EndMenuGLTest::SetUp();
        startLevel();
    }

    BQMenuButton* makeButton(const std::string& overlay, const std::function<void()>& callback)
    {
        BQMenuButton* button = BQMenuButton::create("defeat_screen_buttons_0002.png", overlay, nullptr, "ButtonRestart",
                                                    callback);
        if (button == nullptr) return nullptr;
        button->setPosition(kAt);
        scene->addToGUI(button, 5);
        return button;
    }

    // Serves both as the button's position in the GUI and as the touch point on the screen, so the
    // tests rely on the two coordinate systems matching.
    const Vec2 kAt{300, 300};
};

TEST_F(EndMenuButtonGLTest, PressDragOutDragInAndReleaseRunsTheCallbackOnceBeforeTheBounce)
{
    int calls = 0;
    float scaleAtCall = 0.0f;
    BQMenuButton* button = nullptr;
    // The callback reads the button it belongs to, so the variable is declared first and captured
    // by reference; it is filled in by the time a touch can run the callback.
    button = makeButton("", [&] {
        ++calls;
        scaleAtCall = button->getScale();
    });
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->getOverlay(), nullptr);
    EXPECT_TRUE(button->getChildren().empty()) << "no overlay child without an overlay frame";

    touchScreen(TouchPhase::Down, kAt);
    step(5);
    EXPECT_FLOAT_EQ(button->getScale(), 0.95f);
    // 200 to the side is outside the button and must undo the press; the next move, 10 off the
    // middle, is inside again and must restore it without a new touch.
    touchScreen(TouchPhase::Move, kAt + Vec2(200, 0));
    step(5);
    EXPECT_FLOAT_EQ(button->getScale(), 1.0f);
    touchScreen(TouchPhase::Move, kAt + Vec2(10, 10));
    step(5);
    EXPECT_FLOAT_EQ(button->getScale(), 0.95f);
    touchScreen(TouchPhase::Up, kAt + Vec2(10, 10));
    // No step lies between the release and this check, so the callback runs within the touch event
    // itself, not in a later frame.
    EXPECT_EQ(calls, 1);
    EXPECT_FLOAT_EQ(scaleAtCall, 0.95f) << "the callback comes before the bounce";
    // The bounce is sampled after 3, 5 and 9 frames: near its peak of 1.05, on the way down, and
    // settled at 1.
    step(3);
    EXPECT_NEAR(button->getScale(), 1.05f, 0.01f);
    step(2);
    EXPECT_LT(button->getScale(), 1.04f);
    step(4);
    EXPECT_FLOAT_EQ(button->getScale(), 1.0f);
    EXPECT_EQ(calls, 1);
}

TEST_F(EndMenuButtonGLTest, ReleaseOutsideRunsNothingAndTouchesOutsideStayFree)
{
    int calls = 0;
    BQMenuButton* button = makeButton("", [&] { ++calls; });
    ASSERT_NE(button, nullptr);
    // A listener under the button hears every touch the button does not swallow.
    int heard = 0;
    auto* under = engine::EventListenerTouchOneByOne::create();
    // Returning false declines the touch, so this listener only counts touch beginnings and hears
    // nothing of the moves and releases.
    under->onTouchBegan = [&](engine::Touch*, engine::Event*) {
        ++heard;
        return false;
    };
    engine::Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(under, 10);

    touchScreen(TouchPhase::Down, kAt);
    EXPECT_EQ(heard, 1) << "taken, not swallowed";
    touchScreen(TouchPhase::Move, kAt + Vec2(200, 0));
    touchScreen(TouchPhase::Up, kAt + Vec2(200, 0));
    step(10);
    EXPECT_EQ(calls, 0);
    EXPECT_FLOAT_EQ(button->getScale(), 1.0f);

    touchScreen(TouchPhase::Down, kAt + Vec2(200, 0));
    EXPECT_EQ(heard, 2);
    touchScreen(TouchPhase::Move, kAt);
    touchScreen(TouchPhase::Up, kAt);
    EXPECT_EQ(calls, 0) << "a touch that began outside is not the button's";
    // The listener holds a reference to the local counter, so it must leave the shared dispatcher
    // before the test returns.
    engine::Director::getInstance()->getEventDispatcher()->removeEventListener(under);
}

TEST_F(EndMenuButtonGLTest, AnOverlayShowsOnlyWhileTheButtonIsHeldInside)
{
    // A null callback becomes an empty std::function, which throws when called, so the release at
    // the end also shows that the button checks before calling.
    BQMenuButton* button = makeButton("defeat_screen_buttons_0004.png", nullptr);
    ASSERT_NE(button, nullptr);
    ASSERT_NE(button->getOverlay(), nullptr);
    EXPECT_EQ(button->getOverlay()->getParent(), button);
    EXPECT_FALSE(button->getOverlay()->isVisible());
    touchScreen(TouchPhase::Down, kAt);
    EXPECT_TRUE(button->getOverlay()->isVisible());
    touchScreen(TouchPhase::Move, kAt + Vec2(200, 0));
    EXPECT_FALSE(button->getOverlay()->isVisible());
    touchScreen(TouchPhase::Move, kAt);
    EXPECT_TRUE(button->getOverlay()->isVisible());
    touchScreen(TouchPhase::Up, kAt);
    EXPECT_FALSE(button->getOverlay()->isVisible()) << "an empty callback is not called";
}

} // namespace
