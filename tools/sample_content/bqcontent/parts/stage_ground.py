"""The stage ground (level 172): stage scenery on the skill-ground template.

Smoke puffs drift up and fade at the start, alone and out of an explosion; seven waves roll in turn every
11 s from the fifth; a cloud drifts across the top and jumps back; a condor crosses after pauses of two to
five seconds; a wall of tiles, flags and a balcony stands at the right edge; a bubbling pot loops and now and
then boils over. At the upper road's start stands a robot factory: its belt carries robots of two kinds
under a press, and when the second wave starts its alarm rings and its gate opens, and the factory's group
of grunts comes out onto the upper road. The third wave brings the golem house down into a ground decal.

Coordinates are level points, y up, 1024 x 768 like the stage.
"""

import math

from .. import audio
from ..art import shade
from .gui import GAME_LIST
from .settings import settings_file
from .skill_ground import ROADS_Y, figure_animations, point, proving_ground
from .towers import INK

LEVEL = 172
NAME = "stage ground"
SHEET = "stage_ground"
FOLDER = "Gameplay/Levels"
SOUNDS = "sounds_stage_ground.plist"

FACTORY = (120, ROADS_Y[1] + 110)
GOLEM_HOUSE = (960, 660)
WALL = (1000, 745)
DECO = (160, 690)
SMOKE = ((300, 470), (330, 486), (360, 462))
BLAST = (640, 470)
CLOUD = {"position": (200, 720), "reset": (-120, 720), "end": (1140, 720)}
CONDOR = {"start": (-60, 640), "end": (1090, 600)}

# The belt's frames: "move" and "hammer" together last 49 frames of 0.033 s, the 1.633 s the factory's
# alarm timing counts on.
FACTORY_FRAMES = {"move": 34, "hammer": 15, "light": 6, "open": 8, "close": 8}
FACTORY_SIZE = (170, 110)
ROBOTS = {"a": (200, 80, 60), "b": (80, 130, 210)}
WAVE_FRAMES = 8
DECO_FRAMES = {"loop": 4, "run": 8}
BLAST_FRAMES = 4

STEEL = (120, 128, 140)
BELT = (60, 60, 66)
WATER = (90, 150, 220)


# --- frames ------------------------------------------------------------------------------------------------

