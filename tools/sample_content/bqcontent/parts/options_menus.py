"""The map's options popup, its language dialog and credits, the outro comic of level 2 and its ending credits,
and the Spanish texts of the title and the options (every other key of the Spanish table stays English)."""

from .. import icons
from ..art import shade
from . import flow
from .flow import flat, labelled
from .hero_room import ring
from .tutorial import COMIC_KEY, COMIC_MUSIC, PAGES

SHEET = "map_options"
INK = (30, 24, 20)

# One colour per button; the pictures tell them apart (the popup writes each one's name under it).
BUTTONS = {
    "general_options_buttons_0002.png": ((70, 150, 220), "Cloud"),
    "general_options_buttons_0021.png": ((90, 90, 100), "Cloud"),
    "general_options_buttons_0003.png": ((190, 160, 90), "Credits"),
    "general_options_buttons_0004.png": ((80, 170, 90), "Music"),
    "general_options_buttons_0014.png": ((110, 70, 70), "Music"),
    "general_options_buttons_0005.png": ((90, 160, 170), "Fx"),
    "general_options_buttons_0015.png": ((110, 80, 80), "Fx"),
    "general_options_buttons_0008.png": ((160, 110, 200), "Lang"),
    "general_options_buttons_0009.png": ((200, 70, 50), "Clear"),
    "general_options_buttons_0010.png": ((220, 180, 40), "Trophy"),
    "general_options_buttons_0011.png": ((60, 90, 170), "Fb"),
    "general_options_buttons_0012.png": ((70, 170, 230), "Tw"),
    "general_options_buttons_0013.png": ((230, 140, 40), "More"),
    "general_options_buttons_0016.png": ((200, 70, 150), "Ig"),
    "general_options_buttons_0017.png": ((100, 100, 220), "Dc"),
    "general_options_buttons_0018.png": ((90, 180, 140), "Help"),
    "general_options_buttons_0019.png": ((120, 130, 160), "Privacy"),
}
# Picture code -> the language's own name (Latin letters: the drawing font has no CJK glyphs).
LANGUAGE_NAMES = {
    "0001": "Zhongwen (CN)", "0002": "Nihongo", "0003": "Hangugeo", "0004": "Russkiy", "0005": "Espanol",
    "0006": "Portugues", "0007": "Deutsch", "0008": "Francais", "0009": "English", "0010": "Zhongwen (TW)",
}

TEXTS = {
    "GENERAL_OPTIONS": "Options",
    "GENERAL_OPTIONS_DIFFICULTY": "Difficulty",
    "GENERAL_OPTIONS_LANGUAGE": "Language",
    "GENERAL_OPTIONS_MUSIC": "Music",
    "GENERAL_OPTIONS_SFX": "Sound effects",
    "GENERAL_OPTIONS_SUPPORT": "Support",
    "GENERAL_OPTIONS_CREDITS": "Credits",
    "GENERAL_OPTIONS_ACHIEVEMENTS": "Achievements",
    "GENERAL_OPTIONS_CLEAR_PROGRESS": "Clear progress",
    "GENERAL_OPTIONS_CLOUD_SAVE": "Cloud save",
    "GENERAL_OPTIONS_CLEAR_PROGRESS_TEXT": "Clear all your progress? This cannot be undone.",
    "GENERAL_OPTIONS_PROCESSING": "Processing...",
    "CONFIRM_LANGUAGE_SETTINGS": "Change the language? The game will restart.",
    "CREDITS_GAME_BY": "A game by the BQ7 makers",
    "CREDITS_DESIGN": "Game design",
    "CREDITS_DESIGN_NAMES": "The whole team",
    "CREDITS_PROGRAMMING": "Programming",
    "CREDITS_PROGRAMMING_NAMES": "The engine crew",
    "CREDITS_ART": "Art and sound",
    "CREDITS_ART_NAMES": "Drawn and tuned by the content generator",
    "CREDITS_THANKS": "Thank you for playing",
    "COMIC_LEVEL2_OUTRO_PAGE1": "The last gate has fallen.",
    "COMIC_LEVEL2_OUTRO_PAGE2": "The road home is open at last.",
    "COMIC_LEVEL2_CREDITS_PAGE1": "And the realm slept in peace.",
}

