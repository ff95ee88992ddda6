/*
 * Mirrors the fade-in without a layer list: the start picks the opening opacity and, for a
 * skeletal object, its skeleton node, and each update sends the interpolated value to the layers,
 * or to the skeleton and the node.
 */
#include "game/gameplay/BQFadeOut.h"

#include "game/gameplay/BQExoSkeletonNode.h"
#include "game/gameplay/BQFadeOpacity.h"
#include "game/gameplay/BQGameObject.h"

#include <new>

BQFadeOut* BQFadeOut::create(float duration)
{
    auto* fade = new (std::nothrow) BQFadeOut();
    if (fade == nullptr) return nullptr;
    if (!fade->initWithDuration(duration)) {
        delete fade;
        return nullptr;
    }
    fade->autorelease();
    return fade;
}

void BQFadeOut::startWithTarget(engine::Node* target)
{
    engine::ActionInterval::startWithTarget(target);
    _gameObject = dynamic_cast<BQGameObject*>(target);
    _skeletonNode = nullptr;
    if (BQFadeOpacity::isOfKind(_gameObject, BQGameObject::kSkeleton)) {
        _skeletonNode = _gameObject->getExoSkeletonNode();
        // The skeleton starts fully opaque whatever opacity the object has now.
        _opacityFrom = 255;
    } else {
        // Layered objects come here too: all their layers fade from the object's own opacity, not
        // from their individual ones.
        _opacityFrom = target->getOpacity();
    }
}

void BQFadeOut::update(float t)
{
    if (_target == nullptr) return;
    const std::uint8_t opacity = BQFadeOpacity::at(_opacityFrom, _opacityTo, t);
    if (BQFadeOpacity::isOfKind(_gameObject, BQGameObject::kLayered)) {
        // The layers fade; the object's own opacity stays.
        BQFadeOpacity::setLayersOpacity(_gameObject, {}, opacity);
        return;
    }
    // At t = 0.25 the factor is 0.75, set separately because the node's opacity does not reach the
    // mesh.
    if (_skeletonNode != nullptr) _skeletonNode->setOpacityFactor(_factorFrom + (_factorTo - _factorFrom) * t);
    _target->setOpacity(opacity);
}
