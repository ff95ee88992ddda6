"""Every hero as the player meets it in the hero room and in battle: fifteen heroes, each with an attack that
fits it (a blow or a shot; a shooter held by an enemy strikes with its weapon) that earns it experience, the
four skills its room sells and its ultimate, which the power bar's third button sets off.

A room skill is a skill of the hero's own under the skill's key in the room, at level 0 (asleep) until it is
bought; a few room skills are instead per-level tables that one of the hero's attacks reads (the ranger's armour
piercing arrows, the storm dragon's extra bolts, the shaman's magma pools, the vampire's drained health, the
frost dragon's wider breath, the pumpkin knight's stored damage). Four kinds of skill serve the rest: a
toughening that makes every blow the hero takes weaker, a blow or burst that strikes the enemies around the hero, a fury that
makes the hero hit harder for a while when enemies come near, and thorns or a rest that wounds its attackers
or heals the hero.

The eight heroes new here are plain figures in their colours: a warlock and a necromancer in robes with a
staff, a tinkerer with a wrench, a pit fiend with a flaming blade, a vampire that turns into a hunched beast, a
sea witch with a trident, a frost dragon and a pumpkin-headed knight. Their ultimates open a rift that throws
the enemies back down the road, drop a box of walking bombs, raise a champion from the grave, rain fire over the
whole field, turn the vampire into a beast, whirl a maelstrom with its tentacles, blow a blizzard that freezes
the enemies and send three headless riders down the road. The knight's calls a warband of orcs, the ranger's
a storm of arrows, the tank's a plane that bombs the road, the earthshaker's a field of ice spikes and the
shaman's a rain of water from the sky.
"""

import math

from .. import audio
from ..art import shade
from .boss_ground import animations
from .end_menus import place
from .gui import GAME_LIST
from .hero_ground import DRAGON, JIGOU, MAMMOTH, MURGLUN, TANK
from .metagame import HEROES, SKILL_TABLES, SKILL_LEVELS
from .powers import power
from .settings import WALK_FREE, WALK_PATH, settings_file
from .skill_ground import point
from .sounds import GAMEPLAY_LIST
from .units import (FOOTMAN, SHADOW_FRAME, SOLDIER_ANIMATIONS, HEROES as PLAIN_HEROES, LEVEL_UP_SKILL, Kind,
                    add_frames, animation_file, figure, unit_settings)

INK = (28, 22, 18)
# Heroes stand at their rally point until moved.
WALK_HERO = 3
# A hero goes where a tap on its terrain sends it, by the shortest route.
MOVABLE = {"walk_type": WALK_HERO, "can_be_moved": True}
FRAME = (56, 64)
# Experience per blow and per shot at level 1: a hero that fights through a stage gains about a level.
MELEE_XP = 25
RANGED_XP = 15


def per_level(first, step, count=SKILL_LEVELS):
    return [round(first + step * index, 2) for index in range(count)]


# --- the room skills ---------------------------------------------------------------------------------------

def toughening(skill_id):
    """Once learned, the hero takes less damage from every blow: a lasting modifier of its own."""
    return {"key": "dummy", "id": skill_id, "type": 2,
            "modifiers_on_self": {"key": "receive_damage_multiplier", "id": skill_id,
                                  "damage_receive_multiplier": per_level(0.85, -0.15)}}


def burst(skill_id, animation, action_time=0.1):
    """A blow or burst that strikes up to four enemies round the hero."""
    return {"key": "multiple_targets_on_area", "id": skill_id, "cooldown": per_level(8, -1), "range": 140,
            "max_units": 4, "animation_start": animation, "action_time": action_time, "xp_multiplier": 4,
            "area_damage": {"range": 140, "damage_min": per_level(6, 4), "damage_max": per_level(10, 5),
                            "damage_type": 0}}


def fury(skill_id, animation):
    """The hero hits harder for a while once an enemy comes within reach."""
    return {"key": "modifier_on_self", "id": skill_id, "cooldown": per_level(12, -2), "area": 160,
            "animation_start": animation, "action_time": 0.05, "xp_multiplier": 2,
            "modifier": {"key": "damage_multiplier", "id": skill_id, "multiplier": per_level(1.3, 0.2),
                         "duration": 5}}


def thorns(skill_id):
    """Every blow the hero takes wounds its attacker."""
    return {"key": "spiked_armor", "id": skill_id, "damage_min": per_level(2, 2), "damage_max": per_level(4, 2),
            "damage_type": 0}


def rest(skill_id):
    """Out of a fight the hero heals."""
    return {"key": "regeneration", "id": skill_id, "cooldown": 1, "healing_points": per_level(5, 5)}


def room_skills(hero_id, animation, cast):
    """The generic room skills of the hero, by their keys in the room."""
    skills = [key for key, _name, _costs in next(entry for entry in HEROES if entry[0] == hero_id)[5][:-1]]
    makers = (toughening, lambda key: burst(key, animation), lambda key: fury(key, cast), thorns, rest)
    kinds = {
        "iron_skin": 0, "leather_coat": 0, "reactive_armor": 0, "cloud_armor": 0, "thick_hide": 0,
        "stone_skin": 0, "coral_skin": 0, "shadow_veil": 0, "plating": 0, "bone_armor": 0, "brimstone_hide": 0,
        "night_cloak": 0, "scales": 0, "frost_scales": 0, "gourd_shell": 0,
        "shield_bash": 1, "volley": 1, "flak": 1, "thunderclap": 1, "trample": 1, "tremor": 1, "whirlpool": 1,
        "hex_burst": 1, "shrapnel": 1, "corpse_blast": 1, "flame_sweep": 1, "bat_swarm": 1, "tidal_burst": 1,
        "cold_snap": 1, "ember_burst": 1,
        "battle_cry": 2, "hunters_mark": 2, "overdrive": 2, "static_charge": 2, "primal_rage": 2, "rage": 2,
        "tide_call": 2, "dark_pact": 2, "overclock": 2, "unholy_vigor": 2, "inferno": 2, "blood_frenzy": 2,
        "siren_song": 2, "glacial_fury": 2, "harvest_rage": 2,
        "spiked_hull": 3, "spikes": 3, "burning_spikes": 3,
        "second_wind": 4, "endurance": 4, "regrowth": 4, "soul_leech": 4, "grave_chill": 4, "brine": 4,
    }
    return [makers[kinds[key]](key) for key in skills if key not in SKILL_TABLES]


