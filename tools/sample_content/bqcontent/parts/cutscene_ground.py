"""The cutscene grounds: three encounters' scenes on the skill-ground template.

Cave ground (187): the cave boss stands before its cave by the lower road. The level opens with its
introduction (three lines, the interface back at 10 s). When the second wave starts the ending plays: the camera
pans, the boss strikes the cave twice, vanishes, and a new boss bursts out along the middle road (path 6),
breaks the cave open and, 2 s after the interface is back, walks that road from its node 27.

Tavern ground (188): the tavern character drinks in its chair at the map's left edge, the waiter filling its
glass every second drink. The introduction says two lines; when the second wave starts the camera turns to the
tavern, the character says its last line, stands up, walks down the stairs and enters the lower road as a
fighter. Killed, it gives way to its defeated figure, which says two lines, is caged, and the level is won.

Ice ground (189): the sleeping ice queen and the hidden character open the level with their introductions;
the queen wakes 2 s after the first wave is fought off, her fighting self takes her place on the lower road and
the second wave comes at once. When the field is empty at the end, the hidden character's ending cages her and
wins the level.
"""

from types import SimpleNamespace

from .. import audio
from .gui import GAME_LIST
from .settings import settings_file
from .skill_ground import NODE_SPACING, ROADS_Y, figure_animations, point, proving_ground, road_wave, spawn
from .skill_ground_16 import BUBBLE
from .towers import ARCHERS, ARCHER_FILE, COMMON_SHEET, INK, MUZZLE_FLASH_FILE, RACE_SHEET
from .units import ANIMATIONS as BASIC, Kind, add_kind_frames, figure, unit_settings

LEVELS = ((187, "cave ground"), (188, "tavern ground"), (189, "ice ground"))
# Each ground as the level list takes it.
CAVE, TAVERN, ICE = (SimpleNamespace(LEVEL=level, NAME=name) for level, name in LEVELS)
SHEET = "cutscene_ground"
FOLDER = "Levels"
SECTION = "cutscene_ground"
MIDDLE_Y = 400
HOLDERS = ((300, 480), (520, 320), (740, 480), (620, 660), (420, 140))


def middle_road():
    """Path 6 and the yeti's path 5 of every ground: the middle road, right to left, and a short one up top."""
    count = int((1100 + 40) / NODE_SPACING) + 1

    def road(first_x, step, y, nodes):
        return {"subpaths": [[point(first_x + index * step, y + offset) for index in range(nodes)]
                             for offset in (0, 15, -15)], "metadata": {}}
    spare = road(-40, NODE_SPACING, ROADS_Y[0], 20)
    return [spare, spare, spare, road(-40, NODE_SPACING, 740, 40), road(1100, -NODE_SPACING, MIDDLE_Y, count)]


def line(delay, key):
    return {"delay": delay, "text": key}


def taunt(skill_id, keys, **extra):
    entry = {"key": "taunt", "id": skill_id, "type": 2, "tooltip_taunt_config": "taunt_boss", "taunt_sprite": BUBBLE,
             "tooltip_size": point(220, 0), "tooltip_anchor": point(0, 0), "position_unit_offset": point(40, 50),
             "text": list(keys)}
    entry.update(extra)
    return entry


TEXTS = {
    "CAVE_INTRO_1": "You found my cave.", "CAVE_INTRO_2": "Nobody leaves it.", "CAVE_INTRO_3": "Nobody!",
    "CAVE_OUT_1": "Enough! Wake up, brother!", "CAVE_TAUNT_1": "Rocks fall!",
    "TAVERN_INTRO_1": "Another round here!", "TAVERN_INTRO_2": "Those fools will never pass.",
    "TAVERN_GOODBYE": "Fine, I will do it myself.",
    "TAVERN_DEFEAT_1": "I only wanted a drink...", "TAVERN_DEFEAT_2": "Not the cage!",
    "QUEEN_INTRO_1": "Who disturbs my sleep?", "QUEEN_INTRO_2": "Leave, while you can.",
    "QUEEN_OUTRO_1": "Now you shall freeze!", "QUEEN_BATTLE_1": "Cold, so cold.",
    "HIDDEN_INTRO_1": "Psst, over here.", "HIDDEN_INTRO_2": "You did not see me.", "HIDDEN_END_1": "Hey, let me out!",
}

