// Screens of the sample content looked at in screenshots of 1024 x 768 and 1280 x 720 and in the runner's
// reports: level 0's intro comic keeps its caption clear of the continue sign and its roads inside the panels;
// the reward cards write their titles and subtitles outside their frames and show a build plot for a new slot;
// the tutorial's first box leaves the quick menu's items free; the achievements room shows whole columns, clear
// of the screen's edge and of its indicators; the dialogs' header and the rooms' shadows and gem counter are
// pictures, not empty plates and bars; the frames that once showed letters or flat tiles show pictures.
#include "engine/foundation/FileUtils.h"
#include "engine/foundation/Value.h"
#include "tests/shell/NamedRunTest.h"
#include "tests/shell/Pictures.h"
#include "tests/shell/TitleAnswers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <cstdio>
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

uint32_t colourOf(const ValueMap& map)
{
    return colour(at(map, "r").asInt(), at(map, "g").asInt(), at(map, "b").asInt());
}

uint32_t sheetPoint(const std::string& sheet, const std::string& frame, float fx, float fy)
{
    return bqtest::sheetFramePoint(kSprites + sheet + ".plist", kSprites + sheet + ".png", frame, fx, fy);
}

// A frame's size in points in the SD sheet (0 x 0 when it has none).
std::pair<int, int> frameSize(const std::string& sheet, const std::string& frame)
{
    const ValueMap plist = engine::FileUtils::getInstance()->getValueMapFromFile(kSprites + sheet + ".plist");
    int x = 0, y = 0, w = 0, h = 0;
    const std::string rect = at(at(at(plist, "frames").asValueMap(), frame.c_str()).asValueMap(), "frame").asString();
    return std::sscanf(rect.c_str(), "{{%d,%d},{%d,%d}}", &x, &y, &w, &h) == 4 ? std::make_pair(w, h)
                                                                              : std::make_pair(0, 0);
}

// A save in the folder holding the campaign's levels (number, status) won with three stars or waiting, and the
// tutorial seen (the map's bottom row of buttons waits for it).
void writeCampaignSave(const std::string& folder, const std::vector<std::pair<int, int>>& statuses)
{
    ValueVector levels;
    for (const auto& [level, status] : statuses) {
        levels.emplace_back(ValueMap{{"level_index", Value(level)}, {"status", Value(status)},
                                     {"stars", Value(status >= 3 ? 3 : 0)}});
    }
    ValueMap save{{"campaign", Value(ValueMap{{"levels", Value(levels)}})}, {"tutorial_viewed", Value(true)}};
    ASSERT_TRUE(engine::FileUtils::getInstance()->createDirectory(folder));
    ASSERT_TRUE(engine::FileUtils::getInstance()->writeValueMapToFile(save, folder + "/save_data.plist"));
}

// A frame of an SD sheet read back: its pixels, 0xRRGGBBAA, row by row from its top-left corner.
struct FramePicture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;

    uint32_t at(float fx, float fy) const
    {
        const int x = std::min(width - 1, static_cast<int>(fx * static_cast<float>(width)));
        const int y = std::min(height - 1, static_cast<int>(fy * static_cast<float>(height)));
        return pixels[static_cast<size_t>(y) * width + x];
    }
    // The share of its opaque pixels that the most common colour (5 bits a channel) covers: near 1 for a
    // flat tile, well under it for a picture.
    double dominantShare() const
    {
        int opaque = 0;
        const std::map<uint32_t, int> counts = opaqueColours(opaque);
        int most = 0;
        for (const auto& [key, count] : counts) most = std::max(most, count);
        return opaque == 0 ? 0.0 : static_cast<double>(most) / opaque;
    }
    // The colours (5 bits a channel) that each cover at least 2% of its opaque pixels: a letter on a tile or
    // a disc has its ground, its letter and their outlines; a picture has more.
    int colours() const
    {
        int opaque = 0;
        const std::map<uint32_t, int> counts = opaqueColours(opaque);
        int many = 0;
        for (const auto& [key, count] : counts) many += count * 50 >= opaque ? 1 : 0;
        return many;
    }
    // How many opaque pixels have each colour (5 bits a channel); `opaque` gets their number.
    std::map<uint32_t, int> opaqueColours(int& opaque) const
    {
        std::map<uint32_t, int> counts;
        opaque = 0;
        for (uint32_t pixel : pixels) {
            if ((pixel & 0xFFu) < 200) continue;
            ++opaque;
            ++counts[pixel & 0xF8F8F800u];
        }
        return counts;
    }
};

