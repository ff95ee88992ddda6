// The crystal and its infusers, the carnivorous plant and the overheating machines with their repairers. One table
// row per key, each owner built from the settings the sample proving ground gives it and its situation played on
// the bench (with a second path for the plants to send their catch to); then the edge cases.
#include "engine/foundation/Director.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/scene/SpriteFrameCache.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQBullet.h"
#include "game/entities/BQTower.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQLayerEntities.h"
#include "game/gameplay/BQPath.h"
#include "game/skills/BQSkillTowerOverchargeCrystal.h"
#include "game/skills/BQSkillUnitCarnivorousPlantController.h"
#include "game/skills/BQSkillUnitCarnivorousPlantSpit.h"
#include "game/skills/BQSkillUnitCarnivorousPlantTeleport.h"
#include "game/skills/BQSkillUnitGreatTNestOrPlantKill.h"
#include "game/skills/BQSkillUnitInfuserChargeCrystal.h"
#include "game/skills/BQSkillUnitOverheat.h"
#include "game/skills/BQSkillUnitRepair.h"
#include "tests/game/support/KeyTable.h"
#include "tests/game/support/SkillBench.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

namespace {

// The bench is counted in fixed steps, sixty to a second, so a duration from the settings is
// checked as seconds times this: a cooldown of 10 is expected after 600 steps, an action time of
// 0.3 after 18.
constexpr int kStepsPerSecond = 60;
// A free spot for owners that need no road. It lies 46 points above the middle lane of the second
// path, and the helpers that need a path node take their position from there instead.
const Vec2 kHere(300.0f, 250.0f);
// The second path, for the plants' catch: left to right 180 points below the bench's own.
constexpr float kSecondPathY = 204.0f;

// The settings come by value, so the key is written into this call's own copy, and it replaces a
// "key" the caller may have put in.
ValueMap machineSkill(const char* key, ValueMap settings = {})
{
    settings["key"] = Value(key);
    return settings;
}

ValueMap spotAt(float x, float y)
{
    return ValueMap{{"x", Value(x)}, {"y", Value(y)}};
}

// Gives a bullet one still picture to draw. An "animations" entry already in the map is replaced,
// so set it after this call if a bullet ever needs more.
ValueMap frame(ValueMap bullet)
{
    bullet["animations"] = Value(ValueMap{{"fixed_frame", Value("bench_0001.png")}});
    return bullet;
}

// With "live_forever" the ray has no end of its own; the skill that fired it must end it. That is
// why the infuser and repair tests look for a null getRay() once the work is done or cancelled.
ValueMap beam()
{
    return frame({{"type", Value("ray")}, {"live_forever", Value(true)}, {"hit_time", Value(0)}});
}

// The numbers are chosen to be told apart on the clock: 10 s closed, 1 s from charged to the shot,
// 0.5 s from the shot to the ray, which crystalRow reads as 600, 60 and 30 steps.
ValueMap crystal(int maxTargets = 2)
{
    return machineSkill("overcharge_crystal", {{"cooldown", Value(10)},
                                               {"charged_to_shoot_delay", Value(1)},
                                               {"shoot_action_time", Value(0.5f)},
                                               {"max_targets", Value(maxTargets)},
                                               {"modifier", Value(ValueMap{{"key", Value("tower_block")},
                                                                           {"id", Value("crystal_block")},
                                                                           {"duration", Value(8)}})},
                                               {"explosion", Value(ValueMap{{"type", Value("sample_crystal_blast")}})}});
}

// "loop_time" counts passes of the "infuse" animation. SetUp gives that animation 10 frames, so at
// 0.033 s a frame three passes take 0.99 s, about 60 steps. Change either number and the
// expectation in infuserRow moves with it.
ValueMap infuser()
{
    return machineSkill("infuser_charge_crystal", {{"range", Value(300)},
                                                   {"loop_time", Value(3)},
                                                   {"cooldown", Value(1)},
                                                   {"animation_loop", Value("infuse")},
                                                   {"ray", Value(beam())},
                                                   {"ray_offset", Value(spotAt(10, 24))},
                                                   {"sound_loop", Value(ValueMap{{"id", Value("sample_infuse_hum")}})}});
}

ValueMap overheat()
{
    return machineSkill("overheat", {{"type", Value(2)},
                                     {"duration", Value(8)},
                                     {"repair_loop_times", Value(3)},
                                     {"health_percentage", Value(0.5f)},
                                     {"animation_start", Value("overheat")},
                                     {"animation_loop", Value("glow")},
                                     {"fx", Value(ValueMap{{"type", Value("sample_steam_puff")}})},
                                     {"layer", Value("decals")},
                                     {"sound_loop", Value(ValueMap{{"id", Value("sample_steam_hiss")}})},
                                     {"sound_death", Value(ValueMap{{"id", Value("sample_golem_burst")}})}});
}

// The achievement is a parameter so that a test measuring its progress can use another counter
// than the plain repair row. "targets_dead_units" is needed because an overheated machine already
// reports isDead() when the repairer has to pick it.
ValueMap repair(const char* achievement)
{
    return machineSkill("repair", {{"range", Value(150)},
                                   {"ray", Value(beam())},
                                   {"ray_offset", Value(spotAt(10, 16))},
                                   {"action_time", Value(0.3f)},
                                   {"achievement_no_repair", Value(achievement)},
                                   {"target_army", Value(1)},
                                   {"targets_dead_units", Value(true)},
                                   {"cooldown", Value(1)},
                                   {"animation_loop", Value("repair")},
                                   {"flip_toward_target", Value(true)}});
}

// Its id is what followVictim looks for on the released victim. The modifier lasts 3 s, so the
// check has to come soon after the release.
ValueMap sickness()
{
    return ValueMap{{"key", Value("damage_over_time")}, {"id", Value("plant_sickness")}, {"damage", Value(1)},
                    {"tick_time", Value(1)}, {"duration", Value(3)}};
}

// "delay_out" and the inner "duration" run one after the other: the victim is hidden 30 steps
// after the catch and carried 30 steps later. With "min_units" and "max_units" both 1 the plant
// eats as soon as one victim is in reach, and takes just that one.
ValueMap teleport(bool dummy = false)
{
    return machineSkill("carnivorous_plant_teleport",
                        {{"dummy", Value(dummy)},
                         {"cooldown", Value(4)},
                         {"min_units", Value(1)},
                         {"max_units", Value(1)},
                         {"teleport_config", Value(ValueMap{{"delay_out", Value(0.5f)}, {"duration", Value(0.5f)},
                                                            {"modifier_sickness", Value(sickness())}})},
                         {"shoot_position", Value(spotAt(-8, 40))},
                         {"shoot_position_flipped", Value(spotAt(8, 40))},
                         {"proyectile", Value(frame({{"type", Value("ray")}, {"duration", Value(0.5f)}, {"hit_time", Value(0.4f)}}))},
                         {"animation_start", Value("catch")},
                         {"action_time", Value(0.3f)}});
}

// The flight lasts "t1" / "step" = 40 / 30 = 1.33 s, or 80 steps. "warn_skill" names the teleport
// skill, which lets its victim out on the landing; the key there must match the one used in
// teleport().
ValueMap spit()
{
    return machineSkill("carnivorous_plant_spit",
                        {{"type", Value(2)},
                         {"shoot_position", Value(spotAt(-8, 40))},
                         {"proyectile", Value(frame({{"type", Value("parabole")}, {"t1", Value(40)}, {"step", Value(30)},
                                                     {"g", Value(-1.0f)}, {"warn_skill", Value("carnivorous_plant_teleport")}}))},
                         {"animation_start", Value("spit")},
                         {"action_time", Value(0.2f)}});
}

// The controller switches the teleport, the venom and "idle_anim" between dummy and live, and
// plays "active_mode" or "inactive_mode" at each change, so these ids must stay as they are. With
// the default argument the plant does not eat by itself, for tests that call its teleport skill
// directly.
ValueVector plantSkills(bool teleportDummy = true)
{
    return {Value(machineSkill("carnivorous_plant_controller")),
            Value(teleport(teleportDummy)),
            Value(spit()),
            Value(machineSkill("unit_animation", {{"id", Value("carnivorous_plant_venom")}, {"dummy", Value(true)},
                                                  {"cooldown", Value(5)}, {"animation_start", Value("venom")}})),
            Value(machineSkill("unit_animation", {{"id", Value("idle_anim")}, {"dummy", Value(true)}, {"cooldown", Value(3)},
                                                  {"animation_start", Value("awake")}})),
            Value(machineSkill("unit_animation", {{"id", Value("active_mode")}, {"type", Value(2)}, {"animation_start", Value("wake")}})),
            Value(machineSkill("unit_animation", {{"id", Value("inactive_mode")}, {"type", Value(2)}, {"animation_start", Value("doze")}}))};
}

// Each pair is a path index and a node index, in that order: {1, 40} sends the catch to node 40 of
// the second path.
ValueVector entries(const std::vector<std::pair<int, int>>& places)
{
    ValueVector list;
    for (const auto& place : places) list.emplace_back(ValueMap{{"path", Value(place.first)}, {"node", Value(place.second)}});
    return list;
}

// The helpers are protected, which is enough for the TEST_F bodies since they derive from this
// class. The row methods have to be public, because the table at the end takes their addresses
// from outside it.
class BQSkillLevelMachinesFamilyGLTest : public bqtest::SkillBench {
protected:
    // The two effects carry a "bench_mark" by which markedObjects() finds them among the layer's
    // children. The blast names its own layer here, while the steam gets "decals" from the
    // overheat settings. The sheet is loaded into the frame cache at once so that the crystal's
    // ray can find its frame by name.
    void writeLevelFiles() override
    {
        writeAssetPlist("commons_settings.plist",
                        {{"sample_crystal_blast", Value(ValueMap{{"bench_mark", Value("blast")}, {"layer", Value("decals")}})},
                         {"sample_steam_puff", Value(ValueMap{{"bench_mark", Value("steam")}})}});
        writeSheet("machines_bench.plist", "machines_bench.png", {{"overcharge_crystals_ray_main.png", 4, 2, 0xF0E0FFFF}});
        engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("machines_bench.plist");
    }

