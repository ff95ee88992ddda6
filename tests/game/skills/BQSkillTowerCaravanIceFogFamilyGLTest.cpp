// The caravan's spawner and packs, the ice block, the rotten forest's fog with its hand-overs, the witch tower's
// cauldron and the automatic builder: one table row per key, each owner built from the settings its sample
// proving ground gives it; then the cases of each that the rows leave out.
#include "engine/foundation/Director.h"
#include "engine/platform/GLView.h"
#include "game/app/BQGameSettings.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQTower.h"
#include "game/entities/BQTowerFactory.h"
#include "game/entities/BQTowerWickedSisters.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQCreateBasicInstance.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQLayerEntities.h"
#include "game/gui/BQLayerGUI.h"
#include "game/gameplay/BQMegaGenericSpawnerController.h"
#include "game/gameplay/BQQueueableSpawnerController.h"
#include "game/modifiers/BQModifierFactory.h"
#include "game/skills/BQSkillTowerCaravanSpawnPack.h"
#include "game/skills/BQSkillTowerIceBlock.h"
#include "game/skills/BQSkillTowerRottenForestFog.h"
#include "game/skills/BQSkillTowerSpawnerController.h"
#include "game/skills/BQSkillTowerSpawnOnLocation.h"
#include "game/skills/BQSkillWaitToSpawn.h"
#include "game/skills/BQTDDefendSkillBuildTower.h"
#include "tests/game/support/KeyTable.h"
#include "tests/game/support/SkillBench.h"
#include "tests/game/support/TestEntities.h"
#include "tests/support/CaptureStdout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

namespace {

// Turns the seconds of the settings into steps: a cooldown of 20 s is 1200 frames. Where a trigger
// may land a frame early or late, the tests allow a tolerance of 2.
constexpr int kFramesPerSecond = 60;

ValueMap point(float x, float y)
{
    return ValueMap{{"x", Value(x)}, {"y", Value(y)}};
}

ValueVector list(std::initializer_list<const char*> texts)
{
    ValueVector result;
    for (const char* text : texts) result.emplace_back(text);
    return result;
}

// One quick menu entry. The same pair of type and key is what the tests pass to onQuickMenuAction,
// so an entry and a simulated press must be spelled alike.
ValueMap item(const char* type, const char* key)
{
    return ValueMap{{"action_type", Value(type)}, {"action_key", Value(key)}};
}

ValueMap quickMenu(const ValueVector& items)
{
    return ValueMap{{"items", Value(items)}};
}

// --- The settings of the sample proving ground ---

ValueMap spawnOnLocationSkill()
{
    // The three packs differ in name only, so the tests tell them apart by the traced id; path 1
    // is the value spawnPackRow reads back from the offer to see that the pack's settings came
    // along.
    const ValueMap packs{{"scouts", Value(ValueMap{{"path", Value(1)}})}, {"guards", Value(ValueMap{{"path", Value(1)}})},
                         {"riders", Value(ValueMap{{"path", Value(1)}})}};
    // The bench_mark "confirm" and the layer "top" are the two words by which the tests find the
    // placement objects again with markedObjects, so they have to change together.
    return {{"key", Value("tower_spawn_on_location")},
            {"id", Value("tower_spawn_on_location")},
            {"unit", Value("sample_caravan_figure")},
            {"unit_position", Value(point(24, 6))},
            {"object_confirm", Value(ValueMap{{"bench_mark", Value("confirm")}, {"layer", Value("top")}})},
            {"spawn_packs", Value(packs)}};
}

ValueMap spawnerSkill()
{
    return {{"key", Value("spawner_controller")}, {"path", Value(1)},       {"interval_spawns", Value(1)},
            {"position", Value(point(-40, 220))},  {"unit", Value("sample_caravan_figure")},
            {"unit_position", Value(point(-22, 4))}};
}

// Both arguments are plain Values because the tests need several shapes: the ids come as a list,
// an empty list or a single string, and the cost is a list that may hold one price, several or
// none.
ValueMap packSkill(const Value& ids, const Value& cost)
{
    return {{"key", Value("spawn_pack")}, {"id", Value("spawn_pack")}, {"spawn_pack_id", ids}, {"cost", cost}};
}

ValueMap samplePackSkill()
{
    return packSkill(Value(list({"scouts", "guards"})), Value(ValueVector{Value(150)}));
}

// Cooldown and delay add up: the block starts to crack after 20 s and lets its unit out 3 s later,
// so about 1380 frames after it was placed. Tests that want to show that nothing more comes wait
// 25 s for that reason.
ValueMap iceSkill()
{
    return {{"key", Value("ice_block")}, {"cooldown", Value(20)},  {"delay_to_spawn", Value(3)},
            {"unit", Value("sample_yeti_cub")}, {"path", Value(0)}, {"subpath", Value(1)},
            {"node", Value(40)},                {"cost", Value(ValueVector{Value(80)})}};
}

// An enemy of 100 health hit once by this fog is left with 88, the number several tests compare
// with. The cooldown of 2 s also sets their waiting times: the first run places the clouds, and
// damage can be seen from a later run on.
ValueMap fogSkill()
{
    return {{"key", Value("rotten_forest_fog")},
            {"id", Value("rotten_forest_fog")},
            {"cooldown", Value(2)},
            {"range", Value(200)},
            {"damage", Value(12)},
            {"object", Value(ValueMap{{"type", Value("sample_cloud")}})},
            {"fog", Value(ValueMap{{"type", Value("sample_fog")}})}};
}

ValueMap builderSkill()
{
    return {{"key", Value("ai_build_tower")}, {"cooldown", Value(15)}};
}

class BQSkillTowerCaravanIceFogFamilyGLTest : public bqtest::SkillBench {
protected:
    void writeLevelFiles() override
    {
        // The id "call_anim" is how spawnPackRow finds this skill on the caravan figure when it
        // checks that the caller beckons after a purchase.
        const ValueMap wait{{"key", Value("caravan_thief_wait_spawn")}, {"id", Value("call_anim")},
                            {"tip", Value("bench_1")}, {"animation", Value("beckon")}, {"type", Value(2)}};
        const ValueMap figure{{"health", Value(10)}, {"walk_type", Value(2)}, {"skills", Value(ValueVector{Value(wait)})}};
        // Speed 0 keeps the cub where it was let out, so iceBlockRow can compare its position with
        // the holder's exactly.
        const ValueMap cub{{"health", Value(40)}, {"speed", Value(0)}, {"walk_type", Value(1)}};
        writeAssetPlist("units_settings.plist", {{"units", Value(ValueMap{{"sample_caravan_figure", Value(figure)},
                                                                          {"sample_yeti_cub", Value(cub)}})}});
        // Three types that each offer all three again, so every build leaves the same choice first in the list.
        const ValueMap threeWays{{"cost", Value(1)},
                                 {"quickmenu", Value(quickMenu({Value(item("upgrade_tower", "bench_a")),
                                                                Value(item("upgrade_tower", "bench_b")),
                                                                Value(item("upgrade_tower", "bench_c"))}))}};
        // The target of the upgrade in rottenForestSwapRow. It needs the fog skill itself, as
        // there would otherwise be nothing to take the clouds over.
        const ValueMap fogTower2{{"cost", Value(40)},
                                 {"skills", Value(ValueVector{Value(fogSkill()), Value(ValueMap{{"key", Value("rotten_forest_swap")}})})}};
        // The types the menu actions name in their keys, with the costs the gold checks are worked
        // out from: bench_hut at 120 is the one the foreman builds. The "holder" entry is what
        // selling a tower leads to.
        writeAssetPlist("towers_settings.plist",
                        {{"holder", Value(ValueMap{{"is_holder", Value(true)}})},
                         {"bench_group", Value(ValueMap{{"bench_hut", Value(ValueMap{{"cost", Value(120)}})},
                                                        {"bench_fog_2", Value(fogTower2)},
                                                        {"wicked_sisters_level2", Value(ValueMap{{"cost", Value(60)}})},
                                                        {"bench_a", Value(threeWays)},
                                                        {"bench_b", Value(threeWays)},
                                                        {"bench_c", Value(threeWays)}})}});
        // The two object types the fog skill refers to. Their marks differ, so a test can count
        // clouds and wisps apart although both stand on the entities layer.
        writeAssetPlist("commons_settings.plist",
                        {{"sample_cloud", Value(ValueMap{{"bench_mark", Value("cloud")}, {"layer", Value("entities")}})},
                         {"sample_fog", Value(ValueMap{{"bench_mark", Value("fog")}, {"layer", Value("entities")}})}});
    }

