"""The road between the title, the map and the levels: the loading doors and their sounds and tips, the title
and map scenes' asset lists and frames, the pause menu and its confirm dialog, and the campaign's first level
(level 0, the ground of level 1 again), which a fresh campaign starts on."""

import copy
import math

from .. import audio, geometry, icons
from ..art import shade
from . import level1
from .gui import GAME_BASE_LIST, GAME_LIST

LOADING_LIST = "loadingScene.assets.plist"
MAP_LIST = "mapScene.assets.plist"
MAIN_LIST = "mainScreenScene.assets.plist"
DOOR_SHEET = "loading_doors"
MAP_SHEET = "map_scene"
MAIN_SHEET = "main_screen"
OPTIONS_SHEET = "ingame_options"
# The menus' shared frames (panels, dialog buttons, the rooms' backdrop), loaded with the doors and never let go.
UI_SHEET = "ui_common"
BRIDGE_METADATA = "Bridge/bridge_metadata.plist"
SOUNDS = "sounds_scene_flow.plist"
# The first level in the level list.
LEVEL = 0
NAME = "first crossing"
FIRST_STAGE_SHEET = "stage_0"

INK = (30, 24, 20)
# The doors' wood: a picture of a closed door is mostly this colour (the runner's tests look for it).
DOOR = (92, 58, 34)
IRON = (70, 70, 78)
BONE = (226, 214, 186)
PARCHMENT = (222, 200, 150)
PANEL = (64, 44, 32)
# Wide enough for a 16:9 frame at the design height.
DOOR_W, DOOR_H = 1366, 384

TIPS = (
    "Build towers beside the road",
    "Call waves early for more gold",
    "Flying enemies skip the road",
    "Upgrade a tower to make it stronger",
    "Sell a tower to get part of its price back",
    "Your hero can be moved where the fight is",
    "Reinforcements can block the road for a while",
    "Armoured enemies shrug off arrows: use magic",
    "Each life lost is an enemy that got through",
    "Finish a level without losing lives for three stars",
    "Heroic and iron modes open once a level is won",
    "Tap an enemy to read what it can do",
)

TEXTS = {
    "INGAME_OPTIONS_EXIT": "Leave this level for the map?",
    "INGAME_OPTIONS_RESTART": "Start this level again?",
    "INGAME_OPTIONS_YES": "Yes",
    "INGAME_OPTIONS_NO": "No",
    "ALERT_WANT_QUIT": "Do you really want to quit the game?",
    "BUTTON_OK": "OK",
    "BUTTON_DONE": "Done",
    "CONTACT_BUTTON_BUG": "Report a bug",
    "CONTACT_BUTTON_CONTENT": "Restore content",
    "CONTACT_BUTTON_CRASH": "Report a crash",
    "CONTACT_BUTTON_OTHER": "Something else",
    "ASK_FOR_USER_RATING": "Enjoying the defence? Would you rate the game?",
    "LATER": "Later",
}


def door_leaf(c):
    c.rect(0, 0, c.w, c.h, DOOR)
    for x in range(0, int(c.w), 120):
        c.line([(x, 0), (x, c.h)], shade(DOOR, 0.75), 3)
    for y in (40, c.h - 40):
        c.rect(0, y - 10, c.w, 20, IRON, shade(IRON, 0.6), 2)


def door_detail(c):
    c.rect(0, 0, c.w, c.h, IRON, shade(IRON, 0.6), 3, radius=8)
    for x in range(20, int(c.w), 60):
        c.circle(x, c.h / 2, 6, shade(IRON, 1.5), INK, 1)


def tip_plate(c):
    c.rect(1, 1, c.w - 2, c.h - 2, PARCHMENT, shade(PARCHMENT, 0.6), 3, radius=10)


def skull(c):
    c.ellipse(c.w / 2, c.h / 2 + 6, c.w / 2 - 4, c.h / 2 - 10, BONE, INK, 3)
    c.rect(c.w * 0.3, 4, c.w * 0.4, c.h * 0.3, BONE, INK, 2)
    for x in (c.w * 0.35, c.w * 0.65):
        c.circle(x, c.h * 0.58, c.w * 0.1, INK)