    // The base set-up runs first, since the animations and the path below are added to what it
    // builds. The frame counts are part of the timing the rows check: "shoot" with 36 frames at
    // 0.033 s lasts 1.19 s, that is 72 steps.
    void SetUp() override
    {
        SkillBench::SetUp();
        for (const auto& [name, frames] : std::vector<std::pair<const char*, int>>{
                 {"idle", 1}, {"walk", 2}, {"death", 4}, {"charging", 2}, {"charged", 2}, {"shoot", 36}, {"infuse", 10},
                 {"sleep", 2}, {"wake", 4}, {"doze", 4}, {"catch", 12}, {"spit", 8}, {"awake", 4}, {"venom", 4},
                 {"overheat", 6}, {"glow", 4}, {"repair", 10}}) {
            addAnimation(name, frames);
        }
        // Three lanes, in the order of their sub-path indices: 0 in the middle at y 204, 1 at 216
        // and 2 at 192. The teleport skill picks among these indices, so the order and the count
        // matter to the tests on its draws. The tests address the whole path as index 1.
        BQPath::Subpaths subpaths;
        for (float offset : {0.0f, 12.0f, -12.0f}) {
            auto nodes = std::make_shared<BQPath::Nodes>();
            // The x of a node follows the same formula in walker(); keep the two alike, or a
            // walker placed on this path would stand beside the node its path data names.
            for (int n = 0; n < kPathNodes; ++n) nodes->push_back(Vec2(100.0f + kNodeSpacing * static_cast<float>(n), kSecondPathY + offset));
            subpaths.push_back(nodes);
        }
        entities()->addPath(BQPath::create(subpaths));
    }

    // Units get the whole list whatever their part, so one helper serves them all. The crystal's
    // "charging", "charged" and "shoot" are left out because crystalTower() hands them to the
    // tower itself. The list is built once, on the first call.
    static const std::vector<std::string>& animationNames()
    {
        static const std::vector<std::string> names{"idle", "walk", "death", "infuse", "sleep", "wake", "doze", "catch",
                                                    "spit", "awake", "venom", "overheat", "glow", "repair"};
        return names;
    }

    // A standing unit with 100 health that pays 7 gold, the amount the reward checks count on.
    // Speed 0 keeps it where it is placed, so reaches and ray positions stay exact.
    BQUnit* unit(const char* type, int army, const ValueVector& skills, const Vec2& at, ValueMap extra = {})
    {
        ValueMap settings{{"type", Value(type)},   {"army_type", Value(army)}, {"health", Value(100)},
                          {"walk_type", Value(2)}, {"speed", Value(0)},        {"gold", Value(7)},
                          {"fade_time", Value(0)}};
        // Copied after the defaults so that the caller's entries win: the plant asks for 500
        // health, and walkers change "walk_type" from 2 to 1.
        for (const auto& entry : extra) settings[entry.first] = entry.second;
        return placeUnit(withAnimations(withSkills(settings, skills), animationNames()), at);
    }

    // A path walker of the enemies standing on its node.
    BQUnit* walker(int path, int node, ValueMap extra = {})
    {
        // The bench knows the nodes of its own path; for the second one the position is worked out
        // as in SetUp, on the middle lane.
        const Vec2 at = path == 0 ? pathNode(0, node) : Vec2(100.0f + kNodeSpacing * static_cast<float>(node), kSecondPathY);
        extra["walk_type"] = Value(1);
        BQUnit* grunt = unit("grunt", 0, {}, at, std::move(extra));
        // Standing on the spot is not enough: the path data tells the unit which path, sub-path
        // and node it is on, and the teleport tests compare getPathIndex() before and after the
        // catch. The type "grunt" matters too, as it ends the traced "released grunt".
        grunt->setPositionwithData(bqDataPath{path, 0, node});
        return grunt;
    }

    // The crystal on holder 0, of the enemies' army; the player's towers on the others.
    BQTower* crystalTower(int maxTargets = 2)
    {
        // The "hit_position" of 66 above the holder is where crystalRow expects the crystal's ray
        // to begin.
        ValueMap settings = withSkills(withAnimations({{"hit_position", Value(spotAt(0, 66))}}, {"idle", "charging", "charged", "shoot"}),
                                       {Value(crystal(maxTargets))});
        BQTower* tower = placeTower(settings, 0);
        // A placed tower counts as the player's until this line. Infusers are made with army 0 and
        // look for a crystal of their own army, so without it they would be dummies.
        tower->setArmyType(0);
        return tower;
    }

    std::vector<BQTower*> playerTowers(int count)
    {
        // Holders are taken from 1 upwards because the crystal stands on 0. The towers come back
        // in holder order.
        std::vector<BQTower*> towers;
        for (int holder = 1; holder <= count; ++holder) towers.push_back(placeTower(withAnimations({}, {"idle"}), holder));
        return towers;
    }

    static BQSkillTowerOverchargeCrystal* crystalOf(BQTower* tower)
    {
        // The cast gives null when the tower has no such skill, so a row that uses the result
        // first asserts it.
        return dynamic_cast<BQSkillTowerOverchargeCrystal*>(tower->getSkillByKey("overcharge_crystal"));
    }