# The title's and the options' keys in Spanish.
SPANISH = {
    "BUTTON_START": "Empezar",
    "NEWS": "Noticias",
    "GENERAL_OPTIONS_MORE_GAMES": "Mas juegos",
    "GENERAL_OPTIONS_PRIVACY": "Privacidad",
    "GENERAL_OPTIONS": "Opciones",
    "GENERAL_OPTIONS_DIFFICULTY": "Dificultad",
    "GENERAL_OPTIONS_LANGUAGE": "Idioma",
    "GENERAL_OPTIONS_MUSIC": "Musica",
    "GENERAL_OPTIONS_SFX": "Efectos",
    "GENERAL_OPTIONS_SUPPORT": "Soporte",
    "GENERAL_OPTIONS_CREDITS": "Creditos",
    "GENERAL_OPTIONS_ACHIEVEMENTS": "Logros",
    "GENERAL_OPTIONS_CLEAR_PROGRESS": "Borrar progreso",
    "GENERAL_OPTIONS_CLOUD_SAVE": "Guardar en la nube",
    "GENERAL_OPTIONS_CLEAR_PROGRESS_TEXT": "Borrar todo tu progreso? No se puede deshacer.",
    "GENERAL_OPTIONS_PROCESSING": "Procesando...",
    "CONFIRM_LANGUAGE_SETTINGS": "Cambiar el idioma? El juego se reiniciara.",
}

CREDITS_TEXTS = (
    (0, "CREDITS_DESIGN", "ObelixPro.ttf", 30, (250, 220, 150)),
    (12, "CREDITS_DESIGN_NAMES", "Comic_Book.ttf", 24, (240, 236, 224)),
    (60, "CREDITS_PROGRAMMING", "ObelixPro.ttf", 30, (250, 220, 150)),
    (12, "CREDITS_PROGRAMMING_NAMES", "Comic_Book.ttf", 24, (240, 236, 224)),
    (60, "CREDITS_ART", "ObelixPro.ttf", 30, (250, 220, 150)),
    (12, "CREDITS_ART_NAMES", "Comic_Book.ttf", 24, (240, 236, 224)),
    (400, "CREDITS_THANKS", "ObelixPro.ttf", 36, (255, 255, 255)),
)
# The credits' parchment: dark enough under their light texts, each tile filled to its edges so that the stacked
# tiles meet without a gap.
CREDITS_TILE = (92, 66, 46)
# The logo sits 150 below the top of the credits and the "CREDITS_GAME_BY" line 100 below it: a logo no higher
# than 64 stays clear of that line.
CREDITS_LOGO = (280, 64)


def credits_settings():
    return {"texts": [{"y_position": gap, "text": key, "font": font, "font_size": size,
                       "color": {"r": r, "g": g, "b": b}}
                      for gap, key, font, size, (r, g, b) in CREDITS_TEXTS]}


def comic(page_keys, show_credits=None):
    """A comic on the level-0 comic's skeleton: its pages in order, with one text each."""
    text = {"color": {"r": 255, "g": 255, "b": 255}, "size": 26, "attachPointName": "bubble",
            "content_size": {"width": 700, "height": 60}}
    pages = [{"cant_frames": len(PAGES[index]), "frame_delay": [0.5] * len(PAGES[index]),
              "text": [dict(text, id=key)]} for index, key in enumerate(page_keys)]
    settings = {"animations_key": COMIC_KEY, "pages": pages, "music": COMIC_MUSIC}
    if show_credits is not None:
        settings["show_credits"] = show_credits
    return settings


def cloud_picture(c, colour):
    w, h = c.w, c.h
    for x, y, r in ((0.38, 0.56, 0.16), (0.55, 0.46, 0.2), (0.68, 0.58, 0.14)):
        c.circle(w * x, h * y, w * r, colour, INK, 1.5)
    c.rect(w * 0.3, h * 0.56, w * 0.44, h * 0.16, colour, None)
    c.line([(w * 0.3, h * 0.72), (w * 0.74, h * 0.72)], INK, 1.5)


def globe(c, colour):
    w, h = c.w, c.h
    r = min(w, h) * 0.3
    c.circle(w / 2, h / 2, r, colour, INK, 1.5)
    c.ellipse(w / 2, h / 2, r * 0.45, r, None, INK, 1.2)
    c.line([(w / 2 - r, h / 2), (w / 2 + r, h / 2)], INK, 1.2)
    c.line([(w / 2, h / 2 - r), (w / 2, h / 2 + r)], INK, 1.2)


def bin_picture(c, colour):
    w, h = c.w, c.h
    c.polygon([(w * 0.34, h * 0.34), (w * 0.66, h * 0.34), (w * 0.62, h * 0.8), (w * 0.38, h * 0.8)], colour, INK, 1.5)
    c.rect(w * 0.3, h * 0.26, w * 0.4, h * 0.07, colour, INK, 1.2)
    c.rect(w * 0.45, h * 0.2, w * 0.1, h * 0.06, colour, INK, 1.0)
    for x in (0.44, 0.5, 0.56):
        c.line([(w * x, h * 0.42), (w * x, h * 0.72)], INK, 1.2)


