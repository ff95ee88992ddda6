// engine::Ref: the reference-counted base of every shared engine object.
#pragma once

#include <new>
#include <utility>

namespace engine {

class Ref {
public:
    // Count 1, the next object id (first object ever gets 1), no script counterpart.
    Ref();
    // A copy is a new object: count 1 and its own id (counts and ids are never copied).
    Ref(const Ref&);
    // Assignment leaves count and ids alone.
    Ref& operator=(const Ref&) { return *this; }
    virtual ~Ref();

    // Adds one owner.
    void retain();
    // Removes one owner; at 0 the object deletes itself through its virtual destructor.
    void release();
    // Hands one reference to the current autorelease pool and returns this; the count is unchanged.
    Ref* autorelease();
    // Number of owners.
    unsigned int getReferenceCount() const { return _referenceCount; }
    // Serial number of this object (same as _ID).
    unsigned int getObjectId() const { return _ID; }

protected:
    unsigned int _referenceCount;

public:
    // Process-wide serial number (counter starts at 0, first object gets 1); wraps silently.
    unsigned int _ID;
    // Id of a script-side counterpart; 0 = none. Nothing here sets it (no script engine is installed).
    unsigned int _scriptID;
    // Script-side object; always null here.
    void* _scriptObject;
    // Rooted for a script collector; always false here.
    bool _rooted;
};

// Interface of value objects that can copy themselves (e.g. engine::__String); no data.
class Clonable {
public:
    virtual ~Clonable() = default;
    // Returns a new autoreleased copy.
    virtual Clonable* clone() const = 0;
};

// Creation pattern: new(std::nothrow) T, then init(args...); on failure delete and return null, else autorelease.
template <typename T, typename... Args>
T* createAndInit(Args&&... args)
{
    T* object = new (std::nothrow) T();
    if (object == nullptr) return nullptr;
    if (!object->init(std::forward<Args>(args)...)) {
        delete object;
        return nullptr;
    }
    object->autorelease();
    return object;
}

// Creation for classes without an init step: new(std::nothrow) T(args...), then autorelease.
template <typename T, typename... Args>
T* createAutoreleased(Args&&... args)
{
    T* object = new (std::nothrow) T(std::forward<Args>(args)...);
    if (object != nullptr) object->autorelease();
    return object;
}

} // namespace engine

// Declares `static T* create()` following the creation pattern inside class T (works with a protected init/constructor).
#define ENGINE_CREATE_FUNC(T)                                   \
    static T* create()                                          \
    {                                                           \
        T* object = new (std::nothrow) T();                     \
        if (object != nullptr && object->init()) {              \
            object->autorelease();                              \
            return object;                                      \
        }                                                       \
        delete object;                                          \
        return nullptr;                                         \
    }
