// BQBulletFactory: the registry that makes the bullet of a description's flight kind ("type"), and for the
// kinds that can be links of a bounce chain, the bullet that carries a chain on.
#pragma once

#include "engine/foundation/Value.h"
#include "engine/foundation/Vec2.h"
#include "engine/foundation/Vector.h"
#include "game/app/BQRegistryKinds.h"
#include "game/gameplay/BQTarget.h"

#include <map>
#include <new>
#include <string>
#include <vector>

class BQBullet;
class BQGameObject;

// The bounce creator of a kind: builds a T, starts it as a link of a chain (BQBullet::initWithBounce) and
// autoreleases it; null when memory is short or the init refuses.
template <typename T>
BQBullet* createBasicInstanceWithBounce(engine::ValueMap settings, engine::Vec2 position, BQTarget* target,
                                        BQGameObject* source, int level, int bounceCount,
                                        engine::Vector<BQTarget*> hitTargets)
{
    T* bullet = new (std::nothrow) T();
    if (bullet == nullptr) return nullptr;
    if (!bullet->initWithBounce(std::move(settings), position, target, source, level, bounceCount,
                                std::move(hitTargets))) {
        bullet->onInitRefused();
        delete bullet;
        return nullptr;
    }
    bullet->autorelease();
    return bullet;
}

class BQBulletFactory {
public:
    using Creator = BQBullet* (*)(engine::ValueMap settings, engine::Vec2 position, BQTarget* target,
                                  BQGameObject* source, int level);
    using BounceCreator = BQBullet* (*)(engine::ValueMap settings, engine::Vec2 position, BQTarget* target,
                                        BQGameObject* source, int level, int bounceCount,
                                        engine::Vector<BQTarget*> hitTargets);

    // Built on first use from the kind table.
    static BQBulletFactory* getInstance();
    static void destroyInstance();

    // The bullet of the description's "type" from a copy of it, autoreleased; null for a missing or unknown
    // type, or when the bullet's init refuses. The caller places it.
    BQBullet* create(const engine::ValueMap& settings, engine::Vec2 position, BQTarget* target, BQGameObject* source,
                     int level) const;
    // The same from a description the caller no longer needs: the bullet takes it over instead of a copy.
    BQBullet* create(engine::ValueMap&& settings, engine::Vec2 position, BQTarget* target, BQGameObject* source,
                     int level) const;
    // The next link of a bounce chain; null for a type that cannot be one (the chain ends there).
    BQBullet* createWithBounce(const engine::ValueMap& settings, engine::Vec2 position, BQTarget* target,
                               BQGameObject* source, int level, int bounceCount,
                               const engine::Vector<BQTarget*>& hitTargets) const;
    bool hasCreator(const std::string& type) const { return _creators.count(type) != 0; }
    bool hasBounceCreator(const std::string& type) const { return _bounceCreators.count(type) != 0; }
    // Adds or replaces the creator of a type (the tests' own kinds).
    void registerCreator(const std::string& type, Creator creator) { _creators[type] = creator; }
    // The keys a class serves, sorted: the kinds the content may name.
    std::vector<std::string> getKinds() const { return registryKinds(_creators); }

private:
    BQBulletFactory();

    std::map<std::string, Creator> _creators;
    std::map<std::string, BounceCreator> _bounceCreators;
};
