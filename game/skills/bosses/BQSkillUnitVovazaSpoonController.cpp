/*
 * Lets the boss act through another unit: the target is chosen here, but the spoon skill of the
 * ladle does the travelling. canExecute() has to succeed first, as it stores the fixed target that
 * execAction() hands over. The ladle is looked up again whenever the held one is gone, so the two
 * units may enter the level in either order.
 */
#include "game/skills/bosses/BQSkillUnitVovazaSpoonController.h"

#include "engine/foundation/Log.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameObject.h"
#include "game/skills/BQSkillTrace.h"
#include "game/skills/BQSkillUnitSpoon.h"

#include <cmath>

bool BQSkillUnitVovazaSpoonController::init(BQGameObject* owner, engine::ValueMap settings)
{
    if (!BQSkillUnitAnimation::init(owner, std::move(settings))) return false;
    findLadle();
    return true;
}

void BQSkillUnitVovazaSpoonController::findLadle()
{
    engine::Node* entities = BQUtils::getGameplayLayer("entities");
    _ladle.reset(entities != nullptr ? dynamic_cast<BQUnit*>(entities->getChildByName(kLadleName)) : nullptr);
}

BQSkillUnitSpoon* BQSkillUnitVovazaSpoonController::getLadleSpoon()
{
    // The ladle may join the level after the boss.
    if (_ladle.get() == nullptr) findLadle();
    BQUnit* ladle = _ladle.get();
    return ladle != nullptr ? dynamic_cast<BQSkillUnitSpoon*>(ladle->getSkill("spoon")) : nullptr;
}

int BQSkillUnitVovazaSpoonController::loopsForTravel(float seconds)
{
    // The boss's animation is counted as one loop per second of travel, with one to spare: 2.3 s
    // gives 3 + 1 = 4 loops, exactly 2 s gives 3, and 0 s still gives 1.
    return static_cast<int>(std::ceil(seconds)) + 1;
}

bool BQSkillUnitVovazaSpoonController::canExecute()
{
    if (getLadleSpoon() == nullptr) {
        // Logged once per skill, though the search itself is repeated on each call.
        if (!_missingLogged) {
            engine::log("ERROR: skill %s: no \"%s\" with a \"spoon\" skill in the level; the boss sends nothing",
                        getId().c_str(), kLadleName);
        }
        _missingLogged = true;
        return false;
    }
    if (!BQSkill::canExecute() || !findTargets()) return false;
    // A search of one target keeps it as the fixed target already; a wider one lists them.
    if (!getTargets().empty()) setFixedTarget(getTargets().at(0));
    return getFixedTarget() != nullptr;
}

bool BQSkillUnitVovazaSpoonController::isValidTarget(BQUnit* unit)
{
    // The base test comes first, so only a unit it accepts is asked whether it moves.
    return BQSkill::isValidTarget(unit) && !unit->isMoving();
}

void BQSkillUnitVovazaSpoonController::execAction()
{
    BQSkillUnitSpoon* spoon = getLadleSpoon();
    BQTarget* target = getFixedTarget();
    // Looked up afresh, since the ladle may have left after canExecute() agreed.
    if (spoon == nullptr || target == nullptr) return;
    // The target has to be in place before the spoon starts; the travel time is then read for the
    // trip just begun.
    spoon->setFixedTarget(target);
    spoon->start();
    const int loops = loopsForTravel(spoon->getTravelTime());
    if (auto* loopEnd = dynamic_cast<BQSkillUnitAnimation*>(_owner->getSkill(kLoopEndId))) {
        loopEnd->setLoopTime(loops);
    } else {
        engine::log("ERROR: skill %s: the boss has no \"%s\" to loop", getId().c_str(), kLoopEndId);
    }
    BQSkillTrace::record(this, ("ladle sent, " + std::to_string(loops) + " loops").c_str());
}
