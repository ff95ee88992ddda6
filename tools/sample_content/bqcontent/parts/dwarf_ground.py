"""The dwarf ground (level 150): the dwarf boss's encounter on the skill-ground template, its lower road walked
by three waves of grunts past four arrow towers.

The dwarf sits on its throne above the road. The level opens with its introduction, a cutscene: the interface
slides out, a transparent cover takes every touch, and the dwarf says its two lines; the interface comes back
with the wave flags after about 9 s. When the second wave starts, the fighting dwarf jumps down onto the road
and the throne and the sitting dwarf are gone. The dwarf stands there: now and then it splashes about, popping
up twice round its spot before it shows itself there again, and while the player has 50 gold or more it hops
onto the heads-up display and takes 25 gold three times in a row; four taps on it while it steals knock it off.
The two middle towers stand on either side of its spot, and the hero waits on the road just before it: the dwarf
never walks, so whatever is not within reach of its spot never strikes it. The towers bring its 1500 health down
in a few minutes, and with the towers sold the hero at its post does it alone.
"""

from .gui import GAME_LIST
from .settings import settings_file
from .skill_ground import ROADS_Y, NODE_SPACING, point, proving_ground, road_wave, spawn
from .skill_ground_16 import BUBBLE
from .towers import ARCHERS, ARCHER_FILE, COMMON_SHEET, INK, MUZZLE_FLASH_FILE, RACE_SHEET
from .units import ANIMATIONS as BASIC, SHADOW_FRAME, Kind, add_kind_frames, figure, unit_settings

LEVEL = 150
NAME = "dwarf ground"
SHEET = "dwarf_ground"
FOLDER = "Levels"
SECTION = "dwarf_ground"
ROAD = ROADS_Y[0]
# The two middle holders flank the dwarf's spot, so that their towers reach it wherever it splashes.
HOLDERS = ((380, ROAD - 90), (620, ROAD - 90), (700, ROAD - 90), (900, ROAD + 90))
THRONE = (660, ROAD + 90)
# The fighting dwarf comes onto the road below its throne; its spot there is its home.
BOSS_NODE = 100
BOSS_PLACE = (-40 + BOSS_NODE * NODE_SPACING, ROAD)
# The hero's post, close enough to the dwarf's spot that the hero takes it on unsent.
HERO = (BOSS_PLACE[0] - 20, ROAD)
THRONE_FRAME = "sample_dwarf_throne.png"
GLOW_FRAME = "boss_dwarf_coins_glow.png"
STEAL_FRAME = "sample_dwarf_steal_spark.png"
OWNER = "sample_dwarf_on_throne"
BOSS = "boss_dwarf"
INTRO_LINES = {"DWARF_INTRO_1": "Who dares to walk past my mine?",
               "DWARF_INTRO_2": "Every coin you carry belongs to me!"}
STEAL_ANIMATIONS = {"up": 3, "jump": 3, "jumpOn": 3, "steal": 12, "down": 3, "downOut": 3, "down2": 3,
                    "downOut2": 3, "fall": 3, "back": 3}

INTRO = {"key": "boss_dwarf_cutscene_intro", "id": "intro", "type": 2, "run_on_events": ["on_level_start"],
         "show_wave_flags_delay": 0}
TAUNT = {"key": "taunt", "id": "taunt_intro", "type": 2, "tooltip_taunt_config": "taunt_boss", "taunt_sprite": BUBBLE,
         "tooltip_size": point(220, 0), "tooltip_anchor": point(0, 0), "position_unit_offset": point(50, 50),
         "text": sorted(INTRO_LINES)}
# The fighting dwarf comes from the second wave on; the level is not won before it has.
THRONE_SKILL = {"key": "boss_dwarf_throne", "id": "throne", "wave_start": 2, "hand_over": True,
                "object": {"key": "fx_with_animation", "single_frame": THRONE_FRAME, "destroy_after_anim": False,
                           "position": point(*THRONE)},
                "spawn_unit": {"type": BOSS, "datapath": {"path": 0, "subpath": 0, "node": BOSS_NODE},
                               "position": point(*BOSS_PLACE)}}
SPLASH = {"key": "boss_dwarf_splash", "id": "splash", "cooldown": 9, "spawns": 2, "delay_spawn": 0.5,
          "points": [point(-60, 0), point(60, 0), point(0, -14)], "animation_start": ["up", "jump"],
          "animation_spawn": "fall", "animation_end": "back"}
