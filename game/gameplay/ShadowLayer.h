// ShadowLayer: a window-sized overlay that darkens everything outside a round light spot, opening and
// closing the spot over time and removing itself once closed. Every layer draws with one program, built once
// into the program cache.
#pragma once

#include "engine/foundation/Vec2.h"
#include "engine/scene/Layer.h"

namespace engine {
class GLProgram;
}

class ShadowLayer : public engine::LayerColor {
public:
    // Spot at a point (points) with a light size (points), a darkness (0..1) reached in the opening time;
    // null when the spot shader cannot be built.
    static ShadowLayer* create(const engine::Vec2& position, float lightSize, float darkness, float openingTime);
    ~ShadowLayer() override;

    // The spot program under kProgramKey in the program cache, built from its shader files on the first call;
    // null (logged) when they do not build. A level that may show a spot calls it at its load.
    static engine::GLProgram* prepareProgram();
    static constexpr const char* kProgramKey = "bqShaderSpotlight";

    // Starts 1.5 times as wide and without darkness; false when the shader files do not build.
    virtual bool initWithLight(const engine::Vec2& position, float lightSize, float darkness, float openingTime);
    // Widens the spot by half while the darkness goes, then the layer removes itself.
    void close(float closingTime);

    // One step of the opening or closing; the end values are exact.
    void update(float dt) override;
    // The colour layer's square, drawn with this layer's spot set into the shared program just before.
    void draw(engine::Renderer* renderer, const engine::Mat4& transform, std::uint32_t flags) override;
    using engine::LayerColor::draw;

    // In points, as the shader gets it divided by the pixel scale.
    float getLightSize() const { return _lightSize; }
    float getDarkness() const { return _darkness; }
    // In window pixels.
    const engine::Vec2& getSpotPosition() const { return _spotPosition; }
    bool isDone() const { return _done; }
    bool isClosing() const { return _closing; }

protected:
    ShadowLayer() = default;

private:
    void finish();
    // This layer's spot into the program, which other layers share.
    void applySpot();

    engine::GLProgram* _program = nullptr;
    engine::Vec2 _spotPosition;
    float _lightSize = 0.0f;
    float _darkness = 0.0f;
    float _lightStep = 0.0f;
    float _darknessStep = 0.0f;
    float _elapsed = 0.0f;
    float _duration = 0.0f;
    bool _done = false;
    bool _closing = false;
    float _pixelScale = 1.0f;
};
