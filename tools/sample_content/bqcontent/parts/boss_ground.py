"""Boss ground (level 124): the units that draw themselves in pieces, on the skill-ground template.

Gryphons fly the lower road, each a body with its front drawn over it and a rider on its back; the viking
dragon follows, a boss with a shadow, a front and a rider of its own, that can take off to its flying height
and land again; the mega dragon walks the upper road breathing six flames, its stun and damaged looks drawn
and its spikes ready; the demon comes last on the upper road, and a mega knight waits for it by the road: his
blows knock the demon back along the road, and the demon's punch holds him still until it lands. The build
sites offer the arrow and the bomb tower.
"""

import math

from ..art import shade
from .gui import GAME_LIST
from .settings import WALK_PATH, settings_file
from .skill_ground import ROADS_Y, point, proving_ground, road_wave, spawn
from .towers import (ARCHERS, ARCHER_FILE, BOMBS, COMMON_SHEET, INK, MUZZLE_FLASH_FILE, RACE_SHEET,
                     proving_holder)

LEVEL = 124
NAME = "boss ground"
SHEET = "boss_ground"
HOLDER_TYPE = "sample_boss_holder"
FOLDER = "Animations/Enemies/Zidadez/"
SHADOW_FRAME = "boss_ground_shadow.png"
# Three build sites beside each road, close enough for an arrow tower's reach.
HOLDERS = ((200, ROADS_Y[0] - 70), (450, ROADS_Y[0] + 70), (700, ROADS_Y[0] - 70),
           (300, ROADS_Y[1] + 70), (550, ROADS_Y[1] - 70), (800, ROADS_Y[1] + 70))
KNIGHT_POSITION = (700, ROADS_Y[1] + 40)
HERO = (900, ROADS_Y[1] + 20)

GRYPHON = "griffin_bombardier"
VIKING = "viking_boss_dragon"
MEGA = "mega_boss_dragon"
DEMON = "demon_dizezu"
KNIGHT = "mega_knight"

STUN_PARTS = ("toStunned", "stunned", "toIdle")
# A knight's blow knocks the demon five nodes back, retreating in dust while it slides and coming out of its
# retreat after; he strikes only before node 60.
KNOCKBACK = {"key": "megaknight_knockback", "id": "megaknight_knockback", "nodes_move": -5, "node_limit": 60,
             "cooldown": 2, "modifier": {"id": "knockback", "key": "stun_demon_dizezu", "duration": 0.5},
             "animation_start": "attack", "animation_loop": "idle", "loop_duration": 0.3, "animation_end": "attack",
             "action_time": 0.3, "delay_to_end": 0.2}
# The demon's punch holds a knight still until it lands, or cuts a knockback short.
PUNCH = {"key": "demon_dizezu_punch", "id": "demon_dizezu_punch", "cooldown": 4, "range": 140, "max_units": 2,
         "area_damage": {"damage_min": 20, "damage_max": 30}, "animation_start": "punch", "action_time": 0.3}
# The castle's last fight, from the fourth wave on (the grounds that show these units as soldiers and enemies
# have three waves): the demon breaks the castle door near its road's start; a knight that falls beyond node 25
# sends the next of three, the last one starts Dizezu's end cinematic.
BREAK_DOOR = {"key": "demon_dizezu_break_door", "id": "demon_dizezu_break_door", "wave_start": 4,
              "hit_fx": {"key": "fx_with_animation", "layer": "entities",
                         "animations": {"animations_file": "demon_dizezu_door_hit_animations.plist"}}}
GUARD_CHAIN = {"key": "darur_guard_spawn", "id": "darur_guard_spawn", "wave_start": 4, "max_node": 25,
               "max_spawns": 3,
               "spawner": {"key": "darur_guard_spawn", "delay": 1, "layer": "entities"}}
