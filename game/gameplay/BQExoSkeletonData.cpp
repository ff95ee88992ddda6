/*
 * Holds what a skeleton node needs to draw at one moment. The asset supplies the parts once, and
 * showing a frame then only overwrites the pose lists, whose part indices point into the parts.
 */
#include "game/gameplay/BQExoSkeletonData.h"

#include "engine/foundation/Log.h"

BQExoSkeletonData::~BQExoSkeletonData()
{
    if (_asset != nullptr) _asset->release();
}

bool BQExoSkeletonData::initWithAsset(BQExoSkeletonDataAsset* asset)
{
    if (asset == nullptr || asset->getAnimations().empty()) {
        engine::log("ERROR: BQExoSkeletonData::initWithAsset: no asset with a frame to start from");
        return false;
    }
    asset->retain();
    if (_asset != nullptr) _asset->release();
    _asset = asset;
    _parts = asset->getParts();
    // The loader leaves out animations without frames and refuses a file with none left, so a
    // first frame exists here once the list is not empty.
    setPose(*asset->getAnimations().at(0)->frames.at(0));
    return true;
}

void BQExoSkeletonData::setPose(const std::vector<int>& partIndices, const std::vector<engine::Mat4>& matrices,
                                const std::vector<BQExoSkeletonAttachPointFrame>& attachPoints,
                                const std::vector<int>& alphas)
{
    // Part indices, matrices and alphas run in parallel: entry i of each describes the same drawn
    // part, so they have to be replaced together. Attach points are a separate list.
    _partIndices = partIndices;
    _matrices = matrices;
    _attachPoints = attachPoints;
    _alphas = alphas;
}

void BQExoSkeletonData::setPose(const BQExoSkeletonAnimationFrame& frame)
{
    setPose(frame.partIndices, frame.matrices, frame.attachPoints, frame.alphas);
}

int BQExoSkeletonData::findAnimationIndex(const std::string& name) const
{
    return _asset != nullptr ? _asset->findAnimationIndex(name) : -1;
}
