"""Small pictures that read at a glance: symbols (bow, sword, shield, skull, flame, coin, star, gem, ...), tower
shapes and heroes' faces, each drawn in a box of a given size around a point of a canvas (y grows downwards).

A symbol is drawn by name with `symbol(c, name, cx, cy, size)`; size is the side of the square it fills.
"""

import math

from .art import shade

INK = (30, 24, 20)
LIGHT = (250, 248, 236)
STEEL = (200, 206, 214)
WOOD = (150, 100, 56)
GOLD = (246, 200, 50)
RED = (210, 60, 50)
FIRE = (250, 140, 40)
BONE = (236, 228, 210)


def _u(size):
    """The unit the symbols are drawn in: a tenth of the box."""
    return size / 10.0


def bow(c, cx, cy, size, colour=WOOD):
    u = _u(size)
    points = [(cx - 1.5 * u + 4.5 * u * math.cos(a), cy + 4.5 * u * math.sin(a))
              for a in [math.radians(d) for d in range(-80, 81, 10)]]
    c.line(points, colour, 1.1 * u)
    c.line([points[0], points[-1]], LIGHT, 0.35 * u, round_ends=False)
    c.line([(cx - 3.5 * u, cy), (cx + 4 * u, cy)], shade(colour, 0.7), 0.5 * u)
    c.polygon([(cx + 4.6 * u, cy), (cx + 3.2 * u, cy - 0.9 * u), (cx + 3.2 * u, cy + 0.9 * u)], STEEL, INK, 0.2 * u)


def sword(c, cx, cy, size, colour=STEEL, turn=45):
    u = _u(size)
    a = math.radians(turn)
    ux, uy = math.sin(a), -math.cos(a)
    px, py = -uy, ux

    def at(along, across):
        return (cx + ux * along * u + px * across * u, cy + uy * along * u + py * across * u)

    c.polygon([at(-1.5, -0.7), at(3.6, -0.7), at(4.6, 0), at(3.6, 0.7), at(-1.5, 0.7)], colour, INK, 0.3 * u)
    c.line([at(-1.6, -2), at(-1.6, 2)], GOLD, 0.8 * u)
    c.line([at(-2, 0), at(-4, 0)], WOOD, 0.9 * u)
    c.circle(*at(-4.4, 0), 0.6 * u, GOLD, INK, 0.2 * u)


def shield(c, cx, cy, size, colour=(70, 110, 180)):
    u = _u(size)
    outline = [(cx - 4 * u, cy - 4 * u), (cx + 4 * u, cy - 4 * u), (cx + 4 * u, cy), (cx, cy + 4.6 * u),
               (cx - 4 * u, cy)]
    c.polygon(outline, colour, INK, 0.4 * u)
    c.polygon([(cx - 2.8 * u, cy - 2.8 * u), (cx + 2.8 * u, cy - 2.8 * u), (cx + 2.8 * u, cy - 0.4 * u),
               (cx, cy + 3 * u), (cx - 2.8 * u, cy - 0.4 * u)], None, shade(colour, 1.5), 0.3 * u)
    c.line([(cx, cy - 3.4 * u), (cx, cy + 3.4 * u)], shade(colour, 1.6), 0.5 * u, round_ends=False)
    c.line([(cx - 3.4 * u, cy - 1.2 * u), (cx + 3.4 * u, cy - 1.2 * u)], shade(colour, 1.6), 0.5 * u,
           round_ends=False)


def skull(c, cx, cy, size, colour=BONE):
    u = _u(size)
    c.ellipse(cx, cy - 0.8 * u, 3.8 * u, 3.4 * u, colour, INK, 0.35 * u)
    c.rect(cx - 2.2 * u, cy + 1.6 * u, 4.4 * u, 2.6 * u, colour, INK, 0.35 * u, radius=0.6 * u)
    for side in (-1, 1):
        c.ellipse(cx + side * 1.5 * u, cy - 0.6 * u, 1.0 * u, 1.2 * u, INK)
    c.polygon([(cx, cy + 0.6 * u), (cx - 0.6 * u, cy + 1.6 * u), (cx + 0.6 * u, cy + 1.6 * u)], INK)
    for x in (-1, 0, 1):
        c.line([(cx + x * 0.9 * u, cy + 2.4 * u), (cx + x * 0.9 * u, cy + 4 * u)], INK, 0.3 * u, round_ends=False)


def flame(c, cx, cy, size, colour=FIRE):
    u = _u(size)

    def tongue(scale, fill):
        points = []
        for step in range(25):
            t = step / 24.0 * 2 * math.pi
            r = scale * u * (3.6 - 1.2 * math.sin(t / 2) ** 8)
            x = math.sin(t) * r * 0.75
            y = -math.cos(t) * r
            # The tip leans up into a point.
            if y < 0:
                y *= 1.35
                x *= 1.0 + y / (scale * u * 8)
            points.append((cx + x, cy + 1.2 * u + y))
        c.polygon(points, fill, INK if scale > 0.9 else None, 0.3 * u)

    tongue(1.0, colour)
    tongue(0.62, (250, 220, 80))


def coin(c, cx, cy, size, colour=GOLD):
    u = _u(size)
    c.circle(cx, cy, 4.4 * u, colour, INK, 0.4 * u)
    c.circle(cx, cy, 3.2 * u, None, shade(colour, 0.7), 0.35 * u)
    c.star(cx, cy, 2.2 * u, 1.0 * u, fill=shade(colour, 0.75))


