"""Enemies and heroes: their frames (walk 6, idle 4, death 4; the grunt also wades through mud), animation files,
unit settings and names.

Every figure is drawn from one painter with a body shape and colours, so the kinds are told apart by
silhouette and colour: the grunt a small green round body, the bat purple wings off the ground, the
brute a big red-brown block, its chief a bigger dark red one, the heroes armoured figures with a plume.
"""

import math

from ..art import shade
from .gui import GAME_LIST
from .settings import WALK_FREE, WALK_PATH, settings_file
from .. import audio
from .sounds import ENEMIES_LIST

INK = (28, 22, 18)
UNIT_SHEET = "units_common"
UNIT_ANIMATIONS = "units_anim.plist"

# Frames per animation; walk frame 2 (the third) carries the step sound. Heroes also leap with a golden
# ring when they gain a level.
ANIMATIONS = {"walk": 6, "idle": 4, "death": 4}
HERO_ANIMATIONS = dict(ANIMATIONS, levelUp=5)
# What a hero plays when it gains a level: started from outside, never by itself.
LEVEL_UP_SKILL = {"key": "level_up", "type": 2, "animation": "levelUp"}
STEP_FRAME = 2
# Soldiers also hold an enemy (idleBlock) and strike it (attack).
SOLDIER_ANIMATIONS = dict(ANIMATIONS, idleBlock=2, attack=4)
SELECTOR_FRAME = "selector.png"
# Walks that path segments switch a unit to ("animation_walk_prefix"): drawn on a sheet of their own, so the
# shared sheet keeps its layout.
SEGMENT_WALKS = ("mudWalk",)
SEGMENT_SHEET = "units_segments"
MUD = (110, 80, 45)
# The barracks' footmen: blockers on rally points, the second level sturdier. Their block range (an ellipse
# 60 wide and 42 high round the rally point) reaches both side lanes, 15 points off the centre line.
FOOTMAN = {"armor": 10, "speed": 60, "skulls": 0, "gold": 0, "walk_type": 0, "block_type": 0, "block_range": 60,
           "block_x_position": 10, "swap_type": "footman", "selector": {"file": SELECTOR_FRAME},
           "life_bar": {"x": 0, "y": 36, "size": 1}, "shadow": {"sprite": "unit_shadow.png"}}
# A fallen footman stands up again at the rally point after this many seconds, so a barracks keeps its men.
FOOTMAN_RESPAWN = {"key": "respawn", "time": 6}


class Kind:
    def __init__(self, key, name, shape, colour, size, settings, folder, animations=ANIMATIONS):
        """folder: where the animation file goes, under BQ7/Animations; animations: frames per animation."""
        self.animations = animations
        self.key = key
        self.name = name
        self.shape = shape
        self.colour = colour
        self.size = size
        self.settings = settings
        self.folder = folder

    @property
    def animation_file(self):
        return self.key + "_anim.plist"


def _pose(animation, index, frames):
    """(bob, step, squash, alpha) of a frame: walk bobs and swings the legs, idle breathes, death sinks."""
    phase = 2 * math.pi * index / frames
    if animation == "walk":
        return 1.5 * abs(math.sin(phase)), math.sin(phase), 1.0, 255
    if animation == "mudWalk":
        return 0.5 * abs(math.sin(phase)), 0.5 * math.sin(phase), 1.0, 255
    if animation == "idle":
        return 0.0, 0.0, 1.0 + 0.04 * math.sin(phase), 255
    if animation == "levelUp":
        return 6.0 * math.sin(math.pi * index / (frames - 1)), 0.0, 1.0, 255
    if animation == "climb":
        # Up out of the ground: starts below the frame's foot line and fades in as it rises.
        progress = (index + 1) / frames
        return -20.0 * (1.0 - progress), 0.0, 1.0, int(255 * (0.4 + 0.6 * progress))
    progress = (index + 1) / frames
    return 0.0, 0.0, 1.0 - 0.6 * progress, int(255 * (1.0 - 0.55 * progress))


