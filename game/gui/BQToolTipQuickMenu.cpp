/*
 * Fills a fixed strip of three icon-and-text lines from settings and a list of values. init makes
 * the icons and labels once, and later calls reuse them. setContent hides them, lets resolveLines
 * turn each item's icon type into a text, a frame name and a text shift, and hands the first three
 * results to fillLine, which shows a line only when it is complete.
 */
#include "game/gui/BQToolTipQuickMenu.h"

#include "engine/foundation/Log.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/ui/Label.h"
#include "game/app/BQGameSettings.h"
#include "game/app/BQLocalization.h"
#include "game/app/BQUtils.h"
#include "game/map/BQUIUtils.h"

#include <new>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

namespace {

constexpr float kWidth = 200.0f;
constexpr float kHeight = 25.0f;
constexpr float kLineX = 96.0f;
constexpr float kLineY = 10.0f;

// What an icon type shows: the index of its value, its icon frame and the text's extra distance from its
// offset.
struct IconType {
    std::size_t valueIndex;
    const char* sprite;
    float spriteOffset;
};

// Indexed by "icon_type", 0 to 5, so the order of the rows matters. Types 0 and 1 share value 0
// and types 3 and 4 share value 2, so four values serve the whole table.
const IconType kIconTypes[] = {
    {0, "quickmenu_tooltip_icons_0002.png", 10.0f}, {0, "quickmenu_tooltip_icons_0003.png", 12.0f},
    {1, "quickmenu_tooltip_icons_0006.png", 11.0f}, {2, "quickmenu_tooltip_icons_0004.png", 12.0f},
    {2, "quickmenu_tooltip_icons_0005.png", 12.0f}, {3, "quickmenu_tooltip_icons_0001.png", 12.0f},
};

bool isMap(const Value& value)
{
    return value.getType() == Value::Type::MAP;
}

// Numbers other than 1 and 2 fall back to left.
engine::TextHAlignment toTextAlignment(int alignment)
{
    if (alignment == 1) return engine::TextHAlignment::CENTER;
    if (alignment == 2) return engine::TextHAlignment::RIGHT;
    return engine::TextHAlignment::LEFT;
}

// "position_offset"."x" of a section, when it has one.
bool offsetX(const ValueMap& entry, const char* section, float& x)
{
    const ValueMap& offset = BQUtils::getMap(BQUtils::getMap(entry, section), "position_offset");
    if (!BQUtils::hasValue(offset, "x")) return false;
    x = offset.at("x").asFloat();
    return true;
}

} // namespace

BQToolTipQuickMenu* BQToolTipQuickMenu::create()
{
    auto* content = new (std::nothrow) BQToolTipQuickMenu();
    if (content == nullptr) return nullptr;
    if (!content->init()) {
        delete content;
        return nullptr;
    }
    content->autorelease();
    return content;
}

bool BQToolTipQuickMenu::init()
{
    if (!engine::Sprite::init()) return false;
    setContentSize(engine::Size(kWidth, kHeight));
    setAnchorPoint(Vec2(0.0f, 0.0f));
    // One icon or label that cannot be made fails init, so after create setContent and fillLine
    // can use all six without null checks.
    for (engine::Sprite*& icon : _icons) {
        icon = engine::Sprite::create();
        if (icon == nullptr) return false;
        addChild(icon);
    }
    const ValueMap& tooltip = BQUtils::getMap(BQGameSettings::getInstance()->tooltipSettings, "tooltip_tower");
    const ValueMap& bottom = BQUtils::getMap(tooltip, "bottom_text");
    for (engine::Label*& label : _labels) {
        label = createLineLabel(bottom);
        if (label == nullptr) return false;
        // Replaces the anchor taken from the settings: with the left middle as anchor, a longer
        // value grows to the right and keeps its distance from the icon.
        label->setAnchorPoint(Vec2(0.0f, 0.5f));
        addChild(label);
    }
    return true;
}

engine::Label* BQToolTipQuickMenu::createLineLabel(const ValueMap& textSettings)
{
    const ValueMap& font = BQUtils::getMap(textSettings, "font");
    const Vec2 anchor = BQUtils::hasValue(textSettings, "anchor")
                            ? BQUtils::getVec2(BQUtils::getMap(textSettings, "anchor"))
                            : Vec2(0.5f, 0.5f);
    engine::Label* label = BQUIUtils::createAlignedLabel(
        "", BQLocalization::getFontPath(BQUtils::getValue(font, "name").asString()),
        BQUtils::getValue(font, "size").asFloat(), BQUtils::getColor3B(BQUtils::getMap(font, "color")), Vec2(),
        engine::Size(), anchor, engine::TextHAlignment::LEFT, engine::TextVAlignment::TOP);
    if (label == nullptr) return nullptr;
    label->setString(BQLocalization::translate(BQUtils::getValue(textSettings, "text").asString()));
    label->setAlignment(toTextAlignment(BQUtils::getValue(textSettings, "horizontal_alignment").asInt()));
    return label;
}

