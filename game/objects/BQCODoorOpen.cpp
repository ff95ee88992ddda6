/*
 * Stages the opening of a door as a chain of timed steps, each started by an action on the door
 * itself. init places the scenery; openDoor distorts the door for 1.1666 seconds and then calls
 * onDoorOpened, which swaps it for other figures and calls finishOpening 2 seconds later.
 * finishOpening ends the skill and removes the door after 1 more second, about 4.17 seconds from
 * the start. The door must stay in the scene until then, even hidden, because it carries the
 * timers and lends its animations to other figures.
 */
#include "game/objects/BQCODoorOpen.h"

#include "engine/foundation/Log.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/SpriteFrameCache.h"
#include "game/app/BQGameSoundEngine.h"
#include "game/app/BQUtils.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQLayerEntities.h"
#include "game/gameplay/BQShake.h"
#include "game/objects/BQCommonObjectTrace.h"
#include "game/skills/BQSkill.h"

using engine::Vec2;

namespace {

constexpr const char* kDoorFrame = "Stage1_door.png";
constexpr const char* kOpenDoorFrame = "Stage1_doorOpen.png";
constexpr const char* kPortalMaskFrame = "Stage1_portalMask.png";
constexpr const char* kDoorAnimations = "stage1_chains_animations.plist";
constexpr const char* kFireAnimations = "stage1_fire_deco_animations.plist";
constexpr const char* kDirtAnimations = "stage1_bridge_dirt_animations.plist";
constexpr const char* kSmokeAnimations = "stage1_bridge_smoke_animations.plist";
constexpr const char* kDoorSound = "level1_great_dwarf_door";
constexpr const char* kSkillId = "door_open";
const Vec2 kDoorAnchor(1.0f, 0.0f);
// Places in the scene, since the fires, the mask and the figures of the burst go into the scene's
// layers; they do not move with the door.
const Vec2 kFires[] = {Vec2(609.0f, 434.0f), Vec2(806.0f, 344.0f)};
constexpr float kFireHeight = 100.0f;
const Vec2 kPortalMask(928.5f, 441.0f);
const Vec2 kPortalMaskAnchor(0.5f, 0.375f);
// Relative to the portal mask, whose child the chains become.
const Vec2 kChains(345.0f, 318.0f);
const Vec2 kStrainSkew(-12.0f, 0.0f);
const Vec2 kStrainScale(0.935f, 0.973f);
constexpr float kStrainShake = 0.3f;
constexpr float kBurstShake = 2.0f;
const Vec2 kOpenDoor(762.0f, 390.0f);
constexpr float kBounceTime = 0.066f;
const Vec2 kLeftWing(700.0f, 450.0f);
const Vec2 kLeftWingAnchor(0.5f, 0.171f);
const Vec2 kRightWing(898.0f, 357.0f);
const Vec2 kRightWingAnchor(0.5f, 0.156f);
// Each of these places is also in kSmoke, so dirt and smoke rise together there.
const Vec2 kDirt[] = {Vec2(642.0f, 430.0f), Vec2(723.0f, 377.0f), Vec2(860.0f, 320.0f)};
const Vec2 kSmoke[] = {Vec2(642.0f, 430.0f), Vec2(682.0f, 405.0f), Vec2(723.0f, 377.0f), Vec2(768.0f, 357.0f),
                       Vec2(813.0f, 337.0f), Vec2(860.0f, 320.0f), Vec2(896.0f, 336.0f), Vec2(921.0f, 355.0f),
                       Vec2(946.0f, 372.0f), Vec2(965.0f, 392.0f)};

// A missing frame leaves the sprite empty, logged.
void showFrame(engine::Sprite* sprite, const char* frame)
{
    if (engine::SpriteFrameCache::getInstance()->getSpriteFrameByName(frame) == nullptr) {
        engine::log("ERROR: BQCODoorOpen: no frame %s", frame);
        return;
    }
    sprite->setSpriteFrame(frame);
}

BQGameObject* figureWithFrame(const char* frame)
{
    BQGameObject* figure = BQGameObject::create();
    showFrame(figure, frame);
    return figure;
}

// The door's own animation of the name played on another figure: for ever, or once and then gone.
void playDoorAnimation(BQGameObject* door, engine::Node* figure, const char* name, bool forever)
{
    // The action comes from the door's loaded animations but runs on the figure, which has loaded
    // none itself.
    engine::ActionInterval* animate = door->createAnimate(name);
    if (animate == nullptr || animate->getDuration() <= 0.0f) {
        engine::log("ERROR: BQCODoorOpen: the door has no animation %s", name);
        return;
    }
    figure->runAction(forever ? static_cast<engine::Action*>(engine::RepeatForever::create(animate)) : animate);
}

void loop(BQGameObject* object, const std::string& name)
{
    // Unlike playDoorAnimation this uses the object's own animations and skips a missing or empty
    // one without a log line.
    engine::ActionInterval* animate = object->createAnimate(name);
    if (animate != nullptr && animate->getDuration() > 0.0f) object->runAction(engine::RepeatForever::create(animate));
}

} // namespace

