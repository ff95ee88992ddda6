"""The stun ground (level 180): a proving ground for stuns, freezes and auras, not part of the campaign. One
straight road of three sub-paths across a snowy field, four holders beside it and two waves of grunts. The
second holder's menu builds the frost tower, an archer tower whose arrows freeze what they hit, or a plain
arrow tower to compare it with; further on the road crosses a spring: a unit on it carries an aura that
heals the units of its own army round it, itself included. The level runner plays it by its name.
"""

from ..art import shade
from .gui import GAME_LIST
# The stun ground lies along the modifier ground's road, with its holders in the same places.
from .modifier_ground import (NODE_SPACING, ROAD_HALF_WIDTH, ROAD_Y, STAGE_H, STAGE_W, holder_positions, point,
                              road)
from .settings import settings_file
from .towers import (ARCHERS, ARCHER_FILE, ARROW_FRAME, COMMON_SHEET, INK, MUZZLE_FLASH_FILE, RACE_SHEET,
                     TowerKind, archers, icon, kind_animations, proving_holder, tower)

LEVEL = 180
NAME = "stun ground"
SNOW = (206, 214, 224)
ROAD = (160, 150, 140)
WATER = (90, 160, 220)
SHEET = "stage_%d" % LEVEL
GOLD, GEMS = 600, 0
WAVE_INTERVAL = 300   # frames of 1/30 s: 10 s countdown
# The spring: the road's nodes it covers (x from 618 to 716).
SPRING_NODES = (94, 108)

FROST_TOWER = TowerKind("BQ7_TOWER_FROST", "frost", "Frost Archers", "F", (110, 170, 220), "tall", 90,
                        "tower_frost")
FROST_HOLDER = "sample_frost_holder"
FROST_ANIMATIONS = {"idle": 2, "shoot": 12}
# What the frost arrows put on the unit they hit: a short freeze, no wobble, with the look of the commons'
# sample freeze.
FREEZE = {"type": "modifier_sample_freeze", "key": "freeze", "duration": 1.5, "rotate_unit": False}
# The aura a unit on the spring carries: every half second the units of its own army within 80 points get a
# heal of 2 points every half second that lasts a second.
SPRING_AURA = {"key": "add_modifier_overtime_heal", "id": "spring", "range": 80, "target_army": 1,
               "tick_time": 0.5,
               "modifier": {"key": "heal", "id": "spring_heal", "duration": 1, "tick_time": 0.5,
                            "healing_points_tick": 2}}


def stage(c):
    c.fill(SNOW)
    for index in range(0, STAGE_W, 64):
        c.line([(index, 0), (index, STAGE_H)], shade(SNOW, 0.95), 1)
    y = STAGE_H - ROAD_Y
    c.rect(0, y - ROAD_HALF_WIDTH - 3, STAGE_W, 2 * ROAD_HALF_WIDTH + 6, shade(ROAD, 0.7))
    c.rect(0, y - ROAD_HALF_WIDTH, STAGE_W, 2 * ROAD_HALF_WIDTH, ROAD)
    left, right = (-40 + node * NODE_SPACING for node in SPRING_NODES)
    c.ellipse((left + right) / 2, y, (right - left) / 2, ROAD_HALF_WIDTH + 8, WATER + (200,), shade(WATER, 0.6), 2)
    c.text(STAGE_W / 2, 30, "Stun ground", 18, (40, 50, 70), (240, 240, 250), 1.2)


def waves():
    def wave(count, gap):
        return {"interval": WAVE_INTERVAL, "flagDelay": 60,
                "subwaves": [{"interval": 0, "path_index": 0,
                              "spawns": [{"enemy": "grunt", "cant": count, "interval": gap,
                                          "interval_next_spawn": 0}]}]}
    return [wave(6, 60), wave(6, 60)]


