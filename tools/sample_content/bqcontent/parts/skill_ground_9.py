"""Skill ground 9 (level 133): units that bring others into play, on the skill-ground template with the lower
road walked, past two barracks and two arrow towers.

The hive crawls along the road and every 6 s swells and drops mites (three times in four) or a pool on the free
road nodes round it. The pterodactyl carries a rider and drops it behind itself 40 nodes before the exit, once,
then flies on without it. The bloater bursts into three mites scattered on the road and poisons up to two
soldiers round it. The mortar bug's death throws four blobs of acid on the road round it, 0.3 s apart. The
herald blows its horn when it reaches road node 12: the level's "ambush" event sends three mites down the road
and asks the herald to call up two more. Eggs roll along and hatch into velociraptors after 5 s. The thief waits
on the road with a pulsing call over its head, and slips away after 8 s.
"""

from .gui import GAME_LIST
from .settings import WALK_PATH, settings_file
from .skill_ground import ROADS_Y, proving_ground, road_wave, spawn
from .towers import INK
from .units import ANIMATIONS as BASIC, SHADOW_FRAME, Kind, add_kind_frames, figure, unit_settings

LEVEL = 133
NAME = "skill ground 9"
SHEET = "skill_ground_9"
FOLDER = "Levels"
ROAD = ROADS_Y[0]
# Two barracks just below the lower road, two arrow towers between the roads; the rest are the template's.
HOLDERS = ((300, ROAD + 40), (560, ROAD + 40), (420, 390), (700, 390), (620, 100), (860, 680))
CAST_FRAMES = 12

ACID_FRAME = "sample_acid.png"
CALL_FRAME = "sample_call_tip.png"
ACID = {"type": "parabole", "t1": 20, "step": 30, "g": -1.5, "damage_min": 2, "damage_max": 4, "damage_type": 0,
        "damage_range": 30, "animations": {"fixed_frame": ACID_FRAME}}

HIVE_SKILL = {"key": "spawner", "cooldown": 6, "qty": 2, "probabilities": {"mite": 3, "pool": 1},
              "objects": {"mite": {"is_unit": True, "type": "sample_mite"}, "pool": {"type": "sample_pool"}},
              "min_nodes": 2, "max_nodes": 8, "step_in_nodes": 2, "delay": 0.5, "animation_start": "summon",
              "action_time": 0.4}
DROP_SKILL = {"key": "pterodactyl_dwarf_spawn", "cooldown": 8, "cast_once": True, "nodes_to_exit_trigger": 40,
              "custom_spawn_points": [{"x": -20, "y": 0}], "qty": 1, "probabilities": {"rider": 1},
              "objects": {"rider": {"is_unit": True, "type": "sample_rider", "without_gold": False}},
              "inherit_path": True, "animation_start": "drop", "action_time": 0.3}
BURST_SKILL = {"key": "spawn_unit_on_death", "quantity": 3, "unit": "sample_mite"}
POISON_CLOUD = {"key": "area_modifier_death", "range": 80, "modifier": {"type": "modifier_poison"}, "max_units": 2,
                "fx": {"type": "sample_spark"}, "delay_fx": 0.2}
ACID_SKILL = {"key": "spawn_on_death", "quantity": 4, "spawn_step_delay": 0.3, "min_offset_spawn": 2,
              "max_offset_spawn": 4, "proyectile": ACID}
HORN_SKILL = {"key": "launch_waves", "spawns": {"12": {"wave": "ambush"}}}
CALL_UP_SKILL = {"key": "run_spawner", "spawner_key": "herald", "animation_start": "horn", "action_time": 0.4}
HATCH_SKILL = {"key": "spawn_velociraptor", "cooldown": 5}
EGG_ENTRANCE = {"key": "spawn", "id": "egg_spawn", "animation": "hatch"}
WAIT_SKILL = {"key": "caravan_thief_wait_spawn", "id": "call_anim", "tip": CALL_FRAME, "tip_position": {"x": 12, "y": 44},
              "animation": "beckon", "cooldown": 1}
# Nobody on the ground tells the thief to stop waiting: it slips away after 8 s.
THIEF_EXIT = {"key": "lifetime", "cooldown": 8, "override_other_skill": True}

# The ambush: three mites down the lower road at once, and two more that the herald calls up a second later.
AMBUSH = [{"delay": 0, "group": "ambushers",
           "config": {"path": 0, "interval_spawns": 0,
                      "spawns": [{"is_unit": True, "type": "sample_mite", "cant": 3, "interval": 0.5}]}},
          {"delay": 1.0, "group": "ambushers", "key_skill": "herald",
           "config": {"path": 0, "interval_spawns": 0,
                      "spawns": [{"is_unit": True, "type": "sample_mite", "cant": 2, "interval": 0.5}]}}]
CUSTOM_SPAWNERS = {"objects": [], "groups": {"ambushers": ["group1"]}, "events": {"ambush": AMBUSH}}


