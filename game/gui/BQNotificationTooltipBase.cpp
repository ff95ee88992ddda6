/*
 * Builds the shared parchment, animates it in and out, and keeps the level paused while it is
 * open. textsOf supplies the texts, buildPanel makes the node, panel, button and title plate, and
 * addPicture and addLabel hang further content on a parent. finishBuild has to come after them,
 * because its open animation walks the lists of pictures and fading nodes as they stand at that
 * moment. Closing starts in close(), from the OK button or from outside, and ends in onClosed,
 * which resumes the level and takes the node out of the tree.
 */
#include "game/gui/BQNotificationTooltipBase.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/Log.h"
#include "engine/platform/GLView.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "game/app/BQGameSettings.h"
#include "game/app/BQLevelFonts.h"
#include "game/app/BQLocalization.h"
#include "game/app/BQUtils.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gui/BQNotificationController.h"
#include "game/gui/BQUITooltip.h"
#include "game/map/BQUIUtils.h"
#include "game/map/SWCoverLayer.h"

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

const char* const kStyle = "notification_parchment";
const char* const kButtonFrame = "notification_button.png";
const char* const kTitleFont = "ObelixPro.ttf";
const char* const kBodyFont = "Comic_Book.ttf";
constexpr int kTitleSize = 34;
constexpr int kButtonOutline = 3;
constexpr float kTextWidth = 547.0f;
constexpr float kShortScreen = 576.0f;
constexpr float kShortScale = 0.85f;
constexpr int kCoverOpacity = 180;
const engine::RGBByteColor kGrey(166, 166, 166);

// The pop-in of the open animation: from no opacity and 0.946 wide, after the delay.
void popIn(engine::Node* node, float delay)
{
    // The opacity drops to 0 at once, not after the delay, so the node stays unseen while it
    // waits. With a delay of 0.2 the whole run takes 0.2 + 0.166 + 0.2 = 0.566 s. It ends at scale
    // 1, so a node with a scale of its own would lose it.
    node->setOpacity(0);
    node->setScaleX(0.946f);
    node->runAction(engine::Sequence::create(
        engine::DelayTime::create(delay),
        engine::Spawn::createWithTwoActions(engine::ScaleTo::create(0.166f, 1.098f), engine::FadeIn::create(0.166f)),
        engine::ScaleTo::create(0.2f, 1.0f), nullptr));
}

// A swell, then back to 1 while fading out.
void popOut(engine::Node* node, float swellTime, float swell, float fadeTime)
{
    node->runAction(engine::Sequence::createWithTwoActions(
        engine::ScaleTo::create(swellTime, swell),
        engine::Spawn::createWithTwoActions(engine::ScaleTo::create(fadeTime, 1.0f), engine::FadeOut::create(fadeTime))));
}

// Returns a reference into texts, so writes through it change the caller's map. A missing or
// non-map entry becomes an empty map first; an existing map keeps its other values.
ValueMap& sectionFor(ValueMap& texts, const char* key)
{
    Value& section = texts[key];
    if (section.getType() != Value::Type::MAP) section = Value(ValueMap());
    return section.asValueMap();
}

} // namespace

engine::Sprite* BQNotificationTooltipBase::frameSprite(const std::string& frame, const engine::Size& placeholder,
                                                       bool logMissing)
{
    engine::Sprite* sprite = nullptr;
    // The cache is asked first, so a sprite is created by name only for a frame it holds. A null
    // from that creation still falls through to the placeholder.
    if (engine::SpriteFrameCache::getInstance()->getSpriteFrameByName(frame) != nullptr) {
        sprite = engine::Sprite::createWithSpriteFrameName(frame);
    }
    if (sprite != nullptr) return sprite;
    if (logMissing) engine::log("ERROR: BQNotificationTooltip: no frame %s", frame.c_str());
    sprite = engine::Sprite::create();
    // The rectangle gives the placeholder its size, which buildPanel reads back: a 400 x 60 title
    // plate puts its label at 200, 35.
    sprite->setTextureRect(engine::Rect(0.0f, 0.0f, placeholder.width, placeholder.height));
    sprite->setColor(kGrey);
    return sprite;
}

