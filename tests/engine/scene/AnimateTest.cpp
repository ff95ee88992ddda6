/*
 * Runs Animate actions against one sprite with hand-picked time steps and compares the frame on
 * the sprite with the frame that is due. The fixture cuts eight one-texel frames from one sheet
 * and starts the sprite on the last, so an index of 7 means that no animation has touched it. Some
 * tests call startWithTarget and step themselves, others let the action manager do it; in both, a
 * step of zero seconds comes first, so the later steps add up to the elapsed time. Announcements
 * arrive through a listener that a test must switch on with listen() before the action starts.
 */
#include "engine/scene/Animate.h"

#include "engine/foundation/EventCustom.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/EventListenerCustom.h"
#include "engine/scene/ActionManager.h"
#include "engine/scene/Animation.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrame.h"
#include "tests/engine/scene/SpriteTestSupport.h"
#include "tests/support/CaptureStdout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using engine::Animate;
using engine::Animation;
using engine::AnimationFrame;
using engine::Rect;
using engine::Size;
using engine::Sprite;
using engine::SpriteFrame;
using engine::Value;
using engine::ValueMap;
using engine::Vec2;

// Exposes the split times the action computed.
class InspectableAnimate : public Animate {
public:
    // A failed initialisation is reported as a test failure but does not stop the test. The result
    // is autoreleased, so callers hold it without releasing it.
    static InspectableAnimate* create(Animation* animation)
    {
        auto* animate = new InspectableAnimate();
        EXPECT_TRUE(animate->initWithAnimation(animation));
        animate->autorelease();
        return animate;
    }
    // One entry per frame: the fraction of a single loop at which that frame becomes due.
    const std::vector<float>& splitTimes() const { return _splitTimes; }
};

// One announcement as a listener saw it.
struct Announcement {
    engine::Node* target;
    std::string id;
    // Read from the sprite during the callback, not from the event, which shows whether the sprite
    // had already switched when the event went out.
    SpriteFrame* shown;
};

class AnimateTest : public bqtest::SpriteFixture {
protected:
    void SetUp() override
    {
        // The base set-up has to come first, as the texture made next relies on it.
        SpriteFixture::SetUp();
        // All eight texels share one colour, so the tests tell frames apart by pointer and not by
        // pixel.
        sheet = texture(8, 1, std::vector<uint32_t>(8, 0xFF0000FFu), "sheet");
        ASSERT_NE(sheet, nullptr);
        for (int i = 0; i < 8; ++i) {
            frames.push_back(SpriteFrame::createWithTexture(sheet, Rect(float(i), 0, 1, 1), false, Vec2(), Size(1, 1)));
        }
        // Frame 7 marks the untouched state; the animations built by the helper use frames from 0
        // upwards.
        sprite = Sprite::createWithSpriteFrame(frames[7]);
        ASSERT_NE(sprite, nullptr);
    }

    void TearDown() override
    {
        // The callback captures this fixture, so it must be gone before the fixture is. Tests that
        // did not call listen() leave the pointer null.
        if (listener != nullptr) director->getEventDispatcher()->removeEventListener(listener);
        SpriteFixture::TearDown();
    }

    // Frames 0.. of the sheet with the given delay units; a non-empty id becomes the frame's user info.
    Animation* animation(const std::vector<float>& units, float delayPerUnit, unsigned int loops = 1,
                         const std::vector<std::string>& ids = {})
    {
        // At most eight units may be passed, because frames[i] is read without a bounds check. The
        // ids may be fewer than the units; frames past their end get empty user info.
        engine::Vector<AnimationFrame*> list;
        for (size_t i = 0; i < units.size(); ++i) {
            ValueMap info;
            // The entry is left out for an empty id, since a frame with empty user info is shown
            // without an announcement.
            if (i < ids.size() && !ids[i].empty()) info["id"] = Value(ids[i]);
            list.pushBack(AnimationFrame::create(frames[i], units[i], info));
        }
        return Animation::create(list, delayPerUnit, loops);
    }

    // Records every frame-displayed event.
    void listen()
    {
        // The director enables its dispatcher only once it has a view.
        director->getEventDispatcher()->setEnabled(true);
        listener = director->getEventDispatcher()->addCustomEventListener(
            "ENAnimationFrameDisplayedNotification", [this](engine::EventCustom* event) {
                // The user data is read only while the event is being delivered, and the id is
                // copied into a string, so no announcement depends on the event afterwards.
                auto* info = static_cast<AnimationFrame::DisplayedEventInfo*>(event->getUserData());
                auto it = info->userInfo->find("id");
                announcements.push_back(
                    {info->target, it == info->userInfo->end() ? "" : it->second.asString(), sprite->getSpriteFrame()});
            });
    }

