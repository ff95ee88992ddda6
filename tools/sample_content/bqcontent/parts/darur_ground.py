"""The castle hall ground (level 199): the castle fight on a 2048-point stage of two halves, the wall between
them at x 1060. The camera starts on the right half, held there by the level's pan bounds.

The king ("darur") and his ally Dizezu ("dizezu") stand above the right half's road. The level opens with the
king's introduction, a cutscene: the interface slides out, a transparent cover takes every touch, the king says
two lines, then Dizezu says two, ending in his charging spell's green idle pose; the interface comes back with
the wave flags at 17.75 s.

Dizezu's spell charges 20 s after each shot (and after the start) while he is idle (a balloon over his head); a tap on him throws a projectile up
that falls ahead of a grunt, or on a random point of the right half's road, and hurts every grunt around it.

Waves 1 and 2 walk the right half's road from the right edge to the wall past two arrow towers; wave 3 waits
for its flag and walks the left half's road from the wall to the castle on the left, past the third tower. The
castle door, the king's cannon (from wave 3 on) and the wall with three archers on it stand between them.

Once wave 2 is fought off (and neither the king nor Dizezu is busy) the wall scene plays: the two trade lines,
the king walks off, Dizezu breaks the wall (smoke, a white flash, rays), the wall and its archers go, the camera
slides to the left half, the right half's towers go, the gold becomes 1500, the king drinks in his castle and
Dizezu arrives through a teleporter while the hero walks up; then the fight taunts speak their second lines
and the spell's random shots fall on the left half.
"""

from .. import audio
from ..art import shade
from . import castle_gate_ground, castle_ground, stage_ground
from .gui import GAME_LIST
from .settings import settings_file
from .skill_ground import NODE_SPACING, SIDE_OFFSET, figure_animations, point, proving_ground, road_wave, spawn
from .skill_ground_16 import BUBBLE
from .towers import ARCHERS, ARCHER_FILE, COMMON_SHEET, INK, MUZZLE_FLASH_FILE, RACE_SHEET
from .units import ANIMATIONS as BASIC, Kind, add_kind_frames, figure, unit_settings

LEVEL = 199
NAME = "castle hall ground"
SHEET = "darur_ground"
FOLDER = "Levels"
SECTION = "darur_ground"
SOUNDS = "sounds_darur_ground.plist"
WIDTH = 2048
# The right half's road runs from the right edge to the wall, the left half's from the wall to the castle.
RIGHT_ROAD = (2088, 1090, 330)
LEFT_ROAD = (1000, -40, 230)
HOLDERS = ((1300, 430), (1600, 430), (1450, 230), (350, 330), (600, 330), (800, 130))
# Arrow towers on two holders of the right half and one of the left.
TOWERS = (0, 1, 3)
HERO = (1700, 430)
KING = "darur"
ALLY = "dizezu"
WALL = (1060, 760)
DOOR = (870, 330)
CANNON, CANNON_2 = (160, 690), (280, 690)
KING_LINES = {"DARUR_INTRO_1": "So the little heroes have reached my castle.",
              "DARUR_INTRO_2": "Dizezu, show them what waits behind these walls!"}
ALLY_LINES = {"DIZEZU_INTRO_1": "Gladly, my king. My spell is almost ready.",
              "DIZEZU_INTRO_2": "Heroes, tap me when it glows and watch them burn!"}
FIGHT_LINES = {"DIZEZU_FIGHT_1": "Ready when you are!"}
# After the wall scene the fight taunts take their "text2".
FIGHT_LINES_2 = {"DIZEZU_FIGHT_2": "The castle is ours, my king!"}
KING_FIGHT_LINES = {"DARUR_FIGHT_1": "My archers will see you off!"}
KING_FIGHT_LINES_2 = {"DARUR_FIGHT_2": "To the castle! Hold the hall!"}
# The wall scene's dialogue: Dizezu, the king, Dizezu, the king.
KING_END_LINES = {"DARUR_END_1": "Then break it, Dizezu. Break my own wall.",
                  "DARUR_END_2": "I will wait for you in the hall."}
ALLY_END_LINES = {"DIZEZU_END_1": "My king, they are too many out here.",
                  "DIZEZU_END_2": "Stand back. This wall comes down!"}
