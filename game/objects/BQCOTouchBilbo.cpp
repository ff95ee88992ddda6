/*
 * Visits repeat in a ring, scheduleReveal waiting and reveal playing the visit and scheduling the
 * next, until a tap breaks it. onTouch neither schedules another visit nor opens taps again, which
 * makes its scene the last thing the object does.
 */
#include "game/objects/BQCOTouchBilbo.h"

#include "engine/scene/ActionInterval.h"
#include "game/app/BQUtils.h"
#include "game/objects/BQCharacterScript.h"

using engine::ValueMap;
using engine::Vec2;

BQCOTouchBilbo::~BQCOTouchBilbo() = default;

bool BQCOTouchBilbo::init(ValueMap settings, Vec2 position, BQTarget* target, BQUnit* owner)
{
    if (!BQCOTouch::init(std::move(settings), position, target, owner)) return false;
    // The base init leaves taps open; they must stay closed until reveal has played "in".
    setTouchEnabled(false);
    BQCharacterScript::loop(this, "idle");
    scheduleReveal();
    return true;
}

void BQCOTouchBilbo::scheduleReveal()
{
    const float low = BQUtils::getValue(_settings, "min_cooldown").asFloat();
    const float high = BQUtils::getValue(_settings, "max_cooldown").asFloat();
    BQCharacterScript(this).waitBetween(low, high).call([this] { restartChain(0, [this] { reveal(); }); }).run();
}

void BQCOTouchBilbo::reveal()
{
    // The idle loop ends here for good.
    stopAllActions();
    BQCharacterScript::playDescription(this, "sound_reveal");
    BQCharacterScript script(this);
    script.animate("in").openTouch();
    const int rounds = BQUtils::getValue(_settings, "loop_times").asInt();
    // The test keeps a negative count from turning into a huge unsigned one. At 0 the loop is left
    // out, and taps close again as soon as they open.
    if (rounds > 0) script.step(engine::Repeat::create(animateStep("loop"), static_cast<unsigned int>(rounds)));
    script.closeTouch().animate("out").call([this] { scheduleReveal(); }).run();
}

void BQCOTouchBilbo::onTouch()
{
    setTouchEnabled(false);
    // The visit's script is stopped with its call to scheduleReveal, so no new visit can cut into
    // the scene.
    stopAllActions();
    BQCharacterScript::playDescription(this, "sound_steps");
    BQCharacterScript::playDescription(this, "sound_door");
    BQCharacterScript::playDescription(this, "sound_fire");
    BQCharacterScript(this).animate("out").animate("bilbo").touchAchievement().run();
}
