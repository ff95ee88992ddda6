/*
 * Drives the panel that slides up from the bottom of the screen when a level object is selected,
 * and checks its health, values, name, description, picture and slide. The fixture first writes a
 * font, a string table and a settings plist, then builds the scene, the sprite frames and the
 * panel, so each test starts from known positions and texts. A test hands an object a value map,
 * selects it, steps frames where movement matters, and reads the panel's nodes back. Selection
 * calls of the fixture's objects go into one shared list, which lets the tests check their order
 * across objects.
 */
#include "game/gui/BQGameInfo.h"

#include "engine/foundation/Director.h"
#include "engine/scene/ActionManager.h"
#include "engine/scene/ProgressTimer.h"
#include "engine/scene/SpriteFrameCache.h"
#include "game/app/BQUtils.h"
#include "game/gameplay/BQCreateBasicInstance.h"
#include "game/gui/BQLayerGUI.h"
#include "tests/game/gui/GuiWidgetGLTest.h"
#include "tests/support/CaptureStdout.h"
#include "tests/support/Frames.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

namespace {

// An object that describes itself with the map the test gives it and records its selection calls.
class InfoObject : public BQGameObject {
public:
    // The object keeps the bare pointer to the call list, so the list must outlive it; the fixture
    // passes its own member.
    static InfoObject* make(const std::string& name, ValueMap info, std::vector<std::string>* calls)
    {
        InfoObject* object = createEmptyInstance<InfoObject>();
        object->setName(name);
        object->info = std::move(info);
        object->calls = calls;
        return object;
    }

    // Returns a copy of the map, so a test that edits info afterwards must also post a change, or
    // select the object again, before the panel shows the new values.
    ValueMap getInfo() override { return info; }
    // The call list is used without a null check, so an object has to come from make before it is
    // selected.
    void onSelected() override { calls->push_back(getName() + ".select"); }
    void onDeselected() override { calls->push_back(getName() + ".deselect"); }

