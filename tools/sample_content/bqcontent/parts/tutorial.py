"""The first level's tutorial and its intro comic: the pointing hand, the coin glow and the gold highlight, the
four tutorial texts, and the comic's pictures, skeleton, continue sign, tap text and music.

The comic's skeleton holds every page: "frame1" to "frame5" reveal the panels one by one (numbered across the
pages: page 1 has panels 1 to 3, page 2 panels 4 and 5), "page1" and "page2" show a page at once. Its one
attach point, "bubble", carries each page's text under the panels.
"""

from .. import audio
from ..art import shade
from .gui import GAME_BASE_LIST, GUI_SHEET
from .settings import settings_file
from .sounds import MUSIC_RATE, _music, A3, C5, D5, E3, E4, G3, G4, A4, B4

COMIC_SHEET = "comics"
COMIC_KEY = "comic_level0"
COMIC_MUSIC = "music_comic"
COMIC_SOUNDS = "sounds_comics.plist"
INK = (30, 24, 20)
PAPER = (246, 236, 210)
HAND = (250, 214, 170)
# Where the page's text sits (skeleton space, the comic's centre at the origin): under the panels and above
# the continue sign, which the comic puts at (360, -255) with its 230 x 52 picture, so that neither covers
# the other however wide the line.
BUBBLE_AT = (0, -185)

TEXTS = {
    "BQ7_TUTORIAL_TOOLTIP_1": "Build an archer tower here",
    "BQ7_TUTORIAL_TOOLTIP_2": "Tap the flag twice to call the first wave early",
    "BQ7_TUTORIAL_TOOLTIP_3": "Every enemy you defeat brings gold",
    "BQ7_TUTORIAL_TOOLTIP_4": "Enemies that get through here cost you lives",
    "COMIC_TAP": "Tap to continue",
    "COMIC_LEVEL0_PAGE1": "The enemy crosses the river at dawn...",
    "COMIC_LEVEL0_PAGE2": "Hold the crossing!",
}

# Pages: the panels' (frame number, centre x, width) in skeleton space; all panels 400 high at y 55.
PAGES = (
    ((1, -330, 300), (2, 0, 300), (3, 330, 300)),
    ((4, -250, 460), (5, 250, 460)),
)
PANEL_H = 400
PANEL_Y = 55
PANEL_SKY = {1: (120, 160, 210), 2: (230, 150, 90), 3: (90, 90, 130), 4: (150, 200, 120), 5: (200, 80, 60)}


def hand(c):
    c.rect(c.w * 0.35, c.h * 0.02, c.w * 0.3, c.h * 0.55, HAND, INK, 2, radius=8)
    c.rect(c.w * 0.15, c.h * 0.45, c.w * 0.7, c.h * 0.5, HAND, INK, 2, radius=12)
    c.line([(c.w * 0.5, c.h * 0.98), (c.w * 0.5, c.h * 0.9)], INK, 2)


def coin_glow(c):
    for radius, alpha in ((0.5, 60), (0.4, 110), (0.3, 170)):
        c.ellipse(c.w / 2, c.h / 2, c.w * radius, c.h * radius, (255, 230, 90, alpha))


def coins_highlight(c):
    c.rect(2, 2, c.w - 4, c.h - 4, (255, 240, 120, 70), (255, 230, 60), 4, radius=14)


def panel(number):
    def paint(c):
        c.fill(PAPER)
        sky = PANEL_SKY[number]
        c.rect(8, 8, c.w - 16, c.h * 0.6, sky)
        c.rect(8, c.h * 0.6, c.w - 16, c.h * 0.4 - 8, (104, 150, 72))
        # The road runs from frame to frame, square at both ends, never past the panel's border.
        c.polygon([(8, c.h * 0.78 - 13), (c.w - 8, c.h * 0.7 - 13), (c.w - 8, c.h * 0.7 + 13), (8, c.h * 0.78 + 13)],
                  (176, 140, 96))
        for i in range(number):
            x = c.w * (0.2 + 0.6 * i / max(1, number))
            c.circle(x, c.h * 0.62, 14, shade(sky, 0.5), INK, 2)
        c.text(c.w / 2, 34, str(number), 30, (255, 255, 255), INK, 2)
        c.rect(4, 4, c.w - 8, c.h - 8, None, INK, 6)
    return paint