ARCHERS_ON_WALL = ((1090, 640), (1090, 470), (1090, 250))
ALLY_ANIMATIONS = {"loopIn": 3, "loop": 4, "loopEnd": 3, "charingGreenIdle": 4, "charge1InGreen": 4,
                   "charge1InRed": 4, "readyLoop": 4, "readyLoopRed": 4, "shot": 4, "outRed": 4, "outShot": 4,
                   "charge1InGreenWall": 4, "readyLoopGreen": 4}
SPELL = {"key": "dizezu_shoot", "id": "dizezu_shoot", "cooldown": 20, "range": 3000, "area_damage": 80,
         "damage_min": 10, "damage_max": 20}
# Animation sets of the spell, by file stem.
EFFECTS = {"dizezu_projectile": {"run": 4}, "dizezu_projectile_hit": {"run": 6},
           "dizezu_projectile_hit_decal": {"run": 5}}
EFFECT_COLOURS = {"dizezu_projectile": (120, 240, 120), "dizezu_projectile_hit": (250, 200, 80),
                  "dizezu_projectile_hit_decal": (90, 70, 50), "dizezu_wall_smoke": (190, 190, 196),
                  "dizezu_ray": (255, 250, 200)}
# The wall scene's smoke, teleporter and rays, by file stem.
SCENE_EFFECTS = {"dizezu_wall_smoke": {"run": 6}, "dizezu_ray": {"run": 6}}
SPELL_SOUNDS = ("level16_dizezu_spell_ready", "level16_dizezu_spell_shot", "level16_dizezu_spell_impact")
RAY = {"key": "fx_with_animation", "animations": {"animations_file": "dizezu_ray_animations.plist"}}
WALL_SCENE = {"key": "boss_darur_cutscene", "id": "wall_cutscene", "type": 2, "wave": 2, "update_gold": 1500,
              "archers": [point(x, y) for x, y in ARCHERS_ON_WALL], "ray": RAY, "show_wave_flags_delay": 0}


def taunt(skill_id, lines, **extra):
    entry = {"key": "taunt", "id": skill_id, "type": 2, "tooltip_taunt_config": "taunt_boss", "taunt_sprite": BUBBLE,
             "tooltip_size": point(220, 0), "tooltip_anchor": point(0, 0), "position_unit_offset": point(50, 50),
             "text": sorted(lines)}
    entry.update(extra)
    return entry


INTRO = {"key": "boss_darur_intro_cutscene", "id": "intro", "type": 2, "run_on_events": ["on_level_start"],
         "show_wave_flags_delay": 0}

UNITS = (
    Kind(KING, "King Darur", "block", (120, 60, 150), 36,
         {"army_type": 1, "walk_type": 2, "can_be_targeted": False, "health": 1000, "skulls": 0, "gold": 0,
          "skills": [taunt("taunt_intro", KING_LINES), INTRO, taunt("taunt_end", KING_END_LINES),
                     taunt("taunt_fight", KING_FIGHT_LINES, cooldown=25, text2=sorted(KING_FIGHT_LINES_2),
                           position_unit_offset2=point(-60, 60), tooltip_arrow_offset2=point(30, 0)),
                     WALL_SCENE]},
         FOLDER, dict(BASIC, taunt=4, drink=6)),
    Kind(ALLY, "Dizezu", "block", (60, 150, 90), 30,
         {"army_type": 1, "walk_type": 2, "can_be_targeted": False, "health": 1000, "skulls": 0, "gold": 0,
          "skills": [taunt("taunt_intro", ALLY_LINES),
                     taunt("taunt_fight", FIGHT_LINES, cooldown=20, text2=sorted(FIGHT_LINES_2),
                           # The castle gate ground's line.
                           text3=["DIZEZU_FIGHT_3"]),
                     taunt("taunt_end", ALLY_END_LINES), SPELL]},
         FOLDER, dict(BASIC, **ALLY_ANIMATIONS)),
    Kind("darur_archer", "Castle Archer", "round", (150, 110, 70), 22,
         {"army_type": 0, "walk_type": 2, "can_be_targeted": False, "health": 60, "skulls": 0, "gold": 0},
         FOLDER, dict(BASIC)),
)


