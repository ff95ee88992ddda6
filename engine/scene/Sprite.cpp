/*
 * Turns a texture rectangle, flips, colour and content size into vertices, in one of four render
 * modes: plain quad, batched quad, nine-slice grid or polygon mesh. Setters store their inputs,
 * then call updateStretchFactor and rebuildGeometry in that order, since the geometry reads the
 * factor. A plain quad is only marked stale, so refreshQuad must run before _quad is read or
 * before the mode, texture or mesh it depends on changes. Stand-alone sprites submit the triangles
 * of _polyInfo in draw(), while batched ones write _quad into the shared atlas from
 * updateTransform().
 */
#include "engine/scene/Sprite.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/Image.h"
#include "engine/foundation/Log.h"
#include "engine/foundation/StringUtils.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureAtlas.h"
#include "engine/renderer/TextureCache.h"
#include "engine/scene/Animation.h"
#include "engine/scene/AnimationCache.h"
#include "engine/scene/Camera.h"
#include "engine/scene/SpriteBatchNode.h"
#include "engine/scene/SpriteFrame.h"
#include "engine/scene/SpriteFrameCache.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <unordered_set>
#include <utility>

namespace engine {

namespace {

const char* const kWhiteTextureKey = "/en_2x2_white_image";

// A sprite asked of a frame no sheet holds draws nothing: said once per name, so missing art is found without
// a line every frame.
SpriteFrame* namedFrame(const std::string& name)
{
    SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(name);
    static std::unordered_set<std::string> missing;
    // The insert is reached only for a missing, non-empty name, so found names never enter the
    // set.
    if (frame == nullptr && !name.empty() && missing.insert(name).second) {
        log("WARNING: Sprite: no sprite frame \"%s\"", name.c_str());
    }
    return frame;
}
// A 4 by 4 grid of vertices, shared between neighbouring slices.
constexpr int kSlice9VertexCount = 16;
// Nine slices of two triangles with three indices each.
constexpr int kSlice9IndexCount = 54;

TextureCache* textureCache()
{
    return Director::getInstance()->getTextureCache();
}

float contentScaleFactor()
{
    return Director::getInstance()->getContentScaleFactor();
}

Rect scaled(const Rect& rect, float factor)
{
    return Rect(rect.origin.x * factor, rect.origin.y * factor, rect.size.width * factor, rect.size.height * factor);
}

// content / original, never negative; a zero original leaves the rectangle unscaled.
float quadStretch(float content, float original)
{
    // Content 150 over an original 100 gives 1.5; a negative content is floored at 0.
    return original > 0.0f ? std::max(0.0f, content / original) : 1.0f;
}

// The centre's share of what the content leaves after the fixed sides; zero for a centre without extent.
float sliceStretch(float content, float original, float size, float centreStart, float centreSize)
{
    const float denominator = size * centreSize;
    if (denominator <= 0.0f) return 0.0f;
    // The sides are the trimmed margin plus the two fixed borders. With original and size 30, a
    // centre from 1/3 spanning 1/3 and content 60, the sides take 10 + 10 and the centre stretches
    // by (60 - 20) / 10 = 4.
    const float sides = (original - size) + size * centreStart + size * (1.0f - centreStart - centreSize);
    return std::max(0.0f, (content - sides) / denominator);
}

// No corners, or corners all on one point: no pixel is covered under any transform. A normal quad differs at its
// second corner, so the test costs one comparison.
bool coversNoPixel(const TrianglesCommand::Triangles& triangles)
{
    // Must come before the read of verts[0], which an empty mesh does not have.
    if (triangles.vertCount == 0) return true;
    const Vec3& first = triangles.verts[0].vertices;
    for (int i = 1; i < triangles.vertCount; ++i) {
        const Vec3& corner = triangles.verts[i].vertices;
        if (corner.x != first.x || corner.y != first.y || corner.z != first.z) return false;
    }
    return true;
}

void setQuadPositions(V3F_C4B_T2F_Quad* quad, float x1, float y1, float x2, float y2, float z = 0.0f)
{
    quad->bl.vertices = Vec3(x1, y1, z);
    quad->br.vertices = Vec3(x2, y1, z);
    quad->tl.vertices = Vec3(x1, y2, z);
    quad->tr.vertices = Vec3(x2, y2, z);
}

} // namespace

// ---- creation ----

template <typename Init>
Sprite* Sprite::createWith(Init&& init)
{
    auto* sprite = new (std::nothrow) Sprite();
    if (sprite == nullptr) return nullptr;
    // A sprite whose initialiser fails was never autoreleased, so it is deleted directly. A
    // successful one is handed over autoreleased, and the caller must retain it or give it a
    // parent to keep it.
    if (!init(sprite)) {
        delete sprite;
        return nullptr;
    }
    sprite->autorelease();
    return sprite;
}

Sprite* Sprite::create()
{
    return createWith([](Sprite* sprite) { return sprite->init(); });
}

Sprite* Sprite::create(const std::string& fileName)
{
    return createWith([&](Sprite* sprite) { return sprite->initWithFile(fileName); });
}

Sprite* Sprite::createWithTexture(Texture2D* texture)
{
    return createWith([&](Sprite* sprite) { return sprite->initWithTexture(texture); });
}

Sprite* Sprite::createWithTexture(Texture2D* texture, const Rect& rect, bool rotated)
{
    return createWith([&](Sprite* sprite) { return sprite->initWithTexture(texture, rect, rotated); });
}

Sprite* Sprite::createWithSpriteFrame(SpriteFrame* frame)
{
    return createWith([&](Sprite* sprite) { return sprite->initWithSpriteFrame(frame); });
}

Sprite* Sprite::createWithSpriteFrameName(const std::string& name)
{
    // An unknown name yields a null frame, which initWithSpriteFrame refuses, so the caller gets
    // null.
    return createWithSpriteFrame(namedFrame(name));
}

Sprite::Sprite() = default;

Sprite::~Sprite()
{
    freeSlice9Arrays();
    if (_spriteFrame != nullptr) _spriteFrame->release();
    if (_texture != nullptr) _texture->release();
}

// ---- initialisers ----

bool Sprite::init()
{
    (void)initWithTexture(nullptr, Rect::ZERO);
    // The zero rectangle leaves all four corners on one point, so draw() submits nothing until a
    // rectangle with some extent is set.
    return true;
}

bool Sprite::initWithTexture(Texture2D* texture)
{
    const Rect rect = texture != nullptr ? Rect(Vec2(), texture->getContentSize()) : Rect::ZERO;
    return initWithTexture(texture, rect, false);
}

bool Sprite::initWithTexture(Texture2D* texture, const Rect& rect)
{
    return initWithTexture(texture, rect, false);
}

bool Sprite::initWithTexture(Texture2D* texture, const Rect& rect, bool rotated)
{
    const bool result = Node::init();
    if (result) {
        _batchNode = nullptr;
        _recursiveDirty = false;
        setDirty(false);
        _opacityModifyRGB = true;
        _flippedX = _flippedY = false;
        _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
        setAnchorPoint(Vec2(0.5f, 0.5f));
        _offsetPosition = Vec2();
        _quad = V3F_C4B_T2F_Quad();
        const RGBAByteColor white(255, 255, 255, 255);
        // The colours are set before setTexture because that call can recolour the quad through
        // updateBlendFunc.
        _quad.bl.colors = _quad.br.colors = _quad.tl.colors = _quad.tr.colors = white;
        setTexture(texture);
        setTextureRect(rect, rotated, rect.size);
        // Settles the sprite as stand-alone: no atlas, index -1 and corner positions in its own
        // space.
        setBatchNode(nullptr);
    }
    // setBatchNode has just cleared both marks. Setting them again makes the first updateTransform
    // after joining a batch write the quad.
    _recursiveDirty = true;
    setDirty(true);
    return result;
}

bool Sprite::initWithFile(const std::string& fileName)
{
    if (fileName.empty()) return false;
    _fileName = fileName;
    // Type 0 goes with an image file in _fileName, type 1 with a sprite frame name.
    _fileType = 0;
    TextureCache* cache = textureCache();
    Texture2D* texture = cache != nullptr ? cache->addImage(fileName) : nullptr;
    if (texture == nullptr) return false;
    return initWithTexture(texture, Rect(Vec2(), texture->getContentSize()));
}

bool Sprite::initWithFile(const std::string& fileName, const Rect& rect)
{
    if (fileName.empty()) return false;
    _fileName = fileName;
    _fileType = 0;
    TextureCache* cache = textureCache();
    Texture2D* texture = cache != nullptr ? cache->addImage(fileName) : nullptr;
    if (texture == nullptr) return false;
    return initWithTexture(texture, rect);
}

bool Sprite::initWithSpriteFrameName(const std::string& name)
{
    if (name.empty()) return false;
    _fileName = name;
    _fileType = 1;
    return initWithSpriteFrame(namedFrame(name));
}

bool Sprite::initWithSpriteFrame(SpriteFrame* frame)
{
    if (frame == nullptr) return false;
    const bool result = initWithTexture(frame->getTexture(), frame->getRect(), frame->isRotated());
    // Adds what the bare rectangle lacks: trim offset, untrimmed size, and the frame's mesh,
    // anchor and centre rectangle where it has them.
    setSpriteFrame(frame);
    return result;
}

bool Sprite::initWithPolygon(const PolygonInfo& info)
{
    TextureCache* cache = textureCache();
    Texture2D* texture = cache != nullptr ? cache->addImage(info.filename) : nullptr;
    if (texture == nullptr || !initWithTexture(texture)) return false;
    // Writes a pending quad now; done later, rebuildQuad would hand the quad to _polyInfo and
    // replace the mesh assigned next.
    refreshQuad();
    _polyInfo = info;
    _renderMode = RenderMode::POLYGON;
    const float factor = contentScaleFactor();
    // Converts pixels to points, so a width of 100 at factor 2 becomes 50. The Node version is
    // called to skip the stretching and rebuild of the sprite's own override.
    Node::setContentSize(Size(info.rect.size.width / factor, info.rect.size.height / factor));
    return true;
}

// ---- texture and rectangle ----

Texture2D* Sprite::whiteTexture()
{
    TextureCache* cache = textureCache();
    if (cache == nullptr) return nullptr;
    if (Texture2D* cached = cache->getTextureForKey(kWhiteTextureKey)) return cached;
    unsigned char pixels[16];
    // Two by two pixels of four bytes make 16, all at full value: opaque white.
    std::memset(pixels, 0xFF, sizeof(pixels));
    auto* image = new (std::nothrow) Image();
    if (image == nullptr) return nullptr;
    Texture2D* texture = nullptr;
    if (image->initWithRawData(pixels, sizeof(pixels), 2, 2, 8, false)) {
        texture = cache->addImage(image, kWhiteTextureKey);
    }
    image->release();
    return texture;
}

void Sprite::setTexture(Texture2D* texture)
{
    // A program state that is already set is kept, so a custom shader survives a change of
    // texture.
    if (_glProgramState == nullptr) {
        const std::string name = GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP;
        setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(name, texture));
    }
    if (texture == nullptr) texture = whiteTexture();
    // A batched sprite draws with the atlas's texture, so its own stays as it is.
    if (_renderMode == RenderMode::QUAD_BATCHNODE) return;
    if (texture == _texture) return;
    // A quad left to be written takes its texture coordinates from the texture it was set up with.
    refreshQuad();
    if (texture != nullptr) texture->retain();
    if (_texture != nullptr) _texture->release();
    _texture = texture;
    // The blend function and the colour premultiplication both follow the new texture's alpha
    // format.
    updateBlendFunc();
}

