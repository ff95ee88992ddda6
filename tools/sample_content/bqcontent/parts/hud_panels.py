"""The hero portrait in the bottom-left corner, the info panel of the selected object at the bottom centre and
the boss health bar at the top: their frames, the door animation, the "bottom_info" settings with a layout
per kind, the heroes' faces, the texts, and what the units and towers tell the panel about themselves.

Positions follow the game's coordinates (y up, from the bottom-left corner of a frame); the painters draw
with y down, so the bars and badges are placed at height - y.
"""

from .. import audio
from ..art import shade
from .gui import GAME_BASE_LIST
from .settings import settings_file
from .sounds import INTERFACE_LIST
from .towers import ARCHERS, ARCHERS_2, BARRACKS, BARRACKS_2, KINDS
from .units import HEROES, UNITS

PANELS_SHEET = "hud_panels"
DOOR_ANIMATIONS = "portraits_hero_doors_animations.plist"
DOOR_FRAMES = 5

INK = (26, 20, 16)
WHITE = (250, 250, 246)
STONE = (92, 84, 76)
GOLD = (246, 196, 46)

# The portrait: a stone frame round a window on the hero's face, two bar slots and a level badge below it.
PORTRAIT = (96, 72)
WINDOW_TOP = 6
WINDOW_BOTTOM = 40
HEALTH_BAR = (38, 21, 50, 5)
XP_BAR = (38, 14, 50, 4)
LEVEL_BADGE = (25, 20)
HEALTH_COLOUR = (70, 200, 60)
XP_COLOUR = (70, 150, 240)

# The info panel and its bars and icons.
PANEL = (560, 64)
PANEL_COLOUR = (64, 48, 36)
IMAGE = 48
BAR = (126, 10)
BAR_COLOUR = (60, 190, 60)
BAR_BACK = (110, 24, 20)
ICON = 20
PIP = 8

# The boss bar: a box, a holder round the bar's back and fill, and the picture on the left.
BOSS_BOX = (256, 34)
BOSS_HOLDER = (204, 10)
BOSS_BAR = (200, 8)
BOSS_FILL = (235, 70, 30)
BOSS_BACK = (60, 20, 20)
BOSS_ICON = 24

TEXTS = {
    "IMMORTAL": "Immortal",
    "RANGE_0": "Short",
    "RANGE_1": "Average",
    "RANGE_2": "Long",
    "RANGE_3": "Great",
    "INFO_EMPTY_VALUE": "-",
}

# Short descriptions by unit key, the boss's name, and what the towers and the build site say of themselves.
UNIT_DESCRIPTIONS = {
    "grunt": "Small and many",
    "cave_grunt": "Climbs out of the caves",
    "bat": "Flies over the road",
    "warded_grunt": "Shrugs off poison",
    "brute": "Slow, hits hard",
    "boss_brute": "Leads the brutes",
    "militia": "Guards the bridge",
    "footman": "Holds the road",
    "footman_2": "Holds the road longer",
    "hero_knight": "A knight of the old guard",
    "hero_ranger": "Never misses",
}
BOSSES = ("boss_brute",)
TOWER_DESCRIPTION = ("TOWER_DESCRIPTION", "Shoots what walks by")
HOLDER_DESCRIPTION = ("TOWER_HOLDER_DESCRIPTION", "Tap to build a tower")

# Data keys: (icon painter symbol, colour).
DATA_ICONS = {
    "damage": ("sword", (220, 220, 230)),
    "cooldown": ("hourglass", (240, 200, 90)),
    "range": ("target", (120, 200, 240)),
    "respawn": ("loop", (150, 230, 150)),
    "armor_0": ("shield", (200, 140, 70)),
    "armor_1": ("shield", (110, 130, 230)),
    "skulls": ("skull", (235, 230, 215)),
}
ARMOR_PIPS = {"armor_0": "gui_bottom_info_armor_0001.png", "armor_1": "gui_bottom_info_armor_0002.png"}


def icon_frame(key):
    return "gui_bottom_info_icon_%s.png" % key


def face_frame(hero_key):
    return "hero_portrait_%s.png" % hero_key[len("hero_"):]


def boss_icon_frame(unit_key):
    return "%s_icon.png" % unit_key


# --- Painters ---