    void SetUp() override
    {
        SkillBench::SetUp();
        addAnimation("preSpawn", 4);
        addAnimation("death", 6);
        addAnimation("beckon", 4);
        // Makes "bench_mark" a modifier key the factory can build, which the ice block's cracking
        // modifier in iceBlockSettings relies on.
        BQModifierFactory::getInstance()->registerCreator("bench_mark", &createBasicInstance<bqtest::TestModifier>);
    }

    // The level's spawner controller, with no named controllers of its own.
    BQMegaGenericSpawnerController* installSpawners()
    {
        BQMegaGenericSpawnerController* controller = BQMegaGenericSpawnerController::create(
            {{"objects", Value(ValueVector{})}, {"groups", Value(ValueMap{})}, {"events", Value(ValueMap{})}});
        // An EXPECT and not an ASSERT, since a fatal gtest assertion can only be used in a
        // function that returns void; towerAt does the same and then guards against null itself.
        EXPECT_NE(controller, nullptr);
        entities()->setCustomSpawnerController(controller);
        return controller;
    }

    // Puts the tower on holder 0 with the skill that places packs listed before the pack skill.
    // The test with the opposite order builds its settings by hand.
    BQTower* caravan(const ValueMap& pack = samplePackSkill())
    {
        const ValueMap settings{{"skills", Value(ValueVector{Value(spawnOnLocationSkill()), Value(spawnerSkill()), Value(pack)})}};
        return placeTower(settings, 0);
    }

    // A tower of the settings standing at the point, in the level's tower list.
    BQTower* towerAt(const ValueMap& settings, const Vec2& at)
    {
        // Settings without a type fall back to "bench_tower". The factory is called directly here
        // because placeTower takes the index of a holder, while these tests need free points, one
        // of them outside the screen.
        const std::string type = BQUtils::hasValue(settings, "type") ? settings.at("type").asString() : "bench_tower";
        BQTower* tower = BQTowerFactory::getInstance()->create(type, settings, 0, at, at + Vec2(0, -60), 1);
        EXPECT_NE(tower, nullptr);
        if (tower != nullptr) entities()->addTower(tower);
        return tower;
    }

    static ValueMap iceBlockSettings()
    {
        // Three names in here are looked up later: "ice_cracking" by hasModifier, "ice_crack" by
        // loopStopped and the sound checks, and "preSpawn" with "death" by shownAnimation.
        ValueMap settings = withAnimations({{"modifier_ice_block", Value(ValueMap{{"key", Value("bench_mark")},
                                                                                  {"id", Value("ice_cracking")}})},
                                            {"prespawn_loop_sound", Value(ValueMap{{"id", Value("ice_crack")}})}},
                                           {"preSpawn", "death"});
        return withSkills(settings, {Value(iceSkill())});
    }

    std::vector<BQUnit*> living(const std::string& name) const
    {
        std::vector<BQUnit*> found;
        // Army 0 is the side the yeti cub and the test enemies belong to. Units already marked as
        // removed are left out, so that one still waiting in the list is not counted as living.
        for (BQUnit* unit : scene()->getUnits(0)) {
            if (unit->getName() == name && !unit->isRemoved()) found.push_back(unit);
        }
        return found;
    }

    // The frames at which the skill id traced an event starting with the text.
    std::vector<int> framesOf(const std::string& skillId, const std::string& event) const
    {
        std::vector<int> frames;
        for (const BQSkillTraceEntry& entry : trace()) {
            // rfind with position 0 matches only at the start of the text, so "build" finds "build
            // bench_hut" and "build bench_a" alike, while the longer "build bench_hut" narrows the
            // search to one type.
            if (entry.skillId == skillId && entry.event.rfind(event, 0) == 0) frames.push_back(static_cast<int>(entry.frame));
        }
        return frames;
    }

    // The cracking's loop (the first "ice_crack" played) was stopped.
    bool loopStopped() const
    {
        const auto played = std::find(sounds().played.begin(), sounds().played.end(), "ice_crack");
        if (played == sounds().played.end()) return false;
        // The bench numbers sounds from 1 in the order they were played, so the id is the index in
        // the list plus one: a crack played as the third sound has index 2 and id 3. A crack that
        // never played counts as not stopped.
        const int id = static_cast<int>(played - sounds().played.begin()) + 1;
        return std::find(sounds().stopped.begin(), sounds().stopped.end(), id) != sounds().stopped.end();
    }

    // Read before an action, this is the start from which the frames stored in the trace are
    // measured.
    int frameNow() const { return static_cast<int>(engine::Director::getInstance()->getTotalFrames()); }

    // Path points below holder 1 only: the road's nodes within 200 points of it sideways, as its cache would hold.
    void roadBelowHolder1()
    {
        BQHolderCache* cache = entities()->getHolderCacheAt(holders()[1]);
        ASSERT_NE(cache, nullptr);
        for (int n = 0; n < kPathNodes; ++n) {
            // Only the sideways distance counts; the height is not looked at. The inner loop then
            // adds the node of each of the three subpaths, so the cache holds the road at its full
            // width.
            if (std::fabs(pathNode(0, n).x - holders()[1].x) > 200.0f) continue;
            for (int s = 0; s < 3; ++s) cache->addNode(pathNode(s, n));
        }
    }

    BQSkillTowerRottenForestFog* fogOf(BQTower* tower) const
    {
        return tower != nullptr ? dynamic_cast<BQSkillTowerRottenForestFog*>(tower->getSkillByKey("rotten_forest_fog"))
                                : nullptr;
    }

    // A fog tower on holder 1 over the road, its clouds placed.
    BQTower* fogTower(ValueMap skill = fogSkill())
    {
        // The cache is filled before the tower is placed, so the path points are there whenever
        // the skill looks for them. The 150 frames stepped afterwards are 2.5 s: past the first
        // run at 2 s and short of a second one at 4 s.
        roadBelowHolder1();
        BQTower* tower = placeTower(withSkills({}, {Value(skill), Value(ValueMap{{"key", Value("rotten_forest_swap")}})}), 1);
        stepFrames(2 * kFramesPerSecond + 30);
        return tower;
    }

    // An enemy of 100 health standing where it is put.
    static ValueMap enemy() { return {{"health", Value(100)}, {"walk_type", Value(2)}, {"army_type", Value(0)}}; }

