/*
 * Copies sections of a level's data and takes out the entries whose numbers fail the checks
 * inherited from BQDataCheck, leaving the caller's data as it was. Where an entry's place in its
 * list carries meaning, as with paths, holders and wave flags, a placeholder fills the slot;
 * elsewhere the bad entry is dropped or its numbers mended. The section methods do not depend on
 * each other and can run in any order. Width and scale entries share one recursive walk driven by
 * a table of keys.
 */
#include "game/gameplay/BQLevelDataCheck.h"

#include "engine/foundation/Log.h"
#include "game/app/BQUtils.h"

#include <utility>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;

namespace {

// The closing nullptr ends the walk in entryNumbers(), so it must stay last. The same table serves
// an entry and the maps in its lists, and a key not named here goes unchecked.
const char* const kWidthKeys[] = {"start_node", "nodes", "from_width", "to_width", "width", "end_node", nullptr};
const char* const kScaleKeys[] = {"start_node", "nodes", "from_scale", "to_scale", nullptr};

} // namespace

// A bad node costs the whole path, while bad metadata costs only the segment or zone that holds
// it. The count in *refused is added to, not reset, so the caller sets its starting value and must
// pass a valid pointer.
ValueVector BQLevelDataCheck::paths(const ValueVector& entries, int* refused) const
{
    ValueVector checked = entries;
    for (std::size_t i = 0; i < checked.size(); ++i) {
        const ValueVector& subpaths = listOf(BQUtils::getValue(mapOf(entries[i]), "subpaths"));
        bool good = true;
        // Both loops test the flag, so the search ends at the first bad node and later nodes of
        // that path are not looked at.
        for (std::size_t s = 0; good && s < subpaths.size(); ++s) {
            const ValueVector& nodes = listOf(subpaths[s]);
            for (std::size_t n = 0; good && n < nodes.size(); ++n) {
                const std::string where = "\"paths\" entry " + std::to_string(i) + " sub-path " + std::to_string(s) +
                                          " node " + std::to_string(n);
                good = point(nodes[n], where, "the path is refused");
            }
        }
        if (!good) {
            // Erasing the entry would shift the ones behind it. With three paths and a bad middle
            // one, the last must still be found at index 2.
            checked[i] = Value(ValueMap());
            ++*refused;
            continue;
        }
        // This also makes sure "metadata" exists as a map, since the [] below would otherwise
        // insert an empty value under that key.
        if (!isMap(checked[i]) || !isMap(BQUtils::getValue(checked[i].asValueMap(), "metadata"))) continue;
        ValueMap& metadata = checked[i].asValueMap()["metadata"].asValueMap();
        const std::string where = "\"paths\" entry " + std::to_string(i) + " \"metadata\" ";
        if (isList(BQUtils::getValue(metadata, "segments"))) {
            const ValueVector& segments = metadata["segments"].asValueVector();
            // Gathered in a separate list because segments refers to the list inside metadata,
            // which is replaced only after the loop has finished reading it.
            ValueVector kept;
            for (std::size_t s = 0; s < segments.size(); ++s) {
                const std::string segment = where + "\"segments\" " + std::to_string(s);
                if (numbers(segments[s], segment, "the segment is left out")) kept.push_back(segments[s]);
            }
            metadata["segments"] = Value(kept);
        }
        // The test for the key comes first because at() throws when the key is missing.
        if (BQUtils::hasValue(metadata, "protective_zone") &&
            !numbers(metadata.at("protective_zone"), where + "\"protective_zone\"", "the zone is left out")) {
            metadata.erase("protective_zone");
        }
    }
    return checked;
}

ValueVector BQLevelDataCheck::holders(const ValueVector& entries, const std::string& key) const
{
    ValueVector checked = entries;
    for (std::size_t i = 0; i < checked.size(); ++i) {
        const ValueMap& entry = mapOf(entries[i]);
        const std::string where = quoted(key) + " entry " + std::to_string(i) + " ";
        bool good = true;
        for (const char* pointKey : {"position", "rally_point"}) {
            const Value& value = BQUtils::getValue(entry, pointKey);
            // Only a point given as a map is tested, so a holder without a "rally_point" passes.
            // After one bad point the other is not tested.
            if (good && isMap(value)) good = point(value, where + quoted(pointKey), "the holder is left out");
        }
        if (!good) checked[i] = Value(ValueMap{{"type", Value("dummy_holder")}});
    }
    return checked;
}

// Bad entries are removed here, so later ones move up: if entry 1 of three is bad, the former
// entry 2 ends at index 1. The log text still uses the index from the incoming list.
ValueVector BQLevelDataCheck::objects(const ValueVector& entries, const std::string& key) const
{
    ValueVector checked;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const ValueMap& entry = mapOf(entries[i]);
        const Value& position = BQUtils::getValue(entry, "position");
        const std::string where = quoted(key) + " entry " + std::to_string(i) + " \"position\"";
        bool good = true;
        // A position may be one map or a list of points, and one bad point in a list rejects the
        // object. Anything else, a missing position included, passes this step.
        if (isList(position)) {
            const ValueVector& points = position.asValueVector();
            for (std::size_t p = 0; good && p < points.size(); ++p) {
                good = point(points[p], where + " " + std::to_string(p), "the object is left out");
            }
        } else if (isMap(position)) {
            good = point(position, where, "the object is left out");
        }
        if (!good) continue;
        // kindNumbers() changes the value it is given, so it works on a copy and the caller's
        // entry stays as it was.
        Value kept = entries[i];
        kindNumbers(kept, quoted(key) + " entry " + std::to_string(i));
        checked.push_back(std::move(kept));
    }
    return checked;
}

