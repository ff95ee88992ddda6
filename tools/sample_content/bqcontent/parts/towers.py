"""Tower holders, the five tower kinds a player starts with, their build-menu icons and ghosts, the towers
settings and the "towers" section of the meta-game settings.

The arrow tower has two levels that build on the spot (a build animation and bar), stand on a terrain decal
and are upgraded and sold through their quick menu; two archers stand on it and shoot arcing arrows in turn.
The bomb tower builds the same way and lobs bombs that strike an area. The altar charges its orb; the other
kinds are one plain level each for now.
"""

from .. import audio, icons
from ..art import shade
from .gui import GAME_BASE_LIST, GAME_LIST
from .settings import settings_file
from .sounds import GAMEPLAY_LIST

INK = (28, 22, 18)
COMMON_SHEET = "towers_common"
RACE_SHEET = "towers_dark_army"

# Holder-type names of the terrains (the tower registry picks the holder frame by terrain, and a tower's
# decal frame takes the terrain's prefix).
TERRAIN_NAMES = ("cave", "ice", "zidadez", "wasteland", "granite", "sapos", "dino")
BUILD_SLOTS = 5
DECAL = "tower_decal.png"
BUILD_DURATION = 1.5
# Frames per animation of the towers that build on the spot; "shoot" outlasts the shot's action time.
TOWER_ANIMATIONS = {"idle": 2, "build": 4, "shoot": 12}
# The archers on the arrow towers: frames per animation, and the file that holds them.
ARCHER_ANIMATIONS = {"idleDown": 2, "idleUp": 2, "shootDown": 6, "shootUp": 6}
ARCHER_FILE = "tower_archer_anim.plist"
ARROW_FRAME = "arrow_0001.png"
# The flash over an arrow tower as a shot goes (a commons effect the shot casts into the top layer).
MUZZLE_FLASH = "sample_muzzle_flash"
MUZZLE_FLASH_FRAMES = 4
MUZZLE_FLASH_FILE = MUZZLE_FLASH + "_anim.plist"
BOMB_FRAME = "bomb_0001.png"
# An arrow's spark on a hit, and the arrow left stuck in the ground by a miss.
ARROW_HIT = "arrow_hit"
ARROW_HIT_FRAME = "arrow_hit.png"
ARROW_DECAL = "arrow_decal"
STUCK_ARROW_FRAMES = ("arrow_stuck_0001.png",)
# Full widths of the range ellipses, per tower level: the holders stand well off the road.
ARROW_RANGE = [300, 360]
BOMB_RANGE = 250


class TowerKind:
    def __init__(self, key, stem, name, letter, colour, shape, cost, level1=None):
        self.key = key
        self.stem = stem
        self.name = name
        self.letter = letter
        self.colour = colour
        self.shape = shape
        self.cost = cost
        # The tower type the build menu offers (its key in the towers settings).
        self.level1 = level1 or stem + "_level1"

    @property
    def texture(self):
        return "dark_army_" + self.stem

    @property
    def icon(self):
        return "quickmenu_%s.png" % self.stem

    @property
    def ghost(self):
        return "ghost_%s.png" % self.stem

    @property
    def frame(self):
        return "tower_%s_0001.png" % self.stem


