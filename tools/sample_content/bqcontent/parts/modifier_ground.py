"""The modifier ground (level 102): a proving ground for modifiers, not part of the campaign. One straight road
of three sub-paths across a plain field, four holders beside it, waves of grunts, and the poison tower whose
arrows carry the commons "modifier_poison" and an armour loss. The level runner plays it by its name.
"""

from ..art import shade
from .gui import GAME_LIST
from .settings import settings_file
from .towers import INK, TowerKind, tower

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

POISON_TOWER = TowerKind("BQ7_TOWER_POISON", "poison", "Poison Archers", "P", (80, 140, 60), "tall", 90)
# What the poison tower's arrows put on the unit they hit: the poison, and armour eaten away while it lasts.
ARROW_MODIFIERS = [
    {"type": "modifier_poison"},
    {"key": "damage_armor_over_time", "id": "poison_corrosion", "armor_damage": 2, "tick_time": 0.5, "duration": 2},
]


def point(x, y):
    return {"x": round(x, 2), "y": round(y, 2)}


def road():
    count = int((STAGE_W + 80) / NODE_SPACING) + 1
    return [[point(-40 + index * NODE_SPACING, ROAD_Y + offset) for index in range(count)]
            for offset in (0, SIDE_OFFSET, -SIDE_OFFSET)]


def holder_positions():
    return [((x, ROAD_Y + side * 80), (x, ROAD_Y + side * 30)) for x, side in HOLDERS]


def stage(c):
    c.fill(GRASS)
    for index in range(0, STAGE_W, 64):
        c.line([(index, 0), (index, STAGE_H)], shade(GRASS, 0.95), 1)
    y = STAGE_H - ROAD_Y
    c.rect(0, y - ROAD_HALF_WIDTH - 3, STAGE_W, 2 * ROAD_HALF_WIDTH + 6, shade(ROAD, 0.7))
    c.rect(0, y - ROAD_HALF_WIDTH, STAGE_W, 2 * ROAD_HALF_WIDTH, ROAD)
    c.text(STAGE_W / 2, 30, "Modifier ground", 18, (240, 240, 220), INK, 1.2)


def waves():
    def wave(count, gap):
        return {"interval": WAVE_INTERVAL, "flagDelay": 60,
                "subwaves": [{"interval": 0, "path_index": 0,
                              "spawns": [{"enemy": "grunt", "cant": count, "interval": gap,
                                          "interval_next_spawn": 0}]}]}
    return [wave(6, 45), wave(10, 30)]


def data_file():
    return {
        "paths": [{"subpaths": road(), "metadata": {}}],
        "towers": [{"type": "holder", "position": point(*position), "rally_point": point(*rally)}
                   for position, rally in holder_positions()],
        "terrain": 2,
        "grid": [{"column": column, "row": row, "walkable": True} for column in range(60) for row in range(50)],
        "music": {"battle": "music_battle", "preBattle": "music_prebattle"},
        "waveFlags": [{"position": point(50, ROAD_Y + 60), "pointPosition": point(0, ROAD_Y)}],
        "objects": [],
        "hero_position": point(120, ROAD_Y - 90),
        "back_color": {"start": {"r": 90, "g": 110, "b": 70}, "end": {"r": 60, "g": 80, "b": 50}},
    }


def mode_file():
    return {"waves": waves(), "gold": GOLD, "gems": GEMS,
            "custom_spawners": {"objects": [], "groups": {}, "events": {}}}


def build(content):
    sheet = content.sheet(SHEET, "Gameplay/Levels", padding=0)
    sheet.add("Stage_%d.png" % LEVEL, STAGE_W, STAGE_H, stage)
    content.sheet("towers_dark_army", "Gameplay/Races/DarkArmy").add(POISON_TOWER.frame, 64, 72, tower(POISON_TOWER))
    content.asset_group(GAME_LIST, ("level_%d" % LEVEL,), textures=[SHEET])

    towers = settings_file(content, "towers_settings.plist")
    towers.setdefault("proving_grounds", {})["poison_tower_1"] = {
        "cost": POISON_TOWER.cost,
        "single_frame": POISON_TOWER.frame,
        "info": {"name": content.text("TOWER_POISON_NAME", POISON_TOWER.name)},
        "skills": [{"key": "range", "id": "poison_arrows", "range": 200, "cooldown": 0.8, "target_army": 0,
                    "max_targets": 1,
                    "proyectile": {"type": "arrow", "damage_min": 2, "damage_max": 4, "damage_type": 0,
                                   "modifier": ARROW_MODIFIERS}}],
    }

    content.plist("Level/level%d_data.plist" % LEVEL, data_file())
    for mode, folder in (("campaign", "Campaign"), ("heroic", "Heroic"), ("iron", "Iron")):
        content.plist("LevelModes/%s/level%d_%s.plist" % (folder, LEVEL, mode), mode_file())
