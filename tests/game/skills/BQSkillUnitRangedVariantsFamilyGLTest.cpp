// The ranged unit variants, the preparing and charging shooters, the box shooter and the parachute drop: one
// table row per key, each owner built from the settings the sample proving ground gives it, the situation played
// and the targets, projectiles, mounts, heals and landings observed; then the edge rows of each.
#include "engine/scene/AnimationCache.h"
#include "engine/scene/Animation.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQBullet.h"
#include "game/entities/BQHolderCache.h"
#include "game/entities/BQTower.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQLayerEntities.h"
#include "game/gameplay/BQTarget.h"
#include "game/objects/BQBox.h"
#include "game/skills/BQParachute.h"
#include "game/skills/BQSkillParachute.h"
#include "game/skills/BQSkillSplash.h"
#include "game/skills/BQSkillUnitAnimationPreparation.h"
#include "game/skills/BQSkillUnitAnimationRangeAtPath.h"
#include "game/skills/BQSkillUnitAnimationRangeGryphon.h"
#include "game/skills/BQSkillUnitAnimationRangeOnDistances.h"
#include "game/skills/BQSkillUnitAnimationRangeReverse.h"
#include "game/skills/BQSkillUnitAnimationRangeWithCharge.h"
#include "game/skills/BQSkillUnitGreatTRangedAttack.h"
#include "game/skills/BQSkillUnitRangeOnABox.h"
#include "tests/game/support/BulletBench.h"
#include "tests/game/support/KeyTable.h"
#include "tests/support/CaptureStdout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <utility>
#include <vector>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

namespace {

// Plays unit skills frame by frame in a bench scene and checks what they leave behind: trace
// entries, bullets in the top layer, parachutes, health, walk type and the current skill. Settings
// builders feed a fixture that writes unit files, adds animations and builds owners. A
// parameterised table runs one fixture method per skill key, while separate tests play the edge
// cases with the same helpers. Cooldowns are cleared before stepping where the first cast should
// come at once; elsewhere the test waits them out. Times in seconds are turned into frames with
// this rate.
constexpr int kFramesPerSecond = 60;
const Vec2 kHere(300.0f, 300.0f);

using bqtest::skill;

// Entries of "extra" win over those already present. The settings come in by value, so the
// caller's map stays as it was. The merge is shallow: a nested map such as "proyectile" is
// replaced whole and not joined key by key.
ValueMap with(ValueMap settings, const ValueMap& extra)
{
    for (const auto& entry : extra) settings[entry.first] = entry.second;
    return settings;
}

ValueMap xy(float x, float y)
{
    return ValueMap{{"x", Value(x)}, {"y", Value(y)}};
}

// The sample ground's lobbed projectile; its damage tells the descriptions apart.
ValueMap parabola(int damage, bool towardsUnit = true)
{
    // Minimum and maximum damage are equal, so a hit has one possible value. "towards_unit" is
    // false for the skills here that aim at a place instead of following a unit: splash,
    // range_at_path, range_unit_reverse and range_on_box.
    return ValueMap{{"type", Value("parabole")}, {"t1", Value(20)},   {"step", Value(30)},
                    {"g", Value(-1.5f)},         {"towards_unit", Value(towardsUnit)},
                    {"damage_min", Value(damage)}, {"damage_max", Value(damage)}, {"damage_type", Value(3)}};
}

// --- The sample settings, as the proving ground gives them ---

ValueMap splash()
{
    // The action falls at 0.3 s, inside the 0.4 s "pitch" animation, and "shoot_delay" adds 0.4 s
    // after it. The projectile is therefore due about 0.7 s after the start, when the animation is
    // already over.
    return skill("splash", {{"cooldown", Value(3)},          {"range", Value(120)},
                            {"animation_start", Value("pitch")}, {"action_time", Value(0.3f)},
                            {"position", Value(xy(10, 20))},  {"position_flipped", Value(xy(-10, 20))},
                            {"pitch", Value(ValueMap{{"type", Value("bench_stake")}})},
                            {"shoot_delay", Value(0.4f)},     {"height", Value(60)},
                            {"proyectile", Value(parabola(8, false))}});
}

ValueMap sower(ValueMap extra = {})
{
    // The band of 3 to 8 nodes and the limit of 3 targets are what the path tests vary through
    // "extra"; an empty "extra" gives the sample unchanged.
    return with(skill("range_at_path", {{"cooldown", Value(2)},       {"min_nodes", Value(3)},
                                        {"max_nodes", Value(8)},      {"max_targets", Value(3)},
                                        {"animation_start", Value("shoot")}, {"action_time", Value(0.2f)},
                                        {"proyectile", Value(parabola(0, false))}}),
                extra);
}

ValueMap gryphonShot()
{
    return skill("range_gryphon", {{"cooldown", Value(2)},           {"range", Value(150)},
                                   {"should_lock_shooting", Value(true)}, {"animation_start", Value("shoot")},
                                   {"action_time", Value(0.1f)},     {"proyectile", Value(parabola(6))}});
}

ValueMap sniper()
{
    // The range of 420 is much wider than the horizontal band of 50 to 200, so in the rows below
    // the band decides whether a target counts and not the range.
    return skill("range_unit_distances", {{"cooldown", Value(1.5f)}, {"range", Value(420)},          {"min_horizontal", Value(50)},
                                          {"max_horizontal", Value(200)}, {"max_vertical", Value(120)},
                                          {"animation_start", Value("shoot")}, {"action_time", Value(0.2f)},
                                          {"proyectile", Value(parabola(8))}});
}

ValueMap leech(ValueMap extra = {})
{
    // The drop names the skill to warn when it arrives. That name must equal the "id" given to the
    // skill below, or the skill waits for a warning that does not come and ends without healing.
    ValueMap drop = parabola(0, false);
    drop["warn_skill"] = Value("leech_drain");
    // The mark deals 0 damage, so the health lost by the target is the skill's own hit and the
    // tests can compare it exactly.
    const ValueMap mark{{"key", Value("damage_over_time")}, {"id", Value("leech_mark")}, {"damage", Value(0)},
                        {"tick_time", Value(1)},            {"duration", Value(5)}};
    // Damage is drawn between 10 and 20 here. Tests that need exact health pass 15 for both limits
    // through "extra".
    return with(skill("range_unit_reverse", {{"id", Value("leech_drain")},     {"cooldown", Value(3)},
                                             {"range", Value(120)},            {"damage_min", Value(10)},
                                             {"damage_max", Value(20)},        {"factor_damage_reverted", Value(0.5f)},
                                             {"modifier", Value(mark)},        {"delay_in", Value(0.2f)},
                                             {"animation_start", Value("drain")}, {"animation_loop", Value("drainLoop")},
                                             {"animation_end", Value("drainEnd")}, {"on_loop_waiting", Value(true)},
                                             {"action_time", Value(0.2f)},     {"proyectile", Value(drop)}}),
                extra);
}

ValueMap sentry()
{
    // Two cooldowns are at work: "cooldown" is the 4 s before the owner gets ready,
    // "cooldown_shoot" the 2 s between shots while it stays ready.
    return skill("preparation", {{"cooldown", Value(4)},           {"cooldown_shoot", Value(2)},
                                 {"range", Value(180)},            {"animation_loop", Value("aim")},
                                 {"animation_shoot", Value("fire")}, {"animation_end", Value("lower")},
                                 {"action_time", Value(0.2f)},     {"proyectile", Value(parabola(8))}});
}

ValueMap charger(ValueMap extra = {})
{
    // The two projectiles differ in damage, 8 and 12, so a draw can be recognised by its damage.
    // The priorities 0.7 and 0.3 add up to 1.
    ValueMap light = parabola(8);
    light["priority"] = Value(0.7f);
    ValueMap heavy = parabola(12);
    heavy["priority"] = Value(0.3f);
    // Three shoot positions mean that at most three projectiles can wait at once. They have
    // different offsets, which lets a test tell which position each projectile took.
    return with(skill("range_with_charge",
                      {{"cooldown", Value(1.5f)},
                       {"range", Value(160)},
                       {"shoot_positions", Value(ValueVector{Value(xy(-18, 30)), Value(xy(0, 40)), Value(xy(18, 30))})},
                       {"animation_start_charge", Value("charge")},
                       {"animation_start_chargeShoot", Value("fire")},
                       {"animation_start", Value("fire")},
                       {"action_time", Value(0.2f)},
                       {"proyectile", Value(ValueVector{Value(light), Value(heavy)})}}),
                extra);
}

ValueMap boxShot()
{
    // The box's "open" key maps to the animation named "charge", so a test that wants to see the
    // box open has to look for "charge". The skill names no shooting animation of its own; the
    // test expects one for the left or the right side.
    return skill("range_on_box", {{"cooldown", Value(2.5f)},
                                  {"action_time", Value(0.3f)},
                                  {"box", Value(ValueMap{{"animations", Value(ValueMap{{"items", Value(ValueVector{
                                                                       Value(ValueMap{{"key", Value("idle")}, {"name", Value("idle")}}),
                                                                       Value(ValueMap{{"key", Value("open")}, {"name", Value("charge")}})})}})}})},
                                  {"proyectile", Value(parabola(6, false))}});
}

ValueMap parachute(const char* trooper = "sample_para")
{
    // The negative height puts the landing point 30 below the transport's position, and the
    // trooper then stands 30 above that point. For a transport at (300, 400) the landing point is
    // (300, 370) and the trooper stands at (300, 400).
    return skill("parachute",
                 {{"cooldown", Value(10)},
                  {"range", Value(250)},
                  {"animation_start", Value("drop")},
                  {"action_time", Value(0.2f)},
                  {"spawn_position", Value(ValueMap{{"position", Value(xy(-20, 60))}, {"position_flipped", Value(xy(20, 60))}})},
                  {"paratrooper", Value(ValueMap{{"unit", Value(trooper)}, {"height", Value(-30)}, {"duration", Value(2)}})}});
}

bool near(const Vec2& a, const Vec2& b, float tolerance = 0.01f)
{
    // Each axis is compared on its own, so the accepted area is a square and its edge counts as
    // near. A coordinate that is not a number fails the comparison.
    return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance;
}

// Holds the shared settings, animations, owner builders and observers. The row methods are public
// because the table at the end takes their addresses from outside the class; the helpers can stay
// protected, since the tests derive from it.
class BQSkillUnitRangedVariantsFamilyGLTest : public bqtest::BulletBench {
protected:
    void writeLevelFiles() override
    {
        const ValueMap walker{{"health", Value(100)}, {"speed", Value(40)}, {"walk_type", Value(1)}, {"hit_position", bqtest::point(0, 10)}};
        // Both riders share this list: the crew plays "pitch" for its splash and the gunner plays
        // "shoot".
        const ValueVector riderAnimations{Value(ValueMap{{"key", Value("shoot")}, {"name", Value("shoot")}}),
                                          Value(ValueMap{{"key", Value("pitch")}, {"name", Value("pitch")}})};
        const ValueMap crew{{"walk_type", Value(2)}, {"health", Value(10)}, {"can_be_targeted", Value(false)},
                            {"create_animations_on_init", Value(true)},
                            {"animations", Value(ValueMap{{"items", Value(riderAnimations)}})},
                            {"skills", Value(ValueVector{Value(splash())})}};
        // The gunner is a copy of the crew in which the skill list is replaced, so health, walk
        // type and animations stay the same for both riders.
        ValueMap gunner = crew;
        gunner["skills"] = Value(ValueVector{Value(gryphonShot())});
        // Builds a mount with one rider seated 20 above it. The rider's key has to be an entry of
        // the same units file. The list of seats sits in a "units" entry inside the outer "units"
        // map, and both levels are needed.
        const auto mount = [](const char* rider, int walkType) {
            const ValueMap seat{{"key", Value(rider)}, {"position", bqtest::point(0, 20)}};
            const ValueMap units{{"units", Value(ValueVector{Value(seat)})}};
            return ValueMap{{"health", Value(100)}, {"speed", Value(40)}, {"walk_type", Value(walkType)}, {"units", Value(units)}};
        };
        // Walk type 1 puts the sower on a path, while speed 0 keeps it at its node. The tests can
        // so count node distances from the place where it was spawned.
        const ValueMap sowerUnit = withAnimations(ValueMap{{"health", Value(100)}, {"speed", Value(0)}, {"walk_type", Value(1)},
                                                           {"skills", Value(ValueVector{Value(sower())})}},
                                                  {"idle", "walk", "shoot"});
        const ValueMap para{{"health", Value(20)}, {"speed", Value(30)}, {"walk_type", Value(2)}};
        // The keys here are the names the tests spawn by. The cart gets walk type 2 and stands, so
        // its position stays a fixed reference for the boulder; the gryphon gets walk type 1 and
        // has to be spawned on a path.
        writeAssetPlist("units_settings.plist",
                        {{"units", Value(ValueMap{{"walker", Value(walker)},
                                                  {"bench_crew", Value(crew)},
                                                  {"griffin_bombardier_rider", Value(gunner)},
                                                  {"bench_cart", Value(mount("bench_crew", 2))},
                                                  {"bench_gryphon", Value(mount("griffin_bombardier_rider", 1))},
                                                  {"bench_sower", Value(sowerUnit)},
                                                  {"sample_para", Value(para)}})}});
        // The "bench_mark" entry is a tag for the tests: it reaches the created object's settings
        // and tells the stake apart from other children of the crew.
        writeAssetPlist("commons_settings.plist", {{"bench_stake", Value(ValueMap{{"bench_mark", Value("stake")}})},
                                                   {"bench_box", Value(ValueMap{{"bench_mark", Value("box")}})}});
    }

