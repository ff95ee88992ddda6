/*
 * Keeps a plain list of unit pointers and passes selection, movement and skills on to them. Units
 * come in through addChildToAnimation(), which also tells them their squad, and go out through
 * removeMember(), which ends the squad once the list is empty. Moving the squad gives its members
 * their targets and then stores the point as its own position.
 */
#include "game/entities/BQSquad.h"

#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQSceneServices.h"
#include "game/skills/BQSkill.h"

#include <algorithm>
#include <new>

using engine::Vec2;

namespace {

constexpr int kEllipseWidth = 50;
constexpr int kEllipseHeight = 35;

} // namespace

BQSquad* BQSquad::create(const Vec2& position, const engine::ValueMap& settings)
{
    auto* squad = new (std::nothrow) BQSquad();
    if (squad == nullptr) return nullptr;
    if (!squad->init(position, settings)) {
        delete squad;
        return nullptr;
    }
    squad->autorelease();
    return squad;
}

bool BQSquad::init(const Vec2& position, const engine::ValueMap& settings)
{
    if (!BQGameObject::init(settings, position)) return false;
    _rallyPoint = position;
    return true;
}

void BQSquad::addChildToAnimation(engine::Node* node)
{
    // The cast gives null for a null node or one that is no unit; such a node is dropped without
    // being attached.
    auto* unit = dynamic_cast<BQUnit*>(node);
    if (unit == nullptr) return;
    unit->setSquad(this);
    _members.push_back(unit);
}

void BQSquad::removeMember(BQUnit* unit)
{
    const auto found = std::find(_members.begin(), _members.end(), unit);
    if (found != _members.end()) _members.erase(found);
    if (!_members.empty()) return;
    // The member that is leaving may hold the last reference.
    retain();
    if (getParent() != nullptr) removeFromParentAndCleanup(true);
    if (BQSceneServices* scene = BQSceneServices::getRunning()) scene->notifyTargetRemoved(this);
    release();
}

void BQSquad::onSelected()
{
    for (BQUnit* unit : _members) {
        if (!unit->isDead()) unit->onSelected();
    }
    _selected = true;
}

void BQSquad::onDeselected()
{
    for (BQUnit* unit : _members) unit->onDeselected();
    _selected = false;
}

void BQSquad::select()
{
    if (BQGameplayScene* scene = BQUtils::getGameplayScene()) scene->selectObject(this);
}

void BQSquad::setRallyPoint(const Vec2& point, int angleStep, const Vec2& offset, bool engage, bool teleport)
{
    // An empty squad keeps its old rally point and position.
    if (_members.empty()) return;
    if (_members.size() == 1) {
        BQUnit* unit = _members.front();
        if (teleport) {
            unit->setPosition(point);
            unit->setMoveTarget(point);
        } else {
            unit->moveToRallyPoint(point, engage, false);
        }
    } else {
        int angle = 0;
        int moved = 0;
        // Walks a copy, so that a change to _members during the calls cannot upset the loop.
        const std::vector<BQUnit*> members = _members;
        for (BQUnit* unit : members) {
            if (unit->isDead()) continue;
            const Vec2 target = BQUtils::getPointOnEllipse(angle, kEllipseHeight, kEllipseWidth, point + offset);
            if (teleport) {
                unit->setPosition(target);
                unit->setMoveTarget(target);
            } else {
                // The last argument stays true until one unit reports that it moved: if the first
                // refuses and the second goes, three units get true, true, false.
                moved += unit->moveToRallyPoint(target, engage, moved == 0) ? 1 : 0;
            }
            // The dead never get here and so leave no gap: with a step of 120 and the second of
            // three dead, the others stand at 0 and 120 degrees.
            angle += angleStep;
        }
    }
    _rallyPoint = point;
    setPosition(point);
}

void BQSquad::runSkillOnMembers(const std::string& skillId)
{
    const std::vector<BQUnit*> members = _members;
    for (BQUnit* unit : members) {
        if (BQSkill* skill = unit->getSkill(skillId)) skill->start();
    }
}
