/*
 * Turns a skill's settings map into a skill object by looking up its "key" in a registry of
 * creator functions. A table pairs key strings with instantiations of one template,
 * createBasicInstance; the constructor copies the rows that have a creator into _creators, and
 * create() then only reads that map. The factory is one shared object held in s_instance, built by
 * the first getInstance() and dropped by destroyInstance(). Adding a skill therefore takes an
 * include, a table row and a new count in the assertion under the table.
 */
#include "game/skills/BQSkillFactory.h"

#include "game/app/BQUtils.h"
#include "game/gameplay/BQCreateBasicInstance.h"
#include "game/objects/BQSkillDoorOpen.h"
#include "game/skills/BQSkill.h"
#include "game/skills/BQSkillDefeatOnDeath.h"
#include "game/skills/BQSkillLordsOfAfterlifeDeath.h"
#include "game/skills/BQSkillTowerAttachUnit.h"
#include "game/skills/BQSkillTowerDoor.h"
#include "game/skills/BQSkillTowerIgnisAltarAttachUnit.h"
#include "game/skills/BQSkillUnitBossDeath.h"
#include "game/skills/BQSkillUnitHeroDinayunRespawn.h"
#include "game/skills/BQSkillUnitAnimationHeroTankGroundSlam.h"
#include "game/skills/BQSkillUnitAnimationHeroTankSoldiers.h"
#include "game/skills/BQSkillUnitSoulAbsorb.h"
#include "game/skills/BQSkillUnitTaunt.h"
#include "game/skills/bosses/BQSkillAnurianBossCutsceneEnd.h"
#include "game/skills/bosses/BQSkillAnurianBossCutsceneIntro.h"
#include "game/skills/bosses/BQSkillAnurianBossTeleport.h"
#include "game/skills/bosses/BQSkillBossDarurCutscene.h"
#include "game/skills/bosses/BQSkillBossDarurIntroCutscene.h"
#include "game/skills/bosses/BQSkillDarurGuardsSpawn.h"
#include "game/skills/bosses/BQSkillDizezuDemonBreakDoor.h"
#include "game/skills/bosses/BQSkillDizezuDemonSpawn.h"
#include "game/skills/bosses/BQSkillDizezuEndCinematic.h"
#include "game/skills/bosses/BQSkillBossDwarfCutsceneIntro.h"
#include "game/skills/bosses/BQSkillBossDwarfSplash.h"
#include "game/skills/bosses/BQSkillBossDwarfThrone.h"
#include "game/skills/bosses/BQSkillBossStealGold.h"
#include "game/skills/bosses/BQSkillDizezuShoot.h"
#include "game/skills/bosses/BQSkillDragonKingBossCutsceneEnd.h"
#include "game/skills/bosses/BQSkillDragonKingBossCutsceneIntro.h"
#include "game/skills/bosses/BQSkillDragonKingBossMove.h"
#include "game/skills/bosses/BQSkillDragonKingBossWater.h"
#include "game/skills/bosses/BQSkillBossGreatTCutsceneEnd.h"
#include "game/skills/bosses/BQSkillBossGreatTCutsceneIntro.h"
#include "game/skills/bosses/BQSkillBossVikingDragonController.h"
#include "game/skills/bosses/BQSkillBossVikingDragonFlyAttack.h"
#include "game/skills/bosses/BQSkillBossVikingDragonOutController.h"
#include "game/skills/bosses/BQSkillBossVikingStairsAnim.h"
#include "game/skills/bosses/BQSkillHorn.h"
#include "game/skills/bosses/BQSkillLightseekerController.h"
#include "game/skills/bosses/BQSkillLightseekerCutsceneEnd.h"
#include "game/skills/bosses/BQSkillLightseekerCutsceneIntro.h"
#include "game/skills/bosses/BQSkillLightseekerCutsceneMidGame.h"
#include "game/skills/bosses/BQSkillLightseekerDefeat.h"
#include "game/skills/bosses/BQSkillMegaBossDragonFreeze.h"
#include "game/skills/bosses/BQSkillMegaBossDragonHorn.h"
#include "game/skills/bosses/BQSkillUnitDezezezCutsceneEnd.h"
#include "game/skills/bosses/BQSkillUnitDezezezCutsceneIntro.h"
#include "game/skills/bosses/BQSkillUnitVovazaController.h"
#include "game/skills/bosses/BQSkillUnitVovazaCutsceneEnd.h"
#include "game/skills/bosses/BQSkillUnitVovazaCutsceneIntro.h"
#include "game/skills/bosses/BQSkillUnitVovazaGolemSpawner.h"
#include "game/skills/bosses/BQSkillUnitVovazaSpoonController.h"
#include "game/skills/bosses/BQSkillWinterQueenCutsceneEnd.h"
#include "game/skills/bosses/BQSkillWinterQueenCutsceneIntro.h"
#include "game/skills/BQSkillHeroDinayunAttack.h"
#include "game/skills/BQSkillUnitPassiveDettachFromTower.h"
#include "game/skills/BQSkillUnitRespawn.h"
#include "game/skills/BQSkillUnitRespawnAwayFromPath.h"
#include "game/skills/BQSkillUnitRespawnToPartner.h"
#include "game/skills/BQSkillUnitSpawn.h"
#include "game/skills/BQSkillSimpleAnimation.h"
#include "game/skills/BQSkillTowerBuild.h"
#include "game/skills/BQSkillTowerIgnisAltarCharge.h"
#include "game/skills/BQSkillSwampMonsterCarnivore.h"
#include "game/skills/BQSkillTowerShooterIdle.h"
#include "game/skills/BQSkillTowerSimpleAnimationRange.h"
#include "game/skills/BQSkillTowerSimpleAnimationRangeDamage.h"
#include "game/skills/BQSkillTowerSimpleAnimationRangeLocked.h"
#include "game/skills/BQSkillTowerSimpleAnimationRangeObject.h"
#include "game/skills/BQSkillIgnisAltarSingleExtinction.h"
#include "game/skills/BQSkillTowerMeltingFurnaceBurningFuel.h"
#include "game/skills/BQSkillTowerRangeModifier.h"
#include "game/skills/BQSkillTowerRangeModifierWithShooter.h"
#include "game/skills/BQSkillTowerRangeObject.h"
#include "game/skills/BQSkillTowerSimpleAnimationRangeModifier.h"
#include "game/skills/BQSkillTowerSimpleAnimationRangeUpgradeable.h"
#include "game/skills/BQSkillTowerWarmongerArcherSpecialRange.h"
#include "game/skills/BQSkillTowerSpawnOnLocation.h"
#include "game/skills/BQSkillTowerSpawnerController.h"
#include "game/skills/BQSkillTowerCaravanSpawnPack.h"
#include "game/skills/BQSkillTowerIceBlock.h"
#include "game/skills/BQSkillTowerRottenForestFog.h"
#include "game/skills/BQSkillTowerSwapRottenForest.h"
#include "game/skills/BQSkillWickedSistersWitchCauldron.h"
#include "game/skills/BQTDDefendSkillBuildTower.h"
#include "game/skills/BQSkillTowerSpawnUnitOnTarget.h"
#include "game/skills/BQSkillTowerHalloweenRoots.h"
#include "game/skills/BQSkillTowerSpiderNestStickyWeb.h"
#include "game/skills/BQSkillTowerSwapUnit.h"
#include "game/skills/BQSkillTowerUnitSpawner.h"
#include "game/skills/BQSKillUnitSpecialWalk.h"
#include "game/skills/BQSkillSwampMonsterMovement.h"
#include "game/skills/BQSkillUnitBuried.h"
#include "game/skills/BQSkillUnitDarkCall.h"
#include "game/skills/BQSkillUnitFly.h"
#include "game/skills/BQSkillUnitLaunch.h"
#include "game/skills/BQSkillUnitMoveToUnit.h"
#include "game/skills/BQSkillUnitTeleport.h"
#include "game/skills/BQSkillTowerOverchargeCrystal.h"
#include "game/skills/BQSkillUnitCarnivorousPlantController.h"
#include "game/skills/BQSkillUnitCarnivorousPlantSpit.h"
#include "game/skills/BQSkillUnitCarnivorousPlantTeleport.h"
#include "game/skills/BQSkillUnitInfuserChargeCrystal.h"
#include "game/skills/BQSkillUnitOverheat.h"
#include "game/skills/BQSkillUnitRepair.h"
#include "game/skills/BQSkillUnitWalkOverPath.h"
#include "game/skills/BQSkillUnitWalkSideToSide.h"
#include "game/skills/BQSkillUnitAnimation.h"
#include "game/skills/BQSkillUnitAnimationNecromancer.h"
#include "game/skills/BQSkillUnitAttack.h"
#include "game/skills/BQSkillUnitCharge.h"
#include "game/skills/BQSkillUnitFollowParent.h"
#include "game/skills/BQSkillUnitMogwaiDuplication.h"
#include "game/skills/BQSkillUnitPassiveNecromancer.h"
#include "game/skills/BQSkillUnitPet.h"
#include "game/skills/BQSkillUnitRTSPatrol.h"
#include "game/skills/BQSkillUnitUndeadServitude.h"
#include "game/skills/BQSkillUnitAnimationDodge.h"
#include "game/skills/BQSkillUnitAnimationMelee.h"
#include "game/skills/BQSkillUnitAnimationControlUnit.h"
#include "game/skills/BQSkillUnitAnimationModifierOnSelf.h"
#include "game/skills/BQSkillUnitAnimationModifierOnTarget.h"
#include "game/skills/BQSkillUnitAnimationMultipleTargetOnArea.h"
#include "game/skills/BQSkillUnitAnimationRange.h"
#include "game/skills/BQSkillUnitAnimationSpawnObjectOnTarget.h"
#include "game/skills/BQSkillUnitSpikedArmor.h"
#include "game/skills/BQSkillShaolinTempleAbundance.h"
#include "game/skills/BQSkillShaolinTempleAddUnits.h"
#include "game/skills/BQSkillShaolinTempleMoveToTarget.h"
#include "game/skills/BQSkillTowerNecromancer.h"
#include "game/skills/BQSkillTowerSpiderNest.h"
#include "game/skills/BQSkillShield.h"
#include "game/skills/BQSkillShieldWalk.h"
#include "game/skills/BQSkillUnitExtraGold.h"
#include "game/skills/BQSkillUnitMainData.h"
#include "game/skills/BQSkillParachute.h"
#include "game/skills/BQSkillSplash.h"
#include "game/skills/BQSkillUnitAnimationPreparation.h"
#include "game/skills/BQSkillUnitAnimationRangeAtPath.h"
#include "game/skills/BQSkillUnitAnimationRangeGryphon.h"
#include "game/skills/BQSkillUnitAnimationRangeOnDistances.h"
#include "game/skills/BQSkillUnitAnimationRangeReverse.h"
#include "game/skills/BQSkillUnitAnimationRangeWithCharge.h"
#include "game/skills/BQSkillUnitGreatTRangedAttack.h"
#include "game/skills/BQSkillUnitRangeOnABox.h"
#include "game/skills/BQSkillUnitMargosaBeastLifetime.h"
#include "game/skills/BQSkillUnitPassiveAddModifierOnMelee.h"
#include "game/skills/BQSkillUnitPassiveAura.h"
#include "game/skills/BQSkillUnitPassiveIdleFlip.h"
#include "game/skills/BQSkillUnitPassiveIdleRegeneration.h"
#include "game/skills/BQSkillUnitPassiveLifetime.h"
#include "game/skills/BQSkillUnitPassiveModifierOnSelf.h"
#include "game/skills/BQSkillUnitPassiveMovePositionsOnIdleBlock.h"
#include "game/skills/BQSkillUnitPassiveRefreshRecentlyDamaged.h"
#include "game/skills/BQSkillUnitPassiveResetSkillsCooldown.h"
#include "game/skills/BQSkillUnitRallyDelay.h"
#include "game/skills/BQSkillUnitSelfDamageOverTime.h"
#include "game/skills/BQSkillUnitSwapModifiers.h"
#include "game/skills/BQSkillUnitObjectsSpawner.h"
#include "game/skills/BQSkillUnitModifierOnDeath.h"
#include "game/skills/BQSkillUnitLaunchWaves.h"
#include "game/skills/BQSkillUnitSpawnUnitOnDeath.h"
#include "game/skills/BQSkillUnitSpawnObjectsOnDeath.h"
#include "game/skills/BQSkillHatchEggPassive.h"
#include "game/skills/BQSkillUnitAnimationRunSpawner.h"
#include "game/skills/BQSkillWaitToSpawn.h"
#include "game/skills/BQSkillPterodactylDwarfDrop.h"
#include "game/skills/BQSkillVelociraptorUpdateWalkPassive.h"
#include "game/skills/BQSkillDarurGuardMelee.h"
#include "game/skills/BQSkillDemonDizezuPunch.h"
#include "game/skills/BQSkillTargetTowerAnimationModifier.h"
#include "game/skills/BQSkillTargetTowerPasiveAura.h"
#include "game/skills/BQSkillTargetTowerWithShakeAnimationModifier.h"
#include "game/skills/BQSkillUnitAnimationHeal.h"
#include "game/skills/BQSkillUnitAnimationMeleeInstakill.h"
#include "game/skills/BQSkillUnitAnimationMeleeInstakillSwampMonster.h"
#include "game/skills/BQSkillUnitAnimationMeleeJacko.h"
#include "game/skills/BQSkillUnitAnimationMeleeSwampMonster.h"
#include "game/skills/BQSkillUnitGreatTNestOrPlantKill.h"
#include "game/skills/BQSkillUnitDestroyOnTouch.h"
#include "game/skills/BQSkillUnitStealGold.h"
#include "game/skills/BQSkillUnitExplodeOnProximity.h"
#include "game/skills/BQSkillUnitDevour.h"
#include "game/skills/BQSkillFarmerJoe.h"
#include "game/skills/BQSkillUnitHouseToadController.h"
#include "game/skills/BQSkillUnitHouseToadEat.h"
#include "game/skills/BQSkillUnitSpoon.h"
#include "game/skills/BQSkillBlacksmithFire.h"
#include "game/skills/BQSkillUnitTransformOnMelee.h"
#include "game/skills/BQSkillUnitPassiveMeleeSkillSwapByHealth.h"
#include "game/skills/BQSkillUnitAnimationSwapUnit.h"
#include "game/skills/BQSkillUnitMoveToTargetAndInstakill.h"
#include "game/skills/BQSkillUnitFindSwapTower.h"
#include "game/skills/BQSkillUnitAnimationSwapUnitByHealth.h"
#include "game/skills/BQSkillUnitChangeIdleAnim.h"
#include "game/skills/BQSkillUnitMoveToTargetAndDeath.h"
#include "game/skills/heroes/BQSkillHeroDianyunElectricSonRange.h"
#include "game/skills/heroes/BQSkillHeroDinayunPassive.h"
#include "game/skills/heroes/BQSkillUltimateHeroAsra.h"
#include "game/skills/heroes/BQSkillUltimateHeroBeresad.h"
#include "game/skills/heroes/BQSkillUltimateHeroEiskalt.h"
#include "game/skills/heroes/BQSkillUltimateHeroJacko.h"
#include "game/skills/heroes/BQSkillUltimateHeroJigou.h"
#include "game/skills/heroes/BQSkillUltimateHeroMammoth.h"
#include "game/skills/heroes/BQSkillUltimateHeroMargosa.h"
#include "game/skills/heroes/BQSkillUltimateHeroMortemis.h"
#include "game/skills/heroes/BQSkillUltimateHeroMurglun.h"
#include "game/skills/heroes/BQSkillUltimateHeroNaga.h"
#include "game/skills/heroes/BQSkillUltimateHeroOloch.h"
#include "game/skills/heroes/BQSkillUltimateHeroOrc.h"
#include "game/skills/heroes/BQSkillUltimateHeroTank.h"
#include "game/skills/heroes/BQSkillUltimateHeroTramin.h"
#include "game/skills/heroes/BQSkillUtimateHeroDianyun.h"
#include "game/skills/heroes/BQSkillUnitAnimationHeroTankCannon.h"
#include "game/skills/heroes/BQSkillHeroJigouEarthshake.h"
#include "game/skills/heroes/BQSkillHeroMammothDecalOnDeath.h"
#include "game/skills/heroes/BQSkillHeroMammothMelee.h"
#include "game/skills/heroes/BQSkillHeroMurglunGeyser.h"
#include "game/skills/heroes/BQSkillHeroMurglunPassive.h"

