/*
 * Moves a game object along with a named point of a skeleton's current pose. Each late update
 * searches the pose's attach points and copies position and opacity from the matching ones, after
 * giving subclasses a chance to take more from the pose.
 */
#include "game/gameplay/BQExoSkeletonAttachPoint.h"

#include "game/gameplay/BQExoSkeletonData.h"
#include "game/gameplay/BQExoSkeletonNode.h"

#include <new>

BQExoSkeletonAttachPoint* BQExoSkeletonAttachPoint::create(BQExoSkeletonNode* skeleton, const std::string& pointName)
{
    auto* point = new (std::nothrow) BQExoSkeletonAttachPoint();
    if (point == nullptr) return nullptr;
    if (!point->init(skeleton, pointName)) {
        delete point;
        return nullptr;
    }
    point->autorelease();
    return point;
}

BQExoSkeletonAttachPoint::BQExoSkeletonAttachPoint()
{
    _joinsLateUpdate = true;
}

bool BQExoSkeletonAttachPoint::init(BQExoSkeletonNode* skeleton, const std::string& pointName)
{
    // The base's empty initialisation, not a subclass's: those add children of their own.
    if (!BQGameObject::initEmpty()) return false;
    _skeleton = skeleton;
    _pointName = pointName;
    setCascadeOpacityEnabled(true);
    return true;
}

bool BQExoSkeletonAttachPoint::initEmpty()
{
    return BQGameObject::initEmpty();
}

void BQExoSkeletonAttachPoint::lateUpdate(float dt)
{
    BQGameObject::lateUpdate(dt);
    if (_skeleton == nullptr || _skeleton->getData() == nullptr) return;
    for (const BQExoSkeletonAttachPointFrame& point : _skeleton->getData()->getAttachPoints()) {
        // The loop does not stop at a match. The asset sorts its points by index, so among equal
        // names the one with the highest index is applied last.
        if (point.name != _pointName) continue;
        applyPointTransform();
        engine::Vec3 position;
        // The fourth 1 brings in the matrix's translation: with no turn or scale and a translation
        // of (30, -20), the object lands at (31, -19).
        point.matrix.transformVector(1.0f, 1.0f, 1.0f, 1.0f, &position);
        setPosition(position.x, position.y);
        setOpacity(static_cast<std::uint8_t>(point.alpha));
    }
}
