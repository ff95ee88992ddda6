// The label's layout: line breaking, alignment, the overflow modes and the letter quads.
#include "engine/ui/Label.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/StringUtils.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureAtlas.h"
#include "engine/scene/SpriteBatchNode.h"
#include "engine/ui/FontAtlas.h"
#include "engine/ui/FontFNT.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace engine {

namespace {

// Sizes closer to zero than this count as zero when a letter sprite is scaled.
constexpr float kFloatEpsilon = 1.1920929e-7f;

float contentScaleFactor()
{
    return Director::getInstance()->getContentScaleFactor();
}

} // namespace

// Layout, quad building and letter sprites share this lookup, so they agree on which letters have
// a glyph. False means the letter takes no room and gets no quad.
bool Label::letterDefinition(char32_t letter, FontLetterDefinition& definition) const
{
    if (_fontAtlas == nullptr) return false;
    // A non-breaking space draws like a space.
    const char32_t lookup = letter == 0x00A0 ? U' ' : letter;
    return _fontAtlas->getLetterDefinitionForChar(lookup, definition) && definition.validDefinition;
}

bool Label::alignText()
{
    if (_fontAtlas == nullptr || _utf32Text.empty()) {
        // Quads and handed-out letters of an earlier text must not outlive it.
        clearQuads();
        _lengthOfString = 0;
        _numberOfLines = 0;
        _linesWidth.clear();
        _linesOffsetX.clear();
        updateLetterSprites();
        setContentSize(Size::ZERO);
        return true;
    }
    // Definitions are prepared before the pages are counted, so a page added for new letters gets
    // its batch node in this same pass.
    _fontAtlas->prepareLetterDefinitions(_utf32Text);
    // Starting at the number of existing nodes keeps index and page number equal: with two nodes
    // the loop begins at page 2. updateQuads relies on that when it indexes _batchNodes by
    // textureID.
    for (int page = static_cast<int>(_batchNodes.size());; ++page) {
        Texture2D* texture = _fontAtlas->getTexture(page);
        if (texture == nullptr) break;
        SpriteBatchNode* batchNode = SpriteBatchNode::createWithTexture(texture, 29);
        if (batchNode == nullptr) break;
        _isOpacityModifyRGB = texture->hasPremultipliedAlpha();
        _blendFunc = batchNode->getBlendFunc();
        batchNode->setAnchorPoint(Vec2(0.0f, 1.0f));
        batchNode->setPosition(Vec2(0.0f, 0.0f));
        // The vector holds plain pointers, so the label needs its own reference to keep the node
        // alive.
        batchNode->retain();
        _batchNodes.push_back(batchNode);
    }
    if (_batchNodes.empty() || _reusedLetter == nullptr) return true;
    if (_batchNodes.size() == 1) _batchNodes[0]->reserveCapacity(static_cast<ssize_t>(_utf32Text.size()));
    _reusedLetter->setBatchNode(_batchNodes[0]);

    layoutLines();
    // Height is settled before any quad is built, because the vertical test needs only the line
    // layout.
    if (isShrinking() && getRenderingFontSize() > 0.0f && isVerticalClamp()) {
        shrinkLabelToContentSize(&Label::isVerticalClamp);
    }
    // Failure is possible only in shrink mode without forced clamping, so the forced second call
    // below cannot fail.
    if (!updateQuads()) {
        if (isShrinking() && shrinkLabelToContentSize(&Label::isHorizontalClamp)) return false;
        // No smaller size helps: clip what does not fit instead of failing on every visit.
        updateQuads(true);
    }
    // Runs after updateQuads, which assigns the atlas indices that the handed-out sprites take
    // over.
    updateLetterSprites();
    updateColor();
    return true;
}

