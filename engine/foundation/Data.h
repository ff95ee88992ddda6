// engine::Data: an owned malloc'd byte buffer with its size, in which file contents and image data travel.
#pragma once

#include <cstddef>
#include <cstdint>

namespace engine {

class Data {
public:
    Data() = default;
    // Deep copy of the other's bytes.
    Data(const Data& other);
    // Takes the other's buffer and leaves it empty.
    Data(Data&& other) noexcept;
    Data& operator=(Data&& other) noexcept;
    // Copying assignment is not offered; use copy() to make the intent explicit.
    Data& operator=(const Data&) = delete;
    ~Data();

    // Replaces the content with a copy of size bytes; size <= 0 (or a failed allocation) leaves the Data empty.
    // The source may lie inside this Data's own buffer.
    void copy(const unsigned char* bytes, std::int64_t size);
    // Adopts a malloc'd buffer without copying; does not free what was held, so use it on an empty Data.
    // A negative size is stored as 0 (the buffer is still owned and freed later).
    void fastSet(unsigned char* bytes, std::int64_t size);
    // Hands the buffer to the caller (who frees it with free) and leaves the Data empty; sizeOut may be null.
    unsigned char* takeBuffer(std::int64_t* sizeOut);
    // True when there are no bytes: a null pointer or a size of 0.
    bool isNull() const;
    unsigned char* getBytes() const { return _bytes; }
    std::int64_t getSize() const { return _size; }
    // Frees the buffer and leaves the Data empty.
    void clear();

private:
    unsigned char* _bytes = nullptr;
    std::int64_t _size = 0;
};

} // namespace engine