def ultimate_power(content, on_path):
    settings = {"type": 4, "cooldown": [60, 50, 40], "disable_on_dead": True, "init_closed": True,
                "show_confirm": False, "infinite": True}
    if on_path:
        settings["on_path"] = True
    return power(content, "ultimate", "Ultimate", "The hero's greatest strike.", settings)


# --- the new heroes' looks ------------------------------------------------------------------------------

class Look:
    def __init__(self, colour, weapon, body="robe", size=30):
        self.colour = colour
        self.weapon = weapon
        self.body = body
        self.size = size


def hero_painter(look):
    """A figure in its colour with its weapon: it walks, strikes or shoots, casts with a glow, leaps with a
    golden ring when it gains a level, sinks when it falls and rises again; a vampire also hunches into a beast."""
    def frames(name, index, count):
        def paint(c):
            t = index / max(1, count - 1)
            alpha = 255
            if name in ("death", "beastDeath"):
                alpha = int(255 * (1 - 0.6 * t))
            elif name == "respawn":
                alpha = int(255 * (0.4 + 0.6 * t))
            beast = name.startswith("beast") or (name == "toBeast" and t > 0.5) or (name == "toMargosa" and t < 0.5)
            body = (shade(look.colour, 0.7) if beast else look.colour)[:3] + (alpha,)
            ink = INK + (alpha,)
            cx, ground = c.w / 2, c.h - 4
            c.ellipse(cx, ground, c.w * 0.3, 3, (0, 0, 0, 60))
            bob = 2 * abs(math.sin(2 * math.pi * t)) if name.endswith("alk") else 0.0
            if name == "levelUp":
                bob = 6 * math.sin(math.pi * t)
            sink = 8 * t if name in ("death", "beastDeath") else 0.0
            top = ground - look.size * 1.2 - bob + sink
            if beast:
                c.ellipse(cx, ground - look.size * 0.45 - bob, look.size * 0.55, look.size * 0.4, body, ink, 1.4)
                c.circle(cx + look.size * 0.4, ground - look.size * 0.7 - bob, look.size * 0.22, body, ink, 1.2)
                for side in (-1, 1):
                    c.line([(cx + look.size * 0.4 + side * 4, ground - look.size * 0.85 - bob),
                            (cx + look.size * 0.4 + side * 7, ground - look.size * 1.05 - bob)], ink, 2)
                if name == "beastAttack":
                    c.line([(cx + look.size * 0.6, ground - look.size * 0.5), (cx + look.size * 0.9,
                            ground - look.size * (0.8 - 0.5 * t))], (240, 240, 240, alpha), 2)
                return
            if look.body == "robe":
                c.polygon([(cx - look.size * 0.38, ground - bob + sink), (cx, top + look.size * 0.3),
                           (cx + look.size * 0.38, ground - bob + sink)], body, ink, 1.4)
            elif look.body == "dragon":
                beat = 5 * math.sin(2 * math.pi * t)
                c.polygon([(cx - look.size * 0.8, top + look.size * 0.4 - beat), (cx, top + look.size * 0.6),
                           (cx + look.size * 0.8, top + look.size * 0.4 - beat), (cx, top + look.size * 0.8)],
                          shade(look.colour, 1.2)[:3] + (alpha,), ink, 1)
                c.ellipse(cx, top + look.size * 0.7, look.size * 0.45, look.size * 0.22, body, ink, 1.2)
            else:
                c.rect(cx - look.size * 0.3, top + look.size * 0.3, look.size * 0.6, look.size * 0.8, body, ink,
                       1.4, radius=4)
            head = shade(look.colour, 1.4)[:3] + (alpha,)
            if look.weapon == "pumpkin":
                head = (240, 140, 30, alpha)
            c.circle(cx, top + look.size * 0.2, look.size * 0.2, head, ink, 1.2)
            swing = math.sin(math.pi * t) if name in ("attack", "cast") else 0.0
            hand = (cx + look.size * 0.35, top + look.size * 0.6)
            tip = (hand[0] + look.size * (0.2 + 0.4 * swing), hand[1] - look.size * (0.6 - 0.5 * swing))
            weapon = {"staff": (130, 90, 50), "wrench": (160, 160, 170), "blade": (250, 120, 40),
                      "trident": (200, 200, 120), "pumpkin": (120, 200, 90), "bow": (130, 90, 50),
                      "ice": (200, 240, 255)}[look.weapon]
            c.line([hand, tip], weapon + (alpha,), 2.5)
            if name == "cast" or (name == "attack" and look.weapon in ("staff", "trident", "ice")):
                c.circle(tip[0], tip[1], 3 + 3 * swing, (250, 240, 150, 220), ink, 0.8)
            if name == "levelUp":
                c.ellipse(cx, top + look.size * 0.6, look.size * 0.6 * (t + 0.2), look.size * 0.4 * (t + 0.2),
                          None, (250, 210, 60, int(230 * (1.2 - t))), 2.5)
        return paint
    return frames


def hero_animation_names(margosa=False):
    names = {"idle": 2, "walk": 4, "attack": 4, "cast": 3, "death": 4, "levelUp": 3, "respawn": 4}
    if margosa:
        names.update({"beastWalk": 4, "beastAttack": 4, "beastDeath": 4, "toBeast": 4, "toMargosa": 4})
    return names


def mark(colour, radius=None):
    """A round mark of the colour, filling the frame."""
    def paint(c):
        r = radius if radius is not None else min(c.w, c.h) / 2 - 1
        c.circle(c.w / 2, c.h / 2, r, colour, INK, 1)
    return paint


