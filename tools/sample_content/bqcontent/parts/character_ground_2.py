"""The character ground II (level 184): more easter-egg characters, the slender man's papers and the master.

Along the upper row: two armadillos that idle 3 to 10 s and walk 20 points to and fro (a tap while one idles
rolls it up for 20 s; two rolled up together earn the glyptodon achievement), olaf (a first tap turns him,
the second, while he dances, ends him), three penguins that idle 2 to 4 s and walk or look round (a plain
one, a madagascar one that flies at a tap, and an infiltrated one that plays its scene for the madagascar
achievement), bilbo who now and then comes in for three rounds of his loop, the only time he takes a tap,
a hypnotoad that stuns every unit on the field for 3 s, and not-my-tempo, a figure of five layers whose top
layer, the horn, shows only at its fourth tap. On the lower row three papers, and once the last is picked up
the slender man at his place; further right the three places of the master, who shows up from the first wave.

Coordinates are level points, y up, 1024 x 768 like the stage.
"""

from .. import audio
from .gui import GAME_LIST
from .skill_ground import figure_animations, point, proving_ground, road_wave, spawn
from .touch_ground import blob
from .towers import INK

LEVEL = 184
NAME = "character ground II"
SHEET = "character_ground_2"
FOLDER = "Gameplay/Levels"
SOUNDS = "sounds_character_ground_2.plist"
HOLDER_PLACES = ((420, 680), (620, 100), (860, 680))

ARMADILLOS = ((120, 470), (220, 470))
OLAF = (330, 470)
PENGUINS = ((440, 470), (540, 470), (640, 470))
BILBO = (750, 470)
HYPNOTOAD = (850, 470)
TEMPO = (960, 470)
PAPERS = ((150, 300), (300, 300), (450, 300))
SLENDER = (600, 300)
MASTER_PLACES = ((680, 300), (780, 300), (880, 300))

# Frames of 0.033 s per animation.
ARMADILLO_FRAMES = {"idle": 4, "walk": 6, "toBall": 8, "toIdle": 8}
OLAF_FRAMES = {"idle": 2, "toOlaf": 10, "dance": 8, "death": 12}
PENGUIN_FRAMES = {"idle": 4, "walk": 6, "fly": 12, "madagascar": 14, "look": 8}
BILBO_FRAMES = {"idle": 4, "in": 8, "loop": 8, "out": 8, "bilbo": 14}
TOAD_FRAMES = {"idle": 2, "toLoop": 8, "loop": 8, "death": 12}
PAPER_FRAMES = {"pickup": 8}
SLENDER_FRAMES = {"appear": 8, "stand": 6, "vanish": 8, "turn": 8, "turned": 6, "out": 12}
MASTER_FRAMES = {"in": 8, "idle": 2, "action": 12, "out": 8}
# Not-my-tempo's animations, one run of frames each, drawn on all five layers.
TEMPO_FRAMES = (("run", 8), ("toCurse", 6), ("curseLoop", 6), ("outCurse", 6), ("in", 6), ("toPlay", 6),
                ("playLoop", 8), ("outPlay", 8))
TEMPO_LAYERS = 5

FIGURES = (
    ("char_armadillo", ARMADILLO_FRAMES, (44, 32), (150, 120, 90), "A"),
    ("char_olaf", OLAF_FRAMES, (40, 52), (235, 240, 250), "O"),
    ("char_penguin", PENGUIN_FRAMES, (32, 40), (60, 60, 70), "P"),
    ("char_bilbo", BILBO_FRAMES, (40, 52), (120, 170, 80), "B"),
    ("char_hypnotoad", TOAD_FRAMES, (48, 40), (80, 160, 60), "H"),
    ("char_paper", PAPER_FRAMES, (28, 20), (245, 245, 235), "p"),
    ("char_slender", SLENDER_FRAMES, (36, 90), (30, 30, 35), "S"),
    ("char_master", MASTER_FRAMES, (44, 56), (230, 150, 40), "M"),
)

MODIFIER = {"key": "stun", "id": "toad_stun", "duration": 3}


def tempo_layer(layer, animation, index, frames):
    """Layer 1 the body, 2 the head, 3 and 4 the arms, 5 the horn."""
    t = index / max(1, frames - 1)
    swing = 3 if animation in ("curseLoop", "playLoop") and index % 2 else 0

    def paint(c):
        if layer == 1:
            c.rect(c.w / 2 - 10, 14, 20, 30, (120, 60, 140), INK, 1.5)
        elif layer == 2:
            c.circle(c.w / 2, 10, 8, (240, 200, 170), INK, 1.5)
        elif layer in (3, 4):
            side = -1 if layer == 3 else 1
            c.line([(c.w / 2 + side * 10, 20), (c.w / 2 + side * (18 + swing), 34 - 8 * t)], INK, 3)
        else:
            c.rect(c.w / 2 + 8, 16, 18, 6, (230, 190, 60), INK, 1)
    return paint


