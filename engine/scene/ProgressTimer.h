// engine::ProgressTimer: shows the part of a sprite that a percentage selects, as a clockwise pie or a growing bar.
#pragma once

#include "engine/foundation/Vec2.h"
#include "engine/renderer/CustomCommand.h"
#include "engine/renderer/VertexTypes.h"
#include "engine/scene/Node.h"

#include <cstdint>

namespace engine {

class Sprite;

class ProgressTimer : public Node {
public:
    enum class Type : int {
        RADIAL = 0,
        BAR = 1,
    };

    // The sprite must not be null; null only when allocation fails.
    static ProgressTimer* create(Sprite* sprite);

    ~ProgressTimer() override;
    ProgressTimer(const ProgressTimer&) = delete;
    ProgressTimer& operator=(const ProgressTimer&) = delete;

    // Radial, midpoint (0.5, 0.5), change rate (1, 1), 0 %; always true.
    bool initWithSprite(Sprite* sprite);

    Type getType() const { return _type; }
    // A change drops the vertices: nothing draws until the percentage changes again.
    void setType(Type type);
    float getPercentage() const { return _percentage; }
    // Clamped to 0..100; rebuilds the vertices only when the value changes.
    void setPercentage(float percentage);
    Sprite* getSprite() const { return _sprite; }
    // Takes the sprite's content size and rebuilds existing vertices.
    void setSprite(Sprite* sprite);
    bool isReverseDirection() const { return _reverseDirection; }
    Vec2 getMidpoint() const { return _midpoint; }
    // Clamped to the unit square.
    void setMidpoint(const Vec2& point);
    Vec2 getBarChangeRate() const { return _barChangeRate; }
    void setBarChangeRate(const Vec2& rate);
    int getVertexDataCount() const { return _vertexDataCount; }
    const V2F_C4B_T2F* getVertexData() const { return _vertexData; }

    // Colour and opacity live on the sprite; the vertices follow.
    void setColor(const RGBByteColor& color) override;
    const RGBByteColor& getColor() const override;
    void setOpacity(std::uint8_t opacity) override;
    std::uint8_t getOpacity() const override;
    void updateColor() override;

    // Queues the custom command when there is something to draw.
    void draw(Renderer* renderer, const Mat4& transform, std::uint32_t flags) override;
    using Node::draw;

protected:
    friend class ProgressTimerTestAccess;

    ProgressTimer() = default;

    // Unit point of the sprite to screen and to texture coordinates.
    Tex2F textureCoordFromAlphaPoint(Vec2 alpha) const;
    Vec2 vertexFromAlphaPoint(Vec2 alpha) const;
    // Corner i of the sweep, clockwise from top right (counter-clockwise from top left when reversed).
    Vec2 boundaryTexCoord(int index) const;
    void updateProgress();
    void updateRadial();
    void updateBar();
    // The corner index and point where the sweep's ray leaves the unit square.
    void radialHit(float alpha, const Vec2& percentagePt, const Vec2& topMid, int* index, Vec2* hit) const;
    // Frees the vertices; false when no array of that size could be had.
    void freeVertexData();
    // Rebuilds existing vertices for the current settings.
    void rebuildVertexData();
    bool allocateVertexData(int count);
    void setVertex(int index, const Vec2& alpha);
    void onDraw(const Mat4& transform, std::uint32_t flags);

    Type _type = Type::RADIAL;
    Vec2 _midpoint;
    Vec2 _barChangeRate;
    float _percentage = 0.0f;
    Sprite* _sprite = nullptr;
    int _vertexDataCount = 0;
    V2F_C4B_T2F* _vertexData = nullptr;
    CustomCommand _customCommand;
    bool _reverseDirection = false;
};

} // namespace engine
