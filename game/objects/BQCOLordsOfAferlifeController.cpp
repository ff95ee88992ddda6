/*
 * Drives a boss encounter through a chain of timed callbacks. init builds two floating heads,
 * subscribes to the wave event and starts the intro, whose last step enters moveLords, the loop
 * that swaps the heads and looks at two flags between swaps. Timers and the wave watch just set
 * those flags, so a taunt or the boss script begins with the heads at rest. The boss branch leaves
 * the loop and goes through initBossFight, summonLords and spawnLords, after which the units'
 * callbacks feed the shared bar and count deaths. The hold on victory and the hidden interface
 * each have a flag, so one taking is matched by one giving back.
 */
#include "game/objects/BQCOLordsOfAferlifeController.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/EventCustom.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/EventListenerCustom.h"
#include "engine/foundation/Log.h"
#include "engine/platform/GLView.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/Sprite.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/entities/BQUnitLordOfAfterlife.h"
#include "game/gameplay/BQFadeOut.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/PanZoomLayer.h"
#include "game/gui/BQHealthBarBoss.h"
#include "game/gui/BQLayerGUI.h"
#include "game/objects/BQCommonObjectTrace.h"
#include "game/skills/BQSkillLordsOfAfterlifeDeath.h"
#include "game/skills/BQSkillUnitTaunt.h"

#include <algorithm>
#include <cstdlib>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

// The two homes share y 665 and lie on either side of kHeadsSwapX (435 < 500 < 588); getSpeaker
// and moveLords tell the sides apart by that, so the three values have to change together.
const Vec2 BQCOLordsOfAferlifeController::kHolder1(435.0f, 665.0f);
const Vec2 BQCOLordsOfAferlifeController::kHolder2(588.0f, 665.0f);
const Vec2 BQCOLordsOfAferlifeController::kMask(483.0f, 671.0f);
const Vec2 BQCOLordsOfAferlifeController::kCameraPoint(512.0f, -100.0f);

namespace {

constexpr const char* kHead1Animations = "lord_head_1_animations.plist";
constexpr const char* kHead2Animations = "lord_head_2_animations.plist";
constexpr const char* kEffect1Animations = "lord_head_1_fx_animations.plist";
constexpr const char* kEffect2Animations = "lord_head_2_fx_animations.plist";
constexpr const char* kMaskFrame = "statue_mask.png";
const Vec2 kMaskAnchor(0.5f, 0.0f);
// One bob is 5 points up and 5 down at 0.5 s each, a full second.
constexpr float kBob = 5.0f;
constexpr float kBobTime = 0.5f;
// The control points bow one path 43 points above the homes' y of 665 and the other 43 below it,
// so the heads pass over and under each other. The upper arc runs from right to left, the lower
// one from left to right.
const Vec2 kArcTopControl1(579.0f, 708.0f);
const Vec2 kArcTopControl2(444.0f, 708.0f);
const Vec2 kArcUnderControl1(444.0f, 622.0f);
const Vec2 kArcUnderControl2(579.0f, 622.0f);
constexpr float kEffectDrop = 30.0f;
constexpr float kFadeTime = 1.0f;
// Added to the visible height, so the bar is created above the top edge: a height of 768 gives y
// 854.
constexpr float kBarRise = 86.0f;
// The camera's script: a wait, the move, a wait, the zoom back to 1; slow and fast.
constexpr float kFullViewHeight = 768.0f;
constexpr float kStillCallback = 1.2f;
constexpr float kZoomDelay = 0.25f;
constexpr float kZoomTime = 0.75f;

// Repeats a clip until it is stopped. A missing or zero-length clip is logged and not run, as
// there would be nothing to repeat. A caller that wants to stop the loop later has to pass a tag.
void loop(BQGameObject* object, const std::string& name, int tag = -1)
{
    engine::ActionInterval* animate = object->createAnimate(name);
    if (animate == nullptr || animate->getDuration() <= 0.0f) {
        engine::log("ERROR: BQCOLordsOfAferlifeController: no animation %s", name.c_str());
        return;
    }
    engine::Action* forever = engine::RepeatForever::create(animate);
    forever->setTag(tag);
    object->runAction(forever);
}

// The points are absolute and the curve starts wherever the node stands. Both heads use the same
// duration, so they arrive together and moveLords can wait for one fixed time.
engine::ActionInterval* arc(const Vec2& control1, const Vec2& control2, const Vec2& end)
{
    engine::BezierConfig config;
    config.controlPoint1 = control1;
    config.controlPoint2 = control2;
    config.endPosition = end;
    return engine::BezierTo::create(BQCOLordsOfAferlifeController::kArcTime, config);
}

} // namespace

