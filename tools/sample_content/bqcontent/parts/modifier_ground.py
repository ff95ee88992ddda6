"""The modifier ground (level 102): a proving ground for modifiers, not part of the campaign. One straight road
of three sub-paths across a plain field, four holders beside it, a wave of mailed grunts (grunts in armour, so
the armour loss shows) and one of warded grunts (the poison cannot touch them), and the poison tower, built
from the first holder's menu, whose arrows carry the commons "modifier_poison" and an armour loss.

A second road along the bottom, out of the poison tower's reach, takes grunts and wary grunts (whom the
blessing passes over) with the first wave: first a plain stretch, then the "mud" that halves their speed and
has them wade ("mudWalk"), then the "blessing" whose shield blocks three hits, in reach of the short bow built
from the fifth holder's menu.

A third road along the top takes hardy grunts with the first wave through a row of short stretches, each putting one
more modifier kind's sample on them as they pass: damage, health and hurt that grow by the tick, a stinging
aura, silence, a blow, skill data, a raised layer, a pause, invisibility, a hidden shadow, a net, the winter
lord's frost, the frozen throat's slow, more health, more range, clumsy aim, levitation and, last, a polymorph
into a sheep. The level runner plays it by its name.
"""

import copy

from ..art import shade
from .gui import GAME_LIST
from .settings import settings_file
from .towers import ARROW_FRAME, INK, RACE_SHEET, TowerKind, icon, kind_animations, proving_holder, tower

LEVEL = 102
NAME = "modifier ground"
STAGE_W, STAGE_H = 1024, 768
NODE_SPACING = 7
SIDE_OFFSET = 15
ROAD_Y = 384
ROAD_HALF_WIDTH = 26
GRASS = (122, 140, 92)
ROAD = (170, 150, 120)
SHEET = "stage_%d" % LEVEL
GOLD, GEMS = 600, 0
WAVE_INTERVAL = 300   # frames of 1/30 s: 10 s countdown
# Holders: (x, side) beside the road, 80 points off its centre.
HOLDERS = ((260, 1), (420, -1), (580, 1), (740, -1))
# The second road, its stretches (first and last x of each, on whole nodes) and the short bow's holder.
ROAD2_Y = 130
PLAIN_X = (60, 256)
MUD_X = (263, 459)
BLESSING_X = (600, 1060)
BOW_HOLDER = ((820, ROAD2_Y + 45), (820, ROAD2_Y + 15))
# The third road and its stretches, one per modifier kind, each STRETCH nodes long from node STRETCH_START on.
ROAD3_Y = 640
STRETCH, STRETCH_START = 7, 10
KIND_STRETCHES = ("overtime_damage_mult", "overtime_health_mult", "overtime_damage_received_mult",
                  "add_modifier_overtime", "silence", "instant_damage", "unit_skill_data", "modifier_layer",
                  "inactive", "invisible", "hide_shadow", "stun_red_spin", "winter_lord_damage_over_time",
                  "eiskalt_frozen_throat_slow", "health_multiplier", "range_multiplier", "miss_chance", "levitate",
                  "polymorph")
MUD = {"key": "unit_extra_data", "id": "mud", "speed_factor": 0.5, "animation_walk_prefix": "mud"}
BUBBLE_FRAME = "modifier_blessing_bubble.png"
BLESSING = {"key": "shield", "id": "blessing", "shield_type": 0, "block_hits_amount": 3,
            "effects": [{"animations": {"single_frame": BUBBLE_FRAME}, "position_type": 0, "fade_in": 0.2,
                         "fade_out": 0.2}]}
# Grunts the blessing passes over, beside the grunts it shields.
WARY_GRUNT = "wary_grunt"
BOW_TOWER = "short_bow_tower_1"
BOW_HOLDER_TYPE = "sample_bow_holder"
BOW_RANGE = 260
BOW_COOLDOWN = 0.5

POISON_TOWER = TowerKind("BQ7_TOWER_POISON", "poison", "Poison Archers", "P", (80, 140, 60), "tall", 90,
                         "poison_tower_1")
