/*
 * Shots are all scheduled up front as delayed actions on the controller, and a shared count of
 * pending shots decides when it leaves. Each action picks a destination from the live state of the
 * field, remembers it, then launches a projectile or places an effect there. The remembered
 * destination feeds the next choice, so where one shot lands steers which enemies the next may
 * pick. Settings are read once into fields during init, before the shadow and the rain use them,
 * while the shot descriptions are read from the settings at every shot.
 */
#include "game/objects/BQCOWithRainController.h"

#include "engine/foundation/Log.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/Sprite.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQBullet.h"
#include "game/entities/BQBulletFactory.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQLayerEntities.h"
#include "game/gameplay/BQTarget.h"
#include "game/objects/BQCommonObjectTrace.h"

#include <cstdint>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

namespace {

// How far from the last shot a path node is looked for when no enemy is there.
constexpr float kPathReach = 30.0f;
// How far ahead an enemy's place is guessed, in nodes.
constexpr float kFutureNodes = 6.0f;
constexpr int kMaxCandidates = 10;

// A map, or one entry of a list drawn at random; null when neither holds a map.
const ValueMap* drawMap(const Value& value)
{
    // The pointer leads into the value passed in, so it holds only as long as that value stays in
    // place. A list is drawn from once, without a second try: a drawn entry that is not a map
    // gives null even when other entries are maps.
    if (value.getType() == Value::Type::MAP) return &value.asValueMap();
    if (value.getType() != Value::Type::VECTOR || value.asValueVector().empty()) return nullptr;
    const ValueVector& list = value.asValueVector();
    const Value& entry = list[static_cast<std::size_t>(BQUtils::randomInt(0, static_cast<int>(list.size()) - 1))];
    return entry.getType() == Value::Type::MAP ? &entry.asValueMap() : nullptr;
}

// Lets init check a description without spending a random draw. One map in a list is enough, so a
// later drawMap on the same list can still come back null.
bool holdsMap(const Value& value)
{
    if (value.getType() == Value::Type::MAP) return true;
    if (value.getType() != Value::Type::VECTOR) return false;
    for (const Value& entry : value.asValueVector()) {
        if (entry.getType() == Value::Type::MAP) return true;
    }
    return false;
}

// "scale" into the map, or into every map of a list.
void writeScale(Value& value, float scale)
{
    // An existing "scale" is replaced and a missing one is added; entries that are not maps stay
    // as they are.
    if (value.getType() == Value::Type::MAP) {
        value.asValueMap()["scale"] = Value(scale);
    } else if (value.getType() == Value::Type::VECTOR) {
        for (Value& entry : value.asValueVector()) {
            if (entry.getType() == Value::Type::MAP) entry.asValueMap()["scale"] = Value(scale);
        }
    }
}

} // namespace

void BQCOWithRainController::loadLevelSettings()
{
    // The level's number replaces the setting itself, because startRain reads "max_effects" back
    // as a plain integer.
    BQCommonObject::loadLevelSettings();
    _settings["max_effects"] = Value(BQUtils::getIntForLevel(_level, BQUtils::getValue(_settings, "max_effects")));
}

bool BQCOWithRainController::init(ValueMap settings, Vec2 position, BQTarget* target, BQUnit* owner)
{
    if (!BQCommonObject::init(std::move(settings), position, target, owner)) return false;
    // A map under "proyectile" decides the kind of rain; with anything else there, the shots are
    // effects and "origin" is not looked at.
    const bool projectiles = BQUtils::getValue(_settings, "proyectile").getType() == Value::Type::MAP;
    if (projectiles ? !holdsMap(BQUtils::getValue(_settings, "origin"))
                    : !holdsMap(BQUtils::getValue(_settings, "effect"))) {
        engine::log("ERROR: BQCOWithRainController \"%s\": a rain of %s needs %s", getKey().c_str(),
                    projectiles ? "projectiles" : "effects", projectiles ? "\"origin\"" : "\"effect\"");
        onInitRefused();
        return false;
    }
    _destinationType = BQUtils::getValue(_settings, "destination_type").asInt();
    _width = BQUtils::getValue(_settings, "width").asFloat();
    _maxDistanceOnPath = BQUtils::getValue(_settings, "max_distance_on_path").asFloat();
    // The first shot has no predecessor, so the range check in isValidTarget starts from the
    // controller.
    _lastDestination = getPosition();
    // Needs _width, which sets the shadow's size, and comes before the delay below, so the ground
    // is marked while the rain still waits.
    if (BQUtils::hasValue(_settings, "shadow_sprite")) addShadow();
    const Value& crowds = BQUtils::getValue(_settings, "crowds_target");
    if (crowds.getType() == Value::Type::MAP) {
        const ValueMap& crowd = crowds.asValueMap();
        // Set only when "crowds_target" is a map; without it isValidTarget ignores the distance to
        // earlier shots.
        _crowdsTarget = true;
        _minTargets = BQUtils::getValue(crowd, "min_targets").asInt();
        _crowdRange = BQUtils::getValue(crowd, "range").asInt();
        _rangeBetweenShots = BQUtils::getValue(crowd, "range_between_shoots").asInt();
        _crowdRandom = BQUtils::getValue(crowd, "crowd_random").asBool();
    }
    if (BQUtils::hasValue(_settings, "controller_delay")) {
        runAction(BQUtils::delayedCallback([this] { startRain(); }, _settings.at("controller_delay").asFloat()));
    } else {
        startRain();
    }
    return true;
}