def enemy(key, name, shape, colour, size, health, speed, skills, extra_animations=None, settings=None):
    base = {"health": health, "armor": 0, "speed": speed, "skulls": 1, "gold": 8, "walk_type": WALK_PATH,
            "block_x_position": 10, "life_bar": {"x": 0, "y": int(size * 1.4), "size": 1},
            "shadow": {"sprite": SHADOW_FRAME}, "height": 0, "skills": skills}
    base.update(settings or {})
    return Kind(key, name, shape, colour, size, base, FOLDER, dict(BASIC, **(extra_animations or {})))


UNITS = (
    enemy("sample_hive", "Hive", "block", (170, 140, 60), 40, 90, 14, [HIVE_SKILL], {"summon": CAST_FRAMES}),
    # Mites dropped beside the road find their way onto it as they come in.
    enemy("sample_mite", "Mite", "round", (120, 150, 60), 16, 6, 46, [{"key": "spawn"}]),
    enemy("sample_pterodactyl", "Pterodactyl", "bat", (150, 110, 80), 40, 300, 34, [DROP_SKILL],
          {"drop": CAST_FRAMES, "noDwarfWalk": 6, "noDwarfIdle": 4, "noDwarfDeath": 4},
          {"flying": True, "can_be_blocked": False, "height": 28, "armor": 90}),
    enemy("sample_rider", "Rider", "knight", (110, 90, 70), 24, 20, 36, []),
    enemy("sample_bloater", "Bloater", "round", (110, 160, 90), 36, 30, 22, [BURST_SKILL, POISON_CLOUD]),
    enemy("sample_mortar_bug", "Mortar Bug", "round", (90, 110, 70), 30, 30, 26, [ACID_SKILL]),
    enemy("sample_herald", "Herald", "knight", (170, 60, 60), 30, 80, 30, [HORN_SKILL, CALL_UP_SKILL],
          {"horn": CAST_FRAMES}),
    enemy("sample_egg", "Egg", "round", (230, 220, 190), 20, 40, 12, [HATCH_SKILL]),
    enemy("velociraptor", "Velociraptor", "knight", (90, 130, 110), 28, 24, 60, [EGG_ENTRANCE], {"hatch": 6}),
    enemy("sample_thief", "Thief", "knight", (70, 70, 90), 26, 30, 30, [WAIT_SKILL, THIEF_EXIT],
          {"beckon": CAST_FRAMES}),
)
GLOWS = {"summon": (240, 200, 90), "drop": (220, 120, 60), "horn": (250, 230, 120), "hatch": (240, 240, 220),
         "beckon": (150, 150, 240)}
# What the extra animations draw under their glow: the riderless flyer's frames are its own base poses.
BASES = {"noDwarfWalk": "walk", "noDwarfIdle": "idle", "noDwarfDeath": "death"}


def extra_frame(kind, animation, index, frames):
    """The figure in a base pose; a cast adds a glow that swells and fades over it."""
    base = BASES.get(animation, "idle")
    colour = kind.colour if animation not in BASES else tuple(min(255, c + 40) for c in kind.colour)
    rest = Kind(kind.key, kind.name, kind.shape, colour, kind.size, kind.settings, kind.folder, {base: frames})
    body = figure(rest, base, index)
    t = index / max(1, frames - 1)

    def paint(c):
        body(c)
        if animation in GLOWS:
            radius = 2 + kind.size * 0.25 * (1 - abs(2 * t - 1))
            c.circle(c.w / 2, c.h * 0.3, radius, GLOWS[animation] + (190,), INK, 0.8)
    return paint


def acid(c):
    c.circle(c.w / 2, c.h / 2, c.w / 2 - 1, (150, 210, 60, 230), INK, 1)


def call_tip(c):
    c.polygon([(2, 2), (c.w - 2, 2), (c.w - 2, c.h - 8), (c.w / 2 + 3, c.h - 8), (c.w / 2, c.h - 2),
               (c.w / 2 - 3, c.h - 8), (2, c.h - 8)], (250, 250, 230), INK, 1.2)
    c.text(c.w / 2, (c.h - 8) / 2 + 1, "!", 12, colour=(200, 60, 40))


def build(content):
    sheet = content.sheet(SHEET, "Gameplay/Levels")
    sheet.add(ACID_FRAME, 10, 10, acid)
    sheet.add(CALL_FRAME, 20, 26, call_tip)
    units = settings_file(content, "units_settings.plist")
    files = []
    for kind in UNITS:
        files.append(add_kind_frames(content, sheet, kind, extra_frame))
        units["enemies"][kind.key] = unit_settings(content, kind)

    waves = [road_wave([spawn("sample_hive", 1, 0), spawn("sample_egg", 2, 60)]),
             road_wave([spawn("sample_herald", 1, 0), spawn("sample_bloater", 2, 90)]),
             road_wave([spawn("sample_mortar_bug", 2, 90), spawn("sample_thief", 1, 0)]),
             road_wave([spawn("sample_pterodactyl", 1, 0)])]
    proving_ground(content, LEVEL, "Skill ground 9", holders=HOLDERS, wave_list=waves)
    for suffix, folder in (("campaign", "Campaign"), ("heroic", "Heroic"), ("iron", "Iron")):
        content.plist("LevelModes/%s/level%d_%s.plist" % (folder, LEVEL, suffix))["custom_spawners"] = CUSTOM_SPAWNERS
    content.asset_group(GAME_LIST, ("common",), textures=[SHEET], animations=files)