    void SetUp() override
    {
        BulletBench::SetUp();
        // The number is the animation's length in frames of the animation, not in steps of the
        // game. At 12 for 0.4 s one such frame lasts two game steps.
        addAnimation("idle", 1);
        addAnimation("walk", 2);
        // 0.4 s each: longer than every action time of the sample settings.
        for (const char* name : {"shoot", "pitch", "drain", "fire", "charge", "shootLeft", "shootRight", "drop"}) {
            addAnimation(name, 12);
        }
        // By the same scale "lower" lasts 0.2 s and "drainEnd" 0.1 s, while "drainLoop" and "aim"
        // are short pieces meant to repeat.
        addAnimation("lower", 6);
        addAnimation("drainLoop", 2);
        addAnimation("drainEnd", 3);
        addAnimation("aim", 2);
    }

    // A standing unit of the army with the skills.
    BQUnit* unit(int army, const ValueVector& skills, const Vec2& at, ValueMap extra = {}, BQTower* tower = nullptr)
    {
        // The type is the name that turns up in trace entries, so a shot at a unit of army 1 reads
        // "shot bench_ally". Walk type 2 makes the unit stand unless "extra" says otherwise.
        ValueMap settings{{"type", Value(army == 1 ? "bench_ally" : "bench_foe")}, {"army_type", Value(army)},
                          {"health", Value(100)}, {"walk_type", Value(2)}, {"speed", Value(40)},
                          {"hit_position", bqtest::point(0, 10)}, {"modifier_position", bqtest::point(0, 10)}};
        // Runs before the skills and animations are added, so a test can change the walk type or
        // speed without building the whole map again.
        for (const auto& entry : extra) settings[entry.first] = entry.second;
        // Gives each unit the same fourteen names that SetUp adds, whatever its skills use. An
        // animation for a new skill has to be added in both places.
        return placeUnit(withAnimations(withSkills(settings, skills),
                                        {"idle", "walk", "shoot", "pitch", "drain", "drainLoop", "drainEnd", "aim", "fire", "lower",
                                         "charge", "shootLeft", "shootRight", "drop"}),
                         at, 1, tower);
    }

    // Every skill of the object and of its riders comes off its cooldown, so the first cast comes now.
    static void ready(BQGameObject* owner)
    {
        // Goes down through the riders as well, because a mount's skill sits on its rider:
        // clearing the cart alone would leave the crew's cooldown running. The recursion ends at a
        // unit that carries nobody.
        for (BQSkill* each : owner->getSkills()) each->clearCooldown();
        for (BQUnit* rider : owner->getUnits()) ready(rider);
    }

    // A soldier of the player's to shoot at.
    BQUnit* ally(const Vec2& at) { return unit(1, {}, at); }

    template <typename Skill>
    static Skill* skillOf(BQGameObject* owner, const char* id)
    {
        // The cast gives null when the skill is missing and also when it is of another class.
        // Since this function returns a value it can't use a fatal assertion, so the failure is
        // recorded and the null goes back to the caller.
        auto* found = dynamic_cast<Skill*>(owner->getSkill(id));
        EXPECT_NE(found, nullptr) << id;
        return found;
    }

    static std::vector<BQUnit*> unitsNamed(const std::string& name)
    {
        // Looks through the direct children of the entities layer. Units already marked as removed
        // are skipped, since they may still hang in the layer while they no longer count as being
        // in the level.
        std::vector<BQUnit*> found;
        for (engine::Node* child : BQUtils::getGameplayLayer("entities")->getChildren()) {
            auto* each = dynamic_cast<BQUnit*>(child);
            if (each != nullptr && each->getName() == name && !each->isRemoved()) found.push_back(each);
        }
        return found;
    }

    static std::vector<BQParachute*> parachutes()
    {
        // Parachutes are looked for in the top layer, whereas landed troopers are in the entities
        // layer. Being static, the function can be called from conditions that capture nothing.
        std::vector<BQParachute*> found;
        for (engine::Node* child : BQUtils::getGameplayLayer("top")->getChildren()) {
            if (auto* each = dynamic_cast<BQParachute*>(child)) found.push_back(each);
        }
        return found;
    }

    // Frames of the trace lines of one skill id with the event.
    std::vector<unsigned int> framesOf(const std::string& skillId, const std::string& event) const
    {
        // The frames come in trace order, so the difference of two neighbours is the time between
        // two events: 120 for 2 s. Two owners whose skills share an id would be mixed together.
        std::vector<unsigned int> frames;
        for (const BQSkillTraceEntry& entry : trace()) {
            if (entry.skillId == skillId && entry.event == event) frames.push_back(entry.frame);
        }
        return frames;
    }

    void clearBullets()
    {
        // Takes the bullets of one case out of the layer, so that the next case can count its own
        // from zero.
        for (BQBullet* bullet : bulletsInTop()) bullet->removeBullet();
    }

public:
    // --- One row per key, from the sample settings ---

