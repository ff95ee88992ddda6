"""The skill grounds: proving grounds for skills, not part of the campaign, built on one template (two roads of
three sub-paths across a plain field, six holders between and beside them, the hero, a wave flag per road,
short waves of grunts, the level's own asset group). The level runner plays them by their names.

Skill ground 1 shows the simple-animation skills: a banner by the roads that flourishes every 5 s and when it
is tapped (one of two flourishes drawn at random: a flutter, or folding and unfolding), the altar prebuilt on
a holder that charges its orb once and then waits to be started, and the hero's level-up leap.
"""

from .. import audio
from ..art import shade
from .gui import GAME_LIST
from .settings import WALK_PATH, settings_file
from .sounds import GAMEPLAY_LIST
from .towers import ALTAR, INK, RACE_SHEET
from .units import ANIMATIONS, SHADOW_FRAME, Kind

LEVEL = 110
NAME = "skill ground 1"
STAGE_W, STAGE_H = 1024, 768
NODE_SPACING = 7
SIDE_OFFSET = 15
ROAD_HALF_WIDTH = 26
# The two roads, left to right.
ROADS_Y = (560, 220)
GRASS = (128, 146, 96)
ROAD = (176, 154, 118)
GOLD, GEMS = 500, 0
WAVE_INTERVAL = 300   # frames of 1/30 s: 10 s countdown
# Holders: between the roads, and above and below them.
HOLDERS = ((300, 390), (520, 390), (740, 390), (420, 680), (620, 100), (860, 680))
HERO = (900, 390)

OBJECT_SHEET = "skill_ground"
BANNER_FILE = "sample_banner_anim.plist"
BANNER_POSITION = (130, 390)
BANNER_FRAMES = {"idle": 2, "flutter": 4, "fold": 3, "unfold": 3}
BANNER_SKILL = {"key": "simple_animation", "cooldown": 5, "animation": ["flutter", ["fold", "unfold"]],
                "touchable": True, "sound_start": {"id": "banner_flap"}}


def point(x, y):
    return {"x": round(x, 2), "y": round(y, 2)}


# --- the proving-ground template ---------------------------------------------------------------------------

def roads():
    """Each road's three sub-paths: its centre line and the lines beside it."""
    count = int((STAGE_W + 80) / NODE_SPACING) + 1
    return [[[point(-40 + index * NODE_SPACING, y + offset) for index in range(count)]
             for offset in (0, SIDE_OFFSET, -SIDE_OFFSET)] for y in ROADS_Y]


def stage_painter(title, holders=HOLDERS, width=STAGE_W, bands=None):
    """bands: the roads drawn as (x from, x to, y), else the template's two across the stage."""
    bands = bands or [(0, width, road_y) for road_y in ROADS_Y]

    def paint(c):
        c.fill(GRASS)
        for index in range(0, width, 64):
            c.line([(index, 0), (index, STAGE_H)], shade(GRASS, 0.95), 1)
        for x0, x1, road_y in bands:
            y = STAGE_H - road_y
            c.rect(x0, y - ROAD_HALF_WIDTH - 3, x1 - x0, 2 * ROAD_HALF_WIDTH + 6, shade(ROAD, 0.7))
            c.rect(x0, y - ROAD_HALF_WIDTH, x1 - x0, 2 * ROAD_HALF_WIDTH, ROAD)
        for x, y in holders:
            c.ellipse(x, STAGE_H - y, 34, 18, shade(GRASS, 0.8))
        c.text(width - STAGE_W / 2, STAGE_H / 2 - 120, title, 18, (240, 240, 220), INK, 1.2)
    return paint


def waves():
    def wave(road, count, gap):
        return {"interval": WAVE_INTERVAL, "flagDelay": 60,
                "subwaves": [{"interval": 0, "path_index": road,
                              "spawns": [{"enemy": "grunt", "cant": count, "interval": gap,
                                          "interval_next_spawn": 0}]}]}
    return [wave(0, 3, 45), wave(1, 3, 45)]


def spawn(enemy, count, gap):
    """A spawn entry: count enemies, gap frames apart."""
    return {"enemy": enemy, "cant": count, "interval": gap, "interval_next_spawn": 0}


