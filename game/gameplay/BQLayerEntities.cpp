// BQLayerEntities: the level's fixed and frame steps, its level events, music and the end of the level.
#include "game/gameplay/BQLayerEntities.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/TypeCast.h"
#include "engine/platform/Device.h"
#include "engine/platform/GLView.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQGameSoundEngine.h"
#include "game/app/BQUtils.h"
#include "game/gameplay/BQGameObject.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/progress/BQGameAchievements.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

// Seconds. With no enemy from the start, the checks run at 5 s and 5.03 s and the final one at
// about 10.03 s.
constexpr float kFirstEndGameCheck = 5.0f;
constexpr float kEndGameCheckInterval = 0.03f;
constexpr float kFinalEndGameCheck = 5.0f;
// Enemies further than this from their exit show no off-screen indicator.
constexpr int kIndicatorNodesFromEnd = 50;
// Minus 180/pi: atan2 counts counterclockwise while node rotation counts clockwise. An enemy
// straight above its indicator gives pi/2, hence a rotation of -90.
constexpr float kDegreesPerRadianReversed = -57.29578f;

} // namespace

// --- The steps ---

void BQLayerEntities::fixedUpdate(float dt)
{
    // Null until the level's waves are loaded; the rest of the step runs without it.
    if (_waveManager != nullptr) _waveManager->update(dt);
    _pathSegmentController.update(dt);
    _visiblePaths.update(dt);
    stepAmbienceSounds(dt);
}

// Each entry carries its own countdown, written back into the entry's map after every step. With
// 0.01 s left, a step of 0.016667 s takes it below zero: one sound is picked at random and a new
// countdown is drawn, without carrying the overshoot over. An empty sound list still gets a new
// countdown.
void BQLayerEntities::stepAmbienceSounds(float dt)
{
    for (Value& entry : _ambienceSounds) {
        ValueMap& sound = entry.asValueMap();
        float cooldown = BQUtils::getValue(sound, "cooldown").asFloat() - dt;
        if (cooldown <= 0.0f) {
            const engine::ValueVector& names = BQUtils::getValue(sound, "sounds").asValueVector();
            if (!names.empty()) {
                const int pick = BQUtils::randomInt(0, static_cast<int>(names.size()) - 1);
                BQGameSoundEngine::getInstance()->playSound(names[static_cast<std::size_t>(pick)].asString());
            }
            cooldown = BQUtils::randomUniform(BQUtils::getValue(sound, "cooldown_min").asFloat(),
                                              BQUtils::getValue(sound, "cooldown_max").asFloat());
        }
        sound["cooldown"] = Value(cooldown);
    }
}

void BQLayerEntities::frameUpdate(float /*dt*/)
{
    sortChildrenByDepth();
    updateOffscreenIndicators();
}

// Sorts into a separate list of keys first, so each child's depth is computed once, then writes
// the order back into the child list in place.
void BQLayerEntities::sortChildrenByDepth()
{
    engine::Vector<engine::Node*>& children = getChildren();
    std::vector<std::pair<float, engine::Node*>> keyed;
    keyed.reserve(children.size());
    for (engine::Node* child : children) {
        const auto* object = engine::castByType<const BQGameObject>(child);
        // Taking the height off sorts a raised object by its ground point: one at y 320 with
        // height 60 has key 260 and is drawn over a unit standing at y 280. Children that are not
        // game objects sort by y alone.
        keyed.emplace_back(child->getPositionY() - (object != nullptr ? object->getHeight() : 0.0f), child);
    }
    // Stable: children at one depth keep the order they had, where an unstable sort of the list it sorted the frame
    // before may swap them, and the one drawn over the other would change from frame to frame. Most frames nobody
    // passed anybody, and the list is in order already.
    const auto deeper = [](const auto& a, const auto& b) { return a.first > b.first; };
    if (!std::is_sorted(keyed.begin(), keyed.end(), deeper)) std::stable_sort(keyed.begin(), keyed.end(), deeper);
    bool changed = false;
    auto slot = children.begin();
    for (const auto& entry : keyed) {
        // Compared before the slot is overwritten, or no change would ever be seen.
        changed = changed || *slot != entry.second;
        // The same children in another order: their references stay as they are.
        *slot++ = entry.second;
    }
    // Touch listeners ordered by the scene graph must follow the new draw order; the dispatcher is
    // told only when the order really changed.
    if (changed && getEventDispatcher() != nullptr) getEventDispatcher()->setDirtyForNode(this);
}

