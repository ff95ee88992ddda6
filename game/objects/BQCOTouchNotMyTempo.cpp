/*
 * Chains short animations into two performances, each made of an entry, a loop of fixed length and
 * an exit. Loops never finish by themselves, so each runs beside a timed script whose callback
 * stops both and starts the exit. Touch is closed at the start of a performance and opened again
 * by endCurse alone. Sounds are timed on a separate child node, out of reach of the stopAllActions
 * calls between the steps.
 */
#include "game/objects/BQCOTouchNotMyTempo.h"

#include "engine/foundation/Log.h"
#include "game/app/BQUtils.h"
#include "game/gameplay/BQNodeAnimatedByLayers.h"
#include "engine/scene/ActionInterval.h"
#include "game/objects/BQCharacterScript.h"

using engine::ValueMap;
using engine::Vec2;

BQCOTouchNotMyTempo::~BQCOTouchNotMyTempo() = default;

bool BQCOTouchNotMyTempo::init(ValueMap settings, Vec2 position, BQTarget* target, BQUnit* owner)
{
    if (!BQCOTouch::init(std::move(settings), position, target, owner)) return false;
    const int layers = getLayeredNode() != nullptr ? static_cast<int>(getLayeredNode()->getLayers().size()) : 0;
    // Layer numbers start at zero, so number 4 needs at least five layers: with 5 this is true,
    // with 4 it is false. No layered node counts as 0.
    _hasHiddenLayer = layers > kHiddenLayer;
    if (!_hasHiddenLayer) {
        engine::log("BQCOTouchNotMyTempo: %d animation layers, under five: its hidden layer is left alone", layers);
    }
    // Has to exist before the first playLater, which uses it without a check.
    _soundClock = engine::Node::create();
    addChild(_soundClock);
    showHiddenLayer(false);
    runAction(animateStep("run"));
    return true;
}

void BQCOTouchNotMyTempo::showHiddenLayer(bool visible)
{
    if (_hasHiddenLayer) setLayerVisible(kHiddenLayer, visible);
}

void BQCOTouchNotMyTempo::playLater(const std::string& id, float delay)
{
    const ValueMap sound{{"id", engine::Value(id)}};
    // The callback holds its own copy of the sound, since it runs after this method has returned.
    _soundClock->runAction(BQUtils::delayedCallback([this, sound] { playSounds(sound); }, delay));
}

void BQCOTouchNotMyTempo::onTouch()
{
    // The tap stays counted, so the play can come later than the fourth tap.
    if (isExecutingSkill()) return;
    if (getTouchCount() > 3) {
        startPlay();
    } else {
        curse();
    }
}

void BQCOTouchNotMyTempo::curse()
{
    setTouchEnabled(false);
    stopAllActions();
    BQCharacterScript(this).animate("toCurse").call([this] { curseLoop(); }).run();
    playLater("level7_vikinggirl", 0.266f);
}

void BQCOTouchNotMyTempo::curseLoop()
{
    stopAllActions();
    BQCharacterScript::loop(this, "curseLoop");
    // The wait sets how long the loop lasts: after 1.5 seconds endCurse stops it and plays the way
    // out.
    BQCharacterScript(this).wait(1.5f).call([this] { endCurse(); }).run();
}

void BQCOTouchNotMyTempo::endCurse()
{
    stopAllActions();
    BQCharacterScript(this).animate("outCurse").openTouch().run();
}

void BQCOTouchNotMyTempo::startPlay()
{
    setTouchEnabled(false);
    // Shown before "in" starts, so the layer is there from the first frame, and it is not hidden
    // again.
    showHiddenLayer(true);
    stopAllActions();
    BQCharacterScript(this).animate("in").animate("toPlay").call([this] { playLoop(); }).run();
    playLater("level7_carelesswhisper_achievement", 1.1f);
}

void BQCOTouchNotMyTempo::playLoop()
{
    stopAllActions();
    BQCharacterScript::loop(this, "playLoop");
    BQCharacterScript(this).wait(2.0f).call([this] { endPlay(); }).run();
}

void BQCOTouchNotMyTempo::endPlay()
{
    stopAllActions();
    runAction(animateStep("outPlay"));
    // Counted as the exit animation starts, without waiting for its end.
    BQCharacterScript::addProgress(kAchievementIndex, 1);
}
