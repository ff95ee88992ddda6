"""The power-up items that leave level objects: the juggernaut's remote control (a juggernaut falls onto the
tapped road, strikes the enemies there and fights on as an ally), the souls in a can (a can lets out three
hearts that fly to the lives counter, a life each) and the wrath (a figure rises at the bottom of the darkened
screen and its burst kills every enemy on the map, bosses only losing 200 health a strike, while flames fall
on the roads). Their buttons, frames, animations, the wrath's skeleton, their sounds and the juggernaut unit;
equipped in the item slots they load with every level.
"""

import math

from .. import audio
from .end_menus import place
from .gui import GAME_BASE_LIST, GAME_LIST
from .powers import BUTTON, FOLDER, MELEE, demon, mask, portrait, power, ring
from .settings import settings_file
from .skill_ground import figure_animations
from .sounds import GAMEPLAY_LIST
from .towers import INK
from .units import add_frames, animation_file, unit_settings

SHEET = "power_items"
CAN_FILE = "item_can_anim.plist"
HEART_FILE = "item_heart_anim.plist"
HUD_HEART_FILE = "item_hud_heart_anim.plist"
WRATH = "dizezu_wrath"
WRATH_FILE = WRATH + "_animations.plist"
WRATH_FOLDER = "Animations/Levels/"
# The units' effect the wrath kills them with: a small burst, under the units' default effects.
INSTAKILL = "fx_dizezu_instakill"
# The can lets out its hearts while "hearts" loops: one loop for every three hearts.
CAN_FRAMES = {"appear": 8, "hearts": 18, "dissapear": 8}
BUTTONS = {"juggernaut": (110, 120, 130), "can": (220, 80, 110), "wrath": (102, 200, 40)}
JUGGERNAUT = demon("juggernaut", "Juggernaut", "block", (110, 120, 130), 40, 400,
                   [dict(MELEE, damage_min=12, damage_max=20)], {"armor": 30})


def can(animation, index, frames):
    t = index / max(1, frames - 1)

    def paint(c):
        grow = {"appear": t, "dissapear": 1 - t}.get(animation, 1.0)
        w, h = 24 * grow, 34 * grow
        c.rect(c.w / 2 - w / 2, c.h - 4 - h, w, h, (170, 170, 190), INK, 1.2, radius=3)
        if animation == "hearts":
            c.circle(c.w / 2, c.h - 4 - h - 4 - 4 * math.sin(math.pi * t), 4, (230, 60, 90))
    return paint


def heart(animation, index, frames):
    def paint(c):
        r = c.w / 4 * (0.8 + 0.2 * math.sin(math.pi * index / max(1, frames - 1)))
        c.circle(c.w / 2 - r * 0.7, c.h / 2 - 2, r, (230, 50, 80))
        c.circle(c.w / 2 + r * 0.7, c.h / 2 - 2, r, (230, 50, 80))
        c.polygon([(c.w / 2 - 1.6 * r, c.h / 2), (c.w / 2, c.h - 2), (c.w / 2 + 1.6 * r, c.h / 2)], (230, 50, 80))
    return paint


def falling(c):
    c.rect(4, 10, c.w - 8, c.h - 18, (110, 120, 130), INK, 1.5, radius=4)
    c.text(c.w / 2, c.h / 2, "J", 16, (250, 250, 240), INK, 1)
    for side in (-1, 1):
        c.line([(c.w / 2 + side * 8, 10), (c.w / 2 + side * 14, 2)], (240, 120, 40), 3)


def flame(c):
    c.polygon([(2, c.h - 2), (c.w / 2, 2), (c.w - 2, c.h - 2)], (120, 240, 60, 220), INK, 1)
    c.polygon([(c.w / 2 - 4, c.h - 2), (c.w / 2, c.h / 2), (c.w / 2 + 4, c.h - 2)], (230, 255, 180))


def figure(c):
    c.ellipse(c.w / 2, c.h * 0.55, c.w / 2 - 4, c.h * 0.45 - 4, (70, 140, 40), INK, 2)
    for side in (-1, 1):
        c.circle(c.w / 2 + side * 18, c.h * 0.4, 7, (220, 255, 120), INK, 1.2)
    c.text(c.w / 2, c.h * 0.7, "WRATH", 16, (240, 255, 220), INK, 1)


def wrath_skeleton():
    """One part rising from below the screen's edge, swelling as it bursts and sinking back."""
    frames = []
    for index in range(24):
        t = index / 23
        rise = 160 * min(1.0, t * 3) - 160 * max(0.0, t - 0.8) * 5
        swell = 1.0 + 0.15 * math.sin(math.pi * min(1.0, max(0.0, (t - 0.3) * 2)))
        frames.append({"duration": 0.1, "events": [],
                       "parts": [{"name": "dizezu_wrath_body", "matrix": place(swell, swell, 0, rise), "alpha": 1.0}],
                       "attachPoints": []})
    return {"parts": [{"name": "dizezu_wrath_body", "offsetX": 0, "offsetY": -80}], "partScaleCompensation": 1,
            "animations": [{"name": "anim", "frames": frames}]}


