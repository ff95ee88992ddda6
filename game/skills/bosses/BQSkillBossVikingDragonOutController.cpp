/*
 * Stages the change between two boss phases as one long chain: start, the lines, jumpOff,
 * onFlying, blowHorn, tremble, breakOut, rise, dragonLine, setUpCannons and finish. Each step
 * starts the next from an action, a timeline or, for onFlying, the dragon's event. The old mount,
 * the camouflage and the ice dragon pass between steps in _dragon, _camouflage and _iceDragon.
 * Where one of these, the taunt or the cannon controller is absent from the start, its part is
 * left out and the chain takes a shorter way to finish, which gives the rider back to play.
 */
#include "game/skills/bosses/BQSkillBossVikingDragonOutController.h"

#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/EventListenerCustom.h"
#include "engine/foundation/Log.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQUnitBossViking.h"
#include "game/entities/BQUnitBossVikingRider.h"
#include "game/entities/BQUnitMegaBossDragon.h"
#include "game/gameplay/BQExoSkeletonAttachPoint.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQShake.h"
#include "game/objects/BQCOCannonController.h"
#include "game/skills/BQSkillTrace.h"
#include "game/skills/BQSkillUnitTaunt.h"

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

// canExecute looks for this object in the level, and tremble later shakes the same one.
const char* const kCamouflageId = "dragon_camouflage";
const char* const kIceDragonKey = "mega_boss_dragon";
const char* const kCracksFile = "dragon_camouflage_grietas_animations.plist";
const char* const kShardFile = "dragon_camouflage_iceshards_animations.plist";
const char* const kSpikesFrame = "asset_spikes_over_boss.png";
const char* const kDummyName = "mega_boss_dragon_dummy";
// Where the ice shards burst out of the camouflage, in its own points.
const Vec2 kShards[] = {Vec2(90, 135), Vec2(130, 75), Vec2(187, 55), Vec2(230, 65),
                        Vec2(270, 135), Vec2(137, 175), Vec2(231, 180)};

// Out and back by the same dx, so the net shift is zero and repeating it forever does not make the
// node drift.
engine::Sequence* trembleStep(float step, float dx)
{
    return engine::Sequence::create(engine::MoveBy::create(step, Vec2(dx, 0.0f)),
                                    engine::MoveBy::create(step, Vec2(-dx, 0.0f)), nullptr);
}

void shake(float seconds, float strength)
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene == nullptr) return;
    if (BQShake* action = BQShake::create(seconds, strength, 0.0f)) scene->runAction(action);
}

// A bare figure of the animation set playing "run" on the parent at the point.
BQGameObject* burst(engine::Node* parent, const char* file, const Vec2& point)
{
    BQGameObject* figure = BQGameObject::create();
    if (figure == nullptr) return nullptr;
    // Only loads the set; the callers start "run" themselves, because the cracks stay and fade
    // while each shard removes itself afterwards.
    figure->loadAnimations(file);
    figure->setPosition(point);
    parent->addChild(figure);
    return figure;
}

} // namespace

const Vec2 BQSkillBossVikingDragonOutController::kCamera(512.0f, 120.0f);
const Vec2 BQSkillBossVikingDragonOutController::kDrop(-3.0f, -11.0f);
const Vec2 BQSkillBossVikingDragonOutController::kFlyAway(400.0f, 300.0f);
const Vec2 BQSkillBossVikingDragonOutController::kIceDragonPlace(344.0f, 539.0f);
const Vec2 BQSkillBossVikingDragonOutController::kRiderOnIceDragon(0.0f, -70.0f);
const Vec2 BQSkillBossVikingDragonOutController::kRise(0.0f, 100.0f);

BQSkillBossVikingDragonOutController::BQSkillBossVikingDragonOutController() = default;
BQSkillBossVikingDragonOutController::~BQSkillBossVikingDragonOutController() = default;

BQUnitMegaBossDragon* BQSkillBossVikingDragonOutController::getIceDragon()
{
    return _iceDragon.get();
}

