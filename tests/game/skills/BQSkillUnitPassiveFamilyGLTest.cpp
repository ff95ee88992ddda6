// The lifetime, aura, small passive, shield, main-data and extra-gold skills: one table row per key, each owner
// built from the settings the sample proving ground gives it, the situation played and the result observed; then
// the edge rows of each.
#include "game/app/BQUtils.h"
#include "game/app/BQArmy.h"
#include "game/entities/BQBullet.h"
#include "game/entities/BQBulletFactory.h"
#include "game/entities/BQHealthBar.h"
#include "game/entities/BQTower.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQTarget.h"
#include "game/gameplay/BQTouchTarget.h"
#include "game/modifiers/BQModifier.h"
#include "game/modifiers/BQModifierFactory.h"
#include "game/objects/BQCommonObject.h"
#include "game/skills/BQSkillFactory.h"
#include "game/skills/BQSkillShield.h"
#include "game/skills/BQSkillUnitExtraGold.h"
#include "game/skills/BQSkillUnitMainData.h"
#include "game/skills/BQSkillUnitPassiveAddModifierOnMelee.h"
#include "game/skills/BQSkillUnitPassiveMovePositionsOnIdleBlock.h"
#include "game/skills/BQSkillUnitRallyDelay.h"
#include "game/skills/BQSkillUnitSwapModifiers.h"
#include "game/skills/BQSkillVelociraptorUpdateWalkPassive.h"
#include "tests/game/support/KeyTable.h"
#include "tests/game/support/SkillBench.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

namespace {

// Turns seconds from the settings into steps of the bench: a cooldown of 8 s is expected after 8 *
// 60 = 480 steps. Windows of one or two frames around such products allow for rounding at the
// edges.
constexpr int kFramesPerSecond = 60;
// The type for hits whose type is not what the test is about. The magic shield test passes 0 and 1
// instead.
constexpr int kPlainDamage = 3;
// Some expectations compare a position with this point exactly, so an owner placed here must not
// drift before the check.
const Vec2 kHere(500.0f, 300.0f);

using bqtest::skill;

// Settings of a modifier that serves mainly as a marker: the id is what tests ask hasModifier()
// for. The default 30 s outlasts the rows that watch such a marker go, so its disappearance there
// comes from the skill and not from expiry.
ValueMap heal(const char* id, int points = 1, float duration = 30.0f)
{
    return ValueMap{{"key", Value("heal")},       {"id", Value(id)},           {"healing_points", Value(points)},
                    {"tick_time", Value(1.0f)},   {"duration", Value(duration)}};
}

// The fixture holds builders for units and skills, counters over the entities layer, and one
// method per key. The row methods are public because the table below takes their addresses outside
// the class; the helpers stay protected, which is enough for the tests and the shield fixture
// derived from this one.
class BQSkillUnitPassiveFamilyGLTest : public bqtest::SkillBench {
protected:
    // Supplies the settings that skills refer to by name: the wisp a lifetime leaves behind, the
    // heal handed out by the aura and by a death, and the two effects. A name used in a test's
    // "type" or "unit" entry has to match a key written here.
    void writeLevelFiles() override
    {
        // Army 0 is what the lifetime row later expects of the replacement.
        const ValueMap wisp{{"health", Value(10)}, {"walk_type", Value(2)}, {"army_type", Value(0)}};
        writeAssetPlist("units_settings.plist", {{"units", Value(ValueMap{{"sample_wisp", Value(wisp)}})}});
        // Healing points are a list with one value per level, 20 then 40, while the tick value is
        // a single number. The death modifier row asks for level 2 but checks that the modifier
        // arrives at level 1.
        const ValueMap sampleHeal{{"key", Value("heal")},         {"healing_points", Value(ValueVector{Value(20), Value(40)})},
                                  {"healing_points_tick", Value(5)}, {"tick_time", Value(1.0f)}, {"duration", Value(4)}};
        // The effects carry nothing but a bench_mark, which countMarked() reads back from the
        // settings of the created object to tell one effect from another.
        writeAssetPlist("commons_settings.plist", {{"modifier_sample_heal", Value(sampleHeal)},
                                                   {"sample_puff", Value(ValueMap{{"bench_mark", Value("puff")}})},
                                                   {"sample_bubble", Value(ValueMap{{"bench_mark", Value("bubble")}})}});
    }

    void SetUp() override
    {
        // The base set-up comes first, then the animations. All four names must be registered
        // before a test places a unit, because unit() lists every one of them.
        SkillBench::SetUp();
        addAnimation("idle", 1);
        addAnimation("idleBlock", 1);
        addAnimation("walk", 2);
        addAnimation("fastWalk", 2);
    }

    // A standing unit of the army with 100 health (unless the extra says otherwise) and the skills.
    BQUnit* unit(const char* type, int army, const ValueVector& skills, const Vec2& at, ValueMap extra = {})
    {
        // These defaults make a unit that stands still unless told otherwise. With 100 health,
        // percentages and points read alike: a threshold of 0.8 is 80 points.
        ValueMap settings{{"type", Value(type)},   {"army_type", Value(army)}, {"health", Value(100)},
                          {"walk_type", Value(2)}, {"speed", Value(60)}};
        // Copied after the defaults, so an entry with the same key wins: {"health", 12} replaces
        // the 100, and {"walk_type", 1} makes a path walker.
        for (const auto& entry : extra) settings[entry.first] = entry.second;
        return placeUnit(withAnimations(withSkills(settings, skills), {"idle", "idleBlock", "walk", "fastWalk"}), at);
    }

    // A soldier of the player's side, a rally walker.
    BQUnit* soldier(const ValueVector& skills, const Vec2& at, ValueMap extra = {})
    {
        // Written over the caller's extra, so a test cannot change the walk type or the life bar
        // of a soldier through it. The bar height of 30 is the base from which the idle block row
        // works out its rise.
        extra["walk_type"] = Value(0);
        extra["life_bar"] = Value(ValueMap{{"x", Value(0)}, {"y", Value(30)}, {"size", Value(1)}});
        return unit("footman", 1, skills, at, extra);
    }

    // Level objects of the bench commons with the mark in the entities layer.
    static int countMarked(const std::string& mark)
    {
        // Looks at direct children of the entities layer and nothing deeper. An effect attached to
        // a unit is therefore not counted, which the shield row uses to show that its bubble is
        // not loose in the level.
        int count = 0;
        for (engine::Node* child : BQUtils::getGameplayLayer("entities")->getChildren()) {
            // The layer holds units as well as level objects, so whatever is not a common object
            // is skipped by the failed cast.
            auto* object = dynamic_cast<BQCommonObject*>(child);
            if (object != nullptr && BQUtils::getValue(object->getSettings(), "bench_mark").asString() == mark) ++count;
        }
        return count;
    }

    // Units of the level of that type, in the entities layer.
    static std::vector<BQUnit*> unitsNamed(const std::string& name)
    {
        // A unit that has left the layer no longer turns up, so an empty result also serves as
        // proof that an owner is gone.
        std::vector<BQUnit*> found;
        for (engine::Node* child : BQUtils::getGameplayLayer("entities")->getChildren()) {
            auto* each = dynamic_cast<BQUnit*>(child);
            if (each != nullptr && each->getName() == name) found.push_back(each);
        }
        return found;
    }

    int firstFrameOf(const std::string& id, const std::string& event) const
    {
        for (const BQSkillTraceEntry& entry : trace()) {
            if (entry.skillId == id && entry.event == event) return static_cast<int>(entry.frame);
        }
        return -1;
    }

    static void hit(BQUnit* target, int damage, int type = kPlainDamage)
    {
        // Goes through the unit's own damage handling, so shields and the recently damaged state
        // take part. Tests that just need a certain health use setHealth() instead.
        target->receiveDamage(damage, type, 0, BQUnit::DamageCallback());
    }

    // A skill made for a unit that is already built: its level-data loads come after the unit's own health.
    static BQSkill* addSkill(BQUnit* owner, ValueMap settings)
    {
        BQSkill* made = BQSkillFactory::getInstance()->create(owner, settings);
        // The extra reference keeps the skill alive for later upgrades and checks. Whoever calls
        // addSkill() has to pair it with release(). A null result is handed back without being
        // retained.
        if (made != nullptr) made->retain();
        return made;
    }

