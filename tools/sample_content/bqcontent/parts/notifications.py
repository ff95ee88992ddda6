"""The notifications of a level: the bat's new-enemy button, portrait and texts, level 1's tip for wave 2, the
parchment tooltips' settings, title plates, OK button and tip pictures, and the sound of a button appearing.

Buttons, plates and pictures are flat colours (with a darker rim), so a picture of the running game shows
where each lies: the pixel tests look for the colours of FLAT, which the buttons keep at their left and right
ends round the picture of what they announce."""

from .. import audio, icons
from ..art import shade
from .gui import GAME_BASE_LIST, INK, flat_box
from .settings import settings_file
from .sounds import INTERFACE_LIST

SHEET = "notifications"

FLAT = {
    "notification_enemy_bat.png": (200, 60, 210),
    "notification_tip_1.png": (60, 200, 90),
    "notification_tip_2.png": (60, 170, 200),
    "notification_tip_3.png": (200, 170, 60),
    "notification_button.png": (96, 64, 160),
    "notification_title.png": (170, 48, 40),
    "notification_title_blue.png": (48, 84, 170),
    "notification_portrait_bat.png": (120, 70, 150),
}
# What each button shows in its middle: the bat, and each tip's subject (calling waves, armour, magic).
BUTTON_PICTURES = {"notification_enemy_bat.png": "bat", "notification_tip_1.png": "flag",
                   "notification_tip_2.png": "shield", "notification_tip_3.png": "orb"}
SIZES = {
    "notification_enemy_bat.png": (74, 64), "notification_tip_1.png": (74, 64), "notification_tip_2.png": (74, 64),
    "notification_tip_3.png": (74, 64), "notification_button.png": (242, 76), "notification_title.png": (380, 64),
    "notification_title_blue.png": (380, 64), "notification_portrait_bat.png": (248, 238),
}
# The tips' and the hero hint's pictures: a size and a colour each.
PICTURES = {
    "notification_newtip_01_b.png": ((200, 110), (180, 150, 110)),
    "notification_newtip_01_c.png": ((220, 120), (160, 140, 120)),
    "notification_newtip_02_a_0002.png": ((400, 120), (170, 150, 130)),
}
# The small pictures beside a tip's title: the parchment centres them 193 left of and 145 above its middle, so
# each is drawn in the top of a wider frame, clear of the first line of text under the title.
TITLE_PICTURES = {
    "notification_newtip_01_a_0001.png": ("flag", (230, 200, 120)),
    "notification_newtip_01_a_0002.png": ("shield", (200, 230, 120)),
    "notification_newtip_01_a_0003.png": ("orb", (230, 150, 120)),
}
TITLE_PICTURE_SIZE = (120, 60)
TITLE_PICTURE_ART = 36
# The second tip's main picture: the enemy on the right, the name plate the game writes at (83, 63) (200 x 25,
# left anchored) and the comment's bubble above it at (178, 142) (160 x 40, bottom anchored), in points up from
# its bottom-left corner. Its height keeps it between the parchment's text and its bottom line.
TIP_2_PICTURE = (440, 176)
# The hero hint's pictures. The road scene leaves its top strip and its bottom-right corner plain, where the two
# bubbles stand; the small picture stays between the text above and its comment below.
HERO_SCENE = (280, 190)
HERO_RETURN = (120, 100)
# The button of each tip key: only these three open a tooltip when tapped.
TIP_BUTTONS = {"tooltip_notification_tip_1": "notification_tip_1.png",
               "tooltip_notification_tip_2": "notification_tip_2.png",
               "tooltip_notification_tip_3": "notification_tip_3.png"}

