/*
 * Flies one reusable plane and its shadow across the screen and drops a projectile on the way.
 * init builds both nodes once; each startUltimate snaps the point, asks flightFor for the route
 * and release time, and restarts the moves on the same nodes. A delayed callback then runs
 * dropBomb, which reads the plane's position at that moment and the snapped _targetPoint.
 */
#include "game/skills/heroes/BQSkillUltimateHeroTank.h"

#include "engine/foundation/Log.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/Sprite.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQBullet.h"
#include "game/entities/BQBulletFactory.h"
#include "game/gameplay/BQGameObject.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQTarget.h"
#include "game/gameplay/PanZoomLayer.h"
#include "game/skills/BQSkillTrace.h"
#include "game/skills/heroes/BQUltimateSummons.h"

#include <algorithm>
#include <cmath>
#include <utility>

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

BQSkillUltimateHeroTank::~BQSkillUltimateHeroTank()
{
    // Matches the retains in init, which keep both nodes for use after use whether or not their
    // layer was found.
    if (_plane != nullptr) _plane->release();
    if (_shadow != nullptr) _shadow->release();
}

bool BQSkillUltimateHeroTank::init(BQGameObject* owner, ValueMap settings)
{
    if (!BQSkillUltimate::init(owner, std::move(settings))) return false;
    _offScreenOffset = BQUtils::getValue(_settings, "plane_off_screen_offset").asInt();
    _launchOffset = BQUtils::getValue(_settings, "bomb_launch_offset").asInt();
    _planeHeight = BQUtils::getValue(_settings, "plane_height").asInt();
    // The plane flies _planeHeight above the point, so this y brings the shadow back down to the
    // point's own height.
    _shadowOffset = Vec2(kShadowAhead, -static_cast<float>(_planeHeight));
    // The start plays its sound through the base alone.

    _plane = BQGameObject::create();
    if (_plane != nullptr) {
        _plane->retain();
        _plane->loadAnimations(kPlaneAnimations);
        _plane->setVisible(false);
        // This loop has no kFlightTag, so stopping a crossing leaves the animation running.
        if (engine::ActionInterval* fly = _plane->createAnimate("fly")) {
            _plane->runAction(engine::RepeatForever::create(fly));
        }
        if (engine::Node* top = BQUtils::getGameplayLayer("top")) top->addChild(_plane, 0);
    }
    _shadow = engine::Sprite::createWithSpriteFrameName(kShadowFrame);
    if (_shadow != nullptr) {
        _shadow->retain();
        if (engine::Node* decals = BQUtils::getGameplayLayer("decals")) decals->addChild(_shadow);
    }
    return true;
}

BQSkillUltimateHeroTank::Flight BQSkillUltimateHeroTank::flightFor(const Vec2& point, float designWidth,
                                                                  float panLeft, float duration) const
{
    const float offset = static_cast<float>(_offScreenOffset);
    const float y = point.y + static_cast<float>(_planeHeight);
    Flight flight;
    float threshold = 0.5f * designWidth;
    flight.start = Vec2(-offset, y);
    flight.end = Vec2(designWidth + offset, y);
    // The second screen shifts both ends by one design width. With width 1024 and offset 100 the
    // flight runs from 924 to 2148 and the threshold is 1536. Its length stays 1224, as on the
    // first screen, so one release formula serves both.
    if (panLeft < kWideMapLeft) {
        flight.start = Vec2(designWidth - offset, y);
        flight.end = Vec2(2.0f * designWidth + offset, y);
        threshold = 1.5f * designWidth;
    }
    // The plane comes in from the side nearer to the point. At width 1024 a point at x 800 is past
    // 512, so the flight starts on the right; exactly 512 still starts on the left.
    if (point.x > threshold) {
        std::swap(flight.start, flight.end);
        flight.rightToLeft = true;
    }
    // Truncated to whole points, as the crossing is measured.
    const float distance = std::trunc(std::fabs(point.x - flight.start.x) - static_cast<float>(_launchOffset));
    // The move is linear, so time follows distance. With width 1024, offset 100, launch offset 50
    // and 4 seconds, a point at x 300 is 400 from the start at -100; 350 of 1224 gives about 1.14
    // seconds. A launch offset greater than the distance makes this negative.
    flight.releaseTime = duration * distance / (designWidth + 2.0f * offset);
    return flight;
}

void BQSkillUltimateHeroTank::startUltimate()
{
    // The snapped node is written back to _targetPoint, because dropBomb aims there later.
    if (!BQUltimateSummons::snapToPath(this, _targetPoint, 25.0f, true, _targetPoint)) return;
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    // Without a scene or camera this is 0, which selects the first screen.
    const float panLeft =
        scene != nullptr && scene->getCamera() != nullptr ? scene->getCamera()->getPanBounds().origin.x : 0.0f;
    const float duration = BQUtils::getValue(_settings, "plane_duration").asFloat();
    const Flight flight = flightFor(_targetPoint, designSize().width, panLeft, duration);
    // The sign follows the flight, so the shadow leads in both directions.
    _shadowOffset.x = flight.rightToLeft ? -kShadowAhead : kShadowAhead;
    BQSkillTrace::record(this, flight.rightToLeft ? "fly left" : "fly right");

    if (_plane != nullptr) {
        // The old crossing must go first, or two moves would pull at the plane and the old one's
        // Hide would make it vanish midway.
        _plane->stopActionByTag(kFlightTag);
        _plane->flipX(flight.rightToLeft);
        _plane->setPosition(flight.start);
        auto* crossing = engine::Sequence::create(engine::Show::create(), engine::MoveTo::create(duration, flight.end),
                                                  engine::Hide::create(), nullptr);
        crossing->setTag(kFlightTag);
        _plane->runAction(crossing);
        // A separate, untagged action, so the next use does not stop it. A release time below 0
        // becomes 0 here.
        auto* release = engine::Sequence::createWithTwoActions(
            engine::DelayTime::create(std::max(0.0f, flight.releaseTime)),
            engine::CallFunc::create(bindCallback([this] { dropBomb(); })));
        _plane->runAction(release);
    }
    if (_shadow != nullptr) {
        _shadow->stopActionByTag(kFlightTag);
        // The same offset at both ends and the same duration keep the shadow in step with the
        // plane.
        _shadow->setPosition(flight.start + _shadowOffset);
        auto* run = engine::MoveTo::create(duration, flight.end + _shadowOffset);
        run->setTag(kFlightTag);
        _shadow->runAction(run);
    }
}

void BQSkillUltimateHeroTank::dropBomb()
{
    const Value& config = BQUtils::getValue(_settings, "proyectile");
    engine::Node* top = BQUtils::getGameplayLayer("top");
    // Checked before the factory is called, so no projectile is made without a layer to take it.
    if (_plane == nullptr || config.getType() != Value::Type::MAP || top == nullptr) return;
    // Level + 1 like every per-level value of an ultimate.
    BQBullet* bullet = BQBulletFactory::getInstance()->create(config.asValueMap(), _plane->getPosition() + Vec2(0.0f, -kDropBelow),
                                                              BQTarget::create(_targetPoint, false), nullptr, listLevel());
    if (bullet == nullptr) return;
    BQSkillTrace::record(this, "drop");
    // The plane's own layer, so the position read from the plane holds for the projectile too.
    top->addChild(bullet, 0);
}
