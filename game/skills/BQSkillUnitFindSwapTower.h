// BQSkillUnitFindSwapTower ("find_swap_tower"): a unit passing near a free house of its own army walks in at
// its door, waits inside while the house plays its animation, and comes out of another door as a unit of
// another type that carries on from a chosen path position.
#pragma once

#include "engine/foundation/Value.h"
#include "engine/foundation/Vec2.h"
#include "game/skills/BQSkill.h"

#include <string>

class BQTower;

class BQSkillUnitFindSwapTower : public BQSkill {
public:
    enum State : int { kIdle = 0, kToDoor = 1, kToInside = 2, kInside = 3 };

    ~BQSkillUnitFindSwapTower() override;
    // The base init; idle; without any tower of its army that passes the plain object test the skill
    // becomes a dummy.
    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    // The walk to the door and inside; a house that left the level ends the swap.
    void updateCustom() override;
    // The base test, the owner out of melee and an enabled owner; the first valid house is kept.
    bool canExecute() override;
    // The doors, the inside point and the delay from the house's "change_house" skill; the walk begins and
    // the house is taken.
    void start() override;
    // Idle; the house freed; the owner takes modifiers again and, when the walk had taken it out, is back in
    // play.
    void finish() override;
    // The plain object test, a free house with its "change_house" skill, serving the owner's path and node,
    // within "range".
    bool isValidTargetObject(BQGameObject* object) override;
    void onCanceled() override;
    bool tryAbort() override;
    // A walker that dies before it is swapped frees the house.
    bool onDeath(bool byAttack) override;

    // The plain object test of the init's search.
    virtual bool isPlainTowerObject(BQGameObject* object);
    // After the delay inside: the new unit comes out of the door-out point onto its path; the walker leaves.
    BQUnit* swap();
    // "swap_type": the name, or one of the list's names drawn at random.
    std::string drawSwapType() const;

    int getState() const { return _state; }
    BQTower* getTower() const { return _tower; }
    const engine::Vec2& getWalkTarget() const { return _walkTarget; }
    const engine::Vec2& getDoorInPoint() const { return _doorIn; }
    const engine::Vec2& getInsidePoint() const { return _inside; }
    const engine::Vec2& getDoorOutPoint() const { return _doorOut; }
    float getChangeDelay() const { return _changeDelay; }

private:
    // Retains the house, letting go of the one before.
    void setTower(BQTower* tower);
    // The house is still in the level.
    bool towerInPlay() const;
    void setTowerHasUnit(bool hasUnit);
    const engine::ValueMap& changeHouseSettings() const;
    // The path position of the new unit by "force_path" or "swap_path"; false with neither.
    bool chooseSwapPath(int oldPathIndex, int& path, int& node) const;
    // The house's "tower_anim" looped, or its idle animation back.
    void playTowerAnimation(bool inside);

    int _state = kIdle;
    // Retained while the walker uses it: a house may be replaced or sold meanwhile.
    BQTower* _tower = nullptr;
    engine::Vec2 _doorIn;
    engine::Vec2 _inside;
    engine::Vec2 _doorOut;
    engine::Vec2 _walkTarget;
    float _changeDelay = 0.0f;
    bool _ownerDisabled = false;
};
