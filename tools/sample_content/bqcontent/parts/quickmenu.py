"""The quick menu of towers and holders: the ring, the item frames (top frame, default and lock icons, off
overlay, tutorial glow), level stars, price tags, the tooltip's stat icons, the confirm icons, the ring
positions and two-step confirm of the holder's and towers' items, the five tooltip templates the items ask
for, and the towers' tooltip texts.

The ring is one flat colour, so a picture of the running game shows where it opened (the pixel tests look
for RING_COLOUR on the ring's band, ring-local (88, 170), which no item of the holder covers)."""

from .. import audio
from ..art import shade
from .gui import GAME_BASE_LIST
from .settings import settings_file
from .sounds import INTERFACE_LIST
from . import towers

SHEET = "quickmenu"
INK = (28, 22, 18)
GOLD = (246, 196, 46)
GREEN = (90, 200, 90)
RING_COLOUR = (150, 62, 160)
RING_SIZE = (176, 180)
RING_RADIUS = 80
# The holder's five build slots on the ring: top left, top right, left, right, bottom.
HOLDER_POSITIONS = (0, 1, 2, 3, 8)
UPGRADE_POSITION = 4
# The barracks' rally item sits on the ring's left and acts at the first tap.
RALLY_POSITION = 2
SELL_POSITION = 11
BUILD_CONFIRM = "quickmenu_build_confirm.png"
SELL_CONFIRM = "quickmenu_sell_confirm.png"

# The tooltip's stat icons by number: health, damage, magic damage, armour, magic armour, speed.
STAT_ICONS = ("heart", "sword", "magic", "shield", "magic_shield", "clock")
# The tower tooltip's three stat lines: damage (icon type 0), speed (2) and health (5), left to right, spaced
# so that the longest speed word ("Very fast") ends well before the heart.
TOWER_LINES = ((0, -92), (2, -38), (5, 62))


def ring(c):
    cx, cy = c.w / 2, c.h / 2
    c.circle(cx, cy, RING_RADIUS + 7, RING_COLOUR)
    c.circle(cx, cy, RING_RADIUS - 7, (0, 0, 0, 0))
    c.circle(cx, cy, RING_RADIUS - 7, None, shade(RING_COLOUR, 0.6), 1.5)


def item_frame(c):
    c.circle(c.w / 2, c.h / 2, c.w / 2 - 3, None, GOLD, 4)


def plain_icon(c):
    c.circle(c.w / 2, c.h / 2, c.w / 2 - 2, (70, 56, 40), None)


def turned_off(c):
    c.circle(c.w / 2, c.h / 2, c.w / 2 - 2, (0, 0, 0, 150))


def glow(c):
    for i in range(10):
        c.circle(c.w / 2, c.h / 2, c.w / 2 * (1 - i / 10), (255, 240, 150, 16 + 14 * i))


def rank_star(filled):
    def paint(c):
        c.star(c.w / 2, c.h / 2 + 0.5, c.w / 2 - 0.5, c.w / 4.5, fill=GOLD if filled else (70, 70, 70), outline=INK,
               width=1)
    return paint


def price_tag(fill):
    def paint(c):
        c.rect(1, 1, c.w - 2, c.h - 2, fill, INK, 1.5, radius=6)
    return paint


def confirm_icon(base):
    """An icon with a green tick over it: the item waits for its second tap."""
    def paint(c):
        if base is not None:
            base(c)
        else:
            c.circle(c.w / 2, c.h / 2, c.w / 2 - 2, (60, 44, 30), GOLD, 2.5)
        c.line([(c.w * 0.28, c.h * 0.52), (c.w * 0.45, c.h * 0.7), (c.w * 0.74, c.h * 0.3)], GREEN, 5)
    return paint


def stat_icon(kind):
    def paint(c):
        w, h = c.w, c.h
        if kind == "heart":
            c.circle(w * 0.34, h * 0.38, w * 0.22, (210, 40, 40))
            c.circle(w * 0.66, h * 0.38, w * 0.22, (210, 40, 40))
            c.polygon([(w * 0.13, h * 0.45), (w * 0.87, h * 0.45), (w / 2, h * 0.9)], (210, 40, 40))
        elif kind == "sword":
            c.line([(w * 0.2, h * 0.8), (w * 0.8, h * 0.2)], (220, 220, 230), 2.5)
            c.line([(w * 0.25, h * 0.55), (w * 0.45, h * 0.75)], (160, 110, 50), 2.5)
        elif kind == "magic":
            c.star(w / 2, h / 2, w / 2 - 1, w / 5, fill=(190, 90, 230), outline=INK, width=0.8)
        elif kind in ("shield", "magic_shield"):
            fill = (150, 150, 165) if kind == "shield" else (110, 90, 200)
            c.polygon([(w * 0.15, h * 0.15), (w * 0.85, h * 0.15), (w * 0.85, h * 0.5), (w / 2, h * 0.92),
                       (w * 0.15, h * 0.5)], fill, INK, 1)
        else:
            c.circle(w / 2, h / 2, w / 2 - 1.5, (240, 230, 200), INK, 1)
            c.line([(w / 2, h / 2), (w / 2, h * 0.2)], INK, 1.5)
            c.line([(w / 2, h / 2), (w * 0.72, h / 2)], INK, 1.5)
    return paint


def text_section(content, key, english, size, colour=(250, 236, 200), alignment=0):
    return {"text": content.text(key, english) if key else "", "horizontal_alignment": alignment,
            "font": {"name": "Comic_Book.ttf", "size": size, "color": {"r": colour[0], "g": colour[1], "b": colour[2]}}}


