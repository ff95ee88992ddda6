#include "game/gameplay/BQPathSegmentController.h"

#include "engine/foundation/Log.h"

void BQPathSegmentController::addSegment(const engine::ValueMap& settings)
{
    BQPathSegment segment(settings);
    if (!segment.isValid()) {
        engine::log("ERROR: BQPathSegmentController::addSegment: a segment needs \"start\", \"end\" and \"path\"");
        return;
    }
    _segments.push_back(segment);
}

void BQPathSegmentController::update(float dt)
{
    for (BQPathSegment& segment : _segments) segment.update(dt);
}

void BQPathSegmentController::checkUnit(BQUnit* unit)
{
    for (BQPathSegment& segment : _segments) segment.checkUnit(unit);
}

bool BQPathSegmentController::isIllegalNode(int path, int node) const
{
    for (const BQPathSegment& segment : _segments) {
        if (segment.isIllegalNode(path, node)) return true;
    }
    return false;
}

void BQPathSegmentController::findDecos(engine::Node* topLayer, engine::Node* entitiesLayer, engine::Node* decalsLayer)
{
    for (BQPathSegment& segment : _segments) segment.findDecos({topLayer, entitiesLayer, decalsLayer});
}
