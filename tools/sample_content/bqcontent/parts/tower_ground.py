"""Tower ground (level 122): the towers with code of their own, on the skill-ground template with one road walked.

Four towers go up on the ground's own build sites along the lower road. The witch sisters' tower keeps two
sisters who shoot green bolts until its power item turns them to violet ones (and back); a cauldron and a witch
stand on it, and it upgrades to a second level. The swamp-monster tower hides its monster in the holder under a
lurking figure until its power item sends the monster onto the road, its reeds and bubbles showing while it is
out; each enemy it kills heals it by a tenth of its health, and it heals a little every second, resting in the
holder as on the road. Its upgrade to a second level hands the monster over as it is, out on the road or in the
holder. The blazing watcher's gem floats over three mages and locks a beam onto one enemy, charging it once a second up
to level 5 (the strongest looks from level 4); its menu sells "inner volatility", which makes the
beam's victims burst. The spear throwers' two archers shoot on their own and the tower throws a great boomerang;
its menu sells a stun that their projectiles then carry.

The sisters, the monster and the watcher upgrade on to their fourth levels, each menu offering the next: three
sisters from the third level on, a monster that from the third level kills outright an enemy it holds below 30
percent of its health and at the fourth also throws mud whose kills feed it, and the watcher's beam as before.
"""

from .. import audio
from .flight_ground import beam as beam_painter
from .gui import GAME_LIST
from .settings import settings_file
from .skill_ground import ROADS_Y, figure_animations, proving_ground, road_wave, spawn
from .skill_ground_3 import SOLDIER_MELEE
from .sounds import GAMEPLAY_LIST
from .towers import INK, TowerKind, icon, kind_animations, proving_holder, tower
from .units import (FOOTMAN, SHADOW_FRAME, SOLDIER_ANIMATIONS, Kind, add_frames, animation_file, figure,
                    unit_settings)

LEVEL = 122
NAME = "tower ground"
SHEET = "tower_ground"
FOLDER = "Levels"
ROAD = ROADS_Y[0]
HOLDERS = ((180, ROAD - 70), (400, ROAD + 70), (620, ROAD - 70), (840, ROAD + 70))
HOLDER_TYPE = "sample_tower_ground_holder"

SISTERS = TowerKind("", "wicked_sisters", "Witch Sisters", "S", (110, 70, 130), "hut", 80, "wicked_sisters_level1")
SISTERS_2 = TowerKind("", "wicked_sisters_2", "Witch Sisters II", "SS", (130, 80, 160), "hut", 60,
                      "wicked_sisters_level2")
SWAMP = TowerKind("", "swamp_monster", "Swamp Monster", "M", (70, 110, 70), "hut", 90, "swamp_monster_level1")
SWAMP_2 = TowerKind("", "swamp_monster_2", "Swamp Monster II", "MM", (80, 130, 80), "hut", 70, "swamp_monster_level2")
# The upgrades past the second level: each menu offers the next.
SISTERS_3 = TowerKind("", "wicked_sisters_3", "Witch Sisters III", "S3", (150, 90, 180), "hut", 30,
                      "wicked_sisters_level3")
SISTERS_4 = TowerKind("", "wicked_sisters_4", "Witch Sisters IV", "S4", (170, 100, 200), "hut", 30,
                      "wicked_sisters_level4")
SWAMP_3 = TowerKind("", "swamp_monster_3", "Swamp Monster III", "M3", (90, 150, 90), "hut", 30, "swamp_monster_level3")
SWAMP_4 = TowerKind("", "swamp_monster_4", "Swamp Monster IV", "M4", (100, 170, 100), "hut", 30,
                    "swamp_monster_level4")
WATCHER = TowerKind("", "blazing_watcher", "Blazing Watcher", "B", (80, 60, 110), "mage", 100,
                    "dark_army_blazing_watcher_level1")
SPEARS = TowerKind("", "spear_throwers", "Spear Throwers", "T", (140, 90, 60), "tall", 110,
                   "warmongers_archer_spear_throwers")
WATCHER_2 = TowerKind("", "blazing_watcher_2", "Blazing Watcher II", "B2", (95, 70, 130), "mage", 30,
                      "dark_army_blazing_watcher_level2")
WATCHER_3 = TowerKind("", "blazing_watcher_3", "Blazing Watcher III", "B3", (110, 80, 150), "mage", 30,
                      "dark_army_blazing_watcher_level3")
WATCHER_4 = TowerKind("", "blazing_watcher_4", "Blazing Watcher IV", "B4", (125, 90, 170), "mage", 30,
                      "dark_army_blazing_watcher_level4")
