/*
 * Waits unseen for the player to choose a place, then shows itself there and brings in a squad.
 * onTouchTargetPosition accepts or refuses the point, and onTouchTargetEnded uses _placed to tell
 * a finished choice from a cancelled one. After a valid choice, spawnSquad creates the units,
 * gathers them in a squad and takes the price. The owner's waiting skill is told to stop at the
 * end of targeting and again after the spawn.
 */
#include "game/objects/BQCOTowerCaravanSpawner.h"

#include "engine/foundation/Log.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQSquad.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/progress/BQGameAchievements.h"
#include "game/skills/BQSkillWaitToSpawn.h"

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

constexpr int kAngleStep = 120;
constexpr int kPlayerArmy = 1;

} // namespace

bool BQCOTowerCaravanSpawner::init(ValueMap settings, Vec2 position, BQTarget* target, BQUnit* owner)
{
    if (!BQCommonObject::init(std::move(settings), position, target, owner)) return false;
    // Hidden until a valid place is chosen.
    setVisible(false);
    const Value& animations = BQUtils::getValue(_settings, "animations");
    if (animations.getType() == Value::Type::MAP) initAnimations(animations.asValueMap());
    return true;
}

bool BQCOTowerCaravanSpawner::onTouchTargetPosition(int /*mode*/, const Vec2& position, const ValueMap& /*params*/)
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene == nullptr) return false;
    // A point off the path shows the error mark and returns false; _placed stays false, so another
    // point may still be accepted.
    if (!scene->isPositionOnPath(position)) {
        scene->addCommonObjectToTop(position, "error_feedback");
        return false;
    }
    // Set before targeting ends, because onTouchTargetEnded would otherwise take the caravan for a
    // cancelled one and remove it.
    _placed = true;
    setVisible(true);
    setPosition(position);
    // The position is copied into the callback, since the reference passed in may no longer be
    // valid when the squad comes.
    runAction(BQUtils::spawnWithDelayedCallback(
        animateStep("run"), [this] { removeFromParentAndCleanup(true); }, [this, position] { spawnSquad(position); },
        BQUtils::getValue(_settings, "action_time").asFloat()));
    return true;
}

void BQCOTowerCaravanSpawner::onTouchTargetEnded()
{
    BQCommonObject::onTouchTargetEnded();
    stopCallerWaiting();
    // A placed caravan is left alone here, as its own action removes it; one without a parent has
    // nothing to be removed from.
    if (_placed || getParent() == nullptr) return;
    // Cancelled: a hidden caravan would stay for the rest of the level, one more per cancel. Kept alive to the
    // end of the frame, as the touch-target service may still be on its way out of this call.
    retain();
    autorelease();
    removeFromParentAndCleanup(true);
}

void BQCOTowerCaravanSpawner::stopCallerWaiting()
{
    // The cast gives null for a skill of another type as well as for none, so an absent owner, an
    // absent skill and a wrong one all end in the log line below.
    BQSkillWaitToSpawn* wait = _owner != nullptr ? dynamic_cast<BQSkillWaitToSpawn*>(_owner->getSkill("call_anim")) : nullptr;
    if (wait == nullptr) {
        engine::log("BQCOTowerCaravanSpawner: no caller waiting with \"call_anim\"");
        return;
    }
    wait->stopWaiting();
}

void BQCOTowerCaravanSpawner::spawnSquad(const Vec2& position)
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene == nullptr) return;
    // Its members keep it; an empty pack leaves it to the frame's pool.
    BQSquad* squad = BQSquad::create(position, _settings);
    const Value& pack = BQUtils::getValue(_settings, "pack");
    const Value& achievement = BQUtils::getValue(_settings, "achievement_on_spawn");
    if (pack.getType() == Value::Type::VECTOR) {
        for (const Value& key : pack.asValueVector()) {
            BQUnit* unit = scene->spawnUnit(key.asString(), kPlayerArmy, position, false, 0, "spawn", 1);
            if (unit == nullptr) {
                engine::log("BQCOTowerCaravanSpawner: no unit \"%s\" came", key.asString().c_str());
                // One unit that cannot be made does not hold back the rest of the pack, and it
                // earns no progress.
                continue;
            }
            if (squad != nullptr) squad->addChildToAnimation(unit);
            if (achievement.getType() != Value::Type::NONE) {
                // Counted per unit that came: a pack of three with one failure adds 2.
                BQGameAchievements::getInstance()->addProgress(achievement.asString(), 1);
            }
        }
    }
    if (squad != nullptr) {
        // Set after the loop, when the units that came are already in the squad, and before their
        // "spawn" skill runs.
        squad->setRallyPoint(getPosition(), kAngleStep, Vec2(), true, true);
        squad->runSkillOnMembers("spawn");
    }
    stopCallerWaiting();
    // A negative amount takes gold away: a "cost" of 100 adds -100. It is charged at the spawn, so
    // a refused or cancelled placement takes nothing here.
    scene->addGold(-BQUtils::getValue(_settings, "cost").asInt());
}
