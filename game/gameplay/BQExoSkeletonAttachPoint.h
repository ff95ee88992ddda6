// BQExoSkeletonAttachPoint: a game object that follows one named attach point of a skeleton every late update.
#pragma once

#include "game/gameplay/BQGameObject.h"

#include <string>

class BQExoSkeletonNode;

class BQExoSkeletonAttachPoint : public BQGameObject {
public:
    // Null when the object cannot be made.
    static BQExoSkeletonAttachPoint* create(BQExoSkeletonNode* skeleton, const std::string& pointName);

    // Joins the scene's late-update list, so it follows the pose the frame's actions left.
    BQExoSkeletonAttachPoint();

    using BQGameObject::init;
    // An empty game object following the point; children fade with it. The skeleton is not retained: the
    // owner removes this point no later than the skeleton.
    virtual bool init(BQExoSkeletonNode* skeleton, const std::string& pointName);
    bool initEmpty() override;
    // Takes the position (the image of the point-space point (1, 1)) and opacity of the last point of its
    // name in the skeleton's pose; keeps them while the pose has no such point.
    void lateUpdate(float dt) override;
    // Called for each point of its name before it is followed; nothing here.
    virtual void applyPointTransform() {}

    BQExoSkeletonNode* getSkeletonNode() const { return _skeleton; }
    const std::string& getPointName() const { return _pointName; }

protected:
    BQExoSkeletonNode* _skeleton = nullptr;
    std::string _pointName;
};
