/*
 * Directs a boss scene with two branches that run side by side. Once a wave event has armed it and
 * the field is clear, tickCooldown plays the cutscene, whose dialogue leads to the demon's
 * summoning and then to the mega knight's arrival. The demon's branch waits for its spawn-end
 * event and ends in startDemonFight; the knight's ends in onMegaKnightGrown and finish.
 * tickCooldown watches both units through _demon and _megaKnight, for the drink and for the
 * victory. What one step switches off, a later one must switch back on.
 */
#include "game/skills/bosses/BQSkillDizezuDemonSpawn.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/EventCustom.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/EventListenerCustom.h"
#include "engine/foundation/Log.h"
#include "engine/scene/ActionEase.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQActionSoundFadeOut.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/entities/BQUnitDemonDizezu.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQPath.h"
#include "game/gameplay/BQShake.h"
#include "game/gameplay/PanZoomLayer.h"
#include "game/objects/BQCOCannonDarur.h"
#include "game/skills/BQSkillTrace.h"
#include "game/skills/BQSkillUnitTaunt.h"
#include "game/skills/bosses/BQSkillDizezuShoot.h"

#include <cstdlib>

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

const char* const kKingId = "darur";
const char* const kCannonId = "cannon_darur";
const char* const kSpellId = "dizezu_shoot";
const char* const kEndTauntId = "taunt_end";
const char* const kFightTauntId = "taunt_fight";

// Builds one sound entry; a delay of zero or less is left out of the map.
ValueMap sound(const char* id, float delay = 0.0f)
{
    ValueMap entry{{"id", Value(id)}};
    if (delay > 0.0f) entry["delay"] = Value(delay);
    return entry;
}

void loop(BQGameObject* object, const char* name)
{
    BQSkillCutscene::playAnimation(object, name, true);
}

} // namespace

const Vec2 BQSkillDizezuDemonSpawn::kSummonOffset(55.0f, 0.0f);
const Vec2 BQSkillDizezuDemonSpawn::kCameraTarget(52.0f, 220.0f);

// The listeners' callbacks hold this object's bare pointer, so they must be removed before it
// goes. Each release balances the retain in init and comes after the removal, while the pointer is
// still good.
BQSkillDizezuDemonSpawn::~BQSkillDizezuDemonSpawn()
{
    engine::EventDispatcher* events = engine::Director::getInstance()->getEventDispatcher();
    for (engine::EventListener* listener : _listeners) {
        events->removeEventListener(listener);
        listener->release();
    }
}

bool BQSkillDizezuDemonSpawn::init(BQGameObject* owner, ValueMap settings)
{
    if (!BQSkillCutscene::init(owner, std::move(settings))) return false;
    _armed = false;
    _knightDrank = false;
    _castleNode = BQUtils::getValue(_settings, "castle_node").asInt();
    _drinkNode = BQUtils::getValue(_settings, "drink_node").asInt();
    // The listeners are tied to the owner as their scene node, so without one there is nothing to
    // register them on.
    if (_owner == nullptr) return true;
    engine::EventDispatcher* events = engine::Director::getInstance()->getEventDispatcher();
    // Pairs each event name with the member that handles it; a further event needs just another
    // row.
    for (const auto& [name, handler] :
         std::vector<std::pair<const char*, void (BQSkillDizezuDemonSpawn::*)(engine::EventCustom*)>>{
             {"bq_event_next_wave", &BQSkillDizezuDemonSpawn::onNextWave},
             {"bq_event_on_spawn_end", &BQSkillDizezuDemonSpawn::onSpawnEnd}}) {
        // The init-capture copies the member pointer, because the table is a temporary that is
        // gone after the loop while the callback lives on.
        auto* listener = engine::EventListenerCustom::create(
            name, [this, handler = handler](engine::EventCustom* event) { (this->*handler)(event); });
        listener->retain();
        _listeners.push_back(listener);
        events->addEventListenerWithSceneGraphPriority(listener, _owner);
    }
    return true;
}

