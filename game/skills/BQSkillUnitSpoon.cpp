/*
 * Drives a round trip in which actions time the pauses and two flags steer the movement. start()
 * plays the cauldron's opening and then sets _walking, which lets updateCustom() move the owner.
 * arrive() is called at both ends and reads _returning to tell them apart: at the target it
 * schedules dropObjects() and the way back, at home it ends the skill.
 */
#include "game/skills/BQSkillUnitSpoon.h"

#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameObject.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/skills/BQSkillTrace.h"

namespace {

// Squared distance under which the ladle has arrived (about 17.3 points).
constexpr float kArrivalDistanceSquared = 300.0f;
// The two delays run one after the other: objects drop 0.4 seconds after arrival and the owner
// sets off again at 1 second.
constexpr float kDropDelay = 0.4f;
constexpr float kReturnDelay = 0.6f;

void loop(BQGameObject* object, const std::string& name)
{
    // An object without this animation gives null and simply does not loop.
    if (engine::ActionInterval* animate = object->createAnimate(name)) {
        object->runAction(engine::RepeatForever::create(animate));
    }
}

} // namespace

const engine::Vec2 BQSkillUnitSpoon::kCauldronPosition(110.0f, 428.0f);

BQSkillUnitSpoon::~BQSkillUnitSpoon()
{
    // Gives back the reference that init() took.
    if (_cauldron != nullptr) _cauldron->release();
}

bool BQSkillUnitSpoon::init(BQGameObject* owner, engine::ValueMap settings)
{
    if (!BQSkill::init(owner, std::move(settings))) return false;
    _walking = false;
    _returning = false;
    if (_owner == nullptr) return true;
    _home = _owner->getPosition();
    _owner->flipX(true);
    _owner->setVisible(false);
    _cauldron = BQGameObject::create();
    if (_cauldron == nullptr) return true;
    // The skill's own reference keeps the cauldron valid until the destructor, even if the scene
    // lets it go earlier.
    _cauldron->retain();
    _cauldron->loadAnimations("ladle_cauldron_animations.plist");
    _cauldron->setPosition(kCauldronPosition);
    loop(_cauldron, "idle");
    if (BQGameplayScene* scene = BQUtils::getGameplayScene()) scene->addToTop(_cauldron, 0);
    return true;
}

void BQSkillUnitSpoon::start()
{
    BQSkill::start();
    if (_owner == nullptr) return;
    // Without a fixed target the previous move target stays in force.
    if (_fixedTarget != nullptr) _moveTarget = _fixedTarget->getAveragePosition();
    // _walking is set only in here, after the "out" animation, so the owner stays still and hidden
    // until the cauldron has opened. Without a cauldron it is called at once.
    auto letOut = bindCallback([this] {
        if (_cauldron != nullptr) {
            _cauldron->stopAllActions();
            loop(_cauldron, "idleEmpty");
        }
        _owner->setVisible(true);
        _walking = true;
    });
    if (_cauldron != nullptr) {
        _cauldron->stopAllActions();
        _cauldron->runAction(BQUtils::sequenceWithCallback(BQUtils::createAnimateStep(_cauldron, "out", getKey()), letOut));
    } else {
        letOut();
    }
    _owner->runAction(engine::RepeatForever::create(BQUtils::createAnimateStep(_owner, "walk", getKey())));
}

void BQSkillUnitSpoon::updateCustom()
{
    if (!_walking || _owner == nullptr) return;
    _owner->moveTowards(_moveTarget, 0.0f);
    const engine::Vec2 left = _moveTarget - _owner->getPosition();
    // Squares are compared, which saves a root: 10 and 10 points away give 200 and count as
    // arrived, 15 and 10 give 325 and do not.
    if (left.x * left.x + left.y * left.y < kArrivalDistanceSquared) arrive();
}

void BQSkillUnitSpoon::arrive()
{
    // Cleared first, so updateCustom() cannot report the same arrival again on its next call.
    _walking = false;
    if (_returning) {
        BQSkillTrace::record(this, "home");
        finish();
        _owner->setVisible(false);
        if (_cauldron == nullptr) return;
        _cauldron->stopAllActions();
        _cauldron->setAnimationFrame("in", 0);
        BQGameObject* cauldron = _cauldron;
        _cauldron->runAction(BQUtils::sequenceWithCallback(BQUtils::createAnimateStep(_cauldron, "in", getKey()),
                                                           bindCallback([cauldron] { loop(cauldron, "idle"); })));
        return;
    }
    BQSkillTrace::record(this, "arrived");
    // The walk animation from start() repeats forever and has to be stopped before "action" plays.
    if (auto* unit = dynamic_cast<BQUnit*>(_owner)) {
        unit->stopAnimations();
    } else {
        _owner->stopAllActions();
    }
    _owner->runAction(engine::Sequence::createWithTwoActions(BQUtils::createAnimateStep(_owner, "action", getKey()),
                                                             BQUtils::createAnimateStep(_owner, "emptyWalk", getKey())));
    // Runs beside the animations above. The target changes to home only after the drop, because
    // dropObjects() places the objects at _moveTarget.
    _owner->runAction(engine::Sequence::create(
        engine::DelayTime::create(kDropDelay), engine::CallFunc::create(bindCallback([this] { dropObjects(); })),
        engine::DelayTime::create(kReturnDelay), engine::CallFunc::create(bindCallback([this] {
            _walking = true;
            _moveTarget = _home;
        })),
        nullptr));
}

void BQSkillUnitSpoon::dropObjects()
{
    BQSkillTrace::record(this, "drop");
    BQUtils::spawnCommonObjects(BQUtils::getValue(_settings, "objects"), 1, _moveTarget, false);
    // Set before walking resumes, so the next arrival counts as the one at home.
    _returning = true;
}

void BQSkillUnitSpoon::finish()
{
    BQSkill::finish();
    _walking = false;
    _returning = false;
    setFixedTarget(nullptr);
}

float BQSkillUnitSpoon::getTravelTime() const
{
    // A ladle that cannot move would divide by 0.
    const float speed = _owner != nullptr ? _owner->getBaseSpeed() : 0.0f;
    // Written as a negation so that a speed that is not a number also gives 0.
    if (!(speed > 0.0f)) return 0.0f;
    // The way out only, in a straight line: 300 points at a speed of 60 take 5 seconds.
    return _home.distance(_moveTarget) / speed;
}
