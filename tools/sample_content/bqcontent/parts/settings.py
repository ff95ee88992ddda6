"""The eight settings files the settings store merges, with what belongs to no single unit or level.

Units, towers, commons templates and tooltips are added by the parts that own them.
"""

SETTINGS_FILES = (
    "towers_settings.plist", "commons_settings.plist", "units_settings.plist", "power_settings.plist",
    "debug_settings.plist", "tooltip_settings.plist", "game_modes_settings.plist", "gui_ingame_settings.plist",
)

# Army numbers as the settings name them: 0 the enemies, 1 the player's side.
ENEMY_ARMY = "zidadez"
PLAYER_ARMY = "dizezu"
# Walk type 1 follows a path; 2 walks freely to its rally point.
WALK_PATH = 1
WALK_FREE = 2


def settings_file(content, name):
    return content.plist("Settings/" + name)


def build(content):
    for name in SETTINGS_FILES:
        settings_file(content, name)

    settings_file(content, "game_modes_settings.plist")["tower_defense"] = {
        "army_settings": {
            # The player's units block (0); the enemies are blocked (1).
            PLAYER_ARMY: {"walk_type": WALK_FREE, "block_type": 0},
            ENEMY_ARMY: {"walk_type": WALK_PATH, "block_type": 1},
        },
        # Beating level 1 offers the impossible difficulty.
        "impossible_unblock_level": 1,
    }
