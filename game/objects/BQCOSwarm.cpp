/*
 * Keeps a group of creatures circling over a target and applies modifiers to units near it at
 * intervals. init checks the settings, builds the children and schedules startSwarm, which in turn
 * schedules endSwarm; the rest happens in fixedUpdate, which moves the swarm and, once _started is
 * set, runs the trail, the orbit and the ticks in that order. The position set there is the centre
 * for both the range test and the trail. The "particle" map and "modifier_tick" are read without
 * further tests later on, so they depend on the check in init.
 */
#include "game/objects/BQCOSwarm.h"

#include "engine/foundation/Log.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQArmy.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQTarget.h"
#include "game/modifiers/BQModifierFactory.h"

#include <cmath>

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

// Radians per degree: multiplying turns degrees into radians, dividing turns them back.
constexpr float kDegrees = 3.14159265358979f / 180.0f;

bool isModifierDescription(const Value& value)
{
    return value.getType() == Value::Type::MAP || value.getType() == Value::Type::VECTOR;
}

} // namespace

BQCOSwarm::~BQCOSwarm()
{
    // Pairs with the retain in init; a creature added to the list without one would be released
    // once too often.
    for (BQGameObject* creature : _creatures) creature->release();
}

void BQCOSwarm::loadLevelSettings()
{
    BQCommonObject::loadLevelSettings();
    // Replaces the setting by its value for the level, so startSwarm can read it as a plain
    // number.
    _settings["duration"] = Value(BQUtils::getFloatForLevel(_level, BQUtils::getValue(_settings, "duration")));
}

bool BQCOSwarm::init(ValueMap settings, Vec2 position, BQTarget* target, BQUnit* owner)
{
    // Checked on settings, before the move into the common init empties it. The chain stops at the
    // first thing missing, so one error names one cause.
    const char* missing = target == nullptr ? "a target"
                          : BQUtils::getValue(settings, "particle").getType() != Value::Type::MAP ? "a \"particle\" map"
                          : !isModifierDescription(BQUtils::getValue(settings, "modifier_tick")) ? "a \"modifier_tick\""
                                                                                                    : nullptr;
    if (missing != nullptr) {
        engine::log("ERROR: BQCOSwarm \"%s\": a swarm needs %s", BQUtils::getValue(settings, "key").asString().c_str(),
                    missing);
        return false;
    }
    if (!BQCommonObject::init(std::move(settings), position, target, owner)) return false;
    const Value& animations = BQUtils::getValue(_settings, "animations");
    if (animations.getType() == Value::Type::MAP) {
        initAnimations(animations.asValueMap());
    } else if (BQUtils::hasValue(_settings, "single_frame")) {
        setSpriteFrame(_settings.at("single_frame").asString());
    }
    // A separate child plays the opening animation and removes itself afterwards; without an
    // animation nothing would ever remove it, hence the removal in the else branch.
    if (BQGameObject* start = BQGameObject::create()) {
        start->setAnchorPoint(getAnchorPoint());
        addChild(start);
        engine::ActionInterval* animation = createAnimate(BQUtils::getValue(_settings, "animation_start").asString());
        if (animation != nullptr) {
            start->runAction(engine::Sequence::createWithTwoActions(animation, engine::RemoveSelf::create()));
        } else {
            start->removeFromParent();
        }
    }
    runAction(BQUtils::delayedCallback([this] { startSwarm(); }, BQUtils::getValue(_settings, "action_time").asFloat()));
    for (int index = 0; index < kCreatures; ++index) {
        BQGameObject* creature = BQGameObject::create();
        // A failed creation is skipped, so the list may hold fewer than kCreatures; loops must go
        // by its size.
        if (creature == nullptr) continue;
        creature->retain();
        addChild(creature);
        _creatures.push_back(creature);
    }
    _bodyHeight = BQUtils::getValue(_settings, "y_position").asInt();
    _tickTime = BQUtils::getValue(_settings, "tick_time").asFloat();
    // Zero makes the first tick fall on the first update after the start and not one tick_time
    // later.
    _tickCountdown = 0.0f;
    _targetArmy = BQUtils::getValue(_settings, "target_army").asInt();
    readTrail();
    _orbitAngle = 0.0f;
    _started = false;
    _previousFloor = getFloorPosition();
    // Lets the fade that endSwarm runs on this object reach the creatures too.
    setCascadeOpacityEnabled(true);
    return true;
}

void BQCOSwarm::readTrail()
{
    const ValueMap& trail = _settings.at("particle").asValueMap();
    _trailOn = true;
    _trailCooldown = BQUtils::getValue(trail, "cooldown").asFloat();
    // The first drop waits for "delay", later ones for "cooldown". Both this and the swap
    // countdown run only once the swarm has started.
    _trailCountdown = BQUtils::getValue(trail, "delay").asFloat();
    _trailZOrder = BQUtils::getValue(trail, "z").asInt();
    _swapCountdown = BQUtils::getValue(trail, "delay_swap").asFloat();
}

void BQCOSwarm::startSwarm()
{
    _started = true;
    const float fadeIn = BQUtils::getValue(_settings, "fadein_loop").asFloat();
    for (BQGameObject* creature : _creatures) {
        creature->setOpacity(0);
        // An animation is created per creature, since one running action can't be shared between
        // nodes.
        if (engine::ActionInterval* run = createAnimate("run")) creature->runAction(engine::RepeatForever::create(run));
        creature->runAction(engine::FadeIn::create(fadeIn));
    }
    // The duration counts from here, not from init: an action_time of 0.5, a duration of 6 and a
    // fadeout of 0.4 make a life of 6.9 s.
    runAction(BQUtils::delayedCallback([this] { endSwarm(); }, BQUtils::getValue(_settings, "duration").asFloat()));
}

