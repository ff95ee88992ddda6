// BQSkillUnitCarnivorousPlantSpit: queued by the plant after each swallow, it spits at the node where the
// oldest swallowed unit is to come out; the projectile's landing lets it out.
#pragma once

#include "engine/foundation/Vec2.h"
#include "game/skills/BQSkillUnitAnimation.h"

class BQSkillUnitCarnivorousPlantSpit : public BQSkillUnitAnimation {
public:
    // The skill base's conditions only: the plant's queue starts it.
    bool canExecute() override;
    // Aims at the release point, then the animation start.
    void start() override;
    // Spits, unless the plant was killed.
    void execAction() override;
    // With "flip_toward_target": mirrored when the point lies right of the plant.
    void faceTarget() override;
    virtual void spit();

    const engine::Vec2& getDestinationPoint() const { return _destinationPoint; }

private:
    engine::Vec2 _destinationPoint;
};
