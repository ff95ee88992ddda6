/*
 * Plays the closing cutscene as one chain: start() quiets the level and turns the camera, the
 * camera's callback enters endCinematic(), and a timeline on the owner's schedule node runs the
 * remaining steps. King, door and cannon are looked up by id when needed, and the demon is reached
 * through the owner's spell, so no pointer to them is stored between steps. A figure that can't be
 * found is logged and its part skipped while the timeline goes on.
 */
#include "game/skills/bosses/BQSkillDizezuEndCinematic.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/Log.h"
#include "engine/platform/GLView.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQTower.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/PanZoomLayer.h"
#include "game/modifiers/BQModifier.h"
#include "game/objects/BQCOCannonDarur.h"
#include "game/skills/BQSkillTrace.h"
#include "game/skills/BQSkillUnitTaunt.h"
#include "game/skills/bosses/BQSkillDizezuShoot.h"

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

const char* const kKingId = "darur";
const char* const kDoorId = "door";
const char* const kCannonId = "cannon_darur";
const char* const kFastPrefix = "fast";

} // namespace

const Vec2 BQSkillDizezuEndCinematic::kCameraTarget(512.0f, 0.0f);

bool BQSkillDizezuEndCinematic::init(BQGameObject* owner, ValueMap settings)
{
    if (!BQSkillCutscene::init(owner, std::move(settings))) return false;
    setManualOnly();
    return true;
}

void BQSkillDizezuEndCinematic::start()
{
    BQSkillCutscene::start();
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    // Returning here also means the camera callback is never requested from this method, so
    // endCinematic() does not follow.
    if (scene == nullptr || _owner == nullptr) return;
    scene->killArmy(0, true);
    scene->stopSpawnerController();
    scene->stopWaves();
    // The spell's retreat() leaves its demon pointer alone, so demon() can still ask the spell for
    // its target two lines down.
    putSpellAway();
    if (auto* cannon = dynamic_cast<BQCOCannonDarur*>(findObject(kCannonId))) cannon->setActivated(false);
    // Walk type 2 holds the demon until demonWalksOn() sets type 1 again.
    if (BQUnit* held = demon()) held->setWalkType(2);
    if (BQGameObject* king = findObject(kKingId)) {
        if (BQSkill* taunt = king->getSkill(kFightTauntId)) taunt->setDummy(true);
    }
    if (BQSkill* taunt = _owner->getSkill(kFightTauntId)) taunt->setDummy(true);
    moveCamera(kCameraTarget, [this] { endCinematic(); });
}

void BQSkillDizezuEndCinematic::moveCamera(const Vec2& position, const std::function<void()>& callback)
{
    // The two waits and two moves add up to 4 + 2 + 0.25 + 1.5 = 7.75 s, just under the 8 s
    // callback delay, so the lines start after the camera has come to rest.
    moveCameraWith(position, callback,
                   {kPanDelay, kPanTime, kZoomDelay, kZoomTime, kCameraCallbackDelay, kStillCallbackDelay});
}

void BQSkillDizezuEndCinematic::endCinematic()
{
    BQSkillTrace::record(this, "end cinematic");
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene == nullptr || _owner == nullptr) return;
    // A tower freed may leave the list meanwhile: walk a copy.
    const engine::Vector<BQTower*> towers = scene->getTowers();
    for (BQTower* tower : towers) {
        if (BQModifier* block = tower->getModifier(kBlockId)) block->customRemove();
    }
    // The table's times as waits after the step before.
    runTimeline(_owner->getScheduleNode(), {{1.0f, [this] { kingSpeaks(); }},
                                            {3.0f, [this] { doorCloses(); }},
                                            {2.0f, [this] { sayNextLine(tauntOf(_owner)); }},
                                            {2.0f, [this] {
                                                 // The waits add up, so this step comes 1 + 3 + 2 + 2
                                                 // = 8 s into the timeline. Stopping the owner's
                                                 // actions does not cut the timeline, which runs on
                                                 // the schedule node.
                                                 _owner->stopAllActions();
                                                 hideLine(tauntOf(_owner));
                                                 demonWalksOn();
                                                 kingLeaves();
                                             }}});
}

void BQSkillDizezuEndCinematic::kingSpeaks()
{
    BQGameObject* king = findObject(kKingId);
    if (king == nullptr) return;
    // The king keeps this up until doorCloses(), 3 s later, returns him to idle and hides his
    // line.
    playAnimation(king, "taunt", true);
    sayNextLine(tauntOf(king));
}

