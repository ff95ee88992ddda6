// engine::ui::Button: the push button: three images (normal, pressed, disabled) drawn by nine-slice sprites,
// an optional title label, and a zoom of the normal image and title on press when there is no pressed image.
#pragma once

#include "engine/foundation/Geometry.h"
#include "engine/foundation/ObjectFactory.h"
#include "engine/ui/FontDefinition.h"
#include "engine/ui/Widget.h"

#include <string>

namespace engine {

class Label;

namespace ui {

class Scale9Sprite;

class Button : public Widget {
public:
    // Where an image name is looked up: an image file, or a frame of the sprite-frame cache.
    enum class TextureResType { LOCAL = 0, PLIST = 1 };
    // The kind of font the title uses.
    enum class FontType { SYSTEM = 0, TTF = 1, BMFONT = 2 };

    // An empty button; null when allocation or initialisation fails.
    ENGINE_CREATE_FUNC(Button)
    // A button with the three images loaded; the load results do not affect success.
    static Button* create(const std::string& normalImage, const std::string& selectedImage = "",
                          const std::string& disableImage = "", TextureResType texType = TextureResType::LOCAL);

    // The object factory's record: "Button" made by create().
    static ObjectFactory::TypeInfo s_typeInfo;

    Button(const Button&) = delete;
    Button& operator=(const Button&) = delete;
    ~Button() override = default;

    // ---- introduced virtual operations ----
    // Switches the three images between stretching by their cap insets and plain stretching.
    virtual void setScale9Enabled(bool enabled);
    bool isScale9Enabled() const { return _scale9Enabled; }
    virtual bool init(const std::string& normalImage, const std::string& selectedImage,
                      const std::string& disableImage, TextureResType texType = TextureResType::LOCAL);
    virtual Size getNormalTextureSize() const { return _normalTextureSize; }
    // Per axis the larger of the title's size and the normal image's size.
    virtual Size getNormalSize() const;
    // The image name the normal state was last loaded from.
    const std::string& getNormalFileName() const { return _normalFileName; }

    bool init() override;
    std::string getDescription() const override { return "Button"; }

    // ---- images ----
    void loadTextures(const std::string& normal, const std::string& selected, const std::string& disabled,
                      TextureResType texType = TextureResType::LOCAL);
    // An empty name leaves the renderer as it is and marks the look as not loaded.
    void loadTextureNormal(const std::string& normal, TextureResType texType = TextureResType::LOCAL);
    void loadTexturePressed(const std::string& selected, TextureResType texType = TextureResType::LOCAL);
    void loadTextureDisabled(const std::string& disabled, TextureResType texType = TextureResType::LOCAL);

    // Cap insets are kept inside the look's image size.
    void setCapInsetsNormalRenderer(const Rect& capInsets);
    void setCapInsetsPressedRenderer(const Rect& capInsets);
    void setCapInsetsDisabledRenderer(const Rect& capInsets);

    Scale9Sprite* getRendererNormal() const { return _buttonNormalRenderer; }
    Scale9Sprite* getRendererClicked() const { return _buttonClickedRenderer; }
    Scale9Sprite* getRendererDisabled() const { return _buttonDisabledRenderer; }

    // ---- title ----
    // The setters create the title label when there is none.
    void setTitleText(const std::string& text);
    std::string getTitleText() const;
    void setTitleColor(const RGBByteColor& color);
    RGBByteColor getTitleColor() const;
    void setTitleFontSize(float size);
    float getTitleFontSize() const { return float(_fontSize); }
    // An existing file gives a bitmap-font title (".fnt" in the name) or a TrueType title; any other name
    // a system-font title.
    void setTitleFontName(const std::string& fontName);
    std::string getTitleFontName() const;
    void setTitleAlignment(TextHAlignment hAlignment, TextVAlignment vAlignment);
    // The title label or null; never creates it.
    Label* getTitleRenderer() const { return _titleRenderer; }

    // ---- press zoom: the pressed scale is 1 + zoomScale ----
    void setZoomScale(float scale) { _zoomScale = scale; }
    float getZoomScale() const { return _zoomScale; }

    // ---- widget overrides ----
    void ignoreContentAdaptWithSize(bool ignore) override;
    Node* getVirtualRenderer() override;
    Size getVirtualRendererSize() const override;

protected:
    friend class ButtonTestAccess;

    Button();

    void onSizeChanged() override;
    void initRenderer() override;
    void onPressStateChangedToNormal() override;
    void onPressStateChangedToPressed() override;
    void onPressStateChangedToDisabled() override;
    void adaptRenderers() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;

    void setupNormalTexture(bool textureLoaded);
    void setupPressedTexture(bool textureLoaded);
    void setupDisabledTexture(bool textureLoaded);
    void updateContentSize();
    // Creates the title label (anchor at its centre, protected child z -1) when there is none.
    void createTitleRendererIfNull();

    Scale9Sprite* _buttonNormalRenderer = nullptr;
    Scale9Sprite* _buttonClickedRenderer = nullptr;
    Scale9Sprite* _buttonDisabledRenderer = nullptr;
    Label* _titleRenderer = nullptr;
    float _zoomScale = 0.1f;
    bool _prevIgnoreSize = true;
    bool _scale9Enabled = false;
    Rect _capInsetsNormal;
    Rect _capInsetsPressed;
    Rect _capInsetsDisabled;
    Size _normalTextureSize;
    Size _pressedTextureSize;
    Size _disabledTextureSize;
    bool _normalTextureLoaded = false;
    bool _pressedTextureLoaded = false;
    bool _disabledTextureLoaded = false;
    bool _normalTextureAdaptDirty = true;
    bool _pressedTextureAdaptDirty = true;
    bool _disabledTextureAdaptDirty = true;
    std::string _normalFileName;
    std::string _clickedFileName;
    std::string _disabledFileName;
    TextureResType _normalTexType = TextureResType::LOCAL;
    TextureResType _pressedTexType = TextureResType::LOCAL;
    TextureResType _disabledTexType = TextureResType::LOCAL;
    int _fontSize = 10;
    FontType _type = FontType::SYSTEM;
    std::string _fontName;
};

} // namespace ui
} // namespace engine