    // Open once its cooldown is over.
    void openCrystal(BQSkillTowerOverchargeCrystal* skill)
    {
        // Clearing the cooldown saves the 600 steps of waiting; the skill still opens in its own
        // update, hence the two steps.
        skill->clearCooldown();
        stepFrames(2);
        // An ASSERT leaves just this function, not the test that called it. Callers therefore wrap
        // the call in ASSERT_NO_FATAL_FAILURE, or they would go on with a closed crystal.
        ASSERT_TRUE(skill->isOpen());
    }

    // The plant a little above the node of the bench's path, its tongue reaching the road below it.
    BQUnit* plant(int node, const ValueVector& destinations, bool teleportDummy = false,
                  ValueVector waves = {Value(true), Value(false), Value(true)})
    {
        // The plant stands 60 above its node and the reach is centred 60 below the plant, so the
        // circle of 120 has its middle exactly on the node. A walker on the same node is caught
        // for certain; one on node 80 is out of reach of a plant on node 40.
        const ValueVector reaches{Value(ValueMap{{"range", Value(120)}, {"range_center_offset", Value(spotAt(0, -60))}})};
        return unit("sample_flytrap", 1, plantSkills(teleportDummy), pathNode(0, node) + Vec2(0, 60),
                    {{"health", Value(500)}, {"can_be_targeted", Value(false)}, {"teleport_position", Value(destinations)},
                     {"waves_activation", Value(waves)}, {"tongue_origin_ranges", Value(reaches)}});
    }

    static BQSkillUnitCarnivorousPlantTeleport* teleportOf(BQUnit* owner)
    {
        // Found through getSkill() although its settings hold no "id": the key serves there. The
        // three unit_animation skills a controller switches share one key, so for them the id is
        // what tells them apart.
        return dynamic_cast<BQSkillUnitCarnivorousPlantTeleport*>(owner->getSkill("carnivorous_plant_teleport"));
    }

    static BQSkillUnitCarnivorousPlantController* controllerOf(BQUnit* owner)
    {
        return dynamic_cast<BQSkillUnitCarnivorousPlantController*>(owner->getSkillByKey("carnivorous_plant_controller"));
    }

    // The dispatcher takes untyped, non-const data, so the const is cast away just to pass it.
    // Callers hand in string literals, such as "1" for the first wave, which a listener must not
    // write to.
    static void post(const char* event, const char* data = nullptr)
    {
        engine::Director::getInstance()->getEventDispatcher()->dispatchCustomEvent(event, const_cast<char*>(data));
    }

    // One machine of army 0 with the defaults of unit(): a hit of 1000 is sure to overheat it, and
    // its 7 gold is paid at the explosion.
    BQUnit* machine(const Vec2& at) { return unit("sample_steam_golem", 0, {Value(overheat())}, at); }

    static BQSkillUnitOverheat* overheatOf(BQUnit* owner)
    {
        return dynamic_cast<BQSkillUnitOverheat*>(owner->getSkill("overheat"));
    }

    // Counts over the whole log of the test so far, by exact name, so a second play of the same
    // sound shows as 2.
    int played(const std::string& sound) const
    {
        return static_cast<int>(std::count(sounds().played.begin(), sounds().played.end(), sound));
    }

    // The crystal's beams: bare objects of the entities layer drawn 400 times their height.
    static int beams()
    {
        // The beams bear no mark, so they are told by their vertical scale. The comparison is
        // exact, which holds because 400 has an exact float value; any other child of this layer
        // with that scale would be counted too.
        int count = 0;
        for (engine::Node* child : BQUtils::getGameplayLayer("entities")->getChildren()) {
            if (child->getScaleY() == 400.0f) ++count;
        }
        return count;
    }

    // A swallowed grunt's whole road: caught, hidden, carried, let out sick on the other path.
    void followVictim(BQUnit* grunt, BQSkillUnitCarnivorousPlantTeleport* skill, int destinationPath)
    {
        // Waits up to 6 s for a cooldown of 4 s and an action time of 0.3 s. The count must be the
        // first catch of the test, so call this once and before anything else is eaten.
        ASSERT_NE(stepUntil([this] { return traceCount("carnivorous_plant_teleport", "action") == 1; }, 6 * kStepsPerSecond), -1);
        EXPECT_TRUE(grunt->isSwallowed());
        EXPECT_TRUE(grunt->isInactive());
        EXPECT_TRUE(grunt->isVisible()) << "seen until \"delay_out\"";
        ASSERT_EQ(skill->getSwallowedCount(), 1);
        // Half a second is 30 steps; the one more puts the check just past the moment of hiding.
        // The 30 that follow bring the total to 61, just past the carrying at 60.
        stepFrames(31);
        EXPECT_FALSE(grunt->isVisible()) << "hidden after 0.5 s";
        EXPECT_EQ(grunt->getPathIndex(), 0) << "not carried yet";
        stepFrames(30);
        EXPECT_EQ(grunt->getPathIndex(), destinationPath) << "carried 0.5 s later";
        // Carried while still hidden: the victim already stands at the spot the spit is aimed at,
        // so on the landing it only has to be shown.
        EXPECT_EQ(grunt->getPosition(), skill->getDestinationPoint());
        EXPECT_FALSE(grunt->isVisible());
        // Being shown again depends on the spit, not on a timer of the teleport: the plant ends
        // its catch, spits after 0.2 s and the shot flies 1.33 s. Four seconds leave room for the
        // whole chain.
        ASSERT_NE(stepUntil([grunt] { return grunt->isVisible(); }, 4 * kStepsPerSecond), -1) << "let out when the spit lands";
        EXPECT_FALSE(grunt->isInactive());
        EXPECT_FALSE(grunt->isSwallowed());
        EXPECT_TRUE(grunt->hasModifier("plant_sickness"));
        EXPECT_EQ(skill->getSwallowedCount(), 0);
    }

public:
    // --- One row per key, from the sample settings ---

