// engine::Acceleration: one accelerometer reading.
#pragma once

#include "engine/foundation/Ref.h"

namespace engine {

class Acceleration : public Ref {
public:
    // In g.
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    // Seconds, as the device reports it.
    double timestamp = 0.0;
};

} // namespace engine
