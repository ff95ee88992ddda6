/*
 * Turns an object's settings into an object of the class that serves its "key". A constant table
 * pairs keys with creator functions, and the constructor copies it into the lookup map of one
 * shared instance, built at the first getInstance. Both create overloads look the key up and call
 * the creator, or fall back to createPlain, which makes a BQCommonObject. resolveDescription is a
 * separate step for callers holding a raw description: it merges in the common settings and
 * answers an empty map when no key results, so they must test for that before calling create.
 */
#include "game/objects/BQCommonObjectFactory.h"

#include "engine/foundation/Log.h"
#include "game/app/BQGameSettings.h"
#include "game/app/BQUtils.h"
#include "game/gameplay/BQCreateBasicInstance.h"
#include "game/gameplay/BQGenericSpawnerObject.h"
#include "game/objects/BQCOAddModifier.h"
#include "game/objects/BQCOAssemblyLine.h"
#include "game/objects/BQCOBlackburnController.h"
#include "game/objects/BQCOBlackburnPart.h"
#include "game/objects/BQCOBullywagBubbleCrystal.h"
#include "game/objects/BQCOBullywagSpawner.h"
#include "game/objects/BQCOCannon.h"
#include "game/objects/BQCOCannonController.h"
#include "game/objects/BQCOCannonDarur.h"
#include "game/objects/BQCOCannonTrafficGuy.h"
#include "game/objects/BQCOCluster.h"
#include "game/objects/BQCOCondor.h"
#include "game/objects/BQCODeathRayCoils.h"
#include "game/objects/BQCODefensePoint.h"
#include "game/objects/BQCODemogorgon.h"
#include "game/objects/BQCODizezuCrystal.h"
#include "game/objects/BQCODoorOpen.h"
#include "game/objects/BQCODezezezSpawn.h"
#include "game/objects/BQCODragonKingBossPool.h"
#include "game/objects/BQCOEiskaltIcePeak.h"
#include "game/objects/BQCOElfHole.h"
#include "game/objects/BQCOEruption.h"
#include "game/objects/BQCOFadeLoop.h"
#include "game/objects/BQCOFireworks.h"
#include "game/objects/BQCOFollowTarget.h"
#include "game/objects/BQCOGillMan.h"
#include "game/objects/BQCOGolemHouse.h"
#include "game/objects/BQCOGummiBears.h"
#include "game/objects/BQCOHypnotoad.h"
#include "game/objects/BQCOIceberg.h"
#include "game/objects/BQCOItemJuggernautOut.h"
#include "game/objects/BQCOLordsOfAferlifeController.h"
#include "game/objects/BQCOMegaBossDragonFreezeBreath.h"
#include "game/objects/BQCOMagicalStove.h"
#include "game/objects/BQCOMine.h"
#include "game/objects/BQCOMovingCloud.h"
#include "game/objects/BQCOMultipleObjectsController.h"
#include "game/objects/BQCOMurglunGeyser.h"
#include "game/objects/BQCONestSpawner.h"
#include "game/objects/BQCONumbers.h"
#include "game/objects/BQCOPaperSlenderMan.h"
#include "game/objects/BQCOPartySarcophagus.h"
#include "game/objects/BQCOPathArrow.h"
#include "game/objects/BQCOPathSegmentDecoAnim.h"
#include "game/objects/BQCOPathSegmentDecoGlow.h"
#include "game/objects/BQCOPenguin.h"
#include "game/objects/BQCOPop.h"
#include "game/objects/BQCORottenForestRoot.h"
#include "game/objects/BQCOSeal.h"
#include "game/objects/BQCOShaolinMaster.h"
#include "game/objects/BQCOShip.h"
#include "game/objects/BQCOSlenderMan.h"
#include "game/objects/BQCOSlenderManController.h"
#include "game/objects/BQCOSmoke.h"
#include "game/objects/BQCOSnowStorm.h"
#include "game/objects/BQCOSoulImpactRayController.h"
#include "game/objects/BQCOSpawnDarurGuard.h"
#include "game/objects/BQCOSpawnDemonDizezu.h"
#include "game/objects/BQCOSpawnOnPath.h"
#include "game/objects/BQCOSpawnOnRange.h"
#include "game/objects/BQCOSwarm.h"
#include "game/objects/BQCOTeleportPortal.h"
#include "game/objects/BQCOTeleporterSpawner.h"
#include "game/objects/BQCOTheThing.h"
#include "game/objects/BQCOTouchArmadillo.h"
#include "game/objects/BQCOTouchBarbarianBossDeco.h"
#include "game/objects/BQCOTouchBilbo.h"
#include "game/objects/BQCOTouchBoneheartBone.h"
#include "game/objects/BQCOTouchDarkLight.h"
#include "game/objects/BQCOTouchDwarfBossDeco.h"
#include "game/objects/BQCOTouchEvents.h"
#include "game/objects/BQCOTouchGollum.h"
#include "game/objects/BQCOTouchGroot.h"
#include "game/objects/BQCOTouchHodor.h"
#include "game/objects/BQCOTouchKermit.h"
#include "game/objects/BQCOTouchMole.h"
#include "game/objects/BQCOTouchNotMyTempo.h"
#include "game/objects/BQCOTouchOlaf.h"
#include "game/objects/BQCOTouchOnEvents.h"
#include "game/objects/BQCOTouchWithRandom.h"
#include "game/objects/BQCOTowerCaravanSpawner.h"
#include "game/objects/BQCOTrollSkater.h"
#include "game/objects/BQCOTrolley.h"
#include "game/objects/BQCOTutorialHolderGlow.h"
#include "game/objects/BQCOWall.h"
#include "game/objects/BQCOWaterWaves.h"
#include "game/objects/BQCOWickedSistersCauldron.h"
#include "game/objects/BQCOWickedSistersDeco.h"
#include "game/objects/BQCOWickedSistersWitch.h"
#include "game/objects/BQCOWindmill.h"
#include "game/objects/BQCOWithAnimation.h"
#include "game/objects/BQCOWithAnimationAndFadeOut.h"
#include "game/objects/BQCOWithAnimationScaleFadeOut.h"
#include "game/objects/BQCOWithAreaDamage.h"
#include "game/objects/BQCOWithForeverAnimation.h"
#include "game/objects/BQCOWithLoopAnimation.h"
#include "game/objects/BQCOWithMultipleLoopAnimations.h"
#include "game/objects/BQCOWithRainController.h"
#include "game/objects/BQCOWyvernSpawner.h"
#include "game/objects/BQCOYeti.h"
#include "game/objects/BQCommonObject.h"
#include "game/modifiers/powers/BQCODizezuWrath.h"
#include "game/modifiers/powers/BQCOItemJuggernaut.h"
#include "game/modifiers/powers/BQCOSoulsInACan.h"
#include "game/modifiers/powers/BQPowerControllerReinforcementMelee.h"
#include "game/modifiers/powers/BQPowerControllerReinforcementSupport.h"
#include "game/modifiers/powers/BQPowerControllerSoulImpact.h"

