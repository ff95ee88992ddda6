"""Interface frames of a level (wave flags, alerts, HUD panel, tooltip panel, gold numbers) and the
achievement banner shown on every screen, with the tooltip settings and commons templates they use."""

from ..art import shade
from ..content import LEVEL_LIST
from .settings import settings_file

GUI_SHEET = "gui_ingame"
COMMON_SHEET = "common_ui"
GAME_LIST = LEVEL_LIST
GAME_BASE_LIST = "gameScene.base.assets.plist"

INK = (30, 24, 20)
GOLD = (246, 196, 46)
RED = (200, 44, 36)
BLUE = (52, 112, 196)
WHITE = (250, 250, 246)

EMPTY_GROUPS = (
    "power_soul_impact", "power_death_ray_coils", "reinforcement_demon_goonie", "reinforcement_improved_goonie",
    "reinforcement_demon_guard", "reinforcement_hellion_trident", "reinforcement_flaming_trident",
    "reinforcement_pit_lord",
)

# Texts of the end-of-level menus and the pause and alert panels.
TEXTS = {
    "MENU_VICTORY_BANNER": "Victory!",
    "MENU_DEFEAT_BANNER": "Defeat",
    "INGAME_OPTIONS_TITLE": "Paused",
    "REMOTE_SAVE_BETTER": "A saved game further on was found",
    "ALERT_VERSION": "A new version of the game is out",
}

# Icons of the achievements the sample data defines, by icon number.
ACHIEVEMENT_ICONS = 9

# The health bar images: background and fill are both drawn from the same white bar, tinted by the game.
LIFE_BARS = {"lifebar_white_small.png": (16, 3), "lifebar_white_med.png": (24, 4),
             "lifebar_white_medBig.png": (32, 4), "lifebar_white_big.png": (48, 5)}
# Blood decals by "blood_decal_type": 1 red, 2 green-purple (the bat).
BLOOD_DECALS = {"1": ("decal_blood_red.png", (150, 20, 20)), "2": ("decal_blood_violet.png", (110, 40, 130))}


def arrow(colour):
    """A right-pointing arrow head."""
    def paint(c):
        c.polygon([(1, 1), (c.w - 1, c.h / 2), (1, c.h - 1), (c.w * 0.3, c.h / 2)], colour, INK, 1.2)
    return paint


def flag_badge(c):
    c.circle(25, 25, 22, (92, 60, 36), INK, 2)
    c.line([(18, 38), (18, 12)], INK, 3)
    c.polygon([(19, 12), (36, 17), (19, 23)], RED, INK, 1.2)
    c.circle(25, 25, 22, None, shade((92, 60, 36), 1.6), 1)


def ring(c):
    c.circle(c.w / 2, c.h / 2, c.w / 2 - 1, None, GOLD, 5)


def wings(c):
    for side in (-1, 1):
        cx = c.w / 2 + side * 5
        c.polygon([(cx, c.h / 2), (cx + side * 10, 2), (cx + side * 11, c.h - 3)], (180, 200, 230), INK, 1)
    c.circle(c.w / 2, c.h / 2, 3, INK)


def glow(colour):
    def paint(c):
        steps = 10
        for i in range(steps):
            r = c.w / 2 * (1 - i / steps)
            alpha = int(18 + 14 * i)
            c.circle(c.w / 2, c.h / 2, r, colour + (alpha,))
    return paint


def alert_badge(symbol_colour):
    def paint(c):
        c.circle(c.w / 2, c.h / 2, c.w / 2 - 2, (60, 40, 28), GOLD, 2.5)
        c.text(c.w / 2, c.h / 2 + 1, "!", c.h * 0.55, symbol_colour, INK, 1.5)
    return paint


