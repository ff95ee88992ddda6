/*
 * Gives a unit a fixed lifetime and a trail of scene objects. init turns the particle entries into
 * ready descriptions before it calls emitParticles, which from then on reschedules itself on the
 * schedule node until the horse is dead. The same node runs the sequence that fades the horse out
 * and removes it.
 */
#include "game/entities/BQUnitHeroJackoHorse.h"

#include "engine/foundation/Log.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQUtils.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/objects/BQCommonObjectFactory.h"

using engine::Value;
using engine::Vec2;

namespace {

constexpr float kFadeSeconds = 0.3f;

} // namespace

bool BQUnitHeroJackoHorse::init(engine::ValueMap settings, Vec2 position, int level)
{
    if (!BQUnit::init(std::move(settings), position, level)) return false;
    const Value& particles = BQUtils::getValue(_settings, "particles");
    // A missing list is only logged: the horse still runs its time, and emitParticles keeps
    // ticking without dropping anything.
    if (particles.getType() != Value::Type::VECTOR) {
        engine::log("ERROR: horse '%s' has no \"particles\" list", getName().c_str());
    } else {
        // Each entry's commons entry once for every emission; one naming no kind is dropped.
        engine::ValueVector resolved;
        for (const Value& entry : particles.asValueVector()) {
            if (entry.getType() != Value::Type::MAP) continue;
            engine::ValueMap description =
                BQCommonObjectFactory::resolveDescription(entry.asValueMap(), 1, "BQUnitHeroJackoHorse");
            if (!description.empty()) resolved.emplace_back(std::move(description));
        }
        _settings["particles"] = Value(std::move(resolved));
    }
    emitParticles();
    // Runs on the schedule node, with the fade aimed at the horse itself. A duration of 5 starts
    // the fade at 5 s and removes the horse at 5.3 s.
    getScheduleNode()->runAction(engine::Sequence::create(
        engine::DelayTime::create(BQUtils::getValue(_settings, "duration").asFloat()),
        engine::TargetedAction::create(this, engine::FadeOut::create(kFadeSeconds)),
        engine::CallFunc::create([this] { removeUnit(false); }), nullptr));
    return true;
}

// The point lies opposite to the facing: looking left puts it 13 to the right, looking right 13 to
// the left.
Vec2 BQUnitHeroJackoHorse::particleOffset() const
{
    switch (_facing) {
    case kFacingUp: return Vec2(0.0f, 8.0f);
    case kFacingDown: return Vec2(0.0f, 30.0f);
    case kFacingLeft: return Vec2(13.0f, 20.0f);
    case kFacingRight: return Vec2(-13.0f, 20.0f);
    default: return Vec2(-20.0f, 20.0f);
    }
}

void BQUnitHeroJackoHorse::emitParticles()
{
    // Returning before the next call is scheduled ends the chain; a missing scene only skips one
    // round.
    if (isDead()) return;
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    const Value& particles = BQUtils::getValue(_settings, "particles");
    if (scene != nullptr && particles.getType() == Value::Type::VECTOR) {
        const Vec2 at = getPosition() + particleOffset();
        for (const Value& entry : particles.asValueVector()) {
            if (entry.getType() == Value::Type::MAP) scene->addCommonObject(entry.asValueMap(), at);
        }
    }
    // The particles only change the picture.
    getScheduleNode()->runAction(BQUtils::delayedCallback(
        [this] { emitParticles(); }, BQUtils::randomUniform(0.1f, 0.2f, BQRandom::Stream::Presentation)));
}
