/*
 * Exercises bullets from creation through waiting and flight to the hit or removal, in a scene
 * with real layers, towers and units. The tests start from one default settings map and override
 * just the keys under test, then make or shoot a bullet and advance the scene in fixed steps of
 * 0.016667 s. Results are read from the bullet, from the children of the layers, and from the
 * recorded sounds and skill journal. Those records accumulate within a test, so they are cleared
 * before a new count begins. A test that inspects a bullet after its removal retains it first and
 * releases it at the end.
 */
#include "game/entities/BQBullet.h"

#include "engine/scene/SpriteFrameCache.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQBulletFactory.h"
#include "game/entities/BQTower.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQCreateBasicInstance.h"
#include "game/gameplay/BQTarget.h"
#include "tests/game/support/BulletBench.h"
#include "tests/game/support/TestEntities.h"
#include "tests/support/CaptureStdout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

namespace {

// Settings of a plain homing arrow. The flight time comes from "t1" over "step", 20 / 30 = 0.667 s
// or about 40 steps, and equal damage ends make the damage exactly 1.
ValueMap arrow(const ValueMap& extra = {})
{
    ValueMap settings{{"type", Value("parabole")}, {"t1", Value(20)}, {"step", Value(30)}, {"towards_unit", Value(true)},
                      {"damage_min", Value(1)},    {"damage_max", Value(1)}};
    // Assignment lets an extra key replace a default such as "type"; an insert would keep the
    // default. A default can't be dropped this way, only overwritten.
    for (const auto& entry : extra) settings[entry.first] = entry.second;
    return settings;
}

// Smallest description of an object that a particle emitter can spawn. The type turns up as the
// spawned node's name, which is how the tests count and order the particles.
ValueMap object(const char* type)
{
    return ValueMap{{"type", Value(type)}};
}

// Adds lookups to the bench: a frame by name, for comparison with what a bullet displays, and the
// spawned objects in the top layer, whose child order shows the order of emission.
class BQBulletGLTest : public bqtest::BulletBench {
protected:
    engine::SpriteFrame* frame(const char* name) const
    {
        return engine::SpriteFrameCache::getInstance()->getSpriteFrameByName(name);
    }
    // The names of the top layer's children that are not bullets, in order.
    std::vector<std::string> topObjects() const
    {
        std::vector<std::string> names;
        // The cast tells bullets from emitted objects by class, so a bullet that shares this layer
        // can't disturb the expected list, whatever its name.
        for (engine::Node* child : BQUtils::getGameplayLayer("top")->getChildren()) {
            if (dynamic_cast<BQBullet*>(child) == nullptr) names.push_back(child->getName());
        }
        return names;
    }
};

// Start and target of most shots: the enemy stands 120 to the right and 66 below, so a default
// shot flies rightwards and down.
const Vec2 kFrom(300.0f, 450.0f);
const Vec2 kEnemy(420.0f, 384.0f);

// The type is matched exactly: a missing, unknown or differently cased one gives a null bullet, so
// callers must check the result. A created bullet carries its type as its name and has no parent
// yet.
TEST_F(BQBulletGLTest, TheRegistryMakesOnlyTheKindsItKnows)
{
    BQUnit* unit = enemy(kEnemy);
    BQTarget* target = BQTarget::create(unit);
    BQBulletFactory* factory = BQBulletFactory::getInstance();
    // arrow() always supplies a type, so the key has to be erased to get a description without
    // one.
    ValueMap untyped = arrow();
    untyped.erase("type");
    EXPECT_EQ(factory->create(untyped, kFrom, target, nullptr, 1), nullptr);
    EXPECT_EQ(factory->create(arrow({{"type", Value("laser")}}), kFrom, target, nullptr, 1), nullptr)
        << "a kind the registry does not list";
    EXPECT_EQ(factory->create(arrow({{"type", Value("PARABOLE")}}), kFrom, target, nullptr, 1), nullptr);
    BQBullet* parabola = factory->create(arrow(), kFrom, target, nullptr, 1);
    ASSERT_NE(parabola, nullptr);
    EXPECT_EQ(parabola->getName(), "parabole");
    EXPECT_EQ(parabola->getParent(), nullptr) << "the caller places it";
    EXPECT_NE(factory->create(arrow({{"type", Value("parabole_swamp_monster")}}), kFrom, target, nullptr, 1), nullptr);
    // The ranged skill's aim-ahead time of a description.
    EXPECT_FLOAT_EQ(BQBullet::readTrajectorySettings(arrow()), 20.0f / 30.0f);
    EXPECT_FLOAT_EQ(BQBullet::readTrajectorySettings(arrow({{"type", Value("parabole_swamp_monster")}})), 0.0f);
}

// A list setting holds one entry per level, picked by level minus one and held at the last entry.
// At level 2 the damage is 2 to 5; at level 5 the lists of three and two entries give 3 and 5. The
// army comes from the source tower and is 0 without one.
TEST_F(BQBulletGLTest, PerLevelValuesAndTheSourcesArmy)
{
    BQTower* tower = placeTower({{"type", Value("shooter")}}, 0);
    BQUnit* unit = enemy(kEnemy);
    const ValueMap settings = arrow({{"damage_min", Value(ValueVector{Value(1), Value(2), Value(3)})},
                                     {"damage_max", Value(ValueVector{Value(4), Value(5)})},
                                     {"animation_travel", Value(ValueVector{Value("fly"), Value("fly2")})},
                                     {"ignore_armor_points", Value(ValueVector{Value(10), Value(20)})}});
    BQBullet* second = make(settings, kFrom, BQTarget::create(unit), tower, 2);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->getDamageMin(), 2);
    EXPECT_EQ(second->getDamageMax(), 5);
    EXPECT_EQ(second->getArmorPenetration(), 20);
    // The stored settings hold the entry already picked for the level, not the list, so readers of
    // getSettings() need no level of their own.
    EXPECT_EQ(BQUtils::getValue(second->getSettings(), "animation_travel").asString(), "fly2");
    EXPECT_EQ(second->getSourceArmy(), 1);
    EXPECT_EQ(second->getSource(), tower);
    // Raising the level afterwards picks from the lists again, so the bullet must still have
    // access to the unresolved lists.
    second->setLevel(5);
    EXPECT_EQ(second->getDamageMin(), 3) << "the last entry serves the higher levels";
    EXPECT_EQ(second->getDamageMax(), 5);

