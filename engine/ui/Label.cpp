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
#include "engine/renderer/TextureAtlas.h"
#include "engine/scene/Camera.h"
#include "engine/scene/SpriteBatchNode.h"
#include "engine/ui/Font.h"
#include "engine/ui/FontAtlas.h"

#include <new>

namespace engine {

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

void LabelLetter::draw(Renderer* /*renderer*/, const Mat4& /*transform*/, std::uint32_t /*flags*/)
{
}

void LabelLetter::setVisible(bool visible)
{
    _letterVisible = visible;
    updateColor();
}

void LabelLetter::updateColor()
{
    if (_textureAtlas == nullptr || _atlasIndex < 0) return;
    RGBAByteColor colour(_displayedColor.r, _displayedColor.g, _displayedColor.b,
                         _letterVisible ? _displayedOpacity : std::uint8_t(0));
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
        _transformToBatch = getNodeToParentTransform();
        writeBatchedPositions();
        if (_textureAtlas != nullptr && _atlasIndex >= 0) _textureAtlas->updateQuad(&_quad, _atlasIndex);
        _recursiveDirty = false;
        setDirty(false);
    }
    Node::updateTransform();
}

// ---- Label: creation and state ----

Label* Label::create()
{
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
    const TTFConfig config(fontFilePath, fontSize, GlyphCollection::DYNAMIC, nullptr, false, 0);
    if (setTTFConfig(config)) {
        setDimensions(dimensions.width, dimensions.height);
        setString(text);
    }
    return true;
}

Label::Label(TextHAlignment hAlignment, TextVAlignment vAlignment)
{
    setAnchorPoint(Vec2(0.5f, 0.5f));
    reset();
    _hAlignment = hAlignment;
    _vAlignment = vAlignment;
    if (_eventDispatcher == nullptr) return;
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
        Node::removeAllChildrenWithCleanup(true);
        _letters.clear();
        releaseAtlasPages();
    }
    if (_reusedLetter != nullptr) _reusedLetter->release();
    if (_eventDispatcher != nullptr) {
        _eventDispatcher->removeEventListener(_purgeTextureListener);
        _eventDispatcher->removeEventListener(_resetTextureListener);
    }
}

void Label::reset()
{
    removeAllChildrenWithCleanup(true);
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
    _originalFontSize = 0.0f;
    setRotationSkewX(0.0f);
}

// Drops the batch nodes and gives the atlas back; sprites pointing into the pages are detached first so no
// later colour or transform update writes into a freed atlas.
void Label::releaseAtlasPages()
{
    for (auto& entry : _letters) entry.second->setTextureAtlas(nullptr);
    if (_reusedLetter != nullptr) _reusedLetter->setBatchNode(nullptr);
    for (SpriteBatchNode* batchNode : _batchNodes) batchNode->release();
    _batchNodes.clear();
    if (_fontAtlas != nullptr) {
        FontAtlasCache::releaseFontAtlas(_fontAtlas);
        _fontAtlas = nullptr;
    }
}

// ---- fonts ----

bool Label::setTTFConfig(const TTFConfig& ttfConfig)
{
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
    _currentLabelType = LabelType::TTF;
    setFontAtlas(atlas, config.distanceFieldEnabled, true);
    _fontConfig = config;
    if (_fontConfig.outlineSize >= 1) {
        _fontConfig.distanceFieldEnabled = false;
        _useDistanceField = false;
        _useA8Shader = false;
        _currLabelEffect = LabelEffect::OUTLINE;
    } else {
        _currLabelEffect = LabelEffect::NORMAL;
    }
    updateShaderProgram();
    if (_fontConfig.italics) setRotationSkewX(12.0f);
    return true;
}

void Label::setFontAtlas(FontAtlas* atlas, bool distanceFieldEnabled, bool useA8Shader)
{
    if (atlas != nullptr) {
        _systemFontDirty = false;
        if (atlas == _fontAtlas) return;
        atlas->retain();
    }
    if (_fontAtlas != nullptr) releaseAtlasPages();
    _fontAtlas = atlas;
    if (_reusedLetter == nullptr) {
        _reusedLetter = Sprite::create();
        if (_reusedLetter != nullptr) {
            _reusedLetter->setOpacityModifyRGB(_isOpacityModifyRGB);
            _reusedLetter->retain();
            _reusedLetter->setAnchorPoint(Vec2(0.0f, 1.0f));
        }
    }
    if (_fontAtlas != nullptr) {
        _lineHeight = _fontAtlas->getLineHeight();
        _contentDirty = true;
        _systemFontDirty = false;
    }
    _useDistanceField = distanceFieldEnabled;
    _useA8Shader = useA8Shader;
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
    if (effectUniforms) {
        _uniformEffectColor = program->getUniformLocation("u_effectColor");
        if (_currLabelEffect == LabelEffect::OUTLINE) _uniformEffectType = program->getUniformLocation("u_effectType");
    }
    _uniformTextColor = program->getUniformLocation("u_textColor");
}

void Label::setSystemFontName(const std::string& fontName)
{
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
    if (StringUtils::UTF8ToUTF32(text, utf32)) {
        _utf32Text = utf32;
    } else {
        log("Label::setString: the text is not valid UTF-8; the previous letters stay");
    }
}

void Label::setTextColor(const RGBAByteColor& color)
{
    if (_currentLabelType == LabelType::SYSTEM_FONT && color != _textColor) _contentDirty = true;
    _textColor = color;
    _textColorF = RGBAFloatColor(color.r / 255.0f, color.g / 255.0f, color.b / 255.0f, color.a / 255.0f);
}

void Label::setBlendFunc(const BlendFunc& blendFunc)
{
    _blendFunc = blendFunc;
    _blendFuncDirty = true;
}

