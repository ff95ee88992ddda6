// The kinds that put a tower out of action: the block freed by taps, by payment or by time, its delayed
// unblock and icy tint, the cannon block's explosion, and the roots that slow a tower and take its taps.
#include "game/modifiers/BQModifierTowerBlock.h"

#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/renderer/GLProgramState.h"
#include "game/app/BQGameResources.h"
#include "game/entities/BQTower.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQLayerEntities.h"
#include "game/gui/BQLayerGUI.h"
#include "game/gui/BQLayerIngameGUI.h"
#include "game/gui/BQQuickMenu.h"
#include "game/gui/BQQuickMenuItem.h"
#include "game/gui/BQRange.h"
#include "game/modifiers/BQModifierCannonDarurBrea.h"
#include "game/modifiers/BQModifierTowerHalloweenRoots.h"
#include "game/skills/BQSkill.h"
#include "tests/game/modifiers/ModifierBench.h"
#include "tests/game/support/Taps.h"
#include "tests/game/support/TestEntities.h"
#include "tests/support/CaptureStdout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

namespace {

// Fixture for modifiers that disable a tower. Its helpers place a tower whose shots, menu and taps
// can all be read back from outside: shots from the journal, the menu from the scene, and taps
// from what they open or count. The test durations below assume sixty frames to the second.
class BQModifierTowerBlockGLTest : public bqtest::ModifierBench {
protected:
    void SetUp() override
    {
        // The base set-up goes first. The skill key is then registered before a tower is placed,
        // because the descriptions in placeTapTower name "tester" as the key of both skills.
        ModifierBench::SetUp();
        bqtest::registerTestSkill({"tester"});
    }

    // A tower of a single frame with the main skill of the id (range 150, cooldown 1), the skill
    // "halloween_roots" (cooldown 5) and a menu of its own of one "sell_tower" item.
    BQTower* placeTapTower(int holder, const std::string& aimId = "aim")
    {
        // The id is a parameter because journal entries are counted by id: a second tower with an
        // id of its own does not add to the count of "aim".
        const ValueMap aim{{"key", Value("tester")}, {"id", Value(aimId)}, {"main", Value(true)}, {"range", Value(150)},
                           {"cooldown", Value(1.0f)}};
        const ValueMap roots{{"key", Value("tester")}, {"id", Value("halloween_roots")}, {"cooldown", Value(5.0f)}};
        const ValueMap menu{{"items", Value(ValueVector{Value(ValueMap{{"action_type", Value("sell_tower")},
                                                                       {"action_key", Value("holder")}})})},
                            {"offset", Value(ValueMap{{"x", Value(0)}, {"y", Value(10)}})}};
        BQTower* tower = placeTower({{"single_frame", Value("bench_spark.png")},
                                     {"skills", Value(ValueVector{Value(aim), Value(roots)})},
                                     {"quickmenu", Value(menu)}},
                                    holder);
        // An ASSERT macro returns without a value, so it cannot stand in a function that returns a
        // pointer. A failed placement is therefore only reported here, and the null pointer still
        // goes to the caller.
        EXPECT_NE(tower, nullptr);
        return tower;
    }

    BQGameObject* menuOwner() const { return scene()->getQuickMenuOwner(); }
    // Gives the empty string both for no menu and for a menu without items, so a comparison with
    // an expected action fails as a test instead of reading through a null pointer or past the
    // end.
    std::string firstMenuAction() const
    {
        BQQuickMenu* menu = scene()->getIngameGUILayer()->getQuickMenu();
        if (menu == nullptr || menu->getItems().empty()) return "";
        return BQUtils::getValue(menu->getItems().at(0)->getSettings(), "action_type").asString();
    }
    // One cleared flag is enough to count as blocked. A check that the tower is not blocked is
    // thus the stronger one, as it needs the tower to be both operational and enabled.
    static bool blocked(BQTower* tower) { return !tower->isOperational() || !tower->isEnabled(); }
    // Counts journal entries equal to the whole string, so "free_aim.start" is not taken for
    // "aim.start". The count is a running total; a test with several rounds has to compare it with
    // an earlier reading.
    int starts(const std::string& id) const
    {
        return static_cast<int>(std::count(bqtest::journal().begin(), bqtest::journal().end(), id + ".start"));
    }

