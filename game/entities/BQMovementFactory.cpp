/*
 * Looks up a creator function by the settings' "key" and calls it to build the movement. The
 * constructor registers the creators, so the shared instance is ready as soon as getInstance()
 * first makes it.
 */
#include "game/entities/BQMovementFactory.h"

#include "game/app/BQUtils.h"
#include "game/entities/BQMovementInLine.h"
#include "game/entities/BQMovementWithForceToAttack.h"
#include "game/gameplay/BQCreateBasicInstance.h"

namespace {

BQMovementFactory* s_instance = nullptr;

} // namespace

BQMovementFactory* BQMovementFactory::getInstance()
{
    if (s_instance == nullptr) s_instance = new BQMovementFactory();
    return s_instance;
}

void BQMovementFactory::destroyInstance()
{
    delete s_instance;
    // Cleared so that a later getInstance() builds a new factory instead of returning the deleted
    // one.
    s_instance = nullptr;
}

BQMovementFactory::BQMovementFactory()
{
    _creators["in_line"] = &createBasicInstance<BQMovementInLine>;
    _creators["with_force_attack"] = &createBasicInstance<BQMovementWithForceToAttack>;
}

BQMovement* BQMovementFactory::create(BQGameObject* owner, const engine::ValueMap& settings) const
{
    const auto creator = _creators.find(BQUtils::getValue(settings, "key").asString());
    if (creator == _creators.end()) return nullptr;
    return creator->second(owner, settings);
}
