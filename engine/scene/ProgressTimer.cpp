/*
 * Turns a percentage into a small vertex array cut from a sprite's quad, and draws it with the
 * sprite's texture and blend function. updateProgress picks the shape: a triangle fan around the
 * midpoint for the radial type, triangle strips for the bar. Points are worked out in the unit
 * square, and setVertex maps them to quad positions and texture coordinates. The builders rewrite
 * the fixed vertices only when the vertex count differs, so other changes to the layout must free
 * the array first. draw only queues a command; onDraw reads the array when that command runs.
 */
#include "engine/scene/ProgressTimer.h"

#include "engine/foundation/Director.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/Texture2D.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrame.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <new>

namespace engine {

namespace {

constexpr float kPi = 3.14159265358979323846f;
constexpr int kCornerBits = 0x4B;

Vec2 clampedToUnit(const Vec2& point)
{
    return Vec2(std::clamp(point.x, 0.0f, 1.0f), std::clamp(point.y, 0.0f, 1.0f));
}

float bit(int index)
{
    return static_cast<float>((kCornerBits >> index) & 1);
}

// Grows the far end when the near one passes 0, then shrinks the near end when the far one passes 1.
void fitAxis(float* low, float* high)
{
    if (*low < 0.0f) {
        *high -= *low;
        *low = 0.0f;
    }
    if (*high > 1.0f) {
        *low -= *high - 1.0f;
        *high = 1.0f;
    }
}

} // namespace

ProgressTimer* ProgressTimer::create(Sprite* sprite)
{
    auto* timer = new (std::nothrow) ProgressTimer();
    if (timer == nullptr) return nullptr;
    timer->initWithSprite(sprite);
    timer->autorelease();
    return timer;
}

ProgressTimer::~ProgressTimer()
{
    freeVertexData();
    if (_sprite != nullptr) _sprite->release();
}

bool ProgressTimer::initWithSprite(Sprite* sprite)
{
    // A new timer already stands at 0, so this returns early and builds nothing. On a repeated
    // call it may build vertices, which the next line drops so that the setters below have nothing
    // to rebuild.
    setPercentage(0.0f);
    freeVertexData();
    setAnchorPoint(Vec2(0.5f, 0.5f));
    _type = Type::RADIAL;
    _reverseDirection = false;
    setMidpoint(Vec2(0.5f, 0.5f));
    setBarChangeRate(Vec2(1.0f, 1.0f));
    setSprite(sprite);
    if (sprite != nullptr) {
        setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR,
                                                                      sprite->getTexture()));
    }
    return true;
}

// ---- properties ----

void ProgressTimer::setType(Type type)
{
    if (type == _type) return;
    // A fan and a strip can both have four vertices, so the count alone would not show the
    // builders that the layout is stale.
    freeVertexData();
    _type = type;
}

void ProgressTimer::setPercentage(float percentage)
{
    if (percentage == _percentage) return;
    _percentage = std::clamp(percentage, 0.0f, 100.0f);
    updateProgress();
}

void ProgressTimer::setSprite(Sprite* sprite)
{
    if (sprite == _sprite) return;
    // Retained before the old sprite is released, in case the old one holds the last other
    // reference to the new one.
    if (sprite != nullptr) sprite->retain();
    if (_sprite != nullptr) _sprite->release();
    _sprite = sprite;
    if (_sprite != nullptr) setContentSize(_sprite->getContentSize());
    // With a null sprite this frees the vertices and the builders return at once, so nothing is
    // left to draw.
    rebuildVertexData();
}

void ProgressTimer::setMidpoint(const Vec2& point)
{
    // radialHit casts its ray from the midpoint and relies on it lying within the unit square.
    _midpoint = clampedToUnit(point);
    rebuildVertexData();
}

void ProgressTimer::setBarChangeRate(const Vec2& rate)
{
    _barChangeRate = rate;
    rebuildVertexData();
}

