"""The sea ground (level 195): the sea dragon's encounter on the skill-ground template, with four more paths
after its two roads; the dragon's river is path 5, three sub-paths across the middle of the field.

The dragon lies in the river from the start, neither listed among the enemies nor a target. The level opens
with its introduction, a cutscene of two lines. Once the second wave has been cleared the dragon speaks again
and the fight begins: the third wave comes at once, the dragon can be targeted and shows its life bar, and it
dives every few seconds, 15 nodes on along the river onto another sub-path, leaving its body in sight while it
is under water. A dive past node 90 loses the level. In the third and fifth waves it throws water at three
nodes of the roads: a splash that strikes the player's units there and a puddle half a second later.
"""

from .. import audio
from .gui import GAME_LIST
from .settings import settings_file
from .skill_ground import NODE_SPACING, SIDE_OFFSET, figure_animations, point, proving_ground, road_wave, roads, spawn
from .skill_ground_16 import BUBBLE
from .sounds import GAMEPLAY_LIST
from .towers import INK
from .units import ANIMATIONS as BASIC, SHADOW_FRAME, Kind, add_kind_frames, figure, unit_settings

LEVEL = 195
NAME = "sea ground"
SHEET = "sea_ground"
FOLDER = "Levels"
SECTION = "sea_ground"
BOSS = "boss_dragon_king"
RIVER_Y = 390
RIVER_X = 180
RIVER_NODES = 100
# The river's three sub-paths: the centre line and the lines beside it, as the roads have them.
RIVER = [[point(RIVER_X + index * NODE_SPACING, RIVER_Y + offset) for index in range(RIVER_NODES)]
         for offset in (0, SIDE_OFFSET, -SIDE_OFFSET)]
HOLDERS = ((300, 480), (600, 480), (450, 300), (800, 300))
HERO = (950, 480)
BODY_FILE = "dragon_king_boss_body_animations.plist"
SPLASH_FILE = "sample_sea_splash_anim.plist"
PROJECTILE_FRAME = "dragon_king_boss_projectile.png"
DROP_FRAME = "sample_sea_drop.png"
PUDDLE_FRAME = "sample_sea_puddle.png"
SOUNDS = {"level25_dragonking_movement_dive": audio.noise(0.4, 0.3, release=0.2, seed=61, smooth=0.7),
          "level25_dragonking_movement_loop": audio.noise(1.0, 0.2, attack=0.05, release=0.05, seed=62, smooth=0.9),
          "level25_dragonking_movement_emerge": audio.noise(0.5, 0.3, attack=0.05, release=0.2, seed=63, smooth=0.6)}
LINES = {"DRAGON_KING_INTRO_1": "Who sails into my waters?",
         "DRAGON_KING_INTRO_2": "The tide will carry you all away!",
         "DRAGON_KING_OUTRO": "Enough! Now you face the sea itself!",
         "DRAGON_KING_BATTLE_1": "The waves are rising..."}
CASTS = {"dive": 6, "emerge": 6, "throw": 6, "talkLoop": 4}


def taunt(id, texts, **extra):
    entry = {"key": "taunt", "id": id, "type": 2, "tooltip_taunt_config": "taunt_boss", "taunt_sprite": BUBBLE,
             "tooltip_size": point(220, 0), "tooltip_anchor": point(0, 0), "position_unit_offset": point(50, 50),
             "text": texts}
    entry.update(extra)
    return entry


INTRO = {"key": "dragon_king_boss_cutscene_intro", "id": "intro", "type": 2, "run_on_events": ["on_level_start"],
         "show_wave_flags_delay": 0}
END = {"key": "dragon_king_boss_cutscene_end", "id": "end", "type": 2, "trigger_wave": 2}
DIVE = {"key": "dragon_king_boss_move", "id": "dive", "cooldown": 5, "nodes_move": 15, "node_limit": 90,
        "body_loop_duration": 1.0, "loop_duration": 1.5, "animation_start": "dive", "animation_loop": "dive",
        "animation_end": "emerge", "action_time": 0.2}
SPLASH = {"key": "fx_with_area_damage", "layer": "decals", "animations": {"animations_file": SPLASH_FILE},
          "action_time": 0.05, "area": 60, "damage": 30, "damage_type": 0, "army": 1}
PUDDLE = {"key": "decal_crater", "layer": "decals", "single_frame": PUDDLE_FRAME, "delay": 0.5, "fadeout": 0.5}
WATER = {"key": "dragon_king_boss_water", "id": "water", "cooldown": 2, "enable_on_waves": [3, 5],
         "target_nodes": [{"path": 0, "node": 80}, {"path": 0, "node": 120}, {"path": 1, "node": 100}],
         "shoot_position": point(0, 40), "animation_start": "throw", "action_time": 0.15,
         "proyectile": {"particle": {"cooldown": 0.1, "key": "fx_with_animation", "single_frame": DROP_FRAME,
                                     "destroy_with_duration": 0.3, "fadeout": 0.2},
                        "hit": [SPLASH, dict(PUDDLE)]}}

