"""Skill ground 16 (level 140): the tank hero's soldiers and ground slam, souls absorbed by a vampire, and a
warlord's taunts, on the skill-ground template with the lower road walked. Played with the tank as the hero
(the runner's --hero hero_tank).

The tank stands by the lower road and, as soon as it has deployed, sends its two troopers and its medic onto
the road behind it, one node further back and one lane over each; they hold the road there, and a fallen one
is replaced one cooldown later. When an enemy walks within five nodes of the tank's own node on the road, the
tank slams the ground: a shockwave at its feet strikes the enemies round it and leaves its mark. Once two enemies are
in its reach, it fires its cannon: three bursts, 0.2 s apart, in a row down the road on the side it faces. Vampires walk with the grunts: once hurt, a grunt dying
near one sends a soul orb from the body that heals it, at most one every 4 s. The warlord on the hill laughs
every 8 s with a line in a speech bubble, pulled back from the right edge of the screen; its battle lines come
with the first wave.
"""

import math

from .gui import GAME_LIST
from .settings import WALK_PATH, settings_file
from .skill_ground import ROADS_Y, figure_animations, point, proving_ground, road_wave, spawn
from .skill_ground_3 import SOLDIER_MELEE, STRIKE_FRAMES, END_FRAMES
from .towers import ARCHERS, ARCHER_FILE, COMMON_SHEET, INK, MUZZLE_FLASH_FILE, RACE_SHEET, proving_holder
from .units import ANIMATIONS as BASIC, SHADOW_FRAME, Kind, add_kind_frames, figure, unit_settings

LEVEL = 140
NAME = "skill ground 16"
SHEET = "skill_ground_16"
FOLDER = "Levels"
ROAD = ROADS_Y[0]
SECTION = "skill_ground_16"
HOLDER_TYPE = "sample_skill_16_holder"
# The tank by the road's lower lane: within reach of its nodes, so its soldiers and its slam find the road.
TANK_PLACE = (620, ROAD + 34)
# Build sites past the tank for the arrow towers that wear the vampires down and finish what gets by.
HOLDERS = ((560, ROAD - 70), (760, ROAD - 70), (840, ROAD + 80))
WARLORD = (840, 650)
LAUGH_FRAMES = 8
BUBBLE = "sample_taunt_bubble"
TROOPER = "sample_trooper"
MEDIC = "sample_medic"
VAMPIRE = "sample_vampire"
SHOCKWAVE_FILE = "sample_shockwave_anim.plist"
SHOCKWAVE_FRAMES = 5

# The orb heals through its modifier on arrival; it deals no damage.
ORB = {"type": "self_guided", "step": 300, "towards_unit": True, "damage_min": 0, "damage_max": 0,
       "animations": {"fixed_frame": "sample_orb.png"},
       "modifier": {"key": "heal", "id": "soul_heal", "target_army": 1, "healing_points": 20,
                    "healing_points_tick": 20, "tick_time": 0.1, "duration": 0.1}}
SOUL_ABSORB = {"key": "soul_absorb", "cooldown": 4, "range": 150, "target_army": 1, "fx": {"type": "sample_soul"},
               "orb": ORB, "orb_offset": point(0, 10), "orb_delay": 0.3}
TAUNT_LINES = {"TAUNT_1": "Your towers are matchwood!", "TAUNT_2": "I have eaten bigger armies for breakfast.",
               "TAUNT_3": "Run home while you still can!"}
BATTLE_LINES = {"TAUNT_B1": "Charge, my dogs!", "TAUNT_B2": "Not one of them gets past!"}
TAUNT = {"key": "taunt", "cooldown": 8, "tooltip_taunt_config": "taunt_boss", "taunt_sprite": BUBBLE,
         "tooltip_size": point(200, 0), "tooltip_anchor": point(0, 0), "position_unit_offset": point(60, 40),
         "text": sorted(TAUNT_LINES), "text_battle": sorted(BATTLE_LINES), "random_text": True,
         "taunt_remove_delay": 2, "animation_start": "laugh", "action_time": 0.1}