    // Takes the settings by value and sets the key last, so a key passed in is overwritten.
    // Without an "id" among the settings the tests find the modifier under "tower_block".
    static ValueMap block(ValueMap extra)
    {
        extra["key"] = Value("tower_block");
        return extra;
    }
};

// The duration of 20 seconds, 1200 frames, is far longer than the frames stepped before the taps,
// so only the taps can account for the release.
TEST_F(BQModifierTowerBlockGLTest, TheThirdTapFreesTheTowerAndCountsTheAchievementOnce)
{
    BQTower* tower = placeTapTower(0);
    auto* modifier = dynamic_cast<BQModifierTowerBlock*>(
        apply(tower, block({{"touches_to_remove", Value(3)}, {"duration", Value(20.0f)},
                            {"fx_on_touch", Value(ValueMap{{"type", Value("bench_flash")}})},
                            {"achievement_on_touch", Value(kAchievementA)}})));
    ASSERT_NE(modifier, nullptr);
    EXPECT_TRUE(blocked(tower));
    // Read after the modifier is attached and before the first tap, so the later differences come
    // from the taps alone.
    const int progress = achievementProgress(kAchievementA);
    // Ninety frames are 1.5 seconds, longer than the one second cooldown of "aim". The same wait
    // after the release must show a start, which proves that the silence here is due to the block.
    stepFrames(90);
    EXPECT_EQ(starts("aim"), 0) << "no skill works while blocked";
    for (int touch = 1; touch <= 2; ++touch) {
        // Taken anew for each tap, so the check asks for exactly one new burst per tap, whatever
        // is left on the layer from the tap before.
        const std::size_t effects = objectsOnLayer("entities");
        bqtest::tapAnchor(tower);
        EXPECT_EQ(objectsOnLayer("entities"), effects + 1) << "a burst at tap " << touch;
        EXPECT_EQ(modifier->getTouches(), touch);
        EXPECT_TRUE(blocked(tower));
        EXPECT_EQ(menuOwner(), nullptr) << "the tower's own menu stays shut";
        EXPECT_EQ(achievementProgress(kAchievementA), progress);
    }
    // This tap brings the count to the three of "touches_to_remove". The modifier pointer is not
    // used from here on, since the tower may have let go of the object.
    bqtest::tapAnchor(tower);
    EXPECT_FALSE(tower->hasModifier("tower_block"));
    EXPECT_FALSE(blocked(tower));
    EXPECT_EQ(menuOwner(), nullptr) << "the freeing tap goes no further";
    EXPECT_EQ(achievementProgress(kAchievementA), progress + 1);
    // A fourth tap must cause neither a burst nor progress: the block has stopped listening, and
    // the tap reaches the tower, which opens its own menu.
    const std::size_t effects = objectsOnLayer("entities");
    bqtest::tapAnchor(tower);
    EXPECT_EQ(objectsOnLayer("entities"), effects);
    EXPECT_EQ(achievementProgress(kAchievementA), progress + 1);
    EXPECT_EQ(menuOwner(), tower) << "a free tower opens its own menu";
    stepFrames(90);
    EXPECT_GT(starts("aim"), 0);
}

// The end effect fades for two seconds, which keeps the modifier attached after the payment. That
// leaves a span in which the block is already ending but still on the tower, and a tap in it must
// do nothing.
TEST_F(BQModifierTowerBlockGLTest, TapsDuringTheReleaseNeitherCountNorOpenThePayMenu)
{
    BQTower* tower = placeTapTower(0);
    const ValueMap fading{{"fade_out", Value(2.0f)}};
    const ValueMap payMenu{{"items", Value(ValueVector{Value(ValueMap{{"action_type", Value("unblock_pay")},
                                                                      {"action_key", Value("ice")}})})},
                           {"offset", Value(ValueMap{{"x", Value(0)}, {"y", Value(10)}})}};
    auto* modifier = dynamic_cast<BQModifierTowerBlock*>(
        apply(tower, block({{"id", Value("ice")}, {"pay_to_remove", Value(true)}, {"quickmenu", Value(payMenu)},
                            {"effects", Value(ValueVector{Value(effect(fading))})}})));
    ASSERT_NE(modifier, nullptr);
    for (int touch = 0; touch < 2; ++touch) {
        // Any open menu is closed before each tap, so the menu found afterwards was opened by that
        // very tap and is not left over from the previous round.
        scene()->hideQuickMenu();
        bqtest::tapAnchor(tower);
        ASSERT_EQ(menuOwner(), tower) << "every tap opens the pay menu";
        EXPECT_EQ(firstMenuAction(), "unblock_pay") << "never the tower's own";
        // The menu stands 32 points above the tower's position: 22 points, plus the 10 from the
        // "offset" of the pay menu's own settings.
        EXPECT_EQ(scene()->getIngameGUILayer()->getQuickMenu()->getPosition(),
                  tower->getPosition() + Vec2(0.0f, 22.0f) + Vec2(0.0f, 10.0f));
    }
    // The action type and key are those of the pay menu's item, and the key "ice" is also the
    // modifier's id. Calling the tower directly spares the test a tap on the item itself.
    tower->onQuickMenuAction("unblock_pay", "ice", 0);
    EXPECT_TRUE(modifier->isUnblocking());
    EXPECT_TRUE(tower->hasModifier("ice")) << "the end effects still play";
    scene()->hideQuickMenu();
    bqtest::tapAnchor(tower);
    EXPECT_EQ(menuOwner(), nullptr) << "neither the pay menu nor the tower's own";
    // Two taps came before the payment and one after it, yet the count is still zero: under a
    // block that is lifted by payment, a tap that opens the menu is not counted either.
    EXPECT_EQ(modifier->getTouches(), 0);
    // The fade takes 2.0 seconds or 120 frames; five more leave room for the removal to follow.
    stepFrames(125);
    EXPECT_FALSE(tower->hasModifier("ice"));
    EXPECT_FALSE(blocked(tower));
}

TEST_F(BQModifierTowerBlockGLTest, TheTowerWorksAgainAtTheEarlierOfTheDelayAndTheRemoval)
{
    // Both frame counts start at the moment the block begins to end. The removal comes after the
    // fade, and the tower works after the shorter of delay and fade: a delay of 2.0 with a fade of
    // 0.5 gives min(120, 30) = 30 frames for both. The flag "unblock_before_fx" changes neither
    // number, which is why the rows with a fade come in pairs.
    struct Case {
        bool beforeFx;
        float delay;
        float fadeOut;
        int framesToWork;
        int framesToRemoval;
    };
    // With "unblock_before_fx" and a delay longer than the end effects the removal came first and dropped the
    // delayed unblock: the tower stayed blocked for good. The removal now frees it.
    const Case cases[] = {
        {false, 1.0f, 2.0f, 60, 120},
        {true, 1.0f, 2.0f, 60, 120},
        {false, 2.0f, 0.5f, 30, 30},
        {true, 2.0f, 0.5f, 30, 30},
        {true, 2.0f, 0.0f, 0, 0},
    };
    int holder = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.beforeFx ? "before fx" : "plain") + " delay " + std::to_string(c.delay) + " fade " +
                     std::to_string(c.fadeOut));
        // Five cases share four holders, so the last one returns to holder 0. That works because
        // each round ends by taking its tower out of the game.
        BQTower* tower = placeTapTower(holder++ % 4);
        ValueMap settings{{"unblock_delay", Value(c.delay)}, {"unblock_before_fx", Value(c.beforeFx)},
                          {"duration", Value(1.0f)}};
        // A fade of zero leaves the effects out altogether, so the last case covers a block with
        // nothing to play at its end, whose removal follows at once.
        if (c.fadeOut > 0.0f) settings["effects"] = Value(ValueVector{Value(effect({{"fade_out", Value(c.fadeOut)}}))});
        BQModifier* modifier = apply(tower, block(settings));
        ASSERT_NE(modifier, nullptr);
        // Held: the tower lets go of it at its removal, which can come in the same step as the release.
        modifier->retain();
        // The duration of one second ends after about 60 frames, and the limit of 70 leaves some
        // slack.
        const int toUnblocking = stepUntil([&] { return static_cast<BQModifierTowerBlock*>(modifier)->isUnblocking(); }, 70);
        modifier->release();
        ASSERT_GT(toUnblocking, 0);
        const int toWork = stepUntil([&] { return !blocked(tower); }, 200);
        EXPECT_NEAR(toWork, c.framesToWork, 2);
        // The frames up to the tower's return have already been stepped, so only the rest is left
        // to wait. In the first case that is 120 - 60 = 60. Where both fall together, a return one
        // frame late would make the rest negative, hence the floor of zero in the check.
        const int toRemoval = c.framesToRemoval - toWork;
        EXPECT_NEAR(stepUntil([&] { return !tower->hasModifier("tower_block"); }, 200), std::max(0, toRemoval), 2);
        EXPECT_FALSE(blocked(tower));
        tower->removeFromGame();
    }
}

