/*
 * Puts a running level and its quick menu in the tests' hands, together with an owner that answers
 * the menu from tables and records what it is asked. SetUp writes the strings and settings, loads
 * the frames and only then runs the scene, from whose interface layer it takes the menu. A test
 * places an owner, fills its tables, builds items and opens the menu on them; taps go through the
 * window, and the menu's calls come back to the owner. Owner and tests meet in one string, the
 * type and key joined by a space, which indexes the tables and begins each recorded action.
 */
#include "tests/game/gui/QuickMenuGLTest.h"

#include "engine/foundation/Director.h"
#include "engine/platform/GLView.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/scene/SpriteFrameCache.h"
#include "game/app/BQUtils.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gui/BQLayerIngameGUI.h"
#include "game/gui/BQQuickMenu.h"
#include "game/gui/BQQuickMenuItem.h"
#include "tests/support/Frames.h"

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

namespace bqtest {

namespace {

// Joins with exactly one space: type "build" and key "open_tower" give "build open_tower". A table
// entry spelt otherwise is not found, and the owner then gives its default answer.
std::string actionName(const std::string& type, const std::string& key)
{
    return type + " " + key;
}

Value font(int size)
{
    return Value(ValueMap{{"name", Value("Comic_Book.ttf")}, {"size", Value(size)},
                          {"color", Value(ValueMap{{"r", Value(40)}, {"g", Value(30)}, {"b", Value(20)}})}});
}

Value section(const std::string& text, int size = 14)
{
    return Value(ValueMap{{"text", Value(text)}, {"horizontal_alignment", Value(0)}, {"font", font(size)}});
}

// Only the x offsets vary, y stays 0, so the lines of one tooltip stand side by side.
Value statLine(int iconType, float iconX, float textX)
{
    return Value(ValueMap{{"icon", Value(ValueMap{{"icon_type", Value(iconType)}, {"position_offset", point(iconX, 0)}})},
                          {"text", Value(ValueMap{{"position_offset", point(textX, 0)}})}});
}

// The stem "SKILL" gives SKILL_TITLE at size 16 and SKILL_TEXT at the default 14. None of these
// keys is among the lines SetUp writes to the string table.
ValueMap textsOnly(const std::string& stem)
{
    return ValueMap{{"title_text", section(stem + "_TITLE", 16)}, {"main_text", section(stem + "_TEXT")}};
}

} // namespace

// Needs the frames loaded and the scene running, because it takes "owner.png" by name and asks the
// current level for its entity layer. Returns null when the object cannot be made.
QuickMenuOwner* QuickMenuOwner::place(const Vec2& position)
{
    auto* owner = new (std::nothrow) QuickMenuOwner();
    // One branch serves both failures: deleting the null pointer of a failed allocation does
    // nothing, and an object whose initialisation failed is freed here because it is not yet
    // autoreleased.
    if (owner == nullptr || !owner->initEmpty()) {
        delete owner;
        return nullptr;
    }
    owner->autorelease();
    owner->setSpriteFrame("owner.png");
    owner->setPosition(position);
    BQUtils::getGameplayScene()->addToEntities(owner, 1);
    return owner;
}

// The record comes before the callback, so a callback finds its own action as the last entry of
// actions. The callback may be left unset; calling an empty std::function would throw, hence the
// check.
void QuickMenuOwner::onQuickMenuAction(const std::string& actionType, const std::string& actionKey, int cost)
{
    actions.push_back(actionName(actionType, actionKey) + " " + std::to_string(cost));
    if (onAction) onAction(actionType);
}

// Looks up with find, not with the index operator, so a question about an unknown pair answers an
// empty map and leaves the table as the test filled it.
ValueMap QuickMenuOwner::getQuickMenuActionInfo(const std::string& actionType, const std::string& actionKey)
{
    const auto found = infos.find(actionName(actionType, actionKey));
    return found != infos.end() ? found->second : ValueMap();
}

// A pair missing from the table counts as available, so a test lists only the refusals: with
// "build open_tower" set to false, that action alone is refused.
bool QuickMenuOwner::isQuickMenuActionAvailable(const std::string& actionType, const std::string& actionKey)
{
    const auto found = available.find(actionName(actionType, actionKey));
    return found == available.end() || found->second;
}

void QuickMenuOwner::fillQuickMenuTooltip(const std::string& /*actionType*/, const std::string& /*actionKey*/,
                                          BQQuickMenu* menu, ValueMap& tooltip)
{
    // Recorded even when empty, so a test can tell a question without settings from no question at
    // all. The record is a copy, taken before the menu gets the map.
    tooltips.push_back(tooltip);
    if (!tooltip.empty() && menu != nullptr) menu->showTooltip(tooltip, tooltipValues);
}

// The order of the steps is binding: the base fixture first, then strings and settings, then
// frames, and the scene last, since the level reads what it needs as it starts.
void QuickMenuGLTest::SetUp()
{
    GuiWidgetGLTest::SetUp();
    sounds = RecordingSoundEngine::install();
    writeFont();
    writeStrings("\"OPEN_TOWER_TITLE\" = \"Open tower\";\n\"OPEN_TOWER_DESCRIPTION\" = \"Shoots\";\n");

    ValueMap tower = textsOnly("TOWER");
    // Three stat lines, with icon and text at x 0, 60 and 120, against the four values in the
    // owner's tooltipValues: one value more than there are lines to show them.
    tower["bottom_text"] = Value(ValueMap{{"text", Value("")}, {"horizontal_alignment", Value(0)}, {"font", font(12)},
                                          {"items", Value(ValueVector{statLine(0, 0, 0), statLine(2, 60, 60),
                                                                      statLine(5, 120, 120)})}});
    writeAssetPlist("tooltip_settings.plist", {{"tooltip_tower", Value(tower)},
                                               {"tooltip_tower_sell", Value(textsOnly("SELL"))},
                                               {"tooltip_tower_skill", Value(textsOnly("SKILL"))},
                                               {"tooltip_tower_change_power", Value(textsOnly("POWER"))},
                                               {"tooltip_tower_unblock_pay", Value(textsOnly("UNBLOCK"))}});
    // Its key matches the two OPEN_TOWER lines of the string table. Its tooltip asks for alignment
    // 2 where the tooltip_tower template has 0, which lets a test see which of the two was
    // applied.
    const ValueMap openTower{{"key", Value("OPEN_TOWER")}, {"cost", Value(100)},
                             {"anchor", point(0.5f, 0.1f)}, {"position_offset", point(0, 5)},
                             {"tooltip", Value(ValueMap{{"main_text", Value(ValueMap{{"horizontal_alignment", Value(2)}})}})}};
    // At 150 it costs less than the 500 gold each test starts with, so gold is not what holds it
    // back.
    const ValueMap lockedTower{{"cost", Value(150)}};
    writeAssetPlist("towers_settings.plist", {{"towers", Value(ValueMap{{"open_tower", Value(openTower)},
                                                                        {"locked_tower", Value(lockedTower)}})}});
    // The unlock names the group's type, not a tower, and allows one: of the two towers in the
    // group below, one stays locked. The type strings here and in the group must stay equal.
    const ValueMap reward{{"tower_unlocks", Value(ValueVector{Value("BQ7_TOWER_SHADOW_ARCHERS")})},
                          {"max_tower_unlock", Value(1)}};
    const ValueMap group{{"type", Value("BQ7_TOWER_SHADOW_ARCHERS")},
                         {"towers", Value(ValueVector{Value("open_tower"), Value("locked_tower")})}};
    writeAssetPlist("metagame_settings.plist",
                    {{"level_rewards", Value(ValueMap{{"rewards", Value(ValueVector{Value(reward)})}})},
                     {"towers", Value(ValueMap{{"tower_groups", Value(ValueVector{Value(group)})}})}});

    // The frames first: the level's interface layer makes its quick menu as the scene enters.
    loadFrames({{"gui_ring.png", 176, 190, 0x806040FF},
                {"main_icons_over.png", 48, 48, 0xE0C040FF},
                {"main_icons_0001.png", 44, 44, 0x404040FF},
                {"main_icons_0003.png", 44, 44, 0x303030FF},
                {"main_icons_turnOff.png", 44, 44, 0x00000080},
                {"tutorial_mainicons_glow.png", 60, 60, 0xFFFFA0FF},
                {"power_rank_0001.png", 10, 10, 0xFFD000FF},
                {"power_rank_0002.png", 10, 10, 0x505050FF},
                {"price_tag.png", 40, 22, 0x603010FF},
                {"price_tag_disabled.png", 40, 22, 0x505050FF},
                {"quickmenu_tooltip.png", 64, 48, 0xECDAB0FF},
                {"quickmenu_tooltip_arrow.png", 20, 12, 0xECDAB0FF},
                {"quickmenu_tooltip_icons_0001.png", 16, 16, 0x101010FF},
                {"quickmenu_tooltip_icons_0002.png", 16, 16, 0x202020FF},
                {"quickmenu_tooltip_icons_0003.png", 16, 16, 0x303030FF},
                {"quickmenu_tooltip_icons_0004.png", 16, 16, 0x404040FF},
                {"quickmenu_tooltip_icons_0005.png", 16, 16, 0x505050FF},
                {"quickmenu_tooltip_icons_0006.png", 16, 16, 0x606060FF},
                {"icon_a.png", 44, 44, 0x2080F0FF},
                {"icon_b.png", 44, 44, 0x20F080FF},
                {"confirm_a.png", 44, 44, 0x20F0F0FF},
                {"off_a.png", 44, 44, 0x00000090},
                {"top_a.png", 48, 48, 0xF0F0F0FF},
                {"ghost_a.png", 40, 60, 0x80808080},
                {"owner.png", 40, 40, 0x906030FF}});
    scene = runGameplayScene(1);
    // A fatal failure in SetUp makes the test framework skip the test's body, so tests may use
    // scene and menu without checking them.
    ASSERT_NE(scene, nullptr);
    menu = scene->getIngameGUILayer()->getQuickMenu();
    ASSERT_NE(menu, nullptr);
    setGold(kStartGold);
}

// Takes extra by value and completes that copy. The three action fields overwrite entries of the
// same name in extra, while an image given there is kept: extra with "icon_b.png" shows icon_b,
// without an image icon_a.
ValueMap QuickMenuGLTest::item(const std::string& type, const std::string& key, int position, ValueMap extra)
{
    extra["action_type"] = Value(type);
    extra["action_key"] = Value(key);
    extra["position"] = Value(position);
    if (extra.find("image") == extra.end()) extra["image"] = Value("icon_a.png");
    return extra;
}

ValueMap QuickMenuGLTest::menuSettings(const std::vector<ValueMap>& items)
{
    ValueVector list;
    for (const ValueMap& entry : items) list.emplace_back(entry);
    return ValueMap{{"items", Value(list)}};
}

// Ten frames are a sixth of a second. A test of the opening itself has to call the menu's show and
// step on its own.
void QuickMenuGLTest::open(QuickMenuOwner* owner, const std::vector<ValueMap>& items)
{
    menu->show(owner, owner->getPosition(), menuSettings(items));
    step(10);
}

// Takes the middle in the icon's own coordinates, (22, 22) for a 44 x 44 icon, and converts it
// through the parents, so the point stays right wherever the menu has placed or scaled the item.
Vec2 QuickMenuGLTest::screenPoint(BQQuickMenuItem* item)
{
    engine::Sprite* icon = item->getIcon();
    const engine::Size& size = icon->getContentSize();
    return icon->convertToWorldSpace(Vec2(size.width * 0.5f, size.height * 0.5f));
}

void QuickMenuGLTest::tapItem(BQQuickMenuItem* item)
{
    tapScreen(screenPoint(item));
}

// The scene only offers adding, so the difference is added: going from 500 to 80 adds -420.
void QuickMenuGLTest::setGold(int gold)
{
    scene->addGold(gold - scene->getGold());
}

void QuickMenuGLTest::step(int frames)
{
    runFrames(frames, 1.0f / 60);
}

// Compares frame objects, not names. A name the cache does not know gives false, even for a sprite
// without a frame, where two null pointers would otherwise match.
bool QuickMenuGLTest::showsFrame(engine::Sprite* sprite, const std::string& frame)
{
    engine::SpriteFrame* cached = engine::SpriteFrameCache::getInstance()->getSpriteFrameByName(frame);
    return cached != nullptr && sprite->getSpriteFrame() == cached;
}

// Identifies the program by comparing it with the cached ones of the two names. A sprite without a
// program state, or with some other program, gives "other".
std::string QuickMenuGLTest::shaderOf(engine::Sprite* sprite)
{
    engine::GLProgramState* state = sprite->getGLProgramState();
    for (const char* name : {"ShaderUIGrayScale", "ShaderPositionTextureColor_noMVP"}) {
        if (state != nullptr && state->getGLProgram() == engine::GLProgramCache::getInstance()->getGLProgram(name)) {
            return name;
        }
    }
    return "other";
}

} // namespace bqtest