void BQCOWithRainController::addShadow()
{
    // Without the layer or the picture there is no shadow, and the rain goes on regardless.
    engine::Node* decals = BQUtils::getGameplayLayer("decals");
    engine::Sprite* shadow = engine::Sprite::createWithSpriteFrameName(_settings.at("shadow_sprite").asString());
    if (decals == nullptr || shadow == nullptr) return;
    // Only the low eight bits count: 255 stays 255, but 256 becomes 0 and 300 becomes 44.
    const auto opacity = static_cast<std::uint8_t>(BQUtils::getInt(_settings, "shadow_opacity", 255) & 0xFF);
    shadow->setOpacity(opacity);
    shadow->setPosition(getPosition());
    const float width = shadow->getContentSize().width;
    // Stretches the picture to _width: one 200 wide with a _width of 300 is scaled by 1.5. A
    // picture without width keeps its scale, as there is nothing to divide by.
    if (width > 0.0f) shadow->setScale(_width / width);
    decals->addChild(shadow);
    // The fade-in runs alongside the sequence below, so its time is part of "shadow_duration" and
    // not added to it.
    if (BQUtils::hasValue(_settings, "shadow_fade_in_time")) {
        shadow->setOpacity(0);
        shadow->runAction(engine::FadeTo::create(_settings.at("shadow_fade_in_time").asFloat(), opacity));
    }
    // The shadow keeps its own time, whatever becomes of the controller.
    shadow->runAction(engine::Sequence::create(
        engine::DelayTime::create(BQUtils::getValue(_settings, "shadow_duration").asFloat()),
        engine::FadeOut::create(BQUtils::getValue(_settings, "shadow_fadeout_time").asFloat()),
        engine::RemoveSelf::create(true), nullptr));
}

void BQCOWithRainController::startRain()
{
    const float delay = BQUtils::getValue(_settings, "delay").asFloat();
    const int shots = BQUtils::getValue(_settings, "max_effects").asInt();
    const float chance = BQUtils::getValue(_settings, "chance_repeat").asFloat();
    const float repeatDelay = BQUtils::getValue(_settings, "chance_repeat_delay").asFloat();
    _pending = shots;
    if (shots <= 0) {
        // Nothing would ever take it away.
        engine::log("BQCOWithRainController \"%s\": no shots to make (\"max_effects\" %d): it leaves",
                    getKey().c_str(), shots);
        // Removal goes through an action because startRain may be running inside init, which still
        // has to return the object to its creator.
        runAction(engine::CallFunc::create([this] { removeFromParentAndCleanup(true); }));
        return;
    }
    // Shot n starts n times the delay after this call: three shots with a delay of 0.5 come at 0,
    // 0.5 and 1.0.
    for (int shot = 0; shot < shots; ++shot) {
        const bool repeat = chance > 0.0f && BQUtils::random01() < chance;
        // A repeat is counted before any shot is fired, so the count cannot reach zero while one
        // is outstanding: three shots with one repeat make four.
        if (repeat) ++_pending;
        runAction(BQUtils::delayedCallback([this, repeat, repeatDelay] { fireEffect(repeat, repeatDelay); },
                                           static_cast<float>(shot) * delay));
    }
}