    // The knight's shield of the sample ground; its bar is the plain rectangle, the bench has no bar images.
    static const ValueMap& knightShield()
    {
        const ValueMap bar{{"y", Value(40)}, {"size", Value(4)},
                           {"custom_size", Value(ValueMap{{"width", Value(30)}, {"height", Value(4)}})}};
        // Built once and returned by const reference, so a test that wants a variant has to copy
        // it first, as the shield_walk row does. The numbers fit together: 50 points less a hit of
        // 20 leaves 30, and a drain of 5 per second empties that in 6 s.
        static const ValueMap settings = skill("shield", {{"cooldown", Value(10)},
                                                         {"shield_points", Value(50)},
                                                         {"tick_time", Value(1)},
                                                         {"tick_time_damage", Value(5)},
                                                         {"life_bar", Value(bar)},
                                                         {"effect", Value(ValueMap{{"type", Value("sample_bubble")}})}});
        return settings;
    }

    // The unit's shield accessor answers for both keys, "shield" and "shield_walk", so the tests
    // need not look the skill up by key.
    static BQSkillShield* shieldOf(BQUnit* owner) { return owner->getShieldSkill(); }

    // Tests compare this before and after an event, so the gold the level starts with does not
    // matter.
    int gold() const { return scene()->getGold(); }

public:
    // --- One row per key, from the sample settings ---

    void lifetimeRow()
    {
        // The two times run one after the other: the cooldown of 8 s is the imp's life, and the
        // action_time of 1 s for the replacement counts from the moment that life ends.
        BQUnit* imp = unit("sample_imp", 0,
                           {Value(skill("lifetime", {{"cooldown", Value(8)},
                                                     {"spawn_unit", Value(ValueMap{{"unit", Value("sample_wisp")},
                                                                                   {"action_time", Value(1)}})},
                                                     {"fx_on_destroy", Value(ValueMap{{"type", Value("sample_puff")}})}}))},
                           kHere);
        // The level lets go of the imp during this row, yet its flags, position and parent are
        // read afterwards. The reference taken here keeps the pointer valid until the release at
        // the end.
        imp->retain();
        const bool wasFlipped = imp->isFlippedX();
        // stepUntil() gives the number of frames it took, or -1 when the limit passes first. The
        // limit of 9 s lies beyond the expected 8 s, and a timeout fails the lower bound below.
        const int started = stepUntil([this] { return traceCount("lifetime", "start") == 1; }, 9 * kFramesPerSecond);
        EXPECT_GE(started, 8 * kFramesPerSecond - 1) << "it lives its cooldown";
        EXPECT_LE(started, 8 * kFramesPerSecond + 1);
        EXPECT_FALSE(imp->isActive()) << "out of play at once";
        EXPECT_TRUE(imp->isInactive());
        EXPECT_FALSE(imp->canBeSelected());
        EXPECT_FALSE(imp->isDead()) << "no death";
        EXPECT_NE(imp->isFlippedX(), wasFlipped) << "it turns round";
        // The effect belongs to the removal, so none may exist when the exit merely begins.
        EXPECT_EQ(countMarked("puff"), 0);
        // The walk off: 24 points towards the side it now faces, over 0.26 s, then it is gone.
        stepFrames(17);
        // 0.26 s is 15.6 frames, so after 17 steps the walk is over and the removal done. The sign
        // follows the facing after the turn: flipped means towards smaller x.
        EXPECT_NEAR(imp->getPositionX(), kHere.x + (imp->isFlippedX() ? -24.0f : 24.0f), 0.5f);
        EXPECT_TRUE(imp->isRemoved());
        EXPECT_EQ(imp->getParent(), nullptr);
        EXPECT_EQ(countMarked("puff"), 1) << "the effect of its removal";
        // After 17 frames the replacement is not due for another 43 or so.
        EXPECT_TRUE(unitsNamed("sample_wisp").empty());
        // The replacement comes 1 s after the start, where the imp stood then, though the imp is long gone.
        const int wisp = stepUntil([] { return !unitsNamed("sample_wisp").empty(); }, kFramesPerSecond);
        ASSERT_NE(wisp, -1) << "the replacement must not go with its owner";
        // The 17 frames already stepped count towards the second: about 43 more make 60.
        EXPECT_NEAR(wisp + 17, kFramesPerSecond, 1);
        // Compared with the start point and not with the imp, which ended 24 points to one side.
        // This shows that the place was taken before the walk off.
        EXPECT_EQ(unitsNamed("sample_wisp").front()->getPosition(), kHere);
        EXPECT_EQ(unitsNamed("sample_wisp").front()->getArmyType(), 0);
        imp->release();
    }

    void beastLifetimeRow()
    {
        // The regeneration is a probe. If the beast's other skills still ran after the change, its
        // health would climb by 5 every second.
        BQUnit* beast = unit("beast", 1, {Value(skill("beast_lifetime", {{"cooldown", Value(2)}})),
                                          Value(skill("regeneration", {{"healing_points", Value(5)}, {"cooldown", Value(1)}}))},
                             kHere, {{"walk_type", Value(0)}});
        BQModifierFactory::getInstance()->applyModifiers(beast, Value(heal("buff")), 1, false, BQArmy::kNoSource);
        // A walking beast keeps its form.
        beast->setDestination(kHere + Vec2(200, 0));
        // The low speed keeps the walk going past the cooldown of 2 s, so during the 3 s wait it
        // is the movement, not the cooldown, that holds the skill back.
        beast->setSpeed(1.0f);
        stepFrames(3 * kFramesPerSecond);
        EXPECT_EQ(traceCount("beast_lifetime", "start"), 0);
        beast->stopMovement();
        // Two frames are enough because the cooldown ran out during the walk; the start was
        // waiting for the beast to stand.
        ASSERT_NE(stepUntil([this] { return traceCount("beast_lifetime", "start") == 1; }, 2), -1);
        EXPECT_FALSE(beast->isActive());
        EXPECT_FALSE(beast->canBeTargeted());
        EXPECT_FALSE(beast->hasModifier("buff"));
        EXPECT_EQ(beast->getCurrentSkill(), beast->getSkillByKey("beast_lifetime"));
        // Nothing turns it back: it stays out of play, its other skills idle.
        beast->setHealth(50);
        // Five seconds of working regeneration would lift the 50 to 75, so an unchanged 50 shows
        // that it was idle.
        stepFrames(5 * kFramesPerSecond);
        EXPECT_FALSE(beast->isActive());
        EXPECT_FALSE(beast->isRemoved());
        EXPECT_EQ(beast->getHealth(), 50);
        EXPECT_TRUE(beast->getSkillByKey("beast_lifetime")->onDeath(true)) << "the death is not taken over";
    }

    void auraRow()
    {
        // Five units of the drummer's side, itself included, stand close by for three places. The
        // row does not fix who gets them, just how many.
        BQUnit* drummer = unit("sample_drummer_2", 1,
                               {Value(skill("aura", {{"cooldown", Value(2)},
                                                     {"range", Value(120)},
                                                     {"max_units", Value(3)},
                                                     {"target_army", Value(1)},
                                                     {"modifier", Value(ValueMap{{"type", Value("modifier_sample_heal")}})}}))},
                               kHere);
        std::vector<BQUnit*> near;
        for (float dx : {-40.0f, -20.0f, 20.0f, 40.0f}) near.push_back(soldier({}, kHere + Vec2(dx, 0)));
        BQUnit* far = soldier({}, kHere + Vec2(100, 0));
        // At 10 points it stands closer to the drummer than the four near soldiers do, so distance
        // cannot be what keeps it out; its army must be.
        BQUnit* enemy = unit("grunt", 0, {}, kHere + Vec2(0, 10), {{"can_be_blocked", Value(false)}});
        // Waits for a modifier landing on a footman. With three places and one drummer at least
        // two go to soldiers, so this event cannot be missed when the aura fires.
        const int fired = stepUntil([this] { return traceCount("aura", "modifier footman") > 0; }, 3 * kFramesPerSecond);
        EXPECT_NEAR(fired, 2 * kFramesPerSecond, 1);
        // The drummer may be among the receivers, so it is counted along with the soldiers.
        int given = drummer->hasModifier("heal") ? 1 : 0;
        for (BQUnit* each : near) given += each->hasModifier("heal") ? 1 : 0;
        EXPECT_EQ(given, 3) << "three units of its own side in range";
        EXPECT_FALSE(far->hasModifier("heal"));
        EXPECT_FALSE(enemy->hasModifier("heal"));
        // One more cooldown and a spare frame bring the second firing, at about 4 s. The trace has
        // one entry per receiver, hence 2 * 3 = 6.
        stepFrames(2 * kFramesPerSecond + 1);
        std::vector<std::string> events = traceEvents("aura");
        EXPECT_EQ(events.size(), 6u) << "two firings of three";
    }