def portrait_frame(c):
    w, h = c.w, c.h
    c.rect(0, 0, w, h, None, INK, 2, radius=8)
    # stone all round the window, the window itself left clear for the face behind
    c.rect(1, 1, w - 2, WINDOW_TOP, STONE)
    c.rect(1, 1, 6, h - 2, STONE)
    c.rect(w - 7, 1, 6, h - 2, STONE)
    c.rect(1, WINDOW_BOTTOM, w - 2, h - WINDOW_BOTTOM - 1, STONE)
    c.rect(6, WINDOW_TOP, w - 12, WINDOW_BOTTOM - WINDOW_TOP, None, INK, 1.5, radius=3)
    for x, y, bw, bh in (HEALTH_BAR, XP_BAR):
        c.rect(x - 1, h - y - bh - 1, bw + 2, bh + 2, (30, 26, 22), INK, 1)
    bx, by = LEVEL_BADGE
    c.circle(bx, h - by, 11, shade(STONE, 0.6), GOLD, 2)


def selected_frame(c):
    c.rect(1, 1, c.w - 2, c.h - 2, None, GOLD, 4, radius=8)
    c.rect(5, 5, c.w - 10, c.h - 10, None, shade(GOLD, 1.4), 1.5, radius=6)


def door_background(c):
    c.rect(0, 0, c.w, c.h, (48, 38, 30, 235), INK, 2, radius=12)
    for y in (8, c.h - 8):
        for x in (8, c.w - 8):
            c.circle(x, y, 3, shade(STONE, 1.2), INK, 1)


def respawn_cover(c):
    c.rect(1, 1, c.w - 2, c.h - 2, (10, 10, 14, 190), radius=7)


def plain_bar(colour):
    def paint(c):
        c.rect(0, 0, c.w, c.h, colour)
    return paint


def hero_face(colour):
    def paint(c):
        c.fill(shade(colour, 0.55))
        cx, top = c.w / 2, WINDOW_TOP + 3
        c.rect(cx - 14, top + 6, 28, 26, colour, INK, 1.4, radius=6)
        c.rect(cx - 10, top + 14, 20, 4, INK)
        c.polygon([(cx, top + 6), (cx + 5, top - 2), (cx + 11, top + 7)], GOLD, INK, 1)
    return paint


def door_frame(index):
    """The door's two halves, shut at the first frame and drawn apart over the others."""
    def paint(c):
        opening = index / (DOOR_FRAMES - 1)
        half = (c.w - 12) / 2 * (1 - opening)
        wood = (120, 80, 44)
        for left in (True, False):
            if half < 1:
                continue
            x = 6 if left else c.w - 6 - half
            c.rect(x, WINDOW_TOP, half, WINDOW_BOTTOM - WINDOW_TOP, wood, INK, 1.2)
            c.line([(x + half / 2, WINDOW_TOP + 3), (x + half / 2, WINDOW_BOTTOM - 3)], shade(wood, 0.7), 1.5)
    return paint


def panel(c):
    c.rect(0, 0, c.w, c.h, PANEL_COLOUR + (240,), GOLD, 2, radius=10)
    c.rect(4, 4, c.w - 8, c.h - 8, None, shade(PANEL_COLOUR, 1.6), 1, radius=8)


def picture_frame(c):
    c.rect(0, 0, c.w, c.h, None, GOLD, 2.5, radius=6)


def data_icon(symbol, colour):
    def paint(c):
        w, h = c.w, c.h
        if symbol == "sword":
            c.line([(4, h - 4), (w - 4, 4)], colour, 3)
            c.line([(5, h - 10), (10, h - 5)], INK, 2.5)
        elif symbol == "hourglass":
            c.polygon([(4, 2), (w - 4, 2), (w / 2, h / 2), (w - 4, h - 2), (4, h - 2), (w / 2, h / 2)],
                      colour, INK, 1.2)
        elif symbol == "target":
            c.circle(w / 2, h / 2, w / 2 - 1, colour, INK, 1.2)
            c.circle(w / 2, h / 2, w / 4, None, INK, 1.5)
        elif symbol == "loop":
            c.circle(w / 2, h / 2, w / 2 - 3, None, colour, 3)
            c.polygon([(w - 5, h / 2 - 5), (w, h / 2 + 1), (w - 9, h / 2 + 1)], colour)
        elif symbol == "shield":
            c.polygon([(3, 3), (w - 3, 3), (w - 3, h / 2), (w / 2, h - 2), (3, h / 2)], colour, INK, 1.2)
        else:
            c.circle(w / 2, h / 2 - 1, w / 2 - 3, colour, INK, 1.2)
            c.circle(w / 2 - 3, h / 2 - 2, 2, INK)
            c.circle(w / 2 + 3, h / 2 - 2, 2, INK)
            c.rect(w / 2 - 3, h - 6, 6, 4, colour, INK, 1)
    return paint


