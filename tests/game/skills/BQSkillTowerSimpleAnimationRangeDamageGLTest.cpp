/*
 * Exercises a tower's area strike and its object-placing attack by calling execAction by hand,
 * without stepping frames, so cooldown and action_time play no part in the results. The attack
 * helper builds a tower around one skill and hands that skill back; a test then places units,
 * fires, and reads health, layer children or played sounds. The tower stays reachable through the
 * skill's getOwner, which is how the looping tests free its holder between rows.
 */
#include "game/skills/BQSkillTowerSimpleAnimationRangeDamage.h"

#include "game/app/BQUtils.h"
#include "game/entities/BQHolderCache.h"
#include "game/entities/BQTower.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQLayerEntities.h"
#include "game/skills/BQSkillTowerSimpleAnimationRangeObject.h"
#include "tests/game/support/BulletBench.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

namespace {

// The area and object attacks of towers on holder 0 (300, 450) and 1 (500, 450), above the path on y = 384.
class BQSkillTowerSimpleAnimationRangeDamageGLTest : public bqtest::BulletBench {
protected:
    // Lays extra over the default settings, places the tower and returns its skill with the id
    // "attack". The result is null when placement fails or the skill is not a T, so callers assert
    // on it first. The multiplier belongs to the tower and main to the skill, which lets a test
    // pair a multiplied tower with a skill that is not its main one.
    template <typename T>
    T* attack(const ValueMap& extra, int holder = 0, float multiplier = 1.0f, bool main = true)
    {
        // The key has to agree with T, since a skill of another class would make the cast at the
        // end give null.
        const char* key = std::is_same<T, BQSkillTowerSimpleAnimationRangeObject>::value ? "range_object" : "range_damage";
        ValueMap skill{{"key", Value(key)}, {"id", Value("attack")}, {"main", Value(main)}, {"range", Value(300)}, {"cooldown", Value(10)},
                       {"action_time", Value(0.1f)}};
        for (const auto& entry : extra) skill[entry.first] = entry.second;
        BQTower* tower = placeTower(withSkills({{"type", Value("striker")}}, {Value(skill)}), holder);
        EXPECT_NE(tower, nullptr);
        if (tower == nullptr) return nullptr;
        tower->setDamageMultiplier(multiplier);
        return dynamic_cast<T*>(tower->getSkill("attack"));
    }
    static int childrenNamed(const char* layer, const std::string& name)
    {
        // Compares node names, which are the "type" from the settings of the decal, effect or
        // object, among the layer's direct children.
        int found = 0;
        for (engine::Node* child : BQUtils::getGameplayLayer(layer)->getChildren()) found += child->getName() == name ? 1 : 0;
        return found;
    }
};

TEST_F(BQSkillTowerSimpleAnimationRangeDamageGLTest, TheStrikeDealsItsDamageToEveryEnemyInTheBand)
{
    struct Row {
        const char* name;
        ValueMap settings;
        float multiplier;
        bool main;
        int health;
    };
    // The enemies start at 100 health. On the main skill 3 x 1.5 = 4.5 is dealt as 4 and leaves
    // 96; without main the plain 3 leaves 97. Equal min and max keep chance out of a row.
    const Row rows[] = {
        {"damage wins over min and max", {{"damage", Value(10)}, {"damage_min", Value(5)}, {"damage_max", Value(20)}}, 1, true, 90},
        {"1.5 on a main skill: 3 gives 4", {{"damage_min", Value(3)}, {"damage_max", Value(3)}}, 1.5f, true, 96},
        {"not the main skill: no multiplier", {{"damage_min", Value(3)}, {"damage_max", Value(3)}}, 1.5f, false, 97},
        {"a highest of 0 deals nothing", {{"damage_min", Value(5)}, {"damage_max", Value(0)}}, 1, true, 100},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto* skill = attack<BQSkillTowerSimpleAnimationRangeDamage>(row.settings, 0, row.multiplier, row.main);
        ASSERT_NE(skill, nullptr);
        BQUnit* a = enemy(Vec2(300, 384));
        BQUnit* b = enemy(Vec2(380, 400));
        BQUnit* flyer = enemy(Vec2(320, 390), {{"flying", Value(true)}});
        BQUnit* outside = enemy(Vec2(600, 384));
        EXPECT_TRUE(skill->isValidTarget(a));
        EXPECT_FALSE(skill->isValidTarget(outside));
        skill->execAction();
        EXPECT_EQ(a->getHealth(), row.health);
        EXPECT_EQ(b->getHealth(), row.health);
        EXPECT_EQ(flyer->getHealth(), 100) << "flyers only with \"damage_flying_units\"";
        EXPECT_EQ(outside->getHealth(), 100);
        // The next row places its tower on holder 0 again, so the holder has to be free and the
        // old units gone.
        for (BQUnit* unit : {a, b, flyer, outside}) unit->removeFromParent();
        skill->getOwner()->removeFromParent();
    }
}

// The skill is deliberately not the main one, so its strike would ignore the 1.5, yet the panel
// shows 3 x 1.5 = 4.5 and 6 x 1.5 = 9, without rounding down.
TEST_F(BQSkillTowerSimpleAnimationRangeDamageGLTest, TheInfoPanelAlwaysAppliesTheMultiplier)
{
    auto* skill = attack<BQSkillTowerSimpleAnimationRangeDamage>({{"damage_min", Value(3)}, {"damage_max", Value(6)}}, 0,
                                                                 1.5f, false);
    ASSERT_NE(skill, nullptr);
    const ValueMap info = skill->getInfo();
    EXPECT_FLOAT_EQ(info.at("damage").asValueMap().at("min").asFloat(), 4.5f);
    EXPECT_FLOAT_EQ(info.at("damage").asValueMap().at("max").asFloat(), 9.0f);
    EXPECT_EQ(info.at("range").asInt(), 300);
}

TEST_F(BQSkillTowerSimpleAnimationRangeDamageGLTest, DecalsAndEffectsGoOnlyWhereTheHolderHasPathPoints)
{
    const ValueMap settings{{"damage", Value(1)}, {"decal", Value(ValueMap{{"type", Value("crack")}, {"layer", Value("decals")}})},
                            {"fx", Value(ValueMap{{"type", Value("dust")}, {"layer", Value("top")}})},
                            {"sound_action", Value(ValueMap{{"id", Value("rumble")}})}};
    // Holder 0's cache has no path points: no effect points, the strike still lands and sounds.
    auto* bare = attack<BQSkillTowerSimpleAnimationRangeDamage>(settings, 0);
    ASSERT_NE(bare, nullptr);
    EXPECT_TRUE(bare->getEffectPoints().empty());
    BQUnit* unit = enemy(Vec2(300, 384));
    // Sounds played during the setup would spoil the exact comparison below.
    sounds().played.clear();
    bare->execAction();
    EXPECT_EQ(unit->getHealth(), 99);
    EXPECT_EQ(childrenNamed("decals", "crack"), 0);
    EXPECT_EQ(sounds().played, std::vector<std::string>{"rumble"});

    // Holder 1's cache holds the path's points: one decal and one effect per point near them.
    BQHolderCache* cache = entities()->getHolderCacheAt(holders()[1]);
    ASSERT_NE(cache, nullptr);
    // Filled before the tower is placed, so the points are there whenever the skill works out its
    // effect points.
    for (int node = 0; node < kPathNodes; ++node) {
        for (int sub = 0; sub < 3; ++sub) cache->addNode(pathNode(sub, node));
    }
    auto* placed = attack<BQSkillTowerSimpleAnimationRangeDamage>(settings, 1);
    ASSERT_NE(placed, nullptr);
    // The number depends on the path's shape, so it is read from the skill, bounded, and then used
    // as the expected count of decals and effects.
    const size_t points = placed->getEffectPoints().size();
    ASSERT_GT(points, 0u);
    EXPECT_LT(points, 10u) << "only the directions that reach the road";
    placed->execAction();
    EXPECT_EQ(childrenNamed("decals", "crack"), static_cast<int>(points));
    EXPECT_EQ(childrenNamed("top", "dust"), static_cast<int>(points));
}

TEST_F(BQSkillTowerSimpleAnimationRangeDamageGLTest, TheObjectAttackPlacesItsObjectAtTheTargetAtTheSkillsLevel)
{
    struct Row {
        const char* name;
        ValueMap object;
        const char* layer;
    };
    const Row rows[] = {
        {"without a layer: the entities layer", {{"type", Value("spikes")}, {"level", Value(7)}}, "entities"},
        {"in its layer", {{"type", Value("spikes")}, {"layer", Value("decals")}}, "decals"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto* skill = attack<BQSkillTowerSimpleAnimationRangeObject>({{"object", Value(row.object)}});
        ASSERT_NE(skill, nullptr);
        BQUnit* unit = enemy(Vec2(320, 384));
        // The action is called by hand, so the search that gives it a target has to be run by hand
        // first.
        ASSERT_TRUE(skill->findTargets());
        // Placed objects are not removed between rows, so the check is for one more than before.
        const int before = childrenNamed(row.layer, "spikes");
        skill->execAction();
        ASSERT_EQ(childrenNamed(row.layer, "spikes"), before + 1);
        BQGameObject* placed = nullptr;
        for (engine::Node* child : BQUtils::getGameplayLayer(row.layer)->getChildren()) {
            if (child->getName() == "spikes") placed = dynamic_cast<BQGameObject*>(child);
        }
        ASSERT_NE(placed, nullptr);
        EXPECT_EQ(placed->getPosition(), unit->getFloorPosition()) << "the floor position by default";
        EXPECT_EQ(placed->getSettings().at("level").asInt(), 1) << "the skill's level, whatever the object says";
        unit->removeFromParent();
        skill->getOwner()->removeFromParent();
    }
}

} // namespace
