/*
 * Runs the closing scene as a chain of timed steps: start, the last lines, a second hit, then the
 * arrival of the new boss. Each stage schedules the next, so a stage that does not run stops what
 * follows it. The old boss is looked up again at each use through boss(), since it can leave
 * between steps, while the cave and the new boss sit in held members. Sounds, shakes and cave
 * animations go through two shared helpers, hitWithShake and playCaveAnimations.
 */
#include "game/skills/bosses/BQSkillBossGreatTCutsceneEnd.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/Log.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQShake.h"
#include "game/skills/BQSkillTrace.h"
#include "game/skills/BQSkillUnitTaunt.h"

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

const Vec2 kCaveCamera(150.0f, 60.0f);
// The wait before the cave animation named "break"; the others start at once.
constexpr float kBreakDelay = 0.55f;
// The new boss appears at the first point and moves to the second, 120 units to the left at the
// same height.
const Vec2 kNewBossStart(1050.0f, 400.0f);
const Vec2 kNewBossStop(930.0f, 400.0f);

} // namespace

// The cave may still be missing here without failing init; cave() looks again when it is needed.
// The taunt is left null until start finds it.
bool BQSkillBossGreatTCutsceneEnd::init(BQGameObject* owner, ValueMap settings)
{
    if (!BQSkillCutscene::init(owner, std::move(settings))) return false;
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    _cave.reset(scene != nullptr ? dynamic_cast<BQGameObject*>(scene->getObjectById(kCaveId)) : nullptr);
    _taunt = nullptr;
    return true;
}

// Returns the held cave, or looks it up by id while there is none. A failed lookup is not
// remembered: the next call tries again and logs again, and the caller must cope with null.
BQGameObject* BQSkillBossGreatTCutsceneEnd::cave()
{
    // The level's objects may register after the boss.
    if (_cave.get() == nullptr) {
        BQGameplayScene* scene = BQUtils::getGameplayScene();
        _cave.reset(scene != nullptr ? dynamic_cast<BQGameObject*>(scene->getObjectById(kCaveId)) : nullptr);
        if (_cave.get() == nullptr) engine::log("ERROR: skill %s: no object \"%s\"; its steps are left out",
                                                getId().c_str(), kCaveId);
    }
    return _cave.get();
}

BQUnit* BQSkillBossGreatTCutsceneEnd::boss() const
{
    // The pointers are compared before _boss is followed, so a pointer kept from start is not read
    // once the owner has changed or gone.
    return _owner != nullptr && _boss == _owner && !_boss->isRemoved() ? _boss : nullptr;
}

// Does nothing beyond the base start unless the owner is a BQUnit. A missing "taunt" skill or a
// missing taunt to speak with does not stop the scene: the camera, the hit and the later steps are
// scheduled anyway.
void BQSkillBossGreatTCutsceneEnd::start()
{
    BQSkillCutscene::start();
    auto* boss = dynamic_cast<BQUnit*>(_owner);
    if (boss == nullptr) return;
    _boss = boss;
    if (BQSkill* battle = boss->getSkill("taunt")) {
        battle->setDummy(true);
    } else {
        engine::log("ERROR: skill %s: its owner has no skill \"taunt\" to silence", getId().c_str());
    }
    _taunt = findTaunt("");
    if (_taunt != nullptr) {
        _taunt->hideTooltip();
        // A copy is changed and handed back whole, so settings other than these four keep their
        // values.
        ValueMap settings = _taunt->getSettings();
        settings["animation_start"] = Value("speak_start");
        settings["animation_loop"] = Value("speak_loop");
        settings["animation_end"] = Value("speak_end");
        settings["taunt_remove_delay"] = Value(1.2f);
        _taunt->setSettings(settings);
        keepTauntTexts(_taunt);
    }
    boss->setBaseIdleAnimation("idle2");
    engine::Director::getInstance()->getEventDispatcher()->dispatchCustomEvent("bq_event_boss_fight_cinematic_start");
    // The times are waits from one step to the next: the pan comes at 0.5 s and the hit at 0.5 +
    // 1.5 = 2.0 s.
    runTimeline(boss, {{0.5f, [this] { panToCave(); }},
                       {1.5f,
                        [this] {
                            hitWithShake(0.5f, 2.0f, 0.0f, "sound_hit1");
                            playCaveAnimations("grieta1", "idle2", 0.2f);
                            // Looked up when the step runs, not captured, because the boss may be
                            // gone by then. The this-> is needed: the local variable boss hides
                            // the method of that name.
                            playAnimation(this->boss(), "shake1", true);
                        }}});
    // On the schedule node rather than the boss itself, because the timeline above plays an
    // animation on the boss, and an animation can stop the actions of the object it plays on.
    runTimeline(boss->getScheduleNode(), {{2.0f, [this] { sayOutTaunts(); }}});
}

