// BQSkillTowerDoor ("door"): the door of a tower whose soldiers wait inside; once its cooldown has run and
// somebody waits (or an opening was asked for) it opens, lets them all out together, and closes again.
#pragma once

#include "engine/foundation/Vector.h"
#include "game/entities/BQUnit.h"
#include "game/skills/BQSkill.h"

class BQSkillTowerDoor : public BQSkill {
public:
    // Lets go of every waiting unit.
    ~BQSkillTowerDoor() override;

    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    // Nobody waiting and no request: only the cooldown restarts. Otherwise "animation_open", the release,
    // "open_door_time" seconds, "animation_close", then finish.
    void start() override;
    // A waiting unit that leaves the level is dropped and never let out.
    void onObjectRemoved(BQGameObject* object) override;

    // Queued (retained) until the next opening.
    void addUnit(BQUnit* unit);
    // Every waiting unit respawns, first to last; the queue empties.
    void releaseUnits();
    bool isOpenRequested() const { return _openRequested; }
    void setOpenRequested(bool requested) { _openRequested = requested; }
    const engine::Vector<BQUnit*>& getWaitingUnits() const { return _waitingUnits; }
    float getOpenDoorTime() const { return _openDoorTime; }

private:
    float _openDoorTime = 0.5f;
    engine::Vector<BQUnit*> _waitingUnits;
    bool _openRequested = false;
};
