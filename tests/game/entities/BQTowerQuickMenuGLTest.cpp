// The tower's side of the quick menu: building, upgrading and selling with their gold, the swap skills, skill
// upgrades and unblocking, the tap that opens the menu, the tooltips and the info panel's map.
#include "game/entities/BQTower.h"

#include "engine/foundation/AutoreleasePool.h"
#include "engine/foundation/Director.h"
#include "engine/foundation/FileUtils.h"
#include "engine/scene/SpriteFrameCache.h"
#include "game/app/BQGameUpgrades.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQTowerFactory.h"
#include "game/gameplay/BQCreateBasicInstance.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQLayerEntities.h"
#include "game/gui/BQGameTutorial.h"
#include "game/gui/BQLayerGUI.h"
#include "game/gui/BQLayerIngameGUI.h"
#include "game/gui/BQQuickMenu.h"
#include "game/gui/BQRange.h"
#include "game/objects/BQCommonObject.h"
#include "game/progress/BQGameAchievements.h"
#include "game/skills/BQSkillFactory.h"
#include "game/skills/BQSkillTowerSwap.h"
#include "tests/game/support/LevelGLTest.h"
#include "tests/game/support/Taps.h"
#include "tests/game/support/TestEntities.h"
#include "tests/support/Frames.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

