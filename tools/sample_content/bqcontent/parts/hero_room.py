"""The hero room: its frames (flat colours), the purchase effect, its sounds and texts, and what the heroes'
settings add for it (the room's layout under "ui", each hero's portraits, sound and passive skills)."""

from .. import audio, icons
from ..art import shade
from . import flow
from .metagame import HERO_ROOM_SHEET, HEROES, hero_stem
from .sounds import INTERFACE_LIST

INK = (28, 22, 18)
# The help balloons and the skill tooltip share the rooms' balloon frame; a picture of an open help shows it.
BALLOON = (236, 218, 176)
# The hero-points badge of a skill icon: a saturated orange, so that its greyed look is told apart.
BADGE = (236, 120, 30)
FX_ANIMATIONS = "hero_room_fx_animations.plist"

ICON_POSITIONS = ((590, 240), (680, 240), (770, 240), (860, 240), (950, 244))
STAT_SCALE_MAX = 10

TEXTS = {
    "BUTTON_SELECT": "Select",
    "SELECT": "Select",
    "SELECTED": "Selected",
    "HERO_LOCKED": "Stage %i",
    "BUTTON_RESET": "Reset",
    "HERO_ROOM_LVL": "Lvl",
    "HERO_ROOM_XP": "XP",
    "MAP_NEW_ITEM": "New!",
    "UI_HELP_TOWER_ROOM_POWERS_TITLE": "Tower powers",
    "UI_HELP_TOWER_ROOM_POWERS": "Each tower has powers of its own.",
    "UI_HELP_TOWER_ROOM_TOWERS": "Pick a tower to see it.",
    "UI_HELP_TOWER_ROOM_SLOTS": "These towers go into battle.",
    "UI_HELP_TOWER_ROOM_EQUIPP": "Equip the tower you see.",
    "UI_HELP_HERO_ROOM_SKILLS_TITLE": "Skills",
    "UI_HELP_HERO_ROOM_SKILLS": "Spend the hero's points on its skills: tap a skill, then tap it again to buy.",
    "UI_HELP_HERO_ROOM_SLOTS_TITLE": "Hero points",
    "UI_HELP_HERO_ROOM_SLOTS": "Heroes earn points as they level up.",
    "UI_HELP_HERO_ROOM_SCROLL": "Slide the list to see every hero.",
    "UI_HELP_HERO_ROOM_SELECT": "Take this hero into battle.",
    "UI_HELP_UPGRADES_ROOM_SOULS_TITLE": "Upgrade points",
    "UI_HELP_UPGRADES_ROOM_SOULS": "Stages won give upgrade points.",
    "UI_HELP_UPGRADES_ROOM_ITEMS": "Tap an upgrade twice to buy it.",
    "UI_HELP_SPECIAL_WEAPONS_ROOM_ITEM_TITLE": "Special weapons",
    "UI_HELP_SPECIAL_WEAPONS_ROOM_ITEM": "Buy special weapons with gems.",
    "UI_HELP_SPECIAL_WEAPONS_ROOM_EQUIPP": "Equip three of them for battle.",
    "UI_HELP_SPECIAL_WEAPONS_ROOM_SCROLL": "Slide the list to see them all.",
}

# Passive skills of each hero: (name, description, colour).
PASSIVES = {
    "veruk": (("Stout Heart", "Takes less damage while blocking.", (170, 60, 50)),
              ("Rally", "Nearby soldiers fight harder.", (200, 150, 40)),
              ("Old Guard", "Regains health out of combat.", (80, 120, 170))),
    "asra": (("Keen Eye", "Shoots further than other heroes.", (60, 140, 70)),
             ("Light Step", "Moves quickly between fights.", (120, 170, 90))),
    "tank": (("Plating", "Heavy armour against blows.", (110, 110, 130)),),
    "dianyun": (("Stormborn", "Lightning favours it.", (90, 90, 200)),
                ("Scales", "Resists magic.", (70, 150, 160))),
    "mammoth": (("Thick Hide", "Shrugs off light blows.", (140, 120, 110)),),
}
# A hero the table does not name yet.
DEFAULT_PASSIVES = (("Veteran", "Fights on when others flee.", (150, 130, 90)),)


flat = flow.flat


def ring(colour, width=4, radius=12):
    def paint(c):
        c.rect(width / 2, width / 2, c.w - width, c.h - width, None, colour, width, radius=radius)
    return paint


