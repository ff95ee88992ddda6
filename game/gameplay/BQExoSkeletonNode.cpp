/*
 * Keeps one retained pose and turns it into a vertex array and an index array that go to the
 * renderer as a single triangles command. Each draw rebuilds the mesh first, so showFrame and
 * setOpacityFactor only change the inputs and their effect appears with the next draw or
 * updateMesh call. The arrays grow through reserve and are drawn at full capacity, whatever the
 * current number of parts. That is why updateMesh must leave every unused quad empty, and why zero
 * capacity is the sign that there is nothing to draw.
 */
#include "game/gameplay/BQExoSkeletonNode.h"

#include "engine/foundation/Log.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/Texture2D.h"
#include "game/gameplay/BQExoSkeletonData.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// Four corners make two triangles, hence six indices. With 16-bit indices, 65536 / 4 allows 16384
// parts, the last corner being index 65535.
constexpr int kVerticesPerPart = 4;
constexpr int kIndicesPerPart = 6;
// Indices are 16 bits wide.
constexpr int kMaxParts = 65536 / kVerticesPerPart;

} // namespace

BQExoSkeletonNode* BQExoSkeletonNode::create(BQExoSkeletonData* pose)
{
    auto* node = new (std::nothrow) BQExoSkeletonNode();
    if (node == nullptr) return nullptr;
    if (!node->initWithData(pose)) {
        // Not yet autoreleased, so the node is deleted directly; the destructor copes with a pose
        // or arrays that were never set.
        delete node;
        return nullptr;
    }
    node->autorelease();
    return node;
}

BQExoSkeletonNode::~BQExoSkeletonNode()
{
    // Balances the retain in initWithData.
    if (_pose != nullptr) _pose->release();
    delete[] _vertices;
    delete[] _indices;
}

bool BQExoSkeletonNode::init()
{
    const bool initialised = engine::Node::init();
    setGLProgramState(engine::GLProgramState::getOrCreateWithGLProgramName(
        engine::GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP));
    // Running init again drops an existing mesh, so updateMesh has to run before there is anything
    // to draw.
    releaseMesh();
    return initialised;
}

bool BQExoSkeletonNode::initWithData(BQExoSkeletonData* pose)
{
    if (!init()) return false;
    if (pose == nullptr) {
        engine::log("ERROR: BQExoSkeletonNode: no pose to draw");
        return false;
    }
    // Retaining before releasing keeps the pose alive when the same one is passed in again.
    pose->retain();
    if (_pose != nullptr) _pose->release();
    _pose = pose;
    updateMesh();
    return true;
}

void BQExoSkeletonNode::setFlippedX(bool flipped)
{
    // An unchanged flag returns early, so an x scale set elsewhere survives a repeated call.
    if (flipped == _flipped) return;
    _flipped = flipped;
    setScaleX(flipped ? -1.0f : 1.0f);
}

void BQExoSkeletonNode::releaseMesh()
{
    delete[] _vertices;
    delete[] _indices;
    _vertices = nullptr;
    _indices = nullptr;
    // The capacities must fall to zero together with the pointers: reserve would otherwise take
    // the null arrays for usable ones, and draw would submit them.
    _vertexCapacity = 0;
    _indexCapacity = 0;
}

bool BQExoSkeletonNode::reserve(int partCount)
{
    const int vertexCount = partCount * kVerticesPerPart;
    const int indexCount = partCount * kIndicesPerPart;
    // Room for 10 parts is 40 vertices and 60 indices, so a later pose of 7 parts reuses it. A
    // pose without parts on a fresh node passes here too and allocates nothing.
    if (_vertexCapacity >= vertexCount && _indexCapacity >= indexCount) return true;
    // Nothing is copied over, because updateMesh rewrites the quads straight after.
    delete[] _vertices;
    delete[] _indices;
    // Value-initialised: every vertex starts at the origin with zero colour and texture coordinates.
    _vertices = new (std::nothrow) engine::V3F_C4B_T2F[vertexCount]();
    _indices = new (std::nothrow) unsigned short[indexCount]();
    // One allocation can succeed while the other fails; releaseMesh frees whichever exists and
    // leaves a consistent empty mesh.
    if (_vertices == nullptr || _indices == nullptr) {
        releaseMesh();
        return false;
    }
    _vertexCapacity = vertexCount;
    _indexCapacity = indexCount;
    return true;
}

