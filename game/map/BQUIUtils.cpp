#include "game/map/BQUIUtils.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/Log.h"
#include "engine/foundation/Touch.h"
#include "engine/scene/ActionEase.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/Layer.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "game/app/BQGameSoundEngine.h"
#include "game/app/BQLocalization.h"

namespace {

const char* const kPanelFont = "fonts/Comic_Book.ttf";
constexpr float kPanelFontSize = 24.0f;
constexpr float kPressedScale = 0.95f;
constexpr float kPressTime = 0.025f;
constexpr float kReleaseTime = 0.05f;
constexpr float kBounceStep = 1.0f / 30.0f;
constexpr float kEaseRate = 2.0f;
// The engine button's own press zoom, when a button asks for it.
constexpr float kButtonZoom = 0.1f;

std::string fileNameOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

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
    // No font file at all asks for the system font.
    engine::Label* label = fontFile.empty()
                               ? nullptr
                               : engine::Label::createWithTTF(text, fontFile, fontSize, dimensions, hAlignment, vAlignment);
    if (label == nullptr) {
        if (!fontFile.empty()) {
            engine::log("ERROR: BQUIUtils::%s: no font %s, drawn in the system font", caller, fontFile.c_str());
        }
        label = engine::Label::create();
        if (label == nullptr) return nullptr;
        label->setSystemFontSize(fontSize);
        label->setDimensions(dimensions.width, dimensions.height);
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

engine::Label* BQUIUtils::createTopColorOverlay(engine::Label* label, const engine::RGBByteColor& color, float offset,
                                                float heightFraction)
{
    if (label == nullptr) return nullptr;
    const engine::Size size = label->getContentSize();
    const engine::TTFConfig config = label->getTTFConfig();
    const bool ttf = !config.fontFilePath.empty();
    // The glyphs below the box are cut: the label's own colour shows there.
    return makeLabel("createTopColorOverlay", label->getString(), ttf ? config.fontFilePath : std::string(),
                     ttf ? config.fontSize : label->getSystemFontSize(), color,
                     engine::Vec2(0.0f, size.height - offset), engine::Size(size.width, size.height * heightFraction),
                     engine::Vec2(0.0f, 1.0f), engine::TextHAlignment::LEFT, engine::TextVAlignment::TOP);
}

engine::ui::Button* BQUIUtils::createButton(const std::string& normal, const std::string& pressed,
                                            const std::string& disabled, const engine::Vec2& position,
                                            const engine::ui::Widget::TouchCallback& callback, bool pressedZoom)
{
    engine::ui::Button* button =
        engine::ui::Button::create(normal, pressed, disabled, engine::ui::Button::TextureResType::PLIST);
    if (button == nullptr) return nullptr;
    button->setZoomScale(pressedZoom ? kButtonZoom : 0.0f);
    button->setPosition(position);
    button->addTouchEventListener(callback);
    return button;
}

engine::ui::Button* BQUIUtils::createButtonWithTitle(const std::string& normal, const std::string& pressed,
                                                     const std::string& disabled, const std::string& titleKey,
                                                     const std::string& fontPath, float fontSize,
                                                     const engine::RGBByteColor& titleColor,
                                                     const engine::Vec2& position,
                                                     const engine::ui::Widget::TouchCallback& callback)
{
    engine::ui::Button* button = createButton(normal, pressed, disabled, position, callback, true);
    if (button == nullptr) return nullptr;
    button->setTitleFontName(fontPath);
    button->setTitleFontSize(fontSize);
    button->setTitleColor(titleColor);
    button->setTitleAlignment(engine::TextHAlignment::CENTER, engine::TextVAlignment::CENTER);
    button->setTitleText(BQLocalization::translate(titleKey));
    return button;
}

engine::ui::Button* BQUIUtils::createButtonWithOutlinedTitle(
    const std::string& normal, const std::string& pressed, const std::string& disabled, const std::string& titleKey,
    const std::string& fontPath, float fontSize, const engine::RGBByteColor& titleColor, const engine::Vec2& position,
    const engine::ui::Widget::TouchCallback& callback, const engine::Vec2& titlePosition,
    const engine::RGBAByteColor& outlineColor)
{
    engine::ui::Button* button = createButtonWithTitle(normal, pressed, disabled, titleKey, fontPath, fontSize,
                                                       titleColor, position, callback);
    if (button == nullptr) return nullptr;
    engine::Label* title = button->getTitleRenderer();
    if (title == nullptr) return button;
    if (!titlePosition.equals(engine::Vec2(0.0f, 0.0f))) {
        title->setPosition(BQLocalization::adjustPositionForFont(titlePosition, fileNameOf(fontPath)));
    }
    title->enableOutline(outlineColor, 2);
    return button;
}

void BQUIUtils::onTouchBeganScale(engine::Node* button)
{
    if (button == nullptr) return;
    button->stopAllActions();
    button->runAction(engine::ScaleTo::create(kPressTime, kPressedScale));
}

void BQUIUtils::onTouchMovedScale(engine::ui::Widget* button, engine::Touch* touch)
{
    if (button == nullptr) return;
    const bool inside = touch != nullptr &&
                        engine::Rect(engine::Vec2(0.0f, 0.0f), button->getContentSize())
                            .containsPoint(button->convertTouchToNodeSpace(touch));
    button->stopAllActions();
    button->runAction(engine::ScaleTo::create(kReleaseTime, inside ? kPressedScale : 1.0f));
}

void BQUIUtils::onTouchMovedScale(engine::ui::Widget* button)
{
    if (button == nullptr) return;
    // A widget is highlighted while the touch that pressed it stays inside.
    button->stopAllActions();
    button->runAction(engine::ScaleTo::create(kReleaseTime, button->isHighlighted() ? kPressedScale : 1.0f));
}

void BQUIUtils::playPressAnimation(engine::Node* node, const std::string& sound, float baseScale)
{
    if (node == nullptr) return;
    engine::Vector<engine::FiniteTimeAction*> steps;
    steps.pushBack(engine::ScaleTo::create(kBounceStep, 1.05f * baseScale));
    steps.pushBack(engine::ScaleTo::create(kBounceStep, 0.98f * baseScale));
    steps.pushBack(engine::ScaleTo::create(kBounceStep, baseScale));
    if (!sound.empty()) {
        steps.pushBack(engine::CallFunc::create([sound] { BQGameSoundEngine::getInstance()->playSound(sound); }));
    }
    node->runAction(engine::Sequence::create(steps));
}

void BQUIUtils::pressScale(engine::Node* node, bool stopActions, float baseScale)
{
    if (node == nullptr) return;
    if (stopActions) node->stopAllActions();
    node->runAction(engine::ScaleTo::create(kPressTime, kPressedScale * baseScale));
}

void BQUIUtils::releaseScale(engine::Node* node, bool stopActions, float baseScale)
{
    if (node == nullptr) return;
    if (stopActions) node->stopAllActions();
    node->runAction(engine::ScaleTo::create(kReleaseTime, baseScale));
}

engine::ActionInterval* BQUIUtils::moveToEaseOut(const engine::Vec2& position, float seconds)
{
    return engine::EaseOut::create(engine::MoveTo::create(seconds, position), kEaseRate);
}

engine::ActionInterval* BQUIUtils::moveToEaseIn(const engine::Vec2& position, float seconds)
{
    return engine::EaseIn::create(engine::MoveTo::create(seconds, position), kEaseRate);
}