# The demon rises out of its summon (the castle's scene holds it 13.5 s after); from the fourth wave on its death
# loses the level until the door break takes this away.
DEMON_ENTRANCE = {"key": "spawn", "id": "spawn", "animation": "spawn"}
# The demon's way out of the retreat its stun plays; only the stun's end starts it.
RETREAT_OUT = {"key": "unit_animation", "id": "demon_dizezu_retreat_out", "type": 2, "animation_start": "retreatOut"}
# The demon's fire, which only Dizezu's order starts (his spell in demon mode): a blast on the enemies around it.
FIRE = {"key": "multiple_targets_on_area", "id": "demon_dizezu_fire", "type": 2, "range": 160, "max_units": 4,
        "area_damage": {"damage_min": 20, "damage_max": 30}, "animation_start": "punch", "action_time": 0.3}
DUST_FILE = "demon_dust_animations.plist"
DEFEAT = {"key": "defeat_on_death", "id": "defeat_on_death", "wave_start": 4, "delay": 0.5}
DAMAGE_LOOKS = ("", "Damage1", "Damage2")
BREATH_FILE = "mega_boss_dragon_breath_%d_animations.plist"
SPIKES = ("asset_spikes_over_boss_damage1.png", "asset_spikes_over_boss_damage2.png")
DEMON_ICON_FILE = "demon_progress_bar_icon_demon_animations.plist"
DEMON_BAR_FRAMES = {"demon_progress_bar_base.png": (380, 30), "demon_progress_bar_0001.png": (330, 12),
                    "demon_progress_bar_0002.png": (340, 16), "demon_progress_bar_icon_castle.png": (22, 24)}


# --- painters ----------------------------------------------------------------------------------------------

def lift(animation, index, frames):
    """How far a frame's figure is raised: wings beat on the walk, rise on "toFly", settle on "outFly"."""
    t = index / max(1, frames - 1)
    return {"walk": 3 * math.sin(math.pi * t), "toFly": 8 * t, "outFly": 8 * (1 - t),
            "attackLoop": 3 * math.sin(2 * math.pi * t)}.get(animation, 0.0)


def beast(colour, label):
    """A winged body seen from the side; dying it sinks and fades."""
    def frames(animation, index, count):
        def paint(c):
            alpha = int(255 * (1 - 0.6 * (index + 1) / count)) if animation.startswith(("death", "out")) else 255
            up = lift(animation, index, count)
            body = rgba(colour, alpha)
            cy = c.h * 0.55 - up
            flap = math.sin(2 * math.pi * index / count)
            for side in (-1, 1):
                c.polygon([(c.w * 0.45, cy - 4), (c.w * 0.45 + side * c.w * 0.1, cy - c.h * 0.4 * (0.6 + 0.4 * flap)),
                           (c.w * 0.6, cy - 6)], shade(body, 0.7), rgba(INK, alpha), 1)
            c.ellipse(c.w * 0.45, cy, c.w * 0.35, c.h * 0.2, body, rgba(INK, alpha), 1.4)
            if animation.startswith("stunned"):
                c.star(c.w * 0.5, cy - c.h * 0.3, 6, 3, fill=(250, 230, 90, 230))
            if animation.startswith("retreat"):
                # Knocked back: streaks trail ahead of the figure, the way it came from.
                for row in (-6, 0, 6):
                    c.line([(c.w * 0.82, cy + row), (c.w * 0.97, cy + row)], rgba(INK, alpha), 1)
            if "Damage" in animation:
                c.line([(c.w * 0.3, cy - 4), (c.w * 0.5, cy + 5)], (120, 20, 20, alpha), 2)
            c.text(c.w * 0.45, cy, label, 9, (255, 255, 240), INK, 1)
        return paint
    return frames


def head(colour):
    """The front piece: a head on its neck, drawn over the body."""
    def frames(animation, index, count):
        def paint(c):
            up = lift(animation, index, count)
            c.line([(c.w * 0.2, c.h * 0.7 - up), (c.w * 0.6, c.h * 0.35 - up)], shade(colour, 0.8), 5)
            c.ellipse(c.w * 0.7, c.h * 0.3 - up, c.w * 0.2, c.h * 0.15, colour, INK, 1.2)
            c.circle(c.w * 0.75, c.h * 0.27 - up, 1.5, (255, 240, 120))
        return paint
    return frames


