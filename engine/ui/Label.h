// engine::Label: the node that shows text, one textured quad per letter in a batch node per glyph-atlas page.
#pragma once

#include "engine/foundation/Color.h"
#include "engine/foundation/Geometry.h"
#include "engine/foundation/Mat4.h"
#include "engine/renderer/CustomCommand.h"
#include "engine/renderer/QuadCommand.h"
#include "engine/scene/Node.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/TextureProtocol.h"
#include "engine/ui/FontAtlasCache.h"
#include "engine/ui/FontDefinition.h"
#include "engine/ui/LabelProtocol.h"

#include <GLES2/gl2.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace engine {

class DrawNode;
class EventListenerCustom;
class FontAtlas;
class SpriteBatchNode;
struct FontLetterDefinition;

enum class LabelEffect : int {
    NORMAL = 0,
    OUTLINE = 1,
    SHADOW = 2,
    GLOW = 3,
    ITALICS = 4,
    BOLD = 5,
    UNDERLINE = 6,
    STRIKETHROUGH = 7,
    ALL = 8,
};

// The sprite handed out for one letter: it drives the letter's quad inside the label's batch atlas and never
// draws by itself.
class LabelLetter : public Sprite {
public:
    static LabelLetter* create();
    static LabelLetter* createWithTexture(Texture2D* texture, const Rect& rect, bool rotated = false);

    void draw(Renderer* renderer, const Mat4& transform, std::uint32_t flags) override;
    using Sprite::draw;
    // Hiding makes the letter's quad transparent.
    void setVisible(bool visible) override;
    bool isVisible() const override { return _letterVisible; }
    void updateColor() override;
    void updateTransform() override;

protected:
    LabelLetter() = default;

private:
    bool _letterVisible = true;
};

class Label : public Node, public LabelProtocol, public BlendProtocol {
public:
    enum class LabelType : int {
        TTF = 0,
        BMFONT = 1,
        CHARMAP = 2,
        SYSTEM_FONT = 3,
    };

    enum class Overflow : int {
        NONE = 0,
        CLAMP = 1,
        SHRINK = 2,
        RESIZE_HEIGHT = 3,
    };

    // A blank system-font label.
    static Label* create();
    // Null when the font file does not exist.
    static Label* createWithTTF(const std::string& text, const std::string& fontFilePath, float fontSize,
                                const Size& dimensions = Size::ZERO, TextHAlignment hAlignment = TextHAlignment::LEFT,
                                TextVAlignment vAlignment = TextVAlignment::TOP);

    // False only when the font file does not exist; an atlas that cannot be made leaves a blank label.
    bool initWithTTF(const std::string& text, const std::string& fontFilePath, float fontSize,
                     const Size& dimensions = Size::ZERO);

    ~Label() override;
    Label(const Label&) = delete;
    Label& operator=(const Label&) = delete;

    virtual bool setTTFConfig(const TTFConfig& ttfConfig);
    virtual TTFConfig getTTFConfig() const { return _fontConfig; }
    // A size of 0 takes the font's own size; false (after a reset) when the font cannot be loaded.
    virtual bool setBMFontFilePath(const std::string& bmfontFilePath, const Vec2& imageOffset = Vec2(),
                                   float fontSize = 0.0f);
    const std::string& getBMFontFilePath() const { return _bmFontPath; }

