/*
 * Replaces a dying unit with a newly spawned figure and starts that figure's ending. onDeath()
 * lets the death go on and leaves a delayed callback on the scene; handOff() then does the swap at
 * the place where the unit died.
 */
#include "game/skills/bosses/BQSkillLightseekerDefeat.h"

#include "engine/foundation/Log.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/skills/BQSkillTrace.h"

#include <memory>

bool BQSkillLightseekerDefeat::init(BQGameObject* owner, engine::ValueMap settings)
{
    return BQSkill::init(owner, std::move(settings));
}

bool BQSkillLightseekerDefeat::onDeath(bool /*byAttack*/)
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (_owner == nullptr || scene == nullptr) return true;
    // The dead unit may leave the level before the hand-off: the scene runs it, holding the unit until then.
    _owner->retain();
    // The deleter pairs with the retain() above. Copies of the callback share one reference, which
    // is given back when the last copy goes, even if the scene drops the action before it fires.
    std::shared_ptr<BQGameObject> dead(_owner, [](BQGameObject* unit) { unit->release(); });
    retain();
    std::shared_ptr<BQSkillLightseekerDefeat> self(this, [](BQSkillLightseekerDefeat* skill) { skill->release(); });
    // Taken now, so the figure stands where the unit died whatever happens to the unit during the
    // delay.
    const engine::Vec2 place = _owner->getPosition();
    scene->runAction(
        BQUtils::delayedCallback([self, dead, place] { self->handOff(dead.get(), place); }, kHandOffDelay));
    return true;
}

void BQSkillLightseekerDefeat::handOff(BQGameObject* dead, const engine::Vec2& place)
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    // The game can end within the 1.67 s; then no figure is spawned.
    if (scene == nullptr || scene->isGameOver()) return;
    dead->setVisible(false);
    BQUnit* figure = scene->spawnUnit(kDefeatedKey, 0, place, true, 0, "spawn", 1);
    if (figure == nullptr) {
        engine::log("ERROR: skill %s: no unit \"%s\" for the defeat", getId().c_str(), kDefeatedKey);
        return;
    }
    BQSkillTrace::record(this, "defeated figure");
    // Its ending hid it while it was set up.
    figure->setVisible(true);
    if (BQSkill* ending = figure->getSkill(kEndId)) {
        ending->start();
    } else {
        engine::log("ERROR: skill %s: \"%s\" has no \"%s\"", getId().c_str(), kDefeatedKey, kEndId);
    }
}
