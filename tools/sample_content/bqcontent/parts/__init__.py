"""The content, one module per area. Each has build(content); they run in PARTS order, so a part may add
to what an earlier one made (the settings files exist before the units and the level add to them).

To add data for new game code, extend the part it belongs to or add a module here and list it in PARTS.
"""

from . import (fonts, settings, texts, sounds, gui, units, towers, modifiers, metagame, hud_panels, quickmenu,
               level1, modifier_ground, scenery_ground, effects_ground, skill_ground, skill_ground_2,
               skill_ground_3, levels, soldiers, end_menus, skill_ground_4, skill_ground_5, bullet_ground,
               flight_ground, stun_ground, skill_ground_6, skill_ground_7, flow, crowd_ground, notifications,
               map_interface, boss_ground, world_map, level2, map_roads, tower_ground, temple_ground, hero_ground, stage_ground, tutorial,
               skill_ground_11, skill_ground_12, skill_ground_8, skill_ground_9, skill_ground_10, skill_ground_14, block_ground, skill_ground_15, skill_ground_13,
               powers, skill_ground_16, skill_ground_18, skill_ground_17, spawner_ground, hero_room, dwarf_ground, main_menu, tower_room, area_ground, items_room, touch_ground, egg_ground, strike_ground, upgrades_room, achievements_room, hazard_ground, castle_ground, options_menus, map_weather, map_rewards, special_towers, character_ground, power_items, character_ground_2, battle_touch_ground, sea_ground, darur_ground, cutscene_ground, ice_dragon_ground, dragon_ground, castle_gate_ground, swamp_ground, phase_ground, hero_kits, summoner_ground, ring_layout)

PARTS = (fonts, settings, texts, sounds, gui, units, towers, modifiers, metagame, hud_panels, quickmenu, level1,
         modifier_ground, scenery_ground, effects_ground, skill_ground, skill_ground_2, skill_ground_3, levels,
         soldiers, end_menus, skill_ground_4, skill_ground_5, bullet_ground, flight_ground, stun_ground,
         skill_ground_6, skill_ground_7, flow, crowd_ground, notifications,
         map_interface, boss_ground, world_map, level2, map_roads, tower_ground, temple_ground, hero_ground, stage_ground, tutorial,
         skill_ground_11, skill_ground_12, skill_ground_8, skill_ground_9, skill_ground_10, skill_ground_14, block_ground, skill_ground_15, skill_ground_13, powers, skill_ground_16, skill_ground_18, skill_ground_17, spawner_ground, hero_room, dwarf_ground, main_menu, tower_room, area_ground, items_room, touch_ground, egg_ground, strike_ground, upgrades_room, achievements_room, hazard_ground, castle_ground, options_menus, map_weather, map_rewards, special_towers, character_ground, power_items, character_ground_2, battle_touch_ground, sea_ground, darur_ground, cutscene_ground, ice_dragon_ground, dragon_ground, castle_gate_ground, swamp_ground, phase_ground, hero_kits, summoner_ground, ring_layout)
