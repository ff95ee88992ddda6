"""The effects ground (level 103) and the commons entries of the one-shot effect objects every level may use:
explosions, blood, feedback marks, teleport flashes, decals, particles and the defence point.

The proving ground places one effect of each of those keys at load, spread over a plain field beside one
straight road, and lets them play out: most go within a few seconds, the defence point stays on its last
frame. Its explosion leaves a crater on the decals, a grunt of the enemy army and a pop; one effect plays a
delayed effect of its own, one decal appears late and one particle appears late, grows and fades.

Coordinates are level points, y up, 1024 x 768 like the stage.
"""

from ..art import shade
from .gui import GAME_LIST
from .modifier_ground import ROAD, ROAD_HALF_WIDTH, ROAD_Y, point, road
from .settings import settings_file
from .towers import INK

LEVEL = 103
# Under this name too the level runner finds the level.
NAME = "effects ground"
STAGE_W, STAGE_H = 1024, 768
SHEET = "stage_%d" % LEVEL
EFFECTS_SHEET = "effects_common"
GRASS = (128, 146, 98)

# Animated effects: key -> (frames, size, colour, animation names of the file).
ANIMATED = {
    "fx_with_animation": (6, (64, 64), (120, 200, 255), ("run",)),
    "explosion_normal": (6, (96, 96), (255, 160, 40), ("run",)),
    "explosion_fragment": (4, (48, 48), (230, 120, 60), ("run",)),
    "fx_blood": (4, (40, 40), (170, 20, 20), ("red", "green")),
    "fx_unit_explode_small": (5, (56, 56), (250, 210, 90), ("run",)),
    "teleport": (6, (64, 80), (170, 110, 255), ("run",)),
    "defense_point": (4, (48, 64), (90, 160, 230), ("run",)),
}
BLOOD_COLOURS = {"red": (170, 20, 20), "green": (60, 150, 40)}

# The ground's objects: commons type, position and what the entry adds to its template.
CRATER_AND_GRUNT = [{"type": "decal_crater", "layer": "decals"},
                    {"is_unit": True, "unit": "grunt", "army": 0, "walkDir": 0}]
PLACED = (
    ("fx_with_animation", (120, 600), {"destroy_with_duration": 1.0,
                                       "fx_with_delay": {"type": "decal_hole", "layer": "decals", "add_delay": 1.0}}),
    ("explosion_normal", (300, ROAD_Y), {"fx": CRATER_AND_GRUNT, "pop": {"type": "pop", "chance": 1}}),
    ("explosion_fragment", (240, 600), {}),
    ("fx_blood", (360, 600), {"subtype": "purple"}),
    ("rally_feedback", (480, 600), {}),
    ("error_feedback", (600, 600), {}),
    ("confirm_feedback", (720, 600), {}),
    ("fx_sell_tower", (840, 600), {}),
    ("fx_upgrade_tower", (960, 600), {}),
    ("fx_unit_explode_small", (120, 170), {}),
    ("teleport", (240, 170), {}),
    ("decal_crater", (360, 170), {}),
    ("decal_arrow", (480, 170), {"delay_appear": 1.0}),
    ("decal_arrow_hero", (600, 170), {}),
    ("decal_blood", (720, 170), {"subtype": "2"}),
    ("decal_hole", (840, 170), {}),
    ("bolt_particle", (960, 170), {}),
    ("fx_scale_fadeout", (540, 260), {"delay_to_appear": 0.5}),
    ("defense_point", (700, ROAD_Y + 90), {"destroy_after_anim": False}),
)


# --- frames ------------------------------------------------------------------------------------------------

def burst(index, frames, colour):
    """A flash that swells and thins out."""
    def paint(c):
        progress = (index + 1) / frames
        radius = (min(c.w, c.h) / 2 - 3) * (0.35 + 0.65 * progress)
        alpha = int(240 * (1.0 - 0.7 * progress))
        c.circle(c.w / 2, c.h / 2, radius, colour + (alpha,), shade(colour, 0.6)[:3] + (alpha,), 2)
        c.star(c.w / 2, c.h / 2, radius * 0.7, radius * 0.3, points=6, fill=(255, 245, 200, alpha), turn=index * 0.3)
    return paint


