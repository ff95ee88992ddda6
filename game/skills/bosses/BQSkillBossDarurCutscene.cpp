/*
 * Plays the wall scene as a chain of timed callbacks in which each stage sets off the next. It
 * goes from tryStart through startCutscene, runTaunts, walkAway, afterWalkAway and destroyWall to
 * the flash, whose own sequence calls removeWallAndArchers and then moveZoom. From there two
 * strands run side by side: the camera's ends in closeScene, while the king's brings in Dizezu and
 * the hero. Nothing joins the strands but their timing, so a change to one wait has to be checked
 * against the other strand. Later stages look up the scene and Dizezu again, since either may be
 * gone after a wait.
 */
#include "game/skills/bosses/BQSkillBossDarurCutscene.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/EventCustom.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/EventListenerCustom.h"
#include "engine/foundation/Log.h"
#include "engine/scene/ActionEase.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/Layer.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQTower.h"
#include "game/entities/BQUnit.h"
#include "game/entities/BQUnitFactory.h"
#include "game/gameplay/BQGameObject.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQShake.h"
#include "game/gameplay/PanZoomLayer.h"
#include "game/gui/BQLayerGUI.h"
#include "game/objects/BQCommonObject.h"
#include "game/objects/BQCommonObjectFactory.h"
#include "game/skills/BQSkillTrace.h"
#include "game/skills/BQSkillUnitTaunt.h"
#include "game/skills/bosses/BQSkillDizezuShoot.h"

#include <cstdlib>
#include <utility>
#include <vector>

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

const Vec2 kFirstCamera(-972.0f, 220.0f);
// Points up and down the wall, from y 733 to y 103, just beyond the middle line at x 1024; each
// gets one smoke in destroyWall.
const Vec2 kSmokes[] = {{1030.75f, 732.74f}, {1076.69f, 724.98f}, {1034.39f, 676.46f}, {1076.08f, 652.15f},
                        {1040.85f, 613.47f}, {1077.20f, 592.72f}, {1036.67f, 536.33f}, {1073.15f, 515.29f},
                        {1039.91f, 484.40f}, {1069.53f, 474.74f}, {1135.27f, 445.99f}, {1072.60f, 437.12f},
                        {1035.68f, 409.60f}, {1034.73f, 358.28f}, {1068.22f, 350.47f}, {1078.42f, 313.33f},
                        {1037.27f, 299.52f}, {1034.32f, 261.25f}, {1095.89f, 208.66f}, {1050.31f, 197.85f},
                        {1051.41f, 154.37f}, {1096.40f, 158.60f}, {1094.80f, 112.40f}, {1045.65f, 102.82f}};
const char* const kSmokeAnimations = "dizezu_wall_smoke_animations.plist";
const char* const kTeleporterAnimations = "dizezu_teleporter_animations.plist";
const Vec2 kTeleporter(948.0f, 403.0f);
const Vec2 kHeroRally(963.0f, 540.0f);
// Pan bounds for the slide: x from -1536 to 512, which is kLeftHalf's -512 to 512 widened by one
// map half of 1024 on the left.
const engine::Rect kBothHalves(-1536.0f, -384.0f, 2048.0f, 768.0f);
const engine::Rect kLeftHalf(-512.0f, -384.0f, 1024.0f, 768.0f);

ValueMap sound(const char* id)
{
    return ValueMap{{"id", Value(id)}};
}

} // namespace

