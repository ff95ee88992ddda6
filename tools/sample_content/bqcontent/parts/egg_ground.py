"""The egg ground (level 160): the stage's touchable trolleys, decorations and hidden achievement eggs.

Two trolleys roll across the top at the start and come back from the right two seconds after their first
run to crash by the lower road, each letting three grunts out; the first one's taps count to the right of
it, the second one's to the left, so a player can blow the second up alone before it crashes. Between the
roads stand a barbarian decoration that flinches at two taps and runs at the third, a dwarf decoration
that idles with random gestures and runs at a tap, and a windmill that taps stop and restart. Above them
hide a lantern that breaks, three bones (one glowing now and then) whose third summons a shadow, three
bear doors with eyes peeking behind one now and then, and a figure that changes and dances at its third
tap. On a third road along the top a door holds back the dead: its seventeenth tap brings it down and
five draugr come out onto that road.

Coordinates are level points, y up, 1024 x 768 like the stage.
"""

import copy

from .. import audio
from .gui import GAME_LIST
from .settings import settings_file
from .skill_ground import HOLDERS, point, proving_ground, road_wave, spawn, figure_animations
from .touch_ground import blob
from .towers import INK

LEVEL = 160
NAME = "egg ground"
SHEET = "egg_ground"
FOLDER = "Gameplay/Levels"
SOUNDS = "sounds_egg_ground.plist"
UNITS_SECTION = "egg_ground"
# The third road, along the top; the door's dead come out 50 points left of it and 35 up.
THIRD_ROAD_Y = 700
DOOR = (250, 665)
HOLDER_PLACES = tuple(h for h in HOLDERS if h[1] < 600)

BARBARIAN = (120, 300)
DWARF = (460, 300)
WINDMILL = (900, 300)
LANTERN = (120, 470)
BONES = ((600, 470), (680, 470), (760, 470))
BEARS = (900, 470)
GROOT = (400, 470)

TROLLEY_ACHIEVEMENT = "BQ7_ACHIEVEMENT_DESTROY_MINE_CARTS"
# Frames of 0.033 s per animation.
TROLLEY_FRAMES = {"down": 6, "side": 6, "up": 6, "fall": 12, "down2": 6, "side2": 6, "up2": 6, "fall2": 12}
BARBARIAN_FRAMES = {"idle1": 8, "idle2": 8, "idle3": 8, "run": 16}
DWARF_FRAMES = {"idle": 8, "anim1": 10, "anim2": 10, "run": 16}
WINDMILL_FRAMES = {"run": 8}
LANTERN_FRAMES = {"run": 6, "action": 10}
BONE_FRAMES = {"idle": 4, "run": 8}
GLOW_BONE_FRAMES = {"idle": 4, "run": 8, "glow": 10}
# The doors open for longer than the close sound waits, so it plays before the next peek.
BEAR_FRAMES = {"idle": 4, "gummi1Eyes": 30, "gummi2Eyes": 30, "gummi3Eyes": 30, "gummi1": 48, "gummi2": 48,
               "gummi3": 48}
GROOT_FRAMES = {"idle1": 4, "call1": 8, "to2": 10, "call2": 8, "toGroot": 10, "dance": 8}
DOOR_FRAMES = {"idle": 4, "tap1": 6, "tap2": 10, "tap3": 6, "idle2": 4, "end": 16}
SHADOW_FRAMES = {"run": 30}

