// engine::Technique: an ordered list of passes that together draw a material.
#pragma once

#include "engine/foundation/Vector.h"
#include "engine/renderer/Pass.h"
#include "engine/renderer/RenderState.h"

#include <cstddef>

namespace engine {

class Material;

class Technique : public RenderState {
public:
    // Autoreleased technique of the material (not retained: the material owns its techniques), with no passes.
    static Technique* create(Material* material);

    ~Technique() override = default;
    Technique(const Technique&) = delete;
    Technique& operator=(const Technique&) = delete;

    // Appends the pass (retained); passes draw in the order added.
    void addPass(Pass* pass);
    Pass* getPassByIndex(size_t index) const;
    size_t getPassCount() const { return _passes.size(); }
    const Vector<Pass*>& getPasses() const { return _passes; }
    Material* getMaterial() const;

private:
    Technique() = default;

    Vector<Pass*> _passes;
};

} // namespace engine
