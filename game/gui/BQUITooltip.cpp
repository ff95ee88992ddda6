/*
 * Builds a panel of stacked texts with an optional content node and an arrow towards a target, and
 * animates its coming and going. The overloads that take plain arguments pack them into a settings
 * map, so all of them end in build, which makes the nodes, lays them out and places the arrow
 * last, because the arrow depends on the panel's size. setTexts reuses the labels and runs the
 * same layout again. The intro style stored by init selects the animation both for showing and for
 * hiding.
 */
#include "game/gui/BQUITooltip.h"

#include "engine/foundation/Log.h"
#include "engine/foundation/MathUtil.h"
#include "engine/scene/ActionEase.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/ui/FontAtlasCache.h"
#include "engine/ui/Label.h"
#include "engine/ui/Scale9Sprite.h"
#include "game/app/BQLevelFonts.h"
#include "game/app/BQLocalization.h"
#include "game/app/BQUtils.h"
#include "game/map/BQUIUtils.h"

#include "engine/foundation/Vector.h"

#include <algorithm>
#include <new>
#include <set>
#include <utility>

using engine::Size;
using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

// Corner arrows stand this far in from both edges.
constexpr float kCornerInset = 9.0f;

// A section that is missing or not a map reads as one without keys. The result is a reference that
// may point into the map, so the map has to outlive it.
const ValueMap& sectionOf(const ValueMap& map, const std::string& key)
{
    static const ValueMap empty;
    const Value& value = BQUtils::getValue(map, key);
    return value.getType() == Value::Type::MAP ? value.asValueMap() : empty;
}

int alignmentOf(const ValueMap& section)
{
    return BQUtils::getValue(section, "horizontal_alignment").asInt();
}

engine::TextHAlignment toTextAlignment(int alignment)
{
    if (alignment == 1) return engine::TextHAlignment::CENTER;
    if (alignment == 2) return engine::TextHAlignment::RIGHT;
    return engine::TextHAlignment::LEFT;
}

// Decides what takes part in the layout: a label that setTexts has hidden counts as absent, so it
// adds no height and no gap.
bool isShown(const engine::Node* node)
{
    return node != nullptr && node->isVisible();
}

Size measure(const engine::Node* node)
{
    return isShown(node) ? node->getContentSize() : Size();
}

} // namespace

namespace {

// A text section of one line of text, as the settings files write them.
ValueMap textSection(const std::string& text, const std::string& fontName, int fontSize,
                     const engine::RGBByteColor& color, int alignment)
{
    // The keys are those that createLabel, updateLabel and alignmentOf read from a settings
    // section, so they have to change together.
    const ValueMap rgb{{"r", Value(color.r)}, {"g", Value(color.g)}, {"b", Value(color.b)}};
    const ValueMap font{{"name", Value(fontName)}, {"size", Value(fontSize)}, {"color", Value(rgb)}};
    return ValueMap{{"text", Value(text)}, {"horizontal_alignment", Value(alignment)}, {"font", Value(font)}};
}

// Each missing frame is reported once: tooltips of a style come and go all through a level.
void reportMissingFrame(const std::string& frame, const char* consequence)
{
    static std::set<std::string> reported;
    // The set lives as long as the program, and insert reports true only for a name it does not
    // hold yet, so later tooltips with the same missing frame log nothing.
    if (reported.insert(frame).second) engine::log("ERROR: BQUITooltip: no frame %s, %s", frame.c_str(), consequence);
}

} // namespace

// Shared body of the public create overloads; the argument list picks the matching init. The
// result is autoreleased, so a caller that wants to keep it must add it to a parent or retain it.
template <typename... Args>
BQUITooltip* BQUITooltip::createWith(Args&&... args)
{
    auto* tooltip = new (std::nothrow) BQUITooltip();
    if (tooltip == nullptr) return nullptr;
    if (!tooltip->init(std::forward<Args>(args)...)) {
        delete tooltip;
        return nullptr;
    }
    tooltip->autorelease();
    return tooltip;
}