FramePicture framePicture(const std::string& sheet, const std::string& frame)
{
    FramePicture result;
    const auto [w, h] = frameSize(sheet, frame);
    bqtest::Picture picture;
    if (w == 0 || !bqtest::readPng(kSprites + sheet + ".png", picture)) return result;
    const ValueMap plist = engine::FileUtils::getInstance()->getValueMapFromFile(kSprites + sheet + ".plist");
    int x = 0, y = 0, fw = 0, fh = 0;
    const std::string rect = at(at(at(plist, "frames").asValueMap(), frame.c_str()).asValueMap(), "frame").asString();
    if (std::sscanf(rect.c_str(), "{{%d,%d},{%d,%d}}", &x, &y, &fw, &fh) != 4) return result;
    result.width = fw;
    result.height = fh;
    for (int row = 0; row < fh; ++row) {
        for (int column = 0; column < fw; ++column) result.pixels.push_back(bqtest::pixelAt(picture, x + column, y + row));
    }
    return result;
}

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

TEST_F(ArtScreensRunTest, TheRewardCardsWriteTheirTextsOutsideTheirFramesAndShowAPlotForANewSlot)
{
    // The reward frame's size and its top band, whose red is full (the light colour), in the sheet.
    const auto [width, height] = frameSize("Map/map_scene", "map_reward_frame.png");
    ASSERT_GT(height, 0);
    int band = 0;
    while (band < height / 2 &&
           (sheetPoint("Map/map_scene", "map_reward_frame.png", 0.5f, (band + 0.5f) / height) >> 24) > 250) {
        ++band;
    }
    ASSERT_GT(band, 4);
    for (const Screen& screen : kScreens) {
        // Level 1 won, its five cards waiting: every kind of card, a tower level and the new slot among them.
        const std::string name = std::string("cards_") + screen.size;
        writeCampaignSave(_dir.file(name), {{0, 3}, {1, 4}, {2, 2}, {99, 2}});
        ASSERT_EQ(runAt(name, screen, {"--start", "map"}, "500 screenshot " + shot(name) + "\n501 end\n"), 0)
            << output(name);
        const ValueMap result = report(name);
        const ValueVector& cards = at(at(result, "interface").asValueMap(), "reward_cards").asValueVector();
        ASSERT_EQ(cards.size(), 5u) << output(name);
        bqtest::Picture picture;
        ASSERT_TRUE(bqtest::readPng(shot(name), picture));
        for (const Value& entry : cards) {
            const ValueMap& card = entry.asValueMap();
            const std::string title = at(card, "title").asString();
            ASSERT_TRUE(at(card, "turned").asBool()) << title;
            // Design points (1024 wide) to the screenshot's pixels.
            const float k = static_cast<float>(picture.width) / 1024.0f;
            const float scale = at(card, "scale").asFloat() * k;
            const float x = at(card, "x").asFloat() * k;
            const float y = at(card, "y").asFloat() * k;
            // Across the middle of the card, the rows of the top band are its light colour and those of the
            // bottom band its dark one: no title or subtitle letter lies over them.
            const auto strays = [&](float from, float to, uint32_t ink) {
                int count = 0;
                for (float up = from; up <= to; up += 1.0f / scale) {
                    const int row = picture.height - 1 - static_cast<int>(y + up * scale);
                    for (int column = static_cast<int>(x - 100.0f * scale); column <= x + 100.0f * scale; ++column) {
                        count += bqtest::nearColour(bqtest::pixelAt(picture, column, row), ink, 10) ? 0 : 1;
                    }
                }
                return count;
            };
            const float edge = height / 2.0f;
            EXPECT_LE(strays(edge - band + 2.0f, edge - 2.0f, colourOf(at(card, "light").asValueMap())), 4)
                << screen.size << " " << title;
            EXPECT_LE(strays(-edge + 2.0f, -edge + band - 2.0f, colourOf(at(card, "dark").asValueMap())), 4)
                << screen.size << " " << title << " " << at(card, "subtitle").asString();
            if (title != "New tower slot") continue;
            // The slot's picture is a build plot: the holder's stone shows in its lower half.
            EXPECT_GT(bqtest::pixelsNear(picture, x - 60.0f * scale, y - 60.0f * scale, x + 60.0f * scale, y,
                                         colour(150, 140, 120), 6),
                      200)
                << screen.size;
        }
    }
}

