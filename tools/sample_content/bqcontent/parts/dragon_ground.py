"""Dragon ground (level 144): the viking dragon fight on the skill-ground template.

The viking dragon waits off the map's left edge with its rider on its back. The level opens with the rider's
introduction: the dragon flies 3 s to its perch at (465, 470) and lands while the interface is away; the rider
says three lines at 6, 8 and 8.5 s and the interface is back at 11.5 s. Then the rider's flying attack takes
the dragon to a footman of the barracks by the road every 12 s: it stops 100 points short of him, plays its
attack, spits one fireball and flies back to the perch nearer to it. The horn by the road is blown as each wave
sets off (a short scene with its sound 4 s in); when the second wave starts, a viking walks up to the top of
the map, a staircase is set there and he climbs out of the level. The third wave switches the fight to its
second stage: the rider says two lines, jumps off, his dragon flies away and he blows his horn; the snowy
camouflage beside the perch cracks and shatters, the ice dragon fades in with the rider on its back, rises and
speaks, and two cannons come down below the lower road; then the ice dragon attacks (its horn, its freeze and its
grunts, the rider's grunts too, down the lower road) and each shot of a charged cannon stuns it; the left cannon's
later shots move it to its damage stages, the third of which kills it, and the rider leaves the level with it.

RIDER_SKILLS and objects() are the fight's data: further stages add their skills and objects there.
"""

from .. import audio
from .gui import GAME_LIST
from .settings import settings_file
from .skill_ground import figure_animations, point, proving_ground, road_wave, spawn
from .skill_ground_16 import BUBBLE
from .boss_ground import VIKING, animations
from . import battle_touch_ground as battle
from . import ice_dragon_ground as ice
from .towers import ARCHERS, ARCHER_FILE, BARRACKS, COMMON_SHEET, INK, MUZZLE_FLASH_FILE, RACE_SHEET
from .units import ANIMATIONS as BASIC, Kind, add_kind_frames, figure, unit_settings

LEVEL = 144
NAME = "dragon ground"
SHEET = "dragon_ground"
FOLDER = "Levels"
SECTION = "dragon_ground"
RIDER = VIKING + "_rider"
# The barracks by the road, its men on the road before it; two arrow towers further on.
HOLDERS = ((700, 630), (250, 480), (880, 480))
HOLDER_TYPES = {0: BARRACKS.level1, 1: ARCHERS.level1, 2: ARCHERS.level1}
DRAGON_START = (-120, 520)
HORN_PLACE = (900, 650)
WALKER_PLACE = (250, 640)
# The rider's lines show above the perch.
TAUNT_PLACE = (470, 660)

TEXTS = {"VIKING_INTRO_1": "Who dares to enter my land?", "VIKING_INTRO_2": "My dragon is hungry.",
         "VIKING_INTRO_3": "Burn them!", "VIKING_TAUNT_1": "For the north!"}
HORN_SOUND = "dragon_ground_horn"
FIREBALL = "dragon_ground_fireball.png"
STAIRS = "dragon_ground_stairs.png"
HORN_FILE = "dragon_ground_horn_animations.plist"
# Long enough together that the horn sounds (4 s in) while the horn still plays.
HORN_ANIMATIONS = {"idle": 1, "run": 8, "in": 6, "lookLoop": 12, "warn": 10, "toPlay": 6, "playLoop": 24,
                   "outPlay": 8}
WALKER = "dragon_ground_viking"


def line(delay, key):
    return {"delay": delay, "text": key}


TAUNT = {"key": "taunt", "id": "taunt", "type": 2, "tooltip_taunt_config": "taunt_boss", "taunt_sprite": BUBBLE,
         "tooltip_size": point(220, 0), "tooltip_anchor": point(0, 0), "position": point(*TAUNT_PLACE),
         "animation_start": "idle", "taunt_remove_delay": 1.5, "text": ["VIKING_TAUNT_1"]}