def star(c, cx, cy, size, colour=GOLD):
    u = _u(size)
    c.star(cx, cy + 0.3 * u, 4.8 * u, 2.2 * u, fill=colour, outline=INK, width=0.35 * u)


def gem(c, cx, cy, size, colour=(70, 200, 140)):
    u = _u(size)
    top, girdle, tip = cy - 3 * u, cy - 1 * u, cy + 4.2 * u
    c.polygon([(cx - 2.4 * u, top), (cx + 2.4 * u, top), (cx + 4.4 * u, girdle), (cx, tip), (cx - 4.4 * u, girdle)],
              colour, INK, 0.35 * u)
    c.polygon([(cx - 2.4 * u, top), (cx + 2.4 * u, top), (cx + 1.4 * u, girdle), (cx - 1.4 * u, girdle)],
              shade(colour, 1.4))
    c.line([(cx - 1.4 * u, girdle), (cx, tip), (cx + 1.4 * u, girdle)], shade(colour, 0.7), 0.25 * u)


def bomb(c, cx, cy, size, colour=(50, 50, 56)):
    u = _u(size)
    c.circle(cx - 0.4 * u, cy + 0.8 * u, 3.6 * u, colour, INK, 0.35 * u)
    c.circle(cx - 1.6 * u, cy - 0.4 * u, 0.9 * u, shade(colour, 1.9))
    c.rect(cx + 1.2 * u, cy - 3.6 * u, 1.8 * u, 1.6 * u, (110, 110, 120), INK, 0.25 * u)
    c.line([(cx + 2.1 * u, cy - 3.6 * u), (cx + 3 * u, cy - 4.6 * u)], WOOD, 0.35 * u)
    c.star(cx + 3.3 * u, cy - 4.4 * u, 1.2 * u, 0.5 * u, points=6, fill=(255, 210, 80))


def heart(c, cx, cy, size, colour=RED):
    u = _u(size)
    points = []
    for step in range(40):
        t = step / 40.0 * 2 * math.pi
        x = 16 * math.sin(t) ** 3
        y = -(13 * math.cos(t) - 5 * math.cos(2 * t) - 2 * math.cos(3 * t) - math.cos(4 * t))
        points.append((cx + x * 0.27 * u, cy + 0.4 * u + y * 0.27 * u))
    c.polygon(points, colour, INK, 0.35 * u)
    c.circle(cx - 1.8 * u, cy - 1.4 * u, 0.7 * u, shade(colour, 1.6))


def bolt(c, cx, cy, size, colour=(250, 220, 60)):
    u = _u(size)
    c.polygon([(cx + 1 * u, cy - 4.8 * u), (cx - 2.8 * u, cy + 0.6 * u), (cx - 0.2 * u, cy + 0.6 * u),
               (cx - 1.2 * u, cy + 4.8 * u), (cx + 2.8 * u, cy - 0.8 * u), (cx + 0.2 * u, cy - 0.8 * u)],
              colour, INK, 0.35 * u)


def target(c, cx, cy, size, colour=RED):
    u = _u(size)
    for r, fill in ((4.4, LIGHT), (3.2, colour), (2.0, LIGHT), (0.9, colour)):
        c.circle(cx, cy, r * u, fill, INK if r > 4 else None, 0.3 * u)
    c.line([(cx + 4.6 * u, cy - 4.6 * u), (cx + 0.3 * u, cy - 0.3 * u)], WOOD, 0.5 * u)


def ghost(c, cx, cy, size, colour=(200, 230, 250)):
    u = _u(size)
    body = [(cx - 3.4 * u, cy + 4 * u)]
    for step in range(13):
        a = math.pi + step / 12.0 * math.pi
        body.append((cx + 3.4 * u * math.cos(a), cy - 0.6 * u + 3.6 * u * math.sin(a)))
    body += [(cx + 3.4 * u, cy + 4 * u), (cx + 2.2 * u, cy + 2.8 * u), (cx + 1.1 * u, cy + 4 * u), (cx, cy + 2.8 * u),
             (cx - 1.1 * u, cy + 4 * u), (cx - 2.2 * u, cy + 2.8 * u)]
    c.polygon(body, colour, INK, 0.35 * u)
    for side in (-1, 1):
        c.ellipse(cx + side * 1.3 * u, cy - 1 * u, 0.6 * u, 0.9 * u, INK)


def trident(c, cx, cy, size, colour=STEEL):
    u = _u(size)
    c.line([(cx, cy - 2 * u), (cx, cy + 4.6 * u)], WOOD, 0.8 * u)
    c.line([(cx - 2.6 * u, cy - 4 * u), (cx - 2.6 * u, cy - 1.6 * u), (cx + 2.6 * u, cy - 1.6 * u),
            (cx + 2.6 * u, cy - 4 * u)], colour, 0.7 * u)
    c.line([(cx, cy - 1.6 * u), (cx, cy - 4.6 * u)], colour, 0.7 * u)
    for x in (-2.6, 0, 2.6):
        c.polygon([(cx + (x - 0.7) * u, cy - 4 * u), (cx + x * u, cy - 5 * u), (cx + (x + 0.7) * u, cy - 4 * u)],
                  colour, INK, 0.15 * u)