void BQCOWithRainController::fireEffect(bool repeat, float repeatDelay)
{
    const Vec2 destination = computeDestination();
    _lastDestination = destination;
    spawnEffectAt(destination);
    // The destination is captured by value, so the repeat lands on the same spot even if other
    // shots have moved _lastDestination meanwhile. Its own place in _pending is still open here,
    // which keeps the controller from leaving in the call above.
    if (repeat) runAction(BQUtils::delayedCallback([this, destination] { spawnEffectAt(destination); }, repeatDelay));
}

Vec2 BQCOWithRainController::computeDestination()
{
    if (_destinationType == 1) return destinationOnTarget();
    if (_destinationType == 0) return destinationAround();
    // Every type other than 0 and 1 ends up here.
    return destinationOnCrowd();
}

Vec2 BQCOWithRainController::destinationAround()
{
    // The 15 keeps the ellipse open even with a _width of 0. With a _width of 100 and a draw of
    // 0.5 the size is 65, and the other axis is 45 after truncation.
    const int size = static_cast<int>(BQUtils::random01() * _width + 15.0f);
    const int angle = _angle;
    // Adds 70 modulo 360, keeping the angle within 0 to 359: 0, 70, 140, 210, 280, 350, then 60.
    _angle = _angle < 290 ? _angle + 70 : _angle - 290;
    return BQUtils::getPointOnEllipse(angle, static_cast<int>(0.7f * static_cast<float>(size)), size, getPosition());
}

Vec2 BQCOWithRainController::destinationOnTarget()
{
    if (_firstShot) {
        _firstShot = false;
        return getPosition();
    }
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene == nullptr) return getPosition();
    const engine::Vector<BQTarget*> found =
        scene->findUnits(opposingArmy(), kMaxCandidates, 0, [this](BQUnit* unit) { return isValidTarget(unit); });
    if (!found.empty()) {
        BQTarget* target = found.at(static_cast<std::size_t>(BQUtils::randomInt(0, static_cast<int>(found.size()) - 1)));
        return target->getFuturePosition(kFutureNodes);
    }
    // The search starts at the previous shot, so without enemies the rain drifts along the path
    // instead of returning to the controller.
    const bqDataPath near = scene->findNearestPathNode(_lastDestination, kPathReach, false, 0, false, true);
    if (near.pathIndex < 0) return getPosition();
    // At most half of _width in whole nodes, either way: a _width of four node spacings gives -2
    // to 2.
    const int offset =
        BQUtils::randomInt(0, static_cast<int>(_width * 0.5f / BQLayerEntities::kNodeSpacing)) * BQUtils::randomSign();
    // A shift that leads to an illegal node is dropped, and the shot takes the nearest node
    // itself; a legal one also draws its sub path anew from 0 to 2.
    if (scene->isPathNodeIllegal(near.pathIndex, near.nodeIndex + offset, true)) {
        return scene->getPathNodePosition(near.pathIndex, near.subPathIndex, near.nodeIndex);
    }
    return scene->getPathNodePosition(near.pathIndex, BQUtils::randomInt(0, 2), near.nodeIndex + offset);
}

Vec2 BQCOWithRainController::destinationOnCrowd()
{
    Vec2 destination = getPosition();
    if (BQGameplayScene* scene = BQUtils::getGameplayScene()) {
        BQTarget* crowd = scene->findCrowdsOfUnits(
            opposingArmy(), _minTargets, true, [this](BQUnit* unit) { return isValidTarget(unit); },
            [this](BQUnit* unit, const Vec2& centre) { return isInCrowd(unit, centre); }, _crowdRandom);
        if (crowd != nullptr) {
            destination = crowd->getAveragePosition();
        } else {
            const bqDataPath node = scene->getRandomPathNode();
            // A level without a legal node: the rain falls on the controller.
            if (node.pathIndex >= 0) destination = scene->getPathNodePosition(node.pathIndex, node.subPathIndex, node.nodeIndex);
        }
    }
    // Fallback destinations are recorded as well, so later crowds keep their distance from them
    // too.
    _earlierCrowdShots.push_back(destination);
    return destination;
}

