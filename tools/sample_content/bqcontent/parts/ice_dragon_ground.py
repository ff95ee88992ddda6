"""The ice dragon ground (level 145): the huge ice dragon of the second stage of the viking fight, standing behind
the battlefield on the skill-ground template, with four arrow towers along the roads.

The dragon does no harm itself. Its horn shoots a fan of icicles up out of the picture from points along its
back, a smoke puff at each, and a rain of as many icicles then falls on the player's side: two shots at its
first level, four at its second, all seven at its third (it grows a level after 20 s and after 25 s more).
Its freeze breathes frost onto one side of the map at random, twice at the same moments, and onto both sides
and twice onto the middle at its third level, while the screen shakes; the breaths chill the units and slow
the towers in their reach. Now and then it launches a wave of grunts down the upper road.
"""

import math

from .gui import GAME_LIST
from .settings import settings_file
from .skill_ground import ROADS_Y, figure_animations, point, proving_ground, road_wave, spawn
from .towers import ARCHERS, ARCHER_FILE, COMMON_SHEET, INK, MUZZLE_FLASH_FILE, RACE_SHEET

LEVEL = 145
NAME = "ice dragon ground"
SHEET = "ice_dragon_ground"
MEGA = "mega_boss_dragon"
SHOT_FRAME = "mega_boss_dragon_proyectile.png"
SMOKE_FILE = "ice_dragon_smoke_anim.plist"
BREATH_FILE = "ice_dragon_breath_anim.plist"
HOLDERS = ((200, ROADS_Y[0] - 90), (450, ROADS_Y[0] - 90), (750, ROADS_Y[0] - 90), (500, ROADS_Y[1] + 90))
# Where the dragon stands: the fixed shot points of its horn run along its back.
DRAGON = (487, 600)
ICE = (200, 235, 255)

RAIN_SHOT = {"type": "parabole", "t1": 24, "step": 24, "g": -1.0, "damage_min": 10, "damage_max": 20,
             "damage_range": 40, "animations": {"fixed_frame": SHOT_FRAME}}
RAIN = {"key": "rain_controller", "army_type": 0, "destination_type": 2, "max_effects": [2, 4, 7], "delay": 0.3,
        "layer": "top", "origin": point(0, 400), "proyectile": RAIN_SHOT}
SMOKE = {"key": "fx_with_animation", "animations": {"animations_file": SMOKE_FILE}}
CHILL = {"key": "damage_over_time", "id": "ice_breath_chill", "damage": 1, "tick_time": 1.0, "duration": 3.0}
FROST = {"key": "damage_multiplier", "id": "ice_breath_frost", "multiplier": 0.5, "duration": 3.0}
BREATH = {"key": "mega_boss_dragon_breath", "animations": {"animations_file": BREATH_FILE}, "range": 120,
          "modifier_tower": FROST, "modifier_unit": CHILL}


def side(points, move_by):
    return [{"pos": point(x, y), "move_by": point(*move_by)} for x, y in points]


# Three sides of the map, four points each; the breaths drift away from the dragon.
BREATH_POSITIONS = {
    "left": side(((150, 470), (230, 500), (310, 440), (260, 380)), (-60, -40)),
    "right": side(((700, 470), (780, 500), (860, 440), (800, 380)), (60, -40)),
    "center": side(((420, 380), (500, 330), (580, 380), (500, 430)), (0, -60)),
}
HORN = {"key": "mega_boss_dragon_horn", "id": "horn", "cooldown": 9, "rain_controller": RAIN, "smoke": SMOKE}
FREEZE = {"key": "mega_boss_dragon_freeze", "id": "freeze", "cooldown": 13, "breath": BREATH,
          "breath_positions": BREATH_POSITIONS}
LAUNCH = {"key": "launch_waves", "id": "launch_waves", "cooldown": 20, "spawns": ["ice_dragon_grunts"]}
# The grunts the dragon calls, down the upper road.
GRUNTS = [{"delay": 0, "group": "dragon_grunts",
           "config": {"path": 1, "interval_spawns": 0,
                      "spawns": [{"is_unit": True, "type": "grunt", "cant": 3, "interval": 0.6}]}}]
CUSTOM_SPAWNERS = {"objects": [], "groups": {"dragon_grunts": ["group1"]}, "events": {"ice_dragon_grunts": GRUNTS}}


def shot(c):
    c.polygon([(c.w / 2, 1), (c.w - 1, c.h * 0.7), (c.w / 2, c.h - 1), (1, c.h * 0.7)], ICE, INK, 1)


def smoke(animation, index, frames):
    def paint(c):
        t = index / max(1, frames - 1)
        for puff in range(3):
            r = 5 + 8 * t + 2 * puff
            c.circle(c.w / 2 + (puff - 1) * 8, c.h / 2 + 6 * t, r, (235, 240, 250, int(200 * (1 - 0.8 * t))))
    return paint


def breath(animation, index, frames):
    def paint(c):
        t = index / max(1, frames - 1)
        for puff in range(5):
            r = 8 + puff * 4 + 8 * math.sin(math.pi * t)
            c.circle(c.w / 2 + (puff - 2) * 14, c.h / 2 + math.sin(puff + t * 6) * 6, r, ICE + (110,))
    return paint


def fight_skills(asleep):
    """The ice dragon's attacks; asleep until the viking fight's stage switch wakes them."""
    return [dict(skill, dummy=True) if asleep else dict(skill) for skill in (HORN, FREEZE, LAUNCH)]


def dragon_entry():
    """The dragon stands where the level puts it, nothing aims at it, and its attacks are awake."""
    return {"type": MEGA, "id": "ice_dragon", "is_unit": True, "army_type": 0, "add_on_init": True,
            "layer": "entities", "position": point(*DRAGON),
            "inherited_config": {"walk_type": 2, "can_be_targeted": False, "level_cooldown": [20, 25],
                                 "skills": fight_skills(False)}}


def build(content):
    # The ice dragon of the viking fight carries its attacks asleep; this ground wakes them from the start.
    settings_file(content, "units_settings.plist")["boss_ground"][MEGA]["skills"] = fight_skills(True)
    sheet = content.sheet(SHEET, "Gameplay/Levels")
    sheet.add(SHOT_FRAME, 14, 34, shot)
    figure_animations(content, sheet, "ice_dragon_smoke", {"run": 8}, (48, 40), smoke, SMOKE_FILE)
    figure_animations(content, sheet, "ice_dragon_breath", {"run": 20}, (110, 60), breath, BREATH_FILE)
    waves = [road_wave([spawn("grunt", 4, 40)]), road_wave([spawn("grunt", 5, 40)], 1),
             road_wave([spawn("grunt", 6, 30)])]
    proving_ground(content, LEVEL, "Ice dragon ground", holder_types={index: ARCHERS.level1 for index in range(len(HOLDERS))},
                   holders=HOLDERS, objects=[dragon_entry()], wave_list=waves,
                   mode_extras={"custom_spawners": CUSTOM_SPAWNERS})
    content.asset_group(GAME_LIST, ("level_%d" % LEVEL,), textures=[SHEET, RACE_SHEET, COMMON_SHEET],
                        animations=[SMOKE_FILE, BREATH_FILE, ARCHERS.level1 + "_anim.plist", ARCHER_FILE,
                                    MUZZLE_FLASH_FILE])
