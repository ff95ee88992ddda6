/*
 * Lets the tower's archers act out a ranged special shot while the tower itself owns the timing
 * and the bullet. canExecute holds the archers back until two are free, then start picks a
 * direction key, plays the start animations and schedules the shot. The first archer leads: the
 * end of its start animation begins the loops, and the end of its out animation ends the run. The
 * counter _run lets late callbacks recognise a run that is over. The archers stay held until
 * finish or onCanceled releases them.
 */
#include "game/skills/BQSkillTowerWarmongerArcherSpecialRange.h"

#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQBullet.h"
#include "game/entities/BQBulletFactory.h"
#include "game/entities/BQTower.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQTarget.h"
#include "game/objects/BQCommonObject.h"
#include "game/skills/BQSkillTrace.h"

#include <cmath>

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

constexpr float kDegreesPerRadian = 57.29577951308232f;
// The decoration that plays along stands at this order on the tower for upward shots, and the other for the rest.
constexpr int kUpwardDecorationZ = 0;
constexpr int kOtherDecorationZ = 2;

bool contains(const std::string& text, const char* part)
{
    return text.find(part) != std::string::npos;
}

// Loops the object's animation of the name; an object without it keeps what it shows.
void loopAnimation(BQGameObject* object, const std::string& name)
{
    if (engine::ActionInterval* animate = object->createAnimate(name)) {
        object->runAction(engine::RepeatForever::create(animate));
    }
}

// The tower's decorations stand among its children, or inside the node that draws a layered tower.
BQCommonObject* decorationAt(engine::Node* tower, int z)
{
    for (engine::Node* child : tower->getChildren()) {
        auto* object = dynamic_cast<BQCommonObject*>(child);
        if (object != nullptr && child->getLocalZOrder() == z) return object;
    }
    for (engine::Node* child : tower->getChildren()) {
        // Children that are game objects are skipped, so an object carried by a soldier is not
        // taken for the tower's own decoration.
        if (dynamic_cast<BQGameObject*>(child) != nullptr) continue;
        for (engine::Node* inner : child->getChildren()) {
            auto* object = dynamic_cast<BQCommonObject*>(inner);
            if (object != nullptr && inner->getLocalZOrder() == z) return object;
        }
    }
    return nullptr;
}

} // namespace

BQSkillTowerWarmongerArcherSpecialRange::~BQSkillTowerWarmongerArcherSpecialRange() = default;

bool BQSkillTowerWarmongerArcherSpecialRange::init(BQGameObject* owner, ValueMap settings)
{
    if (!BQSkillTowerSimpleAnimationRange::init(owner, std::move(settings))) return false;
    _shootPositions = BQUtils::getValue(_settings, "shoot_position").asValueMap();
    return true;
}

// Changes state on the way to its answer, and the hold lasts between calls. With archers A busy
// and B free, the first call reserves B and returns false; once A is free, a later call makes it
// inactive too and goes on to findTargets. With both free, one call does it all. A tower with a
// single archer never gets past the reservation.
bool BQSkillTowerWarmongerArcherSpecialRange::canExecute()
{
    if (!BQSkill::canExecute() || _ownerTower == nullptr) return false;
    for (BQUnit* unit : _ownerTower->getUnits()) {
        unit->setEnabled(false);
        if (_reservedUnit == nullptr) {
            if (!unit->isExecutingSkill()) {
                unit->setInactive(true);
                _reservedUnit = unit;
            }
        } else if (unit != _reservedUnit && !unit->isExecutingSkill()) {
            unit->setInactive(true);
            return findTargets();
        }
    }
    return false;
}

// Whole degrees from 0 to 359, counter-clockwise from the positive x axis. A target straight below
// gives -90 from atan2, which becomes 270.
int BQSkillTowerWarmongerArcherSpecialRange::angleBetween(const Vec2& from, const Vec2& to)
{
    const double degrees = std::atan2(static_cast<double>(to.y - from.y), static_cast<double>(to.x - from.x)) *
                           static_cast<double>(kDegreesPerRadian);
    int angle = static_cast<int>(std::lround(degrees));
    if (angle < 0) angle += 360;
    return angle;
}

