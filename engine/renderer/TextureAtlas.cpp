/*
 * Keeps an array of quads in main memory with a matching triangle index pattern, mirrors both in
 * two GL buffers, and draws a run of quads over one texture with a single indexed call. Edits
 * change only the array and mark it dirty; the upload waits until the next draw of at least one
 * quad. Whether a vertex array object is used is settled in initWithTexture, and later code tests
 * _VAOname instead of asking again. Calls that create, resize, draw or free need a current GL
 * context, and initWithTexture must succeed before quads are written.
 */
#include "engine/renderer/TextureAtlas.h"
#include "engine/foundation/RenderBackend.h"
#include "engine/renderer/GLExtensions.h"

#include "engine/foundation/Configuration.h"
#include "engine/foundation/Director.h"
#include "engine/foundation/Log.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/Texture2D.h"

#include <GLES2/gl2ext.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace engine {

namespace {

constexpr size_t kQuadBytes = sizeof(V3F_C4B_T2F_Quad);
// Six indices make the two triangles of a quad; with 2-byte indices that is 12 bytes.
constexpr size_t kIndexBytesPerQuad = 6 * sizeof(unsigned short);

bool useVertexArrays()
{
    return Configuration::getInstance()->supportsVertexArrayObject() && oes().hasVertexArrays();
}

bool useMapBuffer()
{
    return Configuration::getInstance()->supportsMapBuffer() && oes().hasMapBuffer();
}

// While a buffer is bound, GL reads the pointer argument of attribute and draw calls as a byte
// offset into that buffer.
const void* byteOffset(size_t bytes) { return reinterpret_cast<const void*>(bytes); }

// Runs before a capacity is cast to size_t, where a negative value would turn into a huge one.
bool validCapacity(int64_t capacity) { return capacity >= 0 && capacity <= TextureAtlas::MAX_CAPACITY; }

} // namespace

TextureAtlas* TextureAtlas::createWithTexture(Texture2D* texture, int64_t capacity)
{
    // The atlas returned belongs to the autorelease pool, so a caller that wants to keep it must
    // retain it.
    auto* atlas = new (std::nothrow) TextureAtlas();
    if (atlas == nullptr) return nullptr;
    if (!atlas->initWithTexture(texture, capacity)) {
        delete atlas;
        return nullptr;
    }
    atlas->autorelease();
    return atlas;
}

TextureAtlas::TextureAtlas() = default;

TextureAtlas::~TextureAtlas()
{
    freeResources();
    if (_texture != nullptr) _texture->release();
}

// Serves the destructor, a repeated init and a failed init alike: each pointer and name is reset
// after it is freed, so a second run finds nothing to free.
void TextureAtlas::freeResources()
{
    std::free(_quads);
    std::free(_indices);
    _quads = nullptr;
    _indices = nullptr;
    if (_buffersVBO[0] != 0 || _buffersVBO[1] != 0) glDeleteBuffers(2, _buffersVBO);
    _buffersVBO[0] = _buffersVBO[1] = 0;
    if (_VAOname != 0) {
        oes().deleteVertexArrays(1, &_VAOname);
        oes().bindVertexArray(0);
        _VAOname = 0;
    }
}

std::string TextureAtlas::getDescription() const
{
    return "<TextureAtlas | totalQuads = " + std::to_string(static_cast<int>(_totalQuads)) + ">";
}

bool TextureAtlas::initWithTexture(Texture2D* texture, int64_t capacity)
{
    // Checked before anything is freed, so a refused capacity leaves an atlas that was already set
    // up as it was.
    if (!validCapacity(capacity)) {
        log("TextureAtlas: capacity %lld is outside 0..%lld", static_cast<long long>(capacity),
            static_cast<long long>(MAX_CAPACITY));
        return false;
    }
    freeResources();
    _totalQuads = 0;
    _capacity = capacity;
    setTexture(texture);
    _quads = static_cast<V3F_C4B_T2F_Quad*>(std::calloc(static_cast<size_t>(capacity), kQuadBytes));
    _indices = static_cast<unsigned short*>(std::calloc(static_cast<size_t>(capacity), kIndexBytesPerQuad));
    // calloc may return null for a size of zero, so null counts as a failure only when the
    // capacity is above zero.
    if ((_quads == nullptr || _indices == nullptr) && capacity > 0) {
        freeResources();
        _capacity = 0;
        setTexture(nullptr);
        return false;
    }
    // The indices must be filled in before either branch below, as both copy them to the element
    // buffer.
    setupIndices();
    if (useVertexArrays()) {
        setupVBOandVAO();
    } else {
        RenderBackend::generate(glGenBuffers, 2, _buffersVBO);
        mapBuffers();
    }
    _dirty = true;
    return true;
}

void TextureAtlas::setTexture(Texture2D* texture)
{
    // Retaining first matters when the same texture is set again: releasing it first could destroy
    // it. Null is allowed and just drops the old texture.
    if (texture != nullptr) texture->retain();
    if (_texture != nullptr) _texture->release();
    _texture = texture;
}

