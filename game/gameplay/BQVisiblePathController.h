// BQVisiblePathController: the arrows that run along a path while its wave flag is selected: made once per
// path (at the level's load, placed when a wave flag first needs them), shown for one path at a time, and
// stepped only while shown.
#pragma once

#include "engine/foundation/Vector.h"
#include "game/gameplay/BQPath.h"
#include "game/objects/BQCOPathArrow.h"

#include <map>
#include <memory>
#include <vector>

class BQVisiblePathController {
public:
    // Arrows stand every this many centre-line nodes.
    static constexpr int kArrowSpacing = 4;

    BQVisiblePathController() = default;
    virtual ~BQVisiblePathController() = default;

    // Once per path: an arrow at every fourth node of the centre line on the decals layer, each travelling the
    // centre line extended to the next multiple of four nodes. A path of fewer than two nodes gets none.
    void createArrows(int path);
    // At the level's load: the arrows of every path of at least two nodes made and kept off the layer, so that
    // the step whose wave flag first wants a path's arrows only places them (made there, some fifty objects
    // would take that step over its time). Paths without enough nodes are left to createArrows, which logs.
    void prepareArrows(const std::vector<std::shared_ptr<BQPath>>& paths);
    // The path becomes the shown one and its arrows start; the arrows of a path shown before are left as they
    // are. A path without arrows is refused, logged.
    void showArrows(int path);
    // The shown path's arrows stop and none is shown; nothing when none is shown.
    void hideArrows();
    // One fixed step of the shown path's arrows.
    virtual void update(float dt);

    int getShownPath() const { return _shownPath; }
    bool hasArrows(int path) const { return _arrowsByPath.count(path) != 0; }
    // Made at the load and not placed yet.
    bool hasPreparedArrows(int path) const { return _preparedByPath.count(path) != 0; }
    // The path's arrows in creation order; empty for a path without them.
    engine::Vector<BQCOPathArrow*> getArrows(int path) const;

private:
    // The path's arrows on no layer yet, each with its points, start node and path; empty when it has fewer than
    // two centre-line nodes or none could be made (logged).
    static engine::Vector<BQCOPathArrow*> makeArrows(int path, const BQPath& level);

    // Made at the load, waiting for createArrows to place them.
    std::map<int, engine::Vector<BQCOPathArrow*>> _preparedByPath;
    // Retained, so that an arrow taken off its layer cannot dangle here.
    std::map<int, engine::Vector<BQCOPathArrow*>> _arrowsByPath;
    int _shownPath = -1;
};
