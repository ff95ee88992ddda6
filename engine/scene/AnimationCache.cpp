/*
 * Keeps a shared map from names to animations, created by the first getInstance and dropped by
 * destroyInstance. A file-level pointer holds the shared object, and the other methods add, remove
 * and look up entries in the map inside it.
 */
#include "engine/scene/AnimationCache.h"

#include <new>

namespace engine {

namespace {

AnimationCache* sharedCache = nullptr;

} // namespace

AnimationCache* AnimationCache::getInstance()
{
    if (sharedCache == nullptr) sharedCache = new (std::nothrow) AnimationCache();
    return sharedCache;
}

void AnimationCache::destroyInstance()
{
    if (sharedCache == nullptr) return;
    // Forgotten before the release, so destructors it runs never see a half-gone cache.
    AnimationCache* cache = sharedCache;
    sharedCache = nullptr;
    cache->release();
}

void AnimationCache::addAnimation(Animation* animation, const std::string& name)
{
    // A null animation is ignored, so an entry already stored under the name stays.
    if (animation == nullptr) return;
    _animations.insert(name, animation);
}

void AnimationCache::removeAnimation(const std::string& name)
{
    if (name.empty()) return;
    _animations.erase(name);
}

Animation* AnimationCache::getAnimation(const std::string& name) const
{
    return _animations.at(name);
}

} // namespace engine
