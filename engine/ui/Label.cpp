/*
 * Lays out and draws text from one of two sources: a font atlas whose glyph quads sit in batch
 * nodes, or a texture rendered whole with the system font. Setters mostly record a value and raise
 * _contentDirty or _systemFontDirty; updateContent does the work later, when visit or a getter
 * finds a flag up. visit then goes through drawSelf to the text sprites, or to draw, which queues
 * a quad command or a callback to onDraw. setFontAtlas takes the atlas reference and
 * releaseAtlasPages returns it, while purge and reset events make a TTF label drop its atlas and
 * fetch it again.
 */
#include "engine/ui/Label.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/EventCustom.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/EventListenerCustom.h"
#include "engine/foundation/FileUtils.h"
#include "engine/foundation/Log.h"
#include "engine/foundation/StringUtils.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureAtlas.h"
#include "engine/scene/Camera.h"
#include "engine/scene/DrawNode.h"
#include "engine/scene/SpriteBatchNode.h"
#include "engine/ui/Font.h"
#include "engine/ui/FontAtlas.h"
#include "engine/ui/FontFNT.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace engine {

namespace {

// Gives back the reference a label took on its atlas. A purge drops every atlas from the cache, also those
// labels still hold; the cache then refuses them, and the label's reference is released here instead.
void giveBackFontAtlas(FontAtlas* atlas)
{
    if (!FontAtlasCache::releaseFontAtlas(atlas)) atlas->release();
}

} // namespace

// ---- LabelLetter ----

LabelLetter* LabelLetter::create()
{
    auto* letter = new (std::nothrow) LabelLetter();
    if (letter == nullptr) return nullptr;
    if (!letter->Sprite::init()) {
        delete letter;
        return nullptr;
    }
    letter->autorelease();
    return letter;
}

// The setVisible call near the end is qualified with Sprite because the override in this class
// only records _letterVisible and recolours the quad. An unqualified call would leave the node
// itself visible.
LabelLetter* LabelLetter::createWithTexture(Texture2D* texture, const Rect& rect, bool rotated)
{
    auto* letter = new (std::nothrow) LabelLetter();
    if (letter == nullptr) return nullptr;
    if (!letter->initWithTexture(texture, rect, rotated)) {
        delete letter;
        return nullptr;
    }
    // The label's batch draws the letter; the sprite itself never does.
    letter->Sprite::setVisible(false);
    letter->autorelease();
    return letter;
}

// Does nothing because the letter's quad is drawn with its whole page by the label; drawing it
// here too would show it twice.
void LabelLetter::draw(Renderer* /*renderer*/, const Mat4& /*transform*/, std::uint32_t /*flags*/)
{
}

// Hiding writes alpha 0 into the quad and leaves it in its slot, so no other letter's index moves.
// The node's own visible flag is not touched.
void LabelLetter::setVisible(bool visible)
{
    _letterVisible = visible;
    updateColor();
}

void LabelLetter::updateColor()
{
    // releaseAtlasPages detaches letters by setting a null atlas. Leaving here keeps a later
    // colour change from writing into a page that is gone.
    if (_textureAtlas == nullptr || _atlasIndex < 0) return;
    RGBAByteColor colour(_displayedColor.r, _displayedColor.g, _displayedColor.b,
                         _letterVisible ? _displayedOpacity : std::uint8_t(0));
    // Premultiplies the colour: red 200 at alpha 128 gives 200 * 128 / 255 = 100.4, cut to 100. A
    // hidden letter has alpha 0, so its channels become 0 as well; with premultiplied blending any
    // colour left over would still be added to the screen.
    if (_opacityModifyRGB) {
        colour.r = static_cast<std::uint8_t>(colour.r * colour.a / 255.0f);
        colour.g = static_cast<std::uint8_t>(colour.g * colour.a / 255.0f);
        colour.b = static_cast<std::uint8_t>(colour.b * colour.a / 255.0f);
    }
    _quad.bl.colors = _quad.br.colors = _quad.tl.colors = _quad.tr.colors = colour;
    _textureAtlas->updateQuad(&_quad, _atlasIndex);
}

void LabelLetter::updateTransform()
{
    if (isDirty()) {
        // The transform is relative to the parent alone. The label's own matrix is applied when
        // the page is drawn, so moving the label does not force its letters to be rewritten.
        _transformToBatch = getNodeToParentTransform();
        writeBatchedPositions();
        if (_textureAtlas != nullptr && _atlasIndex >= 0) _textureAtlas->updateQuad(&_quad, _atlasIndex);
        // Cleared after the quad is written, so a letter that has not moved costs nothing on the
        // next frame.
        _recursiveDirty = false;
        setDirty(false);
    }
    Node::updateTransform();
}

// ---- Label: creation and state ----

Label* Label::create()
{
    // The constructor runs reset, so the result is an empty system-font label in Helvetica at size
    // 12.
    auto* label = new (std::nothrow) Label();
    if (label == nullptr) return nullptr;
    label->autorelease();
    return label;
}

Label* Label::createWithTTF(const std::string& text, const std::string& fontFilePath, float fontSize,
                            const Size& dimensions, TextHAlignment hAlignment, TextVAlignment vAlignment)
{
    auto* label = new (std::nothrow) Label(hAlignment, vAlignment);
    if (label == nullptr) return nullptr;
    if (!label->initWithTTF(text, fontFilePath, fontSize, dimensions)) {
        log("Label::createWithTTF: no label in the font \"%s\"", fontFilePath.c_str());
        // The label has not been autoreleased yet, so it is deleted directly. Handing out a label
        // whose font failed would give the caller one that reset has already emptied.
        delete label;
        return nullptr;
    }
    label->autorelease();
    return label;
}

bool Label::initWithTTF(const std::string& text, const std::string& fontFilePath, float fontSize,
                        const Size& dimensions)
{
    if (!FileUtils::getInstance()->isFileExist(fontFilePath)) {
        log("Label::initWithTTF: the font file \"%s\" does not exist", fontFilePath.c_str());
        return false;
    }
    // DYNAMIC needs no custom glyph text, hence the null. The distance field and the outline start
    // switched off; enableGlow and enableOutline turn them on later by applying a changed copy of
    // the config.
    const TTFConfig config(fontFilePath, fontSize, GlyphCollection::DYNAMIC, nullptr, false, 0);
    // Without an atlas the label could show nothing: that is a failure, not a blank label.
    if (!setTTFConfig(config)) return false;
    // Both calls record their values and mark the content dirty. The layout itself waits until the
    // label is visited or measured.
    setDimensions(dimensions.width, dimensions.height);
    setString(text);
    return true;
}

Label::Label(TextHAlignment hAlignment, TextVAlignment vAlignment)
{
    setAnchorPoint(Vec2(0.5f, 0.5f));
    // reset sets the alignment to LEFT and TOP, so the arguments must be stored after it or they
    // would be lost.
    reset();
    _hAlignment = hAlignment;
    _vAlignment = vAlignment;
    if (_eventDispatcher == nullptr) return;
    // The callbacks capture this, so the destructor has to remove both listeners before the
    // label's memory goes. Label events carry the affected atlas as user data, which the handlers
    // compare with their own.
    _purgeTextureListener = EventListenerCustom::create(FontAtlas::CMD_PURGE_FONTATLAS, [this](EventCustom* event) {
        onPurgeFontAtlas(static_cast<FontAtlas*>(event->getUserData()));
    });
    _eventDispatcher->addEventListenerWithFixedPriority(_purgeTextureListener, 1);
    _resetTextureListener = EventListenerCustom::create(FontAtlas::CMD_RESET_FONTATLAS, [this](EventCustom* event) {
        onResetFontAtlas(static_cast<FontAtlas*>(event->getUserData()));
    });
    _eventDispatcher->addEventListenerWithFixedPriority(_resetTextureListener, 2);
}