void Sprite::setTexture(const std::string& fileName)
{
    TextureCache* cache = textureCache();
    Texture2D* texture = cache != nullptr ? cache->addImage(fileName) : nullptr;
    setTexture(texture);
    // The old frame's trim offset would shift the new picture, so it goes before the rectangle is
    // set.
    _unflippedOffsetPositionFromCenter = Vec2();
    setTextureRect(texture != nullptr ? Rect(Vec2(), texture->getContentSize()) : Rect::ZERO);
}

void Sprite::setTextureRect(const Rect& rect)
{
    setTextureRect(rect, false, rect.size);
}

void Sprite::setTextureRect(const Rect& rect, bool rotated, const Size& untrimmedSize)
{
    _rectRotated = rotated;
    // The Node version is used because the override would rebuild from the old rectangle. Content
    // and original size end up equal, so any earlier stretch is dropped.
    Node::setContentSize(untrimmedSize);
    _originalContentSize = untrimmedSize;
    setVertexRect(rect);
    updateStretchFactor();
    rebuildGeometry();
}

Texture2D* Sprite::coordinateTexture() const
{
    // Coordinates are fractions of the texture really drawn from, which for a batched sprite is
    // the atlas's; null when it has no atlas.
    if (_renderMode != RenderMode::QUAD_BATCHNODE) return _texture;
    return _textureAtlas != nullptr ? _textureAtlas->getTexture() : nullptr;
}

