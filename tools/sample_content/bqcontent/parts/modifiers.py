"""Modifier descriptions in the commons: the show-affected marker, the poison the poison tower's arrows carry
(with its bubbling effect, its sound and the burst when a poisoned unit dies) and one sample per modifier kind
the game has, with the looks of the stun, freeze, net, rage, aura and silence, which the level runner's
"modifier" command applies by name. The sample of the skill-data kind names no skill (units share no skill
ids), and that of the hit-watching kind is for a hero with the reflecting melee skill.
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
    "stun": {"duration": 2, "effects": [{"animations": {"animations_file": "modifier_stun_anim.plist"},
                                         "animation_loop": "loop", "position_type": 1, "fade_out": 0.2}]},
    "freeze": {"duration": 2, "rotate_unit": False,
               "effects": [{"animations": {"single_frame": "modifier_freeze_ice.png"}, "position_type": 4,
                            "fade_in": 0.2, "fade_out": 0.3}]},
    "stun_red_spin": {"duration": 2, "modifiers_not_remove": ["modifier_poison"],
                      "effects": [{"animations": {"single_frame": "modifier_net.png"}, "position_type": 2,
                                   "layer": "entities", "z": 1, "fade_in": 0.1, "fade_out": 0.2}]},
    "overtime_damage_mult": {"multiplier_per_tick": 0.1, "total_ticks": 5, "tick_time": 1.0, "duration": 10,
                             "effects": [{"animations": {"single_frame": "modifier_rage.png"}, "position_type": 0}]},
    "overtime_health_mult": {"multiplier_per_tick": 0.2, "total_ticks": 3, "tick_time": 1.0, "duration": 10,
                             "effects": [{"animations": {"single_frame": "modifier_rage.png"}, "position_type": 0}]},
    "overtime_damage_received_mult": {"multiplier_per_tick": [0.25, 0.3], "total_ticks": 4, "tick_time": 0.5,
                                      "duration": 4},
    "add_modifier_overtime": {"range": 120, "target_army": 0, "max_targets": 3, "tick_time": 1.0, "duration": 5,
                              "modifier": {"key": "damage_over_time", "id": "aura_sting", "damage": 2,
                                           "damage_type": 3, "duration": 1.5, "tick_time": 0.5},
                              "effects": [{"animations": {"single_frame": "modifier_aura_ring.png"},
                                           "position_type": 2, "layer": "decals", "fade_in": 0.2, "fade_out": 0.2}]},
    "add_modifier_overtime_heal": {"range": 120, "target_army": 1, "tick_time": 1.0, "duration": 5,
                                   "modifier": {"key": "heal", "id": "aura_heal", "duration": 1.5, "tick_time": 0.5,
                                                "healing_points_tick": 3},
                                   "effects": [{"animations": {"single_frame": "modifier_aura_ring.png"},
                                                "position_type": 2, "layer": "decals", "fade_in": 0.2,
                                                "fade_out": 0.2}]},
    "silence": {"duration": 3, "effects": [{"animations": {"single_frame": "modifier_silence.png"},
                                            "position_type": 1, "fade_in": 0.2, "fade_out": 0.2}]},
    "inactive": {"duration": 2},
    "invisible": {"duration": 2, "modifiers_not_remove": ["modifier_poison"]},
    "hide_shadow": {"duration": 3},
    "modifier_layer": {"duration": 3, "layer": "top", "z": 10},
    "damage_multiplier": {"multiplier": [1.5, 2.0], "duration": 5,
                          "effects": [{"animations": {"single_frame": "modifier_rage.png"}, "position_type": 0}]},
    "range_multiplier": {"multiplier": [1.2, 1.3], "duration": 5},
    "tower_improve_aim": {"multiplier": 1.25, "duration": 5,
                          "effect": {"animations": {"single_frame": "modifier_aura_ring.png"}, "position_type": 2,
                                     "layer": "decals", "fade_in": 0.2, "fade_out": 0.2}},
    "miss_chance": {"miss_chance": [0.3, 0.5], "duration": 4,
                    "effects": [{"animations": {"single_frame": "modifier_silence.png"}, "position_type": 1}]},
    "hero_mammoth_attack_speed_multiplier": {"multiplier": [0.8, 0.6], "duration": 5},
    "health_multiplier": {"multiplier": 1.5, "duration": 6},
    "receive_damage_multiplier": {"damage_receive_multiplier": [1.5, 2.0], "duration": 4},
    "accumulate_damage_modifier": {},
    "unit_extra_data": {"speed_factor": [0.7, 0.5], "gain_armor": [10, 20], "duration": 3},
    "eiskalt_frozen_throat_slow": {"speed_factor": 0.6, "duration": 2},
    "unit_skill_data": {"skills": [], "duration": 4},
    "instant_damage": {"damage_min": 5, "damage_max": 8, "damage_type": 1},
}
# Kinds whose samples keep only the effects they name: the poison's bubbles would hide what they show.
OWN_EFFECTS = {"shield", "overtime_damage_received_mult", "inactive", "invisible", "hide_shadow", "modifier_layer",
               "damage_multiplier", "range_multiplier", "tower_improve_aim", "miss_chance",
               "hero_mammoth_attack_speed_multiplier", "health_multiplier", "receive_damage_multiplier",
               "accumulate_damage_modifier", "unit_extra_data", "eiskalt_frozen_throat_slow", "unit_skill_data",
               "instant_damage"}
STUN_FRAMES = 6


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


def stars(index):
    """The stun's loop: three stars circling over a dazed head."""
    def paint(c):
        for star in range(3):
            angle = 2 * math.pi * (index / STUN_FRAMES + star / 3.0)
            x = c.w / 2 + math.cos(angle) * c.w * 0.36
            y = c.h / 2 + math.sin(angle) * c.h * 0.22
            c.star(x, y, 4.5, 2, fill=(255, 230, 90), outline=INK, width=0.8, turn=index * 0.5)
    return paint