Label::~Label()
{
    delete[] _horizontalKernings;
    if (_fontAtlas != nullptr) {
        // The children go while the atlas is still held, and the letters are among them. _letters
        // must be empty before releaseAtlasPages, which calls into its entries and could otherwise
        // reach a destroyed letter. The call names Node's version because virtual dispatch in a
        // destructor would stop at this class anyway.
        Node::removeAllChildrenWithCleanup(true);
        _letters.clear();
        releaseAtlasPages();
    }
    if (_reusedLetter != nullptr) _reusedLetter->release();
    if (_eventDispatcher != nullptr) {
        _eventDispatcher->removeEventListener(_purgeTextureListener);
        _eventDispatcher->removeEventListener(_resetTextureListener);
    }
    releaseSystemFontSprites();
}

// Returns the reference adoptLabelState took on each sprite. The pointers are nulled so that
// repeated calls do nothing, which matters because reset, updateContent and the destructor all
// come here.
void Label::releaseSystemFontSprites()
{
    if (_textSprite != nullptr) {
        _textSprite->release();
        _textSprite = nullptr;
    }
    if (_shadowNode != nullptr) {
        _shadowNode->release();
        _shadowNode = nullptr;
    }
}

// Puts the label back to an empty system-font label with default settings. The font setters also
// use it as their failure state, so a failed font change costs the label its text, effects and
// children as well.
void Label::reset()
{
    releaseSystemFontSprites();
    removeAllChildrenWithCleanup(true);
    // The underline node was a child and went with the others on the line above, so the pointer
    // must not outlive it.
    _underlineNode = nullptr;
    _boldEnabled = false;
    _strikethroughEnabled = false;
    if (_reusedLetter != nullptr) {
        _reusedLetter->release();
        _reusedLetter = nullptr;
    }
    releaseAtlasPages();
    _currentLabelType = LabelType::SYSTEM_FONT;
    _currLabelEffect = LabelEffect::NORMAL;
    _contentDirty = false;
    _utf32Text.clear();
    _utf8Text.clear();
    _numberOfLines = 0;
    _bmFontPath.clear();
    _fontConfig = TTFConfig();
    _systemFontDirty = false;
    _systemFont = "Helvetica";
    _systemFontSize = 12.0f;
    _lettersInfo.clear();
    _lengthOfString = 0;
    _lineHeight = 0.0f;
    _lineSpacing = 0.0f;
    _additionalKerning = 0.0f;
    delete[] _horizontalKernings;
    _horizontalKernings = nullptr;
    _horizontalKerningCount = 0;
    _lineBreakWithoutSpaces = false;
    _maxLineWidth = 0.0f;
    _labelDimensions = Size::ZERO;
    _labelWidth = _labelHeight = 0.0f;
    _hAlignment = TextHAlignment::LEFT;
    _vAlignment = TextVAlignment::TOP;
    _textDesiredHeight = 0.0f;
    _linesWidth.clear();
    _linesOffsetX.clear();
    _letterOffsetY = _tailoredTopY = _tailoredBottomY = 0.0f;
    setColor(RGBByteColor::WHITE);
    _textColor = RGBAByteColor::WHITE;
    _textColorF = RGBAFloatColor(1.0f, 1.0f, 1.0f, 1.0f);
    _effectColorF = RGBAFloatColor(0.0f, 0.0f, 0.0f, 1.0f);
    _useDistanceField = _useA8Shader = false;
    _shadowEnabled = _shadowDirty = false;
    _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    _blendFuncDirty = false;
    _enableWrap = true;
    _bmFontSize = -1.0f;
    _bmfontScale = 1.0f;
    _overflow = Overflow::NONE;
    // Zero stands for no base size: setDimensions skips the shrink step until a font has set a
    // positive one.
    _originalFontSize = 0.0f;
    // Undoes the skew that enableItalics applies.
    setRotationSkewX(0.0f);
}

// Drops the batch nodes and gives the atlas back; sprites pointing into the pages are detached first so no
// later colour or transform update writes into a freed atlas.
void Label::releaseAtlasPages()
{
    // The letters stay in _letters and among the children; they lose just their link to the page.
    for (auto& entry : _letters) entry.second->setTextureAtlas(nullptr);
    if (_reusedLetter != nullptr) _reusedLetter->setBatchNode(nullptr);
    for (SpriteBatchNode* batchNode : _batchNodes) batchNode->release();
    _batchNodes.clear();
    // Nulling the pointer keeps a second call from giving the same reference back twice.
    if (_fontAtlas != nullptr) {
        giveBackFontAtlas(_fontAtlas);
        _fontAtlas = nullptr;
    }
}

// ---- fonts ----

bool Label::setTTFConfig(const TTFConfig& ttfConfig)
{
    // This is the size a shrunk label scales from. setTTFConfigInternal leaves it alone, so going
    // through that method changes the font and keeps the base size.
    _originalFontSize = ttfConfig.fontSize;
    return setTTFConfigInternal(ttfConfig);
}

bool Label::setTTFConfigInternal(const TTFConfig& ttfConfig)
{
    const TTFConfig config = ttfConfig;
    FontAtlas* atlas = FontAtlasCache::getFontAtlasTTF(config);
    if (atlas == nullptr) {
        reset();
        return false;
    }
    // Set before setFontAtlas, which for other label types resets the effect and chooses the
    // shader itself. For TTF it leaves both to the lines below.
    _currentLabelType = LabelType::TTF;
    setFontAtlas(atlas, config.distanceFieldEnabled, true);
    _fontConfig = config;
    // An outline of 1 or more wins over a distance field: the flag is cleared in the stored config
    // and in the state the shader choice reads.
    if (_fontConfig.outlineSize >= 1) {
        _fontConfig.distanceFieldEnabled = false;
        _useDistanceField = false;
        _useA8Shader = false;
        _currLabelEffect = LabelEffect::OUTLINE;
    } else {
        // This also ends a glow, which is why enableGlow sets its effect again after applying a
        // config.
        _currLabelEffect = LabelEffect::NORMAL;
    }
    // Must follow the effect and the distance-field flags, since the program is chosen from them.
    updateShaderProgram();
    // The flags can switch effects on but not off: a config without them leaves effects that were
    // enabled earlier in place.
    if (_fontConfig.italics) enableItalics();
    if (_fontConfig.bold) enableBold();
    if (_fontConfig.underline) enableUnderline();
    if (_fontConfig.strikethrough) enableStrikethrough();
    return true;
}

bool Label::setBMFontFilePath(const std::string& bmfontFilePath, const Vec2& imageOffset, float fontSize)
{
    FontAtlas* atlas = FontAtlasCache::getFontAtlasFNT(bmfontFilePath, imageOffset);
    if (atlas == nullptr) {
        reset();
        return false;
    }
    // A size within float epsilon of zero asks for the font's nominal size divided by the content
    // scale factor: a nominal 32 at factor 2 gives 16. A negative size matches neither branch and
    // keeps the present _bmFontSize.
    if (std::fabs(fontSize) < 1.1920929e-7f) {
        const auto* font = static_cast<FontFNT*>(atlas->getFont());
        _bmFontSize = font != nullptr ? font->getNominalFontSize() / Director::getInstance()->getContentScaleFactor()
                                      : 0.0f;
    } else if (fontSize > 0.0f) {
        _bmFontSize = fontSize;
    }
    _bmFontPath = bmfontFilePath;
    _currentLabelType = LabelType::BMFONT;
    // The size a shrunk label returns to.
    _originalFontSize = _bmFontSize;
    // The same font at a new size keeps its atlas but needs a new layout.
    _contentDirty = true;
    setFontAtlas(atlas);
    return true;
}

