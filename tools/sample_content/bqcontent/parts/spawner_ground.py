"""The spawner ground (level 173): level objects that bring units and objects onto five roads.

At the start a line of spikes runs both ways along the lowest road from beside its sarcophagus, which opens and
lets three mummies out onto that road (the first of them, by even odds, their king); a glyph over a ring of
leaves turns and fades by the middle road; 2 to 4 s in, a mega knight comes down the top road. A caster by the
lowest road drops spike trails running the way its target walks and scatters of rocks round where its target
will be. The first three waves start the nest (its top, a level object of its own, hatching with it three
times), the wyvern, the teleporter and the bullywag, each before its batch of grunts; the second also lets the
demon out near the end of the second road, walking it back. A ship rows in between the middle roads, sets two
units down on them and rows away.

Coordinates are level points, y up, 1024 x 768 like the stage.
"""

import math

from .. import audio
from ..art import shade
from .gui import GAME_LIST
from .settings import WALK_PATH, settings_file
from .skill_ground import (GRASS, NODE_SPACING, ROAD, ROAD_HALF_WIDTH, SIDE_OFFSET, STAGE_H, STAGE_W,
                           figure_animations, point, road_wave, spawn)
from .sounds import GAMEPLAY_LIST
from .towers import INK
from .units import ANIMATIONS as BASIC, SHADOW_FRAME, Kind, add_kind_frames, figure, unit_settings

LEVEL = 173
NAME = "spawner ground"
SHEET = "spawner_ground"
FOLDER = "Levels"
# Five roads, bottom to top; path i is ROADS_Y[i].
ROADS_Y = (110, 250, 390, 530, 670)
HOLDERS = ((300, 180), (600, 180), (450, 320), (750, 460))

SARCOPHAGUS = (260, ROADS_Y[0] + 38)
PATH_SPIKES = (560, ROADS_Y[0])
CASTER = (760, ROADS_Y[0] + 50)
GLYPH = (520, ROADS_Y[2] + 40)
NEST = (140, ROADS_Y[2] + 50)
WYVERN = (140, ROADS_Y[3] + 55)
TELEPORTER = (60, ROADS_Y[2] - 45)
BULLYWAG = (90, ROADS_Y[3] - 45)
SHIP_START = (1080, 460)
SHIP_LANDING = (820, 460)
SHIP_DOOR = (800, 440)

SPIKE_FRAME = "spawner_spike.png"
ROCK_FRAMES = ("spawner_rock_a.png", "spawner_rock_b.png")
GLYPH_FRAME = "spawner_glyph.png"
MASK_FRAME = "Stage8_ship_mascara.png"
WAKE_FRAME = "Stage8_ship_trail.png"
SHIP_SOUNDS = ("level8_vikingship_oar", "level8_vikingship_strand", "level8_vikingship_dooropens",
               "level8_vikingship_retreat")
NEST_SOUNDS = ("spawner_nest_spawn", "spawner_egg_hatch")
SARCOPHAGUS_SOUNDS = ("spawner_sarcophagus_out", "spawner_mummy_out")

# Frames per animation of the ground's objects.
OBJECT_FRAMES = {
    "spawner_nest": {"idle": 2, "run": 6},
    "spawner_nest_top": {"idle": 2, "run": 6},
    "spawner_wyvern": {"run": 4},
    "spawner_teleporter": {"run": 6},
    "teleporter_fx": {"run": 6},
    "spawner_bullywag": {"idle": 2, "active": 4},
    "spawner_leaves": {"run": 4},
    "spawner_sarcophagus": {"run": 6},
    "spawner_hole": {"run": 6},
    "spawner_smoke": {"run": 5},
    "spawner_ship": {"loop": 2, "rowings": 4, "water": 5, "openDoor": 4, "closeDoor": 4},
    "spawner_caster": {},
}
SIZES = {"spawner_nest": (60, 40), "spawner_nest_top": (60, 30), "spawner_wyvern": (70, 44),
         "spawner_teleporter": (50, 60), "teleporter_fx": (120, 120), "spawner_bullywag": (48, 40),
         "spawner_leaves": (70, 30), "spawner_sarcophagus": (40, 60), "spawner_hole": (44, 20),
         "spawner_smoke": (40, 40), "spawner_ship": (260, 110)}

