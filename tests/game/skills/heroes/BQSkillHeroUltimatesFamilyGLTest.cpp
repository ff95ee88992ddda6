// The heroes' ultimates and the storm hero's skills on the skill bench: the ultimate base's handling of the
// power's event, the ten ultimates that place an object or summon units (one table row per object kind), the
// storm son's counted shots and the storm hero's gold for kills near it.
#include "engine/foundation/Director.h"
#include "engine/foundation/EventDispatcher.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQSquad.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQCreateBasicInstance.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQPath.h"
#include "game/gameplay/BQTarget.h"
#include "game/objects/BQCommonObject.h"
#include "game/skills/BQSkillFactory.h"
#include "game/skills/BQSkillUnitAnimationMelee.h"
#include "game/skills/BQSkillHeroDinayunAttack.h"
#include "game/skills/heroes/BQSkillHeroDianyunElectricSonRange.h"
#include "game/skills/heroes/BQSkillHeroDinayunPassive.h"
#include "game/skills/heroes/BQSkillUltimate.h"
#include "game/skills/heroes/BQSkillUltimateHeroJacko.h"
#include "game/skills/heroes/BQSkillUltimateHeroMurglun.h"
#include "game/skills/heroes/BQSkillUltimateHeroNaga.h"
#include "game/skills/heroes/BQSkillUltimateHeroOrc.h"
#include "tests/game/support/SkillBench.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

namespace {

// Seconds turn into frame counts for stepFrames and stepUntil through this factor, so an action
// time of 0.5 s is expected at frame 30.
constexpr int kFramesPerSecond = 60;

using bqtest::at;

// Builds a per-level settings array. Entries become float Values even for whole numbers, so damage
// or bullet lists written as {3, 4, 5} are stored as floats and converted by whoever reads them as
// ints.
ValueVector list(std::initializer_list<float> values)
{
    ValueVector out;
    for (float value : values) out.emplace_back(value);
    return out;
}

// What an ultimate's start saw of the handling before it.
struct Seen {
    int starts = 0;
    Vec2 point;
    int experience = 0;
    std::size_t sounds = 0;
    float duration = 0.0f;
};
// Shared by the fixture and the ultimate because the factory creates the skill and leaves no way
// to hand it a recorder. SetUp resets it, and a test that loops over rows must reset it again per
// row or the start counts add up.
Seen s_seen;

// Does nothing but copy the state at the moment of its start. Comparing those copies with the
// values from before the event proves the order: a point, experience or sound that came after
// startUltimate would be missing from the copy.
class RecordingUltimate : public BQSkillUltimate {
public:
    void startUltimate() override
    {
        ++s_seen.starts;
        s_seen.point = _targetPoint;
        s_seen.experience = _ownerUnit->getExperience();
        s_seen.sounds = sounds->played.size();
        s_seen.duration = valueForLevel("duration");
    }
    // Dereferenced in startUltimate, so it must be set before an event reaches this ultimate.
    // SetUp points it at the bench's sound engine and TearDown clears it.
    static bqtest::RecordingSoundEngine* sounds;
};
bqtest::RecordingSoundEngine* RecordingUltimate::sounds = nullptr;

// Minimum and maximum damage are both 1, so a hit is predictable and a target with 1000 health
// outlives the shots of a whole test.
ValueMap bolt()
{
    return ValueMap{{"type", Value("parabole")}, {"t1", Value(10)}, {"step", Value(30)}, {"g", Value(-1.0f)},
                    {"towards_unit", Value(true)}, {"damage_min", Value(1)}, {"damage_max", Value(1)}};
}

class BQSkillHeroUltimatesFamilyGLTest : public bqtest::SkillBench {
protected:
    void writeLevelFiles() override
    {
        // The shot list gives 3, 4 and 5 for levels 1 to 3. With half a second of cooldown even
        // several shots fit well inside the ten seconds the son's test waits for them.
        const ValueMap sonShot{{"key", Value("dianyun_son_range")}, {"range", Value(300)}, {"cooldown", Value(0.5f)},
                               {"action_time", Value(0.0f)}, {"animation_start", Value("attack")},
                               {"bullets_to_death", Value(list({3, 4, 5}))}, {"proyectile", Value(bolt())}};
        // The lifetime of 30 s is far longer than the son's test runs for one son. When it starts
        // about 1.5 s after the last shot, that can only be the shot skill's doing and not its own
        // cooldown.
        const ValueMap son{{"health", Value(50)}, {"walk_type", Value(2)},
                           {"skills", Value(ValueVector{Value(sonShot),
                                                        Value(ValueMap{{"key", Value("lifetime")}, {"cooldown", Value(30)}})})}};
        // Minimum and maximum damage differ at each level, so the pair read back tells which entry
        // was used: 2 and 5 mean entry 1, level 2.
        const ValueMap melee{{"key", Value("melee")}, {"damage_min", Value(list({1, 2, 3}))},
                             {"damage_max", Value(list({4, 5, 6}))}, {"cooldown", Value(1)}};
        const ValueMap brute{{"health", Value(50)}, {"walk_type", Value(0)}, {"speed", Value(40)},
                             {"skills", Value(ValueVector{Value(melee)})}};
        // Has no melee, which makes it the unit for the case where a summoner finds no such skill.
        // Its low speed also matters to the sub-path test, which reads the node index some frames
        // after the units arrive.
        const ValueMap walker{{"health", Value(50)}, {"walk_type", Value(1)}, {"speed", Value(5)}};
        // The high health keeps it alive under bolts of damage 1; the tests that need it dead call
        // kill themselves.
        const ValueMap enemy{{"health", Value(1000)}, {"walk_type", Value(2)}, {"gold", Value(4)}};
        writeAssetPlist("units_settings.plist",
                        {{"heroes", Value(ValueMap{{"bench_son", Value(withAnimations(son, {"idle", "attack"}))},
                                                   {"bench_brute", Value(withAnimations(brute, {"idle"}))},
                                                   {"bench_walker", Value(withAnimations(walker, {"idle"}))},
                                                   {"target", Value(enemy)}})}});
        // The template names a layer that only the resolved settings carry.
        writeAssetPlist("commons_settings.plist",
                        {{"bench_object", Value(ValueMap{{"bench_mark", Value("placed")}, {"layer", Value("top")},
                                                         {"duration", Value(5.0f)}})},
                         {"bench_tentacle", Value(ValueMap{{"bench_mark", Value("tentacle")}, {"layer", Value("top")}})},
                         {"bench_coin", Value(ValueMap{{"bench_mark", Value("coin")}, {"layer", Value("top")}})}});
    }

