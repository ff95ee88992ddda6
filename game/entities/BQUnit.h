// BQUnit: a creature of a level (enemy, soldier, hero, boss): its army side, health, path position, the
// flags the level's queries read and the positions aimers ask of it.
#pragma once

#include "game/app/bqDataPath.h"
#include "game/gameplay/BQGameObject.h"

class BQTower;

class BQUnit : public BQGameObject {
public:
    using CreatedKind = BQUnit;

    // Walk types: rally walker, path walker, standing, free walker.
    enum WalkType : int { kRallyWalker = 0, kPathWalker = 1, kStanding = 2, kFreeWalker = 3 };

    // Joins the level's fixed-step list when it enters the level.
    BQUnit();

    // The game-object init, then the unit's settings (the army comes as "army_type"), a straight-line
    // movement when the settings give none, owned units and decorations; false only when the base refuses.
    virtual bool init(engine::ValueMap settings, engine::Vec2 position, int level);
    // The same, keeping the tower that made the unit (null for none).
    virtual bool init(engine::ValueMap settings, engine::Vec2 position, BQTower* tower, int level);
    // Takes the unit out of the level: with deferred false at once, else hidden and removed after 1 s.
    virtual void removeUnit(bool deferred);
    // The node position plus the "hit_position" offset.
    virtual engine::Vec2 getHitPosition();

    void onSettingsAssigned() override;
    bool snapsToMoveTarget() override { return _walkType != kPathWalker; }
    // Tells the level the unit is gone and leaves it; outside a level it leaves its parent.
    void removeFromScene() override;
    // The node clean-up, then off the level's target listeners.
    void cleanup() override;

    // Health at or below 0 and not immortal.
    bool isDead() const { return _health <= 0 && !_immortal; }
    int getHealth() const { return _health; }
    int getMaxHealth() const { return _maxHealth; }
    bool isImmortal() const { return _immortal; }
    void setImmortal(bool immortal) { _immortal = immortal; }
    bool hasFixedPath() const { return _fixedPath; }
    bool isBoss() const { return _boss; }
    bool isHero() const { return _hero; }
    BQSkill* getSpawnEntrySkill() const { return _spawnEntrySkill; }
    void setSpawnEntrySkill(BQSkill* skill) { _spawnEntrySkill = skill; }
    int getLevel() const { return _level; }
    BQTower* getTower() const { return _tower; }
    int getWalkType() const { return _walkType; }
    int getWalkDirection() const { return _walkDirection; }
    bool isFlying() const { return _flying; }
    bool canBeTargeted() const { return _canBeTargeted; }
    int getGold() const { return _gold; }
    void setGold(int gold) { _gold = gold; }
    // Taken out of play by a skill or a cutscene; the level's queries pass over inactive units.
    bool isInactive() const { return _inactive; }
    void setInactive(bool inactive) { _inactive = inactive; }
    // The current path node lies in the protected margins of its path.
    bool isInPathMargin() const { return _inPathMargin; }
    bool isEffectsHidden() const { return _effectsHidden; }
    void setEffectsHidden(bool hidden) { _effectsHidden = hidden; }
    const engine::Vec2& getHitOffset() const { return _hitPosition; }
    // Its place on a path (path, sub-path, node), set when the level puts it on one.
    int getPathIndex() const { return _pathIndex; }
    int getSubPathIndex() const { return _subPathIndex; }
    int getNodeIndex() const { return _nodeIndex; }
    // Walking towards a destination; a unit without one stands.
    bool isMoving() const { return !(_destination == engine::Vec2()); }

    // Predictions for aiming. A unit that does not walk answers its own position (the floor position for
    // where it will be) and the path position (-1, -1, -1); walking along a path is not part of this class.
    int getNodesAhead(float nodeSpacing, float seconds) const;
    engine::Vec2 getFuturePosition(float nodeSpacing, float seconds);
    engine::Vec2 getPathPositionAhead(bool ahead, float seconds);
    bqDataPath getDataPath(bool firstSubPath, int nodesAhead) const;
    bqDataPath getDataPathAfter(bool firstSubPath, float seconds) const;

protected:
    // The health of the level: player units from "health" (heroes with the iron-will upgrade scaled),
    // enemies from their "difficulty" entry or "health" times the difficulty's health factor; no "health"
    // makes the unit immortal.
    void updateHealthAndArmor();
    int getEnemyHealth() const;

    int _walkType = 0;
    int _walkDirection = 0;
    bool _inPathMargin = false;
    bool _flying = false;
    bool _canBeTargeted = true;
    int _gold = 0;
    bool _inactive = false;
    bool _effectsHidden = false;
    bool _boss = false;
    bool _hero = false;
    bool _fixedPath = false;
    bool _immortal = false;
    bool _modifierImmune = false;
    int _level = 1;
    int _health = 0;
    int _maxHealth = 0;
    engine::Vec2 _hitPosition;
    engine::Vec2 _destination;
    BQTower* _tower = nullptr;
    BQSkill* _spawnEntrySkill = nullptr;
    int _pathIndex = 0;
    int _subPathIndex = 0;
    int _nodeIndex = 0;
};