def blob(colour):
    def paint(c):
        c.ellipse(c.w / 2, c.h / 2, c.w / 2 - 1, c.h / 2 - 1, colour, INK, 1)
    return paint


def shot(frame, damage_min, damage_max, damage_type=1, **more):
    settings = {"type": "parabole", "t1": 14, "step": 30, "g": -1.0, "towards_unit": True, "damage_min": damage_min,
                "damage_max": damage_max, "damage_type": damage_type, "animations": {"fixed_frame": frame}}
    settings.update(more)
    return settings


def ranged_attack(skill_id, projectile, range_, cooldown, key="range_unit", **more):
    # The shot leaves before the attack's four frames end.
    settings = {"key": key, "id": skill_id, "range": range_, "cooldown": cooldown, "action_time": 0.1,
                "animation_start": "attack", "shoot_position": point(0, 26), "proyectile": projectile,
                "xp_multiplier": RANGED_XP}
    settings.update(more)
    return settings


def melee_attack(skill_id, damage_min, damage_max, key="melee", animation="attack", **more):
    settings = {"key": key, "id": skill_id, "damage_min": damage_min, "damage_max": damage_max, "cooldown": 1,
                "animation_start": animation, "action_time": 0.1, "xp_multiplier": MELEE_XP}
    settings.update(more)
    return settings


def hero_entry(content, key, name, file, stats, skills, ultimate, on_path, extra=None):
    health, armor, speed = stats
    entry = {
        "info": {"display_name": content.text("UNIT_%s_NAME" % key.upper(), name), "type": "hero"},
        "animations": {"animations_file": file}, "anchor": {"x": 0.5, "y": 0.08},
        "health": health, "armor": armor, "speed": speed, "skulls": 0, "gold": 0, "walk_type": WALK_HERO,
        "is_hero": True, "can_be_moved": True, "block_type": 0, "block_range": 70, "block_x_position": 18,
        "terrains_allowed_rally": 1, "terrains_allowed_path": 1, "hit_position": point(0, 26),
        "life_bar": {"x": 0, "y": 62, "size": 1}, "shadow": {"sprite": SHADOW_FRAME},
        "skills": [dict(LEVEL_UP_SKILL)] + skills + [{"key": "respawn", "time": 10, "animation": "respawn"},
                                                     dict(ultimate, id="ultimate")],
        "power": ultimate_power(content, on_path),
    }
    entry.update(extra or {})
    return entry


# --- the ultimates' pieces ---------------------------------------------------------------------------------

def soldier_kind(key, name, colour, folder, skills, health=80, extra=None):
    settings = dict(FOOTMAN, health=health, skills=skills, swap_type="none")
    settings.update(extra or {})
    return Kind(key, name, "knight", colour, 26, settings, folder, SOLDIER_ANIMATIONS)


def add_kind(content, sheet, kind, heroes):
    """The summoned unit's frames, animation file and settings, kept with the heroes' units."""
    add_frames(sheet, kind)
    content.plist("Animations/%s/%s" % (kind.folder, kind.animation_file), animation_file(kind))
    heroes[kind.key] = unit_settings(content, kind)
    return kind.animation_file


def burst_frames(colour, grow=True):
    def frames(name, index, count):
        def paint(c):
            t = (index + 1) / count
            r = (c.w / 2 - 2) * (t if grow else 1.0)
            c.circle(c.w / 2, c.h / 2, max(2, r), colour[:3] + (int(230 * (1.1 - 0.5 * t)),), INK, 1)
        return paint
    return frames


def knight_warband(content, units, sheet):
    """Three orcs that stand where the hero's ultimate calls them and fight until their time runs out."""
    orc = soldier_kind("hero_veruk_orc", "Orc Warrior", (90, 140, 60), "Heroes/Veruk", [
        {"key": "spawn"},
        {"key": "melee", "id": "melee", "damage_min": [4, 6, 8, 10], "damage_max": [6, 8, 10, 12], "cooldown": 1,
         "animation_start": "attack", "action_time": 0.1},
        {"key": "lifetime", "id": "lifetime", "cooldown": [12, 15, 18, 20]}])
    file = add_kind(content, sheet, orc, units)
    return {"key": "ultimate_hero_orc", "unit": orc.key, "cant": 3}, [file]


def ranger_arrows(content, sheet, commons):
    """Arrows that fall on the road round the tapped point, each making its enemy bleed."""
    frame = sheet.add("hero_ranger_rain_arrow.png", 6, 18, lambda c: c.line([(c.w / 2, 1), (c.w / 2, c.h - 1)],
                                                                          (110, 80, 50), 2))
    commons["hero_asra_arrow_rain"] = {"key": "rain_controller", "destination_type": 0, "width": 90,
                                       "max_effects": 8, "delay": 0.1, "layer": "top", "origin": point(0, 400)}
    arrow = shot(frame, 6, 10, damage_type=0, damage_area=50, towards_unit=False,
                 modifier={"key": "damage_over_time", "id": "asra_bleed", "damage": 1, "tick_time": 1,
                           "duration": 3})
    return {"key": "ultimate_hero_asra", "damage": [1, 2, 3, 4],
            "object": {"type": "hero_asra_arrow_rain", "layer": "top", "proyectile": arrow}}


