"""Area ground (level 170): level objects that strike an area, on the skill-ground template with both roads
walked.

Where the lower road begins a pool wells up, bubbling with a looping sound, burns the grunts that wade through
it every half second and dries up after 6 s, its sound fading; a spinning rune lies beside it. Further on a
wearing aura eats the armour of every grunt within reach once a second for the first 10 s. A mine lies on the
road and another in the field that goes off by itself after 20 s, each leaving a scorch; a walking mine waits
beside the road and runs to the first grunt that comes near. When the second wave starts three rains come:
explosions that follow the grunts, explosions on their thickest crowd, and a shower of shells. A bombardier by
the upper road throws a cluster of shells along the road ahead of the grunts walking it.
"""

import math

from .. import audio
from .gui import GAME_LIST
from .settings import settings_file
from .skill_ground import ROADS_Y, figure_animations, point, proving_ground, road_wave, spawn
from .sounds import GAMEPLAY_LIST
from .towers import INK
from .units import ANIMATIONS as BASIC, SHADOW_FRAME, Kind, add_kind_frames, figure, unit_settings

LEVEL = 170
NAME = "area ground"
SHEET = "area_ground"
# The bombardier's frames: a unit of the game like any other, loaded with the common ones.
UNIT_SHEET = "area_ground_units"
FOLDER = "Levels"
SECTION = "area_ground"
LOWER, UPPER = ROADS_Y

POOL = (90, LOWER)
RUNE = (90, LOWER - 70)
AURA = (260, LOWER)
ROAD_MINE = (640, LOWER)
FIELD_MINE = (520, 390)
WALKING_MINE = (760, LOWER + 80)
TARGET_RAIN = (480, LOWER)
CROWD_RAIN = (420, LOWER)
SHELL_RAIN = (560, LOWER)
BOMBARDIER = (430, UPPER + 60)

POOL_FILE = "area_pool_anim.plist"
BLAST_FILE = "area_blast_anim.plist"
WALKER_FILE = "area_walker_anim.plist"
BOMBARDIER_KEY = "sample_bombardier"
THROW_FRAMES = 12

BURN = {"key": "damage_over_time", "id": "pool_burn", "damage": 2, "tick_time": 0.5, "duration": 1.0,
        "apply_damage_multiplier": True}
WEAR = {"key": "damage_armor_over_time", "id": "aura_wear", "armor_damage": 2, "tick_time": 1.0, "duration": 2.0}
SHELL = {"type": "parabole", "t1": 24, "step": 30, "g": -1.5, "damage_min": 4, "damage_max": 8, "damage_type": 2,
         "damage_range": 40, "animations": {"fixed_frame": "area_shell.png"},
         "hit": {"type": "area_flash", "layer": "top"}, "decal": {"type": "area_scorch"}}
CLUSTER_SKILL = {"key": "object_on_target", "range": 320, "cooldown": 5, "action_time": 0.2, "animation_start": "throw",
                 "max_targets": 1, "object": {"type": "area_cluster"}}


# --- frames ------------------------------------------------------------------------------------------------

def pool(animation, index, frames):
    """A purple pool: it spreads out, bubbles, and shrinks back into the ground."""
    t = index / max(1, frames - 1)
    size = {"start": 0.3 + 0.7 * t, "end": 1.0 - 0.8 * t}.get(animation, 1.0)

    def paint(c):
        cx, cy = c.w / 2, c.h / 2
        c.ellipse(cx, cy, (c.w / 2 - 2) * size, (c.h / 2 - 2) * size, (110, 40, 150, 170), (60, 20, 90, 220), 1.5)
        if animation == "run":
            for bubble in range(3):
                angle = 2 * math.pi * (bubble / 3 + t)
                c.circle(cx + math.cos(angle) * c.w / 4, cy + math.sin(angle) * c.h / 5, 3 + bubble, (190, 130, 230, 200))
    return paint


