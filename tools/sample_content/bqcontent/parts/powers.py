"""The player's powers: the power bar's strips and buttons (soul impact, melee and support reinforcements, the
hero's ultimate and the power-up items), their door, sounds and tooltip, and the demons the reinforcements
call.

Each button is a round frame in the power's colour with a picture of what it calls: the reinforcements two
horns, the support a staff, the soul impact a swirl, the ultimate a sword, the items a bomb, a flame and a
snowflake. A cooling button is covered by its dark mask, which empties downwards as the cooldown runs. The
melee reinforcement brings two goonies (small red horned figures) that stand on the road and block; the
upgrades turn them into trained goonies, guards or tridents, and may add a big pit lord.
"""

import math

from ..art import shade
from .gui import GAME_BASE_LIST, GAME_LIST, flat_box
from .settings import settings_file
from .sounds import INTERFACE_LIST
from .strike_ground import SPECTRE, STRIKE
from .units import SHADOW_FRAME, SOLDIER_ANIMATIONS, Kind, add_frames, animation_file, figure, unit_settings
from .. import audio

INK = (28, 22, 18)
SHEET = "powers"
FOLDER = "Reinforcement"
BUTTON = 64
DOOR_FRAMES = 6
DOOR_ANIMATIONS = "powers_portrait_door_animations.plist"
STRIP = (260, 92)
TOOLTIP_STYLE = "tutorial_power_tooltip"

# Button art: name, ring colour and the picture's painter name.
BUTTONS = {
    "soul": ((120, 200, 230), "swirl"),
    "reinforcement": ((200, 60, 40), "horns"),
    "support": ((120, 80, 170), "staff"),
    "ultimate": ((60, 90, 170), "sword"),
    "bomb": ((70, 70, 80), "bomb"),
    "fire": ((230, 120, 30), "flame"),
    "freeze": ((120, 190, 240), "flake"),
}
# The other items of the special weapons room: each bought and equipped one has its button on the power bar.
# What each does is described in power_items, with the juggernaut, the souls in a can and the wrath.
OTHER_ITEMS = {
    "BQ7_POWER_UP_DRILL_MINE": ("drill_mine", "Drill Mine", (150, 130, 90)),
    "BQ7_POWER_UP_RING_OF_CONTROL": ("ring", "Ring of Control", (200, 170, 60)),
    "BQ7_POWER_UP_SOUL_SIPHON": ("siphon", "Soul Siphon", (100, 170, 150)),
    "BQ7_POWER_UP_THIEF_GOBLIN": ("thief", "Thief Goblin", (90, 150, 60)),
    "BQ7_POWER_UP_PARTY_SARCOPHAGUS": ("sarcophagus", "Party Sarcophagus", (190, 160, 100)),
    "BQ7_POWER_UP_HEALING_POTION": ("potion", "Healing Potion", (200, 80, 120)),
}
BUTTONS.update({name: (colour, "crate") for name, _title, colour in OTHER_ITEMS.values()})
# The melee reinforcement's mask has its own name: the button draws its bar 2 points to the left.
MELEE_MASK = "power_reinforcement_portrait_0001.png"

BURN = {"type": "modifier_sample_damage_over_time", "id": "trident_burn"}
DEMON = {"armor": 0, "speed": 60, "skulls": 0, "gold": 0, "walk_type": 0, "block_type": 0, "block_range": 60,
         "block_x_position": 10, "life_bar": {"x": 0, "y": 36, "size": 1}, "shadow": {"sprite": SHADOW_FRAME}}
SPAWN = {"key": "spawn"}
# The strike lands within the four frames of the attack.
MELEE = {"key": "melee", "id": "melee", "damage_min": 3, "damage_max": 5, "cooldown": 1, "animation_start": "attack",
         "action_time": 0.1}
COMBUSTION = {"key": "area_modifier_death", "id": "infernal_combustion", "level": 0, "range": 60,
              "modifier": {"type": "modifier_sample_damage_over_time"}, "max_units": 3}
NOVA = dict(COMBUSTION, id="infernal_nova", range=90)
SPEAR = {"type": "parabole", "t1": 18, "step": 30, "g": -1.5, "towards_unit": True, "damage_min": 3, "damage_max": 6,
         "damage_type": 0, "animations": {"fixed_frame": "power_trident_spear.png"}, "rotation": {"type": 1}}
