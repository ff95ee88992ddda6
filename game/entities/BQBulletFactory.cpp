/*
 * Makes bullets by looking up the "type" of their settings in two maps of creator functions, one
 * for ordinary shots and one for links of a bounce chain. The single instance fills both maps from
 * kBulletTable when it is first asked for. A type absent from the map consulted yields null, which
 * callers must expect. A new flight kind needs a row in the table, with a null bounce creator if
 * it cannot carry a chain.
 */
#include "game/entities/BQBulletFactory.h"

#include "game/app/BQUtils.h"
#include "game/entities/BQBullet.h"
#include "game/entities/BQBulletBoomerang.h"
#include "game/entities/BQBulletFlame.h"
#include "game/entities/BQBulletLaunchAndTurn.h"
#include "game/entities/BQBulletParabole.h"
#include "game/entities/BQBulletParaboleSwampMonster.h"
#include "game/entities/BQBulletPointToPoint.h"
#include "game/entities/BQBulletRay.h"
#include "game/entities/BQBulletSelfGuided.h"
#include "game/entities/BQBulletWithForce.h"
#include "game/gameplay/BQCreateBasicInstance.h"

using engine::ValueMap;
using engine::Vec2;

namespace {

BQBulletFactory* s_instance = nullptr;

struct BulletEntry {
    const char* type;
    BQBulletFactory::Creator creator;
    // Null for kinds that cannot be a link of a bounce chain.
    BQBulletFactory::BounceCreator bounceCreator;
};

// Picks the createBasicInstance whose argument types match Creator exactly, so that a table row
// only has to name its class.
template <typename T>
constexpr BQBulletFactory::Creator plain()
{
    return &createBasicInstance<T, ValueMap, Vec2, BQTarget*, BQGameObject*, int>;
}

// The flight kinds in filling order.
const BulletEntry kBulletTable[] = {
    {"parabole", plain<BQBulletParabole>(), &createBasicInstanceWithBounce<BQBulletParabole>},
    {"self_guided", plain<BQBulletSelfGuided>(), &createBasicInstanceWithBounce<BQBulletSelfGuided>},
    {"with_force", plain<BQBulletWithForce>(), &createBasicInstanceWithBounce<BQBulletWithForce>},
    {"launch_and_turn", plain<BQBulletLaunchAndTurn>(), &createBasicInstanceWithBounce<BQBulletLaunchAndTurn>},
    {"point_to_point", plain<BQBulletPointToPoint>(), nullptr},
    {"ray", plain<BQBulletRay>(), &createBasicInstanceWithBounce<BQBulletRay>},
    {"flame", plain<BQBulletFlame>(), nullptr},
    {"boomerang", plain<BQBulletBoomerang>(), nullptr},
    {"parabole_swamp_monster", plain<BQBulletParaboleSwampMonster>(), nullptr},
};

} // namespace

BQBulletFactory* BQBulletFactory::getInstance()
{
    if (s_instance == nullptr) s_instance = new BQBulletFactory();
    return s_instance;
}

// The pointer is cleared so that the next getInstance builds a new factory from the table.
// Creators added through registerCreator are lost with the old one.
void BQBulletFactory::destroyInstance()
{
    delete s_instance;
    s_instance = nullptr;
}

BQBulletFactory::BQBulletFactory()
{
    for (const BulletEntry& entry : kBulletTable) {
        if (entry.creator != nullptr) _creators[entry.type] = entry.creator;
        // Null bounce creators are not entered, so hasBounceCreator is false for those kinds and
        // createWithBounce finds nothing.
        if (entry.bounceCreator != nullptr) _bounceCreators[entry.type] = entry.bounceCreator;
    }
}

BQBullet* BQBulletFactory::create(const ValueMap& settings, Vec2 position, BQTarget* target, BQGameObject* source,
                                  int level) const
{
    const auto found = _creators.find(BQUtils::getValue(settings, "type").asString());
    if (found == _creators.end()) return nullptr;
    // The creator takes its settings by value, so the caller's map is copied here and stays
    // intact.
    return found->second(settings, position, target, source, level);
}

BQBullet* BQBulletFactory::create(ValueMap&& settings, Vec2 position, BQTarget* target, BQGameObject* source,
                                  int level) const
{
    // The type has to be looked up before the settings are moved into the creator. When the type
    // is unknown nothing has been moved, and the caller's map is unchanged.
    const auto found = _creators.find(BQUtils::getValue(settings, "type").asString());
    if (found == _creators.end()) return nullptr;
    return found->second(std::move(settings), position, target, source, level);
}

BQBullet* BQBulletFactory::createWithBounce(const ValueMap& settings, Vec2 position, BQTarget* target,
                                            BQGameObject* source, int level, int bounceCount,
                                            const engine::Vector<BQTarget*>& hitTargets) const
{
    // Only the bounce map is consulted: "boomerang" can be made by create but gives null here, as
    // does a kind added through registerCreator alone.
    const auto found = _bounceCreators.find(BQUtils::getValue(settings, "type").asString());
    if (found == _bounceCreators.end()) return nullptr;
    // Settings and target list are both copied, so the new link extends its own list and not that
    // of the bullet it came from.
    return found->second(settings, position, target, source, level, bounceCount, hitTargets);
}
