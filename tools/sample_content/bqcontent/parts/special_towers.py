"""The special towers in the campaign: the towers with code of their own that the proving grounds show (the
witch sisters, the swamp monster, the blazing watcher, the spear throwers' level-4 archers, the temple, the
spider nest, the necromancer, the caravan and the rotten forest's fog) join the five the player starts with in
the tower room, where each has its portraits, texts, stats and skills, are unlocked by the reward of the
campaign's last level, 2 (whose cards announce them) and, once equipped in a build-menu slot, are built in a
campaign level from that slot. The ice block is a hazard a level places, not a tower the player builds: it is listed among the
special towers whose pictures a level that places it loads.

Each tower's pictures and files are those of its proving ground; a tower's group in the level list is named by
its first level's key, so the files its settings name come with every level.
"""

from .. import audio, icons
from . import skill_ground_8, skill_ground_15, temple_ground, tower_ground
from .gui import GAME_LIST
from .map_rewards import DEFAULT_COLOURS, FRAME_COLOURS, colour
from .sounds import INTERFACE_LIST
from .tower_room import TOWER_ROOM_SHEET
from .towers import icon, tower

# The reward entry that unlocks them, whose cards announce them: the campaign has three levels (0 to 2, entry 0
# being the start's, entry 1 the dark knights'), so all come with level 2's first win, the campaign's last.
REWARD = 2
# Tower key, the proving ground's kind, the other levels its menus build, and the room's description, stats
# (damage, range, speed) and skills (name, description).
SPECIAL = (
    ("BQ7_TOWER_WICKED_SISTERS", tower_ground.SISTERS, [tower_ground.SISTERS_2.level1],
     "Two witch sisters and their cauldron.", (60, 60, 70),
     (("Green Brew", "Green bolts poison."), ("Violet Brew", "Violet bolts burn."))),
    ("BQ7_TOWER_SWAMP_MONSTER", tower_ground.SWAMP, [],
     "A monster that lurks in the swamp and wades onto the road.", (80, 30, 40),
     (("Out of the Mire", "The monster walks onto the road."), ("Feast", "Each kill heals the monster."))),
    ("BQ7_TOWER_BLAZING_WATCHER", tower_ground.WATCHER, [],
     "A gem whose beam burns hotter the longer it holds.", (70, 70, 90),
     (("Focused Beam", "The beam charges up to five times."), ("Inner Volatility", "Burnt enemies burst."))),
    ("BQ7_TOWER_GOBLIRANGS", tower_ground.SPEARS, [],
     "Spear throwers with a great boomerang.", (70, 80, 60),
     (("Great Boomerang", "The tower throws a boomerang."), ("Stun", "Spears stun their target."))),
    ("BQ7_TOWER_SHAOLIN_TEMPLE", temple_ground.TEMPLES[0], [kind.level1 for kind in temple_ground.TEMPLES[1:]],
     "Monks leap out of the temple at the enemies.", (60, 60, 90),
     (("Monks", "Another monk joins the temple."), ("Abundance", "Kills nearby pay more gold."))),
    ("BQ7_TOWER_SPIDER_NEST", temple_ground.NEST, [],
     "A nest whose hatchlings swarm the enemies.", (50, 50, 80),
     (("Eggs", "The mother lays more eggs."), ("Sticky Web", "Webs slow the road."))),
    ("BQ7_TOWER_GRIM_CEMETERY", skill_ground_8.NECRO, [],
     "A necromancer who raises the fallen as skeletons.", (50, 50, 50),
     (("Raise Dead", "The dead rise as skeletons."), ("Bone Armour", "Skeletons wear bone armour."))),
    ("BQ7_TOWER_MERCENARY_TROLL_HUT", skill_ground_15.CARAVAN, [],
     "A caravan that brings hired packs to the road.", (40, 40, 40),
     (("Packs", "Buy a pack and place it on the road."),)),
    ("BQ7_TOWER_ROTTEN_FOREST", skill_ground_15.FOG, [skill_ground_15.FOG_2.level1],
     "A rotten forest whose fog hurts the enemies round it.", (40, 60, 50),
     (("Fog", "The fog hurts every enemy in it."), ("Wisps", "Each cloud grows a wisp."))),
)
ICE_BLOCK = ("BQ7_TOWER_ICE_BLOCK", skill_ground_15.ICE_BLOCK)
# The emblem over each special tower's picture: what it does at a glance.
EMBLEMS = {"wicked_sisters": "potion", "swamp_monster": "monster", "blazing_watcher": "gem",
           "spear_throwers": "trident", "shaolin_temple": "pagoda", "spider_nest": "spider", "necro_tower": "skull",
           "caravan_tower": "wagon", "fog_tower": "tree"}


