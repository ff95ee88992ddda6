"""Hero ground (level 125): units that draw or carry themselves their own way, on the skill-ground template.

War wagons drive the lower road: a vehicle drawn from eight headings, each with its own walk and idle and the
dust clouds that swirl around it while it drives, a rumble that grows louder as it moves and a wreck that
lies flat on the ground. Corrosive souls drift along the upper road leaving a trail of green wisps. By the
hero's place a horse companion trots for a while, dropping sparks behind it, and a frost companion rolls
with its rumbling loop until its lifetime runs out. The build sites offer the arrow and the bomb tower.

Three heroes can be taken onto any level (the runner's --hero): the tank, which turns by four sectors, smokes
and raises dust while it drives and deploys three expendable soldiers behind it 2 s after it first stands, the storm dragon wrapped in its
thirteen clouds, whose lightning lights the clouds up, whose kills nearby drop coins and pay gold, and whose
ultimate calls a storm son down that fires three shots and vanishes, and the mammoth, a grey tusked beast whose
ultimate sends a stampede down a whole road from its exit back to its entrance, raising dust and trampling the
enemies every ten nodes.
"""

import math

from .. import audio
from .boss_ground import FOLDER, animations, unit_entry
from .gui import GAME_LIST
from .settings import WALK_FREE, WALK_PATH, settings_file
from .skill_ground import ROADS_Y, point, proving_ground, road_wave, spawn
from .sounds import ENEMIES_LIST, GAMEPLAY_LIST
from .towers import (ARCHERS, ARCHER_FILE, BOMBS, COMMON_SHEET, INK, MUZZLE_FLASH_FILE, RACE_SHEET,
                     proving_holder)
from .powers import power
from .units import LEVEL_UP_SKILL

LEVEL = 125
NAME = "hero ground"
SHEET = "hero_ground"
HOLDER_TYPE = "sample_hero_holder"
HOLDERS = ((200, ROADS_Y[0] - 70), (450, ROADS_Y[0] + 70), (700, ROADS_Y[0] - 70),
           (300, ROADS_Y[1] + 70), (550, ROADS_Y[1] - 70), (800, ROADS_Y[1] + 70))

WAGON = "war_wagon"
SOUL = "corrosive_soul"
HORSE = "hero_jacko_horse"
FROSTY = "hero_eiskalt_frosty"
DUST_FILE = "war_wagon_dust_animations.plist"
RUMBLE = "zidadez_war_wagon_move_loop"
ROLL = "hero_eiskalt_frosty_roll_loop"
WISP_FRAME = "corrosive_soul_wisp.png"
SPARK_FRAME = "hero_jacko_horse_spark.png"

# Eight headings of 45 degrees from east, counter-clockwise: the walk prefix, the facing (1 up, 2 down, 3 left,
# 4 right) and how many dust clouds swirl at that heading.
HEADINGS = (("east", 4, 2), ("northEast", 4, 1), ("north", 1, 1), ("northWest", 3, 1), ("west", 3, 2),
            ("southWest", 3, 1), ("south", 2, 1), ("southEast", 4, 1))


def angle_table():
    table = []
    for index, (prefix, face, dusts) in enumerate(HEADINGS):
        low = (index * 45 - 22) % 360
        entries = [(low, low + 45)] if low + 45 <= 360 else [(low, 360), (0, low + 45 - 360)]
        heading = math.radians(index * 45)
        clouds = [{"position": point(round(-22 * math.cos(heading) + 8 * side, 1), round(6 - 10 * math.sin(heading), 1)),
                   "z": -1, "rotation": 20 * side} for side in range(dusts)]
        for low_edge, high_edge in entries:
            table.append({"min": low_edge, "max": high_edge, "face": face, "anim": prefix, "idle": prefix + "Idle",
                          "dusts": clouds})
    return table


def wagon(heading_index):
    """The wagon seen from its heading: a box on wheels, its shaft pointing the way it drives."""
    def frames(animation, index, count):
        def paint(c):
            alpha = int(255 * (1 - 0.6 * (index + 1) / count)) if animation == "death" else 255
            cx, cy = c.w / 2, c.h * 0.55
            angle = math.radians(heading_index * 45)
            rock = 1.5 * math.sin(math.pi * index / max(1, count - 1)) if animation.endswith("Walk") else 0.0
            c.rect(cx - 16, cy - 10 + rock, 32, 18, (120, 80, 40, alpha), INK, 1.4, radius=3)
            for wx in (-11, 11):
                c.circle(cx + wx, cy + 10, 5, (60, 50, 40, alpha), INK, 1)
            c.line([(cx, cy), (cx + 22 * math.cos(angle), cy - 12 * math.sin(angle))], (90, 60, 30, alpha), 3)
            if animation == "death":
                c.line([(cx - 14, cy - 8), (cx + 12, cy + 6)], (40, 20, 10, alpha), 3)
        return paint
    return frames


def wagon_frames(name, index, count):
    if name == "death":
        return wagon(0)(name, index, count)
    prefix = name[:-4]  # "Walk" or "Idle"
    heading = [h[0] for h in HEADINGS].index(prefix)
    return wagon(heading)(name, index, count)


