"""Skill ground 13 (level 137): ranged units that shoot in their own ways, on the skill-ground template with the
lower road walked.

By the lower road stand the player's charger, sniper, leech and ready sentry, a lookout above it; a tower of box gunners is built from
its build site past them. The leech drains an enemy: the blow lands at once and a drop flies back to it and heals
it by half the damage. The sniper shoots only at enemies 50 to 200 points off to either side. The sentry gets
ready once no enemy comes near it for 4 s and, ready, fires every 2 s. The charger lays stones round itself while
the road is empty and throws them all at the first enemy in reach. The box gunner sits in its box by the tower
and lobs shells at the road round the tower's build site, opening the box as it shoots. On the road come
catapults whose crew pitch a stake and drop a boulder onto their own cart, sowers that shoot seeds at the road's
free nodes ahead of and behind them, gryphons whose bombardier halts its mount while it shoots (short of the box
gunner, where the sniper and a lookout that shoots at gryphons only reach them), and a transport waits at the
road's start and drops paratroopers when the player's units come within 250 points.
"""

import math

from .boss_ground import GRYPHON
from .gui import GAME_LIST
from .settings import settings_file
from .skill_ground import ROADS_Y, point, proving_ground, road_enemy as enemy, road_wave, spawn
from .towers import ARCHERS, ARCHER_FILE, COMMON_SHEET, INK, MUZZLE_FLASH_FILE, RACE_SHEET, TowerKind, tower
from .units import ANIMATIONS as BASIC, Kind, add_kind_frames, figure, unit_settings

LEVEL = 137
NAME = "skill ground 13"
SHEET = "skill_ground_13"
FOLDER = "Levels"
ROAD = ROADS_Y[0]
SECTION = "skill_ground_13"
BOX_HOLDER = 0
# The box gunners' post just above the lower road by its start: its gunner is the soldier the enemies' shooters
# and the transport aim at (the units the level places are no one's target). The others are spare build sites.
HOLDERS = ((230, ROAD + 60), (1000, ROAD - 70), (960, ROAD + 130))
# The player's units by the lower road (x, y): a reach is an ellipse as wide as the range and 0.7 times as
# tall, so they stand close. The charger stands first, where the road is still empty while it charges. The
# enemies' shooters halt at their reach from the box gunner, about 110 points short of it by the road's start,
# left of every other unit's reach: the sniper stands back there, that spot inside its distance band.
CHARGER = (250, ROAD - 30)
LEECH = (320, ROAD - 25)
SENTRY = (400, ROAD - 30)
SNIPER = (290, ROAD - 60)
# The lookout above the road, past the box gunner, its band over the same spot: the sniper alone spends its
# shots on the walkers that come up behind the halted bombardiers, the lookout shoots at gryphons only.
LOOKOUT = (280, ROAD + 70)
# The transport hovers over the road's start, the charger within its reach; its troopers land where it stands.
TRANSPORT = (160, ROAD)

SHOT_FRAME = "sample_seed_shot.png"
STONE_FRAME = "sample_stone_shot.png"
DROP_FRAME = "sample_drop_shot.png"
BOULDER_FRAME = "sample_boulder_shot.png"
STAKE_FRAME = "sample_stake.png"
BOX = "sample_gunner_box"
BOX_FILE = BOX + "_anim.plist"
CHUTE = "sample_chute"
CHUTE_FILE = CHUTE + "_anim.plist"
BOX_GUNNER = "sample_box_gunner"
GUNNER_POST = TowerKind("", "sample_gunner_post", "Gunner Post", "G", (120, 110, 90), "hut", 80, "sample_gunner_post")


def parabola(frame, damage_min, damage_max, towards_unit=True, area=0, extra=None):
    """A lobbed projectile: the one kind of projectile the ground flies."""
    shot = {"type": "parabole", "t1": 20, "step": 30, "g": -1.5, "towards_unit": towards_unit,
            "damage_min": damage_min, "damage_max": damage_max, "damage_type": 0,
            "animations": {"fixed_frame": frame}, "rotation": {"type": 1}}
    if area:
        shot["damage_area"] = area
    shot.update(extra or {})
    return shot