    void crystalRow()
    {
        BQTower* tower = crystalTower();
        // Three towers for a "max_targets" of 2, so that the limit shows in the result.
        const std::vector<BQTower*> towers = playerTowers(3);
        BQSkillTowerOverchargeCrystal* skill = crystalOf(tower);
        ASSERT_NE(skill, nullptr);
        EXPECT_EQ(skill->getRayPosition(), holders()[0] + Vec2(0, 66));
        EXPECT_FALSE(skill->isOpen());
        const int opened = stepUntil([skill] { return skill->isOpen(); }, 12 * kStepsPerSecond);
        EXPECT_NEAR(opened, 10 * kStepsPerSecond, 2) << "open after its cooldown";
        // Half a cooldown more with no infuser about. An open crystal stays open until somebody
        // charges it, and the single "open" in the trace shows it did not close and open again in
        // between.
        stepFrames(5 * kStepsPerSecond);
        EXPECT_TRUE(skill->isOpen()) << "and waits, its cooldown not restarted";
        EXPECT_EQ(traceCount("overcharge_crystal", "open"), 1);
        EXPECT_EQ(tower->getCurrentSkill(), nullptr) << "never the crystal's current skill";

        // The row plays the infuser's part by hand with startCharging() and onCharged();
        // infuserRow has a real unit do it. Charged and open exclude each other, so from here no
        // infuser can take the crystal again until it has shot and cooled down.
        skill->startCharging();
        stepFrames(1);
        EXPECT_EQ(shownAnimation(tower), "charging");
        skill->onCharged();
        EXPECT_TRUE(skill->isCharged());
        EXPECT_FALSE(skill->isOpen());
        EXPECT_EQ(played("frog_infuser_crystal_charged"), 1);
        const int shot = stepUntil([this] { return traceCount("overcharge_crystal", "shoot") == 1; }, 2 * kStepsPerSecond);
        EXPECT_NEAR(shot, kStepsPerSecond, 1) << "\"charged_to_shoot_delay\"";
        EXPECT_EQ(played("frog_infuser_crystal_bolt-loopstart"), 1);
        const int ray = stepUntil([] { return beams() > 0; }, kStepsPerSecond);
        EXPECT_NEAR(ray, 30, 1) << "the ray at \"shoot_action_time\"";
        EXPECT_EQ(beams(), 1) << "first the crystal's own";
        // Asked anew on each step by the stepUntil below, and once more for the total after the
        // first strike is seen. Equal to 2 on that very step, it shows both towers are struck
        // together.
        auto blocked = [&towers] {
            return std::count_if(towers.begin(), towers.end(), [](BQTower* each) { return each->hasModifier("crystal_block"); });
        };
        // 0.067 s at 60 steps a second is 4.02 steps, hence 4 with one to spare on either side.
        const int struck = stepUntil([&blocked] { return blocked() > 0; }, kStepsPerSecond);
        EXPECT_NEAR(struck, 4, 1) << "the strike 0.067 s after the ray";
        EXPECT_EQ(blocked(), 2) << "\"max_targets\" 2 of 3";
        EXPECT_EQ(beams(), 3) << "a ray on each struck tower";
        const std::vector<BQCommonObject*> blasts = markedObjects("decals", "blast");
        ASSERT_EQ(blasts.size(), 2u);
        // The row does not assume which two of the three towers were picked: it asks that each
        // blast stands on some tower that was blocked.
        for (BQCommonObject* blast : blasts) {
            EXPECT_TRUE(std::any_of(towers.begin(), towers.end(), [blast](BQTower* each) {
                return each->hasModifier("crystal_block") && each->getEffectivePosition() == blast->getPosition();
            }));
        }
        // Ten steps are 0.17 s, within the 0.3 s the rays last; twenty are 0.33 s, just beyond it.
        // The crystal's own ray, fired four steps earlier, is still there at the first check.
        stepFrames(10);
        EXPECT_EQ(beams(), 3);
        stepFrames(10);
        EXPECT_EQ(beams(), 0) << "each ray gone after 0.3 s";
        // The shot's animation of 36 frames at 0.033 s ends 72 steps after it began.
        const int idle = stepUntil([skill] { return !skill->isCharged(); }, kStepsPerSecond);
        EXPECT_NE(idle, -1);
        EXPECT_NEAR(skill->getRemainingCooldown(), 10.0f, 0.05f) << "a full cooldown from the end of the shot";
        stepFrames(1);
        EXPECT_EQ(shownAnimation(tower), "idle");
        const std::vector<std::string> events = traceEvents("overcharge_crystal");
        // The traced strikes agree with the blocked towers: two, one for each target taken.
        EXPECT_EQ(std::count(events.begin(), events.end(), "struck bench_tower"), 2);
    }

    void infuserRow()
    {
        BQTower* tower = crystalTower();
        BQSkillTowerOverchargeCrystal* crystalSkill = crystalOf(tower);
        // The crystal must be open before the infuser's cooldown of 1 s ends, since a closed one
        // is no target and the start below would come late.
        ASSERT_NO_FATAL_FAILURE(openCrystal(crystalSkill));
        // Right of the crystal: it turns to its left, and so does its ray's offset.
        BQUnit* charger = unit("sample_infuser", 0, {Value(infuser())}, tower->getPosition() + Vec2(100, -50));
        auto* skill = dynamic_cast<BQSkillUnitInfuserChargeCrystal*>(charger->getSkillByKey("infuser_charge_crystal"));
        ASSERT_NE(skill, nullptr);
        EXPECT_FALSE(skill->isDummy());
        const int started = stepUntil([charger] { return charger->getCurrentSkill() != nullptr; }, 2 * kStepsPerSecond);
        EXPECT_NEAR(started, kStepsPerSecond, 2) << "after its cooldown";
        EXPECT_TRUE(charger->isFlippedX());
        // This flag lives in the tower's settings rather than in either skill. Other infusers read
        // it there to see that the crystal is taken, so it has to be set at the start and cleared
        // at the end of each charge.
        EXPECT_TRUE(BQUtils::getValue(tower->getSettings(), "charging").asBool());
        ASSERT_NE(skill->getRay(), nullptr) << "the ray from the first pass";
        // The offset in the settings is (10, 24) for an owner facing right; turned left its x
        // changes sign and gives (-10, 24).
        EXPECT_EQ(skill->getRay()->getPosition(), charger->getPosition() + Vec2(-10, 24));
        EXPECT_EQ(played("sample_infuse_hum"), 1);
        stepFrames(2);
        EXPECT_EQ(shownAnimation(tower), "charging");
        const int charged = stepUntil([crystalSkill] { return crystalSkill->isCharged(); }, 3 * kStepsPerSecond);
        // Three passes of a 10-frame loop at 0.033 s a frame.
        EXPECT_NEAR(charged, 60, 3);
        // Everything the charge held is let go when it completes: the ray, the current skill, the
        // flag on the tower, the pointer to the crystal and the looping sound. A leftover flag
        // would keep later infusers away.
        EXPECT_EQ(skill->getRay(), nullptr) << "ended with the charge";
        EXPECT_EQ(charger->getCurrentSkill(), nullptr);
        EXPECT_FALSE(BQUtils::getValue(tower->getSettings(), "charging").asBool());
        EXPECT_EQ(skill->getCrystal(), nullptr);
        EXPECT_FALSE(sounds().stopped.empty()) << "its hum stopped";
    }

    void controllerRow()
    {
        // The teleport is a dummy in its settings here, so the row can tell the controller's
        // switching from the state the plant was given. With no walkers about, waking it makes no
        // catch.
        BQUnit* flytrap = plant(40, entries({{1, 40}}), true);
        BQSkillUnitCarnivorousPlantController* controller = controllerOf(flytrap);
        ASSERT_NE(controller, nullptr);
        BQSkill* eat = flytrap->getSkill("carnivorous_plant_teleport");
        stepFrames(30);
        EXPECT_EQ(shownAnimation(flytrap), "sleep");
        EXPECT_TRUE(eat->isDummy()) << "as the data gives it until the first wave";
        struct Step {
            const char* wave;
            bool active;
        };
        // Waves 1 to 3 follow the list of three; the fourth changes nothing.
        for (const Step& step : {Step{"1", true}, Step{"2", false}, Step{"3", true}, Step{"4", true}}) {
            // The wave number travels as text. Wave 2 finds false in the list and puts the plant
            // to sleep, wave 3 wakes it, and wave 4 is past the list's end, so the plant keeps its
            // state.
            SCOPED_TRACE(step.wave);
            post("bq_event_next_wave", step.wave);
            EXPECT_EQ(controller->isPlantActive(), step.active);
            for (const char* id : {"carnivorous_plant_teleport", "carnivorous_plant_venom", "idle_anim"}) {
                EXPECT_EQ(flytrap->getSkill(id)->isDummy(), !step.active) << id;
            }
            // A second lets the 4-frame "wake" or "doze", some 0.13 s long, finish before the next
            // wave asks for another.
            stepFrames(kStepsPerSecond);
        }
        // Waves 1 and 3 wake the plant and wave 2 puts it to sleep. Wave 4 leaves it awake and
        // must not play "active_mode" again, which would make this 3.
        EXPECT_EQ(traceCount("active_mode", "start"), 2);
        EXPECT_EQ(traceCount("inactive_mode", "start"), 1);
        // A cinematic puts it to sleep for its length, whatever the list says; a second wake changes nothing.
        post("bq_event_boss_fight_cinematic_start");
        // No step runs between the start and the end of the cinematic, so the flag has to change
        // within the event itself. The animations still count: one more doze and one more wake are
        // traced after the second of stepping.
        EXPECT_FALSE(controller->isPlantActive());
        post("bq_event_boss_fight_cinematic_end");
        post("bq_event_boss_fight_cinematic_end");
        EXPECT_TRUE(controller->isPlantActive());
        stepFrames(kStepsPerSecond);
        EXPECT_EQ(traceCount("active_mode", "start"), 3) << "one start for two wakes";
        EXPECT_EQ(traceCount("inactive_mode", "start"), 2);
    }

