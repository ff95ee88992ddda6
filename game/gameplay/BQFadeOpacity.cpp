/*
 * Computes a fade's opacity and applies it to an object's layers. Callers test the kind with
 * isOfKind first, because setLayersOpacity uses the object without a null check.
 */
#include "game/gameplay/BQFadeOpacity.h"

#include "game/gameplay/BQGameObject.h"
#include "game/gameplay/BQNodeAnimatedByLayers.h"

namespace BQFadeOpacity {

std::uint8_t at(int from, int to, float t)
{
    // From 255 to 0 at t = 0.25 gives 191.25, stored as 191.
    return static_cast<std::uint8_t>(static_cast<int>(static_cast<float>(from) + static_cast<float>(to - from) * t));
}

bool isOfKind(const BQGameObject* object, int kind)
{
    return object != nullptr && object->getAnimationKind() == kind;
}

void setLayersOpacity(BQGameObject* object, const std::vector<int>& layerIndices, std::uint8_t opacity)
{
    BQNodeAnimatedByLayers* layered = object->getLayeredNode();
    if (layered == nullptr) return;
    const engine::Vector<engine::Sprite*>& layers = layered->getLayers();
    if (layerIndices.empty()) {
        for (engine::Sprite* layer : layers) layer->setOpacity(opacity);
        return;
    }
    for (int index : layerIndices) {
        // An index outside the current layers is skipped, so a list gathered earlier stays usable
        // if the layers change.
        if (index >= 0 && index < static_cast<int>(layers.size())) layers.at(index)->setOpacity(opacity);
    }
}

} // namespace BQFadeOpacity