bool BQSkillBossDarurCutscene::init(BQGameObject* owner, ValueMap settings)
{
    if (!BQSkillCutscene::init(owner, std::move(settings))) return false;
    _setGold = true;
    _wave = BQUtils::getValue(_settings, "wave").asInt();
    _updateGold = BQUtils::getValue(_settings, "update_gold").asInt();
    // Kept only when it is a map; otherwise _ray stays empty and addRay logs an error instead of
    // striking.
    const Value& ray = BQUtils::getValue(_settings, "ray");
    if (ray.getType() == Value::Type::MAP) _ray = ray.asValueMap();
    for (const Value& point : BQUtils::getValue(_settings, "archers").asValueVector()) {
        if (point.getType() == Value::Type::MAP) addArcher(BQUtils::getVec2(point.asValueMap()));
    }
    // Without an owner the init still succeeds, but there is neither a node to place the archers
    // from nor a wave listener.
    if (_owner == nullptr) return true;
    // The level is still loading: the top layer takes the archers on the first frame it runs.
    _owner->getScheduleNode()->runAction(BQUtils::delayedCallback(bindCallback([this] {
        BQGameplayScene* scene = BQUtils::getGameplayScene();
        if (scene == nullptr) return;
        for (BQUnit* archer : _archers) {
            // The parent check keeps an archer that already sits in a layer from being added a
            // second time.
            if (archer->getParent() == nullptr) scene->addToTop(archer, 0);
        }
    }), 0.0f));
    auto* listener = engine::EventListenerCustom::create("bq_event_next_wave", [this](engine::EventCustom* event) {
        // The event carries the wave number as text. A text that is no number reads as 0, and a
        // null one is ignored.
        const char* text = static_cast<const char*>(event->getUserData());
        if (text != nullptr && armOnWave(std::atoi(text), _wave)) tryStart();
    });
    _owner->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, _owner);
    setEventListener(listener);
    return true;
}

// Only creates the archer and holds it in the list; the first-frame action in init puts it on
// screen. A unit that can't be created is left out, so the list may be shorter than "archers".
void BQSkillBossDarurCutscene::addArcher(const Vec2& position)
{
    BQUnit* archer = BQUnitFactory::getInstance()->createUnit(kArcherKey, position, nullptr, 0, 0, 0, 1);
    if (archer == nullptr) return;
    _archers.pushBack(archer);
}

BQSkillDizezuShoot* BQSkillBossDarurCutscene::spell() const
{
    BQUnit* dizezu = ally();
    auto* shoot = dizezu != nullptr ? dynamic_cast<BQSkillDizezuShoot*>(dizezu->getSkill(kSpellId)) : nullptr;
    // Logged only when Dizezu is there without the spell. With Dizezu gone the result is a quiet
    // null, so callers test it either way.
    if (dizezu != nullptr && shoot == nullptr) {
        engine::log("ERROR: skill %s: \"%s\" has no spell \"%s\"", getId().c_str(), kAllyId, kSpellId);
    }
    return shoot;
}

void BQSkillBossDarurCutscene::tryStart()
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    // Ends the retry loop too: once the scene plays or the level is gone, no further try is
    // queued.
    if (_owner == nullptr || scene == nullptr || isPlaying()) return;
    BQUnit* dizezu = ally();
    // Either actor in the middle of a skill holds the scene back, as the scene takes over the
    // animations of both.
    const bool busy = _owner->isExecutingSkill() || (dizezu != nullptr && dizezu->isExecutingSkill());
    if (scene->isCurrentWaveFinished() && !scene->hasLivingEnemies() && !busy) {
        BQSkillTrace::record(this, "wave cleared");
        startCutscene(true);
        return;
    }
    runTimeline(_owner->getScheduleNode(), {{kRetryDelay, [this] { tryStart(); }}});
}

// Silences the fight, starts the base cutscene and moves the camera. The waits add up: the camera
// rests 1.5 s and moves for 2 s, the zoom starts at 3.5 s and runTaunts follows at 4.5 s.
void BQSkillBossDarurCutscene::startCutscene(bool setGold)
{
    if (_owner == nullptr) return;
    if (BQUnit* dizezu = ally()) {
        for (const char* id : {kSpellId, kFightTauntId}) {
            // Dizezu's spell and fight taunt stay dummies for the whole scene; closeScene turns
            // both back on, so the two places must name the same skills.
            if (BQSkill* skill = dizezu->getSkill(id)) skill->setDummy(true);
        }
    }
    _setGold = setGold;
    start();
    for (BQUnit* archer : _archers) {
        archer->cancelAllSkills(false);
        // The archers stop fighting and count as removed from here on, but their nodes stay on the
        // wall until the flash hides their going in removeWallAndArchers.
        archer->setRemoved(true);
    }
    // Runs on the king himself, so it has to fire before runTaunts stops the king's actions at 4.5
    // s; a delay longer than that would lose the gold change.
    if (_setGold) _owner->runAction(BQUtils::delayedCallback(bindCallback(goldChange()), 1.0f));
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    PanZoomLayer* camera = scene != nullptr ? scene->getCamera() : nullptr;
    if (camera == nullptr) return;
    camera->runAction(engine::Sequence::create(engine::DelayTime::create(1.5f),
                                               engine::MoveTo::create(2.0f, kFirstCamera), nullptr));
    camera->runAction(engine::Sequence::create(
        engine::DelayTime::create(3.5f), engine::CallFunc::create(bindCallback([] {
            if (BQGameplayScene* level = BQUtils::getGameplayScene()) level->zoomCameraTo(false, 1.0f, 1.0f);
        })),
        engine::DelayTime::create(1.0f), engine::CallFunc::create(bindCallback([this] { runTaunts(); })), nullptr));
}

