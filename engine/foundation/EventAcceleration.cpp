/*
 * Passes the fixed acceleration type to the base and copies the reading.
 */
#include "engine/foundation/EventAcceleration.h"

namespace engine {

EventAcceleration::EventAcceleration(const Acceleration& acc) : Event(Type::ACCELERATION), _acc(acc) {}

} // namespace engine
