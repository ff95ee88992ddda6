/*
 * Runs the plant's catch as a queue of victims shared by all the steps. A successful canExecute
 * already claims a unit: it is made inactive, retained and pushed to the front with its own
 * destination. The action then marks it swallowed, starts the timed tongue, hiding and carrying,
 * and queues one spit. playOutAnimation takes the victim at the back, so units come out in the
 * order they were caught. Ending or cancelling the skill frees only the claims not yet swallowed,
 * while releaseAll empties the whole queue.
 */
#include "game/skills/BQSkillUnitCarnivorousPlantTeleport.h"

#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQArmy.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQBullet.h"
#include "game/entities/BQBulletFactory.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQTarget.h"
#include "game/modifiers/BQModifierFactory.h"
#include "game/skills/BQSkillTrace.h"
#include "game/skills/BQSkillUnitCarnivorousPlantController.h"

#include <string>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

namespace {

// Seconds between hiding and placing when "teleport_config" has no "duration".
constexpr float kDefaultDuration = 0.5f;

Vec2 offsetOf(const ValueMap& settings, const char* key)
{
    const Value& offset = BQUtils::getValue(settings, key);
    return offset.getType() == Value::Type::MAP ? BQUtils::getVec2(offset.asValueMap()) : Vec2();
}

// Text for the trace only: path 2, sub-path 1, node 14 gives "2.1.14".
std::string pathText(const bqDataPath& path)
{
    return std::to_string(path.pathIndex) + "." + std::to_string(path.subPathIndex) + "." + std::to_string(path.nodeIndex);
}

} // namespace

BQSkillUnitCarnivorousPlantTeleport::~BQSkillUnitCarnivorousPlantTeleport()
{
    // Balances the retain made in canExecute for victims that dropVictim never reached.
    for (Victim& victim : _victims) victim.unit->release();
}

bool BQSkillUnitCarnivorousPlantTeleport::init(BQGameObject* owner, ValueMap settings)
{
    if (!BQSkillUnitAnimation::init(owner, std::move(settings))) return false;
    if (_owner != nullptr) _tongueRanges = BQUtils::getValue(_owner->getSettings(), "tongue_origin_ranges").asValueVector();
    // A separate copy, since draws erase from the bag while the full list must stay whole for
    // refills.
    _tongueBag = _tongueRanges;
    return true;
}

void BQSkillUnitCarnivorousPlantTeleport::pickTongueRange()
{
    if (_tongueBag.empty()) return;
    ValueMap entry;
    // A single range is read without being erased, so the bag never runs out. With three ranges
    // the bag shrinks 3, 2, 1 and is refilled, so each one comes up once in every three draws.
    if (_tongueRanges.size() < 2) {
        entry = _tongueBag.front().asValueMap();
    } else {
        const int index = BQUtils::randomInt(0, static_cast<int>(_tongueBag.size()) - 1);
        entry = _tongueBag[static_cast<std::size_t>(index)].asValueMap();
        _tongueBag.erase(_tongueBag.begin() + index);
        // Refilled right after the last draw, not before the next one, so the empty check at the
        // top only stops a plant that has no ranges at all.
        if (_tongueBag.empty()) _tongueBag = _tongueRanges;
    }
    _reach = BQUtils::getValue(entry, "range").asInt();
    _reachOffset = offsetOf(entry, "range_center_offset");
}

bool BQSkillUnitCarnivorousPlantTeleport::isValidTarget(BQUnit* unit)
{
    if (_owner == nullptr || !BQSkillUnitAnimation::isValidTarget(unit)) return false;
    // These checks come before the draw so that a unit refused here uses up no range from the bag.
    if (unit->isHero() || unit->isInMelee() || !unit->canBeTargeted()) return false;
    // Asking has a side effect: each unit that gets this far draws a new reach, so two units may
    // be measured against different ranges, and _reach and _reachOffset keep the last one drawn.
    pickTongueRange();
    return BQUtils::isInRangeBand(unit->getEffectivePosition(), _owner->getEffectivePosition() + _reachOffset, 0.0f,
                                  static_cast<float>(_reach));
}