// Expects the wave number as a C string in the event's user data. This handler can set _armed but
// does not clear it; tickCooldown does that once the scene has begun.
void BQSkillDizezuDemonSpawn::onNextWave(engine::EventCustom* event)
{
    const char* text = event != nullptr ? static_cast<const char*>(event->getUserData()) : nullptr;
    if (text == nullptr) return;
    if (armOnWave(std::atoi(text), BQUtils::getValue(_settings, "enable_on_wave").asInt())) _armed = true;
}

void BQSkillDizezuDemonSpawn::tickCooldown()
{
    BQSkillCutscene::tickCooldown();
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene == nullptr || _owner == nullptr) return;
    // Tested first, and it returns, so a demon at the castle keeps the cutscene and the drink from
    // starting in the same tick. The test is "at or below" because the demon's node index falls as
    // it nears the castle.
    if (BQUnit* demon = _demon.get()) {
        if (demon->getDataPath(false, 0).nodeIndex <= _castleNode) {
            BQSkillTrace::record(this, "castle reached");
            scene->onVictory();
            return;
        }
    }
    // Arming is just a request: the scene waits until the wave is finished, no enemy lives and
    // neither the owner nor the king is busy with a skill. _armed stays set meanwhile, so a busy
    // king delays the scene to a later tick, while an absent king doesn't hold it up.
    if (_armed && scene->isCurrentWaveFinished() && !scene->hasLivingEnemies() && !_owner->isExecutingSkill()) {
        BQGameObject* darur = king();
        if (darur == nullptr || !darur->isExecutingSkill()) {
            playCutscene();
            _armed = false;
        }
    }
    // The knight walks towards higher indices, hence "at or above" here, the opposite of the
    // demon's test.
    if (_knightDrank) return;
    BQUnit* knight = _megaKnight.get();
    if (knight != nullptr && knight->getDataPath(false, 0).nodeIndex >= _drinkNode) drink();
}

void BQSkillDizezuDemonSpawn::playCutscene()
{
    BQSkillTrace::record(this, "summon scene");
    start();
    if (auto* dizezu = dynamic_cast<BQUnit*>(_owner)) dizezu->setBaseIdleAnimation("idle");
    _owner->stopAllActions();
    // The spell and the king's fight taunt stay dummy until startDemonFight wakes them. The cannon
    // belongs to the other branch and comes back in onMegaKnightGrown.
    if (BQSkillDizezuShoot* shoot = spell()) {
        shoot->retreat();
        shoot->setDummy(true);
    }
    if (BQGameObject* darur = findObject(kKingId)) {
        if (BQSkill* taunt = darur->getSkill(kFightTauntId)) taunt->setDummy(true);
    }
    if (auto* cannon = dynamic_cast<BQCOCannonDarur*>(findObject(kCannonId))) cannon->setActivated(false);
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    PanZoomLayer* camera = scene != nullptr ? scene->getCamera() : nullptr;
    if (camera == nullptr) {
        // Without a camera the dialogue keeps its time: 4.5 s is the 3.5 s and 1 s of waits in the
        // camera's second sequence.
        runTimeline(_owner->getScheduleNode(), {{4.5f, [this] { runTaunts(); }}});
        return;
    }
    // Two sequences run on the camera at once. This one moves it from 1.5 s to 3.5 s, and the
    // other starts the zoom at 3.5 s, just as the move ends.
    camera->runAction(engine::Sequence::create(engine::DelayTime::create(1.5f),
                                               engine::MoveTo::create(2.0f, kCameraTarget), nullptr));
    camera->runAction(engine::Sequence::create(
        engine::DelayTime::create(3.5f), engine::CallFunc::create([scene] { scene->zoomCameraTo(false, 1.0f, 1.0f); }),
        engine::DelayTime::create(1.0f), engine::CallFunc::create(bindCallback([this] { runTaunts(); })), nullptr));
}