// The wrapping appends to _linesWidth, so the list must start empty, and the alignment comes last
// because it reads the line widths, content size and text height that the wrapping leaves. Without
// a maximum width no line wraps, so single letters serve as tokens there.
void Label::layoutLines()
{
    _lengthOfString = 0;
    _textDesiredHeight = 0.0f;
    _linesWidth.clear();
    if (_maxLineWidth > 0.0f && !_lineBreakWithoutSpaces) {
        multilineTextWrapByWord();
    } else {
        multilineTextWrapByChar();
    }
    computeAlignmentOffset();
}

bool Label::multilineTextWrapByWord()
{
    return multilineTextWrap(&Label::getFirstWordLen);
}

bool Label::multilineTextWrapByChar()
{
    return multilineTextWrap(&Label::getFirstCharLen);
}

int Label::getFirstCharLen(const std::u32string& /*text*/, int /*startIndex*/, int /*textLength*/) const
{
    // One-letter tokens allow a line to break between any two letters.
    return 1;
}

// Counts the letters from startIndex that must stay together. A space or CJK letter ends the word
// unless it is non-breaking, and so does a letter without a glyph. In "ab cd" the tokens are 2, 1
// and 2 letters long.
int Label::getFirstWordLen(const std::u32string& text, int startIndex, int textLength) const
{
    const float csf = contentScaleFactor();
    const float scale = _bmfontScale;
    int length = 0;
    int run = 0;
    for (int index = startIndex; index < textLength; ++index) {
        const char32_t letter = text[index];
        if (letter == U'\n') break;
        const bool breaking = StringUtils::isUnicodeSpace(letter) || StringUtils::isCJKUnicode(letter);
        if (breaking && !StringUtils::isUnicodeNonBreaking(letter)) break;
        FontLetterDefinition definition;
        if (!letterDefinition(letter, definition)) break;
        // A word wider than a whole line is cut where the line would end. With a maximum of 100,
        // scales of 1, no kerning, and letters 28 wide advancing by 30, the fourth would reach
        // 118, so the token is 3 letters.
        if (_maxLineWidth > 0.0f) {
            const float letterX = (definition.offsetX * scale + static_cast<float>(run)) / csf;
            if (letterX + scale * definition.width > _maxLineWidth) break;
        }
        // The running width is a whole number, so the fraction is dropped after each letter: two
        // advances of 7.5 give 7, then 14.
        run = static_cast<int>(static_cast<float>(run) + scale * static_cast<float>(definition.xAdvance) +
                               _additionalKerning);
        ++length;
    }
    // At least 1, even for a lone space or a letter without a glyph, or the caller's index would
    // stand still.
    return length == 0 ? 1 : length;
}

