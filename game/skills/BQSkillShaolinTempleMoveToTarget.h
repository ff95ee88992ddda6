// BQSkillShaolinTempleMoveToTarget ("shaolin_move_to_target"): a temple monk's attack: it picks an enemy near the
// temple that no other monk of the temple holds, leaves the temple, strikes beside the enemy (or leaps at a
// flying one or a boss from under it), and goes back in hidden.
#pragma once

#include "game/skills/BQSkill.h"

#include <string>
#include <vector>

class BQSkillShaolinTempleMoveToTarget : public BQSkill {
public:
    ~BQSkillShaolinTempleMoveToTarget() override;

    // The base init; hides the monk, reads "animation_appear" and lays the hidden jump shadow on the decals.
    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    // The base check; a live current target that still passes the filter is kept, else the base search.
    bool canExecute() override;
    // Takes the monk out of play, the base start, then the attack on the target.
    void start() override;
    // Height 0, the monk back in play, the shadow hidden, then the base finish.
    void finish() override;
    // The base filter, the unit 0.7 s ahead in the range round the temple, and no other monk's target.
    bool isValidTarget(BQUnit* unit) override;
    // A monk taken out mid-attack goes back into the temple and into play.
    void onCanceled() override;
    // The shadow leaves the decals with its monk.
    void onOwnerRemoved() override;
    // Damage bounds, effective cooldown and range.
    engine::ValueMap getInfo() override;

    BQGameObject* getJumpShadow() const { return _jumpShadow; }
    const std::string& getAttackName() const { return _attackName; }
    bool hasLeftTemple() const { return _leftTemple; }

private:
    void attack();
    void jumpAttack();
    void groundAttack();
    // The blow, while the target lives.
    void hit();
    // "Out", hidden, back into the temple when it came out of it, then the finish.
    void endAttack();
    // Back under the temple when this attack brought it out.
    void returnToTemple();
    void hideShadow();
    // The setting's value for the skill's level.
    int levelInt(const char* key) const;
    float levelFloat(const char* key) const;

    bool _wasAttached = false;
    bool _leftTemple = false;
    std::vector<std::string> _appearAnimations;
    std::string _attackName;
    // Retained; drawn on the decals.
    BQGameObject* _jumpShadow = nullptr;
};
