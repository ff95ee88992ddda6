/*
 * Holds units in a queue and lets them out in one timed sequence on the owner: open, release,
 * wait, close, finish. Units join through addUnit and leave the queue either by the release or by
 * being removed from the level.
 */
#include "game/skills/BQSkillTowerDoor.h"

#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/skills/BQSkillTrace.h"

BQSkillTowerDoor::~BQSkillTowerDoor()
{
    _waitingUnits.clear();
}

bool BQSkillTowerDoor::init(BQGameObject* owner, engine::ValueMap settings)
{
    if (!BQSkill::init(owner, std::move(settings))) return false;
    _openDoorTime = BQUtils::getFloat(_settings, "open_door_time", 0.5f);
    _openRequested = false;
    return true;
}

void BQSkillTowerDoor::addUnit(BQUnit* unit)
{
    if (unit != nullptr) _waitingUnits.pushBack(unit);
}

void BQSkillTowerDoor::start()
{
    if (_owner == nullptr) return;
    if (_waitingUnits.empty() && !_openRequested) {
        // Nothing to open for: the cooldown runs again and the base start is not reached.
        resetCooldown();
        return;
    }
    // Used up by this opening, so one request opens an empty door once.
    _openRequested = false;
    BQSkill::start();
    _owner->stopAllActions();
    const std::string open = BQUtils::getValue(_settings, "animation_open").asString();
    const std::string close = BQUtils::getValue(_settings, "animation_close").asString();
    // The release comes after the opening animation and before the wait, so units queued while the
    // door stands open or closes stay for the next opening.
    _owner->runAction(engine::Sequence::create(
        createOwnerAnimate(open), engine::CallFunc::create(bindCallback([this] { releaseUnits(); })),
        engine::DelayTime::create(_openDoorTime), createOwnerAnimate(close),
        engine::CallFunc::create(bindCallback([this] { finish(); })), nullptr));
}

void BQSkillTowerDoor::releaseUnits()
{
    // A unit let out may die and queue again while the list is walked: the walk goes over this opening's.
    const engine::Vector<BQUnit*> leaving = _waitingUnits;
    _waitingUnits.clear();
    BQSkillTrace::record(this, "release");
    for (BQUnit* unit : leaving) unit->respawn();
}

void BQSkillTowerDoor::onObjectRemoved(BQGameObject* object)
{
    BQSkill::onObjectRemoved(object);
    for (BQUnit* unit : _waitingUnits) {
        if (unit == object) {
            // Erasing changes the list being walked, so the loop must end here.
            _waitingUnits.eraseObject(unit);
            break;
        }
    }
}
