// Level 1 of the sample content in a real SDL window under Xvfb: pointer clicks sent through the X server
// (xdotool) open holder 0's quick menu, choose the archers (their tooltip and ghost show) and build them for
// their price, as a player's clicks do.
#include "engine/foundation/Director.h"
#include "engine/foundation/Scheduler.h"
#include "engine/scene/ActionManager.h"
#include "game/entities/BQTower.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQLayerEntities.h"
#include "game/gui/BQLayerIngameGUI.h"
#include "game/gui/BQQuickMenu.h"
#include "game/gui/BQQuickMenuItem.h"
#include "game/gui/BQToolTipQuickMenu.h"
#include "game/gui/BQUITooltip.h"
#include "engine/platform/GLView.h"
#include "engine/platform/linux/GLViewImpl.h"
#include "engine/ui/Label.h"
#include "engine/ui/Scale9Sprite.h"
#include "game/app/BQUtils.h"
#include "shell/AppDelegate.h"
#include "tests/shell/Pictures.h"
#include "tests/support/TempDir.h"
#include "tests/shell/SourceAssetsGameTest.h"
#include "tests/shell/WindowClicks.h"
#include "tests/shell/MiniWindowManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

class QuickMenuWindowTest : public bqtest::SourceAssetsGameTest {};

TEST_F(QuickMenuWindowTest, ClicksOpenAHoldersRingChooseTheArchersAndBuildThemForTheirPrice)
{
    bqtest::MiniWindowManager manager;
    ASSERT_TRUE(manager.start()) << "no display: is Xvfb (xvfb-run) there?";
    AppDelegate::Options options;
    // A bound on a stuck run only (half a minute): the test ends as soon as the archers stand.
    options.frames = 60 * 30;
    // No pixel is checked: a quarter of the pixels to shade.
    options.width = bqtest::kSmallWindowWidth;
    options.height = bqtest::kSmallWindowHeight;
    AppDelegate app(options, platform());
    bqtest::WindowPace pace;

    // Steps: 0 the level settles, 1 the holder was clicked, 2 the first item was clicked, 3 clicked again.
    int step = 0;
    int frames = 0;
    int goldBefore = -1;
    int goldAfter = -1;
    bool chosenWithTooltipAndGhost = false;
    std::vector<pid_t> clickers;
    engine::Director* director = engine::Director::getInstance();
    // No animation of its own runs on the node (the open animation, the press bounce).
    const auto settled = [](engine::Node* node) {
        return node->getActionManager()->getNumberOfRunningActionsInTarget(node) == 0;
    };
    const auto click = [&clickers](const engine::Vec2& design) { clickers.push_back(bqtest::clickAt(design)); };
    director->getScheduler()->schedule(
        [&](float) {
            auto* scene = dynamic_cast<BQGameplayScene*>(director->getRunningScene());
            if (scene == nullptr || scene->getEntitiesLayer() == nullptr || scene->getIngameGUILayer() == nullptr) return;
            BQQuickMenu* menu = scene->getIngameGUILayer()->getQuickMenu();
            BQTower* onHolder = scene->getEntitiesLayer()->getTowerOnHolder(0);
            if (menu == nullptr || onHolder == nullptr) return;
            BQQuickMenuItem* first = menu->getItems().at(0);
            ++frames;
            if (step == 0 && frames > 60) {
                goldBefore = scene->getGold();
                click(onHolder->getParent()->convertToWorldSpace(onHolder->getPosition()));
                step = 1;
            } else if (step == 1 && menu->isOpen() && settled(menu)) {
                click(bqtest::middleOf(first->getIcon()));
                step = 2;
            } else if (step == 2 && first->isConfirming() && settled(first)) {
                chosenWithTooltipAndGhost = menu->isTooltipShown() && menu->getGhost() != nullptr;
                click(bqtest::middleOf(first->getIcon()));
                step = 3;
            } else if (step == 3 && onHolder->getName() == "arrow_tower_1") {
                goldAfter = scene->getGold();
                director->end();
            }
        },
        &step, 0.0f, false, "clicks");
    // The run ends with the director and its scheduler gone.
    app.run();

    ASSERT_TRUE(app.launched());
    ASSERT_NO_FATAL_FAILURE(bqtest::awaitClickers(clickers));
    ASSERT_EQ(step, 3) << "the clicks stopped at step " << step;
    EXPECT_TRUE(chosenWithTooltipAndGhost) << "the first click on the archers shows their tooltip and ghost";
    EXPECT_EQ(goldAfter, goldBefore - 70) << "the archers are built for their price";
}

