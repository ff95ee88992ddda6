"""Skill ground 15 (level 139): the caravan tower, blocks of ice, the rotten forest's fog with the witch
sisters' cauldron handed on, and the foreman who builds towers, on the skill-ground template with the lower
road walked.

The caravan tower stands by the upper road's start; its spawner waits there for the packs bought from its menu
("scouts" or "guards", drawn at random, 150 gold), each offered for the player to place while the caravan's
caller beckons: a tap on the road brings the wagon in there, which unloads the pack's militia as a squad and
charges the pack's cost, the one time it is paid. Two blocks of ice stand above the lower road: 20 s into the level the first cracks and 3 s later
lets a yeti cub out onto the road; the second is bought away first, a plane crossing at its height and dropping
a bomb on it. The fog tower rings itself with clouds on the side of the road; its upgrade keeps the very clouds,
and its fog, bought to its second level, grows a wisp under each. The witch sisters' power stays as it was when
their tower is upgraded. The foreman tries every 15 s to build an arrow or a fog tower on the first site of the level's list, and does
when the gold covers it.
"""

import math

from .. import audio
from .gui import GAME_LIST
from .settings import WALK_PATH, settings_file
from .skill_ground import ROADS_Y, figure_animations, point, proving_ground, road_wave, spawn
from .sounds import GAMEPLAY_LIST
from .tower_ground import SISTERS
from .towers import (ARCHERS, ARCHER_FILE, COMMON_SHEET, INK, MUZZLE_FLASH_FILE, RACE_SHEET, TowerKind, icon,
                     kind_animations, proving_holder, tower)
from .units import ANIMATIONS as BASIC, SHADOW_FRAME, Kind, add_kind_frames, figure, unit_settings

LEVEL = 139
NAME = "skill ground 15"
SHEET = "skill_ground_15"
FOLDER = "Levels"
LOWER, UPPER = ROADS_Y
# Three build sites for the foreman, the caravan by the upper road's start, the two blocks above the lower road,
# the fog tower's site below it, the witch sisters' site and two arrow towers that stand from the start.
HOLDERS = ((150, LOWER - 80), (600, LOWER + 80), (900, LOWER + 80), (130, UPPER + 60), (250, LOWER + 50),
           (720, LOWER + 50), (430, LOWER - 70), (800, LOWER - 80), (300, LOWER - 70), (620, LOWER - 70))
# The foreman's sites offer arrow and fog towers; the fog tower's and the sisters' site the fog and the sisters.
HOLDER_TYPE = "sample_skill_15_holder"
SITE_TYPE = "sample_skill_15_site"
FOREMAN_POSITION = (520, 390)

CARAVAN = TowerKind("", "caravan_tower", "Caravan", "C", (150, 110, 70), "hut", 90, "sample_caravan_tower")
ICE_BLOCK = TowerKind("", "ice_block", "Ice Block", "", (170, 210, 240), "block", 0, "sample_ice_block")
FOG = TowerKind("", "fog_tower", "Rotten Forest", "F", (80, 100, 70), "mage", 60, "sample_fog_tower_1")
FOG_2 = TowerKind("", "fog_tower_2", "Rotten Forest II", "FF", (70, 120, 60), "mage", 40, "sample_fog_tower_2")

CALL_FRAME = "sample_caravan_call.png"
CLOUD_FRAME = "sample_fog_cloud.png"
WISP_FRAME = "sample_fog_wisp.png"
ALERT_FRAME = "wavealert_golem.png"
ARROW_FRAME = "golemalert_arrow.png"
PLANE_FRAME = "snow_golem_plane.png"
BOMB_FRAME = "snow_golem_bomb.png"
EXPLOSION_FILE = "snow_golem_bomb_explotion_animations.plist"
ICE_ANIMATIONS = {"idle": 1, "preSpawn": 4, "death": 6}
CRACK_SOUND = "ice_block_cracking"
PLANE_SOUND = "ice_snow_golem_plane"
BOMB_SOUND = "bomb_hit_sound"
CAST_FRAMES = 8

