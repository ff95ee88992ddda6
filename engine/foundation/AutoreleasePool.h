// engine::AutoreleasePool and engine::PoolManager: deferred releases, given back when the director clears the pool.
#pragma once

#include <string>
#include <vector>

namespace engine {

class Ref;

// A list of pending releases; it does not retain what it holds, and duplicates are allowed.
class AutoreleasePool {
public:
    // Reserves room for 150 and pushes itself on the pool manager's stack.
    explicit AutoreleasePool(const std::string& name);
    // Clears, then pops the top of the pool manager's stack.
    ~AutoreleasePool();
    AutoreleasePool(const AutoreleasePool&) = delete;
    AutoreleasePool& operator=(const AutoreleasePool&) = delete;

    // Schedules one release of the object at the next clear.
    void addObject(Ref* object);
    // Releases every pending object once, oldest first; objects autoreleased meanwhile wait for the next clear.
    void clear();
    // Whether the object is pending (linear scan).
    bool contains(Ref* object) const;
    // Number of pending releases.
    std::size_t size() const { return _managedObjects.size(); }
    const std::string& getName() const { return _name; }

private:
    std::vector<Ref*> _managedObjects;
    std::string _name;
};

// Process-wide owner of the pool stack; the last pool is the current one.
class PoolManager {
public:
    // Creates the manager and its first pool, "engine autorelease pool", on first call.
    static PoolManager* getInstance();
    // Deletes the manager, which clears and deletes its pools.
    static void destroyInstance();

    // The top of the stack; never null while the manager exists.
    AutoreleasePool* getCurrentPool() const { return _poolStack.back(); }
    // Whether any pool on the stack holds the object.
    bool isObjectInPools(Ref* object) const;

    // Called by AutoreleasePool's constructor and destructor.
    void push(AutoreleasePool* pool) { _poolStack.push_back(pool); }
    void pop() { _poolStack.pop_back(); }

    PoolManager(const PoolManager&) = delete;
    PoolManager& operator=(const PoolManager&) = delete;

private:
    PoolManager();
    ~PoolManager();

    std::vector<AutoreleasePool*> _poolStack;
};

} // namespace engine
