// The ultimates that sweep the field, on the skill bench: the stampede's steps along a whole road, the
// hellfire's rain and pulses, the plane's flight and drop, the box of bombs and the beast form.
#include "engine/foundation/Director.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Sprite.h"
#include "game/app/BQGameUpgrades.h"
#include "game/app/BQRandom.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQBullet.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQLayerEntities.h"
#include "game/gameplay/BQPath.h"
#include "game/gameplay/BQTarget.h"
#include "game/gameplay/PanZoomLayer.h"
#include "game/skills/heroes/BQSkillUltimate.h"
#include "game/skills/heroes/BQSkillUltimateHeroBeresad.h"
#include "game/skills/heroes/BQSkillUltimateHeroMammoth.h"
#include "game/skills/heroes/BQSkillUltimateHeroMargosa.h"
#include "game/skills/heroes/BQSkillUltimateHeroTank.h"
#include "game/skills/heroes/BQSkillUltimateHeroTramin.h"
#include "tests/game/support/SkillBench.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

namespace {

// The tests measure time in stepped frames, so the seconds in the settings turn into frame counts
// at this rate: a step delay of 0.3 s is 18 frames and a bomb interval of 0.75 s is 45.
constexpr int kStepsPerSecond = 60;
// The two long roads the stampede runs along, far from the bench's road.
constexpr float kShortRoadY = 120.0f;
constexpr float kLongRoadY = 680.0f;
constexpr float kRoadStartX = 20.0f;
// With this spacing node n lies at x = 20 + 4.5 n. The 101-node road ends at 470 and the 201-node
// road at 920, so both fit a screen 1024 wide.
constexpr float kRoadSpacing = 4.5f;

// Builds the per-level form of a setting, where entry 0 belongs to level 0.
ValueVector list(std::initializer_list<float> values)
{
    ValueVector out;
    for (float value : values) out.emplace_back(value);
    return out;
}

// The smallest projectile that the hellfire and the plane can share. Its minimum and maximum
// damage are equal, so no random damage enters; the hellfire test overrides t1 on its own copy.
ValueMap bolt()
{
    return ValueMap{{"type", Value("parabole")}, {"t1", Value(10)}, {"step", Value(30)}, {"g", Value(-1.0f)},
                    {"towards_floor", Value(true)}, {"damage_min", Value(1)}, {"damage_max", Value(1)}};
}

// Every hero built here carries its ultimate under the id "ultimate", and the trace helpers filter
// on that same id. A test posts a point, steps frames and then reads the trace or the scene.
class BQSkillHeroUltimatesFieldGLTest : public bqtest::SkillBench {
protected:
    void writeLevelFiles() override
    {
        // The target's health is far above a single hit, so a strike shows up as an exact
        // difference: 1000 less 20 leaves 980.
        const ValueMap enemy{{"health", Value(1000)}, {"walk_type", Value(2)}, {"gold", Value(0)}};
        const ValueMap bomb{{"health", Value(10)}, {"walk_type", Value(2)}, {"speed", Value(20)}};
        writeAssetPlist("units_settings.plist",
                        {{"heroes", Value(ValueMap{{"target", Value(enemy)},
                                                   {BQSkillUltimateHeroTramin::kBombUnit,
                                                    Value(withAnimations(bomb, {"idle"}))}})}});
        // The iron will upgrade, so that the beast form's return can be measured with it.
        writeAssetPlist("upgrades_settings.plist", {{"iron_will_multiplier", Value(1.5f)}});
        ValueVector flags;
        for (int level = 0; level < 10; ++level) flags.emplace_back(ValueMap{{"level_index", Value(level)}});
        // The upgrade has to be listed under this type name, because the beast form test asks for
        // its index by the same string.
        const ValueMap ironWill{{"upgrade_type", Value("BQ7_UPGRADE_HEROES_IRON_WILL")}, {"cost", Value(1)}};
        writeAssetPlist("metagame_settings.plist",
                        {{"map", Value(ValueMap{{"flags", Value(flags)}})},
                         {"upgrades", Value(ValueMap{{"upgrades", Value(ValueVector{Value(ironWill)})}})}});
    }

    void SetUp() override
    {
        SkillBench::SetUp();
        for (const char* name : {"idle", "toBeast", "toMargosa", "open", "openIdle"}) addAnimation(name, 2);
    }

    // A hero carrying the skills, the ultimate last, away from the roads.
    BQUnit* placeHero(ValueVector skills, ValueMap ultimate, int level = 0, ValueMap extra = {})
    {
        // Both maps are taken by value, so writing the id and level here leaves the caller's
        // settings as they were.
        ultimate["id"] = Value("ultimate");
        ultimate["level"] = Value(level);
        skills.emplace_back(ultimate);
        ValueMap hero{{"health", Value(300)}, {"walk_type", Value(3)}, {"is_hero", Value(true)}, {"speed", Value(40)},
                      {"skills", Value(skills)}};
        // The extra entries are written last and replace a default of the same key. An extra
        // "skills" entry would therefore drop the list built above, ultimate included.
        for (const auto& entry : extra) hero[entry.first] = entry.second;
        // At y 560 the hero stands more than 100 above the highest line of the short road (132)
        // and more than 100 below the lowest line of the long one (668).
        return placeUnit(withAnimations(hero, {"idle", "toBeast", "toMargosa"}), Vec2(300.0f, 560.0f));
    }