def tank_air_strike(content, sheet, commons):
    """A plane crosses the field above the tapped road and drops a bomb that sets a line of fires on it."""
    plane = animations(content, sheet, "hero_tank_ultimate_plane", {"fly": 2}, (70, 30), plane_frames,
                       "hero_tank_ultimate_plane_animations.plist")
    sheet.add("hero_tank_ultimate_plane_shadow.png", 50, 14, blob((0, 0, 0, 90)))
    bomb = sheet.add("hero_tank_ultimate_bomb.png", 12, 16, blob((50, 50, 55)))
    fire = sheet.add("hero_tank_ultimate_fire.png", 28, 22, blob((250, 140, 40, 200)))
    commons["hero_tank_road_fire"] = {"key": "fx_loop_floor", "layer": "decals", "single_frame": fire,
                                      "duration": 4, "fadeout": 0.4, "tick_time": 0.5, "range": 50,
                                      "max_units": 4}
    hit = {"key": "spawn_on_path", "layer": "decals", "max_objects": [3, 4, 5, 6], "nodes_between_objects": 5,
           "delay_between_objects": 0.1,
           "object": {"type": "hero_tank_road_fire", "modifier_tick": {"key": "damage_over_time",
                                                                         "id": "tank_road_fire",
                                                                         "damage": [2, 3, 4, 5], "tick_time": 0.5,
                                                                         "duration": 1}}}
    return {"key": "ultimate_hero_tank", "plane_off_screen_offset": 100, "bomb_launch_offset": 100,
            "plane_height": 260, "plane_duration": 2.0,
            "proyectile": shot(bomb, 20, 30, damage_type=2, damage_area=80, towards_unit=False, towards_floor=True,
                               hit=hit)}, [plane]


def plane_frames(name, index, count):
    def paint(c):
        c.ellipse(c.w / 2, c.h / 2, c.w / 2 - 4, 7, (120, 130, 110), INK, 1.2)
        c.line([(c.w / 2 - 6, 3), (c.w / 2 - 6, c.h - 3)], INK, 3)
        c.line([(c.w - 4, c.h / 2 - 6 + 12 * index), (c.w - 4, c.h / 2 + 6 - 12 * index)], INK, 1)
    return paint


def jigou_spikes(content, sheet, commons):
    """Ice spikes burst out of the ground where the hero's ultimate strikes, wounding and stunning."""
    spikes = animations(content, sheet, "hero_jigou_spikes", {"explode": 4}, (90, 50), spike_frames)
    commons["hero_jigou_spikes"] = {"key": "fx_with_area_damage", "layer": "decals",
                                    "animations": {"animations_file": spikes}, "action_time": 0.1, "area": 150,
                                    "damage_min": [15, 25, 35, 45], "damage_max": [25, 35, 45, 55],
                                    "damage_type": 0, "army": 0,
                                    "modifiers": {"key": "stun", "id": "jigou_spikes_stun", "duration": 1.5}}
    return {"key": "ultimate_hero_jigou", "ice": {"type": "hero_jigou_spikes", "layer": "decals"}}, [spikes]


def spike_frames(name, index, count):
    def paint(c):
        rise = (index + 1) / count
        for k in range(5):
            x = 10 + k * (c.w - 20) / 4
            h = (c.h - 6) * rise * (0.6 + 0.4 * (k % 2))
            c.polygon([(x - 6, c.h - 2), (x, c.h - 2 - h), (x + 6, c.h - 2)], (200, 235, 255, 230), INK, 1)
    return paint


def murglun_deluge(content, sheet, commons):
    """Water falls from high above the field onto the road round the tapped point."""
    drop = sheet.add("hero_murglun_deluge_drop.png", 10, 14, blob((110, 180, 240)))
    commons["hero_murglun_deluge"] = {"key": "rain_controller", "destination_type": 0, "width": 100,
                                      "max_effects": [6, 8, 10, 12], "delay": 0.12, "layer": "top",
                                      "origin": point(0, 400),
                                      "proyectile": shot(drop, 8, 14, damage_area=60, towards_unit=False)}
    return {"key": "ultimate_hero_murglun", "object": {"type": "hero_murglun_deluge", "layer": "top",
                                                       "origin": point(0, 400)}}


# --- the new heroes --------------------------------------------------------------------------------------

NEW_HEROES = {
    # key: (name, look, (health, armour, speed))
    "hero_oloch": ("Oloch", Look((110, 60, 140), "staff"), (320, 10, 60)),
    "hero_tramin": ("Tramin", Look((190, 140, 60), "wrench", "armour", 26), (360, 30, 55)),
    "hero_mortemis": ("Mortemis", Look((90, 120, 90), "staff"), (300, 0, 55)),
    "hero_beresad": ("Beresad", Look((170, 50, 40), "blade", "armour", 34), (520, 30, 50)),
    "hero_margosa": ("Margosa", Look((120, 40, 80), "blade", "armour"), (420, 15, 70)),
    "hero_naga": ("Naga", Look((40, 150, 150), "trident"), (340, 10, 60)),
    "hero_eiskalt": ("Eiskalt", Look((150, 200, 240), "ice", "dragon", 32), (380, 10, 65)),
    "hero_jacko": ("Jack", Look((230, 120, 30), "pumpkin", "armour"), (460, 25, 60)),
}
HERO_IDS = {unit: hero_id for hero_id, unit, *_rest in HEROES}
# The blows of the shooters that hold enemies (damage min, max): weaker than their shots.
CLOSE_BLOWS = {"hero_oloch": (5, 9), "hero_tramin": (7, 11), "hero_mortemis": (5, 9), "hero_naga": (6, 10),
               "hero_eiskalt": (7, 11), "hero_murglun": (4, 7)}


