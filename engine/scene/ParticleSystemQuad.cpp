/*
 * Turns the live particles of the base simulation into textured quads and passes them to the
 * renderer; a snow preset builds on it. A simulation step only records the node state that the
 * quads depend on. The vertices are computed on the first upload, draw or read after that, so a
 * step nobody looks at costs almost nothing. Texture coordinates are written separately, when the
 * texture or the capacity changes. The quad and index arrays must hold as many slots as the
 * particle arrays, so growing replaces them together and then rebuilds the GL buffers.
 */
#include "engine/scene/ParticleSystemQuad.h"

#include "engine/foundation/Configuration.h"
#include "engine/foundation/Director.h"
#include "engine/foundation/Image.h"
#include "engine/foundation/Log.h"
#include "engine/foundation/RenderBackend.h"
#include "engine/foundation/StringUtils.h"
#include "engine/renderer/GLExtensions.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureCache.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <new>
#include <vector>

namespace engine {

namespace {

constexpr float kPi = 3.14159265358979323846f;

// A colour channel product as a byte; out-of-range values (colours are not clamped while moving) saturate.
std::uint8_t channelByte(float value)
{
    // Clamping comes before the cast because converting an out-of-range float to a byte is
    // undefined in C++. The cast truncates: 127.5 becomes 127.
    return static_cast<std::uint8_t>(std::min(255.0f, std::max(0.0f, value)));
}

} // namespace

// Returns null when allocation or initialisation fails. A system that failed is deleted directly
// because it has not been autoreleased yet.
ParticleSystemQuad* ParticleSystemQuad::create(const ValueMap& dictionary)
{
    auto* system = new (std::nothrow) ParticleSystemQuad();
    if (system == nullptr) return nullptr;
    if (!system->initWithDictionary(dictionary)) {
        delete system;
        return nullptr;
    }
    system->autorelease();
    return system;
}

// Also runs for a system whose initialisation failed early: free accepts null, and deleteBuffers
// skips names that are still 0.
ParticleSystemQuad::~ParticleSystemQuad()
{
    std::free(_quads);
    std::free(_indices);
    deleteBuffers();
}

// The order matters: the base sets up the particle arrays and refuses bad counts, then the quads
// are allocated, then the indices are filled, and only then does setupBuffers copy both arrays
// into GL.
bool ParticleSystemQuad::initWithTotalParticles(int numberOfParticles)
{
    if (!ParticleSystem::initWithTotalParticles(numberOfParticles)) return false;
    if (!allocateQuads(numberOfParticles)) {
        log("ParticleSystemQuad: cannot allocate quads for %d particles", numberOfParticles);
        return false;
    }
    initIndices();
    setupBuffers();
    setGLProgramState(
        GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP));
    return true;
}

// Both new arrays are obtained before the old ones are freed, so on failure the system keeps its
// previous quads and indices untouched. setTotalParticles relies on this to fall back to the old
// capacity.
bool ParticleSystemQuad::allocateQuads(int count)
{
    // A count of 0 is allowed, but calloc may return null for zero bytes, which would look like a
    // failure; one slot avoids that.
    const auto slots = static_cast<std::size_t>(std::max(count, 1));
    auto* quads = static_cast<V3F_C4B_T2F_Quad*>(std::calloc(slots, sizeof(V3F_C4B_T2F_Quad)));
    // Six indices per quad, for two triangles that share a diagonal.
    auto* indices = static_cast<GLushort*>(std::calloc(slots * 6, sizeof(GLushort)));
    if (quads == nullptr || indices == nullptr) {
        std::free(quads);
        std::free(indices);
        return false;
    }
    std::free(_quads);
    std::free(_indices);
    _quads = quads;
    _indices = indices;
    return true;
}

void ParticleSystemQuad::initIndices()
{
    fillQuadIndices(_indices, _totalParticles);
}

// ---- GL buffers ----

void ParticleSystemQuad::deleteBuffers()
{
    if (_buffersVBO[0] != 0 || _buffersVBO[1] != 0) {
        glDeleteBuffers(2, _buffersVBO);
        // Zeroed names make a second call do nothing, which matters because both setupBuffers and
        // the destructor call this.
        _buffersVBO[0] = _buffersVBO[1] = 0;
    }
    if (_vaoName != 0) {
        oes().deleteVertexArrays(1, &_vaoName);
        oes().bindVertexArray(0);
        _vaoName = 0;
    }
}