BQCOLordsOfAferlifeController::~BQCOLordsOfAferlifeController()
{
    // Pairs with the retain in spawnLords; a controller that never reached the fight has no bar.
    if (_bar != nullptr) _bar->release();
}

bool BQCOLordsOfAferlifeController::init(ValueMap settings, Vec2 position, BQTarget* target, BQUnit* owner)
{
    if (!BQCommonObject::init(std::move(settings), position, target, owner)) return false;
    _lord1 = nullptr;
    _lord2 = nullptr;
    _totalMaxHealth = 0;
    // The taunts are looked up once and kept as plain pointers; each may be null.
    _tauntLeftViolet = findTaunt("taunt_left_violet");
    _tauntRightViolet = findTaunt("taunt_right_violet");
    _tauntLeftBlue = findTaunt("taunt_left_blue");
    _tauntRightBlue = findTaunt("taunt_right_blue");
    _tauntCooldown = BQUtils::getValue(_settings, "cooldown_taunt").asFloat();
    setVisible(true);
    _lordsKilled = 0;
    _bossFightPending = false;
    _tauntBattlePending = false;

    _holder1 = makeHead(kHolder1, kHead1Animations, true, _head1);
    _holder2 = makeHead(kHolder2, kHead2Animations, false, _head2);
    engine::Sprite* mask = engine::Sprite::createWithSpriteFrameName(kMaskFrame);
    if (mask == nullptr) {
        engine::log("ERROR: BQCOLordsOfAferlifeController: no frame %s", kMaskFrame);
    } else if (BQGameplayScene* scene = BQUtils::getGameplayScene()) {
        mask->setAnchorPoint(kMaskAnchor);
        mask->setPosition(kMask);
        scene->addToDecals(mask);
    }
    // The listener is tied to this node's place in the scene, as its lambda holds a bare pointer
    // to the controller.
    auto* listener = engine::EventListenerCustom::create("bq_event_next_wave",
                                                         [this](engine::EventCustom* event) { onNextWave(event); });
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, this);
    // The intro comes last: it relies on the holders and the taunts found above.
    intro();
    return true;
}

// Builds two nested nodes so that two movements can run at once: the holder travels along the arcs
// while the head bobs inside it in local coordinates. The holder's position is therefore free of
// the bob, which the side test and the placing of the effects rely on. The holder is returned and
// the head comes back through the reference.
BQGameObject* BQCOLordsOfAferlifeController::makeHead(const Vec2& home, const char* animations, bool flipped,
                                                      BQGameObject*& head)
{
    BQGameObject* holder = BQGameObject::create();
    holder->setPosition(home);
    if (BQGameplayScene* scene = BQUtils::getGameplayScene()) scene->addToDecals(holder);
    head = BQGameObject::create();
    head->loadAnimations(animations);
    holder->addChild(head);
    // Tagged, so that summonLords can end this clip and leave the untagged bob running.
    loop(head, "run", kHeadRunTag);
    head->flipX(flipped);
    // The two moves cancel out, so the head doesn't drift however often they repeat.
    head->runAction(engine::RepeatForever::create(engine::Sequence::create(
        engine::MoveBy::create(kBobTime, Vec2(0.0f, kBob)), engine::MoveBy::create(kBobTime, Vec2(0.0f, -kBob)),
        nullptr)));
    return holder;
}