#include <iterator>

using engine::Value;

namespace {

// Owned by this file: getInstance() allocates it and destroyInstance() deletes it. Null means that
// no factory exists at the moment, which holds both before the first use and after destruction,
// and getInstance() treats the two cases alike.
BQSkillFactory* s_instance = nullptr;

// One row of the table, kept a plain aggregate so that rows can be brace-initialised in place.
// Several rows may lead to one class: "dummy", "rally", "forward", "forward_necromancer" and
// "range_on_unit" each make a plain BQSkill, and "simple_animation" and "level_up" share
// BQSkillSimpleAnimation. The class of a skill therefore does not tell which key it was made from.
struct SkillEntry {
    // The text that settings carry under "key". It points at a string literal, which lives as long
    // as the program, so a row neither copies nor frees it. The same text becomes the "id" of a
    // skill whose settings give none, so renaming a key also changes those ids.
    const char* key;
    // Called by create() with the owner and the settings. Null is allowed and makes the
    // constructor pass the row over. The null rows of the table each repeat a key that an earlier
    // row already serves, "lightseeker_controller" for instance, so passing them over leaves the
    // earlier creator in force.
    BQSkillFactory::Creator creator;
};

// Every key of the registry, in filling order, with the class that serves it; a key without a creator yet
// is left out of the registry (its entries are skipped) until its class exists.
const SkillEntry kSkillTable[] = {
    {"dummy", &createBasicInstance<BQSkill>},
    {"simple_animation", &createBasicInstance<BQSkillSimpleAnimation>},
    {"unit_animation", &createBasicInstance<BQSkillUnitAnimation>},
    {"range", &createBasicInstance<BQSkillTowerSimpleAnimationRange>},
    {"rally", &createBasicInstance<BQSkill>},
    {"door", &createBasicInstance<BQSkillTowerDoor>},
    {"build", &createBasicInstance<BQSkillTowerBuild>},
    {"unit_attach", &createBasicInstance<BQSkillTowerAttachUnit>},
    {"unit_swap", &createBasicInstance<BQSkillTowerSwapUnit>},
    {"forward", &createBasicInstance<BQSkill>},
    {"forward_necromancer", &createBasicInstance<BQSkill>},
    {"idle_shooters", &createBasicInstance<BQSkillTowerShooterIdle>},
    {"range_object", &createBasicInstance<BQSkillTowerSimpleAnimationRangeObject>},
    {"range_modifier", &createBasicInstance<BQSkillTowerSimpleAnimationRangeModifier>},
    {"range_on_unit", &createBasicInstance<BQSkill>},
    {"range_damage", &createBasicInstance<BQSkillTowerSimpleAnimationRangeDamage>},
    {"melting_furnace_burning_fuel", &createBasicInstance<BQSkillTowerMeltingFurnaceBurningFuel>},
    {"necromancer_tower", &createBasicInstance<BQSkillTowerNecromancer>},
    {"passive_range_object", &createBasicInstance<BQSkillTowerRangeObject>},
    {"unit_spawner", &createBasicInstance<BQSkillTowerUnitSpawner>},
    {"range_locked", &createBasicInstance<BQSkillTowerSimpleAnimationRangeLocked>},
    {"spider_nest", &createBasicInstance<BQSkillTowerSpiderNest>},
    {"spider_nest_sticky_web", &createBasicInstance<BQSkillTowerSpiderNestStickyWeb>},
    {"spawn_unit_on_target", &createBasicInstance<BQSkillTowerSpawnUnitOnTarget>},
    {"range_modifier_passive", &createBasicInstance<BQSkillTowerRangeModifier>},
    {"rotten_forest_fog", &createBasicInstance<BQSkillTowerRottenForestFog>},
    {"rotten_forest_swap", &createBasicInstance<BQSkillTowerSwapRottenForest>},
    {"wicked_sisters_witch_cauldron", &createBasicInstance<BQSkillWickedSistersWitchCauldron>},
    {"spawner_controller", &createBasicInstance<BQSkillTowerSpawnerController>},
    {"spawn_pack", &createBasicInstance<BQSkillTowerCaravanSpawnPack>},
    {"warmonger_archer_special", &createBasicInstance<BQSkillTowerWarmongerArcherSpecialRange>},
    {"overcharge_crystal", &createBasicInstance<BQSkillTowerOverchargeCrystal>},
    {"ice_block", &createBasicInstance<BQSkillTowerIceBlock>},
    {"halloween_roots", &createBasicInstance<BQSkillTowerHalloweenRoots>},
    {"range_upgraded", &createBasicInstance<BQSkillTowerSimpleAnimationRangeUpgradeable>},
    {"range_modifier_passive_with_shooter", &createBasicInstance<BQSkillTowerRangeModifierWithShooter>},
    {"unit_attach_ignis_altar", &createBasicInstance<BQSkillTowerIgnisAltarAttachUnit>},
    {"ignis_altar_charge", &createBasicInstance<BQSkillTowerIgnisAltarCharge>},
    {"range_unit", &createBasicInstance<BQSkillUnitAnimationRange>},
    {"melee", &createBasicInstance<BQSkillUnitAnimationMelee>},
    {"regeneration", &createBasicInstance<BQSkillUnitPassiveIdleRegeneration>},
    {"respawn", &createBasicInstance<BQSkillUnitRespawn>},
    {"idle_flip", &createBasicInstance<BQSkillUnitPassiveIdleFlip>},
    {"level_up", &createBasicInstance<BQSkillSimpleAnimation>},
    {"lifetime", &createBasicInstance<BQSkillUnitPassiveLifetime>},
    {"repair", &createBasicInstance<BQSkillUnitRepair>},
    {"transform_on_melee", &createBasicInstance<BQSkillUnitTransformOnMelee>},
    {"overheat", &createBasicInstance<BQSkillUnitOverheat>},
    {"heal", &createBasicInstance<BQSkillUnitAnimationHeal>},
    {"refresh_recently_damaged", &createBasicInstance<BQSkillUnitPassiveRefreshRecentlyDamaged>},
    {"dodge", &createBasicInstance<BQSkillUnitAnimationDodge>},
    {"buried", &createBasicInstance<BQSkillUnitBuried>},
    {"spawner", &createBasicInstance<BQSkillUnitObjectsSpawner>},
    {"respawn_away_from_path", &createBasicInstance<BQSkillUnitRespawnAwayFromPath>},
    {"spawn", &createBasicInstance<BQSkillUnitSpawn>},
    {"multiple_targets_on_area", &createBasicInstance<BQSkillUnitAnimationMultipleTargetOnArea>},
    {"rally_delay", &createBasicInstance<BQSkillUnitRallyDelay>},
    {"modifier_on_melee", &createBasicInstance<BQSkillUnitPassiveAddModifierOnMelee>},
    {"aura", &createBasicInstance<BQSkillUnitPassiveAura>},
    {"melee_swap_by_health", &createBasicInstance<BQSkillUnitPassiveMeleeSkillSwapByHealth>},
    {"area_modifier_death", &createBasicInstance<BQSkillUnitModifierOnDeath>},
    {"area_spawn", &createBasicInstance<BQSkillUnitAnimationNecromancer>},
    {"teleport_rally", &createBasicInstance<BQSkillUnitTeleport>},
    {"unit_main_data", &createBasicInstance<BQSkillUnitMainData>},
    {"preparation", &createBasicInstance<BQSkillUnitAnimationPreparation>},
    {"swap_on_idle_block", &createBasicInstance<BQSkillUnitPassiveMovePositionsOnIdleBlock>},
    {"transform_unit", &createBasicInstance<BQSkillUnitAnimationSwapUnit>},
    {"object_on_target", &createBasicInstance<BQSkillUnitAnimationSpawnObjectOnTarget>},
    {"charge", &createBasicInstance<BQSkillUnitCharge>},
    {"pet", &createBasicInstance<BQSkillUnitPet>},
    {"move_to_kill", &createBasicInstance<BQSkillUnitMoveToTargetAndInstakill>},
    {"follow", &createBasicInstance<BQSkillUnitFollowParent>},
    {"unit_attack", &createBasicInstance<BQSkillUnitAttack>},
    {"range_with_charge", &createBasicInstance<BQSkillUnitAnimationRangeWithCharge>},
    {"launch_waves", &createBasicInstance<BQSkillUnitLaunchWaves>},
    {"respawn_partner", &createBasicInstance<BQSkillUnitRespawnToPartner>},
    {"deattach_on_death", &createBasicInstance<BQSkillUnitPassiveDettachFromTower>},
    {"fly", &createBasicInstance<BQSkillUnitFly>},
    {"destroy_on_touch", &createBasicInstance<BQSkillUnitDestroyOnTouch>},
    {"taunt", &createBasicInstance<BQSkillUnitTaunt>},
    {"spawn_unit_on_death", &createBasicInstance<BQSkillUnitSpawnUnitOnDeath>},
    {"melee_instakill", &createBasicInstance<BQSkillUnitAnimationMeleeInstakill>},
    {"modifier_on_self", &createBasicInstance<BQSkillUnitAnimationModifierOnSelf>},
    {"spiked_armor", &createBasicInstance<BQSkillUnitSpikedArmor>},
    {"launch_movement", &createBasicInstance<BQSkillUnitLaunch>},
    {"special_walk", &createBasicInstance<BQSKillUnitSpecialWalk>},
    {"range_at_path", &createBasicInstance<BQSkillUnitAnimationRangeAtPath>},
    {"control_unit", &createBasicInstance<BQSkillUnitAnimationControlUnit>},
    {"walk_over_path", &createBasicInstance<BQSkillUnitWalkOverPath>},
    {"walk_side_to_side", &createBasicInstance<BQSkillUnitWalkSideToSide>},
    {"damage_over_time", &createBasicInstance<BQSkillUnitSelfDamageOverTime>},
    {"boss_death", &createBasicInstance<BQSkillUnitBossDeath>},
    {"find_swap_tower", &createBasicInstance<BQSkillUnitFindSwapTower>},
    {"steal_gold", &createBasicInstance<BQSkillUnitStealGold>},
    {"swap_unit_by_health", &createBasicInstance<BQSkillUnitAnimationSwapUnitByHealth>},
    {"range_unit_distances", &createBasicInstance<BQSkillUnitAnimationRangeOnDistances>},
    {"extra_gold", &createBasicInstance<BQSkillUnitExtraGold>},
    {"reset_cooldowns", &createBasicInstance<BQSkillUnitPassiveResetSkillsCooldown>},
    {"door_open", &createBasicInstance<BQSkillDoorOpen>},
    {"range_unit_reverse", &createBasicInstance<BQSkillUnitAnimationRangeReverse>},
    {"spawn_on_death", &createBasicInstance<BQSkillUnitSpawnObjectsOnDeath>},
    {"change_idle_anim", &createBasicInstance<BQSkillUnitChangeIdleAnim>},
    {"explode_on_proximity", &createBasicInstance<BQSkillUnitExplodeOnProximity>},
    {"defeat_on_death", &createBasicInstance<BQSkillDefeatOnDeath>},
    {"dizezu_shoot", &createBasicInstance<BQSkillDizezuShoot>},
    {"demon_dizezu_punch", &createBasicInstance<BQSkillDemonDizezuPunch>},
    {"demon_dizezu_break_door", &createBasicInstance<BQSkillDizezuDemonBreakDoor>},
    {"move_to_unit", &createBasicInstance<BQSkillUnitMoveToUnit>},
    {"swap_modifiers", &createBasicInstance<BQSkillUnitSwapModifiers>},
    {"unit_necromancer", &createBasicInstance<BQSkillUnitPassiveNecromancer>},
    {"modifier_on_target", &createBasicInstance<BQSkillUnitAnimationModifierOnTarget>},
    {"death_modifier_on_self", &createBasicInstance<BQSkillUnitPassiveModifierOnSelf>},
    {"spawn_velociraptor", &createBasicInstance<BQSkillHatchEggPassive>},
    {"ancestral_force", &createBasicInstance<BQSkillHeroMammothAncestralForce>},
    {"mammoth_melee", &createBasicInstance<BQSkillHeroMammothMelee>},
    {"mammoth_whirlwind", &createBasicInstance<BQSkillHeroMammothWhirlwind>},
    {"mammoth_decal_on_death", &createBasicInstance<BQSkillHeroMammothDecalOnDeath>},
    {"velociraptor_walk_update_passive", &createBasicInstance<BQSkillVelociraptorUpdateWalkPassive>},
    {"melee_plant_or_nest_kill", &createBasicInstance<BQSkillUnitGreatTNestOrPlantKill>},
    {"range_great_t", &createBasicInstance<BQSkillUnitGreatTRangedAttack>},
    {"rts_patrol", &createBasicInstance<BQSkillUnitRTSPatrol>},
    {"ai_build_tower", &createBasicInstance<BQTDDefendSkillBuildTower>},
    {"aura_with_towers", &createBasicInstance<BQSkillTargetTowerPasiveAura>},
    {"tower_modifier", &createBasicInstance<BQSkillTargetTowerAnimationModifier>},
    {"tower_modifier_with_shake", &createBasicInstance<BQSkillTargetTowerWithShakeAnimationModifier>},
    {"parachute", &createBasicInstance<BQSkillParachute>},
    {"range_on_box", &createBasicInstance<BQSkillUnitRangeOnABox>},
    {"splash", &createBasicInstance<BQSkillSplash>},
    {"devour", &createBasicInstance<BQSkillUnitDevour>},
    {"shield", &createBasicInstance<BQSkillShield>},
    {"shield_walk", &createBasicInstance<BQSkillShieldWalk>},
    {"boss_dwarf_splash", &createBasicInstance<BQSkillBossDwarfSplash>},
    {"boss_dwarf_throne", &createBasicInstance<BQSkillBossDwarfThrone>},
    {"boss_dwarf_steal", &createBasicInstance<BQSkillBossStealGold>},
    {"boss_dwarf_cutscene_intro", &createBasicInstance<BQSkillBossDwarfCutsceneIntro>},
    {"boss_great_t_cutscene_end", &createBasicInstance<BQSkillBossGreatTCutsceneEnd>},
    {"boss_great_t_cutscene_intro", &createBasicInstance<BQSkillBossGreatTCutsceneIntro>},
    {"lightseeker_controller", &createBasicInstance<BQSkillLightseekerController>},
    {"lightseeker_cutscene_end", &createBasicInstance<BQSkillLightseekerCutsceneEnd>},
    {"lightseeker_cutscene_intro", &createBasicInstance<BQSkillLightseekerCutsceneIntro>},
    {"lightseeker_cutscene_mid_game", &createBasicInstance<BQSkillLightseekerCutsceneMidGame>},
    {"lightseeker_defeat", &createBasicInstance<BQSkillLightseekerDefeat>},
    {"dezezez_cutscene_end", &createBasicInstance<BQSkillUnitDezezezCutsceneEnd>},
    {"dezezez_cutscene_intro", &createBasicInstance<BQSkillUnitDezezezCutsceneIntro>},
    {"winter_queen_cutscene_end", &createBasicInstance<BQSkillWinterQueenCutsceneEnd>},
    {"winter_queen_cutscene_intro", &createBasicInstance<BQSkillWinterQueenCutsceneIntro>},
    {"boss_viking_stairs_anim", &createBasicInstance<BQSkillBossVikingStairsAnim>},
    {"range_gryphon", &createBasicInstance<BQSkillUnitAnimationRangeGryphon>},
    {"soul_absorb", &createBasicInstance<BQSkillUnitSoulAbsorb>},
    {"horn", &createBasicInstance<BQSkillHorn>},
    {"farmer_joe", &createBasicInstance<BQSkillFarmerJoe>},
    {"boss_viking_dragon_controller", &createBasicInstance<BQSkillBossVikingDragonController>},
    {"boss_viking_dragon_fly_attack", &createBasicInstance<BQSkillBossVikingDragonFlyAttack>},
    {"run_spawner", &createBasicInstance<BQSkillUnitAnimationRunSpawner>},
    {"boss_viking_dragon_out_controller", &createBasicInstance<BQSkillBossVikingDragonOutController>},
    {"mega_boss_dragon_horn", &createBasicInstance<BQSkillMegaBossDragonHorn>},
    {"mega_boss_dragon_freeze", &createBasicInstance<BQSkillMegaBossDragonFreeze>},
    {"vovaza_controller", &createBasicInstance<BQSkillUnitVovazaController>},
    {"vovaza_golem_spawner", &createBasicInstance<BQSkillUnitVovazaGolemSpawner>},
    {"vovaza_cutscene_intro", &createBasicInstance<BQSkillUnitVovazaCutsceneIntro>},
    {"vovaza_cutscene_end", &createBasicInstance<BQSkillUnitVovazaCutsceneEnd>},
    {"house_toad_controller", &createBasicInstance<BQSkillUnitHouseToadController>},
    {"house_toad_eat", &createBasicInstance<BQSkillUnitHouseToadEat>},
    {"spoon", &createBasicInstance<BQSkillUnitSpoon>},
    {"spoon_controller", &createBasicInstance<BQSkillUnitVovazaSpoonController>},
    {"move_to_target_and_death", &createBasicInstance<BQSkillUnitMoveToTargetAndDeath>},
    {"lightseeker_controller", nullptr},                // BQSkillLightseekerController
    {"lightseeker_cutscene_mid_game", nullptr},         // BQSkillLightseekerCutsceneMidGame
    {"lightseeker_cutscene_intro", nullptr},            // BQSkillLightseekerCutsceneIntro
    {"lightseeker_defeat", nullptr},                    // BQSkillLightseekerDefeat
    {"lightseeker_cutscene_end", nullptr},              // BQSkillLightseekerCutsceneEnd
    {"hero_tank_soldiers", &createBasicInstance<BQSkillUnitAnimationHeroTankSoldiers>},
    {"hero_tank_cannon", &createBasicInstance<BQSkillUnitAnimationHeroTankCannon>},
    {"hero_tank_ground", &createBasicInstance<BQSkillUnitAnimationHeroTankGroundSlam>},
    {"blacksmith_fire", &createBasicInstance<BQSkillBlacksmithFire>},
    {"boss_darur_cutscene", &createBasicInstance<BQSkillBossDarurCutscene>},
    {"dezezez_cutscene_end", nullptr},                  // BQSkillUnitDezezezCutsceneEnd
    {"dezezez_cutscene_intro", nullptr},                // BQSkillUnitDezezezCutsceneIntro
    {"tower_spawn_on_location", &createBasicInstance<BQSkillTowerSpawnOnLocation>},
    {"caravan_thief_wait_spawn", &createBasicInstance<BQSkillWaitToSpawn>},
    {"dizezu_demon_spawn", &createBasicInstance<BQSkillDizezuDemonSpawn>},
    {"darur_guard_spawn", &createBasicInstance<BQSkillDarurGuardsSpawn>},
    {"megaknight_knockback", &createBasicInstance<BQSkillDarurGuardMelee>},
    {"boss_darur_intro_cutscene", &createBasicInstance<BQSkillBossDarurIntroCutscene>},
    {"dizezu_end_cinematic", &createBasicInstance<BQSkillDizezuEndCinematic>},
    {"infuser_charge_crystal", &createBasicInstance<BQSkillUnitInfuserChargeCrystal>},
    {"anurian_boss_teleport", &createBasicInstance<BQSkillAnurianBossTeleport>},
    {"anurian_boss_cutscene_intro", &createBasicInstance<BQSkillAnurianBossCutsceneIntro>},
    {"anurian_boss_cutscene_end", &createBasicInstance<BQSkillAnurianBossCutsceneEnd>},
    {"winter_queen_cutscene_intro", nullptr},           // BQSkillWinterQueenCutsceneIntro
    {"winter_queen_cutscene_end", nullptr},             // BQSkillWinterQueenCutsceneEnd
    {"murglun_passive", &createBasicInstance<BQSkillHeroMurglunPassive>},
    {"murglun_geyser", &createBasicInstance<BQSkillHeroMurglunGeyser>},
    {"hero_jacko_melee", &createBasicInstance<BQSkillUnitAnimationMeleeJacko>},
    {"lords_death", &createBasicInstance<BQSkillLordsOfAfterlifeDeath>},
    {"melee_swamp_monster", &createBasicInstance<BQSkillUnitAnimationMeleeSwampMonster>},
    {"melee_instakill_swamp_monster", &createBasicInstance<BQSkillUnitAnimationMeleeInstakillSwampMonster>},
    {"swamp_monster_carnivore", &createBasicInstance<BQSkillSwampMonsterCarnivore>},
    {"swamp_monster_walk", &createBasicInstance<BQSkillSwampMonsterMovement>},
    {"mogwai_duplication", &createBasicInstance<BQSkillUnitMogwaiDuplication>},
    {"dinayun_respawn", &createBasicInstance<BQSkillUnitHeroDinayunRespawn>},
    {"range_dinayun", &createBasicInstance<BQSkillHeroDinayunAttack>},
    {"dianyun_son_range", &createBasicInstance<BQSkillHeroDianyunElectricSonRange>},
    {"dianyun_passive", &createBasicInstance<BQSkillHeroDinayunPassive>},
    {"dragon_king_boss_cutscene_intro", &createBasicInstance<BQSkillDragonKingBossCutsceneIntro>},
    {"dragon_king_boss_cutscene_end", &createBasicInstance<BQSkillDragonKingBossCutsceneEnd>},
    {"dragon_king_boss_water", &createBasicInstance<BQSkillDragonKingBossWater>},
    {"dragon_king_boss_move", &createBasicInstance<BQSkillDragonKingBossMove>},
    {"shaolin_move_to_target", &createBasicInstance<BQSkillShaolinTempleMoveToTarget>},
    {"shaolin_abundance", &createBasicInstance<BQSkillShaolinTempleAbundance>},
    {"shaolin_monks", &createBasicInstance<BQSkillShaolinTempleAddUnits>},
    {"pterodactyl_dwarf_spawn", &createBasicInstance<BQSkillPterodactylDwarfDrop>},
    {"hero_mammoth_passive", &createBasicInstance<BQSkillHeroMammothPassive>},
    {"single_extinction", &createBasicInstance<BQSkillIgnisAltarSingleExtinction>},
    {"carnivorous_plant_teleport", &createBasicInstance<BQSkillUnitCarnivorousPlantTeleport>},
    {"carnivorous_plant_spit", &createBasicInstance<BQSkillUnitCarnivorousPlantSpit>},
    {"carnivorous_plant_controller", &createBasicInstance<BQSkillUnitCarnivorousPlantController>},
    {"boss_great_t_cutscene_intro", nullptr},           // BQSkillBossGreatTCutsceneIntro
    {"boss_great_t_cutscene_end", nullptr},             // BQSkillBossGreatTCutsceneEnd
    {"dark_call", &createBasicInstance<BQSkillUnitDarkCall>},
    {"beast_lifetime", &createBasicInstance<BQSkillUnitMargosaBeastLifetime>},
    {"undead_servitude", &createBasicInstance<BQSkillUnitUndeadServitude>},
    {"jigou_earthshake", &createBasicInstance<BQSkillHeroJigouEarthshake>},
    {"ultimate_hero_orc", &createBasicInstance<BQSkillUltimateHeroOrc>},
    {"ultimate_hero_asra", &createBasicInstance<BQSkillUltimateHeroAsra>},
    {"ultimate_hero_oloch", &createBasicInstance<BQSkillUltimateHeroOloch>},
    {"ultimate_hero_margosa", &createBasicInstance<BQSkillUltimateHeroMargosa>},
    {"ultimate_hero_mortemis", &createBasicInstance<BQSkillUltimateHeroMortemis>},
    {"ultimate_hero_tramin", &createBasicInstance<BQSkillUltimateHeroTramin>},
    {"ultimate_hero_jigou", &createBasicInstance<BQSkillUltimateHeroJigou>},
    {"ultimate_hero_tank", &createBasicInstance<BQSkillUltimateHeroTank>},
    {"ultimate_hero_beresad", &createBasicInstance<BQSkillUltimateHeroBeresad>},
    {"ultimate_hero_naga", &createBasicInstance<BQSkillUltimateHeroNaga>},
    {"ultimate_hero_eiskalt", &createBasicInstance<BQSkillUltimateHeroEiskalt>},
    {"ultimate_hero_murglun", &createBasicInstance<BQSkillUltimateHeroMurglun>},
    {"ultimate_hero_jacko", &createBasicInstance<BQSkillUltimateHeroJacko>},
    {"ultimate_hero_dianyun", &createBasicInstance<BQSkillUtimateHeroDianyun>},
    {"ultimate_hero_mammoth", &createBasicInstance<BQSkillUltimateHeroMammoth>},
};

// std::size counts rows, not different keys, so rows with a null creator and rows that repeat a
// key are included. Adding or removing a row without changing the number stops the build, which
// catches a row lost or doubled in an edit; replacing one row with another still passes. Of the
// 238 rows, 11 have a null creator, so the constructor offers 227 to the map.
static_assert(std::size(kSkillTable) == 238, "the skill registry serves 238 keys");

} // namespace