# Interface frames drawn in one flat colour each (a thin darker rim at most), so a picture of the running game
# shows where each one lies: the pixel tests look for these colours.
FLAT = {
    "hud_background.png": (74, 52, 96),
    "hud_buttons_0001.png": (38, 128, 150),
    "quickmenu_tooltip.png": (60, 44, 88),
    "quickmenu_tooltip_arrow.png": (96, 70, 140),
    "waveflag_tooltip.png": (236, 218, 176),
    "waveflag_tooltip_arrow.png": (190, 90, 40),
    "notification_parchment.png": (214, 190, 140),
    "notification_parchment_arrow.png": (150, 120, 70),
    # The hero hint's bubbles: light, under their dark text.
    "notification_tooltip.png": (244, 234, 206),
    "notification_tooltip_arrow.png": (214, 190, 140),
    "tutorial_text_background.png": (30, 58, 104),
    "tutorial_text_background_arrow.png": (60, 110, 190),
}
# The tooltip styles and their panel sizes; the parchment is wider and higher than its 179 x 145 corner caps.
TOOLTIP_STYLES = {"quickmenu_tooltip": (64, 48), "waveflag_tooltip": (64, 48), "notification_parchment": (184, 150),
                  "notification_tooltip": (64, 48), "tutorial_text_background": (64, 48)}


def flat_box(colour):
    """A flat colour inside a darker one-pixel rim."""
    def paint(c):
        c.fill(shade(colour, 0.6))
        c.rect(1, 1, c.w - 2, c.h - 2, colour)
    return paint


def flat_panel(frame):
    return flat_box(FLAT[frame])


def flat_arrow(frame):
    """The arrow of a tooltip, drawn pointing down (its anchor is the top middle)."""
    colour = FLAT[frame]

    def paint(c):
        c.polygon([(0, 0), (c.w, 0), (c.w / 2, c.h)], colour)
    return paint


def hud_background(c):
    """The HUD writes lives at (35, 38), gold at (128, 38) and the wave at (35, 4) (y up, bottom-left
    anchored): each icon stands just left of its number. The right end stays bare, the panel's own colour."""
    flat_panel("hud_background.png")(c)
    top, bottom = c.h - 47, c.h - 13
    # heart (lives)
    c.circle(13, top - 2, 6, RED, INK, 1)
    c.circle(23, top - 2, 6, RED, INK, 1)
    c.polygon([(8, top + 1), (28, top + 1), (18, top + 12)], RED)
    # coin (gold)
    c.circle(113, top + 1, 10, GOLD, INK, 1.5)
    c.text(113, top + 1, "$", 12, INK, None)
    # skull-like disc (waves)
    c.circle(18, bottom, 9, (220, 220, 210), INK, 1.5)
    c.circle(15, bottom - 1, 2, INK)
    c.circle(21, bottom - 1, 2, INK)


def pause_button(c):
    """Two white bars on the button's flat colour."""
    flat_panel("hud_buttons_0001.png")(c)
    for x in (c.w * 0.36, c.w * 0.56):
        c.rect(x, c.h * 0.28, c.w * 0.1, c.h * 0.44, WHITE)


def range_quarter(fill, edge):
    """The top-left quarter of the circle the interface mirrors into a tower's range ellipse: its middle is
    the frame's bottom-right corner."""
    def paint(c):
        r = c.w
        c.circle(r, r, r - 2, fill, edge, 4)
        c.circle(r, r, r - 14, None, edge[:3] + (90,), 2)
    return paint


def digit(char):
    def paint(c):
        c.text(c.w / 2, c.h / 2, char, c.h * 0.9, GOLD, INK, 3)
    return paint


def coin(c):
    c.circle(c.w / 2, c.h / 2, c.w / 2 - 2, GOLD, INK, 3)
    c.circle(c.w / 2, c.h / 2, c.w / 2 - 10, None, shade(GOLD, 0.75), 3)


def path_arrow(c):
    """Points left: the arrows turn 180 degrees less their heading."""
    c.polygon([(c.w - 1, 1), (1, c.h / 2), (c.w - 1, c.h - 1), (c.w - 5, c.h / 2)], WHITE, None)


def oval_glow(colour, alpha, alpha_step, steps=8):
    """Nested ovals filling the frame, more opaque towards the middle."""
    def paint(c):
        for i in range(steps):
            f = 1 - i / steps
            c.ellipse(c.w / 2, c.h / 2, c.w / 2 * f, c.h / 2 * f, colour + (alpha + alpha_step * i,))
    return paint