// With the values "10", "5" and "3", an item of type 4 reads value 2 and gets the text "3" and a
// shift of 12. Type 5 needs a fourth value, so it is logged and gets an empty text, which fillLine
// leaves out. Items without a known type pass through unchanged, so each item keeps its position
// in the list.
ValueVector BQToolTipQuickMenu::resolveLines(const ValueVector& items, const ValueVector& values)
{
    // Works on a copy, so the caller's items can be resolved again with other values.
    ValueVector lines = items;
    for (Value& line : lines) {
        if (!isMap(line)) continue;
        ValueMap& entry = line.asValueMap();
        const ValueMap& icon = BQUtils::getMap(entry, "icon");
        if (!BQUtils::hasValue(icon, "icon_type")) continue;
        const int type = icon.at("icon_type").asInt();
        if (type < 0 || type >= static_cast<int>(sizeof(kIconTypes) / sizeof(kIconTypes[0]))) continue;
        const IconType& kind = kIconTypes[type];
        std::string text;
        if (kind.valueIndex < values.size()) {
            text = values[kind.valueIndex].asString();
        } else {
            engine::log("ERROR: BQToolTipQuickMenu: icon type %d shows value %zu of %zu; its line stays empty", type,
                        kind.valueIndex, values.size());
        }
        Value& textSection = entry["text"];
        // A "text" that is absent or not a map becomes an empty map so that "string" can be
        // written into it. An existing map keeps its other keys, among them the "position_offset"
        // that fillLine reads.
        if (!isMap(textSection)) textSection = Value(ValueMap());
        textSection.asValueMap()["string"] = Value(text);
        entry["sprite"] = Value(kind.sprite);
        entry["sprite_offset"] = Value(kind.spriteOffset);
    }
    return lines;
}

void BQToolTipQuickMenu::setContent(const ValueMap& settings, const ValueVector& values)
{
    // Everything is hidden first because fillLine only shows: a line it rejects, or one past the
    // end of a shorter list, must not keep its earlier content.
    for (int line = 0; line < kLineCount; ++line) {
        _labels[line]->setVisible(false);
        _icons[line]->setVisible(false);
    }
    const ValueMap& bottom = BQUtils::getMap(settings, "bottom_text");
    const Value& items = BQUtils::getValue(bottom, "items");
    if (items.getType() != Value::Type::VECTOR) {
        setVisible(false);
        return;
    }
    const ValueVector lines = resolveLines(items.asValueVector(), values);
    for (std::size_t line = 0; line < lines.size() && line < kLineCount; ++line) {
        // An item that is not a map still uses up its slot, which stays hidden, and the lines
        // after it do not move up.
        fillLine(static_cast<int>(line), isMap(lines[line]) ? lines[line].asValueMap() : engine::ValueMapNull);
    }
    setVisible(true);
}

void BQToolTipQuickMenu::fillLine(int line, const ValueMap& entry)
{
    float textX = 0.0f;
    float iconX = 0.0f;
    const std::string sprite = BQUtils::getValue(entry, "sprite").asString();
    // These checks and the one for an empty text come before the first change to the label or the
    // icon, so a rejected line leaves both as setContent hid them.
    if (!offsetX(entry, "text", textX) || !offsetX(entry, "icon", iconX) || !BQUtils::hasValue(entry, "sprite_offset") ||
        engine::SpriteFrameCache::getInstance()->getSpriteFrameByName(sprite) == nullptr) {
        engine::log("ERROR: BQToolTipQuickMenu: line %d lacks its offsets or a known icon frame (\"%s\"); not shown",
                    line + 1, sprite.c_str());
        return;
    }
    // An icon with nothing beside it (a tower has no health to show) tells nothing: the line is left out.
    const std::string text =
        BQLocalization::translate(BQUtils::getValue(BQUtils::getMap(entry, "text"), "string").asString());
    if (text.empty()) return;
    engine::Label* label = _labels[line];
    engine::Sprite* icon = _icons[line];
    label->setString(text);
    // With a text offset of 5 and a "sprite_offset" of 12 the label starts at x = 5 + 96 + 12 =
    // 113; the icon does not take the second shift.
    label->setPosition(Vec2(textX + kLineX + entry.at("sprite_offset").asFloat(), kLineY));
    icon->setSpriteFrame(sprite);
    icon->setPosition(Vec2(iconX + kLineX, kLineY));
    label->setVisible(true);
    icon->setVisible(true);
}
