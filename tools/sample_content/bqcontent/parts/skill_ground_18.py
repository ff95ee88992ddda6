"""Skill ground 18 (level 142): the level creatures, on the skill-ground template with both roads walked.

Above the lower road a house toad sleeps through the first wave and wakes with the second, gulping down the
enemies that pass its pond two at a time. Mines lie on the lower road and blow up under the first enemy that
steps on them. Between the roads a farmer keeps three sheep: each tapped to death makes him curse, and the
last one turns him into an angry farmer who walks the road. By the upper road a forge's fire flickers when
tapped and goes out on the third tap; a frost tower freezes the enemies there and a ghoul runs up to the frozen
ones and eats them; a goblin thief stops on the road, drops coins three times and vanishes. A ladle waits in
its cauldron for a controller to send it out.
"""

import math

from .gui import GAME_LIST
from .settings import settings_file
from .skill_ground import ROADS_Y, point, proving_ground, road_enemy as enemy, road_wave, spawn
from .stun_ground import FROST_HOLDER, FROST_TOWER
from .towers import (ARCHERS, ARCHER_FILE, COMMON_SHEET, INK, MUZZLE_FLASH_FILE, RACE_SHEET, proving_holder)
from .units import ANIMATIONS as BASIC, Kind, add_kind_frames, figure, unit_settings

LEVEL = 142
NAME = "skill ground 18"
SHEET = "skill_ground_18"
FOLDER = "Levels"
LOWER, UPPER = ROADS_Y
SECTION = "skill_ground_18"
HOLDER_TYPE = "sample_skill_18_holder"
FORGE_TYPE = "sample_forge"
# Build sites: arrow towers at the ends of both roads, the frost tower by the upper road and the forge's place.
HOLDERS = ((900, LOWER - 70), (960, UPPER + 70), (560, UPPER - 70), (800, UPPER + 170))
FROST_SITE = 2
FORGE_SITE = 3

TOAD = (430, LOWER + 62)
# One mine on each lane: a mine's trigger reaches 15 points to the sides and 10 up and down.
MINES = ((250, LOWER), (500, LOWER + 15), (640, LOWER - 15))
# Between the roads, clear of the build sites; his road begins a little to the left.
FARMER = (400, 400)
SHEEP = ((350, 430), (450, 430), (400, 355))
GHOUL = (690, UPPER - 25)
LADLE = (150, 400)

TOAD_EAT = {"key": "house_toad_eat", "dummy": True, "cooldown": 4, "range": 70,
            "range_center_offset": point(0, -55), "min_units": 1, "max_units": 2, "animation_start": "gulp",
            "action_time": 0.5}
TOAD_SKILLS = [{"key": "house_toad_controller", "enable_on_wave": 2}, TOAD_EAT,
               {"key": "unit_animation", "id": "anim_wake_up", "type": 2, "animation_start": "wake"}]
SPOON = {"key": "spoon", "objects": {"type": "sample_stew_puddle"}}
FARMER_JOE = {"key": "farmer_joe", "cant_sheeps": 3, "sheep_distance": 150, "unit": "sample_angry_farmer",
              "datapath": {"path": 0, "subpath": 1, "node": 30}}
SHEEP_SKILL = {"key": "destroy_on_touch", "touches_min": 2, "touches_max": 4, "event_on_destroy": "bq_event_sheep_death",
               "scale_on_touch": True}
FIRE = {"key": "blacksmith_fire", "tap_min": 3, "tap_max": 3,
        "fire": {"create_animations_on_init": True, "animations": {"animations_file": "sample_forge_fire_anim.plist"},
                 "position": point(10, 40)}}