def dust(name, index, count):
    def paint(c):
        r = c.w / 2 - 2 - index
        c.circle(c.w / 2, c.h / 2, r, (200, 180, 140, 150))
        c.circle(c.w / 2 + 2, c.h / 2 - 1, r / 2, (230, 215, 180, 170))
    return paint


def soul(name, index, count):
    def paint(c):
        alpha = int(255 * (1 - 0.7 * (index + 1) / count)) if name == "death" else 230
        sway = 2 * math.sin(2 * math.pi * index / count)
        c.polygon([(c.w / 2 - 10, c.h - 4), (c.w / 2 + sway, 4), (c.w / 2 + 10, c.h - 4)], (110, 200, 90, alpha),
                  INK, 1.2)
        c.circle(c.w / 2 - 3 + sway, c.h * 0.4, 2, (20, 40, 20, alpha))
        c.circle(c.w / 2 + 3 + sway, c.h * 0.4, 2, (20, 40, 20, alpha))
    return paint


def horse(name, index, count):
    def paint(c):
        step = 3 * math.sin(2 * math.pi * index / count) if name == "walk" else 0.0
        c.ellipse(c.w / 2, c.h * 0.5, c.w * 0.32, c.h * 0.18, (90, 60, 40), INK, 1.2)
        c.ellipse(c.w * 0.82, c.h * 0.3, c.w * 0.12, c.h * 0.12, (90, 60, 40), INK, 1)
        for lx in (0.3, 0.65):
            c.line([(c.w * lx, c.h * 0.6), (c.w * lx + step, c.h - 2)], INK, 2)
    return paint


def frosty(name, index, count):
    def paint(c):
        roll = 2 * math.pi * index / count
        c.circle(c.w / 2, c.h / 2, c.w / 2 - 2, (210, 235, 250), INK, 1.2)
        c.line([(c.w / 2, c.h / 2), (c.w / 2 + 8 * math.cos(roll), c.h / 2 + 8 * math.sin(roll))], (90, 150, 200), 2)
    return paint


TANK = "hero_tank"
TANK_DUST_FILE = "hero_tank_dust_animations.plist"
# The cannon's shells burst in a row ahead of the tank.
TANK_SHELL = "hero_tank_shell"
TANK_SHELL_FILE = "hero_tank_shell_animations.plist"
TANK_SMOKE_FRAME = "hero_tank_smoke.png"
DRAGON = "hero_dianyun"
CLOUD_PREFIX = "hero_storm_dragon_cloud"
CLOUD_FILE = "hero_storm_dragon_cloud_animations.plist"
PUFF_FRAME = "hero_storm_dragon_cloud_particle_steady.png"
BOLT_FRAME = "hero_storm_dragon_bolt.png"
# The storm son the ultimate calls down, and the coin a kill near the dragon drops.
SON = "hero_dianyun_son"
COIN = "hero_dianyun_coin"
COIN_FRAME = "hero_dianyun_coin.png"
# The mammoth, the dust of its stampede and the stampede's rumble.
MAMMOTH = "hero_mammoth"
STAMPEDE_DUST = "hero_mammoth_stampede_dust"
STAMPEDE_DUST_FRAME = "hero_mammoth_stampede_dust.png"
STAMPEDE_SOUND = "hero_mammoth_stampede"
# The dust the fallen mammoth leaves on the road until shortly before it is back.
DEATH_DUST = "hero_mammoth_death_dust"
DEATH_DUST_FRAME = "hero_mammoth_death_dust.png"
# The earthshaker and the geyser hero, with the geyser's spout and the passive's falling drop.
JIGOU = "hero_jigou"
MURGLUN = "hero_murglun"
GEYSER = "hero_murglun_geyser"
GEYSER_FRAME = "hero_murglun_geyser.png"
DROP_FRAME = "hero_murglun_drop.png"
# Heroes stand at their rally point.
WALK_HERO = 3
# The tank's sectors: [min, max) in degrees, the facing, the walk prefix, its smoke stacks and dust clouds.
TANK_SECTORS = ((0, 45, 4, "east", 2, 2), (45, 135, 1, "north", 1, 1), (135, 225, 3, "west", 2, 2),
                (225, 315, 2, "south", 1, 2), (315, 360, 4, "east", 2, 2))
TANK_HEADINGS = {"east": 0, "north": 90, "west": 0, "south": 270}


def tank_angles():
    table = []
    for low, high, face, prefix, smokes, dusts in TANK_SECTORS:
        table.append({"min": low, "max": high, "face": face, "anim": prefix,
                      "toIdle": [prefix + "ToIdle", "idleTurn"],
                      "smokes": [{"position": point(-14 + 8 * k, 34)} for k in range(smokes)],
                      "dusts": [{"position": point(-18 + 36 * k, 4), "z": -1} for k in range(dusts)]})
    return table


