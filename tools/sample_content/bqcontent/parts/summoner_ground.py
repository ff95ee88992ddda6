"""Summoner ground (level 146): the tower skills that bring soldiers or train them, and the troll that throws
back, on the skill-ground template with the upper road walked.

Four towers stand prebuilt beside the walked road. The summoning circle calls an imp beside an enemy in its reach
every 5 s (at a road point near its holder when none is), marks the enemy, and the imp fights it when its
entrance ends. The calling stone keeps up to two imps in play, each called beside
an enemy in reach and turned to it. The drill yard's two recruits hold the road and train from its menu: "drill"
counts a swap per purchase up to one and then trains their strike, and "sharpen" hands its level-up on to their
strike at once. The fire altar seats one acolyte per purchase of its crew skill (two seats), who shoots bolts at
what passes. The second wave brings a hill troll, too big to hold, that throws boulders only at what it has
left at least 60 points behind it.
"""

from .settings import WALK_PATH, settings_file
from .skill_ground import ROADS_Y, point, proving_ground, road_wave, spawn
from .skill_ground_3 import END_FRAMES, SOLDIER_MELEE, STRIKE_FRAMES
from .gui import GAME_LIST
from .towers import ARROW_FRAME, INK, TowerKind, tower
from .units import FOOTMAN, SHADOW_FRAME, SOLDIER_ANIMATIONS, Kind, add_ground_units

LEVEL = 146
NAME = "summoner ground"
SHEET = "summoner_ground"
FOLDER = "Levels"
# Four holders 70 points off the walked road, in turn above and below it: the road's nodes near each are its
# holder points, where the circle calls an imp when no enemy is in reach.
HOLDERS = ((200, ROADS_Y[0] + 70), (420, ROADS_Y[0] - 70), (640, ROADS_Y[0] + 70), (860, ROADS_Y[0] - 70))
CIRCLE_HOLDER, STONE_HOLDER, YARD_HOLDER, ALTAR_HOLDER = 0, 1, 2, 3
# The drill yard's recruits hold the walked road.
YARD_RALLY_X = 640

CIRCLE = TowerKind("", "summoning_circle", "Summoning Circle", "O", (120, 60, 140), "mage", 80,
                   "sample_summoning_circle")
STONE = TowerKind("", "calling_stone", "Calling Stone", "Q", (110, 110, 130), "tall", 80, "sample_calling_stone")
YARD = TowerKind("", "drill_yard", "Drill Yard", "D", (140, 110, 70), "hut", 80, "sample_drill_yard")
ALTAR = TowerKind("", "fire_altar", "Fire Altar", "A", (190, 80, 40), "mage", 80, "sample_fire_altar")
TOWERS = (CIRCLE, STONE, YARD, ALTAR)
SEAT_FRAME = "sample_altar_seat.png"
BOULDER_FRAME = "sample_boulder.png"

MARK = {"key": "heal", "id": "summoner_mark", "healing_points_tick": 0, "tick_time": 1.0, "duration": 3}
SUMMON = {"key": "unit_spawner", "id": "summon", "main": True, "range": 300, "cooldown": 5,
          "unit_type": "sample_summoned_imp", "spawn_on_target": True, "unit_type_block": 5, "modifier": dict(MARK)}
CALL = {"key": "spawn_unit_on_target", "id": "call", "main": True, "range": 300, "cooldown": 3, "max_targets": 2,
        "unit_type": "sample_summoned_imp", "offset": 6}
# The recruits' strike, which both of the yard's skills train.
STRIKE = dict(SOLDIER_MELEE, id="recruit_strike", max_level=4, damage_min=[3, 4, 5, 6], damage_max=[5, 6, 7, 8])
DRILL = {"key": "unit_swap", "id": "drill", "unit_max": 1, "unit_type": "sample_recruit",
         "unit_skill": "recruit_strike", "max_level": 3, "cost": [0, 40, 40, 40]}
SHARPEN = {"key": "forward", "id": "sharpen", "forward_units": True, "forward_key": "recruit_strike",
           "max_level": 2, "cost": [0, 50, 50]}
ATTACH = {"key": "unit_attach_ignis_altar", "unit_max": 2, "unit_type": "sample_acolyte",
          "spawn_positions": [point(-16, 8), point(16, 8)],
          "spawn_sprites": [{"sprite": SEAT_FRAME, "position": point(18, 30)},
                            {"sprite": SEAT_FRAME, "position": point(46, 30)}],
          "cost": [50, 50], "max_level": 2}
BOLT = {"type": "parabole", "t1": 14, "step": 30, "g": -1.5, "towards_unit": True, "damage_min": 2, "damage_max": 4,
        "damage_type": 1, "animations": {"fixed_frame": ARROW_FRAME}, "rotation": {"type": 1}}
ACOLYTE_SHOT = {"key": "range_unit", "id": "acolyte_shot", "range": 260, "cooldown": 1.5, "action_time": 0.1,
                "animation_start": "attack", "shoot_position": {"x": 0, "y": 22}, "proyectile": BOLT}
BOULDER = {"type": "parabole", "t1": 20, "step": 30, "g": -1.5, "towards_unit": True, "damage_min": 4, "damage_max": 6,
           "damage_type": 0, "animations": {"fixed_frame": BOULDER_FRAME}, "rotation": {"type": 1}}
