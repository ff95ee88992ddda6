/*
 * Hands out a pointer to a string literal, so callers must not free it.
 */
#include "engine/foundation/EngineVersion.h"

namespace engine {

const char* engineVersion()
{
    return "engine-3.17";
}

} // namespace engine
