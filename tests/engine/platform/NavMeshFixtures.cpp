#include "tests/engine/platform/NavMeshFixtures.h"

#include "engine/platform/NavMesh.h"

#include <DetourTileCacheBuilder.h>
#include <Recast.h>

#include <cstring>

namespace bqtest {

namespace {

constexpr float kCellSize = 0.3f;
constexpr float kCellHeight = 0.2f;
constexpr int kTileSize = 48;

struct StoreCompressor : public dtTileCacheCompressor {
    int maxCompressedSize(const int bufferSize) override { return bufferSize; }
    dtStatus compress(const unsigned char* buffer, const int bufferSize, unsigned char* compressed, const int,
                      int* compressedSize) override
    {
        std::memcpy(compressed, buffer, static_cast<size_t>(bufferSize));
        *compressedSize = bufferSize;
        return DT_SUCCESS;
    }
    dtStatus decompress(const unsigned char*, const int, unsigned char*, const int, int*) override
    {
        return DT_FAILURE;
    }
};

template <typename T>
void append(std::string* out, const T& value)
{
    out->append(reinterpret_cast<const char*>(&value), sizeof(value));
}

} // namespace

std::string buildFloorNavFile()
{
    rcContext ctx(false);
    bool ok = true;
    const int border = 2 + 3;
    const float orig[3] = {0.0f, -1.0f, 0.0f};
    const int size = kTileSize + 2 * border;
    const float bmin[3] = {-border * kCellSize, -1.0f, -border * kCellSize};
    const float bmax[3] = {(kTileSize + border) * kCellSize, 1.0f, (kTileSize + border) * kCellSize};
    const float verts[] = {0, 0, 0, 0, 0, 10, 10, 0, 10, 10, 0, 0};
    const int tris[] = {0, 1, 2, 0, 2, 3};
    unsigned char areas[2] = {0, 0};
    rcHeightfield* hf = rcAllocHeightfield();
    rcCompactHeightfield* chf = rcAllocCompactHeightfield();
    rcHeightfieldLayerSet* layers = rcAllocHeightfieldLayerSet();
    ok = ok && (rcCreateHeightfield(&ctx, *hf, size, size, bmin, bmax, kCellSize, kCellHeight));
    rcMarkWalkableTriangles(&ctx, 45.0f, verts, 4, tris, 2, areas);
    ok = ok && (rcRasterizeTriangles(&ctx, verts, 4, tris, areas, 2, *hf, 4));
    ok = ok && (rcBuildCompactHeightfield(&ctx, 10, 4, *hf, *chf));
    ok = ok && (rcErodeWalkableArea(&ctx, 2, *chf));
    ok = ok && (rcBuildHeightfieldLayers(&ctx, *chf, border, 10, *layers));

    std::string tiles;
    StoreCompressor compressor;
    for (int i = 0; i < layers->nlayers; ++i) {
        const rcHeightfieldLayer& layer = layers->layers[i];
        dtTileCacheLayerHeader header;
        header.magic = DT_TILECACHE_MAGIC;
        header.version = DT_TILECACHE_VERSION;
        header.tx = 0;
        header.ty = 0;
        header.tlayer = i;
        std::memcpy(header.bmin, layer.bmin, sizeof(header.bmin));
        std::memcpy(header.bmax, layer.bmax, sizeof(header.bmax));
        header.width = static_cast<unsigned char>(layer.width);
        header.height = static_cast<unsigned char>(layer.height);
        header.minx = static_cast<unsigned char>(layer.minx);
        header.maxx = static_cast<unsigned char>(layer.maxx);
        header.miny = static_cast<unsigned char>(layer.miny);
        header.maxy = static_cast<unsigned char>(layer.maxy);
        header.hmin = static_cast<unsigned short>(layer.hmin);
        header.hmax = static_cast<unsigned short>(layer.hmax);
        unsigned char* data = nullptr;
        int dataSize = 0;
        ok = ok && (dtStatusSucceed(
            dtBuildTileCacheLayer(&compressor, &header, layer.heights, layer.areas, layer.cons, &data, &dataSize)));
        append(&tiles, dataSize);
        tiles.append(reinterpret_cast<const char*>(data), static_cast<size_t>(dataSize));
        dtFree(data);
    }
    engine::NavMeshFileHeader file;
    std::memset(&file, 0, sizeof(file));
    file.magic = engine::NavMeshFileHeader::kMagic;
    file.version = engine::NavMeshFileHeader::kVersion;
    file.tileCount = layers->nlayers;
    std::memcpy(file.meshParams.orig, orig, sizeof(orig));
    file.meshParams.tileWidth = kTileSize * kCellSize;
    file.meshParams.tileHeight = kTileSize * kCellSize;
    file.meshParams.maxTiles = 16;
    file.meshParams.maxPolys = 1 << 10;
    std::memcpy(file.cacheParams.orig, orig, sizeof(orig));
    file.cacheParams.cs = kCellSize;
    file.cacheParams.ch = kCellHeight;
    file.cacheParams.width = kTileSize;
    file.cacheParams.height = kTileSize;
    file.cacheParams.walkableHeight = 2.0f;
    file.cacheParams.walkableRadius = 0.6f;
    file.cacheParams.walkableClimb = 0.9f;
    file.cacheParams.maxSimplificationError = 1.3f;
    file.cacheParams.maxTiles = 16;
    file.cacheParams.maxObstacles = 16;
    ok = ok && layers->nlayers == 1;
    rcFreeHeightfieldLayerSet(layers);
    rcFreeCompactHeightfield(chf);
    rcFreeHeightField(hf);

    if (!ok) return std::string();
    std::string bytes;
    append(&bytes, file);
    return bytes + tiles;
}


} // namespace bqtest
