"""The title screen: the maker's logo played first (one flat part and its sound), the layered picture of the main menu in flat colours, its frame animations (eyes, smoke,
lava, logo) and two small skeletons, the side buttons, the news panel's frames, texts and music.

Every frame is one flat colour so that a screenshot tells the pieces apart; LOGO and START are the colours
the runner tests look for.
"""

from .. import audio, icons
from ..art import shade
from .flow import MAIN_LIST, MAIN_SHEET, OPTIONS_SHEET, flat
from .map_interface import SHEET as BRIEFING_SHEET
from .end_menus import frame, place, skeleton

FOLDER = "Animations/MainMenu/"
PREFIX = "main_menu_layers_"

LOGO = (200, 30, 200)
START = (30, 160, 200)
# The maker's logo the title plays before its menu: a skeleton of one part.
SPLASH_LOGO = (40, 170, 120)
SPLASH_SHEET = "splash"
SPLASH_PART = "splash_stonelogo"

# Frame name (without the prefix) -> size and colour.
LAYERS = {
    "sky.png": ((1366, 768), (38, 30, 64)),
    "floor.png": ((1366, 300), (58, 40, 44)),
    "gargoyles_0001.png": ((50, 60), (90, 90, 100)),
    "gargoyles_0002.png": ((50, 60), (100, 100, 110)),
    "gargoyles_0003.png": ((50, 60), (110, 110, 120)),
    "zeppelines_0001.png": ((120, 60), (130, 90, 60)),
    "zeppelines_0002.png": ((100, 50), (140, 100, 70)),
    "zeppelines_0003.png": ((160, 80), (150, 110, 80)),
    "tower_towers_back_0001.png": ((120, 220), (70, 60, 90)),
    "tower_towers_back_0002.png": ((110, 200), (80, 70, 100)),
    "tower_towers_back_0003.png": ((100, 180), (90, 80, 110)),
    "units_0001.png": ((340, 70), (100, 40, 40)),
    "units_0002.png": ((300, 60), (110, 50, 50)),
    "units_0003.png": ((260, 50), (120, 60, 60)),
    "tower_ember_lord.png": ((190, 300), (150, 60, 30)),
    "tower_shadow_archer.png": ((190, 300), (40, 70, 60)),
    "tower_shadow_archer_arrows_smoke.png": ((160, 50), (160, 160, 160)),
    "tower_shadow_archer_arrows_0001.png": ((140, 20), (210, 210, 190)),
    "tower_shadow_archer_arrows_0002.png": ((140, 20), (220, 220, 200)),
    "logo.png": ((420, 170), LOGO),
    "start_buttons.png": ((360, 130), START),
}

# Animation file stem (without the prefix) -> {short name: frame count}, frame size and colour.
ANIMATIONS = {
    "sky_eyes": ({"run": 2}, (40, 12), (250, 80, 40)),
    "zeppelines_smoke": ({"run": 3}, (40, 40), (120, 120, 120)),
    "tower_towers_back_eyes": ({"run": 2}, (30, 10), (250, 200, 60)),
    "units_eyes": ({"run": 2}, (30, 10), (250, 60, 60)),
    "tower_ember_lord_lava": ({"run1": 3, "run2": 3, "run3": 3}, (60, 40), (250, 120, 20)),
    "tower_shadow_archer_eyes": ({"run": 2}, (30, 10), (120, 250, 160)),
    "logo_eyes": ({"run": 2}, (60, 16), (250, 240, 120)),
    "logo_cinderfall": ({"run": 3}, (120, 30), (250, 150, 40)),
}

# Skeleton key -> its one part (size, colour), animation name and frames of (scale, dy).
SKELETONS = {
    "tower_rocketeer": ("tower_rocketeer_part.png", (60, 90), (170, 90, 40), "anim_rocket",
                        [(1.0, 0), (1.0, 6), (1.0, 10), (1.0, 6)]),
    "tower_shadow_archer_mist_particle": ("tower_shadow_archer_mist.png", (80, 80), (150, 200, 190), "Vanilla",
                                          [(0.8, 0), (0.9, 4), (1.0, 8), (0.9, 4)]),
}