INTRO = {"key": "boss_viking_dragon_controller", "id": "dragon_controller", "type": 2,
         "run_on_events": ["on_level_start"], "show_wave_flags_delay": 0,
         "intro_taunts": [line(1, "VIKING_INTRO_1"), line(2, "VIKING_INTRO_2"), line(0.5, "VIKING_INTRO_3")]}
FIREBALL_SHOT = {"type": "point_to_point", "move_duration_depend_distance": True, "move_duration_speed": 300,
                 "damage_min": 6, "damage_max": 10, "damage_type": 2, "damage_area": 40,
                 "animations": {"fixed_frame": FIREBALL}}
# Only the barracks' men draw the dragon out: a rider carried along a road elsewhere finds no target.
FLY_ATTACK = {"key": "boss_viking_dragon_fly_attack", "id": "fly_attack", "type": 1, "cooldown": 12, "range": 1200,
              "includes_targets": ["footman"], "animation_in": "attackIn", "animation_loop": "attackLoop",
              "animation_out": "attackOut", "proyectile": FIREBALL_SHOT, "shoot_position": point(30, 20),
              "shoot_position_flipped": point(-30, 20)}
# The stage switch after the third wave: the rider jumps off, his dragon flies away, the horn breaks the
# camouflage open and the ice dragon comes out with him on its back; its cannons stand by the lower road.
CAMOUFLAGE = "dragon_camouflage.png"
CAMOUFLAGE_PLACE = (200, 480)
CRACKS_FILE = "dragon_camouflage_grietas_animations.plist"
SHARD_FILE = "dragon_camouflage_iceshards_animations.plist"
SPIKES = "asset_spikes_over_boss.png"
BREAK_SOUND = "dragon_ground_break"
OUT_TEXTS = {"VIKING_OUT_1": "Enough of this!", "VIKING_OUT_2": "Wake up, my beauty!",
             "ICE_DRAGON_TAUNT": "Who disturbs my sleep?"}
CANNON_FILES = {"cannon": "battle_cannon_anim.plist", "fx": "battle_fx_anim.plist", "guy": "battle_traffic_guy_anim.plist"}
CANNONS = {"key": "cannon_controller", "id": "cannons", "delay_shoot": 1,
           "cannon1": battle.cannon(battle.CANNONS[1], {"broken_on_shoot": 3}, CANNON_FILES),
           "cannon2": battle.cannon(battle.CANNONS[0], {"change_dragon": True, "flipped_x_cannon": True},
                                    CANNON_FILES)}
OUT = {"key": "boss_viking_dragon_out_controller", "id": "out_controller", "wave_start": 3,
       "show_wave_flags_delay": 0, "out_taunts": [line(0.5, "VIKING_OUT_1"), line(2, "VIKING_OUT_2")],
       "sound_horn": {"id": HORN_SOUND}, "sound_break": {"id": BREAK_SOUND},
       "taunt_position": point(300, 700), "unit_position": point(344, 660), "show_dragon_taunt": "ICE_DRAGON_TAUNT",
       "cannon_controller": CANNONS}
# The rider's own waves, asleep until the second stage.
RIDER_LAUNCH = {"key": "launch_waves", "id": "rider_launch_waves", "dummy": True, "cooldown": 16,
                "spawns": ["ice_dragon_grunts"]}
RIDER_SKILLS = [TAUNT, INTRO, FLY_ATTACK, OUT, RIDER_LAUNCH]
# The grunts the ice dragon and the rider call come down the lower road, where the barracks and the towers stand.
GRUNTS = [dict(entry, config=dict(entry["config"], path=0)) for entry in ice.GRUNTS]
CUSTOM_SPAWNERS = dict(ice.CUSTOM_SPAWNERS, events={"ice_dragon_grunts": GRUNTS})

HORN_TYPE = "dragon_ground_horn"
HORN = {"key": "fx_with_animation", "animations": {"animations_file": HORN_FILE}, "subtype": "idle",
        "destroy_after_anim": False,
        "skills": [{"key": "horn", "id": "horn", "type": 2, "run_on_events": ["on_wave"],
                    "horn_sound": {"id": HORN_SOUND}}]}
