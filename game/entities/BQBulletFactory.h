// BQBulletFactory: the registry that makes the bullet of a description's flight kind ("type").
#pragma once

#include "engine/foundation/Value.h"
#include "engine/foundation/Vec2.h"

#include <map>
#include <string>

class BQBullet;
class BQGameObject;
class BQTarget;

class BQBulletFactory {
public:
    using Creator = BQBullet* (*)(engine::ValueMap settings, engine::Vec2 position, BQTarget* target,
                                  BQGameObject* source, int level);

    // Built on first use from the kind table.
    static BQBulletFactory* getInstance();
    static void destroyInstance();

    // The bullet of the description's "type" from a copy of it, autoreleased; null for a missing or unknown
    // type, or when the bullet's init refuses. The caller places it.
    BQBullet* create(const engine::ValueMap& settings, engine::Vec2 position, BQTarget* target, BQGameObject* source,
                     int level) const;
    bool hasCreator(const std::string& type) const { return _creators.count(type) != 0; }
    // Adds or replaces the creator of a type (the tests' own kinds).
    void registerCreator(const std::string& type, Creator creator) { _creators[type] = creator; }

private:
    BQBulletFactory();

    std::map<std::string, Creator> _creators;
};