void Label::setBMFontSize(float fontSize)
{
    const float baseFontSize = _originalFontSize;
    // Reloads the font by the stored path, so one must have been set before. setBMFontFilePath
    // overwrites _originalFontSize with the new size; putting the old value back lets a shrunk
    // label return to the size it began with. After a failure the label has been reset and the old
    // base size is not restored.
    if (setBMFontFilePath(_bmFontPath, Vec2(), fontSize)) _originalFontSize = baseFontSize;
}

bool Label::setCharMap(const std::string& charMapFile, int itemWidth, int itemHeight, int startCharMap)
{
    return setCharMapAtlas(FontAtlasCache::getFontAtlasCharMap(charMapFile, itemWidth, itemHeight, startCharMap));
}

bool Label::setCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap)
{
    return setCharMapAtlas(FontAtlasCache::getFontAtlasCharMap(texture, itemWidth, itemHeight, startCharMap));
}

bool Label::setCharMap(const std::string& plistFile)
{
    return setCharMapAtlas(FontAtlasCache::getFontAtlasCharMap(plistFile));
}

// The shared end of the three setCharMap overloads. The type is set before setFontAtlas because
// that method reads it to decide whether to choose the shader itself.
bool Label::setCharMapAtlas(FontAtlas* atlas)
{
    if (atlas == nullptr) {
        log("Label: no char-map atlas; the label is reset");
        reset();
        return false;
    }
    _currentLabelType = LabelType::CHARMAP;
    setFontAtlas(atlas);
    return true;
}

void Label::setFontAtlas(FontAtlas* atlas, bool distanceFieldEnabled, bool useA8Shader)
{
    if (atlas != nullptr) {
        _systemFontDirty = false;
        // The same atlas keeps its pages, letters and line height, and the shader flags below are
        // not touched either. A caller that needs a new layout must mark the content itself, as
        // setBMFontFilePath does.
        if (atlas == _fontAtlas) return;
        // This is the reference giveBackFontAtlas returns later.
        atlas->retain();
    }
    // A null atlas also gets here, and then the label just drops the one it holds.
    if (_fontAtlas != nullptr) releaseAtlasPages();
    _fontAtlas = atlas;
    // The helper sprite is made once and kept from one atlas to the next. Its anchor (0, 1) is the
    // top left corner, so a position given to it is where the glyph's top left goes.
    if (_reusedLetter == nullptr) {
        _reusedLetter = Sprite::create();
        if (_reusedLetter != nullptr) {
            _reusedLetter->setOpacityModifyRGB(_isOpacityModifyRGB);
            _reusedLetter->retain();
            _reusedLetter->setAnchorPoint(Vec2(0.0f, 1.0f));
        }
    }
    if (_fontAtlas != nullptr) {
        // Replaces a height given through setLineHeight with that of the new font.
        _lineHeight = _fontAtlas->getLineHeight();
        _contentDirty = true;
        _systemFontDirty = false;
    }
    _useDistanceField = distanceFieldEnabled;
    _useA8Shader = useA8Shader;
    // A TTF label's effect is not settled at this point, so setTTFConfigInternal chooses its
    // program afterwards.
    if (_currentLabelType != LabelType::TTF) {
        _currLabelEffect = LabelEffect::NORMAL;
        updateShaderProgram();
    }
}

void Label::updateShaderProgram()
{
    auto firstPage = [this] { return _fontAtlas != nullptr ? _fontAtlas->getTexture(0) : nullptr; };
    GLProgramState* state = nullptr;
    bool effectUniforms = false;
    switch (_currLabelEffect) {
    case LabelEffect::NORMAL:
        // The order of the tests is the priority: a distance field beats the A8 flag, and the
        // shadow counts only when neither is set. A shadowed label is drawn twice with two
        // matrices passed as uniforms, so it needs the program that applies the model-view matrix.
        if (_useDistanceField) {
            state = GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_LABEL_DISTANCE_FIELD_NORMAL);
        } else if (_useA8Shader) {
            state = GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_LABEL_NORMAL);
        } else if (_shadowEnabled) {
            state = GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR,
                                                                 firstPage());
        } else {
            state = GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP,
                                                                 firstPage());
        }
        break;
    case LabelEffect::OUTLINE:
        state = GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_LABEL_OUTLINE);
        effectUniforms = true;
        break;
    case LabelEffect::GLOW:
        // Without a distance field the state stays null, and the program in use is kept.
        if (_useDistanceField) {
            state = GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_LABEL_DISTANCE_FIELD_GLOW);
            effectUniforms = true;
        }
        break;
    default:
        return;
    }
    if (state != nullptr) setGLProgramState(state);
    GLProgram* program = getGLProgram();
    if (program == nullptr) return;
    // Uniform locations belong to one program, so they are asked for again after each choice.
    // onDraw uses the stored numbers.
    if (effectUniforms) {
        _uniformEffectColor = program->getUniformLocation("u_effectColor");
        if (_currLabelEffect == LabelEffect::OUTLINE) _uniformEffectType = program->getUniformLocation("u_effectType");
    }
    _uniformTextColor = program->getUniformLocation("u_textColor");
}

void Label::setSystemFontName(const std::string& fontName)
{
    // An unchanged name leaves the label type alone too. A new one switches the type at once,
    // while an atlas still held is dropped later, when updateContent sees _systemFontDirty.
    if (fontName == _systemFont) return;
    _systemFont = fontName;
    _currentLabelType = LabelType::SYSTEM_FONT;
    _systemFontDirty = true;
}

void Label::setSystemFontSize(float fontSize)
{
    if (fontSize == _systemFontSize) return;
    _systemFontSize = fontSize;
    _originalFontSize = fontSize;
    _currentLabelType = LabelType::SYSTEM_FONT;
    _systemFontDirty = true;
}

bool Label::computeHorizontalKernings(const std::u32string& text)
{
    // The old array goes first because it matches the old text. The label owns the new one and
    // frees it with delete[]. The count is kept beside it and is 0 whenever the array is null, so
    // a reader can check its index.
    delete[] _horizontalKernings;
    _horizontalKernings = nullptr;
    _horizontalKerningCount = 0;
    if (_fontAtlas == nullptr || _fontAtlas->getFont() == nullptr) return false;
    int count = 0;
    _horizontalKernings = _fontAtlas->getFont()->getHorizontalKerningForTextUTF32(text, count);
    _horizontalKerningCount = _horizontalKernings != nullptr ? count : 0;
    return _horizontalKernings != nullptr;
}

// ---- text and properties ----

void Label::setString(const std::string& text)
{
    if (text == _utf8Text) return;
    _utf8Text = text;
    _contentDirty = true;
    std::u32string utf32;
    // Converts into a local so that a failed conversion cannot leave part of a text in _utf32Text.
    if (StringUtils::UTF8ToUTF32(text, utf32)) {
        _utf32Text = utf32;
    } else {
        log("Label::setString: the text is not valid UTF-8; the previous letters stay");
    }
}

void Label::setTextColor(const RGBAByteColor& color)
{
    // System-font text has its colour drawn into the texture, so a new colour needs a new texture.
    // A TTF label passes _textColorF to its shader in onDraw and needs no rebuild.
    if (_currentLabelType == LabelType::SYSTEM_FONT && color != _textColor) _contentDirty = true;
    _textColor = color;
    _textColorF = RGBAFloatColor(color.r / 255.0f, color.g / 255.0f, color.b / 255.0f, color.a / 255.0f);
}