    // The base set-up comes first because the lines after it use what the bench provides.
    // Registering the creator ties the settings key "bench_ultimate" to RecordingUltimate, so a
    // hero's plain settings are enough to get one.
    void SetUp() override
    {
        SkillBench::SetUp();
        addAnimation("idle", 2);
        addAnimation("attack", 2);
        RecordingUltimate::sounds = &sounds();
        s_seen = Seen();
        BQSkillFactory::getInstance()->registerCreator("bench_ultimate", &createBasicInstance<RecordingUltimate>);
    }

    // The static pointer is cleared before the bench goes down, so it does not outlive the sound
    // engine it points to.
    void TearDown() override
    {
        RecordingUltimate::sounds = nullptr;
        SkillBench::TearDown();
    }

    // A hero carrying the one ultimate, away from the road.
    BQUnit* placeHero(ValueMap ultimate, int level = 1)
    {
        // The fixed id lets a test fetch the skill with getSkill("ultimate") whatever its key is.
        // The level is written into the skill's settings and is separate from the hero's own
        // level.
        ultimate["id"] = Value("ultimate");
        ultimate["level"] = Value(level);
        const ValueMap hero{{"health", Value(300)}, {"walk_type", Value(3)}, {"is_hero", Value(true)},
                            {"skills", Value(ValueVector{Value(ultimate)})}};
        return placeUnit(withAnimations(hero, {"idle"}), Vec2(300.0f, 600.0f));
    }

    // The event carries the address of this function's parameter, which is valid only until the
    // dispatch returns, so listeners must copy the point at once. It names no hero either, which
    // is why the tests remove one hero before they place the next and post again.
    static void post(Vec2 point)
    {
        engine::Director::getInstance()->getEventDispatcher()->dispatchCustomEvent(BQSkillUltimate::kEventName, &point);
    }

