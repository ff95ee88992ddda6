// The tower-targeting skills, the melee variants, the demon's punch, the healer and the swamp monster's
// feeding, on the skill bench.
#include "engine/foundation/Director.h"
#include "engine/platform/GLView.h"
#include "engine/scene/Animation.h"
#include "engine/scene/AnimationCache.h"
#include "game/app/BQArmy.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQTower.h"
#include "game/entities/BQTowerFactory.h"
#include "game/entities/BQUnit.h"
#include "game/entities/BQUnitDemonDizezu.h"
#include "game/gameplay/BQCreateBasicInstance.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQLayerEntities.h"
#include "game/modifiers/BQModifier.h"
#include "game/modifiers/BQModifierFactory.h"
#include "game/objects/BQCommonObject.h"
#include "game/skills/BQSkillDarurGuardMelee.h"
#include "game/skills/BQSkillDemonDizezuPunch.h"
#include "game/skills/BQSkillSwampMonsterCarnivore.h"
#include "game/skills/BQSkillTargetTowerPasiveAura.h"
#include "game/skills/BQSkillTargetTowerWithShakeAnimationModifier.h"
#include "game/skills/BQSkillUnitAnimationHeal.h"
#include "game/skills/BQSkillUnitAnimationMeleeInstakill.h"
#include "game/skills/BQSkillUnitAnimationMeleeJacko.h"
#include "game/skills/BQSkillUnitGreatTNestOrPlantKill.h"
#include "tests/game/support/SkillBench.h"
#include "tests/game/support/TestEntities.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

namespace {

using Names = std::vector<std::string>;

// Shared anchor for most scenes: owners stand here and targets sit at small offsets, so a distance
// in an expectation can be read straight from the offset in the placement call.
const Vec2 kOwnerAt(400.0f, 250.0f);

// Overlays one settings map on another. The base is taken by value, so the caller's map stays as
// it was. The overlay is shallow: a nested map such as "shake" or "decal" is replaced whole, and
// an entry given as Value() stays in the result as a null under its key instead of being removed.
ValueMap merged(ValueMap base, const ValueMap& over)
{
    for (const auto& entry : over) base[entry.first] = entry.second;
    return base;
}

// Builds the settings of a modifier that the factory turns into a TestModifier, through the
// creator registered in SetUp. The id is what hasModifier is asked for later, so every effect a
// test wants to tell apart needs its own id.
Value mark(const char* id, ValueMap over = {})
{
    return Value(merged(ValueMap{{"key", Value("bench_mark")}, {"id", Value(id)}}, over));
}

// Offsets are passed to the skills as a map of x and y, not as a Vec2.
Value offset(float x, float y)
{
    return Value(ValueMap{{"x", Value(x)}, {"y", Value(y)}});
}

// The family on the bench. Animations: "cast" 3 x 0.1 s, "attack" 4 x 0.15 s, "attackEnd" 2 x 0.1 s, "punch"
// 4 x 0.1 s, "idle" 1 frame. The commons hold a decal, a falling effect and the show-affected marker, each
// marked so the test can find them; "bench_mark" modifiers journal what they get.
class BQSkillUnitVariantsFamilyGLTest : public bqtest::SkillBench {
protected:
    void writeLevelFiles() override
    {
        // The marker a refreshed aura puts on the towers it reaches. Its frame is "plain.png" on
        // purpose: the aura test expects to read "banner_mark.png" there, which shows that the
        // aura put its own frame into the settings.
        const ValueMap marker{{"key", Value("bench_mark")}, {"id", Value("shown")}, {"duration", Value(1.5f)},
                              {"effects", Value(ValueVector{Value(ValueMap{
                                  {"animations", Value(ValueMap{{"single_frame", Value("plain.png")}})}})})}};
        // Here "bench_mark" is a plain settings entry that marked() searches by, unlike in mark(),
        // where it is the key of a modifier. The effect goes to the "top" layer, which is one of
        // the layers marked() scans.
        writeAssetPlist("commons_settings.plist",
                        {{"bench_decal", Value(ValueMap{{"bench_mark", Value("decal")}})},
                         {"bench_fx", Value(ValueMap{{"bench_mark", Value("fx")}, {"layer", Value("top")}})},
                         {"modifier_show_affected", Value(marker)}});
    }

    void SetUp() override
    {
        // The base bench is set up first; the animations and the modifier creator below are added
        // on top of it.
        SkillBench::SetUp();
        timed("idle", 1, 0.1f);
        timed("cast", 3, 0.1f);
        timed("attack", 4, 0.15f);
        timed("attackEnd", 2, 0.1f);
        timed("punch", 4, 0.1f);
        // Without this creator the factory would have nothing to build for the settings from
        // mark(), and the checks on "tower_stun", "healed" or "shown" would have nothing to find.
        BQModifierFactory::getInstance()->registerCreator("bench_mark", &createBasicInstance<bqtest::TestModifier>);
    }

    // Adds the animation and then sets its delay on the cached object, so the order of the two
    // calls matters. The length is frames times delay: "attack" lasts 4 x 0.15 = 0.6 s and "punch"
    // 4 x 0.1 = 0.4 s. The frame counts in the tests are derived from these lengths.
    void timed(const std::string& name, int frames, float delay)
    {
        addAnimation(name, frames);
        engine::AnimationCache::getInstance()->getAnimation(name)->setDelayPerUnit(delay);
    }

    // Puts the settings of a standing fighter together: defaults first, then the extras over them,
    // then animations and skills. The extras win over the defaults, which is how hurt() changes
    // the health and megaKnight() the block type.
    static ValueMap unitSettings(const char* type, int army, ValueVector skills, ValueMap extra = {})
    {
        // Walk type 2 is the standing walk that a held knight also shows. Army 1 gets block type 0
        // and army 0 gets 1, so by default the units of army 1 do the blocking.
        ValueMap settings{{"type", Value(type)},   {"army_type", Value(army)}, {"health", Value(1000)},
                          {"walk_type", Value(2)}, {"block_type", Value(army == 1 ? 0 : 1)},
                          {"rts_melee_range", Value(80)}};
        return withSkills(withAnimations(merged(settings, extra), {"idle", "cast", "attack", "attackEnd", "punch"}),
                          skills);
    }

    BQUnit* unit(const char* type, int army, const Vec2& at, ValueVector skills = {}, ValueMap extra = {})
    {
        BQUnit* made = placeUnit(unitSettings(type, army, std::move(skills), std::move(extra)), at);
        // EXPECT instead of ASSERT because gtest's ASSERT macros return without a value and so
        // cannot be used in a function that returns one. The pointer is handed back even when the
        // check fails.
        EXPECT_NE(made, nullptr) << type;
        return made;
    }

    // Builds the demon by its concrete class, because the tests need the BQUnitDemonDizezu
    // interface. As it does not go through placeUnit, it has to be added to the entities layer and
    // registered with the scene here.
    BQUnitDemonDizezu* demon(const Vec2& at, ValueVector skills = {}, ValueMap extra = {})
    {
        // The demon blocks; a path walker of no speed keeps to the node it is given.
        extra = merged({{"block_type", Value(0)}, {"walk_type", Value(1)}, {"speed", Value(0)}}, extra);
        auto* made = static_cast<BQUnitDemonDizezu*>(createBasicInstance<BQUnitDemonDizezu>(
            unitSettings("demon_dizezu", 0, std::move(skills), extra), at, static_cast<BQTower*>(nullptr), 1));
        EXPECT_NE(made, nullptr);
        if (made == nullptr) return nullptr;
        entities()->addChild(made);
        scene()->registerEntity(made);
        return made;
    }

    // A mega knight is blocked by the demon; it stands.
    BQUnit* megaKnight(const Vec2& at, ValueVector skills = {})
    {
        // Overrides the block type that army 1 would get by default: the demon has 0 and the
        // knight 1, so the usual roles are swapped and the tests call startBlocking on the demon
        // with the knight as its argument.
        return unit("mega_knight", 1, at, std::move(skills), {{"block_type", Value(1)}});
    }

