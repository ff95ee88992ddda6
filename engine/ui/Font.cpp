#include "engine/ui/Font.h"

namespace engine {

Font::~Font() = default;

} // namespace engine