void BQSkillTowerWarmongerArcherSpecialRange::updateAngleKey()
{
    BQTarget* target = getAimTarget();
    if (target == nullptr || _owner == nullptr) return;
    const int angle = angleBetween(_owner->getFloorPosition(), target->getFloorPosition());
    const Value& angles = BQUtils::getValue(_settings, "angles");
    if (angles.getType() == Value::Type::VECTOR) {
        for (const Value& entry : angles.asValueVector()) {
            const ValueMap& range = entry.asValueMap();
            const float from = BQUtils::getValue(range, "from").asFloat();
            const float to = BQUtils::getValue(range, "to").asFloat();
            // Both ends are inclusive and the first match wins: with ranges 0-90 and 90-180, an
            // angle of 90 takes the first.
            if (from <= static_cast<float>(angle) && static_cast<float>(angle) <= to) {
                _angleKey = BQUtils::getValue(range, "animation").asString();
                return;
            }
        }
        // A configured list without a match keeps the previous key; the fixed sectors below serve
        // only settings without a list.
        return;
    }
    // The bounds are exclusive, so whole angles 36 to 144 are "up" and 211 to 334 are "down"; 35,
    // 180 and 335 are "lateral".
    if (angle > 35 && angle < 145) {
        _angleKey = "up";
    } else if (angle > 210 && angle < 335) {
        _angleKey = "down";
    } else {
        _angleKey = "lateral";
    }
}

// Looked up again on each call, so the start, loop and end names all follow the current _angleKey.
const ValueMap& BQSkillTowerWarmongerArcherSpecialRange::directionAnimations() const
{
    return BQUtils::getValue(BQUtils::getValue(_settings, "angle_unit_animation").asValueMap(), _angleKey).asValueMap();
}

// Reads the side back from the first archer's flip, which start has set, so the loop and end
// animations keep the digits the start animations used.
const char* BQSkillTowerWarmongerArcherSpecialRange::firstDigit() const
{
    const engine::Vector<BQUnit*> units = _ownerTower != nullptr ? _ownerTower->getUnits() : engine::Vector<BQUnit*>();
    return !units.empty() && units.front()->isFlippedX() ? "2" : "1";
}

const char* BQSkillTowerWarmongerArcherSpecialRange::otherDigit() const
{
    return std::string(firstDigit()) == "1" ? "2" : "1";
}

void BQSkillTowerWarmongerArcherSpecialRange::start()
{
    BQSkill::start();
    if (_owner == nullptr || _ownerTower == nullptr) return;
    // The callbacks below carry this number, so one left over from an earlier run can be told
    // apart.
    const unsigned int run = ++_run;
    if (BQUtils::hasValue(_settings, "angle_animation")) updateAngleKey();
    // The tests are case-sensitive: a key "upLeft" is both upward and left, while the fixed keys
    // "up", "down" and "lateral" never flip the archers.
    const bool upward = contains(_angleKey, "up");
    const bool left = contains(_angleKey, "Left");
    const std::string startName = BQUtils::getValue(directionAnimations(), "animation_start").asString();

    int index = 0;
    for (BQUnit* unit : _ownerTower->getUnits()) {
        unit->setIdleAnimationSuffix(upward ? "Up" : "");
        unit->stopAnimations();
        unit->flipX(left);
        // Facing right, the first archer plays "1" and the others "2"; facing left, the digits
        // change places.
        const std::string name = startName + ((index == 0) != left ? "1" : "2");
        BQSkillTrace::recordShooter(this, index, name);
        engine::FiniteTimeAction* animate = BQUtils::createAnimateStep(unit, name, getId());
        // Only the first archer carries the callback, so the loops start once per run for the
        // whole group.
        if (index == 0) {
            unit->runAction(engine::Sequence::createWithTwoActions(
                animate, engine::CallFunc::create(bindCallback([this, run] { startLoops(run); }))));
        } else {
            unit->runAction(animate);
        }
        ++index;
    }
    playDecoration(upward, left);

    const float delay = BQUtils::getValue(_settings, upward ? "action_time_up" : "action_time_down").asFloat();
    _owner->runAction(BQUtils::delayedCallback(bindCallback([this] { act(); }), delay));
    armOutWatchdog(run, delay);
}

void BQSkillTowerWarmongerArcherSpecialRange::startLoops(unsigned int run)
{
    // The start animation can end after a newer run has begun or the tower has moved on to another
    // skill; looping then would disturb what the archers show now.
    if (run != _run || _owner->getCurrentSkill() != this) return;
    const std::string loop = BQUtils::getValue(directionAnimations(), "animation_loop").asString();
    const std::string first = loop + firstDigit();
    const std::string other = loop + otherDigit();
    bool isFirst = true;
    for (BQUnit* unit : _ownerTower->getUnits()) {
        // The other archers may still be in their start animation when the first one ends, so it
        // is cut before the loop begins.
        unit->stopAnimations();
        loopAnimation(unit, isFirst ? first : other);
        isFirst = false;
    }
}