// A skill of another type counts as missing. Null is an allowed result: speak, hideLine and
// giveTexts test for it, so the script keeps its timing and just lacks that line.
BQSkillUnitTaunt* BQCOLordsOfAferlifeController::findTaunt(const char* id) const
{
    auto* taunt = dynamic_cast<BQSkillUnitTaunt*>(getSkill(id));
    if (taunt == nullptr) engine::log("ERROR: BQCOLordsOfAferlifeController: no taunt skill \"%s\": its lines are left out", id);
    return taunt;
}

void BQCOLordsOfAferlifeController::cleanup()
{
    for (BQUnit* lord : {_lord1, _lord2}) {
        // The unit holds the health callbacks and its death skill the death callback; both capture
        // this controller, so both are cleared. The cast of a null lord gives null, which is why
        // it may stand before the null test.
        if (auto* unit = dynamic_cast<BQUnitLordOfAfterlife*>(lord)) unit->setLordsController(nullptr, nullptr);
        if (lord == nullptr) continue;
        if (auto* death = dynamic_cast<BQSkillLordsOfAfterlifeDeath*>(lord->getSkillByKey("lords_death"))) {
            death->setLordsController(nullptr);
        }
    }
    // Gives back a hold that is still open when the controller leaves before the lords have come;
    // otherwise it does nothing.
    releaseVictory();
    BQCommonObject::cleanup();
}

// --- Interface and camera ---

void BQCOLordsOfAferlifeController::hideInterface()
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene == nullptr) return;
    scene->hideGUI();
    scene->hideQuickMenu();
    scene->deselectAll();
    // A second call hides the panels again but must not count as another cutscene, since
    // showInterface takes off just one. With two scripts the count goes 1 (cover added), 2, 1, 0
    // (cover removed).
    if (_interfaceHidden) return;
    _interfaceHidden = true;
    // One cover for every script that hides the interface at the same time.
    BQLayerGUI* gui = scene->getGUILayer();
    if (gui == nullptr || gui->addRunningCutscene() == 1) scene->addCoverLayer();
    BQCommonObjectTrace::record(this, "interface hidden");
}

void BQCOLordsOfAferlifeController::showInterface()
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene == nullptr) return;
    // The count is lowered only if this controller raised it. While another cutscene is still
    // counted, the GUI and the cover stay as they are.
    if (_interfaceHidden) {
        _interfaceHidden = false;
        BQLayerGUI* gui = scene->getGUILayer();
        if (gui == nullptr || gui->removeRunningCutscene() == 0) {
            scene->showGUI();
            scene->removeCoverLayer();
        }
        BQCommonObjectTrace::record(this, "interface back");
    }
    // Outside the test above, so the wave flags are asked for even when this controller had hidden
    // nothing.
    scene->showWaveFlags(0.0f);
}

void BQCOLordsOfAferlifeController::moveCamera(const Vec2& point, const std::function<void()>& callback, bool fast)
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    engine::GLView* view = engine::Director::getInstance()->getOpenGLView();
    // Without a view the height falls back to 768, which by itself asks for no move.
    const float height = view != nullptr ? view->getDesignResolutionSize().height : kFullViewHeight;
    PanZoomLayer* camera = scene != nullptr ? scene->getCamera() : nullptr;
    const bool moves = camera != nullptr && (height < kFullViewHeight || camera->getScale() > 1.0f);
    if (!moves) {
        // The callback runs even when the camera stays, because the rest of the script hangs on
        // it.
        runAction(BQUtils::delayedCallback(callback, kStillCallback));
        return;
    }
    // These actions belong to the camera and capture just the scene, while the callback below runs
    // on the controller.
    camera->runAction(engine::Sequence::create(
        engine::DelayTime::create(fast ? 0.0f : 1.5f), engine::MoveTo::create(fast ? 0.5f : 1.0f, point),
        engine::DelayTime::create(kZoomDelay),
        engine::CallFunc::create([scene] { scene->zoomCameraTo(false, 1.0f, kZoomTime); }), nullptr));
    // The camera needs 0.5 + 0.25 + 0.75 = 1.5 s when fast and 1.5 + 1 + 0.25 + 0.75 = 3.5 s when
    // slow, so the callback comes half a second after the zoom ends. Change these delays together
    // with those above.
    runAction(BQUtils::delayedCallback(callback, fast ? 2.0f : 4.0f));
}

