"""Temple ground (level 123): the temple and its figures, gold on kills, sticky webs and roots over a spot, on the
skill-ground template with one road walked.

The temple goes up from its build site and is upgraded up to its fourth level; each level keeps three footmen
round its rally point on the road. On the roof two small figures stand idle, the second mirrored. The fourth
level offers its abundance: every enemy that dies near the temple pays half as much gold again (twice as much
at the second level), drops a coin and sets the lion on the roof running. The spider nest's skill upgrade lays
three webs round it. Roots grow over the spot by the road's start every 20 s: an empty spot becomes a blocked
one, which only a paid clearing opens again; a tower built there is overgrown instead and shoots a third as often
until its roots are cleared for gold from its menu. Every build site rallies its soldiers onto the road.
"""

from .gui import GAME_LIST
from .settings import settings_file
from .skill_ground import ROADS_Y, figure_animations, point, proving_ground, road_wave, spawn
from .towers import (BUILD_DURATION, DECAL, INK, RALLY_RANGE, TowerKind, icon, kind_animations, proving_holder,
                     tower)

LEVEL = 123
NAME = "temple ground"
SHEET = "temple_ground"
ROAD = ROADS_Y[0]
# The roots' spot (a plain holder with the roots in its entry), the temple's, the arrow tower's beside it and the
# spider nest's.
HOLDERS = ((180, ROAD - 70), (580, ROAD + 60), (580, ROAD - 70), (820, ROAD + 70))
ROOTS_HOLDER = 0
HOLDER_TYPE = "sample_temple_holder"

TEMPLES = [TowerKind("", "shaolin_temple", "Temple", "S%d" % level, (190, 150, 80), "hut", cost,
                     "shaolin_temple_level%d" % level)
           for level, cost in ((1, 60), (2, 30), (3, 30), (4, 30))]
NEST = TowerKind("", "spider_nest", "Spider Nest", "N", (90, 70, 100), "mage", 60, "spider_nest_1")
ABUNDANCE_ID = "shaolin_abundance"
WEB_ID = "sticky_web"

FIGURE_FILE = "sample_shaolin_figure_anim.plist"
FIGURE_ANIMATIONS = {"idle": 1, "out": 4, "in": 4}
LION_FILE = "shaolin_temple_lvl4_lion_animations.plist"
ROOTS_FILE = "sample_roots_anim.plist"
ROOTS_ANIMATIONS = {"out": 6}
WEB_FRAME = "sample_sticky_web.png"
COIN_FILE = "sample_temple_coin_anim.plist"
COIN_ANIMATIONS = {"run": 6}

ABUNDANCE = {"key": "shaolin_abundance", "id": ABUNDANCE_ID, "level": 0, "max_level": 2, "cost": [10, 20],
             "gold_factor": [1.5, 2], "range": 200, "targets_dead_units": True, "object": {"type": "sample_temple_coin"}}
STICKY_WEB = {"key": "spider_nest_sticky_web", "id": WEB_ID, "level": 0, "max_level": 3, "cost": [30, 30, 30],
              "spawns_config": [{"delay": 0.2, "position_offset": {"x": -50, "y": -30}, "scale": 1.0},
                                {"delay": 0.2, "position_offset": {"x": 50, "y": -34}, "scale": 0.8},
                                {"delay": 0.6, "position_offset": {"x": 0, "y": -60}, "scale": 1.2}],
              "web_config": {"type": "sample_sticky_web"}}
ROOTS = {"key": "halloween_roots", "cooldown": 20, "modifiers": {"type": "modifier_halloween_roots_block"}}
CLEARING_COST = 40
ROOTS_SLOWDOWN = 3


def build_skill():
    return {"key": "build", "animation": "build", "duration": BUILD_DURATION, "bar": {"position": {"x": 0, "y": 60}}}


