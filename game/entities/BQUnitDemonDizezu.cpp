/*
 * Runs a boss unit's step as a chain of early exits, where each check switches off the stages
 * after it. Skills and modifiers come first, then the bar is refreshed, then enemies are scanned
 * for blocking, and movement comes last. The block test also acts on the enemy it accepts, so the
 * scan has effects beyond choosing a target.
 */
#include "game/entities/BQUnitDemonDizezu.h"

#include "engine/foundation/Director.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQProgressBarDemon.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/skills/BQSkill.h"

using engine::ValueMap;
using engine::Vec2;

bool BQUnitDemonDizezu::init(ValueMap settings, Vec2 position, int /*level*/)
{
    if (!BQUnit::init(std::move(settings), position, 1)) return false;
    _progressBar = nullptr;
    _retreating = false;
    _stunned = false;
    return true;
}

bool BQUnitDemonDizezu::canBlockUnit(BQUnit* enemy)
{
    const Vec2 anchor = getBlockAnchor();
    if (enemy->isDead() || enemy->getName() != "mega_knight") return false;
    // The band runs from 0 to the blocking range, measured from the block anchor and not from the
    // unit's own position.
    if (!BQUtils::isInRangeBand(enemy->getPosition(), anchor, 0.0f, static_cast<float>(_blockingRange))) return false;
    enemy->stopFighting();
    enemy->setCanBeBlocked(false);
    return true;
}

void BQUnitDemonDizezu::fixedUpdate(float dt)
{
    if (_host != nullptr && !_host->canAct()) return;
    _deltaTime = dt;
    if (_inactive || _insideTower) return;
    updateSkills();
    // Skills can remove the unit during their update, so this is checked before anything else
    // touches it.
    if (isRemoved()) return;
    updateModifiers();
    if (isDead()) return;
    if (_progressBar != nullptr) _progressBar->update(getPosition(), _health, _retreating);
    if (isStunned() || isPaused() || !isEnabled()) return;
    BQSkill* current = getCurrentSkill();
    if (current != nullptr && !current->getContinueBlocking()) return;
    if (_blockingEnabled) scanForEnemies();
    if (isExecutingSkill()) return;
    if (_returnToPathPending && (_opponent == nullptr || _opponent->isDead())) {
        returnToPath(10, 5, true, 200, false, false);
        // The flag still being set means the return is not finished, so normal movement waits for
        // a later step.
        if (_returnToPathPending) return;
    }
    updateMovement();
}

void BQUnitDemonDizezu::createProgressBar(int firstNodeIndex)
{
    float total = 0.0f;
    // Sums the segments between neighbouring nodes: from 2 with the current node at 5 it adds 2-3,
    // 3-4 and 4-5. A start at or past the current node gives 0.
    for (int node = firstNodeIndex; node < _nodeIndex; ++node) {
        total += getPathNodePosition(node).distance(getPathNodePosition(node + 1));
    }
    const engine::Size visible = engine::Director::getInstance()->getVisibleSize();
    _progressBar = BQProgressBarDemon::create(Vec2(visible.width * 0.5f, visible.height + 86.0f), _maxHealth,
                                              getPosition(), total, total);
    if (_progressBar == nullptr) return;
    if (BQGameplayScene* scene = BQUtils::getGameplayScene()) scene->addBossHealthBar(_progressBar, true);
}
