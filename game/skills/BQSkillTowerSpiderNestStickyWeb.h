// BQSkillTowerSpiderNestStickyWeb ("spider_nest_sticky_web"): each level-up lays the "spawns_config" webs of
// "web_config" round the tower, one by one after their delays, in the decals layer.
#pragma once

#include "engine/foundation/Vec2.h"
#include "game/skills/BQSkill.h"

class BQSkillTowerSpiderNestStickyWeb : public BQSkill {
public:
    // The base level-up (which may change nothing), then every web after its "delay" plus a random 0-0.3 s,
    // timed on the owner's schedule node.
    void levelUp() override;
    // One web at the owner's position + offset, at the node scale.
    void spawnWeb(const engine::Vec2& offset, float scale);
};
