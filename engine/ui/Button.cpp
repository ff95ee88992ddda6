/*
 * Implements a push button from three stacked image renderers, one per look, and a title label
 * that is created on first use. Loading an image stores its name, size and loaded flag and marks
 * that renderer dirty; adaptRenderers later fits the dirty ones to the content size. The
 * press-state methods choose which renderer is visible and replace a missing pressed or disabled
 * image by zooming or greying the normal one. Title changes and image changes both feed the
 * content size, under rules set by the unify, ignore-size and nine-slice flags. The renderers must
 * exist before an image is loaded or a look is chosen.
 */
#include "engine/ui/Button.h"

#include "engine/foundation/FileUtils.h"
#include "engine/foundation/Log.h"
#include "engine/ui/Label.h"
#include "engine/ui/Scale9Sprite.h"
#include "engine/ui/WidgetUtils.h"

#include <algorithm>
#include <cctype>
#include <new>

namespace engine {
namespace ui {

namespace {

constexpr int kRendererZ = -2;
// One above the images, so the title is drawn over whichever of them is visible.
constexpr int kTitleZ = -1;
constexpr int kRendererTag = -1;

// Loads an image file or a sprite frame into the renderer; a failure only leaves a log line.
// True when the renderer shows the image: only then does the look count as loaded.
bool loadInto(Scale9Sprite* renderer, const std::string& name, Button::TextureResType texType)
{
    const bool ok = texType == Button::TextureResType::LOCAL ? renderer->initWithFile(name)
                                                            : renderer->initWithSpriteFrameName(name);
    if (!ok) log("Button: could not load the image \"%s\"", name.c_str());
    return ok;
}

// Plain function with the signature the object factory needs; the new button is autoreleased by
// create.
Ref* makeButton()
{
    return Button::create();
}

} // namespace

// Built during static initialisation, pairing the type name with the function that makes a button.
ObjectFactory::TypeInfo Button::s_typeInfo("Button", &makeButton);

Button::Button()
{
    setTouchEnabled(true);
}

Button* Button::create(const std::string& normalImage, const std::string& selectedImage,
                       const std::string& disableImage, TextureResType texType)
{
    auto* button = new (std::nothrow) Button();
    if (button == nullptr) return nullptr;
    // Until autorelease is called the button belongs to this method, so a failed init deletes it
    // here.
    if (!button->init(normalImage, selectedImage, disableImage, texType)) {
        delete button;
        return nullptr;
    }
    button->autorelease();
    return button;
}

bool Button::init()
{
    return Widget::init();
}

bool Button::init(const std::string& normalImage, const std::string& selectedImage,
                  const std::string& disableImage, TextureResType texType)
{
    // loadTextures dereferences the three renderers, so the base initialisation has to succeed
    // first. An image that fails to load does not fail init.
    if (!Widget::init()) return false;
    loadTextures(normalImage, selectedImage, disableImage, texType);
    return true;
}

void Button::initRenderer()
{
    _buttonNormalRenderer = Scale9Sprite::create();
    _buttonClickedRenderer = Scale9Sprite::create();
    _buttonDisabledRenderer = Scale9Sprite::create();
    for (Scale9Sprite* renderer : {_buttonNormalRenderer, _buttonClickedRenderer, _buttonDisabledRenderer}) {
        if (renderer == nullptr) continue;
        // The renderers start unsliced; setScale9Enabled switches all three together.
        renderer->setRenderingType(Scale9Sprite::RenderingType::SIMPLE);
        addProtectedChild(renderer, kRendererZ, kRendererTag);
    }
}

// ---- images ----

void Button::loadTextures(const std::string& normal, const std::string& selected, const std::string& disabled,
                          TextureResType texType)
{
    loadTextureNormal(normal, texType);
    loadTexturePressed(selected, texType);
    loadTextureDisabled(disabled, texType);
}

void Button::loadTextureNormal(const std::string& normal, TextureResType texType)
{
    _normalFileName = normal;
    _normalTexType = texType;
    // An empty name is not tried and simply counts as not loaded, which makes the press-state
    // methods use their substitutes.
    const bool loaded = !normal.empty() && loadInto(_buttonNormalRenderer, normal, texType);
    // A button with a fixed size but none chosen yet adopts the size of its first normal image.
    if (!_ignoreSize && _customSize.equals(Size::ZERO)) _customSize = _buttonNormalRenderer->getContentSize();
    setupNormalTexture(loaded);
}

void Button::setupNormalTexture(bool textureLoaded)
{
    _normalTextureSize = _buttonNormalRenderer->getContentSize();
    refreshDisplayedColorAndOpacity();
    // Only the normal image influences the button's size. In unify mode the size also has to cover
    // the title, unless nine-slice is on, in which case it is left alone here.
    if (!_unifySize) {
        updateContentSizeWithTextureSize(_normalTextureSize);
    } else if (!_scale9Enabled) {
        updateContentSizeWithTextureSize(getNormalSize());
    }
    _normalTextureLoaded = textureLoaded;
    _normalTextureAdaptDirty = true;
}

void Button::loadTexturePressed(const std::string& selected, TextureResType texType)
{
    _clickedFileName = selected;
    _pressedTexType = texType;
    const bool loaded = !selected.empty() && loadInto(_buttonClickedRenderer, selected, texType);
    setupPressedTexture(loaded);
}

void Button::setupPressedTexture(bool textureLoaded)
{
    // Unlike the normal image, this one leaves the content size untouched; it is stretched to the
    // button in adaptRenderers.
    _pressedTextureSize = _buttonClickedRenderer->getContentSize();
    refreshDisplayedColorAndOpacity();
    _pressedTextureLoaded = textureLoaded;
    _pressedTextureAdaptDirty = true;
}

void Button::loadTextureDisabled(const std::string& disabled, TextureResType texType)
{
    _disabledFileName = disabled;
    _disabledTexType = texType;
    const bool loaded = !disabled.empty() && loadInto(_buttonDisabledRenderer, disabled, texType);
    setupDisabledTexture(loaded);
}

void Button::setupDisabledTexture(bool textureLoaded)
{
    _disabledTextureSize = _buttonDisabledRenderer->getContentSize();
    refreshDisplayedColorAndOpacity();
    _disabledTextureLoaded = textureLoaded;
    _disabledTextureAdaptDirty = true;
}

void Button::setScale9Enabled(bool enabled)
{
    if (_scale9Enabled == enabled) return;
    // The flag is set before the calls below because ignoreContentAdaptWithSize and the cap inset
    // setters all read it.
    _scale9Enabled = enabled;
    const auto type = enabled ? Scale9Sprite::RenderingType::SLICE : Scale9Sprite::RenderingType::SIMPLE;
    _buttonNormalRenderer->setRenderingType(type);
    _buttonClickedRenderer->setRenderingType(type);
    _buttonDisabledRenderer->setRenderingType(type);

    if (_scale9Enabled) {
        // ignoreContentAdaptWithSize(false) can overwrite _prevIgnoreSize with false, so the old
        // setting is saved first and put back after. A button that ignored its size before
        // nine-slice was switched on then returns to that when it is switched off.
        const bool ignoreBefore = _ignoreSize;
        ignoreContentAdaptWithSize(false);
        _prevIgnoreSize = ignoreBefore;
    } else {
        ignoreContentAdaptWithSize(_prevIgnoreSize);
    }

    // The setters store insets even while nine-slice is off but hand them to the renderers only
    // when it is on, so the stored values are applied again here.
    setCapInsetsNormalRenderer(_capInsetsNormal);
    setCapInsetsPressedRenderer(_capInsetsPressed);
    setCapInsetsDisabledRenderer(_capInsetsDisabled);

    // While the style is NONE, getVirtualRenderer returns null for a bright button.
    _brightStyle = BrightStyle::NONE;
    setBright(_bright);

    _normalTextureAdaptDirty = true;
    _pressedTextureAdaptDirty = true;
    _disabledTextureAdaptDirty = true;
}

void Button::setCapInsetsNormalRenderer(const Rect& capInsets)
{
    // The insets are limited against the texture size known now, so the image should be loaded
    // before its insets are set.
    _capInsetsNormal = WidgetUtils::restrictCapInsetRect(capInsets, _normalTextureSize);
    if (_scale9Enabled) _buttonNormalRenderer->setCapInsets(_capInsetsNormal);
}

void Button::setCapInsetsPressedRenderer(const Rect& capInsets)
{
    _capInsetsPressed = WidgetUtils::restrictCapInsetRect(capInsets, _pressedTextureSize);
    if (_scale9Enabled) _buttonClickedRenderer->setCapInsets(_capInsetsPressed);
}

void Button::setCapInsetsDisabledRenderer(const Rect& capInsets)
{
    _capInsetsDisabled = WidgetUtils::restrictCapInsetRect(capInsets, _disabledTextureSize);
    if (_scale9Enabled) _buttonDisabledRenderer->setCapInsets(_capInsetsDisabled);
}

Size Button::getNormalSize() const
{
    Size titleSize;
    if (_titleRenderer != nullptr) titleSize = _titleRenderer->getContentSize();
    const Size imageSize = _buttonNormalRenderer->getContentSize();
    // Each axis is taken separately: a 120x20 title on an 80x40 image gives 120x40.
    return Size(std::max(titleSize.width, imageSize.width), std::max(titleSize.height, imageSize.height));
}

// ---- the three looks ----

void Button::onPressStateChangedToNormal()
{
    _buttonNormalRenderer->setVisible(true);
    _buttonClickedRenderer->setVisible(false);
    _buttonDisabledRenderer->setVisible(false);
    // Takes back the grey that onPressStateChangedToDisabled may have left on the normal image.
    _buttonNormalRenderer->setState(Scale9Sprite::State::NORMAL);
    // With a pressed image loaded, a press swaps images and does not zoom, so there is no scale to
    // undo.
    if (_pressedTextureLoaded) return;
    _buttonNormalRenderer->stopAllActions();
    _buttonNormalRenderer->setScale(1.0f);
    if (_titleRenderer != nullptr) {
        _titleRenderer->stopAllActions();
        _titleRenderer->setScaleX(1.0f);
        _titleRenderer->setScaleY(1.0f);
    }
}

void Button::onPressStateChangedToPressed()
{
    _buttonNormalRenderer->setState(Scale9Sprite::State::NORMAL);
    if (_pressedTextureLoaded) {
        _buttonNormalRenderer->setVisible(false);
        _buttonClickedRenderer->setVisible(true);
        _buttonDisabledRenderer->setVisible(false);
        return;
    }
    _buttonNormalRenderer->setVisible(true);
    _buttonClickedRenderer->setVisible(true);
    _buttonDisabledRenderer->setVisible(false);
    // Without a pressed image the press is shown by zooming: a _zoomScale of 0.1 draws image and
    // title at 1.1 times their size.
    const float scale = 1.0f + _zoomScale;
    // Running actions are stopped first, since a scale action still in progress would overwrite
    // the new scale.
    _buttonNormalRenderer->stopAllActions();
    _buttonNormalRenderer->setScale(scale, scale);
    if (_titleRenderer != nullptr) {
        _titleRenderer->stopAllActions();
        _titleRenderer->setScaleX(scale);
        _titleRenderer->setScaleY(scale);
    }
}

void Button::onPressStateChangedToDisabled()
{
    if (_disabledTextureLoaded) {
        _buttonNormalRenderer->setVisible(false);
        _buttonDisabledRenderer->setVisible(true);
    } else {
        // The grey normal image stands for the disabled one, so it is shown even when a pressed image had
        // hidden it.
        _buttonNormalRenderer->setVisible(true);
        _buttonDisabledRenderer->setVisible(false);
        if (_normalTextureLoaded) _buttonNormalRenderer->setState(Scale9Sprite::State::GRAY);
    }
    _buttonClickedRenderer->setVisible(false);
    // The button may be disabled in the middle of a press, so the zoom is taken off here as well.
    _buttonNormalRenderer->setScale(1.0f);
    _buttonClickedRenderer->setScale(1.0f);
    // The press zoom ends with the press: the title returns to its size together with the image.
    if (_titleRenderer != nullptr && !_pressedTextureLoaded) {
        _titleRenderer->stopAllActions();
        _titleRenderer->setScaleX(1.0f);
        _titleRenderer->setScaleY(1.0f);
    }
}

// ---- title ----

void Button::createTitleRendererIfNull()
{
    // The title setters call this first and then test the pointer again, because creating the
    // label can fail.
    if (_titleRenderer != nullptr) return;
    _titleRenderer = Label::create();
    if (_titleRenderer == nullptr) {
        log("Button: could not create the title label");
        return;
    }
    // Anchored at its middle, so placing it at half the content size centres it.
    _titleRenderer->setAnchorPoint(Vec2(0.5f, 0.5f));
    addProtectedChild(_titleRenderer, kTitleZ, kRendererTag);
}

void Button::setTitleText(const std::string& text)
{
    // Without a label the current text counts as empty, so setting an empty title on a fresh
    // button creates no label.
    if (text == getTitleText()) return;
    createTitleRendererIfNull();
    if (_titleRenderer == nullptr) return;
    _titleRenderer->setString(text);
    setTitleFontSize(float(_fontSize));
    // Needed for bitmap fonts, where setTitleFontSize does not update the content size itself.
    updateContentSize();
    // Centred here too, because updateContentSize does nothing for a button with a fixed size
    // outside unify mode.
    _titleRenderer->setPosition(Vec2(_contentSize.width / 2.0f, _contentSize.height / 2.0f));
}

std::string Button::getTitleText() const
{
    return _titleRenderer != nullptr ? _titleRenderer->getString() : std::string();
}

void Button::setTitleColor(const RGBByteColor& color)
{
    createTitleRendererIfNull();
    if (_titleRenderer == nullptr) return;
    // The title is always made opaque; getTitleColor in turn drops the alpha.
    _titleRenderer->setTextColor(RGBAByteColor(color.r, color.g, color.b, 255));
}

RGBByteColor Button::getTitleColor() const
{
    if (_titleRenderer == nullptr) return RGBByteColor();
    const RGBAByteColor& color = _titleRenderer->getTextColor();
    return RGBByteColor(color.r, color.g, color.b);
}

void Button::setTitleFontSize(float size)
{
    createTitleRendererIfNull();
    if (_titleRenderer == nullptr) return;
    // The fraction is cut off: 24.7 becomes 24.
    _fontSize = int(size);
    if (_type == FontType::TTF) {
        TTFConfig config = _titleRenderer->getTTFConfig();
        config.fontSize = float(_fontSize);
        _titleRenderer->setTTFConfig(config);
    } else if (_type == FontType::SYSTEM) {
        _titleRenderer->setSystemFontSize(float(_fontSize));
    }
    // For a bitmap font the size is only remembered, so the label's extent has not changed.
    if (_type != FontType::BMFONT) updateContentSize();
}

void Button::setTitleFontName(const std::string& fontName)
{
    createTitleRendererIfNull();
    if (_titleRenderer == nullptr) return;
    FileUtils* files = FileUtils::getInstance();
    // A name that exists as a file is loaded as a font file; anything else is taken as the name of
    // a system font.
    if (files != nullptr && files->isFileExist(fontName)) {
        std::string lower = fontName;
        // Lower case lets "Title.FNT" match as well. The unsigned char parameter matters because
        // tolower is undefined for negative values other than EOF.
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return char(std::tolower(c)); });
        if (lower.find(".fnt") != std::string::npos) {
            _titleRenderer->setBMFontFilePath(fontName, Vec2(0.0f, 0.0f));
            _type = FontType::BMFONT;
        } else {
            TTFConfig config = _titleRenderer->getTTFConfig();
            config.fontFilePath = fontName;
            config.fontSize = float(_fontSize);
            _titleRenderer->setTTFConfig(config);
            _type = FontType::TTF;
        }
    } else {
        _titleRenderer->setSystemFontName(fontName);
        // Only needed when a TTF font was in use before.
        if (_type == FontType::TTF) _titleRenderer->requestSystemFontRefresh();
        _titleRenderer->setSystemFontSize(float(_fontSize));
        _type = FontType::SYSTEM;
    }
    // Kept beside the label's own setting so that copySpecialProperties can tell whether a font
    // was ever chosen.
    _fontName = fontName;
    updateContentSize();
}

