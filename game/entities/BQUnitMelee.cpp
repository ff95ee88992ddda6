// BQUnit: blocking and melee: who may block whom, the scan for enemies, engaging and binding, melee spots,
// leaving a fight, dropping an opponent that is gone, facing the opponent and the idle-block test.
#include "game/entities/BQUnit.h"

#include "game/app/BQUtils.h"
#include "game/entities/BQSquad.h"
#include "game/entities/BQTower.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQTarget.h"
#include "game/skills/BQSkill.h"

using engine::Vec2;

namespace {

// Extra blockers stand this far above or below the main blocker's spot, and this much closer to the enemy.
constexpr float kExtraBlockerOffsetY = 6.0f;
// An extra blocker therefore never shares a spot with the main one: it is shifted by both offsets
// from the main blocker's place.
constexpr float kExtraBlockerOffsetX = 3.0f;

} // namespace

// Picks the point from which the blocking range is measured. A squad's rally point wins over all
// else. Next comes the tower's, for path walkers, standing units and towers with a rally action;
// other units use their own.
Vec2 BQUnit::getBlockAnchor() const
{
    if (_squad != nullptr) return _squad->getRallyPoint();
    if (_tower != nullptr) {
        if (_walkType == kPathWalker || _walkType == kStanding || _tower->hasRallyAction()) {
            return _tower->getRallyPoint();
        }
    }
    return getRallyPoint();
}

// Returns true just for an enemy in range that no one holds. One that is already held gives false
// but is remembered in _lastEngagedTarget, which is how scanForEnemies finds somebody to join when
// no enemy is free.
bool BQUnit::canBlockUnit(BQUnit* enemy)
{
    if (enemy == nullptr || enemy->isDead() || !enemy->_canBeBlocked) return false;
    if (!BQUtils::isInRangeBand(enemy->getPosition(), getBlockAnchor(), 0.0f, static_cast<float>(_blockingRange))) {
        return false;
    }
    if (enemy->_opponent == nullptr) return true;
    BQTarget* held = BQTarget::create(enemy);
    // The new target is retained before the old one is released, and the member owns one reference
    // at a time.
    if (held != nullptr) held->retain();
    if (_lastEngagedTarget != nullptr) _lastEngagedTarget->release();
    _lastEngagedTarget = held;
    return false;
}

void BQUnit::scanForEnemies()
{
    // Must come first: it drops an opponent that is gone, so the _inMelee tests below see the
    // present state.
    checkMeleeOpponent();
    if (_blockType != 0) return;
    // This unit and its enemy hold each other, so the main blocker stays. An extra blocker, whose
    // enemy points at another unit, goes on to the search.
    if (_inMelee && _opponent != nullptr && _opponent->_opponent == this) return;
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene == nullptr) return;
    const auto filter = [this](BQUnit* unit) { return canBlockUnit(unit); };
    if (_inMelee) {
        // An extra blocker leaves its pair for an enemy no one holds.
        const engine::Vector<BQTarget*> found = scene->findUnits(BQGameplayScene::getOppositeArmy(_armyType), 1, 0, filter);
        BQUnit* free = found.empty() ? nullptr : found.at(0)->getUnit();
        if (free == nullptr) return;
        // The side is given back while _opponent still names the old enemy, since engageOpponent
        // overwrites it. Side 0 means none was taken.
        if (_opponent != nullptr && (_meleeSide == 1 || _meleeSide == 2)) --_opponent->_meleeSideCounts[_meleeSide];
        engageOpponent(free);
        return;
    }
    // Cleared before the search, so that whatever is there afterwards was noted by canBlockUnit
    // during this very scan.
    if (_lastEngagedTarget != nullptr) {
        _lastEngagedTarget->release();
        _lastEngagedTarget = nullptr;
    }
    const engine::Vector<BQTarget*> found = scene->findUnits(BQGameplayScene::getOppositeArmy(_armyType), 1, 0, filter);
    BQUnit* free = found.empty() ? nullptr : found.at(0)->getUnit();
    if (free != nullptr) {
        engageOpponent(free);
        return;
    }
    BQUnit* held = _lastEngagedTarget != nullptr ? _lastEngagedTarget->getUnit() : nullptr;
    // No free enemy was found: join the fight around the held one that the filter noted last.
    if (held != nullptr && !held->isRemoved()) engageOpponent(held);
}

// Starts the walk to an enemy. The unit counts as in melee at once, but _engaged stays false
// because it has yet to reach its spot.
void BQUnit::engageOpponent(BQUnit* enemy)
{
    if (enemy == nullptr) return;
    _inMelee = true;
    _opponent = enemy;
    if (_walkType == kFreeWalker) clearRoute();
    // Binding comes before computeMeleeSpot, which reads the enemy's opponent to tell the main
    // blocker from an extra one.
    if (enemy->_opponent == nullptr) enemy->bindToBlocker(this);
    _meleeSpot = computeMeleeSpot();
    _engaged = false;
    if (BQSkill* current = getCurrentSkill()) {
        // The unit walks once the skill is over, through its next plan.
        if (!current->tryAbort()) return;
    }
    _destination = _meleeSpot;
    _facing = kFacingNone;
    faceTowards(_meleeSpot, true);
    if (_movementSkill != nullptr) _movementSkill->onOwnerEngaged();
}