def _legs(c, x, ground, spread, step, length, colour):
    for side in (-1, 1):
        swing = side * step * 3
        c.line([(x + side * spread, ground - length), (x + side * spread + swing, ground - 1)], colour, 3.5)


def figure(kind, animation, index):
    frames = kind.animations[animation]

    def paint(c):
        bob, step, squash, alpha = _pose(animation, index, frames)
        body = kind.colour + (alpha,)
        dark = shade(kind.colour, 0.6)[:3] + (alpha,)
        light = shade(kind.colour, 1.5)[:3] + (alpha,)
        ink = INK + (alpha,)
        ground = c.h - 3
        cx = c.w / 2
        # Figures with a "shadow" sprite get it from the game.
        if "shadow" not in kind.settings:
            c.ellipse(cx, ground, c.w * 0.3, 3, (0, 0, 0, 70))
        if kind.shape == "bat":
            top = c.h * 0.35 - bob * 2
            flap = math.sin(2 * math.pi * index / frames) if animation != "death" else -0.5
            for side in (-1, 1):
                tip_y = top - 10 * flap
                c.polygon([(cx + side * 5, top), (cx + side * (c.w / 2 - 2), tip_y),
                           (cx + side * (c.w / 2 - 8), top + 8), (cx + side * 7, top + 7)], dark, ink, 1)
            c.ellipse(cx, top + 2, 8, 9 * squash, body, ink, 1.2)
            c.circle(cx - 3, top, 1.6, (255, 230, 80, alpha))
            c.circle(cx + 3, top, 1.6, (255, 230, 80, alpha))
            return
        height = kind.size * squash
        legs = kind.size * 0.25
        _legs(c, cx, ground - bob, kind.size * 0.18, step, legs, dark if animation != "death" else ink)
        bottom = ground - bob - legs * 0.8
        top = bottom - height * 0.75
        if kind.shape == "block":
            c.rect(cx - kind.size * 0.42, top, kind.size * 0.84, bottom - top, body, ink, 1.6, radius=4)
            c.rect(cx - kind.size * 0.2, top + 3, kind.size * 0.4, (bottom - top) * 0.3, light, None)
            eye_y = top + (bottom - top) * 0.28
        elif kind.shape == "knight":
            c.rect(cx - kind.size * 0.3, top, kind.size * 0.6, bottom - top, body, ink, 1.4, radius=5)
            c.rect(cx - kind.size * 0.24, top - kind.size * 0.22, kind.size * 0.48, kind.size * 0.26, light, ink, 1.2,
                   radius=4)
            c.polygon([(cx, top - kind.size * 0.22), (cx + 4, top - kind.size * 0.45), (cx + 8, top - kind.size * 0.2)],
                      (230, 190, 40, alpha), ink, 1)
            c.line([(cx + kind.size * 0.34, bottom - 4), (cx + kind.size * 0.34, top - 6)], (210, 210, 220, alpha), 2.5)
            eye_y = top - kind.size * 0.1
        else:
            c.ellipse(cx, (top + bottom) / 2, kind.size * 0.36, (bottom - top) / 2, body, ink, 1.4)
            c.polygon([(cx - 7, top + 3), (cx - 10, top - 5), (cx - 3, top + 1)], light, ink, 1)
            c.polygon([(cx + 7, top + 3), (cx + 10, top - 5), (cx + 3, top + 1)], light, ink, 1)
            eye_y = top + (bottom - top) * 0.35
        if animation == "mudWalk":
            # Sunk to the ankles, mud splashing off the feet.
            c.ellipse(cx, ground - 2, kind.size * 0.42, 4, MUD + (alpha,), shade(MUD, 0.6)[:3] + (alpha,), 1)
            for side in (-1, 1):
                c.circle(cx + side * (kind.size * 0.3 + step * 2), ground - 6 - abs(step) * 3, 1.8,
                         shade(MUD, 1.2)[:3] + (alpha,))
        if animation == "levelUp":
            grow = (index + 1) / frames
            c.ellipse(cx, (top + bottom) / 2, kind.size * 0.5 * grow, kind.size * 0.35 * grow, None,
                      (250, 210, 60, int(230 * (1.2 - grow))), 2.5)
        if animation == "death":
            for x in (cx - 4, cx + 4):
                c.line([(x - 2, eye_y - 2), (x + 2, eye_y + 2)], ink, 1.2)
                c.line([(x - 2, eye_y + 2), (x + 2, eye_y - 2)], ink, 1.2)
        else:
            for x in (cx - 4, cx + 4):
                c.circle(x, eye_y, 2, (255, 255, 240, alpha), ink, 0.8)
    return paint


