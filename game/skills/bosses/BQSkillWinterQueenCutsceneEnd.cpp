/*
 * Turns the watching queen into a fighting boss once the trigger wave is beaten. A check repeated
 * each second waits for the field to stay clear, then starts this skill, which moves the camera,
 * lets her speak and breaks the ice under a white screen. The callbacks inside the white layer's
 * sequence drive the last two stages, the shattering and the exchange for a newly spawned unit.
 * The old queen is retired before the next wave begins, and only then does the cutscene finish.
 */
#include "game/skills/bosses/BQSkillWinterQueenCutsceneEnd.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/EventCustom.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/EventListenerCustom.h"
#include "engine/foundation/Log.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Sprite.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQShake.h"
#include "game/objects/BQCOYeti.h"
#include "game/skills/BQSkillTrace.h"
#include "game/skills/BQSkillUnitTaunt.h"
#include "game/skills/bosses/BQSkillWinterQueenCutsceneIntro.h"

#include <cstdlib>

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

const Vec2 kQueenCamera(512.0f, -100.0f);
const char* const kIceVertical = "stage_22_ice_vertical_animations.plist";
const char* const kIceExplosion = "stage_22_ice_explotion_animations.plist";

struct Ice {
    const char* animations;
    Vec2 offset;
    float scale;
    float delay;
};

// An ice figure that waits, plays "run" once and goes.
void burst(engine::Node* parent, const Ice& ice, const Vec2& origin, int zOrder)
{
    // The piece stays hidden through its delay, as it would otherwise stand there before its
    // animation begins. It removes itself at the end, so callers keep no pointer to it.
    BQGameObject* piece = BQGameObject::create();
    if (parent == nullptr || piece == nullptr) return;
    piece->loadAnimations(ice.animations);
    piece->setPosition(origin + ice.offset);
    piece->setScale(ice.scale);
    piece->setVisible(false);
    parent->addChild(piece, zOrder);
    piece->runAction(engine::Sequence::create(engine::DelayTime::create(ice.delay), engine::Show::create(),
                                              BQSkillCutscene::animationOf(piece, "run"), engine::RemoveSelf::create(),
                                              nullptr));
}

} // namespace

bool BQSkillWinterQueenCutsceneEnd::init(BQGameObject* owner, ValueMap settings)
{
    if (!BQSkillCutscene::init(owner, std::move(settings))) return false;
    _taunt = dynamic_cast<BQSkillUnitTaunt*>(_owner->getSkill(kTauntId));
    // The first value is the length of the quiet run that is required, the second what is left of
    // it; waitForClearField() refills the second from the first.
    _clearChecks = kClearChecks;
    _clearCountdown = kClearChecks;
    listenToNextWave([this](int wave) {
        // One watch: a second event would double the checks.
        if (!armOnWave(wave, BQUtils::getValue(_settings, "trigger_wave").asInt())) return;
        BQSkillTrace::record(this, "watch");
        waitForClearField();
    });
    return true;
}

// Reschedules itself every second until the cutscene is started or queued. The field must be clear
// on consecutive checks: with a countdown of 3, three clear checks bring it to 0 and the fourth
// starts the skill, about 3 s after the first clear one. A single check that finds an enemy or an
// unfinished wave starts the count again.
void BQSkillWinterQueenCutsceneEnd::waitForClearField()
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    // Without a scene or an owner the watch ends here, as no further check is scheduled.
    if (scene == nullptr || _owner == nullptr) return;
    if (!scene->isCurrentWaveFinished() || scene->hasLivingEnemies()) {
        _clearCountdown = _clearChecks;
    } else if (_clearCountdown == 0) {
        // Returns without scheduling another check, so the watch cannot start the cutscene twice.
        _owner->startOrQueueSkill(this);
        return;
    } else {
        --_clearCountdown;
    }
    runTimeline(_owner->getScheduleNode(), {{1.0f, [this] { waitForClearField(); }}});
}

