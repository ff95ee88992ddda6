/*
 * Plays idle and hatching animations on two objects together, the nest itself and a separately
 * placed top piece. init only starts the nest's idle loop; the top is looked up by id on the first
 * playOnce. playOnce then swaps the idle loop for a counted repeat of playHatch, and the last step
 * of that sequence calls playIdle again.
 */
#include "game/objects/BQCONestSpawner.h"

#include "engine/foundation/Log.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQUtils.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/objects/BQCommonObjectTrace.h"

#include <algorithm>
#include <utility>

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

BQCONestSpawner::~BQCONestSpawner()
{
    // Balances the retain in playOnce; the pointer is still null when no top was ever found.
    if (_top != nullptr) _top->release();
}

bool BQCONestSpawner::init(ValueMap settings, Vec2 position, BQTarget* target, BQUnit* owner)
{
    if (!BQCommonObject::init(std::move(settings), position, target, owner)) return false;
    playIdle();
    return true;
}

void BQCONestSpawner::playIdle()
{
    runAction(engine::RepeatForever::create(animateStep("idle")));
    if (_top != nullptr) {
        _top->runAction(engine::RepeatForever::create(BQUtils::createAnimateStep(_top, "idle", getKey())));
    }
}

float BQCONestSpawner::playOnce(const ValueMap& config)
{
    // The moment a controller asks for the performance: a run's trace times the units by it.
    BQCommonObjectTrace::record(this, "play");
    stopAllActions();
    if (_top == nullptr) {
        BQGameplayScene* scene = BQUtils::getGameplayScene();
        const std::string id = BQUtils::getValue(_settings, "id").asString() + "_top";
        _top = scene != nullptr ? dynamic_cast<BQGameObject*>(scene->getObjectById(id)) : nullptr;
        if (_top == nullptr) {
            engine::log("BQCONestSpawner: no top \"%s\": the nest stands still", id.c_str());
            return 0.0f;
        }
        _top->retain();
    }
    // A retained top may have left the level since it was found. The nest's own actions are
    // already stopped here, so it stands still as well.
    if (_top->isRemoved() || _top->getParent() == nullptr) return 0.0f;
    // A missing, zero or negative "cant" becomes 1, which also keeps the cast to unsigned below in
    // range. Each round ends with its delay: with "cant" 3 and "interval" 2, hatches start at 0, 2
    // and 4 s and idle returns at 6 s.
    const int count = std::max(1, BQUtils::getValue(config, "cant").asInt());
    const float interval = std::max(0.0f, BQUtils::getValue(config, "interval").asFloat());
    // One repeating hatch: a sequence of every hatch would nest as deep as the count, and so would its updates.
    engine::Sequence* hatch =
        engine::Sequence::createWithTwoActions(engine::CallFunc::create([this] { playHatch(); }),
                                               engine::DelayTime::create(interval));
    runAction(engine::Sequence::createWithTwoActions(engine::Repeat::create(hatch, static_cast<unsigned>(count)),
                                                     engine::CallFunc::create([this] { playIdle(); })));
    // Created only to read its length for the caller; the animation that is seen comes from
    // playHatch.
    engine::ActionInterval* run = createAnimate("run");
    return run != nullptr ? run->getDuration() : 0.0f;
}

void BQCONestSpawner::playHatch()
{
    // Nothing is stopped first, because this is called from inside the repeating sequence, which
    // would be stopped along with the rest.
    runAction(animateStep("run"));
    if (_top != nullptr) _top->runAction(BQUtils::createAnimateStep(_top, "run", getKey()));
    for (const char* key : {"sound_spawn", "sound_egg_hatch"}) {
        const Value& sound = BQUtils::getValue(_settings, key);
        if (sound.getType() == Value::Type::MAP) playSounds(sound.asValueMap());
    }
}
