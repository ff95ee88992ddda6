#include "engine/foundation/AutoreleasePool.h"

#include "engine/foundation/Ref.h"

#include <new>
#include <utility>

namespace engine {

namespace {
PoolManager* s_poolManager = nullptr;
}

AutoreleasePool::AutoreleasePool(const std::string& name) : _name(name)
{
    _managedObjects.reserve(150);
    PoolManager::getInstance()->push(this);
}

AutoreleasePool::~AutoreleasePool()
{
    clear();
    PoolManager::getInstance()->pop();
}

void AutoreleasePool::addObject(Ref* object)
{
    _managedObjects.push_back(object);
}

void AutoreleasePool::clear()
{
    // Moved out whole, so releases that autorelease again land in the fresh list for the next clear.
    std::vector<Ref*> releasing = std::move(_managedObjects);
    _managedObjects = std::vector<Ref*>();
    for (Ref* object : releasing) object->release();
}

bool AutoreleasePool::contains(Ref* object) const
{
    for (Ref* pending : _managedObjects) {
        if (pending == object) return true;
    }
    return false;
}

PoolManager* PoolManager::getInstance()
{
    if (s_poolManager == nullptr) {
        s_poolManager = new (std::nothrow) PoolManager();
        if (s_poolManager == nullptr) return nullptr;
        // The pool's constructor pushes itself, which needs the singleton already stored.
        new (std::nothrow) AutoreleasePool("engine autorelease pool");
    }
    return s_poolManager;
}

void PoolManager::destroyInstance()
{
    delete s_poolManager;
    s_poolManager = nullptr;
}

PoolManager::PoolManager()
{
    _poolStack.reserve(10);
}

PoolManager::~PoolManager()
{
    // Each pool clears itself and pops itself off the stack.
    while (!_poolStack.empty()) delete _poolStack.back();
}

bool PoolManager::isObjectInPools(Ref* object) const
{
    for (const AutoreleasePool* pool : _poolStack) {
        if (pool->contains(object)) return true;
    }
    return false;
}

} // namespace engine
