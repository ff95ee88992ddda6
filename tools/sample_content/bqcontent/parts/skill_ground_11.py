"""Skill ground 11 (level 135): units that move by other means than walking, on the skill-ground template.

Two posts stand below the lower road and one by the upper road. The blink post's mages vanish and come out on a new rally point 0.3 s
later when it lies 80 points away or more; the sprint post's runners dash to a far rally point at twice their
pace; the jet post's trooper flies to a rally point 150 points away or more on a jetpack (its flight lasts
distance / 300, from 1 to at most 2, so only orders past 300 points leave the ground), trailing smoke while it
climbs. A dark caller by the road calls the enemies that got past it back to its side and fights them; a
guard paces 30 points to and fro every 3 s; a pilgrim walks the upper road backwards, node by node, and leaves
at its start.

The wave brings leapers that jump from the road onto a soldier a few nodes ahead and stun the soldiers where
they land, bats that take off for 4 s and fly over the soldiers, and moles that dig in for 3 s and come up
further on.
"""

import math

from .gui import GAME_LIST
from .settings import WALK_PATH, settings_file
from .skill_ground import ROADS_Y, point, proving_ground, road_wave, spawn
from .skill_ground_3 import END_FRAMES, SOLDIER_MELEE, STRIKE_FRAMES, _add_strike
from .towers import INK, TowerKind, tower
from .units import (ANIMATIONS, FOOTMAN, SHADOW_FRAME, SOLDIER_ANIMATIONS, Kind, add_frames, animation_file,
                    figure, unit_settings)

LEVEL = 135
NAME = "skill ground 11"
SHEET = "skill_ground_11"
FOLDER = "Levels"
# Two posts just below the lower road, so they rally on it, and the jet post by the upper road; the others are
# the template's places.
HOLDERS = ((260, ROADS_Y[0] + 40), (470, ROADS_Y[0] + 40), (660, ROADS_Y[1] - 40), (420, 680), (620, 100),
           (860, 680))
BLINK_HOLDER, SPRINT_HOLDER, JET_HOLDER = 0, 1, 2
HERO = (940, ROADS_Y[0] + 30)
# The caller stands 24 points above the lower road's centre line, by its node 116.
CALLER_POSITION = (772, ROADS_Y[0] + 24)
GUARD_POSITION = (880, 470)
PILGRIM_POSITION = (820, ROADS_Y[1])

# --- the skills, as the sample units carry them -------------------------------------------------------------

STUN = {"id": "stun", "key": "stun", "duration": 2}
LEAP = {"key": "move_to_unit", "cooldown": 6, "range": 60, "range_center_offset_nodes": [3, 3],
        "parabole": {"t0": 0, "t1": 1, "g": -200, "step": 2, "acceleration": 0, "t0_condition": 0},
        "offset_from_destination": 20, "modifiers": dict(STUN), "max_modifier_targets": 2, "modifier_range": 50}
JETPACK = {"key": "launch_movement", "min_distance": 150, "animation_launch": "launch", "animation_travel": "travel",
           "animation_land": "land",
           "jetpack": {"t_interval": 300, "t_min": 0.5, "t_max": 2, "g": -400, "step": 0.25,
                       "particle": {"cooldown": 0.05, "delay": 0, "offset": 8,
                                    "object": {"type": "sample_jet_smoke"}}}}
BLINK = {"key": "teleport_rally", "min_distance": 80, "teleport_duration": 0.3}
CALL = {"key": "dark_call", "cooldown": 8, "range": 200, "range_min": 40, "animation_start": "call",
        "action_time": 0.3, "teleport_config": {"duration": 0.3}}
# The cooldown sets the pilgrim off; its arrivals take it on from there.
PILGRIMAGE = {"key": "walk_over_path", "backwards": True, "cooldown": 0.5}
SPRINT = {"key": "special_walk", "min_distance": 100, "speed_multiplier": 2, "animation_start": "sprintStart",
          "animation_walk": "sprint", "animation_end": "sprintEnd"}
