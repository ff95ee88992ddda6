"""Strike ground (level 143): the soul-impact strike, swarms and storms, the follower and the death-ray coils,
on the skill-ground template under a light snowfall.

Ten seconds into the first wave a rain of soul-impact strikes follows the grunts on the lower road: a beam
comes down, an explosion strikes the grunts around it and two spectres fly at grunts further off; each kill
counts for an achievement. A snow storm blows from 2 s to 12 s: the level's own snow stops meanwhile, and the
storm chills three of the player's troops and one of his towers (never an empty build spot). When the second wave starts a frost dragon's
breath sweeps over the two towers between the roads and their soldiers for 2 s. A conjurer by the upper road
sends a swarm after a grunt, stinging the grunts around it and trailing sparks, and a floating eye that
follows a grunt and shoots at it. With the death-ray coils upgrade bought, the defense flag's two coils
between the roads charge and shoot the grunt nearest the exit on the lower road between them.

The strike's pictures and the coils' live in the asset groups every level loads ("power_soul_impact" and
"power_death_ray_coils"), as the power and the upgrade bring them to any level.
"""

import math

from .. import audio
from .gui import GAME_BASE_LIST, GAME_LIST
from .settings import settings_file
from .skill_ground import ROADS_Y, figure_animations, point, proving_ground, road_wave, spawn
from .sounds import GAMEPLAY_LIST
from .towers import ARCHERS, BARRACKS, INK
from .units import ANIMATIONS as BASIC, SHADOW_FRAME, Kind, add_kind_frames, figure, unit_settings

LEVEL = 143
NAME = "strike ground"
SHEET = "strike_ground"
UNIT_SHEET = "strike_ground_units"
STRIKE_SHEET = "soul_impact"
COIL_SHEET = "death_ray_coils"
FOLDER = "Levels"
SECTION = "strike_ground"
LOWER, UPPER = ROADS_Y

RAIN = (520, LOWER)
BREATH = (410, 390)
STORM = (512, 384)
CONJURER = (640, UPPER + 70)
FLAGS = ((560, 470), (860, 470))
# An empty build spot stands in the level's tower list under this name; the cold leaves it alone.
HOLDER = "holder"
# Holders 0 and 1, between the roads, carry the towers the breath and the storm reach.
PREBUILT = {0: BARRACKS.level1, 1: ARCHERS.level1}

BEAM_FILE = "soul_impact_beam_anim.plist"
COIL_FILE = "death_ray_coil_anim.plist"
BREATH_FILE = "strike_breath_anim.plist"
SWARM_FILE = "strike_swarm_anim.plist"
EYE_FILE = "strike_eye_anim.plist"
CONJURER_KEY = "sample_conjurer"
CAST_FRAMES = 12
KILL_ACHIEVEMENT = "BQ7_ACHIEVEMENT_MOUSETHON"
COIL_FRAMES = {"charge": 6, "shoot": 12, "run": 4}

SPECTRE = {"type": "parabole", "t1": 20, "step": 20, "g": -1.0, "damage_min": 6, "damage_max": 10, "damage_type": 1,
           "damage_range": 30, "animations": {"fixed_frame": "soul_impact_spectre.png"}}
STRIKE = {
    "key": "soul_impact", "layer": "top", "animations": {"animations_file": BEAM_FILE},
    "explosion": {"key": "fx_with_animation", "layer": "top", "single_frame": "soul_impact_burst.png",
                  "destroy_with_duration": 0.5, "fadeout": 0.3, "action_time": 0.3, "area": 80, "damage_min": 20,
                  "damage_max": 40, "damage_type": 1},
    "max_spectres": 2, "range": 150, "proyectile": dict(SPECTRE), "cooldown_reduce": 2.7,
    "achievements_on_kill": KILL_ACHIEVEMENT,
    "sound_impact": {"id": "soul_impact_hit"}, "sound_spectres": {"id": "soul_impact_spectres"},
}
CHILL = {"key": "damage_over_time", "id": "storm_chill", "damage": 1, "tick_time": 1.0, "duration": 8.0}
FROST = {"key": "damage_multiplier", "id": "storm_frost", "multiplier": 0.8, "duration": 8.0}
BREATH_CHILL = {"key": "damage_over_time", "id": "breath_chill", "damage": 0, "tick_time": 1.0, "duration": 3.0}
BREATH_FROST = {"key": "damage_multiplier", "id": "breath_frost", "multiplier": 0.5, "duration": 3.0}
STING = {"key": "damage_over_time", "id": "swarm_sting", "damage": 1, "tick_time": 0.5, "duration": 1.0}
EYE_SHOT = dict(SPECTRE, damage_min=2, damage_max=4, animations={"fixed_frame": "strike_eye_shot.png"})
COIL_SHOT = dict(SPECTRE, damage_min=15, damage_max=25, t1=10, step=10,
                 animations={"fixed_frame": "death_ray_coil_bolt.png"})
