/*
 * Checks how a skill turns its settings map into working values and into effects on its owner.
 * Skills are made through the factory on an owner placed on the bench, and the getters are read
 * right after creation or a reload; only the layer test has to step frames. A value given as a
 * list is picked by the skill's level, and a change of level or a call to loadLevelData reads it
 * afresh. Modifiers and layers are checked on the owner, where the skill leaves them.
 */
#include "game/skills/BQSkill.h"

#include "game/gameplay/BQCreateBasicInstance.h"
#include "game/gameplay/BQNodeAnimatedByLayers.h"
#include "game/modifiers/BQModifierFactory.h"
#include "game/skills/BQSkillFactory.h"
#include "tests/game/support/SkillBench.h"
#include "tests/game/support/TestEntities.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

namespace {

Value list(std::initializer_list<Value> values)
{
    return Value(ValueVector(values));
}

class BQSkillSettingsGLTest : public bqtest::SkillBench {
protected:
    // Fills in "rally" when no key is given, so a test states just the settings it is about. The
    // map is taken by value because of that insertion. The null check is an EXPECT since gtest's
    // ASSERT macros need a function returning void.
    BQSkill* make(BQGameObject* owner, ValueMap settings)
    {
        if (settings.count("key") == 0) settings["key"] = Value("rally");
        BQSkill* skill = BQSkillFactory::getInstance()->create(owner, settings);
        EXPECT_NE(skill, nullptr);
        return skill;
    }