def frames(content):
    sheet = content.sheet(SHEET, FOLDER)
    files = {}
    for stem, frames_by_animation, size, colour, letter in FIGURES:
        files[stem] = stem + "_anim.plist"
        figure_animations(content, sheet, stem, frames_by_animation, size, blob(colour, letter), files[stem])
    animations = {}
    first = 1
    for name, count in TEMPO_FRAMES:
        for layer in range(1, TEMPO_LAYERS + 1):
            for index in range(count):
                sheet.add("char_tempo%d_%04d.png" % (layer, first + index), 52, 48, tempo_layer(layer, name, index, count))
        animations["char_tempo_" + name] = {"prefix": "char_tempo", "fromIndex": first, "toIndex": first + count - 1,
                                            "layerStart": 1, "layerEnd": TEMPO_LAYERS}
        first += count
    files["char_tempo"] = "char_tempo_anim.plist"
    content.plist("Animations/Levels/" + files["char_tempo"], {"animations": animations})
    return files


def sounds(content):
    table = content.sounds
    folder = ("levels",)
    for name, track in (
            ("level8_penguin", audio.tone([880.0, 660.0], 0.2, 0.3)),
            ("level7_vikinggirl", audio.tone([440.0, 550.0], 0.3, 0.35, sweep=1.3)),
            ("level7_carelesswhisper_achievement", audio.sequence([audio.tone([587.0], 0.2, 0.35),
                                                                   audio.tone([523.0], 0.2, 0.35),
                                                                   audio.tone([440.0], 0.4, 0.35)])),
            ("level24_followthemaster", audio.tone([392.0, 784.0], 0.25, 0.3)),
            ("bilbo_reveal", audio.tone([700.0], 0.15, 0.3)),
            ("bilbo_steps", audio.noise(0.3, 0.3, release=0.1, seed=81, smooth=0.7)),
            ("bilbo_door", audio.noise(0.2, 0.4, release=0.05, seed=82, smooth=0.3)),
            ("bilbo_fire", audio.noise(0.5, 0.3, attack=0.1, release=0.2, seed=83, smooth=0.1)),
            ("slender_paper", audio.noise(0.1, 0.25, release=0.05, seed=84, smooth=0.2))):
        table.add(name, track, "Fx/Levels", folder)
        content.sound_list(SOUNDS, "Packs/Levels")[name] = True


def objects(files):
    def animations(stem):
        return {"animations_file": files[stem]}

    def figure(key, ident, place, stem, **extra):
        entry = {"key": key, "id": ident, "position": point(*place), "animations": animations(stem), "touch_offset": 6}
        entry.update(extra)
        return entry

    penguin_kinds = ({}, {"is_madagascar": True}, {"is_madagascar": True, "is_infiltrated": True})
    penguins = [figure("penguin", "penguin_%d" % (index + 1), place, "char_penguin", min_cooldown=2, max_cooldown=4,
                       destiny=point(place[0] + 40, place[1]), actions=["walk", "look"], move_time=3, **kind)
                for index, (place, kind) in enumerate(zip(PENGUINS, penguin_kinds))]
    paper = {"key": "slender_paper", "animations": animations("char_paper"), "animation_end": "pickup",
             "touch_offset": 10, "touch_sound": {"id": "slender_paper"}}
    slender = {"key": "slender_man", "position": point(*SLENDER), "animations": animations("char_slender"),
               "touch_offset": 6, "animation_on_event": "appear", "animation_on_event_loop": "stand",
               "delay_loop_on_event": 2, "animation_not_touch": "vanish", "animation_end": "turn",
               "animation_end_loop": "turned", "delay_loop_end": 3, "animation_out": "out", "min_cooldown": 2,
               "max_cooldown": 4, "achievements_on_touch": "BQ7_ACHIEVEMENT_SLENDERMAN"}
    return [figure("armadillo", "armadillo_%d" % (index + 1), place, "char_armadillo")
            for index, place in enumerate(ARMADILLOS)] + [
        figure("olaf", "olaf", OLAF, "char_olaf"),
    ] + penguins + [
        figure("bilbo", "bilbo", BILBO, "char_bilbo", min_cooldown=5, max_cooldown=8, loop_times=3,
               sound_reveal={"id": "bilbo_reveal"}, sound_steps={"id": "bilbo_steps"},
               sound_door={"id": "bilbo_door", "delay": 0.4}, sound_fire={"id": "bilbo_fire", "delay": 0.8},
               achievements_on_touch="BQ7_ACHIEVEMENT_FEELS_GOOD_TO_BE_BACK"),
        figure("hypnotoad", "hypnotoad", HYPNOTOAD, "char_hypnotoad", modifier=MODIFIER,
               achievements_on_touch="BQ7_ACHIEVEMENT_HYPNOTOAD"),
        figure("not_my_tempo", "not_my_tempo", TEMPO, "char_tempo"),
        {"key": "slender_controller", "id": "slender_controller", "position": point(*SLENDER),
         "positions_papers": [point(*place) for place in PAPERS], "paper": paper, "slender": slender},
        figure("shaolin_master", "shaolin_master", MASTER_PLACES[0], "char_master",
               array_positions=[point(*place) for place in MASTER_PLACES], delay_to_appear=1, touches_to_win=3,
               achievements_on_touch="BQ7_ACHIEVEMENT_SHAOLIN_MASTER"),
    ]


def build(content):
    files = frames(content)
    sounds(content)
    wave_list = [road_wave([spawn("grunt", 4, 30)])]
    proving_ground(content, LEVEL, "Character ground II", objects=objects(files), wave_list=wave_list,
                   holders=HOLDER_PLACES)
    content.asset_group(GAME_LIST, ("level_%d" % LEVEL,), textures=[SHEET], animations=sorted(set(files.values())),
                        sounds=[SOUNDS])