def rider(colour):
    """A small helmeted rider."""
    def frames(animation, index, count):
        def paint(c):
            sway = math.sin(2 * math.pi * index / count)
            c.rect(c.w / 2 - 4, c.h * 0.45, 8, c.h * 0.45, colour, INK, 1, radius=2)
            c.circle(c.w / 2 + sway, c.h * 0.3, 5, shade(colour, 1.4), INK, 1)
            c.polygon([(c.w / 2 - 5, c.h * 0.25), (c.w / 2, c.h * 0.05), (c.w / 2 + 5, c.h * 0.25)],
                      (200, 200, 210), INK, 0.8)
            if animation == "callBoss":
                # The horn at his mouth.
                c.polygon([(c.w / 2 + 3, c.h * 0.32), (c.w - 1, c.h * 0.2), (c.w - 1, c.h * 0.42)],
                          (230, 210, 160), INK, 0.8)
        return paint
    return frames


def knight(animation, index, count):
    """A knight with his sword raised; striking, he sweeps it forwards."""
    def paint(c):
        c.rect(c.w / 2 - 9, c.h * 0.35, 18, c.h * 0.6, (70, 90, 170), INK, 1.4, radius=3)
        c.circle(c.w / 2, c.h * 0.25, 8, (200, 200, 215), INK, 1.2)
        if animation == "attack":
            t = index / max(1, count - 1)
            c.line([(c.w / 2 + 8, c.h * 0.6), (c.w / 2 + 8 + 9 * t, c.h * 0.15 + 0.3 * c.h * t)], (220, 220, 230), 2.5)
        else:
            c.line([(c.w / 2 + 13, c.h * 0.95), (c.w / 2 + 13, c.h * 0.15 + 2 * (index % 2))], (220, 220, 230), 2.5)
    return paint


def flame(index, count):
    def paint(c):
        lick = 3 * math.sin(2 * math.pi * index / count)
        c.ellipse(c.w / 2, c.h / 2 + 2, c.w / 2 - 2, c.h / 2 - 3 - lick, (240, 110, 30, 200))
        c.ellipse(c.w / 2, c.h / 2 + 3, c.w / 4, c.h / 4, (255, 220, 90, 230))
    return paint


def dust(index, count):
    """A puff of dust that swells and thins."""
    def paint(c):
        t = (index + 1) / count
        c.ellipse(c.w / 2, c.h * 0.6, c.w * 0.2 + c.w * 0.28 * t, c.h * 0.2 + c.h * 0.2 * t,
                  (170, 150, 120, int(200 * (1 - 0.7 * t))))
    return paint


def face(number, index):
    def paint(c):
        c.circle(c.w / 2, c.h / 2, c.w / 2 - 1, (170, 40, 50), INK, 1.2)
        mouth = c.h * (0.62 + 0.05 * number) + index
        c.line([(c.w * 0.3, mouth), (c.w * 0.7, mouth)], INK, 1.5)
        for x in (c.w * 0.35, c.w * 0.65):
            c.circle(x, c.h * 0.4, 1.5 + number * 0.5 * (index % 2), (255, 230, 90))
    return paint


def rgba(colour, alpha):
    return tuple(colour[:3]) + (alpha,)


# --- frames and animation files ----------------------------------------------------------------------------

def animations(content, sheet, stem, frames_by_name, size, painter, file=None):
    """The frames "<stem>_<name>_NNNN.png" drawn by painter(name, index, frames) and their animation file;
    the file's name."""
    entries = {}
    for name, count in sorted(frames_by_name.items()):
        prefix = "%s_%s" % (stem, name)
        for index in range(count):
            sheet.add("%s_%04d.png" % (prefix, index + 1), size[0], size[1], painter(name, index, count))
        entries[prefix] = {"prefix": prefix, "fromIndex": 1, "toIndex": count}
    file = file or stem + "_animations.plist"
    content.plist(FOLDER + file, {"animations": entries})
    return file


