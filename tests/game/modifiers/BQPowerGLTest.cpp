// The power buttons on the bench level: their states under touches, targeting, uses and cooldowns, the hero's
// ultimate closing and opening with the hero, and the power bar's strips.
#include "engine/foundation/Director.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/scene/ProgressTimer.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/ui/Label.h"
#include "game/app/BQGameHeroes.h"
#include "game/app/BQGamePowerUps.h"
#include "game/app/BQGameUpgrades.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQBullet.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQCreateBasicInstance.h"
#include "game/gameplay/BQLayerEntities.h"
#include "game/gui/BQLayerTop.h"
#include "game/app/BQGameSettings.h"
#include "engine/foundation/EventListenerCustom.h"
#include "game/gameplay/BQTouchTarget.h"
#include "game/gui/BQLayerGUI.h"
#include "game/modifiers/BQPowerController.h"
#include "game/modifiers/powers/BQPower.h"
#include "tests/game/support/ScreenTouches.h"
#include "tests/game/support/SkillBench.h"
#include "tests/support/CaptureStdout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

namespace {

// The argument the cooldown table hands to setUpgradeActive. With it active the level-1 ultimate
// cooldown comes out as 40 s instead of 50 s.
constexpr int kUltimateUpgrade = 33;
// Converts seconds to frames in stepSeconds: 10 s is 600 frames, 0.5 s is 30.
constexpr int kFps = 60;
// One string ties three places together and has to stay the same in all of them: the key of the
// power, its "power_up_type" setting, and the "type" in the metagame list that the store is asked
// about through getPowerUpIndex.
const char* const kBomb = "BQ7_POWER_UP_BOMB";

// An object waiting for a map tap: it keeps the points it is handed and whether its wait ended.
class MapListener : public BQGameObject {
public:
    bool onTouchTargetPosition(int, const Vec2& point, const ValueMap&) override
    {
        taps.push_back(point);
        return false;
    }
    void onTouchTargetEnded() override { ++ended; }
    std::vector<Vec2> taps;
    // A count rather than a flag, so the touch table can demand exactly one end for a claimed tap
    // and none for an unclaimed one.
    int ended = 0;
};

// The picture settings shared by the test powers. The names must match the frames written to
// power_bench.plist, and the frame-name checks compare against the same strings. The mark goes in
// as the name under "info".
ValueMap frames(const char* mark)
{
    return ValueMap{{"power_frame_normal", Value("bench_power_normal.png")},
                    {"power_frame_selected", Value("bench_power_selected.png")},
                    {"power_frame_enabled", Value("bench_power_enabled.png")},
                    {"power_mask", Value("bench_power_mask.png")},
                    {"power_portrait", Value("bench_power_portrait.png")},
                    {"info", Value(ValueMap{{"name", Value(mark)}})}};
}

// Takes the map by value, so the caller's copy stays as it was. On a key in both maps the value
// from more wins, and it replaces nested maps whole instead of merging them: {"infinite": true}
// with {"infinite": false} gives false.
ValueMap with(ValueMap map, const ValueMap& more)
{
    for (const auto& [key, value] : more) map[key] = value;
    return map;
}

// A type-2 power whose object carries the mark, so a test finds what it cast; it has no count unless "infinite"
// says otherwise.
ValueMap objectPower(const char* mark, float cooldown, ValueMap more = {})
{
    // The inner call lays the defaults over the frames and the outer one lays the caller's
    // settings over both, so a test can override even the type, as the "odd" power does when it
    // replaces 2 with 7.
    return with(with(frames(mark), {{"type", Value(2)},
                                    {"cooldown", Value(cooldown)},
                                    {"infinite", Value(true)},
                                    {"object", Value(ValueMap{{"type", Value("bench_cast")}, {"bench_mark", Value(mark)}})}}),
                more);
}

// Supplies the settings, sprites and font that the powers need on top of the skill bench. Tests
// act through screen taps or direct casts, step frames to let time pass, and then judge the result
// by the button's state and by counting marked objects in the "entities", "top" and "decals"
// layers.
class BQPowerGLTest : public bqtest::SkillBench {
protected:
    void writeLevelFiles() override
    {
        ValueMap powerUps{{kBomb, Value(objectPower("bomb", 3, {{"infinite", Value(false)},
                                                                 {"power_up_type", Value(kBomb)}}))}};
        // The cooldowns differ so that each power can be told apart, and the reduction test does
        // its sums with soul impact's 30 s. The support power is defined although the bar shows
        // the hero's ultimate in its place.
        writeAssetPlist("power_settings.plist",
                        {{"power_soul_impact", Value(objectPower("soul", 30))},
                         {"reinforcement_melee", Value(objectPower("melee", 10, {{"on_path", Value(true)}}))},
                         {"reinforcement_support", Value(objectPower("support", 20))},
                         {"power_ups", Value(powerUps)}});
        // The cooldown is a list indexed by the skill level: level 0 gives 60, level 1 gives 50,
        // level 2 gives 40, and a level past the end takes the last value. There is no "object"
        // here, because the effect of this type comes from the hero's own skill.
        const ValueMap ultimate = with(frames("ultimate"), {{"type", Value(4)},
                                                            {"cooldown", Value(ValueVector{Value(60), Value(50), Value(40)})},
                                                            {"disable_on_dead", Value(true)},
                                                            {"infinite", Value(true)}});
        // The hero's ultimate leaves a marked object where the power is cast.
        const ValueMap spikes{{"key", Value("ultimate_hero_jigou")}, {"id", Value("ultimate")},
                              {"ice", Value(ValueMap{{"type", Value("bench_cast")}, {"bench_mark", Value("spikes")}})}};
        const ValueMap hero{{"health", Value(100)}, {"walk_type", Value(0)}, {"is_hero", Value(true)},
                            {"power", Value(ultimate)}, {"skills", Value(ValueVector{Value(spikes)})}};
        // A hero with the same power button settings but no skill to answer the cast. It separates
        // "no hero on the level" from "a hero that cannot perform the ultimate".
        ValueMap plainHero = hero;
        plainHero.erase("skills");
        const ValueMap enemy{{"health", Value(100)}, {"walk_type", Value(0)}};
        writeAssetPlist("units_settings.plist",
                        {{"units", Value(ValueMap{{"bench_hero", Value(hero)}, {"bench_plain_hero", Value(plainHero)},
                                                  {"bench_enemy", Value(enemy)}})}});
        // Marks on the two feedback objects make them countable: a refused point leaves an "error"
        // in the top layer, an accepted one a "confirm" in the decals layer. "bench_plain" has an
        // entry here, but its key names no kind of level object, which the unspent-item test
        // relies on.
        writeAssetPlist("commons_settings.plist",
                        {{"error_feedback", Value(ValueMap{{"key", Value("bench_feedback")}, {"bench_mark", Value("error")}})},
                         {"confirm_feedback", Value(ValueMap{{"key", Value("bench_feedback")}, {"bench_mark", Value("confirm")}})},
                         // A kind of level object that stays where it is put.
                         {"bench_cast", Value(ValueMap{{"key", Value("fx_with_animation")},
                                                       {"destroy_after_anim", Value(false)}})},
                         {"bench_plain", Value(ValueMap{{"key", Value("bench_plain")}})}});
        // Scales the ultimate's cooldown when the upgrade is active: 50 s * 0.8 = 40 s.
        writeAssetPlist("upgrades_settings.plist", {{"ultimate_power_multiplier", Value(0.8f)}});
        auto upgrade = [](const char* type) { return Value(ValueMap{{"upgrade_type", Value(type)}, {"cost", Value(1)}}); };
        // The tests address this character as hero 0 and raise its skill by the key "ultimate", so
        // both its place in the list and that key matter to setSkillLevel.
        const ValueMap characters{{"type", Value("BQ7_HERO_VERUK")}, {"unit", Value("bench_hero")},
                                  {"upgradable_skills", Value(ValueVector{Value(ValueMap{{"key", Value("ultimate")}})})}};
        const ValueMap bomb{{"type", Value(kBomb)}, {"cost", Value(1)}};
        writeAssetPlist("metagame_settings.plist",
                        {{"upgrades", Value(ValueMap{{"upgrades", Value(ValueVector{upgrade("BQ7_UPGRADE_HEROES_ULTIMATE_POWER")})}})},
                         {"heroes", Value(ValueMap{{"characters", Value(ValueVector{Value(characters)})}})},
                         {"power_ups", Value(ValueMap{{"powers", Value(ValueVector{Value(bomb)})}})}});
        writeSheet("power_bench.plist", "power_bench.png",
                   {{"bench_power_normal.png", 60, 60}, {"bench_power_selected.png", 60, 60},
                    {"bench_power_enabled.png", 60, 60}, {"bench_power_mask.png", 60, 60},
                    {"bench_power_portrait.png", 60, 60}, {"power_base.png", 250, 90},
                    {"power_dizezu_frame_door.png", 60, 60}});
        // The sheet has to be written before this call, which reads it from disk, and the frames
        // have to be loaded before a button asks for them by name.
        engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("power_bench.plist");
        // The use counter's font.
        std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
        // Copies the font byte for byte, which is why the stream is opened as binary. The machine
        // running the tests needs the font at that path.
        std::ostringstream bytes;
        bytes << in.rdbuf();
        writeAsset("fonts/Comic_Book.ttf", bytes.str());
    }