def animation_file(kind):
    animations = {}
    for animation, frames in sorted(kind.animations.items()):
        entry = {"prefix": "%s_%s" % (kind.key, animation), "fromIndex": 1, "toIndex": frames}
        if animation in ("walk",) + SEGMENT_WALKS and not kind.settings.get("flying"):
            entry["sounds"] = [{"frame": STEP_FRAME, "config": {"id": "group_steps"}}]
        animations["%s_%s" % (kind.key, animation)] = entry
    return {"animations": animations}


def add_frames(sheet, kind, segment_sheet=None):
    """The kind's frames; its segment walks go to segment_sheet when one is given."""
    w, h = kind.size + 12, int(kind.size * 1.25) + 12
    for animation, frames in sorted(kind.animations.items()):
        target = segment_sheet if segment_sheet is not None and animation in SEGMENT_WALKS else sheet
        for index in range(frames):
            target.add("%s_%s_%04d.png" % (kind.key, animation, index + 1), w, h, figure(kind, animation, index))


def add_kind_frames(content, sheet, kind, draw_extra):
    """The kind's basic animations drawn as every unit's, its others by draw_extra(kind, animation, index, frames),
    and its animation file; returns the file's name."""
    add_frames(sheet, Kind(kind.key, kind.name, kind.shape, kind.colour, kind.size, kind.settings, kind.folder,
                           ANIMATIONS))
    w, h = kind.size + 12, int(kind.size * 1.25) + 12
    for animation, frames in kind.animations.items():
        if animation in ANIMATIONS:
            continue
        for index in range(frames):
            sheet.add("%s_%s_%04d.png" % (kind.key, animation, index + 1), w, h,
                      draw_extra(kind, animation, index, frames))
    content.plist("Animations/%s/%s" % (kind.folder, kind.animation_file), animation_file(kind))
    return kind.animation_file


def add_ground_units(content, sheet, kinds):
    """A proving ground's own units: each kind's frames on the sheet, its animation file and its settings among
    the allies or the enemies by its walk type; returns the animation files' names."""
    files = []
    units = settings_file(content, "units_settings.plist")
    for kind in kinds:
        add_frames(sheet, kind)
        content.plist("Animations/%s/%s" % (kind.folder, kind.animation_file), animation_file(kind))
        files.append(kind.animation_file)
        group = "allies" if kind.settings["walk_type"] == 0 else "enemies"
        units.setdefault(group, {})[kind.key] = unit_settings(content, kind)
    return files


def unit_settings(content, kind):
    settings = {
        "info": {"display_name": content.text("UNIT_%s_NAME" % kind.key.upper(), kind.name)},
        "animations": {"animations_file": kind.animation_file},
        "anchor": {"x": 0.5, "y": 0.12},
        "hit_position": {"x": 0, "y": int(kind.size * 0.5)},
        # Modifier effects hang round the middle of the body.
        "modifier_position": {"x": 0, "y": int(kind.size * 0.5)},
        "head_position": {"x": 0, "y": int(kind.size * 1.0)},
        "touch_offset": 6,
        "skills": [],
    }
    settings.update(kind.settings)
    # A list of the unit's own: parts append skills to it.
    settings["skills"] = [dict(skill) for skill in settings["skills"]]
    return settings