BUILT = (SISTERS, SWAMP, WATCHER, SPEARS)

# The quick menu's pictures of the ground's own items.
POWER_GREEN = "quickmenu_power_green.png"
POWER_VIOLET = "quickmenu_power_violet.png"
TO_ROAD = "quickmenu_monster_road.png"
TO_HOLDER = "quickmenu_monster_holder.png"
VOLATILITY_ICON = "quickmenu_inner_volatility.png"
STUN_ICON = "quickmenu_stun.png"

GREEN_BOLT_FRAME = "sample_green_bolt.png"
VIOLET_BOLT_FRAME = "sample_violet_bolt.png"
SPEAR_FRAME = "sample_thrown_spear.png"
BOOMERANG_FRAME = "sample_great_boomerang.png"
CAULDRON_FRAME = "sample_cauldron.png"
WITCH_FRAME = "sample_witch.png"
# The cauldron's colour changes rest on their 23rd frame; the smoke over it and the fire under it loop.
CAULDRON_FILE = "sample_cauldron_anim.plist"
CAULDRON_FRAMES = {"toGreen": 23, "toViolet": 23}
CAULDRON_FIRE_FILE = "sample_cauldron_fire_anim.plist"
CAULDRON_SMOKE_FILE = "sample_cauldron_smoke_anim.plist"
WITCH_FILE = "sample_witch_anim.plist"
WITCH_FRAMES = {"idle": 1, "stir": 4, "toBasic": 3, "toPoison": 3}
GREEN_BREW, VIOLET_BREW = (110, 200, 90), (170, 100, 230)
REEDS_FRAME = "sample_reeds.png"
BUBBLES_FRAME = "sample_bubbles.png"
BURST_FRAME = "sample_volatile_burst.png"

MAGE_FILE = "sample_watcher_mage_anim.plist"
MAGE_FRAMES = {"idle": 1, "in": 3, "loop": 2, "out": 3}
GEM_FILE = "sample_watcher_gem_anim.plist"
GEM_FRAMES = {"idle": 2, "shootIn": 3, "shootLoop": 2, "shootOut": 3, "chargedBlast": 4, "shootLevel4Loop": 2,
              "shootLevel4Out": 3}
SPARKLES_FILE = "sample_watcher_sparkles_anim.plist"
SPARKLES_FRAMES = {"run": 2, "level4Run": 2}
BEAM_FILE = "sample_watcher_beam_anim.plist"
BEAM_FRAMES = {"travel": 2, "out": 3}
# The burst on the holder as the swamp monster leaves or enters it (its file name is the tower's own).
EXPLOSION_FILE = "swamp_monster_tower_spawn_explosion_animations.plist"
EXPLOSION_FRAMES = {"run": 4}
SWAMP_SOUNDS = {"swamp_monster_build_taunt_change": ([196.0, 247.0], 0.3, 0.8),
                "swamp_monster_out": ([110.0, 165.0], 0.4, 1.6), "swamp_monster_in": ([165.0, 110.0], 0.4, 0.6)}

# --- projectiles and skills -------------------------------------------------------------------------------

def bolt(frame, damage_type, extra=None):
    shot = {"type": "parabole", "t1": 14, "step": 30, "g": -1.2, "towards_unit": True, "damage_min": 3,
            "damage_max": 5, "damage_type": damage_type, "animations": {"fixed_frame": frame}, "rotation": {"type": 1}}
    shot.update(extra or {})
    return shot


def sister_shots(level):
    """Both powers of a sister's attack; the green one is the one she starts with."""
    damage = {"damage_min": 3 + 2 * level, "damage_max": 5 + 2 * level}
    common = {"key": "range_unit", "range": 320, "cooldown": 1.2, "action_time": 0.2, "animation_start": "attack",
              "shoot_position": {"x": 0, "y": 22}}
    green = dict(common, id="range_unit_green", main=True,
                 proyectile=bolt(GREEN_BOLT_FRAME, 1, dict(damage, modifier={"id": "modifier_poison",
                                                                             "type": "modifier_poison"})))
    violet = dict(common, id="range_unit_violet", dummy=True, proyectile=bolt(VIOLET_BOLT_FRAME, 1, damage))
    return [green, violet]


STUN_MODIFIERS = [{"id": "modifier_poison", "type": "modifier_poison"},
                  {"id": "stun", "key": "stun", "duration": 1, "chance": [0.3, 0.6]}]