    // The skills are merged into an empty settings map, so what a bench tower does in a test comes
    // from the skills passed here. The entities layer receives the tower only if the factory made
    // one.
    BQTower* towerAt(const Vec2& at, ValueVector skills = {})
    {
        BQTower* tower = BQTowerFactory::getInstance()->create("bench_tower", withSkills(ValueMap{}, skills), 0, at,
                                                               at + Vec2(0.0f, -60.0f), 1);
        EXPECT_NE(tower, nullptr);
        if (tower != nullptr) entities()->addTower(tower);
        return tower;
    }

    // Four towers 40, 60, 80 and 150 points right of the point.
    std::vector<BQTower*> towerRow(const Vec2& from)
    {
        // The order of the vector is the order of the digits in carrying(). The distances separate
        // the ranges in use: a range of 100 reaches 50 points sideways and takes the first tower,
        // 150 reaches 75 and takes two, 200 reaches 100 and takes three. The fourth, at 150, stays
        // outside them all.
        std::vector<BQTower*> towers;
        for (float dx : {40.0f, 60.0f, 80.0f, 150.0f}) towers.push_back(towerAt(from + Vec2(dx, 0.0f)));
        return towers;
    }

    // Which of the towers carry the modifier: "1100" for the first two.
    static std::string carrying(const std::vector<BQTower*>& towers, const std::string& id)
    {
        std::string marks;
        for (BQTower* tower : towers) marks += tower->hasModifier(id) ? '1' : '0';
        return marks;
    }

    // Objects marked so in the scene and its layers.
    std::vector<BQCommonObject*> marked(const std::string& mark) const
    {
        // Collects into a separate vector, so a caller may remove the objects from their parents
        // while walking the result. Just the direct children of the scene and the three layers are
        // looked at, parent by parent in child order; the tests rely on that order to tell the
        // first decal from the second and one wave from the next.
        std::vector<BQCommonObject*> found;
        std::vector<engine::Node*> parents{scene()};
        for (const char* layer : {"entities", "top", "decals"}) parents.push_back(BQUtils::getGameplayLayer(layer));
        for (engine::Node* parent : parents) {
            for (engine::Node* child : parent->getChildren()) {
                auto* object = dynamic_cast<BQCommonObject*>(child);
                if (object != nullptr && BQUtils::getValue(object->getSettings(), "bench_mark").asString() == mark) {
                    found.push_back(object);
                }
            }
        }
        return found;
    }

    // Everything a row made leaves the level.
    void clearLevel()
    {
        // Runs between the rows of a table so that units, towers and effects of one row cannot be
        // targets or be counted in the next.
        for (BQUnit* placed : entities()->getUnits(3)) placed->removeUnit(false);
        for (BQTower* tower : entities()->getTowers()) entities()->removeTower(tower);
        for (const char* mark : {"decal", "fx"}) {
            for (BQCommonObject* object : marked(mark)) object->removeFromParent();
        }
        // The frame is stepped before the trace is cleared. The other way round, whatever the
        // skills record during that frame would be left in the trace and be counted by the next
        // traceCount.
        stepFrames(1);
        clearTrace();
    }

    // Sample settings of the tower-stunning skill, also the base of shaker(). With range 200 three
    // towers of towerRow are in reach and "max_towers" 2 cuts them to the nearest two, hence the
    // "1100" in the expectations.
    static ValueMap saboteur(ValueMap over = {})
    {
        return merged(ValueMap{{"key", Value("tower_modifier")}, {"id", Value("tower_modifier")}, {"main", Value(true)},
                               {"cooldown", Value(10)}, {"range", Value(200)}, {"max_towers", Value(2)},
                               {"modifier", mark("tower_stun")},
                               {"decal", Value(ValueMap{{"type", Value("bench_decal")}, {"offset", offset(20, -10)}})},
                               {"animation_start", Value("cast")}, {"action_time", Value(0.1f)}},
                      over);
    }

    // Layers the shake over saboteur(), so range, tower limit, modifier, decal and cast animation
    // are inherited. The caller's overrides go on last and can therefore change the inherited
    // entries as well as the new ones.
    static ValueMap shaker(ValueMap over = {})
    {
        const ValueMap shake{{"start_time", Value(0.2f)}, {"duration", Value(0.5f)}, {"shakeX", Value(4)},
                             {"shakeY", Value(3)}, {"fx", Value(ValueMap{{"type", Value("bench_fx")}})}};
        return merged(saboteur({{"key", Value("tower_modifier_with_shake")}, {"id", Value("tower_modifier_with_shake")},
                                {"shake", Value(shake)}}),
                      over);
    }

    // Sample settings of the aura. The range is a list with one entry for each level: 100, 150 and
    // 200. The refresh test depends on the three being different, because the refresh looks one
    // level ahead.
    static ValueMap banner(ValueMap over = {})
    {
        return merged(ValueMap{{"key", Value("aura_with_towers")}, {"id", Value("aura_with_towers")}, {"main", Value(true)},
                               {"cooldown", Value(5)}, {"target_army", Value(1)},
                               {"range", Value(ValueVector{Value(100), Value(150), Value(200)})},
                               {"modifier", mark("tower_haste")}, {"exclude_me", Value(true)},
                               {"single_frame_affected", Value("banner_mark.png")}},
                      over);
    }

    // The knight's knockback: the blow 0.1 s into "attack", the closing "attackEnd" after a 0.3 s hold.
    static ValueMap knockback(ValueMap over = {})
    {
        // The timing the guard tests count on: "attack" runs 0.6 s, the loop holds for 0.3 s more,
        // so "attackEnd" is due at 0.9 s. The stun lasts 0.5 s, as long as the slide. "nodes_move"
        // is negative because the demon goes back along its path, and "node_limit" is compared
        // with the knight's own node index.
        return merged(ValueMap{{"key", Value("megaknight_knockback")}, {"id", Value("megaknight_knockback")},
                               {"main", Value(true)}, {"cooldown", Value(1)}, {"nodes_move", Value(-5)},
                               {"node_limit", Value(60)},
                               {"modifier", Value(ValueMap{{"key", Value("stun")}, {"id", Value("knockback")},
                                                           {"duration", Value(0.5f)}})},
                               {"animation_start", Value("attack")}, {"animation_loop", Value("attack")},
                               {"loop_duration", Value(0.3f)}, {"animation_end", Value("attackEnd")},
                               {"action_time", Value(0.5f)}},
                      over);
    }

    // The punch lands 0.3 s in, on the knights within 150.
    static ValueMap punch(ValueMap over = {})
    {
        // The action time of 0.3 s lies inside the 0.4 s of the "punch" animation, so the punch
        // lands before the skill finishes. One test raises it to 1 s to get the opposite case.
        return merged(ValueMap{{"key", Value("demon_dizezu_punch")}, {"id", Value("demon_dizezu_punch")},
                               {"main", Value(true)}, {"cooldown", Value(5)}, {"range", Value(300)},
                               {"area_damage", Value(ValueMap{{"damage", Value(5)}})}, {"animation_start", Value("punch")},
                               {"action_time", Value(0.3f)}},
                      over);
    }

    // The key doubles as the id, so tests can look the skill up with getSkill(key). The blow falls
    // at 0.3 s, or 18 frames, and the cooldown is 1 s: a run of 30 frames therefore contains
    // exactly one blow, which the exact health figures need.
    static ValueMap melee(const char* key, ValueMap over = {})
    {
        return merged(ValueMap{{"key", Value(key)},      {"id", Value(key)},          {"main", Value(true)},
                               {"damage", Value(10)},    {"cooldown", Value(1)},      {"animation_start", Value("attack")},
                               {"action_time", Value(0.3f)}, {"has_pop", Value(false)}},
                      over);
    }

    // Has no "main" entry and no animation; it feeds its owner when a kill or a direct call asks
    // for it. The factor is given for each level, so level 1 of a monster with a maximum of 455
    // gives 0.1 x 455 = 45.5, which arrives as 45.
    static ValueMap carnivore()
    {
        return ValueMap{{"key", Value("swamp_monster_carnivore")}, {"id", Value("swamp_monster_carnivore")},
                        {"health_factor", Value(ValueVector{Value(0.1f), Value(0.2f)})}};
    }

