"""Skill ground 6 (level 177): lifetimes, auras, small passives, shields, main data and extra gold, on the
skill-ground template.

Along the lower road stand the bounty tower, which pays 2 gold more for every enemy its arrows kill, then the
infirmary, whose three veterans heal while they rest and have not been hit for 3 s, now and then turn round
where they stand, wait a moment before they walk to a new rally point, raise their life bars while they hold an
enemy, and keep each other's fidgeting out of step; the hero waits behind them with a drummer whose beat heals
up to three units every 2 s.

The first wave is imps that live 8 s: each then turns and walks off in a puff, and a wisp comes where it stood
1 s later and slowly burns out on the road. Two ghouls follow, healed whenever one of the player's units dies
near them. The second wave brings a knight whose shield rises at the first hit after 10 s and drains while up, a
phalanx that takes nothing while it marches, a raptor that runs fast while a buff from its turning charms
lasts, and a berserker that rages while it fights. The heroes grow with their main data.
"""

import math

from .gui import GAME_LIST
from .settings import WALK_PATH, settings_file
from .skill_ground import ROADS_Y, figure_animations, point, proving_ground
from .skill_ground_3 import END_FRAMES, SOLDIER_MELEE, STRIKE_FRAMES, _add_strike
from .towers import ARROW_FRAME, INK, TowerKind, kind_animations, tower
from .units import (FOOTMAN, HEROES, SHADOW_FRAME, SOLDIER_ANIMATIONS, Kind, add_frames, animation_file, figure,
                    unit_settings)

LEVEL = 177
NAME = "skill ground 6"
SHEET = "skill_ground_6"
FOLDER = "Levels"
# The bounty tower and, further on, the infirmary just below the lower road; the others are the template's
# places.
HOLDERS = ((200, ROADS_Y[0] + 40), (480, ROADS_Y[0] + 40), (740, 390), (420, 680), (620, 100), (860, 680))
BOUNTY_HOLDER, INFIRMARY_HOLDER = 0, 1
# The hero waits on the road behind the veterans, the drummer beside it.
HERO = (700, ROADS_Y[0])
DRUMMER_POSITION = (724, ROADS_Y[0] + 16)

INFIRMARY = TowerKind("", "sample_infirmary", "Infirmary", "+", (170, 170, 190), "hut", 80, "sample_infirmary")
BOUNTY = TowerKind("", "sample_bounty", "Bounty Tower", "$", (190, 160, 60), "tall", 90, "sample_bounty_tower")
BOUNTY_ANIMATIONS = {"idle": 2, "shoot": 10}

# --- the skills, as the sample units carry them -------------------------------------------------------------

LIFETIME = {"key": "lifetime", "cooldown": 8, "spawn_unit": {"unit": "sample_wisp", "action_time": 1},
            "fx_on_destroy": {"type": "sample_puff"}}
WISP_ENTRY = {"key": "spawn", "walk_effect": True}
BURN_OUT = {"key": "damage_over_time", "cooldown": 1, "damage_over_time": 1}
# The healing modifiers name their commons entry; the drummer plays for its own side.
AURA = {"key": "aura", "cooldown": 2, "range": 120, "max_units": 3, "target_army": 1,
        "modifier": {"type": "modifier_sample_heal"}}
DEATH_FEAST = {"key": "death_modifier_on_self", "range": 100, "targets_dead_units": True,
               "modifiers": {"type": "modifier_sample_heal"}}
SHIELD = {"key": "shield", "cooldown": 10, "shield_points": 50, "tick_time": 1, "tick_time_damage": 5,
          "life_bar": {"y": 40, "size": 1}, "effect": {"type": "sample_bubble"}}
MARCH_GUARD = dict(SHIELD, key="shield_walk", cooldown=6, shield_points=30, tick_time_damage=3)
# The raptor's charms turn between a burst of speed and a spell of weariness. The burst heals it a little, less
# than a veteran's blows take off it in the same time, so that the veteran who holds it wins their fight.
CHARMS = {"key": "swap_modifiers", "cooldown": 3,
          "modifiers": [{"type": "modifier_sample_heal", "id": "velociraptor_buff", "duration": 3,
                         "healing_points": 2, "healing_points_tick": 1},
                        {"type": "modifier_sample_damage_armor_over_time", "id": "raptor_weary", "duration": 3}]}
