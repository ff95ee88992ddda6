/*
 * Packs the glyphs of one font onto fixed-size texture pages, left to right in rows, and records
 * where each one lies. For a FreeType font, prepareLetterDefinitions finds the code points without
 * a definition, maps them to the font's codes, renders each into one shared page buffer and
 * uploads the rows it touched. The cursor and row height carry over between calls, so later text
 * continues where earlier text stopped. Other fonts skip rendering and supply pages and
 * definitions through addTexture and addLetterDefinition. A purge empties the atlas, starts again
 * at page 0 and tells listeners through two events.
 */
#include "engine/ui/FontAtlas.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/Geometry.h"
#include "engine/foundation/Log.h"
#include "engine/foundation/RenderBackend.h"
#include "engine/foundation/TimingTrace.h"
#include "engine/renderer/Texture2D.h"
#include "engine/ui/FontFreeType.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

namespace engine {

const char* const FontAtlas::CMD_PURGE_FONTATLAS = "__cc_PURGE_FONTATLAS";
const char* const FontAtlas::CMD_RESET_FONTATLAS = "__cc_RESET_FONTATLAS";

namespace {

// iconv_open returns this value on failure, so it marks both "not opened yet" and "could not be
// opened".
const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

} // namespace

FontAtlas::FontAtlas(Font& theFont)
    : _font(&theFont)
{
    _font->retain();
    // Null for any other kind of font, which then gets no page, buffer or line height here.
    _fontFreeType = dynamic_cast<FontFreeType*>(&theFont);
    if (_fontFreeType == nullptr) return;
    _lineHeight = float(_font->getFontMaxHeight());
    _fontAscender = _fontFreeType->getFontAscender();
    if (_fontFreeType->isDistanceFieldEnabled()) _letterPadding = 2 * FontFreeType::DistanceMapSpread;
    // Grown here, not in reinit, so that a purge does not grow it again.
    if (_fontFreeType->getOutlineSize() > 0) _lineHeight += 2 * _fontFreeType->getOutlineSize();
    // Must be set before reinit, which decides by it whether to allocate a page buffer.
    _pagesWithoutPixels = RenderBackend::isNull();
    reinit();
}

FontAtlas::~FontAtlas()
{
    // The font's pointer back to this atlas is cleared first, because the release below may
    // destroy the font. It is left alone when it already points to another atlas.
    if (_fontFreeType != nullptr && _fontFreeType->_fontAtlas == this) _fontFreeType->_fontAtlas = nullptr;
    _font->release();
    for (auto& page : _atlasTextures) page.second->release();
    delete[] _currentPageData;
    if (_iconv != kNoConverter) iconv_close(_iconv);
}

int FontAtlas::bytesPerPixel() const
{
    // An outlined font takes two bytes per pixel (AI88), others one (A8), so a page buffer is
    // 524288 or 262144 bytes.
    return _fontFreeType != nullptr && _fontFreeType->getOutlineSize() > 0 ? 2 : 1;
}

// Does not touch the cursor, the page number or the definitions; a caller that reuses the atlas
// must reset those itself.
bool FontAtlas::reinit()
{
    delete[] _currentPageData;
    _currentPageData = nullptr;
    _currentPageDataSize = CacheTextureWidth * CacheTextureHeight * bytesPerPixel();
    if (!_pagesWithoutPixels) _currentPageData = new (std::nothrow) unsigned char[size_t(_currentPageDataSize)]();
    auto* texture = new (std::nothrow) Texture2D();
    const bool made = (_pagesWithoutPixels || _currentPageData != nullptr) && texture != nullptr && makePage(texture);
    if (made) addTexture(texture, 0);
    else log("FontAtlas: cannot make the first page");
    // addTexture holds its own reference, so this drops the creation reference, or frees a texture
    // that could not be made.
    if (texture != nullptr) texture->release();
    return made;
}

bool FontAtlas::makePage(Texture2D* texture) const
{
    const auto format = bytesPerPixel() == 2 ? Texture2D::PixelFormat::AI88 : Texture2D::PixelFormat::A8;
    if (_pagesWithoutPixels) return texture->initWithoutPixels(format, CacheTextureWidth, CacheTextureHeight);
    return texture->initWithData(_currentPageData, _currentPageDataSize, format, CacheTextureWidth, CacheTextureHeight,
                                 Size(CacheTextureWidth, CacheTextureHeight));
}

void FontAtlas::addLetterDefinition(char32_t utf32Char, const FontLetterDefinition& letterDefinition)
{
    _letterDefinitions[utf32Char] = letterDefinition;
}

bool FontAtlas::getLetterDefinitionForChar(char32_t utf32Char, FontLetterDefinition& letterDefinition) const
{
    const auto found = _letterDefinitions.find(utf32Char);
    if (found == _letterDefinitions.end()) return false;
    letterDefinition = found->second;
    return letterDefinition.validDefinition;
}

// Each call works on the result of the last one, and truncation adds up: an advance of 7 scaled by
// 0.5 becomes 3, and scaling that by 2 gives 6.
void FontAtlas::scaleFontLetterDefinition(float scaleFactor)
{
    for (auto& entry : _letterDefinitions) {
        FontLetterDefinition& definition = entry.second;
        definition.width *= scaleFactor;
        definition.height *= scaleFactor;
        definition.offsetX *= scaleFactor;
        definition.offsetY *= scaleFactor;
        definition.xAdvance = int(float(definition.xAdvance) * scaleFactor);
    }
}

void FontAtlas::addTexture(Texture2D* texture, int slot)
{
    // Retained before the old page is released, so putting the same texture into its own slot
    // again cannot destroy it.
    texture->retain();
    auto found = _atlasTextures.find(slot);
    if (found != _atlasTextures.end()) found->second->release();
    _atlasTextures[slot] = texture;
}

Texture2D* FontAtlas::getTexture(int slot) const
{
    const auto found = _atlasTextures.find(slot);
    return found == _atlasTextures.end() ? nullptr : found->second;
}

// Repeated letters are asked for once. With an encoding other than Unicode or GB2312 the result is
// empty, so nothing gets rendered.
std::unordered_map<char32_t, unsigned int> FontAtlas::findNewCharacters(const std::u32string& utf32Text)
{
    std::u32string newChars;
    for (char32_t c : utf32Text) {
        if (_letterDefinitions.count(c) == 0 && newChars.find(c) == std::u32string::npos) newChars += c;
    }
    std::unordered_map<char32_t, unsigned int> codes;
    if (newChars.empty()) return codes;
    const FT_Encoding encoding = _fontFreeType->getEncoding();
    if (encoding == FT_ENCODING_UNICODE) {
        for (char32_t c : newChars) codes[c] = unsigned(c);
    } else if (encoding == FT_ENCODING_GB2312) {
        mapThroughGBK(newChars, codes);
    }
    return codes;
}

// Each letter is converted on its own, so a letter GBK cannot express or a letter whose output is not
// one byte per code below 256 cannot shift the codes of the letters after it.
void FontAtlas::mapThroughGBK(const std::u32string& newChars, std::unordered_map<char32_t, unsigned int>& codes)
{
    // Opened on first use and kept until the destructor; after a failure the next call tries
    // again.
    if (_iconv == kNoConverter) _iconv = iconv_open("GBK//TRANSLIT", "UTF-32LE");
    if (_iconv == kNoConverter) {
        log("FontAtlas: cannot open the UTF-32LE to GBK converter (errno %d)", errno);
        return;
    }
    for (char32_t c : newChars) {
        // The bytes go in lowest first to match UTF-32LE: U+4E2D becomes 2D 4E 00 00, its GBK
        // output is D6 D0, and the code stored below is 0xD6D0.
        char input[4] = {char(c & 0xFF), char((c >> 8) & 0xFF), char((c >> 16) & 0xFF), char((c >> 24) & 0xFF)};
        unsigned char output[8] = {0};
        char* in = input;
        char* out = reinterpret_cast<char*>(output);
        size_t inLeft = sizeof(input), outLeft = sizeof(output);
        // A call without buffers puts the converter back in its initial state, so a failed letter
        // leaves nothing behind for the next.
        iconv(_iconv, nullptr, nullptr, nullptr, nullptr);
        const bool failed = iconv(_iconv, &in, &inLeft, &out, &outLeft) == size_t(-1);
        const size_t produced = sizeof(output) - outLeft;
        if (failed || produced == 0) {
            log("FontAtlas: U+%04X has no GBK code", unsigned(c));
            codes[c] = c > 255 ? 0u : unsigned(c);
        } else {
            codes[c] = produced == 1 ? output[0] : (unsigned(output[0]) << 8 | output[1]);
        }
    }
}

bool FontAtlas::prepareLetterDefinitions(const std::u32string& utf32Text)
{
    if (_fontFreeType == nullptr || (_currentPageData == nullptr && !_pagesWithoutPixels)) return false;
    const auto codes = findNewCharacters(utf32Text);
    if (codes.empty()) return false;
    const TimingTrace::Span span("glyphs", std::to_string(codes.size()) + " " + _fontFreeType->getFontName());
    // Rows above the current one were uploaded earlier, so the upload starts here; renderLetter
    // sets this to 0 when it opens a page.
    int startRow = int(_currentPageOrigY);
    bool added = false;
    for (const auto& entry : codes) {
        // Letters left over after a failure get no definition, so the next call tries them again.
        if (!renderLetter(entry.first, entry.second, startRow)) break;
        added = true;
    }
    uploadRows(startRow, int(_currentPageOrigY) + _currLineHeight);
    return added;
}

// When the font has an outline, the bitmap is an array that must be deleted here on every path
// that does not hand it to renderCharAt.
bool FontAtlas::renderLetter(char32_t utf32Char, unsigned int code, int& startRow)
{
    long bitmapWidth = 0, bitmapHeight = 0;
    Rect rect;
    FontLetterDefinition definition;
    unsigned char* bitmap = _fontFreeType->getGlyphBitmap(code, bitmapWidth, bitmapHeight, rect, definition.xAdvance);
    const bool composed = _fontFreeType->getOutlineSize() > 0;
    const float cellWidth = rect.size.width + float(_letterPadding + _letterEdgeExtend);
    const float cellHeight = rect.size.height + float(_letterPadding + _letterEdgeExtend);
    const bool usable = bitmap != nullptr && bitmapWidth > 0 && bitmapHeight > 0;
    // A glyph bigger than a whole page cannot be placed anywhere: it keeps its advance and draws nothing.
    const bool fits = cellWidth <= CacheTextureWidth && cellHeight <= CacheTextureHeight &&
                      bitmapHeight + _letterPadding + _letterEdgeExtend <= CacheTextureHeight;
    if (usable && !fits) log("FontAtlas: glyph U+%04X is larger than a page", unsigned(utf32Char));
    if (!usable || !fits) {
        if (usable && composed) delete[] bitmap;
        // A glyph without pixels but with an advance, such as a space, stays valid. An invalid one
        // is stored too, so findNewCharacters does not ask for it again.
        definition.validDefinition = definition.xAdvance != 0;
        _currentPageOrigX += 1;
        _letterDefinitions[utf32Char] = definition;
        return true;
    }

    // The cell begins this far left of and above the glyph, so the offsets move back by it.
    // Without padding it is 1: ascender 20 and origin y -15 give offsetY 4.
    const float inset = float(_letterPadding / 2) + float(_letterEdgeExtend / 2);
    definition.offsetX = rect.origin.x - inset;
    definition.offsetY = float(_fontAscender) + rect.origin.y - inset;
    bool pageFull = false;
    // A cell 22 wide still fits at x 490, ending at 512, but at 491 it starts a new row.
    if (_currentPageOrigX + cellWidth > CacheTextureWidth) {
        _currentPageOrigY += float(_currLineHeight);
        _currLineHeight = 0;
        _currentPageOrigX = 0;
        // With line height 30 and no padding, a row starting at 479 is accepted (511), while one
        // at 480 reaches 512 and counts as full.
        pageFull = _currentPageOrigY + _lineHeight + float(_letterPadding + _letterEdgeExtend) >= CacheTextureHeight;
    }
    // Also a new page when this glyph's cell would run past the page's last row.
    const int neededRows = int(std::max(cellHeight, float(bitmapHeight + _letterPadding + _letterEdgeExtend)));
    pageFull = pageFull || _currentPageOrigY + float(neededRows) > CacheTextureHeight;
    if (pageFull) {
        if (!openNewPage(startRow)) {
            if (composed) delete[] bitmap;
            return false;
        }
        startRow = 0;
    }
    _currLineHeight = std::max(_currLineHeight, int(_letterPadding + bitmapHeight + _letterEdgeExtend));
    if (_currentPageData != nullptr) {
        _fontFreeType->renderCharAt(_currentPageData, int(_currentPageOrigX) + _letterEdgeExtend / 2,
                                    int(_currentPageOrigY) + _letterEdgeExtend / 2, bitmap, bitmapWidth, bitmapHeight);
    } else if (composed) {
        delete[] bitmap;
    }

    // The cursor counts pixels while the definition holds points: at scale 2, x 100 gives U 50 and
    // a 22 pixel cell gives width 11.
    const float scale = Director::getInstance()->getContentScaleFactor();
    definition.U = _currentPageOrigX / scale;
    definition.V = _currentPageOrigY / scale;
    definition.width = cellWidth / scale;
    definition.height = cellHeight / scale;
    definition.textureID = _currentPage;
    definition.validDefinition = true;
    // One empty column separates neighbouring cells: after a 22 wide cell at 0 the next starts at
    // 23.
    _currentPageOrigX += cellWidth + 1;
    _letterDefinitions[utf32Char] = definition;
    return true;
}

bool FontAtlas::openNewPage(int startRow)
{
    // The buffer is shared by all pages, so the old page's rows must be uploaded before it is
    // cleared.
    uploadRows(startRow, CacheTextureHeight);
    if (_currentPageData != nullptr) std::memset(_currentPageData, 0, size_t(_currentPageDataSize));
    auto* texture = new (std::nothrow) Texture2D();
    if (texture != nullptr) {
        if (_antialiasEnabled) texture->setAntiAliasTexParameters();
        else texture->setAliasTexParameters();
    }
    const bool made = texture != nullptr && makePage(texture);
    if (!made) {
        // The old page stays marked full, so later letters try for a new page again instead of
        // overwriting the glyphs already on it.
        log("FontAtlas: cannot make page %d", _currentPage + 1);
        if (texture != nullptr) texture->release();
        _currentPageOrigX = CacheTextureWidth;
        _currentPageOrigY = CacheTextureHeight;
        _currLineHeight = 0;
        return false;
    }
    _currentPageOrigY = 0;
    ++_currentPage;
    addTexture(texture, _currentPage);
    texture->release();
    return true;
}

// Copies full-width rows, with the range clamped to the page; an empty range does nothing. Row 30
// starts at byte 15360, or 30720 with an outline.
void FontAtlas::uploadRows(int startRow, int endRow)
{
    startRow = std::max(startRow, 0);
    endRow = std::min(endRow, CacheTextureHeight);
    Texture2D* page = getTexture(_currentPage);
    if (page == nullptr || _currentPageData == nullptr || endRow <= startRow) return;
    const unsigned char* rows = _currentPageData + size_t(startRow) * CacheTextureWidth * bytesPerPixel();
    if (!page->updateWithData(rows, 0, startRow, CacheTextureWidth, endRow - startRow)) {
        log("FontAtlas: cannot upload page %d", _currentPage);
    }
}

void FontAtlas::purgeTexturesAtlas()
{
    if (_fontFreeType == nullptr) return;
    // The listeners give back their references while the events run.
    retain();
    _purging = true;
    for (auto& page : _atlasTextures) page.second->release();
    _atlasTextures.clear();
    // reinit leaves the cursor alone, so it is reset here; otherwise new glyphs would continue
    // from the dropped page's position and number.
    _currLineHeight = 0;
    _currentPage = 0;
    _currentPageOrigX = 0;
    _currentPageOrigY = 0;
    _letterDefinitions.clear();
    reinit();
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    // Both events run after reinit, so listeners already see the emptied atlas and must prepare
    // their letters again.
    dispatcher->dispatchCustomEvent(CMD_PURGE_FONTATLAS, this);
    dispatcher->dispatchCustomEvent(CMD_RESET_FONTATLAS, this);
    _purging = false;
    // May destroy the atlas, so no member may be used after it.
    release();
}

} // namespace engine