    void deathModifierRow()
    {
        // The ghoul is of army 0 and listens for deaths on the other side within its range. The
        // level 2 in the settings is there to show that it does not reach the modifier.
        BQUnit* ghoul = unit("sample_ghoul", 0,
                             {Value(skill("death_modifier_on_self", {{"range", Value(100)},
                                                                     {"targets_dead_units", Value(true)},
                                                                     {"level", Value(2)},
                                                                     {"modifiers", Value(ValueMap{{"type", Value("modifier_sample_heal")}})}}))},
                             kHere);
        BQUnit* farSoldier = soldier({}, kHere + Vec2(150, 0));
        BQUnit* grunt = unit("grunt", 0, {}, kHere + Vec2(10, 0));
        BQUnit* nearSoldier = soldier({}, kHere + Vec2(20, 0));
        // The deaths that must not count come first. In the other order the ghoul would already
        // carry the modifier and the check between them would say nothing. The grunt dies nearer
        // than the last soldier does, so its side alone rules it out.
        farSoldier->die(false, false, false, true);
        grunt->die(false, false, false, true);
        EXPECT_FALSE(ghoul->hasModifier("heal")) << "out of range, or of its own side";
        nearSoldier->die(false, false, false, true);
        ASSERT_TRUE(ghoul->hasModifier("heal"));
        EXPECT_EQ(ghoul->getModifier("heal")->getLevel(), 1) << "always level 1";
        EXPECT_EQ(ghoul->getCurrentSkill(), nullptr) << "never started";
    }

    void meleeModifierRow()
    {
        // The modifier lasts 30 s by itself, far longer than the row, so its removal later has to
        // be the skill's doing.
        BQUnit* guard = soldier({Value(skill("modifier_on_melee", {{"cooldown", Value(1)}, {"modifier", Value(heal("fury"))}}))},
                                kHere);
        BQUnit* grunt = unit("grunt", 0, {}, kHere + Vec2(30, 0), {{"block_type", Value(1)}});
        // Cast to the concrete class because the applied flag and the remembered target are read
        // from there.
        auto* melee = dynamic_cast<BQSkillUnitPassiveAddModifierOnMelee*>(guard->getSkillByKey("modifier_on_melee"));
        ASSERT_NE(melee, nullptr);
        // Lets the cooldown run out before any fight. That makes both checks sharp: a ready skill
        // still gives nothing outside melee, and once the fight starts two frames are enough.
        stepFrames(kFramesPerSecond + 2);
        EXPECT_FALSE(guard->hasModifier("fury")) << "not before the fight";
        guard->startBlocking(grunt);
        ASSERT_NE(stepUntil([guard] { return guard->hasModifier("fury"); }, 2), -1);
        EXPECT_TRUE(melee->isModifierApplied());
        ASSERT_NE(melee->getTarget(), nullptr);
        EXPECT_EQ(melee->getTarget()->getUnit(), grunt);
        guard->stopFighting();
        // The end of the fight is noticed at the skill's next check, so up to one cooldown of 60
        // frames may pass, with two to spare.
        ASSERT_NE(stepUntil([guard] { return !guard->hasModifier("fury"); }, kFramesPerSecond + 2), -1)
            << "off at the next check after the fight";
        EXPECT_FALSE(melee->isModifierApplied());
        EXPECT_EQ(melee->getTarget(), nullptr);
    }

    void selfDamageRow()
    {
        // Damage of 5 each second meets healing of 1 each half second. At 0.5 s the wraith is
        // still at its full 12, so there is nothing to heal; at 1 s it goes 12 - 5 = 7, then 7 + 1
        // = 8.
        BQUnit* wraith = unit("wraith", 0, {Value(skill("damage_over_time", {{"cooldown", Value(1)}, {"damage_over_time", Value(5)}})),
                                            Value(skill("regeneration", {{"healing_points", Value(1)}, {"cooldown", Value(0.5f)},
                                                                         {"override_conditions", Value(true)}}))},
                              kHere, {{"health", Value(12)}, {"armor", Value(50)}});
        // The wraith is read after its death and removal, so the test needs a reference of its
        // own.
        wraith->retain();
        stepFrames(kFramesPerSecond + 1);
        EXPECT_EQ(wraith->getHealth(), 7 + 1) << "unreduced by its armour (and one regeneration)";
        // The net loss is 3 points a second: 8 at 1 s, 5 at 2 s, 2 at 3 s, and the hit at 4 s is
        // the last. The limit ends at about 5 s.
        ASSERT_NE(stepUntil([wraith] { return wraith->isDead(); }, 4 * kFramesPerSecond), -1);
        EXPECT_TRUE(wraith->isRemoved()) << "its skills stop with it";
        wraith->release();
    }

    void swapModifiersRow()
    {
        // Each of the three would stay for 30 s on its own. If the swap did not take the old one
        // off, two would be seen together.
        const ValueVector rotation{Value(heal("a")), Value(heal("b")), Value(heal("c"))};
        BQUnit* shifter = unit("shifter", 0, {Value(skill("swap_modifiers", {{"cooldown", Value(1)}, {"modifiers", Value(rotation)}}))},
                               kHere);
        std::vector<std::string> seen;
        for (int turn = 0; turn < 4; ++turn) {
            // The first sample comes after a single frame, since the first modifier is put on
            // without waiting a cooldown. Later samples step 61 frames, one more than the
            // cooldown, so they fall just after a swap and not on it.
            stepFrames(turn == 0 ? 1 : kFramesPerSecond + 1);
            std::string on;
            // Joins the ids of all modifiers present, so two at once would show up as "ab" and
            // fail the comparison.
            for (const char* id : {"a", "b", "c"}) on += shifter->hasModifier(id) ? id : "";
            seen.push_back(on);
        }
        EXPECT_EQ(seen, (std::vector<std::string>{"a", "b", "c", "a"})) << "one at a time, round and round";
    }

    void regenerationRow()
    {
        // The threshold is a share of the maximum health: 0.8 of 100 allows a heal at 80 points or
        // below.
        BQUnit* footman = soldier({Value(skill("regeneration", {{"healing_points", Value(2)},
                                                                {"cooldown", Value(1)},
                                                                {"min_health_to_activate", Value(0.8f)}}))},
                                  kHere);
        footman->setHealth(70);
        // Stops two frames short of the cooldown and then steps two past it, which pins the first
        // heal to 1 s.
        stepFrames(kFramesPerSecond - 2);
        EXPECT_EQ(footman->getHealth(), 70);
        stepFrames(4);
        EXPECT_EQ(footman->getHealth(), 72) << "2 points a second";
        // From 72 the heals go 74, 76, 78, 80, 82 and then stop, because 82 is above the
        // threshold. Without it, ten more seconds would have reached about 92.
        stepFrames(10 * kFramesPerSecond);
        EXPECT_EQ(footman->getHealth(), 82) << "the last heal starts at 80 %";
    }

    void idleFlipRow()
    {
        BQUnit* footman = soldier({Value(skill("idle_flip", {{"cooldown", Value(4)}}))}, kHere);
        // The same skill on a unit of walk type 1, as the counterpart that must not turn.
        BQUnit* marcher = unit("marcher", 0, {Value(skill("idle_flip", {{"cooldown", Value(4)}}))}, kHere + Vec2(0, 40),
                               {{"walk_type", Value(1)}});
        EXPECT_EQ(footman->getIdleFlipSkill(), footman->getSkillByKey("idle_flip"));
        // A firing turns the unit in about four cases of ten, as a later test measures. Forty
        // seconds give about ten firings, and the row asks for at least one turn.
        stepFrames(40 * kFramesPerSecond);
        EXPECT_GT(traceCount("idle_flip", "flip"), 0);
        int marcherFlips = 0;
        // traceCount() does not tell owners apart and both units have the skill, so the marcher's
        // entries are picked out by owner type.
        for (const BQSkillTraceEntry& entry : trace()) {
            if (entry.ownerType == "marcher" && entry.skillId == "idle_flip") ++marcherFlips;
        }
        EXPECT_EQ(marcherFlips, 0) << "never for a path walker";
        EXPECT_FALSE(marcher->isFlippedX());
        // Any skill of the unit that finishes restarts the wait.
        stepFrames(2 * kFramesPerSecond);
        // Called by hand in place of a real skill ending. The two seconds stepped before it take
        // the wait well below its full 4 s, so reading 4 s again shows a restart.
        footman->onSkillFinished();
        EXPECT_FLOAT_EQ(footman->getSkillByKey("idle_flip")->getRemainingCooldown(), 4.0f);
    }

