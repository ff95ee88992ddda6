"""The block ground (level 191): towers put out of action and units lifted, turned, sent back, swapped to the
other side or led through a tunnel, on the skill-ground template.

A build site stands by the upper road. Ice witches walk it and, once in reach, freeze the nearest tower solid for 20 s
(tinted icy, no shots); three taps on the frozen tower break the ice (a shard burst at each tap, an achievement
step at the third). On the lower road a tunnel swallows the grunts at its mouth and lets them out 30 nodes
further on a second later. The commons hold a sample of every other tower and unit kind of this family for the
level runner's "modifier" command: a block that is paid off from its own menu, the exploding cannon block, the
roots that slow a tower, levitation, a polymorph into a sheep that turns back after 5 s, intimidation and the
army swap.
"""

import math

from .gui import GAME_LIST
from .settings import WALK_PATH, settings_file
from .skill_ground import ROADS_Y, point, proving_ground, road_wave, spawn
from .towers import ARCHERS, ARCHER_FILE, COMMON_SHEET, INK, MUZZLE_FLASH_FILE, RACE_SHEET, proving_holder
from .units import ANIMATIONS as BASIC, SHADOW_FRAME, Kind, add_kind_frames, figure, unit_settings

LEVEL = 191
NAME = "block ground"
SHEET = "block_ground"
FOLDER = "Levels"
SECTION = "block_ground"
UPPER, LOWER = ROADS_Y[0], ROADS_Y[1]
HOLDER_TYPE = "sample_block_holder"
# One build site beside the upper road, well inside the witch's reach: the nearest tower she finds.
HOLDERS = ((520, UPPER - 60),)
CAST_FRAMES = 8
BURST_FRAMES = 5
# Breaking the ice counts as holding out at a gate.
ICE_BREAKER = "BQ7_ACHIEVEMENT_HODOR"
SHARD_FRAME = "sample_ice_shard_%04d.png"
CRACK_FRAME = "sample_block_crack_%04d.png"
TUNNEL_FRAME = "sample_tunnel_mouth.png"
# The tunnel on the lower road: its mouth (nodes 40 to 42) and where it comes out.
TUNNEL_FROM, TUNNEL_TO = 40, 70

SHARDS = {"key": "fx_with_animation", "id": "sample_ice_shards",
          "animations": {"items": [{"key": "run", "name": "sample_ice_shard"}]}}
ICE_BLOCK = {"key": "tower_block", "id": "ice_witch_block", "touches_to_remove": 3, "shader": True,
             "fx_on_touch": {"type": "sample_ice_shards"}, "achievement_on_touch": ICE_BREAKER, "duration": 20}
FREEZE_TOWER = {"key": "tower_modifier", "id": "tower_modifier", "main": True, "cooldown": 60, "range": 250, "max_towers": 1,
                "modifier": dict(ICE_BLOCK), "animation_start": "cast", "action_time": 0.2}
TUNNEL = {"key": "change_node", "id": "tunnel", "from": TUNNEL_FROM, "to": TUNNEL_TO, "stop_movement": True,
          "duration": 1}

# The samples of the family for the runner's "modifier" command.
PAY_BLOCK = {"key": "tower_block", "id": "paid_block", "pay_to_remove": True, "force_tower_idle": True,
             "quickmenu": {"items": [{"action_type": "unblock_pay", "action_key": "paid_block", "override_cost": 25,
                                      "image": "quickmenu_upgrade.png", "tooltip_key": "BLOCK_GROUND_UNBLOCK"}]}}
SHEEP_GROUP = "modifier_sample_polymorph"
SAMPLES = {
    "tower_block": PAY_BLOCK,
    "tower_block_brea": {"key": "tower_block_brea", "duration": 3,
                         "animations_explotion": {"items": [{"key": "run", "name": "sample_block_crack"}]}},
    "tower_block_halloween_roots": {"key": "tower_block_halloween_roots", "cooldown_multiplier": [3, 2],
                                    "duration": 6, "quickmenu": {"items": []}},
    "levitate": {"key": "levitate", "duration": 3},
    # The sheep's figure comes with the polymorph on levels whose own groups lack it.
    "polymorph": {"key": "polymorph", "new_unit": "sheep", "percentage_health": 0.5, "assets_group": SHEEP_GROUP,
                  "polymorph_modifier": {"key": "polymorph", "id": "polymorph", "duration": 5}},
    "intimidation": {"key": "intimidation", "speed_factor": [0.5, 0.4], "duration": 4},
    "swap_army": {"key": "swap_army", "duration": 5},
    "change_node": dict(TUNNEL),
}


def enemy(key, name, shape, colour, size, health, speed, skills, casts=None):
    settings = {"health": health, "armor": 0, "speed": speed, "skulls": 1, "gold": 10, "walk_type": WALK_PATH,
                "block_x_position": 10, "life_bar": {"x": 0, "y": int(size * 1.4), "size": 1},
                "shadow": {"sprite": SHADOW_FRAME}, "height": 0, "skills": skills}
    return Kind(key, name, shape, colour, size, settings, FOLDER, dict(BASIC, **(casts or {})))


UNITS = (
    enemy("ice_witch", "Ice Witch", "round", (150, 190, 230), 28, 120, 28, [FREEZE_TOWER], {"cast": CAST_FRAMES}),
    # What a polymorph makes of an enemy: a sheep of the player's side that stands where it was changed.
    Kind("sheep", "Sheep", "round", (235, 235, 225), 22,
         {"health": 40, "armor": 0, "speed": 30, "skulls": 0, "gold": 0, "walk_type": 0, "block_type": 2,
          "life_bar": {"x": 0, "y": 30, "size": 1}, "shadow": {"sprite": SHADOW_FRAME}, "skills": []},
         FOLDER, dict(BASIC)),
)


