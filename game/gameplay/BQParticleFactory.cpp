/*
 * Turns a settings map into a configured snow particle system. createParticleSystem first finds
 * the quality overrides that the map's "key" names, merges them with the settings, and takes every
 * later value from the merged map. The helpers log a missing map or image and carry on with a
 * fallback, so null comes back only when the preset itself cannot be created. The random source is
 * shared with other particle systems through usePresentationRandom.
 */
#include "game/gameplay/BQParticleFactory.h"

#include "engine/foundation/Log.h"
#include "engine/scene/ParticleSystemQuad.h"
#include "engine/scene/SpriteFrame.h"
#include "engine/scene/SpriteFrameCache.h"
#include "game/app/BQGameSettings.h"
#include "game/app/BQRandom.h"
#include "game/app/BQUtils.h"
#include "game/progress/BQGameSave.h"

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

// Integer settings are truncated before they become floats.
float integerSetting(const ValueMap& settings, const char* key)
{
    // A setting of 7.9 comes out as 7.0. Sizes, speeds, accelerations and the emission rate are
    // read this way, while angles and lifetimes go through numberSetting and keep their fractions.
    return static_cast<float>(BQUtils::getValue(settings, key).asInt());
}

float numberSetting(const ValueMap& settings, const char* key)
{
    return BQUtils::getValue(settings, key).asFloat();
}

// The commons entry's sub-map for the player's graphics quality; empty (logged) when the entry has none.
ValueMap qualityOverrides(const std::string& key)
{
    const char* quality = BQParticleFactory::qualityName(BQGameSave::getInstance()->getProfile());
    // Held in a local because the reference taken below may point into it, and must stay good
    // until the sub-map is copied out.
    const ValueMap common = BQGameSettings::getInstance()->getCommonSettings(key, 0);
    const Value& overrides = BQUtils::getValue(common, quality);
    if (overrides.getType() == Value::Type::MAP) return overrides.asValueMap();
    engine::log("ERROR: BQParticleFactory: common settings \"%s\" have no \"%s\" map", key.c_str(), quality);
    return ValueMap();
}

// An absent gravity reads (0, 0) rather than failing the whole effect.
Vec2 gravitySetting(const ValueMap& settings)
{
    const Value& gravity = BQUtils::getValue(settings, "gravity");
    if (gravity.getType() == Value::Type::MAP) return BQUtils::getVec2(gravity.asValueMap());
    engine::log("ERROR: BQParticleFactory: particle settings without a \"gravity\" map; no gravity");
    return Vec2();
}

void applyImage(engine::ParticleSystemQuad* system, const std::string& name)
{
    // A frame is a rectangle within a texture, so both are handed over. When the name is unknown
    // the system is left untouched.
    engine::SpriteFrame* frame = engine::SpriteFrameCache::getInstance()->getSpriteFrameByName(name);
    if (frame == nullptr) {
        engine::log("ERROR: BQParticleFactory: no sprite frame %s; the default particle is drawn", name.c_str());
        return;
    }
    system->setTextureWithRect(frame->getTexture(), frame->getRect());
}

} // namespace

const char* BQParticleFactory::qualityName(int profile)
{
    // These names are also the keys that qualityOverrides looks up in the commons entry, so a
    // change here must be matched in the settings data.
    if (profile == 0) return "low";
    if (profile == 1) return "medium";
    return "high";
}

void BQParticleFactory::usePresentationRandom(engine::ParticleSystem* system)
{
    // The lambda captures nothing and fetches the generator at each call, so the system holds no
    // pointer that could go stale.
    system->setRandomSeedSource([] { return BQRandom::getInstance()->next(BQRandom::Stream::Presentation); });
}

engine::ParticleSystemQuad* BQParticleFactory::createParticleSystem(const ValueMap& settings)
{
    ValueMap overrides;
    // Without a "key" the overrides stay empty and the settings are used as given. With one, the
    // quality map wins: "particles" of 100 in the settings and 40 under "low" make a capacity of
    // 40 for profile 0.
    if (BQUtils::hasValue(settings, "key")) overrides = qualityOverrides(settings.at("key").asString());
    const ValueMap merged = BQUtils::mergeValueMap(overrides, settings);

    const int capacity = BQUtils::getValue(merged, "particles").asInt();
    engine::ParticleSystemQuad* system = engine::ParticleSnow::createWithTotalParticles(capacity);
    if (system == nullptr) {
        engine::log("ERROR: BQParticleFactory: no particle system of %d particles", capacity);
        return nullptr;
    }
    usePresentationRandom(system);
    if (BQUtils::hasValue(merged, "image")) applyImage(system, merged.at("image").asString());
    // Image, angle and angle variance are set only when given, so the preset's own values survive
    // their absence. The sizes, speeds, lifetimes and rates further down are written in any case
    // and replace the preset's.
    if (BQUtils::hasValue(merged, "angle")) system->setAngle(numberSetting(merged, "angle"));
    if (BQUtils::hasValue(merged, "angle_var")) system->setAngleVar(numberSetting(merged, "angle_var"));
    // The default spreads births 562 points to either side of the emitter at x 512, from -50 to
    // 1074, which is 50 points beyond each edge of the 1024-point width.
    const Value& positionVar = BQUtils::getValue(merged, "position_var");
    system->setPosVar(positionVar.getType() == Value::Type::MAP ? BQUtils::getVec2(positionVar.asValueMap())
                                                                 : Vec2(562.0f, 0.0f));
    system->setStartSize(integerSetting(merged, "start_size"));
    system->setStartSizeVar(integerSetting(merged, "start_size_var"));
    system->setEndSize(integerSetting(merged, "end_size"));
    system->setEndSizeVar(integerSetting(merged, "end_size_var"));
    system->setSpeed(integerSetting(merged, "speed"));
    system->setSpeedVariance(integerSetting(merged, "speed_var"));
    system->setGravity(gravitySetting(merged));
    system->setTangentialAcceleration(integerSetting(merged, "tangential"));
    system->setTangentialAccelVariance(integerSetting(merged, "tangential_var"));
    system->setLife(numberSetting(merged, "life"));
    system->setLifeVar(numberSetting(merged, "life_var"));
    system->setEmissionRate(integerSetting(merged, "emission"));
    system->setPosition(kEmitterX, kEmitterY);
    system->setPositionType(engine::ParticleSystem::PositionType::RELATIVE);
    return system;
}