MARK = {"type": "modifier_sample_damage_over_time", "id": "leech_mark"}
SPLASH = {"key": "splash", "cooldown": 3, "range": 260, "animation_start": "pitch", "action_time": 0.3,
          "position": point(10, 20), "position_flipped": point(-10, 20),
          "pitch": {"type": "sample_stake"}, "shoot_delay": 0.4, "height": 60,
          "proyectile": parabola(BOULDER_FRAME, 6, 10, False, 50)}
SOWER = {"key": "range_at_path", "cooldown": 2, "min_nodes": 3, "max_nodes": 8, "max_targets": 3,
         "animation_start": "shoot", "action_time": 0.2, "shoot_position": point(0, 20),
         "proyectile": parabola(SHOT_FRAME, 0, 0, False)}
# The bombardier's seat has a walk of two frames only: its shot comes inside it.
GRYPHON_SHOT = {"key": "range_gryphon", "cooldown": 2, "range": 260, "should_lock_shooting": True,
                "animation_start": "walk", "action_time": 0.05, "shoot_position": point(0, 0),
                "proyectile": parabola(BOULDER_FRAME, 4, 8)}
SNIPER_SHOT = {"key": "range_unit_distances", "cooldown": 1.5, "range": 420, "min_horizontal": 50,
               "max_horizontal": 200, "max_vertical": 120, "animation_start": "shoot", "action_time": 0.2,
               "shoot_position": point(0, 20), "proyectile": parabola(SHOT_FRAME, 6, 10)}
# The lookout: the sniper's shot at the gryphons alone.
LOOKOUT_SHOT = dict(SNIPER_SHOT, includes_targets=[GRYPHON])
LEECH_SHOT = {"key": "range_unit_reverse", "id": "leech_drain", "cooldown": 3, "range": 120, "damage_min": 10,
              "damage_max": 20, "factor_damage_reverted": 0.5, "modifier": dict(MARK), "delay_in": 0.2,
              "animation_start": "drain", "animation_loop": "drainLoop", "animation_end": "drainEnd",
              "on_loop_waiting": True, "action_time": 0.2, "shoot_position": point(0, 20),
              "proyectile": parabola(DROP_FRAME, 0, 0, False, extra={"warn_skill": "leech_drain"})}
SENTRY_SHOT = {"key": "preparation", "cooldown": 4, "cooldown_shoot": 2, "range": 180,
               "animation_loop": "aim", "animation_shoot": "fire", "animation_end": "lower", "action_time": 0.2,
               "shoot_position": point(0, 24), "proyectile": parabola(SHOT_FRAME, 6, 10)}
CHARGER_SHOT = {"key": "range_with_charge", "cooldown": 1.5, "range": 160,
                "shoot_positions": [point(-18, 30), point(0, 40), point(18, 30)],
                "animation_start_charge": "charge", "animation_start_chargeShoot": "fire", "animation_start": "fire",
                "action_time": 0.2,
                "proyectile": [dict(parabola(STONE_FRAME, 6, 10), priority=0.7),
                               dict(parabola(STONE_FRAME, 10, 14), priority=0.3)]}
BOX_SHOT = {"key": "range_on_box", "cooldown": 2.5, "action_time": 0.3,
            "box": {"animations": {"animations_file": BOX_FILE}},
            "proyectile": parabola(SHOT_FRAME, 5, 8, False, 40)}
PARACHUTE = {"key": "parachute", "cooldown": 10, "range": 250, "animation_start": "drop", "action_time": 0.2,
             "spawn_position": {"position": point(-20, 60), "position_flipped": point(20, 60)},
             "paratrooper": {"unit": "sample_para", "height": -30, "duration": 2,
                             "animations": {"animations_file": CHUTE_FILE}}}
RIDER = "sample_catapult_crew"


def ally(key, name, shape, colour, size, skills, casts, extra=None):
    settings = {"health": 80, "armor": 0, "speed": 50, "skulls": 0, "gold": 0, "walk_type": 2, "block_type": 2,
                "life_bar": {"x": 0, "y": int(size * 1.4), "size": 1}, "skills": skills}
    settings.update(extra or {})
    return Kind(key, name, shape, colour, size, settings, FOLDER, dict(BASIC, **casts))