// Not a plain question: a true result has already claimed a victim and changed the queue, so it
// must be followed by the action, or by finish or onCanceled, which undo the claim.
bool BQSkillUnitCarnivorousPlantTeleport::canExecute()
{
    if (!BQSkillUnitAnimation::canExecute()) return false;
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene == nullptr || _owner == nullptr) return false;
    const int army = BQGameplayScene::getTargetArmy(_owner->getArmyType(), _targetArmy);
    if (!scene->hasUnits(army, BQUtils::getValue(_settings, "min_units").asInt(), _isValidTargetFunction)) return false;
    _found = scene->findUnits(army, BQUtils::getValue(_settings, "max_units").asInt(), _searchType, _isValidTargetFunction);
    BQTarget* first = _found.empty() ? nullptr : _found.front();
    BQUnit* unit = first != nullptr ? first->getUnit() : nullptr;
    if (unit == nullptr || unit->isInactive()) return false;
    Vec2 point;
    // Taken out of play only once it has somewhere to go, or it would stay out for good.
    if (!findTeleportPosition(point, first)) return false;
    // Also keeps the unit from being claimed again, as the inactive check above turns it down on a
    // later call.
    unit->setInactive(true);
    setFixedTarget(first);
    // The queue holds bare pointers, and this reference keeps the unit alive through the delays
    // until dropVictim gives it up.
    unit->retain();
    Victim victim;
    victim.unit = unit;
    // findTeleportPosition has just filled _destination; it is copied because the next catch
    // overwrites it while this victim may still be inside.
    victim.path = _destination;
    victim.point = point;
    // Catching A and then B gives the order B, A: the action swallows B at the front, while the
    // next release takes A at the back.
    _victims.push_front(victim);
    return true;
}

bool BQSkillUnitCarnivorousPlantTeleport::findTeleportPosition(Vec2& out, BQTarget* target)
{
    if (_owner == nullptr) return false;
    const ValueVector& entries = BQUtils::getValue(_owner->getSettings(), "teleport_position").asValueVector();
    if (entries.empty()) return false;
    if (entries.size() == 1) {
        setTeleportDestination(out, entries.front().asValueMap());
        return true;
    }
    // Without a unit the path is -1, which matches no entry numbered from 0, so the first entry is
    // taken. For a victim on path 1 and entries on paths 1, 2 and 3, the entry on path 2 wins.
    const int victimPath = target != nullptr && target->getUnit() != nullptr ? target->getUnit()->getPathIndex() : -1;
    for (const Value& value : entries) {
        const ValueMap& entry = value.asValueMap();
        // An entry lacking either key ends the search with a refusal, even when complete entries
        // follow it.
        if (!BQUtils::hasValue(entry, "path") || !BQUtils::hasValue(entry, "node")) return false;
        if (entry.at("path").asInt() == victimPath) continue;
        setTeleportDestination(out, entry);
        return true;
    }
    return false;
}

void BQSkillUnitCarnivorousPlantTeleport::setTeleportDestination(Vec2& out, const ValueMap& entry)
{
    const int path = BQUtils::getValue(entry, "path").asInt();
    const std::string key = std::to_string(path);
    int subPath = 0;
    // The sub-path used last for this path is never repeated at once. After 0 it is 1 or 2 at
    // random; after 2 it is 1 in nine draws of ten and otherwise 0; after 1 it is 2 in nine of ten
    // and otherwise 0.
    switch (BQUtils::getValue(_lastSubPath, key).asInt()) {
    case 0:
        subPath = BQUtils::randomInt(1, 2);
        break;
    case 2:
        subPath = BQUtils::randomInt(0, 9) > 0 ? 1 : 0;
        break;
    case 1:
        subPath = BQUtils::randomInt(0, 9) < 1 ? 0 : 2;
        break;
    default:
        subPath = _destination.subPathIndex;
        break;
    }
    _lastSubPath[key] = Value(subPath);
    // Starts from node 0 of the chosen sub-path and is advanced by the entry's "node"; the
    // position is read only afterwards, for the node reached.
    bqDataPath destination{path, subPath, 0};
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene != nullptr) scene->advancePathNode(destination, BQUtils::getValue(entry, "node").asInt());
    _destination = destination;
    _destinationPoint = scene != nullptr ? scene->getPathNodePosition(destination.pathIndex, destination.subPathIndex,
                                                                      destination.nodeIndex)
                                         : Vec2();
    out = _destinationPoint;
}

bool BQSkillUnitCarnivorousPlantTeleport::isPlantKilled() const
{
    auto* controller = _owner != nullptr ? dynamic_cast<BQSkillUnitCarnivorousPlantController*>(
                                               _owner->getSkillByKey("carnivorous_plant_controller"))
                                         : nullptr;
    // A plant without a controller counts as not killed.
    return controller != nullptr && controller->isKilled();
}