void Sprite::setTextureCoords(const Rect& rect)
{
    // A rebuild still pending would later overwrite the coordinates set here. The rebuild itself
    // uses the overload below, so the two do not call each other in a loop.
    refreshQuad();
    setTextureCoords(rect, &_quad);
}

void Sprite::setTextureCoords(const Rect& rectInPoints, V3F_C4B_T2F_Quad* outQuad)
{
    Texture2D* texture = coordinateTexture();
    if (texture == nullptr) return;
    const Rect rect = scaled(rectInPoints, contentScaleFactor());
    const float atlasWidth = static_cast<float>(texture->getPixelsWide());
    const float atlasHeight = static_cast<float>(texture->getPixelsHigh());
    float rw = rect.size.width;
    float rh = rect.size.height;
    // The rectangle keeps the sprite's upright size, while its area in the texture lies on its
    // side. At factor 1, a rotated 40 by 20 rectangle at the origin of a 100 by 100 texture covers
    // u 0 to 0.2 and v 0 to 0.4.
    if (_rectRotated) std::swap(rw, rh);
    float left = rect.origin.x / atlasWidth;
    float right = (rect.origin.x + rw) / atlasWidth;
    float top = rect.origin.y / atlasHeight;
    float bottom = (rect.origin.y + rh) / atlasHeight;

    if (!_rectRotated) {
        // Mirroring swaps the coordinates and leaves the corner positions alone.
        if (_flippedX) std::swap(left, right);
        if (_flippedY) std::swap(top, bottom);
        outQuad->bl.texCoords = Tex2F(left, bottom);
        outQuad->br.texCoords = Tex2F(right, bottom);
        outQuad->tl.texCoords = Tex2F(left, top);
        outQuad->tr.texCoords = Tex2F(right, top);
        return;
    }
    // Stored a quarter turn: the sprite's left edge runs along the stored rectangle's top.
    if (_flippedX) std::swap(top, bottom);
    // The sprite's horizontal axis runs along v here, so the horizontal flip swaps top and bottom
    // and the vertical flip swaps left and right.
    if (_flippedY) std::swap(left, right);
    outQuad->bl.texCoords = Tex2F(left, top);
    outQuad->br.texCoords = Tex2F(left, bottom);
    outQuad->tl.texCoords = Tex2F(right, top);
    outQuad->tr.texCoords = Tex2F(right, bottom);
}

void Sprite::setVertexCoords(const Rect& rect, V3F_C4B_T2F_Quad* outQuad)
{
    Vec2 relative = _unflippedOffsetPositionFromCenter;
    if (_flippedX) relative.x = -relative.x;
    if (_flippedY) relative.y = -relative.y;
    // Turns an offset between centres into one from the lower left corner. With original width
    // 100, rectangle 60 and offset 5 the left margin is 5 + 20 = 25; flipped it is -5 + 20 = 15,
    // which was the right margin.
    _offsetPosition.x = relative.x + (_originalContentSize.width - _rect.size.width) / 2.0f;
    _offsetPosition.y = relative.y + (_originalContentSize.height - _rect.size.height) / 2.0f;
    if (_renderMode == RenderMode::QUAD_BATCHNODE) {
        // The batch node places the quad at its next transform update.
        setDirty(true);
        return;
    }
    if (_renderMode == RenderMode::QUAD) {
        // The trimmed margin grows with the content in a plain quad. Nine-slice borders have a
        // fixed size, so their offset is left unscaled.
        _offsetPosition.x *= _stretchFactor.x;
        _offsetPosition.y *= _stretchFactor.y;
    }
    const float x1 = _offsetPosition.x + rect.origin.x;
    const float y1 = _offsetPosition.y + rect.origin.y;
    setQuadPositions(outQuad, x1, y1, x1 + rect.size.width, y1 + rect.size.height);
}

// ---- stretching and geometry ----

void Sprite::updateStretchFactor()
{
    const Size& content = _contentSize;
    const Size& original = _originalContentSize;
    if (_renderMode == RenderMode::QUAD) {
        _stretchFactor = Vec2(quadStretch(content.width, original.width), quadStretch(content.height, original.height));
    } else if (_renderMode == RenderMode::SLICE9) {
        // Only the centre slice stretches, so the factor relates the room left between the borders
        // to the centre's own size. The batched and polygon modes keep whatever factor was last
        // computed.
        const Rect& centre = _centerRectNormalized;
        _stretchFactor = Vec2(
            sliceStretch(content.width, original.width, _rect.size.width, centre.origin.x, centre.size.width),
            sliceStretch(content.height, original.height, _rect.size.height, centre.origin.y, centre.size.height));
    }
}

void Sprite::rebuildGeometry()
{
    switch (_renderMode) {
    case RenderMode::QUAD:
        // Several setters in a row then cost one rebuild, made when the quad is next needed.
        _quadStale = true;
        break;
    case RenderMode::QUAD_BATCHNODE:
        // Rebuilt at once: the texture coordinates are written here, and setVertexCoords marks the
        // sprite dirty so that its positions follow in updateTransform.
        rebuildQuad();
        break;
    case RenderMode::SLICE9:
        rebuildSlice9();
        break;
    case RenderMode::POLYGON:
        break; // the mesh comes from the frame
    }
}

