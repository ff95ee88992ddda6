"""The scenery ground (level 101) and the commons entries of two small show-only level objects every level
uses: the "pop" word and the "tutorial_holder_glow".

The proving ground lays one path through a stretch that wears down the armour of the units inside it (a
path segment with a modifier) and lights a glow and a lamp beside it while they pass; around it stand endlessly cycling
scenery: a miner with two loops, a pump with one, a torch fading in, reeds swaying out of step, a frog that
croaks after random pauses and idles meanwhile, and a firefly fading in and out. A tutorial glow marks one
holder. Its enemies burst into an explosion with a pop when they die exploding.

Coordinates are level points, y up, 1024 x 768 like the stage.
"""

import math

from ..art import shade
from .. import geometry
from .gui import GAME_LIST, GUI_SHEET, oval_glow
from .settings import settings_file

LEVEL = 101
# Under this name too the level runner finds the level.
NAME = "scenery ground"
STAGE_W, STAGE_H = 1024, 768
NODE_SPACING = 7
SIDE_OFFSET = 15
ROAD_HALF_WIDTH = 26
PATH_CONTROLS = ((-20, 380), (200, 400), (400, 330), (620, 420), (820, 380), (1050, 400))
# The stretch that wears its walkers' armour and lights its two decorations.
SEGMENT_NODES = (60, 84)
HOLDERS = ((30, 1, 64), (110, -1, 64))

SHEET = "stage_%d" % LEVEL
OBJECT_SHEET = "scenery_ground"
GRASS = (116, 150, 84)
ROAD = (170, 140, 104)
INK = (28, 22, 18)
GOLD = (246, 196, 46)

GRID_COLUMNS, GRID_ROWS = 60, 50

# Words a pop shows: one is drawn each time.
POP_TEXTS = {"POP_BOOM": "Boom!", "POP_BAM": "Bam!", "POP_KAPOW": "Kapow!"}


def point(x, y):
    return {"x": round(x, 2), "y": round(y, 2)}


def build_path():
    centre = geometry.resample(geometry.catmull_rom(PATH_CONTROLS), NODE_SPACING)
    left, right = geometry.sides(centre, SIDE_OFFSET)
    return [geometry.rounded(line) for line in (centre, left, right)]


def normal_at(line, index):
    ax, ay = line[max(0, index - 1)]
    bx, by = line[min(len(line) - 1, index + 1)]
    length = math.hypot(bx - ax, by - ay) or 1.0
    return -(by - ay) / length, (bx - ax) / length


def beside(centre, node, side, distance):
    nx, ny = normal_at(centre, node)
    x, y = centre[node]
    return x + nx * side * distance, y + ny * side * distance


def holder_positions(centre):
    return [(beside(centre, node, side, distance), beside(centre, node, side, 14)) for node, side, distance in HOLDERS]


def object_positions(centre):
    middle = (SEGMENT_NODES[0] + SEGMENT_NODES[1]) // 2
    return {
        "seg_glow_1": centre[middle],
        "seg_anim_1": beside(centre, middle, 1, 70),
        "miner": (180, 600),
        "pump": (760, 610),
        "torch": beside(centre, SEGMENT_NODES[0] - 4, -1, 60),
        "reeds": [(90, 180), (130, 170), (170, 186)],
        "frog": (880, 200),
        "firefly": (540, 640),
    }


# --- the stage picture -------------------------------------------------------------------------------------

