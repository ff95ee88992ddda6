"""Skill ground 8 (level 132): the temple's monks, the spider nest's eggs and the necromancer tower, on the
skill-ground template with one road walked.

The temple goes up by the road's start; each monk bought from its menu (the first for nothing) sits hidden in
it and leaps out at an enemy in reach that no other monk of the temple holds: beside a walker with a kick or a
palm strike, under a flying bat or the brute chief with a jump punch, its shadow on the ground and a flash where
it lands; then it goes back in. The spider nest's mother lays its first egg a second after it is built; an
enemy in its reach hatches every ready egg, each a baby spider that runs at it, and 8 s later the mother lays
again into the open shells. Its two upgrades lay the second and third egg. The necromancer tower (an arrow tower
may go up beside it) raises the enemies that die near it as skeletons (up to three at a time), or calls a fresh
one to its build site every 10 s; its bone armour, once bought, shields the first of the skeletons raised within
20 s of each other.
"""

from .. import audio
from .gui import GAME_LIST
from .settings import settings_file
from .skill_ground import ROADS_Y, figure_animations, proving_ground, road_wave, spawn
from .sounds import GAMEPLAY_LIST
from .towers import INK, TowerKind, icon, kind_animations, proving_holder, tower
from . import temple_ground
from .temple_ground import NEST, TEMPLES
from .units import Kind, animation_file, figure, unit_settings

LEVEL = 132
NAME = "skill ground 8"
SHEET = "skill_ground_8"
ROAD = ROADS_Y[0]
# The temple's spot, the nest's by the road's start, the necromancer's after it and the arrow tower's beside it:
# all near enough to the road for a temple's monks (a reach 160 wide and 112 tall) and its footmen to meet the
# walkers there from any of them.
HOLDERS = ((600, ROAD + 35), (170, ROAD - 35), (350, ROAD + 35), (380, ROAD - 40))
HOLDER_TYPE = "sample_skill_8_holder"

NECRO = TowerKind("", "necro_tower", "Necromancer", "X", (90, 80, 110), "mage", 60, "sample_necro_tower")
BONE_ARMOR_ID = "bone_armor_upgrade"
NEST_ID = "spider_nest"
MONKS_ID = "shaolin_monks"

MONK_ANIMATIONS = {"idle": 2, "kickIn": 12, "kickOut": 4, "palmIn": 12, "palmOut": 4, "dragonPunchUp": 3,
                   "dragonPunchDown": 3, "dragonPunchOut": 4}
SHADOW_FRAME = "sample_jump_shadow.png"
JUMP_HIT_FILE = "sample_jump_hit_anim.plist"
MOTHER_FILE = "special_spider_tower_motherspider_animations.plist"
MOTHER_ANIMATIONS = {"spawn": 4, "layFrontLeft": 8, "layFrontRight": 8, "layBackLeft": 8, "out": 4}
EGG_FILE = "sample_spider_egg_anim.plist"
EGG_ANIMATIONS = {"idleClosed": 1, "eggIn": 6, "spawn": 6}
EGG_SOUND = "level13_spideregg"

MONK_ATTACK = {"key": "shaolin_move_to_target", "cooldown": 2, "range": 160, "animation_appear": ["kick", "palm"],
               "jump_shadow": SHADOW_FRAME, "offset": 20, "offset_jump": 10, "attack_time": 0.3, "damage_min": 8,
               "damage_max": 12, "jump_hit": {"type": "sample_jump_hit"},
               "modifier": {"type": "modifier_sample_stun", "duration": 1}}
MONKS = {"key": "shaolin_monks", "id": MONKS_ID, "level": 0, "max_level": 3, "cost": [0, 90, 120],
         "unit": {"key": "sample_monk", "position": {"x": 0, "y": 30}}}
EGGS = [{"animations": {"animations_file": EGG_FILE}, "anchor": {"x": 0.5, "y": 0.2},
         "position_offset": {"x": x, "y": y}, "spawn_position_offset": {"x": x, "y": y - 10}, "respawn_delay": delay}
        for x, y, delay in ((-34, -18, 0.5), (34, -18, 0.5), (0, 30, 0.667))]
NEST_SKILL = {"key": "spider_nest", "id": NEST_ID, "range": 150, "egg_refresh_cooldown": 8, "egg_config": EGGS,
              "cost": [0, 100, 100], "max_level": 3}
NECROMANCY = {"key": "necromancer_tower", "id": "necromancy", "main": True, "cooldown": 3, "max_targets": 3,
              "range": 160, "targets_dead_units": True, "cooldown_spawner": 10, "spawn_type": "sample_skeleton",
              "spawn_type_big": "sample_big_skeleton", "unit_big_health": 300, "apply_tactician_war_rations": True}
BONE_ARMOR = {"key": "forward_necromancer", "id": BONE_ARMOR_ID, "level": 0, "max_level": 1, "cost": [0, 60],
              "forward_necromancer_units": True, "forward_key": "bone_armor", "forward_necromancer_cooldown": 20}

MELEE = {"key": "melee", "damage_min": 2, "damage_max": 4, "cooldown": 1, "animation_start": "attack",
         "action_time": 0.3}
