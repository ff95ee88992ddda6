/*
 * Leaves particle objects behind a living unit. Initialisation resolves the particle description
 * once and starts the first burst; each burst then schedules the next, so the chain keeps itself
 * going until the unit dies. All its random draws come from the presentation stream.
 */
#include "game/entities/BQUnitCorrosiveSoul.h"

#include "engine/foundation/Log.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQUtils.h"
#include "game/objects/BQCommonObject.h"
#include "game/objects/BQCommonObjectFactory.h"
#include "game/gameplay/BQGameplayScene.h"

using engine::Value;
using engine::Vec2;

namespace {

// The trail only changes the picture.
constexpr BQRandom::Stream kLook = BQRandom::Stream::Presentation;

} // namespace

bool BQUnitCorrosiveSoul::init(engine::ValueMap settings, Vec2 position, int level)
{
    if (!BQUnit::init(std::move(settings), position, level)) return false;
    const Value& particle = BQUtils::getValue(_settings, "particle");
    // Missing settings are logged but do not fail the init: the unit lives on without a trail.
    if (particle.getType() != Value::Type::MAP) {
        engine::log("ERROR: corrosive soul '%s' has no \"particle\" settings", getName().c_str());
    } else {
        // Its commons entry once for the whole trail; a description naming no kind leaves no trail.
        _settings["particle"] =
            Value(BQCommonObjectFactory::resolveDescription(particle.asValueMap(), 1, "BQUnitCorrosiveSoul"));
    }
    spawnTrailParticles();
    return true;
}

void BQUnitCorrosiveSoul::spawnTrailParticles()
{
    // Returning before the next burst is scheduled is what ends the chain.
    if (isDead()) return;
    // Drawn once per burst, so both objects share one height: 27 gives an offset of 27 and a
    // height of 22.
    const int h = BQUtils::randomInt(27, 31, kLook);
    const float height = static_cast<float>(h - 5);
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    const Value& particle = BQUtils::getValue(_settings, "particle");
    const auto place = [&](const Vec2& offset, float minScale) {
        // With no scene or no description this burst makes nothing, yet the next is still
        // scheduled.
        if (scene == nullptr || particle.getType() != Value::Type::MAP || particle.asValueMap().empty()) return;
        BQCommonObject* made = scene->addCommonObject(particle.asValueMap(), getPosition() + offset, nullptr, nullptr);
        if (made == nullptr) return;
        made->setScale(BQUtils::randomUniform(minScale, 1.0f, kLook));
        made->flipX(BQUtils::randomSign(kLook) > 0);
        made->setHeight(height);
    };
    // The extra object goes 20 points behind the unit, opposite its facing, and may be scaled down
    // further than the middle one.
    if (isMoving() && (_facing == kFacingLeft || _facing == kFacingRight)) {
        place(Vec2(_facing == kFacingRight ? -20.0f : 20.0f, static_cast<float>(h)), 0.2f);
    }
    place(Vec2(0.0f, static_cast<float>(h)), 0.5f);
    getScheduleNode()->runAction(BQUtils::delayedCallback([this] { spawnTrailParticles(); },
                                                          BQUtils::randomUniform(0.1f, 0.3f, kLook)));
}