void BQSkillUnitCarnivorousPlantTeleport::execAction()
{
    if (!_victims.empty()) swallowUnit(_victims.front().unit);
}

void BQSkillUnitCarnivorousPlantTeleport::swallowUnit(BQUnit* unit)
{
    if (_owner == nullptr || unit == nullptr) return;
    // Kept in a member because restoreUnit reads the sickness from it much later, when the unit
    // comes out.
    _teleportConfig = BQUtils::getValue(_settings, "teleport_config").asValueMap();
    // Already inside a plant: the tongue still shoots and the cooldown restarts, but the claim is
    // dropped with no timers and no spit. Index 0 fits because execAction passes the front victim.
    if (unit->isSwallowed()) {
        shootTongue();
        resetCooldown();
        dropVictim(0);
        return;
    }
    // Set before anything is timed, since freeUnswallowed goes by this flag: from here on,
    // finishing or cancelling the skill leaves the victim in the queue.
    unit->setSwallowed(true);
    BQSkillTrace::recordOn(this, "swallow", unit);
    const Value& duration = BQUtils::getValue(_teleportConfig, "duration");
    // On the schedule node: the spit that follows stops the plant's own actions as it starts.
    engine::Node* timers = _owner->getScheduleNode() != nullptr ? _owner->getScheduleNode() : _owner;
    // With a "delay_out" of 0.2 and no "duration", the tongue shoots at once, the unit is hidden
    // after 0.2 s and placed after 0.7 s. The later steps look the unit up in the queue before
    // touching it, because it may have been let out by then.
    timers->runAction(engine::Sequence::create(
        engine::CallFunc::create(bindCallback([this] { shootTongue(); })),
        engine::DelayTime::create(BQUtils::getValue(_teleportConfig, "delay_out").asFloat()),
        engine::CallFunc::create(bindCallback([this, unit] { hideUnit(unit); })),
        engine::DelayTime::create(duration.getType() == Value::Type::NONE ? kDefaultDuration : duration.asFloat()),
        engine::CallFunc::create(bindCallback([this, unit] { placeUnitAtDestination(unit); })), nullptr));
    if (isPlantKilled()) return;
    // One spit is queued for each swallow, which matches the one victim that playOutAnimation lets
    // out per call.
    if (BQSkill* spit = _owner->getSkillByKey("carnivorous_plant_spit")) _owner->queueSkill(spit);
}

void BQSkillUnitCarnivorousPlantTeleport::shootTongue()
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene == nullptr || _owner == nullptr || _fixedTarget == nullptr) return;
    const Vec2 from = _owner->getPosition() +
                      offsetOf(_settings, _owner->isFlippedX() ? "shoot_position_flipped" : "shoot_position");
    BQBullet* tongue = BQBulletFactory::getInstance()->create(BQUtils::getValue(_settings, "proyectile").asValueMap(), from,
                                                              _fixedTarget, _owner, _level);
    if (tongue != nullptr) scene->addToTop(tongue, 0);
}

void BQSkillUnitCarnivorousPlantTeleport::hideUnit(BQUnit* unit)
{
    // Let out in the meantime (its plant was killed): nothing more to do.
    if (unit == nullptr || findVictim(unit) == nullptr) return;
    unit->deactivate(true);
    // A hidden unit must not stay selected.
    unit->onDeselected();
    unit->setVisible(false);
}

void BQSkillUnitCarnivorousPlantTeleport::placeUnitAtDestination(BQUnit* unit)
{
    Victim* victim = findVictim(unit);
    if (victim == nullptr || victim->placed) return;
    // Both the timer and playOutAnimation come here; the flag lets whichever is first do the move
    // and turns the other away.
    victim->placed = true;
    // Units of other walk types stay where they were swallowed, yet count as placed.
    if (unit->getWalkType() != BQUnit::kPathWalker) return;
    unit->setPositionwithData(victim->path);
    unit->moveToRallyPoint(victim->point, false, false);
    // Comes last so that the unit stands exactly on the stored point, whatever position the two
    // calls before it left.
    unit->setPosition(victim->point);
    BQSkillTrace::recordOn(this, "moved " + pathText(victim->path), unit);
}

void BQSkillUnitCarnivorousPlantTeleport::playOutAnimation()
{
    if (_victims.empty()) return;
    const std::size_t oldest = _victims.size() - 1;
    BQUnit* unit = _victims[oldest].unit;
    // A spit that beat the carrying: the unit comes out where it was going all the same.
    placeUnitAtDestination(unit);
    // The unit is placed before this, so its return to the path starts from the new node and not
    // from where it was caught.
    releaseUnit(unit);
    unit->setSwallowed(false);
    // Last, because it gives up the reference that keeps the unit alive for the lines above.
    dropVictim(oldest);
}

