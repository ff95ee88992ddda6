"""Skill ground 17 (level 141): the overcharge crystal and its infusers, two carnivorous plants, a steam golem
and its tinker, on the skill-ground template.

An enemy crystal stands beside the lower road where the enemies come in. Ten seconds into the level it opens,
and the first infuser that passes stops, channels a ray into it for three loops and charges it; a second later
the crystal shoots a ray up and brings rays down on two of the player's towers, blocking them for a while.
Two carnivorous plants by the lower road wake with the first wave and sleep through the third: awake, each
catches an enemy that walks past with its tongue, swallows it and spits it out onto the upper road, where it
comes back sick. On the upper road a steam golem does not die of its wounds but overheats; the tinker behind it
repairs it back to half its health, and an unrepaired golem blows up after 8 s. Last comes the grand troll:
within 30 and then 12 nodes of the lower road's end, where the barracks' footmen stand, it smashes the two plants.
"""

import math

from .. import audio
from .gui import GAME_LIST
from .settings import settings_file
from .skill_ground import ROADS_Y, point, proving_ground, road_enemy as enemy, road_wave, spawn
from .skill_ground_18 import creature
from .sounds import GAMEPLAY_LIST
from .towers import (ARCHERS, ARCHER_FILE, BARRACKS, COMMON_SHEET, INK, MUZZLE_FLASH_FILE, RACE_SHEET, TowerKind,
                     kind_animations, proving_holder)
from .units import Kind, add_kind_frames, figure, unit_settings

LEVEL = 141
NAME = "skill ground 17"
SHEET = "skill_ground_17"
FOLDER = "Levels"
LOWER, UPPER = ROADS_Y
SECTION = "skill_ground_17"
HOLDER_TYPE = "sample_skill_17_holder"
CRYSTAL_TYPE = "sample_crystal"
CRYSTAL_KIND = TowerKind("", CRYSTAL_TYPE, "Crystal", "C", (120, 60, 160), "tall", 0, CRYSTAL_TYPE)
CRYSTAL_FILE = CRYSTAL_TYPE + "_anim.plist"
# The crystal's site comes first, beside the lower road where the enemies come in; build sites for arrow
# towers line both roads.
HOLDERS = ((240, LOWER + 70), (380, LOWER - 70), (600, LOWER - 70), (820, LOWER - 70), (500, UPPER + 70),
           (760, UPPER - 70), (990, LOWER + 50))
PLANTS = ((480, LOWER + 60), (680, LOWER + 60))
# The last site, by the lower road's end, takes the barracks: its footmen there keep the troll's blows coming.
BARRACKS_SITE = 6
ACHIEVEMENT_NO_REPAIR = "BQ7_ACHIEVEMENT_MOUSETHON"

RAY_FRAME = "overcharge_crystals_ray_main.png"
GLOW_STEM = "overcharge_crystals_ray_loop"
GLOW_FILE = GLOW_STEM + "_animations.plist"
INFUSE_RAY_FRAME = "sample_infuse_ray.png"
REPAIR_RAY_FRAME = "sample_repair_ray.png"
TONGUE_FRAME = "sample_plant_tongue.png"
SPIT_FRAME = "sample_plant_spit.png"
BLAST_FRAME = "sample_crystal_blast.png"
STEAM_FRAME = "sample_steam_puff.png"

# --- the skills --------------------------------------------------------------------------------------------

CRYSTAL_BLOCK = {"key": "tower_block", "id": "crystal_block", "duration": 8}
CRYSTAL = {"key": "overcharge_crystal", "cooldown": 10, "charged_to_shoot_delay": 1, "shoot_action_time": 0.5,
           "max_targets": 2, "modifier": dict(CRYSTAL_BLOCK), "explosion": {"type": "sample_crystal_blast", "layer": "top"}}


def beam(frame, extra=None):
    settings = {"type": "ray", "live_forever": True, "hit_time": 0, "rotation": {"type": 1},
                "animations": {"fixed_frame": frame}}
    settings.update(extra or {})
    return settings


INFUSER = {"key": "infuser_charge_crystal", "range": 300, "loop_time": 3, "cooldown": 1, "animation_loop": "infuse",
           "ray": beam(INFUSE_RAY_FRAME), "ray_offset": point(10, 24), "sound_loop": {"id": "sample_infuse_hum"},
           "sound_end": {"id": "frog_infuser_crystal_charged"}}
