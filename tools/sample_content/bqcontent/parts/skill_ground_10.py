"""Skill ground 10 (level 134): units that raise the dead, copy themselves, keep pets, patrol and charge, on the
skill-ground template with the lower road walked.

By the lower road stand the player's lich, cultist, falconer and outrider. The lich marks the enemies that fall
near it and raises a zombie from a marked corpse every 3 s, never more than two alive; every 8 s it also claims
the fresh corpses round it and raises them all. The cultist raises a zombie wherever an enemy dies in its reach.
The falconer's hawk follows it and dives at the enemies that pass, clinging to their heads as it pecks. The
outrider leaves its post to meet the nearest enemy in its patrol area. On the road gremlins copy themselves onto
the road's other lanes twice while their spell lasts, and boars charge along it, goring the soldiers they pass.
"""

import math

from .gui import GAME_LIST
from .settings import settings_file
from .skill_ground import ROADS_Y, point, proving_ground, road_enemy as enemy, road_wave, spawn
from .towers import ARCHERS, ARCHER_FILE, COMMON_SHEET, INK, MUZZLE_FLASH_FILE, RACE_SHEET, proving_holder
from .units import ANIMATIONS as BASIC, Kind, add_kind_frames, figure, unit_settings

LEVEL = 134
NAME = "skill ground 10"
SHEET = "skill_ground_10"
FOLDER = "Levels"
ROAD = ROADS_Y[0]
SECTION = "skill_ground_10"
HOLDER_TYPE = "sample_skill_10_holder"
# Build sites along the lower road, past the lich and the falconer, for the arrow towers that finish the waves.
HOLDERS = ((940, ROAD - 70), (1000, ROAD + 70), (880, ROAD + 90))
CAST_FRAMES = 9
PECK_FRAMES = 6
# The player's units at the lower road's edges (x, y): reaches are ellipses half as wide as a range and flatter,
# so they stand close. The lich and the cultist flank the spot where the script's blasts fell the enemies.
LICH = (540, ROAD + 22)
CULTIST = (590, ROAD - 20)
FALCONER = (800, ROAD + 28)
OUTRIDER = (640, ROAD - 30)

MARK = {"type": "modifier_sample_damage_over_time", "id": "grave_mark"}
# The gremlins' spell: a harmless mark that lasts long enough for two copies.
MOGWAI = {"key": "damage_over_time", "id": "mogwai_duplication", "damage": 0, "tick_time": 1, "duration": 6}

SERVITUDE = {"key": "undead_servitude", "cooldown": 3, "range": 150, "max_units": 2, "unit": "sample_zombie",
             "targets_dead_units": True, "modifier": dict(MARK)}
AREA_SPAWN = {"key": "area_spawn", "cooldown": 8, "range": 120, "max_targets": 0, "targets_dead_units": True,
              "animation_start": "raise", "action_time": 0.2,
              "modifier": {"type": "modifier_sample_damage_over_time", "id": "claimed"},
              "spawn": {"is_unit": True, "type": "sample_zombie"},
              "decal": {"type": "sample_grave_circle", "center_offset": point(0, -4)}}
NECROMANCER = {"key": "unit_necromancer", "range": 100, "unit": "sample_zombie", "targets_dead_units": True}
DUPLICATION = {"key": "mogwai_duplication", "cooldown": 2, "unit": "sample_gremlin_copy", "number_of_duplications": 2,
               "animation_start": "split", "action_time": 0.2, "modifiers_on_self": {"type": "modifier_sample_mogwai"}}
PET = {"key": "pet", "create_on_init": True, "pets": [{"key": "sample_hawk", "position": point(-24, 30)}]}
FOLLOW = {"key": "follow", "position": point(-24, 30), "offset": 15, "move_type_returning": {"key": "in_line"}}
PECK = {"key": "unit_attack", "cooldown": 3, "range": 140, "range_to_attack": 10, "damage": 4, "max_targets": 3,
        "animation_attack": "peck", "action_time": 0.2, "move_type": {"key": "in_line"},
        "hit": {"type": "sample_peck_hit", "position": point(6, 10), "position_flipped": point(-6, 10)}}
# A skill of no cooldown never comes off it: the patrol looks again every half second.
PATROL = {"key": "rts_patrol", "range_patrol": 120, "cooldown": 0.5}
CHARGE = {"key": "charge", "cooldown": 10, "duration": 3, "tick_time": 0.5, "damage": 5, "max_units": 2, "range": 40,
          "speed_multiplier": 2}


def ally(key, name, shape, colour, size, skills, extra=None, casts=None):
    settings = {"health": 80, "armor": 0, "speed": 50, "skulls": 0, "gold": 0, "walk_type": 0, "block_type": 2,
                "life_bar": {"x": 0, "y": int(size * 1.4), "size": 1}, "skills": skills}
    settings.update(extra or {})
    return Kind(key, name, shape, colour, size, settings, FOLDER, dict(BASIC, **(casts or {})))



