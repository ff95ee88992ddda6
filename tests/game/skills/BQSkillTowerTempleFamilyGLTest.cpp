/*
 * Tests three tower skills on a simulated level: one that raises the gold of nearby kills, one
 * that lays webs after delays, and one whose roots block the tower's spot. Every fixture places a
 * tower whose settings carry the skill, then drives it by kills, level-ups, quick menu actions or
 * stepped frames. Results are read from the scene: the player's gold, the objects in a layer, the
 * tower standing on the spot. Objects made by the skills are recognised by a "bench_mark" in their
 * settings, which marked() looks for. Much of the behaviour is timed, so the number of frames
 * stepped before a check is part of that check.
 */
#include "game/skills/BQSkillShaolinTempleAbundance.h"
#include "game/skills/BQSkillTowerHalloweenRoots.h"
#include "game/skills/BQSkillTowerSpiderNestStickyWeb.h"

#include "engine/scene/ActionManager.h"
#include "game/app/BQGameSettings.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQTower.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQLayerEntities.h"
#include "game/modifiers/BQModifierFactory.h"
#include "game/objects/BQCommonObject.h"
#include "tests/game/support/SkillBench.h"
#include "tests/game/support/TestEntities.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

namespace {

// The actions running on the node.
long running(engine::Node* node)
{
    return static_cast<long>(node->getActionManager()->getNumberOfRunningActionsInTarget(node));
}

ValueMap point(float x, float y)
{
    return ValueMap{{"x", Value(x)}, {"y", Value(y)}};
}

// The level objects of a layer that carry the mark.
std::vector<BQCommonObject*> marked(const std::string& layer, const std::string& mark)
{
    std::vector<BQCommonObject*> found;
    engine::Node* parent = BQUtils::getGameplayLayer(layer);
    // A layer that does not exist counts as one without marked objects.
    if (parent == nullptr) return found;
    for (engine::Node* child : parent->getChildren()) {
        auto* object = dynamic_cast<BQCommonObject*>(child);
        if (object != nullptr && BQUtils::getValue(object->getSettings(), "bench_mark").asString() == mark) {
            found.push_back(object);
        }
    }
    return found;
}

// --- Gold on kills ---

// A tower on holder 0 (300, 450) with "abundance" (range 200: 100 points either side, 70 up and down) and
// enemies of 7 gold; the lion's file has "run" of 6 frames.
class BQSkillShaolinTempleAbundanceGLTest : public bqtest::SkillBench {
protected:
    void SetUp() override
    {
        SkillBench::SetUp();
        addAnimation("lion_run", 6);
        // The settings entry ties the animation's name to the frames added above, under the file
        // name of the lion's animations.
        BQGameSettings::getInstance()->animationFiles["shaolin_temple_lvl4_lion_animations.plist"] =
            Value(ValueMap{{"animations", Value(ValueMap{{"lion_run", Value(ValueMap{{"prefix", Value("lion_run")}})}})}});
    }

    // Level 0 places the skill unbought. The factors go by level: 1.5 at level 1, where 7 gold
    // becomes 10, and 2.0 at level 2, where it becomes 14.
    BQSkillShaolinTempleAbundance* placeTemple(int level = 1)
    {
        const ValueMap skill{{"key", Value("shaolin_abundance")},
                             {"id", Value("abundance")},
                             {"level", Value(level)},
                             {"gold_factor", Value(ValueVector{Value(1.5f), Value(2.0f)})},
                             {"range", Value(200)},
                             {"targets_dead_units", Value(true)},
                             {"object", Value(ValueMap{{"layer", Value("decals")}, {"bench_mark", Value("coin")}})}};
        tower = placeTower(withSkills({}, {Value(skill)}), 0);
        return dynamic_cast<BQSkillShaolinTempleAbundance*>(tower->getSkill("abundance"));
    }

    // Army 0 is the enemy side here, and army 1 is the tower's own. The hit position is set
    // because the dropped coin is expected at getHitPosition().
    BQUnit* unit(const Vec2& at, int army = 0)
    {
        return placeUnit({{"type", Value("grunt")}, {"army_type", Value(army)}, {"health", Value(10)},
                          {"walk_type", Value(2)}, {"gold", Value(7)}, {"hit_position", Value(point(0, 12))}},
                         at);
    }

