/*
 * Logs events through the analytics singleton and compares the two places they end up: the list in
 * memory, and the events file in the writable folder, which holds one JSON object per line. A
 * restart empties the list but keeps the file.
 */
#include "game/progress/BQGameAnalytics.h"

#include "tests/game/support/GameTest.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class BQGameAnalyticsTest : public bqtest::GameTest {
protected:
    // Cuts the text at each newline. Text after the last newline is not returned as a line; it
    // leaves start short of the end and fails the check.
    std::vector<std::string> fileLines() const
    {
        std::vector<std::string> lines;
        std::string text = bqtest::TempDir::read(writablePath() + BQGameAnalytics::kEventsFile);
        size_t start = 0;
        for (size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
            lines.push_back(text.substr(start, end - start));
            start = end + 1;
        }
        EXPECT_EQ(start, text.size()) << "every line ends";
        return lines;
    }
};

TEST_F(BQGameAnalyticsTest, EventsReachTheFileAsJsonLinesInOrder)
{
    BQGameAnalytics* analytics = BQGameAnalytics::getInstance();
    analytics->onHeroRoomOpened();
    analytics->onTowerRoomOpened();
    analytics->onHeroRoomOpened();
    analytics->logEvent("age_consent_minor");
    // The quote and the newline must be escaped in the file, since a raw newline would split one
    // event over two lines.
    analytics->logEvent("say \"hi\"\n");
    const std::vector<std::string> expected = {"open_hero_room", "open_tower_room", "open_hero_room",
                                               "age_consent_minor", "say \"hi\"\n"};
    EXPECT_EQ(analytics->getEvents(), expected);
    EXPECT_EQ(fileLines(), (std::vector<std::string>{
                               "{\"event\":\"open_hero_room\"}", "{\"event\":\"open_tower_room\"}",
                               "{\"event\":\"open_hero_room\"}", "{\"event\":\"age_consent_minor\"}",
                               "{\"event\":\"say \\\"hi\\\"\\n\"}"}));
    EXPECT_FALSE(analytics->isCollectionEnabled()) << "events do not switch collection on";

    // A new run appends to what the last one wrote.
    restartGame();
    BQGameAnalytics::getInstance()->logEvent("age_consent_adult");
    EXPECT_EQ(BQGameAnalytics::getInstance()->getEvents(), std::vector<std::string>{"age_consent_adult"});
    // Five lines from the first run and one from this; asserted because back() needs a line to
    // read.
    ASSERT_EQ(fileLines().size(), 6u);
    EXPECT_EQ(fileLines().back(), "{\"event\":\"age_consent_adult\"}");
}

} // namespace