# What the death-ray coils upgrade lays under a level's defense flag.
DEATH_RAY_COILS = {"key": "death_ray_coils", "animations": {"animations_file": COIL_FILE}, "range": 300,
                   "cooldown": 3.0, "tick_time": 0.3, "action_time": 0.3, "shoot_position": point(0, 40), "army": 0,
                   "proyectile": COIL_SHOT}


def swarm_skill():
    return {"key": "object_on_target", "id": "conjure_swarm", "range": 400, "cooldown": 9, "action_time": 0.2,
            "animation_start": "cast", "max_targets": 1, "object": {"type": "strike_swarm"}}


def eye_skill():
    return {"key": "object_on_target", "id": "conjure_eye", "range": 400, "cooldown": 7, "action_time": 0.2,
            "animation_start": "cast", "max_targets": 1, "object": {"type": "strike_follower"}}


# --- frames ------------------------------------------------------------------------------------------------

def ray(c):
    for x in range(c.w):
        edge = abs(x - (c.w - 1) / 2) / (c.w / 2)
        c.line([(x, 0), (x, c.h)], (190, 240, 255, int(230 * (1 - edge))), 1)


def beam(animation, index, frames):
    def paint(c):
        for ring in range(4):
            y = (ring * c.h / 4 + index * c.h / 16) % c.h
            c.ellipse(c.w / 2, y, c.w / 2 - 2, 5, None, (160, 230, 255, 200), 2)
    return paint


def burst(c):
    c.circle(c.w / 2, c.h / 2, c.w / 2 - 2, (170, 240, 255, 170), (90, 170, 220), 2)
    c.star(c.w / 2, c.h / 2, c.w / 2 - 6, c.w / 5, points=9, fill=(240, 255, 255, 220))


def spectre(c):
    c.ellipse(c.w / 2, c.h / 2 - 1, c.w / 2 - 1, c.h / 2 - 2, (220, 245, 255, 210), (120, 180, 220), 1)
    c.circle(c.w / 2 - 2, c.h / 2 - 2, 1.2, INK)
    c.circle(c.w / 2 + 2, c.h / 2 - 2, 1.2, INK)


def coil_layer(layer, index, total):
    """Layer 1 the coil, layer 2 its glow, which brightens through the charge and flashes on the shot."""
    def paint(c):
        cx = c.w / 2
        if layer == 1:
            c.rect(cx - 6, c.h - 14, 12, 12, (70, 70, 80), INK, 1)
            for turn in range(5):
                y = c.h - 20 - turn * 8
                c.ellipse(cx, y, 10, 4, (190, 120, 50), INK, 1)
            c.circle(cx, 14, 7, (90, 90, 110), INK, 1)
        else:
            glow = 80 + int(170 * ((index % 6) / 5))
            c.circle(cx, 14, 11, (120, 255, 160, glow))
    return paint


def breath(animation, index, frames):
    def paint(c):
        t = index / max(1, frames - 1)
        for puff in range(6):
            r = 10 + puff * 5 + 10 * math.sin(math.pi * t)
            c.circle(c.w / 2 + (puff - 2.5) * 18, c.h / 2 + math.sin(puff + t * 6) * 8, r, (200, 235, 255, 90))
    return paint