    static void post(Vec2 spotAt)
    {
        // The event carries the address of this function's own parameter, which ends with the
        // call. A listener may read the point during the dispatch but must copy it to use it
        // later.
        engine::Director::getInstance()->getEventDispatcher()->dispatchCustomEvent(BQSkillUltimate::kEventName, &spotAt);
    }

    // A road of the node count along the height, without protected ends unless asked; its index.
    int addRoad(int nodes, float y, int protectedEnd = 0)
    {
        // Three parallel lines: the middle one first, then one 12 above it and one 12 below.
        BQPath::Subpaths subpaths;
        for (float offset : {0.0f, 12.0f, -12.0f}) {
            auto line = std::make_shared<BQPath::Nodes>();
            for (int n = 0; n < nodes; ++n) line->push_back(Vec2(kRoadStartX + kRoadSpacing * static_cast<float>(n), y + offset));
            subpaths.push_back(line);
        }
        std::shared_ptr<BQPath> path = BQPath::create(subpaths);
        // The second number protects nodes at the exit end. With 15 on a road of 101 nodes the
        // stampede finds its first legal node at 86.
        path->setProtectiveZone(0, protectedEnd);
        entities()->addPath(path);
        // The new path is taken to be the last one, so its index is the count less one. The
        // bench's own road keeps index 0, which pathNode(0, ...) relies on.
        return entities()->getPathCount() - 1;
    }

    // Repeats the position formula of addRoad for the middle line only, so the two must change
    // together.
    static Vec2 roadNode(float y, int node) { return Vec2(kRoadStartX + kRoadSpacing * static_cast<float>(node), y); }

    // The numbers of the skill's trace events that begin with the word, in order, with their frames.
    std::vector<std::pair<int, int>> numbered(const std::string& word) const
    {
        std::vector<std::pair<int, int>> found;
        for (const BQSkillTraceEntry& entry : trace()) {
            // The space belongs to the prefix: "step 98" matches the word "step", while a longer
            // word that merely begins with it does not. What follows must be a number, since
            // std::stoi throws otherwise.
            if (entry.skillId != "ultimate" || entry.event.rfind(word + " ", 0) != 0) continue;
            found.emplace_back(std::stoi(entry.event.substr(word.size() + 1)), static_cast<int>(entry.frame));
        }
        return found;
    }

    std::vector<int> framesOf(const std::string& event) const
    {
        std::vector<int> frames;
        for (const BQSkillTraceEntry& entry : trace()) {
            // The whole event text must match, unlike in numbered. Asking for "pulse" therefore
            // leaves out the "pulse target" entries, which are counted on their own.
            if (entry.skillId == "ultimate" && entry.event == event) frames.push_back(static_cast<int>(entry.frame));
        }
        return frames;
    }

    // The projectiles a use at the point fires within the frames: when each comes (from the use) and where it
    // aims. Every projectile seen is held meanwhile, so that no new one can take a gone one's place.
    std::vector<std::pair<int, Vec2>> rainFrom(const Vec2& spotAt, int frames)
    {
        engine::Vector<BQBullet*> seen;
        // Projectiles already on the layer are marked as seen before the post, so leftovers of an
        // earlier use that are still falling don't count as part of this rain.
        for (engine::Node* child : BQUtils::getGameplayLayer("top")->getChildren()) {
            if (auto* bullet = dynamic_cast<BQBullet*>(child)) seen.pushBack(bullet);
        }
        std::vector<std::pair<int, Vec2>> rain;
        post(spotAt);
        for (int frame = 1; frame <= frames; ++frame) {
            stepFrames(1);
            for (engine::Node* child : BQUtils::getGameplayLayer("top")->getChildren()) {
                auto* bullet = dynamic_cast<BQBullet*>(child);
                if (bullet == nullptr || seen.contains(bullet)) continue;
                seen.pushBack(bullet);
                // The aim is read on the frame the projectile is first seen. One without a target
                // is recorded with the zero point instead of being dropped, so the count stays
                // right.
                rain.emplace_back(frame, bullet->getTarget() != nullptr ? bullet->getTarget()->getFloorPosition() : Vec2());
            }
        }
        return rain;
    }

