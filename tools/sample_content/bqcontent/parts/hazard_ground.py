"""The hazard ground (level 156): stage hazards and events on six roads, bottom to top; the third road is closed
until an iceberg opens it.

At 8 s two vents by the second road erupt: one into an ice peak that strikes two grunts for a share of their
health (the vent's level, 1, replaces the peak's own, so it takes 10 %), the other into a geyser that blows up the
grunts in its reach. The iceberg drifts in at the bottom right, shakes the field, splashes, cracks the ground and opens the
third road 3.4 s in. Two roots beside the first road burst out of their holes while grunts pass and sink back a
second after. At 10 s an elf archer of the enemies climbs out of a hole between the first two roads and shoots
at the hero until 40 s, when it climbs back; nothing aims at it and the level does not wait for it. A skier and
a yeti stand at the start of the top road and run it 20 s after the first wave and every 20 s; a tap on either
has the yeti catch and eat the skier, which moves the yeti achievement on. A boss pool bubbles by the fourth
road, adding a bubbling pool behind itself at once and another 2 s in, and a troll skater and its mast play
their scenes at the top right. Archer towers stand past the middle of the first three roads.

Coordinates are level points, y up, 1024 x 768 like the stage.
"""

import math

from .. import audio
from ..art import shade
from .gui import GAME_LIST
from .settings import WALK_PATH, settings_file
from .skill_ground import (GRASS, NODE_SPACING, ROAD, ROAD_HALF_WIDTH, SIDE_OFFSET, STAGE_H, STAGE_W,
                           figure_animations, point, road_wave, spawn)
from .towers import ARCHERS, ARCHER_FILE, COMMON_SHEET, INK, MUZZLE_FLASH_FILE, RACE_SHEET
from .units import ANIMATIONS as BASIC, SHADOW_FRAME, Kind, add_kind_frames, figure, unit_settings

LEVEL = 156
NAME = "hazard ground"
SHEET = "hazard_ground"
# The units' pictures load with every level, as the other grounds' units do: any level may make them.
UNIT_SHEET = "hazard_units"
FOLDER = "Levels"
SOUNDS = "sounds_hazard_ground.plist"
# Six roads, bottom to top; path i is ROADS_Y[i]. The top road, the yeti's, starts inside the stage.
ROADS_Y = (100, 220, 340, 460, 580, 700)
YETI_ROAD_START = 160
CLOSED_ROAD = 2
HOLDERS = ((460, 165), (700, 280), (580, 400), (820, 160))
HERO = (610, 150)

PEAK_VENT = (200, ROADS_Y[1] + 10)
GEYSER_VENT = (70, ROADS_Y[1] - 10)
ROOTS = ((250, ROADS_Y[0] + 28), (450, ROADS_Y[0] - 28))
ICEBERG_START = (1000, -80)
POOL = (160, 520)
# The elf hole's pictures stand where its stage has them, wherever the object is placed.
ELF_HOLE = (528, 205)

ICEBERG_FRAME = "Stage8_iceberg.png"
ELF_HOLE_FRAME = "stage13_elf_hole.png"
ELF_FILE = "stage13_elf_top_animations.plist"
MAST_FILE = "stage_7_mast_animations.plist"
SKATER_FILE = "stage_7_skater_animations.plist"
SHOT_FRAME = "hazard_arrow.png"
ROOT_SOUND = "hazard_root_creak"
YETI_ACHIEVEMENT = "BQ7_ACHIEVEMENT_SKIYETI"