bool BQSkillBossVikingDragonOutController::init(BQGameObject* owner, ValueMap settings)
{
    if (!BQSkillCutscene::init(owner, std::move(settings))) return false;
    _taunt = nullptr;
    // Until jumpOff sets this, onFlying ignores the event, which the dragon also sends for the
    // take-offs of its ordinary fly attack.
    _dragonGone = false;
    if (_owner == nullptr) return true;
    auto* listener = engine::EventListenerCustom::create("bq_event_boss_viking_flying",
                                                         [this](engine::EventCustom*) { onFlying(); });
    _owner->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, _owner);
    setEventListener(listener);
    return true;
}

BQUnit* BQSkillBossVikingDragonOutController::rider() const
{
    // Null for a missing owner as well as for one that is no unit; the steps test for it before
    // they touch the rider.
    return dynamic_cast<BQUnit*>(_owner);
}

bool BQSkillBossVikingDragonOutController::canExecute()
{
    // The base conditions are not asked: the camouflage object in the level alone decides.
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    return scene != nullptr && scene->getObjectById(kCamouflageId) != nullptr;
}

void BQSkillBossVikingDragonOutController::start()
{
    BQSkillCutscene::start();
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    BQUnit* unit = rider();
    if (scene == nullptr || unit == nullptr) return;
    scene->stopSpawnerController();
    unit->deactivate(true);
    // Out of play, the rider's skills were cancelled with this one: the scene stays its current skill, so the
    // skill machinery does not start it again.
    unit->setCurrentSkill(this);
    _taunt = findTaunt("");
    if (_taunt != nullptr) {
        _taunt->setDummy(true);
        keepTauntTexts(_taunt);
    }
    scene->moveCameraTo(kCamera, kCameraTime);
    // The lambdas run later, so the line settings are read only once the camera has moved and
    // zoomed.
    runTimeline(unit->getScheduleNode(), {{kCameraTime, [scene] { scene->zoomCameraTo(false, 1.0f, kZoomTime); }},
                                          {kZoomTime, [this] {
                                               const Value& lines = BQUtils::getValue(_settings, "out_taunts");
                                               if (lines.getType() != Value::Type::VECTOR) {
                                                   engine::log("ERROR: skill %s: no \"out_taunts\" list: no lines",
                                                               getId().c_str());
                                               }
                                               // A missing list is passed on as an empty one
                                               // instead of returning, because jumpOff is handed
                                               // over in this same call and nothing else would lead
                                               // to it.
                                               scheduleLines(lines.getType() == Value::Type::VECTOR
                                                                 ? lines.asValueVector()
                                                                 : engine::ValueVector(),
                                                             _taunt, kAfterLines, [this] { jumpOff(); });
                                           }}});
}

void BQSkillBossVikingDragonOutController::sayTaunt(const std::string& text)
{
    sayText(_taunt, text);
}

void BQSkillBossVikingDragonOutController::jumpOff()
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    BQUnit* unit = rider();
    if (scene == nullptr || unit == nullptr) return;
    BQSkillTrace::record(this, "jump off");
    auto* dragon = dynamic_cast<BQUnitBossViking*>(unit->getHost());
    // Kept before the rider is taken off the dragon below; the later steps reach the dragon
    // through this member and not through the host.
    _dragon.reset(dragon);
    unit->stopAnimations();
    // Taken in world space while the old parent is still there. Converted into the new parent's
    // space below, it keeps the rider at the same spot on screen.
    const Vec2 onScreen = unit->getParent() != nullptr ? unit->getParent()->convertToWorldSpace(unit->getPosition())
                                                       : unit->getPosition();
    // Leaving the parent drops that parent's reference, so this one keeps the rider alive until
    // the scene holds it.
    unit->retain();
    // No cleanup: the rider's running actions and schedules survive the change of parent.
    unit->removeFromParentAndCleanup(false);
    scene->addToTop(unit, 0);
    if (unit->getParent() != nullptr) unit->setPosition(unit->getParent()->convertToNodeSpace(onScreen));
    // The dragon leaves the level at the end of its flight, so it must give up the rider first.
    if (dragon != nullptr) dragon->removeOwnedUnit(unit);
    unit->release();
    scene->registerEntity(unit);
    unit->runAction(engine::Sequence::create(
        animationOf(unit, "toIdle"), engine::CallFunc::create(bindCallback([this, unit] {
            if (auto* viking = dynamic_cast<BQUnitBossVikingRider*>(unit)) viking->setRiderIdleAnimation("stand");
            unit->playIdleAnimation();
            BQUnitBossViking* mount = _dragon.get();
            // Set before takeOff, or onFlying would drop the event that this take-off brings.
            _dragonGone = true;
            if (mount != nullptr) {
                mount->takeOff();
                return;
            }
            // No dragon to fly away: the horn comes at once.
            engine::log("ERROR: skill %s: \"%s\" rode no viking dragon; its flight is left out", getId().c_str(),
                        unit->getName().c_str());
            // Without a dragon no flying event comes, and onFlying could not continue the chain.
            blowHorn();
        })),
        nullptr));
    // Runs beside the "toIdle" sequence above: after its delay the rider drops 11 points and
    // shifts 3 to the left.
    unit->runAction(engine::Sequence::create(engine::DelayTime::create(kDropDelay),
                                             engine::MoveBy::create(kDropTime, kDrop), nullptr));
}

