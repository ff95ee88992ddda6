// BQPowerController: the player's powers in a level and their buttons; so far it records what the level asks of
// it, in order, and logs each request.
#pragma once

#include "engine/foundation/Ref.h"

#include <string>
#include <vector>

class BQPowerController : public engine::Ref {
public:
    static BQPowerController* create();

    void pause() { record("pause"); }
    void resume() { record("resume"); }
    void showReinforcementPower() { record("showReinforcementPower"); }
    void hideReinforcementPower() { record("hideReinforcementPower"); }
    void showDizezuPower() { record("showDizezuPower"); }
    void hideDizezuPower() { record("hideDizezuPower"); }
    // Takes the seconds off every power's remaining cooldown.
    void reduceCooldowns(int seconds) { record("reduceCooldowns " + std::to_string(seconds)); }
    // Every power refreshes and becomes usable (the first wave of a level).
    void openPowers() { record("openPowers"); }
    // The one power opens (a tutorial wave hands it over); when its "notification" names this level as its
    // "show_level", its special notification opens.
    void openPower(const std::string& key);

    // The requests so far, e.g. "pause", "reduceCooldowns 3".
    const std::vector<std::string>& getCalls() const { return _calls; }

private:
    BQPowerController() = default;
    void record(const std::string& call);

    std::vector<std::string> _calls;
};