SOLDIER_ANIMATIONS = {"walk": 6, "idle": 4, "death": 4, "idleBlock": 2, "attack": 12}
SOLDIER = {"armor": 0, "speed": 60, "skulls": 0, "gold": 0, "walk_type": 0, "block_type": 0, "block_range": 60,
           "block_x_position": 10, "life_bar": {"x": 0, "y": 34, "size": 1}}
SKELETON_SKILLS = [MELEE, {"key": "dummy", "id": "bone_armor", "level": 0,
                           "modifiers_on_self": {"type": "modifier_sample_shield", "id": "bone_armor_shield"}}]
UNITS = (
    Kind("sample_monk", "Monk", "round", (230, 140, 40), 20,
         {"health": 50, "walk_type": 2, "can_be_targeted": False, "skills": [MONK_ATTACK]}, "Levels", MONK_ANIMATIONS),
    Kind("babyspider", "Baby Spider", "bat", (70, 60, 80), 18,
         dict(SOLDIER, health=20, speed=90, skills=[MELEE, {"key": "lifetime", "id": "lifetime", "cooldown": 10}]),
         "Levels", SOLDIER_ANIMATIONS),
    Kind("sample_skeleton", "Skeleton", "knight", (220, 220, 200), 24, dict(SOLDIER, health=40, skills=SKELETON_SKILLS),
         "Levels", SOLDIER_ANIMATIONS),
    Kind("sample_big_skeleton", "Big Skeleton", "block", (200, 200, 180), 36,
         dict(SOLDIER, health=90, skills=SKELETON_SKILLS), "Levels", SOLDIER_ANIMATIONS),
)


def monk_figure(kind, animation, index, frames):
    """The monk: a small orange figure kicking out a leg, pushing a palm forward or punching upwards."""
    if animation == "idle":
        return figure(kind, animation, index)

    def paint(c):
        t = (index + 1) / frames
        cx, ground = c.w / 2, c.h - 3
        if animation.endswith("Out"):
            t = 1 - t
        c.rect(cx - 5, ground - 16, 10, 12, kind.colour, INK, 1.0, radius=2)
        c.circle(cx, ground - 19, 3.5, (230, 200, 160), INK, 1.0)
        if animation.startswith("kick"):
            c.line([(cx + 2, ground - 6), (cx + 4 + 8 * t, ground - 8 - 4 * t)], INK, 2)
        elif animation.startswith("palm"):
            c.line([(cx + 4, ground - 12), (cx + 5 + 8 * t, ground - 12)], INK, 2)
            c.circle(cx + 6 + 8 * t, ground - 12, 2, (255, 230, 160), INK, 0.6)
        else:
            c.line([(cx + 3, ground - 14), (cx + 4, ground - 18 - 6 * t)], INK, 2)
    return paint


def unit_figure(kind, animation, index):
    if kind.key == "sample_monk":
        return monk_figure(kind, animation, index, kind.animations[animation])
    if animation in ("idleBlock", "attack"):
        return figure(kind, "idle", index % kind.animations["idle"])
    return figure(kind, animation, index)


def mother(animation, index, frames):
    """The mother spider: a dark body with eight legs, lowering its abdomen as it lays."""
    def paint(c):
        t = (index + 1) / frames
        low = 4 * t if animation.startswith("lay") else 0
        cx, cy = c.w / 2, c.h / 2 + low
        for side in (-1, 1):
            for k in range(4):
                c.line([(cx + side * 6, cy - 3 + 3 * k), (cx + side * 16, cy - 8 + 6 * k)], INK, 1.2)
        c.ellipse(cx, cy, 9, 7, (60, 40, 60), INK, 1)
        c.circle(cx, cy - 8, 4, (80, 50, 70), INK, 1)
    return paint


def egg(animation, index, frames):
    """An egg: closed and white, growing as it is laid, cracked open as it hatches."""
    def paint(c):
        t = (index + 1) / frames
        size = {"eggIn": 0.4 + 0.6 * t}.get(animation, 1.0)
        cx, cy = c.w / 2, c.h / 2 + 2
        c.ellipse(cx, cy, 6 * size, 8 * size, (240, 236, 220), INK, 1)
        if animation == "spawn":
            c.line([(cx - 5, cy - 2 * t), (cx, cy + 2), (cx + 5, cy - 2 * t)], INK, 1.2)
    return paint


def jump_hit(animation, index, frames):
    def paint(c):
        r = 3 + 10 * (index + 1) / frames
        c.ellipse(c.w / 2, c.h / 2, r, r, None, (255, 230, 120, 240 - 40 * index), 2)
    return paint


def shadow(c):
    c.ellipse(c.w / 2, c.h / 2, c.w / 2 - 1, c.h / 2 - 1, (0, 0, 0, 90))