TRIDENT_SHOT = {"key": "range_unit", "id": "trident_shot", "range": 140, "cooldown": 1.5, "action_time": 0.2,
                "animation_start": "attack", "shoot_position": {"x": 0, "y": 20}, "proyectile": SPEAR,
                "proyectile_flaming": dict(SPEAR, animations={"fixed_frame": "power_trident_spear_flaming.png"})}
# Death animations the upgrades switch to: a prefix followed by "Death".
DEATH_PREFIXED = {"infernalCombustionDeath": 4, "infernalNovaDeath": 4}


def demon(key, name, shape, colour, size, health, skills, extra=None, animations=None):
    settings = dict(DEMON, health=health, skills=[SPAWN] + skills)
    settings.update(extra or {})
    return Kind(key, name, shape, colour, size, settings, FOLDER, dict(SOLDIER_ANIMATIONS, **(animations or {})))


TRIDENTS = demon("demons_hellion_tridents", "Hellion Trident", "knight", (150, 40, 50), 30, 90, [TRIDENT_SHOT, MELEE], {
    "animations_flaming": {"animations_file": "demons_flaming_trident_anim.plist"},
    "modifier_burn": BURN, "shadow": {"sprite": SHADOW_FRAME, "sprite_flaming": "power_flaming_shadow.png"}})
DEMONS = (
    demon("demons_goonies", "Goonie", "round", (200, 60, 40), 26, 50, [MELEE, COMBUSTION], animations=DEATH_PREFIXED),
    demon("demons_goonies_trained", "Trained Goonie", "round", (170, 40, 30), 28, 80, [MELEE, COMBUSTION]),
    demon("demon_guards", "Demon Guard", "block", (120, 30, 30), 32, 120, [MELEE, COMBUSTION, NOVA],
          {"armor": 20}, DEATH_PREFIXED),
    TRIDENTS,
    demon("demons_flaming_trident", "Flaming Trident", "knight", (230, 110, 30), 30, 90, [TRIDENT_SHOT, MELEE]),
    demon("demons_pit_lord", "Pit Lord", "block", (90, 20, 20), 44, 250, [MELEE]),
    demon("dizezu_disciple_level1", "Disciple", "knight", (120, 80, 170), 28, 70, [MELEE]),
)


def picture(kind):
    """The painter of a button's picture (the portrait), centred."""
    def paint(c):
        cx, cy = c.w / 2, c.h / 2
        if kind == "swirl":
            points = [(cx + math.cos(t / 4) * t, cy + math.sin(t / 4) * t) for t in range(2, 22)]
            c.line(points, (200, 240, 255), 3)
        elif kind == "horns":
            for side in (-1, 1):
                c.polygon([(cx + side * 4, cy + 6), (cx + side * 16, cy - 14), (cx + side * 10, cy + 8)],
                          (240, 220, 200), INK, 1)
            c.circle(cx, cy + 8, 9, (200, 60, 40), INK, 1)
        elif kind == "staff":
            c.line([(cx - 10, cy + 16), (cx + 8, cy - 14)], (150, 100, 60), 3)
            c.circle(cx + 9, cy - 15, 5, (200, 160, 255), INK, 1)
        elif kind == "sword":
            c.line([(cx, cy + 18), (cx, cy - 16)], (220, 220, 230), 4)
            c.line([(cx - 9, cy + 8), (cx + 9, cy + 8)], (180, 150, 60), 3)
        elif kind == "bomb":
            c.circle(cx, cy + 3, 13, (40, 40, 46), INK, 1.5)
            c.line([(cx + 8, cy - 8), (cx + 13, cy - 15)], (200, 160, 80), 2)
        elif kind == "crate":
            c.rect(cx - 12, cy - 10, 24, 22, (170, 130, 80), INK, 1.5, radius=3)
            c.line([(cx - 12, cy), (cx + 12, cy)], INK, 1)
        elif kind == "juggernaut":
            c.rect(cx - 12, cy - 10, 24, 24, (110, 120, 130), INK, 1.5, radius=3)
            c.text(cx, cy + 2, "J", 14, (250, 250, 240), INK, 1)
        elif kind == "can":
            c.rect(cx - 9, cy - 6, 18, 22, (170, 170, 190), INK, 1.2, radius=2)
            c.circle(cx, cy - 12, 5, (230, 60, 90))
        elif kind == "wrath":
            c.ellipse(cx, cy + 2, 15, 13, (70, 140, 40), INK, 1.5)
            c.circle(cx - 6, cy - 2, 3, (220, 255, 120))
            c.circle(cx + 6, cy - 2, 3, (220, 255, 120))
        elif kind == "flame":
            c.polygon([(cx - 12, cy + 14), (cx, cy - 18), (cx + 12, cy + 14)], (250, 150, 30), INK, 1)
            c.polygon([(cx - 5, cy + 14), (cx, cy - 4), (cx + 5, cy + 14)], (255, 230, 90))
        else:
            for ray in range(3):
                angle = math.pi * ray / 3
                dx, dy = math.cos(angle) * 16, math.sin(angle) * 16
                c.line([(cx - dx, cy - dy), (cx + dx, cy + dy)], (235, 250, 255), 3)
    return paint