void Sprite::rebuildQuad()
{
    const float w = _rect.size.width;
    const float h = _rect.size.height;
    // With stretching the quad grows by the factor. Without it the quad keeps its size and is
    // centred, so an untrimmed width of 100 in a content width of 200 starts at 50.
    const Rect vertexRect =
        _stretchEnabled ? Rect(0.0f, 0.0f, w * _stretchFactor.x, h * _stretchFactor.y)
                        : Rect((_contentSize.width - _originalContentSize.width) / 2.0f,
                               (_contentSize.height - _originalContentSize.height) / 2.0f, w, h);
    setTextureCoords(_rect, &_quad);
    setVertexCoords(vertexRect, &_quad);
    // draw() reads its triangles from _polyInfo, so the finished quad has to be handed over to it.
    _polyInfo.setQuad(&_quad);
}

void Sprite::sliceTextureRects(Rect slices[9]) const
{
    const Rect& c = _centerRectNormalized;
    // Left, bottom, right and top edges of the centre as fractions, with y counted upwards as
    // _centerRectNormalized stores it.
    float a = c.origin.x, b = c.origin.y, cc = c.origin.x + c.size.width, d = c.origin.y + c.size.height;
    float width = _rect.size.width, height = _rect.size.height;
    // In a rotated frame the sprite's height runs along u and its width along v, so the fractions
    // change axes and the sizes swap.
    if (_rectRotated) {
        a = c.origin.y;
        b = 1.0f - (c.origin.x + c.size.width);
        cc = c.origin.y + c.size.height;
        d = 1.0f - c.origin.x;
        std::swap(width, height);
    }
    const float w0 = a * width, w1 = (cc - a) * width, w2 = (1.0f - cc) * width;
    const float h0 = b * height, h1 = (d - b) * height, h2 = (1.0f - d) * height;
    const float tu0 = _rect.origin.x, tu1 = tu0 + w0, tu2 = tu1 + w1;
    // Row 0 is the bottom of the sprite but lies furthest down the texture. A 30 high rectangle at
    // v 0 with borders of 10 gives tv2 = 0, tv1 = 10 and tv0 = 20.
    const float tv2 = _rect.origin.y, tv1 = tv2 + h2, tv0 = tv1 + h1;
    if (!_rectRotated) {
        const float us[3] = {tu0, tu1, tu2}, ws[3] = {w0, w1, w2};
        const float vs[3] = {tv0, tv1, tv2}, hs[3] = {h0, h1, h2};
        for (int i = 0; i < 9; ++i) slices[i] = Rect(us[i % 3], vs[i / 3], ws[i % 3], hs[i / 3]);
        return;
    }
    // Width and height handed over swapped, as setTextureCoords expects of rotated rectangles.
    const float us[3] = {tu0, tu1, tu2}, ws[3] = {w0, w1, w2};
    const float vs[3] = {tv2, tv1, tv0}, hs[3] = {h2, h1, h0};
    for (int i = 0; i < 9; ++i) slices[i] = Rect(us[i / 3], vs[i % 3], hs[i % 3], ws[i / 3]);
}

void Sprite::sliceVertexRects(Rect slices[9]) const
{
    const Rect& c = _centerRectNormalized;
    const float w = _rect.size.width, h = _rect.size.height;
    // The outer columns and rows keep their size in points; only the centre is multiplied by the
    // stretch factor.
    float x0s = w * c.origin.x, x2s = w * (1.0f - c.origin.x - c.size.width);
    float y0s = h * c.origin.y, y2s = h * (1.0f - c.origin.y - c.size.height);
    const float x1s = w * c.size.width * _stretchFactor.x;
    const float y1s = h * c.size.height * _stretchFactor.y;
    // Too little room for both sides: each takes half and the centre vanishes.
    if (_contentSize.width < x0s + x2s) x0s = x2s = _contentSize.width / 2.0f;
    // For instance, borders of 10 and 20 in a content size of 24 both become 12.
    if (_contentSize.height < y0s + y2s) y0s = y2s = _contentSize.height / 2.0f;

    // A flip lays the columns out in reverse. Borders of 10 and 20 around a centre of 40 give x1 =
    // 20 and x2 = 60, so the left slice lands at 60 and the right one at 0. setTextureCoords
    // mirrors the picture inside the slices.
    const float x1 = _flippedX ? x2s : x0s, x2 = x1 + x1s;
    const float y1 = _flippedY ? y2s : y0s, y2 = y1 + y1s;
    const float xs[3] = {_flippedX ? x2 : 0.0f, x1, _flippedX ? 0.0f : x2};
    const float ys[3] = {_flippedY ? y2 : 0.0f, y1, _flippedY ? 0.0f : y2};
    const float widths[3] = {x0s, x1s, x2s};
    const float heights[3] = {y0s, y1s, y2s};
    for (int i = 0; i < 9; ++i) slices[i] = Rect(xs[i % 3], ys[i / 3], widths[i % 3], heights[i / 3]);
}

void Sprite::rebuildSlice9()
{
    // Nothing can be written until setCenterRectNormalized has allocated both arrays.
    if (_trianglesVertex == nullptr || _trianglesIndex == nullptr) return;
    Rect textureSlices[9];
    Rect vertexSlices[9];
    sliceTextureRects(textureSlices);
    sliceVertexRects(vertexSlices);
    for (int i = 0; i < 9; ++i) {
        // Starting from a copy of _quad gives the slice's corners the sprite's current colours.
        V3F_C4B_T2F_Quad slice = _quad;
        setTextureCoords(textureSlices[i], &slice);
        setVertexCoords(vertexSlices[i], &slice);
        if (i != 0 && i != 2 && i != 6 && i != 8) continue;
        // The four corner slices hold every grid vertex; a flip moves a slice to the mirrored corner.
        int corner = i;
        // Swaps corner 0 with 2 and 6 with 8; the vertical flip below swaps 0 with 6 and 2 with 8.
        if (_flippedX) corner = corner % 3 == 0 ? corner + 2 : corner - 2;
        if (_flippedY) corner = corner < 3 ? corner + 6 : corner - 6;
        // Maps a slice to its lower left vertex in rows of four: corners 0, 2, 6 and 8 start at 0,
        // 2, 8 and 10. Adding 4 goes up one row, so corner 8 fills vertices 10, 11, 14 and 15.
        const int base = (corner * 4) / 3;
        _trianglesVertex[base] = slice.bl;
        _trianglesVertex[base + 1] = slice.br;
        _trianglesVertex[base + 4] = slice.tl;
        _trianglesVertex[base + 5] = slice.tr;
    }
    TrianglesCommand::Triangles mesh;
    mesh.verts = _trianglesVertex;
    mesh.indices = _trianglesIndex;
    mesh.vertCount = kSlice9VertexCount;
    mesh.indexCount = kSlice9IndexCount;
    // The mesh points into the sprite's own arrays, so they must outlive its use in _polyInfo.
    _polyInfo.setTriangles(mesh);
}

