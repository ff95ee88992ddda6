// BQPowerControllerReinforcement: the short-lived level object a reinforcement power leaves where it is cast:
// it calls its units into a new squad around the point, starts their "spawn" and removes itself.
#pragma once

#include "game/objects/BQCommonObject.h"

#include <string>

class BQGameObject;
class BQSquad;
class BQUnit;

class BQPowerControllerReinforcement : public BQCommonObject {
public:
    ~BQPowerControllerReinforcement() override;
    // The common init, the squad at the position, and the removal 0.1 s later.
    bool init(engine::ValueMap settings, engine::Vec2 position, BQTarget* target, BQUnit* owner) override;

    BQSquad* getSquad() const { return _squad; }

protected:
    // A unit of the key from its settings entry, in the level and the squad; null (logged) when none is made.
    BQUnit* spawnMember(const std::string& unitKey);
    // A unit of the key from the given settings, in the level and the squad.
    BQUnit* createMember(const std::string& unitKey, const engine::ValueMap& unitSettings);
    // Places the members round the point at once and starts their "spawn".
    void placeMembers();
    // The settings' sound of the key, when there is one.
    void playTaunt(const char* key);

private:
    // Retained while the controller lives; the members keep it afterwards.
    BQSquad* _squad = nullptr;
};
