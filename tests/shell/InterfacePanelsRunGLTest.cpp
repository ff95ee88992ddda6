// Level 1 of the sample content in the level runner, in the test's own process: the hero's portrait slides in
// at the bottom left, a tapped enemy fills the info panel, and the brutes' chief of wave 3 brings its bar
// down from the top, whose fill a strike shortens by the health it takes; each read back from screenshots.
#include "shell/LevelRunner.h"

#include "engine/foundation/FileUtils.h"
#include "engine/platform/linux/FileUtilsLinux.h"
#include "engine/scene/ProgressTimer.h"
#include "engine/ui/Label.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gui/BQGameInfo.h"
#include "game/gui/BQHealthBarBoss.h"
#include "game/gui/BQHeroPortrait.h"
#include "game/gui/BQLayerGUI.h"
#include "tests/game/support/ScreenTouches.h"
#include "tests/shell/Pictures.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

namespace {

using engine::Vec2;

const std::string kSheet = std::string(BQ_SOURCE_ASSETS) + "BQ7/Sprites/SD/Gameplay/Gui/hud_panels";

// The colour in the middle of one of the interface frames, as the sample content draws it.
uint32_t frameColour(const std::string& frame)
{
    return bqtest::sheetFrameMiddle(kSheet + ".plist", kSheet + ".png", frame);
}

// A point of the picture at a screen point (design points, y up; the runner's frame is the design size).
uint32_t pixelAtScreen(const bqtest::Picture& picture, const Vec2& point)
{
    return bqtest::pixelAt(picture, static_cast<int>(point.x), picture.height - 1 - static_cast<int>(point.y));
}

// Pixels of the colour on the picture's row through the screen point, from the point rightwards, until
// another colour.
int runOfColour(const bqtest::Picture& picture, const Vec2& from, uint32_t colour)
{
    const int row = picture.height - 1 - static_cast<int>(from.y);
    int x = static_cast<int>(from.x + 0.5f);
    int count = 0;
    while (x < picture.width && bqtest::pixelAt(picture, x, row) == colour) {
        ++count;
        ++x;
    }
    return count;
}

// The level's living enemies, other than bosses, die: waves 1 and 2 and the chief's escort cost no lives.
void clearTheRoad(BQGameplayScene* scene)
{
    for (BQUnit* unit : scene->getUnits(0)) {
        if (!unit->isBoss() && !unit->isDead()) unit->kill(false, false, nullptr);
    }
}

BQUnit* findBoss(BQGameplayScene* scene)
{
    for (BQUnit* unit : scene->getUnits(0)) {
        if (unit->getBossLifeBar() != nullptr) return unit;
    }
    return nullptr;
}

class InterfacePanelsRunGLTest : public ::testing::Test {
protected:
    void SetUp() override { engine::FileUtilsLinux::setResourceRoot(BQ_SOURCE_ASSETS); }

    // Level 1, seed 11, the ready-made tower sold at once (nothing but the script strikes) and the first wave
    // called from its flag; the script's other lines after that.
    int run(const std::string& scriptLines, int maxFrames, const std::function<void(int, BQGameplayScene*)>& hook)
    {
        LevelRunner::Options options;
        options.seed = 11;
        options.scriptPath = _dir.write("script.txt", "1 tower 3 sell_tower holder\n60 call_wave\n" + scriptLines);
        options.reportPath = _dir.file("report.plist");
        options.maxFrames = maxFrames;
        LevelRunner runner(options);
        runner.setFrameHook(hook);
        const int status = runner.run();
        _report = engine::FileUtils::getInstance()->getValueMapFromFile(options.reportPath);
        return status;
    }

    int errors() const
    {
        const auto found = _report.find("errors");
        return found == _report.end() ? -1 : found->second.asInt();
    }

    bqtest::Picture screenshot(const std::string& name) const
    {
        bqtest::Picture picture;
        EXPECT_TRUE(bqtest::readPng(_dir.file(name), picture)) << name;
        return picture;
    }

