"""Skill ground 4 (level 113): entrances, doors, respawns, tower crews and death hooks, on the skill-ground
template.

The marchers of the waves slide in from beside their road as they appear. The sample gatehouse, a barracks
prebuilt on the first holder, keeps its three guards behind a door: a guard that dies comes back after 6 s
to the gatehouse and waits there, and the door, which looks every second, lets all who wait out together.
The crew tower prebuilt on the second holder seats one gunner per purchase of its crew skill (two seats,
whose placeholders vanish as they fill); its gunners shoot bolts at what passes, once both seats are taken a
purchase trains their shot instead, and a gunner's death frees its seat. The outpost on the third holder has one sentry: when it falls a stand-in takes
its place at once, and 6 s later the sentry walks out of the outpost to it and relieves it. A straggler placed
below the first road makes for it when the level starts, out of reach until it is close, and marches on. The heroes (of every level) come back 10 s after they fall. The last wave brings the sample boss: when it dies its army dies with it,
the waves stop, and the level is won 3 s later. Both waves walk the first road, and every build site stands
within reach of it: the three prebuilt towers above it, the three free sites below it.
"""

from .. import audio
from .gui import GAME_LIST
from .settings import WALK_PATH, settings_file
from .skill_ground import point, proving_ground
from .sounds import GAMEPLAY_LIST
from .towers import ARROW_FRAME, INK, KINDS, RACE_SHEET, TowerKind, kind_animations, tower
from .units import FOOTMAN, HEROES, SHADOW_FRAME, SOLDIER_ANIMATIONS, Kind, add_ground_units, figure

LEVEL = 113
NAME = "skill ground 4"
SHEET = "skill_ground_4"
ANIMATION_FOLDER = "Levels"
WAVE_INTERVAL = 300   # frames of 1/30 s: 10 s countdown
# The gatehouse on the first holder, the crew tower on the second, the outpost on the third, above the first road
# where their soldiers and gunners reach it; the free sites below it, their soldiers' rally points on it.
GATEHOUSE_HOLDER, CREW_HOLDER, OUTPOST_HOLDER = 0, 1, 2
HOLDERS = ((300, 640), (520, 620), (740, 640), (420, 480), (860, 480), (180, 480))
HOLDER_EXTRAS = {index: {"rally_point": point(x, y + 40)} for index, (x, y) in enumerate(HOLDERS) if y < 560}
GATEHOUSE = KINDS[4]
GATEHOUSE_ANIMATIONS = {"idle": 2, "doorOpen": 3, "doorClose": 3}
DOOR_SKILL = {"key": "door", "cooldown": 1, "open_door_time": 0.5, "animation_open": "doorOpen",
              "animation_close": "doorClose"}
CREW = TowerKind("", "sample_crew", "Crew Tower", "C", (90, 110, 150), "hut", 80, "sample_crew_tower")
SEAT_FRAME = "sample_crew_seat.png"
ATTACH_SKILL = {"key": "unit_attach", "unit_max": 2, "unit_type": "sample_gunner",
                "spawn_positions": [point(-16, 8), point(16, 8)],
                "spawn_sprites": [{"sprite": SEAT_FRAME, "position": point(18, 30)},
                                  {"sprite": SEAT_FRAME, "position": point(46, 30)}],
                "unit_skill": "gunner_shot", "cost": [50, 50, 80], "max_level": 4}
# The gunners' shot, which the crew trains: each purchase past the two seats raises its level (its damage).
BOLT = {"type": "parabole", "t1": 14, "step": 30, "g": -1.5, "towards_unit": True, "damage_min": [1, 2, 3, 4],
        "damage_max": [2, 3, 4, 5], "damage_type": 0, "animations": {"fixed_frame": ARROW_FRAME},
        "rotation": {"type": 1}}
GUNNER_SHOT = {"key": "range_unit", "id": "gunner_shot", "max_level": 4, "range": 150, "cooldown": 1.5,
               "action_time": 0.1, "animation_start": "attack", "shoot_position": {"x": 0, "y": 22},
               "proyectile": BOLT}
DEATTACH = {"key": "deattach_on_death", "skill_id": "unit_attach", "dummy": True}
SPAWN = {"key": "spawn", "walk_effect": True}
RESPAWN = {"key": "respawn", "time": 6, "respawn_sound": {"id": "soldier_back"}}
# The outpost's sentry: a stand-in holds its place while it is down, and it walks back out to relieve it.
OUTPOST = TowerKind("", "sample_outpost", "Outpost", "P", (140, 120, 80), "hut", 70, "sample_outpost")
PARTNER_RESPAWN = {"key": "respawn_partner", "time": 6, "unit": "sample_stand_in", "speed": 60,
                   "animations": {"items": [{"key": "walk", "name": "sample_sentry_walk"}]},
                   "body": {"fixed_frame": "sample_sentry_death_0004.png", "fadeout": 2}}