def new_hero(content, units, commons, key):
    name, look, stats = NEW_HEROES[key]
    sheet = content.sheet(key, "Gameplay/Heroes")
    file = animations(content, sheet, key, hero_animation_names(key == "hero_margosa"), FRAME, hero_painter(look),
                      key + "_anim.plist")
    files = [file]
    bolt = sheet.add("%s_bolt.png" % key, 12, 12, mark(shade(look.colour, 1.5)[:3]))
    hero_id = HERO_IDS[key]
    generic = room_skills(hero_id, "attack", "cast")
    extra = {}
    if key in CLOSE_BLOWS:
        # A shooter held by an enemy stops shooting: it fights back with a blow of its weapon.
        generic.insert(0, melee_attack("close_blow", *CLOSE_BLOWS[key]))
    if key == "hero_oloch":
        attack = ranged_attack("shadow_bolt", shot(bolt, 8, 14), 260, 1.3)
        portal = animations(content, sheet, "hero_oloch_rift", {"run": 4}, (70, 40), burst_frames((90, 40, 130)))
        files.append(portal)
        commons["hero_oloch_rift"] = {"key": "teleport_portal", "layer": "decals",
                                      "animations": {"animations_file": portal}, "destroy_with_duration": 1.0,
                                      "delay_to_teleport": 0.3, "range": 140, "max_units": [4, 5, 6, 8]}
        ultimate = {"key": "ultimate_hero_oloch",
                    "object": {"type": "hero_oloch_rift", "layer": "decals", "teleport_config": {"nodes": [-20, -30, -40, -50]}}}
        on_path = True
    elif key == "hero_tramin":
        attack = ranged_attack("wrench_throw", shot(bolt, 8, 12, damage_type=0), 220, 1.2)
        ultimate, more = tramin_box(content, units, sheet)
        files += more
        on_path = True
    elif key == "hero_mortemis":
        attack = ranged_attack("bone_dart", shot(bolt, 7, 12), 250, 1.2)
        champion = soldier_kind("hero_mortemis_champion", "Risen Champion", (170, 180, 160), "Heroes/Mortemis", [
            {"key": "spawn"},
            {"key": "melee", "id": "melee", "damage_min": [6, 9, 12, 15], "damage_max": [10, 13, 16, 19],
             "cooldown": 1, "animation_start": "attack", "action_time": 0.1},
            {"key": "lifetime", "id": "lifetime", "cooldown": 20}], health=200)
        files.append(add_kind(content, sheet, champion, units))
        ultimate = {"key": "ultimate_hero_mortemis", "unit": champion.key}
        on_path = False
    elif key == "hero_beresad":
        attack = melee_attack("melee", 14, 20)
        ultimate, more = beresad_hellfire(content, sheet, bolt)
        files += more
        on_path = False
    elif key == "hero_margosa":
        attack = melee_attack("normal_melee", 10, 16, modifier_healing_self_disabled={
            "key": "heal", "id": "vampiric_touch", "duration": 0.05,
            "skill_healing_custom_points_percent": [0.2, 0.35, 0.5]})
        generic.append(melee_attack("beast_melee", 20, 30, animation="beastAttack", dummy=True))
        generic.append({"key": "beast_lifetime", "id": "beast_lifetime", "dummy": True, "cooldown": [8, 10, 12, 14]})
        ultimate = {"key": "ultimate_hero_margosa"}
        on_path = False
        extra = {"info_beast": {"display_name": content.text("UNIT_HERO_MARGOSA_BEAST_NAME", "Margosa the Beast"),
                                "type": "hero"},
                 "health_beast": 700, "speed_beast": 90}
    elif key == "hero_naga":
        attack = ranged_attack("trident_bolt", shot(bolt, 8, 13), 250, 1.3)
        ultimate, more = naga_maelstrom(content, sheet, commons)
        files += more
        on_path = True
    elif key == "hero_eiskalt":
        breath = shot(bolt, 9, 14, damage_area=40)
        attack = ranged_attack("range_unit_distances_eiskalt", breath, 300, 1.4, key="range_unit_distances",
                               max_horizontal=260, max_vertical=160,
                               damage_area_fierce_breath=per_level(60, 20),
                               hit_effect_fierce_breath=[[{"type": "hero_eiskalt_frost", "level": level}]
                                                         for level in range(1, SKILL_LEVELS + 1)],
                               hit_air_effect_fierce_breath=[[{"type": "hero_eiskalt_frost", "level": level}]
                                                             for level in range(1, SKILL_LEVELS + 1)])
        frost = sheet.add("hero_eiskalt_frost.png", 40, 20, blob((200, 235, 255, 180)))
        commons["hero_eiskalt_frost"] = {"key": "fx_with_animation", "id": "hero_eiskalt_frost", "layer": "decals",
                                         "single_frame": frost, "destroy_with_duration": 0.6, "fadeout": 0.3}
        ultimate = eiskalt_blizzard(sheet, commons)
        on_path = False
        extra = {"flying": True, "hit_position": point(0, 36)}
    else:
        # The damage the knight takes is stored by its own modifier and, once the cinderfall is learned, a share
        # of it is dealt back with its next blow.
        attack = melee_attack("hero_jacko_melee", 12, 18, key="hero_jacko_melee", accumulated_damage_factor=0.0,
                              accumulated_damage_factor_level=per_level(0.5, 0.25),
                              modifiers_on_self={"key": "accumulate_damage_modifier", "id": "jacko_cinders"})
        files += jacko_rider(content, units, sheet)
        ultimate = {"key": "ultimate_hero_jacko", "unit": "hero_jacko_rider"}
        on_path = True
    units[key] = hero_entry(content, key, name, file, stats, [attack] + generic, ultimate, on_path, extra)
    content.asset_group(GAME_LIST, ("races", key), textures=[key], animations=files)


