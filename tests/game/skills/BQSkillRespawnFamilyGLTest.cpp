// The entrance, door, respawn, crew and death-hook skills, one table row per key, each owner built from the
// settings the sample proving ground gives it, the triggering event played and the result observed.
#include "engine/foundation/Director.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/EventCustom.h"
#include "engine/foundation/EventListenerCustom.h"
#include "game/app/BQGameUpgrades.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQTower.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQCreateBasicInstance.h"
#include "game/gameplay/BQLayerEntities.h"
#include "game/gui/BQLayerGUI.h"
#include "game/skills/BQSkillLordsOfAfterlifeDeath.h"
#include "game/skills/BQSkillTowerAttachUnit.h"
#include "game/skills/BQSkillTowerDoor.h"
#include "game/skills/BQSkillUnitRespawn.h"
#include "game/skills/BQSkillUnitRespawnAwayFromPath.h"
#include "game/skills/BQSkillUnitRespawnToPartner.h"
#include "tests/game/support/KeyTable.h"
#include "tests/game/support/SkillBench.h"
#include "tests/support/CaptureStdout.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

namespace {

// These numbers are what two hero tests pass to setUpgradeActive, so they must follow the
// numbering that BQGameUpgrades uses. The settings written by writeLevelFiles name upgrades by
// type string instead.
constexpr int kBackToBattle = 30;
constexpr int kSecondWind = 36;
// The time limits are products of this, for example 7 s as 420 frames, and hold only while one
// step of the bench advances the game by 1/60 s.
constexpr int kFramesPerSecond = 60;

// The storm-dragon hero's stand-in: it counts its reassemblies.
class DragonHero : public BQUnit {
public:
    using CreatedKind = DragonHero;
    // Counts the call and does not pass it on to BQUnit, so dinayunRow can tell one reassembly
    // from none or from two.
    void playRespawnEffect() override { ++reassemblies; }
    int reassemblies = 0;
};

using bqtest::skill;

ValueMap point(float x, float y)
{
    return ValueMap{{"x", Value(x)}, {"y", Value(y)}};
}

// Serves both the key table and the single tests below: the settings, animations and builders are
// shared, and each test places its own owners. The row methods are public because the table takes
// their addresses outside the class, while the helpers stay protected.
class BQSkillRespawnFamilyGLTest : public bqtest::SkillBench {
protected:
    // The unit names written here are the ones the tests ask for: "sample_stand_in" in
    // partnerSkill, "sample_gunner" in crewTower and "sample_veteran" in the swap of a dead
    // soldier. Renaming one means changing both places.
    void writeLevelFiles() override
    {
        const ValueMap standIn{{"health", Value(40)}, {"walk_type", Value(0)}};
        // "skill_id" must equal the "id" that crewTower gives its attach skill, since that is the
        // link by which a dying gunner frees its seat. "gunner_shot" is the skill whose level
        // rises once the crew is full; its limit of 3 leaves room for the level 2 the tests
        // expect.
        const ValueVector gunnerSkills{Value(skill("deattach_on_death", {{"skill_id", Value("unit_attach")},
                                                                          {"dummy", Value(true)}})),
                                       Value(skill("dummy", {{"id", Value("gunner_shot")}, {"max_level", Value(3)}}))};
        const ValueMap gunner{{"health", Value(50)}, {"walk_type", Value(0)}, {"skills", Value(gunnerSkills)}};
        // A barracks upgrade's soldier, with a respawn of its own.
        const ValueVector veteranSkills{Value(skill("respawn", {{"time", Value(30)}, {"max_respawns", Value(3)}}))};
        const ValueMap veteran{{"health", Value(60)}, {"walk_type", Value(0)}, {"skills", Value(veteranSkills)}};
        writeAssetPlist("units_settings.plist",
                        {{"units", Value(ValueMap{{"sample_stand_in", Value(standIn)}, {"sample_gunner", Value(gunner)},
                                                  {"sample_veteran", Value(veteran)}})}});
        // With 0.5 a hero's 20 s become 10 s. The chance of 1.0 makes the second wind certain, so
        // its test does not hang on a random draw.
        writeAssetPlist("upgrades_settings.plist",
                        {{"back_to_battle_multiplier", Value(0.5f)}, {"second_wind_chance", Value(1.0f)}});
        auto upgrade = [](const char* type) { return Value(ValueMap{{"upgrade_type", Value(type)}, {"cost", Value(1)}}); };
        writeAssetPlist("metagame_settings.plist",
                        {{"upgrades", Value(ValueMap{{"upgrades", Value(ValueVector{
                                                                    upgrade("BQ7_UPGRADE_HEROES_BACK_TO_BATTLE"),
                                                                    upgrade("BQ7_UPGRADE_HEROES_SECOND_WIND")})}})}});
    }

    void SetUp() override
    {
        SkillBench::SetUp();
        addAnimation("doorOpen", 3);
        addAnimation("doorClose", 3);
        // Six frames are the 0.2 s that the second wind test counts on, which is 12 steps at 60 a
        // second. A longer animation would push that test past its limit of 15.
        addAnimation("respawn", 6);
    }