SPEAR = bolt(SPEAR_FRAME, 0, {"damage_min": 4, "damage_max": 7, "modifier_stun": STUN_MODIFIERS})
SPEAR_SHOT = {"key": "range_unit", "id": "range_unit", "main": True, "range": 260, "cooldown": 1.2,
              "action_time": 0.2, "animation_start": "shoot", "shoot_position": {"x": 0, "y": 20}, "proyectile": SPEAR}
GREAT_BOOMERANG = {"type": "boomerang", "speed": 300, "offset_speed": 70, "offset_destination": 20, "range": 70,
                   "damage_tick": 0, "damage_return_mult": 2, "damage_min": 8, "damage_max": 12, "damage_type": 0,
                   "animations": {"fixed_frame": BOOMERANG_FRAME}, "rotation": {"type": 2, "angle": 900},
                   "modifier_stun": STUN_MODIFIERS}
# The tower's throw lasts past the moment the boomerang leaves; its end ends the shot.
BOOMERANG_SHOT = {"key": "range", "id": "forward_big_boomerang", "range": 260, "cooldown": 4, "action_time": 0.2,
                  "animation_start": "throw", "targets_flying_units": False, "shoot_position": {"x": 0, "y": 50},
                  "proyectile": GREAT_BOOMERANG}
THROW_FRAMES = 12
ON_UNIT = {"key": "range_on_unit", "id": "range_on_unit", "main": True, "unit_key": "sample_spear_archer",
           "cost_stun": [60, 90], "max_level_stun": 2}

# The beam charges every second up to level 5; it never ends by itself, and says when it goes.
WATCHER_BEAM = {"type": "ray", "live_forever": True, "notify_zeroing": True, "hit_time": 0.2,
                "damage_over_time": True, "tick_time": 0.5, "damage_min": [1, 2, 3, 4, 5], "damage_max": [2, 3, 4, 5, 6],
                "damage_type": 1,
                "rotation": {"type": 1}, "animations": {"animations_file": BEAM_FILE}, "animation_out": "out",
                "object_on_death_disabled": [{"type": "sample_volatile_burst"}, {"type": "sample_volatile_burst",
                                                                                  "scale": 1.5}]}
LOCKED_BEAM = {"key": "range_locked", "id": "range_locked", "main": True, "range": 280, "cooldown": 1.5,
               "proyectile": WATCHER_BEAM, "shoot_position": {"x": 0, "y": 56},
               "sparkles": {"create_animations_on_init": True, "animations": {"animations_file": SPARKLES_FILE},
                            "position": {"x": 0, "y": 56}},
               "increment_cooldown": 1, "increment_max": 5,
               "cost_inner_volatily": [80, 120], "max_level_inner_volatily": 2}

RALLY = {"key": "rally", "main": True, "range": 160}
# An upgraded witch tower keeps the power its cauldron showed.
CAULDRON_SWAP = {"key": "wicked_sisters_witch_cauldron"}
# The sisters' casting outlasts the moment their bolt leaves.
SISTER_ANIMATIONS = dict(SOLDIER_ANIMATIONS, attack=8)

SISTER = Kind("sample_witch_sister", "Witch Sister", "knight", (150, 90, 170), 24,
              dict(FOOTMAN, health=50, block_type=2, swap_type="sample_witch_sister", skills=sister_shots(1)), FOLDER,
              SISTER_ANIMATIONS)
SISTER_2 = Kind("sample_witch_sister_2", "Elder Witch Sister", "knight", (170, 100, 190), 26,
                dict(FOOTMAN, health=70, block_type=2, swap_type="sample_witch_sister_2", skills=sister_shots(2)),
                FOLDER, SISTER_ANIMATIONS)
SISTER_3 = Kind("sample_witch_sister_3", "Witch Sister Adept", "knight", (190, 110, 210), 27,
                dict(FOOTMAN, health=90, block_type=2, swap_type="sample_witch_sister_3", skills=sister_shots(3)),
                FOLDER, SISTER_ANIMATIONS)
SISTER_4 = Kind("sample_witch_sister_4", "Witch Sister Crone", "knight", (210, 120, 230), 28,
                dict(FOOTMAN, health=110, block_type=2, swap_type="sample_witch_sister_4", skills=sister_shots(4)),
                FOLDER, SISTER_ANIMATIONS)
# The monster heals every second, in the holder (its tower steps the skill there, where nothing clears a recent
# hurt) and out on the road alike.
MONSTER_REGENERATION = {"key": "regeneration", "id": "regeneration", "healing_points": 3, "cooldown": 1,
                        "override_conditions": True}