// The waits add up, so the steps fall 0.75, 3.75, 12.75, 13.75, 15.75 and 16.25 s after this call.
// The timeline runs on the schedule node because several steps call stopAllActions on the owner,
// which would cut it short if it ran there.
void BQSkillDizezuDemonSpawn::runTaunts()
{
    BQSkillTrace::record(this, "dialogue");
    BQGameObject* dizezu = _owner;
    // The table's times as waits after the step before.
    runTimeline(dizezu->getScheduleNode(), {
        {0.75f, [this, dizezu] {
             dizezu->stopAllActions();
             dizezu->runAction(engine::Sequence::create(animationOf(dizezu, "loopIn"),
                                                        engine::CallFunc::create([dizezu] { loop(dizezu, "loop"); }),
                                                        nullptr));
             sayNextLine(tauntOf(dizezu, kEndTauntId));
         }},
        {3.0f, [this, dizezu] {
             dizezu->stopAllActions();
             // The summoning branches off here and is timed by the animations. "loopEnd" and
             // "charge1InRed" together must take less than the 9 s to the next step, whose
             // stopAllActions would otherwise drop the sequence before it reaches chargeSummon.
             dizezu->runAction(engine::Sequence::create(
                 animationOf(dizezu, "loopEnd"), engine::CallFunc::create(bindCallback([this] {
                     playSounds(sound("level16_bossfight_dizezu_handsfire_loopstart"));
                 })),
                 animationOf(dizezu, "charge1InRed"), engine::CallFunc::create(bindCallback([this] { chargeSummon(); })),
                 nullptr));
             hideLine(tauntOf(dizezu, kEndTauntId));
         }},
        {9.0f, [this, dizezu] {
             dizezu->stopAllActions();
             // A negative id means there is no sound to fade. The fade runs on the schedule node,
             // apart from the animations.
             if (getSoundId() >= 0) {
                 dizezu->getScheduleNode()->runAction(BQActionSoundFadeOut::create(getSoundId(), 1.0f));
             }
             dizezu->runAction(engine::Sequence::create(
                 animationOf(dizezu, "outRed"),
                 engine::CallFunc::create([dizezu] { dizezu->setAnimationFrame("idle", 0); }), nullptr));
         }},
        {1.0f, [this] {
             // Only narrow screens need this pan to the king's side; on wider ones the camera
             // stays where it is.
             if (BQUtils::isNarrowerThan4by3()) {
                 BQGameplayScene* scene = BQUtils::getGameplayScene();
                 if (PanZoomLayer* camera = scene != nullptr ? scene->getCamera() : nullptr) {
                     camera->runAction(engine::EaseOut::create(
                         engine::MoveTo::create(1.0f, camera->getPosShowing("s16-b-left", "middle")), 2.0f));
                 }
             }
             if (BQGameObject* darur = findObject(kKingId)) {
                 loop(darur, "taunt");
                 sayNextLine(tauntOf(darur, kEndTauntId));
             }
         }},
        {2.0f, [this] {
             if (BQGameObject* darur = findObject(kKingId)) {
                 // Ends the king's looping taunt, which would otherwise draw over the idle frame
                 // set next.
                 darur->stopAllActions();
                 darur->setAnimationFrame("idle", 0);
                 hideLine(tauntOf(darur, kEndTauntId));
             }
         }},
        {0.5f, [this] { spawnMegaKnight(); }}});
}

// The red loop plays until a later step of runTaunts stops it. The wait for castSummon is on the
// schedule node, so that stop doesn't cancel the summoning.
void BQSkillDizezuDemonSpawn::chargeSummon()
{
    playSound(sound("level16_bossfight_dizezu_handsfireloop"));
    loop(_owner, "readyLoopRed");
    runTimeline(_owner->getScheduleNode(),
                {{BQUtils::getValue(_settings, "delay_to_spawn").asFloat(), [this] { castSummon(); }}});
}

