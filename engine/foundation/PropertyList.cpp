#include "engine/foundation/PropertyList.h"

#include "engine/foundation/Log.h"

#include <plist/plist.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace engine {

namespace {

constexpr std::uint64_t kNoObject = UINT64_MAX;

// The object table of a binary property list. libplist widens every real to a double; walking its table beside
// libplist's tree tells which reals were stored with 32-bit precision, which read as FLOAT.
class BinaryObjects {
public:
    BinaryObjects(const char* bytes, std::size_t size);

    bool isBinary() const { return _isBinary; }
    bool valid() const { return _valid; }
    std::uint64_t top() const { return _valid ? _top : kNoObject; }
    // libplist aborts on a string or key holding a zero character, so such lists are refused before parsing,
    // and so are lists whose objects lie where the scan cannot follow libplist.
    bool hasStringWithZero() const;
    // True when the object is a 32-bit real; its value goes to out.
    bool floatAt(std::uint64_t index, float& out) const;
    // True when the object is a string of one byte per character (as keys are stored); its bytes go to out,
    // as libplist would give them, without a copy made and freed for every key.
    bool byteStringAt(std::uint64_t index, const char*& text, std::size_t& length) const;
    // Where the references to an array's elements (kind 0xA) or a dictionary's values (kind 0xD) start, in stored
    // order, and how many there are; refAt reads one.
    bool childReferences(std::uint64_t index, unsigned kind, std::uint64_t& first, std::uint64_t& count) const;
    std::uint64_t refAt(std::uint64_t first, std::uint64_t i) const
    {
        return readBigEndian(first + i * _refSize, _refSize);
    }
    unsigned refSize() const { return _refSize; }
    // Whether containers reached from the top object nest deeper than limit, or refer back to one that holds
    // them; walked without recursion.
    bool deeperThan(std::size_t limit) const;

private:
    static constexpr std::size_t kHeaderSize = 8;
    static constexpr std::size_t kTrailerSize = 32;

    std::uint64_t readBigEndian(std::uint64_t pos, unsigned width) const;
    bool objectOffset(std::uint64_t index, std::uint64_t& offset) const;
    // The element count that follows a container's marker; pos moves past it.
    bool readCount(std::uint64_t& pos, std::uint64_t& count) const;

