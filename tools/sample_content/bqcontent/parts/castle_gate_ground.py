"""The castle gate ground (level 153): the castle fight's last blows on the skill-ground template.

The castle is on the left: its door stands by the upper road's start, the king ("darur") before it; Dizezu
("dizezu") waits on the right, and the castle cannon by the lower road blocks towers from the first wave on.
Three waves of grunts walk the lower road. The fourth lets the demon out near the upper road's end, where it
stands 13.5 s after its entrance and then walks the road back towards the castle, and sends the king's mega
knight from the castle up that road to its drink. A knight that falls beyond node 25 sends the next one down the
fourth road (drawn over the upper one), up to three; when the last falls Dizezu's end cinematic clears the field, frees the blocked towers, the king and Dizezu speak, the door slams and the king
walks off. The demon then breaks the door: four blows, it leaves, Dizezu speaks and teleports from the right
into the castle, and the level is won. The fifth wave never comes in time. The demon felled on its road before
the door loses the level.

Coordinates are level points, y up, 1024 x 768 like the stage.
"""

import math

from .. import audio
from ..art import shade
from .castle_ground import SHEET as CASTLE_SHEET, SOUNDS as CASTLE_SOUNDS, TRAIL
from .gui import GAME_LIST
from .settings import settings_file
from .skill_ground import ROADS_Y, figure_animations, point, proving_ground, road_wave, roads, spawn
from .skill_ground_16 import BUBBLE
from .towers import ARCHERS, ARCHER_FILE, COMMON_SHEET, INK, MUZZLE_FLASH_FILE, RACE_SHEET
from .units import ANIMATIONS as BASIC, Kind, add_kind_frames, figure, unit_settings

LEVEL = 153
NAME = "castle gate ground"
SHEET = "castle_gate_ground"
FOLDER = "Levels"
SECTION = "castle_gate_ground"
SOUNDS = "sounds_castle_gate_ground.plist"
# The castle hall ground's list holds the spell's sounds (that module reads this one's list in turn).
HALL_SOUNDS = "sounds_darur_ground.plist"
ROAD = ROADS_Y[1]
# Archers by the lower road for the grunts; the cannon aims at them.
HOLDERS = ((300, 470), (520, 470), (740, 470), (420, 650))
DOOR = (150, ROAD + 60)
KING_AT = (80, ROAD + 100)
# Where the door break's teleporter opens beside Dizezu.
ALLY_AT = (948, 403)
CANNON, CANNON_2 = (80, 660), (190, 660)
# The demon comes out this many nodes before the upper road's end.
DEMON_NODE_FROM_END = 5
DEMON_WAVE = 4
# The fifth wave waits long enough for the fight to end first.
LONG_WAIT = 6000

KING_LINES = {"DARUR_END_CINEMATIC_1": "Shut the gate! The castle must not fall!"}
KING_SUMMON_LINES = {"DARUR_SUMMON_1": "A demon? My champion will drink and face it!"}
ALLY_SUMMON_LINES = {"DIZEZU_SUMMON_1": "Rise, demon, and walk to the castle!"}
ALLY_LINES = {"DIZEZU_END_CINEMATIC_1": "Your knights are gone, king. Nothing stands in the way now.",
              "DIZEZU_END_CINEMATIC_2": "The door is open. Let us go in."}
# The fight taunts' first lines are the castle hall ground's; the demon fight's lines are these.
FIGHT_LINES = {"DARUR_FIGHT_3": "Knights, hold the road!", "DIZEZU_FIGHT_3": "Forward, demon!"}
# The summon: armed by the fourth wave, the demon out five nodes before the upper road's end; the champion walks
# from node 20 and drinks at node 30.
SUMMON = {"key": "dizezu_demon_spawn", "id": "dizezu_demon_spawn", "enable_on_wave": DEMON_WAVE, "castle_node": 8,
          "drink_node": 30, "path": 1, "spawn_on_node": DEMON_NODE_FROM_END, "delay_to_spawn": 2,
          "cooldown_demon_power": 6}
SPELL = {"key": "dizezu_shoot", "id": "dizezu_shoot", "cooldown": 20, "range": 3000, "area_damage": 80,
         "damage_min": 10, "damage_max": 20}
