// BQSkillTowerAttachUnit ("unit_attach"): each level-up bought for the tower adds one unit to its crew, up to
// "unit_max"; with the crew full a level-up raises "unit_skill" on every soldier instead.
#pragma once

#include "engine/foundation/Vec2.h"
#include "engine/foundation/Vector.h"
#include "engine/scene/Sprite.h"
#include "game/skills/BQSkill.h"

#include <vector>

class BQSkillTowerAttachUnit : public BQSkill {
public:
    // Lets go of the placeholders it still lists (the tower holds them as children).
    ~BQSkillTowerAttachUnit() override;
    // The limit, the placeholder sprites on the tower and the creation points.
    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    // The base level-up (even when it cannot level), then one attachment.
    void levelUp() override;
    bool isQuickMenuConditionMet() override { return canAttach(); }

    // The count (the tower's "units_attached" when the tower sets "unit_max") is below the limit.
    bool canAttach() const;
    // One seat freed; the count never goes below 0.
    void detachUnit();
    // A new crew unit, or the crew's skill levelled when every seat is taken.
    void attachUnit();
    int getAttachedCount() const;
    int getUnitMax() const { return _unitMax; }

private:
    // Whether the count lives in the tower's settings.
    bool countsOnTower() const;
    void setAttachedCount(int count);
    engine::Vec2 nextSpawnPosition();

    int _unitsAttached = 0;
    int _unitMax = 0;
    engine::Vector<engine::Sprite*> _spawnSprites;
    std::vector<engine::Vec2> _spawnPositions;
};
