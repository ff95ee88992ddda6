// BQModifierUnitChangeNode ("change_node"): holds a unit (standing still with "stop_movement") and, when it
// ends, puts it on another node of its path: a unit going into a tunnel comes out at its other end.
#pragma once

#include "game/app/bqDataPath.h"
#include "game/modifiers/BQModifier.h"

class BQModifierUnitChangeNode : public BQModifier {
public:
    // Refused (logged with "ERROR: ") on a target that is not a unit and for nodes that are not on the path;
    // otherwise the base init, the path position kept and, with "stop_movement", the unit stopped.
    bool init(BQGameObject* target, engine::ValueMap settings) override;
    // The unit on its new node, its walk type back, on its way; then the base.
    void remove() override;

    const bqDataPath& getDataPath() const { return _dataPath; }

private:
    int _savedWalkType = 0;
    int _savedArmy = 0;
    bqDataPath _dataPath;
};
