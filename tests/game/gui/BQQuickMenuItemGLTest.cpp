// One quick-menu item with a test owner: its look from the owner's answers and the gold, its price tag,
// stars and lock, its taps (two-step confirm, disabled, cancelled, at the cap) and its tooltip settings.
#include "game/gui/BQQuickMenuItem.h"

#include "engine/foundation/Director.h"
#include "engine/platform/GLView.h"
#include "engine/ui/Label.h"
#include "game/app/BQUtils.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gui/BQQuickMenu.h"
#include "game/gui/BQQuickMenuItemPriceBox.h"
#include "tests/game/gui/QuickMenuGLTest.h"
#include "tests/support/CaptureStdout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

namespace {

// Checks how a single item turns its settings, the owner's answers and the gold into a look, and
// how a tap becomes a choice, an action or a refusal. Most cases write the owner's answers under
// "type key", open the menu with one item, then tap it or change the gold and step frames. The
// order matters, since the answers are read when the item is set up and the look is refreshed on
// each frame while the menu is open. Tap sounds are heard at the end of the press bounce, so they
// are collected after some frames.
class BQQuickMenuItemGLTest : public bqtest::QuickMenuGLTest {
protected:
    void SetUp() override
    {
        QuickMenuGLTest::SetUp();
        owner = bqtest::QuickMenuOwner::place(Vec2(400, 300));
        // A fatal failure in SetUp makes the test framework skip the test body, so no test runs
        // with a null owner.
        ASSERT_NE(owner, nullptr);
    }

    // The menu opened with the one item; answers it.
    BQQuickMenuItem* openWith(const ValueMap& settings)
    {
        open(owner, {settings});
        // Opening plays a sound of its own. It is dropped here so that later lists hold only what
        // the taps caused.
        sounds->played.clear();
        return menu->getItems().at(0);
    }

    // The sounds played by the press bounce, which plays them at its end.
    std::vector<std::string> soundsAfterBounce()
    {
        // The bounce must run to its end before the list is read. The list is then emptied, so a
        // second call returns only newer sounds.
        step(10);
        std::vector<std::string> played = sounds->played;
        sounds->played.clear();
        return played;
    }

    static std::vector<std::string> starFrames(BQQuickMenuItem* entry)
    {
        std::vector<std::string> frames;
        for (engine::Sprite* star : entry->getStars()) {
            // A hidden star gives "-" and the bought frame gives "full". Any other visible frame
            // counts as "empty".
            frames.push_back(!star->isVisible() ? "-" : showsFrame(star, "power_rank_0001.png") ? "full" : "empty");
        }
        return frames;
    }

    static bool tagEnabled(BQQuickMenuItem* entry)
    {
        // The frame and the text colour must both match. A tag with one changed and not the other
        // is neither enabled nor disabled, so a half-done switch fails either check.
        return showsFrame(entry->getPriceBox(), "price_tag.png") &&
               entry->getPriceBox()->getPriceLabel()->getTextColor() == engine::RGBAByteColor(255, 224, 0, 255);
    }
    static bool tagDisabled(BQQuickMenuItem* entry)
    {
        return showsFrame(entry->getPriceBox(), "price_tag_disabled.png") &&
               entry->getPriceBox()->getPriceLabel()->getTextColor() == engine::RGBAByteColor(155, 145, 130, 255);
    }

