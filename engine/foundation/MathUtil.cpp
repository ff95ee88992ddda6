/*
 * Stateless loops over raw float arrays that the caller must size correctly, since no pointer or
 * length is checked. Results that mix several inputs are built in locals and stored last.
 */
#include "engine/foundation/MathUtil.h"

#include <cstring>

namespace engine {

void MathUtil::multiplyMatrix(const float* m, float scalar, float* dst)
{
    // Element i depends on m[i] alone, so scaling in place needs no temporary.
    for (int i = 0; i < 16; ++i) {
        dst[i] = m[i] * scalar;
    }
}

void MathUtil::multiplyMatrix(const float* m1, const float* m2, float* dst)
{
    float product[16];
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r) {
            // Row r of m1 times column c of m2: r = 0, c = 3 sums m1[0]*m2[12] + m1[4]*m2[13] +
            // m1[8]*m2[14] + m1[12]*m2[15].
            product[c * 4 + r] = m1[r] * m2[c * 4] + m1[4 + r] * m2[c * 4 + 1] +
                                 m1[8 + r] * m2[c * 4 + 2] + m1[12 + r] * m2[c * 4 + 3];
        }
    }
    std::memcpy(dst, product, sizeof(product));
}

void MathUtil::transposeMatrix(const float* m, float* dst)
{
    float t[16];
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r) {
            t[r * 4 + c] = m[c * 4 + r];
        }
    }
    std::memcpy(dst, t, sizeof(t));
}

void MathUtil::transformVec4(const float* m, float x, float y, float z, float w, float* dst)
{
    // With w = 1 the translation is added in full; with w = 0 it drops out. dst needs room for
    // only three floats.
    const float rx = x * m[0] + y * m[4] + z * m[8] + w * m[12];
    const float ry = x * m[1] + y * m[5] + z * m[9] + w * m[13];
    const float rz = x * m[2] + y * m[6] + z * m[10] + w * m[14];
    dst[0] = rx;
    dst[1] = ry;
    dst[2] = rz;
}

void MathUtil::transformVec4(const float* m, const float* v, float* dst)
{
    const float x = v[0];
    const float y = v[1];
    const float z = v[2];
    const float w = v[3];
    float r[4];
    for (int i = 0; i < 4; ++i) {
        r[i] = x * m[i] + y * m[4 + i] + z * m[8 + i] + w * m[12 + i];
    }
    std::memcpy(dst, r, sizeof(r));
}

void MathUtil::crossVec3(const float* a, const float* b, float* dst)
{
    // Order matters: (1,0,0) with (0,1,0) gives (0,0,1), and swapping them gives (0,0,-1).
    const float x = a[1] * b[2] - a[2] * b[1];
    const float y = a[2] * b[0] - a[0] * b[2];
    const float z = a[0] * b[1] - a[1] * b[0];
    dst[0] = x;
    dst[1] = y;
    dst[2] = z;
}

} // namespace engine