def ally(key, name, shape, colour, size, skills, extra=None, casts=None):
    settings = {"health": 60, "armor": 0, "speed": 60, "skulls": 0, "gold": 0, "walk_type": 0, "block_type": 0,
                "block_range": 60, "block_x_position": 10, "life_bar": {"x": 0, "y": int(size * 1.4), "size": 1},
                "shadow": {"sprite": SHADOW_FRAME}, "skills": skills}
    settings.update(extra or {})
    return Kind(key, name, shape, colour, size, settings, FOLDER, dict(BASIC, **(casts or {})))


UNITS = (
    ally(TROOPER, "Trooper", "knight", (90, 110, 70), 28, [{"key": "spawn"}, dict(SOLDIER_MELEE)],
         casts={"attack": STRIKE_FRAMES, "attackEnd": END_FRAMES}),
    Kind(VAMPIRE, "Vampire", "round", (120, 40, 70), 30,
         {"health": 150, "armor": 0, "speed": 30, "skulls": 1, "gold": 15, "walk_type": WALK_PATH,
          "block_x_position": 10, "life_bar": {"x": 0, "y": 42, "size": 1}, "shadow": {"sprite": SHADOW_FRAME},
          "height": 0, "skills": [SOUL_ABSORB]}, FOLDER, dict(BASIC)),
    # The warlord watches from the hill: nothing aims at it and it never leaves.
    ally("sample_warlord", "Warlord", "block", (110, 60, 50), 40, [TAUNT],
         {"walk_type": 2, "can_be_targeted": False, "health": 1000}, {"laugh": LAUGH_FRAMES}),
)


def cast_frame(kind, animation, index, frames):
    """The figure at rest with its act over it: a blade swung down, or the warlord's laugh shaking its head."""
    rest = Kind(kind.key, kind.name, kind.shape, kind.colour, kind.size, kind.settings, kind.folder, {"idle": 1})
    base = figure(rest, "idle", 0)
    t = index / max(1, frames - 1)

    def paint(c):
        base(c)
        cx, ground = c.w / 2, c.h - 3
        if animation == "laugh":
            shake = 2 * math.sin(4 * math.pi * t)
            c.ellipse(cx + shake, ground - kind.size * 0.9, 6, 3, (40, 20, 20), INK, 0.8)
            return
        angle = -math.pi / 2 + math.pi * 0.6 * (t if animation == "attack" else 1.0 - t)
        hand = (cx + 6, ground - kind.size * 0.6)
        c.line([hand, (hand[0] + 14 * math.cos(angle), hand[1] + 14 * math.sin(angle))], (200, 200, 210), 2)
    return paint


def shockwave(c):
    c.ellipse(c.w / 2, c.h / 2, c.w / 2 - 2, c.h / 2 - 2, (150, 120, 80, 120), (90, 70, 40, 220), 2)
    c.ellipse(c.w / 2, c.h / 2, c.w / 3, c.h / 3, None, (200, 170, 110, 200), 1.5)


def shockwave_ring(animation, index, frames):
    """The ring running out from the tank's feet."""
    def paint(c):
        t = (index + 1) / frames
        c.ellipse(c.w / 2, c.h / 2, (c.w / 2 - 2) * t, (c.h / 2 - 2) * t, None, (220, 190, 120, int(240 - 120 * t)), 3)
    return paint


def bubble(c):
    c.rect(1, 1, c.w - 2, c.h - 2, (250, 245, 230), INK, 1.5, radius=8)


def bubble_arrow(c):
    c.polygon([(1, c.h - 1), (c.w / 2, 1), (c.w - 1, c.h - 1)], (250, 245, 230), INK, 1)


def waves():
    """Vampires at the head of the grunts, so the towers wound them before the grunts fall round them."""
    return [road_wave([spawn(VAMPIRE, 1, 60), spawn("grunt", 4, 40)]),
            road_wave([spawn("grunt", 3, 40), spawn(VAMPIRE, 1, 40), spawn("grunt", 3, 40)]),
            road_wave([spawn(VAMPIRE, 1, 40), spawn("grunt", 5, 30)])]


