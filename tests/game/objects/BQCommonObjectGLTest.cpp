/*
 * Tests the common level object inside a bench scene: what its settings do to its looks, which
 * references it keeps, and how it joins and leaves the level's list of removal listeners. Further
 * cases cover its sounds, its self-restarting and looped actions, and the trace lines it causes.
 * Four small subclasses record what a hook sees or open a protected helper. The fixture's make
 * leaves an object without a layer, while place puts it into one, so tests of clean-up and of
 * timed actions mostly use place. Time passes only through stepFrames, and captured output is read
 * after finish.
 */
#include "game/objects/BQCommonObject.h"

#include "engine/foundation/Director.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/ActionManager.h"
#include "engine/scene/Animation.h"
#include "engine/scene/AnimationCache.h"
#include "engine/scene/Scene.h"
#include "game/app/BQRandom.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/entities/BQUnitFactory.h"
#include "game/gameplay/BQCreateBasicInstance.h"
#include "game/gameplay/BQLayerDecals.h"
#include "game/gameplay/BQLayerEntities.h"
#include "game/gameplay/BQTarget.h"
#include "game/gameplay/BQTouchTarget.h"
#include "game/objects/BQCommonObjectFactory.h"
#include "game/objects/BQCommonObjectTrace.h"
#include "tests/game/support/ObjectBench.h"
#include "tests/support/CaptureStdout.h"
#include "tests/support/Frames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

namespace {

// A kind that records what its level, target and owner are when loadLevelSettings runs, and may refuse its
// own init after the common one.
class ProbeObject : public BQCommonObject {
public:
    // The common init runs first, so a refusal comes when the object already listens for removals
    // and may have started its initial sound. The refusal test depends on that order.
    bool init(ValueMap settings, Vec2 position, BQTarget* target, BQUnit* owner) override
    {
        if (!BQCommonObject::init(std::move(settings), position, target, owner)) return false;
        // The parameter was moved into the call above, so its contents can no longer be relied on;
        // the member is read instead. Without the key the value reads as false and the object is
        // accepted.
        return !BQUtils::getValue(_settings, "probe_refuse").asBool();
    }
    // Copies the members as they stand at the moment of the call. Reading them after init would
    // show the final values and hide the order in which init sets them.
    void loadLevelSettings() override
    {
        levelSeen = _level;
        targetSeen = _target;
        ownerSeen = _owner;
        ++loads;
    }

    // Starts at 0, which differs from the default level 1, so a hook that never ran cannot pass
    // for one that saw level 1.
    int levelSeen = 0;
    // Null is both the start value and the value the test expects, so it proves something only
    // together with loads being 1.
    BQTarget* targetSeen = nullptr;
    BQUnit* ownerSeen = nullptr;
    // Counts the calls, so a setLevel that loaded the values again would show as 2.
    int loads = 0;
};

// A level object waiting for a tapped point, as the caravan spawner does.
class WaitingObject : public BQCommonObject {
public:
    // Returning true accepts the point, which ends the wait held by BQTouchTarget. The point is
    // stored first, so the test can compare it with the tap.
    bool onTouchTargetPosition(int /*mode*/, const Vec2& position, const ValueMap& /*parameters*/) override
    {
        taps.push_back(position);
        return true;
    }

    std::vector<Vec2> taps;
};

// A self-repeating chain: each turn counts and runs its steps, then asks for the next turn.
class ChainObject : public BQCommonObject {
public:
    // Stops after 100 turns, so a chain that would turn for ever in one pass fails instead of hanging.
    void start()
    {
        // The callback holds a bare this, so a waiting turn must not outlive the object; the chain
        // test checks that clean-up drops it. Once 100 turns are counted nothing more is asked for
        // and the chain ends.
        if (turns < 100) restartChain(0, [this] { turn(); });
    }

