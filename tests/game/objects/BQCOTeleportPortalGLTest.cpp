/*
 * Checks which units a portal sends away, when it does so, and that it does so once. The fixture
 * builds a portal from default settings, lets a case override them and places it; a unit counts as
 * sent when it carries a teleport child. One table drives the test: each row gets its own spot,
 * spawns its units, opens a portal and is checked just before and just after the delay. The
 * achievement progress serves as a second count of the units sent.
 */
#include "game/objects/BQCOTeleportPortal.h"

#include "game/entities/BQUnit.h"
#include "game/entities/BQUnitTeleport.h"
#include "game/gameplay/BQLayerEntities.h"
#include "game/objects/BQCommonObject.h"
#include "tests/game/support/ObjectBench.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

namespace {

// Looks for the teleport node among the unit's children, so a unit counts from the moment its
// teleport begins, wherever it stands.
bool teleported(BQUnit* unit)
{
    for (engine::Node* child : unit->getChildren()) {
        if (dynamic_cast<BQUnitTeleport*>(child) != nullptr) return true;
    }
    return false;
}

class BQCOTeleportPortalGLTest : public bqtest::ObjectBench {
protected:
    // A portal of range 150 at the centre, opening at once and staying; owned by the unit when given.
    BQCOTeleportPortal* portal(const Vec2& centre, ValueMap extra, BQUnit* owner = nullptr)
    {
        // The range of 150 is a full width, so half of it, 75, is the reach to the side, and the
        // row with a unit at 80 falls outside.
        ValueMap settings{{"key", Value("teleport_portal")},
                          {"animations", runAnimation()},
                          {"destroy_after_anim", Value(false)},
                          {"delay_to_teleport", Value(0.5f)},
                          {"range", Value(150)},
                          {"teleport_config", Value(ValueMap{{"destiny", bqtest::point(centre.x, centre.y + 300)}})},
                          {"achievement_on_teleport_unit", Value(kAchievementA)}};
        for (const auto& entry : extra) settings[entry.first] = entry.second;
        BQCommonObject* made = make(settings, centre, nullptr, owner);
        auto* object = dynamic_cast<BQCOTeleportPortal*>(made);
        EXPECT_NE(object, nullptr);
        // A portal that cannot be placed comes back as null, which the test asserts on before
        // using it.
        if (!BQCommonObject::placeOrDiscard(made, scene()->getEntitiesLayer(), 0, "test")) return nullptr;
        return object;
    }
};

TEST_F(BQCOTeleportPortalGLTest, ItSendsUpToItsCountOfTheSearchedArmyInRangeOnceAfterItsDelay)
{
    struct Case {
        const char* what;
        ValueMap settings;
        // The units by key, army and offset from the centre; whether each goes.
        std::vector<std::string> keys;
        // Armies, offsets and sent need one entry for each key, since one index walks all four
        // lists.
        std::vector<int> armies;
        std::vector<Vec2> offsets;
        // Where a row with the default limit of one reads false, true, the unit passed over must
        // not use up the place: the boss, the dead unit and the owner are skipped and the next one
        // goes.
        std::vector<bool> sent;
        // Makes the first unit the portal's owner; rows that leave it out get false.
        bool owned = false;
    };
    // The limit may be a list, as in the row with 2, or a plain number, as in the row with 3.
    const std::vector<Case> cases = {
        {"none in range", {}, {"grunt"}, {0}, {Vec2(80, 0)}, {false}},
        {"no max_units: one", {}, {"grunt", "grunt"}, {0, 0}, {Vec2(0, 0), Vec2(10, 0)}, {true, false}},
        {"two", {{"max_units", Value(ValueVector{Value(2)})}}, {"grunt", "grunt", "grunt"}, {0, 0, 0},
         {Vec2(0, 0), Vec2(10, 0), Vec2(20, 0)}, {true, true, false}},
        {"no target_army: the enemies", {{"max_units", Value(3)}}, {"grunt", "grunt"}, {1, 0},
         {Vec2(0, 0), Vec2(10, 0)}, {false, true}},
        {"a boss", {}, {"grunt", "grunt"}, {0, 0}, {Vec2(0, 0), Vec2(10, 0)}, {false, true}},
        {"a dead one", {}, {"grunt", "grunt"}, {0, 0}, {Vec2(0, 0), Vec2(10, 0)}, {false, true}},
        {"an excluded name", {{"excludes_targets", Value(ValueVector{Value("grunt")})}}, {"grunt", "grunt"}, {0, 0},
         {Vec2(0, 0), Vec2(10, 0)}, {false, false}},
        {"the owner", {}, {"grunt", "grunt"}, {0, 0}, {Vec2(0, 0), Vec2(10, 0)}, {false, true}, true},
    };
    float x = 300.0f;
    for (const Case& c : cases) {
        // Rows stand 1000 points apart, far more than the range, so one row's portal cannot reach
        // another row's units.
        x += 1000.0f;
        const Vec2 centre(x, 300);
        std::vector<BQUnit*> units;
        for (std::size_t i = 0; i < c.keys.size(); ++i) {
            BQUnit* unit = spawnUnit(c.keys[i], centre + c.offsets[i], c.armies[i]);
            ASSERT_NE(unit, nullptr) << c.what;
            units.push_back(unit);
        }
        // These two rows are recognised by their text. If it changes in the table it must change
        // here too, or the unit stays an ordinary one.
        if (std::string(c.what) == "a boss") units[0]->setBoss(true);
        if (std::string(c.what) == "a dead one") units[0]->setHealth(0);
        // Read anew for each row, because the progress adds up over the whole test.
        const int before = achievementProgress(kAchievementA);
        BQCOTeleportPortal* object = portal(centre, c.settings, c.owned ? units[0] : nullptr);
        ASSERT_NE(object, nullptr) << c.what;
        // The delay of 0.5 s is 30 frames: at 29 no unit has gone, at 31 the chosen ones have.
        stepFrames(29);
        for (BQUnit* unit : units) EXPECT_FALSE(teleported(unit)) << c.what << ": before the delay";
        stepFrames(2);
        int sent = 0;
        for (std::size_t i = 0; i < units.size(); ++i) {
            EXPECT_EQ(teleported(units[i]), c.sent[i]) << c.what << " unit " << i;
            sent += c.sent[i] ? 1 : 0;
        }
        EXPECT_EQ(achievementProgress(kAchievementA), before + sent) << c.what;
        // One pass only.
        for (BQUnit* unit : units) unit->setPosition(centre);
        // With all units at the centre, 120 frames give room for four more delays, so a repeated
        // pass would show in the progress.
        stepFrames(120);
        EXPECT_EQ(achievementProgress(kAchievementA), before + sent) << c.what;
        object->removeFromParentAndCleanup(true);
        // The units are not removed, so they are moved far away from the later rows.
        for (BQUnit* unit : units) unit->setPosition(Vec2(-5000, -5000));
    }
}

} // namespace