def data_file():
    spring = {"start": SPRING_NODES[0], "end": SPRING_NODES[1], "modifier": SPRING_AURA}
    return {
        "paths": [{"subpaths": road(), "metadata": {"segments": [spring]}}],
        "towers": [{"type": FROST_HOLDER if index == 1 else "holder", "position": point(*position),
                    "rally_point": point(*rally)} for index, (position, rally) in enumerate(holder_positions())],
        "terrain": 2,
        "grid": [{"column": column, "row": row, "walkable": True} for column in range(60) for row in range(50)],
        "music": {"battle": "music_battle", "preBattle": "music_prebattle"},
        "waveFlags": [{"position": point(50, ROAD_Y + 60), "pointPosition": point(0, ROAD_Y)}],
        "objects": [],
        "hero_position": point(120, ROAD_Y - 90),
        "back_color": {"start": {"r": 200, "g": 210, "b": 222}, "end": {"r": 150, "g": 165, "b": 185}},
    }


def mode_file():
    return {"waves": waves(), "gold": GOLD, "gems": GEMS,
            "custom_spawners": {"objects": [], "groups": {}, "events": {}}}


def frost_frames(animation, index, frames):
    if animation == "shoot":
        return tower(FROST_TOWER, sway=-1.0 + 2.0 * index / (frames - 1), flash=max(0.0, 1.0 - index / 5.0))
    return tower(FROST_TOWER, sway=1.0 if index == 0 else 0.6)


def frost_tower(content):
    """The frost tower: two archers on its roof loose arrows that barely hurt but freeze."""
    arrow = {"type": "parabole", "t1": 20, "step": 30, "g": -1.5, "towards_unit": True,
             "damage_min": 1, "damage_max": 2, "damage_type": 0, "animations": {"fixed_frame": ARROW_FRAME},
             "rotation": {"type": 1}, "release_sound": "arrow_release", "modifier": dict(FREEZE)}
    return {
        "cost": FROST_TOWER.cost,
        "animations": {"animations_file": FROST_TOWER.level1 + "_anim.plist"},
        "anchor": {"x": 0.5, "y": 0.1},
        "info": {"name": content.text("TOWER_FROST_NAME", FROST_TOWER.name)},
        "shooters": archers(),
        "skills": [{"key": "range", "id": "frost_arrows", "main": True, "range": 300, "cooldown": 0.8,
                    "action_time": 0.3, "animation_start": "shoot", "animation_shooter": "shoot",
                    "animation_shooter_updown": True, "target_army": 0, "max_targets": 1, "proyectile": arrow}],
    }


def build(content):
    sheet = content.sheet(SHEET, "Gameplay/Levels", padding=0)
    sheet.add("Stage_%d.png" % LEVEL, STAGE_W, STAGE_H, stage)
    races = content.sheet(RACE_SHEET, "Gameplay/Races/DarkArmy")
    races.add(FROST_TOWER.icon, 48, 48, icon(FROST_TOWER))
    races.add(FROST_TOWER.ghost, 64, 72, tower(FROST_TOWER, alpha=120))
    animations = kind_animations(content, races, FROST_TOWER, FROST_ANIMATIONS, frost_frames,
                                 "Races/DarkArmy/Towers/Archer")
    content.asset_group(GAME_LIST, ("level_%d" % LEVEL,), textures=[SHEET, RACE_SHEET, COMMON_SHEET],
                        animations=[animations, ARCHER_FILE, MUZZLE_FLASH_FILE, ARCHERS.level1 + "_anim.plist"])

    towers = settings_file(content, "towers_settings.plist")
    grounds = towers.setdefault("proving_grounds", {})
    grounds[FROST_TOWER.level1] = frost_tower(content)
    grounds[FROST_HOLDER] = proving_holder(content, [
        {"action_type": "upgrade_tower", "action_key": FROST_TOWER.level1, "image": FROST_TOWER.icon,
         "ghost_image": FROST_TOWER.ghost},
        {"action_type": "upgrade_tower", "action_key": ARCHERS.level1, "image": ARCHERS.icon,
         "ghost_image": ARCHERS.ghost}])

    content.plist("Level/level%d_data.plist" % LEVEL, data_file())
    for mode, folder in (("campaign", "Campaign"), ("heroic", "Heroic"), ("iron", "Iron")):
        content.plist("LevelModes/%s/level%d_%s.plist" % (folder, LEVEL, mode), mode_file())
