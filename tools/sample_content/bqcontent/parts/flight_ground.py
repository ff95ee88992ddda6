"""Flight ground (level 176): the towers whose shots are beams, steered missiles, boomerangs and gouts of
fire, on the skill-ground template with one road walked.

Four towers are built from the ground's own build sites: the beam tower's ray reaches from the tower to its
target, starts burning it after 0.5 s and splits its damage over three ticks in its 2 s, a glow riding on the
target, and fades out at its end; the seeker tower's missiles are kicked upwards at launch and steer in to
arrive, slowing near the target, over a shadow on the ground; the boomerang tower's boomerang flies past its
target and back, striking every walker in its way once out and once back (twice as hard), and stuns them for a
second; the flame tower's fire leaves in five flames 0.1 s apart that burn where they land. Grunts and cave
bats walk the lower road.
"""

from .. import audio
from .bullet_ground import add_towers, waves
from .gui import GAME_LIST
from .settings import settings_file
from .skill_ground import ROADS_Y, figure_animations, proving_ground
from .sounds import GAMEPLAY_LIST
from .towers import INK, TowerKind

LEVEL = 176
NAME = "flight ground"
SHEET = "flight_ground"
ROAD = ROADS_Y[0]
HOLDERS = ((160, ROAD - 70), (360, ROAD + 70), (560, ROAD - 70), (760, ROAD + 70), (900, ROAD - 70),
           (420, ROADS_Y[1] + 70))
HOLDER_TYPE = "sample_flight_holder"
FLIGHT_HOLDERS = 4

BEAM = TowerKind("", "beam_tower", "Beam Tower", "L", (90, 80, 160), "mage", 70, "beam_tower_1")
SEEKER = TowerKind("", "seeker_tower", "Seeker Tower", "S", (110, 120, 130), "rocket", 80, "seeker_tower_1")
BOOMERANG = TowerKind("", "boomerang_tower", "Boomerang Tower", "B", (150, 110, 60), "hut", 80, "boomerang_tower_1")
FLAME = TowerKind("", "flame_tower", "Flame Tower", "F", (170, 70, 40), "tall", 80, "flame_tower_1")

BEAM_FILE = "sample_beam_anim.plist"
BEAM_FRAMES = {"travel": 2, "out": 3}
FLAME_FILE = "sample_flame_anim.plist"
FLAME_FRAMES = {"travel": 4}
GLOW_FRAME = "sample_beam_glow.png"
MISSILE_FRAME = "sample_seeker.png"
MISSILE_SHADOW = "sample_seeker_shadow.png"
BOOMERANG_FRAME = "sample_boomerang.png"
TRAIL_FRAME = "sample_boomerang_trail.png"
STRIKE_FRAME = "sample_boomerang_strike.png"
BURST_FRAME = "sample_flame_burst.png"
SCORCH_FRAME = "sample_flame_scorch.png"
BOOMERANG_SKILL = "boomerang_throw"

BEAM_SHOT = {"type": "ray", "duration": 2, "hit_time": 0.5, "damage_min": 30, "damage_max": 60, "damage_type": 1,
             "rotation": {"type": 1}, "animations": {"animations_file": BEAM_FILE}, "animation_out": "out",
             "use_hit_pos_flying_unit": True, "destroy_on_death": True, "travel_sound": "beam_hum",
             "hit": {"type": "sample_beam_glow", "controlled_by_projectile": True, "layer": "top"}}
SEEKER_SHOT = {"type": "with_force", "max_speed": 8, "slowing_distance": 100, "force_multiplier": 60,
               "max_force": 60, "towards_unit": True, "damage_min": 8, "damage_max": 12, "damage_type": 0,
               "impulse": {"duration": 0.5, "x": 240, "y": 240, "z": 120, "always_up": True},
               "shadow_frame": MISSILE_SHADOW, "animations": {"fixed_frame": MISSILE_FRAME}, "rotation": {"type": 1},
               "hit": {"type": "sample_boomerang_strike", "layer": "top"}, "release_sound": "bomb_release"}
BOOMERANG_SHOT = {"type": "boomerang", "speed": 300, "offset_speed": 70, "offset_destination": 20, "range": 70,
                  "damage_tick": 0, "damage_return_mult": 2, "damage_min": 4, "damage_max": 6, "damage_type": 0,
                  "warn_skill": BOOMERANG_SKILL, "animations": {"fixed_frame": BOOMERANG_FRAME},
                  "rotation": {"type": 2, "angle": 900}, "particle_boomerang": TRAIL_FRAME,
                  "hit": {"type": "sample_boomerang_strike", "layer": "top"},
                  "modifier": {"id": "stun", "key": "stun", "duration": 1}}
FLAME_SHOT = {"type": "flame", "flames": 5, "delay_betweeen_flames": 0.1, "travel_duration": 30, "damage_area": 45,
              "damage_min": 5, "damage_max": 8, "damage_type": 1, "explode_units": False,
              "animations": {"animations_file": FLAME_FILE}, "scale_flame_init": 0.5, "scale_flame": 1.2,
              "scale_flame_time": 0.3, "hit": {"type": "sample_flame_burst", "use_position_floor": True, "layer": "top"},
              "decal": {"type": "sample_flame_scorch"}}


def shot_skill(extra):
    skill = {"key": "range", "main": True, "range": 300, "cooldown": 1.5, "action_time": 0.15,
             "animation_start": "shoot", "shoot_position": {"x": 0, "y": 60}}
    skill.update(extra)
    return skill