def tank(name, index, count):
    """A tank seen from its heading: hull, tracks and a gun pointing the way it drives."""
    def paint(c):
        alpha = int(255 * (1 - 0.6 * (index + 1) / count)) if name == "death" else 255
        cx, cy = c.w / 2, c.h * 0.55
        heading = next((TANK_HEADINGS[p] for p in TANK_HEADINGS if name.startswith(p)), 0)
        angle = math.radians(heading)
        track = index % 2
        c.rect(cx - 20, cy + 4, 40, 8, (60, 60, 55, alpha), INK, 1, radius=3)
        c.line([(cx - 16 + 6 * track, cy + 8), (cx + 16 + 6 * track - 6, cy + 8)], (30, 30, 28, alpha), 1)
        c.rect(cx - 16, cy - 8, 32, 14, (90, 110, 70, alpha), INK, 1.4, radius=2)
        c.circle(cx, cy - 4, 7, (110, 130, 80, alpha), INK, 1)
        recoil = 3 if name == "deploy" and index == 1 else 0
        c.line([(cx, cy - 4), (cx + (22 - recoil) * math.cos(angle), cy - 4 - 12 * math.sin(angle))],
               (50, 60, 40, alpha), 3)
        if name.endswith("ToIdle") or name == "idleTurn":
            c.circle(cx, cy - 4, 3, (230, 200, 80, alpha))
    return paint


def tank_dust(name, index, count):
    def paint(c):
        r = c.w / 2 - 2 - (index if name == "run" else 2 * index)
        c.circle(c.w / 2, c.h / 2, max(2, r), (190, 170, 130, 160 if name == "run" else 120 - 30 * index))
    return paint


def tank_shell(name, index, count):
    def paint(c):
        r = 4 + 3 * index
        c.circle(c.w / 2, c.h / 2, r, (250, 180 - 40 * index, 60, 230 - 50 * index), INK, 1)
    return paint


def tank_cannon(content, commons):
    """The volley: three loops of the deploy animation; the first lays three bursts 0.2 s apart ahead of the
    tank (behind it while it faces the other way)."""
    commons[TANK_SHELL] = {"key": "fx_with_area_damage", "layer": "decals",
                           "animations": {"animations_file": TANK_SHELL_FILE}, "action_time": 0.05, "area": 60,
                           "damage_min": 6, "damage_max": 10, "damage_type": 1, "army": 0}
    for sound, seconds, seed in (("hero_tank_cannon_loop", 0.5, 113), ("hero_tank_cannon_end", 0.3, 114)):
        content.sounds.add(sound, audio.noise(seconds, 0.5, seed=seed, smooth=0.7), "Fx/Levels", ("fx",))
        content.sound_list(GAMEPLAY_LIST)[sound] = True
    offsets = [40, 80, 120]
    return {"key": "hero_tank_cannon", "id": "cannon", "cooldown": 12, "range": 250, "min_units": 2,
            "animation_start": "deployStart", "animation_loop": "deploy", "loop_time": 3, "action_time": 0.1,
            "decal": {"type": TANK_SHELL, "layer": "decals"}, "delay_decals": 0.2,
            "decals_positions": [point(x, 0) for x in offsets],
            "decals_positions_flipped": [point(-x, 0) for x in offsets],
            "sound_loop": {"id": "hero_tank_cannon_loop"}, "sound_end": {"id": "hero_tank_cannon_end", "delay": 0.3}}


def dragon(name, index, count):
    def paint(c):
        alpha = int(255 * (1 - 0.6 * (index + 1) / count)) if name == "death" else 255
        beat = 4 * math.sin(2 * math.pi * index / count)
        cx, cy = c.w / 2, c.h * 0.55
        c.polygon([(cx - 24, cy - 6 - beat), (cx, cy), (cx + 24, cy - 6 - beat), (cx, cy - 14)], (70, 90, 160, alpha),
                  INK, 1)
        c.ellipse(cx, cy, 16, 7, (60, 80, 150, alpha), INK, 1.2)
        c.circle(cx + 14, cy - 6, 5, (80, 100, 170, alpha), INK, 1)
    return paint


def cloud_layer(layer, index, count):
    """Layer 1 the cloud; 2 and 3 the sparks shown while the dragon attacks."""
    def paint(c):
        drift = math.sin(2 * math.pi * index / count)
        if layer == 1:
            c.ellipse(c.w / 2 + drift, c.h / 2, c.w / 2 - 2, c.h / 2 - 3, (120, 130, 150, 220), INK, 1)
            c.circle(c.w / 2 - 5, c.h / 2 - 2, c.h / 4, (150, 160, 180, 220))
        else:
            colour = (250, 240, 120, 230) if layer == 2 else (140, 220, 255, 230)
            c.line([(c.w / 2 - 6, c.h / 2 + 4 - drift), (c.w / 2, c.h / 2 - 2), (c.w / 2 + 5, c.h / 2 + 5 + drift)],
                   colour, 2)
    return paint


def son(name, index, count):
    """A small crackling cloud; its bolt flares in the attack."""
    def paint(c):
        c.ellipse(c.w / 2, c.h * 0.45, c.w / 2 - 2, c.h / 3, (110, 130, 190), INK, 1)
        if name == "attack":
            c.line([(c.w / 2, c.h * 0.6), (c.w / 2 - 3, c.h * 0.8), (c.w / 2 + 2, c.h - 2)], (250, 240, 120),
                   1 + index)
    return paint


