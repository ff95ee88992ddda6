"""The phase ground (level 155): the colour-phase boss on the skill-ground template.

The boss stands closed between the roads, neither listed among the enemies nor a target. The level opens with
its introduction: it opens and speaks two lines. From then on each wave's entry of its controller wakes its
attack skills and puts the colour awake before back to sleep: nothing in the first wave, the tower block (blue)
in the second, the shield (orange) in the third, the ladle (violet) and a golem out of the first of two houses
in the fourth, and the boss closes again in the fifth. The ladle waits in its cauldron at the left until the
boss sends it after a soldier standing at the barracks' rally point. When the field is empty after the last
wave the boss flashes, the field shakes and explodes under a white screen, a destroyed tower with smokes takes
its place, it speaks twice more, a cage drops over it and it leaves the level, which is then won.
"""

from .gui import GAME_LIST
from .sea_ground import taunt
from .settings import settings_file
from .skill_ground import point, proving_ground, road_wave, spawn
from .skill_ground_18 import LADLE
from .stage_ground import SHEET as STAGE_SHEET
from .towers import ARCHERS, BARRACKS, INK
from .units import ANIMATIONS as BASIC, SHADOW_FRAME, Kind, add_kind_frames, figure, unit_settings

LEVEL = 155
NAME = "phase ground"
SHEET = "phase_ground"
FOLDER = "Levels"
SECTION = "phase_ground"
BOSS = "boss_vovaza"
BOSS_PLACE = (480, 395)
# Barracks on the left (their soldiers stand still at the rally point, the ladle's targets), arrows on the right.
HOLDERS = ((250, 390), (760, 390), (620, 470), (340, 300))
PREBUILT = {0: BARRACKS.level1, 1: ARCHERS.level1}
# Two golem houses below the lower road; their golems walk it from the node beside them.
HOUSES = ((380, 620, 60), (600, 620, 91))
TOWER_FRAME = "vovaza_tower_destroyed.png"
FALLEN_FRAME = "vovaza_tower_destroyed_fallen.png"
EXPLOSION_FRAME = "vovaza_explosion.png"
SMOKE_FRAME = "vovaza_smoke.png"
SUMMON_FRAME = "vovaza_summon.png"
COLOURS = {"blue": (70, 110, 220), "orange": (240, 150, 40), "violet": (150, 80, 200)}
LINES = {"VOVAZA_INTRO_1": "So you found my tower.", "VOVAZA_INTRO_2": "Its colours will be your end!",
         "VOVAZA_END_1": "My tower... my beautiful tower!", "VOVAZA_END_2": "This is not over!"}
CASTS = {"idleClosed": 2, "open": 4, "idleIn": 3, "idleOut": 3, "cast": 4, "summon": 6, "spoonCast": 4,
         "spoonLoop": 2, "spoonEnd": 3, "talk": 4}
for _colour in COLOURS:
    CASTS.update({_colour + "Idle": 2, _colour + "In": 3, _colour + "Out": 3})

WAVES = [[], [{"key": "block_tower", "cooldown": 6}], [{"key": "shield", "cooldown": 5}],
         [{"key": "spoon", "cooldown": 8}, {"key": "golem_spawner", "cooldown": 1}], []]


def animation_skill(id, animation):
    return {"key": "unit_animation", "id": id, "type": 2, "animation_start": animation}


def golem_house(x, y, node):
    return {"deco": {"key": "golem_house", "position": point(x, y), "layer": "decals"},
            "spawn": {"type": "grunt", "path": 0, "subpath": 0, "node": node, "army_type": 0,
                      "position": point(x, y), "walk_direction": 0, "flip_x": x > 500}}


BLOCK = {"key": "tower_block", "id": "vovaza_block", "duration": 4}
SKILLS = [
    {"key": "vovaza_cutscene_intro", "id": "intro", "type": 2, "run_on_events": ["on_level_start"],
     "show_wave_flags_delay": 0},
    {"key": "vovaza_cutscene_end", "id": "end", "type": 2, "run_on_events": ["on_no_more_enemies"],
     "explosions": [{"position": point(470, 420), "delay": 0}, {"position": point(520, 380), "delay": 0.6},
                    {"position": point(440, 370), "delay": 1.3}],
     "explosion_config": {"key": "fx_with_animation", "single_frame": EXPLOSION_FRAME, "destroy_with_duration": 0.6,
                          "fadeout": 0.3},
     "smokes": [{"position": point(460, 410)}, {"position": point(505, 400)}],
     "smoke_config": {"key": "fx_with_animation", "single_frame": SMOKE_FRAME, "destroy_after_anim": False}},
    taunt("taunt_intro", ["VOVAZA_INTRO_1", "VOVAZA_INTRO_2"]),
    taunt("taunt_end", ["VOVAZA_END_1", "VOVAZA_END_2"], animation_start="talk", taunt_remove_delay=2.5),
    {"key": "vovaza_controller", "id": "controller", "enable_skill_on_wave": WAVES},
    {"key": "tower_modifier", "id": "block_tower", "dummy": True, "cooldown": 6, "range": 2000, "max_towers": 1,
     "modifier": BLOCK, "animation_start": "cast", "action_time": 0.1},
    {"key": "shield", "id": "shield", "dummy": True, "cooldown": 5, "shield_points": 40, "tick_time": 1,
     "tick_time_damage": 5},
    {"key": "spoon_controller", "id": "spoon", "dummy": True, "cooldown": 8, "range": 2000, "target_army": 0,
     "animation_start": "spoonCast", "action_time": 0.1, "enqueue_skills": [{"skillId": "spoon_loop_end"}]},
    {"key": "unit_animation", "id": "spoon_loop_end", "type": 2, "animation_loop": "spoonLoop",
     "animation_end": "spoonEnd", "loop_time": 1},
    {"key": "vovaza_golem_spawner", "id": "golem_spawner", "dummy": True, "cooldown": 1, "animation_start": "summon",
     "houses": [golem_house(*house) for house in HOUSES],
     "fx": {"key": "fx_with_animation", "single_frame": SUMMON_FRAME, "destroy_with_duration": 1.0,
            "offset": point(0, 20)}},
    animation_skill("anim_idle_out", "idleOut"), animation_skill("anim_idle_in", "idleIn"),
] + [animation_skill("anim_%s_%s" % (colour, side), colour + side.capitalize())
     for colour in COLOURS for side in ("in", "out")]