    // The gold the kill paid the player.
    int killPays(BQUnit* victim)
    {
        // The gold is read right before and right after the kill with no frame stepped between, so
        // the payment has to happen inside kill() itself.
        const int before = scene()->getGold();
        victim->kill(false, false, nullptr);
        return scene()->getGold() - before;
    }

    BQTower* tower = nullptr;
};

TEST_F(BQSkillShaolinTempleAbundanceGLTest, AKillInRangeScalesTheGoldDropsTheObjectAndIsPassive)
{
    BQSkillShaolinTempleAbundance* skill = placeTemple();
    ASSERT_NE(skill, nullptr);
    EXPECT_EQ(skill->getType(), BQSkill::kManualOnly);
    // 60 points to the side and 20 up from the tower at (300, 450), so inside the band of 100 by
    // 70.
    BQUnit* grunt = unit(Vec2(360, 470));
    EXPECT_EQ(killPays(grunt), 10) << "1.5 x 7 = 10.5, cut to 10";
    // The skill changes the gold the unit itself carries, so the unit and the payment agree.
    EXPECT_EQ(grunt->getGold(), 10);
    const std::vector<BQCommonObject*> coins = marked("decals", "coin");
    ASSERT_EQ(coins.size(), 1u);
    EXPECT_EQ(coins[0]->getPosition(), grunt->getHitPosition());
    // A tower placed at level 1 has no lion yet; a later level-up brings it.
    EXPECT_EQ(skill->getLion(), nullptr);
}

TEST_F(BQSkillShaolinTempleAbundanceGLTest, KillsOutsideTheBandOrOfTheOtherArmyChangeNothing)
{
    ASSERT_NE(placeTemple(), nullptr);
    struct Case {
        Vec2 at;
        int army;
        const char* what;
    };
    // One reason to be left out per row: 405 is 105 points from the tower's x of 300, 525 is 75
    // above its y of 450, and the third stands well inside the band but belongs to army 1.
    const Case cases[] = {{Vec2(405, 450), 0, "beyond the band's width"},
                          {Vec2(300, 525), 0, "beyond the band's height"},
                          {Vec2(320, 460), 1, "the tower's own army"}};
    for (const Case& c : cases) {
        BQUnit* victim = unit(c.at, c.army);
        EXPECT_EQ(killPays(victim), 7) << c.what;
        EXPECT_EQ(victim->getGold(), 7) << c.what;
    }
    EXPECT_TRUE(marked("decals", "coin").empty());
    // At 95 points the kill does pay 10, which shows that the skill was working while the three
    // cases above paid the plain 7.
    EXPECT_EQ(killPays(unit(Vec2(395, 450))), 10) << "just inside the band";
}

TEST_F(BQSkillShaolinTempleAbundanceGLTest, AKillBeforeTheLionExistsCountsWithoutIt)
{
    BQSkillShaolinTempleAbundance* skill = placeTemple();
    ASSERT_NE(skill, nullptr);
    ASSERT_EQ(skill->getLion(), nullptr);
    EXPECT_EQ(killPays(unit(Vec2(300, 450))), 10);
    EXPECT_FALSE(skill->isLionRunning()) << "no lion to run";
    EXPECT_EQ(marked("decals", "coin").size(), 1u);
    // A few more frames let anything the kill started run on without a lion.
    stepFrames(5);
}

TEST_F(BQSkillShaolinTempleAbundanceGLTest, ASkillNotBoughtYetLeavesTheGoldAlone)
{
    BQSkillShaolinTempleAbundance* skill = placeTemple(0);
    ASSERT_NE(skill, nullptr);
    EXPECT_EQ(killPays(unit(Vec2(300, 450))), 7) << "its list of factors is not resolved before level 1";
    EXPECT_TRUE(marked("decals", "coin").empty());
    // Going from 0 to 1 makes the first factor count: 1.5 x 7 = 10.5, cut to 10.
    skill->levelUp();
    EXPECT_EQ(killPays(unit(Vec2(300, 450))), 10) << "bought: level 1";
}

TEST_F(BQSkillShaolinTempleAbundanceGLTest, TheFirstLevelUpBringsTheLionWhichRunsOnceForSeveralKills)
{
    BQSkillShaolinTempleAbundance* skill = placeTemple();
    // The tower was placed at level 1, so this first call is the step beyond it, and it is the one
    // that creates the lion.
    skill->levelUp();
    BQGameObject* lion = skill->getLion();
    ASSERT_NE(lion, nullptr);
    EXPECT_EQ(lion->getParent(), tower);
    EXPECT_EQ(lion->getAnchorPoint(), Vec2(0, 0));
    EXPECT_EQ(shownAnimation(lion), "lion_run");
    // The lion already shows its run animation but has no action on it, so it stands still on the
    // picture.
    EXPECT_EQ(running(lion), 0) << "the lion stands until a kill";
    skill->levelUp();
    EXPECT_EQ(skill->getLion(), lion) << "one lion only";

    EXPECT_EQ(killPays(unit(Vec2(300, 450))), 14) << "level 2 pays double";
    // The run is two frames old when the next two kills come, so they fall inside it. These two
    // frames are added back when the length of the run is checked.
    stepFrames(2);
    EXPECT_EQ(killPays(unit(Vec2(310, 450))), 14);
    EXPECT_EQ(killPays(unit(Vec2(290, 450))), 14);
    EXPECT_TRUE(skill->isLionRunning());
    EXPECT_EQ(running(lion), 1) << "kills during the run do not start it again";
    // The coins do not depend on the run: the two kills that found the lion running dropped theirs
    // as well.
    EXPECT_EQ(marked("decals", "coin").size(), 3u);
    // Six frames of 0.033 s make 0.198 s, so the limit of 60 frames is far beyond the end of the
    // run.
    const int frames = stepUntil([&] { return !skill->isLionRunning(); }, 60);
    EXPECT_NEAR((frames + 2) * kFrame, 6 * 0.033f, 2 * kFrame) << "the run lasts its six frames";
    EXPECT_EQ(killPays(unit(Vec2(300, 450))), 14);
    EXPECT_TRUE(skill->isLionRunning()) << "a kill after the run starts it again";
}

// --- Sticky webs ---

// A tower on holder 1 (500, 450) with "webs": their frames come from the bench's level objects, marked "web",
// which the nest's "web_config" names by their commons entry.
class BQSkillTowerSpiderNestStickyWebGLTest : public bqtest::SkillBench {
protected:
    void writeLevelFiles() override
    {
        // With "destroy_after_anim" off a web stays on its layer, which lets the tests count webs
        // long after they were laid.
        const ValueMap web{{"key", Value("fx_with_animation")}, {"bench_mark", Value("web")},
                           {"destroy_after_anim", Value(false)}};
        writeAssetPlist("commons_settings.plist", {{"bench_web", Value(web)}});
    }