BQUITooltip* BQUITooltip::create(const Vec2& position, const std::string& style, const Size& size, const Vec2& anchor,
                                 const std::string& text, const std::string& fontName, int fontSize,
                                 float horizontalMargin, float verticalMargin, const engine::RGBByteColor& color,
                                 int alignment, const Vec2& arrowTarget, int introStyle)
{
    return createWith(position, style, size, anchor, text, fontName, fontSize, horizontalMargin, verticalMargin,
                      color, alignment, arrowTarget, introStyle);
}

BQUITooltip* BQUITooltip::create(const Vec2& position, const std::string& style, const Size& size, const Vec2& anchor,
                                 const std::string& mainText, const std::string& mainFont, int mainFontSize,
                                 float horizontalMargin, float verticalMargin, float titleGap,
                                 const engine::RGBByteColor& mainColor, int mainAlignment, const std::string& titleText,
                                 const std::string& titleFont, int titleFontSize, const engine::RGBByteColor& titleColor,
                                 int titleAlignment, const Vec2& arrowTarget, int introStyle)
{
    return createWith(position, style, size, anchor, mainText, mainFont, mainFontSize, horizontalMargin,
                      verticalMargin, titleGap, mainColor, mainAlignment, titleText, titleFont, titleFontSize,
                      titleColor, titleAlignment, arrowTarget, introStyle);
}

BQUITooltip* BQUITooltip::create(const Vec2& position, const std::string& style, const Size& size, const Vec2& anchor,
                                 const ValueMap& settings, const Vec2& arrowTarget, int introStyle,
                                 engine::Node* content, float horizontalMargin, float verticalMargin, float titleGap,
                                 float bottomGap, bool animate)
{
    return createWith(position, style, size, anchor, settings, arrowTarget, introStyle, content, horizontalMargin,
                      verticalMargin, titleGap, bottomGap, animate);
}

bool BQUITooltip::init(const Vec2& position, const std::string& style, const Size& size, const Vec2& anchor,
                       const std::string& text, const std::string& fontName, int fontSize, float horizontalMargin,
                       float verticalMargin, const engine::RGBByteColor& color, int alignment, const Vec2& arrowTarget,
                       int introStyle)
{
    // With only a "main_text" section no title or bottom label is made, so both gaps can be 0.
    const ValueMap texts{{"main_text", Value(textSection(text, fontName, fontSize, color, alignment))}};
    return init(position, style, size, anchor, texts, arrowTarget, introStyle, nullptr, horizontalMargin,
                verticalMargin, 0.0f, 0.0f, true);
}

bool BQUITooltip::init(const Vec2& position, const std::string& style, const Size& size, const Vec2& anchor,
                       const std::string& mainText, const std::string& mainFont, int mainFontSize,
                       float horizontalMargin, float verticalMargin, float titleGap,
                       const engine::RGBByteColor& mainColor, int mainAlignment, const std::string& titleText,
                       const std::string& titleFont, int titleFontSize, const engine::RGBByteColor& titleColor,
                       int titleAlignment, const Vec2& arrowTarget, int introStyle)
{
    // The title section is present even when titleText is empty, so a title label is still made
    // and titleGap still counts in the height.
    const ValueMap texts{
        {"title_text", Value(textSection(titleText, titleFont, titleFontSize, titleColor, titleAlignment))},
        {"main_text", Value(textSection(mainText, mainFont, mainFontSize, mainColor, mainAlignment))}};
    return init(position, style, size, anchor, texts, arrowTarget, introStyle, nullptr, horizontalMargin,
                verticalMargin, titleGap, 0.0f, true);
}

bool BQUITooltip::init(const Vec2& position, const std::string& style, const Size& size, const Vec2& anchor,
                       const ValueMap& settings, const Vec2& arrowTarget, int introStyle, engine::Node* content,
                       float horizontalMargin, float verticalMargin, float titleGap, float bottomGap, bool animate)
{
    if (!build(position, style, size, anchor, settings, arrowTarget, content, horizontalMargin, verticalMargin,
               titleGap, bottomGap)) {
        return false;
    }
    // Stored before the intro runs, because playIntroAnimation switches on it; hide reads it
    // later.
    _introStyle = introStyle;
    if (animate) {
        playIntroAnimation();
    } else {
        // Without an intro the tooltip starts out hidden and waits for show.
        setVisible(false);
    }
    return true;
}

