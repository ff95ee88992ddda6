/*
 * Checks a gryphon mount, the rider it owns and the hovering heroes by building them through the
 * unit factory and reading which frame each object shows. The rider comes from the level's unit
 * settings by key, while a mount's own settings are passed in by the test, so both sides decide
 * which walks exist. Facing, flips, stops and death are ordered on the mount alone, and the
 * assertions then look at its front object and rider to see what was passed on. Shown animations
 * are read after at least one frame step.
 */
#include "game/entities/BQUnitGryphon.h"

#include "engine/scene/Animation.h"
#include "engine/scene/AnimationCache.h"
#include "game/entities/BQUnitFactory.h"
#include "game/entities/BQUnitFlying.h"
#include "game/entities/BQUnitGryphonRider.h"
#include "game/gameplay/BQLayerEntities.h"
#include "tests/game/support/SkillBench.h"

#include <gtest/gtest.h>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

namespace {

// The mount settings hold this map under "units" again, so the list of owned units lies at units,
// then units. It has one entry, at (0, 0); the seats expected later therefore come from the facing
// and not from this position.
ValueMap ownedUnit(const std::string& key)
{
    return ValueMap{{"units", Value(ValueVector{Value(ValueMap{{"key", Value(key)}, {"position", bqtest::point(0, 0)}})})}};
}

// Hovering heroes and gryphons with riders on the skill bench: every animation has frames of its own, so the
// frame an object shows names the animation it plays.
class BQUnitGryphonGLTest : public bqtest::SkillBench {
protected:
    // Only the rider needs an entry here, because a mount names it by key alone. Its list has
    // neither "idle" nor "fastWalkUp", and the walk cases below count on both being absent.
    void writeLevelFiles() override
    {
        const ValueMap rider = withAnimations({{"walk_type", Value(2)}}, {"walk", "walkUp", "walkDown", "fastWalk"});
        writeAssetPlist("units_settings.plist",
                        {{"units", Value(ValueMap{{"griffin_bombardier_rider", Value(rider)}})}});
    }

    void SetUp() override
    {
        SkillBench::SetUp();
        // These are the animations the bench can show; which of them a unit has is decided by its
        // own settings. "walkDown" exists here, yet the gryphon does not list it, and that is what
        // makes its body fall back to "walk".
        for (const char* name : {"idle", "walk", "walkUp", "walkDown", "fastWalk", "death", "skill"}) addAnimation(name, 3);
    }

    // Adds the unit to the entity layer first and registers it with the scene afterwards. A failed
    // creation is recorded with EXPECT, since gtest's ASSERT macros work only in functions
    // returning void; callers have to check for null themselves.
    BQUnit* place(const std::string& kind, const ValueMap& settings, const Vec2& position = Vec2(400, 300))
    {
        BQUnit* unit = BQUnitFactory::getInstance()->create(kind, settings, position, nullptr, 0, 0, 0, 1);
        EXPECT_NE(unit, nullptr) << kind;
        if (unit == nullptr) return nullptr;
        entities()->addChild(unit);
        scene()->registerEntity(unit);
        return unit;
    }

    // A gryphon whose body has "walkUp" and whose owned unit is the rider of the key (none when empty).
    BQUnitGryphon* gryphon(const std::string& riderKey, const Vec2& position = Vec2(400, 300))
    {
        // There is no "walkDown" and no "fastWalkUp" for the body, so the fallback to a side walk
        // can be tested.
        ValueMap settings = withAnimations({{"walk_type", Value(2)}, {"health", Value(100)}, {"fade_time", Value(0)}},
                                           {"idle", "walk", "walkUp", "fastWalk", "death"});
        // The front takes just the inner "animations" map under a key of its own. It has no
        // "death", in line with its being hidden when the mount dies.
        settings["animations_front"] = withAnimations({}, {"idle", "walk", "walkUp", "fastWalk"}).at("animations");
        if (!riderKey.empty()) settings["units"] = Value(ownedUnit(riderKey));
        // Gives null both when nothing was created and when the factory made another class, so one
        // ASSERT_NE in the test covers both.
        return dynamic_cast<BQUnitGryphon*>(place("griffin_bombardier", settings, position));
    }