    static ValueMap web(float delay, float x, float y, const Value& scale)
    {
        ValueMap entry{{"delay", Value(delay)}, {"position_offset", Value(point(x, y))}};
        // A scale of type NONE leaves the key out, which is not the same as a scale of 1: such a
        // web ends up at scale 0.
        if (scale.getType() != Value::Type::NONE) entry["scale"] = scale;
        return entry;
    }

    // The skill starts at level 0, so the first level-up takes it to 1. Passing an empty Value for
    // the spawns leaves "spawns_config" out altogether.
    BQSkillTowerSpiderNestStickyWeb* placeNest(const Value& spawns, ValueMap extra = {})
    {
        ValueMap skill{{"key", Value("spider_nest_sticky_web")}, {"id", Value("webs")}, {"level", Value(0)},
                       {"web_config", Value(ValueMap{{"type", Value("bench_web")}})}};
        if (spawns.getType() != Value::Type::NONE) skill["spawns_config"] = spawns;
        // Laid on last, so a test can replace a key set above, such as "web_config".
        for (const auto& entry : extra) skill[entry.first] = entry.second;
        tower = placeTower(withSkills({}, {Value(skill)}), 1);
        return dynamic_cast<BQSkillTowerSpiderNestStickyWeb*>(tower->getSkill("webs"));
    }