    // Minimum and maximum damage are equal at each level, which makes a hit exact: 20, 30 or 40.
    // The default damage delay of 0.1 s is 6 frames, well inside the 18 frames between two steps.
    static ValueMap stampede(float stepDistance = 10.0f, float damageDelay = 0.1f)
    {
        return ValueMap{{"key", Value("ultimate_hero_mammoth")}, {"step_distance", Value(stepDistance)},
                        {"step_delay", Value(0.3f)}, {"damage_delay", Value(damageDelay)}, {"ulti_sound", Value("stomp")},
                        {"area", Value(ValueMap{{"range", Value(30)}, {"damage_min", Value(list({20, 30, 40}))},
                                                {"damage_max", Value(list({20, 30, 40}))}, {"damage_type", Value(0)}})}};
    }
};

TEST_F(BQSkillHeroUltimatesFieldGLTest, TheStampedeStepsFromTheExitBackToTheEntrance)
{
    const int shortRoad = addRoad(101, kShortRoadY);
    const int longRoad = addRoad(201, kLongRoadY);
    // The bench has a road already, so the first one added can't have index 0.
    ASSERT_GE(shortRoad, 1);
    ASSERT_EQ(longRoad, shortRoad + 1);
    const struct {
        float y;
        std::vector<int> steps;
        // Traced on the long road: after 198, node 148 is exactly 50 on and stays silent, so 138
        // is the next to sound. From there 88 is again exactly 50 on, and 78 is far enough but
        // already below 85.
        std::vector<int> sounds;
    } rows[] = {
        // The last two nodes are never legal; the extra step falls on the first node.
        {kShortRoadY, {98, 88, 78, 68, 58, 48, 38, 28, 18, 8, 0}, {98}},
        // The sound again only more than 50 nodes on, never at 85 or below.
        {kLongRoadY, {198, 188, 178, 168, 158, 148, 138, 128, 118, 108, 98, 88, 78, 68, 58, 48, 38, 28, 18, 8, 0}, {198, 138}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.y);
        // The trace and the played sounds gather over the whole test, so both are emptied for the
        // numbers of this row to stand alone.
        clearTrace();
        sounds().played.clear();
        BQUnit* hero = placeHero({}, stampede());
        auto* skill = dynamic_cast<BQSkillUltimateHeroMammoth*>(hero->getSkill("ultimate"));
        ASSERT_NE(skill, nullptr);
        // Any point of the road chooses it.
        post(roadNode(row.y, 40) + Vec2(0.0f, 6.0f));
        // Read before any frame is stepped: the number of steps is settled as soon as the point is
        // posted.
        EXPECT_EQ(skill->getStepCount(), static_cast<int>(row.steps.size()));
        // One step takes 18 frames, so 11 steps on the short road get 198 frames, and 10 more as
        // slack.
        stepFrames(static_cast<int>(row.steps.size()) * 18 + 10);
        const auto steps = numbered("step");
        std::vector<int> nodes;
        for (const auto& step : steps) nodes.push_back(step.first);
        EXPECT_EQ(nodes, row.steps);
        for (std::size_t k = 1; k < steps.size(); ++k) EXPECT_EQ(steps[k].second - steps[k - 1].second, 18) << k;
        std::vector<int> soundNodes;
        // A sound event carries no node number. It is matched to its step by the frame, which is
        // unambiguous because the steps are 18 frames apart.
        const std::vector<int> soundFrames = framesOf("sound");
        for (int frame : soundFrames) {
            for (const auto& step : steps) {
                if (step.second == frame) soundNodes.push_back(step.first);
            }
        }
        EXPECT_EQ(soundNodes, row.sounds);
        // The trace only says that the skill meant to play the sound; this checks that as many
        // sounds really reached the player.
        EXPECT_EQ(std::count(sounds().played.begin(), sounds().played.end(), "stomp"),
                  static_cast<long>(row.sounds.size()));
        // The posted event names no hero, so this one is taken away before the next row places its
        // own.
        hero->removeUnit(false);
        stepFrames(1);
    }
}

TEST_F(BQSkillHeroUltimatesFieldGLTest, TheStampedeSkipsIllegalNodesAndStrikesWithTheEntryOfItsLevel)
{
    // Past node 86 the road is protected: the first step searches down node by node.
    addRoad(101, kShortRoadY, 15);
    BQUnit* hero = placeHero({}, stampede());
    post(roadNode(kShortRoadY, 40));
    // Time for twelve steps, two more than expected, so that a step too many would show up in the
    // list.
    stepFrames(12 * 18);
    std::vector<int> nodes;
    for (const auto& step : numbered("step")) nodes.push_back(step.first);
    // The search goes down from 98 to 86, and the later steps count from the node found, not from
    // the first try: 76 follows, not 78. After 6 a full step no longer fits, and the extra step
    // lands on 0.
    EXPECT_EQ(nodes, (std::vector<int>{86, 76, 66, 56, 46, 36, 26, 16, 6, 0}));
    hero->removeUnit(false);
    stepFrames(1);

    // A level-0 stampede strikes with entry 0, its damage delay after each step.
    const int road = addRoad(101, kLongRoadY);
    ASSERT_GE(road, 0);
    // The victim stands on node 98, where the first step of an unprotected road of 101 nodes
    // falls.
    BQUnit* victim = spawnUnit("target", roadNode(kLongRoadY, 98), 0);
    ASSERT_NE(victim, nullptr);
    clearTrace();
    hero = placeHero({}, stampede(), 0);
    post(roadNode(kLongRoadY, 50));
    // The damage comes 0.1 s, or 6 frames, after the step: 5 frames are too few, and the 3 that
    // follow pass the mark. The second step is due only after 18 frames, so exactly one hit is
    // measured.
    stepFrames(5);
    EXPECT_EQ(victim->getHealth(), 1000) << "not before the damage delay";
    stepFrames(3);
    EXPECT_EQ(victim->getHealth(), 980);
    hero->removeUnit(false);
    victim->removeUnit(false);
    stepFrames(1);
}

TEST_F(BQSkillHeroUltimatesFieldGLTest, TheStampedesDelaysAreCutAndANullStepMovesNothing)
{
    addRoad(101, kShortRoadY);
    BQUnit* hero = placeHero({}, stampede(10.0f, 0.5f));
    auto* skill = dynamic_cast<BQSkillUltimateHeroMammoth*>(hero->getSkill("ultimate"));
    ASSERT_NE(skill, nullptr);
    // The delay asked for is 0.5 s, but the step delay of 0.3 s is the upper limit.
    EXPECT_FLOAT_EQ(skill->getDamageDelay(), 0.3f) << "no longer than a step";
    hero->removeUnit(false);
    // Neither distance leads down the road towards the entrance, so no step may come at all. The
    // 30 frames stepped are longer than one step delay, so a late first step would be caught.
    for (float distance : {0.0f, -5.0f}) {
        SCOPED_TRACE(distance);
        clearTrace();
        hero = placeHero({}, stampede(distance));
        post(roadNode(kShortRoadY, 40));
        stepFrames(30);
        EXPECT_TRUE(numbered("step").empty());
        hero->removeUnit(false);
    }
    stepFrames(1);
}

TEST_F(BQSkillHeroUltimatesFieldGLTest, HellfireRainsSixtyFourProjectilesAndPulsesOnEveryTargetThrice)
{
    // On a height of 768 a target too close to the lower edge is raised by 50 and one too close to
    // the upper edge is lowered by 150, while one in between stays where it is.
    EXPECT_FLOAT_EQ(BQSkillUltimateHeroBeresad::marginCorrected(48.0f, 768.0f), 98.0f);
    EXPECT_FLOAT_EQ(BQSkillUltimateHeroBeresad::marginCorrected(720.0f, 768.0f), 570.0f);
    EXPECT_FLOAT_EQ(BQSkillUltimateHeroBeresad::marginCorrected(400.0f, 768.0f), 400.0f);

    std::vector<BQUnit*> targets;
    for (int k = 0; k < 7; ++k) targets.push_back(spawnUnit("target", Vec2(120.0f + 110.0f * static_cast<float>(k), 250.0f), 0));
    // Slow enough that every projectile is still falling when the last one comes.
    ValueMap slowFire = bolt();
    slowFire["t1"] = Value(600);
    // The modifier lasts 0.5 s while the pulses come a second apart, so a target that carries it
    // was reached by the latest pulse.
    const ValueMap modifier{{"key", Value("receive_damage_multiplier")}, {"id", Value("hellfire")},
                            {"damage_receive_multiplier", Value(1.5f)}, {"duration", Value(0.5f)}};
    BQUnit* hero = placeHero({}, {{"key", Value("ultimate_hero_beresad")}, {"range", Value(2000)},
                                  {"modifier", Value(modifier)}, {"proyectile", Value(slowFire)}});
    auto* skill = dynamic_cast<BQSkillUltimateHeroBeresad*>(hero->getSkill("ultimate"));
    ASSERT_NE(skill, nullptr);
    ASSERT_NE(skill->getFlashLayer(), nullptr);
    // The settings above name no limit, and the skill then reports the largest int.
    EXPECT_EQ(skill->getMaxTargets(), std::numeric_limits<int>::max());

    // Every target of a cell within its jitter, or pulled off a margin.
    for (int column = 0; column < BQSkillUltimateHeroBeresad::kColumns; ++column) {
        for (int row = 0; row < BQSkillUltimateHeroBeresad::kRows; ++row) {
            // The grid target is drawn at random, so each cell is sampled several times.
            for (int k = 0; k < 20; ++k) {
                const Vec2 target = skill->getGridTarget(column, row);
                // A cell is 256 wide and 192 high, and the jitter reaches a quarter of that to
                // either side of the centre. In column 0 the target lies between 64 and 192.
                EXPECT_LE(std::fabs(target.x - (128.0f + 256.0f * static_cast<float>(column))), 64.0f);
                const float centre = 96.0f + 192.0f * static_cast<float>(row);
                const bool inCell = std::fabs(target.y - centre) <= 48.0f;
                // The margin correction is undone before comparing. In row 0 a draw of 48 comes
                // back as 98, and in the top row, whose centre is 672, a draw of 720 comes back as
                // 570.
                const bool raised = std::fabs(target.y - 50.0f - centre) <= 48.0f && target.y - 50.0f < 50.0f;
                const bool lowered = std::fabs(target.y + 150.0f - centre) <= 48.0f;
                EXPECT_TRUE(inCell || raised || lowered) << column << " " << row << " " << target.y << " of "
                                                         << BQSkillUltimate::designSize().height;
                if (row == 0) {
                    EXPECT_GE(target.y, 50.0f);
                }
            }
        }
    }

    // Trace entries carry the director's frame number, so the times below are differences from
    // this one.
    const int start = static_cast<int>(engine::Director::getInstance()->getTotalFrames());
    post(Vec2(10.0f, 10.0f));
    // Each projectile as it comes, by the column its target lies in: four rows of four each (two per cell and
    // round). The rows' heights overlap once the margins move them, so the grid test above covers them.
    std::vector<BQBullet*> seen;
    int columns[4] = {};
    for (int frame = 0; frame < 200; ++frame) {
        stepFrames(1);
        for (engine::Node* child : BQUtils::getGameplayLayer("top")->getChildren()) {
            auto* bullet = dynamic_cast<BQBullet*>(child);
            // Plain pointers are enough here because the slow projectiles outlive the loop. Had
            // one been freed, a new one at the same address would pass for already seen.
            if (bullet == nullptr || std::find(seen.begin(), seen.end(), bullet) != seen.end()) continue;
            seen.push_back(bullet);
            ASSERT_NE(bullet->getTarget(), nullptr);
            // The jitter keeps a target at least 64 away from the edge of its column, so the
            // division can't put it into a neighbour. The clamp keeps the array index in range
            // whatever the position.
            ++columns[std::clamp(static_cast<int>(bullet->getTarget()->getFloorPosition().x / 256.0f), 0, 3)];
        }
    }
    for (int column = 0; column < 4; ++column) EXPECT_EQ(columns[column], 16) << column;
    const std::vector<int> fires = framesOf("fire");
    ASSERT_EQ(fires.size(), 64u);
    EXPECT_EQ(seen.size(), 64u);
    EXPECT_GE(fires.front(), start);
    // 2.5 s are 150 frames, and one more is allowed for the frame on which the post is taken up.
    EXPECT_LE(fires.back() - start, 151) << "none after 2.5 s";
    // Half of the 64 projectiles belong to the first round, so at least 32 must have come by then.
    EXPECT_GE(std::count_if(fires.begin(), fires.end(), [start](int frame) { return frame - start <= 61; }), 32)
        << "the first round within a second";
    const std::vector<int> pulses = framesOf("pulse");
    ASSERT_EQ(pulses.size(), 3u);
    // The first pulse comes about 1.1 s after the use, the other two a second apart.
    EXPECT_NEAR(pulses[0] - start, 66, 1);
    EXPECT_NEAR(pulses[1] - pulses[0], 60, 1);
    EXPECT_NEAR(pulses[2] - pulses[1], 60, 1);
    // Seven targets and three pulses make 21 entries.
    EXPECT_EQ(traceCount("ultimate", "pulse target"), 3 * static_cast<int>(targets.size()));

    // A second use reuses the flash layer.
    engine::LayerColor* flash = skill->getFlashLayer();
    post(Vec2(900.0f, 700.0f));
    EXPECT_EQ(skill->getFlashLayer(), flash);
    // These 70 frames end just after the first pulse of this use, at about 66, while its modifier
    // of half a second is still on.
    stepFrames(kStepsPerSecond + 10);
    for (BQUnit* target : targets) EXPECT_TRUE(target->hasModifier("hellfire"));

    // The touched point changes nothing: from one seed, the same rain at either end of the screen.
    stepFrames(4 * kStepsPerSecond);
    // The same seed is set directly before each run, after the earlier use has finished firing, so
    // nothing else draws from the generator in between.
    BQRandom::getInstance()->setSeed(42);
    const auto left = rainFrom(Vec2(10.0f, 10.0f), 160);
    stepFrames(4 * kStepsPerSecond);
    BQRandom::getInstance()->setSeed(42);
    const auto right = rainFrom(Vec2(1000.0f, 700.0f), 160);
    EXPECT_EQ(left.size(), 64u);
    // The pairs hold both the frame and the aim, so the timing has to agree as well as the places.
    EXPECT_EQ(left, right);
}

TEST_F(BQSkillHeroUltimatesFieldGLTest, ThePlaneFliesByThePointsSideAndReleasesTheLaunchOffsetShort)
{
    BQUnit* hero = placeHero({}, {{"key", Value("ultimate_hero_tank")}, {"plane_off_screen_offset", Value(100)},
                                  {"bomb_launch_offset", Value(100)}, {"plane_height", Value(300)},
                                  {"plane_duration", Value(2.0f)}, {"proyectile", Value(bolt())},
                                  {"sound_start", Value(ValueMap{{"id", Value("engines")}})}});
    auto* skill = dynamic_cast<BQSkillUltimateHeroTank*>(hero->getSkill("ultimate"));
    ASSERT_NE(skill, nullptr);
    const struct {
        float x;
        float panLeft;
        bool rightToLeft;
        // The plane starts 100 outside one edge and ends 100 outside the other, so it covers 1224
        // in 2 s. For x = 300 from the left it has 400 to go, less the launch offset of 100: 2 *
        // 300 / 1224, about 0.49 s.
        float release;
    } rows[] = {
        {512.0f, 0.0f, false, 2.0f * 512.0f / 1224.0f},    // exactly at the threshold: left to right
        {512.5f, 0.0f, true, 2.0f * 511.0f / 1224.0f},
        {300.0f, 0.0f, false, 2.0f * 300.0f / 1224.0f},
        {-50.0f, 0.0f, false, 2.0f * -50.0f / 1224.0f},    // nearer than the offset: at once
        {1600.0f, -1100.0f, true, 2.0f * 448.0f / 1224.0f}, // a wide map: the second screen
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.x);
        // In the wide map row x = 1600 lies 576 into the second screen of 1024. That is past the
        // middle, so the plane comes from the right, with 1024 - 576 = 448 to cover before the
        // release.
        const BQSkillUltimateHeroTank::Flight flight = skill->flightFor(Vec2(row.x, 200.0f), 1024.0f, row.panLeft, 2.0f);
        EXPECT_EQ(flight.rightToLeft, row.rightToLeft);
        // The height of the point, 200, plus the plane height of 300.
        EXPECT_FLOAT_EQ(flight.start.y, 500.0f);
        EXPECT_NEAR(flight.releaseTime, row.release, 1e-5f);
    }

