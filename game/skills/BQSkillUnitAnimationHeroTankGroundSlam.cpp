/*
 * Drops a ground object at the owner's feet once a unit of the target army is about to pass close
 * by. canExecute collects the path nodes near the owner, isValidTarget measures a unit against
 * that list and stores a fitting one as the fixed target, and execAction aims the object at it.
 * The list must therefore be fresh before units are tested.
 */
#include "game/skills/BQSkillUnitAnimationHeroTankGroundSlam.h"

#include "game/app/BQGameSettings.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/objects/BQCommonObject.h"
#include "game/objects/BQCommonObjectFactory.h"
#include "game/skills/BQSkillTrace.h"

#include <cstdlib>

using engine::Value;
using engine::ValueMap;

bool BQSkillUnitAnimationHeroTankGroundSlam::init(BQGameObject* owner, ValueMap settings)
{
    if (!BQSkillUnitAnimation::init(owner, std::move(settings))) return false;
    _maxNodes = BQUtils::getValue(_settings, "max_nodes").asInt();
    const Value& decal = BQUtils::getValue(_settings, "decal");
    // Anything but a map leaves this empty, and execAction then ends after the experience and the
    // sound.
    _decalSettings = decal.getType() == Value::Type::MAP ? decal.asValueMap() : ValueMap();
    const Value& sound = BQUtils::getValue(_settings, "sound_impact");
    _impactSound = sound.getType() == Value::Type::MAP ? sound.asValueMap() : ValueMap();
    return true;
}

bool BQSkillUnitAnimationHeroTankGroundSlam::canExecute()
{
    if (!BQSkillUnitAnimation::canExecute()) return false;
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene == nullptr || _owner == nullptr) return false;
    _nearNodes = scene->findNearestPathNodes(_owner->getPosition(), kNodeRange, false, 0, 0, false, true);
    if (_nearNodes.empty()) return false;
    const int army = BQGameplayScene::getTargetArmy(_owner->getArmyType(), _targetArmy);
    return scene->hasUnits(army, 1, _isValidTargetFunction);
}

bool BQSkillUnitAnimationHeroTankGroundSlam::isValidTarget(BQUnit* unit)
{
    if (!BQSkillUnitAnimation::isValidTarget(unit)) return false;
    const bqDataPath walking = unit->getDataPath(true, 0);
    for (const bqDataPath& node : _nearNodes) {
        // Node numbers compare only within one path, so near nodes of other paths are passed over.
        if (node.pathIndex != walking.pathIndex) continue;
        const bqDataPath ahead = unit->getDataPathAfter(true, kLookAhead);
        // With "max_nodes" 3 and the near node at 40, a unit expected at node 43 fits and one
        // expected at 44 does not.
        if (std::abs(node.nodeIndex - ahead.nodeIndex) <= _maxNodes) {
            // Passing the test also replaces the fixed target, so a later fitting unit overrides
            // an earlier one.
            setFixedTarget(BQTarget::create(unit));
            return true;
        }
    }
    return false;
}

void BQSkillUnitAnimationHeroTankGroundSlam::execAction()
{
    if (_owner == nullptr) return;
    grantExperience();
    playSounds(_impactSound);
    if (_decalSettings.empty()) return;
    ValueMap decal = _decalSettings;
    // The level goes into a copy, which keeps _decalSettings as init read them.
    decal["level"] = Value(_level);
    const ValueMap resolved = BQGameSettings::getInstance()->resolveCommonSettings(decal, _level);
    BQCommonObject* object =
        BQCommonObjectFactory::getInstance()->create(resolved, _owner->getFloorPosition(), _fixedTarget, nullptr);
    if (object == nullptr) return;
    BQSkillTrace::recordOn(this, "slam", _fixedTarget != nullptr ? _fixedTarget->getUnit() : nullptr);
    engine::Node* layer = BQUtils::getGameplayLayer(BQUtils::getValue(resolved, "layer").asString());
    if (layer == nullptr) layer = BQUtils::getGameplayScene();
    if (layer != nullptr) layer->addChild(object);
}