UNITS = (
    ally("sample_lich", "Lich", "knight", (110, 120, 150), 32, [SERVITUDE, AREA_SPAWN], casts={"raise": CAST_FRAMES}),
    ally("sample_cultist", "Cultist", "round", (120, 60, 90), 28, [NECROMANCER]),
    ally("sample_falconer", "Falconer", "knight", (140, 120, 70), 30, [PET]),
    ally("sample_outrider", "Outrider", "knight", (90, 110, 140), 30, [PATROL],
         {"block_type": 3, "rts_melee_range": 20, "speed": 45}),
    ally("sample_zombie", "Zombie", "round", (120, 150, 110), 28, [], {"health": 40, "walk_type": 2, "speed": 20}),
    ally("sample_hawk", "Hawk", "bat", (150, 110, 70), 22, [FOLLOW, PECK],
         {"walk_type": 2, "speed": 90, "can_be_targeted": False, "move_type": {"key": "in_line"},
          "head_position": point(0, 10)}, {"peck": PECK_FRAMES}),
    enemy("sample_gremlin", "Gremlin", "round", (90, 140, 90), 24, 20, 32, [DUPLICATION], {"split": CAST_FRAMES}),
    enemy("sample_gremlin_copy", "Gremlin Copy", "round", (110, 160, 110), 22, 12, 32, []),
    enemy("sample_boar", "Boar", "block", (120, 90, 70), 34, 60, 24, [CHARGE], extra={"blood_type": "dark"}),
)
GLOWS = {"raise": (150, 230, 170), "split": (240, 240, 120)}


def cast_frame(kind, animation, index, frames):
    """The figure at rest with its cast over it: a glow swelling over its hand, or the hawk's dive and beak."""
    rest = Kind(kind.key, kind.name, kind.shape, kind.colour, kind.size, kind.settings, kind.folder, {"idle": 1})
    base = figure(rest, "idle", 0)
    t = index / max(1, frames - 1)

    def paint(c):
        base(c)
        cx, ground = c.w / 2, c.h - 3
        if animation == "peck":
            dip = 6 * math.sin(math.pi * t)
            c.polygon([(cx + 6, ground - 22 + dip), (cx + 14, ground - 18 + dip), (cx + 6, ground - 15 + dip)],
                      (240, 200, 60), INK, 0.8)
            return
        radius = 2 + 6 * math.sin(math.pi * t)
        c.circle(cx + kind.size * 0.3, ground - kind.size * 0.8, radius, GLOWS[animation] + (200,), INK, 0.8)
    return paint


def grave_circle(c):
    c.ellipse(c.w / 2, c.h / 2, c.w / 2 - 2, c.h / 2 - 2, (60, 90, 70, 150), (30, 60, 40, 200), 1.5)
    for ray in range(6):
        angle = 2 * math.pi * ray / 6
        c.line([(c.w / 2, c.h / 2), (c.w / 2 + math.cos(angle) * (c.w / 2 - 4), c.h / 2 + math.sin(angle) * (c.h / 2 - 4))],
               (150, 230, 170, 160), 1.2)


def peck_hit(c):
    c.star(c.w / 2, c.h / 2, c.w / 2 - 1, c.w / 5, points=4, fill=(230, 60, 60, 220))


def waves():
    """Grunts for the dead, gremlins that copy themselves, boars that charge."""
    return [road_wave([spawn("grunt", 4, 40), spawn("sample_gremlin", 1, 40)]),
            road_wave([spawn("sample_boar", 1, 40), spawn("grunt", 4, 40)]),
            road_wave([spawn("grunt", 5, 30), spawn("sample_gremlin", 1, 30), spawn("sample_boar", 1, 30)])]


def build(content):
    sheet = content.sheet(SHEET, "Gameplay/Levels")
    sheet.add("sample_grave_circle.png", 60, 26, grave_circle)
    sheet.add("sample_peck_hit.png", 14, 14, peck_hit)
    units = settings_file(content, "units_settings.plist").setdefault(SECTION, {})
    files = []
    for kind in UNITS:
        files.append(add_kind_frames(content, sheet, kind, cast_frame))
        units[kind.key] = unit_settings(content, kind)

    commons = settings_file(content, "commons_settings.plist")
    commons["modifier_sample_mogwai"] = dict(MOGWAI)
    commons["sample_grave_circle"] = {"key": "decal_hole", "layer": "decals", "single_frame": "sample_grave_circle.png",
                                      "destroy_with_duration": 2.0, "fadeout": 0.5}
    commons["sample_peck_hit"] = {"key": "fx_with_animation", "single_frame": "sample_peck_hit.png"}

    allies = [{"type": key, "is_unit": True, "army_type": 1, "add_on_init": True, "layer": "entities",
               "position": point(*position)}
              for key, position in (("sample_lich", LICH), ("sample_cultist", CULTIST), ("sample_falconer", FALCONER),
                                    ("sample_outrider", OUTRIDER))]
    towers = settings_file(content, "towers_settings.plist")
    towers.setdefault("proving_grounds", {})[HOLDER_TYPE] = proving_holder(content, [
        {"action_type": "upgrade_tower", "action_key": ARCHERS.level1, "image": ARCHERS.icon,
         "ghost_image": ARCHERS.ghost}])
    proving_ground(content, LEVEL, "Skill ground 10", holder_types={index: HOLDER_TYPE for index in range(len(HOLDERS))},
                   holders=HOLDERS, objects=allies, wave_list=waves())
    content.asset_group(GAME_LIST, ("common",), textures=[SHEET], animations=files)
    content.asset_group(GAME_LIST, ("level_%d" % LEVEL,), textures=[RACE_SHEET, COMMON_SHEET],
                        animations=[ARCHERS.level1 + "_anim.plist", ARCHER_FILE, MUZZLE_FLASH_FILE])