def swarm(animation, index, frames):
    """A wasp: the start burst, then wings beating."""
    def paint(c):
        cx, cy = c.w / 2, c.h / 2
        if animation == "start":
            c.circle(cx, cy, 3 + index * 2, None, (240, 200, 60, 220 - index * 30), 2)
            return
        wing = 3 if index % 2 == 0 else 1
        c.ellipse(cx - 3, cy - wing, 3, 2, (230, 240, 255, 200))
        c.ellipse(cx + 3, cy - wing, 3, 2, (230, 240, 255, 200))
        c.ellipse(cx, cy + 1, 4, 2.5, (240, 190, 40), INK, 0.8)
    return paint


def eye(animation, index, frames):
    def paint(c):
        cx, cy = c.w / 2, c.h / 2
        look = 2 * math.sin(2 * math.pi * index / max(1, frames))
        c.ellipse(cx, cy, c.w / 2 - 2, c.h / 2 - 4, (250, 240, 220), INK, 1.2)
        pupil = (200, 40, 40) if animation == "shoot" else (60, 30, 90)
        c.circle(cx + look, cy, 4 if animation != "shoot" else 5, pupil)
    return paint


def spark(c):
    c.star(c.w / 2, c.h / 2, c.w / 2 - 1, c.w / 5, points=5, fill=(250, 220, 90, 220))


def ember(c):
    c.circle(c.w / 2, c.h / 2, c.w / 2 - 1, (250, 120, 40, 200))


def snowflake(c):
    cx, cy = c.w / 2, c.h / 2
    for turn in range(3):
        a = math.pi * turn / 3
        dx, dy = math.cos(a) * (c.w / 2 - 1), math.sin(a) * (c.h / 2 - 1)
        c.line([(cx - dx, cy - dy), (cx + dx, cy + dy)], (235, 245, 255), 1.4)


def flag(c):
    c.line([(4, c.h), (4, 2)], INK, 2)
    c.polygon([(5, 3), (c.w - 1, 8), (5, 14)], (60, 160, 200), INK, 1)


def bolt(c):
    c.line([(0, c.h / 2), (c.w / 3, 1), (2 * c.w / 3, c.h - 1), (c.w, c.h / 2)], (150, 255, 180), 2)


def cast_frame(kind, animation, index, frames):
    """The conjurer at rest, a glowing orb rising over its head."""
    rest = Kind(kind.key, kind.name, kind.shape, kind.colour, kind.size, kind.settings, kind.folder, {"idle": 1})
    base = figure(rest, "idle", 0)
    t = index / max(1, frames - 1)

    def paint(c):
        base(c)
        c.circle(c.w / 2, c.h - 3 - kind.size - 8 * t, 3 + 3 * t, (200, 120, 250, 220), INK, 0.8)
    return paint


# --- settings ----------------------------------------------------------------------------------------------

def snow():
    return {"image": "strike_snowflake.png", "particles": 50, "emission": 3, "angle": -90, "angle_var": 10,
            "start_size": 10, "start_size_var": 3, "end_size": 7, "end_size_var": 2, "speed": 24, "speed_var": 6,
            "gravity": point(3, -5), "life": 15, "life_var": 1.5}


def storm_snow():
    return dict(snow(), particles=300, emission=30, speed=90, speed_var=20, angle=-110, gravity=point(40, -20),
                life=9, start_size=14)


