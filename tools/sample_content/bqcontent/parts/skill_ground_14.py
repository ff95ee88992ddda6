"""Skill ground 14 (level 138): chasers and a shadow striker, transformations and swaps, a house that turns
peasants into bandits, and a sitter that changes its resting pose, on the skill-ground template.

By the lower road stand the player's chasers, alchemist and assassin. A chaser runs at the first enemy that
comes near and dies as it reaches it; one placed far from the roads turns about now and then until its 12 s
are up. The alchemist turns two grunts at a time into frogs, each keeping its share of health. The assassin
vanishes, appears beside an enemy, stuns it and kills it outright, then comes back to its post. Above the
road's start stands an enemy house: a peasant that passes walks in at its door, waits 2 s while the house
shakes and smokes, and comes out as a bandit or a thug that goes on from the upper road. On the upper road
footmen hold a berserk, which grows stronger while it fights and turns back when the fight is over, and
arrow towers wear down a golem, which breaks into shards at 30 percent of its health, and a duelist, whose
melee turns to fury below half its health and to a last stand below a fifth. A sitter by the field's edge
stretches and sits down every 20 s.
"""

import math

from .gui import GAME_LIST
from .settings import settings_file
from .skill_ground import ROADS_Y, point, proving_ground, road_wave, spawn
from .skill_ground_10 import ally, enemy
from .towers import (ARCHERS, ARCHER_FILE, COMMON_SHEET, INK, MUZZLE_FLASH_FILE, RACE_SHEET, TowerKind,
                     kind_animations, proving_holder, tower)
from .units import Kind, add_kind_frames, figure, unit_settings

LEVEL = 138
NAME = "skill ground 14"
SHEET = "skill_ground_14"
FOLDER = "Levels"
SECTION = "skill_ground_14"
LOWER, UPPER = ROADS_Y
HOLDER_TYPE = "sample_skill_14_holder"
HOUSE_TYPE = "sample_house"
# The house stands 45 points above the lower road near its start (index 0, the enemy's); build sites for
# arrow towers line the upper road.
HOUSE = (300, LOWER + 45)
HOLDERS = (HOUSE, (420, UPPER + 70), (560, UPPER - 70), (700, UPPER + 70), (840, UPPER - 70))
HOUSE_FILE = HOUSE_TYPE + "_anim.plist"
SMOKE_FRAME = "sample_house_smoke.png"
STRIKE_FRAMES = 15
CAST_FRAMES = 9

# The player's units by the lower road (x, y); the lonely chaser stands between the roads, out of reach.
CHASERS = ((150, LOWER + 40), (150, 390))
ALCHEMIST = (520, LOWER)
ASSASSIN = (760, LOWER + 40)
SITTER = (120, 680)
FOOTMAN_POSTS = ((200, UPPER + 20), (620, UPPER + 20))

# --- the skills --------------------------------------------------------------------------------------------

# A skill of no cooldown never comes off it: the chase begins at the first step past a short one.
CHASE = {"key": "move_to_target_and_death", "cooldown": 0.1, "duration": 12, "range": 150, "range_to_death": 15}
STRIKE = {"key": "move_to_kill", "cooldown": 9, "range": 160, "animation_appear": "strike", "kill_time": 0.4,
          "offset": 20, "modifier": {"id": "stun", "key": "stun", "duration": 1}}
TRANSFORM = {"key": "transform_unit", "cooldown": 4, "min_units": 2, "max_units": 2, "unit_to_swap": "grunt",
             "range": 120, "new_unit": "sample_frog", "animation_start": "cast", "action_time": 0.2}
BREAK = {"key": "swap_unit_by_health", "life_limit": 0.3, "unit": "sample_golem_shards", "cooldown": 0.5,
         "animation_start": "crumble", "action_time": 0.2}
BERSERK = {"key": "transform_on_melee", "life_factor": 2, "gain_armor": 20}
GROW = {"key": "simple_animation", "id": "transform_in", "type": 2, "animation": "grow"}
SHRINK = {"key": "simple_animation", "id": "transform_out", "type": 2, "animation": "shrink"}


def melee(skill_id, low, high, animation, dummy=False):
    skill = {"key": "melee", "id": skill_id, "damage_min": low, "damage_max": high, "cooldown": 1,
             "animation_start": animation, "action_time": 0.2}
    if dummy:
        skill["dummy"] = True
    return skill


