// engine::vertex_transform: a triangles command's vertices written out with their positions transformed by its
// model-view, as the renderer merges them into one run. Inline: every sprite of every frame comes through here.
#pragma once

#include "engine/foundation/Mat4.h"
#include "engine/renderer/VertexTypes.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace engine::vertex_transform {

// True for a 2D model-view, which leaves z apart from x and y: the terms its transform leaves out are products
// with zero, so the sums come out the same.
inline bool is2D(const float* m)
{
#if defined(__SSE2__)
    // Every sprite's model-view is asked: m[2], m[6], m[8] and m[9] against zero in one compare.
    const __m128 sixAndTwo = _mm_unpackhi_ps(_mm_loadu_ps(m), _mm_loadu_ps(m + 4));
    const __m128 terms = _mm_movelh_ps(sixAndTwo, _mm_loadu_ps(m + 8));
    return _mm_movemask_ps(_mm_cmpeq_ps(terms, _mm_setzero_ps())) == 0xF && m[10] == 1.0f;
#else
    return m[2] == 0.0f && m[6] == 0.0f && m[8] == 0.0f && m[9] == 0.0f && m[10] == 1.0f;
#endif
}

#if defined(__SSE2__)
// A 2D model-view's columns as the vertex transform below uses them (lanes 2 and 3 unused).
struct Columns2D {
    __m128 x;
    __m128 y;
    __m128 shift;
    __m128 shiftZ;
    explicit Columns2D(const float* m)
        : x(_mm_loadu_ps(m)), y(_mm_loadu_ps(m + 4)), shift(_mm_loadu_ps(m + 12)), shiftZ(_mm_movehl_ps(shift, shift))
    {
    }
};

// x and y in one register, each lane summed in the same order as the plain loop in transformVertices, so the results
// are the same to the bit. The colour's bytes never pass through float arithmetic.
inline void transformVertex2D(const V3F_C4B_T2F* __restrict in, V3F_C4B_T2F* __restrict out, const Columns2D& c)
{
    // Position and colour are the vertex's first 16 bytes, the texture coordinate its last 8.
    const __m128 head = _mm_loadu_ps(&in->vertices.x);
    const __m128 xs = _mm_shuffle_ps(head, head, _MM_SHUFFLE(0, 0, 0, 0));
    const __m128 ys = _mm_shuffle_ps(head, head, _MM_SHUFFLE(1, 1, 1, 1));
    const __m128 xy = _mm_add_ps(_mm_add_ps(_mm_mul_ps(xs, c.x), _mm_mul_ps(ys, c.y)), c.shift);
    // z + m[14] in the low lane, the colour's bits untouched beside it.
    const __m128 zc = _mm_add_ss(_mm_shuffle_ps(head, head, _MM_SHUFFLE(3, 2, 3, 2)), c.shiftZ);
    _mm_storeu_ps(&out->vertices.x, _mm_shuffle_ps(xy, zc, _MM_SHUFFLE(1, 0, 1, 0)));
    out->texCoords = in->texCoords;
}

// The same for two neighbouring vertices at once, their 48 bytes in three registers: (x0 y0 z0 c0) (u0 v0 x1 y1)
// (z1 c1 u1 v1). Lanes 0 and 1 of `xy` are vertex 0's and lanes 2 and 3 vertex 1's, summed in the same order.
inline void transformVertexPair2D(const V3F_C4B_T2F* __restrict in, V3F_C4B_T2F* __restrict out, const Columns2D& c,
                                  __m128 pairX, __m128 pairY, __m128 pairShift)
{
    const auto* from = reinterpret_cast<const float*>(in);
    auto* to = reinterpret_cast<float*>(out);
    const __m128 a = _mm_loadu_ps(from);
    const __m128 b = _mm_loadu_ps(from + 4);
    const __m128 tail = _mm_loadu_ps(from + 8);
    const __m128 xs = _mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 2, 0, 0));
    const __m128 ys = _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 3, 1, 1));
    const __m128 xy = _mm_add_ps(_mm_add_ps(_mm_mul_ps(xs, pairX), _mm_mul_ps(ys, pairY)), pairShift);
    const __m128 zc = _mm_add_ss(_mm_shuffle_ps(a, a, _MM_SHUFFLE(3, 2, 3, 2)), c.shiftZ);
    _mm_storeu_ps(to, _mm_shuffle_ps(xy, zc, _MM_SHUFFLE(1, 0, 1, 0)));
    _mm_storeu_ps(to + 4, _mm_shuffle_ps(b, xy, _MM_SHUFFLE(3, 2, 1, 0)));
    // Only the low lane (z1) changes: the colour and texture coordinate beside it keep their bits.
    _mm_storeu_ps(to + 8, _mm_add_ss(tail, c.shiftZ));
}
#endif

// Writes the vertices with their positions transformed by the model-view (w = 1); colours and texture
// coordinates are copied as they are.
inline void transformVertices(const V3F_C4B_T2F* __restrict in, V3F_C4B_T2F* __restrict out, int count,
                              const Mat4& modelView)
{
    const float* m = modelView.m;
    if (is2D(m)) {
#if defined(__SSE2__)
        const Columns2D columns(m);
        for (int i = 0; i < count; ++i) transformVertex2D(in + i, out + i, columns);
#else
        for (int i = 0; i < count; ++i) {
            const float x = in[i].vertices.x;
            const float y = in[i].vertices.y;
            out[i].vertices.x = x * m[0] + y * m[4] + m[12];
            out[i].vertices.y = x * m[1] + y * m[5] + m[13];
            out[i].vertices.z = in[i].vertices.z + m[14];
            out[i].colors = in[i].colors;
            out[i].texCoords = in[i].texCoords;
        }
#endif
        return;
    }
    for (int i = 0; i < count; ++i) {
        const float x = in[i].vertices.x;
        const float y = in[i].vertices.y;
        const float z = in[i].vertices.z;
        out[i].vertices.x = x * m[0] + y * m[4] + z * m[8] + m[12];
        out[i].vertices.y = x * m[1] + y * m[5] + z * m[9] + m[13];
        out[i].vertices.z = x * m[2] + y * m[6] + z * m[10] + m[14];
        out[i].colors = in[i].colors;
        out[i].texCoords = in[i].texCoords;
    }
}

// The same for whole quads: `count` is a multiple of 4.
[[gnu::always_inline]] inline void transformQuadVertices(const V3F_C4B_T2F* __restrict in,
                                                         V3F_C4B_T2F* __restrict out, int count, const Mat4& modelView)
{
#if defined(__SSE2__)
    if (is2D(modelView.m)) {
        const Columns2D columns(modelView.m);
        const __m128 pairX = _mm_movelh_ps(columns.x, columns.x);
        const __m128 pairY = _mm_movelh_ps(columns.y, columns.y);
        const __m128 pairShift = _mm_movelh_ps(columns.shift, columns.shift);
        for (int i = 0; i < count; i += 4) {
            transformVertexPair2D(in + i, out + i, columns, pairX, pairY, pairShift);
            transformVertexPair2D(in + i + 2, out + i + 2, columns, pairX, pairY, pairShift);
        }
        return;
    }
#endif
    transformVertices(in, out, count, modelView);
}

} // namespace engine::vertex_transform
