/*
 * Writes small string tables as assets and checks what BQLocalization answers for their keys. A
 * table is read at the first lookup and then kept, so a test writes its table before it
 * translates, and a rewritten file shows only after clearStrings. The language comes from the
 * BQGameSave singleton and decides the table, the font path and the shift of a position. Where no
 * usable text is found, the key itself is the answer, which is how the tests recognise a skipped
 * line.
 */
#include "game/app/BQLocalization.h"

#include "engine/foundation/FileUtils.h"
#include "game/app/BQRandom.h"
#include "game/progress/BQGameSave.h"

#include "tests/game/support/GameTest.h"
#include "tests/support/CaptureStdout.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

class BQLocalizationTest : public bqtest::GameTest {
protected:
    // Each call replaces the whole English table on disk; entries written by an earlier call are
    // gone from the file.
    void writeEnglish(const std::string& text) { writeAsset("BQ7/Localization/Localized_en", text); }
    void SetUp() override
    {
        GameTest::SetUp();
        // Table names such as "Localized_en" carry no folder, so the folder must be on the search
        // path for them to be found.
        engine::FileUtils::getInstance()->addSearchPath("BQ7/Localization");
    }
};

TEST_F(BQLocalizationTest, PlainEntriesCommentsEscapesAndTheFirstEntryWins)
{
    writeEnglish(
        "// a comment line\n"
        "\"TITLE\" = \"Orc Den\";\n"
        "\"TITLE\" = \"Second title\";\n"
        "\"URL\" = \"see http://example\";\n"
        "\"QUOTED\" = \"the \\\"best\\\" tower\";\n"
        "\"TWO_LINES\" = \"first\\nsecond\";\n"
        "\tSPACED\t=\t\"tabs around\" ;\n"
        "UNQUOTED= \"lost letter\";\n"
        "\"NOT_TEXT\" = 12;\n"
        "\"EMPTY\" = \"\";\n");
    EXPECT_EQ(BQLocalization::translate("TITLE"), "Orc Den");
    // A text holding "//" is taken for a comment and skipped.
    EXPECT_EQ(BQLocalization::translate("URL"), "URL");
    EXPECT_EQ(BQLocalization::translate("QUOTED"), "the \"best\" tower");
    EXPECT_EQ(BQLocalization::translate("TWO_LINES"), "first\nsecond");
    // Here the dropped character is the tab before "=", so the key stays whole, and neither the
    // leading tab nor the space before the semicolon ends up in key or text.
    EXPECT_EQ(BQLocalization::translate("SPACED"), "tabs around");
    // The character before "=" is always dropped, here the key's last letter.
    EXPECT_EQ(BQLocalization::translate("UNQUOTE"), "lost letter");
    EXPECT_EQ(BQLocalization::translate("UNQUOTED"), "UNQUOTED");
    EXPECT_EQ(BQLocalization::translate("NOT_TEXT"), "NOT_TEXT");
    // An entry with an empty text is answered like a missing one, so a table cannot blank out a
    // key.
    EXPECT_EQ(BQLocalization::translate("EMPTY"), "EMPTY");
}

// The second argument is another key to look up, not a default text: when both miss, the first key
// is returned and the second is never shown.
TEST_F(BQLocalizationTest, FallbackKeyThenTheKeyItself)
{
    writeEnglish("\"GENERIC\" = \"Generic text\";\n");
    EXPECT_EQ(BQLocalization::translate("SPECIFIC", "GENERIC"), "Generic text");
    EXPECT_EQ(BQLocalization::translate("SPECIFIC", "ALSO_MISSING"), "SPECIFIC");
    EXPECT_EQ(BQLocalization::translate("GENERIC", "SPECIFIC"), "Generic text");
    EXPECT_EQ(BQLocalization::translate(static_cast<const char*>("SPECIFIC"), "GENERIC"), "Generic text");
}