def move_frame(kind, animation, index, frames):
    """The figure at rest with its arms up while it speaks, a ball over its head while its spell is charged:
    green, red in demon mode."""
    rest = Kind(kind.key, kind.name, kind.shape, kind.colour, kind.size, kind.settings, kind.folder, {"idle": 1})
    base = figure(rest, "idle", 0)
    t = index / max(1, frames - 1)

    def paint(c):
        base(c)
        cx, top = c.w / 2, 8
        if animation == "drink":
            c.rect(cx + 6, top + 12 - 4 * t, 6, 9, (200, 120, 60), INK, 1)
            return
        if animation.startswith(("charingGreen", "charge1In", "readyLoop")):
            red = "Red" in animation
            c.circle(cx, top + 2, 3 + 3 * (t if animation.startswith("charge1In") else 0.5),
                     (230, 70, 60) if red else (80, 220, 90), INK, 1)
            return
        if animation in ("shot", "outRed", "outShot"):
            c.line([(cx, top + 10), (cx, top - 2 - 6 * t)], (250, 240, 160), 2)
            return
        lift = {"taunt": 6 * t, "loopIn": 6 * t, "loop": 6, "loopEnd": 6 * (1 - t)}.get(animation, 0)
        c.line([(cx - 10, top + 10 - lift), (cx + 10, top + 10 - lift)], (220, 200, 120), 2)
    return paint


def effect_painter(stem):
    colour = EFFECT_COLOURS[stem]

    def painter(animation, index, frames):
        t = index / max(1, frames - 1)

        def paint(c):
            if stem == "dizezu_projectile_hit_decal":
                c.ellipse(c.w / 2, c.h / 2, (c.w / 2 - 2) * (0.6 + 0.4 * t), (c.h / 2 - 2) * (0.6 + 0.4 * t),
                          colour + (int(200 * (1 - t)),))
                return
            if stem == "dizezu_ray":
                c.rect(c.w / 2 - 3, 2, 6, c.h * (0.3 + 0.7 * t) - 2, colour + (int(230 * (1 - 0.5 * t)),))
                return
            r = (min(c.w, c.h) / 2 - 2) * (0.5 + 0.5 * (t if stem == "dizezu_projectile_hit" else (index % 2)))
            c.circle(c.w / 2, c.h / 2, max(2, r), shade(colour, 1.0 + 0.3 * (index % 2)), INK, 1)
        return paint
    return painter


def straight_road(x0, x1, y):
    """Three sub-paths from x0 to x1 on the line y and beside it."""
    step = NODE_SPACING if x1 > x0 else -NODE_SPACING
    count = int(abs(x1 - x0) / NODE_SPACING) + 1
    return [[point(x0 + index * step, y + offset) for index in range(count)] for offset in (0, SIDE_OFFSET, -SIDE_OFFSET)]


def effects(content):
    """The spell's frames and animation sets on the units' sheet (the spell is made with its unit, in any level);
    their animation files."""
    sheet = content.sheet(SHEET, "Gameplay/Levels")
    for index in range(3):
        sheet.add("dizezu_powers_balloon_%04d.png" % (index + 1), 30, 34,
                  lambda c, index=index: (c.ellipse(c.w / 2, c.h / 2 + 2, c.w / 2 - 2, c.h / 2 - 4, (255, 255, 240),
                                                    INK, 1.5),
                                          c.circle(c.w / 2, c.h / 2 + 2, 6,
                                                   [(80, 220, 90), (230, 70, 60), (150, 150, 150)][index], INK, 1)))
    sheet.add("dizezu_wifi_halo.png", 80, 40, lambda c: c.ellipse(c.w / 2, c.h / 2, c.w / 2 - 3, c.h / 2 - 3,
                                                                  (0, 0, 0, 0), (250, 90, 70), 3))
    sheet.add("dizezu_projectile_0012.png", 14, 14, lambda c: c.circle(c.w / 2, c.h / 2, c.w / 2 - 1,
                                                                       (160, 250, 160, 200)))
    sheet.add("dizezu_projectile_hit_decal.png", 90, 40, lambda c: c.ellipse(c.w / 2, c.h / 2, c.w / 2 - 2,
                                                                             c.h / 2 - 2, (70, 50, 40, 170)))
    files = []
    for stem, frames_by_animation in sorted(dict(EFFECTS, **SCENE_EFFECTS).items()):
        size = {"dizezu_projectile_hit_decal": (90, 40), "dizezu_projectile": (28, 28),
                "dizezu_ray": (20, 120)}.get(stem, (70, 70))
        file = stem + "_animations.plist"
        figure_animations(content, sheet, stem, frames_by_animation, size, effect_painter(stem), file)
        files.append(file)
    return files


def scenery(content):
    """The castle door; the wall's tiles, flags and balcony are the stage ground's."""
    content.sheet(SHEET, "Gameplay/Levels").add("Stage16_door.png", 110, 120, castle_ground.door)


