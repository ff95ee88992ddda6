"""The map's interface: the bottom row's buttons, the options button, the "new" tooltips, the stage briefing a
flag opens (its panel, mode buttons, stars and marks, the level pictures, the iron towers' pictures) with their
texts, and the first play's start hand and circle."""

from .. import icons
from ..art import shade
from . import flow, towers
from .metagame import HERO_ROOM_SHEET, MAP_BUTTON_W, MAP_BUTTON_H

SHEET = "map_levelselect"
NOTIFICATION_ANIMATIONS = "Animations/GUI/map_levelselect_button_notification_animations.plist"
HAND_ANIMATIONS = "Animations/GUI/mapFlag_hand_animations.plist"
INK = (30, 24, 20)
# The briefing's panel: a picture of an open briefing is mostly this colour (the runner's tests look for it).
PANEL = (92, 44, 118)

TEXTS = {
    "MAP_BUTTON_HEROES": "Heroes",
    "MAP_BUTTON_TOWERS": "Towers",
    "MAP_BUTTON_UPGRADES": "Upgrades",
    "MAP_BUTTON_SHOP": "Shop",
    "MAP_BUTTON_ACHIEVEMENTS": "Feats",
    "MAP_BUTTON_OPTIONS": "Options",
    "MAP_NEW_HERO_ALERT": "New hero!",
    "MAP_NEW_TOWER_ALERT": "New tower!",
    "BUTTON_FIGHT": "Fight",
    "LEVEL_SELECT_GAME_MODES": "Game modes",
    "LEVEL_SELECT_CAMPAIGN_TITLE": "Campaign",
    "LEVEL_SELECT_HEROIC_TITLE": "Heroic challenge",
    "LEVEL_SELECT_IRON_TITLE": "Iron challenge",
    "LEVEL_SELECT_CHALLENGE_RULES": "Challenge rules:",
    "LEVEL_SELECT_HEROIC_WAVES": "Six elite waves",
    "LEVEL_SELECT_IRON_WAVES": "One long wave",
    "LEVEL_SELECT_LIVES": "One life only",
    "LEVEL_SELECT_AVAILABLE_TOWERS": "Towers:",
    "LEVEL_SELECT_MODE_LOCKED_TITLE": "Locked",
    "LEVEL_SELECT_MODE_LOCKED_INFO": "Win this stage to open its challenges",
}

# One colour and picture a bottom button: towers, upgrades, shop, achievements.
BUTTONS = ((2, (150, 90, 50), "tower"), (3, (60, 140, 90), "up_arrow"), (4, (60, 110, 170), "bag"),
           (5, (170, 140, 40), "trophy"))
# Background codes used by the sample levels (level 0: "0004", levels 1 to 6: "0003").
BACKGROUNDS = {"0003": (150, 96, 60), "0004": (74, 50, 110)}
# The briefing's picture of each level (the game's number for it: level 0 "0106", levels 1 to 31 their own
# number, the proving grounds from 32 on "0028"): its ground's colour and what stands on it.
PICTURES = {"0106": ((110, 150, 80), "tower"), "0001": ((120, 140, 80), "river"), "0002": ((140, 130, 80), "raiders"),
            "0028": ((120, 110, 90), "target")}


flat = flow.flat


def labelled(colour, text, size, radius=8):
    def paint(c):
        flat(colour, radius)(c)
        c.text(c.w / 2, c.h / 2, text, size, (250, 250, 246), INK, 1.5)
    return paint


def map_button(colour, picture):
    def paint(c):
        c.circle(c.w / 2, c.h / 2 + 10, 38, colour, INK, 2.5)
        icons.symbol(c, picture, c.w / 2, c.h / 2 + 10, 52)
    return paint


def mode_icon(picture, colour):
    def paint(c):
        icons.symbol(c, picture, c.w / 2, c.h / 2, c.h * 0.62, colour)
    return paint


def marker(c):
    c.rect(3, 3, c.w - 6, c.h - 6, None, (246, 206, 46), 4, radius=10)


def lock_overlay(c):
    c.rect(4, 4, c.w - 8, c.h - 8, (40, 40, 44), None, radius=10)


def star_icon(fill):
    def paint(c):
        c.star(c.w / 2, c.h / 2, c.w / 2 - 2, c.w / 4, fill=fill, outline=INK, width=1.5)
    return paint


