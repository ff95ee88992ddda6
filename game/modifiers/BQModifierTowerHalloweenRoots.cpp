/*
 * Multiplies the cooldown factor of a tower's main skill and its units' main skills, and records
 * each change in _slowed so that it can be undone exactly. Setting a level takes the old change
 * off before the new one goes on, and remove takes off the last. Taps go to the roots' own menu
 * until customRemove marks them released. That call closes the menu and passes to the base ending;
 * the factor itself comes off in remove.
 */
#include "game/modifiers/BQModifierTowerHalloweenRoots.h"

#include "engine/foundation/Log.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQTower.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/skills/BQSkill.h"

using engine::Value;
using engine::ValueMap;


bool BQModifierTowerHalloweenRoots::init(BQGameObject* target, ValueMap settings)
{
    auto* tower = dynamic_cast<BQTower*>(target);
    if (tower == nullptr) {
        engine::log("ERROR: BQModifierTowerHalloweenRoots: %s needs a tower, not applied",
                    BQUtils::getValue(settings, "key").asString().c_str());
        return false;
    }
    if (!BQModifier::init(target, std::move(settings))) return false;
    _released = false;
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene != nullptr && scene->getQuickMenuOwner() == _tower) {
        scene->hideQuickMenu();
        scene->selectObject(nullptr);
    }
    return true;
}

void BQModifierTowerHalloweenRoots::setLevel(int level)
{
    // The old factor must go before the new one is put on: with 2 and then 3, the skills end at 3
    // times their factor, not 6.
    if (_applied) revertChange();
    BQModifier::setLevel(level);
    applyChange();
    _applied = true;
}

void BQModifierTowerHalloweenRoots::loadLevelData(int level)
{
    BQModifier::loadLevelData(level);
    // Read from the pristine settings, which can hold a value for each level; the result for this
    // level is written to _settings below.
    const Value& multiplier = BQUtils::getValue(_pristineSettings, "cooldown_multiplier");
    // With no multiplier given, 1 leaves the cooldowns as they are, yet the rest of the modifier
    // works the same.
    _multiplier = multiplier.getType() == Value::Type::NONE ? 1.0f : BQUtils::getFloatForLevel(level, multiplier);
    if (_multiplier == 0.0f) {
        // Undone by a division: a zero factor is no factor.
        engine::log("ERROR: BQModifierTowerHalloweenRoots %s: \"cooldown_multiplier\" 0 taken as 1", getId().c_str());
        _multiplier = 1.0f;
    }
    _settings["cooldown_multiplier"] = Value(_multiplier);
}

void BQModifierTowerHalloweenRoots::applyChange()
{
    if (BQSkill* main = _tower->getMainSkill()) {
        main->multiplyCooldownFactor(_multiplier);
        // The factor is stored beside the skill, so the undo divides by what was really applied
        // even after _multiplier has changed.
        _slowed.add(main, nullptr, _multiplier);
    }
    for (BQUnit* unit : _tower->getUnits()) {
        if (BQSkill* main = unit->getMainSkill()) {
            main->multiplyCooldownFactor(_multiplier);
            // The owning unit is recorded with its skill, while the tower's own skill above is
            // recorded with null.
            _slowed.add(main, unit, _multiplier);
        }
    }
}

void BQModifierTowerHalloweenRoots::revertChange()
{
    _slowed.undo([](BQSkill* skill, float multiplier) {
        skill->divideCooldownFactor(multiplier);
        // Runs on a level change too, since setLevel also reverts: the skills lose their running
        // cooldown there as well as at the end.
        skill->clearCooldown();
    });
}

bool BQModifierTowerHalloweenRoots::canBeApplied()
{
    // After the release the tap is let through, even while the modifier is still on the tower.
    if (_released || isRemoved()) return true;
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene == nullptr) return false;
    scene->showQuickMenu(_tower, _tower->getQuickMenuPlace(),
                         BQUtils::getValue(_settings, "quickmenu").asValueMap());
    // A result of 0 means no range is drawn; the menu and the selection are handled all the same.
    const int range = _tower->findUnitForCurrentSkill();
    if (range != 0) {
        if (_tower->getMainSkill()->getKey() == "rally") {
            scene->showRallyRange(_tower->getBasePosition(), range);
        } else {
            scene->showRange(_tower->getBasePosition(), range);
        }
    }
    scene->selectObject(_tower);
    return false;
}

void BQModifierTowerHalloweenRoots::customRemove()
{
    // Setting _released first makes a second request do nothing, so the roots skill's cooldown is
    // not reset twice.
    if (isRemoved() || _released) return;
    _released = true;
    if (BQSkill* roots = _tower->getSkill("halloween_roots")) roots->resetCooldown();
    if (BQGameplayScene* scene = BQUtils::getGameplayScene()) {
        if (scene->getQuickMenuOwner() == _tower) scene->hideQuickMenu();
        scene->selectObject(nullptr);
    }
    BQModifier::customRemove();
}

void BQModifierTowerHalloweenRoots::remove()
{
    if (isRemoved()) return;
    // Only a change that is still on is taken off, and the flag is cleared so that it is not
    // divided out again.
    if (_applied) {
        revertChange();
        _applied = false;
    }
    BQModifier::remove();
}