// --- The script ---

void BQCOLordsOfAferlifeController::runSteps(const std::vector<std::pair<float, std::function<void()>>>& steps)
{
    // Each wait counts from the step before it, not from the start: the intro's waits of 0.75, 3,
    // 1, 3 and 0.5 fire at 0.75, 3.75, 4.75, 7.75 and 8.25 s. Separate calls run side by side,
    // which initTauntBattle uses to keep its cooldown going during a line.
    engine::Node* node = getScheduleNode() != nullptr ? getScheduleNode() : this;
    engine::Vector<engine::FiniteTimeAction*> actions;
    for (const auto& step : steps) {
        actions.pushBack(engine::DelayTime::create(step.first));
        actions.pushBack(engine::CallFunc::create(step.second));
    }
    node->runAction(engine::Sequence::create(actions));
}

BQSkillUnitTaunt* BQCOLordsOfAferlifeController::getSpeaker(bool left) const
{
    // Head 1 is the blue lord. At home its holder is at x 435, so the left side speaks with
    // _tauntLeftBlue; after a swap it is at 588, past 500, and the left side speaks with
    // _tauntLeftViolet.
    const bool blueOnRight = _holder1 != nullptr && _holder1->getPositionX() > kHeadsSwapX;
    if (blueOnRight) return left ? _tauntLeftViolet : _tauntRightBlue;
    return left ? _tauntLeftBlue : _tauntRightViolet;
}

void BQCOLordsOfAferlifeController::speak(bool left)
{
    BQCommonObjectTrace::record(this, left ? "left lord speaks" : "right lord speaks");
    if (BQSkillUnitTaunt* taunt = getSpeaker(left)) taunt->execAction();
}

// Looks the speaker up again instead of remembering it, so the heads must not change sides between
// speak and hideLine. The scripts keep to this by calling moveLords after the line is hidden, or
// not at all.
void BQCOLordsOfAferlifeController::hideLine(bool left)
{
    if (BQSkillUnitTaunt* taunt = getSpeaker(left)) taunt->hideTooltip();
}

// Replaces the lines with the list found under the key in the taunt's own settings, so one skill
// serves the battle and the ending.
void BQCOLordsOfAferlifeController::giveTexts(BQSkillUnitTaunt* taunt, const char* key)
{
    if (taunt != nullptr) taunt->setTauntTexts(BQUtils::getValue(taunt->getSettings(), key).asValueVector());
}

void BQCOLordsOfAferlifeController::intro()
{
    // The hiding is put off by a moment and runs beside the camera move; the first line comes
    // later still, at the earliest 1.2 + 0.75 s after the start.
    runAction(BQUtils::delayedCallback([this] { hideInterface(); }, kHideDelay));
    moveCamera(kCameraPoint,
               [this] {
                   // The blue lord stands on the left at home and the violet one on the right.
                   runSteps({{0.75f, [this] { speak(true); }},
                             {kLineTime, [this] { hideLine(true); }},
                             {1.0f, [this] { speak(false); }},
                             {kLineTime,
                              [this] {
                                  hideLine(false);
                                  // All four get their battle lines, because after a swap the
                                  // other pair of taunts speaks.
                                  for (BQSkillUnitTaunt* taunt :
                                       {_tauntLeftViolet, _tauntRightViolet, _tauntLeftBlue, _tauntRightBlue}) {
                                      giveTexts(taunt, "text_battle");
                                  }
                              }},
                             {0.5f, [this] {
                                  // The interface has to come back before moveLords: with a boss
                                  // fight already pending, moveLords hides it again at once, and
                                  // the reverse order would undo that.
                                  showInterface();
                                  moveLords();
                              }}});
               },
               true);
}

