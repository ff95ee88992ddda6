/*
 * Stores the owner and settings for derived movements to work from.
 */
#include "game/entities/BQMovement.h"

bool BQMovement::init(BQGameObject* owner, engine::ValueMap settings)
{
    _owner = owner;
    _settings = std::move(settings);
    return true;
}
