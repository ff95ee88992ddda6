// BQMapFlagsLayer: the map's layer of level flags: on entering it repairs contradictions in the saved campaign
// statuses, then makes one flag for every level the player can see; flags ask it for new flags and roads.
#pragma once

#include "engine/foundation/Value.h"
#include "engine/foundation/Vector.h"
#include "engine/scene/Layer.h"
#include "game/map/BQUIMapFlag.h"

class BQUIMapRoad;

class BQMapFlagsLayer : public engine::Layer {
public:
    // Null when the layer cannot be made.
    static BQMapFlagsLayer* create();

    bool init() override;
    void onEnterTransitionDidFinish() override;

    // A flag for the level of the settings at their "position", started at once on its status.
    BQUIMapFlag* addFlag(const engine::ValueMap& settings);
    // Draws road roadIndex dot by dot towards the level, whose flag comes when the road has arrived.
    void unlockMapRoad(int roadIndex, int level);
    const engine::Vector<BQUIMapFlag*>& getFlags() const { return _flags; }
    // The flag of the level, or null.
    BQUIMapFlag* getFlag(int level) const;

    // Checks the saved statuses against the last completed level and repairs what contradicts it, reporting
    // each repair to the crash reporter.
    static void checkLevelsIntegrityData();
    // A completed level among level + 1 to "to" of an "updates_stages" run with "from" <= level < "to".
    static bool isLaterLevelOfUpdateCompleted(int level);

protected:
    BQMapFlagsLayer() = default;

private:
    // One flag per open level; the roads of the levels seen completed, at rest.
    void createFlags();
    // Road number index of the map's list; null (logged) when there is none.
    BQUIMapRoad* createRoad(int index) const;

    engine::ValueVector _roads;
    engine::Vector<BQUIMapFlag*> _flags;
};