    // The frame (from now) at which each web appeared, in order of appearance.
    std::vector<int> webFrames(int frames)
    {
        // Counts what is on the layer, not what is new: webs laid before the call are all entered
        // at frame 1. Webs that come in the same frame get the same number.
        std::vector<int> appeared;
        for (int frame = 1; frame <= frames; ++frame) {
            stepFrames(1);
            const std::size_t count = marked("decals", "web").size();
            while (appeared.size() < count) appeared.push_back(frame);
        }
        return appeared;
    }

    BQTower* tower = nullptr;
};

TEST_F(BQSkillTowerSpiderNestStickyWebGLTest, EachLevelUpLaysEveryWebAfterItsDelayPlusARandomExtra)
{
    const ValueVector spawns{Value(web(0.5f, -40, 10, Value(1.0f))), Value(web(0.5f, 30, -20, Value(0.5f))),
                             Value(web(1.0f, 0, 40, Value(1.0f)))};
    BQSkillTowerSpiderNestStickyWeb* skill = placeNest(Value(spawns));
    ASSERT_NE(skill, nullptr);
    skill->levelUp();
    EXPECT_EQ(skill->getLevel(), 1);
    // 90 frames are 1.5 s, enough for the longest delay of 1.0 s with its extra.
    const std::vector<int> frames = webFrames(90);
    ASSERT_EQ(frames.size(), 3u);
    // The first two to appear are the webs of 0.5 s. The extra is at most 0.3 s, so they come
    // between 0.5 and 0.8 s, with one frame of slack at both ends.
    for (int f : {frames[0], frames[1]}) {
        EXPECT_GE(f * kFrame, 0.5f - kFrame);
        EXPECT_LE(f * kFrame, 0.8f + kFrame);
    }
    // Both have the delay 0.5, so a difference can only come from the extras.
    EXPECT_NE(frames[0], frames[1]) << "the same delay, each with its own random extra";
    EXPECT_GE(frames[2] * kFrame, 1.0f - kFrame);

    // The offsets are taken from the tower and looked up by value, because the random extras
    // decide the order in which the webs are laid.
    std::vector<Vec2> places;
    std::vector<float> scales;
    for (BQCommonObject* laid : marked("decals", "web")) {
        places.push_back(laid->getPosition() - tower->getPosition());
        scales.push_back(laid->getScale());
    }
    ASSERT_EQ(places.size(), 3u);
    for (const Vec2& offset : {Vec2(-40, 10), Vec2(30, -20), Vec2(0, 40)}) {
        EXPECT_NE(std::find(places.begin(), places.end(), offset), places.end()) << offset.x << "," << offset.y;
    }
    EXPECT_NE(std::find(scales.begin(), scales.end(), 0.5f), scales.end());

    skill->levelUp();
    // Three webs of the first level-up are still on the layer and three are new.
    EXPECT_EQ(webFrames(90).size(), 6u) << "the next level-up lays another set";
}

TEST_F(BQSkillTowerSpiderNestStickyWebGLTest, WebsComeAlsoWithoutALevelChangeAndWhenTheTowerGoesBackToIdle)
{
    BQSkillTowerSpiderNestStickyWeb* skill =
        placeNest(Value(ValueVector{Value(web(0.2f, 10, 10, Value()))}), {{"can_level_up", Value(false)}});
    ASSERT_NE(skill, nullptr);
    skill->levelUp();
    EXPECT_EQ(skill->getLevel(), 0);
    // Three frames are 0.05 s, well short of the 0.2 s delay, so the web is still waiting when the
    // tower's actions are stopped. It comes all the same, so its wait must not hang on those
    // actions.
    stepFrames(3);
    // A shot's end puts the tower back on its idle animation, which stops the tower's own actions.
    tower->playIdleAnimation();
    ASSERT_EQ(webFrames(40).size(), 1u);
    BQCommonObject* laid = marked("decals", "web").front();
    EXPECT_EQ(laid->getScale(), 0.0f) << "no scale: a web too small to see";
}

TEST_F(BQSkillTowerSpiderNestStickyWebGLTest, NoSpawnsLayNothing)
{
    // The first value leaves the key out of the settings, the second gives it with an empty list.
    for (const Value& spawns : {Value(), Value(ValueVector{})}) {
        BQSkillTowerSpiderNestStickyWeb* skill = placeNest(spawns);
        ASSERT_NE(skill, nullptr);
        skill->levelUp();
        // Having nothing to lay does not hold back the level itself.
        EXPECT_EQ(skill->getLevel(), 1);
    }
    EXPECT_TRUE(webFrames(40).empty());
}

TEST_F(BQSkillTowerSpiderNestStickyWebGLTest, AWebDescriptionNamingNoKindLaysNoObject)
{
    // Without a kind the web would be a plain object that shows nothing and never leaves.
    for (const char* type : {"", "bench_no_such_entry"}) {
        SCOPED_TRACE(type);
        BQSkillTowerSpiderNestStickyWeb* skill = placeNest(Value(ValueVector{Value(web(0.1f, 10, 10, Value()))}),
                                                           {{"web_config", Value(ValueMap{{"type", Value(type)}})}});
        ASSERT_NE(skill, nullptr);
        engine::Node* decals = BQUtils::getGameplayLayer("decals");
        ASSERT_NE(decals, nullptr);
        // All children are counted instead of marked ones, because an object made without a known
        // kind would carry no mark and go unnoticed.
        const std::size_t before = decals->getChildren().size();
        skill->levelUp();
        // 40 frames are about 0.67 s, past the 0.1 s delay and its extra of up to 0.3 s.
        stepFrames(40);
        EXPECT_EQ(decals->getChildren().size(), before);
    }
}

// --- Holder-blocking roots ---

// Holder types "holder" and "holder_roots_lands_blocked" (whose roots file has "out" of 6 frames and whose one
// item clears the spot back to a holder for 30 gold), and a built "bench_tower"; the roots fire every second.
class BQSkillTowerHalloweenRootsGLTest : public bqtest::SkillBench {
protected:
    void writeLevelFiles() override
    {
        // The menu item that clears the spot: it turns the blocked holder into the type "holder".
        const ValueMap clear{{"action_type", Value("upgrade_tower")}, {"action_key", Value("holder")}};
        const ValueMap blocked{{"is_holder", Value(true)},
                               {"not_holder_blocked", Value(true)},
                               {"blocked", Value(true)},
                               {"animations", Value(ValueMap{{"animations_file", Value("bench_roots.plist")}})},
                               {"quickmenu", Value(ValueMap{{"items", Value(ValueVector{Value(clear)})}})}};
        const ValueMap holder{{"is_holder", Value(true)}, {"not_holder_blocked", Value(true)}};
        // Two of the types sit inside a group here, yet placeWithRoots looks them up directly by
        // type name, so loading has to lift them out of the group.
        writeAssetPlist("towers_settings.plist",
                        {{"holder", Value(holder)},
                         {"bench_group", Value(ValueMap{{"holder_roots_lands_blocked", Value(blocked)},
                                                        {"bench_tower", Value(ValueMap{{"cost", Value(50)}})}})}});
        // A test kind that stays on a tower stands in for the block.
        const ValueMap block{{"key", Value("bench_block")}};
        writeAssetPlist("commons_settings.plist", {{"modifier_bench_block", Value(block)}});
    }

