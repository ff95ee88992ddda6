"""The touch ground (level 196): touchable level objects on the skill-ground template.

Along the middle stand a demogorgon whose skill waves it when tapped, a totem that idles with a random
wiggle and wakes up after three taps (again and again), a drum whose taps play the entries of its tap list
with a sound each and which is gone after its fourth, and a bell that rings once on its first tap and then
only idles. A ghost shows itself at one of three places after pauses of 3 to 6 s. Four mole holes stand
by the roads, and a controller makes one or two moles pop up every 4 to 8 s. A portal opens on the lower
road and, at 12 s, sends up to two enemies in its range eight nodes ahead. At the start a juggernaut takes
off from the right, leaving a scorch and smoke and trailing sparks.

Coordinates are level points, y up, 1024 x 768 like the stage.
"""

from .. import audio
from ..art import shade
from .gui import GAME_LIST
from .metagame import TOUCH_ACHIEVEMENTS
from .settings import settings_file
from .skill_ground import ROADS_Y, figure_animations, point, proving_ground, road_wave, spawn
from .towers import INK

LEVEL = 196
NAME = "touch ground"
SHEET = "touch_ground"
FOLDER = "Gameplay/Levels"
SOUNDS = "sounds_touch_ground.plist"

DEMOGORGON = (120, 470)
TOTEM = (400, 470)
DRUM = (640, 470)
BELL = (860, 470)
GHOST = ((200, 680), (560, 690), (760, 300))
HOLES = ((150, 120), (330, 120), (480, 300), (900, 120))
PORTAL = (300, ROADS_Y[0])
JUGGERNAUT = (960, 300)

# Frames of 0.033 s per animation.
DEMOGORGON_FRAMES = {"idle": 2, "wave": 6}
TOTEM_FRAMES = {"idle": 4, "wiggle": 6, "tap": 4, "wake": 10}
DRUM_FRAMES = {"idle": 2, "hita": 4, "hitb": 4, "hitc": 4, "burst": 8}
BELL_FRAMES = {"idle": 4, "ring": 8}
GHOST_FRAMES = {"show": 45, "caught": 8, "fade": 6}
PORTAL_FRAMES = {"run": 8}
JUGGERNAUT_FRAMES = {"start": 8, "run": 2}
# The mole: two layers (hole, mole), "show" then "bonk" in one strip of frames.
MOLE_SHOW, MOLE_BONK = 40, 8

COLOURS = {"demogorgon": (170, 60, 80), "totem": (150, 110, 60), "drum": (200, 70, 50), "bell": (230, 190, 60),
           "ghost": (220, 230, 250), "portal": (120, 60, 200), "juggernaut": (110, 120, 130)}


def blob(colour, letter):
    """A round figure with its letter that swells with the animation and turns on the hit ones."""
    def painter(animation, index, frames):
        t = index / max(1, frames - 1)

        def paint(c):
            grow = {"wave": 0.2, "wake": 0.3, "burst": 0.5, "ring": 0.1, "caught": -0.3, "fade": -0.5}.get(animation, 0.05)
            r = (c.w / 2 - 4) * (0.75 + grow * t)
            tone = shade(colour, 1.0 + (0.4 if animation in ("tap", "hita", "hitb", "hitc") and index % 2 == 0 else 0))
            c.ellipse(c.w / 2, c.h - 4, c.w / 3, 3, (0, 0, 0, 60))
            c.circle(c.w / 2, c.h / 2, max(2, r), tone, INK, 1.5)
            c.text(c.w / 2, c.h / 2, letter + ("" if animation == "idle" else animation[0]), c.h * 0.3,
                   (255, 250, 230), INK, 1)
        return paint
    return painter


def mole_layer(layer, index):
    def paint(c):
        if layer == 1:
            c.ellipse(c.w / 2, c.h - 10, c.w / 2 - 4, 8, (70, 50, 30), INK, 1.5)
            return
        if index < MOLE_SHOW:
            rise = min(1.0, index / 10.0, (MOLE_SHOW - 1 - index) / 10.0)
        else:
            rise = 1.0 - (index - MOLE_SHOW) / (MOLE_BONK - 1)
        top = c.h - 12 - 28 * max(0.0, rise)
        c.rect(c.w / 2 - 10, top, 20, c.h - 12 - top, (120, 90, 70), INK, 1)
        c.circle(c.w / 2 + 4, top + 5, 2, INK)
    return paint


