// BQCODoorOpen: the great door of a stage, with its two fires and the portal behind it. When its cutscene
// skill "door_open" says so the door strains open while the screen shakes, the fires go out and it bursts
// into two wings with dust and smoke along the bridge; then the cutscene ends and the door goes.
#pragma once

#include "game/objects/BQCommonObject.h"

class BQCODoorOpen : public BQCommonObject {
public:
    // Sprite frames, animation files, places and times of the door and its scenery.
    static constexpr float kStrainTime = 1.1666f;
    static constexpr float kBurstTime = 0.1333f;
    static constexpr float kFinishDelay = 2.0f;
    static constexpr float kRemoveDelay = 1.0f;
    static constexpr float kPuffDelay = 0.033f;

    // The common init, then the closed door, its two burning fires and the portal mask. Never refuses after
    // the common init.
    bool init(engine::ValueMap settings, engine::Vec2 position, BQTarget* target, BQUnit* owner) override;

    // The door's sound, the straining (skew and scale) with the screen's shake, the chains in the portal;
    // then the burst. Once only.
    void openDoor();
    // The fires go out, the chains go, the open door shows and the door hides, a short hard shake, the wings
    // and the puffs; 2 s later the end.
    void onDoorOpened();
    // Ends the door's cutscene skill "door_open" (when it has one); the door goes 1 s later.
    void finishOpening();
    void putOutFires();
    void addDoorWings();
    void addBridgeDirt(const engine::Vec2& position);
    void addBridgeSmoke(const engine::Vec2& position);

    BQGameObject* getFire(int index) const { return index == 0 ? _fire1 : _fire2; }
    BQGameObject* getPortalMask() const { return _portalMask; }
    BQGameObject* getChains() const { return _chains; }
    bool isOpening() const { return _opening; }

private:
    void addPuff(const char* animationFile, const engine::Vec2& position);

    BQGameObject* _fire1 = nullptr;
    BQGameObject* _fire2 = nullptr;
    BQGameObject* _portalMask = nullptr;
    BQGameObject* _chains = nullptr;
    bool _opening = false;
};