// A node's box on the screen (design points).
engine::Rect screenBox(engine::Node* node)
{
    const engine::Size& size = node->getContentSize();
    const engine::Vec2 a = node->convertToWorldSpace(engine::Vec2(0.0f, 0.0f));
    const engine::Vec2 b = node->convertToWorldSpace(engine::Vec2(size.width, size.height));
    return engine::Rect(std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y));
}

bool inside(const engine::Rect& inner, const engine::Rect& outer)
{
    return inner.getMinX() >= outer.getMinX() && inner.getMaxX() <= outer.getMaxX() &&
           inner.getMinY() >= outer.getMinY() && inner.getMaxY() <= outer.getMaxY();
}

bool overlaps(const engine::Rect& a, const engine::Rect& b)
{
    return a.getMinX() < b.getMaxX() && b.getMinX() < a.getMaxX() && a.getMinY() < b.getMaxY() &&
           b.getMinY() < a.getMaxY();
}

// What a shown tower tooltip drew: its panel, and per stat line shown, the icon's and the text's boxes, the text
// and the colour in the window's picture at the icon's middle.
struct TooltipLine {
    engine::Rect icon;
    engine::Rect text;
    std::string value;
    uint32_t iconPixel = 0;
    // The panel just left of the icon.
    uint32_t besidePixel = 0;
};
struct TooltipShot {
    engine::Rect panel;
    std::vector<TooltipLine> lines;
    int hiddenIconsShown = 0;
};

