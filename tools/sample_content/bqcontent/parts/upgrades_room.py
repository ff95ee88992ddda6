"""The upgrades screen: the four upgrade trees laid out in their groups (positions, pictures, branch lines,
excluding pairs and an upgrade that needs either of two), the screen's frames (flat colours), the purchase
effect, and the upgrades' titles and texts."""

from .. import icons
from . import flow
from .metagame import UPGRADE_BRANCHES

SHEET = "upgrades_room"
FX_ANIMATIONS = "upgrades_room_fx_animations.plist"
INK = (28, 22, 18)
ICON = 64
flat = flow.flat
# One colour per tree, in the settings' order.
TREE_COLOURS = ((200, 120, 50), (170, 60, 60), (90, 90, 190), (60, 150, 90))
# The groups' places on the screen, from the left.
GROUP_POSITIONS = ((170, 250), (390, 250), (610, 250), (830, 250))
LINE_DIM = (70, 58, 50)
LINE_LIT = (250, 210, 70)


# What the ids carry before the upgrade's own name.
ID_PREFIXES = ("BQ7_UPGRADE_TACTICIAN_", "BQ7_UPGRADE_REINFORCEMENT_ATTK_", "BQ7_UPGRADE_POWER_", "BQ7_UPGRADE_HEROES_")


def upgrade_stem(upgrade):
    return upgrade[len("BQ7_UPGRADE_"):].lower()


def upgrade_title(upgrade):
    prefix = next(prefix for prefix in ID_PREFIXES if upgrade.startswith(prefix))
    return upgrade[len(prefix):].replace("_", " ").title()


# What each upgrade's picture shows, by its stem.
PICTURES = {
    "tactician_blitz_tactics": "bolt", "tactician_goblin_targeting": "target", "tactician_war_rations": "heart",
    "tactician_bigger_booms": "bomb", "tactician_brutal_magic": "orb", "tactician_supreme_architects": "tower",
    "tactician_deathray_coils": "burst", "tactician_merchant": "coin",
    "reinforcement_attk_infernal_combustion": "flame", "reinforcement_attk_trained_goonies": "sword",
    "reinforcement_attk_demon_guards": "shield", "reinforcement_attk_hellion_tridents": "trident",
    "reinforcement_attk_infernal_nova": "burst", "reinforcement_attk_flaming_tridents": "trident",
    "reinforcement_attk_pit_lord": "skull",
    "power_extra_impacts": "burst", "power_call_of_the_damned": "skull", "power_soul_shockwave": "wave",
    "power_extra_spectres": "ghost", "power_feast_of_damned": "heart", "power_fear_of_the_damned": "skull",
    "power_soul_echoes": "ghost", "power_soul_storm": "bolt",
    "heroes_back_to_battle": "hourglass", "heroes_iron_will": "shield", "heroes_special_training": "swords",
    "heroes_ultimate_power": "star", "heroes_one_man_army": "sword", "heroes_shield_protection": "shield",
    "heroes_second_wind": "heart",
}


def picture(colour, stem):
    """The upgrade's picture on its tree's colour; one the table does not name shows its initial."""
    def paint(c):
        c.rect(2, 2, c.w - 4, c.h - 4, colour, INK, 2, radius=10)
        if stem in PICTURES:
            icons.symbol(c, PICTURES[stem], c.w / 2, c.h / 2, c.h * 0.72)
        else:
            c.text(c.w / 2, c.h / 2, stem[:1].upper(), c.h * 0.45, (250, 250, 246), INK, 1.5)
    return paint


def ring(colour, width):
    def paint(c):
        c.rect(width / 2, width / 2, c.w - width, c.h - width, None, colour, width, radius=10)
    return paint


def line(colour, corner=False):
    """A straight line, or a corner from the bottom middle to the right edge's middle."""
    def paint(c):
        if corner:
            c.rect(c.w / 2 - 3, 0, 6, c.h / 2 + 3, colour)
            c.rect(c.w / 2 - 3, c.h / 2 - 3, c.w / 2 + 3, 6, colour)
        else:
            c.rect(0, 0, c.w, c.h, colour)
    return paint


def frames(sheet):
    sheet.add("upgrade_souls_box.png", 200, 64, flat((70, 48, 40), radius=14, rim=3))
    sheet.add("upgrade_price_box.png", 40, 26, flat((40, 32, 28), radius=8, rim=2))
    sheet.add("upgrade_price_box_container.png", 44, 30, flat((90, 70, 50), radius=9, rim=1))
    sheet.add("upgrade_icon_disabled.png", ICON, ICON, flat((20, 16, 14, 120), radius=10, rim=0))
    sheet.add("upgrade_icon_border.png", ICON, ICON, ring((150, 110, 60), 4))
    sheet.add("upgrade_icon_bought.png", ICON, ICON, ring((120, 220, 80), 5))
    sheet.add("upgrade_icon_selected.png", ICON, ICON, ring((255, 255, 255), 4))
    sheet.add("upgrade_icon_purchasable.png", ICON, ICON, ring((250, 210, 70), 6))
    sheet.add("upgrade_effect_buy_white.png", ICON + 20, ICON + 20, flat((255, 255, 255), radius=12, rim=0))
    sheet.add("upgrade_effect_buy_glow.png", ICON + 20, ICON + 20, ring((255, 240, 140), 8))
    for lit, colour in ((False, LINE_DIM), (True, LINE_LIT)):
        suffix = "_on" if lit else ""
        sheet.add("upgrade_branch_v%s.png" % suffix, 8, 30, line(colour))
        sheet.add("upgrade_branch_h%s.png" % suffix, 30, 8, line(colour))
        sheet.add("upgrade_branch_corner%s.png" % suffix, 50, 36, line(colour, corner=True))