    const unsigned char* _bytes;
    std::size_t _size;
    unsigned _offsetSize = 0;
    unsigned _refSize = 0;
    std::uint64_t _count = 0;
    std::uint64_t _top = 0;
    std::uint64_t _tableOffset = 0;
    bool _isBinary = false;
    bool _valid = false;
};

BinaryObjects::BinaryObjects(const char* bytes, std::size_t size)
    : _bytes(reinterpret_cast<const unsigned char*>(bytes)), _size(size)
{
    _isBinary = bytes && size >= 6 && std::memcmp(bytes, "bplist", 6) == 0;
    if (!_isBinary || size < kHeaderSize + kTrailerSize || std::memcmp(bytes, "bplist00", kHeaderSize) != 0) return;
    const std::uint64_t trailer = size - kTrailerSize;
    _offsetSize = _bytes[trailer + 6];
    _refSize = _bytes[trailer + 7];
    _count = readBigEndian(trailer + 8, 8);
    _top = readBigEndian(trailer + 16, 8);
    _tableOffset = readBigEndian(trailer + 24, 8);
    const bool widthsOk = _offsetSize >= 1 && _offsetSize <= 8 && _refSize >= 1 && _refSize <= 8;
    _valid = widthsOk && _top < _count && _tableOffset >= kHeaderSize && _tableOffset < trailer &&
             _count <= (trailer - _tableOffset) / _offsetSize;
}

std::uint64_t BinaryObjects::readBigEndian(std::uint64_t pos, unsigned width) const
{
    std::uint64_t value = 0;
    for (unsigned i = 0; i < width; ++i) value = (value << 8) | _bytes[pos + i];
    return value;
}

bool BinaryObjects::objectOffset(std::uint64_t index, std::uint64_t& offset) const
{
    if (!_valid || index >= _count) return false;
    offset = readBigEndian(_tableOffset + index * _offsetSize, _offsetSize);
    return offset >= kHeaderSize && offset < _tableOffset;
}

bool BinaryObjects::readCount(std::uint64_t& pos, std::uint64_t& count) const
{
    count = _bytes[pos] & 0x0F;
    ++pos;
    if (count != 0x0F) return true;
    if (pos >= _tableOffset || (_bytes[pos] & 0xF0) != 0x10) return false;
    const unsigned width = 1u << (_bytes[pos] & 0x0F);
    ++pos;
    if (width > 8 || pos + width > _tableOffset) return false;
    count = readBigEndian(pos, width);
    pos += width;
    return true;
}

bool BinaryObjects::floatAt(std::uint64_t index, float& out) const
{
    std::uint64_t offset = 0;
    if (!objectOffset(index, offset) || _bytes[offset] != 0x22 || offset + 5 > _tableOffset) return false;
    const auto bits = static_cast<std::uint32_t>(readBigEndian(offset + 1, 4));
    std::memcpy(&out, &bits, sizeof out);
    return true;
}

bool BinaryObjects::byteStringAt(std::uint64_t index, const char*& text, std::size_t& length) const
{
    std::uint64_t pos = 0;
    std::uint64_t count = 0;
    if (!objectOffset(index, pos) || (_bytes[pos] >> 4) != 5 || !readCount(pos, count)) return false;
    if (count > _tableOffset - pos) return false;
    text = reinterpret_cast<const char*>(_bytes + pos);
    length = static_cast<std::size_t>(count);
    return true;
}

bool BinaryObjects::hasStringWithZero() const
{
    for (std::uint64_t index = 0; index < _count; ++index) {
        std::uint64_t pos = 0;
        // libplist parses objects at any offset, the header included, where this scan could miss a string:
        // offsets outside the object area are refused.
        if (!objectOffset(index, pos)) return true;
        const unsigned kind = _bytes[pos] >> 4;
        // 5: one byte per character, 6: two, 7: one (UTF-8).
        if (kind != 5 && kind != 6 && kind != 7) continue;
        // libplist bounds a string by the end of the data, not by the offset table: so is this scan. A count
        // that cannot be read is refused too.
        std::uint64_t count = _bytes[pos] & 0x0F;
        ++pos;
        if (count == 0x0F) {
            if (pos >= _size || (_bytes[pos] & 0xF0) != 0x10) return true;
            const unsigned width = 1u << (_bytes[pos] & 0x0F);
            ++pos;
            if (width > 8 || pos + width > _size) return true;
            count = readBigEndian(pos, width);
            pos += width;
        }
        const std::uint64_t width = kind == 6 ? 2 : 1;
        const std::uint64_t available = (_size - pos) / width;
        const std::uint64_t scanned = count < available ? count : available;
        if (width == 1) {
            // Many bytes at a time: every key and string of every list read passes here.
            if (std::memchr(_bytes + pos, 0, static_cast<std::size_t>(scanned)) != nullptr) return true;
            continue;
        }
        for (std::uint64_t i = 0; i < scanned; ++i) {
            if (_bytes[pos + i * width] == 0 && _bytes[pos + i * width + width - 1] == 0) return true;
        }
    }
    return false;
}

bool BinaryObjects::childReferences(std::uint64_t index, unsigned kind, std::uint64_t& first,
                                    std::uint64_t& count) const
{
    std::uint64_t pos = 0;
    if (!objectOffset(index, pos) || (_bytes[pos] >> 4) != kind || !readCount(pos, count)) return false;
    const std::uint64_t refsPerEntry = kind == 0xD ? 2 : 1;
    if (count > (_tableOffset - pos) / (refsPerEntry * _refSize)) return false;
    // A dictionary stores all its key references first, then its value references.
    first = pos + (refsPerEntry - 1) * count * _refSize;
    return true;
}

bool BinaryObjects::deeperThan(std::size_t limit) const
{
    if (!_valid) return false;
    constexpr std::uint32_t kWalking = UINT32_MAX;
    // Per object: 0 not reached yet, kWalking while its containers are walked, else its depth.
    std::vector<std::uint32_t> depth(static_cast<std::size_t>(_count), 0);
    // A container's children are read from the table in place: a list of them per container, made and freed,
    // was a good part of this walk.
    struct Frame {
        std::uint64_t object;
        std::uint64_t first = 0;
        std::uint64_t count = 0;
        std::uint64_t next = 0;
        std::uint32_t deepest = 0;
    };
    std::vector<Frame> stack;
    // A container is walked; anything else is one level deep at once.
    const auto enter = [&](std::uint64_t object) {
        std::uint64_t offset = 0;
        const unsigned kind = objectOffset(object, offset) ? _bytes[offset] >> 4 : 0;
        Frame frame{object};
        if ((kind == 0xA || kind == 0xD) && childReferences(object, kind, frame.first, frame.count)) {
            depth[object] = kWalking;
            stack.push_back(frame);
            return;
        }
        depth[object] = 1;
    };
    enter(_top);
    std::uint32_t found = depth[_top];
    while (!stack.empty()) {
        Frame& frame = stack.back();
        if (frame.next < frame.count) {
            const std::uint64_t child = refAt(frame.first, frame.next++);
            if (child >= _count) continue;
            if (depth[child] == kWalking) return true;
            if (depth[child] == 0) {
                if (stack.size() >= limit) return true;
                enter(child);
            }
            if (depth[child] != kWalking) stack.back().deepest = std::max(stack.back().deepest, depth[child]);
            continue;
        }
        found = frame.deepest + 1;
        depth[frame.object] = found;
        stack.pop_back();
        if (!stack.empty()) stack.back().deepest = std::max(stack.back().deepest, found);
    }
    return found > limit;
}

// Whether an XML property list nests "dict" or "array" elements deeper than limit. A scan of its tags, not a
// parse: comments, CDATA sections, declarations and empty elements ("<array/>") open no level.
bool xmlDeeperThan(const char* bytes, std::size_t size, std::size_t limit)
{
    const char* const end = bytes + size;
    const auto skipPast = [end](const char* from, const char* marker) {
        const std::size_t length = std::strlen(marker);
        const char* found = std::search(from, end, marker, marker + length);
        return found == end ? end : found + length;
    };
    const auto startsWith = [end](const char* at, const char* text) {
        const std::size_t length = std::strlen(text);
        return static_cast<std::size_t>(end - at) >= length && std::memcmp(at, text, length) == 0;
    };
    const auto isContainer = [](const char* name, std::size_t length) {
        return (length == 4 && std::memcmp(name, "dict", 4) == 0) || (length == 5 && std::memcmp(name, "array", 5) == 0);
    };
    // Every file read goes through here first: the searches for marks go by memchr, which takes many bytes at a
    // time.
    const auto find = [end](const char* from, char mark) {
        const void* found = std::memchr(from, mark, static_cast<std::size_t>(end - from));
        return found == nullptr ? end : static_cast<const char*>(found);
    };
    const auto isNameCharacter = [](unsigned char c) {
        if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        return std::isalnum(c) != 0;
    };
    std::size_t depth = 0;
    for (const char* at = find(bytes, '<'); at != end; at = find(at, '<')) {
        if (startsWith(at, "<!--")) {
            at = skipPast(at + 4, "-->");
            continue;
        }
        if (startsWith(at, "<![CDATA[")) {
            at = skipPast(at + 9, "]]>");
            continue;
        }
        const bool closing = startsWith(at, "</");
        const char* name = at + (closing ? 2 : 1);
        const char* nameEnd = name;
        while (nameEnd != end && isNameCharacter(static_cast<unsigned char>(*nameEnd))) ++nameEnd;
        const char* tagEnd = find(nameEnd, '>');
        const bool empty = tagEnd != end && tagEnd != name && *(tagEnd - 1) == '/';
        at = tagEnd;
        if (!isContainer(name, static_cast<std::size_t>(nameEnd - name)) || empty) continue;
        if (closing) {
            if (depth > 0) --depth;
        } else if (++depth > limit) {
            return true;
        }
    }
    return false;
}

Value convertNode(plist_t node, const BinaryObjects& binary, std::uint64_t object);

// libplist 2.2 keeps every integer as 64 bits and remembers only internally whether a value with the top bit set
// is negative or an unsigned 2^63 and more; its XML writer shows which.
bool isLargeUnsigned(plist_t node)
{
    plist_t holder = plist_new_array();
    plist_array_append_item(holder, plist_copy(node));
    char* xml = nullptr;
    std::uint32_t length = 0;
    plist_to_xml(holder, &xml, &length);
    plist_free(holder);
    const bool negative = xml && std::strstr(xml, "<integer>-") != nullptr;
    plist_to_xml_free(xml);
    return !negative;
}

Value convertInteger(plist_t node)
{
    std::uint64_t raw = 0;
    plist_get_uint_val(node, &raw);
    if (raw > static_cast<std::uint64_t>(INT64_MAX) && isLargeUnsigned(node)) {
        log("PropertyList: the integer %llu does not fit 32 bits; it is read as a double",
            static_cast<unsigned long long>(raw));
        return Value(static_cast<double>(raw));
    }
    // Otherwise the 64 bits hold the signed value.
    const auto number = static_cast<std::int64_t>(raw);
    if (number >= INT_MIN && number <= INT_MAX) return Value(static_cast<int>(number));
    log("PropertyList: the integer %lld does not fit 32 bits; it is read as a double", static_cast<long long>(number));
    return Value(static_cast<double>(number));
}

Value convertReal(plist_t node, const BinaryObjects& binary, std::uint64_t object)
{
    double number = 0.0;
    plist_get_real_val(node, &number);
    float narrow = 0.0f;
    // The value check guards against a tree that does not line up with the table.
    const bool stored32 = binary.floatAt(object, narrow) &&
                          (static_cast<double>(narrow) == number || (std::isnan(narrow) && std::isnan(number)));
    return stored32 ? Value(narrow) : Value(number);
}

// The stored objects of a container's children, read from the table in place (every container of every list
// read once made a vector of them); none when the table does not line up with the tree.
class ChildObjects {
public:
    ChildObjects(const BinaryObjects& binary, std::uint64_t object, unsigned kind, std::uint64_t expected)
        : _binary(binary)
    {
        std::uint64_t count = 0;
        const bool lined = object != kNoObject && binary.childReferences(object, kind, _first, count) &&
                           count == expected;
        _count = lined ? count : 0;
        // A dictionary's key references come just before its value references.
        if (kind == 0xD) _keysFirst = _first - _count * binary.refSize();
    }

