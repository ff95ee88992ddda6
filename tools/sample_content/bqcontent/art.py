"""Flat-shape drawing in points: shapes with outlines, simple shading and DejaVu text labels.

A canvas is drawn at its final pixel scale times a supersampling factor and reduced afterwards, so the
SD (1 pixel per point) and HD (2 pixels per point) versions of a frame are each drawn sharp.
"""

import math

from PIL import Image, ImageDraw, ImageFont

FONT_DIR = "/usr/share/fonts/truetype/dejavu/"
FONTS = {
    "bold": FONT_DIR + "DejaVuSans-Bold.ttf",
    "regular": FONT_DIR + "DejaVuSans.ttf",
    "condensed": FONT_DIR + "DejaVuSansCondensed-Bold.ttf",
}
SUPERSAMPLE = 2

_font_cache = {}


def font(kind, pixels):
    key = (kind, pixels)
    if key not in _font_cache:
        _font_cache[key] = ImageFont.truetype(FONTS[kind], pixels)
    return _font_cache[key]


def rgba(colour):
    """(r, g, b) or (r, g, b, a) as an RGBA tuple."""
    return tuple(colour) if len(colour) == 4 else tuple(colour) + (255,)


def shade(colour, factor):
    """The colour made lighter (factor > 1) or darker (factor < 1), alpha kept."""
    colour = rgba(colour)
    if factor >= 1:
        mixed = [int(round(c + (255 - c) * (factor - 1))) for c in colour[:3]]
    else:
        mixed = [int(round(c * factor)) for c in colour[:3]]
    return tuple(max(0, min(255, c)) for c in mixed) + (colour[3],)


class Canvas:
    """A transparent drawing surface of w x h points; y grows downwards, as in the image."""

    def __init__(self, width, height, scale, supersample=SUPERSAMPLE):
        self.w = width
        self.h = height
        self.scale = scale
        self.k = scale * supersample
        self.supersample = supersample
        self.image = Image.new("RGBA", (int(round(width * self.k)), int(round(height * self.k))), (0, 0, 0, 0))
        self.draw = ImageDraw.Draw(self.image)

    def _p(self, x, y):
        return (x * self.k, y * self.k)

    def _w(self, width):
        return max(1, int(round(width * self.k)))

    def result(self):
        """The finished image at the canvas's scale."""
        if self.supersample == 1:
            return self.image
        return self.image.reduce(self.supersample)

    def fill(self, colour):
        self.draw.rectangle([0, 0, self.image.size[0], self.image.size[1]], fill=rgba(colour))

    def rect(self, x, y, w, h, fill=None, outline=None, width=1.0, radius=0.0):
        box = [x * self.k, y * self.k, (x + w) * self.k - 1, (y + h) * self.k - 1]
        self.draw.rounded_rectangle(box, radius=radius * self.k, fill=rgba(fill) if fill else None,
                                    outline=rgba(outline) if outline else None,
                                    width=self._w(width) if outline else 0)

    def ellipse(self, cx, cy, rx, ry, fill=None, outline=None, width=1.0):
        box = [(cx - rx) * self.k, (cy - ry) * self.k, (cx + rx) * self.k - 1, (cy + ry) * self.k - 1]
        self.draw.ellipse(box, fill=rgba(fill) if fill else None, outline=rgba(outline) if outline else None,
                          width=self._w(width) if outline else 0)

    def circle(self, cx, cy, r, fill=None, outline=None, width=1.0):
        self.ellipse(cx, cy, r, r, fill, outline, width)

    def polygon(self, points, fill=None, outline=None, width=1.0):
        scaled = [self._p(x, y) for x, y in points]
        self.draw.polygon(scaled, fill=rgba(fill) if fill else None, outline=rgba(outline) if outline else None,
                          width=self._w(width) if outline else 0)

    def line(self, points, colour, width=1.0, round_ends=True):
        scaled = [self._p(x, y) for x, y in points]
        self.draw.line(scaled, fill=rgba(colour), width=self._w(width), joint="curve")
        if round_ends:
            for x, y in (points[0], points[-1]):
                self.circle(x, y, width / 2.0, fill=colour)

    def star(self, cx, cy, outer, inner, points=5, fill=None, outline=None, width=1.0, turn=0.0):
        corners = []
        for i in range(points * 2):
            radius = outer if i % 2 == 0 else inner
            angle = math.pi * i / points - math.pi / 2 + turn
            corners.append((cx + radius * math.cos(angle), cy + radius * math.sin(angle)))
        self.polygon(corners, fill, outline, width)

    def text(self, x, y, text, size, colour=(255, 255, 255), outline=(0, 0, 0), stroke=1.0, kind="bold",
             anchor="mm"):
        """Text centred (by default) on a point; size is the font's height in points."""
        self.draw.text(self._p(x, y), text, fill=rgba(colour), font=font(kind, max(1, int(round(size * self.k)))),
                       anchor=anchor, stroke_width=self._w(stroke) if outline else 0,
                       stroke_fill=rgba(outline) if outline else None)

    def text_fitting(self, x, y, text, size, max_width, **options):
        """Text made smaller until it is at most max_width points wide."""
        while size > 4:
            probe = font(options.get("kind", "bold"), max(1, int(round(size * self.k))))
            left, _, right, _ = self.draw.textbbox((0, 0), text, font=probe)
            if (right - left) / self.k <= max_width:
                break
            size -= 0.5
        self.text(x, y, text, size, **options)


def render(width, height, scale, painter, supersample=SUPERSAMPLE):
    """The image of a painter (a function of a Canvas) at a scale (1 SD, 2 HD)."""
    canvas = Canvas(width, height, scale, supersample)
    painter(canvas)
    return canvas.result()