void Sprite::writeSlice9Indices()
{
    for (int i = 0; i < 9; ++i) {
        // The integer division skips the last vertex of a row, which starts no slice: slice 2
        // begins at 2, slice 3 at 4 and slice 4 at 5. Slice 0 gets the triangles 4, 0, 5 and 1, 5,
        // 0.
        const auto base = static_cast<unsigned short>((i * 4) / 3);
        const unsigned short pattern[6] = {static_cast<unsigned short>(base + 4), base,
                                           static_cast<unsigned short>(base + 5), static_cast<unsigned short>(base + 1),
                                           static_cast<unsigned short>(base + 5), base};
        std::memcpy(_trianglesIndex + i * 6, pattern, sizeof(pattern));
    }
}

void Sprite::freeSlice9Arrays()
{
    delete[] _trianglesVertex;
    delete[] _trianglesIndex;
    // Cleared so that a second call deletes nothing and rebuildSlice9 can tell that there is no
    // grid.
    _trianglesVertex = nullptr;
    _trianglesIndex = nullptr;
}

// ---- centre rectangle and stretching ----

void Sprite::setCenterRectNormalized(const Rect& rect)
{
    // Polygon meshes and batched quads cannot be sliced, so the call is ignored for them.
    if (_renderMode != RenderMode::QUAD && _renderMode != RenderMode::SLICE9) return;
    // Callers count y from the top, the geometry from the bottom: an origin of 0.2 with height 0.5
    // is stored as 1 - 0.2 - 0.5 = 0.3.
    const Rect stored(rect.origin.x, 1.0f - rect.origin.y - rect.size.height, rect.size.width, rect.size.height);
    if (_centerRectNormalized.equals(stored)) return;
    // A quad pending from plain mode is written before the mode changes, because written
    // afterwards it would replace the grid in _polyInfo.
    refreshQuad();
    _centerRectNormalized = stored;
    // A centre covering the whole rectangle leaves no borders, so the sprite goes back to a plain
    // quad.
    if (stored.equals(Rect(0.0f, 0.0f, 1.0f, 1.0f))) {
        _renderMode = RenderMode::QUAD;
        _polyInfo.setQuad(&_quad); // stop borrowing the arrays before they go
        freeSlice9Arrays();
    } else if (_renderMode != RenderMode::SLICE9) {
        _trianglesVertex = new (std::nothrow) V3F_C4B_T2F[kSlice9VertexCount];
        _trianglesIndex = new (std::nothrow) unsigned short[kSlice9IndexCount];
        if (_trianglesVertex == nullptr || _trianglesIndex == nullptr) {
            freeSlice9Arrays();
            return;
        }
        _renderMode = RenderMode::SLICE9;
        // The indices depend only on the grid's shape, so they are written once per allocation and
        // kept through later rebuilds.
        writeSlice9Indices();
    }
    // Runs after the mode switch because the factor has a different formula in each of the two
    // modes.
    updateStretchFactor();
    rebuildGeometry();
    updateColor();
}

Rect Sprite::getCenterRectNormalized() const
{
    const Rect& r = _centerRectNormalized;
    // The same formula undoes the conversion of the setter: a stored 0.3 with height 0.5 gives
    // back 0.2.
    return Rect(r.origin.x, 1.0f - r.origin.y - r.size.height, r.size.width, r.size.height);
}

void Sprite::setCenterRect(const Rect& rect)
{
    if (_renderMode != RenderMode::QUAD && _renderMode != RenderMode::SLICE9) return;
    if (_originalContentSize.equals(Size::ZERO)) return;
    const float w = _rect.size.width, h = _rect.size.height;
    // A rectangle without extent would make the divisions below meaningless, so the centre stays
    // as it was.
    if (w <= 0.0f || h <= 0.0f) return;
    // In a 40 by 40 rectangle, a centre at 10, 10 of size 20 by 20 becomes 0.25, 0.25, 0.5, 0.5.
    setCenterRectNormalized(Rect(rect.origin.x / w, rect.origin.y / h, rect.size.width / w, rect.size.height / h));
}

Rect Sprite::getCenterRect() const
{
    const Rect r = getCenterRectNormalized();
    const float w = _rect.size.width, h = _rect.size.height;
    return Rect(r.origin.x * w, r.origin.y * h, r.size.width * w, r.size.height * h);
}

void Sprite::setStretchEnabled(bool enabled)
{
    if (_stretchEnabled == enabled) return;
    _stretchEnabled = enabled;
    // Slicing only makes sense with stretching, so a nine-slice sprite returns to a plain quad
    // here.
    if (!enabled) setCenterRectNormalized(Rect(0.0f, 0.0f, 1.0f, 1.0f));
    // Needed even after the call above, which returns early when the centre already covered the
    // whole rectangle.
    updateStretchFactor();
    rebuildGeometry();
}

void Sprite::setContentSize(const Size& size)
{
    Node::setContentSize(size);
    // _originalContentSize is not touched by this setter, so the new size measured against it
    // gives the stretch.
    updateStretchFactor();
    rebuildGeometry();
}

// ---- sprite frames ----

void Sprite::setSpriteFrame(const std::string& name)
{
    if (name.empty()) return;
    // A name the cache does not know gives null, which the overload ignores, so the present frame
    // stays.
    setSpriteFrame(SpriteFrameCache::getInstance()->getSpriteFrameByName(name));
}