# --- the skills --------------------------------------------------------------------------------------------

CALL = {"key": "caravan_thief_wait_spawn", "id": "call_anim", "tip": CALL_FRAME, "tip_position": {"x": 10, "y": 40},
        "animation": "beckon", "type": 2}
# The units each pack unloads where the player taps the road, fighting for the player.
PACKS = {"scouts": ["militia", "militia", "militia"], "guards": ["militia", "militia"]}
WAGON_FILE = "sample_caravan_wagon_anim.plist"
WAGON_FRAMES = 16
SPAWN_ON_LOCATION = {"key": "tower_spawn_on_location", "id": "tower_spawn_on_location",
                     "unit": "sample_caravan_figure", "unit_position": {"x": 24, "y": 6},
                     "object_confirm": {"key": "caravan_spawner", "layer": "entities", "id": "caravan_confirm",
                                        "animations": {"animations_file": WAGON_FILE}, "action_time": 0.3},
                     "spawn_packs": PACKS}
SPAWNER = {"key": "spawner_controller", "path": 1, "interval_spawns": 1, "position": point(-40, UPPER),
           "unit": "sample_caravan_figure", "unit_position": {"x": -22, "y": 4}}
SPAWN_PACK = {"key": "spawn_pack", "id": "spawn_pack", "spawn_pack_id": ["scouts", "guards"], "cost": [150]}
ICE = {"key": "ice_block", "cooldown": 20, "delay_to_spawn": 3, "unit": "sample_yeti_cub", "path": 0, "subpath": 1,
       "node": 40, "cost": [80]}
FOG_SKILL = {"key": "rotten_forest_fog", "id": "rotten_forest_fog", "cooldown": 2, "range": 200, "damage": 12,
             "object": {"type": "sample_cloud"}, "fog": {"type": "sample_fog"}}
FOG_SWAP = {"key": "rotten_forest_swap"}
BUILDER = {"key": "ai_build_tower", "cooldown": 15}

UNITS = (
    Kind("sample_yeti_cub", "Yeti Cub", "round", (225, 235, 245), 26,
         {"health": 40, "armor": 0, "speed": 36, "skulls": 1, "gold": 10, "walk_type": WALK_PATH,
          "block_x_position": 10, "life_bar": {"x": 0, "y": 36, "size": 1}, "shadow": {"sprite": SHADOW_FRAME},
          "height": 0, "skills": [{"key": "spawn"}]}, FOLDER, BASIC),
    Kind("sample_foreman", "Foreman", "block", (200, 160, 60), 24,
         {"health": 10, "walk_type": 2, "can_be_targeted": False, "skills": [BUILDER]}, FOLDER, BASIC),
    Kind("sample_caravan_figure", "Caravan Driver", "knight", (160, 120, 80), 22,
         {"health": 10, "walk_type": 2, "can_be_targeted": False, "skills": [CALL]}, FOLDER,
         dict(BASIC, beckon=CAST_FRAMES)),
)


# --- pictures ---------------------------------------------------------------------------------------------

def beckon(kind, animation, index, frames):
    """The driver waves an arm over his head."""
    body = figure(Kind(kind.key, kind.name, kind.shape, kind.colour, kind.size, kind.settings, kind.folder,
                       {"idle": 1}), "idle", 0)

    def paint(c):
        body(c)
        angle = -math.pi / 2 + 0.8 * math.sin(2 * math.pi * index / frames)
        cx, top = c.w / 2 + 4, c.h * 0.45
        c.line([(cx, top), (cx + 10 * math.cos(angle), top + 10 * math.sin(angle))], INK, 2)
    return paint


def call_tip(c):
    c.polygon([(2, 2), (c.w - 2, 2), (c.w - 2, c.h - 8), (c.w / 2 + 3, c.h - 8), (c.w / 2, c.h - 2),
               (c.w / 2 - 3, c.h - 8), (2, c.h - 8)], (250, 240, 200), INK, 1.2)
    c.text(c.w / 2, (c.h - 8) / 2 + 1, "$", 11, colour=(150, 100, 30))


