// engine::BMFontConfiguration: the letters, line height, page image and kerning pairs read from a BMFont file.
#pragma once

#include "engine/foundation/Geometry.h"
#include "engine/foundation/Ref.h"

#include <cstdint>
#include <set>
#include <string>
#include <unordered_map>

namespace engine {

// One letter: its rectangle on the page image in pixels and how it is placed.
struct BMFontDef {
    uint32_t charID = 0;
    Rect rect;
    int16_t xOffset = 0;
    int16_t yOffset = 0;
    int16_t xAdvance = 0;
};

// Padding from the info line; kept, not used.
struct BMFontPadding {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

class BMFontConfiguration : public Ref {
public:
    // Parses the file (text or binary form); null when it cannot be read or yields no character set.
    static BMFontConfiguration* create(const std::string& fntFile);

    // The key of a kerning pair in the kerning dictionary.
    static uint64_t kerningKey(uint32_t first, uint32_t second)
    {
        return (static_cast<uint64_t>(first) << 32) | second;
    }

    const std::unordered_map<int, BMFontDef>& getFontDefDictionary() const { return _fontDefDictionary; }
    int getCommonHeight() const { return _commonHeight; }
    const BMFontPadding& getPadding() const { return _padding; }
    // Full path of the page image; empty when the file named none.
    const std::string& getAtlasName() const { return _atlasName; }
    const std::unordered_map<uint64_t, int>& getKerningDictionary() const { return _kerningDictionary; }
    const std::set<uint32_t>& getCharacterSet() const { return _characterSet; }
    int getFontSize() const { return _fontSize; }

private:
    BMFontConfiguration() = default;

    // The character set, or null when the file is missing, empty or starts with a zero byte.
    const std::set<uint32_t>* parseConfigFile(const std::string& fntFile);
    void parseTextConfigFile(const std::string& contents, const std::string& fntFile);
    void parseBinaryConfigFile(const std::string& contents, const std::string& fntFile);

    // One line of the text form each; a malformed line is skipped with a log line.
    void parseInfoArguments(const std::string& line);
    void parseCommonArguments(const std::string& line);
    void parseImageFileName(const std::string& line, const std::string& fntFile);
    void parseCharacterDefinition(const std::string& line);
    void parseKerningEntry(const std::string& line);

    // Blocks of the binary form.
    void parseBinaryInfo(const unsigned char* block, uint32_t size);
    void parseBinaryPages(const unsigned char* block, uint32_t size, const std::string& fntFile);
    void parseBinaryChars(const unsigned char* block, uint32_t size);
    void parseBinaryKerning(const unsigned char* block, uint32_t size);

    void addLetter(const BMFontDef& letter);
    void setFontSize(int size);

    std::unordered_map<int, BMFontDef> _fontDefDictionary;
    int _commonHeight = 0;
    BMFontPadding _padding;
    std::string _atlasName;
    std::unordered_map<uint64_t, int> _kerningDictionary;
    std::set<uint32_t> _characterSet;
    int _fontSize = 0;
    // Page ids the file declared, so letters on pages it never named can be refused.
    std::set<uint32_t> _pageIDs;
};

} // namespace engine