CAST_FRAMES = 6
TRAIL_SKILL = {"key": "object_on_target", "id": "spike_trail", "range": 260, "cooldown": 6, "action_time": 0.1,
               "animation_start": "cast", "object": {"type": "spawner_spike_trail"}}
SCATTER_SKILL = {"key": "object_on_target", "id": "rock_scatter", "range": 260, "cooldown": 9, "action_time": 0.1,
                 "animation_start": "cast", "object": {"type": "spawner_rock_scatter"}}

MUMMY = {"health": 20, "armor": 0, "speed": 30, "skulls": 1, "gold": 6, "walk_type": WALK_PATH,
         "block_x_position": 10, "life_bar": {"x": 0, "y": 38, "size": 1}, "shadow": {"sprite": SHADOW_FRAME},
         "height": 0}
UNITS = (
    Kind("mummy", "Mummy", "round", (210, 200, 160), 26, MUMMY, FOLDER, BASIC),
    Kind("mummy_ra", "Mummy King", "round", (230, 190, 60), 32, dict(MUMMY, health=60, gold=20), FOLDER, BASIC),
    Kind("spawner_caster", "Caster", "knight", (90, 60, 150), 28,
         {"health": 10, "walk_type": 2, "can_be_targeted": False, "skills": [TRAIL_SKILL, SCATTER_SKILL]}, FOLDER,
         dict(BASIC, cast=CAST_FRAMES)),
)


# --- pictures ----------------------------------------------------------------------------------------------

def stage(c):
    c.fill(GRASS)
    for road_y in ROADS_Y:
        y = STAGE_H - road_y
        c.rect(0, y - ROAD_HALF_WIDTH - 3, STAGE_W, 2 * ROAD_HALF_WIDTH + 6, shade(ROAD, 0.7))
        c.rect(0, y - ROAD_HALF_WIDTH, STAGE_W, 2 * ROAD_HALF_WIDTH, ROAD)
    for x, y in HOLDERS:
        c.ellipse(x, STAGE_H - y, 34, 18, shade(GRASS, 0.8))
    c.text(STAGE_W / 2, STAGE_H / 2 + 130, "Spawner ground", 18, (240, 240, 220), INK, 1.2)


def object_frame(stem, animation, index, frames):
    """Each object a shape of its own, its animation shown by a swelling, a turn or an opening."""
    t = index / max(1, frames - 1)

    def paint(c):
        w, h = c.w, c.h
        if stem in ("spawner_nest", "spawner_nest_top"):
            top = stem.endswith("top")
            lift = 8 * math.sin(math.pi * t) if animation == "run" else index
            c.ellipse(w / 2, h / 2 - (lift if top else 0), w / 2 - 3, h / 2 - 4, (120, 90, 50) if not top else
                      (150, 120, 70), INK, 1.5)
            for k in range(3):
                c.ellipse(w / 2 - 12 + 12 * k, h / 2, 5, 4, (240, 230, 200), INK, 0.8)
        elif stem == "spawner_wyvern":
            flap = math.sin(2 * math.pi * t)
            c.polygon([(4, h / 2), (w / 2, h / 2 - 14 * flap), (w - 4, h / 2), (w / 2, h / 2 + 6)], (60, 120, 70),
                      INK, 1.2)
            c.circle(w - 10, h / 2 - 2, 5, (80, 150, 90), INK, 1)
        elif stem in ("spawner_teleporter", "teleporter_fx"):
            r = (w / 2 - 3) * (0.4 + 0.6 * t)
            c.circle(w / 2, h / 2, w / 2 - 3, (80, 60, 160, 120), INK, 1.5)
            c.circle(w / 2, h / 2, r, (160, 140, 255, 200))
        elif stem == "spawner_bullywag":
            puff = 6 * math.sin(math.pi * t) if animation == "active" else index
            c.ellipse(w / 2, h / 2 + 4, w / 2 - 4, h / 2 - 8, (90, 150, 60), INK, 1.2)
            c.circle(w / 2, h / 2 - 6, 6 + puff, (200, 230, 120, 200), INK, 1)
        elif stem == "spawner_leaves":
            for k in range(6):
                angle = 2 * math.pi * k / 6 + t
                c.ellipse(w / 2 + 24 * math.cos(angle), h / 2 + 8 * math.sin(angle), 6, 3, (70, 140, 50), INK, 0.8)
        elif stem in ("spawner_sarcophagus", "spawner_hole"):
            if stem == "spawner_hole":
                c.ellipse(w / 2, h / 2, (w / 2 - 2) * (0.3 + 0.7 * t), h / 2 - 2, (40, 30, 20, 220))
            else:
                c.rect(6, 4, w - 12, h - 8, (190, 160, 80), INK, 1.5, radius=6)
                c.rect(6 + (w - 12) * t * 0.8, 4, w - 12, h - 8, (210, 180, 100), INK, 1.2, radius=6)
        elif stem == "spawner_smoke":
            c.circle(w / 2, h / 2, (w / 2 - 2) * (0.4 + 0.6 * t), (180, 180, 180, int(200 * (1 - t)) + 30))
        elif stem == "spawner_ship":
            if animation in ("openDoor", "closeDoor"):
                opening = t if animation == "openDoor" else 1 - t
                c.rect(w / 2 - 20, h - 50, 40 * (1 - opening) + 2, 36, (110, 70, 40), INK, 1.2)
            elif animation == "water":
                c.ellipse(w / 2, h - 12, 30 + 40 * t, 8, (220, 240, 255, int(220 * (1 - t))))
            elif animation == "rowings":
                for k in range(4):
                    x = 50 + 45 * k
                    c.line([(x, h - 40), (x - 12 + 24 * t, h - 6)], (120, 90, 50), 3)
            else:
                c.polygon([(4, h - 50), (w - 4, h - 50), (w - 30, h - 14), (30, h - 14)], (140, 90, 50), INK, 2)
                c.line([(w / 2, h - 50), (w / 2, 6 + index)], (90, 60, 30), 3)
                c.polygon([(w / 2 + 2, 10), (w / 2 + 60, 30), (w / 2 + 2, 50)], (230, 220, 200), INK, 1)
    return paint