    // A footman of the tower (a soldier with the skills given), standing at the point.
    BQUnit* placeSoldier(BQTower* tower, const ValueVector& skills, const Vec2& at)
    {
        BQUnit* soldier = placeUnit(withSkills({{"health", Value(30)}, {"walk_type", Value(0)}}, skills), at, 1, tower);
        // The tower is also handed to placeUnit, but its soldier list is filled here, and the
        // partner tests read that list to see who holds the place. A unit that could not be placed
        // stays off the list and is returned as null.
        if (soldier != nullptr && tower != nullptr) tower->addSoldier(soldier);
        return soldier;
    }

    // One set of death flags for nearly all the tests that wait for a return. The test of a body
    // without a death animation needs the first flag true and calls die itself.
    static void killQuietly(BQUnit* unit) { unit->die(false, false, false, true); }

    // Frames from now until the unit lives again; -1 when it does not within the limit.
    int framesUntilBack(BQUnit* unit, int limit)
    {
        return stepUntil([unit] { return !unit->isDead() && !unit->isInsideTower() && unit->isVisible(); }, limit);
    }

    BQTower* gatehouse()
    {
        // Both animation names must be among those SetUp registers. The cooldown and the opening
        // time are short enough for the two waits of 120 frames in doorRow.
        const ValueMap door = skill("door", {{"cooldown", Value(1)},
                                             {"open_door_time", Value(0.5f)},
                                             {"animation_open", Value("doorOpen")},
                                             {"animation_close", Value("doorClose")}});
        return placeTower(withAnimations(withSkills({}, {Value(door)}), {"doorOpen", "doorClose"}), 0);
    }

    BQTower* crewTower(const char* key, ValueMap towerSettings = {})
    {
        // The key varies but the "id" stays "unit_attach", so getSkill and levelUpSkill find the
        // skill in the same way for both attach keys. There is one spawn position for each of the
        // two seats, and the three costs match the three purchases in attachRow. Tests that need a
        // limit on the tower itself pass it in towerSettings.
        const ValueMap attach = skill(key, {{"id", Value("unit_attach")},
                                            {"unit_max", Value(2)},
                                            {"unit_type", Value("sample_gunner")},
                                            {"unit_skill", Value("gunner_shot")},
                                            {"spawn_positions", Value(ValueVector{Value(point(-10, 0)), Value(point(10, 0))})},
                                            {"cost", Value(ValueVector{Value(50), Value(50), Value(80)})}});
        return placeTower(withSkills(std::move(towerSettings), {Value(attach)}), 1);
    }

    static std::vector<int> gunnerShotLevels(BQTower* tower)
    {
        std::vector<int> levels;
        // Reads the levels in the order of the tower's list. Each soldier on it must own
        // "gunner_shot", so this is only for towers whose crew is made of "sample_gunner" units.
        for (BQUnit* soldier : tower->getSoldiers()) levels.push_back(soldier->getSkill("gunner_shot")->getLevel());
        return levels;
    }

    int lives() const { return scene()->getGUILayer()->getLives(); }
    // A lost level is over as well, but with no lives left, as defeatOnDeathRow shows. Lives above
    // zero are what tell a win apart.
    bool won() const { return scene()->isGameOver() && lives() > 0; }

public:
    // --- One row per key ---

    void spawnRow()
    {
        BQUnit* unit = placeUnit(withSkills({{"health", Value(10)}, {"walk_type", Value(0)}},
                                            {Value(skill("spawn", {{"walk_effect", Value(true)}}))}),
                                 Vec2(600, 300));
        // The event carries its unit as untyped user data, so the raw pointers are kept and
        // compared with the unit at the end.
        std::vector<void*> ended;
        auto* listener = engine::EventListenerCustom::create(
            "bq_event_on_spawn_end", [&ended](engine::EventCustom* event) { ended.push_back(event->getUserData()); });
        engine::EventDispatcher* dispatcher = engine::Director::getInstance()->getEventDispatcher();
        // The listener has to be in place before start(), or an end sent early would be missed and
        // the check that nothing has ended yet would prove nothing.
        dispatcher->addEventListenerWithFixedPriority(listener, 1);
        unit->getSkillByKey("spawn")->start();
        EXPECT_FALSE(unit->isActive()) << "out of play while it walks in";
        EXPECT_EQ(unit->getOpacity(), 0);
        // The unit starts 24 units to one side of its place, at x 576 or 624; the absolute value
        // leaves the side open.
        EXPECT_FLOAT_EQ(std::abs(unit->getPositionX() - 600.0f), 24.0f);
        EXPECT_TRUE(ended.empty());
        // 18 frames are 0.3 s, by which time the entrance must be over.
        stepFrames(18);
        // The callback writes to a local vector through a reference, so it must be gone before
        // this method returns. It is removed ahead of the ASSERT because a failed ASSERT returns
        // at once.
        dispatcher->removeEventListener(listener);
        ASSERT_EQ(ended, std::vector<void*>{unit}) << "the entrance ends once, with the unit";
        EXPECT_TRUE(unit->isActive());
        EXPECT_NEAR(unit->getPositionX(), 600.0f, 0.01f);
    }

