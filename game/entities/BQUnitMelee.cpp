// BQUnit: the melee pairing walking and death rely on: leaving a fight, dropping an opponent that is gone,
// facing the opponent and the idle-block test. Finding enemies to block belongs to blocking.
#include "game/entities/BQUnit.h"

void BQUnit::scanForEnemies()
{
    checkMeleeOpponent();
}

void BQUnit::stopFighting()
{
    _inMelee = false;
    if (_blockType != 0) {
        _opponent = nullptr;
        return;
    }
    if (_opponent != nullptr) {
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
        _returnToPathPending = true;
        returnToPath(10, 5, true, 200, false, false);
        if (_inMelee) stopFighting();
    } else {
        returnToRallyPoint();
    }
    _engaged = false;
}

bool BQUnit::hasLiveOpponent() const
{
    if (_opponent == nullptr) return false;
    if (_opponent->_health <= 0 && !_opponent->_immortal) return false;
    if (_opponent->_opponent == nullptr || _opponent->_armyType == _armyType) return false;
    return _blockType != 1 || _opponent->_opponent == this;
}

bool BQUnit::canPlayIdleBlock() const
{
    if (!_hasIdleBlock || _stunCount > 0 || _paused) return false;
    return _engaged || (_blockType == 1 && hasLiveOpponent());
}

void BQUnit::faceOpponent()
{
    if (_opponent != nullptr) flipX(getPositionX() > _opponent->getPositionX());
}