// The difference is worked out now and added later. With "update_gold" 500 and 320 in hand the
// change is 180; if 20 more are earned during the wait, the player ends with 520, not 500. The
// change is negative when the player has more than "update_gold", and 0 without a scene.
std::function<void()> BQSkillBossDarurCutscene::goldChange()
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    const int change = scene != nullptr ? _updateGold - scene->getGold() : 0;
    return [this, change] {
        if (BQGameplayScene* level = BQUtils::getGameplayScene()) level->addGold(change);
        BQSkillTrace::record(this, "gold");
    };
}

void BQSkillBossDarurCutscene::runTaunts()
{
    _owner->stopAllActions();
    if (BQUnit* dizezu = ally()) dizezu->setBaseIdleAnimation("idle");
    if (BQSkillDizezuShoot* shoot = spell()) shoot->retreat();
    // Waits count from the step before, so the lines fall at 0.75, 3.75, 6.75 and 9.75 s and the
    // walk at 12.75 s. The steps run on the schedule node rather than on the king, because
    // kingIdle stops the king's actions partway through.
    runTimeline(_owner->getScheduleNode(),
                {{0.75f, [this] { turnCameraOnNarrowScreen("s16-a-right"); allySays("loopIn", "loop"); }},
                 {2.5f, [this] {
                      if (BQUnit* dizezu = ally()) {
                          dizezu->stopAnimations();
                          dizezu->runAction(BQUtils::createAnimateStep(dizezu, "loopEnd", getId()));
                      }
                      hideLine(allyEndTaunt());
                      turnCameraOnNarrowScreen("s16-a-left");
                  }},
                 {0.5f, [this] { kingSays(); }},
                 {2.5f, [this] { kingIdle(); turnCameraOnNarrowScreen("s16-a-right"); }},
                 {0.5f, [this] { allySays("charge1InGreenWall", "readyLoopGreen"); }},
                 {2.5f, [this] { hideLine(allyEndTaunt()); turnCameraOnNarrowScreen("s16-a-left"); }},
                 {0.5f, [this] { kingSays(); }},
                 {2.5f, [this] { kingIdle(); }},
                 {0.5f, [this] { walkAway(); }}});
}

// Plays the first animation once and then loops the second until a later step stops the
// animations. The loop's name is copied into a string because the callback runs after this method
// has returned.
void BQSkillBossDarurCutscene::allySays(const char* animation, const char* loop)
{
    if (BQUnit* dizezu = ally()) {
        dizezu->stopAnimations();
        const std::string looped = loop;
        dizezu->runAction(engine::Sequence::create(BQUtils::createAnimateStep(dizezu, animation, getId()),
                                                   engine::CallFunc::create([dizezu, looped] {
                                                       playAnimation(dizezu, looped, true);
                                                   }),
                                                   nullptr));
    }
    sayNextLine(allyEndTaunt());
}

void BQSkillBossDarurCutscene::kingSays()
{
    playAnimation(_owner, "taunt", true);
    sayNextLine(findTaunt(kEndTauntId));
}

void BQSkillBossDarurCutscene::kingIdle()
{
    // Ends the looping "taunt" before the idle pose starts, so that the two don't play over each
    // other.
    _owner->stopAllActions();
    if (auto* king = dynamic_cast<BQUnit*>(_owner)) king->playIdleAnimation();
    hideLine(findTaunt(kEndTauntId));
}