TEST_F(ArtScreensRunTest, TheTutorialsFirstBoxLeavesTheQuickMenusItemsFree)
{
    for (const Screen& screen : kScreens) {
        // Level 0's tutorial: the first holder tapped where the hand points, its ring open under the box.
        const std::string name = std::string("tutorial_") + screen.size;
        ASSERT_EQ(runAt(name, screen, {"--level", "0"},
                        "300 tap_map 528 368\n360 screenshot " + shot(name) + "\n360 report\n361 end\n"),
                  0)
            << output(name);
        const ValueMap result = report(name);
        const ValueMap& interface = at(result, "interface").asValueMap();
        ASSERT_EQ(at(at(interface, "tooltips").asValueVector().at(0).asValueMap(), "main").asString(),
                  "Build an archer tower here")
            << output(name);
        const ValueVector& items = at(at(interface, "quick_menu").asValueMap(), "items").asValueVector();
        ASSERT_EQ(items.size(), 5u) << output(name);
        bqtest::Picture picture;
        ASSERT_TRUE(bqtest::readPng(shot(name), picture));
        // The box's own blue, and each item's frame (52 points round its middle, design points to pixels).
        const Box tooltip = boxOf(picture, sheetPoint("Gameplay/Gui/gui_ingame", "tutorial_text_background.png", 0.5f, 0.5f), 6);
        ASSERT_FALSE(tooltip.empty()) << screen.size;
        const float k = static_cast<float>(picture.width) / 1024.0f;
        for (const Value& entry : items) {
            const ValueMap& item = entry.asValueMap();
            const float x = at(item, "x").asFloat() * k;
            const float y = static_cast<float>(picture.height - 1) - at(item, "y").asFloat() * k;
            Box frame;
            frame.add(static_cast<int>(x - 26.0f * k), static_cast<int>(y - 26.0f * k));
            frame.add(static_cast<int>(x + 26.0f * k), static_cast<int>(y + 26.0f * k));
            EXPECT_FALSE(tooltip.meets(frame)) << screen.size << " " << at(item, "action_key").asString() << ": box "
                                               << tooltip << ", item " << frame;
        }
    }
}

TEST_F(ArtScreensRunTest, TheAchievementsRoomShowsWholeColumnsClearOfTheScreensEdgeAndItsIndicators)
{
    for (const Screen& screen : kScreens) {
        // Levels 0 to 2 won: an award waits to be claimed out of view on the right.
        const std::string name = std::string("achievements_") + screen.size;
        writeCampaignSave(_dir.file(name), {{0, 3}, {1, 3}, {2, 3}, {99, 2}});
        ASSERT_EQ(runAt(name, screen, {"--start", "map"},
                        "200 tap 940 68\n600 screenshot " + shot(name) + "\n601 end\n"),
                  0)
            << output(name);
        const ValueMap result = report(name);
        const ValueMap& room = at(at(result, "interface").asValueMap(), "room").asValueMap();
        ASSERT_EQ(at(room, "name").asString(), "achievements_room") << output(name);
        ASSERT_GE(at(room, "right_count").asInt(), 1);
        bqtest::Picture picture;
        ASSERT_TRUE(bqtest::readPng(shot(name), picture));
        const uint32_t base = sheetPoint("Map/achievements_room", "achievements_base_0001.png", 0.5f, 0.5f);
        const Box entries = boxOf(picture, base, 4);
        ASSERT_FALSE(entries.empty()) << screen.size;
        EXPECT_LT(entries.right, picture.width - 20) << screen.size << ": a column cut by the edge, entries " << entries;
        EXPECT_GT(entries.left, 20) << screen.size << ": entries " << entries;
        const Box indicator =
            boxOf(picture, sheetPoint("Map/achievements_room", "achievement_amount_indicator.png", 0.5f, 0.5f), 6);
        ASSERT_FALSE(indicator.empty()) << screen.size;
        EXPECT_FALSE(indicator.meets(entries)) << screen.size << ": indicator " << indicator << ", entries " << entries;
    }
}

