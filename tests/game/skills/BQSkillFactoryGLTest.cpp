/*
 * Checks which settings maps the skill factory turns into a skill, what it writes back into the
 * map and who keeps the result alive. The tests call create() with a bare owner, or hand an owner
 * a "skills" list and look at what it built from it. The last one runs a frame to show that a new
 * skill belongs to the autorelease pool until somebody retains it.
 */
#include "game/skills/BQSkillFactory.h"

#include "game/gameplay/BQGameObject.h"
#include "game/skills/BQSkill.h"
#include "tests/game/support/LevelGLTest.h"
#include "tests/support/Frames.h"

#include <gtest/gtest.h>

#include <typeinfo>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

namespace {

class BQSkillFactoryGLTest : public bqtest::LevelGLTest {
protected:
    void SetUp() override
    {
        LevelGLTest::SetUp();
        _owner = BQGameObject::create({}, Vec2());
        // The fixture's own reference keeps the owner valid through the frame that the last test
        // runs; TearDown gives it back before the level goes.
        _owner->retain();
    }

    void TearDown() override
    {
        _owner->release();
        LevelGLTest::TearDown();
    }

    BQGameObject* _owner = nullptr;
};

TEST_F(BQSkillFactoryGLTest, ThePlainKeysMakePlainSkills)
{
    for (const char* key : {"dummy", "rally", "forward", "forward_necromancer", "range_on_unit"}) {
        ValueMap settings{{"key", Value(key)}};
        BQSkill* skill = BQSkillFactory::getInstance()->create(_owner, settings);
        ASSERT_NE(skill, nullptr) << key;
        // typeid of the dereferenced pointer gives the dynamic type, so a subclass fails here
        // where a dynamic_cast would let it pass.
        EXPECT_EQ(typeid(*skill), typeid(BQSkill)) << key;
        EXPECT_EQ(skill->getId(), key);
        EXPECT_EQ(skill->getKey(), key);
        EXPECT_EQ(skill->getOwner(), _owner);
    }
    // An explicit id wins over the key and stays as it was in the caller's map.
    ValueMap named{{"key", Value("rally")}, {"id", Value("rally_point")}};
    EXPECT_EQ(BQSkillFactory::getInstance()->create(_owner, named)->getId(), "rally_point");
    EXPECT_EQ(named.at("id").asString(), "rally_point");
    EXPECT_EQ(BQSkillFactory::getInstance(), BQSkillFactory::getInstance());
}

TEST_F(BQSkillFactoryGLTest, KeysOutsideTheTableMakeNothingAndGetTheirId)
{
    // Keys differ by case and spaces; every key of the table has its class now.
    for (const char* key : {"Range", "range ", "", "Dummy"}) {
        ValueMap settings{{"key", Value(key)}};
        // The id is filled in even when no skill comes back: "Range" returns null, yet the map
        // then holds the id "Range".
        EXPECT_EQ(BQSkillFactory::getInstance()->create(_owner, settings), nullptr) << '"' << key << '"';
        EXPECT_EQ(settings.at("id").asString(), key);
    }
    ValueMap keyless{{"cooldown", Value(2)}};
    EXPECT_EQ(BQSkillFactory::getInstance()->create(_owner, keyless), nullptr);
    EXPECT_EQ(keyless.at("id").asString(), "");
}

TEST_F(BQSkillFactoryGLTest, AnOwnersOtherSkillsAreStillMade)
{
    ValueVector skills;
    for (const char* key : {"Range", "dummy", "range ", "", "rally"}) skills.emplace_back(ValueMap{{"key", Value(key)}});
    skills.emplace_back(ValueMap{{"id", Value("nameless")}});
    BQGameObject* owner = BQGameObject::create({{"skills", Value(skills)}}, Vec2());
    // Six entries give two skills. The refused ones leave no gaps, so "rally", fifth in the list,
    // sits at index 1.
    ASSERT_EQ(owner->getSkills().size(), 2u);
    EXPECT_EQ(owner->getSkills().at(0)->getId(), "dummy");
    EXPECT_EQ(owner->getSkills().at(1)->getId(), "rally");
}

TEST_F(BQSkillFactoryGLTest, ASkillNobodyKeepsIsFreedWithTheFrame)
{
    runLevelScene();
    ValueMap settings{{"key", Value("dummy")}};
    BQSkill* skill = BQSkillFactory::getInstance()->create(_owner, settings);
    // Without this reference the count after the frame would be read from a freed skill.
    skill->retain();
    EXPECT_EQ(skill->getReferenceCount(), 2u);
    bqtest::runFrames(1, 1.0f / 60);
    EXPECT_EQ(skill->getReferenceCount(), 1u) << "only the autorelease pool's reference was dropped";
    skill->release();
}

} // namespace