    int turns = 0;
    // "wait": a wait of 0; any other text: an animation of that name.
    std::string stepKind = "wait";

private:
    // Closes the circle: start asks restartChain for a turn, the turn runs its step, and the
    // CallFunc at the end of the sequence calls start again. The count rises before the step runs,
    // so turns holds the turns begun, not those finished.
    void turn()
    {
        ++turns;
        // A name without an animation also goes through animateStep, which must still give a step:
        // a null here would be read as the end of the argument list below.
        engine::FiniteTimeAction* stepAction = stepKind == "wait" ? static_cast<engine::FiniteTimeAction*>(engine::DelayTime::create(0.0f))
                                                                  : animateStep(stepKind);
        runAction(engine::Sequence::create(stepAction, engine::CallFunc::create([this] { start(); }), nullptr));
    }
};

// Opens the looped step to the test.
class LoopingObject : public BQCommonObject {
public:
    using BQCommonObject::loopStep;
};

class BQCommonObjectGLTest : public bqtest::ObjectBench {
protected:
    // Callers check the result for null before using the unit as owner or target, so a unit that
    // could not be made fails the test there and not at a later dereference.
    BQUnit* makeUnit()
    {
        return BQUnitFactory::getInstance()->createUnit("grunt", Vec2(5, 5), nullptr, 1, 0, 0, 1);
    }

    // Builds a kind directly by its type, without a look-up by key, and leaves it unplaced at (30,
    // 40). The cast down is valid because T is the very type asked for, and a null from a refused
    // init stays null, as the refusal test expects.
    template <typename T>
    T* makeKind(const ValueMap& settings, BQTarget* target = nullptr, BQUnit* owner = nullptr)
    {
        return static_cast<T*>(createBasicInstance<T>(settings, Vec2(30, 40), target, owner));
    }

    // Asks the action manager, so a repeating step counts as one action however many times it has
    // played.
    static ssize_t actionsOf(engine::Node* node)
    {
        return engine::Director::getInstance()->getActionManager()->getNumberOfRunningActionsInTarget(node);
    }