std::string Button::getTitleFontName() const
{
    if (_titleRenderer == nullptr) return _fontName;
    // The label keeps a separate name for each kind of font, so _type decides which one is
    // current.
    switch (_type) {
    case FontType::SYSTEM:
        return _titleRenderer->getSystemFontName();
    case FontType::TTF:
        return _titleRenderer->getTTFConfig().fontFilePath;
    case FontType::BMFONT:
        return _titleRenderer->getBMFontFilePath();
    }
    return _fontName;
}

void Button::setTitleAlignment(TextHAlignment hAlignment, TextVAlignment vAlignment)
{
    createTitleRendererIfNull();
    if (_titleRenderer == nullptr) return;
    _titleRenderer->setAlignment(hAlignment, vAlignment);
}

// ---- sizing ----

void Button::updateContentSize()
{
    if (_unifySize) {
        // The base class setter is called directly, so onSizeChanged must be called by hand to
        // recentre the title and mark the renderers dirty.
        ProtectedNode::setContentSize(_scale9Enabled ? _customSize : getNormalSize());
        onSizeChanged();
        return;
    }
    // A button with a fixed size keeps it whatever its title or image does.
    if (_ignoreSize) setContentSize(getVirtualRendererSize());
}

Size Button::getVirtualRendererSize() const
{
    if (_unifySize) return getNormalSize();
    // The title stands in for the size only while no normal image is loaded and there is text to
    // measure.
    if (_titleRenderer != nullptr && !_normalTextureLoaded && !_titleRenderer->getString().empty()) {
        return _titleRenderer->getContentSize();
    }
    return _normalTextureSize;
}

