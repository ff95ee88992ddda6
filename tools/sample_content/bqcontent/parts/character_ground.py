"""The character ground (level 163): the easter-egg characters.

Along the top row stand a gill man in its pond beside two ripples (a first tap starts its drinking, a tap
while it drinks brings it out as a monster, a tap then makes it attack and leave), a seal that comes out
after 2 to 4 s, claps every 3 to 6 s and dives at a tap between claps, a frog that taps its foot every 3 to
6 s and drinks at each tap, a dog that barks at its first two taps, turns into the thing at the third and
dies at the fourth (or 5 s later), and gollum's ring: a tap brings him out, a tap while he comes out makes him
take it, and three more taps send him into the lava. Below them three fireworks launchers, "fireworks_1" to
"fireworks_3", each fire five rockets trailing smoke; the last one fired counts the level for the fireworks
achievement.

Coordinates are level points, y up, 1024 x 768 like the stage.
"""

from .. import audio
from .end_menus import frame, place, skeleton
from .gui import GAME_LIST
from .egg_ground import figures, level_sounds
from .skill_ground import point, proving_ground, road_wave, spawn

LEVEL = 163
NAME = "character ground"
SHEET = "character_ground"
FOLDER = "Gameplay/Levels"
SOUNDS = "sounds_character_ground.plist"
HOLDER_PLACES = ((420, 680), (620, 100), (860, 680))

GILL_MAN = (150, 470)
SEAL = (350, 470)
KERMIT = (550, 470)
THING = (750, 470)
GOLLUM = (900, 470)
LAUNCHERS = ((300, 300), (500, 300), (700, 300))
RIPPLE_FILE = "stage_27_ripple_animations.plist"
FIREWORKS_FILE = "china_achievement_fireworks.plist"

# Frames of 0.033 s per animation.
GILL_MAN_FRAMES = {"idle": 6, "prep": 10, "drink": 6, "back": 10, "sale": 10, "loop": 6, "hide": 10, "attack": 15}
SEAL_FRAMES = {"out": 10, "clap": 10, "in": 10}
KERMIT_FRAMES = {"idle": 4, "foot": 8, "drink": 12}
THING_FRAMES = {"idle": 4, "sniff": 10, "dig": 10, "bark": 10, "death": 14, "thingLoop": 8, "thingDeath": 15}
LAUNCHER_FRAMES = {"idle": 2, "run": 20}
GOLLUM_FRAMES = {"ring": 8, "out": 30, "in": 10, "take": 8, "laugh": 8, "mine": 8, "death": 15}

FIGURES = (
    ("char_gillman", GILL_MAN_FRAMES, (48, 56), (60, 130, 110), "G"),
    ("char_seal", SEAL_FRAMES, (48, 40), (120, 130, 150), "S"),
    ("char_kermit", KERMIT_FRAMES, (40, 44), (90, 170, 70), "K"),
    ("char_thing", THING_FRAMES, (52, 48), (170, 130, 90), "T"),
    ("char_launcher", LAUNCHER_FRAMES, (36, 48), (190, 60, 60), "F"),
    # Tall: while he comes out only the top of his picture takes taps.
    ("char_gollum", GOLLUM_FRAMES, (56, 120), (150, 160, 120), "g"),
)


def ripple(index, frames):
    def paint(c):
        r = (c.w / 2 - 2) * (0.5 + 0.5 * index / max(1, frames - 1))
        c.ellipse(c.w / 2, c.h / 2, r, r / 3, None, (200, 230, 255, 200), 1.5)
    return paint


def rocket(colour):
    def paint(c):
        c.rect(c.w / 2 - 3, 2, 6, c.h - 4, colour, (30, 20, 20), 1)
    return paint


def puff(c):
    for ring in range(3):
        c.circle(c.w / 2, c.h / 2, c.w / 2 - 1 - ring * 3, (200, 200, 205, 60 + ring * 40))


def burst(c):
    c.star(c.w / 2, c.h / 2, c.w / 2 - 2, c.w / 5, points=12, fill=(255, 210, 80, 220))


def frames(content):
    sheet = content.sheet(SHEET, FOLDER)
    files = figures(content, sheet, FIGURES)
    for index in range(8):
        sheet.add("char_ripple_run_%04d.png" % (index + 1), 40, 16, ripple(index, 8))
    content.plist("Animations/Levels/" + RIPPLE_FILE,
                  {"animations": {"char_ripple_run": {"prefix": "char_ripple_run", "fromIndex": 1, "toIndex": 8}}})
    for number, colour in ((1, (80, 120, 255)), (2, (255, 220, 60)), (3, (255, 70, 60))):
        sheet.add("achievement_fireworks_proyectile_%04d.png" % number, 12, 28, rocket(colour))
    sheet.add("char_smoke.png", 20, 20, puff)
    sheet.add("char_fireworks_burst.png", 220, 220, burst)
    steps = [frame(0.1, [("char_fireworks_burst", place(scale, scale), alpha)])
             for scale, alpha in ((0.2, 1.0), (0.5, 1.0), (0.8, 1.0), (1.0, 0.8), (1.1, 0.5), (1.2, 0.2))]
    content.plist("Animations/Levels/" + FIREWORKS_FILE, skeleton(["char_fireworks_burst"], [{"name": "anim", "frames": steps}]))
    return files


