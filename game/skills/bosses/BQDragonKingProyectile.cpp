/*
 * Flies a shot up to y 800, shifts it across to the target's x and drops it there. launchAt queues
 * the whole flight as one action sequence that ends with onHit and the removal, while fixedUpdate
 * counts down beside it and leaves the trail. Both use the settings that create has read through
 * initWithSettings.
 */
#include "game/skills/bosses/BQDragonKingProyectile.h"

#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQUtils.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gui/BQLayerTop.h"

#include <new>

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

BQDragonKingProyectile* BQDragonKingProyectile::create(const ValueMap& settings, const Vec2& position)
{
    auto* proyectile = new (std::nothrow) BQDragonKingProyectile();
    if (proyectile == nullptr) return nullptr;
    // An object whose init fails is not in the autorelease pool yet, so it is deleted by hand. A
    // good one is returned autoreleased, and the caller must retain it or add it to a parent to
    // keep it.
    if (!proyectile->initWithSettings(settings, position)) {
        delete proyectile;
        return nullptr;
    }
    proyectile->autorelease();
    return proyectile;
}

bool BQDragonKingProyectile::initWithSettings(ValueMap settings, Vec2 position)
{
    if (!BQGameObject::init(settings, position)) return false;
    _particle = BQUtils::getValue(settings, "particle").asValueMap();
    _particleInterval = BQUtils::getValue(_particle, "cooldown").asFloat();
    // Starting at the full interval puts the first trail object one interval after the start, not
    // at once.
    _particleCountdown = _particleInterval;
    _hits = BQUtils::getValue(settings, "hit").asValueVector();
    return true;
}

void BQDragonKingProyectile::launchAt(const Vec2& target)
{
    const float y0 = getPositionY();
    // Each time is distance over speed, so both legs run at 1200: from y 200 the rise of 600 takes
    // 0.5 s, and a fall to y 320 takes 0.4 s.
    runAction(engine::Sequence::create(
        engine::MoveBy::create((kTopY - y0) / kSpeed, Vec2(0.0f, kTopY - y0)), engine::CallFunc::create([this, target] {
            setFlippedY(true);
            // The fall is a relative move, so it ends on the target only if it begins exactly at
            // kTopY.
            setPosition(Vec2(target.x, kTopY));
        }),
        engine::DelayTime::create(kPauseAbove),
        engine::MoveBy::create((kTopY - target.y) / kSpeed, Vec2(0.0f, -(kTopY - target.y))),
        engine::CallFunc::create([this] { onHit(); }), engine::RemoveSelf::create(), nullptr));
}

void BQDragonKingProyectile::fixedUpdate(float dt)
{
    BQGameObject::fixedUpdate(dt);
    updateParticles();
}

void BQDragonKingProyectile::updateParticles()
{
    if (_particle.empty()) return;
    _particleCountdown -= BQGameplayScene::kFixedStep;
    if (_particleCountdown > 0.0f) return;
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene != nullptr) BQUtils::spawnRotatedCommonObject(getPosition(), -1, _particle, scene->getTopLayer(), 0.0f);
    // The overshoot is dropped, so the real gap is the interval rounded up to whole fixed steps.
    _particleCountdown = _particleInterval;
}

void BQDragonKingProyectile::onHit()
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene == nullptr) return;
    for (const Value& entry : _hits) {
        if (entry.getType() != Value::Type::MAP) continue;
        // Copied, because a delayed callback uses it after the projectile and its _hits are gone.
        const ValueMap hit = entry.asValueMap();
        Vec2 place = getPosition();
        if (BQUtils::hasValue(hit, "offset")) place += BQUtils::getVec2(BQUtils::getValue(hit, "offset").asValueMap());
        if (!BQUtils::hasValue(hit, "delay")) {
            scene->addCommonObject(hit, place);
            continue;
        }
        // On the scene's node: the projectile is gone by then.
        scene->runAction(BQUtils::delayedCallback([scene, hit, place] { scene->addCommonObject(hit, place); },
                                                  BQUtils::getValue(hit, "delay").asFloat()));
    }
}
