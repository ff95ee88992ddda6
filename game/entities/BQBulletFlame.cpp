/*
 * Turns one bullet into a timed stream of moving flames and a single hit. init works out a fixed
 * step towards the aim point and queues delayed callbacks, which put spawned flames and finally
 * the bullet itself into _flames. From then on fixedUpdate moves what that list holds, calls hit()
 * at the first arrival and takes arrived flames out of the scene. The list is the shared state:
 * while it is empty fixedUpdate does nothing beyond the base update, and cleanup empties it.
 */
#include "game/entities/BQBulletFlame.h"

#include "engine/foundation/Log.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQUtils.h"
#include "game/gameplay/BQTarget.h"

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

constexpr int kMaxTilt = 90;

} // namespace

BQBulletFlame::~BQBulletFlame() = default;

bool BQBulletFlame::init(ValueMap settings, Vec2 position, BQTarget* target, BQGameObject* source, int level)
{
    // Checked before the base init because the duration is a divisor below. The negated comparison
    // also refuses NaN.
    if (!(BQUtils::getValue(settings, "travel_duration").asFloat() > 0.0f)) {
        engine::log("ERROR: BQBulletFlame: \"%s\" has no positive \"travel_duration\": its flames never arrive",
                    BQUtils::getValue(settings, "type").asString().c_str());
        return false;
    }
    if (!BQBullet::init(std::move(settings), position, target, source, level)) return false;
    _hitDone = false;
    updateTargetPosition();
    const Vec2 distance = _aimPoint - getPosition();
    // The step is added once per fixedUpdate without regard to dt, so the duration counts updates:
    // 300 points with a duration of 30 give a step 10 long.
    _flameStep = distance.getNormalized() * (distance.length() / BQUtils::getValue(_settings, "travel_duration").asFloat());
    setVisible(false);
    const int count = BQUtils::getValue(_settings, "flames").asInt();
    const float delay = BQUtils::getValue(_settings, "delay_betweeen_flames").asFloat();
    // With 4 flames and a delay of 0.2, spawned flames start at 0, 0.2 and 0.4 and the bullet
    // follows at 0.6. A count of 1 or less spawns none and the bullet starts at once.
    for (int i = 0; i < count - 1; ++i) {
        runAction(BQUtils::delayedCallback([this] { spawnFlame(); }, static_cast<float>(i) * delay));
    }
    runAction(BQUtils::delayedCallback([this] { becomeLastFlame(); },
                                       count > 1 ? static_cast<float>(count - 1) * delay : 0.0f));
    return true;
}

void BQBulletFlame::updateTargetPosition()
{
    if (_target == nullptr) return;
    _target->refresh();
    _aimPoint = BQUtils::getValue(_settings, "average_destination").asBool() ? _target->getAveragePosition()
                                                                            : _target->getHitPosition();
}

void BQBulletFlame::spawnFlame()
{
    engine::Node* parent = getParent();
    if (parent == nullptr) return;
    BQGameObject* flame = BQGameObject::create();
    const Value& animations = BQUtils::getValue(_settings, "animations");
    if (animations.getType() == Value::Type::MAP) flame->initAnimations(animations.asValueMap());
    flame->setAnchorPoint(getAnchorPoint());
    flame->setPosition(getPosition());
    flame->setRotation(static_cast<float>(BQUtils::randomInt(0, kMaxTilt)));
    if (engine::ActionInterval* travel = flame->createAnimate("travel")) flame->runAction(travel);
    if (BQUtils::hasValue(_settings, "scale_flame_init")) flame->setScale(BQUtils::getValue(_settings, "scale_flame_init").asFloat());
    if (BQUtils::hasValue(_settings, "scale_flame")) {
        flame->runAction(engine::ScaleTo::create(BQUtils::getValue(_settings, "scale_flame_time").asFloat(),
                                                 BQUtils::getValue(_settings, "scale_flame").asFloat()));
    }
    parent->addChild(flame);
    // The parent shows the flame, while this list is what makes fixedUpdate move it.
    _flames.pushBack(flame);
}

void BQBulletFlame::becomeLastFlame()
{
    setVisible(true);
    if (engine::ActionInterval* travel = createAnimate("travel")) runAction(travel);
    setRotation(static_cast<float>(BQUtils::randomInt(0, kMaxTilt)));
    // The bullet now holds a reference to itself, which ends when fixedUpdate erases it on arrival
    // or cleanup clears the list.
    _flames.pushBack(this);
}

void BQBulletFlame::fixedUpdate(float dt)
{
    BQBullet::fixedUpdate(dt);
    if (_flames.empty()) return;
    // The hit and the removals may let go of the last reference.
    retain();
    const float stepLength = _flameStep.length();
    engine::Vector<BQGameObject*> arrived;
    // Looping over a copy keeps the iteration valid if hit() leads to a change of _flames.
    const engine::Vector<BQGameObject*> flying = _flames;
    for (BQGameObject* flame : flying) {
        // Anything nearer than one step snaps to the aim point instead of flying past it: with a
        // step of 10, a flame 9 away arrives now.
        if (_aimPoint.distance(flame->getPosition()) < stepLength) {
            flame->setPosition(_aimPoint);
            arrived.pushBack(flame);
            if (!_hitDone) {
                hit();
                _hitDone = true;
            }
        } else {
            flame->setPosition(flame->getPosition() + _flameStep);
        }
    }
    for (BQGameObject* flame : arrived) {
        _flames.eraseObject(flame);
        flame->removeFromParentAndCleanup(true);
    }
    release();
}

void BQBulletFlame::cleanup()
{
    // The list is emptied before the removals, so code they call back into finds no flames left.
    // The bullet is skipped because its own cleanup is already running.
    const engine::Vector<BQGameObject*> flying = _flames;
    _flames.clear();
    for (BQGameObject* flame : flying) {
        if (flame != this) flame->removeFromParentAndCleanup(true);
    }
    BQBullet::cleanup();
}