    // "damage" sets both ends; an area turns a unit bullet into an area one when asked.
    BQBullet* flat = make(arrow({{"damage", Value(ValueVector{Value(7), Value(9)})}}), kFrom, BQTarget::create(unit), nullptr, 2);
    EXPECT_EQ(flat->getDamageMin(), 9);
    EXPECT_EQ(flat->getDamageMax(), 9);
    EXPECT_EQ(flat->getSourceArmy(), 0);
    BQBullet* kept = make(arrow({{"damage_area", Value(40)}}), kFrom, BQTarget::create(unit));
    EXPECT_TRUE(kept->isTowardsUnit());
    BQBullet* turned = make(arrow({{"damage_area", Value(40)}, {"flatten_towards_unit", Value(true)}}), kFrom,
                            BQTarget::create(unit));
    EXPECT_FALSE(turned->isTowardsUnit());
    EXPECT_EQ(turned->getDamageArea(), 40);
}

// With a list of frames, "index_animation" selects one counting from 0, so 2 shows the third
// frame. Without it the bullet draws an index itself and must keep it however often the travel
// animation is started.
TEST_F(BQBulletGLTest, AFixedFrameFromAListIsDrawnOnceAndAnIndexOutsideItIsReported)
{
    BQUnit* unit = enemy(kEnemy);
    const ValueVector frames{Value("bench_0001.png"), Value("bench_0002.png"), Value("bench_0003.png")};
    BQBullet* single = shoot(arrow({{"animations", Value(ValueMap{{"fixed_frame", Value("bench_0007.png")}})}}), kFrom, unit);
    EXPECT_EQ(single->getAnimationKind(), BQGameObject::kNoAnimation);
    EXPECT_TRUE(single->isFrameDisplayed(frame("bench_0007.png")));

    BQBullet* chosen = shoot(arrow({{"animations", Value(ValueMap{{"fixed_frame", Value(frames)}})}, {"index_animation", Value(2)}}),
                             kFrom, unit);
    EXPECT_TRUE(chosen->isFrameDisplayed(frame("bench_0003.png")));

    BQBullet* drawn = shoot(arrow({{"animations", Value(ValueMap{{"fixed_frame", Value(frames)}})}}), kFrom, unit);
    const int index = drawn->getAnimationIndex();
    ASSERT_GE(index, 0);
    ASSERT_LT(index, 3);
    // shoot() has already started the travel animation once; these restarts would expose an index
    // that is drawn anew at every start.
    for (int k = 0; k < 5; ++k) drawn->playTravelAnimation();
    EXPECT_EQ(drawn->getAnimationIndex(), index);
    EXPECT_TRUE(drawn->isFrameDisplayed(frame(frames[index].asString().c_str())));

    std::string log;
    BQBullet* outside = nullptr;
    {
        // The capture surrounds both the shot and an extra restart, because the report has to
        // appear for the first start and stay absent for the second.
        bqtest::CaptureStdout capture;
        // Index 3 is the first one outside a list of three, which makes it the boundary case.
        outside = shoot(arrow({{"animations", Value(ValueMap{{"fixed_frame", Value(frames)}})}, {"index_animation", Value(3)}}),
                        kFrom, unit);
        outside->playTravelAnimation();
        log = capture.finish();
    }
    ASSERT_NE(outside, nullptr);
    for (const Value& name : frames) EXPECT_FALSE(outside->isFrameDisplayed(frame(name.asString().c_str())));
    const std::string line = "ERROR: BQBullet: \"index_animation\" 3 of \"parabole\" is outside its 3 fixed frames";
    EXPECT_NE(log.find(line), std::string::npos) << log;
    // The first and the last occurrence coincide only if the line was printed exactly once.
    EXPECT_EQ(log.find(line), log.rfind(line)) << "once per bullet";
}

