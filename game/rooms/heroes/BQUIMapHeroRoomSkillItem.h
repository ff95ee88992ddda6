// BQUIMapHeroRoomSkillItem: one skill icon of the hero room: the skill's picture, its learned levels as three
// pips and the points its next level costs; a first tap selects it, a second tap on it buys the next level.
#pragma once

#include "engine/foundation/Value.h"
#include "engine/foundation/Vector.h"
#include "engine/scene/Sprite.h"

#include <string>

class BQUIMapHeroRoom;

namespace engine {
class Event;
class Label;
class Touch;
}

class BQUIMapHeroRoomSkillItem : public engine::Sprite {
public:
    static constexpr int kPips = 3;

    // Null when the item cannot be made.
    static BQUIMapHeroRoomSkillItem* create(BQUIMapHeroRoom* room, bool ultimate);
    virtual bool initWithConfiguration(BQUIMapHeroRoom* room, bool ultimate);
    virtual bool isUltimate() const { return _ultimate; }
    virtual void setUltimate(bool ultimate) { _ultimate = ultimate; }

    // Takes one entry of the shown hero's "upgradable_skills".
    void setConfiguration(const engine::ValueMap& configuration);
    void refreshState();
    void deselect();
    // The shown hero is unlocked, its free points pay the cost and the level is below the maximum.
    bool canBuyNextLevel() const;

    const std::string& getKey() const { return _key; }
    int getLevel() const { return _level; }
    int getMaxLevel() const { return _maxLevel; }
    int getCost() const { return _cost; }
    bool isConfirmArmed() const { return _confirmArmed; }
    engine::Sprite* getBadge() const { return _badge; }
    engine::Label* getCostLabel() const { return _costLabel; }
    engine::Sprite* getStateOverlay() const { return _stateOverlay; }
    engine::Sprite* getSelectedOverlay() const { return _selectedOverlay; }
    const engine::Vector<engine::Sprite*>& getPips() const { return _pips; }
    const std::string& getFramePrefix() const { return _prefix; }

protected:
    BQUIMapHeroRoomSkillItem() = default;

    bool onTouchBegan(engine::Touch* touch, engine::Event* event);
    void onTouchMoved(engine::Touch* touch, engine::Event* event);
    void onTouchEnded(engine::Touch* touch, engine::Event* event);

private:
    using engine::Sprite::init;
    bool isTouchInside(engine::Touch* touch);
    bool isSelectedItem() const;
    void setAffordableLook(bool affordable);
    void setNextPip(const char* suffix);
    void playSelection();

    BQUIMapHeroRoom* _room = nullptr;
    bool _ultimate = false;
    std::string _prefix;
    std::string _key;
    int _maxLevel = kPips;
    int _level = 0;
    int _cost = 0;
    bool _confirmArmed = false;
    engine::Sprite* _frame = nullptr;
    engine::Sprite* _selectedOverlay = nullptr;
    engine::Sprite* _stateOverlay = nullptr;
    engine::Sprite* _flash = nullptr;
    engine::Sprite* _badge = nullptr;
    engine::Label* _costLabel = nullptr;
    engine::Vector<engine::Sprite*> _pips;
};