namespace {

// Each test stands a tower on one fixed spot of a running level, calls the tower's quick menu
// entry points directly or taps it, and then reads back gold, level, menu and tooltip state. SetUp
// writes the settings the level loads and keeps the tower map in the fixture, from which place()
// builds towers, so a test can edit an entry before placing one. An action that replaces a tower
// leaves the old pointer out of the level, so the tests fetch the successor with onSpot(). The
// notes of the swap skills and of the counting tower are static, because they are read after the
// objects that wrote them may be gone.
const Vec2 kSpot(300, 200);
const Vec2 kRally(300, 140);
constexpr int kStartGold = 1000;

ValueMap item(const char* type, const char* key)
{
    return ValueMap{{"action_type", Value(type)}, {"action_key", Value(key)}};
}

// The offset shifts the opened menu from its place at the tower. Left out, it is zero, so only t1,
// with (0, 10), moves its menu.
ValueMap menu(const ValueVector& items, const Vec2& offset = Vec2())
{
    return ValueMap{{"offset", bqtest::point(offset.x, offset.y)}, {"items", Value(items)}};
}

// A swap skill that notes, when told, the tower it was given and whether that one already stands in the
// level while its own tower has not left yet.
class NotingSwapSkill : public BQSkillTowerSwap {
public:
    // Runs in the middle of a replacement, so it records both sides at that moment. With the new
    // tower listed and the old one not yet removed, the skill "first" writes
    // "first.new_listed.old_here".
    void onTowerReplaced(BQTower* newTower) override
    {
        BQGameplayScene* scene = BQUtils::getGameplayScene();
        const bool listed = scene->getTowers().contains(newTower);
        bqtest::journal().push_back(getId() + (listed ? ".new_listed" : ".new_missing") +
                                    (getOwner()->isRemoved() ? ".old_gone" : ".old_here"));
        told.push_back(newTower);
    }
    // Static, so that the pointers can still be read after the skill's own tower has been
    // replaced.
    static std::vector<BQTower*> told;
};
std::vector<BQTower*> NotingSwapSkill::told;

// A tower kind whose own action goes on after the base one, as the towers with code of their own do.
class AfterActionTower : public BQTower {
public:
    ~AfterActionTower() override { ++destroyed; }
    // The lines after the base call read members of a tower that the base call may have replaced.
    // They are valid only while something still holds the tower, which is what the test on a sold
    // tower relies on.
    void onQuickMenuAction(const std::string& actionType, const std::string& actionKey, int cost) override
    {
        BQTower::onQuickMenuAction(actionType, actionKey, cost);
        removedAfterAction = isRemoved();
        goldSpentAfterAction = getGoldSpent();
    }
    // Counted outside the object, since a destroyed tower can't be asked.
    static int destroyed;
    bool removedAfterAction = false;
    // Starts at -1, a value no test spends, so a read that never happened can't pass for a real
    // amount.
    int goldSpentAfterAction = -1;
};
int AfterActionTower::destroyed = 0;

class BQTowerQuickMenuGLTest : public bqtest::LevelGLTest {
protected:
    void SetUp() override
    {
        LevelGLTest::SetUp();
        bqtest::journal().clear();
        // The journal and this list outlive a test, so both are emptied before the next one reads
        // them.
        NotingSwapSkill::told.clear();
        bqtest::registerTestSkill({"test", "rally"});
        // The swapper's two skills name "test_swap" as their key, so the creator has to be known
        // before such a tower is made.
        BQSkillFactory::getInstance()->registerCreator("test_swap", &createBasicInstance<NotingSwapSkill>);
        writeSheet("towers_test.plist", "towers_test.png",
                   {{"holder.png", 40, 30}, {"t1.png", 40, 60}, {"t2.png", 40, 70}, {"fx.png", 8, 8}});
        engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("towers_test.plist");

        // Levels start at 1 and pick the entry at level minus one: level 1 has range 100 and level
        // 4 has 250. The cost list works the same way for the level being bought, so at level 1
        // the quote is entry 1, which is 30, and at level 2 it is 40.
        const ValueVector aimRange{Value(100), Value(150), Value(200), Value(250)};
        const ValueMap aim{{"key", Value("test")}, {"id", Value("aim")}, {"main", Value(true)},
                           {"range", Value(aimRange)}, {"max_level", Value(3)}, {"upgrade_sound", Value("ding")},
                           {"cost", Value(ValueVector{Value(0), Value(30), Value(40), Value(50)})}};
        // Only damage_max is a list here, so the tooltip has to mix a plain number with a value by
        // level: 4 and, at level 1, 7.
        const ValueMap t2Main{{"key", Value("test")}, {"main", Value(true)}, {"range", Value(180)},
                              {"cooldown", Value(1.0f)},
                              {"proyectile", Value(ValueMap{{"damage_min", Value(4)},
                                                            {"damage_max", Value(ValueVector{Value(7), Value(10)})}})}};
        // Both share one key and differ by id, so the order in which they are told shows in the
        // journal.
        const ValueVector swaps{Value(ValueMap{{"key", Value("test_swap")}, {"id", Value("first")}}),
                                Value(ValueMap{{"key", Value("test_swap")}, {"id", Value("second")}})};
        // The tests hand the cost of an action to onQuickMenuAction themselves. The costs here are
        // what getQuickMenuActionInfo quotes, such as 110 for t2. "plain" has no skills on
        // purpose, for the tooltip that must not appear.
        towers = ValueMap{
            {"holder", Value(ValueMap{{"is_holder", Value(true)}, {"custom_fills", Value(ValueMap{{"isHolder", Value(true)}})},
                                      {"quickmenu", Value(menu({Value(item("upgrade_tower", "t1"))}))}})},
            {"t1", Value(ValueMap{{"cost", Value(70)}, {"single_frame", Value("t1.png")},
                                  {"skills", Value(ValueVector{Value(aim)})},
                                  {"quickmenu", Value(menu({Value(item("upgrade_tower", "t2")),
                                                            Value(item("sell_tower", "holder"))},
                                                           Vec2(0, 10)))}})},
            {"t2", Value(ValueMap{{"cost", Value(110)}, {"single_frame", Value("t2.png")},
                                  {"skills", Value(ValueVector{Value(t2Main)})},
                                  {"quickmenu", Value(menu({Value(item("sell_tower", "holder"))}))}})},
            {"swapper", Value(ValueMap{{"cost", Value(50)}, {"single_frame", Value("t1.png")},
                                       {"skills", Value(swaps)}})},
            {"plain", Value(ValueMap{{"cost", Value(20)}, {"single_frame", Value("t1.png")}})},
        };
        const ValueMap holderTypes{{"cave", Value("holder.png")}};
        writeAssetPlist("towers_settings.plist", {{"default_config", Value(ValueMap{})},
                                                  {"holder_types", Value(holderTypes)},
                                                  {"towers", Value(towers)}});
        // Half a second of life is enough for the effects to be counted, since that test runs no
        // frame between the actions and the count.
        const ValueMap effect{{"single_frame", Value("fx.png")}, {"destroy_with_duration", Value(0.5f)}};
        ValueMap upgradeFx = effect;
        upgradeFx["key"] = Value("fx_upgrade_tower");
        ValueMap sellFx = effect;
        sellFx["key"] = Value("fx_sell_tower");
        writeAssetPlist("commons_settings.plist", {{"fx_upgrade_tower", Value(upgradeFx)}, {"fx_sell_tower", Value(sellFx)}});
        const ValueMap footman{{"health", Value(95)}, {"armor", Value(40)},
                               {"skills", Value(ValueVector{Value(ValueMap{{"key", Value("melee")},
                                                                          {"main", Value(true)},
                                                                          {"damage", Value(12)},
                                                                          {"cooldown", Value(3.0f)}})})}};
        // The skill id matches t1's "aim", so an upgrade of the tower's skill can be seen to reach
        // its soldier.
        const ValueMap marksman{{"health", Value(50)},
                                {"skills", Value(ValueVector{Value(ValueMap{{"key", Value("test")}, {"id", Value("aim")}})})}};
        writeAssetPlist("units_settings.plist",
                        {{"units", Value(ValueMap{{"footman", Value(footman)}, {"marksman", Value(marksman)}})}});
        // A hundred are needed, so the few sales of a test raise the count without completing the
        // achievement.
        const ValueMap sold{{"id", Value("BQ7_ACHIEVEMENT_SELL_TOWERS")}, {"quantity_needed", Value(100)},
                            {"reward", Value(0)}};
        const ValueMap rations{{"upgrade_type", Value("BQ7_UPGRADE_TACTICIAN_WAR_RATIONS")}, {"cost", Value(1)}};
        writeAssetPlist("metagame_settings.plist",
                        {{"achievements", Value(ValueMap{{"data", Value(ValueVector{Value(sold)})}})},
                         {"upgrades", Value(ValueMap{{"upgrades", Value(ValueVector{Value(rations)})}})}});
        // A percentage: 10 percent of the footman's 95 health is 9.5, which is cut to the 9 the
        // tests expect.
        writeAssetPlist("upgrades_settings.plist", {{"war_rations_increase_health", Value(10.0f)}});
        engine::FileUtils::getInstance()->addSearchPath("BQ7/Localization");
        // SELL has two marks so that a test can tell filling the first from filling both;
        // SELL_PLAIN has none.
        writeAsset("BQ7/Localization/Localized_en",
                   "\"SELL\" = \"Sell for %i gold, not %i\";\n\"SELL_PLAIN\" = \"Sell it\";\n");
        // The settings, frames and texts above are in place before the level starts, so that it
        // can load them.
        scene = runGameplayScene(1);
        // A fatal failure here keeps the test body from running, so the tests can use scene
        // without checking it.
        ASSERT_NE(scene, nullptr);
        // Adds the difference, which may be negative, so each test starts at exactly 1000 whatever
        // the level grants.
        scene->addGold(kStartGold - scene->getGold());
    }