def cast_frame(kind, animation, index, frames):
    """The witch at rest with a cold glow swelling over her hand."""
    rest = Kind(kind.key, kind.name, kind.shape, kind.colour, kind.size, kind.settings, kind.folder, {"idle": 1})
    base = figure(rest, "idle", 0)
    t = index / max(1, frames - 1)

    def paint(c):
        base(c)
        radius = 2 + 7 * math.sin(math.pi * t)
        c.circle(c.w / 2 + kind.size * 0.3, c.h - 3 - kind.size * 0.8, radius, (170, 220, 255, 210), INK, 0.8)
    return paint


def shard(index):
    """Ice splinters flying apart from a tap."""
    def paint(c):
        progress = (index + 1) / BURST_FRAMES
        for ray in range(5):
            angle = 2 * math.pi * ray / 5 + 0.3
            x = c.w / 2 + math.cos(angle) * c.w * 0.4 * progress
            y = c.h / 2 + math.sin(angle) * c.h * 0.4 * progress
            c.polygon([(x - 2, y), (x, y - 4), (x + 2, y), (x, y + 4)], (200, 235, 255, int(240 * (1.2 - progress))),
                      (60, 120, 180), 0.6)
    return paint


def crack(index):
    """A cannon's block bursting: a ring of smoke that widens and fades."""
    def paint(c):
        progress = (index + 1) / BURST_FRAMES
        alpha = int(220 * (1 - progress * 0.7))
        c.ellipse(c.w / 2, c.h / 2, c.w / 2 * progress, c.h / 2 * progress, (120, 110, 100, alpha), INK, 1.2)
    return paint


def tunnel_mouth(c):
    c.ellipse(c.w / 2, c.h / 2, c.w / 2 - 2, c.h / 2 - 2, (40, 30, 25), (90, 80, 70), 3)


def waves():
    """Ice witches and grunts on the upper road, grunts through the tunnel on the lower one."""
    return [road_wave([spawn("ice_witch", 1, 0), spawn("grunt", 3, 60)]),
            road_wave([spawn("grunt", 3, 45)], 1)]


def build(content):
    sheet = content.sheet(SHEET, "Gameplay/Levels")
    for index in range(BURST_FRAMES):
        sheet.add(SHARD_FRAME % (index + 1), 40, 40, shard(index))
        sheet.add(CRACK_FRAME % (index + 1), 60, 44, crack(index))
    sheet.add(TUNNEL_FRAME, 50, 36, tunnel_mouth)
    content.plist("Animations/Fx/sample_block_fx_anim.plist", {"animations": {
        "sample_ice_shard": {"prefix": "sample_ice_shard", "fromIndex": 1, "toIndex": BURST_FRAMES},
        "sample_block_crack": {"prefix": "sample_block_crack", "fromIndex": 1, "toIndex": BURST_FRAMES}}})
    units = settings_file(content, "units_settings.plist").setdefault(SECTION, {})
    files = []
    for kind in UNITS:
        files.append(add_kind_frames(content, sheet, kind, cast_frame))
        units[kind.key] = unit_settings(content, kind)

    content.text("BLOCK_GROUND_UNBLOCK_TITLE", "Break the ice")
    content.text("BLOCK_GROUND_UNBLOCK_DESCRIPTION", "Pay to free this tower at once.")
    commons = settings_file(content, "commons_settings.plist")
    commons["sample_ice_shards"] = dict(SHARDS)
    for key, sample in SAMPLES.items():
        commons["modifier_sample_" + key] = dict(sample)

    towers = settings_file(content, "towers_settings.plist")
    towers.setdefault("proving_grounds", {})[HOLDER_TYPE] = proving_holder(content, [
        {"action_type": "upgrade_tower", "action_key": ARCHERS.level1, "image": ARCHERS.icon,
         "ghost_image": ARCHERS.ghost}])
    mouth = {"type": "sample_tunnel_mouth", "position": point(-40 + TUNNEL_FROM * 7, LOWER)}
    commons["sample_tunnel_mouth"] = {"key": "fx_with_animation", "single_frame": TUNNEL_FRAME,
                                      "destroy_after_anim": False, "layer": "decals"}
    tunnel = {"start": TUNNEL_FROM, "end": TUNNEL_FROM + 2, "modifier": dict(TUNNEL)}
    proving_ground(content, LEVEL, "Block ground", holder_types={index: HOLDER_TYPE for index in range(len(HOLDERS))},
                   holders=HOLDERS, objects=[mouth], wave_list=waves(), path_metadata={1: {"segments": [tunnel]}})
    content.asset_group(GAME_LIST, ("common",), textures=[SHEET],
                        animations=files + ["sample_block_fx_anim.plist"])
    sheep = next(file for kind, file in zip(UNITS, files) if kind.key == "sheep")
    content.asset_group(GAME_LIST, (SHEEP_GROUP,), textures=[SHEET], animations=[sheep])
    content.asset_group(GAME_LIST, ("level_%d" % LEVEL,), textures=[RACE_SHEET, COMMON_SHEET],
                        animations=[ARCHERS.level1 + "_anim.plist", ARCHER_FILE, MUZZLE_FLASH_FILE])
