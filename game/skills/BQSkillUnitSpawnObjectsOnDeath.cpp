/*
 * Turns a death into a timed series of spawns. onDeath() records the place and schedules
 * performAt(), which schedules one spawnOne() per object; execAction() enters at performAt()
 * directly. The delayed steps work from the recorded place, because the owner may have left the
 * level by then, and runLater() keeps the skill and the owner alive until they have run.
 */
#include "game/skills/BQSkillUnitSpawnObjectsOnDeath.h"

#include "engine/foundation/Log.h"
#include "game/app/BQGameSettings.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQBullet.h"
#include "game/entities/BQBulletFactory.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQTarget.h"
#include "game/objects/BQCommonObject.h"
#include "game/objects/BQCommonObjectFactory.h"
#include "game/skills/BQSkillTrace.h"

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

bool BQSkillUnitSpawnObjectsOnDeath::init(BQGameObject* owner, ValueMap settings)
{
    if (!BQSkill::init(owner, std::move(settings))) return false;
    _spawnStepDelay = BQUtils::getValue(_settings, "spawn_step_delay").asFloat();
    _minOffsetSpawn = BQUtils::getValue(_settings, "min_offset_spawn").asInt();
    _maxOffsetSpawn = BQUtils::getValue(_settings, "max_offset_spawn").asInt();
    return true;
}

void BQSkillUnitSpawnObjectsOnDeath::loadLevelData()
{
    BQSkill::loadLevelData();
    // Without a "quantity" the count keeps its value, 0 at first, and performAt() then spawns
    // nothing.
    if (BQUtils::hasValue(_settings, "quantity")) {
        _quantity = BQUtils::getIntForLevel(_level, BQUtils::getValue(_levelSettings, "quantity"));
    }
}

bool BQSkillUnitSpawnObjectsOnDeath::onDeath(bool /*byAttack*/)
{
    // The chance is rolled last, so a skill at level 0 uses up no roll. Each of these cases still
    // lets the death go on.
    if (_level <= 0 || _owner == nullptr || !rollChance()) return true;
    const BQDeathPlace place = BQDeathPlace::of(_owner);
    BQGameObject* owner = _owner;
    BQDeathPlace::runLater(this, owner, [this, place, owner] { performAt(place, owner); },
                           BQUtils::getValue(_settings, "action_time").asFloat());
    return true;
}

void BQSkillUnitSpawnObjectsOnDeath::execAction()
{
    performAt(BQDeathPlace::of(_owner), _owner);
}

void BQSkillUnitSpawnObjectsOnDeath::performAt(const BQDeathPlace& place, BQGameObject* owner)
{
    // spawnOne() reads the node from this member and not from the place it is given, so it has to
    // be set before the spawns are scheduled.
    _deathPathNode = place.pathNode;
    if (!BQUtils::isValidPathNode(_deathPathNode)) return;
    const bool destroy = BQUtils::getValue(_settings, "destroy_me").asBool();
    // With a quantity of 3 and a step of 0.5, the spawns come after 0, 0.5 and 1 seconds, and the
    // one at i = 2 also removes the owner.
    for (int i = 0; i < _quantity; ++i) {
        const bool last = i == _quantity - 1;
        BQDeathPlace::runLater(this, owner, [this, place, owner, last, destroy] {
            spawnOne(place);
            if (last && destroy) BQDeathPlace::removeOwner(owner);
        }, _spawnStepDelay * static_cast<float>(i));
        // Granted while scheduling, once per object, and not when the object appears.
        if (_owner != nullptr) grantExperience();
    }
    // With no spawns there is no last one to remove the owner, so it is done here.
    if (_quantity <= 0 && destroy) BQDeathPlace::removeOwner(owner);
}

void BQSkillUnitSpawnObjectsOnDeath::spawnOne(const BQDeathPlace& place)
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene == nullptr) return;
    // Scattered anew on each call, so the objects of one death spread over the path.
    const bqDataPath node = BQDeathPlace::scatter(_deathPathNode, _minOffsetSpawn, _maxOffsetSpawn);
    const Vec2 point = scene->getPathNodePosition(node.pathIndex, node.subPathIndex, node.nodeIndex);
    const Value& projectile = BQUtils::getValue(_settings, "proyectile");
    // A projectile wins over "object". It flies from the floor position at the death to the chosen
    // node.
    if (projectile.getType() == Value::Type::MAP) {
        BQBullet* bullet = BQBulletFactory::getInstance()->create(projectile.asValueMap(), place.floorPosition,
                                                                  BQTarget::create(point, false), _owner, _level);
        if (bullet == nullptr) return;
        scene->addToTop(bullet, 0);
        BQSkillTrace::recordOn(this, "throw", bullet);
        return;
    }
    ValueMap config = BQUtils::getValue(_settings, "object").asValueMap();
    ValueMap description = BQGameSettings::getInstance()->resolveCommonSettings(config, _level);
    // Written after the settings are resolved, so the army at the death replaces one named in
    // them.
    description["army_type"] = Value(place.army);
    BQCommonObject* object = BQCommonObjectFactory::getInstance()->create(description, point, nullptr,
                                                                         dynamic_cast<BQUnit*>(_owner));
    if (BQCommonObject::placeOrDiscard(object, BQUtils::getGameplayLayer(BQUtils::getValue(description, "layer").asString()),
                                       0, "BQSkillUnitSpawnObjectsOnDeath " + getId())) {
        BQSkillTrace::recordOn(this, "place", object);
    }
}