OVERHEAT = {"key": "overheat", "type": 2, "duration": 8, "repair_loop_times": 3, "health_percentage": 0.5,
            "animation_start": "overheat", "animation_loop": "glow", "fx": {"type": "sample_steam_puff"}, "layer": "top",
            "sound_loop": {"id": "sample_steam_hiss"}, "sound_death": {"id": "sample_golem_burst"}}
# Its machines are of its own side and lie dead while they overheat.
REPAIR = {"key": "repair", "range": 150, "ray": beam(REPAIR_RAY_FRAME), "ray_offset": point(10, 16), "action_time": 0.3,
          "achievement_no_repair": ACHIEVEMENT_NO_REPAIR, "target_army": 1, "targets_dead_units": True, "cooldown": 1,
          "animation_loop": "repair", "flip_toward_target": True, "sound_repair": {"id": "sample_repair_clank"}}

SICKNESS = {"key": "damage_over_time", "id": "plant_sickness", "damage": 1, "tick_time": 1, "duration": 3}
TONGUE = {"type": "ray", "duration": 0.5, "hit_time": 0.4, "rotation": {"type": 1}, "animations": {"fixed_frame": TONGUE_FRAME}}
SPIT = {"type": "parabole", "t1": 30, "step": 30, "g": -1.0, "warn_skill": "carnivorous_plant_teleport",
        "animations": {"fixed_frame": SPIT_FRAME}}
PLANT_SKILLS = [
    {"key": "carnivorous_plant_controller"},
    {"key": "carnivorous_plant_teleport", "dummy": True, "cooldown": 4, "min_units": 1, "max_units": 1,
     "teleport_config": {"delay_out": 0.5, "duration": 0.5, "modifier_sickness": dict(SICKNESS)},
     "shoot_position": point(-8, 40), "shoot_position_flipped": point(8, 40), "proyectile": TONGUE,
     "animation_start": "catch", "action_time": 0.2, "flip_toward_target": True},
    {"key": "carnivorous_plant_spit", "type": 2, "shoot_position": point(-8, 40), "shoot_position_flipped": point(8, 40),
     "proyectile": SPIT, "animation_start": "spit", "action_time": 0.1},
    {"key": "modifier_on_target", "id": "carnivorous_plant_venom", "dummy": True, "range": 160, "cooldown": 5,
     "action_time": 0.1, "animation_start": "venom",
     "modifiers": {"key": "damage_over_time", "id": "plant_venom", "damage": 2, "tick_time": 0.5, "duration": 2}},
    {"key": "unit_animation", "id": "idle_anim", "dummy": True, "cooldown": 3, "animation_start": "awake"},
    {"key": "unit_animation", "id": "active_mode", "type": 2, "animation_start": "wake"},
    {"key": "unit_animation", "id": "inactive_mode", "type": 2, "animation_start": "doze"},
]


def plant_entry(index, x, y, destinations):
    """A plant of the level: its ids, its tongue reaching the road below it, where it sends what it catches."""
    reaches = [{"range": 120, "range_center_offset": point(0, -60)}, {"range": 120, "range_center_offset": point(40, -60)}]
    return {"type": "sample_flytrap", "id": "carnivorous_plant_%d" % index, "is_unit": True, "army_type": 1,
            "add_on_init": True, "layer": "entities", "position": point(x, y),
            "inherited_config": {"teleport_position": destinations, "waves_activation": [True, True, False],
                                 "tongue_origin_ranges": reaches}}


UNITS = (
    creature("sample_flytrap", "Flytrap", "round", (70, 140, 60), 36, PLANT_SKILLS, {"health": 500},
             {"sleep": 2, "wake": 4, "doze": 4, "catch": 8, "spit": 6, "awake": 4, "venom": 6}),
    enemy("sample_infuser", "Infuser", "round", (110, 80, 170), 26, 40, 30, [INFUSER], {"infuse": 10}),
    enemy("sample_steam_golem", "Steam Golem", "block", (120, 120, 130), 38, 40, 20, [OVERHEAT],
          {"overheat": 6, "glow": 4}, {"fade_time": 0.5, "gold": 12}),
    enemy("sample_tinker", "Tinker", "round", (170, 140, 70), 24, 40, 18, [REPAIR], {"repair": 10}),
)
MARKS = {"sleep": (120, 140, 220), "wake": (250, 230, 120), "doze": (120, 140, 220), "catch": (220, 70, 100),
         "spit": (170, 210, 80), "awake": (250, 230, 120), "venom": (150, 220, 60), "infuse": (190, 120, 250),
         "overheat": (250, 120, 40), "glow": (250, 80, 30), "repair": (120, 200, 250)}


