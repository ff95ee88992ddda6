/*
 * Exercises BQGameObject through its public interface: how a settings map becomes object state,
 * how movement, damage and selection events behave, which update lists an object joins, and when
 * settings stop being shared. Tests build objects through the fixture's make or ListedObject::make
 * and then compare getters with literal values. Objects keep two views of their settings, one that
 * editSettings changes and a pristine one that setInfo changes, and several tests check that the
 * two stay apart. List tests depend on scene entry and exit, so they add objects to a parent and
 * remove them again.
 */
#include "game/gameplay/BQGameObject.h"

#include "game/app/BQGameUpgrades.h"
#include "game/entities/BQMovementFactory.h"
#include "game/entities/BQMovementInLine.h"
#include "game/entities/BQUnit.h"
#include "tests/game/support/LevelGLTest.h"
#include "tests/game/support/TestEntities.h"

#include <gtest/gtest.h>

using bqtest::point;
using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

namespace {

// An object that joins the update lists its test asks for and can be selected.
class ListedObject : public BQGameObject {
public:
    // The join flags are set before init, so they are in place before the object can enter any
    // scene. The autorelease gives up the reference from new, so a test must not release the
    // result itself; a parent that should keep it has to hold its own reference.
    static ListedObject* make(bool frame, bool fixed, bool late)
    {
        auto* object = new ListedObject();
        object->_joinsFrameUpdate = frame;
        object->_joinsFixedUpdate = fixed;
        object->_joinsLateUpdate = late;
        EXPECT_TRUE(object->init(ValueMap(), Vec2()));
        object->autorelease();
        return object;
    }
    // Both overrides only flip the flag and do not call the base class, so a test can switch
    // selection on and off by calling them directly, with no selection code involved.
    void onSelected() override { _selected = true; }
    void onDeselected() override { _selected = false; }
};

class BQGameObjectGLTest : public bqtest::LevelGLTest {
protected:
    // A null result is recorded with EXPECT_NE because the fatal ASSERT macros only work in
    // functions returning void. The pointer is returned either way.
    static BQGameObject* make(const ValueMap& settings, const Vec2& position = Vec2())
    {
        BQGameObject* object = BQGameObject::create(settings, position);
        EXPECT_NE(object, nullptr);
        return object;
    }