ValueMap BQNotificationTooltipBase::textsOf(const char* settingsKey, const std::string& prefix)
{
    // A copy, so the keys written below never reach the shared settings. Without an entry the work
    // goes on with an empty map, and a prefix still yields the three sections.
    ValueMap texts;
    const Value& entry = BQUtils::getValue(BQGameSettings::getInstance()->tooltipSettings, settingsKey);
    if (entry.getType() == Value::Type::MAP) {
        texts = entry.asValueMap();
    } else {
        engine::log("ERROR: BQNotificationTooltip: no tooltip settings %s", settingsKey);
    }
    if (prefix.empty()) return texts;
    // Only "text" is replaced in each section; the prefix "ORC" would give "ORC_TITLE",
    // "ORC_DESCRIPTION" and "ORC_BOTTOM".
    sectionFor(texts, "title_text")["text"] = Value(prefix + "_TITLE");
    sectionFor(texts, "main_text")["text"] = Value(prefix + "_DESCRIPTION");
    sectionFor(texts, "bottom_text")["text"] = Value(prefix + "_BOTTOM");
    return texts;
}

bool BQNotificationTooltipBase::buildPanel(const Layout& layout, const ValueMap& texts)
{
    if (!engine::Node::init()) return false;
    _closing = false;
    const engine::Size window = engine::Director::getInstance()->getWinSize();
    // With the node at the window's middle, children are placed relative to that middle;
    // finishBuild has to shift the cover back for the same reason.
    setPosition(Vec2(window.width / 2.0f, window.height / 2.0f));

    _panel = BQUITooltip::create(Vec2(), kStyle, engine::Size(kTextWidth, 0.0f), Vec2(0.5f, 0.5f), texts,
                                 Vec2(), 3, nullptr, layout.horizontalMargin, layout.verticalMargin,
                                 layout.titleGap, layout.bottomGap, true);
    if (_panel == nullptr) return false;
    addChild(_panel);
    engine::GLView* view = engine::Director::getInstance()->getOpenGLView();
    // The comparison is strict, so a design height of exactly 576 keeps full size. The scale also
    // covers the button and the title plate, as they are children of the panel, but not the cover.
    if (layout.smallerOnShortScreens && view != nullptr && view->getDesignResolutionSize().height < kShortScreen) {
        if (BQUtils::isIPhoneWithSafeArea()) _panel->setPosition(Vec2(0.0f, 8.0f));
        _panel->setScale(kShortScale);
    }
    // The panel is created with a height of 0, so the height for placing the button and plate is
    // read from its background. A height of 300 gives the button y = -150 + 20 = -130 and the
    // plate y = 150 - 23 = 127.
    const float height = _panel->getBackgroundSize().height;

    const std::string titleFont = BQLocalization::getFontPath(kTitleFont);
    _okButton = BQUIUtils::createButtonWithTitle(
        kButtonFrame, kButtonFrame, kButtonFrame, "BUTTON_OK", titleFont, kTitleSize,
        engine::RGBByteColor(229, 219, 252),
        Vec2(185.0f, -height / 2.0f + 20.0f),
        [this](engine::Ref* sender, engine::ui::Widget::TouchEventType type) { onOkButtonTouched(sender, type); });
    // A missing button does not fail the build; the parchment can then only be closed by a call to
    // close() from elsewhere.
    if (_okButton != nullptr) {
        if (engine::Label* title = _okButton->getTitleRenderer()) {
            title->setPosition(BQLocalization::adjustPositionForFont(Vec2(121.0f, 38.0f), kTitleFont));
            title->enableOutline(engine::RGBAByteColor(31, 4, 81, 255), kButtonOutline);
        }
        _panel->addChild(_okButton);
    }

    _titleSprite = frameSprite(layout.titleFrame, engine::Size(400.0f, 60.0f), true);
    _titleSprite->setPosition(Vec2(0.0f, height / 2.0f - 23.0f));
    // The animations fade only the plate, so the title label on it follows through the cascade;
    // without it the text would stay fully visible.
    _titleSprite->setCascadeOpacityEnabled(true);
    _panel->addChild(_titleSprite);
    const engine::Size plate = _titleSprite->getContentSize();
    const bool fitted = layout.fittedTitle;
    engine::Label* title = BQUIUtils::createAlignedLabel(
        BQLocalization::translate(layout.titleKey), titleFont, kTitleSize, engine::RGBByteColor(255, 237, 237),
        Vec2(plate.width / 2.0f, plate.height / 2.0f + 5.0f),
        fitted ? engine::Size(360.0f, 34.0f) : engine::Size::ZERO, Vec2(0.5f, 0.5f), engine::TextHAlignment::CENTER,
        engine::TextVAlignment::CENTER);
    if (title != nullptr) {
        // A fitted title shrinks its letters to stay inside its box; otherwise the zero size
        // leaves the label unbounded.
        if (fitted) title->setOverflow(engine::Label::Overflow::SHRINK);
        title->setName("title");
        _titleSprite->addChild(title);
    }
    return true;
}

