"""Skill ground 7 (level 131): the towers' ranged variants, the warmonger's special shot, the furnace's burn and
the towers' passives, on the skill-ground template with one road walked.

Six towers go up on the ground's own build sites along the lower road. The frost tower casts the poison on the
enemy it aims at, never on a warded grunt, and only on one still in reach a moment later. The archer tower's
archers shoot plain arrows until the fire arrows are bought from its menu, which take over; now and then one of
its archers marks the enemies round it. The extinction tower leaves alone the enemies within 20 nodes of the
exit. The warmonger's two archers shoot on their own; every 12 s the tower holds them back and both aim up, down
or sideways at once while its banner or drum plays, and the tower looses a great arrow whose hit frees them. The
furnace strikes round itself; every 15 s it burns for 6 s, flames on its roof, striking every 1.5 s. The totem
wears down the armour of up to three enemies at a time and lays traps under them, never holding back a shot.
"""

from .gui import GAME_LIST
from .settings import WALK_PATH, settings_file
from .skill_ground import ROADS_Y, figure_animations, proving_ground, road_wave, spawn
from .towers import (ARCHER_FILE, ARROW_FRAME, INK, RACE_SHEET, TowerKind, archers, icon, kind_animations,
                     proving_holder, tower)
from .units import Kind, add_frames, animation_file, figure, unit_settings

LEVEL = 131
NAME = "skill ground 7"
SHEET = "skill_ground_7"
ROAD = ROADS_Y[0]
HOLDERS = ((140, ROAD - 70), (300, ROAD + 70), (460, ROAD - 70), (620, ROAD + 70), (780, ROAD - 70),
           (940, ROAD + 70))
HOLDER_TYPE = "sample_skill_7_holder"

FROST = TowerKind("", "frost_tower", "Frost Tower", "F", (120, 170, 210), "mage", 60, "sample_frost_tower")
ARCHER = TowerKind("", "archer_tower_2", "Archer Tower", "A", (120, 100, 70), "tall", 60, "sample_archer_2")
EXTINCTION = TowerKind("", "extinction_tower", "Extinction Tower", "X", (150, 60, 50), "mage", 60,
                       "sample_extinction_tower")
WARMONGER = TowerKind("", "warmonger", "Warmonger", "W", (140, 80, 60), "hut", 60, "sample_warmonger")
FURNACE = TowerKind("", "furnace", "Furnace", "U", (110, 90, 80), "hut", 60, "sample_furnace")
TOTEM = TowerKind("", "totem", "Totem", "T", (150, 130, 90), "tall", 60, "sample_totem")

BOLT_FRAME = "sample_extinction_bolt.png"
FIRE_ARROW_FRAME = "sample_fire_arrow.png"
GREAT_ARROW_FRAME = "sample_great_arrow.png"
TRAP_FRAME = "sample_trap.png"
FLAMES_FILE = "sample_furnace_flames_anim.plist"
FLAMES_ANIMATIONS = {"fadein": 3, "loop": 4, "fadeout": 3}
ARCHER_UNIT_ANIMATIONS = {"idle": 2, "idleUp": 2, "shoot": 6}
DIRECTIONS = {"up": "Up", "down": "Down", "lateral": "Side"}
# The archers' special poses: an aim, a hold and a release, in two mirror images numbered 1 and 2.
for _name in DIRECTIONS.values():
    for _digit in ("1", "2"):
        ARCHER_UNIT_ANIMATIONS["aim%s%s" % (_name, _digit)] = 4
        ARCHER_UNIT_ANIMATIONS["hold%s%s" % (_name, _digit)] = 2
        ARCHER_UNIT_ANIMATIONS["release%s%s" % (_name, _digit)] = 3
DECORATION_FILE = "sample_war_decoration_anim.plist"
DECORATION_ANIMATIONS = {"idle": 1, "start": 3, "run": 2}

TOWER_ANIMATIONS = {
    FROST: {"idle": 1, "cast": 12},
    ARCHER: {"idle": 1, "shoot": 12},
    EXTINCTION: {"idle": 1, "shoot": 12},
    WARMONGER: {"idle": 1},
    FURNACE: {"idle": 1, "shoot": 12, "ignite": 12, "burn": 4, "blast": 12},
    TOTEM: {"idle": 1},
}

ARROW = {"type": "parabole", "t1": 20, "step": 30, "g": -1.5, "towards_unit": True, "damage_min": 3,
         "damage_max": 5, "damage_type": 0, "animations": {"fixed_frame": ARROW_FRAME}, "rotation": {"type": 1}}
