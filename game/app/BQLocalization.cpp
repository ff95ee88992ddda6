/*
 * Turns text keys into the words of the player's language and picks fonts and label positions to
 * suit its script. A translation that finds no plain texts in memory first loads the current
 * language's table, whose lines are sorted into plain texts and lists of variants. The tables do
 * not record which language they hold, so clearStrings has to run after a language change or the
 * old words stay. A key without a text yields its fallback key's text, and failing that the key
 * itself.
 */
#include "game/app/BQLocalization.h"

#include "engine/foundation/FileUtils.h"
#include "engine/foundation/Log.h"
#include "game/app/BQUtils.h"
#include "game/progress/BQGameSave.h"

#include <set>

// Being empty also serves as the sign that no table is loaded, which translate tests.
std::map<std::string, std::string> BQLocalization::s_strings;
std::map<std::string, std::vector<std::string>> BQLocalization::s_stringVariants;

namespace {

// These are row numbers in kLanguages and must move with its rows.
enum Language { kKorean = 7, kJapanese = 8, kChineseTraditional = 9, kChineseSimplified = 10 };

struct LanguageEntry {
    const char* code;
    const char* frameCode;
};

// The row number is the language index stored in the save, so reordering rows would change the
// language of existing saves. Index 2, for example, gives "Localized_de" and frame code "0007".
const LanguageEntry kLanguages[] = {
    {"en", "0009"}, {"sp", "0005"}, {"de", "0007"}, {"fr", "0008"}, {"it", "0001"}, {"pt", "0006"},
    {"ru", "0004"}, {"ko", "0003"}, {"ja", "0002"}, {"zh-tw", "0010"}, {"zh-cn", "0001"},
};
constexpr int kLanguageCount = static_cast<int>(sizeof(kLanguages) / sizeof(kLanguages[0]));

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

void trimBlanks(std::string& text)
{
    std::size_t start = 0;
    while (start < text.size() && isBlank(text[start])) ++start;
    std::size_t end = text.size();
    while (end > start && isBlank(text[end - 1])) --end;
    text = text.substr(start, end - start);
}

void stripLeading(std::string& text, const char* characters)
{
    // If nothing but the given characters is present, the search returns npos and the erase
    // empties the text.
    text.erase(0, text.find_first_not_of(characters));
}

void stripTrailing(std::string& text, const char* characters)
{
    const std::size_t last = text.find_last_not_of(characters);
    text.erase(last == std::string::npos ? 0 : last + 1);
}

void replaceAll(std::string& text, const std::string& from, const std::string& to)
{
    // The search resumes behind the inserted text, so a replacement that contains the searched
    // text is not replaced again.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

// A comma always separates, so an item cannot contain one. The value "[Hi, Bye]", quotes included,
// gives the two items Hi and Bye.
std::vector<std::string> listItems(std::string value)
{
    stripLeading(value, "\"[");
    stripTrailing(value, "]\"");
    replaceAll(value, "\\n", "\n");
    std::vector<std::string> items;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = value.find(',', start);
        std::string item = value.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        trimBlanks(item);
        stripLeading(item, "\"");
        stripTrailing(item, "\"");
        // Empty items are kept, so even an empty pair of brackets yields one item, an empty text.
        items.push_back(item);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return items;
}

std::string plainText(std::string value)
{
    stripLeading(value, "\"");
    // The last quote is taken as the closing one, and this must happen before escaped quotes are
    // unescaped. The value "Say \"hi\"" thus becomes Say "hi", and whatever follows the closing
    // quote is dropped.
    const std::size_t closing = value.find_last_of('"');
    if (closing != std::string::npos) value.erase(closing);
    replaceAll(value, "\\n", "\n");
    replaceAll(value, "\\\"", "\"");
    return value;
}

// A missing table is looked for again on every lookup; it is reported once per file until the tables are
// cleared (a language change or a loaded save).
std::set<std::string> s_reportedMissingTables;

void reportMissingTable(const std::string& fileName)
{
    if (s_reportedMissingTables.insert(fileName).second) {
        engine::log("ERROR: BQLocalization: string table \"%s\" not found; keys are shown", fileName.c_str());
    }
}

} // namespace

int BQLocalization::currentLanguage()
{
    return BQGameSave::getInstance()->getLanguage();
}

std::string BQLocalization::getStringTableName(int languageIndex)
{
    if (languageIndex < 0 || languageIndex >= kLanguageCount) return "Localized_en";
    return std::string("Localized_") + kLanguages[languageIndex].code;
}

std::string BQLocalization::getLanguageFrameCode(int languageIndex)
{
    if (languageIndex < 0 || languageIndex >= kLanguageCount) return "0001";
    return kLanguages[languageIndex].frameCode;
}

// All three are cleared together: loading never replaces an existing key, so variants left behind
// would stay in the old language.
void BQLocalization::clearStrings()
{
    s_strings.clear();
    s_stringVariants.clear();
    s_reportedMissingTables.clear();
}

void BQLocalization::loadStrings(const std::string& fileName)
{
    engine::FileUtils* files = engine::FileUtils::getInstance();
    const std::string path = files->fullPathForFilename(fileName);
    if (path.empty()) {
        reportMissingTable(fileName);
        return;
    }
    const std::string text = files->getStringFromFile(path);
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        parseLine(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        // A last line without a line end has already been parsed by this point.
        if (end == std::string::npos) break;
        start = end + 1;
    }
}

// Expects one entry per line. For "KEY" = "Hello"; the blank before the equals sign is dropped,
// then quotes and semicolon are stripped, leaving KEY and Hello.
void BQLocalization::parseLine(std::string line)
{
    // Tables written with CRLF line ends would keep "\r" in every text and break list entries.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() >= 2 && (line.find("/*") != std::string::npos || line.find("//") != std::string::npos)) return;
    const std::size_t equals = line.find('=');
    // The character before "=" is always dropped; "=" first has none, and the line has no key.
    if (equals == std::string::npos || equals == 0) return;
    std::string key = line.substr(0, equals - 1);
    std::string value = line.substr(equals + 1);
    trimBlanks(key);
    stripLeading(key, "\"");
    stripTrailing(key, "\"");
    trimBlanks(value);
    stripTrailing(value, ";");
    // The list test has to come first, since a list also begins with a quote. In both maps emplace
    // keeps the first of repeated keys.
    if (value.compare(0, 2, "\"[") == 0) {
        s_stringVariants.emplace(key, listItems(value));
    } else if (!value.empty() && value[0] == '"') {
        s_strings.emplace(key, plainText(value));
    }
}

// Writes text only on success. An empty plain text counts as absent, and the search goes on to the
// variants.
bool BQLocalization::lookUp(const std::string& key, std::string& text)
{
    const auto plain = s_strings.find(key);
    if (plain != s_strings.end() && !plain->second.empty()) {
        text = plain->second;
        return true;
    }
    const auto variants = s_stringVariants.find(key);
    if (variants == s_stringVariants.end()) return false;
    const std::vector<std::string>& texts = variants->second;
    if (texts.empty()) {
        engine::log("ERROR: BQLocalization: \"%s\" has an empty list", key.c_str());
        return false;
    }
    // Which variant shows changes nothing in the game, so it draws from the presentation stream.
    const int pick = BQUtils::randomInt(0, static_cast<int>(texts.size()) - 1, BQRandom::Stream::Presentation);
    // A drawn empty variant counts as not found, so translate moves on to the fallback key for
    // this call.
    if (texts[static_cast<std::size_t>(pick)].empty()) return false;
    text = texts[static_cast<std::size_t>(pick)];
    return true;
}

std::string BQLocalization::translate(const std::string& key, const std::string& fallbackKey)
{
    // Only plain texts count as loaded; a table that supplied none is read again on the next call.
    if (s_strings.empty()) loadStrings(getStringTableName(currentLanguage()));
    std::string text;
    if (lookUp(key, text)) return text;
    if (fallbackKey.empty()) return key;
    if (lookUp(fallbackKey, text)) return text;
    return key;
}

std::string BQLocalization::translate(const char* key, const char* fallbackKey)
{
    // Null pointers become empty strings, so a null key without a fallback gives an empty text
    // unless the table holds an empty key.
    return translate(std::string(key != nullptr ? key : ""), std::string(fallbackKey != nullptr ? fallbackKey : ""));
}

std::string BQLocalization::getFontPath(const std::string& fontName)
{
    const int language = currentLanguage();
    // For languages 7 to 10 the requested font is ignored and one covering their script is used.
    if (language == kKorean || language == kJapanese) return "fonts/NotoSansCJKjp-Black.otf";
    if (language == kChineseTraditional || language == kChineseSimplified) return "fonts/NotoSansCJKsc-Black.otf";
    return "fonts/" + fontName;
}

engine::Vec2 BQLocalization::adjustPositionForFont(const engine::Vec2& position, const std::string& fontName)
{
    const int language = currentLanguage();
    // Korean is left out although it shares the Japanese font file. For the other three, a label
    // in ObelixPro.ttf at y 100 moves to 110.
    const bool raised = language == kJapanese || language == kChineseTraditional || language == kChineseSimplified;
    if (raised && fontName == "ObelixPro.ttf") return engine::Vec2(position.x, position.y + 10.0f);
    return position;
}

float BQLocalization::adjustFontSizeForFont(float size, const std::string& /*fontName*/)
{
    return size;
}
