/*
 * Reads a BMFont description, in text or binary form, into lookup tables for letters and kerning
 * pairs plus a few font-wide values. create builds the object and parseConfigFile picks the parser
 * from the first bytes of the contents. Both parsers walk the contents once from front to back and
 * end in the same tables through addLetter and kerningKey. Pages have to be declared before the
 * letters that use them, because a letter is checked against the page ids collected so far. Bad
 * lines and records are logged and skipped, so one bad entry does not cost the rest of the font.
 */
#include "engine/ui/BMFontConfiguration.h"

#include "engine/foundation/FileUtils.h"
#include "engine/foundation/Log.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

namespace engine {

namespace {

// Letters and kerning pairs name Unicode code points; larger IDs can never be shown.
constexpr long long kMaxCodePoint = 0x10FFFF;
// The limits are long long so that a parsed value can be range-checked before it is narrowed to
// the field's type.
constexpr long long kMaxInt = std::numeric_limits<int>::max();
constexpr long long kMinInt16 = std::numeric_limits<int16_t>::min();
constexpr long long kMaxInt16 = std::numeric_limits<int16_t>::max();
constexpr long long kMaxUInt32 = std::numeric_limits<uint32_t>::max();

bool startsWith(const std::string& line, const char* prefix)
{
    // A line shorter than the prefix compares unequal, so no length check is needed.
    return line.compare(0, std::strlen(prefix), prefix) == 0;
}

void skipLine(const std::string& line, const char* reason)
{
    // The precision in the format cuts the quoted line at 80 characters, which keeps an overlong
    // line from flooding the log.
    log("BMFontConfiguration: skipping the line \"%.80s\": %s", line.c_str(), reason);
}

// The integer starting at pos (leading blanks allowed), within [low, high]; pos moves past it.
bool numberAt(const std::string& line, size_t& pos, long long low, long long high, long long& out)
{
    const char* start = line.c_str() + pos;
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would make
    // a good number fail.
    errno = 0;
    const long long value = std::strtoll(start, &end, 10);
    // end == start means that no digits were found. On failure pos and out stay as they were.
    if (end == start || errno == ERANGE || value < low || value > high) return false;
    pos += static_cast<size_t>(end - start);
    out = value;
    return true;
}

// The integer right after the key, searched from pos; pos moves past the number.
bool readInt(const std::string& line, const char* key, size_t& pos, long long low, long long high, long long& out)
{
    const size_t at = line.find(key, pos);
    if (at == std::string::npos) return false;
    // The number is read through a copy of the position, so pos moves only when the whole read
    // succeeds.
    size_t valueAt = at + std::strlen(key);
    if (!numberAt(line, valueAt, low, high, out)) return false;
    pos = valueAt;
    return true;
}

// The finite, non-negative number right after the key, searched from pos; pos moves past the number.
bool readPixels(const std::string& line, const char* key, size_t& pos, float& out)
{
    const size_t at = line.find(key, pos);
    if (at == std::string::npos) return false;
    const char* start = line.c_str() + at + std::strlen(key);
    char* end = nullptr;
    const float value = std::strtof(start, &end);
    // strtof also accepts "inf" and "nan", and returns infinity on overflow; the finite check
    // turns all of these down.
    if (end == start || !std::isfinite(value) || value < 0.0f) return false;
    pos = static_cast<size_t>(end - line.c_str());
    out = value;
    return true;
}

uint16_t u16le(const unsigned char* bytes)
{
    // Low byte first: the bytes 0x34 0x12 give 0x1234. Building the value from single bytes works
    // at any alignment and on any host byte order.
    return static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
}

uint32_t u32le(const unsigned char* bytes)
{
    // The upper half is widened to 32 unsigned bits before the shift; as a promoted int, a half of
    // 0x8000 or more would not fit after moving up by 16.
    return static_cast<uint32_t>(u16le(bytes)) | static_cast<uint32_t>(u16le(bytes + 2)) << 16;
}

} // namespace

BMFontConfiguration* BMFontConfiguration::create(const std::string& fntFile)
{
    auto* configuration = new (std::nothrow) BMFontConfiguration();
    if (configuration == nullptr) return nullptr;
    if (configuration->parseConfigFile(fntFile) == nullptr) {
        // The object is not in the autorelease pool yet, so a failed parse has to delete it
        // directly.
        delete configuration;
        return nullptr;
    }
    // The caller gets an autoreleased object and must retain it to keep it.
    configuration->autorelease();
    return configuration;
}

const std::set<uint32_t>* BMFontConfiguration::parseConfigFile(const std::string& fntFile)
{
    const std::string contents = FileUtils::getInstance()->getStringFromFile(fntFile);
    if (contents.empty()) {
        log("BMFontConfiguration: cannot read %s", fntFile.c_str());
        return nullptr;
    }
    // Only the three tag letters choose the binary parser; the version byte after them is not
    // checked.
    if (contents.size() >= 3 && contents.compare(0, 3, "BMF") == 0) {
        parseBinaryConfigFile(contents, fntFile);
    } else if (contents[0] == '\0') {
        log("BMFontConfiguration: %s is no BMFont file", fntFile.c_str());
        return nullptr;
    } else {
        parseTextConfigFile(contents, fntFile);
    }
    // The set may be empty here: a readable file without a single valid letter still counts as
    // parsed.
    return &_characterSet;
}

// Only text ended by a line feed is read; what follows the last one is dropped.
void BMFontConfiguration::parseTextConfigFile(const std::string& contents, const std::string& fntFile)
{
    size_t start = 0;
    for (size_t end = contents.find('\n'); end != std::string::npos; end = contents.find('\n', start)) {
        const std::string line = contents.substr(start, end - start);
        start = end + 1;
        if (startsWith(line, "info face")) {
            parseInfoArguments(line);
        } else if (startsWith(line, "common lineHeight")) {
            parseCommonArguments(line);
        } else if (startsWith(line, "page id")) {
            parseImageFileName(line, fntFile);
        } else if (startsWith(line, "chars c")) {
            // "chars count" also starts with "char", so this case must stay ahead of the letter
            // case or the count line would be parsed as a letter.
            continue;
        } else if (startsWith(line, "char")) {
            parseCharacterDefinition(line);
        } else if (startsWith(line, "kerning first")) {
            parseKerningEntry(line);
        }
    }
    if (contents.find_first_not_of(" \t\r", start) != std::string::npos) {
        log("BMFontConfiguration: %s: the last line has no line end and is not read", fntFile.c_str());
    }
}

void BMFontConfiguration::parseInfoArguments(const std::string& line)
{
    size_t pos = 0;
    long long size = 0;
    // The lower limit is -kMaxInt rather than the smallest int, so that setFontSize can negate the
    // value without overflow.
    if (!readInt(line, "size=", pos, -kMaxInt, kMaxInt, size)) return skipLine(line, "no font size");
    // Searching restarts at the beginning of the line, so padding is found whether it stands
    // before or after the size.
    pos = 0;
    long long padding[4] = {};
    bool valid = readInt(line, "padding=", pos, -kMaxInt, kMaxInt, padding[0]);
    for (int i = 1; valid && i < 4; ++i) {
        // The four numbers must be joined by commas: "padding=1,2,3,4" gives top 1, right 2,
        // bottom 3 and left 4. The first mismatch ends the loop.
        valid = pos < line.size() && line[pos] == ',';
        ++pos;
        valid = valid && numberAt(line, pos, -kMaxInt, kMaxInt, padding[i]);
    }
    if (!valid) return skipLine(line, "no padding of four numbers");
    // Members are written only after both values have parsed, so a rejected line changes neither
    // the size nor the padding.
    setFontSize(static_cast<int>(size));
    _padding.top = static_cast<int>(padding[0]);
    _padding.right = static_cast<int>(padding[1]);
    _padding.bottom = static_cast<int>(padding[2]);
    _padding.left = static_cast<int>(padding[3]);
}

// The tool writes a negative size when the size matched the letters' height; its magnitude is the size.
void BMFontConfiguration::setFontSize(int size)
{
    _fontSize = size < 0 ? -size : size;
}

void BMFontConfiguration::parseCommonArguments(const std::string& line)
{
    size_t pos = 0;
    long long height = 0;
    if (!readInt(line, "lineHeight=", pos, 0, kMaxInt, height)) {
        return skipLine(line, "no line height, or a negative one");
    }
    _commonHeight = static_cast<int>(height);
}

void BMFontConfiguration::parseImageFileName(const std::string& line, const std::string& fntFile)
{
    size_t pos = 0;
    long long pageID = 0;
    if (!readInt(line, "id=", pos, 0, kMaxUInt32, pageID)) return skipLine(line, "no page id");
    const size_t open = line.find('"');
    // Without an opening quote, close takes over npos, and the next check rejects both that and an
    // empty name.
    const size_t close = open == std::string::npos ? open : line.find('"', open + 1);
    if (close == std::string::npos || close == open + 1) return skipLine(line, "no quoted page file name");
    if (!_atlasName.empty()) log("BMFontConfiguration: %s: only one page is used, the last one", fntFile.c_str());
    // The font file's path goes along so that the page name can be resolved relative to it.
    _atlasName = FileUtils::getInstance()->fullPathFromRelativeFile(line.substr(open + 1, close - open - 1), fntFile);
    _pageIDs.insert(static_cast<uint32_t>(pageID));
}

void BMFontConfiguration::parseCharacterDefinition(const std::string& line)
{
    // pos only moves forward through this method, so the keys must appear in the order read here:
    // id, rectangle, offsets, advance, page. A key that stands earlier than expected is not found
    // and the line is skipped.
    size_t pos = 0;
    long long id = 0;
    if (!readInt(line, "id=", pos, 0, kMaxCodePoint, id)) return skipLine(line, "no char id, or one beyond U+10FFFF");
    BMFontDef letter;
    letter.charID = static_cast<uint32_t>(id);
    if (!readPixels(line, "x=", pos, letter.rect.origin.x) || !readPixels(line, "y=", pos, letter.rect.origin.y) ||
        !readPixels(line, "width=", pos, letter.rect.size.width) ||
        !readPixels(line, "height=", pos, letter.rect.size.height)) {
        return skipLine(line, "a missing, negative or malformed rectangle");
    }
    long long placement[3] = {};
    const char* const keys[3] = {"xoffset=", "yoffset=", "xadvance="};
    for (int i = 0; i < 3; ++i) {
        // The range is that of int16_t, which makes the narrowing casts below lossless.
        if (!readInt(line, keys[i], pos, kMinInt16, kMaxInt16, placement[i])) {
            return skipLine(line, "a missing or malformed offset or advance");
        }
    }
    letter.xOffset = static_cast<int16_t>(placement[0]);
    letter.yOffset = static_cast<int16_t>(placement[1]);
    letter.xAdvance = static_cast<int16_t>(placement[2]);
    // A letter on a page the file never declared would be cut from the wrong image.
    long long page = 0;
    // The page is optional: a line without the key is accepted, while a key with a malformed or
    // undeclared number rejects the letter.
    if (line.find("page=", pos) != std::string::npos &&
        (!readInt(line, "page=", pos, 0, kMaxUInt32, page) || _pageIDs.count(static_cast<uint32_t>(page)) == 0)) {
        return skipLine(line, "a page that the file does not declare");
    }
    addLetter(letter);
}

void BMFontConfiguration::addLetter(const BMFontDef& letter)
{
    // A repeated id replaces the earlier letter. Both parsers cap ids at 0x10FFFF, so the cast to
    // int keeps the value.
    _fontDefDictionary[static_cast<int>(letter.charID)] = letter;
    _characterSet.insert(letter.charID);
}

void BMFontConfiguration::parseKerningEntry(const std::string& line)
{
    size_t pos = 0;
    long long first = 0;
    long long second = 0;
    long long amount = 0;
    if (!readInt(line, "first=", pos, 0, kMaxCodePoint, first) ||
        !readInt(line, "second=", pos, 0, kMaxCodePoint, second) ||
        !readInt(line, "amount=", pos, -kMaxInt, kMaxInt, amount)) {
        return skipLine(line, "a missing or malformed pair or amount");
    }
    // The pair is ordered: 65 then 86 has a different key from 86 then 65. A repeated pair keeps
    // the last amount.
    _kerningDictionary[kerningKey(static_cast<uint32_t>(first), static_cast<uint32_t>(second))] =
        static_cast<int>(amount);
}

// Blocks follow the three-byte tag and a version byte: type, 32-bit size, data.
void BMFontConfiguration::parseBinaryConfigFile(const std::string& contents, const std::string& fntFile)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(contents.data());
    // If the contents end with the tag, pos is already past the end and the loop does not run.
    size_t pos = 4;
    while (pos < contents.size()) {
        if (contents.size() - pos < 5) {
            log("BMFontConfiguration: %s: a truncated block header", fntFile.c_str());
            return;
        }
        const unsigned char type = bytes[pos];
        const uint32_t size = u32le(bytes + pos + 1);
        pos += 5;
        // Comparing with the bytes that remain, instead of adding size to pos, cannot wrap around.
        // Once this passes, the block parsers may read size bytes from block.
        if (size > contents.size() - pos) {
            log("BMFontConfiguration: %s: block %d claims %u bytes, %zu remain", fntFile.c_str(), type, size,
                contents.size() - pos);
            return;
        }
        const unsigned char* block = bytes + pos;
        switch (type) {
        case 1: parseBinaryInfo(block, size); break;
        case 2:
            if (size >= 2) _commonHeight = u16le(block);
            break;
        case 3: parseBinaryPages(block, size, fntFile); break;
        case 4: parseBinaryChars(block, size); break;
        case 5: parseBinaryKerning(block, size); break;
        default: break;
        }
        // The step uses the declared size and not what a parser consumed, so unknown block types
        // and extra trailing fields are passed over. A block at 4 with size 11 has its data at
        // 9..19, and the next header starts at 20.
        pos += size;
    }
}

