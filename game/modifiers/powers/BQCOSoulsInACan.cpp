/*
 * Lets out hearts from a can on a schedule computed from one animation, and carries each heart
 * through a chain of callbacks to the HUD. After "appear", onAppeared runs two actions side by
 * side: the looping animation, whose end leads to onHeartsDone, and the row of releaseHeart calls.
 * Each heart then goes through flyHeart and addHudHeart, which are static and take copies of what
 * they need, so that hearts still under way do not depend on the can.
 */
#include "game/modifiers/powers/BQCOSoulsInACan.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/Log.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/Animation.h"
#include "game/app/BQUtils.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gui/BQGameHud.h"
#include "game/gui/BQLayerGUI.h"

#include <cmath>

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

const Vec2 kHeartOffset(31.0f, 74.0f);
const Vec2 kHudHeart(17.0f, 50.0f);

// Gives null only when the object itself cannot be made; settings without a map under the key give
// a heart with no animations loaded.
BQGameObject* heartOf(const ValueMap& settings, const char* key)
{
    BQGameObject* heart = BQGameObject::create();
    const Value& animations = BQUtils::getValue(settings, key);
    if (heart != nullptr && animations.getType() == Value::Type::MAP) heart->initAnimations(animations.asValueMap());
    return heart;
}

} // namespace

// The division is rounded up, so 7 hearts take 3 loops and 6 take 2.
int BQCOSoulsInACan::loopsFor(float hearts)
{
    return static_cast<int>(std::ceil(hearts / 3.0f));
}

// Spreads the whole running time over the hearts: 7 hearts and an animation of 1.2 s give 1.2 * 3
// / 7, about 0.51 s. The number of hearts must not be zero; onAppeared turns such a can away
// first.
float BQCOSoulsInACan::intervalFor(float hearts, float duration)
{
    return duration * static_cast<float>(loopsFor(hearts)) / hearts;
}

bool BQCOSoulsInACan::init(ValueMap settings, Vec2 position, BQTarget* target, BQUnit* owner)
{
    if (!BQCommonObject::init(std::move(settings), position, target, owner)) return false;
    // The hearts are placed from this object's position and added to the GUI, so the can has to
    // stand in screen coordinates as well.
    if (BQGameplayScene* scene = BQUtils::getGameplayScene()) setPosition(scene->convertMapToWorld(position));
    _hearts = BQUtils::getValue(_settings, "hearts").asFloat();
    const Value& animations = BQUtils::getValue(_settings, "animations");
    if (animations.getType() == Value::Type::MAP) initAnimations(animations.asValueMap());
    runAction(BQUtils::sequenceWithCallback(animateStep("appear"), [this] { onAppeared(); }));
    return true;
}

void BQCOSoulsInACan::onAppeared()
{
    // No heart to let out would divide by zero: the can only shows itself and goes.
    if (_hearts <= 0.0f) {
        engine::log("ERROR: BQCOSoulsInACan: %g hearts: none let out", static_cast<double>(_hearts));
        onHeartsDone();
        return;
    }
    engine::Animation* hearts = getAnimation("hearts");
    // Without the animation the duration is 0 and so is the interval: the hearts then come out
    // with no time between them.
    const float duration = hearts != nullptr ? hearts->getDuration() : 0.0f;
    const int loops = loopsFor(_hearts);
    const float interval = intervalFor(_hearts, duration);
    engine::ActionInterval* loop = animateStep("hearts");
    runAction(engine::Sequence::createWithTwoActions(
        engine::Repeat::create(loop, static_cast<unsigned int>(loops)), engine::CallFunc::create([this] { onHeartsDone(); })));
    engine::Vector<engine::FiniteTimeAction*> releases;
    // The first heart waits half an interval, which centres the row in the running time. With 7
    // hearts over 3.6 s they come at about 0.26 s, 0.77 s and so on up to 3.34 s, before the loops
    // end.
    releases.pushBack(engine::DelayTime::create(interval / 2.0f));
    releases.pushBack(engine::CallFunc::create([this] { releaseHeart(); }));
    // The first heart is already queued, so counting starts at 1. A fraction adds a heart: 2.5
    // queues two more here, three in all.
    for (int k = 1; _hearts > static_cast<float>(k); ++k) {
        releases.pushBack(engine::DelayTime::create(interval));
        releases.pushBack(engine::CallFunc::create([this] { releaseHeart(); }));
    }
    runAction(engine::Sequence::create(releases));
}