    // Adds the difference, which may be negative: going from 300 to 100 adds -200. The tests can
    // thus name the sum they want whatever the level started with or an earlier build has spent.
    void setGold(int gold) { scene()->addGold(gold - scene()->getGold()); }

    // The foreman at the side of the road with the sample's skill.
    BQSkill* foreman()
    {
        // The foreman belongs to army 1, the player's side, and stands away from the holders. The
        // result is null if the unit could not be placed, which callers have to expect.
        BQUnit* unit = placeUnit(withSkills({{"health", Value(10)}, {"walk_type", Value(2)}}, {Value(builderSkill())}),
                                 Vec2(700, 500), 1);
        return unit != nullptr ? unit->getSkillByKey("ai_build_tower") : nullptr;
    }

    // The tower standing at the point, not on its way out.
    BQTower* standingAt(const Vec2& at) const
    {
        for (BQTower* tower : scene()->getTowers()) {
            // A replaced tower can share the point with its successor until the frame is over, so
            // the removed one is passed over. The points are compared exactly, which works because
            // callers pass the very holder point the tower was built on.
            if (tower->getBasePosition() == at && !tower->isRemoved()) return tower;
        }
        return nullptr;
    }

public:
    // --- One row per key ---

    // The caravan's spawner is registered as "caravan_spawner" with the sample's path, place and pause; the
    // caravan figure stands on the tower, no unit of the level.
    void spawnerControllerRow()
    {
        // The controller has to be in the level before the caravan is built, because the caravan's
        // skill registers its spawner there under a name.
        BQMegaGenericSpawnerController* controller = installSpawners();
        BQTower* tower = caravan();
        auto* skill = dynamic_cast<BQSkillTowerSpawnerController*>(tower->getSkillByKey("spawner_controller"));
        ASSERT_NE(skill, nullptr);
        ASSERT_NE(skill->getSpawner(), nullptr);
        EXPECT_EQ(controller->getController("caravan_spawner"), skill->getSpawner());
        EXPECT_EQ(skill->getSpawner()->getSpawner().getPath(), 1);
        EXPECT_EQ(skill->getSpawner()->getSpawner().getPosition(), Vec2(-40, 220));
        EXPECT_TRUE(skill->getSpawner()->getSpawner().getQueue().empty());
        BQUnit* figure = skill->getCaravanUnit();
        ASSERT_NE(figure, nullptr);
        EXPECT_EQ(figure->getName(), "sample_caravan_figure");
        EXPECT_EQ(figure->getParent(), tower);
        EXPECT_EQ(figure->getPosition(), Vec2(-22, 4));
        EXPECT_EQ(figure->getTower(), tower);
        // The figure is a child of the tower and only looks like an ally, so it must be missing
        // from the player's units; otherwise the level would handle it as one of its own.
        const engine::Vector<BQUnit*> allies = scene()->getUnits(1);
        EXPECT_EQ(std::find(allies.begin(), allies.end(), figure), allies.end()) << "not an entity of the level";

        // A second caravan takes the name over.
        BQTower* other = placeTower({{"skills", Value(ValueVector{Value(spawnerSkill())})}}, 2);
        auto* second = dynamic_cast<BQSkillTowerSpawnerController*>(other->getSkillByKey("spawner_controller"));
        // The name points at one spawner at a time: after the second caravan the lookup gives the
        // later one, and the first tower's spawner is no longer found by it.
        EXPECT_EQ(controller->getController("caravan_spawner"), second->getSpawner());
    }

    // Buying the pack offers one of the list at the first cost: a placement object holding the pack and the
    // price waits for the player while the caller beckons; the skill's level stays through two purchases.
    void spawnPackRow()
    {
        installSpawners();
        BQTower* tower = caravan();
        auto* pack = dynamic_cast<BQSkillTowerCaravanSpawnPack*>(tower->getSkillByKey("spawn_pack"));
        ASSERT_NE(pack, nullptr);
        ASSERT_NE(pack->getSpawnOnLocationSkill(), nullptr);
        BQUnit* caller = pack->getSpawnOnLocationSkill()->getCallerUnit();
        ASSERT_NE(caller, nullptr);
        EXPECT_EQ(pack->getLevel(), 1);
        for (int purchase = 1; purchase <= 2; ++purchase) {
            SCOPED_TRACE(purchase);
            tower->onQuickMenuAction("upgrade_skill", "spawn_pack", 0);
            EXPECT_EQ(pack->getLevel(), 1) << "the level never changes";
            const std::vector<BQCommonObject*> offers = markedObjects("top", "confirm");
            // The first offer is left lying, so the second purchase must find two objects and two
            // traced events; back() is the newest in both lists.
            ASSERT_EQ(offers.size(), static_cast<size_t>(purchase));
            const ValueMap& offer = offers.back()->getSettings();
            EXPECT_EQ(BQUtils::getValue(offer, "cost").asInt(), 150);
            const std::vector<std::string> events = traceEvents("spawn_pack");
            ASSERT_EQ(events.size(), static_cast<size_t>(purchase));
            // Cuts the id out of an event such as "pack scouts 150": 5 skips "pack ", the next
            // space is at 11, and 11 - 5 = 6 characters give "scouts". The whole text is then put
            // together again and compared, which also checks the price.
            const std::string id = events.back().substr(5, events.back().find(' ', 5) - 5);
            EXPECT_TRUE(id == "scouts" || id == "guards") << events.back();
            EXPECT_EQ(events.back(), "pack " + id + " 150");
            EXPECT_EQ(BQUtils::getValue(BQUtils::getValue(offer, "pack").asValueMap(), "path").asInt(), 1);
            EXPECT_EQ(caller->getCurrentSkill(), caller->getSkill("call_anim"));
        }
        EXPECT_EQ(pack->getCost(), 150) << "the menu's price stays that of the first level";
    }

    // The block cracks when its 20 s are out, with its modifier, its looping sound and "preSpawn", and 3 s
    // later lets the yeti cub out on the road from where it stands; then it is hidden, unselectable and done.
    void iceBlockRow()
    {
        BQTower* block = placeTower(iceBlockSettings(), 1);
        auto* ice = dynamic_cast<BQSkillTowerIceBlock*>(block->getSkillByKey("ice_block"));
        ASSERT_NE(ice, nullptr);
        // Steps until the skill becomes the block's current one and returns the number of frames,
        // or -1 when the limit is reached. 21 s leaves one second more than the cooldown, so a
        // late start fails on the number below and not on a hang.
        const int cracked = stepUntil([block, ice] { return block->getCurrentSkill() == ice; }, 21 * kFramesPerSecond);
        EXPECT_NEAR(cracked, 20 * kFramesPerSecond, 2);
        EXPECT_TRUE(block->hasModifier("ice_cracking"));
        // The skill is already current, but the animation is checked one step later, when it has
        // reached the screen.
        stepFrames(1);
        EXPECT_EQ(shownAnimation(block), "preSpawn");
        ASSERT_FALSE(sounds().played.empty());
        EXPECT_EQ(sounds().played.back(), "ice_crack");
        EXPECT_EQ(ice->getAlertIcon()->getParent(), nullptr) << "the block is in view";
        const int released = stepUntil([this] { return !living("sample_yeti_cub").empty(); }, 4 * kFramesPerSecond);
        EXPECT_NEAR(released, 3 * kFramesPerSecond, 2);
        const std::vector<BQUnit*> cubs = living("sample_yeti_cub");
        ASSERT_EQ(cubs.size(), 1u);
        EXPECT_EQ(cubs[0]->getPosition(), holders()[1]);
        EXPECT_EQ(cubs[0]->getDataPath(false, 0).subPathIndex, 1);
        EXPECT_TRUE(ice->isDone());
        EXPECT_FALSE(block->isVisible());
        EXPECT_FALSE(block->canBeSelected());
        EXPECT_FALSE(block->hasModifier("ice_cracking"));
        EXPECT_TRUE(loopStopped()) << "the loop stops";
        EXPECT_EQ(block->getCurrentSkill(), nullptr);
        // A second round would need 20 s of cooldown and 3 s of delay, 23 s together, so 25 s is
        // long enough to show that none comes.
        stepFrames(25 * kFramesPerSecond);
        EXPECT_EQ(living("sample_yeti_cub").size(), 1u) << "once only";
    }