FAST_WALK = {"key": "velociraptor_walk_update_passive"}
RAGE = {"key": "modifier_on_melee", "cooldown": 2,
        "modifier": {"type": "modifier_sample_heal", "id": "berserk_rage", "duration": 2}}
REGENERATION = {"key": "regeneration", "healing_points": 2, "cooldown": 1, "min_health_to_activate": 0.8}
REFRESH = {"key": "refresh_recently_damaged", "cooldown": 3}
IDLE_FLIP = {"key": "idle_flip", "cooldown": 4}
RALLY_DELAY = {"key": "rally_delay", "type": 2}
# The veterans hold their bars higher while they block, clear of the enemy's.
IDLE_BLOCK = {"key": "swap_on_idle_block", "life_bar_y": 46}
# Every 5 s a veteran restarts its own wait and its fellows' fidgeting.
OUT_OF_STEP = {"key": "reset_cooldowns", "cooldown": 5, "reset_skills_on_start": ["reset_cooldowns"],
               "reset_tower_soldiers_skills_on_start": ["idle_flip"]}
MAIN_DATA = {"key": "unit_main_data", "gain_health": [10, 20], "speed_factor": [1.1, 1.2], "gain_armor": 5}
BOUNTY_GOLD = {"key": "extra_gold", "gold_reward": 2}


def enemy(key, name, shape, colour, size, health, speed, skills, extra=None, animations=None):
    settings = {"health": health, "armor": 0, "speed": speed, "skulls": 1, "gold": 0, "walk_type": WALK_PATH,
                "block_x_position": 10, "life_bar": {"x": 0, "y": int(size * 1.4), "size": 1},
                "shadow": {"sprite": SHADOW_FRAME}, "height": 0, "skills": skills}
    settings.update(extra or {})
    return Kind(key, name, shape, colour, size, settings, FOLDER, animations or {"walk": 6, "idle": 4, "death": 4})


MELEE = dict(SOLDIER_MELEE)
# The ghouls hit hard enough that the veterans have something to heal after them.
CLAWS = dict(SOLDIER_MELEE, damage_min=5, damage_max=8)
# Enemies that strike back, so the veterans have something to heal from.
FIGHTERS = ("sample_ghoul", "sample_knight", "sample_phalanx", "sample_berserker")
UNITS = (
    enemy("sample_imp", "Imp", "round", (200, 90, 60), 22, 20, 30, [dict(LIFETIME)]),
    enemy("sample_wisp", "Wisp", "round", (160, 210, 245), 18, 12, 40, [dict(WISP_ENTRY), dict(BURN_OUT)]),
    enemy("sample_ghoul", "Ghoul", "round", (120, 140, 110), 30, 60, 28, [dict(DEATH_FEAST), dict(CLAWS)]),
    enemy("sample_knight", "Shield Knight", "knight", (120, 120, 170), 30, 80, 24, [dict(SHIELD), dict(MELEE)],
          {"armor": 10}),
    enemy("sample_phalanx", "Phalanx", "block", (150, 130, 100), 32, 50, 26, [dict(MARCH_GUARD), dict(MELEE)]),
    enemy("sample_raptor", "Raptor", "round", (110, 160, 70), 26, 30, 45, [dict(CHARMS), dict(FAST_WALK)],
          animations={"walk": 6, "idle": 4, "death": 4, "fastWalk": 6}),
    enemy("sample_berserker", "Berserker", "block", (170, 70, 60), 30, 45, 30, [dict(RAGE), dict(MELEE)]),
)
# Their reach covers the side lanes of the road as well.
VETERAN = Kind("sample_veteran", "Veteran", "knight", (200, 150, 80), 27,
               dict(FOOTMAN, health=60, swap_type="sample_veteran", block_range=80,
                    skills=[dict(MELEE), dict(REGENERATION), dict(REFRESH), dict(IDLE_FLIP), dict(RALLY_DELAY),
                            dict(IDLE_BLOCK), dict(OUT_OF_STEP)]),
               FOLDER, SOLDIER_ANIMATIONS)