def mammoth(name, index, count):
    """A grey beast with curved tusks; it rears in the attack and the fear, spins in the whirlwind and fades
    away after its death."""
    def paint(c):
        alpha = int(255 * (1 - 0.6 * (index + 1) / count)) if name == "death" else 255
        if name == "fade":
            alpha = int(100 * (1 - (index + 1) / count))
        step = 2 * math.sin(2 * math.pi * index / count) if name == "walk" else 0
        rear = 3 * index if name in ("attack", "fear") else 0
        cx, cy = c.w / 2, c.h * 0.55
        if name == "whirlwind":
            c.ellipse(cx, cy + 10, 26 - 2 * index, 6, (200, 190, 160, 120))
        if name == "fear":
            c.circle(cx + 17, cy - 18 - rear, 4 + index, (250, 220, 120, 200))
        for leg in (-12, -4, 6, 14):
            c.rect(cx + leg - 2, cy + 6, 4, 9 + (step if leg % 4 else -step), (90, 85, 85, alpha), INK, 1)
        c.ellipse(cx, cy, 20, 11, (120, 115, 115, alpha), INK, 1.2)
        c.circle(cx + 17, cy - 4 - rear, 8, (125, 120, 120, alpha), INK, 1)
        c.line([(cx + 22, cy - rear), (cx + 28, cy + 5 - rear), (cx + 31, cy + 1 - rear)], (240, 235, 220, alpha), 2)
    return paint


def mammoth_hero(content, units, commons):
    """The mammoth hero: a melee beast whose ultimate stampedes along the road nearest the tapped point."""
    sheet = content.sheet(MAMMOTH, "Gameplay/Heroes")
    mammoth_file = animations(content, sheet, MAMMOTH, {"idle": 2, "walk": 4, "attack": 4, "death": 4, "levelUp": 2,
                                                        "whirlwind": 4, "fear": 4, "fade": 4},
                              (64, 48), mammoth)
    sheet.add(DEATH_DUST_FRAME, 40, 20,
              lambda c: c.ellipse(c.w / 2, c.h / 2, c.w / 2 - 1, c.h / 2 - 1, (150, 135, 105, 190), INK, 1))
    commons[DEATH_DUST] = {"key": "fx_loop_floor", "layer": "decals", "single_frame": DEATH_DUST_FRAME,
                           "fadeout": 0.5}
    sheet.add(STAMPEDE_DUST_FRAME, 28, 18,
              lambda c: c.ellipse(c.w / 2, c.h / 2, c.w / 2 - 1, c.h / 2 - 1, (180, 160, 120, 170)))
    commons[STAMPEDE_DUST] = {"key": "fx_with_animation", "id": STAMPEDE_DUST, "layer": "decals",
                              "single_frame": STAMPEDE_DUST_FRAME, "destroy_with_duration": 0.6, "fadeout": 0.4}
    content.sounds.add(STAMPEDE_SOUND, audio.noise(0.6, 0.5, seed=107, smooth=0.9), "Fx/Levels", ("fx",))
    content.sound_list(GAMEPLAY_LIST)[STAMPEDE_SOUND] = True
    stampede = {"key": "ultimate_hero_mammoth", "id": "ultimate", "step_distance": 10, "step_delay": 0.3,
                "damage_delay": 0.1, "ulti_sound": STAMPEDE_SOUND, "fx": {"type": STAMPEDE_DUST},
                "area": {"range": 60, "damage_min": [20, 30, 40], "damage_max": [30, 40, 50], "damage_type": 0}}
    units[MAMMOTH] = unit_entry(content, MAMMOTH, "Mammoth", mammoth_file, {
        "info": {"display_name": content.text("UNIT_HERO_MAMMOTH_NAME", "Mammoth"), "type": "hero"},
        "health": 600, "armor": 20, "speed": 45, "skulls": 0, "gold": 0, "walk_type": WALK_HERO, "is_hero": True,
        "can_be_moved": True,
        "block_type": 0, "block_range": 70, "block_x_position": 22, "terrains_allowed_rally": 1,
        "terrains_allowed_path": 1, "hit_position": point(0, 24), "life_bar": {"x": 0, "y": 52, "size": 1},
        "skills": [dict(LEVEL_UP_SKILL),
                   {"key": "mammoth_melee", "id": "melee", "damage_min": 8, "damage_max": 12, "cooldown": 1.2,
                    "animation_start": "attack", "action_time": 0.1,
                    "enqueue_skills": [{"skillId": "whirlwind"}]},
                   # Every third blow arms the whirlwind; the next turn of the skill loop swings it.
                   {"key": "mammoth_whirlwind", "id": "whirlwind", "type": 2, "attack_count_trigger": 3,
                    "cooldown": 0.5, "animation_start": "whirlwind", "action_time": 0.1, "max_units": 5, "range": 200,
                    # The blows take the melee's damage; the area's own range only lets the area pick its units.
                    # A range is the width of the ellipse round the hero.
                    "area_damage": {"range": 200, "damage_min": 8, "damage_max": 12, "damage_type": 0}},
                   {"key": "ancestral_force", "id": "ancestral_force", "cooldown": 8, "damage_min": 10,
                    "damage_max": 14, "animation_start": "fear", "action_time": 0.1,
                    "fear": {"fear_range": 80, "fear_max_targets": 2,
                             "fear_modifier": {"key": "intimidation", "id": "intimidation", "duration": 2}}},
                   {"key": "hero_mammoth_passive", "id": "passive", "cooldown": 5, "range": 120,
                    "modifier": {"key": "hero_mammoth_attack_speed_multiplier", "multiplier": 0.8, "duration": 5}},
                   # Laid after the death has played; its duration is set from the respawn time at each death.
                   {"key": "mammoth_decal_on_death", "id": "decal", "action_time": 0.5, "fade_animation": "fade",
                    "fx": [{"type": DEATH_DUST}]},
                   {"key": "respawn", "time": 10},
                   stampede],
        # The power bar's third button while the mammoth is the hero; the stampede needs a road.
        "power": power(content, "ultimate", "Ultimate", "The hero's greatest strike.",
                       {"type": 4, "cooldown": [60, 50, 40], "on_path": True, "disable_on_dead": True,
                        "init_closed": True, "show_confirm": False, "infinite": True})})
    content.asset_group(GAME_LIST, ("races", MAMMOTH), textures=[MAMMOTH], animations=[mammoth_file])