    // The fog's first run places its clouds on the road's side only; later runs hurt the enemies in range.
    void rottenForestFogRow()
    {
        BQTower* tower = fogTower();
        BQSkillTowerRottenForestFog* fog = fogOf(tower);
        ASSERT_NE(fog, nullptr);
        EXPECT_FALSE(fog->isFirstRun());
        const std::vector<BQCommonObject*> clouds = markedObjects("entities", "cloud");
        ASSERT_FALSE(fog->getInnerFogPoints().empty());
        ASSERT_FALSE(fog->getOuterFogPoints().empty());
        // Each point of the two rings carries one cloud, and the skill's own list agrees with what
        // is on the layer; a cloud missing or placed twice breaks one of the two counts.
        EXPECT_EQ(clouds.size(), fog->getInnerFogPoints().size() + fog->getOuterFogPoints().size());
        EXPECT_EQ(static_cast<size_t>(fog->getFogClouds().size()), clouds.size());
        EXPECT_LT(fog->getInnerFogPoints().size(), 9u) << "the side away from the road has none";
        const Vec2 base = tower->getBasePosition();
        for (BQCommonObject* cloud : clouds) {
            EXPECT_LT(cloud->getPosition().y, base.y) << "only towards the road below";
            EXPECT_EQ(cloud->getLevel(), 1);
        }
        // Ring radii as ranges: the range ellipse of a range is that wide, 0.7 of it high.
        auto radius = [base](const Vec2& p) {
            // Undoes the flattening of the ellipse and doubles the result, as a range is the full
            // width. A point 75 to the side gives 150, and so does one 52.5 below: 52.5 / 0.7 =
            // 75, doubled 150.
            const float dx = p.x - base.x;
            const float dy = (p.y - base.y) / 0.7f;
            return 2.0f * std::sqrt(dx * dx + dy * dy);
        };
        for (const Vec2& p : fog->getInnerFogPoints()) EXPECT_NEAR(radius(p), 150.0f, 1.5f);
        for (const Vec2& p : fog->getOuterFogPoints()) {
            EXPECT_GE(radius(p), 204.0f);
            EXPECT_LE(radius(p), 256.0f);
        }
        // In range with room to spare: 40 / 0.7 is about 57, with 60 sideways that makes about 83,
        // doubled 166, which is less than the range of 200.
        BQUnit* grunt = placeUnit(enemy(), base + Vec2(60, -40));
        const int hit = stepUntil([grunt] { return grunt->getHealth() < 100; }, 3 * kFramesPerSecond);
        ASSERT_NE(hit, -1);
        EXPECT_EQ(grunt->getHealth(), 88);
        EXPECT_EQ(markedObjects("entities", "cloud").size(), clouds.size()) << "no clouds after the first run";
    }

    // Upgrading hands the clouds to the new tower: the same objects stay, none fade, none are added.
    void rottenForestSwapRow()
    {
        BQTower* tower = fogTower();
        // Taken by value, so it keeps the list as it was before the upgrade, to be compared with
        // the new tower's list object by object.
        const engine::Vector<BQCommonObject*> clouds = fogOf(tower)->getFogClouds();
        ASSERT_FALSE(clouds.empty());
        tower->onQuickMenuAction("upgrade_tower", "bench_fog_2", 0);
        BQTower* next = standingAt(holders()[1]);
        ASSERT_NE(next, nullptr);
        ASSERT_NE(next, tower);
        BQSkillTowerRottenForestFog* fog = fogOf(next);
        ASSERT_NE(fog, nullptr);
        EXPECT_TRUE(fogOf(tower)->isHandedOver());
        // 3 s is longer than the new fog's cooldown of 2 s, so its first run has come, and longer
        // than the third of a second in which clouds fade. Clouds added or lost by the change of
        // towers would show by now.
        stepFrames(3 * kFramesPerSecond);
        EXPECT_FALSE(fog->isFirstRun()) << "its first run came and placed nothing";
        EXPECT_EQ(fog->getFogClouds().size(), clouds.size());
        // The same pointers at the same places: the clouds were moved over, not made again to look
        // alike.
        for (ssize_t i = 0; i < clouds.size(); ++i) EXPECT_EQ(fog->getFogClouds().at(i), clouds.at(i));
        const std::vector<BQCommonObject*> shown = markedObjects("entities", "cloud");
        EXPECT_EQ(shown.size(), static_cast<size_t>(clouds.size()));
        for (BQCommonObject* cloud : shown) EXPECT_EQ(cloud->getOpacity(), 255);
        EXPECT_EQ(traceEvents("rotten_forest_swap"), std::vector<std::string>{"hand_over " + std::to_string(clouds.size())});
    }

    // A witch tower upgraded into another takes its violet power along; into one without the skill it would not.
    void witchCauldronRow()
    {
        const ValueMap swap{{"key", Value("wicked_sisters_witch_cauldron")}};
        // The two cases use holders 2 and 3, so both towers can stand in one level and standingAt
        // finds the right successor for each.
        for (bool withSkill : {true, false}) {
            SCOPED_TRACE(withSkill);
            ValueMap settings{{"type", Value("wicked_sisters_level1")}};
            if (withSkill) settings["skills"] = Value(ValueVector{Value(swap)});
            auto* sisters = dynamic_cast<BQTowerWickedSisters*>(placeTower(settings, withSkill ? 2 : 3));
            ASSERT_NE(sisters, nullptr);
            EXPECT_EQ(sisters->getSkillByKey("wicked_sisters_witch_cauldron") != nullptr, withSkill);
            sisters->setGreenPower(false);
            sisters->onQuickMenuAction("upgrade_tower", "wicked_sisters_level2", 0);
            auto* next = dynamic_cast<BQTowerWickedSisters*>(standingAt(holders()[withSkill ? 2 : 3]));
            ASSERT_NE(next, nullptr);
            EXPECT_NE(next, sisters);
            // Without the skill the successor is green, the state a new tower begins with,
            // although the old one was set to violet. With the skill it is violet too, so here the
            // flag is the opposite of withSkill.
            EXPECT_EQ(next->isGreenPower(), !withSkill);
        }
    }

