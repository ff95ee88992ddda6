/*
 * Plays a scripted scene as a chain of delayed callbacks, each step scheduling the next.
 * tickCooldown starts it once; hitDoor then repeats attack cycles while strikeDoor counts
 * _hitsLeft down to zero. After the demon's exit the steps open a teleporter, move it together
 * with the ally and end in onVictory. The waits hang on the demon's schedule node up to the
 * teleporter's opening, and on the teleporter itself from there on, so both must stay alive for
 * their part of the chain.
 */
#include "game/skills/bosses/BQSkillDizezuDemonBreakDoor.h"

#include "engine/foundation/Log.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQHealthBar.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/skills/BQSkillTrace.h"
#include "game/skills/BQSkillUnitTaunt.h"

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

const char* const kDefeatId = "defeat_on_death";
const char* const kDoorId = "door";
const char* const kAllyId = "dizezu";
const char* const kAllyTauntId = "taunt_end_cinematic";
const char* const kTeleporterFile = "dizezu_teleporter_animations.plist";
const Vec2 kTeleporterAnchor(0.5f, 0.138f);

ValueMap sound(const char* id)
{
    return ValueMap{{"id", Value(id)}};
}

} // namespace

const Vec2 BQSkillDizezuDemonBreakDoor::kHitOffset(-45.0f, 35.0f);
const Vec2 BQSkillDizezuDemonBreakDoor::kDoorSide(948.0f, 403.0f);
const Vec2 BQSkillDizezuDemonBreakDoor::kCastleSide(165.0f, 362.0f);

bool BQSkillDizezuDemonBreakDoor::init(BQGameObject* owner, ValueMap settings)
{
    if (!BQSkill::init(owner, std::move(settings))) return false;
    setManualOnly();
    _triggered = false;
    _hitsLeft = kBlows;
    return true;
}

void BQSkillDizezuDemonBreakDoor::tickCooldown()
{
    BQSkill::tickCooldown();
    if (_triggered || _ownerUnit == nullptr) return;
    // The index falls as the demon walks back: at 33 it is still on its way, at 32 the scene
    // starts.
    if (_ownerUnit->getDataPath(false, 0).nodeIndex > kDoorNode) return;
    // Set before start(), so later ticks return at the guard above and the scene can't begin
    // twice.
    _triggered = true;
    start();
}

void BQSkillDizezuDemonBreakDoor::start()
{
    BQSkill::start();
    if (_ownerUnit == nullptr) return;
    _ownerUnit->playIdleAnimation();
    // From now on the demon may fall without losing the level.
    if (BQSkill* defeat = _ownerUnit->getSkill(kDefeatId)) _ownerUnit->removeSkill(defeat);
    if (BQHealthBar* bar = _ownerUnit->getLifeBar()) bar->hide();
    _ownerUnit->getScheduleNode()->runAction(
        BQUtils::delayedCallback(bindCallback([this] { hitDoor(); }), kFirstAttackDelay));
}

// Runs once per attack cycle and comes back through the callback at the end of the attack
// animation, until no blows are left and it takes the exit branch instead.
void BQSkillDizezuDemonBreakDoor::hitDoor()
{
    BQUnit* demon = _ownerUnit;
    if (demon == nullptr) return;
    demon->stopAllActions();
    // With four blows and two to a cycle, the count goes 4, 2, 0 and the third call leaves. If the
    // attack animation is shorter than the wait for the second blow, the third call still finds
    // one left and starts another cycle, whose own blows strikeDoor then ignores.
    if (_hitsLeft <= 0) {
        BQSkillTrace::record(this, "out");
        playSounds(sound("level16_demonboss_teleport"));
        demon->runAction(BQSkillCutscene::animationOf(demon, "out"));
        // The wait counts from the start of the "out" animation, not from its end.
        demon->getScheduleNode()->runAction(
            BQUtils::delayedCallback(bindCallback([this] { afterDemonExit(); }), kExitDelay));
        return;
    }
    BQSkillTrace::record(this, "attack");
    demon->runAction(engine::Sequence::create(BQSkillCutscene::animationOf(demon, "attack"),
                                              engine::CallFunc::create(bindCallback([this] { hitDoor(); })),
                                              nullptr));
    // The waits add up: the first blow lands 0.7 s into the cycle and the second 1.133 s after
    // that, at 1.833 s. They run on the schedule node because the next hitDoor calls
    // stopAllActions on the demon, which would drop a blow still waiting there.
    demon->getScheduleNode()->runAction(engine::Sequence::create(
        engine::DelayTime::create(kFirstBlow), engine::CallFunc::create(bindCallback([this] { strikeDoor(); })),
        engine::DelayTime::create(kSecondBlow), engine::CallFunc::create(bindCallback([this] { strikeDoor(); })),
        nullptr));
}