// Geometry already drawn follows the new setting at once; a timer with none yet waits for its percentage.
void ProgressTimer::rebuildVertexData()
{
    if (_vertexData == nullptr) return;
    // Freeing resets the count to 0, which makes the builder write every vertex again. Without it
    // a radial timer would move only its last vertex and keep the old midpoint.
    freeVertexData();
    updateProgress();
}

// ---- colour ----

void ProgressTimer::setColor(const RGBByteColor& color)
{
    if (_sprite != nullptr) _sprite->setColor(color);
    updateColor();
}

const RGBByteColor& ProgressTimer::getColor() const
{
    return _sprite != nullptr ? _sprite->getColor() : Node::getColor();
}

void ProgressTimer::setOpacity(std::uint8_t opacity)
{
    if (_sprite != nullptr) _sprite->setOpacity(opacity);
    updateColor();
}

std::uint8_t ProgressTimer::getOpacity() const
{
    return _sprite != nullptr ? _sprite->getOpacity() : Node::getOpacity();
}

void ProgressTimer::updateColor()
{
    if (_sprite == nullptr || _vertexData == nullptr) return;
    // The top-left corner's colour stands for the whole sprite; different colours at the other
    // corners are not carried over.
    const RGBAByteColor color = _sprite->getQuad().tl.colors;
    for (int i = 0; i < _vertexDataCount; ++i) _vertexData[i].colors = color;
}

// ---- geometry ----

Tex2F ProgressTimer::textureCoordFromAlphaPoint(Vec2 alpha) const
{
    if (_sprite == nullptr) return Tex2F();
    const V3F_C4B_T2F_Quad& quad = _sprite->getQuad();
    const Vec2 min(quad.bl.texCoords.u, quad.bl.texCoords.v);
    const Vec2 max(quad.tr.texCoords.u, quad.tr.texCoords.v);
    // A rotated rectangle runs along the other axis of the texture.
    if (_sprite->getSpriteFrame()->isRotated()) std::swap(alpha.x, alpha.y);
    // Linear between the quad's corners: with u running from 0.2 to 0.6, an alpha of 0.5 gives
    // 0.4.
    const Vec2 point = min + Vec2((max.x - min.x) * alpha.x, (max.y - min.y) * alpha.y);
    return Tex2F(point.x, point.y);
}

// Same interpolation as for the texture, but without the swap: a rotated frame changes where
// texels are read, not where the quad stands.
Vec2 ProgressTimer::vertexFromAlphaPoint(Vec2 alpha) const
{
    if (_sprite == nullptr) return Vec2();
    const V3F_C4B_T2F_Quad& quad = _sprite->getQuad();
    const Vec2 min(quad.bl.vertices.x, quad.bl.vertices.y);
    const Vec2 max(quad.tr.vertices.x, quad.tr.vertices.y);
    return min + Vec2((max.x - min.x) * alpha.x, (max.y - min.y) * alpha.y);
}

// Reads two neighbouring bits of kCornerBits as x and y. Index 1 takes bits 3 and 2, giving (1,
// 0), the bottom right; reversed, the pairs are read from the high end, so index 0 gives (0, 1),
// the top left.
Vec2 ProgressTimer::boundaryTexCoord(int index) const
{
    if (index < 0 || index > 3) return Vec2();
    if (_reverseDirection) return Vec2(bit(7 - 2 * index), bit(6 - 2 * index));
    return Vec2(bit(2 * index + 1), bit(2 * index));
}

void ProgressTimer::updateProgress()
{
    if (_type == Type::RADIAL) {
        updateRadial();
    } else {
        updateBar();
    }
}

