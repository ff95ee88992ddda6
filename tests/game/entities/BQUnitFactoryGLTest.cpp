#include "game/entities/BQUnitFactory.h"

#include "game/app/BQGameSettings.h"
#include "game/entities/BQUnit.h"
#include "tests/game/support/LevelGLTest.h"
#include "tests/support/CaptureStdout.h"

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
        const ValueMap goblin{{"army_type", Value(1)}, {"gems", Value(5)}, {"type", Value("other")},
                              {"walk_direction", Value(1)}, {"health", Value(20)}};
        writeAssetPlist("units_settings.plist", {{"enemies", Value(ValueMap{{"goblin", Value(goblin)}})}});
    }
};

TEST_F(BQUnitFactoryGLTest, TheCreationParametersBeatTheFilesValues)
{
    struct Case {
        int army, gems, walkDirection;
    };
    for (const Case& c : {Case{0, 0, 0}, Case{2, 3, 1}}) {
        BQUnit* goblin = BQUnitFactory::getInstance()->createUnit("goblin", Vec2(7, 8), nullptr, c.army, c.gems,
                                                                  c.walkDirection, 1);
        ASSERT_NE(goblin, nullptr);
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
    BQUnit* statue = BQUnitFactory::getInstance()->create("statue", {{"speed", Value(12)}}, Vec2(), nullptr, 1, 0, 0, 1);
    ASSERT_NE(statue, nullptr);
    EXPECT_EQ(statue->getName(), "statue");
    EXPECT_FLOAT_EQ(statue->getSpeed(), 12.0f);
    EXPECT_TRUE(statue->isImmortal());
}

} // namespace