void BQSkillBossDarurCutscene::walkAway()
{
    BQSkillTrace::record(this, "walk away");
    playAnimation(_owner, "walk", true);
    _owner->flipX(true);
    // The callback is the last step of the walk, so the wall's part begins only once the king has
    // covered his 150 points.
    _owner->runAction(engine::Sequence::create(engine::MoveBy::create(1.5f, Vec2(-150.0f, 0.0f)),
                                               engine::CallFunc::create(bindCallback([this] { afterWalkAway(); })),
                                               nullptr));
}

void BQSkillBossDarurCutscene::afterWalkAway()
{
    if (BQGameplayScene* scene = BQUtils::getGameplayScene()) {
        scene->runAction(engine::Sequence::create(engine::DelayTime::create(1.0f), BQShake::create(3.5f, 2.0f, 1.0f),
                                                  nullptr));
    }
    // Without Dizezu the wall still falls: the flash leads on to the end of the scene.
    BQUnit* dizezu = ally();
    // The wall's fall is timed on Dizezu's schedule node when he is there and on the king's
    // otherwise, so the scene goes on in both cases.
    engine::Node* breaker = dizezu != nullptr ? dizezu->getScheduleNode() : _owner->getScheduleNode();
    breaker->runAction(BQUtils::delayedCallback(bindCallback([this] { destroyWall(); }), 1.5f));
    engine::Node* entities = BQUtils::getGameplayLayer("entities");
    if (entities != nullptr && _owner->getParent() != entities) {
        // The extra reference keeps the king alive between leaving one parent and joining the
        // next. Removing him without cleanup keeps his running actions, among them the sequence
        // this call comes from.
        _owner->retain();
        _owner->removeFromParentAndCleanup(false);
        entities->addChild(_owner, 0);
        _owner->release();
    }
    // Waits as long as the wall does, then puts the king at his new place in practically one step;
    // the long walk in moveZoom starts from there.
    _owner->runAction(engine::Sequence::create(engine::DelayTime::create(1.5f),
                                               engine::MoveTo::create(0.01f, Vec2(750.0f, 350.0f)), nullptr));
}

// Starts the smoke, the flash and the rays together. The flash carries the scene onward, so it is
// created before the early return for a missing Dizezu, who is needed only for the later rays and
// his closing animation.
void BQSkillBossDarurCutscene::destroyWall()
{
    BQSkillTrace::record(this, "wall breaks");
    playSounds(sound("level16_walldestruction"));
    if (BQGameplayScene* scene = BQUtils::getGameplayScene()) {
        for (const Vec2& point : kSmokes) {
            BQGameObject* smoke = BQGameObject::create();
            if (smoke == nullptr) continue;
            smoke->loadAnimations(kSmokeAnimations);
            smoke->setPosition(point);
            smoke->setOpacity(0);
            scene->addToTop(smoke, 0);
            // Each smoke lasts 7 s: 1.5 in, 3.5 held, 2 out. It is at full strength from 1.5 to 5
            // s, which covers the moment about 3 s in when the wall is taken away.
            smoke->runAction(engine::Sequence::create(engine::FadeIn::create(1.5f), engine::DelayTime::create(3.5f),
                                                      engine::FadeOut::create(2.0f), engine::RemoveSelf::create(),
                                                      nullptr));
            if (smoke->hasAnimation("run")) {
                // Repeats until RemoveSelf in the other sequence takes the smoke out; the check
                // keeps a missing animation from being repeated.
                smoke->runAction(engine::RepeatForever::create(smoke->createShiftedAnimate("run", 0)));
            }
        }
    }
    createFlash();
    addRay(Vec2(1119.0f, 543.0f));
    addRay(Vec2(1080.0f, 150.0f));
    BQUnit* dizezu = ally();
    if (dizezu == nullptr) return;
    // Makes a step that strikes a group of points. The points are captured by value because the
    // steps run after this method has returned; the last step copies the helper itself for the
    // same reason.
    const auto rays = [this](std::vector<Vec2> points) {
        return [this, points] {
            for (const Vec2& point : points) addRay(point);
        };
    };
    // The waits add up to about 2.7 s, so the last ray strikes just before the flash removes the
    // wall at about 2.96 s.
    runTimeline(dizezu->getScheduleNode(),
                {{0.5f, rays({{1044.0f, 362.0f}})},
                 {0.5f, rays({{1091.0f, 554.0f}, {1111.0f, 270.0f}})},
                 {0.433f, rays({{1062.0f, 135.0f}})},
                 {0.433f, rays({{1109.0f, 243.0f}})},
                 {0.433f, rays({{1044.0f, 546.0f}})},
                 {0.133f, rays({{1045.0f, 112.0f}})},
                 {0.133f, rays({{1036.0f, 612.0f}, {1113.0f, 587.0f}, {1076.0f, 459.0f}, {1117.0f, 354.0f},
                                {1042.0f, 290.0f}, {1116.0f, 108.0f}})},
                 {0.133f, [this, rays] {
                      rays({{1070.0f, 12.0f}})();
                      if (BQUnit* unit = ally()) {
                          unit->stopAnimations();
                          unit->runAction(engine::Sequence::create(
                              BQUtils::createAnimateStep(unit, "outShot", getId()),
                              engine::CallFunc::create([unit] { unit->playIdleAnimation(); }), nullptr));
                      }
                  }}});
}

