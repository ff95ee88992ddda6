// Builds the value kinds that no public constructor makes (bytes, integer-key maps), for tests.
#pragma once

#include "engine/foundation/Value.h"

namespace engine {

class ValueTestAccess {
public:
    static Value byte(unsigned char b) {
        Value v;
        v._type = Value::Type::BYTE;
        v._field.byteVal = b;
        return v;
    }
    static Value intKeyMap(const ValueMapIntKey& entries) {
        Value v;
        v.reset(Value::Type::INT_KEY_MAP);
        *v._field.intKeyMapVal = entries;
        return v;
    }
};

} // namespace engine
