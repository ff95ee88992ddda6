// BQCOTrollSkater: a skater and a mast that, after random pauses, play a hit scene or a run scene.
#pragma once

#include "game/objects/BQCommonObject.h"

class BQCOTrollSkater : public BQCommonObject {
public:
    // The common init, then the mast, the skater and the first pause; false only when the common init
    // refuses.
    bool init(engine::ValueMap settings, engine::Vec2 position, BQTarget* target, BQUnit* owner) override;
    // A pause of "cooldown_min" to "cooldown_max" seconds, then a scene drawn now, then the next pause.
    void scheduleNext();
    // The skater falls; the mast is hit 0.825 s later.
    void playHit();
    void playRun();

    BQGameObject* getMast() const { return _mast; }
    BQGameObject* getSkater() const { return _skater; }

private:
    BQGameObject* addFigure(const std::string& file, const engine::Vec2& position);

    // Children, owned by the node tree.
    BQGameObject* _mast = nullptr;
    BQGameObject* _skater = nullptr;
};