void BMFontConfiguration::parseBinaryInfo(const unsigned char* block, uint32_t size)
{
    // Byte 10 is the last one read below, hence the minimum of 11.
    if (size < 11) {
        log("BMFontConfiguration: skipping an info block of %u bytes", size);
        return;
    }
    // The cast to int16_t restores the sign, which setFontSize then removes.
    setFontSize(static_cast<int16_t>(u16le(block)));
    _padding.top = block[7];
    _padding.right = block[8];
    _padding.bottom = block[9];
    _padding.left = block[10];
}

// NUL-terminated names, one per page; the first is the page image.
void BMFontConfiguration::parseBinaryPages(const unsigned char* block, uint32_t size, const std::string& fntFile)
{
    const char* names = reinterpret_cast<const char*>(block);
    uint32_t page = 0;
    for (uint32_t pos = 0; pos < size; ++page) {
        const void* nul = std::memchr(names + pos, '\0', size - pos);
        // A last name without a terminator runs to the end of the block.
        const uint32_t length = nul != nullptr ? static_cast<uint32_t>(static_cast<const char*>(nul) - names) - pos
                                               : size - pos;
        if (page == 0) {
            _atlasName = FileUtils::getInstance()->fullPathFromRelativeFile(std::string(names + pos, length), fntFile);
        }
        _pageIDs.insert(page);
        // "a.png" and "b.png", each with its terminator, fill 12 bytes: the names start at 0 and
        // 6, pos ends at 12, and pages 0 and 1 are declared.
        pos += length + 1;
    }
}