TEST_F(QuickMenuWindowTest, TheTowerTooltipsStatLinesShowInsideTheirPanelEachIconWithItsValueAndNoHeartAlone)
{
    bqtest::MiniWindowManager manager;
    ASSERT_TRUE(manager.start()) << "no display: is Xvfb (xvfb-run) there?";
    AppDelegate::Options options;
    // A bound on a stuck run only (half a minute): the test ends once both tooltips are pictured.
    options.frames = 60 * 30;
    AppDelegate app(options, platform());
    bqtest::WindowPace pace;

    bqtest::TempDir dir;
    // Steps: 0 the level settles, 1 the holder was clicked, 2 the archers were clicked, 3 the orc den.
    int step = 0;
    int frames = 0;
    int restingFrames = 0;
    std::vector<pid_t> clickers;
    std::vector<TooltipShot> shots;
    engine::Director* director = engine::Director::getInstance();
    const auto settled = [](engine::Node* node) {
        return node->getActionManager()->getNumberOfRunningActionsInTarget(node) == 0;
    };
    const auto clickIcon = [&clickers](BQQuickMenuItem* item) {
        clickers.push_back(bqtest::clickAt(bqtest::middleOf(item->getIcon())));
    };
    // The tooltip as drawn: a picture of the window, read back with the tooltip's boxes.
    const auto picture = [&](BQQuickMenu* menu) -> bool {
        auto* view = dynamic_cast<engine::GLViewImpl*>(director->getOpenGLView());
        const std::string path = dir.file("tooltip" + std::to_string(shots.size()) + ".png");
        bqtest::Picture shot;
        if (view == nullptr || !view->saveScreenshot(path) || !bqtest::readPng(path, shot)) return false;
        BQUITooltip* tooltip = menu->getTooltip();
        auto* content = dynamic_cast<BQToolTipQuickMenu*>(tooltip->getContentNode());
        if (content == nullptr) return false;
        TooltipShot taken;
        taken.panel = screenBox(tooltip->getBackground());
        for (int line = 0; line < BQToolTipQuickMenu::kLineCount; ++line) {
            engine::Sprite* icon = content->getLineIcon(line);
            engine::Label* label = content->getLineLabel(line);
            if (!label->isVisible()) {
                taken.hiddenIconsShown += icon->isVisible();
                continue;
            }
            TooltipLine shown{screenBox(icon), screenBox(label), label->getString(), 0};
            const engine::Vec2 middle = bqtest::windowPoint(
                engine::Vec2(shown.icon.getMidX(), shown.icon.getMidY()));
            shown.iconPixel = bqtest::pixelAt(shot, static_cast<int>(middle.x), static_cast<int>(middle.y));
            const engine::Vec2 beside =
                bqtest::windowPoint(engine::Vec2(shown.icon.getMinX() - 3.0f, shown.icon.getMidY()));
            shown.besidePixel = bqtest::pixelAt(shot, static_cast<int>(beside.x), static_cast<int>(beside.y));
            taken.lines.push_back(shown);
        }
        shots.push_back(taken);
        return true;
    };
    director->getScheduler()->schedule(
        [&](float) {
            auto* scene = dynamic_cast<BQGameplayScene*>(director->getRunningScene());
            if (scene == nullptr || scene->getEntitiesLayer() == nullptr || scene->getIngameGUILayer() == nullptr) return;
            BQQuickMenu* menu = scene->getIngameGUILayer()->getQuickMenu();
            BQTower* onHolder = scene->getEntitiesLayer()->getTowerOnHolder(0);
            if (menu == nullptr || onHolder == nullptr) return;
            BQQuickMenuItem* archers = nullptr;
            BQQuickMenuItem* den = nullptr;
            for (BQQuickMenuItem* item : menu->getItems()) {
                const std::string key = BQUtils::getValue(item->getSettings(), "action_key").asString();
                if (key == "arrow_tower_1") archers = item;
                if (key == "barracks_1") den = item;
            }
            ++frames;
            if (step == 0 && frames > 60) {
                clickers.push_back(
                    bqtest::clickAt(onHolder->getParent()->convertToWorldSpace(onHolder->getPosition())));
                step = 1;
            } else if (step == 1 && menu->isOpen() && settled(menu) && archers != nullptr && den != nullptr) {
                clickIcon(archers);
                step = 2;
                restingFrames = 0;
            } else if ((step == 2 || step == 3) && menu->isTooltipShown() && settled(menu->getTooltip()) &&
                       (step == 2 ? archers : den)->isConfirming()) {
                // A few frames drawn at rest before the picture.
                if (++restingFrames < 4) return;
                if (!picture(menu) || step == 3) {
                    director->end();
                    return;
                }
                clickIcon(den);
                step = 3;
                restingFrames = 0;
            }
        },
        &step, 0.0f, false, "clicks");
    app.run();

    ASSERT_TRUE(app.launched());
    ASSERT_NO_FATAL_FAILURE(bqtest::awaitClickers(clickers));
    ASSERT_EQ(shots.size(), 2u) << "the clicks stopped at step " << step;
    const std::string sheet = std::string(BQ_SOURCE_ASSETS) + "BQ7/Sprites/SD/Gameplay/Gui/quickmenu";
    // The six stat icons' middles (the heart first), as drawn on the panel.
    std::vector<uint32_t> icons;
    for (int number = 1; number <= 6; ++number) {
        char name[64];
        std::snprintf(name, sizeof(name), "quickmenu_tooltip_icons_%04d.png", number);
        icons.push_back(bqtest::sheetFrameMiddle(sheet + ".plist", sheet + ".png", name));
        ASSERT_NE(icons.back(), 0u) << name;
    }
    const uint32_t heart = icons[0];
    const auto hearts = [heart](const TooltipShot& shot) {
        int count = 0;
        for (const TooltipLine& line : shot.lines) count += bqtest::nearColour(line.iconPixel, heart, 24);
        return count;
    };
    for (size_t i = 0; i < shots.size(); ++i) {
        const TooltipShot& shot = shots[i];
        const std::string which = i == 0 ? "archers" : "orc den";
        EXPECT_EQ(shot.hiddenIconsShown, 0) << which << ": an icon without its value";
        ASSERT_FALSE(shot.lines.empty()) << which;
        for (size_t a = 0; a < shot.lines.size(); ++a) {
            const TooltipLine& line = shot.lines[a];
            EXPECT_FALSE(line.value.empty()) << which << " line " << a;
            EXPECT_TRUE(inside(line.icon, shot.panel)) << which << " line " << a << ": icon outside the panel";
            EXPECT_TRUE(inside(line.text, shot.panel)) << which << " line " << a << ": text outside the panel";
            EXPECT_GE(line.text.getMinX(), line.icon.getMaxX()) << which << " line " << a << ": text over its icon";
            // The icon drawn (a small picture, sampled between pixels): near one of the icons' middles and unlike
            // the bare panel beside it.
            EXPECT_TRUE(std::any_of(icons.begin(), icons.end(),
                                    [&line](uint32_t icon) { return bqtest::nearColour(line.iconPixel, icon, 40); }))
                << which << " line " << a << ": no stat icon drawn at " << std::hex << line.iconPixel;
            EXPECT_FALSE(bqtest::nearColour(line.iconPixel, line.besidePixel, 12))
                << which << " line " << a << ": the panel where the icon should be, " << std::hex << line.iconPixel;
            // Nothing of one line runs into the next one's icon or text.
            for (size_t b = a + 1; b < shot.lines.size(); ++b) {
                for (const engine::Rect& box : {shot.lines[b].icon, shot.lines[b].text}) {
                    EXPECT_FALSE(overlaps(line.text, box)) << which << ": line " << a << " touches line " << b;
                    EXPECT_FALSE(overlaps(line.icon, box)) << which << ": line " << a << " touches line " << b;
                }
            }
        }
    }
    // Neither tower has health of its own to show: no heart, and no icon without its value (checked above).
    EXPECT_EQ(hearts(shots[0]), 0) << "archers";
    EXPECT_EQ(hearts(shots[1]), 0) << "orc den";
}

} // namespace
