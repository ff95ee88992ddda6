/*
 * Checks a controller that keeps one touch object at each position and shows some of them in turn,
 * with a pause between shows. The tests do not see a show directly: they step frame by frame and
 * note when an object's touch switches on, then work out from the frame numbers which objects
 * belong to one show. The settings that matter are the fewest and most objects per show, the
 * "delay" between objects of one show and the "cooldown" between shows.
 */
#include "game/objects/BQCOMultipleObjectsController.h"

#include "game/gameplay/BQLayerEntities.h"
#include "game/objects/BQCOTouch.h"
#include "game/objects/BQCOTouchMole.h"
#include "tests/game/support/ObjectBench.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

namespace {

// Moles whose showing ("show", 1 s) switches their touch on.
class BQCOMultipleObjectsControllerGLTest : public bqtest::ObjectBench {
protected:
    BQCOMultipleObjectsController* controller(ValueMap extra, int positions = 4)
    {
        ValueVector places;
        // The positions lie 100 apart from x 100, so the default four end at x 400.
        for (int i = 0; i < positions; ++i) places.push_back(bqtest::point(100.0f + 100.0f * i, 100));
        ValueMap settings{{"key", Value("multiple_objects")},
                          {"positions", Value(places)},
                          {"object", Value(ValueMap{{"key", Value("touch_mole")},
                                                    {"animations", animations({{"show", "bench_run"}})},
                                                    {"animation_on_event", Value("show")}})},
                          {"cooldown", Value(2)}};
        for (const auto& entry : extra) settings[entry.first] = entry.second;
        auto* object = dynamic_cast<BQCOMultipleObjectsController*>(place(settings, Vec2()));
        EXPECT_NE(object, nullptr);
        return object;
    }