def monster_skills(damage_min, damage_max):
    return [dict(SOLDIER_MELEE, key="melee_swamp_monster", id="melee", damage_min=damage_min, damage_max=damage_max),
            {"key": "swamp_monster_carnivore", "health_factor": [0.1, 0.2]}, {"key": "swamp_monster_walk"},
            dict(MONSTER_REGENERATION)]


# The third level's monster kills outright an enemy it holds below 30 percent of its health; the fourth's also
# throws mud from the road, and its kills feed it as its bites do.
def instakill_skills(damage_min, damage_max):
    """The killing bite goes first; an enemy still too healthy for it gets the plain bite."""
    bite = {"key": "melee_instakill_swamp_monster", "id": "melee_instakill", "life_activation": 0.3, "cooldown": 1,
            "animation_start": "attack", "action_time": 0.3}
    return [bite] + monster_skills(damage_min, damage_max)


MUD_BALL_FRAME = "sample_mud_ball.png"
MUD_THROW = {"key": "range_unit", "id": "range_unit", "range": 200, "cooldown": 2.0, "action_time": 0.2,
             "animation_start": "attack", "shoot_position": {"x": 0, "y": 30},
             "proyectile": bolt(MUD_BALL_FRAME, 0, {"type": "parabole_swamp_monster", "damage_min": 6,
                                                    "damage_max": 10})}
MONSTER = Kind("sample_swamp_monster", "Swamp Monster", "block", (70, 120, 60), 40,
               dict(FOOTMAN, health=260, armor=20, swap_type="sample_swamp_monster", skills=monster_skills(6, 10)),
               FOLDER, dict(SOLDIER_ANIMATIONS, attack=12, attackEnd=4, out=4))
# The second level's monster takes the first's place, state and all, when the tower is upgraded.
MONSTER_2 = Kind("sample_swamp_monster_2", "Elder Swamp Monster", "block", (60, 140, 60), 44,
                 dict(FOOTMAN, health=340, armor=25, swap_type="sample_swamp_monster_2", skills=monster_skills(8, 13)),
                 FOLDER, dict(SOLDIER_ANIMATIONS, attack=12, attackEnd=4, out=4))
MONSTER_3 = Kind("sample_swamp_monster_3", "Ancient Swamp Monster", "block", (50, 160, 60), 46,
                 dict(FOOTMAN, health=420, armor=30, swap_type="sample_swamp_monster_3",
                      skills=instakill_skills(10, 15)),
                 FOLDER, dict(SOLDIER_ANIMATIONS, attack=12, attackEnd=4, out=4))
MONSTER_4 = Kind("sample_swamp_monster_4", "Swamp Monster Lord", "block", (40, 180, 60), 48,
                 dict(FOOTMAN, health=500, armor=35, swap_type="sample_swamp_monster_4",
                      skills=instakill_skills(12, 18) + [MUD_THROW]),
                 FOLDER, dict(SOLDIER_ANIMATIONS, attack=12, attackEnd=4, out=4))
LURKER = Kind("sample_swamp_lurker", "Lurking Eyes", "round", (50, 80, 50), 22,
              {"health": 10, "armor": 0, "speed": 0, "skulls": 0, "gold": 0, "walk_type": 2, "block_type": 2},
              FOLDER)
SPEAR_ARCHER = Kind("sample_spear_archer", "Spear Thrower", "knight", (150, 100, 70), 20,
                    {"health": 0, "walk_type": 2, "block_type": 2, "skills": [SPEAR_SHOT]}, FOLDER,
                    {"idle": 2, "shoot": 8})
UNITS = (SISTER, SISTER_2, SISTER_3, SISTER_4, MONSTER, MONSTER_2, MONSTER_3, MONSTER_4, LURKER, SPEAR_ARCHER)


def menu(*items):
    return {"offset": {"x": 0, "y": 10}, "items": list(items)}


def sell():
    return {"action_type": "sell_tower", "action_key": "holder", "image": "quickmenu_sell.png"}


def rally():
    return {"action_type": "move_rally", "action_key": "", "image": "quickmenu_rally.png"}


def power_item(content, stem, name, image, green, violet, texts):
    """A "change_power" item; texts: (state suffix, title, description) for each state."""
    key = "TOWER_%s_POWER" % stem
    for suffix, title, description in texts:
        content.text(key + suffix + "_TITLE", title)
        content.text(key + suffix + "_DESCRIPTION", description)
    return {"action_type": "change_power", "action_key": "", "image": image, "image_green": green,
            "image_violet": violet, "tooltip_key": key, "name": name}