POISON_HOLDER = "sample_poison_holder"
# The tower's idle and shooting frames; its shot ends with the "shoot" animation.
POISON_ANIMATIONS = {"idle": 2, "shoot": 12}
# What the poison tower's arrows put on the unit they hit: the poison, and armour eaten away while it lasts.
ARROW_MODIFIERS = [
    {"type": "modifier_poison"},
    {"key": "damage_armor_over_time", "id": "poison_corrosion", "armor_damage": 2, "tick_time": 0.5, "duration": 2},
]


# Grunts that last the third road's stretches, whose damage would fell a plain one half-way.
HARDY_GRUNT = "hardy_grunt"
HARDY_HEALTH = 300

# Grunts in mail: the armour that the poison's corrosion eats away, 2 a tick.
MAILED_GRUNT = "mailed_grunt"
MAILED_ARMOR = 20


def point(x, y):
    return {"x": round(x, 2), "y": round(y, 2)}


def road(y=ROAD_Y):
    count = int((STAGE_W + 80) / NODE_SPACING) + 1
    return [[point(-40 + index * NODE_SPACING, y + offset) for index in range(count)]
            for offset in (0, SIDE_OFFSET, -SIDE_OFFSET)]


def node_at(x):
    return int(round((x + 40) / NODE_SPACING))


def segments():
    return [{"path": 1, "start": node_at(MUD_X[0]), "end": node_at(MUD_X[1]), "modifier": MUD},
            {"path": 1, "start": node_at(BLESSING_X[0]), "end": node_at(BLESSING_X[1]), "modifier": BLESSING}]


def kind_segments():
    """The third road's stretches, each with the commons sample of its modifier kind."""
    return [{"path": 2, "start": STRETCH_START + index * STRETCH, "end": STRETCH_START + (index + 1) * STRETCH - 1,
             "modifier": {"type": "modifier_sample_" + kind}} for index, kind in enumerate(KIND_STRETCHES)]


def stretch_x(index):
    return -40 + (STRETCH_START + index * STRETCH) * NODE_SPACING


def holder_positions():
    return [((x, ROAD_Y + side * 80), (x, ROAD_Y + side * 30)) for x, side in HOLDERS]


def stage(c):
    c.fill(GRASS)
    for index in range(0, STAGE_W, 64):
        c.line([(index, 0), (index, STAGE_H)], shade(GRASS, 0.95), 1)
    for road_y in (ROAD_Y, ROAD2_Y, ROAD3_Y):
        y = STAGE_H - road_y
        c.rect(0, y - ROAD_HALF_WIDTH - 3, STAGE_W, 2 * ROAD_HALF_WIDTH + 6, shade(ROAD, 0.7))
        c.rect(0, y - ROAD_HALF_WIDTH, STAGE_W, 2 * ROAD_HALF_WIDTH, ROAD)
    y = STAGE_H - ROAD2_Y
    c.rect(MUD_X[0], y - ROAD_HALF_WIDTH, MUD_X[1] - MUD_X[0], 2 * ROAD_HALF_WIDTH, (110, 80, 45))
    c.rect(BLESSING_X[0], y - ROAD_HALF_WIDTH, BLESSING_X[1] - BLESSING_X[0], 2 * ROAD_HALF_WIDTH, (200, 190, 150))
    y = STAGE_H - ROAD3_Y
    for index in range(len(KIND_STRETCHES)):
        colour = (150, 130, 170) if index % 2 == 0 else (130, 150, 170)
        c.rect(stretch_x(index), y - ROAD_HALF_WIDTH, STRETCH * NODE_SPACING, 2 * ROAD_HALF_WIDTH, colour)
    c.text(STAGE_W / 2, 30, "Modifier ground", 18, (240, 240, 220), INK, 1.2)


