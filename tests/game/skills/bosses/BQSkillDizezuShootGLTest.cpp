// The castle ally's spell on the bullet bench: the charge only while the ally is idle, the touches that must
// keep the charge, where the projectile falls (ahead of a walker, or on the aimed side of the map), the
// damage inside and outside its ellipse, and the demon mode's rings and order.
#include "engine/foundation/Director.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrameCache.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/entities/BQUnitDemonDizezu.h"
#include "game/gameplay/BQCreateBasicInstance.h"
#include "game/gameplay/BQGameObject.h"
#include "game/gameplay/BQLayerEntities.h"
#include "game/gameplay/BQPath.h"
#include "game/gui/BQLayerTop.h"
#include "game/skills/bosses/BQSkillDizezuShoot.h"
#include "tests/game/support/BulletBench.h"
#include "tests/support/LogRecorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

namespace {

// The tests place an ally carrying the spell, step the bench frame by frame and read the outcome
// from the spell's getters, its trace events and the nodes in the layers. ally() stores the spell
// in _spell, which chargeUp(), balloonShows() and fireAndLand() dereference, so it has to run
// before them. The usual course is ally(), chargeUp(), a touch, then stepping until the trace
// reports the impact. The trace piles up, so a test that fires repeatedly clears it in between.
// Longer waits are given in seconds times this rate, short ones in plain frames.
constexpr int kFps = 60;

class BQSkillDizezuShootGLTest : public bqtest::BulletBench {
protected:
    void SetUp() override
    {
        BulletBench::SetUp();
        std::vector<bqtest::SheetFrame> frames;
        for (const char* name : {"dizezu_powers_balloon_0001.png", "dizezu_powers_balloon_0002.png",
                                 "dizezu_powers_balloon_0003.png", "dizezu_wifi_halo.png", "dizezu_projectile_0012.png",
                                 "dizezu_projectile_hit_decal.png"}) {
            // The frames need nothing but distinct names: balloonShows() and trails() compare
            // which frame is displayed, not how it looks, so one size and one last value serve for
            // all six.
            frames.push_back({name, 4, 4, 0xE0A040FF});
        }
        // The frames have to be in the cache before a unit is built: the retreat test reads the
        // balloon's first frame right after ally(), without a step in between.
        writeSheet("dizezu_bench.plist", "dizezu_bench.png", frames);
        engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("dizezu_bench.plist");
        // The same eight names are listed again in ally(), so an animation added here has to be
        // added there too before the unit is given it.
        for (const char* name : {"idle", "charge1InGreen", "charge1InRed", "readyLoop", "readyLoopRed", "shot", "outRed",
                                 "outShot"}) {
            addAnimation(name, 3);
        }
    }