    std::uint64_t operator[](std::uint64_t i) const { return i < _count ? _binary.refAt(_first, i) : kNoObject; }
    // A dictionary's key object; none when the table does not line up with the tree.
    std::uint64_t keyAt(std::uint64_t i) const { return i < _count ? _binary.refAt(_keysFirst, i) : kNoObject; }

private:
    const BinaryObjects& _binary;
    std::uint64_t _first = 0;
    std::uint64_t _keysFirst = 0;
    std::uint64_t _count = 0;
};

ValueMap convertDict(plist_t node, const BinaryObjects& binary, std::uint64_t object)
{
    const std::uint32_t size = plist_dict_get_size(node);
    ValueMap map;
    map.max_load_factor(1.0f);
    map.reserve(size);
    const ChildObjects objects(binary, object, 0xD, size);
    plist_dict_iter iter = nullptr;
    plist_dict_new_iter(node, &iter);
    for (std::size_t i = 0; iter; ++i) {
        const char* stored = nullptr;
        std::size_t storedLength = 0;
        const std::uint64_t keyObject = objects.keyAt(i);
        const bool inTable = keyObject != kNoObject && binary.byteStringAt(keyObject, stored, storedLength);
        char* key = nullptr;
        plist_t child = nullptr;
        plist_dict_next_item(node, iter, inTable ? nullptr : &key, &child);
        if (!child) {
            std::free(key);
            break;
        }
        std::string name = inTable ? std::string(stored, storedLength) : std::string(key ? key : "");
        std::free(key);
        map.insert_or_assign(std::move(name), convertNode(child, binary, objects[i]));
    }
    std::free(iter);
    return map;
}

ValueVector convertArray(plist_t node, const BinaryObjects& binary, std::uint64_t object)
{
    const std::uint32_t size = plist_array_get_size(node);
    const ChildObjects objects(binary, object, 0xA, size);
    ValueVector vector;
    vector.reserve(size);
    // An iterator, not indices: libplist finds an element by index by walking its siblings from the first.
    plist_array_iter iter = nullptr;
    plist_array_new_iter(node, &iter);
    for (std::uint32_t i = 0; iter && i < size; ++i) {
        plist_t item = nullptr;
        plist_array_next_item(node, iter, &item);
        if (!item) break;
        vector.push_back(convertNode(item, binary, objects[i]));
    }
    std::free(iter);
    return vector;
}

Value convertNode(plist_t node, const BinaryObjects& binary, std::uint64_t object)
{
    switch (plist_get_node_type(node)) {
    case PLIST_STRING:
        // Read in place: a copy of every string, made and freed, was a good part of reading a list.
        return Value(plist_get_string_ptr(node, nullptr));
    case PLIST_BOOLEAN: {
        std::uint8_t flag = 0;
        plist_get_bool_val(node, &flag);
        return Value(flag != 0);
    }
    case PLIST_UINT:
        return convertInteger(node);
    case PLIST_REAL:
        return convertReal(node, binary, object);
    case PLIST_DICT: {
        Value value;
        value = convertDict(node, binary, object);
        return value;
    }
    case PLIST_ARRAY: {
        Value value;
        value = convertArray(node, binary, object);
        return value;
    }
    default:
        // Dates, data and identifiers have no value kind.
        return Value();
    }
}

// The parsed tree, or null when the bytes are refused before libplist sees them; the caller frees it.
plist_t parseChecked(const char* bytes, std::size_t size, const BinaryObjects& binary)
{
    if (!bytes || size == 0 || size > UINT32_MAX) return nullptr;
    if (binary.isBinary() && (!binary.valid() || binary.hasStringWithZero())) return nullptr;
    // libplist aborts on a string or key holding a zero character; XML cannot carry one legitimately.
    if (!binary.isBinary() && std::memchr(bytes, 0, size) != nullptr) {
        log("PropertyList: refusing an XML property list that holds a zero byte");
        return nullptr;
    }
    const bool tooDeep = binary.isBinary() ? binary.deeperThan(PropertyList::kMaxDepth)
                                           : xmlDeeperThan(bytes, size, PropertyList::kMaxDepth);
    if (tooDeep) {
        log("PropertyList: refusing a property list nested deeper than %zu levels", PropertyList::kMaxDepth);
        return nullptr;
    }
    plist_t root = nullptr;
    plist_from_memory(bytes, static_cast<std::uint32_t>(size), &root);
    return root;
}

// The parsed root when it is of the wanted kind; the caller frees it.
plist_t parseRoot(const char* bytes, std::size_t size, const BinaryObjects& binary, plist_type wanted)
{
    plist_t root = parseChecked(bytes, size, binary);
    if (root && plist_get_node_type(root) != wanted) {
        plist_free(root);
        root = nullptr;
    }
    return root;
}

plist_t nodeFromValue(const Value& value);

plist_t dictFromMap(const ValueMap& map)
{
    plist_t dict = plist_new_dict();
    for (const auto& entry : map) {
        plist_t child = nodeFromValue(entry.second);
        if (!child) {
            plist_free(dict);
            return nullptr;
        }
        plist_dict_set_item(dict, entry.first.c_str(), child);
    }
    return dict;
}

plist_t arrayFromVector(const ValueVector& vector)
{
    plist_t array = plist_new_array();
    for (const Value& element : vector) {
        plist_t child = nodeFromValue(element);
        if (!child) {
            plist_free(array);
            return nullptr;
        }
        plist_array_append_item(array, child);
    }
    return array;
}

// Null for the kinds a property list cannot hold (NONE, INT_KEY_MAP).
plist_t nodeFromValue(const Value& value)
{
    switch (value.getType()) {
    case Value::Type::BYTE:
        return plist_new_uint(value.asByte());
    case Value::Type::INTEGER:
        // Negative numbers travel as their 64-bit two's complement, which libplist writes signed.
        return plist_new_uint(static_cast<std::uint64_t>(static_cast<std::int64_t>(value.asInt())));
    case Value::Type::UNSIGNED:
        return plist_new_uint(value.asUnsignedInt());
    case Value::Type::FLOAT:
        return plist_new_real(static_cast<double>(value.asFloat()));
    case Value::Type::DOUBLE:
        return plist_new_real(value.asDouble());
    case Value::Type::BOOLEAN:
        return plist_new_bool(value.asBool() ? 1 : 0);
    case Value::Type::STRING:
        return plist_new_string(value.asString().c_str());
    case Value::Type::VECTOR:
        return arrayFromVector(value.asValueVector());
    case Value::Type::MAP:
        return dictFromMap(value.asValueMap());
    default:
        return nullptr;
    }
}

bool writeTree(plist_t root, const std::string& fullPath)
{
    if (!root) return false;
    char* xml = nullptr;
    std::uint32_t length = 0;
    plist_to_xml(root, &xml, &length);
    plist_free(root);
    const bool written = xml && PropertyList::writeFileAtomically(fullPath, xml, length);
    plist_to_xml_free(xml);
    return written;
}

// Opens a new file beside the target; its name goes to tempPath.
int openTemporaryBeside(const std::string& fullPath, std::string& tempPath)
{
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempPath = fullPath + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
        const int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

bool writeAll(int fd, const char* bytes, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, bytes, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

std::mutex& unsyncedFolderMutex()
{
    static std::mutex mutex;
    return mutex;
}

// With one trailing separator; empty when writes are all synced.
std::string& unsyncedFolder()
{
    static std::string folder;
    return folder;
}

// Makes the rename itself durable; a folder that cannot be synced changes nothing about the answer.
void syncFolderOf(const std::string& fullPath)
{
    const auto slash = fullPath.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : fullPath.substr(0, slash));
    if (!PropertyList::syncsWritesTo(folder)) return;
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

PropertyList::Node PropertyList::parseTree(const char* bytes, std::size_t size)
{
    return parseChecked(bytes, size, BinaryObjects(bytes, size));
}

Value PropertyList::integerValue(Node node)
{
    return convertInteger(node);
}

ValueMap PropertyList::readValueMap(const char* bytes, std::size_t size)
{
    const BinaryObjects binary(bytes, size);
    plist_t root = parseRoot(bytes, size, binary, PLIST_DICT);
    if (!root) return ValueMap();
    ValueMap map = convertDict(root, binary, binary.top());
    plist_free(root);
    return map;
}

ValueVector PropertyList::readValueVector(const char* bytes, std::size_t size)
{
    const BinaryObjects binary(bytes, size);
    plist_t root = parseRoot(bytes, size, binary, PLIST_ARRAY);
    if (!root) return ValueVector();
    ValueVector vector = convertArray(root, binary, binary.top());
    plist_free(root);
    return vector;
}

bool PropertyList::writeValueMap(const ValueMap& map, const std::string& fullPath)
{
    return writeTree(dictFromMap(map), fullPath);
}

bool PropertyList::writeValueVector(const ValueVector& vector, const std::string& fullPath)
{
    return writeTree(arrayFromVector(vector), fullPath);
}

void PropertyList::compactValueMap(ValueMap& map)
{
    for (auto it = map.begin(); it != map.end();) {
        const Value::Type type = it->second.getType();
        if (type == Value::Type::NONE) {
            it = map.erase(it);
            continue;
        }
        if (type == Value::Type::MAP) compactValueMap(it->second.asValueMap());
        if (type == Value::Type::VECTOR) compactValueVector(it->second.asValueVector());
        ++it;
    }
}

void PropertyList::compactValueVector(ValueVector& vector)
{
    for (Value& element : vector) {
        if (element.getType() == Value::Type::MAP) compactValueMap(element.asValueMap());
        if (element.getType() == Value::Type::VECTOR) compactValueVector(element.asValueVector());
    }
    const auto isNone = [](const Value& element) { return element.getType() == Value::Type::NONE; };
    vector.erase(std::remove_if(vector.begin(), vector.end(), isNone), vector.end());
}

void PropertyList::setUnsyncedFolder(const std::string& folder)
{
    std::string trimmed = folder;
    while (!trimmed.empty() && trimmed.back() == '/') trimmed.pop_back();
    const std::lock_guard<std::mutex> lock(unsyncedFolderMutex());
    unsyncedFolder() = folder.empty() ? std::string() : trimmed + '/';
}

bool PropertyList::syncsWritesTo(const std::string& path)
{
    const std::lock_guard<std::mutex> lock(unsyncedFolderMutex());
    const std::string& folder = unsyncedFolder();
    // Anything in the folder, or the folder itself named without its separator; not a sibling whose name
    // begins with the folder's.
    if (folder.empty()) return true;
    const bool named = path.size() + 1 == folder.size() && folder.compare(0, path.size(), path) == 0;
    return !named && path.compare(0, folder.size(), folder) != 0;
}

bool PropertyList::writeFileAtomically(const std::string& fullPath, const char* bytes, std::size_t size)
{
    if (fullPath.empty() || (!bytes && size > 0)) return false;
    std::string tempPath;
    const int fd = openTemporaryBeside(fullPath, tempPath);
    if (fd < 0) return false;
    bool ok = writeAll(fd, bytes, size) && (!syncsWritesTo(fullPath) || ::fsync(fd) == 0);
    ok = ::close(fd) == 0 && ok;
    if (ok && std::rename(tempPath.c_str(), fullPath.c_str()) == 0) {
        syncFolderOf(fullPath);
        return true;
    }
    ::unlink(tempPath.c_str());
    return false;
}

bool PropertyList::isWritableOnceCompacted(const ValueMap& map)
{
    const auto writable = [](const Value& value, const auto& self) -> bool {
        switch (value.getType()) {
        case Value::Type::INT_KEY_MAP:
            return false;
        case Value::Type::VECTOR:
            return std::all_of(value.asValueVector().begin(), value.asValueVector().end(),
                               [&self](const Value& element) { return self(element, self); });
        case Value::Type::MAP:
            return std::all_of(value.asValueMap().begin(), value.asValueMap().end(),
                               [&self](const auto& entry) { return self(entry.second, self); });
        default:
            return true;
        }
    };
    return std::all_of(map.begin(), map.end(), [&writable](const auto& entry) { return writable(entry.second, writable); });
}

bool PropertyList::toXml(const ValueMap& map, std::string* xml)
{
    plist_t root = dictFromMap(map);
    if (!root) return false;
    char* text = nullptr;
    std::uint32_t length = 0;
    plist_to_xml(root, &text, &length);
    plist_free(root);
    const bool written = text != nullptr;
    if (written) xml->assign(text, length);
    plist_to_xml_free(text);
    return written;
}

} // namespace engine