KINDS = (
    TowerKind("BQ7_TOWER_SHADOW_ARCHERS", "shadow_archers", "Shadow Archers", "A", (70, 110, 80), "tall", 70,
              "arrow_tower_1"),
    TowerKind("BQ7_TOWER_ORC_DENTS", "orc_den", "Orc Den", "O", (140, 100, 60), "hut", 60, "barracks_1"),
    TowerKind("BQ7_TOWER_ROCKET_RIDERS", "rocket_riders", "Rocket Riders", "R", (120, 120, 130), "rocket", 110,
              "bomb_tower_1"),
    TowerKind("BQ7_TOWER_INFERNAL_ACOLYTE", "infernal_acolytes", "Infernal Acolytes", "M", (120, 60, 150), "mage",
              100, "sample_altar"),
    TowerKind("BQ7_TOWER_DARK_KNIGHTS", "dark_knights", "Dark Knights", "K", (60, 60, 70), "hut", 120,
              "sample_gatehouse"),
)
ARCHERS = KINDS[0]
BARRACKS = KINDS[1]
# The barracks' second level converts its footmen and adds a fourth.
BARRACKS_2 = TowerKind(BARRACKS.key, "orc_den_2", "Orc Den II", "OO", (170, 120, 70), "hut", 90, "barracks_2")
# The barracks' soldiers stand round a rally point the player may move within this range.
RALLY_RANGE = 160
BOMBS = KINDS[2]
ALTAR = KINDS[3]
# The altar charges its orb once when it is built (its main skill), then only when something starts it; its
# skill levels are bought for 100 and 150. A cooldown of 0 would never run down, so it has one.
ALTAR_ANIMATIONS = {"idle": 2, "charge": 5}
ALTAR_SKILL = {"key": "ignis_altar_charge", "main": True, "animation": "charge", "cooldown": 1, "cost": [0, 100, 150],
               "max_level": 3}
# The arrow tower's second level: taller, a lighter green, two marks.
ARCHERS_2 = TowerKind(ARCHERS.key, "shadow_archers_2", "Shadow Archers II", "AA", (90, 140, 90), "tall", 110,
                      "arrow_tower_2")


def tower(kind, alpha=255, built=1.0, sway=0.0, flash=0.0):
    """built: how much of the tower stands (the build animation raises it); sway: the idle pennant's swing;
    flash: the glow of a shot at the top (0 none, 1 brightest)."""
    def paint(c):
        body = kind.colour + (alpha,)
        ink = INK + (alpha,)
        light = shade(kind.colour, 1.5)[:3] + (alpha,)
        cx, ground = c.w / 2, c.h - 4
        c.ellipse(cx, ground - 2, c.w * 0.42, 6, (60, 50, 40, min(alpha, 160)))
        if built < 1.0:
            # Scaffolding up to the full height, the walls rising inside it.
            top = ground - (ground - 16) * built
            c.rect(cx - 14, top, 28, ground - top, body, ink, 1.6)
            for x in (cx - 20, cx + 20):
                c.line([(x, ground), (x, 12)], (150, 110, 60), 2)
            for y in range(int(ground) - 10, 12, -14):
                c.line([(cx - 20, y), (cx + 20, y - 8)], (150, 110, 60), 1.5)
            return
        if kind.shape == "tall":
            c.rect(cx - 14, 14, 28, ground - 16, body, ink, 1.6)
            c.polygon([(cx - 18, 16), (cx, 2), (cx + 18, 16)], light, ink, 1.4)
            c.rect(cx - 2, 26, 4, 12, ink)
        elif kind.shape == "rocket":
            c.rect(cx - 18, 30, 36, ground - 32, body, ink, 1.6, radius=3)
            c.polygon([(cx - 5, 30), (cx - 5, 10), (cx, 2), (cx + 5, 10), (cx + 5, 30)], (200, 50, 40, alpha), ink, 1.2)
        elif kind.shape == "mage":
            c.rect(cx - 13, 20, 26, ground - 22, body, ink, 1.6)
            c.circle(cx, 14, 9, (250, 120, 230, alpha), ink, 1.4)
        else:
            c.polygon([(cx - 22, ground - 6), (cx - 22, 26), (cx, 8), (cx + 22, 26), (cx + 22, ground - 6)], body, ink,
                      1.6)
            c.rect(cx - 6, ground - 20, 12, 14, ink)
        if sway:
            c.line([(cx, 8), (cx, 0)], ink, 1.2)
            c.polygon([(cx, 0), (cx + 9 * sway, 2), (cx, 5)], (200, 40, 40, alpha), ink, 0.8)
        if flash:
            c.circle(cx, 12, 4 + 6 * flash, (255, 230, 140, int(200 * flash)))
        if alpha == 255:
            c.text(cx, ground - 30, kind.letter, 12, (255, 255, 240), INK, 1.2)
    return paint