void BQExoSkeletonNode::updateMesh()
{
    if (_pose == nullptr) return;
    const std::vector<int>& partIndices = _pose->getPartIndices();
    const std::vector<engine::Mat4>& matrices = _pose->getMatrices();
    const std::vector<int>& alphas = _pose->getAlphas();
    const std::vector<BQExoSkeletonPart>& parts = _pose->getParts();
    // The shortest of the three parallel lists sets the count, so index i is valid in each of
    // them.
    int count = static_cast<int>(std::min({partIndices.size(), matrices.size(), alphas.size()}));
    if (count > kMaxParts) {
        engine::log("ERROR: BQExoSkeletonNode: %d parts do not fit one mesh; drawing %d", count, kMaxParts);
        count = kMaxParts;
    }
    if (!reserve(count)) {
        // The arrays are gone at this point and the capacity is zero, so draw queues nothing; the
        // next draw tries the allocation again.
        engine::log("ERROR: BQExoSkeletonNode: no memory for a mesh of %d parts", count);
        return;
    }

    const engine::V3F_C4B_T2F empty{};
    for (int i = 0; i < count; ++i) {
        engine::V3F_C4B_T2F* quad = _vertices + i * kVerticesPerPart;
        unsigned short* indices = _indices + i * kIndicesPerPart;
        const int partIndex = partIndices[i];
        // The range test comes first because the later tests index into parts. More than six
        // indices would spill into the next part's slot, and fewer than four corners would be read
        // past their end.
        const bool drawable = partIndex >= 0 && partIndex < static_cast<int>(parts.size()) &&
                              parts[partIndex].vertices.size() >= kVerticesPerPart &&
                              parts[partIndex].texCoords.size() >= kVerticesPerPart &&
                              parts[partIndex].indices.size() <= kIndicesPerPart;
        if (!drawable) {
            // Nothing to take the quad from: it collapses onto the origin, drawing nothing.
            if (!_loggedBadPart) {
                engine::log("ERROR: BQExoSkeletonNode: pose part %d is not a drawable part of the asset, skipped",
                            partIndex);
                // Set for the life of the node, since updateMesh runs on every draw and would
                // otherwise repeat the message each time.
                _loggedBadPart = true;
            }
            std::fill(quad, quad + kVerticesPerPart, empty);
            // All six indices name the quad's own first corner, for example 12 for the part at
            // position 3, so both triangles have no area.
            std::fill(indices, indices + kIndicesPerPart, static_cast<unsigned short>(i * kVerticesPerPart));
            continue;
        }
        const BQExoSkeletonPart& part = parts[partIndex];
        // A factor above 1 must not wrap the byte around to a faint part.
        const int scaled = static_cast<int>(_opacityFactor * static_cast<float>(alphas[i]));
        // With a factor of 1.5 an alpha of 200 becomes 300 and is held at 255; a bare cast to a
        // byte would give 44.
        const auto c = static_cast<std::uint8_t>(std::clamp(scaled, 0, 255));
        for (int j = 0; j < kVerticesPerPart; ++j) {
            engine::Vec3 position;
            // The fourth coordinate of 1 makes the matrix's translation apply to the corner.
            matrices[i].transformVector(part.vertices[j].x, part.vertices[j].y, part.vertices[j].z, 1.0f, &position);
            quad[j].vertices = position;
            // The alpha goes into the colour channels as well, because draw blends with GL_ONE for
            // the source: colour must already be scaled by alpha, or a fading part would stay
            // bright.
            quad[j].colors = engine::RGBAByteColor(c, c, c, c);
            quad[j].texCoords = part.texCoords[j];
        }
        for (std::size_t k = 0; k < part.indices.size(); ++k) {
            // Part indices count from the part's own first corner, so corner 2 of the part at
            // position 3 becomes 2 + 12 = 14.
            indices[k] = static_cast<unsigned short>(part.indices[k] + i * kVerticesPerPart);
        }
    }
    // Left over from a frame with more parts: the old indices now form empty triangles on these.
    std::fill(_vertices + count * kVerticesPerPart, _vertices + _vertexCapacity, empty);

    // Starting from zero puts the origin in the box: corners spanning x 20 to 50 give a box from 0
    // with width 50. Spare and collapsed quads lie on the origin too, so scanning the full
    // capacity does not widen it.
    float minX = 0.0f;
    float minY = 0.0f;
    float maxX = 0.0f;
    float maxY = 0.0f;
    for (int v = 0; v < _vertexCapacity; ++v) {
        const engine::Vec3& p = _vertices[v].vertices;
        minX = std::min(minX, p.x);
        minY = std::min(minY, p.y);
        maxX = std::max(maxX, p.x);
        maxY = std::max(maxY, p.y);
    }
    _meshBox = engine::Rect(minX, minY, maxX - minX, maxY - minY);
}

void BQExoSkeletonNode::draw(engine::Renderer* renderer, const engine::Mat4& transform, std::uint32_t flags)
{
    if (renderer == nullptr || _pose == nullptr) return;
    updateMesh();
    engine::Texture2D* texture = _pose->getAsset() != nullptr ? _pose->getAsset()->getTexture() : nullptr;
    if (texture == nullptr || _vertexCapacity == 0) return;
    // The command is a member because the renderer is handed its address, so it has to outlive
    // this call.
    _command.init(_globalZOrder, texture->getName(), getGLProgramState(), engine::BlendFunc{GL_ONE, GL_ONE_MINUS_SRC_ALPHA},
                  getTriangles(), transform, flags);
    renderer->addCommand(&_command);
}

void BQExoSkeletonNode::showFrame(int frameIndex, int animationIndex)
{
    BQExoSkeletonDataAsset* asset = _pose != nullptr ? _pose->getAsset() : nullptr;
    if (asset == nullptr || animationIndex < 0 || animationIndex >= static_cast<int>(asset->getAnimations().size())) {
        engine::log("ERROR: BQExoSkeletonNode::showFrame: no animation %d", animationIndex);
        return;
    }
    const BQExoSkeletonAnimation* animation = asset->getAnimations().at(animationIndex);
    if (frameIndex < 0 || frameIndex >= static_cast<int>(animation->frames.size())) {
        engine::log("ERROR: BQExoSkeletonNode::showFrame: animation %s has no frame %d", animation->name.c_str(),
                    frameIndex);
        return;
    }
    // Only the pose changes here; the arrays and the mesh box still describe the previous frame
    // until updateMesh runs.
    _pose->setPose(*animation->frames.at(frameIndex));
}

engine::TrianglesCommand::Triangles BQExoSkeletonNode::getTriangles() const
{
    engine::TrianglesCommand::Triangles triangles;
    // The pointers still belong to the node and go stale once reserve or releaseMesh replaces the
    // arrays.
    triangles.verts = _vertices;
    triangles.indices = _indices;
    triangles.vertCount = _vertexCapacity;
    triangles.indexCount = _indexCapacity;
    return triangles;
}