UNITS = (
    # Every action animation lasts longer than its action time (frames of 0.033 s).
    ally("sample_leech", "Leech", "round", (150, 50, 70), 28, [LEECH_SHOT], {"drain": 9, "drainLoop": 2, "drainEnd": 3}),
    ally("sample_sniper", "Sniper", "knight", (90, 100, 70), 28, [SNIPER_SHOT], {"shoot": 9}),
    ally("sample_lookout", "Lookout", "knight", (80, 110, 120), 28, [LOOKOUT_SHOT], {"shoot": 9}),
    ally("sample_ready_sentry", "Ready Sentry", "knight", (110, 110, 140), 30, [SENTRY_SHOT], {"aim": 2, "fire": 9, "lower": 3}),
    ally("sample_charger", "Stone Charger", "round", (140, 120, 100), 30, [CHARGER_SHOT], {"charge": 9, "fire": 9}),
    # The gunner stands the bombardiers' shots through both waves.
    ally(BOX_GUNNER, "Box Gunner", "knight", (120, 110, 90), 24, [BOX_SHOT], {"shootLeft": 12, "shootRight": 12},
         {"health": 400}),
    enemy("sample_catapult", "Catapult", "block", (130, 100, 60), 34, 50, 26, [],
          extra={"units": {"units": [{"key": RIDER, "position": point(0, 20)}]}}),
    enemy(RIDER, "Catapult Crew", "round", (170, 130, 80), 18, 1, 0, [SPLASH], {"pitch": 12},
          {"walk_type": 2, "can_be_targeted": False, "can_be_selected": False}),
    enemy("sample_sower", "Sower", "round", (110, 150, 70), 26, 40, 30, [SOWER], {"shoot": 9}),
    enemy("sample_transport", "Transport", "block", (90, 90, 110), 40, 100, 0, [PARACHUTE], {"drop": 6},
          {"walk_type": 2, "can_be_targeted": False, "block_type": 2}),
    enemy("sample_para", "Paratrooper", "round", (150, 140, 90), 24, 20, 34, []),
)
GLOWS = {"drain": (220, 60, 90), "drainLoop": (220, 60, 90), "drainEnd": (220, 60, 90), "shoot": (250, 240, 200),
         "aim": (200, 200, 255), "fire": (250, 200, 120), "lower": (160, 160, 200), "charge": (200, 180, 150),
         "shootLeft": (250, 200, 120), "shootRight": (250, 200, 120), "pitch": (200, 160, 90),
         "drop": (180, 180, 220)}


def cast_frame(kind, animation, index, frames):
    """The figure at rest with its cast over it: a glow swelling at its hand, on the side it shoots to."""
    rest = Kind(kind.key, kind.name, kind.shape, kind.colour, kind.size, kind.settings, kind.folder, {"idle": 1})
    base = figure(rest, "idle", 0)
    t = index / max(1, frames - 1)

    def paint(c):
        base(c)
        cx, ground = c.w / 2, c.h - 3
        side = -1 if animation == "shootLeft" else 1
        radius = 2 + 5 * math.sin(math.pi * t)
        c.circle(cx + side * kind.size * 0.3, ground - kind.size * 0.8, radius, GLOWS[animation] + (210,), INK, 0.8)
    return paint


def box(animation, index, frames):
    """A wooden crate; opening, its lid swings up."""
    def paint(c):
        c.rect(4, c.h - 22, c.w - 8, 18, (150, 110, 60), INK, 1.2)
        c.line([(4, c.h - 13), (c.w - 4, c.h - 13)], (110, 80, 40), 1)
        lift = 0 if animation == "idle" else 10 * math.sin(math.pi * index / max(1, frames - 1))
        c.rect(2, c.h - 26 - lift, c.w - 4, 5, (170, 130, 70), INK, 1.0)
    return paint


def chute(animation, index, frames):
    """A canopy over a small hanging figure."""
    def paint(c):
        sway = 2 * math.sin(2 * math.pi * index / max(1, frames))
        c.ellipse(c.w / 2 + sway, 12, c.w / 2 - 3, 9, (230, 230, 240), INK, 1.2)
        for x in (6, c.w - 6):
            c.line([(x + sway, 14), (c.w / 2, c.h - 14)], INK, 0.8)
        c.circle(c.w / 2, c.h - 10, 5, (150, 140, 90), INK, 1.0)
    return paint


def object_file(content, sheet, stem, frames_by_name, size, painter, file):
    entries = {}
    for name, count in sorted(frames_by_name.items()):
        prefix = "%s_%s" % (stem, name)
        for index in range(count):
            sheet.add("%s_%04d.png" % (prefix, index + 1), size[0], size[1], painter(name, index, count))
        entries[prefix] = {"prefix": prefix, "fromIndex": 1, "toIndex": count}
    content.plist("Animations/%s/%s" % (FOLDER, file), {"animations": entries})
    return file