def terrain_decal(name):
    """The ring of trodden ground a tower stands on, in the terrain's own colour."""
    colours = {"cave": (90, 80, 70), "ice": (200, 220, 235), "zidadez": (120, 100, 60), "wasteland": (150, 120, 80),
               "granite": (130, 130, 130), "sapos": (80, 110, 60), "dino": (170, 130, 90)}

    def paint(c):
        colour = colours[name]
        c.ellipse(c.w / 2, c.h / 2, c.w / 2 - 1, c.h / 2 - 1, colour + (150,), shade(colour, 0.6)[:3] + (200,), 1.5)
    return paint


def bar(fill, border):
    def paint(c):
        c.rect(0, 0, c.w, c.h, fill, border, 1)
    return paint


def action_icon(symbol, colour):
    def paint(c):
        c.circle(c.w / 2, c.h / 2, c.w / 2 - 2, (60, 44, 30), (230, 190, 60), 2.5)
        c.text(c.w / 2, c.h / 2, symbol, c.h * 0.5, colour, INK, 1.5)
    return paint


def fx_ring(index, frames, colour):
    """A widening, fading ring: the upgrade's sparkle or the sale's dust."""
    def paint(c):
        progress = (index + 1) / frames
        alpha = int(230 * (1.0 - progress * 0.8))
        c.ellipse(c.w / 2, c.h / 2, (c.w / 2 - 3) * progress, (c.h / 2 - 3) * progress, None, colour + (alpha,), 3)
    return paint


def level_select_image(kind):
    """The tower's picture in the stage briefing (drawn on the map's briefing sheet)."""
    return "map_levelselect_tower_%s.png" % kind.stem


def icon(kind):
    """The build menu's icon: the tower's own picture, not its letter."""
    return icons.tower_disc(kind.shape, kind.colour)


def locked_icon(c):
    c.circle(c.w / 2, c.h / 2, c.w / 2 - 2, (70, 70, 70), (40, 40, 40), 2.5)
    c.rect(c.w / 2 - 9, c.h / 2 - 2, 18, 14, (160, 160, 160), INK, 1.2, radius=2)
    c.circle(c.w / 2, c.h / 2 - 4, 6, None, (160, 160, 160), 2.5)


def holder(blocked):
    def paint(c):
        stone = (150, 140, 120) if not blocked else (110, 90, 80)
        c.ellipse(c.w / 2, c.h / 2, c.w / 2 - 2, c.h / 2 - 2, stone, INK, 1.6)
        c.ellipse(c.w / 2, c.h / 2 - 2, c.w / 2 - 10, c.h / 2 - 8, shade(stone, 1.2), None)
        if blocked:
            c.line([(c.w * 0.3, c.h * 0.3), (c.w * 0.7, c.h * 0.7)], (120, 30, 20), 3)
            c.line([(c.w * 0.3, c.h * 0.7), (c.w * 0.7, c.h * 0.3)], (120, 30, 20), 3)
        else:
            c.text(c.w / 2, c.h / 2 - 2, "+", 14, (250, 240, 200), INK, 1)
    return paint


def kind_animations(content, races, kind, frames_by_animation, painter, folder):
    """A tower kind's frames, painter(animation, index, frames) drawing each, and its animation file (under
    BQ7/Animations/folder), whose name is returned."""
    animations = {}
    for animation, frames in sorted(frames_by_animation.items()):
        for index in range(frames):
            races.add("%s_%s_%04d.png" % (kind.level1, animation, index + 1), 64, 72, painter(animation, index, frames))
        animations["%s_%s" % (kind.level1, animation)] = {"prefix": "%s_%s" % (kind.level1, animation),
                                                         "fromIndex": 1, "toIndex": frames}
    file = kind.level1 + "_anim.plist"
    content.plist("Animations/%s/%s" % (folder, file), {"animations": animations})
    return file