def portrait(colour, kind):
    def paint(c):
        c.circle(c.w / 2, c.h / 2, c.w / 2 - 4, shade(colour, 0.45))
        picture(kind)(c)
    return paint


def ring(colour, width, alpha=255):
    def paint(c):
        c.circle(c.w / 2, c.h / 2, c.w / 2 - 3, None, colour + (alpha,), width)
    return paint


def mask(c):
    c.circle(c.w / 2, c.h / 2, c.w / 2 - 4, (0, 0, 0, 160))


def door_frame(index):
    """Two wooden leaves that part as the door opens."""
    gap = (BUTTON / 2) * index / (DOOR_FRAMES - 1)

    def paint(c):
        for side in (-1, 1):
            x0 = c.w / 2 + side * gap
            x1 = x0 - side * (c.w / 2 - 4)
            left, right = min(x0, x1), max(x0, x1)
            if right - left > 1:
                c.rect(left, 4, right - left, c.h - 8, (110, 70, 40), INK, 1)
    return paint


def strip(c):
    c.rect(0, 0, c.w, c.h, (60, 44, 36, 220), INK, 2)


def spear(colour):
    def paint(c):
        c.line([(1, c.h / 2), (c.w - 1, c.h / 2)], colour, 2)
    return paint


def button_frames(name):
    """The settings keys of a button's frames."""
    masked = MELEE_MASK if name == "reinforcement" else "power_%s_mask.png" % name
    return {"power_frame_normal": "power_%s_0001.png" % name, "power_frame_selected": "power_%s_0002.png" % name,
            "power_frame_enabled": "power_%s_0003.png" % name, "power_mask": masked,
            "power_portrait": "power_%s_portrait.png" % name}


def power(content, name, title, description, settings):
    entry = dict(button_frames(name), info={"name": content.text("POWER_%s_NAME" % name.upper(), title),
                                            "description": content.text("POWER_%s_DESCRIPTION" % name.upper(),
                                                                        description)})
    entry.update(settings)
    return entry


# How long the fire item's patch lies on the road.
FIRE_SECONDS = 4.0


