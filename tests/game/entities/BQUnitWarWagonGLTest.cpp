// The war wagon on the skill bench: its angle table, its flips, its dust clouds, its rumble and its wreck.
#include "game/entities/BQUnitWarWagon.h"

#include "game/app/BQUtils.h"
#include "tests/game/support/SkillBench.h"

#include <gtest/gtest.h>

#include <algorithm>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

namespace {

// Builds one animation entry that names a frame prefix with its first and last index.
ValueMap frames(int first, int last)
{
    return ValueMap{{"prefix", Value("bench")}, {"fromIndex", Value(first)}, {"toIndex", Value(last)}};
}

ValueMap dust(float x)
{
    // The z of -1 and the rotation of 15 are read back from the dust objects in the three-dust
    // test, so changing them here means changing the expectations there.
    return ValueMap{{"position", Value(ValueMap{{"x", Value(x)}, {"y", Value(4)}})}, {"z", Value(-1)},
                    {"rotation", Value(15)}};
}

ValueVector dusts(int count)
{
    ValueVector made;
    // Dust i sits at x = 10 * i, so the fourth one (i = 3) is at (30, 4), which a test checks by
    // index.
    for (int i = 0; i < count; ++i) made.emplace_back(dust(static_cast<float>(10 * i)));
    return made;
}

ValueMap entry(int min, int max, int face, const char* anim, int dustCount)
{
    // The idle name is the prefix with "Idle" added, as in "east" and "eastIdle". The walk
    // animations are named the same way with "Walk".
    ValueMap made{{"min", Value(min)}, {"max", Value(max)}, {"face", Value(face)}, {"anim", Value(anim)},
                  {"idle", Value(std::string(anim) + "Idle")}};
    // An entry without dusts has no "dusts" key at all, rather than an empty list.
    if (dustCount > 0) made["dusts"] = Value(dusts(dustCount));
    return made;
}

// Right [0, 90) with five dusts, up [90, 135) with three, left [135, 180) and left again [180, 225) without.
ValueVector angleTable()
{
    // Headings from 225 up to 360 are left out on purpose of the table, so 270 degrees can serve
    // as a heading that no entry holds. The faces 4, 1 and 3 come back as right, up and left.
    return ValueVector{Value(entry(0, 90, 4, "east", 5)), Value(entry(90, 135, 1, "north", 3)),
                       Value(entry(135, 180, 3, "west", 0)), Value(entry(180, 225, 3, "southWest", 0))};
}

class BQUnitWarWagonGLTest : public bqtest::SkillBench {
protected:
    void writeLevelFiles() override
    {
        writeAssetPlist(BQUnitWarWagon::kDustAnimations, {{"animations", Value(ValueMap{{"war_wagon_dust_run", Value(frames(30, 32))}})}});
        // Speed 40 fixes how long the drives last, and health 300 is well below the 1000 damage
        // that makes the wreck. Without flip_on_facing the flip test would have nothing to
        // observe.
        ValueMap wagon = withAnimations({{"health", Value(300)}, {"walk_type", Value(0)}, {"speed", Value(40)},
                                         {"flip_on_facing", Value(true)}, {"angles", Value(angleTable())}},
                                        {"idle", "eastWalk", "northWalk", "westWalk", "southWestWalk", "eastIdle",
                                         "northIdle", "death"});
        writeAssetPlist("units_settings.plist", {{"units", Value(ValueMap{{"war_wagon", Value(wagon)}})}});
    }

    void SetUp() override
    {
        SkillBench::SetUp();
        // Of the table's idle names just eastIdle and northIdle get frames. For the two left
        // entries the tests compare the idle's name and do not wait for it to be shown.
        for (const char* name : {"idle", "eastWalk", "northWalk", "westWalk", "southWestWalk", "eastIdle", "northIdle"}) {
            addAnimation(name, 2);
        }
        addAnimation("death", 4);
        BQUtils::loadAnimationFile(BQUnitWarWagon::kDustAnimations);
    }

    BQUnitWarWagon* spawn(const Vec2& position = Vec2(400, 300))
    {
        // The cast gives null if the factory made some other unit, which is why the tests assert
        // on the result before using it.
        return dynamic_cast<BQUnitWarWagon*>(spawnUnit("war_wagon", position));
    }

    // The volumes the rumble was given, in order.
    std::vector<float> rumbleVolumes(int id) const
    {
        // The recorder holds (sound id, volume) pairs for all sounds in one list, so the pairs of
        // other sounds are skipped and the order of the rest is kept.
        std::vector<float> found;
        for (const auto& set : sounds().volumes) {
            if (set.first == id) found.push_back(set.second);
        }
        return found;
    }