// Replaces any earlier buffers with ones sized for _totalParticles, so the count and both arrays
// must be up to date before the call.
void ParticleSystemQuad::setupBuffers()
{
    deleteBuffers();
    _useVAO = Configuration::getInstance()->supportsVertexArrayObject() && oes().hasVertexArrays();
    if (_useVAO) {
        oes().genVertexArrays(1, &_vaoName);
        oes().bindVertexArray(_vaoName);
    }
    RenderBackend::generate(glGenBuffers, 2, _buffersVBO);
    glBindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(V3F_C4B_T2F_Quad)) * _totalParticles, _quads,
                 GL_DYNAMIC_DRAW);
    if (_useVAO) {
        constexpr GLsizei stride = sizeof(V3F_C4B_T2F);
        glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_POSITION);
        // The pointer call captures the array buffer bound at that moment, so the vertex buffer
        // has to be bound first. Only x and y are read from each vertex.
        glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const GLvoid*>(offsetof(V3F_C4B_T2F, vertices)));
        glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_COLOR);
        // GL_TRUE normalises the bytes, so 255 reaches the shader as 1.0.
        glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                              reinterpret_cast<const GLvoid*>(offsetof(V3F_C4B_T2F, colors)));
        glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_TEX_COORD);
        glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const GLvoid*>(offsetof(V3F_C4B_T2F, texCoords)));
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffersVBO[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(GLushort)) * _totalParticles * 6, _indices,
                 GL_STATIC_DRAW);
    // The vertex array object remembers the element buffer binding, so it must be unbound before
    // that binding is cleared, or it would lose its index buffer.
    if (_useVAO) oes().bindVertexArray(0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void ParticleSystemQuad::postStep()
{
    // The null back end's buffers hold nothing: the quads wait for a draw or a read.
    if (_buffersVBO[0] == 0 || RenderBackend::isNull()) return;
    makeDueQuads();
    glBindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
    // Sends all _totalParticles slots, not just the live ones. This fits the buffer because
    // setTotalParticles recreates it whenever the count rises above the allocated capacity.
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(sizeof(V3F_C4B_T2F_Quad)) * _totalParticles, _quads);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

// ---- texture ----

void ParticleSystemQuad::setTexture(Texture2D* texture)
{
    // A null texture gives an empty rectangle, which ends up as zero-sized coordinates.
    const Size size = texture != nullptr ? texture->getContentSize() : Size();
    setTextureWithRect(texture, Rect(0.0f, 0.0f, size.width, size.height));
}

void ParticleSystemQuad::setTextureWithRect(Texture2D* texture, const Rect& rect)
{
    // With the same GL texture only the rectangle can differ, so the base setter is skipped. The
    // qualified call below is essential: the override would come straight back here and recurse
    // without end.
    if (_texture == nullptr || texture == nullptr || _texture->getName() != texture->getName()) {
        ParticleSystem::setTexture(texture);
    }
    initTexCoordsWithRect(rect);
}

// Takes the rectangle in points, scales it to pixels and divides by the texture's pixel size. With
// a scale factor of 2 and a texture 64 pixels wide, x = 8 and width = 16 become 16 and 32 pixels,
// so left is 0.25 and right is 0.75.
void ParticleSystemQuad::initTexCoordsWithRect(const Rect& pointRect)
{
    const float scale = _director->getContentScaleFactor();
    const Rect rect(pointRect.origin.x * scale, pointRect.origin.y * scale, pointRect.size.width * scale,
                    pointRect.size.height * scale);
    float wide = pointRect.size.width;
    float high = pointRect.size.height;
    if (_texture != nullptr) {
        wide = static_cast<float>(_texture->getPixelsWide());
        high = static_cast<float>(_texture->getPixelsHigh());
    }
    // An empty texture or rectangle has no meaningful coordinates: all zero rather than a division by zero.
    const float left = wide > 0.0f ? rect.origin.x / wide : 0.0f;
    const float right = wide > 0.0f ? left + rect.size.width / wide : 0.0f;
    const float top = high > 0.0f ? rect.origin.y / high : 0.0f;
    const float bottom = high > 0.0f ? top + rect.size.height / high : 0.0f;
    // Every slot gets the same coordinates, so the quads need no change when a particle moves to
    // another slot.
    for (int i = 0; i < _totalParticles; ++i) {
        _quads[i].bl.texCoords = Tex2F(left, bottom);
        _quads[i].br.texCoords = Tex2F(right, bottom);
        _quads[i].tl.texCoords = Tex2F(left, top);
        _quads[i].tr.texCoords = Tex2F(right, top);
    }
}

// Needed after growth, since allocateQuads hands back zeroed quads. The rectangle spans the whole
// texture.
void ParticleSystemQuad::updateTexCoords()
{
    if (_texture == nullptr) return;
    const Size size = _texture->getContentSize();
    initTexCoordsWithRect(Rect(0.0f, 0.0f, size.width, size.height));
}

// ---- quads ----

Vec2 ParticleSystemQuad::drawingPosition(int i, const QuadsSource& source) const
{
    const ParticleData& p = _particleData;
    const Vec2 position(p.posx[i], p.posy[i]);
    if (source.positionType == PositionType::FREE) {
        // The start is taken as a world position and mapped into the node's current space, which
        // cancels the node's later movement. Say a particle started at world x 100, has posx 3,
        // and the unrotated, unscaled node now stands at 110: the start maps to -10, the origin to
        // 0, and the result is -7, which is still 103 in the world.
        Vec3 start;
        source.worldToNode.transformVector(p.startPosX[i], p.startPosY[i], 0.0f, 1.0f, &start);
        return position - (source.origin - Vec2(start.x, start.y));
    }
    if (source.positionType == PositionType::RELATIVE) {
        // Same idea using only the node's own position: movement of the node is cancelled, while
        // movement of its parents still carries the particles along.
        return Vec2(position.x - (source.position.x - p.startPosX[i]),
                    position.y - (source.position.y - p.startPosY[i]));
    }
    return position;
}

// Captures the transform, position and flags as they are now, so quads built later still match
// this step even if the node has moved since. The particle values themselves are not copied;
// makeDueQuads reads them from the arrays.
void ParticleSystemQuad::updateParticleQuads()
{
    if (_particleCount <= 0) return;
    QuadsSource& source = _quadsSource;
    source.due = true;
    source.opacityModifyRGB = _opacityModifyRGB;
    source.positionType = _positionType;
    source.position = _position;
    if (_positionType == PositionType::FREE) {
        // The matrix and the mapped origin are the same for every particle, so they are worked out
        // once here and not per particle.
        source.worldToNode = getWorldToNodeTransform();
        const Vec2 world = convertToWorldSpace(Vec2());
        Vec3 mapped;
        source.worldToNode.transformVector(world.x, world.y, 0.0f, 1.0f, &mapped);
        source.origin = Vec2(mapped.x, mapped.y);
    }
}

void ParticleSystemQuad::makeDueQuads() const
{
    if (!_quadsSource.due) return;
    // Clearing the flag lets postStep, draw and getQuads all call this in one step while only the
    // first does the work.
    _quadsSource.due = false;
    const QuadsSource& source = _quadsSource;
    const ParticleData& p = _particleData;
    for (int i = 0; i < _particleCount; ++i) {
        const Vec2 at = drawingPosition(i, source);
        const float h = p.size[i] / 2.0f;
        // Rotation is in clockwise degrees, hence the sign change for the counterclockwise sine
        // and cosine. With size 10 and rotation 90, h is 5, c is 0 and s is -1, so the bottom-left
        // corner lands at (-5, 5) from the centre.
        const float a = -p.rotation[i] * kPi / 180.0f;
        const float c = std::cos(a);
        const float s = std::sin(a);
        V3F_C4B_T2F_Quad& quad = _quads[i];
        quad.bl.vertices.x = -h * c + h * s + at.x;
        quad.bl.vertices.y = -h * s - h * c + at.y;
        quad.br.vertices.x = h * c + h * s + at.x;
        quad.br.vertices.y = h * s - h * c + at.y;
        quad.tr.vertices.x = h * c - h * s + at.x;
        quad.tr.vertices.y = h * s + h * c + at.y;
        quad.tl.vertices.x = -h * c - h * s + at.x;
        quad.tl.vertices.y = -h * s + h * c + at.y;
    }
    for (int i = 0; i < _particleCount; ++i) {
        const float alpha = p.colorA[i];
        // With premultiplied colour the channels are scaled by alpha as well: red 1.0 at alpha 0.5
        // is stored as 127, otherwise as 255.
        const float tint = source.opacityModifyRGB ? alpha : 1.0f;
        const RGBAByteColor color(channelByte(p.colorR[i] * tint * 255.0f), channelByte(p.colorG[i] * tint * 255.0f),
                                  channelByte(p.colorB[i] * tint * 255.0f), channelByte(alpha * 255.0f));
        _quads[i].bl.colors = _quads[i].br.colors = _quads[i].tl.colors = _quads[i].tr.colors = color;
    }
}

// Builds pending quads first. Only the first _particleCount entries are current, and the pointer
// is invalid once the capacity grows.
const V3F_C4B_T2F_Quad* ParticleSystemQuad::getQuads() const
{
    makeDueQuads();
    return _quads;
}

// ---- drawing and capacity ----

void ParticleSystemQuad::draw(Renderer* renderer, const Mat4& transform, std::uint32_t flags)
{
    if (renderer == nullptr || _particleCount <= 0) return;
    makeDueQuads();
    // Without a texture the command samples texture name 0 instead of dereferencing a null texture.
    if (_texture != nullptr) {
        _quadCommand.init(_globalZOrder, _texture, getGLProgramState(), _blendFunc, _quads, _particleCount, transform,
                          flags);
    } else {
        _quadCommand.init(_globalZOrder, GLuint(0), getGLProgramState(), _blendFunc, _quads, _particleCount, transform,
                          flags);
    }
    renderer->addCommand(&_quadCommand);
}

// Growing past the allocation replaces all arrays and buffers; any other accepted count just
// changes the limit. Both ways recompute the emission rate, overwriting one set by hand, and reset
// the system.
void ParticleSystemQuad::setTotalParticles(int totalParticles)
{
    if (totalParticles < 0 || totalParticles > MAX_PARTICLES) {
        log("ParticleSystemQuad: %d particles are outside 0..%d; refused", totalParticles, MAX_PARTICLES);
        return;
    }
    // Compared with the allocation, not the current count: with 100 allocated, going to 40 and
    // then 80 reuses the arrays, and only a count above 100 reallocates.
    if (totalParticles > _allocatedParticles) {
        // The live particles are lost with the old arrays.
        _particleCount = 0;
        _particleData.release();
        // The quads are replaced only once the particle arrays have succeeded, so after either
        // failure the old quads still match _allocatedParticles.
        if (!_particleData.init(totalParticles) || !allocateQuads(totalParticles)) {
            log("ParticleSystemQuad: cannot grow to %d particles; the old capacity is kept", totalParticles);
            // The failed attempt may have left arrays allocated, and init expects them released
            // first.
            _particleData.release();
            if (!_particleData.init(_allocatedParticles)) _allocatedParticles = _totalParticles = 0;
            return;
        }
        _allocatedParticles = totalParticles;
        // Must be set before the three calls below, which all size their work by it.
        _totalParticles = totalParticles;
        initIndices();
        setupBuffers();
        updateTexCoords();
    } else {
        _totalParticles = totalParticles;
    }
    updateEmissionRateFromLife();
    // On a shrink more particles may be alive than the new limit allows; the reset makes them die
    // at the next step.
    resetSystem();
}

std::string ParticleSystemQuad::getDescription() const
{
    return StringUtils::format("<ParticleSystemQuad | Tag = %d, Total Particles = %d>", _tag, _totalParticles);
}

// ---- snow ----

ParticleSnow* ParticleSnow::createWithTotalParticles(int numberOfParticles)
{
    // Returns null for a refused count or a failed allocation, like the quad system's create.
    auto* system = new (std::nothrow) ParticleSnow();
    if (system == nullptr) return nullptr;
    if (!system->initWithTotalParticles(numberOfParticles)) {
        delete system;
        return nullptr;
    }
    system->autorelease();
    return system;
}

bool ParticleSnow::initWithTotalParticles(int numberOfParticles)
{
    if (!ParticleSystemQuad::initWithTotalParticles(numberOfParticles)) return false;
    _duration = DURATION_INFINITY;
    _emitterMode = Mode::GRAVITY;
    setGravity(Vec2(0.0f, -1.0f));
    setSpeed(5.0f);
    setSpeedVariance(1.0f);
    setRadialAcceleration(0.0f);
    setRadialAccelVariance(1.0f);
    setTangentialAcceleration(0.0f);
    setTangentialAccelVariance(1.0f);
    const Size win = _director->getWinSize();
    // Emission is centred 10 units above the top edge and varies by half the width: in a window
    // 800 wide, x runs from 0 to 800.
    setPosition(win.width / 2.0f, win.height + 10.0f);
    _posVar = Vec2(win.width / 2.0f, 0.0f);
    // With the variance below, lives range from 30 to 60 seconds.
    _life = 45.0f;
    _lifeVar = 15.0f;
    _angle = -90.0f;
    _angleVar = 5.0f;
    _startSize = 10.0f;
    _startSizeVar = 5.0f;
    _endSize = START_SIZE_EQUAL_TO_END_SIZE;
    // At 10 births a second and a mean life of 45 seconds, about 450 flakes would be alive at
    // once, so with a smaller capacity it is the capacity that limits the snowfall.
    _emissionRate = 10.0f;
    _startColor = RGBAFloatColor(1.0f, 1.0f, 1.0f, 1.0f);
    _startColorVar = RGBAFloatColor();
    _endColor = RGBAFloatColor(1.0f, 1.0f, 1.0f, 0.0f);
    _endColorVar = RGBAFloatColor();
    Texture2D* texture = getDefaultTexture();
    if (texture != nullptr) setTexture(texture);
    // Comes after setTexture, which adjusts the blend function itself, so this choice is applied
    // last.
    setBlendAdditive(false);
    return true;
}

// The image is generated on the first call and found in the cache afterwards. Returns null without
// a cache or when the image cannot be made; the snow then keeps working without a texture.
Texture2D* ParticleSnow::getDefaultTexture()
{
    static const char* const key = "/__firePngData";
    TextureCache* cache = Director::getInstance()->getTextureCache();
    if (cache == nullptr) return nullptr;
    if (Texture2D* cached = cache->getTextureForKey(key)) return cached;
    // 32 x 32 white, premultiplied, opaque at the centre and fading smoothly to nothing at the edge.
    constexpr int side = 32;
    std::vector<unsigned char> pixels(side * side * 4);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            // Measured from texel centres and scaled to the half width, so x = 0 gives -0.96875
            // and x = 31 gives 0.96875, symmetric about the middle.
            const float dx = (static_cast<float>(x) + 0.5f - side / 2.0f) / (side / 2.0f);
            const float dy = (static_cast<float>(y) + 0.5f - side / 2.0f) / (side / 2.0f);
            // Corners lie farther than 1 from the centre, about 1.37, and would go negative
            // without the clamp.
            const float t = std::max(0.0f, 1.0f - std::sqrt(dx * dx + dy * dy));
            // The smoothstep curve is flat at both ends, so no ring shows at the rim; t = 0.5
            // gives 0.5 and a stored 127.
            const auto alpha = static_cast<unsigned char>(t * t * (3.0f - 2.0f * t) * 255.0f);
            unsigned char* texel = &pixels[static_cast<std::size_t>((y * side + x) * 4)];
            texel[0] = texel[1] = texel[2] = texel[3] = alpha;
        }
    }
    auto* image = new (std::nothrow) Image();
    Texture2D* texture = nullptr;
    if (image != nullptr && image->initWithRawData(pixels.data(), static_cast<int64_t>(pixels.size()), side, side, 8,
                                                   true)) {
        texture = cache->addImage(image, key);
    }
    if (image != nullptr) image->release();
    return texture;
}

} // namespace engine
