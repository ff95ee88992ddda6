"""The meta-game: difficulty, the thirty upgrades and their effects, power-ups, heroes, the campaign map
flags, level rewards, achievements, the main menu's particles, and the remote configuration's local file (every
key, neutral values)."""

import plistlib

from .. import art, icons, png
from ..art import shade
from ..sheets import SCALES
from .gui import ACHIEVEMENT_ICONS, GAME_LIST
from .strike_ground import DEATH_RAY_COILS
from .units import GRUNT_ACHIEVEMENT

INK = (28, 22, 18)
HERO_ROOM_SHEET = "hero_room"
# The map's bottom row of buttons, the hero's among them: one size, the title written along the bottom edge.
MAP_BUTTON_W, MAP_BUTTON_H = 140, 100

UPGRADE_BRANCHES = (
    ("BQ7_UPGRADE_TACTICIAN_BLITZ_TACTICS", "BQ7_UPGRADE_TACTICIAN_GOBLIN_TARGETING",
     "BQ7_UPGRADE_TACTICIAN_WAR_RATIONS", "BQ7_UPGRADE_TACTICIAN_BIGGER_BOOMS", "BQ7_UPGRADE_TACTICIAN_BRUTAL_MAGIC",
     "BQ7_UPGRADE_TACTICIAN_SUPREME_ARCHITECTS", "BQ7_UPGRADE_TACTICIAN_DEATHRAY_COILS",
     "BQ7_UPGRADE_TACTICIAN_MERCHANT"),
    ("BQ7_UPGRADE_REINFORCEMENT_ATTK_INFERNAL_COMBUSTION", "BQ7_UPGRADE_REINFORCEMENT_ATTK_TRAINED_GOONIES",
     "BQ7_UPGRADE_REINFORCEMENT_ATTK_DEMON_GUARDS", "BQ7_UPGRADE_REINFORCEMENT_ATTK_HELLION_TRIDENTS",
     "BQ7_UPGRADE_REINFORCEMENT_ATTK_INFERNAL_NOVA", "BQ7_UPGRADE_REINFORCEMENT_ATTK_FLAMING_TRIDENTS",
     "BQ7_UPGRADE_REINFORCEMENT_ATTK_PIT_LORD"),
    ("BQ7_UPGRADE_POWER_EXTRA_IMPACTS", "BQ7_UPGRADE_POWER_CALL_OF_THE_DAMNED", "BQ7_UPGRADE_POWER_SOUL_SHOCKWAVE",
     "BQ7_UPGRADE_POWER_EXTRA_SPECTRES", "BQ7_UPGRADE_POWER_FEAST_OF_DAMNED", "BQ7_UPGRADE_POWER_FEAR_OF_THE_DAMNED",
     "BQ7_UPGRADE_POWER_SOUL_ECHOES", "BQ7_UPGRADE_POWER_SOUL_STORM"),
    ("BQ7_UPGRADE_HEROES_BACK_TO_BATTLE", "BQ7_UPGRADE_HEROES_IRON_WILL", "BQ7_UPGRADE_HEROES_SPECIAL_TRAINING",
     "BQ7_UPGRADE_HEROES_ULTIMATE_POWER", "BQ7_UPGRADE_HEROES_ONE_MAN_ARMY", "BQ7_UPGRADE_HEROES_SHIELD_PROTECTION",
     "BQ7_UPGRADE_HEROES_SECOND_WIND"),
)

# The game reads the range, damage and bomb values as factors (1 means no change), the war rations as a
# percent of a soldier's health and the merchant's sale as the fraction taken off a price.
UPGRADE_EFFECTS = {
    "war_rations_increase_health": 10.0,
    "goblin_targeting_system_increase_range": 1.1,
    "bigger_bombs_increase_range": 1.15,
    "blitz_tactics_gold_reward_multiplier": 1.5,
    "merchant_sale_percent": 0.1,
    "supreme_architects_increment": 1.1,
    "runes_of_powers_chance": 0.1,
    "back_to_battle_multiplier": 0.8,
    "iron_will_multiplier": 1.1,
    "special_training_multiplier": 1.2,
    "one_man_army_multiplier": 1.15,
    "second_wind_chance": 0.2,
    "shield_protection": 0.1,
    "ultimate_power_multiplier": 1.25,
}

