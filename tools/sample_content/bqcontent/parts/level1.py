"""Level 1: two paths of three sub-paths, the stage picture with its roads, holders, the terrain grid,
objects (a layered windmill, a skeletal banner, a signal fire, an allied guard, the cave that opens path
1 at wave 3), wave flags, music and ambience, a light snowfall, and the campaign, heroic and iron mode files.

Coordinates are level points, y up, 1024 x 768 like the stage; the picture is drawn from the same paths
the data holds, so the roads lie under the nodes.
"""

import math

from ..art import shade
from .. import audio, geometry
from .gui import GAME_LIST
from .settings import settings_file

LEVEL = 1
# Under this name too the level runner finds the level (Level/levels.plist).
NAME = "main road"
STAGE_W, STAGE_H = 1024, 768
NODE_SPACING = 7
SIDE_OFFSET = 15
ROAD_HALF_WIDTH = 26

PATH_CONTROLS = (
    ((-20, 540), (130, 530), (250, 450), (320, 345), (440, 280), (580, 280), (700, 345), (800, 385), (910, 345),
     (1050, 300)),
    ((580, 800), (585, 690), (640, 590), (720, 500), (800, 385), (910, 345), (1050, 300)),
)
# Path 0's bridge: units cross, nothing may be placed there.
BRIDGE_NODES = (100, 112)
# Holders beside path 0: (node, side, distance from the centre line).
HOLDERS = ((28, 1, 62), (62, -1, 64), (88, 1, 66), (134, -1, 62))
DUMMY_HOLDER = (880, 560)

GRID_COLUMNS, GRID_ROWS = 60, 50
CELL = 1024.0 / 60.0
GRID_Y_OFFSET = 42.666668
# A pond nobody walks through (terrain 2) and a few granite cells (terrain 4).
POND_CELLS = [(column, row) for column in range(48, 54) for row in range(7, 11)]
GRANITE_CELLS = [(8, 40), (9, 40), (9, 41), (10, 41)]

WAVE_INTERVAL = 600   # frames of 1/30 s: 20 s countdown
FLAG_DELAY = 90       # 3 s before the next wave's flags show
GOLD, GEMS = 300, 30

SHEET = "stage_1"
OBJECT_SHEET = "level_1_objects"
SOUNDS = "sounds_level_1.plist"
GRASS = (104, 150, 72)
ROAD = (176, 140, 96)
INK = (28, 22, 18)


def build_paths():
    paths = []
    for controls in PATH_CONTROLS:
        centre = geometry.resample(geometry.catmull_rom(controls), NODE_SPACING)
        left, right = geometry.sides(centre, SIDE_OFFSET)
        paths.append([geometry.rounded(line) for line in (centre, left, right)])
    return paths


def point(x, y):
    return {"x": round(x, 2), "y": round(y, 2)}


def normal_at(line, index):
    ax, ay = line[max(0, index - 1)]
    bx, by = line[min(len(line) - 1, index + 1)]
    length = math.hypot(bx - ax, by - ay) or 1.0
    return -(by - ay) / length, (bx - ax) / length


def cell_centre(column, row):
    return column * CELL + CELL / 2, STAGE_H - (row * CELL + CELL / 2) + GRID_Y_OFFSET


def object_positions(paths):
    """Where the level's objects stand (level points), off the roads and the river."""
    centre0, centre1 = paths[0][0], paths[1][0]
    return {
        "windmill": (880, 190),
        "banner": (560, 200),
        "signal_fire": (centre0[6][0] + 40, centre0[6][1] - 60),
        "bridge_guard": (720, 268),
        "cave": (centre1[10][0], centre1[10][1]),
        # On the main road, where the grunts come to the hero.
        "hero": (426, 284),
    }


def holder_positions(paths):
    centre = paths[0][0]
    holders = []
    for node, side, distance in HOLDERS:
        nx, ny = normal_at(centre, node)
        x, y = centre[node]
        holders.append(((x + nx * side * distance, y + ny * side * distance), (x + nx * side * 14, y + ny * side * 14)))
    return holders


# --- the stage picture -------------------------------------------------------------------------------------

def _image_points(points):
    return [(x, STAGE_H - y) for x, y in points]


