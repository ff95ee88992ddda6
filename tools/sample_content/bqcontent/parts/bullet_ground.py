"""Bullet ground (level 175): the towers whose projectiles home, turn, drop from the sky or strike without
one, on the skill-ground template with one road walked.

Five towers are built from the ground's own build site: the bolt tower's homing bolts jump on to up to three
more enemies nearby; the rocket tower's rockets climb up and right, turn and dive on their target, striking an
area; the mortar's shells drop from the sky where the target will be, after a shadow grows on the spot; the
spike tower places spikes under its target, which strike the enemies standing over them as they shoot up; the
quake tower shakes the ground round itself, striking every enemy in reach and cracking the ground. The last
holder is a plain build site for the arrow tower, whose arrows spark on a hit and stick in the ground when
they miss. Grunts and cave bats walk the lower road.
"""

import math

from .. import audio
from .gui import GAME_LIST
from .settings import settings_file
from .skill_ground import ROADS_Y, figure_animations, proving_ground, road_wave, spawn
from .sounds import GAMEPLAY_LIST
from .towers import INK, TowerKind, icon, kind_animations, proving_holder, tower

LEVEL = 175
NAME = "bullet ground"
SHEET = "bullet_ground"
ROAD = ROADS_Y[0]
# Five build sites of the ground's own type along the lower road, and a plain one for the arrow tower.
HOLDERS = ((120, ROAD - 70), (280, ROAD + 70), (440, ROAD - 70), (600, ROAD + 70), (760, ROAD - 70),
           (920, ROAD + 70))
HOLDER_TYPE = "sample_bullet_holder"
BULLET_HOLDERS = 5

BOLT = TowerKind("", "bolt_tower", "Bolt Tower", "B", (70, 110, 170), "mage", 70, "bolt_tower_1")
ROCKET = TowerKind("", "rocket_tower", "Rocket Tower", "R", (130, 120, 110), "rocket", 80, "rocket_tower_1")
MORTAR = TowerKind("", "mortar_tower", "Mortar Tower", "M", (100, 100, 90), "hut", 80, "mortar_tower_1")
SPIKE = TowerKind("", "spike_tower", "Spike Tower", "S", (120, 90, 60), "tall", 60, "spike_tower_1")
QUAKE = TowerKind("", "quake_tower", "Quake Tower", "Q", (150, 120, 70), "hut", 80, "quake_tower_1")

BOLT_FRAME = "sample_bolt.png"
ROCKET_FRAME = "sample_rocket.png"
SHELL_FRAME = "sample_shell.png"
SHADOW_FRAME = "sample_shell_shadow.png"
SPIKES_FILE = "sample_spikes_anim.plist"
SPIKES_FRAMES = 6
CRACK_FRAME = "sample_quake_crack.png"
DUST_FRAME = "sample_quake_dust.png"
SPARK_FRAME = "sample_bolt_spark.png"
BLAST_FRAME = "sample_rocket_blast.png"
CRATER_FRAME = "sample_crater.png"
CRATER_FRAME_2 = "sample_crater_2.png"

RANGE = 300
# The towers flare at the top as they shoot; the shot leaves inside the 0.2 s of "shoot".
TOWER_ANIMATIONS = {"idle": 1, "shoot": 6}
BOLT_SHOT = {"type": "self_guided", "step": 300, "aceleration": 0.02, "towards_unit": True, "damage_min": 6,
             "damage_max": 10, "damage_type": 1, "animations": {"fixed_frame": BOLT_FRAME}, "rotation": {"type": 1},
             "hit": {"type": "sample_bolt_spark", "layer": "top"}, "hit_sound": "bolt_hit",
             "bounce": {"chance": 1, "max": 3, "range_max": 150}}
ROCKET_SHOT = {"type": "launch_and_turn", "damage_area": 50, "damage_min": 8, "damage_max": 14, "damage_type": 2,
               "explode_units": False, "animations": {"fixed_frame": ROCKET_FRAME},
               "hit": {"type": "sample_rocket_blast", "use_position_current": True, "layer": "top"},
               "decal": {"type": "sample_crater"}, "release_sound": "bomb_release"}
MORTAR_SHOT = {"type": "point_to_point", "move_duration_depend_distance": True, "move_duration_speed": 250,
               "predict_destination": True, "damage_area": 60, "damage_min": 8, "damage_max": 14, "damage_type": 2,
               "shadow_sprite": SHADOW_FRAME, "shadow_fadein": 0.2, "shadow_scale_time": 0.8, "shadow_delay": 0.3,
               "ease_in": 1.5, "fadein": 0.1, "animations": {"fixed_frame": SHELL_FRAME},
               "hit": {"type": "sample_rocket_blast", "use_position_current": True, "layer": "top"},
               # One of two craters, at random.
               "random_decal": True,
               "decal": {"type": "sample_crater", "single_frame": [CRATER_FRAME, CRATER_FRAME_2],
                         "anchor": [{"x": 0.5, "y": 0.5}, {"x": 0.4, "y": 0.6}]},
               "release_sound": "bomb_release"}


