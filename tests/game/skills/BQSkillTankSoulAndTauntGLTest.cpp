// The tank's soldiers and ground slam, the soul absorber and the taunting speech bubble on the skill bench:
// where soldiers go and when fallen ones come back, which enemies the slam answers, which deaths send an orb,
// and which line the bubble shows, where.
#include "engine/foundation/Director.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/platform/GLView.h"
#include "engine/ui/Label.h"
#include "engine/ui/Scale9Sprite.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQBullet.h"
#include "game/entities/BQUnitHeroTank.h"
#include "game/gui/BQUITooltip.h"
#include "game/objects/BQCommonObject.h"
#include "game/skills/BQSkillFactory.h"
#include "game/skills/BQSkillUnitAnimationHeroTankGroundSlam.h"
#include "game/skills/BQSkillUnitAnimationHeroTankSoldiers.h"
#include "game/skills/BQSkillUnitSoulAbsorb.h"
#include "game/skills/BQSkillUnitTaunt.h"
#include "tests/game/support/SkillBench.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

namespace {

using bqtest::at;

ValueVector keys(std::initializer_list<const char*> names)
{
    ValueVector list;
    for (const char* name : names) list.emplace_back(name);
    return list;
}

// Settings of the deployment skill with one "trooper" key for each soldier wanted. "units" and
// "loop_time" follow the same count, so a test that lengthens one lengthens the other too. The id
// "expendables" is the name its trace events carry.
ValueMap soldiers(int count)
{
    ValueVector units;
    for (int k = 0; k < count; ++k) units.emplace_back("trooper");
    return ValueMap{{"key", Value("hero_tank_soldiers")}, {"id", Value("expendables")}, {"level", Value(1)},
                    {"units", Value(units)}, {"loop_time", Value(count)}, {"animation_loop", Value("deploy")},
                    {"action_time", Value(0.02f)}, {"cooldown", Value(5)}, {"cooldown_appear", Value(0)},
                    {"spawn_point", Value(at(0, 200))}};
}

// The "bench_mark" is what markedObjects later finds the decal by, and the sound's id is what the
// list of played sounds is searched for, so the slam test depends on both names.
ValueMap slam()
{
    return ValueMap{{"key", Value("hero_tank_ground")}, {"id", Value("slam")}, {"cooldown", Value(6)},
                    {"max_nodes", Value(5)}, {"animation_start", Value("slam")}, {"action_time", Value(0.02f)},
                    {"decal", Value(ValueMap{{"layer", Value("decals")},
                                             {"bench_mark", Value("shockwave")}, {"destroy_with_duration", Value(5)}})},
                    {"sound_impact", Value(ValueMap{{"id", Value("slam")}})}};
}

// targetArmy chooses whose deaths count: 1 for that army, 2 for both. The orb carries no damage
// and leaves 0.3 s, or 18 steps, after the death. The range of 150 and the offset of 40 upwards
// are the numbers behind the places used in the death tests.
ValueMap absorb(int targetArmy)
{
    const ValueMap orb{{"type", Value("parabole")}, {"t1", Value(10)}, {"step", Value(30)}, {"g", Value(-1.0f)},
                       {"towards_unit", Value(true)}, {"damage_min", Value(0)}, {"damage_max", Value(0)}};
    return ValueMap{{"key", Value("soul_absorb")}, {"id", Value("absorb")}, {"cooldown", Value(4)},
                    {"range", Value(150)}, {"target_army", Value(targetArmy)}, {"orb", Value(orb)},
                    {"fx", Value(ValueMap{{"key", Value("fx_with_animation")}, {"bench_mark", Value("soul")}})},
                    {"orb_offset", Value(at(0, 40))}, {"orb_delay", Value(0.3f)}};
}

// Type 2 leaves the starting to the test. The bubble sits 40 and 40 from the speaker unless a test
// adds "position", as the edge test does. The battle lines are a separate list that waits for the
// first wave.
ValueMap taunt(const ValueVector& lines, bool random)
{
    return ValueMap{{"key", Value("taunt")}, {"id", Value("taunt")}, {"type", Value(2)}, {"cooldown", Value(1)},
                    {"tooltip_taunt_config", Value("taunt_bench")}, {"taunt_sprite", Value("bench_bubble")},
                    {"tooltip_size", Value(at(150, 0))}, {"tooltip_anchor", Value(at(0, 0))},
                    {"position_unit_offset", Value(at(40, 40))}, {"text", Value(lines)},
                    {"text_battle", Value(keys({"BATTLE_1", "BATTLE_2"}))}, {"random_text", Value(random)},
                    {"taunt_remove_delay", Value(2)}, {"animation_start", Value("laugh")},
                    {"action_time", Value(0.02f)}};
}

// Bench whose unit settings hold a tank, its soldiers and a weak victim, made by key with
// spawnUnit; units built from a settings map go through placeUnit instead. The helpers read
// results from the top layer and the trace, so they see what the skills did and not their inner
// state.
class BQSkillTankSoulAndTauntGLTest : public bqtest::SkillBench {
protected:
    // Writes the settings that the unit keys and the taunt's tooltip config refer to. The tank
    // gets both its skills here, so a test of one has to reckon with the other: the slam test
    // waits for the soldiers first.
    void writeLevelFiles() override
    {
        ValueMap tank{{"health", Value(500)}, {"walk_type", Value(0)}, {"speed", Value(40)},
                      {"angles", Value(ValueVector())}, {"smoke_config", Value(ValueMap())},
                      {"skills", Value(ValueVector{Value(soldiers(3)), Value(slam())})}};
        const ValueMap trooper{{"health", Value(50)}, {"walk_type", Value(0)}, {"speed", Value(1)},
                               {"skills", Value(ValueVector{Value(ValueMap{{"key", Value("spawn")}})})}};
        // The victim's hit position of (0, 12) is part of the expected start of an orb in the
        // absorber test; a change here has to be made there too.
        writeAssetPlist("units_settings.plist",
                        {{"heroes", Value(ValueMap{{"hero_tank", Value(withAnimations(tank, {"idle", "deploy", "slam"}))},
                                                   {"trooper", Value(trooper)},
                                                   {"victim", Value(ValueMap{{"health", Value(10)}, {"walk_type", Value(2)},
                                                                             {"hit_position", Value(at(0, 12))}})}})}});
        writeAssetPlist("tooltip_settings.plist",
                        {{"taunt_bench", Value(ValueMap{{"main_text", Value(ValueMap{
                                                            {"text", Value("")},
                                                            {"font", Value(ValueMap{{"name", Value("Comic_Book.ttf")},
                                                                                    {"size", Value(15)}})}})}})}});
    }

