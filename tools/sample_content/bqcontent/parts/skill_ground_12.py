"""Skill ground 12 (level 136): skills aimed at towers, the melee variants, the demon's punch against the mega
knights, the healer and the swamp monster's feeding, on the skill-ground template.

Build sites line the lower road: the swamp-monster tower below the road where the enemies come in, three arrow
towers and a banner tower beside one of them; posts keep two mega knights (footmen until their post's upgrade
turns them into knights) and a medic on the upper road, and two executioners and another medic by the exit of the
lower one. Saboteurs walk the lower road and stun the two built towers nearest to them every 10 s (never an
empty build site), leaving a scorch beside themselves. The banner tower hastens the towers next to it every 5 s, never itself. An executioner kills
outright any enemy it holds below 30 percent of its health; the medic heals the allies below half their health.
The swamp monster, once sent onto the road, heals a share of its health for each enemy it kills. On the upper
road the mega knights wait for the demon, each blow knocking it five nodes back but doing it no harm; the demon's
punch holds a knight still until it lands (or cuts a knockback short). A last build site across the upper road
from the knights takes the tower that brings the demon down while they hold it. Last comes the grand troll, whom
no one blocks: within 30 and then 12 nodes of the end it smashes the two carnivorous plants that guard the exit,
each time shaking the screen, raining rocks and stunning the towers, and heals itself.
"""

import math

from .boss_ground import DEMON, KNIGHT
from .gui import GAME_LIST
from .settings import WALK_PATH, settings_file
from .skill_ground import ROADS_Y, point, proving_ground, road_wave, spawn
from .tower_ground import SWAMP
from .towers import (ARCHERS, ARCHER_FILE, BARRACKS, COMMON_SHEET, INK, MUZZLE_FLASH_FILE, RACE_SHEET, TowerKind,
                     barracks_settings, icon, kind_animations, proving_holder, tower)
from .units import ANIMATIONS as BASIC, SHADOW_FRAME, Kind, add_frames, animation_file, figure, unit_settings

LEVEL = 136
NAME = "skill ground 12"
SHEET = "skill_ground_12"
FOLDER = "Levels"
LOWER, UPPER = ROADS_Y
HOLDER_TYPE = "sample_skill_12_holder"
# The banner stands 45 points from its neighbour, inside its first level's reach (50 points sideways). The
# knights' post above the upper road rallies them onto it, and the last site's medic beside them, within reach of
# the knights the demon wears down; the executioners' and the other medic's posts near the end of the lower road
# rally theirs beside it. The knights' blows do no harm: the last site, across the upper road from the knights,
# is the one whose tower reaches the demon while they hold it.
HOLDERS = ((250, LOWER - 50), (330, LOWER + 50), (470, LOWER - 50), (515, LOWER - 50), (700, LOWER + 50),
           (300, UPPER - 40), (880, LOWER + 50), (960, LOWER + 50), (400, UPPER - 40), (340, UPPER + 80))
PLANTS = ((880, LOWER - 40), (960, LOWER - 40))
CAST_FRAMES = 10

BANNER = TowerKind("", "banner_tower", "Banner Tower", "B", (170, 60, 60), "tall", 60, "sample_banner_tower")
# Posts that keep soldiers of one kind, drawn as the barracks: (tower type, name, soldier, how many).
POSTS = (("sample_footmen_post", "Footmen's Post", "footman", 2), ("sample_execution_post", "Execution Post",
                                                                    "sample_executioner", 2),
         ("sample_medic_post", "Medic's Tent", "sample_medic", 1))
# Cheap enough for the first nine sites to be built from the ground's starting gold, the knights' post included.
POST_COST = 30
# The mega knights walk the roads when they come as enemies: as the player's soldiers they are the footmen's,
# converted where they stand by the post's upgrade, and keep the footmen's rally walk.
KNIGHT_POST = TowerKind("", "sample_knight_post", "Knights' Post", "P", BARRACKS.colour, "hut", 20,
                        "sample_knight_post")
FOOTMEN_POST_COST = POST_COST - KNIGHT_POST.cost
SHOW_AFFECTED_FRAME = "modifier_show_affected.png"
SCORCH_FRAME = "sample_sabotage_scorch.png"
ROCK_FRAME = "sample_falling_rock.png"
PLANT_FRAME = "sample_carnivorous_plant.png"
STUMP_FRAME = "sample_plant_stump.png"