def road_wave(spawns, road=0):
    """A wave of one subwave on the road, with the grounds' 10 s countdown and its flag."""
    return {"interval": WAVE_INTERVAL, "flagDelay": 60,
            "subwaves": [{"interval": 0, "path_index": road, "spawns": spawns}]}


def road_flag(path, facing=False):
    """The wave flag 50 points in from the path's start (in the way it walks when facing), 60 above it."""
    start = path[0][0]
    inward = -50 if facing and path[0][1]["x"] < start["x"] else 50
    return {"position": point(start["x"] + inward, start["y"] + 60), "pointPosition": start}


def proving_ground(content, level, title, holder_types=None, objects=(), holders=HOLDERS, wave_list=None,
                   holder_extras=None, path_metadata=None, hero=HERO, mode_extras=None, more_paths=(), width=STAGE_W,
                   road_paths=None):
    """The ground's stage, data and mode files and asset group; holder_types: tower types prebuilt on holders
    by index; objects: the level's object entries; holders: their places; wave_list: the waves, else the
    template's grunts; holder_extras: more keys of a holder's entry by index (its "army"); path_metadata: each
    road's metadata by index (its segments), else none; hero: where the hero stands; mode_extras: more keys of
    the mode files (an "intro_cutscene"); more_paths: the sub-path lists of further paths after the two roads;
    width: the stage's (its title on the right-most 1024 points); road_paths: the sub-path lists of straight
    roads in place of the two, each with its flag at its start."""
    holder_types = holder_types or {}
    holder_extras = holder_extras or {}
    sheet = "stage_%d" % level
    bands = None
    if road_paths:
        bands = [(min(p["x"] for p in path[0]), max(p["x"] for p in path[0]), path[0][0]["y"]) for path in road_paths]
    content.sheet(sheet, "Gameplay/Levels", padding=0).add("Stage_%d.png" % level, width, STAGE_H,
                                                           stage_painter(title, holders, width, bands))
    content.asset_group(GAME_LIST, ("level_%d" % level,), textures=[sheet])
    sites = []
    for index, (x, y) in enumerate(holders):
        rally = (x, y - 40) if y > ROADS_Y[1] else (x, y + 40)
        site = {"type": holder_types.get(index, "holder"), "position": point(x, y), "rally_point": point(*rally)}
        site.update(holder_extras.get(index, {}))
        sites.append(site)
    data = {
        "paths": [{"subpaths": subpaths, "metadata": (path_metadata or {}).get(index, {})}
                  for index, subpaths in enumerate((road_paths or roads()) + list(more_paths))],
        "towers": sites,
        "terrain": 2,
        "grid": [{"column": column, "row": row, "walkable": True} for column in range(60) for row in range(50)],
        "music": {"battle": "music_battle", "preBattle": "music_prebattle"},
        "waveFlags": ([] if road_paths else
                      [{"position": point(50, y + 60), "pointPosition": point(0, y)} for y in ROADS_Y]) +
                     [road_flag(path, road_paths and path in road_paths) for path in (road_paths or []) + list(more_paths)],
        "objects": list(objects),
        "hero_position": point(*hero),
        "back_color": {"start": {"r": 96, "g": 112, "b": 72}, "end": {"r": 64, "g": 82, "b": 52}},
    }
    mode = {"waves": wave_list or waves(), "gold": GOLD, "gems": GEMS, "custom_spawners": {"objects": [], "groups": {}, "events": {}}}
    mode.update(mode_extras or {})
    content.plist("Level/level%d_data.plist" % level, data)
    for suffix, folder in (("campaign", "Campaign"), ("heroic", "Heroic"), ("iron", "Iron")):
        content.plist("LevelModes/%s/level%d_%s.plist" % (folder, level, suffix), mode)


# --- skill ground 1 ----------------------------------------------------------------------------------------