def _scatter(seed, count):
    """Deterministic pseudo-random points over the stage."""
    state = seed
    for _ in range(count):
        state = (state * 1103515245 + 12345) & 0x7FFFFFFF
        x = state % STAGE_W
        state = (state * 1103515245 + 12345) & 0x7FFFFFFF
        y = state % STAGE_H
        yield x, y


def _near_road(paths, x, y, margin):
    for path in paths:
        for nx, ny in path[0][::3]:
            if (nx - x) ** 2 + (ny - y) ** 2 < margin * margin:
                return True
    return False


def stage_painter(paths, holders, objects, level=LEVEL, bridge=BRIDGE_NODES):
    """The stage picture; its corner names the level it is drawn for. Without a bridge, no river."""
    def paint(c):
        c.fill(GRASS)
        for x, y in _scatter(7, 260):
            c.ellipse(x, y, 9, 5, shade(GRASS, 1.12 if (x + y) % 2 else 0.9))
        # pond and granite cells of the grid
        px0, py0 = cell_centre(POND_CELLS[0][0], POND_CELLS[0][1])
        px1, py1 = cell_centre(POND_CELLS[-1][0], POND_CELLS[-1][1])
        c.ellipse((px0 + px1) / 2, STAGE_H - (py0 + py1) / 2, (px1 - px0) / 2 + 14, (py0 - py1) / 2 + 14,
                  (70, 120, 190), shade((70, 120, 190), 0.6), 3)
        for column, row in GRANITE_CELLS:
            x, y = cell_centre(column, row)
            c.rect(x - CELL / 2, STAGE_H - y - CELL / 2, CELL, CELL, (130, 130, 135), (80, 80, 85), 1.5, radius=3)
        # river under the bridge of path 0
        centre = paths[0][0]
        if bridge is not None:
            mid = (bridge[0] + bridge[1]) // 2
            nx, ny = normal_at(centre, mid)
            tx, ty = ny, -nx
            river = [(centre[mid][0] + tx * s * 18 + nx * t, centre[mid][1] + ty * s * 18 + ny * t)
                     for s, t in ((-1, -900), (-1, 900), (1, 900), (1, -900))]
            c.polygon(_image_points(river), (74, 128, 196))
        # roads as discs along the centre lines (smooth at every bend), edges first
        for radius, colour in ((ROAD_HALF_WIDTH + 3, shade(ROAD, 0.7)), (ROAD_HALF_WIDTH, ROAD)):
            for path in paths:
                for x, y in _image_points(geometry.resample(path[0], 2)):
                    c.circle(x, y, radius, colour)
        for path in paths:
            for index in range(4, len(path[0]) - 4, 9):
                x, y = path[0][index]
                c.ellipse(x, STAGE_H - y, 3, 2, shade(ROAD, 0.85))
        # bridge planks over the river
        for index in (range(bridge[0], bridge[1] + 1, 2) if bridge is not None else ()):
            x, y = centre[index]
            nx, ny = normal_at(centre, index)
            ends = [(x + nx * (ROAD_HALF_WIDTH + 4), y + ny * (ROAD_HALF_WIDTH + 4)),
                    (x - nx * (ROAD_HALF_WIDTH + 4), y - ny * (ROAD_HALF_WIDTH + 4))]
            c.line(_image_points(ends), (120, 84, 50), 6, round_ends=False)
        # trees away from the roads, the river, the pond and the holders
        pond = ((px0 + px1) / 2, STAGE_H - (py0 + py1) / 2)
        for x, y in _scatter(31, 70):
            if _near_road(paths, x, STAGE_H - y, 70) or y < 30:
                continue
            # The stage's label at the bottom middle stays clear.
            if abs(x - STAGE_W / 2) < 70 and y > STAGE_H - 50:
                continue
            if bridge is not None and abs((x - centre[mid][0]) * tx + (STAGE_H - y - centre[mid][1]) * ty) < 40:
                continue
            if math.hypot(x - pond[0], y - pond[1]) < 80:
                continue
            if any((hx - x) ** 2 + (STAGE_H - hy - y) ** 2 < 60 ** 2 for (hx, hy), _ in holders):
                continue
            if any((ox - x) ** 2 + (STAGE_H - oy - y) ** 2 < 70 ** 2 for ox, oy in objects.values()):
                continue
            c.circle(x, y + 6, 13, (60, 100, 46), INK, 1)
            c.circle(x - 4, y, 9, (80, 128, 58))
        # Bottom middle: the bar's corners hold the hero, the powers and the items.
        c.text(STAGE_W / 2, STAGE_H - 16, "Stage %d" % level, 14, (240, 240, 220), INK, 1.2)
    return paint