FIRE_ARROW = dict(ARROW, damage_min=6, damage_max=9, damage_type=1, animations={"fixed_frame": FIRE_ARROW_FRAME})
BOLT = {"type": "parabole", "t1": 14, "step": 30, "g": -1.0, "towards_unit": True, "damage_min": 4,
        "damage_max": 6, "damage_type": 1, "animations": {"fixed_frame": BOLT_FRAME}, "rotation": {"type": 1}}
SPECIAL_ID = "warmonger_special"
GREAT_ARROW = {"type": "parabole", "t1": 18, "step": 30, "g": -1.5, "towards_unit": True, "damage_min": 20,
               "damage_max": 30, "damage_type": 0, "animations": {"fixed_frame": GREAT_ARROW_FRAME},
               "rotation": {"type": 1}, "warn_skill": SPECIAL_ID}

# --- the skills, as the sample towers carry them -------------------------------------------------------------

FROST_CAST = {"key": "range_modifier", "id": "frost_cast", "main": True, "range": 180, "cooldown": 2,
              "modifier": {"type": "modifier_poison", "id": "modifier_poison"}, "animation_start": "cast",
              "action_time": 0.3}
BASIC_SHOT = {"key": "range", "id": "range_basic", "main": True, "range": 300, "cooldown": 1.0, "action_time": 0.3,
              "animation_start": "shoot", "animation_shooter": "shoot", "animation_shooter_updown": True,
              "proyectile": ARROW}
FIRE_SHOT = {"key": "range_upgraded", "id": "range_upgraded", "level": 0, "cost": [0, 120], "range": 300,
             "cooldown": 1.0, "action_time": 0.3, "animation_start": "shoot", "animation_shooter": "shoot",
             "animation_shooter_updown": True, "proyectile": FIRE_ARROW}
MARKING = {"key": "range_modifier_passive_with_shooter", "id": "marking", "range": 250, "cooldown": 5,
           "modifier": {"type": "modifier_sample_damage_armor_over_time", "id": "marked", "duration": 2},
           "animation_shooter": "shootDown", "action_time": 0.2}
EXTINCTION_SHOT = {"key": "single_extinction", "id": "extinction", "main": True, "range": 300, "cooldown": 1.2,
                   "target_minimum_nodes_to_exit": 20, "action_time": 0.2, "animation_start": "shoot",
                   "shoot_position": {"x": 0, "y": 60}, "proyectile": BOLT}
ARCHER_SHOT = {"key": "range_unit", "id": "archer_shot", "range": 260, "cooldown": 1.4, "action_time": 0.2,
               "animation_start": "shoot", "proyectile": ARROW, "shoot_position": {"x": 6, "y": 20}}
WARMONGER_SPECIAL = {
    "key": "warmonger_archer_special", "id": SPECIAL_ID, "cooldown": 12, "range": 300,
    "angle_animation": {"up": {}, "down": {}, "lateral": {}},
    "angle_unit_animation": {key: {"animation_start": "aim" + name, "animation_loop": "hold" + name,
                                   "animation_end": "release" + name} for key, name in DIRECTIONS.items()},
    "action_time_up": 0.5, "action_time_down": 0.4,
    "shoot_position": {"up": {"x": 0, "y": 80}, "down": {"x": 0, "y": 50}, "lateral": {"x": 14, "y": 64}},
    "proyectile": GREAT_ARROW,
}
FURNACE_STRIKE = {"key": "range_damage", "id": "range_damage", "main": True, "range": 180, "cooldown": 2.5,
                  "damage": 4, "damage_type": 2, "action_time": 0.2, "animation_start": "shoot",
                  "targets_flying_units": False}
BURNING_FUEL = {"key": "melting_furnace_burning_fuel", "id": "burning_fuel", "range": 180, "cooldown": 15,
                "duration": 6, "cooldown_shoot": 1.5, "damage": 3, "damage_type": 2, "targets_flying_units": False,
                "flames": {"animations": {"animations_file": FLAMES_FILE}}, "animation_intro": "ignite",
                "animation_loop": "burn", "animation_hit": "blast", "action_time": 0.2}
TOTEM_CURSE = {"key": "range_modifier_passive", "id": "totem_curse", "range": 200, "cooldown": 3, "max_targets": 3,
               "modifier": {"type": "modifier_sample_damage_armor_over_time"}}
TOTEM_TRAP = {"key": "passive_range_object", "id": "totem_trap", "range": 200, "cooldown": 4,
              "object": {"type": "sample_trap"}}

WARMONGER_ARCHER = Kind("sample_warmonger_archer", "Warmonger Archer", "round", (140, 110, 70), 18,
                        {"health": 0, "walk_type": 2, "skills": [dict(ARCHER_SHOT)]}, "Levels",
                        ARCHER_UNIT_ANIMATIONS)


