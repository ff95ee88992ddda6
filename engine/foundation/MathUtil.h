// engine::MathUtil: the float-array kernels behind the matrix and vector types.
#pragma once

#include <cmath>
#include <limits>

namespace engine {

// Truncates toward zero; out-of-range values saturate and NaN gives 0 (as ARM64's conversion instructions do)
// instead of the language's undefined behaviour. For numbers that come from files.
template <typename Int>
Int truncateSaturated(double x)
{
    constexpr Int lowest = std::numeric_limits<Int>::min();
    constexpr Int highest = std::numeric_limits<Int>::max();
    if (std::isnan(x)) return 0;
    if (x <= static_cast<double>(lowest)) return lowest;
    if (x >= static_cast<double>(highest)) return highest;
    return static_cast<Int>(x);
}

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