# --- objects ----------------------------------------------------------------------------------------------

def windmill_layer(layer, index, frames):
    """Layer 1 the tower, 2 the sails (turning), 3 the pennant (not touchable)."""
    def paint(c):
        cx = c.w / 2
        if layer == 1:
            c.ellipse(cx, c.h - 6, 30, 6, (0, 0, 0, 60))
            c.polygon([(cx - 20, c.h - 6), (cx - 12, 40), (cx + 12, 40), (cx + 20, c.h - 6)], (220, 210, 190), INK, 1.5)
            c.polygon([(cx - 15, 42), (cx, 24), (cx + 15, 42)], (150, 60, 40), INK, 1.5)
            c.rect(cx - 5, c.h - 24, 10, 18, (110, 70, 40), INK, 1)
        elif layer == 2:
            angle = 2 * math.pi * index / frames / 4
            hub = (cx, 44)
            for blade in range(4):
                a = angle + blade * math.pi / 2
                tip = (hub[0] + 40 * math.cos(a), hub[1] + 40 * math.sin(a))
                side = (hub[0] + 34 * math.cos(a + 0.25), hub[1] + 34 * math.sin(a + 0.25))
                c.polygon([hub, tip, side], (240, 236, 220), INK, 1.2)
            c.circle(hub[0], hub[1], 4, INK)
        else:
            wave = math.sin(2 * math.pi * index / frames) * 3
            c.line([(cx, 24), (cx, 8)], INK, 1.5)
            c.polygon([(cx, 8), (cx + 14, 11 + wave), (cx, 15)], (220, 50, 40), INK, 1)
    return paint


def banner_part(name):
    def paint(c):
        if name == "banner_pole":
            c.rect(c.w / 2 - 3, 0, 6, c.h, (110, 76, 44), INK, 1.2)
        elif name == "banner_cloth":
            c.rect(0, 0, c.w, c.h, (170, 40, 50), INK, 1.5)
            c.star(c.w / 2, c.h / 2, 9, 4, fill=(240, 200, 60), outline=INK, width=1)
        else:
            c.circle(c.w / 2, c.h / 2, c.w / 2 - 1, (240, 200, 60), INK, 1.2)
    return paint


def fire(index):
    def paint(c):
        c.rect(6, c.h - 12, c.w - 12, 8, (100, 70, 50), INK, 1)
        flicker = (index % 2) * 3
        c.polygon([(10, c.h - 12), (c.w / 2 - 2, 10 + flicker), (c.w - 10, c.h - 12)], (240, 120, 30), INK, 1)
        c.polygon([(15, c.h - 12), (c.w / 2 + 1, 20 - flicker), (c.w - 15, c.h - 12)], (255, 220, 80))
    return paint


def cave(open_amount):
    def paint(c):
        c.ellipse(c.w / 2, c.h / 2 + 6, c.w / 2 - 2, c.h / 2 - 8, (110, 100, 90), INK, 2)
        c.ellipse(c.w / 2, c.h / 2 + 12, 12 + 18 * open_amount, 6 + 14 * open_amount, (20, 16, 14))
        if open_amount < 0.2:
            c.rect(c.w / 2 - 22, c.h / 2 + 2, 44, 22, (140, 110, 70), INK, 1.5, radius=3)
            c.text(c.w / 2, c.h / 2 + 13, "X", 12, (240, 220, 180), INK, 1)
    return paint


def skeleton_frame(duration, cloth, attach_alpha, events=()):
    pole = {"name": "banner_pole", "matrix": [1, 0, 0, 1, 0, 0], "alpha": 1}
    return {
        "duration": duration,
        "parts": [pole, {"name": "banner_cloth", "matrix": cloth, "alpha": 1},
                  {"name": "banner_top", "matrix": [1, 0, 0, 1, 0, 0], "alpha": 1}],
        "events": list(events),
        "attachPoints": [{"name": "label_title", "matrix": [1, 0, 0, 1, 17, -97], "alpha": attach_alpha, "index": 0}],
    }