def tower_settings(content, kind, skills, extra=None):
    settings = {
        "cost": kind.cost,
        "animations": {"animations_file": kind.level1 + "_anim.plist"},
        "anchor": {"x": 0.5, "y": 0.1},
        "info": {"name": content.text("TOWER_%s_NAME" % kind.stem.upper(), kind.name)},
        "skills": [dict(skill) for skill in skills],
    }
    settings.update(extra or {})
    return settings


def towers(content):
    buy = {"action_type": "upgrade_skill", "action_key": "range_upgraded", "image": "quickmenu_upgrade.png"}
    decorations = {"banner": {"type": "sample_war_banner", "position": {"x": -18, "y": 40}, "z": 0},
                   "drum": {"type": "sample_war_drum", "position": {"x": 18, "y": 16}, "z": 2}}
    archer_units = {"units": [{"key": WARMONGER_ARCHER.key, "position": {"x": -10, "y": 52}},
                              {"key": WARMONGER_ARCHER.key, "position": {"x": 10, "y": 52}}]}
    return {
        FROST: tower_settings(content, FROST, [FROST_CAST]),
        ARCHER: tower_settings(content, ARCHER, [BASIC_SHOT, FIRE_SHOT, MARKING, {"key": "idle_shooters", "cooldown": 2}],
                               {"shooters": archers(), "quickmenu": {"offset": {"x": 0, "y": 10}, "items": [buy]}}),
        EXTINCTION: tower_settings(content, EXTINCTION, [EXTINCTION_SHOT]),
        WARMONGER: tower_settings(content, WARMONGER, [WARMONGER_SPECIAL], {"units": archer_units, "decos": decorations}),
        FURNACE: tower_settings(content, FURNACE, [FURNACE_STRIKE, BURNING_FUEL]),
        TOTEM: tower_settings(content, TOTEM, [TOTEM_CURSE, TOTEM_TRAP]),
    }


def painter_for(kind):
    def painter(animation, index, frames):
        if animation == "idle":
            return tower(kind)
        if animation == "burn":
            return tower(kind, flash=0.4 + 0.2 * (index % 2))
        return tower(kind, flash=max(0.0, 1.0 - index / 4.0))
    return painter


def archer_figure(animation, index):
    """The warmonger's archer: the plain figure with its bow raised for the aims and holds, and a streak as it
    lets go."""
    base = figure(WARMONGER_ARCHER, animation, index) if animation in ("idle",) else None

    def paint(c):
        cx, ground = c.w / 2, c.h - 3
        c.ellipse(cx, ground, 6, 2, (40, 30, 20, 120))
        c.rect(cx - 4, ground - 12, 8, 10, (120, 90, 60), INK, 1.0, radius=2)
        c.circle(cx, ground - 15, 3.5, (220, 190, 150), INK, 1.0)
        lift = {"Up": -8, "Down": 4, "Side": 0}
        raise_by = next((v for k, v in lift.items() if k in animation), 0)
        if animation.startswith(("aim", "hold", "release", "shoot")):
            mirror = -1 if animation.endswith("2") else 1
            c.line([(cx + 5 * mirror, ground - 16 + raise_by), (cx + 9 * mirror, ground - 8 + raise_by)],
                   (90, 60, 30), 1.5)
            if animation.startswith("release") and index == 0:
                c.circle(cx + 9 * mirror, ground - 12 + raise_by, 2.5, (255, 230, 140))
    return base or paint


def decoration(animation, index, frames):
    def paint(c):
        cx, ground = c.w / 2, c.h - 2
        c.line([(cx - 6, ground), (cx - 6, 2)], (110, 80, 50), 2)
        wave = 0 if animation == "idle" else (index % 2) * 3 + (2 if animation == "run" else 0)
        c.polygon([(cx - 5, 3), (cx + 8, 6 + wave), (cx - 5, 12)], (170, 40, 40), INK, 0.8)
    return paint


def flames(animation, index, frames):
    def paint(c):
        strength = {"fadein": (index + 1) / frames, "fadeout": 1.0 - (index + 1) / frames}.get(animation, 1.0)
        for dx, height in ((-8, 14), (0, 20), (8, 12)):
            h = height * strength * (0.8 + 0.2 * ((index + dx) % 2))
            c.polygon([(c.w / 2 + dx - 5, c.h - 2), (c.w / 2 + dx, c.h - 2 - h), (c.w / 2 + dx + 5, c.h - 2)],
                      (255, 140, 40, int(220 * strength)))
    return paint


def bolt(c):
    c.ellipse(c.w / 2, c.h / 2, c.w / 2 - 1, c.h / 2 - 1, (230, 90, 60, 230), INK, 0.8)