def eyes(colour):
    def paint(c):
        for x in (c.w * 0.25, c.w * 0.75):
            c.circle(x, c.h / 2, c.h / 2 - 1, colour)
    return paint


def flat(colour, radius=8, rim=2):
    def paint(c):
        c.rect(rim, rim, c.w - 2 * rim, c.h - 2 * rim, colour, shade(colour, 0.6), rim, radius=radius)
    return paint


def labelled(colour, text, size):
    def paint(c):
        flat(colour)(c)
        c.text(c.w / 2, c.h / 2, text, size, (250, 250, 246), INK, 1.5)
    return paint


def confirm_crest(c):
    """The ornament on a dialog's top edge, which no title is written on: a gold-starred medallion between two
    tapering iron bands, not a plate that looks as if its title were missing."""
    cx, cy = c.w / 2, c.h / 2
    for side in (-1, 1):
        c.polygon([(cx + side * 18, cy - 9), (cx + side * (c.w / 2 - 10), cy - 3), (cx + side * (c.w / 2 - 10), cy + 3),
                   (cx + side * 18, cy + 9)], (170, 120, 60), INK, 1.5)
        c.circle(cx + side * (c.w / 2 - 10), cy, 6, (246, 200, 50), INK, 1.5)
    c.circle(cx, cy, c.h / 2 - 2, (120, 70, 40), INK, 2)
    icons.star(c, cx, cy, c.h * 0.62)


def soft_shadow(c):
    """A shadow cast on the floor: dark in the middle, fading out to its edge."""
    for step in range(8):
        t = step / 8
        c.ellipse(c.w / 2, c.h / 2, c.w / 2 * (1 - t * 0.8), c.h / 2 * (1 - t * 0.8), (20, 14, 10, 22))


def tile(c):
    c.rect(0, 0, c.w, c.h, (46, 38, 66))


def cloud(colour):
    def paint(c):
        c.ellipse(c.w * 0.5, c.h * 0.55, c.w * 0.48, c.h * 0.4, colour)
        c.ellipse(c.w * 0.3, c.h * 0.45, c.w * 0.25, c.h * 0.35, shade(colour, 1.08))
        c.ellipse(c.w * 0.7, c.h * 0.4, c.w * 0.22, c.h * 0.3, shade(colour, 0.94))
    return paint


def army(colour, spacing, height):
    def paint(c):
        c.rect(0, c.h - 40, c.w, 40, colour)
        for x in range(10, int(c.w), spacing):
            c.polygon([(x, c.h - 40), (x + spacing * 0.5, c.h - height), (x + spacing, c.h - 40)], colour)
            c.line([(x + spacing * 0.5, c.h - height), (x + spacing * 0.5, c.h - height - 30)], shade(colour, 1.3), 3)
    return paint


# The flags' cloth by state: the colour a screenshot of the map tells the state by.
FLAG_PENDING = (200, 44, 36)
FLAG_COMPLETED = (236, 188, 40)
FLAG_IRON = (150, 164, 186)
FLAG_ANIMATIONS = "Animations/GUI/mapFlag_animations.plist"
STAR_ANIMATIONS = "Animations/GUI/mapFlag_star_animations.plist"
WINGS_ANIMATIONS = "Animations/GUI/mapFlag_wings_animations.plist"
NOTIFICATION_ANIMATIONS = "Animations/GUI/map_flag_notification_animations.plist"
FLAG_W, FLAG_H = 60, 80


def map_flag(colour, wave=0, drop=0, glow=False):
    """A pole with its cloth; wave bends the cloth's tip, drop lowers the whole flag (the fall in)."""
    def paint(c):
        top = 6 + drop
        c.line([(14, min(c.h - 4, top + 70)), (14, top)], INK, 4)
        tip = c.w - 6 - 6 * wave
        cloth = [(16, top), (tip, top + 14 + 4 * wave), (16, top + 32)]
        if glow:
            c.polygon(cloth, shade(colour, 1.25), (255, 250, 220), 4)
        else:
            c.polygon(cloth, colour, INK, 2)
    return paint