def temple_settings(content, index):
    kind = TEMPLES[index]
    sell = {"action_type": "sell_tower", "action_key": "holder", "image": "quickmenu_sell.png"}
    move_rally = {"action_type": "move_rally", "action_key": "", "image": "quickmenu_rally.png"}
    items = [move_rally]
    skills = [build_skill(), {"key": "rally", "main": True, "range": RALLY_RANGE}]
    if index + 1 < len(TEMPLES):
        items.append({"action_type": "upgrade_tower", "action_key": TEMPLES[index + 1].level1,
                      "image": "quickmenu_upgrade.png"})
    else:
        items.append({"action_type": "upgrade_skill", "action_key": ABUNDANCE_ID, "image": "quickmenu_upgrade.png"})
        skills.append(dict(ABUNDANCE))
    items.append(sell)
    return {
        "cost": kind.cost,
        "animations": {"animations_file": TEMPLES[0].level1 + "_anim.plist"},
        "anchor": {"x": 0.5, "y": 0.1},
        "decal": {"frame": DECAL, "anchor": {"x": 0.5, "y": 0.5}},
        "skills": skills,
        "soldiers": {"type": "footman", "max": 3},
        "quickmenu": {"offset": {"x": 0, "y": 10}, "items": items},
        "info": {"name": content.text("TOWER_SHAOLIN_TEMPLE_NAME", kind.name)},
        "shaolin_animation": FIGURE_FILE,
        "shaolin1_position": {"x": -16, "y": 50},
        "shaolin2_position": {"x": 16, "y": 50},
    }


def nest_settings(content):
    sell = {"action_type": "sell_tower", "action_key": "holder", "image": "quickmenu_sell.png"}
    webs = {"action_type": "upgrade_skill", "action_key": WEB_ID, "image": "quickmenu_upgrade.png"}
    return {
        "cost": NEST.cost,
        "animations": {"animations_file": NEST.level1 + "_anim.plist"},
        "anchor": {"x": 0.5, "y": 0.1},
        "decal": {"frame": DECAL, "anchor": {"x": 0.5, "y": 0.5}},
        "skills": [build_skill(), dict(STICKY_WEB)],
        "quickmenu": {"offset": {"x": 0, "y": 10}, "items": [webs, sell]},
        "info": {"name": content.text("TOWER_SPIDER_NEST_NAME", NEST.name)},
    }


def blocked_holder_settings(content):
    clear = {"action_type": "upgrade_tower", "action_key": "holder", "image": "quickmenu_sell.png",
             "override_cost": CLEARING_COST}
    return {
        "is_holder": True,
        "blocked": True,
        "custom_fills": {"isHolder": True},
        "animations": {"animations_file": ROOTS_FILE},
        "info": {"name": content.text("TOWER_ROOTS_BLOCKED_NAME", "Overgrown site")},
        "quickmenu": {"offset": {"x": 0, "y": 10}, "items": [clear]},
    }


def road_rallies(holders):
    """Rally points 40 points from each build site towards the road, so soldiers of any site stand on it."""
    return {index: {"rally_point": point(x, y + (40 if y < ROAD else -40))} for index, (x, y) in enumerate(holders)}


# --- the pictures ----------------------------------------------------------------------------------------------

TOWER_ANIMATIONS = {"idle": 2, "build": 4}


def painter_for(kind):
    def painter(animation, index, frames):
        if animation == "build":
            return tower(kind, built=(index + 1) / (frames + 1))
        return tower(kind, sway=1.0 if index == 0 else 0.6)
    return painter


def figure(animation, index, frames):
    """A small monk on the temple roof: crouching as it leaps out, rising as it lands back."""
    def paint(c):
        t = (index + 1) / frames
        rise = {"out": -6 * t, "in": -6 * (1 - t)}.get(animation, 0)
        cx, ground = c.w / 2, c.h - 2 + rise
        c.rect(cx - 3, ground - 9, 6, 7, (230, 140, 40), INK, 0.8, radius=1)
        c.circle(cx, ground - 11, 2.5, (230, 200, 160), INK, 0.8)
        c.line([(cx + 3, ground - 7), (cx + 6, ground - 10)], INK, 1)
    return paint


def lion(animation, index, frames):
    def paint(c):
        step = (index % 2) * 2
        c.ellipse(12 + index * 2, c.h - 8, 9, 5, (220, 170, 60), INK, 1)
        c.circle(20 + index * 2, c.h - 13, 5, (200, 120, 40), INK, 1)
        for dx in (-5, 5):
            c.line([(12 + index * 2 + dx, c.h - 4), (12 + index * 2 + dx + step - 1, c.h - 1)], INK, 1)
    return paint


def roots(animation, index, frames):
    """Roots over a spot, sinking into the ground as they go."""
    def paint(c):
        height = 20 * (1 - (index + 1) / (frames + 1))
        for dx in (-18, -6, 6, 18):
            c.line([(c.w / 2 + dx, c.h - 4), (c.w / 2 + dx * 1.3, c.h - 4 - height)], (90, 60, 30), 3)
    return paint


def coin(animation, index, frames):
    def paint(c):
        width = max(1.0, 6 * abs(1 - 2 * index / max(1, frames - 1)))
        c.ellipse(c.w / 2, c.h / 2 - index, width, 6, (250, 210, 60, 255 - index * 30), INK, 0.8)
    return paint


