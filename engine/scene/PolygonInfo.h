// engine::PolygonInfo: the triangle mesh a sprite draws, owning its arrays or borrowing someone else's.
#pragma once

#include "engine/foundation/Geometry.h"
#include "engine/renderer/TrianglesCommand.h"
#include "engine/renderer/VertexTypes.h"

#include <string>

namespace engine {

class PolygonInfo {
public:
    PolygonInfo() = default;
    // A copy owns its arrays, even when the source only borrowed them.
    PolygonInfo(const PolygonInfo& other);
    PolygonInfo& operator=(const PolygonInfo& other);
    ~PolygonInfo();

    // Borrows the quad's four corners with the shared two-triangle index list.
    void setQuad(V3F_C4B_T2F_Quad* quad);
    // Borrows the arrays; they must outlive this record.
    void setTriangles(const TrianglesCommand::Triangles& triangles);
    int getVertCount() const { return triangles.vertCount; }

    TrianglesCommand::Triangles triangles;
    bool isVertsOwner = true;
    Rect rect;
    std::string filename;

private:
    // Frees the arrays when this record allocated them.
    void releaseVertsAndIndices();
    // Takes copies of the other's arrays and counts.
    void copyFrom(const PolygonInfo& other);
};

} // namespace engine
