"""The achievements room: the rest of the 75 achievements (each with a name, a description, a need, a reward and
an icon), its frames (flat colours, one colour per icon), the claim effect and sound, and its texts."""

from .. import audio, icons
from . import flow
from .gui import ACHIEVEMENT_ICONS
from .sounds import INTERFACE_LIST

SHEET = "achievements_room"
FX_ANIMATIONS = "achievements_room_fx_animations.plist"
INK = (28, 22, 18)
flat = flow.flat

# The game's fixed table of achievements, in its order.
IDENTIFIERS = (
    "VERUK_MAX", "ASRA_MAX", "OLOCH_MAX", "BUILD_TOWERS_EASY", "CALL_EARLY_WAVES", "KILL_ENEMIES_WITH_DIZEZU_POWERS",
    "SPAWN_REINFORCEMENTS", "SELL_TOWERS", "KILL_ENEMIES_EASY", "KILL_ENEMIES_MEDIUM", "KILL_ENEMIES_HARD", "HEROIC",
    "IRON", "ORCSDEN", "BONEFLINGERS", "ROCKETRIDERS", "SPIRITMAUSOLEUM", "DARKKNIGHTS", "MELTINGFURNACE",
    "GOBLIRANGS", "ELITEHARASSERS", "ORCSHAMAN", "INFERNALDEN", "SHADOWARCHERS", "BILBO_DOOR", "FEELS_GOOD_TO_BE_BACK",
    "MINE_CART_CARNAGE", "MOLE", "CURSE_ME_KILTS", "T800", "GOLLUM", "BARNY", "DESTROY_MINE_CARTS", "MOUSETHON",
    "KILL_DWARF_ENGINEERS", "DWARVES_KINGDOM_FULL", "DEFEAT_DWARF_KING", "GLYPTODON", "OLAF", "MADAGASCAR", "HODOR",
    "BONEHART", "BLACKBROTHER", "TROLL", "WINTERLORD", "JOKULL", "ICESCULPTOR", "HORN", "SPIDERS", "PUMPKIN", "GROOT",
    "GUMMY_BEARS", "DARK_SIDE", "ZIDADEZ", "KING", "MERCENARIES", "FARMER_JOE", "KERMIT", "HYPNOTOAD", "FROGGER",
    "POLYX", "FIND_THE_CAPT", "THE_THING", "WINTER_QUEEN", "SKIYETI", "SLENDERMAN", "THE_GILLMAN", "BLACKBURN_RETURNS",
    "SHAOLIN_MASTER", "SON_OF_FIRE", "HAPPY_NEW_YEAR", "INCREDIBLES", "DEMOGORGON", "GOOD_DINOSAUR", "APEX_PREDATOR",
)
# The room's icons: one flat colour each, numbered like the banners' icons (one more for the iconless banner).
ICON_COLOURS = ((200, 60, 50), (60, 150, 70), (60, 100, 200), (210, 160, 40), (140, 70, 170), (40, 160, 170),
                (190, 100, 60), (110, 120, 130), (220, 90, 140), (90, 80, 60))

TEXTS = {"CLAIM_REWARD": "Claim reward"}


# What each icon shows, by its number.
ICON_SYMBOLS = ("sword", "tower", "hourglass", "skull", "trophy", "shield", "coin", "bolt", "star", "flag")


def icon(colour, number):
    """An award's picture on a tile of its colour."""
    return icons.tile_symbol(ICON_SYMBOLS[(number - 1) % len(ICON_SYMBOLS)], colour, radius=10, disc=True)


def bar(colour):
    def paint(c):
        c.rect(0, 0, c.w, c.h, colour, None, 0, radius=4)
    return paint


def frames(sheet):
    sheet.add("achievements_base_0001.png", 390, 150, flat((66, 56, 54), radius=14, rim=3))
    sheet.add("achievements_base_0002.png", 390, 150, flat((92, 70, 40), radius=14, rim=3))
    sheet.add("achievements_base_0003.png", 390, 150, flat((140, 100, 30), radius=14, rim=3))
    sheet.add("achievements_base_white.png", 390, 150, flat((255, 255, 255), radius=14, rim=0))
    sheet.add("achievements_bar_background.png", 80, 7, bar((30, 24, 22)))
    sheet.add("achievements_bar.png", 80, 5, bar((120, 200, 90)))
    sheet.add("achievement_amount_indicator.png", 72, 72, flat((230, 140, 20), radius=30, rim=3))
    sheet.add("achievement_amount_indicator_left.png", 72, 72, flat((230, 140, 20), radius=30, rim=3))
    for number, colour in enumerate(ICON_COLOURS[:ACHIEVEMENT_ICONS + 1], start=1):
        sheet.add("achievement_icon_%04d.png" % number, 84, 84, icon(colour, number))


def claim_effect(content, sheet):
    """Gold rings that widen over the claimed award."""
    def burst(step, steps):
        def paint(c):
            c.circle(c.w / 2, c.h / 2, c.w / 2 * (step + 1) / steps - 2, None, (255, 220, 60), 5)
        return paint
    for step in range(4):
        sheet.add("achievements_room_fx_run_%04d.png" % (step + 1), 120, 120, burst(step, 4))
    content.plist("Animations/GUI/" + FX_ANIMATIONS, {"animations": {
        "achievements_room_fx_run": {"prefix": "achievements_room_fx_run", "fromIndex": 1, "toIndex": 4}}})
    content.asset_group(flow.MAP_LIST, ("textures", "achievements"), textures=[SHEET], animations=[FX_ANIMATIONS])
    return {"type": "fx_claim", "create_animations_on_init": True, "animations": {"animations_file": FX_ANIMATIONS}}


def definitions(content, data):
    """The table's achievements the other parts left out: a need of 1 to 30 and a reward of 5 to 25 gems."""
    known = {entry["id"] for entry in data}
    for number, stem in enumerate(IDENTIFIERS):
        achievement_id = "BQ7_ACHIEVEMENT_" + stem
        if achievement_id in known:
            continue
        name = stem.replace("_", " ").title()
        needed = 1 + (number * 7) % 30
        content.text(achievement_id + "_NAME", name)
        content.text(achievement_id + "_DESCRIPTION", "Reach %s %d times" % (name.lower(), needed))
        data.append({"id": achievement_id, "quantity_needed": needed, "reward": 5 + 5 * (number % 5),
                     "icon": 1 + number % ACHIEVEMENT_ICONS})
    assert len(data) == len(IDENTIFIERS)


def build(content):
    for key, text in TEXTS.items():
        content.text(key, text)
    sheet = content.sheet(SHEET, "Map")
    frames(sheet)
    settings = content.plist("Settings/metagame_settings.plist")["achievements"]
    settings["ui"]["fx_claim"] = claim_effect(content, sheet)
    definitions(content, settings["data"])
    chime = audio.sequence([audio.tone([784.0], 0.06, 0.35), audio.tone([1046.5, 1318.5], 0.18, 0.35)])
    content.sounds.add("achievement_collect", chime, "Fx/Map", ("rooms",))
    content.sound_list(INTERFACE_LIST)["achievement_collect"] = True