KIND = Kind(BOSS, "Dragon king", "round", (60, 120, 170), 40,
            {"health": 120, "armor": 0, "speed": 0, "skulls": 5, "gold": 100, "walk_type": 2,
             "can_be_targeted": False, "can_be_selected": False, "create_life_bar_on_init": False,
             "life_bar": {"x": 0, "y": 56, "size": 1}, "shadow": {"sprite": SHADOW_FRAME}, "height": 0,
             "skills": [INTRO, END, taunt("taunt_intro", ["DRAGON_KING_INTRO_1", "DRAGON_KING_INTRO_2"]),
                        taunt("taunt_outro", ["DRAGON_KING_OUTRO"]),
                        taunt("taunt_battle", ["DRAGON_KING_BATTLE_1"], type=0, cooldown=6, animation_start="talkLoop"),
                        DIVE, WATER]},
            FOLDER, dict(BASIC, **CASTS))


def move_frame(kind, animation, index, frames):
    """The dragon at rest, sinking for the dive, rising to emerge, its jaw open to throw and to talk."""
    rest = Kind(kind.key, kind.name, kind.shape, kind.colour, kind.size, kind.settings, kind.folder, {"idle": 1})
    base = figure(rest, "idle", 0)
    t = index / max(1, frames - 1)

    def paint(c):
        cx, ground = c.w / 2, c.h - 3
        depth = {"dive": t, "emerge": 1 - t}.get(animation, 0)
        if depth < 1:
            base(c)
        c.rect(0, ground - kind.size * depth, c.w, kind.size * depth + 3, (70, 130, 200, 220))
        if animation in ("throw", "talkLoop"):
            c.circle(cx, ground - kind.size * 0.8, 3 + 3 * (index % 2), (30, 30, 60), INK, 1)
    return paint


def body(animation, index, frames):
    """The dragon's back and tail above the water: rolling, the tail flicking under, sinking as it dies."""
    t = index / max(1, frames - 1)

    def paint(c):
        sink = {"outTail": t, "death": t}.get(animation, 0) * 14
        roll = 2 if (animation == "idle" and index % 2) else 0
        c.ellipse(c.w / 2, c.h - 10, c.w / 2 - 2, 8, (70, 130, 200, 200))
        c.ellipse(c.w / 2 - 8, c.h - 16 + sink + roll, 16, 8, (40, 100, 140), INK, 1)
        c.polygon([(c.w / 2 + 10, c.h - 14 + sink), (c.w - 6, c.h - 26 + sink + roll), (c.w - 10, c.h - 12 + sink)],
                  (40, 100, 140), INK, 1)
    return paint


def splash(animation, index, frames):
    t = index / max(1, frames - 1)
    return lambda c: c.ellipse(c.w / 2, c.h / 2, 8 + 20 * t, 5 + 12 * t, (120, 180, 240, int(230 * (1 - 0.6 * t))), INK, 1)


def build(content):
    sheet = content.sheet(SHEET, "Gameplay/Levels")
    sheet.add(PROJECTILE_FRAME, 18, 26, lambda c: c.ellipse(c.w / 2, c.h / 2, 7, 11, (90, 160, 230), INK, 1.2))
    sheet.add(DROP_FRAME, 8, 8, lambda c: c.circle(c.w / 2, c.h / 2, 3, (160, 210, 250, 200)))
    sheet.add(PUDDLE_FRAME, 50, 24, lambda c: c.ellipse(c.w / 2, c.h / 2, 23, 10, (90, 140, 200, 160)))
    figure_animations(content, sheet, "dragon_king_boss_body", {"idle": 4, "outTail": 4, "death": 4}, (60, 40), body,
                      BODY_FILE)
    figure_animations(content, sheet, "sample_sea_splash", {"explode": 4}, (60, 36), splash, SPLASH_FILE)
    units = settings_file(content, "units_settings.plist").setdefault(SECTION, {})
    unit_file = add_kind_frames(content, sheet, KIND, move_frame)
    units[BOSS] = unit_settings(content, KIND)
    for key, text in sorted(LINES.items()):
        content.text(key, text)
    for name, samples in SOUNDS.items():
        content.sounds.add(name, samples, "Fx/Levels", ("fx",))
        content.sound_list(GAMEPLAY_LIST)[name] = True

    start = RIVER[2][0]
    dragon = {"type": BOSS, "id": "dragon_king", "is_unit": True, "army_type": 0, "add_on_init": True,
              "layer": "entities", "run_on_level_start": True, "position": start}
    waves = [road_wave([spawn("grunt", 1, 0)]), road_wave([spawn("grunt", 1, 0)])]
    waves += [road_wave([spawn("grunt", 2, 60)], road=index % 2) for index in range(4)]
    # The third wave waits a minute on its own: the end scene calls it once the second is cleared.
    waves[2]["interval"] = 1800
    # Paths 2 to 4 copy the roads: the dragon's river is path 5.
    filler = roads()
    proving_ground(content, LEVEL, "Sea ground", holders=HOLDERS, hero=HERO, objects=[dragon], wave_list=waves,
                   mode_extras={"intro_cutscene": True}, more_paths=[filler[0], filler[1], filler[0], RIVER])
    content.asset_group(GAME_LIST, ("level_%d" % LEVEL,), textures=[SHEET],
                        animations=[unit_file, BODY_FILE, SPLASH_FILE])