    ValueMap info;
    std::vector<std::string>* calls = nullptr;
};

Value slot(float textX, float iconX)
{
    // Text and icon get separate positions at the same height of 20, which lets the tests check
    // that each follows its own setting.
    return Value(ValueMap{{"text_position", bqtest::point(textX, 20)}, {"icon_position", bqtest::point(iconX, 20)}});
}

// Lays out places 100 points apart, each text 30 to the right of its icon: slots(200, 3) puts
// icons at 200, 300 and 400 and texts at 230, 330 and 430.
ValueVector slots(float first, int count)
{
    ValueVector list;
    for (int i = 0; i < count; ++i) list.push_back(slot(first + 100.0f * i + 30.0f, first + 100.0f * i));
    return list;
}

// The order of the names matters: the first key fills slot 0, the next slot 1, and so on.
Value keys(const std::vector<std::string>& names)
{
    ValueVector list;
    for (const std::string& name : names) list.emplace_back(name);
    return Value(list);
}

// The name moves with the life bar, to x 60 beside one and to x 20 without, so its position shows
// which type was applied.
Value type(bool lifeBar, const std::vector<std::string>& data, bool description = false)
{
    return Value(ValueMap{{"has_life_bar", Value(lifeBar)},
                          {"has_description", Value(description)},
                          {"data", keys(data)},
                          {"name_position", bqtest::point(lifeBar ? 60 : 20, 48)}});
}

Value dataEntry(const std::string& icon, const std::string& empty = "", const std::string& armorIcon = "")
{
    ValueMap entry{{"icon", Value(icon)}, {"emptyValue", Value(empty)}};
    // The armour key is left out rather than written empty, so only the entries given a pip
    // picture carry it at all.
    if (!armorIcon.empty()) entry["armorIcon"] = Value(armorIcon);
    return Value(entry);
}

ValueMap basic(const std::string& typeName, const std::string& name = "UNIT_GRUNT_NAME")
{
    ValueMap basicInfo{{"display_name", Value(name)}, {"description_short", Value("UNIT_GRUNT_DESCRIPTION")}};
    // An empty type name leaves the key out, which is how the test of an untyped object gets one.
    if (!typeName.empty()) basicInfo["type"] = Value(typeName);
    return basicInfo;
}

// Holds a panel of its own in a running level scene, apart from the one that belongs to the
// level's interface layer.
class BQGameInfoGLTest : public bqtest::GuiWidgetGLTest {
protected:
    void SetUp() override
    {
        GuiWidgetGLTest::SetUp();
        writeFont();
        // Names and value texts are looked up here by key. UNNAMED_KEY is not in the table, as one
        // test needs a name without an entry.
        writeStrings("\"IMMORTAL\" = \"Immortal\";\n\"COOLDOWN_3\" = \"Fast\";\n\"COOLDOWN_0\" = \"Very slow\";\n"
                     "\"COOLDOWN_4\" = \"Very fast\";\n\"RANGE_1\" = \"Average\";\n\"RANGE_3\" = \"Great\";\n"
                     "\"UNIT_GRUNT_NAME\" = \"Grunt\";\n\"UNIT_GRUNT_DESCRIPTION\" = \"Walks and hits\";\n"
                     "\"INFO_NONE\" = \"-\";\n");
        // Only damage and level name a text for a missing value, INFO_NONE, which reads "-"; the
        // other entries have an empty one and show nothing.
        const ValueMap data{{"damage", dataEntry("icon_damage.png", "INFO_NONE")},
                            {"cooldown", dataEntry("icon_cooldown.png")},
                            {"range", dataEntry("icon_range.png")},
                            {"respawn", dataEntry("icon_respawn.png")},
                            {"armor_0", dataEntry("icon_armor.png", "", "pip_armor.png")},
                            {"armor_1", dataEntry("icon_magic.png", "", "pip_magic.png")},
                            {"skulls", dataEntry("icon_skulls.png")},
                            {"level", dataEntry("icon_level.png", "INFO_NONE")}};
        // The types differ in their number of values and in the life bar, which together choose
        // the list of positions. The type "crowded" asks for four values beside a life bar, where
        // the settings below place only three.
        const ValueMap types{{"enemy", type(true, {"armor_0", "armor_1", "skulls"}, true)},
                             {"hero", type(true, {"damage", "armor_0", "respawn", "level"})},
                             {"tower", type(false, {"damage", "cooldown", "range"}, true)},
                             {"tower_two", type(false, {"damage", "range"})},
                             {"tower_four", type(false, {"damage", "cooldown", "range", "level"})},
                             {"crowded", type(true, {"damage", "cooldown", "range", "level"})}};
        // The three position lists start at 200, 100 and 50, so the x of the first icon alone
        // tells which list the panel used.
        const ValueMap bottomInfo{{"image_position", bqtest::point(30, 30)},
                                  {"health_life_bar_position", bqtest::point(60, 30)},
                                  {"health_life_bar_text_position", bqtest::point(70, 30)},
                                  {"name_text_max_width", Value(160)},
                                  {"description_text_max_width", Value(300)},
                                  {"description_position", bqtest::point(200, 40)},
                                  {"description_position_with_image", bqtest::point(240, 40)},
                                  {"types", Value(types)},
                                  {"data", Value(data)},
                                  {"data_positions", Value(slots(200, 3))},
                                  {"data_positions_without_lifebar", Value(slots(100, 3))},
                                  {"data_positions_without_lifebar_four", Value(slots(50, 4))}};
        // The settings are written before the scene and the panel are made; both the scene's
        // interface layer and this fixture have an info panel that depends on them.
        writeAssetPlist("gui_ingame_settings.plist", {{"bottom_info", Value(bottomInfo)}});
        scene = runGameplayScene(1);
        loadFrames({{"icon_damage.png", 20, 20}, {"icon_cooldown.png", 20, 20}, {"icon_range.png", 20, 20},
                    {"icon_respawn.png", 20, 20}, {"icon_armor.png", 20, 20}, {"icon_magic.png", 20, 20},
                    {"icon_skulls.png", 20, 20}, {"icon_level.png", 20, 20}, {"pip_armor.png", 8, 8},
                    {"pip_magic.png", 8, 8}, {"icon_special.png", 20, 20}, {"grunt_picture.png", 40, 40}});
        panel = BQGameInfo::create();
        ASSERT_NE(panel, nullptr);
        scene->addChild(panel, 20);
        bqtest::runFrames(1, 0.0f);
    }

    // Adds the object to the scene, which then holds it, so tests keep plain pointers and release
    // nothing.
    InfoObject* make(const std::string& name, ValueMap info)
    {
        InfoObject* object = InfoObject::make(name, std::move(info), &calls);
        scene->addChild(object);
        return object;
    }
    InfoObject* unit(int health, int full, ValueMap extra = {})
    {
        ValueMap info{{"basic_info", Value(basic("enemy"))}, {"health", Value(health)}, {"initHealth", Value(full)}};
        // Extra entries go in last and by key, so they can replace a default such as "health" as
        // well as add a value.
        for (const auto& entry : extra) info[entry.first] = entry.second;
        return make("unit", info);
    }
    // Runs the slide of a selection to its end.
    void settle() { bqtest::runFrames(5, 0.1f); }

