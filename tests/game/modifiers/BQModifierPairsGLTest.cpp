// Every ordered pair of the modifier kinds that stop or move a unit, put on one walking grunt: the second
// while the first still holds it, each ending before the other in turn. Once both have ended the grunt is an
// enemy on its path again that walks, is stopped and engaged by a blocker, and dies to a killing blow.
#include "game/modifiers/BQModifierStunDemonDizezu.h"

#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameplayScene.h"
#include "tests/game/modifiers/ModifierBench.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

namespace {

struct Kind {
    const char* name;
    ValueMap entry;
};

// Each kind with what makes it end by itself; the duration goes on top.
const std::vector<Kind>& kinds()
{
    static const std::vector<Kind> all{
        {"stun", {{"key", Value("stun")}}},
        {"freeze", {{"key", Value("freeze")}}},
        {"red net", {{"key", Value("stun_red_spin")}}},
        {"levitation", {{"key", Value("levitate")}}},
        {"intimidation", {{"key", Value("intimidation")}}},
        // Into a sheep, which turns back into a grunt when its own polymorph ends.
        {"polymorph",
         {{"key", Value("polymorph")},
          {"new_unit", Value("sheep")},
          {"is_allie", Value(false)},
          {"polymorph_modifier", Value(ValueMap{{"key", Value("polymorph")}})}}},
        {"inactive", {{"key", Value("inactive")}}},
        {"army swap", {{"key", Value("swap_army")}}},
        {"path-node change",
         {{"key", Value("change_node")}, {"from", Value(12)}, {"to", Value(30)}, {"stop_movement", Value(true)}}},
        {"retreat stun", {{"key", Value("stun_demon_dizezu")}}},
    };
    return all;
}

// KNOWN CASES: pairs that fail for a fault of a kind mended on another branch, with the fault; skipped and
// printed, not failed, until the mend lands.
const std::map<std::pair<std::string, std::string>, std::string> kKnownPairs = {};

class BQModifierPairsGLTest : public bqtest::ModifierBench {
protected:
    void SetUp() override
    {
        ModifierBench::SetUp();
        for (const char* name : {"idle", "walk", "retreatIn", "retreat", "retreatOut"}) addAnimation(name, 2);
        BQUtils::loadAnimationFile(BQModifierStunDemonDizezu::kDustFile);
    }

    void writeLevelFiles() override
    {
        ModifierBench::writeLevelFiles();
        const std::vector<std::string> looks{"idle", "walk", "retreatIn", "retreat", "retreatOut"};
        const ValueMap grunt = withAnimations({{"health", Value(100)},
                                               {"speed", Value(60)},
                                               {"walk_type", Value(1)},
                                               {"block_type", Value(1)},
                                               {"block_x_position", Value(10)}},
                                              looks);
        const ValueMap sheep = withAnimations({{"health", Value(20)}, {"speed", Value(30)}, {"walk_type", Value(0)}},
                                              looks);
        writeAssetPlist("units_settings.plist",
                        {{"units", Value(ValueMap{{"grunt", Value(grunt)}, {"sheep", Value(sheep)}})}});
        writeAssetPlist(BQModifierStunDemonDizezu::kDustFile,
                        {{"animations", Value(ValueMap{{"demon_dust_run", Value(ValueMap{{"prefix", Value("bench")},
                                                                                        {"fromIndex", Value(1)},
                                                                                        {"toIndex", Value(6)}})}})}});
    }

    // The one living unit on the field but the blocker: the grunt, or what a polymorph made of it.
    BQUnit* theGrunt(const BQUnit* blocker = nullptr) const
    {
        BQUnit* found = nullptr;
        for (int army : {0, 1}) {
            for (BQUnit* unit : scene()->getUnits(army)) {
                if (unit == blocker || unit->isDead() || unit->isRemoved()) continue;
                if (found != nullptr) return nullptr;
                found = unit;
            }
        }
        return found;
    }

    void clearField()
    {
        for (int army : {0, 1}) {
            for (BQUnit* unit : scene()->getUnits(army)) {
                if (!unit->isRemoved()) unit->removeFromScene();
            }
        }
        stepFrames(1);
    }