# The thief stops 3 s after it comes on the road.
STEAL_GOLD = {"key": "steal_gold", "cooldown": 3, "loop_times": 3, "gold_per_loop": 5, "coin_sound": {"id": "coins_sound"}}
DEVOUR = {"key": "devour", "cooldown": 5, "range": 120, "action_time": 0.4, "healing_points": 30, "animation_start": "eat"}
MINE = {"key": "explode_on_proximity", "range": 30, "damage_min": 10, "damage_max": 30, "range_damage": 60,
        "damage_type": 3, "fx": {"type": "sample_mine_blast", "layer": "top"}, "sound_explode": {"id": "quake_rumble"}}


def creature(key, name, shape, colour, size, skills, extra=None, casts=None):
    """A creature of the player's side that stands where the level puts it and that no one aims at."""
    settings = {"health": 80, "armor": 0, "speed": 50, "skulls": 0, "gold": 0, "walk_type": 2, "block_type": 2,
                "can_be_targeted": False, "life_bar": {"x": 0, "y": int(size * 1.4), "size": 1}, "skills": skills}
    settings.update(extra or {})
    return Kind(key, name, shape, colour, size, settings, FOLDER, dict(BASIC, **(casts or {})))



UNITS = (
    creature("sample_toad", "House Toad", "round", (90, 150, 70), 40, TOAD_SKILLS, {"health": 500},
             {"inactive": 2, "wake": 4, "gulp": 18}),
    creature("sample_ladle", "Ladle", "block", (170, 150, 120), 30, [SPOON], {"speed": 60},
             {"action": 4, "emptyWalk": 2}),
    creature("sample_mine", "Mine", "block", (90, 80, 70), 18, [MINE], {"health": 10}),
    creature("sample_sheep", "Sheep", "round", (235, 235, 225), 24, [SHEEP_SKILL], {"gold": 2, "fade_time": 0.5}),
    creature("sample_ghoul_eater", "Ghoul Eater", "knight", (110, 130, 110), 30, [DEVOUR],
             {"walk_type": 0, "health": 100, "speed": 70}, {"eat": 6}),
    enemy("sample_farmer", "Farmer", "knight", (160, 120, 80), 30, 60, 30, [FARMER_JOE],
          {"curse": 4, "idleStanding": 2, "toSayayin": 6}, {"walk_type": 2, "can_be_targeted": False, "gold": 0}),
    enemy("sample_angry_farmer", "Angry Farmer", "knight", (200, 80, 60), 34, 60, 30, []),
    enemy("sample_goblin_thief", "Goblin Thief", "round", (120, 150, 60), 22, 30, 40, [STEAL_GOLD],
          {"gold": 6, "spawn": 4}),
)
MARKS = {"wake": (250, 230, 120), "gulp": (200, 70, 80), "action": (150, 110, 60), "emptyWalk": (150, 110, 60),
         "inactive": (120, 140, 220), "eat": (200, 50, 50), "curse": (240, 60, 40), "idleStanding": (160, 120, 80),
         "toSayayin": (250, 220, 40), "gold": (250, 210, 50), "spawn": (180, 160, 120)}


def cast_frame(kind, animation, index, frames):
    """The figure at rest with a mark of what it does: closed eyes asleep, a tongue, a bite, a curse, coins."""
    rest = Kind(kind.key, kind.name, kind.shape, kind.colour, kind.size, kind.settings, kind.folder, {"idle": 1})
    base = figure(rest, "idle", 0)
    t = index / max(1, frames - 1)

    def paint(c):
        base(c)
        cx, ground = c.w / 2, c.h - 3
        colour = MARKS[animation]
        if animation == "inactive":
            c.text(cx + kind.size * 0.3, ground - kind.size, "z", 9, colour, INK, 0.8)
        elif animation in ("gulp", "eat"):
            reach = kind.size * 0.5 * math.sin(math.pi * t)
            c.line([(cx, ground - kind.size * 0.5), (cx + 4 + reach, ground - kind.size * 0.45)], colour + (230,), 3)
        elif animation == "gold":
            c.circle(cx + 6, ground - kind.size * (0.6 + 0.4 * t), 3.5, colour + (240,), INK, 0.8)
        elif animation == "spawn":
            c.ellipse(cx, ground - 2, kind.size * 0.5 * (1 - t) + 2, 4, (60, 40, 30, 180))
        else:
            radius = 2 + 5 * math.sin(math.pi * t)
            c.circle(cx + kind.size * 0.3, ground - kind.size * 0.9, radius, colour + (210,), INK, 0.8)
    return paint