# The quake's cracks and dust are laid as they are, not over a commons entry.
QUAKE_CRACK = {"type": "sample_quake_crack", "key": "decal_hole", "layer": "decals", "single_frame": CRACK_FRAME,
               "delay": 1.5, "fadeout": 0.5}
QUAKE_DUST = {"type": "sample_quake_dust", "key": "fx_with_animation", "layer": "top", "single_frame": DUST_FRAME,
              "destroy_with_duration": 0.2, "fadeout": 0.3}


def shot_skill(extra):
    skill = {"key": "range", "main": True, "range": RANGE, "cooldown": 1.5, "action_time": 0.15,
             "animation_start": "shoot", "shoot_position": {"x": 0, "y": 60}}
    skill.update(extra)
    return skill


SKILLS = {
    BOLT: shot_skill({"proyectile": BOLT_SHOT}),
    ROCKET: shot_skill({"cooldown": 2.5, "proyectile": ROCKET_SHOT}),
    MORTAR: shot_skill({"cooldown": 3.0, "targets_flying_units": False, "proyectile": MORTAR_SHOT}),
    SPIKE: shot_skill({"key": "range_object", "cooldown": 2.0, "targets_flying_units": False,
                       "object": {"type": "sample_spikes", "layer": "decals"}}),
    QUAKE: shot_skill({"key": "range_damage", "range": 220, "cooldown": 3.0, "damage": 6, "damage_type": 2,
                       "targets_flying_units": False, "decal": QUAKE_CRACK, "fx": QUAKE_DUST,
                       "sound_action": {"id": "quake_rumble"}}),
}


def tower_settings(content, kind, skill):
    return {
        "cost": kind.cost,
        "animations": {"animations_file": kind.level1 + "_anim.plist"},
        "anchor": {"x": 0.5, "y": 0.1},
        "info": {"name": content.text("TOWER_%s_NAME" % kind.stem.upper(), kind.name)},
        "skills": [skill],
    }


def add_towers(content, sheet, skills, holder_type):
    """Each tower kind of skills (kind: its one skill) with its icon, ghost and shooting frames on the sheet,
    its settings among the proving grounds' towers, and a build site type offering them all; the kinds'
    animation files."""
    files = []
    towers = settings_file(content, "towers_settings.plist")
    grounds = towers.setdefault("proving_grounds", {})
    for kind, skill in skills.items():
        sheet.add(kind.icon, 48, 48, icon(kind))
        sheet.add(kind.ghost, 64, 72, tower(kind, alpha=120))
        files.append(kind_animations(content, sheet, kind, TOWER_ANIMATIONS, shooting(kind), "Levels"))
        grounds[kind.level1] = tower_settings(content, kind, skill)
    grounds[holder_type] = proving_holder(content, [
        {"action_type": "upgrade_tower", "action_key": kind.level1, "image": kind.icon, "ghost_image": kind.ghost}
        for kind in skills])
    return files


def shooting(kind):
    def painter(animation, index, frames):
        if animation == "shoot":
            return tower(kind, flash=max(0.0, 1.0 - index / 4.0))
        return tower(kind)
    return painter


def bolt(c):
    c.ellipse(c.w / 2, c.h / 2, c.w / 2 - 1, c.h / 2 - 1, (150, 200, 255, 220), (60, 110, 220), 1)
    c.line([(2, c.h / 2), (c.w - 2, c.h / 2)], (250, 250, 255), 1)


def rocket(c):
    c.rect(3, c.h / 2 - 2.5, c.w - 8, 5, (200, 200, 210), INK, 0.8, radius=1.5)
    c.polygon([(c.w - 5, c.h / 2 - 2.5), (c.w - 1, c.h / 2), (c.w - 5, c.h / 2 + 2.5)], (200, 50, 40), INK, 0.6)
    c.polygon([(0, c.h / 2), (4, c.h / 2 - 3), (4, c.h / 2 + 3)], (255, 180, 60, 220))


def shell(c):
    c.circle(c.w / 2, c.h / 2, c.w / 2 - 1, (60, 60, 66), INK, 1)
    c.circle(c.w / 2 - 2, c.h / 2 - 2, 2, (140, 140, 150))


def shadow(c):
    c.ellipse(c.w / 2, c.h / 2, c.w / 2 - 1, c.h / 2 - 1, (0, 0, 0, 150))


def spikes(animation, index, frames):
    """Spikes shooting up out of the ground and sinking back."""
    rise = math.sin(math.pi * (index + 1) / (frames + 1))

    def paint(c):
        ground = c.h - 3
        c.ellipse(c.w / 2, ground, c.w / 2 - 2, 3, (60, 45, 30, 150))
        for spike in range(5):
            x = 6 + spike * (c.w - 12) / 4
            top = ground - rise * (ground - 3 - (spike % 2) * 5)
            c.polygon([(x - 4, ground), (x, top), (x + 4, ground)], (190, 190, 200), INK, 0.8)
    return paint