FIGURES = (
    ("egg_trolley", TROLLEY_FRAMES, (56, 44), (120, 110, 100), "T"),
    ("egg_barbarian", BARBARIAN_FRAMES, (48, 64), (170, 90, 60), "B"),
    ("egg_dwarf", DWARF_FRAMES, (44, 52), (150, 120, 80), "D"),
    ("egg_windmill", WINDMILL_FRAMES, (56, 72), (200, 200, 190), "W"),
    ("egg_lantern", LANTERN_FRAMES, (28, 40), (240, 210, 90), "L"),
    ("egg_bone", BONE_FRAMES, (32, 20), (235, 230, 210), "b"),
    ("egg_glowbone", GLOW_BONE_FRAMES, (32, 20), (250, 240, 190), "g"),
    ("egg_bears", BEAR_FRAMES, (72, 40), (180, 80, 140), "G"),
    ("egg_groot", GROOT_FRAMES, (40, 60), (110, 150, 70), "R"),
    ("egg_door", DOOR_FRAMES, (48, 64), (120, 90, 60), "H"),
    ("egg_shadow", SHADOW_FRAMES, (160, 100), (40, 30, 50), "S"),
)
CART_FILES = (("explotionDecal", 8, "cart_explotion_decal_animations.plist", (60, 30)),
              ("explotion", 10, "cart_explotion_touch_animations.plist", (64, 64)))


def spark(c):
    c.star(c.w / 2, c.h / 2, c.w / 2 - 1, c.w / 4, points=6, fill=(255, 230, 140, 230))


def dust(c):
    c.ellipse(c.w / 2, c.h / 2, c.w / 2 - 2, c.h / 2 - 2, (150, 130, 100, 150))


def figures(content, sheet, table):
    """Each (stem, frames by animation, size, colour, letter) as round lettered figures with their animation
    file "<stem>_anim.plist": the files by stem."""
    files = {}
    for stem, frames_by_animation, size, colour, letter in table:
        files[stem] = stem + "_anim.plist"
        figure_animations(content, sheet, stem, frames_by_animation, size, blob(colour, letter), files[stem])
    return files


def level_sounds(content, sound_list, entries):
    """Each (name, track, entry keys) in the levels' sound folder and the level's sound list."""
    for name, track, extra in entries:
        content.sounds.add(name, track, "Fx/Levels", ("levels",), **extra)
        content.sound_list(sound_list, "Packs/Levels")[name] = True


def frames(content):
    sheet = content.sheet(SHEET, FOLDER)
    files = figures(content, sheet, FIGURES)
    for animation, count, file, size in CART_FILES:
        figure_animations(content, sheet, "cart", {animation: count}, size, blob((230, 120, 40), "X"), file)
        files[animation] = file
    sheet.add("egg_spark.png", 16, 16, spark)
    sheet.add("egg_dust.png", 40, 16, dust)
    return files


def sounds(content):
    level_sounds(content, SOUNDS, (
            ("level3_trolley_loop", audio.noise(0.6, 0.2, attack=0.05, release=0.05, seed=61, smooth=0.7), {"loop": True}),
            ("level3_trolley_loopend", audio.tone([220.0], 0.3, 0.3, sweep=0.5), {}),
            ("level3_trolley_crash", audio.noise(0.5, 0.45, release=0.3, seed=62, smooth=0.3), {}),
            ("level14_lantern_break", audio.noise(0.2, 0.4, release=0.1, seed=63, smooth=0.1), {}),
            ("level13_bearsmalldoor_open", audio.tone([440.0, 660.0], 0.15, 0.3), {}),
            ("level13_bearsmalldoor_close", audio.tone([330.0], 0.12, 0.3), {}),
            ("level9_holdthedoor_doorhit", audio.noise(0.12, 0.45, release=0.05, seed=64, smooth=0.6), {}),
            ("level9_holdthedoor_doorbreak", audio.noise(0.3, 0.5, release=0.15, seed=65, smooth=0.4), {}),
            ("level9_holdthedoor_zombies", audio.tone([110.0], 0.5, 0.3, sweep=0.8), {}),
            ("level9_holdthedoor_doorfall", audio.noise(0.5, 0.5, release=0.3, seed=66, smooth=0.5), {})))


def commons_entries(content):
    commons = settings_file(content, "commons_settings.plist")
    commons["egg_spark"] = {"key": "fx_scale_fadeout", "single_frame": "egg_spark.png", "fadeout": 0.4,
                            "scale_to": {"duration": 0.4, "to": 0.3}}
    commons["stage10_boneheart_shadow"] = {"key": "fx_with_animation", "layer": "top",
                                           "animations": {"animations_file": "egg_shadow_anim.plist"}}


