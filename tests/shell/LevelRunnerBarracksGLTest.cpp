// Level 1 with a barracks, run by the level runner in the test's own process: the rally point moves with a tap
// inside its range and refuses one outside, the footmen stand round it and hold the enemies on the road, and
// with an arrow tower behind them the level is won with every life; the hero goes where a tap sends it, and
// once it has fallen the next tap reaches the map again.
#include "shell/LevelRunner.h"

#include "engine/platform/linux/FileUtilsLinux.h"
#include "engine/foundation/FileUtils.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQTower.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQLayerEntities.h"
#include "game/gui/BQLayerTop.h"
#include "game/gameplay/BQTouchTarget.h"
#include "game/objects/BQCommonObject.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

const std::string kFixtures = BQ_SOURCE_DIR "/tests/fixtures/levels/";
// Level 1's second holder, where the barracks stands, and its rally point from the level's data.
constexpr int kBarracksHolder = 1;
const Vec2 kFirstRallyPoint(319.32f, 327.15f);
// On the road, 63 points right of the holder: inside the barracks' range of 160 (an ellipse of 80 by 56).
const Vec2 kInside(351.0f, 321.0f);
// On the road too, but too far along it.
const Vec2 kOutside(420.0f, 290.0f);

class LevelRunnerBarracksGLTest : public ::testing::Test {
protected:
    void SetUp() override { engine::FileUtilsLinux::setResourceRoot(BQ_SOURCE_ASSETS); }

    int run(const std::string& scriptPath, int maxFrames, const std::function<void(int, BQGameplayScene*)>& hook)
    {
        LevelRunner::Options options;
        options.seed = 7;
        options.scriptPath = scriptPath;
        options.reportPath = _dir.file("report.plist");
        options.maxFrames = maxFrames;
        LevelRunner runner(options);
        runner.setFrameHook(hook);
        const int status = runner.run();
        _report = engine::FileUtils::getInstance()->getValueMapFromFile(options.reportPath);
        return status;
    }

    int number(const char* key) const
    {
        const auto found = _report.find(key);
        return found == _report.end() ? -1 : found->second.asInt();
    }

    static BQTower* barracks(BQGameplayScene* scene)
    {
        BQTower* tower = scene->getEntitiesLayer()->getTowerOnHolder(kBarracksHolder);
        return tower != nullptr && tower->getName() == "barracks_1" ? tower : nullptr;
    }

    // The level objects of the key on the top layer.
    static std::vector<BQCommonObject*> topObjects(BQGameplayScene* scene, const std::string& key)
    {
        std::vector<BQCommonObject*> found;
        for (engine::Node* child : scene->getTopLayer()->getChildren()) {
            auto* object = dynamic_cast<BQCommonObject*>(child);
            if (object != nullptr && object->getKey() == key) found.push_back(object);
        }
        return found;
    }

    bqtest::TempDir _dir;
    ValueMap _report;
};

TEST_F(LevelRunnerBarracksGLTest, ARallyTapOutsideTheRangeIsRefusedAndOneInsideGathersTheFootmenThere)
{
    const std::string script = _dir.write("script.txt", "1 tower 1 upgrade_tower barracks_1\n"
                                                        "5 tower 1 move_rally \"\"\n"
                                                        "6 tap 420 290\n"
                                                        "8 tap 351 321\n");
    int checks = 0;
    ASSERT_EQ(run(script, 200, [&](int frame, BQGameplayScene* scene) {
        BQTower* tower = barracks(scene);
        BQTouchTarget* target = BQTouchTarget::getInstance();
        if (frame == 5) {
            ASSERT_NE(tower, nullptr);
            ASSERT_EQ(tower->getSoldiersCount(), 3);
            EXPECT_LT(tower->getRallyPoint().distance(kFirstRallyPoint), 0.05f);
        } else if (frame == 7) {
            const std::vector<BQCommonObject*> errors = topObjects(scene, "error_feedback");
            ASSERT_EQ(errors.size(), 1u) << "the refused tap is marked";
            EXPECT_LT(errors.front()->getPosition().distance(kOutside), 0.5f);
            EXPECT_EQ(target->getKind(), BQTouchTarget::kPoint) << "the move mode waits on";
            EXPECT_EQ(target->getObject(), tower);
            EXPECT_LT(tower->getRallyPoint().distance(kFirstRallyPoint), 0.05f);
            ++checks;
        } else if (frame == 9) {
            EXPECT_LT(tower->getRallyPoint().distance(kInside), 0.5f);
            EXPECT_EQ(target->getKind(), BQTouchTarget::kNone);
            ++checks;
        } else if (frame == 199) {
            // Three footmen at 0, 120 and 240 degrees of the 50 x 35 ellipse round the new point.
            std::vector<Vec2> places;
            for (BQUnit* soldier : tower->getSoldiers()) places.push_back(soldier->getPosition() - kInside);
            ASSERT_EQ(places.size(), 3u);
            const Vec2 expected[] = {Vec2(0.0f, -17.5f), Vec2(21.65f, 8.75f), Vec2(-21.65f, 8.75f)};
            for (int i = 0; i < 3; ++i) {
                EXPECT_LT(places[i].distance(expected[i]), 1.0f) << "footman " << i << " at " << places[i].x << ", "
                                                                  << places[i].y;
            }
            ++checks;
        }
    }), 0);
    EXPECT_EQ(checks, 3);
}