// With a cooldown of 0 a visible bullet emits one particle per step. After 29 steps 0.4833 s have
// passed, still short of the delay; the 30th step both shows the bullet and emits, and three more
// bring the count to 4.
TEST_F(BQBulletGLTest, AShowDelayHidesTheBulletAndItsParticlesUntilItRunsOut)
{
    BQUnit* unit = enemy(kEnemy);
    const ValueMap particle{{"cooldown", Value(0)}, {"object", Value(object("spark"))}};
    BQBullet* bullet = shoot(arrow({{"show_delay", Value(0.5f)}, {"particle", Value(particle)}}), kFrom, unit);
    EXPECT_FALSE(bullet->isVisible());
    stepFrames(29);
    EXPECT_FALSE(bullet->isVisible());
    EXPECT_EQ(objectsInTop("spark"), 0) << "no particles while hidden";
    stepFrames(1);
    EXPECT_TRUE(bullet->isVisible()) << "30 steps of 0.016667 s reach 0.5 s";
    EXPECT_EQ(objectsInTop("spark"), 1) << "shown, it emits in the same step";
    stepFrames(3);
    EXPECT_EQ(objectsInTop("spark"), 4);
}

// A looping sound belongs to the bullet: it starts once, its id is kept, and removal stops it and
// resets the id to -1. A sound that doesn't loop is played at every travel start and left to run
// out.
TEST_F(BQBulletGLTest, ALoopingTravelSoundStartsOnceAndStopsAtTheRemoval)
{
    BQUnit* unit = enemy(kEnemy);
    // A bullet without any animation plays no travel sound either.
    shoot(arrow({{"travel_sound", Value("whoosh")}}), kFrom, unit)->playTravelAnimation();
    EXPECT_TRUE(sounds().played.empty());
    const Value frame(ValueMap{{"fixed_frame", Value("bench_0007.png")}});
    BQBullet* looping = shoot(arrow({{"travel_sound", Value("whoosh")}, {"release_sound", Value("twang")}, {"animations", frame}}),
                              kFrom, unit);
    // Removal takes the bullet out of its layer, and the id is read after that, so the test needs
    // its own reference.
    looping->retain();
    looping->playTravelAnimation();
    looping->playTravelAnimation();
    EXPECT_EQ(sounds().played, (std::vector<std::string>{"whoosh", "twang"})) << "travel first, with the start";
    // Read before the removal, since the bullet forgets the id when it stops the sound.
    const int id = looping->getTravelSoundId();
    EXPECT_GT(id, 0);
    looping->removeBullet();
    EXPECT_EQ(sounds().stopped, std::vector<int>{id});
    EXPECT_EQ(looping->getTravelSoundId(), -1);
    looping->release();

    sounds().played.clear();
    sounds().stopped.clear();
    BQBullet* once =
        shoot(arrow({{"travel_sound", Value("whoosh")}, {"travel_sound_loop", Value(false)}, {"animations", frame}}), kFrom, unit);
    once->playTravelAnimation();
    // One play comes from shoot() and the other from the explicit restart.
    EXPECT_EQ(sounds().played, (std::vector<std::string>{"whoosh", "whoosh"})) << "each travel start plays it";
    once->removeBullet();
    EXPECT_TRUE(sounds().stopped.empty());
}