void Sprite::setSpriteFrame(SpriteFrame* frame)
{
    if (frame == nullptr) return;
    // Setting the same frame again skips only the reference counting; its rectangle, offset and
    // mesh are applied anew.
    if (frame != _spriteFrame) {
        frame->retain();
        if (_spriteFrame != nullptr) _spriteFrame->release();
        _spriteFrame = frame;
    }
    // Stored before setTextureRect, whose geometry takes its trim margin from this offset.
    _unflippedOffsetPositionFromCenter = frame->getOffset();
    Texture2D* texture = frame->getTexture();
    if (texture != _texture) setTexture(texture);
    // A frame without a mesh must not keep showing the previous frame's polygon.
    if (_renderMode == RenderMode::POLYGON && !frame->hasPolygonInfo()) _renderMode = RenderMode::QUAD;
    _rectRotated = frame->isRotated();
    setTextureRect(frame->getRect(), _rectRotated, frame->getOriginalSize());
    if (frame->hasPolygonInfo()) {
        // setTextureRect may have left a quad pending; writing it after the next line would
        // discard the frame's mesh.
        refreshQuad();
        _polyInfo = frame->getPolygonInfo();
        _renderMode = RenderMode::POLYGON;
        // The frame's mesh arrives unmirrored. The flips need the polygon mode and the content
        // size set above, since they reflect the vertices across that size.
        if (_flippedX) flipX();
        if (_flippedY) flipY();
        // The mesh brings its own vertex colours, so the sprite's colour and opacity are written
        // over them.
        updateColor();
    }
    if (frame->hasAnchorPoint()) setAnchorPoint(frame->getAnchorPoint());
    // Comes last because the centre is divided by the new rectangle's size; in polygon mode the
    // call has no effect.
    if (frame->hasCenterRect()) setCenterRect(frame->getCenterRect());
}

bool Sprite::isFrameDisplayed(SpriteFrame* frame) const
{
    if (frame == nullptr || _texture == nullptr || frame->getTexture() == nullptr) return false;
    // Compares what is shown, not the frame pointer, so a different frame object with equal
    // texture, rectangle and offset also counts.
    return frame->getRect().equals(_rect) && frame->getTexture()->getName() == _texture->getName() &&
           frame->getOffset().equals(_unflippedOffsetPositionFromCenter);
}

SpriteFrame* Sprite::getSpriteFrame() const
{
    if (_spriteFrame != nullptr) return _spriteFrame;
    const float factor = contentScaleFactor();
    // Without a frame of its own, the sprite describes its current state as a new one, converting
    // points to pixels by the content scale factor.
    return SpriteFrame::createWithTexture(
        _texture, scaled(_rect, factor), _rectRotated,
        Vec2(_unflippedOffsetPositionFromCenter.x * factor, _unflippedOffsetPositionFromCenter.y * factor),
        Size(_originalContentSize.width * factor, _originalContentSize.height * factor));
}

void Sprite::setDisplayFrameWithAnimationName(const std::string& animationName, ssize_t frameIndex)
{
    if (animationName.empty()) return;
    Animation* animation = AnimationCache::getInstance()->getAnimation(animationName);
    if (animation == nullptr) {
        log("Sprite::setDisplayFrameWithAnimationName: no animation named %s", animationName.c_str());
        return;
    }
    const auto& frames = animation->getFrames();
    // Valid indices run from 0 to size - 1; anything else is logged and the current picture stays.
    if (frameIndex < 0 || frameIndex >= frames.size()) {
        log("Sprite::setDisplayFrameWithAnimationName: animation %s has no frame %zd", animationName.c_str(),
            frameIndex);
        return;
    }
    setSpriteFrame(frames.at(frameIndex)->getSpriteFrame());
}

// ---- mirroring ----

void Sprite::setFlippedX(bool flippedX)
{
    // This check matters in polygon mode, where flipX mirrors the vertices in place and a second
    // run would undo the first.
    if (_flippedX == flippedX) return;
    _flippedX = flippedX;
    flipX();
}

void Sprite::setFlippedY(bool flippedY)
{
    if (_flippedY == flippedY) return;
    _flippedY = flippedY;
    flipY();
}

void Sprite::flipX()
{
    if (_renderMode == RenderMode::QUAD_BATCHNODE) {
        setDirty(true);
    } else if (_renderMode == RenderMode::POLYGON) {
        V3F_C4B_T2F* verts = _polyInfo.triangles.verts;
        for (int i = 0; i < _polyInfo.triangles.vertCount; ++i) {
            // Reflects across the content width: at width 100, an x of 30 becomes 70.
            verts[i].vertices.x = _contentSize.width - verts[i].vertices.x;
        }
    } else {
        // The other modes rebuild from the unflipped inputs and read the flag, so it has to be set
        // before this call.
        rebuildGeometry();
    }
}

void Sprite::flipY()
{
    if (_renderMode == RenderMode::QUAD_BATCHNODE) {
        setDirty(true);
    } else if (_renderMode == RenderMode::POLYGON) {
        V3F_C4B_T2F* verts = _polyInfo.triangles.verts;
        for (int i = 0; i < _polyInfo.triangles.vertCount; ++i) {
            // Reflects across the content height: at height 40, a y of 10 becomes 30.
            verts[i].vertices.y = _contentSize.height - verts[i].vertices.y;
        }
    } else {
        rebuildGeometry();
    }
}

// ---- colour and blending ----

void Sprite::setOpacityModifyRGB(bool modify)
{
    if (_opacityModifyRGB == modify) return;
    _opacityModifyRGB = modify;
    // The vertex colours hold the multiplied values, so changing the rule means writing them
    // again.
    updateColor();
}

void Sprite::updateBlendFunc()
{
    // A missing texture counts as not premultiplied.
    const bool premultiplied = _texture != nullptr && _texture->hasPremultipliedAlpha();
    _blendFunc = premultiplied ? BlendFunc::ALPHA_PREMULTIPLIED : BlendFunc::ALPHA_NON_PREMULTIPLIED;
    setOpacityModifyRGB(premultiplied);
}