def waves():
    def wave(enemy, count, gap):
        return {"interval": WAVE_INTERVAL, "flagDelay": 60,
                "subwaves": [{"interval": 0, "path_index": 0,
                              "spawns": [{"enemy": enemy, "cant": count, "interval": gap,
                                          "interval_next_spawn": 0}]}]}
    first = wave(MAILED_GRUNT, 5, 90)
    # The second road's walkers, a grunt and a wary grunt in turn, 3 s apart.
    first["subwaves"].append({"interval": 0, "path_index": 1, "spawns": [
        {"enemy": enemy, "cant": 1, "interval": 0, "interval_next_spawn": 90}
        for enemy in ("grunt", WARY_GRUNT) * 3]})
    # The third road's walkers, 3 s apart.
    first["subwaves"].append({"interval": 0, "path_index": 2, "spawns": [
        {"enemy": HARDY_GRUNT, "cant": 4, "interval": 90, "interval_next_spawn": 0}]})
    return [first, wave("warded_grunt", 5, 90)]


def data_file():
    return {
        "paths": [{"subpaths": road(), "metadata": {}},
                  {"subpaths": road(ROAD2_Y), "metadata": {"segments": segments()}},
                  {"subpaths": road(ROAD3_Y), "metadata": {"segments": kind_segments()}}],
        "towers": [{"type": POISON_HOLDER if index == 0 else "holder", "position": point(*position),
                    "rally_point": point(*rally)} for index, (position, rally) in enumerate(holder_positions())]
                  + [{"type": BOW_HOLDER_TYPE, "position": point(*BOW_HOLDER[0]), "rally_point": point(*BOW_HOLDER[1])}],
        "terrain": 2,
        "grid": [{"column": column, "row": row, "walkable": True} for column in range(60) for row in range(50)],
        "music": {"battle": "music_battle", "preBattle": "music_prebattle"},
        "waveFlags": [{"position": point(50, ROAD_Y + 60), "pointPosition": point(0, ROAD_Y)},
                      {"position": point(50, ROAD2_Y + 60), "pointPosition": point(0, ROAD2_Y)},
                      {"position": point(50, ROAD3_Y - 60), "pointPosition": point(0, ROAD3_Y)}],
        "objects": [],
        "hero_position": point(120, ROAD_Y - 90),
        "back_color": {"start": {"r": 90, "g": 110, "b": 70}, "end": {"r": 60, "g": 80, "b": 50}},
    }


def mode_file():
    return {"waves": waves(), "gold": GOLD, "gems": GEMS,
            "custom_spawners": {"objects": [], "groups": {}, "events": {}}}


def poison_frames(animation, index, frames):
    if animation == "shoot":
        return tower(POISON_TOWER, sway=-1.0 + 2.0 * index / (frames - 1), flash=max(0.0, 1.0 - index / 5.0))
    return tower(POISON_TOWER, sway=1.0 if index == 0 else 0.6)


def poison_tower(content):
    """The poison tower's settings: it shoots arcing arrows, as the arrow towers do, that poison."""
    arrow = {"type": "parabole", "t1": 20, "step": 30, "g": -1.5, "towards_unit": True,
             "damage_min": 2, "damage_max": 4, "damage_type": 0, "animations": {"fixed_frame": ARROW_FRAME},
             "rotation": {"type": 1}, "release_sound": "arrow_release", "modifier": ARROW_MODIFIERS}
    return {
        "cost": POISON_TOWER.cost,
        "animations": {"animations_file": POISON_TOWER.level1 + "_anim.plist"},
        "anchor": {"x": 0.5, "y": 0.1},
        "info": {"name": content.text("TOWER_POISON_NAME", POISON_TOWER.name)},
        "skills": [{"key": "range", "id": "poison_arrows", "main": True, "range": 300, "cooldown": 0.8,
                    "action_time": 0.3, "animation_start": "shoot", "shoot_position": {"x": 0, "y": 60},
                    "target_army": 0, "max_targets": 1, "proyectile": arrow}],
    }