SIDE_BUTTONS = {
    "main_menu_more_games.png": ((86, 86), (220, 170, 40)),
    "main_menu_news.png": ((86, 86), (60, 200, 90)),
    "main_menu_news_alert.png": ((30, 30), (230, 40, 40)),
    "privacy_policies_icon.png": ((86, 86), (90, 110, 230)),
}

# What each side button shows: more games a star, the news a scroll, its alert a "!", the privacy policy a
# padlock.
SIDE_PICTURES = {"main_menu_more_games.png": "star", "main_menu_news.png": "news", "main_menu_news_alert.png": "alert",
                 "privacy_policies_icon.png": "padlock"}


def side_button(colour, picture):
    def paint(c):
        flat(colour, radius=min(20, c.w / 3), rim=3)(c)
        if picture != "alert":
            c.circle(c.w / 2, c.h / 2, c.w * 0.38, shade(colour, 0.7))
        if picture == "alert":
            c.text(c.w / 2, c.h / 2, "!", c.h * 0.7, (255, 255, 255), None)
        elif picture == "news":
            w, h = c.w, c.h
            c.rect(w * 0.26, h * 0.22, w * 0.48, h * 0.56, (246, 236, 210), (30, 24, 20), 2, radius=4)
            c.rect(w * 0.32, h * 0.3, w * 0.36, h * 0.1, (30, 24, 20))
            for y in (0.48, 0.57, 0.66):
                c.line([(w * 0.33, h * y), (w * 0.67, h * y)], (90, 80, 70), 2)
        else:
            icons.symbol(c, picture, c.w / 2, c.h / 2, c.w * 0.62)
    return paint


NEWS_FRAMES = {
    "map_news_button_base.png": ((250, 40), (90, 60, 40)),
}
# The privacy and age dialog: its panel, header, bars, date boxes and buttons.
PRIVACY_SHEET = "privacy"
PRIVACY_FRAMES = {
    "privacy_container.png": ((700, 480), (52, 36, 40)),
    # A ribbon thin enough that, centred 25 below the panel's top, it clears the welcome line at 425.
    "privacy_warning_header.png": ((320, 18), (150, 70, 60)),
    "privacy_division_bar.png": ((600, 6), (120, 96, 84)),
    "privacy_age_month_box.png": ((110, 45), (80, 60, 70)),
    "privacy_age_year_box.png": ((130, 45), (80, 60, 70)),
    "privacy_age_confirm_button.png": ((230, 62), (200, 180, 250)),
    "privacy_privacy&terms_button.png": ((240, 50), (110, 80, 60)),
}
# The news panel's header and done button come from the pause menu's and the stage briefing's sheets.
BORROWED_SHEETS = (OPTIONS_SHEET, BRIEFING_SHEET)

TEXTS = {
    "BUTTON_START": "Start",
    "NEWS": "News",
    "GENERAL_OPTIONS_MORE_GAMES": "More games",
    "GENERAL_OPTIONS_PRIVACY": "Privacy policy",
    "GENERAL_OPTIONS_PRIVACY_NO_LINEBREAK": "Privacy policy",
    "PRIVACY_POLICY_WELCOME": "Welcome!",
    "PRIVACY_POLICY_ASK_AGE": "Please tell us the month and year of your birth.",
    "PRIVACY_POLICY_CONSENT_SHORT": "By confirming you accept our privacy policy and terms of service.",
    "BUTTON_CONFIRM": "Confirm",
    "BUTTON_TERMS": "Terms of service",
    "MARROW_GATE_CINDERFALL": "Marrow Gate: Cinderfall",
    "ERROR_MESSAGE_GENERIC_DESCRIPTION": "Something went wrong. Please try again later.",
}


