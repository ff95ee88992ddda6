// engine::PropertyList: converts property lists (XML or binary) to and from Value trees and writes them atomically.
#pragma once

#include "engine/foundation/Value.h"

#include <cstddef>
#include <string>

namespace engine {

class PropertyList {
public:
    PropertyList() = delete;

    // The root dictionary of a property list; empty when the bytes are not one or the root is another kind.
    // Integers that do not fit 32 bits come back as DOUBLE (logged) instead of wrapping.
    static ValueMap readValueMap(const char* bytes, std::size_t size);
    // The root array of a property list; empty when the bytes are not one or the root is another kind.
    static ValueVector readValueVector(const char* bytes, std::size_t size);

    // Writes an XML property list through a temporary file and a rename, so the target is never half-written.
    // A NONE or INT_KEY_MAP anywhere in the tree fails the whole write; nothing is compacted here.
    [[nodiscard]] static bool writeValueMap(const ValueMap& map, const std::string& fullPath);
    [[nodiscard]] static bool writeValueVector(const ValueVector& vector, const std::string& fullPath);

    // Remove NONE values at every depth; INT_KEY_MAP values are neither walked nor removed.
    static void compactValueMap(ValueMap& map);
    static void compactValueVector(ValueVector& vector);

    // Replaces the file's content with the bytes: temporary file in the same folder, flushed to disk, renamed
    // over the target. On failure the old file is left as it was and no temporary file remains.
    [[nodiscard]] static bool writeFileAtomically(const std::string& fullPath, const char* bytes, std::size_t size);
};

} // namespace engine
