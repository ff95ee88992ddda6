// BQFadeIn: fades its target in the way it is drawn: all or some layers of a layered game object, the
// skeleton of a skeletal one (and its own opacity), or the node's own opacity.
#pragma once

#include "engine/scene/ActionInterval.h"

#include <vector>

class BQExoSkeletonNode;
class BQGameObject;

class BQFadeIn : public engine::ActionInterval {
public:
    // Layer numbers count from 1; an empty list fades every layer. Null on failure.
    static BQFadeIn* create(const std::vector<int>& layerNumbers, float duration);

    // Listed layers of a layered object go transparent at once; a number outside its layers is ignored,
    // logged. A skeletal object fades from 0, any other target from its opacity now.
    void startWithTarget(engine::Node* target) override;
    void update(float t) override;

    const std::vector<int>& getLayerNumbers() const { return _layerNumbers; }

protected:
    BQFadeIn() = default;

private:
    float _factorFrom = 0.0f;
    float _factorTo = 1.0f;
    int _opacityFrom = 0;
    int _opacityTo = 255;
    BQGameObject* _gameObject = nullptr;
    BQExoSkeletonNode* _skeletonNode = nullptr;
    std::vector<int> _layerNumbers;
    // The listed layers that exist, as layer indices, from the last start.
    std::vector<int> _fadedLayers;
};
