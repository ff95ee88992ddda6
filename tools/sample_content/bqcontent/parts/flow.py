"""The road between the title, the map and the levels: the loading doors and their sounds and tips, the title
and map scenes' asset lists and frames, the pause menu and its confirm dialog, and the campaign's first level
(level 0, the ground of level 1 again), which a fresh campaign starts on."""

import copy

from .. import audio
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
    "MAIN_MENU_START": "Start",
    "ALERT_WANT_QUIT": "Do you really want to quit the game?",
    "BUTTON_OK": "OK",
    "BUTTON_DONE": "Done",
    "CONTACT_BUTTON_BUG": "Report a bug",
    "CONTACT_BUTTON_CONTENT": "Restore content",
    "CONTACT_BUTTON_CRASH": "Report a crash",
    "CONTACT_BUTTON_OTHER": "Something else",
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


def map_background(c):
    c.rect(0, 0, c.w, c.h, (104, 140, 82))
    c.line([(60, 600), (300, 420), (520, 460), (760, 300), (1300, 260)], (180, 150, 100), 26)
    for x, y, r in ((200, 200, 70), (900, 560, 90), (1150, 160, 60)):
        c.circle(x, y, r, (70, 110, 60), INK, 1)


def map_flag(c):
    c.line([(14, c.h - 4), (14, 6)], INK, 4)
    c.polygon([(16, 6), (c.w - 4, 16), (16, 28)], (200, 44, 36), INK, 2)


def title_background(c):
    c.rect(0, 0, c.w, c.h, (40, 30, 60))
    c.text(c.w / 2, c.h * 0.3, "BQ7", 120, (246, 196, 46), INK, 4)


def music_sound(symbol, crossed):
    def paint(c):
        flat((60, 90, 150) if not crossed else (50, 50, 60))(c)
        c.text(c.w / 2, c.h / 2, symbol, c.h * 0.5, (250, 250, 246), INK, 1.5)
        if crossed:
            c.line([(10, 10), (c.w - 10, c.h - 10)], (200, 44, 36), 5)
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
    sheet.add("map_background.png", 1366, 768, map_background)
    sheet.add("map_flag.png", 44, 56, map_flag)
    content.asset_group(MAP_LIST, ("common",), textures=[MAP_SHEET])
    # The loading scene queues each member of "textures" on its own.
    content.asset_group(MAP_LIST, ("textures", "flags"), textures=[MAP_SHEET])

    main = content.sheet(MAIN_SHEET, "MainScreen")
    main.add("mainmenu_background.png", 1366, 768, title_background)
    main.add("mainmenu_button_start.png", 260, 90, flat((160, 60, 40), radius=20, rim=3))
    content.asset_group(MAIN_LIST, ("splash",))
    content.asset_group(MAIN_LIST, ("mainMenu",), textures=[MAIN_SHEET])


def menus(content):
    """The frames every menu, dialog and room shares, in the loading list's "common" group."""
    sheet = content.sheet(UI_SHEET, "Common")
    sheet.add("ui_common_background.png", 96, 96, flat(PANEL, radius=16, rim=4))
    sheet.add("option_menu_ingame_confirm_header.png", 300, 44, flat((120, 70, 40)))
    sheet.add("option_menu_ingame_confirmdialog_buttons_0001.png", 170, 70, flat((186, 169, 255), radius=14))
    sheet.add("option_menu_ingame_confirmdialog_buttons_0002.png", 170, 70, flat((252, 99, 99), radius=14))
    sheet.add("general_options_closebutton.png", 52, 52, labelled((170, 60, 40), "X", 26))
    sheet.add("general_options_buttons_0001.png", 200, 45, flat((96, 60, 36), radius=10))
    sheet.add("map_ui_common_button.png", 140, 60, flat((205, 164, 255), radius=14, rim=3))
    sheet.add("background_tile.png", 2, 768, tile)
    sheet.add("background_cloud1.png", 420, 130, cloud((150, 140, 180)))
    sheet.add("background_cloud2.png", 380, 110, cloud((130, 120, 165)))
    sheet.add("background_cloud3.png", 500, 150, cloud((110, 100, 150)))
    sheet.add("background_army_back.png", 1024, 260, army((60, 44, 70), 48, 150))
    sheet.add("background_army_front.png", 1024, 300, army((28, 20, 34), 64, 190))
    content.asset_group(LOADING_LIST, ("common",), textures=[UI_SHEET])
    for key in ("ALERT_WANT_QUIT", "BUTTON_OK", "BUTTON_DONE"):
        assert key in TEXTS
    # The maker's support address stands in for the real one.
    content.plist(BRIDGE_METADATA, {"support_mail": "support@bq7.invalid"})


def pause_menu(content):
    sheet = content.sheet(OPTIONS_SHEET, "Gameplay/Gui")
    sheet.add("option_menu_ingame_base_header.png", 290, 44, flat((120, 70, 40)))
    sheet.add("option_menu_ingame_button_0001.png", 130, 100, labelled((50, 120, 60), "Again", 24))
    sheet.add("option_menu_ingame_button_0002.png", 130, 100, labelled((150, 50, 40), "Leave", 24))
    sheet.add("option_menu_ingame_closebutton_base.png", 64, 64, flat((40, 30, 24), radius=32))
    sheet.add("option_menu_ingame_closebutton.png", 52, 52, labelled((170, 60, 40), "X", 26))
    sheet.add("option_menu_ingame_button_music_sound_0001.png", 90, 64, music_sound("M", False))
    sheet.add("option_menu_ingame_button_music_sound_0002.png", 90, 64, music_sound("M", True))
    sheet.add("option_menu_ingame_button_music_sound_0003.png", 90, 64, music_sound("S", False))
    sheet.add("option_menu_ingame_button_music_sound_0004.png", 90, 64, music_sound("S", True))
    content.asset_group(GAME_BASE_LIST, ("common",), textures=[OPTIONS_SHEET])


def first_level(content):
    """Level 0 plays on level 1's ground, with a stage picture of its own name."""
    paths = level1.build_paths()
    holders = level1.holder_positions(paths)
    objects = level1.object_positions(paths)
    stage = content.sheet(FIRST_STAGE_SHEET, "Gameplay/Levels", padding=0)
    stage.add("Stage_%d.png" % LEVEL, level1.STAGE_W, level1.STAGE_H,
              level1.stage_painter(paths, holders, objects))
    group = copy.deepcopy(content.asset_list(GAME_LIST)["level_%d" % level1.LEVEL])
    del group["textures"][level1.SHEET + ".plist"]
    group["textures"][FIRST_STAGE_SHEET + ".plist"] = {}
    content.asset_list(GAME_LIST)["level_%d" % LEVEL] = group
    for path in ("Level/level%d_data.plist", "LevelModes/Campaign/level%d_campaign.plist",
                 "LevelModes/Heroic/level%d_heroic.plist", "LevelModes/Iron/level%d_iron.plist"):
        content.plist(path % LEVEL, copy.deepcopy(content.plists[path % level1.LEVEL]))


def build(content):
    for key, text in sorted(TEXTS.items()):
        content.text(key, text)
    doors(content)
    menus(content)
    scenes(content)
    pause_menu(content)
    first_level(content)