    void splashRow()
    {
        // The skill belongs to the crew, but the boulder is expected to start above the cart and
        // fall on the cart's position. The row needs both units to tell the rider's place from the
        // mount's.
        BQUnit* cart = spawnUnit("bench_cart", kHere);
        ASSERT_NE(cart, nullptr);
        ASSERT_EQ(cart->getUnits().size(), 1u);
        BQUnit* crew = cart->getUnits().front();
        // Clears the rider's cooldown too, which is the one that matters here.
        ready(cart);
        ally(kHere + Vec2(40.0f, 0.0f));
        // stepUntil gives -1 when the condition has not come true within the given frames, and
        // otherwise the number of frames it took. That is why the results are compared with -1
        // throughout.
        ASSERT_NE(stepUntil([this] { return traceCount("splash", "action") == 1; }, kFramesPerSecond), -1)
            << testing::PrintToString(traceLines());
        EXPECT_EQ(traceEvents("splash").front(), "start");
        // The pitch object on the crew, at "position" in its space; the boulder follows after "shoot_delay".
        const auto stakes = [crew] {
            int count = 0;
            for (engine::Node* child : crew->getChildren()) {
                auto* object = dynamic_cast<BQCommonObject*>(child);
                // The settings tag picks out the stake; other children, such as sprites, fail the
                // cast or the comparison. Each stake found also has its position checked, so
                // calling this counts and checks in one go.
                if (object != nullptr && BQUtils::getValue(object->getSettings(), "bench_mark").asString() == "stake") {
                    ++count;
                    EXPECT_TRUE(near(object->getPosition(), Vec2(10.0f, 20.0f)));
                }
            }
            return count;
        };
        EXPECT_EQ(stakes(), 1);
        EXPECT_TRUE(bulletsInTop().empty());
        // 0.4 s is 24 frames. After 22 of them no boulder may exist yet, and the next wait allows
        // 4 more, so the shot has to fall within frames 23 to 26 after the action.
        stepFrames(static_cast<int>(0.4f * kFramesPerSecond) - 2);
        EXPECT_TRUE(bulletsInTop().empty()) << "not before the delay";
        ASSERT_NE(stepUntil([this] { return !bulletsInTop().empty(); }, 4), -1) << testing::PrintToString(traceLines());
        BQBullet* boulder = bulletsInTop().front();
        // The start is the mount's position plus the "height" of 60. The crew sits 20 above the
        // cart, so a start measured from the rider would miss this point.
        EXPECT_TRUE(near(boulder->getOrigin(), cart->getPosition() + Vec2(0.0f, 60.0f)));
        ASSERT_NE(boulder->getTarget(), nullptr);
        EXPECT_TRUE(near(boulder->getTarget()->getFloorPosition(), cart->getPosition()));
        // The target is a place without a unit, although an ally stands 40 away: the ally sets the
        // skill off but isn't what the boulder follows.
        EXPECT_EQ(boulder->getTarget()->getUnit(), nullptr);
        EXPECT_EQ(traceCount("splash", "shot bench_cart"), 1);
        // The "pitch" animation ends about 24 frames after the start, while the boulder comes at
        // about 42. The skill has thus finished before its projectile leaves.
        EXPECT_EQ(traceCount("splash", "finish"), 1) << "current only while its start animation plays";
    }

    void atPathRow()
    {
        // Node 40 leaves room on both sides: the band of 3 to 8 reaches from node 32 to node 48,
        // inside the path.
        BQUnit* sowerUnit = scene()->spawnUnitOnPath(BQPathSpawn("bench_sower", 0, 0, 40).withoutSpawnSkill());
        ASSERT_NE(sowerUnit, nullptr);
        ready(sowerUnit);
        ally(pathNode(0, 40) + Vec2(0.0f, 40.0f));
        ASSERT_NE(stepUntil([this] { return bulletsInTop().size() == 3; }, kFramesPerSecond), -1)
            << testing::PrintToString(traceLines());
        // Collects positions as a set, so two seeds aimed at the same node fall together and the
        // size drops below 3.
        std::set<std::pair<float, float>> seen;
        for (BQBullet* seed : bulletsInTop()) {
            ASSERT_NE(seed->getTarget(), nullptr);
            EXPECT_EQ(seed->getTarget()->getUnit(), nullptr);
            const Vec2 at = seed->getTarget()->getFloorPosition();
            seen.emplace(at.x, at.y);
            bool onNode = false;
            // Compares the target with 36 positions: three sub-paths, six offsets, ahead and
            // behind. Which sub-path a seed goes to is left open.
            for (int sub = 0; sub < 3; ++sub) {
                for (int offset = 3; offset <= 8; ++offset) {
                    onNode = onNode || near(at, pathNode(sub, 40 + offset)) || near(at, pathNode(sub, 40 - offset));
                }
            }
            EXPECT_TRUE(onNode) << at.x << "," << at.y << " is no node 3 to 8 away";
        }
        EXPECT_EQ(seen.size(), 3u) << "three different nodes";
        EXPECT_EQ(traceCount("range_at_path", "shot -"), 3);
    }

    void gryphonRow()
    {
        // The mount has to be on a path, since the row checks that it stops walking while its
        // rider shoots and goes on afterwards.
        BQUnit* mount = scene()->spawnUnitOnPath(BQPathSpawn("bench_gryphon", 0, 0, 10).withoutSpawnSkill());
        ASSERT_NE(mount, nullptr);
        ASSERT_EQ(mount->getUnits().size(), 1u);
        BQUnit* rider = mount->getUnits().front();
        ready(mount);
        stepFrames(10);
        EXPECT_TRUE(mount->isMoving()) << "no target: the mount walks";
        BQUnit* soldier = ally(mount->getPosition() + Vec2(60.0f, 20.0f));
        ASSERT_NE(stepUntil([this] { return traceCount("range_gryphon", "shot bench_ally") == 1; }, kFramesPerSecond), -1);
        // The rider's skill changes the walk type of the mount. The mount has no skill of its own
        // in the settings that would do so.
        EXPECT_EQ(mount->getWalkType(), BQUnit::kStanding);
        EXPECT_FALSE(mount->isMoving());
        const Vec2 stand = mount->getPosition();
        // One second is longer than the 0.4 s shooting animation and shorter than the 2 s
        // cooldown. The mount is therefore checked in the gap between two shots, where the lock
        // alone holds it.
        stepFrames(kFramesPerSecond);
        EXPECT_TRUE(near(mount->getPosition(), stand)) << "it stands while the rider shoots locked";
        EXPECT_TRUE(skillOf<BQSkillUnitAnimationRangeGryphon>(rider, "range_gryphon")->isLocked());
        // The target gone, the lock ends and the mount walks on.
        soldier->removeUnit(false);
        ASSERT_NE(stepUntil([mount] { return mount->getWalkType() == BQUnit::kPathWalker; }, kFramesPerSecond), -1);
        stepFrames(5);
        EXPECT_TRUE(mount->isMoving());
        // Being back to a path walker is not enough: the position must also have moved on from
        // where it stood.
        EXPECT_GT(mount->getPositionX(), stand.x);
    }

    void distancesRow()
    {
        BQUnit* owner = unit(1, {Value(sniper())}, kHere);
        auto* band = skillOf<BQSkillUnitAnimationRangeOnDistances>(owner, "range_unit_distances");
        ASSERT_NE(band, nullptr);
        // Both horizontal limits belong to the band: 50 and 200 pass, 49.9 and 200.5 fail. The
        // sign doesn't matter, as -50 passes too. The last row lies within the vertical limit with
        // 60 of 120 but has no horizontal distance, so it fails.
        const std::vector<std::pair<Vec2, bool>> rows{
            {Vec2(50.0f, 0.0f), true},    {Vec2(-50.0f, 0.0f), true}, {Vec2(200.0f, 0.0f), true},
            {Vec2(49.9f, 0.0f), false},   {Vec2(200.5f, 0.0f), false}, {Vec2(100.0f, 50.0f), true},
            {Vec2(0.0f, 60.0f), false}};
        for (const auto& row : rows) {
            // Offsets are measured from the owner's effective position, not from the position it
            // was placed at; using another reference would shift the rows that lie exactly on a
            // limit.
            BQUnit* target = enemy(owner->getEffectivePosition() + row.first);
            EXPECT_EQ(band->isValidTarget(target), row.second) << row.first.x << "," << row.first.y;
            // Each trial enemy goes at once, so that none is left as a target when the skill is
            // played for real below.
            target->removeUnit(false);
        }
        // In the game: a shot at the enemy inside the band only.
        ready(owner);
        enemy(owner->getEffectivePosition() + Vec2(30.0f, 0.0f));
        // The enemy at 30 is nearer but under the minimum of 50, so the shot has to go to this one
        // at 120, on the other side.
        BQUnit* far = enemy(owner->getEffectivePosition() + Vec2(-120.0f, 0.0f));
        ASSERT_NE(stepUntil([this] { return !bulletsInTop().empty(); }, kFramesPerSecond), -1);
        ASSERT_NE(bulletsInTop().front()->getTarget(), nullptr);
        EXPECT_EQ(bulletsInTop().front()->getTarget()->getUnit(), far);
    }

