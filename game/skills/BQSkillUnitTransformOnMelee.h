// BQSkillUnitTransformOnMelee ("transform_on_melee"): while the unit fights it has its health and maximum
// multiplied and armour added; 0.2 s after the fight it turns back.
#pragma once

#include "game/skills/BQSkill.h"

class BQSkillUnitTransformOnMelee : public BQSkill {
public:
    // The wait between the end of a fight and the turn back.
    static constexpr float kRevertSeconds = 0.2f;

    ~BQSkillUnitTransformOnMelee() override = default;
    // The base init; not transformed; "life_factor" (a factor of 0 or below would make the turn back divide
    // by it: taken as 1).
    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    // The turn-back wait runs down; a new fight ends it with the unit still transformed.
    void updateCustom() override;
    // A fight transforms the unit; its end starts the wait; never a start of its own otherwise.
    bool canExecute() override;
    // The wait keeps its turn across a typed cancel; otherwise the unit turns back at once.
    bool cancel(bool force) override;
    // No wait, and the unit turned back without "transform_out".
    bool cancelUntyped(bool force) override;

    bool isTransformed() const { return _transformed; }
    // 1 while the turn-back wait runs, 0 otherwise; 0 at init, so a unit that never fought never turns back.
    int getPhase() const { return _phase; }
    int getArmorGained() const { return _armorGained; }
    float getLifeFactor() const { return _lifeFactor; }

private:
    void transformIn();
    void turnBack();
    // The owner's skill of the id, when it has one, is started.
    void startOwnerSkill(const char* id);

    bool _transformed = false;
    int _armorGained = 0;
    float _revertTimer = 0.0f;
    float _lifeFactor = 1.0f;
    int _phase = 0;
};
