"""The castle ground (level 151): the boss-stage controllers on the skill-ground template.

Top left a pair of cannons, a chicken beside each, bombard the towers from the first wave on, taking turns every
6 s (every 4 s from the third wave); a shell that lands blocks its tower for a while. Two traffic guys wave
their signs: one walks in at once, the other when the second wave starts. Above the upper road the two lords of
the afterlife float as heads over their statue: they speak at the start, circle each other and taunt the player
every 10 s, and once the second wave is cleared they come down onto the roads as two enemy lords sharing one
boss bar; the second one's death kills every enemy and wins the level 2 s later. On the right stands the great
door between its fires: the first wave's start opens it, the interface hidden until it has burst.

Coordinates are level points, y up, 1024 x 768 like the stage.
"""

from .. import audio
from ..art import shade
from .gui import GAME_LIST
from .settings import settings_file
from .skill_ground import NODE_SPACING, ROADS_Y, figure_animations, point, proving_ground, road_wave, spawn
from .skill_ground_16 import BUBBLE
from .towers import ARCHERS, ARCHER_FILE, COMMON_SHEET, INK, MUZZLE_FLASH_FILE, RACE_SHEET
from .units import ANIMATIONS as BASIC, SHADOW_FRAME, Kind, add_kind_frames, unit_settings

LEVEL = 151
NAME = "castle ground"
SHEET = "castle_ground"
LORDS_SHEET = "castle_lords"
FOLDER = "Gameplay/Levels"
SECTION = "castle_ground"
SOUNDS = "sounds_castle_ground.plist"
# Away from the door's scenery on the right and the lords' statue above the upper road.
HOLDERS = ((150, 470), (330, 470), (480, 470), (250, 310), (450, 310))
CANNON, CANNON_2 = (70, 690), (190, 690)
DOOR = (870, 330)
TRAFFIC_GUYS = ((700, 720), (1000, 130))
# The lords come onto both roads at this node, a little in from the left edge.
LORD_NODE = 30
LORD_X = -40 + LORD_NODE * NODE_SPACING
# Wave 3 waits long enough for the lords to launch it when they come.
LONG_WAIT = 2400

# The shell leaves at 0.5 s, before the end of the 0.8 s "fire", which puts the cannon back to idle.
CANNON_FRAMES = {"idle": 2, "fire": 24}
CHICKEN_FRAMES = dict({"idle": 2, "jump": 6}, **{"%s%d" % (name, n): 6 for name in ("walk", "eat") for n in (1, 2, 3)})
EXPLOSION_FRAMES = {"run": 8}
GUY_FRAMES = {"walk": 4, "idle": 2, "signs1": 4, "signs2": 4, "signs3": 4}
CHAINS_FRAMES = {"loop": 4, "left": 10, "right": 10}
FIRE_FRAMES = {"run": 4, "off": 6}
PUFF_FRAMES = {"run": 8}
HEAD_FRAMES = {"run": 6, "flash": 4}
HEAD_FX_FRAMES = {"run": 6}
SUMMON_FRAMES = {"run": 12}
COLOURS = {"cannon": (70, 70, 80), "chicken": (240, 230, 200), "explosion": (250, 150, 40), "guy": (230, 120, 40),
           "chains": (120, 110, 100), "fire": (250, 120, 30), "dirt": (140, 110, 70), "smoke": (190, 190, 196),
           "head_1": (60, 110, 230), "head_2": (150, 70, 200), "summon": (200, 230, 255)}

TRAIL = "castle_shell_trail"
BLOCK_ID = "cannon_block"
CANNON_BLOCK = {"key": "tower_block_brea", "id": BLOCK_ID, "duration": 3,
                "animations_explotion": {"animations_file": "castle_explosion_anim.plist"}}
LORDS = ("lord_of_afterlife", "lord_of_afterlife_2")
BAR_ICON = "castle_lords_icon.png"
INTRO_LINES = {"LORDS_INTRO_BLUE": "The living come knocking at our gate.",
               "LORDS_INTRO_VIOLET": "Let them knock. None of them leaves."}