    void idleBlockRow()
    {
        // The new height is absolute, not an offset: the soldier's bar sits at 30 and goes to 50,
        // which makes the rise of 20 expected below.
        BQUnit* footman = soldier({Value(skill("swap_on_idle_block", {{"life_bar_y", Value(50)}}))}, kHere);
        BQUnit* grunt = unit("grunt", 0, {}, kHere + Vec2(30, 0), {{"block_type", Value(1)}});
        BQHealthBar* bar = footman->getLifeBar();
        ASSERT_NE(bar, nullptr);
        // Read before the fight, so that both the raised and the restored height are measured
        // against the bar's own starting place.
        const float low = bar->getPositionY();
        footman->startBlocking(grunt);
        stepFrames(1);
        EXPECT_FLOAT_EQ(bar->getPositionY(), low + 20.0f) << "raised while it can block";
        auto* passive = dynamic_cast<BQSkillUnitPassiveMovePositionsOnIdleBlock*>(footman->getSkillByKey("swap_on_idle_block"));
        EXPECT_TRUE(passive->isLifeBarRaised());
        footman->stopFighting();
        stepFrames(1);
        EXPECT_FLOAT_EQ(bar->getPositionY(), low) << "back at its own height";
        EXPECT_EQ(footman->getCurrentSkill(), nullptr) << "it never starts";
    }

    void refreshRow()
    {
        // The wait starts at the hit, so the mark is expected to clear after 3 * 60 = 180 frames;
        // the search allows 240.
        BQUnit* footman = soldier({Value(skill("refresh_recently_damaged", {{"cooldown", Value(3)}}))}, kHere);
        EXPECT_EQ(footman->getRecentlyDamagedSkill(), footman->getSkillByKey("refresh_recently_damaged"));
        hit(footman, 1);
        EXPECT_TRUE(footman->isRecentlyDamaged());
        const int cleared = stepUntil([footman] { return !footman->isRecentlyDamaged(); }, 4 * kFramesPerSecond);
        EXPECT_NEAR(cleared, 3 * kFramesPerSecond, 1) << "one cooldown after the hit";
    }

    void resetCooldownsRow()
    {
        // The reset's list leaves out the reset itself, so its own wait is not started over and it
        // acts at every step once 0.5 s have passed. The healing needs a full second and never
        // gets there. A later test names the reset too and gets a different result.
        BQUnit* footman = soldier({Value(skill("regeneration", {{"healing_points", Value(2)}, {"cooldown", Value(1)}})),
                                   Value(skill("reset_cooldowns", {{"cooldown", Value(0.5f)},
                                                                   {"reset_skills_on_start", Value(ValueVector{Value("regeneration")})}}))},
                                  kHere);
        footman->setHealth(50);
        stepFrames(6 * kFramesPerSecond);
        EXPECT_EQ(footman->getHealth(), 50) << "the healing's wait restarts at every step from 0.5 s on";
    }

    void rallyDelayRow()
    {
        BQUnit* footman = soldier({Value(skill("rally_delay", {{"type", Value(2)}}))}, kHere);
        // False means that the unit has not set off, not that the order was refused: the walk
        // follows once the wait is over.
        EXPECT_FALSE(footman->moveToRallyPoint(kHere + Vec2(40, 0), false, false)) << "the wait comes first";
        auto* delay = dynamic_cast<BQSkillUnitRallyDelay*>(footman->getSkillByKey("rally_delay"));
        // The wait is a running skill of the unit, unlike the passives above that never start.
        EXPECT_EQ(footman->getCurrentSkill(), delay);
        EXPECT_FALSE(footman->isMoving());
        // The wait differs from order to order, so the row checks its range, from 0 up to but not
        // including 0.25 s.
        EXPECT_GE(delay->getRallyWait(), 0.0f);
        EXPECT_LT(delay->getRallyWait(), 0.25f);
        const int walking = stepUntil([footman] { return footman->isMoving(); }, kFramesPerSecond);
        ASSERT_NE(walking, -1);
        // 0.25 s is 15 frames, and one more is allowed for the step in which the walk begins.
        EXPECT_LE(walking, 16) << "at most 0.25 s";
        ASSERT_NE(stepUntil([footman] { return !footman->isMoving(); }, kFramesPerSecond), -1);
        EXPECT_NEAR(footman->getPositionX(), kHere.x + 40.0f, 1.0f);
    }

    void velociraptorRow()
    {
        // The skill watches for a modifier with the id "velociraptor_buff". The heal used below
        // just carries that id.
        BQUnit* raptor = soldier({Value(skill("velociraptor_walk_update_passive",
                                              {{"cooldown", Value(0.5f)}, {"sound_start", Value(ValueMap{{"id", Value("raptor_cry")}})}}))},
                                 kHere);
        // The point is 300 away so that the raptor is still walking at each animation check; once
        // it stood, neither walk would be shown.
        raptor->moveToRallyPoint(kHere + Vec2(300, 0), true, true);
        stepFrames(2);
        EXPECT_EQ(shownAnimation(raptor), "walk");
        BQModifierFactory::getInstance()->applyModifiers(raptor, Value(heal("velociraptor_buff")), 1, false,
                                                         BQArmy::kNoSource);
        // Two frames are far less than the cooldown of 0.5 s, so the change of walk does not wait
        // for it.
        stepFrames(2);
        EXPECT_EQ(shownAnimation(raptor), "fastWalk") << "the fast walk at once";
        EXPECT_EQ(raptor->getWalkAnimationPrefix(), "fast");
        EXPECT_EQ(sounds().played, std::vector<std::string>{"raptor_cry"});
        raptor->removeModifiersWithId("velociraptor_buff");
        stepFrames(2);
        EXPECT_EQ(shownAnimation(raptor), "walk") << "and the plain walk as soon as the buff is gone";
        // Runs well past the cooldown, to show that the skill does not start when its wait is over
        // either.
        stepFrames(kFramesPerSecond);
        EXPECT_EQ(raptor->getCurrentSkill(), nullptr) << "it never becomes the unit's running skill";
    }

    void shieldRow()
    {
        BQUnit* knight = unit("sample_knight", 0, {Value(knightShield())}, kHere);
        BQSkillShield* shield = shieldOf(knight);
        ASSERT_NE(shield, nullptr);
        EXPECT_EQ(shield->getType(), BQSkill::kManualOnly);
        // Counts the entities layer alone. The bubble exists from the beginning, but as a child of
        // the knight, which the next checks confirm.
        EXPECT_EQ(countMarked("bubble"), 0) << "its visual sits on the knight, not in the level";
        ASSERT_NE(shield->getShieldEffect(), nullptr);
        EXPECT_EQ(shield->getShieldEffect()->getParent(), knight);
        // No frame has been stepped, so the cooldown of 10 s is still whole: the hit costs 10 and
        // the shield stays down.
        hit(knight, 10);
        EXPECT_EQ(knight->getHealth(), 90) << "down while its cooldown runs";
        stepFrames(10 * kFramesPerSecond + 2);
        // A ready shield is raised by the hit itself and absorbs that same hit: 50 - 20 = 30
        // points left, health unchanged at 90.
        hit(knight, 20);
        EXPECT_EQ(knight->getHealth(), 90) << "the hit raises it and it takes the hit";
        EXPECT_EQ(shield->getShieldState(), BQSkillShield::kRaised);
        EXPECT_EQ(shield->getShieldPoints(), 30);
        ASSERT_NE(shield->getShieldBar(), nullptr);
        EXPECT_TRUE(shield->getShieldBar()->isVisible());
        EXPECT_FLOAT_EQ(shield->getShieldBar()->getCurrentValue(), 30.0f);
        ASSERT_NE(shield->getShieldBar()->getFillSprite(), nullptr);
        EXPECT_EQ(shield->getShieldBar()->getFillSprite()->getColor(), engine::RGBByteColor(186, 72, 255));
        EXPECT_EQ(shield->getShieldBar()->getColor(), engine::RGBByteColor(0, 0, 0));
        EXPECT_EQ(shield->getShieldBar()->getParent(), knight);
        // 5 points a second drain the rest.
        ASSERT_NE(stepUntil([this] { return traceCount("shield", "drop") == 1; }, 7 * kFramesPerSecond), -1);
        EXPECT_FALSE(shield->getShieldBar()->isVisible());
        // Dropping puts the state back to ready and refills the pool, though the cooldown still
        // has to pass before another hit can raise it.
        EXPECT_EQ(shield->getShieldState(), BQSkillShield::kReady);
        EXPECT_EQ(shield->getShieldPoints(), 50) << "refilled for the next time";
        EXPECT_EQ(knight->getHealth(), 90);
    }

