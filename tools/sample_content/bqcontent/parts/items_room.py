"""The special weapons room: its frames (flat colours), the purchase effect, its texts, and what the items'
settings add for it (each item's pictures and texts, the room's effect under "power_ups"."ui")."""

from .. import icons
from ..art import shade
from . import flow
from .metagame import POWER_UPS

INK = (28, 22, 18)
SHEET = "items_room"
FX_ANIMATIONS = "items_room_fx_animations.plist"
# The buy button's gem: a saturated green, so that its greyed look is told apart.
GEM = (40, 200, 120)

# One colour and name per item, in the store's order.
ITEMS = (
    ((60, 60, 60), "Bomb", "Blasts everything around it."),
    ((150, 110, 60), "Drill Mine", "Burrows and bursts under the enemy."),
    ((230, 110, 30), "Valyrian Fire", "Sets the road ablaze."),
    ((120, 130, 150), "Juggernaut", "A machine you steer through the enemy."),
    ((200, 170, 40), "Ring of Control", "Turns an enemy to your side."),
    ((120, 60, 160), "Soul Siphon", "Drains the life of those nearby."),
    ((200, 40, 40), "Dizezu's Wrath", "Lightning strikes the whole field."),
    ((90, 150, 60), "Thief Goblin", "Steals gold from the enemy."),
    ((80, 160, 200), "Souls in a Can", "Releases spirits that fight for you."),
    ((150, 210, 240), "Freeze Minion", "Freezes the enemies around it."),
    ((170, 120, 200), "Party Sarcophagus", "Opens to a crowd of dancing mummies."),
    ((220, 60, 110), "Healing Potion", "Heals your soldiers and hero."),
)

TEXTS = {
    "EQUIPPED_ITEMS": "Equipped",
    "BUTTON_EQUIP": "Equip",
    "BUTTON_EQUIPPED": "Equipped",
}


# What each item's picture shows, by its name; an item without one shows its initial.
PICTURES = {
    "Bomb": "bomb", "Drill Mine": "mine", "Valyrian Fire": "flame", "Juggernaut": "gear", "Ring of Control": "ring",
    "Soul Siphon": "ghost", "Dizezu's Wrath": "bolt", "Thief Goblin": "bag", "Souls in a Can": "can",
    "Freeze Minion": "snowflake", "Party Sarcophagus": "coffin", "Healing Potion": "potion",
}


def picture(colour, name):
    def paint(c):
        c.rect(2, 2, c.w - 4, c.h - 4, colour, INK, 2, radius=8)
        if name in PICTURES:
            # A disc that stands off the picture: lighter on a dark item, darker on a light one.
            c.circle(c.w / 2, c.h / 2, min(c.w, c.h) * 0.4, shade(colour, 1.8 if sum(colour) < 300 else 0.55))
            icons.symbol(c, PICTURES[name], c.w / 2, c.h / 2, min(c.w, c.h) * 0.72)
        else:
            c.text(c.w / 2, c.h / 2, name[:1], min(c.w, c.h) * 0.4, (250, 250, 246), INK, 1.5)
    return paint


def gem_price(c):
    """The gem beside a price: the buy button's saturated green, so its greyed look is told apart."""
    icons.gem(c, c.w / 2, c.h / 2, min(c.w, c.h) - 2, GEM)


def gems_container(c):
    """The gem counter's plate: a gem at its left end, the count written in its middle."""
    flow.flat((60, 90, 70), radius=12)(c)
    icons.gem(c, 22, c.h / 2, c.h - 10, GEM)


def ring(colour, width=4, radius=10):
    def paint(c):
        c.rect(width / 2, width / 2, c.w - width, c.h - width, None, colour, width, radius=radius)
    return paint


def frames(sheet):
    flat = flow.flat
    sheet.add("items_power_info_window.png", 64, 48, flat((70, 48, 40), radius=12, rim=3))
    sheet.add("description_items_portraits_0001.png", 234, 273, picture((100, 100, 100), "?"))
    sheet.add("items_portraits_frame.png", 282, 321, ring((150, 110, 60), 8, 14))
    sheet.add("items_power_buttons_0001.png", 200, 60, flat((250, 200, 60), radius=14, rim=3))
    sheet.add("items_power_buttons_0002.png", 200, 60, flat((205, 164, 255), radius=14, rim=3))
    sheet.add("items_power_buttons_0003.png", 200, 60, flat((209, 176, 162), radius=14, rim=3))
    sheet.add("items_portraits_gem.png", 30, 30, gem_price)
    sheet.add("items_base_slot.png", 90, 90, flat((64, 44, 36), radius=12, rim=3))
    sheet.add("items_power_dizezu_portrait_0001.png", 84, 84, flat((50, 40, 36), radius=10))
    sheet.add("items_power_dizezu_frame_0001.png", 84, 84, ring((150, 110, 60), 4, 10))
    sheet.add("items_power_dizezu_frame_glow.png", 84, 84, ring((246, 206, 46), 6, 10))
    sheet.add("items_frame_white.png", 84, 84, flat((255, 255, 255), radius=10))
    sheet.add("items_portraits_shadow_select_bar.png", 40, 90, flow.soft_shadow)
    sheet.add("items_gems_container.png", 156, 44, gems_container)
    sheet.add("items_shadow_dizezu.png", 36, 22, flat((20, 14, 10), radius=8, rim=1))


def purchase_effect(content, sheet):
    """Rings that widen over the count."""
    def burst(step, steps):
        def paint(c):
            c.circle(c.w / 2, c.h / 2, c.w / 2 * (step + 1) / steps - 2, None, (250, 230, 120), 4)
        return paint
    for step in range(4):
        sheet.add("items_room_fx_run_%04d.png" % (step + 1), 80, 80, burst(step, 4))
    content.plist("Animations/GUI/" + FX_ANIMATIONS, {"animations": {
        "items_room_fx_run": {"prefix": "items_room_fx_run", "fromIndex": 1, "toIndex": 4}}})
    content.asset_group(flow.MAP_LIST, ("textures", "items"), textures=[SHEET], animations=[FX_ANIMATIONS])
    return {"type": "fx_buy", "create_animations_on_init": True, "animations": {"animations_file": FX_ANIMATIONS}}


def build(content):
    for key, text in TEXTS.items():
        content.text(key, text)
    sheet = content.sheet(SHEET, "Map")
    frames(sheet)
    effect = purchase_effect(content, sheet)
    settings = content.plist("Settings/metagame_settings.plist")["power_ups"]
    settings["ui"]["fx_buy"] = effect
    assert len(settings["powers"]) == len(ITEMS) == len(POWER_UPS)
    for power, (colour, name, description) in zip(settings["powers"], ITEMS):
        stem = power["texture"]
        key = power["type"].replace("BQ7_POWER_UP_", "ITEM_")
        # The list shows the item's picture, the info window "description_" + "image".
        power["image"] = power["room_portrait_small"] = sheet.add("%s.png" % stem, 80, 72, picture(colour, name))
        sheet.add("description_" + power["image"], 234, 273, picture(colour, name))
        power["equipped_icon"] = sheet.add("items_equipped_%s.png" % stem, 84, 84, picture(colour, name))
        power["name_text"] = content.text(key + "_NAME", name)
        power["description_text"] = content.text(key + "_DESCRIPTION", description)
        power["bottom_text"] = content.text(key + "_BOTTOM", "Tap a road to use it in battle.")