def spark(c):
    c.star(c.w / 2, c.h / 2, c.w / 2 - 1, c.w / 4, points=5, fill=(255, 220, 120, 230))


def scorch(c):
    c.ellipse(c.w / 2, c.h / 2, c.w / 2 - 2, c.h / 2 - 2, (40, 36, 30, 170))


def puff(c):
    for ring in range(4):
        c.circle(c.w / 2, c.h / 2, c.w / 2 - 1 - ring * 3, (180, 180, 186, 60 + ring * 30))


def frames(content):
    sheet = content.sheet(SHEET, FOLDER)
    files = {}
    for stem, frames_by_animation, size in (
            ("touch_demogorgon", DEMOGORGON_FRAMES, (52, 64)), ("touch_totem", TOTEM_FRAMES, (48, 72)),
            ("touch_drum", DRUM_FRAMES, (56, 48)), ("touch_bell", BELL_FRAMES, (44, 56)),
            ("touch_ghost", GHOST_FRAMES, (48, 60)), ("touch_portal", PORTAL_FRAMES, (80, 80)),
            ("touch_juggernaut", JUGGERNAUT_FRAMES, (64, 48))):
        name = stem.split("_", 1)[1]
        files[name] = stem + "_anim.plist"
        figure_animations(content, sheet, stem, frames_by_animation, size,
                          blob(COLOURS[name], name[0].upper()), files[name])
    for layer in (1, 2):
        for index in range(MOLE_SHOW + MOLE_BONK):
            sheet.add("touch_mole%d_%04d.png" % (layer, index + 1), 44, 48, mole_layer(layer, index))
    files["mole"] = "touch_mole_anim.plist"
    content.plist("Animations/Levels/" + files["mole"], {"animations": {
        "touch_mole_show": {"prefix": "touch_mole", "fromIndex": 1, "toIndex": MOLE_SHOW, "layerStart": 1, "layerEnd": 2},
        "touch_mole_bonk": {"prefix": "touch_mole", "fromIndex": MOLE_SHOW + 1, "toIndex": MOLE_SHOW + MOLE_BONK,
                            "layerStart": 1, "layerEnd": 2},
    }})
    sheet.add("touch_spark.png", 14, 14, spark)
    sheet.add("touch_scorch.png", 60, 24, scorch)
    sheet.add("touch_smoke.png", 36, 36, puff)
    return files


def sounds(content):
    table = content.sounds
    folder = ("levels",)
    for name, track in (("touch_tap", audio.tone([660.0], 0.08, 0.4)),
                        ("touch_tap_low", audio.tone([330.0], 0.1, 0.4)),
                        ("touch_tap_high", audio.tone([990.0], 0.1, 0.4)),
                        ("touch_event", audio.sequence([audio.tone([523.0], 0.1, 0.4), audio.tone([784.0], 0.15, 0.4)])),
                        ("touch_bonk", audio.noise(0.12, 0.4, release=0.05, seed=41, smooth=0.5)),
                        ("juggernaut_takeoff", audio.mix(audio.noise(0.8, 0.3, attack=0.1, release=0.3, seed=43, smooth=0.8),
                                                         audio.tone([80.0], 0.8, 0.3, sweep=3.0)))):
        table.add(name, track, "Fx/Levels", folder)
        content.sound_list(SOUNDS, "Packs/Levels")[name] = True


def commons_entries(content):
    commons = settings_file(content, "commons_settings.plist")
    commons["touch_spark"] = {"key": "fx_scale_fadeout", "single_frame": "touch_spark.png", "fadeout": 0.4,
                              "scale_to": {"duration": 0.4, "to": 0.3}}
    commons["touch_scorch"] = {"key": "decal_crater", "layer": "decals", "single_frame": "touch_scorch.png",
                               "delay": 2.0, "fadeout": 1.0}
    commons["touch_smoke"] = {"key": "smoke", "layer": "top", "single_frame": "touch_smoke.png"}


