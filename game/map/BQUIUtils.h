// BQUIUtils: the interface helpers shared by the game's menus, panels and heads-up displays.
#pragma once

#include "engine/foundation/Color.h"
#include "engine/foundation/Geometry.h"
#include "engine/foundation/Vec2.h"
#include "engine/ui/FontDefinition.h"
#include "engine/ui/Widget.h"

#include <string>

namespace engine {
class ActionInterval;
class Label;
class Node;
class Touch;
namespace ui {
class Button;
}
}

class BQUIUtils {
public:
    // A TrueType label, left and top aligned, at the position with the anchor; when the font file is missing
    // (logged), a system-font label of the same text and size.
    static engine::Label* createLabel(const std::string& text, const std::string& fontFile, float fontSize,
                                      const engine::RGBByteColor& color, const engine::Vec2& position,
                                      const engine::Size& dimensions, const engine::Vec2& anchor);
    // The same with the alignments of the text inside its dimensions.
    static engine::Label* createAlignedLabel(const std::string& text, const std::string& fontFile, float fontSize,
                                             const engine::RGBByteColor& color, const engine::Vec2& position,
                                             const engine::Size& dimensions, const engine::Vec2& anchor,
                                             engine::TextHAlignment hAlignment, engine::TextVAlignment vAlignment);
    // A label of the same text, font and size in the colour, hanging from (0, label height - offset) inside
    // the label and cut at heightFraction of its height, so only the glyphs' upper part takes the colour; the
    // caller adds it to the label. Null without a label.
    static engine::Label* createTopColorOverlay(engine::Label* label, const engine::RGBByteColor& color, float offset,
                                                float heightFraction);

    // A button of three sprite frames with the touch callback; the press zoom of the button only when asked.
    static engine::ui::Button* createButton(const std::string& normal, const std::string& pressed,
                                            const std::string& disabled, const engine::Vec2& position,
                                            const engine::ui::Widget::TouchCallback& callback, bool pressedZoom);
    // The same with the translated title centred on it in the font, size and colour.
    static engine::ui::Button* createButtonWithTitle(const std::string& normal, const std::string& pressed,
                                                     const std::string& disabled, const std::string& titleKey,
                                                     const std::string& fontPath, float fontSize,
                                                     const engine::RGBByteColor& titleColor,
                                                     const engine::Vec2& position,
                                                     const engine::ui::Widget::TouchCallback& callback);
    // The same with an outline of size 2 round the title; a title position other than (0, 0) places the
    // title there (10 points higher for Japanese and Chinese in the title font "ObelixPro.ttf").
    static engine::ui::Button* createButtonWithOutlinedTitle(
        const std::string& normal, const std::string& pressed, const std::string& disabled,
        const std::string& titleKey, const std::string& fontPath, float fontSize,
        const engine::RGBByteColor& titleColor, const engine::Vec2& position,
        const engine::ui::Widget::TouchCallback& callback, const engine::Vec2& titlePosition,
        const engine::RGBAByteColor& outlineColor);

    // Button feedback: a touch that begins shrinks the button to 0.95; a moving one keeps 0.95 inside it and
    // goes back to 1 outside (the touch tested against the button, or the button's own highlight).
    static void onTouchBeganScale(engine::Node* button);
    static void onTouchMovedScale(engine::ui::Widget* button, engine::Touch* touch);
    static void onTouchMovedScale(engine::ui::Widget* button);
    // The press bounce to 1.05, 0.98 and 1 of the base scale, 1/30 s each, then the sound (when named).
    static void playPressAnimation(engine::Node* node, const std::string& sound, float baseScale = 1.0f);
    // To 0.95 of the base scale in 0.025 s, and back to it in 0.05 s.
    static void pressScale(engine::Node* node, bool stopActions, float baseScale);
    static void releaseScale(engine::Node* node, bool stopActions, float baseScale);

    // A move to the position eased out, or in, at rate 2.
    static engine::ActionInterval* moveToEaseOut(const engine::Vec2& position, float seconds);
    static engine::ActionInterval* moveToEaseIn(const engine::Vec2& position, float seconds);

    // The plain panel of a menu or popup without art of its own: the node goes to the middle of the window and
    // gets a dark rectangle of the size centred on it, with the text (a child named "text") on top.
    static void addCentredPanel(engine::Node* node, const engine::Size& size, const std::string& text);

private:
    // The caller's name goes into the line that reports a missing font.
    static engine::Label* makeLabel(const char* caller, const std::string& text, const std::string& fontFile,
                                    float fontSize, const engine::RGBByteColor& color, const engine::Vec2& position,
                                    const engine::Size& dimensions, const engine::Vec2& anchor,
                                    engine::TextHAlignment hAlignment, engine::TextVAlignment vAlignment);
};