// Fails only when the node or the background cannot be made. A label or an arrow that cannot be
// made stays null, and the layout, arrow and animation code allows for that.
bool BQUITooltip::build(const Vec2& position, const std::string& style, const Size& size, const Vec2& anchor,
                        const ValueMap& settings, const Vec2& arrowTarget, engine::Node* content,
                        float horizontalMargin, float verticalMargin, float titleGap, float bottomGap)
{
    if (!engine::Node::init()) return false;
    // Opacity is passed on here, by the background and by the content node, so that fading this
    // node alone fades what is inside the panel too.
    setCascadeOpacityEnabled(true);
    setPosition(position);
    setAnchorPoint(anchor);
    _horizontalMargin = horizontalMargin;
    _verticalMargin = verticalMargin;
    _leftBorderWidth = BQUtils::getFloat(settings, "border_width_left", 0.0f);
    // The left border is taken off the width for the texts: a width of 200 with a border of 20
    // wraps them at 180.
    const Size labelSize(size.width - _leftBorderWidth, size.height);
    _minimumHeight = BQUtils::getFloat(settings, "min_height", 0.0f);

    const std::string frame = style + ".png";
    const bool styled = engine::SpriteFrameCache::getInstance()->getSpriteFrameByName(frame) != nullptr;
    if (styled) {
        // This one style passes its own 2 x 2 rectangle for the stretching; the others leave that
        // to the sprite's default.
        _background = style == "notification_parchment"
                          ? engine::ui::Scale9Sprite::createWithSpriteFrameName(frame, engine::Rect(179, 145, 2, 2))
                          : engine::ui::Scale9Sprite::createWithSpriteFrameName(frame);
    } else {
        // Without its frame the panel is plain and has no arrow: the texts still show.
        reportMissingFrame(frame, "a plain panel without an arrow");
        _background = engine::ui::Scale9Sprite::create();
    }
    if (_background == nullptr) return false;
    // The code here gives this node no size of its own, so it is the background's anchor that
    // decides how the panel lies around the tooltip's position.
    _background->setAnchorPoint(anchor);
    _background->setCascadeOpacityEnabled(true);
    addChild(_background);

    int titleAlignment = 0;
    if (BQUtils::hasValue(settings, "title_text")) {
        const ValueMap& title = sectionOf(settings, "title_text");
        titleAlignment = alignmentOf(title);
        _titleLabel = createLabel(labelSize, title);
    }
    const ValueMap& main = sectionOf(settings, "main_text");
    _mainLabel = createLabel(labelSize, main);
    int bottomAlignment = 0;
    if (BQUtils::hasValue(settings, "bottom_text")) {
        bottomAlignment = createBottomLabel(sectionOf(settings, "bottom_text"), labelSize);
    }
    if (content != nullptr) {
        _contentNode = content;
        _background->addChild(content);
        content->setCascadeOpacityEnabled(true);
    }
    updateLayout(size, titleAlignment, alignmentOf(main), bottomAlignment, titleGap, bottomGap);
    if (styled) createArrow(style, arrowTarget);
    return true;
}

// Goes through the sections that build shows, with the font path, size and translated text that
// createLabel will use. A change to how createLabel picks one of these has to be made here as
// well, or the prepared fonts no longer match the labels.
void BQUITooltip::prepareFonts(const ValueMap& settings, BQLevelFonts& fonts)
{
    for (const char* key : {"title_text", "main_text", "bottom_text"}) {
        if (!BQUtils::hasValue(settings, key)) continue;
        const ValueMap& section = sectionOf(settings, key);
        const ValueMap& font = sectionOf(section, "font");
        fonts.prepare(BQLocalization::getFontPath(BQUtils::getValue(font, "name").asString()),
                      static_cast<float>(BQUtils::getValue(font, "size").asInt()), 0,
                      BQLocalization::translate(BQUtils::getValue(section, "text").asString()));
    }
}

