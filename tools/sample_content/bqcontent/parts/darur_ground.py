"""The castle hall ground (level 199): the castle fight's opening dialogue on the skill-ground template, its
lower road walked by three waves of grunts past four arrow towers.

The king ("darur") stands above the road on the right, his ally Dizezu ("dizezu") on the left. The level opens
with the king's introduction, a cutscene: the interface slides out, a transparent cover takes every touch, the
king says two lines, then Dizezu says two, ending in his charging spell's green idle pose; the interface comes
back with the wave flags at 17.75 s.
"""

from .gui import GAME_LIST
from .settings import settings_file
from .skill_ground import ROADS_Y, point, proving_ground, road_wave, spawn
from .skill_ground_16 import BUBBLE
from .towers import ARCHERS, ARCHER_FILE, COMMON_SHEET, INK, MUZZLE_FLASH_FILE, RACE_SHEET
from .units import ANIMATIONS as BASIC, Kind, add_kind_frames, figure, unit_settings

LEVEL = 199
NAME = "castle hall ground"
SHEET = "darur_ground"
FOLDER = "Levels"
SECTION = "darur_ground"
ROAD = ROADS_Y[0]
HOLDERS = ((380, ROAD - 90), (560, ROAD - 90), (760, ROAD - 90), (900, ROAD + 90))
KING = "darur"
ALLY = "dizezu"
KING_LINES = {"DARUR_INTRO_1": "So the little heroes have reached my castle.",
              "DARUR_INTRO_2": "Dizezu, show them what waits behind these walls!"}
ALLY_LINES = {"DIZEZU_INTRO_1": "Gladly, my king. My spell is almost ready.",
              "DIZEZU_INTRO_2": "Heroes, tap me when it glows and watch them burn!"}
FIGHT_LINES = {"DIZEZU_FIGHT_1": "Ready when you are!"}
ALLY_ANIMATIONS = {"loopIn": 3, "loop": 4, "loopEnd": 3, "charingGreenIdle": 4}


def taunt(skill_id, lines, **extra):
    entry = {"key": "taunt", "id": skill_id, "type": 2, "tooltip_taunt_config": "taunt_boss", "taunt_sprite": BUBBLE,
             "tooltip_size": point(220, 0), "tooltip_anchor": point(0, 0), "position_unit_offset": point(50, 50),
             "text": sorted(lines)}
    entry.update(extra)
    return entry


INTRO = {"key": "boss_darur_intro_cutscene", "id": "intro", "type": 2, "run_on_events": ["on_level_start"],
         "show_wave_flags_delay": 0}

UNITS = (
    Kind(KING, "King Darur", "block", (120, 60, 150), 36,
         {"army_type": 1, "walk_type": 2, "can_be_targeted": False, "health": 1000, "skulls": 0, "gold": 0,
          "skills": [taunt("taunt_intro", KING_LINES), INTRO]}, FOLDER, dict(BASIC, taunt=4)),
    Kind(ALLY, "Dizezu", "block", (60, 150, 90), 30,
         {"army_type": 1, "walk_type": 2, "can_be_targeted": False, "health": 1000, "skulls": 0, "gold": 0,
          "skills": [taunt("taunt_intro", ALLY_LINES), taunt("taunt_fight", FIGHT_LINES, cooldown=20)]},
         FOLDER, dict(BASIC, **ALLY_ANIMATIONS)),
)


def move_frame(kind, animation, index, frames):
    """The figure at rest with its arms up while it speaks, a green ball while its spell is charged."""
    rest = Kind(kind.key, kind.name, kind.shape, kind.colour, kind.size, kind.settings, kind.folder, {"idle": 1})
    base = figure(rest, "idle", 0)
    t = index / max(1, frames - 1)

    def paint(c):
        base(c)
        cx, top = c.w / 2, 8
        if animation == "charingGreenIdle":
            c.circle(cx, top + 2, 4 + 2 * t, (80, 220, 90), INK, 1)
            return
        lift = {"taunt": 6 * t, "loopIn": 6 * t, "loop": 6, "loopEnd": 6 * (1 - t)}.get(animation, 0)
        c.line([(cx - 10, top + 10 - lift), (cx + 10, top + 10 - lift)], (220, 200, 120), 2)
    return paint


def build(content):
    sheet = content.sheet(SHEET, "Gameplay/Levels")
    units = settings_file(content, "units_settings.plist").setdefault(SECTION, {})
    files = []
    for kind in UNITS:
        files.append(add_kind_frames(content, sheet, kind, move_frame))
        units[kind.key] = unit_settings(content, kind)
    for lines in (KING_LINES, ALLY_LINES, FIGHT_LINES):
        for key, text in sorted(lines.items()):
            content.text(key, text)

    def placed(kind, x, y):
        return {"type": kind, "id": kind, "is_unit": True, "army_type": 1, "add_on_init": True, "layer": "entities",
                "run_on_level_start": True, "position": point(x, y)}
    waves = [road_wave([spawn("grunt", 4, 40)]), road_wave([spawn("grunt", 5, 40)]),
             road_wave([spawn("grunt", 6, 30)])]
    proving_ground(content, LEVEL, "Castle hall ground",
                   holder_types={index: ARCHERS.level1 for index in range(len(HOLDERS))}, holders=HOLDERS,
                   objects=[placed(KING, 820, ROAD + 110), placed(ALLY, 200, ROAD + 110)], wave_list=waves,
                   mode_extras={"intro_cutscene": True})
    content.asset_group(GAME_LIST, ("common",), textures=[SHEET], animations=files)
    content.asset_group(GAME_LIST, ("level_%d" % LEVEL,), textures=[RACE_SHEET, COMMON_SHEET],
                        animations=[ARCHERS.level1 + "_anim.plist", ARCHER_FILE, MUZZLE_FLASH_FILE])