def tooltip_templates(content):
    tooltips = settings_file(content, "tooltip_settings.plist")
    bottom = text_section(content, None, "", 13, GOLD)
    bottom["items"] = [{"icon": {"icon_type": icon_type, "position_offset": {"x": x, "y": 0}},
                        "text": {"position_offset": {"x": x, "y": 0}}} for icon_type, x in TOWER_LINES]
    # The tower's own title and description replace these keys (its "key" + "_TITLE" / "_DESCRIPTION").
    tooltips["tooltip_tower"] = {
        "title_text": text_section(content, None, "", 16, GOLD),
        "main_text": text_section(content, None, "", 13),
        "bottom_text": bottom,
    }
    tooltips["tooltip_tower_sell"] = {
        "title_text": text_section(content, "TOWER_SELL_TITLE", "Sell tower", 16, GOLD),
        "main_text": text_section(content, "TOWER_SELL_DESCRIPTION", "Sell this tower for %i gold.", 13),
    }
    # Skill items: the tower writes the texts from the item's "tooltip_key" and the next level.
    tooltips["tooltip_tower_skill"] = {
        "title_text": text_section(content, None, "", 16, GOLD),
        "main_text": text_section(content, None, "", 13),
        "bottom_text": text_section(content, None, "", 12, (200, 200, 190)),
    }
    for name in ("tooltip_tower_change_power", "tooltip_tower_unblock_pay"):
        tooltips[name] = {"title_text": text_section(content, None, "", 16, GOLD),
                          "main_text": text_section(content, None, "", 13)}


def towers_menus(content):
    """Ring positions and confirm icons of the holder's slots and the towers' items, and the towers'
    tooltip keys and texts."""
    settings = settings_file(content, "towers_settings.plist")
    for slot, item in enumerate(settings["holder"]["quickmenu"]["items"]):
        item["position"] = HOLDER_POSITIONS[slot]
        item["image_confirm"] = BUILD_CONFIRM
    kinds = {kind.level1: kind for kind in towers.KINDS + SECOND_LEVELS}
    for kind in kinds.values():
        tower = settings["dark_army"][kind.level1]
        tower["key"] = kind.level1.upper()
        tower["tooltip"] = {}
        content.text(tower["key"] + "_TITLE", kind.name)
        content.text(tower["key"] + "_DESCRIPTION", DESCRIPTIONS[kind.stem])
        for item in tower.get("quickmenu", {}).get("items", []):
            if item["action_type"] == "sell_tower":
                item.update({"position": SELL_POSITION, "image_confirm": SELL_CONFIRM})
            elif item["action_type"] == "move_rally":
                item["position"] = RALLY_POSITION
            else:
                level = kinds[item["action_key"]]
                item.update({"position": UPGRADE_POSITION, "image_confirm": confirm_frame(level),
                             "ghost_image": level.ghost})


DESCRIPTIONS = {
    "shadow_archers": "Archers that pick off enemies from afar.",
    "orc_den": "Orcs that hold the road.",
    "rocket_riders": "Rockets that blow up crowds.",
    "infernal_acolytes": "An altar that charges its orb.",
    "dark_knights": "Knights behind a gate.",
    "shadow_archers_2": "Sharper archers, further reach.",
    "orc_den_2": "Sturdier orcs, one more of them.",
}
SECOND_LEVELS = (towers.ARCHERS_2, towers.BARRACKS_2)


def confirm_frame(kind):
    return "quickmenu_%s_confirm.png" % kind.stem


def build(content):
    sheet = content.sheet(SHEET, "Gameplay/Gui")
    sheet.add("gui_ring.png", RING_SIZE[0], RING_SIZE[1], ring)
    sheet.add("main_icons_over.png", 52, 52, item_frame)
    sheet.add("main_icons_0001.png", 44, 44, plain_icon)
    sheet.add("main_icons_0003.png", 44, 44, towers.locked_icon)
    sheet.add("main_icons_turnOff.png", 44, 44, turned_off)
    sheet.add("tutorial_mainicons_glow.png", 64, 64, glow)
    sheet.add("power_rank_0001.png", 14, 14, rank_star(True))
    sheet.add("power_rank_0002.png", 14, 14, rank_star(False))
    sheet.add("price_tag.png", 38, 24, price_tag((90, 56, 30)))
    sheet.add("price_tag_disabled.png", 38, 24, price_tag((90, 86, 80)))
    for number, kind in enumerate(STAT_ICONS, start=1):
        sheet.add("quickmenu_tooltip_icons_%04d.png" % number, 16, 16, stat_icon(kind))
    sheet.add(BUILD_CONFIRM, 48, 48, confirm_icon(None))
    sheet.add(SELL_CONFIRM, 48, 48, confirm_icon(towers.action_icon("$", (250, 220, 90))))
    for kind in SECOND_LEVELS:
        sheet.add(confirm_frame(kind), 48, 48, confirm_icon(towers.icon(kind)))
        sheet.add(kind.ghost, 64, 72, towers.tower(kind, alpha=120))
    content.asset_group(GAME_BASE_LIST, ("common",), textures=[SHEET])

    tooltip_templates(content)
    towers_menus(content)

    if "selection_sound" not in content.sounds.names():
        content.sounds.add("selection_sound",
                           audio.sequence([audio.tone([660.0], 0.04, 0.35), audio.tone([990.0], 0.07, 0.35)]),
                           "Fx/Commons", ("commons",))
        content.sound_list(INTERFACE_LIST)["selection_sound"] = True
