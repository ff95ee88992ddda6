// engine::Mat4: a column-major 4x4 float matrix with the projection, view and rotation builders.
#pragma once

#include "engine/foundation/Quaternion.h"
#include "engine/foundation/Vec3.h"
#include "engine/foundation/Vec4.h"

namespace engine {

// Element (row r, column c) is m[c * 4 + r]; the translation sits in m[12], m[13], m[14].
class Mat4 {
public:
    float m[16];

    static const Mat4 IDENTITY;

    constexpr Mat4() : m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1} {}
    // Elements given row by row (m11 is row 1, column 1).
    constexpr Mat4(float m11, float m12, float m13, float m14, float m21, float m22, float m23,
                   float m24, float m31, float m32, float m33, float m34, float m41, float m42,
                   float m43, float m44)
        : m{m11, m21, m31, m41, m12, m22, m32, m42, m13, m23, m33, m43, m14, m24, m34, m44}
    {
    }
    // 16 floats already in column-major order.
    explicit Mat4(const float* mat);

    // Field of view in degrees. A degenerate angle (a multiple of 180 degrees), a zero aspect or
    // equal planes write nothing, so dst keeps its previous content.
    static void createPerspective(float fieldOfView, float aspectRatio, float zNearPlane,
                                  float zFarPlane, Mat4* dst);
    // An empty width, height or depth writes nothing, so dst keeps its previous content.
    static void createOrthographicOffCenter(float left, float right, float bottom, float top,
                                            float zNearPlane, float zFarPlane, Mat4* dst);
    static void createLookAt(const Vec3& eyePosition, const Vec3& targetPosition,
                             const Vec3& up, Mat4* dst);
    static void createLookAt(float eyePositionX, float eyePositionY, float eyePositionZ,
                             float targetPositionX, float targetPositionY, float targetPositionZ,
                             float upX, float upY, float upZ, Mat4* dst);
    // Rotation matrix of a unit quaternion.
    static void createRotation(const Quaternion& quat, Mat4* dst);
    // Inline: every sprite's model-view starts here.
    static void createTranslation(float xTranslation, float yTranslation, float zTranslation, Mat4* dst)
    {
        *dst = Mat4();
        dst->m[12] = xTranslation;
        dst->m[13] = yTranslation;
        dst->m[14] = zTranslation;
    }

    // Splits into scale, rotation and translation (each output optional). False when a rotation
    // is asked for and a scale is too small to divide by.
    bool decompose(Vec3* scale, Quaternion* rotation, Vec3* translation) const;
    void getScale(Vec3* scale) const;
    bool getRotation(Quaternion* rotation) const;

    float determinant() const;
    // In place; a singular matrix is left unchanged and false is returned.
    bool inverse();
    // An inverted copy; a singular matrix comes back unchanged.
    Mat4 getInversed() const;
    void transpose();

    // this = this * mat.
    void multiply(const Mat4& mat);
    // dst = m1 * m2; dst may be m1 or m2.
    static void multiply(const Mat4& m1, const Mat4& m2, Mat4* dst);

    // First three components of this * (x, y, z, w), without division by w.
    void transformVector(float x, float y, float z, float w, Vec3* dst) const;
    // A direction (w = 0).
    void transformVector(const Vec3& vector, Vec3* dst) const;
    void transformVector(Vec4* vector) const;
    void transformVector(const Vec4& vector, Vec4* dst) const;
};

} // namespace engine
