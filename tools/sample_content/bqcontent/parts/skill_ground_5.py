"""Skill ground 5 (level 114): enemies that fight from afar and cast, on the skill-ground template, against two
barracks just below the lower road and the hero behind them.

The spearman throws a spear and a second one 0.1 s later, each from the hand its facing gives (up, down or
sideways). The slinger charges up to three stones that hover over its head while nothing is in reach and lets
them all go at the first soldier that comes into reach. The ogre shaman slams the ground when two soldiers
stand within its reach, striking up to three of them and scorching the ground. The witch doctor hexes a
soldier or the hero with a slow, and when below half its health rises off the ground to chant a regeneration
on itself. The warlock seizes the strongest unit in reach with a stun and makes pools under up to three of
the player's units, the second and third 0.2 s after each other.
"""

import math

from .gui import GAME_LIST
from .settings import WALK_PATH, settings_file
from .skill_ground import ROADS_Y, point, proving_ground
from .towers import INK
from .units import ANIMATIONS as BASIC, SHADOW_FRAME, Kind, add_kind_frames, figure, unit_settings

LEVEL = 114
NAME = "skill ground 5"
SHEET = "skill_ground_5"
FOLDER = "Levels"
# Two holders just below the lower road, so their barracks rally on it; the others are the template's places.
HOLDERS = ((300, ROADS_Y[0] + 40), (480, ROADS_Y[0] + 40), (740, 390), (420, 680), (620, 100), (860, 680))
HERO = (340, ROADS_Y[0])
# Casts last 0.4 s at 30 frames a second, long enough for their actions to land inside them; the throw lasts
# 0.53 s, so that the second spear, 0.1 s after the first, leaves before the thrower turns back to its road.
CAST_FRAMES = 12
THROW_FRAMES = 16

SPEAR_FRAME = "sample_spear.png"
STONE_FRAME = "sample_stone.png"
SPEAR = {"type": "parabole", "t1": 18, "step": 30, "g": -1.5, "towards_unit": True, "damage_min": 3,
         "damage_max": 5, "damage_type": 0, "animations": {"fixed_frame": SPEAR_FRAME}, "rotation": {"type": 1}}
STONE = {"type": "parabole", "t1": 16, "step": 30, "g": -1.5, "towards_unit": True, "damage_min": 2,
         "damage_max": 3, "damage_type": 0, "animations": {"fixed_frame": STONE_FRAME}, "rotation": {"type": 2, "angle": 360}}


def hand(x, y):
    return {"x": x, "y": y}


SPEARMAN_SKILL = {
    "key": "range_unit", "range": 160, "cooldown": 1.5, "action_time": 0.3, "proyectile": SPEAR,
    "shoot_position": {"up": hand(6, 34), "down": hand(8, 16), "lateral": hand(14, 26)},
    "shoot_position_flipped": {"up": hand(-6, 34), "down": hand(-8, 16), "lateral": hand(-14, 26)},
    "angle_animation": {"up": {"animation_start": "throwUp"}, "down": {"animation_start": "throwDown"},
                        "lateral": {"animation_start": "throw"}},
    "extra_proyectiles": [0.1],
}
# The stones held over the slinger's head: one place per stone in hand.
SLINGER_SKILL = {
    "key": "range_unit", "range": 140, "cooldown": 1.2, "action_time": 0.3, "animation_start": "sling",
    "proyectile": STONE, "shoot_position": hand(10, 30), "pre_charge": {"max": 3},
    "shoot_position_precharge": [hand(-10, 44), hand(0, 48), hand(10, 44)],
}
SHAMAN_SKILL = {
    "key": "multiple_targets_on_area", "min_units": 2, "max_units": 3, "range": 80, "cooldown": 3,
    "action_time": 0.3, "animation_start": "slam", "area_damage": {"damage": 10},
    "decal": {"type": "sample_scorch"}, "hit_fx": {"type": "sample_spark"},
}
# The slow halves the speed of the unit it hexes, the stun holds it, the regeneration heals.
SLOW = {"id": "slow", "key": "unit_extra_data", "speed_factor": 0.5, "duration": 3}
REGEN = {"id": "regen", "key": "heal", "healing_points": 15, "healing_points_tick": 3, "tick_time": 1.0,
         "duration": 5}