TEST_F(BQLocalizationTest, AListEntryAnswersEachOfItsItemsAndNothingElse)
{
    // A list is a text that starts with [ and ends with ]. Its inner quotes are not escaped,
    // blanks around the commas are allowed, and escapes work inside an item.
    writeEnglish("\"TAUNT\" = \"[\"Run!\", \"Charge!\" , \"Hold\\nthe line\"]\";\n");
    std::set<std::string> seen;
    // If the three items are picked evenly, the chance that 100 picks miss a given one is
    // (2/3)^100, about 2.5e-18, so comparing the whole set does not fail by bad luck.
    for (int i = 0; i < 100; ++i) seen.insert(BQLocalization::translate("TAUNT"));
    EXPECT_EQ(seen, (std::set<std::string>{"Run!", "Charge!", "Hold\nthe line"}));
}

TEST_F(BQLocalizationTest, ListPicksComeFromThePresentationStreamOnly)
{
    writeEnglish("\"TAUNT\" = \"[\"a\", \"b\", \"c\"]\";\n");
    BQRandom::getInstance()->setSeed(5);
    const std::uint32_t firstGameplay = BQRandom::getInstance()->next();
    // The same seed restarts the gameplay sequence, so the next draw equals the first one unless a
    // translation in between has taken a number from it. If it had, the outcome of play would
    // depend on which texts were shown.
    BQRandom::getInstance()->setSeed(5);
    for (int i = 0; i < 10; ++i) BQLocalization::translate("TAUNT");
    EXPECT_EQ(BQRandom::getInstance()->next(), firstGameplay);
}

TEST_F(BQLocalizationTest, CarriageReturnsOfCrlfFilesAreDropped)
{
    writeEnglish("\"PLAIN\" = \"Text\";\r\n\"LIST\" = \"[\"one\", \"two\"]\";\r\n\"LAST\" = \"End\";\r\n");
    EXPECT_EQ(BQLocalization::translate("PLAIN"), "Text");
    EXPECT_EQ(BQLocalization::translate("LAST"), "End");
    // Twenty picks make it very likely that both items are seen, including the last one, which
    // stands next to the closing bracket and the line end.
    for (int i = 0; i < 20; ++i) {
        const std::string item = BQLocalization::translate("LIST");
        EXPECT_TRUE(item == "one" || item == "two") << "\"" << item << "\"";
    }
}

TEST_F(BQLocalizationTest, ALineStartingWithEqualsIsSkipped)
{
    // These lines have no character before "=" to drop, one with a text after it and one without.
    // Reading must pass over both and go on to the next line.
    writeEnglish("=\"orphan\";\n=\n\"AFTER\" = \"still read\";\n");
    EXPECT_EQ(BQLocalization::translate("AFTER"), "still read");
    EXPECT_EQ(BQLocalization::translate(""), "");
}

TEST_F(BQLocalizationTest, ClearStringsLoadsTheTableAgain)
{
    writeEnglish("\"KEY\" = \"old\";\n\"LIST\" = \"[\"old item\"]\";\n");
    EXPECT_EQ(BQLocalization::translate("KEY"), "old");
    EXPECT_EQ(BQLocalization::translate("LIST"), "old item");
    writeEnglish("\"KEY\" = \"new\";\n\"LIST\" = \"[\"new item\"]\";\n");
    // The file has changed, but the table in memory still answers.
    EXPECT_EQ(BQLocalization::translate("KEY"), "old");
    BQLocalization::clearStrings();
    EXPECT_EQ(BQLocalization::translate("KEY"), "new");
    // List items must be dropped together with the plain texts, or the old item would still be
    // picked.
    EXPECT_EQ(BQLocalization::translate("LIST"), "new item");
}

TEST_F(BQLocalizationTest, AMissingTableShowsKeysIsLoggedOnceAndIsSoughtAgain)
{
    bqtest::CaptureStdout out;
    EXPECT_EQ(BQLocalization::translate("HELLO"), "HELLO");
    EXPECT_EQ(BQLocalization::translate("HELLO"), "HELLO");
    const std::string text = out.finish();
    const std::string line = "ERROR: BQLocalization: string table \"Localized_en\" not found";
    const auto first = text.find(line);
    EXPECT_NE(first, std::string::npos) << text;
    // Two lookups missed, yet the line may appear once. Had it not appeared at all, first + 1
    // would wrap to 0 and the search would still be valid.
    EXPECT_EQ(text.find(line, first + 1), std::string::npos) << text;

    // Cleared tables (a language change, a loaded save) report the missing table once more.
    BQLocalization::clearStrings();
    {
        bqtest::CaptureStdout again;
        EXPECT_EQ(BQLocalization::translate("HELLO"), "HELLO");
        EXPECT_NE(again.finish().find(line), std::string::npos);
    }

    // No clearStrings comes before this lookup: a missing table is not remembered as an empty one,
    // so a file that turns up later is found.
    writeEnglish("\"HELLO\" = \"Hello\";\n");
    EXPECT_EQ(BQLocalization::translate("HELLO"), "Hello");
}