    // Counts the stops instead of just looking for one, so that a second stop of the same id shows
    // up as 2.
    int stops(int id) const { return static_cast<int>(std::count(sounds().stopped.begin(), sounds().stopped.end(), id)); }
};

TEST_F(BQUnitWarWagonGLTest, TheHeadingPicksTheFirstEntryWhoseHalfOpenRangeHoldsIt)
{
    BQUnitWarWagon* wagon = spawn();
    ASSERT_NE(wagon, nullptr);
    const Vec2 at = wagon->getPosition();
    // Offsets are added to the wagon's position because faceTowards takes a point, not a
    // direction. The last row lies just past 180 degrees, at about 180.6, and so falls in the
    // second left entry rather than the first.
    const struct {
        Vec2 towards;
        int entry;
        int facing;
        const char* prefix;
    } rows[] = {
        {Vec2(100, 0), 0, BQUnit::kFacingRight, "east"},
        {Vec2(0, 100), 1, BQUnit::kFacingUp, "north"},      // 90 degrees: the second entry's min, the first's max
        {Vec2(-100, 60), 2, BQUnit::kFacingLeft, "west"},   // 149 degrees
        {Vec2(-100, -1), 3, BQUnit::kFacingLeft, "southWest"},
    };
    for (const auto& row : rows) {
        wagon->faceTowards(at + row.towards, false);
        EXPECT_EQ(wagon->getAngleEntryIndex(), row.entry) << row.prefix;
        EXPECT_EQ(wagon->getFacing(), row.facing) << row.prefix;
        EXPECT_EQ(wagon->getWalkAnimationPrefix(), row.prefix);
        EXPECT_EQ(wagon->getAngleIdleAnimation(), std::string(row.prefix) + "Idle");
    }
}

TEST_F(BQUnitWarWagonGLTest, AHeadingNoEntryHoldsKeepsFacingPrefixAndDustAndCountsTheEntries)
{
    BQUnitWarWagon* wagon = spawn();
    ASSERT_NE(wagon, nullptr);
    const Vec2 at = wagon->getPosition();
    // About 5.7 degrees, inside the first range; this gives the wagon a facing, a prefix and five
    // dusts that the unmatched heading can then be seen to keep.
    wagon->faceTowards(at + Vec2(100, 10), true);
    ASSERT_EQ(wagon->getAngleEntryIndex(), 0);
    ASSERT_EQ(wagon->getDustObjects().size(), 5u);
    // 270 degrees: straight down, in no entry.
    wagon->faceTowards(at + Vec2(0, -100), true);
    // No match is reported as the number of entries, here 4, one past the last valid index. That
    // differs from the -1 of a parked wagon.
    EXPECT_EQ(wagon->getAngleEntryIndex(), 4);
    EXPECT_EQ(wagon->getFacing(), BQUnit::kFacingRight);
    EXPECT_EQ(wagon->getWalkAnimationPrefix(), "east");
    EXPECT_EQ(wagon->getDustObjects().size(), 5u);
    // A replay with the same (unmatched) result does not restart the walk: the dust keeps running.
    stepFrames(30);
    const std::uint8_t shown = wagon->getDustObjects().front()->getOpacity();
    EXPECT_EQ(shown, 255);
    // About 270.6 degrees is a different heading with the same result, 4. A restarted walk would
    // fade the dust in afresh and the opacity would drop from 255.
    wagon->faceTowards(at + Vec2(1, -100), true);
    EXPECT_EQ(wagon->getDustObjects().front()->getOpacity(), shown);
}

TEST_F(BQUnitWarWagonGLTest, ItFlipsOnANewSideFacingOnly)
{
    BQUnitWarWagon* wagon = spawn();
    ASSERT_NE(wagon, nullptr);
    const Vec2 at = wagon->getPosition();
    wagon->faceTowards(at + Vec2(-100, 60), false);
    EXPECT_TRUE(wagon->isFlippedX()) << "heading left";
    wagon->faceTowards(at + Vec2(100, 0), false);
    EXPECT_FALSE(wagon->isFlippedX()) << "heading right flips back";
    wagon->faceTowards(at + Vec2(-100, 60), false);
    ASSERT_TRUE(wagon->isFlippedX());
    // Left again, through an up entry and a second left entry: the side facing is the same, no new flip.
    wagon->flipX(false);
    // The flip has just been undone by hand, so a repeated flip on the way through up and back to
    // left would be visible as true.
    wagon->faceTowards(at + Vec2(0, 100), false);
    wagon->faceTowards(at + Vec2(-100, -1), false);
    EXPECT_EQ(wagon->getFacing(), BQUnit::kFacingLeft);
    EXPECT_FALSE(wagon->isFlippedX());
    // Parking forgets the last side.
    wagon->stopMovement();
    // The same heading flips now although the one before it was also left, because stopMovement
    // cleared the remembered side.
    wagon->faceTowards(at + Vec2(-100, 60), false);
    EXPECT_TRUE(wagon->isFlippedX());
}

TEST_F(BQUnitWarWagonGLTest, AnEntryWithThreeDustsAfterOneWithFiveShowsThreeAndLeavesTwoClear)
{
    BQUnitWarWagon* wagon = spawn();
    ASSERT_NE(wagon, nullptr);
    const Vec2 at = wagon->getPosition();
    wagon->faceTowards(at + Vec2(100, 0), true);
    ASSERT_EQ(wagon->getDustObjects().size(), 5u);
    // Twenty frames are enough for the 0.2 s fade to finish before the opacities are read.
    stepFrames(20);
    for (BQGameObject* dust : wagon->getDustObjects()) {
        EXPECT_EQ(dust->getOpacity(), 255) << "faded in over 0.2 s";
        EXPECT_EQ(dust->getParent(), wagon);
        EXPECT_EQ(dust->getLocalZOrder(), -1);
        EXPECT_FLOAT_EQ(dust->getRotation(), 15.0f);
    }
    EXPECT_EQ(wagon->getDustObjects()[3]->getPosition(), Vec2(30, 4));
    // The up entry reuses the first three dust objects. The two left over are faded out and stay
    // in the list, so an index into the list does not prove that a dust is in use.
    wagon->faceTowards(at + Vec2(0, 100), true);
    ASSERT_EQ(wagon->getDustObjects().size(), 5u) << "the list only grows";
    stepFrames(20);
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(wagon->getDustObjects()[i]->getOpacity(), i < 3 ? 255 : 0) << "dust " << i;
    }
    EXPECT_EQ(shownAnimation(wagon), "northWalk");
}