def portrait(colour, letter):
    def paint(c):
        c.rect(2, 2, c.w - 4, c.h - 4, shade(colour, 0.5), INK, 2, radius=8)
        c.circle(c.w / 2, c.h * 0.55, min(c.w, c.h) * 0.3, colour, INK, 2)
        c.text(c.w / 2, c.h * 0.55, letter, min(c.w, c.h) * 0.3, (250, 250, 246), INK, 1.5)
    return paint


def lock(c):
    c.rect(0, 0, c.w, c.h, (20, 20, 24, 170), None, radius=8)
    c.rect(c.w / 2 - 12, c.h / 2 - 10, 24, 20, (190, 170, 90), INK, 2, radius=3)


def pip(colour):
    def paint(c):
        c.rect(1, 1, c.w - 2, c.h - 2, colour, INK, 1, radius=3)
    return paint


def skill_frames(sheet, prefix, size):
    w, h = size
    sheet.add(prefix + "0001.png", w, h, ring((120, 90, 60)))
    sheet.add(prefix + "0002.png", w, h, ring((246, 206, 46), 5))
    sheet.add(prefix + "0003.png", w, h, ring((90, 200, 80), 4, 14))
    sheet.add(prefix + "0004.png", w, h, ring((200, 60, 50), 4, 14))
    sheet.add(prefix + "0005.png", w, h, flat((255, 255, 255), radius=12))
    sheet.add(prefix + "heropoints.png", 56, 30, flat(BADGE, radius=10))
    sheet.add(prefix + "level_0001.png", 16, 10, pip((60, 50, 44)))
    sheet.add(prefix + "level_0002.png", 16, 10, pip((120, 230, 110)))
    sheet.add(prefix + "level_0003.png", 16, 10, pip((250, 210, 60)))


def frames(content):
    sheet = content.sheet(HERO_ROOM_SHEET, "Map")
    sheet.add("heroroom_info_window.png", 64, 48, flat((70, 48, 40), radius=12, rim=3))
    sheet.add("heroroom_heropoints.png", 110, 40, flat((120, 60, 150), radius=12))
    sheet.add("heroroom_portraits_big_0001.png", 248, 360, portrait((100, 100, 100), "?"))
    sheet.add("heroroom_portraits_big_frame.png", 262, 384, ring((150, 110, 60), 8, 14))
    sheet.add("map_ui_common_portraits_big_button_0001.png", 220, 58, flat((205, 164, 255), radius=14, rim=3))
    sheet.add("map_ui_common_portraits_big_button_0002.png", 220, 58, flat((209, 176, 162), radius=14, rim=3))
    sheet.add("map_ui_common_portraits_big_button_0003.png", 220, 58, flat((226, 130, 118), radius=14, rim=3))
    sheet.add("heroroom_stats_passivepowers_frame.png", 210, 340, flat((64, 44, 36), radius=14, rim=3))
    sheet.add("heroroom_level_container.png", 250, 70, flat((96, 64, 50), radius=10))
    sheet.add("heroroom_level_container_xp.png", 140, 12, flat((120, 200, 240), radius=4, rim=1))
    sheet.add("heroroom_stats_container.png", 120, 22, flat((40, 30, 26), radius=6))
    sheet.add("heroroom_stats_container_fill.png", 100, 10, flat((230, 80, 60), radius=4, rim=1))
    # Health, armour, damage and speed.
    for index, (colour, picture) in enumerate((((200, 60, 60), "heart"), ((120, 120, 140), "shield"),
                                               ((230, 170, 50), "sword"), ((80, 180, 220), "boot"))):
        sheet.add("heroroom_stats_icons_%04d.png" % (index + 1), 32, 32, icons.disc_symbol(picture, shade(colour, 0.6)))
    sheet.add("map_ui_common_scroll_background.png", 64, 64, flat((88, 60, 44), radius=14, rim=3))
    sheet.add("heroroom_portraits_small_wood.png", 40, 78, flat((120, 84, 50), radius=6))
    sheet.add("portraits_small_states_0001.png", 88, 78, ring((246, 206, 46), 4, 8))
    sheet.add("portraits_small_states_0002.png", 88, 78, ring((90, 200, 80), 3, 8))
    sheet.add("portraits_small_states_0003.png", 88, 78, flat((255, 255, 255), radius=8))
    sheet.add("portraits_small_states_0004.png", 88, 78, lock)
    sheet.add("portraits_small_new.png", 60, 24, flat((205, 105, 0), radius=8))
    sheet.add("heroroom_powers_icons_0001.png", 84, 104, flat((60, 50, 44), radius=12))
    skill_frames(sheet, "heroroom_powers_frame_", (84, 104))
    skill_frames(sheet, "heroroom_powers_hero_frame_", (88, 108))
    return sheet


