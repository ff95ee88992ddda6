// The ultimates that sweep the field, on the skill bench: the stampede's steps along a whole road.
#include "engine/foundation/Director.h"
#include "engine/foundation/EventDispatcher.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQLayerEntities.h"
#include "game/gameplay/BQPath.h"
#include "game/skills/heroes/BQSkillUltimate.h"
#include "game/skills/heroes/BQSkillUltimateHeroMammoth.h"
#include "tests/game/support/SkillBench.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

namespace {

constexpr int kFramesPerSecond = 60;
// The two long roads the stampede runs along, far from the bench's road.
constexpr float kShortRoadY = 120.0f;
constexpr float kLongRoadY = 680.0f;
constexpr float kRoadStartX = 20.0f;
constexpr float kRoadSpacing = 4.5f;

ValueVector list(std::initializer_list<float> values)
{
    ValueVector out;
    for (float value : values) out.emplace_back(value);
    return out;
}

class BQSkillHeroUltimatesFieldGLTest : public bqtest::SkillBench {
protected:
    void writeLevelFiles() override
    {
        const ValueMap enemy{{"health", Value(1000)}, {"walk_type", Value(2)}, {"gold", Value(0)}};
        writeAssetPlist("units_settings.plist", {{"heroes", Value(ValueMap{{"target", Value(enemy)}})}});
    }

    void SetUp() override
    {
        SkillBench::SetUp();
        for (const char* name : {"idle", "toBeast", "toMargosa", "open", "openIdle"}) addAnimation(name, 2);
    }

    // A hero carrying the skills, the ultimate last, away from the roads.
    BQUnit* placeHero(ValueVector skills, ValueMap ultimate, int level = 0, ValueMap extra = {})
    {
        ultimate["id"] = Value("ultimate");
        ultimate["level"] = Value(level);
        skills.emplace_back(ultimate);
        ValueMap hero{{"health", Value(300)}, {"walk_type", Value(3)}, {"is_hero", Value(true)}, {"speed", Value(40)},
                      {"skills", Value(skills)}};
        for (const auto& entry : extra) hero[entry.first] = entry.second;
        return placeUnit(withAnimations(hero, {"idle", "toBeast", "toMargosa"}), Vec2(300.0f, 560.0f));
    }

    static void post(Vec2 point)
    {
        engine::Director::getInstance()->getEventDispatcher()->dispatchCustomEvent(BQSkillUltimate::kEventName, &point);
    }

    // A road of the node count along the height, without protected ends unless asked; its index.
    int addRoad(int nodes, float y, int protectedEnd = 0)
    {
        BQPath::Subpaths subpaths;
        for (float offset : {0.0f, 12.0f, -12.0f}) {
            auto line = std::make_shared<BQPath::Nodes>();
            for (int n = 0; n < nodes; ++n) line->push_back(Vec2(kRoadStartX + kRoadSpacing * static_cast<float>(n), y + offset));
            subpaths.push_back(line);
        }
        std::shared_ptr<BQPath> path = BQPath::create(subpaths);
        path->setProtectiveZone(0, protectedEnd);
        entities()->addPath(path);
        return entities()->getPathCount() - 1;
    }

    static Vec2 roadNode(float y, int node) { return Vec2(kRoadStartX + kRoadSpacing * static_cast<float>(node), y); }

    // The numbers of the skill's trace events that begin with the word, in order, with their frames.
    std::vector<std::pair<int, int>> numbered(const std::string& word) const
    {
        std::vector<std::pair<int, int>> found;
        for (const BQSkillTraceEntry& entry : trace()) {
            if (entry.skillId != "ultimate" || entry.event.rfind(word + " ", 0) != 0) continue;
            found.emplace_back(std::stoi(entry.event.substr(word.size() + 1)), static_cast<int>(entry.frame));
        }
        return found;
    }

    std::vector<int> framesOf(const std::string& event) const
    {
        std::vector<int> frames;
        for (const BQSkillTraceEntry& entry : trace()) {
            if (entry.skillId == "ultimate" && entry.event == event) frames.push_back(static_cast<int>(entry.frame));
        }
        return frames;
    }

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
    ASSERT_GE(shortRoad, 1);
    ASSERT_EQ(longRoad, shortRoad + 1);
    const struct {
        float y;
        std::vector<int> steps;
        std::vector<int> sounds;
    } rows[] = {
        // The last two nodes are never legal; the extra step falls on the first node.
        {kShortRoadY, {98, 88, 78, 68, 58, 48, 38, 28, 18, 8, 0}, {98}},
        // The sound again only more than 50 nodes on, never at 85 or below.
        {kLongRoadY, {198, 188, 178, 168, 158, 148, 138, 128, 118, 108, 98, 88, 78, 68, 58, 48, 38, 28, 18, 8, 0}, {198, 138}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.y);
        clearTrace();
        sounds().played.clear();
        BQUnit* hero = placeHero({}, stampede());
        auto* skill = dynamic_cast<BQSkillUltimateHeroMammoth*>(hero->getSkill("ultimate"));
        ASSERT_NE(skill, nullptr);
        // Any point of the road chooses it.
        post(roadNode(row.y, 40) + Vec2(0.0f, 6.0f));
        EXPECT_EQ(skill->getStepCount(), static_cast<int>(row.steps.size()));
        stepFrames(static_cast<int>(row.steps.size()) * 18 + 10);
        const auto steps = numbered("step");
        std::vector<int> nodes;
        for (const auto& step : steps) nodes.push_back(step.first);
        EXPECT_EQ(nodes, row.steps);
        for (std::size_t k = 1; k < steps.size(); ++k) EXPECT_EQ(steps[k].second - steps[k - 1].second, 18) << k;
        std::vector<int> soundNodes;
        const std::vector<int> soundFrames = framesOf("sound");
        for (int frame : soundFrames) {
            for (const auto& step : steps) {
                if (step.second == frame) soundNodes.push_back(step.first);
            }
        }
        EXPECT_EQ(soundNodes, row.sounds);
        EXPECT_EQ(std::count(sounds().played.begin(), sounds().played.end(), "stomp"),
                  static_cast<long>(row.sounds.size()));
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
    stepFrames(12 * 18);
    std::vector<int> nodes;
    for (const auto& step : numbered("step")) nodes.push_back(step.first);
    EXPECT_EQ(nodes, (std::vector<int>{86, 76, 66, 56, 46, 36, 26, 16, 6, 0}));
    hero->removeUnit(false);
    stepFrames(1);

    // A level-0 stampede strikes with entry 0, its damage delay after each step.
    const int road = addRoad(101, kLongRoadY);
    ASSERT_GE(road, 0);
    BQUnit* victim = spawnUnit("target", roadNode(kLongRoadY, 98), 0);
    ASSERT_NE(victim, nullptr);
    clearTrace();
    hero = placeHero({}, stampede(), 0);
    post(roadNode(kLongRoadY, 50));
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
    EXPECT_FLOAT_EQ(skill->getDamageDelay(), 0.3f) << "no longer than a step";
    hero->removeUnit(false);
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

} // namespace
