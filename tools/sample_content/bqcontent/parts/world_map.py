"""The world map: its picture (2001 x 1637 points, in RGB565), the nine shadow sprites along the screen's
edges, the regions the view centres on ("zoom_areas"), its particles, the dummy flag that stands for levels to
come, the run of levels added later ("updates_stages") and the achievements the map catches up."""

from .. import art, png
from ..art import shade
from ..sheets import SCALES
from . import flow

MAP_W, MAP_H = 2001, 1637
PICTURE_SHEET = "map_picture"
INK = (30, 24, 20)
GRASS = (104, 140, 82)
ROAD = (180, 150, 100)

# Where the view centres for each region (map points, y up), tinted on the picture so a screenshot tells them
# apart; every region shares the one "zoom".
REGIONS = {
    "tower": ((420, 330), (104, 140, 82)),
    "dwarves": ((800, 400), (140, 128, 104)),
    "barbarians": ((1560, 340), (150, 120, 70)),
    "zidadez": ((1580, 820), (120, 90, 120)),
    "sapos": ((1000, 820), (70, 130, 110)),
    "hielo": ((420, 880), (200, 214, 226)),
    "chino": ((440, 1320), (190, 120, 90)),
    "halloween": ((1020, 1300), (90, 70, 100)),
    "dinos": ((1600, 1300), (130, 150, 60)),
}
ZOOM = 0.85
# Level 0 on the first region, level 1 and the dummy flag of the levels to come on the second.
FLAG_POSITIONS = {0: (330, 300), 1: (700, 400)}
DUMMY_LEVEL = 99
DUMMY_POSITION = (1000, 520)
# A run of levels added in a later update (none of them has data yet).
UPDATES_STAGES = [{"from": 17, "to": 19}]
SPARK = "map_spark.png"

# (index in the game's table, id, name, description, icon): what the map earns on arrival.
ACHIEVEMENTS = (
    (0, "BQ7_ACHIEVEMENT_VERUK_MAX", "Veteran Knight", "Raise Sir Veruk to level 10", 2),
    (1, "BQ7_ACHIEVEMENT_ASRA_MAX", "Veteran Ranger", "Raise Asra to level 10", 3),
    (2, "BQ7_ACHIEVEMENT_OLOCH_MAX", "Veteran Warlock", "Raise the third hero to level 10", 4),
    (25, "BQ7_ACHIEVEMENT_FEELS_GOOD_TO_BE_BACK", "Feels Good To Be Back", "Win the muddy crossing", 1),
    (35, "BQ7_ACHIEVEMENT_DWARVES_KINGDOM_FULL", "Mountain Master", "Win levels 1 to 6 with three stars", 5),
    (36, "BQ7_ACHIEVEMENT_DEFEAT_DWARF_KING", "Kingslayer", "Win level 6", 6),
    (44, "BQ7_ACHIEVEMENT_WINTERLORD", "Lord of Winter", "Win levels 2 to 11 with three stars", 7),
    (45, "BQ7_ACHIEVEMENT_JOKULL", "Thaw", "Win level 11", 8),
    (54, "BQ7_ACHIEVEMENT_KING", "Crowned", "Win level 16", 9),
    (74, "BQ7_ACHIEVEMENT_APEX_PREDATOR", "Apex Predator", "Win level 31", 9),
)


def to_image(x, y):
    """A map point (y up) on the picture's canvas (y down)."""
    return (x, MAP_H - y)


def map_picture(c):
    c.rect(0, 0, c.w, c.h, GRASS)
    for name, ((x, y), colour) in REGIONS.items():
        cx, cy = to_image(x, y)
        c.ellipse(cx, cy, 300, 220, colour, shade(colour, 0.7), 4)
    # The road from the first flag to the second and on to the dummy flag.
    road = [to_image(*FLAG_POSITIONS[0]), to_image(*FLAG_POSITIONS[1]), to_image(*DUMMY_POSITION)]
    c.line(road, ROAD, 26)
    # A frame one region wide in from the edges, so a view at the map's border shows where it ends.
    c.rect(6, 6, c.w - 12, c.h - 12, None, shade(GRASS, 0.55), 12)


# The edge shading's darkness (alpha out of 255) at a distance in points from the screen's edge: darkest on the
# edge, clear 90 points in. The corner piece is both edges' shading laid over each other, so that it meets the
# edge pieces, which go on from it, without a step.
SHADOW_DEPTH = 90
SHADOW_ALPHA = 200


def edge_alpha(distance):
    inside = min(max(distance / SHADOW_DEPTH, 0.0), 1.0)
    return SHADOW_ALPHA * (1.0 - inside) ** 2 / 255.0


def shade_pixels(c, alpha_at):
    """Black with an alpha per pixel from alpha_at(x, y) in points (the pixel's middle), drawn smooth."""
    width, height = c.image.size
    data = []
    for j in range(height):
        for i in range(width):
            data.append((0, 0, 0, int(round(255 * alpha_at((i + 0.5) / c.k, (j + 0.5) / c.k)))))
    c.image.putdata(data)


def shadow_border(c):
    """The corner piece: darkest in the screen's top-left corner, each edge's shading going on from it."""
    shade_pixels(c, lambda x, y: 1.0 - (1.0 - edge_alpha(x)) * (1.0 - edge_alpha(y)))


