"""The power-up items: the juggernaut's remote control (a juggernaut falls onto the tapped road, strikes the
enemies there and fights on as an ally), the souls in a can (a can lets out three hearts that fly to the lives
counter, a life each), the wrath (a figure rises at the bottom of the darkened screen and its burst kills every
enemy on the map, bosses only losing 200 health a strike, while flames fall on the roads), the drill mine (a
mine that burrows from the tapped road to the nearest enemy and blows up under it), the ring of control (the
enemies round the tapped point fight for the player for a while), the soul siphon (drains the enemies round the
point and heals the player's own there), the thief goblin (a goblin runs onto the road, steals gold for the
player three times and is gone), the party sarcophagus (a sarcophagus by the road lets out mummies that walk
back up it) and the healing potion (the player's units round the point are healed). Their buttons, frames,
animations, the wrath's skeleton, their sounds and the juggernaut and goblin units; equipped in the item slots
they load with every level.
"""

import math

from .. import audio
from .end_menus import place
from .gui import GAME_BASE_LIST, GAME_LIST
from .powers import BUTTON, FOLDER, MELEE, OTHER_ITEMS, demon, mask, portrait, power, ring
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
# The rings the items that hand out modifiers leave where they are cast.
FLASHES = {"ring": (230, 200, 60), "siphon": (110, 200, 170), "potion": (230, 90, 140)}
# The allied goblin the thief goblin item sends onto the road: it stops, drops coins for the player three times
# and goes back into the ground.
THIEF = "item_thief_goblin"
THIEF_FILE = THIEF + "_anim.plist"
SARCOPHAGUS_FILE = "item_sarcophagus_anim.plist"
HOLE_FILE = "item_sarcophagus_hole_anim.plist"
SMOKE_FILE = "item_sarcophagus_smoke_anim.plist"
# The sarcophagus lets out the mummies of the spawner ground, whose frames and files come with the item.
MUMMY_SHEET = "spawner_ground"
MUMMY_FILES = ("mummy_anim.plist", "mummy_ra_anim.plist")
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


def goblin(animation, index, frames):
    """A small green goblin with a sack; it tosses a coin up in "gold" and climbs out of the ground in "spawn"."""
    t = index / max(1, frames - 1)

    def paint(c):
        rise = {"spawn": t, "death": 1 - t}.get(animation, 1.0)
        base = c.h - 3
        top = base - 22 * rise
        c.ellipse(c.w / 2, base, 10, 3, (0, 0, 0, 60))
        c.ellipse(c.w / 2, (top + base) / 2, 8, (base - top) / 2 + 1, (90, 150, 60), INK, 1)
        c.circle(c.w / 2 + 8, base - 8 * rise, 5, (150, 110, 60), INK, 1)
        if animation == "gold":
            c.circle(c.w / 2, top - 6 * math.sin(math.pi * t) - 2, 3, (250, 210, 50), INK, 0.8)
    return paint


def sarcophagus(animation, index, frames):
    open_ = index / max(1, frames - 1)

    def paint(c):
        c.rect(6, 6, c.w - 12, c.h - 10, (60, 40, 30), INK, 1.2, radius=4)
        c.rect(6 + (c.w - 12) * 0.8 * open_, 6, c.w - 12, c.h - 10, (200, 170, 90), INK, 1.2, radius=4)
    return paint


def hole(animation, index, frames):
    def paint(c):
        r = (c.w / 2 - 2) * (index + 1) / frames
        c.ellipse(c.w / 2, c.h / 2, r, c.h / 2 - 2, (40, 30, 20, 200))
    return paint


def smoke(animation, index, frames):
    def paint(c):
        c.circle(c.w / 2, c.h / 2 - index * 2, 6 + 2 * index, (200, 190, 170, 200 - 30 * index))
    return paint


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
            dict(items, type=2, power_up_type="BQ7_POWER_UP_DIZEZU_WRATH", needs_units=True,
                 object={"type": "item_dizezu_wrath"})),
        **other_item_settings(content, items),
    }