def fast_walk(kind, index):
    """The walk with the legs a blur and streaks behind."""
    base = figure(kind, "walk", index)

    def paint(c):
        base(c)
        ground = c.h - 3
        for row in range(3):
            y = ground - kind.size * (0.35 + 0.2 * row)
            c.line([(2, y), (8 + 3 * ((index + row) % 2), y)], (250, 250, 220, 200), 1.5)
    return paint


def drummer(animation, index, frames):
    """A drummer in blue beating a round drum, the sticks swinging."""
    def paint(c):
        cx, ground = c.w / 2, c.h - 3
        c.ellipse(cx, ground, 12, 3, (0, 0, 0, 60))
        c.rect(cx - 8, ground - 20, 16, 12, (60, 80, 160), INK, 1.2, radius=3)
        c.circle(cx, ground - 27, 5, (230, 200, 160), INK, 1)
        c.ellipse(cx, ground - 7, 9, 5, (200, 170, 110), INK, 1)
        beat = math.sin(math.pi * index / max(1, frames - 1))
        for side in (-1, 1):
            c.line([(cx + side * 7, ground - 18), (cx + side * 3, ground - 10 - 6 * beat)], (90, 60, 40), 2)
    return paint


def bubble(c):
    c.ellipse(c.w / 2, c.h / 2, c.w / 2 - 1, c.h / 2 - 1, (186, 72, 255, 70), (210, 150, 255, 200), 1.5)
    c.ellipse(c.w / 2 - 6, c.h / 2 - 8, 5, 3, (255, 255, 255, 120))


def puff(c):
    for dx, dy, r in ((0, 0, 9), (-7, 3, 6), (7, 3, 6), (0, -6, 6)):
        c.circle(c.w / 2 + dx, c.h / 2 + dy, r, (220, 200, 190, 170))


def bounty_frame(animation, index, frames):
    """The bounty tower, a coin flashing at its top as it shoots."""
    flash = max(0.0, 1.0 - index / 4.0) if animation == "shoot" else 0.0
    body = tower(BOUNTY, sway=1.0 - index * 0.4 if animation == "idle" else 0.0, flash=flash)
    return body


def towers(content, sheet):
    towers_file = settings_file(content, "towers_settings.plist")
    grounds = towers_file.setdefault("proving_grounds", {})
    sheet.add(INFIRMARY.frame, 64, 72, tower(INFIRMARY))
    grounds[INFIRMARY.level1] = {
        "cost": INFIRMARY.cost,
        "single_frame": INFIRMARY.frame,
        "anchor": {"x": 0.5, "y": 0.1},
        "soldiers": {"type": VETERAN.key, "max": 3},
        "skills": [{"key": "rally", "main": True, "range": 160}],
        "quickmenu": {"offset": {"x": 0, "y": 10}, "items": [
            {"action_type": "move_rally", "action_key": "", "image": "quickmenu_rally.png"}]},
        "info": {"name": content.text("TOWER_SAMPLE_INFIRMARY_NAME", INFIRMARY.name)},
    }
    bounty_file = kind_animations(content, sheet, BOUNTY, BOUNTY_ANIMATIONS, bounty_frame, FOLDER)
    arrow = {"type": "parabole", "t1": 20, "step": 30, "g": -1.5, "towards_unit": True, "damage_min": 6,
             "damage_max": 9, "damage_type": 0, "animations": {"fixed_frame": ARROW_FRAME}, "rotation": {"type": 1},
             "release_sound": "arrow_release"}
    grounds[BOUNTY.level1] = {
        "cost": BOUNTY.cost,
        "animations": {"animations_file": bounty_file},
        "anchor": {"x": 0.5, "y": 0.1},
        # The imps and the knight are left to the skills that end them and to the script's blast.
        "skills": [{"key": "range", "main": True, "range": 260, "cooldown": 1.2, "action_time": 0.2,
                    "animation_start": "shoot", "shoot_position": {"x": 0, "y": 60}, "proyectile": arrow,
                    "excludes_targets": ["sample_imp", "sample_knight"]},
                   dict(BOUNTY_GOLD)],
        "info": {"name": content.text("TOWER_SAMPLE_BOUNTY_NAME", BOUNTY.name)},
    }
    return bounty_file


