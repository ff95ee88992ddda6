// BQLoadingLayer: the two-leaf door that hides a scene change: a closing door shuts over the scene being left
// and then replaces it with the loading scene; an opening door slides apart over the scene that arrives.
#pragma once

#include "engine/foundation/Value.h"
#include "engine/scene/Layer.h"

namespace engine {
class Label;
class Sprite;
}

class BQLoadingLayer : public engine::Layer {
public:
    // From the start of the closing until the scene is replaced, and of the opening until the layer goes.
    static constexpr float kCloseTime = 0.56f;
    static constexpr float kOpenTime = 0.37f;
    static constexpr float kLeafOffset = 192.0f;
    // The tip plate's height on the lower leaf.
    static constexpr float kTipPlateY = 204.0f;

    // origin and target are scene kinds (0 none, 1 main screen, 2 map, 3 level) handed to the loading scene;
    // with startNow the door closes (or opens) at once. Null when the layer cannot be made.
    static BQLoadingLayer* create(int origin, int target, const engine::ValueMap& params, bool closing,
                                  bool startNow);

    // Stops the music, then closes or opens the door.
    void start(bool closing);
    void setParams(const engine::ValueMap& params) { _params = params; }
    void setTargetScene(int target) { _target = target; }

    int getOrigin() const { return _origin; }
    int getTarget() const { return _target; }
    const engine::ValueMap& getParams() const { return _params; }
    engine::Sprite* getTopDoor() const { return _topDoor; }
    engine::Sprite* getBottomDoor() const { return _bottomDoor; }

    // The door picture shut on the parent: both leaves 192 points from the window's centre, the detail and
    // tip plate with the tip "TIP_<n>" of the campaign's tip number on the lower leaf, the skull on the upper.
    // A leaf is null when its frame is missing. Shared with the loading scene, which draws the same door with
    // its tip plate at its own height.
    static void addDoors(engine::Node* parent, engine::Sprite*& topDoor, engine::Sprite*& bottomDoor,
                         float tipPlateY);

protected:
    BQLoadingLayer() = default;
    virtual bool init(int origin, int target, const engine::ValueMap& params, bool closing, bool startNow);

private:
    void close();
    void open();
    void onClosed();

    int _origin = 0;
    int _target = 0;
    engine::ValueMap _params;
    engine::Sprite* _topDoor = nullptr;
    engine::Sprite* _bottomDoor = nullptr;
};
