/*
 * Scales a four-component vector in place, w included like the rest.
 */
#include "engine/foundation/Vec4.h"

namespace engine {

void Vec4::scale(float factor)
{
    x *= factor;
    y *= factor;
    z *= factor;
    w *= factor;
}

} // namespace engine
