// BQVisiblePathController: the arrows that run along a path while its wave flag is selected: made once per
// path, shown for one path at a time, and stepped only while shown.
#pragma once

#include "engine/foundation/Vector.h"
#include "game/objects/BQCOPathArrow.h"

#include <map>

class BQVisiblePathController {
public:
    // Arrows stand every this many centre-line nodes.
    static constexpr int kArrowSpacing = 4;

    BQVisiblePathController() = default;
    virtual ~BQVisiblePathController() = default;

    // Once per path: an arrow at every fourth node of the centre line on the decals layer, each travelling the
    // centre line extended to the next multiple of four nodes. A path of fewer than two nodes gets none.
    void createArrows(int path);
    // The path becomes the shown one and its arrows start; the arrows of a path shown before are left as they
    // are. A path without arrows is refused, logged.
    void showArrows(int path);
    // The shown path's arrows stop and none is shown; nothing when none is shown.
    void hideArrows();
    // One fixed step of the shown path's arrows.
    virtual void update(float dt);

    int getShownPath() const { return _shownPath; }
    bool hasArrows(int path) const { return _arrowsByPath.count(path) != 0; }
    // The path's arrows in creation order; empty for a path without them.
    engine::Vector<BQCOPathArrow*> getArrows(int path) const;

private:
    // Retained, so that an arrow taken off its layer cannot dangle here.
    std::map<int, engine::Vector<BQCOPathArrow*>> _arrowsByPath;
    int _shownPath = -1;
};