    // The animation must have been added in SetUp and must have a frame, as neither the lookup nor
    // front() is checked. The result is meant for isFrameDisplayed, which can tell a fresh start
    // from a running animation where the animation's name cannot.
    static engine::SpriteFrame* firstFrame(const std::string& animation)
    {
        return engine::AnimationCache::getInstance()->getAnimation(animation)->getFrames().front()->getSpriteFrame();
    }
};

TEST_F(BQUnitGryphonGLTest, TheRegistryMakesTheMountsAndTheHoveringHeroes)
{
    for (const char* hero : {"hero_beresad", "hero_eiskalt", "hero_murglun"}) {
        EXPECT_NE(dynamic_cast<BQUnitFlying*>(place(hero, {{"walk_type", Value(2)}})), nullptr) << hero;
    }
    BQUnitGryphon* mount = gryphon("griffin_bombardier_rider");
    ASSERT_NE(mount, nullptr);
    ASSERT_EQ(mount->getUnits().size(), 1u);
    EXPECT_NE(dynamic_cast<BQUnitGryphonRider*>(mount->getRider()), nullptr);
    // The link has to hold both ways: the mount finds its rider, and the rider names this mount as
    // host.
    EXPECT_EQ(mount->getRider()->getHost(), mount);
}

TEST_F(BQUnitGryphonGLTest, AHoveringUnitStartsItsIdleOnceUntilASkillStarts)
{
    auto* hero = dynamic_cast<BQUnitFlying*>(place("hero_beresad", withAnimations({{"walk_type", Value(2)}}, {"idle", "walk"})));
    ASSERT_NE(hero, nullptr);
    // Asking for a walk is what starts the idle here.
    hero->playWalkAnimation();
    stepFrames(1);
    EXPECT_EQ(shownAnimation(hero), "idle") << "no walk is ever shown";
    EXPECT_TRUE(hero->isIdlePlaying());
    stepFrames(3);
    // A restart can only be noticed once the idle has left its first frame, so this must hold
    // before the two repeated calls below mean anything.
    ASSERT_FALSE(hero->isFrameDisplayed(firstFrame("idle"))) << "the idle has moved on from its first frame";
    hero->playIdleAnimation();
    hero->playWalkAnimation();
    EXPECT_FALSE(hero->isFrameDisplayed(firstFrame("idle"))) << "a running idle is not restarted";
    EXPECT_EQ(shownAnimation(hero), "idle");

    // A skill shows its own animation; the next idle starts anew.
    hero->onSkillStarted();
    EXPECT_FALSE(hero->isIdlePlaying());
    hero->stopAnimations();
    // Puts up a frame foreign to the idle. Without it, the first idle frame seen afterwards could
    // be a leftover and not proof of a new start.
    hero->setAnimationFrame("walk", 1);
    hero->playIdleAnimation();
    EXPECT_TRUE(hero->isFrameDisplayed(firstFrame("idle")));
    EXPECT_TRUE(hero->isIdlePlaying());

    hero->playDeathAnimation();
    EXPECT_FALSE(hero->isIdlePlaying());
}

// Each row gets a new mount, so no facing, prefix or seat carries over from the row before.
TEST_F(BQUnitGryphonGLTest, TheWalkRunsOnBodyAndFrontAndSeatsTheRiderByItsFacing)
{
    // The walk is expected on both body and front, whereas the rider picks its walk from its own
    // prefix and its own animations. The seat is the rider's position relative to the mount.
    struct Case {
        Vec2 towards;
        std::string prefix;
        // The rider's own walk prefix.
        std::string riderPrefix;
        const char* walk;
        const char* riderWalk;
        Vec2 seat;
        int facing;
    };
    const Case cases[] = {
        {Vec2(100, 0), "", "", "walk", "walk", Vec2(-5, 20), BQUnit::kFacingRight},
        {Vec2(0, 100), "", "", "walkUp", "walkUp", Vec2(0, 27), BQUnit::kFacingUp},
        // The rider has no "fastWalkUp": it keeps its side walk and seat.
        {Vec2(0, 100), "", "fast", "walkUp", "fastWalk", Vec2(-5, 20), BQUnit::kFacingUp},
        // The body has no "walkDown": it walks its side walk while the rider leans down.
        {Vec2(0, -100), "", "", "walk", "walkDown", Vec2(0, 28), BQUnit::kFacingDown},
        {Vec2(-100, 0), "fast", "fast", "fastWalk", "fastWalk", Vec2(-5, 20), BQUnit::kFacingLeft},
    };
    float x = 100;
    for (const Case& c : cases) {
        // The step is added before use, so the mounts stand at x 250, 400, 550, 700 and 850.
        BQUnitGryphon* mount = gryphon("griffin_bombardier_rider", Vec2(x += 150, 300));
        ASSERT_NE(mount, nullptr);
        BQUnit* rider = mount->getRider();
        ASSERT_NE(rider, nullptr);
        mount->setWalkAnimationPrefix(c.prefix);
        rider->setWalkAnimationPrefix(c.riderPrefix);
        mount->faceTowards(mount->getPosition() + c.towards, true);
        stepFrames(1);
        // Facing is checked apart from the walk because they can differ: in the third row the
        // rider faces up, yet it shows "fastWalk" and sits at (-5, 20), where the upward walk
        // would seat it at (0, 27).
        EXPECT_EQ(rider->getFacing(), c.facing) << c.walk;
        EXPECT_EQ(shownAnimation(mount), c.walk);
        EXPECT_EQ(shownAnimation(mount->getFrontObject()), c.walk);
        EXPECT_EQ(shownAnimation(rider), c.riderWalk);
        EXPECT_EQ(rider->getPosition(), c.seat) << c.riderWalk;
        // The rider shows its walk even when the mount idles.
        mount->playIdleAnimation();
        stepFrames(1);
        EXPECT_EQ(shownAnimation(mount), "idle");
        EXPECT_EQ(shownAnimation(mount->getFrontObject()), "idle");
        EXPECT_EQ(shownAnimation(rider), c.riderWalk);
    }
}

TEST_F(BQUnitGryphonGLTest, TheFrontSitsOverTheBodyAndFollowsItsFlipAndStops)
{
    BQUnitGryphon* mount = gryphon("griffin_bombardier_rider");
    ASSERT_NE(mount, nullptr);
    BQGameObject* front = mount->getFrontObject();
    ASSERT_NE(front, nullptr);
    // As a child of the mount the front moves along with it, and its position is an offset from
    // the mount.
    EXPECT_EQ(front->getParent(), mount);
    EXPECT_EQ(front->getLocalZOrder(), 1);
    EXPECT_EQ(front->getAnchorPoint(), Vec2(0.5f, 0.56f));
    EXPECT_EQ(front->getPosition(), Vec2(0, 19));
    mount->flipX(true);
    EXPECT_TRUE(front->isFlippedX());
    EXPECT_TRUE(mount->getRider()->isFlippedX());
    // Flipping back is checked too, since a flag that is only ever set would pass the first half.
    mount->flipX(false);
    EXPECT_FALSE(front->isFlippedX());
    EXPECT_FALSE(mount->getRider()->isFlippedX());
    // The rider must hold a real facing before the stop; otherwise kFacingNone could simply be its
    // starting value.
    mount->faceTowards(mount->getPosition() + Vec2(0, 100), true);
    mount->stopMovement();
    EXPECT_EQ(mount->getRider()->getFacing(), BQUnit::kFacingNone) << "the rider forgets the facing with its mount";
}

TEST_F(BQUnitGryphonGLTest, AtDeathFrontAndRiderVanishBeforeTheBodysDeathPlays)
{
    BQUnitGryphon* mount = gryphon("griffin_bombardier_rider");
    ASSERT_NE(mount, nullptr);
    BQUnit* rider = mount->getRider();
    // No frame is stepped before the visibility checks, so front and rider have to be hidden
    // within the kill call itself.
    mount->kill(true, false, nullptr);
    EXPECT_FALSE(mount->getFrontObject()->isVisible());
    EXPECT_FALSE(rider->isVisible());
    EXPECT_FALSE(rider->isEnabled());
    EXPECT_TRUE(mount->isVisible());
    stepFrames(1);
    EXPECT_EQ(shownAnimation(mount), "death");
}

// Runs facing, stop, flip, idle and death with getRider() null. The front must still follow the
// body, which shows that a missing rider skips only the rider's share of the work.
TEST_F(BQUnitGryphonGLTest, AGryphonWithoutARiderSkipsIt)
{
    BQUnitGryphon* mount = gryphon("");
    ASSERT_NE(mount, nullptr);
    EXPECT_EQ(mount->getRider(), nullptr);
    mount->faceTowards(mount->getPosition() + Vec2(0, 100), true);
    stepFrames(1);
    EXPECT_EQ(shownAnimation(mount->getFrontObject()), "walkUp");
    mount->stopMovement();
    mount->flipX(true);
    mount->playIdleAnimation();
    mount->kill(true, false, nullptr);
    EXPECT_FALSE(mount->getFrontObject()->isVisible());
    stepFrames(1);
    EXPECT_EQ(shownAnimation(mount), "death");
}

} // namespace
