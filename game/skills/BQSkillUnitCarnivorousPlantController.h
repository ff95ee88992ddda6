// BQSkillUnitCarnivorousPlantController: wakes and puts to sleep a carnivorous plant by the waves and boss
// cinematics, switching its other skills on and off; a boss may kill the plant for good.
#pragma once

#include "engine/foundation/Value.h"
#include "game/skills/BQSkill.h"

#include <string>
#include <vector>

namespace engine {
class EventListener;
}

class BQSkillUnitCarnivorousPlantController : public BQSkill {
public:
    ~BQSkillUnitCarnivorousPlantController() override;

    // Refuses a plant without "teleport_position"; listens to the waves and cinematics; the plant asleep.
    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    // Asleep: teleport, venom and idle skills off, "inactive_mode" started.
    virtual void deactivate();
    // Awake: the three skills on, "active_mode" started.
    virtual void activate();
    // After a random delay below 0.4 s: the animation looped, or the skill of the id started or queued.
    void delayedRunSkill(const std::string& name, bool playAnimation);
    // Destroyed by a boss: hidden, its skills off, and whatever it swallowed let out where it was going.
    void kill();
    // A wave begins (numbered from 1): the plant takes that wave's entry of "waves_activation".
    void onNextWave(int wave);

    bool isPlantActive() const { return _active; }
    bool isKilled() const { return _killed; }

private:
    void listen(const std::string& eventName, const std::function<void(const char*)>& onEvent);
    void setPlantSkillsDummy(bool dummy);

    engine::ValueVector _waveActivation;
    bool _active = false;
    bool _killed = false;
    // Retained until the skill goes, then taken off the dispatcher.
    std::vector<engine::EventListener*> _listeners;
};
