"""Modifier descriptions in the commons: the show-affected marker, the poison the poison tower's arrows carry
(with its bubbling effect, its sound and the burst when a poisoned unit dies) and one sample per modifier kind
the game has, which the level runner's "modifier" command applies by name.
"""

import math

from .. import audio
from .gui import GAME_LIST
from .settings import settings_file
from .sounds import GAMEPLAY_LIST

SHEET = "modifiers_common"
ANIMATIONS = "modifier_poison_anim.plist"
INK = (28, 22, 18)
POISON = (120, 200, 60)
LOOP_FRAMES = 6
BURST_FRAMES = 5

# The kinds the modifier factory makes, each with a sample description.
SAMPLES = {
    "damage_over_time": {"damage": [3, 5, 7], "damage_type": 3, "tick_time": 0.5, "duration": 3},
    "heal": {"healing_points": [20, 40, 60], "healing_points_tick": 5, "tick_time": 1.0, "duration": 4},
    "damage_armor_over_time": {"armor_damage": [5, 10, 15], "armor_type": 0, "tick_time": 1.0, "duration": 3},
    "winter_lord_damage_over_time": {"damage": [2, 4, 6], "damage_type": 1, "tick_time": 0.5, "duration": 3},
    "shield": {"shield_type": 1, "block_damage_total": 60, "duration": 10},
}


def bubbles(index):
    """The poison's loop: three bubbles rising and swelling round the unit's middle."""
    def paint(c):
        for bubble in range(3):
            phase = (index / LOOP_FRAMES + bubble / 3.0) % 1.0
            x = c.w / 2 + math.sin(2 * math.pi * (phase + bubble * 0.3)) * c.w * 0.28
            y = c.h - 4 - phase * (c.h - 10)
            radius = 2 + 3 * math.sin(math.pi * phase)
            c.circle(x, y, radius, POISON + (int(230 * (1 - phase * 0.5)),), (50, 90, 30, 200), 1)
    return paint


def burst(index):
    """A green splash that spreads and fades when a poisoned unit dies."""
    def paint(c):
        progress = (index + 1) / BURST_FRAMES
        alpha = int(230 * (1 - progress * 0.8))
        c.ellipse(c.w / 2, c.h / 2, c.w / 2 * progress, c.h / 2 * progress, POISON + (alpha,), (50, 90, 30, alpha), 2)
        for ray in range(6):
            angle = 2 * math.pi * ray / 6
            c.circle(c.w / 2 + math.cos(angle) * c.w * 0.4 * progress, c.h / 2 + math.sin(angle) * c.h * 0.4 * progress,
                     3, (90, 170, 40, alpha))
    return paint


def marker(c):
    """An arrow pointing down at a unit or tower the next upgrade would reach."""
    c.polygon([(c.w / 2 - 9, 2), (c.w / 2 + 9, 2), (c.w / 2 + 9, 12), (c.w - 2, 12), (c.w / 2, c.h - 2), (2, 12),
               (c.w / 2 - 9, 12)], (250, 220, 60), INK, 1.5)


def frame_animation(prefix, frames):
    return {"prefix": prefix, "fromIndex": 1, "toIndex": frames}


def poison_effect():
    return {
        "animations": {"animations_file": ANIMATIONS},
        "animation_loop": "loop",
        "fade_in": 0.2,
        "fade_out": 0.3,
        "position_type": 0,
        "sound": {"id": "poison_hiss_sound"},
    }


def build(content):
    sheet = content.sheet(SHEET, "Gameplay/Common")
    for index in range(LOOP_FRAMES):
        sheet.add("modifier_poison_loop_%04d.png" % (index + 1), 28, 36, bubbles(index))
    for index in range(BURST_FRAMES):
        sheet.add("modifier_poison_burst_%04d.png" % (index + 1), 64, 44, burst(index))
    sheet.add("modifier_show_affected.png", 26, 30, marker)
    content.plist("Animations/Fx/" + ANIMATIONS, {"animations": {
        "modifier_poison_loop": frame_animation("modifier_poison_loop", LOOP_FRAMES),
        "modifier_poison_burst": frame_animation("modifier_poison_burst", BURST_FRAMES),
    }})
    content.asset_group(GAME_LIST, ("common",), textures=[SHEET], animations=[ANIMATIONS])

    content.sounds.add("poison_hiss_sound", audio.noise(0.35, 0.25, attack=0.05, release=0.2, seed=41, smooth=0.6),
                       "Fx/Commons", ("commons",), volume=0.6)
    content.sound_list(GAMEPLAY_LIST)["poison_hiss_sound"] = True

    commons = settings_file(content, "commons_settings.plist")
    commons["modifier_show_affected"] = {
        "key": "modifier_show_affected", "duration": 1.5,
        "effects": [{"animations": {"single_frame": "modifier_show_affected.png"}, "position_type": 1,
                     "fade_in": 0.15, "fade_out": 0.2,
                     "scale_animation": {"scale_init": 0.9, "scale_to": 1.1, "duration": 0.4, "scale_to_init": True}}],
    }
    commons["fx_poison_burst"] = {"key": "fx_with_animation", "layer": "decals",
                                  "animations": {"items": [{"key": "run", "name": "modifier_poison_burst"}]}}
    # A poisoned unit that dies splashes its poison on the enemies round it.
    commons["modifier_poison"] = {
        "key": "damage_over_time", "id": "modifier_poison", "tick_time": 0.5, "duration": 2,
        "damage": [2, 3, 4], "damage_type": 3,
        "effects": [poison_effect()],
        "on_unit_death": {"area_damage": {"damage": [4, 6, 8], "range": 70, "damage_type": 3, "army_type": 0,
                                          "max_units": 3, "fx": {"type": "fx_poison_burst"}}},
    }
    for key, values in SAMPLES.items():
        sample = {"key": key}
        sample.update(values)
        if key != "shield":
            sample["effects"] = [{k: v for k, v in poison_effect().items() if k != "sound"}]
        commons["modifier_sample_" + key] = sample