V3F_C4B_T2F_Quad* TextureAtlas::getQuads()
{
    // The flag is set when the pointer is fetched, not when it is written through, and a draw
    // clears it again. Fetch the pointer anew for writes after a draw, and also after
    // resizeCapacity, which may move the array.
    _dirty = true;
    return _quads;
}

void TextureAtlas::setupIndices()
{
    // The indices depend on the capacity alone, so editing quads never calls for this; only init
    // and resize do.
    fillQuadIndices(_indices, _capacity);
}

// Each pointer call records the buffer bound to GL_ARRAY_BUFFER at that moment, so the quad buffer
// must be bound first. The stride is one whole vertex, since position, colour and texture
// coordinates are interleaved.
void TextureAtlas::setVertexAttribPointers()
{
    glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_POSITION);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, sizeof(V3F_C4B_T2F),
                          byteOffset(offsetof(V3F_C4B_T2F, vertices)));
    glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_COLOR);
    // GL_TRUE normalises the colour bytes, so 0..255 reaches the shader as 0..1.
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(V3F_C4B_T2F),
                          byteOffset(offsetof(V3F_C4B_T2F, colors)));
    glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_TEX_COORD);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, sizeof(V3F_C4B_T2F),
                          byteOffset(offsetof(V3F_C4B_T2F, texCoords)));
}