    // Reads what the bar shows at this moment, which lags behind the object's health while the bar
    // eases.
    float percent() const { return panel->getHealthBar()->getPercentage(); }
    std::string data(int slotIndex) const { return panel->getDataLabel(slotIndex)->getString(); }
    bool iconShows(int slotIndex, const std::string& frame) const
    {
        // Compares the frame itself with the cached one, since the icons are all 20 by 20 and
        // their size would tell nothing.
        return panel->getDataIcon(slotIndex)->getSpriteFrame() ==
               engine::SpriteFrameCache::getInstance()->getSpriteFrameByName(frame);
    }
    // The armour pips of a slot that are shown.
    int pips(int slotIndex) const
    {
        int shown = 0;
        // The pip node stays in place and its first child is what appears or disappears. Use this
        // on armour slots only: a child of the icon that has no child of its own would make the
        // access fail.
        for (engine::Node* pip : panel->getDataIcon(slotIndex)->getChildren()) {
            if (pip->getChildren().at(0)->isVisible()) ++shown;
        }
        return shown;
    }

    BQGameInfo* panel = nullptr;
    // Filled by every object the fixture makes, as "name.select" and "name.deselect" in the order
    // of the calls.
    std::vector<std::string> calls;
};

TEST_F(BQGameInfoGLTest, ThePanelWaitsHiddenBelowTheBottomCentreWithItsLabels)
{
    // 1024 points wide: (1024 - 610) / 2 + 355; 2 points up from the bottom of the safe area.
    EXPECT_EQ(panel->getShownPosition(), Vec2(562, 2));
    // The waiting place is 100 points under the shown one: 2 - 100 = -98.
    EXPECT_EQ(panel->getPosition(), Vec2(562, -98));
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(panel->getAnchorPoint(), Vec2(0.5f, 0.0f));
    // No device is set in this test, so the expected scale is worked out from the diagonal of
    // whatever screen it runs on.
    const float scale = BQUtils::getScreenDiagonalInches() > 7.0f ? 0.9f : 1.0f;
    EXPECT_FLOAT_EQ(panel->getScale(), scale);

    EXPECT_EQ(panel->getHealthLabel()->getString(), "100/100");
    EXPECT_EQ(panel->getHealthLabel()->getPosition(), Vec2(70, 30));
    EXPECT_EQ(panel->getHealthBar()->getPosition(), Vec2(60, 30));
    EXPECT_FLOAT_EQ(percent(), 100.0f);
    // A midpoint at the left edge and a change rate of x only make the bar shrink towards the left
    // at full height.
    EXPECT_EQ(panel->getHealthBar()->getMidpoint(), Vec2(0, 0.5f));
    EXPECT_EQ(panel->getHealthBar()->getBarChangeRate(), Vec2(1, 0));
    EXPECT_EQ(panel->getImage()->getPosition(), Vec2(30, 30));
    EXPECT_EQ(panel->getImageContent()->getParent(), panel->getImage());
    engine::Label* name = panel->getNameLabel();
    // This is the place before any selection; the types in the settings move the name to x 60 or
    // 20 later.
    EXPECT_EQ(name->getPosition(), Vec2(58, 48));
    // The label is 10 points wider than the name_text_max_width of 160 in the settings.
    EXPECT_TRUE(name->getDimensions().equals(engine::Size(170, 20)));
    EXPECT_EQ(name->getOverflow(), engine::Label::Overflow::SHRINK);
    EXPECT_FLOAT_EQ(name->getTTFConfig().fontSize, 15.0f);
    engine::Label* description = panel->getDescriptionLabel();
    EXPECT_EQ(description->getTextColor(), engine::RGBAByteColor(253, 244, 0, 255));
    EXPECT_FLOAT_EQ(description->getMaxLineWidth(), 300.0f);
    EXPECT_FLOAT_EQ(description->getLineHeight(), 28.0f);
    for (int i = 0; i < BQGameInfo::kSlots; ++i) {
        EXPECT_TRUE(panel->getDataLabel(i)->getDimensions().equals(engine::Size(80, 17)));
        EXPECT_EQ(panel->getDataLabel(i)->getVerticalAlignment(), engine::TextVAlignment::CENTER);
    }
}

TEST_F(BQGameInfoGLTest, ASelectionSlidesInAFullStepInAFifthOfASecondAndOutAgainForNone)
{
    InfoObject* grunt = unit(10, 10);
    panel->selectObject(grunt);
    EXPECT_TRUE(panel->isVisible());
    // A frame of zero length goes before the timed ones, so that starting the slide takes nothing
    // out of the 0.1 s measured next.
    bqtest::runFrames(1, 0.0f);
    bqtest::runFrames(1, 0.1f);
    // The full way is 100 points in 0.2 s, so 0.1 s covers 50 of them: -98 + 50 = -48.
    EXPECT_NEAR(panel->getPositionY(), -48.0f, 0.5f) << "linear: half-way after 0.1 s";
    bqtest::runFrames(1, 0.1f);
    EXPECT_EQ(panel->getPosition(), panel->getShownPosition());

    panel->selectObject(nullptr);
    bqtest::runFrames(1, 0.0f);
    bqtest::runFrames(1, 0.1f);
    // The panel must stay visible while it slides out and is hidden only once it has arrived
    // below.
    EXPECT_TRUE(panel->isVisible());
    // Called back half-way: the way up again takes half the time.
    panel->selectObject(grunt);
    const float from = panel->getPositionY();
    EXPECT_NEAR(from, -48.0f, 0.5f);
    bqtest::runFrames(1, 0.0f);
    bqtest::runFrames(1, 0.1f);
    // The speed stays the same, not the duration: the 50 points left take 0.1 s, where a slide of
    // the full 0.2 s would still be under way.
    EXPECT_EQ(panel->getPosition(), panel->getShownPosition());

    panel->selectObject(nullptr);
    settle();
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(panel->getPosition(), Vec2(562, -98));
    // Being called back during the slide out still counts as a new selection, so the object gets a
    // second select.
    EXPECT_EQ(calls, (std::vector<std::string>{"unit.select", "unit.deselect", "unit.select", "unit.deselect"}));
}

TEST_F(BQGameInfoGLTest, ReselectingTheSelectedObjectDeselectsAndSelectsItWithoutASlide)
{
    InfoObject* grunt = unit(10, 10);
    InfoObject* other = unit(5, 10);
    // Objects from unit() share one name; without the new name the call list could not tell the
    // two apart.
    other->setName("other");
    panel->selectObject(grunt);
    settle();
    panel->selectObject(grunt);
    EXPECT_EQ(panel->getActionManager()->getNumberOfRunningActionsInTarget(panel), 0) << "already in place";
    panel->selectObject(other);
    EXPECT_EQ(panel->getHealthLabel()->getString(), "5/10");
    // The middle pair comes from the reselection, and the old object is deselected before the new
    // one is selected.
    EXPECT_EQ(calls, (std::vector<std::string>{"unit.select", "unit.deselect", "unit.select", "unit.deselect",
                                               "other.select"}));
}

TEST_F(BQGameInfoGLTest, HealthShowsAsTextAndABarThatEasesAPercentPerHundredthOfASecond)
{
    InfoObject* grunt = unit(37, 120);
    panel->selectObject(grunt);
    EXPECT_EQ(panel->getHealthLabel()->getString(), "37/120");
    // 37 of 120 is 30.83 percent, reached without running a frame because a selection sets the bar
    // directly.
    EXPECT_NEAR(percent(), 30.83f, 0.01f);
    EXPECT_TRUE(panel->getHealthBar()->isVisible());

    grunt->info["health"] = Value(60);
    // The edited map has no effect until the change is posted; then the text follows at once and
    // the bar starts to move.
    grunt->postInfoChanged();
    EXPECT_EQ(panel->getHealthLabel()->getString(), "60/120");
    bqtest::runFrames(1, 0.0f);
    bqtest::runFrames(1, 0.1f);
    // At one point per hundredth of a second, 0.1 s takes the bar from 30.83 to about 40.83; the
    // wide bounds leave room for rounding.
    EXPECT_GT(percent(), 35.0f);
    EXPECT_LT(percent(), 45.0f);
    // 19.17 points take 0.19 s.
    bqtest::runFrames(1, 0.085f);
    // After 0.185 s the bar stands near 49.33, and the next hundredth takes it past the 0.19 s
    // needed, so it must stop exactly at 50.
    EXPECT_LT(percent(), 50.0f);
    bqtest::runFrames(1, 0.01f);
    EXPECT_FLOAT_EQ(percent(), 50.0f);

    // Overhealing fills the bar and no more; a change of another object is not the panel's.
    grunt->info["health"] = Value(150);
    // The selected object's map already says 150 here, so an unchanged text proves that the other
    // object's change did not make the panel read it again.
    InfoObject* other = unit(1, 120);
    other->postInfoChanged();
    EXPECT_EQ(panel->getHealthLabel()->getString(), "60/120");
    grunt->postInfoChanged();
    bqtest::runFrames(1, 0.0f);
    // The remaining 50 points need 0.5 s and the three frames give 0.6. The bar stops at 100
    // although 150 of 120 would be 125 percent.
    bqtest::runFrames(3, 0.2f);
    EXPECT_FLOAT_EQ(percent(), 100.0f);
    EXPECT_EQ(panel->getHealthLabel()->getString(), "150/120");
}

TEST_F(BQGameInfoGLTest, AnObjectWithoutFullHealthIsImmortalAndAFullRefreshSetsTheBarAtOnce)
{
    panel->selectObject(unit(5, 50));
    EXPECT_FLOAT_EQ(percent(), 10.0f);
    // There is no initHealth entry, so the health of 3 has nothing to be measured against: the
    // text becomes the IMMORTAL string and the bar is full.
    InfoObject* statue = make("statue", ValueMap{{"basic_info", Value(basic("enemy"))}, {"health", Value(3)}});
    panel->selectObject(statue);
    EXPECT_EQ(panel->getHealthLabel()->getString(), "Immortal");
    EXPECT_FLOAT_EQ(percent(), 100.0f);
    panel->selectObject(unit(20, 40));
    // The bar goes from 100 to 50 with no frame run in between, so an eased change would still
    // read 100.
    EXPECT_FLOAT_EQ(percent(), 50.0f) << "a new selection does not ease";
}

TEST_F(BQGameInfoGLTest, ArmourShowsAsPipsWithoutText)
{
    // Each started 30 points light a pip: 30 gives one, 31 two and 75 three. A negative value
    // lights none.
    const struct {
        int armor;
        int pips;
    } cases[] = {{0, 0}, {30, 1}, {31, 2}, {60, 2}, {75, 3}, {-5, 0}};
    for (const auto& c : cases) {
        panel->selectObject(unit(10, 10, {{"armor_0", Value(c.armor)}, {"armor_1", Value(100)}}));
        EXPECT_EQ(data(0), "") << c.armor;
        // The three pips exist whatever the value is; a change of armour only shows or hides them.
        ASSERT_EQ(panel->getDataIcon(0)->getChildrenCount(), 3);
        EXPECT_EQ(pips(0), c.pips) << c.armor;
        // An armour of 100 stays at three pips, as there is no fourth to light.
        EXPECT_EQ(pips(1), 3);
        EXPECT_EQ(panel->getDataIcon(0)->getChildren().at(2)->getPosition(), Vec2(45, 11));
        EXPECT_TRUE(iconShows(0, "icon_armor.png"));
    }
}

TEST_F(BQGameInfoGLTest, ValuesAreWrittenByTheirKeys)
{
    // Cooldown and range become a step and then a text: 0.5 picks COOLDOWN_3, "Fast", and 320
    // picks RANGE_1, "Average". A shorter cooldown has a higher step, but a negative one reads as
    // the slowest, and a negative range shows nothing. A damage map is written as a span, a level
    // of 2.6 is rounded to 3, and a string is shown as given.
    const struct {
        const char* key;
        Value value;
        const char* text;
    } cases[] = {
        {"cooldown", Value(0.5f), "Fast"},        {"cooldown", Value(2.0f), "Very slow"},
        {"cooldown", Value(0.1), "Very fast"},    {"cooldown", Value(-1.0f), "Very slow"},
        {"range", Value(320), "Average"},         {"range", Value(460), "Great"},
        {"range", Value(-3), ""},                 {"damage", Value(ValueMap{{"min", Value(3)}, {"max", Value(7)}}), "3-7"},
        {"level", Value(5), "5"},                 {"level", Value(2.6), "3"},
        {"level", Value("max"), "max"},
    };
    for (const auto& c : cases) {
        ValueMap info{{"basic_info", Value(basic("tower_four"))}, {c.key, c.value}};
        panel->selectObject(make("tower", info));
        // The slot numbers follow the order of the keys in the type "tower_four", so a change of
        // that list has to be made here too.
        const int slotIndex = std::string(c.key) == "damage" ? 0 : std::string(c.key) == "cooldown" ? 1
                              : std::string(c.key) == "range"  ? 2
                                                               : 3;
        EXPECT_EQ(data(slotIndex), c.text) << c.key;
    }
    // A value the object does not give shows its empty text.
    panel->selectObject(make("tower", ValueMap{{"basic_info", Value(basic("tower_four"))}}));
    // Damage falls back to INFO_NONE, shown as "-", while cooldown has an empty fallback and shows
    // nothing.
    EXPECT_EQ(data(0), "-");
    EXPECT_EQ(data(1), "");

    panel->selectObject(make("hero", ValueMap{{"basic_info", Value(basic("hero"))}, {"initHealth", Value(100)},
                                              {"health", Value(100)}, {"respawn", Value(12.4)}}));
    // Respawn is the third key of the hero type, hence slot 2; 12.4 is rounded and gets an "s" for
    // seconds.
    EXPECT_EQ(data(2), "12s");
}

TEST_F(BQGameInfoGLTest, ALivesCostOf999ShowsTheInfiniteSignInsteadOfTheNumber)
{
    panel->selectObject(unit(10, 10, {{"skulls", Value(2)}}));
    EXPECT_EQ(data(2), "2");
    EXPECT_TRUE(panel->getDataLabel(2)->isVisible());
    // The sign is already a child of the icon for an ordinary cost, only hidden, so the second
    // half can expect the same child to appear.
    ASSERT_EQ(panel->getDataIcon(2)->getChildrenCount(), 1);
    engine::Node* infinite = panel->getDataIcon(2)->getChildren().at(0);
    EXPECT_EQ(infinite->getPosition(), Vec2(31, 10));
    EXPECT_FALSE(infinite->isVisible());

    panel->selectObject(unit(10, 10, {{"skulls", Value(999)}}));
    EXPECT_FALSE(panel->getDataLabel(2)->isVisible());
    EXPECT_TRUE(panel->getDataIcon(2)->getChildren().at(0)->isVisible());
}

TEST_F(BQGameInfoGLTest, SlotsTakeThePositionsOfTheirLayout)
{
    // Without a life bar three values use the list that starts at 100, while two or four use the
    // four-place list that starts at 50. The cases run in this order on one panel, so "tower_two"
    // also has to hide the third slot that "tower" filled.
    const struct {
        const char* type;
        int count;
        float firstIcon;
        bool lifeBar;
    } cases[] = {{"enemy", 3, 200, true}, {"tower", 3, 100, false}, {"tower_two", 2, 50, false},
                 {"tower_four", 4, 50, false}};
    for (const auto& c : cases) {
        panel->selectObject(make(c.type, ValueMap{{"basic_info", Value(basic(c.type))}, {"initHealth", Value(9)},
                                                  {"health", Value(9)}}));
        // Goes over all the slots, not just those of the type, to catch one left visible by the
        // case before.
        for (int i = 0; i < BQGameInfo::kSlots; ++i) {
            EXPECT_EQ(panel->getDataIcon(i)->isVisible(), i < c.count) << c.type << " slot " << i;
            EXPECT_EQ(panel->getDataLabel(i)->isVisible(), i < c.count) << c.type << " slot " << i;
            if (i >= c.count) continue;
            // For "enemy" the last slot gives 200 + 2 * 100 = 400 for the icon and 430 for the
            // text.
            EXPECT_EQ(panel->getDataIcon(i)->getPosition(), Vec2(c.firstIcon + 100.0f * i, 20)) << c.type;
            EXPECT_EQ(panel->getDataLabel(i)->getPosition(), Vec2(c.firstIcon + 100.0f * i + 30.0f, 20)) << c.type;
        }
        EXPECT_EQ(panel->getHealthBar()->isVisible(), c.lifeBar) << c.type;
        EXPECT_EQ(panel->getHealthLabel()->isVisible(), c.lifeBar) << c.type;
        EXPECT_EQ(panel->getNameLabel()->getPosition(), Vec2(c.lifeBar ? 60 : 20, 48));
    }
}

TEST_F(BQGameInfoGLTest, NameDescriptionPictureAndIconOverridesComeFromTheBasicInfo)
{
    ValueMap plain = basic("tower");
    panel->selectObject(make("tower", ValueMap{{"basic_info", Value(plain)}}));
    EXPECT_EQ(panel->getNameLabel()->getString(), "Grunt");
    EXPECT_TRUE(panel->getDescriptionLabel()->isVisible());
    EXPECT_EQ(panel->getDescriptionLabel()->getString(), "Walks and hits");
    EXPECT_EQ(panel->getDescriptionLabel()->getPosition(), Vec2(200, 40));
    EXPECT_FALSE(panel->getImage()->isVisible());
    // The object gives no damage value, yet its icon shows: the type decides which icons appear,
    // not the values present.
    EXPECT_TRUE(iconShows(0, "icon_damage.png"));

    // A name missing from the string table is shown as its key.
    ValueMap pictured = basic("tower", "UNNAMED_KEY");
    pictured["display_bottom_image"] = Value("grunt_picture.png");
    // Only damage is overridden, so the cooldown icon checked below must still come from the
    // settings.
    pictured["icons"] = Value(ValueMap{{"damage", Value("icon_special.png")}});
    panel->selectObject(make("tower", ValueMap{{"basic_info", Value(pictured)}}));
    EXPECT_EQ(panel->getNameLabel()->getString(), "UNNAMED_KEY");
    EXPECT_TRUE(panel->getImage()->isVisible());
    EXPECT_TRUE(panel->getImageContent()->isVisible());
    EXPECT_TRUE(panel->getImageContent()->isFrameDisplayed(
        engine::SpriteFrameCache::getInstance()->getSpriteFrameByName("grunt_picture.png")));
    // With a picture the description uses its second position, 40 points further right, and leaves
    // the first one at x 200.
    EXPECT_EQ(panel->getDescriptionLabel()->getPosition(), Vec2(240, 40));
    EXPECT_TRUE(iconShows(0, "icon_special.png"));
    EXPECT_TRUE(iconShows(1, "icon_cooldown.png"));

    // The object still has a short description; it is the type's has_description flag that keeps
    // it hidden.
    panel->selectObject(make("tower", ValueMap{{"basic_info", Value(basic("tower_two"))}}));
    EXPECT_FALSE(panel->getDescriptionLabel()->isVisible()) << "a type without description";
}

// An untyped object keeps the previous layout: its values fill nothing, the life bar stays as it was.
TEST_F(BQGameInfoGLTest, AnObjectWithoutTypeKeepsThePreviousLayout)
{
    panel->selectObject(make("tower", ValueMap{{"basic_info", Value(basic("tower_four"))}}));
    const Vec2 icon = panel->getDataIcon(1)->getPosition();
    // The damage value is there, but without a type no list of keys assigns it to a slot.
    panel->selectObject(make("thing", ValueMap{{"basic_info", Value(basic(""))}, {"damage", Value(4)}}));
    EXPECT_EQ(panel->getDataIcon(1)->getPosition(), icon);
    EXPECT_TRUE(iconShows(1, "icon_cooldown.png"));
    EXPECT_FALSE(panel->getHealthBar()->isVisible());
    EXPECT_FALSE(panel->getDataLabel(0)->isVisible()) << "no type, no values";
}

TEST_F(BQGameInfoGLTest, AnObjectLeavingTheLevelOrWithoutInfoEmptiesThePanelWithoutADeselect)
{
    InfoObject* grunt = unit(10, 10);
    panel->selectObject(grunt);
    settle();
    // Tells the scene's listeners that the object is gone without removing it, so the pointer
    // stays good for the checks.
    scene->notifyTargetRemoved(grunt);
    EXPECT_EQ(panel->getSelectedObject(), nullptr);
    settle();
    EXPECT_FALSE(panel->isVisible());
    // An object that leaves gets no deselect call, unlike one that is replaced or dropped by a
    // null selection.
    EXPECT_EQ(calls, std::vector<std::string>{"unit.select"});

    // A health value alone is not enough: without the "basic_info" entry the panel treats the
    // object as nothing to show.
    InfoObject* blank = make("blank", ValueMap{{"health", Value(3)}});
    panel->selectObject(blank);
    settle();
    EXPECT_FALSE(panel->isVisible()) << "no basic info: out again";

    InfoObject* leaving = unit(10, 10);
    panel->selectObject(leaving);
    settle();
    EXPECT_TRUE(panel->isVisible());
    // The flag alone is not noticed here; the posted change makes the panel look at the object
    // again and let go of it.
    leaving->setRemoved(true);
    leaving->postInfoChanged();
    settle();
    EXPECT_FALSE(panel->isVisible());
}

TEST_F(BQGameInfoGLTest, SlotsWithoutAPositionStayHiddenAndAreLogged)
{
    // The capture has to start before the selection, since the message is printed while the slots
    // are being filled.
    bqtest::CaptureStdout capture;
    panel->selectObject(make("crowded", ValueMap{{"basic_info", Value(basic("crowded"))}, {"damage", Value(1)},
                                                 {"cooldown", Value(1.0f)}, {"range", Value(300)},
                                                 {"level", Value(4)}, {"initHealth", Value(5)},
                                                 {"health", Value(5)}}));
    const std::string log = capture.finish();
    EXPECT_NE(log.find("ERROR: BQGameInfo: \"data_positions\" places 3 of 4 values"), std::string::npos) << log;
    // The three values that have a place are still shown; only the fourth is dropped, though the
    // object gives a value for it.
    EXPECT_TRUE(panel->getDataLabel(2)->isVisible());
    EXPECT_FALSE(panel->getDataLabel(3)->isVisible());
    EXPECT_FALSE(panel->getDataIcon(3)->isVisible());
}

TEST_F(BQGameInfoGLTest, OnAnIPhoneWithASafeAreaThePanelIsSmallerAndLower)
{
    // The device name and the view must be set before the panel is created, as its scale and place
    // are taken from them then.
    setenv("BQ_DEVICE_NAME", "iPhone10,3", 1);
    bqtest::SafeAreaGLView::attach(engine::Size(1024, 768), engine::Rect(40, 20, 944, 748));
    BQGameInfo* small = BQGameInfo::create();
    const float rule = BQUtils::getScreenDiagonalInches() > 7.0f ? 0.9f : 1.0f;
    // The phone's factor of 0.85 multiplies the scale for large screens and does not replace it.
    EXPECT_FLOAT_EQ(small->getScale(), rule * 0.85f);
    // Inside the safe area x is 40 + (944 - 610) / 2 + 355 = 562 and y is 20 + 2 = 22; the phone
    // then moves the panel 8 left and 17 down, to (554, 5).
    EXPECT_EQ(small->getShownPosition(), Vec2(562 - 8, 22 - 17));

    setenv("BQ_DEVICE_NAME", "iPad8,1", 1);
    BQGameInfo* pad = BQGameInfo::create();
    EXPECT_FLOAT_EQ(pad->getScale(), rule);
    // The inset of 20 at the bottom is ignored and 10 points are added to the usual 2, so y is 12
    // and not 32.
    EXPECT_EQ(pad->getShownPosition(), Vec2(562, 2 + 10)) << "an iPad anchors to the whole design area";
}

} // namespace