BATTLE_LINES = {"LORDS_BATTLE_1": "Your towers will crumble to dust!", "LORDS_BATTLE_2": "We have all eternity."}
END_LINES = {"LORDS_END_1": "Enough of this game.", "LORDS_END_2": "We come for you ourselves!"}
TAUNT_SIDES = {"taunt_left_blue": (380, 730), "taunt_right_blue": (640, 730), "taunt_left_violet": (380, 730),
               "taunt_right_violet": (640, 730)}


def blob(colour, letter):
    """A round figure with its letter that swells and turns with the animation."""
    def painter(animation, index, frames):
        t = index / max(1, frames - 1)

        def paint(c):
            grow = {"fire": 0.25, "jump": 0.2, "run": 0.3, "off": -0.6, "flash": 0.15, "left": -0.3,
                    "right": -0.3}.get(animation, 0.05)
            r = (min(c.w, c.h) / 2 - 3) * (0.75 + grow * t)
            tone = shade(colour, 1.0 + (0.35 if index % 2 == 0 and animation != "idle" else 0))
            c.ellipse(c.w / 2, c.h - 4, c.w / 3, 3, (0, 0, 0, 60))
            c.circle(c.w / 2, c.h / 2, max(2, r), tone, INK, 1.5)
            c.text(c.w / 2, c.h / 2, letter + ("" if animation == "idle" else animation[0]), c.h * 0.28,
                   (255, 250, 230), INK, 1)
        return paint
    return painter


def door(c):
    c.rect(4, 4, c.w - 8, c.h - 6, (110, 80, 50), INK, 2, radius=6)
    for x in (c.w / 3, 2 * c.w / 3):
        c.line([(x, 8), (x, c.h - 4)], INK, 1.5)
    c.circle(c.w / 2 + 8, c.h / 2, 4, (220, 190, 80), INK, 1)


def open_door(c):
    c.rect(4, 4, c.w - 8, c.h - 6, (40, 30, 26), INK, 2, radius=6)


def portal_mask(c):
    c.rect(2, 2, c.w - 4, c.h - 4, (90, 86, 80), INK, 1.5, radius=8)
    c.rect(14, 14, c.w - 28, c.h - 20, (30, 28, 26))


def statue_mask(c):
    c.polygon([(10, c.h - 2), (c.w - 10, c.h - 2), (c.w / 2 + 20, 10), (c.w / 2 - 20, 10)], (160, 160, 150), INK, 1.5)


def frames(content):
    sheet = content.sheet(SHEET, FOLDER)
    files = {}
    for name, stem, frames_by_animation, size, letter in (
            ("cannon", "castle_cannon", CANNON_FRAMES, (64, 52), "C"),
            ("chicken", "castle_chicken", CHICKEN_FRAMES, (26, 26), "h"),
            ("explosion", "castle_explosion", EXPLOSION_FRAMES, (64, 64), "X"),
            ("guy", "castle_traffic_guy", GUY_FRAMES, (36, 52), "T"),
            ("chains", "stage1_chains", CHAINS_FRAMES, (60, 80), "c"),
            ("fire", "stage1_fire_deco", FIRE_FRAMES, (28, 40), "F"),
            ("dirt", "stage1_bridge_dirt", PUFF_FRAMES, (30, 22), "d"),
            ("smoke", "stage1_bridge_smoke", PUFF_FRAMES, (34, 34), "s"),
            ("head_1", "lord_head_1", HEAD_FRAMES, (56, 56), "B"),
            ("head_2", "lord_head_2", HEAD_FRAMES, (56, 56), "V"),
            ("head_1_fx", "lord_head_1_fx", HEAD_FX_FRAMES, (70, 70), "b"),
            ("head_2_fx", "lord_head_2_fx", HEAD_FX_FRAMES, (70, 70), "v"),
            ("summon", "castle_summon", SUMMON_FRAMES, (60, 60), "S")):
        # The door's and the lords' files go by the names their code asks for.
        fixed = stem.startswith("stage1_") or stem.startswith("lord_head_")
        files[name] = stem + ("_animations.plist" if fixed else "_anim.plist")
        colour = COLOURS.get(name, COLOURS.get(name.replace("_fx", ""), (200, 200, 200)))
        figure_animations(content, sheet, stem, frames_by_animation, size, blob(colour, letter), files[name])
    sheet.add("big_berta_brea_proyectile.png", 14, 20, lambda c: c.ellipse(c.w / 2, c.h / 2, c.w / 2 - 1, c.h / 2 - 1,
                                                                             (40, 40, 44), INK, 1))
    sheet.add("castle_shell_trail.png", 12, 12, lambda c: c.circle(c.w / 2, c.h / 2, c.w / 2 - 1, (255, 200, 90, 210)))
    sheet.add("Stage1_door.png", 160, 140, door)
    sheet.add("Stage1_doorOpen.png", 150, 130, open_door)
    sheet.add("Stage1_portalMask.png", 120, 140, portal_mask)
    sheet.add("statue_mask.png", 150, 70, statue_mask)
    sheet.add(BAR_ICON, 40, 40, lambda c: c.circle(c.w / 2, c.h / 2, c.w / 2 - 2, COLOURS["head_2"], INK, 1.5))
    return files