def base_settings(content, kind, skills, extra):
    settings = {
        "cost": kind.cost,
        "animations": {"animations_file": kind.level1 + "_anim.plist"},
        "anchor": {"x": 0.5, "y": 0.1},
        "info": {"name": content.text("TOWER_%s_NAME" % kind.stem.upper(), kind.name)},
        "skills": [dict(skill) for skill in skills],
    }
    settings.update(extra)
    return settings


def towers(content):
    sisters_power = power_item(content, "WICKED_SISTERS", "power", POWER_VIOLET, POWER_GREEN, POWER_VIOLET, (
        ("_TO_VIOLET", "Violet power", "The sisters shoot violet bolts."),
        ("_TO_GREEN", "Green power", "The sisters shoot poisoned green bolts.")))
    monster_power = power_item(content, "SWAMP_MONSTER", "monster", TO_ROAD, TO_ROAD, TO_HOLDER, (
        ("_TO_ROAD", "Unleash", "The monster bursts out of the swamp onto the road."),
        ("_TO_HOLDER", "Recall", "The monster sinks back into the swamp and heals.")))
    decorations = {
        "cauldron": {"key": "cauldron", "position": {"x": -16, "y": 14},
                     "animations": {"animations_file": CAULDRON_FILE},
                     "animations_fire": {"animations_file": CAULDRON_FIRE_FILE},
                     "animations_smoke": {"animations_file": CAULDRON_SMOKE_FILE}},
        "witch": {"key": "witch", "position": {"x": 16, "y": 20}, "animations": {"animations_file": WITCH_FILE}},
    }

    def sisters(kind, soldiers, items):
        return base_settings(content, kind, [RALLY, CAULDRON_SWAP], {"soldiers": soldiers, "decos_special": decorations,
                                                      "quickmenu": menu(*items)})
    def upgrade_to(kind):
        return {"action_type": "upgrade_tower", "action_key": kind.level1, "image": "quickmenu_upgrade.png"}
    upgrade = upgrade_to(SISTERS_2)
    swamp_decos = {"reeds": {"key": "fx_with_animation", "single_frame": REEDS_FRAME, "destroy_after_anim": False,
                             "position": {"x": -22, "y": 6}},
                   "bubbles": {"key": "fx_with_animation", "single_frame": BUBBLES_FRAME, "destroy_after_anim": False,
                               "position": {"x": 22, "y": 4}, "z": 2}}
    def swamp(kind, soldiers, items):
        return base_settings(content, kind, [RALLY], {
            "soldiers": soldiers, "units": {"units": [{"key": LURKER.key, "position": {"x": 0, "y": 16}}]},
            "decos": swamp_decos, "quickmenu": menu(*items)})
    upgrade_swamp = upgrade_to(SWAMP_2)
    buy_volatility = {"action_type": "upgrade_skill", "action_key": "inner_volatily", "image": VOLATILITY_ICON,
                      "tooltip_key": content.text("TOWER_BLAZING_WATCHER_VOLATILITY", "Inner volatility")}
    buy_stun = {"action_type": "upgrade_skill", "action_key": "stun", "image": STUN_ICON,
                "tooltip_key": content.text("TOWER_SPEAR_THROWERS_STUN", "Stunning throws")}
    for stem, title in (("TOWER_BLAZING_WATCHER_VOLATILITY", "Inner volatility"),
                        ("TOWER_SPEAR_THROWERS_STUN", "Stunning throws")):
        for number in (1, 2):
            content.text("%s_TITLE_%d" % (stem, number), "%s %d" % (title, number))
            content.text("%s_DESCRIPTION_%d" % (stem, number), title + ", one level more.")
        content.text(stem + "_BOTTOM_TEXT", "")
    mages = [{"create_animations_on_init": True, "animations": {"animations_file": MAGE_FILE},
              "position": {"x": x, "y": y}} for x, y in ((-16, 12), (0, 6), (16, 12))]
    def watcher(kind, items):
        return base_settings(content, kind, [LOCKED_BEAM], {
            "mages": mages, "gem": {"create_animations_on_init": True, "animations": {"animations_file": GEM_FILE},
                                    "position": {"x": 0, "y": 58}},
            "quickmenu": menu(*items)})
    archers = {"units": [{"key": SPEAR_ARCHER.key, "position": {"x": x, "y": 52}} for x in (-10, 10)]}
    return {
        SISTERS: sisters(SISTERS, {"type": SISTER.key, "max": 2},
                         [upgrade, sisters_power, rally(), sell()]),
        SISTERS_2: sisters(SISTERS_2, {"type": SISTER_2.key, "max": 2, "swap": True, SISTER.key: SISTER_2.key},
                           [upgrade_to(SISTERS_3), dict(sisters_power), rally(), sell()]),
        SISTERS_3: sisters(SISTERS_3, {"type": SISTER_3.key, "max": 3, "swap": True, SISTER_2.key: SISTER_3.key},
                           [upgrade_to(SISTERS_4), dict(sisters_power), rally(), sell()]),
        SISTERS_4: sisters(SISTERS_4, {"type": SISTER_4.key, "max": 3, "swap": True, SISTER_3.key: SISTER_4.key},
                           [dict(sisters_power), rally(), sell()]),
        SWAMP: swamp(SWAMP, {"type": MONSTER.key, "max": 1}, [monster_power, upgrade_swamp, rally(), sell()]),
        SWAMP_2: swamp(SWAMP_2, {"type": MONSTER_2.key, "max": 1, "swap": True, MONSTER.key: MONSTER_2.key},
                       [dict(monster_power), upgrade_to(SWAMP_3), rally(), sell()]),
        SWAMP_3: swamp(SWAMP_3, {"type": MONSTER_3.key, "max": 1, "swap": True, MONSTER_2.key: MONSTER_3.key},
                       [dict(monster_power), upgrade_to(SWAMP_4), rally(), sell()]),
        SWAMP_4: swamp(SWAMP_4, {"type": MONSTER_4.key, "max": 1, "swap": True, MONSTER_3.key: MONSTER_4.key},
                       [dict(monster_power), rally(), sell()]),
        WATCHER: watcher(WATCHER, [buy_volatility, upgrade_to(WATCHER_2), sell()]),
        WATCHER_2: watcher(WATCHER_2, [dict(buy_volatility), upgrade_to(WATCHER_3), sell()]),
        WATCHER_3: watcher(WATCHER_3, [dict(buy_volatility), upgrade_to(WATCHER_4), sell()]),
        WATCHER_4: watcher(WATCHER_4, [dict(buy_volatility), sell()]),
        SPEARS: base_settings(content, SPEARS, [BOOMERANG_SHOT, ON_UNIT], {
            "units": archers, "quickmenu": menu(buy_stun, sell())}),
    }


