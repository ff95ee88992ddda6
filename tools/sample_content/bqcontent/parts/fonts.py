"""Fonts under the names the game asks for, copied from Debian's fonts-dejavu-core, with its licence."""

FONT_DIR = "/usr/share/fonts/truetype/dejavu/"
LICENCE = "/usr/share/doc/fonts-dejavu-core/copyright"

# Game name -> DejaVu face. The CJK names get a small face: DejaVu has no CJK glyphs anyway.
FONTS = {
    "Comic_Book.ttf": "DejaVuSansCondensed-Bold.ttf",
    "ObelixPro.ttf": "DejaVuSerifCondensed-Bold.ttf",
    "NotoSansCJKjp-Black.otf": "DejaVuSansMono-Bold.ttf",
    "NotoSansCJKjp-Medium.otf": "DejaVuSansMono.ttf",
    "NotoSansCJKsc-Black.otf": "DejaVuSansMono-Bold.ttf",
}


def _read(path):
    with open(path, "rb") as handle:
        return handle.read()


def build(content):
    for name, face in sorted(FONTS.items()):
        content.tree.add("fonts/" + name, _read(FONT_DIR + face))
    content.tree.add("fonts/DejaVu-LICENSE.txt", _read(LICENCE))
