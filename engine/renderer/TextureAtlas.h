// engine::TextureAtlas: a growable array of quads over one texture, uploaded lazily and drawn in one call.
#pragma once

#include "engine/foundation/Ref.h"
#include "engine/renderer/VertexTypes.h"

#include <GLES2/gl2.h>

#include <cstdint>
#include <string>

namespace engine {

class Texture2D;

class TextureAtlas : public Ref {
public:
    // 16-bit indices address 65536 vertices, four per quad.
    static constexpr int64_t MAX_CAPACITY = 16384;

    // Autoreleased atlas over the texture; null when initWithTexture fails.
    static TextureAtlas* createWithTexture(Texture2D* texture, int64_t capacity);

    TextureAtlas();
    // Frees the arrays and GL objects and releases the texture.
    ~TextureAtlas() override;
    TextureAtlas(const TextureAtlas&) = delete;
    TextureAtlas& operator=(const TextureAtlas&) = delete;

    // "<TextureAtlas | totalQuads = N>".
    virtual std::string getDescription() const;

    // Zeroed quads and the index pattern for the capacity, and their GL buffers; false for a capacity outside
    // 0..MAX_CAPACITY or when the arrays cannot be allocated.
    [[nodiscard]] bool initWithTexture(Texture2D* texture, int64_t capacity);

    int64_t getTotalQuads() const { return _totalQuads; }
    int64_t getCapacity() const { return _capacity; }
    Texture2D* getTexture() const { return _texture; }
    // Retains the new texture, then releases the old one.
    void setTexture(Texture2D* texture);

    // For direct writing; marks the atlas dirty.
    V3F_C4B_T2F_Quad* getQuads();

    // Each edit marks the atlas dirty; an index outside the range the edit allows is refused with a log line.
    // Writes slot index (below the capacity); the total grows to cover it.
    void updateQuad(const V3F_C4B_T2F_Quad* quad, int64_t index);
    // Moves slots index.. up by one and writes slot index (index at most the total, total below the capacity).
    void insertQuad(const V3F_C4B_T2F_Quad* quad, int64_t index);
    // Moves the slots after index (below the total) down by one.
    void removeQuadAtIndex(int64_t index);
    // Total 0; nothing is uploaded for it.
    void removeAllQuads();
    // Adds to the total, which must stay within 0..capacity; not marked dirty.
    void increaseTotalQuadsWith(int64_t amount);

    // Keeps the first quads, zeroes grown slots and re-uploads; false for a capacity outside 0..MAX_CAPACITY
    // (nothing changed) or when allocation fails (the atlas is left empty).
    bool resizeCapacity(int64_t newCapacity);

    // All quads in use.
    void drawQuads();
    // Uploads the quads when dirty, then draws n quads from start (within the capacity) with the bound program.
    void drawNumberOfQuads(int64_t n, int64_t start = 0);

private:
    friend class TextureAtlasTestAccess;

    void setupIndices();
    void setupVBOandVAO();
    void mapBuffers();
    void uploadQuadsIfDirty();
    void setVertexAttribPointers();
    void freeResources();

    unsigned short* _indices = nullptr;
    GLuint _VAOname = 0;
    GLuint _buffersVBO[2] = {0, 0};
    bool _dirty = false;
    int64_t _totalQuads = 0;
    int64_t _capacity = 0;
    Texture2D* _texture = nullptr;
    V3F_C4B_T2F_Quad* _quads = nullptr;
};

} // namespace engine