# --- the cave ground ---
CAVE_BOSS = "sample_cave_boss"
GREAT_T = "boss_great_t"
CAVE_FILE = "sample_breakable_cave_anim.plist"
CAVE_ANIMATIONS = {"idle": 1, "grieta1": 3, "grieta2": 3, "grieta3": 3, "idle2": 1, "idle3": 1, "idle4": 1,
                   "idle5": 1, "break": 4}
CAVE_PLACE = (200, 470)
HIT = {"sounds": [{"id": "cave_hit"}]}
CAVE_INTRO = {"key": "boss_great_t_cutscene_intro", "id": "intro", "type": 2, "run_on_events": ["on_level_start"],
              "show_wave_flags_delay": 0,
              "intro_taunts": [line(0, "CAVE_INTRO_1"), line(2, "CAVE_INTRO_2"), line(3, "CAVE_INTRO_3")]}
# The ending plays once, queued by a call when the second wave starts; the call stops the boss's own skills,
# so it comes once.
# The call and the walk-out are hand-overs: the level is not won before they have come, however long a stun
# keeps their speaker from them.
CAVE_CALL = {"key": "simple_animation", "id": "call_end", "type": 1, "wave_start": 2, "hand_over": True,
             "cooldown": 0.1,
             "animation": "idle", "enqueue_skills": [{"skillId": "end"}], "disable_skills_on_end": True}
CAVE_END = {"key": "boss_great_t_cutscene_end", "id": "end", "type": 2,
            "out_taunts": [line(0.5, "CAVE_OUT_1")],
            "sfx": {"sound_hit1": HIT, "sound_hit2": HIT, "sound_hit3": HIT, "sound_break": HIT}}

# --- the tavern ground ---
TAVERN_OWNER = "sample_tavern_owner"
LIGHTSEEKER = "lightseeker"
DEFEATED = "lightseeker_defeat"
CHAIR_FILE = "sample_tavern_chair_anim.plist"
WAITER_FILE = "sample_tavern_waiter_anim.plist"
WALKER_FILE = "sample_tavern_walker_anim.plist"
CHAIR_ANIMATIONS = {"idle": 1, "drink": 6, "idleEmptyGlass": 1, "standUp": 4, "idleOut": 1}
WAITER_ANIMATIONS = {"in": 4, "serve": 4, "out": 4}
WALKER_ANIMATIONS = {"walk": 4, "walkDown": 4, "climbDown": 6}
CAGE_FILE = "dizezu_cage_animations.plist"
CAGE_DECAL = "dizezu_cage_decal.png"
CONTROLLER = {"key": "lightseeker_controller", "id": "lightseeker_controller", "type": 1, "cooldown": 3,
              "drink_times": 2,
              "lightseeker_chair": {"animations": {"animations_file": CHAIR_FILE}},
              "lightseeker_waiter": {"animations": {"animations_file": WAITER_FILE}},
              "lightseeker_dummy": {"animations": {"animations_file": WALKER_FILE}},
              "lightseeker": {"key": LIGHTSEEKER, "path": {"path": 0, "subpath": 0, "node": 12},
                              "position": point(44, ROADS_Y[0]), "delay": 0.5}}
TAVERN_INTRO = {"key": "lightseeker_cutscene_intro", "id": "intro", "type": 2, "run_on_events": ["on_level_start"],
                "show_wave_flags_delay": 0}
TAVERN_MID = {"key": "lightseeker_cutscene_mid_game", "id": "mid", "type": 1, "wave_start": 2, "hand_over": True,
              "show_wave_flags_delay": 0}

