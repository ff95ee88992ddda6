// BQSkillUnitCarnivorousPlantTeleport: a carnivorous plant's catch: it picks an enemy within reach of its
// tongue, swallows it, carries it hidden to a node of another path and lets it out there when its spit lands.
#pragma once

#include "engine/foundation/Value.h"
#include "engine/foundation/Vec2.h"
#include "engine/foundation/Vector.h"
#include "game/app/bqDataPath.h"
#include "game/skills/BQSkillUnitAnimation.h"

#include <deque>

class BQSkillUnitCarnivorousPlantTeleport : public BQSkillUnitAnimation {
public:
    // Lets go of the units it still holds.
    ~BQSkillUnitCarnivorousPlantTeleport() override;

    // The animation init, then the plant's "tongue_origin_ranges" and a full bag of them.
    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    // At least "min_units" in reach; the first found, in play, with a destination, becomes the victim.
    bool canExecute() override;
    // Swallows the newest victim.
    void execAction() override;
    // No hero, no unit in melee or untargetable, and within a freshly drawn tongue reach.
    bool isValidTarget(BQUnit* unit) override;
    // A spit landed: the oldest victim comes out.
    void playOutAnimation() override;
    // With "flip_toward_target": mirrored when the target lies right of the plant.
    void faceTarget() override;
    // A victim found but not yet swallowed goes back into play.
    void onCanceled() override;
    void finish() override;
    // A plant that leaves the level lets out what it holds.
    void onOwnerRemoved() override;

    virtual void swallowUnit(BQUnit* unit);
    // Out of play and out of sight.
    virtual void hideUnit(BQUnit* unit);
    // Shown again and back in play, unless it died inside.
    virtual void releaseUnit(BQUnit* unit);
    // Back on its path, in play, visible and sick.
    virtual void restoreUnit(BQUnit* unit);
    virtual void shootTongue();
    // A path walker goes to its destination node, still hidden.
    virtual void placeUnitAtDestination(BQUnit* unit);
    // The first "teleport_position" entry on another path than the target's (the only one when there is one).
    virtual bool findTeleportPosition(engine::Vec2& out, BQTarget* target);
    // The entry's node on a sub-path chosen from the last one used on that path.
    virtual void setTeleportDestination(engine::Vec2& out, const engine::ValueMap& entry);
    // The next tongue reach: drawn from the bag without putting back, the bag refilled once empty.
    virtual void pickTongueRange();
    // Every unit it holds let out at its destination, oldest first.
    void releaseAll();

    int getReach() const { return _reach; }
    const engine::Vec2& getReachOffset() const { return _reachOffset; }
    const bqDataPath& getDestination() const { return _destination; }
    const engine::Vec2& getDestinationPoint() const { return _destinationPoint; }
    // Where the next spit lands: the oldest held unit's destination, else the last destination.
    engine::Vec2 getReleasePoint() const;
    int getSwallowedCount() const { return static_cast<int>(_victims.size()); }
    BQUnit* getSwallowed(int index) const;

private:
    struct Victim {
        BQUnit* unit = nullptr;
        bqDataPath path;
        engine::Vec2 point;
        bool placed = false;
    };

    Victim* findVictim(BQUnit* unit);
    // Out of the list, its reference dropped.
    void dropVictim(std::size_t index);
    bool isPlantKilled() const;
    // The victims found but never swallowed (the catch ended before its action) go back into play.
    void freeUnswallowed();

    engine::ValueVector _tongueRanges;
    engine::ValueVector _tongueBag;
    int _reach = 0;
    engine::Vec2 _reachOffset;
    engine::ValueMap _teleportConfig;
    engine::ValueMap _lastSubPath;
    bqDataPath _destination;
    engine::Vec2 _destinationPoint;
    // Newest at the front; each retained while held.
    std::deque<Victim> _victims;
    engine::Vector<BQTarget*> _found;
};
