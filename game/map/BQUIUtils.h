// BQUIUtils: the interface helpers shared by the game's menus, panels and heads-up displays.
#pragma once

#include "engine/foundation/Color.h"
#include "engine/foundation/Geometry.h"
#include "engine/foundation/Vec2.h"
#include "engine/ui/FontDefinition.h"

#include <string>

namespace engine {
class Label;
class Node;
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
