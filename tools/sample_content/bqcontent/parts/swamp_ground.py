"""The swamp ground (level 157): the swamp boss's encounter on the skill-ground template, with two more roads
between the template's two: path 2 (y 440) and path 3 (y 330), both left to right.

The boss sits in its pool ("water_anurian") at the left edge, out of the enemies' list and no target, and opens
the level with its introduction, two lines. Its first jump (trigger node 0, where it stands) takes it out of the
pool onto path 2 at node 30; it walks that road to node 60, where its second jump takes it onto path 3 at node
90; it then walks on and never jumps again. Once the second wave has been cleared it speaks once more, the pool
fades, it rises and vanishes, and its fighting self comes out on the lower road (path 0, node 30) in the same
burst while the third wave comes at once; the old boss then leaves the level. The build sites stand by the roads
the enemies walk, three along each, so that the towers built there fight the waves and the fighting boss.
"""

from .cutscene_ground import taunt
from .gui import GAME_LIST
from .settings import settings_file
from .skill_ground import NODE_SPACING, STAGE_W, figure_animations, point, proving_ground, road_wave, spawn
from .towers import INK
from .units import ANIMATIONS as BASIC, Kind, add_kind_frames, figure, unit_settings

LEVEL = 157
NAME = "swamp ground"
SHEET = "swamp_ground"
FOLDER = "Levels"
SECTION = "swamp_ground"
BOSS = "anurian_boss"
FIGHTER = "anurian_boss_fight"
POOL = (110, 385)
WATER_FRAME = "sample_swamp_water.png"
TELEPORT_FILE = "sample_swamp_teleport_anim.plist"
MIDDLE_ROADS_Y = (440, 330)
# Within an arrow tower's reach of the lower road (y 560: three above it) and of the upper one (y 220: two below
# it and one in the strip between it and path 3); the middle roads carry only the boss, which is no target there.
HOLDERS = ((300, 640), (560, 640), (820, 640), (300, 150), (540, 150), (420, 275))
LINES = {"SWAMP_BOSS_INTRO_1": "Who splashes through my swamp?",
         "SWAMP_BOSS_INTRO_2": "Catch me if you can!",
         "SWAMP_BOSS_OUTRO": "Enough hopping. Now I fight!"}

FX = {"key": "fx_with_animation", "layer": "top", "animations": {"animations_file": TELEPORT_FILE}}
FX_BACK = {"key": "fx_with_animation", "layer": "decals", "animations": {"animations_file": TELEPORT_FILE},
           "subtype": "back"}
INTRO = {"key": "anurian_boss_cutscene_intro", "id": "intro", "type": 2, "run_on_events": ["on_level_start"],
         "show_wave_flags_delay": 0}
TELEPORT = {"key": "anurian_boss_teleport", "id": "teleport", "fx": FX, "fx_back": FX_BACK,
            "swap_path_data": [{"trigger_node": 0, "new_path": 2, "new_path_node": 30},
                               {"trigger_node": 60, "new_path": 3, "new_path_node": 90}]}
END = {"key": "anurian_boss_cutscene_end", "id": "end", "type": 2, "trigger_wave": 2, "fx": FX, "fx_back": FX_BACK,
       "spawn": {"unit": FIGHTER, "path": 0, "path_node": 30}, "show_wave_flags_delay": 0}

KINDS = (
    Kind(BOSS, "Swamp boss", "round", (70, 130, 80), 34,
         {"health": 1000, "armor": 0, "speed": 15, "skulls": 0, "gold": 0, "walk_type": 1, "army_type": 0,
          "can_be_targeted": False, "can_be_selected": False, "create_life_bar_on_init": False, "height": 0,
          "skills": [INTRO, END, taunt("taunt_intro", ["SWAMP_BOSS_INTRO_1", "SWAMP_BOSS_INTRO_2"]),
                     taunt("taunt_outro", ["SWAMP_BOSS_OUTRO"]), TELEPORT]},
         FOLDER, dict(BASIC, talk=4, out=4)),
    Kind(FIGHTER, "Swamp boss", "round", (60, 150, 70), 38,
         {"health": 600, "armor": 0, "speed": 20, "skulls": 5, "gold": 60, "walk_type": 1,
          "life_bar": {"x": 0, "y": 52, "size": 1}, "skills": [{"key": "spawn"}]},
         FOLDER, dict(BASIC, spawn=4)),
)


