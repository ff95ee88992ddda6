// Edits of the game's data files for the harnesses that play them: every number (and flag) of some maps is a
// leaf an input can pick, and each edit puts a value no data means in its place.
#pragma once

#include "engine/foundation/Value.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace bqfuzz {

// One step from a map (by key) or a list (by index) down to a value; a route starts with the index of its root.
using Step = std::variant<std::string, std::size_t>;
using Route = std::vector<Step>;

// Each number and flag under value, keys in sorted order so an input means the same edits in every process; the
// route given is the way to value.
void collectLeaves(const engine::Value& value, Route& route, std::vector<Route>& leaves);
// The value at the end of the route from roots[route[0]], or null when the way no longer exists.
engine::Value* follow(const std::vector<engine::ValueMap*>& roots, const Route& route);
// A value no data means (not a number, infinities, huge, negative, zero, gone, text), chosen by kind; the bytes
// after it give a number of their own for the last kind.
engine::Value replacement(uint8_t kind, const uint8_t* more, std::size_t moreSize);
// Applies the input's edits, three bytes each (two for which leaf, one for what in its place), at most maxEdits.
void applyEdits(const uint8_t* data, std::size_t size, std::size_t maxEdits, const std::vector<Route>& leaves,
                const std::vector<engine::ValueMap*>& roots);
// The sample's file at the path below the asset folder, read by full path: a lookup by name would remember the
// sample's file in place of the one a harness writes in front of it.
engine::ValueMap readSample(const std::string& relative);
// Writes the map as a property list to the game folder's folder + name, and puts that folder in front of the
// file search paths, so the game reads it in place of the sample's file of that name.
void writeInFront(const std::string& folder, const std::string& name, const engine::ValueMap& map);

} // namespace bqfuzz