def web(c):
    cx, cy = c.w / 2, c.h / 2
    for dx, dy in ((-1, 0), (1, 0), (0, -1), (0, 1), (-0.7, -0.7), (0.7, 0.7), (-0.7, 0.7), (0.7, -0.7)):
        c.line([(cx, cy), (cx + dx * (c.w / 2 - 2), cy + dy * (c.h / 2 - 2))], (235, 235, 240, 200), 1)
    for r in (0.3, 0.6, 0.9):
        c.ellipse(cx, cy, r * (c.w / 2 - 2), r * (c.h / 2 - 2), None, (235, 235, 240, 180), 0.8)


def waves():
    """Grunts and brutes on the lower road, towards the temple's footmen."""
    return [road_wave([spawn("grunt", 6, 50)]), road_wave([spawn("brute", 2, 120), spawn("grunt", 5, 45)]),
            road_wave([spawn("brute", 2, 120), spawn("grunt", 6, 45)])]


def build(content):
    sheet = content.sheet(SHEET, "Gameplay/Levels")
    towers = settings_file(content, "towers_settings.plist")
    grounds = towers.setdefault("proving_grounds", {})
    for index, kind in enumerate(TEMPLES):
        grounds[kind.level1] = temple_settings(content, index)
    grounds[NEST.level1] = nest_settings(content)
    grounds["holder_roots_lands_blocked"] = blocked_holder_settings(content)
    files = [kind_animations(content, sheet, kind, TOWER_ANIMATIONS, painter_for(kind), "Levels")
             for kind in (TEMPLES[0], NEST)]
    for kind in (TEMPLES[0], NEST):
        sheet.add(kind.icon, 48, 48, icon(kind))
        sheet.add(kind.ghost, 64, 72, tower(kind, alpha=120))
    grounds[HOLDER_TYPE] = proving_holder(content, [
        {"action_type": "upgrade_tower", "action_key": kind.level1, "image": kind.icon, "ghost_image": kind.ghost}
        for kind in (TEMPLES[0], NEST)] + [
        {"action_type": "upgrade_tower", "action_key": "arrow_tower_1", "image": "quickmenu_shadow_archers.png",
         "ghost_image": "ghost_shadow_archers.png"}])

    figure_animations(content, sheet, "sample_shaolin_figure", FIGURE_ANIMATIONS, (14, 22), figure, FIGURE_FILE)
    figure_animations(content, sheet, "shaolin_temple_lvl4_lion", {"run": 6}, (44, 24), lion, LION_FILE)
    figure_animations(content, sheet, "sample_roots", ROOTS_ANIMATIONS, (64, 34), roots, ROOTS_FILE)
    figure_animations(content, sheet, "sample_temple_coin", COIN_ANIMATIONS, (16, 16), coin, COIN_FILE)
    sheet.add(WEB_FRAME, 48, 32, web)
    files += [FIGURE_FILE, LION_FILE, ROOTS_FILE, COIN_FILE]

    commons = settings_file(content, "commons_settings.plist")
    commons["sample_sticky_web"] = {"key": "fx_with_animation", "layer": "decals", "single_frame": WEB_FRAME,
                                    "destroy_after_anim": False}
    commons["sample_temple_coin"] = {"key": "fx_with_animation", "layer": "top",
                                     "animations": {"animations_file": COIN_FILE}, "destroy_with_duration": 0.6}
    # Roots over a built tower slow its shots to a third until they are cleared for gold from its menu.
    clear_roots = {"action_type": "unblock_pay", "action_key": "halloween_roots_block", "image": "quickmenu_sell.png",
                   "override_cost": CLEARING_COST}
    commons["modifier_halloween_roots_block"] = {"key": "tower_block_halloween_roots", "id": "halloween_roots_block",
                                                 "cooldown_multiplier": ROOTS_SLOWDOWN,
                                                 "quickmenu": {"offset": {"x": 0, "y": 10}, "items": [clear_roots]}}

    proving_ground(content, LEVEL, "Temple ground",
                   holder_types={index: HOLDER_TYPE for index in range(len(HOLDERS)) if index != ROOTS_HOLDER},
                   holders=HOLDERS, wave_list=waves(), holder_extras=road_rallies(HOLDERS))
    data = content.plist("Level/level%d_data.plist" % LEVEL)
    data["towers"][ROOTS_HOLDER]["skills"] = [dict(ROOTS)]
    content.asset_group(GAME_LIST, ("level_%d" % LEVEL,), textures=[SHEET], animations=files)