def banner(animation, index, frames):
    """A pennant on a pole: it flutters in waves, folds down the pole and unfolds again."""
    def paint(c):
        pole_x, top, ground = 10, 6, c.h - 3
        c.ellipse(pole_x + 4, ground, 12, 3, (0, 0, 0, 60))
        c.rect(pole_x - 2, top, 4, ground - top, (110, 80, 50), INK, 1)
        c.circle(pole_x, top, 3.5, (240, 200, 60), INK, 1)
        t = index / max(1, frames - 1)
        length = {"fold": 1.0 - 0.8 * t, "unfold": 0.2 + 0.8 * t}.get(animation, 1.0)
        wave = {"flutter": 5.0, "idle": 1.5}.get(animation, 0.0) * (1 if index % 2 == 0 else -1)
        right = pole_x + 2 + 34 * length
        c.polygon([(pole_x + 2, top + 4), ((pole_x + 2 + right) / 2, top + 8 + wave), (right, top + 14),
                   ((pole_x + 2 + right) / 2, top + 22 - wave), (pole_x + 2, top + 26)], (190, 40, 50), INK, 1.2)
    return paint


def figure_animations(content, sheet, stem, frames_by_animation, size, painter, file):
    """A figure's frames on the sheet, "<stem>_<animation>_NNNN.png" drawn by painter(animation, index,
    frames) at size (w, h), and their animation file under Animations/Levels."""
    animations = {}
    for animation, frames in sorted(frames_by_animation.items()):
        prefix = "%s_%s" % (stem, animation)
        for index in range(frames):
            sheet.add("%s_%04d.png" % (prefix, index + 1), size[0], size[1], painter(animation, index, frames))
        animations[prefix] = {"prefix": prefix, "fromIndex": 1, "toIndex": frames}
    content.plist("Animations/Levels/" + file, {"animations": animations})


def banner_content(content):
    sheet = content.sheet(OBJECT_SHEET, "Gameplay/Levels")
    figure_animations(content, sheet, "sample_banner", BANNER_FRAMES, (52, 64), banner, BANNER_FILE)
    content.sounds.add("banner_flap", audio.noise(0.18, 0.35, smooth=0.6, seed=11), "Fx/Levels", ("fx",))
    content.sound_list(GAMEPLAY_LIST)["banner_flap"] = True

    # A standing figure of the player's side with no health: it never dies and nothing aims at it.
    units = settings_file(content, "units_settings.plist")
    units.setdefault("level_objects", {})["sample_banner"] = {
        "info": {"display_name": content.text("UNIT_SAMPLE_BANNER_NAME", "Banner")},
        "animations": {"animations_file": BANNER_FILE},
        "anchor": {"x": 0.2, "y": 0.05},
        "walk_type": 2,
        "can_be_targeted": False,
        "touch_offset": 10,
        "skills": [dict(BANNER_SKILL)],
    }


def build(content):
    banner_content(content)
    banner_entry = {"type": "sample_banner", "is_unit": True, "army_type": 1, "add_on_init": True,
                    "layer": "entities", "position": point(*BANNER_POSITION)}
    group = ("level_%d" % LEVEL,)
    proving_ground(content, LEVEL, "Skill ground 1", holder_types={1: ALTAR.level1}, objects=[banner_entry])
    content.asset_group(GAME_LIST, group, textures=[OBJECT_SHEET], animations=[BANNER_FILE])
    # The prebuilt altar comes with the level, whichever towers the player took.
    content.asset_group(GAME_LIST, group, textures=[RACE_SHEET], animations=[ALTAR.level1 + "_anim.plist"])


def road_enemy(key, name, shape, colour, size, health, speed, skills, casts=None, extra=None):
    """An enemy of a proving ground that walks the roads: the basic animations and the casts' frame counts."""
    settings = {"health": health, "armor": 0, "speed": speed, "skulls": 1, "gold": 8, "walk_type": WALK_PATH,
                "block_x_position": 10, "life_bar": {"x": 0, "y": int(size * 1.4), "size": 1},
                "shadow": {"sprite": SHADOW_FRAME}, "height": 0, "skills": skills}
    settings.update(extra or {})
    return Kind(key, name, shape, colour, size, settings, "Levels", dict(ANIMATIONS, **(casts or {})))

