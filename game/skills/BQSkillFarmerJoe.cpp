/*
 * Counts sheep deaths announced by a custom event and lets the count choose between two
 * animations: a curse, after which the farmer idles again, or a transformation that ends with a
 * new unit in his place. init subscribes and starts the idle loop; from then on the event drives
 * the skill through onSheepDeath into playCurse or transform, and transform's sequence calls
 * becomeUnit last. Both branches stop the running animation and cancel his skills before starting
 * their own.
 */
#include "game/skills/BQSkillFarmerJoe.h"

#include "engine/foundation/EventCustom.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/EventListenerCustom.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/skills/BQSkillTrace.h"

namespace {

// A unit stops through its own stopAnimations; any other game object just has all its actions
// stopped, which also ends the looped idle.
void stopFarmer(BQGameObject* farmer)
{
    if (auto* unit = dynamic_cast<BQUnit*>(farmer)) {
        unit->stopAnimations();
    } else {
        farmer->stopAllActions();
    }
}

} // namespace

bool BQSkillFarmerJoe::init(BQGameObject* owner, engine::ValueMap settings)
{
    if (!BQSkill::init(owner, std::move(settings))) return false;
    _sheepCount = BQUtils::getValue(_settings, "cant_sheeps").asInt();
    _deadSheep = 0;
    // Without an owner init still succeeds, but no listener is added, so the count stays at zero.
    if (_owner == nullptr) return true;
    auto* listener = engine::EventListenerCustom::create("bq_event_sheep_death", [this](engine::EventCustom* event) {
        // The user data is cast unchecked: whoever dispatches the event must pass the sheep as an
        // engine::Node pointer.
        onSheepDeath(static_cast<engine::Node*>(event->getUserData()));
    });
    setEventListener(listener);
    _owner->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, _owner);
    _owner->runAction(engine::RepeatForever::create(BQUtils::createAnimateStep(_owner, "idleStanding", getKey())));
    return true;
}

void BQSkillFarmerJoe::onSheepDeath(engine::Node* sheep)
{
    if (_owner == nullptr || sheep == nullptr) return;
    const float distance = static_cast<float>(BQUtils::getValue(_settings, "sheep_distance").asInt());
    const engine::Vec2 apart = sheep->getPosition() - _owner->getPosition();
    // Squared lengths are compared, which spares a square root, and the edge counts: with a
    // distance of 100, a sheep 60 and 80 away gives 10000 and is in, one at 61 and 80 is out.
    if (apart.x * apart.x + apart.y * apart.y > distance * distance) return;
    ++_deadSheep;
    BQSkillTrace::recordOn(this, "sheep", dynamic_cast<BQGameObject*>(sheep));
    // With three sheep, deaths one and two curse and the third transforms.
    if (_deadSheep != _sheepCount) {
        playCurse();
        return;
    }
    transform();
}

void BQSkillFarmerJoe::playCurse()
{
    if (_owner == nullptr) return;
    BQSkillTrace::record(this, "curse");
    stopFarmer(_owner);
    _owner->cancelAllSkills(false);
    BQGameObject* farmer = _owner;
    _owner->runAction(BQUtils::sequenceWithCallback(BQUtils::createAnimateStep(_owner, "curse", getKey()),
                                                    bindCallback([this, farmer] {
                                                        // stopFarmer ended the first idle loop, so a new one
                                                        // has to start here or he would stand still after
                                                        // the curse.
                                                        farmer->runAction(engine::RepeatForever::create(
                                                            BQUtils::createAnimateStep(farmer, "idleStanding", getKey())));
                                                        farmer->setEnabled(true);
                                                    })));
}

void BQSkillFarmerJoe::transform()
{
    BQSkillTrace::record(this, "transform");
    stopFarmer(_owner);
    _owner->cancelAllSkills(false);
    // He stays disabled while the animation plays; becomeUnit then removes him.
    _owner->setEnabled(false);
    _owner->runAction(BQUtils::sequenceWithCallback(BQUtils::createAnimateStep(_owner, "toSayayin", getKey()),
                                                    bindCallback([this] { becomeUnit(); })));
}

void BQSkillFarmerJoe::becomeUnit()
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    const engine::Value& datapath = BQUtils::getValue(_settings, "datapath");
    // A "datapath" that is not a map is replaced by an empty one, so getPathNode gets a map in
    // either case.
    const bqDataPath path = BQUtils::getPathNode(datapath.getType() == engine::Value::Type::MAP ? datapath.asValueMap()
                                                                                               : engine::ValueMap());
    // Held through his removal, which also lets go of this skill.
    BQGameObject* farmer = _owner;
    farmer->retain();
    if (scene != nullptr) {
        BQUnit* unit = scene->spawnUnitAtPosition(BQUtils::getValue(_settings, "unit").asString(), path.pathIndex,
                                                  path.subPathIndex, path.nodeIndex, farmer->getArmyType(),
                                                  farmer->getPosition(), 0);
        if (unit != nullptr) BQSkillTrace::recordOn(this, "became", unit);
    }
    // From here on only the local pointer is used, because the removal may destroy this skill and
    // _owner with it. He is removed even when no unit was spawned.
    if (auto* unit = dynamic_cast<BQUnit*>(farmer)) {
        unit->removeUnit(false);
    } else {
        farmer->removeFromScene();
    }
    farmer->release();
}