ALLY_ANIMATIONS = {name: 3 for name in ("loopIn", "loop", "loopEnd", "charge1InRed", "charge1InGreen", "readyLoop",
                                        "readyLoopRed", "shot", "outRed", "outShot", "charingRedIdle")}
SUMMON_SKELETONS = {"demon_summon_decal": ((90, 40), (160, 40, 60, 200)),
                    "demon_summon_explotions": ((80, 90), (250, 120, 40, 230))}
DOOR_FRAMES = {"idle": 1, "break_lock": 6, "close": 6, "idle_closed": 2}
TELEPORTER_FRAMES = {"loopOut": 4, "loop": 4, "spawn": 8}
TELEPORTER_FILE = "dizezu_teleporter_animations.plist"
DOOR_FILE = "castle_gate_door_animations.plist"
COLOURS = {"door": (120, 84, 50), "lock": (230, 200, 80), "teleporter": (120, 200, 255)}

# A blow that fells the demon on the road (the runner's `modifier ally:1 modifier_castle_gate_strike`), for the run
# that loses the level before the door.
STRIKE = {"key": "instant_damage", "id": "castle_gate_strike", "damage": 1000, "damage_type": 1}
# The demon's own stun, the knights' knockback's, for 2 s (`modifier ally:1 modifier_castle_gate_retreat`): here the
# knights meet the demon beyond the node up to which they strike, so a script sends it back instead.
RETREAT = {"key": "stun_demon_dizezu", "id": "demon_retreat", "duration": 2}

# The cannon's shells block a tower until it is paid for, or until the end cinematic frees it.
PAY_BLOCK = {"key": "tower_block", "id": "tower_block_pay", "pay_to_remove": True, "force_tower_idle": True,
             "quickmenu": {"items": [{"action_type": "unblock_pay", "action_key": "tower_block_pay",
                                      "override_cost": 30, "image": "quickmenu_upgrade.png",
                                      "tooltip_key": "CASTLE_GATE_UNBLOCK"}]}}


def taunt(skill_id, lines, **extra):
    entry = {"key": "taunt", "id": skill_id, "type": 2, "tooltip_taunt_config": "taunt_boss", "taunt_sprite": BUBBLE,
             "tooltip_size": point(220, 0), "tooltip_anchor": point(0, 0), "position_unit_offset": point(50, 50),
             "text": sorted(lines)}
    entry.update(extra)
    return entry


UNITS = (
    Kind("castle_gate_darur", "King Darur", "block", (120, 60, 150), 36,
         {"army_type": 1, "walk_type": 2, "can_be_targeted": False, "health": 1000, "skulls": 0, "gold": 0,
          "skills": [taunt("taunt_end_cinematic", KING_LINES), taunt("taunt_end", KING_SUMMON_LINES),
                     taunt("taunt_fight", ["DARUR_FIGHT_1"], text3=["DARUR_FIGHT_3"])]}, FOLDER,
         dict(BASIC, taunt=4)),
    Kind("castle_gate_dizezu", "Dizezu", "block", (60, 150, 90), 30,
         {"army_type": 1, "walk_type": 2, "can_be_targeted": False, "health": 1000, "skulls": 0, "gold": 0,
          "skills": [taunt("taunt_end_cinematic", ALLY_LINES), taunt("taunt_end", ALLY_SUMMON_LINES),
                     taunt("taunt_fight", ["DIZEZU_FIGHT_1"], text3=["DIZEZU_FIGHT_3"]), dict(SPELL), dict(SUMMON),
                     {"key": "dizezu_end_cinematic", "id": "dizezu_end_cinematic", "type": 2}]}, FOLDER,
         dict(BASIC, **ALLY_ANIMATIONS)),
)


def speaker_frame(kind, animation, index, frames):
    """The figure at rest, its arms raised while it speaks."""
    rest = Kind(kind.key, kind.name, kind.shape, kind.colour, kind.size, kind.settings, kind.folder, {"idle": 1})
    base = figure(rest, "idle", 0)
    lift = 6 * index / max(1, frames - 1)

    def paint(c):
        base(c)
        c.line([(c.w / 2 - 10, 18 - lift), (c.w / 2 + 10, 18 - lift)], (220, 200, 120), 2)
    return paint