    // Leaves the "loop" key out instead of storing false, so the cases with a sound that plays
    // once also cover the absent key.
    static ValueMap sound(const std::string& id, bool loop)
    {
        ValueMap entry{{"id", Value(id)}};
        if (loop) entry["loop"] = Value(true);
        return entry;
    }
};

// The typeid comparison is exact: an object of a derived class would fail it, although it too is a
// BQCommonObject.
TEST_F(BQCommonObjectGLTest, KeysWithoutAClassGiveAPlainObjectAndTheSettingsStay)
{
    // Every key of the registry has its class now: a key outside it.
    const ValueMap settings{{"key", Value("stage_prop")}, {"opacity", Value(300)}};
    BQCommonObject* object = make(settings, Vec2(30, 40));
    EXPECT_EQ(typeid(*object), typeid(BQCommonObject));
    EXPECT_EQ(object->getPosition(), Vec2(30, 40));
    // 300 - 256 = 44: the opacity wraps into one byte and is not clamped to 255.
    EXPECT_EQ(object->getOpacity(), 44) << "the low 8 bits of 300";
    EXPECT_TRUE(bqtest::sameMap(object->getSettings(), settings));
    EXPECT_EQ(make({})->getLevel(), 1);
    // The plain object gives 0 even for an entry with a delay of 2, so the delay is not added to
    // the result.
    EXPECT_FLOAT_EQ(make({})->playOnce({{"delay", Value(2)}}), 0.0f);
}

// Fixes the order inside init: the level is set, then loadLevelSettings runs, then target and
// owner are stored. A kind may therefore use its level in that hook, but must not read its target
// or owner there.
TEST_F(BQCommonObjectGLTest, TheLevelIsKnownWhenTheKindReadsItsLevelValuesButTargetAndOwnerAreNot)
{
    BQTarget* target = BQTarget::create(Vec2(1, 2), false);
    BQUnit* owner = makeUnit();
    ASSERT_NE(owner, nullptr);
    ProbeObject* probe = makeKind<ProbeObject>({{"level", Value(3)}}, target, owner);
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(probe->loads, 1);
    EXPECT_EQ(probe->levelSeen, 3);
    EXPECT_EQ(probe->targetSeen, nullptr);
    EXPECT_EQ(probe->ownerSeen, nullptr);
    EXPECT_EQ(probe->getTarget(), target);
    EXPECT_EQ(probe->getOwner(), owner);
    EXPECT_EQ(makeKind<ProbeObject>({})->levelSeen, 1);
    // Changes the number alone. Values a kind read for level 3 stay as they were, since the hook
    // is not run a second time.
    probe->setLevel(5);
    EXPECT_EQ(probe->getLevel(), 5);
    EXPECT_EQ(probe->loads, 1) << "nothing is reloaded";
}

// The type of the value decides. The integer 2 and the map leave the scale at 1, while 2.0 as
// float or double doubles it.
TEST_F(BQCommonObjectGLTest, OnlyARealNumberScalesAndTheRandomScaleWins)
{
    EXPECT_FLOAT_EQ(make({{"scale", Value(2)}})->getScale(), 1.0f);
    EXPECT_FLOAT_EQ(make({{"scale", Value(2.0f)}})->getScale(), 2.0f);
    EXPECT_FLOAT_EQ(make({{"scale", Value(2.0)}})->getScale(), 2.0f);
    EXPECT_FLOAT_EQ(make({{"scale", Value(ValueMap{{"x", Value(2.0f)}})}})->getScale(), 1.0f);
    std::set<float> scales;
    for (int i = 0; i < 20; ++i) {
        // With a fixed scale of 3 beside a random one of 0.5, a result from 0.5 up to but not
        // including 1 shows that the 3 is neither used nor multiplied in: 3 times 0.5 would
        // already be 1.5.
        const float scale = make({{"scale", Value(3.0f)}, {"random_object_scale", Value(0.5f)}})->getScale();
        EXPECT_GE(scale, 0.5f);
        EXPECT_LT(scale, 1.0f);
        scales.insert(scale);
    }
    EXPECT_GT(scales.size(), 1u) << "each object draws its own scale";
}

// Type 0 draws a tilt, type 1 takes "rotation_value", and type 2 ignores that value and leaves the
// object upright.
TEST_F(BQCommonObjectGLTest, RotationSkewAndFlips)
{
    std::set<int> steps;
    for (int i = 0; i < 20; ++i) {
        const float tilt = make({{"rotation_type", Value(0)}})->getRotation();
        EXPECT_LE(tilt, -80.0f);
        // The far end is -80 - 99 * 0.2 = -99.8. The extra 1e-4 leaves room for float rounding.
        EXPECT_GE(tilt, -99.8f - 1e-4f);
        // -80 less a hundredth of 20 degrees for each step of the draw.
        const float step = (-80.0f - tilt) / 0.2f;
        // A tilt of -87.4, for example, gives (-80 + 87.4) / 0.2 = step 37. A draw that was not in
        // whole steps would land between two integers.
        EXPECT_NEAR(step, std::round(step), 1e-3f) << tilt;
        steps.insert(static_cast<int>(std::lround(step)));
    }
    EXPECT_GT(steps.size(), 1u) << "each object draws its own tilt";
    EXPECT_FLOAT_EQ(make({{"rotation_type", Value(1)}, {"rotation_value", Value(35.5f)}})->getRotation(), 35.5f);
    EXPECT_FLOAT_EQ(make({{"rotation_type", Value(2)}, {"rotation_value", Value(35.5f)}})->getRotation(), 0.0f);

    // Only "x" is given, so the check on y covers the missing half of the map.
    BQCommonObject* skewed = make({{"skew", Value(ValueMap{{"x", Value(10.0f)}})}});
    EXPECT_FLOAT_EQ(skewed->getSkewX(), 10.0f);
    EXPECT_FLOAT_EQ(skewed->getSkewY(), 0.0f);

    for (int i = 0; i < 10; ++i) {
        // A fixed flip must hold even when a random one is also asked for. If the draw replaced
        // it, ten objects with two axes each would all come out flipped about once in a million
        // runs of a fair coin.
        BQCommonObject* flipped = make({{"flipped_x", Value(true)}, {"random_flipped_x", Value(true)},
                                        {"flipped_y", Value(true)}, {"random_flipped_y", Value(true)}});
        EXPECT_TRUE(flipped->isFlippedX());
        EXPECT_TRUE(flipped->isFlippedY());
    }
    std::set<bool> randomFlips;
    // Twenty fair draws that all fall the same way happen about once in half a million runs, so
    // both values are expected in the set.
    for (int i = 0; i < 20; ++i) randomFlips.insert(make({{"random_flipped_x", Value(true)}})->isFlippedX());
    EXPECT_EQ(randomFlips.size(), 2u) << "a random flip goes either way";
    EXPECT_FALSE(make({})->isFlippedX());
}

// How an object looks is drawn from the presentation stream: making objects does not move the gameplay
// sequence.
TEST_F(BQCommonObjectGLTest, TheLooksOfAnObjectLeaveTheGameplayDrawsAlone)
{
    BQRandom::getInstance()->setSeed(77);
    // The first draw after the seed is the reference. Seeding again rewinds the sequence, so a
    // single gameplay draw made by the five objects would shift the next number and fail the
    // comparison.
    const std::uint32_t untouched = BQRandom::getInstance()->next();
    BQRandom::getInstance()->setSeed(77);
    for (int i = 0; i < 5; ++i) {
        make({{"random_flipped_x", Value(true)}, {"random_flipped_y", Value(true)}, {"rotation_type", Value(0)},
              {"random_object_scale", Value(0.5f)}});
    }
    EXPECT_EQ(BQRandom::getInstance()->next(), untouched);
}

// Follows the reference count through set, reset and release. The expected numbers include the
// autorelease pool, so no frame may run before the first checks.
TEST_F(BQCommonObjectGLTest, TheTargetLivesAsLongAsTheObjectHoldsIt)
{
    BQTarget* target = BQTarget::create(Vec2(1, 2), false);
    target->retain();
    BQCommonObject* object = make({}, Vec2(), target);
    // Our own reference keeps the object alive through the frame below, so the test decides when
    // it is deleted.
    object->retain();
    EXPECT_EQ(object->getTarget(), target);
    EXPECT_EQ(target->getReferenceCount(), 3u) << "ours, the pool's and the object's";
    // Setting the target it already holds must neither add a reference nor drop the last one on
    // the way, so the count stays at 3.
    object->setTarget(target);
    EXPECT_EQ(target->getReferenceCount(), 3u);
    object->setTarget(nullptr);
    EXPECT_EQ(target->getReferenceCount(), 2u);
    object->setTarget(target);
    // Takes the object off the level's list, which retains its entries. Without this the release
    // below would not be the last one and the object would keep its target.
    object->cleanup();
    // The frame empties the pool: the target goes from 3 references to 2, and the object's end
    // then leaves 1, our own.
    stepFrames(1);
    object->release();
    EXPECT_EQ(target->getReferenceCount(), 1u) << "the object's reference went with it";
    target->release();
}

// The removal of an unrelated object must change nothing. The unit's own removal clears the owner
// pointer and the unit inside the target, while the object keeps the target itself.
TEST_F(BQCommonObjectGLTest, ALeavingOwnerIsForgottenAndTheTargetForgetsItsUnit)
{
    BQUnit* hero = makeUnit();
    ASSERT_NE(hero, nullptr);
    BQTarget* target = BQTarget::create(hero);
    BQCommonObject* object = make({}, Vec2(), target, hero);
    EXPECT_EQ(object->getOwner(), hero);
    BQCommonObject* rock = make({});
    object->onTargetRemoved(rock);
    EXPECT_EQ(object->getOwner(), hero);
    EXPECT_EQ(target->getUnit(), hero);
    // Sent through the scene and not straight to the object, so this also needs the object to be
    // in the level's list.
    scene()->notifyTargetRemoved(hero);
    EXPECT_EQ(object->getOwner(), nullptr);
    EXPECT_EQ(object->getTarget(), target);
    EXPECT_EQ(target->getUnit(), nullptr);
}

TEST_F(BQCommonObjectGLTest, AnObjectListensForRemovalsFromItsInitUntilItsCleanUp)
{
    // Compared as a difference, because the bench scene may have listeners of its own.
    const std::size_t before = listenerCount();
    BQCommonObject* object = place({{"layer", Value("decals")}});
    ASSERT_NE(object, nullptr);
    EXPECT_TRUE(object->isTargetListener());
    EXPECT_TRUE(isListener(object));
    object->removeFromParentAndCleanup(true);
    EXPECT_FALSE(object->isTargetListener());
    EXPECT_FALSE(isListener(object));
    EXPECT_EQ(listenerCount(), before);
}

// Made but not placed, an object would stay listed (and retained) by the level to its end.
TEST_F(BQCommonObjectGLTest, AnObjectWithNowhereToGoIsDiscarded)
{
    const std::size_t before = listenerCount();
    bqtest::CaptureStdout capture;
    BQCommonObject* object = make({{"key", Value("anything")}, {"layer", Value("sky")},
                                   {"init_sound", Value(sound("hum", true))}});
    ASSERT_NE(object, nullptr);
    // Holds the object past the discard, so its sound and its count can still be looked at.
    object->retain();
    const int hum = object->getLoopSoundId();
    EXPECT_TRUE(isPlaying(hum));
    // No layer goes by the name "sky", so this takes the failing branch: it logs, cleans the
    // object up and returns false.
    EXPECT_FALSE(BQCommonObject::placeOrDiscard(object, BQUtils::getGameplayLayer("sky"), 0, "test"));
    const std::string log = capture.finish();
    EXPECT_NE(log.find("ERROR: test: no layer for the level object \"anything\" (layer \"sky\"), discarded"),
              std::string::npos)
        << log;
    EXPECT_EQ(listenerCount(), before);
    EXPECT_FALSE(isPlaying(hum));
    // The level's reference is gone. The frame's is the autorelease pool's and goes when the frame
    // ends.
    EXPECT_EQ(object->getReferenceCount(), 2u) << "ours and the frame's";
    object->release();
    // A null object gives false as well, even with a valid layer, so callers may pass on the
    // result of a refused init.
    EXPECT_FALSE(BQCommonObject::placeOrDiscard(nullptr, scene()->getDecalsLayer(), 0, "test"));

    BQCommonObject* placed = make({});
    EXPECT_TRUE(BQCommonObject::placeOrDiscard(placed, scene()->getDecalsLayer(), 3, "test"));
    EXPECT_EQ(placed->getParent(), scene()->getDecalsLayer());
    EXPECT_EQ(placed->getLocalZOrder(), 3);
}

// The half-made object of a refusing kind must not stay in the level's list once it is deleted.
TEST_F(BQCommonObjectGLTest, AKindThatRefusesAfterTheCommonInitLeavesNothingBehind)
{
    const std::size_t before = listenerCount();
    // The common init has already listed the object and started sound 1 when the refusal comes, so
    // the failing path has to undo both.
    EXPECT_EQ(makeKind<ProbeObject>({{"probe_refuse", Value(true)}, {"init_sound", Value(sound("hum", true))}}), nullptr);
    EXPECT_EQ(listenerCount(), before);
    EXPECT_EQ(sounds().stopped, (std::vector<int>{1})) << "its looping sound stopped";
    // A registered kind refuses too: given nothing but its key, it yields null and must leave the
    // list as it was.
    EXPECT_EQ(make({{"key", Value("decal_blood")}}), nullptr);
    EXPECT_EQ(listenerCount(), before);
    // Runs the game on, so that a leftover of the refused objects gets the chance to show itself.
    stepFrames(2);
}

TEST_F(BQCommonObjectGLTest, OutsideALevelNothingListensAndThatIsSaidOnce)
{
    // A plain scene takes the place of the level. The frame after it is needed for the replacement
    // to take effect.
    engine::Director::getInstance()->replaceScene(engine::Scene::create());
    stepFrames(1);
    bqtest::CaptureStdout capture;
    BQCommonObject* first = make({});
    BQCommonObject* second = make({});
    const std::string log = capture.finish();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_FALSE(first->isTargetListener());
    const std::string line = "no level runs: level objects made now hear of no removals";
    const std::size_t at = log.find(line);
    EXPECT_NE(at, std::string::npos) << log;
    // Searching on from one past the first hit must find nothing, although two objects were made.
    EXPECT_EQ(log.find(line, at + 1), std::string::npos) << log;
    // Clean-up must also work for an object that never became a listener.
    first->cleanup();
}

// --- Sounds ---

TEST_F(BQCommonObjectGLTest, ALoopingInitialSoundStopsWhenTheObjectIsCleanedUp)
{
    // The id of a looping sound is kept so that clean-up can stop it; -1 means that none is held.
    BQCommonObject* object = place({{"init_sound", Value(sound("hum", true))}});
    const int id = object->getLoopSoundId();
    ASSERT_GE(id, 1);
    EXPECT_TRUE(isPlaying(id));
    object->removeFromParentAndCleanup(true);
    EXPECT_FALSE(isPlaying(id));
    EXPECT_EQ(object->getLoopSoundId(), -1);

    BQCommonObject* once = place({{"init_sound", Value(sound("blip", false))}});
    EXPECT_EQ(once->getLoopSoundId(), -1) << "a sound that does not loop is not remembered";
    EXPECT_EQ(sounds().played, (std::vector<std::string>{"hum", "blip"}));
    // An entry without an id plays nothing, so no loop is remembered and the count of played
    // sounds stays at 2.
    EXPECT_EQ(make({{"init_sound", Value(ValueMap{{"loop", Value(true)}})}})->getLoopSoundId(), -1) << "no id";
    EXPECT_EQ(sounds().played.size(), 2u);
}

// A looping sound that a later entry made the object forget played on after the object was gone.
TEST_F(BQCommonObjectGLTest, EveryLoopingEntryIsStoppedAndTheLatestIsTheOneToFade)
{
    const ValueVector entries{Value(sound("hum", true)), Value(sound("blip", false)), Value(sound("hum", true))};
    // The three sounds get the ids 1, 2 and 3 in order of play. Ids 1 and 3 loop and are kept, and
    // the latest, 3, is the one getLoopSoundId gives.
    BQCommonObject* object = place({{"init_sound", Value(ValueMap{{"sounds", Value(entries)}})}});
    ASSERT_EQ(sounds().played, (std::vector<std::string>{"hum", "blip", "hum"}));
    EXPECT_EQ(object->getLoopSoundIds(), (std::vector<int>{1, 3}));
    EXPECT_EQ(object->getLoopSoundId(), 3);
    object->removeFromParentAndCleanup(true);
    EXPECT_EQ(sounds().stopped, (std::vector<int>{1, 3})) << "the sound that does not loop ends by itself";
}

// The delay runs as an action of the object, so removing the object with clean-up before the delay
// is over drops the sound too.
TEST_F(BQCommonObjectGLTest, ADelayedSoundIsAnActionOfTheObject)
{
    ValueMap delayed = sound("hum", false);
    delayed["delay"] = Value(2.0f);
    BQCommonObject* object = place({{"init_sound", Value(delayed)}});
    BQCommonObject* silenced = place({{"init_sound", Value(delayed)}});
    // 60 frames are one second, half the delay. The 62 frames after the removal bring the total to
    // 122, just past two seconds.
    stepFrames(60);
    EXPECT_TRUE(sounds().played.empty());
    silenced->removeFromParentAndCleanup(true);
    stepFrames(62);
    EXPECT_EQ(sounds().played.size(), 1u) << "only the object still placed at 2 s plays";
    EXPECT_EQ(object->getLoopSoundId(), -1);

    // A delayed looping sound is remembered once it starts, and stops with its object.
    delayed["loop"] = Value(true);
    delayed["delay"] = Value(0.5f);
    BQCommonObject* looping = place({{"init_sound", Value(delayed)}});
    // The delay of 0.5 s takes 30 frames, and two more leave a margin. The id is 2 because the
    // first part of the test already played one sound.
    stepFrames(32);
    const int id = looping->getLoopSoundId();
    ASSERT_EQ(id, 2);
    looping->removeFromParentAndCleanup(true);
    EXPECT_FALSE(isPlaying(id));
}

// --- Helpers of the kinds ---

// Actions added during a step run in that step: a chain that takes no time would restart for ever.
TEST_F(BQCommonObjectGLTest, AChainThatTakesNoTimeTurnsOncePerFrame)
{
    // Two steps take no time: a wait of 0 and the empty step for an unknown animation. Both must
    // be held to one turn a frame.
    for (const std::string kind : {"wait", "missing"}) {
        bqtest::CaptureStdout capture;
        auto* chain = static_cast<ChainObject*>(createBasicInstance<ChainObject>(
            ValueMap{{"key", Value("chain_" + kind)}, {"animations", runAnimation()}, {"create_animations_on_init", Value(true)}},
            Vec2(), nullptr, nullptr));
        ASSERT_NE(chain, nullptr);
        chain->stepKind = kind;
        scene()->getEntitiesLayer()->addChild(chain);
        chain->start();
        std::vector<int> turns;
        for (int frame = 0; frame < 10; ++frame) {
            stepFrames(1);
            turns.push_back(chain->turns);
        }
        // Without the hold, the whole chain would run inside the first frame and the first entry
        // would be 100.
        EXPECT_EQ(turns, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10})) << kind;
        const std::string log = capture.finish();
        if (kind == "missing") {
            const std::string line = "ERROR: chain_missing has no animation missing";
            const std::size_t at = log.find(line);
            EXPECT_NE(at, std::string::npos) << log;
            // The missing name is asked for in each of the ten turns, yet a second error line must
            // not appear.
            EXPECT_EQ(log.find("ERROR: ", at + 1), std::string::npos) << "once per key and name\n" << log;
        }
        // Keeps the chain readable after its removal, so the count can show that no further turn
        // ran.
        chain->retain();
        chain->removeFromParentAndCleanup(true);
        stepFrames(2);
        EXPECT_EQ(chain->turns, 10) << "clean-up drops the pending turn";
        chain->release();
    }
}