void BQSkillDizezuDemonSpawn::castSummon()
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene == nullptr) return;
    const int pathIndex = BQUtils::getValue(_settings, "path").asInt();
    const std::shared_ptr<BQPath> path = scene->getPath(pathIndex);
    const int count = path != nullptr && path->getSubpathCount() > 0 ? static_cast<int>(path->getSubpath(0)->size()) : 0;
    // spawn_on_node counts back from the end of the road: with 100 nodes and a value of 20 the
    // demon comes on node 79. A missing path gives a count of 0, which the range check below turns
    // away, as it does a value of -1, since that yields node 100.
    const int node = count - 1 - BQUtils::getValue(_settings, "spawn_on_node").asInt();
    if (node < 0 || node >= count) {
        engine::log("ERROR: skill %s: no node %d on path %d to summon the demon", getId().c_str(), node, pathIndex);
        return;
    }
    BQSkillTrace::record(this, "summon");
    const Vec2 point = scene->getPathNodePosition(pathIndex, 0, node) + kSummonOffset;
    const bqDataPath at{pathIndex, 0, node};
    // The demon appears kSummonDelay after the effects begin. The place and the point are captured
    // by value, since these locals are gone by then.
    runTimeline(_owner->getScheduleNode(), {{kSummonDelay, [this, at, point] { spawnDemon(at, point); }}});
    summonEffect("demon_summon_decal", point, "decals");
    // The explosions sit 23 units below the decal, at (55, -23) from the node.
    summonEffect("demon_summon_explotions", point + Vec2(0.0f, -23.0f), "entities");
    playSounds(sound("level16_bossfight_demon_spellandsummon"));
}

// The effect removes itself after its "run" animation, so nothing has to keep or clear it. With no
// such layer it is left out and the summoning goes on.
void BQSkillDizezuDemonSpawn::summonEffect(const char* skeleton, const Vec2& point, const char* layer)
{
    engine::Node* parent = BQUtils::getGameplayLayer(layer);
    BQGameObject* effect = BQGameObject::create();
    if (parent == nullptr || effect == nullptr) return;
    effect->initAnimations(ValueMap{{"exoskeleton_key", Value(skeleton)}});
    effect->setPosition(point);
    parent->addChild(effect, 0);
    effect->runAction(engine::Sequence::create(animationOf(effect, "run"), engine::RemoveSelf::create(), nullptr));
}

void BQSkillDizezuDemonSpawn::spawnDemon(const bqDataPath& at, const Vec2& point)
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene == nullptr) return;
    scene->runAction(BQShake::create(0.1333f, 2.0f, 0.0f));
    // The node index sets the demon's place on the road, while standingAt puts its body at the
    // offset point where the effects play.
    BQUnit* demon = scene->spawnUnitOnPath(BQPathSpawn("demon_dizezu", at.pathIndex, at.subPathIndex, at.nodeIndex)
            .inArmy(1).walking(1).standingAt(point));
    if (demon == nullptr) {
        engine::log("ERROR: skill %s: no demon came on path %d", getId().c_str(), at.pathIndex);
        return;
    }
    BQSkillTrace::record(this, "demon");
    // onSpawnEnd compares against this member, so the demon's spawn-end event has to arrive after
    // this line to be noticed.
    _demon.reset(demon);
    // The spell is made ready for the demon while it is still dummy; it can be used from
    // startDemonFight on.
    if (BQSkillDizezuShoot* shoot = spell()) {
        shoot->setDemonMode(true);
        shoot->setTarget(demon);
    }
    if (auto* boss = dynamic_cast<BQUnitDemonDizezu*>(demon)) boss->createProgressBar(_castleNode);
}