    // Steps the frames and notes, per frame, which objects switched their touch on then.
    std::map<int, std::vector<int>> watchShows(BQCOMultipleObjectsController* owner, int frames)
    {
        // The list is taken once, so an index means the same object in all the frames watched.
        const engine::Vector<BQCOTouch*> objects = owner->getLiveObjects();
        const ssize_t count = objects.size();
        // Starting from false, an object whose touch is already on in the first frame counts as
        // switched on in frame 1.
        std::vector<bool> was(static_cast<std::size_t>(count), false);
        std::map<int, std::vector<int>> shows;
        for (int frame = 1; frame <= frames; ++frame) {
            stepFrames(1);
            for (ssize_t i = 0; i < count; ++i) {
                const bool on = objects.at(i)->isTouchEnabled();
                const std::size_t index = static_cast<std::size_t>(i);
                // Only the change from off to on is noted, not each frame in which the touch stays
                // on. Frames without a change get no entry in the map.
                if (on && !was[index]) shows[frame].push_back(static_cast<int>(i));
                was[index] = on;
            }
        }
        return shows;
    }
};

TEST_F(BQCOMultipleObjectsControllerGLTest, OneObjectPerPositionInTheEntitiesAndTooManyIsClamped)
{
    // Nine is more than the four positions allow, so both limits have to come down to four.
    BQCOMultipleObjectsController* owner = controller({{"max_objects", Value(9)}, {"min_objects", Value(9)}});
    ASSERT_NE(owner, nullptr);
    const engine::Vector<BQCOTouch*> objects = owner->getLiveObjects();
    ASSERT_EQ(objects.size(), 4u);
    for (BQCOTouch* object : objects) {
        EXPECT_NE(dynamic_cast<BQCOTouchMole*>(object), nullptr);
        EXPECT_EQ(object->getParent(), static_cast<engine::Node*>(scene()->getEntitiesLayer())) << "no \"layer\": the entities";
    }
    EXPECT_EQ(owner->getObjectsHigh(), 4);
    // "delay" 0: every show brings all four at once, none twice.
    const std::map<int, std::vector<int>> shows = watchShows(owner, 4 * 60 + 5);
    ASSERT_FALSE(shows.empty());
    for (const auto& [frame, shown] : shows) {
        // An index is noted at most once per frame, so four different ones mean that all the
        // objects came together.
        EXPECT_EQ(std::set<int>(shown.begin(), shown.end()).size(), 4u) << "frame " << frame;
    }
}

TEST_F(BQCOMultipleObjectsControllerGLTest, ShowsAreSpacedByTheDelayAndMinimumZeroMayShowNothing)
{
    // A show brings none, one or two objects, and 0.5 s between two of them is 30 frames.
    BQCOMultipleObjectsController* owner =
        controller({{"min_objects", Value(0)}, {"max_objects", Value(2)}, {"delay", Value(0.5f)}});
    ASSERT_NE(owner, nullptr);
    const std::map<int, std::vector<int>> shows = watchShows(owner, 40 * 60);
    std::map<int, int> perShow;
    // A value far in the past makes the first frame noted open a new show.
    int lastFrame = -1000;
    int showStart = 0;
    for (const auto& [frame, shown] : shows) {
        EXPECT_EQ(shown.size(), 1u) << "one object at a time, 0.5 s apart";
        // Objects of one show are 30 frames apart, give or take one, so a gap above 31 frames can
        // only lie between two shows.
        if (frame - lastFrame > 31) {
            showStart = frame;
            perShow[showStart] = 0;
        } else {
            EXPECT_NEAR(frame - lastFrame, 30, 1);
        }
        perShow[showStart] += static_cast<int>(shown.size());
        lastFrame = frame;
    }
    std::set<int> sizes;
    for (const auto& entry : perShow) sizes.insert(entry.second);
    // A show of none leaves no entry, so 0 cannot turn up here; it is recognised below by the
    // longer gap.
    EXPECT_EQ(sizes, (std::set<int>{1, 2}));
    // From one show to the next: the 2 s pause after the last object, so 2 s after a show of one, 2.5 s
    // after a show of two, and at least 4 s across a show of none.
    bool emptyShow = false;
    int previous = -1;
    for (const auto& [start, count] : perShow) {
        if (previous >= 0) {
            const int gap = start - previous;
            // The gap runs from first object to first object: 120 frames of pause, plus the 30
            // between the two objects when there were two. The key is already in the map, so this
            // lookup adds nothing while the loop runs over it.
            const int expected = perShow[previous] == 1 ? 120 : 150;
            // Two pauses of 120 frames make 240, and one frame is allowed for rounding. The
            // longest gap without an empty show is about 150, so the two cannot be confused.
            if (gap >= 239) {
                emptyShow = true;
            } else {
                EXPECT_NEAR(gap, expected, 2) << "after the show at " << previous;
            }
        }
        previous = start;
    }
    EXPECT_TRUE(emptyShow) << "some shows brought nothing";
}

TEST_F(BQCOMultipleObjectsControllerGLTest, AnObjectGoneFromTheLevelIsSkippedAndANonTouchableOneNeverKept)
{
    BQCOMultipleObjectsController* owner = controller({{"min_objects", Value(2)}});
    ASSERT_NE(owner, nullptr);
    engine::Vector<BQCOTouch*> objects = owner->getLiveObjects();
    BQCOTouch* gone = objects.at(0);
    // The reference keeps the object valid after its removal, so that its touch can still be read
    // at the end.
    gone->retain();
    gone->removeFromParentAndCleanup(true);
    EXPECT_EQ(owner->getLiveObjects().size(), 3u);
    const std::map<int, std::vector<int>> shows = watchShows(owner, 10 * 60);
    EXPECT_FALSE(shows.empty());
    EXPECT_FALSE(gone->isTouchEnabled()) << "never shown";
    gone->release();

    ValueMap plain{{"key", Value("multiple_objects")},
                   {"positions", Value(ValueVector{bqtest::point(100, 100)})},
                   {"object", Value(ValueMap{{"key", Value("fx_with_animation")}, {"destroy_after_anim", Value(false)}})},
                   {"cooldown", Value(0.5f)}};
    auto* none = dynamic_cast<BQCOMultipleObjectsController*>(place(plain, Vec2()));
    ASSERT_NE(none, nullptr);
    // An animation effect is not a touch object, so the controller holds none although it has a
    // position for one.
    EXPECT_EQ(none->getLiveObjects().size(), 0u);
    // Two seconds are four times the 0.5 s cooldown, enough time for the controller to come round
    // to shows with nothing to bring.
    stepFrames(120);
    EXPECT_NE(none->getParent(), nullptr) << "empty shows, no crash";
}

} // namespace