    // Builds from the fixture's map, not from the written plist. An edit to towers made in a test
    // therefore reaches the towers placed here, while the plist keeps the entries as SetUp wrote
    // them. The gold spent is set before the tower joins the level, as if it had already been paid
    // for.
    BQTower* place(const std::string& type, int goldSpent = 0)
    {
        BQTower* tower = BQTowerFactory::getInstance()->create(type, towers.at(type).asValueMap(), 0, kSpot, kRally, 1);
        EXPECT_NE(tower, nullptr) << type;
        if (tower == nullptr) return nullptr;
        tower->setGoldSpent(goldSpent);
        scene->getEntitiesLayer()->addTower(tower);
        return tower;
    }

    // The one tower standing on the spot.
    BQTower* onSpot() const
    {
        // A replaced tower must already have left the level's list when this runs, or the two
        // would share the position and the check below fails. Each call after an action thus also
        // tests that the old one left. An empty spot gives null.
        BQTower* found = nullptr;
        for (BQTower* tower : scene->getTowers()) {
            if (tower->getBasePosition() != kSpot) continue;
            EXPECT_EQ(found, nullptr) << "two towers on one spot";
            found = tower;
        }
        return found;
    }

    // The drag is how far the finger moves during the tap; zero is a still tap.
    static void tap(BQTower* tower, float drag = 0.0f) { bqtest::tapAnchor(tower, drag); }

    BQGameObject* menuOwner() const { return scene->getIngameGUILayer()->getQuickMenuOwner(); }
    BQGameObject* selected() const { return scene->getGUILayer()->getSelectedObject(); }
    // Turns the circle's scale back into a range, so it can be compared with the settings: a range
    // of 100 is a scale of 100 / 275. A circle without a parent is not on screen and counts as 0,
    // whatever scale it still has.
    static float shownWidth(BQRange* range) { return range->getParent() != nullptr ? range->getScaleX() * 275.0f : 0.0f; }
    static int soldTowers()
    {
        BQGameAchievements* store = BQGameAchievements::getInstance();
        return store->getQuantityCurrent(store->getAchievementIndex("BQ7_ACHIEVEMENT_SELL_TOWERS"));
    }

    // Tests change entries through asValueMap(), which gives a reference into this map, before
    // they call place().
    ValueMap towers;
    BQGameplayScene* scene = nullptr;
};

// --- Replacing the tower on its spot ---

TEST_F(BQTowerQuickMenuGLTest, BuildUpgradeAndSellCarryTheGoldSpentAndRefundSeventyPercent)
{
    BQTower* holder = place("holder");
    // The holder entry's index the level gave the spot.
    holder->setTag(3);
    holder->onQuickMenuAction("upgrade_tower", "t1", 70);
    // The holder can still be read after it left the level, because its release waits for the
    // autorelease pool.
    EXPECT_TRUE(holder->isRemoved());
    BQTower* first = onSpot();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getName(), "t1");
    EXPECT_EQ(first->getTag(), 3) << "the spot keeps its number";
    EXPECT_EQ(first->getGoldSpent(), 70);
    EXPECT_EQ(first->getRallyPoint(), kRally);
    EXPECT_EQ(scene->getGold(), kStartGold - 70);
    // The crash values name the tower that was acted on, not its successor, which is under the
    // key.
    EXPECT_EQ(platform().getCrashValues().at("last_quickmenu_action_tower"), "holder");
    EXPECT_EQ(platform().getCrashValues().at("last_quickmenu_action_key"), "t1");
    EXPECT_EQ(platform().getCrashValues().at("last_quickmenu_action_type"), "upgrade_tower");