def purchase_effect(content, sheet):
    """A ring that widens over the bought upgrade."""
    def burst(step, steps):
        def paint(c):
            c.circle(c.w / 2, c.h / 2, c.w / 2 * (step + 1) / steps - 2, None, (250, 230, 120), 4)
        return paint
    for step in range(4):
        sheet.add("upgrades_room_fx_run_%04d.png" % (step + 1), 84, 84, burst(step, 4))
    content.plist("Animations/GUI/" + FX_ANIMATIONS, {"animations": {
        "upgrades_room_fx_run": {"prefix": "upgrades_room_fx_run", "fromIndex": 1, "toIndex": 4}}})
    content.asset_group(flow.MAP_LIST, ("textures", "upgrades"), textures=[SHEET], animations=[FX_ANIMATIONS])
    return {"type": "fx_buy", "create_animations_on_init": True, "animations": {"animations_file": FX_ANIMATIONS}}


def branch(kind, at, group, **more):
    """A branch line of the kind centred at the point of the group's space (settings take screen points)."""
    gx, gy = group
    entry = {"sprite": "upgrade_branch_%s.png" % kind, "sprite_on": "upgrade_branch_%s_on.png" % kind,
             "position": {"x": at[0] + gx, "y": at[1] + gy}}
    entry.update(more)
    return entry


def entry(upgrade, cost, at, **more):
    node = {"upgrade_type": upgrade, "cost": cost, "position": {"x": at[0], "y": at[1]}}
    node.update(more)
    return node


def tactician_tree(upgrades, group):
    """A fork: war rations and bigger booms exclude each other, and the merchant needs either branch."""
    blitz, goblin, rations, booms, magic, architects, coils, merchant = upgrades
    return entry(blitz, 1, (0, 0), upgrades=[
        entry(goblin, 1, (0, 90), branch=branch("v", (0, 45), group), upgrades=[
            entry(rations, 2, (-45, 180), conditionals=[booms],
                  branch=branch("corner", (-22, 135), group, flipX=True), upgrades=[
                      entry(magic, 2, (-45, 270), branch=branch("v", (-45, 225), group), upgrades=[
                          entry(merchant, 3, (-45, 360), extra_dependencies=[architects],
                                only_dependencie_is_enough=True,
                                branch=[branch("v", (-45, 315), group),
                                        branch("h", (0, 315), group, dependency=architects)])])]),
            entry(booms, 2, (45, 180), conditionals=[rations], branch=branch("corner", (22, 135), group),
                  upgrades=[
                      entry(architects, 2, (45, 270), branch=branch("v", (45, 225), group), upgrades=[
                          entry(coils, 3, (45, 360), branch=branch("v", (45, 315), group))])])])])


def split_tree(upgrades, group):
    """The first upgrade leads up two columns: its left column and, through a side line, the right one."""
    first, *rest = upgrades

    def column(items, x, bottom, costs, first_line):
        node = None
        for index in reversed(range(len(items))):
            y = bottom + 90 * index
            kind, at = first_line if index == 0 else ("v", (x, y - 45))
            more = {"upgrades": [node]} if node else {}
            node = entry(items[index], costs[index], (x, y), branch=branch(kind, at, group), **more)
        return node

    return entry(first, 1, (-45, 0), upgrades=[column(rest[:3], -45, 90, (1, 2, 3), ("v", (-45, 45))),
                                                 column(rest[3:], 45, 0, (2, 2, 3, 3), ("h", (0, 0)))])


def trees():
    built = []
    for number, (branch_ids, group) in enumerate(zip(UPGRADE_BRANCHES, GROUP_POSITIONS)):
        if number == 0:
            tree = tactician_tree(branch_ids, group)
        elif number == 3:
            # Iron will first: one point after the first stage buys its tougher hero.
            ordered = ("BQ7_UPGRADE_HEROES_IRON_WILL",) + tuple(u for u in branch_ids if u != "BQ7_UPGRADE_HEROES_IRON_WILL")
            tree = split_tree(ordered, group)
        else:
            tree = split_tree(branch_ids, group)
        tree["group_position"] = {"x": group[0], "y": group[1]}
        built.append(tree)
    return built


def walk(tree):
    yield tree
    for child in tree.get("upgrades", []):
        yield from walk(child)


def build(content):
    sheet = content.sheet(SHEET, "Map")
    frames(sheet)
    effect = purchase_effect(content, sheet)
    settings = content.plist("Settings/metagame_settings.plist")["upgrades"]
    settings["upgrades"] = trees()
    settings["ui"] = {
        "icon_disabled": "upgrade_icon_disabled.png", "icon_border": "upgrade_icon_border.png",
        "icon_bought": "upgrade_icon_bought.png", "icon_selected": "upgrade_icon_selected.png",
        "icon_purchasable": "upgrade_icon_purchasable.png", "icon_effect_buy_white": "upgrade_effect_buy_white.png",
        "icon_effect_buy_glow": "upgrade_effect_buy_glow.png", "fx_buy": effect,
    }
    seen = set()
    for tree, colour in zip(settings["upgrades"], TREE_COLOURS):
        for node in walk(tree):
            upgrade = node["upgrade_type"]
            seen.add(upgrade)
            stem = upgrade_stem(upgrade)
            title = upgrade_title(upgrade)
            node["sprite"] = sheet.add("upgrade_%s.png" % stem, ICON, ICON, picture(colour, stem))
            content.text(upgrade + "_TITLE", title)
            content.text(upgrade + "_TEXT", "%s: a lasting edge in every battle." % title)
    assert seen == {u for branch_ids in UPGRADE_BRANCHES for u in branch_ids}