    // A character map: an image cut into cells of the item size (pixels), one letter per cell counting up from
    // the first character. False (after a reset) when the image cannot be loaded.
    virtual bool setCharMap(const std::string& charMapFile, int itemWidth, int itemHeight, int startCharMap);
    // The same over a texture; false (after a reset) for a null texture or a cell size that is not positive.
    virtual bool setCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap);
    // The same from a char-map property list; false (after a reset) when its image cannot be loaded.
    virtual bool setCharMap(const std::string& plistFile);

    virtual void setSystemFontName(const std::string& fontName);
    virtual const std::string& getSystemFontName() const { return _systemFont; }
    virtual void setSystemFontSize(float fontSize);
    virtual float getSystemFontSize() const { return _systemFontSize; }
    virtual void requestSystemFontRefresh() { _systemFontDirty = true; }

    // Invalid UTF-8 is stored but keeps the previous letters (logged).
    void setString(const std::string& text) override;
    const std::string& getString() const override { return _utf8Text; }

    virtual void setTextColor(const RGBAByteColor& color);
    const RGBAByteColor& getTextColor() const { return _textColor; }

    // The blur radius is not used.
    virtual void enableShadow(const RGBAByteColor& shadowColor, const Size& offset, int blurRadius = 0);
    // A size of -1 changes only the colour of an outline already on.
    virtual void enableOutline(const RGBAByteColor& outlineColor, int outlineSize = -1);
    // Distance-field TrueType labels only.
    virtual void enableGlow(const RGBAByteColor& glowColor);
    void enableBold();
    void enableUnderline();
    void enableStrikethrough();
    void enableItalics();
    virtual void disableEffect();
    virtual void disableEffect(LabelEffect effect);
    LabelEffect getLabelEffectType() const { return _currLabelEffect; }
    // The colour and size of the outline or glow last enabled.
    RGBAFloatColor getEffectColor() const { return _effectColorF; }
    float getOutlineSize() const { return _outlineSize; }
    bool isShadowEnabled() const { return _shadowEnabled; }
    bool isBoldEnabled() const { return _boldEnabled; }

    // System-font set-up from a description of the text.
    virtual void setFontDefinition(const FontDefinition& textDefinition);
    FontDefinition getFontDefinition() const;

    virtual void updateContent();
    // A sprite standing for one letter, added as a child; null when the letter has no quad.
    virtual Sprite* getLetter(int letterIndex);

    const BlendFunc& getBlendFunc() const override { return _blendFunc; }
    void setBlendFunc(const BlendFunc& blendFunc) override;
    void setGlobalZOrder(float globalZOrder) override;
    void setCameraMask(std::uint16_t mask, bool applyChildren = true) override;

    virtual void setFontAtlas(FontAtlas* atlas, bool distanceFieldEnabled = false, bool useA8Shader = false);
    FontAtlas* getFontAtlas() const { return _fontAtlas; }

    // Layout and quad building; false when a horizontal shrink had to rebuild the label.
    virtual bool alignText();
    virtual void updateShaderProgram();

    void setDimensions(float width, float height);
    Size getDimensions() const { return _labelDimensions; }
    // Ignored while the label has a width.
    void setMaxLineWidth(float maxLineWidth);
    float getMaxLineWidth() const { return _maxLineWidth; }
    void setAlignment(TextHAlignment hAlignment, TextVAlignment vAlignment);
    void setAlignment(TextHAlignment hAlignment) { setAlignment(hAlignment, _vAlignment); }
    TextHAlignment getHorizontalAlignment() const { return _hAlignment; }
    TextVAlignment getVerticalAlignment() const { return _vAlignment; }
    // Points between line tops; 0 keeps the atlas's.
    void setLineHeight(float height);
    float getLineHeight() const { return _lineHeight; }
    void setLineSpacing(float spacing);
    float getLineSpacing() const { return _lineSpacing; }
    void setAdditionalKerning(float space);
    float getAdditionalKerning() const { return _additionalKerning; }
    void setLineBreakWithoutSpace(bool breakWithoutSpace);
    void setOverflow(Overflow overflow);
    Overflow getOverflow() const { return _overflow; }

    int getStringLength();
    int getStringNumLines();
    float getRenderingFontSize() const;
    LabelType getLabelType() const { return _currentLabelType; }

    std::string getDescription() const override;
    const Size& getContentSize() const override;
    Rect getBoundingBox() const override;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void updateDisplayedColor(const RGBByteColor& parentColor) override;
    void updateDisplayedOpacity(std::uint8_t parentOpacity) override;
    void setOpacityModifyRGB(bool modify) override;
    bool isOpacityModifyRGB() const override { return _isOpacityModifyRGB; }
    void updateColor() override;

    void visit(Renderer* renderer, const Mat4& parentTransform, std::uint32_t parentFlags) override;
    using Node::visit;
    void draw(Renderer* renderer, const Mat4& transform, std::uint32_t flags) override;
    using Node::draw;