def door_frame(animation, index, frames):
    """The castle door: its lock bursts on "break_lock"; it swings shut on "close" and stays barred."""
    t = index / max(1, frames - 1)

    def paint(c):
        opening = {"break_lock": 0.3 * t, "close": 0.3 * (1 - t)}.get(animation, 0.0)
        c.rect(4, 4, c.w - 8, c.h - 6, (40, 30, 26), INK, 2, radius=6)
        c.rect(4 + opening * c.w, 4, (c.w - 8) * (1 - opening), c.h - 6, COLOURS["door"], INK, 2, radius=6)
        if animation == "idle_closed":
            c.line([(6, c.h / 2), (c.w - 6, c.h / 2)], INK, 4)
        if animation != "break_lock" or t < 0.5:
            c.circle(c.w / 2 + 10, c.h / 2, 5, COLOURS["lock"], INK, 1)
    return paint


def teleporter_frame(animation, index, frames):
    """A ring of light; it flares when something passes through."""
    def paint(c):
        pulse = 0.5 + 0.5 * math.sin(2 * math.pi * index / frames)
        grow = 1.0 + (0.4 * index / max(1, frames - 1) if animation == "spawn" else 0.1 * pulse)
        c.ellipse(c.w / 2, c.h * 0.8, c.w * 0.4 * grow, c.h * 0.12, shade(COLOURS["teleporter"], 0.8))
        c.ellipse(c.w / 2, c.h * 0.5, c.w * 0.25 * grow, c.h * 0.4, COLOURS["teleporter"] + (150,), INK, 1)
    return paint


def summon_skeleton(key):
    """One part that swells and fades over its "run"."""
    from .end_menus import place
    frames = [{"duration": 0.1, "events": [], "attachPoints": [],
               "parts": [{"name": key, "matrix": place(0.6 + 0.1 * i, 0.6 + 0.1 * i, 0, 0),
                          "alpha": round(1.0 - 0.1 * i, 2)}]} for i in range(8)]
    return {"parts": [{"name": key, "offsetX": 0, "offsetY": 0}], "partScaleCompensation": 1,
            "animations": [{"name": "run", "frames": frames}]}


def sounds(content):
    for name, track in (
            ("level16_demonboss_hitdoor", audio.noise(0.3, 0.45, release=0.15, seed=71, smooth=0.6)),
            ("level16_demonboss_lockbreak", audio.mix(audio.noise(0.4, 0.4, seed=72, smooth=0.3),
                                                      audio.tone([880.0], 0.2, 0.3, sweep=0.5))),
            ("level16_demonboss_teleport", audio.tone([330.0, 494.0], 0.5, 0.3, sweep=1.6)),
            ("level16_dizezu_teleport_out", audio.tone([660.0], 0.4, 0.3, sweep=0.6)),
            ("level16_dizezu_teleport_in", audio.tone([440.0], 0.4, 0.3, sweep=1.5)),
            ("level16_castledoor_slam", audio.noise(0.5, 0.5, release=0.3, seed=73, smooth=0.8)),
            ("level16_bossfight_dizezu_handsfire_loopstart", audio.tone([392.0], 0.3, 0.3, sweep=1.3)),
            ("level16_bossfight_dizezu_handsfireloop", audio.noise(1.0, 0.25, seed=74, smooth=0.9)),
            ("level16_bossfight_demon_spellandsummon", audio.mix(audio.noise(0.8, 0.4, seed=75, smooth=0.5),
                                                                 audio.tone([110.0], 0.8, 0.3, sweep=0.7))),
            ("level16_bossfight_paragongrow", audio.tone([196.0, 294.0], 0.6, 0.3, sweep=1.4))):
        content.sounds.add(name, track, "Fx/Levels", ("levels",))
        content.sound_list(SOUNDS, "Packs/Levels")[name] = True