TEST_F(BQLocalizationTest, FontsPositionsAndPictureCodesInEnglish)
{
    EXPECT_EQ(BQLocalization::getFontPath("ObelixPro.ttf"), "fonts/ObelixPro.ttf");
    EXPECT_EQ(BQLocalization::adjustPositionForFont(engine::Vec2(5.0f, 6.0f), "ObelixPro.ttf"), engine::Vec2(5.0f, 6.0f));
    EXPECT_FLOAT_EQ(BQLocalization::adjustFontSizeForFont(17.0f, "ObelixPro.ttf"), 17.0f);

    // Both arrays are indexed by language number, 0 to 10. The codes are not unique: languages 4
    // and 10 share "0001".
    const char* codes[] = {"0009", "0005", "0007", "0008", "0001", "0006", "0004", "0003", "0002", "0010", "0001"};
    const char* tables[] = {"en", "sp", "de", "fr", "it", "pt", "ru", "ko", "ja", "zh-tw", "zh-cn"};
    for (int i = 0; i < 11; ++i) {
        EXPECT_EQ(BQLocalization::getLanguageFrameCode(i), codes[i]) << i;
        EXPECT_EQ(BQLocalization::getStringTableName(i), std::string("Localized_") + tables[i]) << i;
    }
    // 11 and -1 lie just outside the range; the code falls back to "0001" and the table name to
    // the English one.
    EXPECT_EQ(BQLocalization::getLanguageFrameCode(11), "0001");
    EXPECT_EQ(BQLocalization::getStringTableName(-1), "Localized_en");
}

TEST_F(BQLocalizationTest, FontsAndPositionsFollowTheLanguagesScript)
{
    struct Case {
        int language;
        const char* fontPath;
        // Added to y alone: in language 8 the point (3, 4) becomes (3, 14).
        float raise;
    };
    const Case cases[] = {
        {0, "fonts/ObelixPro.ttf", 0.0f},
        {6, "fonts/ObelixPro.ttf", 0.0f},
        {7, "fonts/NotoSansCJKjp-Black.otf", 0.0f}, // ko takes the Japanese-script font but is not moved
        {8, "fonts/NotoSansCJKjp-Black.otf", 10.0f},
        {9, "fonts/NotoSansCJKsc-Black.otf", 10.0f},
        {10, "fonts/NotoSansCJKsc-Black.otf", 10.0f},
    };
    for (const Case& c : cases) {
        BQGameSave::getInstance()->setLanguage(c.language);
        EXPECT_EQ(BQLocalization::getFontPath("ObelixPro.ttf"), c.fontPath) << c.language;
        EXPECT_EQ(BQLocalization::adjustPositionForFont(engine::Vec2(3.0f, 4.0f), "ObelixPro.ttf"),
                  engine::Vec2(3.0f, 4.0f + c.raise))
            << c.language;
        // Only that exact font name is moved.
        EXPECT_EQ(BQLocalization::adjustPositionForFont(engine::Vec2(3.0f, 4.0f), "obelixpro.ttf"),
                  engine::Vec2(3.0f, 4.0f));
    }
}

// The key is a list in English and a plain text in German. If the English items outlived the
// change of language, "Hi" or "Hello" would still be picked.
TEST_F(BQLocalizationTest, AListEntryOfTheOldLanguageGivesTheNewLanguagesText)
{
    writeEnglish("\"GREETING\" = \"[\"Hi\", \"Hello\"]\";\n");
    writeAsset("BQ7/Localization/Localized_de", "\"GREETING\" = \"Hallo\";\n");
    const std::string english = BQLocalization::translate("GREETING");
    EXPECT_TRUE(english == "Hi" || english == "Hello");
    BQGameSave::getInstance()->setLanguage(2);
    EXPECT_EQ(BQLocalization::translate("GREETING"), "Hallo");
}

} // namespace