void BQSkillBossDarurCutscene::addRay(const Vec2& position)
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene == nullptr) return;
    if (_ray.empty()) {
        engine::log("ERROR: skill %s: no \"ray\" to strike the wall with", getId().c_str());
        return;
    }
    if (BQCommonObject* ray = BQCommonObjectFactory::getInstance()->create(_ray, position, nullptr, nullptr)) {
        scene->addToTop(ray, 0);
    }
}

// A white sheet over the screen whose sequence also drives the scene: removeWallAndArchers and
// moveZoom are called from nowhere else, so both callbacks must stay in it. It sits in the GUI
// layer, apart from the camera's layer. Three blinks of 0.13 s white and 0.067 s clear begin at
// 2.27 s, then it turns white again at about 2.86 s.
void BQSkillBossDarurCutscene::createFlash()
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    BQLayerGUI* gui = scene != nullptr ? scene->getGUILayer() : nullptr;
    if (gui == nullptr) return;
    const engine::Size size = engine::Director::getInstance()->getWinSize();
    engine::LayerColor* flash = engine::LayerColor::create(engine::RGBAByteColor(255, 255, 255, 255), size.width,
                                                           size.height);
    if (flash == nullptr) return;
    flash->setPosition(Vec2());
    flash->setOpacity(0);
    gui->addChild(flash, 0);
    engine::Vector<engine::FiniteTimeAction*> steps;
    steps.pushBack(engine::DelayTime::create(2.27f));
    for (int blink = 0; blink < 3; ++blink) {
        steps.pushBack(engine::FadeIn::create(0.0f));
        steps.pushBack(engine::DelayTime::create(0.13f));
        steps.pushBack(engine::FadeOut::create(0.0f));
        steps.pushBack(engine::DelayTime::create(0.067f));
    }
    steps.pushBack(engine::FadeIn::create(0.0f));
    steps.pushBack(engine::DelayTime::create(0.1f));
    // Called while the sheet is fully white, 0.1 s after it turned so and 0.233 s before it starts
    // to fade, so the wall and archers vanish unseen.
    steps.pushBack(engine::CallFunc::create(bindCallback([this] { removeWallAndArchers(); })));
    steps.pushBack(engine::DelayTime::create(0.233f));
    steps.pushBack(engine::FadeOut::create(1.83f));
    steps.pushBack(engine::CallFunc::create(bindCallback([this] { moveZoom(); })));
    // Transparent by now: nothing on screen changes.
    steps.pushBack(engine::RemoveSelf::create());
    flash->runAction(engine::Sequence::create(steps));
}

void BQSkillBossDarurCutscene::removeWallAndArchers()
{
    BQSkillTrace::record(this, "wall gone");
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    engine::Node* wall = scene != nullptr ? scene->getObjectById(kWallId) : nullptr;
    if (wall != nullptr) {
        wall->removeFromParentAndCleanup(true);
    } else {
        engine::log("ERROR: skill %s: no object \"%s\" to take down", getId().c_str(), kWallId);
    }
    // Takes the nodes off the screen first and drops the list's own references afterwards, so each
    // archer stays valid throughout the loop.
    for (BQUnit* archer : _archers) archer->removeFromParentAndCleanup(true);
    _archers.clear();
}