    first->onQuickMenuAction("upgrade_tower", "t2", 110);
    BQTower* second = onSpot();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->getName(), "t2");
    // The 70 carried over from the first build plus the 110 paid now.
    EXPECT_EQ(second->getGoldSpent(), 180);
    EXPECT_EQ(soldTowers(), 0);

    // The refund is worked out from the whole 180 spent, not from the last price: 70 percent is
    // 126, so the gold goes from 820 to 946.
    second->onQuickMenuAction("sell_tower", "holder", 0);
    BQTower* again = onSpot();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->getName(), "holder");
    EXPECT_EQ(again->getTag(), 3);
    EXPECT_EQ(again->getGoldSpent(), 0) << "a holder starts the spending again";
    EXPECT_EQ(scene->getGold(), kStartGold - 70 - 110 + 126);
    EXPECT_EQ(soldTowers(), 1);
    EXPECT_EQ(platform().getCrashValues().at("last_quickmenu_action_type"), "sell_tower");

    // Each replacement left its effect just below the spot.
    int effects = 0;
    // The layer holds towers and other nodes too, so only common objects at the effect's exact
    // position are counted: one each for the build, the upgrade and the sale.
    for (engine::Node* child : scene->getEntitiesLayer()->getChildren()) {
        if (dynamic_cast<BQCommonObject*>(child) != nullptr && child->getPosition() == kSpot + Vec2(0, -10)) ++effects;
    }
    EXPECT_EQ(effects, 3);
}

TEST_F(BQTowerQuickMenuGLTest, ASaleRefundsSeventyPercentOfTheGoldSpentTruncated)
{
    // 75 gives 52.5 and 3 gives 2.1, so the fraction is dropped, not rounded. 180 and 100 come out
    // whole, where a product just short of the whole number would lose a piece of gold when cut.
    const std::pair<int, int> cases[] = {{180, 126}, {100, 70}, {75, 52}, {3, 2}, {0, 0}};
    for (const auto& [spent, refund] : cases) {
        SCOPED_TRACE(spent);
        EXPECT_EQ(BQTower::getSellRefund(spent), refund);
        const int before = scene->getGold();
        place("t2", spent)->onQuickMenuAction("sell_tower", "holder", 0);
        EXPECT_EQ(scene->getGold() - before, refund);
        // The sale left a holder on the spot. It has to go before the next case places a tower
        // there, or onSpot() would find two.
        onSpot()->removeFromGame();
    }
    // A priced sale charges its price and refunds nothing.
    const int before = scene->getGold();
    // A refund of 70 less the price would be +65; the -5 shows that a price above zero rules the
    // refund out.
    place("t2", 100)->onQuickMenuAction("sell_tower", "holder", 5);
    EXPECT_EQ(scene->getGold() - before, -5);
}

TEST_F(BQTowerQuickMenuGLTest, ATowerThatLeavesTheGoldAloneNeitherChargesNorRefundsNorSpends)
{
    // Only a t1 placed from this map carries the setting. It is the tower being replaced that
    // decides about the gold, not the one that comes after it.
    towers["t1"].asValueMap()["dont_update_gold_on_quickmenu"] = Value(true);
    BQTower* first = place("t1", 70);
    first->onQuickMenuAction("upgrade_tower", "t2", 110);
    EXPECT_EQ(scene->getGold(), kStartGold) << "no charge";
    ASSERT_NE(onSpot(), nullptr);
    // Stays at 70 instead of 180, so a later sale can't refund gold that was never charged.
    EXPECT_EQ(onSpot()->getGoldSpent(), 70) << "what was not paid is not spent";
    onSpot()->removeFromGame();

    place("t1", 70)->onQuickMenuAction("sell_tower", "holder", 0);
    EXPECT_EQ(scene->getGold(), kStartGold) << "no refund";
    EXPECT_EQ(onSpot()->getName(), "holder");
}

TEST_F(BQTowerQuickMenuGLTest, ASoldTowerStaysAliveUntilItsActionHasReturned)
{
    // createBasicInstance is given no type name, so the copy of the settings carries it. Going
    // past the factory is what lets the test choose the class.
    ValueMap settings = towers.at("t2").asValueMap();
    settings["type"] = Value("t2");
    AfterActionTower::destroyed = 0;
    auto* tower = static_cast<AfterActionTower*>(createBasicInstance<AfterActionTower>(settings, 0, kSpot, kRally));
    ASSERT_NE(tower, nullptr);
    tower->setGoldSpent(40);
    scene->getEntitiesLayer()->addTower(tower);
    // Lets a frame pass before the sale, so that a release still pending from the tower's creation
    // is not what keeps it alive below.
    bqtest::runFrames(1, BQGameplayScene::kFixedStep);
    ASSERT_EQ(AfterActionTower::destroyed, 0);

    tower->onQuickMenuAction("sell_tower", "holder", 0);
    EXPECT_EQ(AfterActionTower::destroyed, 0) << "the level let go of it, the action has not";
    // These members must be read before the pool is cleared, since the pointer is dead after that.
    EXPECT_TRUE(tower->removedAfterAction);
    EXPECT_EQ(tower->goldSpentAfterAction, 40);
    engine::PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(AfterActionTower::destroyed, 1) << "gone once the frame's pool is emptied";
}