    void greatTRow()
    {
        BQUnit* owner = unit(1, {Value(skill("range_great_t", {{"range", Value(300)}, {"min_x_to_left_target", Value(100)},
                                                                {"animation_start", Value("shoot")}, {"action_time", Value(0.2f)},
                                                                {"proyectile", Value(parabola(5))}}))},
                             kHere);
        // The check is made directly on the skill, without playing it, so no cooldown or animation
        // takes part in this row.
        auto* leftOnly = skillOf<BQSkillUnitGreatTRangedAttack>(owner, "range_great_t");
        ASSERT_NE(leftOnly, nullptr);
        // The limit itself is excluded: at exactly 100 to the left the target is refused, at 101
        // it is taken. At 120 to the right it is refused, though the distance is greater than 100
        // and within the range of 300.
        for (const auto& row : std::vector<std::pair<float, bool>>{{-100.0f, false}, {-101.0f, true}, {-150.0f, true},
                                                                    {0.0f, false}, {120.0f, false}}) {
            BQUnit* target = enemy(owner->getFloorPosition() + Vec2(row.first, 0.0f));
            EXPECT_EQ(leftOnly->isValidTarget(target), row.second) << row.first;
            target->removeUnit(false);
        }
    }

    void reverseRow()
    {
        BQUnit* owner = unit(1, {Value(leech({{"damage_min", Value(15)}, {"damage_max", Value(15)}}))}, kHere);
        // Starting at half health leaves room for the heal; at full health a gain of 7 could not
        // be seen.
        owner->setHealth(50);
        ready(owner);
        BQUnit* prey = enemy(kHere + Vec2(40.0f, 0.0f));
        ASSERT_NE(stepUntil([this] { return traceCount("leech_drain", "action") == 1; }, kFramesPerSecond), -1);
        EXPECT_EQ(prey->getHealth(), 100) << "nothing before \"delay_in\"";
        EXPECT_TRUE(prey->hasModifier("leech_mark"));
        // "delay_in" is 0.2 s, which is 12 frames, and the wait allows 14. The damage belongs to
        // this moment and not to the action before it.
        ASSERT_NE(stepUntil([prey] { return prey->getHealth() < 100; }, kFramesPerSecond / 5 + 2), -1);
        EXPECT_EQ(prey->getHealth(), 85) << "the damage at once, not scaled";
        ASSERT_EQ(bulletsInTop().size(), 1u);
        BQBullet* drop = bulletsInTop().front();
        // Owner and target stand 40 apart, so a limit of 30 tells them apart: the drop starts near
        // the target and away from the owner, the reverse of a normal shot.
        EXPECT_LT(drop->getOrigin().distance(prey->getPosition()), 30.0f) << "from the target";
        EXPECT_GT(drop->getOrigin().distance(owner->getPosition()), 30.0f);
        ASSERT_NE(drop->getTarget(), nullptr);
        EXPECT_EQ(drop->getTarget()->getUnit(), nullptr);
        auto* drain = skillOf<BQSkillUnitAnimationRangeReverse>(owner, "leech_drain");
        ASSERT_NE(drain, nullptr);
        EXPECT_EQ(drain->getLastDamage(), 15);
        // The drop flies to a place, the owner's shoot position, and carries no unit as its
        // target. The heal therefore depends on the drop warning the skill and not on a hit.
        EXPECT_TRUE(near(drop->getTarget()->getFloorPosition(), drain->getShootPosition()));
        EXPECT_EQ(owner->getCurrentSkill(), drain) << "waiting for its drop";
        // The damage is done but the health is unchanged: the heal waits until the drop has come
        // back.
        EXPECT_EQ(owner->getHealth(), 50);
        ASSERT_NE(stepUntil([owner] { return owner->getCurrentSkill() == nullptr; }, 2 * kFramesPerSecond), -1);
        // Half of 15 is 7.5, cut to 7, so health goes from 50 to 57. Rounding up would give 58.
        EXPECT_EQ(owner->getHealth(), 57) << "half of 15, truncated";
        EXPECT_EQ(traceCount("leech_drain", "heal 7"), 1);
    }

    void preparationRow()
    {
        // A rally walker, so that a rally order reaches the skill.
        BQUnit* owner = unit(1, {Value(sentry())}, kHere, {{"walk_type", Value(0)}});
        // This local name hides the helper that clears cooldowns. The row doesn't want it anyway,
        // since it measures the first cooldown itself.
        auto* ready = skillOf<BQSkillUnitAnimationPreparation>(owner, "preparation");
        ASSERT_NE(ready, nullptr);
        stepFrames(1);
        EXPECT_EQ(owner->getCurrentSkill(), nullptr) << "its cooldown runs out first";
        const int started = stepUntil([owner, ready] { return owner->getCurrentSkill() == ready; }, 5 * kFramesPerSecond);
        ASSERT_NE(started, -1);
        // The cooldown of 4 s is 240 frames. One frame was stepped before counting began, and the
        // limit of 238 leaves one more for rounding.
        EXPECT_GE(started, 4 * kFramesPerSecond - 2);
        stepFrames(1);
        EXPECT_EQ(shownAnimation(owner), "aim");
        // Three seconds are longer than the 2 s between shots, so the silence comes from the
        // missing target and not from a cooldown still running.
        stepFrames(3 * kFramesPerSecond);
        EXPECT_TRUE(bulletsInTop().empty()) << "no shot without a target";
        BQUnit* target = enemy(kHere + Vec2(50.0f, 0.0f));
        // The second and third shot come 120 and 240 frames after the first, which fits in the 360
        // frames allowed.
        ASSERT_NE(stepUntil([this] { return traceCount("preparation", "action") == 3; }, 6 * kFramesPerSecond), -1);
        const std::vector<unsigned int> shots = framesOf("preparation", "action");
        // The spacing is checked to the exact frame, so a change that adds a single step between
        // shots makes this row fail.
        EXPECT_EQ(shots[2] - shots[1], static_cast<unsigned int>(2 * kFramesPerSecond)) << "2 s apart";
        EXPECT_EQ(shots[1] - shots[0], static_cast<unsigned int>(2 * kFramesPerSecond));
        EXPECT_EQ(traceCount("preparation", "shot grunt"), 3);
        EXPECT_EQ(owner->getCurrentSkill(), ready) << "still ready";
        // A rally order is refused; the sentry lowers its weapon and the skill ends.
        EXPECT_FALSE(owner->moveToRallyPoint(kHere + Vec2(0.0f, -40.0f), false, false));
        // One step is needed after the refused order before the "lower" animation is on show.
        stepFrames(1);
        EXPECT_EQ(shownAnimation(owner), "lower");
        // The skill stays current while "lower" plays for 0.2 s and then lets go, well within the
        // second allowed.
        ASSERT_NE(stepUntil([owner] { return owner->getCurrentSkill() == nullptr; }, kFramesPerSecond), -1);
        EXPECT_EQ(traceCount("preparation", "finish"), 1);
        target->removeUnit(false);
    }

    void chargeRow()
    {
        BQUnit* owner = unit(1, {Value(charger())}, kHere);
        auto* charge = skillOf<BQSkillUnitAnimationRangeWithCharge>(owner, "range_with_charge");
        ASSERT_NE(charge, nullptr);
        // No enemy exists yet, so each cast puts one projectile in waiting. With a cooldown of 1.5
        // s, three casts fit in the 6 s allowed.
        ASSERT_NE(stepUntil([charge] { return charge->getChargedProjectiles().size() == 3; }, 6 * kFramesPerSecond), -1);
        // The third projectile appears at the action, 0.2 s into a 0.4 s animation. Half a second
        // more brings the last "finish" into the trace, which the next check expects.
        stepFrames(kFramesPerSecond / 2);
        EXPECT_EQ(traceEvents("range_with_charge"),
                  (std::vector<std::string>{"start", "action", "charge 1", "finish", "start", "action", "charge 2", "finish",
                                            "start", "action", "charge 3", "finish"}));
        std::set<std::pair<float, float>> places;
        // The positions may be taken in any order, so the offsets are gathered in a set and
        // compared as a whole. Three equal entries would mean a position was used twice.
        for (BQBullet* stone : charge->getChargedProjectiles()) {
            const Vec2 offset = stone->getOrigin() - owner->getFloorPosition();
            places.emplace(offset.x, offset.y);
            EXPECT_EQ(stone->getTarget(), nullptr) << "waiting";
        }
        EXPECT_EQ(places, (std::set<std::pair<float, float>>{{-18.0f, 30.0f}, {0.0f, 40.0f}, {18.0f, 30.0f}}));
        // This list holds the positions still free. Each charge takes one out, so it is empty once
        // three projectiles wait.
        EXPECT_TRUE(charge->getShootPositions().empty());
        // Three seconds are twice the cooldown. A skill that didn't check for free positions would
        // have started a fourth time by now.
        stepFrames(3 * kFramesPerSecond);
        EXPECT_EQ(traceCount("range_with_charge", "start"), 3) << "all positions taken: it waits for a target";
        BQUnit* target = enemy(kHere + Vec2(50.0f, 0.0f));
        ASSERT_NE(stepUntil([this] { return traceCount("range_with_charge", "release 3 grunt") == 1; }, 2 * kFramesPerSecond), -1);
        EXPECT_TRUE(charge->getChargedProjectiles().empty());
        EXPECT_EQ(charge->getShootPositions().size(), 3u) << "positions refilled";
        // Three charges and one release make four actions: the waiting projectiles are let go
        // together and not one per cast.
        EXPECT_EQ(traceCount("range_with_charge", "action"), 4) << "one execution";
        for (BQBullet* stone : bulletsInTop()) {
            ASSERT_NE(stone->getTarget(), nullptr);
            EXPECT_EQ(stone->getTarget()->getUnit(), target);
        }
    }