    // Matches on the type key in the unit's settings. Army 1 is the side the summoned units join,
    // army 0 the side the targets are spawned on. Earlier units of the same type still on the
    // field are counted too.
    std::vector<BQUnit*> unitsOf(int army, const std::string& type) const
    {
        std::vector<BQUnit*> found;
        for (BQUnit* unit : scene()->getUnits(army)) {
            if (BQUtils::getValue(unit->getSettings(), "type").asString() == type) found.push_back(unit);
        }
        return found;
    }
};

TEST_F(BQSkillHeroUltimatesFamilyGLTest, TheEventSetsThePointGrantsTheExperienceAndPlaysTheSoundBeforeTheUltimateStarts)
{
    // Level 0 reads entry 0, level 1 entry 1 and level 2 entry 2. Level 5 asks for a sixth entry
    // in a list of three and gets the last one, 8.
    const struct {
        int level;
        float xpMultiplier;
        float duration;  // "duration" [4, 6, 8] read at level + 1
    } rows[] = {{0, 10.0f, 4.0f}, {1, 10.0f, 6.0f}, {2, 10.0f, 8.0f}, {5, 10.0f, 8.0f}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.level);
        s_seen = Seen();
        sounds().played.clear();
        // A cooldown of 0.1 s would allow about ten starts in the second stepped below, so zero
        // starts there is a real result and not a matter of waiting too briefly.
        BQUnit* hero = placeHero({{"key", Value("bench_ultimate")}, {"xp_multiplier", Value(row.xpMultiplier)},
                                  {"cooldown", Value(0.1f)}, {"duration", Value(list({4, 6, 8}))},
                                  {"sound_start", Value(ValueMap{{"id", Value("ultimate_roar")}})}},
                                 row.level);
        ASSERT_NE(hero, nullptr);
        BQSkill* ultimate = hero->getSkill("ultimate");
        ASSERT_NE(ultimate, nullptr);
        EXPECT_TRUE(ultimate->isDummy());
        // However short its cooldown, the skill loop never starts it.
        stepFrames(kFramesPerSecond);
        EXPECT_EQ(s_seen.starts, 0);
        EXPECT_EQ(traceCount("ultimate", "start"), 0);

        // Read after the idle second, so only what the event grants counts as gained.
        const int before = hero->getExperience();
        post(Vec2(210.0f, 330.0f));
        ASSERT_EQ(s_seen.starts, 1);
        EXPECT_EQ(s_seen.point, Vec2(210.0f, 330.0f));
        // The grant is the scene's factor for the hero's level times the multiplier times the
        // ultimate's level, rounded to the nearest whole number. With a factor f and level 2 that
        // is round(f * 20); at level 0 the product is zero.
        const int gained = static_cast<int>(std::round(scene()->getHeroLevelFactor(hero->getLevel()) *
                                                       row.xpMultiplier * static_cast<float>(row.level)));
        EXPECT_EQ(s_seen.experience - before, gained) << "granted before the start";
        // Compares two truth values, so it also fails if a level above 0 grants nothing, which the
        // sum above would accept if the factor were zero.
        EXPECT_EQ(row.level == 0, s_seen.experience == before) << "a level-0 ultimate grants none";
        // The list was emptied at the top of the row, so one entry can only be this event's own
        // sound.
        EXPECT_EQ(s_seen.sounds, 1u) << "played before the start";
        EXPECT_FLOAT_EQ(s_seen.duration, row.duration);

        // A second event runs the whole handling again at its own point.
        post(Vec2(400.0f, 200.0f));
        EXPECT_EQ(s_seen.starts, 2);
        EXPECT_EQ(s_seen.point, Vec2(400.0f, 200.0f));
        EXPECT_EQ(sounds().played, (std::vector<std::string>{"ultimate_roar", "ultimate_roar"}));
        hero->removeUnit(false);
        stepFrames(1);
    }
}

// The six that place an object: where (snapped onto the road or as touched, kept as the target point or not),
// at which level, aimed at what and from whom, on which layer.
TEST_F(BQSkillHeroUltimatesFamilyGLTest, EachPlacingUltimatePutsItsObjectWhereAndHowItsKindSays)
{
    // The road's first node within the accept distance: node 50 (5 away) for 10, node 47 (24.3 away) for 25.
    const Vec2 touched = pathNode(0, 50) + Vec2(3.0f, 4.0f);
    // The search takes the first node in path order that is close enough, not the nearest. Nodes
    // lie about 7 apart, so node 49 is sqrt(10*10 + 4*4) = 10.8 away and misses the limit of 10,
    // while node 47 passes the limit of 25 before the nearer node 50 is looked at. Node 46, about
    // 31 away, fails both.
    const Vec2 near = pathNode(0, 50);
    const Vec2 far = pathNode(0, 47);
    // The stored column separates two kinds of snapping: with false the object stands on the node
    // while getTargetPoint still returns the touched point, with true the node replaces it. The
    // object key differs too, as one kind reads its template from "ice".
    const struct {
        const char* key;
        const char* objectKey;
        const Vec2* snapped;  // null: as touched
        bool stored;
        bool targeted;
        const char* layer;
    } rows[] = {
        {"ultimate_hero_oloch", "object", &near, false, true, "top"},
        {"ultimate_hero_asra", "object", &far, true, true, "top"},
        {"ultimate_hero_murglun", "object", &far, true, true, "entities"},
        {"ultimate_hero_eiskalt", "object", nullptr, false, true, "entities"},
        {"ultimate_hero_jigou", "ice", nullptr, false, false, "entities"},
        {"ultimate_hero_naga", "object", &near, false, false, "entities"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.key);
        // One set of settings serves the whole table, so a kind may carry keys it has no use for.
        // The empty tentacle list keeps Naga down to its single object.
        ValueMap settings{{"key", Value(row.key)}, {"duration", Value(list({4, 6, 8}))},
                          {"delay_tranistion", Value(1.5f)}, {"tentacle_list", Value(ValueVector())}};
        // No layer of its own: only the resolved template has one.
        settings[row.objectKey] = Value(ValueMap{{"type", Value("bench_object")}});
        BQUnit* hero = placeHero(settings, 0);
        ASSERT_NE(hero, nullptr);
        auto* ultimate = dynamic_cast<BQSkillUltimate*>(hero->getSkill("ultimate"));
        ASSERT_NE(ultimate, nullptr);
        // Objects of earlier rows may still lie on the same layer, so the row checks for one more
        // than before. Counting only on the expected layer makes an object on the wrong one fail
        // as well.
        const std::size_t before = markedObjects(row.layer, "placed").size();
        post(touched);
        const std::vector<BQCommonObject*> placed = markedObjects(row.layer, "placed");
        ASSERT_EQ(placed.size(), before + 1) << "one object on the " << row.layer << " layer";
        BQCommonObject* object = placed.back();
        const Vec2 where = row.snapped != nullptr ? *row.snapped : touched;
        EXPECT_EQ(object->getPosition(), where);
        EXPECT_EQ(ultimate->getTargetPoint(), row.stored ? where : touched);
        EXPECT_EQ(object->getSettings().at("level").asInt(), 1) << "level 0 hands level + 1";
        EXPECT_EQ(object->getTarget() != nullptr, row.targeted);
        // The target is a place and not a unit: its floor position is the spot where the object
        // stands, snapped or as touched.
        if (object->getTarget() != nullptr) {
            EXPECT_EQ(object->getTarget()->getFloorPosition(), where);
        }
        // Owner and target go together in this table: an object placed without a target has no
        // owner either.
        EXPECT_EQ(object->getOwner(), row.targeted ? hero : nullptr);
        hero->removeUnit(false);
        stepFrames(1);
    }
}