    void SetUp() override
    {
        SkillBench::SetUp();
        // The name matches the "key" of the commons entry written above; through it the factory
        // finds what to create for the block.
        BQModifierFactory::getInstance()->registerCreator("bench_block", &createBasicInstance<bqtest::TestModifier>);
        addAnimation("roots_out", 6);
        BQGameSettings::getInstance()->animationFiles["bench_roots.plist"] =
            Value(ValueMap{{"animations", Value(ValueMap{{"roots_out", Value(ValueMap{{"prefix", Value("roots_out")}})}})}});
    }

    // The "id" is what blocks() counts by, so the two have to stay the same.
    static ValueMap roots()
    {
        return ValueMap{{"key", Value("halloween_roots")},
                        {"cooldown", Value(1)},
                        {"modifiers", Value(ValueMap{{"type", Value("modifier_bench_block")},
                                                     {"id", Value("halloween_roots_block")}})}};
    }

    // The type's settings, as the level gives a spot its entry's skills over them.
    BQTower* placeWithRoots(const char* type)
    {
        ValueMap settings = BQGameSettings::getInstance()->towersSettings.at(type).asValueMap();
        settings["type"] = Value(type);
        return placeTower(withSkills(settings, {Value(roots())}), 0);
    }

    // The tower standing on holder 0 in the level's list.
    BQTower* onSpot() const
    {
        for (BQTower* tower : scene()->getTowers()) {
            // A tower that was replaced may still be in the list, so removed ones are passed over
            // and the one now standing on the spot is found.
            if (tower->getBasePosition() == holders()[0] && !tower->isRemoved()) return tower;
        }
        return nullptr;
    }