def ice(c):
    """A block of ice round a frozen unit's feet."""
    c.polygon([(3, c.h - 3), (6, 8), (c.w / 2, 2), (c.w - 6, 10), (c.w - 3, c.h - 3)], (190, 230, 255, 150),
              (60, 120, 180, 220), 1.5)
    c.line([(c.w / 2 - 4, 8), (c.w / 2 + 2, c.h - 8)], (255, 255, 255, 200), 1.2)


def net(c):
    """A red spinning net wrapped round its catch."""
    c.circle(c.w / 2, c.h / 2, c.w / 2 - 2, (200, 40, 40, 60), (190, 30, 30, 240), 2)
    for step in range(-2, 3):
        offset = step * c.w / 6
        c.line([(c.w / 2 + offset - 10, 4), (c.w / 2 + offset + 10, c.h - 4)], (200, 40, 40, 220), 1.2)
        c.line([(c.w / 2 + offset + 10, 4), (c.w / 2 + offset - 10, c.h - 4)], (200, 40, 40, 220), 1.2)


def rage(c):
    """A red glow that swells as a fighter's anger stacks."""
    c.ellipse(c.w / 2, c.h / 2, c.w / 2 - 1, c.h / 2 - 1, (230, 60, 40, 90), (240, 90, 50, 200), 1.5)


def aura_ring(c):
    """The ring of an aura on the ground round its carrier."""
    c.ellipse(c.w / 2, c.h / 2, c.w / 2 - 2, c.h / 2 - 2, (140, 220, 255, 40), (140, 220, 255, 200), 2)


def silenced(c):
    """A speech bubble struck through."""
    c.ellipse(c.w / 2, c.h / 2 - 2, c.w / 2 - 2, c.h / 2 - 5, (250, 250, 250), INK, 1.2)
    c.line([(4, c.h - 4), (c.w - 4, 4)], (210, 40, 40), 2)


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
    for index in range(STUN_FRAMES):
        sheet.add("modifier_stun_loop_%04d.png" % (index + 1), 34, 16, stars(index))
    sheet.add("modifier_freeze_ice.png", 34, 30, ice)
    sheet.add("modifier_net.png", 40, 44, net)
    sheet.add("modifier_rage.png", 36, 36, rage)
    sheet.add("modifier_aura_ring.png", 120, 84, aura_ring)
    sheet.add("modifier_silence.png", 22, 18, silenced)
    content.plist("Animations/Fx/modifier_stun_anim.plist",
                  {"animations": {"modifier_stun_loop": frame_animation("modifier_stun_loop", STUN_FRAMES)}})
    content.plist("Animations/Fx/" + ANIMATIONS, {"animations": {
        "modifier_poison_loop": frame_animation("modifier_poison_loop", LOOP_FRAMES),
        "modifier_poison_burst": frame_animation("modifier_poison_burst", BURST_FRAMES),
    }})
    content.asset_group(GAME_LIST, ("common",), textures=[SHEET], animations=[ANIMATIONS, "modifier_stun_anim.plist"])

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
        if key not in OWN_EFFECTS and "effects" not in sample:
            sample["effects"] = [{k: v for k, v in poison_effect().items() if k != "sound"}]
        commons["modifier_sample_" + key] = sample