def stage_painter(paths, holders, objects):
    centre = paths[0]

    def image(points):
        return [(x, STAGE_H - y) for x, y in points]

    def paint(c):
        c.fill(GRASS)
        for i in range(180):
            x = (i * 137) % STAGE_W
            y = (i * 311) % STAGE_H
            c.ellipse(x, y, 8, 4, shade(GRASS, 1.1 if i % 2 else 0.92))
        # a pond for the frog and the reeds
        c.ellipse(880, STAGE_H - 200, 90, 50, (80, 130, 190), shade((80, 130, 190), 0.6), 3)
        c.ellipse(130, STAGE_H - 180, 70, 40, (80, 130, 190), shade((80, 130, 190), 0.6), 3)
        # the mine entrance and the pump's well
        c.ellipse(150, STAGE_H - 640, 60, 40, (90, 80, 70), INK, 2)
        c.ellipse(150, STAGE_H - 632, 34, 24, (30, 24, 20))
        c.circle(760, STAGE_H - 580, 30, (120, 110, 100), INK, 2)
        c.circle(760, STAGE_H - 580, 20, (40, 70, 120))
        for radius, colour in ((ROAD_HALF_WIDTH + 3, shade(ROAD, 0.7)), (ROAD_HALF_WIDTH, ROAD)):
            for x, y in image(geometry.resample(centre, 2)):
                c.circle(x, y, radius, colour)
        # paving where the stretch wears its walkers' armour
        for index in range(SEGMENT_NODES[0], SEGMENT_NODES[1] + 1, 2):
            x, y = centre[index]
            c.rect(x - 5, STAGE_H - y - 12, 10, 24, shade(ROAD, 0.82), shade(ROAD, 0.6), 1)
        for (hx, hy), _ in holders:
            c.ellipse(hx, STAGE_H - hy, 34, 18, shade(GRASS, 0.8))
        c.text(STAGE_W - 110, STAGE_H - 16, "Scenery ground", 14, (240, 240, 220), INK, 1.2)
    return paint


# --- object frames -----------------------------------------------------------------------------------------

def lamp(lit, index):
    def paint(c):
        cx = c.w / 2
        c.rect(cx - 3, 30, 6, c.h - 32, (70, 60, 55), INK, 1)
        c.rect(cx - 12, 8, 24, 24, (60, 50, 45), INK, 1.5, radius=3)
        if lit:
            flicker = (index % 2) * 2
            c.circle(cx, 20, 14 + flicker, (255, 220, 120, 90))
            c.rect(cx - 9, 11, 18, 18, (255, 226, 120), None, radius=2)
        else:
            c.rect(cx - 9, 11, 18, 18, (90, 84, 70), None, radius=2)
    return paint


def miner(pose, index, count):
    def paint(c):
        cx, ground = c.w / 2, c.h - 4
        c.ellipse(cx, ground, 16, 4, (0, 0, 0, 60))
        body = (170, 120, 70)
        c.rect(cx - 8, ground - 30, 16, 24, body, INK, 1.2, radius=4)
        c.circle(cx, ground - 38, 8, (230, 190, 150), INK, 1.2)
        c.polygon([(cx - 9, ground - 42), (cx, ground - 50), (cx + 9, ground - 42)], GOLD, INK, 1)
        t = index / max(1, count - 1)
        if pose in ("dig", "swing"):
            angle = (-0.9 + 1.6 * t) if pose == "dig" else (0.7 - 1.4 * t)
            hx, hy = cx + 8, ground - 24
            tip = (hx + 22 * math.cos(angle), hy - 22 * math.sin(angle))
            c.line([(hx, hy), tip], (120, 80, 40), 3)
            c.polygon([(tip[0] - 6, tip[1] - 3), (tip[0] + 6, tip[1] - 1), (tip[0], tip[1] + 4)], (150, 150, 160), INK, 1)
        elif pose == "wipe":
            c.line([(cx + 6, ground - 26), (cx + 4 - 4 * t, ground - 40)], (230, 190, 150), 3)
        else:
            c.line([(cx + 8, ground - 20), (cx + 20, ground - 8)], (120, 80, 40), 3)
    return paint


def pump(stroke):
    def paint(c):
        cx = c.w / 2
        c.rect(cx - 6, 20, 12, c.h - 22, (110, 110, 120), INK, 1.2)
        handle_y = 16 + stroke * 14
        c.line([(cx, 22), (cx + 26, handle_y)], (90, 60, 40), 4)
        c.circle(cx, 22, 4, INK)
        if stroke > 0.5:
            c.polygon([(cx - 10, c.h - 10), (cx - 16, c.h - 2), (cx - 4, c.h - 2)], (90, 150, 220))
    return paint


