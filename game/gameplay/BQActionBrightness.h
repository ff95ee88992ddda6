// BQActionBrightness: flashes its target towards white through the colour-mix shader, by an amount going
// from one value to another; the target keeps the shader and the last amount afterwards.
#pragma once

#include "engine/scene/ActionInterval.h"

class BQGameObject;

class BQActionBrightness : public engine::ActionInterval {
public:
    // Amounts of 0 draw the normal look, 1 a white silhouette. Null on failure.
    static BQActionBrightness* create(float amountFrom, float amountTo, float duration);
    // Builds the colour-mix program now (the cache builds it on its first lookup), so that a flash first run in
    // play compiles nothing; false when it is not registered or does not build.
    static bool prepareProgram();

    // A new state of "bqShaderColorMix" for the target (a game object's visual and owned units, or the node),
    // white, at the first amount. Without that program nothing is changed, logged.
    void startWithTarget(engine::Node* target) override;
    void update(float t) override;

protected:
    BQActionBrightness() = default;

private:
    void setAmount(float amount);

    float _amountFrom = 0.0f;
    float _amountTo = 0.0f;
    // Not owned; null when the target is not a game object.
    BQGameObject* _gameObject = nullptr;
    // False when the shader was missing at the start.
    bool _active = false;
};
