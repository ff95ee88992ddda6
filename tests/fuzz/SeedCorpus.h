// Seed inputs for each harness, made here from the engine's formats: valid files the campaigns mutate.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bqfuzz {

using Bytes = std::vector<uint8_t>;

// The seeds of a harness; empty for an unknown name.
std::vector<Bytes> seedsFor(const std::string& target);
// The 32 x 32 texture of the sprite-sheet harness, with opaque marker lines along its top and left edges.
Bytes sheetTexturePng();

} // namespace bqfuzz