def build(content):
    sheet = content.sheet(SHEET, "Gameplay/Levels")
    sheet.add("sample_bubble.png", 44, 52, bubble)
    sheet.add("sample_puff.png", 30, 26, puff)
    units = settings_file(content, "units_settings.plist")
    files = []
    for kind in UNITS + (VETERAN,):
        basic = Kind(kind.key, kind.name, kind.shape, kind.colour, kind.size, kind.settings, kind.folder,
                     {name: frames for name, frames in kind.animations.items() if name != "fastWalk"})
        add_frames(sheet, basic)
        content.plist("Animations/%s/%s" % (kind.folder, kind.animation_file), animation_file(basic))
        if "fastWalk" in kind.animations:
            w, h = kind.size + 12, int(kind.size * 1.25) + 12
            prefix = "%s_fastWalk" % kind.key
            for index in range(kind.animations["fastWalk"]):
                sheet.add("%s_%04d.png" % (prefix, index + 1), w, h, fast_walk(basic, index))
            content.plist("Animations/%s/%s" % (kind.folder, kind.animation_file))["animations"][prefix] = {
                "prefix": prefix, "fromIndex": 1, "toIndex": kind.animations["fastWalk"]}
        if kind.key in FIGHTERS or kind is VETERAN:
            _add_strike(content, sheet, kind, {"attack": STRIKE_FRAMES, "attackEnd": END_FRAMES})
        files.append(kind.animation_file)
        group = "allies" if kind is VETERAN else "enemies"
        units.setdefault(group, {})[kind.key] = unit_settings(content, kind)

    drummer_file = "sample_drummer_2_anim.plist"
    figure_animations(content, sheet, "sample_drummer_2", {"idle": 2}, (36, 46), drummer, drummer_file)
    files.append(drummer_file)
    units.setdefault("level_objects", {})["sample_drummer_2"] = {
        "info": {"display_name": content.text("UNIT_SAMPLE_DRUMMER_2_NAME", "Healing Drummer")},
        "animations": {"animations_file": drummer_file},
        "anchor": {"x": 0.5, "y": 0.05},
        "walk_type": 2,
        "can_be_targeted": False,
        "skills": [dict(AURA)],
    }
    # The heroes' per-level stats, on every level.
    for kind in HEROES:
        units["heroes"][kind.key]["skills"].append(dict(MAIN_DATA))

    files.append(towers(content, sheet))
    commons = settings_file(content, "commons_settings.plist")
    commons["sample_puff"] = {"key": "decal_hole", "single_frame": "sample_puff.png", "destroy_with_duration": 0.3,
                              "fadeout": 0.3}
    commons["sample_bubble"] = {"key": "fx_with_animation", "single_frame": "sample_bubble.png",
                                "destroy_after_anim": False}

    def spawn(enemy_key, count=1, gap=0, then=0):
        return {"enemy": enemy_key, "cant": count, "interval": gap, "interval_next_spawn": then}

    def wave(spawns):
        return {"interval": 600, "flagDelay": 60, "subwaves": [{"interval": 0, "path_index": 0, "spawns": spawns}]}

    waves = [wave([spawn("sample_imp", 3, 45, 60), spawn("sample_ghoul", 2, 90)]),
             wave([spawn("sample_knight", then=90), spawn("sample_phalanx", then=60), spawn("sample_raptor", then=60),
                   spawn("sample_berserker")])]
    drummer_object = {"type": "sample_drummer_2", "is_unit": True, "army_type": 1, "add_on_init": True,
                      "layer": "entities", "position": point(*DRUMMER_POSITION)}
    proving_ground(content, LEVEL, "Skill ground 6",
                   holder_types={INFIRMARY_HOLDER: INFIRMARY.level1, BOUNTY_HOLDER: BOUNTY.level1},
                   holders=HOLDERS, objects=[drummer_object], wave_list=waves)
    content.plist("Level/level%d_data.plist" % LEVEL)["hero_position"] = point(*HERO)
    # The ground's units are units of the game like any other: loaded with the common ones.
    content.asset_group(GAME_LIST, ("common",), textures=[SHEET], animations=files)