def mark_icon(fill, symbol):
    def paint(c):
        c.circle(c.w / 2, c.h / 2, c.w / 2 - 2, fill, INK, 1.5)
        c.text(c.w / 2, c.h / 2, symbol, c.h * 0.5, (250, 250, 246), INK, 1)
    return paint


def hand(drop):
    """The first play's hand, pointing down; its second frame a little lower."""
    def paint(c):
        tip = c.h - 4 - drop
        c.polygon([(c.w / 2, tip), (c.w / 2 - 14, tip - 22), (c.w / 2 + 14, tip - 22)], (250, 230, 200), INK, 2)
        c.rect(c.w / 2 - 8, tip - 50 + drop, 16, 30, (250, 230, 200), INK, 2, radius=6)
    return paint


def start_circle(c):
    c.circle(c.w / 2, c.h / 2, c.w / 2 - 4, None, (246, 206, 46), 4)


def picture(colour, landmark):
    """A small landscape: sky, a hill, the road across the ground and the level's landmark on it."""
    def paint(c):
        c.rect(2, 2, c.w - 4, c.h - 4, (150, 190, 230), INK, 2, radius=6)
        c.polygon([(4, c.h * 0.55), (c.w * 0.3, c.h * 0.3), (c.w * 0.6, c.h * 0.5), (c.w * 0.8, c.h * 0.35),
                   (c.w - 4, c.h * 0.5), (c.w - 4, c.h - 4), (4, c.h - 4)], shade(colour, 0.8))
        c.rect(4, c.h * 0.55, c.w - 8, c.h * 0.45 - 4, colour, None, radius=4)
        c.line([(4, c.h * 0.9), (c.w * 0.35, c.h * 0.72), (c.w * 0.7, c.h * 0.78), (c.w - 4, c.h * 0.62)],
               (176, 140, 96), 12, round_ends=False)
        if landmark == "river":
            c.line([(c.w * 0.5, c.h * 0.56), (c.w * 0.56, c.h * 0.75), (c.w * 0.48, c.h - 4)], (70, 130, 200), 10)
            c.rect(c.w * 0.44, c.h * 0.68, c.w * 0.16, 12, (120, 84, 50), INK, 1.5)
            icons.symbol(c, "flag", c.w * 0.8, c.h * 0.45, 44)
        elif landmark == "raiders":
            for x in (0.3, 0.5, 0.7):
                icons.symbol(c, "flag", c.w * x, c.h * 0.5, 40, (200, 50, 40))
            icons.symbol(c, "swords", c.w * 0.5, c.h * 0.22, 40)
        elif landmark == "target":
            icons.symbol(c, "target", c.w * 0.5, c.h * 0.5, 70)
        else:
            icons.symbol(c, "tower", c.w * 0.3, c.h * 0.48, 80, (150, 140, 130))
        c.rect(2, 2, c.w - 4, c.h - 4, None, INK, 2, radius=6)
    return paint


def interface(sheet):
    for index, colour, letter in BUTTONS:
        sheet.add("map_mainbuttons_%04d.png" % index, MAP_BUTTON_W, MAP_BUTTON_H, map_button(colour, letter))
    sheet.add("map_options_button.png", 80, 80, labelled((110, 80, 60), "=", 40, radius=40))
    sheet.add("map_newtower_alert.png", 64, 48, flat((120, 60, 20)))
    sheet.add("map_newtower_alert_arrow.png", 20, 16, flat((120, 60, 20), radius=2, rim=1))