ValueVector BQLevelDataCheck::waveFlags(const ValueVector& entries) const
{
    ValueVector checked = entries;
    for (std::size_t i = 0; i < checked.size(); ++i) {
        const ValueMap& entry = mapOf(entries[i]);
        const std::string where = "\"waveFlags\" entry " + std::to_string(i) + " ";
        bool good = true;
        for (const char* pointKey : {"position", "pointPosition"}) {
            const Value& value = BQUtils::getValue(entry, pointKey);
            if (good && isMap(value)) good = point(value, where + quoted(pointKey), "the flag stands at the origin");
        }
        // The whole entry is emptied, so a flag with one bad point loses its other fields too;
        // only its index survives.
        if (!good) checked[i] = Value(ValueMap());
    }
    return checked;
}

// Walks the key table and calls itself for each element of a list, with the same table. A width
// entry whose "nodes" list holds maps thus has "width" tested inside each of them, and the log
// text grows by the key and the element's index. The first bad number ends the walk with false.
bool BQLevelDataCheck::entryNumbers(const ValueMap& entry, const char* const* keys, const std::string& where,
                                    const char* consequence) const
{
    for (const char* const* key = keys; *key != nullptr; ++key) {
        const Value& value = BQUtils::getValue(entry, *key);
        // An absent key and a map value both count as good, so no key in the table is required.
        if (value.getType() == Value::Type::NONE || isMap(value)) continue;
        if (isList(value)) {
            for (std::size_t i = 0; i < value.asValueVector().size(); ++i) {
                const std::string inner = where + " " + quoted(*key) + " " + std::to_string(i);
                if (!entryNumbers(mapOf(value.asValueVector()[i]), keys, inner, consequence)) return false;
            }
            continue;
        }
        if (!number(value, where + " " + quoted(*key), consequence)) return false;
    }
    return true;
}

ValueMap BQLevelDataCheck::pathsWidth(const ValueMap& widths) const
{
    ValueMap checked;
    for (const auto& [path, entry] : widths) {
        if (entryNumbers(mapOf(entry), kWidthKeys, "\"paths_width\" " + quoted(path), "the path keeps its default width")) {
            checked[path] = entry;
        }
    }
    return checked;
}

// A path may hold one scale map or a list of them. A bad single map drops the path from the
// result, whereas a list loses only its bad elements and its path stays, even if the list ends up
// empty.
ValueMap BQLevelDataCheck::pathsScale(const ValueMap& scales) const
{
    ValueMap checked;
    for (const auto& [path, entry] : scales) {
        const std::string where = "\"paths_scale\" " + quoted(path);
        if (!isList(entry)) {
            if (entryNumbers(mapOf(entry), kScaleKeys, where, "the scale is left out")) checked[path] = entry;
            continue;
        }
        ValueVector kept;
        for (std::size_t i = 0; i < entry.asValueVector().size(); ++i) {
            const Value& scale = entry.asValueVector()[i];
            if (entryNumbers(mapOf(scale), kScaleKeys, where + " " + std::to_string(i), "the scale is left out")) {
                kept.push_back(scale);
            }
        }
        checked[path] = Value(kept);
    }
    return checked;
}

// The copy is edited in place through references into it. Waves or subwaves without the expected
// map or list are passed on unchanged, which also keeps the as...() calls below to values of the
// right type.
ValueVector BQLevelDataCheck::waves(const ValueVector& waves) const
{
    ValueVector checked = waves;
    for (std::size_t w = 0; w < checked.size(); ++w) {
        if (!isMap(checked[w])) continue;
        const auto found = checked[w].asValueMap().find("subwaves");
        if (found == checked[w].asValueMap().end() || !isList(found->second)) continue;
        Value& subwaves = found->second;
        for (std::size_t s = 0; s < subwaves.asValueVector().size(); ++s) {
            Value& subwave = subwaves.asValueVector()[s];
            if (!isMap(subwave) || !isList(BQUtils::getValue(subwave.asValueMap(), "spawns"))) continue;
            ValueVector& spawns = subwave.asValueMap()["spawns"].asValueVector();
            ValueVector kept;
            for (std::size_t i = 0; i < spawns.size(); ++i) {
                const std::string where = "\"waves\" " + std::to_string(w) + " subwave " + std::to_string(s) +
                                          " spawn " + std::to_string(i) + " \"cant\"";
                const Value& count = BQUtils::getValue(mapOf(spawns[i]), "cant");
                if (amount(count, kMaxSpawnCount, where, "the spawn is left out")) kept.push_back(spawns[i]);
            }
            // Replaced only after the loop, which reads from this same list. A subwave whose
            // spawns are all bad stays with an empty list, so waves and subwaves keep their
            // numbers.
            spawns = kept;
        }
    }
    return checked;
}

ValueMap BQLevelDataCheck::customSpawners(const ValueMap& spawners) const
{
    // Wrapped in a Value because kindNumbers() mends a Value in place; the argument itself is not
    // changed.
    Value checked{spawners};
    kindNumbers(checked, "\"custom_spawners\"");
    return checked.asValueMap();
}
