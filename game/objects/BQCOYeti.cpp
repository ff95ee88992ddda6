/*
 * Keeps a skier and a yeti at the start of a path, sends them along it at a fixed interval and
 * plays out the catch when catchSkier is called. init spawns both and gives them this object as
 * their controller; fixedUpdate counts down, and launch sends off the skier, then the yeti. The
 * catch is a chain of callbacks run on the yeti: catchSkier, eatSkier, finish. Both pointers are
 * borrowed, so onTargetRemoved and cleanup clear them and the steps test them for null.
 */
#include "game/objects/BQCOYeti.h"

#include "engine/foundation/Log.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQUnitYeti.h"
#include "game/gameplay/BQFadeOut.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/progress/BQGameAchievements.h"

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

constexpr float kYetiDelay = 0.3f;
constexpr float kChaseTime = 0.35f;
// Where the yeti stops, beside the skier.
const Vec2 kBiteOffset(18.0f, 0.0f);
// Counted from the same moment as kEatDelay, so the skier vanishes 0.533 - 0.3 = 0.233 s after the
// eating starts.
constexpr float kSkierHides = 0.533f;
constexpr float kEatDelay = 0.3f;
constexpr float kRewardDelay = 2.0f;
constexpr float kFade = 1.0f;

} // namespace

bool BQCOYeti::init(ValueMap settings, Vec2 position, BQTarget* target, BQUnit* owner)
{
    if (!BQCommonObject::init(std::move(settings), position, target, owner)) return false;
    _cooldown = BQUtils::getValue(_settings, "cooldown").asFloat();
    // Starts full: with a cooldown of 20 the first launch comes 20 s after the first wave begins,
    // not together with it.
    _countdown = _cooldown;
    _done = false;
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    _hasPath = scene != nullptr && scene->getPath(kPath) != nullptr;
    // A missing path does not fail the init: the object stays in the level, and _hasPath keeps
    // fixedUpdate from launching.
    if (!_hasPath) {
        engine::log("ERROR: BQCOYeti: the level has no path %d: no yeti and no skier", kPath);
        return true;
    }
    _skier = spawnRunner("yeti_ski");
    _yeti = spawnRunner("yeti");
    return true;
}

BQUnitYeti* BQCOYeti::spawnRunner(const std::string& key)
{
    // Used without a null test, because init comes here only after the scene has answered with the
    // path.
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    BQUnit* unit = scene->spawnUnitOnPath(BQPathSpawn(key, kPath, 0, 0).inArmy(1)
            .standingAt(scene->getPathNodePosition(kPath, 0, 0)));
    if (unit == nullptr) return nullptr;
    unit->setWalkType(BQUnit::kStanding);
    auto* runner = dynamic_cast<BQUnitYeti*>(unit);
    if (runner == nullptr) {
        engine::log("ERROR: BQCOYeti: \"%s\" is no yeti unit: it does not answer taps", key.c_str());
        return nullptr;
    }
    // The unit now refers back to this object, which is why cleanup has to clear the controller
    // again.
    runner->setController(this);
    return runner;
}

void BQCOYeti::fixedUpdate(float step)
{
    BQCommonObject::fixedUpdate(step);
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene == nullptr || scene->getCurrentWaveNumber() <= 0 || _done || !_hasPath) return;
    _countdown -= step;
    if (_countdown <= 0.0f) {
        launch();
        // The overshoot below zero is dropped, not carried into the next interval.
        _countdown = _cooldown;
    }
}

void BQCOYeti::sendOff(BQUnitYeti* unit, const Vec2& start)
{
    // A unit that has already left the level is skipped, so the other one can still run alone.
    if (unit == nullptr) return;
    unit->setNodeIndex(0);
    unit->setPosition(start);
    unit->setWalkType(BQUnit::kPathWalker);
    unit->returnToPath(25, 0, false, 50, false, false);
}

void BQCOYeti::launch()
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene == nullptr) return;
    sendOff(_skier, scene->getPathNodePosition(kPath, 0, 0));
    // The wait is an action of this object; launchYeti looks up the scene and the yeti afresh,
    // since either may be gone by then.
    runAction(BQUtils::delayedCallback([this] { launchYeti(); }, kYetiDelay));
}

void BQCOYeti::launchYeti()
{
    if (BQGameplayScene* scene = BQUtils::getGameplayScene()) sendOff(_yeti, scene->getPathNodePosition(kPath, 0, 0));
}

void BQCOYeti::catchSkier()
{
    // The touched flags set below make a second call do nothing while the first catch plays.
    if (_yeti == nullptr || _skier == nullptr || _yeti->isTouched() || _skier->isTouched()) return;
    for (BQUnitYeti* unit : {_skier, _yeti}) {
        unit->setTouched(true);
        unit->setInactive(true);
        unit->stopAnimations();
    }
    _skier->setAnimationFrame("idle", 0);
    if (engine::ActionInterval* walk = _yeti->createAnimate("walk")) _yeti->runAction(engine::RepeatForever::create(walk));
    // Taken once, with the skier halted: a skier at (100, 50) gives (118, 50). A yeti at x 90 then
    // faces right, one at x 130 is mirrored. The move takes 0.35 s whatever the distance.
    const Vec2 target = _skier->getPosition() + kBiteOffset;
    _skier->flipX(true);
    _yeti->flipX(target.x < _yeti->getPositionX());
    _yeti->runAction(BQUtils::sequenceWithCallback(engine::MoveTo::create(kChaseTime, target), [this] { eatSkier(); }));
}

void BQCOYeti::eatSkier()
{
    if (_yeti == nullptr) return;
    _yeti->stopAnimations();
    _yeti->flipX(!_yeti->isFlippedX());
    if (_skier != nullptr) {
        _skier->runAction(engine::Sequence::createWithTwoActions(engine::DelayTime::create(kSkierHides),
                                                                 engine::Hide::create()));
    }
    _yeti->runAction(engine::Sequence::create(engine::DelayTime::create(kEatDelay),
                                              BQUtils::createAnimateStep(_yeti, "eat", getKey()),
                                              engine::CallFunc::create([this] { finish(); }), nullptr));
}

void BQCOYeti::finish()
{
    if (_yeti == nullptr) return;
    if (engine::ActionInterval* death = _yeti->createAnimate("death")) {
        _yeti->runAction(engine::RepeatForever::create(death));
    }
    // The reward runs on the yeti: it takes its own copy of the ids.
    const Value achievements = BQUtils::getValue(_settings, "achievements_on_touch");
    _yeti->runAction(engine::Sequence::create(
        engine::DelayTime::create(kRewardDelay), engine::CallFunc::create([achievements] {
            // Settings without achievements still get the wait and the fade, just no progress.
            if (achievements.getType() != Value::Type::NONE) BQGameAchievements::getInstance()->addProgress(achievements, 1);
        }),
        BQFadeOut::create(kFade), nullptr));
}

void BQCOYeti::onTargetRemoved(BQGameObject* object)
{
    BQCommonObject::onTargetRemoved(object);
    if (object == _yeti) _yeti = nullptr;
    if (object == _skier) _skier = nullptr;
}

void BQCOYeti::cleanup()
{
    for (BQUnitYeti* unit : {_yeti, _skier}) {
        if (unit != nullptr) unit->setController(nullptr);
    }
    // The base clean-up leaves the removal listeners, after which onTargetRemoved would no longer
    // clear these.
    _yeti = nullptr;
    _skier = nullptr;
    BQCommonObject::cleanup();
}