    void teleportRow()
    {
        // Two destinations, one of them on the victim's own path. With more than one entry its own
        // path is ruled out, so {1, 40} is the sole choice and the row can name the result.
        BQUnit* flytrap = plant(40, entries({{1, 40}, {0, 20}}));
        BQSkillUnitCarnivorousPlantTeleport* skill = teleportOf(flytrap);
        ASSERT_NE(skill, nullptr);
        BQUnit* grunt = walker(0, 40);
        BQUnit* far = walker(0, 80);
        ASSERT_NO_FATAL_FAILURE(followVictim(grunt, skill, 1));
        EXPECT_EQ(skill->getDestination().nodeIndex, 40);
        EXPECT_TRUE(skill->getDestination().subPathIndex == 1 || skill->getDestination().subPathIndex == 2)
            << "no history: 1 or 2";
        EXPECT_FALSE(far->isInactive()) << "out of the tongue's reach";
        EXPECT_EQ(traceCount("carnivorous_plant_teleport", "action"), 1);
    }

    void spitRow()
    {
        // The destination lies on node 60 while the victim is caught at 40, so the point the spit
        // aims at is clearly not where the catch was made.
        BQUnit* flytrap = plant(40, entries({{1, 60}}));
        BQSkillUnitCarnivorousPlantTeleport* eat = teleportOf(flytrap);
        auto* skill = dynamic_cast<BQSkillUnitCarnivorousPlantSpit*>(flytrap->getSkillByKey("carnivorous_plant_spit"));
        ASSERT_NE(skill, nullptr);
        BQUnit* grunt = walker(0, 40);
        ASSERT_NE(stepUntil([this] { return traceCount("carnivorous_plant_spit", "start") == 1; }, 6 * kStepsPerSecond), -1);
        // At the spit's start the last traced event of the teleport must be its "finish": the
        // plant has one current skill, and the spit has to wait for the swallow to leave it.
        EXPECT_EQ(traceEvents("carnivorous_plant_teleport").back(), "finish") << "queued behind the swallow";
        EXPECT_EQ(skill->getDestinationPoint(), eat->getDestinationPoint());
        ASSERT_NE(stepUntil([this] { return traceCount("carnivorous_plant_spit", "spit") == 1; }, kStepsPerSecond), -1);
        EXPECT_TRUE(grunt->isSwallowed());
        // Counted from the spit leaving the plant, not from the start of its animation, so only
        // the flight is measured: 40 / 30 s times 60 steps is 80.
        const int flight = stepUntil([this] { return traceCount("carnivorous_plant_teleport", "released grunt") == 1; },
                                     3 * kStepsPerSecond);
        // A flight of "t1" / "step" = 1.33 s.
        EXPECT_NEAR(flight, 80, 3) << "let out on the landing";
        EXPECT_TRUE(grunt->isVisible());
        EXPECT_FALSE(grunt->isInactive());
        EXPECT_EQ(grunt->getPathIndex(), 1);
        EXPECT_EQ(traceCount("carnivorous_plant_spit", "spit"), 1) << "one spit a swallow";
    }

    void overheatRow()
    {
        BQUnit* golem = machine(kHere);
        // The golem is removed after its death animation and the row still asks isRemoved() then.
        // Holding a reference keeps it alive until the release at the end; the two must stay
        // paired.
        golem->retain();
        BQSkillUnitOverheat* skill = overheatOf(golem);
        ASSERT_NE(skill, nullptr);
        EXPECT_EQ(skill->getType(), BQSkill::kManualOnly);
        stepFrames(kStepsPerSecond);
        EXPECT_EQ(golem->getCurrentSkill(), nullptr) << "only a death starts it";
        const int gold = scene()->getGold();
        // Ten times the golem's health, so the hit is deadly. The overheat takes the place of the
        // usual death: the golem counts as dead, but it stays on the field and its gold is held
        // back.
        golem->receiveDamage(1000, 3, 0, BQUnit::DamageCallback());
        EXPECT_TRUE(golem->isDead());
        EXPECT_EQ(scene()->getGold(), gold) << "no rewards yet";
        EXPECT_EQ(golem->getCurrentSkill(), skill);
        ASSERT_NE(stepUntil([golem] { return golem->isOverheated(); }, kStepsPerSecond), -1) << "after \"animation_start\"";
        // Taken on the very step the golem became overheated, so the newest trace entry is that
        // event. The frame of the "exploded" entry less this one gives the 480 steps of
        // "duration", without the time of "animation_start".
        const int overheated = static_cast<int>(trace().back().frame);
        EXPECT_EQ(markedObjects("decals", "steam").size(), 1u);
        EXPECT_EQ(played("sample_steam_hiss"), 1);
        EXPECT_FALSE(golem->isRemoved());
        ASSERT_NE(stepUntil([this] { return traceCount("overheat", "exploded") == 1; }, 9 * kStepsPerSecond), -1);
        EXPECT_NEAR(static_cast<int>(trace().back().frame) - overheated, 8 * kStepsPerSecond, 1);
        EXPECT_FALSE(golem->isOverheated());
        EXPECT_EQ(scene()->getGold(), gold + 7);
        EXPECT_EQ(played("sample_golem_burst"), 1);
        // A late explosion from elsewhere pays nothing more.
        skill->explode();
        stepFrames(kStepsPerSecond);
        EXPECT_EQ(scene()->getGold(), gold + 7);
        EXPECT_EQ(traceCount("overheat", "exploded"), 1);
        EXPECT_TRUE(golem->isRemoved()) << "after its death animation";
        golem->release();
    }

