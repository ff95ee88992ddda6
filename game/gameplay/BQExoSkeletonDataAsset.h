// BQExoSkeletonDataAsset: a skeletal animation read from its file: the textured part quads and, per
// animation frame, where each part is drawn, how opaque it is, its events and its attach points.
#pragma once

#include "engine/foundation/Mat4.h"
#include "engine/foundation/Ref.h"
#include "engine/foundation/Value.h"
#include "engine/foundation/Vec3.h"
#include "engine/foundation/Vector.h"
#include "engine/renderer/VertexTypes.h"

#include <string>
#include <vector>

namespace engine {
class Texture2D;
}

// One textured part, its quad already in point space (scaled and centred on its offset).
struct BQExoSkeletonPart {
    // The sprite-frame name, ".png" included.
    std::string name;
    std::vector<engine::Vec3> vertices;
    std::vector<engine::Tex2F> texCoords;
    std::vector<int> indices;
};

// A named point of one frame that other objects follow.
struct BQExoSkeletonAttachPointFrame {
    std::string name;
    engine::Mat4 matrix;
    int index = 0;
    // 0..255.
    int alpha = 255;
};

// One frame: the drawn parts (bottom first) as three parallel lists, plus events and attach points.
class BQExoSkeletonAnimationFrame : public engine::Ref {
public:
    ENGINE_CREATE_FUNC(BQExoSkeletonAnimationFrame)
    virtual bool init() { return true; }

    float duration = 0.0f;
    std::vector<engine::Mat4> matrices;
    // Index into the asset's parts.
    std::vector<int> partIndices;
    std::vector<std::string> events;
    // Sorted by index, ascending.
    std::vector<BQExoSkeletonAttachPointFrame> attachPoints;
    // 0..255.
    std::vector<int> alphas;
};

class BQExoSkeletonAnimation : public engine::Ref {
public:
    ENGINE_CREATE_FUNC(BQExoSkeletonAnimation)
    virtual bool init() { return true; }

    std::string name;
    engine::Vector<BQExoSkeletonAnimationFrame*> frames;
    // The sum of the frames' durations, in seconds.
    float duration = 0.0f;
};

class BQExoSkeletonDataAsset : public engine::Ref {
public:
    ENGINE_CREATE_FUNC(BQExoSkeletonDataAsset)
    virtual bool init() { return true; }

    // Fills the empty asset from a skeletal file's map. A file it cannot draw (no usable scale, a part
    // frame that is not loaded or not a plain quad, no playable animation) is refused: false, logged,
    // the asset left empty. Frame elements that cannot be drawn are skipped, logged.
    [[nodiscard]] bool loadFromValueMap(const engine::ValueMap& map);

    // The position of the first animation with exactly that name, or -1.
    int findAnimationIndex(const std::string& name) const;

    const std::vector<BQExoSkeletonPart>& getParts() const { return _parts; }
    const engine::Vector<BQExoSkeletonAnimation*>& getAnimations() const { return _animations; }
    // The parts' sheet texture, not retained: valid while the parts' sprite frames stay loaded.
    engine::Texture2D* getTexture() const { return _texture; }

    // The y-down file matrix (a, b, c, d, tx, ty) as the engine's y-up matrix.
    static engine::Mat4 matrixFromFile(const engine::ValueVector& numbers);
    // 0..1 as 0..255; absent gives 255.
    static int alphaFromFile(const engine::Value& value);

protected:
    BQExoSkeletonDataAsset() = default;

private:
    std::vector<BQExoSkeletonPart> _parts;
    engine::Vector<BQExoSkeletonAnimation*> _animations;
    engine::Texture2D* _texture = nullptr;
};