def objects():
    cannon = {"key": "cannon_darur", "id": "cannon_darur", "position": point(*CANNON),
              "create_animations_on_init": True, "animations": {"animations_file": "castle_cannon_anim.plist"},
              "position2": point(*CANNON_2), "animations_chickens": {"animations_file": "castle_chicken_anim.plist"},
              "animations_explotion": {"animations_file": "castle_explosion_anim.plist"},
              "cooldown": 8, "cooldown_chickens": 4, "action_time": 0.5, "enable_on_wave": 1,
              "mega_knight_range": 300, "modifier": dict(PAY_BLOCK),
              "particle": {"cooldown": 0.05, "object": {"type": TRAIL}},
              "sound_load": {"id": "castle_cannon_load"}, "sound_fire": {"id": "castle_cannon_fire"},
              "sound_impact": {"id": "castle_cannon_impact"}}
    # Named one by one: a file's names end at their last underscore.
    door = {"id": "door", "position": point(*DOOR), "create_animations_on_init": True,
            "animations": {"items": [{"key": name, "name": "castle_gate_door_" + name} for name in sorted(DOOR_FRAMES)]}}

    def placed(kind, x, y):
        return {"type": kind, "id": kind.split("_")[-1], "is_unit": True, "army_type": 1, "add_on_init": True,
                "layer": "entities", "position": point(x, y)}
    return [cannon, door, placed(UNITS[0].key, *KING_AT), placed(UNITS[1].key, *ALLY_AT)]


def build(content):
    sheet = content.sheet(SHEET, "Gameplay/Levels")
    units = settings_file(content, "units_settings.plist").setdefault(SECTION, {})
    files = []
    for kind in UNITS:
        files.append(add_kind_frames(content, sheet, kind, speaker_frame))
        units[kind.key] = unit_settings(content, kind)
    figure_animations(content, sheet, "castle_gate_door", DOOR_FRAMES, (80, 100), door_frame, DOOR_FILE)
    figure_animations(content, sheet, "dizezu_teleporter", TELEPORTER_FRAMES, (70, 90), teleporter_frame,
                      TELEPORTER_FILE)
    files += [DOOR_FILE, TELEPORTER_FILE]
    for key, (size, colour) in sorted(SUMMON_SKELETONS.items()):
        sheet.add(key + ".png", size[0], size[1],
                  lambda c, colour=colour: c.ellipse(c.w / 2, c.h / 2, c.w / 2 - 2, c.h / 2 - 2, colour, INK, 1))
        content.plist("Animations/Levels/%s_animations.plist" % key, summon_skeleton(key))
        files.append("%s_animations.plist" % key)
    for lines in (KING_LINES, ALLY_LINES, FIGHT_LINES, KING_SUMMON_LINES, ALLY_SUMMON_LINES):
        for key, text in sorted(lines.items()):
            content.text(key, text)
    content.text("CASTLE_GATE_UNBLOCK", "Free the tower")
    settings_file(content, "commons_settings.plist")["modifier_castle_gate_strike"] = dict(STRIKE)
    settings_file(content, "commons_settings.plist")["modifier_castle_gate_retreat"] = dict(RETREAT)
    sounds(content)

    upper = roads()[1]
    waves = [road_wave([spawn("grunt", 2, 40)]), road_wave([spawn("grunt", 2, 40)]),
             road_wave([spawn("grunt", 2, 40)]), road_wave([spawn("grunt", 2, 40)]),
             dict(road_wave([spawn("grunt", 2, 40)]), interval=LONG_WAIT)]
    proving_ground(content, LEVEL, "Castle gate ground",
                   holder_types={index: ARCHERS.level1 for index in range(len(HOLDERS))}, holders=HOLDERS,
                   objects=objects(), wave_list=waves, more_paths=[roads()[0], roads()[0], upper])
    content.asset_group(GAME_LIST, ("common",), textures=[SHEET], animations=files)
    content.asset_group(GAME_LIST, ("level_%d" % LEVEL,), textures=[CASTLE_SHEET, RACE_SHEET, COMMON_SHEET],
                        animations=["castle_cannon_anim.plist", "castle_chicken_anim.plist",
                                    "castle_explosion_anim.plist", ARCHERS.level1 + "_anim.plist", ARCHER_FILE,
                                    MUZZLE_FLASH_FILE],
                        sounds=[SOUNDS, CASTLE_SOUNDS, HALL_SOUNDS])