# The proving ground each kind comes from, by its first level's key.
GROUNDS = {tower_ground.SISTERS.level1: tower_ground, tower_ground.SWAMP.level1: tower_ground,
           tower_ground.WATCHER.level1: tower_ground, tower_ground.SPEARS.level1: tower_ground,
           temple_ground.TEMPLES[0].level1: temple_ground, temple_ground.NEST.level1: temple_ground,
           skill_ground_8.NECRO.level1: skill_ground_8, skill_ground_15.CARAVAN.level1: skill_ground_15,
           skill_ground_15.FOG.level1: skill_ground_15, skill_ground_15.ICE_BLOCK.level1: skill_ground_15}


def menu_pictures(content, kind):
    """The build menu's icon and ghost of a kind its ground only places, drawn on the ground's sheet."""
    sheet = content.sheet(GROUNDS[kind.level1].SHEET, "Gameplay/Levels")
    for name, width, height, painter in ((kind.icon, 48, 48, icon(kind)), (kind.ghost, 64, 72, tower(kind, alpha=120))):
        if name not in sheet.frame_names():
            sheet.add(name, width, height, painter)


def load_with_ground(content, kind):
    """The kind's group of the level list holds what its proving ground loads but the ground's stage picture;
    named by the kind's first level, it also keeps in every level what the kind's settings name."""
    ground = content.asset_list(GAME_LIST).get("level_%d" % GROUNDS[kind.level1].LEVEL, {})
    textures = [name for name in ground.get("textures", {}) if not name.startswith("stage_")]
    content.asset_group(GAME_LIST, ("races", kind.level1), textures=textures,
                        animations=sorted(ground.get("animations", {})))


def room_entry(content, sheet, kind, description, stats, skills):
    """What the tower room shows of the kind."""
    key = "TOWER_ROOM_%s" % kind.stem.upper()
    picture = icons.emblem_portrait(kind.shape, kind.colour, EMBLEMS.get(kind.stem, "star"))
    return {
        "room_portrait_small": sheet.add("towerselect_portraits_small_%s.png" % kind.stem, 88, 78, picture),
        "room_portrait_large": sheet.add("towerselect_portraits_big_%s.png" % kind.stem, 248, 360, picture),
        "text_name": content.text(key + "_NAME", kind.name),
        "text_description": content.text(key + "_DESCRIPTION", description),
        "skills": [{
            "icon": sheet.add("towerselect_skill_%s_%d.png" % (kind.stem, i + 1), 70, 70,
                              icons.named_tile(name, kind.colour)),
            "text_name": content.text("%s_SKILL_%d_NAME" % (key, i + 1), name),
            "text_description": content.text("%s_SKILL_%d_DESCRIPTION" % (key, i + 1), text),
        } for i, (name, text) in enumerate(skills)],
        "stats": [{"icon": "towerselect_stats_icons_%04d.png" % (i + 1), "percentage": value}
                  for i, value in enumerate(stats)],
        "equipped_icon": sheet.add("towerselect_equipped_%s.png" % kind.stem, 90, 90, picture),
        "sound": "tower_%s_select" % kind.stem,
    }


def build(content):
    settings = content.plist("Settings/metagame_settings.plist")
    towers = settings["towers"]
    sheet = content.sheet(TOWER_ROOM_SHEET, "Map")
    rewards = settings["level_rewards"]["rewards"]
    for index, (key, kind, more, description, stats, skills) in enumerate(SPECIAL):
        group = {
            "type": key,
            "towers": [kind.level1] + more,
            # The group of the level list named by the first level's key: the files its settings name load with
            # every level.
            "texture": kind.level1,
            "quickmenu": {"main_level": kind.level1, "main_icon": kind.icon, "ghost_image": kind.ghost},
        }
        menu_pictures(content, kind)
        group.update(room_entry(content, sheet, kind, description, stats, skills))
        # The frame colours of the card that announces it.
        light, dark = FRAME_COLOURS.get(key, DEFAULT_COLOURS)
        group["frame_color_light"], group["frame_color_dark"] = colour(light), colour(dark)
        towers["tower_groups"].append(group)
        load_with_ground(content, kind)
        entry = REWARD
        while len(rewards) <= entry:
            rewards.append({})
        rewards[entry].setdefault("tower_unlocks", []).append(key)
        name = "tower_%s_select" % kind.stem
        content.sounds.add(name, audio.tone([261.6 * (index + 7) / 2], 0.18, 0.35, harmonics=(1.0, 0.4)),
                           "Fx/Map", ("rooms",))
        content.sound_list(INTERFACE_LIST)[name] = True
    key, kind = ICE_BLOCK
    towers["tower_specials"].append({"type": key, "texture": kind.level1, "towers": [kind.level1]})
    load_with_ground(content, kind)