def reinforcement_settings(content):
    """The three main powers and the power-up items of the power bar."""
    # The main powers have no count: they only cool down.
    reinforce = {"type": 2, "on_path": True, "init_closed": True, "infinite": True}
    items = {"infinite": False, "cooldown": 3}
    # The bomb falls on the tapped point in 0.65 s (t1 / step), and its blast reaches the 26 points an enemy
    # walks meanwhile along a road that runs up the screen (the ellipse is 0.7 times as high as wide).
    bomb = {"type": "parabole", "t1": 20, "step": 30, "g": -2.5, "towards_floor": True, "damage_area": 110,
            "damage_min": 20, "damage_max": 30, "damage_type": 2, "explode_units": False,
            "animations": {"fixed_frame": "power_bomb_shell.png"}, "rotation": {"type": 2, "angle": 540}}
    freeze = dict(bomb, damage_min=1, damage_max=2, modifier={"type": "modifier_sample_freeze"},
                  animations={"fixed_frame": "power_freeze_shell.png"})
    return {
        # The soul impact: a rain of strikes on the road where it is cast (its controller is the commons entry).
        "power_soul_impact": power(content, "soul", "Soul Impact", "Calls the souls down on the enemies.",
                                   {"type": 2, "cooldown": 30, "init_closed": True, "on_path": True,
                                    "infinite": True, "object": {"type": "power_soul_impact"}}),
        "reinforcement_melee": power(content, "reinforcement", "Reinforcements", "Two demons join the fight.",
                                     dict(reinforce, cooldown=10, object={"type": "power_reinforcement_melee"})),
        "reinforcement_support": power(content, "support", "Disciple", "A disciple joins the fight.",
                                       dict(reinforce, cooldown=20, object={"type": "power_reinforcement_support"})),
        "power_ups": {
            "BQ7_POWER_UP_BOMB": power(content, "bomb", "Bomb", "A bomb falls where you tap.",
                                       dict(items, type=3, power_up_type="BQ7_POWER_UP_BOMB", proyectile=bomb)),
            # The patch burns what walks through it: laid on the road ahead of the enemies, as its text says.
            "BQ7_POWER_UP_VALYRIAN_FIRE": power(content, "fire", "Fire",
                                                "The road burns for 4 seconds where you tap: lay it ahead of the "
                                                "enemies.",
                                                dict(items, type=2, power_up_type="BQ7_POWER_UP_VALYRIAN_FIRE",
                                                     on_path=True, object=[{"type": "power_fire_patch", "layer": "decals"},
                                                                           {"type": "power_fire_burn"}])),
            "BQ7_POWER_UP_FREEZE_MINION": power(content, "freeze", "Freeze", "The enemies where you tap freeze.",
                                                dict(items, type=3, power_up_type="BQ7_POWER_UP_FREEZE_MINION",
                                                     proyectile=freeze)),
        },
    }


def soul_impact_settings():
    """The soul impact's controller: three strikes 0.3 s apart, the first on the point and the others on enemies
    near it, and what each of the eight soul-impact upgrades changes."""
    strike = {key: value for key, value in STRIKE.items() if key != "achievements_on_kill"}
    called = dict(SPECTRE, damage_min=10, damage_max=16)
    return {
        "key": "power_soul_impact",
        "object": {"key": "rain_controller", "destination_type": 1, "width": 90, "max_effects": 3, "delay": 0.3,
                   "layer": "top", "effect": strike},
        "extra_impacts": {"max_effects": 5},
        "soul_shockwaves": {"modifiers": {"key": "damage_over_time", "id": "soul_shock", "damage": 2,
                                          "tick_time": 0.5, "duration": 2.0}},
        "call_damned": {"proyectile": called, "max_spectres": 3, "range": 220},
        "extra_spectres": {"max_spectres": 5},
        "fear_damned": {"modifier": {"key": "damage_over_time", "id": "soul_fear", "damage": 1, "tick_time": 1.0,
                                     "duration": 3.0}},
        "soul_echoes": {"chance": 0.3, "delay": 0.25},
        "feast_damned": {"cooldown_reduce": 4.0},
        "soul_storm": {"extra_effects": 3, "delay": 0.5, "init_delay": 1.0},
        "sound_release": {"id": "soul_impact_release"},
    }