def unit_entry(content, key, name, file, extra):
    settings = {"info": {"display_name": content.text("UNIT_%s_NAME" % key.upper(), name), "type": "enemy"},
                "animations": {"animations_file": file}, "anchor": {"x": 0.5, "y": 0.1}, "skills": []}
    settings.update(extra)
    return settings


def rider_entry(key, file):
    """A rider carried by its mount: it stands, has no health of its own and is no one's target."""
    return {"animations": {"animations_file": file}, "anchor": {"x": 0.5, "y": 0.0}, "walk_type": 2,
            "can_be_targeted": False, "can_be_selected": False, "skills": []}


def owned_rider(key, position):
    return {"units": [{"key": key, "position": point(*position)}]}


def gryphon(content, sheet):
    colour = (200, 160, 70)
    body = animations(content, sheet, GRYPHON, {"idle": 2, "walk": 4, "death": 3}, (56, 44), beast(colour, "G"))
    front = animations(content, sheet, GRYPHON + "_front", {"idle": 2, "walk": 4}, (30, 26), head(colour))
    seat = animations(content, sheet, GRYPHON + "_rider", {"walk": 2}, (16, 26), rider((150, 60, 50)))
    units = {GRYPHON: unit_entry(content, GRYPHON, "Gryphon Bombardier", body, {
        "health": 24, "armor": 0, "speed": 45, "skulls": 1, "gold": 10, "walk_type": WALK_PATH, "flying": True,
        "height": 20, "hit_position": point(0, 24), "life_bar": {"x": 0, "y": 52, "size": 1},
        "animations_front": {"animations_file": front}, "units": owned_rider(GRYPHON + "_rider", (0, 0))}),
        GRYPHON + "_rider": rider_entry(GRYPHON + "_rider", seat)}
    return units, [body, front, seat]


# The viking dragon's attack in the air, on body, front and rider alike.
VIKING_ATTACK = {"attackIn": 3, "attackLoop": 4, "attackOut": 3}
# The rider's part in the stage switch: off the dragon, standing, the horn, and speaking for the ice dragon.
RIDER_OUT = {"toIdle": 6, "stand": 2, "callBoss": 12, "talks": 4}


def viking(content, sheet):
    colour = (90, 130, 170)
    names = dict({"idle": 2, "walk": 4, "toFly": 4, "outFly": 4, "death": 3}, **VIKING_ATTACK)
    body = animations(content, sheet, VIKING, names, (110, 80), beast(colour, "VIKING"))
    front = animations(content, sheet, VIKING + "_front", {k: v for k, v in names.items() if k != "death"}, (50, 40),
                       head(colour))
    seat = animations(content, sheet, VIKING + "_rider",
                      dict({"idle": 2, "walk": 2, "toFly": 2, "outFly": 2}, **VIKING_ATTACK, **RIDER_OUT), (20, 32),
                      rider((170, 150, 60)))
    units = {VIKING: unit_entry(content, VIKING, "Viking Dragon", body, {
        "health": 110, "armor": 0, "speed": 22, "skulls": 5, "gold": 80, "walk_type": WALK_PATH, "is_boss": True,
        "life_bar_boss": {"name": "UNIT_VIKING_BOSS_DRAGON_NAME", "icon_name": "viking_boss_dragon_icon.png",
                          "animated": True, "intro_anim": True},
        "shadow": {"sprite": SHADOW_FRAME}, "height": 60, "hit_position": point(0, 40),
        "animations_front": {"animations_file": front}, "units": owned_rider(VIKING + "_rider", (0, -45))}),
        VIKING + "_rider": rider_entry(VIKING + "_rider", seat)}
    sheet.add("viking_boss_dragon_icon.png", 40, 40, lambda c: c.circle(20, 20, 18, colour, INK, 1.5))
    return units, [body, front, seat]


