/*
 * Gives scripted scenes their common frame: start hides the interface, makes the owner immune to
 * modifiers and holds back the victory, and finish gives these back. In between, scripts are
 * chains of waits and calls made by runTimeline; stopping the actions of the node they run on
 * drops the steps still waiting. A scene tied to a wave is armed by armOnWave, then polls in
 * tryStart until the wave is cleared; if its speaker leaves first, a like check goes on from the
 * level's own clock. The flags _playing, _played, _armedByWave and _holdingVictory keep these
 * steps from being done or undone twice.
 */
#include "game/skills/bosses/BQSkillCutscene.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/EventCustom.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/EventListenerCustom.h"
#include "engine/foundation/Log.h"
#include "engine/platform/GLView.h"
#include "engine/scene/ActionEase.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Sprite.h"
#include "game/app/BQLocalization.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameObject.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQLayerEntities.h"
#include "game/gameplay/PanZoomLayer.h"
#include "game/gui/BQLayerGUI.h"
#include "game/skills/BQSkillTrace.h"
#include "game/skills/BQSkillUnitTaunt.h"

#include <cstdlib>
#include <memory>
#include <set>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

namespace {

const char* const kCageDecal = "dizezu_cage_decal.png";
const char* const kCageAnimations = "dizezu_cage_animations.plist";
// Fractions of the cage's picture: the position given to dropCage falls close to its middle across
// and about a quarter of the way up.
const Vec2 kCageAnchor(0.5125f, 0.26f);
constexpr float kCageFadeIn = 0.4f;
// The two-line introduction's camera on a narrow screen, and its script.
const Vec2 kIntroNarrowCamera(650.0f, -100.0f);
// Each time counts from the step before: the first line at 0.75 s, hidden at 3.75, the second at
// 4.75, hidden at 7.75, and the intro's finish at 8.25 s.
constexpr float kIntroFirstLine = 0.75f;
constexpr float kIntroLineShown = 3.0f;
constexpr float kIntroBetweenLines = 1.0f;
constexpr float kIntroAfterLines = 0.5f;
constexpr float kClearedWaveRetry = 1.0f;

} // namespace

bool BQSkillCutscene::init(BQGameObject* owner, ValueMap settings)
{
    return BQSkill::init(owner, std::move(settings));
}

void BQSkillCutscene::start()
{
    BQSkill::start();
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene == nullptr) return;
    scene->hideGUI();
    scene->hideQuickMenu();
    scene->deselectAll();
    // Set only after the interface is hidden: without a level start returns earlier, and finish
    // then knows there is nothing to bring back.
    _playing = true;
    _played = true;
    _untouchable.hold(_owner);
    holdVictory();
    BQLayerGUI* gui = scene->getGUILayer();
    // One cover for all the cutscenes that overlap.
    if (gui != nullptr && gui->addRunningCutscene() == 1) scene->addCoverLayer();
}

void BQSkillCutscene::finish()
{
    // Read before it is cleared, so that a second finish, or one without a start, does not lower
    // the count of running cutscenes again and uncover the level under another scene.
    const bool wasPlaying = _playing;
    _playing = false;
    _untouchable.release(_owner);
    // Must come before the scene lets go of its owner's speech for good: a taunt left with the
    // scene's text would go on saying it.
    restoreTauntLines();
    BQSkill::finish();
    releaseVictory();
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene == nullptr) return;
    BQLayerGUI* gui = scene->getGUILayer();
    // With two scenes overlapping, the first to finish brings the count from 2 to 1 and changes
    // nothing; the second brings it to 0 and the interface returns.
    if (wasPlaying && gui != nullptr && gui->removeRunningCutscene() == 0) {
        scene->showGUI();
        scene->removeCoverLayer();
        BQSkillTrace::record(this, "interface back");
    }
    // A missing key means no wave flags at all, while a delay of 0 still shows them. This does not
    // depend on the count above, so the flags may come while another cutscene runs.
    const Value& delay = BQUtils::getValue(_settings, "show_wave_flags_delay");
    if (delay.getType() == Value::Type::NONE) return;
    engine::Node* runner = _owner != nullptr && _owner->getScheduleNode() != nullptr ? _owner->getScheduleNode()
                                                                                     : static_cast<engine::Node*>(scene);
    runner->runAction(BQUtils::delayedCallback([scene] { scene->showWaveFlags(0.0f); }, delay.asFloat()));
}