enemy_glow = oval_glow((255, 230, 90), 20, 20)


def banner(c):
    c.rect(0, 0, c.w, c.h, (46, 38, 58, 240), GOLD, 3, radius=12)
    c.rect(8, 8, 64, c.h - 16, (30, 24, 40), shade(GOLD, 0.7), 2, radius=8)


def achievement_icon(number):
    hue = [(200, 60, 50), (60, 150, 70), (60, 100, 200), (210, 160, 40), (140, 70, 170), (40, 160, 170)]
    colour = hue[(number - 1) % len(hue)]

    def paint(c):
        c.rect(2, 2, c.w - 4, c.h - 4, colour, INK, 2, radius=8)
        c.star(c.w / 2, c.h / 2, c.w * 0.34, c.w * 0.15, fill=shade(colour, 1.6), outline=INK, width=1.2)
        c.text(c.w - 11, c.h - 10, str(number), 11, WHITE, INK, 1)
    return paint


def white_bar(c):
    c.rect(0, 0, c.w, c.h, (255, 255, 255, 255))


def blood_splat(colour):
    def paint(c):
        cx, cy = c.w / 2, c.h / 2
        c.ellipse(cx, cy, c.w * 0.3, c.h * 0.28, colour + (200,))
        for dx, dy, r in ((-9, -3, 3), (10, 2, 2.5), (-4, 6, 2), (6, -6, 2.2)):
            c.circle(cx + dx, cy + dy, r, colour + (180,))
    return paint


def confirm_mark(c):
    c.ellipse(c.w / 2, c.h / 2, c.w / 2 - 2, c.h / 2 - 2, None, (120, 230, 90, 230), 3)
    c.ellipse(c.w / 2, c.h / 2, c.w / 4, c.h / 4, None, (120, 230, 90, 160), 2)


def error_mark(c):
    c.line([(6, 6), (c.w - 6, c.h - 6)], (230, 50, 40, 240), 4)
    c.line([(6, c.h - 6), (c.w - 6, 6)], (230, 50, 40, 240), 4)


def gem(c):
    c.polygon([(c.w / 2, 2), (c.w - 3, c.h * 0.4), (c.w / 2, c.h - 2), (3, c.h * 0.4)],
              (80, 200, 230), INK, 1.5)
    c.polygon([(c.w / 2, 5), (c.w - 8, c.h * 0.4), (c.w / 2, c.h * 0.55)], (190, 240, 255))


def white_glow(c):
    for i in range(8):
        c.rect(i * 2, i * 2, c.w - i * 4, c.h - i * 4, (255, 255, 255, 16 + i * 10), radius=10)