def giant(name, index, count):
    """A squat stone giant; it lifts a foot and stamps in its stomps."""
    def paint(c):
        alpha = int(255 * (1 - 0.6 * (index + 1) / count)) if name == "death" else 255
        lift = 6 * index if name in ("stompStart", "stompA", "stompB") else 0
        cx, cy = c.w / 2, c.h * 0.55
        c.rect(cx - 12, cy + 6 - (lift if name == "stompA" else 0), 8, 12, (110, 100, 90, alpha), INK, 1)
        c.rect(cx + 4, cy + 6 - (lift if name == "stompB" else 0), 8, 12, (110, 100, 90, alpha), INK, 1)
        c.rect(cx - 16, cy - 14, 32, 22, (140, 125, 105, alpha), INK, 1.2, radius=4)
        c.circle(cx, cy - 20, 7, (150, 135, 115, alpha), INK, 1)
        if name == "stompEnd":
            c.ellipse(cx, cy + 18, 20 - 4 * index, 3, (190, 170, 130, 160))
    return paint


def shaman(name, index, count):
    """A blue water shaman with a staff that glows while it casts."""
    def paint(c):
        alpha = int(255 * (1 - 0.6 * (index + 1) / count)) if name == "death" else 255
        cx, cy = c.w / 2, c.h * 0.55
        c.polygon([(cx - 12, cy + 16), (cx, cy - 14), (cx + 12, cy + 16)], (60, 110, 170, alpha), INK, 1.2)
        c.circle(cx, cy - 16, 6, (80, 140, 190, alpha), INK, 1)
        c.line([(cx + 14, cy + 16), (cx + 14, cy - 20)], (120, 90, 60, alpha), 2)
        if name == "cast":
            c.circle(cx + 14, cy - 22, 3 + 2 * index, (140, 220, 255, 200))
    return paint


def earthshaker_hero(content, units):
    """Jigou: a stone giant whose earthshake stomps three times, left foot, right foot, left, shaking the ground
    and stunning the enemies round it for a moment at each stomp."""
    sheet = content.sheet(JIGOU, "Gameplay/Heroes")
    frames = {"idle": 2, "walk": 4, "attack": 4, "death": 4, "levelUp": 2, "stompStart": 2, "stompA": 3,
              "stompB": 3, "stompEnd": 2}
    jigou_file = animations(content, sheet, JIGOU, frames, (56, 48), giant)
    quake = {"key": "jigou_earthshake", "id": "earthshake", "cooldown": 8, "range": 160, "loops": 3, "max_units": 6,
             "animation_start": "stompStart", "animation_loop": ["stompA", "stompB"], "action_time": [0.05, 0.05],
             "animation_end": "stompEnd", "shake": True,
             "modifier": {"key": "stun", "id": "quake_stun", "duration": 0.5},
             "area_damage": {"damage_min": 3, "damage_max": 5, "damage_type": 0}}
    units[JIGOU] = unit_entry(content, JIGOU, "Jigou", jigou_file, {
        "info": {"display_name": content.text("UNIT_HERO_JIGOU_NAME", "Jigou"), "type": "hero"},
        "health": 500, "armor": 30, "speed": 40, "skulls": 0, "gold": 0, "walk_type": WALK_HERO, "is_hero": True,
        "can_be_moved": True, "block_type": 0, "block_range": 70, "block_x_position": 20,
        "terrains_allowed_rally": 1, "terrains_allowed_path": 1, "hit_position": point(0, 22),
        "life_bar": {"x": 0, "y": 52, "size": 1},
        "skills": [dict(LEVEL_UP_SKILL),
                   {"key": "melee", "id": "melee", "damage_min": 5, "damage_max": 8, "cooldown": 1.2,
                    "animation_start": "attack", "action_time": 0.1},
                   quake, {"key": "respawn", "time": 10}]})
    content.asset_group(GAME_LIST, ("races", JIGOU), textures=[JIGOU], animations=[jigou_file])