    void SetUp() override
    {
        // The base class sets up the level first, since there is nothing to step before that. The
        // second of frames that follows lets the strips reach their shown positions, so taps land
        // on buttons that have stopped moving.
        SkillBench::SetUp();
        // The interface has slid in.
        stepFrames(kFps);
    }

    BQPowerController* controller() const { return scene()->getGUILayer()->getPowerController(); }
    BQPower* power(const char* key) const { return controller()->getPower(key); }

    // Goes through the parent, so the strip's position and its 0.9 scale are included in the
    // point. The power must therefore have a parent: a button made with BQPower::create is added
    // to the main holder before it is tapped.
    static Vec2 screenOf(BQPower* power) { return power->getParent()->convertToWorldSpace(power->getPosition()); }
    void tapButton(BQPower* power) { bqtest::tapScreenPoint(screenOf(power)); }
    // Takes map coordinates, unlike tapButton, and converts them to the screen point where a
    // finger would land.
    void tapMap(const Vec2& point) { bqtest::tapScreenPoint(scene()->convertMapToWorld(point)); }

    static int marked(const char* layer, const char* mark)
    {
        // The cast to int lets callers compare with plain integer literals without a signed and
        // unsigned mismatch.
        return static_cast<int>(markedObjects(layer, mark).size());
    }