TEST_F(BQSkillHeroUltimatesFamilyGLTest, TheObjectsSettingsFollowTheirKind)
{
    // Murglun's origin: from 818 high, half as far sideways towards the middle.
    const struct {
        // The origin is an offset from the point. For y = 200 it is 818 - 200 = 618 up and 618 / 2
        // = 309 sideways, positive for a point on the left half and negative on the right. The
        // first two rows pin the boundary: x = 512 still counts as left, 512.5 as right.
        float x;
        float expectedX;
    } sides[] = {{512.0f, 309.0f}, {512.5f, -309.0f}, {100.0f, 309.0f}, {900.0f, -309.0f}};
    for (const auto& side : sides) {
        const ValueMap origin = BQSkillUltimateHeroMurglun::originFor(Vec2(side.x, 200.0f));
        EXPECT_FLOAT_EQ(origin.at("y").asFloat(), 618.0f) << side.x;
        EXPECT_FLOAT_EQ(origin.at("x").asFloat(), side.expectedX) << side.x;
    }
    // The horizontal position of the node only decides the sign of the offset, so the expected
    // values below need nothing but its height; the positive x shows that it lies on the left
    // half.
    const Vec2 node = pathNode(0, 50);
    BQUnit* murglun = placeHero({{"key", Value("ultimate_hero_murglun")},
                                 {"object", Value(ValueMap{{"type", Value("bench_object")}})}});
    post(node);
    ASSERT_FALSE(markedObjects("entities", "placed").empty());
    const ValueMap& origin = markedObjects("entities", "placed").back()->getSettings().at("origin").asValueMap();
    EXPECT_FLOAT_EQ(origin.at("y").asFloat(), 818.0f - node.y);
    EXPECT_FLOAT_EQ(origin.at("x").asFloat(), (818.0f - node.y) / 2.0f);
    murglun->removeUnit(false);

    // Eiskalt at level 1: "duration" entry 1 for the modifiers, "delay_tranistion" more for the object.
    BQUnit* eiskalt = placeHero({{"key", Value("ultimate_hero_eiskalt")}, {"duration", Value(list({4, 6, 8}))},
                                 {"delay_tranistion", Value(1.5f)},
                                 {"object", Value(ValueMap{{"type", Value("bench_object")},
                                                           {"modifier_units", Value(ValueMap{{"key", Value("freeze")}})}})}});
    post(Vec2(640.0f, 200.0f));
    // Murglun's object went to this layer as well, so the last entry is taken as the newest one.
    const ValueMap& ice = markedObjects("entities", "placed").back()->getSettings();
    EXPECT_FLOAT_EQ(ice.at("duration").asFloat(), 7.5f);
    // The modifiers end with the plain 6 s while the object lasts 6 + 1.5 = 7.5 s. The key checked
    // next shows that the duration was added to the modifier's settings and did not replace them.
    EXPECT_FLOAT_EQ(ice.at("modifier_units").asValueMap().at("duration").asFloat(), 6.0f);
    EXPECT_EQ(ice.at("modifier_units").asValueMap().at("key").asString(), "freeze");
    EXPECT_EQ(ice.at("level").asInt(), 2);
    eiskalt->removeUnit(false);

    // Far from the road the nearest node still serves; with the road closed there is none: the snapping
    // ultimates log and place nothing.
    const std::size_t before = markedObjects("top", "placed").size() + markedObjects("entities", "placed").size();
    BQUnit* oloch = placeHero({{"key", Value("ultimate_hero_oloch")},
                               {"object", Value(ValueMap{{"type", Value("bench_object")}})}});
    post(Vec2(900.0f, 700.0f));
    // The objects of the two ultimates before this one went to the entities layer, so the only one
    // on top is this hero's.
    ASSERT_EQ(markedObjects("top", "placed").size(), 1u);
    const Vec2 snapped = markedObjects("top", "placed").back()->getPosition();
    EXPECT_LT(snapped.x, pathNode(0, kPathNodes - 1).x + 0.01f) << "on the road, not at the touched point";
    // The touch was at y = 700; a height within about 12 of the road's first node shows that the
    // object was moved.
    EXPECT_NEAR(snapped.y, pathNode(0, 0).y, 12.01f);
    oloch->removeUnit(false);
    // An inactive path is left out of the node search, which takes away the only road the search
    // could find.
    scene()->getPath(0)->setActive(false);
    for (const char* key : {"ultimate_hero_oloch", "ultimate_hero_asra", "ultimate_hero_murglun", "ultimate_hero_naga"}) {
        BQUnit* hero = placeHero({{"key", Value(key)}, {"object", Value(ValueMap{{"type", Value("bench_object")}})}});
        post(pathNode(0, 50));
        // The one above the earlier count is the object placed while the road was still open. The
        // total must stay there for each of these keys, on both layers, whichever one the key
        // would have used.
        EXPECT_EQ(markedObjects("top", "placed").size() + markedObjects("entities", "placed").size(), before + 1) << key;
        hero->removeUnit(false);
    }
    scene()->getPath(0)->setActive(true);
}