# The melee swap's check waits on its cooldown like any skill; past it, it looks at every free step.
MELEE_SWAP = {"key": "melee_swap_by_health", "cooldown": 0.5,
              "life_limits": [{"limit": 0.5, "melee_id": "melee_fury"}, {"limit": 0.2, "melee_id": "melee_last"}]}
DUELIST_SKILLS = [melee("melee_normal", 2, 4, "attack"), melee("melee_fury", 5, 8, "fury", True),
                  melee("melee_last", 10, 12, "lunge", True), MELEE_SWAP]
FIND_HOUSE = {"key": "find_swap_tower", "cooldown": 0.5, "range": 200, "swap_type": ["sample_bandit", "sample_thug"]}
CHANGE_HOUSE = {"key": "dummy", "id": "change_house", "dummy": True,
                "door_in_position": point(-22, -18), "in_position": point(0, -4), "door_out_position": point(22, -18),
                "change_delay": 2, "tower_anim": "shake",
                "fx": {"key": "decal_hole", "single_frame": SMOKE_FRAME, "destroy_with_duration": 2.0, "fadeout": 0.5,
                       "offset": point(0, 60), "z": 2},
                "swap_path": {"0": {"path": 1, "node": 50}}}
STRETCH = {"key": "change_idle_anim", "cooldown": 20, "animation_start": "stretch", "animation": "idleSitting"}


UNITS = (
    ally("sample_chaser", "Chaser", "round", (200, 90, 60), 22, [CHASE], {"speed": 70}),
    ally("sample_alchemist", "Alchemist", "knight", (90, 150, 140), 30, [TRANSFORM], casts={"cast": CAST_FRAMES}),
    ally("sample_assassin", "Assassin", "knight", (60, 60, 80), 28, [STRIKE], casts={"strike": STRIKE_FRAMES}),
    ally("sample_sitter", "Sitter", "round", (170, 150, 110), 26, [STRETCH],
         {"walk_type": 2, "can_be_targeted": False}, {"stretch": CAST_FRAMES, "idleSitting": 4}),
    enemy("sample_frog", "Frog", "round", (80, 170, 70), 20, 16, 40, []),
    enemy("sample_peasant", "Peasant", "round", (180, 160, 110), 26, 30, 40, [FIND_HOUSE]),
    enemy("sample_bandit", "Bandit", "knight", (120, 70, 60), 28, 30, 45, []),
    enemy("sample_thug", "Thug", "block", (110, 90, 80), 30, 40, 40, []),
    enemy("sample_golem", "Golem", "block", (130, 130, 140), 40, 160, 24, [BREAK], {"crumble": CAST_FRAMES}),
    enemy("sample_golem_shards", "Golem Shards", "round", (150, 150, 160), 24, 40, 36, []),
    enemy("sample_berserk", "Berserk", "block", (160, 70, 50), 34, 80, 30,
          [BERSERK, GROW, SHRINK, melee("melee", 6, 9, "attack")], {"grow": 6, "shrink": 6, "attack": 6}),
    enemy("sample_duelist", "Duelist", "knight", (150, 120, 60), 30, 160, 26, DUELIST_SKILLS,
          {"attack": 6, "fury": 6, "lunge": 6}),
)
GLOWS = {"cast": (120, 230, 120), "strike": (230, 230, 240), "crumble": (160, 160, 170), "grow": (240, 80, 60),
         "shrink": (120, 120, 240), "attack": (240, 220, 120), "fury": (240, 90, 40), "lunge": (250, 40, 40)}


