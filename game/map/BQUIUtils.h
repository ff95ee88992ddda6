// BQUIUtils: the interface helpers shared by the game's menus, panels and heads-up displays: labels, buttons,
// the standard press feedback, a preconfigured list view and eased moves.
#pragma once

#include "engine/foundation/Color.h"
#include "engine/foundation/Geometry.h"
#include "engine/foundation/Vec2.h"
#include "engine/ui/FontDefinition.h"
#include "engine/ui/Widget.h"

#include <functional>
#include <string>

namespace engine {
class ActionInterval;
class Label;
class Node;
namespace ui {
class Button;
class ListView;
}
}

class BQUIUtils {
public:
    // A TrueType label, left and top aligned, at the position with the anchor; null ("ERROR: " logged) when
    // the label cannot be made. An empty font file asks for the system font.
    static engine::Label* createLabel(const std::string& text, const std::string& fontFile, int fontSize,
                                      const engine::RGBByteColor& color, const engine::Vec2& position,
                                      const engine::Size& dimensions, const engine::Vec2& anchor);
    // The same with the alignments of the text inside its dimensions.
    static engine::Label* createAlignedLabel(const std::string& text, const std::string& fontFile, int fontSize,
                                             const engine::RGBByteColor& color, const engine::Vec2& position,
                                             const engine::Size& dimensions, const engine::Vec2& anchor,
                                             engine::TextHAlignment hAlignment, engine::TextVAlignment vAlignment);
    // A label of the same text, font and size in the second colour, hanging from (0, label height - topOffset)
    // and cut at heightFraction of its own height, so only the glyphs' upper part takes the colour; the caller
    // adds it to the label. Null without a label.
    static engine::Label* createSecondColorLabel(engine::Label* label, const engine::RGBByteColor& color,
                                                 int topOffset, float heightFraction);

    // A button of three sprite frames with an empty centred title and the touch callback; null ("ERROR: ")
    // when a frame is missing.
    static engine::ui::Button* createButton(const std::string& normal, const std::string& pressed,
                                            const std::string& disabled, const engine::Vec2& position,
                                            const engine::ui::Widget::TouchCallback& callback);
    // The same with the translated title centred on it in the font, size and colour.
    static engine::ui::Button* createButtonWithTitle(const std::string& normal, const std::string& pressed,
                                                     const std::string& disabled, const std::string& titleKey,
                                                     const std::string& fontPath, int fontSize,
                                                     const engine::RGBByteColor& titleColor,
                                                     const engine::Vec2& position,
                                                     const engine::ui::Widget::TouchCallback& callback);
    // The same with an outline of size 2 round the title; a title offset other than (0, 0) places the title
    // there (10 points higher for Japanese and Chinese in the title font "ObelixPro.ttf").
    static engine::ui::Button* createButtonWithOutlinedTitle(
        const std::string& normal, const std::string& pressed, const std::string& disabled,
        const std::string& titleKey, const std::string& fontPath, int fontSize,
        const engine::RGBByteColor& titleColor, const engine::Vec2& position,
        const engine::ui::Widget::TouchCallback& callback, const engine::Vec2& titleOffset,
        const engine::RGBAByteColor& outlineColor);
    // The map's common button with an already translated title; a title wider than 80 points stretches it.
    static engine::ui::Button* createCommonButton(const std::string& title, const engine::Vec2& position,
                                                  const engine::ui::Widget::TouchCallback& callback);
    // After a title change: nine-slice and title width + 70 over 80 points, else the image's own width.
    static void fitCommonButtonToTitle(engine::ui::Button* button);

    // The standard touch handler: shrink on began, follow the finger on moves, on ended the press bounce
    // with the sound together with the action (bounce first unless actionFirst); cancelled does nothing.
    static engine::ui::Widget::TouchCallback standardTouch(const std::function<void(engine::ui::Widget*)>& action,
                                                           const std::string& sound = "generic_button",
                                                           bool actionFirst = false);

    // Press feedback: a touch that begins shrinks the button to 0.95; a move keeps 0.95 while the widget's
    // last move point is inside it and goes back to 1 outside.
    static void onTouchBeganScale(engine::Node* button);
    static void onTouchMovedScale(engine::ui::Widget* button);
    // The press bounce to 1.05, 0.98 and 1 of the base scale, 1/30 s each; the sound (when named) starts with it.
    static void playPressAnimation(engine::Node* node, const std::string& sound, float baseScale);
    static void playPressAnimation(engine::Node* node, const std::string& sound);
    // To 0.95 of the base scale in 0.025 s, back to it in 0.05 s, and to 1 in 1/30 s after stopping all.
    static void pressScale(engine::Node* node, bool stopActions, float baseScale);
    static void releaseScale(engine::Node* node, bool stopActions, float baseScale);
    static void resetPressScale(engine::Node* node);
    // |x of the widget's touch-began point - x of its last move point|.
    static float getHorizontalDragDistance(engine::ui::Widget* widget);

    // A list view with bounce, centred gravity, no scroll bar and touches passed on; a background image
    // decides the size.
    static engine::ui::ListView* createListView(const engine::Vec2& position, const engine::Vec2& anchor,
                                                const engine::Size& size, const std::string& background,
                                                int direction, float itemsMargin);

    // A move to the position eased out, or in, at rate 2.
    static engine::ActionInterval* moveToEaseOut(const engine::Vec2& position, float seconds);
    static engine::ActionInterval* moveToEaseIn(const engine::Vec2& position, float seconds);

private:
    // The caller's name goes into the line that reports a failure.
    static engine::Label* makeLabel(const char* caller, const std::string& text, const std::string& fontFile,
                                    int fontSize, const engine::RGBByteColor& color, const engine::Vec2& position,
                                    const engine::Size& dimensions, const engine::Vec2& anchor,
                                    engine::TextHAlignment hAlignment, engine::TextVAlignment vAlignment);
};
