"""The map's roads and decorations: the dots a road is drawn with and their two animations, the roads that
level 1's win draws towards level 2 and the dummy flag, level 2's flag, the animated decorations (one by level
status that the road to level 2 wakes, one acting after random pauses, one looping from a random frame, one
plain loop), the large cloud of the clouds transition and the sound of a dot."""

import math

from ..art import shade
from . import flow, world_map
from .world_map import point

INK = (30, 24, 20)
# The dots' colour: a red no other thing on the map picture has, so a screenshot tells where a road is drawn.
DOT = (214, 40, 36)
DOT_SIZE = 18
DOT_ANIMATIONS = "Animations/GUI/map_dots_animations.plist"
LEVEL_TWO = 2
LEVEL_TWO_POSITION = (560, 640)
FLAG_ONE = world_map.FLAG_POSITIONS[1]
# Where the drawbridge that the road to level 2 lowers stands: over a ditch on the road's second half.
BRIDGE = "map_deco_bridge"
BRIDGE_POSITION = (660, 560)


def dot(scale):
    def paint(c):
        r = c.w / 2 * scale
        c.circle(c.w / 2, c.h / 2, r, DOT, shade(DOT, 0.5), 2)
    return paint


def road_points(start, end, count, skip=48):
    """count points from start to end, leaving skip points free around both flags."""
    dx, dy = end[0] - start[0], end[1] - start[1]
    length = math.hypot(dx, dy)
    ux, uy = dx / length, dy / length
    first = (start[0] + ux * skip, start[1] + uy * skip)
    span = length - 2 * skip
    return [point(round(first[0] + ux * span * i / (count - 1), 1), round(first[1] + uy * span * i / (count - 1), 1))
            for i in range(count)]


def roads():
    # Road 0, from level 1 to level 2: two sections, the second lowering the bridge once its dots are down.
    to_two = {"points": [{"position": p} for p in road_points(FLAG_ONE, LEVEL_TWO_POSITION, 10)],
              "sections": [{"delay": 0.2, "startPointIndex": 0, "endPointIndex": 4},
                           {"delay": 0.3, "startPointIndex": 5, "endPointIndex": 9,
                            "trigger_deco_anim": [{"object": BRIDGE, "animation": "lower"}]}]}
    # Road 1, from level 1 to the dummy flag of the levels to come, in one section.
    to_dummy = {"points": [{"position": p} for p in road_points(FLAG_ONE, world_map.DUMMY_POSITION, 6)],
                "sections": [{"delay": 0.2, "startPointIndex": 0, "endPointIndex": 5}]}
    return [to_two, to_dummy]


# Each decoration: its frames (name, painter) and its animations (short name, first frame, last frame).
def bridge(angle):
    """A drawbridge over a ditch, raised at 90 degrees and down at 0."""
    def paint(c):
        c.rect(4, c.h * 0.55, c.w - 8, c.h * 0.35, (60, 90, 140), shade((60, 90, 140), 0.6), 2)
        a = math.radians(angle)
        x0, y0 = c.w * 0.2, c.h * 0.6
        length = c.w * 0.65
        c.line([(x0, y0), (x0 + length * math.cos(a), y0 - length * math.sin(a))], (150, 104, 60), 10)
    return paint


def windmill(turn):
    def paint(c):
        c.polygon([(c.w * 0.35, c.h), (c.w * 0.65, c.h), (c.w * 0.56, c.h * 0.4), (c.w * 0.44, c.h * 0.4)],
                  (210, 200, 180), INK, 2)
        cx, cy, r = c.w / 2, c.h * 0.4, c.w * 0.45
        for blade in range(4):
            a = math.radians(turn + blade * 90)
            c.line([(cx, cy), (cx + r * math.cos(a), cy - r * math.sin(a))], (120, 80, 50), 5)
    return paint


def smoke(rise):
    def paint(c):
        for puff in range(3):
            y = c.h * (0.85 - 0.28 * puff) - rise * c.h * 0.09
            c.circle(c.w / 2 + (puff % 2) * 6 - 3, y, c.w * (0.18 + 0.06 * puff), (170, 170, 176, 200 - 40 * puff))
    return paint


def banner(wave):
    def paint(c):
        c.line([(c.w * 0.15, c.h), (c.w * 0.15, 0)], (90, 70, 50), 4)
        c.polygon([(c.w * 0.15, 4), (c.w * 0.95, 10 + wave * 4), (c.w * 0.15, c.h * 0.45)], (40, 120, 200), INK, 2)
    return paint