    void boxRow()
    {
        // The skill picks its aim from the points stored for the tower's holder, so the row
        // supplies six: three sub-paths at node 10 and three at node 60. Without such points it
        // doesn't start, as a later test shows.
        BQHolderCache* cache = entities()->getHolderCacheAt(holders().at(0));
        ASSERT_NE(cache, nullptr);
        for (int sub = 0; sub < 3; ++sub) cache->addNode(pathNode(sub, 10));
        for (int sub = 0; sub < 3; ++sub) cache->addNode(pathNode(sub, 60));
        BQTower* tower = placeTower(ValueMap{}, 0);
        ASSERT_NE(tower, nullptr);
        const Vec2 seat = holders().at(0) + Vec2(0.0f, 10.0f);
        // The tower is handed to the gunner when it is made; this is how the skill finds the
        // holder's points.
        BQUnit* gunner = unit(1, {Value(boxShot())}, seat, {}, tower);
        auto* shot = skillOf<BQSkillUnitRangeOnABox>(gunner, "range_on_box");
        ASSERT_NE(shot, nullptr);
        BQBox* box = shot->getBox();
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(near(box->getPosition(), seat));
        EXPECT_EQ(box->getParent(), BQUtils::getGameplayLayer("entities"));
        // The box is a child of the entities layer and not of the gunner, so the list of spawned
        // objects is what ties it to the gunner.
        EXPECT_TRUE(gunner->getSpawnedObjects().contains(box));
        std::set<std::string> sides;
        for (int shots = 1; shots <= 4; ++shots) {
            // The count runs on over all rounds, so each round waits for the next start. Three
            // seconds cover the cooldown of 2.5 s. No enemy is placed, as the skill fires at
            // points.
            ASSERT_NE(stepUntil([this, shots] { return traceCount("range_on_box", "start") == shots; }, 3 * kFramesPerSecond), -1);
            const BQTarget* aim = shot->getFixedTarget();
            ASSERT_NE(aim, nullptr);
            // The position is copied at the start of the shot so that the shell can be compared
            // with it later in the round.
            const Vec2 at = aim->getFloorPosition();
            EXPECT_TRUE(near(at, pathNode(0, 10)) || near(at, pathNode(1, 10)) || near(at, pathNode(2, 10)) ||
                        near(at, pathNode(0, 60)) || near(at, pathNode(1, 60)) || near(at, pathNode(2, 60)));
            stepFrames(1);
            const std::string shown = shownAnimation(gunner);
            // The side depends on the aim alone: a point left of the gunner gives "shootLeft", and
            // one at the same x or further right gives "shootRight".
            EXPECT_EQ(shown, at.x < gunner->getPositionX() ? "shootLeft" : "shootRight");
            sides.insert(shown);
            EXPECT_EQ(shownAnimation(box), "charge") << "the box opens";
            // Shells of earlier rounds may still be in the air, so a new one is recognised by the
            // growing count and then taken from the end of the list.
            const std::size_t before = bulletsInTop().size();
            ASSERT_NE(stepUntil([this, before] { return bulletsInTop().size() > before; }, kFramesPerSecond / 2), -1);
            BQBullet* shell = bulletsInTop().back();
            EXPECT_TRUE(near(shell->getOrigin(), gunner->getPosition()));
            ASSERT_NE(shell->getTarget(), nullptr);
            EXPECT_TRUE(near(shell->getTarget()->getFloorPosition(), at));
        }
        EXPECT_EQ(traceCount("range_on_box", "shot -"), 4);
    }

