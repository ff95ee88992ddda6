// BQFadeOpacity: what the two game-object fades share: the opacity at a progress and the layers it goes to.
#pragma once

#include <cstdint>
#include <vector>

class BQGameObject;

namespace BQFadeOpacity {

// from + (to - from) x t, truncated towards zero, as a byte.
std::uint8_t at(int from, int to, float t);
// The object exists and draws in that animation kind.
bool isOfKind(const BQGameObject* object, int kind);
// The listed layer indices of the object's layered node, or every layer for an empty list.
void setLayersOpacity(BQGameObject* object, const std::vector<int>& layerIndices, std::uint8_t opacity);

} // namespace BQFadeOpacity