def extra_frame(kind, animation, index, frames):
    """Talking opens the mouth in turns; "out" lifts the boss out of the water, dripping."""
    base = figure(Kind(kind.key, kind.name, kind.shape, kind.colour, kind.size, kind.settings, kind.folder,
                       {"idle": 1}), "idle", 0)

    def paint(c):
        base(c)
        if animation == "talk":
            c.ellipse(c.w / 2, c.h - kind.size * 0.9, 5, 2 + 3 * (index % 2), (30, 30, 40), INK, 1)
        elif animation == "out":
            for drop in range(3):
                c.circle(c.w / 2 - 8 + 8 * drop, c.h - 4 - 3 * ((index + drop) % 3), 2, (120, 180, 230))
    return paint


def burst(animation, index, frames):
    """The teleport: a green burst in front, a ring of ripples behind."""
    t = index / max(1, frames - 1)

    def paint(c):
        if animation == "back":
            c.ellipse(c.w / 2, c.h / 2, 10 + 16 * t, 5 + 8 * t, (90, 150, 110, int(200 * (1 - 0.7 * t))), INK, 1)
        else:
            c.circle(c.w / 2, c.h / 2, 6 + 14 * t, (120, 220, 140, int(230 * (1 - 0.8 * t))), INK, 1)
    return paint


def middle_roads():
    """Paths 2 and 3: each a centre line and the lines beside it, as the template's roads have them."""
    count = int((STAGE_W + 80) / NODE_SPACING) + 1
    return [[[point(-40 + index * NODE_SPACING, y + offset) for index in range(count)] for offset in (0, 15, -15)]
            for y in MIDDLE_ROADS_Y]


def build(content):
    sheet = content.sheet(SHEET, "Gameplay/Levels")
    sheet.add(WATER_FRAME, 90, 44, lambda c: c.ellipse(c.w / 2, c.h / 2, c.w / 2 - 2, c.h / 2 - 2, (70, 120, 110, 200),
                                                        INK, 1))
    figure_animations(content, sheet, "sample_swamp_teleport", {"run": 5, "back": 5}, (48, 48), burst, TELEPORT_FILE)
    units = settings_file(content, "units_settings.plist").setdefault(SECTION, {})
    files = []
    for kind in KINDS:
        files.append(add_kind_frames(content, sheet, kind, extra_frame))
        units[kind.key] = unit_settings(content, kind)
    for key, text in sorted(LINES.items()):
        content.text(key, text)
    # The content test makes every unit on level 1: the boss's sheets go with the common group.
    content.asset_group(GAME_LIST, ("common",), textures=[SHEET], animations=files + [TELEPORT_FILE])

    water = {"key": "fx_with_animation", "id": "water_anurian", "single_frame": WATER_FRAME, "layer": "decals",
             "destroy_after_anim": False, "position": point(*POOL)}
    boss = {"type": BOSS, "id": "anurian_boss", "is_unit": True, "army_type": 0, "add_on_init": True,
            "layer": "entities", "run_on_level_start": True, "position": point(POOL[0], POOL[1] + 5)}
    waves = [road_wave([spawn("grunt", 2, 40)]), road_wave([spawn("grunt", 2, 40)], road=1),
             # The third wave waits a minute on its own: the boss's end calls it first.
             dict(road_wave([spawn("grunt", 2, 40)]), interval=1800)]
    proving_ground(content, LEVEL, "Swamp ground", objects=[water, boss], wave_list=waves, holders=HOLDERS,
                   mode_extras={"intro_cutscene": True}, more_paths=middle_roads())
