// BQSquad: an invisible group of units that act as one, spread round a common rally point.
#pragma once

#include "engine/foundation/Value.h"
#include "engine/foundation/Vec2.h"
#include "game/gameplay/BQGameObject.h"

#include <string>
#include <vector>

class BQUnit;

class BQSquad : public BQGameObject {
public:
    // Null when allocation or init fails; else autoreleased. Members keep it alive.
    static BQSquad* create(const engine::Vec2& position, const engine::ValueMap& settings);
    virtual bool init(const engine::Vec2& position, const engine::ValueMap& settings);

    // Adds a member: the unit takes the squad, then joins the end of the list.
    void addChildToAnimation(engine::Node* node) override;
    // Selects every living member.
    void onSelected() override;
    // Deselects every member, the dead ones too.
    void onDeselected() override;

    // The first occurrence leaves; an empty squad takes itself out of the level.
    void removeMember(BQUnit* unit);
    void select();
    // One member goes to the point itself; more stand on the 50 x 35 ellipse round point + offset,
    // angleStep degrees apart, the dead ones skipped. Teleporting places them at once.
    void setRallyPoint(const engine::Vec2& point, int angleStep, const engine::Vec2& offset, bool engage,
                       bool teleport);
    // Starts the skill of that id on every member that has it, without asking whether it can run.
    void runSkillOnMembers(const std::string& skillId);
    const engine::Vec2& getRallyPoint() const { return _rallyPoint; }
    // Not retained, in the order they joined.
    const std::vector<BQUnit*>& getMembers() const { return _members; }

private:
    std::vector<BQUnit*> _members;
    engine::Vec2 _rallyPoint;
};