def blast(animation, index, frames):
    def paint(c):
        r = 8 + index * 9
        c.circle(c.w / 2, c.h / 2, r, (255, 150, 40, 230 - index * 45), (180, 60, 20), 2)
        c.star(c.w / 2, c.h / 2, r * 0.8, r * 0.4, points=8, fill=(255, 240, 150, 230 - index * 50))
    return paint


def walker(animation, index, frames):
    """A walking mine: a black shell on little legs that step when it walks."""
    def paint(c):
        cx, ground = c.w / 2, c.h - 3
        step = (index % 2) * 3 if animation == "walk" else 0
        for side in (-1, 1):
            c.line([(cx + side * 6, ground - 8), (cx + side * (9 + step), ground)], INK, 2)
        c.ellipse(cx, ground - 12, 11, 8, (40, 40, 44), INK, 1.2)
        blink = animation == "loop" and index % 2 == 0
        c.circle(cx, ground - 18, 2.5, (255, 60, 40) if blink else (120, 40, 40))
    return paint


def mine(c):
    c.ellipse(c.w / 2, c.h / 2 + 2, c.w / 2 - 2, c.h / 2 - 4, (70, 70, 76), INK, 1.2)
    c.circle(c.w / 2, c.h / 2 - 2, 3, (230, 60, 40), INK, 0.8)


def scorch(c):
    c.ellipse(c.w / 2, c.h / 2, c.w / 2 - 2, c.h / 2 - 2, (50, 40, 30, 160))
    for ray in range(10):
        angle = 2 * math.pi * ray / 10
        c.line([(c.w / 2, c.h / 2), (c.w / 2 + math.cos(angle) * (c.w / 2 - 2), c.h / 2 + math.sin(angle) * (c.h / 2 - 2))],
               (30, 24, 18, 170), 1.5)


def flash(c):
    c.star(c.w / 2, c.h / 2, c.w / 2 - 1, c.w / 5, points=7, fill=(255, 220, 120, 230))


def shell(c):
    c.circle(c.w / 2, c.h / 2, c.w / 2 - 1, (60, 60, 66), INK, 1)
    c.circle(c.w / 2 - 2, c.h / 2 - 2, 1.5, (150, 150, 160))


def shadow(c):
    c.ellipse(c.w / 2, c.h / 2, c.w / 2 - 1, c.h / 2 - 1, (0, 0, 0, 140))


def rune(c):
    c.circle(c.w / 2, c.h / 2, c.w / 2 - 2, None, (120, 200, 255, 220), 2)
    c.star(c.w / 2, c.h / 2, c.w / 2 - 6, c.w / 6, points=5, fill=(150, 220, 255, 160))


def throw_frame(kind, animation, index, frames):
    """The bombardier at rest, its arm swinging a shell over its head."""
    rest = Kind(kind.key, kind.name, kind.shape, kind.colour, kind.size, kind.settings, kind.folder, {"idle": 1})
    base = figure(rest, "idle", 0)
    t = index / max(1, frames - 1)

    def paint(c):
        base(c)
        cx, ground = c.w / 2, c.h - 3
        angle = math.pi * (1.2 - t)
        hand = (cx + 12 * math.cos(angle), ground - kind.size * 0.9 - 10 * math.sin(angle))
        c.circle(hand[0], hand[1], 4, (60, 60, 66), INK, 1)
    return paint


# --- settings ----------------------------------------------------------------------------------------------