void ProgressTimer::radialHit(float alpha, const Vec2& percentagePt, const Vec2& topMid, int* index, Vec2* hit) const
{
    // At both ends the ray points straight up at the seam of the top edge, so the edge search
    // could not tell empty from full; the index is set directly.
    if (alpha == 0.0f || alpha == 1.0f) {
        *hit = topMid;
        *index = alpha == 0.0f ? 0 : 4;
        return;
    }
    float minT = FLT_MAX;
    // Edge i runs from corner i back to the corner before it in the sweep, so the index found is
    // also the number of corners already passed.
    for (int i = 0; i <= 4; ++i) {
        Vec2 edgeA = boundaryTexCoord(i % 4);
        Vec2 edgeB = boundaryTexCoord((i + 3) % 4);
        // The top edge is split at twelve o'clock: its right half is crossed first, its left half last.
        if (i == 0) edgeB = edgeA + (edgeB - edgeA) * (1.0f - _midpoint.x);
        if (i == 4) edgeA = edgeA + (edgeB - edgeA) * (1.0f - _midpoint.x);
        float s = 0.0f;
        float t = 0.0f;
        if (!Vec2::isLineIntersect(edgeA, edgeB, _midpoint, percentagePt, &s, &t)) continue;
        // Both pieces of the top edge lie on one line and give the same t, so only s tells which
        // piece is hit. The whole edges need no such test: from inside the square the smallest t
        // that is not negative belongs to the edge met first.
        if ((i == 0 || i == 4) && !(s >= 0.0f && s <= 1.0f)) continue;
        if (t >= 0.0f && t < minT) {
            minT = t;
            *index = i;
        }
    }
    *hit = _midpoint + (percentagePt - _midpoint) * minT;
}

void ProgressTimer::updateRadial()
{
    if (_sprite == nullptr) return;
    const float alpha = _percentage / 100.0f;
    // The rotation runs counter-clockwise, so the clockwise sweep turns by the remainder. At 25 %
    // that is three quarters of a turn, which takes (0.5, 1) around a centred midpoint to (1,
    // 0.5).
    const float angle = 2.0f * kPi * (_reverseDirection ? alpha : 1.0f - alpha);
    const Vec2 topMid(_midpoint.x, 1.0f);
    const Vec2 percentagePt = topMid.rotateByAngle(_midpoint, angle);

    int index = 0;
    Vec2 hit;
    radialHit(alpha, percentagePt, topMid, &index, &hit);

    // The midpoint, the top point and the hit, plus the corners passed. At 25 % with a centred
    // midpoint the index is 1, so the fan has four vertices; at 100 % it has seven.
    const int count = index + 3;
    const bool sizeChanged = count != _vertexDataCount;
    if (sizeChanged) {
        // On failure the array is null and the count 0, so draw skips the timer and a later update
        // tries again.
        if (!allocateVertexData(count)) return;
        updateColor();
        setVertex(0, _midpoint);
        setVertex(1, topMid);
        for (int i = 0; i < index; ++i) setVertex(i + 2, boundaryTexCoord(i));
    }
    // While the sweep stays on one edge, this is the only vertex that moves.
    setVertex(_vertexDataCount - 1, hit);
}

void ProgressTimer::updateBar()
{
    if (_sprite == nullptr) return;
    const float alpha = _percentage / 100.0f;
    const Vec2 rate = _barChangeRate;
    // Half the bar's size per axis. A rate of 0 keeps the axis full and 1 scales it with the
    // percentage: at 25 % with rate (1, 0) the offset is (0.125, 0.5), so a midpoint of (0, 0.5)
    // gives a bar over x 0..0.25 at full height.
    const Vec2 offset =
        Vec2((1.0f - rate.x) + rate.x * alpha, (1.0f - rate.y) + rate.y * alpha) * 0.5f;
    Vec2 min = _midpoint - offset;
    Vec2 max = _midpoint + offset;
    fitAxis(&min.x, &max.x);
    fitAxis(&min.y, &max.y);

    // Reversed, the two strips cover what lies outside the bar.
    const int first = _reverseDirection ? 2 : 0;
    const int count = _reverseDirection ? 8 : 4;
    if (count != _vertexDataCount) {
        if (!allocateVertexData(count)) return;
        // These outer corners never move, so they are written only into a fresh array.
        if (_reverseDirection) {
            setVertex(0, Vec2(0.0f, 1.0f));
            setVertex(1, Vec2(0.0f, 0.0f));
            setVertex(6, Vec2(1.0f, 1.0f));
            setVertex(7, Vec2(1.0f, 0.0f));
        }
    }
    // Left edge, then right edge, each from top to bottom. Reversed, these take slots 2 to 5: the
    // left edge closes the first strip and the right edge opens the second.
    setVertex(first, Vec2(min.x, max.y));
    setVertex(first + 1, Vec2(min.x, min.y));
    setVertex(first + 2, Vec2(max.x, max.y));
    setVertex(first + 3, Vec2(max.x, min.y));
    updateColor();
}