void BQSkillBossVikingDragonOutController::onFlying()
{
    BQUnitBossViking* dragon = _dragonGone ? _dragon.get() : nullptr;
    if (dragon == nullptr) return;
    // One flight away: the dragon leaves the level at its end.
    _dragon.reset(nullptr);
    BQSkillTrace::record(this, "dragon away");
    // The dragon leaves the way it faces: by (400, 300), or by (-400, 300) when mirrored.
    const Vec2 away(dragon->isFlippedX() ? -kFlyAway.x : kFlyAway.x, kFlyAway.y);
    // blowHorn comes before the removal because both belong to the dragon's own sequence. The
    // removal captures the dragon directly, as _dragon is already empty by then.
    dragon->runAction(engine::Sequence::create(engine::MoveBy::create(kFlyAwayTime, away),
                                               engine::CallFunc::create(bindCallback([this] { blowHorn(); })),
                                               engine::CallFunc::create([dragon] { dragon->removeUnit(false); }),
                                               nullptr));
}

void BQSkillBossVikingDragonOutController::blowHorn()
{
    BQUnit* unit = rider();
    if (unit == nullptr) return;
    BQSkillTrace::record(this, "horn");
    // The rider has no mount from here until breakOut seats it on the ice dragon.
    unit->setHost(nullptr);
    unit->setFreeStanding(true);
    unit->stopAnimations();
    const Value& sound = BQUtils::getValue(_settings, "sound_horn");
    if (sound.getType() == Value::Type::MAP) playSounds(sound.asValueMap());
    // The tremble waits for the whole "callBoss" animation and then for the pause after it.
    unit->runAction(engine::Sequence::create(animationOf(unit, "callBoss"), engine::DelayTime::create(kAfterHorn),
                                             engine::CallFunc::create(bindCallback([this] { tremble(); })), nullptr));
}

void BQSkillBossVikingDragonOutController::tremble()
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    BQUnit* unit = rider();
    if (scene == nullptr || unit == nullptr) return;
    BQSkillTrace::record(this, "tremble");
    const Value& sound = BQUtils::getValue(_settings, "sound_break");
    if (sound.getType() == Value::Type::MAP) playSounds(sound.asValueMap());
    unit->runAction(engine::RepeatForever::create(trembleStep(kTrembleStep, 1.0f)));
    auto* camouflage = dynamic_cast<BQGameObject*>(scene->getObjectById(kCamouflageId));
    _camouflage.reset(camouflage);
    // The camouflage keeps the time when it exists; otherwise the rider's node takes over below,
    // so breakOut is scheduled either way.
    engine::Node* clock = camouflage;
    if (camouflage != nullptr) {
        camouflage->runAction(engine::RepeatForever::create(trembleStep(kTrembleStep, 2.0f)));
    } else {
        engine::log("ERROR: skill %s: no object \"%s\" in the level: nothing breaks", getId().c_str(), kCamouflageId);
        clock = unit->getScheduleNode();
    }
    runTimeline(clock, {{kTrembleTime, [this] { breakOut(); }}});
    // As long as the wait for breakOut, so the gentle shake ends where the stronger one of 0.7 s
    // begins.
    shake(kTrembleTime, 0.6f);
}

