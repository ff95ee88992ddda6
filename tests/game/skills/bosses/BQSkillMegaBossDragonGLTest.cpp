// The ice dragon's horn and freeze on the skill bench: the shot patterns by "max_effects", the shots' flight
// and the rain at the skill's level; the freeze's sides by level, its bursts without repeats, its timing and
// shake; and the data the skills keep within bounds.
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/foundation/Director.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQUnitFactory.h"
#include "game/entities/BQUnitMegaBossDragon.h"
#include "game/gameplay/BQLayerEntities.h"
#include "game/skills/bosses/BQSkillMegaBossDragonFreeze.h"
#include "game/skills/bosses/BQSkillMegaBossDragonHorn.h"
#include "tests/game/support/SkillBench.h"
#include "tests/support/CaptureStdout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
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

// The settings of a plain effect object carrying a name tag. "bench_mark" is what the tests later
// pass to markedObjects to find it, and "destroy_after_anim" false keeps it on the layer after its
// animation, so that a count taken long after the cast is still complete.
ValueMap marked(const char* mark)
{
    return ValueMap{{"key", Value("fx_with_animation")}, {"bench_mark", Value(mark)},
                    {"destroy_after_anim", Value(false)}};
}

// Builds the list form in which the settings hold numbers, such as "max_effects" and
// "level_cooldown"; an empty initializer gives an empty list, which one of the shot count cases
// relies on.
ValueVector ints(std::initializer_list<int> values)
{
    ValueVector list;
    for (int value : values) list.emplace_back(value);
    return list;
}

// Four points a side, each side on its own x band: a breath's origin tells its side.
ValueVector side(float x)
{
    ValueVector points;
    for (int i = 0; i < 4; ++i) {
        // For x = 100 the points are (100, 300), (110, 320), (120, 340) and (130, 360). No two
        // share an x, so the x alone identifies a point within its side, and the one shared
        // "move_by" lets a test work back from where a breath ended to where it began.
        points.emplace_back(ValueMap{{"pos", Value(at(x + 10.0f * i, 300.0f + 20.0f * i))},
                                     {"move_by", Value(at(-60.0f, -30.0f))}});
    }
    return points;
}

// One "breath" event of the trace: the frame counted from _start, and the point the event names as
// its origin.
struct Breath {
    int frame;
    Vec2 origin;
};

// The fixture for both skills. A test builds the settings with horn() or freeze(), dragon() puts a
// boss with that one skill on the bench and restarts the clock, and the results are read from the
// trace and from the objects left in the layers.
class BQSkillMegaBossDragonGLTest : public bqtest::SkillBench {
protected:
    void writeLevelFiles() override
    {
        // The horn's shots are drawn from this sprite frame, and SetUp loads the sheet into the
        // frame cache by the same file name, so the two names have to stay alike.
        writeSheet("shots.plist", "shots.png", {{"mega_boss_dragon_proyectile.png", 6, 16}});
    }
    void SetUp() override
    {
        SkillBench::SetUp();
        engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("shots.plist");
        // Both shorter than the skills' delayed steps, which still come after the finish.
        addAnimation("idle", 2);
        addAnimation("shoot", 10);
        addAnimation("fire", 10);
    }