void BQCOSoulsInACan::onHeartsDone()
{
    // The key has to match the spelling in the settings' animations. The can waits one more second
    // after it before it goes.
    runAction(engine::Sequence::create(animateStep("dissapear"), engine::DelayTime::create(1.0f),
                                       engine::CallFunc::create([this] { removeFromParentAndCleanup(true); }), nullptr));
}

void BQCOSoulsInACan::releaseHeart()
{
    playSounds(ValueMap{{"id", Value("power_souls_in_a_can_hearts")}});
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    BQGameObject* heart = heartOf(_settings, "animations_heart");
    if (scene == nullptr || heart == nullptr) return;
    heart->setPosition(getPosition() + kHeartOffset);
    scene->addToGUI(heart, 0);
    // The heart may outlive the can: it keeps what it needs of the settings itself.
    const ValueMap hudHeart = BQUtils::getValue(_settings, "animations_hud_heart").getType() == Value::Type::MAP
                                  ? _settings.at("animations_hud_heart").asValueMap()
                                  : ValueMap();
    // The action runs on the heart itself, so the captured pointer is valid whenever the callback
    // is called, and the map is captured by value.
    heart->runAction(BQUtils::sequenceWithCallback(BQUtils::createAnimateStep(heart, "run", getKey()),
                                                   [heart, hudHeart] { flyHeart(heart, hudHeart); }));
}

void BQCOSoulsInACan::flyHeart(BQGameObject* heart, const ValueMap& hudHeart)
{
    const float height = engine::Director::getInstance()->getVisibleSize().height;
    // The flight takes 0.7 s to a point 30 below the top edge, then the HUD heart is made and this
    // one removed. Both actions below run beside it: the shrinking to half is done after 0.2 s,
    // while the 1.5 s fade is cut off a little before its middle.
    heart->runAction(engine::Sequence::create(engine::MoveTo::create(0.5f, Vec2(50.0f, height - 30.0f)),
                                              engine::MoveTo::create(0.2f, Vec2(25.0f, height - 30.0f)),
                                              engine::CallFunc::create([hudHeart] { addHudHeart(hudHeart); }),
                                              engine::RemoveSelf::create(), nullptr));
    heart->runAction(engine::FadeOut::create(1.5f));
    heart->runAction(engine::ScaleTo::create(0.2f, 0.5f));
}

void BQCOSoulsInACan::addHudHeart(const ValueMap& animations)
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    BQLayerGUI* gui = scene != nullptr ? scene->getGUILayer() : nullptr;
    BQGameHud* hud = gui != nullptr ? gui->getHud() : nullptr;
    BQGameObject* heart = BQGameObject::create();
    if (heart != nullptr) heart->initAnimations(animations);
    // The life is given by an action of the HUD heart, so without the HUD or the heart no life is
    // added.
    if (hud == nullptr || heart == nullptr) return;
    heart->setPosition(kHudHeart);
    hud->addChild(heart);
    heart->runAction(BQUtils::sequenceWithCallback(BQUtils::createAnimateStep(heart, "run", "item_souls_in_a_can"),
                                                   [heart] { heart->removeFromParentAndCleanup(true); }));
    // This runs beside the animation above, whose end removes the heart and its actions: "run" has
    // to last longer than 0.133 s for the life to arrive.
    heart->runAction(BQUtils::delayedCallback(
        [] {
            if (BQGameplayScene* level = BQUtils::getGameplayScene()) level->updateLives(1, 0.0f, false);
        },
        kLifeDelay));
}