// Tokens are laid out whole; a token that crosses the max line width starts again on a new line. Spaces
// never start a line, and the spaces ending a wrapped line do not count towards its width.
bool Label::multilineTextWrap(TokenLength tokenLength)
{
    const int textLength = getStringLength();
    const float csf = contentScaleFactor();
    // Refreshed before the first token is measured, since getFirstWordLen reads the stored scale.
    const float scale = updateBMFontScale();
    // The pen moves in pixels and is divided by the content scale when a position is recorded, so
    // the spacing, given in points, is multiplied up here. Line height 20, spacing 2 and content
    // scale 2 make a step of 24 pixels, or 12 points.
    const float lineStep = _lineHeight * scale + _lineSpacing * csf;
    int index = 0;
    int lineIndex = 0;
    float nextTokenX = 0.0f;
    float nextTokenY = 0.0f;
    float letterRight = 0.0f;
    float nextWhitespaceWidth = 0.0f;
    float highestY = 0.0f;
    float lowestY = 0.0f;
    // Cleared by a backspace character for the next letter with a glyph: that letter is placed but
    // does not move the pen and cannot cause a wrap.
    bool nextChangeSize = true;
    FontLetterDefinition definition;

    while (index < textLength) {
        char32_t letter = _utf32Text[index];
        if (letter == U'\n') {
            _linesWidth.push_back(letterRight);
            letterRight = 0.0f;
            ++lineIndex;
            nextTokenX = 0.0f;
            nextTokenY -= lineStep;
            recordPlaceholderInfo(index, letter);
            ++index;
            continue;
        }
        const int tokenLen = (this->*tokenLength)(_utf32Text, index, textLength);
        // The token is placed on working copies, which are committed only once all of it fits.
        // After a wrap they are dropped and the same token is laid out again, overwriting the
        // letters already recorded.
        float tokenHighestY = highestY;
        float tokenLowestY = lowestY;
        float tokenRight = letterRight;
        float nextLetterX = nextTokenX;
        float whitespaceWidth = nextWhitespaceWidth;
        bool newLine = false;
        for (int offset = 0; offset < tokenLen; ++offset) {
            const int letterIndex = index + offset;
            letter = _utf32Text[letterIndex];
            if (letter == U'\r') {
                recordPlaceholderInfo(letterIndex, letter);
                continue;
            }
            if (letter == U'\b') {
                nextChangeSize = false;
                recordPlaceholderInfo(letterIndex, letter);
                continue;
            }
            if (!letterDefinition(letter, definition)) {
                recordPlaceholderInfo(letterIndex, letter);
                continue;
            }
            const float letterX = (nextLetterX + definition.offsetX * scale) / csf;
            // The token must start past the line's left edge to wrap. At the edge it stays however
            // wide it is; otherwise it would move to a new line again and again and the loop would
            // not end.
            if (_enableWrap && _maxLineWidth > 0.0f && nextTokenX > 0.0f &&
                letterX + definition.width * scale > _maxLineWidth && !StringUtils::isUnicodeSpace(letter) &&
                nextChangeSize) {
                // The trailing spaces come off the finished line: a right edge of 70 with a
                // 10-wide space at the end is stored as 60.
                _linesWidth.push_back(letterRight - nextWhitespaceWidth);
                nextWhitespaceWidth = 0.0f;
                letterRight = 0.0f;
                ++lineIndex;
                nextTokenX = 0.0f;
                nextTokenY -= lineStep;
                newLine = true;
                break;
            }
            // The first line's top is y 0 and later lines go negative; _letterOffsetY moves them
            // into the label's box when quads are built. The point is the glyph's top left corner.
            const Vec2 position(letterX, (nextTokenY - definition.offsetY * scale) / csf);
            recordLetterInfo(position, letter, letterIndex, lineIndex);
            if (nextChangeSize) {
                // Kerning for a pair is stored under its second letter, so the last letter has
                // none to read, and the index must also stay within the array's own length.
                const bool hasKerning =
                    _horizontalKernings != nullptr && letterIndex < textLength - 1 &&
                    letterIndex + 1 < _horizontalKerningCount;
                const float kerning = hasKerning ? static_cast<float>(_horizontalKernings[letterIndex + 1]) : 0.0f;
                const float advance =
                    kerning + static_cast<float>(definition.xAdvance) * scale + _additionalKerning;
                nextLetterX += advance;
                tokenRight = nextLetterX / csf;
                // Consecutive spaces add up, and any other letter that advances the pen sets the
                // sum back to 0, so it holds just the whitespace ending the line so far.
                whitespaceWidth = StringUtils::isUnicodeSpace(letter) ? whitespaceWidth + advance / csf : 0.0f;
            }
            nextChangeSize = true;
            tokenHighestY = std::max(tokenHighestY, position.y);
            tokenLowestY = std::min(tokenLowestY, position.y - definition.height * scale);
        }
        // The index has not moved, so the next round takes the same token at the start of the new
        // line.
        if (newLine) continue;
        nextTokenX = nextLetterX;
        letterRight = tokenRight;
        nextWhitespaceWidth = whitespaceWidth;
        highestY = tokenHighestY;
        lowestY = tokenLowestY;
        index += tokenLen;
    }

    float longestLine = 0.0f;
    // A text that stayed on one line keeps its trailing spaces in its width; with several lines,
    // the last one loses them.
    if (_linesWidth.empty()) {
        _linesWidth.push_back(letterRight);
        longestLine = letterRight;
    } else {
        _linesWidth.push_back(letterRight - nextWhitespaceWidth);
        for (float width : _linesWidth) longestLine = std::max(longestLine, width);
    }
    _numberOfLines = lineIndex + 1;
    // Spacing counts only between lines: 3 lines of height 20 with spacing 2 and both scales at 1
    // need 64.
    _textDesiredHeight = static_cast<float>(_numberOfLines) * _lineHeight * scale / csf;
    if (_numberOfLines > 1) _textDesiredHeight += static_cast<float>(_numberOfLines - 1) * _lineSpacing;

    // A fixed width or height wins over the measured one; 0 lets the label follow its text.
    const Size contentSize(_labelWidth > 0.0f ? _labelWidth : longestLine,
                           _labelHeight > 0.0f ? _labelHeight : _textDesiredHeight);
    setContentSize(contentSize);
    // The vertical clip limits are widened by as much as glyphs stick out of the text block, so
    // accents or tails are not cut off when the text itself fits. A lowest point of -66 in a
    // 64-high text puts the lower limit at -2.
    _tailoredTopY = contentSize.height;
    if (highestY > 0.0f) _tailoredTopY += highestY;
    _tailoredBottomY = 0.0f;
    if (lowestY < -_textDesiredHeight) _tailoredBottomY = _textDesiredHeight + lowestY;
    return true;
}