PACING = {"key": "walk_side_to_side", "cooldown": 3, "move_vector": {"x": 30, "y": 0}}
FLIGHT = {"key": "fly", "cooldown": 8, "duration": 4, "speed_factor": 1.5, "hit_position": {"x": 0, "y": 34},
          "life_bar": {"y": 48}}
BURROW = {"key": "buried", "cooldown": 8, "duration": 3, "decal_in": {"type": "sample_burrow_in"},
          "decal_out": {"type": "sample_burrow_out"}, "animation_prefix": "under"}

# Frames of 0.033 s of the skills' own animations.
SKILL_FRAMES = {
    "sample_leaper": {"jumpIn": 4, "loop": 2, "jumpOut": 4},
    "sample_bat": {"flyInit": 4, "flyEnd": 4, "flyWalk": 4, "flyDeath": 4},
    "sample_mole": {"buriedIn": 6, "buriedOut": 6, "underWalk": 4},
    "sample_blinker": {"teleportOut": 6, "teleportIn": 6},
    "sample_sprinter": {"sprintStart": 3, "sprint": 4, "sprintEnd": 3},
    "sample_jetter": {"launch": 4, "travel": 2, "land": 4},
    "sample_caller": {"call": 12},
}


def enemy(key, name, shape, colour, size, health, speed, skills):
    settings = {"health": health, "armor": 0, "speed": speed, "skulls": 1, "gold": 0, "walk_type": WALK_PATH,
                "block_x_position": 10, "life_bar": {"x": 0, "y": int(size * 1.4), "size": 1},
                "shadow": {"sprite": SHADOW_FRAME}, "height": 0, "skills": skills}
    return Kind(key, name, shape, colour, size, settings, FOLDER, dict(ANIMATIONS))


def soldier(key, name, colour, skills, extra=None):
    settings = dict(FOOTMAN, swap_type=key, skills=[dict(SOLDIER_MELEE)] + skills)
    settings.update(extra or {})
    return Kind(key, name, "knight", colour, 27, settings, FOLDER, dict(SOLDIER_ANIMATIONS))


UNITS = (
    enemy("sample_leaper", "Leaper", "round", (210, 130, 50), 26, 40, 30, [dict(LEAP)]),
    enemy("sample_bat", "Cave Bat", "bat", (90, 70, 110), 24, 30, 32, [dict(FLIGHT)]),
    enemy("sample_mole", "Mole", "block", (120, 90, 60), 26, 50, 28, [dict(BURROW)]),
)
SOLDIERS = (
    soldier("sample_blinker", "Blink Mage", (130, 90, 200), [dict(BLINK)]),
    soldier("sample_sprinter", "Runner", (200, 180, 60), [dict(SPRINT)]),
    soldier("sample_jetter", "Jet Trooper", (90, 150, 190), [dict(JETPACK)]),
)
# Level objects that are units: the caller and the guard on the player's side, the pilgrim on the enemies'.
CALLER = soldier("sample_caller", "Dark Caller", (70, 40, 90), [dict(CALL)], {"walk_type": 2})
GUARD = soldier("sample_pacer", "Pacing Guard", (150, 150, 150), [dict(PACING)], {"speed": 40})
PILGRIM = Kind("sample_pilgrim", "Pilgrim", "round", (220, 210, 180), 22,
               {"health": 30, "armor": 0, "speed": 40, "skulls": 0, "gold": 0, "walk_type": 0, "block_type": 2,
                "can_be_targeted": False, "skills": [dict(PILGRIMAGE)]}, FOLDER, dict(ANIMATIONS))

BLINK_POST = TowerKind("", "sample_blink_post", "Blink Post", "B", (130, 90, 200), "hut", 80, "sample_blink_post")
SPRINT_POST = TowerKind("", "sample_sprint_post", "Sprint Post", "S", (200, 180, 60), "hut", 80, "sample_sprint_post")
JET_POST = TowerKind("", "sample_jet_post", "Jet Post", "J", (90, 150, 190), "hut", 80, "sample_jet_post")
# The jet post reaches the lower road: its trooper flies there.
POSTS = ((BLINK_POST, "sample_blinker", 2, 400), (SPRINT_POST, "sample_sprinter", 2, 400),
         (JET_POST, "sample_jetter", 1, 1200))


