// BQSkillUnitAnimationMelee: the hand-to-hand attack of units: whether a blow may start, whom it hits, and
// what each blow does (damage split over extra blows, dodges, pops, hit effects, returned damage, raising,
// modifiers, healing by damage, the area blow), with the closing animation once the fight is over.
#pragma once

#include "engine/foundation/Value.h"
#include "engine/foundation/Vec2.h"
#include "game/skills/BQSkillUnitAnimation.h"

class BQCommonObject;
class BQUnit;

class BQSkillUnitAnimationMelee : public BQSkillUnitAnimation {
public:
    // The base init, then damage type, sound, modifier, area, forced "cast_on_moving" false and
    // "flip_toward_target" true, the owner's "rts_melee_range", "on_idle_block" and the completed pop.
    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    // The base conditions, then the blow check; free fighters (block type 3) search their own target
    // and leave melee when none is left.
    bool canExecute() override;
    // Every strike begins with the full factor and no extra blow scheduled.
    void start() override;
    // Straight away while the opponent lives; after the fight the end animation, then finish.
    void finish() override;
    // One blow: the area blow, or the single blow on the opponent; then the next extra blow and the sound.
    void execAction() override;
    // The base conditions and the floor position within the owner's melee range.
    bool isValidTarget(BQUnit* unit) override;
    // The blow's share of the strike's damage, and the armour penetration.
    void loadLevelData() override;
    // {"damage": {"min", "max"}} times the owner's damage multiplier.
    engine::ValueMap getInfo() override;
    // The base, then "modifier_healing_self" on the owner with the damage dealt.
    void onOwnerDamaged(BQUnit* damagedUnit, int damage) override;

    // The owner fights, may block idly when it has to, and the opponent passes the exclusions.
    virtual bool canStrike();

    // The unit a blow strikes: the fixed target's unit for free fighters, else the owner's melee opponent.
    BQUnit* getOpponent() const;
    int getDamageMin() const { return _damageMin; }
    int getDamageMax() const { return _damageMax; }
    void setDamageMin(int damage) { _damageMin = damage; }
    void setDamageMax(int damage) { _damageMax = damage; }
    float getDamageFactor() const { return _damageFactor; }
    int getExtraHitIndex() const { return _extraHitIndex; }

protected:
    void doAreaBlow();
    void doSingleBlow(BQUnit* opponent);
    // "hit_fx" (or "hit_fx_big_target" for big targets) at the owner's side, sorted with the fighters.
    void spawnHitFx(BQUnit* opponent, int modifierSize);
    // A level-object description resolved at the skill's level, made at the point and added to the level's
    // scene.
    BQCommonObject* spawnDecal(const engine::Value& decal, const engine::Vec2& point);
    // "spawn_on_death": a unit of the owner's army rises where the killed one fell.
    void spawnOnDeath(BQUnit* killed);
    bool isFreeFighter() const;

    engine::ValueMap _meleeSound;
    float _rtsMeleeRange = 0.0f;
    int _ignoreArmorPoints = 0;
    int _damageType = 0;
    float _damageFactor = 1.0f;
    float _areaRange = 0.0f;
    int _areaMaxUnits = 0;
    engine::Vec2 _areaCenterOffset;
    bool _isArea = false;
    engine::Value _areaDecal;
    engine::Value _areaHitFx;
    engine::Value _modifier;
    bool _hasExtraHits = false;
    int _extraHitIndex = 0;
    engine::ValueVector _extraHits;
    bool _onIdleBlock = false;
    int _damageMin = 0;
    int _damageMax = 0;
    bool _hasPop = true;
};