# --- the skills --------------------------------------------------------------------------------------------

# The tower stun is a tower-block modifier: towers take it once that kind exists.
TOWER_STUN = {"id": "tower_stun", "key": "tower_block", "duration": 3}
# An empty build site is a tower too: the saboteurs leave the sites alone and spend their stuns on built towers.
SABOTAGE = {"key": "tower_modifier", "id": "tower_modifier", "cooldown": 10, "range": 200, "max_towers": 2,
            "modifier": dict(TOWER_STUN), "decal": {"type": "sample_sabotage_scorch", "offset": {"x": 18, "y": -6}},
            "animation_start": "sabotage", "action_time": 0.2, "excludes_targets": ["holder", HOLDER_TYPE]}
BANNER_AURA = {"key": "aura_with_towers", "id": "aura_with_towers", "cooldown": 5, "range": [100, 150, 200],
               "target_army": 1, "modifier": {"id": "tower_haste", "key": "tower_improve_aim", "duration": 5},
               "exclude_me": True, "single_frame_affected": SHOW_AFFECTED_FRAME}
EXECUTION = {"key": "melee_instakill", "id": "melee_instakill", "life_activation": 0.3, "cooldown": 1,
             "animation_start": "attack", "action_time": 0.2}
EXECUTIONER_MELEE = {"key": "melee", "id": "melee", "damage_min": 3, "damage_max": 5, "cooldown": 1,
                     "animation_start": "attack", "action_time": 0.2}
# A range is the width of its ellipse: 200 reaches 100 points to either side, the knights beside the medic.
HEAL = {"key": "heal", "id": "heal", "cooldown": 3, "unit_health_percentage": 0.5, "range": 200, "target_army": 1,
        "max_units": 3, "modifier": {"id": "heal", "key": "heal", "healing_points": 30, "healing_points_tick": 10,
                                     "tick_time": 0.5, "duration": 1.5},
        "animation_start": "cast", "action_time": 0.2}
SHAKE = {"key": "tower_modifier_with_shake", "id": "tower_modifier_with_shake", "type": 2, "range": 400,
         "max_towers": 3, "modifier": dict(TOWER_STUN, duration=2), "animation_start": "roar", "action_time": 0.2,
         "shake": {"start_time": 0.2, "duration": 0.6, "shakeX": 6, "shakeY": 4, "fx": {"type": "sample_falling_rock"}}}
PLANT_KILL = {"key": "melee_plant_or_nest_kill", "id": "melee_plant_or_nest_kill", "nodes_to_exit_trigger": [30, 12],
              "damage_min": 20, "damage_max": 30, "cooldown": 2, "animation_start": "smash", "action_time": 0.2,
              "decal": {"type": "sample_plant_stump"},
              "modifier_heal": {"id": "troll_heal", "key": "heal", "healing_points": 60, "healing_points_tick": 20,
                                "tick_time": 0.5, "duration": 1.5}}


def enemy(key, name, shape, colour, size, settings, skills, casts):
    base = {"armor": 0, "skulls": 1, "gold": 10, "walk_type": WALK_PATH, "block_x_position": 10,
            "life_bar": {"x": 0, "y": int(size * 1.4), "size": 1}, "shadow": {"sprite": SHADOW_FRAME}, "height": 0,
            "skills": skills}
    base.update(settings)
    return Kind(key, name, shape, colour, size, base, FOLDER, dict(BASIC, **casts))


def ally(key, name, shape, colour, size, settings, skills, casts):
    base = {"armor": 10, "speed": 60, "skulls": 0, "gold": 0, "walk_type": 0, "block_type": 0, "block_range": 60,
            "block_x_position": 10, "life_bar": {"x": 0, "y": int(size * 1.4), "size": 1},
            "shadow": {"sprite": SHADOW_FRAME}, "skills": skills}
    base.update(settings)
    return Kind(key, name, shape, colour, size, base, FOLDER, dict(BASIC, **casts))


