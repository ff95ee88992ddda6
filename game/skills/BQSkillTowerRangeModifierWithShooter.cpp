/*
 * Ties the range modifier to a shooter's animation. canExecute picks the shooter and holds the
 * skill back while it is busy; execAction relies on that choice, starts the animation and
 * schedules applyTo with the targets of that moment. Without a shooter it falls back to the
 * immediate action of the base class.
 */
#include "game/skills/BQSkillTowerRangeModifierWithShooter.h"

#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQTower.h"
#include "game/entities/BQTowerUnit.h"
#include "game/gameplay/BQTarget.h"
#include "game/skills/BQSkillTrace.h"

BQSkillTowerRangeModifierWithShooter::~BQSkillTowerRangeModifierWithShooter() = default;

bool BQSkillTowerRangeModifierWithShooter::canExecute()
{
    if (!BQSkillTowerRangeModifier::canExecute()) return false;
    // No shooter is taken on this path, so _shooter stays null and execAction takes the immediate
    // branch.
    if (_ownerTower == nullptr || !_ownerTower->hasShooters()) return true;
    if (_shooter == nullptr) _shooter = _ownerTower->getCurrentShooter();
    return _shooter != nullptr && _shooter->isIdle();
}

void BQSkillTowerRangeModifierWithShooter::execAction()
{
    if (_owner == nullptr) return;
    if (_shooter == nullptr) {
        BQSkillTowerRangeModifier::execAction();
        return;
    }
    BQTowerUnit* shooter = _shooter;
    const std::string name = BQUtils::getValue(_settings, "animation_shooter").asString();
    // From here canExecute refuses until the shooter is idle again, so a second run cannot cut
    // into this animation.
    shooter->setIdle(false);
    shooter->stopAllActions();
    if (_ownerTower != nullptr) BQSkillTrace::recordShooter(this, static_cast<int>(_ownerTower->getShooters().getIndex(shooter)), name);
    shooter->runAction(engine::Sequence::createWithTwoActions(
        BQUtils::createAnimateStep(shooter, name, getId()),
        engine::CallFunc::create([shooter] { shooter->playIdleAnimation(); })));
    // The targets of now: the list may change before the modifier comes, and a unit may leave meanwhile.
    const engine::Vector<BQTarget*> targets = actionTargets();
    // The delay runs on the owner's schedule node where there is one, else on the owner itself.
    engine::Node* node = _owner->getScheduleNode() != nullptr ? _owner->getScheduleNode() : _owner;
    node->runAction(BQUtils::delayedCallback(bindCallback([this, targets] { applyTo(targets); }),
                                             BQUtils::getValue(_settings, "action_time").asFloat()));
}
