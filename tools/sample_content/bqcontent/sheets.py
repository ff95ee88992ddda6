"""Sprite sheets: frames drawn by painters, packed on shelves, written for SD and twice the pixels for HD.

The frame list is the layout the engine's sprite-frame cache reads as format 2: per frame its rectangle in
the texture ("frame", pixels), no trim ("offset" {0,0}, "sourceSize" the frame size), never rotated.
"""

from PIL import Image

from . import art, plist, png

SCALES = {"SD": 1, "HD": 2}
WIDTHS = (64, 128, 256, 512, 1024, 2048)


def _extrude(sheet, x, y, w, h, pad):
    """Copies a frame's outer rows and columns into the padding round it (pixels): a frame stretched far
    (a one-colour tile scaled to the screen) then samples its own edge, not the sheet's clear space."""
    nearest = Image.NEAREST
    sheet.paste(sheet.crop((x, y, x + 1, y + h)).resize((pad, h), nearest), (x - pad, y))
    sheet.paste(sheet.crop((x + w - 1, y, x + w, y + h)).resize((pad, h), nearest), (x + w, y))
    sheet.paste(sheet.crop((x - pad, y, x + w + pad, y + 1)).resize((w + 2 * pad, pad), nearest), (x - pad, y - pad))
    sheet.paste(sheet.crop((x - pad, y + h - 1, x + w + pad, y + h)).resize((w + 2 * pad, pad), nearest),
                (x - pad, y + h))


class Frame:
    def __init__(self, name, width, height, painter, extrude=False):
        if not name.endswith(".png"):
            raise ValueError("frame names end in .png: " + name)
        if int(width) != width or int(height) != height or width <= 0 or height <= 0:
            raise ValueError("frame %s needs a whole, positive size in points" % name)
        self.name = name
        self.width = int(width)
        self.height = int(height)
        self.painter = painter
        # Stretched frames repeat their edge pixels into the padding.
        self.extrude = extrude
        self.x = 0
        self.y = 0


class SpriteSheet:
    """One sheet: BQ7/Sprites/<SD|HD>/<folder>/<name>.plist with its texture <name>.png beside it."""

    def __init__(self, name, folder, padding=2, supersample=art.SUPERSAMPLE):
        if "." in name:
            raise ValueError("a sheet name has no dot (its texture is the name cut at the first dot): " + name)
        self.name = name
        self.folder = folder
        self.padding = padding
        # Very large pictures (the world map) are drawn without supersampling to keep the memory in bounds.
        self.supersample = supersample
        self.frames = []

    @property
    def plist_name(self):
        return self.name + ".plist"

    def add(self, name, width, height, painter, extrude=False):
        if any(frame.name == name for frame in self.frames):
            raise ValueError("frame %s twice in sheet %s" % (name, self.name))
        if extrude and self.padding == 0:
            raise ValueError("frame %s cannot be extruded in sheet %s, which has no padding" % (name, self.name))
        self.frames.append(Frame(name, width, height, painter, extrude))
        return name

    def frame_names(self):
        return sorted(frame.name for frame in self.frames)

    def _pack(self, width):
        """Shelf packing at a sheet width in points; the sheet's height, or None when a frame is too wide."""
        pad = self.padding
        x = y = shelf = 0
        for frame in sorted(self.frames, key=lambda f: (-f.height, -f.width, f.name)):
            if frame.width + 2 * pad > width:
                return None
            if x + frame.width + 2 * pad > width:
                y += shelf
                x = shelf = 0
            frame.x = x + pad
            frame.y = y + pad
            x += frame.width + 2 * pad
            shelf = max(shelf, frame.height + 2 * pad)
        return y + shelf

    def layout(self):
        """Chooses the sheet size with the least area; returns (width, height) in points."""
        best = None
        for width in WIDTHS:
            height = self._pack(width)
            if height is None:
                continue
            height = (height + 3) // 4 * 4
            if best is None or width * height < best[0] * best[1]:
                best = (width, height)
        if best is None:
            raise ValueError("sheet %s has a frame wider than %d points" % (self.name, WIDTHS[-1]))
        if self.padding == 0 and len(self.frames) == 1:
            best = (self.frames[0].width, self.frames[0].height)
        self._pack(best[0])
        return best

    def write(self, tree):
        width, height = self.layout()
        # A picture alone in its sheet is the sheet: no second copy of a large picture.
        alone = self.padding == 0 and len(self.frames) == 1
        for kind, scale in SCALES.items():
            sheet = None if alone else Image.new("RGBA", (width * scale, height * scale), (0, 0, 0, 0))
            frames = {}
            for frame in sorted(self.frames, key=lambda f: f.name):
                image = art.render(frame.width, frame.height, scale, frame.painter, self.supersample)
                if alone:
                    sheet = image
                else:
                    sheet.paste(image, (frame.x * scale, frame.y * scale))
                w, h = frame.width * scale, frame.height * scale
                if frame.extrude and not alone:
                    _extrude(sheet, frame.x * scale, frame.y * scale, w, h, self.padding * scale)
                frames[frame.name] = {
                    "frame": "{{%d,%d},{%d,%d}}" % (frame.x * scale, frame.y * scale, w, h),
                    "offset": "{0,0}",
                    "rotated": False,
                    "sourceSize": "{%d,%d}" % (w, h),
                }
            metadata = {"format": 2, "size": "{%d,%d}" % (width * scale, height * scale),
                        "textureFileName": self.name + ".png"}
            base = "Sprites/%s/%s/%s" % (kind, self.folder, self.name)
            tree.add(base + ".png", png.encode(sheet))
            tree.add(base + ".plist", plist.dumps({"frames": frames, "metadata": metadata}))