// Type 2 spins by "angle" degrees per second, positive when the aim point lies to the right and
// negative when it lies to the left; type 3 holds "angle"; type 1 follows the flight direction.
// Six steps are about 0.1 s, hence 36 degrees either way.
TEST_F(BQBulletGLTest, RotationTypesSpinTowardsTheAimPointsSideFaceTheFlightOrStayFixed)
{
    BQUnit* unit = enemy(kEnemy);
    const ValueMap spin{{"type", Value(2)}, {"angle", Value(360)}};
    BQBullet* right = shoot(arrow({{"rotation", Value(spin)}}), kFrom, unit);
    // Starting at x 500 puts the enemy at x 420 on the left, which reverses the spin.
    BQBullet* left = shoot(arrow({{"rotation", Value(spin)}}), Vec2(500, 450), unit);
    BQBullet* fixed = shoot(arrow({{"rotation", Value(ValueMap{{"type", Value(3)}, {"angle", Value(33)}})}}), kFrom, unit);
    // Zero "g" makes the path straight, so the direction after six steps still equals the one from
    // start to hit point.
    BQBullet* facing = shoot(arrow({{"rotation", Value(ValueMap{{"type", Value(1)}})}, {"g", Value(0)}}), kFrom, unit);
    stepFrames(6);
    EXPECT_NEAR(right->getRotation(), 6 * 360 * 0.016667f, 0.01f);
    EXPECT_NEAR(left->getRotation(), -6 * 360 * 0.016667f, 0.01f);
    EXPECT_FLOAT_EQ(fixed->getRotation(), 33.0f);
    // A straight flight down to the right: 180 minus its angle, as the frames are drawn pointing left.
    const Vec2 way = unit->getHitPosition() - kFrom;
    // The factor 57.29578 converts radians to degrees. A downward flight has a negative angle, so
    // the expected rotation is above 180: a direction of -30 degrees would give 210.
    EXPECT_NEAR(facing->getRotation(), 180.0f - std::atan2(way.y, way.x) * 57.29578f, 0.01f);
}

TEST_F(BQBulletGLTest, IntercalatedParticlesAlternateStartingWithTheFirstObject)
{
    BQUnit* unit = enemy(kEnemy);
    const ValueMap particle{{"cooldown", Value(0)},
                            {"has_intercalate", Value(true)},
                            {"object", Value(object("spark_a"))},
                            {"object_swap", Value(object("spark_b"))}};
    BQBullet* alternating = shoot(arrow({{"particle", Value(particle)}}), kFrom, unit);
    stepFrames(4);
    EXPECT_EQ(topObjects(), (std::vector<std::string>{"spark_a", "spark_b", "spark_a", "spark_b"}));

    // Without intercalation: the first object until "delay_swap" runs out, then the swap.
    alternating->removeBullet();
    // Copied by value, because removing a child changes the layer's own list during the loop.
    const engine::Vector<engine::Node*> children = BQUtils::getGameplayLayer("top")->getChildren();
    for (engine::Node* child : children) {
        if (dynamic_cast<BQBullet*>(child) == nullptr) child->removeFromParentAndCleanup(true);
    }
    // The steps end at about 0.017, 0.033, 0.050 and 0.067 s. The first two lie within the 0.04 s
    // delay and emit the first object, the other two emit the swap.
    const ValueMap delayed{{"cooldown", Value(0)}, {"delay_swap", Value(0.04f)},
                           {"object", Value(object("spark_a"))}, {"object_swap", Value(object("spark_b"))}};
    shoot(arrow({{"particle", Value(delayed)}}), kFrom, unit);
    stepFrames(4);
    EXPECT_EQ(topObjects(), (std::vector<std::string>{"spark_a", "spark_a", "spark_b", "spark_b"}));
}

// Removal detaches and deactivates the bullet and tells the level's listeners. A second call must
// not tell them again, or their skills would react twice to one bullet.
TEST_F(BQBulletGLTest, RemovingABulletTwiceDoesNothingTheSecondTime)
{
    // The skill kind is registered before the object that uses it is placed.
    bqtest::registerTestSkill({"test"});
    BQCommonObject* watcher = placeObject({{"type", Value("watcher")},
                                           {"skills", Value(ValueVector{Value(ValueMap{{"key", Value("test")}, {"id", Value("watch")}})})}},
                                          Vec2());
    ASSERT_TRUE(scene()->getTargetListeners().contains(watcher)) << "level objects hear of removals";
    BQUnit* unit = enemy(kEnemy);
    BQBullet* bullet = shoot(arrow({{"notify_zeroing", Value(true)}}), kFrom, unit);
    // Keeps the bullet alive for the second removeBullet(), which would otherwise run on an object
    // its layer has let go.
    bullet->retain();
    bqtest::journal().clear();
    bullet->removeBullet();
    EXPECT_FALSE(bullet->isActive());
    EXPECT_EQ(bullet->getParent(), nullptr);
    bullet->removeBullet();
    // One entry after two calls; it is made of the skill's id and the event's name.
    EXPECT_EQ(bqtest::journalEntries(".object_removed"), std::vector<std::string>{"watch.object_removed"});
    bullet->release();
}

