// BQSkillDemonDizezuPunch: the demon's punch on an area: it holds its victim (its opponent, or a mega knight
// nearby) standing until the punch lands, cuts short a knockback that has not struck yet, and walks back to
// the melee spot it was heading for afterwards.
#pragma once

#include "engine/foundation/Vec2.h"
#include "game/entities/BQUnit.h"
#include "game/skills/BQSkillUnitAnimationMultipleTargetOnArea.h"

class BQSkillDemonDizezuPunch : public BQSkillUnitAnimationMultipleTargetOnArea {
public:
    // Picks and holds the victim (or interrupts its knockback), then the animated start.
    void start() override;
    // A victim still held goes free, the area finish, then back towards the saved melee spot.
    void finish() override;
    // The victim goes free, then the area action.
    void execAction() override;
    void onCanceled() override;
    void onObjectRemoved(BQGameObject* object) override;

    // A unit named "mega_knight" that the area skill may target.
    bool isMegaKnightTarget(BQUnit* unit);
    // A held, live victim walks again as it did before the hold.
    void releaseVictim();
    BQUnit* getVictim() const { return _victim; }
    const engine::Vec2& getSavedDestination() const { return _savedDestination; }

private:
    void holdVictim();

    engine::Vec2 _savedDestination;
    // Not retained: forgotten when it leaves the level.
    BQUnit* _victim = nullptr;
    int _victimWalkType = BQUnit::kPathWalker;
};