void Label::setBlendFunc(const BlendFunc& blendFunc)
{
    _blendFunc = blendFunc;
    // Stays set after this call, so sprites that updateContent creates later get the blend
    // function through adoptLabelState.
    _blendFuncDirty = true;
    if (_textSprite != nullptr) _textSprite->setBlendFunc(blendFunc);
    if (_shadowNode != nullptr) _shadowNode->setBlendFunc(blendFunc);
}

void Label::setGlobalZOrder(float globalZOrder)
{
    Node::setGlobalZOrder(globalZOrder);
    // The text and shadow sprites are members and not children, so nothing passes the value on to
    // them unless it is done here.
    if (_textSprite != nullptr) _textSprite->setGlobalZOrder(globalZOrder);
    if (_shadowNode != nullptr) _shadowNode->setGlobalZOrder(globalZOrder);
}

void Label::setCameraMask(std::uint16_t mask, bool applyChildren)
{
    Node::setCameraMask(mask, applyChildren);
    if (_textSprite != nullptr) _textSprite->setCameraMask(mask, applyChildren);
    if (_shadowNode != nullptr) _shadowNode->setCameraMask(mask, applyChildren);
}

void Label::setDimensions(float width, float height)
{
    // With RESIZE_HEIGHT the height follows from the text, so a given one is ignored: 200 x 50 is
    // stored as 200 x 0. This comes before the comparison so that repeating the same call changes
    // nothing.
    if (_overflow == Overflow::RESIZE_HEIGHT) height = 0.0f;
    if (height == _labelHeight && width == _labelWidth) return;
    _labelWidth = width;
    _labelHeight = height;
    _labelDimensions = Size(width, height);
    // The width doubles as the wrapping limit, which is why setMaxLineWidth refuses to change it
    // while a width is set.
    _maxLineWidth = width;
    _contentDirty = true;
    // The font is rescaled from its base size, so a larger box can let a shrunk text grow again.
    if (_overflow == Overflow::SHRINK && _originalFontSize > 0.0f) rescaleWithBaseFontSize();
}

void Label::setMaxLineWidth(float maxLineWidth)
{
    if (_labelWidth != 0.0f || maxLineWidth == _maxLineWidth) return;
    _maxLineWidth = maxLineWidth;
    _contentDirty = true;
}

void Label::setAlignment(TextHAlignment hAlignment, TextVAlignment vAlignment)
{
    if (hAlignment == _hAlignment && vAlignment == _vAlignment) return;
    _hAlignment = hAlignment;
    _vAlignment = vAlignment;
    _contentDirty = true;
}

void Label::setLineHeight(float height)
{
    // The value lasts until the font changes. onResetFontAtlas puts it back when the atlas is
    // merely rebuilt.
    if (height == _lineHeight) return;
    _lineHeight = height;
    _contentDirty = true;
}

void Label::setLineSpacing(float spacing)
{
    if (spacing == _lineSpacing) return;
    _lineSpacing = spacing;
    _contentDirty = true;
}

void Label::setAdditionalKerning(float space)
{
    if (space == _additionalKerning) return;
    _additionalKerning = space;
    _contentDirty = true;
}

void Label::setLineBreakWithoutSpace(bool breakWithoutSpace)
{
    if (breakWithoutSpace == _lineBreakWithoutSpaces) return;
    _lineBreakWithoutSpaces = breakWithoutSpace;
    _contentDirty = true;
}

int Label::getStringLength()
{
    // Counts code points and not bytes: an e with an acute accent, stored as one code point, takes
    // two bytes in UTF-8 and counts as 1.
    _lengthOfString = static_cast<int>(_utf32Text.length());
    return _lengthOfString;
}

int Label::getStringNumLines()
{
    // The number of lines is a result of the layout, so pending changes are laid out first.
    if (_contentDirty || _systemFontDirty) updateContent();
    return _numberOfLines;
}

float Label::getRenderingFontSize() const
{
    switch (_currentLabelType) {
    case LabelType::TTF:
        return _fontConfig.fontSize;
    case LabelType::SYSTEM_FONT:
        return _systemFontSize;
    case LabelType::BMFONT:
        return _bmFontSize;
    case LabelType::CHARMAP:
        // A char map has no font size, so the scaled line height stands in: 20 at scale 0.5 gives
        // 10.
        return _textSprite != nullptr ? 0.0f : _lineHeight * _bmfontScale;
    }
    return 0.0f;
}

// ---- content ----

void Label::updateContent()
{
    // A system font was chosen while an atlas was held. Dropping the atlas makes _fontAtlas null,
    // and that is what selects the system-font branch further down.
    if (_systemFontDirty) {
        if (_fontAtlas != nullptr) {
            releaseAtlasPages();
            if (_reusedLetter != nullptr) {
                _reusedLetter->release();
                _reusedLetter = nullptr;
            }
        }
        _systemFontDirty = false;
    }
    releaseSystemFontSprites();
    bool finished = true;
    // The text is decoded again from _utf8Text and the kernings are fetched before alignText, so
    // the layout works with values that belong to the same string and font.
    if (_fontAtlas != nullptr) {
        std::u32string utf32;
        if (StringUtils::UTF8ToUTF32(_utf8Text, utf32)) _utf32Text = utf32;
        computeHorizontalKernings(_utf32Text);
        finished = alignText();
    } else {
        // One definition serves both sprites. The shadow has to come second because it needs the
        // text sprite, whose texture it may share.
        const FontDefinition definition = getFontDefinition();
        createSpriteForSystemFont(definition);
        if (_shadowEnabled) createShadowSpriteForSystemFont(definition);
    }
    // Comes after the layout because it reads the line widths, offsets and heights.
    if (_underlineNode != nullptr) drawUnderline();
    // When alignText reports that it did not finish, the flag stays up and the next visit or
    // getter lays the text out again.
    if (finished) _contentDirty = false;
}

std::string Label::getDescription() const
{
    // The text is appended and not passed through format, so percent signs in it have no effect.
    return StringUtils::format("<Label | Tag = %d, Label = >", _tag) + _utf8Text;
}

const Size& Label::getContentSize() const
{
    // A const getter that may still lay out the text, so the size matches the latest setters. The
    // cast requires that the label was not itself defined as a const object.
    if (_systemFontDirty || _contentDirty) const_cast<Label*>(this)->updateContent();
    return _contentSize;
}

Rect Label::getBoundingBox() const
{
    if (_systemFontDirty || _contentDirty) const_cast<Label*>(this)->updateContent();
    return Node::getBoundingBox();
}

void Label::removeChild(Node* child, bool cleanup)
{
    // The entry is erased before the base call, which may destroy the child. The loop must stop
    // after the erase because the iterator is no longer valid.
    for (auto entry = _letters.begin(); entry != _letters.end(); ++entry) {
        if (entry->second != child) continue;
        _letters.erase(entry);
        break;
    }
    Node::removeChild(child, cleanup);
}

void Label::removeAllChildrenWithCleanup(bool cleanup)
{
    Node::removeAllChildrenWithCleanup(cleanup);
    // Letters are children as well, so an entry left here could point at a destroyed one.
    _letters.clear();
}

// ---- colour ----