// The event may concern some other unit, so its user data is compared with the demon. That is a
// comparison of raw addresses: the sender has to pass the unit as the same BQUnit pointer.
void BQSkillDizezuDemonSpawn::onSpawnEnd(engine::EventCustom* event)
{
    BQUnit* demon = _demon.get();
    if (demon == nullptr || event == nullptr || event->getUserData() != static_cast<void*>(demon)) return;
    demon->stopMovement();
    demon->stopAnimations();
    // The demon stands inactive through the kFightDelay wait until startDemonFight lets it go. The
    // wait is started after the stop calls above, so they can't affect it.
    demon->setInactive(true);
    demon->playIdleAnimation();
    demon->runAction(engine::Sequence::create(engine::DelayTime::create(kFightDelay),
                                              engine::CallFunc::create(bindCallback([this] { startDemonFight(); })),
                                              nullptr));
}

void BQSkillDizezuDemonSpawn::spawnMegaKnight()
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene == nullptr) return;
    const int pathIndex = BQUtils::getValue(_settings, "path").asInt();
    BQUnit* knight = scene->spawnUnitOnPath(BQPathSpawn("mega_knight", pathIndex, 0, kKnightNode)
            .standingAt(scene->getPathNodePosition(pathIndex, 0, kKnightNode)));
    if (knight == nullptr) {
        engine::log("ERROR: skill %s: no mega knight came on path %d", getId().c_str(), pathIndex);
        return;
    }
    BQSkillTrace::record(this, "mega knight");
    _megaKnight.reset(knight);
    // While small the knight can be neither blocked nor targeted, so nothing keeps it from
    // reaching its drink. Each setting changed here is put back in onMegaKnightGrown; a new one
    // needs its counterpart there.
    knight->setCanBeBlocked(false);
    knight->setCanBeTargeted(false);
    knight->setWalkAnimationPrefix("mini");
    knight->setBaseIdleAnimation("miniIdle");
    // A disabled unit here would not walk to its drink, and the scene would never end: its skills rest instead.
    for (BQSkill* skill : knight->getSkills()) {
        // Skills that were dummy already are passed over and not listed, so that onMegaKnightGrown
        // doesn't wake a skill this method never put to rest.
        if (skill->isDummy()) continue;
        skill->setDummy(true);
        _restingSkills.pushBack(skill);
    }
    knight->resumeWalking(false);
    playSounds(sound("level16_bossfight_paragongrow", 4.5f));
}

void BQSkillDizezuDemonSpawn::drink()
{
    BQUnit* knight = _megaKnight.get();
    if (knight == nullptr) return;
    BQSkillTrace::record(this, "drink");
    // Set before the long sequence starts, because the knight stays at or past the drink node and
    // the next tick would call this again.
    _knightDrank = true;
    knight->stopMovement();
    knight->stopAnimations();
    knight->setInactive(true);
    // The order at the end matters: the knight is restored and the waves start first, then
    // finish() closes the cutscene.
    knight->runAction(engine::Sequence::create(
        engine::DelayTime::create(2.0f), animationOf(knight, "miniDrink"), animationOf(knight, "miniGrow"),
        engine::DelayTime::create(0.5f), engine::CallFunc::create(bindCallback([this] { onMegaKnightGrown(); })),
        engine::CallFunc::create(bindCallback([this] { finish(); })), nullptr));
}

void BQSkillDizezuDemonSpawn::onMegaKnightGrown()
{
    BQSkillTrace::record(this, "grown");
    // The list is taken over and emptied first, so no old entries are left even if the knight is
    // gone. The skills are the knight's own and are touched just when it is there.
    const engine::Vector<BQSkill*> resting = _restingSkills;
    _restingSkills.clear();
    if (BQUnit* knight = _megaKnight.get()) {
        knight->setInactive(false);
        knight->setCanBeBlocked(true);
        knight->setCanBeTargeted(true);
        knight->setWalkAnimationPrefix("");
        knight->setBaseIdleAnimation("idle");
        knight->setEnabled(true);
        for (BQSkill* skill : resting) skill->setDummy(false);
        knight->resumeWalking(false);
    }
    // Outside the check for the knight, so the waves and the cannon resume even without it.
    if (BQGameplayScene* scene = BQUtils::getGameplayScene()) scene->startWaves();
    if (auto* cannon = dynamic_cast<BQCOCannonDarur*>(findObject(kCannonId))) cannon->setActivated(true);
}

