// BQSkillWaitToSpawn: a unit shows a pulsing tip and plays its waiting animation until another object tells
// it to stop waiting.
#pragma once

#include "engine/foundation/Value.h"
#include "game/skills/BQSkill.h"

class BQSkillWaitToSpawn : public BQSkill {
public:
    // The base init; the tip, hidden, as a child of the owner.
    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    // The waiting animation and the tip growing in, then pulsing; the skill runs until stopWaiting.
    void start() override;
    // The owner plays the named animation once.
    virtual void playAnimation(const engine::Value& name);
    // The tip fades out and stops pulsing; the skill finishes 0.3 s later.
    void stopWaiting();

    BQGameObject* getTipSprite() const { return _tipSprite; }

private:
    void pulseTip();

    // Held by the owner's children.
    BQGameObject* _tipSprite = nullptr;
};