// Entries match text positions one to one, and the list only grows here, so _lengthOfString tells
// readers where to stop. The atlas index stays -1 until updateQuads gives the letter a quad.
void Label::recordLetterInfo(const Vec2& point, char32_t utf32Char, int letterIndex, int lineIndex)
{
    if (static_cast<size_t>(letterIndex) >= _lettersInfo.size()) _lettersInfo.resize(letterIndex + 1);
    LetterInfo& info = _lettersInfo[letterIndex];
    FontLetterDefinition definition;
    info.utf32Char = utf32Char;
    info.valid = letterDefinition(utf32Char, definition);
    info.positionX = point.x;
    info.positionY = point.y;
    info.atlasIndex = -1;
    info.lineIndex = lineIndex;
}

// Holds the place of a character that draws nothing, so later entries keep their index. Position
// and line are left as they were, because readers check valid first.
void Label::recordPlaceholderInfo(int letterIndex, char32_t utf32Char)
{
    if (static_cast<size_t>(letterIndex) >= _lettersInfo.size()) _lettersInfo.resize(letterIndex + 1);
    LetterInfo& info = _lettersInfo[letterIndex];
    info.utf32Char = utf32Char;
    info.valid = false;
    info.atlasIndex = -1;
}

float Label::updateBMFontScale()
{
    // Bitmap fonts scale their metrics to the requested size; no other font kind is scaled.
    _bmfontScale = 1.0f;
    // The cast below depends on this check: only a bitmap-font label may treat its font as a
    // FontFNT.
    if (_currentLabelType != LabelType::BMFONT || _fontAtlas == nullptr) return _bmfontScale;
    const auto* font = static_cast<const FontFNT*>(_fontAtlas->getFont());
    const int nominal = font != nullptr ? font->getNominalFontSize() : 0;
    // A font without a size line cannot be scaled.
    if (nominal != 0) _bmfontScale = _bmFontSize * contentScaleFactor() / static_cast<float>(nominal);
    return _bmfontScale;
}

// Needs the results of the wrapping. A 120-wide line in a 200-wide label is shifted by 0, 40 or 80
// for left, centre and right.
void Label::computeAlignmentOffset()
{
    _linesOffsetX.clear();
    const float width = _contentSize.width;
    for (float lineWidth : _linesWidth) {
        switch (_hAlignment) {
        case TextHAlignment::LEFT:
            _linesOffsetX.push_back(0.0f);
            break;
        case TextHAlignment::CENTER:
            _linesOffsetX.push_back((width - lineWidth) / 2.0f);
            break;
        case TextHAlignment::RIGHT:
            _linesOffsetX.push_back(width - lineWidth);
            break;
        }
    }
    // The offset is the height of the text block's top edge: for 60 of text in a label 100 high it
    // is 100 at the top, 80 in the centre and 60 at the bottom. Text taller than the label sticks
    // out on the side away from the alignment.
    switch (_vAlignment) {
    case TextVAlignment::TOP:
        _letterOffsetY = _contentSize.height;
        break;
    case TextVAlignment::CENTER:
        _letterOffsetY = (_contentSize.height + _textDesiredHeight) / 2.0f;
        break;
    case TextVAlignment::BOTTOM:
        _letterOffsetY = _textDesiredHeight;
        break;
    }
}