def built_kind_animations(content, races, kind, folder="Archer"):
    """The idle, build and shoot frames of a tower that builds on the spot, and its animation file's name."""
    def painter(animation, index, frames):
        if animation == "build":
            return tower(kind, built=(index + 1) / (frames + 1))
        if animation == "shoot":
            # The shot flares at the top and fades while the pennant whips back.
            return tower(kind, sway=-1.0 + 2.0 * index / (frames - 1), flash=max(0.0, 1.0 - index / 5.0))
        return tower(kind, sway=1.0 if index == 0 else 0.6)
    return kind_animations(content, races, kind, TOWER_ANIMATIONS, painter, "Races/DarkArmy/Towers/" + folder)


def charging(kind, index, frames):
    """The altar with its orb swelling and flaring as it charges."""
    body = tower(kind)

    def paint(c):
        body(c)
        grow = (index + 1) / frames
        c.circle(c.w / 2, 14, 9 + 7 * grow, (255, 170, 250, int(70 + 120 * grow)), (255, 230, 255), 1.5)
    return paint


def altar_animations(content, races, kind):
    """The altar's idle and charge frames, and its animation file's name."""
    def painter(animation, index, frames):
        return charging(kind, index, frames) if animation == "charge" else tower(kind, sway=1.0 - index * 0.4)
    return kind_animations(content, races, kind, ALTAR_ANIMATIONS, painter, "Races/Dinos/Towers/IgnisAltar")


def built_tower_settings(content, kind, items, skills=()):
    return {
        "cost": kind.cost,
        "animations": {"animations_file": kind.level1 + "_anim.plist"},
        "anchor": {"x": 0.5, "y": 0.1},
        "decal": {"frame": DECAL, "anchor": {"x": 0.5, "y": 0.5}},
        "skills": [{"key": "build", "animation": "build", "duration": BUILD_DURATION,
                    "bar": {"position": {"x": 0, "y": 60}}}] + list(skills),
        "quickmenu": {"offset": {"x": 0, "y": 10}, "items": items},
        "info": {"name": content.text("TOWER_%s_NAME" % kind.stem.upper(), kind.name)},
    }


def barracks_settings(content, kind, items, soldiers):
    return {
        "cost": kind.cost,
        "single_frame": BARRACKS.frame,
        "anchor": {"x": 0.5, "y": 0.1},
        "soldiers": soldiers,
        "skills": [{"key": "rally", "main": True, "range": RALLY_RANGE}],
        "quickmenu": {"offset": {"x": 0, "y": 10}, "items": items},
        "info": {"name": content.text("TOWER_%s_NAME" % kind.stem.upper(), kind.name)},
    }


def proving_holder(content, items):
    """A build site of a proving ground whose menu offers the ground's own towers (items), whichever the
    player took."""
    return {
        "is_holder": True,
        "custom_fills": {"isHolder": True},
        "info": {"name": content.text("TOWER_HOLDER_NAME", "Build site")},
        "quickmenu": {"offset": {"x": 0, "y": 10}, "items": items},
    }


# --- the shooting towers -----------------------------------------------------------------------------------