    static BQSkill* rootsOf(BQTower* tower) { return tower->getSkillByKey("halloween_roots"); }

    static int blocks(BQTower* tower)
    {
        int count = 0;
        // The comparison adds 1 for a match and 0 otherwise.
        for (BQModifier* modifier : tower->getModifiers()) count += modifier->getId() == "halloween_roots_block";
        return count;
    }
};

TEST_F(BQSkillTowerHalloweenRootsGLTest, RootsOnAHolderBlockTheSpotForFreeAndFollowIt)
{
    BQTower* holder = placeWithRoots("holder");
    ASSERT_NE(holder, nullptr);
    BQSkill* skill = rootsOf(holder);
    ASSERT_NE(skill, nullptr);
    EXPECT_EQ(skill->getType(), BQSkill::kUntyped);
    ASSERT_EQ(holder->getSwapSkills().size(), 1u);
    const int gold = scene()->getGold();
    // The roots replace their own tower from inside their start, in the middle of the tower's step.
    ASSERT_GT(stepUntil([&] { return onSpot() != nullptr && onSpot()->getName() == "holder_roots_lands_blocked"; }, 90), 0);
    // The roots have put a new tower on the spot, so from here the test goes by onSpot() and
    // leaves the old holder and its skill alone.
    BQTower* blocked = onSpot();
    EXPECT_EQ(scene()->getGold(), gold) << "no gold changes hands";
    EXPECT_EQ(blocked->getGoldSpent(), 0);
    BQSkill* moved = rootsOf(blocked);
    ASSERT_NE(moved, nullptr) << "the roots go on with the blocked holder";
    EXPECT_EQ(blocked->getSwapSkills().size(), 1u);
    EXPECT_TRUE(blocked->isVisible()) << "only a cleared blocked holder plays the roots' going";
    EXPECT_FLOAT_EQ(moved->getRemainingCooldown(), 1.0f) << "a fresh skill waits its cooldown";
}

TEST_F(BQSkillTowerHalloweenRootsGLTest, RootsOnABlockedHolderOnlyRestartTheirCooldown)
{
    BQTower* blocked = placeWithRoots("holder_roots_lands_blocked");
    ASSERT_NE(blocked, nullptr);
    BQSkill* skill = rootsOf(blocked);
    // One frame more than the cooldown of 1 s, so the skill has just fired and its wait is nearly
    // whole again.
    stepFrames(61);
    EXPECT_EQ(onSpot(), blocked);
    EXPECT_GT(skill->getRemainingCooldown(), 0.9f) << "it fired and waits again";
    // A spot that is already blocked keeps its tower and gets no block modifier on top.
    EXPECT_EQ(blocked->getModifiers().size(), 0u);
    EXPECT_EQ(traceCount("halloween_roots", "roots bench_tower"), 0);
}

TEST_F(BQSkillTowerHalloweenRootsGLTest, RootsOnABuiltTowerBlockItOnceWithoutStacking)
{
    BQTower* tower = placeWithRoots("bench_tower");
    ASSERT_NE(tower, nullptr);
    stepFrames(62);
    EXPECT_EQ(blocks(tower), 1);
    // 180 frames are three further cooldowns of 1 s.
    stepFrames(180);
    EXPECT_EQ(blocks(tower), 1) << "three more firings never stack the block";
    EXPECT_EQ(onSpot(), tower);
}

TEST_F(BQSkillTowerHalloweenRootsGLTest, AClearedBlockedHolderPlaysTheRootsOutWhileTheNewTowerWaitsHidden)
{
    BQTower* blocked = placeWithRoots("holder_roots_lands_blocked");
    ASSERT_NE(blocked, nullptr);
    const Vec2 spot = blocked->getPosition();
    blocked->onQuickMenuAction("upgrade_tower", "holder", 30);
    // No frame is stepped after the menu action, so the new holder has to be in place, and hidden,
    // as soon as the call returns.
    BQTower* holder = onSpot();
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(holder->getName(), "holder");
    ASSERT_NE(rootsOf(holder), nullptr);
    EXPECT_FALSE(holder->isVisible());

    stepFrames(1);
    BQGameObject* out = nullptr;
    for (engine::Node* child : entities()->getChildren()) {
        auto* object = dynamic_cast<BQGameObject*>(child);
        if (object != nullptr && shownAnimation(object) == "roots_out") out = object;
    }
    ASSERT_NE(out, nullptr) << "the roots' going is drawn over the spot";
    EXPECT_EQ(out->getPosition(), spot);
    // Held so that its parent can still be asked for after the roots have left the scene. The
    // release at the end pairs with this.
    out->retain();
    // Hidden while the roots go, shown in the step they leave.
    const float length = 6 * 0.033f;
    // Starts at 1 for the frame stepped before the roots were looked up. The limit of 60 ends the
    // loop if the holder stays hidden.
    int hidden = 1;
    while (!holder->isVisible() && hidden < 60) {
        EXPECT_NE(out->getParent(), nullptr) << "still hidden at frame " << hidden;
        stepFrames(1);
        ++hidden;
    }
    EXPECT_TRUE(holder->isVisible());
    EXPECT_EQ(out->getParent(), nullptr) << "the roots leave when their going ends";
    // Six frames of 0.033 s are 0.198 s, and two steps of slack are allowed above that.
    EXPECT_GE(hidden * kFrame, length);
    EXPECT_LE(hidden * kFrame, length + 2 * kFrame);
    out->release();
}

TEST_F(BQSkillTowerHalloweenRootsGLTest, ReplacingAHolderOrATowerMovesTheRootsWithoutAnimation)
{
    // Selling and building again are two replacements, and neither starts from a blocked holder,
    // so the new tower is visible at once both times.
    BQTower* tower = placeWithRoots("bench_tower");
    tower->onQuickMenuAction("sell_tower", "holder", 0);
    BQTower* holder = onSpot();
    ASSERT_NE(holder, nullptr);
    EXPECT_TRUE(holder->isVisible());
    ASSERT_NE(rootsOf(holder), nullptr);
    holder->onQuickMenuAction("upgrade_tower", "bench_tower", 50);
    BQTower* rebuilt = onSpot();
    ASSERT_NE(rebuilt, nullptr);
    EXPECT_EQ(rebuilt->getName(), "bench_tower");
    EXPECT_TRUE(rebuilt->isVisible());
    // After two replacements there is still one skill: it is handed on without piling up.
    EXPECT_EQ(rebuilt->getSkillsByKey("halloween_roots").size(), 1u) << "one skill per replacement";
}

TEST_F(BQSkillTowerHalloweenRootsGLTest, ANewTowerRemovedWhileHiddenNeverShows)
{
    BQTower* blocked = placeWithRoots("holder_roots_lands_blocked");
    blocked->onQuickMenuAction("upgrade_tower", "holder", 30);
    BQTower* holder = onSpot();
    ASSERT_NE(holder, nullptr);
    // The test reads the holder after its removal, so it keeps a reference of its own until then.
    holder->retain();
    holder->removeFromGame();
    // 30 frames are half a second, longer than the 0.198 s after which the hidden holder would
    // have been shown.
    stepFrames(30);
    EXPECT_FALSE(holder->isVisible());
    holder->release();
}

} // namespace