    BQGameObject* plainOwner() { return placeObject({}, Vec2(300.0f, 300.0f)); }
};

TEST_F(BQSkillSettingsGLTest, SearchTypesByNameWithCloseToExitForAnythingElse)
{
    // Names match exactly, case included: "max_health" is not "MAX_HEALTH" and falls back like the
    // unknown "SIDEWAYS". A number and an empty value fall back too.
    const std::pair<Value, int> rows[] = {
        {Value("NORMAL"), BQSkill::kSearchNormal},        {Value("CLOSE_TO_EXIT"), BQSkill::kSearchCloseToExit},
        {Value("RANDOM"), BQSkill::kSearchRandom},        {Value("FAR_FROM_EXIT"), BQSkill::kSearchFarFromExit},
        {Value("MAX_HEALTH"), BQSkill::kSearchMaxHealth}, {Value("MAX_INITIAL_HEALTH"), BQSkill::kSearchMaxInitialHealth},
        {Value("max_health"), BQSkill::kSearchCloseToExit}, {Value("SIDEWAYS"), BQSkill::kSearchCloseToExit},
        {Value(3), BQSkill::kSearchCloseToExit},          {Value(), BQSkill::kSearchCloseToExit},
    };
    BQGameObject* owner = plainOwner();
    for (const auto& row : rows) {
        EXPECT_EQ(make(owner, {{"search_type", row.first}})->getSearchType(), row.second) << row.first.getDescription();
    }
}

TEST_F(BQSkillSettingsGLTest, DefaultsAndPerLevelValues)
{
    BQGameObject* owner = plainOwner();
    BQSkill* plain = make(owner, {});
    EXPECT_EQ(plain->getType(), BQSkill::kAutomatic);
    EXPECT_FLOAT_EQ(plain->getCooldownWait(), 0.15f);
    EXPECT_EQ(plain->getMaxTargets(), 1);
    EXPECT_EQ(plain->getMinTargets(), 1);
    EXPECT_FLOAT_EQ(plain->getChance(), 0.0f);
    EXPECT_TRUE(plain->canBeCanceled());
    EXPECT_FALSE(plain->getContinueBlocking());
    EXPECT_FALSE(plain->preventsMoving());

    // At level 2 a list gives its second entry, so the chance is 0.4, the targets 3 and the range
    // 120, while a plain value such as "continue_blocking" serves as it is. The string "1" counts
    // as true.
    BQSkill* levelled = make(owner, {{"level", Value(2)}, {"chance", list({Value(0.2f), Value(0.4f)})},
                                     {"max_targets", list({Value(1), Value(3)})}, {"range", list({Value(90), Value(120)})},
                                     {"continue_blocking", Value(true)}, {"prevent_moving", Value("1")}});
    EXPECT_FLOAT_EQ(levelled->getChance(), 0.4f);
    EXPECT_EQ(levelled->getMaxTargets(), 3);
    EXPECT_EQ(levelled->getRange(), 120);
    EXPECT_TRUE(levelled->getContinueBlocking());
    EXPECT_TRUE(levelled->preventsMoving());
    // Going down a level reloads as well: the first entry, 90, comes back.
    levelled->upgradeToLevel(1);
    EXPECT_EQ(levelled->getRange(), 90);

    // The per-level values come from the level settings, whose changes a reload takes in.
    levelled->getLevelSettings()["chance"] = Value(0.9f);
    levelled->loadLevelData();
    EXPECT_FLOAT_EQ(levelled->getChance(), 0.9f);
}

TEST_F(BQSkillSettingsGLTest, ARandomCooldownIsDrawnAtEveryLoad)
{
    BQSkill* skill = make(plainOwner(), {{"cooldown_min", Value(2)}, {"cooldown_max", Value(4)}});
    std::set<float> drawn;
    for (int load = 0; load < 20; ++load) {
        skill->loadLevelData();
        const float cooldown = skill->getCooldown();
        EXPECT_GE(cooldown, 2.0f);
        EXPECT_LT(cooldown, 4.0f);
        // A whole number of 0.02 steps lands on 0.5 after the shift: 2.46 gives 23 steps, then
        // 23.5, then a remainder of 0.5. Without the added half, a rounding error just below a
        // whole number would give a remainder near 1 instead of 0.
        EXPECT_NEAR(std::fmod((cooldown - 2.0f) / 0.02f + 0.5f, 1.0f), 0.5f, 1e-3f) << "steps of 0.02 s: " << cooldown;
        drawn.insert(cooldown);
    }
    // The range holds 100 steps of 0.02 s, so five values or fewer in twenty loads would point to
    // a draw that is not renewed.
    EXPECT_GT(drawn.size(), 5u);

    // One bound alone makes no range, so the fixed cooldown of 7 stands.
    BQSkill* onlyMin = make(plainOwner(), {{"cooldown_min", Value(2)}, {"cooldown", Value(7)}});
    EXPECT_FLOAT_EQ(onlyMin->getCooldown(), 7.0f);
    BQSkill* waits = make(plainOwner(), {{"cooldown_wait_min", Value(0.5f)}, {"cooldown_wait_max", Value(0.6f)}});
    EXPECT_GE(waits->getCooldownWait(), 0.5f);
    EXPECT_LT(waits->getCooldownWait(), 0.6f);
}

TEST_F(BQSkillSettingsGLTest, ModifiersOnSelfComeWithEveryLearntLevel)
{
    BQModifierFactory::getInstance()->registerCreator("bench_aura", &createBasicInstance<bqtest::TestModifier>);
    // Duplicates allowed, so every application leaves its own modifier.
    const Value aura = Value(ValueMap{{"key", Value("bench_aura")}, {"id", Value("aura")}, {"allow_duplicates", Value(true)}});
    BQGameObject* owner = plainOwner();
    BQSkill* unlearnt = make(owner, {{"level", Value(0)}, {"modifiers_on_self", aura}});
    EXPECT_EQ(owner->getModifiers().size(), 0) << "level 0 loads nothing";

    // The upgrade from 0 applies the aura once, and the second skill, created without a level and
    // so already learnt, applies it again: two modifiers under one id.
    unlearnt->upgradeToLevel(1);
    make(owner, {{"modifiers_on_self", aura}});
    EXPECT_EQ(owner->getModifiers().size(), 2);
}

TEST_F(BQSkillSettingsGLTest, TheSkillsLayersShowWithItsLevelOrWhileItRuns)
{
    addAnimation("flag1", 2);
    addAnimation("flag2", 2);
    addAnimation("flag3", 2);
    const ValueMap layered{
        {"create_animations_on_init", Value(true)},
        {"animations", Value(ValueMap{{"has_layers", Value(true)}, {"layers_init", Value(1)}, {"layers_end", Value(3)},
                                      {"items", list({Value(ValueMap{{"name", Value("flag")}, {"key", Value("flag")}})})}})}};
    // Layers are counted from 0 here, so 1 is the middle one of the three and 2 the last.
    auto visible = [](BQGameObject* owner, int layer) {
        return owner->getLayeredNode()->getLayers().at(static_cast<std::size_t>(layer))->isVisible();
    };

    BQGameObject* learnt = placeObject(layered, Vec2(200.0f, 200.0f));
    make(learnt, {{"turn_on_layer", list({Value("1")})}});
    EXPECT_TRUE(visible(learnt, 1));

    BQGameObject* unlearntOwner = placeObject(layered, Vec2(200.0f, 200.0f));
    BQSkill* unlearnt = make(unlearntOwner, {{"turn_on_layer", list({Value("1")})}, {"level", Value(0)}});
    EXPECT_FALSE(visible(unlearntOwner, 1)) << "hidden until the skill is learnt";
    unlearnt->upgradeToLevel(1);
    EXPECT_TRUE(visible(unlearntOwner, 1));

    BQGameObject* runner = placeObject(layered, Vec2(200.0f, 200.0f));
    // Layer 0 is hidden by hand first, otherwise its appearance at the finish could not be told
    // from its initial state.
    runner->setLayerVisible(0, false);
    BQSkill* run = make(runner, {{"key", Value("simple_animation")}, {"animation", Value("flag")}, {"type", Value(2)},
                                 {"turn_on_layer", list({Value("2")})}, {"turn_on_layer_on_start", Value(true)},
                                 {"turn_on_layer_on_finish", list({Value("0")})}});
    run->upgradeToLevel(2);
    EXPECT_FALSE(visible(runner, 2)) << "tied to the start: not shown by a load";
    runner->startOrQueueSkill(run);
    EXPECT_TRUE(visible(runner, 2));
    EXPECT_FALSE(visible(runner, 0));
    stepUntil([&] { return runner->getCurrentSkill() == nullptr; }, 60);
    EXPECT_FALSE(visible(runner, 2));
    EXPECT_TRUE(visible(runner, 0));
}

TEST_F(BQSkillSettingsGLTest, TheTargetingSystemWidensOnlyWhileItsUpgradeIsActive)
{
    BQGameObject* owner = plainOwner();
    EXPECT_FLOAT_EQ(make(owner, {{"targeting_system", Value(true)}})->getRangeFactor(), 1.0f);
    // Switched on between two creations with the same settings, which give 1.0 before and 1.1
    // after; the last line shows that the upgrade does nothing without the setting.
    setUpgradeActive(1, true);
    EXPECT_FLOAT_EQ(make(owner, {{"targeting_system", Value(true)}})->getRangeFactor(), 1.1f);
    EXPECT_FLOAT_EQ(make(owner, {})->getRangeFactor(), 1.0f);
}

} // namespace