// Each block has its own id, so the two sit on the tower side by side and can be looked up
// separately. The paid one has no duration and cannot run out during the test.
TEST_F(BQModifierTowerBlockGLTest, ATowerUnderTwoBlocksActsAgainOnlyWhenTheLastHasGone)
{
    // In either order: the block that time frees ends first, the one that only payment lifts stays.
    for (const bool timedFirst : {true, false}) {
        SCOPED_TRACE(timedFirst ? "timed block first" : "paid block first");
        BQTower* tower = placeTapTower(timedFirst ? 0 : 1);
        const ValueMap timed{{"key", Value("tower_block_brea")}, {"id", Value("timed")}, {"duration", Value(0.5f)}};
        const ValueMap paid = block({{"id", Value("paid")}, {"pay_to_remove", Value(true)},
                                     {"quickmenu", Value(ValueMap{{"items", Value(ValueVector())}})}});
        ASSERT_NE(apply(tower, timedFirst ? timed : paid), nullptr);
        ASSERT_NE(apply(tower, timedFirst ? paid : timed), nullptr);
        ASSERT_TRUE(blocked(tower));
        // The journal still holds the starts of the first round when the second begins, so the
        // checks compare with this reading and not with zero.
        const int ran = starts("aim");
        stepFrames(60);
        EXPECT_FALSE(tower->hasModifier("timed")) << "its time is out";
        EXPECT_TRUE(blocked(tower)) << "the paid block still holds it";
        // Together with the 60 frames before, this is three seconds under a block, three times the
        // cooldown of "aim", so a tower freed too early would have fired.
        stepFrames(120);
        EXPECT_EQ(starts("aim"), ran) << "no shot while a block is on";
        // Paying for the last one frees the tower.
        BQModifier* last = tower->getModifier("paid");
        ASSERT_NE(last, nullptr);
        // Called directly in place of a payment. With no end effects in the settings the removal
        // is complete when the call returns, so the checks need no frame in between.
        last->customRemove();
        EXPECT_FALSE(tower->hasModifier("paid"));
        EXPECT_FALSE(blocked(tower));
        // Ten frames are far fewer than the 60 of a full cooldown, so the skill must be ready at
        // the release and must not start waiting afresh.
        stepFrames(10);
        EXPECT_GT(starts("aim"), ran) << "shooting again";
        tower->removeFromGame();
    }
}