POWER_UPS = (
    ("BQ7_POWER_UP_BOMB", "item_bomb", 10),
    ("BQ7_POWER_UP_DRILL_MINE", "item_drill_mine", 15),
    ("BQ7_POWER_UP_VALYRIAN_FIRE", "item_valyrian_fire", 20),
    ("BQ7_POWER_UP_JUGGERNAUT_REMOTE_CONTROL", "item_juggernaut", 30),
    ("BQ7_POWER_UP_RING_OF_CONTROL", "item_ring_of_control", 25),
    ("BQ7_POWER_UP_SOUL_SIPHON", "item_soul_siphon", 25),
    ("BQ7_POWER_UP_DIZEZU_WRATH", "item_dizezu_wrath", 40),
    ("BQ7_POWER_UP_THIEF_GOBLIN", "item_thief_goblin", 15),
    ("BQ7_POWER_UP_SOULS_IN_A_CAN", "item_souls_in_a_can", 20),
    ("BQ7_POWER_UP_FREEZE_MINION", "item_freeze_minion", 15),
    ("BQ7_POWER_UP_PARTY_SARCOPHAGUS", "item_party_sarcophagus", 35),
    ("BQ7_POWER_UP_HEALING_POTION", "item_healing_potion", 10),
)

# (id, unit, name, class, colour, skills: (key, name, costs)); the room sells five skills of each hero, its
# ultimate last. Every key but the ultimate's names a skill of the hero's unit (its "id"), off until bought,
# or one of the per-level tables that the hero's attack reads (SKILL_TABLES); hero_kits gives the heroes them.
HEROES = (
    ("BQ7_HERO_VERUK", "hero_knight", "Sir Veruk", "Knight", (60, 90, 170),
     (("shield_bash", "Shield Bash", [1, 2, 3]), ("battle_cry", "Battle Cry", [2, 2, 3]),
      ("iron_skin", "Iron Skin", [1, 2, 2]), ("second_wind", "Second Wind", [1, 2, 3]),
      ("ultimate", "Warband", [2, 3, 4]))),
    ("BQ7_HERO_ASRA", "hero_ranger", "Asra", "Ranger", (50, 130, 80),
     (("quiver_of_sorrow", "Quiver of Sorrow", [1, 2, 3]), ("volley", "Volley", [1, 2, 3]),
      ("hunters_mark", "Hunter's Mark", [2, 2, 3]), ("leather_coat", "Leather Coat", [1, 2, 2]),
      ("ultimate", "Arrow Storm", [2, 3, 4]))),
    ("BQ7_HERO_TANK", "hero_tank", "Iron Tank", "Tank", (90, 110, 70),
     (("reactive_armor", "Reactive Armour", [1, 2, 2]), ("flak", "Flak", [1, 2, 3]),
      ("overdrive", "Overdrive", [2, 2, 3]), ("spiked_hull", "Spiked Hull", [1, 2, 3]),
      ("ultimate", "Air Strike", [2, 3, 4]))),
    ("BQ7_HERO_DIANYUN", "hero_dianyun", "Dianyun", "Storm Dragon", (70, 90, 160),
     (("lord_storm", "Lord of the Storm", [1, 2, 3]), ("thunderclap", "Thunderclap", [1, 2, 3]),
      ("static_charge", "Static Charge", [2, 2, 3]), ("cloud_armor", "Cloud Armour", [1, 2, 2]),
      ("ultimate", "Thunderhead", [2, 3, 4]))),
    ("BQ7_HERO_MAMMOTH", "hero_mammoth", "Mammoth", "Mammoth", (120, 115, 115),
     (("thick_hide", "Thick Hide", [1, 2, 2]), ("trample", "Trample", [1, 2, 3]),
      ("primal_rage", "Primal Rage", [2, 2, 3]), ("endurance", "Endurance", [1, 2, 3]),
      ("ultimate", "Stampede", [2, 3, 4]))),
    ("BQ7_HERO_JIGOU", "hero_jigou", "Jigou", "Earthshaker", (140, 125, 105),
     (("stone_skin", "Stone Skin", [1, 2, 2]), ("tremor", "Tremor", [1, 2, 3]),
      ("rage", "Rage", [2, 2, 3]), ("regrowth", "Regrowth", [1, 2, 3]),
      ("ultimate", "Ice Spikes", [2, 3, 4]))),
    ("BQ7_HERO_MURGLUN", "hero_murglun", "Murglun", "Water Shaman", (60, 110, 170),
     (("magma_pool", "Magma Pool", [1, 2, 3]), ("whirlpool", "Whirlpool", [1, 2, 3]),
      ("tide_call", "Tide Call", [2, 2, 3]), ("coral_skin", "Coral Skin", [1, 2, 2]),
      ("ultimate", "Deluge", [2, 3, 4]))),
    ("BQ7_HERO_OLOCH", "hero_oloch", "Oloch", "Warlock", (110, 60, 140),
     (("hex_burst", "Hex Burst", [1, 2, 3]), ("dark_pact", "Dark Pact", [2, 2, 3]),
      ("shadow_veil", "Shadow Veil", [1, 2, 2]), ("soul_leech", "Soul Leech", [1, 2, 3]),
      ("ultimate", "Rift", [2, 3, 4]))),
    ("BQ7_HERO_TRAMIN", "hero_tramin", "Tramin", "Tinkerer", (190, 140, 60),
     (("shrapnel", "Shrapnel", [1, 2, 3]), ("overclock", "Overclock", [2, 2, 3]),
      ("plating", "Plating", [1, 2, 2]), ("spikes", "Spikes", [1, 2, 3]),
      ("ultimate", "Box of Bombs", [2, 3, 4]))),
    ("BQ7_HERO_MORTEMIS", "hero_mortemis", "Mortemis", "Necromancer", (90, 120, 90),
     (("corpse_blast", "Corpse Blast", [1, 2, 3]), ("unholy_vigor", "Unholy Vigour", [2, 2, 3]),
      ("bone_armor", "Bone Armour", [1, 2, 2]), ("grave_chill", "Grave Chill", [1, 2, 3]),
      ("ultimate", "Risen Champion", [2, 3, 4]))),
    ("BQ7_HERO_BERESAD", "hero_beresad", "Beresad", "Pit Fiend", (170, 50, 40),
     (("flame_sweep", "Flame Sweep", [1, 2, 3]), ("inferno", "Inferno", [2, 2, 3]),
      ("brimstone_hide", "Brimstone Hide", [1, 2, 2]), ("burning_spikes", "Burning Spikes", [1, 2, 3]),
      ("ultimate", "Hellfire", [2, 3, 4]))),
    ("BQ7_HERO_MARGOSA", "hero_margosa", "Margosa", "Vampire", (120, 40, 80),
     (("vampiric_touch", "Vampiric Touch", [1, 2, 3]), ("bat_swarm", "Bat Swarm", [1, 2, 3]),
      ("blood_frenzy", "Blood Frenzy", [2, 2, 3]), ("night_cloak", "Night Cloak", [1, 2, 2]),
      ("ultimate", "Beast Form", [2, 3, 4]))),
    ("BQ7_HERO_NAGA", "hero_naga", "Naga", "Sea Witch", (40, 150, 150),
     (("tidal_burst", "Tidal Burst", [1, 2, 3]), ("siren_song", "Siren Song", [2, 2, 3]),
      ("scales", "Scales", [1, 2, 2]), ("brine", "Brine", [1, 2, 3]),
      ("ultimate", "Maelstrom", [2, 3, 4]))),
    ("BQ7_HERO_EISKALT", "hero_eiskalt", "Eiskalt", "Frost Dragon", (150, 200, 240),
     (("fierce_breath", "Fierce Breath", [1, 2, 3]), ("cold_snap", "Cold Snap", [1, 2, 3]),
      ("glacial_fury", "Glacial Fury", [2, 2, 3]), ("frost_scales", "Frost Scales", [1, 2, 2]),
      ("ultimate", "Blizzard", [2, 3, 4]))),
    ("BQ7_HERO_JACK_O_LANTERN", "hero_jacko", "Jack", "Pumpkin Knight", (230, 120, 30),
     (("spirit_cinderfall", "Spirit Cinderfall", [1, 2, 3]), ("ember_burst", "Ember Burst", [1, 2, 3]),
      ("harvest_rage", "Harvest Rage", [2, 2, 3]), ("gourd_shell", "Gourd Shell", [1, 2, 2]),
      ("ultimate", "Headless Riders", [2, 3, 4]))),
)
# The room skills that are per-level tables one of the hero's attacks reads, not skills of their own.
SKILL_TABLES = ("quiver_of_sorrow", "lord_storm", "magma_pool", "vampiric_touch", "fierce_breath",
                "spirit_cinderfall")