    // Upgrades 5 (supreme architects) and 34 (one-man army) with their effect values.
    void writeUpgrades()
    {
        // The entries name their upgrades by string, while the damage test switches them by the
        // numbers 5 and 34.
        const ValueVector list{
            Value(ValueMap{{"upgrade_type", Value("BQ7_UPGRADE_TACTICIAN_SUPREME_ARCHITECTS")}, {"cost", Value(1)}}),
            Value(ValueMap{{"upgrade_type", Value("BQ7_UPGRADE_HEROES_ONE_MAN_ARMY")}, {"cost", Value(1)}}),
        };
        writeAssetPlist("metagame_settings.plist", {{"upgrades", Value(ValueMap{{"upgrades", Value(list)}})}});
        // These two values are the 1.15 and 1.5 expected in the rows of
        // DamageMultiplierFromTheTwoUpgrades, so change both places together.
        writeAssetPlist("upgrades_settings.plist",
                        {{"supreme_architects_increment", Value(1.15f)}, {"one_man_army_multiplier", Value(1.5f)}});
    }
};

// The default for a missing army is 1, yet an explicit 0 must survive. Reading the key therefore
// has to tell "absent" from "zero".
TEST_F(BQGameObjectGLTest, ArmyIsOneUnlessTheSettingsNameIt)
{
    EXPECT_EQ(make({})->getArmyType(), 1);
    EXPECT_EQ(make({{"army_type", Value(0)}})->getArmyType(), 0);
    EXPECT_EQ(make({{"army_type", Value(3)}})->getArmyType(), 3);
}

// A single number fills all four insets, so 12 gives 12 on each side. A map sets only the sides it
// names and the rest stay 0: a width of left 3 and right 4 leaves up and down at 0.
TEST_F(BQGameObjectGLTest, TouchOffsetAsANumberOrAsWidthAndHeightMaps)
{
    struct Case {
        Value offset;
        float left, right, up, down;
    };
    const Case cases[] = {
        {Value(12), 12, 12, 12, 12},
        {Value(ValueMap{{"width", Value(ValueMap{{"left", Value(3)}, {"right", Value(4)}})}}), 3, 4, 0, 0},
        {Value(ValueMap{{"height", Value(ValueMap{{"up", Value(5)}, {"down", Value(6)}})}}), 0, 0, 5, 6},
        {Value(), 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        ValueMap settings;
        // The empty Value in the last row means the key is left out altogether, which tests the
        // default and not a stored null.
        if (c.offset.getType() != Value::Type::NONE) settings["touch_offset"] = c.offset;
        BQGameObject* object = make(settings);
        // Inset indices run left, right, up, down, in the same order as the fields of Case.
        EXPECT_FLOAT_EQ(object->getTouchInset(0), c.left) << c.offset.getDescription();
        EXPECT_FLOAT_EQ(object->getTouchInset(1), c.right) << c.offset.getDescription();
        EXPECT_FLOAT_EQ(object->getTouchInset(2), c.up) << c.offset.getDescription();
        EXPECT_FLOAT_EQ(object->getTouchInset(3), c.down) << c.offset.getDescription();
    }
}

// Calling create without settings differs from passing an empty map: make({}) goes through the
// settings overload, while this object has no schedule node and stays disabled.
TEST_F(BQGameObjectGLTest, ABareObjectHasNoSettingsScheduleNodeOrSkills)
{
    BQGameObject* object = BQGameObject::create();
    ASSERT_NE(object, nullptr);
    EXPECT_TRUE(object->getSettings().empty());
    EXPECT_EQ(object->getAnimationKind(), BQGameObject::kNoAnimation);
    EXPECT_EQ(object->getScheduleNode(), nullptr);
    EXPECT_TRUE(object->getSkills().empty());
    EXPECT_EQ(object->getChildrenCount(), 0);
    EXPECT_FALSE(object->isEnabled());
}

TEST_F(BQGameObjectGLTest, InitReadsItsKeysWithoutAddingAny)
{
    const ValueMap settings{
        {"type", Value("archer_tower")},
        {"tag", Value(42)},
        {"update_priority", Value(7)},
        {"anchor", point(0.5f, 0.0f)},
        {"y_position_adjust", Value(14.5f)},
        {"can_be_moved", Value(true)},
        {"modifier_size", Value(1)},
        {"modifier_position", point(3, 4)},
        {"modifiers_excludes", Value(ValueVector{Value("stun")})},
        {"skills_upgrades", Value(2)},
    };
    BQGameObject* object = make(settings, Vec2(100, 50));
    // The name is taken from the "type" key, and further down the height comes from
    // "y_position_adjust".
    EXPECT_EQ(object->getName(), "archer_tower");
    EXPECT_EQ(object->getTag(), 42);
    EXPECT_EQ(object->getUpdatePriority(), 7);
    EXPECT_EQ(object->getAnchorPoint(), Vec2(0.5f, 0.0f));
    EXPECT_FLOAT_EQ(object->getHeight(), 14.5f);
    EXPECT_TRUE(object->canBeMoved());
    EXPECT_EQ(object->getModifierSize(), 1);
    EXPECT_FLOAT_EQ(object->getModifierEffectScale(), 1.0f);
    EXPECT_EQ(object->getModifierPosition(), Vec2(3, 4));
    EXPECT_FALSE(object->acceptsModifier("stun"));
    EXPECT_EQ(object->getSkillsUpgrades(), 2);
    EXPECT_EQ(object->getPosition(), Vec2(100, 50));
    EXPECT_TRUE(object->isEnabled());
    ASSERT_NE(object->getScheduleNode(), nullptr);
    // The schedule node is a child of the object itself, so it enters and leaves the scene with
    // it.
    EXPECT_EQ(object->getScheduleNode()->getParent(), object);
    // Missing keys read as defaults and are never written into either copy.
    EXPECT_TRUE(bqtest::sameMap(object->getSettings(), settings));
    EXPECT_TRUE(bqtest::sameMap(object->getPristineSettings(), settings));
    // The settings mention none of these events, yet all three have an entry. The size together
    // with the three lookups proves that there are no others.
    EXPECT_EQ(object->getLevelEventSkills().size(), 3u);
    for (const char* event : {"on_wave", "on_no_more_enemies", "on_level_start"}) {
        EXPECT_EQ(object->getLevelEventSkills().count(event), 1u) << event;
    }
}

// An unknown key does not make creation fail; the object simply ends up with a null movement, and
// the movement calls must cope with that.
TEST_F(BQGameObjectGLTest, MoveTypeBuildsTheMovementAndAnUnknownKeyLeavesNone)
{
    BQGameObject* walker = make({{"move_type", Value(ValueMap{{"key", Value("in_line")}})}});
    EXPECT_NE(dynamic_cast<BQMovementInLine*>(walker->getMovement()), nullptr);

    BQGameObject* stuck = make({{"move_type", Value(ValueMap{{"key", Value("teleport")}})}});
    EXPECT_EQ(stuck->getMovement(), nullptr);
    // Without a movement the two queries give opposite answers: hasArrived is false even for the
    // object's own position, while isAtMoveTarget is true. A move request leaves the object at the
    // origin.
    EXPECT_FALSE(stuck->hasArrived(stuck->getPosition()));
    EXPECT_TRUE(stuck->isAtMoveTarget());
    stuck->moveTowards(Vec2(100, 0), 0.0f);
    EXPECT_EQ(stuck->getPosition(), Vec2());
}

TEST_F(BQGameObjectGLTest, SettingTheSameMovementKeepsIt)
{
    BQGameObject* object = make({{"move_type", Value(ValueMap{{"key", Value("in_line")}})}});
    BQMovement* movement = object->getMovement();
    // The count is compared before and after instead of with a fixed number, so the test does not
    // depend on who else holds the movement. Setting the same one again must leave the count
    // balanced.
    const unsigned int held = movement->getReferenceCount();
    object->setMovement(movement);
    EXPECT_EQ(object->getMovement(), movement);
    EXPECT_EQ(movement->getReferenceCount(), held);

    // This extra reference keeps the old movement alive once it is replaced, so its count can
    // still be read. If held is 1, the retain makes it 2 and the replacement brings it back to 1;
    // the release below then gives up the test's own reference.
    movement->retain();
    BQMovement* other = BQMovementFactory::getInstance()->create(object, {{"key", Value("in_line")}});
    object->setMovement(other);
    EXPECT_EQ(movement->getReferenceCount(), held);
    movement->release();
    EXPECT_EQ(object->getMovement(), other);
}

TEST_F(BQGameObjectGLTest, DamageMultiplierFromTheTwoUpgrades)
{
    writeUpgrades();
    struct Case {
        bool architects, hero, architectsActive, heroActive;
        float expected;
    };
    // An upgrade counts only when it is active and the object carries the matching flag. When both
    // apply the hero value wins outright: the fifth row expects 1.5, not 1.15 * 1.5 = 1.725. With
    // the hero upgrade inactive, the last row falls back to 1.15.
    const Case cases[] = {
        {false, false, true, true, 1.0f},  {true, false, false, false, 1.0f}, {true, false, true, false, 1.15f},
        {false, true, false, true, 1.5f},  {true, true, true, true, 1.5f},   {true, true, true, false, 1.15f},
    };
    for (const Case& c : cases) {
        // The upgrades object is shared by all rows, so both states are set on every pass and
        // nothing carries over from the row before.
        BQGameUpgrades::getInstance()->setUpgradeActive(5, c.architectsActive);
        BQGameUpgrades::getInstance()->setUpgradeActive(34, c.heroActive);
        BQGameObject* object =
            make({{"supreme_architects_system", Value(c.architects)}, {"is_hero", Value(c.hero)}});
        EXPECT_FLOAT_EQ(object->getDamageMultiplier(), c.expected)
            << c.architects << c.hero << c.architectsActive << c.heroActive;
    }
}

TEST_F(BQGameObjectGLTest, InfoChangesArePostedOnlyWhileSelected)
{
    bqtest::EventLog events({"on_info_changed"});
    ListedObject* object = ListedObject::make(false, false, false);
    object->setDamageMultiplier(2.0f);
    EXPECT_TRUE(events.posted().empty());
    object->onSelected();
    object->setDamageMultiplier(3.0f);
    // Setting a null skill still counts as an info change, which makes this the second post after
    // the multiplier of 3.
    object->setMainSkill(nullptr);
    EXPECT_EQ(events.posted().size(), 2u);
    object->onDeselected();
    object->setDamageMultiplier(4.0f);
    EXPECT_EQ(events.posted().size(), 2u);
    // Being deselected silences the event only; the new value is still stored.
    EXPECT_FLOAT_EQ(object->getDamageMultiplier(), 4.0f);
}

TEST_F(BQGameObjectGLTest, EnteringTheLevelJoinsTheChosenListsAndLeavingLeavesThem)
{
    bqtest::TestLevelScene* scene = runLevelScene();
    ListedObject* frameAndLate = ListedObject::make(true, false, true);
    ListedObject* fixed = ListedObject::make(false, true, false);
    BQGameObject* none = make({});
    // The casts give the braced list a single element type, which the range loop needs in order to
    // deduce it.
    for (BQGameObject* object : {static_cast<BQGameObject*>(frameAndLate), static_cast<BQGameObject*>(fixed), none}) {
        EXPECT_FALSE(object->isInScene());
        scene->addChild(object);
        EXPECT_TRUE(object->isInScene());
    }
    EXPECT_TRUE(scene->frameList.contains(frameAndLate));
    EXPECT_TRUE(scene->lateList.contains(frameAndLate));
    EXPECT_FALSE(scene->fixedList.contains(frameAndLate));
    EXPECT_TRUE(scene->fixedList.contains(fixed));
    // Three entries in total: one object in both the frame and late lists, the other in the fixed
    // list. The plain object from make({}) adds none.
    EXPECT_EQ(scene->frameList.size() + scene->fixedList.size() + scene->lateList.size(), 3);

    frameAndLate->removeFromParentAndCleanup(true);
    fixed->removeFromParentAndCleanup(true);
    // The object can still be read after the scene lets go of it because its autorelease has not
    // yet taken effect.
    EXPECT_FALSE(fixed->isInScene());
    EXPECT_TRUE(scene->frameList.empty());
    EXPECT_TRUE(scene->fixedList.empty());
    EXPECT_TRUE(scene->lateList.empty());
}

// The parent is a plain node that no running scene owns, so the test calls onEnter and onExit by
// hand. With all three join flags set and no level around, the object must still pass through both
// and track isInScene.
TEST_F(BQGameObjectGLTest, OutsideALevelNoListIsJoined)
{
    engine::Node* parent = engine::Node::create();
    ListedObject* object = ListedObject::make(true, true, true);
    parent->addChild(object);
    parent->onEnter();
    EXPECT_TRUE(object->isInScene());
    parent->onExit();
    EXPECT_FALSE(object->isInScene());
}

TEST_F(BQGameObjectGLTest, CustomFillsMatchOnlyTheExactValue)
{
    BQGameObject* object = make({});
    // A fill that was never set does not match 0, so absence is not treated as a zero value.
    EXPECT_FALSE(object->matchesCustomFill("canBleed", 0));
    object->setCustomFill("canBleed", 1);
    EXPECT_TRUE(object->matchesCustomFill("canBleed", 1));
    EXPECT_FALSE(object->matchesCustomFill("canBleed", 0));
}

// The two views change independently: editing gold to 9 leaves the pristine 5, and setInfo reaches
// the pristine settings but not the working ones.
TEST_F(BQGameObjectGLTest, PristineSettingsChangeOnlyThroughInfo)
{
    BQGameObject* object = make({{"gold", Value(5)}});
    object->editSettings()["gold"] = Value(9);
    object->setInfo(Value("BQ7_INFO"));
    EXPECT_EQ(object->getPristineSettings().at("gold").asInt(), 5);
    EXPECT_EQ(object->getPristineSettings().at("info").asString(), "BQ7_INFO");
    EXPECT_EQ(object->getSettings().count("info"), 0u);
}

TEST_F(BQGameObjectGLTest, ObjectsMadeFromOneMapShareItUntilOneChangesItsOwn)
{
    const auto map = std::make_shared<const ValueMap>(
        ValueMap{{"gold", Value(5)}, {"part", Value(ValueMap{{"range", Value(100)}})}});
    // Calls initShared directly so that both objects receive the very same map.
    auto makeShared = [&map] {
        auto* object = new BQGameObject();
        EXPECT_TRUE(object->initShared(map, Vec2()));
        object->autorelease();
        return object;
    };
    BQGameObject* first = makeShared();
    BQGameObject* second = makeShared();
    for (BQGameObject* object : {first, second}) {
        // Comparing addresses, not contents, is what shows that the map is shared; an equal copy
        // would fail here.
        EXPECT_EQ(&object->getSettings(), map.get()) << "no copy";
        EXPECT_EQ(&object->getPristineSettings(), map.get());
    }
    first->editSettings()["gold"] = Value(9);
    // The range sits in a nested map, so the separation has to reach below the top level: first
    // reads 150 while the shared map must keep 100.
    first->editSettings()["part"].asValueMap()["range"] = Value(150);
    second->setInfo(Value("BQ7_INFO"));
    EXPECT_EQ(first->getSettings().at("gold").asInt(), 9);
    EXPECT_EQ(first->getSettings().at("part").asValueMap().at("range").asInt(), 150);
    // Each of these still has to read the original values: the object that was not edited, the
    // edited object's pristine view, and the source map.
    for (const ValueMap* unchanged : {&second->getSettings(), &first->getPristineSettings(), map.get()}) {
        EXPECT_EQ(unchanged->at("gold").asInt(), 5);
        EXPECT_EQ(unchanged->at("part").asValueMap().at("range").asInt(), 100);
    }
    EXPECT_EQ(second->getPristineSettings().at("info").asString(), "BQ7_INFO");
    EXPECT_EQ(first->getPristineSettings().count("info"), 0u);
    EXPECT_EQ(map->count("info"), 0u);
    EXPECT_EQ(second->getSettings().count("info"), 0u) << "the info is the pristine settings' own";
}

} // namespace
