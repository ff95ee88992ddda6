// BQCODezezezSpawn: a turning glyph over a ring of leaves that fade in where something appears, then go.
#pragma once

#include "game/objects/BQCommonObject.h"

namespace engine {
class FiniteTimeAction;
class Sprite;
}

class BQCODezezezSpawn : public BQCommonObject {
public:
    // The common init, then the glyph "single_frame" (turning by "rotate") and the leaves "animations_leaves"
    // in the entities layer: both fade in over "fadein", stay "duration", fade out over "fadeout" and go.
    bool init(engine::ValueMap settings, engine::Vec2 position, BQTarget* target, BQUnit* owner) override;

    engine::Sprite* getGlyph() const { return _glyph; }
    BQGameObject* getLeaves() const { return _leaves; }

private:
    engine::FiniteTimeAction* fadeInOut();

    // Children of the object and of the entities layer; not retained.
    engine::Sprite* _glyph = nullptr;
    BQGameObject* _leaves = nullptr;
};
