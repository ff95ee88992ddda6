"""Skill ground 3 (level 112): melee on the skill-ground template. The barracks' footmen and the hero fight
grunts, a shieldbearer that dodges (sometimes striking back) and wears armour spikes, and a brute whose
blow cracks the ground and hits every footman round it. A drummer by the roads fidgets every 4 s.

The melee skills belong to the units themselves (grunts, footmen, the brute, the knight hero), so they fight
on every level; this part gives them their strike frames (long enough for the blow to land inside them), the
pops and the combat sound every melee blow uses.
"""

import math

from .. import audio
from .gui import GAME_LIST
from .settings import WALK_PATH, settings_file
from .skill_ground import ROADS_Y, figure_animations, proving_ground, road_wave, spawn
from .sounds import GAMEPLAY_LIST
from .towers import INK
from .units import HEROES, SHADOW_FRAME, UNIT_SHEET, UNITS, Kind, add_frames, animation_file, figure, unit_settings

LEVEL = 112
NAME = "skill ground 3"
SHEET = "skill_ground_3"
# Two holders sit just below the lower road, so barracks there rally on the road; the others are the
# template's places.
HOLDERS = ((300, ROADS_Y[0] + 40), (480, ROADS_Y[0] + 40), (740, 390), (420, 680), (620, 100), (860, 680))
BARRACKS_HOLDER = 0
HERO = (640, ROADS_Y[0] + 30)

# Frames of 0.033 s: a strike lasts 0.4 s (the hero's 0.6 s, room for its extra blow), its recovery 0.13 s.
STRIKE_FRAMES = 12
END_FRAMES = 4
HERO_STRIKE_FRAMES = 18
SOLDIER_MELEE = {"key": "melee", "damage_min": 2, "damage_max": 4, "cooldown": 1, "animation_start": "attack",
                 "action_time": 0.3, "animation_end": "attackEnd"}
HERO_MELEE = {"key": "melee", "damage_min": 8, "damage_max": 12, "cooldown": 1, "action_time": 0.25,
              "extra_hits": [0.2],
              "angle_animation": {"up": {"animation_start": "attackUp"}, "down": {"animation_start": "attackDown"},
                                  "lateral": {"animation_start": "attack"}}}
BRUTE_MELEE = dict(SOLDIER_MELEE, damage_min=3, damage_max=5, cooldown=2,
                   area={"max_units": 3, "range": 50, "centerOffset": {"x": 20, "y": 0},
                         "decal": {"type": "sample_crack"}})
DODGE = {"key": "dodge", "type": 2, "chance": 0.3, "dodge_percent": 0.5, "chance_attack": 0.2, "min_damage": 2,
         "max_damage": 3, "animation": "dodge", "animation_attack": "counter", "actions_time_attack": 0.2}
SPIKES = {"key": "spiked_armor", "damage": 2}
FIDGET = {"key": "unit_animation", "cooldown": 4, "animation_start": "fidget"}

SHIELDBEARER = Kind("sample_shieldbearer", "Shieldbearer", "round", (90, 110, 150), 30, {
    "health": 40, "armor": 0, "speed": 36, "skulls": 1, "gold": 10, "walk_type": WALK_PATH, "block_x_position": 10,
    "life_bar": {"x": 0, "y": 40, "size": 1}, "shadow": {"sprite": SHADOW_FRAME}, "height": 0,
    "death_sound": "grunt_death", "blood_decal_type": 1},
    "Enemies/Zidadez", {"walk": 6, "idle": 4, "death": 4, "attack": STRIKE_FRAMES, "attackEnd": END_FRAMES,
                        "dodge": 8, "counter": 10})
DRUMMER_FILE = "sample_drummer_anim.plist"
DRUMMER_POSITION = (130, 390)
POP_TEXTS = {"POP_MELEE_BAM": "Bam!", "POP_MELEE_WHACK": "Whack!", "POP_MELEE_THUD": "Thud!"}


