/*
 * Starting the action works out how the target is drawn and which opacity the fade begins at; each
 * update then turns the progress into an opacity and sends it to the matching place. For a layered
 * object only its layers receive it, while a skeletal one gets both a mesh factor and its own
 * opacity. The object and skeleton pointers are borrowed and are looked up afresh at every start.
 */
#include "game/gameplay/BQFadeIn.h"

#include "engine/foundation/Log.h"
#include "game/gameplay/BQExoSkeletonNode.h"
#include "game/gameplay/BQFadeOpacity.h"
#include "game/gameplay/BQGameObject.h"
#include "game/gameplay/BQNodeAnimatedByLayers.h"

#include <new>

BQFadeIn* BQFadeIn::create(const std::vector<int>& layerNumbers, float duration)
{
    auto* fade = new (std::nothrow) BQFadeIn();
    if (fade == nullptr) return nullptr;
    if (!fade->initWithDuration(duration)) {
        delete fade;
        return nullptr;
    }
    fade->_layerNumbers = layerNumbers;
    fade->autorelease();
    return fade;
}

void BQFadeIn::startWithTarget(engine::Node* target)
{
    engine::ActionInterval::startWithTarget(target);
    // Null for a plain node; isOfKind answers false for null, so such a target takes the last
    // branch.
    _gameObject = dynamic_cast<BQGameObject*>(target);
    _skeletonNode = nullptr;
    _fadedLayers.clear();
    if (BQFadeOpacity::isOfKind(_gameObject, BQGameObject::kLayered) && !_layerNumbers.empty()) {
        const BQNodeAnimatedByLayers* layered = _gameObject->getLayeredNode();
        // Without a layered node the count is 0 and every listed number is refused.
        const int count = layered != nullptr ? static_cast<int>(layered->getLayers().size()) : 0;
        for (int number : _layerNumbers) {
            if (number < 1 || number > count) {
                engine::log("ERROR: BQFadeIn: layer %d outside 1..%d of \"%s\", ignored", number, count,
                            _gameObject->getName().c_str());
                continue;
            }
            // With four layers, numbers 1 to 4 are accepted and stored as indices 0 to 3.
            _fadedLayers.push_back(number - 1);
        }
        // An empty list would mean every layer.
        if (!_fadedLayers.empty()) BQFadeOpacity::setLayersOpacity(_gameObject, _fadedLayers, 0);
        _opacityFrom = 0;
    } else if (BQFadeOpacity::isOfKind(_gameObject, BQGameObject::kSkeleton)) {
        _skeletonNode = _gameObject->getExoSkeletonNode();
        _opacityFrom = 0;
    } else {
        // A layered object with an empty list also comes here, so its range begins at the object's
        // own opacity.
        _opacityFrom = target->getOpacity();
    }
}

void BQFadeIn::update(float t)
{
    if (_target == nullptr) return;
    const std::uint8_t opacity = BQFadeOpacity::at(_opacityFrom, _opacityTo, t);
    if (BQFadeOpacity::isOfKind(_gameObject, BQGameObject::kLayered)) {
        // Only the listed layers when there is a list (none when every number was refused).
        if (_layerNumbers.empty()) {
            BQFadeOpacity::setLayersOpacity(_gameObject, {}, opacity);
        } else if (!_fadedLayers.empty()) {
            BQFadeOpacity::setLayersOpacity(_gameObject, _fadedLayers, opacity);
        }
        return;
    }
    // The mesh does not follow the node's opacity, so the skeleton needs its own factor: halfway
    // through it is 0.5 while the opacity is 127.
    if (_skeletonNode != nullptr) _skeletonNode->setOpacityFactor(_factorFrom + (_factorTo - _factorFrom) * t);
    _target->setOpacity(opacity);
}