// Sorts out three cases. A scene of a cleared wave that has not started goes on waiting without
// its owner; one that is playing is finished; any other only lets go of the victory.
void BQSkillCutscene::onOwnerRemoved()
{
    BQSkill::onOwnerRemoved();
    if (!_playing && !_played && _clearedWave > 0) {
        BQGameplayScene* scene = BQUtils::getGameplayScene();
        if (scene != nullptr && !scene->isGameOver()) {
            BQSkillTrace::record(this, "speaker left before its scene");
            // Does nothing when the scene was armed already; when its wave had not started yet,
            // the hold begins here.
            holdVictory();
            waitForClearedWaveWithoutOwner();
            return;
        }
    }
    releaseVictory();
    if (!_playing) return;
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene == nullptr || scene->isGameOver()) {
        _playing = false;
        _untouchable.release(_owner);
        return;
    }
    BQSkillTrace::record(this, "speaker left");
    // Named with its class, so the call is not virtual: a subclass's own finish is not run from
    // here, only the common part that gives the interface back.
    BQSkillCutscene::finish();
}

bool BQSkillCutscene::keepsOwnerInLevel() const
{
    // A watched wave keeps the owner from the moment the watch is set, before that wave starts.
    // _armedByWave covers scenes that call armOnWave with a trigger of their own and leave
    // _clearedWave at 0.
    return !_played && (_clearedWave > 0 || _armedByWave);
}

void BQSkillCutscene::waitForClearedWaveWithoutOwner()
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene == nullptr) {
        releaseVictory();
        return;
    }
    // The owner lets go of this skill as it leaves: the check keeps it alive while it waits, and lets go of it
    // when it has run or the level has gone with it unrun.
    retain();
    // Copies of the callback share this one pointer, so the retain above is matched by exactly one
    // release, when the last copy goes. A new round takes its own retain before the old callback
    // is dropped.
    const std::shared_ptr<BQSkillCutscene> kept(this, [](BQSkillCutscene* skill) { skill->release(); });
    // A plain callback on the scene node: one made by bindCallback is dropped once the skill is
    // out of play, and here the owner has already left.
    scene->runAction(BQUtils::delayedCallback(
        [this, kept] {
            // Looked up again on each round, as the level may have ended during the wait.
            BQGameplayScene* level = BQUtils::getGameplayScene();
            if (level == nullptr || level->isGameOver()) {
                releaseVictory();
            } else if (level->getEntitiesLayer() != nullptr &&
                       _clearedWave <= level->getEntitiesLayer()->getCurrentWaveNumber() &&
                       level->isCurrentWaveFinished() && !level->hasLivingEnemies()) {
                // The wave number is compared as well as the field being clear: with _clearedWave
                // 5, an empty field after wave 4 only leads to another round.
                _played = true;
                BQSkillTrace::record(this, "played without its speaker");
                playWithoutOwner();
                releaseVictory();
            } else {
                waitForClearedWaveWithoutOwner();
            }
        },
        kClearedWaveRetry));
}

void BQSkillCutscene::openScene(const Vec2& narrowCamera, const std::function<void()>& script)
{
    if (_owner == nullptr) return;
    // Has to come before moveCamera, whose callback waits among the owner's actions and would be
    // stopped with them. On a wider screen the script runs at once, inside this call.
    _owner->stopAllActions();
    if (BQUtils::isNarrowerThan4by3()) {
        moveCamera(narrowCamera, script);
    } else {
        script();
    }
}

void BQSkillCutscene::moveCamera(const Vec2& position, const std::function<void()>& callback)
{
    moveCameraWith(position, callback,
                   {kPanDelay, kPanTime, kZoomDelay, kZoomTime, kCameraCallbackDelay, kStillCallbackDelay});
}