def pip(colour):
    def paint(c):
        c.circle(c.w / 2, c.h / 2, c.w / 2 - 0.5, colour, INK, 1)
    return paint


def infinite(c):
    for cx in (c.w * 0.3, c.w * 0.7):
        c.ellipse(cx, c.h / 2, c.w * 0.22, c.h / 2 - 1, None, WHITE, 2)


def boss_box(c):
    c.rect(0, 0, c.w, c.h, (40, 28, 24, 235), (190, 60, 40), 2, radius=8)


def boss_holder(c):
    c.rect(0, 0, c.w, c.h, INK, shade(GOLD, 0.8), 1, radius=3)


def boss_icon(colour):
    def paint(c):
        c.circle(c.w / 2, c.h / 2, c.w / 2 - 1, shade(colour, 0.6), GOLD, 1.5)
        c.rect(c.w / 2 - 6, c.h / 2 - 5, 12, 11, colour, INK, 1, radius=2)
        c.circle(c.w / 2 - 3, c.h / 2 - 1, 1.4, WHITE)
        c.circle(c.w / 2 + 3, c.h / 2 - 1, 1.4, WHITE)
    return paint


# --- Settings ---

def point(x, y):
    return {"x": x, "y": y}


def slots(first_icon_x, step, count, y):
    return [{"icon_position": point(first_icon_x + step * i, y), "text_position": point(first_icon_x + step * i + 14, y)}
            for i in range(count)]


def bottom_info(content):
    data = {}
    for key in sorted(DATA_ICONS):
        entry = {"icon": icon_frame(key), "emptyValue": "INFO_EMPTY_VALUE"}
        if key in ARMOR_PIPS:
            entry["armorIcon"] = ARMOR_PIPS[key]
            entry["emptyValue"] = ""
        data[key] = entry

    def life(data_keys, name_x=16):
        return {"has_life_bar": True, "has_description": True, "data": data_keys, "name_position": point(name_x, 46)}

    def tower(data_keys):
        return {"has_life_bar": False, "has_description": True, "data": data_keys, "name_position": point(70, 46)}

    types = {
        "enemy": life(["armor_0", "armor_1", "skulls"]),
        "soldier": life(["damage", "armor_0", "respawn"]),
        "hero": life(["damage", "armor_0", "armor_1", "respawn"]),
        "tower": tower(["damage", "cooldown", "range"]),
        "tower_four": tower(["damage", "cooldown", "range", "respawn"]),
        "holder": {"has_life_bar": False, "has_description": True, "name_position": point(16, 46)},
    }
    return {
        "image_position": point(10 + IMAGE / 2, 8 + IMAGE / 2),
        "health_life_bar_position": point(16, 22),
        "health_life_bar_text_position": point(148, 22),
        "name_text_max_width": 170,
        "description_text_max_width": 180,
        "description_position": point(200, 41),
        "description_position_with_image": point(70, 22),
        "types": types,
        "data": data,
        "data_positions": slots(250, 74, 4, 22),
        "data_positions_without_lifebar": slots(300, 84, 3, 32),
        "data_positions_without_lifebar_four": slots(270, 70, 4, 32),
    }


def describe_units(content):
    """Each unit's "info" gets its kind, its short description and, for bosses, the boss bar's settings."""
    units = settings_file(content, "units_settings.plist")
    for group, kind_name in (("enemies", "enemy"), ("allies", "soldier"), ("heroes", "hero")):
        for key, settings in sorted(units.get(group, {}).items()):
            info = settings.setdefault("info", {})
            info["type"] = kind_name
            info["description_short"] = content.text("UNIT_%s_DESCRIPTION" % key.upper(), UNIT_DESCRIPTIONS[key])
            if key in BOSSES:
                settings["life_bar_boss"] = {"name": info["display_name"], "icon_name": boss_icon_frame(key),
                                             "animated": True, "intro_anim": True}
    for kind in HEROES:
        units["heroes"][kind.key]["portrait"] = {"background": face_frame(kind.key)}


