// One finger on the director's GL view at a screen point (design points, y up), as the platform hands touches
// to the engine: pressed, moved, lifted or cancelled.
#pragma once

#include "engine/foundation/Vec2.h"

namespace bqtest {

enum class TouchPhase { Down, Move, Up, Cancel };

void touchScreen(TouchPhase phase, const engine::Vec2& point);
// Down, then up at the same point.
void tapScreenPoint(const engine::Vec2& point);

} // namespace bqtest
