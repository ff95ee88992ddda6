// BQCommonObjectFactory: the registry that makes every level object from the settings' "key"; keys no class
// serves give a plain level object.
#pragma once

#include "engine/foundation/Value.h"
#include "engine/foundation/Vec2.h"

#include <map>
#include <string>

class BQCommonObject;
class BQTarget;
class BQUnit;

class BQCommonObjectFactory {
public:
    using Creator = BQCommonObject* (*)(engine::ValueMap settings, engine::Vec2 position, BQTarget* target,
                                        BQUnit* owner);

    static BQCommonObjectFactory* getInstance();
    static void destroyInstance();

    // The object of the key's class (a plain one for any other key) at the position, autoreleased; null when
    // its init refuses. The settings are never changed.
    BQCommonObject* create(const engine::ValueMap& settings, const engine::Vec2& position, BQTarget* target,
                           BQUnit* owner) const;

private:
    BQCommonObjectFactory() = default;

    std::map<std::string, Creator> _creators;
};