def fire_arrow(c):
    c.line([(2, c.h / 2), (c.w - 4, c.h / 2)], (120, 80, 40), 1.5)
    c.polygon([(c.w - 5, c.h / 2 - 2.5), (c.w - 1, c.h / 2), (c.w - 5, c.h / 2 + 2.5)], (255, 120, 40), INK, 0.6)


def great_arrow(c):
    c.line([(2, c.h / 2), (c.w - 6, c.h / 2)], (100, 70, 40), 2.5)
    c.polygon([(c.w - 8, c.h / 2 - 4), (c.w - 1, c.h / 2), (c.w - 8, c.h / 2 + 4)], (200, 200, 210), INK, 0.8)


def trap(c):
    c.ellipse(c.w / 2, c.h / 2, c.w / 2 - 2, c.h / 2 - 2, (90, 80, 60, 180), INK, 1.0)
    for dx in (-6, 0, 6):
        c.line([(c.w / 2 + dx, c.h / 2 - 3), (c.w / 2 + dx, c.h / 2 + 3)], (200, 200, 200), 1.2)


def waves():
    """Grunts, warded grunts and cave bats on the lower road."""
    return [road_wave([spawn("grunt", 5, 40), spawn("warded_grunt", 2, 40)]),
            road_wave([spawn("grunt", 6, 30), spawn("bat", 2, 45)]),
            road_wave([spawn("warded_grunt", 3, 30), spawn("grunt", 6, 24)])]


def build(content):
    sheet = content.sheet(SHEET, "Gameplay/Levels")
    files = []
    all_towers = settings_file(content, "towers_settings.plist")
    grounds = all_towers.setdefault("proving_grounds", {})
    for kind, settings in towers(content).items():
        sheet.add(kind.icon, 48, 48, icon(kind))
        sheet.add(kind.ghost, 64, 72, tower(kind, alpha=120))
        files.append(kind_animations(content, sheet, kind, TOWER_ANIMATIONS[kind], painter_for(kind), "Levels"))
        grounds[kind.level1] = settings
    grounds[HOLDER_TYPE] = proving_holder(content, [
        {"action_type": "upgrade_tower", "action_key": kind.level1, "image": kind.icon, "ghost_image": kind.ghost}
        for kind in TOWER_ANIMATIONS])

    for name, w, h, painter in ((BOLT_FRAME, 12, 10, bolt), (FIRE_ARROW_FRAME, 16, 6, fire_arrow),
                                (GREAT_ARROW_FRAME, 26, 10, great_arrow), (TRAP_FRAME, 30, 16, trap)):
        sheet.add(name, w, h, painter)
    figure_animations(content, sheet, "sample_furnace_flames", FLAMES_ANIMATIONS, (36, 26), flames, FLAMES_FILE)
    figure_animations(content, sheet, "sample_war_decoration", DECORATION_ANIMATIONS, (20, 26), decoration,
                      DECORATION_FILE)
    files += [FLAMES_FILE, DECORATION_FILE]

    # The archers are units of the tower, drawn by hand.
    units = settings_file(content, "units_settings.plist")
    for animation, frames in sorted(WARMONGER_ARCHER.animations.items()):
        for index in range(frames):
            sheet.add("%s_%s_%04d.png" % (WARMONGER_ARCHER.key, animation, index + 1), 24, 28,
                      archer_figure(animation, index))
    content.plist("Animations/%s/%s" % (WARMONGER_ARCHER.folder, WARMONGER_ARCHER.animation_file),
                  animation_file(WARMONGER_ARCHER))
    files.append(WARMONGER_ARCHER.animation_file)
    units.setdefault("allies", {})[WARMONGER_ARCHER.key] = unit_settings(content, WARMONGER_ARCHER)

    commons = settings_file(content, "commons_settings.plist")
    decoration_animations = {"animations_file": DECORATION_FILE}
    commons["sample_war_banner"] = {"key": "fx_with_animation", "animations": decoration_animations, "z": 0}
    commons["sample_war_drum"] = {"key": "fx_with_animation", "animations": decoration_animations, "z": 2}
    commons["sample_trap"] = {"key": "fx_with_animation", "layer": "decals", "single_frame": TRAP_FRAME,
                              "destroy_with_duration": 1.5, "fadeout": 0.3}

    proving_ground(content, LEVEL, "Skill ground 7", holder_types={index: HOLDER_TYPE for index in range(len(HOLDERS))},
                   holders=HOLDERS, wave_list=waves())
    content.asset_group(GAME_LIST, ("common",), textures=[SHEET], animations=files)
    # The archer tower's archers are the shadow archers' figures, which come with that kind only when the player
    # chose it: the ground brings them itself.
    content.asset_group(GAME_LIST, ("level_%d" % LEVEL,), textures=[RACE_SHEET], animations=[ARCHER_FILE])