void BQSkillDizezuDemonSpawn::startDemonFight()
{
    BQSkillTrace::record(this, "demon fight");
    if (auto* dizezu = dynamic_cast<BQUnit*>(_owner)) {
        // The new idle name is set before the animation is played, so that the charging pose shows
        // at once.
        dizezu->setBaseIdleAnimation("charingRedIdle");
        dizezu->playIdleAnimation();
    }
    if (BQSkillDizezuShoot* shoot = spell()) {
        // The demon cooldown is set before the reset, so that the spell starts its count with the
        // new length. Waking comes last, when everything else is in place.
        shoot->setCooldown(BQUtils::getValue(_settings, "cooldown_demon_power").asFloat());
        shoot->resetCooldown();
        shoot->setCharged(false);
        shoot->setDummy(false);
    }
    setFightTexts(_owner);
    if (BQGameObject* darur = findObject(kKingId)) {
        setFightTexts(darur);
        if (BQSkill* taunt = darur->getSkill(kFightTauntId)) taunt->setDummy(false);
    }
    if (BQUnit* demon = _demon.get()) {
        demon->setBaseIdleAnimation("idle2");
        demon->setInactive(false);
        // From here the demon walks on, and tickCooldown's castle test decides when the level is
        // won.
        demon->resumeWalking(false);
    }
}

// Swaps in the texts under "text3" from the taunt's own settings, not from this skill's. The
// cooldown is restarted along with them.
void BQSkillDizezuDemonSpawn::setFightTexts(BQGameObject* speaker)
{
    BQSkillUnitTaunt* taunt = tauntOf(speaker, kFightTauntId);
    if (taunt == nullptr) return;
    taunt->setTauntTexts(BQUtils::getValue(taunt->getSettings(), "text3").asValueVector());
    taunt->resetCooldown();
}

// Looked up anew at each use and may be null, so callers guard it; a miss is logged on every call.
BQSkillDizezuShoot* BQSkillDizezuDemonSpawn::spell() const
{
    auto* found = _owner != nullptr ? dynamic_cast<BQSkillDizezuShoot*>(_owner->getSkill(kSpellId)) : nullptr;
    if (found == nullptr) engine::log("ERROR: skill %s: its owner has no spell \"%s\"", getId().c_str(), kSpellId);
    return found;
}

// Unlike findObject this stays silent, because tickCooldown may ask on every tick while the scene
// waits, and a level without the king would fill the log. A king without a parent is out of the
// scene tree and counts as absent.
BQGameObject* BQSkillDizezuDemonSpawn::king() const
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    auto* darur = scene != nullptr ? dynamic_cast<BQGameObject*>(scene->getObjectById(kKingId)) : nullptr;
    return darur != nullptr && darur->getParent() != nullptr ? darur : nullptr;
}

BQGameObject* BQSkillDizezuDemonSpawn::findObject(const char* id) const
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    auto* object = scene != nullptr ? dynamic_cast<BQGameObject*>(scene->getObjectById(id)) : nullptr;
    if (object == nullptr) engine::log("ERROR: skill %s: no \"%s\" in the level; its part is left out", getId().c_str(), id);
    return object;
}

// A null speaker gives null without a log line, as findObject has already reported it; a speaker
// lacking the taunt is logged by name.
BQSkillUnitTaunt* BQSkillDizezuDemonSpawn::tauntOf(BQGameObject* speaker, const char* id) const
{
    auto* taunt = speaker != nullptr ? dynamic_cast<BQSkillUnitTaunt*>(speaker->getSkill(id)) : nullptr;
    if (taunt == nullptr && speaker != nullptr) {
        engine::log("ERROR: skill %s: \"%s\" has no taunt \"%s\"; its line is left out", getId().c_str(),
                    speaker->getName().c_str(), id);
    }
    return taunt;
}