    // Compares pointers, so a clone of a frame with the same rect does not count as that frame.
    // Gives -1 when the sprite shows none of the eight.
    int shownIndex() const
    {
        for (size_t i = 0; i < frames.size(); ++i) {
            if (frames[i] == sprite->getSpriteFrame()) return int(i);
        }
        return -1;
    }

    engine::Texture2D* sheet = nullptr;
    // Plain pointers: the fixture takes no reference of its own to the frames, the sheet or the
    // sprite.
    std::vector<SpriteFrame*> frames;
    Sprite* sprite = nullptr;
    engine::EventListenerCustom* listener = nullptr;
    std::vector<Announcement> announcements;
};

TEST_F(AnimateTest, SplitTimesFollowTheDelayUnits)
{
    Animation* anim = animation({1, 1, 2, 1}, 0.1f);
    EXPECT_FLOAT_EQ(anim->getDuration(), 0.5f);
    InspectableAnimate* animate = InspectableAnimate::create(anim);
    EXPECT_FLOAT_EQ(animate->getDuration(), 0.5f);
    // Each value is the sum of the units before the frame over the total of 5: 0/5, 1/5, 2/5 and
    // 4/5. The two-unit third frame causes the wider gap before the last.
    const std::vector<float> expected = {0.0f, 0.2f, 0.4f, 0.8f};
    ASSERT_EQ(animate->splitTimes().size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_FLOAT_EQ(animate->splitTimes()[i], expected[i]) << i;
}

TEST_F(AnimateTest, ShowsTheFrameDueAtEachTime)
{
    struct Case {
        float seconds;
        int frame;
    };
    // The frames start at 0, 0.1, 0.2 and 0.4 s. The times lie 0.01 s either side of each change,
    // then at the end and well past it, where the last frame must stay.
    const Case cases[] = {{0.0f, 0}, {0.09f, 0}, {0.11f, 1}, {0.19f, 1}, {0.21f, 2},
                          {0.39f, 2}, {0.41f, 3}, {0.49f, 3}, {0.5f, 3}, {0.9f, 3}};
    Animation* anim = animation({1, 1, 2, 1}, 0.1f);
    for (const Case& c : cases) {
        // Without this reset the sprite would still show the previous case's frame, and a start
        // that showed nothing could pass.
        sprite->setSpriteFrame(frames[7]);
        Animate* animate = Animate::create(anim);
        animate->startWithTarget(sprite);
        // This step takes no time, so the next one alone sets the elapsed time to c.seconds.
        animate->step(0.0f);
        animate->step(c.seconds);
        EXPECT_EQ(shownIndex(), c.frame) << "at " << c.seconds << " s";
        EXPECT_EQ(animate->isDone(), c.seconds >= 0.5f) << "at " << c.seconds << " s";
    }
}

TEST_F(AnimateTest, LoopsStartAgainAtTheFirstFrameAndAnnounceEachTime)
{
    listen();
    // Two units of 0.1 s over three loops give 0.6 s. Only the second frame carries an id.
    Animate* animate = Animate::create(animation({1, 1}, 0.1f, 3, {"", "tick"}));
    EXPECT_FLOAT_EQ(animate->getDuration(), 0.6f);
    animate->startWithTarget(sprite);
    animate->step(0.0f);
    // Loop length 0.2 s, second frame from 0.1 s into each loop.
    const int expected[] = {0, 1, 0, 0, 1, 0, 0, 1, 1};
    // Steps of 0.07 s reach 0.07, 0.14, 0.21, 0.28, 0.35, 0.42, 0.49, 0.56 and 0.63 s. Taken into
    // the 0.2 s loop, 0.14 is in the second frame, while 0.21 is 0.01 s into the next loop and
    // shows the first again. At 0.63 s the action is over and the second frame stays.
    for (size_t i = 0; i < std::size(expected); ++i) {
        animate->step(0.07f);
        EXPECT_EQ(shownIndex(), expected[i]) << "after step " << i + 1;
    }
    EXPECT_TRUE(animate->isDone());
    // One announcement per loop; the three showings of the first frame add none.
    ASSERT_EQ(announcements.size(), 3u);
    for (const Announcement& a : announcements) {
        EXPECT_EQ(a.target, sprite);
        EXPECT_EQ(a.id, "tick");
        EXPECT_EQ(a.shown, frames[1]);
    }
}

TEST_F(AnimateTest, AJumpOverTwoFramesShowsAndAnnouncesBothInOrder)
{
    listen();
    Animate* animate = Animate::create(animation({1, 1, 1, 1}, 0.1f, 1, {"", "one", "two", ""}));
    animate->startWithTarget(sprite);
    animate->step(0.0f);
    // The first frame is already on the sprite here, but it has no id and so makes no
    // announcement.
    EXPECT_TRUE(announcements.empty());
    // One step passes the starts at 0.1 and 0.2 s. Showing only the latest frame would lose the
    // announcement of "one".
    animate->step(0.22f);
    EXPECT_EQ(shownIndex(), 2);
    ASSERT_EQ(announcements.size(), 2u);
    EXPECT_EQ(announcements[0].id, "one");
    EXPECT_EQ(announcements[0].shown, frames[1]);
    EXPECT_EQ(announcements[1].id, "two");
    EXPECT_EQ(announcements[1].shown, frames[2]);
    // Runs far past the 0.4 s end. The last frame appears but has no id, so the count stays at
    // two.
    animate->step(1.0f);
    EXPECT_EQ(shownIndex(), 3);
    EXPECT_EQ(announcements.size(), 2u);
}

TEST_F(AnimateTest, StopRestoresTheOriginalFrameOnlyWhenAsked)
{
    struct Case {
        bool restore;
        bool finish;
        int expected;
    };
    // At 0.15 s of 0.3 s the second frame is up, so an early stop without restoring leaves 1 and a
    // full run leaves 2. With restoring, both endings go back to 7.
    const Case cases[] = {{true, false, 7}, {true, true, 7}, {false, false, 1}, {false, true, 2}};
    engine::ActionManager* manager = director->getActionManager();
    for (const Case& c : cases) {
        sprite->setSpriteFrame(frames[7]);
        Animation* anim = animation({1, 1, 1}, 0.1f);
        anim->setRestoreOriginalFrame(c.restore);
        Animate* animate = Animate::create(anim);
        manager->addAction(animate, sprite, false);
        manager->update(0.0f);
        manager->update(0.15f);
        if (c.finish) {
            // Brings the total to 0.35 s, past the 0.3 s duration, so the action ends by itself.
            manager->update(0.2f);
        } else {
            animate->stop();
        }
        EXPECT_EQ(shownIndex(), c.expected) << "restore " << c.restore << ", finish " << c.finish;
        // Clears the manager before the next case adds another action to the same sprite.
        manager->removeAllActions();
    }
}

TEST_F(AnimateTest, ATargetThatIsNoSpriteIsLoggedAndLeftAlone)
{
    listen();
    engine::Node* node = engine::Node::create();
    Animation* anim = animation({1, 1, 1}, 0.1f, 1, {"a", "b", "c"});
    // Asking for a restore makes the end of the action deal with the wrong kind of target as well
    // as the start.
    anim->setRestoreOriginalFrame(true);
    Animate* animate = Animate::create(anim);
    engine::ActionManager* manager = director->getActionManager();
    // Capturing begins before the action is added, so a message from any stage of its run is
    // caught.
    bqtest::CaptureStdout captured;
    manager->addAction(animate, node, false);
    manager->update(0.0f);
    manager->update(0.15f);
    manager->update(0.2f);
    const std::string logged = captured.finish();
    EXPECT_NE(logged.find("Animate: the target is not a sprite"), std::string::npos) << logged;
    // The action still runs its time out, but shows and announces nothing.
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 0);
    EXPECT_TRUE(announcements.empty());
    // This is the fixture's own sprite, which was not the target and must be unaffected.
    EXPECT_EQ(shownIndex(), 7);
}