def potion(c, cx, cy, size, colour=(220, 60, 110)):
    u = _u(size)
    c.circle(cx, cy + 1.2 * u, 3.4 * u, (230, 236, 240), INK, 0.35 * u)
    c.ellipse(cx, cy + 2 * u, 2.8 * u, 2.2 * u, colour)
    c.rect(cx - 1.1 * u, cy - 4 * u, 2.2 * u, 2.4 * u, (230, 236, 240), INK, 0.3 * u)
    c.rect(cx - 1.4 * u, cy - 4.8 * u, 2.8 * u, 1.2 * u, WOOD, INK, 0.25 * u, radius=0.3 * u)
    c.circle(cx - 1.2 * u, cy + 0.4 * u, 0.6 * u, LIGHT)


def padlock(c, cx, cy, size, colour=(200, 176, 90)):
    u = _u(size)
    c.ellipse(cx, cy - 1.2 * u, 2.4 * u, 2.8 * u, None, (150, 150, 156), 0.9 * u)
    c.rect(cx - 3.4 * u, cy - 0.6 * u, 6.8 * u, 5.2 * u, colour, INK, 0.35 * u, radius=0.8 * u)
    c.circle(cx, cy + 1.4 * u, 0.8 * u, INK)
    c.rect(cx - 0.3 * u, cy + 1.6 * u, 0.6 * u, 1.6 * u, INK)


def hourglass(c, cx, cy, size, colour=(230, 200, 120)):
    u = _u(size)
    c.polygon([(cx - 2.8 * u, cy - 3.8 * u), (cx + 2.8 * u, cy - 3.8 * u), (cx + 0.4 * u, cy), (cx + 2.8 * u, cy + 3.8 * u),
               (cx - 2.8 * u, cy + 3.8 * u), (cx - 0.4 * u, cy)], (220, 236, 246), INK, 0.3 * u)
    c.polygon([(cx - 1.6 * u, cy + 3.4 * u), (cx + 1.6 * u, cy + 3.4 * u), (cx, cy + 1.4 * u)], colour)
    for y in (-4.3, 4.3):
        c.rect(cx - 3.4 * u, cy + (y - 0.5) * u, 6.8 * u, 1.0 * u, WOOD, INK, 0.25 * u)


def flag(c, cx, cy, size, colour=RED):
    u = _u(size)
    c.line([(cx - 2.6 * u, cy - 4.4 * u), (cx - 2.6 * u, cy + 4.6 * u)], WOOD, 0.7 * u)
    c.polygon([(cx - 2.3 * u, cy - 4.2 * u), (cx + 3.8 * u, cy - 2.6 * u), (cx - 2.3 * u, cy - 0.6 * u)], colour, INK,
              0.3 * u)


def trophy(c, cx, cy, size, colour=GOLD):
    u = _u(size)
    c.polygon([(cx - 3 * u, cy - 4 * u), (cx + 3 * u, cy - 4 * u), (cx + 2.4 * u, cy - 0.6 * u), (cx, cy + 1 * u),
               (cx - 2.4 * u, cy - 0.6 * u)], colour, INK, 0.35 * u)
    for side in (-1, 1):
        c.ellipse(cx + side * 3.4 * u, cy - 2.4 * u, 1.2 * u, 1.4 * u, None, colour, 0.5 * u)
    c.rect(cx - 0.6 * u, cy + 0.8 * u, 1.2 * u, 2 * u, colour, INK, 0.25 * u)
    c.rect(cx - 2.4 * u, cy + 2.8 * u, 4.8 * u, 1.4 * u, WOOD, INK, 0.3 * u)


def ring(c, cx, cy, size, colour=GOLD):
    u = _u(size)
    c.circle(cx, cy + 1 * u, 3.2 * u, None, colour, 1.1 * u)
    c.circle(cx, cy + 1 * u, 3.8 * u, None, INK, 0.2 * u)
    gem(c, cx, cy - 2.8 * u, size * 0.4, (220, 50, 70))


def snowflake(c, cx, cy, size, colour=(170, 220, 250)):
    u = _u(size)
    for k in range(6):
        a = math.radians(60 * k)
        ex, ey = cx + 4.4 * u * math.cos(a), cy + 4.4 * u * math.sin(a)
        c.line([(cx, cy), (ex, ey)], colour, 0.7 * u)
        for sign in (-1, 1):
            b = a + sign * math.radians(40)
            mx, my = cx + 2.6 * u * math.cos(a), cy + 2.6 * u * math.sin(a)
            c.line([(mx, my), (mx + 1.4 * u * math.cos(b), my + 1.4 * u * math.sin(b))], colour, 0.5 * u)
    c.circle(cx, cy, 0.9 * u, LIGHT)


def mine(c, cx, cy, size, colour=(120, 90, 60)):
    u = _u(size)
    for k in range(8):
        a = math.radians(45 * k)
        c.line([(cx, cy), (cx + 4.4 * u * math.cos(a), cy + 4.4 * u * math.sin(a))], (90, 90, 96), 0.6 * u)
    c.circle(cx, cy, 3 * u, colour, INK, 0.35 * u)
    c.circle(cx, cy, 1 * u, RED)