# Frames of 0.033 s per animation: (stem, file or None for "<stem>_anim.plist", frames by animation, size).
OBJECTS = (
    ("hazard_vent", None, {"run": 30}, (60, 30)),
    ("hazard_peak", None, {"run": 8}, (60, 80)),
    ("hazard_geyser", None, {"run": 24}, (50, 110)),
    ("hazard_iceberg", None, {"splash": 12, "terrainCrack": 10}, (90, 50)),
    ("hazard_root_hole", None, {"intro": 6, "idle": 2}, (50, 24)),
    ("hazard_root", None, {"intro": 6, "idle": 2, "introLoop": 10, "loop": 8, "out": 10}, (50, 60)),
    ("hazard_pool", None, {"run": 6}, (90, 40)),
    ("hazard_bubble", None, {"run": 6}, (40, 24)),
    ("stage13_elf_top", ELF_FILE, {"open": 8, "close": 8}, (60, 40)),
    ("stage_7_mast", MAST_FILE, {"idle": 4, "hit": 10}, (40, 120)),
    ("stage_7_skater", SKATER_FILE, {"skaterHit": 16, "skaterRun": 16}, (60, 60)),
)

ARROW = {"type": "parabole", "t1": 18, "step": 30, "g": -1.5, "towards_unit": True, "damage_min": 1, "damage_max": 2,
         "damage_type": 0, "animations": {"fixed_frame": SHOT_FRAME}, "rotation": {"type": 1}}
ARCHER_SHOT = {"key": "range_unit", "id": "elf_shot", "range": 220, "cooldown": 2, "action_time": 0.2,
               "animation_start": "shoot", "shoot_position": point(0, 24), "proyectile": ARROW}
# The two runners of the top road: the player's, standing apart from every fight.
RUNNER = {"health": 50, "armor": 0, "skulls": 0, "gold": 0, "walk_type": WALK_PATH, "block_type": 2,
          "can_be_targeted": False, "touch_offset": 14, "shadow": {"sprite": SHADOW_FRAME}, "height": 0}
UNITS = (
    Kind("yeti_ski", "Skier", "knight", (200, 60, 60), 24, dict(RUNNER, speed=70), FOLDER, BASIC),
    Kind("yeti", "Yeti", "block", (235, 240, 250), 34, dict(RUNNER, speed=60), FOLDER, dict(BASIC, eat=16)),
    Kind("elf_hole_archer", "Elf Archer", "knight", (80, 150, 70), 26,
         {"health": 30, "armor": 0, "speed": 0, "skulls": 0, "gold": 0, "walk_type": 2, "block_type": 2,
          "can_be_targeted": False, "shadow": {"sprite": SHADOW_FRAME}, "height": 0, "skills": [ARCHER_SHOT]},
         FOLDER, dict(BASIC, out=12, look=10, end=12, shoot=9)),
)


# --- pictures ----------------------------------------------------------------------------------------------

def stage(c):
    c.fill(shade(GRASS, 1.05))
    # Snow over the upper half, where the yeti runs.
    c.rect(0, 0, STAGE_W, STAGE_H - 400, (226, 232, 240))
    for index, road_y in enumerate(ROADS_Y):
        y = STAGE_H - road_y
        left = YETI_ROAD_START if index == len(ROADS_Y) - 1 else 0
        colour = (150, 170, 190) if index == CLOSED_ROAD else ROAD
        c.rect(left, y - ROAD_HALF_WIDTH - 3, STAGE_W - left, 2 * ROAD_HALF_WIDTH + 6, shade(colour, 0.7))
        c.rect(left, y - ROAD_HALF_WIDTH, STAGE_W - left, 2 * ROAD_HALF_WIDTH, colour)
    # The sea the iceberg comes from.
    c.polygon([(640, STAGE_H), (STAGE_W, STAGE_H), (STAGE_W, STAGE_H - 90), (760, STAGE_H - 40)], (70, 120, 190))
    for x, y in HOLDERS:
        c.ellipse(x, STAGE_H - y, 34, 18, shade(GRASS, 0.8))
    c.text(STAGE_W / 2, STAGE_H / 2 + 30, "Hazard ground", 18, (240, 240, 220), INK, 1.2)