# A straggler the level places off the road: when the level starts it makes for the road and joins the march.
AWAY_FROM_PATH = {"key": "respawn_away_from_path", "type": 2, "run_on_events": ["on_level_start"],
                  "force_facing": True}
STRAGGLER_POSITION = (620, 470)
HERO_RESPAWN = {"key": "respawn", "time": 10, "animation": "respawn"}
# The heroes' rise: their fall played backwards.
HERO_RESPAWN_FRAMES = 4
BOSS_DEATH = {"key": "boss_death", "win_level_delay": 3, "type": 2}
# A strike the level runner applies to a soldier by script: it drops any soldier of the ground at once.
STRIKE = "modifier_sample_strike"

# The gatehouse is the dark knights' tower of the campaign: its guards hold the enemies they block and strike
# them down, flying ones included (a guard that only held would keep a level from ending).
GUARD_MELEE = {"key": "melee", "damage_min": 5, "damage_max": 8, "cooldown": 1, "animation_start": "attack",
               "action_time": 0.1}

UNITS = (
    Kind("sample_marcher", "Marcher", "round", (150, 170, 70), 28, {
        "health": 16, "armor": 0, "speed": 40, "skulls": 1, "gold": 6, "walk_type": WALK_PATH,
        "life_bar": {"x": 0, "y": 38, "size": 1}, "shadow": {"sprite": SHADOW_FRAME}, "skills": [dict(SPAWN)]},
         ANIMATION_FOLDER),
    Kind("sample_guard", "Gate Guard", "knight", (110, 110, 130), 26,
         dict(FOOTMAN, health=60, swap_type="sample_guard", skills=[{"key": "spawn"}, dict(RESPAWN), dict(GUARD_MELEE)]),
         ANIMATION_FOLDER, SOLDIER_ANIMATIONS),
    Kind("sample_gunner", "Gunner", "knight", (80, 100, 160), 24,
         dict(FOOTMAN, health=40, swap_type="sample_gunner", skills=[dict(DEATTACH), dict(GUNNER_SHOT)]),
         ANIMATION_FOLDER, SOLDIER_ANIMATIONS),
    Kind("sample_sentry", "Sentry", "knight", (150, 120, 70), 26,
         dict(FOOTMAN, health=60, swap_type="sample_sentry", skills=[dict(PARTNER_RESPAWN)]),
         ANIMATION_FOLDER, dict(SOLDIER_ANIMATIONS, respawn=4)),
    Kind("sample_stand_in", "Stand-in", "knight", (120, 120, 120), 24,
         dict(FOOTMAN, health=40, swap_type="sample_stand_in"), ANIMATION_FOLDER, SOLDIER_ANIMATIONS),
    Kind("sample_straggler", "Straggler", "round", (170, 150, 60), 26, {
        "health": 16, "armor": 0, "speed": 40, "skulls": 1, "gold": 6, "walk_type": WALK_PATH,
        "life_bar": {"x": 0, "y": 36, "size": 1}, "shadow": {"sprite": SHADOW_FRAME}, "skills": [dict(AWAY_FROM_PATH)]},
         ANIMATION_FOLDER),
    Kind("sample_boss", "Marcher Captain", "block", (120, 150, 40), 48, {
        "health": 80, "armor": 0, "speed": 30, "skulls": 5, "gold": 40, "walk_type": WALK_PATH, "is_boss": True,
        "life_bar": {"x": 0, "y": 64, "size": 2}, "shadow": {"sprite": SHADOW_FRAME}, "skills": [dict(BOSS_DEATH)]},
         ANIMATION_FOLDER),
)


def gatehouse_frame(animation, index, frames):
    """The gatehouse's walls with a door that slides up as it opens and down as it closes."""
    def paint(c):
        tower(GATEHOUSE)(c)
        if animation == "doorOpen":
            opening = (index + 1) / frames
        elif animation == "doorClose":
            opening = 1.0 - (index + 1) / frames
        else:
            opening = 0.0
        cx, ground = c.w / 2, c.h - 6
        c.rect(cx - 8, ground - 18, 16, 18, (30, 24, 20), INK, 1.0)
        c.rect(cx - 8, ground - 18, 16, 18 * (1.0 - opening), (120, 80, 50), INK, 1.0)
    return paint


def seat(c):
    c.ellipse(c.w / 2, c.h / 2, c.w / 2 - 1, c.h / 2 - 1, (60, 70, 90, 180), INK, 1.0)


def crew_tower_settings(content):
    buy = {"action_type": "upgrade_skill", "action_key": "unit_attach", "image": "quickmenu_upgrade.png"}
    return {
        "cost": CREW.cost,
        "single_frame": CREW.frame,
        "anchor": {"x": 0.5, "y": 0.1},
        "skills": [{"key": "rally", "main": True, "range": 160}, dict(ATTACH_SKILL)],
        "quickmenu": {"offset": {"x": 0, "y": 10}, "items": [buy]},
        "info": {"name": content.text("TOWER_SAMPLE_CREW_NAME", CREW.name)},
    }