def continue_sign(c):
    c.rect(4, 4, c.w - 8, c.h - 8, (250, 220, 90), INK, 3, radius=10)


def place(dx, dy, scale=1.0):
    return [round(scale, 4), 0, 0, round(scale, 4), round(dx, 2), round(-dy, 2)]


def bubble_point():
    x, y = BUBBLE_AT
    return {"name": "bubble", "matrix": [1, 0, 0, 1, round(x - 1, 2), round(1 - y, 2)], "alpha": 1.0, "index": 0}


def frame(duration, panels):
    return {"duration": duration, "events": [],
            "parts": [{"name": "comic_panel_%d" % number, "matrix": place(x, PANEL_Y, scale), "alpha": round(alpha, 3)}
                      for number, x, scale, alpha in panels],
            "attachPoints": [bubble_point()]}


def comic_skeleton():
    animations = []
    for page_number, page in enumerate(PAGES, start=1):
        shown = []
        for number, x, _ in page:
            frames = []
            # The new panel grows in and brightens; the panels before it stay.
            for step in range(1, 5):
                t = step / 4
                frames.append(frame(0.06, shown + [(number, x, 0.8 + 0.2 * t, t)]))
            animations.append({"name": "frame%d" % number, "frames": frames})
            shown.append((number, x, 1.0, 1.0))
        animations.append({"name": "page%d" % page_number, "frames": [frame(0.06, shown)]})
    parts = ["comic_panel_%d" % number for page in PAGES for number, _, _ in page]
    return {"parts": [{"name": name, "offsetX": 0, "offsetY": 0} for name in parts], "partScaleCompensation": 1,
            "animations": animations}


def comic_settings():
    text = {"color": {"r": 255, "g": 255, "b": 255}, "size": 26, "attachPointName": "bubble",
            "content_size": {"width": 700, "height": 60}}
    pages = []
    for page_number, page in enumerate(PAGES, start=1):
        pages.append({"cant_frames": len(page), "frame_delay": [0.5] * len(page),
                      "text": [dict(text, id="COMIC_LEVEL0_PAGE%d" % page_number)]})
    return {"level0": {"intro": {"animations_key": COMIC_KEY, "pages": pages, "music": COMIC_MUSIC}}}


def build(content):
    for key, text in sorted(TEXTS.items()):
        content.text(key, text)

    gui = content.sheet(GUI_SHEET, "Gameplay/Gui")
    gui.add("tutorial_hand.png", 44, 64, hand)
    gui.add("tutorial_coin_glow.png", 120, 70, coin_glow)
    gui.add("tutorial_coins_hud.png", 150, 60, coins_highlight)
    commons = settings_file(content, "commons_settings.plist")
    commons["tutorial_hand"] = {"key": "tutorial_holder_glow", "layer": "entities",
                                "single_frame": "tutorial_hand.png", "big_scale": True}
    commons["tutorial_coin_glow"] = {"key": "tutorial_holder_glow", "layer": "top",
                                     "single_frame": "tutorial_coin_glow.png", "big_scale": False}

    sheet = content.sheet(COMIC_SHEET, "Gameplay/Gui")
    for page in PAGES:
        for number, _, width in page:
            sheet.add("comic_panel_%d.png" % number, width, PANEL_H, panel(number))
    sheet.add("comicContinue.png", 230, 52, continue_sign)
    content.plist("Animations/GUI/%s_animations.plist" % COMIC_KEY, comic_skeleton())
    content.plist("Settings/comics_settings.plist", comic_settings())

    content.sounds.add(COMIC_MUSIC, _music([E4, G4, A4, B4, A4, G4, E4, 0, D5, C5, A4, G4] * 2, [A3, G3, E3, A3], 0.3),
                       "Musics", ("musics",), rate=MUSIC_RATE, loop=True, profile="music", volume=0.6)
    content.sound_list(COMIC_SOUNDS)[COMIC_MUSIC] = True
    content.asset_group(GAME_BASE_LIST, ("common",), textures=[COMIC_SHEET],
                        animations=["%s_animations.plist" % COMIC_KEY], sounds=[COMIC_SOUNDS])