STAIRS_SKILL = {"key": "boss_viking_stairs_anim", "id": "stairs", "type": 1, "wave_start": 2,
                "stairs_object": {"key": "fx_with_animation", "type": "dragon_ground_stairs", "single_frame": STAIRS,
                                  "destroy_after_anim": False,
                                  "anchor": point(0.5, 0.1)}}
WALKER_KIND = Kind(WALKER, "Viking", "knight", (150, 120, 70), 24,
                   {"army_type": 0, "walk_type": 2, "can_be_targeted": False, "health": 100, "skulls": 0, "gold": 0,
                    "speed": 0, "skills": [STAIRS_SKILL]}, FOLDER, dict(BASIC, climb=4))


def objects():
    dragon = {"type": VIKING, "id": VIKING, "is_unit": True, "army_type": 0, "add_on_init": True,
              "layer": "entities", "run_on_level_start": True, "position": point(*DRAGON_START),
              # On this ground the dragon keeps to the air over its perch: no road, no towers' aim.
              "inherited_config": {"walk_type": 2, "speed": 0, "can_be_targeted": False}}
    walker = {"type": WALKER, "id": "stairs_viking", "is_unit": True, "army_type": 0, "add_on_init": True,
              "layer": "entities", "position": point(*WALKER_PLACE)}
    horn = {"type": HORN_TYPE, "id": "horn", "position": point(*HORN_PLACE), "run_on_waves": True}
    camouflage = {"key": "fx_with_animation", "id": "dragon_camouflage", "layer": "decals", "single_frame": CAMOUFLAGE,
                  "destroy_after_anim": False, "anchor": point(0, 0), "position": point(*CAMOUFLAGE_PLACE)}
    return [dragon, horn, walker, camouflage]


def horn_frame(animation, index, frames):
    """A horn on its stand, raised while it is blown, with sound lines while it plays."""
    def paint(c):
        t = index / max(1, frames - 1)
        lift = {"toPlay": 8 * t, "playLoop": 8, "outPlay": 8 * (1 - t)}.get(animation, 0)
        c.rect(c.w / 2 - 3, c.h * 0.5, 6, c.h * 0.5 - 2, (110, 80, 50), INK, 1)
        c.polygon([(c.w * 0.2, c.h * 0.45 - lift), (c.w * 0.8, c.h * 0.3 - lift), (c.w * 0.8, c.h * 0.55 - lift)],
                  (230, 210, 160), INK, 1.2)
        if animation in ("warn", "playLoop"):
            for step in (0, 1):
                x = c.w * 0.85 + 3 * step + 2 * (index % 2)
                c.line([(x, c.h * 0.25 - lift), (x, c.h * 0.6 - lift)], (250, 240, 120), 1.5)
    return paint


def stairs_frame(c):
    """Steps one over the other."""
    for y in range(4, 86, 14):
        c.rect(4, y, c.w - 8, 6, (140, 110, 80), INK, 1)


def walker_frame(kind, animation, index, frames):
    """Climbing, the viking reaches up with both hands in turn."""
    base = figure(Kind(kind.key, kind.name, kind.shape, kind.colour, kind.size, kind.settings, kind.folder,
                       {"idle": 1}), "idle", 0)

    def paint(c):
        base(c)
        reach = 6 if index % 2 else 2
        c.line([(c.w / 2 - 8, 14), (c.w / 2 - 8, 14 - reach)], INK, 2)
        c.line([(c.w / 2 + 8, 14), (c.w / 2 + 8, 14 - (8 - reach))], INK, 2)
    return paint


def camouflage_frame(c):
    """A snowy mound the ice dragon sleeps under."""
    c.ellipse(c.w / 2, c.h * 0.45, c.w / 2 - 4, c.h * 0.42, (225, 235, 245), INK, 2)
    c.ellipse(c.w * 0.35, c.h * 0.55, c.w * 0.2, c.h * 0.15, (200, 215, 235))