    void repairRow()
    {
        BQUnit* golem = machine(kHere);
        // 60 points to the right, well inside the repair range of 150, and on the right so that
        // the ray's offset has to be mirrored.
        BQUnit* tinker = unit("sample_tinker", 0, {Value(repair(kAchievementA))}, kHere + Vec2(60, 0));
        auto* skill = dynamic_cast<BQSkillUnitRepair*>(tinker->getSkillByKey("repair"));
        ASSERT_NE(skill, nullptr);
        // Twice the repairer's cooldown of 1 s, so it has been ready for a while. A whole machine
        // is not a target, however close it is.
        stepFrames(2 * kStepsPerSecond);
        EXPECT_EQ(traceCount("repair", "start"), 0) << "nothing to repair";
        const int gold = scene()->getGold();
        golem->receiveDamage(1000, 3, 0, BQUnit::DamageCallback());
        ASSERT_NE(stepUntil([this] { return traceCount("repair", "start") == 1; }, 2 * kStepsPerSecond), -1);
        EXPECT_TRUE(golem->isBeingRepaired());
        EXPECT_EQ(skill->getRay(), nullptr) << "the ray comes after \"action_time\"";
        // "action_time" 0.3 s is 18 steps; one more lets the ray appear.
        stepFrames(19);
        ASSERT_NE(skill->getRay(), nullptr);
        EXPECT_EQ(skill->getRay()->getPosition(), tinker->getFloorPosition() + Vec2(-10, 16)) << "mirrored towards the golem";
        // Three passes of the 10-frame "repair" loop take about 1 s, so the repair is over long
        // before the 8 s to the explosion have run out.
        ASSERT_NE(stepUntil([this] { return traceCount("overheat", "repaired") == 1; }, 3 * kStepsPerSecond), -1);
        EXPECT_EQ(golem->getHealth(), 50) << "\"health_percentage\" 0.5 of 100";
        EXPECT_TRUE(golem->isEnabled());
        EXPECT_FALSE(golem->isDead());
        EXPECT_FALSE(golem->isOverheated());
        EXPECT_FALSE(golem->isBeingRepaired());
        EXPECT_EQ(golem->getCurrentSkill(), nullptr);
        EXPECT_EQ(skill->getRepairsDone(), 1);
        EXPECT_EQ(skill->getRay(), nullptr);
        // Nine seconds outlast the 8 s that were running when the repair began. A timer left
        // behind would blow up the healthy golem here and pay its gold.
        stepFrames(9 * kStepsPerSecond);
        EXPECT_EQ(traceCount("overheat", "exploded"), 0) << "its timer stopped";
        EXPECT_EQ(scene()->getGold(), gold);
        // Back from its death, it may overheat again.
        golem->receiveDamage(1000, 3, 0, BQUnit::DamageCallback());
        // The skill has to be reset by the repair as well: a second deadly hit must go through the
        // overheat again and not be taken for a death already handled.
        ASSERT_NE(stepUntil([golem] { return golem->isOverheated(); }, kStepsPerSecond), -1);
        EXPECT_EQ(traceCount("overheat", "overheated"), 2);
    }
};

using Family = BQSkillLevelMachinesFamilyGLTest;

// The second infuser is kept off twice, for two reasons: first by the "charging" flag on the
// tower, then because a charged crystal is no longer open. One start in the trace covers both.
TEST_F(BQSkillLevelMachinesFamilyGLTest, ASecondInfuserWaitsWhileTheFirstCharges)
{
    BQTower* tower = crystalTower();
    ASSERT_NO_FATAL_FAILURE(openCrystal(crystalOf(tower)));
    BQUnit* first = unit("sample_infuser", 0, {Value(infuser())}, tower->getPosition() + Vec2(-80, -50));
    ASSERT_NE(stepUntil([first] { return first->getCurrentSkill() != nullptr; }, 2 * kStepsPerSecond), -1);
    BQUnit* second = unit("sample_infuser", 0, {Value(infuser())}, tower->getPosition() + Vec2(80, -50));
    auto* other = dynamic_cast<BQSkillUnitInfuserChargeCrystal*>(second->getSkillByKey("infuser_charge_crystal"));
    // Asked directly, with no step run since the second infuser was placed, so its own cooldown
    // cannot be the reason for the refusal.
    EXPECT_FALSE(other->isValidTargetObject(tower)) << "\"charging\"";
    ASSERT_NE(stepUntil([first] { return first->getCurrentSkill() == nullptr; }, 3 * kStepsPerSecond), -1);
    // Two seconds are more than the second infuser's cooldown, and far less than the crystal needs
    // to shoot and wait its 10 s, so it stays closed throughout.
    stepFrames(2 * kStepsPerSecond);
    EXPECT_EQ(second->getCurrentSkill(), nullptr) << "the charged crystal is closed";
    EXPECT_EQ(traceCount("infuser_charge_crystal", "start"), 1);
}

// The skill is still there on the unit, but as a dummy, so it is not merely waiting for a target.
// The tower keeps its default army, which is not the infuser's 0.
TEST_F(BQSkillLevelMachinesFamilyGLTest, WithoutACrystalOfItsArmyTheInfuserIsADummy)
{
    BQTower* other = placeTower(withAnimations({}, {"idle"}), 0);
    (void)other;
    BQUnit* charger = unit("sample_infuser", 0, {Value(infuser())}, kHere);
    EXPECT_TRUE(charger->getSkillByKey("infuser_charge_crystal")->isDummy()) << "a tower of the player's only";
}

// A charge has no half-way state: when its infuser is stopped the crystal closes, drops the flag
// and begins its 10 s anew, so another infuser starts from nothing.
TEST_F(BQSkillLevelMachinesFamilyGLTest, ACancelledInfuserSendsTheCrystalBackToIdleWithAFullCooldown)
{
    BQTower* tower = crystalTower();
    BQSkillTowerOverchargeCrystal* crystalSkill = crystalOf(tower);
    ASSERT_NO_FATAL_FAILURE(openCrystal(crystalSkill));
    BQUnit* charger = unit("sample_infuser", 0, {Value(infuser())}, tower->getPosition() + Vec2(-80, -50));
    ASSERT_NE(stepUntil([charger] { return charger->getCurrentSkill() != nullptr; }, 2 * kStepsPerSecond), -1);
    auto* skill = dynamic_cast<BQSkillUnitInfuserChargeCrystal*>(charger->getSkillByKey("infuser_charge_crystal"));
    stepFrames(20);
    ASSERT_NE(skill->getRay(), nullptr);
    // The pointer is taken and retained before cancel(), because the skill forgets its ray there
    // and the object could be gone by the time its parent is asked for.
    BQBullet* ray = skill->getRay();
    ray->retain();
    EXPECT_TRUE(skill->cancel(true));
    EXPECT_EQ(skill->getRay(), nullptr);
    EXPECT_EQ(ray->getParent(), nullptr) << "the ray ended";
    ray->release();
    EXPECT_FALSE(crystalSkill->isOpen()) << "no one can resume the charge";
    EXPECT_FALSE(crystalSkill->isCharged());
    EXPECT_FLOAT_EQ(crystalSkill->getRemainingCooldown(), 10.0f);
    EXPECT_FALSE(BQUtils::getValue(tower->getSettings(), "charging").asBool());
    stepFrames(2);
    EXPECT_EQ(shownAnimation(tower), "idle");
    // The wait of 11 s leaves a margin over the 600 steps expected, so a cooldown cut short or
    // doubled would both fail the check below.
    const int reopened = stepUntil([crystalSkill] { return crystalSkill->isOpen(); }, 11 * kStepsPerSecond);
    EXPECT_NEAR(reopened, 10 * kStepsPerSecond, 2);
}

// The next lane depends on the last. After 1 the draw gives 2 nine times in ten and otherwise 0,
// after 2 the mirror of that, and after 0 either 1 or 2. The same lane therefore does not come
// twice running.
TEST_F(BQSkillLevelMachinesFamilyGLTest, TheSubPathAfterOneIsTwoNineTimesInTen)
{
    BQSkillUnitCarnivorousPlantTeleport* skill = teleportOf(plant(40, entries({{1, 40}})));
    const ValueMap entry{{"path", Value(1)}, {"node", Value(40)}};
    int afterOne = 0;
    int twoAfterOne = 0;
    int afterTwo = 0;
    int oneAfterTwo = 0;
    Vec2 out;
    // No earlier lane is known for the first draw, so none of the three checks below applies to
    // it.
    int last = -1;
    for (int draw = 0; draw < 2000; ++draw) {
        skill->setTeleportDestination(out, entry);
        const int now = skill->getDestination().subPathIndex;
        // The returned point must belong to the lane just chosen, not to the middle one or to the
        // lane of the draw before.
        EXPECT_EQ(out, scene()->getPathNodePosition(1, now, 40));
        if (last == 0) {
            EXPECT_TRUE(now == 1 || now == 2) << "after 0 as with no history";
        }
        if (last == 1) {
            ++afterOne;
            if (now == 2) ++twoAfterOne;
            EXPECT_NE(now, 1);
        }
        if (last == 2) {
            ++afterTwo;
            if (now == 1) ++oneAfterTwo;
            EXPECT_NE(now, 2);
        }
        last = now;
    }
    // With these odds 0 comes up about once in eleven draws, and 1 and 2 share the rest: some 900
    // each of 2000. The floor of 300 only makes sure the ratios rest on enough draws.
    ASSERT_GT(afterOne, 300);
    ASSERT_GT(afterTwo, 300);
    // Over some 900 draws a share of 0.9 strays by about 0.01, so a tolerance of 0.05 keeps chance
    // failures away and still tells 0.9 from an even choice.
    EXPECT_NEAR(static_cast<double>(twoAfterOne) / afterOne, 0.9, 0.05);
    EXPECT_NEAR(static_cast<double>(oneAfterTwo) / afterTwo, 0.9, 0.05);
}

// The reaches are drawn without putting them back until none is left, then refilled. Draws 0 and 1
// make the first pair, 2 and 3 the next, and within a pair the two must differ; across pairs a
// repeat is allowed. A draw made before the loop would shift the pairs.
TEST_F(BQSkillLevelMachinesFamilyGLTest, TwoTongueReachesAreEachDrawnOnceInEveryPairAfterARefill)
{
    const ValueVector reaches{Value(ValueMap{{"range", Value(100)}, {"range_center_offset", Value(spotAt(0, -60))}}),
                              Value(ValueMap{{"range", Value(140)}, {"range_center_offset", Value(spotAt(40, -60))}})};
    BQUnit* flytrap = unit("sample_flytrap", 1, plantSkills(), kHere,
                           {{"teleport_position", Value(entries({{1, 40}}))}, {"tongue_origin_ranges", Value(reaches)}});
    BQSkillUnitCarnivorousPlantTeleport* skill = teleportOf(flytrap);
    int firstOfPair = 0;
    for (int draw = 0; draw < 200; ++draw) {
        skill->pickTongueRange();
        if (draw % 2 == 0) {
            firstOfPair = skill->getReach();
            continue;
        }
        EXPECT_NE(skill->getReach(), firstOfPair) << draw;
        // The range and its offset come from the same entry: 100 belongs with (0, -60) and 140
        // with (40, -60).
        EXPECT_EQ(skill->getReachOffset(), skill->getReach() == 100 ? Vec2(0, -60) : Vec2(40, -60));
    }
    // With one reach, always that one.
    BQSkillUnitCarnivorousPlantTeleport* single = teleportOf(plant(40, entries({{1, 40}})));
    for (int draw = 0; draw < 5; ++draw) {
        single->pickTongueRange();
        EXPECT_EQ(single->getReach(), 120);
    }
}

TEST_F(BQSkillLevelMachinesFamilyGLTest, AVictimThatDiesInsideIsNotShownAgain)
{
    BQUnit* flytrap = plant(40, entries({{1, 40}}));
    BQUnit* grunt = walker(0, 40);
    // The grunt dies in this test and is asked about seconds later, so a reference is held until
    // the end.
    grunt->retain();
    ASSERT_NE(stepUntil([grunt] { return grunt->isSwallowed(); }, 6 * kStepsPerSecond), -1);
    // Forty steps after the swallow fall between the hiding at 30 and the carrying at 60: the
    // victim is unseen and still on its way when it is killed.
    stepFrames(40);
    ASSERT_FALSE(grunt->isVisible());
    grunt->kill(false, false, BQUnit::DamageCallback());
    // The plant does not notice the death and spits as usual. The shot then needs 1.33 s to land,
    // which the three seconds after it cover, so the landing has happened when the checks are
    // made.
    ASSERT_NE(stepUntil([this] { return traceCount("carnivorous_plant_spit", "finish") == 1; }, 3 * kStepsPerSecond), -1);
    stepFrames(3 * kStepsPerSecond);
    EXPECT_FALSE(grunt->isVisible());
    EXPECT_EQ(traceCount("carnivorous_plant_teleport", "released grunt"), 0);
    EXPECT_EQ(teleportOf(flytrap)->getSwallowedCount(), 0) << "let go of all the same";
    grunt->release();
}

// A single destination is taken as it is, even on the victim's own path. With several, entries on
// that path are skipped, and when none is left the search fails and the plant does not begin its
// catch.
TEST_F(BQSkillLevelMachinesFamilyGLTest, OneDestinationServesEvenTheVictimsOwnPathButManyNeedAnotherOne)
{
    BQUnit* grunt = walker(0, 40);
    BQTarget* target = BQTarget::create(grunt);
    Vec2 out;
    // The first two plants keep a dummy teleport, so they answer the direct question but do not
    // eat while the steps below run. The third is live and has the grunt in its reach.
    BQSkillUnitCarnivorousPlantTeleport* alone = teleportOf(plant(40, entries({{0, 20}}), true));
    EXPECT_TRUE(alone->findTeleportPosition(out, target));
    EXPECT_EQ(alone->getDestination().pathIndex, 0);
    EXPECT_EQ(alone->getDestination().nodeIndex, 20);
    BQSkillUnitCarnivorousPlantTeleport* shared = teleportOf(plant(60, entries({{0, 20}, {0, 50}}), true));
    EXPECT_FALSE(shared->findTeleportPosition(out, target)) << "every entry on its own path";
    // Refused for want of a destination, the victim stays in play.
    BQSkillUnitCarnivorousPlantTeleport* eat = teleportOf(plant(40, entries({{0, 20}, {0, 50}})));
    // Six seconds are past the teleport's cooldown of 4 s, so the plant had its chance; no "start"
    // in the trace shows it was refused before the animation, not after.
    stepFrames(6 * kStepsPerSecond);
    EXPECT_FALSE(grunt->isInactive());
    EXPECT_EQ(eat->getSwallowedCount(), 0);
    EXPECT_EQ(traceCount("carnivorous_plant_teleport", "start"), 0);
}

TEST_F(BQSkillLevelMachinesFamilyGLTest, AKilledPlantLetsOutWhatItSwallowedAndNeverSpits)
{
    BQUnit* flytrap = plant(40, entries({{1, 40}}));
    BQUnit* grunt = walker(0, 40);
    ASSERT_NE(stepUntil([grunt] { return grunt->isSwallowed(); }, 6 * kStepsPerSecond), -1);
    // Killed right after the swallow, before the hiding and the carrying were due. The victim must
    // be set down at its destination within this call, since no step is run before the checks.
    controllerOf(flytrap)->kill();
    EXPECT_TRUE(grunt->isVisible());
    EXPECT_FALSE(grunt->isInactive());
    EXPECT_FALSE(grunt->isSwallowed());
    EXPECT_EQ(grunt->getPathIndex(), 1) << "at its destination";
    EXPECT_EQ(teleportOf(flytrap)->getSwallowedCount(), 0);
    // Long enough for the delays of 0.5 s each and for a spit to have come. If those timers were
    // still running, the freed grunt would be hidden again.
    stepFrames(3 * kStepsPerSecond);
    EXPECT_EQ(traceCount("carnivorous_plant_spit", "spit"), 0);
    EXPECT_FALSE(flytrap->isVisible()) << "the plant hides";
    EXPECT_TRUE(grunt->isVisible()) << "nothing late hides it again";
    // Later waves may wake its skills; it still never spits.
    post("bq_event_next_wave", "1");
    EXPECT_TRUE(controllerOf(flytrap)->isKilled());
}

// kill() passes the overheat by, unlike receiveDamage() with a deadly amount: the 7 gold is paid
// and the golem removed within the call, and no repairer gets a chance.
TEST_F(BQSkillLevelMachinesFamilyGLTest, AnInstantKillDiesAtOnceWithItsRewards)
{
    BQUnit* golem = machine(kHere);
    const int gold = scene()->getGold();
    golem->kill(false, false, BQUnit::DamageCallback());
    EXPECT_EQ(scene()->getGold(), gold + 7);
    EXPECT_TRUE(golem->isRemoved());
    EXPECT_EQ(traceCount("overheat", "start"), 0);
}

TEST_F(BQSkillLevelMachinesFamilyGLTest, ARepairerKilledMidRepairBlowsTheMachineUpAndCountsTheAchievement)
{
    BQUnit* golem = machine(kHere);
    BQUnit* tinker = unit("sample_tinker", 0, {Value(repair(kAchievementB))}, kHere + Vec2(-60, 0));
    golem->receiveDamage(1000, 3, 0, BQUnit::DamageCallback());
    ASSERT_NE(stepUntil([golem] { return golem->isBeingRepaired(); }, 2 * kStepsPerSecond), -1);
    // Half a second into a repair of about one second: begun, not finished.
    stepFrames(30);
    // Compared as a difference, so whatever progress the counter already holds does not matter.
    const int progress = achievementProgress(kAchievementB);
    const int gold = scene()->getGold();
    tinker->receiveDamage(1000, 3, 0, BQUnit::DamageCallback());
    EXPECT_EQ(traceCount("overheat", "exploded"), 1) << "at once";
    EXPECT_EQ(achievementProgress(kAchievementB), progress + 1);
    EXPECT_EQ(scene()->getGold(), gold + 7 + 7) << "the golem's and the tinker's";
    // Two repairers, one machine: the second leaves it to the first.
    BQUnit* other = machine(kHere + Vec2(0, 100));
    BQUnit* a = unit("sample_tinker", 0, {Value(repair(kAchievementB))}, kHere + Vec2(-40, 100));
    BQUnit* b = unit("sample_tinker", 0, {Value(repair(kAchievementB))}, kHere + Vec2(40, 100));
    other->receiveDamage(1000, 3, 0, BQUnit::DamageCallback());
    ASSERT_NE(stepUntil([other] { return other->isBeingRepaired(); }, 2 * kStepsPerSecond), -1);
    stepFrames(2);
    // The two conditions are compared as booleans: they differ exactly when one repairer is at
    // work and the other is idle, whichever of them came first.
    EXPECT_NE(a->getCurrentSkill() != nullptr, b->getCurrentSkill() != nullptr) << "only one repairs";
}

// An overheated machine does not count as a living enemy, or it would keep itself waiting. Once
// the last wave is out and the final real enemy falls, the remaining seconds of its 8 are dropped.
TEST_F(BQSkillLevelMachinesFamilyGLTest, MachinesLeftAloneAfterTheLastWaveExplodeWithinThreeHundredthsOfASecond)
{
    BQUnit* golem = machine(kHere);
    BQUnit* grunt = unit("grunt", 0, {}, kHere + Vec2(200, 0));
    scene()->setLastWaveLaunched();
    golem->receiveDamage(1000, 3, 0, BQUnit::DamageCallback());
    ASSERT_NE(stepUntil([golem] { return golem->isOverheated(); }, kStepsPerSecond), -1);
    // One second is far below the 8 s timer, so an explosion here could come only from the check
    // for enemies left.
    stepFrames(kStepsPerSecond);
    EXPECT_EQ(traceCount("overheat", "exploded"), 0) << "a living enemy is left";
    grunt->receiveDamage(1000, 3, 0, BQUnit::DamageCallback());
    const int frames = stepUntil([this] { return traceCount("overheat", "exploded") == 1; }, kStepsPerSecond);
    // 0.03 s times 60 is 1.8 steps, which the second step completes.
    EXPECT_GE(frames, 1);
    EXPECT_LE(frames, 2) << "0.03 s is two steps";
}

TEST_F(BQSkillLevelMachinesFamilyGLTest, ThePlantKillerKillsEachPlantThroughItsController)
{
    BQUnit* first = plant(20, entries({{1, 40}}));
    BQUnit* second = plant(30, entries({{1, 40}}));
    // The settings of the kill skill name no plant, so the two are made known under these ids,
    // numbered in the order in which they are to be killed.
    entities()->registerObjectId("carnivorous_plant_1", first);
    entities()->registerObjectId("carnivorous_plant_2", second);
    // Both plants are awake first, so the dummy teleport and the inactive state found later come
    // from the kill and not from a plant that had never woken.
    post("bq_event_next_wave", "1");
    // Each entry of "nodes_to_exit_trigger" belongs to one plant in turn. The boss starts at node
    // 70 and is later put on 88, 18 nodes further on, which is the gap between 30 and 12.
    ValueMap kill = machineSkill("melee_plant_or_nest_kill", {{"nodes_to_exit_trigger", Value(ValueVector{Value(30), Value(12)})},
                                                      {"main", Value(true)}, {"damage", Value(10)},
                                                      {"cooldown", Value(1)}, {"animation_start", Value("catch")},
                                                      {"action_time", Value(0.2f)}});
    BQUnit* boss = unit("boss", 0, {Value(kill)}, pathNode(0, 70),
                        {{"walk_type", Value(1)}, {"block_type", Value(1)}, {"rts_melee_range", Value(80)}});
    boss->setPositionwithData(bqDataPath{0, 0, 70});
    // The soldier holds the boss in melee throughout. With 100000 health it outlives every blow of
    // 10, so the fight does not end before the second trigger.
    BQUnit* soldier = unit("soldier", 1, {}, pathNode(0, 70) + Vec2(20, 0),
                           {{"health", Value(100000)}, {"block_type", Value(0)}, {"rts_melee_range", Value(80)}});
    soldier->startBlocking(boss);
    auto* killer = dynamic_cast<BQSkillUnitGreatTNestOrPlantKill*>(boss->getSkill("melee_plant_or_nest_kill"));
    ASSERT_NE(stepUntil([killer] { return killer->getPhase() == 1; }, 3 * kStepsPerSecond), -1);
    EXPECT_TRUE(controllerOf(first)->isKilled());
    EXPECT_FALSE(controllerOf(second)->isKilled());
    EXPECT_TRUE(teleportOf(first)->isDummy());
    stepFrames(2);
    EXPECT_FALSE(first->isVisible());
    // The boss has speed 0 and would not get there by walking, so its node is set directly. It
    // stays in the fight with the soldier, and the second plant's turn comes.
    boss->setNodeIndex(88);
    ASSERT_NE(stepUntil([killer] { return killer->getPhase() == 2; }, 3 * kStepsPerSecond), -1);
    EXPECT_TRUE(controllerOf(second)->isKilled());
    EXPECT_FALSE(controllerOf(second)->isPlantActive());
}

// These settings are put together by hand, without plant(), because the point is that
// "teleport_position" is absent. The controller is listed among the skills and still not made,
// while the teleport next to it is.
TEST_F(BQSkillLevelMachinesFamilyGLTest, APlantWithoutDestinationsHasNoController)
{
    ValueMap settings = withSkills({{"type", Value("sample_flytrap")}, {"army_type", Value(1)}, {"health", Value(500)}},
                                   plantSkills());
    BQUnit* bare = placeUnit(withAnimations(settings, animationNames()), kHere);
    EXPECT_EQ(bare->getSkillByKey("carnivorous_plant_controller"), nullptr);
    EXPECT_NE(bare->getSkillByKey("carnivorous_plant_teleport"), nullptr);
}

using FamilyRow = bqtest::KeyRow<BQSkillLevelMachinesFamilyGLTest>;
// A suite of its own, since the table is run with parameters and the fixture's other tests are
// not.
class BQSkillLevelMachinesKeysGLTest : public bqtest::KeyTable<BQSkillLevelMachinesFamilyGLTest> {};

TEST_P(BQSkillLevelMachinesKeysGLTest, SampleSettingsPlayTheirPart)
{
    runRow();
}

// Each row pairs a skill key with the method that plays it. A new key needs a public method in the
// fixture and a line here; without the line its method is not run.
INSTANTIATE_TEST_SUITE_P(Keys, BQSkillLevelMachinesKeysGLTest,
                         testing::Values(FamilyRow{"overcharge_crystal", &Family::crystalRow},
                                         FamilyRow{"infuser_charge_crystal", &Family::infuserRow},
                                         FamilyRow{"carnivorous_plant_controller", &Family::controllerRow},
                                         FamilyRow{"carnivorous_plant_teleport", &Family::teleportRow},
                                         FamilyRow{"carnivorous_plant_spit", &Family::spitRow},
                                         FamilyRow{"overheat", &Family::overheatRow},
                                         FamilyRow{"repair", &Family::repairRow}),
                         bqtest::KeyRowName());

} // namespace