def bow_tower(content):
    """The short bow: the poison tower's looks, plain arrows and a short reach that stays off the first road."""
    settings = poison_tower(content)
    skill = settings["skills"][0]
    skill["id"] = "short_bow"
    skill["range"] = BOW_RANGE
    skill["cooldown"] = BOW_COOLDOWN
    skill["proyectile"] = dict(skill["proyectile"], damage_min=4, damage_max=7)
    del skill["proyectile"]["modifier"]
    settings["info"] = {"name": content.text("TOWER_SHORT_BOW_NAME", "Short Bow")}
    return settings


def bubble(c):
    """The blessing: a pale bubble round the unit with a glint."""
    c.ellipse(c.w / 2, c.h / 2, c.w / 2 - 1, c.h / 2 - 1, (200, 230, 255, 60), (230, 245, 255, 200), 1.5)
    c.ellipse(c.w * 0.35, c.h * 0.3, 4, 2.5, (255, 255, 255, 200))


def build(content):
    sheet = content.sheet(SHEET, "Gameplay/Levels", padding=0)
    sheet.add("Stage_%d.png" % LEVEL, STAGE_W, STAGE_H, stage)
    effects = content.sheet(SHEET + "_effects", "Gameplay/Levels")
    effects.add(BUBBLE_FRAME, 44, 50, bubble)
    races = content.sheet(RACE_SHEET, "Gameplay/Races/DarkArmy")
    races.add(POISON_TOWER.icon, 48, 48, icon(POISON_TOWER))
    races.add(POISON_TOWER.ghost, 64, 72, tower(POISON_TOWER, alpha=120))
    animations = kind_animations(content, races, POISON_TOWER, POISON_ANIMATIONS, poison_frames,
                                 "Races/DarkArmy/Towers/Archer")
    content.asset_group(GAME_LIST, ("level_%d" % LEVEL,), textures=[SHEET, SHEET + "_effects", RACE_SHEET],
                        animations=[animations])

    towers = settings_file(content, "towers_settings.plist")
    grounds = towers.setdefault("proving_grounds", {})
    grounds[POISON_TOWER.level1] = poison_tower(content)
    grounds[POISON_HOLDER] = proving_holder(content, [
        {"action_type": "upgrade_tower", "action_key": POISON_TOWER.level1, "image": POISON_TOWER.icon,
         "ghost_image": POISON_TOWER.ghost}])
    grounds[BOW_TOWER] = bow_tower(content)
    grounds[BOW_HOLDER_TYPE] = proving_holder(content, [
        {"action_type": "upgrade_tower", "action_key": BOW_TOWER, "image": POISON_TOWER.icon,
         "ghost_image": POISON_TOWER.ghost}])

    units = settings_file(content, "units_settings.plist")
    mailed = copy.deepcopy(units["enemies"]["grunt"])
    mailed["armor"] = MAILED_ARMOR
    mailed.pop("achievement_on_dead", None)
    mailed["info"]["display_name"] = content.text("UNIT_MAILED_GRUNT_NAME", "Mailed Grunt")
    mailed["info"]["description_short"] = content.text("UNIT_MAILED_GRUNT_DESCRIPTION", "A grunt in mail")
    units["enemies"][MAILED_GRUNT] = mailed
    wary = copy.deepcopy(units["enemies"]["grunt"])
    wary.pop("achievement_on_dead", None)
    wary["modifiers_excludes"] = ["blessing"]
    wary["info"]["display_name"] = content.text("UNIT_WARY_GRUNT_NAME", "Wary Grunt")
    units["enemies"][WARY_GRUNT] = wary
    hardy = copy.deepcopy(units["enemies"]["grunt"])
    hardy.pop("achievement_on_dead", None)
    hardy["health"] = HARDY_HEALTH
    hardy["info"]["display_name"] = content.text("UNIT_HARDY_GRUNT_NAME", "Hardy Grunt")
    units["enemies"][HARDY_GRUNT] = hardy

    content.plist("Level/level%d_data.plist" % LEVEL, data_file())
    for mode, folder in (("campaign", "Campaign"), ("heroic", "Heroic"), ("iron", "Iron")):
        content.plist("LevelModes/%s/level%d_%s.plist" % (folder, LEVEL, mode), mode_file())