void BQSkillUnitCarnivorousPlantTeleport::releaseUnit(BQUnit* unit)
{
    // A unit that died inside is not revived, but the caller still clears its swallowed flag and
    // drops it from the queue.
    if (unit == nullptr || unit->isDead() || unit->isRemoved()) return;
    unit->setVisible(true);
    restoreUnit(unit);
}

void BQSkillUnitCarnivorousPlantTeleport::restoreUnit(BQUnit* unit)
{
    unit->returnToPath(25, 0, false, 50, false, false);
    unit->activate();
    unit->setVisible(true);
    BQModifierFactory::getInstance()->applyModifiers(unit, BQUtils::getValue(_teleportConfig, "modifier_sickness"), 1,
                                                     false, BQArmy::kNoSource);
    BQSkillTrace::recordOn(this, "released", unit);
}

void BQSkillUnitCarnivorousPlantTeleport::releaseAll()
{
    // Loaded before the first release, as restoreUnit takes "modifier_sickness" from it.
    _teleportConfig = BQUtils::getValue(_settings, "teleport_config").asValueMap();
    while (!_victims.empty()) {
        BQUnit* unit = _victims.back().unit;
        if (unit->isSwallowed()) {
            // Removes the same back victim itself, so each pass shortens the queue by one and the
            // loop ends.
            playOutAnimation();
            continue;
        }
        // Found but never swallowed: it only goes back into play.
        unit->setInactive(false);
        dropVictim(_victims.size() - 1);
    }
}

void BQSkillUnitCarnivorousPlantTeleport::freeUnswallowed()
{
    // Works from the newest end and stops at the first swallowed victim: with C only claimed and B
    // and A swallowed, C alone goes back into play and the others wait for their spits.
    while (!_victims.empty() && !_victims.front().unit->isSwallowed()) {
        _victims.front().unit->setInactive(false);
        dropVictim(0);
    }
}

void BQSkillUnitCarnivorousPlantTeleport::onCanceled()
{
    freeUnswallowed();
    BQSkillUnitAnimation::onCanceled();
}

void BQSkillUnitCarnivorousPlantTeleport::finish()
{
    freeUnswallowed();
    BQSkillUnitAnimation::finish();
}

void BQSkillUnitCarnivorousPlantTeleport::onOwnerRemoved()
{
    releaseAll();
    BQSkillUnitAnimation::onOwnerRemoved();
}

void BQSkillUnitCarnivorousPlantTeleport::faceTarget()
{
    if (!_flipTowardTarget || _owner == nullptr) return;
    // Until a target has been fixed, the first unit of the last search stands in for it.
    BQTarget* target = _fixedTarget != nullptr ? _fixedTarget : (_found.empty() ? nullptr : _found.front());
    if (target == nullptr) return;
    _owner->flipX(target->getHitPosition().x > _owner->getEffectivePosition().x);
}

Vec2 BQSkillUnitCarnivorousPlantTeleport::getReleasePoint() const
{
    // The back is the victim playOutAnimation will take, so the spit aims where that unit will
    // appear.
    return _victims.empty() ? _destinationPoint : _victims.back().point;
}

BQUnit* BQSkillUnitCarnivorousPlantTeleport::getSwallowed(int index) const
{
    // Index 0 is the newest victim; an index out of range gives null.
    return index >= 0 && index < getSwallowedCount() ? _victims[static_cast<std::size_t>(index)].unit : nullptr;
}

// Null means the unit has already been let out, which is how the timed steps know to do nothing.
// The pointer leads into the queue, so it must not be kept past a dropVictim.
BQSkillUnitCarnivorousPlantTeleport::Victim* BQSkillUnitCarnivorousPlantTeleport::findVictim(BQUnit* unit)
{
    for (Victim& victim : _victims) {
        if (victim.unit == unit) return &victim;
    }
    return nullptr;
}

void BQSkillUnitCarnivorousPlantTeleport::dropVictim(std::size_t index)
{
    // Read before the erase destroys the entry. The index must be within the queue, and callers
    // must not use the unit afterwards unless they hold their own reference.
    BQUnit* unit = _victims[index].unit;
    _victims.erase(_victims.begin() + static_cast<std::ptrdiff_t>(index));
    unit->release();
}