// The callback is not tied to the camera's end but runs on a clock of its own on the owner. With
// the base times the zoom ends at 1.5 + 1 + 0.25 + 0.75 = 3.5 s and the callback comes at 4 s, so
// longer camera times need a longer callbackDelay. Without an owner or a level the callback never
// comes.
void BQSkillCutscene::moveCameraWith(const Vec2& position, const std::function<void()>& callback,
                                     const CameraTimes& times)
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (_owner == nullptr || scene == nullptr) return;
    engine::GLView* view = engine::Director::getInstance()->getOpenGLView();
    const float height = view != nullptr ? view->getDesignResolutionSize().height : kFullViewHeight;
    PanZoomLayer* camera = scene->getCamera();
    const float scale = camera != nullptr ? camera->getScale() : 1.0f;
    // A height of 768 at scale 1 stays still; the same height at scale 1.2, or a height of 640 at
    // scale 1, pans. With no view the height counts as full, and with no camera only the wait
    // remains.
    if (camera == nullptr || (height >= kFullViewHeight && scale <= 1.0f)) {
        runTimeline(_owner, {{times.stillCallbackDelay, callback}});
        return;
    }
    const float zoomTime = times.zoomTime;
    camera->runAction(engine::Sequence::create(
        engine::DelayTime::create(times.panDelay), engine::MoveTo::create(times.panTime, position),
        engine::DelayTime::create(times.zoomDelay),
        engine::CallFunc::create([scene, zoomTime] { scene->zoomCameraTo(false, 1.0f, zoomTime); }), nullptr));
    runTimeline(_owner, {{times.callbackDelay, callback}});
}

// Waits add up along the list: steps of 1 s and 2 s call at 1 s and 3 s. Separate calls on one
// node run side by side.
void BQSkillCutscene::runTimeline(engine::Node* node, const std::vector<Step>& steps)
{
    if (node == nullptr || steps.empty()) return;
    engine::Vector<engine::FiniteTimeAction*> actions;
    for (const Step& step : steps) {
        actions.pushBack(engine::DelayTime::create(step.first));
        actions.pushBack(engine::CallFunc::create(bindCallback(step.second)));
    }
    node->runAction(engine::Sequence::create(actions));
}

BQSkillUnitTaunt* BQSkillCutscene::findTaunt(const std::string& id) const
{
    return _owner != nullptr ? findTaunt(_owner, id) : nullptr;
}

BQSkillUnitTaunt* BQSkillCutscene::findTaunt(BQGameObject* speaker, const std::string& id) const
{
    if (speaker == nullptr) return nullptr;
    // A given id is strict: when it names no skill, or one that is not a taunt, the search does
    // not fall back to the speaker's first taunt.
    if (!id.empty()) {
        if (auto* taunt = dynamic_cast<BQSkillUnitTaunt*>(speaker->getSkill(id))) return taunt;
    } else {
        for (BQSkill* skill : speaker->getSkills()) {
            if (auto* taunt = dynamic_cast<BQSkillUnitTaunt*>(skill)) return taunt;
        }
    }
    engine::log("ERROR: skill %s: \"%s\" has no taunt \"%s\"; its lines are left out", getId().c_str(),
                speaker->getName().c_str(), id.c_str());
    return nullptr;
}

void BQSkillCutscene::turnCameraOnNarrowScreen(const char* side)
{
    if (!BQUtils::isNarrowerThan4by3()) return;
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    PanZoomLayer* camera = scene != nullptr ? scene->getCamera() : nullptr;
    if (camera == nullptr) return;
    camera->runAction(engine::EaseOut::create(engine::MoveTo::create(1.0f, camera->getPosShowing(side, "middle")), 2.0f));
}

BQUnit* BQSkillCutscene::findUnit(const std::string& id) const
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    auto* unit = scene != nullptr ? dynamic_cast<BQUnit*>(scene->getObjectById(id)) : nullptr;
    if (unit == nullptr) {
        engine::log("ERROR: skill %s: no unit \"%s\" in the level; its part is left out", getId().c_str(), id.c_str());
    }
    return unit;
}

