// BQExoSkeletonData: the pose one skeleton node draws: its asset, a private copy of the asset's parts and
// the per-part lists of the frame last shown.
#pragma once

#include "game/gameplay/BQExoSkeletonDataAsset.h"

#include <string>
#include <vector>

class BQExoSkeletonData : public engine::Ref {
public:
    ENGINE_CREATE_FUNC(BQExoSkeletonData)
    ~BQExoSkeletonData() override;
    virtual bool init() { return true; }

    // Keeps a reference to the asset, copies its parts and takes the first frame of its first animation;
    // false (logged) for a null asset or one without a frame.
    [[nodiscard]] bool initWithAsset(BQExoSkeletonDataAsset* asset);
    // Replaces the four pose lists with copies.
    void setPose(const std::vector<int>& partIndices, const std::vector<engine::Mat4>& matrices,
                 const std::vector<BQExoSkeletonAttachPointFrame>& attachPoints, const std::vector<int>& alphas);
    // The pose of one frame.
    void setPose(const BQExoSkeletonAnimationFrame& frame);
    // The asset's first animation of that name, or -1.
    int findAnimationIndex(const std::string& name) const;

    BQExoSkeletonDataAsset* getAsset() const { return _asset; }
    const std::vector<BQExoSkeletonPart>& getParts() const { return _parts; }
    const std::vector<int>& getPartIndices() const { return _partIndices; }
    const std::vector<engine::Mat4>& getMatrices() const { return _matrices; }
    const std::vector<BQExoSkeletonAttachPointFrame>& getAttachPoints() const { return _attachPoints; }
    const std::vector<int>& getAlphas() const { return _alphas; }

protected:
    BQExoSkeletonData() = default;

private:
    BQExoSkeletonDataAsset* _asset = nullptr;
    std::vector<BQExoSkeletonPart> _parts;
    std::vector<int> _partIndices;
    std::vector<engine::Mat4> _matrices;
    std::vector<BQExoSkeletonAttachPointFrame> _attachPoints;
    std::vector<int> _alphas;
};