def archer(pose, index, frames):
    """A small hooded archer; "Up" poses turn the bow skywards, "shoot" poses draw it and let go."""
    def paint(c):
        up = pose.endswith("Up")
        drawn = pose.startswith("shoot") and index < frames - 2
        cx = c.w / 2
        c.ellipse(cx, c.h - 2, 6, 2, (40, 30, 20, 120))
        c.rect(cx - 4, c.h - 14, 8, 11, (60, 90, 60), INK, 1.0, radius=2)
        c.circle(cx, c.h - 17, 4, (220, 190, 150), INK, 1.0)
        c.polygon([(cx - 5, c.h - 17), (cx, c.h - 24), (cx + 5, c.h - 17)], (50, 80, 50), INK, 0.8)
        # The bow faces left (the figure is mirrored for targets on the right); drawn back while aiming.
        top = (cx - 8, c.h - 22) if up else (cx - 8, c.h - 16)
        bottom = (cx - 4, c.h - 12) if up else (cx - 8, c.h - 8)
        c.line([top, (cx - 10, (top[1] + bottom[1]) / 2), bottom], (120, 80, 40), 1.4)
        pull = cx - 2 if drawn else cx - 7
        c.line([top, (pull, (top[1] + bottom[1]) / 2), bottom], (230, 230, 210), 0.6)
    return paint


def arrow_picture(c):
    """An arrow pointing left, as the flight turns it."""
    c.line([(1, c.h / 2), (c.w - 2, c.h / 2)], (110, 80, 50), 1.2)
    c.polygon([(0, c.h / 2), (4, 0.5), (4, c.h - 0.5)], (200, 200, 210), INK, 0.5)
    c.line([(c.w - 4, 0.5), (c.w - 1, c.h / 2), (c.w - 4, c.h - 0.5)], (220, 60, 50), 1.0)


def stuck_arrow(lean):
    """An arrow stuck in the ground, leaning one way or the other."""
    def paint(c):
        foot = (c.w / 2 - lean * 4, c.h - 2)
        top = (c.w / 2 + lean * 4, 2)
        c.ellipse(foot[0], foot[1], 3, 1.2, (60, 45, 30, 140))
        c.line([foot, top], (110, 80, 50), 1.2)
        c.line([(top[0] - 2, top[1] + 3), top, (top[0] + 2, top[1] + 3)], (220, 60, 50), 1.0)
    return paint


def arrow_spark(c):
    c.star(c.w / 2, c.h / 2, c.w / 2 - 1, c.w / 6, points=4, fill=(255, 240, 200, 230))


def bomb_picture(c):
    c.circle(c.w / 2, c.h / 2 + 1, c.w / 2 - 2, (40, 40, 48), INK, 1.0)
    c.line([(c.w / 2 + 2, 3), (c.w - 2, 0.5)], (200, 160, 60), 1.0)
    c.circle(c.w - 2, 1.5, 1.5, (255, 200, 60))


def archer_animations(content, common):
    animations = {}
    for pose, frames in sorted(ARCHER_ANIMATIONS.items()):
        for index in range(frames):
            common.add("archer_%s_%04d.png" % (pose, index + 1), 20, 26, archer(pose, index, frames))
        animations["archer_" + pose] = {"prefix": "archer_" + pose, "fromIndex": 1, "toIndex": frames}
    content.plist("Animations/Races/DarkArmy/Towers/Archer/" + ARCHER_FILE, {"animations": animations})
    return ARCHER_FILE


def archers():
    """The two figures on an arrow tower's roof (offsets from the tower's anchor point, which lies 7 points
    above the picture's foot); each looses its arrow from its bow, as offsets from the tower's position."""
    figures = []
    for side in (-1, 1):
        x = 9 * side
        figures.append({
            "position": {"x": x, "y": 50},
            "anchor": {"x": 0.5, "y": 0.0},
            "animations": {"animations_file": ARCHER_FILE},
            "flip_on_shoot": True,
            "shoot_position": {"x": x - 8, "y": 59},
            "shoot_position_flipped": {"x": x + 8, "y": 59},
            "shoot_position_up": {"x": x - 8, "y": 66},
            "shoot_position_up_flipped": {"x": x + 8, "y": 66},
        })
    return figures