def crack(c):
    c.line([(3, c.h / 2), (c.w / 3, c.h / 2 - 3), (c.w / 2, c.h / 2 + 2), (2 * c.w / 3, c.h / 2 - 2),
            (c.w - 3, c.h / 2 + 1)], (50, 40, 30, 200), 2)


def dust(c):
    for dx, dy, r in ((0.3, 0.6, 0.25), (0.55, 0.45, 0.3), (0.75, 0.62, 0.22)):
        c.circle(c.w * dx, c.h * dy, c.w * r, (190, 170, 130, 150))


def spark(c):
    c.star(c.w / 2, c.h / 2, c.w / 2 - 1, c.w / 5, points=6, fill=(200, 230, 255, 230))


def blast(c):
    c.circle(c.w / 2, c.h / 2, c.w / 2 - 1, (255, 170, 60, 160))
    c.star(c.w / 2, c.h / 2, c.w / 2 - 2, c.w / 5, points=8, fill=(255, 240, 180, 230))


def crater(c):
    c.ellipse(c.w / 2, c.h / 2, c.w / 2 - 2, c.h / 2 - 2, (70, 55, 40, 170), (40, 30, 20, 200), 1.2)


def crater_2(c):
    c.ellipse(c.w / 2, c.h / 2, c.w / 2 - 2, c.h / 2 - 2, (80, 60, 45, 170), (40, 30, 20, 200), 1.2)
    c.ellipse(c.w / 3, c.h / 2, c.w / 8, c.h / 5, (50, 40, 30, 190))


def sounds(content):
    content.sounds.add("bolt_hit", audio.tone([1760.0, 2217.0], 0.08, 0.3, sweep=0.5), "Fx/Towers/DarkArmy",
                       ("towers",))
    content.sounds.add("quake_rumble", audio.noise(0.4, 0.5, seed=17, smooth=0.95), "Fx/Towers/DarkArmy",
                       ("towers",))
    for name in ("bolt_hit", "quake_rumble"):
        content.sound_list(GAMEPLAY_LIST)[name] = True


def waves():
    """Three waves of grunts, the later two with cave bats, on the lower road."""
    return [road_wave([spawn("grunt", 6, 30)]), road_wave([spawn("bat", 3, 45), spawn("grunt", 6, 30)]),
            road_wave([spawn("grunt", 8, 24), spawn("bat", 3, 30)])]


def build(content):
    sheet = content.sheet(SHEET, "Gameplay/Levels")
    files = add_towers(content, sheet, SKILLS, HOLDER_TYPE)
    for name, w, h, painter in ((BOLT_FRAME, 14, 8, bolt), (ROCKET_FRAME, 18, 8, rocket), (SHELL_FRAME, 12, 12, shell),
                                (SHADOW_FRAME, 40, 18, shadow),
                                (CRACK_FRAME, 48, 12, crack), (DUST_FRAME, 40, 28, dust), (SPARK_FRAME, 18, 18, spark),
                                (BLAST_FRAME, 40, 40, blast), (CRATER_FRAME, 44, 20, crater),
                                (CRATER_FRAME_2, 44, 20, crater_2)):
        sheet.add(name, w, h, painter)
    figure_animations(content, sheet, "sample_spikes", {"explode": SPIKES_FRAMES}, (40, 24), spikes, SPIKES_FILE)
    files.append(SPIKES_FILE)
    sounds(content)

    commons = settings_file(content, "commons_settings.plist")
    commons["sample_bolt_spark"] = {"key": "fx_with_animation", "id": "sample_bolt_spark", "layer": "top", "single_frame": SPARK_FRAME,
                                    "destroy_with_duration": 0.1, "fadeout": 0.15}
    commons["sample_rocket_blast"] = {"key": "fx_with_animation", "layer": "top", "single_frame": BLAST_FRAME,
                                      "destroy_with_duration": 0.1, "fadeout": 0.2}
    commons["sample_crater"] = {"key": "decal_crater", "layer": "decals", "single_frame": CRATER_FRAME,
                                "delay": 2.0, "fadeout": 0.5}
    # The spikes strike the enemies over them as they come fully out.
    commons["sample_spikes"] = {"key": "fx_with_area_damage", "layer": "decals",
                                "animations": {"animations_file": SPIKES_FILE}, "action_time": 0.1, "area": 50,
                                "damage_min": 6, "damage_max": 10, "damage_type": 0, "army": 0}


    proving_ground(content, LEVEL, "Bullet ground", holder_types={index: HOLDER_TYPE for index in range(BULLET_HOLDERS)},
                   holders=HOLDERS, wave_list=waves())
    content.asset_group(GAME_LIST, ("level_%d" % LEVEL,), textures=[SHEET], animations=files)