    // The same owner serves every opening in a test. Its answers and recorded actions therefore
    // carry over from case to case unless they are overwritten or cleared.
    bqtest::QuickMenuOwner* owner = nullptr;
};

TEST_F(BQQuickMenuItemGLTest, TheRingTablePlacesItemsAndAnUnknownPositionTakesTheTop)
{
    // Positions 0 to 12 have places of their own in the table. The values 13 and -1 lie just
    // outside it at either end and take the place of position 4, the top at (88, 171).
    const struct {
        int position;
        Vec2 place;
    } cases[] = {{0, {39, 166}},  {1, {136, 166}}, {2, {10, 76}},   {3, {165, 76}},  {4, {88, 171}},
                 {5, {14, 140}},  {6, {162, 140}}, {7, {160, 50}},  {8, {88, 7}},    {9, {39, 156}},
                 {10, {136, 156}}, {11, {88, 14}}, {12, {16, 50}},  {13, {88, 171}}, {-1, {88, 171}}};
    for (const auto& c : cases) {
        BQQuickMenuItem* entry = openWith(item("sell_tower", "holder", c.position));
        EXPECT_EQ(entry->getPosition(), c.place) << c.position;
        // An unknown position is kept as it was given, and only the place falls back to the top.
        EXPECT_EQ(entry->getPositionIndex(), c.position);
    }
}

TEST_F(BQQuickMenuItemGLTest, TheTopImageIsTheDefaultTheItemsOwnOrNone)
{
    // An empty Value means the setting is left out, which gives the default frame. An empty string
    // is a setting that is present and asks for no top image at all.
    const struct {
        Value top;
        bool shown;
        const char* frame;
    } cases[] = {{Value(), true, "main_icons_over.png"}, {Value("top_a.png"), true, "top_a.png"}, {Value(""), false, ""}};
    for (const auto& c : cases) {
        ValueMap extra;
        if (c.top.getType() != Value::Type::NONE) extra["image_top"] = c.top;
        BQQuickMenuItem* entry = openWith(item("sell_tower", "holder", 0, extra));
        EXPECT_EQ(entry->getTopImage()->isVisible(), c.shown) << c.frame;
        if (c.shown) {
            EXPECT_TRUE(showsFrame(entry->getTopImage(), c.frame)) << c.frame;
        }
        EXPECT_TRUE(showsFrame(entry->getIcon(), "icon_a.png"));
        EXPECT_EQ(entry->getTopImage()->getLocalZOrder(), 1);
        EXPECT_EQ(entry->getIcon()->getLocalZOrder(), 0);
    }
    // The setting swaps the two z orders, so the icon is drawn over the top image.
    BQQuickMenuItem* entry = openWith(item("sell_tower", "holder", 0, {{"top_as_background", Value(true)}}));
    EXPECT_EQ(entry->getTopImage()->getLocalZOrder(), 0);
    EXPECT_EQ(entry->getIcon()->getLocalZOrder(), 1);
}

TEST_F(BQQuickMenuItemGLTest, StarsPriceAndTapsFollowTheBoughtLevels)
{
    // The bought levels are the current level minus the initial one, and the cap says how many
    // stars are shown. With current 2, cap 3 and initial 1, one star of three is full. With 4, 3
    // and 1 the three bought levels reach the cap and the price goes. A cap of 0 means no limit,
    // so there are no stars but still a price.
    const struct {
        int current;
        int cap;
        int initial;
        std::vector<std::string> stars;
        bool priced;
    } cases[] = {
        {1, 3, 1, {"empty", "empty", "empty"}, true}, {2, 3, 1, {"full", "empty", "empty"}, true},
        {3, 3, 0, {"full", "full", "full"}, false},   {4, 3, 1, {"full", "full", "full"}, false},
        {1, 2, 0, {"full", "empty", "-"}, true},       {0, 0, 0, {"-", "-", "-"}, true},
    };
    for (const auto& c : cases) {
        owner->infos["upgrade_skill aim"] = ValueMap{{"cost", Value(40)}, {"current_level", Value(c.current)},
                                                     {"max_level", Value(c.cap)}, {"init_level", Value(c.initial)}};
        BQQuickMenuItem* entry = openWith(item("upgrade_skill", "aim", 0));
        const std::string label = std::to_string(c.current) + "/" + std::to_string(c.cap);
        EXPECT_EQ(starFrames(entry), c.stars) << label;
        EXPECT_EQ(entry->getPriceBox()->isVisible(), c.priced) << label;
        // At the cap the price box holds 0, even though the owner still answers with a cost of 40.
        EXPECT_EQ(entry->getPriceBox()->getPrice(), c.priced ? 40 : 0) << label;
        // Reaching the cap does not grey the item out. Only the price disappears, and the refusal
        // comes at the tap.
        EXPECT_TRUE(entry->isItemEnabled()) << label;
        EXPECT_EQ(shaderOf(entry->getIcon()), "ShaderPositionTextureColor_noMVP") << label;
    }

    // At the cap (3 of 3 bought) a tap is refused: no action, no sound.
    owner->infos["upgrade_skill aim"] = ValueMap{{"cost", Value(40)}, {"current_level", Value(3)},
                                                 {"max_level", Value(3)}, {"init_level", Value(0)}};
    BQQuickMenuItem* entry = openWith(item("upgrade_skill", "aim", 0));
    tapItem(entry);
    EXPECT_TRUE(owner->actions.empty());
    // This differs from an item that costs too much, which still plays the selection sound when
    // tapped.
    EXPECT_TRUE(soundsAfterBounce().empty());
}

TEST_F(BQQuickMenuItemGLTest, TheLookFollowsTheGoldFromTheNextFrame)
{
    owner->infos["upgrade_skill aim"] = ValueMap{{"cost", Value(120)}};
    BQQuickMenuItem* entry = openWith(item("upgrade_skill", "aim", 0));
    EXPECT_EQ(entry->getPriceBox()->getPriceLabel()->getString(), "120");
    ASSERT_TRUE(tagEnabled(entry));
    // One less than the cost. The item keeps its look until a frame passes, because changing the
    // gold does not itself refresh it.
    setGold(119);
    EXPECT_TRUE(entry->isItemEnabled()) << "until the next frame";
    step();
    EXPECT_FALSE(entry->isItemEnabled());
    EXPECT_TRUE(tagDisabled(entry));
    EXPECT_EQ(shaderOf(entry->getIcon()), "ShaderUIGrayScale");
    // Gold equal to the cost is enough, so the comparison must include the exact amount.
    setGold(120);
    step();
    EXPECT_TRUE(entry->isItemEnabled());
    EXPECT_TRUE(tagEnabled(entry));
    EXPECT_EQ(shaderOf(entry->getIcon()), "ShaderPositionTextureColor_noMVP");
}

TEST_F(BQQuickMenuItemGLTest, ATowerStillLockedInTheMetagameShowsTheLockUnlessAlwaysEnabled)
{
    owner->infos["upgrade_tower locked_tower"] = ValueMap{{"cost", Value(150)}};
    owner->infos["upgrade_tower open_tower"] = ValueMap{{"cost", Value(100)}};
    // A locked tower is blocked unless always_enabled is set, and is_blocked blocks even an open
    // one. A blocked item shows the lock icon and no price, and ignores taps.
    const struct {
        const char* tower;
        ValueMap extra;
        bool blocked;
    } cases[] = {{"locked_tower", {}, true},
                 {"locked_tower", {{"always_enabled", Value(true)}}, false},
                 {"open_tower", {}, false},
                 {"open_tower", {{"is_blocked", Value(true)}}, true}};
    for (const auto& c : cases) {
        BQQuickMenuItem* entry = openWith(item("upgrade_tower", c.tower, 0, c.extra));
        EXPECT_EQ(entry->isBlocked(), c.blocked) << c.tower;
        EXPECT_EQ(showsFrame(entry->getIcon(), "main_icons_0003.png"), c.blocked) << c.tower;
        EXPECT_EQ(entry->getPriceBox()->isVisible(), !c.blocked) << c.tower;
        EXPECT_EQ(starFrames(entry), (std::vector<std::string>{"-", "-", "-"}));
        tapItem(entry);
        // The items have no confirm image, so one tap builds and closes the menu. The frames let
        // that finish before the next case opens it.
        step(10);
        EXPECT_EQ(owner->actions.size(), c.blocked ? 0u : 1u) << c.tower;
        // The owner is shared by the cases, so an action left in the list would be counted for the
        // next tower.
        owner->actions.clear();
    }
}

TEST_F(BQQuickMenuItemGLTest, AnOverridingCostOfNothingIsAlwaysAffordable)
{
    // The owner asks 300 and there is no gold at all, so the item can be enabled only if the
    // overriding 0 takes the place of that cost.
    owner->infos["upgrade_skill aim"] = ValueMap{{"cost", Value(300)}};
    setGold(0);
    BQQuickMenuItem* entry = openWith(item("upgrade_skill", "aim", 0, {{"override_cost", Value(0)}}));
    // The step lets the per-frame check run, which must also use the overriding cost and not go
    // back to 300.
    step();
    EXPECT_TRUE(entry->getPriceBox()->isVisible());
    EXPECT_EQ(entry->getPriceBox()->getPriceLabel()->getString(), "0");
    EXPECT_TRUE(entry->isItemEnabled());
    // The override is written into the settings that go along with the action, which is why the
    // owner records a cost of 0 below.
    EXPECT_EQ(entry->getSettings().at("extra_configuration").asValueMap().at("cost").asInt(), 0);
    tapItem(entry);
    EXPECT_EQ(owner->actions, (std::vector<std::string>{"upgrade_skill aim 0"}));
}

TEST_F(BQQuickMenuItemGLTest, ATwoStepItemChoosesOnTheFirstTapAndActsOnTheSecond)
{
    owner->infos["sell_tower holder"] = ValueMap{};
    BQQuickMenuItem* entry = openWith(item("sell_tower", "holder", 0, {{"image_confirm", Value("confirm_a.png")}}));
    // The owner's answer names no sound, so the item uses the one for its action type.
    EXPECT_EQ(entry->getSound(), "tower_sell_sound");
    tapItem(entry);
    EXPECT_TRUE(owner->actions.empty());
    EXPECT_TRUE(entry->isConfirming());
    EXPECT_TRUE(showsFrame(entry->getIcon(), "confirm_a.png"));
    // Choosing plays the general selection sound. The item's own sound is kept for the tap that
    // acts.
    EXPECT_EQ(soundsAfterBounce(), (std::vector<std::string>{"quickmenu_selection"}));
    ASSERT_EQ(owner->tooltips.size(), 1u);
    EXPECT_EQ(owner->tooltips[0].at("title_text").asValueMap().at("text").asString(), "SELL_TITLE");

    tapItem(entry);
    EXPECT_EQ(owner->actions, (std::vector<std::string>{"sell_tower holder 0"}));
    // The bounce still runs to its end and plays the sound, although the sale has told the menu to
    // close.
    EXPECT_EQ(soundsAfterBounce(), (std::vector<std::string>{"tower_sell_sound"}));
}

TEST_F(BQQuickMenuItemGLTest, ChoosingOneItemLeavesTheOthersConfirmAndDimsThoseWithAnOverlay)
{
    // With image_off_top set, the image_off frame is laid over the icon while another item is
    // chosen. The third item below has no such settings and so nothing to dim it with.
    const ValueMap twoStep{{"image_confirm", Value("confirm_a.png")}, {"image_off_top", Value(true)},
                           {"image_off", Value("off_a.png")}};
    open(owner, {item("sell_tower", "holder", 0, twoStep), item("upgrade_skill", "aim", 1, twoStep),
                 item("change_power", "p", 2, {{"image_confirm", Value("confirm_a.png")}})});
    BQQuickMenuItem* first = menu->getItems().at(0);
    BQQuickMenuItem* second = menu->getItems().at(1);
    BQQuickMenuItem* third = menu->getItems().at(2);
    EXPECT_TRUE(showsFrame(first->getOffOverlay(), "off_a.png"));
    tapItem(first);
    EXPECT_FALSE(first->getOffOverlay()->isVisible());
    EXPECT_TRUE(second->getOffOverlay()->isVisible());
    EXPECT_FALSE(third->getOffOverlay()->isVisible()) << "no overlay of its own";
    // The choice moves over. The first item has to get its icon back and lose its pending confirm,
    // or a later tap on it would act at once.
    tapItem(second);
    EXPECT_FALSE(first->isConfirming());
    EXPECT_TRUE(showsFrame(first->getIcon(), "icon_a.png"));
    EXPECT_TRUE(first->getOffOverlay()->isVisible());
    EXPECT_FALSE(second->getOffOverlay()->isVisible());
    EXPECT_TRUE(second->isConfirming());
}

TEST_F(BQQuickMenuItemGLTest, ADisabledItemOnlyBouncesWithTheSelectionSound)
{
    // The cost is above the gold the test starts with, so the item opens disabled. The owner's
    // answer also names a sound, which takes the place of the default for the action type.
    owner->infos["upgrade_skill aim"] = ValueMap{{"cost", Value(900)}, {"sound", Value("aim_sound")}};
    BQQuickMenuItem* entry = openWith(item("upgrade_skill", "aim", 0));
    EXPECT_EQ(entry->getSound(), "aim_sound");
    ASSERT_FALSE(entry->isItemEnabled());
    tapItem(entry);
    EXPECT_TRUE(owner->actions.empty());
    EXPECT_EQ(soundsAfterBounce(), (std::vector<std::string>{"quickmenu_selection"}));
    // A refused tap leaves the menu open, so the same item can be tapped again once there is
    // enough gold.
    EXPECT_TRUE(menu->isOpen());

    setGold(900);
    step();
    tapItem(entry);
    EXPECT_EQ(owner->actions, (std::vector<std::string>{"upgrade_skill aim 900"}));
    EXPECT_EQ(soundsAfterBounce(), (std::vector<std::string>{"aim_sound"}));
}

TEST_F(BQQuickMenuItemGLTest, ATapChecksTheGoldAtTheTapNotAtTheLastFrame)
{
    owner->infos["upgrade_skill aim"] = ValueMap{{"cost", Value(200)}};
    BQQuickMenuItem* entry = openWith(item("upgrade_skill", "aim", 0));
    ASSERT_TRUE(entry->isItemEnabled());
    // No frame is stepped after this, so the item still looks affordable when it is tapped.
    // Trusting that look would buy something for 200 with 150 gold.
    setGold(150);
    tapItem(entry);
    EXPECT_TRUE(owner->actions.empty());
    // The refused tap also refreshes the look, without waiting for the next frame.
    EXPECT_FALSE(entry->isItemEnabled());
    EXPECT_EQ(scene->getGold(), 150);
}

TEST_F(BQQuickMenuItemGLTest, ACancelledTouchBuysNothingAndOnlyReleasesThePress)
{
    owner->infos["upgrade_skill aim"] = ValueMap{{"cost", Value(10)}};
    BQQuickMenuItem* entry = openWith(item("upgrade_skill", "aim", 0));
    engine::GLView* view = engine::Director::getInstance()->getOpenGLView();
    const Vec2 point = screenPoint(entry);
    const intptr_t id = 1;
    float x = point.x;
    // The view takes touches with y counted down from the top, while the point counts up from the
    // bottom. On a view 768 high, a point at y 300 goes in as 468.
    float y = view->getDesignResolutionSize().height - point.y;
    view->handleTouchesBegin(1, &id, &x, &y);
    step(5);
    // The press has shrunk the item, so the scale of 1 after the cancel shows that it was really
    // released.
    EXPECT_FLOAT_EQ(entry->getScale(), 0.95f);
    // The touch id must be the one used at the start, since the view matches the two events by it.
    view->handleTouchesCancel(1, &id, &x, &y);
    step(10);
    EXPECT_TRUE(owner->actions.empty());
    EXPECT_TRUE(sounds->played.empty());
    EXPECT_FLOAT_EQ(entry->getScale(), 1.0f);
    EXPECT_TRUE(menu->isOpen());
}

TEST_F(BQQuickMenuItemGLTest, TheOwnersConditionsAndTheSkillsDecideAvailability)
{
    owner->available["change_power p"] = false;
    // The owner says no, yet the item without a condition setting stays enabled, because that
    // answer is not used for it. With either setting present the item is off here, whether its
    // value is true or false.
    const struct {
        ValueMap extra;
        bool enabled;
    } cases[] = {{{}, true},
                 {{{"extra_condition", Value(false)}}, false},
                 {{{"extra_condition", Value(true)}}, false},
                 {{{"skill_condition", Value(false)}}, false},
                 {{{"skill_condition", Value(true)}}, false}};
    for (const auto& c : cases) {
        BQQuickMenuItem* entry = openWith(item("change_power", "p", 0, c.extra));
        EXPECT_EQ(entry->isItemEnabled(), c.enabled);
    }
    owner->available["change_power p"] = true;
    // With the same setting and the owner now saying yes, the item is enabled, so extra_condition
    // really depends on the owner's answer.
    EXPECT_TRUE(openWith(item("change_power", "p", 0, {{"extra_condition", Value(true)}}))->isItemEnabled());
}

TEST_F(BQQuickMenuItemGLTest, AnItemWithoutAUsableImageIsNotShown)
{
    // An empty name and a name with no such frame are treated alike. The item is hidden and an
    // error is printed.
    for (const ValueMap& extra : {ValueMap{{"image", Value("")}}, ValueMap{{"image", Value("nothing.png")}}}) {
        // The error is printed while the item is set up, so the capture has to start before the
        // menu opens. Each case has its own, so one message cannot satisfy both.
        bqtest::CaptureStdout capture;
        BQQuickMenuItem* entry = openWith(item("sell_tower", "holder", 0, extra));
        EXPECT_FALSE(entry->isVisible());
        EXPECT_NE(capture.finish().find("ERROR: BQQuickMenuItem::setup: item sell_tower \"holder\" has no image frame"),
                  std::string::npos);
    }
}

TEST_F(BQQuickMenuItemGLTest, TooltipSettingsPerAction)
{
    // Only the title is given, so the main text in that case must still come from the tower
    // template.
    const ValueMap overrideTooltip{{"title_text", Value(ValueMap{{"text", Value("OWN")}})}};
    // A null title means that no tooltip is built. A skill needs a tooltip key and then uses the
    // shared skill texts, while the power and the unblocking build theirs from the key, as GREEN
    // gives GREEN_TITLE and GREEN_DESCRIPTION. A rally move has none even with a key, and a locked
    // tower has one only when it is overridden.
    const struct {
        ValueMap settings;
        const char* title;
        const char* main;
        const char* tooltipKey;
    } cases[] = {
        {item("sell_tower", "holder", 0), "SELL_TITLE", "SELL_TEXT", ""},
        {item("upgrade_tower", "open_tower", 0), "OPEN_TOWER_TITLE", "OPEN_TOWER_DESCRIPTION", ""},
        {item("upgrade_tower", "locked_tower", 0), nullptr, nullptr, ""},
        {item("upgrade_tower", "locked_tower", 0, {{"override_tooltip", Value(overrideTooltip)}}), "OWN", "TOWER_TEXT", ""},
        {item("upgrade_skill", "aim", 0, {{"tooltip_key", Value("AIM")}, {"show_range", Value(true)}}), "SKILL_TITLE",
         "SKILL_TEXT", "AIM"},
        {item("upgrade_skill", "aim", 0), nullptr, nullptr, ""},
        {item("change_power", "p", 0, {{"tooltip_key", Value("GREEN")}}), "GREEN_TITLE", "GREEN_DESCRIPTION", "GREEN"},
        {item("unblock_pay", "roots", 0, {{"tooltip_key", Value("ROOTS")}}), "ROOTS_TITLE", "ROOTS_DESCRIPTION", "ROOTS"},
        {item("move_rally", "", 0, {{"tooltip_key", Value("RALLY")}}), nullptr, nullptr, ""},
    };
    for (const auto& c : cases) {
        BQQuickMenuItem* entry = openWith(c.settings);
        const ValueMap config = entry->buildTooltipConfig();
        const std::string label = c.settings.at("action_type").asString() + " " + c.settings.at("action_key").asString();
        if (c.title == nullptr) {
            EXPECT_TRUE(config.empty()) << label;
            // An empty result has no texts to look up, so the checks below would fail on the
            // missing entries.
            continue;
        }
        EXPECT_EQ(config.at("title_text").asValueMap().at("text").asString(), c.title) << label;
        EXPECT_EQ(config.at("main_text").asValueMap().at("text").asString(), c.main) << label;
        // Read through getValue because some results have no tooltip_key, which then reads as an
        // empty string.
        EXPECT_EQ(BQUtils::getValue(config, "tooltip_key").asString(), c.tooltipKey) << label;
    }
    const ValueMap skill =
        openWith(item("upgrade_skill", "aim", 0, {{"tooltip_key", Value("AIM")}, {"show_range", Value(true)}}))
            ->buildTooltipConfig();
    EXPECT_EQ(skill.at("without_bottom_text").asBool(), false);
    EXPECT_EQ(skill.at("show_range").asBool(), true);
    // A setting the item does not have is left out of the result and not written as false.
    EXPECT_EQ(skill.count("show_affected"), 0u);
    const ValueMap tower = openWith(item("upgrade_tower", "open_tower", 0))->buildTooltipConfig();
    // The result is a merge. The tower's own alignment replaces the template's, while the bottom
    // lines, which the tower does not set, stay as the template has them.
    EXPECT_EQ(tower.at("main_text").asValueMap().at("horizontal_alignment").asInt(), 2) << "the tower's own wins";
    EXPECT_EQ(tower.at("bottom_text").asValueMap().at("items").asValueVector().size(), 3u) << "the template's lines";
}

} // namespace