void Label::setDimensions(float width, float height)
{
    if (_overflow == Overflow::RESIZE_HEIGHT) height = 0.0f;
    if (height == _labelHeight && width == _labelWidth) return;
    _labelWidth = width;
    _labelHeight = height;
    _labelDimensions = Size(width, height);
    _maxLineWidth = width;
    _contentDirty = true;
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
    _lengthOfString = static_cast<int>(_utf32Text.length());
    return _lengthOfString;
}

int Label::getStringNumLines()
{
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
        return _lineHeight * _bmfontScale;
    }
    return 0.0f;
}

// ---- content ----

void Label::updateContent()
{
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
    bool finished = true;
    if (_fontAtlas != nullptr) {
        std::u32string utf32;
        if (StringUtils::UTF8ToUTF32(_utf8Text, utf32)) _utf32Text = utf32;
        computeHorizontalKernings(_utf32Text);
        finished = alignText();
    } else {
        // No text-to-bitmap service renders system-font text here: the label shows nothing.
        setContentSize(Size::ZERO);
    }
    if (finished) _contentDirty = false;
}

std::string Label::getDescription() const
{
    return StringUtils::format("<Label | Tag = %d, Label = >", _tag) + _utf8Text;
}

const Size& Label::getContentSize() const
{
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
    _letters.clear();
}

// ---- colour ----

void Label::updateDisplayedColor(const RGBByteColor& parentColor)
{
    Node::updateDisplayedColor(parentColor);
    for (auto& entry : _letters) entry.second->updateDisplayedColor(_displayedColor);
}

void Label::updateDisplayedOpacity(std::uint8_t parentOpacity)
{
    Node::updateDisplayedOpacity(parentOpacity);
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
    if (_batchNodes.empty()) return;
    RGBAByteColor colour(_displayedColor.r, _displayedColor.g, _displayedColor.b, _displayedOpacity);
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
    if (!_visible || (_utf8Text.empty() && _children.empty())) return;
    if (_systemFontDirty || _contentDirty) updateContent();
    const std::uint32_t flags = processParentFlags(parentTransform, parentFlags);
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
    if (_children.empty() && !visibleByCamera) return;

    _director->pushMatrix(MatrixStackType::MODELVIEW);
    _director->loadMatrix(MatrixStackType::MODELVIEW, _modelViewTransform);
    if (_children.empty()) {
        drawSelf(visibleByCamera, renderer, flags);
    } else {
        sortAllChildren();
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
    if (visibleByCamera && !_utf8Text.empty()) draw(renderer, _modelViewTransform, flags);
}

void Label::draw(Renderer* renderer, const Mat4& transform, std::uint32_t flags)
{
    if (_batchNodes.empty() || _lengthOfString <= 0) return;
    const bool transformUpdated = (flags & FLAG_TRANSFORM_DIRTY) != 0;
    Camera* camera = Camera::getVisitingCamera();
    if (camera != Camera::getDefaultCamera() || transformUpdated ||
        (camera != nullptr && camera->isViewProjectionUpdated())) {
        _insideBounds = renderer->checkVisibility(transform, _contentSize);
    }
    if (!_insideBounds) return;
    // Bitmap-font and char-map labels would draw as one quad command; only the atlas kinds built here reach
    // this point, and they draw through the custom command.
    _customCommand.init(_globalZOrder, transform, static_cast<int>(flags));
    _customCommand.func = [this, transform, transformUpdated] { onDraw(transform, transformUpdated); };
    renderer->addCommand(&_customCommand);
}

void Label::onDraw(const Mat4& transform, bool /*transformUpdated*/)
{
    GLProgram* program = getGLProgram();
    if (program == nullptr) return;
    program->use();
    GL::blendFunc(_blendFunc.src, _blendFunc.dst);
    program->setUniformsForBuiltins(transform);
    for (auto& entry : _letters) entry.second->updateTransform();
    if (_currentLabelType == LabelType::TTF) {
        const RGBAFloatColor& effect = _effectColorF;
        const RGBAFloatColor& text = _textColorF;
        switch (_currLabelEffect) {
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
    drawAllPages();
}

void Label::drawAllPages()
{
    for (SpriteBatchNode* batchNode : _batchNodes) batchNode->getTextureAtlas()->drawQuads();
}

// ---- font atlas purge and reset ----

void Label::onPurgeFontAtlas(FontAtlas* atlas)
{
    if (_fontAtlas == nullptr || _currentLabelType != LabelType::TTF || atlas != _fontAtlas) return;
    for (auto& entry : _letters) {
        entry.second->setTextureAtlas(nullptr);
        entry.second->setTexture(static_cast<Texture2D*>(nullptr));
    }
    if (_reusedLetter != nullptr) _reusedLetter->setBatchNode(nullptr);
    for (SpriteBatchNode* batchNode : _batchNodes) batchNode->release();
    _batchNodes.clear();
    // The pointer stays until the reset event names the same atlas.
    FontAtlasCache::releaseFontAtlas(_fontAtlas);
}

void Label::onResetFontAtlas(FontAtlas* atlas)
{
    if (_fontAtlas == nullptr || _currentLabelType != LabelType::TTF || atlas != _fontAtlas) return;
    _fontAtlas = nullptr;
    const float lineHeight = _lineHeight;
    const TTFConfig config = _fontConfig;
    setTTFConfig(config);
    if (_currentLabelType != LabelType::SYSTEM_FONT && lineHeight != _lineHeight) {
        _lineHeight = lineHeight;
        _contentDirty = true;
    }
    std::vector<int> indices;
    for (const auto& entry : _letters) indices.push_back(entry.first);
    for (int index : indices) getLetter(index);
}

} // namespace engine