def build(content):
    gui = content.sheet(GUI_SHEET, "Gameplay/Gui")
    gui.add("waveFlag_0001.png", 50, 50, flag_badge)
    gui.add("waveFlag_0002.png", 30, 22, wings)
    gui.add("waveFlag_0003.png", 56, 56, ring)
    gui.add("waveFlag_0004.png", 20, 16, arrow(GOLD))
    gui.add("waveFlag_glow.png", 84, 84, glow((255, 240, 150)))
    gui.add("wavealert.png", 52, 52, alert_badge(GOLD))
    gui.add("wavealert_arrow.png", 20, 16, arrow(GOLD))
    gui.add("waveflag_path_arrow.png", 14, 10, path_arrow)
    for style, (width, height) in sorted(TOOLTIP_STYLES.items()):
        gui.add(style + ".png", width, height, flat_panel(style + ".png"))
        gui.add(style + "_arrow.png", 20, 12, flat_arrow(style + "_arrow.png"))
    gui.add("hud_background.png", 200, 62, hud_background)
    gui.add("hud_buttons_0001.png", 50, 46, pause_button)
    gui.add("range_circle.png", 138, 138, range_quarter((120, 170, 255, 50), (200, 225, 255, 220)))
    gui.add("rally_circle.png", 138, 138, range_quarter((255, 220, 90, 45), (255, 235, 140, 220)))
    gui.add("creepAlert.png", 46, 46, alert_badge(RED))
    gui.add("creepAlertArrow.png", 20, 16, arrow(RED))
    gui.add("tutorial_enemy_glow.png", 84, 42, enemy_glow)
    for char in "0123456789":
        gui.add("gold_number_%s.png" % char, 40, 56, digit(char))
    gui.add("gold_number_coin.png", 52, 52, coin)
    for name, (w, h) in sorted(LIFE_BARS.items()):
        gui.add(name, w, h, white_bar)
    for frame, colour in sorted(BLOOD_DECALS.values()):
        gui.add(frame, 34, 18, blood_splat(colour))
    gui.add("confirm_feedback.png", 36, 22, confirm_mark)
    gui.add("error_feedback.png", 26, 26, error_mark)
    gui.add("gems_feedback_gem.png", 30, 34, gem)

    common = content.sheet(COMMON_SHEET, "Common")
    common.add("achievement_ingame_bg.png", 300, 90, banner)
    for number in range(1, ACHIEVEMENT_ICONS + 1):
        common.add("achievement_ingame_icon_%04d.png" % number, 56, 56, achievement_icon(number))
    common.add("achievement_ingame_icon_whiteglow.png", 56, 56, white_glow)
    content.asset_group("loadingScene.assets.plist", ("common",), textures=[COMMON_SHEET])

    # The game's list names a parent holding what every level shares; the child adds the enemies.
    content.asset_group(GAME_BASE_LIST, ("common",), textures=[GUI_SHEET], sounds=["sounds_gameplay.plist"])
    content.asset_list(GAME_LIST, parent=GAME_BASE_LIST)
    # Groups the level queue names that hold nothing of ours yet.
    for group in EMPTY_GROUPS:
        content.asset_group(GAME_BASE_LIST, (group,))

    for key, text in sorted(TEXTS.items()):
        content.text(key, text)

    text_font = {"name": "Comic_Book.ttf", "size": 14, "color": {"r": 60, "g": 40, "b": 25}}
    tooltips = settings_file(content, "tooltip_settings.plist")
    tooltips["tooltip_wave"] = {
        "title_text": {"text": content.text("WAVE_TOOLTIP_TITLE", "Next wave"), "horizontal_alignment": 1,
                       "font": dict(text_font, size=16)},
        "main_text": {"text": "", "horizontal_alignment": 0, "font": text_font},
        "bottom_text": {"text": content.text("WAVE_TOOLTIP_BOTTOM", "Tap again to call it early"),
                        "horizontal_alignment": 1, "font": dict(text_font, size=11)},
    }

    commons = settings_file(content, "commons_settings.plist")
    commons["wave_gold_feedback"] = {
        "key": "numbers", "layer": "top", "asset": "gold_number_", "xOffset": 34, "yOffset": 0,
        "prev_asset": "gold_number_coin.png", "prev_asset_pos": {"x": -40, "y": 0},
    }
    commons["gems_feedback"] = {
        "key": "numbers", "layer": "top", "asset": "gold_number_", "xOffset": 34, "yOffset": 0,
        "prev_asset": "gems_feedback_gem.png", "prev_asset_pos": {"x": -40, "y": 0},
    }
    commons["decal_blood"] = {"key": "decal_blood", "layer": "decals", "delay": 6.0, "fadeout": 1.0,
                              "multi_frame": {subtype: frame for subtype, (frame, _) in BLOOD_DECALS.items()}}
    commons["confirm_feedback"] = {"key": "confirm_feedback", "layer": "decals", "single_frame": "confirm_feedback.png",
                                   "destroy_with_duration": 0.35, "fadeout": 0.2}
    commons["error_feedback"] = {"key": "error_feedback", "layer": "top", "single_frame": "error_feedback.png",
                                 "destroy_with_duration": 0.35, "fadeout": 0.2}
    commons["tutorial_enemy_glow"] = {"key": "tutorial_holder_glow", "layer": "decals",
                                      "single_frame": "tutorial_enemy_glow.png", "big_scale": False}
