// engine::AnimationCache: the process-wide registry of frame animations by name.
#pragma once

#include "engine/foundation/Map.h"
#include "engine/foundation/Ref.h"
#include "engine/scene/Animation.h"

#include <string>

namespace engine {

class AnimationCache : public Ref {
public:
    // Created on first use.
    static AnimationCache* getInstance();
    // Releases the cache; the next getInstance makes a new, empty one.
    static void destroyInstance();

    AnimationCache() = default;
    ~AnimationCache() override = default;
    AnimationCache(const AnimationCache&) = delete;
    AnimationCache& operator=(const AnimationCache&) = delete;

    // Replaces whatever the name held; the new animation is retained before the old one is released.
    void addAnimation(Animation* animation, const std::string& name);
    // Nothing for an empty or unknown name.
    void removeAnimation(const std::string& name);
    // Null when the name holds nothing.
    Animation* getAnimation(const std::string& name) const;

protected:
    Map<std::string, Animation*> _animations;
};

} // namespace engine