#include <set>

namespace {

// Null before the first getInstance and again after destroyInstance. The instance holds nothing
// but what the table gives it, so a rebuilt one serves the same keys.
BQCommonObjectFactory* s_instance = nullptr;

// One row of the table below, filled in the order key, creator. A new kind needs its header
// included above and a row here; without the row its key still works but makes a plain object.
// Several keys may share a class, as "fx_blood" and "teleport" do: the object keeps its own key in
// its settings, and that key selects its animations.
struct ObjectEntry {
    // Compared letter by letter with the "key" of the level data, case included. A key such as
    // "fx_lopp_animation" must stay spelt as it is, or settings that use it drop to the plain
    // object.
    const char* key;
    // The rows use createBasicInstance for the class, the same helper as BQCommonObject::create,
    // so a null result is possible here too when the init refuses.
    BQCommonObjectFactory::Creator creator;
};

// Every key of the registry with the class that serves it; a key whose class does not exist yet is left out
// of the registry (it makes a plain object) until the class is written.
const ObjectEntry kObjectTable[] = {
    {"fx_with_animation", &createBasicInstance<BQCOWithAnimation>},
    {"explosion_normal", &createBasicInstance<BQCOWithAnimation>},
    {"explosion_fragment", &createBasicInstance<BQCOWithAnimation>},
    {"fx_blood", &createBasicInstance<BQCOWithAnimation>},
    {"rally_feedback", &createBasicInstance<BQCOWithAnimation>},
    {"error_feedback", &createBasicInstance<BQCOWithAnimation>},
    {"confirm_feedback", &createBasicInstance<BQCOWithAnimation>},
    {"fx_sell_tower", &createBasicInstance<BQCOWithAnimation>},
    {"fx_upgrade_tower", &createBasicInstance<BQCOWithAnimation>},
    {"fx_unit_explode_small", &createBasicInstance<BQCOWithAnimation>},
    {"teleport", &createBasicInstance<BQCOWithAnimation>},
    {"decal_crater", &createBasicInstance<BQCOWithAnimationAndFadeOut>},
    {"decal_arrow", &createBasicInstance<BQCOWithAnimationAndFadeOut>},
    {"decal_arrow_hero", &createBasicInstance<BQCOWithAnimationAndFadeOut>},
    {"decal_blood", &createBasicInstance<BQCOWithAnimationAndFadeOut>},
    {"decal_hole", &createBasicInstance<BQCOWithAnimationAndFadeOut>},
    {"fx_lopp_animation", &createBasicInstance<BQCOWithLoopAnimation>},
    {"fx_loop_floor", &createBasicInstance<BQCOWithLoopAnimation>},
    {"bolt_particle", &createBasicInstance<BQCOWithAnimationScaleFadeOut>},
    {"fx_scale_fadeout", &createBasicInstance<BQCOWithAnimationScaleFadeOut>},
    {"miner", &createBasicInstance<BQCOWithMultipleLoopAnimations>},
    {"multiple_loop", &createBasicInstance<BQCOWithMultipleLoopAnimations>},
    {"power_reinforcement_melee", &createBasicInstance<BQPowerControllerReinforcementMelee>},
    {"power_reinforcement_support", &createBasicInstance<BQPowerControllerReinforcementSupport>},
    {"power_soul_impact", &createBasicInstance<BQPowerControllerSoulImpact>},
    {"soul_impact", &createBasicInstance<BQCOSoulImpactRayController>},
    {"fx_repeat_forever", &createBasicInstance<BQCOWithForeverAnimation>},
    {"fx_with_area_damage", &createBasicInstance<BQCOWithAreaDamage>},
    {"rain_controller", &createBasicInstance<BQCOWithRainController>},
    {"fade_loop", &createBasicInstance<BQCOFadeLoop>},
    {"touch", &createBasicInstance<BQCOTouchEvents>},
    {"touch_on_event", &createBasicInstance<BQCOTouchOnEvents>},
    {"touch_mole", &createBasicInstance<BQCOTouchMole>},
    {"demogorgon", &createBasicInstance<BQCODemogorgon>},
    {"tutorial_holder_glow", &createBasicInstance<BQCOTutorialHolderGlow>},
    {"pop", &createBasicInstance<BQCOPop>},
    {"smoke", &createBasicInstance<BQCOSmoke>},
    {"mine", &createBasicInstance<BQCOMine>},
    {"cluster", &createBasicInstance<BQCOCluster>},
    {"trolley", &createBasicInstance<BQCOTrolley>},
    {"gollum", &createBasicInstance<BQCOTouchGollum>},
    {"olaf", &createBasicInstance<BQCOTouchOlaf>},
    {"dark_light", &createBasicInstance<BQCOTouchDarkLight>},
    {"armadillo", &createBasicInstance<BQCOTouchArmadillo>},
    {"boneheart_bone", &createBasicInstance<BQCOTouchBoneheartBone>},
    {"not_my_tempo", &createBasicInstance<BQCOTouchNotMyTempo>},
    {"boss_deco_barbarian", &createBasicInstance<BQCOTouchBarbarianBossDeco>},
    {"dwarf_boss_deco", &createBasicInstance<BQCOTouchDwarfBossDeco>},
    {"hodor", &createBasicInstance<BQCOTouchHodor>},
    {"assembly_line", &createBasicInstance<BQCOAssemblyLine>},
    {"ship", &createBasicInstance<BQCOShip>},
    {"iceberg", &createBasicInstance<BQCOIceberg>},
    {"seal", &createBasicInstance<BQCOSeal>},
    {"penguin", &createBasicInstance<BQCOPenguin>},
    {"door_open", &createBasicInstance<BQCODoorOpen>},
    {"defense_point", &createBasicInstance<BQCODefensePoint>},
    {"swarm", &createBasicInstance<BQCOSwarm>},
    {"spawn_on_path", &createBasicInstance<BQCOSpawnOnPath>},
    {"death_ray_coils", &createBasicInstance<BQCODeathRayCoils>},
    {"spawn_on_range", &createBasicInstance<BQCOSpawnOnRange>},
    {"teleport_portal", &createBasicInstance<BQCOTeleportPortal>},
    {"item_juggernaut", &createBasicInstance<BQCOItemJuggernaut>},
    {"item_juggernaut_out", &createBasicInstance<BQCOItemJuggernautOut>},
    {"item_dizezu_wrath", &createBasicInstance<BQCODizezuWrath>},
    {"item_souls_in_a_can", &createBasicInstance<BQCOSoulsInACan>},
    {"spawner", &createBasicInstance<BQGenericSpawnerObject>},
    {"troll_skater", &createBasicInstance<BQCOTrollSkater>},
    {"snow_storm", &createBasicInstance<BQCOSnowStorm>},
    {"windmill", &createBasicInstance<BQCOWindmill>},
    {"water_waves", &createBasicInstance<BQCOWaterWaves>},
    {"groot", &createBasicInstance<BQCOTouchGroot>},
    {"elf_hole", &createBasicInstance<BQCOElfHole>},
    {"gummi_bears", &createBasicInstance<BQCOGummiBears>},
    {"golem_house", &createBasicInstance<BQCOGolemHouse>},
    {"teleporter_spawner", &createBasicInstance<BQCOTeleporterSpawner>},
    {"rotten_forest_root", &createBasicInstance<BQCORottenForestRoot>},
    {"mega_boss_dragon_breath", &createBasicInstance<BQCOMegaBossDragonFreezeBreath>},
    {"cauldron", &createBasicInstance<BQCOWickedSistersCauldron>},
    {"witch", &createBasicInstance<BQCOWickedSistersWitch>},
    {"wicked_sisters_deco", &createBasicInstance<BQCOWickedSistersDeco>},
    {"party_sarcophagus", &createBasicInstance<BQCOPartySarcophagus>},
    {"numbers", &createBasicInstance<BQCONumbers>},
    {"path_arrow", &createBasicInstance<BQCOPathArrow>},
    {"multiple_objects", &createBasicInstance<BQCOMultipleObjectsController>},
    {"eruption", &createBasicInstance<BQCOEruption>},
    {"moving_cloud", &createBasicInstance<BQCOMovingCloud>},
    {"bilbo", &createBasicInstance<BQCOTouchBilbo>},
    {"condor", &createBasicInstance<BQCOCondor>},
    {"add_modifiers", &createBasicInstance<BQCOAddModifier>},
    {"path_segment_deco_anim", &createBasicInstance<BQCOPathSegmentDecoAnim>},
    {"path_segment_deco_glow", &createBasicInstance<BQCOPathSegmentDecoGlow>},
    {"cannon_controller", &createBasicInstance<BQCOCannonController>},
    {"cannon", &createBasicInstance<BQCOCannon>},
    {"cannon_traffic_guy", &createBasicInstance<BQCOCannonTrafficGuy>},
    {"wyvern_spawner", &createBasicInstance<BQCOWyvernSpawner>},
    {"nest_spawner", &createBasicInstance<BQCONestSpawner>},
    {"cannon_darur", &createBasicInstance<BQCOCannonDarur>},
    {"demon_dizezu_spawn", &createBasicInstance<BQCOSpawnDemonDizezu>},
    {"darur_guard_spawn", &createBasicInstance<BQCOSpawnDarurGuard>},
    {"wall", &createBasicInstance<BQCOWall>},
    {"dezezez_spawn", &createBasicInstance<BQCODezezezSpawn>},
    {"caravan_spawner", &createBasicInstance<BQCOTowerCaravanSpawner>},
    {"bullywag_spawner", &createBasicInstance<BQCOBullywagSpawner>},
    {"bullywag_bubble_crystal", &createBasicInstance<BQCOBullywagBubbleCrystal>},
    {"follow_target", &createBasicInstance<BQCOFollowTarget>},
    {"touch_kermit", &createBasicInstance<BQCOTouchKermit>},
    {"hypnotoad", &createBasicInstance<BQCOHypnotoad>},
    {"murglun_geyser", &createBasicInstance<BQCOMurglunGeyser>},
    {"the_thing", &createBasicInstance<BQCOTheThing>},
    {"yeti", &createBasicInstance<BQCOYeti>},
    {"eiskalt_ice_peak", &createBasicInstance<BQCOEiskaltIcePeak>},
    {"dizezu_crystal", &createBasicInstance<BQCODizezuCrystal>},
    {"lords_afterlife_controller", &createBasicInstance<BQCOLordsOfAferlifeController>},
    {"slender_controller", &createBasicInstance<BQCOSlenderManController>},
    {"slender_paper", &createBasicInstance<BQCOPaperSlenderMan>},
    {"slender_man", &createBasicInstance<BQCOSlenderMan>},
    {"gill_man", &createBasicInstance<BQCOGillMan>},
    {"blackburn_controller", &createBasicInstance<BQCOBlackburnController>},
    {"blackburn_part", &createBasicInstance<BQCOBlackburnPart>},
    {"magical_stove", &createBasicInstance<BQCOMagicalStove>},
    {"dragon_king_pool", &createBasicInstance<BQCODragonKingBossPool>},
    {"shaolin_master", &createBasicInstance<BQCOShaolinMaster>},
    {"fireworks", &createBasicInstance<BQCOFireworks>},
    {"touch_with_random", &createBasicInstance<BQCOTouchWithRandom>},
};

} // namespace