def arrow_skills(level=1):
    arrow = {"type": "parabole", "t1": 20, "step": 30, "g": -1.5, "towards_unit": True,
             "damage_min": [4, 6], "damage_max": [7, 10], "damage_type": 0,
             "animations": {"fixed_frame": ARROW_FRAME}, "rotation": {"type": 1}, "release_sound": "arrow_release",
             "hit": {"type": ARROW_HIT, "layer": "top"},
             "decal": {"type": ARROW_DECAL, "single_frame": STUCK_ARROW_FRAMES[0], "anchor": {"x": 0.2, "y": 0.3}}}
    shot = {"key": "range", "main": True, "level": level, "range": ARROW_RANGE, "cooldown": 0.8, "action_time": 0.3,
            "animation_start": "shoot", "animation_shooter": "shoot", "animation_shooter_updown": True,
            "cast_objects": [{"type": MUZZLE_FLASH, "position": {"x": 0, "y": 40}, "layer": "top"}],
            "proyectile": arrow}
    return [shot, {"key": "idle_shooters", "cooldown": 2}]


def bomb_skills():
    bomb = {"type": "parabole", "t1": 24, "step": 30, "g": -2.5, "towards_floor": True, "damage_area": 60,
            "damage_min": 8, "damage_max": 15, "damage_type": 2, "explode_units": False,
            "animations": {"fixed_frame": BOMB_FRAME}, "rotation": {"type": 2, "angle": 540},
            "release_sound": "bomb_release"}
    return [{"key": "range", "main": True, "range": BOMB_RANGE, "cooldown": 3.0, "action_time": 0.3,
             "animation_start": "shoot", "shoot_position": {"x": 0, "y": 66}, "proyectile": bomb}]


