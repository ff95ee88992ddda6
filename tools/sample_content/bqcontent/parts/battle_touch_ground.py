"""The battle-touch ground (level 154): touchable level objects that act on the battle, on the skill-ground
template with prebuilt arrow towers.

By the upper road stand a magical stove and a Dizezu crystal: once cooled down, a tap on the stove absorbs up to
three enemies in its range for one and a half times their gold, their souls flying into it and a coin for each
a second later; a tap on the crystal shoots a beam at up to two enemies in its range. By the hero a bubble
crystal pulses a shield onto the player's units on the ground round it. Three loose parts stand along the top:
a tap breaks each, and when the last has flown off, eyes watch over the stage for 8 s and the towers are
spellbound as long.

Coordinates are level points, y up, 1024 x 768 like the stage.
"""

from .. import audio
from ..art import shade
from .gui import GAME_LIST
from .metagame import TOUCH_ACHIEVEMENTS
from .settings import settings_file
from .skill_ground import HERO, ROADS_Y, figure_animations, point, proving_ground, road_wave, spawn
from .towers import ARCHERS, ARCHER_FILE, COMMON_SHEET, INK, MUZZLE_FLASH_FILE, RACE_SHEET
from .units import ANIMATIONS as BASIC, SHADOW_FRAME, Kind, add_kind_frames, unit_settings

LEVEL = 154
NAME = "battle-touch ground"
SHEET = "battle_touch_ground"
UNIT_SHEET = "battle_touch_units"
FOLDER = "Gameplay/Levels"
SECTION = "battle_touch_ground"
SOUNDS = "sounds_battle_touch_ground.plist"
HOLDERS = ((150, 470), (330, 470), (250, 310), (450, 310))
STOVE = (560, 500)
CRYSTAL = (780, 500)
BUBBLE = (HERO[0] - 40, HERO[1])
PARTS = ((200, 700), (500, 720), (800, 700))
ENEMY = "soul_grunt"
# The cannons fall 400 points onto their spots below the lower road.
CANNONS = ((620, 110), (760, 110))
FALL = 400
TRAFFIC_GUY = (930, 120)
CANNON_FRAMES = {"startcharge": 6, "shock": 6, "smokeOut": 6, "loopcharge": 4, "endcharge": 6, "loopready": 4,
                 "shoot": 12, "smokeIn": 6, "shockSmoke": 4, "dead": 6, "loopdead": 4}
GUY_FRAMES = {"walk": 4, "idle": 2, "signs1": 4, "signs2": 4, "signs3": 4}

STOVE_FRAMES = {"cooldown": 4, "ready": 4, "shoot": 24}
CRYSTAL_FRAMES = {"cooldown": 4, "ready": 4, "shoot": 6}
SPARKLE_FRAMES = {"run": 6}
COIN_FRAMES = {"run": 10}
EYES_FRAMES = {"init": 8, "loop": 6}
FX_FRAMES = {"run": 8}
COLOURS = {"cannon": (70, 70, 80), "guy": (230, 120, 40), "stove": (200, 90, 40), "crystal": (90, 200, 220), "bubble": (120, 170, 255), "sparkle": (250, 250, 200),
           "coin": (240, 200, 60), "eyes": (230, 40, 40), "fx": (250, 220, 120), "soul": (210, 230, 255)}

SHIELD = {"key": "shield", "id": "bubble_shield", "shield_type": 1, "block_damage_total": 30, "duration": 4}
SPELL = {"key": "tower_block", "id": "blackburn_spell", "duration": 8}
SOUL = {"type": "parabole", "t1": 18, "step": 30, "g": -1.0, "damage_min": 0, "damage_max": 0,
        "animations": {"fixed_frame": "battle_soul.png"}}
BEAM = {"type": "parabole", "t1": 12, "step": 30, "g": -0.5, "damage_min": 20, "damage_max": 30, "damage_type": 2,
        "duration": 2, "animations": {"fixed_frame": "battle_beam.png"}}


def blob(colour, letter):
    def painter(animation, index, frames):
        t = index / max(1, frames - 1)

        def paint(c):
            grow = {"shoot": 0.3, "init": 0.4, "run": 0.2}.get(animation, 0.05)
            r = (min(c.w, c.h) / 2 - 3) * (0.75 + grow * t)
            tone = shade(colour, 0.7 if animation == "cooldown" else 1.0 + (0.3 if index % 2 == 0 else 0))
            c.circle(c.w / 2, c.h / 2, max(2, r), tone, INK, 1.5)
            c.text(c.w / 2, c.h / 2, letter, c.h * 0.3, (255, 250, 230), INK, 1)
        return paint
    return painter


def quarter(colour):
    """One quarter of a range ellipse, 216 x 151 points, its centre at the bottom right."""
    def paint(c):
        c.ellipse(c.w, c.h, c.w - 2, c.h - 2, colour + (60,), colour + (200,), 2)
    return paint