SHADOW_FRAME = "unit_shadow.png"
# The achievement each grunt's death counts towards.
GRUNT_ACHIEVEMENT = "BQ7_ACHIEVEMENT_T800"
# Death cries of the enemies that have one: (frequencies, seconds, sweep).
DEATH_SOUNDS = {"grunt_death": ([392.0, 311.1], 0.35, 0.45), "bat_death": ([1568.0, 1244.5], 0.22, 0.6)}

# Units of the shared sheet: the enemies and the level's allied guard. The enemies are light enough for level
# 1's arrow towers, with two upgrades, to stop them all.
GRUNT = {"health": 16, "armor": 0, "speed": 40, "skulls": 1, "gold": 6, "walk_type": WALK_PATH, "block_x_position": 10,
         "life_bar": {"x": 0, "y": 38, "size": 1}, "shadow": {"sprite": SHADOW_FRAME}, "height": 0,
         "death_sound": "grunt_death", "blood_decal_type": 1, "achievement_on_dead": GRUNT_ACHIEVEMENT}
UNITS = (
    Kind("grunt", "Grunt", "round", (96, 160, 64), 28, GRUNT, "Enemies/Zidadez", dict(ANIMATIONS, mudWalk=6)),
    # Level 1's cave raiders: grunts that climb out of the ground (their entrance) before they walk; lighter, as
    # they come late and near the exit.
    Kind("cave_grunt", "Cave Grunt", "round", (110, 150, 80), 28,
         dict(GRUNT, health=10, skills=[{"key": "spawn", "animation": "climb"}]), "Enemies/Zidadez",
         dict(ANIMATIONS, mudWalk=6, climb=8)),
    Kind("bat", "Cave Bat", "bat", (120, 70, 150), 30, {
        "health": 24, "armor": 0, "speed": 55, "skulls": 1, "gold": 8, "walk_type": WALK_PATH, "flying": True,
        "height": 28, "life_bar": {"x": 0, "y": 44, "size": 1}, "shadow": {"sprite": SHADOW_FRAME},
        "death_sound": "bat_death", "blood_decal_type": 2}, "Enemies/Zidadez"),
    # A grunt warded against the poison of the proving grounds' poison tower.
    Kind("warded_grunt", "Warded Grunt", "round", (70, 140, 170), 28, {
        "health": 16, "armor": 0, "speed": 40, "skulls": 1, "gold": 6, "walk_type": WALK_PATH,
        "life_bar": {"x": 0, "y": 38, "size": 1}, "shadow": {"sprite": SHADOW_FRAME}, "height": 0,
        "death_sound": "grunt_death", "blood_decal_type": 1, "modifiers_excludes": ["modifier_poison"]},
         "Enemies/Zidadez"),
    Kind("brute", "Brute", "block", (150, 80, 50), 44, {
        "health": 120, "armor": 20, "speed": 28, "skulls": 3, "gold": 25, "walk_type": WALK_PATH}, "Enemies/Zidadez"),
    # The brutes' chief closes level 1: its bar hangs at the top of the screen (hud_panels adds it).
    Kind("boss_brute", "Brute Chief", "block", (130, 36, 40), 56, {
        "health": 240, "armor": 20, "speed": 22, "skulls": 5, "gold": 60, "walk_type": WALK_PATH, "is_boss": True},
         "Enemies/Zidadez"),
    Kind("footman", "Footman", "knight", (170, 110, 60), 26, dict(FOOTMAN, health=60, skills=[FOOTMAN_RESPAWN]),
         "Races/DarkArmy/Soldiers", SOLDIER_ANIMATIONS),
    Kind("footman_2", "Veteran Footman", "knight", (190, 80, 50), 28,
         dict(FOOTMAN, health=90, skills=[FOOTMAN_RESPAWN]), "Races/DarkArmy/Soldiers", SOLDIER_ANIMATIONS),
    # An allied guard that level 1 places by the bridge.
    Kind("militia", "Militia", "knight", (150, 150, 160), 28, {
        "health": 120, "armor": 10, "speed": 50, "skulls": 0, "gold": 0, "walk_type": WALK_FREE},
         "Reinforcement"),
)