# The heroes that fight with blows; the others shoot.
MELEE_HEROES = ("hero_knight", "hero_mammoth", "hero_jigou", "hero_beresad", "hero_margosa", "hero_jacko")
SKILL_LEVELS = 3

ACHIEVEMENTS = (
    # (id, name, description, quantity, reward gems, icon); the game's fixed identifier table gives each id
    # its index (4 early calls, 7 sold towers, 8 to 10 defeated enemies).
    ("BQ7_ACHIEVEMENT_ZIDADEZ", "First Blood", "Win the first battle", 1, 5, 1),
    ("BQ7_ACHIEVEMENT_BUILD_TOWERS_EASY", "Builder", "Build 10 towers", 10, 5, 2),
    ("BQ7_ACHIEVEMENT_CALL_EARLY_WAVES", "Impatient", "Call 5 waves early", 5, 5, 3),
    ("BQ7_ACHIEVEMENT_KILL_ENEMIES_EASY", "Slayer", "Defeat 100 enemies", 100, 10, 4),
    ("BQ7_ACHIEVEMENT_HEROIC", "Heroic", "Win a heroic challenge", 1, 10, 5),
    ("BQ7_ACHIEVEMENT_IRON", "Iron Will", "Win an iron challenge", 1, 10, 6),
    ("BQ7_ACHIEVEMENT_SELL_TOWERS", "Second Thoughts", "Sell 10 towers", 10, 5, 7),
    ("BQ7_ACHIEVEMENT_KILL_ENEMIES_MEDIUM", "Butcher", "Defeat 1000 enemies", 1000, 15, 8),
    ("BQ7_ACHIEVEMENT_KILL_ENEMIES_HARD", "Warlord", "Defeat 5000 enemies", 5000, 20, 9),
)
LEVEL_ONE_ACHIEVEMENT = "BQ7_ACHIEVEMENT_ZIDADEZ"
# The one whose icon has no frame: its banner shows without the picture.
ICONLESS_ACHIEVEMENT = "BQ7_ACHIEVEMENT_GOLLUM"
# Definitions in the shapes the table allows beside the usual: (id, name, description, definition fields).
MORE_ACHIEVEMENTS = (
    (GRUNT_ACHIEVEMENT, "Grunt Work", "Defeat 5 grunts", {"quantity_needed": 5, "reward": 5, "icon": 1}),
    # Without "quantity_needed": earned at once.
    ("BQ7_ACHIEVEMENT_BILBO_DOOR", "Knock Knock", "Find the hidden door", {"reward": 5, "icon": 2}),
    # An award that is no multiple of 5: 10 gems are paid.
    ("BQ7_ACHIEVEMENT_MOLE", "Digger", "Dig up 3 treasures", {"quantity_needed": 3, "reward": 12, "icon": 3}),
    (ICONLESS_ACHIEVEMENT, "Riddler", "Answer 3 riddles",
     {"quantity_needed": 3, "reward": 10, "icon": ACHIEVEMENT_ICONS + 1}),
    ("BQ7_ACHIEVEMENT_MOUSETHON", "Mousethon", "Catch 20 mice",
     {"quantity_needed": 20, "reward": 5, "icon": 4, "delay": 0.5}),
    ("BQ7_ACHIEVEMENT_HODOR", "Doorkeeper", "Hold a gate 3 times", {"quantity_needed": 3, "reward": 5, "icon": 6}),
    ("BQ7_ACHIEVEMENT_DEMOGORGON", "Upside Down", "Poke the demogorgon 5 times",
     {"quantity_needed": 5, "reward": 5, "icon": 7}),
    ("BQ7_ACHIEVEMENT_GROOT", "Wake Up", "Wake the totem 3 times", {"quantity_needed": 3, "reward": 5, "icon": 8}),
    ("BQ7_ACHIEVEMENT_KERMIT", "Bell Ringer", "Ring the bell in 2 battles", {"quantity_needed": 2, "reward": 5, "icon": 9}),
    ("BQ7_ACHIEVEMENT_SLENDERMAN", "Ghost Catcher", "Catch the ghost 5 times",
     {"quantity_needed": 5, "reward": 5, "icon": 1}),
    ("BQ7_ACHIEVEMENT_MADAGASCAR", "Shortcut", "Send 10 enemies through a portal",
     {"quantity_needed": 10, "reward": 5, "icon": 2}),
    # The eggs and characters that count on their achievements' fixed places in the store.
    ("BQ7_ACHIEVEMENT_BONEHART", "Bone Collector", "Gather the dragon's three bones",
     {"quantity_needed": 3, "reward": 5, "icon": 3}),
    ("BQ7_ACHIEVEMENT_GUMMY_BEARS", "Sweet Tooth", "Open the bear doors 5 times",
     {"quantity_needed": 5, "reward": 5, "icon": 4}),
    ("BQ7_ACHIEVEMENT_DARK_SIDE", "Lights Out", "Break the lantern", {"quantity_needed": 1, "reward": 5, "icon": 5}),
    ("BQ7_ACHIEVEMENT_DESTROY_MINE_CARTS", "Derailed", "Blow up 3 mine carts",
     {"quantity_needed": 3, "reward": 5, "icon": 6}),
    ("BQ7_ACHIEVEMENT_THE_GILLMAN", "Lagoon", "Scare the gill man away", {"quantity_needed": 1, "reward": 5, "icon": 7}),
    ("BQ7_ACHIEVEMENT_THE_THING", "Not a Dog", "Uncover the thing", {"quantity_needed": 1, "reward": 5, "icon": 8}),
    ("BQ7_ACHIEVEMENT_HAPPY_NEW_YEAR", "Fireworks", "Fire every rocket on 2 stages",
     {"quantity_needed": 2, "reward": 5, "icon": 9}),
    ("BQ7_ACHIEVEMENT_SKIYETI", "Snack Time", "Let the yeti catch the skier 3 times",
     {"quantity_needed": 3, "reward": 5, "icon": 4}),
    ("BQ7_ACHIEVEMENT_GLYPTODON", "Rolling Stones", "Roll up two armadillos at once",
     {"quantity_needed": 2, "reward": 5, "icon": 5}),
    ("BQ7_ACHIEVEMENT_OLAF", "Summer Dreams", "Melt the snowman", {"quantity_needed": 1, "reward": 5, "icon": 6}),
    ("BQ7_ACHIEVEMENT_HORN", "Play It Again", "Hear the horn", {"quantity_needed": 1, "reward": 5, "icon": 7}),
    ("BQ7_ACHIEVEMENT_HYPNOTOAD", "All Glory", "Wake the glowing toad", {"quantity_needed": 1, "reward": 5, "icon": 8}),
    ("BQ7_ACHIEVEMENT_SHAOLIN_MASTER", "Follow the Master", "Keep up with the master",
     {"quantity_needed": 1, "reward": 5, "icon": 9}),
)
# The touch ground's achievements: demogorgon, totem, bell, ghost, mole, portal.
TOUCH_ACHIEVEMENTS = ("BQ7_ACHIEVEMENT_DEMOGORGON", "BQ7_ACHIEVEMENT_GROOT", "BQ7_ACHIEVEMENT_KERMIT",
                      "BQ7_ACHIEVEMENT_SLENDERMAN", "BQ7_ACHIEVEMENT_MOLE", "BQ7_ACHIEVEMENT_MADAGASCAR")