# --- the ice ground ---
QUEEN = "sample_sleeping_queen"
FIGHTING_QUEEN = "winter_queen"
HIDDEN = "sample_hidden_character"
ICE_VERTICAL = "stage_22_ice_vertical_animations.plist"
ICE_EXPLOSION = "stage_22_ice_explotion_animations.plist"
QUEEN_WHITE = "winter_queen_white.png"
HIDDEN_FX = "sample_hidden_fx.png"
QUEEN_PLACE = (520, 470)
HIDDEN_PLACE = (860, 330)
QUEEN_INTRO = {"key": "winter_queen_cutscene_intro", "id": "intro", "type": 2, "run_on_events": ["on_level_start"],
               "show_wave_flags_delay": 0}
QUEEN_END = {"key": "winter_queen_cutscene_end", "id": "end", "type": 2, "trigger_wave": 1, "unit": FIGHTING_QUEEN,
             "path": 0, "path_node": 74, "show_wave_flags_delay": 0}
FX = {"key": "fx_with_animation", "single_frame": HIDDEN_FX, "destroy_with_duration": 1.5, "fadeout": 0.5}
HIDDEN_INTRO = {"key": "dezezez_cutscene_intro", "id": "intro", "type": 2, "run_on_events": ["on_level_start"],
                "show_wave_flags_delay": 0, "fx": FX}
HIDDEN_END = {"key": "dezezez_cutscene_end", "id": "end", "type": 2, "run_on_events": ["on_no_more_enemies"],
              "fx": FX}

SPEAKER = {"walk_type": 2, "can_be_targeted": False, "health": 1000, "skulls": 0, "gold": 0, "speed": 0}
FIGHTER = {"walk_type": 1, "armor": 0, "skulls": 1, "gold": 20, "life_bar": {"x": 0, "y": 46, "size": 1}}

UNITS = (
    Kind(CAVE_BOSS, "Cave boss", "block", (120, 110, 100), 36,
         dict(SPEAKER, army_type=0, skills=[taunt("taunt", ["CAVE_TAUNT_1"], animation_start="idle"), CAVE_INTRO, CAVE_CALL, CAVE_END]), FOLDER,
         dict(BASIC, idle2=2, idle3=2, shake1=3, shake2=3, speak_start=2, speak_loop=2, speak_end=2, speak2_start=2,
              speak2_loop=2, speak2_end=2)),
    Kind(GREAT_T, "Cave boss", "block", (140, 120, 105), 38,
         dict(FIGHTER, health=900, speed=25, skills=[{"key": "spawn"}]), FOLDER, dict(BASIC, spawn=4)),
    Kind(TAVERN_OWNER, "Tavern character", "knight", (150, 90, 60), 20,
         dict(SPEAKER, army_type=0,
              skills=[taunt("taunt_intro", ["TAVERN_INTRO_1", "TAVERN_INTRO_2"]),
                      taunt("taunt_cutscene", ["TAVERN_GOODBYE"]), TAVERN_INTRO, CONTROLLER, TAVERN_MID]),
         FOLDER, dict(BASIC)),
    Kind(LIGHTSEEKER, "Tavern character", "knight", (170, 100, 60), 28,
         dict(FIGHTER, health=40, speed=15, skills=[{"key": "spawn"},
                                                    {"key": "lightseeker_defeat", "id": "lightseeker_defeat"}]),
         FOLDER, dict(BASIC)),
    Kind(DEFEATED, "Tavern character", "knight", (120, 80, 60), 28,
         dict(SPEAKER, army_type=0, skills=[{"key": "spawn"},
                                            {"key": "lightseeker_cutscene_end", "id": "lightseeker_cutscene_end",
                                             "type": 2},
                                            taunt("taunt", ["TAVERN_DEFEAT_1", "TAVERN_DEFEAT_2"])]),
         FOLDER, dict(BASIC)),
    Kind(QUEEN, "Ice queen", "mage", (170, 210, 240), 34,
         dict(SPEAKER, army_type=1,
              skills=[taunt("taunt_intro", ["QUEEN_INTRO_1", "QUEEN_INTRO_2"]), taunt("taunt_outro", ["QUEEN_OUTRO_1"]),
                      taunt("taunt_battle", ["QUEEN_BATTLE_1"], type=1, cooldown=15, animation_start="taunt"), QUEEN_INTRO, QUEEN_END]),
         FOLDER, dict(BASIC, tauntIn=3, taunt=2, tauntOut=3, idleBreak=2)),
    Kind(FIGHTING_QUEEN, "Ice queen", "mage", (150, 200, 240), 34,
         dict(FIGHTER, health=150, speed=20, skills=[{"key": "spawn"}]), FOLDER, dict(BASIC)),
    Kind(HIDDEN, "Hidden character", "mage", (200, 120, 200), 24,
         dict(SPEAKER, army_type=1,
              skills=[taunt("taunt_intro", ["HIDDEN_INTRO_1", "HIDDEN_INTRO_2"]), taunt("taunt_end", ["HIDDEN_END_1"]),
                      HIDDEN_INTRO, HIDDEN_END]),
         FOLDER, dict(BASIC, **{"in": 4, "cutscene": 4})),
)