    void SetUp() override
    {
        SkillBench::SetUp();
        addAnimation("idle", 2);
        addAnimation("deploy", 3);
        addAnimation("slam", 3);
        addAnimation("laugh", 3);
    }

    // Gives null when the unit is missing or is not of the tank's class, so callers check the
    // result before using it.
    BQUnitHeroTank* tankAt(const char* key, const Vec2& place)
    {
        return dynamic_cast<BQUnitHeroTank*>(spawnUnit(key, place, 1));
    }

    // Minimal settings for a unit that stays where it is put, so that distances worked out from
    // its place hold while frames are stepped.
    static ValueMap standing(int health = 100)
    {
        return ValueMap{{"health", Value(health)}, {"walk_type", Value(2)}};
    }

    static std::vector<BQBullet*> bullets()
    {
        std::vector<BQBullet*> found;
        for (engine::Node* child : BQUtils::getGameplayLayer("top")->getChildren()) {
            if (auto* bullet = dynamic_cast<BQBullet*>(child)) found.push_back(bullet);
        }
        return found;
    }

    // The orbs the absorber sent, whatever body they left.
    int orbs() const
    {
        int count = 0;
        // rfind with position 0 can match at the very start of the event alone, so this is a
        // prefix test; the resulting bool adds 1 or 0.
        for (const std::string& event : traceEvents("absorb")) count += event.rfind("orb ", 0) == 0;
        return count;
    }