void BQSkillWinterQueenCutsceneEnd::start()
{
    BQSkillCutscene::start();
    if (_owner == nullptr) return;
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    // The yeti and the battle taunt are silenced before the camera moves, so that neither goes on
    // during the cutscene. A missing one is logged and the scene plays on.
    if (auto* yeti = dynamic_cast<BQCOYeti*>(scene != nullptr ? scene->getObjectById("yeti") : nullptr)) {
        yeti->setDone(true);
    } else {
        engine::log("ERROR: skill %s: no yeti object to stop", getId().c_str());
    }
    if (BQSkill* battle = _owner->getSkill("taunt_battle")) {
        battle->setDummy(true);
    } else {
        engine::log("ERROR: skill %s: its owner has no skill \"taunt_battle\" to silence", getId().c_str());
    }
    // Second chance for a taunt that was not among the owner's skills at init.
    if (_taunt == nullptr) _taunt = findTaunt(kTauntId);
    moveCamera(kQueenCamera, [this] {
        BQSkillTrace::record(this, "speak");
        runTimeline(_owner->getScheduleNode(), {{0.0f,
                                                 [this] {
                                                     BQSkillWinterQueenCutsceneIntro::loopTaunt(_owner);
                                                     sayNextLine(_taunt);
                                                 }},
                                                {3.0f,
                                                 [this] {
                                                     BQSkillWinterQueenCutsceneIntro::endTaunt(_owner);
                                                     hideLine(_taunt);
                                                 }},
                                                {0.5f, [this] { awaken(); }}});
    });
}

void BQSkillWinterQueenCutsceneEnd::awaken()
{
    BQSkillTrace::record(this, "awaken");
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene == nullptr || _owner == nullptr) return;
    if (BQShake* shake = BQShake::create(3.5f, 2.0f, 1.0f)) {
        // The shake waits 1 s and the sound below has the same delay, so both begin together,
        // shortly before the first ice spike at 1.15 s.
        scene->runAction(engine::Sequence::create(engine::DelayTime::create(1.0f), shake, nullptr));
    }
    playSounds(ValueMap{{"id", Value("level22_winterqueen_awake")}, {"delay", Value(1.0f)}});
    for (const Ice& spike : {Ice{kIceVertical, Vec2(40.0f, 75.0f), 1.0f, 1.15f},
                             Ice{kIceVertical, Vec2(-35.0f, 90.0f), 1.0f, 1.3f},
                             Ice{kIceVertical, Vec2(-26.0f, 85.0f), 0.5f, 1.8f},
                             Ice{kIceVertical, Vec2(29.0f, 84.0f), 0.4f, 1.95f}}) {
        // The spikes are children of the queen, so their offsets are already relative to her and
        // the origin is zero.
        burst(_owner, spike, Vec2(), 0);
    }
    flashScreen();
}

void BQSkillWinterQueenCutsceneEnd::flashScreen()
{
    engine::LayerColor* white = addWhiteLayer();
    if (white == nullptr) return;
    engine::Vector<engine::FiniteTimeAction*> steps;
    // Three flashes of 0.13 + 0.067 s follow the wait, so the screen turns steadily white at about
    // 4.36 s. The ice shatters at about 4.69 s and the boss is exchanged at about 5.03 s.
    steps.pushBack(engine::DelayTime::create(3.77f));
    for (int flash = 0; flash < 3; ++flash) {
        steps.pushBack(engine::FadeTo::create(0.0f, 255));
        steps.pushBack(engine::DelayTime::create(0.13f));
        steps.pushBack(engine::FadeTo::create(0.0f, 0));
        steps.pushBack(engine::DelayTime::create(0.067f));
    }
    steps.pushBack(engine::FadeTo::create(0.0f, 255));
    steps.pushBack(engine::DelayTime::create(0.333f));
    // Runs while the screen is still opaque, so the change to the broken-ice idle is already made
    // when the white clears.
    steps.pushBack(engine::CallFunc::create(bindCallback([this] { shatterIce(); })));
    steps.pushBack(engine::FadeTo::create(0.0f, 0));
    steps.pushBack(engine::DelayTime::create(0.333f));
    steps.pushBack(engine::CallFunc::create(bindCallback([this] { replaceBoss(); })));
    white->runAction(engine::Sequence::create(steps));
}

