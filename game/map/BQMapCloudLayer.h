// BQMapCloudLayer: the map's weather: a group of cloud shadows crossing the map again and again, the still
// clouds of the map settings and four streams of cloud wisps flowing along the map's edges.
#pragma once

#include "engine/foundation/Vec2.h"
#include "engine/scene/Layer.h"

class BQMapCloudLayer : public engine::Layer {
public:
    static constexpr int kShadowCount = 16;
    static constexpr float kCrossingTime = 70.0f;
    static constexpr float kPauseMin = 15.0f;
    static constexpr float kPauseMax = 30.0f;

    // Null when the layer cannot be made.
    static BQMapCloudLayer* create();

    bool init() override;
    // Everything is built when the map has arrived.
    void onEnterTransitionDidFinish() override;

    // The node the shadows ride on; null until the layer has entered.
    engine::Node* getShadowsNode() const { return _shadowsNode; }
    // Where the shadows' crossing starts and ends, in map points.
    static engine::Vec2 getShadowsStart();
    static engine::Vec2 getShadowsEnd();

protected:
    BQMapCloudLayer() = default;

private:
    void createCloudShadows();
    void addCloudShadow(const engine::Vec2& position, float scale);
    // One crossing, a random pause, then the next.
    void moveCloudShadows();
    // One still cloud per "clouds" entry of the map settings.
    void createClouds();
    void createCloudEffects();
    void addCloudEffect(const engine::Vec2& start, const engine::Vec2& end, const engine::Vec2& restart,
                        float rotation, float firstDuration, float loopDuration);
    // Back at the restart point and on to the end again, for ever.
    void restartCloudEffect(engine::Node* sprite, const engine::Vec2& restart, const engine::Vec2& end,
                            float duration);

    engine::Node* _shadowsNode = nullptr;
};
