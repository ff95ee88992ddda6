#include "game/entities/BQBulletFactory.h"

#include "game/app/BQUtils.h"
#include "game/entities/BQBullet.h"
#include "game/entities/BQBulletParabole.h"
#include "game/entities/BQBulletParaboleSwampMonster.h"
#include "game/gameplay/BQCreateBasicInstance.h"

using engine::ValueMap;
using engine::Vec2;

namespace {

BQBulletFactory* s_instance = nullptr;

struct BulletEntry {
    const char* type;
    BQBulletFactory::Creator creator;
};

// The flight kinds in filling order; a kind without a creator yet makes no bullet until its class exists.
const BulletEntry kBulletTable[] = {
    {"parabole", &createBasicInstance<BQBulletParabole, ValueMap, Vec2, BQTarget*, BQGameObject*, int>},
    {"self_guided", nullptr},      // BQBulletSelfGuided
    {"with_force", nullptr},       // BQBulletWithForce
    {"launch_and_turn", nullptr},  // BQBulletLaunchAndTurn
    {"point_to_point", nullptr},   // BQBulletPointToPoint
    {"ray", nullptr},              // BQBulletRay
    {"flame", nullptr},            // BQBulletFlame
    {"boomerang", nullptr},        // BQBulletBoomerang
    {"parabole_swamp_monster",
     &createBasicInstance<BQBulletParaboleSwampMonster, ValueMap, Vec2, BQTarget*, BQGameObject*, int>},
};

} // namespace

BQBulletFactory* BQBulletFactory::getInstance()
{
    if (s_instance == nullptr) s_instance = new BQBulletFactory();
    return s_instance;
}

void BQBulletFactory::destroyInstance()
{
    delete s_instance;
    s_instance = nullptr;
}

BQBulletFactory::BQBulletFactory()
{
    for (const BulletEntry& entry : kBulletTable) {
        if (entry.creator != nullptr) _creators[entry.type] = entry.creator;
    }
}

BQBullet* BQBulletFactory::create(const ValueMap& settings, Vec2 position, BQTarget* target, BQGameObject* source,
                                  int level) const
{
    const auto found = _creators.find(BQUtils::getValue(settings, "type").asString());
    if (found == _creators.end()) return nullptr;
    return found->second(settings, position, target, source, level);
}