void BQUITooltip::prepareFonts(const std::string& text, const std::string& fontName, int fontSize,
                               BQLevelFonts& fonts)
{
    // Colour and alignment are not read when fonts are prepared, so placeholders fill them.
    const ValueMap settings{{"main_text", Value(textSection(text, fontName, fontSize, engine::RGBByteColor(), 0))}};
    prepareFonts(settings, fonts);
}

engine::Label* BQUITooltip::createLabel(const Size& size, const ValueMap& section)
{
    const ValueMap& font = sectionOf(section, "font");
    // The anchor (0, 1) is the label's top-left corner, the point that updateLayout positions as
    // it works down from the panel's top edge.
    engine::Label* label = BQUIUtils::createLabel(
        "", BQLocalization::getFontPath(BQUtils::getValue(font, "name").asString()),
        static_cast<float>(BQUtils::getValue(font, "size").asInt()), BQUtils::getColor3B(sectionOf(font, "color")),
        Vec2(), Size::ZERO, Vec2(0.0f, 1.0f));
    if (label == nullptr) return nullptr;
    // A tooltip made with a width of 0 gets no wrapping limit, and updateLayout then takes its
    // width from the widest label.
    if (size.width > 0.0f) label->setMaxLineWidth(size.width);
    label->setString(BQLocalization::translate(BQUtils::getValue(section, "text").asString()));
    label->setAlignment(toTextAlignment(alignmentOf(section)));
    _background->addChild(label);
    return label;
}

// Gives back the section's alignment even when the label could not be made; the layout then
// ignores it.
int BQUITooltip::createBottomLabel(const ValueMap& section, const Size& size)
{
    _bottomLabel = createLabel(size, section);
    if (_bottomLabel != nullptr) _bottomLabel->setVisible(true);
    return alignmentOf(section);
}

// Expects the full size and takes the left border off itself, whereas createLabel expects the
// border already taken off. With a width of 200 and a border of 20 both wrap at 180; passing the
// reduced size here would wrap at 160.
void BQUITooltip::updateLabel(const Size& size, engine::Label* label, const ValueMap& section)
{
    if (label == nullptr) return;
    const ValueMap& font = sectionOf(section, "font");
    // The last layout fixed the label's width and height. Clearing them lets the new text take its
    // natural size, which updateLayout measures next.
    label->setDimensions(0.0f, 0.0f);
    if (size.width > 0.0f) label->setMaxLineWidth(size.width - _leftBorderWidth);
    engine::TTFConfig config(BQLocalization::getFontPath(BQUtils::getValue(font, "name").asString()),
                             static_cast<float>(BQUtils::getValue(font, "size").asInt()));
    // A font that cannot be set is only logged; the new text, colour and alignment are still
    // applied.
    if (!label->setTTFConfig(config)) {
        engine::log("ERROR: BQUITooltip: no font %s", config.fontFilePath.c_str());
    }
    label->setTextColor(engine::RGBAByteColor(BQUtils::getColor3B(sectionOf(font, "color")), 255));
    label->setString(BQLocalization::translate(BQUtils::getValue(section, "text").asString()));
    label->setAlignment(toTextAlignment(alignmentOf(section)));
}