def necro_settings(content):
    bone = {"action_type": "upgrade_skill", "action_key": BONE_ARMOR_ID, "image": "quickmenu_upgrade.png"}
    sell = {"action_type": "sell_tower", "action_key": "holder", "image": "quickmenu_sell.png"}
    return {
        "cost": NECRO.cost,
        "animations": {"animations_file": NECRO.level1 + "_anim.plist"},
        "anchor": {"x": 0.5, "y": 0.1},
        "info": {"name": content.text("TOWER_NECRO_TOWER_NAME", NECRO.name)},
        "skills": [dict(NECROMANCY), dict(BONE_ARMOR)],
        "quickmenu": {"offset": {"x": 0, "y": 10}, "items": [bone, sell]},
    }


def temple_and_nest(towers):
    """The temple line's monks and the nest's eggs, each bought from the tower's menu; the nest's webs may work
    beside the nest's skill, which holds the tower for good."""
    monks = {"action_type": "upgrade_skill", "action_key": MONKS_ID, "image": "quickmenu_upgrade.png"}
    for kind in TEMPLES:
        settings = towers[kind.level1]
        settings["skills"].append(dict(MONKS))
        settings["quickmenu"]["items"].insert(0, dict(monks))
    nest = towers[NEST.level1]
    for skill in nest["skills"]:
        if skill["key"] == "spider_nest_sticky_web":
            skill["override_other_skill"] = True
    nest["skills"].append(dict(NEST_SKILL))
    nest["quickmenu"]["items"].insert(0, {"action_type": "upgrade_skill", "action_key": NEST_ID,
                                          "image": "quickmenu_upgrade.png"})


def waves():
    """Grunts with bats overhead, then brutes and the brute chief, on the lower road."""
    return [road_wave([spawn("grunt", 6, 40), spawn("bat", 2, 60)]),
            road_wave([spawn("grunt", 6, 30), spawn("brute", 1, 60), spawn("bat", 2, 45)]),
            road_wave([spawn("grunt", 5, 30), spawn("boss_brute", 1, 60)])]


def build(content):
    sheet = content.sheet(SHEET, "Gameplay/Levels")
    towers = settings_file(content, "towers_settings.plist")
    grounds = towers.setdefault("proving_grounds", {})
    temple_and_nest(grounds)
    grounds[NECRO.level1] = necro_settings(content)
    files = [kind_animations(content, sheet, NECRO, {"idle": 2}, lambda a, i, n: tower(NECRO, sway=0.6 * i), "Levels")]
    sheet.add(NECRO.icon, 48, 48, icon(NECRO))
    sheet.add(NECRO.ghost, 64, 72, tower(NECRO, alpha=120))
    grounds[HOLDER_TYPE] = proving_holder(content, [
        {"action_type": "upgrade_tower", "action_key": kind.level1, "image": kind.icon, "ghost_image": kind.ghost}
        for kind in (TEMPLES[0], NEST, NECRO)] + [
        {"action_type": "upgrade_tower", "action_key": "arrow_tower_1", "image": "quickmenu_shadow_archers.png",
         "ghost_image": "ghost_shadow_archers.png"}])

    units = settings_file(content, "units_settings.plist")
    for kind in UNITS:
        for animation, frames in sorted(kind.animations.items()):
            for index in range(frames):
                sheet.add("%s_%s_%04d.png" % (kind.key, animation, index + 1), kind.size + 12,
                          int(kind.size * 1.25) + 12, unit_figure(kind, animation, index))
        content.plist("Animations/%s/%s" % (kind.folder, kind.animation_file), animation_file(kind))
        files.append(kind.animation_file)
        units.setdefault("allies", {})[kind.key] = unit_settings(content, kind)

    figure_animations(content, sheet, "sample_motherspider", MOTHER_ANIMATIONS, (40, 32), mother, MOTHER_FILE)
    figure_animations(content, sheet, "sample_spider_egg", EGG_ANIMATIONS, (16, 20), egg, EGG_FILE)
    figure_animations(content, sheet, "sample_jump_hit", {"run": 5}, (30, 30), jump_hit, JUMP_HIT_FILE)
    sheet.add(SHADOW_FRAME, 24, 10, shadow)
    files += [MOTHER_FILE, EGG_FILE, JUMP_HIT_FILE]

    commons = settings_file(content, "commons_settings.plist")
    commons["sample_jump_hit"] = {"key": "fx_with_animation", "layer": "top",
                                  "animations": {"animations_file": JUMP_HIT_FILE}, "destroy_with_duration": 0.2}
    content.sounds.add(EGG_SOUND, audio.noise(0.16, 0.3, seed=59, smooth=0.8), "Fx/Levels", ("fx",))
    content.sound_list(GAMEPLAY_LIST)[EGG_SOUND] = True

    proving_ground(content, LEVEL, "Skill ground 8", holder_types={index: HOLDER_TYPE for index in range(len(HOLDERS))},
                   holders=HOLDERS, wave_list=waves(), holder_extras=temple_ground.road_rallies(HOLDERS))
    content.asset_group(GAME_LIST, ("common",), textures=[SHEET], animations=files)
    # The temple and the nest are drawn from the temple ground's sheet.
    content.asset_group(GAME_LIST, ("level_%d" % LEVEL,), textures=[temple_ground.SHEET],
                        animations=[kind.level1 + "_anim.plist" for kind in (TEMPLES[0], NEST)] +
                        [temple_ground.FIGURE_FILE])