// The first call builds the registry, later ones return the same pointer. Callers should ask again
// rather than keep the pointer, since destroyInstance leaves kept copies dangling.
BQCommonObjectFactory* BQCommonObjectFactory::getInstance()
{
    if (s_instance == nullptr) s_instance = new BQCommonObjectFactory();
    return s_instance;
}

void BQCommonObjectFactory::destroyInstance()
{
    // Deleting a null pointer does nothing, so this may be called twice or before any getInstance.
    delete s_instance;
    // Without this, the next getInstance would hand out the deleted factory instead of building a
    // new one.
    s_instance = nullptr;
}

// Copies the table into _creators, so that create finds a key by lookup and not by a walk through
// the rows. Assignment is by key: if two rows had the same key, the later one would win without a
// message.
BQCommonObjectFactory::BQCommonObjectFactory()
{
    for (const ObjectEntry& entry : kObjectTable) {
        // A row with a null creator is passed over, because a stored null would be found by create
        // and called. Its key then counts as unknown and goes to createPlain.
        if (entry.creator != nullptr) _creators[entry.key] = entry.creator;
    }
}

// Hands the level's common settings and font collection on to BQCOPop, the one kind given this
// preparation here. The registry plays no part in it, and another kind that needs fonts ready
// would add its own call.
void BQCommonObjectFactory::prepareForLevel(const engine::ValueMap& commons, BQLevelFonts& fonts) const
{
    BQCOPop::prepareFonts(commons, fonts);
}