// Only the trail stops at once. _started stays true, so the swarm goes on following, circling and
// ticking while it fades.
void BQCOSwarm::endSwarm()
{
    runAction(engine::Sequence::createWithTwoActions(
        engine::FadeOut::create(BQUtils::getValue(_settings, "fadeout").asFloat()),
        engine::CallFunc::create([this] { removeFromParentAndCleanup(true); })));
    _trailOn = false;
}

void BQCOSwarm::fixedUpdate(float dt)
{
    BQGameObject::fixedUpdate(dt);
    // Must be taken before the move below; afterwards both positions would be equal and the trail
    // would have no direction.
    _previousFloor = getFloorPosition();
    if (_target != nullptr) {
        _target->refresh(0.7f);
        setPosition(_target->getFloorPosition());
    }
    if (!_started) return;
    if (_trailOn) emitTrail(_settings.at("particle").asValueMap());
    orbitCreatures();
    _tickCountdown -= dt;
    if (_tickCountdown < 0.0f) {
        applyTick();
        // The countdown is set anew, so the overshoot isn't carried over: a tick_time of 0.5 with
        // updates of 0.03 ticks every 17 updates, or 0.51 s.
        _tickCountdown = _tickTime;
    }
}

void BQCOSwarm::orbitCreatures()
{
    const int count = static_cast<int>(_creatures.size());
    for (int index = 0; index < count; ++index) {
        // Creatures stand 120 degrees apart. With _orbitAngle at 30, index 1 is at 150 degrees: x
        // is about -17.3 and y is 5 + 2 + _bodyHeight, the height being halved to make a flat
        // ellipse. A missing creature leaves the spacing as it is.
        const float theta = (_orbitAngle + static_cast<float>(index) * 360.0f / static_cast<float>(kCreatures)) * kDegrees;
        _creatures[static_cast<std::size_t>(index)]->setPosition(
            Vec2(std::cos(theta) * kOrbitRadius,
                 std::sin(theta) * 0.5f * kOrbitRadius + 2.0f + static_cast<float>(_bodyHeight)));
    }
    // Advances per update, not by dt: a full turn takes 240 updates.
    _orbitAngle += kOrbitStep;
}

void BQCOSwarm::emitTrail(const ValueMap& trail)
{
    const float step = getDeltaTime();
    _trailCountdown -= step;
    if (_swapCountdown > 0.0f) _swapCountdown -= step;
    if (_trailCountdown > 0.0f) return;
    const Vec2 floor = getFloorPosition();
    // Points from the present place back to the last one, so drops fall behind the swarm. When it
    // hasn't moved, the zero vector avoids a division by zero and the drop lands on the body.
    Vec2 direction = _previousFloor - floor;
    const float length = direction.length();
    direction = length > 0.0f ? direction * (1.0f / length) : Vec2();
    const float offset = static_cast<float>(BQUtils::getValue(trail, "offset").asInt());
    const Vec2 body(floor.x, floor.y + static_cast<float>(_bodyHeight));
    // Moving from (0, 0) to (3, 4) gives the direction (-0.6, -0.8); with offset 10 and body
    // height 20 the drop lands at (-3, 16).
    const Vec2 position(floor.x + direction.x * offset, body.y + direction.y * offset);
    float rotation = getRotation();
    if (BQUtils::getValue(trail, "rotate").asBool() && offset > 0.0f) {
        // Runs from the drop to the body, along the movement. Moving right gives 180 and straight
        // up gives 90; standing still counts as an angle of 0 and also gives 180.
        const Vec2 towards = body - position;
        rotation = 180.0f - std::atan2(towards.y, towards.x) / kDegrees;
    }
    // Once "delay_swap" has run out, "object_swap" takes over for good, provided it is a map.
    const bool swapped = _swapCountdown <= 0.0f && BQUtils::getValue(trail, "object_swap").getType() == Value::Type::MAP;
    const Value& object = BQUtils::getValue(trail, swapped ? "object_swap" : "object");
    if (object.getType() == Value::Type::MAP) {
        BQUtils::spawnRotatedCommonObject(position, _trailZOrder, object.asValueMap(), nullptr, rotation);
    }
    _trailCountdown = _trailCooldown;
}

void BQCOSwarm::applyTick()
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene == nullptr) return;
    scene->findUnitsAndRunMethod(BQGameplayScene::getTargetArmy(getArmyType(), _targetArmy),
                                 BQUtils::getValue(_settings, "max_units").asInt(),
                                 [this](BQUnit* unit) { return isAffected(unit); }, nullptr);
}

// More than a test: a unit that passes gets the modifiers here, so calling it just to ask would
// apply them.
bool BQCOSwarm::isAffected(BQUnit* unit)
{
    // "flying" set to false leaves flyers out; set to true, or absent, it admits flying and ground
    // units alike.
    if (BQUtils::hasValue(_settings, "flying") && unit->isFlying() && !_settings.at("flying").asBool()) return false;
    if (!BQUtils::isInRange(unit->getFloorPosition(), BQUtils::getValue(_settings, "range").asInt(), getPosition())) {
        return false;
    }
    BQModifierFactory::getInstance()->applyModifiers(unit, _settings.at("modifier_tick"), _level, false,
                                                     BQArmy::kNoSource);
    return true;
}
