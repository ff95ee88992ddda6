// The bullet bench: the skill bench with standing enemies to aim at, projectiles made through the bullet
// registry into the level's top layer, a bullet animation file and helpers that find the projectiles.
#pragma once

#include "engine/foundation/Value.h"
#include "engine/foundation/Vec2.h"
#include "tests/game/support/SkillBench.h"

#include <string>
#include <vector>

class BQBullet;
class BQTarget;

namespace bqtest {

class BulletBench : public SkillBench {
protected:
    // The frame animations of "bench_bullet_anim.plist": "bullet_start" (3 frames), "bullet_idle",
    // "bullet_travel" and "bullet_hit" (2 each), shown by the bench frames named by kStartFrame and on.
    static constexpr int kStartFrame = 51;
    static constexpr const char* kAnimationFile = "bench_bullet_anim.plist";

    void SetUp() override;
    // Units: "walker", a path walker of 100 health at speed 40 with its hit position 10 points up.
    void writeLevelFiles() override;

    // A standing enemy of 100 health (unless the extra settings say otherwise) whose hit position lies 10
    // points above its feet.
    BQUnit* enemy(const engine::Vec2& position, const engine::ValueMap& extra = {});
    // A walker on sub-path 0 from the node.
    BQUnit* walker(int node);
    // A projectile of the registry aimed at the unit (a point target when null), in the top layer.
    BQBullet* shoot(const engine::ValueMap& settings, const engine::Vec2& from, BQUnit* unit,
                    BQGameObject* source = nullptr, int level = 1);
    // The same, made but placed nowhere.
    BQBullet* make(const engine::ValueMap& settings, const engine::Vec2& from, BQTarget* target,
                   BQGameObject* source = nullptr, int level = 1);
    // The projectiles in the level's top layer, in the order they were added.
    std::vector<BQBullet*> bulletsInTop() const;
    // Level objects of that name in the top layer.
    int objectsInTop(const std::string& name) const;
    // The bench frame of the animation the bullet shows, by the name's short part ("start", "idle", ...), or
    // "" for another frame.
    std::string shownBulletAnimation(BQBullet* bullet) const;
};

} // namespace bqtest
