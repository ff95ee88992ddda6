/*
 * Builds units by name or from given settings and reads the result back through their getters,
 * using small property lists written for the test. A name leads through createUnit to the stored
 * entry, over which the creation parameters are laid. Some tests compare the settings store before
 * and after, since making a unit must leave it as it was. The last one rewrites the lists, drops
 * the store so that they are read again, and asks the font atlas which letters the level
 * preparation drew.
 */
#include "game/entities/BQUnitFactory.h"

#include "engine/ui/FontAtlas.h"
#include "engine/ui/FontAtlasCache.h"
#include "game/app/BQGameSettings.h"
#include "game/app/BQLevelFonts.h"
#include "game/app/BQLocalization.h"
#include "game/entities/BQUnit.h"
#include "tests/game/support/LevelGLTest.h"
#include "tests/support/CaptureStdout.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <typeinfo>

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

class BQUnitFactoryGLTest : public bqtest::LevelGLTest {
protected:
    void SetUp() override
    {
        LevelGLTest::SetUp();
        // Army 1, 5 gems and the type "other" differ from both cases of the first test, so a
        // stored value that got through to the unit would show.
        const ValueMap goblin{{"army_type", Value(1)}, {"gems", Value(5)}, {"type", Value("other")},
                              {"walk_direction", Value(1)}, {"health", Value(20)}};
        // The group "enemies" does not survive loading: the entry is found as
        // unitsSettings.at("goblin"), and the store then has size 1.
        writeAssetPlist("units_settings.plist", {{"enemies", Value(ValueMap{{"goblin", Value(goblin)}})}});
    }
};

TEST_F(BQUnitFactoryGLTest, TheCreationParametersBeatTheFilesValues)
{
    struct Case {
        int army, gems, walkDirection;
    };
    // The case of zeros shows that 0 is a value like the others and does not mean "take the one
    // from the file".
    for (const Case& c : {Case{0, 0, 0}, Case{2, 3, 1}}) {
        BQUnit* goblin = BQUnitFactory::getInstance()->createUnit("goblin", Vec2(7, 8), nullptr, c.army, c.gems,
                                                                  c.walkDirection, 1);
        ASSERT_NE(goblin, nullptr);
        // typeid of the dereferenced pointer gives the dynamic type, so a subclass of BQUnit would
        // fail here.
        EXPECT_EQ(typeid(*goblin), typeid(BQUnit));
        EXPECT_EQ(goblin->getName(), "goblin");
        EXPECT_EQ(goblin->getSettings().at("type").asString(), "goblin");
        EXPECT_EQ(goblin->getArmyType(), c.army);
        EXPECT_EQ(goblin->getGems(), c.gems);
        EXPECT_EQ(goblin->getWalkDirection(), c.walkDirection);
        EXPECT_EQ(goblin->getPosition(), Vec2(7, 8));
        EXPECT_EQ(goblin->getMaxHealth(), 20);
    }
}

TEST_F(BQUnitFactoryGLTest, TheStoredEntryIsNeverChanged)
{
    BQGameSettings* store = BQGameSettings::getInstance();
    // A copy, not a reference: a reference would follow the store and the comparison below could
    // not fail.
    const ValueMap before = store->unitsSettings;
    for (int army : {0, 1}) {
        ASSERT_NE(BQUnitFactory::getInstance()->createUnit("goblin", Vec2(), nullptr, army, 0, 0, 2), nullptr);
    }
    ValueMap given = store->unitsSettings.at("goblin").asValueMap();
    const ValueMap copy = given;
    ASSERT_NE(BQUnitFactory::getInstance()->create("goblin", given, Vec2(), nullptr, 0, 0, 0, 1), nullptr);
    EXPECT_TRUE(bqtest::sameMap(store->unitsSettings, before));
    EXPECT_TRUE(bqtest::sameMap(given, copy)) << "create works on its own copy";
}

TEST_F(BQUnitFactoryGLTest, AnUnknownNameMakesNoUnitAndAddsNoEntry)
{
    BQGameSettings* store = BQGameSettings::getInstance();
    // Names must match exactly: a capital letter, a trailing space and an empty name each miss the
    // stored "goblin".
    for (const char* name : {"Goblin", "goblin ", ""}) {
        bqtest::CaptureStdout out;
        EXPECT_EQ(BQUnitFactory::getInstance()->createUnit(name, Vec2(), nullptr, 0, 0, 0, 1), nullptr) << name;
        EXPECT_NE(out.finish().find(std::string("ERROR: createUnit unknown unit: ") + name), std::string::npos);
        EXPECT_EQ(store->unitsSettings.count(name), 0u) << name;
    }
    EXPECT_EQ(store->unitsSettings.size(), 1u);
}

