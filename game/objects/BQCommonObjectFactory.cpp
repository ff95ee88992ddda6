#include "game/objects/BQCommonObjectFactory.h"

#include "game/app/BQUtils.h"
#include "game/objects/BQCommonObject.h"

namespace {

BQCommonObjectFactory* s_instance = nullptr;

} // namespace

BQCommonObjectFactory* BQCommonObjectFactory::getInstance()
{
    if (s_instance == nullptr) s_instance = new BQCommonObjectFactory();
    return s_instance;
}

void BQCommonObjectFactory::destroyInstance()
{
    delete s_instance;
    s_instance = nullptr;
}

BQCommonObject* BQCommonObjectFactory::create(const engine::ValueMap& settings, const engine::Vec2& position,
                                              BQTarget* target, BQUnit* owner) const
{
    const auto creator = _creators.find(BQUtils::getValue(settings, "key").asString());
    if (creator == _creators.end()) return BQCommonObject::create(settings, position, target, owner);
    return creator->second(settings, position, target, owner);
}