TEST_F(ArtScreensRunTest, TheDialogsHeaderAndTheRoomsShadowsAndGemCounterArePicturesNotEmptyPlatesOrBars)
{
    // The header on the confirm dialogs' and the cloud popup's top edge, where no title is written, and the
    // price's gem: pictures of several colours, not one flat plate.
    for (const auto& [sheet, frame] : {std::make_pair("Common/ui_common", "option_menu_ingame_confirm_header.png"),
                                       std::make_pair("Map/items_room", "items_portraits_gem.png")}) {
        const FramePicture picture = framePicture(sheet, frame);
        ASSERT_GT(picture.width, 0) << frame;
        EXPECT_LT(picture.dominantShare(), 0.6) << frame;
    }
    // The shadows under the slots' rings and the powers fade out to clear edges and let the floor show through.
    for (const auto& [sheet, frame] : {std::make_pair("Map/tower_room", "towerselect_quickmenu_shadow.png"),
                                       std::make_pair("Map/tower_room", "towerselect_powers_shadow.png"),
                                       std::make_pair("Map/items_room", "items_portraits_shadow_select_bar.png")}) {
        const FramePicture picture = framePicture(sheet, frame);
        ASSERT_GT(picture.width, 0) << frame;
        for (const auto& [fx, fy] : {std::make_pair(0.0f, 0.5f), std::make_pair(0.99f, 0.5f), std::make_pair(0.5f, 0.0f),
                                     std::make_pair(0.5f, 0.99f), std::make_pair(0.0f, 0.0f)}) {
            EXPECT_LT(picture.at(fx, fy) & 0xFFu, 60u) << frame << " at " << fx << ", " << fy;
        }
        EXPECT_LT(picture.at(0.5f, 0.5f) & 0xFFu, 200u) << frame;
    }

    // On the screens: the cloud popup's header shows its gold star, the items room's gem counter its gem.
    const Screen& screen = kScreens[0];
    setenv("BQ7_CLOUD_DIR", _dir.file("cloud").c_str(), 1);
    ASSERT_EQ(runAt("won", screen, {"--level", "1"}, bqtest::TempDir::read(bqtest::kLevelOneDefended)), 0) << output("won");
    ASSERT_EQ(runAt("cloud", screen, {"--start", "map"}, "100 screenshot " + shot("cloud") + "\n101 end\n"), 0)
        << output("cloud");
    unsetenv("BQ7_CLOUD_DIR");
    const ValueMap cloud = report("cloud");
    const ValueVector& alerts = at(at(cloud, "interface").asValueMap(), "alerts").asValueVector();
    ASSERT_FALSE(alerts.empty()) << output("cloud");
    ASSERT_EQ(at(alerts.at(0).asValueMap(), "kind").asString(), "cloud_load");
    bqtest::Picture picture;
    ASSERT_TRUE(bqtest::readPng(shot("cloud"), picture));
    // The 484 x 264 panel stands in the screen's middle, its header on its top edge.
    EXPECT_GT(bqtest::pixelsNear(picture, 362, 496, 662, 540, colour(246, 200, 50), 12), 40);

    writeCampaignSave(_dir.file("shop"), {{0, 3}, {1, 3}, {2, 3}, {99, 2}});
    ASSERT_EQ(runAt("shop", screen, {"--start", "map"}, "200 tap 702 60\n500 tap 512 700\n600 screenshot " +
                                                            shot("shop") + "\n601 end\n"),
              0)
        << output("shop");
    ASSERT_EQ(at(at(at(report("shop"), "interface").asValueMap(), "room").asValueMap(), "name").asString(),
              "special_weapon_room");
    ASSERT_TRUE(bqtest::readPng(shot("shop"), picture));
    // The counter's 156 x 44 plate is centred at (100, 617).
    EXPECT_GT(bqtest::pixelsNear(picture, 22, 595, 178, 639, colour(40, 200, 120), 16), 40);
}

