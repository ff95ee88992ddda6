// The vertex records of batched 2D drawing: texture coordinate, 24-byte vertex and the quad of four vertices.
#pragma once

#include "engine/foundation/Color.h"
#include "engine/foundation/Vec2.h"
#include "engine/foundation/Vec3.h"

#include <cstdint>
#include <type_traits>

namespace engine {

struct Tex2F {
    float u = 0.0f;
    float v = 0.0f;

    constexpr Tex2F() = default;
    constexpr Tex2F(float uu, float vv) : u(uu), v(vv) {}
};

// Uploaded to GL as is: position at byte 0, colour at 12, texture coordinate at 16.
struct V3F_C4B_T2F {
    Vec3 vertices;
    RGBAByteColor colors;
    Tex2F texCoords;
};

// Corners in the order top-left, bottom-left, top-right, bottom-right.
struct V3F_C4B_T2F_Quad {
    V3F_C4B_T2F tl;
    V3F_C4B_T2F bl;
    V3F_C4B_T2F tr;
    V3F_C4B_T2F br;
};

// The 2D form, uploaded as is: position at byte 0, colour at 8, texture coordinate at 12.
struct V2F_C4B_T2F {
    Vec2 vertices;
    RGBAByteColor colors;
    Tex2F texCoords;
};

static_assert(sizeof(V3F_C4B_T2F) == 24, "the vertex layout is shared with GL");
static_assert(sizeof(V3F_C4B_T2F_Quad) == 96, "four vertices without padding");
static_assert(std::is_trivially_copyable<V3F_C4B_T2F_Quad>::value, "quads are moved with memcpy");
static_assert(sizeof(V2F_C4B_T2F) == 20, "the vertex layout is shared with GL");
static_assert(std::is_trivially_copyable<V2F_C4B_T2F>::value, "vertex arrays are grown with realloc");

// Index pattern of quads drawn as two triangles each: quad i uses vertices 4i..4i+3 as
// (0, 1, 2) and (3, 2, 1). Writes 6 indices per quad, the first quad starting at vertex firstVertex.
template <typename Index>
inline void fillQuadIndices(Index* indices, int64_t quadCount, int64_t firstVertex = 0)
{
    for (int64_t i = 0; i < quadCount; ++i) {
        const auto base = static_cast<Index>(firstVertex + i * 4);
        Index* entry = indices + i * 6;
        entry[0] = base;
        entry[1] = static_cast<Index>(base + 1);
        entry[2] = static_cast<Index>(base + 2);
        entry[3] = static_cast<Index>(base + 3);
        entry[4] = static_cast<Index>(base + 2);
        entry[5] = static_cast<Index>(base + 1);
    }
}

} // namespace engine