// Sizes the panel around its parts and stacks the texts from the top. With a fixed width of 200, a
// border of 20 and margins of 10 and 8, the texts are 180 wide and the panel is 20 + 180 + 20 =
// 220. A title 20 high, a titleGap of 4 and a main text 30 high make the height 30 + 16 + 20 + 4 =
// 70. The title's top is then at 62 and the main text's at 38, so the main text ends at 8, the
// lower margin.
void BQUITooltip::updateLayout(const Size& size, int titleAlignment, int mainAlignment, int bottomAlignment,
                               float titleGap, float bottomGap)
{
    const float p = _horizontalMargin;
    const float b = _leftBorderWidth;
    const float q = _verticalMargin;
    // The sizes are read before the first setDimensions, which would change them; the rest of the
    // method works with these copies.
    const Size title = measure(_titleLabel);
    const Size main = _mainLabel != nullptr ? _mainLabel->getContentSize() : Size();
    const Size bottom = measure(_bottomLabel);
    const Size content = measure(_contentNode);
    // Without a fixed width the widest text plus 5 decides. The content node has no say in the
    // width; only its height counts.
    const float width =
        size.width > 0.0f ? size.width - b : std::max({title.width, main.width, bottom.width}) + 5.0f;

    if (isShown(_titleLabel)) {
        // Each label becomes a box of the full text width and its own measured height, which gives
        // a short line room to be centred or set to the right.
        _titleLabel->setDimensions(width, title.height);
        _titleLabel->setAlignment(toTextAlignment(titleAlignment));
    }
    if (_mainLabel != nullptr) {
        _mainLabel->setDimensions(width, main.height);
        _mainLabel->setAlignment(toTextAlignment(mainAlignment));
    }
    if (isShown(_bottomLabel)) {
        _bottomLabel->setDimensions(width, bottom.height);
        _bottomLabel->setAlignment(toTextAlignment(bottomAlignment));
    }

    float height = main.height + 2.0f * q;
    if (isShown(_titleLabel)) height += title.height + titleGap;
    if (isShown(_bottomLabel)) height += bottom.height + bottomGap;
    if (isShown(_contentNode)) height += content.height;
    // The extra height of a minimum ends up below the texts, since they are placed from the top
    // edge. If the minimum is 100 and the texts need 70, the first text still starts one margin
    // below the top.
    if (height < _minimumHeight && _minimumHeight > 0.0f) height = _minimumHeight;
    const float panelWidth = b + width + 2.0f * p;
    _background->setContentSize(Size(panelWidth, height));

    // Without a left border the three cases give the same x, the margin p, and the alignment
    // inside the box does the rest. With a border of 20, a margin of 10, a text width of 180 and a
    // panel width of 220, they give 30 for left, 20 for centre and 10 for right.
    const auto xFor = [&](int alignment) {
        if (alignment == 1) return (panelWidth - width) / 2.0f;
        if (alignment == 2) return panelWidth - (p + b) - width;
        return p + b;
    };
    float y = height - q;
    if (isShown(_titleLabel)) {
        _titleLabel->setPosition(Vec2(xFor(titleAlignment), y));
        y = y - title.height - titleGap;
    }
    if (_mainLabel != nullptr) _mainLabel->setPosition(Vec2(xFor(mainAlignment), y));
    // y is still the top of the main text here, so the main text's height is taken off as well; it
    // is 0 when there is no main label.
    if (isShown(_bottomLabel)) _bottomLabel->setPosition(Vec2(xFor(bottomAlignment), y - main.height - bottomGap));
    if (isShown(_contentNode)) _contentNode->setPosition(Vec2(p, q));
}

// Replaces the texts without rebuilding the panel. The title and bottom labels are hidden first
// and come back only when their section is given; one that did not exist yet is created on first
// use. Without a "main_text" section the main label keeps its text but is aligned left. The
// content node, margins, border and minimum height stay those of build, and the arrow keeps its
// place until placeArrowTowards is called.
void BQUITooltip::setTexts(const Size& size, const ValueMap& texts, float titleGap, float bottomGap)
{
    if (_bottomLabel != nullptr) _bottomLabel->setVisible(false);
    if (_titleLabel != nullptr) _titleLabel->setVisible(false);
    const Size labelSize(size.width - _leftBorderWidth, size.height);
    int titleAlignment = 0;
    int mainAlignment = 0;
    int bottomAlignment = 0;
    if (BQUtils::hasValue(texts, "title_text")) {
        const ValueMap& section = sectionOf(texts, "title_text");
        titleAlignment = alignmentOf(section);
        if (_titleLabel != nullptr) {
            _titleLabel->setVisible(true);
            updateLabel(size, _titleLabel, section);
        } else {
            _titleLabel = createLabel(labelSize, section);
        }
    }
    if (BQUtils::hasValue(texts, "main_text")) {
        const ValueMap& section = sectionOf(texts, "main_text");
        mainAlignment = alignmentOf(section);
        // The main label may be null here; updateLabel then returns at once.
        updateLabel(size, _mainLabel, section);
    }
    if (BQUtils::hasValue(texts, "bottom_text")) {
        const ValueMap& section = sectionOf(texts, "bottom_text");
        if (_bottomLabel != nullptr) {
            bottomAlignment = alignmentOf(section);
            _bottomLabel->setVisible(true);
            updateLabel(size, _bottomLabel, section);
        } else {
            bottomAlignment = createBottomLabel(section, labelSize);
        }
    }
    updateLayout(size, titleAlignment, mainAlignment, bottomAlignment, titleGap, bottomGap);
}