void Label::updateDisplayedColor(const RGBByteColor& parentColor)
{
    Node::updateDisplayedColor(parentColor);
    // The sprites are not in the child list, so the label plays the parent and hands them its
    // displayed colour.
    if (_textSprite != nullptr) _textSprite->updateDisplayedColor(_displayedColor);
    if (_shadowNode != nullptr) _shadowNode->updateDisplayedColor(_displayedColor);
    // The underline's lines carry the colour.
    if (_underlineNode != nullptr) _contentDirty = true;
    for (auto& entry : _letters) entry.second->updateDisplayedColor(_displayedColor);
}

void Label::updateDisplayedOpacity(std::uint8_t parentOpacity)
{
    Node::updateDisplayedOpacity(parentOpacity);
    if (_textSprite != nullptr) {
        _textSprite->updateDisplayedOpacity(_displayedOpacity);
        // A shadow sprite is created only when a text sprite exists, so the test can sit inside
        // the other.
        if (_shadowNode != nullptr) _shadowNode->updateDisplayedOpacity(_displayedOpacity);
    }
    for (auto& entry : _letters) entry.second->updateDisplayedOpacity(_displayedOpacity);
}

void Label::setOpacityModifyRGB(bool modify)
{
    if (modify == _isOpacityModifyRGB) return;
    _isOpacityModifyRGB = modify;
    updateColor();
}

void Label::updateColor()
{
    // Without pages there are no quads to colour. A system-font label is coloured through its
    // sprites.
    if (_batchNodes.empty()) return;
    RGBAByteColor colour(_displayedColor.r, _displayedColor.g, _displayedColor.b, _displayedOpacity);
    // Scales the channels by the opacity: white at opacity 128 becomes 128, 128, 128. The same
    // rule in LabelLetter handles single letters.
    if (_isOpacityModifyRGB) {
        colour.r = static_cast<std::uint8_t>(colour.r * _displayedOpacity / 255.0f);
        colour.g = static_cast<std::uint8_t>(colour.g * _displayedOpacity / 255.0f);
        colour.b = static_cast<std::uint8_t>(colour.b * _displayedOpacity / 255.0f);
    }
    for (SpriteBatchNode* batchNode : _batchNodes) {
        TextureAtlas* atlas = batchNode->getTextureAtlas();
        V3F_C4B_T2F_Quad* quads = atlas->getQuads();
        const int64_t count = atlas->getTotalQuads();
        for (int64_t i = 0; i < count; ++i) {
            quads[i].bl.colors = quads[i].br.colors = quads[i].tl.colors = quads[i].tr.colors = colour;
            atlas->updateQuad(&quads[i], i);
        }
    }
}

// ---- visit and draw ----

void Label::visit(Renderer* renderer, const Mat4& parentTransform, std::uint32_t parentFlags)
{
    // A label without text goes on when it has children, because they still have to be visited.
    if (!_visible || (_utf8Text.empty() && _children.empty())) return;
    // Must come before processParentFlags: a new content size shifts the anchor point and with it
    // the label's transform.
    if (_systemFontDirty || _contentDirty) updateContent();
    const std::uint32_t flags = processParentFlags(parentTransform, parentFlags);
    // Gets the shadow's matrix by moving the label for a moment: position (100, 50) with offset
    // (2, -2) is computed at (102, 48). The first markTransformDirty makes transform work with the
    // moved position, and the second keeps that matrix from staying behind as the label's own.
    // Skipped while neither the offset nor the transform has changed.
    if (!_utf8Text.empty() && _shadowEnabled && (_shadowDirty || (flags & FLAGS_DIRTY_MASK) != 0)) {
        _position.x += _shadowOffset.width;
        _position.y += _shadowOffset.height;
        markTransformDirty();
        _shadowTransform = transform(parentTransform);
        _position.x -= _shadowOffset.width;
        _position.y -= _shadowOffset.height;
        markTransformDirty();
        _shadowDirty = false;
    }
    const bool visibleByCamera = isVisitableByVisitingCamera();
    // Children and a text sprite are still visited when the camera does not show the label itself.
    if (_children.empty() && _textSprite == nullptr && !visibleByCamera) return;

    _director->pushMatrix(MatrixStackType::MODELVIEW);
    _director->loadMatrix(MatrixStackType::MODELVIEW, _modelViewTransform);
    if (_children.empty()) {
        drawSelf(visibleByCamera, renderer, flags);
    } else {
        sortAllChildren();
        // After sorting, one index is enough: children with a negative local z-order are visited
        // before the label's own text and the others after it. The underline, added at 100000,
        // therefore lands on top of the letters.
        ssize_t i = 0;
        for (; i < _children.size() && _children.at(i)->getLocalZOrder() < 0; ++i) {
            _children.at(i)->visit(renderer, _modelViewTransform, flags);
        }
        drawSelf(visibleByCamera, renderer, flags);
        for (; i < _children.size(); ++i) _children.at(i)->visit(renderer, _modelViewTransform, flags);
    }
    _director->popMatrix(MatrixStackType::MODELVIEW);
}

void Label::drawSelf(bool visibleByCamera, Renderer* renderer, std::uint32_t flags)
{
    if (_textSprite != nullptr) {
        // The shadow is visited first so that the text covers it.
        if (_shadowNode != nullptr) _shadowNode->visit(renderer, _modelViewTransform, flags);
        _textSprite->visit(renderer, _modelViewTransform, flags);
    } else if (visibleByCamera && !_utf8Text.empty()) {
        draw(renderer, _modelViewTransform, flags);
    }
}

void Label::draw(Renderer* renderer, const Mat4& transform, std::uint32_t flags)
{
    // The test for pages also protects the access to _batchNodes[0] at the end.
    if (_batchNodes.empty() || _lengthOfString <= 0) return;
    const bool transformUpdated = (flags & FLAG_TRANSFORM_DIRTY) != 0;
    Camera* camera = Camera::getVisitingCamera();
    // The answer is kept in _insideBounds. A label that has not moved, seen by the default camera
    // with an unchanged view, uses the one from before.
    if (camera != Camera::getDefaultCamera() || transformUpdated ||
        (camera != nullptr && camera->isViewProjectionUpdated())) {
        _insideBounds = renderer->checkVisibility(transform, _contentSize);
    }
    if (!_insideBounds) return;
    if (_shadowEnabled || _currentLabelType == LabelType::TTF || _currentLabelType == LabelType::SYSTEM_FONT) {
        // A callback is needed because this text may have several pages and several passes with
        // their own uniforms. The command is a member and the lambda captures this, so the label
        // must live until the renderer has run it. The transform is captured by value because the
        // reference need not outlive this call.
        _customCommand.init(_globalZOrder, transform, static_cast<int>(flags));
        _customCommand.func = [this, transform, transformUpdated] { onDraw(transform, transformUpdated); };
        renderer->addCommand(&_customCommand);
        return;
    }
    // Bitmap fonts and char maps have one page and batch with other quads.
    updateLetterTransforms();
    // The letters were brought up to date just before, since the command is handed the page's quad
    // array and its present count.
    TextureAtlas* atlas = _batchNodes[0]->getTextureAtlas();
    _quadCommand.init(_globalZOrder, atlas->getTexture(), getGLProgramState(), _blendFunc, atlas->getQuads(),
                      static_cast<int>(atlas->getTotalQuads()), transform, flags);
    renderer->addCommand(&_quadCommand);
}

void Label::updateLetterTransforms()
{
    // updateTransform writes only letters marked dirty, so calling this for each pass costs little
    // once the first has run.
    for (auto& entry : _letters) entry.second->updateTransform();
}