def sounds(content):
    table = content.sounds
    for index, name in enumerate(SPELL_SOUNDS):
        table.add(name, audio.tone([392.0 + 98.0 * index], 0.25, 0.35, sweep=1.4 - 0.4 * index), "Fx/Levels",
                  ("levels",))
        content.sound_list(SOUNDS, "Packs/Levels")[name] = True
    # Dizezu's teleporter and its sound are the castle gate ground's.
    table.add("level16_walldestruction", audio.noise(1.2, 0.5, release=0.5, seed=71, smooth=0.8), "Fx/Levels",
              ("levels",))
    content.sound_list(SOUNDS, "Packs/Levels")["level16_walldestruction"] = True


def objects():
    cannon = {"animations_file": "castle_cannon_anim.plist"}
    return [
        {"key": "wall", "id": "wall", "position": point(*WALL)},
        {"key": "fx_with_animation", "id": "door", "position": point(*DOOR), "single_frame": "Stage16_door.png",
         "destroy_after_anim": False},
        {"key": "cannon_darur", "id": "cannon_darur", "position": point(*CANNON), "create_animations_on_init": True,
         "animations": cannon, "position2": point(*CANNON_2),
         "animations_chickens": {"animations_file": "castle_chicken_anim.plist"},
         "animations_explotion": {"animations_file": "castle_explosion_anim.plist"},
         "cooldown": 8, "cooldown_chickens": 4, "action_time": 0.5, "enable_on_wave": 3,
         "modifier": dict(castle_ground.CANNON_BLOCK), "particle": {"cooldown": 0.05, "object": {"type": castle_ground.TRAIL}},
         "sound_load": {"id": "castle_cannon_load"}, "sound_fire": {"id": "castle_cannon_fire"},
         "sound_impact": {"id": "castle_cannon_impact"}},
    ]


def build(content):
    sheet = content.sheet(SHEET, "Gameplay/Levels")
    units = settings_file(content, "units_settings.plist").setdefault(SECTION, {})
    files = []
    for kind in UNITS:
        files.append(add_kind_frames(content, sheet, kind, move_frame))
        units[kind.key] = unit_settings(content, kind)
    for lines in (KING_LINES, ALLY_LINES, FIGHT_LINES, FIGHT_LINES_2, KING_FIGHT_LINES,
                  KING_FIGHT_LINES_2, KING_END_LINES, ALLY_END_LINES):
        for key, text in sorted(lines.items()):
            content.text(key, text)
    effect_files = effects(content)
    scenery(content)
    sounds(content)

    def placed(kind, x, y):
        return {"type": kind, "id": kind, "is_unit": True, "army_type": 1, "add_on_init": True, "layer": "entities",
                "run_on_level_start": True, "position": point(x, y)}
    waves = [road_wave([spawn("grunt", 4, 40)]), road_wave([spawn("grunt", 5, 40)]),
             dict(road_wave([spawn("grunt", 6, 30)], road=1), interval=castle_ground.LONG_WAIT)]
    proving_ground(content, LEVEL, "Castle hall ground",
                   holder_types={index: ARCHERS.level1 for index in TOWERS}, holders=HOLDERS,
                   objects=[placed(KING, 1800, 500), placed(ALLY, 1200, 500)] + objects(), wave_list=waves,
                   hero=HERO, width=WIDTH, road_paths=[straight_road(*RIGHT_ROAD), straight_road(*LEFT_ROAD)],
                   mode_extras={"intro_cutscene": True,
                                # The right half only, until the wall falls.
                                "pan_bounds": {"x": -1536, "y": -384, "width": 1024, "height": 768},
                                "camera_position": point(-512, 0)})
    content.asset_group(GAME_LIST, ("common",), textures=[SHEET], animations=files + effect_files)
    content.asset_group(GAME_LIST, ("level_%d" % LEVEL,),
                        textures=[stage_ground.SHEET, castle_ground.SHEET, RACE_SHEET, COMMON_SHEET],
                        animations=["castle_cannon_anim.plist", "castle_chicken_anim.plist",
                                                   "castle_explosion_anim.plist", ARCHERS.level1 + "_anim.plist",
                                                   ARCHER_FILE, MUZZLE_FLASH_FILE],
                        sounds=[SOUNDS, castle_ground.SOUNDS, castle_gate_ground.SOUNDS])