DECORATIONS = {
    # Raised until level 1 is completed; the road to level 2 lowers it, and it stays down on later visits.
    BRIDGE: {"size": (70, 60), "frames": [bridge(a) for a in (90, 60, 30, 0)],
             "animations": {"idle": (1, 1), "lower": (1, 4), "down": (4, 4)},
             "settings": {"position": point(*BRIDGE_POSITION),
                          "level_status_anim": {"level_index": 1, "level_status": [3], "animation": "down"}}},
    "map_deco_windmill": {"size": (60, 80), "frames": [windmill(t) for t in (0, 22, 45, 67)],
                          "animations": {"spin": (1, 4)},
                          "settings": {"position": point(450, 470), "animation_name": "spin",
                                       "cooldown_min": 2.0, "cooldown_max": 6.0}},
    "map_deco_smoke": {"size": (40, 70), "frames": [smoke(r) for r in range(4)],
                       "animations": {"idle": (1, 4)},
                       "settings": {"position": point(900, 330), "randomly_shifted_animation": True}},
    "map_deco_banner": {"size": (50, 60), "frames": [banner(w) for w in range(2)],
                        "animations": {"idle": (1, 2)},
                        "settings": {"position": point(230, 470), "flip_x": True, "rotation": 4.0}},
}


def cloud(c):
    c.ellipse(c.w * 0.5, c.h * 0.58, c.w * 0.47, c.h * 0.36, (246, 248, 252))
    c.ellipse(c.w * 0.32, c.h * 0.45, c.w * 0.24, c.h * 0.34, (238, 242, 248))
    c.ellipse(c.w * 0.66, c.h * 0.4, c.w * 0.26, c.h * 0.36, (242, 244, 250))


def build(content):
    sheet = content.sheet(flow.MAP_SHEET, "Map")
    sheet.add("mapDot_idle_0001.png", DOT_SIZE, DOT_SIZE, dot(0.9))
    sheet.add("mapDot_idle_0002.png", DOT_SIZE, DOT_SIZE, dot(0.8))
    for frame, scale in enumerate((0.3, 0.6, 1.0, 0.9), start=1):
        sheet.add("mapDot_run_%04d.png" % frame, DOT_SIZE, DOT_SIZE, dot(scale))
    sheet.add("NubeGrande.png", 320, 160, cloud)

    def seq(prefix, first, last):
        return {"prefix": prefix, "fromIndex": first, "toIndex": last}
    content.plist(DOT_ANIMATIONS, {"animations": {"mapDot_idle": seq("mapDot_idle", 1, 2),
                                                  "mapDot_run": seq("mapDot_run", 1, 4)}})
    files = [DOT_ANIMATIONS.split("/")[-1]]

    metagame = content.plist("Settings/metagame_settings.plist")
    world = metagame["map"]
    decos = []
    for name, deco in DECORATIONS.items():
        width, height = deco["size"]
        for index, painter in enumerate(deco["frames"], start=1):
            sheet.add("%s_%04d.png" % (name, index), width, height, painter)
        path = "Animations/GUI/%s_animations.plist" % name
        content.plist(path, {"animations": {"%s_%s" % (name, short): seq(name, first, last)
                                            for short, (first, last) in deco["animations"].items()}})
        files.append(path.split("/")[-1])
        decos.append(dict(deco["settings"], type=name, animations={"animations_file": path.split("/")[-1]}))
    world["decos"] = decos
    world["roads"] = roads()
    content.asset_group(flow.MAP_LIST, ("common",), animations=files)

    flags = {flag["level_index"]: flag for flag in world["flags"]}
    # Level 0's completion spins the windmill once, after its stars (it then rests until the next visit).
    flags[0]["unlock_animations"] = {"completed": [{"object": "map_deco_windmill", "animation": "spin"}]}
    flags[1]["unlock_road"] = [0, 1]
    flags[1]["unlock_level"] = [LEVEL_TWO, world_map.DUMMY_LEVEL]
    # Before the dummy flag of the levels to come: the real levels lead the campaign's order.
    dummy = next(i for i, flag in enumerate(world["flags"]) if flag.get("dummy"))
    world["flags"].insert(dummy, {
        "level_index": LEVEL_TWO, "unlock_level": [], "position": point(*LEVEL_TWO_POSITION),
        "animations": {"animations_file": "mapFlag_animations.plist"}, "delay_in": 0.33,
        "unlock_road": [], "unlock_road_delay": 0.2,
        "text_title": content.text("LEVEL_2_TITLE", "The Second Crossing"),
        "text_description": content.text("LEVEL_2_DESCRIPTION", "The raiders come back along the old road.")})