# Parts of the mega dragon's skeleton: (frame size, centre offset in the file's y-down points).
MEGA_PARTS = (("body", (150, 70), (0, -50)), ("wing", (90, 60), (-20, -105)), ("head", (64, 46), (78, -95)),
              ("scars", (70, 28), (0, -52)), ("stars", (48, 18), (80, -135)))
# Where the rider and the spikes are pinned: on the dragon's back.
MEGA_BOSS_POINT = (0, 90)


def mega_part(name, colour):
    def paint(c):
        if name == "body":
            c.ellipse(c.w / 2, c.h / 2, c.w / 2 - 2, c.h / 2 - 2, colour, INK, 1.6)
            c.text(c.w / 2, c.h / 2, "MEGA", 12, (255, 255, 240), INK, 1)
        elif name == "wing":
            c.polygon([(4, c.h - 4), (c.w / 2, 2), (c.w - 4, c.h - 10), (c.w / 2, c.h - 16)], shade(colour, 0.7),
                      INK, 1.2)
        elif name == "head":
            c.ellipse(c.w * 0.6, c.h * 0.4, c.w * 0.35, c.h * 0.3, shade(colour, 1.2), INK, 1.4)
            c.line([(c.w * 0.1, c.h - 4), (c.w * 0.4, c.h * 0.55)], shade(colour, 0.9), 7)
            c.circle(c.w * 0.72, c.h * 0.35, 2.5, (255, 230, 90))
        elif name == "scars":
            for x in (10, 30, 50):
                c.line([(x, 4), (x + 10, c.h - 4)], (90, 10, 20), 2.5)
        else:
            for x in (8, 24, 40):
                c.star(x, c.h / 2, 7, 3, fill=(250, 230, 90, 230))
    return paint


def mega_frame(duration, look, bob=0.0, flap=0.0, nod=0.0, alpha=1.0, stars=0.0):
    """One pose: the body bobs, the wing flaps, the head nods; the damaged looks show their scars."""
    from .end_menus import place, point as attach
    scars = {"": 0.0, "Damage1": 0.6, "Damage2": 1.0}[look] * alpha
    parts = [("mega_boss_dragon_wing", place(1.0, 1.0 - 0.3 * flap, 0, bob + 4 * flap), alpha),
             ("mega_boss_dragon_body", place(1.0, 1.0, 0, bob), alpha),
             ("mega_boss_dragon_scars", place(1.0, 1.0, 0, bob), scars),
             ("mega_boss_dragon_head", place(1.0, 1.0, 0, bob + nod), alpha),
             ("mega_boss_dragon_stars", place(1.0, 1.0, 0, bob), stars)]
    return {"duration": duration, "events": [],
            "parts": [{"name": name, "matrix": matrix, "alpha": round(a, 3)} for name, matrix, a in parts],
            "attachPoints": [attach("boss", MEGA_BOSS_POINT[0], MEGA_BOSS_POINT[1] + bob, alpha)]}