def geyser_hero(content, units, commons):
    """Murglun: a water shaman whose geyser seizes one enemy, stuns it and bursts it 0.266 s later, and whose
    passive lets drops fall from high above onto the ground round it."""
    sheet = content.sheet(MURGLUN, "Gameplay/Heroes")
    murglun_file = animations(content, sheet, MURGLUN, {"idle": 2, "walk": 4, "attack": 4, "death": 4, "levelUp": 2,
                                                        "cast": 3}, (48, 52), shaman)
    sheet.add(GEYSER_FRAME, 24, 40, lambda c: c.ellipse(c.w / 2, c.h / 2, c.w / 2 - 1, c.h / 2 - 1,
                                                        (150, 210, 250, 200), INK, 1))
    sheet.add(DROP_FRAME, 8, 12, lambda c: c.ellipse(c.w / 2, c.h / 2, c.w / 2 - 1, c.h / 2 - 1, (110, 180, 240)))
    commons[GEYSER] = {"key": "fx_with_animation", "id": GEYSER, "layer": "decals", "single_frame": GEYSER_FRAME,
                       "destroy_with_duration": 0.4, "fadeout": 0.2}
    drop = {"type": "parabole", "t1": 30, "step": 30, "g": -1.0, "damage_min": 4, "damage_max": 6, "damage_type": 1,
            "animations": {"fixed_frame": DROP_FRAME}}
    units[MURGLUN] = unit_entry(content, MURGLUN, "Murglun", murglun_file, {
        "info": {"display_name": content.text("UNIT_HERO_MURGLUN_NAME", "Murglun"), "type": "hero"},
        "health": 350, "armor": 0, "speed": 50, "skulls": 0, "gold": 0, "walk_type": WALK_HERO, "is_hero": True,
        "can_be_moved": True, "block_type": 0, "block_range": 60, "block_x_position": 16,
        "terrains_allowed_rally": 1, "terrains_allowed_path": 1, "hit_position": point(0, 24),
        "life_bar": {"x": 0, "y": 56, "size": 1},
        "skills": [dict(LEVEL_UP_SKILL),
                   {"key": "murglun_geyser", "id": "geyser", "cooldown": 6, "range": 300, "animation_start": "cast",
                    "action_time": 0.05, "xp_multiplier": 1,
                    "modifier_stun": {"key": "stun", "id": "geyser_stun", "duration": [1, 2, 3]},
                    "object": {"type": GEYSER, "layer": "decals"}, "fx_instakill": "fx_unit_explode"},
                   {"key": "murglun_passive", "id": "rain", "cooldown": 2, "width": 60, "height_offset": 20,
                    "height": 300, "proyectile": drop},
                   {"key": "respawn", "time": 10}]})
    content.asset_group(GAME_LIST, ("races", MURGLUN), textures=[MURGLUN], animations=[murglun_file])


