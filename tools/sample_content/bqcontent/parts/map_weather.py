"""The map's weather: the cloud shadow that crosses the map in a group, the wisp the four edge streams are
made of and three still clouds in "map" "clouds". Their colours stay clear of the transition's large cloud
(every channel of it above 236), so a screenshot tells that cloud from the weather."""

from .world_map import point
from . import flow

SHADOW = (24, 30, 44, 70)
WISP = (226, 230, 236, 120)
STILL = (206, 214, 230)
STILL_EDGE = (168, 178, 200)
# (position, scale x, scale y) of the three still clouds, over the map's upper corners and its top edge.
STILL_CLOUDS = (((260, 1500), 1.0, 0.8), ((1050, 1580), 1.3, 1.0), ((1800, 1450), 0.9, 0.9))


def shadow(c):
    c.ellipse(c.w * 0.5, c.h * 0.5, c.w * 0.46, c.h * 0.4, SHADOW)
    c.ellipse(c.w * 0.3, c.h * 0.42, c.w * 0.24, c.h * 0.3, SHADOW)


def wisp(c):
    c.ellipse(c.w * 0.5, c.h * 0.5, c.w * 0.48, c.h * 0.3, WISP)


def still(c):
    c.ellipse(c.w * 0.5, c.h * 0.6, c.w * 0.46, c.h * 0.34, STILL, STILL_EDGE, 2)
    c.ellipse(c.w * 0.34, c.h * 0.42, c.w * 0.22, c.h * 0.3, STILL)
    c.ellipse(c.w * 0.64, c.h * 0.4, c.w * 0.24, c.h * 0.32, STILL)


def build(content):
    sheet = content.sheet(flow.MAP_SHEET, "Map")
    sheet.add("cloud_shadow.png", 300, 180, shadow)
    sheet.add("cloud_effect.png", 360, 120, wisp)
    sheet.add("map_cloud_still.png", 220, 110, still)
    world = content.plist("Settings/metagame_settings.plist")["map"]
    world["clouds"] = [{"frame": "map_cloud_still.png", "position": point(*position),
                        "scale": {"x": sx, "y": sy}} for position, sx, sy in STILL_CLOUDS]
