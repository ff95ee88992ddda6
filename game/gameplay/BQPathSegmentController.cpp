/*
 * Owns the path segments of a level and hands each call on to them in the order they were added.
 * Units come in through checkUnit and are let go by update, so both must keep being called while
 * units move.
 */
#include "game/gameplay/BQPathSegmentController.h"

#include "engine/foundation/Log.h"
#include "game/modifiers/BQModifierFactory.h"

void BQPathSegmentController::addSegment(const engine::ValueMap& settings)
{
    BQPathSegment segment(settings);
    if (!segment.isValid()) {
        engine::log("ERROR: BQPathSegmentController::addSegment: a segment needs \"start\", \"end\" and \"path\"");
        return;
    }
    // Segments are stored by value, so adding one may move the others: keep no reference from
    // getSegments across this call.
    _segments.push_back(segment);
    // Its modifiers' own pictures are loaded with the level rather than by the first unit it changes.
    const auto modifier = settings.find("modifier");
    if (modifier != settings.end()) {
        BQModifierFactory::getInstance()->prepareAssets(modifier->second, BQPathSegment::kModifierLevel);
    }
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
    // Only segments added so far are linked. The order of the layers matters, since the first one
    // holding the name decides.
    for (BQPathSegment& segment : _segments) segment.findDecos({topLayer, entitiesLayer, decalsLayer});
}