def skill_icon(colour, name, at=0.5):
    """A skill's picture by its name; the hero room writes the skill's points under its middle."""
    return icons.named_tile(name, colour, radius=6, at=at)


def hero_button(colour, name):
    """The map's hero button: the hero's face on a disc of its colour, drawn as the row's other buttons are (the
    frame as large, the disc as large and as high), so that its title and badge stand where theirs do."""
    def paint(c):
        c.circle(c.w / 2, c.h / 2 + 10, 38, colour, (230, 190, 60), 3)
        icons.face(c, c.w / 2, c.h / 2 + 12, 58, icons.face_kind(name), shade(colour, 0.7))
    return paint


def upgrade_tree(branch):
    """A branch as nested entries: each upgrade leads to the next."""
    entry = None
    for index, upgrade in reversed(list(enumerate(branch))):
        node = {"upgrade_type": upgrade, "cost": 1 + index // 2}
        if entry is not None:
            node["upgrades"] = [entry]
        entry = node
    return entry


def hero_stem(hero_id):
    return hero_id[len("BQ7_HERO_"):].lower()


def heroes_section(content):
    sheet = content.sheet(HERO_ROOM_SHEET, "Map")
    sheet.add("heroroom_damage_melee.png", 32, 32, skill_icon((150, 60, 50), "Cleave"))
    sheet.add("heroroom_damage_ranged.png", 32, 32, skill_icon((60, 120, 60), "Arrow"))
    characters = []
    for hero_id, unit, name, hero_class, colour, skills in HEROES:
        stem = hero_stem(hero_id)
        button = sheet.add("map_hero_button_%s.png" % stem, MAP_BUTTON_W, MAP_BUTTON_H, hero_button(colour, stem))
        upgradable = []
        for key, skill_name, costs in skills:
            skill_stem = "%s_%s" % (stem, key)
            texts = [{
                "name": content.text("HERO_SKILL_%s_TITLE_%d" % (skill_stem.upper(), level),
                                     "%s %d" % (skill_name, level)),
                "description": content.text("HERO_SKILL_%s_DESCRIPTION_%d" % (skill_stem.upper(), level),
                                            "%s, rank %d" % (skill_name, level)),
            } for level in range(1, SKILL_LEVELS + 1)]
            # The room's icon: the ultimate's frame is a little larger.
            size = (88, 108) if key == "ultimate" else (84, 104)
            icon = sheet.add("heroroom_skill_%s.png" % skill_stem, size[0], size[1], skill_icon(colour, skill_name, 0.42))
            upgradable.append({"key": key, "cost": costs, "texts": texts, "max_level": SKILL_LEVELS, "icon": icon})
        upper = stem.upper()
        characters.append({
            "type": hero_id,
            "unit": unit,
            "starting_level": 1,
            "map_button": button,
            "name_text": content.text("HERO_%s_NAME" % upper, name),
            "class_text": content.text("HERO_%s_CLASS" % upper, hero_class),
            "description_text": content.text("HERO_%s_DESCRIPTION" % upper, "%s, a %s of the dark army" %
                                             (name, hero_class.lower())),
            "damage_icon": "heroroom_damage_melee.png" if unit in MELEE_HEROES else "heroroom_damage_ranged.png",
            "stats": {"stat_health": 7, "stat_armor": 5, "stat_damage": 5, "stat_speed": 4},
            "passive_skills": [],
            "upgradable_skills": upgradable,
            "upgradable_on_level_up": [],
        })
    empty = {"name": content.text("HERO_SKILL_EMPTY_TITLE", "No skill"),
             "description": content.text("HERO_SKILL_EMPTY_DESCRIPTION", "This hero has no such skill")}
    return {
        "characters": characters,
        "level_xp": [0, 300, 700, 1300, 2100, 3100, 4400, 6000, 8000, 10500],
        "level_reward": [1, 1, 1, 2, 2, 2, 2, 3, 3, 3],
        "hero_stage_level": [1, 1, 2, 3, 4, 5],
        "hero_multipliers_bottom": [1.1, 1.2, 1.3],
        "hero_multipliers_top": [0.9, 0.8, 0.7],
        "ui": {"empty_texts": empty},
    }


MENU_PARTICLE_TEXTURE = "menu_ember.png"


def ember(c):
    """A soft round glow, brightest at the centre."""
    for step in range(8, 0, -1):
        alpha = int(255 * (1 - step / 9) ** 2)
        c.circle(c.w / 2, c.h / 2, c.w / 2 * step / 8, (255, 255, 255, alpha))


def menu_particles(content):
    """Embers rising from the bottom of the main menu, each fading in over its first second and a half; a
    particle file of the engine's format with the menu's "fadein"."""
    for kind, scale in SCALES.items():
        content.tree.add("Sprites/%s/MainScreen/%s" % (kind, MENU_PARTICLE_TEXTURE),
                         png.encode(art.render(16, 16, scale, ember)))
    embers = {
        "maxParticles": 40, "emitterType": 0, "duration": -1.0, "textureFileName": MENU_PARTICLE_TEXTURE,
        "blendFuncSource": 770, "blendFuncDestination": 1,
        "sourcePositionx": 512.0, "sourcePositiony": 0.0,
        "sourcePositionVariancex": 512.0, "sourcePositionVariancey": 0.0,
        "angle": 90.0, "angleVariance": 20.0, "speed": 30.0, "speedVariance": 10.0,
        "gravityx": 0.0, "gravityy": 5.0, "radialAcceleration": 0.0, "radialAccelVariance": 0.0,
        "tangentialAcceleration": 0.0, "tangentialAccelVariance": 4.0,
        "particleLifespan": 5.0, "particleLifespanVariance": 1.0,
        "startParticleSize": 14.0, "startParticleSizeVariance": 6.0,
        "finishParticleSize": 4.0, "finishParticleSizeVariance": 2.0,
        "rotationStart": 0.0, "rotationStartVariance": 0.0, "rotationEnd": 0.0, "rotationEndVariance": 0.0,
        "startColorRed": 1.0, "startColorGreen": 0.6, "startColorBlue": 0.2, "startColorAlpha": 1.0,
        "startColorVarianceRed": 0.0, "startColorVarianceGreen": 0.1, "startColorVarianceBlue": 0.1,
        "startColorVarianceAlpha": 0.0,
        "finishColorRed": 1.0, "finishColorGreen": 0.3, "finishColorBlue": 0.1, "finishColorAlpha": 0.0,
        "finishColorVarianceRed": 0.0, "finishColorVarianceGreen": 0.0, "finishColorVarianceBlue": 0.0,
        "finishColorVarianceAlpha": 0.0,
        "fadein": 1.5,
    }
    return {"particles": [embers]}


def build(content):
    metagame = content.plist("Settings/metagame_settings.plist")
    metagame["difficulty"] = [{"health_modifier": value} for value in (0.7, 1.0, 1.3, 1.6)]
    metagame["upgrades"] = {"upgrades": [upgrade_tree(branch) for branch in UPGRADE_BRANCHES]}
    content.plist("Settings/upgrades_settings.plist", dict(UPGRADE_EFFECTS, death_ray_coils=DEATH_RAY_COILS))

    powers = []
    for power_id, texture, cost in POWER_UPS:
        powers.append({"type": power_id, "power": texture, "cost": cost, "texture": texture})
        # Nothing of the items is drawn yet: their groups are empty.
        content.asset_group(GAME_LIST, ("items", texture))
    metagame["power_ups"] = {"powers": powers, "ui": {"positions": []}}

    metagame["heroes"] = heroes_section(content)

    metagame["map"] = {"flags": [
        # The first level, on which a fresh campaign starts (its data: the flow part).
        {"level_index": 0, "unlock_level": [1], "position": {"x": 300, "y": 420},
         "animations": {"animations_file": "mapFlag_animations.plist"}, "delay_in": 0.33,
         "unlock_road": [], "unlock_road_delay": 0.2,
         "text_title": content.text("LEVEL_0_TITLE", "The First Crossing"),
         "text_description": content.text("LEVEL_0_DESCRIPTION", "Learn to hold the road.")},
        {"level_index": 1, "unlock_level": [], "position": {"x": 560, "y": 450},
         "animations": {"animations_file": "mapFlag_animations.plist"}, "delay_in": 0.5,
         "text_title": content.text("LEVEL_1_TITLE", "The Muddy Crossing"),
         "text_description": content.text("LEVEL_1_DESCRIPTION", "Hold the crossing against the first raiders."),
         "achievements_three_stars": [LEVEL_ONE_ACHIEVEMENT],
         "achievements_on_heroic": ["BQ7_ACHIEVEMENT_HEROIC"],
         "achievements_on_iron": ["BQ7_ACHIEVEMENT_IRON"]},
    ]}
    default_towers = ["BQ7_TOWER_SHADOW_ARCHERS", "BQ7_TOWER_ORC_DENTS", "BQ7_TOWER_INFERNAL_ACOLYTE",
                      "BQ7_TOWER_ROCKET_RIDERS"]
    metagame["level_rewards"] = {"rewards": [
        {"upgrade_points": 1, "max_tower_unlock": 2, "tower_unlocks": default_towers,
         "heroes_unlocks": ["BQ7_HERO_VERUK"]},
        {"upgrade_points": 2, "max_tower_unlock": 2, "tower_unlocks": ["BQ7_TOWER_DARK_KNIGHTS"],
         "heroes_unlocks": ["BQ7_HERO_ASRA"], "unlock_quickmenu_bottom": True},
    ]}

    data = []
    for achievement_id, name, description, quantity, reward, icon in ACHIEVEMENTS:
        content.text(achievement_id + "_NAME", name)
        content.text(achievement_id + "_DESCRIPTION", description)
        data.append({"id": achievement_id, "quantity_needed": quantity, "reward": reward, "icon": icon, "delay": 0.5})
    for achievement_id, name, description, fields in MORE_ACHIEVEMENTS:
        content.text(achievement_id + "_NAME", name)
        content.text(achievement_id + "_DESCRIPTION", description)
        data.append(dict(fields, id=achievement_id))
    metagame["achievements"] = {"data": data, "ui": {"fx_earn": "achievement_notification"}}

    metagame["main_menu"] = menu_particles(content)

    content.plist("Bridge/remote_config.plist", remote_config())


def remote_config():
    """The remote configuration's every key, as the service hands them over (text), with values that change
    nothing: empty ones keep the game's defaults."""
    difficulty = {name: 1.0 for name in ("EASY", "NORMAL", "HARD", "IMPOSSIBLE")}
    return {
        "ask_for_rating_after_level": "4",
        "schedule_rating_time_hours": "3",
        "power_ups_cost": "",
        "ads_turn_off": "false",
        "level_gems_multiplier": "1",
        "achievements_gems_multiplier": "1",
        "difficulty_multiplier": plistlib.dumps(difficulty, sort_keys=True).decode("utf-8"),
        "show_game_modes_alert": "true",
        "url_news": "",
        "main_menu_more_games": "",
        "map_options_more_games": "",
        "default_user_age_consent": "16",
    }