STEAL = {"key": "boss_dwarf_steal", "id": "steal", "cooldown": 6, "min_gold": 50, "loops": 3, "touchs": 4,
         "gold_steal": 25,
         "object": {"key": "fx_with_animation", "single_frame": STEAL_FRAME, "destroy_with_duration": 0.3,
                    "fadeout": 0.2, "position": point(150, 40)}}

UNITS = (
    # The dwarf on its throne: nothing aims at it, and it leaves when its fighting self comes.
    Kind(OWNER, "Dwarf king", "block", (150, 110, 70), 34,
         {"army_type": 0, "walk_type": 2, "can_be_targeted": False, "health": 1000, "skulls": 0, "gold": 0,
          "skills": [TAUNT, INTRO, THRONE_SKILL]}, FOLDER, dict(BASIC)),
    Kind(BOSS, "Dwarf king", "block", (170, 120, 70), 36,
         {"health": 1500, "armor": 0, "speed": 0, "skulls": 5, "gold": 100, "walk_type": 2, "block_x_position": 10,
          "life_bar": {"x": 0, "y": 50, "size": 1}, "shadow": {"sprite": SHADOW_FRAME}, "height": 0,
          "skills": [{"key": "spawn"}, SPLASH, STEAL]}, FOLDER, dict(BASIC, **STEAL_ANIMATIONS)),
)


def move_frame(kind, animation, index, frames):
    """The dwarf at rest, lifted for the jumps, low for the falls, its sack out while it steals."""
    rest = Kind(kind.key, kind.name, kind.shape, kind.colour, kind.size, kind.settings, kind.folder, {"idle": 1})
    base = figure(rest, "idle", 0)
    t = index / max(1, frames - 1)

    def paint(c):
        base(c)
        cx, ground = c.w / 2, c.h - 3
        if animation == "steal":
            c.circle(cx + 10, ground - kind.size * 0.5, 5 + 2 * t, (230, 190, 60), INK, 1)
            return
        lift = {"up": 4 * t, "jump": 8, "jumpOn": 8 * (1 - t), "fall": -3, "back": 2 * (1 - t)}.get(animation, 0)
        c.line([(cx - 8, ground - lift), (cx + 8, ground - lift)], (90, 60, 30), 2)
    return paint


def throne(c):
    c.rect(6, 4, c.w - 12, c.h - 8, (120, 80, 40), INK, 2, radius=4)
    c.rect(12, c.h / 2, c.w - 24, c.h / 2 - 6, (170, 40, 40), INK, 1.5)


def build(content):
    sheet = content.sheet(SHEET, "Gameplay/Levels")
    sheet.add(THRONE_FRAME, 64, 72, throne)
    sheet.add(GLOW_FRAME, 30, 30, lambda c: c.circle(c.w / 2, c.h / 2, c.w / 2 - 1, (255, 210, 60, 200)))
    sheet.add(STEAL_FRAME, 14, 14, lambda c: c.circle(c.w / 2, c.h / 2, c.w / 2 - 1, (255, 240, 120, 220), INK, 1))
    units = settings_file(content, "units_settings.plist").setdefault(SECTION, {})
    files = []
    for kind in UNITS:
        files.append(add_kind_frames(content, sheet, kind, move_frame))
        units[kind.key] = unit_settings(content, kind)
    for key, text in sorted(INTRO_LINES.items()):
        content.text(key, text)

    owner = {"type": OWNER, "id": "dwarf_throne_owner", "is_unit": True, "army_type": 0, "add_on_init": True,
             "layer": "entities", "run_on_level_start": True, "position": point(THRONE[0], THRONE[1] - 20)}
    waves = [road_wave([spawn("grunt", 4, 40)]), road_wave([spawn("grunt", 5, 40)]),
             road_wave([spawn("grunt", 6, 30)])]
    proving_ground(content, LEVEL, "Dwarf ground", holder_types={index: ARCHERS.level1 for index in range(len(HOLDERS))},
                   holders=HOLDERS, objects=[owner], wave_list=waves, hero=HERO,
                   mode_extras={"intro_cutscene": True})
    content.asset_group(GAME_LIST, ("common",), textures=[SHEET], animations=files)
    content.asset_group(GAME_LIST, ("level_%d" % LEVEL,), textures=[RACE_SHEET, COMMON_SHEET],
                        animations=[ARCHERS.level1 + "_anim.plist", ARCHER_FILE, MUZZLE_FLASH_FILE])