    // On the road: the point snaps onto the node, the plane crosses and drops once; the sound plays once.
    const Vec2 touched = pathNode(0, 60) + Vec2(0.0f, 20.0f);
    post(touched);
    const Vec2 node = skill->getTargetPoint();
    EXPECT_FLOAT_EQ(node.y, pathNode(0, 60).y) << "snapped onto the road";
    EXPECT_LE(node.distance(touched), 25.0f);
    ASSERT_NE(skill->getPlane(), nullptr);
    EXPECT_EQ(std::count(sounds().played.begin(), sounds().played.end(), "engines"), 1);
    // Without a camera the map counts as not panned, as in the first rows above.
    const float panLeft = scene()->getCamera() != nullptr ? scene()->getCamera()->getPanBounds().origin.x : 0.0f;
    const BQSkillUltimateHeroTank::Flight flight =
        skill->flightFor(node, BQSkillUltimate::designSize().width, panLeft, 2.0f);
    const int dropAt = static_cast<int>(std::round(flight.releaseTime * 60.0f));
    // The steps below go to dropAt - 2 first, so a drop any earlier in the flight would leave
    // nothing to check before it.
    ASSERT_GT(dropAt, 4);
    stepFrames(1);
    EXPECT_TRUE(skill->getPlane()->isVisible());
    EXPECT_EQ(skill->getPlane()->isFlippedX(), flight.rightToLeft);
    // With the single frame above this makes dropAt - 2 frames without a drop. The next 4 lead to
    // dropAt + 2, which leaves two frames of tolerance on either side.
    stepFrames(dropAt - 3);
    EXPECT_TRUE(framesOf("drop").empty());
    stepFrames(4);
    EXPECT_EQ(framesOf("drop").size(), 1u);
    // Another 2 s is the length of the whole flight, so the plane must have left the screen by
    // then.
    stepFrames(2 * kStepsPerSecond);
    EXPECT_FALSE(skill->getPlane()->isVisible());
}