    // Steps whole seconds.
    void stepSeconds(float seconds) { stepFrames(static_cast<int>(seconds * kFps + 0.5f)); }
};

TEST_F(BQPowerGLTest, TheBarHoldsTheMainPowersAndTheHerosUltimateOnTheirStrips)
{
    std::vector<std::string> keys;
    for (BQPower* p : controller()->getPowers()) keys.push_back(p->getPowerKey());
    EXPECT_EQ(keys, (std::vector<std::string>{"power_soul_impact", "reinforcement_melee", "power_hero_ultimate"}))
        << "the hero's own power takes the support's place; power-ups wait for the tutorial";
    // Positions are in the strip's own space, 80 apart, so the strip's scale does not change them.
    const Vec2 places[] = {Vec2(45, 46), Vec2(125, 46), Vec2(205, 46)};
    for (size_t i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(controller()->getPowers()[i]->getPosition(), places[i]) << keys[i];
        EXPECT_EQ(controller()->getPowers()[i]->getParent(), controller()->getMainHolder()) << keys[i];
    }
    const engine::Size screen = engine::Director::getInstance()->getWinSize();
    // The bench's screen is larger than 7 inches: both strips at 0.9.
    const float scale = controller()->getButtonScale();
    EXPECT_EQ(scale, 0.9f);
    EXPECT_EQ(controller()->getMainHolder()->getScale(), scale);
    EXPECT_EQ(controller()->getPowerUpHolder()->getScale(), scale);
    // With the scale at 0.9 this is round(97.2) = 97. The power-up strip is measured from the
    // right edge instead, 229.5 in from the screen width before rounding.
    EXPECT_EQ(controller()->getMainShownPosition(), Vec2(std::round(108 * scale), 0));
    EXPECT_EQ(controller()->getPowerUpShownPosition(), Vec2(std::round(screen.width - 255 * scale), 0));
    EXPECT_EQ(controller()->getMainHolder()->getPosition(), controller()->getMainShownPosition()) << "shown";
    ASSERT_EQ(controller()->getSlotDoors().size(), 3u);
    const Vec2 slots[] = {Vec2(46, 47), Vec2(126, 47), Vec2(206, 47)};
    for (int slot = 0; slot < 3; ++slot) {
        EXPECT_EQ(controller()->getSlotDoors()[slot]->getPosition(), slots[slot]);
        EXPECT_EQ(controller()->getSlotDoors()[slot]->getParent(), controller()->getPowerUpHolder());
    }
    EXPECT_EQ(BQPowerController::buttonScaleFor(7.0f), 1.0f) << "exactly 7 inches is not above";
    EXPECT_EQ(BQPowerController::buttonScaleFor(7.01f), 0.9f);
}

TEST_F(BQPowerGLTest, ATouchIsClaimedOnlyByAReadyButtonAndASecondTapCancels)
{
    struct Row {
        const char* state;
        bool claimed;
        const char* after;
    };
    // Each row gives the state before the tap, whether the button takes the tap, and the state
    // after it. Only a ready or a selected button reacts; the other three must stay as they are.
    const Row rows[] = {{"closed", false, "closed"}, {"ready", true, "selected"}, {"selected", true, "ready"},
                        {"cooling", false, "cooling"}, {"spent", false, "spent"}};
    BQPower* soul = power("power_soul_impact");
    for (const Row& row : rows) {
        // Soul impact plays every state except "spent", which it cannot reach because it is
        // infinite. That row swaps in a counted bomb.
        BQPower* button = soul;
        const std::string state = row.state;
        if (state == "closed") {
            soul->close();
        } else if (state == "selected") {
            // This first tap only arms the power. The tap shared by all rows further down is then
            // the second one, which cancels.
            tapButton(soul);
        } else if (state == "cooling") {
            // A direct cast needs no arming, so the button goes straight from ready to cooling.
            soul->cast(Vec2(200, 200));
        } else if (state == "spent") {
            // No stock is put in the store for this bomb, so it starts without a use; the assert
            // on the state below confirms it. At x = 300 it stands clear of the bar's buttons at
            // 45, 125 and 205.
            button = BQPower::create(kBomb, Vec2(300, 46), objectPower("bomb", 3, {{"infinite", Value(false)},
                                                                                  {"power_up_type", Value(kBomb)}}), 1);
            ASSERT_NE(button, nullptr);
            controller()->getMainHolder()->addChild(button);
        }
        ASSERT_EQ(button->getStateName(), state) << state;
        auto* listener = createEmptyInstance<MapListener>();
        // The selected row goes without the listener: setting one would take the waiting target
        // away from soul impact, and the second tap would no longer meet an armed power.
        if (state != "selected") BQTouchTarget::getInstance()->set(BQTouchTarget::kSpot, listener, {});
        tapButton(button);
        EXPECT_EQ(button->getStateName(), row.after) << state;
        if (state != "selected") {
            // A claimed tap arms the power in the listener's place; one not claimed reaches the map.
            EXPECT_EQ(listener->ended, row.claimed ? 1 : 0) << state;
            EXPECT_EQ(listener->taps.size(), row.claimed ? 0u : 1u) << state;
        } else {
            EXPECT_FALSE(BQTouchTarget::getInstance()->isTarget(soul)) << "the second tap disarms it";
        }
        // Drops whatever is still waiting for a map tap, so the next row does not inherit a
        // target.
        BQTouchTarget::getInstance()->reset();
        // The next row starts from a fresh, ready soul impact.
        if (state == "closed" || state == "cooling") {
            soul->open();
            // 1000 is far more than the 30 s cooldown, so it ends whatever is left. The frames
            // afterwards give the button time to turn ready.
            soul->reduceCooldown(1000);
            stepFrames(2);
        }
        if (state == "spent") button->removeFromParentAndCleanup(true);
        // The ready row leaves soul impact selected, and the next row's setup taps it expecting a
        // ready button. Without the return to ready, that tap would disarm it instead.
        soul->onDeselected();
    }
}

TEST_F(BQPowerGLTest, ArmingAnotherPowerReturnsTheFirstToItsNormalFrame)
{
    BQPower* soul = power("power_soul_impact");
    BQPower* melee = power("reinforcement_melee");
    tapButton(soul);
    EXPECT_EQ(soul->getFrameName(), "bench_power_selected.png");
    // There is one touch target at a time. Melee takes it over, and soul impact has to drop its
    // selected frame and state without being touched itself.
    tapButton(melee);
    EXPECT_EQ(soul->getFrameName(), "bench_power_normal.png");
    EXPECT_EQ(soul->getStateName(), "ready");
    EXPECT_EQ(melee->getStateName(), "selected");
    EXPECT_TRUE(BQTouchTarget::getInstance()->isTarget(melee));
}

TEST_F(BQPowerGLTest, ATargetNextToAUnitIsValidWithinTheRangeEllipseOnly)
{
    BQUnit* enemy = spawnUnit("bench_enemy", Vec2(400, 200), 0);
    ASSERT_NE(enemy, nullptr);
    // Offsets are measured from the unit's hit position, which need not be the point it was
    // spawned at.
    const Vec2 at = enemy->getHitPosition();
    BQPower* soul = power("power_soul_impact");
    // The settings are edited on the live button, so the same soul impact that normally accepts
    // open ground now demands a unit near the point.
    soul->editSettings()["on_unit"] = Value(true);
    soul->editSettings()["on_unit_army"] = Value(0);
    struct Row {
        Vec2 offset;
        bool casts;
    };
    // Sideways, 41 is refused and 39 accepted, while up or down 29 is already too far. A circle
    // reaching 39 sideways would accept the two vertical rows, so they show that the range is
    // flattened.
    const Row rows[] = {{Vec2(41, 0), false}, {Vec2(0, 29), false}, {Vec2(0, -29), false}, {Vec2(39, 0), true}};
    int errors = 0;
    for (const Row& row : rows) {
        // A refused point leaves the power armed, and another tap on the button would disarm it.
        // In practice only the first row taps it.
        if (!BQTouchTarget::getInstance()->isTarget(soul)) tapButton(soul);
        ASSERT_TRUE(BQTouchTarget::getInstance()->isTarget(soul));
        tapMap(at + row.offset);
        // Error marks from earlier rows are still counted, so the expected number is a running
        // total: 1, 2, 3, and still 3 after the row that casts.
        if (!row.casts) ++errors;
        EXPECT_EQ(marked("top", "error"), errors) << row.offset.x << "," << row.offset.y;
        EXPECT_EQ(marked("entities", "soul"), row.casts ? 1 : 0) << row.offset.x << "," << row.offset.y;
        EXPECT_EQ(soul->getStateName(), row.casts ? "cooling" : "selected") << row.offset.x << "," << row.offset.y;
    }
    EXPECT_EQ(marked("decals", "confirm"), 1);
}

TEST_F(BQPowerGLTest, ACountedPowerSpendsItsLastUseWithoutACooldown)
{
    BQGamePowerUps* store = BQGamePowerUps::getInstance();
    const int index = store->getPowerUpIndex(kBomb);
    // Adds the difference, so the stock ends at exactly 1 whatever it was: from 0 it adds 1, from
    // 4 it adds -3. This comes before the power is made, because the button takes its count from
    // the store at that point.
    ASSERT_TRUE(store->addPowerUpAmount(index, 1 - store->getPowerUpAmount(index)));
    BQPower* bomb = BQPower::create(kBomb, Vec2(300, 46), objectPower("bomb", 3, {{"infinite", Value(false)},
                                                                              {"power_up_type", Value(kBomb)}}), 1);
    ASSERT_NE(bomb, nullptr);
    controller()->getMainHolder()->addChild(bomb);
    ASSERT_EQ(bomb->getStateName(), "ready");
    EXPECT_EQ(bomb->getCountLabel()->getString(), "1");
    EXPECT_EQ(bomb->getDoor(), nullptr) << "a power-up has no door";
    tapButton(bomb);
    tapMap(Vec2(300, 300));
    EXPECT_EQ(marked("entities", "bomb"), 1);
    EXPECT_EQ(store->getPowerUpAmount(index), 0);
    EXPECT_EQ(bomb->getCount(), 0);
    EXPECT_EQ(bomb->getCountLabel()->getString(), "0");
    EXPECT_EQ(bomb->getStateName(), "spent");
    // A spent button shows the bar and mask as a cooling one does, though no time is running. The
    // state name and the zero cooldown left tell the two apart.
    EXPECT_TRUE(bomb->getCooldownBar()->isVisible());
    EXPECT_TRUE(bomb->getMask()->isVisible());
    EXPECT_EQ(bomb->getCooldownLeft(), 0.0f) << "no cooldown starts";
    EXPECT_EQ(bomb->getCooldownBar()->getPercentage(), 100.0f) << "never cooled: the bar shows full";
}

TEST_F(BQPowerGLTest, CooldownReductionsTakeSecondsOffWhatIsLeft)
{
    BQPower* soul = power("power_soul_impact");
    soul->cast(Vec2(200, 200));
    ASSERT_EQ(soul->getStateName(), "cooling");
    stepSeconds(10);
    // 30 s less 10 s elapsed leaves 20, and the reduction takes that to 15. The controller's
    // plural call reaches every power, the singular one used below just the named key.
    controller()->reduceCooldowns(5);
    EXPECT_NEAR(soul->getCooldownLeft(), 15.0f, 0.05f);
    EXPECT_NEAR(soul->getCooldownBar()->getPercentage(), 50.0f, 0.5f) << "15 of 30 seconds";
    stepSeconds(5);
    // Five more seconds bring 15 down to 10, and this reduction to 5.
    controller()->reduceCooldown("power_soul_impact", 5);
    EXPECT_NEAR(soul->getCooldownLeft(), 5.0f, 0.05f);
    // 4.9 s is 294 frames, which leaves about 0.1 s, or 6 frames. The button must still be cooling
    // here; the 8 frames after it pass the end with two to spare.
    stepSeconds(4.9f);
    EXPECT_EQ(soul->getStateName(), "cooling");
    stepFrames(8);
    EXPECT_EQ(soul->getStateName(), "ready") << "ready at 20 s";
    EXPECT_FALSE(soul->getCooldownBar()->isVisible());
    EXPECT_FALSE(soul->getMask()->isVisible());
    EXPECT_EQ(sounds().played.back(), "power_refresh");

    // More seconds than are left end the cooldown; a ready power takes no reduction.
    soul->cast(Vec2(200, 200));
    stepSeconds(1);
    // About 29 s are left, so 100 overshoots. The cooldown has to stop at zero, and the button
    // turns ready within the next frame.
    controller()->reduceCooldowns(100);
    stepFrames(1);
    EXPECT_EQ(soul->getStateName(), "ready");
    // On a ready button the time left must stay at 0 and not go to -2, which would otherwise
    // shorten the next cooldown.
    controller()->reduceCooldown("power_soul_impact", 2);
    EXPECT_EQ(soul->getCooldownLeft(), 0.0f);
    EXPECT_EQ(soul->getStateName(), "ready");
}

TEST_F(BQPowerGLTest, TheUltimateClosesWithTheHeroAndARespawnedCastRunsItsFullCooldown)
{
    // Level 1 picks the second entry of the cooldown list, 50 s. It must be set before the power
    // is made.
    BQGameHeroes::getInstance()->setSkillLevel(0, "ultimate", 1);
    // The power reads its cooldown when made: a fresh one at the hero's new level.
    BQPower* ultimate = BQPower::create("power_hero_ultimate", Vec2(205, 46),
                                        BQUtils::getValue(BQUtils::getValue(BQGameSettings::getInstance()->unitsSettings,
                                                                            "bench_hero").asValueMap(), "power").asValueMap(),
                                        1);
    ASSERT_NE(ultimate, nullptr);
    // The new button lies at the same place on the same strip as the bar's own ultimate. The
    // checks below follow the new one, with its 50 s.
    controller()->getMainHolder()->addChild(ultimate);
    EXPECT_EQ(ultimate->getCooldown(), 50.0f);
    BQUnit* hero = entities()->spawnHero("bench_hero", 1);
    ASSERT_NE(hero, nullptr);
    int heard = 0;
    // Counts how often the cast is announced to the hero. The lambda holds a reference to a local
    // variable, so the listener is removed before the test returns.
    auto* listener = engine::EventListenerCustom::create("bq_hero_ultimate", [&heard](engine::EventCustom*) { ++heard; });
    engine::EventDispatcher* events = engine::Director::getInstance()->getEventDispatcher();
    events->addEventListenerWithFixedPriority(listener, 1);

    tapButton(ultimate);
    tapMap(Vec2(300, 300));
    EXPECT_EQ(heard, 1);
    EXPECT_EQ(ultimate->getStateName(), "cooling");
    stepSeconds(10);
    // The death is only announced. The unit itself stays on the level, so there is still a hero to
    // answer the second cast.
    events->dispatchCustomEvent("bq_event_unit_death", hero);
    EXPECT_EQ(ultimate->getStateName(), "closed");
    stepSeconds(5);
    events->dispatchCustomEvent("bq_hero_respawn");
    EXPECT_EQ(ultimate->getStateName(), "ready") << "usable at once at the respawn";
    stepSeconds(5);
    // 20 s after the first cast: a new cast runs 50 s, not the 30 s the old bar had left.
    tapButton(ultimate);
    tapMap(Vec2(300, 300));
    EXPECT_EQ(heard, 2);
    // 30 s of the first cooldown would have been left at the second cast, so 31 s passes that old
    // end. The 19.5 s that follow make 50.5 s, just beyond the full 50.
    stepSeconds(31);
    EXPECT_EQ(ultimate->getStateName(), "cooling") << "the old bar would have ended here";
    stepSeconds(19.5f);
    EXPECT_EQ(ultimate->getStateName(), "ready");
    events->removeEventListener(listener);
}

TEST_F(BQPowerGLTest, AnUltimateWithoutARunningHeroOrAnUnknownTypeSpendsNothing)
{
    BQPower* ultimate = power("power_hero_ultimate");
    tapButton(ultimate);
    tapMap(Vec2(300, 300));
    EXPECT_EQ(marked("top", "error"), 1) << "no hero";
    EXPECT_EQ(ultimate->getStateName(), "selected");
    // A hero that carries no ultimate would hear the call with nothing.
    BQUnit* plain = entities()->spawnHero("bench_plain_hero", 1);
    ASSERT_NE(plain, nullptr);
    tapMap(Vec2(300, 300));
    EXPECT_EQ(marked("top", "error"), 2) << "a hero without an ultimate";
    EXPECT_EQ(ultimate->getStateName(), "selected");
    bqtest::CaptureStdout refused;
    // Calls the cast directly, skipping the check that a map tap goes through. The cast has to
    // refuse by itself, print its reason and leave the button selected.
    ultimate->cast(Vec2(300, 300));
    EXPECT_NE(refused.finish().find("no hero with an ultimate"), std::string::npos);
    EXPECT_EQ(ultimate->getStateName(), "selected") << "a cast past the check spends nothing either";
    // The plain hero is taken off and a frame stepped before the next one is spawned, so the hero
    // with the ultimate is the one the power finds.
    plain->removeUnit(false);
    stepFrames(1);
    BQUnit* hero = entities()->spawnHero("bench_hero", 1);
    ASSERT_NE(hero, nullptr);
    // A hero that has the skill but is paused is refused too. Once the count is back to 0 the same
    // tap succeeds, with the power still armed from the start of the test.
    hero->setPauseCount(1);
    tapMap(Vec2(300, 300));
    EXPECT_EQ(marked("top", "error"), 3) << "a paused hero would not hear it";
    hero->setPauseCount(0);
    tapMap(Vec2(300, 300));
    EXPECT_EQ(ultimate->getStateName(), "cooling");
    EXPECT_EQ(marked("entities", "spikes"), 1) << "the hero's ultimate acted where the power was cast";

    // Never added to a strip, which is fine because it is cast directly and not tapped. The
    // unknown type must print an error and leave it ready, without starting the 10 s cooldown.
    BQPower* odd = BQPower::create("odd", Vec2(300, 46), objectPower("odd", 10, {{"type", Value(7)}}), 1);
    ASSERT_NE(odd, nullptr);
    bqtest::CaptureStdout out;
    odd->cast(Vec2(300, 300));
    EXPECT_NE(out.finish().find("ERROR: BQPower odd: unknown type 7"), std::string::npos);
    EXPECT_EQ(odd->getStateName(), "ready") << "nothing spent";
}

TEST_F(BQPowerGLTest, APowerIsCountedUnlessItsSettingsSayInfinite)
{
    BQGamePowerUps* store = BQGamePowerUps::getInstance();
    const int index = store->getPowerUpIndex(kBomb);
    ASSERT_TRUE(store->addPowerUpAmount(index, 2 - store->getPowerUpAmount(index)));
    ValueMap settings = objectPower("bomb", 3, {{"power_up_type", Value(kBomb)}});
    // objectPower always writes "infinite", so the key has to be erased to see the default.
    settings.erase("infinite");
    BQPower* counted = BQPower::create(kBomb, Vec2(300, 46), settings, 1);
    ASSERT_NE(counted, nullptr);
    EXPECT_TRUE(counted->isCounted()) << "without the key a power has a count";
    EXPECT_EQ(counted->getCount(), 2);
    ASSERT_NE(counted->getCountLabel(), nullptr);
    EXPECT_EQ(counted->getCountLabel()->getString(), "2");
    // The settings still carry the power-up type, and the store still holds 2, yet "infinite"
    // wins: no count and no label.
    settings["infinite"] = Value(true);
    BQPower* unlimited = BQPower::create(kBomb, Vec2(300, 46), settings, 1);
    ASSERT_NE(unlimited, nullptr);
    EXPECT_FALSE(unlimited->isCounted());
    EXPECT_EQ(unlimited->getCountLabel(), nullptr);
    // The bar's main powers write it: they only cool down.
    for (BQPower* main : controller()->getPowers()) EXPECT_FALSE(main->isCounted()) << main->getPowerKey();
}

TEST_F(BQPowerGLTest, AnItemWhoseObjectHasNoKindIsNotSpent)
{
    BQGamePowerUps* store = BQGamePowerUps::getInstance();
    const int index = store->getPowerUpIndex(kBomb);
    ASSERT_TRUE(store->addPowerUpAmount(index, 1 - store->getPowerUpAmount(index)));
    ValueMap settings = objectPower("bomb", 3, {{"infinite", Value(false)}, {"power_up_type", Value(kBomb)}});
    // Here "object" is a list of maps instead of a single map; the button accepts both forms. Its
    // one entry names the key that no kind of level object has.
    settings["object"] = Value(ValueVector{Value(ValueMap{{"type", Value("bench_plain")}, {"bench_mark", Value("plain")}})});
    BQPower* item = BQPower::create(kBomb, Vec2(300, 46), settings, 1);
    ASSERT_NE(item, nullptr);
    controller()->getMainHolder()->addChild(item);
    bqtest::CaptureStdout out;
    tapButton(item);
    tapMap(Vec2(300, 300));
    EXPECT_NE(out.finish().find("ERROR: BQPower BQ7_POWER_UP_BOMB: no kind of level object has the key \"bench_plain\""),
              std::string::npos);
    EXPECT_EQ(marked("entities", "plain"), 0) << "no plain object left where it was cast";
    EXPECT_EQ(store->getPowerUpAmount(index), 1) << "nothing made, nothing spent";
    EXPECT_EQ(item->getCount(), 1);
    EXPECT_EQ(item->getStateName(), "selected") << "refused like a point that is not valid";
    EXPECT_EQ(marked("top", "error"), 1);
    EXPECT_EQ(marked("decals", "confirm"), 0);
    EXPECT_EQ(item->getCooldownLeft(), 0.0f);

    // One object of a kind among them is a cast: that one is made and the use is spent.
    ValueVector objects = BQUtils::getValue(item->getSettings(), "object").asValueVector();
    // The list now holds the unusable entry first and a usable one second, so the cast must go on
    // past the failure.
    objects.emplace_back(ValueMap{{"type", Value("bench_cast")}, {"bench_mark", Value("made")}});
    item->editSettings()["object"] = Value(objects);
    // No tap on the button is needed: the refused cast left it selected, and tapping again would
    // cancel it.
    tapMap(Vec2(300, 300));
    EXPECT_EQ(marked("entities", "made"), 1);
    EXPECT_EQ(store->getPowerUpAmount(index), 0);
    EXPECT_EQ(item->getStateName(), "spent");
}

TEST_F(BQPowerGLTest, AProjectileAimedAtTheRoadTakesTheNearestNodeEvenFarFromIt)
{
    // A type-3 power fires a projectile. The settings key is spelled "proyectile" and has to stay
    // that way. "destiny_center_path" is what moves the aim from the tapped point to the road.
    BQPower* shot = BQPower::create(
        "shot", Vec2(300, 46),
        with(frames("shot"), {{"type", Value(3)}, {"cooldown", Value(1)}, {"infinite", Value(true)},
                              {"proyectile", Value(ValueMap{{"type", Value("parabole")}, {"t1", Value(30)},
                                                            {"step", Value(30)}, {"g", Value(-1.0f)},
                                                            {"destiny_center_path", Value(true)}})}}),
        1);
    ASSERT_NE(shot, nullptr);
    controller()->getMainHolder()->addChild(shot);
    // Whether the point is a node of the road.
    auto isNode = [this](const Vec2& point) {
        for (int lane = 0; lane < 3; ++lane) {
            for (int node = 0; node < kPathNodes; ++node) {
                // Exact equality is intended: the aim must be a node's own position, not a point
                // near one or between two.
                if (pathNode(lane, node) == point) return true;
            }
        }
        return false;
    };
    struct Row {
        Vec2 tap;
        float within;  // how far from the tap the node may lie
    };
    // Beside a node of the road, and far below its middle, where only the search's fallback finds a node.
    const Row rows[] = {{pathNode(0, 40) + Vec2(2, 3), 10.0f}, {pathNode(0, 50) + Vec2(0, -200), 300.0f}};
    for (const Row& row : rows) {
        ASSERT_TRUE(shot->cast(row.tap));
        BQBullet* bullet = nullptr;
        // Looks for the bullet among the top layer's children. Each row removes its bullet at the
        // end, so the next search cannot pick up an old one.
        for (engine::Node* child : scene()->getTopLayer()->getChildren()) {
            if (auto* found = dynamic_cast<BQBullet*>(child)) bullet = found;
        }
        ASSERT_NE(bullet, nullptr);
        // A node of the road, not the tapped point, however far the tap was.
        const Vec2 aim = bullet->getAimPoint();
        EXPECT_TRUE(isNode(aim)) << aim.x << "," << aim.y;
        EXPECT_LT(aim.distance(row.tap), row.within) << aim.x << "," << aim.y;
        EXPECT_NE(aim, row.tap);
        bullet->removeFromParentAndCleanup(true);
        // Ends the 1 s cooldown early, so the next row's cast is not refused.
        shot->reduceCooldown(100);
        stepFrames(2);
    }
}

TEST_F(BQPowerGLTest, UltimateCooldownsFollowTheSkillLevelAndTheUpgrade)
{
    struct Row {
        int level;
        bool upgrade;
        float seconds;
    };
    // Level 5 is past the three entries and takes the last, 40. The last row also gives 40 but by
    // another way: level 1 is 50, times 0.8 for the upgrade.
    const Row rows[] = {{0, false, 60.0f}, {1, false, 50.0f}, {5, false, 40.0f}, {1, true, 40.0f}};
    const ValueMap settings = BQUtils::getValue(BQUtils::getValue(BQGameSettings::getInstance()->unitsSettings,
                                                                  "bench_hero").asValueMap(), "power").asValueMap();
    for (const Row& row : rows) {
        // Level and upgrade are both set in every row, so nothing carries over from the row
        // before, and both come before the power is made, since it reads its cooldown then.
        BQGameHeroes::getInstance()->setSkillLevel(0, "ultimate", row.level);
        BQGameUpgrades::getInstance()->setUpgradeActive(kUltimateUpgrade, row.upgrade);
        BQPower* ultimate = BQPower::create("power_hero_ultimate", Vec2(), settings, 1);
        ASSERT_NE(ultimate, nullptr);
        EXPECT_FLOAT_EQ(ultimate->getCooldown(), row.seconds) << row.level << " " << row.upgrade;
    }
}

TEST_F(BQPowerGLTest, StripsSlideOnceAndAHideTurnsAShowBackFromWhereItIs)
{
    engine::Sprite* strip = controller()->getMainHolder();
    const Vec2 shown = controller()->getMainShownPosition();
    // The hidden place is straight below the shown one, so comparing y alone tells how far a slide
    // has got.
    const Vec2 hidden = shown + Vec2(0, -BQPowerController::kHiddenDrop);
    controller()->hideReinforcementPower();
    stepSeconds(0.5f);
    ASSERT_EQ(strip->getPosition(), hidden);

    controller()->showReinforcementPower();
    stepFrames(6);
    const Vec2 partway = strip->getPosition();
    EXPECT_GT(partway.y, hidden.y);
    EXPECT_LT(partway.y, shown.y);
    // A repeated show during the slide must be ignored. Six frames have run and ten more finish
    // it; a restart here would have only those ten and would not be at the shown position yet.
    controller()->showReinforcementPower();
    stepFrames(10);
    EXPECT_EQ(strip->getPosition(), shown) << "the repeat did not start the slide over";

    controller()->hideReinforcementPower();
    stepSeconds(0.5f);
    controller()->showReinforcementPower();
    stepFrames(6);
    const Vec2 turned = strip->getPosition();
    // Unlike a repeated show, a hide in the middle of a show takes effect at once. It must start
    // from the strip's present height: jumping to the shown position first would put it above the
    // recorded point two frames later.
    controller()->hideReinforcementPower();
    stepFrames(2);
    EXPECT_LT(strip->getPosition().y, turned.y) << "down from where it was";
    // With the two frames before, 13 in all, the strip has to be fully down.
    stepFrames(11);
    EXPECT_EQ(strip->getPosition(), hidden);
}

} // namespace