    // Also points _spell at the new unit's spell, replacing that of an earlier ally. The default
    // cooldown of 1 s fits well within the 5 s limit of chargeUp(); a longer one than that has to
    // be cleared by the test.
    BQUnit* ally(float cooldown = 1.0f)
    {
        // The ellipse test relies on these numbers: its outsider stands 70 points away against an
        // area of 60, and the damage of 10 to 20 is far below the enemies' 100 health, so a hit
        // leaves them alive to be read.
        const ValueMap shoot{{"key", Value("dizezu_shoot")}, {"id", Value("dizezu_shoot")}, {"cooldown", Value(cooldown)},
                             {"range", Value(3000)}, {"area_damage", Value(60)}, {"damage_min", Value(10)},
                             {"damage_max", Value(20)}};
        // The spell switches this taunt's dummy flag, on while it is charged and off again after
        // the shot. The tests look the taunt up by this id.
        const ValueMap fight{{"key", Value("taunt")}, {"id", Value("taunt_fight")}, {"type", Value(2)},
                             {"cooldown", Value(30.0f)}, {"text", Value(ValueVector{Value("FIGHT_1")})}};
        BQUnit* unit = placeUnit(withAnimations(withSkills(ValueMap{{"health", Value(500)}, {"walk_type", Value(2)}},
                                                           {Value(shoot), Value(fight)}),
                                                {"idle", "charge1InGreen", "charge1InRed", "readyLoop", "readyLoopRed",
                                                 "shot", "outRed", "outShot"}),
                                 Vec2(200.0f, 600.0f));
        _spell = dynamic_cast<BQSkillDizezuShoot*>(unit->getSkill("dizezu_shoot"));
        return unit;
    }
    // The demon boss itself, with plain skills under the ids of its fire and its retreat.
    BQUnitDemonDizezu* demon()
    {
        const auto plain = [](const char* id) {
            return Value(ValueMap{{"key", Value("unit_animation")}, {"id", Value(id)}, {"type", Value(2)}});
        };
        // createBasicInstance() is asked for the demon's own class, which is what makes the
        // downcast valid. The unit is then added to the layer and registered with the scene here,
        // as placeUnit() is not used.
        auto* unit = static_cast<BQUnitDemonDizezu*>(createBasicInstance<BQUnitDemonDizezu>(
            withSkills(ValueMap{{"health", Value(500)}, {"walk_type", Value(2)}},
                       {plain("demon_dizezu_fire"), plain("demon_dizezu_retreat_out")}),
            Vec2(600.0f, 600.0f), static_cast<BQTower*>(nullptr), 1));
        if (unit == nullptr) return nullptr;
        entities()->addChild(unit);
        scene()->registerEntity(unit);
        return unit;
    }
    bool balloonShows(const char* frame) const
    {
        // This tells the frame and not the visibility: a balloon faded to opacity 0 still answers
        // true for its frame, which the retreat test uses.
        return _spell->getBalloon()->isFrameDisplayed(engine::SpriteFrameCache::getInstance()->getSpriteFrameByName(frame));
    }
    // A second path of three sub-paths, all right of the map's middle.
    void addRightPath()
    {
        BQPath::Subpaths subpaths;
        for (int s = 0; s < 3; ++s) {
            auto nodes = std::make_shared<BQPath::Nodes>();
            // x runs from 1100 to 1100 + 7 * 39 = 1373 and the sub-paths lie at y 300, 312 and
            // 324, so whichever node is drawn, the side is the same.
            for (int n = 0; n < 40; ++n) nodes->push_back(Vec2(1100.0f + 7.0f * n, 300.0f + 12.0f * s));
            subpaths.push_back(nodes);
        }
        entities()->addPath(BQPath::create(subpaths));
    }
    // Trail sprites in the top layer.
    int trails() const
    {
        engine::SpriteFrame* frame = engine::SpriteFrameCache::getInstance()->getSpriteFrameByName("dizezu_projectile_0012.png");
        int count = 0;
        for (engine::Node* child : scene()->getTopLayer()->getChildren()) {
            // The cast gives null for a child that is no sprite; such a child adds nothing, and
            // neither does a sprite showing another frame.
            auto* sprite = dynamic_cast<engine::Sprite*>(child);
            count += sprite != nullptr && sprite->isFrameDisplayed(frame) ? 1 : 0;
        }
        return count;
    }
    // These three count from the last clearTrace(), or from the start of the test. They go by the
    // skill's id, so the spells of two allies add to the same count.
    int charges() const { return traceCount("dizezu_shoot", "charged"); }
    int fires() const { return traceCount("dizezu_shoot", "fired"); }
    int halos() const { return traceCount("dizezu_shoot", "halos"); }
    // The landing is chosen ("falling at x y").
    bool fell() const
    {
        // The event ends in coordinates that differ from shot to shot, so just its first seven
        // characters are compared.
        for (const std::string& event : traceEvents("dizezu_shoot")) {
            if (event.compare(0, 7, "falling") == 0) return true;
        }
        return false;
    }
    // Until the spell is charged; false when it never is within the limit.
    bool chargeUp() { return stepUntil([this] { return _spell->isCharged(); }, 5 * kFps) != -1; }
    // The fire, then frames until the impact; the landing point.
    Vec2 fireAndLand(BQUnit* owner)
    {
        owner->getSkill("dizezu_shoot")->onOwnerTouched();
        // An impact left in the trace from an earlier shot would end this wait at once and return
        // the old landing, so the trace has to be cleared before a repeated call.
        EXPECT_NE(stepUntil([this] { return traceCount("dizezu_shoot", "impact") > 0; }, 3 * kFps), -1);
        return _spell->getProjectile()->getPosition();
    }