STUN = {"id": "stun", "key": "stun", "duration": 2}
HEX_SKILL = {"key": "modifier_on_target", "range": 150, "cooldown": 4, "action_time": 0.3, "animation_start": "hex",
             "modifiers": dict(SLOW)}
CHANT_SKILL = {"key": "modifier_on_self", "health_percentage": 0.5, "cooldown": 6, "action_time": 0.3,
               "animation_start": "chant", "modifier": dict(REGEN), "y_adjust_on_action": 10}
CONTROL_SKILL = {"key": "control_unit", "range": 200, "cooldown": 5, "action_time": 0.3, "animation_start": "seize",
                 "modifier": dict(STUN)}
POOL_SKILL = {"key": "object_on_target", "range": 180, "cooldown": 4, "action_time": 0.3, "animation_start": "summon",
              "max_targets": 3, "has_retarget": True, "range_retarget": 80, "delay": 0.2,
              "object": {"type": "sample_pool"}}


def enemy(key, name, shape, colour, size, health, speed, skills, casts):
    """casts: frames per cast animation."""
    settings = {"health": health, "armor": 0, "speed": speed, "skulls": 1, "gold": 10, "walk_type": WALK_PATH,
                "block_x_position": 10, "life_bar": {"x": 0, "y": int(size * 1.4), "size": 1},
                "shadow": {"sprite": SHADOW_FRAME}, "height": 0, "skills": skills}
    return Kind(key, name, shape, colour, size, settings, FOLDER, dict(BASIC, **casts))


UNITS = (
    enemy("sample_spearman", "Spearman", "knight", (150, 110, 70), 28, 20, 36, [SPEARMAN_SKILL],
          {"throw": THROW_FRAMES, "throwUp": THROW_FRAMES, "throwDown": THROW_FRAMES}),
    enemy("sample_slinger", "Slinger", "round", (180, 150, 90), 26, 16, 40, [SLINGER_SKILL], {"sling": CAST_FRAMES}),
    enemy("sample_ogre_shaman", "Ogre Shaman", "block", (90, 130, 80), 42, 60, 26, [SHAMAN_SKILL], {"slam": CAST_FRAMES}),
    enemy("sample_witch_doctor", "Witch Doctor", "round", (130, 70, 130), 30, 40, 34, [HEX_SKILL, CHANT_SKILL],
          {"hex": CAST_FRAMES, "chant": CAST_FRAMES}),
    enemy("sample_warlock", "Warlock", "knight", (80, 60, 120), 32, 40, 30, [CONTROL_SKILL, POOL_SKILL],
          {"seize": CAST_FRAMES, "summon": CAST_FRAMES}),
)
GLOWS = {"hex": (120, 220, 120), "chant": (250, 230, 120), "seize": (200, 90, 230), "summon": (90, 160, 230)}


def cast_frame(kind, animation, index, frames):
    """The figure standing, with its cast drawn over it: a spear drawn back and thrown (higher for "Up", lower
    for "Down"), a sling whirled, fists brought down on the ground, or a glow that swells over its hand."""
    rest = Kind(kind.key, kind.name, kind.shape, kind.colour, kind.size, kind.settings, kind.folder, {"idle": 1})
    base = figure(rest, "idle", 0)
    t = index / max(1, frames - 1)

    def paint(c):
        base(c)
        cx, ground = c.w / 2, c.h - 3
        mid = ground - kind.size * 0.6
        if animation.startswith("throw"):
            lift = {"throwUp": 8, "throwDown": -6}.get(animation, 0)
            reach = -6 + 18 * min(1.0, t / 0.75)
            c.line([(cx + reach - 14, mid - lift + 4), (cx + reach + 8, mid - lift - 2)], (200, 190, 170), 2.5)
        elif animation == "sling":
            angle = 4 * math.pi * t
            x, y = cx + 9 * math.cos(angle), mid - 8 + 5 * math.sin(angle)
            c.line([(cx + 3, mid), (x, y)], (110, 80, 50), 1.2)
            c.circle(x, y, 2.5, (150, 150, 150), INK, 0.8)
        elif animation == "slam":
            drop = min(1.0, t / 0.75)
            for side in (-1, 1):
                c.circle(cx + side * kind.size * 0.45, mid - 10 + 16 * drop, 5, kind.colour, INK, 1.2)
            if t > 0.7:
                c.ellipse(cx, ground - 2, kind.size * 0.7 * t, 4 * t, None, (240, 200, 120, 200), 2)
        else:
            glow = GLOWS[animation]
            radius = 2 + 6 * math.sin(math.pi * t)
            c.circle(cx + kind.size * 0.3, mid - 10, radius, glow + (200,), INK, 0.8)
    return paint