def cast_frame(kind, animation, index, frames):
    """The figure at rest with a mark of what it does: closed eyes asleep, a tongue, a glow, sparks."""
    rest = Kind(kind.key, kind.name, kind.shape, kind.colour, kind.size, kind.settings, kind.folder, {"idle": 1})
    base = figure(rest, "idle", 0)
    t = index / max(1, frames - 1)

    def paint(c):
        base(c)
        cx, ground = c.w / 2, c.h - 3
        colour = MARKS[animation]
        if animation in ("sleep", "doze"):
            c.text(cx + kind.size * 0.3, ground - kind.size, "z", 9, colour, INK, 0.8)
        elif animation in ("catch", "spit"):
            reach = kind.size * 0.5 * math.sin(math.pi * t)
            c.line([(cx, ground - kind.size * 0.5), (cx - 4 - reach, ground - kind.size * 0.45)], colour + (230,), 3)
        else:
            radius = 2 + 5 * math.sin(math.pi * t)
            c.circle(cx + kind.size * 0.3, ground - kind.size * 0.9, radius, colour + (210,), INK, 0.8)
    return paint


def crystal_painter(animation, index, frames):
    glow = {"idle": 0.2, "charging": 0.5 + 0.3 * (index % 2), "charged": 1.0, "shoot": 1.0 - index / max(1, frames)}
    light = glow[animation]

    def paint(c):
        cx, ground = c.w / 2, c.h - 4
        c.ellipse(cx, ground - 2, c.w * 0.36, 5, (40, 30, 50, 140))
        fill = tuple(int(v + (255 - v) * light * 0.6) for v in CRYSTAL_KIND.colour)
        c.polygon([(cx, 4), (cx + 16, ground - 24), (cx, ground - 4), (cx - 16, ground - 24)], fill, INK, 1.6)
        if light > 0.3:
            c.circle(cx, 14, 3 + 5 * light, (240, 220, 255, int(200 * light)))
    return paint


def beam_frame(colour):
    def paint(c):
        c.rect(0, 1, c.w, c.h - 2, colour + (200,))
    return paint


def glow_frame(index):
    def paint(c):
        c.rect(c.w * 0.25, 0, c.w * 0.5, c.h, (230, 200, 255, 90 + 40 * (index % 2)))
    return paint


def ray_frame(c):
    c.rect(0, 0, c.w, c.h, (240, 220, 255, 230))


def blast(c):
    c.star(c.w / 2, c.h / 2, c.w / 2 - 1, c.w / 5, points=8, fill=(200, 140, 250, 230))


def steam(c):
    for dx, dy, r in ((0, 0, 7), (6, -5, 5), (-5, -7, 4)):
        c.circle(c.w / 2 + dx, c.h / 2 + dy + 3, r, (230, 230, 230, 170), (150, 150, 150, 200), 0.8)


def spit(c):
    c.circle(c.w / 2, c.h / 2, c.w / 2 - 1, (150, 200, 70, 230), INK, 1)


def waves():
    """The infuser and grunts for the plants on the lower road; then grunts again, and on the upper road the
    golem with its tinker; last the troll."""
    return [road_wave([spawn("sample_infuser", 1, 40), spawn("grunt", 5, 45)]),
            {"interval": 300, "flagDelay": 60,
             "subwaves": [{"interval": 0, "path_index": 0, "spawns": [spawn("grunt", 4, 45)]},
                          {"interval": 0, "path_index": 1,
                           "spawns": [spawn("sample_steam_golem", 1, 50), spawn("sample_tinker", 1, 0)]}]},
            road_wave([spawn("sample_grand_troll", 1, 0)])]