    // The foreman's try after 15 s: gold 100 builds nothing of cost 120; gold 300 builds it and leaves 179.
    void buildTowerRow()
    {
        // A build item and a sell item together, so the foreman has to pick out the one that
        // builds. The placed tower has no type of its own and therefore answers to the name
        // "bench_tower".
        placeTower({{"quickmenu", Value(quickMenu({Value(item("upgrade_tower", "bench_hut")),
                                                    Value(item("sell_tower", "holder"))}))}},
                   0);
        BQSkill* builder = foreman();
        ASSERT_NE(builder, nullptr);
        setGold(100);
        const int tried = stepUntil([this] { return !framesOf("ai_build_tower", "start").empty(); }, 16 * kFramesPerSecond);
        EXPECT_NEAR(tried, 15 * kFramesPerSecond, 2);
        EXPECT_EQ(scene()->getGold(), 100);
        EXPECT_TRUE(framesOf("ai_build_tower", "build").empty());
        ASSERT_NE(standingAt(holders()[0]), nullptr);
        EXPECT_EQ(standingAt(holders()[0])->getName(), "bench_tower");
        // The failed try is followed by another after the next 15 s. This time 300 is enough: 120
        // for bench_hut and 1 for the tower's price leave 179. The hut has no menu, so there is
        // nothing further to build.
        setGold(300);
        stepFrames(15 * kFramesPerSecond);
        EXPECT_EQ(framesOf("ai_build_tower", "build bench_hut").size(), 1u);
        EXPECT_EQ(scene()->getGold(), 179);
        ASSERT_NE(standingAt(holders()[0]), nullptr);
        EXPECT_EQ(standingAt(holders()[0])->getName(), "bench_hut");
    }
};

using Row = bqtest::KeyRow<BQSkillTowerCaravanIceFogFamilyGLTest>;
using BQSkillTowerCaravanIceFogFamilyKeyTest = bqtest::KeyTable<BQSkillTowerCaravanIceFogFamilyGLTest>;

// Runs once for each row of the table below, each time with a fresh fixture, so what one key
// leaves in the level does not reach the next.
TEST_P(BQSkillTowerCaravanIceFogFamilyKeyTest, PlaysItsSituation)
{
    runRow();
}

// Each row joins a key to the member function that plays it. These functions are public because
// their addresses are taken here, outside the class. A further key needs such a function and a
// row.
INSTANTIATE_TEST_SUITE_P(
    Keys, BQSkillTowerCaravanIceFogFamilyKeyTest,
    testing::Values(Row{"spawner_controller", &BQSkillTowerCaravanIceFogFamilyGLTest::spawnerControllerRow},
                    Row{"spawn_pack", &BQSkillTowerCaravanIceFogFamilyGLTest::spawnPackRow},
                    Row{"ice_block", &BQSkillTowerCaravanIceFogFamilyGLTest::iceBlockRow},
                    Row{"rotten_forest_fog", &BQSkillTowerCaravanIceFogFamilyGLTest::rottenForestFogRow},
                    Row{"rotten_forest_swap", &BQSkillTowerCaravanIceFogFamilyGLTest::rottenForestSwapRow},
                    Row{"wicked_sisters_witch_cauldron", &BQSkillTowerCaravanIceFogFamilyGLTest::witchCauldronRow},
                    Row{"ai_build_tower", &BQSkillTowerCaravanIceFogFamilyGLTest::buildTowerRow}),
    bqtest::KeyRowName());

// --- Packs ---

using BQSkillTowerCaravanSpawnPackGLTest = BQSkillTowerCaravanIceFogFamilyGLTest;

TEST_F(BQSkillTowerCaravanSpawnPackGLTest, AListOfThreeIsOfferedAboutAThirdEachAndAStringAlways)
{
    // The second price of 200 is there as a trap: levelUp is called 3000 times, and if the level
    // ever rose, events ending in 200 would appear and the count of three different texts would no
    // longer hold.
    BQTower* tower = caravan(packSkill(Value(list({"scouts", "guards", "riders"})), Value(ValueVector{Value(150), Value(200)})));
    BQSkill* pack = tower->getSkillByKey("spawn_pack");
    std::map<std::string, int> offered;
    constexpr int kOffers = 3000;
    for (int offer = 0; offer < kOffers; ++offer) {
        pack->levelUp();
        // The placement objects go as they come, so the layer stays small.
        for (BQCommonObject* object : markedObjects("top", "confirm")) object->removeFromParent();
    }
    for (const std::string& event : traceEvents("spawn_pack")) ++offered[event];
    ASSERT_EQ(offered.size(), 3u);
    for (const char* id : {"scouts", "guards", "riders"}) {
        const int count = offered["pack " + std::string(id) + " 150"];
        // For a fair choice among three, 3000 draws give 1000 each with a standard deviation of
        // about 26, so 90 is some three and a half of them: wide enough for chance, narrow enough
        // to notice a choice that leans to one side.
        EXPECT_NEAR(count, kOffers / 3, 90) << id << ": the first cost, about a third of the offers";
    }

    // Both towers trace under the id "spawn_pack", so the 3000 events of the first have to go
    // before those of the second can be compared as a whole list.
    clearTrace();
    BQTower* single = caravan(packSkill(Value("guards"), Value(ValueVector{Value(90)})));
    for (int offer = 0; offer < 20; ++offer) single->getSkillByKey("spawn_pack")->levelUp();
    EXPECT_EQ(traceEvents("spawn_pack"), std::vector<std::string>(20, "pack guards 90"));
}

TEST_F(BQSkillTowerCaravanSpawnPackGLTest, AnEmptyListOrNoSpawnOnLocationSkillOffersNothingAndSaysSo)
{
    // In each case exactly one of the three things an offer needs is missing: an id, a cost, or
    // the skill that places it. A failure then points at the check for that one.
    struct Case {
        Value ids;
        Value cost;
        bool spawnOnLocation;
        const char* what;
    };
    const Case cases[] = {{Value(ValueVector{}), Value(ValueVector{Value(150)}), true, "no pack id"},
                          {Value(list({"scouts"})), Value(ValueVector{}), true, "no cost"},
                          {Value(list({"scouts"})), Value(ValueVector{Value(150)}), false, "no skill to place it"}};
    int holder = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ValueVector skills{Value(packSkill(c.ids, c.cost))};
        // The placing skill goes in front of the pack, the order that caravan() uses as well.
        if (c.spawnOnLocation) skills.insert(skills.begin(), Value(spawnOnLocationSkill()));
        BQTower* tower = placeTower({{"skills", Value(skills)}}, holder++);
        // Capturing starts just before the call and ends just after it, so the ERROR found in the
        // log was written by levelUp and not while the tower was built.
        bqtest::CaptureStdout capture;
        tower->getSkillByKey("spawn_pack")->levelUp();
        const std::string log = capture.finish();
        EXPECT_NE(log.find("ERROR: "), std::string::npos) << log;
        EXPECT_TRUE(markedObjects("top", "confirm").empty());
        EXPECT_TRUE(traceEvents("spawn_pack").empty());
    }
}

TEST_F(BQSkillTowerCaravanSpawnPackGLTest, ASpawnOnLocationSkillListedAfterThePackIsStillFound)
{
    // The reverse of the order in caravan(). When the pack skill is built, the other one is not
    // there yet, so a search made only at that moment would find nothing.
    const ValueMap settings{{"skills", Value(ValueVector{Value(samplePackSkill()), Value(spawnOnLocationSkill())})}};
    BQTower* tower = placeTower(settings, 0);
    auto* pack = dynamic_cast<BQSkillTowerCaravanSpawnPack*>(tower->getSkillByKey("spawn_pack"));
    ASSERT_NE(pack, nullptr);
    EXPECT_EQ(pack->getSpawnOnLocationSkill(), tower->getSkillByKey("tower_spawn_on_location"));
}

// --- The ice block ---

using BQSkillTowerIceBlockGLTest = BQSkillTowerCaravanIceFogFamilyGLTest;