def _strike(kind, animation, index, frames):
    """The figure standing, its blade swung from over the shoulder down in front of it (higher for "Up",
    lower for "Down"), raised back for the recovery, ducked aside for a dodge."""
    rest = Kind(kind.key, kind.name, kind.shape, kind.colour, kind.size, kind.settings, kind.folder,
                {"idle": 1, "walk": 6})
    if animation == "dodge":
        base = figure(rest, "walk", index % 6)
    else:
        base = figure(rest, "idle", 0)
    t = index / max(1, frames - 1)

    def paint(c):
        base(c)
        cx, mid = c.w / 2, c.h - 3 - kind.size * 0.55
        if animation == "dodge":
            c.ellipse(cx - 6, mid, 5, 9, (220, 220, 230), INK, 1.2)
            return
        if animation == "attackEnd":
            angle = -40 + 100 * t
        else:
            angle = 100 - 150 * min(1.0, t / 0.75)
        lift = {"attackUp": 8, "attackDown": -6}.get(animation, 0)
        length = kind.size * 0.7
        tip = (cx + length * math.cos(math.radians(angle)), mid - lift - length * math.sin(math.radians(angle)))
        c.line([(cx + 2, mid - lift), tip], (225, 225, 235), 3)
        if animation != "attackEnd" and 0.55 < t < 0.85:
            c.circle(tip[0], tip[1], 4, (255, 240, 160))
    return paint


def _add_strike(content, sheet, kind, strikes):
    """Frames for the kind's strike animations on its sheet, and their entries in its animation file."""
    w, h = kind.size + 12, int(kind.size * 1.25) + 12
    path = "Animations/%s/%s" % (kind.folder, kind.animation_file)
    animations = content.plist(path)["animations"]
    for animation, frames in sorted(strikes.items()):
        prefix = "%s_strike_%s" % (kind.key, animation)
        for index in range(frames):
            sheet.add("%s_%04d.png" % (prefix, index + 1), w, h, _strike(kind, animation, index, frames))
        animations["%s_%s" % (kind.key, animation)] = {"prefix": prefix, "fromIndex": 1, "toIndex": frames}


def _drummer(animation, index, frames):
    def paint(c):
        cx, ground = c.w / 2, c.h - 3
        c.ellipse(cx, ground, 12, 3, (0, 0, 0, 60))
        c.rect(cx - 9, ground - 16, 18, 14, (160, 60, 50), INK, 1.2, radius=3)
        c.circle(cx, ground - 24, 5, (230, 200, 160), INK, 1)
        beat = math.sin(math.pi * index / max(1, frames - 1)) if animation == "fidget" else 0.0
        c.line([(cx + 8, ground - 20), (cx + 2, ground - 16 - 10 * beat)], (90, 60, 40), 2)
    return paint


