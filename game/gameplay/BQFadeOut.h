// BQFadeOut: fades its target out the way it is drawn: the layers of a layered game object, the skeleton of
// a skeletal one (and its own opacity), or the node's own opacity.
#pragma once

#include "engine/scene/ActionInterval.h"

class BQExoSkeletonNode;
class BQGameObject;

class BQFadeOut : public engine::ActionInterval {
public:
    // Null when the interval cannot be initialised.
    static BQFadeOut* create(float duration);

    // A skeletal object fades from 255, any other target from its opacity now.
    void startWithTarget(engine::Node* target) override;
    void update(float t) override;

protected:
    BQFadeOut() = default;

private:
    float _factorFrom = 1.0f;
    float _factorTo = 0.0f;
    int _opacityFrom = 255;
    int _opacityTo = 0;
    // Not owned; null when the target is not a game object or not a skeletal one.
    BQGameObject* _gameObject = nullptr;
    BQExoSkeletonNode* _skeletonNode = nullptr;
};
