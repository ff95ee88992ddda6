// BQCOElfHole: after "delay" seconds a hole opens and an elf archer of the enemy army climbs out, shoots
// from there (no tower or soldier ever aims at it) and climbs back at "active_time" as the hole closes.
#pragma once

#include "game/objects/BQCommonObject.h"

namespace engine {
class Sprite;
}

class BQCOElfHole : public BQCommonObject {
public:
    // The common init, then its animation file and the two timed steps; false only when the common init
    // refuses.
    bool init(engine::ValueMap settings, engine::Vec2 position, BQTarget* target, BQUnit* owner) override;
    // The hole's decal and the archer, who acts once out and looking; nothing once the hole has closed.
    void openHole();
    // The archer climbs back and goes; the hole closes and goes, its decal a moment later. Before the
    // opening only the hole closes.
    void closeHole();
    // The archer that leaves is forgotten.
    void onTargetRemoved(BQGameObject* object) override;

    BQUnit* getArcher() const { return _archer; }
    engine::Sprite* getDecal() const { return _decal; }

private:
    // Owned by the decals layer.
    BQUnit* _archer = nullptr;
    engine::Sprite* _decal = nullptr;
    // Closing comes once; an opening due after it does not come.
    bool _closed = false;
};