def solid(colour):
    return lambda c: c.rect(0, 0, c.w, c.h, colour)


def splash(content):
    """The logo grows a little over its 5 s and then stays; the title covers it before the menu."""
    sheet = content.sheet(SPLASH_SHEET, "Splash")
    sheet.add(SPLASH_PART + ".png", 360, 200, solid(SPLASH_LOGO))
    frames = [frame(0.5, [(SPLASH_PART, place(0.9 + 0.01 * step, 0.9 + 0.01 * step), 1.0)]) for step in range(11)]
    content.plist("Animations/Splash/animation_splash_animations.plist",
                  skeleton([SPLASH_PART], [{"name": "stonelogo", "frames": frames}]))
    content.sounds.add("splash", audio.sequence([audio.tone([196.0, 294.0], 0.3, 0.35),
                                                 audio.tone([262.0, 392.0], 0.6, 0.35, release=0.3)]),
                       "Fx/Commons", ("splash",))
    content.sound_list("sounds_splash.plist")["splash"] = True
    content.asset_group(MAIN_LIST, ("splash",), textures=[SPLASH_SHEET],
                        animations=["animation_splash_animations.plist"], sounds=["sounds_splash.plist"])


def build(content):
    splash(content)
    sheet = content.sheet(MAIN_SHEET, "MainScreen")
    for name, (size, colour) in sorted(LAYERS.items()):
        sheet.add(PREFIX + name, size[0], size[1], solid(colour))
    files = []
    for stem, (animations, size, colour) in sorted(ANIMATIONS.items()):
        entries = {}
        for short, count in sorted(animations.items()):
            prefix = "%s%s_%s" % (PREFIX, stem, short)
            for index in range(count):
                shade = tuple(min(255, part + 12 * index) for part in colour)
                sheet.add("%s_%04d.png" % (prefix, index + 1), size[0], size[1], solid(shade))
            entries[prefix] = {"prefix": prefix, "fromIndex": 1, "toIndex": count}
        file = PREFIX + stem + "_animations.plist"
        content.plist(FOLDER + file, {"animations": entries})
        files.append(file)
    for key, (part, size, colour, name, steps) in sorted(SKELETONS.items()):
        sheet.add(PREFIX + part, size[0], size[1], solid(colour))
        frames = [frame(0.1, [(PREFIX + part[:-4], place(scale, scale, 0, dy), 1.0)]) for scale, dy in steps]
        file = PREFIX + key + "_animations.plist"
        content.plist(FOLDER + file, skeleton([PREFIX + part[:-4]], [{"name": name, "frames": frames}]))
        files.append(file)
    for name, (size, colour) in sorted(SIDE_BUTTONS.items()):
        sheet.add(name, size[0], size[1], side_button(colour, SIDE_PICTURES[name]))
    for name, (size, colour) in sorted(NEWS_FRAMES.items()):
        sheet.add(name, size[0], size[1], flat(colour, radius=10, rim=2))
    privacy = content.sheet(PRIVACY_SHEET, "MainScreen")
    for name, (size, colour) in sorted(PRIVACY_FRAMES.items()):
        privacy.add(name, size[0], size[1], flat(colour, radius=8, rim=2))
    content.asset_group(MAIN_LIST, ("mainMenu",), textures=[MAIN_SHEET, PRIVACY_SHEET] + list(BORROWED_SHEETS),
                        animations=files)
    for key, text in sorted(TEXTS.items()):
        content.text(key, text)
    table = content.sounds
    table.add("main_menu_music", audio.sequence([audio.tone([220.0, 330.0], 0.4, 0.3),
                                                 audio.tone([247.0, 370.0], 0.4, 0.3)]),
              "Musics", ("musics",), loop=True, profile="music", volume=0.6)
    content.sound_list("sounds_main_menu.plist")["main_menu_music"] = True
    content.asset_group(MAIN_LIST, ("mainMenu",), sounds=["sounds_main_menu.plist"])