def cauldron(animation, index, frames):
    t = index / max(1, frames - 1)

    def paint(c):
        cx, ground = c.w / 2, c.h - 4
        c.ellipse(cx, ground - 2, c.w * 0.42, 5, (40, 30, 20, 120))
        c.ellipse(cx, ground - 20, 30, 20, (60, 60, 70), INK, 2)
        c.ellipse(cx, ground - 34, 28, 7, (110, 170, 80), INK, 1.5)
        handle = {"idle": 1.0, "out": 1.0 - t, "idleEmpty": 0.0, "in": t}[animation]
        if handle > 0:
            c.line([(cx + 6, ground - 34), (cx + 10 + 6 * handle, ground - 34 - 26 * handle)], (170, 150, 120), 3)
    return paint


def forge(index):
    def paint(c):
        cx, ground = c.w / 2, c.h - 4
        c.ellipse(cx, ground - 2, c.w * 0.42, 5, (40, 30, 20, 140))
        c.rect(cx - 24, ground - 34, 48, 32, (120, 110, 105), INK, 1.6, radius=3)
        c.rect(cx - 10, ground - 28, 20, 14, (40, 30, 30), INK, 1)
        c.rect(cx + 12, ground - 58, 8, 24, (100, 90, 85), INK, 1.2)
        if index:
            c.circle(cx + 16, ground - 62, 3, (160, 160, 160, 160))
    return paint


def flame(animation, index, frames):
    t = index / max(1, frames - 1)
    height = {"run": 1.0 - 0.15 * (index % 2), "tap": 0.6 + 0.4 * t, "out": 1.0 - t, "in": t}[animation]

    def paint(c):
        cx, ground = c.w / 2, c.h - 2
        if height <= 0.05:
            c.ellipse(cx, ground - 2, 6, 2, (60, 50, 50))
            return
        top = ground - 20 * height
        c.polygon([(cx - 7, ground), (cx, top), (cx + 7, ground)], (250, 150, 40, 230), (200, 60, 20), 1)
        c.polygon([(cx - 3, ground), (cx, top + 8 * height), (cx + 3, ground)], (255, 230, 120, 230))
    return paint


def stew(c):
    c.ellipse(c.w / 2, c.h / 2, c.w / 2 - 2, c.h / 2 - 2, (120, 170, 70, 180), (70, 110, 40, 220), 1.5)


def blast(c):
    c.star(c.w / 2, c.h / 2, c.w / 2 - 1, c.w / 5, points=8, fill=(250, 170, 50, 230))


def add_animation(content, sheet, key, frames_by_animation, size, painter, file):
    animations = {}
    for animation, frames in frames_by_animation.items():
        prefix = "%s_%s" % (key, animation)
        for index in range(frames):
            sheet.add("%s_%04d.png" % (prefix, index + 1), size[0], size[1], painter(animation, index, frames))
        animations[prefix] = {"prefix": prefix, "fromIndex": 1, "toIndex": frames}
    content.plist("Animations/Levels/" + file, {"animations": animations})
    return file


def waves():
    """Grunts past the sleeping toad and over the mines; then grunts for the awake toad, and on the upper road a
    thief and grunts for the frost tower and the ghoul."""
    return [road_wave([spawn("grunt", 4, 45)]),
            {"interval": 300, "flagDelay": 60,
             "subwaves": [{"interval": 0, "path_index": 0, "spawns": [spawn("grunt", 5, 40)]},
                          {"interval": 0, "path_index": 1,
                           "spawns": [spawn("sample_goblin_thief", 1, 40), spawn("grunt", 4, 50)]}]}]