TEST_F(BQSkillTowerIceBlockGLTest, ThePlaneDropsTheBombWhenOverTheBlockAndItFallsAt500PointsASecond)
{
    const engine::GLView* view = engine::Director::getInstance()->getOpenGLView();
    ASSERT_NE(view, nullptr);
    // The drop time depends on the width of the screen, and the numbers below are worked out for
    // 1024 points. Another size stops the test here and does not let it fail on a time.
    ASSERT_FLOAT_EQ(view->getDesignResolutionSize().width, 1024.0f);
    BQTower* block = towerAt(iceBlockSettings(), Vec2(412, 388));
    auto* ice = dynamic_cast<BQSkillTowerIceBlock*>(block->getSkillByKey("ice_block"));
    ASSERT_NE(ice, nullptr);
    // The way to the block is 512 points, its x of 412 plus 100, out of 1224, the screen's 1024
    // plus 200. At 3 s for the whole way that is 3 * 512 / 1224, about 1.255 s.
    EXPECT_NEAR(ice->dropTime(1024.0f), 3.0f * 512.0f / 1224.0f, 1e-4f);
    const int bought = frameNow();
    block->onQuickMenuAction("upgrade_skill", "ice_block", 0);
    EXPECT_TRUE(ice->isDone()) << "done at once";
    EXPECT_FALSE(block->canBeSelected());
    EXPECT_EQ(ice->getLevel(), 1) << "the removal is no level";
    ASSERT_FALSE(sounds().played.empty());
    EXPECT_EQ(sounds().played.back(), "ice_snow_golem_plane");
    // The fall ends about 1.255 + 0.8 = 2.06 s after the purchase, so 3 s is enough to wait for
    // the hit.
    ASSERT_NE(stepUntil([this] { return !framesOf("ice_block", "hit").empty(); }, 3 * kFramesPerSecond), -1);
    const std::vector<int> bombs = framesOf("ice_block", "bomb");
    ASSERT_EQ(bombs.size(), 1u);
    EXPECT_NEAR((bombs[0] - bought) / 60.0f, 1.255f, 2.0f / 60.0f) << "about 1.25 s after the plane set out";
    EXPECT_NEAR((framesOf("ice_block", "hit")[0] - bombs[0]) / 60.0f, 0.8f, 2.0f / 60.0f) << "400 points at 500 a second";
    EXPECT_EQ(sounds().played.back(), "bomb_hit_sound");
    EXPECT_EQ(shownAnimation(block), "death");
    stepFrames(2 * kFramesPerSecond);
    EXPECT_EQ(block->getOpacity(), 0) << "faded";
    // Longer than the 23 s an untouched block needs to crack and let its unit out, so a cooldown
    // still running after the removal would show up as a cub or a traced start.
    stepFrames(25 * kFramesPerSecond);
    EXPECT_TRUE(living("sample_yeti_cub").empty()) << "a removed block never cracks";
    EXPECT_TRUE(framesOf("ice_block", "start").empty());
}

TEST_F(BQSkillTowerIceBlockGLTest, ARemovalBoughtWhileItCracksCancelsTheRelease)
{
    BQTower* block = placeTower(iceBlockSettings(), 1);
    auto* ice = dynamic_cast<BQSkillTowerIceBlock*>(block->getSkillByKey("ice_block"));
    ASSERT_NE(stepUntil([block, ice] { return block->getCurrentSkill() == ice; }, 21 * kFramesPerSecond), -1);
    // One second into the delay of 3 s, so the release is still 2 s away when the removal is
    // bought. The 5 s stepped after it cover both that moment and the fade-out.
    stepFrames(kFramesPerSecond);
    block->onQuickMenuAction("upgrade_skill", "ice_block", 0);
    EXPECT_FALSE(block->hasModifier("ice_cracking"));
    stepFrames(5 * kFramesPerSecond);
    EXPECT_TRUE(living("sample_yeti_cub").empty()) << "the pending release found the block done";
    EXPECT_TRUE(framesOf("ice_block", "release").empty());
    EXPECT_EQ(block->getCurrentSkill(), nullptr) << "the fade-out ended the cracking";
    EXPECT_FALSE(block->isVisible());
    EXPECT_TRUE(loopStopped());
}

TEST_F(BQSkillTowerIceBlockGLTest, AnOffScreenBlockShowsThePulsingIconInsideTheSafeAreaUntilItLeavesTheLevel)
{
    const engine::GLView* view = engine::Director::getInstance()->getOpenGLView();
    ASSERT_NE(view, nullptr);
    const engine::Rect safe = view->getSafeAreaRect();
    // At x 1300 the block lies beyond the right edge of a level view 1024 points wide, which is
    // what makes the icon appear at all; iceBlockRow checks the opposite for a block in view.
    BQTower* block = towerAt(iceBlockSettings(), Vec2(1300, 500));
    auto* ice = dynamic_cast<BQSkillTowerIceBlock*>(block->getSkillByKey("ice_block"));
    BQGameObject* icon = ice->getAlertIcon();
    ASSERT_NE(icon, nullptr);
    ASSERT_NE(ice->getAlertArrow(), nullptr);
    EXPECT_EQ(ice->getAlertArrow()->getParent(), icon);
    // Half of the cooldown of 20 s. The 11 s allowed next bring the total to 21, again one second
    // more than needed.
    stepFrames(10 * kFramesPerSecond);
    EXPECT_EQ(icon->getParent(), nullptr) << "not while the block waits";
    ASSERT_NE(stepUntil([block, ice] { return block->getCurrentSkill() == ice; }, 11 * kFramesPerSecond), -1);
    stepFrames(2);
    ASSERT_NE(icon->getParent(), nullptr);
    EXPECT_EQ(icon->getParent(), static_cast<engine::Node*>(scene()->getGUILayer()));
    EXPECT_EQ(icon->getLocalZOrder(), -1);
    const Vec2 at = icon->getPosition();
    // The icon sits at the point inside the screen nearest to the block. As the block is far to
    // the right, x stops 40 points before the edge of the area and the arrow needs no rotation.
    EXPECT_EQ(at, BQUtils::clampInsideRect(Vec2(1300, 500), safe));
    EXPECT_NEAR(at.x, safe.getMaxX() - 40.0f, 0.01f);
    EXPECT_NEAR(ice->getAlertArrow()->getRotation(), 0.0f, 0.01f) << "pointing right, at the block";
    // Both start outside the pulse of 0.95 to 1.05, so the first frame replaces them. Sampling a
    // full second then catches both ends of the pulse, whatever phase it is in when the loop
    // begins.
    float smallest = 2.0f;
    float largest = 0.0f;
    for (int frame = 0; frame < kFramesPerSecond; ++frame) {
        stepFrames(1);
        smallest = std::min(smallest, icon->getScale());
        largest = std::max(largest, icon->getScale());
    }
    EXPECT_NEAR(smallest, 0.95f, 0.01f);
    EXPECT_NEAR(largest, 1.05f, 0.02f);
    // The block leaves the level while the icon shows: the icon goes with it. Held here, as the skill may go
    // with the block.
    icon->retain();
    block->removeFromGame();
    EXPECT_EQ(icon->getParent(), nullptr);
    icon->release();
}