bool BQCODoorOpen::init(engine::ValueMap settings, Vec2 position, BQTarget* target, BQUnit* owner)
{
    if (!BQCommonObject::init(std::move(settings), position, target, owner)) return false;
    showFrame(this, kDoorFrame);
    setAnchorPoint(kDoorAnchor);
    // openDoor and addDoorWings later draw "loop", "left" and "right" from this set, so it must be
    // loaded before them.
    loadAnimations(kDoorAnimations);
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    BQGameObject* fires[2] = {nullptr, nullptr};
    for (int index = 0; index < 2; ++index) {
        fires[index] = BQGameObject::create();
        fires[index]->setPosition(kFires[index]);
        fires[index]->setHeight(kFireHeight);
        fires[index]->loadAnimations(kFireAnimations);
        loop(fires[index], "run");
        if (scene != nullptr) scene->addToEntities(fires[index], 0);
    }
    _fire1 = fires[0];
    _fire2 = fires[1];
    _portalMask = figureWithFrame(kPortalMaskFrame);
    _portalMask->setPosition(kPortalMask);
    _portalMask->setAnchorPoint(kPortalMaskAnchor);
    if (scene != nullptr) scene->addToEntities(_portalMask, 0);
    return true;
}

void BQCODoorOpen::openDoor()
{
    // A second start of the cutscene finds the door already on its way.
    if (_opening) return;
    // Nothing clears this again: the door opens once in its life.
    _opening = true;
    BQCommonObjectTrace::record(this, "open");
    BQGameSoundEngine::getInstance()->playSound(kDoorSound);
    // Skew and scale run side by side for the same time; only the skew carries the callback, so
    // the burst comes once.
    runAction(BQUtils::sequenceWithCallback(engine::SkewTo::create(kStrainTime, kStrainSkew.x, kStrainSkew.y),
                                            [this] { onDoorOpened(); }));
    // The anchor is the lower right corner, so the door shrinks towards it: one that is 200 wide
    // ends 187 wide, its left edge 13 further in.
    runAction(engine::ScaleTo::create(kStrainTime, kStrainScale.x, kStrainScale.y));
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene != nullptr) {
        // This shake is given the same time as the strain, so it is due to end when the burst
        // starts its own.
        if (BQShake* shake = BQShake::create(kStrainTime, kStrainShake, 0.0f)) scene->runAction(shake);
    }
    _chains = BQGameObject::create();
    _chains->setPosition(kChains);
    playDoorAnimation(this, _chains, "loop", true);
    _portalMask->addChild(_chains);
}