UNITS = (
    enemy("sample_saboteur", "Saboteur", "round", (110, 90, 60), 26, {"health": 80, "speed": 30}, [SABOTAGE],
          {"sabotage": CAST_FRAMES}),
    enemy("sample_grand_troll", "Grand Troll", "block", (90, 110, 90), 50,
          {"health": 900, "armor": 20, "speed": 18, "skulls": 5, "gold": 80, "rts_melee_range": 80,
           "can_be_blocked": False},
          [PLANT_KILL, SHAKE], {"smash": CAST_FRAMES, "roar": CAST_FRAMES}),
    ally("sample_executioner", "Executioner", "knight", (60, 50, 60), 32, {"health": 100},
         [EXECUTION, EXECUTIONER_MELEE], {"attack": CAST_FRAMES, "idleBlock": 2}),
    ally("sample_medic", "Medic", "round", (220, 220, 230), 24, {"health": 120, "block_type": 2}, [HEAL],
         {"cast": CAST_FRAMES}),
)
GLOWS = {"sabotage": (240, 140, 40), "cast": (120, 230, 120), "roar": (230, 80, 60)}


def cast_frame(kind, animation, index, frames):
    """The figure at rest with its act drawn over it: a blade or a club swung down, or a glow that swells."""
    rest = Kind(kind.key, kind.name, kind.shape, kind.colour, kind.size, kind.settings, kind.folder, {"idle": 1})
    base = figure(rest, "idle", 0)
    t = index / max(1, frames - 1)

    def paint(c):
        base(c)
        cx, ground = c.w / 2, c.h - 3
        mid = ground - kind.size * 0.6
        if animation in ("attack", "smash", "idleBlock"):
            angle = -math.pi / 2 + math.pi * 0.6 * (t if animation != "idleBlock" else 0.3)
            reach = kind.size * 0.6
            c.line([(cx + 4, mid), (cx + 4 + reach * math.cos(angle), mid + reach * math.sin(angle))],
                   (200, 200, 210), 3 if animation == "smash" else 2)
        else:
            radius = 2 + 7 * math.sin(math.pi * t)
            c.circle(cx + kind.size * 0.3, mid - 10, radius, GLOWS[animation] + (210,), INK, 0.8)
    return paint


# --- pictures ---------------------------------------------------------------------------------------------

def scorch(c):
    c.ellipse(c.w / 2, c.h / 2, c.w / 2 - 2, c.h / 2 - 2, (70, 40, 20, 160), (240, 140, 40, 200), 1.2)


def rock(c):
    c.polygon([(3, c.h * 0.6), (c.w * 0.4, 2), (c.w - 3, c.h * 0.4), (c.w * 0.7, c.h - 2), (c.w * 0.2, c.h - 3)],
              (130, 120, 110), INK, 1)


def plant(c):
    for dx in (-8, 0, 8):
        c.line([(c.w / 2, c.h - 3), (c.w / 2 + dx, c.h * 0.45)], (60, 130, 50), 2.5)
    c.ellipse(c.w / 2, c.h * 0.35, c.w * 0.3, c.h * 0.2, (190, 50, 80), INK, 1.2)
    c.line([(c.w * 0.3, c.h * 0.35), (c.w * 0.7, c.h * 0.35)], (250, 240, 230), 1.5)


def stump(c):
    c.ellipse(c.w / 2, c.h * 0.7, c.w / 2 - 2, c.h * 0.25, (90, 70, 40), INK, 1)
    c.ellipse(c.w / 2, c.h * 0.65, c.w * 0.2, c.h * 0.1, (160, 130, 80))


def banner_painter(animation, index, frames):
    return tower(BANNER, sway=0.3 * math.sin(2 * math.pi * index / max(1, frames)))


# --- the level ---------------------------------------------------------------------------------------------

def waves():
    """Saboteurs and grunts on the lower road, the demon on the upper one, then the troll and brutes."""
    return [road_wave([spawn("sample_saboteur", 2, 90), spawn("grunt", 4, 40)]),
            road_wave([spawn(DEMON, 1, 0)], 1),
            road_wave([spawn("sample_grand_troll", 1, 0), spawn("brute", 3, 60)])]


