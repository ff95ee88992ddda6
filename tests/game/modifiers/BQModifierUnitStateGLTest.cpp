// Every kind of this folder that changes a unit's state, applied to one fixture unit and removed again: the
// unit must come back exactly as it was; then the unit-state kinds' own cases.
#include "game/modifiers/BQModifierOverTimeFighting.h"

#include "engine/scene/SpriteFrameCache.h"
#include "game/app/BQGameResources.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQTower.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gui/BQLayerGUI.h"
#include "game/skills/BQSkill.h"
#include "tests/game/modifiers/ModifierBench.h"
#include "tests/game/support/TestEntities.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

namespace {

// Builds one entry of a unit's "skills" list. The key is the one SetUp() registers as a test
// skill; can_be_silenced is what separates the skill a silence may hold from the one it must leave
// alone.
Value testSkill(const char* id, bool silenceable)
{
    return Value(ValueMap{{"key", Value("test")}, {"id", Value(id)}, {"can_be_silenced", Value(silenceable)}});
}

// Fixture for the state tests. placeFixtureUnit() gives a unit on which each change has something
// to show: health below its maximum, a visible shadow, two kinds of skill, a fight in progress.
// state() then turns the unit into text, so that "exactly as it was" becomes one string
// comparison.
class BQModifierUnitStateGLTest : public bqtest::ModifierBench {
protected:
    void SetUp() override
    {
        ModifierBench::SetUp();
        // Must come before a unit is placed: the fixture unit's skills are entries with the key
        // "test".
        bqtest::registerTestSkill({"test"});
        BQGameResources::getInstance()->loadShaders();
    }

    // A player's unit at 80 of 100 health with a shadow, a silenceable and a plain skill, a picture, and an
    // enemy it fights.
    BQUnit* placeFixtureUnit(const ValueMap& extra = {})
    {
        // The extra settings replace whole top-level entries, they are not merged into them. A
        // test that passes its own "skills" loses both skills listed here, and getSkill("spell")
        // would then have nothing to find.
        ValueMap settings{{"shadow", Value(ValueMap{{"sprite", Value("bench_spark.png")}})},
                          {"skills", Value(ValueVector{testSkill("spell", true), testSkill("blade", false)})}};
        for (const auto& item : extra) settings[item.first] = item.second;
        BQUnit* unit = placeStandingUnit(100, settings);
        unit->setSpriteFrame(engine::SpriteFrameCache::getInstance()->getSpriteFrameByName("bench_spark.png"));
        // 80 of 100 rather than full health, so that a health multiplier has to scale two
        // different numbers: doubled, they are 160 and 200, and back again 80 and 100.
        unit->setHealth(80);
        BQUnit* enemy = placeStandingUnit(100, {{"army_type", Value(0)}}, Vec2(900, 600));
        unit->startBlocking(enemy);
        return unit;
    }

    // Everything about the unit that a modifier of this folder may change, one field a line.
    std::string state(BQUnit* unit) const
    {
        // The result is compared as a whole, so a failed comparison shows which line differs. A
        // modifier that changes something new about a unit needs that value added here, or a
        // removal that forgets to restore it goes unnoticed. The shadow is read without a null
        // check, so the unit must have been placed with one.
        std::ostringstream out;
        out << "stuns " << unit->getStunCount() << " wobbles " << unit->getWobbleCount() << " pauses "
            << unit->getPauseCount() << " paused " << unit->isPaused() << "\n"
            << "rotation " << unit->getRotation() << "\n"
            << "enabled " << unit->isEnabled() << " active " << unit->isActive() << " out of play "
            << unit->getOutOfPlayHolds() << "\n"
            << "silences " << unit->getSilenceCount() << " silenced";
        // One id=flag pair for each skill, beside the count of silences: the count alone would not
        // show a skill left silenced after the last silence is gone.
        for (BQSkill* skill : unit->getSkills()) out << " " << skill->getId() << "=" << skill->isSilenced();
        out << "\n"
            << "selectable " << unit->canBeSelected() << " holds " << unit->getUnselectableHolds() << "\n"
            << "visible " << unit->isVisible() << " shadow " << unit->getShadow()->isVisible() << "\n"
            << "layer " << layerName(unit->getParent()) << " z " << unit->getLocalZOrder() << "\n"
            << "damage x" << unit->getDamageMultiplier() << " received x" << unit->getDamageReceivedFactor() << "\n"
            << "health " << unit->getHealth() << "/" << unit->getMaxHealth() << "\n"
            << "tints " << unit->getIcyTintCount() << " shown affected " << scene()->getShowAffected().size() << "\n";
        return out.str();
    }

