/*
 * Builds a squad at the touched point, fills it with units at the list level and sets them round
 * the rally point. The skill holds a reference to its latest squad, dropped on the next use, on
 * the squad's removal or with the skill itself.
 */
#include "game/skills/heroes/BQSkillUltimateHeroOrc.h"

#include "engine/foundation/Log.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQSquad.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameplayScene.h"

BQSkillUltimateHeroOrc::~BQSkillUltimateHeroOrc()
{
    keepSquad(nullptr);
}

void BQSkillUltimateHeroOrc::keepSquad(BQSquad* squad)
{
    if (squad == _squad) return;
    // The new squad is retained before the old one is released, and the same squad again changes
    // nothing, so the count stays balanced.
    if (squad != nullptr) squad->retain();
    if (_squad != nullptr) _squad->release();
    _squad = squad;
}

void BQSkillUltimateHeroOrc::onObjectRemoved(BQGameObject* object)
{
    BQSkillUltimate::onObjectRemoved(object);
    if (object != nullptr && object == _squad) keepSquad(nullptr);
}

void BQSkillUltimateHeroOrc::startUltimate()
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene == nullptr || _owner == nullptr) return;
    BQSquad* squad = BQSquad::create(_targetPoint, engine::ValueMap());
    if (squad == nullptr) return;
    keepSquad(squad);
    const std::string key = BQUtils::getValue(_settings, "unit").asString();
    // "cant" is read every round.
    for (int i = 0; i < BQUtils::getValue(_settings, "cant").asInt(); ++i) {
        BQUnit* unit = scene->spawnUnit(key, _owner->getArmyType(), _targetPoint, false, 0, "spawn", listLevel());
        if (unit == nullptr) {
            engine::log("ERROR: ultimate %s: no unit \"%s\"", getId().c_str(), key.c_str());
            // A unit that fails is skipped; the rest of the squad still comes.
            continue;
        }
        squad->addChildToAnimation(unit);
        // A copy of the list, so the loop does not depend on the unit's own list while skills are
        // upgraded.
        const engine::Vector<BQSkill*> skills = unit->getSkills();
        for (BQSkill* skill : skills) skill->upgradeToLevel(listLevel());
    }
    // At 120 degrees apart three members close the circle. The "spawn" skill runs after this, once
    // the members are in the squad.
    squad->setRallyPoint(_targetPoint, kAngleStep, engine::Vec2(), false, true);
    squad->runSkillOnMembers("spawn");
}
