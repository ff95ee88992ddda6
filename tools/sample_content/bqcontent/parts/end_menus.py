"""The end-of-level menus: banner, gem counter, restart and exit buttons, the skeleton files of the three
victory screens and the defeat screen, the campaign's flag stars, and their sounds.

Skeleton files are written in game coordinates (y up) and turned into the file's y-down matrices here; every
part is centred on its skeleton's origin and placed by its matrix. Attach points sit where the menu code
expects them: the gems banner just under the title banner, the stars on the flag where the menu puts their
glows, the buttons below the stars, clear of the flag's tip.
"""

import math

from .. import audio
from ..art import shade
from .gui import GAME_BASE_LIST

SHEET = "end_game"
FOLDER = "Gameplay/Gui"
ANIMATION_FOLDER = "Animations/GUI/"
SOUND_LIST = "sounds_end_game.plist"
GROUPS = {0: "end_game_campaign", 1: "end_game_campaign_heroic", 2: "end_game_campaign_iron"}

INK = (30, 24, 20)
BANNER = (92, 58, 34)
GOLD = (246, 196, 46)
# Flat colours a picture of the menu is searched for.
STAR = (250, 222, 60)
FLAG = (40, 64, 160)
RESTART = (60, 160, 70)
EXIT = (190, 60, 50)
GEMS_BANNER = (70, 40, 100)
GEM = (90, 220, 230)

# Menu-space places (the menu's origin is its centre) the skeletons put their points at.
GEMS_BANNER_AT = (-20, -105)
# The buttons (84 high) hang below the campaign flag, whose tip reaches 208 under the menu's centre.
BUTTONS_Y = -262
BUTTONS_X = 110
# The menu puts its chains and buttons objects at (0, 86) and the campaign flag at (0, 92).
BUTTONS_OBJECT_Y = 86
FLAG_OBJECT_Y = 92
# Where the menu draws each star's glow (menu space): the stars land there.
STAR_GLOWS = {1: (-62, -148), 2: (2, -164), 3: (62, -148)}


# --- skeleton files ---------------------------------------------------------------------------------------

def place(sx=1.0, sy=1.0, dx=0.0, dy=0.0):
    """A part's file matrix: scaled about its centre, then moved by (dx, dy) in game coordinates."""
    return [round(sx, 4), 0, 0, round(sy, 4), round(dx, 2), round(-dy, 2)]


def point(name, x, y, alpha=1.0, index=0):
    """An attach point whose image of (1, 1) is (x, y) in game coordinates."""
    return {"name": name, "matrix": [1, 0, 0, 1, round(x - 1, 2), round(1 - y, 2)], "alpha": round(alpha, 3),
            "index": index}


def frame(duration, parts=(), points=()):
    return {"duration": duration, "events": [],
            "parts": [{"name": name, "matrix": matrix, "alpha": round(alpha, 3)} for name, matrix, alpha in parts],
            "attachPoints": list(points)}


def ease(t):
    return 1 - (1 - t) ** 2


def appear(part, x, y, steps=5, step=0.05, rise=40.0):
    """The part rises into place from below, fading in."""
    return [frame(step, [(part, place(dx=x, dy=y - rise * (1 - ease((i + 1) / steps))), (i + 1) / steps)])
            for i in range(steps)]


def bob(part, x, y, steps=4, step=0.15, height=4.0):
    return [frame(step, [(part, place(dx=x, dy=y + height * math.sin(2 * math.pi * i / steps)), 1)])
            for i in range(steps)]


def chains_frames():
    frames = []
    for i in range(6):
        drop = 240 * (1 - ease((i + 1) / 6))
        frames.append(frame(0.05, [("end_chain", place(dx=x, dy=120 + drop), 1) for x in (-200, 200)]))
    return frames


def buttons_frames():
    """The buttons drop from behind the banner into place and fade in."""
    frames = []
    target = BUTTONS_Y - BUTTONS_OBJECT_Y
    for i in range(6):
        t = ease((i + 1) / 6)
        y = -80 + (target + 80) * t
        frames.append(frame(0.05, points=[point("ButtonRestart", -BUTTONS_X, y, t, 0),
                                          point("ButtonExit", BUTTONS_X, y, t, 1)]))
    return frames