// Hands out the shared factory, and the first call also fills the registry, so that cost falls on
// whichever caller comes first. The pointer stays owned by this file: callers must not delete it,
// and it is good only until destroyInstance() runs.
BQSkillFactory* BQSkillFactory::getInstance()
{
    // The test and the assignment are separate steps, so the first use belongs on a single thread.
    // Later calls find the pointer set and get the same object back; after destroyInstance() the
    // test holds again and a fresh factory is filled from the table.
    if (s_instance == nullptr) s_instance = new BQSkillFactory();
    return s_instance;
}

// Ends the life of the shared factory and may be called twice in a row. A pointer kept from an
// earlier getInstance() dangles afterwards, so code that can run past this point has to ask for
// the instance again. create() keeps no record of the skills it makes, so there is no list of them
// to clear here.
void BQSkillFactory::destroyInstance()
{
    // Deleting a null pointer does nothing, so a factory that was never built needs no test of its
    // own.
    delete s_instance;
    // Without this reset, getInstance() would see a non-null pointer and return the deleted
    // object; with it, the next call builds a new one.
    s_instance = nullptr;
}

// Reads the table from top to bottom and registers its rows one at a time. The order matters only
// for keys that occur more than once, where the first row with a creator decides.
BQSkillFactory::BQSkillFactory()
{
    for (const SkillEntry& entry : kSkillTable) {
        // The null test keeps empty creators out of the map, which lets create() call whatever it
        // finds without testing it. emplace does not replace a value already stored under a key,
        // so of two rows with the same key and a creator each, the upper one would win without any
        // message. For example, "dezezez_cutscene_intro" is stored from its first row, its later
        // null row is passed over, and the key still makes a BQSkillUnitDezezezCutsceneIntro.
        if (entry.creator != nullptr) _creators.emplace(entry.key, entry.creator);
    }
}