void Label::onDraw(const Mat4& transform, bool /*transformUpdated*/)
{
    GLProgram* program = getGLProgram();
    if (program == nullptr) return;
    // The program must be in use before any uniform is set, here or in onDrawShadow.
    program->use();
    GL::blendFunc(_blendFunc.src, _blendFunc.dst);
    // The shadow goes first, beneath the text. It leaves its own matrix in the program, so the
    // built-in uniforms are set again with the label's transform afterwards. Bold text uses its
    // own colour for the shadow, which thickens the strokes.
    if (_shadowEnabled) onDrawShadow(program, _boldEnabled ? _textColorF : _shadowColor4F);
    program->setUniformsForBuiltins(transform);
    updateLetterTransforms();
    if (_currentLabelType == LabelType::TTF) {
        const RGBAFloatColor& effect = _effectColorF;
        const RGBAFloatColor& text = _textColorF;
        switch (_currLabelEffect) {
        // Two passes over the same pages: type 1 draws the outline in the effect colour, then type
        // 0 is set and the drawAllPages at the end of the method puts the text over it.
        case LabelEffect::OUTLINE:
            program->setUniformLocationWith1i(_uniformEffectType, 1);
            program->setUniformLocationWith4f(_uniformEffectColor, effect.r, effect.g, effect.b, effect.a);
            drawAllPages();
            program->setUniformLocationWith1i(_uniformEffectType, 0);
            program->setUniformLocationWith4f(_uniformTextColor, text.r, text.g, text.b, text.a);
            break;
        case LabelEffect::GLOW:
            program->setUniformLocationWith4f(_uniformEffectColor, effect.r, effect.g, effect.b, effect.a);
            program->setUniformLocationWith4f(_uniformTextColor, text.r, text.g, text.b, text.a);
            break;
        case LabelEffect::NORMAL:
            program->setUniformLocationWith4f(_uniformTextColor, text.r, text.g, text.b, text.a);
            break;
        default:
            break;
        }
    }
    // For an outlined label this is the second pass, for the others the only one after the shadow.
    drawAllPages();
}

void Label::onDrawShadow(GLProgram* program, const RGBAFloatColor& shadowColor)
{
    // TTF shaders take the colour from uniforms, so the quads need no change. An outlined label
    // has a separate effect type, 2, for its shadow; a glowing one gets the shadow colour for both
    // text and effect, so the two merge into one shape.
    if (_currentLabelType == LabelType::TTF) {
        if (_currLabelEffect == LabelEffect::OUTLINE) {
            program->setUniformLocationWith1i(_uniformEffectType, 2);
            program->setUniformLocationWith4f(_uniformEffectColor, shadowColor.r, shadowColor.g, shadowColor.b,
                                              shadowColor.a);
        } else {
            program->setUniformLocationWith4f(_uniformTextColor, shadowColor.r, shadowColor.g, shadowColor.b,
                                              shadowColor.a);
            if (_currLabelEffect == LabelEffect::GLOW) {
                program->setUniformLocationWith4f(_uniformEffectColor, shadowColor.r, shadowColor.g, shadowColor.b,
                                                  shadowColor.a);
            }
        }
        program->setUniformsForBuiltins(_shadowTransform);
        updateLetterTransforms();
        drawAllPages();
        return;
    }
    // Bitmap and system fonts carry their colour in the quads, so the label is recoloured for the
    // shadow pass and restored after it.
    const RGBByteColor oldColor = _realColor;
    const std::uint8_t oldOpacity = _displayedOpacity;
    // Shadow alpha and label opacity multiply: 0.5 at full opacity gives 127.5, cut to 127. The
    // opacity is set before the colour, here and when restoring, because updateColor reads both
    // when it fills the quads.
    _displayedOpacity = static_cast<std::uint8_t>(shadowColor.a * (oldOpacity / 255.0f) * 255.0f);
    setColor(RGBByteColor(static_cast<std::uint8_t>(shadowColor.r * 255.0f),
                          static_cast<std::uint8_t>(shadowColor.g * 255.0f),
                          static_cast<std::uint8_t>(shadowColor.b * 255.0f)));
    program->setUniformsForBuiltins(_shadowTransform);
    updateLetterTransforms();
    drawAllPages();
    _displayedOpacity = oldOpacity;
    setColor(oldColor);
}

void Label::drawAllPages()
{
    // Pages are separate textures, so a text whose glyphs are spread over three takes three draws.
    for (SpriteBatchNode* batchNode : _batchNodes) batchNode->getTextureAtlas()->drawQuads();
}

// ---- font atlas purge and reset ----

void Label::onPurgeFontAtlas(FontAtlas* atlas)
{
    // The event reaches all listening labels, so those of another type or with another atlas leave
    // it alone.
    if (_fontAtlas == nullptr || _currentLabelType != LabelType::TTF || atlas != _fontAtlas) return;
    // The letters themselves are kept and just cut off from the page, so onResetFontAtlas can ask
    // for them again by index. The cast picks the overload that takes a texture pointer.
    for (auto& entry : _letters) {
        entry.second->setTextureAtlas(nullptr);
        entry.second->setTexture(static_cast<Texture2D*>(nullptr));
    }
    if (_reusedLetter != nullptr) _reusedLetter->setBatchNode(nullptr);
    for (SpriteBatchNode* batchNode : _batchNodes) batchNode->release();
    _batchNodes.clear();
    // The pointer stays until the reset event names the same atlas.
    giveBackFontAtlas(_fontAtlas);
}

void Label::onResetFontAtlas(FontAtlas* atlas)
{
    if (_fontAtlas == nullptr || _currentLabelType != LabelType::TTF || atlas != _fontAtlas) return;
    // The reference was already given back on the purge. Clearing the pointer keeps setFontAtlas
    // from giving it back a second time and from taking a new atlas at the same address for the
    // old one.
    _fontAtlas = nullptr;
    const float lineHeight = _lineHeight;
    const TTFConfig config = _fontConfig;
    setTTFConfig(config);
    // setTTFConfig loads the font's own line height, so one set by hand is restored here. A label
    // that failed to get its atlas has been reset to a system font and keeps the reset value.
    if (_currentLabelType != LabelType::SYSTEM_FONT && lineHeight != _lineHeight) {
        _lineHeight = lineHeight;
        _contentDirty = true;
    }
    // The indices are copied first because getLetter may change _letters, which would upset a loop
    // running over it.
    std::vector<int> indices;
    for (const auto& entry : _letters) indices.push_back(entry.first);
    for (int index : indices) getLetter(index);
}

// ---- system font ----

FontDefinition Label::getFontDefinition() const
{
    FontDefinition definition;
    definition._fontName = _systemFont;
    // The definition holds whole sizes, so 12.5 becomes 12.
    definition._fontSize = static_cast<int>(_systemFontSize);
    definition._alignment = _hAlignment;
    definition._vertAlignment = _vAlignment;
    definition._dimensions = Size(_labelWidth, _labelHeight);
    definition._fontFillColor = RGBByteColor(_textColor.r, _textColor.g, _textColor.b);
    definition._fontAlpha = _textColor.a;
    // The label makes its shadow as a second sprite, so the text's own texture must not contain
    // one.
    definition._shadowEnabled = false;
    definition._enableWrap = _enableWrap;
    definition._overflow = static_cast<int>(_overflow);
    // A stroke needs both the outline effect and a positive size; calling enableOutline with size
    // 0 on an outlined label therefore removes it.
    if (_currLabelEffect == LabelEffect::OUTLINE && _outlineSize > 0.0f) {
        definition._strokeEnabled = true;
        definition._strokeSize = _outlineSize;
        definition._strokeColor = RGBByteColor(static_cast<std::uint8_t>(static_cast<int>(_effectColorF.r * 255)),
                                               static_cast<std::uint8_t>(static_cast<int>(_effectColorF.g * 255)),
                                               static_cast<std::uint8_t>(static_cast<int>(_effectColorF.b * 255)));
        definition._strokeAlpha = static_cast<std::uint8_t>(static_cast<int>(_effectColorF.a * 255));
    } else {
        definition._strokeEnabled = false;
    }
    return definition;
}