def wagon(animation, index, frames):
    """The caravan's wagon rolling in under its flag, its wheels turning."""
    def paint(c):
        x = -c.w * 0.4 * (1 - index / max(1, frames - 1))
        c.rect(x + 8, c.h - 22, c.w - 16, 12, (150, 110, 70), INK, 1.2, radius=2)
        for wheel in (x + 16, x + c.w - 16):
            c.circle(wheel, c.h - 8, 6, (90, 60, 40), INK, 1)
            angle = index * 0.6
            c.line([(wheel - 5 * math.cos(angle), c.h - 8 - 5 * math.sin(angle)),
                    (wheel + 5 * math.cos(angle), c.h - 8 + 5 * math.sin(angle))], INK, 1)
        c.line([(x + 14, c.h - 22), (x + 14, 4)], (110, 80, 50), 2)
        c.polygon([(x + 15, 5), (x + 34, 10), (x + 15, 16)], (220, 180, 60), INK, 1)
    return paint


def cloud(c):
    for dx, dy, r in ((-8, 2, 8), (0, -2, 10), (9, 2, 8)):
        c.circle(c.w / 2 + dx, c.h / 2 + dy, r, (120, 140, 100, 150))


def wisp(c):
    c.ellipse(c.w / 2, c.h / 2, c.w / 2 - 2, c.h / 2 - 2, (150, 170, 110, 120))
    c.line([(4, c.h / 2), (c.w - 6, c.h / 2 - 3)], (200, 210, 170, 160), 1)


def ice_block(animation, index, frames):
    """A block of ice; it cracks more and more while it waits to break, and shatters when the bomb hits."""
    def paint(c):
        t = (index + 1) / frames
        alpha = int(255 * (1 - t)) if animation == "death" else 255
        grow = 1 + 0.3 * t if animation == "death" else 1
        w, h = 36 * grow, 34 * grow
        x0, y0 = (c.w - w) / 2, c.h - 6 - h
        c.ellipse(c.w / 2, c.h - 5, 22, 4, (60, 70, 80, min(alpha, 120)))
        c.rect(x0, y0, w, h, (170, 210, 240, alpha), INK + (alpha,), 1.4, radius=4)
        c.line([(x0 + 6, y0 + 6), (x0 + 12, y0 + 4)], (255, 255, 255, alpha), 2)
        cracks = {"preSpawn": 1 + index, "death": 4}.get(animation, 0)
        for k in range(cracks):
            sx = x0 + w * (0.2 + 0.2 * k)
            c.line([(sx, y0), (sx + 5, y0 + h * 0.4), (sx - 3, y0 + h * 0.7)], (60, 90, 120, alpha), 1.2)
    return paint


def alert_icon(c):
    c.circle(c.w / 2, c.h / 2, c.w / 2 - 2, (200, 230, 250), INK, 2)
    c.text(c.w / 2, c.h / 2, "!", 18, colour=(40, 90, 160))


def alert_arrow(c):
    c.polygon([(c.w - 2, c.h / 2), (c.w - 10, c.h / 2 - 6), (c.w - 10, c.h / 2 + 6)], (40, 90, 160), INK, 1)


def plane(c):
    c.ellipse(c.w / 2, c.h / 2, c.w / 2 - 4, c.h / 4, (210, 220, 230), INK, 1.2)
    c.polygon([(c.w / 2 - 6, c.h / 2), (c.w / 2 + 2, 2), (c.w / 2 + 8, c.h / 2)], (160, 170, 190), INK, 1)
    c.polygon([(4, c.h / 2), (2, c.h / 2 - 8), (10, c.h / 2 - 2)], (160, 170, 190), INK, 1)


