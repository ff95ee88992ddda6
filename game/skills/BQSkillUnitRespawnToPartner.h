// BQSkillUnitRespawnToPartner ("respawn_partner"): a dead soldier leaves its body, a substitute takes its
// place at once, and when the time is up the soldier walks out of its tower to the substitute and replaces it.
#pragma once

#include "game/skills/BQSkillUnitRespawn.h"

class BQSkillUnitRespawnToPartner : public BQSkillUnitRespawn {
public:
    // The body, the substitute, then the wait of the respawn time.
    void start() override;
    // The substitute is forgotten when it leaves the level.
    void onObjectRemoved(BQGameObject* object) override;
    // The substitute stops and faces the tower, the door is asked to open and, after "delay_spawn_door",
    // the soldier walks out.
    void startRespawn() override;
    // Back in play as a soldier of its tower, walking to the rally point.
    void completeRespawn() override;

    // A walking figure from the tower's door to the substitute ("speed" points per second; 0 arrives at once).
    virtual void walkOutOfTower();
    // The soldier takes the substitute's place (the walker's goal when the substitute is gone) and plays
    // "respawn".
    virtual void onWalkerArrived(const engine::Vec2& goal);

    BQUnit* getPartnerUnit() const { return _partnerUnit; }

private:
    void leaveBody();
    void bringInPartner();
    // Whether the point lies left of the owner's tower (the figure then faces right).
    bool isLeftOfTower(const engine::Vec2& point) const;

    BQUnit* _partnerUnit = nullptr;
    // Where the substitute was last seen: the place to walk to once it is gone.
    engine::Vec2 _partnerPosition;
};
