/*
 * Plays the projectile-shooting tower skill inside the running game loop: a tower is placed,
 * frames of 1/60 s are stepped, and the bullets that appear are checked for origin, target and
 * damage. The helpers build the settings of tower, projectile and figures, and give the skill the
 * id "shot", by which the tests, the trace and the arrow's "warn_skill" find it. Many checks
 * depend on step counts worked out from cooldown, action time and flight time, so changing a
 * default in a helper shifts them. Looping tests clear bullets, towers and units between passes,
 * because the scene is shared within a test.
 */
#include "game/skills/BQSkillTowerSimpleAnimationRange.h"

#include "game/app/BQUtils.h"
#include "game/entities/BQBullet.h"
#include "game/entities/BQTower.h"
#include "game/entities/BQTowerUnit.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQLayerEntities.h"
#include "game/gameplay/BQTarget.h"
#include "game/skills/BQSkillFactory.h"
#include "tests/game/support/BulletBench.h"
#include "tests/support/CaptureStdout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

namespace {

using Names = std::vector<std::string>;

// An arrow of t1 20 at a step of 30 (2/3 s in the air) whose "damage_min" tells which description made it.
ValueMap arrow(int label, const ValueMap& extra = {})
{
    // The flight lasts t1 / step = 20 / 30 s, about 40 steps. Equal damage_min and damage_max make
    // a hit deal exactly the label, so the same number also serves the health checks. Entries in
    // extra replace these, for example a "type" of "ray" for a projectile with no flight time.
    ValueMap settings{{"type", Value("parabole")}, {"t1", Value(20)},          {"step", Value(30)},
                      {"g", Value(-1.5f)},         {"towards_unit", Value(true)}, {"damage_min", Value(label)},
                      {"damage_max", Value(label)}, {"damage_type", Value(3)}};
    for (const auto& entry : extra) settings[entry.first] = entry.second;
    return settings;
}

// The tower stands on holder 0 at (300, 450). Its "attack" lasts 12 frames of 0.033 s (24 steps); figures
// "idleDown", "idleUp" (2 frames), "shootDown", "shootUp" (4 frames).
class BQSkillTowerSimpleAnimationRangeGLTest : public bqtest::BulletBench {
protected:
    void SetUp() override
    {
        // The base scene is set up first; the animations have to be registered before a test
        // places a tower or figure that names them.
        BulletBench::SetUp();
        for (const auto& animation : std::vector<std::pair<const char*, int>>{
                 {"idle", 2}, {"attack", 12}, {"attack_charged", 6}, {"idleDown", 2}, {"idleUp", 2}, {"shootDown", 4}, {"shootUp", 4}}) {
            addAnimation(animation.first, animation.second);
        }
    }

    // The ranged skill (id "shot", main, range 300, cooldown 10 unless given) and any further skills, with
    // the figures given.
    BQTower* towerWith(ValueMap shot, const ValueVector& shooters = {}, const ValueVector& more = {})
    {
        // These four are written over whatever the test passed, unlike the three below, which are
        // filled in only when absent.
        shot["key"] = Value("range");
        shot["id"] = Value("shot");
        shot["main"] = Value(true);
        shot["animation_start"] = Value("attack");
        // An action time of 0.1 s is about 6 steps, so tests that step 8 frames see the first shot
        // already released. The cooldown of 10 s, 600 steps, keeps a second shot out of those
        // short runs.
        for (const auto& entry : ValueMap{{"cooldown", Value(10)}, {"range", Value(300)}, {"action_time", Value(0.1f)}}) {
            if (!BQUtils::hasValue(shot, entry.first)) shot[entry.first] = entry.second;
        }
        ValueVector skills{Value(shot)};
        skills.insert(skills.end(), more.begin(), more.end());
        ValueMap settings = withSkills(withAnimations({{"type", Value("archers")}}, {"idle", "attack", "attack_charged"}), skills);
        // Without the entry the tower has no figures, and shots start from its own position plus
        // any "shoot_position".
        if (!shooters.empty()) settings["shooters"] = Value(shooters);
        BQTower* tower = placeTower(settings, 0);
        EXPECT_NE(tower, nullptr);
        return tower;
    }