def gems_banner_frames(holder_y):
    x, y = GEMS_BANNER_AT[0], GEMS_BANNER_AT[1] - holder_y
    return [frame(0.05, points=[point("GemsBanner", x, y + 30 * (1 - ease((i + 1) / 5)), (i + 1) / 5)])
            for i in range(5)]


def burst_frames():
    return [frame(0.05, [("victory_burst", place(0.3 + 0.2 * i, 0.3 + 0.2 * i), 1 - i / 6)]) for i in range(6)]


def minion_animations():
    animations = []
    for number, part, x in ((1, "victory_minion_left", -230), (2, "victory_minion_right", 230)):
        animations.append({"name": "run_minion%d_appearence" % number, "frames": appear(part, x, 10)})
        animations.append({"name": "run_minion%d" % number, "frames": bob(part, x, 10)})
    return animations


def flag_frames():
    """The cloth unrolls downwards from the flag's origin; the star points are where the stars land."""
    stars = [point("star%d" % i, gx, gy - FLAG_OBJECT_Y, 1, i) for i, (gx, gy) in sorted(STAR_GLOWS.items())]
    frames = []
    for i in range(6):
        sy = 0.1 + 0.9 * ease((i + 1) / 6)
        frames.append(frame(0.08, [("victory_flag_cloth", place(1, sy, 0, -150 * sy), 1)], stars))
    return frames


def pop(part, x, y, steps=5, step=0.05):
    """The part grows past its size and settles."""
    scales = [0.4, 0.8, 1.15, 1.05, 1.0][:steps]
    return [frame(step, [(part, place(s, s, x, y), min(1.0, 0.4 + s))]) for s in scales]


def skeleton(parts, animations):
    return {"parts": [{"name": name, "offsetX": 0, "offsetY": 0} for name in parts], "partScaleCompensation": 1,
            "animations": animations}


def common_animations(holder_y):
    return [{"name": "run_chains", "frames": chains_frames()},
            {"name": "run_buttons", "frames": buttons_frames()},
            {"name": "run_gems_banner", "frames": gems_banner_frames(holder_y)}]


def victory_screen():
    animations = common_animations(75) + [{"name": "victory_effect", "frames": burst_frames()}] + minion_animations()
    animations += [{"name": "run_dizezu_appearence", "frames": pop("victory_dizezu", 0, 70)},
                   {"name": "run_dizezu", "frames": bob("victory_dizezu", 0, 70)},
                   {"name": "run_flag", "frames": flag_frames()}]
    return skeleton(["end_chain", "victory_burst", "victory_minion_left", "victory_minion_right", "victory_dizezu",
                     "victory_flag_cloth"], animations)


def fist_screen(iron):
    animations = common_animations(75) + [{"name": "victory_effect", "frames": burst_frames()}] + minion_animations()
    animations.append({"name": "run_fist_appearence", "frames": pop("victory_fist", 0, 60)})
    parts = ["end_chain", "victory_burst", "victory_minion_left", "victory_minion_right", "victory_fist"]
    if iron:
        shine = [frame(0.06, [("victory_fist", place(dx=0, dy=60), 1), ("victory_fist_shine", place(s, s, 18, 80), a)])
                 for s, a in ((0.5, 0.5), (1.0, 1.0), (1.2, 0.7), (0.8, 0.3))]
        animations.append({"name": "run_fist_shine", "frames": shine})
        animations.append({"name": "run_ribbon_front", "frames": appear("victory_ribbon_front", 0, -100, rise=20)})
        parts += ["victory_fist_shine", "victory_ribbon_front"]
    else:
        animations.append({"name": "run_ribbons_front_appearence",
                           "frames": appear("victory_ribbons_front", 0, -100, rise=20)})
        parts.append("victory_ribbons_front")
    return skeleton(parts, animations)


