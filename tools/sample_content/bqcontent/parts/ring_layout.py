"""The ring places of the quick menus that their parts left unplaced: a quick-menu item without a "position"
stands on the ring's place 0, so two of them would cover each other and one tap would reach the wrong one (the
gatehouse's rally and sell items did). Run last, it gives each such item a place of its own by what it does,
never one that an item of the same ring holds or stands beside.
"""

from . import quickmenu
from .settings import settings_file

# Places by role: the sale at the bottom, the rally point on the left, a tower's upgrade at the top; the
# others fill the ring from the top corners down. A build menu fills the holder's slots first.
BY_ROLE = {"sell_tower": (quickmenu.SELL_POSITION,), "move_rally": (quickmenu.RALLY_POSITION,),
           "upgrade_tower": (quickmenu.UPGRADE_POSITION,)}
OTHERS = (0, 1, 3, 2, 4, 8)
BUILD_MENU = quickmenu.HOLDER_POSITIONS + (4,)
# Places closer on the ring than an icon is wide, which one ring never uses together (the others above stand
# at least an icon's width from each other).
NEIGHBOURS = {0: 9, 9: 0, 1: 10, 10: 1, 8: 11, 11: 8}


def place(items):
    """Gives the unplaced items of one ring their places."""
    taken = {item["position"] for item in items if "position" in item}
    unplaced = [item for item in items if "position" not in item]
    build_menu = unplaced and all(item.get("action_type") == "upgrade_tower" for item in items) and len(items) > 1
    for item in unplaced:
        # An item alone on its ring keeps the place it has always shown on.
        wanted = (0,) if len(items) == 1 else BUILD_MENU if build_menu else \
            BY_ROLE.get(item.get("action_type"), ()) + OTHERS
        for position in wanted:
            if position not in taken and NEIGHBOURS.get(position) not in taken:
                item["position"] = position
                taken.add(position)
                break


def menus(value):
    """Every quick menu's item list in the towers settings, at any depth."""
    if isinstance(value, dict):
        items = value.get("quickmenu", {}).get("items") if isinstance(value.get("quickmenu"), dict) else None
        if isinstance(items, list):
            yield items
        for child in value.values():
            yield from menus(child)


def build(content):
    for items in menus(settings_file(content, "towers_settings.plist")):
        place([item for item in items if isinstance(item, dict)])