    // Places a boss whose list of skills holds just the given one. Each call also restarts the
    // frame count, so a test that loops over cases reads frames relative to the latest boss.
    BQUnitMegaBossDragon* dragon(const ValueMap& skill)
    {
        ValueMap settings = withAnimations({{"walk_type", Value(2)}, {"health", Value(1000)}, {"is_boss", Value(true)},
                                            {"level_cooldown", Value(ints({600}))}},
                                           {"idle", "shoot", "fire"});
        settings["skills"] = Value(ValueVector{Value(skill)});
        BQUnit* unit = BQUnitFactory::getInstance()->create("mega_boss_dragon", settings, Vec2(487, 450), nullptr, 0,
                                                            0, 0, 1);
        // EXPECT and an early return stand in for ASSERT, because the fatal assertions of gtest
        // return without a value and so cannot be used in a function that returns one.
        EXPECT_NE(unit, nullptr);
        if (unit == nullptr) return nullptr;
        entities()->addChild(unit);
        scene()->registerEntity(unit);
        // Taken once the boss is in the scene and before any frame is stepped, so frame 0 is the
        // moment of placing.
        _start = engine::Director::getInstance()->getTotalFrames();
        return dynamic_cast<BQUnitMegaBossDragon*>(unit);
    }
    // "max_effects" sits in the rain's settings and not in the skill's own, while "level" is the
    // skill's; the tests check that the shot count comes from the first and that the second
    // reaches the rain.
    static ValueMap horn(const ValueVector& maxEffects, int level)
    {
        ValueMap rain = marked("rain");
        rain["max_effects"] = Value(maxEffects);
        return ValueMap{{"key", Value("mega_boss_dragon_horn")}, {"id", Value("horn")}, {"type", Value(2)},
                        {"level", Value(level)}, {"rain_controller", Value(rain)}, {"smoke", Value(marked("smoke"))}};
    }
    // The sides lie on separate x bands: left 100 to 130, right 400 to 430, center 700 to 730. The
    // tests split them at 300 and 600, so moving a band means moving those limits too. Only the
    // center can be replaced, for the case with too few points.
    static ValueMap freeze(int level, ValueVector center = side(700.0f))
    {
        const ValueMap positions{{"left", Value(side(100.0f))}, {"right", Value(side(400.0f))},
                                 {"center", Value(std::move(center))}};
        return ValueMap{{"key", Value("mega_boss_dragon_freeze")}, {"id", Value("freeze")}, {"type", Value(2)},
                        {"level", Value(level)}, {"breath", Value(marked("breath"))},
                        {"breath_positions", Value(positions)}};
    }

    // The shots flying in the decals: plain sprites behind the dragon.
    static std::vector<engine::Sprite*> shots()
    {
        std::vector<engine::Sprite*> found;
        for (engine::Node* child : BQUtils::getGameplayLayer("decals")->getChildren()) {
            auto* sprite = dynamic_cast<engine::Sprite*>(child);
            // The smoke shares the decals layer with the shots, but it is a game object, so the
            // failed cast to BQGameObject rules it out; the z order of -4 then keeps just the
            // sprites behind the dragon.
            if (sprite != nullptr && dynamic_cast<BQGameObject*>(child) == nullptr && child->getLocalZOrder() == -4) {
                found.push_back(sprite);
            }
        }
        return found;
    }
    int frameNow() const { return static_cast<int>(engine::Director::getInstance()->getTotalFrames() - _start); }
    // The frames of the skill's trace events that begin with the text.
    std::vector<int> framesOf(const std::string& event) const
    {
        std::vector<int> frames;
        for (const BQSkillTraceEntry& entry : trace()) {
            // Compares only the beginning of the event, so "volley" also matches an event that
            // carries more text after the word.
            if (entry.event.compare(0, event.size(), event) == 0) frames.push_back(static_cast<int>(entry.frame - _start));
        }
        return frames;
    }
    std::vector<Breath> breaths() const
    {
        std::vector<Breath> found;
        for (const BQSkillTraceEntry& entry : trace()) {
            float x = 0.0f;
            float y = 0.0f;
            // Both numbers have to be read for the entry to count, so events that are not a breath
            // with its two coordinates are passed over.
            if (std::sscanf(entry.event.c_str(), "breath %f,%f", &x, &y) == 2) {
                found.push_back({static_cast<int>(entry.frame - _start), Vec2(x, y)});
            }
        }
        return found;
    }

    // The director's total frame count when the current dragon was placed; the frame numbers the
    // helpers return are relative to it.
    unsigned int _start = 0;
};