def other_item_settings(content, items):
    """The six items that use the level objects, modifiers and units of others: each with a flash or an
    object of its own where it is cast."""
    def item(power_id, description, **settings):
        name, title, _colour = OTHER_ITEMS[power_id]
        return power(content, name, title, description, dict(items, power_up_type=power_id, **settings))

    def flash(kind):
        return {"type": "item_%s_flash" % kind, "layer": "decals"}
    return {
        "BQ7_POWER_UP_DRILL_MINE": item(
            "BQ7_POWER_UP_DRILL_MINE", "A mine burrows to the nearest enemy and blows up under it.", type=2,
            on_path=True, object={"type": "item_drill_mine", "layer": "decals"}),
        "BQ7_POWER_UP_RING_OF_CONTROL": item(
            "BQ7_POWER_UP_RING_OF_CONTROL", "The enemies where you tap fight for you for a while.", type=2,
            needs_units=True,
            object=[{"type": "item_ring_of_control"}, flash("ring")]),
        "BQ7_POWER_UP_SOUL_SIPHON": item(
            "BQ7_POWER_UP_SOUL_SIPHON", "Drains the enemies where you tap and heals your own there.", type=2,
            needs_units=True,
            object=[{"type": "item_soul_siphon"}, {"type": "item_soul_siphon_gift"}, flash("siphon")]),
        "BQ7_POWER_UP_THIEF_GOBLIN": item(
            "BQ7_POWER_UP_THIEF_GOBLIN", "A goblin runs onto the road and steals gold for you.", type=0,
            on_path=True, unit=THIEF),
        "BQ7_POWER_UP_PARTY_SARCOPHAGUS": item(
            "BQ7_POWER_UP_PARTY_SARCOPHAGUS", "Mummies climb out of a sarcophagus by the road and join you.",
            type=2, on_path=True, object={"type": "item_party_sarcophagus"}),
        "BQ7_POWER_UP_HEALING_POTION": item(
            "BQ7_POWER_UP_HEALING_POTION", "Your hero and soldiers where you tap are healed.", type=2,
            needs_units=True,
            object=[{"type": "item_healing_potion"}, flash("potion")]),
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
    blast = {"type": "item_blast", "layer": "top"}
    commons["item_blast"] = {"key": "fx_with_animation", "single_frame": "item_blast.png",
                             "destroy_with_duration": 0.4, "fadeout": 0.3}
    commons["item_drill_mine"] = {"key": "mine", "layer": "decals", "single_frame": "item_drill_mine_burrow.png",
                                  "got_to_target": True, "speed": 80, "find_area": 300, "damage_area": 90,
                                  "damage_min": 30, "damage_max": 45, "damage_type": 2, "max_units": -1,
                                  "duration": 15, "hit": blast}
    # One touch of the item: the objects hand their modifiers out once and go.
    once = {"key": "add_modifiers", "duration": 0.1, "tick_time": 1}
    commons["item_ring_of_control"] = dict(once, range=90, target_army=0, modifiers=[
        {"key": "swap_army", "id": "ring_of_control", "duration": 10}])
    commons["item_soul_siphon"] = dict(once, range=120, target_army=0, modifiers=[
        {"key": "damage_over_time", "id": "soul_siphon_drain", "damage": 4, "tick_time": 0.5, "duration": 4}])
    commons["item_soul_siphon_gift"] = dict(once, range=120, target_army=1, modifiers=[
        {"key": "heal", "id": "soul_siphon_gift", "healing_points": 40, "duration": 0.1}])
    commons["item_healing_potion"] = dict(once, range=140, target_army=1, modifiers=[
        {"key": "heal", "id": "healing_potion", "healing_points": 150, "duration": 0.1}])
    for kind, colour in FLASHES.items():
        commons["item_%s_flash" % kind] = {"key": "fx_with_animation", "single_frame": "item_%s_flash.png" % kind,
                                           "destroy_with_duration": 0.6, "fadeout": 0.4}
    commons["item_party_sarcophagus"] = {
        "key": "party_sarcophagus", "army_type": 1, "spawns": 3, "chance_ra": 0.34, "delay": 0.8,
        "delay_to_out": 1.0, "walk_direction": 1, "animations": {"animations_file": SARCOPHAGUS_FILE},
        "animations_hole": {"animations_file": HOLE_FILE}, "animations_smoke": {"animations_file": SMOKE_FILE}}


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
    for stem, frames_by_animation, size, painter, file in (
            (THIEF, {"idle": 2, "walk": 4, "death": 3, "gold": 4, "spawn": 4}, (30, 34), goblin, THIEF_FILE),
            ("item_sarcophagus", {"run": 6}, (40, 60), sarcophagus, SARCOPHAGUS_FILE),
            ("item_sarcophagus_hole", {"run": 6}, (44, 20), hole, HOLE_FILE),
            ("item_sarcophagus_smoke", {"run": 5}, (40, 40), smoke, SMOKE_FILE)):
        figure_animations(content, sheet, stem, frames_by_animation, size, painter, file)
        files.append(file)
    sheet.add("item_blast.png", 70, 70, lambda c: c.circle(c.w / 2, c.h / 2, c.w / 2 - 2, (250, 160, 50, 200), INK, 1))
    sheet.add("item_drill_mine_burrow.png", 24, 16, lambda c: c.polygon([(2, c.h - 2), (c.w / 2, 2), (c.w - 2, c.h - 2)],
                                                                  (150, 130, 90), INK, 1))
    for kind, colour in FLASHES.items():
        sheet.add("item_%s_flash.png" % kind, 120, 60, lambda c, colour=colour: c.ellipse(
            c.w / 2, c.h / 2, c.w / 2 - 2, c.h / 2 - 2, None, colour + (220,), 4))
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
    settings_file(content, "units_settings.plist")["reinforcements"][THIEF] = {
        "info": {"display_name": content.text("UNIT_ITEM_THIEF_GOBLIN_NAME", "Thief Goblin"), "type": "soldier"},
        "animations": {"animations_file": THIEF_FILE}, "anchor": {"x": 0.5, "y": 0.1}, "health": 40, "armor": 0,
        "speed": 60, "walk_type": 0, "can_be_targeted": False, "gold": 0,
        "skills": [{"key": "spawn", "animation": "spawn"},
                   {"key": "steal_gold", "cooldown": 2, "loop_times": 3, "gold_per_loop": 10,
                    "coin_sound": {"id": "coins_sound"}}]}
    content.asset_group(GAME_LIST, ("items", "item_party_sarcophagus"), textures=[MUMMY_SHEET],
                        animations=list(MUMMY_FILES))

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