def mega_skeleton():
    animations = []
    for look in DAMAGE_LOOKS:
        def poses(count, duration, **pose):
            return [mega_frame(duration, look, **{k: v(i / max(1, count - 1)) for k, v in pose.items()})
                    for i in range(count)]
        animations += [
            {"name": "idle" + look, "frames": poses(3, 0.25, nod=lambda t: 3 * math.sin(math.pi * t))},
            {"name": "walk" + look, "frames": poses(4, 0.12, bob=lambda t: 3 * math.sin(math.pi * t),
                                                     flap=lambda t: math.sin(2 * math.pi * t))},
            {"name": "death" + look, "frames": poses(4, 0.2, bob=lambda t: -10 * t, alpha=lambda t: 1 - 0.7 * t)},
            {"name": "toStunned" + look, "frames": poses(2, 0.15, nod=lambda t: -8 * t)},
            {"name": "stunned" + look, "frames": poses(3, 0.25, nod=lambda t: -8.0, stars=lambda t: 1.0)},
            {"name": "toIdle" + look, "frames": poses(2, 0.15, nod=lambda t: -8 * (1 - t))},
            # The ice dragon's horn and freeze: the head thrown up for the shots, lowered for the breath.
            {"name": "shoot" + look, "frames": poses(6, 0.15, nod=lambda t: 10 * math.sin(math.pi * t),
                                                      flap=lambda t: math.sin(math.pi * t))},
            {"name": "fire" + look, "frames": poses(8, 0.2, nod=lambda t: -12 * math.sin(math.pi * t))},
        ]
    return {"parts": [{"name": "mega_boss_dragon_" + name, "offsetX": offset[0], "offsetY": offset[1]}
                      for name, _, offset in MEGA_PARTS],
            "partScaleCompensation": 1, "animations": animations}


def mega(content, sheet):
    colour = (120, 50, 60)
    for name, size, _ in MEGA_PARTS:
        sheet.add("mega_boss_dragon_%s.png" % name, size[0], size[1], mega_part(name, colour))
    body = MEGA + "_animations.plist"
    content.plist(FOLDER + body, mega_skeleton())
    files = [body]
    for number in (1, 2, 3):
        stem = "mega_boss_dragon_breath_%d" % number
        files.append(animations(content, sheet, stem, {"run": 3}, (28 + 6 * number, 22),
                                lambda name, index, count: flame(index, count), BREATH_FILE % number))
    for frame in SPIKES:
        sheet.add(frame, 24, 30, lambda c: c.polygon([(2, c.h - 2), (c.w / 2, 2), (c.w - 2, c.h - 2)],
                                                     (220, 220, 230), INK, 1.2))
    units = {MEGA: unit_entry(content, MEGA, "Mega Dragon", body, {
        "animations": {"exoskeleton_key": MEGA},
        "health": 100, "armor": 0, "speed": 20, "skulls": 5, "gold": 120, "walk_type": WALK_PATH, "is_boss": True,
        "hit_position": point(0, 50), "life_bar": {"x": 0, "y": 110, "size": 2}, "level_cooldown": [30, 60],
        "life_bar_boss": {"name": "UNIT_MEGA_BOSS_DRAGON_NAME", "icon_name": "mega_boss_dragon_icon.png",
                          "animated": True, "intro_anim": True}})}
    sheet.add("mega_boss_dragon_icon.png", 40, 40, lambda c: c.circle(20, 20, 18, colour, INK, 1.5))
    return units, files


