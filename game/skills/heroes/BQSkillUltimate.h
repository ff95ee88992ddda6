// BQSkillUltimate: the base of the heroes' ultimates. The skill never runs through the skill loop: the
// hero-ultimate power posts "bq_hero_ultimate" with the touched point, and the hero's ultimate acts there.
// Its level counts from 0; per-level values are read at level + 1.
#pragma once

#include "engine/foundation/Geometry.h"
#include "engine/foundation/Value.h"
#include "engine/foundation/Vec2.h"
#include "game/skills/BQSkill.h"

namespace engine {
class EventCustom;
}

class BQSkillUltimate : public BQSkill {
public:
    static constexpr const char* kEventName = "bq_hero_ultimate";

    // The base init; then dummy for life and a listener for the ultimate's event bound to the owner node.
    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    // What the ultimate does at the target point; nothing in the base.
    virtual void startUltimate() {}

    // The event's handling: the point, the experience, the start sounds, then startUltimate.
    void onUltimate(const engine::Vec2& point);
    const engine::Vec2& getTargetPoint() const { return _targetPoint; }
    // The design resolution of the view, in points (1024 x 768 without a view).
    static engine::Size designSize();

protected:
    // The per-level value of the key at level + 1.
    float valueForLevel(const char* key) const;
    // Level + 1, the index the per-level lists are read at.
    int listLevel() const { return _level + 1; }

    engine::Vec2 _targetPoint;
};
