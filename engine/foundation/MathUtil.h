// engine::MathUtil: the float-array kernels behind the matrix and vector types.
#pragma once

namespace engine {

// Matrices are 16 floats, column-major. Every kernel reads all inputs before writing,
// so dst may be one of the inputs.
class MathUtil {
public:
    static void multiplyMatrix(const float* m, float scalar, float* dst);
    // dst = m1 * m2.
    static void multiplyMatrix(const float* m1, const float* m2, float* dst);
    static void transposeMatrix(const float* m, float* dst);
    // First three components of m * (x, y, z, w).
    static void transformVec4(const float* m, float x, float y, float z, float w, float* dst);
    // All four components of m * v.
    static void transformVec4(const float* m, const float* v, float* dst);
    static void crossVec3(const float* a, const float* b, float* dst);
};

} // namespace engine