// Chooses the class by the settings' key alone: "yeti" finds the BQCOYeti creator, while a key
// with no row, say "barrel", makes a plain BQCommonObject. Position, target and owner go through
// unchanged, and target and owner may be null, as placeEffect passes them. The result is not yet
// in any layer; placing it is the caller's task, for example through placeOrDiscard.
BQCommonObject* BQCommonObjectFactory::create(const engine::ValueMap& settings, const engine::Vec2& position,
                                              BQTarget* target, BQUnit* owner) const
{
    // Settings without a key read as an empty string, which has no row, so they too end as a plain
    // object.
    const std::string key = BQUtils::getValue(settings, "key").asString();
    const auto creator = _creators.find(key);
    if (creator != _creators.end()) return creator->second(settings, position, target, owner);
    return createPlain(key, settings, position, target, owner);
}

// Taken for temporaries and moved maps, to pass the settings on without keeping them. The lookup
// must stay the same as in the overload above, or the class made would depend on how the caller
// passes its map. After the call the caller should not read the map again.
BQCommonObject* BQCommonObjectFactory::create(engine::ValueMap&& settings, const engine::Vec2& position,
                                              BQTarget* target, BQUnit* owner) const
{
    // Copied out before the move below; the map's contents cannot be relied on once it has been
    // handed over.
    const std::string key = BQUtils::getValue(settings, "key").asString();
    const auto creator = _creators.find(key);
    if (creator != _creators.end()) return creator->second(std::move(settings), position, target, owner);
    // Nothing has been moved on this path, so createPlain still sees the full settings.
    return createPlain(key, settings, position, target, owner);
}