TEST_F(AnimateTest, ReverseClonesTheFramesBackwardsAndCloneSharesThem)
{
    Animation* anim = animation({1, 2, 3}, 0.1f, 2);
    anim->setRestoreOriginalFrame(true);
    Animate* animate = Animate::create(anim);

    Animate* reversed = animate->reverse();
    ASSERT_NE(reversed, nullptr);
    Animation* back = reversed->getAnimation();
    ASSERT_EQ(back->getFrames().size(), 3);
    // Position i of the reversed list mirrors position 2 - i of the source, and the delay units
    // travel with their frames.
    const float units[] = {3, 2, 1};
    for (int i = 0; i < 3; ++i) {
        AnimationFrame* frame = back->getFrames().at(i);
        EXPECT_NE(frame, anim->getFrames().at(2 - i));
        // Compared by rect, because cloning an animation frame also makes a new sprite frame, so
        // the pointers differ.
        EXPECT_TRUE(frame->getSpriteFrame()->getRect().equals(frames[size_t(2 - i)]->getRect())) << i;
        EXPECT_FLOAT_EQ(frame->getDelayUnits(), units[i]);
    }
    EXPECT_FLOAT_EQ(back->getDelayPerUnit(), 0.1f);
    EXPECT_EQ(back->getLoops(), 2u);
    EXPECT_TRUE(back->getRestoreOriginalFrame());
    // Reversing keeps the total: 6 units of 0.1 s over 2 loops are 1.2 s.
    EXPECT_FLOAT_EQ(reversed->getDuration(), 1.2f);

    Animate* copy = animate->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->getAnimation(), anim);
    // The copy has its own Animation but the same frame objects, so a change made to a frame
    // through one is seen through the other.
    EXPECT_EQ(copy->getAnimation()->getFrames().at(0), anim->getFrames().at(0));
    EXPECT_TRUE(copy->getAnimation()->getRestoreOriginalFrame());
    EXPECT_FLOAT_EQ(copy->getDuration(), animate->getDuration());
}