    void parachuteRow()
    {
        // The transport belongs to army 0, which the parachute and the trooper are expected to
        // take over.
        BQUnit* transport = unit(0, {Value(parachute())}, Vec2(300.0f, 400.0f));
        ready(transport);
        ally(Vec2(400.0f, 400.0f));
        ASSERT_NE(stepUntil([] { return !parachutes().empty(); }, kFramesPerSecond), -1);
        EXPECT_EQ(traceCount("parachute", "finish"), 1) << "released as the drop animation ends";
        BQParachute* chute = parachutes().front();
        // The drop starts at (300 - 20, 400 + 60). The wide tolerance of 2 allows for movement the
        // parachute may already have made in the step it was found.
        EXPECT_TRUE(near(chute->getPosition(), Vec2(280.0f, 460.0f), 2.0f));
        // The landing point is 30 below the transport: 400 - 30 = 370.
        EXPECT_TRUE(near(chute->getLandingPoint(), Vec2(300.0f, 370.0f)));
        EXPECT_EQ(chute->getArmyType(), 0);
        // Half-way the curve bulges to the left of the straight line (control points -150 and 100).
        stepFrames(kFramesPerSecond);
        // The landing point at x 300 lies to the right of the start at 280, so a straight flight
        // would be at x 280 or more. Anything less shows the bulge.
        EXPECT_LT(chute->getPositionX(), 280.0f);
        EXPECT_GT(chute->getHeight(), 0.0f);
        // 60 of the 120 frames of the flight are used up; the rest plus 5 is the limit for
        // landing.
        ASSERT_NE(stepUntil([] { return !unitsNamed("sample_para").empty(); }, kFramesPerSecond + 5), -1);
        BQUnit* trooper = unitsNamed("sample_para").front();
        // The trooper appears at the landing point raised by 30 again, so at y 400 and not at 370.
        EXPECT_TRUE(near(trooper->getPosition(), Vec2(300.0f, 400.0f), 0.5f));
        EXPECT_EQ(trooper->getArmyType(), 0);
        EXPECT_TRUE(trooper->isFlippedX()) << "facing opposite to the parachute";
        EXPECT_TRUE(parachutes().empty()) << "the parachute goes on landing";
        EXPECT_EQ(trooper->getCurrentSkill(), nullptr);
        transport->removeUnit(false);
    }
};

using RangedFamily = BQSkillUnitRangedVariantsFamilyGLTest;

// --- Edge rows ---

TEST_F(RangedFamily, SplashOfARiderWithoutAMountFallsOnTheRiderItself)
{
    // The same skill as in the table row, but the unit stands alone, so both the start and the
    // target are measured from the unit itself.
    BQUnit* crew = unit(0, {Value(splash())}, kHere);
    ready(crew);
    ally(kHere + Vec2(40.0f, 0.0f));
    ASSERT_NE(stepUntil([this] { return !bulletsInTop().empty(); }, kFramesPerSecond), -1);
    BQBullet* boulder = bulletsInTop().front();
    EXPECT_TRUE(near(boulder->getOrigin(), crew->getPosition() + Vec2(0.0f, 60.0f)));
    ASSERT_NE(boulder->getTarget(), nullptr);
    EXPECT_TRUE(near(boulder->getTarget()->getFloorPosition(), crew->getPosition()));
}

TEST_F(RangedFamily, PathTargetsAreFewerWhenCandidatesRunOutAndNoneWithoutAPathPlace)
{
    // Three nodes before the path's last legal stretch ends, with a band of 3 to 4 nodes: the nodes ahead are
    // off limits, and behind the search takes one at 3 and one at 4 nodes.
    int lastLegal = kPathNodes - 1;
    while (lastLegal > 0 && scene()->isPathNodeIllegal(0, lastLegal, false)) --lastLegal;
    // Each candidate needs its node to be legal, so a place close to the end cuts off the nodes
    // ahead and leaves those behind.
    BQUnit* nearEnd = scene()->spawnUnitOnPath(BQPathSpawn("bench_sower", 0, 0, lastLegal - 3).withoutSpawnSkill());
    ASSERT_NE(nearEnd, nullptr);
    auto* sow = skillOf<BQSkillUnitAnimationRangeAtPath>(nearEnd, "range_at_path");
    ASSERT_NE(sow, nullptr);
    // Sets the skill up again with a narrower band, 3 to 4 nodes. The level data is loaded again
    // after it, since the skill has been given new settings.
    ASSERT_TRUE(sow->init(nearEnd, sower({{"max_nodes", Value(4)}})));
    sow->loadLevelData();
    const int node = nearEnd->getDataPath(true, 0).nodeIndex;
    // Guards the premise of the test. If the last legal node were 90, the unit would be spawned at
    // 87, and 87 + 3 would still be legal; the node it reports has to be at least 88 for the nodes
    // ahead to drop out.
    ASSERT_GT(node + 3, lastLegal) << "the nodes ahead are off limits";
    ASSERT_TRUE(sow->choosePathTargets());
    EXPECT_EQ(sow->getTargets().size(), 2u) << "3 asked, 2 candidates";
    for (BQTarget* target : sow->getTargets()) {
        const Vec2 at = target->getFloorPosition();
        // The two candidates lie on different sub-paths: the one 3 nodes back on sub-path 0, the
        // one 4 nodes back on sub-path 1. The order is left open.
        EXPECT_TRUE(near(at, pathNode(0, node - 3)) || near(at, pathNode(1, node - 4))) << at.x << "," << at.y;
    }
    ASSERT_NE(sow->getFixedTarget(), nullptr);
    // The first of the chosen targets also serves as the skill's fixed target, and it is the same
    // object, not a copy.
    EXPECT_EQ(sow->getFixedTarget(), sow->getTargets().at(0));
    nearEnd->removeUnit(false);

    // A path walker that has no place on a path yet: never fires.
    BQUnit* stray = unit(0, {Value(sower())}, Vec2(300.0f, 600.0f), {{"walk_type", Value(1)}, {"speed", Value(0)}});
    // An index of -1 takes the unit off the path; the next line makes sure that this really counts
    // as no valid node before the skill is asked.
    stray->setNodeIndex(-1);
    ASSERT_FALSE(BQUtils::isValidPathNode(stray->getDataPath(true, 0)));
    ready(stray);
    EXPECT_FALSE(skillOf<BQSkillUnitAnimationRangeAtPath>(stray, "range_at_path")->choosePathTargets());
    // Three seconds are longer than the 2 s cooldown, which was also cleared, so a cast would have
    // had time to start.
    stepFrames(3 * kFramesPerSecond);
    // Checked again after stepping, because a unit that had found a path place in the meantime
    // would make the missing start mean nothing.
    EXPECT_FALSE(BQUtils::isValidPathNode(stray->getDataPath(true, 0)));
    EXPECT_EQ(traceCount("range_at_path", "start"), 0);
    EXPECT_TRUE(bulletsInTop().empty());
}

TEST_F(RangedFamily, PathTargetsOfABandOfNoWidthAreNone)
{
    BQUnit* flat = scene()->spawnUnitOnPath(BQPathSpawn("bench_sower", 0, 0, 40).withoutSpawnSkill());
    ASSERT_NE(flat, nullptr);
    auto* sow = skillOf<BQSkillUnitAnimationRangeAtPath>(flat, "range_at_path");
    ASSERT_NE(sow, nullptr);
    // A band of 3 to 3 gives no target, even though a node 3 away exists, and so does one whose
    // minimum lies above its maximum. Both leave the choice empty instead of failing.
    for (const auto& band : std::vector<std::pair<int, int>>{{3, 3}, {5, 3}}) {
        ASSERT_TRUE(sow->init(flat, sower({{"min_nodes", Value(band.first)}, {"max_nodes", Value(band.second)}})));
        EXPECT_FALSE(sow->choosePathTargets()) << band.first << ".." << band.second;
    }
}

TEST_F(RangedFamily, PathTargetsWithoutALimitTakeEveryCandidate)
{
    BQUnit* owner = scene()->spawnUnitOnPath(BQPathSpawn("bench_sower", 0, 0, 40).withoutSpawnSkill());
    ASSERT_NE(owner, nullptr);
    auto* sow = skillOf<BQSkillUnitAnimationRangeAtPath>(owner, "range_at_path");
    ASSERT_NE(sow, nullptr);
    // A limit of 0 means no limit. The maximum of 4 keeps the band small enough for the candidates
    // to be counted by hand.
    ASSERT_TRUE(sow->init(owner, sower({{"max_targets", Value(0)}, {"max_nodes", Value(4)}})));
    sow->loadLevelData();
    // Two offsets in two directions make four candidates: one node per offset and side, not one
    // per sub-path.
    ASSERT_TRUE(sow->choosePathTargets());
    // Offsets 3 and 4, ahead and behind.
    EXPECT_EQ(sow->getTargets().size(), 4u);
}

TEST_F(RangedFamily, GryphonShotWithoutAMountShootsAsAPlainRangedSkill)
{
    BQUnit* rider = unit(0, {Value(gryphonShot())}, kHere);
    ready(rider);
    BQUnit* soldier = ally(kHere + Vec2(40.0f, 0.0f));
    ASSERT_NE(stepUntil([this] { return traceCount("range_gryphon", "shot bench_ally") == 1; }, kFramesPerSecond), -1);
    auto* shot = skillOf<BQSkillUnitAnimationRangeGryphon>(rider, "range_gryphon");
    ASSERT_NE(shot, nullptr);
    // Confirms that the rider really has no mount, which the cancel below depends on.
    EXPECT_EQ(rider->getHost(), nullptr);
    // Locked between shots like any ranged skill; a cancel has no mount to send walking: the plain cancel.
    ASSERT_NE(stepUntil([shot] { return shot->isLocked(); }, kFramesPerSecond), -1);
    ASSERT_TRUE(shot->cancel(true));
    EXPECT_EQ(rider->getCurrentSkill(), nullptr);
    soldier->removeUnit(false);
}

TEST_F(RangedFamily, CancelledGryphonShotLetsTheMountWalkAtOnce)
{
    BQUnit* mount = scene()->spawnUnitOnPath(BQPathSpawn("bench_gryphon", 0, 0, 10).withoutSpawnSkill());
    ASSERT_NE(mount, nullptr);
    BQUnit* rider = mount->getUnits().front();
    ready(mount);
    ally(mount->getPosition() + Vec2(60.0f, 20.0f));
    // The mount stands once its rider has begun to shoot, so this wait finds the moment at which
    // there is something to cancel.
    ASSERT_NE(stepUntil([mount] { return mount->getWalkType() == BQUnit::kStanding; }, kFramesPerSecond), -1);
    auto* shot = skillOf<BQSkillUnitAnimationRangeGryphon>(rider, "range_gryphon");
    ASSERT_NE(shot, nullptr);
    stepFrames(3);
    ASSERT_EQ(rider->getCurrentSkill(), shot);
    // No frame is stepped between the cancel and the checks, so the mount must get its walk type
    // back inside the cancel itself.
    ASSERT_TRUE(shot->cancel(true));
    EXPECT_EQ(mount->getWalkType(), BQUnit::kPathWalker);
    EXPECT_TRUE(mount->isMoving());
}

TEST_F(RangedFamily, GryphonAngleFollowsTheRidersFacing)
{
    BQUnit* rider = unit(0, {Value(gryphonShot())}, kHere);
    auto* shot = skillOf<BQSkillUnitAnimationRangeGryphon>(rider, "range_gryphon");
    ASSERT_NE(shot, nullptr);
    // The facing values 1 and 2 stand for "up" and "down", and 0, 3 and 4 share "lateral".
    for (const auto& row : std::vector<std::pair<int, std::string>>{{0, "lateral"}, {1, "up"}, {2, "down"}, {3, "lateral"},
                                                                     {4, "lateral"}}) {
        rider->setFacing(row.first);
        shot->chooseAngleAnimation();
        EXPECT_EQ(shot->getAngleAnimation(), row.second) << row.first;
    }
    // Sets "down" first, because the start value must differ from "lateral" to show that an
    // unlisted facing such as 7 changes nothing.
    rider->setFacing(2);
    shot->chooseAngleAnimation();
    rider->setFacing(7);
    shot->chooseAngleAnimation();
    EXPECT_EQ(shot->getAngleAnimation(), "down") << "another facing keeps the name";
}

TEST_F(RangedFamily, ReverseTargetDyingDuringTheDelayTakesNoDamageAndGivesNoHeal)
{
    BQUnit* owner = unit(1, {Value(leech())}, kHere);
    ready(owner);
    owner->setHealth(50);
    BQUnit* prey = enemy(kHere + Vec2(40.0f, 0.0f));
    ASSERT_NE(stepUntil([this] { return traceCount("leech_drain", "action") == 1; }, kFramesPerSecond), -1);
    // The target dies after the action and before the 0.2 s of "delay_in" are over, so the skill
    // is caught between its two halves.
    prey->die(false, false, false, true);
    // The skill still has to let go of its owner. With no drop on its way there is no warning to
    // wait for, and it must end within a second.
    ASSERT_NE(stepUntil([owner] { return owner->getCurrentSkill() == nullptr; }, kFramesPerSecond), -1);
    EXPECT_TRUE(bulletsInTop().empty()) << "no drop";
    EXPECT_EQ(owner->getHealth(), 50) << "no heal";
    EXPECT_EQ(traceCount("leech_drain", "shot grunt"), 0);
    auto* drain = skillOf<BQSkillUnitAnimationRangeReverse>(owner, "leech_drain");
    ASSERT_NE(drain, nullptr);
    // The last damage stays at 0, so there is nothing from which a heal could be worked out.
    EXPECT_EQ(drain->getLastDamage(), 0);
}

TEST_F(RangedFamily, ReverseShotWhoseDropNeverWarnsEndsAfterItsWatchdog)
{
    // Has no "warn_skill" entry. Passed as the whole "proyectile", it replaces the sample's drop,
    // name included.
    ValueMap silent = parabola(0, false);
    BQUnit* owner = unit(1, {Value(leech({{"proyectile", Value(silent)}, {"damage_min", Value(15)}, {"damage_max", Value(15)}}))}, kHere);
    owner->setHealth(50);
    ready(owner);
    enemy(kHere + Vec2(40.0f, 0.0f));
    const int started = stepUntil([this] { return traceCount("leech_drain", "start") == 1; }, kFramesPerSecond);
    ASSERT_NE(started, -1);
    // 0.2 s to the action and 3 s of waiting make 192 frames. The skill must still be current
    // after 189 and finish within the 15 that follow, so by frame 204.
    stepFrames(static_cast<int>((0.2f + 3.0f) * kFramesPerSecond) - 3);
    EXPECT_NE(owner->getCurrentSkill(), nullptr) << "still waiting";
    ASSERT_NE(stepUntil([this] { return traceCount("leech_drain", "finish") == 1; }, 15), -1) << testing::PrintToString(traceLines());
    EXPECT_EQ(owner->getHealth(), 50) << "no drop came back: no heal";
}

TEST_F(RangedFamily, PreparationCooldownWaitsWhileTheOwnerWalks)
{
    BQUnit* owner = unit(1, {Value(sentry())}, kHere, {{"walk_type", Value(0)}, {"speed", Value(20)}});
    ASSERT_TRUE(owner->moveToRallyPoint(kHere + Vec2(100.0f, 0.0f), false, true));
    // After 250 frames the 4 s cooldown would be over, yet the owner is still on its way: 100
    // units at speed 20 outlast it. A start seen here would mean the cooldown ran during the walk.
    stepFrames(4 * kFramesPerSecond + 10);
    EXPECT_TRUE(owner->isMoving());
    EXPECT_EQ(traceCount("preparation", "start"), 0);
    const int arrived = stepUntil([owner] { return !owner->isMoving(); }, 3 * kFramesPerSecond);
    ASSERT_NE(arrived, -1);
    const int started = stepUntil([this] { return traceCount("preparation", "start") == 1; }, 5 * kFramesPerSecond);
    // Counted from the arrival. Had the cooldown run while walking, the skill would start almost
    // at once instead of after 240 frames or so.
    EXPECT_GE(started, 4 * kFramesPerSecond - 2) << "the full cooldown after the walk";
}

TEST_F(RangedFamily, PreparationTurnsAMirroredOwnerTowardsAPathStartOnItsRight)
{
    // The bench path starts at x 100: an owner left of it faces right; one right of it keeps its facing.
    BQUnit* west = unit(1, {Value(sentry())}, Vec2(60.0f, 384.0f));
    BQUnit* east = unit(1, {Value(sentry())}, Vec2(400.0f, 384.0f));
    // Both owners are mirrored first, so they start out alike and a difference afterwards comes
    // from where they stand.
    west->flipX(true);
    east->flipX(true);
    ready(west);
    ready(east);
    // Both get ready in the next step, and turn as they do.
    stepFrames(2);
    EXPECT_EQ(traceCount("preparation", "start"), 2);
    EXPECT_FALSE(west->isFlippedX());
    // At x 400 the path start at 100 is on the left, which a mirrored unit already faces, so it
    // stays mirrored.
    EXPECT_TRUE(east->isFlippedX());
}

TEST_F(RangedFamily, ChargeWithATargetAtOnceShootsOneFreshProjectile)
{
    BQUnit* owner = unit(1, {Value(charger())}, kHere);
    ready(owner);
    // The enemy is there before the first step, so the skill has a target at its first cast and no
    // projectile goes into waiting.
    BQUnit* target = enemy(kHere + Vec2(50.0f, 0.0f));
    ASSERT_NE(stepUntil([this] { return !bulletsInTop().empty(); }, kFramesPerSecond), -1);
    EXPECT_EQ(traceCount("range_with_charge", "shot grunt"), 1);
    EXPECT_EQ(shownAnimation(owner), "fire") << "the \"_chargeShoot\" animation";
    BQBullet* stone = bulletsInTop().front();
    ASSERT_NE(stone->getTarget(), nullptr);
    EXPECT_EQ(stone->getTarget()->getUnit(), target);
    const Vec2 offset = stone->getOrigin() - owner->getFloorPosition();
    // Any of the three positions will do, as the skill's choice among them is not fixed.
    EXPECT_TRUE(near(offset, Vec2(-18.0f, 30.0f)) || near(offset, Vec2(0.0f, 40.0f)) || near(offset, Vec2(18.0f, 30.0f)));
}

TEST_F(RangedFamily, ChargeWithoutShootAnimationReleasesInTheStepItStarts)
{
    BQUnit* owner = unit(1, {Value(charger({{"has_shoot_animation", Value(false)}}))}, kHere);
    auto* charge = skillOf<BQSkillUnitAnimationRangeWithCharge>(owner, "range_with_charge");
    ASSERT_NE(charge, nullptr);
    // One cooldown of 1.5 s passes before the first projectile waits. The enemy is added right
    // after, so that exactly one is released.
    ASSERT_NE(stepUntil([charge] { return charge->getChargedProjectiles().size() == 1; }, 2 * kFramesPerSecond), -1);
    enemy(kHere + Vec2(50.0f, 0.0f));
    ASSERT_NE(stepUntil([this] { return traceCount("range_with_charge", "release 1 grunt") == 1; }, 2 * kFramesPerSecond), -1);
    const std::vector<unsigned int> starts = framesOf("range_with_charge", "start");
    const std::vector<unsigned int> finishes = framesOf("range_with_charge", "finish");
    ASSERT_FALSE(starts.empty());
    // The last start and the last finish fall in the same frame, which shows that the release
    // doesn't hold the owner for any animation time.
    EXPECT_EQ(starts.back(), finishes.back()) << "no animation";
    EXPECT_EQ(owner->getCurrentSkill(), nullptr);
}

TEST_F(RangedFamily, ChargeWithoutShootPositionsFiresFromTheFloor)
{
    BQUnit* owner = unit(1, {Value(charger({{"shoot_positions", Value(ValueVector{})}}))}, kHere);
    // Two seconds are longer than the 1.5 s cooldown, so a charge would have shown itself by now.
    stepFrames(2 * kFramesPerSecond);
    EXPECT_TRUE(bulletsInTop().empty()) << "nothing to charge";
    enemy(kHere + Vec2(50.0f, 0.0f));
    ASSERT_NE(stepUntil([this] { return !bulletsInTop().empty(); }, kFramesPerSecond), -1);
    // With no position to choose from, the projectile starts at the owner's floor position without
    // an offset.
    EXPECT_TRUE(near(bulletsInTop().front()->getOrigin(), owner->getFloorPosition()));
}

TEST_F(RangedFamily, ChargeProjectileChoiceFollowsThePriorities)
{
    BQUnit* owner = unit(1, {Value(charger())}, kHere);
    auto* charge = skillOf<BQSkillUnitAnimationRangeWithCharge>(owner, "range_with_charge");
    ASSERT_NE(charge, nullptr);
    int heavy = 0;
    constexpr int kDraws = 400;
    // A draw counts as heavy when its damage is 12; nothing else is fired or stepped, as the
    // choice is called directly.
    for (int draw = 0; draw < kDraws; ++draw) heavy += charge->chooseProjectile().at("damage_min").asInt() == 12 ? 1 : 0;
    // A priority of 0.3 gives about 120 heavy draws in 400. The limits of 80 and 160 lie more than
    // four standard deviations away, so chance alone hardly fails the test.
    EXPECT_GT(heavy, kDraws * 2 / 10);
    EXPECT_LT(heavy, kDraws * 4 / 10);
}

TEST_F(RangedFamily, BoxShooterWithoutATowerOrHolderPointsNeverStarts)
{
    // Two different lacks are tested: this gunner has no tower at all, while the next one sits on
    // a tower whose holder was given no points.
    BQUnit* loose = unit(1, {Value(boxShot())}, kHere);
    BQTower* tower = placeTower(ValueMap{}, 1);
    ASSERT_NE(tower, nullptr);
    // Its own id keeps its trace entries apart from those of the other gunner.
    BQUnit* bare = unit(1, {Value(with(boxShot(), {{"id", Value("bare")}}))}, holders().at(1), {}, tower);
    ASSERT_NE(bare, nullptr);
    // Four seconds are longer than the cooldown of 2.5 s, so the absence of a start isn't a matter
    // of waiting.
    stepFrames(4 * kFramesPerSecond);
    EXPECT_EQ(traceCount("range_on_box", "start"), 0);
    EXPECT_EQ(traceCount("bare", "start"), 0);
    EXPECT_NE(skillOf<BQSkillUnitRangeOnABox>(loose, "range_on_box")->getBox(), nullptr) << "the box is there all the same";
}

// The box a gunner shoots from is its own: a post sold takes its gunner and the box along, and a gunner killed
// leaves no box standing in the level.
TEST_F(RangedFamily, AGunnersBoxLeavesTheLevelWithTheGunner)
{
    struct Case {
        const char* name;
        bool sold;
    };
    // The post goes back to the same holder in each round, so each round must leave that holder
    // free again.
    for (const Case& row : {Case{"post sold", true}, Case{"gunner killed", false}}) {
        SCOPED_TRACE(row.name);
        BQTower* post = placeTower(ValueMap{}, 0);
        ASSERT_NE(post, nullptr);
        BQUnit* gunner = unit(1, {Value(boxShot())}, holders().at(0) + Vec2(0.0f, 10.0f), {}, post);
        // Makes the gunner one of the post's soldiers, so that removing the post also removes the
        // gunner.
        post->addSoldier(gunner);
        BQBox* box = skillOf<BQSkillUnitRangeOnABox>(gunner, "range_on_box")->getBox();
        ASSERT_NE(box, nullptr);
        ASSERT_EQ(box->getParent(), BQUtils::getGameplayLayer("entities"));
        // Held so that both can still be asked once the level let them go.
        box->retain();
        // Without these extra references both objects could be freed when they leave the level,
        // and the checks below would read freed memory. Each one is given back at the end of the
        // round.
        gunner->retain();
        if (row.sold) {
            post->removeFromGame();
        } else {
            gunner->die(true, false, false, true);
        }
        stepFrames(kFramesPerSecond);
        EXPECT_TRUE(gunner->isRemoved());
        EXPECT_EQ(box->getParent(), nullptr) << "no box stays behind";
        // The gunner has to drop the box from its own list too, not just have it taken out of the
        // layer.
        EXPECT_TRUE(gunner->getSpawnedObjects().empty());
        // Killing the gunner leaves the post standing, so it is removed here; in the other case it
        // is already gone.
        if (!row.sold) post->removeFromGame();
        gunner->release();
        box->release();
    }
}

// The shots a charger keeps waiting over its head go when it leaves the level, on its own or seated on a tower
// that stays (the tower keeps them); the shots it has let go fly on to their target.
TEST_F(RangedFamily, ChargedShotsLeaveWithTheirShooterAndShotsLetGoFlyOn)
{
    struct Case {
        const char* name;
        bool seated;
    };
    for (const Case& row : {Case{"on its own", false}, Case{"seated on a tower", true}}) {
        SCOPED_TRACE(row.name);
        BQTower* seat = row.seated ? placeTower(ValueMap{}, 1) : nullptr;
        BQUnit* owner = unit(1, {Value(charger())}, kHere);
        // The tower holds on to a unit owned this way. The unit's death then doesn't bring its
        // destruction, and its waiting shots must go all the same.
        if (seat != nullptr) seat->addOwnedUnit(owner);
        auto* charge = skillOf<BQSkillUnitAnimationRangeWithCharge>(owner, "range_with_charge");
        ASSERT_NE(charge, nullptr);
        ASSERT_NE(stepUntil([charge] { return charge->getChargedProjectiles().size() == 3; }, 6 * kFramesPerSecond), -1);
        ASSERT_EQ(bulletsInTop().size(), 3u);
        // No enemy has appeared, so the three projectiles are still waiting and have no target
        // when the owner dies.
        owner->die(true, false, false, true);
        stepFrames(kFramesPerSecond);
        EXPECT_TRUE(bulletsInTop().empty()) << "no shot hangs in the air for a shooter that is gone";
        if (seat != nullptr) seat->removeFromGame();
        // Keeps a failed round from disturbing the next, which asserts that exactly three bullets
        // are in the layer.
        clearBullets();
    }

    BQUnit* second = unit(1, {Value(charger())}, kHere);
    auto* charge = skillOf<BQSkillUnitAnimationRangeWithCharge>(second, "range_with_charge");
    ASSERT_NE(charge, nullptr);
    ASSERT_NE(stepUntil([charge] { return charge->getChargedProjectiles().size() == 3; }, 6 * kFramesPerSecond), -1);
    BQUnit* target = enemy(kHere + Vec2(50.0f, 0.0f));
    ASSERT_NE(stepUntil([this] { return traceCount("range_with_charge", "release 3 grunt") == 1; }, 2 * kFramesPerSecond), -1);
    second->die(true, false, false, true);
    // Checked without a step in between, so the death itself must not take the released
    // projectiles along.
    EXPECT_EQ(bulletsInTop().size(), 3u) << "the shots on their way stay";
    // Compares health with its maximum, so any of the three hits is enough, whichever projectile
    // it came from.
    EXPECT_NE(stepUntil([target] { return target->getHealth() < target->getMaxHealth(); }, 3 * kFramesPerSecond), -1)
        << "and strike";
}

TEST_F(RangedFamily, FlippedTransportDropsFromItsOtherHatchOnAMirroredCurve)
{
    BQUnit* transport = unit(0, {Value(parachute())}, Vec2(300.0f, 400.0f));
    ready(transport);
    // Mirrored before the first step, so the drop uses "position_flipped": 300 + 20 gives the
    // start at x 320.
    transport->flipX(true);
    ally(Vec2(400.0f, 400.0f));
    ASSERT_NE(stepUntil([] { return !parachutes().empty(); }, kFramesPerSecond), -1);
    BQParachute* chute = parachutes().front();
    EXPECT_TRUE(near(chute->getPosition(), Vec2(320.0f, 460.0f), 2.0f));
    stepFrames(kFramesPerSecond);
    // The bulge goes to the right here, where the unmirrored transport's goes to the left.
    EXPECT_GT(chute->getPositionX(), 320.0f) << "the bulge mirrored";
    ASSERT_NE(stepUntil([] { return !unitsNamed("sample_para").empty(); }, kFramesPerSecond + 5), -1);
    // The trooper faces the other way from its parachute here as well, so from a mirrored
    // transport it comes out unmirrored.
    EXPECT_FALSE(unitsNamed("sample_para").front()->isFlippedX());
}

TEST_F(RangedFamily, MovingTransportNeverDropsAndAnUnknownTrooperLandsNothing)
{
    BQUnit* moving = unit(0, {Value(parachute())}, Vec2(300.0f, 400.0f), {{"walk_type", Value(0)}, {"speed", Value(5)}});
    ready(moving);
    // At speed 5 the 200 units to the rally point take far longer than the 2 s stepped, so the
    // transport is moving during the whole check.
    ASSERT_TRUE(moving->moveToRallyPoint(Vec2(300.0f, 200.0f), false, true));
    ally(Vec2(400.0f, 400.0f));
    stepFrames(2 * kFramesPerSecond);
    EXPECT_EQ(traceCount("parachute", "start"), 0);
    // Removed so that it can't arrive and drop something while the second transport is watched.
    moving->removeUnit(false);

    BQUnit* broken = unit(0, {Value(with(parachute("no_such_trooper"), {{"id", Value("broken")}}))}, Vec2(300.0f, 420.0f));
    ASSERT_NE(broken, nullptr);
    ready(broken);
    // The drop itself still happens with an unknown trooper name; the name is missed on landing.
    ASSERT_NE(stepUntil([this] { return traceCount("broken", "drop") == 1; }, kFramesPerSecond), -1);
    // Output is captured from after the drop until past the landing, 125 frames for a flight of
    // 120, so the expected error line falls inside it.
    bqtest::CaptureStdout out;
    stepFrames(2 * kFramesPerSecond + 5);
    const std::string log = out.finish();
    EXPECT_TRUE(parachutes().empty());
    EXPECT_TRUE(unitsNamed("no_such_trooper").empty());
    EXPECT_NE(log.find("ERROR: "), std::string::npos) << log;
}

TEST_F(RangedFamily, ZeroDurationLandsAtTheNextStep)
{
    // A copy of the sample's trooper settings in which the duration alone is changed.
    ValueMap trooper = parachute().at("paratrooper").asValueMap();
    trooper["duration"] = Value(0);
    // Creates the parachute directly with the start and landing points of the table row, so no
    // transport or cooldown takes part.
    BQParachute* chute = BQParachute::create(trooper, Vec2(280.0f, 460.0f), Vec2(300.0f, 370.0f), false, 0);
    ASSERT_NE(chute, nullptr);
    scene()->addToTop(chute, 0);
    stepFrames(2);
    EXPECT_TRUE(parachutes().empty());
    ASSERT_EQ(unitsNamed("sample_para").size(), 1u);
    // The same place as after a full flight, 370 + 30 = 400, so a duration of 0 skips the flight
    // and not the landing.
    EXPECT_TRUE(near(unitsNamed("sample_para").front()->getPosition(), Vec2(300.0f, 400.0f), 0.5f));
}

// --- The table of keys ---

using Row = bqtest::KeyRow<BQSkillUnitRangedVariantsFamilyGLTest>;
// Joins the fixture with the table's parameter, so each row runs on a freshly set up scene and one
// failing key doesn't stop the others.
class BQSkillUnitRangedVariantsKeysGLTest : public bqtest::KeyTable<BQSkillUnitRangedVariantsFamilyGLTest> {};

TEST_P(BQSkillUnitRangedVariantsKeysGLTest, SampleSettingsPlayTheirPart)
{
    runRow();
}

// Pairs each key with the method that plays it. The row methods are not called from anywhere else,
// so one that is missing here compiles but doesn't run.
INSTANTIATE_TEST_SUITE_P(Keys, BQSkillUnitRangedVariantsKeysGLTest,
                         testing::Values(Row{"splash", &RangedFamily::splashRow}, Row{"range_at_path", &RangedFamily::atPathRow},
                                         Row{"range_gryphon", &RangedFamily::gryphonRow},
                                         Row{"range_unit_distances", &RangedFamily::distancesRow},
                                         Row{"range_great_t", &RangedFamily::greatTRow},
                                         Row{"range_unit_reverse", &RangedFamily::reverseRow},
                                         Row{"preparation", &RangedFamily::preparationRow},
                                         Row{"range_with_charge", &RangedFamily::chargeRow},
                                         Row{"range_on_box", &RangedFamily::boxRow}, Row{"parachute", &RangedFamily::parachuteRow}),
                         bqtest::KeyRowName());

} // namespace