def blend(a, b, t):
    return tuple(int(round(x + (y - x) * t)) for x, y in zip(a, b))


def stars_frame(n, on):
    def paint(c):
        # The sprite's middle stands on the flag's left edge: the three stars centre over its cloth.
        x = 74 + 26 * (n - 1)
        c.star(x, c.h / 2, 11, 5, fill=(246, 206, 46) if on else (70, 60, 50), outline=INK, width=1.5)
    return paint


def wings(spread):
    def paint(c):
        for side in (-1, 1):
            x0 = c.w / 2 + side * 8
            c.polygon([(x0, c.h * 0.6), (x0 + side * spread, c.h * 0.15), (x0 + side * spread * 0.7, c.h * 0.75)],
                      (250, 246, 236), INK, 1.5)
    return paint


def notification(size):
    def paint(c):
        c.circle(c.w / 2, c.h / 2, size, (60, 170, 240), INK, 1.5)
        c.text(c.w / 2, c.h / 2, "!", size * 1.4, (250, 250, 246), INK, 1)
    return paint


def map_hud(c):
    """The plate: a star before the stars' text (from x 51) and a gem before the gems' text (from x 191)."""
    c.rect(2, 2, c.w - 4, c.h - 4, (70, 52, 40), INK, 2, radius=12)
    c.star(30, c.h / 2, 15, 7, fill=(246, 206, 46), outline=INK, width=1.5)
    c.polygon([(170, c.h / 2 - 14), (182, c.h / 2), (170, c.h / 2 + 14), (158, c.h / 2)], (70, 200, 120), INK, 1.5)


def button_alert(c):
    c.circle(c.w / 2, c.h / 2, c.w / 2 - 2, (214, 40, 40), INK, 1.5)
    c.text(c.w / 2, c.h / 2, "!", c.h * 0.6, (250, 250, 246), INK, 1)


# The difficulty portraits' faces: one colour a difficulty, grey for the locked impossible one.
PORTRAITS = ((96, 170, 96), (90, 130, 200), (200, 120, 60), (170, 50, 60), (110, 110, 110))


# The portraits stand 250 apart: the frame is drawn 242 wide about the texts' middle (133), leaving a gap.
PORTRAIT_INSET = 12
# The name is written 130 up from the frame's bottom and the description under it: the picture stays above.
PORTRAIT_TEXT_TOP = 158
# Per difficulty (easy, normal, hard, impossible, locked impossible): the face's look.
PORTRAIT_FACES = ("smile", "calm", "angry", "skull", "locked")


def portrait_frame(selected):
    def paint(c):
        inset = PORTRAIT_INSET
        c.rect(inset, 3, c.w - 2 * inset, c.h - 6, (70, 52, 40), (246, 206, 46) if selected else INK,
               5 if selected else 2, radius=10)
    return paint


def portrait(colour, look):
    """The difficulty's face in the frame's upper part, above the name and the description."""
    def paint(c):
        top = c.h - PORTRAIT_TEXT_TOP
        cx, cy, r = c.w / 2, top / 2 + 4, min(top / 2 - 10, 62)
        c.circle(cx, cy, r, colour, INK, 2)
        if look == "skull":
            icons.symbol(c, "skull", cx, cy, r * 1.4)
            return
        if look == "locked":
            icons.symbol(c, "padlock", cx, cy, r * 1.3)
            return
        face = (250, 224, 190)
        c.circle(cx, cy + 4, r * 0.7, face, INK, 2)
        for side in (-1, 1):
            c.circle(cx + side * r * 0.25, cy - r * 0.05, r * 0.08, INK)
            if look == "angry":
                c.line([(cx + side * r * 0.42, cy - r * 0.28), (cx + side * r * 0.12, cy - r * 0.14)], INK, 3)
        mouth = {"smile": 0.12, "calm": 0.0, "angry": -0.12}[look]
        c.line([(cx - r * 0.25, cy + r * 0.3), (cx, cy + r * (0.3 + mouth)), (cx + r * 0.25, cy + r * 0.3)], INK, 3)
        if look == "angry":
            for side in (-1, 1):
                c.polygon([(cx + side * r * 0.45, cy - r * 0.45), (cx + side * r * 0.75, cy - r * 0.95),
                           (cx + side * r * 0.7, cy - r * 0.35)], (236, 228, 210), INK, 1.5)
    return paint