def crack(animation, index, frames):
    def paint(c):
        grow = (index + 1) / frames
        for x0, y0, x1, y1 in ((90, 135, 150, 100), (150, 100, 230, 120), (150, 100, 140, 40), (230, 120, 270, 170)):
            c.line([(x0, c.h - y0), (x0 + (x1 - x0) * grow, c.h - (y0 + (y1 - y0) * grow))], (60, 90, 130), 3)
    return paint


def shard(animation, index, frames):
    def paint(c):
        t = index / max(1, frames - 1)
        r = 6 + 6 * t
        c.polygon([(c.w / 2, c.h / 2 - r), (c.w / 2 + r * 0.6, c.h / 2), (c.w / 2, c.h / 2 + r),
                   (c.w / 2 - r * 0.6, c.h / 2)], (200, 230, 255, int(255 * (1 - 0.7 * t))), INK, 1)
    return paint


def stage_switch(content, sheet):
    """The camouflage, its cracks and shards, the spikes pinned with the rider, the lines and the break's sound."""
    sheet.add(CAMOUFLAGE, 320, 220, camouflage_frame)
    sheet.add(SPIKES, 24, 30, lambda c: c.polygon([(2, c.h - 2), (c.w / 2, 2), (c.w - 2, c.h - 2)],
                                                 (210, 230, 250), INK, 1.2))
    files = [animations(content, sheet, "dragon_camouflage_grietas", {"run": 6}, (320, 220), crack, CRACKS_FILE),
             animations(content, sheet, "dragon_camouflage_iceshards", {"run": 8}, (30, 30), shard, SHARD_FILE)]
    for key, text in sorted(OUT_TEXTS.items()):
        content.text(key, text)
    content.sounds.add(BREAK_SOUND, audio.noise(0.8, 0.45, release=0.3, seed=144, smooth=0.6), "Fx/Levels",
                       ("levels",))
    return files


def build(content):
    sheet = content.sheet(SHEET, "Gameplay/Levels")
    switch_files = stage_switch(content, sheet)
    figure_animations(content, sheet, "dragon_ground_horn", HORN_ANIMATIONS, (36, 44), horn_frame, HORN_FILE)
    sheet.add(FIREBALL, 16, 16, lambda c: c.circle(c.w / 2, c.h / 2, c.w / 2 - 1, (250, 120, 30), INK, 1))
    sheet.add(STAIRS, 40, 90, stairs_frame)
    settings_file(content, "commons_settings.plist")[HORN_TYPE] = HORN
    units = settings_file(content, "units_settings.plist")
    units.setdefault(SECTION, {})[WALKER] = unit_settings(content, WALKER_KIND)
    walker_file = add_kind_frames(content, sheet, WALKER_KIND, walker_frame)
    # The rider is the boss ground's; the fight gives it its skills.
    units["boss_ground"][RIDER]["skills"] = [dict(skill) for skill in RIDER_SKILLS]
    for key, text in sorted(TEXTS.items()):
        content.text(key, text)
    content.sounds.add(HORN_SOUND, audio.tone([146.8, 220.0], 1.2, 0.35, attack=0.1, release=0.4, sweep=1.05),
                       "Fx/Levels", ("levels",))

    waves = [road_wave([spawn("grunt", 4, 40)]), road_wave([spawn("grunt", 5, 40)]),
             road_wave([spawn("grunt", 5, 30)])]
    proving_ground(content, LEVEL, "Dragon ground", holder_types=HOLDER_TYPES, holders=HOLDERS, objects=objects(),
                   wave_list=waves, mode_extras={"intro_cutscene": True, "custom_spawners": CUSTOM_SPAWNERS})
    content.asset_group(GAME_LIST, ("common",), textures=[SHEET], animations=[HORN_FILE, walker_file])
    content.asset_group(GAME_LIST, ("level_%d" % LEVEL,), textures=[RACE_SHEET, COMMON_SHEET, ice.SHEET, battle.SHEET],
                        animations=[ARCHERS.level1 + "_anim.plist", ARCHER_FILE, MUZZLE_FLASH_FILE, ice.SMOKE_FILE,
                                    ice.BREATH_FILE] + switch_files + sorted(CANNON_FILES.values()),
                        sounds=[battle.SOUNDS])