TEST_F(BQSkillMegaBossDragonGLTest, EachShotCountFiresItsPatternOfPointsWithSmokeAndTheRainAtTheSkillsLevel)
{
    // Every pattern is symmetrical about point 3: where index i fires, 6 - i fires too. The odd
    // counts use the middle point and the even ones leave it out, so 4 shots are {1, 2, 4, 5} and
    // 5 shots add the 3.
    const std::map<int, std::vector<int>> patterns{{1, {3}},          {2, {2, 4}},          {3, {2, 3, 4}},
                                                   {4, {1, 2, 4, 5}}, {5, {1, 2, 3, 4, 5}}, {6, {0, 1, 2, 4, 5, 6}},
                                                   {7, {0, 1, 2, 3, 4, 5, 6}}};
    for (const auto& [count, indices] : patterns) {
        SCOPED_TRACE(count);
        BQUnitMegaBossDragon* boss = dragon(horn(ints({count}), 1));
        auto* skill = dynamic_cast<BQSkillMegaBossDragonHorn*>(boss->getSkill("horn"));
        ASSERT_NE(skill, nullptr);
        // The trace still holds the volley of the previous count, which would end the wait below
        // at once.
        clearTrace();
        boss->startOrQueueSkill(skill);
        // 0.6 s at 60 frames a second is frame 36. The wait ends on the frame of the volley
        // itself, so the shots are read below while still at their starting points.
        const int volley = stepUntil([&] { return !framesOf("volley").empty(); }, 60);
        EXPECT_NEAR(volley, 36, 1) << "0.6 s after the start";
        EXPECT_FALSE(framesOf("finish").empty()) << "the short \"shoot\" finished first";

        // Sets of whole coordinates make the comparison independent of the order in which the
        // shots were added to the layer.
        std::set<std::pair<int, int>> expected;
        std::set<std::pair<int, int>> fired;
        for (int index : indices) {
            const auto& point = skill->shotPoint(index);
            expected.insert({static_cast<int>(point.position.x), static_cast<int>(point.position.y)});
        }
        const std::vector<engine::Sprite*> flying = shots();
        // A fatal check, since flying[0] is used further down and an empty list would make that
        // invalid.
        ASSERT_EQ(flying.size(), indices.size());
        for (engine::Sprite* shot : flying) {
            fired.insert({static_cast<int>(std::lround(shot->getPositionX())), static_cast<int>(std::lround(shot->getPositionY()))});
            // The shots to the left of x = 450 are turned to 270 degrees and mirrored, the others
            // are turned to 90 and left as they are.
            const bool left = shot->getPositionX() < 450.0f;
            EXPECT_EQ(shot->getRotation(), left ? 270.0f : 90.0f);
            EXPECT_EQ(shot->isFlippedX(), left);
        }
        EXPECT_EQ(fired, expected);
        const std::vector<BQCommonObject*> smoke = markedObjects("decals", "smoke");
        ASSERT_EQ(smoke.size(), indices.size());
        for (BQCommonObject* puff : smoke) {
            // Each puff stands 25 points above its shot's point, so 25 is taken off before looking
            // it up among the expected points.
            EXPECT_EQ(expected.count({static_cast<int>(puff->getPositionX()), static_cast<int>(puff->getPositionY()) - 25}), 1u);
        }
        const std::vector<BQCommonObject*> rain = markedObjects("entities", "rain");
        // One rain for the whole volley, whether it has one shot or seven.
        ASSERT_EQ(rain.size(), 1u);
        EXPECT_EQ(BQUtils::getValue(rain[0]->getSettings(), "level").asInt(), 1);

        // The shots rise 400 points in 0.3 s and are gone.
        const float startY = flying[0]->getPositionY();
        // The list holds plain pointers, and a shot that leaves its parent could be freed. The
        // extra reference keeps it alive so that its missing parent can be checked, and it is
        // given back right after.
        flying[0]->retain();
        // 9 frames are 0.15 s, half of the 0.3 s flight and so about 200 of the 400 points. The
        // tolerance of 25 is a little over one frame of flight, 400 / 18 = 22 points.
        stepFrames(9);
        EXPECT_NEAR(flying[0]->getPositionY() - startY, 200.0f, 25.0f);
        // 9 + 12 = 21 frames, or 0.35 s, a little past the end of the flight.
        stepFrames(12);
        EXPECT_EQ(flying[0]->getParent(), nullptr);
        flying[0]->release();
        EXPECT_TRUE(shots().empty());
        // Marked objects do not go away by themselves here, so they are taken out by hand;
        // otherwise the next count would find this one's smoke and rain as well.
        for (BQCommonObject* object : smoke) object->removeFromParent();
        for (BQCommonObject* object : rain) object->removeFromParent();
        boss->removeUnit(false);
    }
}