    bqtest::TempDir _dir;
    engine::ValueMap _report;
};

TEST_F(InterfacePanelsRunGLTest, ThePortraitSlidesInAndATappedEnemyFillsTheInfoPanel)
{
    constexpr int kTap = 330;
    constexpr int kShot = 400;
    BQUnit* tapped = nullptr;
    BQGameObject* selectedAfterTap = nullptr;
    bool panelShown = false;
    std::string name;
    std::string health;
    std::string expectedHealth;
    Vec2 portraitBar;
    Vec2 panelBar;
    const auto hook = [&](int frame, BQGameplayScene* scene) {
        BQLayerGUI* gui = scene->getGUILayer();
        if (frame == kTap) {
            // An enemy well inside the screen, clear of the interface along its edges.
            for (BQUnit* unit : scene->getUnits(0)) {
                const Vec2 point = unit->convertToWorldSpace(BQUtils::getOffsetFromAnchor(unit, Vec2(0, 8)));
                if (unit->isDead() || point.x < 150 || point.x > 870 || point.y < 150 || point.y > 640) continue;
                tapped = unit;
                bqtest::tapScreenPoint(point);
                break;
            }
        }
        if (frame == kTap + 1) selectedAfterTap = gui->getSelectedObject();
        if (frame != kShot || tapped == nullptr) return;
        BQGameInfo* panel = gui->getInfoPanel();
        panelShown = panel->isVisible() && panel->getPosition() == panel->getShownPosition();
        name = panel->getNameLabel()->getString();
        health = panel->getHealthLabel()->getString();
        expectedHealth = std::to_string(tapped->getHealth()) + "/" + std::to_string(tapped->getMaxHealth());
        // The middle of the filled part of the panel's bar, and of the portrait's health bar.
        const float filled = panel->getHealthBar()->getPercentage() / 100.0f;
        panelBar = panel->getHealthBar()->convertToWorldSpace(Vec2(126.0f * filled / 2.0f, 5.0f));
        BQHeroPortrait* portrait = gui->getHeroPortrait();
        ASSERT_NE(portrait, nullptr) << "level 1's hero has a portrait";
        EXPECT_EQ(portrait->getPosition(), portrait->getShownPosition()) << "slid in";
        EXPECT_LT(portrait->getShownPosition().x, 100.0f);
        EXPECT_LT(portrait->getShownPosition().y, 100.0f);
        portraitBar = portrait->getHealthBar()->convertToWorldSpace(Vec2(25.0f, 2.5f));
    };
    ASSERT_EQ(run(std::to_string(kShot) + " screenshot " + _dir.file("shot.png") + "\n" + std::to_string(kShot + 2) +
                      " end\n",
                  600, hook),
              0);
    ASSERT_NE(tapped, nullptr) << "no enemy on the screen to tap";
    EXPECT_EQ(selectedAfterTap, tapped);
    EXPECT_TRUE(panelShown);
    EXPECT_EQ(name, "Grunt");
    EXPECT_EQ(health, expectedHealth);
    EXPECT_EQ(errors(), 0);

    const bqtest::Picture picture = screenshot("shot.png");
    ASSERT_EQ(picture.width, 1024);
    EXPECT_EQ(pixelAtScreen(picture, portraitBar), frameColour("hero_frame_bar_0001.png")) << "the portrait's bar";
    EXPECT_EQ(pixelAtScreen(picture, panelBar), frameColour("gui_bottom_info_health_bar.png")) << "the panel's bar";
}

// A first run finds where the chief walks 1.5 s after it comes; the second strikes it there and compares the
// bar's fill in screenshots before and after with the health it lost. Both runs play the same frames.
TEST_F(InterfacePanelsRunGLTest, TheChiefOfWaveThreeBringsItsBarDownAndAStrikeShortensItsFill)
{
    // The first run plays on past the sighting: a process that forks after the audio workers started could
    // not end its own audio cache.
    int arrived = -1;
    int strike = -1;
    float x = 0.0f;
    float y = 0.0f;
    run("", 9000, [&](int frame, BQGameplayScene* scene) {
        clearTheRoad(scene);
        BQUnit* boss = findBoss(scene);
        if (boss == nullptr || strike >= 0) return;
        if (arrived < 0) arrived = frame;
        if (frame < arrived + 90) return;
        strike = frame;
        x = boss->getPositionX();
        y = boss->getPositionY();
    });
    ASSERT_GE(strike, 0) << "the chief never came";
    ASSERT_GT(arrived, 0);

    Vec2 madeAt;
    Vec2 shownAt;
    Vec2 fillStart;
    int waveAtArrival = 0;
    int healthBefore = -1;
    int healthAfter = -1;
    int maxHealth = 0;
    float fillAfter = -1.0f;
    const auto hook = [&](int frame, BQGameplayScene* scene) {
        clearTheRoad(scene);
        BQUnit* boss = findBoss(scene);
        if (boss == nullptr) return;
        BQHealthBarBoss* bar = boss->getBossLifeBar();
        if (frame == arrived) {
            madeAt = bar->getPosition();
            waveAtArrival = scene->getCurrentWaveNumber();
            EXPECT_EQ(bar->getParent(), scene->getGUILayer());
        }
        if (frame == arrived + 30) {
            shownAt = bar->getPosition();
            fillStart = bar->getFillSprite()->convertToWorldSpace(Vec2(0.0f, 4.0f));
        }
        if (frame == strike) {
            healthBefore = boss->getHealth();
            maxHealth = boss->getMaxHealth();
        }
        if (frame == strike + 45) {
            healthAfter = boss->getHealth();
            fillAfter = bar->getFillSprite()->getScaleX();
        }
    };
    char strikeLine[96];
    std::snprintf(strikeLine, sizeof(strikeLine), "%d area_damage %.2f %.2f 30 125\n", strike, x, y);
    const std::string script = std::to_string(strike - 1) + " screenshot " + _dir.file("before.png") + "\n" +
                               strikeLine + std::to_string(strike + 45) + " screenshot " + _dir.file("after.png") +
                               "\n" +
                               std::to_string(strike + 50) + " end\n";
    ASSERT_EQ(run(script, strike + 60, hook), 0);
    EXPECT_EQ(errors(), 0);
    EXPECT_EQ(waveAtArrival, 3);
    EXPECT_EQ(madeAt, Vec2(512, 768 + 86)) << "made above the top";
    EXPECT_EQ(shownAt, Vec2(512, 768 - 14)) << "slid 100 points down";
    ASSERT_GT(maxHealth, 0);
    ASSERT_GT(healthBefore, healthAfter) << "the strike hit";
    ASSERT_GT(healthAfter, 0) << "and left the chief alive";
    EXPECT_FLOAT_EQ(fillAfter, static_cast<float>(healthAfter) / maxHealth);

    const uint32_t fill = frameColour("boss_health_bar_0001.png");
    const int before = runOfColour(screenshot("before.png"), fillStart, fill);
    const int after = runOfColour(screenshot("after.png"), fillStart, fill);
    // The fill is 200 points wide at full health.
    EXPECT_NEAR(before, 200.0f * healthBefore / maxHealth, 2.0f);
    EXPECT_NEAR(before - after, 200.0f * (healthBefore - healthAfter) / maxHealth, 2.0f);
}

// A tapped build site names itself and says what a tap does: both texts sit inside the panel's inner frame,
// the description (drawn in its own yellow) clear of the frame's top border.
TEST_F(InterfacePanelsRunGLTest, ATappedBuildSiteShowsItsTextsInsideTheInfoPanel)
{
    constexpr int kShot = 170;
    std::string name;
    std::string description;
    bool panelShown = false;
    // The panel's inner frame on the screen: left, bottom, right, top (design points, y up).
    float inner[4] = {0, 0, 0, 0};
    const auto hook = [&](int frame, BQGameplayScene* scene) {
        if (frame != kShot) return;
        BQGameInfo* panel = scene->getGUILayer()->getInfoPanel();
        panelShown = panel->isVisible() && panel->getPosition() == panel->getShownPosition();
        name = panel->getNameLabel()->getString();
        description = panel->getDescriptionLabel()->getString();
        // The sample panel's inner line runs 4 points inside its edge.
        const engine::Size size = panel->getContentSize();
        const Vec2 low = panel->convertToWorldSpace(Vec2(4.0f, 4.0f));
        const Vec2 high = panel->convertToWorldSpace(Vec2(size.width - 4.0f, size.height - 4.0f));
        inner[0] = low.x;
        inner[1] = low.y;
        inner[2] = high.x;
        inner[3] = high.y;
    };
    // Level 1's first holder, tapped once the sold tower has gone.
    ASSERT_EQ(run("90 tap 202 575\n" + std::to_string(kShot) + " screenshot " + _dir.file("site.png") + "\n" +
                      std::to_string(kShot + 2) + " end\n",
                  400, hook),
              0);
    EXPECT_TRUE(panelShown);
    EXPECT_EQ(name, "Build site");
    EXPECT_EQ(description, "Tap to build a tower");
    EXPECT_EQ(errors(), 0);
    ASSERT_LT(inner[1], inner[3]);

    const bqtest::Picture picture = screenshot("site.png");
    ASSERT_EQ(picture.width, 1024);
    // The cores of the description's glyphs (253, 244, 0) and of the name's (white), opaque: where each lies
    // on the screen, rows counted upwards as the design points are.
    const uint32_t yellow = 0xfdf400ffu;
    const uint32_t white = 0xffffffffu;
    int yellowPixels = 0, whitePixels = 0, strays = 0;
    float yellowTop = 0.0f, yellowRows = 0.0f, whiteRows = 0.0f;
    for (int x = static_cast<int>(inner[0]); x <= static_cast<int>(inner[2]); ++x) {
        for (int y = 0; y < picture.height; ++y) {
            const uint32_t pixel = pixelAtScreen(picture, Vec2(static_cast<float>(x), static_cast<float>(y)));
            const bool within = y > inner[1] && y < inner[3];
            if (pixel == yellow) {
                if (!within) ++strays;
                ++yellowPixels;
                yellowRows += static_cast<float>(y);
                yellowTop = std::max(yellowTop, static_cast<float>(y));
            } else if (pixel == white && within) {
                ++whitePixels;
                whiteRows += static_cast<float>(y);
            }
        }
    }
    ASSERT_GT(yellowPixels, 20) << "the description is drawn";
    ASSERT_GT(whitePixels, 0) << "the name is drawn";
    EXPECT_EQ(strays, 0) << "description pixels on or outside the frame's inner line";
    // Clear of the top line, not touching it (it sat 5 points under it, 4 above the name's line).
    EXPECT_LE(yellowTop, inner[3] - 6.0f) << "the description's top row against the inner line at " << inner[3];
    EXPECT_NEAR(yellowRows / static_cast<float>(yellowPixels), whiteRows / static_cast<float>(whitePixels), 2.0f)
        << "the name and the description share a line";
}

} // namespace