// Has to stay in step with buildPanel: same font, size and outline, or letters are prepared that
// the parchment does not draw. The plate's title has no outline, so its letters appear only in the
// plain pass, while the OK letters appear in both.
void BQNotificationTooltipBase::preparePanelFonts(const Layout& layout, const ValueMap& texts, BQLevelFonts& fonts)
{
    BQUITooltip::prepareFonts(texts, fonts);
    const std::string titleFont = BQLocalization::getFontPath(kTitleFont);
    const std::string ok = BQLocalization::translate("BUTTON_OK");
    // The button's title is laid out plain before its outline comes.
    fonts.prepare(titleFont, kTitleSize, 0, ok + BQLocalization::translate(layout.titleKey));
    fonts.prepare(titleFont, kTitleSize, kButtonOutline, ok);
}

void BQNotificationTooltipBase::prepareLabelFont(const std::string& key, int size, BQLevelFonts& fonts)
{
    fonts.prepare(BQLocalization::getFontPath(kBodyFont), static_cast<float>(size), 0, BQLocalization::translate(key));
}

void BQNotificationTooltipBase::finishBuild()
{
    // The pause made here is undone in onClosed. Outside a level both are skipped and the
    // parchment still opens.
    if (BQGameplayScene* scene = BQUtils::getGameplayScene()) {
        scene->pauseGame(false, true);
        scene->deselectAll();
    }
    _cover = SWCoverLayer::create(nullptr);
    if (_cover != nullptr) {
        const engine::Size window = engine::Director::getInstance()->getWinSize();
        // Moves the cover's origin to the window's corner: in a 1024 x 768 window the node sits at
        // 512, 384 and the cover at -512, -384 within it. The order of -1 draws it behind the
        // panel.
        _cover->setPosition(Vec2(-window.width / 2.0f, -window.height / 2.0f));
        addChild(_cover, -1);
    }
    playOpenAnimation();
}

engine::Sprite* BQNotificationTooltipBase::addPicture(const std::string& frame, const Vec2& position,
                                                      engine::Node* parent, bool cascadeOpacity,
                                                      const engine::Size& placeholder, bool logMissing)
{
    engine::Sprite* sprite = frameSprite(frame, placeholder, logMissing);
    sprite->setPosition(position);
    if (cascadeOpacity) sprite->setCascadeOpacityEnabled(true);
    parent->addChild(sprite);
    // The list holds plain pointers and the parent keeps the sprite alive, so a picture must stay
    // in the tree until the parchment has closed.
    _pictures.push_back(sprite);
    return sprite;
}

engine::Label* BQNotificationTooltipBase::addLabel(const std::string& key, int size, const engine::RGBByteColor& color,
                                                   const Vec2& position, engine::Node* parent,
                                                   const engine::Size& dimensions, const Vec2& anchor, int hAlignment,
                                                   int vAlignment, bool shrink)
{
    engine::Label* label = BQUIUtils::createAlignedLabel(
        BQLocalization::translate(key), BQLocalization::getFontPath(kBodyFont), size, color, position, dimensions,
        anchor, static_cast<engine::TextHAlignment>(hAlignment), static_cast<engine::TextVAlignment>(vAlignment));
    // The label joins none of the animation lists. To fade with the parchment it needs a parent
    // that cascades its opacity, or the caller has to put it in _faded or _poppedFaded, after
    // checking for null.
    if (label == nullptr) return nullptr;
    if (shrink) label->setOverflow(engine::Label::Overflow::SHRINK);
    parent->addChild(label);
    return label;
}

