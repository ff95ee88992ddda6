/*
 * Moves the owner from point to point round its home, with a chain of actions in which each end
 * calls the next step. start plays the opening animation and calls popUpAtRandomPoint, which calls
 * itself again until the count runs out and then calls returnHome. The count and the home position
 * are shared by these steps, and returnHome refills the count so that a later start finds it full.
 */
#include "game/skills/bosses/BQSkillBossDwarfSplash.h"

#include "engine/foundation/Log.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQUtils.h"
#include "game/gameplay/BQGameObject.h"
#include "game/skills/BQSkillTrace.h"

#include <string>

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

// Entries of "points" that are not maps are skipped, so the list can end up empty even when the
// setting is there.
bool BQSkillBossDwarfSplash::init(BQGameObject* owner, ValueMap settings)
{
    if (!BQSkill::init(owner, std::move(settings))) return false;
    _delaySpawn = BQUtils::getValue(_settings, "delay_spawn").asFloat();
    _popUps = BQUtils::getValue(_settings, "spawns").asInt();
    _remaining = _popUps;
    _points->clear();
    for (const Value& point : BQUtils::getValue(_settings, "points").asValueVector()) {
        if (point.getType() == Value::Type::MAP) _points->push_back(BQUtils::getVec2(point.asValueMap()));
    }
    // Home is the place at init, not at start: a move of the owner in between does not change
    // where it returns.
    _home = _owner->getPosition();
    return true;
}

void BQSkillBossDwarfSplash::start()
{
    BQSkill::start();
    if (_owner == nullptr) return;
    playStartAnimation(BQUtils::getValue(_settings, "animation_start"));
}

void BQSkillBossDwarfSplash::playStartAnimation(const Value& animation)
{
    // Both branches end in this one callback, so a list and a single name lead to the same first
    // pop-up.
    const std::function<void()> next = bindCallback([this] { popUpAtRandomPoint(); });
    if (animation.getType() == Value::Type::VECTOR) {
        _owner->runAction(BQUtils::animationSequenceWithCallback(animation.asValueVector(), next, _owner));
    } else {
        _owner->runAction(BQUtils::sequenceWithCallback(createOwnerAnimate(animation.asString()), next));
    }
}

void BQSkillBossDwarfSplash::popUpAtRandomPoint()
{
    // Counted down before the check in the callback: with 3 set, the count goes 2, 1, 0 and the
    // third pop-up is followed by home.
    --_remaining;
    if (_points->empty()) {
        engine::log("ERROR: skill %s: no \"points\" to pop up at; straight home", getId().c_str());
        returnHome();
        return;
    }
    // The upper bound is the size less one, so with 4 points the index cannot pass 3. An empty
    // list has already returned above.
    const Vec2 offset = (*_points)[static_cast<std::size_t>(BQUtils::randomInt(0, static_cast<int>(_points->size()) - 1))];
    // Added to home, not to the current place, so offsets do not pile up: home (100, 50) and point
    // (30, -20) give (130, 30).
    _owner->setPosition(_home + offset);
    _owner->flipX(BQUtils::randomInt(0, 1) == 1);
    BQSkillTrace::record(this, ("pop up " + std::to_string(static_cast<int>(offset.x)) + "," +
                                std::to_string(static_cast<int>(offset.y)))
                                   .c_str());
    const std::function<void()> next = bindCallback([this] {
        if (_remaining >= 1) {
            popUpAtRandomPoint();
        } else {
            returnHome();
        }
    });
    // Each pop-up ends hidden, so the next change of place and the wait after it go unseen until
    // Show.
    _owner->runAction(engine::Sequence::create(
        engine::DelayTime::create(_delaySpawn), engine::Show::create(),
        createOwnerAnimate(BQUtils::getValue(_settings, "animation_spawn").asString()), engine::Hide::create(),
        engine::CallFunc::create(next), nullptr));
}

void BQSkillBossDwarfSplash::returnHome()
{
    // Also makes up for the count taken by a pop-up that found no points.
    _remaining = _popUps;
    _owner->setPosition(_home);
    _owner->flipX(false);
    BQSkillTrace::record(this, "home");
    // No Hide here: the owner stays visible once the skill has finished.
    _owner->runAction(engine::Sequence::create(
        engine::DelayTime::create(_delaySpawn), engine::Show::create(),
        createOwnerAnimate(BQUtils::getValue(_settings, "animation_end").asString()),
        engine::CallFunc::create(bindCallback([this] { finish(); })), nullptr));
}