def units(content):
    """The door's dead: grunts under their own key, worth nothing to the grunt achievement."""
    settings = settings_file(content, "units_settings.plist")
    draugr = copy.deepcopy(settings["enemies"]["grunt"])
    draugr.pop("achievement_on_dead", None)
    settings.setdefault(UNITS_SECTION, {})["draugr"] = draugr


def trolley(files, ident, cart, side):
    """A trolley whose tap area lies on one side of it only (it shows nothing of its own, its cart does)."""
    widths = {"right": {"left": 0, "right": 40}, "left": {"left": 40, "right": 0}}[side]
    crash = [{"type": "grunt", "datapath": {"path": 1, "subpath": s, "node": 78 + 2 * s}} for s in range(3)]
    return {"key": "trolley", "id": ident, "position": point(0, 0), "animations": {"animations_file": files["egg_trolley"]},
            "cart": cart, "touch_offset": {"width": widths, "height": {"up": 30, "down": 30}},
            "touches": 4, "delay_change_lane": 2, "fx": {"key": "fx_scale_fadeout", "single_frame": "egg_spark.png",
                                                        "fadeout": 0.4, "scale_to": {"duration": 0.4, "to": 0.3}},
            "fx_cooldown": 1, "spawns": crash, "army_type": 0, "achievements_on_touch": TROLLEY_ACHIEVEMENT}


def objects(files):
    def animations(stem):
        return {"animations_file": files[stem]}

    bones = []
    for index, place in enumerate(BONES):
        stem = "egg_glowbone" if index == 1 else "egg_bone"
        bones.append({"key": "boneheart_bone", "id": "bone_%d" % (index + 1), "position": point(*place),
                      "animations": animations(stem), "touch_offset": 10})
    return [
        trolley(files, "trolley_1", "", "right"),
        trolley(files, "trolley_2", "2", "left"),
        {"key": "boss_deco_barbarian", "id": "barbarian", "position": point(*BARBARIAN),
         "animations": animations("egg_barbarian"),
         "fx_touch": {"key": "decal_crater", "single_frame": "egg_dust.png", "delay": 1.0, "fadeout": 0.5}},
        {"key": "dwarf_boss_deco", "id": "dwarf", "position": point(*DWARF), "animations": animations("egg_dwarf")},
        {"key": "windmill", "id": "windmill", "position": point(*WINDMILL), "animations": animations("egg_windmill")},
        {"key": "dark_light", "id": "lantern", "position": point(*LANTERN), "animations": animations("egg_lantern"),
         "touch_offset": 10},
    ] + bones + [
        {"key": "gummi_bears", "id": "bears", "position": point(*BEARS), "animations": animations("egg_bears")},
        {"key": "groot", "id": "groot", "position": point(*GROOT), "animations": animations("egg_groot")},
        {"key": "hodor", "id": "door", "position": point(*DOOR), "animations": animations("egg_door"),
         "zombies": 5},
    ]


def third_road(count):
    return [[point(-40 + index * 7, THIRD_ROAD_Y + offset) for index in range(count)] for offset in (0, 15, -15)]


def build(content):
    files = frames(content)
    sounds(content)
    commons_entries(content)
    units(content)
    wave_list = [road_wave([spawn("grunt", 2, 60)])]
    proving_ground(content, LEVEL, "Egg ground", objects=objects(files), wave_list=wave_list, holders=HOLDER_PLACES)
    data = content.plist("Level/level%d_data.plist" % LEVEL)
    data["paths"].append({"subpaths": third_road(len(data["paths"][0]["subpaths"][0])), "metadata": {}})
    # Every road has its wave flag, the trolleys' too.
    data["waveFlags"].append({"position": point(50, THIRD_ROAD_Y + 60), "pointPosition": point(0, THIRD_ROAD_Y)})
    content.asset_group(GAME_LIST, ("level_%d" % LEVEL,), textures=[SHEET], animations=sorted(set(files.values())),
                        sounds=[SOUNDS])