    void doorRow()
    {
        BQTower* tower = gatehouse();
        std::vector<BQUnit*> soldiers;
        for (float x : {280.0f, 300.0f, 320.0f}) {
            soldiers.push_back(placeSoldier(tower, {Value(skill("respawn", {{"time", Value(1)}}))}, Vec2(x, 390)));
        }
        // The deaths lie 10 frames apart, so with a respawn time of 1 s the returns fall due about
        // 60, 70 and 80 frames after the first kill. The last to die is the last to return, which
        // is why the wait below watches soldiers.back(); by then the first two must still be held
        // behind the door.
        for (BQUnit* soldier : soldiers) {
            killQuietly(soldier);
            stepFrames(10);
        }
        // Each comes back behind the door; the door lets all of them out at one opening.
        ASSERT_NE(stepUntil([&] { return soldiers.back()->isInsideTower(); }, 2 * kFramesPerSecond), -1);
        for (BQUnit* soldier : soldiers) {
            EXPECT_TRUE(soldier->isInsideTower());
            EXPECT_FALSE(soldier->isVisible());
            EXPECT_EQ(soldier->getPosition(), tower->getPosition() + Vec2(0, 1));
        }
        auto* door = dynamic_cast<BQSkillTowerDoor*>(tower->getSkillByKey("door"));
        ASSERT_NE(door, nullptr);
        EXPECT_EQ(door->getWaitingUnits().size(), 3u);
        // Only the first soldier is waited for, and no step is taken before all three are checked.
        // One that came out even a frame later would fail here.
        ASSERT_NE(stepUntil([&] { return !soldiers.front()->isInsideTower(); }, 2 * kFramesPerSecond), -1);
        for (BQUnit* soldier : soldiers) {
            EXPECT_FALSE(soldier->isInsideTower()) << "soldiers come out together";
            EXPECT_FALSE(soldier->isDead());
        }
        EXPECT_TRUE(door->getWaitingUnits().empty());
    }

    void respawnRow()
    {
        BQUnit* footman = placeSoldier(placeTower({}, 2),
                                       {Value(skill("respawn", {{"time", Value(7.9f)},
                                                                {"respawn_sound", Value(ValueMap{{"id", Value("soldier_back")}})}}))},
                                       Vec2(300, 260));
        killQuietly(footman);
        // The fraction is dropped, so 420 to 422 frames are accepted; the full 7.9 s would take
        // 474. The limit of 600 lies above both, so a wrong rounding shows up as a count and not
        // as -1.
        const int frames = framesUntilBack(footman, 10 * kFramesPerSecond);
        EXPECT_GE(frames, 7 * kFramesPerSecond) << "7.9 counts as 7 s";
        EXPECT_LE(frames, 7 * kFramesPerSecond + 2);
        EXPECT_EQ(footman->getHealth(), footman->getMaxHealth());
        // Comparing the whole list also catches a sound played twice or another sound played
        // besides it.
        EXPECT_EQ(sounds().played, std::vector<std::string>{"soldier_back"});
    }

    void partnerRow()
    {
        BQTower* tower = placeTower({}, 2);
        BQUnit* soldier = placeSoldier(tower, {Value(partnerSkill(60.0f))}, Vec2(330, 260));
        killQuietly(soldier);
        stepFrames(2);
        ASSERT_EQ(tower->getSoldiersCount(), 1);
        BQUnit* partner = tower->getSoldiers().at(0);
        EXPECT_EQ(partner->getName(), "sample_stand_in");
        EXPECT_FALSE(soldier->isVisible());
        // The level frees the stand-in when it leaves; held so that it can still be asked.
        partner->retain();
        const int frames = framesUntilBack(soldier, 10 * kFramesPerSecond);
        // The time of 6 s makes 360 frames, and the walk at speed 60 comes on top, so the return
        // must fall strictly later.
        EXPECT_GT(frames, 6 * kFramesPerSecond) << "the walk from the door comes after the time";
        EXPECT_TRUE(partner->isRemoved());
        partner->release();
        ASSERT_EQ(tower->getSoldiersCount(), 1);
        EXPECT_EQ(tower->getSoldiers().at(0), soldier);
    }

    void dinayunRow()
    {
        ValueMap settings = withSkills({{"health", Value(30)}, {"walk_type", Value(0)}},
                                       {Value(skill("dinayun_respawn", {{"time", Value(2)}}))});
        // The bench's placeUnit gives back a plain BQUnit, so the DragonHero is created directly
        // and then added to the entity layer and registered with the scene by hand. The cast gives
        // the template a typed null for the missing tower.
        DragonHero* dragon = createBasicInstance<DragonHero>(settings, Vec2(600, 300), static_cast<BQTower*>(nullptr), 1);
        ASSERT_NE(dragon, nullptr);
        entities()->addChild(dragon);
        scene()->registerEntity(dragon);
        // Another class of owner: it comes back without the reassembly.
        BQUnit* plain = placeUnit(settings, Vec2(650, 300));
        // Both die in the same frame with the same 2 s to wait, so once the dragon is back the
        // plain unit must be alive too.
        killQuietly(dragon);
        killQuietly(plain);
        EXPECT_NE(framesUntilBack(dragon, 3 * kFramesPerSecond), -1);
        EXPECT_EQ(dragon->reassemblies, 1);
        EXPECT_FALSE(plain->isDead());
    }