def commons_entries(content):
    commons = settings_file(content, "commons_settings.plist")
    commons["area_flash"] = {"key": "fx_with_animation", "layer": "top", "single_frame": "area_flash.png",
                             "destroy_with_duration": 0.15, "fadeout": 0.2}
    commons["area_scorch"] = {"key": "decal_crater", "layer": "decals", "single_frame": "area_scorch.png",
                              "delay": 2.0, "fadeout": 0.5}
    # An explosion striking the enemies in a 100-point ellipse as its flame peaks.
    commons["area_blast"] = {"key": "fx_with_area_damage", "layer": "top", "animations": {"animations_file": BLAST_FILE},
                             "action_time": 0.1, "area": 100, "damage_min": 10, "damage_max": 20, "damage_type": 2,
                             "army": 0, "fx_on_action": {"type": "area_scorch"}}
    commons["area_cluster"] = {"key": "cluster", "layer": "top", "single_frame": "area_flash.png",
                               "destroy_with_duration": 0.6, "fadeout": 0.2,
                               "cluster": {"quantity": 3, "nodes": 4, "delay_min": 0.1, "delay_max": 0.4,
                                           "cluster_positions": [point(-20, 140), point(0, 160), point(20, 140)],
                                           "proyectile": dict(SHELL)}}
    commons["area_pool"] = {
        "key": "fx_lopp_animation", "layer": "decals", "animations": {"animations_file": POOL_FILE},
        "animation_start": "start", "duration": [6, 8], "range": 120, "tick_time": 0.5,
        "modifier_tick": dict(BURN), "animation_end": "end", "fadeout_sound": 0.3,
        "init_sound": {"id": "pool_bubble", "loop": True},
        "fx_loop": [{"type": "area_flash", "position": point(0, 10), "layer": "top", "end_with_loop": True,
                     "destroy_after_anim": False, "destroy_with_duration": 30}]}
    commons["area_rune"] = {"key": "fx_loop_floor", "layer": "decals", "duration": 30, "fadeout": 1.0,
                            "rotate_anim": {"single_frame": "area_rune.png", "scale_y": 0.6, "duration": 2.0,
                                            "angle": 90}}
    commons["area_aura"] = {"key": "add_modifiers", "duration": 10, "tick_time": 1, "range": 200,
                            "modifiers": [dict(WEAR)]}
    mine_hit = {"type": "area_flash", "layer": "top"}
    mine_decal = {"type": "area_scorch", "layer": "decals"}
    commons["area_mine"] = {"key": "mine", "layer": "decals", "single_frame": "area_mine.png", "damage_area": 80,
                            "damage_min": 20, "damage_max": 30, "damage_type": 2, "max_units": 3, "duration": 20,
                            "hit": mine_hit, "decal": mine_decal}
    commons["area_walking_mine"] = {
        "key": "mine", "animations": {"animations_file": WALKER_FILE, "animation_start": "start",
                                      "animation_loop": "loop", "animation_walk": "walk"},
        "got_to_target": True, "speed": 60, "find_area": 200, "damage_area": 60, "damage": 25, "damage_type": 2,
        "max_units": -1, "flip_cooldown_min": 1.0, "flip_cooldown_max": 3.0, "hit": mine_hit, "decal": mine_decal}
    commons["area_target_rain"] = {
        "key": "rain_controller", "destination_type": 1, "width": 150, "max_effects": [3, 5], "delay": 0.5,
        "chance_repeat": 0.3, "chance_repeat_delay": 0.25, "controller_delay": 2, "layer": "top",
        "effect": {"type": "area_blast"},
        "shadow_sprite": "area_shadow.png", "shadow_opacity": 120, "shadow_fade_in_time": 0.5, "shadow_duration": 3,
        "shadow_fadeout_time": 1}
    commons["area_crowd_rain"] = {
        "key": "rain_controller", "destination_type": 2, "max_effects": 3, "delay": 0.7, "layer": "top",
        "effect": [{"type": "area_blast"}, {"type": "area_blast", "damage_min": 5, "damage_max": 10}],
        "crowds_target": {"min_targets": 2, "range": 100, "range_between_shoots": 80, "crowd_random": False}}
    commons["area_shell_rain"] = {
        "key": "rain_controller", "destination_type": 0, "width": 120, "max_effects": 5, "delay": 0.3,
        "proyectile": dict(SHELL), "origin": [point(-160, 260), point(160, 260)], "random_scale": 0.6}


