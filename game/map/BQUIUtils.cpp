#include "game/map/BQUIUtils.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/Log.h"
#include "engine/scene/Layer.h"
#include "engine/ui/Label.h"

namespace {

const char* const kPanelFont = "fonts/Comic_Book.ttf";
constexpr float kPanelFontSize = 24.0f;

} // namespace

engine::Label* BQUIUtils::createLabel(const std::string& text, const std::string& fontFile, float fontSize,
                                      const engine::RGBByteColor& color, const engine::Vec2& position,
                                      const engine::Size& dimensions, const engine::Vec2& anchor)
{
    return makeLabel("createLabel", text, fontFile, fontSize, color, position, dimensions, anchor,
                     engine::TextHAlignment::LEFT, engine::TextVAlignment::TOP);
}

engine::Label* BQUIUtils::createAlignedLabel(const std::string& text, const std::string& fontFile, float fontSize,
                                             const engine::RGBByteColor& color, const engine::Vec2& position,
                                             const engine::Size& dimensions, const engine::Vec2& anchor,
                                             engine::TextHAlignment hAlignment, engine::TextVAlignment vAlignment)
{
    return makeLabel("createAlignedLabel", text, fontFile, fontSize, color, position, dimensions, anchor, hAlignment,
                     vAlignment);
}

engine::Label* BQUIUtils::makeLabel(const char* caller, const std::string& text, const std::string& fontFile,
                                    float fontSize, const engine::RGBByteColor& color, const engine::Vec2& position,
                                    const engine::Size& dimensions, const engine::Vec2& anchor,
                                    engine::TextHAlignment hAlignment, engine::TextVAlignment vAlignment)
{
    engine::Label* label = engine::Label::createWithTTF(text, fontFile, fontSize, dimensions, hAlignment, vAlignment);
    if (label == nullptr) {
        engine::log("ERROR: BQUIUtils::%s: no font %s, drawn in the system font", caller, fontFile.c_str());
        label = engine::Label::create();
        if (label == nullptr) return nullptr;
        label->setSystemFontSize(fontSize);
        label->setAlignment(hAlignment, vAlignment);
        label->setString(text);
    }
    label->setTextColor(engine::RGBAByteColor(color, 255));
    label->setPosition(position);
    label->setAnchorPoint(anchor);
    return label;
}

void BQUIUtils::addCentredPanel(engine::Node* node, const engine::Size& size, const std::string& text)
{
    const engine::Size& window = engine::Director::getInstance()->getWinSize();
    node->setPosition(engine::Vec2(window.width * 0.5f, window.height * 0.5f));
    engine::LayerColor* panel = engine::LayerColor::create(engine::RGBAByteColor(30, 24, 20, 220), size.width, size.height);
    if (panel != nullptr) {
        panel->setPosition(engine::Vec2(-size.width * 0.5f, -size.height * 0.5f));
        node->addChild(panel, 0);
    }
    engine::Label* label = createLabel(text, kPanelFont, kPanelFontSize, engine::RGBByteColor(243, 236, 207),
                                       engine::Vec2(0.0f, 0.0f), engine::Size::ZERO, engine::Vec2(0.5f, 0.5f));
    if (label != nullptr) {
        label->setName("text");
        node->addChild(label, 1);
    }
}
