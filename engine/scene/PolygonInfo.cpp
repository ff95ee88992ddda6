#include "engine/scene/PolygonInfo.h"

#include <cstring>
#include <new>

namespace engine {

namespace {

// Two triangles over the corners top-left, bottom-left, top-right, bottom-right; shared by every quad mesh.
unsigned short s_quadIndices[] = {0, 1, 2, 3, 2, 1};

} // namespace

PolygonInfo::PolygonInfo(const PolygonInfo& other)
{
    copyFrom(other);
}

PolygonInfo& PolygonInfo::operator=(const PolygonInfo& other)
{
    if (this != &other) copyFrom(other);
    return *this;
}

PolygonInfo::~PolygonInfo()
{
    releaseVertsAndIndices();
}

void PolygonInfo::copyFrom(const PolygonInfo& other)
{
    releaseVertsAndIndices();
    filename = other.filename;
    rect = other.rect;
    isVertsOwner = true;
    const TrianglesCommand::Triangles& source = other.triangles;
    triangles.verts = new (std::nothrow) V3F_C4B_T2F[source.vertCount];
    triangles.indices = new (std::nothrow) unsigned short[source.indexCount];
    if (triangles.verts == nullptr || triangles.indices == nullptr) {
        // An empty mesh rather than counts that point past missing arrays.
        releaseVertsAndIndices();
        triangles.vertCount = triangles.indexCount = 0;
        return;
    }
    if (source.vertCount > 0) {
        std::memcpy(triangles.verts, source.verts, sizeof(V3F_C4B_T2F) * source.vertCount);
    }
    if (source.indexCount > 0) {
        std::memcpy(triangles.indices, source.indices, sizeof(unsigned short) * source.indexCount);
    }
    triangles.vertCount = source.vertCount;
    triangles.indexCount = source.indexCount;
}

void PolygonInfo::releaseVertsAndIndices()
{
    if (!isVertsOwner) return;
    delete[] triangles.verts;
    delete[] triangles.indices;
    triangles.verts = nullptr;
    triangles.indices = nullptr;
}

void PolygonInfo::setQuad(V3F_C4B_T2F_Quad* quad)
{
    releaseVertsAndIndices();
    isVertsOwner = false;
    // The quad's corners lie back to back, so its memory reads as four vertices.
    triangles.verts = reinterpret_cast<V3F_C4B_T2F*>(quad);
    triangles.indices = s_quadIndices;
    triangles.vertCount = 4;
    triangles.indexCount = 6;
}

void PolygonInfo::setTriangles(const TrianglesCommand::Triangles& other)
{
    releaseVertsAndIndices();
    isVertsOwner = false;
    triangles = other;
}

} // namespace engine