TEST_F(BQSkillHeroUltimatesFieldGLTest, TheBoxLetsOutItsBombsInSixLooksAndLeavesAfterThem)
{
    // Seven bombs are one more than the six looks, so a single use covers a full round and the
    // start of the next.
    BQUnit* hero = placeHero({}, {{"key", Value("ultimate_hero_tramin")}, {"total_bombs", Value(list({7, 9}))},
                                  {"box", Value(ValueMap{{"type", Value("tramin_box")}})}});
    auto* skill = dynamic_cast<BQSkillUltimateHeroTramin*>(hero->getSkill("ultimate"));
    ASSERT_NE(skill, nullptr);
    EXPECT_EQ(skill->getTotalBombs(), 7) << "level 0 reads entry 0";

    const Vec2 touched = pathNode(0, 50) + Vec2(0.0f, 10.0f);
    post(touched);
    // Searches the entity layer anew at each call, so it gives null before the box has landed and
    // again once it is gone. No pointer to a box is kept between frames.
    auto box = [this]() -> BQGameObject* {
        for (engine::Node* child : entities()->getChildren()) {
            auto* object = dynamic_cast<BQGameObject*>(child);
            if (object != nullptr && BQUtils::getValue(object->getSettings(), "type").asString() == "tramin_box") return object;
        }
        return nullptr;
    };
    EXPECT_EQ(box(), nullptr) << "it falls on the top layer first";
    stepFrames(14);
    ASSERT_NE(box(), nullptr);
    const Vec2 node = box()->getPosition();
    EXPECT_FLOAT_EQ(node.y, pathNode(0, 50).y) << "on a node of the road";
    EXPECT_LE(node.distance(touched), 25.0f);
    // The bench road runs to the right: the box faces along it and the bombs walk out on its left.
    EXPECT_TRUE(box()->isFlippedX());
    const int opened = stepUntil([this] { return traceCount("ultimate", "open") == 1; }, kStepsPerSecond);
    ASSERT_NE(opened, -1);
    // Each bomb as it comes: out of the box, heading for the launch point on its left.
    std::vector<BQUnit*> bombs;
    std::vector<int> frames;
    // One bomb comes every 45 frames, so the seventh is due at about 315, and two frames are added
    // as slack.
    for (int frame = 0; frame < 7 * 45 + 2; ++frame) {
        stepFrames(1);
        for (BQUnit* unit : scene()->getUnits(1)) {
            if (unit->getName() != BQSkillUltimateHeroTramin::kBombUnit) continue;
            if (std::find(bombs.begin(), bombs.end(), unit) != bombs.end()) continue;
            bombs.push_back(unit);
            frames.push_back(frame + 1);
            EXPECT_EQ(unit->getDestination(), node + Vec2(-25.0f, 4.0f)) << bombs.size();
        }
    }
    ASSERT_EQ(bombs.size(), 7u);
    EXPECT_NEAR(frames[0], 45, 3) << "the first 0.75 s after the box opened";
    // Each time is measured from the first bomb, not from the one before. The third is due 90
    // frames after the first, and a small error in each interval would add up and show.
    for (std::size_t k = 1; k < frames.size(); ++k) EXPECT_NEAR(frames[k] - frames[0], 45 * static_cast<int>(k), 1) << k;
    std::vector<std::string> looks;
    for (BQUnit* bomb : bombs) looks.push_back(bomb->getWalkAnimationPrefix());
    std::vector<std::string> firstSix(looks.begin(), looks.begin() + 6);
    // The order of the looks is not fixed, so they are sorted: the first six must be all six
    // looks, each once.
    std::sort(firstSix.begin(), firstSix.end());
    EXPECT_EQ(firstSix, (std::vector<std::string>{"1", "2", "3", "4", "5", "6"}));
    EXPECT_EQ(skill->getUsedVariants().size(), 1u) << "the seventh opens a new round";

    // The box stays 3.5 s after the last bomb.
    stepFrames(3 * kStepsPerSecond + 20);
    EXPECT_NE(box(), nullptr);
    // 3.5 s are 210 frames. The 200 stepped above are still short of that, and these 20 go past
    // it.
    stepFrames(20);
    EXPECT_EQ(box(), nullptr);

    // Five more picks finish the round with the seventh bomb's look; the next starts a new one.
    std::vector<int> picks = skill->getUsedVariants();
    for (int k = 0; k < 5; ++k) picks.push_back(skill->pickBombVariant());
    std::sort(picks.begin(), picks.end());
    EXPECT_EQ(picks, (std::vector<int>{0, 1, 2, 3, 4, 5}));
    skill->pickBombVariant();
    EXPECT_EQ(skill->getUsedVariants().size(), 1u);
    hero->removeUnit(false);

    // Without a bomb to let out the box opens empty.
    auto bombCount = [this] {
        int count = 0;
        for (BQUnit* unit : scene()->getUnits(1)) count += unit->getName() == BQSkillUltimateHeroTramin::kBombUnit ? 1 : 0;
        return count;
    };
    // The seven bombs of the first hero are still on the field, so the empty box is judged by an
    // unchanged count, not by zero.
    const int before = bombCount();
    EXPECT_EQ(before, 7);
    // The number of bombs is given as a plain value here, not as a list with an entry per level.
    hero = placeHero({}, {{"key", Value("ultimate_hero_tramin")}, {"total_bombs", Value(0)},
                          {"box", Value(ValueMap{{"type", Value("tramin_box")}})}});
    clearTrace();
    post(touched);
    stepFrames(3 * kStepsPerSecond);
    EXPECT_EQ(traceCount("ultimate", "open"), 1);
    EXPECT_EQ(bombCount(), before);
}