TEST_F(BQTowerQuickMenuGLTest, SwapSkillsAreToldInOrderOnceTheNewTowerStandsAndBeforeTheOldOneGoes)
{
    BQTower* swapper = place("swapper");
    ASSERT_EQ(swapper->getSwapSkills().size(), 2u);
    // The settings give no type, so the skill has to have this one by itself.
    for (BQSkillTowerSwap* skill : swapper->getSwapSkills()) EXPECT_EQ(skill->getType(), BQSkill::kManualOnly);
    EXPECT_EQ(swapper->getSwapSkills()[0]->getId(), "first");

    swapper->onQuickMenuAction("upgrade_tower", "t1", 70);
    // The filter drops the entries that end in ".old_gone", so a skill told too late would be
    // missing from the list and the comparison would fail.
    EXPECT_EQ(bqtest::journalEntries("_here"), (bqtest::Journal{"first.new_listed.old_here", "second.new_listed.old_here"}));
    ASSERT_EQ(NotingSwapSkill::told.size(), 2u);
    EXPECT_EQ(NotingSwapSkill::told[0], onSpot());
    // t1 has only "aim", which is no swap skill.
    EXPECT_TRUE(onSpot()->getSwapSkills().empty()) << "the new tower's list is its own skills'";
}

// --- Skill upgrades, unblocking and what the menu reads ---

TEST_F(BQTowerQuickMenuGLTest, SkillUpgradesAreQuotedAndBoughtAndTheMenuReadsTowerPrices)
{
    BQTower* tower = place("t1");
    const ValueMap info = tower->getQuickMenuActionInfo("upgrade_skill", "aim");
    EXPECT_EQ(info.at("cost").asInt(), 30);
    EXPECT_EQ(info.at("max_level").asInt(), 3);
    EXPECT_EQ(info.at("current_level").asInt(), 1);
    EXPECT_EQ(info.at("init_level").asInt(), 1);
    EXPECT_EQ(info.at("sound").asString(), "ding");
    // An id that no skill of the tower has gives an empty map.
    EXPECT_TRUE(tower->readLevelData("nothing").empty());
    // The price is read from the settings of the tower to be built, not from the one that is
    // asked. A sale has no price to quote, so its map is empty.
    EXPECT_EQ(tower->getQuickMenuActionInfo("upgrade_tower", "t2"), (ValueMap{{"cost", Value(110)}}));
    EXPECT_TRUE(tower->getQuickMenuActionInfo("sell_tower", "holder").empty());
    EXPECT_TRUE(tower->isQuickMenuActionAvailable("sell_tower", "holder"));

    // The soldier joins before the upgrade, with its "aim" at level 1.
    BQUnit* soldier = scene->getEntitiesLayer()->spawnUnit("marksman", 1, Vec2(310, 150), false, 0, "", 1);
    ASSERT_NE(soldier, nullptr);
    tower->addSoldier(soldier);
    tower->onQuickMenuAction("upgrade_skill", "aim", 30);
    EXPECT_EQ(tower->getSkill("aim")->getLevel(), 2);
    EXPECT_EQ(soldier->getSkill("aim")->getLevel(), 2) << "the soldiers' skill of that id levels up with it";
    EXPECT_EQ(tower->getQuickMenuActionInfo("upgrade_skill", "aim").at("cost").asInt(), 40);
    EXPECT_EQ(scene->getGold(), kStartGold - 30);
    EXPECT_EQ(onSpot(), tower) << "a skill upgrade keeps the tower";
}

TEST_F(BQTowerQuickMenuGLTest, PayingToUnblockRemovesThatModifier)
{
    BQTower* tower = place("t1");
    bqtest::attachTestModifier(tower, {{"id", Value("roots")}});
    bqtest::attachTestModifier(tower, {{"id", Value("other")}});
    tower->onQuickMenuAction("unblock_pay", "roots", 20);
    EXPECT_FALSE(tower->hasModifier("roots"));
    EXPECT_TRUE(tower->hasModifier("other"));
    EXPECT_EQ(scene->getGold(), kStartGold - 20);
    // An id that matches no modifier removes nothing, and the other modifier stays.
    tower->onQuickMenuAction("unblock_pay", "nothing", 0);
    EXPECT_TRUE(tower->hasModifier("other"));
}