def commons_entries(content):
    commons = settings_file(content, "commons_settings.plist")
    commons["strike_soul"] = dict(STRIKE)
    commons["strike_rain"] = {"key": "rain_controller", "destination_type": 1, "width": 150, "max_effects": 5,
                              "delay": 1.2, "layer": "top", "effect": {"type": "strike_soul"}}
    commons["strike_breath"] = {"key": "mega_boss_dragon_breath", "layer": "top",
                                "animations": {"animations_file": BREATH_FILE}, "range": 300,
                                "modifier_tower": dict(BREATH_FROST), "modifier_unit": dict(BREATH_CHILL),
                                "excludes_towers_targets": [HOLDER]}
    commons["strike_trail"] = {"key": "fx_with_animation", "layer": "top", "single_frame": "strike_spark.png",
                               "destroy_with_duration": 0.4, "fadeout": 0.3}
    commons["strike_trail_late"] = dict(commons["strike_trail"], single_frame="strike_ember.png")
    commons["strike_swarm"] = {
        "key": "swarm", "layer": "top", "animations": {"animations_file": SWARM_FILE}, "animation_start": "start",
        "action_time": 0.3, "duration": [6, 8], "fadein_loop": 0.3, "fadeout": 0.5, "y_position": 20,
        "tick_time": 0.5, "range": 120, "max_units": 3, "modifier_tick": dict(STING),
        "particle": {"delay": 0.2, "cooldown": 0.3, "z": 1, "offset": 10, "rotate": True, "delay_swap": 3.0,
                     "object": {"type": "strike_trail"}, "object_swap": {"type": "strike_trail_late"}}}
    commons["strike_follower"] = {
        "key": "follow_target", "layer": "top", "check_fill": "strike_followed",
        "animations": {"animations_file": EYE_FILE}, "position_travel_type": "center",
        "position_travel_offset": point(0, 34), "position_shoot": point(0, -6), "cooldown": 1.5,
        "duration": [6, 8], "action_time": 0.2, "proyectile": dict(EYE_SHOT)}
    commons["defense_flag"] = {"key": "fx_with_animation", "single_frame": "strike_flag.png",
                               "destroy_after_anim": False}


def objects():
    return [
        {"type": "defense_flag", "position": [point(*FLAGS[0]), point(*FLAGS[1])]},
        {"key": "snow_storm", "position": point(*STORM), "delay_tranistion": 2, "duration": 12, "snow": storm_snow(),
         "army": 1, "units_amount": 3, "towers_amount": 1, "time_add_modifier": 8,
         "modifier_units": dict(CHILL), "modifier_towers": dict(FROST), "excludes_towers_targets": [HOLDER]},
        {"type": CONJURER_KEY, "is_unit": True, "army_type": 1, "add_on_init": True, "layer": "entities",
         "position": point(*CONJURER)},
    ]


def custom_spawners():
    """The strikes come 10 s into the first wave; the breath with the second."""
    def event(key, place, delay):
        return {"delay": delay, "group": "strikes",
                "config": {"path": 0, "interval_spawns": 0,
                           "spawns": [{"type": key, "position": point(*place), "cant": 1, "interval": 0}]}}
    return {"objects": [], "groups": {"strikes": ["group1"]},
            "events": {"wave1": [event("strike_rain", RAIN, 10.0)], "wave2": [event("strike_breath", BREATH, 0.0)]}}


def waves():
    return [road_wave([spawn("grunt", 8, 40)]),
            {"interval": 300, "flagDelay": 60,
             "subwaves": [{"interval": 0, "path_index": 0, "spawns": [spawn("grunt", 4, 40)]},
                          {"interval": 0, "path_index": 1, "spawns": [spawn("grunt", 4, 40)]}]}]


def strike_art(content):
    """The strike's pictures, loaded on every level with the power's group."""
    sheet = content.sheet(STRIKE_SHEET, "Gameplay/Gui")
    sheet.add("power_soul_impact_ray.png", 24, 4, ray)
    sheet.add("soul_impact_burst.png", 90, 90, burst)
    sheet.add("soul_impact_spectre.png", 14, 16, spectre)
    figure_animations(content, sheet, "soul_impact_beam", {"run": 4}, (40, 306), beam, BEAM_FILE)
    content.asset_group(GAME_BASE_LIST, ("power_soul_impact",), textures=[STRIKE_SHEET], animations=[BEAM_FILE])
    for name, track in (("soul_impact_hit", audio.mix(audio.noise(0.5, 0.4, release=0.3, seed=51, smooth=0.6),
                                                      audio.tone([110.0], 0.5, 0.4, sweep=0.5))),
                        ("soul_impact_spectres", audio.tone([880.0, 1320.0], 0.4, 0.25, sweep=0.6)),
                        ("soul_impact_release", audio.tone([220.0, 330.0], 0.3, 0.3, sweep=2.0))):
        content.sounds.add(name, track, "Fx/Powers", ("powers",))
        content.sound_list(GAMEPLAY_LIST)[name] = True