TEST_F(BQUnitFactoryGLTest, CreateBuildsFromTheGivenSettingsAndTheRegistryIsBuiltOnce)
{
    EXPECT_EQ(BQUnitFactory::getInstance(), BQUnitFactory::getInstance());
    // No entry "statue" is stored, so its speed can come only from the map passed in. Without a
    // health key the unit is immortal.
    BQUnit* statue = BQUnitFactory::getInstance()->create("statue", {{"speed", Value(12)}}, Vec2(), nullptr, 1, 0, 0, 1);
    ASSERT_NE(statue, nullptr);
    EXPECT_EQ(statue->getName(), "statue");
    EXPECT_FLOAT_EQ(statue->getSpeed(), 12.0f);
    EXPECT_TRUE(statue->isImmortal());
}

TEST_F(BQUnitFactoryGLTest, ALevelsUnitsAndTheUnitsTheyBringHaveTheirTauntLettersDrawnAtTheLoad)
{
    // Keys without a translation are said as they are; each line's letters are its own, in a size no other
    // test draws, so that the atlas shows what the preparation drew.
    const auto taunting = [](const char* line, const char* config) {
        const ValueMap taunt{{"key", Value("taunt")}, {"text", Value(engine::ValueVector{Value(line)})},
                             {"tooltip_taunt_config", Value(config)}};
        return Value(ValueMap{{"health", Value(10)}, {"skills", Value(engine::ValueVector{Value(taunt)})}});
    };
    const ValueMap carried{{"key", Value("rider")}, {"position", Value(ValueMap{{"x", Value(0)}, {"y", Value(0)}})}};
    // The boss says nothing itself; it only brings the rider, so the rider's letters prove that
    // carried units are followed.
    const ValueMap boss{{"health", Value(10)},
                        {"units", Value(ValueMap{{"units", Value(engine::ValueVector{Value(carried)})}})}};
    writeAssetPlist("units_settings.plist",
                    {{"enemies", Value(ValueMap{{"boss", Value(boss)},
                                                {"rider", taunting("QZX", "taunt_a")},
                                                {"elsewhere", taunting("JKW", "taunt_b")}})}});
    const auto font = [](int size) {
        return Value(ValueMap{{"name", Value("Comic_Book.ttf")}, {"size", Value(size)}});
    };
    writeAssetPlist("tooltip_settings.plist",
                    {{"taunt_a", Value(ValueMap{{"main_text", Value(ValueMap{{"font", font(37)}})}})},
                     {"taunt_b", Value(ValueMap{{"main_text", Value(ValueMap{{"font", font(38)}})}})}});
    // Read again from the files just written.
    BQGameSettings::destroyInstance();
    // Any font with these letters will do; it is stored under the name that the tooltip settings
    // ask for.
    writeAsset("fonts/Comic_Book.ttf", bqtest::TempDir::read("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
    const std::string file = BQLocalization::getFontPath("Comic_Book.ttf");
    // True only if the atlas of that size already holds the letter, so the size tells which unit's
    // line was drawn.
    const auto drawn = [&](int size, char32_t letter) {
        engine::FontAtlas* atlas = engine::FontAtlasCache::getFontAtlasTTF(engine::TTFConfig(file, size));
        engine::FontLetterDefinition definition;
        return atlas != nullptr && atlas->getLetterDefinitionForChar(letter, definition);
    };
    // Must hold before the preparation, or the checks after it would prove nothing.
    ASSERT_FALSE(drawn(37, U'Q'));

    BQLevelFonts fonts;
    // The rewritten list has no goblin either, so two of the three names are unknown and must not
    // stop the preparation.
    BQUnitFactory::getInstance()->prepareForLevel({"boss", "goblin", "no_such_unit"}, fonts);
    for (char32_t letter : {U'Q', U'Z', U'X'}) EXPECT_TRUE(drawn(37, letter)) << "the carried rider's line";
    EXPECT_FALSE(drawn(38, U'J')) << "a unit the level does not bring";
    EXPECT_NE(fonts.find(file, 15.0f, 0), nullptr) << "the bubble's own font";
}

} // namespace