void Label::clearQuads()
{
    for (SpriteBatchNode* batchNode : _batchNodes) batchNode->getTextureAtlas()->removeAllQuads();
}

// Turns the recorded letters into quads, one batch node per page. It returns false at the first
// letter that calls for a smaller font, leaving a partial set; the next call starts by clearing
// it.
bool Label::updateQuads(bool forceClamp)
{
    clearQuads();
    const float scale = _bmfontScale;
    const int count = std::min(_lengthOfString, static_cast<int>(_lettersInfo.size()));
    for (int i = 0; i < count; ++i) {
        LetterInfo& info = _lettersInfo[i];
        info.atlasIndex = -1;
        FontLetterDefinition definition;
        if (!info.valid || !letterDefinition(info.utf32Char, definition)) continue;
        Rect rect(definition.U, definition.V, definition.width, definition.height);
        float py = info.positionY + _letterOffsetY;
        // Only a label of fixed height cuts letters. At scale 1, with the limit at 50, a glyph 20
        // high whose top is at 56 loses its upper 6: the texture rectangle starts 6 lower, is 14
        // high and is drawn from 50.
        if (_labelHeight > 0.0f) {
            if (py > _tailoredTopY) {
                const float clipTop = py - _tailoredTopY;
                rect.origin.y += clipTop;
                rect.size.height -= clipTop;
                py = _tailoredTopY;
            }
            if (py - definition.height * scale < _tailoredBottomY) {
                rect.size.height = py < _tailoredBottomY ? 0.0f : py - _tailoredBottomY;
            }
        }
        const size_t line = static_cast<size_t>(info.lineIndex);
        const float lineOffsetX = line < _linesOffsetX.size() ? _linesOffsetX[line] : 0.0f;
        if (_labelWidth > 0.0f) {
            // A letter counts as outside once its centre has crossed the edge. In a label 100
            // wide, a 16-wide letter at 90 has its centre at 98 and stays; at 94 the centre is 102
            // and it is out.
            const float centerX = info.positionX + definition.width * scale / 2.0f + lineOffsetX;
            bool outside = centerX > _contentSize.width || centerX < 0.0f;
            // With wrapping on, a letter past the edge matters only if its whole line is wider
            // than the label.
            if (outside && _enableWrap) outside = line < _linesWidth.size() && _linesWidth[line] > _contentSize.width;
            if (outside) {
                // A smaller font is asked for only when the label is wider than this letter;
                // otherwise the letter is dropped below by giving it no width.
                if (isShrinking() && !forceClamp && _contentSize.width > definition.width) {
                    return false;
                }
                if (_overflow == Overflow::CLAMP || _overflow == Overflow::SHRINK || forceClamp) rect.size.width = 0.0f;
            }
        }
        const size_t page = static_cast<size_t>(definition.textureID);
        // Letters skipped here keep atlas index -1, which getLetter reads as having no quad.
        if (rect.size.width <= 0.0f || rect.size.height <= 0.0f || page >= _batchNodes.size()) continue;
        // One sprite serves as the template for all quads: it is set up for a letter, its quad is
        // copied into the batch, and it is used again for the next.
        _reusedLetter->setTextureRect(rect, false, rect.size);
        _reusedLetter->setPosition(info.positionX + lineOffsetX, py);
        SpriteBatchNode* batchNode = _batchNodes[page];
        // Taken before the insertion, so the total is the index of the slot about to be filled at
        // the end of the page.
        info.atlasIndex = static_cast<int>(batchNode->getTextureAtlas()->getTotalQuads());
        updateLetterSpriteScale(_reusedLetter);
        batchNode->insertQuadFromSprite(_reusedLetter, info.atlasIndex);
    }
    return true;
}