# --- pictures ---------------------------------------------------------------------------------------------

def round_icon(colour, letter):
    def paint(c):
        c.circle(c.w / 2, c.h / 2, c.w / 2 - 3, colour, INK, 2)
        c.text(c.w / 2, c.h / 2, letter, 18, (255, 255, 255), INK, 1)
    return paint


def small_bolt(colour):
    def paint(c):
        c.ellipse(c.w / 2, c.h / 2, c.w / 2 - 1, c.h / 2 - 1, colour, INK, 0.8)
    return paint


def spear(c):
    c.line([(1, c.h / 2), (c.w - 4, c.h / 2)], (120, 90, 50), 1.5)
    c.polygon([(c.w - 5, c.h / 2 - 2.5), (c.w - 1, c.h / 2), (c.w - 5, c.h / 2 + 2.5)], (200, 200, 210), INK, 0.6)


def great_boomerang(c):
    c.polygon([(2, c.h - 3), (c.w / 2, 2), (c.w - 2, c.h - 3), (c.w / 2, c.h / 2)], (150, 90, 40), INK, 1.2)


def cauldron(c):
    c.ellipse(c.w / 2, c.h - 8, c.w / 2 - 2, 7, (40, 40, 44), INK, 1.2)
    c.ellipse(c.w / 2, 8, c.w / 2 - 4, 4, (110, 200, 90, 220), INK, 0.8)


def thrower(kind, animation, index, frames):
    """A tower at rest; throwing, its top flares and its pennant whips back."""
    if animation == "throw":
        return tower(kind, sway=-1.0 + 2.0 * index / (frames - 1), flash=max(0.0, 1.0 - index / 5.0))
    return tower(kind)


def cauldron_figure(animation, index, frames):
    """The brew turns from one colour to the other over the change."""
    def paint(c):
        t = index / max(1, frames - 1)
        start, end = (VIOLET_BREW, GREEN_BREW) if animation == "toGreen" else (GREEN_BREW, VIOLET_BREW)
        brew = tuple(int(a + (b - a) * t) for a, b in zip(start, end))
        c.ellipse(c.w / 2, c.h - 8, c.w / 2 - 2, 7, (40, 40, 44), INK, 1.2)
        c.ellipse(c.w / 2, 8, c.w / 2 - 4, 4, brew + (220,), INK, 0.8)
    return paint