// Settles the "id" first, then finds the creator for "key" and calls it. settings is a non-const
// reference, so an "id" written here stays in the caller's map, even when the key turns out to be
// unknown and null is returned. This matters when one map is reused: after a first call with "key"
// "melee" and no "id", changing only the key to "dodge" makes the second skill with its "id" still
// "melee".
BQSkill* BQSkillFactory::create(BQGameObject* owner, engine::ValueMap& settings) const
{
    // The type is tested and not the content, so a value of any other type, a number for instance,
    // counts as a given id and is left alone.
    if (BQUtils::getValue(settings, "id").getType() == Value::Type::NONE) {
        // With "key" set to "range_unit" and no "id", the map leaves here with "id" set to
        // "range_unit" as well. This has to happen before the creator runs, because the creator
        // receives this same map. Two skills with the same key and no id of their own end up with
        // equal ids, so settings that must tell them apart have to name an "id" for each.
        settings["id"] = Value(BQUtils::getValue(settings, "key").asString());
    }
    // The class is chosen by "key" alone, and "id" plays no part in it: settings with "id"
    // "heavy_blow" and "key" "melee" make a BQSkillUnitAnimationMelee. The lookup reads "key"
    // afresh from the map, which the step above leaves unchanged.
    const auto creator = _creators.find(BQUtils::getValue(settings, "key").asString());
    // An unregistered key yields null without any message, so callers have to test the result
    // before using it. The return also has to come before the line below, since the end iterator
    // refers to no element and must not be dereferenced.
    if (creator == _creators.end()) return nullptr;
    // The creator's result goes back unchanged, and the factory keeps no pointer to it, so the
    // lifetime of the skill is not tied to the factory's. Should a creator return null, the caller
    // could not tell that from an unknown key.
    return creator->second(owner, settings);
}
