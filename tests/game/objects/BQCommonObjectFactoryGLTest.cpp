/*
 * Checks the registry that turns a settings map's key into a level object of the right class. One
 * table of rows drives the main tests: each row names a key, its class, the settings to build it
 * from and the frame at which it should have removed itself. settingsOf() turns a row into
 * settings; the long test makes an object for each row, steps them together in one scene and then
 * looks for leftover listeners, sounds and actions. Keys without a creator are expected to give
 * plain objects that stay.
 */
#include "game/objects/BQCommonObjectFactory.h"

#include "engine/foundation/Director.h"
#include "engine/scene/ActionManager.h"
#include "game/app/BQUtils.h"
#include "game/gameplay/BQTarget.h"
#include "game/objects/BQCommonObject.h"
#include "tests/game/support/ObjectBench.h"
#include "tests/support/CaptureStdout.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

namespace {

// Frames are counted from 1, so -1 cannot be mistaken for a removal frame. It serves both as the
// expectation of a row and as the starting value of what was observed.
constexpr int kAlive = -1;

// The settings a row's object is made from, on top of its key and a looping sound.
enum class Setup {
    // Nothing of its own: kinds still to come are plain objects until their class is written.
    None,
    // "run" (1 s), then a 0.5 s fade.
    RunAndFade,
    // "run", then it stays.
    RunAndStay,
    // A frame for 1 s, then a 0.5 s fade.
    Decal,
    // The same frame chosen by a subtype.
    BloodDecal,
    // The decal appearing after 1 s.
    LateDecal,
    // A fade to 0 over 1 s after 0.5 s.
    Fade,
    // "run", and a 2 s fade beside it: the removal counts both.
    RunThenFade,
    // A path decoration glow, pulsing 60 to 255 once lit.
    SegmentGlow,
    // A path decoration looping "idle", "active" once lit.
    SegmentAnim,
    // A word bouncing for 1.05 s.
    Pop,
    // "12" with an icon, springing and floating for 0.9 s.
    Numbers,
    // A pulsing glow over a frame.
    TutorialGlow,
    // Two loops of an idle and an end animation.
    Loops,
    // "run" one to three times after pauses of up to 1 s, idling meanwhile.
    Forever,
    // A frame swinging between transparent and opaque.
    FadeLoop,
    // Nothing of its own: it waits, hidden, for the controller that gives it a path.
    Waiting,
    // A puff fading out in 11 to 33 steps.
    Smoke,
    // Seven waves taking turns.
    Waves,
    // A frame drifting to its end point and back.
    Cloud,
    // A frame crossing after pauses.
    Condor,
    // Stage frames of its own, or a wall of none the cache knows.
    StageFrames,
    // Its cauldron, fire and smoke animations.
    Cauldron,
    // The witch's four animations.
    Witch,
    // "loop" and "run" with pauses between.
    Deco,
    // The belt's animations and two robot kinds.
    AssemblyLine,
    // A path spawner of no steps: gone 0.5 s after its "run".
    NoSteps,
    // A guard spawner waiting 1 s.
    GuardDelay,
    // A glyph fading in, staying and fading out over 1.5 s.
    Glyph,
    // A sarcophagus of no mummies: open, wait and close, 1 s each.
    EmptySarcophagus,
    // A ship of no units: half a second for each crossing and each wait.
    EmptyShip,
    // A pool looping "run" for 1 s with ticks, then a 0.5 s fade.
    Pool,
    // The same on the floor, with a turning sprite.
    FloorPool,
    // "explode" (1 s) striking at 0.5 s.
    Explosion,
    // Ticks for 1 s.
    Aura,
    // A still mine whose time runs out after 1 s.
    Mine,
    // "run" (1 s) with a row of shots and no target to aim at.
    Cluster,
    // Three drops 0.5 s apart.
    Rain,
    // Touchable kinds idling, showing themselves now and then or resting until called.
    Touchable,
    // The same, with a stun to put on the units when tapped.
    Toad,
    // Moles at two positions shown after pauses.
    Moles,
    // "start" then "run", climbing out of sight in 1.3 s.
    TakeOff,
    // A strike at 0.5 s, gone 0.8 s later.
    Strike,
    // Following a point: started at once, 1 s, then a 0.5 s fade.
    Swarm,
    // A storm from 0.5 s to 1.5 s, its particles gone at 2 s, itself 0.4 s later.
    Storm,
    // Ticking while "run" (1 s) plays.
    Breath,
    // Following a point, which is no living unit: a 0.5 s fade at once.
    Follower,
    // Charging and looking for enemies, for ever.
    Coil,
    // Its splash and crack animations; it drifts in and stays.
    Iceberg,
    // Scenes after pauses of 0.5 to 1 s, for ever.
    Skater,
    // Open at 0.5 s, closed at 1 s: no archer among the bench's units.
    ElfHole,
    // The hole and the root, watching with nobody near.
    Root,
    // "run" (1 s), then a 0.5 s fade; a flash erupts at 0.5 s.
    Eruption,
    // A pool adding a flash behind itself at 0.5 s.
    BossPool,
};

// An aggregate whose last three fields have defaults, so a row may stop after its class:
// {"door_open", "BQCODoorOpen"} means no settings of its own, an object that stays and a slack of
// 1. The initializers in the table are positional, so the order of the fields has to stay.
struct Row {
    // Compared as an exact string, with case and spaces counting, so odd spellings in the table
    // are deliberate parts of the key and must match the registry.
    const char* key;
    // The class that serves the key once it is written.
    const char* className;
    // Selects the case in settingsOf(). The expected frame below depends on the times set there,
    // so the two are changed together.
    Setup setup = Setup::None;
    // The frame at which the object has removed itself, or kAlive.
    int removedAt = kAlive;
    // How far from that frame its removal may fall.
    int slack = 1;
};

// Every key of the registry with its class; a row whose key has no class yet checks that it makes a plain
// object that stays, and turns on (its class checked, its own settings and timing) when its kind is written.
const std::vector<Row>& rows()
{
    // Built once and not changed afterwards, which keeps the addresses of its rows valid for the
    // tests that store them. Frames are seconds times 60: "pop" bounces for 1.05 s, giving 63, and
    // "numbers" floats for 0.9 s, giving 54. Where the length is random the slack spans it:
    // "smoke" has 23 with a slack of 11 and so accepts frames 12 to 34. A key must appear in one
    // row only, though many keys may share a class.
    static const std::vector<Row> table = {
        {"fx_with_animation", "BQCOWithAnimation", Setup::RunAndFade, 90},
        {"explosion_normal", "BQCOWithAnimation", Setup::RunAndFade, 90},
        {"explosion_fragment", "BQCOWithAnimation", Setup::RunAndFade, 90},
        {"fx_blood", "BQCOWithAnimation", Setup::RunAndFade, 90},
        {"rally_feedback", "BQCOWithAnimation", Setup::RunAndFade, 90},
        {"error_feedback", "BQCOWithAnimation", Setup::RunAndFade, 90},
        {"confirm_feedback", "BQCOWithAnimation", Setup::RunAndFade, 90},
        {"fx_sell_tower", "BQCOWithAnimation", Setup::RunAndFade, 90},
        {"fx_upgrade_tower", "BQCOWithAnimation", Setup::RunAndFade, 90},
        {"fx_unit_explode_small", "BQCOWithAnimation", Setup::RunAndFade, 90},
        {"teleport", "BQCOWithAnimation", Setup::RunAndStay, kAlive},
        {"decal_crater", "BQCOWithAnimationAndFadeOut", Setup::Decal, 90},
        {"decal_arrow", "BQCOWithAnimationAndFadeOut", Setup::Decal, 90},
        {"decal_arrow_hero", "BQCOWithAnimationAndFadeOut", Setup::Decal, 90},
        {"decal_blood", "BQCOWithAnimationAndFadeOut", Setup::BloodDecal, 90},
        {"decal_hole", "BQCOWithAnimationAndFadeOut", Setup::LateDecal, 150},
        {"fx_lopp_animation", "BQCOWithLoopAnimation", Setup::Pool, 90},
        {"fx_loop_floor", "BQCOWithLoopAnimation", Setup::FloorPool, 90},
        {"bolt_particle", "BQCOWithAnimationScaleFadeOut", Setup::Fade, 90},
        {"fx_scale_fadeout", "BQCOWithAnimationScaleFadeOut", Setup::RunThenFade, 180},
        {"miner", "BQCOWithMultipleLoopAnimations", Setup::Loops, kAlive},
        {"multiple_loop", "BQCOWithMultipleLoopAnimations", Setup::Loops, kAlive},
        {"power_reinforcement_melee", "BQPowerControllerReinforcementMelee", Setup::None, 7},
        {"power_reinforcement_support", "BQPowerControllerReinforcementSupport", Setup::None, 7},
        {"power_soul_impact", "BQPowerControllerSoulImpact", Setup::None, 7},
        {"soul_impact", "BQCOSoulImpactRayController", Setup::Strike, 78, 2},
        {"fx_repeat_forever", "BQCOWithForeverAnimation", Setup::Forever, kAlive},
        {"fx_with_area_damage", "BQCOWithAreaDamage", Setup::Explosion, 60},
        {"rain_controller", "BQCOWithRainController", Setup::Rain, 61},
        {"fade_loop", "BQCOFadeLoop", Setup::FadeLoop, kAlive},
        {"touch", "BQCOTouchEvents", Setup::Touchable, kAlive},
        {"touch_on_event", "BQCOTouchOnEvents", Setup::Touchable, kAlive},
        {"touch_mole", "BQCOTouchMole", Setup::Touchable, kAlive},
        {"demogorgon", "BQCODemogorgon", Setup::Touchable, kAlive},
        {"tutorial_holder_glow", "BQCOTutorialHolderGlow", Setup::TutorialGlow, kAlive},
        {"pop", "BQCOPop", Setup::Pop, 63},
        {"smoke", "BQCOSmoke", Setup::Smoke, 23, 11},
        {"mine", "BQCOMine", Setup::Mine, 60},
        {"cluster", "BQCOCluster", Setup::Cluster, 60},
        {"trolley", "BQCOTrolley", Setup::Touchable, kAlive},
        {"gollum", "BQCOTouchGollum", Setup::Touchable, kAlive},
        {"olaf", "BQCOTouchOlaf", Setup::Touchable, kAlive},
        {"dark_light", "BQCOTouchDarkLight", Setup::Touchable, kAlive},
        {"armadillo", "BQCOTouchArmadillo", Setup::Touchable, kAlive},
        {"boneheart_bone", "BQCOTouchBoneheartBone", Setup::Touchable, kAlive},
        {"not_my_tempo", "BQCOTouchNotMyTempo", Setup::Touchable, kAlive},
        {"boss_deco_barbarian", "BQCOTouchBarbarianBossDeco", Setup::Touchable, kAlive},
        {"dwarf_boss_deco", "BQCOTouchDwarfBossDeco", Setup::Touchable, kAlive},
        {"hodor", "BQCOTouchHodor", Setup::Touchable, kAlive},
        {"assembly_line", "BQCOAssemblyLine", Setup::AssemblyLine, kAlive},
        {"ship", "BQCOShip", Setup::EmptyShip, 180, 3},
        {"iceberg", "BQCOIceberg", Setup::Iceberg, kAlive},
        {"seal", "BQCOSeal", Setup::Touchable, kAlive},
        {"penguin", "BQCOPenguin", Setup::Touchable, kAlive},
        {"door_open", "BQCODoorOpen"},
        {"defense_point", "BQCODefensePoint", Setup::RunAndStay, kAlive},
        {"swarm", "BQCOSwarm", Setup::Swarm, 90, 2},
        {"spawn_on_path", "BQCOSpawnOnPath", Setup::NoSteps, 90},
        {"death_ray_coils", "BQCODeathRayCoils", Setup::Coil, kAlive},
        {"spawn_on_range", "BQCOSpawnOnRange", Setup::None, 150},
        {"teleport_portal", "BQCOTeleportPortal", Setup::RunAndFade, 90},
        {"item_juggernaut", "BQCOItemJuggernaut", Setup::None, 18},
        {"item_juggernaut_out", "BQCOItemJuggernautOut", Setup::TakeOff, 78, 2},
        {"item_dizezu_wrath", "BQCODizezuWrath", Setup::None, kAlive},
        {"item_souls_in_a_can", "BQCOSoulsInACan", Setup::None, 61, 2},
        {"spawner", "BQGenericSpawnerObject"},
        {"troll_skater", "BQCOTrollSkater", Setup::Skater, kAlive},
        {"snow_storm", "BQCOSnowStorm", Setup::Storm, 144, 2},
        {"windmill", "BQCOWindmill", Setup::Touchable, kAlive},
        {"water_waves", "BQCOWaterWaves", Setup::Waves, kAlive},
        {"groot", "BQCOTouchGroot", Setup::Touchable, kAlive},
        {"elf_hole", "BQCOElfHole", Setup::ElfHole, 60},
        {"gummi_bears", "BQCOGummiBears", Setup::Touchable, kAlive},
        {"golem_house", "BQCOGolemHouse", Setup::StageFrames, kAlive},
        {"teleporter_spawner", "BQCOTeleporterSpawner", Setup::None, kAlive},
        {"rotten_forest_root", "BQCORottenForestRoot", Setup::Root, kAlive},
        {"mega_boss_dragon_breath", "BQCOMegaBossDragonFreezeBreath", Setup::Breath, 60, 2},
        {"cauldron", "BQCOWickedSistersCauldron", Setup::Cauldron, kAlive},
        {"witch", "BQCOWickedSistersWitch", Setup::Witch, kAlive},
        {"wicked_sisters_deco", "BQCOWickedSistersDeco", Setup::Deco, kAlive},
        {"party_sarcophagus", "BQCOPartySarcophagus", Setup::EmptySarcophagus, 180, 2},
        {"numbers", "BQCONumbers", Setup::Numbers, 54},
        {"path_arrow", "BQCOPathArrow", Setup::Waiting, kAlive},
        {"multiple_objects", "BQCOMultipleObjectsController", Setup::Moles, kAlive},
        {"eruption", "BQCOEruption", Setup::Eruption, 90},
        {"moving_cloud", "BQCOMovingCloud", Setup::Cloud, kAlive},
        {"bilbo", "BQCOTouchBilbo", Setup::Touchable, kAlive},
        {"condor", "BQCOCondor", Setup::Condor, kAlive},
        {"add_modifiers", "BQCOAddModifier", Setup::Aura, 60},
        {"path_segment_deco_anim", "BQCOPathSegmentDecoAnim", Setup::SegmentAnim, kAlive},
        {"path_segment_deco_glow", "BQCOPathSegmentDecoGlow", Setup::SegmentGlow, kAlive},
        {"cannon_controller", "BQCOCannonController"},
        {"cannon", "BQCOCannon"},
        {"cannon_traffic_guy", "BQCOCannonTrafficGuy"},
        {"wyvern_spawner", "BQCOWyvernSpawner", Setup::None, kAlive},
        {"nest_spawner", "BQCONestSpawner", Setup::None, kAlive},
        {"cannon_darur", "BQCOCannonDarur"},
        {"demon_dizezu_spawn", "BQCOSpawnDemonDizezu", Setup::None, kAlive},
        {"darur_guard_spawn", "BQCOSpawnDarurGuard", Setup::GuardDelay, 60},
        {"wall", "BQCOWall", Setup::StageFrames, kAlive},
        {"dezezez_spawn", "BQCODezezezSpawn", Setup::Glyph, 90, 2},
        {"caravan_spawner", "BQCOTowerCaravanSpawner", Setup::None, kAlive},
        {"bullywag_spawner", "BQCOBullywagSpawner", Setup::None, kAlive},
        {"bullywag_bubble_crystal", "BQCOBullywagBubbleCrystal"},
        {"follow_target", "BQCOFollowTarget", Setup::Follower, 31, 2},
        {"touch_kermit", "BQCOTouchKermit", Setup::Touchable, kAlive},
        {"hypnotoad", "BQCOHypnotoad", Setup::Toad, kAlive},
        {"murglun_geyser", "BQCOMurglunGeyser", Setup::RunAndFade, 90},
        {"the_thing", "BQCOTheThing", Setup::Touchable, kAlive},
        {"yeti", "BQCOYeti", Setup::None, kAlive},
        {"eiskalt_ice_peak", "BQCOEiskaltIcePeak", Setup::Pool, 90},
        {"dizezu_crystal", "BQCODizezuCrystal"},
        {"lords_afterlife_controller", "BQCOLordsOfAferlifeController"},
        {"slender_controller", "BQCOSlenderManController", Setup::None, kAlive},
        {"slender_paper", "BQCOPaperSlenderMan", Setup::Touchable, kAlive},
        {"slender_man", "BQCOSlenderMan", Setup::Touchable, kAlive},
        {"gill_man", "BQCOGillMan", Setup::Touchable, kAlive},
        {"blackburn_controller", "BQCOBlackburnController"},
        {"blackburn_part", "BQCOBlackburnPart"},
        {"magical_stove", "BQCOMagicalStove"},
        {"dragon_king_pool", "BQCODragonKingBossPool", Setup::BossPool, 90},
        {"shaolin_master", "BQCOShaolinMaster", Setup::Touchable, kAlive},
        {"fireworks", "BQCOFireworks", Setup::Touchable, kAlive},
        {"touch_with_random", "BQCOTouchWithRandom", Setup::Touchable, kAlive},
    };
    return table;
}

ValueMap settingsOf(const Row& row)
{
    // Half a second of waiting and one second of fading make the 90 frames in the row of
    // "bolt_particle".
    const ValueMap fade{{"delay", Value(0.5f)}, {"duration", Value(1.0f)}, {"final", Value(0)}};
    // Its 2 s are added to the 1 s of "run", which gives 180 frames and not the 120 of the longer
    // of the two.
    const ValueMap longFade{{"delay", Value(0.0f)}, {"duration", Value(2.0f)}, {"final", Value(0)}};
    const ValueMap frames{{"a", Value("bench_blood_a.png")}, {"b", Value("bench_blood_b.png")}};
    // The looping sound goes into the settings of each row, whatever its kind. The test on
    // leftovers needs it: a loop does not end by itself, so its silence at the end shows that the
    // object's removal stopped it.
    ValueMap settings{{"key", Value(row.key)},
                      {"init_sound", Value(ValueMap{{"id", Value("hum")}, {"loop", Value(true)}})}};
    // The switch has no default, which lets a compiler that checks enumerations point out a Setup
    // value added without a case here.
    switch (row.setup) {
    // These kinds are made from the key and the sound alone. Some still have a removal frame in
    // their row, which then rests on the defaults of their class.
    case Setup::None:
    case Setup::Waiting:
        break;
    case Setup::RunAndFade:
        // One second of "run" and half a second of fading end at frame 90, the number shared by
        // the rows of this kind.
        settings["animations"] = bqtest::ObjectBench::runAnimation();
        settings["fadeout"] = Value(0.5f);
        break;
    case Setup::RunAndStay:
        settings["animations"] = bqtest::ObjectBench::runAnimation();
        // Without this the object would leave once "run" had played; the rows of this kind expect
        // it to stay.
        settings["destroy_after_anim"] = Value(false);
        break;
    case Setup::LateDecal:
        // The falling through is intended: a late decal is the ordinary one with a wait in front.
        // Its 1 s before, 1 s shown and 0.5 s of fading make 150 frames.
        settings["delay_appear"] = Value(1.0f);
        [[fallthrough]];
    case Setup::Decal:
        // A single frame has no length of its own, so the delay says how long it is shown: 60
        // frames, then 30 of fading.
        settings["single_frame"] = Value("bench_crater.png");
        settings["delay"] = Value(1.0f);
        settings["fadeout"] = Value(0.5f);
        break;
    case Setup::BloodDecal:
        // The subtype is the key looked up among the frames, so "b" selects the second of the two;
        // the times match those of the plain decal.
        settings["subtype"] = Value("b");
        settings["multi_frame"] = Value(frames);
        settings["delay"] = Value(1.0f);
        settings["fadeout"] = Value(0.5f);
        break;
    case Setup::Fade:
        settings["fadeout"] = Value(fade);
        break;
    case Setup::RunThenFade:
        settings["animations"] = bqtest::ObjectBench::runAnimation();
        settings["fadeout"] = Value(longFade);
        break;
    case Setup::SegmentGlow:
        // The glow and the animation decorations carry a name besides their key. Both rows expect
        // the object to stay for the whole test.
        settings["name"] = Value("glow");
        settings["single_frame"] = Value("bench_spark.png");
        settings["fade_min"] = Value(60);
        settings["fade_max"] = Value(255);
        settings["fade_time"] = Value(0.5f);
        break;
    case Setup::SegmentAnim:
        settings["name"] = Value("anim");
        // The decoration gets two animations, one for each of its states, with "active" named as
        // the one to play when lit.
        settings["create_animations_on_init"] = Value(true);
        settings["animations"] = bqtest::ObjectBench::animations({{"idle", "bench_run"}, {"active", "bench_short"}});
        settings["animation_name"] = Value("active");
        break;
    case Setup::Pop:
        settings["text"] = Value("BENCH_POP");
        settings["color_inside"] = Value(ValueVector{Value(255), Value(255), Value(255)});
        settings["color_outside"] = Value(ValueVector{Value(0), Value(0), Value(0)});
        break;
    case Setup::Numbers:
        // The number is given as text and its digits come from frames that begin with the asset's
        // name, so "12" needs the frames for 1 and 2. The icon is placed 10 points to the left.
        settings["number"] = Value("12");
        settings["asset"] = Value("bench_digit_");
        settings["xOffset"] = Value(10);
        settings["prev_asset"] = Value("bench_coin.png");
        settings["prev_asset_pos"] = bqtest::point(-10, 0);
        break;
    case Setup::TutorialGlow:
        settings["single_frame"] = Value("bench_spark.png");
        break;
    // The braces are needed because the case declares variables with initializers; C++ does not
    // allow a jump to a later case label past those within one scope.
    case Setup::Loops: {
        const ValueMap first{{"animation_idle", Value("idle")}, {"animation_end", Value("end")},
                             {"min_cooldown", Value(1.0f)}, {"max_cooldown", Value(2.0f)}};
        // The second loop swaps the two animations and has a cooldown of 0, so both a drawn time
        // and no time at all occur while the object is stepped.
        const ValueMap second{{"animation_idle", Value("end")}, {"animation_end", Value("idle")},
                              {"min_cooldown", Value(0.0f)}, {"max_cooldown", Value(0.0f)}};
        settings["animations"] = bqtest::ObjectBench::animations({{"idle", "bench_short"}, {"end", "bench_run"}});
        settings["loops"] = Value(ValueVector{Value(first), Value(second)});
        break;
    }
    case Setup::Forever: {
        Value animations = bqtest::ObjectBench::animations({{"run", "bench_short"}, {"idle", "bench_run"}});
        // The delay belongs inside the animations map and not beside it, so the value is built
        // first, changed in place and then stored.
        animations.asValueMap()["max_delay"] = Value(1.0f);
        settings["animations"] = animations;
        settings["start_on_idle"] = Value(true);
        settings["idle_loop"] = Value(true);
        // One to three plays are followed by a pause of up to 1 s. As this goes on without end,
        // the row has no removal frame.
        settings["loop_min"] = Value(1);
        settings["loop_max"] = Value(3);
        break;
    }
    case Setup::Smoke:
        settings["single_frame"] = Value("bench_spark.png");
        break;
    case Setup::Waves:
        settings["animations"] = bqtest::ObjectBench::runAnimation();
        settings["wave_start_index"] = Value(5);
        break;
    case Setup::Cloud:
        settings["single_frame"] = Value("bench_spark.png");
        // The end and reset points lie on either side of the spot where the object is placed, at
        // the same height of 150, so the drift is horizontal.
        settings["end_position"] = bqtest::point(400, 150);
        settings["reset_position"] = bqtest::point(0, 150);
        settings["duration"] = Value(2.0f);
        break;
    case Setup::Condor:
        settings["single_frame"] = Value("bench_spark.png");
        settings["position"] = bqtest::point(0, 300);
        settings["end_position"] = bqtest::point(400, 350);
        // The pause is drawn from 0 to 1 s, and the crossing takes another 1 s, so at least one
        // crossing is over within the 200 frames of the test.
        settings["min_cooldown"] = Value(0);
        settings["max_cooldown"] = Value(1);
        settings["duration"] = Value(1.0f);
        break;
    case Setup::StageFrames:
        break;
    case Setup::Cauldron:
        // Three separate maps are given, one each for the cauldron, its fire and its smoke; the
        // last two have names of their own and are not merged into the first.
        settings["animations"] = bqtest::ObjectBench::animations({{"toGreen", "bench_run"}, {"toViolet", "bench_run"}});
        settings["animations_fire"] = bqtest::ObjectBench::animations({{"run", "bench_short"}});
        settings["animations_smoke"] = bqtest::ObjectBench::animations({{"green", "bench_short"}, {"violet", "bench_short"}});
        break;
    case Setup::Witch:
        settings["animations"] = bqtest::ObjectBench::animations(
            {{"idle", "bench_short"}, {"stir", "bench_run"}, {"toBasic", "bench_short"}, {"toPoison", "bench_short"}});
        break;
    case Setup::Deco:
        // The pauses of 0.5 to 1 s are short beside the 200 frames stepped, so the object passes
        // through both animations while the test watches it.
        settings["animations"] = bqtest::ObjectBench::animations({{"loop", "bench_short"}, {"run", "bench_run"}});
        settings["min_cooldown"] = Value(0.5f);
        settings["max_cooldown"] = Value(1.0f);
        break;
    case Setup::AssemblyLine:
        settings["animations"] = bqtest::ObjectBench::animations(
            {{"move", "bench_short"}, {"hammer", "bench_short"}, {"light", "bench_short"}, {"open", "bench_short"},
             {"close", "bench_short"}});
        settings["delay_robot"] = Value(0.5f);
        // The two shares add up to 1, and a short delay for the robots makes the belt work within
        // the time of the test.
        settings["robot_probabilities"] = Value(ValueMap{{"a", Value(0.5f)}, {"b", Value(0.5f)}});
        settings["delay_open"] = Value(0.5f);
        settings["action_time"] = Value(0.5f);
        break;
    case Setup::NoSteps:
        settings["animations"] = bqtest::ObjectBench::runAnimation();
        // With no objects to make, what is left is the 1 s of "run" and the 0.5 s after it, 90
        // frames in all.
        settings["max_objects"] = Value(0);
        break;
    case Setup::GuardDelay:
        // The guard spawner is gone as soon as its wait is over, so the row's 60 frames are this
        // delay alone.
        settings["delay"] = Value(1.0f);
        break;
    case Setup::Glyph:
        settings["single_frame"] = Value("bench_spark.png");
        settings["scale_y"] = Value(1.0f);
        // Three phases of half a second follow one another, which gives the 90 frames of the row.
        settings["fadein"] = Value(0.5f);
        settings["duration"] = Value(0.5f);
        settings["fadeout"] = Value(0.5f);
        break;
    case Setup::EmptySarcophagus:
        settings["animations"] = bqtest::ObjectBench::runAnimation();
        // Opening, waiting and closing take 1 s each. With no mummies to let out nothing is added,
        // and the row expects 180.
        settings["delay_to_out"] = Value(1.0f);
        break;
    case Setup::EmptyShip:
        // The waits share one value so that the ship's whole visit fits into the test: the row's
        // 180 frames are six half seconds. Its slack of 3 leaves room for a frame lost where one
        // stage hands over to the next.
        for (const char* wait : {"navegation_time", "wait_open_door", "time_between_spawns", "wait_close_door"}) {
            settings[wait] = Value(0.5f);
        }
        settings["particle_time"] = Value(0.2f);
        settings["destiny_position"] = bqtest::point(300, 150);
        settings["position"] = bqtest::point(200, 150);
        break;
    case Setup::Pool:
    // The damage of the mark is 0, so ticks can reach units of other rows without killing them.
    // Ticks come 0.25 s apart within 1 s, and the fade of 0.5 s brings the removal to frame 90.
    case Setup::FloorPool: {
        const ValueMap mark{{"key", Value("damage_over_time")}, {"id", Value("bench_wet")}, {"damage", Value(0)},
                            {"duration", Value(1.0f)}};
        settings["animations"] = bqtest::ObjectBench::runAnimation();
        settings["duration"] = Value(1.0f);
        settings["fadeout"] = Value(0.5f);
        settings["range"] = Value(100);
        settings["tick_time"] = Value(0.25f);
        settings["modifier_tick"] = Value(mark);
        // Both pools share the settings above; the one on the floor adds the turning sprite,
        // squashed to 0.6 of its height, and keeps the same removal frame.
        if (row.setup == Setup::FloorPool) {
            settings["rotate_anim"] = Value(ValueMap{{"single_frame", Value("bench_spark.png")}, {"scale_y", Value(0.6f)},
                                                     {"duration", Value(1.0f)}, {"angle", Value(45.0f)}});
        }
        break;
    }
    case Setup::Explosion:
        settings["animations"] = bqtest::ObjectBench::animations({{"explode", "bench_run"}});
        // The strike comes halfway through the 1 s animation. The row expects 60, so the object
        // leaves with the end of "explode" and not with its strike.
        settings["action_time"] = Value(0.5f);
        settings["area"] = Value(80);
        settings["damage"] = Value(5);
        break;
    case Setup::Aura:
        // The aura has no animation, so its duration alone sets the removal at frame 60. Four tick
        // times of 0.25 s fit into it.
        settings["duration"] = Value(1.0f);
        settings["tick_time"] = Value(0.25f);
        settings["modifiers"] = Value(ValueMap{{"key", Value("damage_over_time")}, {"id", Value("bench_aura")},
                                               {"damage", Value(0)}, {"duration", Value(1.0f)}});
        break;
    case Setup::Mine:
        settings["single_frame"] = Value("bench_spark.png");
        // Nobody is placed to step on the mine, so its end after 60 frames comes from this time.
        settings["duration"] = Value(1.0f);
        settings["damage_area"] = Value(40);
        settings["damage"] = Value(5);
        break;
    case Setup::Cluster:
        // No target is given when the object is made, so the row counts on the 1 s of "run" alone
        // for its removal.
        settings["animations"] = bqtest::ObjectBench::runAnimation();
        settings["cluster"] = Value(ValueMap{{"quantity", Value(3)}, {"nodes", Value(4)},
                                             {"proyectile", Value(ValueMap{{"type", Value("parabole")}})}});
        break;
    case Setup::Rain:
        settings["effect"] = Value(ValueMap{{"type", Value("bench_flash")}});
        // Drops at 0, 0.5 and 1 s, and the controller leaves with the third: 60 frames plus the
        // one in which it starts make 61.
        settings["max_effects"] = Value(3);
        settings["delay"] = Value(0.5f);
        break;
    case Setup::Toad:
        // The toad is a touchable object with a modifier on top, so it falls through to the common
        // settings.
        settings["modifier"] = Value(ValueMap{{"key", Value("stun")}, {"id", Value("toad")}, {"duration", Value(1.0f)}});
        [[fallthrough]];
    case Setup::Touchable:
        // One set of settings serves all the touchable rows, although some classes may not need
        // each of these entries. The short cooldowns let those that show themselves now and then
        // do so during the test, and none of the rows expects a removal.
        settings["animations"] = bqtest::ObjectBench::animations(
            {{"idle", "bench_short"}, {"event", "bench_run"}, {"end", "bench_short"}});
        settings["animation_idle"] = Value("idle");
        settings["animation_on_event"] = Value("event");
        settings["animation_end"] = Value("end");
        settings["min_cooldown"] = Value(0.5f);
        settings["max_cooldown"] = Value(1.0f);
        break;
    case Setup::Moles:
        // The object to show is itself described by a settings map with a key, so this row also
        // makes the registry create an object from within another one.
        settings["positions"] = Value(ValueVector{bqtest::point(100, 100), bqtest::point(300, 100)});
        settings["object"] = Value(ValueMap{{"key", Value("touch_mole")},
                                            {"animations", bqtest::ObjectBench::runAnimation()},
                                            {"animation_on_event", Value("run")}});
        settings["cooldown"] = Value(0.5f);
        break;
    case Setup::Iceberg:
        settings["animations"] = bqtest::ObjectBench::animations({{"splash", "bench_short"}, {"terrainCrack", "bench_run"}});
        break;
    case Setup::Skater:
        // Scenes follow one another after 0.5 to 1 s, so several may start, and the objects they
        // bring must not keep the row from ending without traces.
        settings["cooldown_min"] = Value(0.5f);
        settings["cooldown_max"] = Value(1.0f);
        break;
    case Setup::ElfHole:
        // The row puts the removal at frame 60. That holds for a bench with no archers in it;
        // adding one would change what the hole does.
        settings["delay"] = Value(0.5f);
        settings["active_time"] = Value(1.0f);
        break;
    case Setup::Root:
        settings["animations"] = bqtest::ObjectBench::animations({{"intro", "bench_short"}, {"idle", "bench_run"}});
        // The hole and its root have separate maps, and the names "intro" and "idle" occur in
        // both, so the maps cannot be joined into one.
        settings["animations_root"] = bqtest::ObjectBench::animations(
            {{"intro", "bench_short"}, {"idle", "bench_run"}, {"introLoop", "bench_short"}, {"loop", "bench_short"},
             {"out", "bench_short"}});
        settings["range"] = Value(100);
        break;
    case Setup::Eruption:
        settings["animations"] = bqtest::ObjectBench::runAnimation();
        settings["fadeout"] = Value(0.5f);
        // The eruption starts its own effect while the first animation is still playing. It does
        // not lengthen the object's life, which stays at 60 frames of "run" and 30 of fading.
        settings["delay_eruption"] = Value(0.5f);
        settings["eruption"] = Value(ValueMap{{"key", Value("fx_with_animation")},
                                              {"animations", bqtest::ObjectBench::animations({{"run", "bench_short"}})}});
        break;
    case Setup::BossPool:
        settings["animations"] = bqtest::ObjectBench::runAnimation();
        settings["duration"] = Value(1.0f);
        settings["fadeout"] = Value(0.5f);
        // The added pool is a list entry with a delay of its own. It begins in the middle of the 1
        // s duration, and the row still expects 90 frames.
        settings["pools"] = Value(ValueVector{Value(ValueMap{
            {"key", Value("fx_with_animation")}, {"animations", bqtest::ObjectBench::animations({{"run", "bench_short"}})},
            {"delay", Value(0.5f)}})});
        break;
    case Setup::TakeOff:
        settings["animations"] = bqtest::ObjectBench::animations({{"start", "bench_short"}, {"run", "bench_run"}});
        break;
    case Setup::Strike:
        settings["animations"] = bqtest::ObjectBench::runAnimation();
        // The strike at 0.5 s and the 0.8 s after it make 1.3 s, the 78 frames of the row.
        settings["explosion"] = Value(ValueMap{{"type", Value("bench_flash")}, {"action_time", Value(0.5f)},
                                               {"area", Value(60)}, {"damage_min", Value(1)}, {"damage_max", Value(2)}});
        break;
    case Setup::Swarm:
        // The swarm is given a point to follow, so it starts at once: 60 frames of duration and 30
        // of fading give 90, with a slack of 2.
        settings["animations"] = bqtest::ObjectBench::runAnimation();
        settings["animation_start"] = Value("run");
        settings["duration"] = Value(1.0f);
        settings["fadeout"] = Value(0.5f);
        settings["tick_time"] = Value(0.25f);
        settings["range"] = Value(100);
        settings["modifier_tick"] = Value(ValueMap{{"key", Value("damage_over_time")}, {"id", Value("bench_swarm")},
                                                   {"damage", Value(0)}, {"duration", Value(1.0f)}});
        settings["particle"] = Value(ValueMap{{"delay", Value(0.0f)}, {"cooldown", Value(0.5f)},
                                              {"object", Value(ValueMap{{"type", Value("bench_flash")}})}});
        break;
    case Setup::Storm:
        settings["snow"] = Value(ValueMap{{"image", Value("bench_spark.png")}, {"particles", Value(20)}});
        settings["delay_tranistion"] = Value(0.5f);
        // The particles are gone 0.5 s after this duration, at 2 s, and the object follows 0.4 s
        // later: 2.4 s or 144 frames.
        settings["duration"] = Value(1.5f);
        break;
    case Setup::Breath:
        settings["animations"] = bqtest::ObjectBench::runAnimation();
        settings["range"] = Value(100);
        settings["modifier_unit"] = Value(ValueMap{{"key", Value("damage_over_time")}, {"id", Value("bench_breath")},
                                                   {"damage", Value(0)}, {"duration", Value(1.0f)}});
        // Towers get the same modifier as units; its damage of 0 means the breath ticks without
        // hurting what stands near.
        settings["modifier_tower"] = settings["modifier_unit"];
        break;
    case Setup::Follower:
        settings["animations"] = bqtest::ObjectBench::animations({{"travel", "bench_run"}, {"shoot", "bench_short"}});
        // The 5 s are not reached. What the test hands over is a bare point, not a living unit, so
        // the object fades at once and is gone at about frame 31.
        settings["duration"] = Value(5.0f);
        settings["cooldown"] = Value(1.0f);
        break;
    case Setup::Coil:
        settings["animations"] = bqtest::ObjectBench::animations(
            {{"charge", "bench_short"}, {"shoot", "bench_run"}, {"run", "bench_short"}});
        settings["range"] = Value(100);
        // A cooldown of 1 s lets the coil charge and search more than once in 200 frames; with no
        // end to its work it is expected to stay.
        settings["cooldown"] = Value(1.0f);
        break;
    case Setup::FadeLoop:
        settings["single_frame"] = Value("bench_spark.png");
        // Four steps of half a second make a cycle of 2 s or 120 frames, so the object is into its
        // second cycle when the test stops stepping.
        settings["opacity_start"] = Value(255);
        settings["duration_fade_start"] = Value(0.5f);
        settings["delay_mid"] = Value(0.5f);
        settings["duration_fade_mid"] = Value(0.5f);
        settings["delay_restart"] = Value(0.5f);
        break;
    }
    return settings;
}

class BQCommonObjectFactoryGLTest : public bqtest::ObjectBench {
protected:
    static BQCommonObjectFactory* registry() { return BQCommonObjectFactory::getInstance(); }
};

// Compares the table with the registry in both directions. Rows may lack a creator, but a creator
// may not lack a row.
TEST_F(BQCommonObjectFactoryGLTest, TheTableHoldsEveryKeyOnceAndTheRegistryNothingElse)
{
    std::set<std::string> keys;
    std::set<std::string> classes;
    std::size_t on = 0;
    for (const Row& row : rows()) {
        // insert() reports false in its second value when the key was there before, so a duplicate
        // row fails under its own name.
        EXPECT_TRUE(keys.insert(row.key).second) << row.key;
        classes.insert(row.className);
        if (registry()->hasCreator(row.key)) ++on;
    }
    // The two totals belong to the table, not to what is registered: a row added or taken out, or
    // one given another class, has to be followed here.
    EXPECT_EQ(keys.size(), 124u);
    EXPECT_EQ(classes.size(), 107u);
    // The keys are unique, so on counts the registered keys that have a row. If the registry holds
    // more than that, one of its keys is not in the table.
    EXPECT_EQ(registry()->getCreatorCount(), on) << "every registered key is a row of the table";
    // The count above would still agree if a creator were dropped, since on would fall with it.
    // This list of keys that must be registered catches that case.
    for (const char* key : {"fx_with_animation", "teleport", "fx_unit_explode_small", "decal_crater", "decal_hole",
                            "bolt_particle", "fx_scale_fadeout", "defense_point", "path_segment_deco_glow",
                            "path_segment_deco_anim", "pop", "numbers", "tutorial_holder_glow", "miner",
                            "multiple_loop", "fx_repeat_forever", "fade_loop", "smoke", "water_waves",
                            "moving_cloud", "condor", "wall", "golem_house", "cauldron", "witch",
                            "wicked_sisters_deco", "assembly_line", "spawn_on_path", "spawn_on_range",
                            "nest_spawner", "wyvern_spawner", "teleporter_spawner", "bullywag_spawner",
                            "darur_guard_spawn", "demon_dizezu_spawn", "dezezez_spawn", "caravan_spawner",
                            "party_sarcophagus", "ship", "fx_lopp_animation", "fx_loop_floor",
                            "fx_with_area_damage", "add_modifiers", "mine", "cluster", "rain_controller", "soul_impact",
                            "swarm", "snow_storm", "mega_boss_dragon_breath", "follow_target", "death_ray_coils",
                            "eiskalt_ice_peak", "dragon_king_pool", "yeti", "eruption", "iceberg", "murglun_geyser",
                            "rotten_forest_root", "elf_hole", "troll_skater",
                            "power_soul_impact", "item_juggernaut", "item_dizezu_wrath", "item_souls_in_a_can"}) {
        EXPECT_TRUE(registry()->hasCreator(key)) << key;
    }
    EXPECT_EQ(BQCommonObjectFactory::getInstance(), registry()) << "made once";
}

// Makes all objects first and steps them together, so 200 frames serve the whole table. The
// objects are then neighbours at one spot, which is why the settings above use a damage of 0 or
// otherwise leave little that could change another row's timing.
TEST_F(BQCommonObjectFactoryGLTest, EveryKeyMakesItsClassStepsOnItsOwnAndLeavesNothingAtItsEnd)
{
    // One entry per object made. Its row pointer leads into the static table; the object is held
    // by a reference taken below; the sound id is kept here so that it can still be asked about
    // after the removal.
    struct Made {
        const Row* row;
        BQCommonObject* object;
        int loopSound;
        int removedAt;
    };
    std::vector<Made> made;
    for (const Row& row : rows()) {
        // The kinds that follow something are given a point to follow.
        const bool follows = row.setup == Setup::Swarm || row.setup == Setup::Follower;
        // The followed target is a fixed point where the object stands. The other kinds get null
        // and work without a target.
        BQCommonObject* object =
            place(settingsOf(row), Vec2(200, 150), follows ? BQTarget::create(Vec2(200, 150), false) : nullptr);
        ASSERT_NE(object, nullptr) << row.key;
        // Many objects remove themselves while being stepped. Without this reference they could be
        // destroyed then, and the checks after the loop would read freed memory.
        object->retain();
        made.push_back({&row, object, object->getLoopSoundId(), kAlive});
        const bool on = registry()->hasCreator(row.key);
        // A key with no creator must give the base class, so a row written ahead of its class
        // already checks something. Once a creator is registered the same line demands the named
        // class.
        EXPECT_EQ(BQCommonObject::className(object), on ? row.className : "BQCommonObject") << row.key;
        EXPECT_EQ(object->getKey(), row.key);
        EXPECT_TRUE(isListener(object)) << row.key;
        EXPECT_TRUE(isPlaying(object->getLoopSoundId())) << row.key;
    }
    // The latest removal in the table is at 180 with a slack of 3, so 200 frames leave time to see
    // it. A longer row needs a higher limit here.
    for (int frame = 1; frame <= 200; ++frame) {
        stepFrames(1);
        for (Made& entry : made) {
            // The first frame without a parent is noted and then kept, because the value is no
            // longer kAlive on later frames.
            if (entry.removedAt == kAlive && entry.object->getParent() == nullptr) entry.removedAt = frame;
        }
    }
    engine::ActionManager* actions = engine::Director::getInstance()->getActionManager();
    for (Made& entry : made) {
        const Row& row = *entry.row;
        // The row's frame applies only once its key has a creator. Until then the object is a
        // plain one, and the expectation falls back to staying.
        const int expected = registry()->hasCreator(row.key) ? row.removedAt : kAlive;
        if (expected == kAlive) {
            EXPECT_EQ(entry.removedAt, kAlive) << row.key;
            // Objects that stay are taken out by hand, so the checks below find each of them
            // outside the scene, whether it left by itself or not.
            entry.object->removeFromParentAndCleanup(true);
        } else {
            EXPECT_NEAR(entry.removedAt, expected, row.slack) << row.key;
        }
        // Leaving must undo what was asserted when the object was made: it is no listener any more
        // and its loop is silent. No action may be left on it either, since the action manager
        // would go on running it.
        EXPECT_FALSE(isListener(entry.object)) << row.key;
        EXPECT_FALSE(isPlaying(entry.loopSound)) << row.key;
        EXPECT_EQ(actions->getNumberOfRunningActionsInTarget(entry.object), 0) << row.key;
        // Gives back the reference taken after the object was made; the object must not be used
        // past this point.
        entry.object->release();
    }
}

TEST_F(BQCommonObjectFactoryGLTest, AnyOtherKeyGivesAPlainObjectNotedOnce)
{
    bqtest::CaptureStdout capture;
    // These differ from real keys by a capital, a trailing space and an added digit, so they show
    // that matching is exact. The first comes again at the end to check that its note is printed
    // once.
    for (const char* key : {"Fx_with_animation", "fx_with_animation ", "fx_lopp_animation2", "Fx_with_animation"}) {
        BQCommonObject* object = make({{"key", Value(key)}, {"animations", runAnimation()}});
        ASSERT_NE(object, nullptr) << key;
        EXPECT_EQ(BQCommonObject::className(object), "BQCommonObject") << key;
    }
    // A map without a key still gives an object, and its common settings are applied, as the
    // opacity shows.
    BQCommonObject* keyless = make({{"opacity", Value(128)}});
    EXPECT_EQ(BQCommonObject::className(keyless), "BQCommonObject");
    EXPECT_EQ(keyless->getOpacity(), 128);
    const std::string log = capture.finish();
    // An unknown key is not an error here: the log may hold notes, but no line with that word.
    EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
    const std::string note = "no class for the key \"Fx_with_animation\": plain level objects";
    const std::size_t at = log.find(note);
    EXPECT_NE(at, std::string::npos) << log;
    // Searching again from one character further on finds a second copy of the note if there is
    // one; two of the four objects above had this key.
    EXPECT_EQ(log.find(note, at + 1), std::string::npos) << "once per key\n" << log;
    // The key is quoted in the note, which makes the trailing space visible.
    EXPECT_NE(log.find("\"fx_with_animation \""), std::string::npos) << log;
}

TEST_F(BQCommonObjectFactoryGLTest, TheSettingsGivenAreNeverChanged)
{
    // The pop names only a type. The object completes it with the settings of that type, and that
    // merging is the step that could write into the caller's map.
    const ValueMap settings{{"key", Value("fx_with_animation")},
                            {"animations", runAnimation()},
                            {"pop", Value(ValueMap{{"type", Value("bench_flash")}, {"chance", Value(0)}})}};
    // Taken before the object is made, so the comparison below sees a change at any depth of the
    // map.
    const ValueMap copy = settings;
    BQCommonObject* object = make(settings);
    ASSERT_NE(object, nullptr);
    EXPECT_TRUE(bqtest::sameMap(settings, copy));
    // The key was not in the settings given. Finding it here proves that the merge took place, so
    // the unchanged original is not just the result of nothing having been done.
    EXPECT_EQ(BQUtils::getValue(object->getSettings().at("pop").asValueMap(), "key").asString(), "fx_with_animation")
        << "the object's own copy holds the merged pop";
}

} // namespace
