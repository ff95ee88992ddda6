#include "game/modifiers/BQModifierFactory.h"

#include "engine/foundation/Log.h"
#include "game/app/BQUtils.h"

using engine::Value;

namespace {

BQModifierFactory* s_instance = nullptr;

void refuse(const Value& entry)
{
    engine::log("BQModifierFactory: no modifier kind \"%s\", not applied",
                BQUtils::getValue(entry.asValueMap(), "key").asString().c_str());
}

} // namespace

BQModifierFactory* BQModifierFactory::getInstance()
{
    if (s_instance == nullptr) s_instance = new BQModifierFactory();
    return s_instance;
}

void BQModifierFactory::destroyInstance()
{
    delete s_instance;
    s_instance = nullptr;
}

void BQModifierFactory::applyModifiers(BQGameObject* target, const Value& description, int /*level*/,
                                       bool /*skipChecks*/, int /*sourceArmy*/)
{
    if (target == nullptr) return;
    if (description.getType() != Value::Type::VECTOR) {
        refuse(description);
        return;
    }
    // A refused entry stops the list.
    if (!description.asValueVector().empty()) refuse(description.asValueVector().front());
}