// The hero has a melee for each form and a lifetime skill whose cooldown is the time spent as a
// beast. Changing form swaps which of them are dummies.
class BeastForm : public BQSkillHeroUltimatesFieldGLTest {
protected:
    BQUnit* placeMargosa(int level = 0)
    {
        const ValueMap melee{{"key", Value("melee")}, {"id", Value("normal_melee")}, {"damage_min", Value(2)},
                             {"damage_max", Value(3)}, {"cooldown", Value(1)}};
        const ValueMap beastMelee{{"key", Value("melee")}, {"id", Value("beast_melee")},
                                  {"damage_min", Value(list({10, 20}))}, {"damage_max", Value(list({15, 25}))},
                                  {"cooldown", Value(1)}};
        // At level 0 the beast lasts 2 s, or 120 frames, and the time limits in the tests below
        // are set with that in mind.
        const ValueMap lifetime{{"key", Value("beast_lifetime")}, {"id", Value("beast_lifetime")},
                                {"cooldown", Value(list({2, 4}))}};
        const ValueMap extra{{"health_beast", Value(800)}, {"speed_beast", Value(70.0f)},
                             {"info", Value(ValueMap{{"name", Value("normal")}})},
                             {"info_beast", Value(ValueMap{{"name", Value("beast")}})}};
        return placeHero({Value(melee), Value(beastMelee), Value(lifetime)}, {{"key", Value("ultimate_hero_margosa")}},
                         level, extra);
    }
    static BQSkillUltimateHeroMargosa* margosa(BQUnit* hero)
    {
        // Gives null when the hero has no ultimate or one of another kind, so a test asserts on it
        // before using it.
        return dynamic_cast<BQSkillUltimateHeroMargosa*>(hero->getSkill("ultimate"));
    }
    // The change's two frames of "toBeast" and its call.
    void change(BQUnit* hero)
    {
        post(Vec2());
        // A fatal assertion leaves only this helper, not the test that called it. Callers
        // therefore wrap it in ASSERT_NO_FATAL_FAILURE, or they would go on with a hero that never
        // changed.
        ASSERT_NE(stepUntil([hero] { return margosa(hero)->isBeast(); }, 30), -1);
    }
};

