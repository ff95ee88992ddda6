// BQUITooltip: the game's speech-bubble panel: a panel sized to up to three texts (title, main, bottom) and an
// optional content node, with an arrow on its edge pointing at what it talks about.
#pragma once

#include "engine/foundation/Color.h"
#include "engine/foundation/Geometry.h"
#include "engine/foundation/Value.h"
#include "engine/foundation/Vec2.h"
#include "engine/scene/Node.h"

#include <functional>
#include <string>

namespace engine {
class Label;
class Sprite;
namespace ui {
class Scale9Sprite;
}
}

class BQLevelFonts;

class BQUITooltip : public engine::Node {
public:
    // Intro styles: a pop, a delayed fade, a stretch; any other value has no animation.
    enum IntroStyle : int { kIntroNone = 0, kIntroPop = 1, kIntroDelayedFade = 2, kIntroStretch = 3 };

    // A panel of one text (wrapped at size.width when above 0) in the font, size, colour and alignment; its
    // intro plays at once.
    static BQUITooltip* create(const engine::Vec2& position, const std::string& style, const engine::Size& size,
                               const engine::Vec2& anchor, const std::string& text, const std::string& fontName,
                               int fontSize, float horizontalMargin, float verticalMargin,
                               const engine::RGBByteColor& color, int alignment, const engine::Vec2& arrowTarget,
                               int introStyle);
    // A panel of a title above a main text, titleGap apart; its intro plays at once.
    static BQUITooltip* create(const engine::Vec2& position, const std::string& style, const engine::Size& size,
                               const engine::Vec2& anchor, const std::string& mainText, const std::string& mainFont,
                               int mainFontSize, float horizontalMargin, float verticalMargin, float titleGap,
                               const engine::RGBByteColor& mainColor, int mainAlignment, const std::string& titleText,
                               const std::string& titleFont, int titleFontSize, const engine::RGBByteColor& titleColor,
                               int titleAlignment, const engine::Vec2& arrowTarget, int introStyle);
    // From a tooltip settings map ("title_text" and "main_text" required, "bottom_text", "border_width_left" and
    // "min_height" optional). The background is the style's frame (style + ".png"), the arrow (when the target
    // is not (0, 0)) its "_arrow.png" frame. Without animate the tooltip stays invisible until shown. Null only
    // when the node cannot be made.
    static BQUITooltip* create(const engine::Vec2& position, const std::string& style, const engine::Size& size,
                               const engine::Vec2& anchor, const engine::ValueMap& settings,
                               const engine::Vec2& arrowTarget, int introStyle, engine::Node* content,
                               float horizontalMargin, float verticalMargin, float titleGap, float bottomGap,
                               bool animate);

    // The fonts of a settings map's texts ("title_text", "main_text", "bottom_text"), with their letters.
    static void prepareFonts(const engine::ValueMap& settings, BQLevelFonts& fonts);
    // The font of a one-text panel (the text a key, as create takes it), with its letters.
    static void prepareFonts(const std::string& text, const std::string& fontName, int fontSize, BQLevelFonts& fonts);

    virtual bool init(const engine::Vec2& position, const std::string& style, const engine::Size& size,
                      const engine::Vec2& anchor, const std::string& text, const std::string& fontName, int fontSize,
                      float horizontalMargin, float verticalMargin, const engine::RGBByteColor& color, int alignment,
                      const engine::Vec2& arrowTarget, int introStyle);
    virtual bool init(const engine::Vec2& position, const std::string& style, const engine::Size& size,
                      const engine::Vec2& anchor, const std::string& mainText, const std::string& mainFont,
                      int mainFontSize, float horizontalMargin, float verticalMargin, float titleGap,
                      const engine::RGBByteColor& mainColor, int mainAlignment, const std::string& titleText,
                      const std::string& titleFont, int titleFontSize, const engine::RGBByteColor& titleColor,
                      int titleAlignment, const engine::Vec2& arrowTarget, int introStyle);
    virtual bool init(const engine::Vec2& position, const std::string& style, const engine::Size& size,
                      const engine::Vec2& anchor, const engine::ValueMap& settings, const engine::Vec2& arrowTarget,
                      int introStyle, engine::Node* content, float horizontalMargin, float verticalMargin,
                      float titleGap, float bottomGap, bool animate);

    // Visible; with animation the intro of its style plays.
    void show(bool animated);
    // Not animated: invisible at once, the callback not run. Animated: fades (the stretch style squashes its
    // panel and stays visible but transparent), then the callback when there is one.
    void hide(bool animated, const std::function<void()>& onHidden = nullptr);
    // Replaces the sections the map gives; a title or bottom the map leaves out is hidden, the main text kept.
    void setTexts(const engine::Size& size, const engine::ValueMap& texts, float titleGap, float bottomGap);
    // Moves and turns the arrow (drawn pointing down) towards the target, a point in the tooltip parent's
    // coordinates, at the distance from the panel's edge; nothing without an arrow.
    void placeArrowTowards(const engine::Vec2& target, float distance);

    engine::Size getBackgroundSize() const;
    engine::ui::Scale9Sprite* getBackground() const { return _background; }
    engine::Label* getTitleLabel() const { return _titleLabel; }
    engine::Label* getMainLabel() const { return _mainLabel; }
    engine::Label* getBottomLabel() const { return _bottomLabel; }
    engine::Node* getContentNode() const { return _contentNode; }
    engine::Sprite* getArrow() const { return _arrow; }
    int getIntroStyle() const { return _introStyle; }

private:
    BQUITooltip() = default;
    // The two-phase creation shared by the three kinds of init.
    template <typename... Args>
    static BQUITooltip* createWith(Args&&... args);

    // The node, panel, labels, content and arrow of every init; a missing style frame gives a plain panel
    // without an arrow.
    bool build(const engine::Vec2& position, const std::string& style, const engine::Size& size,
               const engine::Vec2& anchor, const engine::ValueMap& settings, const engine::Vec2& arrowTarget,
               engine::Node* content, float horizontalMargin, float verticalMargin, float titleGap, float bottomGap);

    // A label of the section's text, font and colour, hanging from its top-left corner in the background.
    engine::Label* createLabel(const engine::Size& size, const engine::ValueMap& section);
    // Builds the bottom label from its section, visible; answers its alignment.
    int createBottomLabel(const engine::ValueMap& section, const engine::Size& size);
    void updateLabel(const engine::Size& size, engine::Label* label, const engine::ValueMap& section);
    void updateLayout(const engine::Size& size, int titleAlignment, int mainAlignment, int bottomAlignment,
                      float titleGap, float bottomGap);
    void createArrow(const std::string& style, const engine::Vec2& target);
    void playIntroAnimation();

    engine::ui::Scale9Sprite* _background = nullptr;
    float _horizontalMargin = 0.0f;
    float _leftBorderWidth = 0.0f;
    float _verticalMargin = 0.0f;
    float _minimumHeight = 0.0f;
    engine::Label* _titleLabel = nullptr;
    engine::Label* _mainLabel = nullptr;
    engine::Label* _bottomLabel = nullptr;
    engine::Node* _contentNode = nullptr;
    engine::Sprite* _arrow = nullptr;
    int _introStyle = kIntroNone;
};