// The loop's single step. The flags are read here, between arcs, so a request made in mid-flight
// waits until the heads have arrived, up to 2.7 s.
void BQCOLordsOfAferlifeController::moveLords()
{
    // The boss fight goes first and doesn't schedule another step, so the circling ends here. A
    // taunt that is also pending is simply never read.
    if (_bossFightPending) {
        _bossFightPending = false;
        initBossFight();
        return;
    }
    // No step is scheduled here either; initTauntBattle calls moveLords itself once its line is
    // over. Scheduling one here as well would start a second loop.
    if (isTauntBattlePending()) {
        setTauntBattlePending(false);
        initTauntBattle();
        return;
    }
    // Head 1 at 588 counts as right and travels back to the left along the upper arc; head 2 takes
    // the lower one. On the next step the roles are reversed.
    const bool blueOnRight = _holder1->getPositionX() > kHeadsSwapX;
    BQGameObject* toLeft = blueOnRight ? _holder1 : _holder2;
    BQGameObject* toRight = blueOnRight ? _holder2 : _holder1;
    // The head that heads for the left side is the flipped one.
    (blueOnRight ? _head1 : _head2)->flipX(true);
    (blueOnRight ? _head2 : _head1)->flipX(false);
    toLeft->runAction(arc(kArcTopControl1, kArcTopControl2, kHolder1));
    toRight->runAction(arc(kArcUnderControl1, kArcUnderControl2, kHolder2));
    // Waits as long as the arc takes, on the holder whose x the next step reads.
    _holder1->runAction(BQUtils::delayedCallback([this] { moveLords(); }, kArcTime));
}

void BQCOLordsOfAferlifeController::onNextWave(engine::EventCustom* event)
{
    // The wave number arrives as text in the event's user data; an event without it is ignored.
    const char* text = event != nullptr ? static_cast<const char*>(event->getUserData()) : nullptr;
    if (text == nullptr) return;
    // Text that isn't a number gives 0, which neither starts the taunts nor reaches a trigger
    // wave.
    const int wave = std::atoi(text);
    // The first wave starts the taunt timer; from then on each taunt battle starts the next one.
    if (wave == 1) runSteps({{_tauntCooldown, [this] { setTauntBattlePending(true); }}});
    const int trigger = BQUtils::getValue(_settings, "trigger_wave").asInt();
    // A "trigger_wave" of 0 or less means no boss fight. With 5, wave 4 returns here, wave 5 arms
    // the fight, and wave 6 is turned away by _fightArmed, so there is one watch and one hold.
    if (_fightArmed || trigger <= 0 || wave < trigger) return;
    _fightArmed = true;
    // Waves called early would otherwise let the level be won before the lords come.
    if (BQGameplayScene* scene = BQUtils::getGameplayScene()) {
        scene->holdVictory(this);
        _holdingVictory = true;
    }
    // The hold is taken before the watch begins, as the first check runs at once and may already
    // find the wave cleared.
    checkWaveCleared();
}

void BQCOLordsOfAferlifeController::releaseVictory()
{
    // The flag makes repeated calls harmless: the failure paths, the normal path and cleanup may
    // all come here, and the scene is told once.
    if (!_holdingVictory) return;
    _holdingVictory = false;
    if (BQGameplayScene* scene = BQUtils::getGameplayScene()) scene->releaseVictory(this);
}

void BQCOLordsOfAferlifeController::initTauntBattle()
{
    // Started before the line, so the cooldown counts from the beginning of this battle. If it is
    // shorter than the 3.5 s the battle takes, the next moveLords goes straight into another taunt
    // without a swap.
    runSteps({{_tauntCooldown, [this] { setTauntBattlePending(true); }}});
    // The side is kept in a member because the two steps below run later and have to name the same
    // lord.
    _tauntFromLeft = BQUtils::randomSign() > 0;
    runSteps({{0.0f, [this] { speak(_tauntFromLeft); }},
              {kLineTime, [this] { hideLine(_tauntFromLeft); }},
              {0.5f, [this] { moveLords(); }}});
}

void BQCOLordsOfAferlifeController::checkWaveCleared()
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    // Both tests are needed: a wave may have enemies still to come while none is alive, or be
    // fully spawned with some still walking.
    if (scene != nullptr && scene->isCurrentWaveFinished() && !scene->hasLivingEnemies()) {
        BQCommonObjectTrace::record(this, "boss fight pending");
        // Sets the flag and stops the watch; the fight itself starts from moveLords.
        _bossFightPending = true;
        return;
    }
    runAction(BQUtils::delayedCallback([this] { checkWaveCleared(); }, kWatchRetry));
}