def build(content):
    sheet = content.sheet(SHEET, "Gameplay/Levels")
    sheet.add("sample_shockwave.png", 70, 30, shockwave)
    figure_animations(content, sheet, "sample_shockwave", {"explode": SHOCKWAVE_FRAMES}, (140, 60), shockwave_ring,
                      SHOCKWAVE_FILE)
    sheet.add("sample_soul.png", 16, 20, lambda c: c.ellipse(c.w / 2, c.h / 2, c.w / 2 - 1, c.h / 2 - 1,
                                                             (200, 220, 255, 170)))
    sheet.add("sample_orb.png", 10, 10, lambda c: c.circle(c.w / 2, c.h / 2, c.w / 2 - 1, (180, 60, 200, 220), INK, 1))
    sheet.add(BUBBLE + ".png", 40, 30, bubble)
    sheet.add(BUBBLE + "_arrow.png", 14, 12, bubble_arrow)
    units = settings_file(content, "units_settings.plist").setdefault(SECTION, {})
    # The shockwave's animation goes with the tank, which fights on every level.
    files = [SHOCKWAVE_FILE]
    for kind in UNITS:
        files.append(add_kind_frames(content, sheet, kind, cast_frame))
        units[kind.key] = unit_settings(content, kind)

    commons = settings_file(content, "commons_settings.plist")
    # The slam's wave strikes the enemies within 70 points to the sides and 49 up and down, the three lanes of
    # the road beside the tank, and leaves the crater.
    commons["sample_shockwave"] = {"key": "fx_with_area_damage", "layer": "decals",
                                   "animations": {"animations_file": SHOCKWAVE_FILE}, "action_time": 0.1,
                                   "area": 140, "damage_min": 8, "damage_max": 12, "damage_type": 2, "army": 0,
                                   "fx_on_action": {"type": "sample_shockwave_mark", "layer": "decals"}}
    commons["sample_shockwave_mark"] = {"key": "decal_crater", "layer": "decals", "single_frame": "sample_shockwave.png",
                                        "destroy_with_duration": 1.0, "fadeout": 0.5}
    commons["sample_soul"] = {"key": "fx_with_animation", "single_frame": "sample_soul.png",
                              "destroy_with_duration": 0.5, "fadeout": 0.4}
    tooltips = settings_file(content, "tooltip_settings.plist")
    tooltips["taunt_boss"] = {"main_text": {"text": "", "horizontal_alignment": 1,
                                            "font": {"name": "Comic_Book.ttf", "size": 15,
                                                     "color": {"r": 67, "g": 61, "b": 56}}}}
    content.text("TEXT_TAUNT", "...")
    for key, text in sorted(dict(TAUNT_LINES, **BATTLE_LINES).items()):
        content.text(key, text)

    warlord = {"type": "sample_warlord", "is_unit": True, "army_type": 1, "add_on_init": True, "layer": "entities",
               "position": point(*WARLORD)}
    towers = settings_file(content, "towers_settings.plist")
    towers.setdefault("proving_grounds", {})[HOLDER_TYPE] = proving_holder(content, [
        {"action_type": "upgrade_tower", "action_key": ARCHERS.level1, "image": ARCHERS.icon,
         "ghost_image": ARCHERS.ghost}])
    proving_ground(content, LEVEL, "Skill ground 16", holder_types={index: HOLDER_TYPE for index in range(len(HOLDERS))},
                   holders=HOLDERS, objects=[warlord], wave_list=waves(), hero=TANK_PLACE)
    content.asset_group(GAME_LIST, ("common",), textures=[SHEET], animations=files)
    content.asset_group(GAME_LIST, ("level_%d" % LEVEL,), textures=[RACE_SHEET, COMMON_SHEET],
                        animations=[ARCHERS.level1 + "_anim.plist", ARCHER_FILE, MUZZLE_FLASH_FILE])