def torch(index):
    def paint(c):
        cx = c.w / 2
        c.rect(cx - 3, 24, 6, c.h - 24, (110, 76, 44), INK, 1)
        sway = (index - 1.5) * 1.5
        c.polygon([(cx - 8, 26), (cx + sway, 4 + (index % 2) * 2), (cx + 8, 26)], (240, 120, 30), INK, 1)
        c.polygon([(cx - 4, 26), (cx + sway / 2, 12), (cx + 4, 26)], (255, 220, 80))
    return paint


def reed(index, count):
    def paint(c):
        bend = math.sin(2 * math.pi * index / count) * 5
        for offset in (-6, 0, 6):
            base = (c.w / 2 + offset, c.h - 2)
            top = (c.w / 2 + offset + bend, 10 + abs(offset))
            c.line([base, top], (60, 110, 50), 2)
            c.ellipse(top[0], top[1] + 4, 2.5, 6, (110, 80, 50))
    return paint


def frog(pose, index):
    def paint(c):
        cx, ground = c.w / 2, c.h - 4
        hop = 0
        throat = 0
        if pose == "run":
            hop = (0, 6, 12, 6, 0)[index]
            throat = (0, 3, 6, 3, 0)[index]
        elif index == 1:
            throat = 1
        y = ground - 10 - hop
        c.ellipse(cx, ground, 12, 3, (0, 0, 0, 50))
        c.ellipse(cx, y, 14, 9, (90, 170, 70), INK, 1.2)
        if throat:
            c.ellipse(cx, y + 5, 5 + throat, 3 + throat / 2, (230, 220, 150), INK, 0.8)
        for side in (-1, 1):
            c.circle(cx + side * 6, y - 8, 4, (90, 170, 70), INK, 1)
            c.circle(cx + side * 6, y - 8, 1.5, INK)
    return paint


def firefly(c):
    for i in range(6):
        c.circle(c.w / 2, c.h / 2, c.w / 2 * (1 - i / 6), (230, 255, 120, 30 + 30 * i))


def blast(index):
    def paint(c):
        r = 8 + index * 6
        c.circle(c.w / 2, c.h / 2, r, (255, 170, 40, 220 - index * 35), (200, 60, 20), 2)
        c.star(c.w / 2, c.h / 2, r * 0.8, r * 0.4, points=7, fill=(255, 240, 140, 230 - index * 40))
    return paint


def frame_animation(prefix, count):
    return {"prefix": prefix, "fromIndex": 1, "toIndex": count}


def animated(sheet, prefix, size, painters):
    """Frames prefix_0001.png ... drawn by the painters; the animation entry of the prefix."""
    for index, painter in enumerate(painters):
        sheet.add("%s_%04d.png" % (prefix, index + 1), size[0], size[1], painter)
    return {prefix: frame_animation(prefix, len(painters))}


def object_frames(content, sheet):
    files = {}

    def file_of(name, *entries):
        animations = {}
        for entry in entries:
            animations.update(entry)
        files[name] = True
        content.plist("Animations/Levels/" + name, {"animations": animations})

    file_of("scenery_lamp_anim.plist",
            animated(sheet, "scenery_lamp_idle", (32, 72), [lamp(False, i) for i in range(2)]),
            animated(sheet, "scenery_lamp_active", (32, 72), [lamp(True, i) for i in range(4)]))
    poses = {"dig": 4, "swing": 4, "rest": 2, "wipe": 3}
    file_of("scenery_miner_anim.plist", *[
        animated(sheet, "scenery_miner_" + pose, (64, 60), [miner(pose, i, count) for i in range(count)])
        for pose, count in sorted(poses.items())])
    file_of("scenery_pump_anim.plist",
            animated(sheet, "scenery_pump_work", (48, 64), [pump(s) for s in (0.0, 0.35, 0.7, 1.0, 0.5)]),
            animated(sheet, "scenery_pump_stop", (48, 64), [pump(0.0), pump(0.1)]))
    file_of("scenery_torch_anim.plist", animated(sheet, "scenery_torch_run", (24, 56), [torch(i) for i in range(4)]))
    file_of("scenery_reed_anim.plist", animated(sheet, "scenery_reed_run", (32, 48), [reed(i, 6) for i in range(6)]))
    file_of("scenery_frog_anim.plist",
            animated(sheet, "scenery_frog_idle", (36, 40), [frog("idle", i) for i in range(2)]),
            animated(sheet, "scenery_frog_run", (36, 40), [frog("run", i) for i in range(5)]))
    file_of("scenery_blast_anim.plist", animated(sheet, "scenery_blast_run", (64, 64), [blast(i) for i in range(5)]))
    sheet.add("scenery_firefly.png", 20, 20, firefly)
    sheet.add("scenery_segment_glow.png", 160, 80, oval_glow((255, 236, 140), 16, 16))
    return sorted(files)