def skill_pose(kind, animation, index, frames):
    """The figure standing, with what the skill does drawn over it: a crouch and dust for the leap, a ring
    for the teleport, streaks for the sprint, a flame for the jetpack, wind for the flight, a mound of earth
    for the burrow, a swirl for the call."""
    base_kind = Kind(kind.key, kind.name, kind.shape, kind.colour, kind.size, kind.settings, kind.folder,
                     {"idle": frames, "walk": frames, "death": frames})
    pose = "death" if animation == "flyDeath" else ("walk" if animation in ("sprint", "flyWalk") else "idle")
    base = figure(base_kind, pose, index)
    progress = (index + 1) / frames

    def paint(c):
        cx, ground = c.w / 2, c.h - 3
        if animation not in ("underWalk",):
            base(c)
        if animation in ("jumpIn", "jumpOut"):
            for side in (-1, 1):
                c.circle(cx + side * (6 + 6 * progress), ground - 2, 3 * progress, (200, 180, 140, 180))
        elif animation == "loop":
            for row in range(2):
                c.line([(cx - 10, ground - 6 - 6 * row), (cx - 4, ground - 8 - 6 * row)], (250, 250, 220, 200), 1.5)
        elif animation in ("teleportOut", "teleportIn"):
            grow = progress if animation == "teleportOut" else 1.0 - progress
            c.ellipse(cx, c.h / 2, 6 + grow * (c.w / 2 - 7), 5 + grow * (c.h / 2 - 6), None,
                      (190, 120, 255, int(240 * (1.0 - 0.5 * grow))), 2)
        elif animation.startswith("sprint"):
            for row in range(3):
                y = ground - kind.size * (0.3 + 0.2 * row)
                c.line([(2, y), (6 + 3 * ((index + row) % 2), y)], (250, 250, 220, 220), 1.5)
        elif animation in ("launch", "travel", "land"):
            flame = 4 + 4 * math.sin(math.pi * progress)
            c.polygon([(cx - 4, ground - 6), (cx + 4, ground - 6), (cx, ground - 6 + flame)], (250, 150, 40, 230))
        elif animation.startswith("fly"):
            for side in (-1, 1):
                c.line([(cx + side * 4, 4), (cx + side * 10, 2 + 3 * progress)], (230, 230, 250, 200), 1.5)
        elif animation in ("buriedIn", "buriedOut", "underWalk"):
            cover = progress if animation == "buriedIn" else (1.0 - progress if animation == "buriedOut" else 1.0)
            c.ellipse(cx, ground - 2, c.w * 0.4, 3 + cover * kind.size * 0.6, (120, 90, 55), INK, 1.2)
            if animation == "underWalk":
                c.circle(cx + 3 * math.sin(2 * math.pi * index / frames), ground - 6, 2, (90, 65, 40))
        elif animation == "call":
            turn = 2 * math.pi * progress
            for arm in range(3):
                angle = turn + arm * 2 * math.pi / 3
                c.line([(cx + 10, ground - 20), (cx + 10 + 7 * math.cos(angle), ground - 20 + 7 * math.sin(angle))],
                       (150, 60, 200, 230), 2)
    return paint


def smoke(c):
    for dx, dy, r in ((0, 0, 6), (-4, 2, 4), (4, 2, 4)):
        c.circle(c.w / 2 + dx, c.h / 2 + dy, r, (200, 200, 205, 170))


def burrow(c):
    c.ellipse(c.w / 2, c.h / 2, c.w / 2 - 2, c.h / 2 - 2, (110, 80, 50, 220), INK, 1)
    c.ellipse(c.w / 2, c.h / 2, c.w / 4, c.h / 4, (50, 35, 20, 230))