TEST_F(ArtScreensRunTest, TheFramesThatShowedLettersOrFlatTilesShowPictures)
{
    struct Case {
        const char* sheet;
        const char* frame;
        double share;  // the most the ground's colour may cover
        int colours;   // the fewest colours of 2% or more
    };
    const Case cases[] = {
        // The special towers in the tower room and on the reward cards, the towers' and heroes' skills.
        {"Map/tower_room", "towerselect_portraits_small_wicked_sisters.png", 0.6, 4},
        {"Map/tower_room", "towerselect_portraits_big_spider_nest.png", 0.6, 4},
        {"Map/tower_room", "towerselect_equipped_caravan_tower.png", 0.6, 4},
        {"Map/tower_room", "towerselect_skill_shadow_archers_1.png", 0.6, 4},
        {"Map/tower_room", "towerselect_skill_wicked_sisters_1.png", 0.6, 4},
        {"Map/hero_room", "heroroom_skill_veruk_ultimate.png", 0.6, 4},
        {"Map/hero_room", "heroroom_skill_asra_volley.png", 0.6, 4},
        {"Map/hero_room", "heroroom_passive_veruk_1.png", 0.6, 4},
        // The awards, the options popup's and the title's buttons.
        {"Map/achievements_room", "achievement_icon_0001.png", 0.6, 4},
        {"Map/achievements_room", "achievement_icon_0005.png", 0.6, 4},
        {"Map/map_options", "general_options_buttons_0002.png", 0.6, 4},
        {"Map/map_options", "general_options_buttons_0004.png", 0.6, 4},
        {"Map/map_options", "general_options_buttons_0005.png", 0.6, 4},
        {"Map/map_options", "general_options_buttons_0008.png", 0.6, 4},
        {"Map/map_options", "general_options_buttons_0009.png", 0.6, 4},
        {"MainScreen/main_screen", "privacy_policies_icon.png", 0.6, 4},
        {"MainScreen/main_screen", "main_menu_news.png", 0.6, 4},
        {"MainScreen/main_screen", "main_menu_more_games.png", 0.6, 4},
        // The level's notification buttons: their colour round the picture of what they announce.
        {"Gameplay/Gui/notifications", "notification_enemy_bat.png", 0.8, 3},
        {"Gameplay/Gui/notifications", "notification_tip_1.png", 0.8, 3},
        {"Gameplay/Gui/notifications", "notification_tip_2.png", 0.8, 3},
        {"Gameplay/Gui/notifications", "notification_tip_3.png", 0.8, 3},
        // The build menu's towers: their pictures on the round icon, not a letter on it.
        {"Gameplay/Common/towers_common", "quickmenu_shadow_archers.png", 1.0, 7},
        {"Gameplay/Common/towers_common", "quickmenu_orc_den.png", 1.0, 7},
        {"Gameplay/Common/towers_common", "quickmenu_rocket_riders.png", 1.0, 7},
        {"Gameplay/Common/towers_common", "quickmenu_infernal_acolytes.png", 1.0, 7},
        // The end menus' figures: the lord's crown and cape, the minion's ears and spear, the beaten demon's
        // crossed-out eyes, bump and plaster.
        {"Gameplay/Gui/end_game", "victory_dizezu.png", 1.0, 5},
        {"Gameplay/Gui/end_game", "victory_minion_left.png", 1.0, 6},
        {"Gameplay/Gui/end_game", "defeat_demon.png", 1.0, 4},
    };
    for (const Case& c : cases) {
        const FramePicture picture = framePicture(c.sheet, c.frame);
        ASSERT_GT(picture.width, 0) << c.frame;
        EXPECT_LT(picture.dominantShare(), c.share) << c.frame;
        EXPECT_GE(picture.colours(), c.colours) << c.frame;
    }
}

} // namespace