TEXTS = {
    "NEW_ENEMY": "New enemy!",
    "NEW_TIP": "New tip!",
    "HINT": "Hint",
    "SPECIAL_UNLOCKED": "Special unlocked!",
    "NOTIFICATION_BAT_TITLE": "Cave Bat",
    "NOTIFICATION_BAT_DESCRIPTION": "Flies over the road: only towers that shoot into the air can reach it.",
    "NOTIFICATION_BAT_BOTTOM": "Flying",
    "NOTIFICATION_TOOLTIP_ENEMY_TITLE": "A new enemy",
    "NOTIFICATION_TOOLTIP_ENEMY_DESCRIPTION": "An enemy you have not met yet.",
    "NOTIFICATION_TOOLTIP_SPECIAL_TITLE": "A new special",
    "NOTIFICATION_TOOLTIP_SPECIAL_DESCRIPTION": "A special power is ready to use.",
    "NOTIFICATION_TOOLTIP_TIP_1_TITLE": "Call waves early",
    "NOTIFICATION_TOOLTIP_TIP_1_DESCRIPTION": "Tap a wave flag twice to call the wave early and earn gold.",
    "NOTIFICATION_TOOLTIP_TIP_1_COMMENT_1": "Tap the flag",
    "NOTIFICATION_TOOLTIP_TIP_1_COMMENT_2": "Tap it again to call the wave",
    "NOTIFICATION_TOOLTIP_TIP_1_COMMENT_3": "Earlier is richer",
    "NOTIFICATION_TOOLTIP_TIP_2_TITLE": "Armoured enemies",
    "NOTIFICATION_TOOLTIP_TIP_2_DESCRIPTION": "Armour turns aside arrows: use magic against it.",
    "NOTIFICATION_TOOLTIP_TIP_2_COMMENT_1": "Armour",
    "NOTIFICATION_TOOLTIP_TIP_2_BOTTOM": "Watch the armour of the enemies in the info panel.",
    "NOTIFICATION_TOOLTIP_TIP_3_TITLE": "Magic resistance",
    "NOTIFICATION_TOOLTIP_TIP_3_DESCRIPTION": "Some enemies shrug off magic: use arrows against them.",
    "NOTIFICATION_TOOLTIP_TIP_3_COMMENT_1": "Magic resistance",
    "NOTIFICATION_TOOLTIP_TIP_3_BOTTOM": "Watch the magic resistance of the enemies in the info panel.",
    "NOTIFICATION_TOOLTIP_HERO_TITLE": "Your hero",
    "NOTIFICATION_TOOLTIP_HERO_DESCRIPTION": "Select your hero and tap the road to move him.",
    "NOTIFICATION_TOOLTIP_HERO_COMMENT": "Heroes come back after a while",
    "NOTIFICATION_HERO_TOOLTIP_1": "Tap the hero",
    "NOTIFICATION_HERO_TOOLTIP_2": "Tap where he goes",
    "ENEMY_SULFUR_ALCHEMIST_NAME": "Sulfur Alchemist",
    "ENEMY_WARHAMMER_GUARD_NAME": "Warhammer Guard",
}

# The new-enemy and special parchments keep their texts right of the portrait, which stands in their left part.
PORTRAIT_BORDER = 260
# Settings entry -> (title key, main key).
TOOLTIPS = {
    "tooltip_notification_enemy": ("NOTIFICATION_TOOLTIP_ENEMY_TITLE", "NOTIFICATION_TOOLTIP_ENEMY_DESCRIPTION"),
    "tooltip_notification_special": ("NOTIFICATION_TOOLTIP_SPECIAL_TITLE",
                                     "NOTIFICATION_TOOLTIP_SPECIAL_DESCRIPTION"),
    "tooltip_notification_tip_1": ("NOTIFICATION_TOOLTIP_TIP_1_TITLE", "NOTIFICATION_TOOLTIP_TIP_1_DESCRIPTION"),
    "tooltip_notification_tip_2": ("NOTIFICATION_TOOLTIP_TIP_2_TITLE", "NOTIFICATION_TOOLTIP_TIP_2_DESCRIPTION"),
    "tooltip_notification_tip_3": ("NOTIFICATION_TOOLTIP_TIP_3_TITLE", "NOTIFICATION_TOOLTIP_TIP_3_DESCRIPTION"),
    "tooltip_notification_hero": ("NOTIFICATION_TOOLTIP_HERO_TITLE", "NOTIFICATION_TOOLTIP_HERO_DESCRIPTION"),
}
TITLE_FONT = {"name": "ObelixPro.ttf", "size": 26, "color": {"r": 90, "g": 40, "b": 20}}
BODY_FONT = {"name": "Comic_Book.ttf", "size": 18, "color": {"r": 70, "g": 45, "b": 30}}


