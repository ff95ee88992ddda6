#include "engine/renderer/QuadCommand.h"

#include "engine/foundation/Log.h"
#include "engine/renderer/Texture2D.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace engine {

namespace {
constexpr int kFirstRequest = 2048;
constexpr int kMaxEntries = 65536;
} // namespace

unsigned short* QuadCommand::s_sharedIndices = nullptr;
int QuadCommand::s_sharedCapacity = -1;

QuadCommand::QuadCommand() { _isQuads = true; }

QuadCommand::~QuadCommand()
{
    if (_ownedIndices == nullptr) return;
    for (unsigned short* indices : *_ownedIndices) delete[] indices;
}

int QuadCommand::fitQuadCount(int quadCount)
{
    quadCount = std::max(quadCount, 0);
    if (quadCount > MAX_QUADS) {
        // 16-bit indices and the capped shared array cannot address more.
        log("QuadCommand: %d quads asked, %d drawn", quadCount, MAX_QUADS);
        quadCount = MAX_QUADS;
    }
    if (quadCount * 6 > _indexSize && !reIndex(quadCount * 6)) {
        // Draw only what the array that is still there covers.
        quadCount = s_sharedIndices == nullptr ? 0 : std::min(quadCount, s_sharedCapacity / 6);
    }
    return quadCount;
}

bool QuadCommand::reIndex(int indicesCount)
{
    if (s_sharedCapacity == -1) indicesCount = std::max(indicesCount, kFirstRequest);
    if (indicesCount <= s_sharedCapacity) {
        // The pattern below the capacity is already there and never changes.
        _indexSize = indicesCount;
        return true;
    }
    const int capacity = std::min(static_cast<int>(indicesCount * 1.25), kMaxEntries);
    auto* fresh = new (std::nothrow) unsigned short[capacity];
    if (fresh == nullptr) {
        log("QuadCommand: cannot allocate %d quad indices", capacity);
        return false;
    }
    // Only the part that grows needs the pattern written; the rest is the old array's.
    const int oldQuads = s_sharedIndices != nullptr ? s_sharedCapacity / 6 : 0;
    if (oldQuads > 0) std::memcpy(fresh, s_sharedIndices, sizeof(unsigned short) * 6 * static_cast<size_t>(oldQuads));
    fillQuadIndices(fresh + 6 * oldQuads, capacity / 6 - oldQuads, 4 * oldQuads);
    // Commands queued earlier this frame may still point into the old array.
    if (s_sharedIndices != nullptr) {
        if (_ownedIndices == nullptr) _ownedIndices = std::make_unique<std::vector<unsigned short*>>();
        _ownedIndices->push_back(s_sharedIndices);
    }
    s_sharedIndices = fresh;
    s_sharedCapacity = capacity;
    _indexSize = capacity;
    return true;
}

} // namespace engine