// A block the player selected (its info panel up, its menu open) that goes out of sight at its end, its unit
// let out or the bought bomb dropped, is no longer selected.
TEST_F(BQSkillTowerIceBlockGLTest, ABlockGoneOutOfSightLeavesThePlayersSelection)
{
    struct Case {
        const char* name;
        bool bought;
        Vec2 at;
    };
    // The first block is left alone until it lets its unit out, the second is bombed through its
    // menu: two ways to the same end, each of which has to drop the selection.
    for (const Case& row : {Case{"unit let out", false, Vec2(412, 388)}, Case{"bombed", true, Vec2(612, 388)}}) {
        SCOPED_TRACE(row.name);
        ValueMap settings = iceBlockSettings();
        settings["quickmenu"] = Value(quickMenu({Value(item("upgrade_skill", "ice_block"))}));
        BQTower* block = towerAt(settings, row.at);
        scene()->selectObject(block);
        block->openQuickMenu();
        // Selection and menu are confirmed before anything happens, as the null checks at the end
        // would otherwise pass for a block that had never been selected.
        ASSERT_EQ(scene()->getGUILayer()->getSelectedObject(), block);
        ASSERT_EQ(scene()->getQuickMenuOwner(), block);
        if (row.bought) block->onQuickMenuAction("upgrade_skill", "ice_block", 0);
        // One limit for both ways: the unit comes out after about 23 s, while the bombed block is
        // gone much sooner.
        ASSERT_NE(stepUntil([block] { return !block->isVisible(); }, 25 * kFramesPerSecond), -1);
        EXPECT_EQ(scene()->getGUILayer()->getSelectedObject(), nullptr) << "the info panel let go of it";
        EXPECT_FALSE(block->isSelected());
        EXPECT_EQ(scene()->getQuickMenuOwner(), nullptr) << "its menu is closed";
        block->removeFromGame();
    }
}

TEST_F(BQSkillTowerIceBlockGLTest, WithoutADelayTheUnitComesOutAtTheFirstStepAfterTheStart)
{
    // The key is erased, not set to 0, so this also covers settings that never mention a delay.
    // The release still takes a step of its own: there is no cub in the frame of the start and one
    // in the next.
    ValueMap skill = iceSkill();
    skill.erase("delay_to_spawn");
    BQTower* block = placeTower(withSkills(withAnimations({}, {"preSpawn", "death"}), {Value(skill)}), 1);
    ASSERT_NE(stepUntil([block] { return block->getCurrentSkill() != nullptr; }, 21 * kFramesPerSecond), -1);
    EXPECT_TRUE(living("sample_yeti_cub").empty());
    stepFrames(1);
    EXPECT_EQ(living("sample_yeti_cub").size(), 1u);
}

// --- The fog ---

using BQSkillTowerRottenForestFogGLTest = BQSkillTowerCaravanIceFogFamilyGLTest;

TEST_F(BQSkillTowerRottenForestFogGLTest, AMainFogHitsWithTheTowersDamageMultiplier)
{
    struct Case {
        bool main;
        float multiplier;
        int damage;
        float shownMin;
    };
    // The multiplier counts for a main fog only: 12 * 1.5 = 18 with the flag and 12 without it.
    // The third row shows that a main fog with a multiplier of 1 stays at 12.
    const Case cases[] = {{true, 1.5f, 18, 18.0f}, {false, 1.5f, 12, 12.0f}, {true, 1.0f, 12, 12.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "main " << c.main << " x" << c.multiplier);
        ValueMap skill = fogSkill();
        skill["main"] = Value(c.main);
        BQTower* tower = placeTower(withSkills({}, {Value(skill)}), 1);
        // Set after the tower was placed, so the skill must use the multiplier the tower has at
        // the time of the hit; a damage worked out at creation would give 12 in the first row.
        tower->setDamageMultiplier(c.multiplier);
        BQSkillTowerRottenForestFog* fog = fogOf(tower);
        EXPECT_FLOAT_EQ(BQUtils::getValue(BQUtils::getValue(fog->getInfo(), "damage").asValueMap(), "min").asFloat(),
                        c.shownMin);
        // Just past the first run at 2 s. The enemy is placed only then, so the damage it takes
        // comes from a later run.
        stepFrames(2 * kFramesPerSecond + 2);
        ASSERT_FALSE(fog->isFirstRun());
        BQUnit* grunt = placeUnit(enemy(), holders()[1] + Vec2(30, 20));
        ASSERT_NE(stepUntil([grunt] { return grunt->getHealth() < 100; }, 3 * kFramesPerSecond), -1);
        EXPECT_EQ(grunt->getHealth(), 100 - c.damage);
        // The cases share holder 1, so enemy and tower leave, and one step lets the removal take
        // effect before the next tower is placed there.
        grunt->removeFromScene();
        tower->removeFromGame();
        stepFrames(1);
    }
}

TEST_F(BQSkillTowerRottenForestFogGLTest, ATowerReachingNoPathPointsGetsNoCloudsButItsFogStillHurts)
{
    // The cache of holder 3 is not filled by this test, so the fog finds no path points near it
    // and both rings stay empty.
    BQTower* tower = placeTower(withSkills({}, {Value(fogSkill())}), 3);
    BQSkillTowerRottenForestFog* fog = fogOf(tower);
    EXPECT_TRUE(fog->getInnerFogPoints().empty());
    EXPECT_TRUE(fog->getOuterFogPoints().empty());
    BQUnit* grunt = placeUnit(enemy(), holders()[3] + Vec2(20, 10));
    // Two cooldowns of 2 s have to pass, the first run without a cloud to place and then one that
    // hurts, so the wait allows 5 s.
    ASSERT_NE(stepUntil([grunt] { return grunt->getHealth() < 100; }, 5 * kFramesPerSecond), -1);
    EXPECT_TRUE(markedObjects("entities", "cloud").empty());
    EXPECT_EQ(grunt->getHealth(), 88);
}

TEST_F(BQSkillTowerRottenForestFogGLTest, WithNoEnemyInRangeOnlyTheFirstRunComes)
{
    BQTower* tower = fogTower();
    (void)tower;
    EXPECT_EQ(framesOf("rotten_forest_fog", "start").size(), 1u) << "the clouds come with or without a target";
    // Enough for three more cooldowns. With nobody in range none of them may lead to a start, so
    // the count stays at one.
    stepFrames(6 * kFramesPerSecond);
    EXPECT_EQ(framesOf("rotten_forest_fog", "start").size(), 1u);
    // The height is stretched before it is compared: 150 / 0.7 is about 214, doubled 429, more
    // than twice the range of 200.
    BQUnit* far = placeUnit(enemy(), holders()[1] + Vec2(0, 150));
    stepFrames(3 * kFramesPerSecond);
    EXPECT_EQ(far->getHealth(), 100) << "150 points above lies outside the range ellipse";
}

TEST_F(BQSkillTowerRottenForestFogGLTest, LevelTwoGrowsAWispUnderEachCloudAboutHalfOfThemMirrored)
{
    BQTower* tower = fogTower();
    BQSkillTowerRottenForestFog* fog = fogOf(tower);
    const engine::Vector<BQCommonObject*> clouds = fog->getFogClouds();
    // The last two checks want at least one wisp mirrored and one not. With an even chance for
    // each, two clouds would come out alike every second time, six only once in 32, so a small
    // number of clouds makes the test useless.
    ASSERT_GE(clouds.size(), 6);
    fog->upgradeToLevel(2);
    for (BQCommonObject* cloud : clouds) EXPECT_EQ(cloud->getLevel(), 2);
    // The wisps are not there at once after the upgrade; they are looked for slightly over half a
    // second later.
    stepFrames(kFramesPerSecond / 2 + 2);
    const engine::Vector<BQCommonObject*>& extras = fog->getFogExtras();
    ASSERT_EQ(extras.size(), clouds.size());
    EXPECT_EQ(markedObjects("entities", "fog").size(), static_cast<size_t>(clouds.size()));
    int mirrored = 0;
    for (BQCommonObject* extra : extras) {
        // Looks for a cloud exactly 15 points above the wisp, whichever it is, so the order of the
        // two lists does not matter.
        const bool under = std::any_of(clouds.begin(), clouds.end(), [extra](BQCommonObject* cloud) {
            return cloud->getPosition() + Vec2(0, -15) == extra->getPosition();
        });
        EXPECT_TRUE(under);
        mirrored += extra->isFlippedX() ? 1 : 0;
    }
    EXPECT_GT(mirrored, 0);
    EXPECT_LT(mirrored, static_cast<int>(extras.size()));
}