void BQSkillCutscene::sayNextLine(BQSkillUnitTaunt* taunt)
{
    BQSkillTrace::record(this, "next line");
    // Null is allowed here, in hideLine and in sayText, so a script whose findTaunt failed keeps
    // its timing and still reaches its end, only without words.
    if (taunt != nullptr) taunt->execAction();
}

void BQSkillCutscene::hideLine(BQSkillUnitTaunt* taunt)
{
    BQSkillTrace::record(this, "hide line");
    if (taunt != nullptr) taunt->hideTooltip();
}

void BQSkillCutscene::sayText(BQSkillUnitTaunt* taunt, const std::string& key)
{
    BQSkillTrace::record(this, ("say " + key).c_str());
    if (taunt == nullptr) return;
    // Must come before setTexts, or the scene's line would be kept as the taunt's own.
    keepTauntTexts(taunt);
    taunt->setTexts(ValueVector{Value(BQLocalization::translate(key))});
    taunt->setTextIndex(-1);
    taunt->setTextCount(1);
    taunt->start();
}

void BQSkillCutscene::keepTauntTexts(BQSkillUnitTaunt* taunt)
{
    // Only the first call keeps anything. By the second sayText the taunt holds the scene's line,
    // and keeping it again would lose the real ones.
    if (taunt == nullptr || _replacedTaunt != nullptr) return;
    // Held until restoreTauntLines, so the pointer stays good even if the speaker leaves
    // meanwhile.
    taunt->retain();
    _replacedTaunt = taunt;
    _replacedTexts = taunt->getTexts();
    _replacedIndex = taunt->getTextIndex();
    _replacedCount = taunt->getTextCount();
}

void BQSkillCutscene::restoreTauntLines()
{
    if (_replacedTaunt == nullptr) return;
    _replacedTaunt->setTexts(_replacedTexts);
    _replacedTaunt->setTextIndex(_replacedIndex);
    _replacedTaunt->setTextCount(_replacedCount);
    _replacedTaunt->release();
    // Marks the lines as given back, so finish may call this again after a subclass did.
    // _replacedTexts is left filled, and getKeptTauntTexts still answers it.
    _replacedTaunt = nullptr;
}

void BQSkillCutscene::talk(BQSkillUnitTaunt* taunt, const std::string& animation)
{
    if (_owner == nullptr) return;
    // Stops everything on the owner, moves and waiting steps included, not just the last loop.
    // Without the animation the line is still said.
    _owner->stopAllActions();
    if (engine::ActionInterval* loop = _owner->createAnimate(animation)) {
        _owner->runAction(engine::RepeatForever::create(loop));
    }
    sayNextLine(taunt);
}

void BQSkillCutscene::playTwoLineIntro(const std::string& tauntId, const std::string& animation)
{
    if (_owner == nullptr) return;
    // A null taunt does not end the intro: the steps run silently and finish still comes.
    BQSkillUnitTaunt* taunt = findTaunt(tauntId);
    // On the schedule node: the owner's own actions are stopped between the lines.
    openScene(kIntroNarrowCamera, [this, taunt, animation] {
        sayTwoLines(_owner->getScheduleNode(), taunt, animation, kIntroAfterLines);
    });
}

void BQSkillCutscene::sayTwoLines(engine::Node* clock, BQSkillUnitTaunt* taunt, const std::string& animation,
                                  float afterLines)
{
    const bool animated = !animation.empty();
    runTimeline(clock, {{kIntroFirstLine, [this, taunt, animation, animated] {
                             if (animated) {
                                 talk(taunt, animation);
                             } else {
                                 sayNextLine(taunt);
                             }
                         }},
                        {kIntroLineShown, [this, taunt, animated] {
                             // Only the loop's owner is stopped; the clock node goes on. The
                             // second line can therefore start its loop below without stopping
                             // anything first.
                             if (animated) _owner->stopAllActions();
                             hideLine(taunt);
                         }},
                        {kIntroBetweenLines, [this, taunt, animation, animated] {
                             if (engine::ActionInterval* loop = animated ? _owner->createAnimate(animation) : nullptr) {
                                 _owner->runAction(engine::RepeatForever::create(loop));
                             }
                             sayNextLine(taunt);
                         }},
                        {kIntroLineShown, [this, taunt] { hideLine(taunt); }},
                        {afterLines, [this] { finish(); }}});
}