def info_icon(c):
    c.circle(c.w / 2, c.h / 2, c.w / 2 - 2, (60, 140, 220), INK, 1.5)
    c.text(c.w / 2, c.h / 2, "i", c.h * 0.6, (250, 250, 246), INK, 1)


def difficulty_portraits(content, sheet):
    sheet.add("difficulty_portraits_background.png", 266, 300, portrait_frame(False))
    sheet.add("difficulty_portraits_background_selected.png", 266, 300, portrait_frame(True))
    for index, (colour, look) in enumerate(zip(PORTRAITS, PORTRAIT_FACES), start=1):
        sheet.add("difficulty_portraits_%04d.png" % index, 266, 300, portrait(colour, look))
    sheet.add("difficulty_portraits_info_icon.png", 30, 30, info_icon)
    content.text("CHOOSE_DIFFICULTY", "Choose your difficulty")
    content.text("INFO_CHANGE_DIFFICULTY", "You can change it later in the options")
    for key, text in (("EASY", "Fewer and weaker enemies."), ("NORMAL", "The battle as it was meant."),
                      ("HARD", "Tougher enemies for seasoned defenders."),
                      ("IMPOSSIBLE", "Only for those who have seen it all.")):
        content.text("DIFFICULTY_%s_DESC" % key, text)