TEST_F(BQSkillHeroUltimatesFamilyGLTest, NagaPlacesItsTentaclesWithinAThirdOfASecondAndTheyLeaveHalfASecondEarlier)
{
    // The first node within 10 of the touched point.
    const Vec2 node = pathNode(0, 49);
    // Positions are offsets from the snapped node. The two entries differ in side, flip and scale,
    // so a mix-up between them shows.
    ValueVector tentacles;
    tentacles.emplace_back(ValueMap{{"position", Value(at(-30, 0))}, {"flip_x", Value(true)}, {"scale", Value(0.8f)}});
    tentacles.emplace_back(ValueMap{{"position", Value(at(30, 10))}, {"flip_x", Value(false)}, {"scale", Value(1.2f)}});
    const ValueMap object{{"type", Value("bench_object")}};
    const ValueMap tentacle{{"type", Value("bench_tentacle")}};
    const ValueMap naga{{"key", Value("ultimate_hero_naga")}, {"object", Value(object)}, {"tentacle", Value(tentacle)}};
    // Copied so that the settings without a list stay available for the last part, where the key
    // is absent altogether and not merely empty.
    ValueMap withList = naga;
    withList["tentacle_list"] = Value(tentacles);
    BQUnit* hero = placeHero(withList);
    // Node 50 is 5 away, but node 49 comes earlier in path order and is sqrt(7*7 + 5*5) = 8.6
    // away, inside the limit of 10. Node 48, about 14.9 away, is not.
    post(pathNode(0, 50) + Vec2(0.0f, 5.0f));
    ASSERT_EQ(markedObjects("entities", "placed").size(), 1u);
    EXPECT_EQ(markedObjects("entities", "placed").back()->getPosition(), node);
    EXPECT_TRUE(markedObjects("entities", "tentacle").empty()) << "they come after a random delay";
    // Waits for the longest possible delay, rounded up to whole frames and with one to spare, so
    // the result does not depend on the random draw.
    stepFrames(static_cast<int>(std::ceil(BQSkillUltimateHeroNaga::kMaxTentacleDelay * kFramesPerSecond)) + 1);
    const std::vector<BQCommonObject*> placed = markedObjects("entities", "tentacle");
    ASSERT_EQ(placed.size(), 2u);
    std::vector<Vec2> where;
    for (BQCommonObject* piece : placed) {
        where.push_back(piece->getPosition());
        // The tentacle's template has no duration of its own, so the value must have been worked
        // out by the skill from the object's.
        EXPECT_FLOAT_EQ(piece->getSettings().at("duration").asFloat(), 4.5f) << "0.5 s before the object's 5 s";
        EXPECT_EQ(piece->getSettings().at("level").asInt(), 2);
        // The delays are random, so the order of arrival says nothing; the side of the node tells
        // which list entry a piece came from. The sort by x further down is there for the same
        // reason.
        const bool left = piece->getPosition().x < node.x;
        EXPECT_EQ(piece->isFlippedX(), left);
        EXPECT_FLOAT_EQ(piece->getScale(), left ? 0.8f : 1.2f);
    }
    std::sort(where.begin(), where.end(), [](const Vec2& a, const Vec2& b) { return a.x < b.x; });
    EXPECT_EQ(where, (std::vector<Vec2>{node + Vec2(-30.0f, 0.0f), node + Vec2(30.0f, 10.0f)}));
    hero->removeUnit(false);

    // Without tentacles only the object comes.
    hero = placeHero(naga);
    post(node);
    stepFrames(kFramesPerSecond);
    // These totals include the first hero's pieces, whose 5 s and 4.5 s have not run out after
    // roughly one and a half seconds. One object more and no tentacle more is the second hero's
    // whole contribution.
    EXPECT_EQ(markedObjects("entities", "placed").size(), 2u);
    EXPECT_EQ(markedObjects("entities", "tentacle").size(), 2u);
}