def units_and_effects(content):
    units = settings_file(content, "units_settings.plist")
    strikes = {"attack": STRIKE_FRAMES, "attackEnd": END_FRAMES}
    sheet = content.sheet(UNIT_SHEET, "Gameplay/Enemies")
    for kind in UNITS:
        if kind.key in ("grunt", "footman", "footman_2", "brute"):
            _add_strike(content, sheet, kind, strikes)
            group = "enemies" if kind.settings["walk_type"] == WALK_PATH else "allies"
            units[group][kind.key]["skills"].append(dict(BRUTE_MELEE if kind.key == "brute" else SOLDIER_MELEE))
    for kind in HEROES:
        if kind.key == "hero_knight":
            _add_strike(content, content.sheet(kind.key, "Gameplay/Heroes"), kind,
                        {"attack": HERO_STRIKE_FRAMES, "attackUp": HERO_STRIKE_FRAMES, "attackDown": HERO_STRIKE_FRAMES})
            units["heroes"][kind.key]["skills"].append(dict(HERO_MELEE))
            # The hero fights freely: its blow finds its own target within reach, and faces it.
            units["heroes"][kind.key].update({"block_type": 3, "rts_melee_range": 50})

    # The shieldbearer: its frames and file beside the other enemies'.
    add_frames(sheet, SHIELDBEARER)
    basic = Kind(SHIELDBEARER.key, SHIELDBEARER.name, SHIELDBEARER.shape, SHIELDBEARER.colour, SHIELDBEARER.size,
                 SHIELDBEARER.settings, SHIELDBEARER.folder, {"walk": 6, "idle": 4, "death": 4})
    content.plist("Animations/%s/%s" % (SHIELDBEARER.folder, SHIELDBEARER.animation_file), animation_file(basic))
    content.plist("Animations/units_anim.plist")["includes"][SHIELDBEARER.animation_file] = True
    _add_strike(content, sheet, SHIELDBEARER, {"attack": STRIKE_FRAMES, "attackEnd": END_FRAMES, "dodge": 8,
                                               "counter": 10})
    shieldbearer = unit_settings(content, basic)
    shieldbearer["skills"] = [dict(SOLDIER_MELEE), dict(DODGE), dict(SPIKES)]
    units["enemies"][SHIELDBEARER.key] = shieldbearer

    commons = settings_file(content, "commons_settings.plist")
    texts = [content.text(key, text) for key, text in sorted(POP_TEXTS.items())]
    commons["pop_melee"] = {"key": "pop", "layer": "top", "text": texts, "color_inside": [255, 255, 255],
                            "color_outside": [90, 30, 20], "y_adjust": 18.0}
    commons["pop_melee_large"] = dict(commons["pop_melee"], color_inside=[255, 210, 90], y_adjust=30.0)
    level_sheet = content.sheet(SHEET, "Gameplay/Levels")
    level_sheet.add("sample_crack.png", 70, 30, lambda c: [
        c.line([(6, 15), (22, 12), (34, 17), (48, 10), (64, 14)], (60, 45, 30), 2.5),
        c.line([(34, 17), (38, 26)], (60, 45, 30), 2), c.line([(22, 12), (18, 4)], (60, 45, 30), 2)])
    commons["sample_crack"] = {"key": "decal_crack", "layer": "decals", "single_frame": "sample_crack.png",
                               "destroy_with_duration": 3.0, "fadeout": 0.5}

    content.sounds.add("melee_hit_1", audio.noise(0.09, 0.4, seed=31, smooth=0.5), "Fx/Commons", ("commons",))
    content.sounds.add("melee_hit_2", audio.noise(0.11, 0.4, seed=47, smooth=0.65), "Fx/Commons", ("commons",))
    content.sounds.add_group("group_generic_combat", ["melee_hit_1", "melee_hit_2"], random=True, profile="fx")
    for name in ("melee_hit_1", "melee_hit_2"):
        content.sound_list(GAMEPLAY_LIST)[name] = True


def waves():
    def wave(road, spawns):
        return road_wave(spawns, road)
    # Enough grunts at the end that an undefended road costs every life.
    return [wave(0, [spawn("grunt", 3, 45), spawn("sample_shieldbearer", 1, 0)]),
            wave(0, [spawn("brute", 1, 90), spawn("grunt", 4, 40)]), wave(0, [spawn("grunt", 16, 30)])]


def build(content):
    units_and_effects(content)
    sheet = content.sheet(SHEET, "Gameplay/Levels")
    figure_animations(content, sheet, "sample_drummer", {"idle": 2, "fidget": 8}, (36, 44), _drummer, DRUMMER_FILE)
    units = settings_file(content, "units_settings.plist")
    units.setdefault("level_objects", {})["sample_drummer"] = {
        "info": {"display_name": content.text("UNIT_SAMPLE_DRUMMER_NAME", "Drummer")},
        "animations": {"animations_file": DRUMMER_FILE},
        "anchor": {"x": 0.5, "y": 0.05},
        "walk_type": 2,
        "can_be_targeted": False,
        "skills": [dict(FIDGET)],
    }
    drummer = {"type": "sample_drummer", "is_unit": True, "army_type": 1, "add_on_init": True, "layer": "entities",
               "position": {"x": DRUMMER_POSITION[0], "y": DRUMMER_POSITION[1]}}
    proving_ground(content, LEVEL, "Skill ground 3", holders=HOLDERS, objects=[drummer], wave_list=waves())
    # The hero waits by the lower road, behind the barracks, for what gets past the footmen.
    content.plist("Level/level%d_data.plist" % LEVEL)["hero_position"] = {"x": HERO[0], "y": HERO[1]}
    content.asset_group(GAME_LIST, ("level_%d" % LEVEL,), textures=[SHEET], animations=[DRUMMER_FILE])