TEST_F(BQTowerQuickMenuGLTest, BuildingFromTheMenuMovesTheTutorialOnFromItsMenuStepOnly)
{
    BQGameTutorial* tutorial = BQGameTutorial::getInstance();
    tutorial->setStep(1);
    // The three actions build on each other: this one leaves a t1 on the spot, the sale turns it
    // back into a holder, and the last build needs that holder.
    place("holder")->onQuickMenuAction("upgrade_tower", "t1", 70);
    EXPECT_EQ(tutorial->getCurrentStep(), 1);
    tutorial->setStep(2);
    onSpot()->onQuickMenuAction("sell_tower", "holder", 0);
    EXPECT_EQ(tutorial->getCurrentStep(), 2) << "a sale is no build";
    onSpot()->onQuickMenuAction("upgrade_tower", "t1", 70);
    EXPECT_EQ(tutorial->getCurrentStep(), 3);
}

// --- The tap ---

TEST_F(BQTowerQuickMenuGLTest, ATapOpensTheMenuAboveTheTowerShowsItsRangeAndSelectsIt)
{
    BQTower* tower = place("t1");
    tap(tower);
    EXPECT_EQ(menuOwner(), tower);
    BQQuickMenu* quickMenu = scene->getIngameGUILayer()->getQuickMenu();
    // The last 10 is t1's own menu offset; the 22 is added before it.
    EXPECT_EQ(quickMenu->getPosition(), tower->getPosition() + Vec2(0, 22) + Vec2(0, 10));
    // The menu's items are set up from the tower's own.
    const ValueVector& offered = towers.at("t1").asValueMap().at("quickmenu").asValueMap().at("items").asValueVector();
    for (std::size_t i = 0; i < offered.size(); ++i) {
        const ValueMap& shown = quickMenu->getItems().at(static_cast<ssize_t>(i))->getSettings();
        EXPECT_EQ(shown.at("action_type"), offered[i].asValueMap().at("action_type")) << i;
        EXPECT_EQ(shown.at("action_key"), offered[i].asValueMap().at("action_key")) << i;
    }
    EXPECT_FLOAT_EQ(shownWidth(scene->getIngameGUILayer()->getRange()), 100.0f);
    // The circle is centred on the base position, while the menu above hangs from the node's
    // position.
    EXPECT_EQ(scene->getIngameGUILayer()->getRange()->getPosition(), kSpot);
    EXPECT_EQ(selected(), tower);
}

TEST_F(BQTowerQuickMenuGLTest, TapsThatDoNotReachTheMenu)
{
    BQTower* tower = place("t1");
    tap(tower, 40.0f);
    EXPECT_EQ(menuOwner(), nullptr) << "a drag";
    // Together with the drag of 40, this puts the limit for a tap somewhere between 15 and 40.
    tap(tower, 15.0f);
    EXPECT_EQ(menuOwner(), tower) << "a tap that moved a little";
    // An open menu would keep its owner, and the next check for no owner would fail without the
    // tap having done anything.
    scene->hideQuickMenu();

    BQGameTutorial::getInstance()->setStep(2);
    tap(tower);
    EXPECT_EQ(menuOwner(), nullptr) << "a tutorial step that waits for something else";
    BQGameTutorial::getInstance()->setStep(1);
    tap(tower);
    EXPECT_EQ(menuOwner(), nullptr) << "step 1 only lets the first holder be tapped";
    // Another t1, so the kind of tower is not what decides. The same tap is refused at kSpot and
    // accepted at this place.
    BQTower* first = BQTowerFactory::getInstance()->create("t1", towers.at("t1").asValueMap(), 0, Vec2(527, 368),
                                                          Vec2(527, 300), 1);
    scene->getEntitiesLayer()->addTower(first);
    tap(first);
    EXPECT_EQ(menuOwner(), first);
    scene->hideQuickMenu();
    // Takes the tutorial out of its steps, so that the refusals below come from the modifier, the
    // building state and the setting.
    BQGameTutorial::getInstance()->setStep(-1);

    bqtest::attachTestModifier(tower, {{"id", Value("web")}, {"test_refuse_touch", Value(true)}});
    tap(tower);
    EXPECT_EQ(menuOwner(), nullptr) << "a modifier took the tap";
    // Each obstacle is lifted before the next is tried, so that no refusal can be owed to the one
    // before.
    tower->removeModifiersWithId("web");
    tower->setOperational(false);
    tap(tower);
    EXPECT_EQ(menuOwner(), nullptr) << "a tower being built";
    tower->setOperational(true);

    towers["t1"].asValueMap()["can_be_selected"] = Value(false);
    BQTower* fixed = place("t1");
    tap(fixed);
    EXPECT_EQ(menuOwner(), nullptr);
    // The selection of an earlier tap may still stand, so this only rules out the new tower.
    EXPECT_NE(selected(), fixed);
}

TEST_F(BQTowerQuickMenuGLTest, ARallyTowerShowsItsRallyCircle)
{
    // Replaces the whole skill list, so the rally skill is the tower's only main skill and its 160
    // is the only range to show.
    towers["t1"].asValueMap()["skills"] =
        Value(ValueVector{Value(ValueMap{{"key", Value("rally")}, {"main", Value(true)}, {"range", Value(160)}})});
    BQTower* tower = place("t1");
    tap(tower);
    EXPECT_FLOAT_EQ(shownWidth(scene->getIngameGUILayer()->getRallyRange()), 160.0f);
    EXPECT_EQ(shownWidth(scene->getIngameGUILayer()->getRange()), 0.0f);
}