def shadow_line(c):
    """The edge piece: dark at its left, clear at its right; stretched along the screen's edges."""
    shade_pixels(c, lambda x, y: edge_alpha(x))


def shadow_bottom(c):
    """The band along the bottom edge, under the buttons: dark at its foot, clear at its top."""
    shade_pixels(c, lambda x, y: 160 * (y / c.h) ** 2 / 255.0)


def spark(c):
    for step in range(8, 0, -1):
        alpha = int(255 * (1 - step / 9) ** 2)
        c.circle(c.w / 2, c.h / 2, c.w / 2 * step / 8, (255, 250, 200, alpha))


def fireflies():
    """Sparks drifting over the first region, in the engine's particle format."""
    x, y = REGIONS["tower"][0]
    return {
        "maxParticles": 30, "emitterType": 0, "duration": -1.0, "textureFileName": SPARK,
        "blendFuncSource": 770, "blendFuncDestination": 1,
        "sourcePositionx": float(x), "sourcePositiony": float(y),
        "sourcePositionVariancex": 260.0, "sourcePositionVariancey": 160.0,
        "angle": 90.0, "angleVariance": 180.0, "speed": 12.0, "speedVariance": 6.0,
        "gravityx": 0.0, "gravityy": 0.0, "radialAcceleration": 0.0, "radialAccelVariance": 0.0,
        "tangentialAcceleration": 0.0, "tangentialAccelVariance": 3.0,
        "particleLifespan": 4.0, "particleLifespanVariance": 1.0,
        "startParticleSize": 10.0, "startParticleSizeVariance": 4.0,
        "finishParticleSize": 4.0, "finishParticleSizeVariance": 2.0,
        "rotationStart": 0.0, "rotationStartVariance": 0.0, "rotationEnd": 0.0, "rotationEndVariance": 0.0,
        "startColorRed": 1.0, "startColorGreen": 0.95, "startColorBlue": 0.5, "startColorAlpha": 1.0,
        "startColorVarianceRed": 0.0, "startColorVarianceGreen": 0.05, "startColorVarianceBlue": 0.1,
        "startColorVarianceAlpha": 0.0,
        "finishColorRed": 1.0, "finishColorGreen": 0.9, "finishColorBlue": 0.4, "finishColorAlpha": 0.0,
        "finishColorVarianceRed": 0.0, "finishColorVarianceGreen": 0.0, "finishColorVarianceBlue": 0.0,
        "finishColorVarianceAlpha": 0.0,
    }


def point(x, y):
    return {"x": x, "y": y}


def build(content):
    picture = content.sheet(PICTURE_SHEET, "Map", padding=0, supersample=1)
    picture.add("map.png", MAP_W, MAP_H, map_picture)
    group = content.asset_group(flow.MAP_LIST, ("common",), textures=[PICTURE_SHEET])
    group["textures"][PICTURE_SHEET + ".plist"] = {"pixelFormat": "RGB565"}

    sheet = content.sheet(flow.MAP_SHEET, "Map")
    # Extruded: the pieces meet edge to edge, and the stretched ones would otherwise fade into the sheet's clear
    # space along their ends, leaving steps where they meet the corners.
    sheet.add("map_shadow_border.png", 90, 90, shadow_border, extrude=True)
    # Four points high: the map stretches it by a quarter of the edge it runs along.
    sheet.add("map_shadow_line.png", 90, 4, shadow_line, extrude=True)
    sheet.add("map_shadow_bottom.png", 64, 60, shadow_bottom, extrude=True)
    for kind, scale in SCALES.items():
        content.tree.add("Sprites/%s/Map/%s" % (kind, SPARK), png.encode(art.render(12, 12, scale, spark)))

    metagame = content.plist("Settings/metagame_settings.plist")
    world = metagame["map"]
    zoom_areas = {name: point(*where) for name, (where, _) in REGIONS.items()}
    zoom_areas["zoom"] = ZOOM
    world["zoom_areas"] = zoom_areas
    world["particles"] = [fireflies()]
    flags = {flag["level_index"]: flag for flag in world["flags"]}
    for level, where in FLAG_POSITIONS.items():
        flags[level]["position"] = point(*where)
    flags[1]["unlock_level"] = [DUMMY_LEVEL]
    flags[1]["unlock_road"] = []
    flags[1]["unlock_road_delay"] = 0.2
    world["flags"].append({
        "level_index": DUMMY_LEVEL, "dummy": True, "unlock_level": [], "position": point(*DUMMY_POSITION),
        "animations": {"animations_file": "mapFlag_animations.plist"}, "delay_in": 0.33,
        "unlock_road": [], "unlock_road_delay": 0.2,
        "text_title": content.text("LEVEL_99_TITLE", "Beyond the Mountains"),
        "text_description": content.text("LEVEL_99_DESCRIPTION", "More lands to come.")})
    metagame["updates_stages"] = UPDATES_STAGES

    data = metagame["achievements"]["data"]
    known = {entry["id"] for entry in data}
    for _, achievement_id, name, description, icon in ACHIEVEMENTS:
        assert achievement_id not in known, achievement_id
        content.text(achievement_id + "_NAME", name)
        content.text(achievement_id + "_DESCRIPTION", description)
        data.append({"id": achievement_id, "quantity_needed": 1, "reward": 5, "icon": icon, "delay": 0.5})
