// Property lists, XML and binary, as the settings, level and save files are read.
#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/FuzzTargets.h"

#include "engine/foundation/PropertyList.h"

namespace bqfuzz {

int fuzzPropertyList(const uint8_t* data, size_t size)
{
    setUpEngine(false);
    const char* bytes = reinterpret_cast<const char*>(data);
    engine::ValueMap map = engine::PropertyList::readValueMap(bytes, size);
    engine::ValueVector vector = engine::PropertyList::readValueVector(bytes, size);
    // What the game does next with a read tree: look values up in every kind and compact before a write.
    for (const auto& entry : map) {
        (void)entry.second.asInt();
        (void)entry.second.asString();
    }
    engine::PropertyList::compactValueMap(map);
    engine::PropertyList::compactValueVector(vector);
    return 0;
}

} // namespace bqfuzz