def briefing(sheet):
    sheet.add("map_levelselect_totalframe_base.png", 128, 128, flat(PANEL, radius=20, rim=4))
    sheet.add("map_levelselect_base_stage_mode.png", 230, 440, flat(shade(PANEL, 0.75), radius=14))
    sheet.add("map_levelselect_title_base.png", 120, 36, flat((60, 30, 80), radius=12))
    sheet.add("map_levelselect_close_0001.png", 70, 70, flat((60, 30, 30), radius=35))
    sheet.add("map_levelselect_close_0002.png", 52, 52, labelled((170, 60, 40), "X", 26, radius=26))
    sheet.add("map_levelselect_botton_base.png", 250, 80, flat((70, 40, 90), radius=16))
    sheet.add("map_levelselect_playbutton.png", 200, 60, flat((186, 150, 240), radius=20))
    sheet.add("map_levelselect_difficulty_button.png", 220, 56, flat((110, 70, 60), radius=18))
    sheet.add("map_levelselect_button_0001.png", 64, 64, flat((120, 90, 60), radius=10))
    sheet.add("map_levelselect_button_0002.png", 64, 64, lock_overlay)
    sheet.add("map_levelselect_button_0003.png", 64, 64, marker)
    # The modes: the campaign's flag, the heroic challenge's flame, the iron challenge's shield, a locked mode.
    for index, (sign, colour) in enumerate((("flag", (230, 200, 120)), ("flame", (240, 110, 60)),
                                            ("shield", (150, 160, 176)), ("padlock", (160, 150, 120))), start=1):
        sheet.add("map_levelselect_button_icons_%04d.png" % index, 64, 64, mode_icon(sign, colour))
    sheet.add("map_levelselect_rules_icon_0001.png", 28, 28, mark_icon((200, 60, 60), "+"))
    sheet.add("map_levelselect_rules_icon_0002.png", 28, 28, mark_icon((90, 90, 160), "W"))
    # The won and not yet won marks: the heroic challenge's flame, the campaign's stars, the iron one's shield.
    for index, painter in ((1, icons.disc_symbol("flame", (230, 90, 90))), (2, star_icon((246, 206, 46))),
                           (3, icons.disc_symbol("shield", (180, 190, 200), (110, 130, 160))),
                           (4, star_icon((70, 60, 60))), (5, icons.disc_symbol("flame", (80, 60, 60), (120, 100, 90))),
                           (6, icons.disc_symbol("shield", (80, 80, 86), (110, 110, 116)))):
        sheet.add("map_levelselect_star_modes_icons_%04d.png" % index, 28, 28, painter)
    for code, colour in sorted(BACKGROUNDS.items()):
        sheet.add("map_levelselect_backimages_stage_%s.png" % code, 620, 440, flat(colour, radius=4))
    for number, (colour, landmark) in sorted(PICTURES.items()):
        sheet.add("map_levelselect_images_%s.png" % number, 200, 150, picture(colour, landmark))
    sheet.add("towerselect_powers_text_container.png", 64, 48, flat((236, 218, 176)))
    sheet.add("towerselect_powers_text_container_arrow.png", 20, 16, flat((190, 150, 90), radius=2, rim=1))
    # The iron towers' pictures (the towers' "level_select_image").
    for kind in towers.KINDS:
        sheet.add(towers.level_select_image(kind), 64, 64, towers.icon(kind))
    for frame, size in ((1, 7), (2, 11)):
        sheet.add("map_levelselect_button_notification_%04d.png" % frame, 26, 26, flow.notification(size))


def start_hand(content, sheet):
    sheet.add("mapFlag_hand_0001.png", 40, 70, hand(0))
    sheet.add("mapFlag_hand_0002.png", 40, 70, hand(6))
    sheet.add("map_starthere_circle.png", 80, 80, start_circle)
    content.plist(HAND_ANIMATIONS, {"animations": {"mapFlag_hand_run": {
        "prefix": "mapFlag_hand", "fromIndex": 1, "toIndex": 2}}})


def build(content):
    for key, text in sorted(TEXTS.items()):
        content.text(key, text)
    sheet = content.sheet(SHEET, "Map")
    interface(sheet)
    briefing(sheet)
    start_hand(content, sheet)
    content.plist(NOTIFICATION_ANIMATIONS, {"animations": {"map_levelselect_button_notification_in": {
        "prefix": "map_levelselect_button_notification", "fromIndex": 1, "toIndex": 2}}})
    content.asset_group(flow.MAP_LIST, ("common",), textures=[SHEET],
                        animations=[path.split("/")[-1] for path in (NOTIFICATION_ANIMATIONS, HAND_ANIMATIONS)])
    # The loading scene queues each member of "textures" on its own: the briefing's sheet and the heroes' buttons.
    content.asset_group(flow.MAP_LIST, ("textures", "levelselect"), textures=[SHEET])
    content.asset_group(flow.MAP_LIST, ("textures", "heroes"), textures=[HERO_ROOM_SHEET])