def tramin_box(content, units, sheet):
    """A box drops onto the road, opens and lets out walking bombs in six looks that blow up by the enemies."""
    box = animations(content, sheet, "hero_tramin_ultimate_box", {"idle": 1, "open": 4, "openIdle": 1}, (50, 44),
                     box_frames)
    sheet.add("hero_tramin_ultimate_box_back.png", 50, 30, blob((120, 80, 40)))
    sheet.add("hero_tramin_ultimate_box_light.png", 40, 40, mark((255, 240, 150, 150)))
    looks = {"%dWalk" % (look + 1): 4 for look in range(6)}
    looks.update({"idle": 1, "death": 3})
    bomb = animations(content, sheet, "hero_tramin_ultimate_bomb", looks, (20, 22), bomb_frames)
    blast = animations(content, sheet, "hero_tramin_bomb_blast", {"run": 4}, (60, 60), burst_frames((250, 160, 50)))
    commons = settings_file(content, "commons_settings.plist")
    commons["hero_tramin_bomb_blast"] = {"key": "fx_with_animation", "layer": "top",
                                         "animations": {"animations_file": blast}}
    units["hero_tramin_ultimate_bomb"] = {
        "info": {"display_name": content.text("UNIT_HERO_TRAMIN_ULTIMATE_BOMB_NAME", "Walking Bomb"),
                 "type": "soldier"},
        "animations": {"animations_file": bomb}, "anchor": {"x": 0.5, "y": 0.1}, "health": 30, "armor": 0,
        "speed": 40, "walk_type": WALK_FREE, "can_be_targeted": False, "block_type": 1,
        "skills": [{"key": "spawn"},
                   # The trigger's range is the width of its ellipse: it reaches the road's side lanes.
                   {"key": "explode_on_proximity", "range": 80, "damage_min": [10, 14, 18, 22],
                    "damage_max": [16, 20, 24, 28], "range_damage": 70, "damage_type": 2,
                    "fx": {"type": "hero_tramin_bomb_blast", "layer": "top"}},
                   {"key": "lifetime", "id": "lifetime", "cooldown": 15}]}
    content.sounds.add("hero_tramin_box_land", audio.noise(0.3, 0.5, release=0.2, seed=131, smooth=0.7),
                       "Fx/Heroes", ("heroes",))
    content.sound_list(GAMEPLAY_LIST)["hero_tramin_box_land"] = True
    return {"key": "ultimate_hero_tramin", "total_bombs": [3, 4, 5, 6],
            "box": {"animations": {"animations_file": box}}, "box_sound": {"id": "hero_tramin_box_land"}}, \
        [box, bomb, blast]


def box_frames(name, index, count):
    def paint(c):
        lid = (index + 1) / count if name == "open" else (1.0 if name == "openIdle" else 0.0)
        c.rect(6, c.h - 26, c.w - 12, 22, (160, 110, 60), INK, 1.4, radius=2)
        c.line([(6, c.h - 26), (6 + (c.w - 12) * (1 - 0.5 * lid), c.h - 26 - 14 * lid)], (120, 80, 40), 3)
    return paint


def bomb_frames(name, index, count):
    look = int(name[0]) if name[0].isdigit() else 1
    colour = ((60, 60, 66), (140, 40, 40), (40, 90, 140), (60, 120, 50), (140, 110, 30), (100, 60, 130))[look - 1]

    def paint(c):
        step = 2 * math.sin(2 * math.pi * index / max(1, count)) if name.endswith("Walk") else 0
        c.circle(c.w / 2, c.h / 2 + 2, 7, colour, INK, 1)
        c.line([(c.w / 2 + 4, c.h / 2 - 4), (c.w / 2 + 7, 2 + step)], (220, 170, 60), 1.5)
    return paint


def beresad_hellfire(content, sheet, bolt):
    """Fire rains over the whole field while the screen flashes, and three pulses set every enemy burning."""
    part = "hero_beresad_ultimate_particles_body"
    sheet.add(part + ".png", 180, 120, blob((250, 120, 30, 160)))
    # One glow that swells and fades over the screen's middle.
    frames = [{"duration": 0.1, "events": [], "attachPoints": [],
               "parts": [{"name": part, "alpha": round(1.0 - index / 12, 3),
                          "matrix": place(1.0 + index / 10, 1.0 + index / 10)}]} for index in range(12)]
    file = "hero_beresad_ultimate_particles_animations.plist"
    content.plist("Animations/Heroes/Beresad/" + file, {
        "parts": [{"name": part, "offsetX": 0, "offsetY": 0}], "partScaleCompensation": 1,
        "animations": [{"name": "run", "frames": frames}]})
    content.sounds.add("hero_beresad_hellfire_firerain", audio.noise(1.5, 0.4, attack=0.2, release=0.6, seed=137,
                                                                     smooth=0.8), "Fx/Heroes", ("heroes",))
    content.sound_list(GAMEPLAY_LIST)["hero_beresad_hellfire_firerain"] = True
    fire = shot(bolt, 6, 10, damage_type=1, damage_area=60, towards_unit=False, t1=20, step=20)
    return {"key": "ultimate_hero_beresad", "range": 3000, "proyectile": fire,
            "modifier": {"key": "damage_over_time", "id": "beresad_hellfire_burn", "damage": [1, 2, 3, 4],
                         "tick_time": 0.5, "duration": 1.5}}, [file]


def naga_maelstrom(content, sheet, commons):
    """A whirlpool opens on the road and slows the enemies in it while tentacles rise round it and strike."""
    pool = sheet.add("hero_naga_maelstrom.png", 110, 50, blob((40, 120, 160, 170)))
    tentacle = animations(content, sheet, "hero_naga_tentacle", {"run": 4}, (24, 46), tentacle_frames)
    commons["hero_naga_maelstrom"] = {"key": "fx_loop_floor", "layer": "decals", "single_frame": pool,
                                      "duration": [4, 5, 6, 7], "fadeout": 0.4, "tick_time": 0.5, "range": 120,
                                      "max_units": 6,
                                      "modifier_tick": {"key": "damage_over_time", "id": "naga_maelstrom_pull",
                                                        "damage": [1, 2, 3, 4], "tick_time": 0.5,
                                                        "duration": 0.6}}
    commons["hero_naga_tentacle"] = {"key": "fx_lopp_animation", "layer": "entities",
                                     "animations": {"animations_file": tentacle}, "fadeout": 0.3,
                                     "tick_time": 1, "range": 50, "max_units": 1,
                                     "modifier_tick": {"key": "stun", "id": "naga_tentacle_grab", "duration": 0.8}}
    places = ((-45, 10, False, 1.0), (45, 10, True, 1.0), (0, -18, False, 0.8))
    return {"key": "ultimate_hero_naga", "object": {"type": "hero_naga_maelstrom", "layer": "decals"},
            "tentacle": {"type": "hero_naga_tentacle", "layer": "entities"},
            "tentacle_list": [{"position": point(x, y), "flip_x": flip, "scale": scale}
                              for x, y, flip, scale in places]}, [tentacle]