TEST_F(BQSkillTowerRottenForestFogGLTest, SellingFadesTheCloudsAndWispsOutInAThirdOfASecond)
{
    BQTower* tower = fogTower();
    BQSkillTowerRottenForestFog* fog = fogOf(tower);
    fog->upgradeToLevel(2);
    stepFrames(kFramesPerSecond);
    const size_t clouds = markedObjects("entities", "cloud").size();
    ASSERT_GT(clouds, 0u);
    ASSERT_EQ(markedObjects("entities", "fog").size(), clouds);
    tower->onQuickMenuAction("sell_tower", "holder", 0);
    EXPECT_TRUE(traceEvents("rotten_forest_swap").empty()) << "the holder has no fog to take them";
    // 9 of the 20 frames that make up a third of a second: every cloud must be on its way, neither
    // full nor gone, and all of them still on the layer. The 11 frames stepped later complete the
    // 20.
    stepFrames(9);
    for (BQCommonObject* cloud : markedObjects("entities", "cloud")) {
        EXPECT_LT(cloud->getOpacity(), 255);
        EXPECT_GT(cloud->getOpacity(), 0);
    }
    EXPECT_EQ(markedObjects("entities", "cloud").size(), clouds);
    stepFrames(11);
    EXPECT_TRUE(markedObjects("entities", "cloud").empty());
    EXPECT_TRUE(markedObjects("entities", "fog").empty());
}

TEST_F(BQSkillTowerRottenForestFogGLTest, ACloudTheLevelTookAwayIsSkippedAtTheEnd)
{
    BQTower* tower = fogTower();
    BQSkillTowerRottenForestFog* fog = fogOf(tower);
    const std::vector<BQCommonObject*> clouds = markedObjects("entities", "cloud");
    ASSERT_GE(clouds.size(), 2u);
    // The level takes one away; the skill still holds it and must not touch a freed object. The skill is held
    // here so that it can be asked after its tower has gone.
    fog->retain();
    clouds[0]->removeFromParent();
    tower->removeFromGame();
    stepFrames(30);
    EXPECT_TRUE(markedObjects("entities", "cloud").empty());
    // The cloud that was taken away keeps its place in the skill's list and has merely lost its
    // parent, so the end has to pass over entries like it and still fade out the rest.
    ASSERT_EQ(fog->getFogClouds().size(), static_cast<ssize_t>(clouds.size()));
    EXPECT_EQ(fog->getFogClouds().at(0)->getParent(), nullptr);
    fog->release();
}

// --- Automatic building ---

using BQTDDefendSkillBuildTowerGLTest = BQSkillTowerCaravanIceFogFamilyGLTest;

TEST_F(BQTDDefendSkillBuildTowerGLTest, GoldOnlyJustAtTheCostOrNoTowerOrNoBuildItemBuildsNothing)
{
    BQSkill* builder = foreman();
    ASSERT_NE(builder, nullptr);
    // Plenty of gold for bench_hut, so the first two parts can fail only for want of a tower or of
    // a build item. start() is called directly, which spares the test the 15 s between two tries.
    setGold(500);
    builder->start();
    EXPECT_EQ(scene()->getGold(), 500) << "no tower in the level";
    EXPECT_EQ(builder->getOwner()->getCurrentSkill(), nullptr);

    placeTower({{"quickmenu", Value(quickMenu({Value(item("sell_tower", "holder"))}))}}, 0);
    builder->start();
    EXPECT_EQ(scene()->getGold(), 500) << "no build item";
    EXPECT_TRUE(framesOf("ai_build_tower", "build").empty());

    placeTower({{"quickmenu", Value(quickMenu({Value(item("upgrade_tower", "bench_hut"))}))}}, 1);
    // Removes the tower on holder 0, the first one placed, so the only one left to choose is the
    // tower that offers bench_hut.
    scene()->getTowers().at(0)->removeFromGame();
    setGold(120);
    builder->start();
    EXPECT_EQ(scene()->getGold(), 120) << "120 does not cover 120 and the tower's price of 1";
    // One more than before is the exact limit: 120 for the type and 1 for the tower leave 0.
    setGold(121);
    builder->start();
    EXPECT_EQ(scene()->getGold(), 0);
    EXPECT_EQ(framesOf("ai_build_tower", "build bench_hut").size(), 1u);
}

TEST_F(BQTDDefendSkillBuildTowerGLTest, ATowerThatLeavesTheGoldAloneCostsOnlyTheType)
{
    placeTower({{"dont_update_gold_on_quickmenu", Value(true)},
                {"quickmenu", Value(quickMenu({Value(item("upgrade_tower", "bench_hut"))}))}},
               0);
    BQSkill* builder = foreman();
    // The same 120 that built nothing in the test before is enough here, because this setting
    // spares the tower's price of 1, and the build leaves exactly 0.
    setGold(120);
    builder->start();
    EXPECT_EQ(scene()->getGold(), 0);
    ASSERT_NE(standingAt(holders()[0]), nullptr);
    EXPECT_EQ(standingAt(holders()[0])->getName(), "bench_hut");
}

TEST_F(BQTDDefendSkillBuildTowerGLTest, ThreeBuildItemsAreEachChosenAboutAThirdOfTheTime)
{
    // Starts from the settings written for bench_a. Whichever of the three types is built offers
    // the same three again, so each of the 600 tries faces the same choice.
    placeTower(BQGameSettings::getInstance()->towersSettings.at("bench_a").asValueMap(), 0);
    BQSkill* builder = foreman();
    setGold(100000);
    constexpr int kTries = 600;
    for (int i = 0; i < kTries; ++i) {
        builder->start();
        // The replaced towers go with the frame.
        if (i % 50 == 49) stepFrames(1);
    }
    std::map<std::string, int> built;
    for (const std::string& event : traceEvents("ai_build_tower")) {
        // "build " is 6 characters long, so "build bench_a" is counted under "bench_a"; the starts
        // in the same trace do not begin that way and are skipped.
        if (event.rfind("build ", 0) == 0) ++built[event.substr(6)];
    }
    ASSERT_EQ(built.size(), 3u);
    // 200 each are expected with a standard deviation of about 12, so 60 is five of them and
    // chance alone will hardly ever reach it.
    for (const char* type : {"bench_a", "bench_b", "bench_c"}) EXPECT_NEAR(built[type], kTries / 3, 60) << type;
    // 600 tries at 2 gold cost 1200 and leave 98800. The sum fits only if each try really built,
    // so it also rules out tries that quietly did nothing.
    EXPECT_EQ(scene()->getGold(), 100000 - 2 * kTries) << "the type's cost of 1 and the tower's price of 1 each time";
}

} // namespace