def spear(c):
    c.line([(2, c.h / 2), (c.w - 6, c.h / 2)], (120, 90, 60), 2)
    c.polygon([(c.w - 7, c.h / 2 - 3), (c.w - 1, c.h / 2), (c.w - 7, c.h / 2 + 3)], (210, 210, 220), INK, 0.8)


def stone(c):
    c.circle(c.w / 2, c.h / 2, c.w / 2 - 1, (150, 145, 140), INK, 1)


def pool(c):
    c.ellipse(c.w / 2, c.h / 2, c.w / 2 - 2, c.h / 2 - 2, (80, 40, 120, 170), (50, 20, 80, 200), 1.5)
    c.ellipse(c.w / 2 - 6, c.h / 2 - 2, 6, 2, (170, 120, 220, 150))


def scorch(c):
    c.ellipse(c.w / 2, c.h / 2, c.w / 2 - 2, c.h / 2 - 2, (60, 50, 40, 150))
    for ray in range(8):
        angle = 2 * math.pi * ray / 8
        c.line([(c.w / 2, c.h / 2), (c.w / 2 + math.cos(angle) * (c.w / 2 - 2), c.h / 2 + math.sin(angle) * (c.h / 2 - 2))],
               (40, 30, 20, 160), 1.5)


def spark(c):
    c.star(c.w / 2, c.h / 2, c.w / 2 - 1, c.w / 5, points=5, fill=(255, 230, 140, 230))


def build(content):
    sheet = content.sheet(SHEET, "Gameplay/Levels")
    sheet.add(SPEAR_FRAME, 26, 8, spear)
    sheet.add(STONE_FRAME, 8, 8, stone)
    sheet.add("sample_pool.png", 48, 20, pool)
    sheet.add("sample_scorch.png", 70, 28, scorch)
    sheet.add("sample_spark.png", 20, 20, spark)
    units = settings_file(content, "units_settings.plist")
    files = []
    for kind in UNITS:
        files.append(add_kind_frames(content, sheet, kind, cast_frame))
        units["enemies"][kind.key] = unit_settings(content, kind)

    commons = settings_file(content, "commons_settings.plist")
    commons["sample_pool"] = {"key": "decal_hole", "layer": "decals", "single_frame": "sample_pool.png",
                              "destroy_with_duration": 4.0, "fadeout": 1.0}
    commons["sample_scorch"] = {"key": "decal_hole", "layer": "decals", "single_frame": "sample_scorch.png",
                                "destroy_with_duration": 3.0, "fadeout": 0.5}
    commons["sample_spark"] = {"key": "decal_hole", "layer": "top", "single_frame": "sample_spark.png",
                               "destroy_with_duration": 0.3, "fadeout": 0.2}

    def spawn(enemy_key, then=0):
        return {"enemy": enemy_key, "cant": 1, "interval": 0, "interval_next_spawn": then}

    def wave(spawns):
        return {"interval": 300, "flagDelay": 60, "subwaves": [{"interval": 0, "path_index": 0, "spawns": spawns}]}

    waves = [wave([spawn("sample_spearman", 60), spawn("sample_slinger")]),
             wave([spawn("sample_ogre_shaman", 60), spawn("sample_witch_doctor")]),
             wave([spawn("sample_warlock")])]
    proving_ground(content, LEVEL, "Skill ground 5", holders=HOLDERS, wave_list=waves)
    # The hero waits on the lower road, beside the first barracks' footmen.
    content.plist("Level/level%d_data.plist" % LEVEL)["hero_position"] = point(*HERO)
    # The ground's units are units of the game like any other: loaded with the common ones.
    content.asset_group(GAME_LIST, ("common",), textures=[SHEET], animations=files)