void BQCOLordsOfAferlifeController::initBossFight()
{
    hideInterface();
    // The heads are at rest and stay so from here on, so the two taunts given their last lines are
    // the two that will speak.
    giveTexts(getSpeaker(false), "text_end");
    giveTexts(getSpeaker(true), "text_end");
    // The slow camera calls back after 4 s, or after 1.2 s if it stays; the lines take another
    // 8.25 s. The summoning thus comes 12.25 or 9.45 s after this call.
    moveCamera(kCameraPoint,
               [this] {
                   // The left lord speaks first, whichever of the two stands there now.
                   runSteps({{0.75f, [this] { speak(true); }},
                             {kLineTime, [this] { hideLine(true); }},
                             {1.0f, [this] { speak(false); }},
                             {kLineTime, [this] { hideLine(false); }},
                             {0.5f, [this] { summonLords(); }}});
               },
               false);
}

// Turns the heads from talking figures into a summoning, then reads the two spawn places and
// leaves the units themselves to spawnLords. The checks on the data come after the visuals, so
// with bad data the heads already flash when the fight is called off.
void BQCOLordsOfAferlifeController::summonLords()
{
    BQCommonObjectTrace::record(this, "summon");
    const Value& startSound = BQUtils::getValue(_settings, "init_spawn_sound");
    if (startSound.getType() == Value::Type::MAP) playSounds(startSound.asValueMap());
    for (BQGameObject* head : {_head1, _head2}) {
        head->stopActionByTag(kHeadRunTag);
        loop(head, "flash");
    }
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    // Pointers to the members let one loop fill both; spawnLords needs them later to fade the
    // effects out.
    BQGameObject** effects[2] = {&_effect1, &_effect2};
    const char* files[2] = {kEffect1Animations, kEffect2Animations};
    BQGameObject* holders[2] = {_holder1, _holder2};
    for (int index = 0; index < 2; ++index) {
        BQGameObject* effect = BQGameObject::create();
        effect->loadAnimations(files[index]);
        effect->setOpacity(0);
        effect->runAction(engine::FadeIn::create(kFadeTime));
        loop(effect, "run");
        // Taken from the holder's present position, not its home, since the heads may have swapped
        // sides.
        effect->setPosition(holders[index]->getPosition() - Vec2(0.0f, kEffectDrop));
        if (scene != nullptr) scene->addToDecals(effect);
        *effects[index] = effect;
    }

    const ValueVector& spawns = BQUtils::getValue(_settings, "spawn_positions").asValueVector();
    if (scene == nullptr || spawns.size() < 2 || spawns[0].getType() != Value::Type::MAP ||
        spawns[1].getType() != Value::Type::MAP) {
        engine::log("ERROR: BQCOLordsOfAferlifeController: \"spawn_positions\" needs two entries: no lords");
        // Without a fight the hold has to end here, or the level couldn't be won, and the
        // interface hidden by initBossFight has to return.
        releaseVictory();
        showInterface();
        return;
    }
    bqDataPath places[2];
    Vec2 points[2];
    for (int index = 0; index < 2; ++index) {
        const ValueMap& entry = spawns[static_cast<std::size_t>(index)].asValueMap();
        // The middle index stays 0, the same value that is passed when the point is looked up.
        places[index] = {BQUtils::getValue(entry, "path").asInt(), 0, BQUtils::getValue(entry, "path_node").asInt()};
        points[index] = scene->getPathNodePosition(places[index].pathIndex, 0, places[index].nodeIndex);
    }
    // The draw decides which lord gets which place. The side is handed on to spawnLords so that
    // units and effects match: with a positive side unit_1 comes at the first place and "effect_2"
    // shows there; with a negative one both are at the second. "effect" goes with unit_2 in the
    // same way.
    const int side = BQUtils::randomSign();
    const ValueMap& effect = BQUtils::getValue(_settings, "effect").asValueMap();
    const ValueMap& effect2 = BQUtils::getValue(_settings, "effect_2").asValueMap();
    scene->addCommonObject(side > 0 ? effect2 : effect, points[0]);
    scene->addCommonObject(side > 0 ? effect : effect2, points[1]);
    // Copied into locals for the lambda to capture by value; it runs after this method has
    // returned.
    const bqDataPath first = places[0];
    const bqDataPath second = places[1];
    runAction(BQUtils::delayedCallback([this, first, second, side] { spawnLords(first, second, side); },
                                       BQUtils::getValue(_settings, "spawn_delay").asFloat()));
}