def tentacle_frames(name, index, count):
    def paint(c):
        sway = 4 * math.sin(2 * math.pi * index / count)
        c.line([(c.w / 2, c.h - 2), (c.w / 2 + sway, c.h / 2), (c.w / 2 - sway, 4)], (60, 140, 120), 5)
    return paint


def eiskalt_blizzard(sheet, commons):
    """A blizzard falls over the field and freezes a few enemies under it for a while."""
    flake = sheet.add("hero_eiskalt_flake.png", 12, 12, mark((235, 245, 255)))
    commons["hero_eiskalt_blizzard"] = {
        "key": "snow_storm", "layer": "top", "army": 0, "units_amount": 5, "time_add_modifier": 2,
        "snow": {"image": flake, "particles": 200, "emission": 25, "angle": -110, "angle_var": 10,
                 "start_size": 12, "start_size_var": 3, "end_size": 7, "end_size_var": 2, "speed": 90,
                 "speed_var": 20, "gravity": point(40, -20), "life": 6, "life_var": 1}}
    return {"key": "ultimate_hero_eiskalt", "duration": [4, 5, 6, 7], "delay_tranistion": 1,
            "object": {"type": "hero_eiskalt_blizzard", "layer": "top",
                       "modifier_units": {"key": "freeze", "id": "eiskalt_blizzard_freeze", "duration": 4}}}


def jacko_rider(content, units, sheet):
    """A headless rider that gallops up the road against the enemies and bursts in flames by the first it meets."""
    rider = animations(content, sheet, "hero_jacko_rider", {"idle": 1, "walk": 4, "death": 3}, (40, 34),
                       rider_frames)
    blast = animations(content, sheet, "hero_jacko_rider_blast", {"run": 4}, (60, 60), burst_frames((240, 140, 40)))
    commons = settings_file(content, "commons_settings.plist")
    commons["hero_jacko_rider_blast"] = {"key": "fx_with_animation", "layer": "top",
                                         "animations": {"animations_file": blast}}
    units["hero_jacko_rider"] = {
        "info": {"display_name": content.text("UNIT_HERO_JACKO_RIDER_NAME", "Headless Rider"), "type": "soldier"},
        "animations": {"animations_file": rider}, "anchor": {"x": 0.5, "y": 0.1}, "health": 60, "armor": 0,
        "speed": 70, "walk_type": WALK_PATH, "can_be_targeted": False, "block_type": 1,
        "skills": [{"key": "spawn"},
                   {"key": "explode_on_proximity", "range": 80, "damage_min": 20, "damage_max": 30,
                    "range_damage": 80, "damage_type": 1, "fx": {"type": "hero_jacko_rider_blast", "layer": "top"}},
                   {"key": "lifetime", "id": "lifetime", "cooldown": 10}]}
    return [rider, blast]


def rider_frames(name, index, count):
    def paint(c):
        alpha = int(255 * (1 - 0.6 * (index + 1) / count)) if name == "death" else 255
        step = 3 * math.sin(2 * math.pi * index / count) if name == "walk" else 0
        c.ellipse(c.w / 2, c.h * 0.6, c.w * 0.35, c.h * 0.16, (40, 30, 40, alpha), INK, 1)
        for x in (0.3, 0.7):
            c.line([(c.w * x, c.h * 0.7), (c.w * x + step, c.h - 2)], INK, 2)
        c.rect(c.w / 2 - 4, c.h * 0.2, 8, c.h * 0.35, (70, 50, 80, alpha), INK, 1)
        c.circle(c.w / 2 + 8, c.h * 0.25, 4, (250, 140, 30, alpha))
    return paint


# --- the heroes that were there --------------------------------------------------------------------------

def knight(content, units):
    sheet = content.sheet("hero_knight", "Gameplay/Heroes")
    hero = units["hero_knight"]
    for skill in hero["skills"]:
        if skill["key"] == "melee":
            skill["xp_multiplier"] = MELEE_XP
    ultimate, files = knight_warband(content, units, sheet)
    hero["skills"] += room_skills("BQ7_HERO_VERUK", "attack", "levelUp") + [dict(ultimate, id="ultimate")]
    hero["power"] = ultimate_power(content, False)
    content.asset_group(GAME_LIST, ("races", "hero_knight"), animations=files)


def ranger(content, units, commons):
    """The ranger shoots arrows that pierce armour once the quiver is learned, and rains them from the sky."""
    sheet = content.sheet("hero_ranger", "Gameplay/Heroes")
    kind = next(kind for kind in PLAIN_HEROES if kind.key == "hero_ranger")
    path = "Animations/%s/%s" % (kind.folder, kind.animation_file)
    for index in range(4):
        base = figure(kind, "idle", 0)

        def paint(c, base=base, index=index):
            base(c)
            pull = 3 * index
            c.line([(c.w / 2 + 12 - pull, c.h * 0.45), (c.w / 2 + 14, c.h * 0.25), (c.w / 2 + 14, c.h * 0.65)],
                   (130, 90, 50), 1.5)
        sheet.add("hero_ranger_attack_%04d.png" % (index + 1), kind.size + 12, int(kind.size * 1.25) + 12, paint)
    content.plist(path)["animations"]["hero_ranger_attack"] = {"prefix": "hero_ranger_attack", "fromIndex": 1,
                                                               "toIndex": 4}
    arrow = sheet.add("hero_ranger_arrow.png", 16, 4, lambda c: c.line([(1, c.h / 2), (c.w - 1, c.h / 2)],
                                                                       (110, 80, 50), 2))
    hero = units["hero_ranger"]
    hero["skills"].append({"key": "range_unit", "id": "arrows", "range": 280, "cooldown": 0.9, "action_time": 0.1,
                           "animation_start": "attack", "shoot_position": point(6, 26), "xp_multiplier": RANGED_XP,
                           "proyectile": shot(arrow, 7, 11, damage_type=0, rotation={"type": 1},
                                              skill_damage_armor=per_level(2, 2))})
    hero["skills"] += room_skills("BQ7_HERO_ASRA", "attack", "levelUp")
    hero["skills"].append(dict(ranger_arrows(content, sheet, commons), id="ultimate"))
    hero["power"] = ultimate_power(content, True)