TEST_F(BQModifierTowerBlockGLTest, TheIcyTintRisesWhileBlockedAndGoesAtTheRelease)
{
    // The shaders have to be loaded before the program is fetched by name. The tint is then
    // recognised by comparing program pointers.
    BQGameResources::getInstance()->loadShaders();
    engine::GLProgram* freezeProgram = engine::GLProgramCache::getInstance()->getGLProgram("bqShaderFreeze");
    ASSERT_NE(freezeProgram, nullptr);
    BQTower* tower = placeTapTower(0);
    BQModifier* modifier = apply(tower, block({{"shader", Value(true)}, {"duration", Value(1.0f)},
                                               {"force_tower_idle", Value(true)}}));
    ASSERT_NE(modifier, nullptr);
    EXPECT_EQ(tower->getGLProgramState()->getGLProgram(), freezeProgram);
    EXPECT_EQ(tower->getIcyTintCount(), 1);
    // Frame 40 lies inside the one second block and frame 65 past its end. The count must stay at
    // 1 in between, so the running tint does not add itself again on each frame.
    stepFrames(40);
    EXPECT_EQ(tower->getIcyTintCount(), 1);
    stepFrames(25);
    EXPECT_FALSE(tower->hasModifier("tower_block"));
    EXPECT_EQ(tower->getIcyTintCount(), 0);
    EXPECT_NE(tower->getGLProgramState()->getGLProgram(), freezeProgram);
}

TEST_F(BQModifierTowerBlockGLTest, AnOpenMenuClosesWhenTheBlockComesAndANonTowerIsRefused)
{
    BQTower* tower = placeTapTower(0);
    bqtest::tapAnchor(tower);
    ASSERT_EQ(menuOwner(), tower);
    ASSERT_NE(apply(tower, block({})), nullptr);
    EXPECT_EQ(menuOwner(), nullptr);
    EXPECT_EQ(scene()->getGUILayer()->getSelectedObject(), nullptr);

    BQUnit* unit = placeStandingUnit(50);
    // The capture starts just before the refused call, so the error text found in it belongs to
    // that call. A refusal shows in two ways: no modifier is returned, and a line is printed.
    bqtest::CaptureStdout out;
    EXPECT_EQ(apply(unit, block({})), nullptr);
    EXPECT_NE(out.finish().find("ERROR: BQModifierTowerBlock"), std::string::npos);
}

