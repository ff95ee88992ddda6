/*
 * Sets up a map decoration from its settings and picks the one animation it runs. The choice goes
 * from the special to the general: an animation tied to a level's status, then a loop with random
 * pauses, then a plain endless loop. Settings that do not fit are logged, and the decoration falls
 * back to a simpler loop or stands still; it is still created.
 */
#include "game/map/BQMapDeco.h"

#include "engine/foundation/Log.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQUtils.h"
#include "game/progress/BQGameCampaign.h"

#include <algorithm>
#include <new>
#include <utility>

// init() takes the settings by value, so the decoration works on its own copy and the caller's map
// is left as it was.
BQMapDeco* BQMapDeco::create(const engine::ValueMap& settings, const engine::Vec2& position)
{
    auto* deco = new (std::nothrow) BQMapDeco();
    if (deco == nullptr) return nullptr;
    if (!deco->init(settings, position)) {
        delete deco;
        return nullptr;
    }
    deco->autorelease();
    return deco;
}

BQMapDeco::~BQMapDeco() = default;

bool BQMapDeco::init(engine::ValueMap settings, engine::Vec2 position)
{
    // The parameter is moved from here, so everything below must read _settings instead.
    if (!BQGameObject::init(std::move(settings), position)) return false;
    const engine::Value& animations = BQUtils::getValue(_settings, "animations");
    initAnimations(animations.getType() == engine::Value::Type::MAP ? animations.asValueMap() : engine::ValueMap());
    // Must follow initAnimations(), since the loops look their animations up by name.
    startAnimation();
    setRotation(BQUtils::getValue(_settings, "rotation").asFloat());
    flipX(BQUtils::getValue(_settings, "flip_x").asBool());
    return true;
}

// One bound without the other, and without "cooldown", does not count as a cooldown.
bool BQMapDeco::hasCooldown() const
{
    return BQUtils::hasValue(_settings, "cooldown") ||
           (BQUtils::hasValue(_settings, "cooldown_min") && BQUtils::hasValue(_settings, "cooldown_max"));
}

// The name used by both the plain loop and the cooldown loop; "idle" when the settings give none.
std::string BQMapDeco::loopName() const
{
    const engine::Value& name = BQUtils::getValue(_settings, "animation_name");
    return name.getType() == engine::Value::Type::NONE ? "idle" : name.asString();
}

void BQMapDeco::startAnimation()
{
    if (startLevelStatusAnimation()) return;
    if (hasCooldown()) {
        playCooldownAnimation();
        return;
    }
    loopAnimation(loopName(), BQUtils::getValue(_settings, "randomly_shifted_animation").asBool());
}

// Returns true when it has taken charge of the animation; false sends startAnimation() on to the
// cooldown or plain loop. The level's status is read once, so a running loop does not follow later
// changes.
bool BQMapDeco::startLevelStatusAnimation()
{
    const engine::Value& entry = BQUtils::getValue(_settings, "level_status_anim");
    if (entry.getType() != engine::Value::Type::MAP) return false;
    const engine::ValueMap& levelStatus = entry.asValueMap();
    const engine::Value& statuses = BQUtils::getValue(levelStatus, "level_status");
    if (statuses.getType() != engine::Value::Type::VECTOR) {
        engine::log("ERROR: BQMapDeco: \"%s\"'s \"level_status_anim\" has no \"level_status\": the plain loop instead",
                    getName().c_str());
        return false;
    }
    int status = BQGameCampaign::getInstance()->getLevelStatus(BQUtils::getValue(levelStatus, "level_index").asInt());
    // Just improved, or just won in a challenge mode: shown as completed.
    if (status == BQGameCampaign::kMoreStars || status == BQGameCampaign::kHeroicWin ||
        status == BQGameCampaign::kIronWin) {
        status = BQGameCampaign::kCompleted;
    }
    // The comparison uses the status as folded above, so a decoration meant for any won level
    // needs to list only kCompleted.
    for (const engine::Value& listed : statuses.asValueVector()) {
        if (listed.asInt() != status) continue;
        // A cooldown takes precedence over the entry's own "animation": the pausing loop plays the
        // name from loopName().
        if (hasCooldown()) {
            playCooldownAnimation();
            return true;
        }
        const std::string animation = BQUtils::getValue(levelStatus, "animation").asString();
        if (!hasAnimation(animation)) {
            engine::log("ERROR: BQMapDeco: \"%s\" has no animation \"%s\" for its level's status: the plain loop "
                        "instead",
                        getName().c_str(), animation.c_str());
            return false;
        }
        loopAnimation(animation, false);
        return true;
    }
    return false;
}

// Plays one round, a pause and then the animation, and ends by calling itself for the next. The
// pause is drawn afresh each time: bounds of 2 and 5 with a 1 s animation give rounds of 3 to 6 s.
void BQMapDeco::playCooldownAnimation()
{
    const std::string name = loopName();
    float low = BQUtils::getValue(_settings, "cooldown_min").asFloat();
    float high = BQUtils::getValue(_settings, "cooldown_max").asFloat();
    // Bounds given the wrong way round still mean the range between them.
    if (low > high) std::swap(low, high);
    engine::ActionInterval* animate = createAnimate(name);
    if (animate == nullptr) {
        engine::log("ERROR: BQMapDeco: \"%s\" has no animation \"%s\" for its cooldown loop", getName().c_str(),
                    name.c_str());
        return;
    }
    // No pause and an animation that takes no time: the loop would call itself again in the same frame for ever.
    if (high <= 0.0f && animate->getDuration() <= 0.0f) {
        engine::log("ERROR: BQMapDeco: \"%s\"'s cooldown loop of \"%s\" takes no time: refused", getName().c_str(),
                    name.c_str());
        // The decoration then stands still on the animation's first frame.
        setAnimationFrame(name, 0);
        return;
    }
    const float pause = BQUtils::randomUniform(low, high, BQRandom::Stream::Presentation);
    engine::Vector<engine::FiniteTimeAction*> steps;
    steps.pushBack(engine::DelayTime::create(pause));
    steps.pushBack(animate);
    steps.pushBack(engine::CallFunc::create([this] { playCooldownAnimation(); }));
    runAction(engine::Sequence::create(steps));
}

void BQMapDeco::loopAnimation(const std::string& name, bool shifted)
{
    engine::ActionInterval* animate = shifted ? createShiftedAnimate(name, 0) : createAnimate(name);
    if (animate == nullptr) {
        engine::log("ERROR: BQMapDeco: \"%s\" has no animation \"%s\" to loop", getName().c_str(), name.c_str());
        return;
    }
    // Shows the first frame at once rather than at the action's first step. A shifted loop is left
    // alone, as it need not begin on that frame.
    if (!shifted) setAnimationFrame(name, 0);
    runAction(engine::RepeatForever::create(animate));
}