// _bmFontSize starts at -1, so labels without a bitmap font normally end in the last branch at
// scale 1. A size of zero hides the letter by scaling it to nothing.
void Label::updateLetterSpriteScale(Sprite* sprite) const
{
    if (_currentLabelType == LabelType::BMFONT && _bmFontSize > 0.0f) {
        sprite->setScale(_bmfontScale);
    } else if (std::fabs(_bmFontSize) < kFloatEpsilon) {
        sprite->setScale(0.0f);
    } else {
        sprite->setScale(1.0f);
    }
}

// Without a fixed height the content is exactly as high as the text, so this is false and no
// vertical shrink starts.
bool Label::isVerticalClamp() const
{
    return _textDesiredHeight > _contentSize.height;
}

// Works from recorded positions and line widths alone, so it can judge a trial size for which no
// quads were built. Alignment shifts are left out.
bool Label::isHorizontalClamp() const
{
    if (_labelWidth <= 0.0f) return false;
    const int count = std::min(_lengthOfString, static_cast<int>(_lettersInfo.size()));
    for (int i = 0; i < count; ++i) {
        const LetterInfo& info = _lettersInfo[i];
        FontLetterDefinition definition;
        if (!info.valid || !letterDefinition(info.utf32Char, definition)) continue;
        const float centerX = info.positionX + definition.width * _bmfontScale / 2.0f;
        if (centerX <= _contentSize.width) continue;
        const size_t line = static_cast<size_t>(info.lineIndex);
        if (!_enableWrap || (line < _linesWidth.size() && _linesWidth[line] > _contentSize.width)) return true;
    }
    return false;
}

// Trial sizes measure with scaled copies of the glyphs already rendered; only the chosen size is rendered.
bool Label::shrinkLabelToContentSize(bool (Label::*isClamped)() const)
{
    const float fontSize = getRenderingFontSize();
    if (fontSize <= 0.0f) return false;
    // Each distinct letter is scaled once. The space is added because a non-breaking space is
    // looked up as a space and must shrink with the rest even if the text has no plain one.
    std::u32string letters = _utf32Text + U' ';
    std::sort(letters.begin(), letters.end());
    letters.erase(std::unique(letters.begin(), letters.end()), letters.end());
    // Holds the unscaled definitions. Trials scale from these, so rounding does not build up from
    // step to step, and they are put back at the end.
    std::vector<std::pair<char32_t, FontLetterDefinition>> kept;
    for (char32_t letter : letters) {
        FontLetterDefinition definition;
        if (_fontAtlas->getLetterDefinitionForChar(letter, definition)) kept.emplace_back(letter, definition);
    }
    const float keptLineHeight = _lineHeight;

    int steps = 0;
    // Tries one point less each round. From size 20 the third trial is 17, a factor of 0.85, which
    // turns an advance of 10 into 8 because the fraction is dropped.
    while ((this->*isClamped)()) {
        ++steps;
        const float size = fontSize - static_cast<float>(steps);
        if (size <= 0.0f) break;
        const float factor = size / fontSize;
        for (const auto& entry : kept) {
            FontLetterDefinition definition = entry.second;
            definition.width *= factor;
            definition.height *= factor;
            definition.offsetX *= factor;
            definition.offsetY *= factor;
            definition.xAdvance = static_cast<int>(static_cast<float>(definition.xAdvance) * factor);
            _fontAtlas->addLetterDefinition(entry.first, definition);
        }
        // Line height shrinks along with the glyphs, or a text that is too tall would stay so at
        // every trial size.
        _lineHeight = keptLineHeight * factor;
        layoutLines();
    }
    // Line height and definitions go back to their real values before any return or rebuild, since
    // the atlas must not keep the scaled copies.
    _lineHeight = keptLineHeight;
    for (const auto& entry : kept) _fontAtlas->addLetterDefinition(entry.first, entry.second);
    // The text fitted at its present size, so no trial ran and the existing layout still holds.
    if (steps == 0) return false;

    // Never below one point: a font of no size shows nothing. A size no smaller than the current one ends the
    // search, or the rebuild would lay out and shrink again without end.
    const float newSize = std::max(fontSize - static_cast<float>(steps), 1.0f);
    if (newSize >= fontSize) {
        // The trial layouts are stale: lay out again at the size in use.
        layoutLines();
        return false;
    }
    scaleFontSizeDown(newSize);
    return true;
}