void BQUITooltip::createArrow(const std::string& style, const Vec2& target)
{
    // A target of exactly (0, 0) stands for no arrow.
    if (target.x == 0.0f && target.y == 0.0f) return;
    const std::string frame = style + "_arrow.png";
    if (engine::SpriteFrameCache::getInstance()->getSpriteFrameByName(frame) == nullptr) {
        reportMissingFrame(frame, "no arrow");
        return;
    }
    _arrow = engine::Sprite::createWithSpriteFrameName(frame);
    if (_arrow == nullptr) return;
    // Without rotation the arrow belongs to a target below the panel: the middle of its top edge
    // is the point that is set on the panel's lower edge.
    _arrow->setAnchorPoint(Vec2(0.5f, 1.0f));
    _background->addChild(_arrow);
    placeArrowTowards(target, 0.0f);
}

// Compares the target with the panel's box, drawn in by the margins, and picks one of four corners
// or four edges. The target is in the same coordinates as the tooltip's position, while the arrow
// is placed in the background's. For a centred 80 x 40 panel at (100, 100) with margins of 10, the
// box runs from 70 to 130 and from 90 to 110. A target at (110, 200) lies above it, so the arrow
// goes to x = 40 + 110 - 100 = 50 on the top edge, turned by 180. A target inside the box leaves
// the arrow unchanged.
void BQUITooltip::placeArrowTowards(const Vec2& target, float distance)
{
    if (_arrow == nullptr) return;
    const Size panel = _background->getContentSize();
    const float w = panel.width;
    const float h = panel.height;
    const Vec2 p = getPosition();
    const engine::Rect box = _background->getBoundingBox();
    // Whole points; a point far off (or not a number) saturates rather than meeting undefined behaviour.
    const auto whole = [](float x) { return static_cast<float>(engine::truncateSaturated<int>(x)); };
    const float left = whole(p.x + box.getMinX() + _horizontalMargin);
    const float right = whole(p.x + box.getMaxX() - _horizontalMargin);
    const float top = whole(p.y + box.getMaxY() - _verticalMargin);
    const float bottom = whole(p.y + box.getMinY() + _verticalMargin);

    if (target.y > top) {
        if (target.x < left) {
            // Corner arrows use the fixed inset; distance moves only the arrows on the edges
            // inwards.
            _arrow->setPosition(Vec2(kCornerInset, h - kCornerInset));
            _arrow->setRotation(135.0f);
        } else if (target.x > right) {
            _arrow->setPosition(Vec2(w - kCornerInset, h - kCornerInset));
            _arrow->setRotation(225.0f);
        } else {
            _arrow->setPosition(Vec2(w / 2.0f + target.x - p.x, h - distance));
            _arrow->setRotation(180.0f);
        }
    } else if (target.y < bottom) {
        if (target.x < left) {
            _arrow->setPosition(Vec2(kCornerInset, kCornerInset));
            _arrow->setRotation(45.0f);
        } else if (target.x > right) {
            _arrow->setPosition(Vec2(w - kCornerInset, kCornerInset));
            _arrow->setRotation(315.0f);
        } else {
            _arrow->setPosition(Vec2(w / 2.0f + target.x - p.x, distance));
            _arrow->setRotation(0.0f);
        }
    } else if (target.x < left) {
        _arrow->setPosition(Vec2(distance, h / 2.0f + target.y - p.y));
        _arrow->setRotation(90.0f);
    } else if (target.x > right) {
        _arrow->setPosition(Vec2(w - distance, h / 2.0f + target.y - p.y));
        _arrow->setRotation(270.0f);
    }
}

engine::Size BQUITooltip::getBackgroundSize() const
{
    return _background->getContentSize();
}