namespace {

TEST_F(BQGameInfoGLTest, TheLevelsInterfaceSelectsThroughItsPanelAndHidingAllEndsTheSelection)
{
    BQLayerGUI* gui = scene->getGUILayer();
    // This is the layer's own panel. The fixture's panel takes no part, so the calls recorded
    // below come from this one alone.
    BQGameInfo* layerPanel = gui->getInfoPanel();
    ASSERT_NE(layerPanel, nullptr);
    EXPECT_EQ(layerPanel->getParent(), gui);
    InfoObject* grunt = unit(10, 10);
    scene->selectObject(grunt);
    EXPECT_EQ(gui->getSelectedObject(), grunt);
    EXPECT_EQ(layerPanel->getSelectedObject(), grunt);
    // Selecting the same object again through the scene behaves as on the panel itself: a deselect
    // followed by a select.
    scene->selectObject(grunt);
    settle();
    EXPECT_TRUE(layerPanel->isVisible());
    EXPECT_EQ(layerPanel->getPosition(), layerPanel->getShownPosition());

    // Hiding the interface drops the selection for good and deselects the object, which is the
    // last entry of the call list.
    gui->hideAll();
    EXPECT_EQ(gui->getSelectedObject(), nullptr);
    settle();
    EXPECT_FALSE(layerPanel->isVisible());
    gui->showAll();
    settle();
    EXPECT_FALSE(layerPanel->isVisible()) << "showing the interface does not bring the selection back";
    EXPECT_EQ(calls, (std::vector<std::string>{"unit.select", "unit.deselect", "unit.select", "unit.deselect"}));
}

} // namespace