def factory(animation, index, frames):
    """The factory seen from the front: a belt on rollers, the press over its right end, the gate on its left
    and an alarm lamp on the roof."""
    t = index / max(1, frames - 1)

    def paint(c):
        w, h = c.w, c.h
        belt_y = h - 30
        # the hall and its gate
        c.rect(4, 8, 46, h - 12, shade(STEEL, 0.8), INK, 1.5)
        gate = {"open": t, "close": 1.0 - t}.get(animation, 0.0)
        gate_h = (h - 24) * (1.0 - gate)
        c.rect(10, 16, 34, h - 24, (30, 30, 34))
        if gate_h > 1:
            c.rect(10, 16, 34, gate_h, (150, 110, 60), INK, 1)
            for bar in range(int(gate_h // 8)):
                c.line([(10, 20 + bar * 8), (44, 20 + bar * 8)], shade((150, 110, 60), 0.7), 1)
        lamp_on = animation == "light" and index % 2 == 0 or animation in ("open", "close")
        c.circle(27, 6, 5, (255, 60, 40) if lamp_on else (110, 40, 40), INK, 1)
        if lamp_on:
            c.circle(27, 6, 9, (255, 80, 40, 80))
        # the belt
        c.rect(50, belt_y, w - 54, 14, BELT, INK, 1.5, radius=6)
        shift = (index * 3) % 12 if animation == "move" else 0
        for x in range(56 + shift, w - 8, 12):
            c.line([(x, belt_y + 2), (x - 4, belt_y + 12)], shade(BELT, 1.5), 1.5)
        for x in range(60, w - 6, 24):
            c.circle(x, belt_y + 18, 5, STEEL, INK, 1)
        # the press
        drop = math.sin(math.pi * t) * 26 if animation == "hammer" else 0
        c.rect(w - 52, 4, 40, 14, STEEL, INK, 1.5)
        c.rect(w - 36, 18, 8, 10 + drop, shade(STEEL, 0.7), INK, 1)
        c.rect(w - 46, 28 + drop, 28, 10, shade(STEEL, 1.2), INK, 1.5)
    return paint


def mask(c):
    """The press's shadow over the robot it works on."""
    c.rect(2, 2, c.w - 4, c.h - 4, (40, 40, 46, 200), INK, 1, radius=3)


def front_cover(c):
    c.rect(2, 2, c.w - 4, c.h - 4, shade(STEEL, 0.9), INK, 1.5, radius=4)
    for x in range(10, c.w - 6, 14):
        c.circle(x, c.h / 2, 2, INK)


def robot(colour):
    def paint(c):
        cx = c.w / 2
        c.rect(cx - 8, 10, 16, 14, colour, INK, 1.2, radius=2)
        c.rect(cx - 6, 2, 12, 9, shade(colour, 1.3), INK, 1.2, radius=2)
        c.circle(cx - 3, 6, 1.5, (255, 240, 120))
        c.circle(cx + 3, 6, 1.5, (255, 240, 120))
        c.line([(cx - 5, 24), (cx - 5, c.h - 2)], INK, 2)
        c.line([(cx + 5, 24), (cx + 5, c.h - 2)], INK, 2)
    return paint


def puff(c):
    for ring in range(5):
        c.circle(c.w / 2, c.h / 2, c.w / 2 - 1 - ring * 3, (170, 170, 176, 70 + ring * 30))


def blast(index):
    def paint(c):
        r = 10 + index * 7
        c.circle(c.w / 2, c.h / 2, r, (255, 160, 50, 230 - index * 40), (190, 70, 20), 2)
        c.star(c.w / 2, c.h / 2, r * 0.8, r * 0.4, points=7, fill=(255, 236, 140, 230 - index * 45))
    return paint


def wave(index):
    """A breaking wave, swelling and running out."""
    def paint(c):
        t = index / (WAVE_FRAMES - 1)
        height = 4 + 8 * math.sin(math.pi * t)
        base = c.h - 3
        points = [(2, base)]
        for step in range(13):
            x = 2 + step * (c.w - 4) / 12
            points.append((x, base - height * math.sin(math.pi * step / 12)))
        points.append((c.w - 2, base))
        c.polygon(points, WATER + (200,), shade(WATER, 0.6), 1)
        c.line(points[1:-1], (240, 250, 255, 220), 1.5)
    return paint


def cloud(c):
    for x, y, r in ((30, 34, 20), (56, 24, 24), (86, 32, 20), (60, 40, 18)):
        c.circle(x, y, r, (250, 250, 252, 230))


def condor(c):
    cx, cy = c.w / 2, c.h / 2
    c.polygon([(2, cy - 4), (cx, cy + 2), (c.w - 2, cy - 4), (cx, cy - 1)], (50, 40, 36), INK, 1)
    c.circle(cx + 4, cy, 3, (230, 220, 210), INK, 0.8)


def wall_tile(c):
    c.rect(1, 1, c.w - 2, c.h - 2, (150, 140, 126), INK, 1.2)
    c.line([(1, c.h / 2), (c.w - 1, c.h / 2)], INK, 1)
    c.line([(c.w / 2, 1), (c.w / 2, c.h / 2)], INK, 1)


def wall_flag(c):
    c.line([(3, 2), (3, c.h - 2)], (90, 70, 50), 2)
    c.polygon([(4, 4), (c.w - 2, 10), (4, 18)], (190, 40, 50), INK, 1)


def balcony(c):
    c.circle(c.w / 2, c.h / 2, c.w / 2 - 2, (170, 160, 146), INK, 1.5)
    c.circle(c.w / 2, c.h / 2, c.w / 2 - 10, (120, 110, 100), INK, 1)


def golem_house(c):
    c.rect(8, 24, c.w - 16, c.h - 28, (140, 120, 100), INK, 1.5)
    c.polygon([(4, 26), (c.w / 2, 4), (c.w - 4, 26)], (120, 70, 50), INK, 1.5)
    c.rect(c.w / 2 - 8, c.h - 22, 16, 18, (60, 40, 30), INK, 1)


def golem_decal(c):
    c.ellipse(c.w / 2, c.h / 2, c.w / 2 - 2, c.h / 2 - 2, (100, 86, 70, 180), (60, 50, 40, 200), 1.5)
    for x in (14, 30, 46):
        c.rect(x, c.h / 2 - 4, 8, 6, (140, 120, 100, 200), INK, 0.8)


def pot(animation, index, frames):
    """A pot on a fire: bubbling while it loops, boiling over with a green flash when it runs."""
    def paint(c):
        cx, ground = c.w / 2, c.h - 4
        c.polygon([(cx - 12, ground), (cx, ground - 10 - (index % 2) * 3), (cx + 12, ground)], (240, 130, 30))
        c.ellipse(cx, ground - 20, 18, 14, (40, 36, 40), INK, 1.5)
        if animation == "loop":
            c.circle(cx - 6 + index * 4, ground - 32, 3, (120, 220, 100), INK, 0.8)
        else:
            t = index / max(1, frames - 1)
            r = 4 + 14 * math.sin(math.pi * t)
            c.circle(cx, ground - 34 - 8 * t, r, (120, 230, 100, 200), INK, 0.8)
    return paint


def frames(content):
    sheet = content.sheet(SHEET, FOLDER)
    files = []
    for stem, frames_by_animation, size, painter in (
            ("stage_factory", FACTORY_FRAMES, FACTORY_SIZE, factory),
            ("stage_wave", {"run": WAVE_FRAMES}, (70, 22), lambda a, i, n: wave(i)),
            ("stage_pot", DECO_FRAMES, (48, 64), pot),
            ("stage_blast", {"run": BLAST_FRAMES}, (72, 72), lambda a, i, n: blast(i))):
        files.append(stem + "_anim.plist")
        figure_animations(content, sheet, stem, frames_by_animation, size, painter, files[-1])
    sheet.add("Stage5_assembly_lineMask.png", 34, 30, mask)
    sheet.add("Stage5_assembly_lineMask2.png", 70, 24, front_cover)
    for name, colour in sorted(ROBOTS.items()):
        sheet.add("Stage5_robot_variety_%s.png" % name, 22, 32, robot(colour))
    sheet.add("stage_smoke.png", 36, 36, puff)
    sheet.add("stage_cloud.png", 112, 64, cloud)
    sheet.add("stage_condor.png", 48, 22, condor)
    sheet.add("Stage16_wall_tile.png", 40, 53, wall_tile)
    sheet.add("Stage16_flag.png", 26, 22, wall_flag)
    sheet.add("Stage16_circular_balcony.png", 64, 64, balcony)
    sheet.add("golem_house_0001.png", 64, 64, golem_house)
    sheet.add("golem_house_decal.png", 64, 32, golem_decal)
    return files


def sounds(content):
    table = content.sounds
    folder = ("levels",)
    table.add("level5_conveyorbelt", audio.noise(0.5, 0.2, attack=0.05, release=0.2, seed=31, smooth=0.9),
              "Fx/Levels", folder, volume=0.5)
    table.add("level5_pneumaticpress", audio.mix(audio.noise(0.2, 0.4, release=0.1, seed=37, smooth=0.6),
                                                 audio.tone([110.0], 0.2, 0.4, release=0.1)),
              "Fx/Levels", folder)
    table.add("level5_robotfactoryalarm", audio.sequence([audio.tone([880.0], 0.2, 0.4), audio.tone([660.0], 0.2, 0.4),
                                                         audio.tone([880.0], 0.2, 0.4), audio.tone([660.0], 0.2, 0.4)]),
              "Fx/Levels", folder)
    for name in ("level5_conveyorbelt", "level5_pneumaticpress", "level5_robotfactoryalarm"):
        content.sound_list(SOUNDS, "Packs/Levels")[name] = True


def commons_entries(content):
    commons = settings_file(content, "commons_settings.plist")
    commons["stage_smoke"] = {"key": "smoke", "layer": "top", "single_frame": "stage_smoke.png"}
    commons["stage_blast"] = {"key": "explosion_normal", "animations": {"animations_file": "stage_blast_anim.plist"},
                              "fx": [{"type": "stage_smoke"}, {"type": "stage_smoke"}, {"type": "stage_smoke"}]}
    commons["stage_waves"] = {"key": "water_waves", "layer": "decals",
                              "animations": {"animations_file": "stage_wave_anim.plist"}}
    commons["stage_cloud"] = {"key": "moving_cloud", "layer": "top", "single_frame": "stage_cloud.png"}
    commons["stage_condor"] = {"key": "condor", "layer": "top", "single_frame": "stage_condor.png"}
    commons["stage_wall"] = {"key": "wall"}
    commons["stage_pot"] = {"key": "wicked_sisters_deco", "animations": {"animations_file": "stage_pot_anim.plist"}}
    commons["stage_assembly_line"] = {"key": "assembly_line",
                                      "animations": {"animations_file": "stage_factory_anim.plist"}}
    commons["stage_golem_house"] = {"key": "golem_house"}


def objects():
    entries = [{"type": "stage_smoke", "position": point(*place)} for place in SMOKE]
    entries += [
        {"type": "stage_blast", "position": point(*BLAST)},
        {"type": "stage_waves", "wave_start_index": 5, "position": point(0, 0)},
        {"type": "stage_cloud", "position": point(*CLOUD["position"]), "reset_position": point(*CLOUD["reset"]),
         "end_position": point(*CLOUD["end"]), "duration": 50.0},
        {"type": "stage_condor", "position": point(*CONDOR["start"]), "end_position": point(*CONDOR["end"]),
         "min_cooldown": 2, "max_cooldown": 5, "duration": 6.0},
        {"type": "stage_wall", "position": point(*WALL)},
        {"type": "stage_pot", "min_cooldown": 2.0, "max_cooldown": 4.0, "position": point(*DECO)},
    ]
    return entries


def custom_spawners():
    return {
        "objects": [
            {"type": "stage_assembly_line", "key": "assembly_line", "position": point(*FACTORY), "delay_robot": 2.7,
             "robot_probabilities": {"a": 0.5, "b": 0.5}, "delay_open": 2.0, "action_time": 1.0},
            {"type": "stage_golem_house", "key": "golem_house", "position": point(*GOLEM_HOUSE)},
        ],
        "groups": {"factory": ["group1"]},
        "events": {
            # The factory's grunts come out of its open gate onto the upper road.
            "wave2": [{"delay": 0.0, "group": "factory", "object": 0,
                       "config": {"path": 1, "interval_spawns": 0,
                                  "spawns": [{"is_unit": True, "type": "grunt", "cant": 3, "interval": 1.0}]}}],
            "wave3": [{"delay": 0.0, "group": "factory", "object": 1}],
        },
    }


def build(content):
    files = frames(content)
    sounds(content)
    commons_entries(content)

    def wave(count):
        return {"interval": 300, "flagDelay": 60, "subwaves": [{"interval": 0, "path_index": 0, "spawns": [
            {"enemy": "grunt", "cant": count, "interval": 45, "interval_next_spawn": 0}]}]}

    proving_ground(content, LEVEL, "Stage ground", objects=objects(), wave_list=[wave(2), wave(2), wave(2)])
    for folder, suffix in (("Campaign", "campaign"), ("Heroic", "heroic"), ("Iron", "iron")):
        content.plist("LevelModes/%s/level%d_%s.plist" % (folder, LEVEL, suffix))["custom_spawners"] = custom_spawners()
    content.asset_group(GAME_LIST, ("level_%d" % LEVEL,), textures=[SHEET], animations=files, sounds=[SOUNDS])
