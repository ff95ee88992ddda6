// BQLocalization: looks text keys up in the current language's string table, and picks fonts, label
// offsets and button pictures by language.
#pragma once

#include "engine/foundation/Vec2.h"

#include <map>
#include <string>
#include <vector>

class BQLocalization {
public:
    // The text of key, else of fallbackKey, else key itself; the current language's table is loaded on
    // first use. A list entry answers one of its texts at random.
    static std::string translate(const std::string& key, const std::string& fallbackKey = "");
    static std::string translate(const char* key, const char* fallbackKey = "");
    // Empties the tables, so the next lookup loads the then current language.
    static void clearStrings();
    // Parses one string-table file (found through the search paths) into the tables; the first entry
    // of a key wins.
    static void loadStrings(const std::string& fileName);

    // The CJK font for ko, ja, zh-tw and zh-cn, else "fonts/" + fontName.
    static std::string getFontPath(const std::string& fontName);
    // Moved up 10 points for ja, zh-tw and zh-cn when the font is exactly "ObelixPro.ttf".
    static engine::Vec2 adjustPositionForFont(const engine::Vec2& position, const std::string& fontName);
    static float adjustFontSizeForFont(float size, const std::string& fontName);
    // The four-digit code of a language's button picture.
    static std::string getLanguageFrameCode(int languageIndex);

    // The string-table file of a language index; "Localized_en" outside 0..10.
    static std::string getStringTableName(int languageIndex);

private:
    static int currentLanguage();
    static bool lookUp(const std::string& key, std::string& text);
    static void parseLine(std::string line);

    static std::map<std::string, std::string> s_strings;
    static std::map<std::string, std::vector<std::string>> s_stringVariants;
};