def banner_animations():
    # a slow sway while nobody passes, so the banner stirs in the wind
    idle = []
    for step in range(4):
        sway = math.sin(2 * math.pi * step / 4)
        idle.append(skeleton_frame(0.3, [1 + 0.02 * sway, 0.03 * sway, 0, 1, -0.2 * sway, 0], 1))
    wave = []
    for step in range(6):
        swing = math.sin(2 * math.pi * step / 6)
        # the cloth shears a little from its pole side (y-down file matrices)
        wave.append(skeleton_frame(0.1, [1 + 0.06 * swing, 0.08 * swing, 0, 1, -0.5 * swing, 0], 1,
                                   events=["flap"] if step == 3 else ()))
    return {
        "parts": [{"name": "banner_pole", "offsetX": 0, "offsetY": -45},
                  {"name": "banner_cloth", "offsetX": 18, "offsetY": -70},
                  {"name": "banner_top", "offsetX": 0, "offsetY": -94}],
        "partScaleCompensation": 1,
        "animations": [{"name": "idle", "frames": idle}, {"name": "wave", "frames": wave}],
    }


def frame_animation(prefix, first, last):
    return {"prefix": prefix, "fromIndex": first, "toIndex": last}


def object_frames(content, sheet):
    windmill_frames = 8
    for layer in (1, 2, 3):
        for index in range(windmill_frames):
            sheet.add("windmill%d_%04d.png" % (layer, index + 1), 96, 120, windmill_layer(layer, index, windmill_frames))
    content.plist("Animations/Levels/windmill_anim.plist", {
        "animations": {
            "windmill_idle": dict(frame_animation("windmill", 1, 4), layerStart=1, layerEnd=3),
            "windmill_spin": dict(frame_animation("windmill", 1, 8), layerStart=1, layerEnd=3),
        },
        "disabledTouchLayers": [3],
    })
    for name, size in (("banner_pole", (6, 90)), ("banner_cloth", (36, 26)), ("banner_top", (12, 12))):
        sheet.add(name + ".png", size[0], size[1], banner_part(name))
    content.plist("Animations/Levels/banner_animations.plist", banner_animations())
    for index in range(4):
        sheet.add("signal_fire_idle_%04d.png" % (index + 1), 36, 44, fire(index))
    content.plist("Animations/Levels/signal_fire_anim.plist",
                  {"animations": {"signal_fire_idle": frame_animation("signal_fire_idle", 1, 4)}})
    for index in range(2):
        sheet.add("cave_idle_%04d.png" % (index + 1), 80, 64, cave(0.0))
    for index in range(6):
        sheet.add("cave_run_%04d.png" % (index + 1), 80, 64, cave((index + 1) / 6))
    content.plist("Animations/Levels/cave_anim.plist", {"animations": {
        "cave_idle": frame_animation("cave_idle", 1, 2), "cave_run": frame_animation("cave_run", 1, 6)}})

    commons = settings_file(content, "commons_settings.plist")
    commons["deco_windmill"] = {"key": "path_segment_deco_anim", "create_animations_on_init": True,
                                "animations": {"animations_file": "windmill_anim.plist"}, "animation_name": "spin"}
    commons["deco_banner"] = {"key": "path_segment_deco_anim", "create_animations_on_init": True,
                              "animations": {"exoskeleton_key": "banner"}, "animation_name": "wave"}
    commons["deco_signal_fire"] = {"key": "path_segment_deco_anim", "create_animations_on_init": True,
                                   "animations": {"animations_file": "signal_fire_anim.plist"},
                                   "animation_name": "idle"}
    return ["windmill_anim.plist", "banner_animations.plist", "signal_fire_anim.plist", "cave_anim.plist"]


# --- snow -------------------------------------------------------------------------------------------------

SNOW_KEY = "snow_light"


def snowflake(c):
    cx, cy = c.w / 2, c.h / 2
    for turn in range(3):
        a = math.pi * turn / 3
        dx, dy = math.cos(a) * (c.w / 2 - 1), math.sin(a) * (c.h / 2 - 1)
        c.line([(cx - dx, cy - dy), (cx + dx, cy + dy)], (255, 255, 255), 1.4)
    c.circle(cx, cy, 1.6, (255, 255, 255))


