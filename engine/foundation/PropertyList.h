// engine::PropertyList: converts property lists (XML or binary) to and from Value trees and writes them atomically.
#pragma once

#include "engine/foundation/Value.h"

#include <cstddef>
#include <string>

namespace engine {

class PropertyList {
public:
    PropertyList() = delete;

    // Containers nested deeper than this are refused before parsing (logged): libplist and the conversions
    // recurse once per level.
    static constexpr std::size_t kMaxDepth = 256;

    // The root dictionary of a property list; empty when the bytes are not one or the root is another kind.
    // Integers that do not fit 32 bits come back as DOUBLE (logged) instead of wrapping.
    static ValueMap readValueMap(const char* bytes, std::size_t size);
    // The root array of a property list; empty when the bytes are not one or the root is another kind.
    static ValueVector readValueVector(const char* bytes, std::size_t size);

    // Writes an XML property list through a temporary file and a rename, so the target is never half-written.
    // A NONE or INT_KEY_MAP anywhere in the tree fails the whole write; nothing is compacted here.
    [[nodiscard]] static bool writeValueMap(const ValueMap& map, const std::string& fullPath);
    [[nodiscard]] static bool writeValueVector(const ValueVector& vector, const std::string& fullPath);

    // libplist's node handle (plist_t), for the user-defaults store that keeps its own tree.
    using Node = void*;
    // Parses the bytes behind the same guards as the readers (zero characters, damaged binary tables, nesting
    // past kMaxDepth), so damaged input cannot abort the process inside libplist. Null when refused; the caller frees with plist_free.
    static Node parseTree(const char* bytes, std::size_t size);
    // An integer node as INTEGER; one outside 32 bits (unsigned 2^63 and more included) as DOUBLE, logged.
    static Value integerValue(Node node);

    // Remove NONE values at every depth; INT_KEY_MAP values are neither walked nor removed.
    static void compactValueMap(ValueMap& map);
    static void compactValueVector(ValueVector& vector);

    // Replaces the file's content with the bytes: temporary file in the same folder, flushed to disk, renamed
    // over the target. On failure the old file is left as it was and no temporary file remains.
    [[nodiscard]] static bool writeFileAtomically(const std::string& fullPath, const char* bytes, std::size_t size);
    // A folder that is removed when its user ends (a level run's own): files written in it, and it, are not
    // synced, since a sync there guards nothing. Empty, the default: every write is synced.
    static void setUnsyncedFolder(const std::string& folder);
    // Whether a write to the path (a file, or a folder whose entries changed) is to be synced.
    static bool syncsWritesTo(const std::string& path);

    // The XML text writeValueMap would write, for callers that place the file themselves; false (text
    // untouched) when the tree holds a kind a property list cannot (NONE, INT_KEY_MAP).
    [[nodiscard]] static bool toXml(const ValueMap& map, std::string* xml);
    // Whether toXml takes the map once compacted: no INT_KEY_MAP at any depth. Walks it without copying, so a
    // caller can answer at once and leave the text to another thread.
    static bool isWritableOnceCompacted(const ValueMap& map);
};

} // namespace engine
