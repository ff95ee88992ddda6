// BQModifierFactory: the registry of modifier kinds and the one way modifiers get onto game objects.
#pragma once

#include "engine/foundation/Value.h"

class BQGameObject;

class BQModifierFactory {
public:
    static BQModifierFactory* getInstance();
    static void destroyInstance();

    // Applies a modifier description (one map, or a list of maps) at the level. No kind is registered, so
    // every entry is refused with a log line naming its key.
    void applyModifiers(BQGameObject* target, const engine::Value& description, int level, bool skipChecks,
                        int sourceArmy);

private:
    BQModifierFactory() = default;
};