def heroes_of_the_ground(content, units, commons):
    """The tank, the storm dragon, the mammoth, the earthshaker and the shaman: their room skills, the attack
    the shaman lacked, experience from their attacks and the ultimates all but the dragon and the mammoth lacked."""
    tank = units[TANK]
    sheet = content.sheet(TANK, "Gameplay/Heroes")
    # The tank fights with its cannon and its slam: each earns it experience.
    for skill in tank["skills"]:
        if skill["key"] in ("hero_tank_cannon", "hero_tank_ground"):
            skill["xp_multiplier"] = MELEE_XP
    ultimate, files = tank_air_strike(content, sheet, commons)
    # Like every hero it comes back after its fall, once the portrait's countdown is over.
    tank["skills"] += room_skills("BQ7_HERO_TANK", "slam", "idleTurn") + \
        [{"key": "respawn", "time": 10}, dict(ultimate, id="ultimate")]
    tank.update(MOVABLE)
    tank["power"] = ultimate_power(content, True)
    content.asset_group(GAME_LIST, ("races", TANK), animations=files)

    dragon = units[DRAGON]
    dragon.update(MOVABLE)
    for skill in dragon["skills"]:
        if skill.get("id") == "range_dinayun_main":
            skill["max_targets_lord_storm"] = [2, 3, 4]
            skill["xp_multiplier"] = RANGED_XP
    ultimate_at = next(index for index, skill in enumerate(dragon["skills"]) if skill.get("id") == "ultimate")
    dragon["skills"][ultimate_at:ultimate_at] = room_skills("BQ7_HERO_DIANYUN", "levelUp", "levelUp")

    mammoth = units[MAMMOTH]
    for skill in mammoth["skills"]:
        if skill.get("id") == "melee":
            skill["xp_multiplier"] = MELEE_XP
    ultimate_at = next(index for index, skill in enumerate(mammoth["skills"]) if skill.get("id") == "ultimate")
    mammoth["skills"][ultimate_at:ultimate_at] = room_skills("BQ7_HERO_MAMMOTH", "attack", "fear")

    jigou = units[JIGOU]
    for skill in jigou["skills"]:
        if skill.get("id") in ("melee", "earthshake"):
            skill["xp_multiplier"] = MELEE_XP if skill["id"] == "melee" else 3
    sheet = content.sheet(JIGOU, "Gameplay/Heroes")
    ultimate, files = jigou_spikes(content, sheet, commons)
    jigou["skills"] += room_skills("BQ7_HERO_JIGOU", "attack", "stompStart") + [dict(ultimate, id="ultimate")]
    jigou["power"] = ultimate_power(content, False)
    content.asset_group(GAME_LIST, ("races", JIGOU), animations=files)

    murglun = units[MURGLUN]
    sheet = content.sheet(MURGLUN, "Gameplay/Heroes")
    drop = sheet.add("hero_murglun_bolt.png", 10, 10, mark((120, 190, 250)))
    pools = [{"type": "hero_murglun_magma", "layer": "decals", "duration": duration}
             for duration in per_level(2, 1)]
    magma = sheet.add("hero_murglun_magma.png", 50, 22, blob((230, 90, 30, 200)))
    commons["hero_murglun_magma"] = {"key": "fx_loop_floor", "id": "hero_murglun_magma", "layer": "decals",
                                     "single_frame": magma,
                                     "fadeout": 0.3, "tick_time": 0.5, "range": 50, "max_units": 3,
                                     "modifier_tick": {"key": "damage_over_time", "id": "murglun_magma_burn",
                                                       "damage": 2, "tick_time": 0.5, "duration": 1}}
    murglun["skills"].insert(1, ranged_attack("range_unit_distances_murglun",
                                              shot(drop, 7, 12, towards_unit=False, damage_area=40,
                                                   decal_magma_pool=pools), 280, 1.2,
                                              key="range_unit_distances", animation_start="cast",
                                              max_horizontal=260, max_vertical=160))
    murglun["skills"].insert(2, melee_attack("close_blow", *CLOSE_BLOWS[MURGLUN], animation="attack"))
    murglun["skills"] += room_skills("BQ7_HERO_MURGLUN", "cast", "cast") + \
        [dict(murglun_deluge(content, sheet, commons), id="ultimate")]
    murglun["power"] = ultimate_power(content, True)


def check_heroes(units):
    """Every hero comes back after its fall, and the player can move it."""
    for _hero_id, unit, *_rest in HEROES:
        keys = {skill["key"] for skill in units[unit]["skills"]}
        assert keys & {"respawn", "dinayun_respawn"}, unit
        assert units[unit].get("can_be_moved") and units[unit].get("walk_type") == WALK_HERO, unit


def check_room_skills(units):
    """Each room skill names a skill of its hero, or one of the tables its attack reads."""
    for hero_id, unit, _name, _class, _colour, skills in HEROES:
        ids = {skill.get("id", skill["key"]) for skill in units[unit]["skills"]}
        for key, _skill_name, _costs in skills:
            assert key in ids or key in SKILL_TABLES, (hero_id, key)
        assert "ultimate" in ids and "power" in units[unit], hero_id


def build(content):
    units = settings_file(content, "units_settings.plist")
    commons = settings_file(content, "commons_settings.plist")
    heroes = units["heroes"]
    knight(content, heroes)
    ranger(content, heroes, commons)
    heroes_of_the_ground(content, heroes, commons)
    for key in NEW_HEROES:
        new_hero(content, heroes, commons, key)
    check_room_skills(heroes)
    check_heroes(heroes)