    // Settings of one shooter with separate animations for aiming down and up, which
    // "animation_shooter_updown" chooses between. The shoot position is what tells the figures
    // apart when a test looks at where a shot began.
    static Value figure(const Vec2& shootPosition)
    {
        ValueMap settings = withAnimations({{"type", Value("archer")}, {"flip_on_shoot", Value(true)}},
                                           {"idleDown", "idleUp", "shootDown", "shootUp"});
        settings["shoot_position"] = bqtest::point(shootPosition.x, shootPosition.y);
        return Value(settings);
    }

    // Null when the tower has no skill "shot" or it is of another class; it does not check the
    // tower itself for null.
    BQSkillTowerSimpleAnimationRange* skillOf(BQTower* tower) const
    {
        return dynamic_cast<BQSkillTowerSimpleAnimationRange*>(tower->getSkill("shot"));
    }
};

TEST_F(BQSkillTowerSimpleAnimationRangeGLTest, OneProjectilePerTargetAndDescriptionTheLastOfEachRepeating)
{
    struct Row {
        const char* name;
        int maxTargets;
        int enemies;
        int descriptions;
        std::vector<int> targets;  // the found target each projectile goes to, in order
        std::vector<int> labels;   // the description each is made from
    };
    // The number of shots is the larger of targets found and descriptions, and whichever list is
    // shorter repeats its last entry. With two targets and four descriptions, shot 3 finds no
    // third target and goes to target 1 again with description 3. With two targets and one
    // description, both shots are made from description 1. The 9 marks the single "proyectile",
    // used when there is no "proyectiles" list.
    const Row rows[] = {
        {"one target: its one projectile", 1, 2, 0, {0}, {9}},
        {"max 3, two targets, one description: one each", 3, 2, 1, {0, 1}, {1, 1}},
        {"max 3, two targets, four descriptions: the second target takes the rest", 3, 2, 4, {0, 1, 1, 1}, {1, 2, 3, 4}},
        {"max 2, one target, three descriptions: all three at it", 2, 1, 3, {0, 0, 0}, {1, 2, 3}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        engine::Vector<BQUnit*> units;
        for (int k = 0; k < row.enemies; ++k) units.pushBack(enemy(Vec2(320.0f + 30.0f * static_cast<float>(k), 384.0f)));
        ValueMap shot{{"max_targets", Value(row.maxTargets)}, {"proyectile", Value(arrow(9))}};
        ValueVector descriptions;
        for (int k = 1; k <= row.descriptions; ++k) descriptions.emplace_back(arrow(k));
        if (!descriptions.empty()) shot["proyectiles"] = Value(descriptions);
        BQTower* tower = towerWith(shot);
        BQSkillTowerSimpleAnimationRange* skill = skillOf(tower);
        ASSERT_NE(skill, nullptr);
        // Main: it starts on the first step; the action comes 0.1 s later.
        stepFrames(8);
        const std::vector<BQBullet*> bullets = bulletsInTop();
        ASSERT_EQ(bullets.size(), row.labels.size());
        // With a maximum of one, the target is read from getFixedTarget and the list is left
        // empty, so the row's index must not be looked up in it; the conditional in the loop sees
        // to that.
        const engine::Vector<BQTarget*> found = row.maxTargets == 1 ? engine::Vector<BQTarget*>() : skill->getTargets();
        for (size_t k = 0; k < bullets.size(); ++k) {
            SCOPED_TRACE(k);
            EXPECT_EQ(bullets[k]->getDamageMin(), row.labels[k]);
            const BQTarget* expected = row.maxTargets == 1 ? skill->getFixedTarget() : found.at(row.targets[k]);
            EXPECT_EQ(bullets[k]->getTarget(), expected);
            EXPECT_EQ(bullets[k]->getSource(), tower);
            EXPECT_EQ(bullets[k]->getOrigin(), tower->getPosition()) << "no shooters and no shoot_position";
        }
        if (row.maxTargets > 1) {
            std::vector<BQUnit*> aimed;
            for (BQTarget* target : found) aimed.push_back(target->getUnit());
            EXPECT_EQ(aimed.size(), static_cast<size_t>(row.enemies));
        }
        // The arrows are still in flight here and would be counted in the next row.
        for (BQBullet* bullet : bullets) bullet->removeBullet();
        tower->removeFromGame();
        for (BQUnit* unit : units) unit->removeUnit(false);
    }
}

TEST_F(BQSkillTowerSimpleAnimationRangeGLTest, APreChargedTowerHoldsItsMaximumThenReleasesThemAllAtTheNextTarget)
{
    // The cooldown of 1 s is 60 steps, so the charge grows by one for each 60 steps below. No
    // enemy is present yet: charging needs no target, releasing does.
    const ValueMap shot{{"cooldown", Value(1)},
                        {"proyectile", Value(arrow(5))},
                        {"pre_charge", Value(ValueMap{{"max", Value(3)}})},
                        {"shoot_position", bqtest::point(0, 40)},
                        {"animation_charged_sufix", Value("_charged")},
                        {"action_time_charge", Value(0.05f)}};
    BQTower* tower = towerWith(shot);
    BQSkillTowerSimpleAnimationRange* skill = skillOf(tower);
    ASSERT_NE(skill, nullptr);
    EXPECT_TRUE(skill->hasPreCharge());
    EXPECT_EQ(skill->getPreChargeMax(), 3);
    // Shots at 0, 1 and 2 s, each adding one projectile on the tower; then it waits.
    stepFrames(10);
    EXPECT_EQ(skill->getChargedBullets().size(), 1u);
    stepFrames(60);
    EXPECT_EQ(skill->getChargedBullets().size(), 2u);
    stepFrames(60);
    ASSERT_EQ(skill->getChargedBullets().size(), 3u);
    // Three more cooldowns pass without a fourth projectile.
    stepFrames(180);
    EXPECT_EQ(skill->getChargedBullets().size(), 3u);
    for (BQBullet* bullet : skill->getChargedBullets()) {
        EXPECT_EQ(bullet->getParent(), tower);
        EXPECT_EQ(bullet->getLocalZOrder(), 2);
        EXPECT_TRUE(bullet->isIdle());
        EXPECT_EQ(bullet->getOrigin(), Vec2(0, 40)) << "made at the shoot position inside the tower, hovering there";
    }
    EXPECT_TRUE(bulletsInTop().empty());

    // Drops the events of the three charging shots, so that the first one read below is the start
    // of the release.
    clearTrace();
    BQUnit* unit = enemy(Vec2(330, 384));
    const int released = stepUntil([this] { return !bulletsInTop().empty(); }, 60);
    ASSERT_GT(released, 0);
    EXPECT_EQ(bulletsInTop().size(), 3u) << "all three together, no new one";
    EXPECT_TRUE(skill->getChargedBullets().empty());
    // The suffix is added to "animation_start", turning "attack" into "attack_charged".
    EXPECT_EQ(skill->getAnimationSuffix(), "_charged");
    EXPECT_EQ(shownAnimation(tower), "attack_charged");
    // The charged action comes 0.05 s after the start.
    const std::vector<std::string> events = traceEvents("shot");
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events[0], "start");
    EXPECT_EQ(events[1], "action");
    for (BQBullet* bullet : bulletsInTop()) EXPECT_EQ(bullet->getTarget(), skill->getFixedTarget());
    // Long enough for the 40 steps of flight; 100 - 3 x 5 leaves 85.
    stepFrames(45);
    EXPECT_EQ(unit->getHealth(), 85) << "three arrows of 5";
}

TEST_F(BQSkillTowerSimpleAnimationRangeGLTest, APreChargeOfZeroShootsPlainlyButNotAtATargetThatDiedMeanwhile)
{
    BQUnit* unit = enemy(Vec2(330, 384));
    BQTower* tower = towerWith({{"proyectile", Value(arrow(5))}, {"pre_charge", Value(ValueMap{{"max", Value(0)}})}});
    stepFrames(8);
    EXPECT_EQ(bulletsInTop().size(), 1u);
    EXPECT_TRUE(skillOf(tower)->getChargedBullets().empty());
    tower->removeFromGame();

    // The target dies between the search and the action: a plain skill still shoots at its last place, a
    // charging one does not.
    for (const bool charging : {false, true}) {
        SCOPED_TRACE(charging ? "pre_charge 0" : "plain");
        for (BQBullet* bullet : bulletsInTop()) bullet->removeBullet();
        // An action time of 0.3 s is 18 steps. The skill starts within the first 2, the unit is
        // killed in between, and the 20 steps after that carry the skill past its action.
        ValueMap shot{{"proyectile", Value(arrow(5))}, {"action_time", Value(0.3f)}};
        if (charging) shot["pre_charge"] = Value(ValueMap{{"max", Value(0)}});
        BQTower* next = towerWith(shot);
        stepFrames(2);
        // The skill must already be running with its target before the unit dies; otherwise the
        // charging case would pass without testing anything.
        ASSERT_EQ(next->getCurrentSkill(), next->getSkill("shot"));
        unit->setHealth(0);
        unit->die(true, false, false, false);
        stepFrames(20);
        EXPECT_EQ(bulletsInTop().size(), charging ? 0u : 1u);
        next->removeFromGame();
        unit->removeUnit(false);
        unit = enemy(Vec2(330, 384));
    }
}

TEST_F(BQSkillTowerSimpleAnimationRangeGLTest, ALostTargetIsCutFromItsUnitOnlyWhenAsked)
{
    for (const bool cut : {false, true}) {
        SCOPED_TRACE(cut ? "lost_target_inactive" : "kept");
        for (BQBullet* bullet : bulletsInTop()) bullet->removeBullet();
        BQUnit* unit = enemy(Vec2(330, 384));
        // Keeps the unit's memory valid if the scene drops it after its death, since its pointer
        // is compared below. The release at the end of the pass balances this.
        unit->retain();
        BQTower* tower = towerWith({{"proyectile", Value(arrow(5))}, {"action_time", Value(0.3f)},
                                    {"lost_target_inactive", Value(cut)}});
        stepFrames(2);
        unit->setHealth(0);
        unit->die(true, false, false, false);
        stepFrames(20);
        ASSERT_EQ(bulletsInTop().size(), 1u);
        // The arrow is fired in both cases and keeps its target object; the setting decides only
        // whether that target still refers to the dead unit.
        EXPECT_EQ(bulletsInTop().front()->getTarget()->getUnit(), cut ? nullptr : unit);
        tower->removeFromGame();
        unit->release();
    }
}

TEST_F(BQSkillTowerSimpleAnimationRangeGLTest, TwoShootersReleaseInTurnAndAShootingTowerNeverIdlesThem)
{
    // With a cooldown of 1 s this skill would come due during the 2.5 s of shooting, which is what
    // shows that a busy tower holds it back.
    const ValueMap idle{{"key", Value("idle_shooters")}, {"cooldown", Value(1.0f)}};
    BQUnit* unit = enemy(Vec2(250, 500), {{"health", Value(10000)}});
    BQTower* tower = towerWith({{"cooldown", Value(0.5f)}, {"proyectile", Value(arrow(1))}, {"animation_shooter", Value("shoot")},
                                {"animation_shooter_updown", Value(true)}},
                               {figure(Vec2(-10, 30)), figure(Vec2(10, 30))}, {Value(idle)});
    BQTowerUnit* first = tower->getShooters().at(0);
    BQTowerUnit* second = tower->getShooters().at(1);
    std::vector<Vec2> starts;
    engine::Vector<BQBullet*> seen;
    // 150 steps are 2.5 s. With 0.5 s between shots and the action 0.1 s in, releases fall near
    // 0.1, 0.6, 1.1, 1.6 and 2.1 s, which gives the five starts expected below.
    for (int step = 0; step < 150; ++step) {
        stepFrames(1);
        for (BQBullet* bullet : bulletsInTop()) {
            // An arrow stays in the layer for many steps, so its start is recorded only at first
            // sight.
            if (seen.contains(bullet)) continue;
            seen.pushBack(bullet);
            starts.push_back(bullet->getOrigin() - tower->getPosition());
        }
        // The second figure first takes its turn after about 30 steps, so both have aimed at the
        // target by now.
        if (step > 40) {
            // The target stands above and to the left: the figures keep aiming up, mirrored.
            EXPECT_NE(shownAnimation(first), "idleDown");
            EXPECT_TRUE(first->isFlippedX());
            EXPECT_TRUE(second->isFlippedX());
        }
    }
    EXPECT_EQ(starts, (std::vector<Vec2>{Vec2(-10, 30), Vec2(10, 30), Vec2(-10, 30), Vec2(10, 30), Vec2(-10, 30)}));
    EXPECT_FALSE(first->isFacingDown());

    unit->removeUnit(false);
    // With no target left, the idle skill gets its turn and undoes the mirroring, within about one
    // of its cooldowns of 60 steps.
    const int reset = stepUntil([&] { return !first->isFlippedX() && !second->isFlippedX(); }, 120);
    EXPECT_GT(reset, 30);
    EXPECT_LE(reset, 62);
    stepFrames(1);
    EXPECT_EQ(shownAnimation(first), "idleDown");
    EXPECT_EQ(shownAnimation(second), "idleDown");
}

TEST_F(BQSkillTowerSimpleAnimationRangeGLTest, TheRangeBandLooksAheadOnlyWhenAimingAtTheFloor)
{
    // Range 200 round (300, 450): the path at y 384 lies inside from x 266.7 to 333.3.
    BQUnit* unit = walker(21);  // x 247, walking right at 40 points a second
    ASSERT_NE(unit, nullptr);
    stepFrames(2);
    struct Row {
        const char* name;
        ValueMap projectile;
        bool valid;
    };
    // After two steps the walker is near x 248.3, short of 266.7. In 2/3 s it covers 40 x 2/3 =
    // 26.7 more and reaches about 275, inside the band. No frames are stepped between rows, so
    // each one judges the same position.
    const Row rows[] = {
        {"its floor now: outside", arrow(1), false},
        {"2/3 s ahead on the floor: inside", arrow(1, {{"towards_floor", Value(true)}}), true},
        {"on the floor with no flight time: where it is", arrow(1, {{"towards_floor", Value(true)}, {"type", Value("ray")}}),
         false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        BQTower* tower = towerWith({{"range", Value(200)}, {"proyectile", Value(row.projectile)}});
        BQSkillTowerSimpleAnimationRange* skill = skillOf(tower);
        EXPECT_EQ(skill->isValidTarget(unit), row.valid);
        EXPECT_EQ(skill->isAimingAtFloor(), BQUtils::getValue(row.projectile, "towards_floor").asBool());
        tower->getSkill("shot")->setLevel(0);
        tower->removeFromGame();
    }
    // Units of its own army are never targets.
    BQTower* tower = towerWith({{"range", Value(200)}, {"proyectile", Value(arrow(1))}});
    // Stands exactly where the enemy is placed next, so that army, not distance, decides between
    // them.
    BQUnit* friendly = placeUnit({{"type", Value("guard")}, {"army_type", Value(1)}, {"health", Value(10)}, {"walk_type", Value(2)}},
                                 Vec2(300, 400));
    EXPECT_TRUE(skillOf(tower)->isValidTarget(enemy(Vec2(300, 400))));
    stepFrames(8);
    ASSERT_EQ(bulletsInTop().size(), 1u);
    EXPECT_NE(bulletsInTop().front()->getTarget()->getUnit(), friendly);
}

TEST_F(BQSkillTowerSimpleAnimationRangeGLTest, InfoLevelsStartPositionsAndLayers)
{
    // A list holds one value per level. With the multiplier of 1.5 set below, level 1 shows 4 x
    // 1.5 = 6 to 7 x 1.5 = 10.5, and level 2 shows 6 x 1.5 = 9 to 10 x 1.5 = 15.
    const ValueMap projectile = arrow(1, {{"damage_min", Value(ValueVector{Value(4), Value(6)})},
                                          {"damage_max", Value(ValueVector{Value(7), Value(10)})}});
    BQTower* tower = towerWith({{"range", Value(ValueVector{Value(160), Value(190)})},
                                {"cooldown", Value(ValueVector{Value(1.0f), Value(0.8f)})},
                                {"proyectile", Value(projectile)},
                                {"pre_charge", Value(ValueMap{{"max", Value(ValueVector{Value(1), Value(3)})}})},
                                {"shoot_position", bqtest::point(2, 44)}});
    tower->setDamageMultiplier(1.5f);
    BQSkillTowerSimpleAnimationRange* skill = skillOf(tower);
    const ValueMap first = skill->getInfo();
    EXPECT_FLOAT_EQ(first.at("damage").asValueMap().at("min").asFloat(), 6.0f);
    EXPECT_FLOAT_EQ(first.at("damage").asValueMap().at("max").asFloat(), 10.5f);
    EXPECT_FLOAT_EQ(first.at("cooldown").asFloat(), 1.0f);
    EXPECT_EQ(first.at("range").asInt(), 160);
    EXPECT_EQ(skill->getPreChargeMax(), 1);
    EXPECT_FLOAT_EQ(skill->getFlightTime(), 20.0f / 30.0f);
    // The same skill object changes level in place, so the pointer stays good and getInfo now
    // reads the second entries.
    skill->upgradeToLevel(2);
    const ValueMap second = skill->getInfo();
    EXPECT_FLOAT_EQ(second.at("damage").asValueMap().at("min").asFloat(), 9.0f);
    EXPECT_FLOAT_EQ(second.at("damage").asValueMap().at("max").asFloat(), 15.0f);
    EXPECT_FLOAT_EQ(second.at("cooldown").asFloat(), 0.8f);
    EXPECT_EQ(second.at("range").asInt(), 190);
    EXPECT_EQ(skill->getPreChargeMax(), 3);
    // A tower without figures shoots from its position plus "shoot_position"; a charging shot starts at
    // the shoot position inside the tower.
    EXPECT_EQ(skill->getShootPosition(), Vec2(2, 44));
    tower->removeFromGame();

    BQUnit* unit = enemy(Vec2(330, 384));
    BQTower* plain = towerWith({{"proyectile", Value(arrow(1))}, {"shoot_position", bqtest::point(2, 44)}});
    stepFrames(8);
    ASSERT_EQ(bulletsInTop().size(), 1u);
    EXPECT_EQ(bulletsInTop().front()->getOrigin(), plain->getPosition() + Vec2(2, 44));
    plain->removeFromGame();
    // Taken out of the top layer so that the last check of this test counts just the arrow meant
    // for "sky".
    bulletsInTop().front()->removeBullet();

    // By the target with "offset_position_target"; into a named layer, lifted over the reference height.
    BQTower* dropping = towerWith({{"proyectile", Value(arrow(1))}, {"offset_position_target", bqtest::point(0, 200)},
                                   {"proyectile_layer", Value("entities")}});
    stepFrames(8);
    BQBullet* dropped = nullptr;
    // This layer holds units and towers as well, so the cast picks out the bullet.
    for (engine::Node* child : entities()->getChildren()) {
        if (auto* bullet = dynamic_cast<BQBullet*>(child)) dropped = bullet;
    }
    ASSERT_NE(dropped, nullptr);
    EXPECT_EQ(dropped->getOrigin(), unit->getHitPosition() + Vec2(0, 200));
    // The start lies 200 above the hit position, and the height is measured from the target's
    // floor, plus 1. A hit position 10 above the floor, for instance, would give 211.
    EXPECT_FLOAT_EQ(dropped->getHeight(), dropped->getOrigin().y - unit->getFloorPosition().y + 1.0f);
    dropping->removeFromGame();

    std::string log;
    {
        // Both the placing and the shot happen while output is captured, so the message is caught
        // whichever of them prints it.
        bqtest::CaptureStdout capture;
        towerWith({{"proyectile", Value(arrow(1))}, {"proyectile_layer", Value("sky")}});
        stepFrames(8);
        log = capture.finish();
    }
    EXPECT_NE(log.find("ERROR: skill shot of \"archers\": no gameplay layer \"sky\""), std::string::npos) << log;
    EXPECT_EQ(bulletsInTop().size(), 1u) << "the top layer takes it";
}

TEST_F(BQSkillTowerSimpleAnimationRangeGLTest, AnArrowThatWarnsItsSkillEndsTheShootersAimWhenItHits)
{
    // Three frames of 0.033 s are about 6 steps, the length counted for the "Out" part below.
    addAnimation("shootDownIn", 3);
    addAnimation("shootDownOut", 3);
    BQUnit* unit = enemy(Vec2(330, 384));
    ValueMap archer = figure(Vec2(0, 30)).asValueMap();
    archer = withAnimations(archer, {"idleDown", "idleUp", "shootDownIn", "shootDownOut"});
    archer["shoot_position"] = bqtest::point(0, 30);
    // The arrow names this skill's own id, so its hit is reported back to the skill that shot it.
    // Together with "shooter_as_end" this ties the end of the skill to the figure's "Out" part and
    // not to the tower's "attack", which would be over after 24 steps.
    BQTower* tower = towerWith({{"proyectile", Value(arrow(1, {{"warn_skill", Value("shot")}}))},
                                {"animation_shooter", Value("shoot")}, {"animation_shooter_updown", Value(true)},
                                {"animation_shooter_inout", Value(true)}, {"shooter_as_end", Value(true)}},
                               {Value(archer)});
    BQTowerUnit* shooter = tower->getCurrentShooter();
    clearTrace();
    // The action 0.1 s in (7 steps), 39 steps of flight, then the "Out" part (6 steps) ends the skill.
    const Names shown = stepWatchingAnimations(shooter, 80);
    // The figure stays in its "In" part for the whole flight and moves on when the arrow lands.
    // The enemy is below the tower, hence the "Down" set.
    EXPECT_EQ(shown, (Names{"idleDown", "shootDownIn", "shootDownOut", "idleDown"}));
    EXPECT_EQ(unit->getHealth(), 99);
    const std::vector<BQSkillTraceEntry>& entries = trace();
    unsigned int start = 0;
    unsigned int finish = 0;
    // Zero stands for not found yet, so the first start and the first finish are kept.
    for (const BQSkillTraceEntry& entry : entries) {
        if (entry.skillId == "shot" && entry.event == "start" && start == 0) start = entry.frame;
        if (entry.skillId == "shot" && entry.event == "finish" && finish == 0) finish = entry.frame;
    }
    ASSERT_GT(finish, start);
    // 52 steps in all; the margin of 2 absorbs the rounding of times to whole frames.
    EXPECT_NEAR(static_cast<int>(finish - start), 7 + 39 + 6, 2);
}

} // namespace