def object_frame(stem, animation, index, frames):
    """Each hazard a shape of its own: its animation swells, rises, bursts or sways."""
    t = index / max(1, frames - 1)

    def paint(c):
        w, h = c.w, c.h
        if stem == "hazard_vent":
            c.ellipse(w / 2, h / 2, w / 2 - 3, h / 2 - 4, (80, 60, 50), INK, 1.2)
            c.ellipse(w / 2, h / 2, (w / 2 - 8) * (0.5 + 0.5 * math.sin(math.pi * t)), 4, (240, 120, 40, 220))
        elif stem == "hazard_peak":
            top = 6 + 20 * (1 - t) if index < frames else 6
            c.polygon([(6, h - 4), (w / 2, top), (w - 6, h - 4)], (200, 230, 250), INK, 1.5)
            c.polygon([(w / 2 - 8, top + 20), (w / 2, top), (w / 2 + 8, top + 20)], (255, 255, 255))
        elif stem == "hazard_geyser":
            column = (h - 10) * math.sin(math.pi * t)
            c.rect(w / 2 - 8, h - 6 - column, 16, column + 2, (150, 210, 250, 220))
            c.ellipse(w / 2, h - 6 - column, 14, 8, (230, 245, 255, 230), INK, 1)
            c.ellipse(w / 2, h - 5, w / 2 - 4, 4, (60, 90, 120), INK, 1)
        elif stem == "hazard_iceberg":
            if animation == "splash":
                c.ellipse(w / 2, h / 2, (w / 2 - 2) * (0.3 + 0.7 * t), (h / 2 - 2) * (0.3 + 0.7 * t),
                          (220, 240, 255, int(230 * (1 - t)) + 20), INK, 1)
            else:
                c.line([(6, h / 2), (w / 3, h / 2 - 8 * t), (2 * w / 3, h / 2 + 6 * t), (6 + (w - 12) * t, h / 2)],
                       (50, 40, 30), 2)
        elif stem == "hazard_root_hole":
            c.ellipse(w / 2, h / 2, (w / 2 - 2) * (0.4 + 0.6 * t if animation == "intro" else 1.0), h / 2 - 3,
                      (50, 35, 20), INK, 1)
        elif stem == "hazard_root":
            rise = {"intro": 0.0, "idle": 0.0, "introLoop": t, "loop": 1.0, "out": 1.0 - t}[animation]
            sway = 6 * math.sin(2 * math.pi * t) if animation == "loop" else 0
            top = h - 8 - (h - 16) * rise
            c.polygon([(w / 2 - 7, h - 6), (w / 2 + sway, top), (w / 2 + 7, h - 6)], (110, 80, 50), INK, 1.2)
        elif stem in ("hazard_pool", "hazard_bubble"):
            colour = (90, 40, 120) if stem == "hazard_pool" else (140, 70, 170)
            c.ellipse(w / 2, h / 2, w / 2 - 3, h / 2 - 3, colour + (220,), INK, 1.2)
            c.circle(w / 3 + 6 * t, h / 2, 3 + 2 * t, (200, 160, 230, 200))
        elif stem == "stage13_elf_top":
            opening = t if animation == "open" else 1 - t
            c.ellipse(w / 2, h / 2, (w / 2 - 2) * (0.2 + 0.8 * opening), h / 2 - 4, (40, 30, 20), INK, 1)
        elif stem == "stage_7_mast":
            lean = 10 * math.sin(math.pi * t) if animation == "hit" else 0
            c.line([(w / 2, h - 2), (w / 2 + lean, 8)], (110, 80, 50), 4)
            c.polygon([(w / 2 + lean, 10), (w - 4 + lean, 24), (w / 2 + lean, 38)], (220, 60, 50), INK, 1)
        elif stem == "stage_7_skater":
            if animation == "skaterHit":
                tilt = 40 * t
                c.ellipse(w / 2 + tilt / 4, h - 10, 14, 5, (150, 190, 220))
                c.circle(w / 2 + tilt / 2, h / 2 + tilt / 4, 10, (90, 130, 70), INK, 1.2)
            else:
                c.line([(6 + (w - 12) * t, h - 4), (18 + (w - 12) * t, h - 4)], INK, 2)
                c.circle(12 + (w - 24) * t, h / 2, 10, (90, 130, 70), INK, 1.2)
    return paint