// --- Tooltips and the info panel ---

TEST_F(BQTowerQuickMenuGLTest, TheSaleTooltipNamesTheRefundInItsFirstMark)
{
    BQTower* tower = place("t2", 180);
    BQQuickMenu* quickMenu = BQQuickMenu::create();
    // The text goes in as a localization key. The call writes the finished text back into the same
    // map, so the tooltip can be checked afterwards.
    ValueMap tooltip{{"main_text", Value(ValueMap{{"text", Value("SELL")}})}};
    tower->fillQuickMenuTooltip("sell_tower", "holder", quickMenu, tooltip);
    EXPECT_EQ(tooltip["main_text"].asValueMap()["text"].asString(), "Sell for 126 gold, not %i");
    ASSERT_TRUE(quickMenu->isTooltipShown());
    EXPECT_EQ(quickMenu->getTooltipItem(), tooltip);
    // A sale has no stats to show, so the four arguments are all empty strings.
    EXPECT_EQ(quickMenu->getTooltipArguments(), (ValueVector{Value(""), Value(""), Value(""), Value("")}));

    ValueMap plain{{"main_text", Value(ValueMap{{"text", Value("SELL_PLAIN")}})}};
    tower->fillQuickMenuTooltip("sell_tower", "holder", quickMenu, plain);
    EXPECT_EQ(plain["main_text"].asValueMap()["text"].asString(), "Sell it");
}

TEST_F(BQTowerQuickMenuGLTest, ASkillUpgradeTooltipNamesTheNextUpgradeAndPreviewsItsRange)
{
    BQTower* tower = place("t1");
    // Two upgrades bring "aim" from level 1 to 3. The texts are numbered by the current level, 3,
    // while the range previewed is that of level 4.
    tower->upgradeSkill("aim");
    tower->upgradeSkill("aim");
    BQQuickMenu* quickMenu = BQQuickMenu::create();
    ValueMap tooltip{{"tooltip_key", Value("AIM")}, {"show_range", Value(true)}};
    tower->fillQuickMenuTooltip("upgrade_skill", "aim", quickMenu, tooltip);
    EXPECT_EQ(tooltip["title_text"].asValueMap()["text"].asString(), "AIM_TITLE_3");
    EXPECT_EQ(tooltip["main_text"].asValueMap()["text"].asString(), "AIM_DESCRIPTION_3");
    EXPECT_EQ(tooltip["bottom_text"].asValueMap()["text"].asString(), "AIM_BOTTOM_TEXT");
    BQRange* preview = scene->getIngameGUILayer()->getSecondRange();
    EXPECT_FLOAT_EQ(shownWidth(preview), 250.0f) << "the range of level 4, where the upgrade leads";
    EXPECT_EQ(preview->getPosition(), kSpot);
    EXPECT_TRUE(quickMenu->isTooltipShown());

    // Without a bottom text the entry is still written, but empty.
    ValueMap bare{{"tooltip_key", Value("AIM")}, {"without_bottom_text", Value(true)}};
    tower->fillQuickMenuTooltip("upgrade_skill", "aim", quickMenu, bare);
    EXPECT_EQ(bare["bottom_text"].asValueMap()["text"].asString(), "");
    // A fresh menu, because the first already shows a tooltip and could not prove that an empty
    // map shows none.
    BQQuickMenu* untouched = BQQuickMenu::create();
    ValueMap empty;
    tower->fillQuickMenuTooltip("upgrade_skill", "aim", untouched, empty);
    EXPECT_TRUE(empty.empty());
    EXPECT_FALSE(untouched->isTooltipShown());
}