void BMFontConfiguration::parseBinaryChars(const unsigned char* block, uint32_t size)
{
    // Records are 20 bytes long and the division drops an incomplete tail: 45 bytes hold two
    // records.
    for (uint32_t record = 0; record < size / 20; ++record) {
        const unsigned char* fields = block + 20 * record;
        BMFontDef letter;
        letter.charID = u32le(fields);
        // The page number is the single byte at offset 18. A bad record is skipped alone, since
        // the next one starts at a fixed distance.
        if (letter.charID > kMaxCodePoint || _pageIDs.count(fields[18]) == 0) {
            log("BMFontConfiguration: skipping char %u on page %d: beyond U+10FFFF or on an undeclared page",
                letter.charID, fields[18]);
            continue;
        }
        letter.rect = Rect(u16le(fields + 4), u16le(fields + 6), u16le(fields + 8), u16le(fields + 10));
        letter.xOffset = static_cast<int16_t>(u16le(fields + 12));
        letter.yOffset = static_cast<int16_t>(u16le(fields + 14));
        letter.xAdvance = static_cast<int16_t>(u16le(fields + 16));
        addLetter(letter);
    }
}

void BMFontConfiguration::parseBinaryKerning(const unsigned char* block, uint32_t size)
{
    // Each record holds two 32-bit ids and a signed 16-bit amount, 10 bytes in all; an incomplete
    // last record is ignored.
    for (uint32_t record = 0; record < size / 10; ++record) {
        const unsigned char* fields = block + 10 * record;
        const uint32_t first = u32le(fields);
        const uint32_t second = u32le(fields + 4);
        if (first > kMaxCodePoint || second > kMaxCodePoint) {
            log("BMFontConfiguration: skipping the kerning pair %u, %u: beyond U+10FFFF", first, second);
            continue;
        }
        _kerningDictionary[kerningKey(first, second)] = static_cast<int16_t>(u16le(fields + 8));
    }
}

} // namespace engine