    void shieldWalkRow()
    {
        // A copy, because the shared settings must keep their own key for the plain shield row.
        ValueMap settings = knightShield();
        settings["key"] = Value("shield_walk");
        BQUnit* walker = unit("sample_shieldbearer", 0, {Value(settings)}, kHere);
        BQUnit* footman = soldier({}, kHere + Vec2(30, 0));
        EXPECT_EQ(shieldOf(walker)->getShieldState(), BQSkillShield::kWalkingGuard);
        // No time has passed since the walker was made, so a plain shield would still be down. The
        // walking guard takes the hit without needing the cooldown and without spending points.
        hit(walker, 40);
        EXPECT_EQ(walker->getHealth(), 100) << "nothing while it walks, cooldown or not";
        // Being blocked ends the guard. From here the plain rules hold, and with the cooldown of
        // 10 s still running the hit goes through: 100 - 40 = 60.
        footman->startBlocking(walker);
        hit(walker, 40);
        EXPECT_EQ(walker->getHealth(), 60) << "in melee, the plain shield, still cooling down";
    }

    void mainDataRow()
    {
        BQUnit* hero = soldier({}, kHere, {{"armor", Value(20)}});
        // Added to the finished hero, so the gains land on the values it already has: 100 + 10
        // health, 20 + 5 armour. The armour gain is a single number and applies again at level 2.
        BQSkill* data = addSkill(hero, skill("unit_main_data", {{"gain_health", Value(ValueVector{Value(10), Value(20)})},
                                                                {"speed_factor", Value(ValueVector{Value(1.1f), Value(1.2f)})},
                                                                {"gain_armor", Value(5)}}));
        ASSERT_NE(data, nullptr);
        EXPECT_TRUE(data->isDummy());
        EXPECT_EQ(hero->getMaxHealth(), 110);
        EXPECT_EQ(hero->getHealth(), 110);
        EXPECT_EQ(hero->getArmor(), 25);
        EXPECT_FLOAT_EQ(hero->getSpeedFactor(), 1.1f);
        // The second load does not undo the first: 110 + 20 = 130 health, 25 + 5 = 30 armour, and
        // a speed of 1.1 * 1.2 = 1.32.
        data->upgradeToLevel(2);
        EXPECT_EQ(hero->getMaxHealth(), 130) << "each load adds again";
        EXPECT_EQ(hero->getArmor(), 30);
        EXPECT_NEAR(hero->getSpeedFactor(), 1.32f, 1e-5f) << "and compounds the speed";
        data->release();
    }

    void extraGoldRow()
    {
        // The bounty sits on the tower, so it is paid for kills by the tower's own bullets.
        BQTower* bounty = placeTower(withSkills({}, {Value(skill("extra_gold", {{"gold_reward", Value(2)}}))}), 0);
        ASSERT_NE(bounty, nullptr);
        auto* extra = dynamic_cast<BQSkillUnitExtraGold*>(bounty->getSkillByKey("extra_gold"));
        ASSERT_NE(extra, nullptr);
        EXPECT_EQ(bounty->getExtraGoldSkill(), extra);
        EXPECT_EQ(extra->getType(), BQSkill::kManualOnly);
        // 50 health outlives a bullet of 10, while the 5 of the other grunt does not.
        BQUnit* tough = unit("grunt", 0, {}, kHere, {{"health", Value(50)}});
        BQUnit* weak = unit("grunt", 0, {}, kHere + Vec2(40, 0), {{"health", Value(5)}});
        const int before = gold();
        fire(bounty, tough);
        EXPECT_EQ(gold(), before) << "a hit that does not kill pays nothing";
        fire(bounty, weak);
        EXPECT_TRUE(weak->isDead());
        EXPECT_EQ(gold(), before + 2) << "a kill pays the bounty (the grunt itself pays nothing)";
    }