def defeat_screen():
    demon_x, demon_y = 170, 60
    tremble = [frame(0.05, [("defeat_demon", place(dx=demon_x + dx, dy=demon_y), 1)]) for dx in (-2, 2, -1, 1)]
    blink = [frame(0.08, [("defeat_demon", place(dx=demon_x, dy=demon_y), 1),
                          ("defeat_demon_eyes_closed", place(dx=demon_x, dy=demon_y + 12), 1)]) for _ in range(3)]
    animations = common_animations(50) + [
        {"name": "run_appearence", "frames": appear("defeat_dizezu", 0, 80)},
        {"name": "run_dizezu", "frames": bob("defeat_dizezu", 0, 80, height=2)},
        {"name": "run_demon_appearence", "frames": appear("defeat_demon", demon_x, demon_y, steps=6)},
        {"name": "run_tremble", "frames": tremble},
        {"name": "run_blink", "frames": blink},
    ]
    return skeleton(["end_chain", "defeat_dizezu", "defeat_demon", "defeat_demon_eyes_closed"], animations)


# --- frames -------------------------------------------------------------------------------------------------

def level_end_banner(c):
    c.rect(0, 0, c.w, c.h, shade(BANNER, 0.6), radius=14)
    c.rect(4, 4, c.w - 8, c.h - 8, BANNER, shade(GOLD, 0.8), 3, radius=12)


def round_button(colour, symbol):
    def paint(c):
        cx, cy, r = c.w / 2, c.h / 2, c.w / 2 - 2
        c.circle(cx, cy, r, shade(colour, 0.6))
        c.circle(cx, cy, r - 4, colour)
        if symbol == "restart":
            c.circle(cx, cy, r * 0.45, None, (250, 250, 240), 6)
            c.polygon([(cx + r * 0.25, cy - r * 0.7), (cx + r * 0.7, cy - r * 0.45), (cx + r * 0.25, cy - r * 0.2)],
                      (250, 250, 240))
        else:
            c.rect(cx - r * 0.35, cy - r * 0.45, r * 0.5, r * 0.9, None, (250, 250, 240), 5)
            c.polygon([(cx, cy - r * 0.2), (cx + r * 0.55, cy), (cx, cy + r * 0.2)], (250, 250, 240))
    return paint


def gems_banner(c):
    """Only the frame's upper part is a plate: the counter stands on it, right of the gem icon, and the stars
    under it stay in sight."""
    c.rect(50, 0, 180, 60, shade(GEMS_BANNER, 0.6), radius=10)
    c.rect(53, 3, 174, 54, GEMS_BANNER, radius=8)


def gem(c):
    cx = c.w / 2
    c.polygon([(cx, 2), (c.w - 3, c.h * 0.4), (cx, c.h - 2), (3, c.h * 0.4)], GEM, shade(GEM, 0.5), 1.5)
    c.polygon([(cx, 2), (c.w - 3, c.h * 0.4), (cx, c.h * 0.4)], shade(GEM, 1.3))


def gem_shadow(c):
    c.ellipse(c.w / 2, c.h / 2, c.w / 2 - 1, c.h / 2 - 1, (0, 0, 0, 110))


def soft_glow(colour):
    def paint(c):
        for i in range(10):
            c.ellipse(c.w / 2, c.h / 2, c.w / 2 * (1 - i / 10), c.h / 2 * (1 - i / 10), colour + (14 + 10 * i,))
    return paint


def star(scale, alpha=255):
    def paint(c):
        r = (c.w / 2 - 2) * scale
        c.star(c.w / 2, c.h / 2, r, r * 0.5, fill=STAR + (alpha,), outline=shade(STAR, 0.6)[:3] + (alpha,), width=1.5)
    return paint


def sparkles(step, steps):
    def paint(c):
        t = (step + 1) / steps
        for k in range(8):
            a = 2 * math.pi * k / 8
            d = 8 + (c.w / 2 - 10) * t
            c.circle(c.w / 2 + d * math.cos(a), c.h / 2 + d * math.sin(a), 3 * (1 - t) + 1,
                     (255, 250, 200, int(255 * (1 - t * 0.8))))
    return paint