def ball(colour):
    def paint(c):
        c.circle(c.w / 2, c.h / 2, c.w / 2 - 1, colour, INK, 1)
    return paint


def stake(c):
    c.rect(c.w / 2 - 2, 4, 4, c.h - 6, (120, 80, 40), INK, 0.8)
    c.polygon([(c.w / 2 - 2, 4), (c.w / 2 + 6, 7), (c.w / 2 - 2, 10)], (220, 60, 50), INK, 0.6)


def waves():
    """Catapults, sowers and gryphons among grunts."""
    return [road_wave([spawn("sample_catapult", 1, 60), spawn("grunt", 3, 45), spawn("sample_sower", 1, 45)]),
            road_wave([spawn(GRYPHON, 2, 60), spawn("grunt", 3, 40), spawn("sample_catapult", 1, 40)])]


def build(content):
    sheet = content.sheet(SHEET, "Gameplay/Levels")
    for frame, colour in ((SHOT_FRAME, (230, 220, 120)), (STONE_FRAME, (150, 140, 130)), (DROP_FRAME, (200, 40, 60)),
                          (BOULDER_FRAME, (120, 110, 100))):
        sheet.add(frame, 12, 12, ball(colour))
    sheet.add(STAKE_FRAME, 14, 28, stake)
    every_unit = settings_file(content, "units_settings.plist")
    # The boss ground's gryphon bombardiers shoot here, halting their mounts while they do.
    for section in every_unit.values():
        if isinstance(section, dict) and isinstance(section.get(GRYPHON + "_rider"), dict):
            section[GRYPHON + "_rider"].setdefault("skills", []).append(dict(GRYPHON_SHOT))
    units = every_unit.setdefault(SECTION, {})
    files = [add_kind_frames(content, sheet, kind, cast_frame) for kind in UNITS]
    for kind in UNITS:
        units[kind.key] = unit_settings(content, kind)
    files.append(object_file(content, sheet, BOX, {"idle": 1, "open": 6}, (34, 34), box, BOX_FILE))
    files.append(object_file(content, sheet, CHUTE, {"run": 4}, (36, 44), chute, CHUTE_FILE))

    commons = settings_file(content, "commons_settings.plist")
    commons["sample_stake"] = {"key": "decal_hole", "single_frame": STAKE_FRAME, "destroy_with_duration": 1.0,
                               "fadeout": 0.3}

    grounds = settings_file(content, "towers_settings.plist").setdefault("proving_grounds", {})
    sheet.add(GUNNER_POST.frame, 64, 72, tower(GUNNER_POST))
    grounds[GUNNER_POST.level1] = {
        "cost": GUNNER_POST.cost,
        "single_frame": GUNNER_POST.frame,
        "anchor": {"x": 0.5, "y": 0.1},
        "soldiers": {"type": BOX_GUNNER, "max": 1},
        "skills": [{"key": "rally", "main": True, "range": 120}],
        "quickmenu": {"offset": {"x": 0, "y": 10}, "items": []},
        "info": {"name": content.text("TOWER_%s_NAME" % GUNNER_POST.stem.upper(), GUNNER_POST.name)},
    }

    def unit_object(key, army, position):
        return {"type": key, "is_unit": True, "army_type": army, "add_on_init": True, "layer": "entities",
                "position": point(*position)}

    objects = [unit_object(key, 1, position) for key, position in
               (("sample_leech", LEECH), ("sample_sniper", SNIPER), ("sample_lookout", LOOKOUT),
                ("sample_ready_sentry", SENTRY),
                ("sample_charger", CHARGER))]
    objects.append(unit_object("sample_transport", 0, TRANSPORT))
    proving_ground(content, LEVEL, "Skill ground 13", holder_types={BOX_HOLDER: GUNNER_POST.level1},
                   holders=HOLDERS, objects=objects, wave_list=waves())
    content.asset_group(GAME_LIST, ("common",), textures=[SHEET], animations=files)
    content.asset_group(GAME_LIST, ("level_%d" % LEVEL,), textures=[RACE_SHEET, COMMON_SHEET],
                        animations=[ARCHERS.level1 + "_anim.plist", ARCHER_FILE, MUZZLE_FLASH_FILE])