TEST_F(BQModifierTowerBlockGLTest, TheCannonBlockExplodesOnceAtItsRelease)
{
    BQTower* tower = placeTapTower(0);
    const ValueMap explosion{{"items", Value(ValueVector{Value(ValueMap{{"key", Value("run")},
                                                                        {"name", Value("bench_short")}})})}};
    BQModifier* modifier = apply(tower, {{"key", Value("tower_block_brea")}, {"duration", Value(0.5f)},
                                         {"animations_explotion", Value(explosion)}});
    ASSERT_NE(dynamic_cast<BQModifierCannonDarurBrea*>(modifier), nullptr);
    // Counted with the block already attached, so the one extra child after the release can be put
    // down to the explosion.
    const std::size_t before = scene()->getEntitiesLayer()->getChildrenCount();
    // Half a second is 30 frames; the extra one lets the release happen. The next 35 frames are
    // enough for the single run of "bench_short" to end and its node to leave the layer.
    stepFrames(31);
    EXPECT_FALSE(tower->hasModifier("tower_block_brea"));
    EXPECT_FALSE(blocked(tower));
    EXPECT_EQ(scene()->getEntitiesLayer()->getChildrenCount(), before + 1) << "the explosion";
    stepFrames(35);
    EXPECT_EQ(scene()->getEntitiesLayer()->getChildrenCount(), before) << "gone after its one run";
}

TEST_F(BQModifierTowerBlockGLTest, RootsSlowTheMainSkillTakeTheTapsAndRestartTheirOwnCooldown)
{
    // The control tower is placed first, so it is the one at index 0 in the scene's list, and its
    // factor must remain 1.0 while the other tower is slowed.
    placeTapTower(0, "free_aim");
    BQTower* rooted = placeTapTower(1);
    BQModifier* modifier = apply(rooted, {{"key", Value("tower_block_halloween_roots")}, {"cooldown_multiplier", Value(3.0f)},
                                          {"quickmenu", Value(ValueMap{{"items", Value(ValueVector{Value(ValueMap{
                                              {"action_type", Value("move_rally")}, {"action_key", Value("")}})})}})}});
    ASSERT_NE(dynamic_cast<BQModifierTowerHalloweenRoots*>(modifier), nullptr);
    // Each shot waits three times the free tower's cooldown: a third as many shots.
    EXPECT_FLOAT_EQ(rooted->getMainSkill()->getCooldownFactor(), 3.0f);
    // A fresh cooldown takes the factor into account: 1.0 second times 3.0 gives the 3.0 seconds
    // checked next.
    rooted->getMainSkill()->resetCooldown();
    EXPECT_FLOAT_EQ(rooted->getMainSkill()->getRemainingCooldown(), 3.0f);
    EXPECT_FLOAT_EQ(scene()->getTowers().at(0)->getMainSkill()->getCooldownFactor(), 1.0f);

    bqtest::tapAnchor(rooted);
    EXPECT_EQ(menuOwner(), rooted);
    EXPECT_EQ(firstMenuAction(), "move_rally") << "the roots' menu, not the tower's";
    EXPECT_EQ(scene()->getGUILayer()->getSelectedObject(), rooted);
    EXPECT_EQ(scene()->getIngameGUILayer()->getRange()->getPosition(), rooted->getBasePosition());

    BQSkill* roots = rooted->getSkill("halloween_roots");
    // Cleared so that the five seconds seen after the removal can only have been started by the
    // removal. The main skill is the opposite case: it still has its three seconds to wait, no
    // frame having passed, and the removal must bring that to zero.
    roots->clearCooldown();
    modifier->customRemove();
    EXPECT_EQ(menuOwner(), nullptr);
    EXPECT_FLOAT_EQ(roots->getRemainingCooldown(), 5.0f);
    EXPECT_FLOAT_EQ(rooted->getMainSkill()->getCooldownFactor(), 1.0f);
    EXPECT_FLOAT_EQ(rooted->getMainSkill()->getRemainingCooldown(), 0.0f) << "it may fire at once";
    bqtest::tapAnchor(rooted);
    EXPECT_EQ(firstMenuAction(), "sell_tower") << "the tower's own menu again";
}

} // namespace