def build(content):
    sheet = content.sheet(SHEET, "Gameplay/Levels")
    sheet.add("sample_stew_puddle.png", 40, 18, stew)
    sheet.add("sample_mine_blast.png", 48, 48, blast)
    units = settings_file(content, "units_settings.plist").setdefault(SECTION, {})
    files = []
    for kind in UNITS:
        files.append(add_kind_frames(content, sheet, kind, cast_frame))
        units[kind.key] = unit_settings(content, kind)
    files.append(add_animation(content, sheet, "ladle_cauldron", {"idle": 1, "out": 4, "idleEmpty": 1, "in": 4}, (72, 60),
                               cauldron, "ladle_cauldron_animations.plist"))
    files.append(add_animation(content, sheet, "sample_forge_fire", {"run": 2, "tap": 3, "out": 4, "in": 4}, (20, 26),
                               flame, "sample_forge_fire_anim.plist"))
    files.append(add_animation(content, sheet, "sample_forge", {"idle": 2}, (64, 72),
                               lambda animation, index, frames: forge(index), "sample_forge_anim.plist"))

    commons = settings_file(content, "commons_settings.plist")
    commons["sample_stew_puddle"] = {"key": "decal_hole", "layer": "decals", "single_frame": "sample_stew_puddle.png",
                                     "destroy_with_duration": 4.0, "fadeout": 0.5}
    commons["sample_mine_blast"] = {"key": "fx_with_animation", "single_frame": "sample_mine_blast.png"}

    objects = [{"type": "sample_toad", "is_unit": True, "army_type": 1, "add_on_init": True, "layer": "entities",
                "position": point(*TOAD)},
               {"type": "sample_ladle", "id": "ladle", "is_unit": True, "army_type": 1, "add_on_init": True,
                "layer": "entities", "position": point(*LADLE)},
               {"type": "sample_farmer", "is_unit": True, "army_type": 0, "add_on_init": True, "layer": "entities",
                "position": point(*FARMER)},
               {"type": "sample_ghoul_eater", "is_unit": True, "army_type": 1, "add_on_init": True,
                "layer": "entities", "position": point(*GHOUL)}]
    objects += [{"type": "sample_sheep", "is_unit": True, "army_type": 1, "add_on_init": True, "layer": "entities",
                 "position": point(*place)} for place in SHEEP]
    objects += [{"type": "sample_mine", "is_unit": True, "army_type": 1, "add_on_init": True, "layer": "entities",
                 "position": point(*place)} for place in MINES]
    towers = settings_file(content, "towers_settings.plist")
    grounds = towers.setdefault("proving_grounds", {})
    grounds[HOLDER_TYPE] = proving_holder(content, [
        {"action_type": "upgrade_tower", "action_key": ARCHERS.level1, "image": ARCHERS.icon,
         "ghost_image": ARCHERS.ghost}])
    grounds[FORGE_TYPE] = {"animations": {"animations_file": "sample_forge_anim.plist"}, "anchor": {"x": 0.5, "y": 0.1},
                           "info": {"name": content.text("TOWER_SAMPLE_FORGE_NAME", "Forge")}, "skills": [FIRE]}
    holder_types = {index: HOLDER_TYPE for index in range(len(HOLDERS))}
    holder_types[FROST_SITE] = FROST_HOLDER
    holder_types[FORGE_SITE] = FORGE_TYPE
    proving_ground(content, LEVEL, "Skill ground 18", holder_types=holder_types, holders=HOLDERS, objects=objects,
                   wave_list=waves())
    content.asset_group(GAME_LIST, ("common",), textures=[SHEET], animations=files)
    content.asset_group(GAME_LIST, ("level_%d" % LEVEL,), textures=[RACE_SHEET, COMMON_SHEET],
                        animations=[ARCHERS.level1 + "_anim.plist", FROST_TOWER.level1 + "_anim.plist", ARCHER_FILE,
                                    MUZZLE_FLASH_FILE])
