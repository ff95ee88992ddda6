// BQBridgeCloud: the cloud copy of the save. It holds whether the copy was merged in this run (only then are
// saves uploaded) and merges a downloaded copy: the copy that is further on is adopted, and whichever side
// is kept, every progress field ends at the better of the two sides.
#pragma once

#include "engine/foundation/Value.h"

class BQBridgeCloud {
public:
    // Copies from this save version on come from a newer game: never merged, never overwritten.
    static constexpr int kNewerSaveVersion = 5;

    // How far a save is: its last completed level (-1 when none) and its stars.
    struct Progress {
        int lastLevel = -1;
        int stars = 0;
    };

    static BQBridgeCloud* getInstance();
    static void destroyInstance();
    virtual ~BQBridgeCloud() = default;

    virtual bool isCloudSynced() const { return _synced; }
    virtual void setCloudSynced(bool synced) { _synced = synced; }

    // Merges a downloaded save map with the running game's progress; sets the synced flag once done. A copy of
    // a newer save version only shows the version alert.
    void mergeCloudSave(engine::ValueMap remote);
    // Whether the save may replace the cloud copy: not when the copy is further on than the save (the merge
    // would adopt it) or from a newer save version. Then the synced flag is cleared so that the next cloud load
    // merges the copy first.
    bool mayUpload(const engine::ValueMap& save);

    // The downloaded map with every entry the merge reads of the right kind: sections and entries of another
    // kind are dropped, level statuses outside 0..7 read as 0, stars clamped to 0..3, a level's later
    // duplicates dropped.
    static engine::ValueMap cleanRemote(const engine::ValueMap& remote);
    // A cleaned remote copy's progress: levels above 99 and levels the map does not know are not counted, and
    // only statuses 3 and 4 count as completed.
    static Progress remoteProgress(const engine::ValueMap& remote);
    // A save map's progress by the local rule: the highest level below 100 of status 3 to 7, all stars.
    static Progress saveProgress(const engine::ValueMap& save);
    // The remote copy is adopted when it is further on: a later last level, or the same with more stars.
    static bool adopts(const Progress& local, const Progress& remote);
    // The merged save: the adopted side's map (or the local one) with every progress field at the better of
    // the two; the device's consent answers stay the local ones.
    static engine::ValueMap mergeSaves(const engine::ValueMap& local, const engine::ValueMap& remote, bool adopted);

private:
    BQBridgeCloud() = default;

    bool _synced = false;
};