    // A bullet of 10 damage from the source at the unit, flown until it lands.
    void fire(BQGameObject* source, BQUnit* target)
    {
        // Minimum and maximum are equal, so the damage is 10 without any spread.
        const ValueMap arrow{{"type", Value("parabole")}, {"t1", Value(20)},         {"step", Value(30)},
                             {"towards_unit", Value(true)}, {"damage_min", Value(10)}, {"damage_max", Value(10)},
                             {"damage_type", Value(kPlainDamage)}};
        // Read before the bullet exists, since a drop below this value is how the landing is
        // recognised. A target that loses no health from the hit would therefore run into the time
        // limit.
        const int health = target->getHealth();
        BQBullet* bullet = BQBulletFactory::getInstance()->create(arrow, source->getPosition(), BQTarget::create(target),
                                                                  source, 1);
        // A failed ASSERT leaves this helper but not the test that called it; the caller goes on
        // with its next line.
        ASSERT_NE(bullet, nullptr);
        scene()->addToTop(bullet, 0);
        ASSERT_NE(stepUntil([target, health] { return target->getHealth() < health; }, 2 * kFramesPerSecond), -1);
    }
};

using Row = bqtest::KeyRow<BQSkillUnitPassiveFamilyGLTest>;

using BQSkillUnitPassiveFamilyTableGLTest = bqtest::KeyTable<BQSkillUnitPassiveFamilyGLTest>;

TEST_P(BQSkillUnitPassiveFamilyTableGLTest, OwnerSituationAndResult)
{
    // Runs the method of the table entry this test was made for. Every entry is a test of its own
    // with a fresh fixture, so rows share no level and no trace.
    runRow();
}

using F = BQSkillUnitPassiveFamilyGLTest;
// Pairs each key with the method that plays it. A new row method does not run until it has an
// entry here.
INSTANTIATE_TEST_SUITE_P(
    Keys, BQSkillUnitPassiveFamilyTableGLTest,
    testing::Values(Row{"lifetime", &F::lifetimeRow}, Row{"beast_lifetime", &F::beastLifetimeRow},
                    Row{"aura", &F::auraRow}, Row{"death_modifier_on_self", &F::deathModifierRow},
                    Row{"modifier_on_melee", &F::meleeModifierRow}, Row{"damage_over_time", &F::selfDamageRow},
                    Row{"swap_modifiers", &F::swapModifiersRow}, Row{"regeneration", &F::regenerationRow},
                    Row{"idle_flip", &F::idleFlipRow}, Row{"swap_on_idle_block", &F::idleBlockRow},
                    Row{"refresh_recently_damaged", &F::refreshRow}, Row{"reset_cooldowns", &F::resetCooldownsRow},
                    Row{"rally_delay", &F::rallyDelayRow}, Row{"velociraptor_walk_update_passive", &F::velociraptorRow},
                    Row{"shield", &F::shieldRow}, Row{"shield_walk", &F::shieldWalkRow},
                    Row{"unit_main_data", &F::mainDataRow}, Row{"extra_gold", &F::extraGoldRow}),
    bqtest::KeyRowName());

// --- Shields ---

// A shield skill of the pool, cooldown 1, no drain, on a standing grunt of 200 health; its cooldown has run.
class BQSkillShieldGLTest : public BQSkillUnitPassiveFamilyGLTest {
protected:
    BQUnit* shielded(ValueMap extra = {})
    {
        // Without tick_time entries nothing drains the pool, so the points change through hits
        // alone and the sums below stay exact.
        ValueMap settings = skill("shield", {{"cooldown", Value(1)}, {"shield_points", Value(100)}});
        for (const auto& entry : extra) settings[entry.first] = entry.second;
        BQUnit* grunt = unit("grunt", 0, {Value(settings)}, kHere, {{"health", Value(200)}});
        // Steps 62 frames, past the cooldown of 60, so the first hit of a test finds the shield
        // ready to rise.
        stepFrames(kFramesPerSecond + 2);
        return grunt;
    }
};

TEST_F(BQSkillShieldGLTest, APoolOfAHundredTakesAHitOfThirtyWhole)
{
    // A bar is asked for here because the test also reads its fill, 70 of 100.
    BQUnit* grunt = shielded({{"life_bar", Value(ValueMap{{"y", Value(40)}, {"size", Value(4)}})}});
    hit(grunt, 30);
    EXPECT_EQ(grunt->getHealth(), 200) << "0 through";
    EXPECT_EQ(shieldOf(grunt)->getShieldPoints(), 70);
    EXPECT_FLOAT_EQ(shieldOf(grunt)->getShieldBar()->getCurrentValue() / shieldOf(grunt)->getShieldBar()->getMaxValue(), 0.7f);
}

TEST_F(BQSkillShieldGLTest, TwentyLeftAndAHitOfFiftyLetThirtyThroughAndTheNextHitPassesWhole)
{
    BQUnit* grunt = shielded();
    // Takes the pool from 100 to 20 without touching the health.
    hit(grunt, 80);
    ASSERT_EQ(shieldOf(grunt)->getShieldPoints(), 20);
    // The 20 left are used up first and the rest goes through: 50 - 20 = 30, so 200 becomes 170.
    hit(grunt, 50);
    EXPECT_EQ(grunt->getHealth(), 170) << "30 through";
    EXPECT_EQ(shieldOf(grunt)->getShieldState(), BQSkillShield::kReady) << "dropped";
    EXPECT_EQ(traceCount("shield", "drop"), 1);
    // No frame has been stepped since the raise, so the cooldown it started is still whole and the
    // shield cannot rise for this hit.
    hit(grunt, 10);
    EXPECT_EQ(grunt->getHealth(), 160) << "down until its cooldown has run again";
    stepFrames(kFramesPerSecond + 2);
    hit(grunt, 10);
    EXPECT_EQ(grunt->getHealth(), 160) << "raised again, full";
    EXPECT_EQ(shieldOf(grunt)->getShieldPoints(), 90);
}

TEST_F(BQSkillShieldGLTest, AMagicShieldLetsAPhysicalHitThroughAndStaysDown)
{
    BQUnit* grunt = shielded({{"damage_type", Value(1)}});
    // A hit of another type neither raises the shield nor spends its cooldown: the matching hit
    // right after it, without a step between, is absorbed.
    hit(grunt, 30, 0);
    EXPECT_EQ(grunt->getHealth(), 200 - 30);
    EXPECT_EQ(shieldOf(grunt)->getShieldState(), BQSkillShield::kReady);
    EXPECT_EQ(traceCount("shield", "raise"), 0);
    hit(grunt, 30, 1);
    EXPECT_EQ(grunt->getHealth(), 170) << "a magic hit raises it";
    EXPECT_EQ(shieldOf(grunt)->getShieldPoints(), 70);
}

TEST_F(BQSkillShieldGLTest, ACancelKeepsThePointsAndTheFinishRefillsThem)
{
    BQUnit* grunt = shielded();
    BQSkillShield* shield = shieldOf(grunt);
    hit(grunt, 40);
    // Cancelling is not the same as dropping: the 60 points left are kept, where a drop would have
    // refilled them to 100.
    grunt->cancelAllSkills(true);
    EXPECT_EQ(shield->getShieldState(), BQSkillShield::kCanceled);
    EXPECT_EQ(shield->getShieldPoints(), 60);
    stepFrames(kFramesPerSecond + 2);
    // Raised again with the kept 60, the shield takes 10 and has 50 left. A refilled pool would
    // show 90 here.
    hit(grunt, 10);
    EXPECT_EQ(shield->getShieldState(), BQSkillShield::kRaised);
    EXPECT_EQ(shield->getShieldPoints(), 50) << "the kept points";
    // 60 against 50 points lets 10 through, from 200 to 190, and empties the pool. That is a drop,
    // so the refill to 100 happens now.
    hit(grunt, 60);
    EXPECT_EQ(grunt->getHealth(), 190);
    EXPECT_EQ(shield->getShieldPoints(), 100) << "refilled when it drops";
}

TEST_F(BQSkillShieldGLTest, AShieldUpAtDeathIsDownAfterTheRespawn)
{
    // The respawn skill brings the footman back 1 s after its death, so the same shield object can
    // be looked at on both sides of it.
    BQUnit* footman = soldier({Value(skill("shield", {{"cooldown", Value(1)},
                                                      {"shield_points", Value(50)},
                                                      {"life_bar", Value(ValueMap{{"y", Value(40)}, {"size", Value(4)}})}})),
                               Value(skill("respawn", {{"time", Value(1)}}))},
                              kHere);
    BQSkillShield* shield = shieldOf(footman);
    stepFrames(kFramesPerSecond + 2);
    hit(footman, 10);
    ASSERT_EQ(shield->getShieldState(), BQSkillShield::kRaised);
    footman->die(false, false, false, true);
    ASSERT_NE(stepUntil([footman] { return !footman->isDead(); }, 3 * kFramesPerSecond), -1);
    // The state after the respawn is left open; what matters is that the shield is not up.
    EXPECT_NE(shield->getShieldState(), BQSkillShield::kRaised);
    EXPECT_FALSE(shield->getShieldBar()->isVisible());
    EXPECT_EQ(shield->getShieldPoints(), 40) << "the points it had";
    // Hit without another step after the return. The full 10 is lost, so neither the old shield
    // nor a new raise took any of it.
    hit(footman, 10);
    EXPECT_EQ(footman->getHealth(), footman->getMaxHealth() - 10) << "its cooldown restarted when it rose";
}

TEST_F(BQSkillShieldGLTest, AnEmptyPoolShowsNoBarAndDropsAtTheFirstHit)
{
    BQUnit* grunt = shielded({{"shield_points", Value(0)},
                              {"life_bar", Value(ValueMap{{"y", Value(40)}, {"size", Value(4)}})}});
    BQSkillShield* shield = shieldOf(grunt);
    EXPECT_EQ(shield->getShieldBar(), nullptr) << "a bar of maximum 0";
    // The shield rises and, with no points to give, drops within the same hit, so both trace
    // events are there and all 25 goes through.
    hit(grunt, 25);
    EXPECT_EQ(grunt->getHealth(), 175);
    EXPECT_EQ(traceCount("shield", "raise"), 1);
    EXPECT_EQ(traceCount("shield", "drop"), 1);
    EXPECT_EQ(shield->getShieldState(), BQSkillShield::kReady);
    // No frame has passed since the hit, so a restarted cooldown reads its full second.
    EXPECT_NEAR(shield->getRemainingCooldown(), 1.0f, 1e-5f) << "its cooldown restarted";
}

TEST_F(BQSkillShieldGLTest, AMarchingShieldTakesNothingUntilItFightsOrIsHeld)
{
    // The drain would take 10 points every 0.5 s, 60 over the 3 s stepped below, twice the pool.
    // An untouched 30 thus proves that it does not run on the march.
    BQUnit* walker = unit("sample_phalanx", 0, {Value(skill("shield_walk", {{"cooldown", Value(1)}, {"shield_points", Value(30)},
                                                                            {"tick_time", Value(0.5f)},
                                                                            {"tick_time_damage", Value(10)}}))},
                          kHere);
    stepFrames(3 * kFramesPerSecond);
    EXPECT_EQ(shieldOf(walker)->getShieldPoints(), 30) << "no drain while it marches";
    // More than the pool and the health together, so neither of them can be what absorbs it.
    hit(walker, 500);
    EXPECT_EQ(walker->getHealth(), 100);
    BQUnit* footman = soldier({}, kHere + Vec2(30, 0));
    footman->startBlocking(walker);
    // The cooldown ran out during the 3 s of marching, so the plain shield can rise at once: 50 -
    // 30 = 20 through, 100 - 20 = 80.
    hit(walker, 50);
    EXPECT_EQ(walker->getHealth(), 80) << "in melee its pool takes 30, the rest goes through";
}

// --- The small passives ---

TEST_F(BQSkillUnitPassiveFamilyGLTest, RegenerationAtHalfHealsFiftyPercentButNotSixty)
{
    // The limit is inclusive: 50 of 100 is exactly 0.5 and is healed, 60 is above it and is not.
    const ValueMap regeneration = skill("regeneration", {{"healing_points", Value(2)}, {"cooldown", Value(1)},
                                                         {"min_health_to_activate", Value(0.5f)}});
    BQUnit* sixty = soldier({Value(regeneration)}, kHere);
    BQUnit* fifty = soldier({Value(regeneration)}, kHere + Vec2(0, 60));
    sixty->setHealth(60);
    fifty->setHealth(50);
    // Just over one cooldown, so a single heal of 2 is expected.
    stepFrames(kFramesPerSecond + 2);
    EXPECT_EQ(sixty->getHealth(), 60);
    EXPECT_EQ(fifty->getHealth(), 52);
}

TEST_F(BQSkillUnitPassiveFamilyGLTest, AHitEveryTwoSecondsKeepsAThreeSecondRefreshFromClearingAndNoHealingComes)
{
    BQUnit* footman = soldier({Value(skill("regeneration", {{"healing_points", Value(2)}, {"cooldown", Value(1)},
                                                            {"min_health_to_activate", Value(0.8f)}})),
                               Value(skill("refresh_recently_damaged", {{"cooldown", Value(3)}}))},
                              kHere);
    footman->setHealth(50);
    for (int hits = 0; hits < 5; ++hits) {
        // A new hit every 2 s restarts the wait of 3 s before it can end. Five hits of 1 take the
        // 50 to 45.
        hit(footman, 1);
        // Checked at every frame, because a mark that cleared briefly between two hits would not
        // show at the end of a round.
        for (int frame = 0; frame < 2 * kFramesPerSecond; ++frame) {
            stepFrames(1);
            ASSERT_TRUE(footman->isRecentlyDamaged()) << "hit " << hits << " frame " << frame;
        }
    }
    EXPECT_EQ(footman->getHealth(), 45) << "no healing while it is being hit";
    // The last hit is already 2 s old here, so the mark clears after about one more second.
    // Healing must then resume, which shows that the mark alone had held it back.
    ASSERT_NE(stepUntil([footman] { return !footman->isRecentlyDamaged(); }, 2 * kFramesPerSecond), -1);
    ASSERT_NE(stepUntil([footman] { return footman->getHealth() > 45; }, 2 * kFramesPerSecond), -1);
}

TEST_F(BQSkillUnitPassiveFamilyGLTest, IdleFlipTurnsTheUnitInAboutFourFiringsOfTen)
{
    // The cooldown of 0.1 s is about 6 frames, so a minute of 3600 frames gives up to some 600
    // firings, enough for a steady share.
    BQUnit* footman = soldier({Value(skill("idle_flip", {{"cooldown", Value(0.1f)}}))}, kHere);
    int firings = 0;
    auto* flip = footman->getIdleFlipSkill();
    float last = flip->getRemainingCooldown();
    for (int frame = 0; frame < 60 * kFramesPerSecond; ++frame) {
        stepFrames(1);
        // The remaining time falls from frame to frame, so a rise means that the skill fired and
        // started over, whether or not the unit turned.
        if (flip->getRemainingCooldown() > last) ++firings;
        last = flip->getRemainingCooldown();
    }
    const int flips = traceCount("idle_flip", "flip");
    ASSERT_GT(firings, 400);
    // Accepts a share between 0.34 and 0.46.
    EXPECT_NEAR(static_cast<double>(flips) / firings, 0.4, 0.06) << flips << " of " << firings;
}

TEST_F(BQSkillUnitPassiveFamilyGLTest, AResetNamingItselfLetsTheOthersFireBetweenItsOwnFirings)
{
    // Because the reset names itself, its own wait starts over too and it acts every 1.5 s instead
    // of at every step. That leaves the healing its one second in between.
    BQUnit* footman = soldier({Value(skill("regeneration", {{"healing_points", Value(1)}, {"cooldown", Value(1)}})),
                               Value(skill("reset_cooldowns", {{"cooldown", Value(1.5f)},
                                                               {"reset_skills_on_start",
                                                                Value(ValueVector{Value("reset_cooldowns"), Value("regeneration")})}}))},
                              kHere);
    footman->setHealth(50);
    stepFrames(6 * kFramesPerSecond + 2);
    // Healing at 1, 2.5, 4 and 5.5 s: the resets at 1.5, 3, 4.5 and 6 s each restart its wait of 1 s, and
    // its own.
    EXPECT_EQ(footman->getHealth(), 54);
}

// --- Lifetimes ---

TEST_F(BQSkillUnitPassiveFamilyGLTest, AnExitAnimationThenItsWaitAndFadeComeBeforeTheRemovalAndItsEffect)
{
    // Six images are the 0.2 s of the sum below. In frames that is 12 of animation, 30 of waiting
    // and 30 of fading, 72 in all.
    addAnimation("vanish", 6);
    // Spelled out instead of using unit(), which lists its four fixed animations and would leave
    // out "vanish".
    BQUnit* imp = placeUnit(withAnimations(withSkills({{"type", Value("imp")}, {"army_type", Value(0)}, {"health", Value(10)},
                                                      {"walk_type", Value(2)}},
                                                     {Value(skill("lifetime", {{"cooldown", Value(1)},
                                                                               {"animation", Value("vanish")},
                                                                               {"delay_after_animation", Value(0.5f)},
                                                                               {"fadeout_after_animation", Value(0.5f)},
                                                                               {"animation_sound", Value(ValueMap{{"id", Value("poof")}})},
                                                                               {"fx_on_destroy", Value(ValueMap{{"type", Value("sample_puff")}})}}))}),
                                           {"idle", "vanish"}),
                            kHere);
    imp->retain();
    ASSERT_NE(stepUntil([this] { return traceCount("lifetime", "start") == 1; }, 2 * kFramesPerSecond), -1);
    EXPECT_EQ(sounds().played, std::vector<std::string>{"poof"});
    // The 20 frames run past the 12 of the animation into the wait, so this also shows that the
    // imp does not go back to "idle" before it leaves.
    const std::vector<std::string> shown = stepWatchingAnimations(imp, 20);
    EXPECT_EQ(shown, std::vector<std::string>{"vanish"});
    EXPECT_EQ(countMarked("puff"), 0) << "not before the removal";
    const int removed = stepUntil([imp] { return imp->isRemoved() && imp->getParent() == nullptr; }, 2 * kFramesPerSecond);
    // 0.2 s of animation, 0.5 s of waiting, 0.5 s of fading.
    EXPECT_NEAR(removed + 20, 72, 2);
    EXPECT_EQ(countMarked("puff"), 1);
    // With an exit animation there is no walk off of 24 points.
    EXPECT_EQ(imp->getPosition(), kHere) << "it leaves where it stands";
    imp->release();
}

TEST_F(BQSkillUnitPassiveFamilyGLTest, AnActionTimeExitRemovesTheUnitInPlaceAndADelayedEffectComesWhereItStood)
{
    // No animation is named here: the action_time alone sets the moment of removal, 0.5 s or 30
    // frames after the start. The effect's add_delay of 2 s runs from that same start.
    BQUnit* imp = unit("imp", 0, {Value(skill("lifetime", {{"cooldown", Value(1)},
                                                           {"action_time", Value(0.5f)},
                                                           {"fx", Value(ValueMap{{"type", Value("sample_puff")}, {"add_delay", Value(2)}})}}))},
                       kHere);
    imp->retain();
    ASSERT_NE(stepUntil([this] { return traceCount("lifetime", "start") == 1; }, 2 * kFramesPerSecond), -1);
    const int removed = stepUntil([imp] { return imp->getParent() == nullptr; }, kFramesPerSecond);
    EXPECT_NEAR(removed, 30, 1);
    EXPECT_EQ(imp->getPosition(), kHere);
    EXPECT_EQ(countMarked("puff"), 0);
    const int made = stepUntil([] { return countMarked("puff") == 1; }, 2 * kFramesPerSecond);
    // Both waits count from the start of the skill: 30 frames to the removal and about 90 more to
    // the effect make 120.
    EXPECT_NEAR(made + removed, 2 * kFramesPerSecond, 1) << "its owner is long gone";
    // The owner has left the level, so the effect itself is looked up to compare its place with
    // where the imp stood.
    for (engine::Node* child : BQUtils::getGameplayLayer("entities")->getChildren()) {
        auto* object = dynamic_cast<BQCommonObject*>(child);
        if (object != nullptr && BQUtils::getValue(object->getSettings(), "bench_mark").asString() == "puff") {
            EXPECT_EQ(object->getPosition(), kHere);
        }
    }
    imp->release();
}

TEST_F(BQSkillUnitPassiveFamilyGLTest, AMirroredUnitWalksOffTowardsPositiveX)
{
    BQUnit* imp = unit("imp", 0, {Value(skill("lifetime", {{"cooldown", Value(1)}}))}, kHere);
    imp->retain();
    // Flipped before its life ends, so the turn at the exit leaves it unflipped and the walk goes
    // towards larger x. The table row accepts either side; this test fixes the direction.
    imp->flipX(true);
    ASSERT_NE(stepUntil([imp] { return imp->getParent() == nullptr; }, 2 * kFramesPerSecond), -1);
    EXPECT_FALSE(imp->isFlippedX());
    EXPECT_NEAR(imp->getPositionX(), kHere.x + 24.0f, 0.5f);
    imp->release();
}

TEST_F(BQSkillUnitPassiveFamilyGLTest, AReplacementOnThePathTakesTheNodeTheOwnerHadAtTheStart)
{
    const ValueMap wispSpawn{{"unit", Value("sample_wisp")}, {"action_time", Value(1)}, {"walk_type_on_path", Value(true)}};
    // Placed 2 points beside the node, so the last check can tell the node's position from the
    // owner's own.
    BQUnit* imp = unit("imp", 0, {Value(skill("lifetime", {{"cooldown", Value(1)}, {"spawn_unit", Value(wispSpawn)}}))},
                       pathNode(1, 30) + Vec2(2, 0));
    // Copied while the imp is still in the level, because by the time the replacement is checked
    // there is no owner left to ask.
    const bqDataPath at = imp->getDataPath(false, 0);
    ASSERT_TRUE(BQUtils::isValidPathNode(at));
    ASSERT_NE(stepUntil([this] { return traceCount("lifetime", "start") == 1; }, 2 * kFramesPerSecond), -1);
    ASSERT_NE(stepUntil([] { return !unitsNamed("sample_wisp").empty(); }, 2 * kFramesPerSecond), -1);
    // Looked at in the very frame it appears, before it has marched away from its node.
    BQUnit* wisp = unitsNamed("sample_wisp").front();
    EXPECT_TRUE(unitsNamed("imp").empty()) << "its owner left before";
    EXPECT_EQ(wisp->getPathIndex(), at.pathIndex);
    EXPECT_EQ(wisp->getSubPathIndex(), at.subPathIndex);
    EXPECT_EQ(wisp->getPosition(), pathNode(at.subPathIndex, at.nodeIndex)) << "at the node the owner was bound for";
}

TEST_F(BQSkillUnitPassiveFamilyGLTest, ALifeThatEndsOnTheTouchTargetEndsTheTouchTargeting)
{
    BQUnit* imp = unit("imp", 1, {Value(skill("lifetime", {{"cooldown", Value(1)}}))}, kHere);
    // Set by hand in place of a touch, then confirmed, so that the later check cannot pass merely
    // because the target was never set.
    BQTouchTarget::getInstance()->set(1, imp, ValueMap());
    ASSERT_TRUE(BQTouchTarget::getInstance()->isTarget(imp));
    ASSERT_NE(stepUntil([this] { return traceCount("lifetime", "start") == 1; }, 2 * kFramesPerSecond), -1);
    EXPECT_FALSE(BQTouchTarget::getInstance()->isTarget(imp));
}

// --- Auras ---

TEST_F(BQSkillUnitPassiveFamilyGLTest, AnInvertedAuraCountsTheUnitsInRangeAsTheLevelOfItsSelfModifier)
{
    // Names no target_army, unlike the table row. Here the leader is of army 0 and the soldiers
    // counted around it are of army 1.
    const ValueMap aura = skill("aura", {{"cooldown", Value(1)}, {"range", Value(120)}, {"inverted", Value(true)},
                                         {"level_with_max", Value(true)}, {"modifier_on_self", Value(heal("pack"))}});
    BQUnit* leader = unit("leader", 0, {Value(aura)}, kHere);
    for (float dx : {-40.0f, -20.0f, 20.0f, 40.0f}) soldier({}, kHere + Vec2(dx, 0));
    // The same skill 200 points away, outside the range of 120. Having nobody to count, it gets no
    // modifier at all, rather than one of level 0.
    BQUnit* alone = unit("leader", 0, {Value(aura)}, kHere + Vec2(0, 200));
    stepFrames(kFramesPerSecond + 2);
    ASSERT_NE(leader->getModifier("pack"), nullptr);
    EXPECT_EQ(leader->getModifier("pack")->getLevel(), 4);
    EXPECT_EQ(alone->getModifier("pack"), nullptr) << "with none in range it does not fire";
}

TEST_F(BQSkillUnitPassiveFamilyGLTest, APlainSelfModifierIsRefreshedWhileTheAuraHasNobodyToReach)
{
    // The modifier lasts 0.1 s, about 6 frames, so it can be seen two seconds later only if it
    // keeps being renewed.
    BQUnit* drummer = unit("drummer", 1, {Value(skill("aura", {{"cooldown", Value(1)}, {"range", Value(120)},
                                                               {"modifier_on_self", Value(heal("beat", 1, 0.1f))}}))},
                           kHere);
    // 55 frames, short of the cooldown; the 10 that follow bring the total to 65, just past it.
    stepFrames(kFramesPerSecond - 5);
    EXPECT_FALSE(drummer->hasModifier("beat")) << "not while the cooldown runs";
    stepFrames(10);
    ASSERT_TRUE(drummer->hasModifier("beat"));
    // A modifier of 0.1 s would be gone by now but for the refresh at every step.
    stepFrames(2 * kFramesPerSecond);
    EXPECT_TRUE(drummer->hasModifier("beat"));
    EXPECT_EQ(traceCount("aura", "modifier drummer"), 0) << "the aura itself never fires";
}

// --- Main data ---

TEST_F(BQSkillUnitPassiveFamilyGLTest, MainDataAUnitIsMadeWithKeepsItsGainsOverTheHealthAndArmourOfItsLevel)
{
    // Made with the unit, the skill loads before the unit sets the health and armour of its level: the gains
    // stand on top of them, and stay there when the unit's level is set again.
    const ValueMap gains{{"gain_health", Value(ValueVector{Value(10), Value(20)})},
                         {"speed_factor", Value(ValueVector{Value(1.1f), Value(1.2f)})},
                         {"gain_armor", Value(5)}};
    BQUnit* hero = soldier({Value(skill("unit_main_data", gains))}, kHere, {{"health", Value(400)}, {"armor", Value(20)}});
    ASSERT_NE(hero, nullptr);
    ASSERT_NE(hero->getSkillByKey("unit_main_data"), nullptr);
    EXPECT_EQ(hero->getMaxHealth(), 410);
    EXPECT_EQ(hero->getHealth(), 410);
    EXPECT_EQ(hero->getArmor(), 25);
    EXPECT_FLOAT_EQ(hero->getSpeedFactor(), 1.1f);
    // Setting the level loads the skill a second time without losing the first load: 400 + 10 + 20
    // = 430 health and 20 + 5 + 5 = 30 armour.
    hero->setLevel(1, 2);
    EXPECT_EQ(hero->getMaxHealth(), 430) << "the level's 400, the first load's 10 and the second's 20";
    EXPECT_EQ(hero->getHealth(), 430);
    EXPECT_EQ(hero->getArmor(), 30);
    EXPECT_NEAR(hero->getSpeedFactor(), 1.32f, 1e-5f);

    // Raising the armour to the gain: raised again over the level's armour.
    BQUnit* tank = soldier({Value(skill("unit_main_data", {{"gain_armor", Value(60)}, {"armor_diff", Value(true)}}))},
                           kHere + Vec2(60, 0), {{"armor", Value(40)}});
    ASSERT_NE(tank, nullptr);
    // With armor_diff the gain is a floor to reach, not an amount to add: 40 goes up to 60, where
    // a plain gain of 60 would give 100.
    EXPECT_EQ(tank->getArmor(), 60);
}

TEST_F(BQSkillUnitPassiveFamilyGLTest, ArmorDiffRaisesTheArmourToTheGainButNeverLowersIt)
{
    // One gain on each side of the tank's 40: 30 is below it and changes nothing, 60 is above it
    // and is reached exactly.
    for (const auto& [gain, expected] : std::vector<std::pair<int, int>>{{30, 40}, {60, 60}}) {
        BQUnit* tank = soldier({}, kHere, {{"armor", Value(40)}});
        BQSkill* data = addSkill(tank, skill("unit_main_data", {{"gain_armor", Value(gain)}, {"armor_diff", Value(true)}}));
        EXPECT_EQ(tank->getArmor(), expected) << gain;
        data->release();
    }
}

TEST_F(BQSkillUnitPassiveFamilyGLTest, MainDataSetsTheLevelsOfTheSkillsItNamesAndTheWalkStyle)
{
    BQUnit* hero = soldier({Value(skill("regeneration", {{"cooldown", Value(1)}}))}, kHere);
    // The walk prefixes are a list by level, so the second one comes with the upgrade. The entry
    // for "nothing" names a skill the hero does not have and must be passed over without
    // disturbing the other.
    BQSkill* data = addSkill(hero, skill("unit_main_data",
                                         {{"anim_walk_prefix", Value(ValueVector{Value(""), Value("fast")})},
                                          {"change_skill_level", Value(ValueVector{
                                                                     Value(ValueMap{{"id", Value("regeneration")}, {"level", Value(3)}}),
                                                                     Value(ValueMap{{"id", Value("nothing")}, {"level", Value(2)}})})}}));
    EXPECT_EQ(hero->getSkill("regeneration")->getLevel(), 3);
    EXPECT_EQ(hero->getWalkAnimationPrefix(), "");
    data->upgradeToLevel(2);
    EXPECT_EQ(hero->getWalkAnimationPrefix(), "fast");
    data->release();
}

} // namespace