def sounds(content):
    level_sounds(content, SOUNDS, (
            ("level27_gillman_drink", audio.tone([300.0, 360.0], 0.2, 0.3), {}),
            ("level27_gillman_appear", audio.noise(0.4, 0.35, release=0.2, seed=71, smooth=0.6), {}),
            ("level27_gillman_attack", audio.tone([140.0], 0.35, 0.4, sweep=0.6), {}),
            ("level8_seal", audio.tone([520.0, 780.0], 0.15, 0.3), {}),
            ("level21_thethingachievement_dogbarks", audio.noise(0.15, 0.4, release=0.05, seed=72, smooth=0.4), {}),
            ("level21_thethingachievement_tentacles_loopstart", audio.tone([90.0], 0.3, 0.35, sweep=1.5), {}),
            ("level21_thethingachievement_tentacles_loop", audio.noise(0.6, 0.2, seed=73, smooth=0.8), {"loop": True}),
            ("level21_thethingachievement_tentacles_loopend", audio.tone([200.0], 0.3, 0.35, sweep=0.4), {}),
            ("level23_fireworks_launch", audio.noise(0.3, 0.3, attack=0.05, release=0.2, seed=74, smooth=0.2), {}),
            ("level23_fireworks_explode", audio.noise(0.5, 0.45, release=0.3, seed=75, smooth=0.1), {}),
            ("level5_gollum_myprecious", audio.tone([330.0, 300.0], 0.3, 0.3), {}),
            ("level5_gollum_grumble", audio.tone([160.0], 0.2, 0.3, sweep=0.8), {}),
            ("level5_gollum_lavasplash", audio.noise(0.4, 0.4, release=0.2, seed=76, smooth=0.5), {})))


def objects(files):
    def animations(stem):
        return {"animations_file": files[stem]}

    launchers = [{"key": "fireworks", "id": "fireworks_%d" % (index + 1), "position": point(*place_),
                  "animations": animations("char_launcher"), "touch_offset": 6,
                  "proyectile": {"particle": {"key": "smoke", "single_frame": "char_smoke.png", "cooldown": 0.1}},
                  "achievement_on_touch": "BQ7_ACHIEVEMENT_HAPPY_NEW_YEAR"}
                 for index, place_ in enumerate(LAUNCHERS)]
    return [
        {"key": "gill_man", "id": "gill_man", "position": point(*GILL_MAN), "animations": animations("char_gillman"),
         "min_cooldown": 4, "max_cooldown": 8, "delay_drink": 2, "delay_monster": 2,
         "sound_drink": {"id": "level27_gillman_drink"}, "sound_appear": {"id": "level27_gillman_appear"},
         "sound_attack": {"id": "level27_gillman_attack"}, "achievements_on_touch": "BQ7_ACHIEVEMENT_THE_GILLMAN"},
        {"key": "seal", "id": "seal", "position": point(*SEAL), "animations": animations("char_seal"),
         "min_cooldown_appear": 2, "max_cooldown_appear": 4, "min_cooldown_clap": 3, "max_cooldown_clap": 6},
        {"key": "touch_kermit", "id": "kermit", "position": point(*KERMIT), "animations": animations("char_kermit"),
         "min_cooldown": 3, "max_cooldown": 6, "achievements_on_touch": "BQ7_ACHIEVEMENT_KERMIT"},
        {"key": "the_thing", "id": "the_thing", "position": point(*THING), "animations": animations("char_thing"),
         "touches_to_thing": 3, "min_cooldown": 3, "max_cooldown": 6, "achievements_on_touch": "BQ7_ACHIEVEMENT_THE_THING"},
        {"key": "gollum", "id": "gollum", "position": point(*GOLLUM), "animations": animations("char_gollum"),
         "touches": 3, "touch_offset": {"width": {"left": 10, "right": 10}, "height": {"up": 10, "down": 10}},
         "achievements_on_touch": "BQ7_ACHIEVEMENT_GOLLUM"},
    ] + launchers


def build(content):
    files = frames(content)
    sounds(content)
    wave_list = [road_wave([spawn("grunt", 2, 60)])]
    proving_ground(content, LEVEL, "Character ground", objects=objects(files), wave_list=wave_list,
                   holders=HOLDER_PLACES)
    content.asset_group(GAME_LIST, ("level_%d" % LEVEL,), textures=[SHEET],
                        animations=sorted(set(files.values())) + [RIPPLE_FILE, FIREWORKS_FILE], sounds=[SOUNDS])
