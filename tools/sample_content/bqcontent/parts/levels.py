"""The list of the sample's levels, "Level/levels.plist": each level's number and name, so the level runner's
--level takes either. A level module gives its LEVEL and NAME; a new level adds its module here. Proving grounds
and boss levels take the next free number from 101 as they come.
"""

from . import (area_ground, boss_ground, level2, bullet_ground, crowd_ground, effects_ground, flight_ground, flow, hero_ground, level1,
               modifier_ground,
               scenery_ground,
               skill_ground, skill_ground_2,
               skill_ground_3, skill_ground_4, skill_ground_5, skill_ground_6, skill_ground_7, stun_ground,
               stage_ground, tower_ground, temple_ground, skill_ground_11, skill_ground_12, skill_ground_8, skill_ground_9, skill_ground_10, skill_ground_14, block_ground, skill_ground_15, skill_ground_13, skill_ground_16, skill_ground_18, skill_ground_17, spawner_ground, dwarf_ground, area_ground, touch_ground, egg_ground, strike_ground, hazard_ground, castle_ground, character_ground, character_ground_2, battle_touch_ground, sea_ground, darur_ground, cutscene_ground, ice_dragon_ground, dragon_ground, castle_gate_ground, swamp_ground, phase_ground,
               summoner_ground)

LEVEL_MODULES = (flow, level1, level2, scenery_ground, modifier_ground, effects_ground, skill_ground, skill_ground_2,
                 skill_ground_3, skill_ground_4, skill_ground_5, bullet_ground, flight_ground, stun_ground,
                 skill_ground_6, crowd_ground, boss_ground, skill_ground_7, tower_ground, temple_ground, hero_ground, stage_ground,
                 skill_ground_11, skill_ground_12, skill_ground_8, skill_ground_9, skill_ground_10, skill_ground_14, block_ground, skill_ground_15, skill_ground_13, skill_ground_16, skill_ground_18, skill_ground_17, spawner_ground, dwarf_ground, area_ground, touch_ground, egg_ground, strike_ground, hazard_ground, castle_ground, character_ground, character_ground_2, battle_touch_ground, sea_ground, darur_ground,
                 cutscene_ground.CAVE, cutscene_ground.TAVERN, cutscene_ground.ICE, ice_dragon_ground, dragon_ground, castle_gate_ground, swamp_ground, phase_ground,
                 summoner_ground)


def build(content):
    numbers = [module.LEVEL for module in LEVEL_MODULES]
    names = [module.NAME for module in LEVEL_MODULES]
    if len(set(numbers)) != len(numbers) or len(set(names)) != len(names):
        raise ValueError("level numbers and names must be unique")
    content.plist("Level/levels.plist", {"levels": [{"number": module.LEVEL, "name": module.NAME}
                                                    for module in LEVEL_MODULES]})