// Sets off the two closing strands. The king walks left from 2.5 to 9.5 s, is placed in his castle
// and starts to drink at 10 s, after which Dizezu's teleporter appears. The camera slides from 1
// to 6 s and calls closeScene at 17 s, whether or not the king's strand is done.
void BQSkillBossDarurCutscene::moveZoom()
{
    BQSkillTrace::record(this, "camera moves");
    _owner->runAction(engine::Sequence::create(
        engine::DelayTime::create(2.5f), engine::MoveBy::create(7.0f, Vec2(-690.0f, 0.0f)),
        engine::CallFunc::create([this] {
            _owner->flipX(false);
            _owner->setPosition(Vec2(100.0f, 503.0f));
        }),
        engine::MoveBy::create(0.5f, Vec2(27.0f, 0.0f)), engine::CallFunc::create(bindCallback([this] {
            // Ends the walking animation before the drink. It is the last step of its own
            // sequence, so nothing still to come is cut off.
            _owner->stopAllActions();
            _owner->runAction(engine::Sequence::create(
                BQUtils::createAnimateStep(_owner, "drink", getId()),
                engine::CallFunc::create(bindCallback([this] { appearDizezu(); })), nullptr));
        })),
        nullptr));
    if (_setGold) {
        // A fresh change is worked out from the gold held now, so gold earned since the first
        // setting is levelled out again.
        _owner->getScheduleNode()->runAction(BQUtils::delayedCallback(bindCallback(goldChange()), 1.0f));
    }
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    PanZoomLayer* camera = scene != nullptr ? scene->getCamera() : nullptr;
    if (camera == nullptr) return;
    // On a narrow screen the slide is scaled with the camera, so at a scale of 1.25 it covers 1280
    // points instead of 1024.
    const float x = BQUtils::isNarrowerThan4by3() ? camera->getScaleX() * 1024.0f : 1024.0f;
    // The bounds are widened right before the slide, which crosses from one half to the other. The
    // ease starts slowly: at rate 2 a quarter of the way is done at half time. The last wait takes
    // off the 6 s already spent, leaving 11, so the closing step comes at kCameraScript.
    camera->runAction(engine::Sequence::create(
        engine::DelayTime::create(1.0f), engine::CallFunc::create([camera] { camera->setPanBounds(kBothHalves); }),
        engine::EaseIn::create(engine::MoveBy::create(5.0f, Vec2(x, 0.0f)), 2.0f),
        engine::DelayTime::create(kCameraScript - 6.0f),
        engine::CallFunc::create(bindCallback([this] { closeScene(); })), nullptr));
}

// Hands the level back to the fight on the left half: bounds, towers, wave flags, then the actors'
// skills. Only towers strictly beyond x 1024 go. The skills are re-armed after finish, so they
// come back once the cutscene itself is over.
void BQSkillBossDarurCutscene::closeScene()
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene == nullptr) return;
    if (PanZoomLayer* camera = scene->getCamera()) camera->setPanBounds(kLeftHalf);
    // A copy: removing a tower changes the level's list.
    const engine::Vector<BQTower*> towers = scene->getTowers();
    for (BQTower* tower : towers) {
        if (tower->getPositionX() > kMiddleX) tower->removeFromGame();
    }
    finish();
    scene->cancelWaveCountdown();
    scene->showWaveFlags(0.0f);
    BQUnit* dizezu = ally();
    if (dizezu != nullptr) {
        dizezu->setBaseIdleAnimation("charingGreenIdle");
        dizezu->playIdleAnimation();
        rearmTaunt(dizezu, false);
    }
    rearmTaunt(_owner, true);
    if (BQSkillDizezuShoot* shoot = spell()) {
        // Undoes the dummy state set in startCutscene after resetting the cooldown, charge and
        // aim, so the spell starts afresh instead of from its state before the scene.
        shoot->resetCooldown();
        shoot->setCharged(false);
        shoot->setAimRight(false);
        shoot->setDummy(false);
    }
}