void BQSkillBossVikingDragonOutController::breakOut()
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    BQUnit* unit = rider();
    if (scene == nullptr || unit == nullptr) return;
    BQSkillTrace::record(this, "break out");
    unit->stopAnimations();
    shake(0.7f, 5.0f);
    // The reference may have emptied during the tremble; then the cracks and shards are skipped
    // and the ice dragon still comes.
    if (BQGameObject* camouflage = _camouflage.get()) {
        if (BQGameObject* cracks = burst(camouflage, kCracksFile, Vec2())) {
            playAnimation(cracks, "run", false);
            // With its anchor and position both at zero, the figure's lower left corner lies on
            // that of the camouflage.
            cracks->setAnchorPoint(Vec2());
            cracks->runAction(engine::FadeOut::create(kFadeTime));
        }
        for (const Vec2& point : kShards) {
            if (BQGameObject* shard = burst(camouflage, kShardFile, point)) {
                // Each of the seven shards plays once and takes itself off the camouflage, so none
                // is left behind.
                shard->runAction(engine::Sequence::create(animationOf(shard, "run"), engine::RemoveSelf::create(), nullptr));
            }
        }
        // Faded but not removed here, so canExecute can still find the object; that is why finish
        // has to put this skill to sleep.
        camouflage->runAction(engine::FadeOut::create(kFadeTime));
    }
    auto* dragon = dynamic_cast<BQUnitMegaBossDragon*>(
        scene->spawnUnit(kIceDragonKey, 0, kIceDragonPlace, true, 0, "spawn", 1));
    if (dragon == nullptr) {
        engine::log("ERROR: skill %s: no ice dragon \"%s\": the second stage has no dragon", getId().c_str(),
                    kIceDragonKey);
        // The rise, the dragon's line and the cannons all need the ice dragon, so the chain goes
        // straight to finish once the fade is over.
        runTimeline(unit->getScheduleNode(), {{kFadeTime, [this] { finish(); }}});
        return;
    }
    _iceDragon.reset(dragon);
    BQSkillTrace::record(this, "ice dragon");
    // Invisible at first: it fades in over the same time in which the camouflage fades out, and
    // only then rises.
    dragon->setOpacity(0);
    dragon->runAction(engine::Sequence::create(engine::FadeIn::create(kFadeTime),
                                               engine::CallFunc::create(bindCallback([this] { rise(); })), nullptr));
    dragon->attachSpikes(kSpikesFrame, 0.0f);
    unit->stopAnimations();
    if (BQExoSkeletonAttachPoint* point = dragon->getBossAttachPoint()) {
        unit->retain();
        // The same retained move as in jumpOff, but the position is now a fixed one in the attach
        // point's space.
        unit->removeFromParentAndCleanup(false);
        point->addChild(unit);
        unit->setPosition(kRiderOnIceDragon);
        unit->release();
    }
    // Done even without an attach point: the ice dragon then owns the rider, who stays where it
    // stood.
    dragon->addOwnedUnit(unit);
    unit->setFreeStanding(false);
    dragon->retain();
    // Cleanup here would stop the fade-in started above, and with it the call to rise at its end.
    dragon->removeFromParentAndCleanup(false);
    scene->addToDecals(dragon, kIceDragonZOrder);
    dragon->release();
}

void BQSkillBossVikingDragonOutController::rise()
{
    BQUnitMegaBossDragon* dragon = _iceDragon.get();
    if (dragon == nullptr) return;
    // A relative move: a dragon at y 539 ends at y 639. The line waits until it has come to rest.
    dragon->runAction(engine::Sequence::create(engine::DelayTime::create(kRiseDelay),
                                               engine::MoveBy::create(kRiseTime, kRise),
                                               engine::CallFunc::create(bindCallback([this] { dragonLine(); })),
                                               nullptr));
}