void BQNotificationTooltipBase::playOpenAnimation()
{
    if (BQGameplayScene* scene = BQUtils::getGameplayScene()) scene->hideGUI();
    // The delays stagger the parts: the title starts at 0.133 s, the pictures at 0.2 s and the
    // button last, at 0.266 s.
    if (_titleSprite != nullptr) popIn(_titleSprite, 0.133f);
    for (engine::Node* picture : _pictures) popIn(picture, 0.2f);
    for (engine::Node* node : _poppedFaded) popIn(node, 0.2f);
    if (_okButton != nullptr) popIn(_okButton, 0.266f);
    for (engine::Node* node : _faded) {
        node->setOpacity(0);
        node->runAction(engine::Sequence::createWithTwoActions(engine::DelayTime::create(0.133f),
                                                               engine::FadeIn::create(0.3f)));
    }
    if (_cover != nullptr) {
        // Starts from clear and stops at 180 of 255, about 71 percent, so the level still shows
        // through.
        _cover->setOpacity(0);
        _cover->runAction(engine::FadeTo::create(0.1f, kCoverOpacity));
    }
}

void BQNotificationTooltipBase::close()
{
    // A second OK tap (or the back key) while closing would show the GUI again and restart the animations.
    if (_closing) return;
    _closing = true;
    if (_panel != nullptr) {
        // onClosed hangs on the panel's hiding, so the level's resume and the node's removal do
        // not wait for the fades started below.
        _panel->hide(true, [this] { onClosed(); });
    }
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene != nullptr) {
        scene->showGUI();
        // Only its own registration is cleared; a different parchment registered with the scene
        // keeps its place.
        if (scene->getNotificationTooltip() == this) scene->setNotificationTooltip(nullptr);
    }
    for (engine::Node* picture : _pictures) popOut(picture, 0.1f, 1.058f, 0.1f);
    if (_titleSprite != nullptr) popOut(_titleSprite, 0.166f, 1.098f, 0.133f);
    if (_okButton != nullptr) popOut(_okButton, 0.166f, 1.09f, 0.133f);
    for (engine::Node* node : _poppedFaded) node->runAction(engine::FadeOut::create(0.233f));
    for (engine::Node* node : _faded) node->runAction(engine::FadeOut::create(0.233f));
    if (_cover != nullptr) _cover->runAction(engine::FadeOut::create(0.1f));
    // Comes after the loops, because onClosed may destroy this object together with the lists they
    // walk.
    if (_panel == nullptr) onClosed();
}

void BQNotificationTooltipBase::onClosed()
{
    if (BQGameplayScene* scene = BQUtils::getGameplayScene()) scene->resumeGame(false);
    BQNotificationController::getInstance()->setTooltipOpen(false);
    // Last: leaving may release the tooltip.
    removeFromParentAndCleanup(true);
}

void BQNotificationTooltipBase::onOkButtonTouched(engine::Ref* /*sender*/, engine::ui::Widget::TouchEventType type)
{
    // Touches during the closing are dropped, so they cannot disturb the button's closing
    // animation.
    if (_closing || _okButton == nullptr) return;
    switch (type) {
    case engine::ui::Widget::TouchEventType::BEGAN:
        BQUIUtils::onTouchBeganScale(_okButton);
        break;
    case engine::ui::Widget::TouchEventType::MOVED:
        BQUIUtils::onTouchMovedScale(_okButton);
        break;
    case engine::ui::Widget::TouchEventType::ENDED:
        // Only a release on the button closes; a cancelled touch falls to the default case and
        // leaves the parchment open.
        close();
        BQUIUtils::playPressAnimation(_okButton, "generic_button", 1.0f);
        break;
    default:
        break;
    }
}
