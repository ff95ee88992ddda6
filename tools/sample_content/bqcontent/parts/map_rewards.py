"""The level reward screen: the card's back, the frame whose red channel says where its light colour goes
(top band red 255, bottom band 0, a gradient down the sides), the glow, the turning lights, the upgrade points'
soul and the three tower levels' pictures, each tower's and hero's frame colours, the reveal's sound and the
screen's texts; and the rewards of entries 1 and 2, entry 1 with every kind of card."""

import math

from .. import audio, icons
from ..art import shade
from . import flow

INK = (30, 24, 20)
CARD = (120, 36, 40)
# The card writes its title from 145 points above its middle up and its subtitle from 140 below it down: the
# frame ends 132 from the middle both ways, so neither text crosses its border.
FRAME_W, FRAME_H, BAND = 230, 264, 16
# The tower-level card of level N shows picture N - 1; the tower-slot card shows picture 1 (a level-2 card,
# which no reward deals: towers start with two levels).
TOWER_LEVEL_PICTURES = (2, 3, 4)
NUMERALS = {2: "II", 3: "III", 4: "IV"}
# Each tower's and hero's frame colours (light, dark), by key; the rest take the default pair.
FRAME_COLOURS = {
    "BQ7_TOWER_SHADOW_ARCHERS": ((120, 220, 140), (40, 110, 60)),
    "BQ7_TOWER_ORC_DENTS": ((230, 170, 90), (130, 80, 30)),
    "BQ7_TOWER_ROCKET_RIDERS": ((200, 200, 215), (90, 90, 110)),
    "BQ7_TOWER_INFERNAL_ACOLYTE": ((200, 120, 240), (90, 40, 130)),
    "BQ7_TOWER_DARK_KNIGHTS": ((70, 200, 230), (20, 60, 150)),
    "BQ7_HERO_VERUK": ((120, 160, 240), (40, 60, 140)),
    "BQ7_HERO_ASRA": ((250, 110, 200), (140, 20, 90)),
    "BQ7_HERO_TANK": ((200, 220, 120), (100, 110, 40)),
}
DEFAULT_COLOURS = ((230, 230, 230), (110, 110, 110))
TEXTS = {
    "TAP_TO_CONTINUE": "Tap to continue",
    "REWARD_UPGRADE_POINTS": "Upgrade points",
    "REWARD_TOWER_UNLOCKED": "New tower",
    "REWARD_TOWER_MAX_UNLOCKED": "Tower level",
    "REWARD_HERO_UNLOCKED": "New hero",
    "REWARD_TOWER_SLOT_UNLOCKED": "New tower slot",
}


def colour(rgb):
    return {"r": rgb[0], "g": rgb[1], "b": rgb[2]}


def cover(c):
    c.rect(2, 2, c.w - 4, c.h - 4, CARD, INK, 3, radius=12)
    c.rect(16, 16, c.w - 32, c.h - 32, None, shade(CARD, 1.6), 3, radius=8)
    c.text(c.w / 2, c.h / 2, "?", 80, (230, 200, 120))


def frame(c):
    """Red 255 along the top band, 0 along the bottom, falling from top to bottom down the sides."""
    k = c.k
    band = BAND * k
    for y in range(int(c.h * k)):
        for x in range(int(c.w * k)):
            inside = band <= x < c.w * k - band and band <= y < c.h * k - band
            if inside:
                continue
            if y < band:
                red = 255
            elif y >= c.h * k - band:
                red = 0
            else:
                red = int(round(255 * (1 - (y - band) / (c.h * k - 2 * band))))
            c.image.putpixel((x, y), (red, 0, 0, 255))


def glow(c):
    for step in range(8):
        r = c.w / 2 * (1 - step / 8)
        c.circle(c.w / 2, c.h / 2, r, (255, 250, 220, 30 + step * 20))


def lights(c):
    cx, cy = c.w / 2, c.h / 2
    for ray in range(12):
        a = math.radians(ray * 30)
        b = math.radians(ray * 30 + 9)
        r = c.w / 2
        c.polygon([(cx, cy), (cx + r * math.cos(a), cy + r * math.sin(a)), (cx + r * math.cos(b), cy + r * math.sin(b))],
                  (255, 236, 170, 90))


