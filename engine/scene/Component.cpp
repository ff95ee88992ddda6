#include "engine/scene/Component.h"

namespace engine {

// Out of line, so the class's virtual table lives in this one file.
Component::~Component() = default;

} // namespace engine