TEST_F(BQSkillMegaBossDragonGLTest, TheShotCountFollowsTheLevelAndStaysWithinOneToSeven)
{
    // One list of "max_effects" with the level it is read at, the count it must give, and whether
    // the count had to be forced into range and logged.
    struct Case {
        ValueVector maxEffects;
        int level;
        int shots;
        bool logged;
    };
    // Level n reads the n-th entry and a level past the end keeps the last one, so {2, 4, 7} gives
    // 7 at level 3 and at level 5. A 0 is raised to 1, a 9 is lowered to 7 and an empty list gives
    // 1, each with a message.
    const std::vector<Case> cases{{ints({2, 4, 7}), 1, 2, false}, {ints({2, 4, 7}), 2, 4, false},
                                  {ints({2, 4, 7}), 3, 7, false}, {ints({2, 4, 7}), 5, 7, false},
                                  {ints({0}), 1, 1, true},        {ints({9}), 1, 7, true},
                                  {ints({}), 1, 1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << c.level << ", " << c.shots << " shots");
        BQUnitMegaBossDragon* boss = dragon(horn(c.maxEffects, 1));
        auto* skill = dynamic_cast<BQSkillMegaBossDragonHorn*>(boss->getSkill("horn"));
        ASSERT_NE(skill, nullptr);
        // The skill is built at level 1 and raised afterwards, so this also shows that the count
        // follows the current level and is not fixed when the skill is created.
        skill->upgradeToLevel(c.level);
        // Opened after the boss is built and upgraded, so that only what shotCount() itself prints
        // is searched.
        bqtest::CaptureStdout out;
        EXPECT_EQ(skill->shotCount(), c.shots);
        EXPECT_EQ(out.finish().find("is outside 1..7") != std::string::npos, c.logged);
        boss->removeUnit(false);
    }
}

TEST_F(BQSkillMegaBossDragonGLTest, AtLevelOneOneSideGetsTwoVolleysOfTwelveBreathsAtTheFixedMomentsAndTheScreenShakes)
{
    BQUnitMegaBossDragon* boss = dragon(freeze(1));
    auto* skill = dynamic_cast<BQSkillMegaBossDragonFreeze*>(boss->getSkill("freeze"));
    ASSERT_NE(skill, nullptr);
    clearTrace();
    boss->startOrQueueSkill(skill);
    // The breaths' frames are counted from the placing of the dragon; subtracting this turns them
    // into frames since the cast.
    const int begun = frameNow();
    std::vector<bool> shaking;
    for (int i = 0; i < 120; ++i) {
        stepFrames(1);
        // Entry i holds the state after i + 1 frames, hence the "frame - 1" when it is read below.
        // The shake is sideways only, so y has to stay at 0 throughout.
        shaking.push_back(scene()->getPositionX() != 0.0f);
        EXPECT_EQ(scene()->getPositionY(), 0.0f);
    }
    const std::vector<Breath> made = breaths();
    ASSERT_EQ(made.size(), 24u);
    // The test does not know beforehand which side is chosen. The first breath tells, and the
    // angle and all the other breaths are held to that side.
    const bool left = made[0].origin.x < 300.0f;
    EXPECT_EQ(skill->getAngle(), left ? 135.0f : 45.0f);
    std::map<int, int> perFrame;
    for (const Breath& breath : made) {
        EXPECT_EQ(breath.origin.x < 300.0f, left) << "one side only";
        ++perFrame[breath.frame - begun];
    }
    // 0.15 s to the action, then 0.38, 0.46, 0.54, 0.68 ... 1.44 s: two breaths at each moment.
    std::vector<int> expected;
    // The first moment is 0.15 + 0.3 + 0.08 = 0.53 s, frame 32, and the last is 0.15 + 1.2 + 0.24
    // = 1.59 s, frame 95. A burst's last breath comes before the next burst's first, so the list
    // is in rising order.
    for (int burst = 1; burst <= 4; ++burst) {
        for (int k = 1; k <= 3; ++k) expected.push_back(static_cast<int>(std::lround((0.15f + 0.3f * burst + 0.08f * k) * 60)));
    }
    // Twelve moments for 24 breaths. If the two volleys drifted apart by a frame, the map would
    // hold more keys than that.
    ASSERT_EQ(perFrame.size(), expected.size());
    // The map is walked in rising order of frame, as the expected list is, so the two can be
    // compared pair by pair.
    auto moment = perFrame.begin();
    for (int frame : expected) {
        EXPECT_NEAR(moment->first, frame, 1);
        EXPECT_EQ(moment->second, 2);
        ++moment;
    }
    // The shake from 0.65 s to 1.85 s after the start (0.5 s and 1.2 s after the action).
    for (int frame = 1; frame <= 120; ++frame) {
        // 0.65 s is frame 39 and 1.85 s is frame 111; one more frame is allowed at each end.
        if (frame < 38 || frame > 112) {
            EXPECT_FALSE(shaking[frame - 1]) << frame;
        }
    }
    int shaken = 0;
    for (int frame = 41; frame <= 108; ++frame) shaken += shaking[frame - 1];
    // 68 frames are looked at and more than 60 must be off centre; not all of them, because a
    // shaking scene may pass through x = 0 on some frame.
    EXPECT_GT(shaken, 60);
    // Each breath moves by its point's vector in 0.633 s.
    const std::vector<BQCommonObject*> objects = markedObjects("top", "breath");
    ASSERT_EQ(objects.size(), 24u);
    EXPECT_EQ(objects[0]->getRotation(), skill->getAngle());
}