def cast_frame(kind, animation, index, frames):
    """The figure at rest with its cast over it: a glow swelling by its hand, or the sitter lowering itself."""
    rest = Kind(kind.key, kind.name, kind.shape, kind.colour, kind.size, kind.settings, kind.folder, {"idle": 1})
    base = figure(rest, "idle", 0)
    t = index / max(1, frames - 1)

    def paint(c):
        if animation in ("stretch", "idleSitting"):
            # Drawn lower and wider as it settles: the stretch ends where the sitting pose begins.
            sink = 6 * (t if animation == "stretch" else 1.0) + (0.6 * math.sin(2 * math.pi * t) if animation == "idleSitting" else 0)
            c.ellipse(c.w / 2, c.h - 3 - kind.size * 0.35 + sink, kind.size * 0.45, kind.size * 0.35 - sink / 3,
                      kind.colour, INK, 1.2)
            return
        base(c)
        cx, ground = c.w / 2, c.h - 3
        radius = 2 + 6 * math.sin(math.pi * t)
        c.circle(cx + kind.size * 0.3, ground - kind.size * 0.8, radius, GLOWS[animation] + (200,), INK, 0.8)
    return paint


HOUSE_KIND = TowerKind("", HOUSE_TYPE, "House", "H", (150, 110, 80), "hut", 0, HOUSE_TYPE)


def house_painter(animation, index, frames):
    shake = 2.0 * math.sin(2 * math.pi * index / max(1, frames)) if animation == "shake" else 0.0
    return tower(HOUSE_KIND, sway=shake, flash=0.5 if animation == "shake" and index % 2 else 0.0)


def smoke(c):
    for dx, dy, r in ((0, 0, 7), (6, -5, 5), (-5, -7, 4)):
        c.circle(c.w / 2 + dx, c.h / 2 + dy + 3, r, (200, 200, 200, 170), (120, 120, 120, 200), 0.8)


def waves():
    """Peasants and grunts on the lower road, the golem, berserk and duelist on the upper one, then both again."""
    return [road_wave([spawn("sample_peasant", 3, 45), spawn("grunt", 4, 20)]),
            road_wave([spawn("sample_berserk", 1, 60), spawn("sample_golem", 1, 60), spawn("sample_duelist", 1, 0)], 1),
            road_wave([spawn("grunt", 4, 20), spawn("sample_peasant", 2, 60)])]


def build(content):
    sheet = content.sheet(SHEET, "Gameplay/Levels")
    units = settings_file(content, "units_settings.plist").setdefault(SECTION, {})
    files = []
    for kind in UNITS:
        files.append(add_kind_frames(content, sheet, kind, cast_frame))
        units[kind.key] = unit_settings(content, kind)

    sheet.add(SMOKE_FRAME, 26, 24, smoke)
    files.append(kind_animations(content, sheet, HOUSE_KIND, {"idle": 1, "shake": 4}, house_painter, FOLDER))
    grounds = settings_file(content, "towers_settings.plist").setdefault("proving_grounds", {})
    grounds[HOUSE_TYPE] = {
        "animations": {"animations_file": HOUSE_FILE}, "anchor": {"x": 0.5, "y": 0.1}, "can_be_selected": False,
        "info": {"name": content.text("TOWER_SAMPLE_HOUSE_NAME", "House")},
        "check_path": [{"path": 0, "node_limit": 60}], "skills": [dict(CHANGE_HOUSE)]}
    grounds[HOLDER_TYPE] = proving_holder(content, [
        {"action_type": "upgrade_tower", "action_key": ARCHERS.level1, "image": ARCHERS.icon,
         "ghost_image": ARCHERS.ghost}])

    def placed(key, position):
        return {"type": key, "is_unit": True, "army_type": 1, "add_on_init": True, "layer": "entities",
                "position": point(*position)}
    objects = [placed("sample_chaser", at) for at in CHASERS]
    objects += [placed("sample_alchemist", ALCHEMIST), placed("sample_assassin", ASSASSIN),
                placed("sample_sitter", SITTER)]
    objects += [placed("footman", at) for at in FOOTMAN_POSTS]
    holder_types = {index: HOLDER_TYPE for index in range(1, len(HOLDERS))}
    holder_types[0] = HOUSE_TYPE
    proving_ground(content, LEVEL, "Skill ground 14", holder_types=holder_types, holders=HOLDERS, objects=objects,
                   wave_list=waves(), holder_extras={0: {"army": 0}})
    content.asset_group(GAME_LIST, ("common",), textures=[SHEET], animations=files)
    content.asset_group(GAME_LIST, ("level_%d" % LEVEL,), textures=[RACE_SHEET, COMMON_SHEET],
                        animations=[ARCHERS.level1 + "_anim.plist", ARCHER_FILE, MUZZLE_FLASH_FILE])