void BQLayerEntities::updateOffscreenIndicators()
{
    engine::GLView* view = engine::Director::getInstance()->getOpenGLView();
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (view == nullptr || scene == nullptr) return;
    const engine::Size& design = view->getDesignResolutionSize();
    const engine::Vector<BQUnit*> enemies = _enemyUnits;
    for (BQUnit* unit : enemies) {
        BQGameObject* indicator = unit->getOffscreenIndicator();
        if (indicator == nullptr) continue;
        const int pathIndex = unit->getPathIndex();
        // An index outside the level's paths counts as 0 nodes, which keeps the array access in
        // range and makes the distance test below pass for every node index.
        const int nodes = pathIndex >= 0 && pathIndex < getPathCount()
                              ? _paths[static_cast<std::size_t>(pathIndex)]->getNodeCount()
                              : 0;
        // On a path of 200 nodes the limit is 150, so a walker gets an indicator from node 151 on.
        if (!unit->isActive() || unit->isDead() || unit->isInPathMargin() ||
            unit->getWalkType() != BQUnit::kPathWalker || unit->getNodeIndex() <= nodes - kIndicatorNodesFromEnd) {
            unit->hideOffscreenIndicator();
            continue;
        }
        const Vec2 world = scene->convertMapToWorld(unit->getPosition());
        // The test uses the whole design area but the clamp below uses the safe area, so a unit
        // between the two counts as visible and gets no indicator.
        if (world.x >= 0.0f && world.x <= design.width && world.y >= 0.0f && world.y <= design.height) {
            unit->hideOffscreenIndicator();
            continue;
        }
        const Vec2 at = BQUtils::clampInsideRect(world, view->getSafeAreaRect());
        indicator->setPosition(at);
        if (BQGameObject* arrow = unit->getOffscreenIndicatorArrow()) {
            // The angle runs from the clamped indicator to the unit, not from the screen's centre,
            // so the arrow points at the unit itself.
            arrow->setRotation(std::atan2(world.y - at.y, world.x - at.x) * kDegreesPerRadianReversed);
        }
        unit->showOffscreenIndicator();
    }
}

// --- The end of the level ---

bool BQLayerEntities::hasEnemiesLeft()
{
    // The check chain starts here, on the first call, whatever the answer turns out to be.
    if (_endGameCheckNode == nullptr) startEndGameCheck();
    if (!_enemyUnits.empty() || isVictoryHeld()) return true;
    if (_onNoMoreEnemiesObjects.empty()) return false;
    if (!_noMoreEnemiesSent) sendNoMoreEnemies();
    // Stays true after the event was sent, until the waiting objects have left the list through
    // removeFromLevelEvents().
    return true;
}

void BQLayerEntities::startEndGameCheck()
{
    _endGameCheckNode = engine::Node::create();
    // The layer's own reference keeps the pointer valid even if the parent drops the node.
    _endGameCheckNode->retain();
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    (scene != nullptr ? static_cast<engine::Node*>(scene) : this)->addChild(_endGameCheckNode);
    scheduleEndGameCheck(kFirstEndGameCheck, false);
}

// Schedules a single run; the chain goes on only because each check schedules its successor.
void BQLayerEntities::scheduleEndGameCheck(float delay, bool final)
{
    _endGameCheckNode->runAction(BQUtils::delayedCallback([this, final] {
        if (final) {
            finalEndGameCheck();
        } else {
            checkEndGameConditions();
        }
    }, delay));
}

void BQLayerEntities::checkEndGameConditions()
{
    // This method is public and may be called before hasEnemiesLeft() has created the node.
    if (_endGameCheckNode == nullptr) return;
    // Any living enemy or held victory disarms the check, so two empty runs in a row are needed
    // again. This bridges the moment between one enemy's death and the arrival of another.
    if (hasLivingEnemies() || isVictoryHeld()) {
        _endCheckArmed = false;
        scheduleEndGameCheck(kEndGameCheckInterval, false);
    } else if (!_endCheckArmed) {
        _endCheckArmed = true;
        scheduleEndGameCheck(kEndGameCheckInterval, false);
    } else {
        scheduleEndGameCheck(kFinalEndGameCheck, true);
    }
}