def unit_extra(kind, animation, index, frames):
    """The figure at rest with its pose over it: the yeti's jaws, the archer climbing, looking and shooting."""
    rest = figure(Kind(kind.key, kind.name, kind.shape, kind.colour, kind.size, kind.settings, kind.folder,
                       {"idle": 1}), "idle", 0)
    t = index / max(1, frames - 1)

    def paint(c):
        if animation in ("out", "end"):
            # Climbing out of the hole, or back into it: the head rises over its rim.
            shown = t if animation == "out" else 1 - t
            c.ellipse(c.w / 2, c.h - 6, c.w / 2 - 2, 5, (40, 30, 20), INK, 1)
            c.circle(c.w / 2, c.h - 8 - (c.h - 20) * shown, 7, kind.colour, INK, 1.2)
            return
        rest(c)
        if animation == "eat":
            jaw = 6 * abs(math.sin(3 * math.pi * t))
            c.rect(c.w / 2 - 8, c.h * 0.35, 16, 3 + jaw, (180, 30, 30), INK, 1)
        elif animation == "look":
            c.circle(c.w / 2 + 8 * math.sin(2 * math.pi * t), c.h * 0.3, 3, (255, 255, 255), INK, 0.8)
        elif animation == "shoot":
            c.line([(c.w / 2, c.h * 0.5), (c.w / 2 + 10 * t, c.h * 0.4)], (120, 80, 40), 2)
    return paint


def frames(content, sheet):
    files = []
    for stem, file, per_animation, size in OBJECTS:
        name = file or stem + "_anim.plist"
        figure_animations(content, sheet, stem, per_animation, size,
                          lambda a, i, n, stem=stem: object_frame(stem, a, i, n), name)
        files.append(name)
    sheet.add(ICEBERG_FRAME, 130, 90, lambda c: c.polygon(
        [(8, c.h - 8), (30, 20), (60, 6), (96, 26), (c.w - 8, c.h - 8)], (225, 240, 250), INK, 2))
    sheet.add(ELF_HOLE_FRAME, 64, 28, lambda c: c.ellipse(c.w / 2, c.h / 2, c.w / 2 - 2, c.h / 2 - 3,
                                                           (30, 22, 14), INK, 1.2))
    sheet.add(SHOT_FRAME, 14, 4, lambda c: c.rect(0, 1, c.w, 2, (120, 80, 40)))
    return files


def sounds(content):
    content.sounds.add(ROOT_SOUND, audio.noise(0.8, 0.3, attack=0.1, release=0.2, seed=156, smooth=0.85),
                       "Fx/Levels", ("levels",))
    content.sound_list(SOUNDS, "Packs/Levels")[ROOT_SOUND] = True


# --- the level ---------------------------------------------------------------------------------------------

def roads():
    count = int((STAGE_W + 80) / NODE_SPACING) + 1
    starts = [-40] * (len(ROADS_Y) - 1) + [YETI_ROAD_START]
    return [[[point(start + index * NODE_SPACING, y + offset) for index in range(count)]
             for offset in (0, SIDE_OFFSET, -SIDE_OFFSET)] for start, y in zip(starts, ROADS_Y)]


def animations(stem):
    return {"animations_file": stem + "_anim.plist"}