def cauldron_fire(animation, index, frames):
    def paint(c):
        c.ellipse(c.w / 2, c.h / 2 + 1, c.w / 2 - 1, c.h / 2 - 1 - index % 2, (240, 120, 30, 220))
    return paint


def cauldron_smoke(animation, index, frames):
    def paint(c):
        colour = GREEN_BREW if animation == "green" else VIOLET_BREW
        c.circle(c.w / 2, c.h - 5 - 3 * index, 4 + index, colour + (150,))
    return paint


def witch_figure(animation, index, frames):
    """The witch; stirring she swings her ladle, changing power she raises it."""
    def paint(c):
        witch(c)
        swing = {"stir": 4 * (index % 2 * 2 - 1), "toBasic": -3 * index, "toPoison": -3 * index}.get(animation, 0)
        c.line([(c.w / 2 + 4, c.h / 2), (c.w / 2 + 9, c.h / 2 + 6 + swing)], (120, 90, 50), 2)
    return paint


def witch(c):
    c.polygon([(c.w / 2 - 7, c.h - 2), (c.w / 2, 10), (c.w / 2 + 7, c.h - 2)], (60, 40, 70), INK, 1)
    c.polygon([(c.w / 2 - 6, 11), (c.w / 2, 1), (c.w / 2 + 6, 11)], (40, 30, 50), INK, 1)


def reeds(c):
    for dx, h in ((-5, 16), (0, 20), (5, 14)):
        c.line([(c.w / 2 + dx, c.h - 1), (c.w / 2 + dx, c.h - 1 - h)], (70, 110, 50), 2)


def bubbles(c):
    for x, y, r in ((6, 10, 4), (14, 6, 3), (20, 12, 5)):
        c.circle(x, y, r, (120, 170, 110, 180), INK, 0.6)


def burst(c):
    c.star(c.w / 2, c.h / 2, c.w / 2 - 1, c.w / 5, points=7, fill=(255, 150, 60, 230))


def mage_figure(animation, index, frames):
    def paint(c):
        cx, ground = c.w / 2, c.h - 2
        raised = {"in": (index + 1) / frames, "loop": 1.0, "out": 1.0 - (index + 1) / frames}.get(animation, 0.0)
        c.polygon([(cx - 6, ground), (cx, ground - 18), (cx + 6, ground)], (70, 50, 110), INK, 1)
        c.circle(cx, ground - 19, 3, (220, 190, 160), INK, 0.8)
        c.line([(cx + 5, ground - 10), (cx + 7, ground - 10 - 8 * raised)], (230, 180, 255), 1.5)
    return paint


def gem_figure(animation, index, frames):
    glow = {"idle": 0.2, "shootIn": (index + 1) / frames, "shootLoop": 0.8, "shootOut": 1.0 - (index + 1) / frames,
            "chargedBlast": 1.0, "shootLevel4Loop": 1.0, "shootLevel4Out": 1.0 - (index + 1) / frames}[animation]
    strong = animation.startswith("shootLevel4") or animation == "chargedBlast"

    def paint(c):
        colour = (255, 120, 60) if strong else (200, 120, 255)
        c.circle(c.w / 2, c.h / 2, c.w / 2 - 1, colour + (int(60 + 120 * glow),))
        c.polygon([(c.w / 2, 3), (c.w - 6, c.h / 2), (c.w / 2, c.h - 3), (6, c.h / 2)], colour, INK, 1)
    return paint


def sparkles_figure(animation, index, frames):
    def paint(c):
        colour = (255, 160, 80, 220) if animation == "level4Run" else (230, 200, 255, 200)
        for k in range(4):
            x = 4 + ((k * 7 + index * 5) % (c.w - 8))
            y = 4 + ((k * 11 + index * 3) % (c.h - 8))
            c.circle(x, y, 1.5, colour)
    return paint


def explosion_figure(animation, index, frames):
    def paint(c):
        r = (c.w / 2 - 2) * (index + 1) / frames
        c.circle(c.w / 2, c.h - r - 2, r, (90, 130, 70, int(220 * (1.0 - index / frames))))
    return paint


def waves():
    """Grunts, brutes and cave bats on the lower road."""
    return [road_wave([spawn("grunt", 6, 40), spawn("brute", 1, 40)]),
            road_wave([spawn("grunt", 6, 30), spawn("bat", 2, 45)]),
            road_wave([spawn("brute", 2, 60), spawn("grunt", 6, 24)])]


