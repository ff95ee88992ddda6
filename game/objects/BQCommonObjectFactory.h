// BQCommonObjectFactory: the registry that makes every level object from the settings' "key"; keys no class
// serves give a plain level object.
#pragma once

#include "engine/foundation/Value.h"
#include "engine/foundation/Vec2.h"
#include "game/app/BQRegistryKinds.h"

#include <map>
#include <string>
#include <vector>

class BQCommonObject;
class BQLevelFonts;
class BQTarget;
class BQUnit;

class BQCommonObjectFactory {
public:
    using Creator = BQCommonObject* (*)(engine::ValueMap settings, engine::Vec2 position, BQTarget* target,
                                        BQUnit* owner);

    // The first call builds the registry from the key table; later calls answer the same one.
    static BQCommonObjectFactory* getInstance();
    static void destroyInstance();

    // The object of the key's class (a plain one for any other key or none) at the position, autoreleased;
    // null when its init refuses. The settings are never changed.
    BQCommonObject* create(const engine::ValueMap& settings, const engine::Vec2& position, BQTarget* target,
                           BQUnit* owner) const;
    // The same from settings the caller no longer needs: a class's object takes them over instead of a copy.
    BQCommonObject* create(engine::ValueMap&& settings, const engine::Vec2& position, BQTarget* target,
                           BQUnit* owner) const;
    // What the kinds make once for a level before it plays, rather than at their first object (which would
    // make that step a long one): the pops' fonts, held in fonts.
    void prepareForLevel(const engine::ValueMap& commons, BQLevelFonts& fonts) const;
    // The description merged over the commons entry its "type" names, at the level, as an object is made from
    // it. A description that even so names no "key" would make a plain object that shows nothing and never
    // leaves: it answers an empty map instead, and the caller named makes nothing (logged once per caller and
    // type).
    static engine::ValueMap resolveDescription(engine::ValueMap description, int level, const std::string& caller);
    // Whether a class serves the key (compared byte for byte).
    bool hasCreator(const std::string& key) const { return _creators.count(key) != 0; }
    std::size_t getCreatorCount() const { return _creators.size(); }
    // The keys a class serves, sorted: the kinds the content may name.
    std::vector<std::string> getKinds() const { return registryKinds(_creators); }

private:
    BQCommonObjectFactory();
    // A plain level object, for a key no class serves (noted once per key).
    static BQCommonObject* createPlain(const std::string& key, const engine::ValueMap& settings,
                                       const engine::Vec2& position, BQTarget* target, BQUnit* owner);

    std::map<std::string, Creator> _creators;
};
