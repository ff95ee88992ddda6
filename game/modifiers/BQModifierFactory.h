// BQModifierFactory: the registry of modifier kinds and the one way modifiers get onto game objects.
#pragma once

#include "engine/foundation/Value.h"
#include "game/app/BQRegistryKinds.h"

#include <map>
#include <string>
#include <vector>

class BQGameObject;
class BQModifier;

class BQModifierFactory {
public:
    using Creator = BQModifier* (*)(BQGameObject* target, engine::ValueMap settings);

    // Built on first use from the key table.
    static BQModifierFactory* getInstance();
    static void destroyInstance();

    // Applies a description (one map, or a list of maps applied in order until one is refused) at the level
    // from a source of the army (BQArmy::kNoSource: none). Nothing for a null target, or, unless skipChecks, a target that
    // refuses modifiers (immune or dead).
    void applyModifiers(BQGameObject* target, const engine::Value& description, int level, bool skipChecks,
                        int sourceArmy);
    // False when the target refuses the entry: an immune or dead unit; with a non-empty entry also an
    // inactive unit (unless "force_on_inactive") and a boss when "exclude_boss".
    bool checkTarget(BQGameObject* target, const engine::ValueMap& entry) const;
    // Loads at level load the pictures a description's modifiers bring with them ("assets_group", a
    // polymorph's new figure), so the step that first applies one reads no asset list.
    void prepareAssets(const engine::Value& description, int level);
    // One entry: false when the target refused it (a list stops); true when it was applied, refreshed or
    // skipped by its own conditions (excluded id, custom fills, unit conditions, chance, same id).
    bool applyModifier(BQGameObject* target, engine::ValueMap entry, int level, bool skipChecks, int sourceArmy);
    // Bosses refuse "stun" and "freeze" unless "stun_boss"; "unit_conditions" bound the armour (or the magic
    // armour for a non-zero "armor_type"). Targets that are not units pass.
    bool checkUnitConditions(BQGameObject* target, const engine::ValueMap& entry) const;

    // Adds or replaces the creator of a key (the tests' own kinds).
    void registerCreator(const std::string& key, Creator creator) { _creators[key] = creator; }
    bool hasCreator(const std::string& key) const { return _creators.count(key) != 0; }
    // The keys a class serves, sorted: the kinds the content may name.
    std::vector<std::string> getKinds() const { return registryKinds(_creators); }

private:
    BQModifierFactory();

    // The kind of the entry's "key" on the target, attached unless instant.
    void create(BQGameObject* target, const engine::ValueMap& entry);

    std::map<std::string, Creator> _creators;
};