void BQSkillTowerWarmongerArcherSpecialRange::playDecoration(bool upward, bool left)
{
    const int z = upward ? kUpwardDecorationZ : kOtherDecorationZ;
    BQCommonObject* decoration = decorationAt(_owner, z);
    if (decoration == nullptr) return;
    decoration->flipX(left);
    // Clears the endless "run" loop of an earlier shot, which would otherwise play against the new
    // "start" animation.
    decoration->stopAllActions();
    decoration->runAction(engine::Sequence::createWithTwoActions(
        BQUtils::createAnimateStep(decoration, "start", getId()),
        engine::CallFunc::create([decoration] { loopAnimation(decoration, "run"); })));
}

// A missing target, scene or bullet only drops the shot; the archers still play on to their out
// animation.
void BQSkillTowerWarmongerArcherSpecialRange::execAction()
{
    if (_owner == nullptr) return;
    BQTarget* target = getFoundTarget();
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (target == nullptr || scene == nullptr) return;
    BQBullet* bullet = BQBulletFactory::getInstance()->create(getMainProjectile(), getShootPosition(), target, _owner, _level);
    if (bullet == nullptr) return;
    scene->addToTop(bullet, 0);
    BQSkillTrace::recordOn(this, "shot", target->getUnit());
}

void BQSkillTowerWarmongerArcherSpecialRange::playOutAnimation()
{
    // _outRun remembers the last run that was played out, so a second call in the same run does
    // nothing.
    if (_owner == nullptr || _owner->getCurrentSkill() != this || _outRun == _run) return;
    _outRun = _run;
    const unsigned int run = _run;
    const engine::Vector<BQUnit*> units = _ownerTower != nullptr ? _ownerTower->getUnits() : engine::Vector<BQUnit*>();
    // With no archers there is no animation whose end could close the run, so it is finished at
    // once.
    if (units.empty()) {
        finish();
        return;
    }
    const std::string end = BQUtils::getValue(directionAnimations(), "animation_end").asString();
    const std::string first = end + firstDigit();
    const std::string other = end + otherDigit();
    int index = 0;
    for (BQUnit* unit : units) {
        unit->stopAnimations();
        const std::string& name = index == 0 ? first : other;
        BQSkillTrace::recordShooter(this, index, name);
        engine::CallFunc* idle = engine::CallFunc::create([unit] { unit->playIdleAnimation(); });
        // The first archer alone reports the end of the run, and does so before it turns to its
        // idle animation; the others just go idle.
        if (index == 0) {
            unit->runAction(engine::Sequence::create(BQUtils::createAnimateStep(unit, name, getId()),
                                                     engine::CallFunc::create(bindCallback([this, run] { finishRun(run); })),
                                                     idle, nullptr));
        } else {
            unit->runAction(engine::Sequence::createWithTwoActions(BQUtils::createAnimateStep(unit, name, getId()), idle));
        }
        ++index;
    }
}

void BQSkillTowerWarmongerArcherSpecialRange::finish()
{
    BQSkillTowerSimpleAnimationRange::finish();
    releaseArchers();
}

// A cancelled run must give the archers back as well, or they would stay disabled and inactive
// from canExecute.
void BQSkillTowerWarmongerArcherSpecialRange::onCanceled()
{
    releaseArchers();
}

// Undoes both flags on all the tower's units, not just the two that were held. Clearing the
// reservation, even without a tower, lets the next canExecute choose afresh.
void BQSkillTowerWarmongerArcherSpecialRange::releaseArchers()
{
    if (_owner != nullptr && _ownerTower != nullptr) {
        for (BQUnit* unit : _ownerTower->getUnits()) {
            unit->setInactive(false);
            unit->setEnabled(true);
        }
    }
    _reservedUnit = nullptr;
}

// Uses the key chosen in start, so the bullet leaves from the pose being shown even if the enemy
// has moved since. An owner at (100, 50) with an offset of (0, 40) shoots from (100, 90).
Vec2 BQSkillTowerWarmongerArcherSpecialRange::getShootPosition()
{
    const Vec2 offset = BQUtils::getVec2(BQUtils::getValue(_shootPositions, _angleKey).asValueMap());
    return _owner->getFloorPosition() + offset;
}
