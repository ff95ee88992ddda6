// The hero room in the level runner, on the sample content's save after level 1 (whose reward brings the
// second hero): the map's hero button opens the room over its first-visit help, two taps on a skill buy its
// first level, the second hero is taken into battle, the save holds both, and the next level places that hero.
#include "engine/foundation/Value.h"
#include "tests/shell/GroundRunTest.h"
#include "tests/shell/Pictures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using bqtest::at;
using bqtest::point;

// The map's hero button, at the left of the bottom row, tapped once the map has played level 1's result and
// given touch back; the room has come in a second after the tap.
const char* const kHeroButton = "330 68";
// Inside the hero-room help's skills balloon (at (790, 325), 363 wide, growing upwards), left of its text.
constexpr int kBalloonX = 616;
constexpr int kBalloonY = 768 - 340;

class HeroRoomRunTest : public bqtest::RoomRunTest {
protected:
    ValueMap heroState(const char* hero) const
    {
        return at(at(plist(_dir.file("save") + "/save_data.plist"), "heroes").asValueMap(), hero).asValueMap();
    }
};

TEST_F(HeroRoomRunTest, TheHeroButtonOpensTheRoomWhereASkillIsBoughtAndTheSecondHeroTakenIntoBattle)
{
    ASSERT_EQ(run("level", {"--level", "1"}, bqtest::kLevelOneDefended), 0) << output("level");
    ASSERT_EQ(at(report("level"), "outcome").asString(), "victory");
    ASSERT_EQ(closeLevelRewards(), 0) << output("rewards");

    // The first visit: the room over its help, whose balloons show in the picture.
    const std::string picture = _dir.file("help.png");
    ASSERT_EQ(run("open", {"--start", "map"},
                  _dir.write("open_script.txt", std::string("480 tap ") + kHeroButton + "\n540 screenshot " + picture +
                                             "\n550 end\n")),
              0)
        << output("open");
    const ValueMap opened = room("open");
    ASSERT_EQ(at(opened, "name").asString(), "hero_room") << output("open");
    EXPECT_EQ(at(opened, "selected").asString(), "BQ7_HERO_VERUK");
    EXPECT_TRUE(at(opened, "help").asBool());
    bqtest::Picture shot;
    ASSERT_TRUE(bqtest::readPng(picture, shot));
    const std::string sheet = std::string(BQ_SOURCE_ASSETS) + "BQ7/Sprites/SD/Map/map_levelselect";
    const uint32_t balloon =
        bqtest::sheetFrameMiddle(sheet + ".plist", sheet + ".png", "towerselect_powers_text_container.png");
    ASSERT_NE(balloon, 0u);
    EXPECT_TRUE(bqtest::nearColour(bqtest::pixelAt(shot, kBalloonX, kBalloonY), balloon, 8))
        << std::hex << bqtest::pixelAt(shot, kBalloonX, kBalloonY) << " against " << balloon;

    // The help closed, two taps on the first skill buy it, the second hero is shown and selected, and Done
    // writes the save.
    const ValueVector skills = at(opened, "skills").asValueVector();
    ASSERT_EQ(skills.size(), 5u);
    std::string asra;
    for (const Value& portrait : at(opened, "portraits").asValueVector()) {
        if (at(portrait.asValueMap(), "hero").asString() == "BQ7_HERO_ASRA") asra = point(portrait);
    }
    ASSERT_FALSE(asra.empty());
    const std::string skill = point(skills[0]);
    const std::string script = std::string("480 tap ") + kHeroButton + "\n540 tap 20 20\n570 tap " + skill +
                               "\n585 tap " + skill + "\n610 tap " + asra + "\n640 tap " +
                               point(at(opened, "select")) + "\n670 tap " + point(at(opened, "done")) +
                               "\n740 end\n";
    ASSERT_EQ(run("buy", {"--start", "map"}, _dir.write("buy_script.txt", script)), 0) << output("buy");
    const std::string firstSkill = at(skills[0].asValueMap(), "key").asString();
    bool bought = false;
    const ValueMap veruk = heroState("BQ7_HERO_VERUK");
    for (const Value& entry : at(veruk, "skills").asValueVector()) {
        if (at(entry.asValueMap(), "key").asString() == firstSkill) bought = at(entry.asValueMap(), "level").asInt() == 1;
    }
    EXPECT_TRUE(bought) << firstSkill;
    EXPECT_TRUE(at(heroState("BQ7_HERO_ASRA"), "selected").asBool());
    EXPECT_FALSE(at(heroState("BQ7_HERO_VERUK"), "selected").asBool());

    // Opened again: no help, and the room shows the hero taken into battle.
    ASSERT_EQ(run("again", {"--start", "map"},
                  _dir.write("again_script.txt", std::string("480 tap ") + kHeroButton + "\n540 end\n")),
              0)
        << output("again");
    const ValueMap again = room("again");
    EXPECT_FALSE(at(again, "help").asBool());
    EXPECT_EQ(at(again, "selected").asString(), "BQ7_HERO_ASRA");
    EXPECT_EQ(at(again, "selected_hero").asString(), "BQ7_HERO_ASRA");
    EXPECT_EQ(at(at(again, "select").asValueMap(), "title").asString(), "Selected");

    // The next level places the ranger.
    ASSERT_EQ(run("next", {"--level", "1"}, _dir.write("next_script.txt", "120 report\n130 end\n")), 0) << output("next");
    EXPECT_TRUE(bqtest::notesUnitOfType(report("next"), "hero_ranger")) << output("next");
}

} // namespace