def objects(files):
    def animations(name):
        return {"animations_file": files[name]}

    demogorgon, wake, bell, ghost, mole, teleport = TOUCH_ACHIEVEMENTS
    return [
        # It shows nothing of its own until its skill waves it: the touch offset gives it its figure's size.
        {"key": "demogorgon", "id": "demogorgon", "position": point(*DEMOGORGON), "animations": animations("demogorgon"),
         "touch_offset": 30,
         "skills": [{"key": "simple_animation", "cooldown": 1, "animation": "wave", "touchable": True,
                     "achievements_on_start": demogorgon}]},
        {"key": "touch_with_random", "id": "totem", "position": point(*TOTEM), "animations": animations("totem"),
         "touches_for_event": 3, "min_cooldown": 2, "max_cooldown": 4, "animation_idle": "idle",
         "animation_random": "wiggle", "animation_on_touch": "tap", "animation_on_end": "wake",
         "touch_sound": [{"id": "touch_tap"}], "end_sound": [{"id": "touch_event"}], "achievements_on_touch": wake},
        {"key": "touch", "id": "drum", "position": point(*DRUM), "animations": animations("drum"),
         "touches_for_event": 4, "animation_idle": "idle", "animation_on_touch": ["hita", "hitb", "hitc"],
         "animation_on_end": "burst", "touch_sound_per_tap": [[{"id": "touch_tap_low"}], [{"id": "touch_tap_high"}]],
         "touch_sound": [{"id": "touch_tap"}], "end_sound": [{"id": "touch_event"}], "remove_on_end": True},
        {"key": "touch", "id": "bell", "position": point(*BELL), "animations": animations("bell"),
         "animation_idle": "idle", "animation_on_end": "ring", "one_time_event": True,
         "end_sound": [{"id": "touch_event"}], "achievements_on_touch": [bell]},
        {"key": "touch_on_event", "id": "ghost", "position": point(*GHOST[0]), "animations": animations("ghost"),
         "min_cooldown": 3, "max_cooldown": 6, "animation_on_event": "show", "animation_end": "caught",
         "animation_not_touch": "fade", "random_positions": [point(*place) for place in GHOST], "random_flip": True,
         "end_sound": [{"id": "touch_event"}], "achievements_on_touch": ghost},
        {"key": "multiple_objects", "id": "moles", "position": point(0, 0), "positions": [point(*h) for h in HOLES],
         "object": {"key": "touch_mole", "layer": "entities", "animations": animations("mole"),
                    "animation_on_event": "show", "animation_end": "bonk", "random_flip": True,
                    "touch_sound": {"id": "touch_bonk"}, "achievements_on_touch": mole},
         "min_objects": 1, "max_objects": 2, "min_cooldown": 4, "max_cooldown": 8, "delay": 0.5},
        {"key": "teleport_portal", "id": "portal", "position": point(*PORTAL), "layer": "decals",
         "animations": animations("portal"), "destroy_after_anim": False, "delay_to_teleport": 12.0,
         "range": 150, "max_units": [2], "teleport_config": {"nodes": 8},
         "achievement_on_teleport_unit": teleport},
        {"key": "item_juggernaut_out", "id": "juggernaut", "position": point(*JUGGERNAUT),
         "animations": animations("juggernaut"), "takeoff_sound": {"id": "juggernaut_takeoff"},
         "decal": {"type": "touch_scorch", "key": "decal_crater", "layer": "decals", "single_frame": "touch_scorch.png",
                   "delay": 2.0, "fadeout": 1.0},
         "smoke": {"key": "smoke", "layer": "top", "single_frame": "touch_smoke.png"},
         "particle": {"delay": 0, "cooldown": 0.2, "object": {"type": "touch_spark"}}},
    ]


def build(content):
    files = frames(content)
    sounds(content)
    commons_entries(content)
    wave_list = [road_wave([spawn("grunt", 4, 30)]), road_wave([spawn("grunt", 3, 45)], road=1)]
    proving_ground(content, LEVEL, "Touch ground", objects=objects(files), wave_list=wave_list)
    content.asset_group(GAME_LIST, ("level_%d" % LEVEL,), textures=[SHEET], animations=sorted(files.values()),
                        sounds=[SOUNDS])