def bomb(c):
    c.circle(c.w / 2, c.h / 2 + 2, c.w / 2 - 2, (50, 50, 60), INK, 1)
    c.line([(c.w / 2, 4), (c.w / 2 + 3, 1)], (230, 160, 60), 1.5)


def explosion(animation, index, frames):
    def paint(c):
        r = 4 + 18 * (index + 1) / frames
        c.circle(c.w / 2, c.h / 2, r, (250, 200, 120, 230 - 30 * index), (250, 250, 250, 200), 1.5)
    return paint


# --- the level ---------------------------------------------------------------------------------------------

def tower_settings(content, kind, skills, items, extra=None):
    settings = {"cost": kind.cost, "animations": {"animations_file": kind.level1 + "_anim.plist"},
                "anchor": {"x": 0.5, "y": 0.1},
                "info": {"name": content.text("TOWER_%s_NAME" % kind.stem.upper(), kind.name)},
                "skills": [dict(skill) for skill in skills],
                "quickmenu": {"offset": {"x": 0, "y": 10}, "items": items}}
    settings.update(extra or {})
    return settings


def waves():
    """Grunts and brutes down the lower road, enough of them to pay for the foreman's towers."""
    return [road_wave([spawn("grunt", 8, 40)]),
            road_wave([spawn("grunt", 8, 30), spawn("brute", 2, 60)]),
            road_wave([spawn("grunt", 10, 30)]),
            road_wave([spawn("grunt", 10, 40)]),
            road_wave([spawn("grunt", 12, 30), spawn("brute", 2, 60)])]


