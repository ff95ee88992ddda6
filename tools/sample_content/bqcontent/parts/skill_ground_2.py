"""Skill ground 2 (level 111): the tower animation skills, on the skill-ground template with its holders a
short way off the two roads, so the towers reach them.

The player's arrow tower (its two archers take turns, aim up or down, flash at each shot and stand down to
"idleDown" after a quiet while) is built on a plain holder; the sample mortar on the mortar holder, whose
menu offers it. The mortar's gunner raises the tube ("shootUpIn" / "shootDownIn"), holds it while the shell
flies and lowers it ("...Out") when the shell lands and warns the shot, which ends it; it never aims at
flying units. The waves bring grunts, a cave bat and a warded grunt that refuses the poison.
"""

from .gui import GAME_LIST
from .settings import settings_file
from .skill_ground import ROADS_Y, figure_animations, proving_ground
from .towers import BOMB_FRAME, INK, TowerKind, icon, proving_holder, tower

LEVEL = 111
NAME = "skill ground 2"
SHEET = "skill_ground_2"
# Two holders a little below the lower road, two above the upper one, two between them and the far ends.
HOLDERS = ((300, ROADS_Y[0] - 70), (560, ROADS_Y[0] - 70), (820, ROADS_Y[0] + 70), (300, ROADS_Y[1] + 70),
           (560, ROADS_Y[1] + 70), (820, ROADS_Y[1] - 70))
MORTAR_HOLDER = 1
MORTAR = TowerKind("", "sample_mortar", "Sample Mortar", "M", (110, 100, 90), "hut", 90, "sample_mortar_tower")
MORTAR_HOLDER_TYPE = "sample_mortar_holder"
GUNNER_FILE = "sample_mortar_gunner_anim.plist"
# The gunner's poses: frames each. The "In" half raises the tube and holds; the "Out" half lowers it.
GUNNER_ANIMATIONS = {"idleDown": 2, "idleUp": 2, "shootDownIn": 4, "shootDownOut": 4, "shootUpIn": 4,
                     "shootUpOut": 4}
MORTAR_SKILL = "mortar_shot"
WAVE_INTERVAL = 300   # frames of 1/30 s: 10 s countdown


def gunner(pose, index, frames):
    """A squat gunner behind a tube that rises towards the sky (Up) or levels towards the road (Down)."""
    def paint(c):
        cx, ground = c.w / 2, c.h - 2
        up = "Up" in pose
        if pose.endswith("In"):
            lift = (index + 1) / frames
        elif pose.endswith("Out"):
            lift = 1.0 - (index + 1) / frames
        else:
            lift = 0.0
        c.ellipse(cx, ground, 8, 2, (40, 30, 20, 120))
        c.rect(cx - 5, ground - 13, 10, 11, (120, 90, 60), INK, 1.0, radius=2)
        c.circle(cx, ground - 16, 4, (220, 190, 150), INK, 1.0)
        # The tube: its mouth climbs with the lift, higher for the up poses.
        mouth_y = ground - 8 - lift * (16 if up else 9)
        c.line([(cx + 2, ground - 6), (cx - 9, mouth_y)], (60, 60, 70), 4)
        if pose.endswith("Out") and index == 0:
            c.circle(cx - 9, mouth_y, 3, (255, 220, 120))
    return paint


def mortar_settings(content):
    shell = {"type": "parabole", "t1": 30, "step": 30, "g": -2.5, "towards_floor": True, "damage_area": 60,
             "damage_min": 6, "damage_max": 10, "damage_type": 2, "explode_units": False,
             "animations": {"fixed_frame": BOMB_FRAME}, "rotation": {"type": 2, "angle": 360},
             "release_sound": "bomb_release", "warn_skill": MORTAR_SKILL}
    shot = {"key": "range", "id": MORTAR_SKILL, "main": True, "range": 340, "cooldown": 2.0, "action_time": 0.2,
            "animation_shooter": "shoot", "animation_shooter_updown": True, "animation_shooter_inout": True,
            "shooter_as_end": True, "targets_flying_units": False, "proyectile": shell}
    figure = {"position": {"x": 0, "y": 34}, "anchor": {"x": 0.5, "y": 0.0},
              "animations": {"animations_file": GUNNER_FILE}, "flip_on_shoot": True,
              "shoot_position": {"x": -9, "y": 44}, "shoot_position_flipped": {"x": 9, "y": 44},
              "shoot_position_up": {"x": -9, "y": 52}, "shoot_position_up_flipped": {"x": 9, "y": 52}}
    return {
        "cost": MORTAR.cost,
        "single_frame": MORTAR.frame,
        "anchor": {"x": 0.5, "y": 0.1},
        "info": {"name": content.text("TOWER_SAMPLE_MORTAR_NAME", MORTAR.name)},
        "shooters": [figure],
        "skills": [shot, {"key": "idle_shooters", "cooldown": 2}],
    }


def waves():
    def spawn(enemy, count, gap):
        return {"enemy": enemy, "cant": count, "interval": gap, "interval_next_spawn": 0}

    def wave(road):
        return {"interval": WAVE_INTERVAL, "flagDelay": 60,
                "subwaves": [{"interval": 0, "path_index": road,
                              "spawns": [spawn("grunt", 3, 45), spawn("bat", 1, 0), spawn("warded_grunt", 1, 0),
                                         spawn("grunt", 2, 60)]}]}
    return [wave(0), wave(1)]


def build(content):
    sheet = content.sheet(SHEET, "Gameplay/Levels")
    sheet.add(MORTAR.frame, 64, 72, tower(MORTAR))
    sheet.add(MORTAR.icon, 48, 48, icon(MORTAR))
    sheet.add(MORTAR.ghost, 64, 72, tower(MORTAR, alpha=120))
    figure_animations(content, sheet, "sample_mortar_gunner", GUNNER_ANIMATIONS, (26, 30), gunner, GUNNER_FILE)

    towers = settings_file(content, "towers_settings.plist")
    grounds = towers.setdefault("proving_grounds", {})
    grounds[MORTAR.level1] = mortar_settings(content)
    grounds[MORTAR_HOLDER_TYPE] = proving_holder(content, [
        {"action_type": "upgrade_tower", "action_key": MORTAR.level1, "image": MORTAR.icon,
         "ghost_image": MORTAR.ghost}])

    proving_ground(content, LEVEL, "Skill ground 2", holder_types={MORTAR_HOLDER: MORTAR_HOLDER_TYPE},
                   holders=HOLDERS, wave_list=waves())
    content.asset_group(GAME_LIST, ("level_%d" % LEVEL,), textures=[SHEET], animations=[GUNNER_FILE])