def sounds(content):
    table = content.sounds
    for name, track in (("castle_cannon_load", audio.tone([220.0], 0.2, 0.35, sweep=1.5)),
                        ("castle_cannon_fire", audio.noise(0.3, 0.45, release=0.15, seed=61, smooth=0.4)),
                        ("castle_cannon_impact", audio.noise(0.4, 0.5, release=0.25, seed=62, smooth=0.7)),
                        ("level1_great_dwarf_door", audio.mix(audio.noise(1.2, 0.3, attack=0.2, release=0.4, seed=63,
                                                                          smooth=0.9),
                                                              audio.tone([70.0], 1.2, 0.3, sweep=0.8))),
                        ("lords_summon", audio.tone([330.0, 415.3], 0.6, 0.35, sweep=1.3)),
                        ("lords_arrive", audio.sequence([audio.tone([262.0], 0.15, 0.4), audio.tone([196.0], 0.3, 0.4)]))):
        table.add(name, track, "Fx/Levels", ("levels",))
        content.sound_list(SOUNDS, "Packs/Levels")[name] = True


def lords(content, sheet):
    def lord(key, name, colour):
        return Kind(key, name, "round", colour, 40, {
            "health": 300, "armor": 0, "speed": 20, "skulls": 5, "gold": 50, "walk_type": 1, "block_x_position": 10,
            "life_bar": {"x": 0, "y": 56, "size": 1}, "shadow": {"sprite": SHADOW_FRAME}, "height": 0,
            "skills": [{"key": "lords_death", "id": "lords_death"}]}, "Levels", dict(BASIC))

    units = settings_file(content, "units_settings.plist").setdefault(SECTION, {})
    files = []
    for kind in (lord(LORDS[0], "Blue Lord", COLOURS["head_1"]), lord(LORDS[1], "Violet Lord", COLOURS["head_2"])):
        files.append(add_kind_frames(content, sheet, kind, lambda *args: (lambda c: None)))
        units[kind.key] = unit_settings(content, kind)
    return files


def taunt(skill_id):
    blue = skill_id.endswith("blue")
    return {"key": "taunt", "id": skill_id, "tooltip_taunt_config": "taunt_boss", "taunt_sprite": BUBBLE,
            "tooltip_size": point(220, 0), "tooltip_anchor": point(0, 0), "position": point(*TAUNT_SIDES[skill_id]),
            "text": ["LORDS_INTRO_BLUE" if blue else "LORDS_INTRO_VIOLET"], "text_battle": sorted(BATTLE_LINES),
            "text_end": ["LORDS_END_1" if blue else "LORDS_END_2"]}