void Button::ignoreContentAdaptWithSize(bool ignore)
{
    if (_unifySize) {
        // In unify mode the argument is not used; the size follows updateContentSize instead.
        updateContentSize();
        return;
    }
    // While nine-slice is on, a request to ignore the size is dropped, because a sliced button is
    // meant to stretch to a given size.
    if (!_scale9Enabled || !ignore) {
        Widget::ignoreContentAdaptWithSize(ignore);
        _prevIgnoreSize = ignore;
    }
}

void Button::onSizeChanged()
{
    Widget::onSizeChanged();
    if (_titleRenderer != nullptr) {
        _titleRenderer->setPosition(Vec2(_contentSize.width / 2.0f, _contentSize.height / 2.0f));
    }
    // The renderers are only marked here; adaptRenderers does the fitting, so several size changes
    // in a row cost one pass.
    _normalTextureAdaptDirty = true;
    _pressedTextureAdaptDirty = true;
    _disabledTextureAdaptDirty = true;
}

void Button::adaptRenderers()
{
    // Renderers are fitted to the content size and centred: at 200x80 they sit at (100, 40). Each
    // flag is cleared so that an unchanged renderer is skipped next time.
    const Vec2 centre(_contentSize.width / 2.0f, _contentSize.height / 2.0f);
    if (_normalTextureAdaptDirty) {
        _buttonNormalRenderer->setPreferredSize(_contentSize);
        _buttonNormalRenderer->setPosition(centre);
        _normalTextureAdaptDirty = false;
    }
    if (_pressedTextureAdaptDirty) {
        _buttonClickedRenderer->setPreferredSize(_contentSize);
        _buttonClickedRenderer->setPosition(centre);
        _pressedTextureAdaptDirty = false;
    }
    if (_disabledTextureAdaptDirty) {
        _buttonDisabledRenderer->setPreferredSize(_contentSize);
        _buttonDisabledRenderer->setPosition(centre);
        _disabledTextureAdaptDirty = false;
    }
}