def describe_towers(content):
    towers = settings_file(content, "towers_settings.plist")
    description = content.text(*TOWER_DESCRIPTION)
    for key, settings in sorted(towers.get("dark_army", {}).items()):
        info = settings.setdefault("info", {})
        info["type"] = "tower"
        info["display_name"] = info["name"]
        info["description_short"] = description
        info["display_bottom_image"] = tower_picture(key)
    holder = towers["holder"]["info"]
    holder.update({"type": "holder", "display_name": holder["name"],
                   "description_short": content.text(*HOLDER_DESCRIPTION)})


def tower_picture(tower_key):
    """The build menu's icon of the kind that builds the tower; its second level keeps the first's."""
    for second, first in ((ARCHERS_2, ARCHERS), (BARRACKS_2, BARRACKS)):
        if tower_key == second.level1:
            return first.icon
    for kind in KINDS:
        if kind.level1 == tower_key:
            return kind.icon
    raise ValueError("no tower kind builds " + tower_key)


def build(content):
    sheet = content.sheet(PANELS_SHEET, "Gameplay/Gui")
    w, h = PORTRAIT
    sheet.add("hero_frame_0001.png", w, h, portrait_frame)
    sheet.add("hero_frame_0002.png", w, h, selected_frame)
    sheet.add("hero_frame_0003.png", w + 16, h + 16, door_background)
    sheet.add("hero_portrait_0001.png", w, h, respawn_cover)
    sheet.add("hero_frame_bar_0001.png", HEALTH_BAR[2], HEALTH_BAR[3], plain_bar(HEALTH_COLOUR))
    sheet.add("hero_frame_bar_0002.png", XP_BAR[2], XP_BAR[3], plain_bar(XP_COLOUR))
    for kind in HEROES:
        sheet.add(face_frame(kind.key), w, h, hero_face(kind.colour))
    for index in range(DOOR_FRAMES):
        sheet.add("portraits_hero_doors_%04d.png" % (index + 1), w, h, door_frame(index))
    content.plist("Animations/GUI/" + DOOR_ANIMATIONS, {"animations": {
        "portraits_hero_doors_run": {"prefix": "portraits_hero_doors", "fromIndex": 1, "toIndex": DOOR_FRAMES}}})

    sheet.add("gui_bottom_info.png", PANEL[0], PANEL[1], panel)
    sheet.add("gui_bottom_info_image.png", IMAGE, IMAGE, picture_frame)
    sheet.add("gui_bottom_info_health_bar.png", BAR[0], BAR[1], plain_bar(BAR_COLOUR))
    sheet.add("gui_bottom_info_health_bar_background.png", BAR[0], BAR[1], plain_bar(BAR_BACK))
    sheet.add("gui_bottom_info_armor_0003.png", PIP, PIP, pip((50, 44, 40)))
    sheet.add(ARMOR_PIPS["armor_0"], PIP, PIP, pip(DATA_ICONS["armor_0"][1]))
    sheet.add(ARMOR_PIPS["armor_1"], PIP, PIP, pip(DATA_ICONS["armor_1"][1]))
    sheet.add("gui_bottom_info_icon_infinite.png", 18, 10, infinite)
    for key, (symbol, colour) in sorted(DATA_ICONS.items()):
        sheet.add(icon_frame(key), ICON, ICON, data_icon(symbol, colour))

    sheet.add("boss_health_bar_box.png", BOSS_BOX[0], BOSS_BOX[1], boss_box)
    sheet.add("boss_health_bar_0003.png", BOSS_HOLDER[0], BOSS_HOLDER[1], boss_holder)
    sheet.add("boss_health_bar_0002.png", BOSS_BAR[0], BOSS_BAR[1], plain_bar(BOSS_BACK))
    sheet.add("boss_health_bar_0001.png", BOSS_BAR[0], BOSS_BAR[1], plain_bar(BOSS_FILL))
    for kind in UNITS:
        if kind.key in BOSSES:
            sheet.add(boss_icon_frame(kind.key), BOSS_ICON, BOSS_ICON, boss_icon(kind.colour))

    content.asset_group(GAME_BASE_LIST, ("common",), textures=[PANELS_SHEET], animations=[DOOR_ANIMATIONS])
    # The portrait's tap.
    content.sounds.add("selection_sound", audio.sequence([audio.tone([660.0], 0.04, 0.35), audio.tone([990.0], 0.07, 0.35)]),
                       "Fx/Commons", ("commons",))
    content.sound_list(INTERFACE_LIST)["selection_sound"] = True
    for key, text in sorted(TEXTS.items()):
        content.text(key, text)
    settings_file(content, "gui_ingame_settings.plist")["bottom_info"] = bottom_info(content)
    describe_units(content)
    describe_towers(content)