TEST_F(LevelRunnerBarracksGLTest, FootmenHoldingTheRoadBeforeAnArrowTowerWinLevelOneWithEveryLife)
{
    std::set<BQUnit*> held;
    ASSERT_EQ(run(kFixtures + "level1_barracks.txt", 20000, [&](int, BQGameplayScene* scene) {
        BQTower* tower = barracks(scene);
        if (tower == nullptr) return;
        for (BQUnit* soldier : tower->getSoldiers()) {
            BQUnit* enemy = soldier->getOpponent();
            if (enemy != nullptr && enemy->getOpponent() == soldier && enemy->isInMelee()) held.insert(enemy);
        }
    }), 0);
    EXPECT_EQ(_report.at("outcome").asString(), "victory");
    EXPECT_EQ(number("lives"), 20);
    EXPECT_EQ(number("enemies_escaped"), 0);
    EXPECT_EQ(number("enemies_killed"), number("enemies_spawned"));
    EXPECT_EQ(number("errors"), 0);
    EXPECT_GE(held.size(), 10u) << "the footmen held enemies on the road";
}

TEST_F(LevelRunnerBarracksGLTest, ATapOnTheHeroSelectsItWithItsMarkerAndTheNextTapSendsItThere)
{
    // Level 1's hero stands at (426, 284); the first tap lands on its body, the second further along the road.
    const Vec2 destination(467.0f, 276.0f);
    const std::string script = _dir.write("script.txt", "10 tap 426 294\n12 tap 467 276\n");
    int checks = 0;
    ASSERT_EQ(run(script, 150, [&](int frame, BQGameplayScene* scene) {
        BQUnit* hero = scene->getHero();
        ASSERT_NE(hero, nullptr);
        if (frame == 11) {
            EXPECT_TRUE(hero->isSelected());
            ASSERT_NE(hero->getSelector(), nullptr);
            EXPECT_NE(hero->getSelector()->getParent(), nullptr) << "its marker is shown";
            EXPECT_EQ(BQTouchTarget::getInstance()->getObject(), hero) << "the next tap moves it";
            ++checks;
        } else if (frame == 13) {
            EXPECT_EQ(hero->getSelector()->getParent(), nullptr) << "the move order takes the marker off";
            EXPECT_EQ(BQTouchTarget::getInstance()->getKind(), BQTouchTarget::kNone);
            ++checks;
        } else if (frame == 149) {
            // Its route ends in the grid cell of the tapped point (cells of 1024 / 60 points).
            const Vec2 off = hero->getPosition() - destination;
            EXPECT_LE(std::abs(off.x), 1024.0f / 120.0f) << "at " << hero->getPosition().x;
            EXPECT_LE(std::abs(off.y), 1024.0f / 120.0f) << "at " << hero->getPosition().y;
            ++checks;
        }
    }), 0);
    EXPECT_EQ(checks, 3);
}

TEST_F(LevelRunnerBarracksGLTest, TheSelectedHeroDyingEndsItsMoveOrderSoTheNextTapOpensAHoldersMenu)
{
    // The hero is selected, waiting for a move order, and struck down; the next tap lands on the second holder.
    std::string lines = "10 tap 426 294\n";
    for (int frame = 20; frame <= 130; ++frame) {
        lines += std::to_string(frame) + " modifier hero modifier_sample_instant_damage\n";
    }
    lines += "150 tap_map 287.51 298\n";
    const std::string script = _dir.write("script.txt", lines);
    int checks = 0;
    ASSERT_EQ(run(script, 160, [&](int frame, BQGameplayScene* scene) {
        BQUnit* hero = scene->getHero();
        ASSERT_NE(hero, nullptr);
        BQTouchTarget* target = BQTouchTarget::getInstance();
        if (frame == 11) {
            EXPECT_EQ(target->getObject(), hero);
            ++checks;
        } else if (frame == 140) {
            EXPECT_LE(hero->getHealth(), 0);
            EXPECT_EQ(target->getKind(), BQTouchTarget::kNone) << "a dead hero takes no move order";
            EXPECT_EQ(target->getObject(), nullptr);
            ++checks;
        } else if (frame == 151) {
            BQTower* holder = scene->getEntitiesLayer()->getTowerOnHolder(kBarracksHolder);
            ASSERT_NE(holder, nullptr);
            EXPECT_EQ(scene->getQuickMenuOwner(), holder) << "the tap opened the holder's menu";
            ++checks;
        }
    }), 0);
    EXPECT_EQ(checks, 3);
}

} // namespace
