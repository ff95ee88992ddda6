// Screens of the sample content looked at in screenshots of 1024 x 768 and 1280 x 720 and in the runner's
// reports: level 0's intro comic keeps its caption clear of the continue sign and its roads inside the panels.
#include "engine/foundation/FileUtils.h"
#include "engine/foundation/Value.h"
#include "tests/shell/NamedRunTest.h"
#include "tests/shell/Pictures.h"
#include "tests/shell/TitleAnswers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;

const std::string kSprites = std::string(BQ_SOURCE_ASSETS) + "BQ7/Sprites/SD/";

const Value& at(const ValueMap& map, const char* key)
{
    static const Value none;
    const auto found = map.find(key);
    return found == map.end() ? none : found->second;
}

uint32_t colour(int r, int g, int b)
{
    return uint32_t(r) << 24 | uint32_t(g) << 16 | uint32_t(b) << 8 | 0xFFu;
}

// A box of screen pixels (from the top-left corner, as the picture is stored); empty while right < left.
struct Box {
    int left = 1 << 30;
    int top = 1 << 30;
    int right = -1;
    int bottom = -1;

    bool empty() const { return right < left; }
    void add(int x, int y)
    {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    }
    bool meets(const Box& other) const
    {
        return !empty() && !other.empty() && left <= other.right && other.left <= right && top <= other.bottom &&
               other.top <= bottom;
    }
};

std::ostream& operator<<(std::ostream& out, const Box& box)
{
    return out << "(" << box.left << ", " << box.top << ")-(" << box.right << ", " << box.bottom << ")";
}

// The box of the pixels within the tolerance of a colour, in the rows from top to bottom.
Box boxOf(const bqtest::Picture& picture, uint32_t ink, int tolerance, int top = 0, int bottom = 1 << 30)
{
    Box box;
    for (int y = std::max(0, top); y < std::min(bottom, picture.height); ++y) {
        for (int x = 0; x < picture.width; ++x) {
            if (bqtest::nearColour(bqtest::pixelAt(picture, x, y), ink, tolerance)) box.add(x, y);
        }
    }
    return box;
}

// A screen size with the design points of the title's birth-date answers and Start there (the design is 1024
// points wide, as high as the screen's shape gives).
struct Screen {
    const char* size;
    const char* year;
    const char* lastYear;
    const char* confirm;
    const char* start;
};
const Screen kScreens[] = {{"1024x768", "574 434", "574 344", "512 194", "522 165"},
                           {"1280x720", "574 338", "574 248", "512 98", "522 69"}};

class ArtScreensRunTest : public bqtest::NamedRunTest {
protected:
    int runAt(const std::string& name, const Screen& screen, std::vector<std::string> start, const std::string& script)
    {
        return NamedRunTest::run(name, std::move(start), script, {"--size", screen.size, "--save-dir", _dir.file(name)});
    }
    // From the title of a fresh save: the birth date answered, then Start, then the script's lines as they are.
    static std::string fromTitle(const Screen& screen, const std::string& script)
    {
        return std::to_string(bqtest::kYearTap) + " tap " + screen.year + "\n" + std::to_string(bqtest::kLastYearTap) +
               " tap " + screen.lastYear + "\n" + std::to_string(bqtest::kConfirmTap) + " tap " + screen.confirm +
               "\n" + std::to_string(bqtest::kAnswered + 10) + " tap " + screen.start + "\n" + script;
    }
};

TEST_F(ArtScreensRunTest, LevelZerosIntroComicKeepsItsCaptionOffTheContinueSignAndItsRoadsInItsPanels)
{
    for (const Screen& screen : kScreens) {
        const std::string name = std::string("comic_") + screen.size;
        // A fresh campaign starts on level 0, whose comic waits for a tap once its three panels are in.
        ASSERT_EQ(runAt(name, screen, {"--start", "title"},
                        fromTitle(screen, "1000 screenshot " + shot(name) + "\n1001 end\n")),
                  0)
            << output(name);
        EXPECT_EQ(at(at(report(name), "interface").asValueMap(), "comic_page").asInt(), 1) << output(name);
        bqtest::Picture picture;
        ASSERT_TRUE(bqtest::readPng(shot(name), picture));
        // The panels' paper border, the sign's yellow and, below the panels, the caption's white letters.
        const Box panels = boxOf(picture, colour(246, 236, 210), 6);
        ASSERT_FALSE(panels.empty()) << screen.size;
        const Box sign = boxOf(picture, colour(250, 220, 90), 6);
        ASSERT_FALSE(sign.empty()) << screen.size;
        const Box caption = boxOf(picture, colour(255, 255, 255), 10, panels.bottom + 1);
        ASSERT_FALSE(caption.empty()) << screen.size;
        EXPECT_FALSE(caption.meets(sign)) << screen.size << ": caption " << caption << ", sign " << sign;
        // The caption is centred on the screen: what shows of it reaches as far right as left, none of its end
        // hidden under the sign.
        EXPECT_NEAR(caption.left + caption.right, picture.width - 1, 3) << screen.size << ": caption " << caption;
        // The road's band stays inside the panels' dark frames: none of it beside the paper or the black page.
        int outside = 0;
        const uint32_t road = colour(176, 140, 96);
        for (int y = panels.top; y <= panels.bottom; ++y) {
            for (int x = 0; x < picture.width; ++x) {
                if (!bqtest::nearColour(bqtest::pixelAt(picture, x, y), road, 8)) continue;
                for (int dx = -2; dx <= 2; ++dx) {
                    const uint32_t beside = bqtest::pixelAt(picture, x + dx, y);
                    if (bqtest::nearColour(beside, colour(246, 236, 210), 12) || bqtest::brightness(beside) < 20) {
                        ++outside;
                        break;
                    }
                }
            }
        }
        EXPECT_EQ(outside, 0) << screen.size;
    }
}

} // namespace