def sounds(content):
    for name, samples in (("frog_infuser_crystal_charged", audio.tone([880.0, 1320.0], 0.3, 0.3, sweep=1.5)),
                          ("frog_infuser_crystal_bolt-loopstart", audio.noise(0.35, 0.4, seed=23, smooth=0.5)),
                          ("sample_infuse_hum", audio.tone([330.0, 495.0], 0.6, 0.2)),
                          ("sample_steam_hiss", audio.noise(0.6, 0.25, seed=29, smooth=0.2)),
                          ("sample_golem_burst", audio.noise(0.4, 0.5, seed=31, smooth=0.9)),
                          ("sample_repair_clank", audio.tone([1200.0, 900.0], 0.12, 0.3, sweep=0.7))):
        content.sounds.add(name, samples, "Fx/Levels", ("fx",))
        content.sound_list(GAMEPLAY_LIST)[name] = True


def build(content):
    sheet = content.sheet(SHEET, "Gameplay/Levels")
    units = settings_file(content, "units_settings.plist").setdefault(SECTION, {})
    files = []
    for kind in UNITS:
        files.append(add_kind_frames(content, sheet, kind, cast_frame))
        units[kind.key] = unit_settings(content, kind)

    for name, w, h, painter in ((RAY_FRAME, 8, 2, ray_frame), (INFUSE_RAY_FRAME, 16, 4, beam_frame((190, 120, 250))),
                                (REPAIR_RAY_FRAME, 16, 4, beam_frame((120, 200, 250))),
                                (TONGUE_FRAME, 16, 4, beam_frame((220, 70, 100))), (SPIT_FRAME, 12, 12, spit),
                                (BLAST_FRAME, 48, 48, blast), (STEAM_FRAME, 26, 24, steam)):
        sheet.add(name, w, h, painter)
    glow = {}
    for index in range(2):
        frame = "%s_%04d.png" % (GLOW_STEM, index + 1)
        sheet.add(frame, 16, 115, glow_frame(index))
    glow[GLOW_STEM] = {"prefix": GLOW_STEM, "fromIndex": 1, "toIndex": 2}
    content.plist("Animations/%s/%s" % (FOLDER, GLOW_FILE), {"animations": glow})
    files.append(GLOW_FILE)
    files.append(kind_animations(content, sheet, CRYSTAL_KIND, {"idle": 1, "charging": 2, "charged": 2, "shoot": 18},
                                 crystal_painter, FOLDER))

    commons = settings_file(content, "commons_settings.plist")
    commons["sample_crystal_blast"] = {"key": "fx_with_animation", "single_frame": BLAST_FRAME}
    commons["sample_steam_puff"] = {"key": "fx_with_animation", "single_frame": STEAM_FRAME}
    sounds(content)

    grounds = settings_file(content, "towers_settings.plist").setdefault("proving_grounds", {})
    grounds[CRYSTAL_TYPE] = {
        "animations": {"animations_file": CRYSTAL_FILE}, "anchor": {"x": 0.5, "y": 0.1}, "can_be_selected": False,
        "info": {"name": content.text("TOWER_SAMPLE_CRYSTAL_NAME", "Crystal")}, "hit_position": point(0, 66),
        "skills": [dict(CRYSTAL)]}
    grounds[HOLDER_TYPE] = proving_holder(content, [
        {"action_type": "upgrade_tower", "action_key": kind.level1, "image": kind.icon, "ghost_image": kind.ghost}
        for kind in (ARCHERS, BARRACKS)])

    objects = [plant_entry(1, PLANTS[0][0], PLANTS[0][1], [{"path": 1, "node": 40}, {"path": 0, "node": 20}]),
               plant_entry(2, PLANTS[1][0], PLANTS[1][1], [{"path": 1, "node": 70}])]
    holder_types = {index: HOLDER_TYPE for index in range(1, len(HOLDERS))}
    holder_types[0] = CRYSTAL_TYPE
    proving_ground(content, LEVEL, "Skill ground 17", holder_types=holder_types, holders=HOLDERS, objects=objects,
                   wave_list=waves(), holder_extras={0: {"army": 0}})
    content.asset_group(GAME_LIST, ("common",), textures=[SHEET], animations=files)
    content.asset_group(GAME_LIST, ("level_%d" % LEVEL,), textures=[RACE_SHEET, COMMON_SHEET],
                        animations=[ARCHERS.level1 + "_anim.plist", ARCHER_FILE, MUZZLE_FLASH_FILE])