def coil_art(content):
    """The coils' layered frames, loaded on every level with the upgrade's group."""
    sheet = content.sheet(COIL_SHEET, "Gameplay/Gui")
    total = sum(COIL_FRAMES.values())
    for layer in (1, 2):
        for index in range(total):
            sheet.add("death_ray_coil%d_%04d.png" % (layer, index + 1), 40, 80, coil_layer(layer, index, total))
    sheet.add("death_ray_coil_bolt.png", 16, 8, bolt)
    animations = {}
    first = 1
    for name in ("charge", "shoot", "run"):
        animations["death_ray_coil_" + name] = {"prefix": "death_ray_coil", "fromIndex": first,
                                                "toIndex": first + COIL_FRAMES[name] - 1, "layerStart": 1, "layerEnd": 2}
        first += COIL_FRAMES[name]
    content.plist("Animations/Levels/" + COIL_FILE, {"animations": animations})
    content.asset_group(GAME_BASE_LIST, ("power_death_ray_coils",), textures=[COIL_SHEET], animations=[COIL_FILE])


def build(content):
    strike_art(content)
    coil_art(content)
    sheet = content.sheet(SHEET, "Gameplay/" + FOLDER)
    files = []
    for stem, frames_by_animation, size, painter, file in (
            ("strike_breath", {"run": 60}, (160, 80), breath, BREATH_FILE),
            ("strike_swarm", {"start": 5, "run": 2}, (16, 14), swarm, SWARM_FILE),
            ("strike_eye", {"travel": 8, "shoot": 6}, (26, 22), eye, EYE_FILE)):
        figure_animations(content, sheet, stem, frames_by_animation, size, painter, file)
        files.append(file)
    for name, w, h, painter in (("strike_spark.png", 10, 10, spark), ("strike_ember.png", 8, 8, ember),
                                ("strike_snowflake.png", 12, 12, snowflake), ("strike_flag.png", 24, 40, flag),
                                ("strike_eye_shot.png", 8, 8, ember)):
        sheet.add(name, w, h, painter)
    kind = Kind(CONJURER_KEY, "Conjurer", "round", (120, 80, 160), 30,
                {"health": 200, "armor": 0, "speed": 0, "skulls": 0, "gold": 0, "walk_type": 2,
                 "can_be_targeted": False, "life_bar": {"x": 0, "y": 42, "size": 1},
                 "shadow": {"sprite": SHADOW_FRAME}, "skills": [swarm_skill(), eye_skill()]},
                FOLDER, dict(BASIC, cast=CAST_FRAMES))
    unit_file = add_kind_frames(content, content.sheet(UNIT_SHEET, "Gameplay/" + FOLDER), kind, cast_frame)
    settings_file(content, "units_settings.plist").setdefault(SECTION, {})[CONJURER_KEY] = unit_settings(content, kind)
    content.sounds.add("level10_icestorm", audio.noise(2.0, 0.3, attack=0.4, release=0.6, seed=53, smooth=0.9),
                       "Fx/Levels", ("fx",))
    content.sound_list(GAMEPLAY_LIST)["level10_icestorm"] = True
    commons_entries(content)

    proving_ground(content, LEVEL, "Strike ground", holder_types=PREBUILT, objects=objects(), wave_list=waves())
    content.plist("Level/level%d_data.plist" % LEVEL)["snow"] = snow()
    for folder, suffix in (("Campaign", "campaign"), ("Heroic", "heroic"), ("Iron", "iron")):
        content.plist("LevelModes/%s/level%d_%s.plist" % (folder, LEVEL, suffix))["custom_spawners"] = custom_spawners()
    content.asset_group(GAME_LIST, ("level_%d" % LEVEL,), textures=[SHEET], animations=files)
    content.asset_group(GAME_LIST, ("common",), textures=[UNIT_SHEET], animations=[unit_file])