def objects(files):
    def animations(name):
        return {"animations_file": files[name]}

    summon = {"key": "fx_with_animation", "layer": "decals", "animations": animations("summon")}
    return [
        {"key": "cannon_darur", "id": "cannon_darur", "position": point(*CANNON), "create_animations_on_init": True,
         "animations": animations("cannon"), "position2": point(*CANNON_2),
         "animations_chickens": animations("chicken"), "animations_explotion": animations("explosion"),
         "cooldown": 6, "cooldown_chickens": 4, "action_time": 0.5, "enable_on_wave": 1,
         "update_cooldown_on_wave": 3, "cooldown_update": 4, "modifier": dict(CANNON_BLOCK),
         "particle": {"cooldown": 0.05, "object": {"type": TRAIL}},
         "sound_load": {"id": "castle_cannon_load"}, "sound_fire": {"id": "castle_cannon_fire"},
         "sound_impact": {"id": "castle_cannon_impact"}},
        {"key": "cannon_traffic_guy", "id": "traffic_guy_1", "position": point(*TRAFFIC_GUYS[0]),
         "create_animations_on_init": True, "animations": animations("guy"), "start_on_init": True,
         "cooldown_min": 2, "cooldown_max": 4, "cooldown_action_min": 1, "cooldown_action_max": 2,
         "fade_in": 0.5, "move_duration": 1.5, "move_distance": 80},
        {"key": "cannon_traffic_guy", "id": "traffic_guy_2", "position": point(*TRAFFIC_GUYS[1]),
         "create_animations_on_init": True, "animations": animations("guy"), "enable_on_wave": 2,
         "cooldown_min": 2, "cooldown_max": 4, "cooldown_action_min": 1, "cooldown_action_max": 2,
         "fade_in": 0.5, "move_duration": 1.5, "move_distance": -60},
        {"key": "lords_afterlife_controller", "id": "lords", "position": point(512, 700),
         "skills": [taunt(skill_id) for skill_id in sorted(TAUNT_SIDES)], "cooldown_taunt": 10, "trigger_wave": 2,
         "spawn_positions": [{"path": 0, "path_node": LORD_NODE}, {"path": 1, "path_node": LORD_NODE}],
         "effect": dict(summon), "effect_2": dict(summon, flipped_x=True), "spawn_delay": 2,
         "init_spawn_sound": {"id": "lords_summon"}, "spawn_sound": {"id": "lords_arrive"},
         "unit_1": LORDS[0], "unit_2": LORDS[1],
         "life_bar_boss": {"name": "LORDS_BAR_NAME", "icon_name": BAR_ICON, "animated": True, "intro_anim": True},
         "show_wave_flags_delay": 3, "win_level_delay": 2},
        {"key": "door_open", "id": "great_door", "position": point(*DOOR), "run_on_waves": True,
         "skills": [{"key": "door_open", "id": "door_open", "run_on_events": ["on_wave"]}]},
    ]


def build(content):
    files = frames(content)
    sounds(content)
    # The lords are units of the game's list: they load with every level, as the other units do.
    lord_files = lords(content, content.sheet(LORDS_SHEET, FOLDER))
    content.asset_group(GAME_LIST, ("common",), textures=[LORDS_SHEET], animations=lord_files)
    commons = settings_file(content, "commons_settings.plist")
    commons[TRAIL] = {"key": "fx_scale_fadeout", "single_frame": "castle_shell_trail.png", "fadeout": 0.3,
                      "scale_to": {"duration": 0.3, "to": 0.4}}
    for key, text in sorted(dict(INTRO_LINES, **BATTLE_LINES, **END_LINES).items()):
        content.text(key, text)
    content.text("LORDS_BAR_NAME", "Lords of the Afterlife")
    waves = [road_wave([spawn("grunt", 3, 40)]), road_wave([spawn("grunt", 3, 40)], road=1),
             dict(road_wave([spawn("grunt", 2, 40)]), interval=LONG_WAIT)]
    proving_ground(content, LEVEL, "Castle ground", holder_types={index: ARCHERS.level1 for index in range(len(HOLDERS))},
                   holders=HOLDERS, objects=objects(files), wave_list=waves,
                   # The lords' intro gives the interface and the wave flags when it ends.
                   mode_extras={"intro_cutscene": True})
    content.asset_group(GAME_LIST, ("level_%d" % LEVEL,), textures=[SHEET, RACE_SHEET, COMMON_SHEET],
                        animations=sorted(files.values()) + [ARCHERS.level1 + "_anim.plist", ARCHER_FILE,
                                                                          MUZZLE_FLASH_FILE],
                        sounds=[SOUNDS])