    // Sample healer for army 1 with a limit of half the maximum health. The "heal" mark changes no
    // health in these tests' expectations; it just shows who was chosen.
    static ValueMap medic(ValueMap over = {})
    {
        return merged(ValueMap{{"key", Value("heal")}, {"id", Value("heal")}, {"main", Value(true)},
                               {"cooldown", Value(3)}, {"target_army", Value(1)}, {"max_units", Value(5)},
                               {"unit_health_percentage", Value(0.5f)}, {"range", Value(100)},
                               {"modifier", mark("heal")}, {"animation_start", Value("cast")},
                               {"action_time", Value(0.1f)}},
                      over);
    }

    // A fighter of the army with the health and the maximum, blocked by or blocking the other.
    BQUnit* hurt(const char* type, int army, const Vec2& at, int health, int maxHealth, ValueVector skills = {})
    {
        // The settings carry the maximum, and the current health is lowered afterwards. Putting
        // the lower figure into the settings would shrink the maximum too, and every share of it
        // that the skills compute would change.
        BQUnit* made = unit(type, army, at, std::move(skills), {{"health", Value(maxHealth)}});
        if (made != nullptr) made->setHealth(health);
        return made;
    }
};

// Plays one small scene for each skill key and compares a summary string, so a failure shows all
// the observed facts at once. The check is an EXPECT, so a wrong row does not keep the later ones
// from running, and clearLevel separates them.
TEST_F(BQSkillUnitVariantsFamilyGLTest, EachKeyOfTheFamilyActsFromItsSampleSettings)
{
    struct Row {
        const char* key;
        // Each scene is a closure over the fixture, run inside the loop and not while the table is
        // built. Otherwise all the scenes would stand in the level together.
        std::function<std::string()> play;
        const char* outcome;
    };
    const Row rows[] = {
        {"tower_modifier", [this] {
             const std::vector<BQTower*> towers = towerRow(kOwnerAt);
             unit("saboteur", 0, kOwnerAt, {Value(saboteur())});
             // 20 frames are about 0.33 s at 60 frames a second: past the action at 0.1 s, and far
             // short of the 10 s cooldown, so there is one action and one decal.
             stepFrames(20);
             return "stunned " + carrying(towers, "tower_stun") + ", decals " + std::to_string(marked("decal").size());
         }, "stunned 1100, decals 1"},
        {"tower_modifier_with_shake", [this] {
             const std::vector<BQTower*> towers = towerRow(kOwnerAt);
             unit("boss", 0, kOwnerAt, {Value(shaker())});
             // One second covers the shake at 0.2 s and the last wave 0.54 s after it, so all 5 +
             // 8 + 7 = 20 effects are out.
             stepFrames(60);
             return "stunned " + carrying(towers, "tower_stun") + ", fx " + std::to_string(marked("fx").size());
         }, "stunned 1100, fx 20"},
        {"aura_with_towers", [this] {
             // The banner covers 50 x 35 points at its first level.
             std::vector<BQTower*> towers{towerAt(kOwnerAt, {Value(banner())})};
             // The aura's own tower comes first in the vector, so the string has five digits: the
             // leading 0 is the excluded owner and the 1 after it the tower 40 points away.
             for (BQTower* tower : towerRow(kOwnerAt)) towers.push_back(tower);
             stepFrames(2);
             return "hasted " + carrying(towers, "tower_haste") + ", current " +
                    (towers[0]->getCurrentSkill() == nullptr ? "none" : "aura");
         }, "hasted 01000, current none"},
        {"megaknight_knockback", [this] {
             BQUnitDemonDizezu* boss = demon(pathNode(0, 20), {}, {{"block_range", Value(10)}});
             // The third figure is the node index. The position on the path has to be set, not
             // just the place on the screen, because the knockback counts its nodes back from this
             // index.
             boss->setPositionwithData(bqDataPath{0, 0, 20});
             BQUnit* knight = megaKnight(pathNode(0, 20) + Vec2(20.0f, 0.0f), {Value(knockback())});
             boss->startBlocking(knight);
             // The blow 0.5 s after the start, the slide 0.5 s long.
             stepFrames(25);
             const int before = boss->getNodeIndex();
             // Frame 58 in total: the slide that began around frame 30 is nearly over and, being
             // eased out, within half a point of its goal, while the 0.5 s stun is still on. Many
             // more frames would let the stun run out and fail the last part of the string.
             stepFrames(33);
             // The index drops from 20 to 14 while the demon is moved to node 15, so the string
             // says 6 nodes back and the position is compared with the node 5 back.
             const bool atNode = std::abs(boss->getPositionX() - pathNode(0, before - 5).x) < 0.5f;
             return "back " + std::to_string(before - boss->getNodeIndex()) + " nodes, " +
                    (atNode ? "at the node 5 back" : "elsewhere") + ", stunned " +
                    (boss->hasModifier("knockback") && boss->isStunned() ? "yes" : "no");
         }, "back 6 nodes, at the node 5 back, stunned yes"},
        {"melee_instakill", [this] {
             BQUnit* soldier = unit("soldier", 1, kOwnerAt, {Value(melee("melee_instakill", {{"life_activation", Value(0.3f)}}))});
             // 29 of 100 is just under the activation share of 0.3. The soldier's unchanged 1000
             // shows that the plain instant kill gives its owner nothing, unlike the swamp
             // monster's version in the next row.
             BQUnit* grunt = hurt("grunt", 0, kOwnerAt + Vec2(30, 0), 29, 100);
             soldier->startBlocking(grunt);
             stepFrames(30);
             // The explicit std::string is needed because the operands after it are character
             // pointers, and two of those cannot be added.
             return std::string("grunt ") + (grunt->isDead() ? "dead" : "alive") + ", soldier " +
                    std::to_string(soldier->getHealth());
         }, "grunt dead, soldier 1000"},
        {"melee_instakill_swamp_monster", [this] {
             // Needs both skills: the melee kills, as 10 of 100 is below 0.3, and the carnivore
             // skill supplies the share for the healing. 300 + 45 gives 345.
             BQUnit* monster = hurt("monster", 1, kOwnerAt, 300, 455,
                                    {Value(melee("melee_instakill_swamp_monster", {{"life_activation", Value(0.3f)}})),
                                     Value(carnivore())});
             BQUnit* grunt = hurt("grunt", 0, kOwnerAt + Vec2(30, 0), 10, 100);
             monster->startBlocking(grunt);
             stepFrames(30);
             return std::string("grunt ") + (grunt->isDead() ? "dead" : "alive") + ", monster " +
                    std::to_string(monster->getHealth());
         }, "grunt dead, monster 345"},
        {"melee_swamp_monster", [this] {
             BQUnit* monster = hurt("monster", 1, kOwnerAt, 300, 455, {Value(melee("melee_swamp_monster")), Value(carnivore())});
             // Here the kill comes from ordinary damage: the blow of 10 is more than the grunt's 8
             // health. The feeding is the same 45 points as in the row above.
             BQUnit* grunt = hurt("grunt", 0, kOwnerAt + Vec2(30, 0), 8, 100);
             monster->startBlocking(grunt);
             stepFrames(30);
             return std::string("grunt ") + (grunt->isDead() ? "dead" : "alive") + ", monster " +
                    std::to_string(monster->getHealth());
         }, "grunt dead, monster 345"},
        {"hero_jacko_melee", [this] {
             BQUnit* hero = unit("hero", 1, kOwnerAt, {Value(melee("hero_jacko_melee", {{"accumulated_damage_factor", Value(0.5f)}}))});
             BQUnit* grunt = unit("grunt", 0, kOwnerAt + Vec2(30, 0));
             auto* jacko = dynamic_cast<BQSkillUnitAnimationMeleeJacko*>(hero->getSkill("hero_jacko_melee"));
             // Set by hand to stand in for a hit taken. The blow then costs the grunt 10 + 40 x
             // 0.5 = 30, and the store is empty afterwards.
             jacko->setAccumulatedDamage(40);
             hero->startBlocking(grunt);
             stepFrames(30);
             return "grunt lost " + std::to_string(1000 - grunt->getHealth()) + ", stored " +
                    std::to_string(jacko->getAccumulatedDamage());
         }, "grunt lost 30, stored 0"},
        {"melee_plant_or_nest_kill", [this] {
             // The path's last node counts as 100 here, so node 75 leaves 25 nodes: within the
             // first trigger of 30 but not the second of 12, which makes phase 1 the right answer.
             BQUnit* boss = unit("boss", 0, pathNode(0, 75),
                                 {Value(melee("melee_plant_or_nest_kill",
                                              {{"nodes_to_exit_trigger", Value(ValueVector{Value(30), Value(12)})},
                                               {"decal", Value(ValueMap{{"type", Value("bench_decal")}})},
                                               {"modifier_heal", mark("healed")}}))});
             BQUnit* soldier = unit("soldier", 1, pathNode(0, 75) + Vec2(20, 0));
             soldier->startBlocking(boss);
             stepFrames(30);
             auto* killer = dynamic_cast<BQSkillUnitGreatTNestOrPlantKill*>(boss->getSkill("melee_plant_or_nest_kill"));
             return "phase " + std::to_string(killer->getPhase()) + ", soldier lost " +
                    std::to_string(1000 - soldier->getHealth()) + ", healed " + (boss->hasModifier("healed") ? "yes" : "no");
         }, "phase 1, soldier lost 10, healed yes"},
        {"demon_dizezu_punch", [this] {
             BQUnitDemonDizezu* boss = demon(kOwnerAt, {Value(punch())}, {{"block_range", Value(10)}});
             BQUnit* knight = megaKnight(kOwnerAt + Vec2(60, 0));
             // A post's knight: let go, he stands at his rally point again.
             knight->setWalkType(BQUnit::kRallyWalker);
             std::string seen;
             // Six frames are 0.1 s, before the punch lands at 0.3 s, so the knight must still be
             // held. The 30 frames that follow take it past the landing and the release.
             stepFrames(6);
             seen += std::string(knight->isEnabled() ? "free" : "held") + " walk " + std::to_string(knight->getWalkType());
             stepFrames(30);
             seen += std::string(", then ") + (knight->isEnabled() ? "free" : "held") + " walk " +
                     std::to_string(knight->getWalkType()) + ", lost " + std::to_string(1000 - knight->getHealth());
             // The demon stands in the middle of its own area damage and must not be hurt by it.
             EXPECT_EQ(boss->getHealth(), 1000);
             return seen;
         }, "held walk 2, then free walk 0, lost 5"},
        {"heal", [this] {
             unit("medic", 1, kOwnerAt, {Value(medic())});
             BQUnit* low = hurt("soldier", 1, kOwnerAt + Vec2(20, 0), 50, 100);
             BQUnit* fine = hurt("soldier", 1, kOwnerAt + Vec2(-20, 0), 51, 100);
             // The odd maximum checks the rounding: half of 101 is 50.5, taken as 51, so 51 of 101
             // is healed while 51 of 100 is not.
             BQUnit* odd = hurt("soldier", 1, kOwnerAt + Vec2(0, 10), 51, 101);
             stepFrames(20);
             std::string healed;
             for (BQUnit* soldier : {low, fine, odd}) healed += soldier->hasModifier("heal") ? '1' : '0';
             return "healed " + healed;
         }, "healed 101"},
        {"swamp_monster_carnivore", [this] {
             BQUnit* monster = hurt("monster", 1, kOwnerAt, 300, 455, {Value(carnivore())});
             auto* feeding = dynamic_cast<BQSkillSwampMonsterCarnivore*>(monster->getSkillByKey("swamp_monster_carnivore"));
             // Ten frames with no kill must leave the health alone. The figure is read before
             // healOwner() is called, so that unwanted healing over time would show up as a wrong
             // "idle" number.
             stepFrames(10);
             const int before = monster->getHealth();
             feeding->healOwner();
             return "idle " + std::to_string(before) + ", fed " + std::to_string(monster->getHealth());
         }, "idle 300, fed 345"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.key);
        EXPECT_EQ(row.play(), row.outcome);
        clearLevel();
    }
}

// Calls the action directly in most of its cases, which takes cast time and cooldown out of the
// picture and leaves the choice of towers and the place of the decal.
TEST_F(BQSkillUnitVariantsFamilyGLTest, TowerModifierTakesTheNearestTowersWithinItsRawRange)
{
    struct Row {
        const char* name;
        ValueMap over;
        bool flipped;
        const char* stunned;     // which of the towers 40, 60, 80 and 150 points away
        Vec2 decalOffset;
    };
    const Row rows[] = {
        {"two nearest of four", {{"range", Value()}}, false, "1100", Vec2(20, -10)},
        // Range 200 reaches 100 points sideways: the fourth tower never, even with room for four.
        {"out of range never", {{"max_towers", Value(4)}}, false, "1110", Vec2(20, -10)},
        {"mirrored decal", {}, true, "1100", Vec2(-20, -10)},
    };
    // The targeting upgrade widens unit searches only; the raw range still holds.
    setUpgradeActive(0, true);
    // The upgrade stays active for all the rows and is switched off after the loop, so the random
    // and the out-of-range cases below run without it.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::vector<BQTower*> towers = towerRow(kOwnerAt);
        BQUnit* owner = unit("saboteur", 0, kOwnerAt, {Value(saboteur(row.over))}, {{"walk_type", Value(2)}});
        auto* skill = dynamic_cast<BQSkillTargetTowerAnimationModifier*>(owner->getSkill("tower_modifier"));
        ASSERT_NE(skill, nullptr);
        // The owner must be flipped before the action, since the decal is placed during it.
        // Flipping turns the x offset from 20 to -20 and leaves y at -10.
        owner->flipX(row.flipped);
        skill->execAction();
        EXPECT_EQ(carrying(towers, "tower_stun"), row.stunned);
        const std::vector<BQCommonObject*> decals = marked("decal");
        // No frame is stepped after execAction, so the skill cannot also have started by itself;
        // exactly one decal belongs to this one call.
        ASSERT_EQ(decals.size(), 1u);
        EXPECT_EQ(decals[0]->getPosition(), kOwnerAt + row.decalOffset);
        clearLevel();
    }
    setUpgradeActive(0, false);