SKILLS = {
    BEAM: shot_skill({"cooldown": 2.5, "proyectile": BEAM_SHOT}),
    SEEKER: shot_skill({"proyectile": SEEKER_SHOT}),
    BOOMERANG: shot_skill({"id": BOOMERANG_SKILL, "cooldown": 0.5, "range": 260, "targets_flying_units": False,
                           "shooter_as_end": True, "proyectile": BOOMERANG_SHOT}),
    FLAME: shot_skill({"range": 240, "cooldown": 2.0, "proyectile": FLAME_SHOT}),
}


def beam(animation, index, frames):
    """A violet beam along its length; it thins and fades as it goes out."""
    def paint(c):
        fade = 1.0 - (index + 1) / (frames + 1) if animation == "out" else 1.0
        half = (c.h / 2 - 1) * fade
        c.rect(0, c.h / 2 - half, c.w, 2 * half, (170, 120, 255, int(200 * fade)))
        c.line([(0, c.h / 2), (c.w, c.h / 2)], (250, 240, 255, int(255 * fade)), 1 + index % 2)
    return paint


def flame(animation, index, frames):
    """A tongue of fire that flickers."""
    def paint(c):
        lick = 2 * (index % 2)
        c.ellipse(c.w / 2, c.h / 2 + 2, c.w / 2 - 2, c.h / 2 - 3 - lick, (240, 110, 30, 210))
        c.ellipse(c.w / 2, c.h / 2 + 3, c.w / 4, c.h / 4, (255, 220, 90, 230))
    return paint


def glow(c):
    c.circle(c.w / 2, c.h / 2, c.w / 2 - 1, (200, 150, 255, 120))
    c.circle(c.w / 2, c.h / 2, c.w / 4, (250, 240, 255, 200))


def missile(c):
    c.rect(2, c.h / 2 - 2, c.w - 6, 4, (150, 160, 170), INK, 0.8, radius=1.5)
    c.polygon([(c.w - 4, c.h / 2 - 2), (c.w, c.h / 2), (c.w - 4, c.h / 2 + 2)], (230, 200, 60), INK, 0.5)


def missile_shadow(c):
    c.ellipse(c.w / 2, c.h / 2, c.w / 2 - 1, c.h / 2 - 1, (0, 0, 0, 110))


def boomerang(c):
    c.polygon([(2, c.h - 3), (c.w / 2, 2), (c.w - 2, c.h - 3), (c.w / 2, c.h / 2)], (170, 120, 60), INK, 1)


def trail(c):
    c.rect(0, c.h / 2 - 1.5, c.w, 3, (240, 220, 160, 110))


def strike(c):
    c.star(c.w / 2, c.h / 2, c.w / 2 - 1, c.w / 5, points=5, fill=(255, 240, 200, 230))


def burst(c):
    c.circle(c.w / 2, c.h / 2, c.w / 2 - 1, (255, 130, 40, 170))
    c.circle(c.w / 2, c.h / 2, c.w / 4, (255, 230, 120, 220))


def scorch(c):
    c.ellipse(c.w / 2, c.h / 2, c.w / 2 - 2, c.h / 2 - 2, (50, 30, 20, 160))


def build(content):
    sheet = content.sheet(SHEET, "Gameplay/Levels")
    files = add_towers(content, sheet, SKILLS, HOLDER_TYPE)
    figure_animations(content, sheet, "sample_beam", BEAM_FRAMES, (32, 8), beam, BEAM_FILE)
    figure_animations(content, sheet, "sample_flame", FLAME_FRAMES, (20, 20), flame, FLAME_FILE)
    files += [BEAM_FILE, FLAME_FILE]
    for name, w, h, painter in ((GLOW_FRAME, 20, 20, glow), (MISSILE_FRAME, 14, 6, missile),
                                (MISSILE_SHADOW, 14, 6, missile_shadow), (BOOMERANG_FRAME, 16, 12, boomerang),
                                (TRAIL_FRAME, 40, 6, trail), (STRIKE_FRAME, 16, 16, strike),
                                (BURST_FRAME, 36, 36, burst), (SCORCH_FRAME, 40, 18, scorch)):
        sheet.add(name, w, h, painter)
    content.sounds.add("beam_hum", audio.tone([220.0, 330.0], 0.5, 0.25), "Fx/Towers/DarkArmy", ("towers",))
    content.sound_list(GAMEPLAY_LIST)["beam_hum"] = True

    commons = settings_file(content, "commons_settings.plist")
    # The glow stays on its target until the beam that drags it ends.
    commons["sample_beam_glow"] = {"key": "fx_with_animation", "id": "sample_beam_glow", "layer": "top",
                                   "single_frame": GLOW_FRAME, "destroy_after_anim": False}
    commons["sample_boomerang_strike"] = {"key": "fx_with_animation", "id": "sample_boomerang_strike", "layer": "top",
                                          "single_frame": STRIKE_FRAME, "destroy_with_duration": 0.1, "fadeout": 0.1}
    commons["sample_flame_burst"] = {"key": "fx_with_animation", "id": "sample_flame_burst", "layer": "top",
                                     "single_frame": BURST_FRAME, "destroy_with_duration": 0.1, "fadeout": 0.2}
    commons["sample_flame_scorch"] = {"key": "decal_hole", "id": "sample_flame_scorch", "layer": "decals",
                                      "single_frame": SCORCH_FRAME, "delay": 1.5, "fadeout": 0.5}


    proving_ground(content, LEVEL, "Flight ground", holder_types={index: HOLDER_TYPE for index in range(FLIGHT_HOLDERS)},
                   holders=HOLDERS, wave_list=waves())
    content.asset_group(GAME_LIST, ("level_%d" % LEVEL,), textures=[SHEET], animations=files)