    void awayFromPathRow()
    {
        BQUnit* unit = placeUnit(withSkills({{"health", Value(10)}, {"walk_type", Value(1)}, {"speed", Value(60)}},
                                            {Value(skill("respawn_away_from_path"))}),
                                 Vec2(400, 300));
        // The skill is fetched as the unit's spawn entry, not by its key, so this also checks that
        // the unit offers it for its entry.
        auto* entry = dynamic_cast<BQSkillUnitRespawnAwayFromPath*>(unit->getSpawnEntrySkill());
        ASSERT_NE(entry, nullptr);
        unit->startOrQueueSkill(entry);
        EXPECT_FALSE(unit->isActive()) << "out of play away from the path";
        EXPECT_NEAR(entry->getReturnPoint().y, pathNode(0, 0).y, 13.0f);
        const float start = unit->getPosition().distance(entry->getReturnPoint());
        const int frames = stepUntil([unit] { return unit->getCurrentSkill() == nullptr; }, 5 * kFramesPerSecond);
        ASSERT_NE(frames, -1);
        // At speed 60 and 60 frames a second the unit covers one unit of distance per frame, so a
        // start 100 away must take more than 97 frames. A jump straight to the return point would
        // end far too soon.
        EXPECT_GT(frames, static_cast<int>(start / 60.0f * kFramesPerSecond) - 3) << "it walks there";
        EXPECT_TRUE(unit->isActive());
        EXPECT_LT(unit->getPosition().distance(entry->getReturnPoint()), 2.0f);
    }

    void attachRow(const char* key)
    {
        BQTower* tower = crewTower(key);
        auto* attach = dynamic_cast<BQSkillTowerAttachUnit*>(tower->getSkill("unit_attach"));
        ASSERT_NE(attach, nullptr);
        // The condition stands for a free seat: it holds at 0 of 2 and no longer at 2 of 2.
        EXPECT_TRUE(attach->isQuickMenuConditionMet());
        tower->levelUpSkill("unit_attach");
        tower->levelUpSkill("unit_attach");
        EXPECT_EQ(tower->getSoldiersCount(), 2);
        EXPECT_EQ(attach->getAttachedCount(), 2);
        EXPECT_FALSE(attach->isQuickMenuConditionMet());
        for (BQUnit* gunner : tower->getSoldiers()) EXPECT_EQ(gunner->getName(), "sample_gunner");
        // With both seats taken, the third purchase adds nobody and raises "gunner_shot" for the
        // whole crew, so both gunners read 2.
        tower->levelUpSkill("unit_attach");
        EXPECT_EQ(tower->getSoldiersCount(), 2) << "a full crew is levelled instead";
        EXPECT_EQ(gunnerShotLevels(tower), (std::vector<int>{2, 2}));
    }

    void bossDeathRow()
    {
        BQUnit* boss = placeUnit(withSkills({{"health", Value(100)}, {"army_type", Value(0)}},
                                            {Value(skill("boss_death", {{"win_level_delay", Value(3)}, {"type", Value(2)}}))}),
                                 Vec2(600, 384));
        BQUnit* escort = placeUnit({{"health", Value(100)}, {"army_type", Value(0)}}, Vec2(620, 384));
        boss->die(false, false, false, true);
        // No step lies between the kill and this check, so the escort has to fall within the
        // boss's own die call. The win comes later, after the delay.
        EXPECT_TRUE(escort->isDead()) << "the boss's army dies with it";
        EXPECT_FALSE(scene()->isGameOver());
        const int frames = stepUntil([this] { return scene()->isGameOver(); }, 5 * kFramesPerSecond);
        // The delay of 3 s allows 179 to 181 frames. A level that never ends gives -1 and fails
        // this lower bound.
        EXPECT_GE(frames, 3 * kFramesPerSecond - 1);
        EXPECT_LE(frames, 3 * kFramesPerSecond + 1);
        EXPECT_TRUE(won());
    }

    void defeatOnDeathRow()
    {
        // Before its "wave_start" the skill sleeps: that death is an ordinary one.
        BQUnit* early = placeUnit(withSkills({{"health", Value(10)}, {"army_type", Value(1)}},
                                             {Value(skill("defeat_on_death", {{"wave_start", Value(4)}}))}),
                                  Vec2(200, 384));
        // Adds the difference, so the counter stands at 15 whatever the level began with: 20 lives
        // would get -5.
        scene()->getGUILayer()->addLives(15 - lives());
        // The row means nothing once wave 4 has come, because the skill would then be awake.
        ASSERT_LT(scene()->getCurrentWaveNumber(), 4);
        early->kill(true, false, nullptr);
        // As many frames as the second half below watches, so a defeat that came late would still
        // be seen.
        stepFrames(90);
        EXPECT_EQ(lives(), 15);
        EXPECT_FALSE(scene()->isGameOver());

        // No death animation: the body goes at once, the defeat must still come.
        BQUnit* escort = placeUnit(withSkills({{"health", Value(10)}, {"army_type", Value(1)}},
                                              {Value(skill("defeat_on_death", {{"dummy", Value(true)}}))}),
                                   Vec2(300, 384));
        scene()->getGUILayer()->addLives(15 - lives());
        ASSERT_EQ(lives(), 15);
        escort->kill(true, false, nullptr);
        // Keeps each new value of the counter, read after each step. The expected {0} means the
        // lives are gone by the first step; a defeat one step later would give {15, 0}, and a
        // gradual loss would leave more entries.
        std::vector<int> seen;
        for (int frame = 0; frame < 90; ++frame) {
            stepFrames(1);
            if (seen.empty() || seen.back() != lives()) seen.push_back(lives());
        }
        EXPECT_EQ(seen, (std::vector<int>{0})) << "15 lives go in one step";
        EXPECT_TRUE(scene()->isGameOver());
    }