TEST_F(BQSkillMegaBossDragonGLTest, AtLevelThreeBothSidesAndTwiceTheMiddleBreatheWithoutRepeatsInABurst)
{
    BQUnitMegaBossDragon* boss = dragon(freeze(3));
    auto* skill = dynamic_cast<BQSkillMegaBossDragonFreeze*>(boss->getSkill("freeze"));
    ASSERT_NE(skill, nullptr);
    EXPECT_TRUE(skill->breathesLeft() && skill->breathesRight() && skill->breathesMiddle());
    boss->startOrQueueSkill(skill);
    // The last breath comes at about frame 95, so 110 frames cover the whole cast.
    stepFrames(110);
    const std::vector<Breath> made = breaths();
    ASSERT_EQ(made.size(), 48u);
    // Side, then frame, then the x of each breath. The inner map sorts by frame, which keeps a
    // side's breaths in the order they were made.
    std::map<std::string, std::map<int, std::vector<float>>> bySide;
    for (const Breath& breath : made) {
        const std::string name = breath.origin.x < 300.0f ? "left" : breath.origin.x < 600.0f ? "right" : "center";
        bySide[name][breath.frame].push_back(breath.origin.x);
    }
    int left = 0;
    int right = 0;
    int center = 0;
    for (const auto& [frame, xs] : bySide["left"]) left += static_cast<int>(xs.size());
    for (const auto& [frame, xs] : bySide["right"]) right += static_cast<int>(xs.size());
    for (const auto& [frame, xs] : bySide["center"]) center += static_cast<int>(xs.size());
    EXPECT_EQ(left, 12);
    EXPECT_EQ(right, 12);
    EXPECT_EQ(center, 24);
    // A burst of one side is three breaths 0.08 s apart from three different points.
    for (const char* name : {"left", "right"}) {
        SCOPED_TRACE(name);
        std::vector<float> xs;
        // The left and right sides make 12 breaths each over the twelve moments, so once joined in
        // time order every run of three is one burst.
        for (const auto& [frame, at] : bySide[name]) xs.insert(xs.end(), at.begin(), at.end());
        ASSERT_EQ(xs.size(), 12u);
        for (std::size_t burst = 0; burst < 4; ++burst) {
            const std::set<float> distinct(xs.begin() + 3 * burst, xs.begin() + 3 * burst + 3);
            EXPECT_EQ(distinct.size(), 3u) << burst;
        }
    }
    std::map<float, int> angles;
    for (BQCommonObject* object : markedObjects("top", "breath")) {
        ++angles[object->getRotation()];
    }
    // 36 are the 12 of the right side and the 24 of the center, 12 are those of the left.
    EXPECT_EQ(angles, (std::map<float, int>{{45.0f, 36}, {135.0f, 12}})) << "the left side at 135, the rest at 45";
    // Each breath has moved from its point by the point's vector.
    stepFrames(40);
    std::set<std::pair<int, int>> points;
    for (float x : {100.0f, 400.0f, 700.0f}) {
        for (const Value& point : side(x)) {
            const Vec2 pos = BQUtils::getVec2(point.asValueMap().at("pos").asValueMap());
            points.insert({static_cast<int>(pos.x), static_cast<int>(pos.y)});
        }
    }
    for (BQCommonObject* object : markedObjects("top", "breath")) {
        // Undoes the "move_by" of (-60, -30): a breath that ended at (40, 270) must have begun at
        // (100, 300). By now 150 frames have passed, and a last breath made at frame 95 needs only
        // 38 more to arrive.
        const std::pair<int, int> from{static_cast<int>(std::lround(object->getPositionX() + 60.0f)),
                                       static_cast<int>(std::lround(object->getPositionY() + 30.0f))};
        EXPECT_EQ(points.count(from), 1u) << from.first << "," << from.second;
    }
}