void Label::setFontDefinition(const FontDefinition& textDefinition)
{
    // Name and size come first because a change in either makes this a system-font label, and
    // setTextColor and enableOutline below act according to the type.
    setSystemFontName(textDefinition._fontName);
    setSystemFontSize(static_cast<float>(textDefinition._fontSize));
    _hAlignment = textDefinition._alignment;
    _vAlignment = textDefinition._vertAlignment;
    setDimensions(textDefinition._dimensions.width, textDefinition._dimensions.height);
    const RGBByteColor& fill = textDefinition._fontFillColor;
    setTextColor(RGBAByteColor(fill.r, fill.g, fill.b, textDefinition._fontAlpha));
    // A definition without a stroke or shadow leaves ones that were enabled earlier in place. The
    // stroke size is cut to a whole number, so 1.5 is applied as 1.
    if (textDefinition._strokeEnabled && textDefinition._strokeSize > 0.0f) {
        const RGBByteColor& stroke = textDefinition._strokeColor;
        enableOutline(RGBAByteColor(stroke.r, stroke.g, stroke.b, textDefinition._strokeAlpha),
                      static_cast<int>(textDefinition._strokeSize));
    }
    if (textDefinition._shadowEnabled) {
        // Just the opacity comes from the definition; the shadow is black. An opacity of 0.5 gives
        // 127.
        enableShadow(RGBAByteColor(0, 0, 0, static_cast<std::uint8_t>(textDefinition._shadowOpacity * 255)),
                     textDefinition._shadowOffset, static_cast<int>(textDefinition._shadowBlur));
    }
}

// Gives the system-font sprite or shadow the label's drawing state.
namespace {

bool sameColour(const RGBAFloatColor& a, const RGBAFloatColor& b)
{
    // Exact comparison works because the colours come from bytes divided by 255, and equal bytes
    // give equal floats.
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

void adoptLabelState(Sprite* sprite, const Label& label, bool blendFuncDirty)
{
    if (blendFuncDirty) sprite->setBlendFunc(label.getBlendFunc());
    sprite->setCameraMask(label.getCameraMask());
    sprite->setGlobalZOrder(label.getGlobalZOrder());
    // With the anchor at (0, 0) the sprite's lower left corner sits on the label's origin, so the
    // picture fills the label's content box.
    sprite->setAnchorPoint(Vec2(0.0f, 0.0f));
    // Keeps the sprite beyond the autorelease pool; releaseSystemFontSprites gives this reference
    // back.
    sprite->retain();
    sprite->updateDisplayedColor(label.getDisplayedColor());
    sprite->updateDisplayedOpacity(label.getDisplayedOpacity());
}

} // namespace

void Label::createSpriteForSystemFont(const FontDefinition& definition)
{
    _currentLabelType = LabelType::SYSTEM_FONT;
    auto* texture = new (std::nothrow) Texture2D();
    if (texture == nullptr) return;
    // An empty or unrenderable text leaves an empty texture and so a zero content size.
    (void)texture->initWithString(_utf8Text.c_str(), definition);
    _textSprite = Sprite::createWithTexture(texture);
    // The sprite holds its own reference to the texture. If no sprite could be made, this release
    // frees the texture.
    texture->release();
    if (_textSprite == nullptr) {
        setContentSize(Size::ZERO);
        return;
    }
    // The rendered picture sets the label's size, and so its anchor and transform too.
    setContentSize(_textSprite->getContentSize());
    adoptLabelState(_textSprite, *this, _blendFuncDirty);
}

void Label::createShadowSpriteForSystemFont(const FontDefinition& definition)
{
    if (_textSprite == nullptr) return;
    // Without a stroke, and with a fill of the same colour and opacity, the shadow would look
    // exactly like the text, so both sprites share one texture.
    if (!definition._strokeEnabled && definition._fontFillColor == _shadowColor3B &&
        definition._fontAlpha == _shadowOpacity) {
        _shadowNode = Sprite::createWithTexture(_textSprite->getTexture());
    } else {
        // Fill and stroke both take the shadow colour, so outlined text casts a shadow of one
        // colour in the full outlined shape.
        FontDefinition shadowDefinition = definition;
        shadowDefinition._fontFillColor = _shadowColor3B;
        shadowDefinition._fontAlpha = _shadowOpacity;
        shadowDefinition._strokeColor = _shadowColor3B;
        shadowDefinition._strokeAlpha = _shadowOpacity;
        auto* texture = new (std::nothrow) Texture2D();
        if (texture == nullptr) return;
        (void)texture->initWithString(_utf8Text.c_str(), shadowDefinition);
        _shadowNode = Sprite::createWithTexture(texture);
        texture->release();
    }
    if (_shadowNode == nullptr) return;
    adoptLabelState(_shadowNode, *this, _blendFuncDirty);
    // The position is in the label's own space, because drawSelf visits the sprite with the
    // label's model-view transform.
    _shadowNode->setPosition(Vec2(_shadowOffset.width, _shadowOffset.height));
}

// ---- effects ----

void Label::enableOutline(const RGBAByteColor& outlineColor, int outlineSize)
{
    // A size of 0 or less has a meaning only for a label that is already outlined.
    if (outlineSize <= 0 && _currLabelEffect != LabelEffect::OUTLINE) return;
    const RGBAFloatColor colour(outlineColor.r / 255.0f, outlineColor.g / 255.0f, outlineColor.b / 255.0f,
                                outlineColor.a / 255.0f);
    if (_currentLabelType == LabelType::TTF) {
        _effectColorF = colour;
        // The outline is part of the rendered glyphs, so a new size needs another atlas. A new
        // colour is just a uniform and takes effect at the next draw.
        if (outlineSize >= 1 && _fontConfig.outlineSize != outlineSize) {
            TTFConfig config = _fontConfig;
            config.outlineSize = outlineSize;
            setTTFConfig(config);
        }
    } else if (!sameColour(_effectColorF, colour) || _outlineSize != static_cast<float>(outlineSize)) {
        _effectColorF = colour;
        _currLabelEffect = LabelEffect::OUTLINE;
        _contentDirty = true;
    }
    // Stored last because the comparison above needs the old size.
    _outlineSize = static_cast<float>(outlineSize);
}

void Label::enableGlow(const RGBAByteColor& glowColor)
{
    if (_currentLabelType != LabelType::TTF) return;
    // The glow shader reads distance-field pages, so the font is loaded again with them. The
    // outline is set to 0 because setTTFConfigInternal would otherwise switch the distance field
    // off again.
    if (!_fontConfig.distanceFieldEnabled) {
        TTFConfig config = _fontConfig;
        config.outlineSize = 0;
        config.distanceFieldEnabled = true;
        setTTFConfig(config);
        _contentDirty = true;
    }
    // Has to follow setTTFConfig, which sets the effect to NORMAL and chooses a program for that;
    // hence the second updateShaderProgram below.
    _currLabelEffect = LabelEffect::GLOW;
    _effectColorF = RGBAFloatColor(glowColor.r / 255.0f, glowColor.g / 255.0f, glowColor.b / 255.0f,
                                   glowColor.a / 255.0f);
    updateShaderProgram();
}

void Label::enableShadow(const RGBAByteColor& shadowColor, const Size& offset, int /*blurRadius*/)
{
    _shadowEnabled = true;
    // Makes visit compute the shadow's matrix even when the label has not moved.
    _shadowDirty = true;
    _shadowOffset = offset;
    const RGBByteColor previous = _shadowColor3B;
    _shadowColor3B = RGBByteColor(shadowColor.r, shadowColor.g, shadowColor.b);
    _shadowOpacity = shadowColor.a;
    // When the text sprite is up to date the shadow is adjusted at once: a new colour needs a new
    // sprite, a new offset just a new position. Otherwise updateContent builds it with the rest.
    if (!_systemFontDirty && !_contentDirty && _textSprite != nullptr) {
        if (_shadowNode == nullptr) {
            createShadowSpriteForSystemFont(getFontDefinition());
        } else if (previous != _shadowColor3B) {
            _shadowNode->release();
            _shadowNode = nullptr;
            createShadowSpriteForSystemFont(getFontDefinition());
        } else {
            _shadowNode->setPosition(Vec2(offset.width, offset.height));
        }
    }
    _shadowColor4F = RGBAFloatColor(shadowColor.r / 255.0f, shadowColor.g / 255.0f, shadowColor.b / 255.0f,
                                    shadowColor.a / 255.0f);
    // From now on draw sends these labels through onDraw, which passes matrices as uniforms, so
    // they need the program that applies them.
    if (_currentLabelType == LabelType::BMFONT || _currentLabelType == LabelType::CHARMAP) {
        Texture2D* page = _fontAtlas != nullptr ? _fontAtlas->getTexture(0) : nullptr;
        setGLProgramState(
            GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR, page));
    }
}