def map_flags(content, sheet):
    """The flags' frames by state and their animation files, the stars, wings and the modes marker."""
    kinds = {"pending": FLAG_PENDING, "completed": FLAG_COMPLETED, "iron": FLAG_IRON}
    for kind, colour in kinds.items():
        for frame in (1, 2, 3):
            sheet.add("mapFlag_%s_%04d.png" % (kind, frame), FLAG_W, FLAG_H, map_flag(colour, wave=frame - 1))
        sheet.add("mapFlag_%sGlow_0001.png" % kind, FLAG_W, FLAG_H, map_flag(colour, glow=True))
    for frame, drop in enumerate((-60, -40, -20, 0), start=1):
        sheet.add("mapFlag_fall_%04d.png" % frame, FLAG_W, FLAG_H, map_flag(FLAG_PENDING, drop=max(drop, -6)))
    for frame, t in enumerate((0.33, 0.66, 1.0), start=1):
        sheet.add("mapFlag_toCompleted_%04d.png" % frame, FLAG_W, FLAG_H, map_flag(blend(FLAG_PENDING, FLAG_COMPLETED, t)))
        sheet.add("mapFlag_toIron_%04d.png" % frame, FLAG_W, FLAG_H, map_flag(blend(FLAG_COMPLETED, FLAG_IRON, t)))
    for n in (1, 2, 3):
        sheet.add("mapFlag_star%d_0001.png" % n, 140, 26, stars_frame(n, False))
        sheet.add("mapFlag_star%d_0002.png" % n, 140, 26, stars_frame(n, True))
    sheet.add("mapFlag_wings_0001.png", 100, 60, wings(30))
    sheet.add("mapFlag_wings_0002.png", 100, 60, wings(44))
    sheet.add("map_flag_notification_0001.png", 26, 26, notification(7))
    sheet.add("map_flag_notification_0002.png", 26, 26, notification(11))

    def seq(prefix, first, last):
        return {"prefix": prefix, "fromIndex": first, "toIndex": last}
    flag = {"inPending": seq("mapFlag_fall", 1, 4), "idlePending": seq("mapFlag_pending", 1, 2),
            "wavePending": seq("mapFlag_pending", 1, 3), "glowPending": seq("mapFlag_pendingGlow", 1, 1),
            "pendingToCompleted": seq("mapFlag_toCompleted", 1, 3), "idleCompleted": seq("mapFlag_completed", 1, 2),
            "waveCompleted": seq("mapFlag_completed", 1, 3), "glowCompleted": seq("mapFlag_completedGlow", 1, 1),
            "ironCompleted": seq("mapFlag_toIron", 1, 3), "idleIron": seq("mapFlag_iron", 1, 2),
            "ironShine": seq("mapFlag_iron", 1, 3), "glowIron": seq("mapFlag_ironGlow", 1, 1)}
    content.plist(FLAG_ANIMATIONS, {"animations": {"mapFlag_" + name: entry for name, entry in flag.items()}})
    stars = {}
    for n in (1, 2, 3):
        stars["mapFlag_star%d_off" % n] = seq("mapFlag_star%d" % n, 1, 1)
        stars["mapFlag_star%d_on" % n] = seq("mapFlag_star%d" % n, 2, 2)
        stars["mapFlag_star%d_anim" % n] = seq("mapFlag_star%d" % n, 1, 2)
    content.plist(STAR_ANIMATIONS, {"animations": stars})
    content.plist(WINGS_ANIMATIONS, {"animations": {"mapFlag_wings_intro": seq("mapFlag_wings", 1, 2),
                                                    "mapFlag_wings_idle": seq("mapFlag_wings", 2, 2)}})
    content.plist(NOTIFICATION_ANIMATIONS, {"animations": {"map_flag_notification_in": seq("map_flag_notification", 1, 2)}})
    files = [path.split("/")[-1] for path in (FLAG_ANIMATIONS, STAR_ANIMATIONS, WINGS_ANIMATIONS, NOTIFICATION_ANIMATIONS)]
    content.asset_group(MAP_LIST, ("common",), animations=files)
    table = content.sounds
    folder = ("interface",)
    table.add("flag_fall", audio.tone([330.0, 220.0], 0.25, 0.4, attack=0.01, release=0.2), "Fx/Map", folder)
    table.add("flag_glow", audio.tone([660.0, 880.0], 0.35, 0.3, attack=0.05, release=0.25), "Fx/Map", folder)
    table.add("map_star", audio.tone([1046.5], 0.2, 0.35, attack=0.01, release=0.15), "Fx/Map", folder)
    table.add("map_dots", audio.noise(0.15, 0.2, attack=0.01, release=0.1, seed=41, smooth=0.8), "Fx/Map", folder)
    for name in ("flag_fall", "flag_glow", "map_star", "map_dots"):
        content.sound_list(SOUNDS)[name] = True


def note(c, colour):
    """Two beamed quavers: the music."""
    w, h = c.w, c.h
    heads = ((w * 0.40, h * 0.72), (w * 0.60, h * 0.66))
    for x, y in heads:
        c.ellipse(x, y, w * 0.07, h * 0.08, colour, INK, 1.2)
    tops = [(x + w * 0.06, y - h * 0.46) for x, y in heads]
    for (x, y), (tx, ty) in zip(heads, tops):
        c.line([(x + w * 0.06, y), (tx, ty)], colour, 3)
    c.polygon([tops[0], tops[1], (tops[1][0], tops[1][1] + h * 0.1), (tops[0][0], tops[0][1] + h * 0.1)],
              colour, INK, 1.0)


def speaker(c, colour):
    """A loudspeaker with two waves: the sound effects."""
    w, h = c.w, c.h
    c.rect(w * 0.24, h * 0.38, w * 0.1, h * 0.24, colour, INK, 1.2)
    c.polygon([(w * 0.34, h * 0.38), (w * 0.48, h * 0.2), (w * 0.48, h * 0.8), (w * 0.34, h * 0.62)],
              colour, INK, 1.2)
    for radius in (0.12, 0.22):
        arc = [(w * 0.5 + w * radius * math.cos(math.radians(a)), h * 0.5 + w * radius * math.sin(math.radians(a)))
               for a in range(-50, 51, 10)]
        c.line(arc, colour, 3)