void BQSkillCutscene::watchClearedWave(int wave)
{
    _clearedWave = wave;
    listenToNextWave([this](int started) { onNextWave(started); });
}

void BQSkillCutscene::onNextWave(int wave)
{
    // Once armed, later waves answer false here, so one chain of tryStart polls runs, not one for
    // each wave.
    if (armOnWave(wave, _clearedWave)) tryStart();
}

bool BQSkillCutscene::armOnWave(int started, int trigger)
{
    // With trigger 5, wave 4 does nothing, wave 5 arms, and wave 6 arms if 5 went unheard.
    if (_armedByWave || trigger <= 0 || started < trigger) return false;
    _armedByWave = true;
    BQSkillTrace::record(this, "armed");
    // Held from the arming on, not from start: if the trigger is the last wave, clearing it could
    // otherwise win the level before the scene plays.
    holdVictory();
    return true;
}

void BQSkillCutscene::holdVictory()
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    // One hold for each scene, however many of arming, start and the owner's leaving ask for it.
    // Without a level the flag stays false, so a later call can still take the hold.
    if (_holdingVictory || scene == nullptr) return;
    _holdingVictory = true;
    scene->holdVictory(this);
}

void BQSkillCutscene::releaseVictory()
{
    if (!_holdingVictory) return;
    // Cleared even when the level is gone, as there is then nobody left to tell.
    _holdingVictory = false;
    if (BQGameplayScene* scene = BQUtils::getGameplayScene()) scene->releaseVictory(this);
}

void BQSkillCutscene::tryStart()
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (_owner == nullptr || scene == nullptr) return;
    // Asks about the wave running now, not the trigger: if the next wave has started meanwhile,
    // that one must be cleared too.
    if (scene->isCurrentWaveFinished() && !scene->hasLivingEnemies()) {
        BQSkillTrace::record(this, "wave cleared");
        _owner->startOrQueueSkill(this);
        return;
    }
    // On the schedule node, since the owner's own actions are stopped by playAnimation and the
    // like, which would end the polling and leave the victory held.
    runTimeline(_owner->getScheduleNode(), {{kClearedWaveRetry, [this] { tryStart(); }}});
}

// Delays of 1, 2 and 0.5 s put the lines at 1, 3 and 3.5 s, and with a pause of 2 s next comes at
// 5.5 s; the answer is 3.5, without the pause. An empty list still calls next after the pause.
// With neither node nor owner nothing is scheduled, though the sum is still answered.
float BQSkillCutscene::scheduleLines(const ValueVector& lines, BQSkillUnitTaunt* taunt, float pause,
                                     const std::function<void()>& next, engine::Node* node)
{
    if (node == nullptr && _owner != nullptr) node = _owner->getScheduleNode();
    float sum = 0.0f;
    for (const Value& entry : lines) {
        // An entry that is no map is skipped and adds no time.
        if (entry.getType() != Value::Type::MAP) continue;
        const ValueMap& line = entry.asValueMap();
        sum += BQUtils::getValue(line, "delay").asFloat();
        const std::string key = BQUtils::getValue(line, "text").asString();
        runTimeline(node, {{sum, [this, taunt, key] { sayText(taunt, key); }}});
    }
    runTimeline(node, {{sum + pause, next}});
    return sum;
}