    static ValueMap timed(const Kind& kind, float seconds)
    {
        ValueMap entry = kind.entry;
        entry["duration"] = Value(seconds);
        entry["id"] = Value(std::string(kind.name));
        if (entry.count("polymorph_modifier") != 0) {
            ValueMap back = entry["polymorph_modifier"].asValueMap();
            back["duration"] = Value(seconds);
            entry["polymorph_modifier"] = Value(back);
            // Its timer runs on the sheep: the polymorph itself turns the grunt at once.
            entry.erase("duration");
        }
        return entry;
    }

    // True when a modifier of either pair's kinds is still on the unit.
    static bool holds(BQUnit* unit, const Kind& first, const Kind& second)
    {
        if (unit->getName() == "sheep") return true;
        for (BQModifier* modifier : unit->getModifiers()) {
            const std::string id = modifier->getId();
            if (id == first.name || id == second.name || id == "polymorph") {
                return true;
            }
        }
        return false;
    }

    // The pair on a fresh grunt, the first for firstSeconds, the second for secondSeconds, then the checks.
    void playPair(const Kind& first, float firstSeconds, const Kind& second, float secondSeconds)
    {
        const std::string name = std::string(first.name) + " (" + std::to_string(firstSeconds).substr(0, 3) +
                                 " s) then " + second.name + " (" + std::to_string(secondSeconds).substr(0, 3) +
                                 " s)";
        SCOPED_TRACE(name);
        clearField();
        BQUnit* grunt = scene()->spawnUnitOnPath(BQPathSpawn("grunt", 0, 0, 7).withoutSpawnSkill());
        ASSERT_NE(grunt, nullptr);
        stepFrames(20);
        apply(grunt, timed(first, firstSeconds), 1, true);
        stepFrames(15);
        grunt = theGrunt();
        ASSERT_NE(grunt, nullptr);
        apply(grunt, timed(second, secondSeconds), 1, true);
        ASSERT_GE(stepUntil(
                      [&] {
                          BQUnit* now = theGrunt();
                          return now != nullptr && !holds(now, first, second);
                      },
                      900),
                  0)
            << "both end";
        grunt = theGrunt();
        ASSERT_NE(grunt, nullptr);
        EXPECT_EQ(grunt->getName(), "grunt");
        EXPECT_EQ(grunt->getArmyType(), 0) << "an enemy again";
        EXPECT_EQ(grunt->getWalkType(), BQUnit::kPathWalker);
        EXPECT_TRUE(grunt->isEnabled());
        EXPECT_TRUE(grunt->isActive());
        EXPECT_FALSE(grunt->isStunned());
        EXPECT_TRUE(grunt->canBeTargeted());
        EXPECT_TRUE(grunt->canBeBlocked());
        EXPECT_TRUE(grunt->isVisible());

        // It walks on along its path, forwards.
        EXPECT_EQ(grunt->getWalkDirection(), 0) << "forwards";
        const int node = grunt->getNodeIndex();
        const Vec2 before = grunt->getPosition();
        stepFrames(30);
        EXPECT_NE(grunt->getPosition(), before) << "it walks";
        EXPECT_GE(stepUntil([&] { return grunt->getNodeIndex() > node; }, 600), 0) << "on along its path";
        // It fights: a blocker standing on its road ahead stops and engages it.
        const int ahead = std::min(grunt->getNodeIndex() + 12, kPathNodes - 10);
        BQUnit* blocker = placeUnit({{"army_type", Value(1)},
                                     {"walk_type", Value(0)},
                                     {"block_type", Value(0)},
                                     {"block_range", Value(40)},
                                     {"block_x_position", Value(10)},
                                     {"speed", Value(60)},
                                     {"health", Value(100)}},
                                    pathNode(0, ahead));
        EXPECT_GT(stepUntil([&] { return grunt->isEngaged() && grunt->getOpponent() == blocker; }, 900), -1)
            << "it fights";
        // It dies.
        grunt->receiveDamage(10000, 3, 0, nullptr);
        EXPECT_TRUE(grunt->isDead());
    }
};

TEST_F(BQModifierPairsGLTest, AfterEveryOrderedPairTheGruntWalksFightsAndDies)
{
    for (const Kind& first : kinds()) {
        for (const Kind& second : kinds()) {
            const auto known = kKnownPairs.find({first.name, second.name});
            if (known != kKnownPairs.end()) {
                std::printf("known: %s then %s: %s\n", first.name, second.name, known->second.c_str());
                continue;
            }
            // The second outlasting the first, then the first outlasting the second.
            playPair(first, 1.0f, second, 2.0f);
            playPair(first, 2.0f, second, 0.5f);
        }
    }
}

} // namespace