void BQSkillBossGreatTCutsceneEnd::panToCave()
{
    BQSkillTrace::record(this, "pan to cave");
    if (BQGameplayScene* scene = BQUtils::getGameplayScene()) scene->moveCameraTo(kCaveCamera, kPanTime);
}

// The sound is a key of the "sfx" map whose value must itself be a map. If it is not, the error is
// logged and the shake still runs; without a scene the sound is played and the shake is left out.
void BQSkillBossGreatTCutsceneEnd::hitWithShake(float duration, float strengthX, float strengthY,
                                                const std::string& sound)
{
    BQSkillTrace::record(this, ("hit " + sound).c_str());
    const Value& sounds = BQUtils::getValue(BQUtils::getValue(_settings, "sfx").asValueMap(), sound);
    if (sounds.getType() == Value::Type::MAP) {
        playSounds(sounds.asValueMap());
    } else {
        engine::log("ERROR: skill %s: no sound \"%s\" in its \"sfx\"", getId().c_str(), sound.c_str());
    }
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene == nullptr) return;
    if (BQShake* shake = BQShake::create(duration, strengthX, strengthY)) scene->runAction(shake);
}

// Plays one animation once, then a second one in a loop after the pause. For "grieta1" with a
// pause of 0.2 the loop comes at 0.2 s; for "break" with a pause of 1.5 it comes at 0.55 + 1.5 =
// 2.05 s.
void BQSkillBossGreatTCutsceneEnd::playCaveAnimations(const std::string& first, const std::string& loop, float pause)
{
    BQGameObject* object = cave();
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (object == nullptr || scene == nullptr) return;
    const float wait = first == "break" ? kBreakDelay : 0.0f;
    // Not on the cave itself: each animation there stops the cave's actions.
    runTimeline(scene, {{wait,
                          [this, first] {
                              // The names are captured by value, since the parameters are
                              // references that may be gone when the steps run.
                              BQSkillTrace::record(this, ("cave " + first).c_str());
                              playAnimation(_cave.get(), first, false);
                          }},
                         {pause, [this, loop] {
                              BQSkillTrace::record(this, ("cave " + loop).c_str());
                              playAnimation(_cave.get(), loop, true);
                          }}});
}

void BQSkillBossGreatTCutsceneEnd::sayOutTaunts()
{
    const Value& lines = BQUtils::getValue(_settings, "out_taunts");
    if (lines.getType() != Value::Type::VECTOR) {
        engine::log("ERROR: skill %s: no \"out_taunts\"; no last lines", getId().c_str());
    }
    // Stands in for missing lines, so that scheduleLines is still called: endTaunts, and with it
    // the rest of the scene, hangs on that call.
    const engine::ValueVector none;
    scheduleLines(lines.getType() == Value::Type::VECTOR ? lines.asValueVector() : none, _taunt, 2.0f,
                  [this] { endTaunts(); });
    // Set as soon as the lines are scheduled, without waiting for them to end.
    if (BQUnit* unit = boss()) unit->setBaseIdleAnimation("idle3");
}