void BQSkillDizezuDemonBreakDoor::strikeDoor()
{
    // A short attack starts its next cycle before the last blow of the one before: no blow once the lock is gone.
    if (_hitsLeft <= 0 || _ownerUnit == nullptr) return;
    if (BQGameplayScene* scene = BQUtils::getGameplayScene()) {
        scene->addCommonObject(BQUtils::getValue(_settings, "hit_fx").asValueMap(),
                               _ownerUnit->getPosition() + kHitOffset);
    }
    // Counted before the sound is chosen: the blows that leave 3, 2 and 1 play the hit sound, and
    // the one that leaves 0 goes on to break the lock.
    --_hitsLeft;
    BQSkillTrace::record(this, "blow");
    if (_hitsLeft > 0) {
        playSounds(sound("level16_demonboss_hitdoor"));
        return;
    }
    BQSkillTrace::record(this, "lock broken");
    if (BQGameObject* door = findObject(kDoorId)) BQSkillCutscene::playAnimation(door, "break_lock", false);
    playSounds(sound("level16_demonboss_lockbreak"));
}

void BQSkillDizezuDemonBreakDoor::afterDemonExit()
{
    if (_ownerUnit == nullptr) return;
    // The ally speaks 1.5 s after this call and the teleporter opens at 3.5 s, so the line stands
    // for 2 s before openTeleporter hides it.
    _ownerUnit->getScheduleNode()->runAction(engine::Sequence::create(
        engine::DelayTime::create(kLineDelay), engine::CallFunc::create(bindCallback([this] {
            BQSkillTrace::record(this, "ally line");
            if (BQSkillUnitTaunt* taunt = allyTaunt()) taunt->execAction();
        })),
        engine::DelayTime::create(kTeleporterDelay),
        engine::CallFunc::create(bindCallback([this] { openTeleporter(); })), nullptr));
}

void BQSkillDizezuDemonBreakDoor::openTeleporter()
{
    if (BQSkillUnitTaunt* taunt = allyTaunt()) taunt->hideTooltip();
    engine::Node* entities = BQUtils::getGameplayLayer("entities");
    BQGameObject* teleporter = BQGameObject::create();
    if (entities == nullptr || teleporter == nullptr) return;
    BQSkillTrace::record(this, "teleporter");
    // The later steps reach the teleporter through this member and stop if it is null, which would
    // end the chain before the victory.
    _teleporter.reset(teleporter);
    teleporter->loadAnimations(kTeleporterFile);
    teleporter->setAnchorPoint(kTeleporterAnchor);
    teleporter->setPosition(kDoorSide);
    entities->addChild(teleporter, 0);
    BQSkillCutscene::playAnimation(teleporter, "loopOut", true);
    // Cleared before the fade, or the teleporter would show at full strength at once. With the
    // fade of 0.5 s and the wait of 1.5 s, teleportOut follows 2 s later.
    teleporter->setOpacity(0);
    teleporter->runAction(engine::Sequence::create(
        engine::FadeIn::create(kTeleporterFade), engine::DelayTime::create(kTeleporterWait),
        engine::CallFunc::create(bindCallback([this] { teleportOut(); })), nullptr));
}

