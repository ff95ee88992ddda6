// engine::Map<K, V*>: a std::unordered_map of counted objects that holds one reference per stored value.
#pragma once

#include "engine/foundation/Ref.h"

#include <cstddef>
#include <sys/types.h>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace engine {

template <class K, class V>
class Map {
    static_assert(std::is_convertible<V, Ref*>::value, "engine::Map holds pointers to engine::Ref subclasses");

public:
    using iterator = typename std::unordered_map<K, V>::iterator;
    using const_iterator = typename std::unordered_map<K, V>::const_iterator;

    Map() = default;
    // Empty, with room for `capacity` entries.
    explicit Map(ssize_t capacity) { reserve(capacity); }
    // Copies the entries and retains each value.
    Map(const Map& other) : _data(other._data) { retainAll(); }
    // Takes over the other's table (no retains); the other is left empty.
    Map(Map&& other) noexcept : _data(std::move(other._data)) { other._data.clear(); }
    // Releases every value in iteration order.
    ~Map() { clear(); }

    Map& operator=(const Map& other)
    {
        if (this != &other) {
            // Retain the new values before releasing the old, so shared values never hit zero.
            Map copy(other);
            clear();
            _data.swap(copy._data);
        }
        return *this;
    }
    Map& operator=(Map&& other) noexcept
    {
        if (this != &other) {
            clear();
            _data.swap(other._data);
        }
        return *this;
    }

    iterator begin() { return _data.begin(); }
    const_iterator begin() const { return _data.begin(); }
    iterator end() { return _data.end(); }
    const_iterator end() const { return _data.end(); }
    const_iterator cbegin() const { return _data.cbegin(); }
    const_iterator cend() const { return _data.cend(); }

    void reserve(ssize_t capacity) { _data.reserve(static_cast<std::size_t>(capacity)); }
    ssize_t size() const { return static_cast<ssize_t>(_data.size()); }
    bool empty() const { return _data.empty(); }
    ssize_t bucketCount() const { return static_cast<ssize_t>(_data.bucket_count()); }

    // All keys, in iteration order.
    std::vector<K> keys() const
    {
        std::vector<K> result;
        result.reserve(_data.size());
        for (const auto& entry : _data) result.push_back(entry.first);
        return result;
    }
    // The keys under which the object is stored.
    std::vector<K> keys(V object) const
    {
        std::vector<K> result;
        for (const auto& entry : _data) {
            if (entry.second == object) result.push_back(entry.first);
        }
        return result;
    }
    // The value under the key, or null.
    V at(const K& key) const
    {
        auto it = _data.find(key);
        return it == _data.end() ? nullptr : it->second;
    }
    const_iterator find(const K& key) const { return _data.find(key); }
    iterator find(const K& key) { return _data.find(key); }
    bool contains(const K& key) const { return _data.find(key) != _data.end(); }
    // Read-only access to the wrapped table.
    const std::unordered_map<K, V>& data() const { return _data; }

    // Retains the object first, then erases the key's entry (releasing its value), then inserts.
    void insert(const K& key, V object)
    {
        object->retain();
        erase(key);
        _data.emplace(key, object);
    }
    // Removes the entry and releases its value; returns the iterator after it.
    // Removal comes first so a destructor run by the release sees a consistent table.
    iterator erase(const_iterator position)
    {
        V object = position->second;
        iterator next = _data.erase(position);
        object->release();
        return next;
    }
    // Removes the key's entry and releases its value; 1 when an entry was removed, else 0.
    std::size_t erase(const K& key)
    {
        auto it = _data.find(key);
        if (it == _data.end()) return 0;
        erase(const_iterator(it));
        return 1;
    }
    // Erases each listed key.
    void erase(const std::vector<K>& keys)
    {
        for (const K& key : keys) erase(key);
    }
    // Empties the table, then releases every former value in its iteration order.
    void clear()
    {
        std::unordered_map<K, V> released;
        released.swap(_data);
        for (auto& entry : released) entry.second->release();
    }

private:
    void retainAll()
    {
        for (auto& entry : _data) entry.second->retain();
    }

    std::unordered_map<K, V> _data;
};

} // namespace engine
