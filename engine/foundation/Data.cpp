/*
 * Keeps one malloc'd buffer and its size in step through copying, moving, adopting and handing
 * over, with clear() as the place where a held buffer is freed.
 */
#include "engine/foundation/Data.h"

#include <cstdlib>
#include <cstring>

namespace engine {

Data::Data(const Data& other)
{
    // Both fields start out empty, so the clear() inside copy() has nothing to free here.
    copy(other._bytes, other._size);
}

Data::Data(Data&& other) noexcept : _bytes(other._bytes), _size(other._size)
{
    other._bytes = nullptr;
    other._size = 0;
}

Data& Data::operator=(Data&& other) noexcept
{
    // Without this check a self-move would free the buffer and then take over the nulls left
    // behind.
    if (this == &other) return *this;
    clear();
    _bytes = other._bytes;
    _size = other._size;
    other._bytes = nullptr;
    other._size = 0;
    return *this;
}

Data::~Data()
{
    clear();
}

void Data::copy(const unsigned char* bytes, std::int64_t size)
{
    // Allocate and copy before freeing: the source may be (part of) our own buffer.
    unsigned char* fresh = nullptr;
    if (bytes != nullptr && size > 0) {
        fresh = static_cast<unsigned char*>(std::malloc(static_cast<std::size_t>(size)));
        if (fresh != nullptr) std::memcpy(fresh, bytes, static_cast<std::size_t>(size));
    }
    // The old content goes even when there is nothing to replace it.
    clear();
    if (fresh == nullptr) return;
    _bytes = fresh;
    _size = size;
}

void Data::fastSet(unsigned char* bytes, std::int64_t size)
{
    _bytes = bytes;
    _size = size > 0 ? size : 0;
}

unsigned char* Data::takeBuffer(std::int64_t* sizeOut)
{
    unsigned char* buffer = _bytes;
    if (sizeOut != nullptr) *sizeOut = _size;
    _bytes = nullptr;
    _size = 0;
    return buffer;
}

bool Data::isNull() const
{
    return _bytes == nullptr || _size == 0;
}

void Data::clear()
{
    std::free(_bytes);
    _bytes = nullptr;
    _size = 0;
}

} // namespace engine
