/*
 * Ties a technique to its material through the parent link and each added pass to the technique in
 * the same way.
 */
#include "engine/renderer/Technique.h"

#include "engine/renderer/Material.h"
#include "engine/renderer/Pass.h"

#include <new>

namespace engine {

Technique* Technique::create(Material* material)
{
    auto* technique = new (std::nothrow) Technique();
    if (technique == nullptr) return nullptr;
    technique->setParent(material);
    technique->autorelease();
    return technique;
}

void Technique::addPass(Pass* pass)
{
    if (pass == nullptr) return;
    _passes.pushBack(pass);
    pass->setParent(this);
}

Pass* Technique::getPassByIndex(size_t index) const
{
    return index < static_cast<size_t>(_passes.size()) ? _passes.at(static_cast<ssize_t>(index)) : nullptr;
}

Material* Technique::getMaterial() const
{
    // The cast relies on create having set a Material as the parent.
    return static_cast<Material*>(getParent());
}

} // namespace engine
