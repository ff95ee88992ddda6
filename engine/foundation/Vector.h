// engine::Vector<T*>: a std::vector of counted objects that holds one reference per stored element.
#pragma once

#include "engine/foundation/Ref.h"

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <sys/types.h>
#include <type_traits>
#include <utility>
#include <vector>

namespace engine {

template <class T>
class Vector {
    static_assert(std::is_convertible<T, Ref*>::value, "engine::Vector holds pointers to engine::Ref subclasses");

public:
    using iterator = typename std::vector<T>::iterator;
    using const_iterator = typename std::vector<T>::const_iterator;
    using reverse_iterator = typename std::vector<T>::reverse_iterator;
    using const_reverse_iterator = typename std::vector<T>::const_reverse_iterator;

    Vector() = default;
    // Empty, with room for `capacity` elements.
    explicit Vector(ssize_t capacity) { reserve(capacity); }
    // Retains each element.
    Vector(std::initializer_list<T> list)
    {
        for (T object : list) pushBack(object);
    }
    // Copies the pointers in order and retains each.
    Vector(const Vector& other) : _data(other._data) { retainAll(); }
    // Takes over the other's storage (no retains); the other is left empty.
    Vector(Vector&& other) noexcept : _data(std::move(other._data)) { other._data.clear(); }
    // Releases every element, first to last.
    ~Vector() { clear(); }

    Vector& operator=(const Vector& other)
    {
        if (this != &other) {
            // Retain the new elements before releasing the old, so shared elements never hit zero.
            Vector copy(other);
            clear();
            _data = std::move(copy._data);
            copy._data.clear();
        }
        return *this;
    }
    Vector& operator=(Vector&& other) noexcept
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
    reverse_iterator rbegin() { return _data.rbegin(); }
    const_reverse_iterator rbegin() const { return _data.rbegin(); }
    reverse_iterator rend() { return _data.rend(); }
    const_reverse_iterator rend() const { return _data.rend(); }

    void reserve(ssize_t capacity) { _data.reserve(static_cast<std::size_t>(capacity)); }
    ssize_t capacity() const { return static_cast<ssize_t>(_data.capacity()); }
    ssize_t size() const { return static_cast<ssize_t>(_data.size()); }
    bool empty() const { return _data.empty(); }
    ssize_t max_size() const { return static_cast<ssize_t>(_data.max_size()); }
    void shrinkToFit() { _data.shrink_to_fit(); }

    // Index of the first element equal to the pointer, or -1.
    ssize_t getIndex(T object) const
    {
        auto it = std::find(_data.begin(), _data.end(), object);
        return it == _data.end() ? -1 : static_cast<ssize_t>(it - _data.begin());
    }
    const_iterator find(T object) const { return std::find(_data.begin(), _data.end(), object); }
    iterator find(T object) { return std::find(_data.begin(), _data.end(), object); }
    bool contains(T object) const { return find(object) != _data.end(); }

    T at(ssize_t index) const { return _data[static_cast<std::size_t>(index)]; }
    T front() const { return _data.front(); }
    T back() const { return _data.back(); }
    // Whether both hold the same pointers in the same order.
    bool equals(const Vector& other) const { return _data == other._data; }
    // Read-only access to the wrapped list.
    const std::vector<T>& data() const { return _data; }

    // Appends, then retains.
    void pushBack(T object)
    {
        _data.push_back(object);
        object->retain();
    }
    // Appends every element of the other vector, retaining each.
    void pushBack(const Vector& other)
    {
        const std::vector<T> copy = other._data; // other may be *this
        for (T object : copy) pushBack(object);
    }
    // Inserts before the index, then retains.
    void insert(ssize_t index, T object)
    {
        _data.insert(_data.begin() + index, object);
        object->retain();
    }
    // Releases the last element, then removes it.
    void popBack()
    {
        T last = _data.back();
        _data.pop_back();
        last->release();
    }

    // Without removeAll: removes the first equal element and releases it once; with it: every equal element.
    void eraseObject(T object, bool removeAll = false)
    {
        if (removeAll) {
            for (auto it = _data.begin(); it != _data.end();) {
                if (*it == object) {
                    it = _data.erase(it);
                    object->release();
                } else {
                    ++it;
                }
            }
        } else {
            auto it = std::find(_data.begin(), _data.end(), object);
            if (it != _data.end()) {
                _data.erase(it);
                object->release();
            }
        }
    }
    // Removes the element (the tail moves down by one) and releases it; returns the iterator after it.
    // Removal comes first so a destructor run by the release sees a consistent vector.
    iterator erase(iterator position)
    {
        T object = *position;
        iterator next = _data.erase(position);
        object->release();
        return next;
    }
    // Removes [first, last) and releases each removed element, first to last.
    iterator erase(iterator first, iterator last)
    {
        const std::vector<T> removed(first, last);
        iterator next = _data.erase(first, last);
        for (T object : removed) object->release();
        return next;
    }
    iterator erase(ssize_t index) { return erase(_data.begin() + index); }
    // Empties the list, then releases every former element, first to last.
    void clear()
    {
        std::vector<T> released;
        released.swap(_data);
        for (T object : released) object->release();
    }

    // Stores the new pointer at the index, retaining it before releasing the old one (safe when both are the same).
    void replace(ssize_t index, T object)
    {
        T old = _data[static_cast<std::size_t>(index)];
        object->retain();
        _data[static_cast<std::size_t>(index)] = object;
        old->release();
    }
    // Swaps the positions of two stored objects (counts unchanged).
    void swap(T object1, T object2)
    {
        ssize_t i1 = getIndex(object1);
        ssize_t i2 = getIndex(object2);
        if (i1 >= 0 && i2 >= 0) std::swap(_data[static_cast<std::size_t>(i1)], _data[static_cast<std::size_t>(i2)]);
    }
    void swap(ssize_t index1, ssize_t index2)
    {
        std::swap(_data[static_cast<std::size_t>(index1)], _data[static_cast<std::size_t>(index2)]);
    }
    void reverse() { std::reverse(_data.begin(), _data.end()); }

private:
    void retainAll()
    {
        for (T object : _data) object->retain();
    }

    std::vector<T> _data;
};

} // namespace engine