KIND = Kind(BOSS, "Vovaza", "tall", (120, 110, 130), 44,
            {"health": 2000, "armor": 0, "speed": 0, "skulls": 5, "gold": 0, "walk_type": 2,
             "can_be_targeted": False, "can_be_selected": False, "create_life_bar_on_init": False,
             "life_bar": {"x": 0, "y": 60, "size": 1}, "shadow": {"sprite": SHADOW_FRAME}, "height": 0,
             "skills": SKILLS},
            FOLDER, dict(BASIC, **CASTS))


def boss_frame(kind, animation, index, frames):
    """The boss's tower: a closed lid, or a lit crown in the colour the animation names."""
    rest = Kind(kind.key, kind.name, kind.shape, kind.colour, kind.size, kind.settings, kind.folder, {"idle": 1})
    base = figure(rest, "idle", 0)
    colour = next((rgb for name, rgb in COLOURS.items() if animation.startswith(name)), None)
    t = index / max(1, frames - 1)

    def paint(c):
        base(c)
        cx, top = c.w / 2, 8
        if animation == "idleClosed":
            c.rect(cx - 12, top, 24, 8, (80, 70, 90), INK, 1)
        elif colour is not None:
            c.circle(cx, top + 4, 6 + 2 * (index % 2), colour, INK, 1)
        elif animation in ("cast", "summon", "spoonCast", "spoonLoop", "talk"):
            c.circle(cx, top + 4, 4 + 6 * t, (230, 230, 240), INK, 1)
    return paint


def build(content):
    sheet = content.sheet(SHEET, "Gameplay/Levels")
    sheet.add(TOWER_FRAME, 70, 90, lambda c: (c.rect(12, 20, c.w - 24, c.h - 22, (110, 100, 115), INK, 1.5),
                                               c.polygon([(12, 20), (30, 6), (44, 22), (58, 8), (58, 20)],
                                                         (90, 80, 95), INK, 1)))
    sheet.add(FALLEN_FRAME, 90, 30, lambda c: c.rect(4, 6, c.w - 8, c.h - 10, (100, 90, 105), INK, 1.5))
    sheet.add(EXPLOSION_FRAME, 48, 48, lambda c: c.circle(c.w / 2, c.h / 2, c.w / 2 - 2, (250, 180, 60, 230), INK, 1))
    sheet.add(SMOKE_FRAME, 36, 36, lambda c: c.circle(c.w / 2, c.h / 2, c.w / 2 - 2, (90, 90, 90, 170)))
    sheet.add(SUMMON_FRAME, 40, 40, lambda c: c.circle(c.w / 2, c.h / 2, c.w / 2 - 2, (150, 230, 120, 200), INK, 1))
    units = settings_file(content, "units_settings.plist")
    boss_file = add_kind_frames(content, sheet, KIND, boss_frame)
    units.setdefault(SECTION, {})[BOSS] = unit_settings(content, KIND)
    # The boss finds its ladle by the unit's name: the level creatures' ladle under the name "ladle".
    ladle = next(section["sample_ladle"] for section in units.values() if "sample_ladle" in section)
    units[SECTION]["ladle"] = dict(ladle)
    for key, text in sorted(LINES.items()):
        content.text(key, text)

    objects = [{"type": "ladle", "id": "ladle", "is_unit": True, "army_type": 1, "add_on_init": True,
                "layer": "entities", "position": point(*LADLE)},
               {"type": BOSS, "id": "vovaza", "is_unit": True, "army_type": 0, "add_on_init": True,
                "layer": "entities", "run_on_level_start": True, "run_no_more_enemies": True,
                "position": point(*BOSS_PLACE)}]
    waves = [road_wave([spawn("grunt", 2, 60)], road=index % 2) for index in range(5)]
    proving_ground(content, LEVEL, "Phase ground", holder_types=PREBUILT, holders=HOLDERS, objects=objects,
                   wave_list=waves, mode_extras={"intro_cutscene": True})
    content.asset_group(GAME_LIST, ("level_%d" % LEVEL,), textures=[SHEET, STAGE_SHEET], animations=[boss_file])