    // Random order: any two of the three in range.
    const std::vector<BQTower*> towers = towerRow(kOwnerAt);
    BQUnit* owner = unit("saboteur", 0, kOwnerAt, {Value(saboteur({{"random_search", Value(true)}}))});
    owner->getSkill("tower_modifier")->execAction();
    const std::string stunned = carrying(towers, "tower_stun");
    // Which two towers are hit depends on chance, so the test checks the number of marks and that
    // the tower out of reach has none.
    EXPECT_EQ(std::count(stunned.begin(), stunned.end(), '1'), 2);
    EXPECT_EQ(stunned[3], '0');
    // No tower in range: the skill never starts.
    clearLevel();
    towerAt(kOwnerAt + Vec2(150, 0));
    BQUnit* lonely = unit("saboteur", 0, kOwnerAt, {Value(saboteur())});
    stepFrames(30);
    // clearLevel emptied the trace, so a start counted here could come from the lonely owner
    // alone. canExecute is asked as well, to show that the missing target is what holds the skill
    // back and not a lack of time.
    EXPECT_EQ(traceCount("tower_modifier", "start"), 0);
    EXPECT_FALSE(lonely->getSkill("tower_modifier")->canExecute());
}

// Samples the number of effects between the waves to check when each comes, then checks where each
// one was put.
TEST_F(BQSkillUnitVariantsFamilyGLTest, ShakeAndThreeWavesOfFiveEightAndSevenAcrossTheScreen)
{
    const std::vector<BQTower*> towers = towerRow(kOwnerAt);
    BQUnit* boss = unit("boss", 0, kOwnerAt, {Value(shaker())});
    // The skill is a main skill and starts on this first frame, so the frame numbers in the loop
    // below count from the start.
    stepFrames(1);
    ASSERT_EQ(traceCount("tower_modifier_with_shake", "start"), 1);
    // Read before the shake begins at 0.2 s, or frame 12, so any later difference is the shake's
    // doing.
    const Vec2 sceneAt = scene()->getPosition();
    // start_time 0.2 s, then the waves 0.1, 0.3 and 0.54 s after the shake.
    std::vector<size_t> counts;
    bool shook = false;
    for (int frame = 1; frame <= 60; ++frame) {
        stepFrames(1);
        shook = shook || !(scene()->getPosition() == sceneAt);
        // The waves fall at 0.3, 0.5 and 0.74 s, or about frames 18, 30 and 44. The samples at 16,
        // 22, 34 and 48 sit a few frames to either side, so a frame of drift changes nothing: 0,
        // then 5, 5 + 8 = 13, and 13 + 7 = 20.
        if (frame == 16 || frame == 22 || frame == 34 || frame == 48) counts.push_back(marked("fx").size());
    }
    EXPECT_TRUE(shook);
    EXPECT_EQ(counts, (std::vector<size_t>{0, 5, 13, 20}));
    // Each wave spreads from x = 64 to the width - 64 in even steps, each point moved at most 5.
    const float width = engine::Director::getInstance()->getOpenGLView()->getDesignResolutionSize().width;
    const float height = engine::Director::getInstance()->getOpenGLView()->getDesignResolutionSize().height;
    // The checks below read this list as the waves in order: entries 0 to 4, 5 to 12 and 13 to 19.
    // That works because marked() keeps the child order within a layer.
    const std::vector<BQCommonObject*> fx = marked("fx");
    ASSERT_EQ(fx.size(), 20u);
    size_t index = 0;
    for (int size : {5, 8, 7}) {
        // The step is cut to a whole number. On a width of 1024, for example, five effects stand
        // 896 / 4 = 224 apart, at 64, 288, 512, 736 and 960, and seven stand 149 apart, so the
        // last is at 958 and not exactly at 960.
        const int step = static_cast<int>((width - 128.0f) / static_cast<float>(size - 1));
        for (int k = 0; k < size; ++k, ++index) {
            SCOPED_TRACE(index);
            EXPECT_LE(std::abs(fx[index]->getPositionX() - static_cast<float>(64 + k * step)), 5.0f);
            EXPECT_GE(fx[index]->getPositionY(), 64.0f);
            EXPECT_LE(fx[index]->getPositionY(), height - 64.0f);
        }
    }
    EXPECT_EQ(carrying(towers, "tower_stun"), "1100");
    EXPECT_EQ(dynamic_cast<BQSkillTargetTowerWithShakeAnimationModifier*>(boss->getSkill("tower_modifier_with_shake"))
                  ->getWaveCount(),
              3);
}