TEST_F(BQSkillMegaBossDragonGLTest, ALevelAboveThreeBreathesAsThreeAndASideWithTooFewPointsIsLeftOut)
{
    struct Case {
        int level;
        ValueVector center;
        std::size_t breaths;
        const char* logged;
    };
    ValueVector shortCenter = side(700.0f);
    // Two points cannot fill a burst of three breaths without a repeat, so this side is the one to
    // be refused.
    shortCenter.resize(2);
    const std::vector<Case> cases{{4, side(700.0f), 48, "level 4 above 3 breathes as level 3"},
                                  {3, shortCenter, 36, "\"center\" has 2 points, fewer than 3: side left out"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        clearTrace();
        // Opened before the dragon is built, so the message is caught whether it is printed while
        // the settings are read or during the cast.
        bqtest::CaptureStdout out;
        BQUnitMegaBossDragon* boss = dragon(freeze(c.level, c.center));
        auto* skill = dynamic_cast<BQSkillMegaBossDragonFreeze*>(boss->getSkill("freeze"));
        ASSERT_NE(skill, nullptr);
        boss->startOrQueueSkill(skill);
        stepFrames(110);
        EXPECT_NE(out.finish().find(c.logged), std::string::npos);
        EXPECT_EQ(breaths().size(), c.breaths);
        for (BQCommonObject* object : markedObjects("top", "breath")) object->removeFromParent();
        boss->removeUnit(false);
    }
}

TEST_F(BQSkillMegaBossDragonGLTest, ACastCutShortByAStunFiresNoVolleyAndBreathesNoMore)
{
    for (const ValueMap& settings : {horn(ints({3}), 1), freeze(1)}) {
        const std::string id = settings.at("id").asString();
        SCOPED_TRACE(id);
        clearTrace();
        BQUnitMegaBossDragon* boss = dragon(settings);
        boss->startOrQueueSkill(boss->getSkill(id));
        // 6 frames are 0.1 s, before the freeze's action at 0.15 s and well before the horn's
        // volley at 0.6 s, so the stun lands while both are still preparing.
        stepFrames(6);
        boss->stun();
        // Long enough for the whole cast had it gone on: the horn's volley would come at frame 36
        // and the freeze's last breath at about 95.
        stepFrames(120);
        EXPECT_TRUE(framesOf("volley").empty());
        EXPECT_TRUE(breaths().empty());
        EXPECT_TRUE(shots().empty());
        // The next cast plays whole.
        boss->startOrQueueSkill(boss->getSkill(id));
        stepFrames(120);
        EXPECT_FALSE(framesOf("volley").empty());
        // Each skill leaves its own kind of objects, and all three layers are cleared whichever
        // one ran; a list that is empty costs nothing.
        for (BQCommonObject* object : markedObjects("top", "breath")) object->removeFromParent();
        for (BQCommonObject* object : markedObjects("decals", "smoke")) object->removeFromParent();
        for (BQCommonObject* object : markedObjects("entities", "rain")) object->removeFromParent();
        boss->removeUnit(false);
    }
}

} // namespace