void BQSkillBossVikingDragonOutController::dragonLine()
{
    BQUnit* unit = rider();
    if (unit == nullptr) return;
    const Value& place = BQUtils::getValue(_settings, "taunt_position");
    const Value& arrow = BQUtils::getValue(_settings, "unit_position");
    if (_taunt != nullptr && place.getType() == Value::Type::MAP && arrow.getType() == Value::Type::MAP) {
        // Changed as a copy and set back as a whole. Without "animation_loop" the taunt is left
        // with "talks" as its start animation, and the two positions move the text and its arrow
        // for the ice dragon.
        ValueMap settings = _taunt->getSettings();
        settings.erase("animation_loop");
        settings["animation_start"] = Value("talks");
        settings["position"] = place;
        settings["unit_position"] = arrow;
        _taunt->setSettings(settings);
        sayTaunt(BQUtils::getValue(_settings, "show_dragon_taunt").asString());
    } else if (_taunt != nullptr) {
        // A missing taunt is skipped silently; only missing positions are reported. The cannons
        // follow after the same wait in both cases.
        engine::log("ERROR: skill %s: no \"taunt_position\" or \"unit_position\": the ice dragon's line is left out",
                    getId().c_str());
    }
    runTimeline(unit->getScheduleNode(), {{kLineTime, [this] { setUpCannons(); }}});
}

void BQSkillBossVikingDragonOutController::setUpCannons()
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    BQUnit* unit = rider();
    if (scene == nullptr || unit == nullptr) return;
    const Value& settings = BQUtils::getValue(_settings, "cannon_controller");
    // Settings that are no map, a failed creation and an object of another kind all end as null
    // here, and share the one error below.
    auto* cannons = settings.getType() == Value::Type::MAP
                        ? dynamic_cast<BQCOCannonController*>(scene->addCommonObject(settings.asValueMap(), Vec2()))
                        : nullptr;
    if (cannons != nullptr) {
        BQSkillTrace::record(this, "cannons");
        cannons->setBoss(_iceDragon.get());
    } else {
        engine::log("ERROR: skill %s: no cannon controller in \"cannon_controller\": no cannons", getId().c_str());
    }
    // Scheduled with or without cannons, so a level that lacks them still reaches finish.
    runTimeline(unit->getScheduleNode(), {{kCannonsTime, [this] { finish(); }}});
}

bool BQSkillBossVikingDragonOutController::setSkillAsleep(BQGameObject* object, const char* key, bool asleep)
{
    // A null object is treated like a missing skill: both are logged and answered with false.
    BQSkill* skill = object != nullptr ? object->getSkillByKey(key) : nullptr;
    if (skill == nullptr) {
        engine::log("ERROR: skill %s: \"%s\" has no skill \"%s\"", getId().c_str(),
                    object != nullptr ? object->getName().c_str() : "", key);
        return false;
    }
    // The skill stays on its owner and is only switched, so it can be woken again by the same key.
    skill->setDummy(asleep);
    return true;
}

void BQSkillBossVikingDragonOutController::finish()
{
    if (_taunt != nullptr) {
        restoreTauntLines();
    }
    // This part does not depend on the ice dragon: the rider comes back into play even when
    // breakOut could not spawn one.
    if (BQUnit* unit = rider()) {
        unit->activate();
        // The dragon this attack flies is gone, so it sleeps from now on, while the rider's waves
        // wake up.
        setSkillAsleep(unit, "boss_viking_dragon_fly_attack", true);
        setSkillAsleep(unit, "launch_waves", false);
    }
    if (BQUnitMegaBossDragon* dragon = _iceDragon.get()) {
        setSkillAsleep(dragon, "mega_boss_dragon_horn", false);
        setSkillAsleep(dragon, "mega_boss_dragon_freeze", false);
        // Woken and also started at once. The second lookup needs no null test, since true means
        // the skill was found.
        if (setSkillAsleep(dragon, "launch_waves", false)) dragon->getSkillByKey("launch_waves")->start();
        for (BQUnit* owned : dragon->getUnits()) {
            // Only the owned unit with this name becomes targetable; the rider, owned by the same
            // dragon, is left as it is.
            if (owned->getName() == kDummyName) owned->setCanBeTargeted(true);
        }
    }
    // Its wave and its trigger would start the switch again at once: a second ice dragon, more cannons.
    setDummy(true);
    BQSkillCutscene::finish();
}