void BQUITooltip::show(bool animated)
{
    // An animated hide may have left the panel transparent.
    stopAllActions();
    // With this node's actions stopped, a fade-out that was under way can no longer reach its Hide
    // step or its callback after the tooltip is back.
    setOpacity(255);
    setVisible(true);
    if (animated) playIntroAnimation();
}

// Each style sets its starting scale or opacity before it runs its actions, so the finished panel
// does not flash up first. An unknown style changes nothing, and the tooltip simply appears.
void BQUITooltip::playIntroAnimation()
{
    switch (_introStyle) {
    case kIntroPop:
        setScale(0.77f);
        setOpacity(74);
        // The fade ends at 0.166 s and the scale at 0.233 s, so the panel is opaque while it
        // swings slightly past full size and settles.
        runAction(engine::Spawn::create(engine::EaseBackOut::create(engine::ScaleTo::create(0.233f, 1.0f)),
                                        engine::FadeIn::create(0.166f), nullptr));
        break;
    case kIntroDelayedFade:
        setOpacity(0);
        runAction(engine::Sequence::create(engine::DelayTime::create(0.15f), engine::FadeIn::create(0.33f), nullptr));
        break;
    case kIntroStretch:
        // This style animates the background and the labels instead of this node. What an earlier
        // stretch left running has to be stopped on each of them, since show stops only this
        // node's own actions.
        _background->stopAllActions();
        _background->setOpacity(0);
        _background->setScaleY(0.85f);
        // The background overshoots to 1.082 in 0.2 s and settles after 0.466 s in all. The labels
        // wait 0.133 s and are opaque at 0.433 s, just before the panel comes to rest.
        _background->runAction(engine::Sequence::create(
            engine::Spawn::create(engine::ScaleTo::create(0.2f, 1.0f, 1.082f), engine::FadeIn::create(0.2f), nullptr),
            engine::ScaleTo::create(0.266f, 1.0f, 1.0f), nullptr));
        for (engine::Label* label : {_titleLabel, _mainLabel, _bottomLabel}) {
            if (label == nullptr) continue;
            label->stopAllActions();
            label->setOpacity(0);
            label->runAction(
                engine::Sequence::create(engine::DelayTime::create(0.133f), engine::FadeIn::create(0.3f), nullptr));
        }
        break;
    default:
        break;
    }
}

// onHidden runs only as the last step of an animated hide; the immediate one returns without
// calling it.
void BQUITooltip::hide(bool animated, const std::function<void()>& onHidden)
{
    if (!animated) {
        setVisible(false);
        return;
    }
    engine::Vector<engine::FiniteTimeAction*> steps;
    // Mirrors the stretch intro on the background: a short swell, then a squeeze with a fade,
    // 0.033 + 0.166 + 0.166 = 0.365 s before onHidden. The labels are gone sooner, after 0.233 s.
    // No Hide step follows, so this node's visible flag stays true.
    if (_introStyle == kIntroStretch) {
        steps.pushBack(engine::DelayTime::create(0.033f));
        steps.pushBack(engine::ScaleTo::create(0.166f, 1.0f, 1.082f));
        steps.pushBack(engine::Spawn::create(engine::ScaleTo::create(0.166f, 1.0f, 0.6f),
                                             engine::FadeOut::create(0.166f), nullptr));
        if (onHidden) steps.pushBack(engine::CallFunc::create(onHidden));
        // Stops an intro that is still running, which would otherwise set the same scale and
        // opacity as the new steps.
        _background->stopAllActions();
        _background->runAction(engine::Sequence::create(steps));
        for (engine::Label* label : {_titleLabel, _mainLabel, _bottomLabel}) {
            if (label != nullptr) label->runAction(engine::FadeOut::create(0.233f));
        }
        return;
    }
    steps.pushBack(engine::FadeOut::create(0.166f));
    // Placed before the callback, so that onHidden finds the tooltip already invisible.
    steps.pushBack(engine::Hide::create());
    if (onHidden) steps.pushBack(engine::CallFunc::create(onHidden));
    stopAllActions();
    runAction(engine::Sequence::create(steps));
}
