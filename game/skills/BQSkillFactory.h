// BQSkillFactory: the registry that turns one "skills" entry into the skill class registered for its "key".
#pragma once

#include "engine/foundation/Value.h"
#include "game/app/BQRegistryKinds.h"

#include <map>
#include <string>
#include <vector>

class BQGameObject;
class BQSkill;

class BQSkillFactory {
public:
    using Creator = BQSkill* (*)(BQGameObject* owner, engine::ValueMap& settings);

    // Built on first use from the key table; "dummy", "rally", "forward", "forward_necromancer" and
    // "range_on_unit" are plain skills.
    static BQSkillFactory* getInstance();
    static void destroyInstance();

    // Sets "id" to "key" when absent (the caller's map changes), then builds the skill of the key; null for a
    // key without a creator, or when the skill's init refuses.
    BQSkill* create(BQGameObject* owner, engine::ValueMap& settings) const;
    // Adds or replaces the creator of a key (the tests' own skills).
    void registerCreator(const std::string& key, Creator creator) { _creators[key] = creator; }
    // The keys a class serves, sorted: the kinds the content may name.
    std::vector<std::string> getKinds() const { return registryKinds(_creators); }

private:
    BQSkillFactory();

    std::map<std::string, Creator> _creators;
};