bool BQCOWithRainController::isValidTarget(BQUnit* unit)
{
    if (unit->isDead()) return false;
    // Measured from the previous shot, not from the controller, so the area can wander from shot
    // to shot; the next check ties it to the controller. A limit of 0 switches either check off.
    if (_width > 0.0f && !BQUtils::isInRangeBand(unit->getFloorPosition(), _lastDestination, 0.0f, _width)) return false;
    if (_maxDistanceOnPath > 0.0f &&
        !BQUtils::isInRangeBand(unit->getFloorPosition(), getPosition(), 0.0f, _maxDistanceOnPath)) {
        return false;
    }
    return !(_crowdsTarget && isNearEarlierShot(unit->getPosition()));
}

bool BQCOWithRainController::isInCrowd(BQUnit* unit, const Vec2& centre) const
{
    return BQUtils::isInRangeBand(unit->getPosition(), centre, 0.0f, static_cast<float>(_crowdRange));
}

bool BQCOWithRainController::isNearEarlierShot(const Vec2& point) const
{
    for (const Vec2& shot : _earlierCrowdShots) {
        if (BQUtils::isInRangeBand(point, shot, 0.0f, static_cast<float>(_rangeBetweenShots))) return true;
    }
    return false;
}

Vec2 BQCOWithRainController::getOrigin(const Vec2& destination)
{
    const ValueMap* origin = drawMap(BQUtils::getValue(_settings, "origin"));
    // Drawn anew for each projectile, so a repeated shot may come from another side. Without a map
    // to use, the projectile starts where it lands.
    return origin != nullptr ? destination + BQUtils::getVec2(*origin) : destination;
}

int BQCOWithRainController::opposingArmy() const
{
    return BQGameplayScene::getTargetArmy(getArmyType(), 0);
}

void BQCOWithRainController::spawnEffectAt(Vec2 destination)
{
    BQCommonObjectTrace::recordAt(this, "shot", destination);
    const Value& projectile = BQUtils::getValue(_settings, "proyectile");
    if (projectile.getType() == Value::Type::MAP) {
        const Vec2 start = getOrigin(destination);
        // The projectile flies at a fixed point, not at a unit, so the army has to be set by hand:
        // that of the controller's target when it has one, else the opposing one.
        BQTarget* target = BQTarget::create(destination, false);
        target->setArmyType(_target != nullptr ? _target->getArmyType() : opposingArmy());
        const bool scaled = BQUtils::hasValue(_settings, "random_scale");
        float scale = 1.0f;
        if (scaled) {
            // A "random_scale" of 0.6 draws between 0.6 and 1.
            scale = BQUtils::randomUniform(_settings.at("random_scale").asFloat(), 1.0f);
            // The projectile's own effects take its scale; the settings keep it for the next shot's draw.
            ValueMap& settings = _settings.edit().at("proyectile").asValueMap();
            // The scales are overwritten, not multiplied, so they do not build up over the shots.
            // This must come before the bullet is created, which reads the same map.
            for (const char* key : {"hit", "decal"}) {
                if (BQUtils::hasValue(settings, key)) writeScale(settings.at(key), scale);
            }
            if (BQUtils::getValue(settings, "particle").getType() == Value::Type::MAP) {
                ValueMap& particle = settings.at("particle").asValueMap();
                if (BQUtils::hasValue(particle, "object")) writeScale(particle.at("object"), scale);
                if (BQUtils::hasValue(particle, "object_swap")) writeScale(particle.at("object_swap"), scale);
            }
        }
        BQBullet* bullet = BQBulletFactory::getInstance()->create(_settings.at("proyectile").asValueMap(), start, target,
                                                                  _owner, _level);
        if (bullet != nullptr) {
            // The writes above reach only the projectile's effects; the bullet itself is scaled
            // here.
            if (scaled) bullet->setScale(scale);
            if (BQGameplayScene* scene = BQUtils::getGameplayScene()) scene->addToTop(bullet, 0);
        }
    } else if (const ValueMap* description = drawMap(BQUtils::getValue(_settings, "effect"))) {
        placeEffect(*description, destination, BQUtils::getValue(_settings, "layer").asString(),
                    "BQCOWithRainController::spawnEffectAt");
    }
    // Counts the shot even when no bullet or effect came of it, otherwise the controller would
    // stay for ever. It stays the last step, since the removal may end the object's life.
    if (--_pending == 0) removeFromParentAndCleanup(true);
}