    BQSkillDizezuShoot* _spell = nullptr;
};

TEST_F(BQSkillDizezuShootGLTest, ChargesOnlyWhileTheAllyRunsNoSkillAndSilencesHisFightTaunt)
{
    BQUnit* owner = ally();
    ASSERT_NE(_spell, nullptr);
    EXPECT_EQ(_spell->getType(), BQSkill::kManualOnly);
    BQSkill* fight = owner->getSkill("taunt_fight");
    // With the taunt as his current skill the ally counts as busy. Three seconds are three times
    // the cooldown, so what holds the charge back is the running skill and not the time.
    owner->setCurrentSkill(fight);
    stepFrames(3 * kFps);
    EXPECT_FALSE(_spell->isCharged()) << "busy: no charge although the cooldown is out";
    EXPECT_LE(_spell->getRemainingCooldown(), 0.0f);
    owner->setCurrentSkill(nullptr);
    // One frame is enough, as the cooldown ran out during the busy time and the ally's idleness
    // was the last condition open.
    stepFrames(1);
    EXPECT_TRUE(_spell->isCharged());
    EXPECT_TRUE(fight->isDummy()) << "the fight taunt waits while the spell is charged";
    stepFrames(2 * kFps);
    EXPECT_EQ(charges(), 1) << "charged once";
    EXPECT_GT(_spell->getBalloon()->getOpacity(), 200) << "the balloon shows";
}

TEST_F(BQSkillDizezuShootGLTest, EachModeChargesAndFiresWithItsOwnAnimationsAndTheBalloonPulses)
{
    const struct {
        bool demonMode;
        std::vector<std::string> charge;
        std::string fire;
    } modes[] = {{false, {"charge1InGreen", "readyLoop"}, "shot"}, {true, {"charge1InRed", "readyLoopRed"}, "outRed"}};
    for (const auto& mode : modes) {
        SCOPED_TRACE(mode.demonMode);
        BQUnit* owner = ally();
        BQUnitDemonDizezu* fiend = demon();
        ASSERT_NE(fiend, nullptr);
        _spell->setDemonMode(mode.demonMode);
        _spell->setTarget(fiend);
        // Waits for the cooldown and not for the charge, so that the watch below takes in the
        // charge animation as well as the loop after it.
        ASSERT_NE(stepUntil([this] { return _spell->getRemainingCooldown() <= 0.0f; }, 2 * kFps), -1);
        const std::vector<std::string> charging = stepWatchingAnimations(owner, kFps);
        ASSERT_TRUE(_spell->isCharged());
        EXPECT_EQ(charging, mode.charge);
        // Grown to 1.15 in 0.3 s, then pulsing between 1.15 and 1.27.
        float smallest = 10.0f;
        float largest = 0.0f;
        // The watch above already took 60 frames, so the 0.3 s of growth are over and this second
        // shows the pulse alone. Sampling once a frame can just miss the peak, hence the
        // tolerance.
        for (int frame = 0; frame < kFps; ++frame) {
            stepFrames(1);
            smallest = std::min(smallest, _spell->getBalloon()->getScale());
            largest = std::max(largest, _spell->getBalloon()->getScale());
        }
        EXPECT_GE(smallest, 1.15f - 0.01f);
        EXPECT_NEAR(largest, 1.27f, 0.01f);
        _spell->onOwnerTouched();
        const std::vector<std::string> firing = stepWatchingAnimations(owner, 3);
        ASSERT_FALSE(firing.empty());
        EXPECT_EQ(firing.front(), mode.fire);
        EXPECT_EQ(traceCount("dizezu_shoot", "fired"), 1);
        // The next pass expects exactly one fire, so this pass's events and units have to be gone
        // before it builds its own pair.
        clearTrace();
        owner->removeUnit(false);
        fiend->removeUnit(false);
        stepFrames(kFps);
    }
}

TEST_F(BQSkillDizezuShootGLTest, TouchesThatMustNotFireKeepTheCharge)
{
    BQUnit* owner = ally();
    owner->getSkill("dizezu_shoot")->onOwnerTouched();
    EXPECT_EQ(fires(), 0) << "uncharged";
    ASSERT_TRUE(chargeUp());

    _spell->setDummy(true);
    _spell->onOwnerTouched();
    _spell->setDummy(false);
    EXPECT_EQ(fires(), 0) << "dummy";

    BQUnitDemonDizezu* fiend = demon();
    ASSERT_NE(fiend, nullptr);
    _spell->setDemonMode(true);
    EXPECT_EQ(fires(), 0);
    // The spell is charged and no longer a dummy, so the missing target is the one thing left that
    // can refuse this touch.
    _spell->onOwnerTouched();
    EXPECT_EQ(fires(), 0) << "demon mode without a demon";
    _spell->setTarget(fiend);
    const struct {
        const char* name;
        // Called with true it brings the refusing state about, with false it takes it back. Each
        // state has to be undone before the next one is tried, or the earlier one could be what
        // refuses the touch.
        std::function<void(bool)> set;
    } refusals[] = {
        {"the demon runs its retreat", [&](bool on) { fiend->setCurrentSkill(on ? fiend->getSkill("demon_dizezu_retreat_out") : nullptr); }},
        {"the demon is retreating", [&](bool on) { fiend->setRetreating(on); }},
        {"the demon is stunned", [&](bool on) { fiend->setStunCount(on ? 1 : 0); }},
        {"the demon is dead", [&](bool on) { fiend->setHealth(on ? 0 : 500); }},
    };
    for (const auto& refusal : refusals) {
        SCOPED_TRACE(refusal.name);
        refusal.set(true);
        // No frame is stepped between switching the state on and off, so the refusal comes from
        // the state at the moment of the touch, and the demon's own update cannot react to it, for
        // instance to having no health.
        _spell->onOwnerTouched();
        refusal.set(false);
        EXPECT_EQ(fires(), 0);
        EXPECT_TRUE(_spell->isCharged());
    }

    fiend->setHealth(500);
    // The same touch now goes through, which shows that the refusals came from the demon's state.
    // The order is checked without a step, so it must be given inside the touch itself.
    _spell->onOwnerTouched();
    EXPECT_EQ(fires(), 1);
    EXPECT_FALSE(_spell->isCharged());
    ASSERT_NE(fiend->getCurrentSkill(), nullptr) << "the demon was ordered at once";
    EXPECT_EQ(fiend->getCurrentSkill()->getId(), "demon_dizezu_fire");
}

TEST_F(BQSkillDizezuShootGLTest, ATouchBetweenTheFireAndTheLaunchDoesNothing)
{
    BQUnit* owner = ally();
    ASSERT_TRUE(chargeUp());
    _spell->onOwnerTouched();
    // Six frames are 0.1 s, half the way to the launch. The seven further down make 13 frames,
    // about 0.217 s, just past the 0.2 s.
    stepFrames(6);
    _spell->onOwnerTouched();
    EXPECT_EQ(fires(), 1);
    EXPECT_FALSE(_spell->getProjectile()->isVisible()) << "not launched before 0.2 s";
    stepFrames(7);
    EXPECT_TRUE(_spell->getProjectile()->isVisible());
    EXPECT_FALSE(owner->getSkill("taunt_fight")->isDummy()) << "the shot's end let the taunt speak";
}

TEST_F(BQSkillDizezuShootGLTest, WithoutAnEnemyTheProjectileFallsOnAPathPointOfTheAimedSide)
{
    struct Case {
        // What the spell is told and what is expected of it are kept apart, because they differ in
        // the case where no path lies on the aimed side.
        bool aimRight;
        bool landsRight;
    };
    // The bench's own path lies left of the middle: without a path on the right the draws end, on the left.
    BQUnit* owner = ally();
    const auto play = [&](const Case& c) {
        SCOPED_TRACE(testing::Message() << "aim right " << c.aimRight);
        _spell->setAimRight(c.aimRight);
        // The point is drawn, so a single landing could be on the expected side by luck; three
        // shots make that less likely.
        for (int shot = 0; shot < 3; ++shot) {
            ASSERT_TRUE(chargeUp());
            clearTrace();
            const Vec2 landing = fireAndLand(owner);
            if (c.landsRight) {
                // Both comparisons include the middle itself, so a landing exactly on it passes
                // for either side.
                EXPECT_GE(landing.x, BQSkillDizezuShoot::kMiddleX);
            } else {
                EXPECT_LE(landing.x, BQSkillDizezuShoot::kMiddleX);
            }
            stepFrames(kFps);
        }
    };
    play({false, false});
    {
        // The recorder's block covers just the shots aimed right while the right side is still
        // empty, so the message it finds must come from them.
        bqtest::LogRecorder log;
        play({true, false});
        EXPECT_TRUE(log.contains("ERROR: skill dizezu_shoot: no path point on the right side in 100 draws"));
    }
    addRightPath();
    play({true, true});
    // Now that both sides have path points, landing on the left follows from the aim and not from
    // a lack of other points.
    play({false, false});
}

TEST_F(BQSkillDizezuShootGLTest, TheProjectileFallsWhereTheWalkerWillBeWhenItLands)
{
    BQUnit* owner = ally();
    BQUnit* target = walker(20);
    ASSERT_NE(target, nullptr);
    ASSERT_TRUE(chargeUp());
    owner->getSkill("dizezu_shoot")->onOwnerTouched();
    ASSERT_NE(stepUntil([this] { return fell(); }, 2 * kFps), -1);
    // Read in the frame in which the landing is chosen, since the length of the fall is reckoned
    // from the walker's height at that moment.
    const float y = target->getPosition().y;
    stepFrames(3);
    EXPECT_GE(trails(), 3) << "a trail sprite each step of the flight, each gone after 0.1 s";
    EXPECT_LE(trails(), 7);
    const int fall = 3 + stepUntil([this] { return traceCount("dizezu_shoot", "impact") > 0; }, 2 * kFps);
    // The fall starts at y 800 and keeps one speed, so its time is proportional to the height. A
    // walker at y 400 would give 400 * 0.7 / 800 = 0.35 s, which is 21 frames. The three frames
    // already stepped are added to the measured side.
    const float expected = (800.0f - y) * 0.7f / 800.0f * kFps;
    EXPECT_NEAR(fall, expected, 1.5f) << "0.7 s for 800 points";
    EXPECT_LT(_spell->getProjectile()->getPosition().distance(target->getPosition()), 6.0f)
        << "aimed where the walker is when it lands";
    // A trail sprite lasts 0.1 s, or six frames, so eight frames outlive the last one.
    stepFrames(8);
    EXPECT_EQ(trails(), 0) << "no trail once the projectile is hidden";
}

TEST_F(BQSkillDizezuShootGLTest, ARetreatPutsTheChargedSpellAwayAndParksTheBalloonOnItsThirdFrame)
{
    BQUnit* owner = ally();
    EXPECT_TRUE(balloonShows("dizezu_powers_balloon_0001.png"));
    ASSERT_TRUE(chargeUp());
    stepFrames(kFps);
    EXPECT_GT(_spell->getBalloon()->getOpacity(), 200);
    _spell->setDemonMode(true);
    EXPECT_TRUE(balloonShows("dizezu_powers_balloon_0002.png"));
    // The check 11 frames into the retreat still expects the second frame, although demon mode is
    // off by then.
    _spell->setDemonMode(false);

    _spell->retreat();
    // Eleven frames are about 0.183 s, just short of the parking at 0.2 s; the two stepped
    // afterwards bring it to 0.217 s, just past it.
    const std::vector<std::string> shown = stepWatchingAnimations(owner, 11);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.front(), "outShot") << "charged: the spell is put away";
    EXPECT_TRUE(balloonShows("dizezu_powers_balloon_0002.png")) << "parked only after 0.2 s";
    stepFrames(2);
    EXPECT_EQ(shownAnimation(owner), "idle");
    EXPECT_EQ(_spell->getBalloon()->getOpacity(), 0);
    EXPECT_TRUE(balloonShows("dizezu_powers_balloon_0003.png"));
    EXPECT_EQ(_spell->getBalloon()->getPosition(), Vec2(-32.0f, -28.0f));
    EXPECT_TRUE(_spell->isCharged()) << "the scripts clear the charge themselves";
}