TEST_F(AnimateTest, NullAnimationIsRefusedWithALogLine)
{
    bqtest::CaptureStdout capture;
    EXPECT_EQ(Animate::create(nullptr), nullptr);
    EXPECT_NE(capture.finish().find("Animate::initWithAnimation: argument Animation must be non-nullptr"),
              std::string::npos);
}

// Timing from the delay units alone: a zero delay per unit (or no units at all) must not give NaN split times,
// which would leave every frame unshown.
TEST_F(AnimateTest, ZeroDelayStillShowsEveryFrameAndEndsOnTheLast)
{
    struct Case {
        std::vector<float> units;
        float delayPerUnit;
    };
    // Both cases have a duration of zero, reached from either factor: 4 units of 0 s, and 0 units
    // of 0.1 s. Dividing by that duration would be 0/0.
    const Case cases[] = {{{1, 1, 2}, 0.0f}, {{0, 0, 0}, 0.1f}};
    for (const Case& c : cases) {
        sprite->setSpriteFrame(frames[7]);
        InspectableAnimate* animate = InspectableAnimate::create(animation(c.units, c.delayPerUnit));
        for (float split : animate->splitTimes()) EXPECT_FALSE(std::isnan(split));
        animate->startWithTarget(sprite);
        // With no time to spend, this single zero step must run through all three frames and
        // finish.
        animate->step(0.0f);
        EXPECT_EQ(shownIndex(), 2) << "delay per unit " << c.delayPerUnit;
        EXPECT_TRUE(animate->isDone());
    }
}

TEST_F(AnimateTest, FramesAddedAfterInitialisationAreNeverShown)
{
    Animation* anim = animation({1, 1}, 0.1f);
    Animate* animate = Animate::create(anim);
    // The action already has its split times for two frames. The third one enters the shared
    // Animation but has no time in the action, so the run ends on index 1.
    anim->addSpriteFrame(frames[5]);
    animate->startWithTarget(sprite);
    animate->step(0.0f);
    animate->step(1.0f);
    EXPECT_EQ(shownIndex(), 1);
}

TEST_F(AnimateTest, AnimationDefaultsAndAddedFrames)
{
    Animation* anim = Animation::create();
    EXPECT_EQ(anim->getLoops(), 1u);
    EXPECT_FALSE(anim->getRestoreOriginalFrame());
    EXPECT_FLOAT_EQ(anim->getDuration(), 0.0f);
    for (int i = 0; i < 3; ++i) anim->addSpriteFrame(frames[size_t(i)]);
    EXPECT_FLOAT_EQ(anim->getTotalDelayUnits(), 3.0f);
    // Each added frame counts as one unit, but the delay per unit is still zero, so three units
    // last no time.
    EXPECT_FLOAT_EQ(anim->getDuration(), 0.0f);
    // The duration follows the new delay at once: 3 units of 1/30 s are 0.1 s.
    anim->setDelayPerUnit(1.0f / 30.0f);
    EXPECT_FLOAT_EQ(anim->getDuration(), 0.1f);
    EXPECT_TRUE(anim->getFrames().at(1)->getUserInfo().empty());
    EXPECT_EQ(anim->getFrames().at(1)->getSpriteFrame(), frames[1]);
}

TEST_F(AnimateTest, AnimationFrameCloneCopiesTheSpriteFrameAndUserInfo)
{
    ValueMap info;
    info["id"] = Value("hit");
    AnimationFrame* frame = AnimationFrame::create(frames[3], 2.5f, info);
    // Counted while the original holds the frame and before the clone exists. Had the clone shared
    // the sprite frame, its extra reference would cancel the one dropped by setSpriteFrame and the
    // count would not fall.
    const unsigned int held = frames[3]->getReferenceCount();
    AnimationFrame* copy = frame->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->getSpriteFrame(), frames[3]);
    EXPECT_TRUE(copy->getSpriteFrame()->getRect().equals(frames[3]->getRect()));
    EXPECT_FLOAT_EQ(copy->getDelayUnits(), 2.5f);
    EXPECT_EQ(copy->getUserInfo().at("id").asString(), "hit");
    frame->setSpriteFrame(frames[4]);
    EXPECT_EQ(frames[3]->getReferenceCount(), held - 1);
}

} // namespace
