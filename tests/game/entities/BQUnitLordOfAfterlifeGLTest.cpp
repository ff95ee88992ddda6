// The lords of the afterlife on the skill bench: every change of a lord's health or maximum asks its
// controller's refreshes of the shared bar; a lord with none reports nothing.
#include "game/entities/BQUnitLordOfAfterlife.h"

#include "tests/game/support/SkillBench.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

class BQUnitLordOfAfterlifeGLTest : public bqtest::SkillBench {
protected:
    void writeLevelFiles() override
    {
        // Both keys share one settings map with a health of 100, so a hit of 10 must leave exactly
        // 90 on either lord.
        const ValueMap lord{{"health", Value(100)}, {"walk_type", Value(2)}};
        writeAssetPlist("units_settings.plist", {{"units", Value(ValueMap{{"lord_of_afterlife", Value(lord)},
                                                                          {"lord_of_afterlife_2", Value(lord)}})}});
    }
};

TEST_F(BQUnitLordOfAfterlifeGLTest, HealthChangesAskTheControllersRefreshesAndALordWithoutOneReportsNothing)
{
    // The cast proves that each key builds this class. A null result ends the whole test at the
    // assertion, so the second key is then not tried.
    for (const char* key : {"lord_of_afterlife", "lord_of_afterlife_2"}) {
        auto* lord = dynamic_cast<BQUnitLordOfAfterlife*>(spawnUnit(key, Vec2(400, 384)));
        ASSERT_NE(lord, nullptr) << key;
        EXPECT_FALSE(lord->hasLordsController());
        lord->receiveDamage(10, 0, 0, nullptr);
        EXPECT_EQ(lord->getHealth(), 90) << "no controller, no report";

        std::vector<std::string> calls;
        // The lambdas hold a reference to this pass's own list, so they must not be called once
        // the pass is over.
        lord->setLordsController([&calls] { calls.push_back("value"); }, [&calls] { calls.push_back("maximum"); });
        lord->receiveDamage(10, 0, 0, nullptr);
        EXPECT_EQ(calls, std::vector<std::string>{"value"}) << key;
        calls.clear();
        lord->onMaxHealthChanged();
        EXPECT_EQ(calls, std::vector<std::string>{"maximum"});
        // Two null callbacks detach the controller again. The list is emptied before the next hit,
        // so a single stray report would fail the last check.
        lord->setLordsController(nullptr, nullptr);
        calls.clear();
        lord->receiveDamage(10, 0, 0, nullptr);
        EXPECT_TRUE(calls.empty());
    }
}

} // namespace