TEST_F(BeastForm, TheBeastHasItsOwnHealthAndAUseInBeastFormOnlyProlongsIt)
{
    BQUnit* hero = placeMargosa();
    auto* skill = margosa(hero);
    ASSERT_NE(skill, nullptr);
    BQSkill* lifetime = hero->getSkill("beast_lifetime");
    EXPECT_TRUE(lifetime->isDummy());
    EXPECT_TRUE(hero->getSkill("beast_melee")->isDummy());
    EXPECT_FLOAT_EQ(lifetime->getCooldown(), 2.0f) << "level 0 reads entry 0";

    // A wounded hero shows that the beast starts at its full 800 and takes over neither the value
    // nor the share of health left.
    hero->setHealth(120);
    ASSERT_NO_FATAL_FAILURE(change(hero));
    EXPECT_EQ(hero->getMaxHealth(), 800);
    EXPECT_EQ(hero->getHealth(), 800) << "whatever the health was";
    EXPECT_FLOAT_EQ(hero->getSpeed(), 70.0f);
    EXPECT_EQ(hero->getMainSkill(), hero->getSkill("beast_melee"));
    EXPECT_FALSE(lifetime->isDummy());
    EXPECT_TRUE(hero->getSkill("normal_melee")->isDummy());

    // A second use a second later: a full lifetime again, no change, the health kept.
    stepFrames(kStepsPerSecond);
    hero->setHealth(500);
    post(Vec2());
    // One of the 2 s has passed, so about 1 s would be left if the use had not renewed the
    // lifetime.
    EXPECT_FLOAT_EQ(lifetime->getRemainingCooldown(), 2.0f);
    // The start is traced only for a real change of form, so the count staying at 1 means that the
    // second use went another way.
    EXPECT_EQ(traceCount("ultimate", "start"), 1);
    EXPECT_EQ(hero->getHealth(), 500);
    EXPECT_TRUE(skill->isBeast());
}