def beam(index, frames, colour):
    """The teleport's column of light, narrowing as it ends."""
    def paint(c):
        width = (c.w / 2 - 4) * (1.0 - index / frames)
        c.ellipse(c.w / 2, c.h - 8, c.w / 2 - 4, 6, colour + (160,))
        c.rect(c.w / 2 - width / 2, 4, max(2, width), c.h - 12, colour + (140,), None, radius=4)
    return paint


def banner_post(index, frames, colour):
    """The defence point: a post whose pennant unfurls."""
    def paint(c):
        cx = c.w / 2 - 8
        c.rect(cx - 2, 6, 4, c.h - 8, (110, 80, 50), INK, 1)
        length = 8 + 22 * (index + 1) / frames
        c.polygon([(cx + 2, 8), (cx + 2 + length, 14), (cx + 2, 22)], colour, INK, 1)
    return paint


def mark(colour, symbol):
    """A round ground mark: the rally point, a crater, a hole."""
    def paint(c):
        c.ellipse(c.w / 2, c.h / 2, c.w / 2 - 2, c.h / 2 - 2, colour, shade(colour, 0.6), 2)
        if symbol == "cross":
            c.line([(c.w * 0.3, c.h * 0.3), (c.w * 0.7, c.h * 0.7)], INK, 2)
            c.line([(c.w * 0.7, c.h * 0.3), (c.w * 0.3, c.h * 0.7)], INK, 2)
        elif symbol == "dark":
            c.ellipse(c.w / 2, c.h / 2, c.w / 4, c.h / 4, shade(colour, 0.3))
    return paint


def stuck_arrow(colour):
    def paint(c):
        c.line([(4, c.h - 4), (c.w - 8, 8)], (120, 90, 60), 2)
        c.polygon([(c.w - 12, 6), (c.w - 2, 2), (c.w - 6, 12)], colour, INK, 1)
    return paint


def spark(c):
    c.star(c.w / 2, c.h / 2, c.w / 2 - 1, c.w / 5, points=4, fill=(255, 250, 170), outline=(230, 180, 40))


def painter_of(key, index, frames, colour):
    if key == "teleport":
        return beam(index, frames, colour)
    if key == "defense_point":
        return banner_post(index, frames, colour)
    return burst(index, frames, colour)


def effect_frames(content, sheet):
    """The animated effects' frames and animation files, and the frames of the single-frame ones."""
    files = []
    for key, (frames, size, colour, names) in sorted(ANIMATED.items()):
        animations = {}
        for name in names:
            prefix = "%s_%s" % (key, name)
            tint = BLOOD_COLOURS.get(name, colour)
            for index in range(frames):
                sheet.add("%s_%04d.png" % (prefix, index + 1), size[0], size[1], painter_of(key, index, frames, tint))
            animations[prefix] = {"prefix": prefix, "fromIndex": 1, "toIndex": frames}
        file = key + "_anim.plist"
        content.plist("Animations/Fx/" + file, {"animations": animations})
        files.append(file)
    sheet.add("rally_feedback.png", 40, 24, mark((240, 220, 120), "cross"))
    sheet.add("decal_crater.png", 72, 40, mark((110, 90, 70), "dark"))
    sheet.add("decal_hole.png", 48, 28, mark((70, 60, 50), "dark"))
    sheet.add("decal_arrow.png", 32, 32, stuck_arrow((200, 200, 210)))
    sheet.add("decal_arrow_hero.png", 32, 32, stuck_arrow((240, 200, 60)))
    sheet.add("effect_spark.png", 24, 24, spark)
    return files


