/*
 * Checks the power-up store: its list of configs, prices, owned amounts, equipment slots and save
 * data. The fixture writes the settings before a test first asks for the store, which reads them
 * as it is created. Equipment is kept per power-up as a selected flag and a position, and a slot
 * is answered by finding the power-up that claims it, so the tests change the flags and then read
 * slots, textures or crash values. Power-up indices start at 1, because 0 stands for an empty
 * slot.
 */
#include "game/app/BQGamePowerUps.h"

#include "game/progress/BQGameRemoteConfig.h"
#include "game/progress/BQGameSave.h"
#include "tests/game/support/GameTest.h"
#include "tests/support/CaptureStdout.h"

#include <gtest/gtest.h>

#include <map>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;

namespace {

// The order is the index order: entry n - 1 holds the id of index n, so the first id is index 1
// and the twelfth is index 12. Moving an id would break the constants below and the names built in
// SetUp().
const char* const kIds[] = {
    "BQ7_POWER_UP_BOMB",          "BQ7_POWER_UP_DRILL_MINE",          "BQ7_POWER_UP_VALYRIAN_FIRE",
    "BQ7_POWER_UP_JUGGERNAUT_REMOTE_CONTROL", "BQ7_POWER_UP_RING_OF_CONTROL", "BQ7_POWER_UP_SOUL_SIPHON",
    "BQ7_POWER_UP_DIZEZU_WRATH",  "BQ7_POWER_UP_THIEF_GOBLIN",        "BQ7_POWER_UP_SOULS_IN_A_CAN",
    "BQ7_POWER_UP_FREEZE_MINION", "BQ7_POWER_UP_PARTY_SARCOPHAGUS",   "BQ7_POWER_UP_HEALING_POTION",
};

constexpr int kBomb = 1;
constexpr int kDrillMine = 2;
constexpr int kValyrianFire = 3;
constexpr int kRingOfControl = 5;
constexpr int kSoulSiphon = 6;
constexpr int kFreezeMinion = 10;

// The form one power-up has in the save. One that is not equipped is written with position 0, so a
// position means something only while "selected" is true.
ValueMap state(int amount, bool selected, int position)
{
    return ValueMap{{"amount", Value(amount)}, {"selected", Value(selected)}, {"position", Value(position)}};
}

class BQGamePowerUpsTest : public bqtest::GameTest {
protected:
    // All twelve power-ups, listed last id first: power "power_<n>", cost 10 x n, texture "items_<n>" (BOMB and
    // DRILL_MINE share "items_shared"), plus one entry whose id is not a power-up.
    void SetUp() override
    {
        // The base fixture has to be set up first, since the rest of this method writes an asset
        // through it.
        GameTest::SetUp();
        ValueVector powers;
        // Counting down makes the order of the settings the reverse of the index order, so a test
        // can tell which of the two a result follows.
        for (int index = 12; index >= 1; --index) {
            const std::string n = std::to_string(index);
            const std::string texture = index <= 2 ? "items_shared" : "items_" + n;
            powers.emplace_back(ValueMap{{"type", Value(kIds[index - 1])}, {"power", Value("power_" + n)},
                                         {"cost", Value(10 * index)}, {"texture", Value(texture)}});
        }
        powers.emplace_back(ValueMap{{"type", Value("BQ7_POWER_UP_NOTHING")}, {"power", Value("power_nothing")},
                                     {"texture", Value("items_nothing")}});
        // The "positions" entry is there to be replaced: the store puts its own list of ids in its
        // place, and "columns" has to survive that.
        const ValueMap ui{{"positions", Value(ValueVector{Value("stale")})}, {"columns", Value(4)}};
        writeAssetPlist("metagame_settings.plist",
                        {{"power_ups", Value(ValueMap{{"powers", Value(powers)}, {"ui", Value(ui)}})}});
    }
};

TEST_F(BQGamePowerUpsTest, ANewStoreListsThePowerUpsAndTheResetEquipsTheDefaults)
{
    bqtest::CaptureStdout out;
    BQGamePowerUps* powerUps = BQGamePowerUps::getInstance();
    EXPECT_NE(out.finish().find("ERROR: BQGamePowerUps: power-up \"BQ7_POWER_UP_NOTHING\""), std::string::npos);

    // The unknown entry took no index: index 0 stays the empty slot.
    EXPECT_EQ(powerUps->getPowerUpConfigs().size(), 12u);
    EXPECT_EQ(powerUps->getPowerUpConfigs().count(0), 0u);
    const ValueVector& positions = powerUps->getUiConfig().at("positions").asValueVector();
    ASSERT_EQ(positions.size(), 12u);
    // The positions follow the order of the settings, where index 12 was listed first, and leave
    // out the unknown id.
    EXPECT_EQ(positions.front(), Value("BQ7_POWER_UP_HEALING_POTION"));
    EXPECT_EQ(positions.back(), Value("BQ7_POWER_UP_BOMB"));
    EXPECT_EQ(powerUps->getUiConfig().at("columns"), Value(4));

    // Nothing equipped before the reset.
    for (int slot = 0; slot < BQGamePowerUps::kSlotCount; ++slot) {
        EXPECT_EQ(powerUps->getPowerUpAtPosition(slot), 0);
        EXPECT_EQ(powerUps->getPowerAtPosition(slot), "");
    }
    // A new store has nothing equipped; the default equipment arrives with resetSaveData() and not
    // with creation.
    EXPECT_TRUE(powerUps->getSelectedTextures().empty());

    powerUps->resetSaveData();
    EXPECT_TRUE(BQGameSave::getInstance()->isSaveRequested());
    EXPECT_EQ(powerUps->getPowerUpAtPosition(0), kBomb);
    EXPECT_EQ(powerUps->getPowerUpAtPosition(1), kValyrianFire);
    EXPECT_EQ(powerUps->getPowerUpAtPosition(2), kFreezeMinion);
    EXPECT_EQ(powerUps->getPowerAtPosition(2), "power_10");
    // Slot 3 lies past the three filled by the defaults and answers 0, the same as an empty slot.
    EXPECT_EQ(powerUps->getPowerUpAtPosition(3), 0);
    for (int index = 1; index <= 12; ++index) EXPECT_EQ(powerUps->getPowerUpAmount(index), 0) << index;
    EXPECT_EQ(powerUps->getSelectedTextures(), (std::vector<std::string>{"items_shared", "items_3", "items_10"}));
}

TEST_F(BQGamePowerUpsTest, IdsAndIndices)
{
    BQGamePowerUps* powerUps = BQGamePowerUps::getInstance();
    EXPECT_EQ(powerUps->getPowerUpIndex("BQ7_POWER_UP_HEALING_POTION"), 12);
    // An unknown id gives 0, the index of the empty slot, so a caller must test for 0 and not for
    // a negative number.
    EXPECT_EQ(powerUps->getPowerUpIndex("BQ7_POWER_UP_NOTHING"), 0);
    EXPECT_EQ(powerUps->getPowerUpKey(kSoulSiphon), "BQ7_POWER_UP_SOUL_SIPHON");
    EXPECT_EQ(powerUps->getPowerUpKey(0), "");
    EXPECT_EQ(powerUps->getPowerUpKey(13), "");
    EXPECT_EQ(powerUps->getPowerName(kDrillMine), "power_2");
    EXPECT_EQ(powerUps->getPowerUpTexture(kDrillMine), "items_shared");
    EXPECT_EQ(powerUps->getPowerUpConfig(kDrillMine).at("type"), Value("BQ7_POWER_UP_DRILL_MINE"));
    // The empty slot has no config, and asking for one adds none to the list the shop prices.
    EXPECT_TRUE(powerUps->getPowerUpConfig(0).empty());
    EXPECT_EQ(powerUps->getPowerUpConfigs().count(0), 0u);
}

TEST_F(BQGamePowerUpsTest, TheRemotePriceMapOverridesOnlyTheIdsItNamesWithAUsablePrice)
{
    // The remote value is a string that itself holds a whole plist document, which the store has
    // to parse to get at the prices. The entries mix usable and unusable ones.
    const char* prices = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                         "<plist version=\"1.0\"><dict>"
                         "<key>BQ7_POWER_UP_BOMB</key><integer>5</integer>"
                         "<key>BQ7_POWER_UP_DRILL_MINE</key><integer>-3</integer>"
                         "<key>BQ7_POWER_UP_VALYRIAN_FIRE</key><string>abc</string>"
                         "<key>BQ7_POWER_UP_JUGGERNAUT_REMOTE_CONTROL</key><string>45</string>"
                         "<key>BQ7_POWER_UP_RING_OF_CONTROL</key><integer>0</integer>"
                         "<key>BQ7_POWER_UP_SOUL_SIPHON</key><dict/>"
                         "</dict></plist>\n";
    writeAssetPlist("BQ7/Bridge/remote_config.plist", {{"power_ups_cost", Value(prices)}});
    BQGamePowerUps* powerUps = BQGamePowerUps::getInstance();
    // Before the remote values arrive every price is the settings one.
    EXPECT_EQ(powerUps->getPowerUpCost(kBomb), 10);
    // Running the queue lets the remote values arrive, but prices change only once
    // applyFetchedValues() has been called as well.
    bqtest::runMainThreadQueue();
    ASSERT_TRUE(BQGameRemoteConfig::getInstance()->isFetched());
    BQGameRemoteConfig::getInstance()->applyFetchedValues();

    struct Case {
        int index;
        int cost;
        bool logged;
    };
    // A negative price, a text that is no number and a dictionary are refused with a log entry,
    // and the settings price of 10 x index stays: 20, 30 and 60. The text "45" is accepted as 45,
    // and 0 is a valid price. Indices 7 and 12 are not in the map and keep 70 and 120 without a
    // log entry.
    const Case cases[] = {
        {kBomb, 5, false},  {kDrillMine, 20, true},  {kValyrianFire, 30, true}, {4, 45, false},
        {kRingOfControl, 0, false}, {kSoulSiphon, 60, true}, {7, 70, false},  {12, 120, false},
    };
    for (const Case& c : cases) {
        bqtest::CaptureStdout out;
        EXPECT_EQ(powerUps->getPowerUpCost(c.index), c.cost) << c.index;
        EXPECT_EQ(out.finish().find("ERROR: BQGamePowerUps::getPowerUpCost") != std::string::npos, c.logged)
            << c.index;
    }
}

TEST_F(BQGamePowerUpsTest, AmountsNeverGoBelowNone)
{
    BQGamePowerUps* powerUps = BQGamePowerUps::getInstance();
    struct Step {
        int index;
        int delta;
        bool accepted;
        int amount;
    };
    // The steps build on each other. After +2 and -2 BOMB is at 0 and a further -1 is refused.
    // From 1, taking 5 is refused as a whole and leaves 1; it is not cut down to 0. Indices 0 and
    // 13 are no power-ups and take nothing.
    const Step steps[] = {
        {kBomb, -1, false, 0}, {kBomb, 2, true, 2},  {kBomb, -2, true, 0}, {kBomb, -1, false, 0},
        {kBomb, 1, true, 1},   {kBomb, -5, false, 1}, {0, 1, false, 0},    {13, 1, false, 0},
    };
    for (const Step& s : steps) {
        // Lowered before each step, since a request left by an accepted step would make a
        // following refusal look as if it had asked for a save.
        BQGameSave::getInstance()->setSaveRequested(false);
        bqtest::CaptureStdout out;
        EXPECT_EQ(powerUps->addPowerUpAmount(s.index, s.delta), s.accepted) << s.index << " " << s.delta;
        const std::string log = out.finish();
        EXPECT_EQ(powerUps->getPowerUpAmount(s.index), s.amount) << s.index << " " << s.delta;
        EXPECT_EQ(BQGameSave::getInstance()->isSaveRequested(), s.accepted);
        EXPECT_EQ(log.find("ERROR: BQGamePowerUps::addPowerUpAmount") != std::string::npos, !s.accepted);
    }
}

TEST_F(BQGamePowerUpsTest, TexturesOfTheEquippedPowerUpsComeInIndexOrderWithDuplicates)
{
    BQGamePowerUps* powerUps = BQGamePowerUps::getInstance();
    powerUps->setPowerUpSelected(12, true, 0);
    powerUps->setPowerUpSelected(kDrillMine, true, 1);
    powerUps->setPowerUpSelected(kBomb, true, 2);
    // The list follows the index and not the slot: index 12 sits in slot 0 but comes last. The
    // shared texture appears twice, once for each power-up that uses it.
    EXPECT_EQ(powerUps->getSelectedTextures(),
              (std::vector<std::string>{"items_shared", "items_shared", "items_12"}));
    // Unequipping clears the slot the power-up was in, slot 1, although the position passed is 0.
    powerUps->setPowerUpSelected(kDrillMine, false, 0);
    EXPECT_EQ(powerUps->getSelectedTextures(), (std::vector<std::string>{"items_shared", "items_12"}));
    EXPECT_EQ(powerUps->getPowerUpAtPosition(1), 0);
}

TEST_F(BQGamePowerUpsTest, CrashValuesNameThePowerUpInEachSlot)
{
    BQGamePowerUps* powerUps = BQGamePowerUps::getInstance();
    powerUps->resetSaveData();
    // Leaves a gap in the middle slot, so the test sees that an empty slot is reported as an empty
    // text and not left out.
    powerUps->setPowerUpSelected(kValyrianFire, false, 0);
    powerUps->setCrashReportValues();
    // The crash keys count from 1 while slots count from 0, so slot 0 is "power_selected_1".
    const std::map<std::string, std::string> expected{{"power_selected_1", "BQ7_POWER_UP_BOMB"},
                                                      {"power_selected_2", ""},
                                                      {"power_selected_3", "BQ7_POWER_UP_FREEZE_MINION"}};
    EXPECT_EQ(platform().getCrashValues(), expected);
}

TEST_F(BQGamePowerUpsTest, ASaveRoundTripsByIdAndAFullEquipmentIsKept)
{
    BQGamePowerUps* powerUps = BQGamePowerUps::getInstance();
    // Each of the three slots gets a power-up outside the defaults. A gap would bring the default
    // equipment back on loading, as the next test shows, and the round trip would not match.
    powerUps->setPowerUpSelected(kRingOfControl, true, 0);
    powerUps->setPowerUpSelected(kSoulSiphon, true, 1);
    powerUps->setPowerUpSelected(12, true, 2);
    ASSERT_TRUE(powerUps->addPowerUpAmount(kSoulSiphon, 4));
    const ValueMap saved = powerUps->getSaveData();
    ASSERT_EQ(saved.size(), 12u);
    EXPECT_TRUE(bqtest::sameMap(saved.at("BQ7_POWER_UP_SOUL_SIPHON").asValueMap(), state(4, true, 1)));

    BQGamePowerUps::destroyInstance();
    powerUps = BQGamePowerUps::getInstance();
    powerUps->loadSaveData(saved);
    EXPECT_TRUE(bqtest::sameMap(powerUps->getSaveData(), saved));
    EXPECT_EQ(powerUps->getPowerUpAtPosition(0), kRingOfControl);
    EXPECT_EQ(powerUps->getPowerAtPosition(1), "power_6");
}

TEST_F(BQGamePowerUpsTest, ASaveWithAnEmptySlotGetsTheDefaultEquipmentBackAndKeepsTheRest)
{
    // Slots 0 and 1 are taken, but slot 2 is claimed only by an id the store does not know. With
    // that entry dropped the slot is empty, and this is what brings the defaults back.
    const ValueMap save{
        {"BQ7_POWER_UP_RING_OF_CONTROL", Value(state(2, true, 0))},
        {"BQ7_POWER_UP_DRILL_MINE", Value(state(5, true, 1))},
        {"BQ7_POWER_UP_BOMB", Value(state(3, false, 0))},
        {"BQ7_POWER_UP_NOTHING", Value(state(9, true, 2))},
    };
    BQGamePowerUps* powerUps = BQGamePowerUps::getInstance();
    powerUps->loadSaveData(save);

    // BOMB is back at slot 0 beside RING_OF_CONTROL; the lower index answers.
    EXPECT_EQ(powerUps->getPowerUpAtPosition(0), kBomb);
    EXPECT_EQ(powerUps->getPowerUpAtPosition(1), kValyrianFire);
    EXPECT_EQ(powerUps->getPowerUpAtPosition(2), kFreezeMinion);
    ValueMap after = powerUps->getSaveData();
    EXPECT_TRUE(bqtest::sameMap(after["BQ7_POWER_UP_RING_OF_CONTROL"].asValueMap(), state(2, true, 0)));
    // DRILL_MINE had slot 1, which now goes to VALYRIAN_FIRE, so it loses its flag and position.
    // Its amount of 5 stays: restoring the equipment must not cost the player owned items.
    EXPECT_TRUE(bqtest::sameMap(after["BQ7_POWER_UP_DRILL_MINE"].asValueMap(), state(5, false, 0)));
    EXPECT_TRUE(bqtest::sameMap(after["BQ7_POWER_UP_BOMB"].asValueMap(), state(3, true, 0)));
    EXPECT_EQ(after.count("BQ7_POWER_UP_NOTHING"), 0u);
}

} // namespace