def demon(content, sheet):
    # An attack of 56 frames lasts past the door blow at 1.833 s.
    body = animations(content, sheet, DEMON, {"idle": 2, "idle2": 2, "walk": 4, "fastWalk": 4, "death": 3,
                                              "punch": 12, "attack": 56, "out": 6, "spawn": 4, "retreatIn": 3,
                                              "retreat": 4, "retreatOut": 6}, (60, 70),
                      beast((150, 30, 40), "D"))
    puff = animations(content, sheet, "demon_dust", {"run": 6}, (26, 14),
                      lambda name, index, count: dust(index, count), DUST_FILE)
    hit = animations(content, sheet, "demon_dizezu_door_hit", {"run": 5}, (30, 30),
                     lambda name, index, count: flame(index, count), "demon_dizezu_door_hit_animations.plist")
    icon_frames = {"idle": 1, "face1": 3, "face2": 3, "face3": 3}
    icon = animations(content, sheet, "demon_progress_bar_icon_demon", icon_frames, (26, 26),
                      lambda name, index, count: face(int(name[-1]) if name != "idle" else 0, index), DEMON_ICON_FILE)
    for frame, (w, h) in sorted(DEMON_BAR_FRAMES.items()):
        fill = (200, 60, 40) if frame.endswith("0001.png") else (60, 40, 40)
        sheet.add(frame, w, h, lambda c, fill=fill: c.rect(0, 0, c.w, c.h, fill, INK, 1.5, radius=3))
    guard = animations(content, sheet, KNIGHT, {"idle": 2, "walk": 2, "attack": 4, "death": 3, "miniIdle": 2,
                                                "miniWalk": 2, "miniDrink": 4, "miniGrow": 4}, (36, 44), knight)
    units = {
        DEMON: unit_entry(content, DEMON, "Demon", body, {
            "health": 70, "armor": 0, "speed": 30, "skulls": 5, "gold": 60, "walk_type": WALK_PATH,
            "block_type": 0, "block_range": 80, "hit_position": point(0, 30), "life_bar": {"x": 0, "y": 72, "size": 1},
            "skills": [dict(DEMON_ENTRANCE), dict(PUNCH), dict(BREAK_DOOR), dict(DEFEAT), dict(RETREAT_OUT),
                       dict(FIRE)]}),
        # The castle sends its knights down its roads; a post's knights are its footmen converted where they
        # stand, who keep the footmen's rally walk.
        KNIGHT: {"info": {"display_name": content.text("UNIT_MEGA_KNIGHT_NAME", "Mega Knight"), "type": "soldier"},
                 "animations": {"animations_file": guard}, "anchor": {"x": 0.5, "y": 0.05}, "walk_type": WALK_PATH,
                 "speed": 40,
                 "block_type": 1, "health": 400, "armor": 0, "skills": [dict(KNOCKBACK), dict(GUARD_CHAIN)]},
    }
    return units, [body, icon, guard, hit, puff]


# --- the level ---------------------------------------------------------------------------------------------

def waves():
    def wave(road, spawns):
        return road_wave(spawns, road)
    return [wave(0, [spawn(GRYPHON, 4, 40)]), wave(0, [spawn(VIKING, 1, 0)]),
            wave(1, [spawn(MEGA, 1, 0), spawn(DEMON, 1, 0)])]


def build(content):
    sheet = content.sheet(SHEET, "Gameplay/Enemies")
    sheet.add(SHADOW_FRAME, 70, 20, lambda c: c.ellipse(c.w / 2, c.h / 2, c.w / 2 - 1, c.h / 2 - 1, (0, 0, 0, 90)))
    units = settings_file(content, "units_settings.plist").setdefault("boss_ground", {})
    files = []
    for maker in (gryphon, viking, mega, demon):
        made, made_files = maker(content, sheet)
        units.update(made)
        files += made_files

    towers = settings_file(content, "towers_settings.plist")
    towers.setdefault("proving_grounds", {})[HOLDER_TYPE] = proving_holder(content, [
        {"action_type": "upgrade_tower", "action_key": kind.level1, "image": kind.icon, "ghost_image": kind.ghost}
        for kind in (ARCHERS, BOMBS)])

    knight_entry = {"type": KNIGHT, "is_unit": True, "army_type": 1, "add_on_init": True, "layer": "entities",
                    "position": point(*KNIGHT_POSITION)}
    # The hero waits by the upper road: where the tank's soldiers come down to the lower road the gryphons stop
    # over them, out of the reach of the upper road's towers and of the tank, and the level never ends.
    proving_ground(content, LEVEL, "Boss ground", holder_types={index: HOLDER_TYPE for index in range(len(HOLDERS))},
                   holders=HOLDERS, objects=[knight_entry], wave_list=waves(), hero=HERO)
    # Like every unit of the sample, these can be made in any level.
    content.asset_group(GAME_LIST, ("common",), textures=[SHEET], animations=files)
    content.asset_group(GAME_LIST, ("level_%d" % LEVEL,), textures=[RACE_SHEET, COMMON_SHEET],
                        animations=[ARCHERS.level1 + "_anim.plist", BOMBS.level1 + "_anim.plist", ARCHER_FILE,
                                    MUZZLE_FLASH_FILE])