def scroll_picture(c, colour):
    w, h = c.w, c.h
    c.rect(w * 0.3, h * 0.24, w * 0.4, h * 0.52, colour, INK, 1.5)
    for y in (0.24, 0.76):
        c.ellipse(w / 2, h * y, w * 0.24, h * 0.06, shade(colour, 0.8), INK, 1.2)
    for y in (0.38, 0.48, 0.58):
        c.line([(w * 0.38, h * y), (w * 0.62, h * y)], INK, 1.2)


def question(c, colour):
    c.circle(c.w / 2, c.h / 2, min(c.w, c.h) * 0.3, colour, INK, 1.5)
    c.text(c.w / 2, c.h / 2, "?", c.h * 0.4, INK, None)


def symbol_picture(name):
    return lambda c, colour: icons.symbol(c, name, c.w / 2, c.h / 2, min(c.w, c.h) * 0.66)


# Each button's picture by the word it once showed.
PICTURES = {"Cloud": cloud_picture, "Credits": scroll_picture, "Music": flow.note, "Fx": flow.speaker,
            "Lang": globe, "Clear": bin_picture, "Trophy": symbol_picture("trophy"), "Fb": symbol_picture("heart"),
            "Tw": symbol_picture("flag"), "Ig": symbol_picture("target"), "Dc": symbol_picture("orb"),
            "More": symbol_picture("star"), "Help": question, "Privacy": symbol_picture("padlock")}
# The buttons of a setting that is off: their picture greyed and struck through.
OFF_BUTTONS = ("general_options_buttons_0014.png", "general_options_buttons_0015.png", "general_options_buttons_0021.png")


def button(colour, word, off):
    def paint(c):
        flat(colour, radius=10)(c)
        c.circle(c.w / 2, c.h / 2, min(c.w, c.h) * 0.42, shade(colour, 0.7))
        PICTURES[word](c, (170, 170, 170) if off else (250, 250, 246))
        if off:
            c.line([(c.w * 0.24, c.h * 0.2), (c.w * 0.76, c.h * 0.8)], (200, 44, 36), 5)
    return paint


def logo(c):
    flat((120, 40, 40), radius=24, rim=3)(c)
    c.text(c.w / 2, c.h / 2, "BQ7", 44, (250, 220, 150), INK, 2.0)


def credits_tile(c):
    c.fill(CREDITS_TILE)
    for y in range(25, int(c.h), 50):
        c.line([(0, y), (c.w, y + 6)], shade(CREDITS_TILE, 0.92), 3, round_ends=False)


def build(content):
    for key, text in sorted(TEXTS.items()):
        content.text(key, text)
    for key, text in sorted(SPANISH.items()):
        content.translation("sp", key, text)

    sheet = content.sheet(SHEET, "Map")
    for frame, (colour, text) in sorted(BUTTONS.items()):
        sheet.add(frame, 90, 80, button(colour, text, frame in OFF_BUTTONS))
    sheet.add("general_options_closebutton_base.png", 64, 64, flat((40, 30, 24), radius=32))
    sheet.add("general_bar.png", 780, 6, flat((120, 90, 60), radius=2, rim=1))
    sheet.add("general_options_base_header.png", 64, 38, flat((120, 70, 40), radius=10))
    sheet.add("general_difficulty_buttons.png", 200, 80, flat((150, 60, 50), radius=14, rim=3))
    sheet.add("general_options_buttons_language.png", 240, 56, flat((96, 70, 50), radius=10))
    for code, name in sorted(LANGUAGE_NAMES.items()):
        sheet.add("general_options_buttons_language_text_%s.png" % code, 240, 56, labelled((96, 70, 50), name, 20))
    sheet.add("general_options_buttons_language_select.png", 252, 68, ring((250, 210, 60), 6, 12))
    sheet.add("credits_tile.png", 1406, 500, credits_tile, extrude=True)
    sheet.add("credits_logo.png", CREDITS_LOGO[0], CREDITS_LOGO[1], logo)
    content.asset_group(flow.MAP_LIST, ("textures", "options"), textures=[SHEET])

    content.plist("Settings/metagame_settings.plist")["credits"] = credits_settings()
    comics = content.plist("Settings/comics_settings.plist")
    comics["level2"] = {
        "outro": comic(("COMIC_LEVEL2_OUTRO_PAGE1", "COMIC_LEVEL2_OUTRO_PAGE2"), show_credits=True),
        "credits": comic(("COMIC_LEVEL2_CREDITS_PAGE1",)),
    }

    # Placeholders of the maker's pages; the probe's host never resolves, so runs stay off the network.
    metadata = content.plist(flow.BRIDGE_METADATA)
    metadata["reachability_url"] = "https://www.bq7-game.example/"
    metadata["options_twitter"] = "https://twitter.example/bq7makers"
    metadata["options_facebook"] = "https://facebook.example/bq7makers"
    metadata["options_instagram"] = "https://instagram.example/bq7makers"
    metadata["options_discord"] = "https://discord.example/invite/bq7makers"