def part(index, state):
    def paint(c):
        colour = (120 + 30 * index, 110, 90)
        if state == 3:
            c.ellipse(c.w / 2, c.h / 2, c.w / 2 - 2, c.h / 4, shade(colour, 0.6))
            return
        c.rect(4, 4, c.w - 8, c.h - 8, colour, INK, 1.5, radius=4)
        if state == 2:
            c.line([(6, 6), (c.w - 6, c.h - 6)], INK, 2)
    return paint


def frames(content):
    sheet = content.sheet(SHEET, FOLDER)
    files = {}
    for name, stem, frames_by_animation, size, letter in (
            ("stove", "battle_stove", STOVE_FRAMES, (60, 70), "S"),
            ("crystal", "battle_dizezu_crystal", CRYSTAL_FRAMES, (40, 60), "D"),
            ("bubble", "battle_bubble_crystal", CRYSTAL_FRAMES, (40, 60), "B"),
            ("sparkle", "battle_sparkles", SPARKLE_FRAMES, (40, 40), "*"),
            ("coin", "taoist_stove_coin", COIN_FRAMES, (20, 20), "$"),
            ("eyes", "stage_28_eyes", EYES_FRAMES, (120, 50), "E"),
            ("fx", "battle_fx", FX_FRAMES, (50, 50), "!"),
            ("cannon", "battle_cannon", CANNON_FRAMES, (64, 52), "C"),
            ("guy", "battle_traffic_guy", GUY_FRAMES, (36, 52), "T")):
        # The coins' and the eyes' files go by the names their code asks for.
        fixed = name in ("coin", "eyes")
        files[name] = stem + ("_animations.plist" if fixed else "_anim.plist")
        # The soul's burst plays wherever such an enemy dies: its frames go with the unit's.
        target = content.sheet(UNIT_SHEET, FOLDER) if name == "fx" else sheet
        figure_animations(content, target, stem, frames_by_animation, size, blob(COLOURS[name], letter), files[name])
    for frame, colour in (("taoist_stove_range.png", COLOURS["stove"]), ("dizezu_crystal_range.png", COLOURS["crystal"]),
                          ("bullywag_bubble_crystals_range.png", COLOURS["bubble"])):
        sheet.add(frame, 216, 151, quarter(colour))
    sheet.add("Stage_11_cannon_balloon.png", 30, 30, lambda c: c.circle(c.w / 2, c.h / 2, c.w / 2 - 2, (255, 255, 255), INK, 1.5))
    sheet.add("Stage_11_cannon_snow_cloud.png", 90, 40, lambda c: c.ellipse(c.w / 2, c.h / 2, c.w / 2 - 2, c.h / 2 - 2,
                                                                            (240, 245, 255, 200)))
    sheet.add("battle_cannon_trail.png", 16, 16, lambda c: c.circle(c.w / 2, c.h / 2, c.w / 2 - 1, (200, 200, 210, 180)))
    sheet.add("battle_soul.png", 14, 18, lambda c: c.ellipse(c.w / 2, c.h / 2, c.w / 2 - 1, c.h / 2 - 1, COLOURS["soul"] + (200,)))
    sheet.add("battle_beam.png", 12, 12, lambda c: c.circle(c.w / 2, c.h / 2, c.w / 2 - 1, COLOURS["crystal"], INK, 1))
    for index in range(len(PARTS)):
        for state in (1, 2, 3):
            sheet.add("battle_part%d_%04d.png" % (index + 1, state), 48, 40, part(index, state))
    return files


def sounds(content):
    for name, track in (("level23_magicstove_hit", audio.tone([392.0], 0.2, 0.4)),
                        ("level23_magicstove_absortion", audio.tone([523.0, 659.0], 0.4, 0.3, sweep=0.7)),
                        ("level23_magicstove_coins", audio.tone([1318.0], 0.08, 0.3)),
                        ("battle_part_break", audio.noise(0.2, 0.4, release=0.1, seed=71, smooth=0.5)),
                        ("battle_eyes", audio.tone([110.0], 0.8, 0.4, sweep=0.8)),
                        ("battle_cannon_drop", audio.noise(0.3, 0.45, release=0.2, seed=72, smooth=0.8)),
                        ("battle_cannon_fire", audio.noise(0.3, 0.5, release=0.15, seed=73, smooth=0.4)),
                        ("battle_cannon_explode", audio.noise(0.6, 0.5, release=0.3, seed=74, smooth=0.7))):
        content.sounds.add(name, track, "Fx/Levels", ("levels",))
        content.sound_list(SOUNDS, "Packs/Levels")[name] = True