TEST_F(BQSkillDizezuShootGLTest, EnemiesInsideTheEllipseTakeTenToTwentyAndThoseOutsideNothing)
{
    BQUnit* owner = ally();
    BQUnit* aimed = enemy(Vec2(400.0f, 384.0f));
    // The two stand 15 points apart, so whichever of them is aimed at, the other is well inside
    // the ellipse too.
    BQUnit* near = enemy(Vec2(415.0f, 384.0f));
    ASSERT_TRUE(chargeUp());
    owner->getSkill("dizezu_shoot")->onOwnerTouched();
    ASSERT_NE(stepUntil([this] { return fell(); }, 2 * kFps), -1);
    // Placed once the landing is chosen, so it cannot be the one aimed at.
    const float x = _spell->getProjectile()->getPositionX();
    // The projectile's x is taken as that of the landing, the fall being straight down. With the
    // same y as the others, the horizontal distance alone decides.
    BQUnit* far = enemy(Vec2(x + 70.0f, 384.0f));
    ASSERT_NE(stepUntil([this] { return traceCount("dizezu_shoot", "impact") > 0; }, 2 * kFps), -1);
    stepFrames(1);
    for (BQUnit* unit : {aimed, near}) {
        EXPECT_GE(100 - unit->getHealth(), 10);
        EXPECT_LE(100 - unit->getHealth(), 20);
    }
    EXPECT_EQ(far->getHealth(), 100) << "70 points beside an ellipse 60 wide";
    EXPECT_EQ(owner->getHealth(), 500) << "the player's side is spared";
}