void TextureAtlas::setupVBOandVAO()
{
    oes().genVertexArrays(1, &_VAOname);
    // From here until it is unbound, the vertex array object records the attribute pointers and
    // the element buffer binding, which lets a draw restore them with one bind.
    oes().bindVertexArray(_VAOname);
    RenderBackend::generate(glGenBuffers, 2, _buffersVBO);
    glBindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(kQuadBytes * _capacity), _quads, GL_DYNAMIC_DRAW);
    setVertexAttribPointers();
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffersVBO[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(kIndexBytesPerQuad * _capacity), _indices,
                 GL_STATIC_DRAW);
    // The vertex array object is unbound before the element buffer; the other way round, it would
    // record element buffer 0 and lose its indices.
    oes().bindVertexArray(0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void TextureAtlas::mapBuffers()
{
    // The element buffer binding belongs to the bound vertex array object, so none may be bound here.
    if (_VAOname != 0) oes().bindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
    // New storage of the current capacity is made under the same buffer name, so attribute
    // pointers recorded in a vertex array object stay valid after a resize.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(kQuadBytes * _capacity), _quads, GL_DYNAMIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffersVBO[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(kIndexBytesPerQuad * _capacity), _indices,
                 GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void TextureAtlas::updateQuad(const V3F_C4B_T2F_Quad* quad, int64_t index)
{
    if (quad == nullptr || index < 0 || index >= _capacity) {
        log("TextureAtlas: update of quad %lld outside the capacity %lld ignored", static_cast<long long>(index),
            static_cast<long long>(_capacity));
        return;
    }
    // With 3 quads in use, writing index 5 raises the total to 6; slots 3 and 4 then count as in
    // use with whatever they hold.
    _totalQuads = std::max(index + 1, _totalQuads);
    _quads[index] = *quad;
    _dirty = true;
}

void TextureAtlas::insertQuad(const V3F_C4B_T2F_Quad* quad, int64_t index)
{
    if (quad == nullptr || index < 0 || index > _totalQuads || _totalQuads >= _capacity) {
        log("TextureAtlas: insert at %lld with %lld of %lld quads ignored", static_cast<long long>(index),
            static_cast<long long>(_totalQuads), static_cast<long long>(_capacity));
        return;
    }
    const int64_t remaining = _totalQuads - index;
    ++_totalQuads;
    // The ranges overlap, hence memmove. With 5 quads and index 2, slots 2..4 move to 3..5; at
    // index 5 nothing moves and the quad is appended.
    if (remaining > 0) std::memmove(&_quads[index + 1], &_quads[index], kQuadBytes * remaining);
    _quads[index] = *quad;
    _dirty = true;
}

void TextureAtlas::removeQuadAtIndex(int64_t index)
{
    if (index < 0 || index >= _totalQuads) {
        log("TextureAtlas: removal of quad %lld of %lld ignored", static_cast<long long>(index),
            static_cast<long long>(_totalQuads));
        return;
    }
    const int64_t remaining = _totalQuads - index - 1;
    // With 5 quads and index 1, slots 2..4 move to 1..3. The old last slot keeps its content but
    // lies past the new total.
    if (remaining > 0) std::memmove(&_quads[index], &_quads[index + 1], kQuadBytes * remaining);
    --_totalQuads;
    _dirty = true;
}

void TextureAtlas::removeAllQuads() { _totalQuads = 0; }

void TextureAtlas::increaseTotalQuadsWith(int64_t amount)
{
    // A negative amount shrinks the total. With 10 quads and a capacity of 12, adding 3 gives 13,
    // which is refused and leaves the total at 10.
    const int64_t total = _totalQuads + amount;
    if (total < 0 || total > _capacity) {
        log("TextureAtlas: %lld quads do not fit the capacity %lld", static_cast<long long>(total),
            static_cast<long long>(_capacity));
        return;
    }
    _totalQuads = total;
}

bool TextureAtlas::resizeCapacity(int64_t newCapacity)
{
    if (!validCapacity(newCapacity)) {
        log("TextureAtlas: capacity %lld is outside 0..%lld", static_cast<long long>(newCapacity),
            static_cast<long long>(MAX_CAPACITY));
        return false;
    }
    if (newCapacity == _capacity) return true;
    const int64_t oldCapacity = _capacity;
    // Shrinking drops the quads at the end: 10 quads in a new capacity of 6 leave a total of 6.
    _totalQuads = std::min(_totalQuads, newCapacity);
    _capacity = newCapacity;

    // One spare byte keeps a zero capacity from looking like a failed allocation.
    auto* quads = static_cast<V3F_C4B_T2F_Quad*>(std::realloc(_quads, kQuadBytes * newCapacity + 1));
    // Stored at once because a successful realloc has already given up the old block; if the index
    // array then fails, the cleanup below still frees the right pointer.
    if (quads != nullptr) _quads = quads;
    auto* indices = static_cast<unsigned short*>(std::realloc(_indices, kIndexBytesPerQuad * newCapacity + 1));
    if (indices != nullptr) _indices = indices;
    if (quads == nullptr || indices == nullptr) {
        std::free(_quads);
        std::free(_indices);
        _quads = nullptr;
        _indices = nullptr;
        _capacity = _totalQuads = 0;
        return false;
    }
    // realloc leaves the added bytes undefined, so the grown slots are zeroed here to match what
    // calloc gives in init.
    if (newCapacity > oldCapacity) {
        std::memset(static_cast<void*>(&_quads[oldCapacity]), 0, kQuadBytes * (newCapacity - oldCapacity));
    }
    setupIndices();
    mapBuffers();
    _dirty = true;
    return true;
}

void TextureAtlas::drawQuads() { drawNumberOfQuads(_totalQuads, 0); }

void TextureAtlas::uploadQuadsIfDirty()
{
    if (!_dirty) return;
    glBindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
    if (_VAOname != 0) {
        // Orphaning lets the driver keep the previous frame's storage while it is still drawn from.
        const auto bytes = static_cast<GLsizeiptr>(kQuadBytes * _capacity);
        if (useMapBuffer()) {
            // Null data asks for fresh storage without contents; only the quads in use are then
            // copied into it.
            glBufferData(GL_ARRAY_BUFFER, bytes, nullptr, GL_DYNAMIC_DRAW);
            void* target = oes().mapBuffer(GL_ARRAY_BUFFER, GL_WRITE_ONLY_OES);
            if (target != nullptr) std::memcpy(target, _quads, kQuadBytes * _totalQuads);
            oes().unmapBuffer(GL_ARRAY_BUFFER);
        } else {
            glBufferData(GL_ARRAY_BUFFER, bytes, _quads, GL_DYNAMIC_DRAW);
        }
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    } else {
        // Overwrites just the used front part of the storage that mapBuffers sized for the full
        // capacity.
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(kQuadBytes * _totalQuads), _quads);
    }
    _dirty = false;
}

void TextureAtlas::drawNumberOfQuads(int64_t n, int64_t start)
{
    // The limit is the capacity, not the total. With capacity 10 and start 8, drawing 3 is refused
    // as only 2 slots remain; subtracting instead of adding n and start avoids overflow for large
    // arguments.
    if (n < 0 || start < 0 || n > _capacity - start) {
        log("TextureAtlas: drawing %lld quads from %lld exceeds the capacity %lld", static_cast<long long>(n),
            static_cast<long long>(start), static_cast<long long>(_capacity));
        return;
    }
    // Returns before the upload, so a dirty atlas stays dirty until something is drawn.
    if (n == 0) return;
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, _texture == nullptr ? 0 : _texture->getName());
    uploadQuadsIfDirty();
    const auto count = static_cast<GLsizei>(n * 6);
    // Skipping quads means skipping their indices: start 4 gives 4 * 12 = 48 bytes into the
    // element buffer.
    const void* offset = byteOffset(static_cast<size_t>(start) * kIndexBytesPerQuad);
    if (_VAOname != 0) {
        oes().bindVertexArray(_VAOname);
        glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_SHORT, offset);
        oes().bindVertexArray(0);
    } else {
        // The plain path left buffer 0 bound while uploading.
        glBindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
        // With no vertex array object to remember them, the attribute pointers are set again for
        // each draw.
        setVertexAttribPointers();
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffersVBO[1]);
        glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_SHORT, offset);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
    if (Renderer* renderer = Director::getInstance()->getRenderer()) {
        renderer->addDrawnBatches(1);
        renderer->addDrawnVertices(n * 6);
    }
}

} // namespace engine