def build(content):
    sheet = content.sheet(SHEET, "Gameplay/Gui")
    for name, (colour, kind) in sorted(BUTTONS.items()):
        frames = button_frames(name)
        sheet.add(frames["power_frame_normal"], BUTTON, BUTTON, ring(colour, 4))
        sheet.add(frames["power_frame_selected"], BUTTON, BUTTON, ring((250, 230, 120), 6))
        sheet.add(frames["power_frame_enabled"], BUTTON, BUTTON, ring(shade(colour, 1.4)[:3], 2, 200))
        sheet.add(frames["power_mask"], BUTTON, BUTTON, mask)
        sheet.add(frames["power_portrait"], BUTTON, BUTTON, portrait(colour, kind))
    for index in range(DOOR_FRAMES):
        sheet.add("powers_portrait_door_%04d.png" % (index + 1), BUTTON, BUTTON, door_frame(index))
    content.plist("Animations/GUI/" + DOOR_ANIMATIONS, {"animations": {
        "powers_portrait_door_run": {"prefix": "powers_portrait_door", "fromIndex": 1, "toIndex": DOOR_FRAMES}}})
    sheet.add("power_base.png", STRIP[0], STRIP[1], strip)
    sheet.add("power_dizezu_frame_door.png", BUTTON, BUTTON, door_frame(0))
    sheet.add(TOOLTIP_STYLE + ".png", 64, 48, flat_box((236, 218, 176)))
    sheet.add(TOOLTIP_STYLE + "_arrow.png", 20, 12,
              lambda c: c.polygon([(0, 0), (c.w, 0), (c.w / 2, c.h)], (190, 160, 110)))
    sheet.add("power_bomb_shell.png", 16, 16, lambda c: c.circle(8, 8, 7, (40, 40, 46), INK, 1))
    sheet.add("power_freeze_shell.png", 16, 16, lambda c: c.circle(8, 8, 7, (150, 210, 250), INK, 1))
    sheet.add("power_fire_patch.png", 70, 30, lambda c: c.ellipse(35, 15, 33, 13, (250, 120, 30, 170), INK, 1))
    sheet.add("power_trident_spear.png", 20, 4, spear((200, 200, 210)))
    sheet.add("power_trident_spear_flaming.png", 20, 4, spear((250, 140, 40)))
    sheet.add("power_flaming_shadow.png", 26, 9, lambda c: c.ellipse(13, 4.5, 12, 3.5, (160, 60, 0, 110)))
    content.text("NEW_POWER", "New power!")

    settings_file(content, "power_settings.plist").update(reinforcement_settings(content))
    commons = settings_file(content, "commons_settings.plist")
    commons["power_reinforcement_melee"] = {"key": "power_reinforcement_melee", "pit_lord_chance": 0.25,
                                            "taunt_demon_goonies": "taunt_demon_goonies",
                                            "taunt_demon_guards": "taunt_demon_guards",
                                            "taunt_demon_tridents": "taunt_demon_tridents"}
    commons["power_reinforcement_support"] = {"key": "power_reinforcement_support",
                                              "taunt_dizezu_disciples": "taunt_dizezu_disciples"}
    commons["power_soul_impact"] = soul_impact_settings()
    commons["power_fire_patch"] = {"key": "fx_with_animation", "id": "valyrian_fire_patch", "layer": "decals",
                                   "single_frame": "power_fire_patch.png", "destroy_with_duration": FIRE_SECONDS,
                                   "fadeout": 0.5}
    # While the patch lies there, every enemy standing on it (not flying over) is set alight, and burns a
    # little after it steps off.
    commons["power_fire_burn"] = {"key": "add_modifiers", "id": "valyrian_fire_burn", "duration": FIRE_SECONDS, "tick_time": 0.25,
                                  "range": 70, "target_army": 0, "modifiers": [
                                      {"key": "damage_over_time", "id": "valyrian_fire", "damage": 2,
                                       "damage_type": 2, "tick_time": 0.5, "duration": 1.0}]}

    units = settings_file(content, "units_settings.plist").setdefault("reinforcements", {})
    files = []
    for kind in DEMONS:
        add_frames(sheet, kind)
        content.plist("Animations/%s/%s" % (kind.folder, kind.animation_file), animation_file(kind))
        files.append(kind.animation_file)
        units[kind.key] = unit_settings(content, kind)
    units[TRIDENTS.key]["info_flaming"] = {"display_name": content.text("UNIT_DEMONS_FLAMING_TRIDENT_NAME",
                                                                        "Flaming Trident")}

    taunts = {"taunt_demon_goonies": [330.0, 247.0], "taunt_demon_guards": [220.0, 165.0],
              "taunt_demon_tridents": [294.0, 392.0], "taunt_dizezu_disciples": [523.0, 659.0]}
    for name, freqs in sorted(taunts.items()):
        content.sounds.add(name, audio.tone(freqs, 0.3, 0.35, sweep=0.8), "Fx/Powers", ("powers",))
        content.sound_list(INTERFACE_LIST)[name] = True
    content.sounds.add("power_refresh", audio.sequence([audio.tone([784.0], 0.05, 0.3), audio.tone([1175.0], 0.1, 0.3)]),
                       "Fx/Powers", ("powers",))
    content.sound_list(INTERFACE_LIST)["power_refresh"] = True
    content.asset_group(GAME_BASE_LIST, ("common",), textures=[SHEET], animations=[DOOR_ANIMATIONS])
    content.asset_group(GAME_LIST, ("common",), animations=files)