def build(content):
    sheet = content.sheet(SHEET, "Gameplay/Levels")
    files = []
    units = settings_file(content, "units_settings.plist")
    for kind in UNITS:
        files.append(add_kind_frames(content, sheet, kind, beckon))
        group = {WALK_PATH: "enemies", 2: "allies"}[kind.settings["walk_type"]]
        units.setdefault("level_objects" if kind.key == "sample_foreman" else group, {})[kind.key] = \
            unit_settings(content, kind)

    for name, w, h, painter in ((CALL_FRAME, 22, 26, call_tip),
                                (CLOUD_FRAME, 40, 26, cloud), (WISP_FRAME, 30, 12, wisp),
                                (ALERT_FRAME, 40, 40, alert_icon), (ARROW_FRAME, 40, 40, alert_arrow),
                                (PLANE_FRAME, 60, 28, plane), (BOMB_FRAME, 16, 20, bomb)):
        sheet.add(name, w, h, painter)
    figure_animations(content, sheet, "sample_caravan_wagon", {"run": WAGON_FRAMES}, (70, 44), wagon, WAGON_FILE)
    files.append(WAGON_FILE)
    figure_animations(content, sheet, "snow_golem_bomb_explotion", {"run": 6}, (48, 48), explosion, EXPLOSION_FILE)
    files.append(EXPLOSION_FILE)

    grounds = settings_file(content, "towers_settings.plist").setdefault("proving_grounds", {})
    for kind, frames, painter in (
            (CARAVAN, {"idle": 2}, lambda a, i, n: tower(CARAVAN, sway=0.5 * i)),
            (ICE_BLOCK, ICE_ANIMATIONS, ice_block),
            (FOG, {"idle": 2}, lambda a, i, n: tower(FOG, sway=0.4 * i)),
            (FOG_2, {"idle": 2}, lambda a, i, n: tower(FOG_2, sway=0.4 * i))):
        files.append(kind_animations(content, sheet, kind, frames, painter, FOLDER))
    for kind in (FOG, FOG_2):
        sheet.add(kind.icon, 48, 48, icon(kind))
        sheet.add(kind.ghost, 64, 72, tower(kind, alpha=120))
    sell = {"action_type": "sell_tower", "action_key": "holder", "image": "quickmenu_sell.png"}
    # The wagon charges the pack when it unloads: the menu only shows the price.
    grounds[CARAVAN.level1] = tower_settings(content, CARAVAN, [SPAWN_ON_LOCATION, SPAWNER, SPAWN_PACK], [
        {"action_type": "upgrade_skill", "action_key": "spawn_pack", "image": "quickmenu_upgrade.png"}],
        {"dont_update_gold_on_quickmenu": True})
    grounds[ICE_BLOCK.level1] = tower_settings(content, ICE_BLOCK, [ICE], [
        {"action_type": "upgrade_skill", "action_key": "ice_block", "image": "quickmenu_upgrade.png"}], {
        "modifier_ice_block": {"key": "damage_multiplier", "id": "ice_cracking", "multiplier": 2, "duration": 10},
        "prespawn_loop_sound": {"id": CRACK_SOUND}})
    grounds[FOG.level1] = tower_settings(content, FOG, [FOG_SKILL, FOG_SWAP], [
        {"action_type": "upgrade_tower", "action_key": FOG_2.level1, "image": "quickmenu_upgrade.png"}, sell])
    grounds[FOG_2.level1] = tower_settings(content, FOG_2, [dict(FOG_SKILL, cost=[0, 50], max_level=2), FOG_SWAP], [
        {"action_type": "upgrade_skill", "action_key": "rotten_forest_fog", "image": "quickmenu_upgrade.png"}, sell])
    def build_items(kinds):
        return [{"action_type": "upgrade_tower", "action_key": kind.level1, "image": kind.icon,
                 "ghost_image": kind.ghost} for kind in kinds]
    grounds[HOLDER_TYPE] = proving_holder(content, build_items((ARCHERS, FOG)))
    grounds[SITE_TYPE] = proving_holder(content, build_items((FOG, SISTERS)))

    commons = settings_file(content, "commons_settings.plist")
    commons["sample_cloud"] = {"key": "fx_with_animation", "layer": "entities", "single_frame": CLOUD_FRAME,
                               "destroy_after_anim": False, "id": "fog_cloud"}
    commons["sample_fog"] = {"key": "fx_with_animation", "layer": "entities", "single_frame": WISP_FRAME,
                             "destroy_after_anim": False, "id": "fog_wisp"}

    for name, samples in ((CRACK_SOUND, audio.noise(0.5, 0.25, seed=151, smooth=0.7)),
                          (PLANE_SOUND, audio.tone([180, 190], 0.8, 0.3, sweep=0.8)),
                          (BOMB_SOUND, audio.noise(0.3, 0.45, seed=152, smooth=0.3))):
        content.sounds.add(name, samples, "Fx/Levels", ("fx",))
        content.sound_list(GAMEPLAY_LIST)[name] = True

    holder_types = {index: HOLDER_TYPE for index in range(len(HOLDERS))}
    holder_types.update({3: CARAVAN.level1, 4: ICE_BLOCK.level1, 5: ICE_BLOCK.level1, 6: SITE_TYPE, 7: SITE_TYPE,
                         8: ARCHERS.level1, 9: ARCHERS.level1})
    foreman = {"type": "sample_foreman", "is_unit": True, "army_type": 1, "add_on_init": True, "layer": "entities",
               "position": point(*FOREMAN_POSITION)}
    proving_ground(content, LEVEL, "Skill ground 15", holder_types=holder_types, holders=HOLDERS, objects=[foreman],
                   wave_list=waves())
    # Gold for a placed pack on top of the template's.
    for folder, suffix in (("Campaign", "campaign"), ("Heroic", "heroic"), ("Iron", "iron")):
        content.plist("LevelModes/%s/level%d_%s.plist" % (folder, LEVEL, suffix))["gold"] = 650
    content.asset_group(GAME_LIST, ("common",), textures=[SHEET], animations=files)
    content.asset_group(GAME_LIST, ("level_%d" % LEVEL,), textures=[RACE_SHEET, COMMON_SHEET],
                        animations=[ARCHERS.level1 + "_anim.plist", ARCHER_FILE, MUZZLE_FLASH_FILE])
