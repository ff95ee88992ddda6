/*
 * Keeps skeletal assets alive and findable by name in one shared cache, built on first use. Every
 * entry owns one reference, which is given back when the entry is replaced or removed or the cache
 * is destroyed.
 */
#include "game/gameplay/BQExoSkeletonCache.h"

#include "game/gameplay/BQExoSkeletonDataAsset.h"

namespace {
BQExoSkeletonCache* s_instance = nullptr;
}

BQExoSkeletonCache* BQExoSkeletonCache::getInstance()
{
    if (s_instance == nullptr) s_instance = new BQExoSkeletonCache();
    return s_instance;
}

void BQExoSkeletonCache::destroyInstance()
{
    delete s_instance;
    // Cleared so that a later getInstance() builds a new, empty cache instead of returning the
    // deleted one.
    s_instance = nullptr;
}

BQExoSkeletonCache::~BQExoSkeletonCache()
{
    for (auto& entry : _assets) entry.second->release();
}

void BQExoSkeletonCache::addAsset(BQExoSkeletonDataAsset* asset, const std::string& name)
{
    if (asset == nullptr) return;
    // Adding the same asset again under its name would otherwise release it, perhaps for the last
    // time, before it is kept.
    asset->retain();
    auto it = _assets.find(name);
    if (it != _assets.end()) {
        it->second->release();
        it->second = asset;
    } else {
        _assets.emplace(name, asset);
    }
}

bool BQExoSkeletonCache::removeAsset(const std::string& name)
{
    auto it = _assets.find(name);
    if (it == _assets.end()) return false;
    it->second->release();
    _assets.erase(it);
    return true;
}

BQExoSkeletonDataAsset* BQExoSkeletonCache::getAsset(const std::string& name) const
{
    auto it = _assets.find(name);
    return it == _assets.end() ? nullptr : it->second;
}
