// engine::Material: how a mesh is drawn, as techniques of passes, one technique current at a time.
#pragma once

#include "engine/foundation/Vector.h"
#include "engine/renderer/RenderState.h"
#include "engine/renderer/Technique.h"

namespace engine {

class Node;

class Material : public RenderState {
public:
    // Autoreleased material without techniques.
    static Material* create();

    ~Material() override = default;
    Material(const Material&) = delete;
    Material& operator=(const Material&) = delete;

    // Appends the technique (retained); the first one added becomes current.
    void addTechnique(Technique* technique);
    // Makes one of its techniques current; a technique of another material is ignored.
    void setTechnique(Technique* technique);
    Technique* getTechnique() const { return _currentTechnique; }
    const Vector<Technique*>& getTechniques() const { return _techniques; }

    // The node the material draws (not retained); passes without a program state use the node's.
    void setTarget(Node* target) { _target = target; }
    Node* getTarget() const { return _target; }

private:
    Material() = default;

    Vector<Technique*> _techniques;
    Technique* _currentTechnique = nullptr;
    Node* _target = nullptr;
};

} // namespace engine