// The fallback of both create overloads. It needs no instance, because the record of noted keys is
// a local static: it outlives destroyInstance, so a key is noted once per run of the program and
// not once per level.
BQCommonObject* BQCommonObjectFactory::createPlain(const std::string& key, const engine::ValueMap& settings,
                                                   const engine::Vec2& position, BQTarget* target, BQUnit* owner)
{
    // Level data relies on keys that only want the common behaviour: worth a note, not an error.
    static std::set<std::string> noted;
    // The empty key is tested first, so it is neither stored nor logged. insert reports true only
    // for a new key: three objects with the key "barrel" give one line in the log and three plain
    // objects.
    if (!key.empty() && noted.insert(key).second) {
        engine::log("BQCommonObjectFactory: no class for the key \"%s\": plain level objects", key.c_str());
    }
    return BQCommonObject::create(settings, position, target, owner);
}

// Prepares a description for create: the common settings are merged in at the given level, and the
// result is returned only if it names a kind. The caller's name serves the warning alone. As the
// description is taken by value, the map the caller holds is not changed.
engine::ValueMap BQCommonObjectFactory::resolveDescription(engine::ValueMap description, int level,
                                                           const std::string& caller)
{
    // Read before the merge, so the warning shows the type the description itself gave.
    const std::string type = BQUtils::getValue(description, "type").asString();
    engine::ValueMap resolved = BQGameSettings::getInstance()->resolveCommonSettings(description, level);
    // Tests the merged map and not the description, because the key may come from the common
    // settings: a description with just a "type" passes if those supply a "key".
    if (!BQUtils::getValue(resolved, "key").asString().empty()) return resolved;
    static std::set<std::string> noted;
    // Warned once for each pair of caller and type. The line break keeps the two parts apart:
    // without it, caller "ab" with type "c" and caller "a" with type "bc" would both read "abc",
    // and the second would go unreported.
    if (noted.insert(caller + "\n" + type).second) {
        engine::log("WARNING: %s: an object description (type \"%s\") names no kind: no object made",
                    caller.c_str(), type.c_str());
    }
    // Returned on every such call, logged or not. Passing this empty map on to create would still
    // make an object, a plain one with no settings, so callers have to check it for emptiness
    // first.
    return engine::ValueMap();
}