def gear(c, cx, cy, size, colour=(140, 150, 170)):
    u = _u(size)
    teeth = []
    for k in range(32):
        a = 2 * math.pi * k / 32
        r = 4.4 * u if (k // 2) % 2 == 0 else 3.4 * u
        teeth.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    c.polygon(teeth, colour, INK, 0.3 * u)
    c.circle(cx, cy, 1.4 * u, shade(colour, 0.5), INK, 0.25 * u)


def bag(c, cx, cy, size, colour=(170, 130, 70)):
    u = _u(size)
    c.ellipse(cx, cy + 1.4 * u, 4 * u, 3.2 * u, colour, INK, 0.35 * u)
    c.polygon([(cx - 1.6 * u, cy - 1.6 * u), (cx - 2.6 * u, cy - 4 * u), (cx + 2.6 * u, cy - 4 * u),
               (cx + 1.6 * u, cy - 1.6 * u)], colour, INK, 0.3 * u)
    c.line([(cx - 1.8 * u, cy - 1.6 * u), (cx + 1.8 * u, cy - 1.6 * u)], RED, 0.4 * u)
    c.text(cx, cy + 1.6 * u, "$", 3.6 * u, GOLD, INK, 0.25 * u)


def coffin(c, cx, cy, size, colour=(190, 150, 90)):
    u = _u(size)
    c.polygon([(cx - 1.6 * u, cy - 4.6 * u), (cx + 1.6 * u, cy - 4.6 * u), (cx + 2.8 * u, cy - 2 * u),
               (cx + 1.8 * u, cy + 4.6 * u), (cx - 1.8 * u, cy + 4.6 * u), (cx - 2.8 * u, cy - 2 * u)],
              colour, INK, 0.35 * u)
    c.line([(cx, cy - 2.8 * u), (cx, cy + 2 * u)], GOLD, 0.5 * u)
    c.line([(cx - 1.4 * u, cy - 1.2 * u), (cx + 1.4 * u, cy - 1.2 * u)], GOLD, 0.5 * u)


def can(c, cx, cy, size, colour=(80, 160, 200)):
    u = _u(size)
    c.rect(cx - 3 * u, cy - 2.2 * u, 6 * u, 6.6 * u, colour, INK, 0.35 * u, radius=0.6 * u)
    c.ellipse(cx, cy - 2.2 * u, 3 * u, 0.9 * u, shade(colour, 1.4), INK, 0.3 * u)
    ghost(c, cx + 0.6 * u, cy - 3.2 * u, size * 0.42)


def hammer(c, cx, cy, size, colour=STEEL):
    u = _u(size)
    c.line([(cx - 3.2 * u, cy + 3.8 * u), (cx + 1.2 * u, cy - 0.6 * u)], WOOD, 0.9 * u)
    c.polygon([(cx - 0.2 * u, cy - 3.8 * u), (cx + 2.4 * u, cy - 1.2 * u), (cx + 4.4 * u, cy - 3.2 * u),
               (cx + 1.8 * u, cy - 5.8 * u)], colour, INK, 0.3 * u)


def wave(c, cx, cy, size, colour=(80, 150, 220)):
    u = _u(size)
    for row, dy in enumerate((-1.6, 1.2, 4.0)):
        points = [(cx - 4.4 * u + k * 0.55 * u, cy + dy * u - 1.0 * u * math.sin(k * 0.55 * 1.5 + row))
                  for k in range(17)]
        c.line(points, shade(colour, 1.0 + 0.2 * row), 0.8 * u)


def burst(c, cx, cy, size, colour=(250, 170, 60)):
    u = _u(size)
    c.star(cx, cy, 4.8 * u, 2.2 * u, points=8, fill=colour, outline=INK, width=0.3 * u)
    c.star(cx, cy, 2.6 * u, 1.2 * u, points=8, fill=(255, 236, 140))


def boot(c, cx, cy, size, colour=(150, 100, 60)):
    u = _u(size)
    c.polygon([(cx - 2.2 * u, cy - 4.2 * u), (cx + 1 * u, cy - 4.2 * u), (cx + 1 * u, cy + 1 * u),
               (cx + 4 * u, cy + 2 * u), (cx + 4 * u, cy + 4 * u), (cx - 2.2 * u, cy + 4 * u)], colour, INK, 0.35 * u)
    for k in range(3):
        c.line([(cx - 4.4 * u, cy - 1.6 * u + 1.6 * k * u), (cx - 2.6 * u, cy - 1.6 * u + 1.6 * k * u)], LIGHT,
               0.4 * u)


def up_arrow(c, cx, cy, size, colour=(120, 220, 90)):
    u = _u(size)
    c.polygon([(cx, cy - 4.8 * u), (cx + 4 * u, cy - 0.6 * u), (cx + 1.6 * u, cy - 0.6 * u), (cx + 1.6 * u, cy + 4.6 * u),
               (cx - 1.6 * u, cy + 4.6 * u), (cx - 1.6 * u, cy - 0.6 * u), (cx - 4 * u, cy - 0.6 * u)],
              colour, INK, 0.35 * u)


def swords(c, cx, cy, size, colour=STEEL):
    sword(c, cx, cy, size, colour, turn=40)
    sword(c, cx, cy, size, colour, turn=-40)


def tower_symbol(c, cx, cy, size, colour=(150, 140, 130)):
    tower_picture(c, cx, cy, size, "tall", colour)


def orb(c, cx, cy, size, colour=(200, 110, 230)):
    u = _u(size)
    c.circle(cx, cy - 0.6 * u, 3.6 * u, colour, INK, 0.35 * u)
    c.circle(cx - 1.2 * u, cy - 1.8 * u, 1.1 * u, shade(colour, 1.7))
    c.polygon([(cx - 2.6 * u, cy + 4.6 * u), (cx - 1.6 * u, cy + 2.4 * u), (cx + 1.6 * u, cy + 2.4 * u),
               (cx + 2.6 * u, cy + 4.6 * u)], WOOD, INK, 0.3 * u)


SYMBOLS = {
    "bow": bow, "sword": sword, "swords": swords, "shield": shield, "skull": skull, "flame": flame, "coin": coin,
    "star": star, "gem": gem, "bomb": bomb, "heart": heart, "bolt": bolt, "target": target, "ghost": ghost,
    "trident": trident, "potion": potion, "padlock": padlock, "hourglass": hourglass, "flag": flag,
    "trophy": trophy, "ring": ring, "snowflake": snowflake, "mine": mine, "gear": gear, "bag": bag,
    "coffin": coffin, "can": can, "hammer": hammer, "wave": wave, "burst": burst, "boot": boot,
    "up_arrow": up_arrow, "tower": tower_symbol, "orb": orb,
}


def symbol(c, name, cx, cy, size, colour=None):
    """The symbol of that name filling a square of the size around the point."""
    draw = SYMBOLS[name]
    if colour is None:
        draw(c, cx, cy, size)
    else:
        draw(c, cx, cy, size, colour)


def disc_symbol(name, disc, colour=None):
    """A painter: the symbol on a round disc that fills the frame."""
    def paint(c):
        r = min(c.w, c.h) / 2 - 2
        c.circle(c.w / 2, c.h / 2, r, disc, INK, 2)
        symbol(c, name, c.w / 2, c.h / 2, r * 1.35, colour)
    return paint


def tile_symbol(name, tile, colour=None, radius=8, disc=False):
    """A painter: the symbol on a rounded tile that fills the frame (on a darker disc, when asked)."""
    def paint(c):
        c.rect(2, 2, c.w - 4, c.h - 4, tile, INK, 2, radius=radius)
        c.rect(5, 5, c.w - 10, (c.h - 10) * 0.45, shade(tile, 1.15), None, radius=radius)
        if disc:
            c.circle(c.w / 2, c.h / 2, min(c.w, c.h) * 0.4, shade(tile, 0.6))
        symbol(c, name, c.w / 2, c.h / 2, min(c.w, c.h) * 0.7, colour)
    return paint


# --- towers -------------------------------------------------------------------------------------------------

def tower_picture(c, cx, cy, size, shape, colour):
    """A tower of the shape ("tall" archers, "hut" barracks, "rocket" artillery, "mage") standing in the box."""
    u = _u(size)
    ground = cy + 4.6 * u
    stone = shade(colour, 1.25)
    dark = shade(colour, 0.7)
    c.ellipse(cx, ground, 4.4 * u, 0.7 * u, (40, 32, 26, 120))
    if shape == "tall":
        c.rect(cx - 2.2 * u, cy - 2.6 * u, 4.4 * u, 7.2 * u, stone, INK, 0.3 * u)
        for k in range(3):
            c.rect(cx - 2.6 * u + k * 1.9 * u, cy - 3.8 * u, 1.4 * u, 1.4 * u, stone, INK, 0.25 * u)
        c.rect(cx - 0.5 * u, cy - 1.2 * u, 1.0 * u, 2.0 * u, INK)
        bow(c, cx + 2.8 * u, cy - 3.2 * u, size * 0.34)
    elif shape == "rocket":
        c.rect(cx - 3.2 * u, cy - 0.2 * u, 6.4 * u, 4.8 * u, stone, INK, 0.3 * u, radius=0.5 * u)
        c.polygon([(cx - 0.9 * u, cy), (cx - 0.9 * u, cy - 3.6 * u), (cx, cy - 5 * u), (cx + 0.9 * u, cy - 3.6 * u),
                   (cx + 0.9 * u, cy)], RED, INK, 0.25 * u)
        c.polygon([(cx - 0.9 * u, cy - 1 * u), (cx - 1.8 * u, cy), (cx - 0.9 * u, cy)], dark, INK, 0.15 * u)
        c.polygon([(cx + 0.9 * u, cy - 1 * u), (cx + 1.8 * u, cy), (cx + 0.9 * u, cy)], dark, INK, 0.15 * u)
    elif shape == "mage":
        c.polygon([(cx - 2.4 * u, ground), (cx - 1.6 * u, cy - 1.8 * u), (cx + 1.6 * u, cy - 1.8 * u),
                   (cx + 2.4 * u, ground)], stone, INK, 0.3 * u)
        c.circle(cx, cy - 3.2 * u, 1.6 * u, (240, 130, 240), INK, 0.25 * u)
        c.circle(cx - 0.5 * u, cy - 3.6 * u, 0.5 * u, LIGHT)
        c.rect(cx - 0.5 * u, cy + 1.6 * u, 1.0 * u, 2.0 * u, INK)
    else:
        c.polygon([(cx - 4 * u, ground), (cx - 4 * u, cy - 0.4 * u), (cx, cy - 4.2 * u), (cx + 4 * u, cy - 0.4 * u),
                   (cx + 4 * u, ground)], stone, INK, 0.3 * u)
        c.polygon([(cx - 4.6 * u, cy), (cx, cy - 4.8 * u), (cx + 4.6 * u, cy)], None, dark, 0.6 * u)
        c.rect(cx - 1.0 * u, ground - 2.6 * u, 2.0 * u, 2.6 * u, INK, radius=0.8 * u)
        shield(c, cx + 2.2 * u, cy + 0.8 * u, size * 0.26, shade(colour, 0.9))


def tower_portrait(shape, colour):
    """A painter: the tower standing on its coloured ground in a framed picture."""
    def paint(c):
        c.rect(2, 2, c.w - 4, c.h - 4, shade(colour, 0.45), INK, 2, radius=8)
        c.rect(4, c.h * 0.62, c.w - 8, c.h * 0.38 - 4, shade(colour, 0.6), None, radius=6)
        size = min(c.w, c.h * 0.8) * 0.82
        tower_picture(c, c.w / 2, c.h * 0.52, size, shape, colour)
    return paint


# --- faces --------------------------------------------------------------------------------------------------

SKIN = (236, 196, 160)

# Per hero (a word of its name): what tells its face apart.
FACES = {
    "veruk": "helmet", "asra": "hood", "tank": "visor", "dianyun": "dragon", "mammoth": "mammoth",
    "jigou": "beard", "murglun": "fish",
}


def face(c, cx, cy, size, kind, colour):
    """A hero's face in the box: a head with the headgear or features of its kind, in the hero's colour."""
    u = _u(size)
    skin = SKIN
    if kind == "dragon":
        skin = shade(colour, 1.3)
    elif kind == "fish":
        skin = (120, 180, 170)
    elif kind == "mammoth":
        skin = (150, 130, 120)
    c.rect(cx - 3.6 * u, cy + 2.6 * u, 7.2 * u, 2.4 * u, colour, INK, 0.3 * u, radius=1.2 * u)
    if kind == "mammoth":
        c.ellipse(cx, cy - 0.4 * u, 3.8 * u, 3.6 * u, skin, INK, 0.3 * u)
        for side in (-1, 1):
            c.ellipse(cx + side * 3.8 * u, cy - 0.6 * u, 1.6 * u, 2.4 * u, shade(skin, 0.85), INK, 0.25 * u)
            c.line([(cx + side * 1.2 * u, cy + 1.6 * u), (cx + side * 2.8 * u, cy + 3.4 * u),
                    (cx + side * 3.6 * u, cy + 2.2 * u)], BONE, 0.6 * u)
        c.line([(cx, cy + 0.6 * u), (cx, cy + 3.2 * u), (cx + 0.8 * u, cy + 4.2 * u)], shade(skin, 0.9), 1.1 * u)
        for side in (-1, 1):
            c.circle(cx + side * 1.4 * u, cy - 1 * u, 0.45 * u, INK)
        return
    c.ellipse(cx, cy - 0.2 * u, 3.0 * u, 3.4 * u, skin, INK, 0.3 * u)
    for side in (-1, 1):
        c.circle(cx + side * 1.1 * u, cy - 0.4 * u, 0.42 * u, INK)
    c.line([(cx - 0.9 * u, cy + 1.6 * u), (cx + 0.9 * u, cy + 1.6 * u)], shade(skin, 0.5), 0.3 * u)
    if kind == "helmet":
        c.polygon([(cx - 3.3 * u, cy - 0.6 * u), (cx - 3.0 * u, cy - 3.2 * u), (cx, cy - 4.4 * u),
                   (cx + 3.0 * u, cy - 3.2 * u), (cx + 3.3 * u, cy - 0.6 * u), (cx + 2.4 * u, cy - 1.6 * u),
                   (cx - 2.4 * u, cy - 1.6 * u)], STEEL, INK, 0.3 * u)
        c.line([(cx, cy - 4.4 * u), (cx, cy - 5.2 * u)], RED, 0.8 * u)
        c.line([(cx, cy - 1.6 * u), (cx, cy + 0.6 * u)], STEEL, 0.6 * u)
    elif kind == "hood":
        c.polygon([(cx - 3.8 * u, cy + 2.6 * u), (cx - 3.4 * u, cy - 2.6 * u), (cx, cy - 4.8 * u),
                   (cx + 3.4 * u, cy - 2.6 * u), (cx + 3.8 * u, cy + 2.6 * u), (cx + 2.8 * u, cy + 1 * u),
                   (cx + 2.6 * u, cy - 2 * u), (cx, cy - 3 * u), (cx - 2.6 * u, cy - 2 * u), (cx - 2.8 * u, cy + 1 * u)],
                  colour, INK, 0.3 * u)
        bow(c, cx + 4 * u, cy + 0.4 * u, size * 0.45)
    elif kind == "visor":
        c.rect(cx - 3.4 * u, cy - 4 * u, 6.8 * u, 4.4 * u, (120, 126, 136), INK, 0.3 * u, radius=1.4 * u)
        c.rect(cx - 2.4 * u, cy - 1.2 * u, 4.8 * u, 0.8 * u, INK)
        for x in (-2, 0, 2):
            c.circle(cx + x * u, cy - 2.8 * u, 0.3 * u, LIGHT)
    elif kind == "dragon":
        for side in (-1, 1):
            c.polygon([(cx + side * 1.6 * u, cy - 2.6 * u), (cx + side * 3.6 * u, cy - 5 * u),
                       (cx + side * 2.6 * u, cy - 2 * u)], BONE, INK, 0.25 * u)
        c.polygon([(cx - 1.6 * u, cy + 0.8 * u), (cx + 1.6 * u, cy + 0.8 * u), (cx, cy + 2.8 * u)],
                  shade(skin, 0.8), INK, 0.2 * u)
        bolt(c, cx + 3.8 * u, cy - 3.2 * u, size * 0.35)
    elif kind == "beard":
        c.polygon([(cx - 3 * u, cy + 0.4 * u), (cx + 3 * u, cy + 0.4 * u), (cx + 1.6 * u, cy + 4 * u), (cx, cy + 4.6 * u),
                   (cx - 1.6 * u, cy + 4 * u)], (150, 110, 70), INK, 0.3 * u)
        c.rect(cx - 3.2 * u, cy - 3.6 * u, 6.4 * u, 1.4 * u, shade(colour, 0.8), INK, 0.3 * u, radius=0.6 * u)
        hammer(c, cx + 4 * u, cy - 2 * u, size * 0.4)
    elif kind == "fish":
        for side in (-1, 1):
            c.polygon([(cx + side * 2.8 * u, cy - 1.6 * u), (cx + side * 4.6 * u, cy - 2.8 * u),
                       (cx + side * 4.2 * u, cy + 0.6 * u), (cx + side * 2.8 * u, cy + 0.4 * u)], colour, INK, 0.25 * u)
        c.polygon([(cx - 1 * u, cy - 3.4 * u), (cx, cy - 5.2 * u), (cx + 1 * u, cy - 3.4 * u)], colour, INK, 0.25 * u)
        wave(c, cx, cy + 4.2 * u, size * 0.4)
    else:
        c.polygon([(cx - 3.2 * u, cy - 0.8 * u), (cx - 2.6 * u, cy - 3.4 * u), (cx, cy - 4.0 * u), (cx + 2.6 * u, cy - 3.4 * u),
                   (cx + 3.2 * u, cy - 0.8 * u), (cx + 2 * u, cy - 2.4 * u), (cx - 2 * u, cy - 2.4 * u)],
                  shade(colour, 0.7), INK, 0.3 * u)


def face_kind(name):
    """The face of a hero by its name or stem; a hero the table does not know gets a plain one."""
    for word in name.lower().replace("_", " ").split():
        if word in FACES:
            return FACES[word]
    return "plain"


def hero_portrait(name, colour):
    """A painter: the hero's face in a framed picture of its colour."""
    def paint(c):
        c.rect(2, 2, c.w - 4, c.h - 4, shade(colour, 0.5), INK, 2, radius=8)
        c.circle(c.w / 2, c.h * 0.5, min(c.w, c.h) * 0.42, shade(colour, 0.75))
        face(c, c.w / 2, c.h * 0.5, min(c.w, c.h * 0.9) * 0.78, face_kind(name), colour)
    return paint


# --- pictures chosen by name --------------------------------------------------------------------------------

# Words of a skill's or power's name and the symbol that says them; the name's first word found wins.
WORD_SYMBOLS = (
    ("armour", "shield"), ("armor", "shield"), ("skin", "shield"), ("plating", "shield"), ("hull", "shield"),
    ("hide", "shield"), ("coat", "shield"), ("shield", "shield"), ("wall", "shield"),
    ("arrow", "bow"), ("quiver", "bow"), ("volley", "bow"), ("tips", "bow"), ("mark", "target"),
    ("eye", "target"), ("homing", "target"),
    ("storm", "bolt"), ("thunder", "bolt"), ("static", "bolt"), ("stormborn", "bolt"), ("lightning", "bolt"),
    ("chill", "snowflake"), ("ice", "snowflake"), ("frost", "snowflake"),
    ("tide", "wave"), ("whirlpool", "wave"), ("deluge", "wave"), ("coral", "wave"), ("scales", "wave"),
    ("magma", "flame"), ("fire", "flame"), ("brew", "potion"), ("heals", "potion"),
    ("bomb", "bomb"), ("bombs", "bomb"), ("blast", "burst"), ("bang", "burst"), ("burst", "burst"),
    ("shrapnel", "burst"), ("flak", "burst"), ("volatility", "burst"), ("strike", "bomb"), ("beam", "burst"),
    ("overclock", "gear"), ("overdrive", "gear"),
    ("soul", "ghost"), ("leech", "ghost"), ("shadow", "ghost"), ("veil", "ghost"), ("wisps", "ghost"),
    ("fog", "ghost"), ("drain", "ghost"), ("hex", "orb"), ("curse", "orb"), ("pact", "orb"), ("rift", "orb"),
    ("grave", "skull"), ("corpse", "skull"), ("risen", "skull"), ("dead", "skull"), ("bone", "skull"),
    ("unholy", "skull"),
    ("endurance", "heart"), ("wind", "heart"), ("regrowth", "heart"), ("vigour", "heart"), ("heart", "heart"),
    ("guard", "heart"), ("veteran", "heart"), ("feast", "heart"),
    ("trample", "boot"), ("stampede", "boot"), ("step", "boot"), ("tremor", "hammer"), ("mire", "boot"),
    ("cry", "swords"), ("rage", "swords"), ("warband", "swords"), ("rally", "swords"), ("champion", "swords"),
    ("cleave", "swords"), ("monks", "swords"), ("war", "swords"), ("reinforce", "swords"), ("bash", "shield"),
    ("spikes", "trident"), ("spiked", "trident"), ("stun", "hammer"), ("boomerang", "target"),
    ("eggs", "orb"), ("web", "target"), ("packs", "bag"), ("abundance", "coin"), ("poison", "potion"),
    ("slow", "hourglass"), ("focused", "target"), ("stout", "heart"), ("keen", "target"), ("light", "boot"),
    ("box", "bomb"), ("air", "bomb"), ("sorrow", "bow"),
)
FALLBACK_SYMBOLS = ("star", "sword", "shield", "orb", "bolt", "flame", "heart", "gear")


def symbol_for(name):
    """The symbol that says a name: by its words, else one of a few chosen by the name itself."""
    table = dict(WORD_SYMBOLS)
    for word in name.lower().replace("'", "").replace("-", " ").split():
        if word in table:
            return table[word]
    return FALLBACK_SYMBOLS[sum(ord(ch) for ch in name) % len(FALLBACK_SYMBOLS)]


def named_tile(name, colour, radius=8, at=0.5):
    """A painter: a rounded tile of the colour with the picture of the name, its middle at a share of the
    height (higher where the room writes a badge under it)."""
    def paint(c):
        c.rect(2, 2, c.w - 4, c.h - 4, colour, INK, 2, radius=radius)
        c.rect(5, 5, c.w - 10, (c.h - 10) * 0.4, shade(colour, 1.15), None, radius=radius)
        size = min(c.w, c.h) * 0.74
        c.circle(c.w / 2, c.h * at, size * 0.5, shade(colour, 0.6))
        symbol(c, symbol_for(name), c.w / 2, c.h * at, size * 0.82)
    return paint


def tower_disc(shape, colour):
    """A painter: the tower's picture on the build menu's round icon."""
    def paint(c):
        r = c.w / 2 - 2
        c.circle(c.w / 2, c.h / 2, r, (60, 44, 30), (230, 190, 60), 2.5)
        c.circle(c.w / 2, c.h / 2, r - 3, shade(colour, 0.55))
        tower_picture(c, c.w / 2, c.h / 2 - r * 0.08, r * 1.5, shape, colour)
    return paint


def emblem_portrait(shape, colour, emblem):
    """A painter: the tower standing on its ground with the emblem of what it does in a badge above it."""
    def paint(c):
        tower_portrait(shape, colour)(c)
        r = min(c.w, c.h) * 0.17
        cx, cy = c.w - r - 6, r + 6
        c.circle(cx, cy, r, shade(colour, 1.4), INK, max(1.5, r * 0.08))
        symbol(c, emblem, cx, cy, r * 1.5)
    return paint


def spider(c, cx, cy, size, colour=(60, 50, 70)):
    u = _u(size)
    for side in (-1, 1):
        for k in range(4):
            a = math.radians(-50 + k * 30)
            knee = (cx + side * 2.6 * u * math.cos(a), cy + 2.6 * u * math.sin(a) - 1.2 * u)
            foot = (cx + side * 4.6 * u * math.cos(a), cy + 4.6 * u * math.sin(a) + 1.0 * u)
            c.line([(cx, cy), knee, foot], INK, 0.45 * u)
    c.ellipse(cx, cy + 0.8 * u, 2.2 * u, 2.6 * u, colour, INK, 0.3 * u)
    c.circle(cx, cy - 1.8 * u, 1.4 * u, shade(colour, 1.3), INK, 0.3 * u)
    for side in (-1, 1):
        c.circle(cx + side * 0.6 * u, cy - 2.0 * u, 0.35 * u, RED)


def monster(c, cx, cy, size, colour=(90, 150, 80)):
    u = _u(size)
    c.ellipse(cx, cy + 0.6 * u, 4.2 * u, 3.8 * u, colour, INK, 0.35 * u)
    for side in (-1, 1):
        c.circle(cx + side * 1.5 * u, cy - 0.6 * u, 1.0 * u, LIGHT, INK, 0.2 * u)
        c.circle(cx + side * 1.5 * u, cy - 0.5 * u, 0.4 * u, INK)
    c.polygon([(cx - 2.4 * u, cy + 2 * u), (cx + 2.4 * u, cy + 2 * u), (cx + 1.6 * u, cy + 3.2 * u),
               (cx - 1.6 * u, cy + 3.2 * u)], INK)
    for x in (-1.4, 0, 1.4):
        c.polygon([(cx + (x - 0.4) * u, cy + 2 * u), (cx + (x + 0.4) * u, cy + 2 * u), (cx + x * u, cy + 2.8 * u)],
                  LIGHT)


def tree(c, cx, cy, size, colour=(70, 110, 60)):
    u = _u(size)
    c.rect(cx - 0.7 * u, cy + 1 * u, 1.4 * u, 3.6 * u, WOOD, INK, 0.25 * u)
    for dx, dy, r in ((-1.8, 0, 2.4), (1.8, 0, 2.4), (0, -2.2, 2.8)):
        c.circle(cx + dx * u, cy + dy * u, r * u, colour, INK, 0.3 * u)


def pagoda(c, cx, cy, size, colour=(200, 60, 50)):
    u = _u(size)
    for k, (w, y) in enumerate(((4.4, -1.6), (3.4, -3.8))):
        c.polygon([(cx - w * u, cy + y * u), (cx, cy + (y - 1.8) * u), (cx + w * u, cy + y * u)], colour, INK, 0.3 * u)
    c.rect(cx - 2.6 * u, cy - 1.6 * u, 5.2 * u, 5.8 * u, (230, 200, 140), INK, 0.3 * u)
    c.rect(cx - 0.8 * u, cy + 1.6 * u, 1.6 * u, 2.6 * u, INK)


def wagon(c, cx, cy, size, colour=(170, 120, 70)):
    u = _u(size)
    c.rect(cx - 4.2 * u, cy - 2 * u, 8.4 * u, 3.6 * u, colour, INK, 0.3 * u)
    c.ellipse(cx, cy - 2 * u, 4.2 * u, 2.6 * u, (230, 220, 190), INK, 0.3 * u)
    for side in (-1, 1):
        c.circle(cx + side * 2.6 * u, cy + 2.4 * u, 1.4 * u, WOOD, INK, 0.3 * u)


SYMBOLS.update({"spider": spider, "monster": monster, "tree": tree, "pagoda": pagoda, "wagon": wagon})