TEST_F(BQSkillUnitVariantsFamilyGLTest, AuraSkipsItsOwnTowerAndItsRefreshMarksTheNextLevelsReach)
{
    // The owner stands at the very point the distances are measured from, so it would be the
    // nearest tower if it were not excluded.
    BQTower* own = towerAt(kOwnerAt, {Value(banner())});
    const std::vector<BQTower*> towers = towerRow(kOwnerAt);
    auto* aura = dynamic_cast<BQSkillTargetTowerPasiveAura*>(own->getSkill("aura_with_towers"));
    ASSERT_NE(aura, nullptr);
    // Level 1 (100: 50 points sideways): the nearest only, never its own tower, however often it runs.
    stepFrames(2);
    EXPECT_EQ(carrying(towers, "tower_haste"), "1000");
    EXPECT_FALSE(own->hasModifier("tower_haste"));
    // A passive aura must not take the place of the current skill, or the tower could do nothing
    // else while it runs.
    EXPECT_EQ(own->getCurrentSkill(), nullptr);
    // Two frames alone would take about 0.03 s from the 5 s cooldown. A value above 4.9 shows that
    // the aura has run and begun its wait again.
    EXPECT_GT(aura->getRemainingCooldown(), 4.9f) << "its cooldown restarted";
    // Level 2's refresh shows the towers of level 3's range, 200: 100 points sideways.
    aura->upgradeToLevel(2);
    aura->refreshAura();
    // "1110" is what tells the two levels apart: with level 2's own range of 150 the reach would
    // be 75 points and the result "1100".
    EXPECT_EQ(carrying(towers, "shown"), "1110");
    EXPECT_FALSE(own->hasModifier("shown"));
    BQModifier* shown = towers[0]->getModifier("shown");
    ASSERT_NE(shown, nullptr);
    // Follows the settings down to the frame name, effects, first effect, animations,
    // single_frame, the same nesting that writeLevelFiles gives the marker.
    const ValueVector& effects = BQUtils::getValue(shown->getSettings(), "effects").asValueVector();
    ASSERT_FALSE(effects.empty());
    const ValueMap& animations = BQUtils::getValue(effects[0].asValueMap(), "animations").asValueMap();
    EXPECT_EQ(BQUtils::getValue(animations, "single_frame").asString(), "banner_mark.png");
    // Without "exclude_me" its own tower is in the aura too.
    BQTower* plain = towerAt(kOwnerAt + Vec2(0, 200), {Value(banner({{"exclude_me", Value(false)}}))});
    stepFrames(2);
    EXPECT_TRUE(plain->hasModifier("tower_haste"));
}

TEST_F(BQSkillUnitVariantsFamilyGLTest, KnockbackMovesTheDemonBackFiveNodesAndSlidesItThere)
{
    BQUnitDemonDizezu* boss = demon(pathNode(0, 20), {}, {{"block_range", Value(10)}});
    boss->setPositionwithData(bqDataPath{0, 0, 20});
    // Not a main skill here, so the guard does not start by itself and the demon is moved by the
    // direct execAction call alone.
    BQUnit* knight = megaKnight(pathNode(0, 20) + Vec2(20.0f, 0.0f), {Value(knockback({{"main", Value(false)}}))});
    auto* guard = dynamic_cast<BQSkillDarurGuardMelee*>(knight->getSkill("megaknight_knockback"));
    ASSERT_NE(guard, nullptr);
    boss->startBlocking(knight);
    ASSERT_EQ(knight->getOpponent(), boss);
    guard->execAction();
    // The index and the broken fight are checked before any frame is stepped: they change at once,
    // while the position on the screen follows during the slide.
    EXPECT_EQ(boss->getNodeIndex(), 14) << "placed at 15, its stored index one less";
    EXPECT_EQ(boss->getOpponent(), nullptr) << "the fight is broken off";
    EXPECT_TRUE(boss->hasModifier("knockback"));
    const Vec2 from = boss->getPosition();
    // 15 frames are 0.25 s, half of the 0.5 s slide. With the 20 frames after it the slide is
    // over, so the final position can be compared almost exactly.
    stepFrames(15);
    const float halfWay = boss->getPositionX();
    stepFrames(20);
    EXPECT_NEAR(boss->getPositionX(), pathNode(0, 15).x, 0.01f);
    // Eased out: more than half the way in the first half of the time.
    EXPECT_GT(from.x - halfWay, 0.5f * (from.x - pathNode(0, 15).x));

    // Another opponent gets nothing.
    BQUnit* grunt = unit("grunt", 0, knight->getPosition() + Vec2(10, 0));
    // The knockback looks at who the knight is fighting, so the fight is set up for real. The 40
    // frames below are longer than a whole slide and would reveal one.
    grunt->startBlocking(knight);
    const Vec2 gruntAt = grunt->getPosition();
    guard->execAction();
    stepFrames(40);
    EXPECT_EQ(grunt->getPosition(), gruntAt);
    EXPECT_FALSE(grunt->hasModifier("knockback"));
    // A guard at its node limit never strikes.
    knight->setNodeIndex(60);
    EXPECT_FALSE(guard->canStrike());
    knight->setNodeIndex(59);
    EXPECT_TRUE(guard->canStrike());
}