def hero_units(content):
    """The tank and the storm dragon, each in its own race group; the tank sends skill ground 16's troopers and
    skill ground 12's medic onto the road and slams the ground."""
    units = settings_file(content, "units_settings.plist").setdefault("heroes", {})
    commons = settings_file(content, "commons_settings.plist")

    sheet = content.sheet(TANK, "Gameplay/Heroes")
    frames = {"idle": 2, "idleTurn": 1, "deployStart": 2, "deploy": 8, "slam": 8, "death": 3, "levelUp": 2}
    for prefix in ("east", "north", "west", "south"):
        frames[prefix + "Walk"] = 4
        frames[prefix + "ToIdle"] = 1
    tank_file = animations(content, sheet, TANK, frames, (56, 44), tank)
    dust_file = animations(content, sheet, "hero_tank_dust", {"run": 3, "out": 3}, (18, 14), tank_dust, TANK_DUST_FILE)
    shell_file = animations(content, sheet, TANK_SHELL, {"explode": 3}, (30, 24), tank_shell, TANK_SHELL_FILE)
    sheet.add(TANK_SMOKE_FRAME, 14, 14, lambda c: c.circle(c.w / 2, c.h / 2, c.w / 2 - 1, (90, 90, 90, 150)))
    units[TANK] = unit_entry(content, TANK, "Iron Tank", tank_file, {
        "info": {"display_name": content.text("UNIT_HERO_TANK_NAME", "Iron Tank"), "type": "hero"},
        "health": 500, "armor": 40, "speed": 50, "skulls": 0, "gold": 0, "walk_type": WALK_FREE, "is_hero": True,
        "terrains_allowed_rally": 1, "terrains_allowed_path": 1, "flip_on_facing": True, "angles": tank_angles(),
        "smoke_config": {"key": "fx_with_animation", "layer": "decals", "single_frame": TANK_SMOKE_FRAME,
                         "destroy_with_duration": 0.5, "fadeout": 0.4},
        "hit_position_vector": [point(-12, 14), point(0, 22), point(12, 14)],
        "life_bar": {"x": 0, "y": 46, "size": 1},
        "skills": [dict(LEVEL_UP_SKILL),
                   {"key": "hero_tank_soldiers", "id": "expendables", "level": 1, "type": 2, "cooldown": 10,
                    "cooldown_appear": 2, "units": ["sample_trooper", "sample_trooper", "sample_medic"],
                    "loop_time": 3, "spawn_point": point(10, 0), "animation_start": "deployStart",
                    "animation_loop": "deploy", "action_time": 0.2},
                   {"key": "hero_tank_ground", "cooldown": 6, "max_nodes": 5, "animation_start": "slam",
                    "action_time": 0.2, "decal": {"type": "sample_shockwave", "layer": "decals"},
                    "sound_impact": {"id": "slam"}},
                   tank_cannon(content, commons)]})
    content.sounds.add("slam", audio.noise(0.25, 0.5, seed=16, smooth=0.8), "Fx/Levels", ("fx",))
    content.sound_list(GAMEPLAY_LIST)["slam"] = True
    content.asset_group(GAME_LIST, ("races", TANK), textures=[TANK], animations=[tank_file, dust_file, shell_file])

    sheet = content.sheet(DRAGON, "Gameplay/Heroes")
    dragon_file = animations(content, sheet, DRAGON, {"idle": 4, "death": 4, "levelUp": 2}, (60, 44), dragon)
    cloud_frames = 4
    for layer in (1, 2, 3):
        for index in range(cloud_frames):
            sheet.add("%s%d_%04d.png" % (CLOUD_PREFIX, layer, index + 1), 24, 16, cloud_layer(layer, index, cloud_frames))
    content.plist(FOLDER + CLOUD_FILE, {"animations": {CLOUD_PREFIX + "_run": {
        "prefix": CLOUD_PREFIX, "fromIndex": 1, "toIndex": cloud_frames, "layerStart": 1, "layerEnd": 3}}})
    sheet.add(PUFF_FRAME, 12, 10, lambda c: c.ellipse(c.w / 2, c.h / 2, c.w / 2 - 1, c.h / 2 - 1, (170, 180, 200, 200)))
    sheet.add(BOLT_FRAME, 8, 20, lambda c: c.line([(c.w / 2 + 2, 1), (c.w / 2 - 2, c.h / 2), (c.w / 2 + 2, c.h / 2),
                                                    (c.w / 2 - 2, c.h - 1)], (250, 240, 120), 2))
    bolt = {"type": "parabole", "t1": 10, "step": 30, "g": -1.0, "towards_unit": True, "damage_min": 6,
            "damage_max": 10, "damage_type": 1, "animations": {"fixed_frame": BOLT_FRAME}}
    attack = {"key": "range_dinayun", "level": 1, "range": 900, "min_range": 0, "proyectile": bolt,
              "offset_position_target": point(0, 120), "proyectile_layer": "top"}
    sheet.add(COIN_FRAME, 12, 12, lambda c: c.circle(c.w / 2, c.h / 2, c.w / 2 - 1, (240, 200, 60), INK, 1))
    commons[COIN] = {"key": "fx_with_animation", "id": COIN, "layer": "top", "single_frame": COIN_FRAME,
                     "destroy_with_duration": 0.6, "fadeout": 0.4}
    units[DRAGON] = unit_entry(content, DRAGON, "Storm Dragon", dragon_file, {
        "info": {"display_name": content.text("UNIT_HERO_DIANYUN_NAME", "Storm Dragon"), "type": "hero"},
        "health": 350, "armor": 0, "speed": 70, "skulls": 0, "gold": 0, "walk_type": WALK_HERO, "is_hero": True,
        "flying": True, "terrains_allowed_rally": 1, "terrains_allowed_path": 1, "hit_position": point(0, 30),
        "life_bar": {"x": 0, "y": 96, "size": 1},
        "skills": [dict(LEVEL_UP_SKILL),
                   dict(attack, id="range_dinayun_main", cooldown=1.5, max_targets=1),
                   dict(attack, id="range_dinayun_ricochet", cooldown=4, max_targets=3, delay_between_rays=0.2),
                   {"key": "dianyun_passive", "id": "dianyun_passive", "level": 1, "range": 250,
                    "targets_dead_units": True, "gold_reward": 5, "action_time": 0.5, "object": {"type": COIN}},
                   {"key": "dinayun_respawn", "time": 8},
                   {"key": "ultimate_hero_dianyun", "id": "ultimate", "unit": SON}],
        # The power bar's third button while the dragon is the hero.
        "power": power(content, "ultimate", "Ultimate", "The hero's greatest strike.",
                       {"type": 4, "cooldown": [60, 50, 40], "disable_on_dead": True, "init_closed": True,
                        "show_confirm": False, "infinite": True})})
    son_file = animations(content, sheet, SON, {"idle": 2, "attack": 3}, (30, 30), son)
    son_shot = {"key": "dianyun_son_range", "id": "son_shot", "range": 220, "cooldown": 1, "action_time": 0.1,
                "animation_start": "attack", "shoot_position": point(0, 14), "bullets_to_death": [3, 4, 5],
                "proyectile": dict(bolt, damage_min=12, damage_max=16)}
    units[SON] = {"info": {"display_name": content.text("UNIT_HERO_DIANYUN_SON_NAME", "Storm Son"), "type": "soldier"},
                  "animations": {"animations_file": son_file}, "anchor": {"x": 0.5, "y": 0.1}, "walk_type": 2,
                  "health": 80, "armor": 0, "speed": 0, "block_type": 0, "can_be_targeted": False,
                  "skills": [son_shot, {"key": "lifetime", "id": "lifetime", "cooldown": 30}]}
    content.asset_group(GAME_LIST, ("races", DRAGON), textures=[DRAGON],
                        animations=[dragon_file, CLOUD_FILE, son_file])
    mammoth_hero(content, units, commons)
    earthshaker_hero(content, units)
    geyser_hero(content, units, commons)


def waves():
    def wave(road, spawns):
        return road_wave(spawns, road)
    return [wave(0, [spawn(WAGON, 2, 90)]), wave(1, [spawn(SOUL, 4, 45)]),
            wave(0, [spawn(WAGON, 1, 0), spawn(SOUL, 2, 60)])]