def bat(c, cx, cy, size):
    u = size / 10.0
    wing = [(cx, cy - 0.6 * u), (cx - 2.0 * u, cy - 2.6 * u), (cx - 4.8 * u, cy - 1.8 * u), (cx - 4.0 * u, cy + 0.2 * u),
            (cx - 3.0 * u, cy - 0.4 * u), (cx - 2.2 * u, cy + 1.4 * u), (cx - 1.2 * u, cy + 0.4 * u), (cx, cy + 1.6 * u)]
    c.polygon(wing, (50, 40, 60), INK, 0.3 * u)
    c.polygon([(2 * cx - x, y) for x, y in wing], (50, 40, 60), INK, 0.3 * u)
    c.ellipse(cx, cy, 1.2 * u, 1.8 * u, (70, 56, 80), INK, 0.3 * u)
    for side in (-1, 1):
        c.polygon([(cx + side * 0.4 * u, cy - 1.4 * u), (cx + side * 1.0 * u, cy - 2.6 * u),
                   (cx + side * 1.1 * u, cy - 1.2 * u)], (70, 56, 80), INK, 0.2 * u)
        c.circle(cx + side * 0.5 * u, cy - 0.6 * u, 0.3 * u, (250, 220, 90))


def button(colour, subject):
    """A notification button: its colour at both ends, the picture of what it announces in its middle."""
    def paint(c):
        flat_box(colour)(c)
        size = min(c.w, c.h) * 0.5
        c.circle(c.w / 2, c.h / 2, size * 0.55, shade(colour, 1.45))
        if subject == "bat":
            bat(c, c.w / 2, c.h / 2, size)
        else:
            icons.symbol(c, subject, c.w / 2, c.h / 2, size * 0.9)
    return paint


def picture(colour):
    def paint(c):
        c.fill(shade(colour, 0.7))
        c.rect(3, 3, c.w - 6, c.h - 6, colour)
        c.circle(c.w / 2, c.h / 2, min(c.w, c.h) / 5, shade(colour, 1.3), INK, 1.5)
    return paint


def title_picture(symbol, colour):
    def paint(c):
        art = TITLE_PICTURE_ART
        c.rect(c.w / 2 - art / 2, 1, art, art, shade(colour, 0.7), INK, 1.5, radius=8)
        icons.symbol(c, symbol, c.w / 2, 1 + art / 2, art * 0.8)
    return paint


def armoured_enemy(c, cx, ground, height):
    """A guard in plate armour with a war hammer, standing on the ground line."""
    u = height / 10.0
    c.ellipse(cx, ground, 3 * u, 0.6 * u, (40, 32, 26, 110))
    c.rect(cx - 2.4 * u, ground - 6.4 * u, 4.8 * u, 4.2 * u, (150, 156, 166), INK, 1.5, radius=0.8 * u)
    for side in (-1, 1):
        c.rect(cx + side * 1.4 * u - 0.7 * u, ground - 2.4 * u, 1.4 * u, 2.4 * u, (120, 126, 136), INK, 1.2)
    c.circle(cx, ground - 7.8 * u, 1.8 * u, (176, 182, 192), INK, 1.5)
    c.rect(cx - 1.4 * u, ground - 8.0 * u, 2.8 * u, 0.5 * u, INK)
    icons.symbol(c, "shield", cx - 2.6 * u, ground - 4.4 * u, 3.6 * u, (90, 100, 120))
    icons.symbol(c, "hammer", cx + 3.0 * u, ground - 6.6 * u, 4.4 * u)


def tip_2_picture(c):
    c.rect(2, 2, c.w - 4, c.h - 4, (150, 160, 130), INK, 2, radius=8)
    c.rect(4, c.h * 0.72, c.w - 8, c.h * 0.28 - 6, (120, 130, 100), None, radius=6)
    # The comment's bubble and the name plate, where the game writes them.
    c.rect(95, 2, 168, 40, (246, 238, 220), INK, 1.5, radius=12)
    c.polygon([(236, 40), (258, 40), (340, 56)], (246, 238, 220), INK, 1.5)
    c.rect(76, c.h - 63 - 15, 214, 30, (50, 44, 40), INK, 1.5, radius=8)
    armoured_enemy(c, 372, c.h - 14, c.h - 40)