    void lordsDeathRow()
    {
        const ValueMap settings = withSkills({{"health", Value(10)}, {"army_type", Value(0)}},
                                             {Value(skill("lords_death", {{"dummy", Value(true)}}))});
        BQUnit* alone = placeUnit(settings, Vec2(500, 384));
        BQUnit* lord = placeUnit(settings, Vec2(520, 384));
        std::vector<BQUnit*> reported;
        // Only the second unit gets a controller, so the two deaths can be compared under the same
        // settings. The callback holds a reference to the local list, so the death has to happen
        // within this method.
        dynamic_cast<BQSkillLordsOfAfterlifeDeath*>(lord->getSkillByKey("lords_death"))
            ->setLordsController([&reported](BQUnit* dead) { reported.push_back(dead); });
        killQuietly(alone);
        EXPECT_TRUE(alone->isDead()) << "without a controller the death is plain";
        killQuietly(lord);
        EXPECT_EQ(reported, std::vector<BQUnit*>{lord});
    }

    void deattachOnDeathRow()
    {
        BQTower* tower = crewTower("unit_attach");
        auto* attach = dynamic_cast<BQSkillTowerAttachUnit*>(tower->getSkill("unit_attach"));
        tower->levelUpSkill("unit_attach");
        tower->levelUpSkill("unit_attach");
        ASSERT_EQ(attach->getAttachedCount(), 2);
        killQuietly(tower->getSoldiers().at(0));
        // Read straight after the kill with no step between: the gunner's own "deattach_on_death"
        // skill gives the seat back during its death.
        EXPECT_EQ(attach->getAttachedCount(), 1) << "the seat is freed";
        EXPECT_TRUE(attach->isQuickMenuConditionMet());
        tower->levelUpSkill("unit_attach");
        EXPECT_EQ(attach->getAttachedCount(), 2) << "the next purchase seats a new gunner";
    }