    // Runs one taunt through its action and its end.
    void tauntOnce(BQSkillUnitTaunt* skill)
    {
        // start() is called directly, so the 1 s cooldown does not hold up the next taunt. Twelve
        // steps, 0.2 s, cover the 3 frames of "laugh", about 6 steps.
        skill->start();
        stepFrames(12);
    }
};

// Each key of the four builds its own kind from its settings; the passive ones make themselves manual only.
TEST_F(BQSkillTankSoulAndTauntGLTest, EachKeyBuildsItsKind)
{
    BQUnit* owner = placeUnit(standing(), Vec2(300, 500));
    ASSERT_NE(owner, nullptr);
    const struct {
        ValueMap settings;
        int type;
        bool (*isKind)(BQSkill*);
    } rows[] = {
        {soldiers(3), BQSkill::kManualOnly,
         [](BQSkill* s) { return dynamic_cast<BQSkillUnitAnimationHeroTankSoldiers*>(s) != nullptr; }},
        {slam(), BQSkill::kAutomatic,
         [](BQSkill* s) { return dynamic_cast<BQSkillUnitAnimationHeroTankGroundSlam*>(s) != nullptr; }},
        {absorb(1), BQSkill::kManualOnly, [](BQSkill* s) { return dynamic_cast<BQSkillUnitSoulAbsorb*>(s) != nullptr; }},
        {taunt(keys({"A"}), false), BQSkill::kManualOnly,
         [](BQSkill* s) { return dynamic_cast<BQSkillUnitTaunt*>(s) != nullptr; }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.settings.at("key").asString());
        ValueMap settings = row.settings;
        // The type is removed so that a class has to settle it without help; the taunt gets its 2
        // back, so its row checks that the setting is taken.
        settings.erase("type");
        if (row.settings.at("key").asString() == "taunt") settings["type"] = Value(2);
        BQSkill* skill = BQSkillFactory::getInstance()->create(owner, settings);
        ASSERT_NE(skill, nullptr);
        EXPECT_TRUE(row.isKind(skill));
        EXPECT_EQ(skill->getType(), row.type) << "soul absorbing left automatic would hold its owner for ever";
    }
}

// A node held by one of the tank's soldiers costs no key: the first soldier goes to the first free node of the
// order (four back, one lane over each step); later ones follow one node and one lane further each.
TEST_F(BQSkillTankSoulAndTauntGLTest, AHeldNodeIsSkippedWithoutUsingAKey)
{
    const Vec2 place = pathNode(0, 50) + Vec2(0, 40);
    BQUnitHeroTank* tank = tankAt("hero_tank", place);
    ASSERT_NE(tank, nullptr);
    auto* skill = dynamic_cast<BQSkillUnitAnimationHeroTankSoldiers*>(tank->getSkill("expendables"));
    ASSERT_NE(skill, nullptr);
    // The expected nodes count from this lookup and not from node 50 of lane 0: the tank stands 40
    // points off that node, where the nearest one may belong to another lane.
    const bqDataPath start = scene()->findNearestPathNode(place, 25, false, 1, false, true);
    // The holder stands on the first candidate, four nodes back in the starting lane. Adding it to
    // the tank's soldiers is what makes the node count as held.
    BQUnit* holder = spawnUnit("trooper", pathNode(start.subPathIndex, start.nodeIndex - 4), 1);
    ASSERT_NE(holder, nullptr);
    tank->addSoldier(holder);

    // The candidates in order, each one node further back and one lane over.
    std::vector<Vec2> free;
    // k keeps growing past taken nodes until three free ones are found. From lane 0 and node 50
    // the candidates are (0, 46), (1, 45), (2, 44), (0, 43); with just the first held, the
    // soldiers go to the other three. Comparing distances also drops a neighbouring node that lies
    // too close to the holder.
    for (int k = 0; free.size() < 3; ++k) {
        const Vec2 node = pathNode((start.subPathIndex + k) % 3, start.nodeIndex - 4 - k);
        if (node.distance(holder->getPosition()) >= BQSkillUnitAnimationHeroTankSoldiers::kTakenDistance) {
            free.push_back(node);
        }
    }
    skill->queueDeployment();
    ASSERT_NE(stepUntil([this] { return traceCount("expendables", "finish") == 1; }, 120), -1);
    ASSERT_EQ(tank->getSoldiers().size(), 4u);
    EXPECT_TRUE(skill->getUnitsToDeploy().empty()) << "three keys, three soldiers";
    // The holder was added before the deployment and sits at index 0, so the new soldiers begin at
    // 1.
    for (int k = 0; k < 3; ++k) EXPECT_EQ(tank->getSoldiers().at(k + 1)->getRallyPoint(), free[k]) << k;
}

// Fifteen nodes back from four to eighteen, then the deployment turns to the node after the tank's.
TEST_F(BQSkillTankSoulAndTauntGLTest, PastEighteenBackTheDeploymentGoesOnForward)
{
    const Vec2 place = pathNode(0, 50) + Vec2(0, 40);
    BQUnitHeroTank* tank = tankAt("hero_tank", place);
    ASSERT_NE(tank, nullptr);
    auto* skill = dynamic_cast<BQSkillUnitAnimationHeroTankSoldiers*>(tank->getSkill("expendables"));
    ASSERT_NE(skill, nullptr);
    const ValueMap longer = soldiers(16);
    ValueMap settings = skill->getSettings();
    // The longer values go into the settings and into the level settings, because loadLevelData
    // reads per-level values from the latter. The count of 16 after the reload confirms that the
    // keys arrived before the deployment starts.
    for (const char* key : {"units", "loop_time"}) {
        settings[key] = longer.at(key);
        skill->getLevelSettings()[key] = longer.at(key);
    }
    skill->setSettings(settings);
    skill->loadLevelData();
    ASSERT_EQ(skill->getUnitsToDeploy().size(), 16u);
    const bqDataPath start = scene()->findNearestPathNode(place, 25, false, 1, false, true);
    skill->queueDeployment();
    ASSERT_NE(stepUntil([this] { return traceCount("expendables", "finish") == 1; }, 600), -1);
    ASSERT_EQ(tank->getSoldiers().size(), 16u);
    for (int k = 0; k < 15; ++k) {
        // Soldier k stands 4 + k nodes back, and the lane wraps round after the third: k = 0 is 4
        // back in the starting lane, k = 14 is 18 back and two lanes over.
        EXPECT_EQ(tank->getSoldiers().at(k)->getRallyPoint(),
                  pathNode((start.subPathIndex + k) % 3, start.nodeIndex - 4 - k)) << k;
    }
    EXPECT_EQ(tank->getSoldiers().at(15)->getRallyPoint(), pathNode(start.subPathIndex % 3, start.nodeIndex + 1));
}

// A fallen soldier's key waits one cooldown; a tank on the move then does not take it up.
TEST_F(BQSkillTankSoulAndTauntGLTest, AFallenSoldierIsNotReplacedWhileTheTankMoves)
{
    BQUnitHeroTank* tank = tankAt("hero_tank", pathNode(0, 50) + Vec2(0, 40));
    ASSERT_NE(tank, nullptr);
    auto* skill = dynamic_cast<BQSkillUnitAnimationHeroTankSoldiers*>(tank->getSkill("expendables"));
    skill->queueDeployment();
    ASSERT_NE(stepUntil([this] { return traceCount("expendables", "finish") == 1; }, 120), -1);
    ASSERT_EQ(tank->getSoldiers().size(), 3u);
    // The death puts the soldier's key back on the list at once, before a step is taken; what
    // waits for the cooldown is the new deployment.
    tank->getSoldiers().at(0)->kill(false, false, {});
    EXPECT_EQ(skill->getUnitsToDeploy().size(), 1u);
    tank->setDestination(Vec2(900, 100));
    // Six seconds exceed the 5 s cooldown, so the skill came due while the tank was walking. The
    // one start in the trace is the first deployment.
    stepFrames(6 * 60);
    EXPECT_EQ(traceCount("expendables", "start"), 1) << "the tank was moving when the cooldown ran out";
    EXPECT_EQ(skill->getUnitsToDeploy().size(), 1u) << "the key waits for the next run";
}

// The slam answers an enemy whose place 0.7 s ahead is within "max_nodes" of the tank's node, and drops its
// decal at the tank's feet aimed at that enemy.
TEST_F(BQSkillTankSoulAndTauntGLTest, TheSlamAnswersOnlyEnemiesWithinItsNodes)
{
    const Vec2 place = pathNode(0, 50) + Vec2(0, 10);
    BQUnitHeroTank* tank = tankAt("hero_tank", place);
    ASSERT_NE(tank, nullptr);
    auto* skill = dynamic_cast<BQSkillUnitAnimationHeroTankGroundSlam*>(tank->getSkill("slam"));
    ASSERT_NE(skill, nullptr);
    // With the cooldown cleared, the lack of an enemy is what is left to make canExecute false.
    skill->clearCooldown();
    stepFrames(1);
    EXPECT_FALSE(skill->canExecute()) << "no enemy near";
    ASSERT_EQ(skill->getNearNodes().size(), 1u);
    const int node = skill->getNearNodes().front().nodeIndex;
    // Where to stand an enemy so that its node 0.7 s ahead is that many nodes from the tank's.
    std::map<int, Vec2> places;
    for (int j = -30; j <= 30; ++j) {
        BQUnit* probe = placeUnit(standing(), pathNode(0, node + j));
        // The key is the predicted node minus the tank's: 55 against a tank at 50 is filed under
        // 5. emplace keeps the first place found for a key and ignores later ones, so probes that
        // look ahead to the same node do no harm.
        places.emplace(probe->getDataPathAfter(true, BQSkillUnitAnimationHeroTankGroundSlam::kLookAhead).nodeIndex - node,
                       probe->getPosition());
        probe->removeUnit(false);
    }
    const struct {
        int nodes;
        bool slammed;
    } rows[] = {{0, true}, {5, true}, {-5, true}, {6, false}, {-6, false}, {20, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.nodes);
        ASSERT_EQ(places.count(row.nodes), 1u);
        BQUnit* enemy = placeUnit(standing(), places.at(row.nodes));
        enemy->setArmyType(0);
        // Asked directly, with no step between placing and removing the enemy, so the skill gets
        // no chance to start by itself; the trace count after the loop confirms it.
        EXPECT_EQ(skill->isValidTarget(enemy), row.slammed);
        enemy->removeUnit(false);
    }
    EXPECT_EQ(traceCount("slam", "start"), 0) << "no enemy stood near";

    BQUnit* near = spawnUnit("victim", pathNode(0, node + 5), 0);
    // The victim has 10 health and may be gone by the time the decal's target is compared with it;
    // the extra reference keeps the pointer valid until the release at the end.
    near->retain();
    // The tank sends its soldiers first, as soon as it stands idle.
    ASSERT_NE(stepUntil([this] { return traceCount("expendables", "finish") == 1; }, 120), -1);
    ASSERT_NE(stepUntil([this] { return traceCount("slam", "action") == 1; }, 60), -1);
    const std::vector<BQCommonObject*> decals = markedObjects("decals", "shockwave");
    ASSERT_EQ(decals.size(), 1u);
    EXPECT_EQ(decals.front()->getPosition(), tank->getFloorPosition());
    ASSERT_NE(decals.front()->getTarget(), nullptr);
    EXPECT_EQ(decals.front()->getTarget()->getUnit(), near);
    EXPECT_NE(std::find(sounds().played.begin(), sounds().played.end(), "slam"), sounds().played.end());
    near->release();
}

// Deaths feed a hurt absorber: one orb per cooldown, from the body's hit point shifted by "orb_offset", after
// "orb_delay"; an absorber at full health, a death out of range or of the other army sends none.
TEST_F(BQSkillTankSoulAndTauntGLTest, DeathsNearAHurtAbsorberSendOneOrbPerCooldown)
{
    BQUnit* vampire = placeUnit(withSkills(standing(200), {Value(absorb(1))}), Vec2(300, 500));
    ASSERT_NE(vampire, nullptr);
    auto* skill = dynamic_cast<BQSkillUnitSoulAbsorb*>(vampire->getSkill("absorb"));
    ASSERT_NE(skill, nullptr);
    stepFrames(5 * 60);
    ASSERT_LT(skill->getRemainingCooldown(), 0.0f);

    // At full health nothing happens, and the cooldown stays ready.
    placeUnit(standing(), Vec2(350, 500))->kill(false, false, {});
    EXPECT_EQ(orbs(), 0);
    EXPECT_LT(skill->getRemainingCooldown(), 0.0f);

    vampire->setHealth(100);
    // (460, 500) is 160 from the absorber, beyond the range of 150; (350, 500) is just 50 away but
    // its victim belongs to army 0.
    const struct {
        Vec2 place;
        int army;
    } misses[] = {{Vec2(460, 500), 1}, {Vec2(350, 500), 0}};
    for (const auto& row : misses) spawnUnit("victim", row.place, row.army)->kill(false, false, {});
    EXPECT_EQ(orbs(), 0) << "beyond the band, or of the other army";

    BQUnit* body = spawnUnit("victim", Vec2(340, 510), 1);
    ASSERT_NE(body, nullptr);
    // The body is looked at after its death, so it is retained until the last check on it.
    body->retain();
    // Body place, hit position and "orb_offset" added up: a body at (340, 510) sends its orb from
    // (340, 562).
    const Vec2 start = body->getPosition() + Vec2(0, 12) + Vec2(0, 40);
    const auto effects = [body] {
        int count = 0;
        for (engine::Node* child : body->getChildren()) count += dynamic_cast<BQCommonObject*>(child) != nullptr;
        return count;
    };
    const int before = effects();
    body->kill(false, false, {});
    EXPECT_EQ(orbs(), 1);
    EXPECT_EQ(effects(), before + 1) << "the effect plays on the body";
    EXPECT_FLOAT_EQ(skill->getRemainingCooldown(), 4.0f);
    spawnUnit("victim", Vec2(320, 500), 1)->kill(false, false, {});
    EXPECT_EQ(orbs(), 1) << "one orb per cooldown";
    body->release();

    // 17 steps are 0.283 s, just short of the delay; the 18th reaches 0.3 s, and the limit of 3
    // leaves room for rounding.
    stepFrames(17);
    EXPECT_TRUE(bullets().empty()) << "the orb waits its 0.3 s";
    ASSERT_NE(stepUntil([] { return !bullets().empty(); }, 3), -1);
    ASSERT_EQ(bullets().size(), 1u);
    // The orb may already have moved in the step that made it appear, so its place is compared
    // within a bound and not for equality.
    EXPECT_LT(bullets().front()->getPosition().distance(start), 31.0f);
    EXPECT_EQ(bullets().front()->getTarget()->getUnit(), vampire);
}

// Army 2 asks for both armies: every death feeds the absorber.
TEST_F(BQSkillTankSoulAndTauntGLTest, AnAbsorberOfBothArmiesFeedsOnEither)
{
    BQUnit* vampire = placeUnit(withSkills(standing(200), {Value(absorb(2))}), Vec2(300, 500));
    auto* skill = dynamic_cast<BQSkillUnitSoulAbsorb*>(vampire->getSkill("absorb"));
    ASSERT_NE(skill, nullptr);
    vampire->setHealth(100);
    for (int army : {1, 0}) {
        SCOPED_TRACE(army);
        // The first orb starts the cooldown, so it is cleared for the second army; otherwise that
        // death would be refused for the wrong reason.
        skill->clearCooldown();
        stepFrames(1);
        const int sent = orbs();
        spawnUnit("victim", Vec2(340, 500), army)->kill(false, false, {});
        EXPECT_EQ(orbs(), sent + 1);
    }
}

// Lines in order: 0, 1, 2, 0; new lines start again at their first; the first wave brings the battle lines and
// the second changes nothing. The bubble is placed beside the speaker and stays 2 s after the taunt ends.
TEST_F(BQSkillTankSoulAndTauntGLTest, LinesComeInOrderAndTheFirstWaveBringsTheBattleLines)
{
    BQUnit* warlord = placeUnit(withSkills(withAnimations(standing(), {"idle", "laugh"}),
                                           {Value(taunt(keys({"L0", "L1", "L2"}), false))}),
                                Vec2(300, 300));
    auto* skill = dynamic_cast<BQSkillUnitTaunt*>(warlord->getSkill("taunt"));
    ASSERT_NE(skill, nullptr);
    BQUITooltip* bubble = skill->getBubble();
    ASSERT_NE(bubble, nullptr);
    EXPECT_FALSE(bubble->isVisible()) << "hidden until the first taunt";
    EXPECT_EQ(bubble->getParent(), BQUtils::getGameplayLayer("top"));
    EXPECT_EQ(bubble->getLocalZOrder(), BQSkillUnitTaunt::kBubbleZOrder);

    std::vector<std::string> said;
    for (int k = 0; k < 4; ++k) {
        tauntOnce(skill);
        said.push_back(skill->getShownKey());
        EXPECT_EQ(bubble->getMainLabel()->getString(), said.back());
    }
    EXPECT_EQ(said, (std::vector<std::string>{"L0", "L1", "L2", "L0"}));
    EXPECT_EQ(bubble->getPosition(), Vec2(340, 340)) << "the speaker's place and the offset";
    EXPECT_TRUE(bubble->isVisible()) << "the remove delay keeps it";
    // These 150 steps, 2.5 s, go past the 2 s delay; the check accepts a hidden bubble as well as
    // one faded to nothing.
    stepFrames(2 * 60 + 30);
    EXPECT_FALSE(bubble->isVisible() && bubble->getOpacity() > 0);

    // The event's data is the wave number as text; the cast is there because dispatchCustomEvent
    // takes a pointer to non-const data.
    auto wave = [](const char* number) {
        engine::Director::getInstance()->getEventDispatcher()->dispatchCustomEvent("bq_event_next_wave",
                                                                                  const_cast<char*>(number));
    };
    // Four taunts ended on "L0", so "L1" is next if the second wave left the order alone.
    wave("2");
    tauntOnce(skill);
    EXPECT_EQ(skill->getShownKey(), "L1") << "only the first wave switches";
    wave("1");
    tauntOnce(skill);
    EXPECT_EQ(skill->getShownKey(), "BATTLE_1");
    skill->setTauntTexts(keys({"X", "Y"}));
    tauntOnce(skill);
    EXPECT_EQ(skill->getShownKey(), "X");
}

// Random lines never repeat one after the other; a single random line is shown again; no line shows nothing.
TEST_F(BQSkillTankSoulAndTauntGLTest, RandomLinesNeverRepeatAndEmptyListsShowNothing)
{
    const struct {
        ValueVector lines;
        int distinct;
    } rows[] = {{keys({"R0", "R1", "R2"}), 3}, {keys({"ONLY"}), 1}, {ValueVector(), 0}};
    float x = 200;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.distinct);
        BQUnit* owner = placeUnit(withSkills(withAnimations(standing(), {"idle", "laugh"}), {Value(taunt(row.lines, true))}),
                                  Vec2(x, 250));
        x += 150;
        auto* skill = dynamic_cast<BQSkillUnitTaunt*>(owner->getSkill("taunt"));
        ASSERT_NE(skill, nullptr);
        std::set<std::string> seen;
        std::string last = "-";
        // If the draws are even, 24 taunts miss one of three lines about once in 4 million tests,
        // as after the first a taunt picks between two.
        for (int k = 0; k < 24; ++k) {
            tauntOnce(skill);
            // A single line has to repeat, and an empty list gives the same empty key again and
            // again, so the comparison is kept for the row with several lines.
            if (row.distinct > 1) {
                EXPECT_NE(skill->getShownKey(), last) << k;
            }
            last = skill->getShownKey();
            if (!last.empty()) seen.insert(last);
        }
        EXPECT_EQ(static_cast<int>(seen.size()), row.distinct);
        if (row.distinct == 0) {
            EXPECT_FALSE(skill->getBubble()->isVisible()) << "nothing to say, nothing shown";
        }
    }
}