void BQSkillBossGreatTCutsceneEnd::endTaunts()
{
    // The texts changed for the scene are put back before the next hit; without a taunt there is
    // nothing to restore and the scene goes on.
    if (_taunt != nullptr) {
        restoreTauntLines();
        _taunt->hideTooltip();
    }
    if (_owner != nullptr) runTimeline(_owner->getScheduleNode(), {{0.5f, [this] { secondHit(); }}});
}

void BQSkillBossGreatTCutsceneEnd::secondHit()
{
    hitWithShake(1.0f, 2.0f, 0.0f, "sound_hit2");
    playCaveAnimations("grieta2", "idle3", 0.2f);
    playAnimation(boss(), "shake2", false);
    if (_owner == nullptr) return;
    // The fade takes 0.033 s and the next step waits as long, so the old boss has faded when
    // spawnBoss runs. That step runs even if the old boss has already left.
    runTimeline(_owner->getScheduleNode(), {{2.0f,
                                             [this] {
                                                 if (BQUnit* unit = boss()) {
                                                     unit->runAction(engine::Sequence::create(
                                                         engine::FadeOut::create(0.033f), engine::Hide::create(),
                                                         nullptr));
                                                 }
                                             }},
                                            {0.033f, [this] { spawnBoss(); }}});
}

// Takes the old boss out of play, spawns the new one inactive and schedules its way out of the
// cave. The order matters: the old unit is disabled and unlisted first, and the new one is held
// before any step refers to it.
void BQSkillBossGreatTCutsceneEnd::spawnBoss()
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene == nullptr) return;
    // Hidden for good: listed, it would stay a living enemy and the level could never be won.
    if (BQUnit* old = boss()) {
        old->setEnabled(false);
        old->deactivate(true);
        scene->unlistUnit(old);
    }
    // Path 6, subpath 0, node 0 and army 0. The node is provisional: the last step below moves the
    // boss on to kFightNode.
    BQUnit* boss = scene->spawnUnitAtPosition(kNewBossKey, kPath, 0, 0, 0, kNewBossStart, 0);
    if (boss == nullptr) {
        engine::log("ERROR: skill %s: no unit \"%s\" to come out of the cave", getId().c_str(), kNewBossKey);
        // Without a new boss none of the steps below are scheduled, and their finish with them, so
        // the scene is ended here.
        BQSkillCutscene::finish();
        return;
    }
    BQSkillTrace::record(this, "spawned boss_great_t");
    _newBoss.reset(boss);
    boss->deactivate(false);
    boss->flipX(true);
    boss->runAction(engine::MoveTo::create(1.0f, kNewBossStop));
    // On the old boss, hidden but kept to the scene's end: the new one can leave the level before it (turned
    // into another unit at once), and with it the steps that bring the interface back.
    runTimeline(_owner != nullptr && _owner->getScheduleNode() != nullptr ? _owner->getScheduleNode() : scene,
                {{1.1f,
                  [this] {
                      hitWithShake(1.5f, 2.0f, 0.0f, "sound_hit3");
                      playCaveAnimations("grieta3", "idle4", 0.2f);
                  }},
                 {3.0f,
                  [this] {
                      playCaveAnimations("break", "idle5", 1.5f);
                      playAnimation(_newBoss.get(), "spawn", false);
                  }},
                 {0.5333f,
                  [this] {
                      // Comes 0.5333 s after the call for "break", which itself waits 0.55 s, so
                      // the shake starts just before the cave breaks.
                      hitWithShake(2.0f, 2.0f, 0.0f, "sound_break");
                      finish();
                  }},
                 {2.0f, [this] {
                      // This step runs two seconds after finish, so it relies on the held pointer
                      // and checks it again. The boss is made active before it is set on its path
                      // and told to walk.
                      BQUnit* fighter = _newBoss.get();
                      if (fighter == nullptr) return;
                      BQSkillTrace::record(this, "new boss walks");
                      fighter->activate();
                      fighter->setPositionwithData(bqDataPath{kPath, 0, kFightNode});
                      fighter->stopMovement();
                      fighter->resumeWalking(false);
                  }}});
}
