"""Tower holders, the five tower kinds a player starts with (one level each for now), their build-menu
icons and ghosts, the towers settings and the "towers" section of the meta-game settings."""

from ..art import shade
from .gui import GAME_BASE_LIST, GAME_LIST
from .settings import settings_file

INK = (28, 22, 18)
COMMON_SHEET = "towers_common"
RACE_SHEET = "towers_dark_army"

# Holder-type names of the terrains (the tower registry picks the holder frame by terrain).
TERRAIN_NAMES = ("cave", "ice", "zidadez", "wasteland", "granite", "sapos", "dino")
BUILD_SLOTS = 5


class TowerKind:
    def __init__(self, key, stem, name, letter, colour, shape, cost):
        self.key = key
        self.stem = stem
        self.name = name
        self.letter = letter
        self.colour = colour
        self.shape = shape
        self.cost = cost

    @property
    def level1(self):
        return self.stem + "_level1"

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
    TowerKind("BQ7_TOWER_SHADOW_ARCHERS", "shadow_archers", "Shadow Archers", "A", (70, 110, 80), "tall", 70),
    TowerKind("BQ7_TOWER_ORC_DENTS", "orc_den", "Orc Den", "O", (140, 100, 60), "hut", 70),
    TowerKind("BQ7_TOWER_ROCKET_RIDERS", "rocket_riders", "Rocket Riders", "R", (120, 120, 130), "rocket", 110),
    TowerKind("BQ7_TOWER_INFERNAL_ACOLYTE", "infernal_acolytes", "Infernal Acolytes", "M", (120, 60, 150), "mage", 100),
    TowerKind("BQ7_TOWER_DARK_KNIGHTS", "dark_knights", "Dark Knights", "K", (60, 60, 70), "hut", 120),
)


def tower(kind, alpha=255):
    def paint(c):
        body = kind.colour + (alpha,)
        ink = INK + (alpha,)
        light = shade(kind.colour, 1.5)[:3] + (alpha,)
        cx, ground = c.w / 2, c.h - 4
        c.ellipse(cx, ground - 2, c.w * 0.42, 6, (60, 50, 40, min(alpha, 160)))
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
        if alpha == 255:
            c.text(cx, ground - 30, kind.letter, 12, (255, 255, 240), INK, 1.2)
    return paint


def icon(kind):
    def paint(c):
        c.circle(c.w / 2, c.h / 2, c.w / 2 - 2, (60, 44, 30), (230, 190, 60), 2.5)
        c.text(c.w / 2, c.h / 2, kind.letter, c.h * 0.5, shade(kind.colour, 1.8), INK, 1.5)
    return paint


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


def build(content):
    common = content.sheet(COMMON_SHEET, "Gameplay/Common")
    common.add("holder_ground.png", 72, 44, holder(False))
    common.add("holder_blocked.png", 72, 44, holder(True))
    common.add("quickmenu_locked.png", 48, 48, locked_icon)
    races = content.sheet(RACE_SHEET, "Gameplay/Races/DarkArmy")
    for kind in KINDS:
        common.add(kind.icon, 48, 48, icon(kind))
        common.add(kind.ghost, 64, 72, tower(kind, alpha=120))
        races.add(kind.frame, 64, 72, tower(kind))
        content.asset_group(GAME_LIST, ("races", kind.texture), textures=[RACE_SHEET])
    content.asset_group(GAME_BASE_LIST, ("common",), textures=[COMMON_SHEET])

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
    dark_army = {}
    for kind in KINDS:
        dark_army[kind.level1] = {
            "cost": kind.cost,
            "single_frame": kind.frame,
            "info": {"name": content.text("TOWER_%s_NAME" % kind.stem.upper(), kind.name)},
        }
    towers["dark_army"] = dark_army

    metagame = content.plist("Settings/metagame_settings.plist")
    metagame["towers"] = {
        "tower_groups": [{
            "type": kind.key,
            "towers": [kind.level1],
            "texture": kind.texture,
            "level_select_image": kind.icon,
            "quickmenu": {"main_level": kind.level1, "main_icon": kind.icon, "ghost_image": kind.ghost},
        } for kind in KINDS],
        "tower_specials": [],
        "ui": {"positions": []},
    }