def commons_entries(content):
    commons = settings_file(content, "commons_settings.plist")

    def animated(key, **extra):
        entry = {"key": key, "animations": {"animations_file": key + "_anim.plist"}}
        entry.update(extra)
        commons[key] = entry

    animated("fx_with_animation")
    animated("explosion_normal", fadeout=0.3)
    animated("explosion_fragment", fadeout=0.3, scale_to={"duration": 0.3, "to": 1.5})
    animated("fx_blood", subtype_default="red")
    animated("fx_unit_explode_small")
    animated("teleport", fadeout=0.2)
    animated("defense_point")
    commons["rally_feedback"] = {"key": "rally_feedback", "layer": "decals", "single_frame": "rally_feedback.png",
                                 "destroy_with_duration": 0.4, "fadeout": 0.2}
    for key, delay, fadeout in (("decal_crater", 3.0, 1.0), ("decal_arrow", 2.0, 0.5),
                                ("decal_arrow_hero", 2.0, 0.5), ("decal_hole", 2.0, 1.0)):
        commons[key] = {"key": key, "layer": "decals", "single_frame": key + ".png", "delay": delay,
                        "fadeout": fadeout}
    commons["bolt_particle"] = {"key": "bolt_particle", "layer": "top", "single_frame": "effect_spark.png",
                                "scale": [{"delay": 0, "duration": 0.5, "factor": 2.0, "init_scale": 0.5}],
                                "fadeout": {"delay": 0.3, "duration": 0.5, "final": 0}}
    commons["fx_scale_fadeout"] = {"key": "fx_scale_fadeout", "layer": "top", "single_frame": "effect_spark.png",
                                   "scale": {"delay": 0, "duration": 0.6, "initX": 0.5, "initY": 0.5, "factor": 1.5,
                                             "ease_out": True},
                                   "fadeout": {"delay": 0, "duration": 1.0, "final": 0}}


# --- the level ---------------------------------------------------------------------------------------------

def stage(c):
    c.fill(GRASS)
    for i in range(140):
        x = (i * 173) % STAGE_W
        y = (i * 269) % STAGE_H
        c.ellipse(x, y, 7, 3, shade(GRASS, 1.08 if i % 2 else 0.93))
    y = STAGE_H - ROAD_Y
    c.rect(0, y - ROAD_HALF_WIDTH - 3, STAGE_W, 2 * ROAD_HALF_WIDTH + 6, shade(ROAD, 0.7))
    c.rect(0, y - ROAD_HALF_WIDTH, STAGE_W, 2 * ROAD_HALF_WIDTH, ROAD)
    # a ring of trodden earth under each effect
    for _, (x, py), _ in PLACED:
        c.ellipse(x, STAGE_H - py, 30, 12, shade(GRASS, 0.85))
    c.text(STAGE_W / 2, 30, "Effects ground", 18, (240, 240, 220), INK, 1.2)


def waves():
    return [{"interval": 300, "flagDelay": 60, "subwaves": [{"interval": 0, "path_index": 0, "spawns": [
        {"enemy": "grunt", "cant": 2, "interval": 60, "interval_next_spawn": 0}]}]}]


def data_file():
    objects = []
    for key, position, extra in PLACED:
        entry = {"type": key, "position": point(*position)}
        entry.update(extra)
        objects.append(entry)
    return {
        "paths": [{"subpaths": road(), "metadata": {}}],
        "towers": [],
        "terrain": 2,
        "grid": [{"column": column, "row": row, "walkable": True} for column in range(60) for row in range(50)],
        "music": {"battle": "music_battle", "preBattle": "music_prebattle"},
        "waveFlags": [{"position": point(50, ROAD_Y + 60), "pointPosition": point(0, ROAD_Y)}],
        "objects": objects,
        "hero_position": point(120, ROAD_Y - 90),
        "back_color": {"start": {"r": 96, "g": 116, "b": 74}, "end": {"r": 64, "g": 84, "b": 52}},
    }


def mode_file():
    return {"waves": waves(), "gold": 200, "gems": 0, "custom_spawners": {"objects": [], "groups": {}, "events": {}}}


def build(content):
    sheet = content.sheet(SHEET, "Gameplay/Levels", padding=0)
    sheet.add("Stage_%d.png" % LEVEL, STAGE_W, STAGE_H, stage)
    files = effect_frames(content, content.sheet(EFFECTS_SHEET, "Gameplay/Common"))
    commons_entries(content)
    # The effects are every level's: their sheet and files load with the game's common group.
    content.asset_group(GAME_LIST, ("common",), textures=[EFFECTS_SHEET], animations=files, shared=True)
    content.asset_group(GAME_LIST, ("level_%d" % LEVEL,), textures=[SHEET])
    content.plist("Level/level%d_data.plist" % LEVEL, data_file())
    for mode, folder in (("campaign", "Campaign"), ("heroic", "Heroic"), ("iron", "Iron")):
        content.plist("LevelModes/%s/level%d_%s.plist" % (folder, LEVEL, mode), mode_file())