// Goes through both answers of the guard to a punch. While it can be interrupted, the guard loses
// its blow and the knight stays free; once it cannot, the punch takes hold of the knight instead.
TEST_F(BQSkillUnitVariantsFamilyGLTest, ThePunchInterruptsAGuardThatHasNotStruckAndHoldsOneThatHas)
{
    BQUnitDemonDizezu* boss = demon(pathNode(0, 40), {Value(punch({{"main", Value(false)}}))}, {{"block_range", Value(60)}});
    boss->setPositionwithData(bqDataPath{0, 0, 40});
    // The long cooldown of 10 s keeps the guard from starting again within the 200 frames stepped
    // below, which would spoil the counts.
    BQUnit* knight = megaKnight(pathNode(0, 40) + Vec2(20.0f, 0.0f), {Value(knockback({{"cooldown", Value(10)}}))});
    auto* guard = dynamic_cast<BQSkillDarurGuardMelee*>(knight->getSkill("megaknight_knockback"));
    ASSERT_NE(guard, nullptr);
    boss->startBlocking(knight);
    stepFrames(2);
    ASSERT_EQ(traceCount("megaknight_knockback", "start"), 1);
    // Taken from the newest trace entry, so it has to be read right after the start is confirmed
    // and before the punch adds entries of its own.
    const int guardStart = static_cast<int>(trace().back().frame);
    // Before its blow at 0.5 s: the guard is interrupted and the knight is not held.
    stepFrames(5);
    boss->getSkill("demon_dizezu_punch")->start();
    EXPECT_TRUE(guard->isInterrupted());
    EXPECT_TRUE(knight->isEnabled());
    stepFrames(200);
    EXPECT_EQ(traceCount("demon_dizezu_punch", "action"), 1);
    int knockbacks = 0;
    int guardEnd = -1;
    for (const BQSkillTraceEntry& entry : trace()) {
        // rfind with position 0 tests whether the event begins with "knockback". None may appear,
        // since the interrupted guard must not deliver its blow.
        if (entry.event.rfind("knockback", 0) == 0) ++knockbacks;
        if (entry.skillId == "megaknight_knockback" && entry.event == "finish") guardEnd = static_cast<int>(entry.frame);
    }
    EXPECT_EQ(knockbacks, 0);
    // The final animation would begin at 0.9 s; the guard waits 2 s from there instead.
    EXPECT_NEAR(guardEnd - guardStart, 174, 2);
    EXPECT_FALSE(guard->isInterrupted());

    // After its blow the guard cannot be interrupted: the punch holds the knight, standing, until it lands.
    clearTrace();
    // The fight may have ended during the 200 frames, and the second half needs the knight to be
    // the demon's opponent.
    if (boss->getOpponent() != knight) boss->startBlocking(knight);
    guard->start();
    // Sets the state the guard has after its blow by hand, so the case does not depend on hitting
    // the right frame.
    guard->setInterruptible(false);
    // A post's knight, as on the castle's roads: let go, he walks to his rally point again.
    knight->setWalkType(BQUnit::kRallyWalker);
    boss->getSkill("demon_dizezu_punch")->start();
    EXPECT_FALSE(guard->isInterrupted());
    EXPECT_FALSE(knight->isEnabled());
    EXPECT_EQ(knight->getWalkType(), BQUnit::kStanding);
    EXPECT_EQ(traceCount("megaknight_knockback", "cancel"), 1) << "its skills are cancelled";
    // 10 frames are about 0.17 s, still before the landing at 0.3 s; the next 20 bring it to 0.5
    // s, so the release must have happened in between.
    stepFrames(10);
    EXPECT_FALSE(knight->isEnabled()) << "held until the punch";
    stepFrames(20);
    EXPECT_TRUE(knight->isEnabled());
    EXPECT_EQ(knight->getWalkType(), BQUnit::kRallyWalker) << "the walk he had before the hold";
    EXPECT_EQ(knight->getHealth(), 1000 - 5 - 5) << "both punches landed";
}

// Covers the punch thrown while the demon has an opponent but has not reached its melee spot: the
// skill has to remember where the demon was going and restore it.
TEST_F(BQSkillUnitVariantsFamilyGLTest, APunchWhileTheDemonWalksToItsKnightHoldsHimAndTheDemonWalksOnToTheSpot)
{
    BQUnitDemonDizezu* boss = demon(pathNode(0, 40), {Value(punch({{"main", Value(false)}}))}, {{"block_range", Value(60)}});
    boss->setPositionwithData(bqDataPath{0, 0, 40});
    // A knight a post keeps at its rally point, as after a knockback: the demon takes him on again and walks.
    BQUnit* knight = megaKnight(pathNode(0, 40) + Vec2(50.0f, 0.0f));
    knight->setWalkType(BQUnit::kRallyWalker);
    // engageOpponent gives the demon its opponent and a spot to go to, without the fight having
    // begun. The demon helper's speed of 0 keeps it short of that spot for the whole test.
    boss->engageOpponent(knight);
    ASSERT_EQ(knight->getOpponent(), boss);
    ASSERT_FALSE(boss->isEngaged()) << "not at its melee spot yet";
    // Read before the punch starts, so it can be compared both with the destination the skill
    // saves and with the one it gives back.
    const Vec2 spot = boss->getMeleeSpot();
    auto* skill = dynamic_cast<BQSkillDemonDizezuPunch*>(boss->getSkill("demon_dizezu_punch"));
    ASSERT_NE(skill, nullptr);
    skill->start();
    EXPECT_EQ(skill->getVictim(), knight) << "its opponent is held";
    EXPECT_FALSE(knight->isEnabled());
    EXPECT_EQ(skill->getSavedDestination(), spot);
    // Half a second covers the landing at 0.3 s and the end of the 0.4 s animation, when the
    // demon's own way is taken up again.
    stepFrames(30);
    EXPECT_EQ(traceCount("demon_dizezu_punch", "finish"), 1);
    EXPECT_TRUE(knight->isEnabled());
    EXPECT_EQ(knight->getWalkType(), BQUnit::kRallyWalker) << "free as he was, not a walker of the path's margin";
    EXPECT_EQ(boss->getDestination(), spot) << "back on its way to the knight";
    EXPECT_EQ(boss->getOpponent(), knight);
}

TEST_F(BQSkillUnitVariantsFamilyGLTest, APunchCancelledBeforeItLandsFreesTheVictimAtOnce)
{
    BQUnitDemonDizezu* boss = demon(kOwnerAt, {Value(punch({{"main", Value(false)}}))}, {{"block_range", Value(10)}});
    auto* skill = dynamic_cast<BQSkillDemonDizezuPunch*>(boss->getSkill("demon_dizezu_punch"));
    ASSERT_NE(skill, nullptr);
    // A victim that leaves the level is forgotten.
    BQUnit* leaving = megaKnight(kOwnerAt + Vec2(60, 0));
    skill->start();
    ASSERT_EQ(skill->getVictim(), leaving);
    // The level's notice of the removal.
    skill->onObjectRemoved(leaving);
    leaving->removeUnit(false);
    EXPECT_EQ(skill->getVictim(), nullptr);
    // Ends the first punch early so that the next start() begins a fresh one and looks for a new
    // victim.
    ASSERT_TRUE(skill->cancel(true));

    BQUnit* knight = megaKnight(kOwnerAt + Vec2(60, 0));
    knight->setWalkType(BQUnit::kPathWalker);
    // The footman stands nearer than the knight, at 40 points against 60. Being passed over shows
    // that the choice goes by the kind of unit and not by distance.
    BQUnit* footman = unit("footman", 1, kOwnerAt + Vec2(40, 0));
    skill->start();
    EXPECT_EQ(skill->getVictim(), knight) << "only a mega knight";
    EXPECT_FALSE(knight->isEnabled());
    EXPECT_TRUE(footman->isEnabled());
    EXPECT_EQ(knight->getWalkType(), BQUnit::kStanding);
    ASSERT_TRUE(skill->cancel(true));
    EXPECT_TRUE(knight->isEnabled());
    EXPECT_EQ(knight->getWalkType(), BQUnit::kPathWalker) << "walking its path again, as before the hold";
    EXPECT_EQ(skill->getVictim(), nullptr);
    // 40 frames are about 0.67 s, well past the 0.3 s at which the cancelled punch would have
    // landed.
    stepFrames(40);
    EXPECT_EQ(knight->getHealth(), 1000) << "no punch landed";

    // A punch whose animation (0.4 s) ends before its action time lets the victim go as it finishes.
    BQUnitDemonDizezu* slow = demon(kOwnerAt + Vec2(0, 150), {Value(punch({{"main", Value(false)}, {"action_time", Value(1.0f)}}))},
                                    {{"block_range", Value(10)}});
    BQUnit* victim = megaKnight(kOwnerAt + Vec2(60, 150));
    auto* late = dynamic_cast<BQSkillDemonDizezuPunch*>(slow->getSkill("demon_dizezu_punch"));
    late->start();
    ASSERT_EQ(late->getVictim(), victim);
    stepFrames(30);
    // The two earlier punches were cancelled, so the one finish in the trace belongs to this
    // demon, though all of them share the skill's id.
    EXPECT_EQ(traceCount("demon_dizezu_punch", "finish"), 1);
    EXPECT_TRUE(victim->isEnabled());
    EXPECT_EQ(late->getVictim(), nullptr);
}