void BQCOLordsOfAferlifeController::spawnLords(const bqDataPath& first, const bqDataPath& second, int side)
{
    const Value& sound = BQUtils::getValue(_settings, "spawn_sound");
    if (sound.getType() == Value::Type::MAP) playSounds(sound.asValueMap());
    // The heads and their effects fade over the same second in which the lords fade in.
    for (BQGameObject* figure : {_head1, _head2, _effect1, _effect2}) {
        if (figure != nullptr) figure->runAction(BQFadeOut::create(kFadeTime));
    }
    const std::string unit1 = BQUtils::getValue(_settings, "unit_1").asString();
    const std::string unit2 = BQUtils::getValue(_settings, "unit_2").asString();
    _lord1 = spawnLord(unit1, side > 0 ? first : second);
    _lord2 = spawnLord(unit2, side > 0 ? second : first);
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    // One lord is enough to go on; the fight is called off when neither came.
    if (scene == nullptr || (_lord1 == nullptr && _lord2 == nullptr)) {
        // No fight to stage: the level goes on under its ordinary rules.
        engine::log("ERROR: BQCOLordsOfAferlifeController: no lord came");
        releaseVictory();
        showInterface();
        return;
    }
    BQCommonObjectTrace::record(this, "lords");
    _totalMaxHealth = 0;
    // Present health is summed apart from the maximum, as the bar takes both and a unit needn't
    // start full. Two lords of 1000 with 1000 and 900 left give 1900 of 2000.
    int health = 0;
    for (BQUnit* lord : {_lord1, _lord2}) {
        if (lord == nullptr) continue;
        _totalMaxHealth += lord->getMaxHealth();
        health += lord->getHealth();
    }
    const ValueMap& barSettings = BQUtils::getValue(_settings, "life_bar_boss").asValueMap();
    const engine::Size visible = engine::Director::getInstance()->getVisibleSize();
    _bar = BQHealthBarBoss::create(Vec2(visible.width * 0.5f, visible.height + kBarRise), _totalMaxHealth, health,
                                   BQUtils::getValue(barSettings, "name").asString(),
                                   BQUtils::getValue(barSettings, "icon_name").asString(),
                                   BQUtils::getValue(barSettings, "animated").asBool());
    if (_bar != nullptr) {
        // The controller keeps its own reference, because the health callbacks use the bar for as
        // long as the lords live.
        _bar->retain();
        scene->addBossHealthBar(_bar, BQUtils::getValue(barSettings, "intro_anim").asBool());
    }
    // The fight's wave is the one after the trigger: 5 starts 6.
    scene->startFightWave(BQUtils::getValue(_settings, "trigger_wave").asInt() + 1);
    // The lords are enemies now: the level is won once they are down.
    releaseVictory();
    runAction(BQUtils::delayedCallback([this] { showInterface(); },
                                       BQUtils::getValue(_settings, "show_wave_flags_delay").asFloat()));
}

