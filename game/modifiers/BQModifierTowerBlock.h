// BQModifierTowerBlock ("tower_block"): puts a tower out of action until it is released: by a number of taps,
// by paying from a quick menu, or by its time running out; optionally in its idle pose and tinted icy.
#pragma once

#include "game/modifiers/BQModifier.h"

namespace engine {
class Node;
}

class BQModifierTowerBlock : public BQModifier {
public:
    // Refused (logged with "ERROR: ") on a target that is not a tower; otherwise the base init, then the
    // tower switched off, its skills cancelled, the block node made and the tower's open quick menu closed.
    bool init(BQGameObject* target, engine::ValueMap settings) override;
    // The icy tint one step further.
    void update() override;
    // The start of the release: the delayed unblock, then the end effects and the removal.
    void customRemove() override;
    // The tower works again (whether or not the delayed unblock ran), the pay menu closes, then the base.
    void remove() override;
    // A tap on the tower: counted towards the release, or the pay menu opened.
    bool canBeApplied() override;
    void removeEffects() override;

    void restoreShader();

    int getTouches() const { return _touches; }
    bool isUnblocking() const { return _unblocking; }
    // This block has let go of the tower (from the delayed unblock or the removal); the tower acts again once
    // every block on it has.
    bool isUnblocked() const { return _unblocked; }
    engine::Node* getBlockNode() const { return _blockNode; }

private:
    void unblock();
    bool quickMenuIsOpenOnTower() const;

    int _touches = 0;
    bool _unblocking = false;
    bool _unblocked = false;
    bool _shaderApplied = false;
    float _freezeMix = 0.0f;
    // A child of the tower; it runs the delayed unblock and goes at the removal.
    engine::Node* _blockNode = nullptr;
};