def music_sound(icon, off):
    """The pause menu's music and sound switches: the icon on blue while on; greyed and struck through while
    off."""
    def paint(c):
        flat((60, 90, 150) if not off else (50, 50, 60))(c)
        icon(c, (250, 250, 246) if not off else (150, 150, 150))
        if off:
            c.line([(c.w * 0.22, c.h * 0.2), (c.w * 0.78, c.h * 0.8)], (200, 44, 36), 5)
    return paint


def doors(content):
    sheet = content.sheet(DOOR_SHEET, "Loading")
    sheet.add("loading_door.png", DOOR_W, DOOR_H, door_leaf)
    sheet.add("loading_door_detail1.png", 900, 40, door_detail)
    sheet.add("loading_door_detail2.png", 900, 40, door_detail)
    sheet.add("loading_door_tip_container.png", 120, 60, tip_plate)
    sheet.add("loading_door_skull.png", 120, 120, skull)
    sheet.add("loading_door_skull_eyes_mask.png", 60, 20, eyes((230, 60, 30)))
    sheet.add("loading_door_skull_eyes_front.png", 60, 20, eyes((40, 20, 16)))
    content.asset_group(LOADING_LIST, ("common",), textures=[DOOR_SHEET], sounds=[SOUNDS])
    table = content.sounds
    folder = ("interface",)
    table.add("map_gate_close", audio.mix(audio.noise(0.5, 0.4, attack=0.3, release=0.1, seed=31, smooth=0.9),
                                          audio.tone([65.4], 0.5, 0.4, attack=0.35, release=0.15)),
              "Fx/Map", folder)
    table.add("map_gate_open", audio.noise(0.35, 0.3, attack=0.02, release=0.3, seed=37, smooth=0.93),
              "Fx/Map", folder)
    for name in ("map_gate_close", "map_gate_open"):
        content.sound_list(SOUNDS)[name] = True
    for number, tip in enumerate(TIPS, start=1):
        content.text("TIP_%d" % number, tip)


def scenes(content):
    sheet = content.sheet(MAP_SHEET, "Map")
    content.asset_group(MAP_LIST, ("common",), textures=[MAP_SHEET])
    map_flags(content, sheet)
    sheet.add("map_dizezuHUD.png", 260, 50, map_hud)
    sheet.add("map_mainbuttons_alert.png", 28, 28, button_alert)
    difficulty_portraits(content, sheet)
    # The loading scene queues each member of "textures" on its own.
    content.asset_group(MAP_LIST, ("textures", "flags"), textures=[MAP_SHEET])


