// BQPower: one button of the power bar: frame, portrait, cooldown bar and use count; a tap arms it, the next
// tap on the map casts it there (units, a squad, level objects, a projectile or the hero's ultimate).
#pragma once

#include "game/gameplay/BQGameObject.h"

#include <string>

namespace engine {
class ActionInterval;
class EventCustom;
class Label;
class ProgressFromTo;
class ProgressTimer;
}

class BQLevelFonts;
class BQUITooltip;

class BQPower : public BQGameObject {
public:
    enum Type : int { kUnit = 0, kSquad = 1, kObjects = 2, kProjectile = 3, kHeroUltimate = 4 };

    // Null when the game-object init refuses.
    static BQPower* create(const std::string& key, const engine::Vec2& position, const engine::ValueMap& config,
                           int level);
    virtual bool init(const std::string& key, const engine::Vec2& position, const engine::ValueMap& config,
                      int level);

    virtual std::string getPowerKey() const { return _powerKey; }
    virtual void setPowerKey(const std::string& key) { _powerKey = key; }

    void onSelected() override { _selected = true; }
    void onDeselected() override { _selected = false; }
    // A tap on the map while this power waits: false (and "error_feedback" there) for an invalid point.
    bool onTouchTargetPosition(int kind, const engine::Vec2& point, const engine::ValueMap& params) override;
    void onTouchTargetEnded() override { showNormalFrame(); }
    engine::ValueMap getInfo() override;

    // A closed power opens behind its door and becomes ready.
    void open();
    // The hero died: the door shuts and the power cannot be used until the hero is back.
    void close();
    // Takes the seconds off a running cooldown; more than remain ends it on the next frame.
    void reduceCooldown(int seconds);
    void hideTooltip();
    // The tooltip shows with the bar and hides while the bar is out (it stays the power's until hidden for good).
    void setTooltipShown(bool shown);
    // Only on tutorial levels, for the three main powers: the pulsing "NEW_POWER" tooltip over the button.
    void showNewPowerTooltip();
    // That tooltip's font with its letters, for a tutorial level to make at its load.
    static void prepareNewPowerTooltip(BQLevelFonts& fonts);
    void setCount(int count);
    // Every condition the settings switch on: on a path, near a unit of "on_unit_army", near a tower, and with
    // "needs_units" an object of the power that would reach a unit there.
    bool isValidTarget(const engine::Vec2& point) const;
    // False when the kind cast nothing: then nothing is spent and no cooldown starts.
    bool cast(const engine::Vec2& point);

    // "closed", "spent", "cooling", "selected" or "ready".
    std::string getStateName() const;
    // Seconds left on the running cooldown; 0 without one.
    float getCooldownLeft() const;
    bool isReady() const { return _ready; }
    bool isClosed() const { return _closed; }
    bool isCounted() const { return _counted; }
    bool isUsed() const { return _used; }
    bool isSelected() const { return _selected; }
    int getType() const { return _type; }
    int getCount() const { return _count; }
    int getPowerUpIndex() const { return _powerUpIndex; }
    float getCooldown() const { return _cooldown; }
    float getButtonScale() const { return _buttonScale; }
    engine::ProgressTimer* getCooldownBar() const { return _cooldownBar; }
    engine::Sprite* getMask() const { return _mask; }
    engine::Sprite* getEnabledFrame() const { return _enabledFrame; }
    BQGameObject* getDoor() const { return _door; }
    engine::Label* getCountLabel() const { return _countLabel; }
    BQUITooltip* getTooltip() const { return _tooltip; }
    const std::string& getFrameName() const { return _frameName; }

private:
    const engine::ValueMap& settingsOf() const { return const_cast<BQPower*>(this)->getSettings(); }
    void createCooldownBar();
    void createCountLabel();
    void createListeners();
    float readCooldown() const;
    bool onTouchBegan(engine::Touch* touch, engine::Event* event);
    void onTouchMoved(engine::Touch* touch, engine::Event* event);
    void onTouchEnded(engine::Touch* touch, engine::Event* event);
    void onHeroDeath(engine::EventCustom* event);
    void onHeroRespawn();
    void showNormalFrame();
    void showSelectedFrame();
    void setFrameNamed(const std::string& key);
    // The tutorial's first reinforcement: the level is a tutorial one not yet viewed and this power, never
    // cast, is the melee reinforcement.
    bool isTutorialHintPower() const;
    void setReady(bool ready);
    // False (logged) when the kind cast nothing.
    bool castEffect(const engine::Vec2& point);
    bool castUnit(const engine::Vec2& point);
    bool castObjects(const engine::Vec2& point);
    bool castObject(const engine::ValueMap& element, const engine::Vec2& point);
    bool castProjectile(const engine::Vec2& point);
    bool castHeroUltimate(const engine::Vec2& point);
    // Whether one of the power's objects, made at the point now, would reach a unit: the auras by their side
    // and ellipse, the wrath anywhere on the level.
    bool reachesUnits(const engine::Vec2& point) const;
    // Whether a hero of the level is alive, not paused (its node and its listeners run) and carries an ultimate.
    bool isHeroAvailable() const;
    void spendUse();
    void startCooldown(float seconds, float fromPercent);
    void onCooldownFinished();

    bool _castOnTouch = false;
    std::string _powerKey;
    int _level = 1;
    bool _ready = false;
    float _buttonScale = 1.0f;
    int _powerUpIndex = 0;
    bool _hasCooldown = false;
    float _cooldown = 0.0f;
    engine::ProgressTimer* _cooldownBar = nullptr;
    engine::Sprite* _mask = nullptr;
    engine::Sprite* _portrait = nullptr;
    engine::Sprite* _enabledFrame = nullptr;
    BQGameObject* _door = nullptr;
    bool _counted = false;
    int _count = 0;
    engine::Label* _countLabel = nullptr;
    // The cooldown last started (the bar's fill and the call at its end); not retained, the bar runs it.
    engine::ActionInterval* _runningCooldown = nullptr;
    int _type = kUnit;
    bool _closed = false;
    BQUITooltip* _tooltip = nullptr;
    bool _used = false;
    bool _selected = false;
    std::string _frameName;
};