def snow(sheet, commons):
    """A light snowfall drifting a little to the right; the graphics quality sets how much falls."""
    sheet.add("snowflake.png", 12, 12, snowflake)
    commons[SNOW_KEY] = {
        "low": {"particles": 40, "emission": 2},
        "medium": {"particles": 70, "emission": 4},
        "high": {"particles": 100, "emission": 6},
    }
    return {
        "key": SNOW_KEY, "image": "snowflake.png", "particles": 60, "emission": 3,
        "angle": -90, "angle_var": 12, "start_size": 11, "start_size_var": 4, "end_size": 8, "end_size_var": 3,
        "speed": 26, "speed_var": 8, "gravity": point(4, -6), "tangential": 0, "tangential_var": 2,
        "life": 15, "life_var": 1.5,
    }


# --- data and mode files ------------------------------------------------------------------------------------

def grid():
    blocked = set(POND_CELLS)
    granite = set(GRANITE_CELLS)
    cells = []
    for column in range(GRID_COLUMNS):
        for row in range(GRID_ROWS):
            cell = {"column": column, "row": row, "walkable": (column, row) not in blocked | granite}
            if (column, row) in blocked:
                cell["terrainType"] = 2
            elif (column, row) in granite:
                cell["terrainType"] = 4
            cells.append(cell)
    return cells


def subwave(path_index, delay, spawns):
    return {"interval": delay, "path_index": path_index, "spawns": spawns}


def spawn(enemy, count, interval, next_gap=0, sub_path=None):
    entry = {"enemy": enemy, "cant": count, "interval": interval, "interval_next_spawn": next_gap}
    if sub_path is not None:
        entry["fixed_sub_path"] = sub_path
    return entry


def waves():
    def wave(subwaves):
        return {"interval": WAVE_INTERVAL, "flagDelay": FLAG_DELAY, "subwaves": subwaves}
    return [
        wave([subwave(0, 0, [spawn("grunt", 8, 45)])]),
        # the bats follow five seconds behind the grunts, all on the centre line
        wave([subwave(0, 0, [spawn("grunt", 10, 40)]), subwave(0, 150, [spawn("bat", 4, 60, sub_path=0)])]),
        # spaced so that the towers can take them one by one; the brutes' chief walks in last
        wave([subwave(0, 0, [spawn("grunt", 12, 54, next_gap=90), spawn("brute", 2, 90, next_gap=90),
                             spawn("boss_brute", 1, 30)])]),
    ]


def custom_spawners(cave_position):
    return {
        "objects": [{
            "key": "spawner", "position": point(*cave_position), "layer": "decals",
            "animations": {"animations_file": "cave_anim.plist"},
            "play_sounds": [{"id": "cave_open_sound"}],
            "activate_paths": [1], "activate_paths_delay": 0.5, "action_time": 1.5,
        }],
        "groups": {"cave_raiders": ["group1"]},
        "events": {"wave3": [{
            "delay": 2.0, "group": "cave_raiders", "object": 0,
            "config": {"path": 1, "interval_spawns": 0,
                       "spawns": [{"is_unit": True, "type": "cave_grunt", "cant": 4, "interval": 1.5}]},
        }]},
    }


# An arrow tower stands ready on the last holder when the level starts.
READY_TOWERS = [{"tag": len(HOLDERS) - 1, "type": "arrow_tower_1"}]


def mode_file(cave_position, extra=None):
    data = {"waves": waves(), "custom_spawners": custom_spawners(cave_position), "gold": GOLD, "gems": GEMS,
            "towers": READY_TOWERS}
    data.update(extra or {})
    return data