engine::ActionInterval* BQSkillCutscene::animationOf(BQGameObject* object, const std::string& name)
{
    if (object != nullptr) {
        if (engine::ActionInterval* animate = object->createAnimate(name)) return animate;
    }
    // Shared by all cutscenes and keyed by the name alone: a second object lacking the same
    // animation is not logged.
    static std::set<std::string> s_logged;
    if (s_logged.insert(name).second) {
        engine::log("ERROR: cutscene: \"%s\" has no animation %s, played as no time",
                    object != nullptr ? object->getName().c_str() : "", name.c_str());
    }
    // Never null, because callers put the answer straight into Sequence::create, where a null
    // would end the list early and drop the steps behind it.
    return engine::DelayTime::create(0.0f);
}

void BQSkillCutscene::playAnimation(BQGameObject* object, const std::string& name, bool loop)
{
    if (object == nullptr) return;
    // Also stops the object's moves and waiting callbacks, so callers start theirs after this
    // call.
    object->stopAllActions();
    // Set before the animation is looked for, so an object without one still changes its frame
    // where it can.
    object->setAnimationFrame(name, 0);
    if (object->getAnimationKind() == 3) return;
    engine::ActionInterval* animate = object->createAnimate(name);
    if (animate == nullptr) {
        // Called for its log only; the empty step it answers is not run.
        animationOf(object, name);
        return;
    }
    object->runAction(loop ? static_cast<engine::Action*>(engine::RepeatForever::create(animate)) : animate);
}

engine::LayerColor* BQSkillCutscene::addWhiteLayer()
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene == nullptr) return nullptr;
    const engine::Size size = engine::Director::getInstance()->getWinSize();
    engine::LayerColor* white = engine::LayerColor::create(engine::RGBAByteColor(255, 255, 255, 0), size.width,
                                                           size.height);
    if (white == nullptr) return nullptr;
    white->setPosition(Vec2());
    // Starts invisible; the scene that asked for the layer raises the opacity for its flash, and
    // nothing here removes it.
    white->setOpacity(0);
    scene->addToGUI(white, 0);
    return white;
}

void BQSkillCutscene::dropCage(const Vec2& position)
{
    dropCage(position, position);
}

BQGameObject* BQSkillCutscene::dropCage(const Vec2& decalPosition, const Vec2& cagePosition, int decalZOrder)
{
    // The decal and the cage do not depend on each other: a missing layer or frame for the decal
    // still leaves the cage to fall.
    if (engine::Node* decals = BQUtils::getGameplayLayer("decals")) {
        if (engine::Sprite* decal = engine::Sprite::createWithSpriteFrameName(kCageDecal)) {
            decal->setPosition(decalPosition);
            decal->setOpacity(0);
            decals->addChild(decal, decalZOrder);
            decal->runAction(engine::FadeIn::create(kCageFadeIn));
        } else {
            engine::log("ERROR: cutscene: no sprite frame %s for the cage", kCageDecal);
        }
    }
    engine::Node* entities = BQUtils::getGameplayLayer("entities");
    BQGameObject* cage = BQGameObject::create();
    if (entities == nullptr || cage == nullptr) return nullptr;
    cage->loadAnimations(kCageAnimations);
    cage->setAnchorPoint(kCageAnchor);
    cage->setPosition(cagePosition);
    entities->addChild(cage);
    // The loop starts from the last step of the sequence, because playAnimation stops all the
    // cage's actions, this sequence among them; a step put after it would not run.
    cage->runAction(engine::Sequence::create(animationOf(cage, "in"),
                                             engine::CallFunc::create([cage] { playAnimation(cage, "loop", true); }),
                                             nullptr));
    return cage;
}

void BQUntouchableHold::hold(BQGameObject* owner)
{
    auto* unit = dynamic_cast<BQUnit*>(owner);
    // With an owner that is no unit _held stays false, and release then does nothing, so holds and
    // releases on a unit stay in pairs.
    if (_held || unit == nullptr) return;
    unit->holdModifierImmune();
    _held = true;
}

void BQUntouchableHold::release(BQGameObject* owner)
{
    if (!_held) return;
    // The hold counts as gone even when the owner is null or no unit by now.
    _held = false;
    if (auto* unit = dynamic_cast<BQUnit*>(owner)) unit->releaseModifierImmune();
}