// Blocks on the spot: the melee spot is the unit's own position and _engaged is set at once, with
// no walk to the enemy.
void BQUnit::startBlocking(BQUnit* enemy)
{
    if (enemy == nullptr) return;
    _inMelee = true;
    _opponent = enemy;
    if (enemy->_opponent == nullptr) enemy->bindToBlocker(this);
    _meleeSpot = getPosition();
    _engaged = true;
    BQSkill* current = getCurrentSkill();
    if (current == nullptr || current->tryAbort()) {
        _destination = _meleeSpot;
        _facing = kFacingNone;
        faceTowards(_meleeSpot, true);
    }
    // Always: the enemy's main blocker becomes this unit.
    enemy->bindToBlocker(this);
    enemy->faceOpponent();
}

// Runs on the enemy that gets held: it stops and takes the blocker as its opponent. The side
// counts start again from zero, so extra blockers are counted anew for each binding.
void BQUnit::bindToBlocker(BQUnit* blocker)
{
    BQSkill* current = getCurrentSkill();
    if (current == nullptr || current->tryAbort()) playIdleAnimation();
    _inMelee = true;
    _engaged = false;
    _opponent = blocker;
    _meleeSideCounts[0] = _meleeSideCounts[1] = _meleeSideCounts[2] = 0;
    _meleeSide = 0;
    stopMovement();
}

// The spot lies in front of the opponent, at the sum of both block distances. With distances 10
// and 14 and an unflipped opponent at (200, 100), the main blocker gets (224, 100), and an extra
// one (221, 106) on side 1 or (221, 94) on side 2. A flipped opponent mirrors x: 176 and 179.
Vec2 BQUnit::computeMeleeSpot()
{
    if (_opponent == nullptr) return getPosition();
    const bool flipped = _opponent->isFlippedX();
    float dx = 0.0f;
    float dy = 0.0f;
    if (_opponent->_opponent != this) {
        _meleeSide = _opponent->takeMeleeSide();
        dy = _meleeSide == 1 ? kExtraBlockerOffsetY : -kExtraBlockerOffsetY;
        dx = flipped ? kExtraBlockerOffsetX : -kExtraBlockerOffsetX;
    }
    const Vec2 position = _opponent->getPosition();
    const float reach = static_cast<float>(_blockXPosition + _opponent->_blockXPosition);
    const float x = flipped ? position.x - reach : position.x + reach;
    return Vec2(x + dx, position.y + dy);
}

// Side 1 goes first, then side 2. When both are taken, a random one is shared and its count rises
// to 2 or more, so these are counts and not flags: each leaver takes off one.
int BQUnit::takeMeleeSide()
{
    for (int side : {1, 2}) {
        if (_meleeSideCounts[side] == 0) {
            _meleeSideCounts[side] = 1;
            return side;
        }
    }
    const int side = BQUtils::random01() >= 0.5f ? 1 : 2;
    ++_meleeSideCounts[side];
    return side;
}

void BQUnit::stopFighting()
{
    _inMelee = false;
    // Units with a block type other than 0 drop just their own link; the opponent's link and side
    // counts are left alone.
    if (_blockType != 0) {
        _opponent = nullptr;
        return;
    }
    if (_opponent != nullptr) {
        // The main blocker sets the enemy free, while an extra one only returns its side. The
        // freed enemy keeps _inMelee until its own checkMeleeOpponent finds no opponent.
        if (_opponent->_opponent == this) {
            _opponent->_opponent = nullptr;
        } else if (_meleeSide == 1 || _meleeSide == 2) {
            --_opponent->_meleeSideCounts[_meleeSide];
        }
    }
    _opponent = nullptr;
    _engaged = false;
}

void BQUnit::checkMeleeOpponent()
{
    if (_blockType == 3 || !_inMelee || hasLiveOpponent()) return;
    if (_blockType != 0) {
        _opponent = nullptr;
        _inMelee = false;
    } else if (_walkType == kPathWalker) {
        // Path walkers go back to their path, the other units of block type 0 to their rally
        // point.
        _returnToPathPending = true;
        returnToPath(10, 5, true, 200, false, false);
        // The fight may already have been ended on the way back; a second stopFighting is avoided.
        if (_inMelee) stopFighting();
    } else {
        returnToRallyPoint();
    }
    _engaged = false;
}

// Besides being alive or immortal, the opponent must still hold somebody and belong to another
// army. Block type 1 also demands that it holds this very unit.
bool BQUnit::hasLiveOpponent() const
{
    if (_opponent == nullptr) return false;
    if (_opponent->_health <= 0 && !_opponent->_immortal) return false;
    if (_opponent->_opponent == nullptr || _opponent->_armyType == _armyType) return false;
    return _blockType != 1 || _opponent->_opponent == this;
}

bool BQUnit::canPlayIdleBlock() const
{
    if (!_hasIdleBlock || _stunCount > 0 || isPaused()) return false;
    return _engaged || (_blockType == 1 && hasLiveOpponent());
}

// The unit is flipped when it stands to the right of its opponent; at equal x it is not.
void BQUnit::faceOpponent()
{
    if (_opponent != nullptr) flipX(getPositionX() > _opponent->getPositionX());
}

// --- Squad ---

void BQUnit::setSquad(BQSquad* squad)
{
    // Setting the same squad again changes no reference count. The unit holds one reference to its
    // squad.
    if (squad == _squad) return;
    if (squad != nullptr) squad->retain();
    if (_squad != nullptr) _squad->release();
    _squad = squad;
}

void BQUnit::leaveSquad()
{
    if (_squad == nullptr) return;
    // The member is removed first, because setSquad(nullptr) clears _squad and gives up the
    // reference.
    _squad->removeMember(this);
    setSquad(nullptr);
}