def hero_scene(c):
    """The hero, under the first bubble's arrow, and the spot on the road it is sent to, above the second's."""
    c.rect(2, 2, c.w - 4, c.h - 4, (150, 190, 230), INK, 2, radius=8)
    c.rect(4, 40, c.w - 8, c.h - 44, (110, 150, 80), None, radius=6)
    c.line([(4, 160), (120, 118), (c.w - 4, 132)], (176, 140, 96), 22)
    c.line([(180, 96), (226, 122)], (250, 240, 200), 3)
    icons.symbol(c, "flag", 240, 110, 36, (230, 200, 60))
    icons.face(c, 165, 82, 60, "helmet", (60, 90, 170))


def hero_return(c):
    """A fallen hero comes back: its face beside an hourglass."""
    c.rect(2, 2, c.w - 4, c.h - 4, (190, 160, 150), INK, 2, radius=8)
    icons.face(c, c.w * 0.38, c.h * 0.52, c.h * 0.72, "helmet", (60, 90, 170))
    icons.symbol(c, "hourglass", c.w * 0.78, c.h * 0.6, c.h * 0.45)


def tooltip_settings(content):
    entries = {}
    for key, (title, main) in sorted(TOOLTIPS.items()):
        entries[key] = {
            "title_text": {"text": title, "horizontal_alignment": 1, "font": TITLE_FONT},
            "main_text": {"text": main, "horizontal_alignment": 1, "font": BODY_FONT},
            "bottom_text": {"text": "", "horizontal_alignment": 1, "font": BODY_FONT},
        }
        if key in TIP_BUTTONS:
            entries[key]["button_image"] = TIP_BUTTONS[key]
        if key in ("tooltip_notification_enemy", "tooltip_notification_special"):
            entries[key]["border_width_left"] = PORTRAIT_BORDER
            for section in ("title_text", "main_text", "bottom_text"):
                entries[key][section]["horizontal_alignment"] = 0
    return entries


def build(content):
    sheet = content.sheet(SHEET, "Gameplay/Gui")
    for frame in sorted(FLAT):
        if frame in BUTTON_PICTURES:
            w, h = SIZES[frame]
            sheet.add(frame, w, h, button(FLAT[frame], BUTTON_PICTURES[frame]))
            continue
        w, h = SIZES[frame]
        sheet.add(frame, w, h, flat_box(FLAT[frame]))
    for frame, ((w, h), colour) in sorted(PICTURES.items()):
        sheet.add(frame, w, h, picture(colour))
    for frame, (symbol, colour) in sorted(TITLE_PICTURES.items()):
        sheet.add(frame, TITLE_PICTURE_SIZE[0], TITLE_PICTURE_SIZE[1], title_picture(symbol, colour))
    sheet.add("notification_newtip_02_a_0001.png", TIP_2_PICTURE[0], TIP_2_PICTURE[1], tip_2_picture)
    sheet.add("notification_hero_01_a.png", HERO_SCENE[0], HERO_SCENE[1], hero_scene)
    sheet.add("notification_hero_01_b.png", HERO_RETURN[0], HERO_RETURN[1], hero_return)
    content.asset_group(GAME_BASE_LIST, ("common",), textures=[SHEET])

    content.sounds.add("show_notification",
                       audio.sequence([audio.tone([784.0], 0.05, 0.35), audio.tone([1046.5], 0.09, 0.35)]),
                       "Fx/Commons", ("commons",))
    content.sound_list(INTERFACE_LIST)["show_notification"] = True

    for key, text in sorted(TEXTS.items()):
        content.text(key, text)
    settings_file(content, "tooltip_settings.plist").update(tooltip_settings(content))
    settings_file(content, "gui_ingame_settings.plist")["notification_tips"] = {
        "1": {"2": ["tooltip_notification_tip_1"], "3": ["tooltip_notification_tip_2"]}}
    units = settings_file(content, "units_settings.plist")
    units["enemies"]["bat"]["notification"] = {"button_image": "notification_enemy_bat.png",
                                               "tooltip_text": "NOTIFICATION_BAT",
                                               "tooltip_image": "notification_portrait_bat.png"}
