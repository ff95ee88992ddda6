/*
 * Keeps a material's techniques and the current one among them.
 */
#include "engine/renderer/Material.h"

#include "engine/renderer/Technique.h"

#include <new>

namespace engine {

Material* Material::create()
{
    auto* material = new (std::nothrow) Material();
    if (material != nullptr) material->autorelease();
    return material;
}

void Material::addTechnique(Technique* technique)
{
    if (technique == nullptr) return;
    _techniques.pushBack(technique);
    technique->setParent(this);
    if (_currentTechnique == nullptr) _currentTechnique = technique;
}

void Material::setTechnique(Technique* technique)
{
    // Null or a technique from elsewhere is not in the list, so the current one stays.
    if (_techniques.contains(technique)) _currentTechnique = technique;
}

} // namespace engine