TEST_F(BQSkillHeroUltimatesFamilyGLTest, TheSummoningUltimatesBringTheirUnitsAtTheirLevels)
{
    const Vec2 here(400.0f, 250.0f);
    // Mortemis: its brute at the point, one level up, striking with its melee's entry for level + 1.
    BQUnit* hero = placeHero({{"key", Value("ultimate_hero_mortemis")}, {"unit", Value("bench_brute")}});
    post(here);
    std::vector<BQUnit*> brutes = unitsOf(1, "bench_brute");
    ASSERT_EQ(brutes.size(), 1u);
    EXPECT_EQ(brutes[0]->getPosition(), here);
    EXPECT_EQ(brutes[0]->getLevel(), 2);
    auto* melee = dynamic_cast<BQSkillUnitAnimationMelee*>(brutes[0]->getSkillByKey("melee"));
    ASSERT_NE(melee, nullptr);
    // The ultimate is at level 1, so the melee is set for level 2: entry 1 of {1, 2, 3} and of {4,
    // 5, 6}.
    EXPECT_EQ(melee->getDamageMin(), 2);
    EXPECT_EQ(melee->getDamageMax(), 5);
    hero->removeUnit(false);
    // A unit without its melee: logged, left as it came.
    hero = placeHero({{"key", Value("ultimate_hero_mortemis")}, {"unit", Value("bench_walker")}});
    post(here);
    EXPECT_EQ(unitsOf(1, "bench_walker").size(), 1u);
    hero->removeUnit(false);

    // Dianyun: its son at the point with the shots of level + 1.
    hero = placeHero({{"key", Value("ultimate_hero_dianyun")}, {"unit", Value("bench_son")}}, 0);
    post(here);
    std::vector<BQUnit*> sons = unitsOf(1, "bench_son");
    ASSERT_EQ(sons.size(), 1u);
    auto* shots = dynamic_cast<BQSkillHeroDianyunElectricSonRange*>(sons[0]->getSkillByKey("dianyun_son_range"));
    ASSERT_NE(shots, nullptr);
    EXPECT_EQ(shots->getBulletsToDeath(), 3) << "level 0 reads entry 0";
    hero->removeUnit(false);
    // A son without the skill: logged, nothing more.
    hero = placeHero({{"key", Value("ultimate_hero_dianyun")}, {"unit", Value("bench_brute")}}, 0);
    post(here);
    // One of the two is the brute from the first summoning, which nobody removed. The second one
    // shows that the unit still comes when the skill is not found on it.
    EXPECT_EQ(unitsOf(1, "bench_brute").size(), 2u);
    hero->removeUnit(false);
}

TEST_F(BQSkillHeroUltimatesFamilyGLTest, TheOrcsSquadStandsRoundThePointAndIsLetGoWhenItLeaves)
{
    const Vec2 here(400.0f, 250.0f);
    // A single unit stands on the point itself. Three stand 120 degrees apart on an ellipse of
    // half-width 25 and half-height 17.5, the first straight below: at -90 degrees (0, -17.5), at
    // 30 degrees (25 * 0.866, 17.5 * 0.5) = (21.65, 8.75), at 150 degrees its mirror image.
    const struct {
        int count;
        std::vector<Vec2> offsets;
    } rows[] = {{1, {Vec2(0.0f, 0.0f)}},
                {3, {Vec2(0.0f, -17.5f), Vec2(21.65f, 8.75f), Vec2(-21.65f, 8.75f)}}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.count);
        BQUnit* hero = placeHero({{"key", Value("ultimate_hero_orc")}, {"unit", Value("bench_brute")},
                                  {"cant", Value(row.count)}});
        auto* orc = dynamic_cast<BQSkillUltimateHeroOrc*>(hero->getSkill("ultimate"));
        ASSERT_NE(orc, nullptr);
        post(here);
        BQSquad* squad = orc->getSquad();
        ASSERT_NE(squad, nullptr);
        ASSERT_EQ(squad->getMembers().size(), static_cast<std::size_t>(row.count));
        // Members are kept in the order of their places, so index k can be compared with offset k
        // directly. The small tolerance covers the rounding in the sines and cosines.
        for (std::size_t k = 0; k < squad->getMembers().size(); ++k) {
            BQUnit* member = squad->getMembers()[k];
            EXPECT_NEAR(member->getPosition().x, here.x + row.offsets[k].x, 0.01f) << k;
            EXPECT_NEAR(member->getPosition().y, here.y + row.offsets[k].y, 0.01f) << k;
            EXPECT_EQ(member->getLevel(), 2);
            EXPECT_EQ(member->getSkillByKey("melee")->getLevel(), 2);
            EXPECT_EQ(member->getArmyType(), hero->getArmyType());
        }
        // Every member leaves: the squad goes and the skill no longer holds it.
        const std::vector<BQUnit*> members = squad->getMembers();
        // The loop runs over a copy because removing a unit can change the squad's own list. The
        // squad pointer is not used again after this point, since the squad goes with its last
        // member.
        for (BQUnit* member : members) member->removeUnit(false);
        stepFrames(1);
        EXPECT_EQ(orc->getSquad(), nullptr);
        hero->removeUnit(false);
        stepFrames(1);
    }
}