def build(content):
    sheet = content.sheet(SHEET, "Gameplay/Levels")
    files = []
    units = settings_file(content, "units_settings.plist")
    for kind in UNITS:
        add_frames(sheet, Kind(kind.key, kind.name, kind.shape, kind.colour, kind.size, kind.settings, kind.folder,
                               BASIC))
        w, h = kind.size + 12, int(kind.size * 1.25) + 12
        for animation, frames in sorted(kind.animations.items()):
            if animation in BASIC:
                continue
            for index in range(frames):
                sheet.add("%s_%s_%04d.png" % (kind.key, animation, index + 1), w, h,
                          cast_frame(kind, animation, index, frames))
        content.plist("Animations/%s/%s" % (kind.folder, kind.animation_file), animation_file(kind))
        files.append(kind.animation_file)
        group = "enemies" if kind.settings["walk_type"] == WALK_PATH else "allies"
        units.setdefault(group, {})[kind.key] = unit_settings(content, kind)

    grounds = settings_file(content, "towers_settings.plist").setdefault("proving_grounds", {})
    sheet.add(BANNER.icon, 48, 48, icon(BANNER))
    sheet.add(BANNER.ghost, 64, 72, tower(BANNER, alpha=120))
    files.append(kind_animations(content, sheet, BANNER, {"idle": 4}, banner_painter, FOLDER))
    grounds[BANNER.level1] = {
        "cost": BANNER.cost, "animations": {"animations_file": BANNER.level1 + "_anim.plist"},
        "anchor": {"x": 0.5, "y": 0.1}, "info": {"name": content.text("TOWER_BANNER_TOWER_NAME", BANNER.name)},
        "skills": [dict(BANNER_AURA)]}
    items = [{"action_type": "upgrade_tower", "action_key": kind.level1, "image": kind.icon, "ghost_image": kind.ghost}
             for kind in (ARCHERS, BANNER, SWAMP)]
    for key, name, soldier, count in POSTS:
        footmen = soldier == "footman"
        post = TowerKind("", key, name, "P", BARRACKS.colour, "hut", FOOTMEN_POST_COST if footmen else POST_COST, key)
        upgrade = [{"action_type": "upgrade_tower", "action_key": KNIGHT_POST.level1, "image": "quickmenu_upgrade.png"}]
        grounds[key] = barracks_settings(content, post, upgrade if footmen else [], {"type": soldier, "max": count})
        items.append({"action_type": "upgrade_tower", "action_key": key, "image": BARRACKS.icon,
                      "ghost_image": BARRACKS.ghost})
    grounds[HOLDER_TYPE] = proving_holder(content, items)
    grounds[KNIGHT_POST.level1] = barracks_settings(content, KNIGHT_POST, [],
                                                    {"swap": True, "max": 2, "footman": KNIGHT})

    for name, w, h, painter in ((SCORCH_FRAME, 30, 16, scorch), (ROCK_FRAME, 18, 16, rock),
                                (PLANT_FRAME, 34, 40, plant), (STUMP_FRAME, 34, 20, stump)):
        sheet.add(name, w, h, painter)
    commons = settings_file(content, "commons_settings.plist")
    commons["sample_sabotage_scorch"] = {"key": "decal_hole", "layer": "decals", "single_frame": SCORCH_FRAME,
                                         "destroy_with_duration": 2.0, "fadeout": 0.5}
    commons["sample_falling_rock"] = {"key": "decal_hole", "layer": "top", "single_frame": ROCK_FRAME,
                                      "destroy_with_duration": 0.6, "fadeout": 0.3}
    commons["sample_carnivorous_plant"] = {"key": "fx_with_animation", "single_frame": PLANT_FRAME,
                                           "destroy_after_anim": False, "layer": "entities"}
    commons["sample_plant_stump"] = {"key": "fx_with_animation", "single_frame": STUMP_FRAME,
                                     "destroy_after_anim": False}

    objects = [{"type": "sample_carnivorous_plant", "id": "carnivorous_plant_%d" % (index + 1),
                 "position": point(x, y)} for index, (x, y) in enumerate(PLANTS)]
    proving_ground(content, LEVEL, "Skill ground 12", holder_types={index: HOLDER_TYPE for index in range(len(HOLDERS))},
                   holders=HOLDERS, objects=objects, wave_list=waves())
    content.asset_group(GAME_LIST, ("common",), textures=[SHEET], animations=files)
    content.asset_group(GAME_LIST, ("level_%d" % LEVEL,), textures=[RACE_SHEET, COMMON_SHEET],
                        animations=[ARCHERS.level1 + "_anim.plist", ARCHER_FILE, MUZZLE_FLASH_FILE])