TEST_F(BQTowerQuickMenuGLTest, AnUpgradeTooltipShowsTheNextTowersStatsOrASoldiersOnes)
{
    BQTower* tower = place("t1");
    BQQuickMenu* quickMenu = BQQuickMenu::create();
    ValueMap tooltip{{"title_text", Value(ValueMap{{"text", Value("T2_TITLE")}})}};
    tower->fillQuickMenuTooltip("upgrade_tower", "t2", quickMenu, tooltip);
    ASSERT_TRUE(quickMenu->isTooltipShown());
    const ValueVector& values = quickMenu->getTooltipArguments();
    // The arguments stand in a fixed order: damage, cooldown, armor, health. A tower has no armor,
    // so its third is empty.
    ASSERT_EQ(values.size(), 4u);
    EXPECT_EQ(values[0].asString(), "4-7") << "the projectile's damage at level 1";
    EXPECT_EQ(values[1].asString(), BQUtils::getCooldownKey(1.0f));
    EXPECT_EQ(values[2].asString(), "");
    // The range of the tower to come, t2, shown here without the show_range entry that the skill
    // tooltip was given.
    EXPECT_FLOAT_EQ(shownWidth(scene->getIngameGUILayer()->getSecondRange()), 180.0f);

    BQGameUpgrades::getInstance()->setUpgradeActive(2, true);
    // A unit_key switches the arguments from the next tower's stats to that unit's, so t2's 4-7
    // gives way to the footman's 12.
    ValueMap barracks{{"unit_key", Value("footman")}};
    tower->fillQuickMenuTooltip("upgrade_tower", "t2", quickMenu, barracks);
    // Health is a number and includes the upgrade, 95 + 9, while the other three are texts; armor
    // of 40 falls in ARMOR_2.
    EXPECT_EQ(quickMenu->getTooltipArguments(),
              (ValueVector{Value("12"), Value(BQUtils::getCooldownKey(3.0f)), Value("ARMOR_2"), Value(95 + 9)}));

    BQQuickMenu* none = BQQuickMenu::create();
    ValueMap nothing{{"title_text", Value(ValueMap{{"text", Value("PLAIN")}})}};
    tower->fillQuickMenuTooltip("upgrade_tower", "plain", none, nothing);
    EXPECT_FALSE(none->isTooltipShown()) << "a tower without skills has no tooltip";
}

TEST_F(BQTowerQuickMenuGLTest, DamageCooldownArmorAndHealthTexts)
{
    // The factor applies after the level's entry is chosen: 10 at level 1, times 1.5, is 15.
    EXPECT_EQ(BQTower::getDamageText({{"damage", Value(ValueVector{Value(10), Value(20)})}}, 1.5f).asString(), "15");
    EXPECT_EQ(BQTower::getDamageText({{"damage_min", Value(3)}, {"damage_max", Value(5)}}, 2.0f).asString(), "6-10");
    // With several modifiers the damage_over_time entry counts, though it comes second; the 1 of
    // "slow" is passed over. A lone modifier given as a map needs no key.
    const ValueVector modifiers{Value(ValueMap{{"key", Value("slow")}, {"damage", Value(1)}}),
                                Value(ValueMap{{"key", Value("damage_over_time")}, {"damage", Value(8)}})};
    EXPECT_EQ(BQTower::getDamageText({{"modifier", Value(modifiers)}}, 1.0f).asString(), "8");
    EXPECT_EQ(BQTower::getDamageText({{"modifier", Value(ValueMap{{"damage", Value(5)}})}}, 1.0f).asString(), "5");
    // An empty list of modifiers, like settings with no damage at all, falls back to "0".
    EXPECT_EQ(BQTower::getDamageText({{"modifier", Value(ValueVector{})}}, 1.0f).asString(), "0");
    EXPECT_EQ(BQTower::getDamageText({}, 1.0f).asString(), "0");
    EXPECT_EQ(BQTower::getArmorText({}).asString(), "ARMOR_0");
    EXPECT_EQ(BQTower::getArmorText({{"armor", Value(91)}}).asString(), "ARMOR_4");
    BQTower* tower = place("t1");
    EXPECT_EQ(tower->getSoldierHealthValue({}).asInt(), 0);
    EXPECT_EQ(tower->getSoldierHealthValue({{"health", Value(95)}}).asInt(), 95);
    // Switched on only now, because the plain 95 above holds only while the upgrade is off.
    BQGameUpgrades::getInstance()->setUpgradeActive(2, true);
    EXPECT_EQ(tower->getSoldierHealthBonus(95), 9);
}

TEST_F(BQTowerQuickMenuGLTest, TheInfoPanelGetsTheSoldiersInfoAndTheTowersOwn)
{
    // merge_soldier_info asks for a soldier's values to be merged in, which needs a soldier in the
    // tower's list. Until then the map holds the tower's own info alone.
    const ValueMap info{{"name", Value("Barracks")}, {"merge_soldier_info", Value("footman")}};
    towers["t1"].asValueMap()["info"] = Value(info);
    BQTower* tower = place("t1");
    EXPECT_EQ(tower->getInfo(), (ValueMap{{"basic_info", Value(info)}})) << "no soldier yet";
    BQUnit* soldier = scene->getEntitiesLayer()->spawnUnit("footman", 1, Vec2(310, 150), false, 0, "", 1);
    ASSERT_NE(soldier, nullptr);
    tower->addSoldier(soldier);
    const ValueMap merged = tower->getInfo();
    EXPECT_EQ(merged.at("basic_info").asValueMap(), info) << "the tower's own, over the soldier's";
    // The health can only come from the soldier, since the tower's info has none.
    EXPECT_EQ(BQUtils::getValue(merged, "health").asInt(), soldier->getInfo().at("health").asInt());

    // Nothing is called on the tower here: the soldier's leaving is enough to take it off the
    // tower's list.
    soldier->removeUnit(false);
    EXPECT_EQ(tower->getSoldiersCount(), 0) << "a soldier that left the game leaves the list";
}

} // namespace