// A bubble that would end 30 points past the design width moves 50 to the left; without the check it stays.
TEST_F(BQSkillTankSoulAndTauntGLTest, ABubblePastTheRightEdgeIsPulledBack)
{
    const float width = engine::Director::getInstance()->getOpenGLView()->getDesignResolutionSize().width;
    ValueMap free = taunt(keys({"EDGE"}), false);
    free["check_bounds"] = Value(false);
    free["position"] = Value(at(100, 300));
    BQUnit* first = placeUnit(withSkills(withAnimations(standing(), {"idle", "laugh"}), {Value(free)}), Vec2(100, 200));
    auto* measure = dynamic_cast<BQSkillUnitTaunt*>(first->getSkill("taunt"));
    tauntOnce(measure);
    // The background's box is relative to the bubble, so adding the bubble's x of 100 gives its
    // right edge on the screen.
    const float right = 100 + measure->getBubble()->getBackground()->getBoundingBox().getMaxX();
    // Shifts the bubble so that its right edge lies 30 past the width. With a width of 1024 and an
    // edge measured at 300, x is 100 + 754 = 854 and the edge comes to 1054. This holds because
    // the same text gives the same bubble size.
    const float x = 100 + (width + 30 - right);
    ValueMap checked = taunt(keys({"EDGE"}), false);
    checked["position"] = Value(at(x, 300));
    BQUnit* second = placeUnit(withSkills(withAnimations(standing(), {"idle", "laugh"}), {Value(checked)}), Vec2(300, 200));
    auto* skill = dynamic_cast<BQSkillUnitTaunt*>(second->getSkill("taunt"));
    tauntOnce(skill);
    // Moving by 50 takes back the 30 points of overhang and leaves the edge 20 points inside the
    // width.
    EXPECT_FLOAT_EQ(skill->getBubble()->getPositionX(), x - 50);
    EXPECT_FLOAT_EQ(skill->getBubble()->getPositionY(), 300);
    free["position"] = Value(at(x, 300));
    BQUnit* third = placeUnit(withSkills(withAnimations(standing(), {"idle", "laugh"}), {Value(free)}), Vec2(500, 200));
    auto* unchecked = dynamic_cast<BQSkillUnitTaunt*>(third->getSkill("taunt"));
    tauntOnce(unchecked);
    EXPECT_FLOAT_EQ(unchecked->getBubble()->getPositionX(), x);
}

// A speaker that leaves the level while its bubble shows takes the bubble with it.
TEST_F(BQSkillTankSoulAndTauntGLTest, TheBubbleLeavesWithItsSpeaker)
{
    BQUnit* warlord = placeUnit(withSkills(withAnimations(standing(), {"idle", "laugh"}),
                                           {Value(taunt(keys({"BYE"}), false))}),
                                Vec2(300, 300));
    auto* skill = dynamic_cast<BQSkillUnitTaunt*>(warlord->getSkill("taunt"));
    // Removing the speaker may free its skill, which the test still asks for its bubble
    // afterwards.
    skill->retain();
    tauntOnce(skill);
    ASSERT_TRUE(skill->getBubble()->isVisible());
    warlord->removeUnit(false);
    stepFrames(2);
    // The bubble hangs in the "top" layer and not under the speaker, so taking the unit out of its
    // own parent would not detach it.
    EXPECT_EQ(skill->getBubble()->getParent(), nullptr);
    skill->release();
}

} // namespace
