"""The tower room: its frames (flat colours), the fifth slot's unlock effect, the towers' sounds and texts, and
what the towers' settings add for it (the room's layout under "ui", each tower's portraits, stats, skills and
attributes)."""

from .. import audio, icons
from ..art import shade
from . import flow
from .hero_room import portrait, ring
from .sounds import INTERFACE_LIST
from .towers import KINDS

TOWER_ROOM_SHEET = "tower_room"
FX_ANIMATIONS = "tower_room_fx_animations.plist"
flat = flow.flat

STAT_POSITIONS = ((25, 105), (25, 70), (25, 35))
SKILL_ICON_POSITIONS = ((713, 235), (813, 235), (913, 235))

TEXTS = {
    "EQUIP": "Equip",
    "EQUIPPED": "Equipped",
    "TOWER_LOCKED": "Stage %i",
    "HERO_ROOM_EQUIPPED_TOWERS": "Towers for battle",
    "HERO_ROOM_POWERS_TITLE": "Powers",
}

# Per tower kind: description, stats (damage, range, speed) in percent, skills (name, description), attributes.
TOWERS = {
    "shadow_archers": ("Fast arrows from the shadows.", (40, 80, 90),
                       (("Poison Tips", "Arrows poison their target."), ("Volley", "Shoots three arrows at once.")),
                       ("Hits flying enemies.",)),
    "orc_den": ("Orcs that block the road.", (50, 20, 60),
                (("War Cry", "Orcs hit harder for a while."), ("Thick Skin", "Orcs take less damage."),
                 ("Reinforce", "One more orc joins.")), ()),
    "rocket_riders": ("Rockets that blast crowds.", (90, 70, 30),
                      (("Big Bang", "A wider blast."), ("Homing", "Rockets follow their target.")),
                      ("Area damage.", "Cannot hit flying enemies.")),
    "infernal_acolytes": ("Dark magic through armour.", (70, 60, 50),
                          (("Hex", "Slows the enemy."), ("Drain", "Heals nearby soldiers."),
                           ("Curse", "Enemies take more damage.")), ("Ignores armour.",)),
    "dark_knights": ("Heavy knights for the toughest foes.", (80, 30, 40),
                     (("Shield Wall", "Blocks two enemies at once."), ("Cleave", "Hits all nearby enemies.")), ()),
}


def frames(content):
    sheet = content.sheet(TOWER_ROOM_SHEET, "Map")
    sheet.add("towerselect_portraits_big_0001.png", 248, 360, portrait((100, 100, 100), "?"))
    sheet.add("towerselect_powers_base_detail.png", 330, 90, flat((90, 64, 50), radius=12))
    # Shadows on the floor under the powers and the slots' ring, not bars.
    sheet.add("towerselect_powers_shadow.png", 80, 20, flow.soft_shadow)
    sheet.add("towerselect_quickmenu_shadow.png", 300, 40, flow.soft_shadow)
    sheet.add("towerselect_powers_0001.png", 76, 76, ring((246, 206, 46), 5, 12))
    sheet.add("towerselect_portraits_big_atributesicons_0001.png", 48, 48, ring((246, 206, 46), 4, 10))
    sheet.add("towerselect_portraits_big_unlock_buttonglow.png", 214, 50, flat((255, 240, 140), radius=14, rim=0))
    sheet.add("towerselect_portraits_small_unlock_glow.png", 86, 74, ring((255, 240, 140), 5, 8))
    sheet.add("towerselect_stats_bar_background.png", 70, 22, flat((40, 30, 26), radius=6))
    sheet.add("towerselect_stats_bar.png", 62, 10, flat((120, 200, 90), radius=4, rim=1))
    # Damage, range and speed.
    for index, (colour, picture) in enumerate((((200, 60, 60), "sword"), ((80, 150, 220), "target"),
                                               ((230, 170, 50), "hourglass"))):
        sheet.add("towerselect_stats_icons_%04d.png" % (index + 1), 32, 32,
                  icons.disc_symbol(picture, shade(colour, 0.6)))
    sheet.add("items_power_dizezu_title_frame.png", 260, 34, flat((70, 48, 40), radius=10, rim=2))
    sheet.add("towerselect_quickmenu__ring.png", 280, 280, ring((120, 90, 60), 10, 140))
    sheet.add("towerselect_quickmenu_icon_blank.png", 90, 90, flat((60, 50, 44), radius=45))
    sheet.add("towerselect_quickmenu_icons_glow.png", 104, 104, ring((255, 230, 120), 6, 52))
    sheet.add("towerselect_quickmenu_icons_white.png", 90, 90, flat((255, 255, 255), radius=45, rim=0))
    sheet.add("towerselect_quickmenu_unlock_padlock.png", 40, 44, flat((190, 170, 90), radius=6))
    sheet.add("towerselect_quickmenu_unlock_glow.png", 120, 120, ring((255, 250, 200), 10, 60))
    return sheet