// Made without a target, the bullet idles as a child of its tower: start animation, then the idle
// loop, with idle particles and no release sound. launch() gives it a target and a layer, and from
// there it flies, hits and disappears like a shot one.
TEST_F(BQBulletGLTest, AnIdleBulletWaitsAndAtLaunchFliesWithoutItsStartAgain)
{
    BQTower* tower = placeTower({{"type", Value("keeper")}}, 0);
    const ValueMap settings = arrow({{"animations", Value(ValueMap{{"animations_file", Value(kAnimationFile)}})},
                                     {"idle_movement", Value(2)},
                                     {"particle_on_idle", Value(ValueMap{{"cooldown", Value(0)}, {"object", Value(object("idle_spark"))}})},
                                     {"particle", Value(ValueMap{{"cooldown", Value(0)}, {"object", Value(object("flying_spark"))}})},
                                     {"release_sound", Value("twang")}});
    // Leaves only the sounds of this bullet in the record, whatever placing the tower may have
    // played.
    sounds().played.clear();
    // The position is relative to the tower, since the test then adds the bullet to the tower and
    // not to a layer.
    BQBullet* bullet = make(settings, Vec2(0, 40), nullptr, tower);
    ASSERT_NE(bullet, nullptr);
    bullet->retain();
    tower->addChild(bullet, 2);
    EXPECT_TRUE(bullet->isIdle());
    EXPECT_TRUE(sounds().played.empty()) << "an idle bullet is not released yet";
    EXPECT_EQ(shownBulletAnimation(bullet), "start");
    // The start lasts 3 frames of 0.033 s.
    stepFrames(5);
    EXPECT_EQ(shownBulletAnimation(bullet), "start");
    stepFrames(8);
    EXPECT_EQ(shownBulletAnimation(bullet), "idle") << "the start is followed by the idle loop";
    int idleSparks = 0;
    for (engine::Node* child : tower->getChildren()) idleSparks += child->getName() == "idle_spark" ? 1 : 0;
    EXPECT_GE(idleSparks, 12) << "idle particles stay with the bullet's parent";
    EXPECT_EQ(objectsInTop("flying_spark"), 0);

    BQUnit* unit = enemy(kEnemy);
    // Taken before launch() because the change of parent also changes the coordinate space. Only
    // the world position can show that the bullet didn't jump.
    const Vec2 screen = tower->convertToWorldSpace(bullet->getPosition());
    bullet->launch(BQTarget::create(unit), BQUtils::getGameplayLayer("bullets"));
    EXPECT_EQ(bullet->getParent(), BQUtils::getGameplayLayer("bullets"));
    EXPECT_EQ(BQUtils::getGameplayLayer("bullets")->convertToWorldSpace(bullet->getPosition()), screen);
    EXPECT_EQ(shownBulletAnimation(bullet), "travel") << "no start animation at launch";
    EXPECT_EQ(sounds().played, std::vector<std::string>{"twang"});
    stepFrames(3);
    EXPECT_EQ(objectsInTop("flying_spark"), 3);
    // Its curve starts where it waited on the tower.
    EXPECT_LT(bullet->getPosition().distance(tower->getPosition() + Vec2(0, 40)), 25.0f);
    // The three steps above already belong to the flight of about 40 steps, so fewer remain here.
    // The wait ends at the first change of the enemy's 100 health, and the limit of 60 keeps a
    // miss from looping forever.
    const int steps = stepUntil([unit] { return unit->getHealth() != 100; }, 60);
    EXPECT_EQ(steps, 36);
    EXPECT_EQ(unit->getHealth(), 99);
    // Without hit objects its own "hit" animation (2 frames) plays, then it goes.
    EXPECT_TRUE(bullet->isHitAnimationPlaying());
    // The bullet stays in its layer while the hit animation plays and then leaves it. The
    // condition reads the bullet after that moment, which the retain above makes possible.
    const int hitSteps = stepUntil([bullet] { return bullet->getParent() == nullptr; }, 60);
    EXPECT_GE(hitSteps, 2);
    EXPECT_LE(hitSteps, 6);
    bullet->release();
}

} // namespace