void Label::enableBold()
{
    // The test keeps the extra kerning from being added again when a bold config is applied a
    // second time.
    if (_boldEnabled) return;
    // Bold is a second drawing of the text 0.9 to the right, with one unit of kerning to make room
    // for it. onDraw replaces the white given here by the text colour.
    enableShadow(RGBAByteColor::WHITE, Size(0.9f, 0.0f), 0);
    if (_currentLabelType != LabelType::SYSTEM_FONT) setAdditionalKerning(_additionalKerning + 1.0f);
    _boldEnabled = true;
}

void Label::enableUnderline()
{
    if (_underlineNode != nullptr) return;
    _underlineNode = DrawNode::create(2.0f);
    if (_underlineNode == nullptr) return;
    // The high z-order draws the line after the letters.
    addChild(_underlineNode, 100000);
    _contentDirty = true;
}

void Label::enableStrikethrough()
{
    if (_strikethroughEnabled) return;
    // Uses the underline's node; the flag then makes drawUnderline put the line at mid-height, so
    // the label shows one line or the other.
    enableUnderline();
    _strikethroughEnabled = true;
}

void Label::enableItalics()
{
    // Skews the whole node, so it works for any font type and slants the children too.
    setRotationSkewX(12.0f);
}

void Label::disableEffect()
{
    disableEffect(LabelEffect::ALL);
}

void Label::disableEffect(LabelEffect effect)
{
    switch (effect) {
    case LabelEffect::OUTLINE:
        if (_currLabelEffect != LabelEffect::OUTLINE) break;
        if (_currentLabelType == LabelType::TTF) {
            TTFConfig config = _fontConfig;
            // Size 0 makes setTTFConfig load glyphs without an outline and choose a program to
            // match.
            config.outlineSize = 0;
            setTTFConfig(config);
        }
        _currLabelEffect = LabelEffect::NORMAL;
        _contentDirty = true;
        break;
    case LabelEffect::SHADOW:
        if (!_shadowEnabled) break;
        _shadowEnabled = false;
        if (_shadowNode != nullptr) {
            _shadowNode->release();
            _shadowNode = nullptr;
        }
        // Bitmap labels changed to another program for the shadow, so the choice is made again
        // without it.
        updateShaderProgram();
        break;
    case LabelEffect::GLOW:
        if (_currLabelEffect != LabelEffect::GLOW) break;
        // The distance-field pages stay; updateShaderProgram finds the plain distance-field shader
        // for them.
        _currLabelEffect = LabelEffect::NORMAL;
        updateShaderProgram();
        break;
    case LabelEffect::ITALICS:
        setRotationSkewX(0.0f);
        break;
    case LabelEffect::BOLD:
        if (!_boldEnabled) break;
        _boldEnabled = false;
        // Takes back the unit enableBold added and leaves any kerning the caller set.
        if (_currentLabelType != LabelType::SYSTEM_FONT) setAdditionalKerning(_additionalKerning - 1.0f);
        // Bold and enableShadow share one shadow, so this also removes a shadow the caller asked
        // for separately.
        disableEffect(LabelEffect::SHADOW);
        break;
    case LabelEffect::UNDERLINE:
        if (_underlineNode == nullptr) break;
        removeChild(_underlineNode, true);
        _underlineNode = nullptr;
        break;
    case LabelEffect::STRIKETHROUGH:
        _strikethroughEnabled = false;
        disableEffect(LabelEffect::UNDERLINE);
        break;
    case LabelEffect::ALL:
        // ALL is not in the list, so the recursion ends. Cases whose effect is already off do
        // nothing, for example the shadow that BOLD tries to remove again.
        for (LabelEffect each : {LabelEffect::SHADOW, LabelEffect::GLOW, LabelEffect::OUTLINE, LabelEffect::ITALICS,
                                 LabelEffect::BOLD, LabelEffect::UNDERLINE, LabelEffect::STRIKETHROUGH}) {
            disableEffect(each);
        }
        break;
    case LabelEffect::NORMAL:
        break;
    }
}

void Label::drawUnderline()
{
    _underlineNode->clear();
    if (_numberOfLines > 0) {
        // The text height is shared out evenly. A height of 60 with 3 lines gives a step of 20 and
        // a thickness of 20 / 6 = 3.3; the first line is drawn at y = 40 and the last at 0, and
        // striking through adds 10 to each.
        const float step = _textDesiredHeight / static_cast<float>(_numberOfLines);
        _underlineNode->setLineWidth(step / 6.0f);
        const RGBAFloatColor colour(_displayedColor.r / 255.0f, _displayedColor.g / 255.0f,
                                    _displayedColor.b / 255.0f, 1.0f);
        // The loop stops at the shorter of the two arrays, so a line count that runs ahead of the
        // recorded widths cannot make at() throw.
        const size_t recorded = std::min(_linesOffsetX.size(), _linesWidth.size());
        const int drawn = std::min(_numberOfLines, static_cast<int>(recorded));
        for (int i = 0; i < drawn; ++i) {
            const float offsetX = _linesOffsetX.at(static_cast<size_t>(i));
            float y = step * static_cast<float>(_numberOfLines - 1 - i);
            if (_strikethroughEnabled) y += step / 2.0f;
            _underlineNode->drawLine(Vec2(offsetX, y), Vec2(offsetX + _linesWidth.at(static_cast<size_t>(i)), y),
                                     colour);
        }
    } else if (_textSprite != nullptr) {
        // With no laid-out lines the sprite counts as one block: a single line as wide as the
        // picture, at its foot or halfway up, in the sprite's displayed colour and fully opaque.
        const Size size = _textSprite->getContentSize();
        _underlineNode->setLineWidth(size.height / 6.0f);
        const float y = _strikethroughEnabled ? size.height / 2.0f : 0.0f;
        const RGBByteColor& shown = _textSprite->getDisplayedColor();
        _underlineNode->drawLine(Vec2(0.0f, y), Vec2(size.width, y),
                                 RGBAFloatColor(shown.r / 255.0f, shown.g / 255.0f, shown.b / 255.0f, 1.0f));
    }
}

} // namespace engine
