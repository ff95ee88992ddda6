// BQSkillTowerRottenForestFog ("rotten_forest_fog"): the rotten forest tower rings itself with fog clouds on the
// sides where its build place's path points lie, at its first execution, and its fog hurts the enemies in range
// at every later one; at level 2 each cloud grows a companion. Clouds handed over by the tower it replaced are
// kept instead of placing new ones.
#pragma once

#include "engine/foundation/Vec2.h"
#include "engine/foundation/Vector.h"
#include "game/objects/BQCommonObject.h"
#include "game/skills/BQSkill.h"

#include <vector>

class BQSkillTowerRottenForestFog : public BQSkill {
public:
    static constexpr int kInnerClouds = 9;
    static constexpr int kInnerRadius = 150;
    static constexpr int kOuterClouds = 17;
    static constexpr int kOuterRadius = 255;
    static constexpr float kOuterJitter = 50.0f;
    // Squared: within 4 points of a path point.
    static constexpr float kHolderTolerance = 16.0f;
    static constexpr float kFadeOut = 0.3f;

    // The base init; nothing handed over, the first run still to come.
    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    // The cloud places of both rings, and the damage of the level.
    void onOwnerReady() override;
    // The base check; then the first run always, later ones only with a target in range.
    bool canExecute() override;
    // The base start, the action and the base finish in one step.
    void start() override;
    // The first run places the clouds; later ones deal the fog's area damage.
    void execAction() override;
    // The base filter, and the unit's floor inside the range ellipse round the tower's base.
    bool isValidTarget(BQUnit* unit) override;
    // The clouds take the level; level 2 grows one "fog" companion under each cloud.
    void upgradeToLevel(int level) override;
    // Unless handed over, the clouds and companions fade out and leave.
    void onOwnerRemoved() override;
    // {"damage": {"min", "max"}, "cooldown", "range"}, the damage times the owner's multiplier when main.
    engine::ValueMap getInfo() override;
    // The clouds of the config at every ring place, after short random delays; nothing when clouds are held.
    virtual void spawnFog(engine::ValueMap config);

    // The clouds go to a new tower: this skill no longer clears them away.
    engine::Vector<BQCommonObject*> takeClouds();
    void setClouds(const engine::Vector<BQCommonObject*>& clouds) { _fogClouds = clouds; }

    const std::vector<engine::Vec2>& getInnerFogPoints() const { return _innerFogPoints; }
    const std::vector<engine::Vec2>& getOuterFogPoints() const { return _outerFogPoints; }
    const engine::Vector<BQCommonObject*>& getFogClouds() const { return _fogClouds; }
    const engine::Vector<BQCommonObject*>& getFogExtras() const { return _fogExtras; }
    bool isHandedOver() const { return _handedOver; }
    bool isFirstRun() const { return _firstRun; }
    int getDamageMin() const { return _damageMin; }
    int getDamageMax() const { return _damageMax; }

private:
    void readDamage();
    // 1, or the owner's damage multiplier for its main skill.
    float damageFactor() const;
    void placeCloud(const engine::ValueMap& config, const engine::Vec2& point);
    void placeExtra(BQCommonObject* cloud);

    std::vector<engine::Vec2> _innerFogPoints;
    std::vector<engine::Vec2> _outerFogPoints;
    // Retained: the level may take an object away while the skill still lists it.
    engine::Vector<BQCommonObject*> _fogExtras;
    engine::Vector<BQCommonObject*> _fogClouds;
    bool _handedOver = false;
    bool _firstRun = true;
    int _damageMin = 0;
    int _damageMax = 0;
    int _damageType = 0;
};