TEST_F(BeastForm, BackInNormalFormTheHeroHasItsFullHealthWithTheIronWillWhenBought)
{
    BQGameUpgrades* upgrades = BQGameUpgrades::getInstance();
    const int ironWill = upgrades->getUpgradeIndex("BQ7_UPGRADE_HEROES_IRON_WILL");
    for (bool bought : {false, true}) {
        SCOPED_TRACE(bought);
        setUpgradeActive(ironWill, bought);
        // The wait below looks for a restore count of 1. An entry left from the first pass would
        // end it at once, with the hero still a beast.
        clearTrace();
        BQUnit* hero = placeMargosa();
        ASSERT_NO_FATAL_FAILURE(change(hero));
        // The beast's wounds stay with the beast.
        hero->setHealth(50);
        // The lifetime runs out after 2 s, and twice that is allowed.
        ASSERT_NE(stepUntil([this] { return traceCount("ultimate", "restore") == 1; }, 4 * kStepsPerSecond), -1);
        EXPECT_FALSE(margosa(hero)->isBeast());
        // The iron will multiplies the normal health by 1.5: 300 becomes 450.
        const int full = bought ? 450 : 300;
        EXPECT_EQ(hero->getMaxHealth(), full);
        EXPECT_EQ(hero->getHealth(), full);
        EXPECT_FLOAT_EQ(hero->getSpeed(), 40.0f);
        EXPECT_EQ(hero->getMainSkill(), hero->getSkill("normal_melee"));
        EXPECT_TRUE(hero->getSkill("beast_lifetime")->isDummy());
        EXPECT_FALSE(hero->getSkill("normal_melee")->isDummy());
        hero->removeUnit(false);
        stepFrames(1);
    }
    // The upgrades are a shared instance, so the purchase is taken back to keep it from reaching
    // later tests.
    setUpgradeActive(ironWill, false);
}

TEST_F(BeastForm, ABeastThatDiesIsTheHeroAgainAtOnce)
{
    BQUnit* hero = placeMargosa();
    ASSERT_NO_FATAL_FAILURE(change(hero));
    // Held: the dead hero lets go of its skills.
    hero->retain();
    BQSkillUltimateHeroMargosa* skill = margosa(hero);
    // The skill needs a hold of its own, since holding the hero doesn't keep alive a skill that
    // the hero has let go. Both holds are given back at the end.
    skill->retain();
    hero->kill(false, false, {});
    // No frame is stepped after the kill, so the restore has to happen within the call itself.
    EXPECT_EQ(traceCount("ultimate", "restore"), 1);
    EXPECT_FALSE(skill->isBeast());
    EXPECT_EQ(hero->getMaxHealth(), 300);
    // A return at the end of the lifetime refills the health; after a death only the maximum goes
    // back to 300.
    EXPECT_TRUE(hero->isDead()) << "its health is left alone";
    skill->release();
    hero->release();
}

TEST_F(BeastForm, UsesDuringOneWalkQueueTheChangeOnce)
{
    BQUnit* hero = placeMargosa();
    auto* skill = margosa(hero);
    // Walking, with a skill of its own running.
    hero->setDestination(Vec2(600.0f, 560.0f));
    BQSkill* busy = hero->getSkill("normal_melee");
    // While another skill is current the ultimate can't begin, so the first post goes into the
    // queue, and the second must not add another entry.
    hero->setCurrentSkill(busy);
    post(Vec2());
    post(Vec2());
    EXPECT_TRUE(hero->isSkillQueued(skill));
    EXPECT_EQ(traceCount("ultimate", "start"), 0);
    // The queue is worked off by hand, without stepping frames: the first call starts the change
    // and the second finds nothing left.
    hero->setCurrentSkill(nullptr);
    EXPECT_TRUE(hero->startNextQueuedSkill());
    EXPECT_FALSE(hero->startNextQueuedSkill()) << "queued once";
    EXPECT_EQ(traceCount("ultimate", "start"), 1);
}

TEST_F(BeastForm, AHeroWithoutItsBeastSkillsHasNoUltimate)
{
    // The hero is still placed, only without the skill, so code that asks for the ultimate has to
    // expect null.
    BQUnit* hero = placeHero({}, {{"key", Value("ultimate_hero_margosa")}});
    ASSERT_NE(hero, nullptr);
    EXPECT_EQ(hero->getSkill("ultimate"), nullptr);
}

} // namespace