def add_kind(content, sheet, kind, units, group):
    basic = Kind(kind.key, kind.name, kind.shape, kind.colour, kind.size, kind.settings, kind.folder,
                 kind.animations)
    add_frames(sheet, basic)
    path = "Animations/%s/%s" % (kind.folder, kind.animation_file)
    content.plist(path, animation_file(basic))
    animations = content.plist(path)["animations"]
    w, h = kind.size + 12, int(kind.size * 1.25) + 12
    for animation, frames in sorted(SKILL_FRAMES.get(kind.key, {}).items()):
        prefix = "%s_%s" % (kind.key, animation)
        for index in range(frames):
            sheet.add("%s_%04d.png" % (prefix, index + 1), w, h, skill_pose(kind, animation, index, frames))
        animations[prefix] = {"prefix": prefix, "fromIndex": 1, "toIndex": frames}
    if "attack" in kind.animations:
        _add_strike(content, sheet, kind, {"attack": STRIKE_FRAMES, "attackEnd": END_FRAMES})
    units.setdefault(group, {})[kind.key] = unit_settings(content, kind)
    return kind.animation_file


def towers(content, sheet):
    grounds = settings_file(content, "towers_settings.plist").setdefault("proving_grounds", {})
    for kind, soldier_key, count, reach in POSTS:
        sheet.add(kind.frame, 64, 72, tower(kind))
        grounds[kind.level1] = {
            "cost": kind.cost,
            "single_frame": kind.frame,
            "anchor": {"x": 0.5, "y": 0.1},
            "soldiers": {"type": soldier_key, "max": count},
            "skills": [{"key": "rally", "main": True, "range": reach}],
            "quickmenu": {"offset": {"x": 0, "y": 10}, "items": [
                {"action_type": "move_rally", "action_key": "", "image": "quickmenu_rally.png"}]},
            "info": {"name": content.text("TOWER_%s_NAME" % kind.stem.upper(), kind.name)},
        }


def build(content):
    sheet = content.sheet(SHEET, "Gameplay/Levels")
    sheet.add("sample_jet_smoke.png", 20, 16, smoke)
    sheet.add("sample_burrow.png", 34, 18, burrow)
    units = settings_file(content, "units_settings.plist")
    files = [add_kind(content, sheet, kind, units, "enemies") for kind in UNITS]
    files += [add_kind(content, sheet, kind, units, "allies") for kind in SOLDIERS]
    files += [add_kind(content, sheet, kind, units, "level_objects") for kind in (CALLER, GUARD, PILGRIM)]
    towers(content, sheet)
    commons = settings_file(content, "commons_settings.plist")
    commons["sample_jet_smoke"] = {"key": "decal_hole", "single_frame": "sample_jet_smoke.png",
                                   "destroy_with_duration": 0.4, "fadeout": 0.4}
    for key in ("sample_burrow_in", "sample_burrow_out"):
        commons[key] = {"key": "decal_hole", "single_frame": "sample_burrow.png", "destroy_with_duration": 3,
                        "fadeout": 0.5}

    def unit_object(kind, army, position):
        return {"type": kind.key, "is_unit": True, "army_type": army, "add_on_init": True, "layer": "entities",
                "position": point(*position)}

    objects = [unit_object(CALLER, 1, CALLER_POSITION), unit_object(GUARD, 1, GUARD_POSITION),
               unit_object(PILGRIM, 0, PILGRIM_POSITION)]
    waves = [road_wave([dict(spawn("sample_leaper", 2, 60), interval_next_spawn=120),
                        dict(spawn("sample_bat", 2, 60), interval_next_spawn=120),
                        spawn("sample_mole", 2, 60)])]
    proving_ground(content, LEVEL, "Skill ground 11",
                   holder_types={BLINK_HOLDER: BLINK_POST.level1, SPRINT_HOLDER: SPRINT_POST.level1,
                                 JET_HOLDER: JET_POST.level1},
                   holders=HOLDERS, objects=objects, wave_list=waves)
    content.plist("Level/level%d_data.plist" % LEVEL)["hero_position"] = point(*HERO)
    # The ground's units are units of the game like any other: loaded with the common ones.
    content.asset_group(GAME_LIST, ("common",), textures=[SHEET], animations=files)