def unlock_effect(content, sheet):
    """A star that opens over the unlocked slot."""
    def burst(step, steps):
        def paint(c):
            r = c.w / 2 * (step + 1) / steps - 2
            c.circle(c.w / 2, c.h / 2, r, None, (255, 240, 150), 5)
        return paint
    for step in range(5):
        sheet.add("tower_room_fx_run_%04d.png" % (step + 1), 110, 110, burst(step, 5))
    content.plist("Animations/GUI/" + FX_ANIMATIONS, {"animations": {
        "tower_room_fx_run": {"prefix": "tower_room_fx_run", "fromIndex": 1, "toIndex": 5}}})
    content.asset_group(flow.MAP_LIST, ("textures", "heroes"), textures=[TOWER_ROOM_SHEET], animations=[FX_ANIMATIONS])
    return {"type": "fx_unlock", "create_animations_on_init": True,
            "animations": {"animations_file": FX_ANIMATIONS}}


def sounds(content):
    for index, kind in enumerate(KINDS):
        name = "tower_%s_select" % kind.stem
        content.sounds.add(name, audio.tone([261.6 * (index + 2) / 2], 0.18, 0.35, harmonics=(1.0, 0.4)),
                           "Fx/Map", ("rooms",))
        content.sound_list(INTERFACE_LIST)[name] = True


def towers(content, sheet, effect):
    settings = content.plist("Settings/metagame_settings.plist")["towers"]
    settings["ui"] = {
        "positions": [kind.key for kind in KINDS],
        "stat_positions": [{"x": x, "y": y} for x, y in STAT_POSITIONS],
        "skill_icon_positions": [{"x": x, "y": y} for x, y in SKILL_ICON_POSITIONS],
        "fx_unlock": effect,
    }
    for group, kind in zip(settings["tower_groups"], KINDS):
        assert group["type"] == kind.key
        description, stats, skills, special = TOWERS[kind.stem]
        key = "TOWER_ROOM_%s" % kind.stem.upper()
        group["room_portrait_small"] = sheet.add("towerselect_portraits_small_%s.png" % kind.stem, 88, 78,
                                                 icons.tower_portrait(kind.shape, kind.colour))
        group["room_portrait_large"] = sheet.add("towerselect_portraits_big_%s.png" % kind.stem, 248, 360,
                                                 icons.tower_portrait(kind.shape, kind.colour))
        group["text_name"] = content.text(key + "_NAME", kind.name)
        group["text_description"] = content.text(key + "_DESCRIPTION", description)
        group["skills"] = [{
            "icon": sheet.add("towerselect_skill_%s_%d.png" % (kind.stem, i + 1), 70, 70,
                              icons.named_tile(name, kind.colour)),
            "text_name": content.text("%s_SKILL_%d_NAME" % (key, i + 1), name),
            "text_description": content.text("%s_SKILL_%d_DESCRIPTION" % (key, i + 1), text),
        } for i, (name, text) in enumerate(skills)]
        if special:
            group["special"] = [{
                "icon": sheet.add("towerselect_special_%s_%d.png" % (kind.stem, i + 1), 44, 44,
                                  flow.labelled((90, 90, 160), "!", 24)),
                "text": content.text("%s_SPECIAL_%d" % (key, i + 1), text),
            } for i, text in enumerate(special)]
        group["stats"] = [{"icon": "towerselect_stats_icons_%04d.png" % (i + 1), "percentage": value}
                          for i, value in enumerate(stats)]
        group["equipped_icon"] = sheet.add("towerselect_equipped_%s.png" % kind.stem, 90, 90,
                                           icons.tower_portrait(kind.shape, kind.colour))
        group["sound"] = "tower_%s_select" % kind.stem


def build(content):
    for key, text in TEXTS.items():
        content.text(key, text)
    sheet = frames(content)
    effect = unlock_effect(content, sheet)
    sounds(content)
    towers(content, sheet, effect)