def commons_entries(content):
    """Templates every level may use, and the scenery ground's own."""
    gui = content.sheet(GUI_SHEET, "Gameplay/Gui")
    gui.add("tutorial_holder_glow.png", 96, 60, oval_glow((120, 230, 255), 14, 18))
    commons = settings_file(content, "commons_settings.plist")
    commons["pop"] = {
        "key": "pop", "layer": "top", "text": [content.text(key, text) for key, text in sorted(POP_TEXTS.items())],
        "color_inside": [255, 236, 110], "color_outside": [130, 34, 20], "y_adjust": 24.0,
    }
    commons["tutorial_holder_glow"] = {"key": "tutorial_holder_glow", "layer": "decals",
                                       "single_frame": "tutorial_holder_glow.png", "big_scale": False}

    def loops_of(*loops):
        return [{"animation_idle": idle, "animation_end": end, "min_cooldown": shortest, "max_cooldown": longest}
                for idle, end, shortest, longest in loops]

    commons["scenery_segment_glow"] = {"key": "path_segment_deco_glow", "layer": "decals",
                                       "single_frame": "scenery_segment_glow.png"}
    commons["scenery_segment_lamp"] = {"key": "path_segment_deco_anim", "create_animations_on_init": True,
                                       "animations": {"animations_file": "scenery_lamp_anim.plist"}}
    commons["scenery_miner"] = {"key": "miner", "animations": {"animations_file": "scenery_miner_anim.plist"},
                                "loops": loops_of(("dig", "swing", 2.0, 4.0), ("rest", "wipe", 1.0, 2.0))}
    commons["scenery_pump"] = {"key": "multiple_loop", "animations": {"animations_file": "scenery_pump_anim.plist"},
                               "loops": loops_of(("work", "stop", 1.5, 3.0)), "flipped": True, "scale": 1.2}
    commons["scenery_torch"] = {"key": "fx_repeat_forever",
                                "animations": {"animations_file": "scenery_torch_anim.plist"}, "fadein": 1.5}
    commons["scenery_reeds"] = {"key": "fx_repeat_forever",
                                "animations": {"animations_file": "scenery_reed_anim.plist", "random_shift": True}}
    commons["scenery_frog"] = {"key": "fx_repeat_forever",
                               "animations": {"animations_file": "scenery_frog_anim.plist", "min_delay": 2,
                                              "max_delay": 4.5},
                               "start_on_idle": True, "idle_loop": True, "loop_min": 1, "loop_max": 3}
    commons["scenery_firefly"] = {"key": "fade_loop", "layer": "top", "single_frame": "scenery_firefly.png",
                                  "init_opacity": 0, "delay_start": 1.0, "opacity_start": 255,
                                  "duration_fade_start": 0.5, "delay_mid": 2.0, "opacity_mid": 0,
                                  "duration_fade_mid": 0.5, "delay_restart": 3.0}
    commons["scenery_blast"] = {"key": "explosion_normal", "animations": {"animations_file": "scenery_blast_anim.plist"},
                                "pop": {"type": "pop", "chance": 1}}


def scenery_grunt(content):
    """The ground's enemy: the grunt, bursting with the ground's explosion when it dies exploding."""
    units = settings_file(content, "units_settings.plist")
    grunt = dict(units["enemies"]["grunt"])
    grunt["fx_unit_explode"] = {"type": "scenery_blast"}
    units["enemies"]["scenery_grunt"] = grunt