void BQLayerEntities::finalEndGameCheck()
{
    // Enemies may have appeared or a boss scene taken hold during the 5 s wait; the count then
    // starts over.
    if (hasLivingEnemies() || isVictoryHeld()) {
        _endCheckArmed = false;
        scheduleEndGameCheck(kEndGameCheckInterval, false);
        return;
    }
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    // With the game already over, nothing is scheduled and the chain ends here.
    if (scene == nullptr || scene->isGameOver()) return;
    // The check node does not pause with the level: a level paused at this moment is checked again until it
    // runs, or it could never be won.
    if (!scene->isGameRunning()) {
        scheduleEndGameCheck(kEndGameCheckInterval, true);
        return;
    }
    // Drops checks still queued on the node before the victory is reported.
    _endGameCheckNode->stopAllActions();
    if (_onNoMoreEnemiesObjects.empty()) {
        scene->onVictory();
        return;
    }
    // Objects still waiting put the victory off: they get their event, then the whole cycle runs
    // again. Even if they leave the list at once, victory is 0.03 + 0.03 + 5 = 5.06 s away.
    if (!_noMoreEnemiesSent) sendNoMoreEnemies();
    _endCheckArmed = false;
    scheduleEndGameCheck(kEndGameCheckInterval, false);
}

// --- Screen, music, level events, achievements ---

void BQLayerEntities::setScreenAwake(bool awake)
{
    if (awake && getCurrentWaveNumber() < 1) return;
    engine::Device::setKeepScreenOn(awake);
}

void BQLayerEntities::playPreBattleMusic()
{
    if (!_preBattleMusic.empty()) BQGameSoundEngine::getInstance()->playSound(_preBattleMusic);
}

void BQLayerEntities::playBattleMusic()
{
    BQGameSoundEngine* sounds = BQGameSoundEngine::getInstance();
    // Stopped before the new track starts, and also when the level has no battle music, which
    // leaves silence.
    sounds->stopMusic();
    if (!_battleMusic.empty()) sounds->playSound(_battleMusic);
}

void BQLayerEntities::stopMusic()
{
    BQGameSoundEngine::getInstance()->stopMusic();
}

void BQLayerEntities::sendLevelStart()
{
    // A copy, because an object may leave the list while it handles its event, which would upset a
    // loop over the member itself. An object removed during the loop still gets the event. The two
    // senders below work the same way.
    const engine::Vector<BQGameObject*> objects = _onLevelStartObjects;
    for (BQGameObject* object : objects) object->runLevelEvent("on_level_start");
}

void BQLayerEntities::sendOnWave()
{
    const engine::Vector<BQGameObject*> objects = _onWaveObjects;
    for (BQGameObject* object : objects) object->runLevelEvent("on_wave");
}

void BQLayerEntities::sendNoMoreEnemies()
{
    const engine::Vector<BQGameObject*> objects = _onNoMoreEnemiesObjects;
    for (BQGameObject* object : objects) object->runLevelEvent("on_no_more_enemies");
    // Read by hasEnemiesLeft() and finalEndGameCheck(), which skip sending once it is set; a
    // direct call sends again.
    _noMoreEnemiesSent = true;
}

// An object may be in several lists, and each holds its own reference, so a caller that uses the
// object afterwards needs a reference of its own.
void BQLayerEntities::removeFromLevelEvents(BQGameObject* object)
{
    _onWaveObjects.eraseObject(object);
    _onNoMoreEnemiesObjects.eraseObject(object);
    _onLevelStartObjects.eraseObject(object);
}

void BQLayerEntities::grantWinAchievements()
{
    // NONE is the type of a default Value, so a level that set no win achievements grants nothing.
    if (_achievementsOnWin.getType() == engine::Value::Type::NONE) return;
    BQGameAchievements::getInstance()->addProgress(_achievementsOnWin, 1);
}
