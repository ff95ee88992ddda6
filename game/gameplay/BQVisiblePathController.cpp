/*
 * Makes rows of arrows along the centre line of each path and runs the row of the path being
 * shown. prepareArrows can build rows ahead of time without placing them; createArrows takes such
 * a row, or builds one, and puts it on the decals layer. After that showArrows starts a row,
 * update drives it and hideArrows stops it. Rows are kept by path index, and _shownPath picks the
 * one that moves, a negative value meaning none.
 */
#include "game/gameplay/BQVisiblePathController.h"

#include "engine/foundation/Log.h"
#include "game/app/BQUtils.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQPath.h"
#include "game/objects/BQCOPathArrow.h"
#include "game/objects/BQCommonObjectFactory.h"

#include <vector>

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

engine::Vector<BQCOPathArrow*> BQVisiblePathController::makeArrows(int path, const BQPath& level)
{
    engine::Vector<BQCOPathArrow*> arrows;
    const std::shared_ptr<BQPath::Nodes> centre = level.getSubpath(0);
    const int count = centre != nullptr ? static_cast<int>(centre->size()) : 0;
    if (count < 2) return arrows;
    // A copy, since the extra point added below must not end up in the path's own nodes.
    std::vector<Vec2> positions = *centre;
    const Vec2 last = positions[count - 1];
    const Vec2 previous = positions[count - 2];
    // Steps from the last node to the next multiple of the spacing. With a spacing of 10 and 25
    // nodes, 24 % 10 is 4, so the point lies 6 steps beyond, where node 30 would be; with 21 nodes
    // it lies a full 10 beyond.
    const int stepsBeyond = kArrowSpacing - (count - 1) % kArrowSpacing;
    positions.push_back(last + (last - previous) * static_cast<float>(stepsBeyond));

    const ValueMap settings{{"key", Value("path_arrow")}, {"layer", Value("decals")}};
    // Runs over the real nodes only, so the added point never gets an arrow.
    for (int node = 0; node < count; node += kArrowSpacing) {
        auto* arrow = dynamic_cast<BQCOPathArrow*>(
            BQCommonObjectFactory::getInstance()->create(settings, (*centre)[node], nullptr, nullptr));
        if (arrow == nullptr) {
            engine::log("ERROR: BQVisiblePathController::createArrows: no arrow at node %d of path %d", node, path);
            continue;
        }
        arrow->setPositions(positions);
        arrow->setStartNode(node);
        arrow->setPathIndex(path);
        arrows.pushBack(arrow);
    }
    return arrows;
}

void BQVisiblePathController::prepareArrows(const std::vector<std::shared_ptr<BQPath>>& paths)
{
    for (std::size_t index = 0; index < paths.size(); ++index) {
        const int path = static_cast<int>(index);
        // Skips paths whose arrows are already made or waiting, so repeated calls build nothing
        // twice.
        if (paths[index] == nullptr || _arrowsByPath.count(path) != 0 || _preparedByPath.count(path) != 0) continue;
        engine::Vector<BQCOPathArrow*> arrows = makeArrows(path, *paths[index]);
        // An empty row is not stored, which leaves createArrows to try again and log the reason.
        if (!arrows.empty()) _preparedByPath[path] = std::move(arrows);
    }
}

void BQVisiblePathController::createArrows(int path)
{
    // An entry counts as made even when its row is empty, so a path that failed is not tried
    // again.
    if (_arrowsByPath.count(path) != 0) return;
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    engine::Vector<BQCOPathArrow*> made;
    const auto prepared = _preparedByPath.find(path);
    if (prepared != _preparedByPath.end()) {
        // Copied out before the erase, which destroys the stored row.
        made = prepared->second;
        _preparedByPath.erase(prepared);
    } else {
        const std::shared_ptr<BQPath> level = scene != nullptr ? scene->getPath(path) : nullptr;
        const std::shared_ptr<BQPath::Nodes> centre = level != nullptr ? level->getSubpath(0) : nullptr;
        const int count = centre != nullptr ? static_cast<int>(centre->size()) : 0;
        // The extra point extends the last leg: without one there is no direction to extend.
        if (count < 2) {
            engine::log("ERROR: BQVisiblePathController::createArrows: path %d has %d centre-line nodes, no arrows",
                        path, count);
            // Indexing creates an empty entry, so later calls return at the top instead of logging
            // the same error again.
            _arrowsByPath[path];
            return;
        }
        made = makeArrows(path, *level);
    }
    engine::Node* decals = scene != nullptr ? scene->getLayerByName("decals") : nullptr;
    engine::Vector<BQCOPathArrow*> arrows;
    for (BQCOPathArrow* arrow : made) {
        // Only arrows that could be placed enter the row; the row may end up empty, which
        // showArrows reports.
        if (!BQCommonObject::placeOrDiscard(arrow, decals, 0, "BQVisiblePathController::createArrows")) continue;
        arrow->setLocalZOrder(1);
        arrows.pushBack(arrow);
    }
    _arrowsByPath[path] = arrows;
}

void BQVisiblePathController::showArrows(int path)
{
    const auto found = _arrowsByPath.find(path);
    if (found == _arrowsByPath.end() || found->second.empty()) {
        engine::log("ERROR: BQVisiblePathController::showArrows: path %d has no arrows", path);
        return;
    }
    _shownPath = path;
    for (BQCOPathArrow* arrow : found->second) arrow->startMoving();
}

void BQVisiblePathController::hideArrows()
{
    // Makes a second hide, or one before any show, do nothing.
    if (_shownPath < 0) return;
    const auto found = _arrowsByPath.find(_shownPath);
    if (found != _arrowsByPath.end()) {
        for (BQCOPathArrow* arrow : found->second) arrow->stopMoving();
    }
    _shownPath = -1;
}

void BQVisiblePathController::update(float dt)
{
    if (_shownPath < 0) return;
    const auto found = _arrowsByPath.find(_shownPath);
    if (found == _arrowsByPath.end()) return;
    // Iterates over a copy, so a change to the stored row during an arrow's update cannot
    // invalidate the loop.
    const engine::Vector<BQCOPathArrow*> arrows = found->second;
    for (BQCOPathArrow* arrow : arrows) arrow->fixedUpdate(dt);
}

engine::Vector<BQCOPathArrow*> BQVisiblePathController::getArrows(int path) const
{
    const auto found = _arrowsByPath.find(path);
    // Returns a copy, empty for an unknown path, so callers cannot alter the stored row.
    return found != _arrowsByPath.end() ? found->second : engine::Vector<BQCOPathArrow*>();
}
