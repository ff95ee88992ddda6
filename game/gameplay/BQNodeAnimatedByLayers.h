// BQNodeAnimatedByLayers: a stack of layer sprites that show the same frame of one animation set together.
#pragma once

#include "engine/foundation/Vec2.h"
#include "engine/foundation/Vector.h"
#include "engine/scene/Node.h"
#include "engine/scene/Sprite.h"

#include <vector>

namespace engine {
class Animation;
}

class BQNodeAnimatedByLayers : public engine::Node {
public:
    // Set s, element l: the animation of layer l in the animation whose set index is s.
    using AnimationSets = std::vector<std::vector<engine::Animation*>>;

    static BQNodeAnimatedByLayers* create();
    ~BQNodeAnimatedByLayers() override;

    // Keeps (and retains) the sets and makes one layer sprite per animation of the first set, bottom first.
    void initWithAnimationSets(const AnimationSets& sets, const engine::Vec2& anchorPoint);
    // Every layer shows that frame of its animation in that set; a layer the set cannot serve is skipped,
    // logged once.
    void showFrame(int frameIndex, int setIndex);
    void setFlippedX(bool flipped);
    bool isFlippedX() const { return _flipped; }
    void setLayersAnchorPoint(const engine::Vec2& anchorPoint);
    // A copy of set s whose layers all start at frame shift (wrapping around); a shift of 0 draws one start
    // for all layers from the presentation stream. Returns the new set's index, -1 (logged) for no set s.
    int addShiftedAnimationSet(int setIndex, int shift);

    const engine::Vector<engine::Sprite*>& getLayers() const { return _layers; }
    const AnimationSets& getAnimationSets() const { return _animationSets; }

protected:
    BQNodeAnimatedByLayers() = default;

private:
    engine::Vector<engine::Sprite*> _layers;
    AnimationSets _animationSets;
    bool _flipped = false;
    bool _loggedMissingLayer = false;
};