// Works in both directions: restoreFontSize passes the larger base size. Apart from the char map,
// each kind has its size changed first and its content updated afterwards.
void Label::scaleFontSizeDown(float fontSize)
{
    switch (_currentLabelType) {
    case LabelType::SYSTEM_FONT:
        setSystemFontSize(fontSize);
        break;
    case LabelType::TTF: {
        TTFConfig config = _fontConfig;
        config.fontSize = fontSize;
        setTTFConfigInternal(config);
        break;
    }
    case LabelType::BMFONT:
        setBMFontSize(fontSize);
        break;
    case LabelType::CHARMAP:
        // A char map has one fixed size: there is nothing to rebuild.
        return;
    }
    updateContent();
}

void Label::restoreFontSize()
{
    // Shrinking goes in steps of a point, so a smaller difference is left alone: 20 against 17 is
    // restored, 20 against 19.5 is not.
    if (_originalFontSize - getRenderingFontSize() >= 1.0f) scaleFontSizeDown(_originalFontSize);
}

// Sets the base size without comparing it to the one in use and, unlike scaleFontSizeDown, without
// updating the content itself. A char map is left as it is.
void Label::rescaleWithBaseFontSize()
{
    if (_currentLabelType == LabelType::SYSTEM_FONT) {
        setSystemFontSize(_originalFontSize);
    } else if (_currentLabelType == LabelType::TTF) {
        TTFConfig config = _fontConfig;
        config.fontSize = _originalFontSize;
        setTTFConfigInternal(config);
    } else if (_currentLabelType == LabelType::BMFONT) {
        setBMFontSize(_originalFontSize);
    }
}

void Label::setOverflow(Overflow overflow)
{
    if (overflow == _overflow) return;
    // A char map cannot change size, so the request is dropped and the previous mode stays.
    if (_currentLabelType == LabelType::CHARMAP && overflow == Overflow::SHRINK) return;
    if (overflow == Overflow::RESIZE_HEIGHT) {
        // Height 0 lets the content size follow the text, and the wrapping switched on below lets
        // it grow downwards, not sideways.
        setDimensions(_labelDimensions.width, 0.0f);
        if (!_enableWrap) {
            _enableWrap = true;
            restoreFontSize();
            _contentDirty = true;
        }
    }
    // The mode is stored before the size is restored, because that step may rebuild the content
    // and the layout reads the mode. Text that had been shrunk returns to its base size and is
    // shrunk again only if the new mode calls for it.
    _overflow = overflow;
    restoreFontSize();
    _contentDirty = true;
}

// ---- letters as sprites ----