def cast(kind, animation, index, frames):
    body = figure(Kind(kind.key, kind.name, kind.shape, kind.colour, kind.size, kind.settings, kind.folder,
                       {"idle": 1}), "idle", 0)

    def paint(c):
        body(c)
        r = 3 + 6 * index / max(1, frames - 1)
        c.circle(c.w / 2 + 8, c.h * 0.4, r, (200, 160, 255, 200))
    return paint


def frames(content, sheet):
    files = []
    for stem, per_animation in OBJECT_FRAMES.items():
        if not per_animation:
            continue
        name = "teleporter_fx_animations.plist" if stem == "teleporter_fx" else stem + "_anim.plist"
        figure_animations(content, sheet, stem, per_animation, SIZES[stem],
                          lambda a, i, n, stem=stem: object_frame(stem, a, i, n), name)
        files.append(name)
    sheet.add(SPIKE_FRAME, 14, 20, lambda c: c.polygon([(2, c.h - 2), (c.w / 2, 2), (c.w - 2, c.h - 2)],
                                                       (200, 200, 210), INK, 1.2))
    for name, colour in zip(ROCK_FRAMES, ((130, 120, 110), (100, 95, 90))):
        sheet.add(name, 18, 14, lambda c, colour=colour: c.ellipse(c.w / 2, c.h / 2, c.w / 2 - 1, c.h / 2 - 1,
                                                                   colour, INK, 1))
    sheet.add(GLYPH_FRAME, 40, 40, lambda c: c.star(c.w / 2, c.h / 2, c.w / 2 - 2, c.w / 5, points=6,
                                                    fill=(120, 220, 160, 230)))
    sheet.add(MASK_FRAME, 250, 50, lambda c: c.rect(0, 0, c.w, c.h, (70, 120, 180, 200)))
    sheet.add(WAKE_FRAME, 60, 16, lambda c: c.ellipse(c.w / 2, c.h / 2, c.w / 2 - 1, c.h / 2 - 1,
                                                      (230, 240, 255, 170)))
    return files


def sounds(content):
    for index, name in enumerate(SHIP_SOUNDS + NEST_SOUNDS + SARCOPHAGUS_SOUNDS):
        content.sounds.add(name, audio.noise(0.3, 0.3, seed=300 + index, smooth=0.6), "Fx/Levels", ("fx",))
        content.sound_list(GAMEPLAY_LIST)[name] = True


# --- settings ----------------------------------------------------------------------------------------------

def animations(stem):
    return {"animations_file": stem + "_anim.plist"}