def soul(c):
    c.circle(c.w / 2, c.h * 0.55, c.w * 0.34, (150, 230, 60), INK, 3)
    c.polygon([(c.w * 0.3, c.h * 0.7), (c.w * 0.5, c.h * 0.98), (c.w * 0.7, c.h * 0.7)], (150, 230, 60))
    c.text(c.w / 2, c.h * 0.55, "+", 60, (40, 80, 10))


def tower_level(level):
    """A tower as high as its level, its numeral on a plaque at its foot."""
    def paint(c):
        size = c.h * (0.78 + 0.1 * (level - 2))
        icons.tower_picture(c, c.w / 2, c.h * 0.8 - size * 0.46, size, "tall", (150, 150, 160))
        c.rect(c.w * 0.27, c.h * 0.76, c.w * 0.46, c.h * 0.2, (120, 70, 40), INK, 2, radius=6)
        c.text(c.w / 2, c.h * 0.86, NUMERALS[level], c.h * 0.15, (255, 230, 120), INK, 1.5)
    return paint


def tower_slot(c):
    """A new build plot: an empty holder with a plus, the faint tower it will take above it."""
    c.ellipse(c.w / 2, c.h * 0.74, c.w * 0.4, c.h * 0.16, (150, 140, 120), INK, 2.5)
    c.ellipse(c.w / 2, c.h * 0.72, c.w * 0.3, c.h * 0.1, (180, 170, 150), shade((150, 140, 120), 0.7), 1.5)
    icons.tower_picture(c, c.w / 2, c.h * 0.4, c.h * 0.66, "tall", (150, 150, 160, 110))
    c.circle(c.w * 0.78, c.h * 0.3, c.w * 0.15, (120, 200, 80), INK, 2)
    c.rect(c.w * 0.78 - 3, c.h * 0.3 - c.w * 0.09, 6, c.w * 0.18, (255, 255, 255))
    c.rect(c.w * 0.78 - c.w * 0.09, c.h * 0.3 - 3, c.w * 0.18, 6, (255, 255, 255))


def build(content):
    sheet = content.sheet(flow.MAP_SHEET, "Map")
    sheet.add("map_reward_cover.png", 200, 280, cover)
    sheet.add("map_reward_frame.png", FRAME_W, FRAME_H, frame)
    sheet.add("map_reward_glow.png", 300, 300, glow)
    sheet.add("map_reward_lights.png", 420, 420, lights)
    sheet.add("map_reward_soul.png", 150, 150, soul)
    sheet.add("map_reward_tower_lvl_0001.png", 150, 150, tower_slot)
    for level in TOWER_LEVEL_PICTURES[1:]:
        sheet.add("map_reward_tower_lvl_%04d.png" % (level - 1), 150, 150, tower_level(level))
    for key, text in TEXTS.items():
        content.text(key, text)
    table = content.sounds
    table.add("rewardcards_reveal_single", audio.tone([784.0, 1175.0], 0.3, 0.35, attack=0.01, release=0.2),
              "Fx/Map", ("interface",))
    content.sound_list(flow.SOUNDS)["rewardcards_reveal_single"] = True

    settings = content.plist("Settings/metagame_settings.plist")
    for group in settings["towers"]["tower_groups"]:
        light, dark = FRAME_COLOURS.get(group["type"], DEFAULT_COLOURS)
        group["frame_color_light"], group["frame_color_dark"] = colour(light), colour(dark)
    for character in settings["heroes"]["characters"]:
        light, dark = FRAME_COLOURS.get(character["type"], DEFAULT_COLOURS)
        character["frame_color_light"], character["frame_color_dark"] = colour(light), colour(dark)
    rewards = settings["level_rewards"]["rewards"]
    # Level 1's win deals every kind of card: points, a tower, the towers' third level, a hero and the slot.
    rewards[1].update({"upgrade_points": 3, "max_tower_unlock": 3})
    # Level 2's: more points and a third hero.
    rewards.append({"upgrade_points": 2, "heroes_unlocks": ["BQ7_HERO_TANK"]})