void BQSkillWinterQueenCutsceneEnd::shatterIce()
{
    BQSkillTrace::record(this, "shatter");
    if (_owner == nullptr) return;
    if (engine::Sprite* blink = engine::Sprite::createWithSpriteFrameName("winter_queen_white.png")) {
        blink->setAnchorPoint(_owner->getAnchorPoint());
        blink->setFlippedX(true);
        // Starts clear; the opacities below then make it blink with falling strength. Seven steps
        // of 0.033 s last about 0.23 s, which ends before replaceBoss() hides the queen 0.333 s
        // later.
        blink->setOpacity(0);
        _owner->addChild(blink);
        engine::Vector<engine::FiniteTimeAction*> steps;
        for (int opacity : {255, 0, 127, 0, 97, 0, 37}) {
            steps.pushBack(engine::FadeTo::create(0.0f, static_cast<std::uint8_t>(opacity)));
            steps.pushBack(engine::DelayTime::create(0.033f));
        }
        steps.pushBack(engine::RemoveSelf::create());
        blink->runAction(engine::Sequence::create(steps));
    } else {
        engine::log("ERROR: skill %s: no sprite frame winter_queen_white.png", getId().c_str());
    }
    playAnimation(_owner, "idleBreak", true);
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    engine::Node* top = BQUtils::getGameplayLayer("top");
    if (scene == nullptr || top == nullptr) return;
    // These pieces go on the top layer, so they need the queen's position as their origin. As her
    // children they would disappear when replaceBoss() hides her, before their animations are
    // over.
    const Vec2 origin = _owner->getPosition();
    for (const Ice& ice : {Ice{kIceExplosion, Vec2(-25.0f, 60.0f), 1.0f, 0.0f},
                           Ice{kIceExplosion, Vec2(25.0f, 60.0f), 1.0f, 0.1f},
                           Ice{kIceVertical, Vec2(18.0f, 50.0f), 1.0f, 0.05f},
                           Ice{kIceVertical, Vec2(5.0f, 45.0f), 1.0f, 0.1f},
                           Ice{kIceVertical, Vec2(-20.0f, 30.0f), 1.0f, 0.15f}}) {
        burst(top, ice, origin, 0);
    }
}

void BQSkillWinterQueenCutsceneEnd::replaceBoss()
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    auto* queen = dynamic_cast<BQUnit*>(_owner);
    if (scene == nullptr || _owner == nullptr) return;
    const std::string key = BQUtils::getValue(_settings, "unit").asString();
    // The new unit takes the queen's floor position, so the exchange happens on the spot. If the
    // spawn fails, the steps below still run: the queen is retired, the next wave starts and the
    // cutscene ends.
    BQUnit* fighter = scene->spawnUnitAtPosition(key, BQUtils::getValue(_settings, "path").asInt(), 0,
                                                 BQUtils::getValue(_settings, "path_node").asInt(), 0,
                                                 _owner->getFloorPosition(), 0);
    if (fighter != nullptr) {
        _fighter.reset(fighter);
        BQSkillTrace::record(this, ("spawned " + key).c_str());
    } else {
        engine::log("ERROR: skill %s: no unit \"%s\" to wake", getId().c_str(), key.c_str());
    }
    _owner->setVisible(false);
    // Hidden for good: listed, she would stay a living enemy and the level could never be won.
    if (queen != nullptr) {
        queen->deactivate(true);
        scene->unlistUnit(queen);
    }
    // The fight goes on with the wave after the trigger: a "trigger_wave" of 15 starts wave 16. By
    // now the old queen is unlisted, so she does not count among that wave's enemies.
    scene->startFightWave(BQUtils::getValue(_settings, "trigger_wave").asInt() + 1);
    finish();
}