// Checks the limit from both sides, then the two filters, each with a grunt whose 10 of 100 would
// otherwise be low enough to kill.
TEST_F(BQSkillUnitVariantsFamilyGLTest, InstantKillNeedsAHealthShareStrictlyBelowTheLimit)
{
    struct Row {
        int health;
        ValueMap over;
        bool boss;
        bool killed;
    };
    const Row rows[] = {
        {29, {}, false, true},
        {30, {}, false, false},   // exactly at 0.3 x 100
        {10, {{"exclude_boss", Value(true)}}, true, false},
        {10, {{"only_stunned_target", Value(true)}}, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.health);
        BQUnit* soldier = unit("soldier", 1, kOwnerAt, {Value(melee("melee_instakill", merged({{"life_activation", Value(0.3f)}}, row.over)))});
        BQUnit* grunt = unit("grunt", 0, kOwnerAt + Vec2(30, 0), {}, {{"health", Value(100)}, {"is_boss", Value(row.boss)}});
        grunt->setHealth(row.health);
        soldier->startBlocking(grunt);
        stepFrames(40);
        EXPECT_EQ(grunt->isDead(), row.killed);
        if (!row.killed) {
            // When the condition fails, the blow does not fall back on the "damage" of 10 from
            // melee(): the grunt keeps its exact health.
            EXPECT_EQ(grunt->getHealth(), row.health) << "no damage of its own";
        }
        clearLevel();
    }

    // Every unit fighting the owner dies in one blow, whatever its health; one fighting somebody else is spared.
    BQUnit* soldier = unit("soldier", 1, kOwnerAt,
                           {Value(melee("melee_instakill", {{"life_activation", Value(0.3f)},
                                                            {"target_all_blocked_units", Value(true)}}))});
    BQUnit* other = unit("footman", 1, kOwnerAt + Vec2(0, 60));
    BQUnit* weak = hurt("grunt", 0, kOwnerAt + Vec2(30, 0), 10, 100);
    BQUnit* strong = unit("grunt", 0, kOwnerAt + Vec2(-30, 0));
    BQUnit* elsewhere = unit("grunt", 0, kOwnerAt + Vec2(0, 70));
    soldier->startBlocking(weak);
    // The soldier blocks the first grunt directly; the second is bound to him as a further
    // opponent. The third grunt fights the footman and so must not count as one of the soldier's.
    strong->bindToBlocker(soldier);
    other->startBlocking(elsewhere);
    ASSERT_EQ(strong->getOpponent(), soldier);
    // The blow at once, while both grunts still fight the soldier.
    soldier->getSkill("melee_instakill")->execAction();
    EXPECT_TRUE(weak->isDead());
    EXPECT_TRUE(strong->isDead());
    EXPECT_FALSE(elsewhere->isDead());
}

TEST_F(BQSkillUnitVariantsFamilyGLTest, TheStoredDamageComesBackScaledByTheFactorAndTheDodge)
{
    struct Row {
        const char* name;
        int stored;
        float dodgePercent;   // 0: no dodge
        // For the dodge row: the blow is 10 x 0.3 = 3 and the extra hit 40 x 0.5 x 0.3 = 6, so the
        // grunt loses 9. The dodge reduces both hits and not just the first.
        int lost;             // the blow of 10 x the dodge factor, then the extra hit
    };
    const Row rows[] = {
        {"40 x 0.5", 40, 0.0f, 10 + 20},
        {"40 x 0.5 x 0.3", 40, 0.7f, 3 + 6},
        {"nothing stored", 0, 0.0f, 10},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        BQUnit* hero = unit("hero", 1, kOwnerAt, {Value(melee("hero_jacko_melee", {{"accumulated_damage_factor", Value(0.5f)}}))});
        ValueVector dodge;
        if (row.dodgePercent > 0.0f) {
            // A chance of 1 makes the dodge certain, so the row has one possible result.
            dodge.push_back(Value(ValueMap{{"key", Value("dodge")}, {"type", Value(2)}, {"chance", Value(1)},
                                           {"dodge_percent", Value(row.dodgePercent)}, {"chance_attack", Value(0)}}));
        }
        BQUnit* grunt = unit("grunt", 0, kOwnerAt + Vec2(30, 0), dodge);
        auto* jacko = dynamic_cast<BQSkillUnitAnimationMeleeJacko*>(hero->getSkill("hero_jacko_melee"));
        jacko->setAccumulatedDamage(row.stored);
        hero->startBlocking(grunt);
        stepFrames(30);
        EXPECT_EQ(1000 - grunt->getHealth(), row.lost);
        // The store is emptied by the blow; otherwise the same damage would be given back again
        // with each later one.
        EXPECT_EQ(jacko->getAccumulatedDamage(), 0);
        clearLevel();
    }
    // The modifier watching the hero's hits stores the last one: 40 taken, 20 given back with the next blow.
    BQUnit* watched = unit("hero", 1, kOwnerAt, {Value(melee("hero_jacko_melee", {{"accumulated_damage_factor", Value(0.5f)}}))});
    // This time the store is filled the way it is in play, by a modifier on the hero that reacts
    // to a hit, and not through the setter.
    BQModifierFactory::getInstance()->applyModifiers(
        watched, Value(ValueMap{{"key", Value("accumulate_damage_modifier")}, {"id", Value("jacko_store")}}), 1, false,
        BQArmy::kNoSource);
    ASSERT_TRUE(watched->receiveDamage(40, 3, 0, nullptr));
    auto* stored = dynamic_cast<BQSkillUnitAnimationMeleeJacko*>(watched->getSkill("hero_jacko_melee"));
    EXPECT_EQ(stored->getAccumulatedDamage(), 40);
    BQUnit* victim = unit("grunt", 0, kOwnerAt + Vec2(30, 0));
    watched->startBlocking(victim);
    stepFrames(30);
    EXPECT_EQ(1000 - victim->getHealth(), 10 + 20);
    clearLevel();

    // The owner's death forgets what it stored.
    BQUnit* hero = unit("hero", 1, kOwnerAt, {Value(melee("hero_jacko_melee", {{"accumulated_damage_factor", Value(0.5f)}}))});
    auto* jacko = dynamic_cast<BQSkillUnitAnimationMeleeJacko*>(hero->getSkill("hero_jacko_melee"));
    // Two different values in a row show that the store holds the last hit and not a sum, which
    // would be 37.
    jacko->setAccumulatedDamage(25);
    jacko->setAccumulatedDamage(12);
    EXPECT_EQ(jacko->getAccumulatedDamage(), 12) << "replaced, not added";
    hero->kill(false, false, nullptr);
    EXPECT_EQ(jacko->getAccumulatedDamage(), 0);
}