// Brings one lord in and ties it to this controller; null means that it didn't come, which the
// caller handles. An empty key isn't passed to the scene at all.
BQUnit* BQCOLordsOfAferlifeController::spawnLord(const std::string& key, const bqDataPath& where)
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene == nullptr) return nullptr;
    const Vec2 point = scene->getPathNodePosition(where.pathIndex, 0, where.nodeIndex);
    BQUnit* lord = key.empty() ? nullptr : scene->spawnUnit(key, 0, point, true, 0, "spawn", 1);
    if (lord == nullptr) {
        engine::log("ERROR: BQCOLordsOfAferlifeController: no lord \"%s\"", key.c_str());
        return nullptr;
    }
    if (auto* bound = dynamic_cast<BQUnitLordOfAfterlife*>(lord)) {
        // Bound before the bar exists, which is why both update methods test for it.
        bound->setLordsController([this] { updateHealthBar(); }, [this] { updateHealthBarMax(); });
    }
    bqDataPath next = where;
    // The unit is spawned at the point of the configured node but its path data names the
    // following one: node 10 gives 11.
    next.nodeIndex += 1;
    lord->setPositionwithData(next);
    lord->setOpacity(0);
    if (engine::Node* schedule = lord->getScheduleNode()) {
        // The schedule node runs the action, while its effect lands on the lord.
        schedule->runAction(engine::TargetedAction::create(lord, engine::FadeIn::create(kFadeTime)));
    }
    if (auto* death = dynamic_cast<BQSkillLordsOfAfterlifeDeath*>(lord->getSkillByKey("lords_death"))) {
        // The skill reports the death, and that report is what onLordDeath counts; cleanup takes
        // the handler back from a lord still held.
        death->setLordsController([this](BQUnit* dead) { onLordDeath(dead); });
    } else {
        engine::log("ERROR: BQCOLordsOfAferlifeController: the lord \"%s\" has no \"lords_death\": its death ends "
                    "nothing",
                    key.c_str());
    }
    return lord;
}

void BQCOLordsOfAferlifeController::onLordDeath(BQUnit* lord)
{
    ++_lordsKilled;
    BQCommonObjectTrace::record(this, "lord died");
    // The pointer goes at once, so the bar's sums and cleanup no longer touch the dead unit. The
    // null test guards the comparison against a slot that is already empty.
    if (lord != nullptr && lord == _lord1) _lord1 = nullptr;
    if (lord != nullptr && lord == _lord2) _lord2 = nullptr;
    if (_lordsKilled < 2) return;
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene == nullptr) return;
    scene->killArmy(0, true);
    scene->stopSpawnerController();
    // Without this setting the waves aren't stopped and no victory is called from here.
    if (!BQUtils::hasValue(_settings, "win_level_delay")) return;
    scene->stopWaves();
    // Runs on the scene and captures just the scene, so the win still comes if the controller
    // leaves during the delay.
    scene->runAction(BQUtils::delayedCallback([scene] { scene->onVictory(); },
                                              BQUtils::getValue(_settings, "win_level_delay").asFloat()));
}

void BQCOLordsOfAferlifeController::updateHealthBar()
{
    if (_bar == nullptr) return;
    int health = 0;
    for (BQUnit* lord : {_lord1, _lord2}) {
        // Clamped at 0, so that overkill on one lord doesn't eat into the other's share: 300 and
        // -40 give 300, not 260.
        if (lord != nullptr) health += std::max(0, lord->getHealth());
    }
    _bar->setValue(health);
}

void BQCOLordsOfAferlifeController::updateHealthBarMax()
{
    if (_bar == nullptr) return;
    int health = 0;
    for (BQUnit* lord : {_lord1, _lord2}) {
        if (lord != nullptr) health += std::max(0, lord->getHealth());
    }
    // The maximum is the total stored at the spawn, not summed again, so losing a lord doesn't
    // shrink the scale; the current value is summed afresh.
    _bar->setMaxValue(_totalMaxHealth, health);
}

void BQCOLordsOfAferlifeController::onTargetRemoved(BQGameObject* object)
{
    BQCommonObject::onTargetRemoved(object);
    // Null has to be ruled out first, or it would match an empty slot. A lord whose death was
    // reported has left its slot already and passes by here.
    if (object == nullptr || (object != _lord1 && object != _lord2)) return;
    forgetLord(object);
}

// Empties the slot before refreshing the bar, so the sum leaves this lord out. It doesn't count a
// death; that is done by onLordDeath.
void BQCOLordsOfAferlifeController::forgetLord(BQGameObject* lord)
{
    if (lord == _lord1) _lord1 = nullptr;
    if (lord == _lord2) _lord2 = nullptr;
    updateHealthBar();
}