void ProgressTimer::freeVertexData()
{
    std::free(_vertexData);
    _vertexData = nullptr;
    _vertexDataCount = 0;
}

bool ProgressTimer::allocateVertexData(int count)
{
    freeVertexData();
    _vertexData = static_cast<V2F_C4B_T2F*>(std::calloc(static_cast<std::size_t>(count), sizeof(V2F_C4B_T2F)));
    if (_vertexData == nullptr) return false;
    _vertexDataCount = count;
    return true;
}

void ProgressTimer::setVertex(int index, const Vec2& alpha)
{
    // Leaves the colour alone, so a freshly zeroed array stays transparent black until updateColor
    // runs.
    _vertexData[index].vertices = vertexFromAlphaPoint(alpha);
    _vertexData[index].texCoords = textureCoordFromAlphaPoint(alpha);
}

// ---- drawing ----

void ProgressTimer::draw(Renderer* renderer, const Mat4& transform, std::uint32_t flags)
{
    if (_vertexData == nullptr || _sprite == nullptr) return;
    _customCommand.init(_globalZOrder, transform, static_cast<int>(flags));
    // The transform is copied because the reference may be gone when the command runs. The timer
    // is captured by pointer, and the command itself is a member.
    _customCommand.func = [this, transform, flags] { onDraw(transform, flags); };
    renderer->addCommand(&_customCommand);
}

void ProgressTimer::onDraw(const Mat4& transform, std::uint32_t /*flags*/)
{
    GLProgram* program = getGLProgram();
    if (program == nullptr) return;
    program->use();
    program->setUniformsForBuiltins(transform);

    const BlendFunc& blend = _sprite->getBlendFunc();
    GL::blendFunc(blend.src, blend.dst);
    GL::enableVertexAttribs((1u << GLProgram::VERTEX_ATTRIB_POSITION) | (1u << GLProgram::VERTEX_ATTRIB_COLOR) |
                            (1u << GLProgram::VERTEX_ATTRIB_TEX_COORD));
    glActiveTexture(GL_TEXTURE0);
    Texture2D* texture = _sprite->getTexture();
    glBindTexture(GL_TEXTURE_2D, texture != nullptr ? texture->getName() : 0);

    // Client-side arrays: no buffer may stay bound.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    const GLsizei stride = sizeof(V2F_C4B_T2F);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, stride, &_vertexData[0].vertices);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, stride, &_vertexData[0].texCoords);
    // GL_TRUE scales the colour bytes from 0..255 to 0..1 for the shader.
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, &_vertexData[0].colors);

    int drawCalls = 1;
    if (_type == Type::RADIAL) {
        glDrawArrays(GL_TRIANGLE_FAN, 0, _vertexDataCount);
    } else if (!_reverseDirection) {
        glDrawArrays(GL_TRIANGLE_STRIP, 0, _vertexDataCount);
    } else {
        // Two calls of four vertices each; a single strip would also fill the bar between them.
        glDrawArrays(GL_TRIANGLE_STRIP, 0, _vertexDataCount / 2);
        glDrawArrays(GL_TRIANGLE_STRIP, 4, _vertexDataCount / 2);
        drawCalls = 2;
    }
    if (Renderer* renderer = _director->getRenderer()) {
        renderer->addDrawnBatches(drawCalls);
        renderer->addDrawnVertices(_vertexDataCount);
    }
}

} // namespace engine