    static ValueMap partnerSkill(float speed)
    {
        return skill("respawn_partner",
                     {{"time", Value(6)},
                      {"unit", Value("sample_stand_in")},
                      {"speed", Value(speed)},
                      {"offset", Value(point(10, 0))},
                      {"animations", Value(ValueMap{{"items", Value(ValueVector{})}})},
                      {"body", Value(ValueMap{{"fixed_frame", Value("bench_0001.png")}, {"fadeout", Value(1.0f)}})}});
    }
};

using Row = bqtest::KeyRow<BQSkillRespawnFamilyGLTest>;

// A table row must be a method without arguments, while attachRow takes the key. The two wrappers
// fix the key, so both attach skills go through the same checks.
class BQSkillRespawnFamilyTableGLTest : public bqtest::KeyTable<BQSkillRespawnFamilyGLTest> {
public:
    void attachUnitRow() { attachRow("unit_attach"); }
    void attachAltarRow() { attachRow("unit_attach_ignis_altar"); }
};

TEST_P(BQSkillRespawnFamilyTableGLTest, OwnerEventAndResult)
{
    // Each Row becomes a test of its own with a fresh fixture, so nothing placed by one row is
    // there for the next.
    runRow();
}

// The table stores pointers to methods of the base fixture, so the two wrappers of the derived
// class need a static_cast. Calling through such a pointer is valid only on an object that really
// is of the derived class, which holds here because the suite runs on
// BQSkillRespawnFamilyTableGLTest.
INSTANTIATE_TEST_SUITE_P(
    Keys, BQSkillRespawnFamilyTableGLTest,
    testing::Values(Row{"spawn", &BQSkillRespawnFamilyGLTest::spawnRow},
                    Row{"door", &BQSkillRespawnFamilyGLTest::doorRow},
                    Row{"respawn", &BQSkillRespawnFamilyGLTest::respawnRow},
                    Row{"respawn_partner", &BQSkillRespawnFamilyGLTest::partnerRow},
                    Row{"dinayun_respawn", &BQSkillRespawnFamilyGLTest::dinayunRow},
                    Row{"respawn_away_from_path", &BQSkillRespawnFamilyGLTest::awayFromPathRow},
                    Row{"unit_attach", static_cast<void (BQSkillRespawnFamilyGLTest::*)()>(
                                           &BQSkillRespawnFamilyTableGLTest::attachUnitRow)},
                    Row{"unit_attach_ignis_altar", static_cast<void (BQSkillRespawnFamilyGLTest::*)()>(
                                                       &BQSkillRespawnFamilyTableGLTest::attachAltarRow)},
                    Row{"boss_death", &BQSkillRespawnFamilyGLTest::bossDeathRow},
                    Row{"defeat_on_death", &BQSkillRespawnFamilyGLTest::defeatOnDeathRow},
                    Row{"lords_death", &BQSkillRespawnFamilyGLTest::lordsDeathRow},
                    Row{"deattach_on_death", &BQSkillRespawnFamilyGLTest::deattachOnDeathRow}),
    bqtest::KeyRowName());

// --- The hero's upgrades and the respawn limit ---

TEST_F(BQSkillRespawnFamilyGLTest, BackToBattleHalvesAHerosTwentySeconds)
{
    // Switched on before the hero is placed, and the shortened time is already checked before the
    // first death: 20 s times 0.5 is 10 s, both in the skill's getter and in its info under
    // "respawn".
    BQGameUpgrades::getInstance()->setUpgradeActive(kBackToBattle, true);
    BQUnit* hero = placeUnit(withSkills({{"health", Value(100)}, {"is_hero", Value(true)}, {"walk_type", Value(0)}},
                                        {Value(skill("respawn", {{"time", Value(20)}}))}),
                             Vec2(500, 300));
    auto* respawn = dynamic_cast<BQSkillUnitRespawn*>(hero->getSkillByKey("respawn"));
    ASSERT_NE(respawn, nullptr);
    EXPECT_FLOAT_EQ(respawn->getRespawnTime(), 10.0f);
    EXPECT_FLOAT_EQ(BQUtils::getValue(respawn->getInfo(), "respawn").asFloat(), 10.0f);
    killQuietly(hero);
    const int frames = framesUntilBack(hero, 25 * kFramesPerSecond);
    EXPECT_GE(frames, 10 * kFramesPerSecond);
    EXPECT_LE(frames, 10 * kFramesPerSecond + 2);
}

TEST_F(BQSkillRespawnFamilyGLTest, SecondWindBringsTheHeroBackAtOnceAfterItsAnimation)
{
    BQGameUpgrades::getInstance()->setUpgradeActive(kSecondWind, true);
    BQUnit* hero = placeUnit(withAnimations(withSkills({{"health", Value(100)}, {"is_hero", Value(true)},
                                                        {"walk_type", Value(0)}},
                                                       {Value(skill("respawn", {{"time", Value(10)},
                                                                                {"animation", Value("respawn")}}))}),
                                            {"respawn"}),
                             Vec2(500, 300));
    killQuietly(hero);
    // The limit of 720 frames lies above the full 10 s. If the second wind failed to act, the hero
    // would still return and the test would fail on the count below, showing how long it took.
    const int frames = framesUntilBack(hero, 12 * kFramesPerSecond);
    ASSERT_NE(frames, -1);
    EXPECT_TRUE(dynamic_cast<BQSkillUnitRespawn*>(hero->getSkillByKey("respawn"))->isInstantRespawn());
    EXPECT_LE(frames, 15) << "only the 0.2 s respawn animation separates death and return";
}

TEST_F(BQSkillRespawnFamilyGLTest, MaxRespawnsTwoThenTheThirdDeathIsFinal)
{
    BQUnit* hero = placeUnit(withSkills({{"health", Value(100)}, {"walk_type", Value(0)}},
                                        {Value(skill("respawn", {{"time", Value(1)}, {"max_respawns", Value(2)}}))}),
                             Vec2(500, 300));
    // Each round waits for the full return before the next kill, since a death only uses up a
    // respawn if the unit was alive again.
    for (int life = 0; life < 2; ++life) {
        killQuietly(hero);
        ASSERT_NE(framesUntilBack(hero, 2 * kFramesPerSecond), -1) << "respawn " << life + 1;
    }
    EXPECT_EQ(hero->getSkillByKey("respawn"), nullptr) << "the skill leaves after the last respawn";
    EXPECT_EQ(hero->getRespawnSkill(), nullptr);
    killQuietly(hero);
    // Three times the respawn time, so a return that was merely late would be noticed.
    stepFrames(3 * kFramesPerSecond);
    EXPECT_TRUE(hero->isDead());
    EXPECT_FALSE(hero->isAwaitingRespawn());
}

// --- Faults mended ---

TEST_F(BQSkillRespawnFamilyGLTest, ABodyWithoutADeathAnimationIsKeptForItsRespawn)
{
    BQUnit* footman = placeSoldier(placeTower({}, 2), {Value(skill("respawn", {{"time", Value(1)}}))}, Vec2(300, 260));
    // The first flag is true here, unlike in killQuietly, so the death goes through its animation
    // step although this footman has no animation for it.
    footman->die(true, false, false, true);
    // 90 frames reach half a second past the respawn time of 1 s, so the body must have outlasted
    // its death and the footman must live again.
    stepFrames(90);
    EXPECT_FALSE(footman->isRemoved()) << "its death has nothing to play, and its body stays";
    EXPECT_FALSE(footman->isDead());
}

TEST_F(BQSkillRespawnFamilyGLTest, APartnerWalkerWithoutSpeedArrivesAtOnce)
{
    BQTower* tower = placeTower({}, 2);
    BQUnit* soldier = placeSoldier(tower, {Value(partnerSkill(0.0f))}, Vec2(330, 260));
    killQuietly(soldier);
    const int frames = framesUntilBack(soldier, 8 * kFramesPerSecond);
    ASSERT_NE(frames, -1) << "a walk of no speed must not take forever";
    // The 360 frames of waiting plus 15 leave no room for a real walk.
    EXPECT_LE(frames, 6 * kFramesPerSecond + 15);
}

TEST_F(BQSkillRespawnFamilyGLTest, ASoldierWhosePartnerLeftTakesTheWalkersGoal)
{
    BQTower* tower = placeTower({}, 2);
    BQUnit* soldier = placeSoldier(tower, {Value(partnerSkill(120.0f))}, Vec2(330, 260));
    killQuietly(soldier);
    stepFrames(2);
    auto* respawn = dynamic_cast<BQSkillUnitRespawnToPartner*>(soldier->getSkillByKey("respawn_partner"));
    ASSERT_NE(respawn->getPartnerUnit(), nullptr);
    // Copied before the removal, because the skill lets go of its partner and there is nothing
    // left to ask afterwards.
    const Vec2 partnerAt = respawn->getPartnerUnit()->getPosition();
    respawn->getPartnerUnit()->removeUnit(false);
    EXPECT_EQ(respawn->getPartnerUnit(), nullptr);
    ASSERT_NE(framesUntilBack(soldier, 9 * kFramesPerSecond), -1);
    EXPECT_EQ(soldier->getPosition(), partnerAt + Vec2(10, 0)) << "the goal of the walk";
    EXPECT_EQ(tower->getSoldiers().at(0), soldier);
}

TEST_F(BQSkillRespawnFamilyGLTest, APartnerReturnLeavesTheSoldierFreeForItsOtherSkills)
{
    BQTower* tower = placeTower({}, 2);
    BQUnit* soldier = placeSoldier(tower, {Value(partnerSkill(60.0f))}, Vec2(330, 260));
    killQuietly(soldier);
    stepFrames(2);
    // While it waits, the respawn skill is the soldier's current skill. The slot must be empty
    // after the return, or the soldier would still count as busy.
    EXPECT_EQ(soldier->getCurrentSkill(), soldier->getSkillByKey("respawn_partner"));
    ASSERT_NE(framesUntilBack(soldier, 10 * kFramesPerSecond), -1);
    EXPECT_EQ(soldier->getCurrentSkill(), nullptr);
}

// While it waits to walk out to its stand-in the soldier is off its tower's list. A tower sold then takes it
// along instead of leaving it to come back later for a tower that is gone; a tower whose soldiers move over to
// its upgrade leaves the one it took back behind to the new tower.
TEST_F(BQSkillRespawnFamilyGLTest, ASoldierWaitingForItsStandInLeavesWithItsTower)
{
    BQTower* tower = placeTower({}, 2);
    BQUnit* soldier = placeSoldier(tower, {Value(partnerSkill(60.0f))}, Vec2(330, 260));
    // Held so that it can still be asked once the level let it go.
    soldier->retain();
    killQuietly(soldier);
    stepFrames(2);
    ASSERT_EQ(tower->getSoldiersCount(), 1);
    BQUnit* partner = tower->getSoldiers().at(0);
    partner->retain();
    tower->removeFromGame();
    EXPECT_TRUE(partner->isRemoved());
    EXPECT_TRUE(soldier->isRemoved()) << "the soldier went with its tower";
    EXPECT_FALSE(entities()->getAlliedUnits().contains(soldier));
    // 480 frames go past the 360 of the respawn time, so a return still pending would have come up
    // by now.
    stepFrames(8 * kFramesPerSecond);
    EXPECT_FALSE(soldier->isVisible()) << "no soldier comes back for a tower that is gone";
    EXPECT_FALSE(entities()->getAlliedUnits().contains(soldier));
    partner->release();
    soldier->release();

    BQTower* first = placeTower({}, 2);
    BQUnit* veteran = placeSoldier(first, {Value(partnerSkill(60.0f))}, Vec2(330, 260));
    killQuietly(veteran);
    ASSERT_NE(framesUntilBack(veteran, 10 * kFramesPerSecond), -1);
    BQTower* second = placeTower({}, 3);
    // The soldier is given to the second tower and taken off the first one's list before the first
    // leaves. The tower it once came back to must then no longer count it among those it takes
    // along.
    veteran->setTower(second);
    second->addSoldier(veteran);
    first->removeSoldier(veteran);
    first->removeFromGame();
    EXPECT_FALSE(veteran->isRemoved()) << "it serves the new tower now";
    EXPECT_EQ(second->getSoldiers().at(0), veteran);
}

// A barracks upgrade that takes its soldiers over ("transfer") takes over the one waiting for its stand-in too,
// bought while it waits or while it walks out from the door: it comes back as the new tower's own soldier and
// the stand-in makes way, as when no return is pending.
TEST_F(BQSkillRespawnFamilyGLTest, ATransferUpgradeTakesOverASoldierWaitingForItsStandIn)
{
    struct Case {
        const char* name;
        int framesAfterDeath;
    };
    // 2 frames after the death the soldier is still in its 6 s of waiting. 370 frames are 10 past
    // that time, so it is already on its walk at speed 60.
    for (const Case& row : {Case{"waiting", 2}, Case{"walking out", 6 * kFramesPerSecond + 10}}) {
        SCOPED_TRACE(row.name);
        BQTower* first = placeTower({}, 2);
        BQUnit* soldier = placeSoldier(first, {Value(partnerSkill(60.0f))}, Vec2(330, 260));
        // Held so that it can still be asked should the level let it go.
        soldier->retain();
        killQuietly(soldier);
        stepFrames(row.framesAfterDeath);
        // Guards the timing of both cases: a soldier already back would make the takeover an
        // ordinary one.
        ASSERT_FALSE(soldier->isVisible()) << "not back yet";
        ASSERT_EQ(first->getSoldiersCount(), 1);
        BQUnit* standIn = first->getSoldiers().at(0);
        standIn->retain();
        BQTower* second = placeTower({{"soldiers", Value(ValueMap{{"transfer", Value(true)}})}}, 3);
        // The upgrade's order: the soldiers are handed over, then the old tower leaves.
        first->setupSoldiers(second);
        first->removeFromGame();
        EXPECT_FALSE(soldier->isRemoved()) << "it serves the new tower now";
        EXPECT_EQ(soldier->getTower(), second);
        EXPECT_NE(framesUntilBack(soldier, 10 * kFramesPerSecond), -1) << "it comes back";
        EXPECT_TRUE(standIn->isRemoved()) << "the stand-in made way";
        ASSERT_EQ(second->getSoldiersCount(), 1);
        EXPECT_EQ(second->getSoldiers().at(0), soldier);
        // The next case places its towers at the same two spots, so this one has to be cleared
        // first.
        second->removeFromGame();
        standIn->release();
        soldier->release();
    }
}

// A barracks upgrade swaps its soldiers; the one lying dead is replaced by a soldier that its own respawn
// skill hands back (through the door of a gatehouse), not one standing there alive.
TEST_F(BQSkillRespawnFamilyGLTest, TheReplacementOfADeadSoldierComesBackThroughItsRespawnSkill)
{
    struct Case {
        bool door;
    };
    for (const Case& row : {Case{true}, Case{false}}) {
        SCOPED_TRACE(row.door ? "gatehouse" : "plain tower");
        BQTower* tower = row.door ? gatehouse() : placeTower({}, 2);
        // With 30 s the dead soldier cannot come back by itself during the test, so whatever is
        // seen belongs to its replacement.
        BQUnit* soldier = placeSoldier(tower, {Value(skill("respawn", {{"time", Value(30)}}))}, Vec2(300, 390));
        killQuietly(soldier);
        stepFrames(2);
        // The swap is to meet a body whose death is over, so this is checked before swapUnit is
        // called.
        ASSERT_TRUE(soldier->isDeathAnimationDone());
        BQUnit* fresh = soldier->swapUnit("sample_veteran", tower, false, false);
        ASSERT_NE(fresh, nullptr);
        // The test itself enters the replacement into the scene, and only then looks at how it
        // comes back.
        scene()->addEntity(fresh, nullptr);
        auto* respawn = dynamic_cast<BQSkillUnitRespawn*>(fresh->getRespawnSkill());
        ASSERT_NE(respawn, nullptr);
        EXPECT_EQ(respawn->getRespawnCount(), 1) << "its return counts against \"max_respawns\"";
        EXPECT_EQ(fresh->getCurrentSkill(), nullptr);
        EXPECT_EQ(fresh->isInsideTower(), row.door) << "a gatehouse's soldier comes back behind its door";
        EXPECT_EQ(fresh->getHealth(), fresh->getMaxHealth());
        soldier->removeUnit(false);
    }
}

TEST_F(BQSkillRespawnFamilyGLTest, AnUnknownCrewTypeTakesNoSeatAndTheCountStaysAtZeroOrAbove)
{
    const ValueMap attach = skill("unit_attach", {{"unit_max", Value(2)}, {"unit_type", Value("nobody")}});
    BQTower* tower = placeTower(withSkills({}, {Value(attach)}), 1);
    // From here on the local name hides the helper skill(), which is why the settings are built
    // above it.
    auto* skill = dynamic_cast<BQSkillTowerAttachUnit*>(tower->getSkill("unit_attach"));
    // Starts after the tower is placed, so the "ERROR: " found in the log can only come from the
    // purchase.
    bqtest::CaptureStdout capture;
    skill->levelUp();
    const std::string log = capture.finish();
    EXPECT_NE(log.find("ERROR: "), std::string::npos);
    EXPECT_EQ(skill->getAttachedCount(), 0);
    EXPECT_EQ(tower->getSoldiersCount(), 0);
    // Detaching with nobody attached must leave the count at 0 and not take it to -1, which would
    // open a seat too many.
    skill->detachUnit();
    EXPECT_EQ(skill->getAttachedCount(), 0);
}

TEST_F(BQSkillRespawnFamilyGLTest, TheTowersOwnLimitCountsInItsSettingsAcrossItsAttachSkills)
{
    // The tower's own "unit_max" of 3 is set against the 2 of the attach skill, and the tower's
    // value decides: the third purchase still seats a gunner, and the fourth raises the level of
    // all three. The count is read from "units_attached" in the tower's settings, not from the
    // skill.
    BQTower* tower = crewTower("unit_attach", {{"unit_max", Value(3)}});
    auto* attach = dynamic_cast<BQSkillTowerAttachUnit*>(tower->getSkill("unit_attach"));
    for (int i = 0; i < 3; ++i) attach->levelUp();
    EXPECT_EQ(BQUtils::getValue(tower->getSettings(), "units_attached").asInt(), 3);
    EXPECT_EQ(tower->getSoldiersCount(), 3) << "the third takes the rally point once the points are used";
    attach->levelUp();
    EXPECT_EQ(tower->getSoldiersCount(), 3);
    EXPECT_EQ(gunnerShotLevels(tower), (std::vector<int>{2, 2, 2}));
}

} // namespace