// A chain with steps that take time is not held back.
TEST_F(BQCommonObjectGLTest, AChainWithALengthTurnsAtItsOwnPace)
{
    auto* chain = static_cast<ChainObject*>(createBasicInstance<ChainObject>(
        ValueMap{{"key", Value("chain_run")}, {"animations", runAnimation()}, {"create_animations_on_init", Value(true)}},
        Vec2(), nullptr, nullptr));
    chain->stepKind = "run";
    scene()->getEntitiesLayer()->addChild(chain);
    chain->start();
    // The first turn begins at about frame 1 and the next ones near frames 61, 121 and 181, so 185
    // frames see four begun. A fifth would need about 241.
    stepFrames(185);
    EXPECT_EQ(chain->turns, 4) << "a turn each second";
    chain->removeFromParentAndCleanup(true);
}

TEST_F(BQCommonObjectGLTest, TheAnimateStepOfANameItCannotPlay)
{
    // Two layers of "bench_layer" (bench_layer1 and bench_layer2), played as "open".
    engine::AnimationCache* cache = engine::AnimationCache::getInstance();
    // Both layers reuse the same short animation, so a step as long as one of them shows that the
    // layers play side by side and not one after the other.
    cache->addAnimation(cache->getAnimation("bench_short"), "bench_layer1");
    cache->addAnimation(cache->getAnimation("bench_short"), "bench_layer2");
    const ValueMap layers{{"has_layers", Value(true)}, {"layers_init", Value(1)}, {"layers_end", Value(2)},
                          {"items", Value(ValueVector{Value(ValueMap{{"name", Value("bench_layer")}, {"key", Value("open")}})})}};
    bqtest::CaptureStdout capture;
    BQCommonObject* layered = make({{"key", Value("layered_thing")}, {"animations", Value(layers)},
                                    {"create_animations_on_init", Value(true)}});
    BQCommonObject* sprite = make({{"key", Value("sprite_thing")}, {"animations", runAnimation()},
                                   {"create_animations_on_init", Value(true)}});
    const float run = cache->getAnimation("bench_run")->getDuration();
    EXPECT_FLOAT_EQ(BQUtils::createAnimateStep(layered, "open", "layered_thing")->getDuration(),
                    cache->getAnimation("bench_short")->getDuration());
    EXPECT_FLOAT_EQ(BQUtils::createAnimateStep(sprite, "run", "sprite_thing")->getDuration(), run);
    EXPECT_FLOAT_EQ(BQUtils::createAnimateStep(sprite, "run", "sprite_thing", true)->getDuration(), run);
    // The same name is asked for twice under one key and once under another. Errors are logged
    // once per key and name, which makes two lines, and the layered animation played backwards
    // adds the third.
    EXPECT_FLOAT_EQ(BQUtils::createAnimateStep(sprite, "walk", "sprite_thing")->getDuration(), 0.0f);
    EXPECT_FLOAT_EQ(BQUtils::createAnimateStep(sprite, "walk", "sprite_thing")->getDuration(), 0.0f);
    EXPECT_FLOAT_EQ(BQUtils::createAnimateStep(sprite, "walk", "other_thing")->getDuration(), 0.0f);
    EXPECT_FLOAT_EQ(BQUtils::createAnimateStep(layered, "open", "layered_thing", true)->getDuration(), 0.0f);
    const std::string log = capture.finish();
    std::size_t errors = 0;
    for (std::size_t at = log.find("ERROR: "); at != std::string::npos; at = log.find("ERROR: ", at + 1)) ++errors;
    EXPECT_EQ(errors, 3u) << log;
    EXPECT_NE(log.find("ERROR: sprite_thing has no animation walk"), std::string::npos) << log;
    EXPECT_NE(log.find("ERROR: other_thing has no animation walk"), std::string::npos) << log;
    EXPECT_NE(log.find("ERROR: layered_thing cannot play backwards the animation open"), std::string::npos) << log;
}