def build(content):
    sheet = content.sheet(SHEET, "Gameplay/Levels")
    sheet.add(CREW.frame, 64, 72, tower(CREW))
    sheet.add(SEAT_FRAME, 12, 8, seat)
    files = add_ground_units(content, sheet, UNITS)
    units = settings_file(content, "units_settings.plist")
    content.sounds.add("soldier_back", audio.tone([523.3, 659.3], 0.3, 0.4), "Fx/Levels", ("fx",))
    content.sound_list(GAMEPLAY_LIST)["soldier_back"] = True

    # The gatehouse of the build menu is the barracks with a door.
    races = content.sheet(RACE_SHEET, "Gameplay/Races/DarkArmy")
    gatehouse_file = kind_animations(content, races, GATEHOUSE, GATEHOUSE_ANIMATIONS, gatehouse_frame,
                                     "Races/DarkArmy/Towers/Barracks")
    towers = settings_file(content, "towers_settings.plist")
    towers["dark_army"][GATEHOUSE.level1] = {
        "cost": GATEHOUSE.cost,
        "animations": {"animations_file": gatehouse_file},
        "anchor": {"x": 0.5, "y": 0.1},
        "soldiers": {"type": "sample_guard", "max": 3},
        "skills": [{"key": "rally", "main": True, "range": 160}, dict(DOOR_SKILL)],
        "quickmenu": {"offset": {"x": 0, "y": 10}, "items": [
            {"action_type": "move_rally", "action_key": "", "image": "quickmenu_rally.png"},
            {"action_type": "sell_tower", "action_key": "holder", "image": "quickmenu_sell.png"}]},
        "info": {"name": content.text("TOWER_DARK_KNIGHTS_NAME", GATEHOUSE.name)},
    }
    content.asset_group(GAME_LIST, ("races", GATEHOUSE.texture), animations=[gatehouse_file])
    towers.setdefault("proving_grounds", {})[CREW.level1] = crew_tower_settings(content)
    sheet.add(OUTPOST.frame, 64, 72, tower(OUTPOST))
    towers["proving_grounds"][OUTPOST.level1] = {
        "cost": OUTPOST.cost,
        "single_frame": OUTPOST.frame,
        "anchor": {"x": 0.5, "y": 0.1},
        "soldiers": {"type": "sample_sentry", "max": 1},
        "skills": [{"key": "rally", "main": True, "range": 160}],
        "info": {"name": content.text("TOWER_SAMPLE_OUTPOST_NAME", OUTPOST.name)},
    }

    # The heroes come back 10 s after they fall, rising for the last moment of the wait.
    for kind in HEROES:
        units["heroes"][kind.key].setdefault("skills", []).append(dict(HERO_RESPAWN))
        hero_sheet = content.sheet(kind.key, "Gameplay/Heroes")
        prefix = "%s_respawn" % kind.key
        for index in range(HERO_RESPAWN_FRAMES):
            hero_sheet.add("%s_%04d.png" % (prefix, index + 1), kind.size + 12, int(kind.size * 1.25) + 12,
                           figure(kind, "death", kind.animations["death"] - 1 - index))
        hero_file = content.plist("Animations/%s/%s" % (kind.folder, kind.animation_file))
        hero_file["animations"][prefix] = {"prefix": prefix, "fromIndex": 1, "toIndex": HERO_RESPAWN_FRAMES}

    commons = settings_file(content, "commons_settings.plist")
    commons[STRIKE] = {"key": "damage_over_time", "id": STRIKE, "tick_time": 0.1, "duration": 0.2,
                       "damage": 500, "damage_type": 3}

    def wave(enemy, count):
        return {"interval": WAVE_INTERVAL, "flagDelay": 60,
                "subwaves": [{"interval": 0, "path_index": 0,
                              "spawns": [{"enemy": enemy, "cant": count, "interval": 45, "interval_next_spawn": 0}]}]}

    proving_ground(content, LEVEL, "Skill ground 4",
                   holder_types={GATEHOUSE_HOLDER: GATEHOUSE.level1, CREW_HOLDER: CREW.level1,
                                 OUTPOST_HOLDER: OUTPOST.level1},
                   holders=HOLDERS, holder_extras=HOLDER_EXTRAS,
                   wave_list=[wave("sample_marcher", 3), wave("sample_boss", 1)],
                   objects=[{"type": "sample_straggler", "is_unit": True, "army_type": 0, "add_on_init": True,
                             "layer": "entities", "position": point(*STRAGGLER_POSITION),
                             "run_on_level_start": True}])
    # The ground's units are units of the game like any other: loaded with the common ones.
    content.asset_group(GAME_LIST, ("common",), textures=[SHEET], animations=files)
    group = ("level_%d" % LEVEL,)
    # The prebuilt gatehouse comes with the level, whichever towers the player took.
    content.asset_group(GAME_LIST, group, textures=[RACE_SHEET], animations=[gatehouse_file])