def build(content):
    sheet = content.sheet(SHEET, "Gameplay/Levels")
    files = []
    grounds = settings_file(content, "towers_settings.plist").setdefault("proving_grounds", {})
    for kind, settings in towers(content).items():
        sheet.add(kind.icon, 48, 48, icon(kind))
        sheet.add(kind.ghost, 64, 72, tower(kind, alpha=120))
        frames = {"idle": 1, "throw": THROW_FRAMES} if kind is SPEARS else {"idle": 1}
        files.append(kind_animations(content, sheet, kind, frames, lambda a, i, f, k=kind: thrower(k, a, i, f), FOLDER))
        grounds[kind.level1] = settings
    grounds[HOLDER_TYPE] = proving_holder(content, [
        {"action_type": "upgrade_tower", "action_key": kind.level1, "image": kind.icon, "ghost_image": kind.ghost}
        for kind in BUILT])

    for name, w, h, painter in (
            (POWER_GREEN, 48, 48, round_icon((90, 170, 70), "G")), (POWER_VIOLET, 48, 48, round_icon((140, 80, 190), "V")),
            (TO_ROAD, 48, 48, round_icon((80, 120, 60), "^")), (TO_HOLDER, 48, 48, round_icon((60, 90, 60), "v")),
            (VOLATILITY_ICON, 48, 48, round_icon((220, 110, 60), "*")), (STUN_ICON, 48, 48, round_icon((200, 190, 60), "!")),
            (GREEN_BOLT_FRAME, 10, 8, small_bolt((120, 220, 90))), (VIOLET_BOLT_FRAME, 10, 8, small_bolt((180, 110, 240))),
            (SPEAR_FRAME, 18, 6, spear), (BOOMERANG_FRAME, 22, 16, great_boomerang), (CAULDRON_FRAME, 24, 22, cauldron),
            (WITCH_FRAME, 20, 28, witch), (REEDS_FRAME, 20, 22, reeds), (BUBBLES_FRAME, 26, 18, bubbles),
            (BURST_FRAME, 24, 24, burst), (MUD_BALL_FRAME, 12, 10, small_bolt((110, 90, 50)))):
        sheet.add(name, w, h, painter)
    for stem, frames, size, painter, file in (
            ("sample_watcher_mage", MAGE_FRAMES, (18, 26), mage_figure, MAGE_FILE),
            ("sample_watcher_gem", GEM_FRAMES, (22, 22), gem_figure, GEM_FILE),
            ("sample_watcher_sparkles", SPARKLES_FRAMES, (24, 24), sparkles_figure, SPARKLES_FILE),
            ("sample_watcher_beam", BEAM_FRAMES, (32, 8), beam_painter, BEAM_FILE),
            ("swamp_monster_tower_spawn_explosion", EXPLOSION_FRAMES, (48, 40), explosion_figure, EXPLOSION_FILE),
            ("sample_cauldron", CAULDRON_FRAMES, (24, 22), cauldron_figure, CAULDRON_FILE),
            ("sample_cauldron_fire", {"run": 3}, (10, 8), cauldron_fire, CAULDRON_FIRE_FILE),
            ("sample_cauldron_smoke", {"green": 3, "violet": 3}, (14, 18), cauldron_smoke, CAULDRON_SMOKE_FILE),
            ("sample_witch", WITCH_FRAMES, (20, 28), witch_figure, WITCH_FILE)):
        figure_animations(content, sheet, stem, frames, size, painter, file)
        files.append(file)

    units = settings_file(content, "units_settings.plist").setdefault("allies", {})
    for kind in UNITS:
        add_frames(sheet, kind)
        content.plist("Animations/%s/%s" % (kind.folder, kind.animation_file), animation_file(kind))
        files.append(kind.animation_file)
        units[kind.key] = unit_settings(content, kind)
        units[kind.key].setdefault("shadow", {"sprite": SHADOW_FRAME})

    commons = settings_file(content, "commons_settings.plist")
    commons["sample_volatile_burst"] = {"key": "fx_with_animation", "layer": "top", "single_frame": BURST_FRAME,
                                        "destroy_with_duration": 0.3, "fadeout": 0.2}
    for name, (freqs, seconds, sweep) in sorted(SWAMP_SOUNDS.items()):
        content.sounds.add(name, audio.tone(freqs, seconds, 0.3, sweep=sweep), "Fx/Towers/DarkArmy", ("towers",))
        content.sound_list(GAMEPLAY_LIST)[name] = True

    proving_ground(content, LEVEL, "Tower ground", holder_types={index: HOLDER_TYPE for index in range(len(HOLDERS))},
                   holders=HOLDERS, wave_list=waves())
    # The sample units' animations are read outside their level, so the sheet loads with the common assets.
    content.asset_group(GAME_LIST, ("common",), textures=[SHEET], animations=files)