def objects():
    return [
        {"type": "area_pool", "position": point(*POOL)},
        {"type": "area_rune", "position": point(*RUNE)},
        {"type": "area_aura", "position": point(*AURA)},
        # The road's mine waits for the grunts however long they take.
        {"type": "area_mine", "duration": 0, "position": point(*ROAD_MINE)},
        {"type": "area_mine", "id": "field_mine", "position": point(*FIELD_MINE)},
        {"type": "area_walking_mine", "position": point(*WALKING_MINE)},
        {"type": BOMBARDIER_KEY, "is_unit": True, "army_type": 1, "add_on_init": True, "layer": "entities",
         "position": point(*BOMBARDIER)},
    ]


def custom_spawners():
    """The three rains come with the second wave."""
    rains = [{"type": key, "position": point(*place), "cant": 1, "interval": 0}
             for key, place in (("area_target_rain", TARGET_RAIN), ("area_crowd_rain", CROWD_RAIN),
                                ("area_shell_rain", SHELL_RAIN))]
    return {"objects": [], "groups": {"rains": ["group1"]},
            "events": {"wave2": [{"delay": 0.0, "group": "rains",
                                  "config": {"path": 0, "interval_spawns": 0, "spawns": rains}}]}}


def waves():
    """Grunts down the lower road, then more down both roads."""
    return [road_wave([spawn("grunt", 6, 30)]),
            {"interval": 300, "flagDelay": 60,
             "subwaves": [{"interval": 0, "path_index": 0, "spawns": [spawn("grunt", 4, 30)]},
                          {"interval": 0, "path_index": 1, "spawns": [spawn("grunt", 4, 45)]}]}]


def build(content):
    sheet = content.sheet(SHEET, "Gameplay/" + FOLDER)
    files = []
    for stem, frames_by_animation, size, painter, file in (
            ("area_pool", {"start": 4, "run": 6, "end": 4}, (120, 60), pool, POOL_FILE),
            ("area_blast", {"explode": 5}, (90, 90), blast, BLAST_FILE),
            ("area_walker", {"start": 3, "loop": 2, "walk": 2}, (30, 28), walker, WALKER_FILE)):
        figure_animations(content, sheet, stem, frames_by_animation, size, painter, file)
        files.append(file)
    for name, w, h, painter in (("area_mine.png", 26, 16, mine), ("area_scorch.png", 60, 26, scorch),
                                ("area_flash.png", 30, 30, flash), ("area_shell.png", 10, 10, shell),
                                ("area_shadow.png", 64, 32, shadow), ("area_rune.png", 48, 48, rune)):
        sheet.add(name, w, h, painter)
    kind = Kind(BOMBARDIER_KEY, "Bombardier", "round", (90, 100, 130), 30,
                {"health": 200, "armor": 0, "speed": 0, "skulls": 0, "gold": 0, "walk_type": 2,
                 "can_be_targeted": False, "life_bar": {"x": 0, "y": 42, "size": 1},
                 "shadow": {"sprite": SHADOW_FRAME}, "skills": [dict(CLUSTER_SKILL)]},
                FOLDER, dict(BASIC, throw=THROW_FRAMES))
    unit_file = add_kind_frames(content, content.sheet(UNIT_SHEET, "Gameplay/" + FOLDER), kind, throw_frame)
    settings_file(content, "units_settings.plist").setdefault(SECTION, {})[BOMBARDIER_KEY] = unit_settings(content, kind)

    content.sounds.add("pool_bubble", audio.noise(1.0, 0.25, attack=0.05, release=0.05, seed=41, smooth=0.85),
                       "Fx/Levels", ("fx",))
    content.sound_list(GAMEPLAY_LIST)["pool_bubble"] = True
    commons_entries(content)

    proving_ground(content, LEVEL, "Area ground", objects=objects(), wave_list=waves())
    for folder, suffix in (("Campaign", "campaign"), ("Heroic", "heroic"), ("Iron", "iron")):
        content.plist("LevelModes/%s/level%d_%s.plist" % (folder, LEVEL, suffix))["custom_spawners"] = custom_spawners()
    content.asset_group(GAME_LIST, ("level_%d" % LEVEL,), textures=[SHEET], animations=files)
    content.asset_group(GAME_LIST, ("common",), textures=[UNIT_SHEET], animations=[unit_file])