def menus(content):
    """The frames every menu, dialog and room shares, in the loading list's "common" group."""
    sheet = content.sheet(UI_SHEET, "Common")
    sheet.add("ui_common_background.png", 96, 96, flat(PANEL, radius=16, rim=4))
    sheet.add("option_menu_ingame_confirm_header.png", 300, 44, confirm_crest)
    sheet.add("option_menu_ingame_confirmdialog_buttons_0001.png", 170, 70, flat((186, 169, 255), radius=14))
    sheet.add("option_menu_ingame_confirmdialog_buttons_0002.png", 170, 70, flat((252, 99, 99), radius=14))
    sheet.add("general_options_closebutton.png", 52, 52, labelled((170, 60, 40), "X", 26))
    sheet.add("general_options_buttons_0001.png", 200, 45, flat((96, 60, 36), radius=10))
    sheet.add("map_ui_common_button.png", 140, 60, flat((205, 164, 255), radius=14, rim=3))
    # The news panel's and the sign-in overlay's turning arrow.
    sheet.add("loading_arrow.png", 48, 48, flat((240, 240, 240), radius=10, rim=2))
    # Stretched 2048 times across: its edges are extruded, or the screen would show the clear space beside it.
    sheet.add("background_tile.png", 2, 768, tile, extrude=True)
    sheet.add("background_cloud1.png", 420, 130, cloud((150, 140, 180)))
    sheet.add("background_cloud2.png", 380, 110, cloud((130, 120, 165)))
    sheet.add("background_cloud3.png", 500, 150, cloud((110, 100, 150)))
    sheet.add("background_army_back.png", 1024, 260, army((60, 44, 70), 48, 150))
    sheet.add("background_army_front.png", 1024, 300, army((28, 20, 34), 64, 190))
    content.asset_group(LOADING_LIST, ("common",), textures=[UI_SHEET])
    for key in ("ALERT_WANT_QUIT", "BUTTON_OK", "BUTTON_DONE"):
        assert key in TEXTS
    # The maker's support address stands in for the real one. No consent or news service is configured, so nothing
    # calls an outside host; the more-games links and the advertising key are our own stand-ins.
    content.plist(BRIDGE_METADATA, {
        "support_mail": "support@bq7.invalid",
        "ios": {"bundle_id": "bq7.sample"},
        "consent_url": "",
        "consent_key": "",
        "news_url": "",
        "main_menu_more_games": "https://store.example/developer/bq7-makers",
        "map_options_more_games": "https://www.bq7-game.example/games",
        "ads_app_key": "b07ad5e7",
    })


def pause_menu(content):
    sheet = content.sheet(OPTIONS_SHEET, "Gameplay/Gui")
    sheet.add("option_menu_ingame_base_header.png", 290, 44, flat((120, 70, 40)))
    sheet.add("option_menu_ingame_button_0001.png", 130, 100, labelled((50, 120, 60), "Again", 24))
    sheet.add("option_menu_ingame_button_0002.png", 130, 100, labelled((150, 50, 40), "Leave", 24))
    sheet.add("option_menu_ingame_closebutton_base.png", 64, 64, flat((40, 30, 24), radius=32))
    sheet.add("option_menu_ingame_closebutton.png", 52, 52, labelled((170, 60, 40), "X", 26))
    sheet.add("option_menu_ingame_button_music_sound_0001.png", 90, 64, music_sound(note, False))
    sheet.add("option_menu_ingame_button_music_sound_0002.png", 90, 64, music_sound(note, True))
    sheet.add("option_menu_ingame_button_music_sound_0003.png", 90, 64, music_sound(speaker, False))
    sheet.add("option_menu_ingame_button_music_sound_0004.png", 90, 64, music_sound(speaker, True))
    content.asset_group(GAME_BASE_LIST, ("common",), textures=[OPTIONS_SHEET])


# Level 0 is drawn around the places its tutorial points at: the first holder (528, 368) above the road's
# lower arm, the wave flag near (316, 610) by the road's entry, and the road's exit at the left edge, with
# open ground at (53, 284) between the two marked places (58, 229) and (58, 327).
FIRST_PATH_CONTROLS = ((380, 810), (372, 690), (368, 590), (420, 480), (520, 455), (640, 420), (680, 330),
                       (620, 270), (480, 262), (330, 280), (180, 290), (60, 284), (-40, 284))
FIRST_HOLDERS = ((528, 368), (250, 362), (292, 520))
FIRST_FLAG = (316, 610)
# The hero waits on the road's lower arm before the exit, where every enemy that gets there meets it.
FIRST_HERO = (150, 290)
FIRST_GOLD = 260


def first_level_paths():
    centre = geometry.resample(geometry.catmull_rom(FIRST_PATH_CONTROLS), level1.NODE_SPACING)
    left, right = geometry.sides(centre, level1.SIDE_OFFSET)
    return [[geometry.rounded(line) for line in (centre, left, right)]]


def nearest_node(line, position):
    return min(range(len(line)), key=lambda i: math.hypot(line[i][0] - position[0], line[i][1] - position[1]))