def muzzle_flash(index):
    """A bright star that flares and fades within a few frames."""
    def paint(c):
        progress = (index + 1) / MUZZLE_FLASH_FRAMES
        alpha = int(250 * (1.0 - 0.75 * progress))
        radius = 5 + 8 * progress
        c.circle(c.w / 2, c.h / 2, radius, (255, 230, 140, alpha // 2))
        c.star(c.w / 2, c.h / 2, radius, radius * 0.4, points=5, fill=(255, 250, 210, alpha), turn=index * 0.4)
    return paint


def muzzle_flash_content(content, common):
    """The flash's frames, animation file (its name is returned) and commons entry: it plays once and goes."""
    for index in range(MUZZLE_FLASH_FRAMES):
        common.add("%s_run_%04d.png" % (MUZZLE_FLASH, index + 1), 32, 32, muzzle_flash(index))
    content.plist("Animations/Fx/" + MUZZLE_FLASH_FILE, {"animations": {MUZZLE_FLASH + "_run": {
        "prefix": MUZZLE_FLASH + "_run", "fromIndex": 1, "toIndex": MUZZLE_FLASH_FRAMES}}})
    commons = settings_file(content, "commons_settings.plist")
    commons[MUZZLE_FLASH] = {"key": "fx_with_animation", "layer": "top",
                             "animations": {"animations_file": MUZZLE_FLASH_FILE}}
    return MUZZLE_FLASH_FILE


def shot_sounds(content):
    """The twang of an arrow and the thump of a bomb leaving their towers."""
    content.sounds.add("arrow_release", audio.mix(audio.noise(0.08, 0.35, seed=7, smooth=0.6),
                                                  audio.tone([660.0], 0.08, 0.25, sweep=0.6)),
                       "Fx/Towers/DarkArmy", ("towers",))
    content.sounds.add("bomb_release", audio.mix(audio.noise(0.2, 0.45, seed=11, smooth=0.85),
                                                 audio.tone([110.0], 0.2, 0.4, sweep=0.5)),
                       "Fx/Towers/DarkArmy", ("towers",))
    for name in ("arrow_release", "bomb_release"):
        content.sound_list(GAMEPLAY_LIST)[name] = True


def tower_effects(content, common):
    """The commons effects of building and selling, and the sale's sound."""
    commons = settings_file(content, "commons_settings.plist")
    files = []
    for key, colour in (("fx_upgrade_tower", (255, 230, 120)), ("fx_sell_tower", (190, 170, 140))):
        frames = 5
        for index in range(frames):
            common.add("%s_run_%04d.png" % (key, index + 1), 80, 56, fx_ring(index, frames, colour))
        file = key + "_anim.plist"
        content.plist("Animations/Fx/" + file,
                      {"animations": {key + "_run": {"prefix": key + "_run", "fromIndex": 1, "toIndex": frames}}})
        commons[key] = {"key": key, "animations": {"animations_file": file}}
        files.append(file)
    content.sounds.add("tower_sell_sound", audio.sequence([audio.tone([1046.5], 0.06, 0.4),
                                                           audio.tone([784.0], 0.06, 0.4),
                                                           audio.tone([1318.5], 0.14, 0.4)]),
                       "Fx/Commons", ("commons",))
    content.sound_list(GAMEPLAY_LIST)["tower_sell_sound"] = True
    return files


def build(content):
    common = content.sheet(COMMON_SHEET, "Gameplay/Common")
    common.add("holder_ground.png", 72, 44, holder(False))
    common.add("holder_blocked.png", 72, 44, holder(True))
    common.add("quickmenu_locked.png", 48, 48, locked_icon)
    common.add("quickmenu_upgrade.png", 48, 48, action_icon("^", (120, 230, 120)))
    common.add("quickmenu_rally.png", 48, 48, action_icon("+", (240, 220, 120)))
    common.add("quickmenu_sell.png", 48, 48, action_icon("$", (250, 220, 90)))
    common.add("buildbar_bg.png", 52, 10, bar((40, 30, 20), INK))
    common.add("buildbar.png", 48, 6, bar((120, 220, 90), None))
    for name in TERRAIN_NAMES:
        common.add("terrain_%s_%s" % (name, DECAL), 76, 40, terrain_decal(name))
    races = content.sheet(RACE_SHEET, "Gameplay/Races/DarkArmy")
    for kind in KINDS:
        common.add(kind.icon, 48, 48, icon(kind))
        common.add(kind.ghost, 64, 72, tower(kind, alpha=120))
        races.add(kind.frame, 64, 72, tower(kind))
        content.asset_group(GAME_LIST, ("races", kind.texture), textures=[RACE_SHEET])
    archer_files = [built_kind_animations(content, races, level) for level in (ARCHERS, ARCHERS_2)]
    archer_files.append(archer_animations(content, common))
    archer_files.append(muzzle_flash_content(content, common))
    content.asset_group(GAME_LIST, ("races", ARCHERS.texture), animations=archer_files)
    content.asset_group(GAME_LIST, ("races", BOMBS.texture), animations=[built_kind_animations(content, races, BOMBS, "Artillery")])
    common.add(ARROW_FRAME, 14, 5, arrow_picture)
    common.add(BOMB_FRAME, 11, 11, bomb_picture)
    common.add(ARROW_HIT_FRAME, 12, 12, arrow_spark)
    for frame, lean in zip(STUCK_ARROW_FRAMES, (-1,)):
        common.add(frame, 12, 16, stuck_arrow(lean))
    commons = settings_file(content, "commons_settings.plist")
    commons[ARROW_HIT] = {"key": "fx_with_animation", "id": ARROW_HIT, "layer": "top", "single_frame": ARROW_HIT_FRAME,
                          "destroy_with_duration": 0.1, "fadeout": 0.1}
    commons[ARROW_DECAL] = {"key": "decal_arrow", "id": ARROW_DECAL, "layer": "decals", "delay": 2.0, "fadeout": 0.5}
    shot_sounds(content)
    content.asset_group(GAME_LIST, ("races", ALTAR.texture), animations=[altar_animations(content, races, ALTAR)])
    effect_files = tower_effects(content, common)
    content.asset_group(GAME_BASE_LIST, ("common",), textures=[COMMON_SHEET], animations=effect_files)

    towers = settings_file(content, "towers_settings.plist")
    towers["default_config"] = {"can_be_selected": True}
    holder_types = {}
    for name in TERRAIN_NAMES:
        holder_types[name] = "holder_ground.png"
        holder_types[name + "_blocked"] = "holder_blocked.png"
    towers["holder_types"] = holder_types
    empty_slot = {"action_type": "upgrade_tower", "action_key": "", "image": "quickmenu_locked.png", "ghost_image": "",
                  "is_blocked": True}
    towers["holder"] = {
        "is_holder": True,
        "custom_fills": {"isHolder": True},
        "info": {"name": content.text("TOWER_HOLDER_NAME", "Build site")},
        # The chosen towers are written into these five slots before each level.
        "quickmenu": {"offset": {"x": 0, "y": 10}, "items": [dict(empty_slot) for _ in range(BUILD_SLOTS)]},
    }
    sell = {"action_type": "sell_tower", "action_key": "holder", "image": "quickmenu_sell.png"}
    upgrade = {"action_type": "upgrade_tower", "action_key": ARCHERS_2.level1, "image": "quickmenu_upgrade.png"}
    dark_army = {}
    for kind in KINDS:
        if kind is ARCHERS:
            dark_army[kind.level1] = built_tower_settings(content, kind, [upgrade, sell], arrow_skills())
            dark_army[kind.level1]["shooters"] = archers()
            continue
        if kind is BOMBS:
            dark_army[kind.level1] = built_tower_settings(content, kind, [sell], bomb_skills())
            continue
        if kind is ALTAR:
            dark_army[kind.level1] = {
                "cost": kind.cost,
                "animations": {"animations_file": ALTAR.level1 + "_anim.plist"},
                "anchor": {"x": 0.5, "y": 0.1},
                "info": {"name": content.text("TOWER_%s_NAME" % kind.stem.upper(), kind.name)},
                "skills": [dict(ALTAR_SKILL)],
            }
            continue
        if kind is BARRACKS:
            move_rally = {"action_type": "move_rally", "action_key": "", "image": "quickmenu_rally.png"}
            up = {"action_type": "upgrade_tower", "action_key": BARRACKS_2.level1, "image": "quickmenu_upgrade.png"}
            dark_army[kind.level1] = barracks_settings(content, kind, [move_rally, up, sell],
                                                       {"type": "footman", "max": 3})
            dark_army[BARRACKS_2.level1] = barracks_settings(content, BARRACKS_2, [move_rally, sell],
                                                             {"swap": True, "max": 4, "footman": "footman_2"})
            continue
        dark_army[kind.level1] = {
            "cost": kind.cost,
            "single_frame": kind.frame,
            "info": {"name": content.text("TOWER_%s_NAME" % kind.stem.upper(), kind.name)},
        }
    # The second level's shot takes the second entry of each per-level value.
    dark_army[ARCHERS_2.level1] = built_tower_settings(content, ARCHERS_2, [sell], arrow_skills(level=2))
    dark_army[ARCHERS_2.level1]["shooters"] = archers()
    towers["dark_army"] = dark_army

    metagame = content.plist("Settings/metagame_settings.plist")
    metagame["towers"] = {
        "tower_groups": [{
            "type": kind.key,
            # The second levels are built from the first ones' menus.
            "towers": [kind.level1] + ([ARCHERS_2.level1] if kind is ARCHERS else [])
            + ([BARRACKS_2.level1] if kind is BARRACKS else []),
            "texture": kind.texture,
            "level_select_image": level_select_image(kind),
            "quickmenu": {"main_level": kind.level1, "main_icon": kind.icon, "ghost_image": kind.ghost},
        } for kind in KINDS],
        "tower_specials": [],
        "ui": {"positions": []},
    }