def hand(c):
    c.ellipse(c.w / 2, c.h * 0.6, c.w * 0.4, c.h * 0.35, (120, 150, 90), INK, 2)
    for k in range(4):
        x = c.w * (0.2 + 0.2 * k)
        c.rect(x - 5, 4, 10, c.h * 0.4, (120, 150, 90), INK, 1.5, radius=5)


def chain(c):
    for k in range(int(c.h // 16)):
        c.ellipse(c.w / 2, 8 + 16 * k, c.w / 2 - 2, 8, None, (150, 150, 160), 3)


def burst(c):
    for k in range(12):
        a = 2 * math.pi * k / 12
        c.polygon([(c.w / 2, c.h / 2), (c.w / 2 + c.w / 2 * math.cos(a - 0.08), c.h / 2 + c.h / 2 * math.sin(a - 0.08)),
                   (c.w / 2 + c.w / 2 * math.cos(a + 0.08), c.h / 2 + c.h / 2 * math.sin(a + 0.08))],
                  (255, 240, 160, 180))


def figure(body, kind):
    """A round character told apart by its looks: the dark lord ("lord": horns, crown and cape), a minion
    ("minion": pointed ears and a spear) or the beaten demon ("beaten": horns and crossed-out eyes)."""
    def paint(c):
        cx, head_y, head_r = c.w / 2, c.h * 0.3, c.w * 0.26
        if kind == "lord":
            c.polygon([(cx - c.w * 0.46, c.h - 3), (cx - c.w * 0.2, c.h * 0.45), (cx + c.w * 0.2, c.h * 0.45),
                       (cx + c.w * 0.46, c.h - 3)], shade(body, 0.55), INK, 2)
        c.ellipse(cx, c.h * 0.64, c.w / 2 - 8, c.h * 0.34, body, INK, 2)
        if kind == "minion":
            c.line([(c.w * 0.86, c.h * 0.96), (c.w * 0.86, c.h * 0.12)], (150, 100, 56), 3)
            c.polygon([(c.w * 0.80, c.h * 0.16), (c.w * 0.86, c.h * 0.02), (c.w * 0.92, c.h * 0.16)], (210, 214, 222),
                      INK, 1)
            for side in (-1, 1):
                c.polygon([(cx + side * head_r * 0.7, head_y - head_r * 0.3), (cx + side * head_r * 1.7, head_y - head_r),
                           (cx + side * head_r * 0.9, head_y + head_r * 0.3)], shade(body, 1.2), INK, 1.5)
        else:
            for side in (-1, 1):
                c.polygon([(cx + side * head_r * 0.5, head_y - head_r * 0.7), (cx + side * head_r * 1.2, head_y - head_r * 1.9),
                           (cx + side * head_r * 0.95, head_y - head_r * 0.3)], (236, 228, 210), INK, 1.5)
        c.circle(cx, head_y, head_r, shade(body, 1.2), INK, 2)
        for side in (-1, 1):
            x, y = cx + side * head_r * 0.38, head_y - head_r * 0.1
            if kind == "beaten":
                c.line([(x - 3, y - 3), (x + 3, y + 3)], INK, 1.5)
                c.line([(x - 3, y + 3), (x + 3, y - 3)], INK, 1.5)
            else:
                c.circle(x, y, 3, (255, 240, 120) if kind == "lord" else (255, 255, 255), INK, 1)
        mouth = head_y + head_r * 0.45
        if kind == "beaten":
            c.line([(cx - head_r * 0.35, mouth + 2), (cx, mouth - 1), (cx + head_r * 0.35, mouth + 2)], INK, 1.5)
        else:
            c.line([(cx - head_r * 0.35, mouth - 1), (cx, mouth + 2), (cx + head_r * 0.35, mouth - 1)], INK, 1.5)
        if kind == "beaten":
            # A bump and a plaster on the beaten head.
            c.circle(cx - head_r * 0.5, head_y - head_r * 0.75, head_r * 0.28, (220, 90, 80), INK, 1)
            c.rect(cx + head_r * 0.1, head_y - head_r * 0.95, head_r * 0.7, head_r * 0.3, (246, 236, 210), INK, 1)
        if kind == "lord":
            crown = head_y - head_r * 0.85
            c.polygon([(cx - head_r * 0.6, crown + 4), (cx - head_r * 0.6, crown - 6), (cx - head_r * 0.3, crown - 1),
                       (cx, crown - 9), (cx + head_r * 0.3, crown - 1), (cx + head_r * 0.6, crown - 6),
                       (cx + head_r * 0.6, crown + 4)], (246, 200, 50), INK, 1.5)
    return paint


def flag_cloth(c):
    c.rect(0, 0, c.w, c.h - 30, FLAG)
    c.polygon([(0, c.h - 31), (c.w, c.h - 31), (c.w / 2, c.h)], FLAG)
    c.rect(0, 0, c.w, 8, shade(FLAG, 0.6))


def fist(c):
    c.rect(10, 30, c.w - 20, c.h - 40, (200, 150, 110), INK, 2.5, radius=16)
    for k in range(4):
        c.rect(14 + k * (c.w - 28) / 4, 10, (c.w - 28) / 4 - 2, 32, (210, 160, 120), INK, 2, radius=8)


def shine(c):
    c.star(c.w / 2, c.h / 2, c.w / 2 - 2, c.w / 8, points=4, fill=(255, 255, 255, 230))


def ribbon(colour):
    def paint(c):
        c.polygon([(0, 0), (c.w, 0), (c.w - 20, c.h / 2), (c.w, c.h), (0, c.h), (20, c.h / 2)], colour, INK, 2)
    return paint


def eyes_closed(c):
    c.line([(4, c.h / 2), (c.w / 2 - 4, c.h / 2)], INK, 3)
    c.line([(c.w / 2 + 4, c.h / 2), (c.w - 4, c.h / 2)], INK, 3)


STAR_FRAMES = 6
PARTICLE_FRAMES = 8


def frames(sheet):
    sheet.add("level_end_banner.png", 480, 130, level_end_banner)
    sheet.add("defeat_screen_buttons_0002.png", 84, 84, round_button(RESTART, "restart"))
    sheet.add("defeat_screen_buttons_0004.png", 84, 84, round_button(EXIT, "exit"))
    sheet.add("gems_banner.png", 260, 120, gems_banner)
    sheet.add("gems_banner_icon.png", 34, 38, gem)
    sheet.add("gems_banner_icon_shadow.png", 44, 26, gem_shadow)
    sheet.add("victory_screen_glow.png", 300, 160, soft_glow((255, 240, 150)))
    sheet.add("victory_screen_star_glow.png", 90, 90, soft_glow((255, 250, 200)))
    sheet.add("defeat_screen_hand.png", 80, 90, hand)
    # Skeleton parts.
    sheet.add("end_chain.png", 16, 240, chain)
    sheet.add("victory_burst.png", 160, 160, burst)
    sheet.add("victory_minion_left.png", 56, 64, figure((200, 80, 60), "minion"))
    sheet.add("victory_minion_right.png", 56, 64, figure((200, 120, 40), "minion"))
    sheet.add("victory_dizezu.png", 90, 100, figure((150, 40, 40), "lord"))
    sheet.add("victory_flag_cloth.png", 200, 300, flag_cloth)
    sheet.add("victory_fist.png", 100, 110, fist)
    sheet.add("victory_fist_shine.png", 60, 60, shine)
    sheet.add("victory_ribbons_front.png", 600, 50, ribbon((170, 30, 40)))
    sheet.add("victory_ribbon_front.png", 600, 40, ribbon((60, 60, 70)))
    sheet.add("defeat_dizezu.png", 90, 100, figure((110, 50, 90), "lord"))
    sheet.add("defeat_demon.png", 90, 90, figure((90, 30, 30), "beaten"))
    sheet.add("defeat_demon_eyes_closed.png", 40, 12, eyes_closed)
    # The star lands from big and faint to its size; its sparkles spread and fade.
    for i in range(STAR_FRAMES):
        t = (i + 1) / STAR_FRAMES
        sheet.add("victory_star_%04d.png" % (i + 1), 48, 48, star(1.6 - 0.6 * t if i < STAR_FRAMES - 1 else 1.0,
                                                                  int(120 + 135 * t)))
    for i in range(PARTICLE_FRAMES):
        sheet.add("victory_star_particles_%04d.png" % (i + 1), 96, 96, sparkles(i, PARTICLE_FRAMES))


# --- sounds -------------------------------------------------------------------------------------------------

C5, E5, G5, C6 = 523.25, 659.25, 783.99, 1046.50
A3, F3, D3 = 220.00, 174.61, 146.83


def sounds(content):
    table = content.sounds
    folder = ("end_game",)
    table.add("victory", audio.sequence([audio.tone([C5], 0.12, 0.4), audio.tone([E5], 0.12, 0.4),
                                         audio.tone([G5], 0.12, 0.4), audio.tone([C5, E5, G5, C6], 0.5, 0.4)]),
              "Fx/Levels", folder)
    table.add("defeat", audio.sequence([audio.tone([A3], 0.25, 0.4), audio.tone([F3], 0.25, 0.4),
                                        audio.tone([D3], 0.6, 0.4, sweep=0.8)]), "Fx/Levels", folder)
    table.add("gems_loop", audio.sequence([audio.tone([1500.0 + 120 * k], 0.05, 0.3) for k in range(12)]),
              "Fx/Levels", folder)
    table.add("gems_loop_end", audio.tone([2093.0], 0.2, 0.35), "Fx/Levels", folder)
    table.add("victory_flag", audio.noise(0.4, 0.3, seed=59, smooth=0.6), "Fx/Levels", folder)
    table.add("victory_stars", audio.tone([G5, C6], 0.25, 0.35), "Fx/Levels", folder)
    table.add("victory_stars_3", audio.tone([C6, 1318.5, 1568.0], 0.45, 0.35), "Fx/Levels", folder)
    for name in ("victory", "defeat", "gems_loop", "gems_loop_end", "victory_flag", "victory_stars",
                 "victory_stars_3"):
        content.sound_list(SOUND_LIST)[name] = True


def build(content):
    sheet = content.sheet(SHEET, FOLDER)
    frames(sheet)
    content.plist(ANIMATION_FOLDER + "victory_screen_animations.plist", victory_screen())
    content.plist(ANIMATION_FOLDER + "victory_screen_heroic_animations.plist", fist_screen(False))
    content.plist(ANIMATION_FOLDER + "victory_screen_iron_animations.plist", fist_screen(True))
    content.plist(ANIMATION_FOLDER + "defeat_screen_animations.plist", defeat_screen())
    # Frame animations keep their short names (after the last underscore) on the star objects.
    content.plist(ANIMATION_FOLDER + "victory_screen_star_animations.plist", {"animations": {
        "victory_star_victoryStar%d" % i: {"prefix": "victory_star", "fromIndex": 1, "toIndex": STAR_FRAMES}
        for i in (1, 2, 3)}})
    content.plist(ANIMATION_FOLDER + "victory_screen_star_particles_animations.plist", {"animations": {
        "victory_star_particles_run": {"prefix": "victory_star_particles", "fromIndex": 1,
                                       "toIndex": PARTICLE_FRAMES}}})
    sounds(content)

    skeletons = {0: "victory_screen", 1: "victory_screen_heroic", 2: "victory_screen_iron"}
    for mode, group in sorted(GROUPS.items()):
        animations = [skeletons[mode] + "_animations.plist", "defeat_screen_animations.plist"]
        if mode == 0:
            animations += ["victory_screen_star_animations.plist", "victory_screen_star_particles_animations.plist"]
        content.asset_group(GAME_BASE_LIST, (group,), textures=[SHEET], animations=animations, sounds=[SOUND_LIST])