Sprite* Label::getLetter(int letterIndex)
{
    if (_systemFontDirty || _currentLabelType == LabelType::SYSTEM_FONT) return nullptr;
    // Pending changes are applied first, so the index is checked against the letters of the
    // current text.
    if (_contentDirty) updateContent();
    if (letterIndex < 0 || letterIndex >= _lengthOfString ||
        static_cast<size_t>(letterIndex) >= _lettersInfo.size()) {
        return nullptr;
    }
    const LetterInfo& info = _lettersInfo[letterIndex];
    if (!info.valid || info.atlasIndex < 0) return nullptr;
    const auto found = _letters.find(letterIndex);
    // Repeated calls for one index return the same sprite, so two sprites do not compete for one
    // quad.
    if (found != _letters.end()) return found->second;

    FontLetterDefinition definition;
    letterDefinition(info.utf32Char, definition);
    const size_t page = static_cast<size_t>(definition.textureID);
    LabelLetter* letter = nullptr;
    if (definition.width <= 0.0f || definition.height <= 0.0f || page >= _batchNodes.size()) {
        letter = LabelLetter::create();
    } else {
        const float scale = updateBMFontScale();
        const Rect rect(definition.U, definition.V, definition.width, definition.height);
        letter = LabelLetter::createWithTexture(_fontAtlas->getTexture(definition.textureID), rect, false);
        if (letter == nullptr) return nullptr;
        // The sprite joins the label's own atlas at the letter's existing slot, so changing it
        // changes the quad already there and adds none.
        letter->setTextureAtlas(_batchNodes[page]->getTextureAtlas());
        letter->setAtlasIndex(info.atlasIndex);
        const float lineOffsetX =
            static_cast<size_t>(info.lineIndex) < _linesOffsetX.size() ? _linesOffsetX[info.lineIndex] : 0.0f;
        // Recorded positions are top left corners, while the sprite is placed by its centre: a
        // letter at x 10 and 8 wide, at scale 1 without a line offset, goes to 14.
        letter->setPosition(info.positionX + scale * definition.width / 2.0f + lineOffsetX,
                            _letterOffsetY + info.positionY - scale * definition.height / 2.0f);
        letter->setOpacity(_realOpacity);
        updateLetterSpriteScale(letter);
    }
    if (letter == nullptr) return nullptr;
    // As a child the sprite is owned by the label; the map keeps only a plain pointer for finding
    // it again.
    addChild(letter);
    _letters[letterIndex] = letter;
    return letter;
}

// Brings sprites handed out earlier in line with the new layout. They stay tied to their index, so
// a sprite shows whatever letter now stands there, and those past the end of the text are removed.
void Label::updateLetterSprites()
{
    for (auto entry = _letters.begin(); entry != _letters.end();) {
        const int index = entry->first;
        LabelLetter* letter = entry->second;
        if (index >= _lengthOfString || static_cast<size_t>(index) >= _lettersInfo.size()) {
            // The entry goes before the child is removed, so the map does not hold a pointer to a
            // destroyed sprite, and erase returns the iterator to go on with. Naming Node bypasses
            // Label's own override.
            entry = _letters.erase(entry);
            Node::removeChild(letter, true);
            continue;
        }
        const LetterInfo& info = _lettersInfo[index];
        FontLetterDefinition definition;
        // The page count stands for "no glyph", so this case and a page without a batch node take
        // the same branch below.
        const size_t page = info.valid && letterDefinition(info.utf32Char, definition)
                                ? static_cast<size_t>(definition.textureID)
                                : _batchNodes.size();
        if (page >= _batchNodes.size()) {
            // Detached from the atlas, the sprite cannot write into a slot that may now belong to
            // another letter.
            letter->setTextureAtlas(nullptr);
        } else {
            letter->setTexture(_fontAtlas->getTexture(definition.textureID));
            if (definition.width <= 0.0f || definition.height <= 0.0f) {
                letter->setTextureAtlas(nullptr);
            } else {
                const Rect rect(definition.U, definition.V, definition.width, definition.height);
                letter->setTextureRect(rect, false, rect.size);
                letter->setTextureAtlas(_batchNodes[page]->getTextureAtlas());
                letter->setAtlasIndex(info.atlasIndex);
            }
            const float lineOffsetX =
                static_cast<size_t>(info.lineIndex) < _linesOffsetX.size() ? _linesOffsetX[info.lineIndex] : 0.0f;
            letter->setPosition(info.positionX + definition.width / 2.0f + lineOffsetX,
                                _letterOffsetY + info.positionY - definition.height / 2.0f);
        }
        updateLetterSpriteScale(letter);
        ++entry;
    }
}

} // namespace engine