def data_file(paths, holders, objects, snowfall):
    path_entries = []
    for index, subpaths in enumerate(paths):
        metadata = {}
        if index == 0:
            metadata["segments"] = [{"start": BRIDGE_NODES[0], "end": BRIDGE_NODES[1], "is_ilegal": True,
                                     "decos": ["windmill", "banner"]}]
        else:
            metadata["protective_zone"] = {"start": 5, "end": 10}
        path_entries.append({"subpaths": [[point(x, y) for x, y in line] for line in subpaths],
                             "metadata": metadata})
    towers = [{"type": "holder", "position": point(*position), "rally_point": point(*rally)}
              for position, rally in holders]
    towers.append({"type": "dummy_holder", "position": point(*DUMMY_HOLDER), "rally_point": point(*DUMMY_HOLDER)})
    centre0, centre1 = paths[0][0], paths[1][0]
    return {
        "paths": path_entries,
        "towers": towers,
        "terrain": 2,
        "grid": grid(),
        "music": {"battle": "music_battle", "preBattle": "music_prebattle"},
        "ambience_sounds": [{"sounds": ["ambience_wind", "ambience_birds"], "cooldown_min": 8, "cooldown_max": 15}],
        "waveFlags": [
            {"position": point(centre0[3][0] + 50, centre0[3][1] + 52), "pointPosition": point(*centre0[0])},
            {"position": point(centre1[14][0] + 52, centre1[14][1] + 10), "pointPosition": point(*centre1[2])},
        ],
        "objects": [
            {"type": "deco_windmill", "name": "windmill", "position": point(*objects["windmill"])},
            {"type": "deco_banner", "name": "banner", "position": point(*objects["banner"])},
            {"type": "deco_signal_fire", "name": "signal_fire", "id": "signal_fire", "run_on_waves": True,
             "position": point(*objects["signal_fire"])},
            {"is_unit": True, "type": "militia", "id": "bridge_guard", "army_type": 1, "walk_direction": 0,
             "add_on_init": True, "position": point(*objects["bridge_guard"])},
        ],
        "hero_position": point(*objects["hero"]),
        "paths_width": {"0": {"width": [{"start_node": 0, "end_node": len(centre0) - 1, "width": 30}]}},
        "paths_inactive": [1],
        "back_color": {"start": {"r": 70, "g": 110, "b": 52}, "end": {"r": 40, "g": 70, "b": 34}},
        "achievements_on_win": ["BQ7_ACHIEVEMENT_ZIDADEZ"],
        "snow": snowfall,
    }


def sounds(content):
    table = content.sounds
    folder = ("levels",)
    table.add("ambience_wind", audio.noise(1.6, 0.18, attack=0.4, release=0.6, seed=5, smooth=0.97),
              "Fx/Levels", folder, volume=0.5)
    table.add("ambience_birds", audio.sequence([audio.tone([2637.0], 0.08, 0.2, sweep=1.2),
                                                audio.tone([0.0], 0.06, 0.0),
                                                audio.tone([2349.3], 0.1, 0.2, sweep=0.9)]),
              "Fx/Levels", folder, volume=0.6)
    table.add("cave_open_sound", audio.mix(audio.noise(0.9, 0.35, attack=0.05, release=0.4, seed=9, smooth=0.95),
                                           audio.tone([55.0, 82.4], 0.9, 0.4, release=0.4)),
              "Fx/Levels", folder)
    for name in ("ambience_wind", "ambience_birds", "cave_open_sound", "music_battle", "music_prebattle"):
        content.sound_list(SOUNDS, "Packs/Levels")[name] = True


def build(content):
    paths = build_paths()
    holders = holder_positions(paths)
    objects = object_positions(paths)
    stage = content.sheet(SHEET, "Gameplay/Levels", padding=0)
    stage.add("Stage_%d.png" % LEVEL, STAGE_W, STAGE_H, stage_painter(paths, holders, objects))
    sheet = content.sheet(OBJECT_SHEET, "Gameplay/Levels")
    animations = object_frames(content, sheet)
    snowfall = snow(sheet, settings_file(content, "commons_settings.plist"))
    sounds(content)
    content.asset_group(GAME_LIST, ("level_%d" % LEVEL,), textures=[SHEET, OBJECT_SHEET], animations=animations,
                        sounds=[SOUNDS])

    cave_position = objects["cave"]
    content.plist("Level/level%d_data.plist" % LEVEL, data_file(paths, holders, objects, snowfall))
    content.plist("LevelModes/Campaign/level%d_campaign.plist" % LEVEL, mode_file(cave_position))
    content.plist("LevelModes/Heroic/level%d_heroic.plist" % LEVEL, mode_file(cave_position))
    # The iron challenge: two towers, each up to its second level.
    rules = {"towers": ["BQ7_TOWER_SHADOW_ARCHERS", "BQ7_TOWER_ORC_DENTS"], "max_tower_level": 2}
    content.plist("LevelModes/Iron/level%d_iron.plist" % LEVEL, mode_file(cave_position, {"rules": rules}))