void Sprite::updateColor()
{
    RGBAByteColor colour(_displayedColor.r, _displayedColor.g, _displayedColor.b, _displayedOpacity);
    if (_opacityModifyRGB) {
        // Premultiplies and truncates: a red of 200 at opacity 128 becomes 100.
        colour.r = static_cast<std::uint8_t>(colour.r * _displayedOpacity / 255.0f);
        colour.g = static_cast<std::uint8_t>(colour.g * _displayedOpacity / 255.0f);
        colour.b = static_cast<std::uint8_t>(colour.b * _displayedOpacity / 255.0f);
    }
    V3F_C4B_T2F* verts = _polyInfo.triangles.verts;
    for (int i = 0; i < _polyInfo.triangles.vertCount; ++i) verts[i].colors = colour;
    // The quad is coloured even when another mesh is shown, because rebuildSlice9 copies its
    // colours and the atlas takes its vertices from it.
    _quad.bl.colors = _quad.br.colors = _quad.tl.colors = _quad.tr.colors = colour;
    if (_renderMode != RenderMode::QUAD_BATCHNODE) return;
    // Index -1 means no slot in the atlas yet; the dirty mark then leaves the upload to
    // updateTransform.
    if (_atlasIndex != -1 && _textureAtlas != nullptr) {
        _textureAtlas->updateQuad(&_quad, _atlasIndex);
    } else {
        setDirty(true);
    }
}

std::string Sprite::getDescription() const
{
    const Texture2D* texture = coordinateTexture();
    return StringUtils::format("<Sprite | Tag = %d, TextureID = %d>", _tag,
                               texture != nullptr ? static_cast<int>(texture->getName()) : 0);
}

// ---- drawing ----

void Sprite::draw(Renderer* renderer, const Mat4& transform, std::uint32_t flags)
{
    if (_texture == nullptr || renderer == nullptr) return;
    Camera* camera = Camera::getVisitingCamera();
    if (camera == nullptr) {
        // Without a visiting camera there is no view to test against, so the sprite counts as
        // visible.
        _insideBounds = true;
    } else if (camera != Camera::getDefaultCamera() || (flags & FLAG_TRANSFORM_DIRTY) != 0 ||
               camera->isViewProjectionUpdated()) {
        // Tested again only for a non-default camera, a moved sprite or a changed view; otherwise
        // the last answer is reused.
        _insideBounds = renderer->checkVisibility(transform, _contentSize);
    }
    if (!_insideBounds) return;
    // Placed after the visibility test, so a sprite out of view does not pay for a rebuild, and
    // before the triangles are read.
    refreshQuad();
    // An empty sprite, as the notification node is, would still cost a draw, for which a software driver compiles
    // a shader at the first frame.
    if (coversNoPixel(_polyInfo.triangles)) return;
    _trianglesCommand.init(_globalZOrder, _texture, getGLProgramState(), _blendFunc, _polyInfo.triangles, transform,
                           flags);
    // The renderer gets the command's address, so the command is a member that outlives this call
    // rather than a local.
    renderer->addCommand(&_trianglesCommand);
}

void Sprite::updateTransform()
{
    if (_dirty) {
        // A batch node's children are sprites, so a sprite parent is one inside the batch.
        auto* parentSprite = dynamic_cast<Sprite*>(_parent);
        if (!_visible || (parentSprite != nullptr && parentSprite->_shouldBeHidden)) {
            // A hidden sprite keeps its atlas slot and collapses to a point. The flag set next
            // hides its child sprites when they update.
            setQuadPositions(&_quad, 0.0f, 0.0f, 0.0f, 0.0f);
            _shouldBeHidden = true;
        } else {
            _shouldBeHidden = false;
            if (parentSprite == nullptr) {
                _transformToBatch = getNodeToParentTransform();
            } else {
                // Positions in the atlas are relative to the batch node, so the parent's matrix
                // comes first and must be up to date before its children are updated.
                Mat4::multiply(parentSprite->_transformToBatch, getNodeToParentTransform(), &_transformToBatch);
            }
            writeBatchedPositions();
            setTextureCoords(_rect);
        }
        // One upload carries both the positions and the texture coordinates written above.
        if (_textureAtlas != nullptr) _textureAtlas->updateQuad(&_quad, _atlasIndex);
        _recursiveDirty = false;
        setDirty(false);
    }
    Node::updateTransform();
}

void Sprite::writeBatchedPositions()
{
    const float* m = _transformToBatch.m;
    const float x1 = _offsetPosition.x, y1 = _offsetPosition.y;
    const float x2 = x1 + _rect.size.width, y2 = y1 + _rect.size.height;
    // The matrix is stored by columns: 0 and 1 hold the x axis, 4 and 5 the y axis, 12 and 13 the
    // translation. For a quarter turn moved by 10 in x, sr is 1 and sr2 is 1, so the point 5, 2
    // lands at 10 - 2 = 8 and 5.
    const float tx = m[12], ty = m[13], cr = m[0], sr = m[1], cr2 = m[5], sr2 = -m[4];
    // Depth comes straight from the sprite's own z and not from the matrix.
    const float z = _positionZ;
    _quad.bl.vertices = Vec3(x1 * cr - y1 * sr2 + tx, x1 * sr + y1 * cr2 + ty, z);
    _quad.br.vertices = Vec3(x2 * cr - y1 * sr2 + tx, x2 * sr + y1 * cr2 + ty, z);
    _quad.tl.vertices = Vec3(x1 * cr - y2 * sr2 + tx, x1 * sr + y2 * cr2 + ty, z);
    _quad.tr.vertices = Vec3(x2 * cr - y2 * sr2 + tx, x2 * sr + y2 * cr2 + ty, z);
}

// ---- batching ----

void Sprite::setBatchNode(SpriteBatchNode* batchNode)
{
    // Writes a pending quad under the old mode, before the batched mode changes both its texture
    // and its placement.
    refreshQuad();
    _batchNode = batchNode;
    if (batchNode != nullptr) {
        _renderMode = RenderMode::QUAD_BATCHNODE;
        // A starting value only; updateTransform replaces it for a visible sprite.
        _transformToBatch = Mat4::IDENTITY;
        _textureAtlas = batchNode->getTextureAtlas();
        return;
    }
    // A nine-slice sprite keeps its grid, while batched and polygon sprites fall back to the plain
    // quad.
    if (_renderMode != RenderMode::SLICE9) _renderMode = RenderMode::QUAD;
    _atlasIndex = -1;
    _textureAtlas = nullptr;
    _recursiveDirty = false;
    setDirty(false);
    const float x1 = _offsetPosition.x, y1 = _offsetPosition.y;
    // In a batch the corners were written in the batch node's space, so they are put back into the
    // sprite's own.
    setQuadPositions(&_quad, x1, y1, x1 + _rect.size.width, y1 + _rect.size.height);
}