def first_level_holders(paths):
    """Each holder with its rally point: on the road, 14 points from its centre towards the holder."""
    centre = paths[0][0]
    holders = []
    for x, y in FIRST_HOLDERS:
        node = centre[nearest_node(centre, (x, y))]
        dx, dy = x - node[0], y - node[1]
        length = math.hypot(dx, dy) or 1.0
        holders.append(((x, y), (node[0] + dx / length * 14, node[1] + dy / length * 14)))
    return holders


def first_level_data(paths, holders):
    centre = paths[0][0]
    point = level1.point
    return {
        "tutorial": True,
        "paths": [{"subpaths": [[point(x, y) for x, y in line] for line in paths[0]], "metadata": {}}],
        "towers": [{"type": "holder", "position": point(*position), "rally_point": point(*rally)}
                   for position, rally in holders],
        "terrain": 2,
        "grid": level1.grid(),
        "music": {"battle": "music_battle", "preBattle": "music_prebattle"},
        "ambience_sounds": [{"sounds": ["ambience_wind", "ambience_birds"], "cooldown_min": 8, "cooldown_max": 15}],
        "waveFlags": [{"position": point(*FIRST_FLAG), "pointPosition": point(*centre[0])}],
        "objects": [],
        "hero_position": point(*FIRST_HERO),
        "paths_width": {"0": {"width": [{"start_node": 0, "end_node": len(centre) - 1, "width": 30}]}},
        "back_color": {"start": {"r": 70, "g": 110, "b": 52}, "end": {"r": 40, "g": 70, "b": 34}},
        "achievements_on_win": ["BQ7_ACHIEVEMENT_ZIDADEZ"],
    }


def first_level(content):
    """Level 0, the tutorial's level: one road on level 1's grass, three holders, three light waves."""
    paths = first_level_paths()
    holders = first_level_holders(paths)
    stage = content.sheet(FIRST_STAGE_SHEET, "Gameplay/Levels", padding=0)
    stage.add("Stage_%d.png" % LEVEL, level1.STAGE_W, level1.STAGE_H,
              level1.stage_painter(paths, holders, {"hero": FIRST_HERO}, LEVEL, bridge=None))
    group = copy.deepcopy(content.asset_list(GAME_LIST)["level_%d" % level1.LEVEL])
    del group["textures"][level1.SHEET + ".plist"]
    group["textures"][FIRST_STAGE_SHEET + ".plist"] = {}
    content.asset_list(GAME_LIST)["level_%d" % LEVEL] = group
    content.plist("Level/level%d_data.plist" % LEVEL, first_level_data(paths, holders))
    mode = {"waves": first_level_waves(), "custom_spawners": {"objects": [], "groups": {}, "events": {}},
            "gold": FIRST_GOLD, "gems": level1.GEMS}
    for path in ("LevelModes/Campaign/level%d_campaign.plist", "LevelModes/Heroic/level%d_heroic.plist",
                 "LevelModes/Iron/level%d_iron.plist"):
        content.plist(path % LEVEL, copy.deepcopy(mode))


def first_level_waves():
    """The campaign's first level is won by a plain first try: a tower or two on the holders and the waves
    taken as they come. Light waves, and no chief: the brutes and their boss wait for later levels."""
    def wave(subwaves):
        return {"interval": level1.WAVE_INTERVAL, "flagDelay": level1.FLAG_DELAY, "subwaves": subwaves}
    return [
        wave([level1.subwave(0, 0, [level1.spawn("grunt", 5, 60)])]),
        wave([level1.subwave(0, 0, [level1.spawn("grunt", 7, 50)]),
              level1.subwave(0, 150, [level1.spawn("bat", 2, 60, sub_path=0)])]),
        wave([level1.subwave(0, 0, [level1.spawn("grunt", 8, 60, next_gap=90), level1.spawn("brute", 1, 30)])]),
    ]


def build(content):
    for key, text in sorted(TEXTS.items()):
        content.text(key, text)
    doors(content)
    menus(content)
    scenes(content)
    pause_menu(content)
    first_level(content)