TEST_F(BQSkillUnitVariantsFamilyGLTest, HealTakesUnitsAtOrBelowTheRoundedShare)
{
    struct Row {
        int health;
        int maxHealth;
        bool target;
    };
    // The limit is half the maximum, rounded: 50 for 100, 51 for 101 (50.5) and 50 for 99 (49.5).
    // Health equal to the limit still counts as needing help.
    const Row rows[] = {{50, 100, true}, {51, 100, false}, {51, 101, true}, {50, 99, true}, {51, 99, false}};
    const Value crowd(ValueMap{{"min_targets", Value(1)}, {"range", Value(100)}});
    // Not a main skill, so the healer does nothing by itself while the questions are put to it.
    BQUnit* healer = unit("medic", 1, kOwnerAt, {Value(medic({{"main", Value(false)}, {"crowds_target", crowd}}))});
    auto* heal = dynamic_cast<BQSkillUnitAnimationHeal*>(healer->getSkill("heal"));
    ASSERT_NE(heal, nullptr);
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.health) + " of " + std::to_string(row.maxHealth));
        BQUnit* soldier = hurt("soldier", 1, kOwnerAt + Vec2(20, 0), row.health, row.maxHealth);
        // The three questions must agree. Range and crowd searches that ignored the health share
        // would count healthy soldiers and start a heal with nobody to help.
        EXPECT_EQ(heal->needsHealing(soldier), row.target);
        EXPECT_EQ(heal->isValidTarget(soldier), row.target);
        EXPECT_EQ(heal->isInRange(soldier, soldier->getPosition()), row.target);
        // Removed at once so that the next row, placed on the same point, has the crowd to itself.
        soldier->removeUnit(false);
    }
    // A group all above the share gives the healer nothing to do.
    hurt("soldier", 1, kOwnerAt + Vec2(20, 0), 60, 100);
    hurt("soldier", 1, kOwnerAt + Vec2(-20, 0), 90, 100);
    // The separate id keeps this healer's trace entries apart from the first one's. It is a main
    // skill and would start by itself if anybody near it were at or below the share.
    unit("medic", 1, kOwnerAt + Vec2(0, 10), {Value(medic({{"id", Value("second_heal")}}))});
    stepFrames(30);
    EXPECT_EQ(traceCount("second_heal", "start"), 0);
}

TEST_F(BQSkillUnitVariantsFamilyGLTest, TheSwampMonsterFeedsOnKillsByItsLevelsShare)
{
    struct Row {
        const char* name;
        int level;
        int health;
        int gruntHealth;
        int after;
    };
    // With one blow of 10, a grunt of 8 health dies and one of 1000 survives. In the capped row
    // 440 + 45 would be 485 and is held at 455. Level 2 gives 0.2 x 455 = 91, so 300 becomes 391.
    const Row rows[] = {
        {"a kill heals 0.1 x 455", 1, 300, 8, 345},
        {"no kill, no heal", 1, 300, 1000, 300},
        {"capped at the maximum", 1, 440, 8, 455},
        {"level 2 heals 0.2 x 455", 2, 300, 8, 391},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        BQUnit* monster = hurt("monster", 1, kOwnerAt, row.health, 455, {Value(melee("melee_swamp_monster")), Value(carnivore())});
        // The level is set on the carnivore skill and not on the melee, because the carnivore's
        // list holds the share to heal.
        monster->getSkillByKey("swamp_monster_carnivore")->upgradeToLevel(row.level);
        BQUnit* grunt = hurt("grunt", 0, kOwnerAt + Vec2(30, 0), row.gruntHealth, 1000);
        monster->startBlocking(grunt);
        stepFrames(30);
        EXPECT_EQ(monster->getHealth(), row.after);
        clearLevel();
    }
    // Without a factor, nothing.
    BQUnit* monster = hurt("monster", 1, kOwnerAt, 300, 455,
                           {Value(ValueMap{{"key", Value("swamp_monster_carnivore")}, {"id", Value("plain")}})});
    BQSkillSwampMonsterCarnivore::healOwnerOf(monster);
    EXPECT_EQ(monster->getHealth(), 300);
}

TEST_F(BQSkillUnitVariantsFamilyGLTest, ThePlantKillerStrikesAtThirtyAndTwelveNodesFromTheEndAndNeverAgain)
{
    ValueMap plant{{"bench_mark", Value("plant")}};
    BQCommonObject* first = placeObject(plant, Vec2(600, 300));
    BQCommonObject* second = placeObject(plant, Vec2(700, 300));
    // The ids are how the skill reaches the plants. The decal of the first blow is expected at the
    // first one and that of the second blow at the second.
    entities()->registerObjectId("carnivorous_plant_1", first);
    entities()->registerObjectId("carnivorous_plant_2", second);
    BQUnit* boss = unit("boss", 0, pathNode(0, 69),
                        {Value(melee("melee_plant_or_nest_kill",
                                     {{"nodes_to_exit_trigger", Value(ValueVector{Value(30), Value(12)})},
                                      {"decal", Value(ValueMap{{"type", Value("bench_decal")}})},
                                      {"modifier_heal", mark("healed", {{"allow_duplicates", Value(true)}})}})),
                         Value(shaker({{"main", Value(false)}, {"type", Value(2)}, {"decal", Value()}}))},
                        {{"walk_type", Value(1)}, {"speed", Value(0)}});
    boss->setPositionwithData(bqDataPath{0, 0, 69});
    // Health enough to outlast the whole test: if the soldier fell, the boss would lose its
    // opponent before the second trigger.
    BQUnit* soldier = unit("soldier", 1, pathNode(0, 69) + Vec2(20, 0), {}, {{"health", Value(100000)}});
    // Held by the soldier, the boss stays at the node it is given.
    soldier->startBlocking(boss);
    // Moves the index alone, not the place on the screen, so the boss remains next to the soldier
    // while the number of nodes left changes.
    auto moveTo = [&](int node) { boss->setNodeIndex(node); };
    auto* killer = dynamic_cast<BQSkillUnitGreatTNestOrPlantKill*>(boss->getSkill("melee_plant_or_nest_kill"));
    ASSERT_NE(killer, nullptr);
    // 31 nodes left: not yet.
    stepFrames(30);
    EXPECT_EQ(traceCount("melee_plant_or_nest_kill", "start"), 0);
    // The path ends at 100, so node 70 leaves exactly 30 and the trigger includes its own value.
    // In the same way node 88 below leaves exactly 12.
    moveTo(70);
    stepFrames(30);
    EXPECT_EQ(killer->getPhase(), 1);
    EXPECT_EQ(soldier->getHealth(), 100000 - 10) << "a plain blow";
    const std::vector<BQCommonObject*> decals = marked("decal");
    ASSERT_EQ(decals.size(), 1u);
    EXPECT_EQ(decals[0]->getPosition(), first->getPosition() + Vec2(-7, 5));
    EXPECT_TRUE(boss->hasModifier("healed"));
    stepFrames(40);
    EXPECT_EQ(traceCount("tower_modifier_with_shake", "start"), 1) << "queued after the blow";
    // 30 nodes left: the second blow waits for 12.
    stepFrames(120);
    EXPECT_EQ(killer->getPhase(), 1);
    moveTo(88);
    stepFrames(120);
    EXPECT_EQ(killer->getPhase(), 2);
    ASSERT_EQ(marked("decal").size(), 2u);
    EXPECT_EQ(marked("decal")[1]->getPosition(), second->getPosition() + Vec2(-7, 5));
    // Five nodes left would satisfy both triggers, but both are used up, so the number of starts
    // stays at 2.
    moveTo(95);
    stepFrames(120);
    EXPECT_EQ(traceCount("melee_plant_or_nest_kill", "start"), 2) << "a third never comes";
}

// The plants and the shaking skill are optional: without them the blow, the heal and the phase
// must still go through, and just the decal is left out.
TEST_F(BQSkillUnitVariantsFamilyGLTest, WithoutPlantsOrAShakingSkillThePlantKillerStillStrikesAndHeals)
{
    // Ten nodes left is within both triggers at once. The phase is nevertheless 1 after the first
    // blow, so one strike uses up one trigger and not all that apply.
    BQUnit* boss = unit("boss", 0, pathNode(0, 90),
                        {Value(melee("melee_plant_or_nest_kill",
                                     {{"nodes_to_exit_trigger", Value(ValueVector{Value(30), Value(12)})},
                                      {"decal", Value(ValueMap{{"type", Value("bench_decal")}})},
                                      {"modifier_heal", mark("healed")}}))});
    BQUnit* target = unit("soldier", 1, pathNode(0, 90) + Vec2(20, 0));
    target->startBlocking(boss);
    stepFrames(30);
    EXPECT_EQ(dynamic_cast<BQSkillUnitGreatTNestOrPlantKill*>(boss->getSkill("melee_plant_or_nest_kill"))->getPhase(), 1);
    EXPECT_TRUE(boss->hasModifier("healed"));
    EXPECT_EQ(target->getHealth(), 990);
    EXPECT_TRUE(marked("decal").empty());
}

} // namespace