void BQCODoorOpen::onDoorOpened()
{
    putOutFires();
    if (_chains != nullptr) {
        _chains->removeFromParentAndCleanup(true);
        _chains = nullptr;
    }
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    BQGameObject* openDoor = figureWithFrame(kOpenDoorFrame);
    openDoor->setPosition(kOpenDoor);
    if (scene != nullptr) scene->addToDecals(openDoor);
    // Up 2 and back 1: the open door settles at (762, 391) after 0.132 seconds.
    openDoor->runAction(engine::Sequence::create(engine::MoveBy::create(kBounceTime, Vec2(0.0f, 2.0f)),
                                                 engine::MoveBy::create(kBounceTime, Vec2(0.0f, -1.0f)), nullptr));
    // Hidden, not removed: the finish timer below runs on the door, and the wings take their
    // animations from it.
    setVisible(false);
    if (scene != nullptr) {
        if (BQShake* shake = BQShake::create(kBurstTime, kBurstShake, 0.0f)) scene->runAction(shake);
    }
    runAction(BQUtils::delayedCallback([this] { finishOpening(); }, kFinishDelay));
    addDoorWings();
    for (const Vec2& place : kDirt) addBridgeDirt(place);
    for (const Vec2& place : kSmoke) addBridgeSmoke(place);
}

void BQCODoorOpen::putOutFires()
{
    for (BQGameObject* fire : {_fire1, _fire2}) {
        // The pointers are null after the first call, so a second one does nothing.
        if (fire == nullptr) continue;
        fire->stopAllActions();
        engine::ActionInterval* off = fire->createAnimate("off");
        // A fire without "off" gets an empty delay instead: a null first argument would end the
        // sequence's argument list, and the fire would not be removed.
        fire->runAction(engine::Sequence::create(off != nullptr ? static_cast<engine::FiniteTimeAction*>(off)
                                                                : engine::DelayTime::create(0.0f),
                                                 engine::RemoveSelf::create(true), nullptr));
    }
    // The fires now remove themselves, so kept pointers would soon point at objects that are gone.
    _fire1 = nullptr;
    _fire2 = nullptr;
}

void BQCODoorOpen::addDoorWings()
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene == nullptr) return;
    BQGameObject* left = BQGameObject::create();
    left->setPosition(kLeftWing);
    left->setAnchorPoint(kLeftWingAnchor);
    scene->addToDecals(left);
    // The wings get no removal step here, unlike the puffs, which end themselves.
    playDoorAnimation(this, left, "left", false);
    BQGameObject* right = BQGameObject::create();
    right->setPosition(kRightWing);
    right->setAnchorPoint(kRightWingAnchor);
    scene->addToEntities(right, 0);
    playDoorAnimation(this, right, "right", false);
}

void BQCODoorOpen::addBridgeDirt(const Vec2& position)
{
    addPuff(kDirtAnimations, position);
}

void BQCODoorOpen::addBridgeSmoke(const Vec2& position)
{
    addPuff(kSmokeAnimations, position);
}

void BQCODoorOpen::addPuff(const char* animationFile, const Vec2& position)
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene == nullptr) return;
    BQGameObject* puff = BQGameObject::create();
    puff->setPosition(position);
    puff->loadAnimations(animationFile);
    scene->addToEntities(puff, 0);
    // The sequence ends the puff by itself, so no pointer to it is kept and nothing has to clear
    // it up when the door goes.
    puff->runAction(engine::Sequence::create(engine::DelayTime::create(kPuffDelay),
                                             BQUtils::createAnimateStep(puff, "run", getKey()),
                                             engine::RemoveSelf::create(true), nullptr));
}

void BQCODoorOpen::finishOpening()
{
    BQCommonObjectTrace::record(this, "opened");
    if (BQSkill* skill = getSkill(kSkillId)) {
        skill->finish();
    } else {
        engine::log("ERROR: BQCODoorOpen: no skill \"%s\" to end; the door goes all the same", kSkillId);
    }
    // The callback must come before RemoveSelf, while the door still exists to be passed to the
    // layer.
    runAction(engine::Sequence::create(engine::DelayTime::create(kRemoveDelay), engine::CallFunc::create([this] {
                                           // Gone for good: later waves must not start its cutscene again.
                                           BQGameplayScene* scene = BQUtils::getGameplayScene();
                                           if (scene != nullptr && scene->getEntitiesLayer() != nullptr) {
                                               scene->getEntitiesLayer()->removeFromLevelEvents(this);
                                           }
                                       }),
                                       engine::RemoveSelf::create(true), nullptr));
}
