// BQPowerController: the power bar of a level: the strip of the three main powers at the bottom left and the
// strip of the three power-up slots at the bottom right; it slides them, pauses them with the game, opens the
// powers and hands cooldown reductions to them. It logs each request the level makes of it, in order.
#pragma once

#include "engine/foundation/Ref.h"
#include "engine/foundation/Value.h"
#include "engine/foundation/Vec2.h"

#include <string>
#include <vector>

namespace engine {
class Sprite;
}

class BQPower;

class BQPowerController : public engine::Ref {
public:
    static constexpr float kHiddenDrop = 100.0f;

    static BQPowerController* create();
    ~BQPowerController() override;
    // Builds the strips on the level's interface (when a level runs) and the powers on them.
    virtual bool init();

    void pause();
    void resume();
    // Slide the main strip in or out; a show interrupts a hide and the reverse, a repeat is ignored.
    void showReinforcementPower();
    void hideReinforcementPower();
    // Whether the main powers' bar is in (or sliding in); the powers' tooltips show only then.
    bool isReinforcementPowerShown() const { return _mainShown; }
    // The same for the power-up strip.
    void showDizezuPower();
    void hideDizezuPower();
    // Takes the seconds off every power's remaining cooldown.
    void reduceCooldowns(int seconds);
    // The same for the powers of the key only.
    void reduceCooldown(const std::string& key, int seconds);
    // Every closed power opens (the first wave of a level).
    void openPowers();
    // The first power of the key opens (a tutorial wave hands it over).
    void openPower(const std::string& key);
    void hideTooltips();

    // The first power of the key, or null.
    BQPower* getPower(const std::string& key) const;
    const std::vector<BQPower*>& getPowers() const { return _powers; }
    engine::Sprite* getMainHolder() const { return _mainHolder; }
    engine::Sprite* getPowerUpHolder() const { return _powerUpHolder; }
    float getButtonScale() const { return _buttonScale; }
    const engine::Vec2& getMainShownPosition() const { return _mainShownPosition; }
    const engine::Vec2& getPowerUpShownPosition() const { return _powerUpShownPosition; }
    // The slots' shut doors while power-ups cannot be used, in slot order.
    const std::vector<engine::Sprite*>& getSlotDoors() const { return _slotDoors; }

    // The requests so far, e.g. "pause", "reduceCooldowns 3".
    const std::vector<std::string>& getCalls() const { return _calls; }

    // The strips' scale: 0.9 on screens above 7 inches.
    static float buttonScaleFor(float diagonalInches) { return diagonalInches > 7.0f ? 0.9f : 1.0f; }

private:
    BQPowerController() = default;
    void record(const std::string& call);
    void createHolders();
    engine::Sprite* createHolder(const engine::Vec2& offset, int flags, engine::Vec2& shown);
    void createPowers();
    void addPower(const std::string& key, engine::Vec2 position, const engine::ValueMap& config);
    void addPowerUpSlot(int slot);
    void slide(engine::Sprite* holder, const engine::Vec2& shown, bool in, bool& showRunning, bool& hideRunning);

    engine::Sprite* _mainHolder = nullptr;
    engine::Sprite* _powerUpHolder = nullptr;
    // Retained, in creation order.
    std::vector<BQPower*> _powers;
    std::vector<engine::Sprite*> _slotDoors;
    float _buttonScale = 1.0f;
    engine::Vec2 _mainShownPosition;
    engine::Vec2 _powerUpShownPosition;
    bool _mainShowRunning = false;
    bool _powerUpShowRunning = false;
    bool _mainHideRunning = false;
    bool _mainShown = false;
    bool _powerUpHideRunning = false;
    std::vector<std::string> _calls;
};