Node* Button::getVirtualRenderer()
{
    // Disabled takes precedence over the style.
    if (!_bright) return _buttonDisabledRenderer;
    switch (_brightStyle) {
    case BrightStyle::NORMAL:
        return _buttonNormalRenderer;
    case BrightStyle::HIGHLIGHT:
        return _buttonClickedRenderer;
    case BrightStyle::NONE:
        return nullptr;
    }
    return nullptr;
}

// ---- cloning ----

Widget* Button::createCloneInstance()
{
    return Button::create();
}

void Button::copySpecialProperties(Widget* widget)
{
    // A widget of another type is ignored and leaves this button as it is.
    auto* button = dynamic_cast<Button*>(widget);
    if (button == nullptr) return;
    _prevIgnoreSize = button->_prevIgnoreSize;
    setScale9Enabled(button->_scale9Enabled);

    // The copy runs from the model's renderer into this one, so no image is loaded again. It must
    // precede setupNormalTexture, which reads the size back from this button's renderer.
    button->_buttonNormalRenderer->copyTo(_buttonNormalRenderer);
    _normalFileName = button->_normalFileName;
    _normalTextureSize = button->_normalTextureSize;
    _normalTexType = button->_normalTexType;
    _normalTextureLoaded = button->_normalTextureLoaded;
    setupNormalTexture(button->_normalTextureLoaded);

    button->_buttonClickedRenderer->copyTo(_buttonClickedRenderer);
    _clickedFileName = button->_clickedFileName;
    _pressedTextureSize = button->_pressedTextureSize;
    _pressedTexType = button->_pressedTexType;
    _pressedTextureLoaded = button->_pressedTextureLoaded;
    setupPressedTexture(button->_pressedTextureLoaded);

    button->_buttonDisabledRenderer->copyTo(_buttonDisabledRenderer);
    _disabledFileName = button->_disabledFileName;
    _disabledTextureSize = button->_disabledTextureSize;
    _disabledTexType = button->_disabledTexType;
    _disabledTextureLoaded = button->_disabledTextureLoaded;
    setupDisabledTexture(button->_disabledTextureLoaded);

    // The insets come after the images because they are limited against the texture sizes set
    // above.
    setCapInsetsNormalRenderer(button->_capInsetsNormal);
    setCapInsetsPressedRenderer(button->_capInsetsPressed);
    setCapInsetsDisabledRenderer(button->_capInsetsDisabled);

    if (button->_titleRenderer != nullptr) {
        setTitleText(button->getTitleText());
        // A model that never had a font name given keeps the label's default font; an empty name would
        // otherwise become the title's system font.
        if (!button->_fontName.empty()) setTitleFontName(button->_fontName);
        // The size follows the font name so that it is applied to the kind of font just chosen;
        // setTitleText had used this button's own earlier size.
        setTitleFontSize(button->getTitleFontSize());
        setTitleColor(button->getTitleColor());
    }
    _zoomScale = button->_zoomScale;
}

} // namespace ui
} // namespace engine
