"""Level 2, the level that level 1's road opens on the map: the first level's road and waves again on level 1's
grass, with a stage picture of its own (its corner names the level) and no tutorial."""

import copy

from . import flow, level1
from .gui import GAME_LIST

LEVEL = 2
NAME = "second crossing"
STAGE_SHEET = "stage_2"


def build(content):
    paths = flow.first_level_paths()
    holders = flow.first_level_holders(paths)
    stage = content.sheet(STAGE_SHEET, "Gameplay/Levels", padding=0)
    stage.add("Stage_%d.png" % LEVEL, level1.STAGE_W, level1.STAGE_H,
              level1.stage_painter(paths, holders, {"hero": flow.FIRST_HERO}, LEVEL, bridge=None))
    group = copy.deepcopy(content.asset_list(GAME_LIST)["level_%d" % flow.LEVEL])
    del group["textures"][flow.FIRST_STAGE_SHEET + ".plist"]
    group["textures"][STAGE_SHEET + ".plist"] = {}
    content.asset_list(GAME_LIST)["level_%d" % LEVEL] = group
    data = flow.first_level_data(paths, holders)
    data["tutorial"] = False
    del data["achievements_on_win"]
    content.plist("Level/level%d_data.plist" % LEVEL, data)
    mode = {"waves": flow.first_level_waves(), "custom_spawners": {"objects": [], "groups": {}, "events": {}},
            "gold": flow.FIRST_GOLD, "gems": level1.GEMS}
    for path in ("LevelModes/Campaign/level%d_campaign.plist", "LevelModes/Heroic/level%d_heroic.plist",
                 "LevelModes/Iron/level%d_iron.plist"):
        content.plist(path % LEVEL, copy.deepcopy(mode))
