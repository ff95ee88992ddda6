#include "game/gameplay/BQVisiblePathController.h"

#include "engine/foundation/Log.h"
#include "game/app/BQUtils.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQPath.h"
#include "game/objects/BQCOPathArrow.h"

#include <vector>

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

void BQVisiblePathController::createArrows(int path)
{
    if (_arrowsByPath.count(path) != 0) return;
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    const std::shared_ptr<BQPath> level = scene != nullptr ? scene->getPath(path) : nullptr;
    const std::shared_ptr<BQPath::Nodes> centre = level != nullptr ? level->getSubpath(0) : nullptr;
    const int count = centre != nullptr ? static_cast<int>(centre->size()) : 0;
    // The extra point extends the last leg: without one there is no direction to extend.
    if (count < 2) {
        engine::log("ERROR: BQVisiblePathController::createArrows: path %d has %d centre-line nodes, no arrows",
                    path, count);
        _arrowsByPath[path];
        return;
    }
    std::vector<Vec2> positions = *centre;
    const Vec2 last = positions[count - 1];
    const Vec2 previous = positions[count - 2];
    const int stepsBeyond = kArrowSpacing - (count - 1) % kArrowSpacing;
    positions.push_back(last + (last - previous) * static_cast<float>(stepsBeyond));

    engine::Vector<BQCOPathArrow*> arrows;
    const ValueMap settings{{"key", Value("path_arrow")}, {"layer", Value("decals")}};
    for (int node = 0; node < count; node += kArrowSpacing) {
        auto* arrow = dynamic_cast<BQCOPathArrow*>(scene->addCommonObject(settings, (*centre)[node]));
        if (arrow == nullptr) {
            engine::log("ERROR: BQVisiblePathController::createArrows: no arrow at node %d of path %d", node, path);
            continue;
        }
        arrow->setPositions(positions);
        arrow->setStartNode(node);
        arrow->setLocalZOrder(1);
        arrow->setPathIndex(path);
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
    const engine::Vector<BQCOPathArrow*> arrows = found->second;
    for (BQCOPathArrow* arrow : arrows) arrow->fixedUpdate(dt);
}

engine::Vector<BQCOPathArrow*> BQVisiblePathController::getArrows(int path) const
{
    const auto found = _arrowsByPath.find(path);
    return found != _arrowsByPath.end() ? found->second : engine::Vector<BQCOPathArrow*>();
}
