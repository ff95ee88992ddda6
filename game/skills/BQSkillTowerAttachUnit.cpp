/*
 * Crews a tower one level-up at a time. Init reads the seat limit, the placeholder sprites and the
 * creation points; each level-up then goes through attachUnit, which either creates a unit, hands
 * it to the tower and uses up one placeholder and one creation point, or, with the crew full,
 * passes a skill to the soldiers. The count sits in the tower's settings when those hold
 * "unit_max" and in this skill otherwise, so reads and writes of it go through getAttachedCount
 * and setAttachedCount.
 */
#include "game/skills/BQSkillTowerAttachUnit.h"

#include "engine/foundation/Log.h"
#include "engine/scene/Layer.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQTower.h"
#include "game/entities/BQUnit.h"
#include "game/entities/BQUnitFactory.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/progress/BQGameAchievements.h"
#include "game/skills/BQSkillTrace.h"

#include <algorithm>

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

constexpr int kDefaultDistributeWidth = 50;

} // namespace

BQSkillTowerAttachUnit::~BQSkillTowerAttachUnit()
{
    _spawnSprites.clear();
}

bool BQSkillTowerAttachUnit::init(BQGameObject* owner, ValueMap settings)
{
    if (!BQSkill::init(owner, std::move(settings))) return false;
    _unitsAttached = 0;
    // The limit must come from the same place as the count: both follow countsOnTower, so a
    // tower's own "unit_max" wins over the skill's.
    _unitMax = countsOnTower() ? BQUtils::getValue(_owner->getSettings(), "unit_max").asInt()
                               : BQUtils::getValue(_settings, "unit_max").asInt();
    for (const Value& entry : BQUtils::getValue(_settings, "spawn_sprites").asValueVector()) {
        const ValueMap& placeholder = entry.asValueMap();
        engine::Sprite* sprite =
            engine::Sprite::createWithSpriteFrameName(BQUtils::getValue(placeholder, "sprite").asString());
        // An unknown frame is skipped, so there can be fewer placeholders than seats; attachUnit
        // copes by checking for an empty list.
        if (sprite == nullptr) continue;
        sprite->setPosition(BQUtils::getVec2(BQUtils::getValue(placeholder, "position").asValueMap()));
        const Value& anchor = BQUtils::getValue(placeholder, "anchor");
        if (anchor.getType() == Value::Type::MAP) sprite->setAnchorPoint(BQUtils::getVec2(anchor.asValueMap()));
        _owner->addChild(sprite);
        _spawnSprites.pushBack(sprite);
    }
    for (const Value& entry : BQUtils::getValue(_settings, "spawn_positions").asValueVector()) {
        // Kept in the owner's local space and converted only when a unit is created.
        _spawnPositions.push_back(BQUtils::getVec2(entry.asValueMap()));
    }
    return true;
}

bool BQSkillTowerAttachUnit::countsOnTower() const
{
    return _owner != nullptr && BQUtils::hasValue(_owner->getSettings(), "unit_max");
}

int BQSkillTowerAttachUnit::getAttachedCount() const
{
    return countsOnTower() ? BQUtils::getValue(_owner->getSettings(), "units_attached").asInt() : _unitsAttached;
}

void BQSkillTowerAttachUnit::setAttachedCount(int count)
{
    // The member is written in both cases, but getAttachedCount reads it only when the tower has
    // no "unit_max".
    if (countsOnTower()) _owner->editSettings()["units_attached"] = Value(count);
    _unitsAttached = count;
}

bool BQSkillTowerAttachUnit::canAttach() const
{
    return getAttachedCount() < _unitMax;
}

void BQSkillTowerAttachUnit::levelUp()
{
    BQSkill::levelUp();
    attachUnit();
}

void BQSkillTowerAttachUnit::detachUnit()
{
    setAttachedCount(std::max(0, getAttachedCount() - 1));
}

Vec2 BQSkillTowerAttachUnit::nextSpawnPosition()
{
    // Each point serves once, in list order; after the last one, units appear at the rally point.
    // The tower is not checked here, so the caller must have done it.
    if (_spawnPositions.empty()) return _ownerTower->getRallyPoint();
    const Vec2 local = _spawnPositions.front();
    _spawnPositions.erase(_spawnPositions.begin());
    const Vec2 world = _owner->convertToWorldSpace(local);
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    engine::Node* worldLayer = scene != nullptr ? scene->getMapContentLayer() : nullptr;
    // From the owner's space through world space into the map layer's; without a scene or layer
    // the world position is returned unconverted.
    return worldLayer != nullptr ? worldLayer->convertToNodeSpace(world) : world;
}

void BQSkillTowerAttachUnit::attachUnit()
{
    BQTower* tower = _ownerTower;
    if (tower == nullptr) return;
    if (!canAttach()) {
        BQSkillTrace::record(this, "crew");
        const Value& unitSkill = BQUtils::getValue(_settings, "unit_skill");
        if (unitSkill.getType() != Value::Type::NONE) tower->soldiersFindSkill(unitSkill.asString());
        return;
    }
    const std::string type = BQUtils::getValue(_settings, "unit_type").asString();
    const Vec2 position = nextSpawnPosition();
    BQUnit* unit = BQUnitFactory::getInstance()->createUnit(type, position, tower, tower->getArmyType(), 0, 0, 1);
    if (unit == nullptr) {
        // No unit, no seat: the count stays as it was.
        engine::log("ERROR: skill %s: no unit \"%s\" to attach to its tower", getId().c_str(), type.c_str());
        return;
    }
    BQSkillTrace::record(this, "attach");
    unit->setMoveTarget(tower->getRallyPoint());
    const Value& achievement = BQUtils::getValue(_settings, "achievement_on_attach");
    if (achievement.getType() != Value::Type::NONE) BQGameAchievements::getInstance()->addProgress(achievement, 1);
    if (BQGameplayScene* scene = BQUtils::getGameplayScene()) scene->addEntity(unit, nullptr);
    tower->addSoldier(unit);
    // A lone soldier keeps the rally point as its target; from the second on, the whole crew is
    // spread around it.
    if (tower->getSoldiersCount() > 1) {
        tower->setDistributeWidth(BQUtils::getInt(_settings, "distribute_width", kDefaultDistributeWidth));
        tower->placeSoldiersAroundRallyPoint(false);
    }
    // "spawn" takes precedence. With only "respawn", health is set to 0 first, so that skill runs
    // on a unit without health.
    if (BQSkill* spawn = unit->getSkillByKey("spawn")) {
        spawn->tryExecute();
    } else if (BQSkill* respawn = unit->getSkillByKey("respawn")) {
        unit->setHealth(0);
        respawn->tryExecute();
    }
    if (!_spawnSprites.empty()) {
        // Taken off the tower while the list still holds it, then dropped from the list; the
        // reverse order would lose the pointer.
        _spawnSprites.front()->removeFromParentAndCleanup(true);
        _spawnSprites.erase(0);
    }
    // Reached only once a unit exists. With a limit of 3 and a count of 2, this attachment makes
    // it 3, and the next level-up takes the full-crew branch.
    setAttachedCount(getAttachedCount() + 1);
}