def objects(files):
    def animations(name):
        return {"animations_file": files[name]}

    fx = {"key": "fx_with_animation", "layer": "top", "animations": animations("fx")}
    parts = [{"key": "blackburn_part", "layer": "entities", "position": point(*place), "sprite": "battle_part%d" % (i + 1),
              "sound_part": {"id": "battle_part_break"}, "touch_offset": 6}
             for i, place in enumerate(PARTS)]
    return [
        {"key": "magical_stove", "id": "stove", "position": point(*STOVE), "animations": animations("stove"),
         "cooldown": 10.7, "range": 200, "max_targets": 3, "gold_factor": 1.5, "fx": dict(fx),
         "fx_offset": point(0, 40), "proyectile": dict(SOUL), "proyectile_action_time": 0.3,
         "proyectile_destination": point(0, 30), "coin_delay": 0.2, "fx_coin_offset": point(30, 60)},
        {"key": "dizezu_crystal", "id": "dizezu_crystal", "position": point(*CRYSTAL), "animations": animations("crystal"),
         "cooldown": 6, "range": 200, "max_targets": 2, "proyectile": dict(BEAM),
         "sparkles": {"create_animations_on_init": True, "animations": animations("sparkle")}},
        {"key": "bullywag_bubble_crystal", "id": "bubble_crystal", "position": point(*BUBBLE),
         "animations": animations("bubble"), "cooldown": 5, "range": 200, "modifier": dict(SHIELD), "fx": dict(fx),
         "fx_offset": point(0, 30)},
        {"key": "cannon_controller", "id": "cannons", "position": point(0, 0), "delay_shoot": 1,
         "cannon1": cannon(CANNONS[1], {"broken_on_shoot": 3}, files),
         "cannon2": cannon(CANNONS[0], {"change_dragon": True, "flipped_x_cannon": True}, files),
         "traffic_guy": {"key": "cannon_traffic_guy", "id": "traffic_guy", "position": point(*TRAFFIC_GUY),
                         "create_animations_on_init": True, "animations": animations("guy"), "start_on_init": True,
                         "cooldown_min": 2, "cooldown_max": 4, "cooldown_action_min": 1, "cooldown_action_max": 2,
                         "fade_in": 0.5, "move_duration": 1.5, "move_distance": -40}},
        {"key": "blackburn_controller", "id": "blackburn", "position": point(512, 600), "parts": parts,
         "modifier": dict(SPELL), "custom_fills": {"canBeAffectedByDamage": True},
         "achievements_on_touch": TOUCH_ACHIEVEMENTS[1], "sound_eyes": {"id": "battle_eyes"}},
    ]


def cannon(place, extra, files):
    settings = {"key": "cannon", "layer": "entities", "position": point(place[0], place[1] + FALL),
                "animations": {"animations_file": files["cannon"]}, "touch_offset": 6,
                "fall_position": point(0, -FALL), "fall_time": 1.0, "cooldown": 3, "action_time": 0.2,
                "particle": {"cooldown": 0.1, "sprite": "battle_cannon_trail.png", "fadeout": 0.4},
                "tip_position": point(0, 50), "sound_drop": {"id": "battle_cannon_drop"},
                "sound_fire": {"id": "battle_cannon_fire"}, "sound_explode": {"id": "battle_cannon_explode"},
                "dead_explosion": {"key": "fx_with_animation", "animations": {"animations_file": files["fx"]},
                                   "position": point(0, 20)}}
    settings.update(extra)
    return settings


def build(content):
    files = frames(content)
    sounds(content)
    kind = Kind(ENEMY, "Soul Grunt", "round", (130, 150, 200), 28,
                {"health": 60, "armor": 0, "speed": 30, "skulls": 1, "gold": 5, "walk_type": 1,
                 "life_bar": {"x": 0, "y": 38, "size": 1}, "shadow": {"sprite": SHADOW_FRAME}, "height": 0,
                 "fx_magical_stove_soul": {"key": "fx_with_animation", "layer": "top",
                                           "animations": {"animations_file": files["fx"]}}},
                "Levels", dict(BASIC))
    unit_file = add_kind_frames(content, content.sheet(UNIT_SHEET, FOLDER), kind, lambda *args: (lambda c: None))
    settings_file(content, "units_settings.plist").setdefault(SECTION, {})[ENEMY] = unit_settings(content, kind)
    # The soul's burst plays wherever such an enemy dies, so its file loads with the unit.
    content.asset_group(GAME_LIST, ("common",), textures=[UNIT_SHEET], animations=[unit_file, files["fx"]])
    waves = [road_wave([spawn(ENEMY, 6, 30)]), road_wave([spawn(ENEMY, 5, 30)])]
    proving_ground(content, LEVEL, "Battle-touch ground", holder_types={index: ARCHERS.level1 for index in range(len(HOLDERS))},
                   holders=HOLDERS, objects=objects(files), wave_list=waves)
    content.asset_group(GAME_LIST, ("level_%d" % LEVEL,), textures=[SHEET, RACE_SHEET, COMMON_SHEET],
                        animations=sorted(v for k, v in files.items() if k != "fx") +
                        [ARCHERS.level1 + "_anim.plist", ARCHER_FILE, MUZZLE_FLASH_FILE],
                        sounds=[SOUNDS])