    // Gives the layer as a name instead of a pointer, to keep a failed comparison readable. A
    // parent that matches none of the five names becomes "other", so a move between two unlisted
    // layers would not show.
    static std::string layerName(engine::Node* parent)
    {
        for (const char* name : {"entities", "top", "decals", "gameplay", "background"}) {
            if (BQUtils::getGameplayLayer(name) == parent) return name;
        }
        return "other";
    }
};

// One row of the table below: the modifier's settings, how long it runs, and the checks made while
// it is on.
struct KindCase {
    ValueMap entry;
    // Frames stepped before the change is looked at.
    int frames;
    // Gets the scene as well, for a kind whose effect is recorded there and not on the unit, as
    // with getShowAffected().
    std::function<void(BQUnit*, BQGameplayScene*)> changed;
};

// Runs the same round for each row on a new unit: snapshot, apply, step, check, remove, compare
// with the snapshot. Units of earlier rows are not taken away, so the row expecting exactly one
// entry in getShowAffected() also relies on the rows before it having left none.
TEST_F(BQModifierUnitStateGLTest, EveryKindChangesItsUnitAndItsRemovalGivesBackTheWholeState)
{
    // 30 s is far longer than the 40 frames, about 0.67 s, that the longest row steps. The
    // modifier therefore ends through the removal by id and not by running out, which is the path
    // under test.
    auto entry = [](const char* key, const ValueMap& extra = {}) {
        ValueMap map{{"key", Value(key)}, {"duration", Value(30.0f)}};
        for (const auto& item : extra) map[item.first] = item.second;
        return map;
    };
    // Two ticks of 0.5 add up: 1 + 0.5 + 0.5 = 2.0, where multiplying them would give 2.25. Both
    // must be in after 40 frames (0.67 s) although they lie 0.5 s apart, so the first tick may not
    // wait a whole tick_time.
    const ValueMap stacked{{"multiplier_per_tick", Value(0.5f)}, {"total_ticks", Value(2)}, {"tick_time", Value(0.5f)}};
    const KindCase cases[] = {
        {entry("stun"), 30,
         [](BQUnit* u, BQGameplayScene*) {
             EXPECT_TRUE(u->isStunned());
             EXPECT_FALSE(u->isEnabled());
             // The wobble turns the unit over time, which is why this row steps 30 frames and not
             // 2.
             EXPECT_NE(u->getRotation(), 0.0f);
         }},
        {entry("stun", {{"pause_unit", Value(true)}, {"rotate_unit", Value(false)}}), 2,
         [](BQUnit* u, BQGameplayScene*) { EXPECT_TRUE(u->isPaused()); }},
        {entry("freeze"), 2,
         [](BQUnit* u, BQGameplayScene*) {
             // A freeze is a stun with a tint on top, so both counters have to return to zero when
             // it goes.
             EXPECT_TRUE(u->isStunned());
             EXPECT_EQ(u->getIcyTintCount(), 1);
         }},
        {entry("stun_red_spin"), 2,
         [](BQUnit* u, BQGameplayScene*) {
             EXPECT_FALSE(u->isVisible());
             EXPECT_FALSE(u->isActive());
             EXPECT_FALSE(u->canBeSelected());
         }},
        {entry("overtime_damage_mult", stacked), 40,
         [](BQUnit* u, BQGameplayScene*) { EXPECT_FLOAT_EQ(u->getDamageMultiplier(), 2.0f); }},
        {entry("overtime_health_mult", stacked), 40,
         [](BQUnit* u, BQGameplayScene*) {
             // Health and maximum scale together, 80 to 160 and 100 to 200, which keeps the unit
             // at 80 percent.
             EXPECT_EQ(u->getHealth(), 160);
             EXPECT_EQ(u->getMaxHealth(), 200);
         }},
        {entry("overtime_damage_received_mult", stacked), 40,
         [](BQUnit* u, BQGameplayScene*) { EXPECT_FLOAT_EQ(u->getDamageReceivedFactor(), 2.0f); }},
        {entry("add_modifier_overtime", {{"target_army", Value(1)}, {"range", Value(50)},
                                         {"modifier", Value(ValueMap{{"key", Value("silence")}, {"duration", Value(0.5f)}})}}),
         2, [](BQUnit* u, BQGameplayScene*) { EXPECT_EQ(u->getSilenceCount(), 1); }},
        {entry("silence"), 2,
         [](BQUnit* u, BQGameplayScene*) {
             EXPECT_TRUE(u->getSkill("spell")->isSilenced());
             EXPECT_FALSE(u->getSkill("blade")->isSilenced());
         }},
        {entry("inactive"), 2,
         [](BQUnit* u, BQGameplayScene*) {
             EXPECT_FALSE(u->isActive());
             EXPECT_FALSE(u->canBeSelected()) << "it was selected";
         }},
        {entry("invisible"), 2, [](BQUnit* u, BQGameplayScene*) { EXPECT_FALSE(u->isVisible()); }},
        {entry("hide_shadow"), 2, [](BQUnit* u, BQGameplayScene*) { EXPECT_FALSE(u->getShadow()->isVisible()); }},
        {entry("modifier_show_affected"), 2,
         [](BQUnit*, BQGameplayScene* s) { EXPECT_EQ(s->getShowAffected().size(), 1u); }},
        {entry("modifier_layer", {{"layer", Value("top")}, {"z", Value(10)}}), 2,
         [](BQUnit* u, BQGameplayScene*) {
             // The layer and the z order are separate values, and the removal has to restore both.
             EXPECT_EQ(u->getParent(), BQUtils::getGameplayLayer("top"));
             EXPECT_EQ(u->getLocalZOrder(), 10);
         }},
    };
    for (const KindCase& c : cases) {
        const std::string key = c.entry.at("key").asString();
        SCOPED_TRACE(key);
        BQUnit* unit = placeFixtureUnit();
        // The row for "inactive" expects a selected unit to become unselectable, so the unit is
        // selected before the snapshot. state() does not record the selection itself, only whether
        // the unit can be selected; losing the selection is no difference here.
        unit->onSelected();
        stepFrames(1);
        const std::string before = state(unit);
        ASSERT_NE(apply(unit, c.entry), nullptr);
        stepFrames(c.frames);
        // Keeps the last comparison meaningful: a kind that did nothing would pass it without
        // restoring anything.
        EXPECT_NE(state(unit), before) << "the kind changes something";
        c.changed(unit, scene());
        // The entries carry no "id", so this relies on a modifier going by its key when it is
        // given none. Removing the aura does not take back the silence it has already handed out;
        // that one lasts 0.5 s, 30 frames, hence the 31 frames stepped for this row.
        unit->removeModifiersWithId(key);
        // The aura's silence runs out on its own.
        stepFrames(key == "add_modifier_overtime" ? 31 : 1);
        EXPECT_TRUE(unit->getModifiers().empty());
        EXPECT_EQ(state(unit), before);
    }
}

// Silences are counted, not switched: the end of the shorter one must not free a skill that the
// longer one still holds.
TEST_F(BQModifierUnitStateGLTest, TwoSilencesHoldTheSkillsUntilBothAreGone)
{
    BQUnit* unit = placeFixtureUnit();
    apply(unit, {{"key", Value("silence")}, {"id", Value("hush_a")}, {"duration", Value(0.5f)}});
    apply(unit, {{"key", Value("silence")}, {"id", Value("hush_b")}, {"duration", Value(1.0f)}});
    EXPECT_EQ(unit->getSilenceCount(), 2);
    // 40 frames are about 0.67 s, between the ends of the two silences at 0.5 s and 1.0 s. The 30
    // frames further down bring the total to 70, past the second end.
    stepFrames(40);
    EXPECT_FALSE(unit->hasModifier("hush_a"));
    EXPECT_TRUE(unit->getSkill("spell")->isSilenced()) << "one silence is left";
    EXPECT_FALSE(unit->getSkill("blade")->isSilenced()) << "never silenceable";
    stepFrames(30);
    EXPECT_EQ(unit->getSilenceCount(), 0);
    EXPECT_FALSE(unit->getSkill("spell")->isSilenced());
}

// Going inactive must drop the selection in the panel as well as on the unit, and the end of it
// must restore what the unit allowed before, not simply switch selection on.
TEST_F(BQModifierUnitStateGLTest, AnInactiveSelectedUnitLeavesTheInfoPanelAndGivesBackItsOwnSelectability)
{
    BQUnit* selected = placeFixtureUnit();
    selected->select();
    BQLayerGUI* gui = scene()->getGUILayer();
    ASSERT_NE(gui, nullptr);
    ASSERT_EQ(gui->getSelectedObject(), selected);
    ASSERT_TRUE(selected->isSelected());
    apply(selected, {{"key", Value("inactive")}, {"duration", Value(0.5f)}});
    // No frame has been stepped since apply(), so the panel must be cleared while the modifier is
    // being applied. Otherwise it would go on pointing at a unit that is out of play.
    EXPECT_EQ(gui->getSelectedObject(), nullptr);
    EXPECT_FALSE(selected->isSelected());
    EXPECT_FALSE(selected->canBeSelected());
    EXPECT_EQ(apply(selected, {{"key", Value("test")}, {"id", Value("late")}}), nullptr)
        << "out of play, it takes no modifier";
    // The unit's own settings forbid selection: an inactive period does not change that.
    BQUnit* locked = placeFixtureUnit({{"can_be_selected", Value(false)}});
    // Called directly, so the unit counts as selected although its settings forbid it. A restore
    // that always set "selectable" to true would be caught by the check on this unit below.
    locked->onSelected();
    apply(locked, {{"key", Value("inactive")}, {"duration", Value(0.5f)}});
    // One frame more than the 30 that 0.5 s takes.
    stepFrames(31);
    EXPECT_TRUE(selected->canBeSelected());
    EXPECT_TRUE(selected->isActive());
    EXPECT_FALSE(locked->canBeSelected());
    EXPECT_TRUE(locked->isActive());
}

// A step of the aura changes the very list that is being walked. The walk must neither step a
// modifier that was removed on the way nor remove one twice.
TEST_F(BQModifierUnitStateGLTest, InvisibleSparesTheListedModifiersAndThoseItRemovesMidWalkAreNotSteppedAgain)
{
    // No skills: the journal holds the modifiers' steps alone.
    BQUnit* unit = placeStandingUnit(100);
    auto mark = [](const char* id) {
        return ValueMap{{"key", Value("test")}, {"id", Value(id)}, {"duration", Value(5.0f)}};
    };
    // The order of these calls is the order of the walk: burn and kept come before the aura and
    // are stepped, slow comes after it and is removed before its turn.
    apply(unit, mark("burn"));
    apply(unit, mark("kept"));
    // An aura on the unit itself hands it the invisibility while the unit's modifiers are being stepped.
    const ValueMap invisible{{"key", Value("invisible")}, {"duration", Value(1.0f)},
                             {"modifiers_not_remove", Value(ValueVector{Value("kept")})}};
    apply(unit, {{"key", Value("add_modifier_overtime")}, {"target_army", Value(1)}, {"range", Value(50)},
                 {"modifier", Value(invisible)}});
    apply(unit, mark("slow"));
    // Drops what applying the modifiers wrote, so the journal compared below holds the one frame
    // alone.
    bqtest::journal().clear();
    stepFrames(1);
    EXPECT_EQ(bqtest::journal(),
              (std::vector<std::string>{"burn.update", "kept.update", "burn.remove", "slow.remove"}))
        << "removed once each, and the walk passes over the removed";
    // The aura is gone too: its id is not in modifiers_not_remove, so the invisibility it handed
    // out removed it during its own step.
    EXPECT_EQ(idsOn(unit), (std::vector<std::string>{"kept", "invisible"}));
    EXPECT_FALSE(unit->isVisible());
    // 61 frames take the invisibility past its 1.0 s. What it removed does not come back with its
    // end.
    stepFrames(61);
    EXPECT_TRUE(unit->isVisible());
    EXPECT_EQ(idsOn(unit), std::vector<std::string>{"kept"});
}

// Changing layers means changing parents. If that stopped the unit's running actions, the stun's
// wobble would freeze, so the rotation is checked in the new layer.
TEST_F(BQModifierUnitStateGLTest, ALayerModifierMovesTheUnitAndItsActionsGoOn)
{
    BQUnit* unit = placeFixtureUnit();
    apply(unit, {{"key", Value("stun")}, {"id", Value("daze")}, {"duration", Value(2.0f)}});
    apply(unit, {{"key", Value("modifier_layer")}, {"layer", Value("top")}, {"z", Value(10)}, {"duration", Value(0.5f)}});
    EXPECT_EQ(unit->getParent(), BQUtils::getGameplayLayer("top"));
    // 25 frames lie inside the layer modifier's 30; the 6 after them make 31 and end it, while the
    // 2 s stun goes on.
    stepFrames(25);
    EXPECT_NE(unit->getRotation(), 0.0f) << "the wobble goes on in the new layer";
    stepFrames(6);
    EXPECT_EQ(unit->getParent(), BQUtils::getGameplayLayer("entities"));
    EXPECT_EQ(unit->getLocalZOrder(), 0);
    apply(unit, {{"key", Value("modifier_layer")}, {"layer", Value("sky")}});
    EXPECT_EQ(unit->getParent(), BQUtils::getGameplayLayer("entities")) << "no such layer: it stays";
}

// The markers are known in two places, the scene's list and each unit's modifiers, and clearing
// has to empty both.
TEST_F(BQModifierUnitStateGLTest, ClearingTheShownMarkersRemovesThemFromTheirUnits)
{
    BQUnit* first = placeFixtureUnit();
    BQUnit* second = placeFixtureUnit();
    for (BQUnit* unit : {first, second}) apply(unit, {{"key", Value("modifier_show_affected")}, {"duration", Value(5.0f)}});
    ASSERT_EQ(scene()->getShowAffected().size(), 2u);
    BQTower* tower = placeTower({}, 0);
    ASSERT_NE(tower, nullptr);
    // The tower's handling of this action does the clearing. No frame is stepped in this test, so
    // the 5 s markers cannot have run out by themselves.
    tower->onQuickMenuAction("upgrade_skill", "none", 0);
    EXPECT_TRUE(scene()->getShowAffected().empty());
    EXPECT_TRUE(first->getModifiers().empty());
    EXPECT_TRUE(second->getModifiers().empty());
}

} // namespace