protected:
    friend class LabelTestAccess;

    // One per UTF-32 position; entries past the current length are stale.
    struct LetterInfo {
        char32_t utf32Char = 0;
        bool valid = false;
        float positionX = 0.0f;
        float positionY = 0.0f;
        int atlasIndex = -1;
        int lineIndex = 0;
    };

    explicit Label(TextHAlignment hAlignment = TextHAlignment::LEFT, TextVAlignment vAlignment = TextVAlignment::TOP);

    void reset();
    bool setTTFConfigInternal(const TTFConfig& ttfConfig);
    // Takes a char-map atlas from the cache, or resets the label when there is none.
    bool setCharMapAtlas(FontAtlas* atlas);
    void releaseAtlasPages();
    bool computeHorizontalKernings(const std::u32string& text);
    void drawSelf(bool visibleByCamera, Renderer* renderer, std::uint32_t flags);
    void onDraw(const Mat4& transform, bool transformUpdated);
    void drawAllPages();
    void onDrawShadow(GLProgram* program, const RGBAFloatColor& shadowColor);
    void updateLetterTransforms();
    void createSpriteForSystemFont(const FontDefinition& definition);
    void createShadowSpriteForSystemFont(const FontDefinition& definition);
    void releaseSystemFontSprites();
    void drawUnderline();
    void onPurgeFontAtlas(FontAtlas* atlas);
    void onResetFontAtlas(FontAtlas* atlas);

    // Layout (the line breaking, alignment, overflow and quad building).
    using TokenLength = int (Label::*)(const std::u32string& text, int startIndex, int textLength) const;
    bool multilineTextWrapByWord();
    bool multilineTextWrapByChar();
    bool multilineTextWrap(TokenLength tokenLength);
    int getFirstWordLen(const std::u32string& text, int startIndex, int textLength) const;
    int getFirstCharLen(const std::u32string& text, int startIndex, int textLength) const;
    bool letterDefinition(char32_t letter, FontLetterDefinition& definition) const;
    void computeAlignmentOffset();
    bool updateQuads(bool forceClamp = false);
    void clearQuads();
    float updateBMFontScale();
    void recordLetterInfo(const Vec2& point, char32_t utf32Char, int letterIndex, int lineIndex);
    void recordPlaceholderInfo(int letterIndex, char32_t utf32Char);
    bool isVerticalClamp() const;
    bool isHorizontalClamp() const;
    // True when the label was rebuilt at a smaller size.
    bool shrinkLabelToContentSize(bool (Label::*isClamped)() const);
    // Line breaking and alignment for the current definitions and line height.
    void layoutLines();
    void scaleFontSizeDown(float fontSize);
    // The bitmap font in use at another size; the base font size stays.
    void setBMFontSize(float fontSize);
    // SHRINK applies to every kind but the char map, whose size is fixed.
    bool isShrinking() const { return _overflow == Overflow::SHRINK && _currentLabelType != LabelType::CHARMAP; }
    void restoreFontSize();
    void rescaleWithBaseFontSize();
    void updateLetterSprites();
    void updateLetterSpriteScale(Sprite* sprite) const;

    LabelType _currentLabelType = LabelType::SYSTEM_FONT;
    bool _contentDirty = false;
    std::u32string _utf32Text;
    std::string _utf8Text;
    int _numberOfLines = 0;
    std::string _bmFontPath;
    TTFConfig _fontConfig;
    float _outlineSize = 0.0f;
    bool _systemFontDirty = false;
    std::string _systemFont = "Helvetica";
    float _systemFontSize = 12.0f;
    Sprite* _textSprite = nullptr;
    Sprite* _shadowNode = nullptr;
    FontAtlas* _fontAtlas = nullptr;
    std::vector<SpriteBatchNode*> _batchNodes;
    std::vector<LetterInfo> _lettersInfo;
    Sprite* _reusedLetter = nullptr;
    Rect _reusedRect;
    int _lengthOfString = 0;
    float _lineHeight = 0.0f;
    float _lineSpacing = 0.0f;
    float _additionalKerning = 0.0f;
    int* _horizontalKernings = nullptr;
    int _horizontalKerningCount = 0;
    bool _lineBreakWithoutSpaces = false;
    float _maxLineWidth = 0.0f;
    Size _labelDimensions;
    float _labelWidth = 0.0f;
    float _labelHeight = 0.0f;
    TextHAlignment _hAlignment = TextHAlignment::LEFT;
    TextVAlignment _vAlignment = TextVAlignment::TOP;
    float _textDesiredHeight = 0.0f;
    std::vector<float> _linesWidth;
    std::vector<float> _linesOffsetX;
    float _letterOffsetY = 0.0f;
    float _tailoredTopY = 0.0f;
    float _tailoredBottomY = 0.0f;
    LabelEffect _currLabelEffect = LabelEffect::NORMAL;
    RGBAFloatColor _effectColorF = RGBAFloatColor(0.0f, 0.0f, 0.0f, 1.0f);
    RGBAByteColor _textColor = RGBAByteColor::WHITE;
    RGBAFloatColor _textColorF = RGBAFloatColor(1.0f, 1.0f, 1.0f, 1.0f);
    QuadCommand _quadCommand;
    CustomCommand _customCommand;
    Mat4 _shadowTransform;
    GLint _uniformEffectColor = -1;
    GLint _uniformEffectType = -1;
    GLint _uniformTextColor = -1;
    bool _useDistanceField = false;
    bool _useA8Shader = false;
    bool _shadowDirty = false;
    bool _shadowEnabled = false;
    Size _shadowOffset;
    RGBAFloatColor _shadowColor4F;
    RGBByteColor _shadowColor3B;
    std::uint8_t _shadowOpacity = 0;
    bool _blendFuncDirty = false;
    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    bool _insideBounds = true;
    bool _isOpacityModifyRGB = false;
    // Sprites handed out by getLetter, by letter index; owned as children.
    std::map<int, LabelLetter*> _letters;
    EventListenerCustom* _purgeTextureListener = nullptr;
    EventListenerCustom* _resetTextureListener = nullptr;
    bool _enableWrap = true;
    float _bmFontSize = -1.0f;
    float _bmfontScale = 1.0f;
    Overflow _overflow = Overflow::NONE;
    float _originalFontSize = 0.0f;
    bool _boldEnabled = false;
    DrawNode* _underlineNode = nullptr;
    bool _strikethroughEnabled = false;
};

} // namespace engine