TEST_F(BQSkillHeroUltimatesFamilyGLTest, JackosUnitsComeOnTheThreeSubPathsOneNodeBack)
{
    // Level 2 is chosen so that units arriving at level 1 show that the ultimate's level is not
    // passed on.
    BQUnit* hero = placeHero({{"key", Value("ultimate_hero_jacko")}, {"unit", Value("bench_walker")}}, 2);
    // Node 40 is the first within 10 of the point, node 39 lies 15 away.
    post(pathNode(0, 40) + Vec2(8.0f, 0.0f));
    EXPECT_TRUE(unitsOf(1, "bench_walker").empty()) << "each comes at its own moment";
    // After the longest random delay and a spare frame the three units must be there, whatever was
    // drawn for each of them.
    stepFrames(static_cast<int>(std::ceil(BQSkillUltimateHeroJacko::kMaxDelay * kFramesPerSecond)) + 1);
    const std::vector<BQUnit*> walkers = unitsOf(1, "bench_walker");
    ASSERT_EQ(walkers.size(), 3u);
    std::vector<int> subPaths;
    for (BQUnit* walker : walkers) {
        EXPECT_EQ(walker->getLevel(), 1) << "the ultimate's level is not used";
        subPaths.push_back(walker->getSubPathIndex());
        EXPECT_EQ(walker->getNodeIndex(), 39);
    }
    // Arrival order is random, so the indices are sorted before the comparison; it then demands
    // each of the three sub-paths exactly once.
    std::sort(subPaths.begin(), subPaths.end());
    EXPECT_EQ(subPaths, (std::vector<int>{0, 1, 2}));
    hero->removeUnit(false);

    // With the road closed no node is found: nothing comes.
    scene()->getPath(0)->setActive(false);
    hero = placeHero({{"key", Value("ultimate_hero_jacko")}, {"unit", Value("bench_walker")}});
    post(pathNode(0, 40));
    stepFrames(kFramesPerSecond);
    // The three are the first hero's units. A full second was stepped so that a delayed arrival
    // would have been counted.
    EXPECT_EQ(unitsOf(1, "bench_walker").size(), 3u);
    scene()->getPath(0)->setActive(true);
}

TEST_F(BQSkillHeroUltimatesFamilyGLTest, TheSonStopsAfterItsShotsAndLeavesOneAndAHalfSecondsLater)
{
    // The last row shows that the count is checked after a shot and not before it: with 0 bullets
    // the son still fires once, just as with 1.
    const struct {
        int bullets;
        int shots;
    } rows[] = {{3, 3}, {1, 1}, {0, 1}};
    // One target serves the three rows. It takes five shots of damage 1 at most, so it stays alive
    // and in range throughout.
    BQUnit* target = spawnUnit("target", pathNode(0, 50), 0);
    ASSERT_NE(target, nullptr);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.bullets);
        clearTrace();
        BQUnit* son = spawnUnit("bench_son", pathNode(0, 50) + Vec2(0.0f, 100.0f), 1);
        ASSERT_NE(son, nullptr);
        // The lifetime may take the son off the field while the test still steps frames. Holding a
        // reference keeps the object until the matching release below; without that release it
        // would leak.
        son->retain();
        auto* shots = dynamic_cast<BQSkillHeroDianyunElectricSonRange*>(son->getSkillByKey("dianyun_son_range"));
        ASSERT_NE(shots, nullptr);
        shots->setBulletsToDeath(row.bullets);
        // Returns -1 if the event does not come within ten seconds, which the assertion below
        // turns into a failure of the row.
        const int spent = stepUntil([this] { return traceCount("dianyun_son_range", "spent") == 1; }, 10 * kFramesPerSecond);
        ASSERT_NE(spent, -1);
        EXPECT_EQ(traceCount("dianyun_son_range", "start"), row.shots);
        EXPECT_TRUE(shots->isDummy());
        // 1.5 s after the last shot the lifetime ends the son; no shot meanwhile.
        stepFrames(static_cast<int>(BQSkillHeroDianyunElectricSonRange::kLeaveDelay * kFramesPerSecond) - 3);
        EXPECT_EQ(traceCount("lifetime", "start"), 0);
        // The two steps bracket the moment: 90 frames are 1.5 s, so at 87 the lifetime must not
        // have started and at 93 it must have. The margin of three absorbs small frame offsets.
        stepFrames(6);
        EXPECT_EQ(traceCount("lifetime", "start"), 1);
        EXPECT_EQ(traceCount("dianyun_son_range", "start"), row.shots);
        son->release();
        stepFrames(kFramesPerSecond);
    }
}