def build(content):
    sheet = content.sheet(SHEET, "Gameplay/Enemies")
    wagon_names = {"death": 3}
    for prefix, _, _ in HEADINGS:
        wagon_names[prefix + "Walk"] = 4
        wagon_names[prefix + "Idle"] = 1
    wagon_file = animations(content, sheet, WAGON, wagon_names, (56, 44), wagon_frames)
    dust_file = animations(content, sheet, "war_wagon_dust", {"run": 4}, (22, 16), dust, DUST_FILE)
    soul_file = animations(content, sheet, SOUL, {"idle": 2, "walk": 4, "death": 3}, (28, 36), soul)
    horse_file = animations(content, sheet, HORSE, {"idle": 1, "walk": 4}, (40, 30), horse)
    frosty_file = animations(content, sheet, FROSTY, {"idle": 1, "walk": 4}, (26, 26), frosty)
    sheet.add(WISP_FRAME, 12, 12, lambda c: c.circle(c.w / 2, c.h / 2, c.w / 2 - 1, (120, 220, 100, 150)))
    sheet.add(SPARK_FRAME, 8, 8, lambda c: c.star(c.w / 2, c.h / 2, c.w / 2, c.w / 5, points=4,
                                                  fill=(255, 220, 120, 220)))

    commons = settings_file(content, "commons_settings.plist")
    commons["sample_soul_wisp"] = {"key": "fx_with_animation", "id": "sample_soul_wisp", "layer": "decals",
                                   "single_frame": WISP_FRAME, "destroy_with_duration": 0.6, "fadeout": 0.4}
    commons["sample_horse_spark"] = {"key": "fx_with_animation", "id": "sample_horse_spark", "layer": "decals",
                                     "single_frame": SPARK_FRAME, "destroy_with_duration": 0.3, "fadeout": 0.3}

    units = settings_file(content, "units_settings.plist").setdefault("hero_ground", {})
    units[WAGON] = unit_entry(content, WAGON, "War Wagon", wagon_file, {
        "health": 90, "armor": 0, "speed": 25, "skulls": 2, "gold": 30, "walk_type": WALK_PATH,
        "block_type": 0, "flip_on_facing": True, "angles": angle_table(), "hit_position": point(0, 20),
        "life_bar": {"x": 0, "y": 46, "size": 1}})
    units[SOUL] = unit_entry(content, SOUL, "Corrosive Soul", soul_file, {
        "health": 20, "armor": 0, "speed": 30, "skulls": 1, "gold": 8, "walk_type": WALK_PATH, "block_type": 0,
        "particle": {"type": "sample_soul_wisp"}, "hit_position": point(0, 16), "life_bar": {"x": 0, "y": 38, "size": 1}})
    units[HORSE] = {"info": {"display_name": content.text("UNIT_HERO_JACKO_HORSE_NAME", "Horse"), "type": "soldier"},
                    "animations": {"animations_file": horse_file}, "anchor": {"x": 0.5, "y": 0.1}, "walk_type": 0,
                    "speed": 60, "duration": 12, "particles": [{"type": "sample_horse_spark"}],
                    "can_be_targeted": False, "skills": []}
    units[FROSTY] = {"info": {"display_name": content.text("UNIT_HERO_EISKALT_FROSTY_NAME", "Frosty"), "type": "soldier"},
                     "animations": {"animations_file": frosty_file}, "anchor": {"x": 0.5, "y": 0.1}, "walk_type": 0,
                     "health": 60, "armor": 0, "block_type": 1,
                     "skills": [{"key": "lifetime", "id": "lifetime", "cooldown": 15}]}

    content.sounds.add(RUMBLE, audio.noise(1.2, 0.4, seed=31, smooth=0.9), "Fx/Enemies/Zidadez", ("enemies",),
                       loop=True)
    content.sounds.add(ROLL, audio.noise(0.8, 0.3, seed=37, smooth=0.95), "Fx/Heroes", ("heroes",), loop=True)
    content.sound_list(ENEMIES_LIST)[RUMBLE] = True
    content.sound_list(GAMEPLAY_LIST)[ROLL] = True

    hero_units(content)

    towers = settings_file(content, "towers_settings.plist")
    towers.setdefault("proving_grounds", {})[HOLDER_TYPE] = proving_holder(content, [
        {"action_type": "upgrade_tower", "action_key": kind.level1, "image": kind.icon, "ghost_image": kind.ghost}
        for kind in (ARCHERS, BOMBS)])

    companions = [{"type": key, "is_unit": True, "army_type": 1, "add_on_init": True, "layer": "entities",
                   "position": point(*position)} for key, position in ((HORSE, (860, 430)), (FROSTY, (900, 350)))]
    proving_ground(content, LEVEL, "Hero ground", holder_types={index: HOLDER_TYPE for index in range(len(HOLDERS))},
                   holders=HOLDERS, objects=companions, wave_list=waves())
    content.asset_group(GAME_LIST, ("common",), textures=[SHEET],
                        animations=[wagon_file, dust_file, soul_file, horse_file, frosty_file])
    content.asset_group(GAME_LIST, ("level_%d" % LEVEL,), textures=[RACE_SHEET, COMMON_SHEET],
                        animations=[ARCHERS.level1 + "_anim.plist", BOMBS.level1 + "_anim.plist", ARCHER_FILE,
                                    MUZZLE_FLASH_FILE])