void BQSkillDizezuEndCinematic::doorCloses()
{
    if (BQGameObject* king = findObject(kKingId)) {
        if (auto* unit = dynamic_cast<BQUnit*>(king)) unit->playIdleAnimation();
        hideLine(tauntOf(king));
    }
    BQGameObject* door = findObject(kDoorId);
    // Played before the null check, so the slam is heard even when the level has no door.
    playSounds(ValueMap{{"id", Value("level16_castledoor_slam")}});
    if (door == nullptr) return;
    // Whatever the door was playing is stopped first, or it would compete with the closing. The
    // callback may hold the bare door pointer because the door itself runs the action.
    door->stopAllActions();
    door->runAction(engine::Sequence::create(animationOf(door, "close"),
                                             engine::CallFunc::create([door] { playAnimation(door, "idle_closed", true); }),
                                             nullptr));
}

void BQSkillDizezuEndCinematic::demonWalksOn()
{
    BQUnit* walker = demon();
    if (walker == nullptr) return;
    BQSkillTrace::record(this, "demon walks on");
    // Undoes the hold set in start(); prefix and speed then give the fast gait.
    walker->setWalkType(1);
    walker->setWalkAnimationPrefix(kFastPrefix);
    walker->setSpeed(kDemonSpeed);
}

void BQSkillDizezuEndCinematic::kingLeaves()
{
    BQGameObject* king = findObject(kKingId);
    if (king == nullptr) return;
    BQSkillTrace::record(this, "king leaves");
    // Must come before the walk and the move, since it would stop them too. He then covers 40
    // units to the left in 1 s and is taken out of the scene.
    king->stopAllActions();
    king->flipX(true);
    playAnimation(king, "walk", true);
    king->runAction(engine::Sequence::create(engine::MoveBy::create(1.0f, Vec2(-40.0f, 0.0f)),
                                             engine::CallFunc::create([king] { king->removeFromScene(); }), nullptr));
}

// A missing scene, an unknown id and an object of another type all end in the same null and log
// line.
BQGameObject* BQSkillDizezuEndCinematic::findObject(const char* id) const
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    auto* object = scene != nullptr ? dynamic_cast<BQGameObject*>(scene->getObjectById(id)) : nullptr;
    if (object == nullptr) engine::log("ERROR: skill %s: no \"%s\" in the level; its part is left out", getId().c_str(), id);
    return object;
}

// A null speaker passes without a log line because findObject() has already reported it.
BQSkillUnitTaunt* BQSkillDizezuEndCinematic::tauntOf(BQGameObject* speaker) const
{
    if (speaker == nullptr) return nullptr;
    auto* taunt = dynamic_cast<BQSkillUnitTaunt*>(speaker->getSkill(kTauntId));
    if (taunt == nullptr) {
        engine::log("ERROR: skill %s: \"%s\" has no taunt \"%s\"; its line is left out", getId().c_str(),
                    speaker->getName().c_str(), kTauntId);
    }
    return taunt;
}

BQSkillDizezuShoot* BQSkillDizezuEndCinematic::spell() const
{
    auto* found = _owner != nullptr ? dynamic_cast<BQSkillDizezuShoot*>(_owner->getSkill(kSpellId)) : nullptr;
    if (found == nullptr) {
        engine::log("ERROR: skill %s: its owner has no spell \"%s\"; the spell and its demon are left alone",
                    getId().c_str(), kSpellId);
    }
    return found;
}

// The order matters: retreat() reads the charged flag to choose between the put-away animation and
// plain idle, so the flag may be cleared only afterwards.
void BQSkillDizezuEndCinematic::putSpellAway()
{
    BQSkillDizezuShoot* shoot = spell();
    if (shoot == nullptr) return;
    shoot->retreat();
    shoot->setDummy(true);
    shoot->setCharged(false);
}

// Logs only when the spell exists but has no target; a missing spell was already logged by
// spell().
BQUnit* BQSkillDizezuEndCinematic::demon() const
{
    BQSkillDizezuShoot* shoot = spell();
    BQUnit* target = shoot != nullptr ? shoot->getDemonTarget() : nullptr;
    if (shoot != nullptr && target == nullptr) {
        engine::log("ERROR: skill %s: the spell \"%s\" names no demon; the demon is left alone", getId().c_str(),
                    kSpellId);
    }
    return target;
}