# --- data and mode files ------------------------------------------------------------------------------------

def grid():
    return [{"column": column, "row": row, "walkable": True}
            for column in range(GRID_COLUMNS) for row in range(GRID_ROWS)]


def waves():
    def wave(count, interval):
        return {"interval": 600, "flagDelay": 90, "subwaves": [{"interval": 0, "path_index": 0, "spawns": [
            {"enemy": "scenery_grunt", "cant": count, "interval": interval, "interval_next_spawn": 0}]}]}
    return [wave(3, 90), wave(5, 60)]


def mode_file(extra=None):
    data = {"waves": waves(), "custom_spawners": {"objects": [], "groups": {}, "events": {}}, "gold": 250,
            "gems": 10}
    data.update(extra or {})
    return data


def data_file(paths, holders, objects):
    centre = paths[0]
    segment = {"start": SEGMENT_NODES[0], "end": SEGMENT_NODES[1], "is_ilegal": True,
               "modifier": {"key": "damage_armor_over_time", "id": "scenery_ground_wear", "armor_damage": 2,
                            "armor_type": 0, "tick_time": 1.0, "duration": 1.0},
               "decos": ["seg_glow_1", "seg_anim_1"]}
    towers = [{"type": "holder", "position": point(*position), "rally_point": point(*rally)}
              for position, rally in holders]
    glow_holder = holders[0][0]
    entries = [
        {"type": "scenery_segment_glow", "name": "seg_glow_1", "fade_min": 60, "fade_max": 255, "fade_time": 0.5,
         "position": point(*objects["seg_glow_1"])},
        {"type": "scenery_segment_lamp", "name": "seg_anim_1", "animation_name": "active",
         "position": point(*objects["seg_anim_1"])},
        {"type": "tutorial_holder_glow", "position": point(*glow_holder)},
        {"type": "scenery_miner", "position": point(*objects["miner"])},
        {"type": "scenery_pump", "position": point(*objects["pump"])},
        {"type": "scenery_torch", "position": point(*objects["torch"])},
        {"type": "scenery_frog", "position": point(*objects["frog"])},
        {"type": "scenery_firefly", "position": point(*objects["firefly"])},
    ]
    entries += [{"type": "scenery_reeds", "position": point(*position)} for position in objects["reeds"]]
    return {
        "paths": [{"subpaths": [[point(x, y) for x, y in line] for line in paths],
                   "metadata": {"segments": [segment]}}],
        "towers": towers,
        "terrain": 2,
        "grid": grid(),
        "music": {"battle": "music_battle", "preBattle": "music_prebattle"},
        "waveFlags": [{"position": point(centre[3][0] + 40, centre[3][1] + 60), "pointPosition": point(*centre[0])}],
        "objects": entries,
        "hero_position": point(520, 260),
        "back_color": {"start": {"r": 80, "g": 116, "b": 60}, "end": {"r": 46, "g": 76, "b": 38}},
    }


def build(content):
    paths = build_path()
    holders = holder_positions(paths[0])
    objects = object_positions(paths[0])
    stage = content.sheet(SHEET, "Gameplay/Levels", padding=0)
    stage.add("Stage_%d.png" % LEVEL, STAGE_W, STAGE_H, stage_painter(paths, holders, objects))
    commons_entries(content)
    scenery_grunt(content)
    animations = object_frames(content, content.sheet(OBJECT_SHEET, "Gameplay/Levels"))
    content.asset_group(GAME_LIST, ("level_%d" % LEVEL,), textures=[SHEET, OBJECT_SHEET], animations=animations)
    content.plist("Level/level%d_data.plist" % LEVEL, data_file(paths, holders, objects))
    for folder, suffix in (("Campaign", "campaign"), ("Heroic", "heroic"), ("Iron", "iron")):
        content.plist("LevelModes/%s/level%d_%s.plist" % (folder, LEVEL, suffix), mode_file())