TEST_F(BQCommonObjectGLTest, ALoopedStepPlaysForEverAndOneOfNoTimeIsNotRun)
{
    bqtest::CaptureStdout capture;
    auto* object = static_cast<LoopingObject*>(createBasicInstance<LoopingObject>(
        ValueMap{{"key", Value("looping_thing")}, {"animations", runAnimation()}, {"create_animations_on_init", Value(true)}},
        Vec2(), nullptr, nullptr));
    ASSERT_NE(object, nullptr);
    scene()->getEntitiesLayer()->addChild(object);
    // Clears whatever init may have started, so the counts below are those of loopStep alone.
    object->stopAllActions();
    object->loopStep("walk");
    EXPECT_EQ(actionsOf(object), 0) << "a missing animation would repeat a step of no time";
    EXPECT_NE(capture.finish().find("ERROR: looping_thing has no animation walk"), std::string::npos);
    object->loopStep("run");
    ASSERT_EQ(actionsOf(object), 1);
    // Over three plays of the one-second animation, and still running.
    stepFrames(200);
    EXPECT_EQ(actionsOf(object), 1);
    object->removeFromParentAndCleanup(true);
}

TEST_F(BQCommonObjectGLTest, ABenchTapReachesTheObjectWaitingForAPoint)
{
    WaitingObject* waiting = makeKind<WaitingObject>({});
    ASSERT_NE(waiting, nullptr);
    scene()->getEntitiesLayer()->addChild(waiting);
    // Registers the object as the one waiting for a point; the tap then travels through the
    // bench's touch path to its onTouchTargetPosition.
    BQTouchTarget::getInstance()->set(BQTouchTarget::kSpot, waiting, {});
    tap(Vec2(420, 260));
    ASSERT_EQ(waiting->taps.size(), 1u);
    EXPECT_NEAR(waiting->taps[0].x, 420.0f, 0.5f);
    EXPECT_NEAR(waiting->taps[0].y, 260.0f, 0.5f);
    EXPECT_FALSE(BQTouchTarget::getInstance()->isTarget(waiting)) << "an accepted point ends the wait";
}