TEST_F(BQSkillHeroUltimatesFamilyGLTest, TheRicochetsRaysFollowTheSearchOrderAndADeadTargetGetsNone)
{
    // The long cooldown keeps the skill from firing a second time during the test, which starts it
    // by hand. A delay of 0.2 s between rays is 12 frames.
    const ValueMap ricochet{{"key", Value("range_dinayun")}, {"id", Value(BQSkillHeroDinayunAttack::kRicochetId)},
                            {"level", Value(1)}, {"range", Value(400)}, {"min_range", Value(0)}, {"cooldown", Value(100)},
                            {"max_targets", Value(3)}, {"delay_between_rays", Value(0.2f)},
                            {"proyectile", Value(bolt())}, {"proyectile_layer", Value("top")}};
    const ValueMap hero{{"health", Value(300)}, {"walk_type", Value(0)}, {"skills", Value(ValueVector{Value(ricochet)})}};
    // A dead target's slot stays empty and is not filled by the next one: with the second target
    // gone, the third ray still comes at frame 24 and not at 12.
    const struct {
        bool secondDies;
        std::vector<int> rays;  // frames after the first ray
    } rows[] = {{false, {0, 12, 24}}, {true, {0, 24}}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.secondDies);
        BQUnit* dragon = placeUnit(withAnimations(hero, {"idle"}), Vec2(400.0f, 300.0f));
        ASSERT_NE(dragon, nullptr);
        std::vector<BQUnit*> targets;
        for (float x : {250.0f, 330.0f, 550.0f}) targets.push_back(spawnUnit("target", Vec2(x, 300.0f), 0));
        BQSkill* skill = dragon->getSkill(BQSkillHeroDinayunAttack::kRicochetId);
        ASSERT_NE(skill, nullptr);
        ASSERT_TRUE(skill->findTargets());
        ASSERT_EQ(skill->getTargets().size(), 3u);
        // Taken from the skill's own list and not from the spawn order, because the list is what
        // decides which target gets the ray at frame 12.
        BQUnit* second = skill->getTargets().at(1)->getUnit();
        // Cleared just before the start so that the first trace entry can serve as the reference
        // for when the skill began.
        clearTrace();
        skill->start();
        // Six frames lie between the first ray at 0 and the second at 12, so the kill hits a
        // target that is already chosen but not yet shot at. The 40 frames after it reach well
        // past the last ray at 24.
        stepFrames(6);
        if (row.secondDies) second->kill(false, false, {});
        stepFrames(40);
        std::vector<int> rays;
        for (const BQSkillTraceEntry& entry : trace()) {
            if (entry.skillId == BQSkillHeroDinayunAttack::kRicochetId && entry.event == "shot target") {
                rays.push_back(static_cast<int>(entry.frame));
            }
        }
        ASSERT_EQ(rays.size(), row.rays.size());
        for (std::size_t k = 0; k < rays.size(); ++k) EXPECT_NEAR(rays[k] - rays[0], row.rays[k], 1) << k;
        EXPECT_LE(rays[0] - static_cast<int>(trace().front().frame), 1) << "the first ray at once";
        dragon->removeUnit(false);
        for (BQUnit* target : targets) {
            // The killed target is already on its way out and must not be removed a second time.
            if (!target->isDead()) target->removeUnit(false);
        }
        stepFrames(1);
    }
}

TEST_F(BQSkillHeroUltimatesFamilyGLTest, TheStormHerosPassivePaysForKillsInRangeWhoeverStrikes)
{
    const ValueMap passive{{"key", Value("dianyun_passive")}, {"range", Value(150)}, {"targets_dead_units", Value(true)},
                           {"gold_reward", Value(5)}, {"action_time", Value(0.5f)},
                           {"object", Value(ValueMap{{"type", Value("bench_coin")}})}};
    const ValueMap hero{{"health", Value(300)}, {"walk_type", Value(3)}, {"is_hero", Value(true)},
                        {"skills", Value(ValueVector{Value(passive)})}};
    BQUnit* dragon = placeUnit(withAnimations(hero, {"idle"}), Vec2(400.0f, 384.0f));
    ASSERT_NE(dragon, nullptr);
    EXPECT_EQ(dragon->getSkill("dianyun_passive")->getType(), BQSkill::kManualOnly);
    // Victims share the hero's height, so the distance is the difference in x. At 100 and of the
    // enemy army a kill pays; at 200 it is beyond the range of 150; at 50 it is in range but
    // belongs to the hero's own army.
    const struct {
        Vec2 where;
        int army;
        bool paid;
    } rows[] = {{Vec2(500.0f, 384.0f), 0, true}, {Vec2(600.0f, 384.0f), 0, false}, {Vec2(450.0f, 384.0f), 1, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.where.x);
        BQUnit* victim = spawnUnit("target", row.where, row.army);
        ASSERT_NE(victim, nullptr);
        const std::size_t coins = markedObjects("top", "coin").size();
        const int gold = scene()->getGold();
        // The test makes the kill itself and the hero has no attack, so a payment cannot depend on
        // the hero being the striker. The coin object must be there straight away, before a frame
        // is stepped.
        victim->kill(false, false, {});
        EXPECT_EQ(markedObjects("top", "coin").size(), coins + (row.paid ? 1 : 0));
        // The kill's own bounty comes at once; the passive's gold half a second later.
        const int bounty = scene()->getGold() - gold;
        // Half a second is 30 frames: at 28 the gold must be unchanged and at 32 it must have
        // arrived. The unpaid rows go through the same wait to show that nothing comes late.
        stepFrames(kFramesPerSecond / 2 - 2);
        EXPECT_EQ(scene()->getGold(), gold + bounty);
        stepFrames(4);
        EXPECT_EQ(scene()->getGold(), gold + bounty + (row.paid ? 5 : 0));
    }
}

} // namespace
