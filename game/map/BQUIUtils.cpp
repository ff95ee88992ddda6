/*
 * Makes labels, buttons and lists ready for use and runs the scale actions that show a press.
 * Labels are made in makeLabel, and the titled buttons build on one another down to createButton,
 * so a null from the lowest step is passed up to the caller. standardTouch makes the callback that
 * ties the feedback together: it sends a touch's start and moves to the shrinking helpers and its
 * end to the bounce and the caller's action. Nothing is remembered here between calls; scale,
 * title and size live in the nodes.
 */
#include "game/map/BQUIUtils.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/Log.h"
#include "engine/scene/ActionEase.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/Camera.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "engine/ui/ListView.h"
#include "game/app/BQGameSoundEngine.h"
#include "game/app/BQLocalization.h"

namespace {

constexpr float kPressedScale = 0.95f;
constexpr float kPressTime = 0.025f;
constexpr float kReleaseTime = 0.05f;
// The bounce has three of these steps, so it lasts 0.1 s.
constexpr float kBounceStep = 1.0f / 30.0f;
constexpr float kEaseRate = 2.0f;
// A common button's title wider than this stretches the button to the title plus the margin.
constexpr float kCommonTitleFit = 80.0f;
// A title 100 points wide gives a button 170 wide; one of exactly 80 keeps the image's width.
constexpr float kCommonTitleMargin = 70.0f;

// The engine makes a button of missing frames as well, drawing nothing: such a button is refused.
bool framesExist(const char* caller, const std::string& normal)
{
    // The lookup goes to the sprite frame cache, so the sheet holding the frame has to be loaded
    // before the button is made.
    if (engine::SpriteFrameCache::getInstance()->getSpriteFrameByName(normal) != nullptr) return true;
    engine::log("ERROR: BQUIUtils::%s: no button of %s", caller, normal.c_str());
    return false;
}

// "fonts/ObelixPro.ttf" gives "ObelixPro.ttf"; a path without a slash comes back whole.
std::string fileNameOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

engine::Label* BQUIUtils::createLabel(const std::string& text, const std::string& fontFile, int fontSize,
                                      const engine::RGBByteColor& color, const engine::Vec2& position,
                                      const engine::Size& dimensions, const engine::Vec2& anchor)
{
    return makeLabel("createLabel", text, fontFile, fontSize, color, position, dimensions, anchor,
                     engine::TextHAlignment::LEFT, engine::TextVAlignment::TOP);
}

engine::Label* BQUIUtils::createAlignedLabel(const std::string& text, const std::string& fontFile, int fontSize,
                                             const engine::RGBByteColor& color, const engine::Vec2& position,
                                             const engine::Size& dimensions, const engine::Vec2& anchor,
                                             engine::TextHAlignment hAlignment, engine::TextVAlignment vAlignment)
{
    return makeLabel("createAlignedLabel", text, fontFile, fontSize, color, position, dimensions, anchor, hAlignment,
                     vAlignment);
}

// Tries the TrueType font first and falls back to a system font label, so a missing font file
// changes the look but does not lose the text. Null is returned only when the fallback label
// cannot be made either. Colour, position and anchor are set at the end, for both kinds alike.
engine::Label* BQUIUtils::makeLabel(const char* caller, const std::string& text, const std::string& fontFile,
                                    int fontSize, const engine::RGBByteColor& color, const engine::Vec2& position,
                                    const engine::Size& dimensions, const engine::Vec2& anchor,
                                    engine::TextHAlignment hAlignment, engine::TextVAlignment vAlignment)
{
    const float size = static_cast<float>(fontSize);
    // No font file at all asks for the system font.
    engine::Label* label = fontFile.empty()
                               ? nullptr
                               : engine::Label::createWithTTF(text, fontFile, size, dimensions, hAlignment, vAlignment);
    if (label == nullptr) {
        // An empty font file is a request for the system font, not a failure, so it is not logged.
        if (!fontFile.empty()) {
            engine::log("ERROR: BQUIUtils::%s: no font %s, drawn in the system font", caller, fontFile.c_str());
        }
        label = engine::Label::create();
        if (label == nullptr) {
            engine::log("ERROR: BQUIUtils::%s: no label for \"%s\"", caller, text.c_str());
            return nullptr;
        }
        // createWithTTF took the size, box and alignments as arguments; the plain label needs each
        // of them set here.
        label->setSystemFontSize(size);
        label->setDimensions(dimensions.width, dimensions.height);
        label->setAlignment(hAlignment, vAlignment);
        label->setString(text);
    }
    label->setTextColor(engine::RGBAByteColor(color, 255));
    label->setPosition(position);
    label->setAnchorPoint(anchor);
    return label;
}

// Copies the label's text and font into a new label and then limits the copy's height. With a
// source 40 high and a topOffset of 3, the copy's top left corner hangs at (0, 37) in the source's
// space; if the copy is also 40 high, a heightFraction of 0.5 leaves it a box of 20. The copy does
// not follow the source: after a change of text or font it has to be made again.
engine::Label* BQUIUtils::createSecondColorLabel(engine::Label* label, const engine::RGBByteColor& color,
                                                 int topOffset, float heightFraction)
{
    if (label == nullptr) return nullptr;
    const engine::Size size = label->getContentSize();
    const engine::TTFConfig config = label->getTTFConfig();
    // An empty font path in the configuration marks a label in the system font. The copy is then
    // asked for with an empty path too, which leads makeLabel to the same kind of font without
    // logging an error.
    const bool ttf = !config.fontFilePath.empty();
    // makeLabel takes whole sizes, so a fraction is cut off: 24.5 becomes 24.
    const int fontSize = static_cast<int>(ttf ? config.fontSize : label->getSystemFontSize());
    // The anchor (0, 1) makes the position the copy's top left corner, so topOffset measures down
    // from the source's top edge. The zero size gives the copy no box yet, and its natural height
    // can be read below before the cut.
    engine::Label* second = makeLabel("createSecondColorLabel", label->getString(),
                                      ttf ? config.fontFilePath : std::string(), fontSize, color,
                                      engine::Vec2(0.0f, size.height - static_cast<float>(topOffset)),
                                      engine::Size::ZERO, engine::Vec2(0.0f, 1.0f), engine::TextHAlignment::LEFT,
                                      engine::TextVAlignment::TOP);
    if (second == nullptr) return nullptr;
    // A box of non-zero height cuts the glyphs below it: the source label's colour shows there.
    second->setDimensions(second->getDimensions().width, second->getContentSize().height * heightFraction);
    return second;
}

engine::ui::Button* BQUIUtils::createButton(const std::string& normal, const std::string& pressed,
                                            const std::string& disabled, const engine::Vec2& position,
                                            const engine::ui::Widget::TouchCallback& callback)
{
    // Checked before the engine is asked, because a null test on the created button would not
    // notice a missing frame.
    if (!framesExist("createButton", normal)) return nullptr;
    engine::ui::Button* button =
        engine::ui::Button::create(normal, pressed, disabled, engine::ui::Button::TextureResType::PLIST);
    if (button == nullptr) {
        engine::log("ERROR: BQUIUtils::createButton: no button of %s", normal.c_str());
        return nullptr;
    }
    // The standard touch handler gives the press feedback; the engine's own zoom would fight it.
    button->setZoomScale(0.0f);
    button->setPosition(position);
    button->setTitleAlignment(engine::TextHAlignment::CENTER, engine::TextVAlignment::CENTER);
    button->addTouchEventListener(callback);
    return button;
}

engine::ui::Button* BQUIUtils::createButtonWithTitle(const std::string& normal, const std::string& pressed,
                                                     const std::string& disabled, const std::string& titleKey,
                                                     const std::string& fontPath, int fontSize,
                                                     const engine::RGBByteColor& titleColor,
                                                     const engine::Vec2& position,
                                                     const engine::ui::Widget::TouchCallback& callback)
{
    engine::ui::Button* button = createButton(normal, pressed, disabled, position, callback);
    if (button == nullptr) return nullptr;
    // The button receives the translated text and not the key, so after a language change the
    // owner has to set the title again.
    button->setTitleText(BQLocalization::translate(titleKey));
    button->setTitleColor(titleColor);
    button->setTitleFontSize(static_cast<float>(fontSize));
    button->setTitleFontName(fontPath);
    button->setTitleAlignment(engine::TextHAlignment::CENTER, engine::TextVAlignment::CENTER);
    return button;
}

engine::ui::Button* BQUIUtils::createButtonWithOutlinedTitle(
    const std::string& normal, const std::string& pressed, const std::string& disabled, const std::string& titleKey,
    const std::string& fontPath, int fontSize, const engine::RGBByteColor& titleColor, const engine::Vec2& position,
    const engine::ui::Widget::TouchCallback& callback, const engine::Vec2& titleOffset,
    const engine::RGBAByteColor& outlineColor)
{
    engine::ui::Button* button = createButtonWithTitle(normal, pressed, disabled, titleKey, fontPath, fontSize,
                                                       titleColor, position, callback);
    if (button == nullptr) return nullptr;
    engine::Label* title = button->getTitleRenderer();
    // Without a title renderer there is nothing to move or outline, but the button still works and
    // is returned.
    if (title == nullptr) return button;
    // An offset of (0, 0) means that the title stays where the button centred it; it is not taken
    // as a position.
    if (!titleOffset.equals(engine::Vec2(0.0f, 0.0f))) {
        // The font adjustment gets the bare file name, so the folders in fontPath are stripped
        // first.
        title->setPosition(BQLocalization::adjustPositionForFont(titleOffset, fileNameOf(fontPath)));
    }
    title->enableOutline(outlineColor, 2);
    return button;
}

engine::ui::Button* BQUIUtils::createCommonButton(const std::string& title, const engine::Vec2& position,
                                                  const engine::ui::Widget::TouchCallback& callback)
{
    const char* const frame = "map_ui_common_button.png";
    if (!framesExist("createCommonButton", frame)) return nullptr;
    engine::ui::Button* button =
        engine::ui::Button::create(frame, frame, frame, engine::ui::Button::TextureResType::PLIST);
    if (button == nullptr) {
        engine::log("ERROR: BQUIUtils::createCommonButton: no button of %s", frame);
        return nullptr;
    }
    // As in createButton, the engine's zoom is off so that it does not compete with the scaling
    // done by the touch callback.
    button->setZoomScale(0.0f);
    button->setTitleText(title);
    button->setTitleColor(engine::RGBByteColor(49, 28, 69));
    button->setTitleFontSize(27.0f);
    button->setTitleFontName(BQLocalization::getFontPath("ObelixPro.ttf"));
    button->setPosition(position);
    button->setTitleAlignment(engine::TextHAlignment::CENTER, engine::TextVAlignment::CENTER);
    if (engine::Label* label = button->getTitleRenderer()) label->enableOutline(engine::RGBAByteColor(205, 164, 255, 255), 3);
    button->addTouchEventListener(callback);
    // The width is measured only after text, size, font and outline are set, since it depends on
    // them. Nine-slice then stretches the middle of the frame and keeps its corners in shape: a
    // title of 120 gives a width of 190, with the height unchanged.
    if (engine::Label* label = button->getTitleRenderer(); label != nullptr && label->getContentSize().width > kCommonTitleFit) {
        button->setScale9Enabled(true);
        button->setContentSize(
            engine::Size(label->getContentSize().width + kCommonTitleMargin, button->getContentSize().height));
    }
    return button;
}

// Applies createCommonButton's width rule again to a button that already exists, so it has to be
// called after the new title is set. It works in both directions: a long title stretches the
// button, and a short one after a long one takes the stretch away again.
void BQUIUtils::fitCommonButtonToTitle(engine::ui::Button* button)
{
    if (button == nullptr) return;
    engine::Label* label = button->getTitleRenderer();
    // A missing title counts as width 0 and so takes the branch without nine-slice.
    const float width = label != nullptr ? label->getContentSize().width : 0.0f;
    if (width > kCommonTitleFit) {
        button->setScale9Enabled(true);
        button->setContentSize(engine::Size(width + kCommonTitleMargin, button->getContentSize().height));
    } else {
        button->setScale9Enabled(false);
    }
}

// The returned callback holds its own copies of the action and the sound, so the caller's
// arguments may go out of scope. The widget is not captured but arrives as the sender, so one
// callback can serve several widgets. An empty action is allowed: the touch then gives only the
// feedback and the sound.
engine::ui::Widget::TouchCallback BQUIUtils::standardTouch(const std::function<void(engine::ui::Widget*)>& action,
                                                           const std::string& sound, bool actionFirst)
{
    return [action, sound, actionFirst](engine::Ref* sender, engine::ui::Widget::TouchEventType type) {
        // A sender that is not a widget is ignored, since the move handler needs the widget's
        // touch points and hit test.
        auto* widget = dynamic_cast<engine::ui::Widget*>(sender);
        if (widget == nullptr) return;
        switch (type) {
        case engine::ui::Widget::TouchEventType::BEGAN:
            onTouchBeganScale(widget);
            break;
        case engine::ui::Widget::TouchEventType::MOVED:
            onTouchMovedScale(widget);
            break;
        case engine::ui::Widget::TouchEventType::ENDED:
            // The widget may leave the tree in its action: hold it for the bounce.
            widget->retain();
            // Both calls happen within the same touch event: the bounce is only started here, and
            // the action does not wait for it to end. actionFirst matters when the action itself
            // changes the node's running actions or plays a sound, as it decides which of the two
            // has the last word.
            if (actionFirst && action) action(widget);
            playPressAnimation(widget, sound);
            if (!actionFirst && action) action(widget);
            widget->release();
            break;
        case engine::ui::Widget::TouchEventType::CANCELED:
            break;
        }
    };
}

void BQUIUtils::onTouchBeganScale(engine::Node* button)
{
    if (button == nullptr) return;
    button->stopAllActions();
    button->runAction(engine::ScaleTo::create(kPressTime, kPressedScale));
}

void BQUIUtils::onTouchMovedScale(engine::ui::Widget* button)
{
    if (button == nullptr) return;
    // Each move replaces the scaling begun by the one before it. ScaleTo starts from the scale the
    // button has at that moment, so the change of direction shows no jump when the finger crosses
    // the edge.
    button->stopAllActions();
    // Moves arrive while the touch's camera visits; outside a visit the scene's own camera sees the screen.
    const engine::Camera* camera = engine::Camera::getVisitingCamera();
    if (camera == nullptr) camera = engine::Camera::getDefaultCamera();
    // With no camera at all the finger counts as outside and the button goes back to 1.
    const bool inside = camera != nullptr && button->hitTest(button->getTouchMovePosition(), camera, nullptr);
    button->runAction(engine::ScaleTo::create(kReleaseTime, inside ? kPressedScale : 1.0f));
}

// The three steps are absolute scales, so the node ends at baseScale whatever scale it had before.
// With a base of 2 it goes to 2.1, 1.96 and 2. This is also what brings a button back from the
// 0.95 of the press.
void BQUIUtils::playPressAnimation(engine::Node* node, const std::string& sound, float baseScale)
{
    if (node == nullptr) return;
    node->runAction(engine::Sequence::create(engine::ScaleTo::create(kBounceStep, 1.05f * baseScale),
                                             engine::ScaleTo::create(kBounceStep, 0.98f * baseScale),
                                             engine::ScaleTo::create(kBounceStep, baseScale), nullptr));
    // An empty name plays the bounce in silence.
    if (!sound.empty()) BQGameSoundEngine::getInstance()->playSound(sound);
}

void BQUIUtils::playPressAnimation(engine::Node* node, const std::string& sound)
{
    // standardTouch uses this form, so its widgets end at scale 1.
    playPressAnimation(node, sound, 1.0f);
}

// With a base of 0.8 the node shrinks to 0.76. Pass false for stopActions to let the node's other
// actions, such as a move, run on beside the scaling.
void BQUIUtils::pressScale(engine::Node* node, bool stopActions, float baseScale)
{
    if (node == nullptr) return;
    if (stopActions) node->stopAllActions();
    node->runAction(engine::ScaleTo::create(kPressTime, kPressedScale * baseScale));
}

// The counterpart of pressScale: it needs the same baseScale, or the node comes to rest at a
// different size from the one it had.
void BQUIUtils::releaseScale(engine::Node* node, bool stopActions, float baseScale)
{
    if (node == nullptr) return;
    if (stopActions) node->stopAllActions();
    node->runAction(engine::ScaleTo::create(kReleaseTime, baseScale));
}

// Takes no base scale, so a node that rests at another size should go through releaseScale
// instead.
void BQUIUtils::resetPressScale(engine::Node* node)
{
    if (node == nullptr) return;
    node->stopAllActions();
    node->runAction(engine::ScaleTo::create(kBounceStep, 1.0f));
}

float BQUIUtils::getHorizontalDragDistance(engine::ui::Widget* widget)
{
    if (widget == nullptr) return 0.0f;
    // The sign is dropped, so left and right drags count alike: from x 300 to x 260 gives 40.
    // Vertical movement adds nothing.
    return std::abs(widget->getTouchBeganPosition().x - widget->getTouchMovePosition().x);
}

engine::ui::ListView* BQUIUtils::createListView(const engine::Vec2& position, const engine::Vec2& anchor,
                                                const engine::Size& size, const std::string& background,
                                                int direction, float itemsMargin)
{
    engine::ui::ListView* list = engine::ui::ListView::create();
    if (list == nullptr) {
        engine::log("ERROR: BQUIUtils::createListView: no list view");
        return nullptr;
    }
    list->setContentSize(size);
    // A background replaces the size set just above with that of its own texture; an empty name
    // keeps the caller's size.
    if (!background.empty()) {
        list->setBackGroundImage(background, engine::ui::Layout::TextureResType::PLIST);
        list->setContentSize(list->getBackGroundImageTextureSize());
    }
    list->setPosition(position);
    // The number is cast without a check, so the caller has to pass a value of
    // ScrollView::Direction.
    list->setDirection(static_cast<engine::ui::ScrollView::Direction>(direction));
    list->setGravity(engine::ui::ListView::Gravity::CENTER_VERTICAL);
    list->setBounceEnabled(true);
    list->setTouchEnabled(true);
    list->setInnerContainerSize(size);
    list->setAnchorPoint(anchor);
    list->setItemsMargin(itemsMargin);
    list->setScrollBarEnabled(false);
    // Touches on the list also reach the nodes under it, which therefore have to cope with a drag
    // that scrolls the list.
    list->setSwallowTouches(false);
    return list;
}

// The move starts fast and slows down towards the position. The action is only made here; the
// caller runs it on a node.
engine::ActionInterval* BQUIUtils::moveToEaseOut(const engine::Vec2& position, float seconds)
{
    return engine::EaseOut::create(engine::MoveTo::create(seconds, position), kEaseRate);
}

// The reverse: a slow start that gathers speed, which suits a node leaving its place.
engine::ActionInterval* BQUIUtils::moveToEaseIn(const engine::Vec2& position, float seconds)
{
    return engine::EaseIn::create(engine::MoveTo::create(seconds, position), kEaseRate);
}
