#include "game/skills/BQSkillFactory.h"

#include "game/app/BQUtils.h"
#include "game/skills/BQSkill.h"

using engine::Value;

namespace {

BQSkillFactory* s_instance = nullptr;

} // namespace

BQSkillFactory* BQSkillFactory::getInstance()
{
    if (s_instance == nullptr) s_instance = new BQSkillFactory();
    return s_instance;
}

void BQSkillFactory::destroyInstance()
{
    delete s_instance;
    s_instance = nullptr;
}

BQSkill* BQSkillFactory::create(BQGameObject* owner, engine::ValueMap& settings) const
{
    if (BQUtils::getValue(settings, "id").getType() == Value::Type::NONE) {
        settings["id"] = Value(BQUtils::getValue(settings, "key").asString());
    }
    const auto creator = _creators.find(BQUtils::getValue(settings, "key").asString());
    if (creator == _creators.end()) return nullptr;
    return creator->second(owner, settings);
}