def commons_entries(content):
    commons = settings_file(content, "commons_settings.plist")
    commons["spawner_spike"] = {"key": "decal_hole", "layer": "decals", "single_frame": SPIKE_FRAME,
                                "destroy_with_duration": 1.5, "fadeout": 0.3}
    for index, frame in enumerate(ROCK_FRAMES):
        commons["spawner_rock_%d" % index] = {"key": "decal_hole", "layer": "decals", "single_frame": frame,
                                              "destroy_with_duration": 2.0, "fadeout": 0.3}
    commons["spawner_spike_line"] = {"key": "spawn_on_path", "max_objects": [4, 6], "nodes_between_objects": 6,
                                     "delay_between_objects": 0.3, "spawn_type": 1,
                                     "object": {"type": "spawner_spike"}}
    commons["spawner_spike_trail"] = {"key": "spawn_on_path", "layer": "entities", "use_target_path": True,
                                      "use_target_direction": True, "add_road_node": True, "max_objects": 3,
                                      "nodes_between_objects": 4, "delay_between_objects": 0.2,
                                      "start_nodes_offset": 2, "object": {"type": "spawner_spike"}}
    commons["spawner_rock_scatter"] = {"key": "spawn_on_range", "layer": "entities", "spawns": 10, "range": 120,
                                       "object": [{"type": "spawner_rock_0"}, {"type": "spawner_rock_1"}],
                                       "scale_object": 0.6, "flip_object": True}
    commons["spawner_nest_top"] = {"animations": animations("spawner_nest_top"), "create_animations_on_init": True}
    commons["spawner_nest"] = {"key": "nest_spawner", "animations": animations("spawner_nest"),
                               "create_animations_on_init": True, "sound_spawn": {"id": NEST_SOUNDS[0]},
                               "sound_egg_hatch": {"id": NEST_SOUNDS[1]}}
    commons["spawner_wyvern"] = {"key": "wyvern_spawner", "animations": animations("spawner_wyvern"),
                                 "create_animations_on_init": True}
    commons["spawner_teleporter"] = {"key": "teleporter_spawner", "animations": animations("spawner_teleporter"),
                                     "create_animations_on_init": True}
    commons["spawner_bullywag"] = {"key": "bullywag_spawner", "animations": animations("spawner_bullywag"),
                                   "create_animations_on_init": True, "fx": {"type": "spawner_spike"}}
    commons["spawner_darur_guard"] = {"key": "darur_guard_spawn", "delay_min": 2, "delay_max": 4}
    commons["spawner_demon"] = {"key": "demon_dizezu_spawn", "enable_on_wave": 2, "path": 1, "spawn_on_node": 5}
    commons["spawner_glyph"] = {"key": "dezezez_spawn", "single_frame": GLYPH_FRAME, "scale_y": 0.7,
                                "rotate": {"duration": 2.0, "angle": 90}, "fadein": 0.5, "duration": 3.0,
                                "fadeout": 0.5, "animations_leaves": animations("spawner_leaves")}
    commons["spawner_sarcophagus"] = {"key": "party_sarcophagus", "army_type": 0, "spawns": 3, "chance_ra": 0.5,
                                      "delay": 1.0, "delay_to_out": 1.0, "walk_direction": 0,
                                      "animations": animations("spawner_sarcophagus"),
                                      "animations_hole": animations("spawner_hole"),
                                      "animations_smoke": animations("spawner_smoke"),
                                      "spawn_sound": {"id": SARCOPHAGUS_SOUNDS[1]},
                                      "out_sound": {"id": SARCOPHAGUS_SOUNDS[0]}}
    commons["spawner_ship"] = {"key": "ship", "army_type": 0, "animations": animations("spawner_ship"),
                               "navegation_time": 3.0, "particle_time": 0.4, "wait_open_door": 0.5,
                               "time_between_spawns": 0.8, "wait_close_door": 0.5,
                               "destiny_position": point(*SHIP_LANDING), "position": point(*SHIP_START),
                               "spawn_position": point(*SHIP_DOOR),
                               "spawns": [{"type": "grunt", "datapath": {"path": 2, "subpath": 0, "node": 115}},
                                          {"type": "grunt", "datapath": {"path": 3, "subpath": 0, "node": 115}}]}


def roads():
    count = int((STAGE_W + 80) / NODE_SPACING) + 1
    return [[[point(-40 + index * NODE_SPACING, y + offset) for index in range(count)]
             for offset in (0, SIDE_OFFSET, -SIDE_OFFSET)] for y in ROADS_Y]


