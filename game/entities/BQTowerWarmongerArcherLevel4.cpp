/*
 * Adds a "stun" upgrade beside the base tower's skills, with its level kept in _stunLevel.
 * Questions and purchases for any other id pass to BQTower. A purchase raises the level, then
 * writes the stun into the level settings of the tower's boomerang and of the shot of each archer
 * in getUnits().
 */
#include "game/entities/BQTowerWarmongerArcherLevel4.h"

#include "engine/foundation/Log.h"
#include "game/app/BQUtils.h"
#include "game/skills/BQSkill.h"
#include "game/skills/BQSkillUnitAnimationRange.h"

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;

namespace {

const char* const kStun = "stun";

} // namespace

int BQTowerWarmongerArcherLevel4::getSkillUpgradeCount(const std::string& id)
{
    return id == kStun ? _stunLevel : BQTower::getSkillUpgradeCount(id);
}

ValueMap BQTowerWarmongerArcherLevel4::readLevelData(const std::string& skillId)
{
    if (skillId != kStun) return BQTower::readLevelData(skillId);
    return readBoughtUpgradeData(getSkill("range_on_unit"), kStun, _stunLevel);
}

void BQTowerWarmongerArcherLevel4::upgradeSkill(const std::string& skillId)
{
    if (skillId != kStun) {
        BQTower::upgradeSkill(skillId);
        return;
    }
    // Raised before the skills are touched, because applyStunUpgrade takes the chance for
    // _stunLevel: the first purchase applies level 1.
    ++_stunLevel;
    BQSkill* boomerang = getSkill("forward_big_boomerang");
    // A missing skill is logged but does not end the upgrade: applyStunUpgrade returns on null and
    // the archers still get theirs.
    if (boomerang == nullptr) {
        engine::log("ERROR: BQTowerWarmongerArcherLevel4: \"%s\" has no skill \"forward_big_boomerang\"",
                    getName().c_str());
    }
    applyStunUpgrade(boomerang);
    for (BQUnit* archer : getUnits()) {
        BQSkill* shot = archer->getSkill("range_unit");
        if (shot == nullptr) {
            engine::log("ERROR: BQTowerWarmongerArcherLevel4: archer \"%s\" has no skill \"range_unit\"",
                        archer->getName().c_str());
        }
        applyStunUpgrade(shot);
    }
}

void BQTowerWarmongerArcherLevel4::applyStunUpgrade(BQSkill* skill)
{
    if (skill == nullptr) return;
    // The list comes from the skill's base settings, while the result goes to its level settings.
    // Each purchase therefore starts from the same source chance and does not build on the
    // previous one.
    const ValueMap& config = BQUtils::getValue(skill->getSettings(), "proyectile").asValueMap();
    const Value& stun = BQUtils::getValue(config, "modifier_stun");
    // The size is tested before entry [1] is read, and that entry must be a map because the chance
    // is stored in it.
    if (stun.getType() != Value::Type::VECTOR || stun.asValueVector().size() < 2 ||
        stun.asValueVector()[1].getType() != Value::Type::MAP) {
        engine::log("ERROR: BQTowerWarmongerArcherLevel4: skill \"%s\" has no \"modifier_stun\" list of two entries",
                    skill->getId().c_str());
        return;
    }
    // Edited as a copy and assigned back below, so other level values, and other keys of an
    // existing projectile map, are kept.
    ValueMap work = skill->getLevelSettings();
    Value& projectile = work["proyectile"];
    if (projectile.getType() != Value::Type::MAP) projectile = Value(ValueMap());
    ValueVector modifiers = stun.asValueVector();
    const Value& chance = BQUtils::getValue(modifiers[1].asValueMap(), "chance");
    modifiers[1].asValueMap()["chance"] = Value(BQUtils::getFloatForLevel(_stunLevel, chance));
    projectile.asValueMap()["modifier"] = Value(modifiers);
    skill->getLevelSettings() = work;
    // The archers' shot reads its projectile when its level loads; the tower's skills read it at each shot.
    if (auto* archerShot = dynamic_cast<BQSkillUnitAnimationRange*>(skill)) archerShot->loadLevelData();
}