bool Sprite::joinBatch(Node* child)
{
    // True tells the addChild overloads to go on. Outside a batch there is nothing to check or
    // register.
    if (_renderMode != RenderMode::QUAD_BATCHNODE || _batchNode == nullptr) return true;
    // A refused child is not added to the node tree either, which keeps the tree and the atlas in
    // step.
    if (!_batchNode->canBatch(child, "Sprite::addChild")) return false;
    // The cast relies on canBatch having accepted the child as a sprite.
    _batchNode->appendChild(static_cast<Sprite*>(child));
    if (!_reorderChildDirty) setReorderChildDirtyRecursively();
    return true;
}

void Sprite::addChild(Node* child, int localZOrder)
{
    if (joinBatch(child)) Node::addChild(child, localZOrder);
}

void Sprite::addChild(Node* child, int localZOrder, int tag)
{
    if (joinBatch(child)) Node::addChild(child, localZOrder, tag);
}

void Sprite::addChild(Node* child, int localZOrder, const std::string& name)
{
    if (joinBatch(child)) Node::addChild(child, localZOrder, name);
}

void Sprite::reorderChild(Node* child, int localZOrder)
{
    // Once the flag is set, the ancestors and the batch node have been told, so further reorders
    // before the next sort skip this.
    if (child != nullptr && _renderMode == RenderMode::QUAD_BATCHNODE && !_reorderChildDirty) {
        setReorderChildDirtyRecursively();
        if (_batchNode != nullptr) _batchNode->reorderBatch(true);
    }
    Node::reorderChild(child, localZOrder);
}

void Sprite::removeChild(Node* child, bool cleanup)
{
    // Only a child of this sprite has its quads in the atlas through it.
    auto* sprite = dynamic_cast<Sprite*>(child);
    if (sprite != nullptr && sprite->getParent() == this && _renderMode == RenderMode::QUAD_BATCHNODE &&
        _batchNode != nullptr) {
        // Done before the Node call, which cuts the parent link and may drop the last reference to
        // the child.
        _batchNode->removeSpriteFromAtlas(sprite);
    }
    Node::removeChild(child, cleanup);
}

void Sprite::removeAllChildrenWithCleanup(bool cleanup)
{
    if (_renderMode == RenderMode::QUAD_BATCHNODE && _batchNode != nullptr) {
        // The atlas entries go while the child list is still intact, because the Node call below
        // empties it.
        for (Node* child : _children) {
            if (auto* sprite = dynamic_cast<Sprite*>(child)) _batchNode->removeSpriteFromAtlas(sprite);
        }
    }
    Node::removeAllChildrenWithCleanup(cleanup);
}

void Sprite::markBatchDirty()
{
    // A set flag means this sprite and its child sprites are already marked, so several setters in
    // a row walk the subtree once. updateTransform clears it.
    if (_recursiveDirty) return;
    _recursiveDirty = true;
    setDirty(true);
    if (!_children.empty()) setDirtyRecursively(true);
}

void Sprite::setDirtyRecursively(bool value)
{
    _recursiveDirty = value;
    setDirty(value);
    for (Node* child : _children) {
        if (auto* sprite = dynamic_cast<Sprite*>(child)) sprite->setDirtyRecursively(true);
    }
}

void Sprite::setReorderChildDirtyRecursively()
{
    // Ends the recursion quickly where a branch of ancestors has been marked before.
    if (_reorderChildDirty) return;
    _reorderChildDirty = true;
    // Up through the sprite ancestors; the batch node itself is no sprite.
    for (Node* node = _parent; node != nullptr; node = node->getParent()) {
        auto* sprite = dynamic_cast<Sprite*>(node);
        if (sprite == nullptr) break;
        sprite->setReorderChildDirtyRecursively();
    }
}

void Sprite::sortAllChildren()
{
    if (!_reorderChildDirty) return;
    Node::sortAllChildren();
    if (_renderMode == RenderMode::QUAD_BATCHNODE) {
        // The atlas order covers the whole subtree, so in a batch the sort continues down through
        // the children.
        for (Node* child : _children) child->sortAllChildren();
    }
}

// ---- transform setters: the Node behaviour, then the batch dirty marks ----

void Sprite::setPosition(const Vec2& position)
{
    Node::setPosition(position);
    markBatchDirty();
}

void Sprite::setPosition(float x, float y)
{
    Node::setPosition(x, y);
    markBatchDirty();
}

void Sprite::setPositionZ(float positionZ)
{
    Node::setPositionZ(positionZ);
    // Batched vertices carry z themselves, so a change of depth needs the quad written again.
    markBatchDirty();
}

void Sprite::setRotation(float rotation)
{
    Node::setRotation(rotation);
    markBatchDirty();
}

void Sprite::setRotationSkewX(float rotationX)
{
    Node::setRotationSkewX(rotationX);
    markBatchDirty();
}

void Sprite::setRotationSkewY(float rotationY)
{
    Node::setRotationSkewY(rotationY);
    markBatchDirty();
}

void Sprite::setSkewX(float skewX)
{
    Node::setSkewX(skewX);
    markBatchDirty();
}

void Sprite::setSkewY(float skewY)
{
    Node::setSkewY(skewY);
    markBatchDirty();
}

void Sprite::setScaleX(float scaleX)
{
    Node::setScaleX(scaleX);
    markBatchDirty();
}

void Sprite::setScaleY(float scaleY)
{
    Node::setScaleY(scaleY);
    markBatchDirty();
}

void Sprite::setScale(float scale)
{
    Node::setScale(scale);
    markBatchDirty();
}

void Sprite::setScale(float scaleX, float scaleY)
{
    Node::setScale(scaleX, scaleY);
    markBatchDirty();
}

void Sprite::setAnchorPoint(const Vec2& anchorPoint)
{
    Node::setAnchorPoint(anchorPoint);
    // The anchor shifts the node's transform, from which the batched corners are computed.
    markBatchDirty();
}

void Sprite::setVisible(bool visible)
{
    Node::setVisible(visible);
    // In a batch, showing or hiding works by rewriting the quad, so the change only appears after
    // the next updateTransform.
    markBatchDirty();
}

void Sprite::setIgnoreAnchorPointForPosition(bool ignore)
{
    Node::setIgnoreAnchorPointForPosition(ignore);
}

} // namespace engine
