/*
 * Plays a one-way flight: init sets up the look, the sounds and two independent actions, one for
 * the clips and one for the climb, and the climb's end removes the object. Meanwhile fixedUpdate
 * turns the risen distance into the object's height and spawnParticle drops trail objects on a
 * countdown. The ground decal and smoke are handed to the scene as objects of their own, so they
 * don't depend on this one staying.
 */
#include "game/objects/BQCOItemJuggernautOut.h"

#include "engine/foundation/Log.h"
#include "engine/scene/ActionEase.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQGameSettings.h"
#include "game/app/BQUtils.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/objects/BQCommonObjectFactory.h"

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

// Null covers both a missing key and a value of another type, so callers test one pointer. The
// result points into the settings, which have to outlive it.
const ValueMap* mapIn(const ValueMap& settings, const char* key)
{
    const Value& value = BQUtils::getValue(settings, key);
    return value.getType() == Value::Type::MAP ? &value.asValueMap() : nullptr;
}

} // namespace

bool BQCOItemJuggernautOut::init(ValueMap settings, Vec2 position, BQTarget* target, BQUnit* owner)
{
    if (!BQCommonObject::init(std::move(settings), position, target, owner)) return false;
    if (const ValueMap* particle = mapIn(_settings, "particle")) {
        // The first particle waits for "delay", the later ones for "cooldown".
        _particleTimer = BQUtils::getValue(*particle, "delay").asFloat();
        _particleCooldown = BQUtils::getValue(*particle, "cooldown").asFloat();
        _hasParticle = mapIn(*particle, "object") != nullptr;
    }
    if (!_hasParticle) engine::log("ERROR: BQCOItemJuggernautOut: no \"particle\" \"object\": no trail");
    _startHeight = position.y;

    if (const ValueMap* animations = mapIn(_settings, "animations")) initAnimations(*animations);
    if (BQUtils::hasValue(_settings, "flipped")) flipX(BQUtils::getValue(_settings, "flipped").asBool());
    if (hasAnimation("start")) setAnimationFrame("start", 0);
    if (const ValueMap* sound = mapIn(_settings, "takeoff_sound")) playSounds(*sound);

    runAction(BQUtils::sequenceWithCallback(animateStep("start"), [this] { playRun(); }));
    // The cubic ease starts slowly: halfway through the 1.3 s an eighth of the way is done.
    auto* climb = engine::EaseIn::create(engine::MoveTo::create(kClimbTime, Vec2(position.x, kClimbTop)), 3.0f);
    runAction(engine::Sequence::create(climb, engine::CallFunc::create([this] { removeFromParentAndCleanup(true); }),
                                       nullptr));

    if (BQGameplayScene* scene = BQUtils::getGameplayScene()) {
        if (const ValueMap* decal = mapIn(_settings, "decal")) scene->addCommonObject(*decal, position);
        if (const ValueMap* smoke = mapIn(_settings, "smoke")) scene->addCommonObject(*smoke, position + Vec2(0, -1));
    }
    return true;
}

void BQCOItemJuggernautOut::playRun()
{
    if (engine::ActionInterval* run = createAnimate("run")) runAction(engine::RepeatForever::create(run));
}

void BQCOItemJuggernautOut::fixedUpdate(float dt)
{
    _deltaTime = dt;
    // The height is measured from the start: begun at y 300 and now at y 420, it is 120.
    setHeight(getPositionY() - _startHeight);
    spawnParticle();
}

void BQCOItemJuggernautOut::spawnParticle()
{
    if (!_hasParticle) return;
    _particleTimer -= _deltaTime;
    if (_particleTimer > 0.0f) return;
    // The timer restarts from the full cooldown, so an overshoot isn't carried over; a cooldown of
    // 0 gives a particle on each step.
    _particleTimer = _particleCooldown;
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene == nullptr) return;
    // _hasParticle was set from this same lookup in init, so the pointer isn't null here.
    ValueMap description = mapIn(_settings, "particle")->at("object").asValueMap();
    const ValueMap merged = BQGameSettings::getInstance()->resolveCommonSettings(description, 1);
    BQCommonObject* particle =
        BQCommonObjectFactory::getInstance()->create(merged, getPosition() + Vec2(0, 1), nullptr, nullptr);
    if (particle == nullptr) return;
    particle->setHeight(getHeight());
    scene->addToEntities(particle, -1);
}