THROW_BACK = {"key": "range_great_t", "id": "throw_back", "range": 260, "min_x_to_left_target": 60, "cooldown": 2,
              "action_time": 0.3, "animation_start": "attack", "shoot_position": {"x": 0, "y": 40}, "target_army": 0,
              "proyectile": BOULDER}

# Strikes and throws that last past their action time.
STRIKE_ANIMATIONS = dict(SOLDIER_ANIMATIONS, attack=STRIKE_FRAMES, attackEnd=END_FRAMES)
UNITS = (
    Kind("sample_summoned_imp", "Imp", "round", (200, 80, 60), 22,
         dict(FOOTMAN, health=30, swap_type="sample_summoned_imp", skills=[{"key": "spawn"}, dict(SOLDIER_MELEE)]),
         FOLDER, STRIKE_ANIMATIONS),
    Kind("sample_recruit", "Recruit", "knight", (150, 120, 80), 24,
         dict(FOOTMAN, health=50, swap_type="sample_recruit", skills=[dict(STRIKE)]), FOLDER, STRIKE_ANIMATIONS),
    Kind("sample_acolyte", "Acolyte", "knight", (200, 100, 50), 24,
         dict(FOOTMAN, health=40, swap_type="sample_acolyte",
              skills=[{"key": "deattach_on_death", "skill_id": "unit_attach_ignis_altar", "dummy": True},
                      dict(ACOLYTE_SHOT)]),
         FOLDER, SOLDIER_ANIMATIONS),
    Kind("sample_hill_troll", "Hill Troll", "block", (110, 130, 90), 40, {
        "health": 400, "armor": 0, "speed": 24, "skulls": 2, "gold": 30, "walk_type": WALK_PATH,
        "can_be_blocked": False,
        "life_bar": {"x": 0, "y": 54, "size": 1}, "shadow": {"sprite": SHADOW_FRAME}, "skills": [dict(THROW_BACK)]},
         FOLDER, STRIKE_ANIMATIONS),
)


def menu(*items):
    return {"offset": {"x": 0, "y": 10}, "items": list(items)}


def buy(content, skill, title, text):
    """A menu item buying the next level of the tower's skill, with its tooltip's texts."""
    key = "SUMMONER_GROUND_" + skill.upper()
    for number in (1, 2, 3):
        content.text("%s_TITLE_%d" % (key, number), "%s %d" % (title, number))
        content.text("%s_DESCRIPTION_%d" % (key, number), text)
    content.text(key + "_BOTTOM_TEXT", "")
    return {"action_type": "upgrade_skill", "action_key": skill, "image": "quickmenu_upgrade.png",
            "tooltip_key": content.text(key, title)}


def tower_settings(content, kind, skills, extra=None):
    settings = {"cost": kind.cost, "single_frame": kind.frame, "anchor": {"x": 0.5, "y": 0.1}, "skills": skills,
                "info": {"name": content.text("TOWER_%s_NAME" % kind.stem.upper(), kind.name)}}
    settings.update(extra or {})
    return settings


def towers(content):
    rally = {"key": "rally", "main": True, "range": 160}
    return {
        CIRCLE: tower_settings(content, CIRCLE, [dict(SUMMON)]),
        STONE: tower_settings(content, STONE, [dict(CALL)]),
        YARD: tower_settings(content, YARD, [dict(rally), dict(DRILL), dict(SHARPEN)], {
            "soldiers": {"type": "sample_recruit", "max": 2},
            "quickmenu": menu(buy(content, "drill", "Drill", "One more recruit drilled, then a harder strike."),
                              buy(content, "sharpen", "Sharpen", "The recruits strike harder."))}),
        ALTAR: tower_settings(content, ALTAR, [dict(rally), dict(ATTACH)], {
            "quickmenu": menu(buy(content, "unit_attach_ignis_altar", "Acolyte", "One more acolyte at the altar."))}),
    }


def seat(c):
    c.ellipse(c.w / 2, c.h / 2, c.w / 2 - 1, c.h / 2 - 1, (90, 50, 30, 180), INK, 1.0)


def boulder(c):
    c.circle(c.w / 2, c.h / 2, c.w / 2 - 1, (120, 110, 100), INK, 1.0)


def build(content):
    sheet = content.sheet(SHEET, "Gameplay/Levels")
    sheet.add(SEAT_FRAME, 12, 8, seat)
    sheet.add(BOULDER_FRAME, 12, 12, boulder)
    grounds = settings_file(content, "towers_settings.plist").setdefault("proving_grounds", {})
    for kind, settings in towers(content).items():
        sheet.add(kind.frame, 64, 72, tower(kind))
        grounds[kind.level1] = settings

    files = add_ground_units(content, sheet, UNITS)

    proving_ground(content, LEVEL, "Summoner ground",
                   holder_types={CIRCLE_HOLDER: CIRCLE.level1, STONE_HOLDER: STONE.level1, YARD_HOLDER: YARD.level1,
                                 ALTAR_HOLDER: ALTAR.level1},
                   holders=HOLDERS,
                   holder_extras={YARD_HOLDER: {"rally_point": point(YARD_RALLY_X, ROADS_Y[0])}},
                   wave_list=[road_wave([spawn("grunt", 6, 45)]),
                              road_wave([spawn("sample_hill_troll", 1, 0), spawn("grunt", 4, 45)])])
    # The ground's units are units of the game like any other: loaded with the common ones.
    content.asset_group(GAME_LIST, ("common",), textures=[SHEET], animations=files)