void BQSkillDizezuDemonBreakDoor::teleportOut()
{
    BQGameObject* teleporter = _teleporter.get();
    if (teleporter == nullptr) return;
    BQSkillTrace::record(this, "teleport out");
    playSounds(sound("level16_dizezu_teleport_out"));
    // Ends the endless "loopOut", which would otherwise play on alongside "spawn".
    teleporter->stopAllActions();
    teleporter->runAction(engine::Sequence::create(BQSkillCutscene::animationOf(teleporter, "spawn"),
                                                   engine::CallFunc::create(bindCallback([this] { moveTeleporter(); })),
                                                   nullptr));
    // The ally hides by an action of its own, 0.233 s into the spawn animation. A missing ally is
    // logged and the teleporter's sequence carries on.
    if (BQGameObject* ally = findObject(kAllyId)) {
        ally->runAction(engine::Sequence::create(engine::DelayTime::create(kHideDelay), engine::Hide::create(), nullptr));
    }
}

void BQSkillDizezuDemonBreakDoor::moveTeleporter()
{
    BQGameObject* teleporter = _teleporter.get();
    if (teleporter == nullptr) return;
    // Runs when the spawn animation has ended. That animation has to last longer than the 0.233 s
    // before Hide, or the ally would be seen jumping to the castle side.
    if (BQGameObject* ally = findObject(kAllyId)) ally->setPosition(kCastleSide);
    teleporter->setPosition(kCastleSide);
    BQSkillCutscene::playAnimation(teleporter, "loop", true);
    teleporter->setOpacity(0);
    teleporter->runAction(engine::Sequence::create(
        engine::FadeIn::create(kTeleporterFade), engine::DelayTime::create(kTeleporterWait),
        engine::CallFunc::create(bindCallback([this] { teleportIn(); })), nullptr));
}

void BQSkillDizezuDemonBreakDoor::teleportIn()
{
    BQGameObject* teleporter = _teleporter.get();
    if (teleporter == nullptr) return;
    BQSkillTrace::record(this, "teleport in");
    playSounds(sound("level16_dizezu_teleport_in"));
    teleporter->stopAllActions();
    // Victory comes 1 s after the spawn animation ends, which leaves time for the ally to appear
    // below.
    teleporter->runAction(engine::Sequence::create(
        BQSkillCutscene::animationOf(teleporter, "spawn"), engine::DelayTime::create(kVictoryDelay),
        engine::CallFunc::create(bindCallback([this] {
            BQSkillTrace::record(this, "victory");
            if (BQGameplayScene* scene = BQUtils::getGameplayScene()) scene->onVictory();
        })),
        nullptr));
    if (BQGameObject* ally = findObject(kAllyId)) {
        ally->runAction(engine::Sequence::create(engine::DelayTime::create(kHideDelay), engine::Show::create(), nullptr));
    }
}

// A missing scene, an unknown id and an object of another type all end in the same log line and
// null, so callers need one null check and skip just their own part.
BQGameObject* BQSkillDizezuDemonBreakDoor::findObject(const char* id) const
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    auto* object = scene != nullptr ? dynamic_cast<BQGameObject*>(scene->getObjectById(id)) : nullptr;
    if (object == nullptr) engine::log("ERROR: skill %s: no \"%s\" in the level; its part is left out", getId().c_str(), id);
    return object;
}

// Null when the ally or its taunt is missing. Each case is logged once: findObject has already
// reported a missing ally.
BQSkillUnitTaunt* BQSkillDizezuDemonBreakDoor::allyTaunt() const
{
    BQGameObject* ally = findObject(kAllyId);
    if (ally == nullptr) return nullptr;
    auto* taunt = dynamic_cast<BQSkillUnitTaunt*>(ally->getSkill(kAllyTauntId));
    if (taunt == nullptr) {
        engine::log("ERROR: skill %s: \"%s\" has no taunt \"%s\"; its line is left out", getId().c_str(), kAllyId,
                    kAllyTauntId);
    }
    return taunt;
}
