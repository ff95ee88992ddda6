/*
 * Carries an object along an arc from its current position to a landing point. setUp has to come
 * first, as it solves the start speeds that advance then evaluates call by call until it returns
 * true. For a unit, createShadowCopy and removeShadowCopy bracket the flight with a shadow that
 * follows the ground.
 */
#include "game/skills/BQParabolaFlight.h"

#include "engine/scene/Sprite.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameplayScene.h"

#include <cmath>

using engine::Vec2;

void BQParabolaFlight::setUp(BQGameObject* owner, const Vec2& landingPoint, float startTime, float endTime)
{
    start = owner->getPosition();
    landing = landingPoint;
    groundDelta = landing - start;
    t = startTime;
    t1 = endTime;
    baseHeight = owner->getHeight();
    lastOffset = Vec2();
    // The negated test catches a NaN time as well. With t1 at 0, advance reports the end at once
    // and moves nothing.
    if (!(t1 > 0.0f) || !std::isfinite(t1)) {
        t1 = 0.0f;
        vx = 0.0f;
        vy = 0.0f;
    } else {
        vx = (landing.x - start.x) / t1;
        // Solved so that t = t1 gives the landing point. With g -10, t1 2 and both ends at y 0, vy
        // is 20 / 2 = 10, and at t 1 the arc is at 10 - 5 = 5.
        vy = (landing.y - start.y - 0.5f * g * t1 * t1) / t1;
    }
    flying = true;
}

bool BQParabolaFlight::advance(BQGameObject* owner, float dt)
{
    if (!(t1 > 0.0f)) return true;
    const Vec2 point(start.x + t * vx, start.y + t * vy + 0.5f * g * t * t);
    lastOffset = point - owner->getPosition();
    owner->setPosition(point);
    // The ground point runs straight between the two ends; the arc's distance above it is added to
    // the starting height.
    const Vec2 ground = start + groundDelta * (t / t1);
    if (shadowCopy != nullptr) shadowCopy->setPosition(ground);
    owner->setHeight(baseHeight + point.y - ground.y);
    if (t + t0Condition >= t1) return true;
    if (t < t1) t += step * dt + t * acceleration;
    return false;
}

void BQParabolaFlight::createShadowCopy(BQUnit* owner)
{
    BQGameObject* shadow = owner->getShadow();
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (shadow == nullptr || shadow->getSpriteFrame() == nullptr || scene == nullptr) return;
    // The owner's shadow stays hidden until removeShadowCopy, even when no copy could be made.
    shadow->setVisible(false);
    shadowCopy = engine::Sprite::createWithSpriteFrame(shadow->getSpriteFrame());
    if (shadowCopy == nullptr) return;
    shadowCopy->setAnchorPoint(owner->getAnchorPoint());
    shadowCopy->setPosition(owner->getPosition());
    scene->addToDecals(shadowCopy);
}

void BQParabolaFlight::removeShadowCopy(BQUnit* owner)
{
    if (shadowCopy != nullptr) {
        shadowCopy->removeFromParentAndCleanup(true);
        shadowCopy = nullptr;
    }
    if (owner != nullptr) owner->showShadow();
}