TEST_F(BQCommonObjectGLTest, TheTraceHearsAnObjectEnterALayerAndLeave)
{
    std::vector<std::string> lines;
    // The sink writes into a local vector by reference, so it must be taken off again before the
    // test ends.
    BQCommonObjectTrace::setSink([&lines](const BQCommonObjectTraceEntry& entry) {
        lines.push_back(BQCommonObjectTrace::formatLine(entry));
    });
    // Each line begins with the frame number. It is read before placing, and no frame runs in
    // between, so it matches the created line.
    const std::string frame = std::to_string(engine::Director::getInstance()->getTotalFrames());
    BQCommonObject* crater = place({{"key", Value("decal_crater")}, {"single_frame", Value("bench_crater.png")},
                                    {"id", Value("crater_1")}, {"layer", Value("decals")}},
                                   Vec2(12.5f, 40));
    // Made but never put into a layer, so it writes no line and the count stays at 1.
    make({{"key", Value("never_placed")}});
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], frame + " object decal_crater BQCOWithAnimationAndFadeOut crater_1 12.50,40.00 decals created");
    // The object leaves after one frame, yet the frame number expected below is still the one read
    // at the top.
    EXPECT_EQ(framesUntilRemoved(crater, 5), 1) << "a decal with no delay nor fade goes at once";
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], frame + " object decal_crater BQCOWithAnimationAndFadeOut crater_1 12.50,40.00 decals removed");
    place({});
    // A missing key and a missing id are each written as "-", so the fields of the line keep their
    // places.
    EXPECT_EQ(lines.back(), std::to_string(engine::Director::getInstance()->getTotalFrames()) +
                                " object - BQCommonObject - 200.00,150.00 entities created");
    BQCommonObjectTrace::setSink(nullptr);
    place({});
    // The three lines are created, removed and created; the object placed after the sink was taken
    // off adds none.
    EXPECT_EQ(lines.size(), 3u);
}

} // namespace
