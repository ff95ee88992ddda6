/*
 * Turns a settings map into a falling object that runs up to three actions at once: a looping
 * animation if there is one, a bezier glide and an endless swing. The glide ends in a call to
 * land(), which puts a unit into the level and removes the parachute, so nothing else has to watch
 * for the arrival. Meanwhile the fixed step derives the height from the current y, so the glide
 * alone drives both position and height.
 */
#include "game/skills/BQParachute.h"

#include "engine/foundation/Log.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/entities/BQUnitFactory.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/skills/BQSkillTrace.h"

#include <new>

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

// Time from one side to the other; a full swing to both sides takes 0.8 seconds.
constexpr float kSwingSeconds = 0.4f;
constexpr float kSwingDegrees = 5.0f;

} // namespace

BQParachute* BQParachute::create(const ValueMap& settings, const Vec2& startPosition, const Vec2& landingPoint,
                                 bool flipped, int armyType)
{
    auto* parachute = new (std::nothrow) BQParachute();
    if (parachute == nullptr) return nullptr;
    if (!parachute->init(settings, startPosition, landingPoint, flipped, armyType)) {
        // Not autoreleased yet at this point, so a failed object is deleted directly.
        delete parachute;
        return nullptr;
    }
    parachute->autorelease();
    return parachute;
}

bool BQParachute::init(ValueMap settings, Vec2 startPosition, Vec2 landingPoint, bool flipped, int armyType)
{
    if (!BQGameObject::init(std::move(settings), startPosition)) return false;
    if (getName().empty()) setName("parachute");
    flipX(flipped);
    setArmyType(armyType);
    _landingPoint = landingPoint;
    const Value& animations = BQUtils::getValue(_settings, "animations");
    if (animations.getType() == Value::Type::MAP) {
        initAnimations(animations.asValueMap());
        if (engine::ActionInterval* run = createAnimate("run")) runAction(engine::RepeatForever::create(run));
    }
    // BezierBy works with offsets from the start, so the end of the curve is this distance and not
    // the landing point itself.
    const Vec2 distance = landingPoint - startPosition;
    engine::BezierConfig curve;
    curve.endPosition = distance;
    // With a start y of 500 and a landing y of 100, distance.y is -400 and the two control points
    // lie at -160 and -240.
    curve.controlPoint1 = Vec2(flipped ? -kFirstControlX : kFirstControlX, 0.4f * distance.y);
    curve.controlPoint2 = Vec2(flipped ? -kSecondControlX : kSecondControlX, 0.6f * distance.y);
    const float duration = BQUtils::getValue(_settings, "duration").asFloat();
    runAction(engine::Sequence::createWithTwoActions(engine::BezierBy::create(duration, curve),
                                                     engine::CallFunc::create([this] { land(); })));
    runAction(engine::RepeatForever::create(engine::Sequence::createWithTwoActions(
        engine::RotateTo::create(kSwingSeconds, -kSwingDegrees), engine::RotateTo::create(kSwingSeconds, kSwingDegrees))));
    return true;
}

void BQParachute::fixedUpdate(float dt)
{
    _deltaTime = dt;
    // The gap closes as the glide goes on: 300 above the landing point with a "height" of 40 gives
    // 340, and at touchdown 40 is left.
    _height = getPositionY() - _landingPoint.y + BQUtils::getValue(_settings, "height").asFloat();
}

void BQParachute::land()
{
    // Called from its own glide: the parachute stays alive until the call is over.
    retain();
    const std::string key = BQUtils::getValue(_settings, "unit").asString();
    // The height left at touchdown is taken off y, so the unit stands on the ground below the
    // parachute.
    const Vec2 at(getPositionX(), getPositionY() - BQUtils::getValue(_settings, "height").asFloat());
    BQUnit* unit = BQUnitFactory::getInstance()->createUnit(key, at, nullptr, getArmyType(), 0, 0, 1);
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (unit == nullptr || scene == nullptr) {
        engine::log("ERROR: parachute: no trooper \"%s\" could land", key.c_str());
    } else {
        unit->flipX(!isFlippedX());
        // Down without an entrance, a trooper that walks a road still has to find it.
        unit->joinNearestPath();
        scene->addEntity(unit);
        BQSkillTrace::recordObject(this, "parachute", "land " + key);
    }
    removeFromParentAndCleanup(true);
    release();
}
