"""The crowd ground (level 166): the skill-ground template with twenty holders, each with an arrow tower built
from the start, and one wave of 150 brutes, 75 on each road, fast after each other. Brutes are armoured, so
the arrows take long to bring them down: the field holds a crowd of enemies, towers and flying arrows at
once, which is what the level benchmark steps to time the game's fixed step.
"""

from .skill_ground import ROADS_Y, proving_ground
from .towers import ARCHERS

LEVEL = 166
NAME = "crowd ground"
# Four rows of five: below the lower road, between the roads (two rows) and above the upper one.
HOLDERS = tuple((x, y) for y in (100, ROADS_Y[1] + 110, ROADS_Y[0] - 110, 680) for x in (110, 310, 510, 710, 910))
ENEMIES_PER_ROAD = 75
# Frames of 1/30 s between two brutes of one road.
SPAWN_GAP = 6


def waves():
    def subwave(road):
        return {"interval": 0, "path_index": road,
                "spawns": [{"enemy": "brute", "cant": ENEMIES_PER_ROAD, "interval": SPAWN_GAP,
                            "interval_next_spawn": 0}]}
    return [{"interval": 300, "flagDelay": 60, "subwaves": [subwave(0), subwave(1)]}]


def build(content):
    built = {index: ARCHERS.level1 for index in range(len(HOLDERS))}
    proving_ground(content, LEVEL, "Crowd ground", holder_types=built, holders=HOLDERS, wave_list=waves())