TEST_F(BQUnitWarWagonGLTest, TheRumbleFollowsTheDrivingAndStopsOnceAtDeathOrRemoval)
{
    BQUnitWarWagon* wagon = spawn();
    ASSERT_NE(wagon, nullptr);
    const int rumble = wagon->getMoveLoopSoundId();
    ASSERT_NE(rumble, -1);
    // The loop is started once, at spawn, and from then on driving and parking change its volume
    // instead of starting and stopping it.
    ASSERT_EQ(std::count(sounds().played.begin(), sounds().played.end(), BQUnitWarWagon::kRumble), 1);
    EXPECT_EQ(rumbleVolumes(rumble), std::vector<float>({0.0f})) << "silent when parked";
    wagon->moveToRallyPoint(wagon->getPosition() + Vec2(120, 0), false, true);
    stepFrames(10);
    ASSERT_TRUE(wagon->isMoving());
    ASSERT_FALSE(rumbleVolumes(rumble).empty());
    EXPECT_FLOAT_EQ(rumbleVolumes(rumble).back(), BQUnitWarWagon::kDrivingVolume);
    EXPECT_EQ(shownAnimation(wagon), "eastWalk");
    // 120 points at 40 a second take 3 seconds, so the limit of 300 steps leaves room for a slow
    // start while still catching a wagon that never arrives.
    ASSERT_NE(stepUntil([wagon] { return !wagon->isMoving(); }, 5 * 60), -1) << "arrives: 120 points at 40 a second";
    // The volume, the dust and the idle are read a little after the arrival, since the dust needs
    // time to fade out.
    stepFrames(15);
    EXPECT_FLOAT_EQ(rumbleVolumes(rumble).back(), 0.0f);
    // Parked is -1, so neither a table index nor the no-match value. The idle shown is still the
    // east one, taken from the last heading.
    EXPECT_EQ(wagon->getAngleEntryIndex(), -1);
    EXPECT_EQ(wagon->getDustObjects().front()->getOpacity(), 0) << "faded out";
    EXPECT_EQ(shownAnimation(wagon), "eastIdle");

    // Removed while driving: stopped once, the removal immediate even when asked to hide first.
    wagon->moveToRallyPoint(wagon->getPosition() + Vec2(-120, 0), false, true);
    stepFrames(5);
    // The extra reference keeps the wagon alive once it has left its parent, so its state can
    // still be read. The release at the end gives it back.
    wagon->retain();
    wagon->removeUnit(true);
    EXPECT_EQ(stops(rumble), 1);
    // The id is reset together with the stop, which is what keeps later calls from stopping the
    // sound again.
    EXPECT_EQ(wagon->getMoveLoopSoundId(), -1);
    EXPECT_TRUE(wagon->isRemoved());
    EXPECT_EQ(wagon->getParent(), nullptr) << "out at once";
    wagon->release();
}

TEST_F(BQUnitWarWagonGLTest, TheWreckLiesInTheDecalsLayerAndItsRemovalDoesNotStopTheRumbleAgain)
{
    BQUnitWarWagon* wagon = spawn();
    ASSERT_NE(wagon, nullptr);
    const int rumble = wagon->getMoveLoopSoundId();
    wagon->moveToRallyPoint(wagon->getPosition() + Vec2(120, 0), false, true);
    stepFrames(5);
    wagon->retain();
    // 1000 damage against 300 health kills in one hit while the wagon is still driving, so the
    // rumble is audible at the moment of death.
    wagon->receiveDamage(1000, 0, 0, {});
    stepFrames(2);
    ASSERT_TRUE(wagon->isDead());
    EXPECT_EQ(wagon->getParent(), BQUtils::getGameplayLayer("decals"));
    EXPECT_EQ(stops(rumble), 1);
    EXPECT_EQ(wagon->getMoveLoopSoundId(), -1);
    // Five seconds leave time for the wreck to go through its removal, the second place where the
    // rumble could be stopped. The reference taken above keeps the wagon readable either way.
    stepFrames(60 * 5);
    EXPECT_EQ(stops(rumble), 1) << "not stopped twice";
    wagon->release();
}

} // namespace
