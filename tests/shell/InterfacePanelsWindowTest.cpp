// Level 1 of the sample content in a real SDL window under Xvfb: the hero's portrait in the bottom-left corner,
// the info panel of an enemy tapped through the window's view, and the bar of a struck boss, read back from
// the window's picture.
#include "shell/AppDelegate.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/Scheduler.h"
#include "engine/scene/ProgressTimer.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQLayerEntities.h"
#include "game/gui/BQGameInfo.h"
#include "game/gui/BQHealthBarBoss.h"
#include "game/gui/BQHeroPortrait.h"
#include "game/gui/BQLayerGUI.h"
#include "tests/game/support/ScreenTouches.h"
#include "tests/shell/Pictures.h"
#include "tests/shell/SourceAssetsGameTest.h"
#include "tests/shell/WindowClicks.h"
#include "tests/support/TempDir.h"
#include "tests/shell/MiniWindowManager.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using engine::Vec2;

class InterfacePanelsWindowTest : public bqtest::SourceAssetsGameTest {};

TEST_F(InterfacePanelsWindowTest, ThePortraitATappedEnemysPanelAndAStruckBossesBarShowInTheWindow)
{
    bqtest::MiniWindowManager manager;
    ASSERT_TRUE(manager.start()) << "no display: is Xvfb (xvfb-run) there?";
    bqtest::TempDir dir;
    AppDelegate::Options options;
    // The level enters after the start-up's frames; the picture is the run's last frame.
    options.frames = 300;
    options.screenshotPath = dir.file("window.png");
    AppDelegate app(options, platform());
    bqtest::WindowPace pace;

    int frames = 0;
    BQUnit* grunt = nullptr;
    BQUnit* boss = nullptr;
    BQGameObject* selected = nullptr;
    Vec2 portraitBar;
    Vec2 panelBar;
    Vec2 fillStart;
    float bossShare = -1.0f;
    engine::Director* director = engine::Director::getInstance();
    director->getScheduler()->schedule(
        [&](float) {
            auto* scene = dynamic_cast<BQGameplayScene*>(director->getRunningScene());
            if (scene == nullptr || scene->getEntitiesLayer() == nullptr) return;
            ++frames;
            BQLayerEntities* layer = scene->getEntitiesLayer();
            if (frames == 40) {
                // The hero waiting on the road stays out of the fight: its portrait's bar stays full. A window's
                // frames follow the clock, so under load the grunt walks far: the hero also steps off the road.
                if (BQUnit* hero = scene->getHero()) {
                    hero->setEnabled(false);
                    hero->setPosition(Vec2(420.0f, 215.0f));
                }
                // A grunt in the middle of path 0, and the brutes' chief nearer its entry.
                grunt = layer->spawnUnitOnPath(BQPathSpawn("grunt", 0, 0, 60).withoutSpawnSkill());
                boss = layer->spawnUnitOnPath(BQPathSpawn("boss_brute", 0, 0, 30).withoutSpawnSkill());
                // Both hold their ground: under a sanitizer's load each frame spans more game time, and the grunt
                // walked out of the level before the picture, its panel closing with it.
                for (BQUnit* unit : {grunt, boss}) {
                    if (unit != nullptr) unit->setWalkType(BQUnit::kStanding);
                }
            }
            if (grunt == nullptr || boss == nullptr) return;
            if (frames == 70) {
                bqtest::tapScreenPoint(grunt->convertToWorldSpace(BQUtils::getOffsetFromAnchor(grunt, Vec2(0, 8))));
                selected = scene->getGUILayer()->getSelectedObject();
            }
            if (frames == 80) {
                // What the runner's area_damage does: physical damage to every enemy in range.
                scene->doAreaDamage(boss->getPosition(), 30, 125, 125, 0, 0, false, engine::Value(), -1, 0, nullptr,
                                    true, nullptr, 0);
            }
            if (frames >= 120) {
                BQLayerGUI* gui = scene->getGUILayer();
                BQGameInfo* panel = gui->getInfoPanel();
                const float filled = panel->getHealthBar()->getPercentage() / 100.0f;
                panelBar = panel->getHealthBar()->convertToWorldSpace(Vec2(126.0f * filled / 2.0f, 5.0f));
                portraitBar = gui->getHeroPortrait()->getHealthBar()->convertToWorldSpace(Vec2(25.0f, 2.5f));
                BQHealthBarBoss* bar = boss->getBossLifeBar();
                fillStart = bar->getFillSprite()->convertToWorldSpace(Vec2(0.0f, 4.0f));
                bossShare = static_cast<float>(boss->getHealth()) / boss->getMaxHealth();
            }
        },
        &frames, 0.0f, false, "panels");
    app.run();

    ASSERT_TRUE(app.launched());
    ASSERT_NE(grunt, nullptr);
    EXPECT_EQ(selected, grunt) << "the tap selected the grunt";
    ASSERT_GT(bossShare, 0.0f);
    ASSERT_LT(bossShare, 1.0f) << "the strike hit the chief";
    bqtest::Picture picture;
    // The picture is written on another thread: wait for it.
    ASSERT_TRUE(app.screenshotWritten());
    ASSERT_TRUE(bqtest::readPng(options.screenshotPath, picture));
    ASSERT_EQ(picture.width, 1024);
    ASSERT_EQ(picture.height, 768);
    const auto at = [&picture](const Vec2& point) {
        return bqtest::pixelAt(picture, static_cast<int>(point.x), picture.height - 1 - static_cast<int>(point.y));
    };
    const std::string sheet = std::string(BQ_SOURCE_ASSETS) + "BQ7/Sprites/SD/Gameplay/Gui/hud_panels";
    const auto colour = [&sheet](const char* frame) {
        return bqtest::sheetFrameMiddle(sheet + ".plist", sheet + ".png", frame);
    };
    EXPECT_LT(portraitBar.x, 150.0f) << "bottom left";
    EXPECT_LT(portraitBar.y, 150.0f);
    EXPECT_EQ(at(portraitBar), colour("hero_frame_bar_0001.png"));
    EXPECT_EQ(at(panelBar), colour("gui_bottom_info_health_bar.png"));
    const uint32_t fill = colour("boss_health_bar_0001.png");
    int run = 0;
    for (int x = static_cast<int>(fillStart.x + 0.5f); at(Vec2(static_cast<float>(x), fillStart.y)) == fill; ++x) ++run;
    EXPECT_NEAR(run, 200.0f * bossShare, 2.0f) << "the fill is 200 points at full health";
}

} // namespace
