// createBasicInstance<T>: the creator every entity factory stores per key; it builds, initialises and
// autoreleases a T with the arguments of its kind.
#pragma once

#include <new>
#include <utility>

namespace bqdetail {

// A kind whose half-made objects are already known elsewhere (listed by the level, running actions) has
// onInitRefused() take them back before the delete; other kinds need nothing.
template <typename T>
auto undoRefusedInit(T* object, int) -> decltype(object->onInitRefused(), void())
{
    object->onInitRefused();
}

template <typename T>
void undoRefusedInit(T* /*object*/, long)
{
}

} // namespace bqdetail

// T names the base class its factory hands out as T::CreatedKind; Args are deduced from the creator type the
// factory stores (e.g. BQSkill* (*)(BQGameObject*, engine::ValueMap&)). Null when memory is short or init
// refuses, in which case the half-made object is deleted.
template <typename T, typename... Args>
typename T::CreatedKind* createBasicInstance(Args... args)
{
    T* object = new (std::nothrow) T();
    if (object == nullptr) return nullptr;
    // Arguments taken by value (settings maps) move on into init rather than being copied again.
    if (!object->init(std::forward<Args>(args)...)) {
        bqdetail::undoRefusedInit(object, 0);
        delete object;
        return nullptr;
    }
    object->autorelease();
    return object;
}

// createEmptyInstance<T>: the same for game objects made without settings (interface pieces): builds,
// runs initEmpty and autoreleases a T; null when memory is short or initEmpty refuses.
template <typename T>
T* createEmptyInstance()
{
    T* object = new (std::nothrow) T();
    if (object == nullptr) return nullptr;
    if (!object->initEmpty()) {
        delete object;
        return nullptr;
    }
    object->autorelease();
    return object;
}