def objects():
    return [
        {"type": "spawner_spike_line", "position": point(*PATH_SPIKES)},
        {"type": "spawner_sarcophagus", "position": point(*SARCOPHAGUS)},
        {"type": "spawner_glyph", "position": point(*GLYPH)},
        {"type": "spawner_nest_top", "id": "nest_a_top", "position": point(NEST[0], NEST[1] + 14)},
        {"type": "spawner_darur_guard", "position": point(0, 0)},
        {"type": "spawner_demon", "position": point(0, 0)},
        {"type": "spawner_ship", "position": point(*SHIP_START)},
        {"type": "spawner_caster", "is_unit": True, "army_type": 1, "add_on_init": True, "layer": "entities",
         "position": point(*CASTER)},
    ]


def custom_spawners():
    def batch(path):
        return {"path": path, "interval_spawns": 0,
                "spawns": [{"is_unit": True, "type": "grunt", "cant": 2, "interval": 1.0}]}
    return {
        "objects": [
            {"type": "spawner_nest", "id": "nest_a", "position": point(*NEST)},
            {"type": "spawner_wyvern", "position": point(*WYVERN)},
            {"type": "spawner_teleporter", "position": point(*TELEPORTER)},
            {"type": "spawner_bullywag", "position": point(*BULLYWAG)},
        ],
        "groups": {"spawners": ["group1"]},
        "events": {
            "wave1": [{"delay": 0.0, "group": "spawners", "object": 0, "object_config": {"cant": 3, "interval": 1},
                       "config": batch(2)},
                      {"delay": 0.0, "group": "spawners", "object": 1, "object_config": {"loop_duration": 2},
                       "config": batch(3)}],
            "wave2": [{"delay": 0.0, "group": "spawners", "object": 2, "config": batch(2)}],
            "wave3": [{"delay": 0.0, "group": "spawners", "object": 3, "config": batch(3)}],
        },
    }


def build(content):
    sheet = content.sheet(SHEET, "Gameplay/Levels")
    files = frames(content, sheet)
    sounds(content)
    commons_entries(content)
    # The guard's knight and the demon's spawner name their units in code.
    content.spawned_by_code(LEVEL, "mega_knight", "demon_dizezu")
    units = settings_file(content, "units_settings.plist")
    # The units' pictures load with the levels whose files name them.
    unit_files = [add_kind_frames(content, sheet, kind, cast) for kind in UNITS]
    for kind in UNITS:
        units["enemies"][kind.key] = unit_settings(content, kind)

    level_sheet = "stage_%d" % LEVEL
    content.sheet(level_sheet, "Gameplay/Levels", padding=0).add("Stage_%d.png" % LEVEL, STAGE_W, STAGE_H, stage)
    data = {
        "paths": [{"subpaths": subpaths, "metadata": {}} for subpaths in roads()],
        "towers": [{"type": "holder", "position": point(x, y), "rally_point": point(x, y + 40)} for x, y in HOLDERS],
        "terrain": 2,
        "grid": [{"column": column, "row": row, "walkable": True} for column in range(60) for row in range(50)],
        "music": {"battle": "music_battle", "preBattle": "music_prebattle"},
        "waveFlags": [{"position": point(50, y + 60), "pointPosition": point(0, y)} for y in ROADS_Y],
        "objects": objects(),
        "hero_position": point(900, ROADS_Y[1] + 60),
        "back_color": {"start": {"r": 96, "g": 112, "b": 72}, "end": {"r": 64, "g": 82, "b": 52}},
    }
    waves = [road_wave([spawn("grunt", 2, 45)]) for _ in range(3)]
    mode = {"waves": waves, "gold": 400, "gems": 0, "custom_spawners": custom_spawners()}
    content.plist("Level/level%d_data.plist" % LEVEL, data)
    for suffix, folder in (("campaign", "Campaign"), ("heroic", "Heroic"), ("iron", "Iron")):
        content.plist("LevelModes/%s/level%d_%s.plist" % (folder, LEVEL, suffix), dict(mode))
    content.asset_group(GAME_LIST, ("common",), textures=[SHEET], animations=unit_files)
    content.asset_group(GAME_LIST, ("level_%d" % LEVEL,), textures=[level_sheet], animations=files)