def item_settings(content):
    items = {"infinite": False, "cooldown": 3}
    return {
        "BQ7_POWER_UP_JUGGERNAUT_REMOTE_CONTROL": power(
            content, "juggernaut", "Juggernaut", "A juggernaut falls on the road and fights for you.",
            dict(items, type=2, power_up_type="BQ7_POWER_UP_JUGGERNAUT_REMOTE_CONTROL", on_path=True,
                 object={"type": "item_juggernaut"})),
        "BQ7_POWER_UP_SOULS_IN_A_CAN": power(
            content, "can", "Souls in a Can", "Three lost souls come back as lives.",
            dict(items, type=2, power_up_type="BQ7_POWER_UP_SOULS_IN_A_CAN",
                 object={"type": "item_souls_in_a_can", "layer": "gui"})),
        "BQ7_POWER_UP_DIZEZU_WRATH": power(
            content, "wrath", "Wrath", "Every enemy on the field is struck down.",
            dict(items, type=2, power_up_type="BQ7_POWER_UP_DIZEZU_WRATH", object={"type": "item_dizezu_wrath"})),
    }


def commons_entries(content):
    commons = settings_file(content, "commons_settings.plist")
    commons["item_juggernaut"] = {"key": "item_juggernaut", "in_sound": {"id": "power_juggernaut_in"}, "area": 120,
                                  "damage_min": 40, "damage_max": 60, "damage_type": 1, "army": 0, "army_type": 1}
    commons["item_souls_in_a_can"] = {"key": "item_souls_in_a_can", "hearts": 3,
                                      "animations": {"animations_file": CAN_FILE},
                                      "animations_heart": {"animations_file": HEART_FILE},
                                      "animations_hud_heart": {"animations_file": HUD_HEART_FILE}}
    commons["item_dizezu_wrath"] = {
        "key": "item_dizezu_wrath", "army": 0, "boss_damage": 400, "fx_instakill": INSTAKILL,
        "fx_repeat": {"key": "fx_with_animation", "single_frame": "dizezu_wrath_flame.png",
                      "destroy_with_duration": 0.5, "fadeout": 0.3}}


def build(content):
    sheet = content.sheet(SHEET, "Gameplay/Gui")
    for name, colour in sorted(BUTTONS.items()):
        frames = ("power_%s_0001.png" % name, "power_%s_0002.png" % name, "power_%s_0003.png" % name)
        sheet.add(frames[0], BUTTON, BUTTON, ring(colour, 4))
        sheet.add(frames[1], BUTTON, BUTTON, ring((250, 230, 120), 6))
        sheet.add(frames[2], BUTTON, BUTTON, ring(colour, 2, 200))
        sheet.add("power_%s_mask.png" % name, BUTTON, BUTTON, mask)
        sheet.add("power_%s_portrait.png" % name, BUTTON, BUTTON, portrait(colour, name))
    files = []
    for stem, frames_by_animation, size, painter, file in (
            ("item_can", CAN_FRAMES, (40, 60), can, CAN_FILE),
            ("item_heart", {"run": 6}, (20, 20), heart, HEART_FILE),
            ("item_hud_heart", {"run": 10}, (24, 24), heart, HUD_HEART_FILE)):
        figure_animations(content, sheet, stem, frames_by_animation, size, painter, file)
        files.append(file)
    sheet.add("juggernaut_in.png", 60, 80, falling)
    sheet.add("dizezu_wrath_flame.png", 24, 34, flame)
    sheet.add("dizezu_wrath_body.png", 200, 180, figure)
    content.plist(WRATH_FOLDER + WRATH_FILE, wrath_skeleton())
    files.append(WRATH_FILE)

    add_frames(sheet, JUGGERNAUT)
    content.plist("Animations/%s/%s" % (JUGGERNAUT.folder, JUGGERNAUT.animation_file), animation_file(JUGGERNAUT))
    files.append(JUGGERNAUT.animation_file)
    settings_file(content, "units_settings.plist").setdefault("reinforcements", {})[JUGGERNAUT.key] = \
        unit_settings(content, JUGGERNAUT)

    units = settings_file(content, "units_settings.plist")
    units["default_config"].setdefault("fx", {})[INSTAKILL] = {"type": "fx_unit_explode_small"}
    settings_file(content, "power_settings.plist")["power_ups"].update(item_settings(content))
    commons_entries(content)
    for name, track in (
            ("power_juggernaut_in", audio.mix(audio.noise(0.5, 0.45, release=0.3, seed=61, smooth=0.7),
                                              audio.tone([70.0], 0.5, 0.4, sweep=0.6))),
            ("power_souls_in_a_can_hearts", audio.tone([660.0, 990.0], 0.2, 0.3, sweep=1.3)),
            ("power_dizezu_wrath_appear", audio.tone([110.0, 165.0], 0.8, 0.35, sweep=1.5)),
            ("power_dizezu_wrath_initialburst", audio.mix(audio.noise(1.0, 0.5, release=0.6, seed=63, smooth=0.5),
                                                          audio.tone([55.0], 1.0, 0.4))),
            ("power_dizezu_wrath_flame", audio.noise(0.3, 0.3, release=0.2, seed=67, smooth=0.8))):
        content.sounds.add(name, track, "Fx/Powers", ("powers",))
        content.sound_list(GAMEPLAY_LIST)[name] = True
    content.asset_group(GAME_BASE_LIST, ("common",), textures=[SHEET])
    content.asset_group(GAME_LIST, ("common",), animations=files)