def purchase_effect(content, sheet):
    """Rings that widen over the bought skill: four frames for a skill, six larger ones for the ultimate."""
    def burst(step, steps, colour):
        def paint(c):
            r = c.w / 2 * (step + 1) / steps - 2
            c.circle(c.w / 2, c.h / 2, r, None, colour, 4)
        return paint
    for step in range(4):
        sheet.add("hero_room_fx_run_%04d.png" % (step + 1), 96, 96, burst(step, 4, (250, 230, 120)))
    for step in range(6):
        sheet.add("hero_room_fx_runUltimate_%04d.png" % (step + 1), 120, 120, burst(step, 6, (250, 150, 60)))
    content.plist("Animations/GUI/" + FX_ANIMATIONS, {"animations": {
        "hero_room_fx_run": {"prefix": "hero_room_fx_run", "fromIndex": 1, "toIndex": 4},
        "hero_room_fx_runUltimate": {"prefix": "hero_room_fx_runUltimate", "fromIndex": 1, "toIndex": 6}}})
    content.asset_group(flow.MAP_LIST, ("textures", "heroes"), animations=[FX_ANIMATIONS])
    return {"type": "fx_buy_skill", "create_animations_on_init": True,
            "animations": {"animations_file": FX_ANIMATIONS}}


def sounds(content):
    chime = {
        "hero_scroll": audio.tone([523.3], 0.05, 0.3, release=0.03),
        "hero_select": audio.sequence([audio.tone([523.3], 0.06, 0.35), audio.tone([784.0], 0.12, 0.35)]),
        "hero_skill_select": audio.tone([698.5], 0.05, 0.3, release=0.03),
        "hero_skill_confirm": audio.sequence([audio.tone([659.3], 0.06, 0.35), audio.tone([987.8], 0.14, 0.35)]),
        "balloon_in": audio.tone([880.0], 0.04, 0.25, sweep=1.3, release=0.02),
        "balloon_out": audio.tone([880.0], 0.04, 0.25, sweep=0.7, release=0.02),
    }
    for index, (hero_id, *_rest) in enumerate(HEROES):
        chime["hero_%s_select" % hero_stem(hero_id)] = audio.tone([196.0 * (index + 2) / 2], 0.2, 0.35,
                                                                   harmonics=(1.0, 0.5))
    for name, samples in chime.items():
        content.sounds.add(name, samples, "Fx/Map", ("rooms",))
        content.sound_list(INTERFACE_LIST)[name] = True


def heroes(content, sheet, effect):
    settings = content.plist("Settings/metagame_settings.plist")["heroes"]
    settings["ui"].update({
        "icon_positions": [{"x": x, "y": y} for x, y in ICON_POSITIONS],
        "stats": {"scale_max": STAT_SCALE_MAX},
        "fx_buy_skill": effect,
    })
    for character, (hero_id, unit, name, hero_class, colour, skills) in zip(settings["characters"], HEROES):
        stem = hero_stem(hero_id)
        character["room_portrait_small"] = sheet.add("heroroom_portraits_small_%s.png" % stem, 88, 78,
                                                     icons.hero_portrait(stem, colour))
        character["room_portrait_large"] = sheet.add("heroroom_portraits_big_%s.png" % stem, 248, 360,
                                                     icons.hero_portrait(stem, colour))
        character["sound"] = "hero_%s_select" % stem
        passives = []
        for index, (passive, description, tint) in enumerate(PASSIVES.get(stem, DEFAULT_PASSIVES)):
            key = "HERO_%s_PASSIVE_%d" % (stem.upper(), index + 1)
            passives.append({
                "icon": sheet.add("heroroom_passive_%s_%d.png" % (stem, index + 1), 44, 44,
                                  icons.named_tile(passive, tint, radius=6)),
                "icon_selected": sheet.add("heroroom_passive_%s_%d_selected.png" % (stem, index + 1), 48, 48,
                                           ring((246, 206, 46), 4, 10)),
                "texts": {"name": content.text(key + "_NAME", passive),
                          "description": content.text(key + "_DESCRIPTION", description)},
            })
        character["passive_skills"] = passives
        assert len(character["upgradable_skills"]) == len(ICON_POSITIONS), stem


def build(content):
    for key, text in TEXTS.items():
        content.text(key, text)
    sheet = frames(content)
    effect = purchase_effect(content, sheet)
    sounds(content)
    heroes(content, sheet, effect)