TEST_F(BQSkillDizezuShootGLTest, InDemonModeTheRingsPulseEveryNinthOfASecondUntilTheDemonDiesOrTheSpellIsFired)
{
    BQUnit* owner = ally();
    BQUnit* fiend = demon();
    _spell->setDemonMode(true);
    _spell->setTarget(fiend);
    ASSERT_TRUE(chargeUp());
    ASSERT_NE(stepUntil([this] { return halos() > 0; }, kFps), -1);
    // This makes 165 frames from the first ring on. Rings 54 frames apart come at 0, 54, 108 and
    // 162, and a fifth would need 216.
    stepFrames(static_cast<int>(2.75f * kFps));
    EXPECT_EQ(halos(), 4) << "at 0, 0.9, 1.8 and 2.7 s";
    fiend->setHealth(0);
    stepFrames(3 * kFps);
    EXPECT_EQ(halos(), 4) << "none once the demon is dead";
    EXPECT_TRUE(_spell->isCharged());
    (void)owner;

    // With a cooldown of 30 s this spell cannot charge again during the 3 s watched after its
    // shot, so a new charge cannot add rings.
    BQUnit* second = ally(30.0f);
    BQUnit* living = demon();
    _spell->setDemonMode(true);
    _spell->setTarget(living);
    // The 30 s would outlast the 5 s limit of chargeUp(), so the cooldown is cleared first.
    _spell->clearCooldown();
    ASSERT_TRUE(chargeUp());
    // Drops the four rings counted so far. The first ally is still charged and writes under the
    // same id, but his demon is dead, so he adds none.
    clearTrace();
    ASSERT_NE(stepUntil([this] { return halos() > 0; }, kFps), -1);
    second->getSkill("dizezu_shoot")->onOwnerTouched();
    stepFrames(3 * kFps);
    EXPECT_EQ(halos(), 1) << "none once fired";
}

} // namespace