HEROES = (
    Kind("hero_knight", "Sir Veruk", "knight", (60, 90, 170), 36, {
        "health": 400, "armor": 20, "speed": 80, "skulls": 0, "gold": 0, "walk_type": WALK_FREE, "is_hero": True,
        "terrains_allowed_rally": 1, "terrains_allowed_path": 1, "skills": [LEVEL_UP_SKILL]}, "Heroes/Veruk",
         HERO_ANIMATIONS),
    Kind("hero_ranger", "Asra the Ranger", "knight", (50, 130, 80), 34, {
        "health": 300, "armor": 10, "speed": 90, "skulls": 0, "gold": 0, "walk_type": WALK_FREE, "is_hero": True,
        "terrains_allowed_rally": 1, "terrains_allowed_path": 1, "skills": [LEVEL_UP_SKILL]}, "Heroes/Asra",
         HERO_ANIMATIONS),
)


def build(content):
    units = settings_file(content, "units_settings.plist")
    # A unit blown apart (a mine, an instakill, area damage past its health) bursts with the small explosion unless
    # its own settings name another.
    units["default_config"] = {"rts_melee_range": 30, "skills": [],
                               "fx": {"fx_unit_explode": {"type": "fx_unit_explode_small"}}}

    sheet = content.sheet(UNIT_SHEET, "Gameplay/Enemies")
    sheet.add(SHADOW_FRAME, 26, 9, lambda c: c.ellipse(c.w / 2, c.h / 2, c.w / 2 - 1, c.h / 2 - 1, (0, 0, 0, 80)))
    sheet.add(SELECTOR_FRAME, 32, 12, lambda c: c.ellipse(c.w / 2, c.h / 2, c.w / 2 - 1, c.h / 2 - 1, None,
                                                          (250, 230, 120, 220), 1.5))
    for name, (freqs, seconds, sweep) in sorted(DEATH_SOUNDS.items()):
        content.sounds.add(name, audio.tone(freqs, seconds, 0.45, sweep=sweep, harmonics=(1.0, 0.4)),
                           "Fx/Enemies/Zidadez", ("enemies",))
        content.sound_list(ENEMIES_LIST)[name] = True
    segments = content.sheet(SEGMENT_SHEET, "Gameplay/Enemies")
    includes = {}
    for kind in UNITS:
        add_frames(sheet, kind, segments)
        content.plist("Animations/%s/%s" % (kind.folder, kind.animation_file), animation_file(kind))
        includes[kind.animation_file] = True
        group = "allies" if kind.settings["walk_type"] in (WALK_FREE, 0) else "enemies"
        units.setdefault(group, {})[kind.key] = unit_settings(content, kind)
    # One file names the others through "includes"; the asset group loads only it.
    content.plist("Animations/" + UNIT_ANIMATIONS, {"animations": {}, "includes": includes})
    content.asset_group(GAME_LIST, ("common",), textures=[UNIT_SHEET, SEGMENT_SHEET], animations=[UNIT_ANIMATIONS],
                        sounds=[ENEMIES_LIST])

    for kind in HEROES:
        sheet = content.sheet(kind.key, "Gameplay/Heroes")
        add_frames(sheet, kind)
        content.plist("Animations/%s/%s" % (kind.folder, kind.animation_file), animation_file(kind))
        units.setdefault("heroes", {})[kind.key] = unit_settings(content, kind)
        content.asset_group(GAME_LIST, ("races", kind.key), textures=[kind.key], animations=[kind.animation_file])