def extra_frame(kind, animation, index, frames):
    return figure(kind, animation, index)


def prop(colour):
    """A prop's frames: a block that swells and shrinks over its animation, darker for the later ones."""
    def painter(animation, index, frames):
        def paint(c):
            t = index / max(1, frames - 1)
            inset = 4 + 4 * t if animation in ("break", "out", "climbDown") else 4
            c.rect(inset, inset, c.w - 2 * inset, c.h - 2 * inset, colour, INK, 1.5, radius=3)
            if animation.startswith("grieta") or animation == "break":
                c.line([(c.w / 2, 6), (c.w / 2 + 6 * t, c.h - 6)], INK, 2)
        return paint
    return painter


def ice(animation, index, frames):
    def paint(c):
        t = index / max(1, frames - 1)
        c.polygon([(c.w / 2, 4 + 10 * (1 - t)), (c.w - 6, c.h - 4), (6, c.h - 4)], (210, 240, 255, 220), INK, 1)
    return paint


def build(content):
    sheet = content.sheet(SHEET, "Gameplay/Levels")
    figure_animations(content, sheet, "sample_breakable_cave", CAVE_ANIMATIONS, (90, 90), prop((110, 100, 90)),
                      CAVE_FILE)
    figure_animations(content, sheet, "sample_tavern_chair", CHAIR_ANIMATIONS, (40, 48), prop((150, 90, 60)),
                      CHAIR_FILE)
    figure_animations(content, sheet, "sample_tavern_waiter", WAITER_ANIMATIONS, (30, 44), prop((220, 220, 200)),
                      WAITER_FILE)
    figure_animations(content, sheet, "sample_tavern_walker", WALKER_ANIMATIONS, (30, 44), prop((170, 100, 60)),
                      WALKER_FILE)
    figure_animations(content, sheet, "dizezu_cage", {"in": 4, "loop": 2}, (60, 70), prop((90, 90, 100, 200)),
                      CAGE_FILE)
    figure_animations(content, sheet, "stage_22_ice_vertical", {"run": 4}, (30, 50), ice, ICE_VERTICAL)
    figure_animations(content, sheet, "stage_22_ice_explotion", {"run": 4}, (50, 40), ice, ICE_EXPLOSION)
    sheet.add(CAGE_DECAL, 60, 20, lambda c: c.ellipse(c.w / 2, c.h / 2, c.w / 2 - 1, c.h / 2 - 1, (60, 60, 70, 160)))
    sheet.add(QUEEN_WHITE, 46, 55, lambda c: c.ellipse(c.w / 2, c.h / 2, c.w / 2 - 2, c.h / 2 - 2, (255, 255, 255)))
    sheet.add(HIDDEN_FX, 40, 40, lambda c: c.circle(c.w / 2, c.h / 2, c.w / 2 - 1, (230, 160, 255, 200), INK, 1))
    units = settings_file(content, "units_settings.plist").setdefault(SECTION, {})
    files = []
    for kind in UNITS:
        files.append(add_kind_frames(content, sheet, kind, extra_frame))
        units[kind.key] = unit_settings(content, kind)
    # An animation file gives its animations the short names after their last underscore, so the cave boss's
    # "speak_*" and "speak2_*" would not come through it: the boss names each of its animations itself.
    boss = next(kind for kind in UNITS if kind.key == CAVE_BOSS)
    units[CAVE_BOSS]["animations"] = {"items": [{"key": name, "name": "%s_%s" % (CAVE_BOSS, name)}
                                                for name in sorted(boss.animations)]}
    for key, text in sorted(TEXTS.items()):
        content.text(key, text)
    content.sounds.add("cave_hit", audio.noise(0.4, 0.3, attack=0.01, release=0.2, seed=187, smooth=0.6),
                       "Fx/Levels", ("levels",))
    content.sounds.add("level22_winterqueen_awake", audio.tone([220.0, 330.0], 0.6, 0.3, sweep=0.3), "Fx/Levels",
                       ("levels",))
    # The cave ground's runs turn its new boss into the block ground's polymorph sheep (the level runner applies
    # that modifier by key), so the sheep's figure comes with the level.
    content.spawned_by_code(CAVE.LEVEL, "sheep")
    content.asset_group(GAME_LIST, ("common",), textures=[SHEET],
                        animations=files + [CAVE_FILE, CHAIR_FILE, WAITER_FILE, WALKER_FILE, CAGE_FILE, ICE_VERTICAL,
                                            ICE_EXPLOSION])

    def unit(key, place, **extra):
        army = next(kind.settings["army_type"] for kind in UNITS if kind.key == key)
        entry = {"type": key, "army_type": army, "is_unit": True, "add_on_init": True, "layer": "entities", "position": point(*place)}
        entry.update(extra)
        return entry

    towers = {index: ARCHERS.level1 for index in range(len(HOLDERS))}
    common = dict(holder_types=towers, holders=HOLDERS, mode_extras={"intro_cutscene": True},
                  more_paths=[path["subpaths"] for path in middle_road()])
    cave = {"key": "fx_with_animation", "id": "breakable_cave", "animations": {"animations_file": CAVE_FILE},
            "subtype": "idle", "destroy_after_anim": False, "position": point(*CAVE_PLACE)}
    proving_ground(content, 187, "Cave ground", wave_list=[road_wave([spawn("grunt", 3, 40)]),
                                                           road_wave([spawn("grunt", 3, 40)])],
                   objects=[cave, unit(CAVE_BOSS, (CAVE_PLACE[0] + 70, CAVE_PLACE[1] - 10), id="cave_boss",
                                       run_on_level_start=True)], **common)
    proving_ground(content, 188, "Tavern ground", wave_list=[road_wave([spawn("grunt", 3, 40)]),
                                                             road_wave([spawn("grunt", 2, 40)])],
                   objects=[unit(TAVERN_OWNER, (134, 450), id="tavern_owner", run_on_level_start=True)], **common)
    yeti = {"key": "yeti", "id": "yeti", "position": point(0, 0), "cooldown": 9999}
    # The second wave waits a minute on its own: the queen's awakening calls it first.
    proving_ground(content, 189, "Ice ground", wave_list=[road_wave([spawn("grunt", 2, 40)]),
                                                          dict(road_wave([spawn("grunt", 2, 40)]), interval=1800),
                                                          road_wave([spawn("grunt", 2, 40)])],
                   objects=[yeti, unit(QUEEN, QUEEN_PLACE, id="sleeping_queen", run_on_level_start=True),
                            unit(HIDDEN, HIDDEN_PLACE, id="hidden_character", run_on_level_start=True,
                                 run_no_more_enemies=True)], **common)
    for level, _ in LEVELS:
        content.asset_group(GAME_LIST, ("level_%d" % level,), textures=[RACE_SHEET, COMMON_SHEET],
                            animations=[ARCHERS.level1 + "_anim.plist", ARCHER_FILE, MUZZLE_FLASH_FILE])