// Switches the fight taunt to its second set of texts and turns it on again. The king also gets a
// second bubble offset, written over the first in his settings, and a second arrow offset, applied
// only when it is given as a map.
void BQSkillBossDarurCutscene::rearmTaunt(BQGameObject* speaker, bool king)
{
    BQSkillUnitTaunt* taunt = findTaunt(speaker, kFightTauntId);
    if (taunt == nullptr) return;
    taunt->resetCooldown();
    taunt->setTauntTexts(BQUtils::getValue(taunt->getSettings(), "text2").asValueVector());
    if (king) {
        ValueMap settings = taunt->getSettings();
        settings["position_unit_offset"] = BQUtils::getValue(settings, "position_unit_offset2");
        const Value arrow = BQUtils::getValue(settings, "tooltip_arrow_offset2");
        taunt->setSettings(settings);
        if (arrow.getType() == Value::Type::MAP) taunt->setTooltipArrowOffset(BQUtils::getVec2(arrow.asValueMap()));
    }
    taunt->setDummy(false);
}

// Fades in the teleporter and sends the hero walking; the two don't wait for each other. Dizezu's
// arrival hangs on the teleporter's sequence, which calls endSpawnDizezu 2 s after it starts.
void BQSkillBossDarurCutscene::appearDizezu()
{
    BQSkillTrace::record(this, "teleporter");
    engine::Node* entities = BQUtils::getGameplayLayer("entities");
    BQGameObject* teleporter = BQGameObject::create();
    if (entities != nullptr && teleporter != nullptr) {
        teleporter->loadAnimations(kTeleporterAnimations);
        teleporter->setAnchorPoint(Vec2(0.5f, 0.138f));
        teleporter->setPosition(kTeleporter);
        teleporter->setOpacity(0);
        entities->addChild(teleporter, 0);
        _teleporter.reset(teleporter);
        if (teleporter->hasAnimation("loop")) {
            teleporter->runAction(engine::RepeatForever::create(teleporter->createAnimate("loop")));
        }
        teleporter->runAction(engine::Sequence::create(
            engine::FadeIn::create(0.5f), engine::DelayTime::create(1.5f),
            engine::CallFunc::create(bindCallback([this] { endSpawnDizezu(); })), nullptr));
    }
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    BQUnit* hero = scene != nullptr ? scene->getHero() : nullptr;
    if (hero == nullptr) return;
    // A hero with a speed of 50 or more sets out 2 s later than a slower one, who needs longer for
    // the same way.
    const float wait = hero->getSpeed() >= 50.0f ? 2.0f : 0.0f;
    _owner->runAction(BQUtils::delayedCallback(bindCallback([this] {
        BQGameplayScene* level = BQUtils::getGameplayScene();
        BQUnit* walker = level != nullptr ? level->getHero() : nullptr;
        if (walker == nullptr) return;
        const float width = static_cast<float>(static_cast<int>(walker->getContentSize().width));
        // Starts to the right of the rally point by the hero's width, cut to whole points, plus
        // 50: a hero 80 wide starts at x 1093 and walks left to 963.
        walker->setPosition(Vec2(width + 50.0f + kHeroRally.x, kHeroRally.y));
        walker->moveToRallyPoint(kHeroRally, false, true);
        BQSkillTrace::record(this, "hero walks");
    }), wait));
}

void BQSkillBossDarurCutscene::endSpawnDizezu()
{
    if (BQUnit* dizezu = ally()) {
        dizezu->resumeWalking(true);
        dizezu->runAction(BQUtils::delayedCallback([dizezu] { dizezu->setPosition(kTeleporter); }, 0.333f));
    }
    playSounds(sound("level16_dizezu_teleport_in"));
    BQGameObject* teleporter = _teleporter.get();
    if (teleporter == nullptr) return;
    // Stops the "loop" animation so that "spawn" plays alone. The teleporter is still a child of
    // the layer after the handle is cleared below, and leaves it when the animation ends.
    teleporter->stopAllActions();
    teleporter->runAction(engine::Sequence::create(BQUtils::createAnimateStep(teleporter, "spawn", getId()),
                                                   engine::RemoveSelf::create(), nullptr));
    _teleporter.reset(nullptr);
}