def objects():
    vent = {"key": "eruption", "animations": animations("hazard_vent"), "fadeout": 8.0, "delay_eruption": 8.0}
    # The eruption's level (1, as every object of a level's data) replaces the peak's own: 10 %, not 20 %.
    peak = {"key": "eiskalt_ice_peak", "level": 3, "animations": animations("hazard_peak"),
            "hp_damage_factor": [0.1, 0.2], "max_units": 2, "range": 150, "duration": 6, "fadeout": 0.5}
    geyser = {"key": "murglun_geyser", "animations": animations("hazard_geyser"), "range": 120}
    root = {"key": "rotten_forest_root", "animations": animations("hazard_root_hole"),
            "animations_root": animations("hazard_root"), "range": 100,
            "loop_sound": {"id": ROOT_SOUND, "loop": True}}
    bubble = {"key": "fx_lopp_animation", "animations": animations("hazard_bubble"), "destroy_on_end": False}
    return [
        dict(vent, id="peak_vent", position=point(*PEAK_VENT), eruption=peak),
        dict(vent, id="geyser_vent", position=point(*GEYSER_VENT), eruption=geyser),
        {"key": "iceberg", "id": "iceberg", "position": point(*ICEBERG_START), "layer": "decals",
         "animations": animations("hazard_iceberg")},
        dict(root, id="root_a", position=point(*ROOTS[0])),
        dict(root, id="root_b", position=point(*ROOTS[1])),
        {"key": "elf_hole", "id": "elf_hole", "position": point(*ELF_HOLE), "delay": 10, "active_time": 40},
        {"key": "troll_skater", "id": "troll_skater", "position": point(0, 0), "cooldown_min": 4, "cooldown_max": 8},
        {"key": "dragon_king_pool", "id": "boss_pool", "position": point(*POOL), "layer": "decals",
         "animations": animations("hazard_pool"), "duration": 5, "destroy_on_end": False,
         "pools": [dict(bubble, offset=[point(0, -16)]),
                   dict(bubble, delay=2.0, offset=[point(-40, 10), point(40, 10)])]},
        {"key": "yeti", "id": "yeti", "position": point(0, 0), "cooldown": 20,
         "achievements_on_touch": YETI_ACHIEVEMENT},
    ]


def build(content):
    sheet = content.sheet(SHEET, "Gameplay/Levels")
    files = frames(content, sheet)
    sounds(content)
    unit_sheet = content.sheet(UNIT_SHEET, "Gameplay/Levels")
    units = settings_file(content, "units_settings.plist").setdefault("level_objects", {})
    unit_files = []
    for kind in UNITS:
        unit_files.append(add_kind_frames(content, unit_sheet, kind, unit_extra))
        units[kind.key] = unit_settings(content, kind)
    content.asset_group(GAME_LIST, ("common",), textures=[UNIT_SHEET], animations=unit_files)

    level_sheet = "stage_%d" % LEVEL
    content.sheet(level_sheet, "Gameplay/Levels", padding=0).add("Stage_%d.png" % LEVEL, STAGE_W, STAGE_H, stage)
    data = {
        "paths": [{"subpaths": subpaths, "metadata": {}} for subpaths in roads()],
        "paths_inactive": [CLOSED_ROAD],
        "towers": [{"type": ARCHERS.level1, "position": point(x, y), "rally_point": point(x, y + 40)}
                   for x, y in HOLDERS],
        "terrain": 2,
        "grid": [{"column": column, "row": row, "walkable": True} for column in range(60) for row in range(50)],
        "music": {"battle": "music_battle", "preBattle": "music_prebattle"},
        "waveFlags": [{"position": point(50, y + 60), "pointPosition": point(0, y)} for y in ROADS_Y],
        "objects": objects(),
        "hero_position": point(*HERO),
        "back_color": {"start": {"r": 96, "g": 112, "b": 72}, "end": {"r": 64, "g": 82, "b": 52}},
    }
    waves = [road_wave([spawn("grunt", 6, 30)], road=1), road_wave([spawn("grunt", 4, 30)], road=0),
             road_wave([spawn("grunt", 3, 30)], road=CLOSED_ROAD)]
    mode = {"waves": waves, "gold": 400, "gems": 0, "custom_spawners": {"objects": [], "groups": {}, "events": {}}}
    content.plist("Level/level%d_data.plist" % LEVEL, data)
    for suffix, folder in (("campaign", "Campaign"), ("heroic", "Heroic"), ("iron", "Iron")):
        content.plist("LevelModes/%s/level%d_%s.plist" % (folder, LEVEL, suffix), dict(mode))
    content.asset_group(GAME_LIST, ("level_%d" % LEVEL,), textures=[level_sheet, SHEET, RACE_SHEET, COMMON_SHEET],
                        animations=files + [ARCHERS.level1 + "_anim.plist", ARCHER_FILE, MUZZLE_FLASH_FILE],
                        sounds=[SOUNDS])
